// The update feed's release record and the error type of the whole update path.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <variant>

namespace fv {

// The newest release as the maker's feed describes it.
struct AppRelease {
    QString version;                      // shown to the player; never compared
    qint64 build = 0;                     // decides whether the release is newer
    std::optional<QString> minimumSystem; // the lowest GNU C Library version it runs on ("2.36")
    QUrl url;                             // the archive: https, or a local file
    qint64 size = 0;                      // the archive's exact length in bytes
    QString signature;                    // base64 of the Ed25519 signature over the whole archive
    std::optional<QStringList> notes;     // one short line each
    std::optional<QString> published;     // carried, never read

    bool operator==(const AppRelease&) const = default;

    // One JSON object: the five required keys with their JSON types, the optional ones missing or null,
    // other keys ignored. None when the text is not such an object.
    static std::optional<AppRelease> fromJson(const QByteArray& json);
    // The same keys, absent optional fields left out.
    QByteArray toJson() const;
};

struct UpdateError {
    enum class Case { wrongApp, feedUnreadable, downloadFailed, notSigned, unpackFailed, cannotReplace };
    Case kind = Case::feedUnreadable;
    QString reason; // only for wrongApp: which check refused the update

    static UpdateError wrongApp(QString why) { return {Case::wrongApp, std::move(why)}; }
    static UpdateError of(Case c) { return {c, {}}; }

    bool operator==(const UpdateError&) const = default;

    // What the player reads, in the interface language.
    QString message() const;
    // For the log: the case's name and, for wrongApp, the reason ("wrongApp(another app)").
    QString description() const;
};

// The reasons of wrongApp.
namespace WrongApp {
inline const QString noApp = QStringLiteral("no app inside");
inline const QString anotherApp = QStringLiteral("another app");
inline const QString wrongBuild = QStringLiteral("not the build that was promised");
inline const QString brokenSignature = QStringLiteral("its code signature is broken");
inline const QString otherSigner = QStringLiteral("signed by someone else");
} // namespace WrongApp

// A value or the update error that stopped it.
template <class T> class UpdateResult {
public:
    UpdateResult(T value) : v_(std::move(value)) {}
    UpdateResult(UpdateError error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(v_); }
    const UpdateError& error() const { return std::get<1>(v_); }

private:
    std::variant<T, UpdateError> v_;
};

} // namespace fv

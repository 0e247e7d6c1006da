// The stem model the maker's server offers: the offer document, what the model shows of it, and the
// errors of fetching, checking and installing it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <variant>

namespace fv {

// One downloadable model archive, as the offer document describes it.
struct StemModelOffer {
    QString name; // non-empty, no "/", not starting with "."
    qint64 version = 0;
    QUrl url;                      // the archive: https, or a local file
    qint64 size = 0;               // the archive's exact length in bytes
    QString signature;             // base64 of the Ed25519 signature over the whole archive
    std::optional<QString> credit; // the model's authors and licence, one line

    bool operator==(const StemModelOffer&) const = default;

    // One JSON object with the five required keys in their JSON types ("credit" may be missing or
    // null; other keys are ignored). None for anything else. The name and address are not checked here.
    static std::optional<StemModelOffer> fromJson(const QByteArray& json);
    // The same keys; "credit" left out when absent.
    QByteArray toJson() const;
    // The name and address a download may use: a name that is a plain file name part, an https or
    // local-file address.
    bool acceptable() const;
};

// What the track tools show of the offer.
struct StemOfferState {
    enum class Kind { none, available, downloading, installing, failed };
    Kind kind = Kind::none;
    std::optional<StemModelOffer> offer; // every kind but none
    double progress = 0;                 // downloading: 0 to 1
    QString message;                     // failed: for the player

    static StemOfferState none() { return {}; }
    static StemOfferState available(StemModelOffer o) { return {Kind::available, std::move(o), 0, {}}; }
    static StemOfferState downloading(StemModelOffer o, double p) {
        return {Kind::downloading, std::move(o), p, {}};
    }
    static StemOfferState installing(StemModelOffer o) { return {Kind::installing, std::move(o), 0, {}}; }
    static StemOfferState failed(StemModelOffer o, QString m) {
        return {Kind::failed, std::move(o), 0, std::move(m)};
    }

    bool operator==(const StemOfferState&) const = default;
};

enum class StemDownloadError {
    offerUnreadable,
    downloadFailed,
    notSigned,
    unpackFailed,
    notAModel,
    cannotInstall
};

// What the player reads, in the interface language.
QString message(StemDownloadError error);
// The case's name, for the log.
QString description(StemDownloadError error);

// A download stopped on request.
struct StemDownloadCancelled {
    bool operator==(const StemDownloadCancelled&) const = default;
};

// A value, the error that stopped it, or a cancellation.
template <class T> class StemResult {
public:
    StemResult(T value) : v_(std::move(value)) {}
    StemResult(StemDownloadError error) : v_(error) {}
    StemResult(StemDownloadCancelled c) : v_(c) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    bool cancelled() const { return v_.index() == 2; }
    const T& value() const { return std::get<0>(v_); }
    // The error; none when the value is there or the work was cancelled.
    std::optional<StemDownloadError> error() const {
        if (const auto* e = std::get_if<1>(&v_)) return *e;
        return std::nullopt;
    }

private:
    std::variant<T, StemDownloadError, StemDownloadCancelled> v_;
};

} // namespace fv

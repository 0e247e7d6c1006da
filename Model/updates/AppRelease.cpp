/*
 * Reads a release description from the feed's JSON, writes it back, and words the errors of an
 * update. Reading yields a complete release or none, so callers don't meet one with a required
 * field missing. An error has two texts: a translated message for the player and a fixed,
 * untranslated description that the model writes to its log.
 */
#include "updates/AppRelease.h"

#include "song/JsonFields.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

namespace fv {
namespace {

using nlohmann::json;

QString text(const json& value) {
    return QString::fromStdString(jsonfields::string(value));
}

// The context is part of the look-up key: under another name the existing translations would not
// be found and the English text would show.
QString tr(const char* text) {
    return QCoreApplication::translate("Updater", text);
}

} // namespace

std::optional<AppRelease> AppRelease::fromJson(const QByteArray& bytes) {
    try {
        const json object = json::parse(bytes.begin(), bytes.end());
        jsonfields::expectObject(object);
        AppRelease r;
        r.version = text(jsonfields::required(object, "version"));
        r.build = jsonfields::int64(jsonfields::required(object, "build"));
        // Strict mode refuses malformed addresses instead of repairing them. A relative one such
        // as "app.tar.gz" parses but has no scheme, so the next line turns it down.
        r.url = QUrl(text(jsonfields::required(object, "url")), QUrl::StrictMode);
        if (!r.url.isValid() || r.url.scheme().isEmpty()) return std::nullopt;
        r.size = jsonfields::int64(jsonfields::required(object, "size"));
        r.signature = text(jsonfields::required(object, "signature"));
        // The optional fields stay unset when absent, which keeps "no notes" apart from an empty
        // list of notes.
        if (const json* v = jsonfields::optional(object, "minimumSystem")) r.minimumSystem = text(*v);
        if (const json* v = jsonfields::optional(object, "notes")) {
            jsonfields::expectArray(*v);
            QStringList notes;
            for (const json& line : *v)
                notes << text(line);
            r.notes = notes;
        }
        if (const json* v = jsonfields::optional(object, "published")) r.published = text(*v);
        return r;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// Writes optional fields only when set, under the names fromJson reads, so a release survives the
// round trip. The json type sorts its keys, so the output order isn't the order given here.
QByteArray AppRelease::toJson() const {
    json object = {{"version", version.toStdString()},
                   {"build", build},
                   {"url", url.toString(QUrl::FullyEncoded).toStdString()},
                   {"size", size},
                   {"signature", signature.toStdString()}};
    if (minimumSystem) object["minimumSystem"] = minimumSystem->toStdString();
    if (notes) {
        json lines = json::array();
        for (const QString& line : *notes)
            lines.push_back(line.toStdString());
        object["notes"] = std::move(lines);
    }
    if (published) object["published"] = published->toStdString();
    return QByteArray::fromStdString(object.dump(2));
}

// No default case, so a compiler that warns about switches can point out a new error kind without
// a text. The empty return covers values outside the enum.
QString UpdateError::message() const {
    switch (kind) {
    case Case::wrongApp:
        return tr("The update that arrived isn't a Fretvane this copy can trust, so it was thrown away.");
    case Case::feedUnreadable:
        return tr("Couldn't reach the update server.");
    case Case::downloadFailed:
        return tr("The update didn't download. It will be tried again later.");
    case Case::notSigned:
        return tr("The update that arrived isn't the one Fretvane's makers signed, so it was thrown away.");
    case Case::unpackFailed:
        return tr("The update couldn't be unpacked.");
    case Case::cannotReplace:
        return tr("Fretvane can't update itself from where it is. Install it with \u201c./dev install\u201d "
                  "in its source folder, or download the new version.");
    }
    return {};
}

QString UpdateError::description() const {
    switch (kind) {
    case Case::wrongApp:
        // The reason appears here and not in the player's message, so the log is where to look for
        // it.
        return QStringLiteral("wrongApp(%1)").arg(reason);
    case Case::feedUnreadable:
        return QStringLiteral("feedUnreadable");
    case Case::downloadFailed:
        return QStringLiteral("downloadFailed");
    case Case::notSigned:
        return QStringLiteral("notSigned");
    case Case::unpackFailed:
        return QStringLiteral("unpackFailed");
    case Case::cannotReplace:
        return QStringLiteral("cannotReplace");
    }
    return {};
}

} // namespace fv

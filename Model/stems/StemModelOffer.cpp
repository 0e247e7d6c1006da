/*
 * Reads the stem model's offer document, writes it back out, and supplies the texts for a download
 * that failed. fromJson() settles whether the document has the right shape, and acceptable() is a
 * separate question about the name and address, so a caller has to ask both before it downloads.
 * Each error has two texts: message() goes through translation, description() stays the same in
 * each language.
 */
#include "stems/StemModelOffer.h"

#include "song/JsonFields.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

namespace fv {
namespace {

using nlohmann::json;

QString text(const json& value) {
    return QString::fromStdString(jsonfields::string(value));
}

// The lookup context has to match the one in the translation files. A text that is reworded here
// no longer finds its translation and shows as written.
QString tr(const char* text) {
    return QCoreApplication::translate("StemModelDownload", text);
}

} // namespace

std::optional<StemModelOffer> StemModelOffer::fromJson(const QByteArray& bytes) {
    // A syntax error, or a reader that throws a json::exception, lands in the one catch below, so
    // a half-filled offer never gets out.
    try {
        const json object = json::parse(bytes.begin(), bytes.end());
        jsonfields::expectObject(object);
        StemModelOffer o;
        o.name = text(jsonfields::required(object, "name"));
        o.version = jsonfields::int64(jsonfields::required(object, "version"));
        o.url = QUrl(text(jsonfields::required(object, "url")), QUrl::StrictMode);
        // The scheme needs its own test: "files/a.zip" is a valid relative address to QUrl, yet
        // names no place to fetch from.
        if (!o.url.isValid() || o.url.scheme().isEmpty()) return std::nullopt;
        o.size = jsonfields::int64(jsonfields::required(object, "size"));
        o.signature = text(jsonfields::required(object, "signature"));
        if (const json* v = jsonfields::optional(object, "credit")) o.credit = text(*v);
        return o;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

QByteArray StemModelOffer::toJson() const {
    json object = {{"name", name.toStdString()},
                   {"version", version},
                   {"url", url.toString(QUrl::FullyEncoded).toStdString()},
                   {"size", size},
                   {"signature", signature.toStdString()}};
    if (credit) object["credit"] = credit->toStdString();
    return QByteArray::fromStdString(object.dump(2));
}

bool StemModelOffer::acceptable() const {
    // Refuses "a/b", ".." and ".model", while "model.v2" passes.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) return false;
    return url.scheme() == QLatin1String("https") || url.isLocalFile();
}

QString message(StemDownloadError error) {
    switch (error) {
    case StemDownloadError::offerUnreadable:
        return tr("Couldn't reach the server the stem model comes from.");
    case StemDownloadError::downloadFailed:
        return tr("The stem model didn't download. Check the connection and try again.");
    case StemDownloadError::notSigned:
        return tr(
            "The stem model that arrived isn't the one Fretvane's makers signed, so it was thrown away.");
    // The player reads the same sentence for both; the log still tells them apart through
    // description().
    case StemDownloadError::unpackFailed:
    case StemDownloadError::notAModel:
        return tr("The stem model that arrived couldn't be unpacked.");
    case StemDownloadError::cannotInstall:
        return tr("The stem model couldn't be put in the models folder.");
    }
    return {};
}

QString description(StemDownloadError error) {
    switch (error) {
    case StemDownloadError::offerUnreadable:
        return QStringLiteral("offerUnreadable");
    case StemDownloadError::downloadFailed:
        return QStringLiteral("downloadFailed");
    case StemDownloadError::notSigned:
        return QStringLiteral("notSigned");
    case StemDownloadError::unpackFailed:
        return QStringLiteral("unpackFailed");
    case StemDownloadError::notAModel:
        return QStringLiteral("notAModel");
    case StemDownloadError::cannotInstall:
        return QStringLiteral("cannotInstall");
    }
    return {};
}

} // namespace fv

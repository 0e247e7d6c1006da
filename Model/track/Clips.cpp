/*
 * Keeps a map of clip records, keyed by path, as JSON, and derives the names and detail lines
 * shown for a clip. Loading hands decode to the file object as its test of the bytes, and saving
 * hands it the output of encode. A record that cannot be decoded makes the whole file count as
 * unreadable, so a load gives either the full map or an empty one with an error text. The
 * remaining functions turn positions into clock texts and build file names that are free in a
 * folder.
 */
#include "track/Clips.h"

#include "song/JsonFields.h"
#include "text/Text.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <limits>

namespace fv {
namespace {

using nlohmann::json;

QString fromJsonString(const json& value) {
    return QString::fromStdString(jsonfields::string(value));
}

// Dereferences the position unchecked, so callers must test it first. The trim moves the start:
// position 65 with a trim start of 10 reads "01:15".
QString clockOfStart(const ClipInfo& clip) {
    return PlayingTrack::clock(*clip.position + clip.trimStart.value_or(0));
}

QString isoDate(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODate); // whole seconds, "Z"
}

} // namespace

// Both ends must be set and in order; equal ends or a NaN make the comparison false, so they count
// as no trim.
bool ClipInfo::hasKeptTrim() const {
    return trimStart && trimEnd && *trimStart < *trimEnd;
}

// Without a song there is no suggestion, even if a position is known; without a position the song
// stands alone.
std::optional<QString> ClipInfo::suggestedName() const {
    if (!song) return std::nullopt;
    if (!position) return *song;
    return *song + QStringLiteral(" - ") + clockOfStart(*this);
}

// The clock appears only together with a song. An artist that is set but empty is skipped, so no
// stray separator is left.
std::optional<QString> ClipInfo::detail() const {
    QStringList parts;
    if (artist && !artist->isEmpty()) parts << *artist;
    if (song && position) parts << clockOfStart(*this);
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" \u00B7 "));
}

// The cast drops the fraction of a second, which matches the whole seconds that encode writes, so
// a date survives saving and loading unchanged.
QDateTime clipDate(std::chrono::system_clock::time_point when) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

// True only for a clip marked as imported that carries neither a name nor a usable trim. An unset
// imported flag counts as false, so such a clip is never empty here.
bool ClipInfo::isEmpty() const {
    return imported.value_or(false) && (!name || name->isEmpty()) && !hasKeptTrim();
}

// Rounds down, so 59.9 reads "00:59". From an hour on the hours come first without padding: 3725
// gives "1:02:05". Huge values and infinity are capped at 9.0e15 before the cast, which would
// otherwise be undefined.
QString PlayingTrack::clock(double seconds) {
    const double down = std::floor(seconds);
    if (!(down >= 0)) return QStringLiteral("00:00"); // negative or not a number
    const auto s = down < 9.0e15 ? static_cast<long long>(down) : static_cast<long long>(9.0e15);
    char text[64];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
    return QString::fromLatin1(text);
}

ClipStore::ClipStore(QString url) : file_(std::move(url)) {}

// An unset field gets no key at all, which decode reads back as unset. A field set to an empty
// string is still written, so the two remain distinct.
QByteArray ClipStore::encode(const ClipMap& clips) {
    json all = json::object();
    for (const auto& [path, clip] : clips) {
        json record = json::object();
        if (clip.name) record["name"] = clip.name->toStdString();
        if (clip.song) record["song"] = clip.song->toStdString();
        if (clip.artist) record["artist"] = clip.artist->toStdString();
        // JSON holds no NaN or infinity; such a number is left out rather than written as null.
        if (clip.position && std::isfinite(*clip.position)) record["position"] = *clip.position;
        if (clip.player) record["player"] = clip.player->toStdString();
        // An invalid date must be left out, because decode rejects one and would refuse the whole
        // file with it.
        if (clip.captured && clip.captured->isValid())
            record["captured"] = isoDate(*clip.captured).toStdString();
        if (clip.trimStart && std::isfinite(*clip.trimStart)) record["trimStart"] = *clip.trimStart;
        if (clip.trimEnd && std::isfinite(*clip.trimEnd)) record["trimEnd"] = *clip.trimEnd;
        if (clip.imported) record["imported"] = *clip.imported;
        all[path.toStdString()] = std::move(record);
    }
    return QByteArray::fromStdString(all.dump(2) + "\n");
}

// Errors from the parser, the field checks and the date test all arrive as exceptions and end in
// the one catch below. The map built so far is then discarded, and the reason is passed on only if
// the caller gave a place for it.
std::optional<ClipMap> ClipStore::decode(const QByteArray& bytes, QString* why) {
    try {
        const json all = json::parse(bytes.constData(), bytes.constData() + bytes.size());
        jsonfields::expectObject(all);
        ClipMap clips;
        for (const auto& [path, record] : all.items()) {
            jsonfields::expectObject(record);
            ClipInfo clip;
            auto text = [&](const char* key) -> std::optional<QString> {
                if (const json* v = jsonfields::optional(record, key)) return fromJsonString(*v);
                return std::nullopt;
            };
            auto number = [&](const char* key) -> std::optional<double> {
                if (const json* v = jsonfields::optional(record, key)) return jsonfields::number(*v);
                return std::nullopt;
            };
            clip.name = text("name");
            clip.song = text("song");
            clip.artist = text("artist");
            clip.position = number("position");
            clip.player = text("player");
            if (auto date = text("captured")) {
                QDateTime parsed = QDateTime::fromString(*date, Qt::ISODate);
                if (!parsed.isValid())
                    throw std::runtime_error("a date that is not ISO 8601: " + date->toStdString());
                // Brings the date to the form that encode writes, UTC with whole seconds:
                // 10:00:00.7 at +02:00 becomes 08:00:00Z.
                parsed = parsed.toUTC();
                parsed.setTime(QTime(parsed.time().hour(), parsed.time().minute(), parsed.time().second()));
                clip.captured = parsed;
            }
            clip.trimStart = number("trimStart");
            clip.trimEnd = number("trimEnd");
            if (const json* v = jsonfields::optional(record, "imported"))
                clip.imported = jsonfields::boolean(*v);
            clips[QString::fromStdString(path)] = std::move(clip);
        }
        return clips;
    } catch (const std::exception& e) {
        if (why) *why = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

ClipStore::Loaded ClipStore::load(bool moveAsideUnreadable) {
    Loaded loaded;
    // The callback reports success as nullopt and failure as a reason, the reverse of decode's
    // result. The clips are assigned only on success, so they stay empty after a failed read.
    const auto unreadable =
        file_.read(moveAsideUnreadable, [&](const QByteArray& bytes) -> std::optional<QString> {
            QString why;
            auto clips = decode(bytes, &why);
            if (!clips) return why;
            loaded.clips = std::move(*clips);
            return std::nullopt;
        });
    if (!unreadable) return loaded;
    loaded.movedTo = unreadable->movedTo;
    // The error text depends on where the file ended up: it names the moved copy if there is one,
    // otherwise the file still in place.
    if (loaded.movedTo) {
        qWarning().noquote() << "Fretvane: couldn't read clip names:" << unreadable->reason << "- kept as"
                             << *loaded.movedTo;
        loaded.error = QCoreApplication::translate(
                           "ClipStore", "Your clip names couldn't be read. The file was kept as “%1”.")
                           .arg(QFileInfo(*loaded.movedTo).fileName());
    } else {
        qWarning().noquote() << "Fretvane: couldn't read clip names:" << unreadable->reason;
        loaded.error = QCoreApplication::translate("ClipStore", "Your clip names in “%1” couldn't be read.")
                           .arg(QFileInfo(url()).fileName());
    }
    return loaded;
}

// The two outcomes are independent. Setting aside an unreadable earlier file is only logged, while
// a failed write is both logged and returned.
std::optional<QString> ClipStore::save(const ClipMap& clips) {
    std::optional<QString> keptAs;
    const std::optional<QString> failure = file_.write(encode(clips), &keptAs);
    if (keptAs) qWarning().noquote() << "Fretvane: unreadable clip names kept as" << *keptAs;
    if (failure) qWarning().noquote() << QStringLiteral("Fretvane: couldn't save clip names: ") + *failure;
    return failure;
}

// Separators and control characters become dashes before the trim, so a trailing tab ends as "-"
// and is not trimmed away. The cut comes last and counts by text::characters rather than by QChar.
// The limit must not be negative, since it is cast to size_t.
QString FileNames::safeStem(const QString& name, int characters) {
    QString safe = name;
    for (QChar& c : safe)
        if (c == u'/' || c == u':' || c == u'\\' || c == u'\n' || c == u'\r' || c == u'\t') c = u'-';
    const std::string trimmed(text::trimBlanks(safe.toStdString()));
    return QString::fromStdString(text::join(text::characters(trimmed), 0, static_cast<size_t>(characters)));
}

// Returns the stem without ".wav", though the extension is part of the lookup. If "Take.wav" and
// "Take (2).wav" exist, the result is "Take (3)".
QString FileNames::freeWav(const QString& stem, const QString& folder) {
    const QDir dir(folder);
    QString name = stem;
    for (int n = 2; QFileInfo::exists(dir.filePath(name + QStringLiteral(".wav"))); ++n)
        name = stem + QStringLiteral(" (%1)").arg(n);
    return name;
}

// The clock is added after safeStem, so its colons are replaced here and the limit of 80 can't cut
// it off. Position 75 gives a name ending in " - 01.15", before any number that freeWav adds.
QString ClipStore::fileName(const QString& song, double position, const QString& folder) {
    const QString clock = PlayingTrack::clock(position).replace(u':', u'.');
    return FileNames::freeWav(FileNames::safeStem(song, 80) + QStringLiteral(" - ") + clock, folder);
}

} // namespace fv

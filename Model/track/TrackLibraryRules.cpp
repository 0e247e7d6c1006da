/*
 * Works out what the track library shows: which paths go in which list, which of them a search
 * keeps, and the texts and marks of a row. `lists` sorts the paths into groups and passes each
 * through `filtered`, which trims the search once and asks `matches` about every path. The model
 * is only read and nothing is kept between calls, so a change in it shows when these functions are
 * called again.
 */
#include "track/TrackLibraryRules.h"

#include "core/AppModel.h"
#include "core/Localization.h"

#include <QFileInfo>

namespace fv::TrackLibrary {
namespace {

QString tr(const char* english) {
    return LK(QString::fromUtf8(english));
}

bool blank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// `folded` must already be case-folded, since only `text` is folded here; `matches` folds the
// search once for all its comparisons.
bool holds(const QString& text, const QString& folded) {
    return text.toCaseFolded().contains(folded);
}

} // namespace

// Blanks inside the search stay, so "  slow  blues " becomes "slow  blues". A search of blanks
// alone becomes empty, which keeps every path.
QString trimmedSearch(const QString& search) {
    qsizetype start = 0, end = search.size();
    while (start < end && blank(search[start]))
        ++start;
    while (end > start && blank(search[end - 1]))
        --end;
    return search.mid(start, end - start);
}

bool matches(const QString& path, const QString& trimmed, const ClipMap& clips) {
    if (trimmed.isEmpty()) return true;
    const QString folded = trimmed.toCaseFolded();
    // The file name counts with its extension but without its folder, so "wav" finds every ".wav"
    // file.
    if (holds(QFileInfo(path).fileName(), folded)) return true;
    const auto found = clips.find(path);
    if (found == clips.end()) return false;
    for (const std::optional<QString>* text :
         {&found->second.name, &found->second.song, &found->second.artist})
        if (*text && holds(**text, folded)) return true;
    return false;
}

QStringList filtered(const QStringList& paths, const QString& search, const ClipMap& clips) {
    const QString trimmed = trimmedSearch(search);
    if (trimmed.isEmpty()) return paths;
    QStringList kept;
    for (const QString& path : paths)
        if (matches(path, trimmed, clips)) kept << path;
    return kept;
}

Lists lists(const AppModel& model, const QStringList& captures, const QStringList& library,
            const QString& search) {
    const ClipMap& clips = model.clips();
    const QStringList& recent = model.recentTracks();
    Lists out;
    out.captured = filtered(captures, search, clips);
    QStringList played;
    for (const QString& path : recent)
        if (!model.isClip(path)) played << path;
    out.playedLately = filtered(played, search, clips);
    QStringList folder;
    // A library file that was played lately is listed there and not again here. This tests the
    // unfiltered recent tracks, so the search never moves a path from one list to another.
    for (const QString& path : library)
        if (!recent.contains(path) && !model.isClip(path)) folder << path;
    out.folder = filtered(folder, search, clips);
    return out;
}

QString folderHeading(const QString& folder) {
    return tr("IN %1").arg(QFileInfo(folder).fileName().toUpper());
}

QString emptyText(const QString& search) {
    if (!search.isEmpty()) return tr("No tracks match “%1”.").arg(search);
    return tr("Nothing else here yet. Put songs in this folder, capture one from computer audio, or drop an "
              "audio file onto the track bar.");
}

QString changeFolderHelp(const QString& folder) {
    return tr("Now listing %1").arg(folder);
}

Row row(const AppModel& model, const QString& path) {
    Row r;
    r.name = model.displayName(path);
    // The path is optional, so its presence is tested before it is read; with no track loaded no
    // row is current.
    r.current = model.trackPath() && *model.trackPath() == path;
    r.clip = model.isClip(path);
    // Being current wins over being a clip: a clip that is loaded gets the speaker, not the
    // waveform.
    r.symbol = r.current ? QStringLiteral("speaker.wave.2.fill")
               : r.clip  ? QStringLiteral("waveform")
                         : QStringLiteral("music.note");
    r.trimmed = model.trim(path).has_value();
    const auto found = model.clips().find(path);
    if (found != model.clips().end()) r.detail = found->second.detail();
    r.help = r.clip ? tr("Play this clip") + QLatin1Char('\n') + path : path;
    r.canRename = model.canRename(path);
    return r;
}

} // namespace fv::TrackLibrary

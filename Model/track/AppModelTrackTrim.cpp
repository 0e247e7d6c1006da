// Trimming the backing track: opening the trim editor, the kept trim of a file, and saving what the editor
// decided as a kept trim, a permanent cut of a clip or a new track, with the songs that follow the file
// kept in step.
#include "core/AppModel.h"

#include "core/Localization.h"
#include "text/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace fv {
namespace {

using namespace std::chrono_literals;

// Closer than this to both ends, a region keeps the whole file.
constexpr double kWholeSlack = 0.01;
// Bar times do not move for a shift this small.
constexpr double kSmallestShift = 0.0005;

// The guard for `barsEarlier`: it holds only when the bar times were taken against this very file
// and there is at least one of them, so the optional can be dereferenced afterwards.
bool followsBars(const Progression& p, const std::string& track) {
    return p.barTrack == track && p.barTimes && !p.barTimes->empty();
}

// Works on a copy, so nothing changes until the caller stores the result. `barTimes` must be set.
// With `by` at 2.5 a bar at 10.0 moves to 7.5, and a negative `by` moves bars later. Bars pushed
// below 0 are kept, not dropped.
Progression barsEarlier(Progression p, double by) {
    for (double& t : *p.barTimes)
        t -= by;
    return p;
}

} // namespace

void AppModel::openTrackTrim() {
    if (!trackPath() || transport.capturing() || trackLoading()) return;
    // The other panels' popovers go first: the editor waits until they have closed.
    const bool panelOpen = showTrackTools() || showTrackLibrary();
    // `panelOpen` had to be read first, because these two lines clear the flags it is made from.
    showTrackTools = false;
    showTrackLibrary = false;
    if (!trimWork) trimWork = services_.clock->makeDebouncer(this);
    trimWork->schedule(panelOpen ? 350ms : 0ms, [this] { showTrackTrim = true; });
}

// Gives nothing both for a file without a record and for a record without a kept trim.
// `hasKeptTrim` must be asked before the two ends are dereferenced.
std::optional<TrimRegion> AppModel::trim(const QString& path) const {
    const auto found = clips().find(path);
    if (found == clips().end() || !found->second.hasKeptTrim()) return std::nullopt;
    return TrimRegion{*found->second.trimStart, *found->second.trimEnd};
}

// Passes the model's present speed, pitch and stem levels back in, so loading the file again does
// not lose them.
void AppModel::reloadTrack(const QString& path) {
    loadTrack(path, transport.trackSpeed(), transport.trackPitch(), stemLevels(), false);
}

// Only asks the job to stop. `trimJob` and `trimSaving` stay set until the job's last message
// clears them in `commitTrim`.
void AppModel::cancelTrimCommit() {
    if (trimJob) trimJob->cancel();
}

// Ends in one of three ways: a record change only, a cut of the file in place, or a new WAV file.
// The first calls `done` before returning; the other two run as a job and call it later, except
// that a folder that can't be made fails at once.
void AppModel::commitTrim(const QString& path, double duration, const TrimSave& save,
                          std::function<void(const TrimOutcome&)> done,
                          const std::optional<QString>& newTracks) {
    // Stays true when the save carries no region, which therefore means keeping the whole file.
    bool whole = true;
    TrimRegion region;
    if (save.region) {
        region = *save.region;
        // For a file of 180 s, a region from 0.005 to 179.995 counts as whole, while one from 0.02
        // to 180 is a real trim.
        whole = region.lower <= kWholeSlack && region.upper >= duration - kWholeSlack;
        if (whole) region = TrimRegion{};
    }
    const QString typed = QString::fromStdString(
        std::string(text::trimWhiteSpace(save.name.value_or(QString()).toStdString())));

    // Runs the file work as the model's one trim job; `apply` changes the model once it succeeded.
    auto fileWork = [this,
                     done](std::function<std::optional<TrackFileError>(const TrackFile::Progress&)> work,
                           QString result, std::function<void(AppModel&)> apply) {
        // A new save takes the place of a running one. The run number below tells their messages
        // apart.
        if (trimJob) trimJob->cancel();
        trimSaving = 0.0;
        QPointer<AppModel> self(this);
        trimJob = jobs.start([self, work, result, apply, done](const Job& job) {
            const uint64_t run = job.run;
            // The progress callback works both ways: it reports the share done, and its false
            // return tells the file work that the job was cancelled.
            std::optional<TrackFileError> failure = work([&](double share) {
                publish(self, [run, share](AppModel& m) {
                    // Progress from a job that has since been replaced must not overwrite the
                    // newer job's share.
                    if (m.trimJob && m.trimJob->run == run) m.trimSaving = share;
                });
                return !job.cancelled();
            });
            publish(self, [run, failure, result, apply, done](AppModel& m) {
                // The run check covers this bookkeeping only; the result below is still applied
                // and reported when a newer job has taken over.
                if (m.trimJob && m.trimJob->run == run) {
                    m.trimJob.reset();
                    m.trimSaving = std::nullopt;
                }
                if (failure) {
                    if (done) done(*failure);
                    return;
                }
                // The model is changed before `done` runs, so the callback already sees the new
                // record and bar times.
                apply(m);
                if (done) done(result);
            });
        });
    };

    // A new track that would span the whole file also lands here, so no copy is written and only
    // the record changes.
    if (!save.asNewTrack || whole) {
        const bool cut = !whole && save.permanent && isClip(path);
        if (!cut) {
            keepTrimmedFile(path, whole, false, region, save, typed);
            if (done) done(path);
            return;
        }
        fileWork([path, region](
                     const TrackFile::Progress& progress) { return TrackFile::cut(path, region, progress); },
                 path,
                 [path, region, save, typed](AppModel& m) {
                     // Runs only after the cut succeeded; a failed or cancelled cut leaves the
                     // record, bars and syncs as they were.
                     m.keepTrimmedFile(path, false, true, region, save, typed);
                 });
        return;
    }

    const QString folder = newTracks.value_or(recordingsFolder());
    if (!QDir().mkpath(folder)) {
        if (done) done(TrackFileError{LK(QStringLiteral("Couldn't create %1")).arg(folder)});
        return;
    }
    const auto found = clips().find(path);
    // Copied now, because the map may change while the job runs and `adoptNewTrack` needs the
    // record as it was at the save.
    const std::optional<ClipInfo> old =
        found != clips().end() ? std::optional(found->second) : std::optional<ClipInfo>();
    // True only when there is an old record, which `adoptNewTrack` relies on when it dereferences
    // `old`.
    const bool songGoes = save.keepSong && old && old->song;
    const QString name =
        !typed.isEmpty() ? typed : TrimNaming::suggestion(displayName(path), old, region, songGoes);
    const QString file =
        QDir(folder).absoluteFilePath(TrimNaming::fileName(name, folder) + QStringLiteral(".wav"));
    fileWork(
        [path, region, file](const TrackFile::Progress& progress) {
            return TrackFile::write(path, region, file, progress);
        },
        file,
        [path, file, name, region, old, songGoes](AppModel& m) {
            m.adoptNewTrack(path, file, name, region, old, songGoes);
        });
}

// Updates one file's record and whatever is timed against it. `cut` means the file on disk has
// already been shortened, so the record then holds no trim.
void AppModel::keepTrimmedFile(const QString& path, bool whole, bool cut, const TrimRegion& region,
                               const TrimSave& save, const QString& typed) {
    const auto found = clips().find(path);
    ClipInfo record;
    if (found != clips().end())
        record = found->second;
    else if (!isClip(path))
        record.imported = true;
    // Read before the trim is reset or replaced, since the bar shift at the end is measured from
    // the old start.
    const double oldStart = record.trimStart.value_or(0);

    if (whole || cut) {
        record.trimStart.reset();
        record.trimEnd.reset();
    } else {
        // A kept trim; also what a permanent cut of the player's own file becomes, which is never cut.
        record.trimStart = region.lower;
        record.trimEnd = region.upper;
    }
    if (cut) {
        // The file now starts that much further into the song.
        if (record.position) *record.position += region.lower;
        // Only a cut moves the syncs; a kept trim leaves the file's own seconds unchanged.
        cutSyncs(path, region.lower);
    }
    if (!save.keepSong) {
        record.song.reset();
        record.artist.reset();
        record.position.reset();
        record.player.reset();
    }
    // An empty or unchanged name leaves the record's own name field alone.
    if (!typed.isEmpty() && typed != displayName(path)) record.name = typed;

    storeClip(path, record);
    // Bar times count from the kept start, so only the difference moves them. From an old start of
    // 2 to a new one of 5 they go 3 s earlier; back to the whole file they go 2 s later.
    shiftBars(path, (whole ? 0.0 : region.lower) - oldStart);
    if (trackPath() == path) trackName = displayName(path);
}

// Gives the written file its own record, then moves the open chords and sync over to it. Saved
// songs are not touched and go on following the old file.
void AppModel::adoptNewTrack(const QString& path, const QString& file, const QString& name,
                             const TrimRegion& region, const std::optional<ClipInfo>& old, bool songGoes) {
    ClipInfo record;
    record.name = name;
    record.captured = clipDate(services_.clock->date());
    if (songGoes) {
        record.song = old->song;
        record.artist = old->artist;
        record.player = old->player;
        // A clip that began 30 s into its song, written from 4 s on, gives a track that begins at
        // 34 s.
        if (old->position) record.position = *old->position + region.lower;
    }
    storeClip(file, record);

    const std::string from = path.toStdString();
    const std::string to = file.toStdString();
    if (followsBars(chordBook.progression(), from)) {
        const double oldStart = old ? old->trimStart.value_or(0) : 0;
        // The bars already count from the old kept start, so only the rest of the way is taken
        // off.
        Progression p = barsEarlier(chordBook.progression(), region.lower - oldStart);
        p.barTrack = to;
        chordBook.progression = p;
    }
    // The full offset is used here, unlike for the bars, because keeping a trim never shifted the
    // sync.
    if (chordBook.sync().track == from) chordBook.sync = chordBook.sync().cut(region.lower, to);
}

// Moves the bars that follow `track`, both in the open chord book and in the saved songs. The song
// that is open is skipped in the list, as its progression is the one in the chord book.
void AppModel::shiftBars(const QString& track, double by) {
    if (std::fabs(by) <= kSmallestShift) return;
    const std::string path = track.toStdString();
    if (followsBars(chordBook.progression(), path))
        chordBook.progression = barsEarlier(chordBook.progression(), by);
    bool changed = false;
    std::vector<Song> all = songs();
    for (Song& song : all)
        if (std::optional(QString::fromStdString(song.id)) != currentSongID() &&
            followsBars(song.progression, path)) {
            song.progression = barsEarlier(song.progression, by);
            changed = true;
        }
    // The list is stored and saved only when a song in it really moved.
    if (!changed) return;
    songs = std::move(all);
    saveSongs();
}

// The counterpart of `shiftBars` for syncs after a permanent cut, with the same split between the
// chord book and the other saved songs.
void AppModel::cutSyncs(const QString& track, double offset) {
    const std::string path = track.toStdString();
    if (chordBook.sync().track == path) chordBook.sync = chordBook.sync().cut(offset);
    bool changed = false;
    std::vector<Song> all = songs();
    for (Song& song : all)
        if (std::optional(QString::fromStdString(song.id)) != currentSongID() && song.sync &&
            song.sync->track == path) {
            song.sync = song.sync->cut(offset);
            changed = true;
        }
    if (!changed) return;
    songs = std::move(all);
    saveSongs();
}

} // namespace fv

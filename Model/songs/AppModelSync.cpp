// Sheet lines tied to the backing track: tapping a line at the track's position, removing ties, taking
// or dropping suggestions, and listening to the track on a worker to suggest ties from its chords.
#include "core/AppModel.h"

#include "song/SyncAligner.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <map>
#include <string>

namespace fv {
namespace {

QString tooFewChords() {
    return QCoreApplication::translate("AppModel",
                                       "There are too few chords on the sheet to find them in the "
                                       "track. Play the track and tap along instead.");
}
QString nothingToAdd() {
    return QCoreApplication::translate("AppModel",
                                       "Listening found nothing to add to the lines you have lined up.");
}
QString noMatch() {
    return QCoreApplication::translate(
        "AppModel", "The chords heard in the track don't follow the sheet's closely enough "
                    "to line them up. Play the track and tap along instead.");
}

// The loaded track's sync: the chord book's when it belongs to that track, else a new empty one.
SheetSync currentSync(const AppModel& m) {
    // The path is read without a check, so callers must first make sure that a track path is set.
    const std::string path = m.trackPath()->toStdString();
    if (m.chordBook.sync().track == path) return m.chordBook.sync();
    SheetSync fresh;
    fresh.track = path;
    return fresh;
}

// The chord book keeps one track's sync: writing the loaded track's replaces any other.
void writeBack(AppModel& m, SheetSync sync) {
    m.chordBook.sync = std::move(sync);
    m.scheduleSave();
}

// What a run works from, copied at its start so that the worker never reads the model.
struct SyncRun {
    // Filled in only after the job has been started, so the worker must not read it.
    std::shared_ptr<const Job> task;
    // Shared so the audio outlives a track change during the run. It also identifies the track:
    // isLatest compares this pointer, so the same file loaded anew counts as another track.
    std::shared_ptr<const TrackAudio> audio;
    std::string path;
    std::vector<SyncAligner::SheetChord> chords;
    std::map<int, std::string> texts; // line id -> the text its suggestion carries
};

// Spreads a bar's chords evenly over its length: four chords in a bar from 8 to 10 seconds fall at
// 8, 8.5, 9 and 9.5. An empty bar adds nothing, and the division by its zero count is never
// reached.
std::vector<SyncAligner::TrackChord> heardChords(const ChordSuggestion& found) {
    std::vector<SyncAligner::TrackChord> heard;
    for (const ChordSuggestion::Bar& bar : found.bars) {
        const double k = static_cast<double>(bar.chords.size());
        for (size_t i = 0; i < bar.chords.size(); ++i)
            heard.push_back({bar.start + static_cast<double>(i) * (bar.end - bar.start) / k,
                             HeardChord::of(bar.chords[i].root, bar.chords[i].suffix)});
    }
    return heard;
}

// The latest run, still on the track it started on.
bool isLatest(const AppModel& m, const SyncRun& run) {
    return m.syncTask && m.syncTask->run == run.task->run && m.trackAudio == run.audio;
}

void finish(AppModel& m, const SyncRun& run, const std::optional<SyncAligner::Result>& result,
            bool cancelled) {
    // Checked before anything is reset, so a run that was replaced cannot clear the state of the
    // newer one.
    if (!isLatest(m, run)) return;
    m.syncTask.reset();
    m.syncAnalysis = std::nullopt;
    // A cancelled run ends the progress display but leaves the ties and the notice as they were.
    if (cancelled) return;
    if (result && !result->lines.empty()) {
        if (m.trackPath()) {
            const std::string path = m.trackPath()->toStdString();
            // Built afresh, so suggestions from an earlier run are dropped; anchors are carried
            // over only if they belong to this track.
            SheetSync next;
            next.track = path;
            if (m.chordBook.sync().track == path) next.anchors = m.chordBook.sync().anchors;
            for (const SyncAligner::Line& line : result->lines) {
                const auto text = run.texts.find(line.line);
                if (text == run.texts.end()) continue;
                // A line that already has an anchor keeps it and gets no suggestion beside it.
                if (std::any_of(next.anchors.begin(), next.anchors.end(),
                                [&](const SyncAnchor& a) { return a.line == line.line; }))
                    continue;
                // The aligner's times count from the start of the audio it was given, so the
                // offset is added, as syncLine does for taps: 12 seconds with an offset of 0.5 is
                // stored as 12.5.
                next.suggestions.push_back(SyncAnchor{line.line, text->second, std::nullopt,
                                                      line.audioTime + run.audio->offset,
                                                      SyncAnchor::Source::chords, result->match});
            }
            next.match = result->match;
            writeBack(m, std::move(next));
        }
        // Empty here when every matched line was skipped above, for instance because all of them
        // had anchors.
        if (m.chordBook.sync().suggestions.empty())
            m.syncNotice = nothingToAdd();
        else
            m.syncNotice = std::nullopt;
        return;
    }
    m.syncNotice = noMatch();
    // With no lines matched, existing anchors and suggestions stay and only the match value is
    // replaced, or removed if the run gave no result at all. A sync for another track is left
    // alone.
    if (m.chordBook.sync().track == run.path) {
        SheetSync kept = m.chordBook.sync();
        kept.match = result ? std::optional<double>(result->match) : std::nullopt;
        m.chordBook.sync = kept;
    }
}

} // namespace

// Gives nothing when the chord book's sync belongs to another track, so its times are never
// applied to the loaded one.
std::vector<SyncAnchor> AppModel::syncPoints() const {
    if (!trackPath() || chordBook.sync().track != trackPath()->toStdString()) return {};
    return chordBook.sync().followed();
}

void AppModel::syncLine(int line) {
    if (trackEditing) return;
    vn_track_status status{};
    vn_engine_track_status(engine, &status);
    // Written as a negated comparison so that a duration that is not a number is turned away along
    // with zero and negative ones.
    if (!status.loaded || !(status.duration > 0)) return;
    const std::vector<LyricLine>& lines = chordBook.sheet().lines;
    const auto found =
        std::find_if(lines.begin(), lines.end(), [&](const LyricLine& l) { return l.id == line; });
    if (found == lines.end()) return;
    // A line for which syncText gives no text cannot be tied, so the tap is ignored.
    std::optional<std::string> text = syncText(*found);
    if (!text || !trackPath()) return;
    SheetSync sync = currentSync(*this);
    // The stored time is the playing position plus the audio's offset: a tap at 30 seconds with an
    // offset of 2 is kept as 32. Without decoded audio the offset counts as 0.
    sync.place(line, std::move(*text), status.position + (trackAudio ? trackAudio->offset : 0.0),
               SyncAnchor::Source::tapped);
    writeBack(*this, std::move(sync));
}

// Takes away the line's anchor and its suggestion alike; ties on other lines stay.
void AppModel::unsyncLine(int line) {
    if (!trackPath()) return;
    SheetSync sync = currentSync(*this);
    const auto onLine = [&](const SyncAnchor& a) { return a.line == line; };
    std::erase_if(sync.anchors, onLine);
    std::erase_if(sync.suggestions, onLine);
    writeBack(*this, std::move(sync));
}

void AppModel::acceptSync(std::optional<int> line) {
    if (!trackPath()) return;
    SheetSync sync = currentSync(*this);
    sync.accept(line);
    writeBack(*this, std::move(sync));
}

// Anchors and the match value remain.
void AppModel::discardSuggestions() {
    if (!trackPath()) return;
    SheetSync sync = currentSync(*this);
    sync.suggestions.clear();
    writeBack(*this, std::move(sync));
}

void AppModel::cancelSyncAnalysis() {
    if (syncTask) syncTask->cancel();
    // Letting go of the task makes isLatest false for that run, so its queued progress and result
    // are dropped. For the same reason finish will not clear the progress, and it is cleared here.
    syncTask.reset();
    syncAnalysis = std::nullopt;
}

// One run at a time: a call during a run is ignored until finish or cancelSyncAnalysis has cleared
// syncTask.
void AppModel::suggestSync() {
    if (!trackAudio || !trackPath() || syncTask) return;
    std::vector<SyncAligner::SheetChord> chords = SyncAligner::chords(chordBook.sheet());
    if (chords.size() < SyncAligner::kMinChords) {
        syncNotice = tooFewChords();
        return;
    }
    syncNotice = std::nullopt;
    syncAnalysis = 0.0;

    auto run = std::make_shared<SyncRun>();
    run->audio = trackAudio;
    run->path = trackPath()->toStdString();
    run->chords = std::move(chords);
    // The texts are taken now, so a suggestion carries the line as it read when listening began,
    // even if the sheet is edited meanwhile. Lines without sync text get no entry, and finish
    // skips them.
    for (const LyricLine& line : chordBook.sheet().lines)
        if (std::optional<std::string> text = syncText(line)) run->texts[line.id] = std::move(*text);

    // The worker holds the model weakly and reaches it only through queued calls on the main thread,
    // which run after `task` below is set; the worker itself never reads it.
    QPointer<AppModel> self(this);
    std::shared_ptr<TrackService> tracks = services_.tracks;
    syncTask = jobs.start([self, tracks, run](const Job& job) {
        // Runs on the worker during detection: it queues the fraction for the model and returns
        // false once the job is cancelled. `job` is held by reference here, so it must not be
        // captured by the queued call, which can run after the job has ended.
        const ChordSuggestion::Progress progress = [self, run, &job](double fraction) {
            publish(self, [run, fraction](AppModel& m) {
                // Progress that arrives after the run was replaced or ended is ignored, so it
                // cannot bring the display back.
                if (!isLatest(m, *run) || !m.syncAnalysis()) return;
                if (*m.syncAnalysis() != fraction) m.syncAnalysis = fraction;
            });
            return !job.cancelled();
        };
        // Stays empty when detection returns nothing; finish then reports that no match was found,
        // unless the job was cancelled.
        std::optional<SyncAligner::Result> result;
        if (std::optional<ChordSuggestion> found = tracks->detectChords(*run->audio, progress))
            result = SyncAligner::align(run->chords, heardChords(*found));
        const bool cancelled = job.cancelled();
        publish(self, [run, result = std::move(result), cancelled](AppModel& m) {
            finish(m, *run, result, cancelled);
        });
    });
    // isLatest reads the run number through this pointer, so it has to be set before any queued
    // call is handled.
    run->task = syncTask;
}

} // namespace fv

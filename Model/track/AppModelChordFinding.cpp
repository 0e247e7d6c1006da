// Finding the chords of the loaded track: a job on the model's runner with its progress, its outcome
// (a suggestion for review or a message), and its cancel.
#include "core/AppModel.h"

#include <QCoreApplication>
#include <QPointer>

namespace fv {
namespace {

QString tooShort() {
    return QCoreApplication::translate("AppModel", "The track is too short to read chords from");
}
QString noSteadyBeat() {
    return QCoreApplication::translate("AppModel", "Couldn't find a steady beat in this track");
}

// Shorter than this, a track that yields nothing is called too short.
constexpr double kShortestTrack = 12; // seconds

// The job is still the model's latest chord finding, on the track it started on.
bool isLatest(const AppModel& m, uint64_t run, const std::shared_ptr<const TrackAudio>& audio) {
    return m.detectionTask && m.detectionTask->run == run && m.trackAudio == audio;
}

// Every chord moved by `pitch` semitones, each note keeping its own spelling's sign.
void transpose(ChordSuggestion& suggestion, int pitch) {
    for (ChordSuggestion::Bar& bar : suggestion.bars)
        for (Chord& chord : bar.chords) {
            chord.root = chord.root.transposed(pitch);
            if (chord.bass) chord.bass = chord.bass->transposed(pitch);
        }
}

void finish(AppModel& m, uint64_t run, const std::shared_ptr<const TrackAudio>& audio, int pitch,
            std::optional<ChordSuggestion> found, bool cancelled) {
    if (!isLatest(m, run, audio)) return;
    m.detectionTask.reset();
    m.chordDetection = std::nullopt;
    if (!found) {
        if (cancelled) return;
        m.chordDetectionError =
            static_cast<double>(audio->frames()) < audio->rate * kShortestTrack ? tooShort() : noSteadyBeat();
        return;
    }
    m.showTrackTools = false;
    if (pitch % 12 != 0) transpose(*found, pitch);
    m.chordSuggestion = std::move(found);
}

} // namespace

void AppModel::detectChords() {
    if (!trackAudio || detectionTask) return;
    chordDetection = 0.0;
    chordDetectionError = std::nullopt;
    const int pitch = chordsFollowKey() ? transport.trackPitch() : 0;

    // The worker holds the track and the model weakly; everything it hands back is checked on the main
    // thread against the job's run number and the track object.
    std::shared_ptr<const TrackAudio> audio = trackAudio;
    QPointer<AppModel> self(this);
    std::shared_ptr<TrackService> tracks = services_.tracks;
    detectionTask = jobs.start([self, tracks, audio, pitch](const Job& job) {
        const uint64_t run = job.run;
        const ChordSuggestion::Progress progress = [self, audio, run, &job](double fraction) {
            publish(self, [audio, run, fraction](AppModel& m) {
                if (!isLatest(m, run, audio) || !m.chordDetection()) return;
                if (*m.chordDetection() != fraction) m.chordDetection = fraction;
            });
            return !job.cancelled();
        };
        std::optional<ChordSuggestion> found = tracks->detectChords(*audio, progress);
        const bool cancelled = job.cancelled();
        publish(self, [audio, run, pitch, found = std::move(found), cancelled](AppModel& m) mutable {
            finish(m, run, audio, pitch, std::move(found), cancelled);
        });
    });
}

void AppModel::cancelChordDetection() {
    if (detectionTask) detectionTask->cancel();
    detectionTask.reset();
    chordDetection = std::nullopt;
}

} // namespace fv

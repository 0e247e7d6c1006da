// The track's key and the per-track state: the pitch shift (moving the song's chords with it when they
// follow the key), its text, and what a new or unloaded track resets.
#include "core/AppModel.h"

#include <algorithm>

namespace fv {

void AppModel::setTrackPitch(int semitones, bool movingChords) {
    const int pitch = std::clamp(semitones, -12, 12);
    // Taken after holding, so the chords move only as far as the track did.
    const int change = pitch - transport.trackPitch();
    transport.trackPitch = pitch;
    vn_engine_track_pitch(engine, static_cast<float>(pitch));
    if (movingChords && chordsFollowKey() && change != 0) transposeChords(change);
    scheduleSave();
}

QString AppModel::pitchText(int semitones) {
    if (semitones == 0) return QStringLiteral("0");
    if (semitones > 0) return QStringLiteral("+") + QString::number(semitones);
    return QChar(0x2212) + QString::number(-static_cast<long long>(semitones));
}

void AppModel::trackDecoded(std::shared_ptr<const TrackAudio> audio, int pitch,
                            const std::map<QString, StemLevel>& stems) {
    cancelSyncAnalysis();
    syncNotice = std::nullopt;
    cancelChordDetection();
    chordDetectionError = std::nullopt;
    stopStemJobs();
    trackAudio = std::move(audio);
    trackStems.clear();
    appliedStems.clear();
    separation = SeparationState{};
    stemLevels = stems;
    setTrackPitch(pitch, false);
    if (stemsReduced()) refreshStems();
}

void AppModel::trackForgotten() {
    cancelSyncAnalysis();
    syncNotice = std::nullopt;
    cancelChordDetection();
    stopStemJobs();
    trackAudio.reset();
    trackStems.clear();
    appliedStems.clear();
    stemLevels = std::map<QString, StemLevel>{};
    separation = SeparationState{};
    transport.trackPitch = 0;
    vn_engine_track_pitch(engine, 0);
}

} // namespace fv

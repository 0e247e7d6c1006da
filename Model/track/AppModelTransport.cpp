// The transport poll: once a tick, the looper, the backing track, the recorder and the capture as the
// engine reports them, copied into the transport model.
#include "core/AppModel.h"

#include "track/TransportPoll.h"

#include <cmath>

namespace fv {
namespace TransportPoll {
namespace {

// A move of `step` or more, or one to or from 0.
bool movedPast(double stored, double now, double step) {
    return std::fabs(now - stored) >= step || ((stored == 0) != (now == 0));
}

} // namespace

void writeLooper(TransportModel& t, const vn_looper_status& looper) {
    t.looperState = looper.state;
    if (movedPast(t.looperPosition(), looper.position, 0.1)) t.looperPosition = looper.position;
    if (movedPast(t.looperLength(), looper.length, 0.1)) t.looperLength = looper.length;
    if (looper.maxLength > 0) t.looperMax = looper.maxLength;
    t.canUndo = looper.canUndo != 0;
    t.canRedo = looper.canRedo != 0;
}

void writeTrack(TransportModel& t, const vn_track_status& track) {
    t.trackLoaded = track.loaded != 0;
    t.trackPlaying = track.playing != 0;
    if (std::fabs(track.position - t.trackPosition()) >= 0.25) t.trackPosition = track.position;
    if (std::fabs(track.duration - t.trackLength()) > 0.01) t.trackLength = track.duration;
}

void writeRecorder(TransportModel& t, bool recording, double seconds) {
    t.recording = recording;
    if (std::fabs(seconds - t.recordSeconds()) >= 1 || (seconds == 0 && t.recordSeconds() != 0))
        t.recordSeconds = seconds;
}

void writeCapture(TransportModel& t, bool capturing, double seconds) {
    t.capturing = capturing;
    if (movedPast(t.captureSeconds(), seconds, 1)) t.captureSeconds = seconds;
}

} // namespace TransportPoll

void AppModel::pollTransport() {
    vn_looper_status looper{};
    vn_engine_looper_status(engine, &looper);
    TransportPoll::writeLooper(transport, looper);

    vn_track_status track{};
    vn_engine_track_status(engine, &track);
    TransportPoll::writeTrack(transport, track);

    const bool recording = vn_engine_is_recording(engine);
    // A recording the engine ended by itself after a failed write says why; one ended because audio
    // stopped has no reason.
    if (!recording && transport.recording())
        if (auto reason = recorderStopReason(false)) recordError = reason;
    TransportPoll::writeRecorder(transport, recording, vn_engine_record_seconds(engine));

    const bool capturing = vn_engine_is_capturing(engine);
    // A capture the engine ended by itself (audio stopped, a failed write) is finished before it shows as
    // stopped, and a failed write says why.
    if (!capturing && transport.capturing()) {
        const std::optional<QString> reason = recorderStopReason(true);
        finishCapture();
        if (reason) trackError = reason;
    }
    const double captured = vn_engine_capture_seconds(engine);
    TransportPoll::writeCapture(transport, capturing, captured);
    if (capturing) askWhatIsPlaying(captured);

    transport.midiBlink = now() < midiBlinkUntil;
}

} // namespace fv

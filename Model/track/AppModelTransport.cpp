// The transport poll: once a tick, the looper, the backing track, the recorder and the capture as the
// engine reports them, copied into the transport model. A field is written only when it moved far enough
// to show, so the views that draw these times redraw no more often than they need to.
#include "core/AppModel.h"

#include <cmath>

namespace fv {
namespace {

// Positions and lengths: a move of `step` or more, or a move to or from 0.
bool movedPast(double stored, double now, double step) {
    return std::fabs(now - stored) >= step || ((stored == 0) != (now == 0));
}

} // namespace

void AppModel::pollTransport() {
    vn_looper_status looper{};
    vn_engine_looper_status(engine, &looper);
    transport.looperState = looper.state;
    if (movedPast(transport.looperPosition(), looper.position, 0.1)) transport.looperPosition = looper.position;
    if (movedPast(transport.looperLength(), looper.length, 0.1)) transport.looperLength = looper.length;
    if (looper.maxLength > 0) transport.looperMax = looper.maxLength;
    transport.canUndo = looper.canUndo != 0;
    transport.canRedo = looper.canRedo != 0;

    vn_track_status track{};
    vn_engine_track_status(engine, &track);
    transport.trackLoaded = track.loaded != 0;
    transport.trackPlaying = track.playing != 0;
    if (std::fabs(track.position - transport.trackPosition()) >= 0.25) transport.trackPosition = track.position;
    if (std::fabs(track.duration - transport.trackLength()) > 0.01) transport.trackLength = track.duration;

    transport.recording = vn_engine_is_recording(engine);
    const double recorded = vn_engine_record_seconds(engine);
    if (std::fabs(recorded - transport.recordSeconds()) >= 1 || (recorded == 0 && transport.recordSeconds() != 0))
        transport.recordSeconds = recorded;

    const bool capturing = vn_engine_is_capturing(engine);
    // A capture the engine ended by itself (audio stopped) is finished before it shows as stopped.
    if (!capturing && transport.capturing()) finishCapture();
    transport.capturing = capturing;
    const double captured = vn_engine_capture_seconds(engine);
    if (movedPast(transport.captureSeconds(), captured, 1)) transport.captureSeconds = captured;
    if (capturing) askWhatIsPlaying(captured);

    transport.midiBlink = now() < midiBlinkUntil;
}

void AppModel::finishCapture() {}

} // namespace fv

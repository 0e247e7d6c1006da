// The transport bar's own moves of the backing track: a seek from the position slider and the speed
// control's reset.
#include "core/AppModel.h"

namespace fv {

void AppModel::seekTrack(double seconds) {
    const double target = seconds > 0 ? seconds : 0.0;
    vn_engine_track_seek(engine, target);
    // The tick overwrites this only once the engine's place differs by a quarter second.
    transport.trackPosition = target;
}

void AppModel::resetTrackSpeed() {
    transport.trackSpeed = 1.0f;
    vn_engine_track_speed(engine, 1.0f);
    scheduleSave();
}

} // namespace fv

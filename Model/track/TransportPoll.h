// What the transport poll writes from one reading of the engine. A field is written only when it moved
// far enough to show, so the views that draw these times redraw no more often than they need to.
#pragma once

#include "core/SubModels.h"
#include "vn_engine.h"

namespace fv::TransportPoll {

// State code, undo and redo when they differ; position and length on a move of 0.1 s or more or to or from
// 0; the longest loop when above 0.
void writeLooper(TransportModel& transport, const vn_looper_status& looper);
// Loaded and playing when they differ; the position on a move of 0.25 s or more, the length on one above
// 0.01 s.
void writeTrack(TransportModel& transport, const vn_track_status& track);
// The seconds recorded on a move of 1 s or more, or back to 0.
void writeRecorder(TransportModel& transport, bool recording, double seconds);
// The seconds captured on a move of 1 s or more, or to or from 0.
void writeCapture(TransportModel& transport, bool capturing, double seconds);

} // namespace fv::TransportPoll

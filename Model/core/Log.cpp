/*
 * Defines each declared log category once for the whole program; with no level given, Qt's filter
 * rules decide what shows.
 */
#include "core/Log.h"

namespace fv {

Q_LOGGING_CATEGORY(logAudio, "com.fretvane.Fretvane.audio")
Q_LOGGING_CATEGORY(logRig, "com.fretvane.Fretvane.rig")
Q_LOGGING_CATEGORY(logTrack, "com.fretvane.Fretvane.track")
Q_LOGGING_CATEGORY(logStems, "com.fretvane.Fretvane.stems")
Q_LOGGING_CATEGORY(logRemote, "com.fretvane.Fretvane.remote")
Q_LOGGING_CATEGORY(logUpdates, "com.fretvane.Fretvane.updates")

} // namespace fv

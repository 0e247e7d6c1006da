// Diagnostic log categories, one per area, under "com.fretvane.Fretvane".
#pragma once

#include <QLoggingCategory>

namespace fv {

Q_DECLARE_LOGGING_CATEGORY(logAudio)
Q_DECLARE_LOGGING_CATEGORY(logRig)
Q_DECLARE_LOGGING_CATEGORY(logTrack)
Q_DECLARE_LOGGING_CATEGORY(logStems)
Q_DECLARE_LOGGING_CATEGORY(logRemote)
Q_DECLARE_LOGGING_CATEGORY(logUpdates)

} // namespace fv

/*
 * Bridges a C-style callback to a ProgressBox closure, turning its bool into 1 or 0.
 */
#include "stems/Progress.h"

namespace fv {

int32_t relayProgress(void* context, float fraction) {
    if (!context) return 1;
    const auto* box = static_cast<const ProgressBox*>(context);
    if (!box->report) return 1;
    return box->report(static_cast<double>(fraction)) ? 1 : 0;
}

} // namespace fv

// Carrying a progress closure through the progress callback of the engine's offline analyses.
#pragma once

#include "vn_engine.h"

#include <functional>
#include <utility>

namespace fv {

// Told the fraction done (0 to 1) now and then; answers whether to go on.
using ProgressReport = std::function<bool(double fraction)>;

// The closure behind one call of an analysis, handed to it as the callback's context.
struct ProgressBox {
    ProgressReport report;
};

// The callback the analyses call: 1 to go on, 0 to stop. A null context or an empty closure goes on.
int32_t relayProgress(void* context, float fraction);

// Calls `body(callback, context)` with a box holding `report` that lives until `body` returns, and
// returns what `body` returns.
template <class Body> decltype(auto) withProgress(const ProgressReport& report, Body&& body) {
    ProgressBox box{report};
    return std::forward<Body>(body)(&relayProgress, static_cast<void*>(&box));
}

} // namespace fv

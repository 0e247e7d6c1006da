/*
 * Provides no tap: create() returns none on every call.
 */
#include "SystemAudioTap.h"

#include "vn_engine.h"

namespace fv {

std::optional<SystemAudioTap> SystemAudioTap::create() {
    return std::nullopt;
}

} // namespace fv

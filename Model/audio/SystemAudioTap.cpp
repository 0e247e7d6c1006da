/*
 * Wraps the engine's capture uid, taking null and empty alike as no source.
 */
#include "audio/SystemAudioTap.h"

#include "vn_engine.h"

namespace fv {

std::optional<SystemAudioTap> SystemAudioTap::create() {
    const char* uid = vn_system_audio_uid();
    if (!uid || !*uid) return std::nullopt;
    return SystemAudioTap{QString::fromUtf8(uid)};
}

} // namespace fv

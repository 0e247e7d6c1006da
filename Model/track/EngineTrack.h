// Handing decoded samples to the engine's backing-track player without copying them: the engine plays
// from the model's own buffer, which an owner keeps alive until the engine lets the track go. A track of
// twenty minutes is hundreds of megabytes; it is held once, and the main thread only passes a pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct vn_engine;

namespace fv::EngineTrack {

enum class Load {
    set,  // waits at its beginning
    play, // starts at once from its beginning
    swap, // the same audio in another mix: goes on from the same place
};

// `owner` is kept until the engine is done with `samples` (released on the main thread, at a later load
// or meter reading).
void hand(vn_engine* engine, Load how, std::span<const int16_t> samples, double rate,
          std::shared_ptr<const void> owner);

} // namespace fv::EngineTrack

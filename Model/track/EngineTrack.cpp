/*
 * Puts the owner of a sample buffer in a heap-allocated shared pointer and passes that to the
 * engine as an opaque context, with `release` as the callback that deletes it.
 */
#include "track/EngineTrack.h"

#include "vn_engine.h"

namespace fv::EngineTrack {
namespace {

void release(void* context) {
    delete static_cast<std::shared_ptr<const void>*>(context);
}

} // namespace

void hand(vn_engine* engine, Load how, std::span<const int16_t> samples, double rate,
          std::shared_ptr<const void> owner) {
    auto* held = new std::shared_ptr<const void>(std::move(owner));
    // Two values, left and right, make one frame: 96,000 samples are 48,000 frames.
    const auto frames = static_cast<int64_t>(samples.size() / 2);
    switch (how) {
    case Load::set:
        vn_engine_set_track_shared(engine, samples.data(), frames, rate, release, held);
        break;
    case Load::play:
        vn_engine_play_track_shared(engine, samples.data(), frames, rate, release, held);
        break;
    case Load::swap:
        vn_engine_swap_track_shared(engine, samples.data(), frames, rate, release, held);
        break;
    }
}

} // namespace fv::EngineTrack

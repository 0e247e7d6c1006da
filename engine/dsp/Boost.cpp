#include "dsp/Boost.h"

#include "dsp/Formulas.h"

namespace vn {

void Boost::prepare(double rate) {
    sampleRate_ = rate;
    derive(true);
    reset();
}

void Boost::setParams(float gainDb, float tone) {
    if (gainDb == gainDb_ && tone == tone_) return;
    const bool toneMoved = !(tone == tone_);
    gainDb_ = gainDb;
    tone_ = tone;
    derive(toneMoved);
}

// The shelves are designed again only when the tone moved.
void Boost::derive(bool tone) {
    if (tone) {
        lowShelf_.lowShelf(sampleRate_, 420.0, 0.7, -14.0 * tone_);
        highShelf_.highShelf(sampleRate_, 2400.0, 0.7, 5.0 * tone_);
    }
    level_ = dbToGain(gainDb_);
}

void Boost::reset() {
    lowShelf_.reset();
    highShelf_.reset();
    ramp_.jump(level_);
}

void Boost::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    // Each shelf over the whole block in its look-ahead form.
    lowShelf_.processBlock(buffer, n);
    highShelf_.processBlock(buffer, n);
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

// The block forms' code paths: four lanes everywhere, eight (AVX2) where the processor has them. A test
// runs each path it can and expects the same bits from all.
#pragma once

#include "dsp/Lanes.h"

#include <vector>

namespace lanepaths {

inline std::vector<bool> available() {
    if (vn::lanes::processorHasAvx2()) return {false, true};
    return {false};
}

inline const char* name(bool wide) {
    return wide ? "eight lanes" : "four lanes";
}

// Holds the block forms on one path for its lifetime.
class Use {
public:
    explicit Use(bool wide) { vn::lanes::wide = wide; }
    ~Use() { vn::lanes::wide = saved_; }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    bool saved_ = vn::lanes::wide;
};

} // namespace lanepaths

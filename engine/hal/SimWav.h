// Minimal WAV reading for the simulated audio system's file input (vn::WavFile writes its output).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vn::hal {

struct WavData {
    std::vector<float> samples; // interleaved
    int32_t channels = 0;
    double rate = 0;
};

// Reads PCM (8, 16, 24 or 32 bits) and float (32 or 64 bits) files, plain or extensible. On failure
// returns false and says why in `error`.
bool readWav(const std::string& path, WavData& out, std::string& error);

} // namespace vn::hal

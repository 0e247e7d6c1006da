// Renders a WAV file through the rig, so a sound can be heard and measured without audio devices.
//
//   render_rig IN.wav OUT.wav [PRESET NAME | key=value ...]
//
// The input's channels are mixed to mono and played through the chain at the file's rate in 128-frame
// blocks; the output is a stereo 32-bit float WAV. A factory preset is named by its name; key=value pairs
// set single parameters afterwards.
#include "Chain.h"
#include "Params.h"
#include "hal/SimWav.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int findParam(const std::string& key) {
    for (int id = 0; id < vn::kParamCount; ++id)
        if (key == vn::paramInfo(id).key) return id;
    return -1;
}

int findPreset(const std::string& name) {
    for (int i = 0; i < vn::factoryPresetCount(); ++i)
        if (name == vn::factoryPreset(i).name) return i;
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_rig IN.wav OUT.wav [PRESET NAME | key=value ...]\n");
        return 2;
    }
    vn::hal::WavData in;
    std::string error;
    if (!vn::hal::readWav(argv[1], in, error)) {
        std::fprintf(stderr, "render_rig: %s\n", error.c_str());
        return 1;
    }
    vn::Chain chain(in.rate, 1024);
    for (int a = 3; a < argc; ++a) {
        const std::string arg = argv[a];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) {
            const int preset = findPreset(arg);
            if (preset < 0) {
                std::fprintf(stderr, "render_rig: no factory preset named \"%s\"\n", arg.c_str());
                return 1;
            }
            for (int id = 0; id < vn::kParamCount; ++id) chain.setParam(id, vn::factoryPreset(preset).values[id]);
            continue;
        }
        const int id = findParam(arg.substr(0, eq));
        if (id < 0) {
            std::fprintf(stderr, "render_rig: no parameter \"%s\"\n", arg.substr(0, eq).c_str());
            return 1;
        }
        chain.setParam(id, std::strtof(arg.c_str() + eq + 1, nullptr));
    }

    const size_t frames = in.channels > 0 ? in.samples.size() / static_cast<size_t>(in.channels) : 0;
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < in.channels; ++c) sum += in.samples[i * in.channels + c];
        mono[i] = sum / static_cast<float>(in.channels);
    }
    vn::hal::WavWriter out;
    if (!out.open(argv[2], 2, in.rate)) {
        std::fprintf(stderr, "render_rig: couldn't create %s\n", argv[2]);
        return 1;
    }
    std::vector<float> left(128), right(128), interleaved(256);
    double energy = 0;
    float peak = 0;
    for (size_t at = 0; at < frames; at += 128) {
        const auto n = static_cast<int32_t>(std::min<size_t>(128, frames - at));
        chain.process(mono.data() + at, left.data(), right.data(), n);
        for (int32_t i = 0; i < n; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
            energy += 0.5 * (double(left[i]) * left[i] + double(right[i]) * right[i]);
            peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
        }
        out.write(interleaved.data(), n);
    }
    out.close();
    const double rms = frames ? std::sqrt(energy / frames) : 0;
    std::printf("%zu frames at %.0f Hz; peak %.1f dBFS, RMS %.1f dBFS\n", frames, in.rate,
                20 * std::log10(peak + 1e-12), 20 * std::log10(rms + 1e-12));
    return 0;
}

// Renders a WAV file through the rig, so a sound can be heard and measured without audio devices.
//
//   render_rig IN.wav OUT.wav [PRESET NAME | key=value ...]
//   render_rig IN.wav --all-presets FOLDER
//
// The input's channels are mixed to mono and played through the chain at the file's rate in 128-frame
// blocks; the output is a stereo 32-bit float WAV. A factory preset is named by its name; key=value pairs
// set single parameters afterwards. IN.wav may be "pluck": four seconds of a strummed, plucked-string
// chord at 48 kHz. --all-presets renders every factory preset into FOLDER and checks every sample is
// finite.
#include "Chain.h"
#include "Params.h"
#include "WavFile.h"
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

// Four seconds of an open E chord strummed once a second, each string a decaying harmonic series.
vn::hal::WavData pluck() {
    vn::hal::WavData d;
    d.channels = 1;
    d.rate = 48000;
    const double notes[] = {82.41, 123.47, 164.81, 207.65, 246.94, 329.63};
    d.samples.resize(4 * 48000);
    for (size_t i = 0; i < d.samples.size(); ++i) {
        const double t = std::fmod(i / d.rate, 1.0);
        double v = 0;
        for (int s = 0; s < 6; ++s) {
            const double ts = t - 0.012 * s;
            if (ts < 0) continue;
            for (int h = 1; h <= 8; ++h)
                v += std::sin(2 * M_PI * notes[s] * h * ts) * std::exp(-ts * (1.2 + 0.5 * h)) / h;
        }
        d.samples[i] = static_cast<float>(0.12 * v);
    }
    return d;
}

struct Result {
    double peakDb, rmsDb;
    bool finite;
};

// Plays `mono` through `chain` into a stereo WAV at `path`.
bool renderTo(vn::Chain& chain, const std::vector<float>& mono, double rate, const std::string& path,
              Result& result) {
    vn::WavFile out;
    if (!out.open(path, 2, rate, vn::WavFile::Encoding::Float32)) return false;
    std::vector<float> left(128), right(128), interleaved(256);
    double energy = 0;
    float peak = 0;
    result.finite = true;
    for (size_t at = 0; at < mono.size(); at += 128) {
        const auto n = static_cast<int32_t>(std::min<size_t>(128, mono.size() - at));
        chain.process(mono.data() + at, left.data(), right.data(), n);
        for (int32_t i = 0; i < n; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) result.finite = false;
            energy += 0.5 * (double(left[i]) * left[i] + double(right[i]) * right[i]);
            peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
        }
        out.write(interleaved.data(), n);
    }
    out.close();
    const double rms = mono.empty() ? 0 : std::sqrt(energy / mono.size());
    result.peakDb = 20 * std::log10(peak + 1e-12);
    result.rmsDb = 20 * std::log10(rms + 1e-12);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_rig IN.wav OUT.wav [PRESET NAME | key=value ...]\n");
        return 2;
    }
    vn::hal::WavData in;
    std::string error;
    if (std::strcmp(argv[1], "pluck") == 0) {
        in = pluck();
    } else if (!vn::hal::readWav(argv[1], in, error)) {
        std::fprintf(stderr, "render_rig: %s\n", error.c_str());
        return 1;
    }
    const size_t frames = in.channels > 0 ? in.samples.size() / static_cast<size_t>(in.channels) : 0;
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < in.channels; ++c)
            sum += in.samples[i * in.channels + c];
        mono[i] = sum / static_cast<float>(in.channels);
    }

    if (std::strcmp(argv[2], "--all-presets") == 0) {
        if (argc < 4) {
            std::fprintf(stderr, "render_rig: --all-presets needs a folder\n");
            return 2;
        }
        bool allFinite = true;
        for (int p = 0; p < vn::factoryPresetCount(); ++p) {
            vn::Chain chain(in.rate, 1024);
            for (int id = 0; id < vn::kParamCount; ++id)
                chain.setParam(id, vn::factoryPreset(p).values[id]);
            const std::string path = std::string(argv[3]) + "/" + vn::factoryPreset(p).name + ".wav";
            Result r{};
            if (!renderTo(chain, mono, in.rate, path, r)) {
                std::fprintf(stderr, "render_rig: couldn't create %s\n", path.c_str());
                return 1;
            }
            allFinite = allFinite && r.finite;
            std::printf("%-18s peak %6.1f dBFS  RMS %6.1f dBFS%s\n", vn::factoryPreset(p).name, r.peakDb,
                        r.rmsDb, r.finite ? "" : "  NON-FINITE");
        }
        return allFinite ? 0 : 1;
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
            for (int id = 0; id < vn::kParamCount; ++id)
                chain.setParam(id, vn::factoryPreset(preset).values[id]);
            continue;
        }
        const int id = findParam(arg.substr(0, eq));
        if (id < 0) {
            std::fprintf(stderr, "render_rig: no parameter \"%s\"\n", arg.substr(0, eq).c_str());
            return 1;
        }
        chain.setParam(id, std::strtof(arg.c_str() + eq + 1, nullptr));
    }

    Result r{};
    if (!renderTo(chain, mono, in.rate, argv[2], r)) {
        std::fprintf(stderr, "render_rig: couldn't create %s\n", argv[2]);
        return 1;
    }
    std::printf("%zu frames at %.0f Hz; peak %.1f dBFS, RMS %.1f dBFS%s\n", frames, in.rate, r.peakDb,
                r.rmsDb, r.finite ? "" : ", NON-FINITE samples");
    return 0;
}

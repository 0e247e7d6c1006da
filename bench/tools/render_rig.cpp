// Renders a WAV file through the rig, so a sound can be heard and measured without audio devices.
//
//   render_rig IN.wav|pluck OUT.wav [--tail S] [PRESET NAME] [key=value ...]
//   render_rig IN.wav|pluck --all-presets FOLDER [--tail S]
//   render_rig --list
//
// The input's channels are mixed to mono and played through the chain at the file's rate in 128-frame
// blocks, followed by S seconds of silence (3 by default) so delay and reverb tails ring out; the output
// is a stereo 32-bit float WAV. A factory preset is named by its name, which may be several words;
// key=value pairs set single parameters afterwards. IN.wav may be "pluck": four seconds of a strummed,
// plucked-string chord at 48 kHz. --all-presets renders every factory preset into FOLDER (made when
// missing) and checks every sample is finite. --list prints the factory presets and the parameters with their
// ranges.
#include "Chain.h"
#include "Params.h"
#include "WavFile.h"
#include "hal/SimWav.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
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

const char* const kUsage = "usage: render_rig IN.wav|pluck OUT.wav [--tail S] [PRESET NAME] [key=value ...]\n"
                           "       render_rig IN.wav|pluck --all-presets FOLDER [--tail S]\n"
                           "       render_rig --list\n";

// A finite number written whole, such as "0.25", "-6" or "1e-3"; none otherwise.
std::optional<double> number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

void list() {
    std::printf("factory presets:\n");
    for (int i = 0; i < vn::factoryPresetCount(); ++i)
        std::printf("  %s\n", vn::factoryPreset(i).name);
    std::printf("parameters (key=value):\n");
    for (int id = 0; id < vn::kParamCount; ++id) {
        const vn_param_info& p = vn::paramInfo(id);
        const char* kind = p.kind == vn::kOnOff ? " (on/off)" : p.kind == vn::kChoice ? " (choice)" : "";
        std::printf("  %-22s %g to %g%s%s, default %g%s\n", p.key, double(p.min), double(p.max),
                    *p.unit ? " " : "", p.unit, double(p.defaultValue), kind);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--list") {
        list();
        return 0;
    }
    double tail = 3;
    for (size_t a = 0; a < args.size(); ++a) {
        if (args[a] != "--tail") continue;
        const std::optional<double> seconds = a + 1 < args.size() ? number(args[a + 1]) : std::nullopt;
        if (!seconds || *seconds < 0 || *seconds > 600) {
            std::fprintf(stderr, "render_rig: --tail takes seconds from 0 to 600\n");
            return 2;
        }
        tail = *seconds;
        args.erase(args.begin() + long(a), args.begin() + long(a) + 2);
        break;
    }
    if (args.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    vn::hal::WavData in;
    std::string error;
    if (args[0] == "pluck") {
        in = pluck();
    } else if (!vn::hal::readWav(args[0], in, error)) {
        std::fprintf(stderr, "render_rig: can't read %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    const size_t frames = in.channels > 0 ? in.samples.size() / static_cast<size_t>(in.channels) : 0;
    std::vector<float> mono(frames + static_cast<size_t>(std::lround(tail * in.rate)), 0.0f);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < in.channels; ++c)
            sum += in.samples[i * in.channels + c];
        mono[i] = sum / static_cast<float>(in.channels);
    }

    if (args[1] == "--all-presets") {
        if (args.size() != 3) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        // The folder is made, with its parents, as the window script makes its pictures' folder.
        std::error_code made;
        std::filesystem::create_directories(args[2], made);
        if (made) {
            std::fprintf(stderr, "render_rig: can't make the folder %s: %s\n", args[2].c_str(),
                         made.message().c_str());
            return 1;
        }
        bool allFinite = true;
        for (int p = 0; p < vn::factoryPresetCount(); ++p) {
            vn::Chain chain(in.rate, 1024);
            for (int id = 0; id < vn::kParamCount; ++id)
                chain.setParam(id, vn::factoryPreset(p).values[id]);
            const std::string path = args[2] + "/" + vn::factoryPreset(p).name + ".wav";
            Result r{};
            if (!renderTo(chain, mono, in.rate, path, r)) {
                std::fprintf(stderr, "render_rig: can't create %s\n", path.c_str());
                return 1;
            }
            allFinite = allFinite && r.finite;
            std::printf("%-18s peak %6.1f dBFS  RMS %6.1f dBFS%s\n", vn::factoryPreset(p).name, r.peakDb,
                        r.rmsDb, r.finite ? "" : "  NON-FINITE");
        }
        return allFinite ? 0 : 1;
    }

    // The words that are not key=value name one preset; the pairs apply after it, in order.
    std::string presetName;
    std::vector<std::pair<int, float>> values;
    for (size_t a = 2; a < args.size(); ++a) {
        const std::string& arg = args[a];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) {
            presetName += (presetName.empty() ? "" : " ") + arg;
            continue;
        }
        const std::string key = arg.substr(0, eq);
        const int id = findParam(key);
        if (id < 0) {
            std::fprintf(stderr, "render_rig: no parameter \"%s\" (render_rig --list shows them)\n",
                         key.c_str());
            return 1;
        }
        const std::optional<double> v = number(arg.substr(eq + 1));
        if (!v || !std::isfinite(float(*v))) {
            std::fprintf(stderr, "render_rig: %s needs a finite number, not \"%s\"\n", key.c_str(),
                         arg.substr(eq + 1).c_str());
            return 1;
        }
        values.emplace_back(id, float(*v));
    }

    vn::Chain chain(in.rate, 1024);
    if (!presetName.empty()) {
        const int preset = findPreset(presetName);
        if (preset < 0) {
            std::fprintf(stderr,
                         "render_rig: no factory preset named \"%s\" (render_rig --list shows them)\n",
                         presetName.c_str());
            return 1;
        }
        for (int id = 0; id < vn::kParamCount; ++id)
            chain.setParam(id, vn::factoryPreset(preset).values[id]);
    }
    for (const auto& [id, v] : values)
        chain.setParam(id, v);

    Result r{};
    if (!renderTo(chain, mono, in.rate, args[1], r)) {
        std::fprintf(stderr, "render_rig: can't create %s\n", args[1].c_str());
        return 1;
    }
    std::printf("%zu frames at %.0f Hz; peak %.1f dBFS, RMS %.1f dBFS%s\n", mono.size(), in.rate, r.peakDb,
                r.rmsDb, r.finite ? "" : ", NON-FINITE samples");
    return 0;
}

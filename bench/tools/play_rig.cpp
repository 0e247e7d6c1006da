// Plays the rig live on the machine's audio devices, through the engine's C interface as the
// application does.
//
//   play_rig                       lists the devices with their identifiers
//   play_rig [--in UID] [--out UID] [--frames N] [--seconds S] [--rate HZ] [PRESET NAME]
//
// Without --in or --out the system's default input and output are used (--in "" runs without input).
// Every second it prints the input and output peaks and the processing load; at the end the xruns,
// the highest load and the estimated round trip. Ctrl-C ends a run early.
#include "vn_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The handler may only do async-signal-safe work, so it sets this flag and the playing loop in
// main tests it. That test comes between one-second sleeps, so a run can go on for up to about a
// second after Ctrl-C.
volatile std::sig_atomic_t interrupted = 0;

void onSignal(int) {
    interrupted = 1;
}

// The floor of 1e-6 keeps the logarithm away from zero: silence reads as -120 dB, a peak of 1 as 0
// dB and 0.5 as about -6 dB.
double db(float peak) {
    return 20 * std::log10(std::max(peak, 1e-6f));
}

void list() {
    // The refresh comes first because its count bounds the indices given to every call below.
    const int32_t count = vn_devices_refresh();
    if (count == 0) std::printf("No audio devices.\n");
    for (int32_t i = 0; i < count; ++i) {
        // The first test that holds wins, so a built-in device that is also virtual is shown as
        // built-in.
        std::string kind = vn_device_is_builtin(i)     ? "built-in"
                           : vn_device_is_bluetooth(i) ? "Bluetooth"
                           : vn_device_is_virtual(i)   ? "virtual"
                                                       : "other";
        if (vn_device_is_default(i, true)) kind += ", default input";
        if (vn_device_is_default(i, false)) kind += ", default output";
        std::printf("%s\n    %s\n    %d in, %d out; %s; rates", vn_device_uid(i), vn_device_name(i),
                    vn_device_inputs(i), vn_device_outputs(i), kind.c_str());
        // The array's size goes with the call, so at most eight rates are asked for.
        double rates[8];
        const int32_t n = vn_device_sample_rates(i, rates, 8);
        for (int32_t r = 0; r < n; ++r)
            std::printf(" %.0f", rates[r]);
        std::printf("\n");
    }
}

// Gives an empty string when no device is the default in that direction; for input, main then
// reports "(no input)".
std::string defaultUid(bool input) {
    const int32_t count = vn_devices_refresh();
    for (int32_t i = 0; i < count; ++i)
        if (vn_device_is_default(i, input)) return vn_device_uid(i);
    return "";
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        list();
        return 0;
    }
    std::string in, out, preset;
    // These flags tell an option left out from one given as an empty string: without --in the
    // default is looked up, while --in "" stays empty.
    bool inGiven = false, outGiven = false;
    int32_t frames = 128;
    double seconds = 10, rate = 0;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        // An option that is the last word has no value, so it falls through to the "--" test and
        // ends with the usage text and status 2.
        const bool hasValue = a + 1 < argc;
        if (arg == "--in" && hasValue) {
            in = argv[++a];
            inGiven = true;
        } else if (arg == "--out" && hasValue) {
            out = argv[++a];
            outGiven = true;
        } else if (arg == "--frames" && hasValue) {
            frames = std::atoi(argv[++a]);
        } else if (arg == "--seconds" && hasValue) {
            seconds = std::atof(argv[++a]);
        } else if (arg == "--rate" && hasValue) {
            rate = std::atof(argv[++a]);
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr,
                         "usage: play_rig [--in UID] [--out UID] [--frames N] [--seconds S] [--rate HZ] "
                         "[PRESET NAME]\n");
            return 2;
        } else {
            // Loose words are joined with single spaces, so a preset name of several words needs
            // no quotes.
            preset = preset.empty() ? arg : preset + " " + arg;
        }
    }
    if (!inGiven) in = defaultUid(true);
    if (!outGiven) out = defaultUid(false);

    vn_engine* engine = vn_engine_create();
    if (!preset.empty()) {
        int32_t found = -1;
        for (int32_t p = 0; p < vn_factory_preset_count(); ++p)
            if (preset == vn_factory_preset_name(p)) found = p;
        if (found < 0) {
            std::fprintf(stderr, "play_rig: no factory preset named \"%s\"\n", preset.c_str());
            return 1;
        }
        // The values are indexed by parameter id and set before the engine starts, so the preset
        // is in place when playing begins.
        std::vector<float> values(VN_PARAM_COUNT);
        vn_factory_preset_values(found, values.data());
        for (int32_t id = 0; id < VN_PARAM_COUNT; ++id)
            vn_engine_set_param(engine, static_cast<vn_param_id>(id), values[static_cast<size_t>(id)]);
    }
    char error[512] = {};
    if (!vn_engine_start(engine, in.c_str(), 0, out.c_str(), 0, frames, rate, error, sizeof error)) {
        std::fprintf(stderr, "play_rig: %s\n", error);
        return 1;
    }
    vn_engine_status status{};
    // Read after the start, so the line shows the rate and buffer size the engine reports, not
    // those asked for.
    vn_engine_get_status(engine, &status);
    std::printf("playing %s -> %s at %.0f Hz, %d frames%s\n", in.empty() ? "(no input)" : in.c_str(),
                out.c_str(), status.sampleRate, status.bufferFrames, status.usesAggregate ? ", bridged" : "");
    std::signal(SIGINT, onSignal);

    float worstLoad = 0;
    int32_t overloads = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The time is tested only before each sleep, so a part of a second is rounded up: --seconds
    // 2.5 gives three readings.
    while (!interrupted && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        vn_meters m{};
        vn_engine_read_meters(engine, &m);
        worstLoad = std::max(worstLoad, m.cpuLoad);
        // The engine's count is taken over, not added up, so the last reading is the total printed
        // at the end.
        overloads = m.overloads;
        std::printf("in %6.1f dB  out %6.1f dB  load %4.0f %%  xruns %d\n", db(m.inputPeak),
                    db(std::max(m.outputPeakL, m.outputPeakR)), 100 * m.cpuLoad, m.overloads);
        std::fflush(stdout);
    }
    // The status is read again while the engine is still running, as the round trip printed below
    // comes from it.
    vn_engine_get_status(engine, &status);
    vn_engine_stop(engine);
    std::printf("xruns %d, highest load %.0f %%, estimated round trip %.1f ms\n", overloads, 100 * worstLoad,
                status.latencyMs);
    return 0;
}

// The rig through a sound server, as on a desktop: a private PulseAudio with null sinks, the engine on
// its "default" PCM. For each buffer size: the share of a core the audio IO thread takes, the whole
// process's share, the round trip the engine reports, and how much of what the speakers played was
// digital silence (gaps) while a steady tone played into the input. Optional busy processes load the
// machine. Needs pulseaudio and pulseaudio-utils (./dev bench installs them); skips without them.
#include "../tests/support/PrivatePulse.h"
#include "vn_engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

fv::test::PrivatePulse& server() {
    static fv::test::PrivatePulse s;
    return s;
}

std::string& skipReason() {
    static std::string why;
    return why;
}

vn_engine* engine() {
    static vn_engine* e = [] {
        std::string why;
        if (!server().start(&why)) skipReason() = why;
        setenv("FRETVANE_AUDIO", "alsa", 1);
        return vn_engine_create();
    }();
    return e;
}

// CPU seconds of one thread (tid) or of the whole process (tid 0) so far.
double cpuSeconds(long tid) {
    const std::string path =
        tid ? "/proc/self/task/" + std::to_string(tid) + "/stat" : std::string("/proc/self/stat");
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field); // utime, stime
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// How often a thread went to sleep and was woken so far (its voluntary context switches).
double wakeUps(long tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stod(line.substr(line.find(':') + 1));
    return 0;
}

long ioThread() {
    DIR* dir = opendir("/proc/self/task");
    long found = 0;
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "fv-audio-io") found = std::atol(e->d_name);
    }
    if (dir) closedir(dir);
    return found;
}

std::vector<float> tone(double seconds, float level) {
    std::vector<float> x(static_cast<size_t>(seconds * 48000));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = level * static_cast<float>(std::sin(2 * M_PI * 220.0 * static_cast<double>(i) / 48000));
    return x;
}

// Busy processes beside the rig, as other programs on a loaded desktop.
struct Load {
    explicit Load(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0) pids.push_back(pid);
        }
    }
    ~Load() {
        for (pid_t pid : pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    std::vector<pid_t> pids;
};

// A short burst once a second, for the measured round trip.
std::vector<float> clicks() {
    std::vector<float> x = tone(1.0, 0.0f);
    for (size_t i = 0; i < 240; ++i)
        x[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / 48000));
    return x;
}

// Where each burst begins: the first loud sample after a second of quiet.
std::vector<double> onsets(const std::vector<float>& x) {
    std::vector<double> out;
    size_t quiet = 48000;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::abs(x[i]) > 0.02f && quiet >= 24000) out.push_back(static_cast<double>(i) / 48.0);
        quiet = std::abs(x[i]) > 0.02f ? 0 : quiet + 1;
    }
    return out;
}

// The median time from each burst on the input to its first sound on the speakers, in milliseconds.
double measuredRoundTrip(const std::vector<float>& fed, const std::vector<float>& heard) {
    const std::vector<double> in = onsets(fed), out = onsets(heard);
    std::vector<double> lags;
    for (double t : in)
        for (double u : out)
            if (u >= t && u - t < 500) {
                lags.push_back(u - t);
                break;
            }
    if (lags.empty()) return -1;
    std::nth_element(lags.begin(), lags.begin() + static_cast<std::ptrdiff_t>(lags.size() / 2), lags.end());
    return lags[lags.size() / 2];
}

enum class Input { Idle, Tone, Clicks };

void run(benchmark::State& state, Input input) {
    const bool playing = input == Input::Tone;
    vn_engine* e = engine();
    if (!skipReason().empty()) {
        state.SkipWithError(skipReason().c_str());
        return;
    }
    const auto frames = static_cast<int32_t>(state.range(0));
    const int busy = static_cast<int>(state.range(1));
    constexpr double kSeconds = 10;
    server().stop();
    std::string why;
    if (!server().running() && !server().start(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    server().feed(input == Input::Clicks ? clicks() : tone(1.0, playing ? 0.25f : 0.0f));
    for (auto _ : state) {
        vn_devices_refresh();
        // The recorders connect first: a client joining the server moves its timing, which is not the
        // rig's doing. What the input carried is recorded too: a gap there is the feeder's.
        constexpr double kWarm = 1.5;
        std::vector<float> fed, heard;
        std::thread inRecorder(
            [&] { fed = fv::test::PrivatePulse::record(kWarm + kSeconds, "guitarbus.monitor"); });
        std::thread outRecorder([&] { heard = fv::test::PrivatePulse::record(kWarm + kSeconds); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        char error[256] = {};
        if (!vn_engine_start(e, "default", 0, "default", 0, frames, 48000, error, sizeof error)) {
            inRecorder.join();
            outRecorder.join();
            state.SkipWithError(error);
            break;
        }
        Load load(busy);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        const long tid = ioThread();
        const double t0 = cpuSeconds(tid), p0 = cpuSeconds(0), s0 = wakeUps(tid);
        const auto w0 = std::chrono::steady_clock::now();
        inRecorder.join();
        outRecorder.join();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        const double t1 = cpuSeconds(tid), p1 = cpuSeconds(0), s1 = wakeUps(tid);
        for (std::vector<float>* x : {&fed, &heard})
            x->erase(x->begin(),
                     x->begin() + std::min<size_t>(x->size(), static_cast<size_t>(kWarm * 48000)));
        vn_engine_status status{};
        vn_engine_get_status(e, &status);
        vn_meters meters{};
        vn_engine_read_meters(e, &meters);
        vn_engine_stop(e);
        state.counters["io_cpu_pct"] = 100 * (t1 - t0) / wall;
        state.counters["process_cpu_pct"] = 100 * (p1 - p0) / wall;
        state.counters["io_wakeups_per_s"] = (s1 - s0) / wall;
        state.counters["round_trip_ms"] = status.latencyMs;
        state.counters["overloads"] = meters.overloads;
        if (input == Input::Clicks) state.counters["measured_round_trip_ms"] = measuredRoundTrip(fed, heard);
        if (playing) {
            const fv::test::Gaps gaps = fv::test::silentStretches(heard, 48); // over 1 ms
            state.counters["gaps"] = gaps.count;
            state.counters["silent_pct"] = heard.empty() ? 100 : 100.0 * gaps.total / heard.size();
            state.counters["longest_gap_ms"] = gaps.longest / 48.0;
            const fv::test::Gaps inGaps = fv::test::silentStretches(fed, 48);
            state.counters["input_gaps"] = inGaps.count;
            state.counters["input_silent_pct"] = fed.empty() ? 100 : 100.0 * inGaps.total / fed.size();
        }
    }
    server().stop();
}

// A steady tone through the rig: does the buffer hold? Arguments: buffer frames, busy processes.
void BM_ServerHolds(benchmark::State& state) {
    run(state, Input::Tone);
}
BENCHMARK(BM_ServerHolds)
    ->ArgsProduct({{64, 128, 256, 512}, {0, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// An idle guitar at the default buffer: what the audio thread costs.
void BM_ServerIdleCpu(benchmark::State& state) {
    run(state, Input::Idle);
}
BENCHMARK(BM_ServerIdleCpu)
    ->Args({64, 0})
    ->Args({128, 0})
    ->Args({256, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A burst a second through the rig: the round trip as heard, beside the one the engine reports.
void BM_ServerRoundTrip(benchmark::State& state) {
    run(state, Input::Clicks);
}
BENCHMARK(BM_ServerRoundTrip)
    ->Args({64, 0})
    ->Args({256, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

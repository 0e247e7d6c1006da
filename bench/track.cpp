// Cost of the backing-track player (direct and stretched) in 64-frame slices at 48 kHz, of one tuner
// reading, and of stretching a whole song beside the WSOLA stretcher Debian ships (soundstretch).
#include "WavFile.h"
#include "play/BackingTrack.h"
#include "play/Tuner.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kBlock = 64;
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// Seconds of audio per second of work: the real-time factor. 1 / rtf is the share of one core.
void reportRealtime(benchmark::State& state, double framesPerIteration) {
    state.counters["rtf"] =
        benchmark::Counter(framesPerIteration / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Thirty seconds (or `seconds`) of a stereo chord of plucked harmonic tones, as a backing track would hold.
std::vector<int16_t> chordTrack(double rate, double seconds = 30) {
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> x(2 * frames);
    const double notes[] = {110.0, 164.81, 220.0, 277.18};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double pluck = std::exp(-std::fmod(t, 2.0) / 0.7);
        double l = 0, r = 0;
        for (int n = 0; n < 4; ++n)
            for (int k = 1; k <= 6; ++k) {
                const double v = std::sin(2 * kPi * k * notes[n] * t + n) / k;
                (n % 2 ? r : l) += v;
                (n % 2 ? l : r) += 0.5 * v;
            }
        x[2 * i] = static_cast<int16_t>(2500 * pluck * l);
        x[2 * i + 1] = static_cast<int16_t>(2500 * pluck * r);
    }
    return x;
}

void runTrack(benchmark::State& state, float speed, float pitch, double trackRate) {
    const std::vector<int16_t> x = chordTrack(trackRate);
    vn::BackingTrack track;
    track.setEngineRate(kRate);
    track.setSpeed(speed);
    track.setPitch(pitch);
    track.load(x.data(), static_cast<int64_t>(x.size() / 2), trackRate, false, true);
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        track.process(left.data(), right.data(), kBlock, 0.8f);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealtime(state, kBlock);
}

void BM_TrackDirect(benchmark::State& state) {
    runTrack(state, 1.0f, 0.0f, kRate);
}
BENCHMARK(BM_TrackDirect);

void BM_TrackDirectResampled(benchmark::State& state) {
    runTrack(state, 1.0f, 0.0f, 44100);
}
BENCHMARK(BM_TrackDirectResampled);

void BM_TrackSpeed075(benchmark::State& state) {
    runTrack(state, 0.75f, 0.0f, kRate);
}
BENCHMARK(BM_TrackSpeed075);

void BM_TrackSpeed075Pitch3(benchmark::State& state) {
    runTrack(state, 0.75f, 3.0f, kRate);
}
BENCHMARK(BM_TrackSpeed075Pitch3);

// The filtered path at its dearest: an octave up, every output frame read twice as fast.
void BM_TrackPitch12(benchmark::State& state) {
    runTrack(state, 1.0f, 12.0f, kRate);
}
BENCHMARK(BM_TrackPitch12);

// A three-minute stereo song at 44.1 kHz played at 0.75x and 3 semitones up, to its end, by the player
// and by soundstretch on the same song as a WAV file (-tempo=-25 -pitch=3). The player runs at an
// engine rate of 44.1 kHz (the stretch alone, as soundstretch does it) and of 48 kHz (with the
// resampling a 48 kHz device adds). Reports both CPU times and "ratio", the player's over
// soundstretch's. Skipped when soundstretch is not installed.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs soundstretch and returns its CPU time (user and system), or a negative value when it failed.
double soundstretchCpuSeconds(const std::string& in, const std::string& out) {
    const std::string args[] = {"soundstretch", in, out, "-tempo=-25", "-pitch=3"};
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "soundstretch", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool soundstretchInstalled() {
    return std::system("command -v soundstretch >/dev/null 2>&1") == 0;
}

void BM_StretchSongBesideSoundstretch(benchmark::State& state) {
    if (!soundstretchInstalled()) {
        state.SkipWithError("soundstretch is not installed (Debian package soundstretch)");
        return;
    }
    constexpr double kSongRate = 44100;
    const std::vector<int16_t> song = chordTrack(kSongRate, 180);
    const auto frames = static_cast<int64_t>(song.size() / 2);
    const auto dir = std::filesystem::temp_directory_path() / ("fv-stretch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "song.wav").string(), out = (dir / "stretched.wav").string();
    {
        std::vector<float> samples(song.size());
        for (size_t i = 0; i < song.size(); ++i)
            samples[i] = static_cast<float>(song[i]) / 32768.0f;
        vn::WavFile wav;
        if (!wav.open(in, 2, kSongRate) || !wav.write(samples.data(), frames) || !wav.close()) {
            state.SkipWithError("couldn't write the song");
            return;
        }
    }

    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto engineRate = static_cast<double>(state.range(0));
        vn::BackingTrack track;
        track.setEngineRate(engineRate);
        track.setSpeed(0.75f);
        track.setPitch(3.0f);
        track.load(song.data(), frames, kSongRate, false, true);
        std::vector<float> left(kBlock), right(kBlock);
        const double start = threadCpuSeconds();
        // The whole song at 0.75x: four minutes of output.
        const auto length = static_cast<int64_t>(frames / 0.75 * engineRate / kSongRate);
        for (int64_t done = 0; done < length; done += kBlock) {
            track.process(left.data(), right.data(), kBlock, 1.0f);
            benchmark::DoNotOptimize(left.data());
        }
        ours += threadCpuSeconds() - start;
        if (track.status().position < 179.9) {
            state.SkipWithError("the player stopped before the song's end");
            break;
        }
        const double seconds = soundstretchCpuSeconds(in, out);
        if (seconds < 0) {
            state.SkipWithError("soundstretch failed");
            break;
        }
        theirs += seconds;
    }
    std::filesystem::remove_all(dir);
    state.counters["player_cpu_s"] = ours / static_cast<double>(state.iterations());
    state.counters["soundstretch_cpu_s"] = theirs / static_cast<double>(state.iterations());
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0.0;
}
BENCHMARK(BM_StretchSongBesideSoundstretch)
    ->ArgName("engine_rate")
    ->Arg(44100)
    ->Arg(48000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// One reading with the default range (lags 8 to 480 at 12 kHz), as the host asks 15 times a second.
void BM_TunerAnalyze(benchmark::State& state) {
    vn::Tuner tuner(kRate);
    std::vector<float> x(static_cast<size_t>(0.3 * kRate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.4 * std::sin(2 * kPi * 82.41 * i / kRate));
    tuner.push(x.data(), static_cast<int32_t>(x.size()));
    for (auto _ : state) {
        vn_tuner_reading r = tuner.analyze();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TunerAnalyze)->Unit(benchmark::kMicrosecond);

// The real-time side of the tuner: filtering and decimation of 64-frame slices.
void BM_TunerPush(benchmark::State& state) {
    vn::Tuner tuner(kRate);
    std::vector<float> x(kBlock);
    for (int i = 0; i < kBlock; ++i)
        x[i] = 0.4f * std::sin(0.05f * i);
    for (auto _ : state)
        tuner.push(x.data(), kBlock);
    reportRealtime(state, kBlock);
}
BENCHMARK(BM_TunerPush);

} // namespace

BENCHMARK_MAIN();

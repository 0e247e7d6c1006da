// The rig on a desktop with a sound server, as a player meets it: a PulseAudio daemon of the test's own
// (a null sink for the speakers, a second null sink whose monitor is the default source and plays a
// rendered guitar loop), the model started with nothing set, and what the speakers' monitor hears.
#include "PrivatePulse.h"
#include "core/AppModel.h"
#include "core/ModelClock.h"
#include "core/SettingsStore.h"
#include "meeting/SoundServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fv::AppModel;
using fv::AudioConfig;
using fv::EngineState;

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// Turns the event loop until `done` holds or the time runs out.
template <class Done> bool spinUntil(Done done, std::chrono::milliseconds timeout) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeout.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void spinFor(std::chrono::milliseconds time) {
    spinUntil([] { return false; }, time);
}

// Eight seconds of strummed strings over a low drone, so the input is never silent and its envelope
// has a shape to follow: a pluck every half second, each louder or softer than the last.
std::vector<float> renderGuitar() {
    const int frames = 8 * kRate;
    std::vector<float> out(static_cast<size_t>(frames));
    const double roots[] = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};
    for (int p = 0; p < 16; ++p) {
        const double f = roots[(p * 5) % 6];
        const double level = 0.12 + 0.2 * ((p * 7) % 5) / 4.0;
        const int start = p * kRate / 2;
        for (int i = start; i < frames; ++i) {
            const double t = double(i - start) / kRate;
            const double decay = std::exp(-t / 0.3);
            if (decay < 1e-4) break;
            double s = 0;
            for (int h = 1; h <= 4; ++h)
                s += std::sin(2 * kPi * f * h * t) / h;
            out[static_cast<size_t>(i)] += static_cast<float>(level * decay * s * 0.5);
        }
    }
    for (int i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] += static_cast<float>(0.01 * std::sin(2 * kPi * 41.2 * i / kRate));
    return out;
}

// Plays a loop into a sink ("guitarbus" unless told) for as long as it lives, through server restarts.
// It stands for an audio interface, which no busy process starves: its thread runs at real-time priority
// where the process may take it.
class GuitarFeed {
public:
    explicit GuitarFeed(std::vector<float> mono, std::string sink = "guitarbus")
        : mono_(std::move(mono)), sink_(std::move(sink)) {
        thread_ = std::thread([this] { run(); });
    }
    ~GuitarFeed() {
        stop_ = true;
        thread_.join();
    }

private:
    void run() {
        sched_param low{};
        low.sched_priority = 10;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &low);
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 2};
        // A short lead keeps what the source gives close to what was written.
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = kRate / 10 * 8;
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        size_t at = 0;
        std::vector<float> chunk(2 * 480);
        while (!stop_) {
            pa_simple* s = pa_simple_new(nullptr, "fv-test", PA_STREAM_PLAYBACK, sink_.c_str(), "guitar",
                                         &spec, nullptr, &attr, nullptr);
            if (!s) {
                std::this_thread::sleep_for(100ms);
                continue;
            }
            while (!stop_) {
                for (size_t i = 0; i < 480; ++i) {
                    chunk[2 * i] = chunk[2 * i + 1] = mono_[at];
                    at = (at + 1) % mono_.size();
                }
                if (pa_simple_write(s, chunk.data(), chunk.size() * sizeof(float), nullptr) < 0) break;
            }
            pa_simple_free(s);
        }
    }

    std::vector<float> mono_;
    std::string sink_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// `seconds` of one source, mono; empty when the server cannot be reached.
std::vector<float> record(const char* source, double seconds) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = kRate / 100 * 4;
    pa_simple* s =
        pa_simple_new(nullptr, "fv-test", PA_STREAM_RECORD, source, "listen", &spec, nullptr, &attr, nullptr);
    if (!s) return {};
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    const bool ok = pa_simple_read(s, out.data(), out.size() * sizeof(float), nullptr) >= 0;
    pa_simple_free(s);
    return ok ? out : std::vector<float>{};
}

struct Heard {
    std::vector<float> input;  // what the default source gave
    std::vector<float> output; // what reached the speakers
};

// The input and the output side by side over the same stretch of time. The event loop keeps turning
// meanwhile, as the model's tick and device events need.
Heard listen(double seconds) {
    Heard h;
    std::atomic<int> done{0};
    std::thread in([&] {
        h.input = record("guitarbus.monitor", seconds);
        ++done;
    });
    std::thread out([&] {
        h.output = record("speakers.monitor", seconds);
        ++done;
    });
    spinUntil([&] { return done == 2; }, std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 10000));
    in.join();
    out.join();
    return h;
}

// RMS per 10 ms.
std::vector<double> envelope(const std::vector<float>& x) {
    std::vector<double> e;
    for (size_t i = 0; i + 480 <= x.size(); i += 480) {
        double sum = 0;
        for (size_t j = i; j < i + 480; ++j)
            sum += double(x[j]) * x[j];
        e.push_back(std::sqrt(sum / 480));
    }
    return e;
}

double pearson(const double* a, const double* b, size_t n) {
    const double ma = std::accumulate(a, a + n, 0.0) / double(n);
    const double mb = std::accumulate(b, b + n, 0.0) / double(n);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

struct Follow {
    double correlation = 0;
    long lag = 0; // frames the output comes after the input (the two recordings start apart)
};

// How closely the output's envelope follows the input's, at the best delay within a second either way.
Follow envelopeFollows(const Heard& h) {
    const std::vector<double> in = envelope(h.input);
    const std::vector<double> out = envelope(h.output);
    const long n = static_cast<long>(std::min(in.size(), out.size()));
    Follow best;
    for (long lag = -100; lag <= 100; ++lag) {
        const long from = std::max(0L, -lag), count = n - std::labs(lag);
        if (count < 100) continue;
        if (const double r = pearson(in.data() + from, out.data() + from + lag, static_cast<size_t>(count));
            r > best.correlation)
            best = {r, lag * 480};
    }
    return best;
}

// Runs of digital silence longer than `frames`, as [start, end) frame ranges, from the first sound on.
std::vector<std::pair<size_t, size_t>> silences(const std::vector<float>& x, size_t frames) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t i = 0;
    while (i < x.size() && std::fabs(x[i]) < 1e-6f)
        ++i;
    while (i < x.size()) {
        if (std::fabs(x[i]) >= 1e-6f) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < x.size() && std::fabs(x[i]) < 1e-6f)
            ++i;
        if (i - start > frames) out.push_back({start, i});
    }
    return out;
}

// The longest silence of the rig's own in the output: a silence while the server itself stalled (the
// input, never silent, paused then too) is the server's, not the rig's.
size_t longestGap(const Heard& h, long lag) {
    const auto stalls = silences(h.input, 240);
    size_t longest = 0;
    for (const auto& [start, end] : silences(h.output, 0)) {
        const long from = static_cast<long>(start) - lag - 4800;
        const long to = static_cast<long>(end) - lag + 4800;
        const bool serverStalled = std::any_of(stalls.begin(), stalls.end(), [&](const auto& s) {
            return long(s.first)<to&& long(s.second)> from;
        });
        // A recorder joining the speakers' monitor changes how the null sink paces its clients: the
        // first half second of a window is the server settling, not the rig.
        if (!serverStalled && start >= kRate / 2) longest = std::max(longest, end - start);
    }
    return longest;
}

double peak(const std::vector<float>& x) {
    float p = 0;
    for (float v : x)
        p = std::max(p, std::fabs(v));
    return p;
}

bool isServerPcm(const QString& uid) {
    return uid == QStringLiteral("default") || uid == QStringLiteral("pulse") ||
           uid == QStringLiteral("pipewire");
}

class DesktopSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir();
        const fs::path root = dir_->path().toStdString();
        fs::create_directories(root / "home");
        // Only this test's server is reachable, whatever the machine runs (the server points
        // XDG_RUNTIME_DIR at its own folder).
        setenv("HOME", (root / "home").c_str(), 1);
        for (const char* v :
             {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_RUNTIME_PATH", "PIPEWIRE_RUNTIME_DIR",
              "PIPEWIRE_REMOTE", "ALSA_CONFIG_PATH", "DBUS_SESSION_BUS_ADDRESS"})
            unsetenv(v);
        server_ = new fv::test::PrivatePulse;
        why_ = new std::string;
        if (server_->start(why_)) why_->clear();
        if (why_->empty()) feed_ = new GuitarFeed(renderGuitar());
    }
    static void TearDownTestSuite() {
        delete feed_;
        delete server_;
        delete why_;
        delete dir_;
    }

    void SetUp() override {
        if (!why_->empty()) {
            GTEST_SKIP() << "no PulseAudio daemon of our own: " << *why_;
        }
        if (std::string why; !server_->running()) {
            ASSERT_TRUE(server_->start(&why)) << why;
        }
    }
    void TearDown() override {
        if (model_) model_->stopAudio();
        model_.reset();
    }

    static vn_engine* engine() {
        static vn_engine* const e = vn_engine_create(); // after the server is up: the backend looks once
        return e;
    }

    // The program as a player starts it after the setup guide: no device chosen yet, or `chosen`.
    AppModel& launch(const std::optional<AudioConfig>& chosen = std::nullopt) {
        const QString settings =
            QString::fromStdString((fs::path(dir_->path().toStdString()) / "Fretvane.ini").string());
        QFile::remove(settings);
        {
            fv::SettingsStore s(true, settings);
            s.setBool(QStringLiteral("setup.done"), true);
            if (chosen) s.setData(QStringLiteral("audio.config"), chosen->toJson());
            s.sync();
        }
        fv::AppServices services;
        services.createEngine = [] { return engine(); };
        services.settingsFile = settings;
        services.dataFolder = dir_->filePath(QStringLiteral("data"));
        services.musicFolder = dir_->filePath(QStringLiteral("music"));
        model_ = std::make_unique<AppModel>(true, services);
        return *model_;
    }

    static void bypassRig(AppModel& m) {
        for (const fv::ParamValue& p : m.params)
            if (p.info.key.endsWith(QStringLiteral(".on"))) m.set(p.info.id, 0);
    }

    bool runs(AppModel& m, std::chrono::milliseconds timeout = 15s) {
        return spinUntil([&] { return m.state() == EngineState::running(); }, timeout);
    }

    static QTemporaryDir* dir_;
    static fv::test::PrivatePulse* server_;
    static GuitarFeed* feed_;
    static std::string* why_;
    std::unique_ptr<AppModel> model_;
};

QTemporaryDir* DesktopSound::dir_ = nullptr;
fv::test::PrivatePulse* DesktopSound::server_ = nullptr;
GuitarFeed* DesktopSound::feed_ = nullptr;
std::string* DesktopSound::why_ = nullptr;

TEST_F(DesktopSound, TheServersPcmIsChosenAndTheSpeakersFollowTheGuitar) {
    AppModel& m = launch();
    ASSERT_TRUE(runs(m)) << m.state().message().toStdString();
    EXPECT_TRUE(isServerPcm(m.config().inputUID)) << m.config().inputUID.toStdString();
    EXPECT_TRUE(isServerPcm(m.config().outputUID)) << m.config().outputUID.toStdString();
    EXPECT_EQ(m.inputOff(), std::nullopt);
    bypassRig(m);

    // The server's own start-up and the rig's fade-in pass first.
    spinFor(2s);

    // No gap longer than one period. Through a server the engine talks in periods longer than its
    // slice; half the round trip it reports is at least one of them.
    const vn_engine_status& s = m.status();
    const double rate = s.sampleRate > 0 ? s.sampleRate : kRate;
    const double period = std::max(
        {double(AudioConfig{}.bufferFrames), double(s.bufferFrames), s.latencyMs / 1000.0 * rate / 2});
    const auto allowed = static_cast<size_t>(std::ceil(period * kRate / rate));

    // A loaded machine may still drop out now and then, and each dropout moves the output against the
    // input. The sound following and holding through one of five windows shows that the rig and its
    // buffer hold, where a buffer too short for the server breaks up in every window.
    double best = 0;
    size_t fewest = SIZE_MAX;
    std::string seen;
    for (int window = 0; window < 5 && (best <= 0.8 || fewest > allowed); ++window) {
        const Heard h = listen(3.5);
        ASSERT_FALSE(h.output.empty());
        EXPECT_GT(peak(h.input), 0.05);
        EXPECT_GT(peak(h.output), 0.02);
        const Follow follow = envelopeFollows(h);
        const size_t gap = longestGap(h, follow.lag);
        best = std::max(best, follow.correlation);
        fewest = std::min(fewest, gap);
        seen += " " + std::to_string(follow.correlation).substr(0, 4) + "/" + std::to_string(gap);
    }
    EXPECT_GT(best, 0.8) << "correlation/longest silence per window:" << seen;
    EXPECT_LE(fewest, allowed) << "correlation/longest silence per window:" << seen << "; one period is "
                               << allowed << " frames";
}

TEST_F(DesktopSound, AServerRestartBringsANoticeThenTheSoundBackAndAStopInTheOutageIsQuick) {
    AppModel& m = launch();
    ASSERT_TRUE(runs(m)) << m.state().message().toStdString();
    bypassRig(m);
    spinFor(1s);

    server_->kill();
    ASSERT_TRUE(spinUntil([&] { return m.state().kind() == EngineState::Kind::failed; }, 10s))
        << "no notice while the server is gone";
    EXPECT_EQ(m.state().message(),
              QStringLiteral("Audio device disconnected. Reconnect it, or pick another in Settings."));
    EXPECT_TRUE(m.wantsAudio);

    // The server's return brings the sound back by itself.
    std::string why;
    ASSERT_TRUE(server_->start(&why)) << why;
    ASSERT_TRUE(runs(m, 20s)) << m.state().message().toStdString();
    EXPECT_TRUE(isServerPcm(m.config().outputUID));
    spinFor(2s);
    double best = 0;
    for (int window = 0; window < 5 && best <= 0.8; ++window)
        best = std::max(best, envelopeFollows(listen(3)).correlation);
    EXPECT_GT(best, 0.8) << "the sound did not come back with the server";

    // Stopping while the server is gone and the rig may still be waiting on it.
    server_->kill();
    spinFor(300ms);
    QElapsedTimer t;
    t.start();
    m.stopAudio();
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(m.state(), EngineState::stopped());
    ASSERT_TRUE(server_->start(&why)) << why;
}

// ---- A busy desktop ----

// As many busy processes as the machine has cores, at normal priority, each working on the processor and
// on memory as a build does; ended by their ids.
class BusyMachine {
public:
    BusyMachine() {
        const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
        for (long i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                std::vector<uint64_t> memory(8 << 20); // 64 MB, walked across pages
                uint64_t x = 0x9e3779b97f4a7c15ULL * static_cast<uint64_t>(i + 1);
                for (;;) {
                    x ^= x << 13;
                    x ^= x >> 7;
                    x ^= x << 17;
                    memory[x % memory.size()] += x;
                }
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyMachine() {
        for (pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }
    size_t size() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

// Whether a thread of this process may take real-time priority itself (root, or a generous limit).
bool realtimeAllowed() {
    bool allowed = false;
    std::thread([&] {
        sched_param p{};
        p.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    }).join();
    return allowed;
}

// A module loaded on the test's server for as long as it lives.
class ServerModule {
public:
    explicit ServerModule(const std::string& arguments) {
        if (FILE* p = popen(("pactl load-module " + arguments + " 2>/dev/null").c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, p)) index_ = std::atoi(line);
            pclose(p);
        }
    }
    ~ServerModule() {
        if (index_ >= 0) fv::test::PrivatePulse::run("pactl unload-module " + std::to_string(index_));
    }
    bool loaded() const { return index_ >= 0; }

private:
    int index_ = -1;
};

// Several sources of the server recorded over the same `seconds` while the event loop turns.
std::vector<std::vector<float>> recordTogether(const std::vector<std::string>& sources, double seconds) {
    std::vector<std::vector<float>> out(sources.size());
    std::atomic<size_t> done{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < sources.size(); ++i)
        threads.emplace_back([&, i] {
            out[i] = record(sources[i].c_str(), seconds);
            ++done;
        });
    spinUntil([&] { return done == sources.size(); },
              std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 15000));
    for (std::thread& t : threads)
        t.join();
    return out;
}

// What a listener hears in a recording, against the dry input: the share of 20 ms windows of digital
// silence and the longest silence (from the first sound on, past the half second in which a recorder
// joining a monitor settles), and how closely the envelope follows the input's.
struct Judged {
    double silentShare = 1;
    double longestGapMs = 1e9;
    double correlation = 0;
    std::string text() const {
        char line[160];
        std::snprintf(line, sizeof line,
                      "%.1f %% of 20 ms windows silent, longest gap %.0f ms, envelope r %.3f",
                      100 * silentShare, longestGapMs, correlation);
        return line;
    }
};

Judged judge(const std::vector<float>& heard, const std::vector<float>& dry) {
    Judged j;
    size_t first = 0;
    while (first < heard.size() && std::fabs(heard[first]) < 1e-6f)
        ++first;
    first += kRate / 2;
    if (first >= heard.size()) return j;
    const std::vector<float> x(heard.begin() + static_cast<std::ptrdiff_t>(first), heard.end());
    constexpr size_t kWindow = kRate / 50;
    size_t windows = 0, silent = 0;
    for (size_t at = 0; at + kWindow <= x.size(); at += kWindow, ++windows)
        if (std::all_of(x.begin() + static_cast<std::ptrdiff_t>(at),
                        x.begin() + static_cast<std::ptrdiff_t>(at + kWindow),
                        [](float v) { return std::fabs(v) < 1e-6f; }))
            ++silent;
    j.silentShare = windows ? double(silent) / double(windows) : 1.0;
    // A run of a millisecond or less is a waveform passing through zero, not a gap.
    size_t longest = 0, run = 0;
    for (float v : x) {
        run = std::fabs(v) < 1e-6f ? run + 1 : 0;
        if (run > kRate / 1000) longest = std::max(longest, run);
    }
    j.longestGapMs = 1000.0 * double(longest) / kRate;
    Heard h;
    h.input = dry;
    h.output = heard;
    j.correlation = envelopeFollows(h).correlation;
    return j;
}

// A 180 Hz hum, low: a voice microphone that always carries something, without hiding the guitar.
std::vector<float> renderVoice() {
    std::vector<float> v(static_cast<size_t>(kRate));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(0.01 * std::sin(2 * kPi * 180.0 * double(i) / kRate));
    return v;
}

TEST_F(DesktopSound, OnABusyMachineThePlayerAndTheCallHearTheGuitarWithoutBreaks) {
    if (!realtimeAllowed())
        GTEST_SKIP() << "this process may not take real-time priority, and the desktop's RealtimeKit is no "
                        "part of this test: a busy machine would measure the scheduler, not the rig";
    // The guitar interface and a voice microphone as the server's own sources; the loopback pair a call
    // program listens to.
    const ServerModule guitar("module-remap-source master=guitarbus.monitor source_name=guitar_in "
                              "source_properties=device.description=Guitar_Interface");
    const ServerModule voiceBus("module-null-sink sink_name=voicebus format=float32le rate=48000 channels=2");
    const ServerModule voice("module-remap-source master=voicebus.monitor source_name=voice_mic "
                             "source_properties=device.description=Voice_Mic");
    ASSERT_TRUE(guitar.loaded() && voiceBus.loaded() && voice.loaded());
    ASSERT_EQ(fv::SoundServer::createNow(), std::nullopt);
    GuitarFeed voiceFeed(renderVoice(), "voicebus");
    const BusyMachine busy;

    struct Setup {
        const char* what;
        const char* defaultSource; // what the server's own PCM captures
        std::optional<AudioConfig> chosen;
        bool meeting;
    };
    const AudioConfig twoDevices{
        QStringLiteral("pulse:DEVICE=guitar_in"), 0, QStringLiteral("default"), 0, 256, 0};
    const Setup setups[] = {
        {"one device: the server's own PCM in and out", "guitarbus.monitor", std::nullopt, false},
        {"the guitar on a source of its own, out through the server's PCM", "voice_mic", twoDevices, false},
        {"the same with Meeting Mode on and the voice from the server's PCM", "voice_mic", twoDevices, true},
    };
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.what);
        ASSERT_EQ(fv::test::PrivatePulse::run(std::string("pactl set-default-source ") + setup.defaultSource),
                  0);
        AppModel& m = launch(setup.chosen);
        ASSERT_TRUE(runs(m)) << m.state().message().toStdString();
        bypassRig(m);
        std::vector<std::string> sources = {"guitarbus.monitor", "speakers.monitor"};
        if (setup.meeting) {
            m.refreshDevices();
            m.setMeetingMode(true);
            ASSERT_TRUE(m.meetingMode()) << "no send device";
            ASSERT_TRUE(
                spinUntil([&] { return m.status().meeting != 0 && m.status().meetingVoice != 0; }, 15s))
                << "the send with the voice never started: " << m.state().message().toStdString();
            sources.push_back(fv::SoundServer::kSourceName);
        }
        spinFor(2s); // the server's start-up and the rig's fade-in
        // The stand-in interface is fed through the same server: a window in which even it broke up
        // measured a machine that starved the server itself (a virtual machine whose host took its
        // processors away), not the rig, and another is taken. So is one in which a shared machine
        // held the rig up beyond the limits: of three windows of 10 s, one must hold them all (the
        // server's plugin path broke up in every window, by a third of the time).
        std::vector<Judged> judged;
        std::string starved, missed;
        bool measured = false, held = false;
        for (int window = 0; window < 3 && !held; ++window) {
            const std::vector<std::vector<float>> heard = recordTogether(sources, 10);
            ASSERT_GT(heard[0].size(), size_t(kRate) * 9);
            const Judged feed = judge(heard[0], heard[0]);
            if (feed.longestGapMs != 0) {
                starved += " " + feed.text() + ";";
                continue;
            }
            measured = true;
            judged.clear();
            held = true;
            for (size_t i = 1; i < heard.size(); ++i) {
                judged.push_back(judge(heard[i], heard[0]));
                const Judged& j = judged.back();
                const char* who = i == 1 ? "the player" : "the call";
                std::printf("%s, %s: %s\n", setup.what, who, j.text().c_str());
                if (j.silentShare > 0.01 || j.longestGapMs > 60 || j.correlation < 0.9) {
                    held = false;
                    missed += std::string(" ") + who + ": " + j.text() + ";";
                }
            }
        }
        if (!measured)
            GTEST_SKIP() << "the machine starved the sound server itself in three windows of 10 s (the "
                            "stand-in interface broke up:"
                         << starved << ")";
        for (size_t i = 0; i < judged.size(); ++i) {
            SCOPED_TRACE(i == 0 ? "what the player hears" : "what the call hears");
            const Judged& j = judged[i];
            EXPECT_LE(j.silentShare, 0.01)
                << j.text() << " beside " << busy.size() << " busy processes;" << missed;
            EXPECT_LE(j.longestGapMs, 60) << j.text();
            EXPECT_GE(j.correlation, 0.9) << j.text();
        }
        m.stopAudio();
        model_.reset();
    }
    ASSERT_EQ(fv::test::PrivatePulse::run("pactl set-default-source guitarbus.monitor"), 0);
}

TEST_F(DesktopSound, AServerThatStallsForSecondsIsHeardAgainSoonAfterItCarriesOn) {
    AppModel& m = launch();
    ASSERT_TRUE(runs(m)) << m.state().message().toStdString();
    bypassRig(m);
    spinFor(2s);
    ASSERT_GT(peak(record("speakers.monitor", 0.5)), 0.02) << "no sound before the stall";

    server_->pause();
    spinFor(6s);
    QElapsedTimer sinceCarryOn;
    server_->resume();
    sinceCarryOn.start();
    // Listened to in short stretches until the guitar is back; nobody asks for audio again.
    double back = -1;
    while (back < 0 && sinceCarryOn.elapsed() < 15000) {
        std::vector<float> stretch;
        std::atomic<bool> done{false};
        const qint64 from = sinceCarryOn.elapsed();
        std::thread listen([&] {
            stretch = record("speakers.monitor", 0.2);
            done = true;
        });
        spinUntil([&] { return done.load(); }, 5s);
        listen.join();
        if (peak(stretch) > 0.02) back = double(from) / 1000.0;
    }
    ASSERT_GE(back, 0) << "no sound within 15 s of the server carrying on; the header reads \""
                       << m.state().message().toStdString() << "\"";
    EXPECT_LE(back, 2.0) << "the sound came back " << back << " s after the server carried on";
    EXPECT_EQ(m.state(), EngineState::running());
}

TEST_F(DesktopSound, AGuitarOnANamedSourceStaysThereWhenTheServersDefaultMoves) {
    // The guitar interface as a source of its own, and a microphone humming loudly beside it.
    const ServerModule guitar("module-remap-source master=guitarbus.monitor source_name=guitar_in "
                              "source_properties=device.description=Guitar_Interface");
    const ServerModule micBus("module-null-sink sink_name=micbus format=float32le rate=48000 channels=2");
    const ServerModule mic("module-remap-source master=micbus.monitor source_name=desk_mic");
    ASSERT_TRUE(guitar.loaded() && micBus.loaded() && mic.loaded());
    std::vector<float> hum(static_cast<size_t>(kRate));
    for (size_t i = 0; i < hum.size(); ++i)
        hum[i] = static_cast<float>(0.3 * std::sin(2 * kPi * 120.0 * double(i) / kRate));
    GuitarFeed humming(hum, "micbus");

    AppModel& m = launch(
        AudioConfig{QStringLiteral("pulse:DEVICE=guitar_in"), 0, QStringLiteral("default"), 0, 256, 0});
    ASSERT_TRUE(runs(m)) << m.state().message().toStdString();
    bypassRig(m);
    spinFor(2s);
    const double before = envelopeFollows(listen(3.5)).correlation;

    // Another program (or the desktop's settings) makes the microphone the default source: the rig
    // keeps playing the guitar the player chose, not the microphone.
    ASSERT_EQ(fv::test::PrivatePulse::run("pactl set-default-source desk_mic"), 0);
    spinFor(1s);
    const double after = envelopeFollows(listen(3.5)).correlation;
    // A rig that took the microphone's steady hum would follow the guitar's envelope not at all (r near
    // 0); dropouts on a busy machine cost some of the likeness, never most of it.
    EXPECT_GT(before, 0.5);
    EXPECT_GT(after, 0.5) << "the rig no longer follows the guitar (" << before << " before the move)";
    EXPECT_EQ(m.config().inputUID, QStringLiteral("pulse:DEVICE=guitar_in"));
    ASSERT_EQ(fv::test::PrivatePulse::run("pactl set-default-source guitarbus.monitor"), 0);
}

} // namespace

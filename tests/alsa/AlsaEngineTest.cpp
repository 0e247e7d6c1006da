// The engine on the machine's audio through ALSA, with no sound card: the test writes an ALSA
// configuration of file and null PCMs with device hints (an interface whose input plays a file and whose
// output writes one, a microphone, speakers, a send device, a device in a format nobody converts) and
// drives the engine through its C interface, as the application does.
#include "Engine.h"
#include "hal/AlsaBackend.h"
#include "hal/SimBackend.h"
#include "vn_engine.h"

#include "../engine/AllocationGuard.h"
#include "../engine/SimTestUtil.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vn::test::waitFor;

constexpr double kRate = 48000;

fs::path dir() {
    static const fs::path d = fs::temp_directory_path() / ("fv-alsa-" + std::to_string(::getpid()));
    return d;
}

std::string at(const char* name) {
    return (dir() / name).string();
}

void writeRaw(const fs::path& path, const std::vector<float>& samples) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
}

std::vector<float> readRaw(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

int64_t framesIn(const char* file, int channels) {
    std::error_code ec;
    const auto size = fs::file_size(dir() / file, ec);
    return ec ? 0 : static_cast<int64_t>(size / (4 * static_cast<uintmax_t>(channels)));
}

// What the guitar plays: two seconds of plucked strings.
std::vector<float> guitar() {
    std::vector<float> g = vn::test::pluck(110, kRate, 96000, 0.4f);
    const std::vector<float> high = vn::test::pluck(196, kRate, 96000, 0.3f);
    for (size_t i = 48000; i < g.size(); ++i)
        g[i] += high[i - 48000];
    return g;
}

std::string filePcm(const char* file, const char* infile, const char* chmap) {
    std::string s = "{ type file slave.pcm { type null chmap [ \"" + std::string(chmap) + "\" ] } file \"" +
                    (file ? at(file) : std::string("/dev/null")) + "\" format \"raw\"";
    if (infile) s += " infile \"" + at(infile) + "\"";
    return s + " }";
}

std::string hint(const char* description, const char* ioid = nullptr) {
    std::string s = " hint { show on description \"" + std::string(description) + "\"";
    if (ioid) s += " ioid \"" + std::string(ioid) + "\"";
    return s + " }";
}

class AlsaEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fs::create_directories(dir());
        writeRaw(dir() / "guitar.raw", guitar());
        writeRaw(dir() / "voice.raw", vn::test::pluck(330, kRate, 96000, 0.3f));
        std::ofstream conf(dir() / "asound.conf");
        conf << "pcm.fv_rig_in " << filePcm(nullptr, "guitar.raw", "MONO") << "\n"
             << "pcm.fv_rig_out " << filePcm("rig.raw", nullptr, "FL,FR") << "\n"
             << "pcm.fv_rig { type asym playback.pcm \"fv_rig_out\" capture.pcm \"fv_rig_in\""
             << hint("Test Interface") << " }\n"
             << "pcm.fv_mic { type file slave.pcm { type null chmap [ \"MONO\" ] } file \"/dev/null\" "
             << "infile \"" << at("guitar.raw") << "\" format \"raw\"" << hint("Test Microphone", "Input")
             << " }\n"
             << "pcm.fv_speakers { type file slave.pcm { type null chmap [ \"FL,FR\" ] } file \""
             << at("speakers.raw") << "\" format \"raw\"" << hint("Test Speakers", "Output") << " }\n"
             << "pcm.fv_send { type file slave.pcm { type null chmap [ \"FL,FR\" ] } file \""
             << at("send.raw") << "\" format \"raw\"" << hint("Test Send", "Output") << " }\n"
             << "pcm.fv_phone { type mulaw slave { pcm { type null } format S16_LE }"
             << hint("Telephone", "Output") << " }\n"
             << "pcm.fv_hidden { type null }\n";
        conf.close();
        setenv("ALSA_CONFIG_PATH", (dir() / "asound.conf").c_str(), 1);
        setenv("FRETVANE_AUDIO", "alsa", 1);
        // No sound server here, whatever the machine runs.
        setenv("XDG_RUNTIME_DIR", dir().c_str(), 1);
        unsetenv("PULSE_SERVER");
        unsetenv("PIPEWIRE_RUNTIME_DIR");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir(), ec);
    }

    static vn_engine* engine() {
        static vn_engine* const e = vn_engine_create();
        return e;
    }
    static vn::hal::AlsaBackend& alsa() {
        return dynamic_cast<vn::hal::AlsaBackend&>(vn::hal::systemBackend());
    }

    void TearDown() override {
        vn_engine_stop(engine());
        vn_engine_set_meeting(engine(), nullptr, nullptr, 0);
        vn_engine_set_notify(engine(), nullptr, nullptr);
        vn_engine_tuner_listen_stop(engine());
        vn_set_realtime_fn(nullptr, nullptr);
    }

    bool start(const char* in, const char* out, int32_t frames = 64, double rate = kRate) {
        char error[256] = {};
        const bool ok = vn_engine_start(engine(), in, 0, out, 0, frames, rate, error, sizeof error);
        error_ = error;
        return ok;
    }
    std::string error_;
};

// The rig on the simulated machine, for the same guitar, from the first frame; with a send, what the
// Meeting Mode device received instead of the main output.
std::vector<float> simulatedRig(int64_t frames, bool send = false) {
    using vn::hal::SimBackend;
    vn::hal::SimConfig config;
    config.fastClock = true;
    SimBackend sim(config);
    sim.setInput(SimBackend::kInterfaceUid, guitar(), 1, kRate);
    const char* heard = send ? SimBackend::kLoopbackUid : SimBackend::kInterfaceUid;
    sim.recordOutput(heard, frames);
    vn::Engine engine(sim);
    if (send) engine.setMeeting(SimBackend::kLoopbackUid, nullptr, 0);
    std::string error;
    EXPECT_TRUE(engine.start(SimBackend::kInterfaceUid, 0, SimBackend::kInterfaceUid, 0, 64, kRate, error))
        << error;
    EXPECT_TRUE(waitFor([&] { return sim.recordedFrames(heard) >= frames; }, std::chrono::seconds(20)));
    engine.stop();
    return sim.recordedOutput(heard);
}

// ---- Listing ----

TEST_F(AlsaEngine, ListsTheConfiguredPcmsWithTheirShape) {
    struct Expect {
        const char* uid;
        const char* name;
        int32_t inputs, outputs;
    };
    const Expect expected[] = {{"fv_rig", "Test Interface", 1, 2},
                               {"fv_mic", "Test Microphone", 1, 0},
                               {"fv_speakers", "Test Speakers", 0, 2},
                               {"fv_send", "Test Send", 0, 2},
                               {"fv_phone", "Telephone", 0, 2}};
    const int32_t count = vn_devices_refresh();
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.uid);
        int32_t found = -1;
        for (int32_t i = 0; i < count; ++i)
            if (std::string(vn_device_uid(i)) == e.uid) found = i;
        ASSERT_GE(found, 0);
        EXPECT_STREQ(vn_device_name(found), e.name);
        EXPECT_EQ(vn_device_inputs(found), e.inputs);
        EXPECT_EQ(vn_device_outputs(found), e.outputs);
        EXPECT_TRUE(vn_device_is_virtual(found)); // nothing but a null PCM underneath
        EXPECT_FALSE(vn_device_is_builtin(found));
        double rates[8] = {};
        const int32_t n = vn_device_sample_rates(found, rates, 8);
        EXPECT_EQ(n, 6); // every common rate, from 44100 to 192000
        EXPECT_EQ(rates[1], 48000.0);
    }
    // A PCM without a hint is not a device a player picks.
    for (int32_t i = 0; i < count; ++i)
        EXPECT_STRNE(vn_device_uid(i), "fv_hidden");
    // Channel names come from the channel maps.
    int32_t speakers = -1;
    for (int32_t i = 0; i < count; ++i)
        if (std::string(vn_device_uid(i)) == "fv_speakers") speakers = i;
    char name[64] = {};
    ASSERT_TRUE(vn_device_channel_name(speakers, false, 1, name, sizeof name));
    EXPECT_STREQ(name, "Front Right");
}

// ---- Sound through the rig ----

TEST_F(AlsaEngine, AGuitarOnOneClockComesOutAsOnTheSimulatedMachine) {
    ASSERT_TRUE(start("fv_rig", "fv_rig")) << error_;
    vn_engine_status status{};
    vn_engine_get_status(engine(), &status);
    EXPECT_EQ(status.running, 1);
    EXPECT_EQ(status.sampleRate, kRate);
    EXPECT_EQ(status.bufferFrames, 64);
    EXPECT_EQ(status.usesAggregate, 0);
    constexpr int64_t kFrames = 48000;
    ASSERT_TRUE(waitFor([] { return framesIn("rig.raw", 2) >= kFrames; }, std::chrono::seconds(20)));
    vn_engine_stop(engine());

    const std::vector<float> got = readRaw(dir() / "rig.raw");
    const std::vector<float> want = simulatedRig(kFrames);
    ASSERT_GE(want.size(), static_cast<size_t>(2 * kFrames));
    double worst = 0, level = 0;
    for (size_t i = 0; i < static_cast<size_t>(2 * kFrames); ++i) {
        worst = std::max(worst, std::abs(static_cast<double>(got[i]) - want[i]));
        level = std::max(level, std::abs(static_cast<double>(want[i])));
    }
    EXPECT_GT(level, 0.05); // the rig played something
    EXPECT_LT(worst, 1e-6); // and the same thing, sample for sample
}

// Normalised cross-correlation of b against a at the best lag within maxLag; mono left channels.
double bestCorrelation(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t length,
                       size_t maxLag) {
    double best = 0;
    for (size_t lag = 0; lag <= maxLag; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = from; i < from + length; ++i) {
            const double x = a[2 * i], y = b[2 * (i + lag)];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

// Real time on a shared machine: a run where another process starved the IO threads glitches, so a run
// is tried up to three times and each must either pass or have been starved. A wrong route or a send
// without the rig fails every run.
TEST_F(AlsaEngine, AMicrophoneOnItsOwnClockCrossesTheBridgeAndTheSendGetsTheRig) {
#ifdef __SANITIZE_THREAD__
    constexpr bool kRealTime = false; // the thread-checked engine cannot keep up with two clocks at once
#else
    constexpr bool kRealTime = true;
#endif
    constexpr int64_t kFrames = 72000;
    double speakersMatch = 0, sendMatch = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::error_code ec;
        fs::remove(dir() / "speakers.raw", ec);
        fs::remove(dir() / "send.raw", ec);
        vn_engine_set_meeting(engine(), "fv_send", nullptr, 0);
        ASSERT_TRUE(start("fv_mic", "fv_speakers")) << error_;
        vn_engine_status status{};
        vn_engine_get_status(engine(), &status);
        EXPECT_EQ(status.usesAggregate, 1);
        EXPECT_EQ(status.meeting, 1);
        ASSERT_TRUE(waitFor(
            [] { return framesIn("speakers.raw", 2) >= kFrames && framesIn("send.raw", 2) >= kFrames; },
            std::chrono::seconds(20)));
        vn_engine_stop(engine());

        // Across clocks the rig hears the guitar a little later and resampled: the same sound, shifted.
        speakersMatch =
            bestCorrelation(simulatedRig(kFrames), readRaw(dir() / "speakers.raw"), 4800, 24000, 2048);
        // The send carries the rig (no voice was chosen) on its own clock.
        sendMatch =
            bestCorrelation(simulatedRig(kFrames, true), readRaw(dir() / "send.raw"), 4800, 24000, 2048);
        if (!kRealTime || (speakersMatch > 0.97 && sendMatch > 0.97)) break;
        std::fprintf(stderr, "run %d glitched (%.3f, %.3f): the machine fell behind real time\n", attempt,
                     speakersMatch, sendMatch);
    }
    if (!kRealTime) return;
    EXPECT_GT(speakersMatch, 0.97);
    EXPECT_GT(sendMatch, 0.97);
}

// A tuner microphone that the running rig already captures is heard from that stream: a card's
// device opens only once.
TEST_F(AlsaEngine, TheTunerListensToTheRunningInputWithoutOpeningItTwice) {
    ASSERT_TRUE(start("fv_rig", "fv_rig")) << error_;
    char error[256] = {};
    ASSERT_TRUE(vn_engine_tuner_listen(engine(), "fv_rig", error, sizeof error)) << error;
    vn_tuner_reading reading{};
    ASSERT_TRUE(waitFor(
        [&] {
            vn_engine_tuner(engine(), &reading);
            return reading.frequency > 0;
        },
        std::chrono::seconds(5)));
    EXPECT_NEAR(reading.frequency, 110.0f, 2.0f);
    // Restarting the rig hands the microphone back to the listener, which then opens it itself.
    ASSERT_TRUE(start("fv_rig", "fv_rig")) << error_;
    EXPECT_TRUE(vn_engine_tuner_listen_in_time(engine()));
}

// Without a sound server there is no computer audio: the engine is told so and runs without it.
TEST_F(AlsaEngine, WithoutASoundServerThereIsNoComputerAudio) {
    EXPECT_EQ(vn_system_audio_uid(), nullptr);
    vn_engine_set_system_tap(engine(), vn::hal::AlsaBackend::kComputerAudioUid);
    ASSERT_TRUE(start("fv_rig", "fv_rig")) << error_;
    vn_engine_status status{};
    vn_engine_get_status(engine(), &status);
    EXPECT_EQ(status.running, 1);
    EXPECT_EQ(status.systemAudio, 0);
    vn_engine_set_system_tap(engine(), nullptr);
}

// ---- Failures ----

TEST_F(AlsaEngine, ABusyDeviceSaysSoAtOnceAndALaterStartWorks) {
    // A process's first start prepares what the rig keeps for every later one, which takes seconds
    // under the thread checker: that is done before the clock runs, which then times the busy device.
    ASSERT_TRUE(start("fv_rig", "fv_rig")) << error_;
    vn_engine_stop(engine());
    alsa().holdBusy("fv_rig", true);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(start("fv_rig", "fv_rig"));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2)); // no hang
    EXPECT_EQ(error_, "Couldn't start the audio device ('!hog').");
    alsa().holdBusy("fv_rig", false);
    EXPECT_TRUE(start("fv_rig", "fv_rig")) << error_;
}

TEST_F(AlsaEngine, ADeviceInAFormatNobodyConvertsIsRefused) {
    EXPECT_FALSE(start("", "fv_phone"));
    EXPECT_EQ(error_, "This device doesn't provide 32-bit float audio.");
}

TEST_F(AlsaEngine, ARefusedRateRunsAtTheDevicesOwnRate) {
    alsa().refuseRate("fv_speakers", 96000);
    ASSERT_TRUE(start("", "fv_speakers", 64, 96000)) << error_;
    vn_engine_status status{};
    vn_engine_get_status(engine(), &status);
    EXPECT_EQ(status.sampleRate, kRate);
}

std::atomic<int32_t> deviceEvents{0};
void countEvents(void*, int32_t event) {
    if (event == 1) deviceEvents.fetch_add(1);
}

TEST_F(AlsaEngine, ADeviceThatVanishesMidRunTellsTheHost) {
    vn_engine_set_notify(engine(), &countEvents, nullptr);
    ASSERT_TRUE(start("fv_rig", "fv_rig")) << error_;
    ASSERT_TRUE(waitFor([] { return framesIn("rig.raw", 2) >= 4800; }, std::chrono::seconds(10)));
    deviceEvents = 0;
    alsa().unplug("fv_rig");
    EXPECT_TRUE(waitFor([] { return deviceEvents.load() > 0; }, std::chrono::seconds(10)));
    // The host restarts on what is there now, and the device plays again.
    ASSERT_TRUE(start("fv_rig", "fv_rig")) << error_;
    EXPECT_TRUE(waitFor([] { return framesIn("rig.raw", 2) >= 4800; }, std::chrono::seconds(10)));
}

// ---- The IO thread keeps to the real-time rules ----

void probe(bool entering) {
    if (entering)
        vn::test::armThread();
    else
        vn::test::disarmThread();
}

TEST_F(AlsaEngine, TheIoThreadNeverAllocatesFreesOrLocksOverARun) {
    FV_REQUIRE_ALLOCATION_HOOKS();
    // Once around the callback and the backend's own work on the samples, where nothing may even
    // write; once around the whole loop, the device transfers and waits included, where nothing
    // allocates or locks (the file PCMs themselves write their files).
    for (bool wholeLoop : {false, true}) {
        SCOPED_TRACE(wholeLoop ? "the whole loop" : "the work on the samples");
        vn::test::resetRealtimeCounts();
        (wholeLoop ? vn::hal::ioThreadProbe : vn::hal::ioProbe) = &probe;
        vn_engine_set_meeting(engine(), "fv_send", "fv_mic", 0);
        ASSERT_TRUE(start("fv_rig", "fv_rig")) << error_;
        char error[256];
        ASSERT_TRUE(vn_engine_tuner_listen(engine(), "fv_mic", error, sizeof error)) << error;
        ASSERT_TRUE(waitFor([] { return framesIn("rig.raw", 2) >= 24000; }, std::chrono::seconds(20)));
        vn_engine_tuner_listen_stop(engine());
        vn_engine_stop(engine());
        vn::hal::ioProbe = nullptr;
        vn::hal::ioThreadProbe = nullptr;
        const vn::test::RealtimeCounts c = vn::test::realtimeCounts();
        EXPECT_GE(c.calls, wholeLoop ? 1u : 300u);
        EXPECT_EQ(c.allocations, 0u);
        EXPECT_EQ(c.frees, 0u);
        EXPECT_EQ(c.locks, 0u);
        if (!wholeLoop) {
            EXPECT_EQ(c.writes, 0u);
        }
    }
}

// ---- The IO thread's priority ----

// This thread's effective capabilities without one, as a desktop user's are, until it goes out of scope.
class WithoutCapability {
public:
    explicit WithoutCapability(int capability) : bit_(1u << (capability % 32)), word_(capability / 32) {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[word_].effective &= ~bit_;
        dropped_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutCapability() {
        if (dropped_) syscall(SYS_capset, &header_, saved_);
    }
    bool dropped() const { return dropped_; }
    bool hadIt() const { return (saved_[word_].effective & bit_) != 0; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    uint32_t bit_;
    int word_;
    bool dropped_ = false;
};

std::string threadName(int64_t id) {
    std::ifstream f("/proc/self/task/" + std::to_string(id) + "/comm");
    std::string name;
    std::getline(f, name);
    return name;
}

std::atomic<int64_t> askedFor{0};
std::atomic<int32_t> askedPriority{0};
std::atomic<int32_t> asks{0};

void recordAsk(void*, int64_t threadId, int32_t priority) {
    askedFor = threadId;
    askedPriority = priority;
    ++asks;
}

int64_t namedIoThread() {
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
        if (threadName(std::stoll(task.path().filename().string())) == "fv-audio-io")
            return std::stoll(task.path().filename().string());
    return 0;
}

// The IO thread names itself once it runs, which a slow build or a busy machine puts off past the start's
// return: waited for, 0 when no thread had that name within 10 s.
int64_t ioThread() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int64_t id = namedIoThread();
    while (id == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        id = namedIoThread();
    }
    return id;
}

TEST_F(AlsaEngine, AnIoThreadThatMayNotTakeRealTimeItselfAsksTheHostWithItsKernelId) {
    vn_set_realtime_fn(&recordAsk, nullptr);
    asks = 0;
    rlimit rtprio{};
    getrlimit(RLIMIT_RTPRIO, &rtprio);
    {
        // A desktop user's process: no CAP_SYS_NICE and (by default) no real-time priority allowed.
        WithoutCapability user(CAP_SYS_NICE);
        if (rtprio.rlim_cur >= 70) GTEST_SKIP() << "this machine lets every process take real-time priority";
        ASSERT_TRUE(user.dropped() || !user.hadIt()) << "cannot act as a desktop user";
        ASSERT_TRUE(start("fv_rig", "fv_rig")) << error_;
        EXPECT_EQ(asks.load(), 1) << "the host was not asked, or more than once";
        EXPECT_EQ(askedFor.load(), ioThread()) << "the id is not the IO thread's";
        EXPECT_EQ(askedPriority.load(), 70);
        EXPECT_EQ(sched_getscheduler(static_cast<pid_t>(askedFor.load())), SCHED_OTHER);
        vn_engine_stop(engine());

        // With the capability back (root, as the tests run in CI), the thread takes it and nobody is asked.
        if (!user.hadIt()) return;
    }
    asks = 0;
    ASSERT_TRUE(start("fv_rig", "fv_rig")) << error_;
    const int64_t io = ioThread();
    ASSERT_NE(io, 0) << "no thread named fv-audio-io within 10 s of the start";
    EXPECT_EQ(sched_getscheduler(static_cast<pid_t>(io)), SCHED_FIFO);
    EXPECT_EQ(asks.load(), 0);
    vn_engine_stop(engine());
}

} // namespace

// The engine on a sound server as a desktop has one: a private PulseAudio with null sinks, reached
// through ALSA's pulse PCMs. What a player meets there: the server's PCM is an ordinary device and the
// default; sound goes through in the configured slices without the IO thread spinning; a late thread
// costs a short dropout, not seconds; a server that dies or hangs is reported lost and never holds up a
// stop; and its return shows in the device list. Skips, with the reason, where no server can run.
#include "Engine.h"
#include "hal/AlsaBackend.h"
#include "hal/AlsaInternal.h"
#include "vn_engine.h"

#include "../engine/SimTestUtil.h"
#include "PrivatePulse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vn::test::waitFor;
using namespace std::chrono_literals;

// ---- The device period on a server ----

TEST(ServerPeriods, TheDevicePeriodIsWholeSlicesNoShorterThanTheServerKeepsUpWith) {
    struct Case {
        bool server;
        int32_t slice;
        double rate;
        int32_t period;
    };
    const Case cases[] = {
        {false, 64, 48000, 64},  {false, 512, 48000, 512}, // a card: the slice itself
        {true, 64, 48000, 256},  {true, 128, 48000, 256},  {true, 256, 48000, 256},
        {true, 512, 48000, 512}, {true, 100, 48000, 300}, // whole slices, at least 5.3 ms
        {true, 64, 44100, 256},  {true, 64, 96000, 512},   {true, 16, 48000, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slice) + (c.server ? " on a server at " : " on a card at ") +
                     std::to_string(c.rate));
        EXPECT_EQ(vn::hal::devicePeriodFor(c.server, c.slice, c.rate), c.period);
    }
}

// ---- Device kinds, with a stand-in for the server's PCMs ----

// Restores the environment a test changed.
class Env {
public:
    void set(const char* name, const std::string& value) {
        keep(name);
        setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        keep(name);
        unsetenv(name);
    }
    ~Env() {
        for (auto& [name, value] : saved_)
            if (value.second)
                setenv(name.c_str(), value.first.c_str(), 1);
            else
                unsetenv(name.c_str());
    }

private:
    void keep(const char* name) {
        if (saved_.count(name)) return;
        const char* v = std::getenv(name);
        saved_[name] = {v ? v : "", v != nullptr};
    }
    std::map<std::string, std::pair<std::string, bool>> saved_;
};

TEST(ServerKinds, TheServersOwnPcmsAreOrdinaryDevicesAndTheDefaultWhileItsLoopbacksStayVirtual) {
    // A "server" whose socket exists and whose PCMs ALSA knows (null PCMs stand in for them), a card's
    // worth of user PCMs, and a loopback that ends in a null PCM.
    const fs::path dir = fs::temp_directory_path() / ("fv-kinds-" + std::to_string(::getpid()));
    fs::create_directories(dir / "pulse");
    std::ofstream(dir / "pulse" / "native") << "";
    {
        std::ofstream conf(dir / "asound.conf");
        conf << "pcm.pulse { type null }\n"
             << "pcm.pipewire { type null }\n"
             << "pcm.!default { type null }\n"
             << "pcm.fv_loop { type null hint { show on description \"Server Loopback\" } }\n";
    }
    Env env;
    env.set("ALSA_CONFIG_PATH", (dir / "asound.conf").string());
    env.set("XDG_RUNTIME_DIR", dir.string());
    env.unset("PULSE_SERVER");
    env.unset("PIPEWIRE_RUNTIME_DIR"); // PipeWire's own socket is not there: its PCM is not listed
    vn::hal::AlsaBackend alsa;

    struct Expect {
        const char* uid;
        bool listed, isVirtual, defaultIn, defaultOut;
    };
    const Expect expected[] = {
        {"default", true, false, true, true},
        {"pulse", true, false, false, false},
        {"pipewire", false, false, false, false},
        {"fv_loop", true, true, false, false},
    };
    const std::vector<vn::hal::ObjectId> devices = alsa.devices();
    const vn::hal::ObjectId defaultIn = alsa.defaultDevice(vn::hal::Scope::Input);
    const vn::hal::ObjectId defaultOut = alsa.defaultDevice(vn::hal::Scope::Output);
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.uid);
        vn::hal::ObjectId found = vn::hal::kNoObject;
        for (vn::hal::ObjectId d : devices)
            if (alsa.uid(d) == e.uid) found = d;
        ASSERT_EQ(found != vn::hal::kNoObject, e.listed);
        if (!e.listed) continue;
        EXPECT_EQ(alsa.transport(found) == vn::hal::Transport::Virtual, e.isVirtual);
        EXPECT_NE(alsa.transport(found), vn::hal::Transport::BuiltIn);
        EXPECT_EQ(found == defaultIn, e.defaultIn);
        EXPECT_EQ(found == defaultOut, e.defaultOut);
    }

    // Without the server's socket its PCMs are not the server's: not listed as such.
    fs::remove(dir / "pulse" / "native");
    for (vn::hal::ObjectId d : alsa.devices()) {
        EXPECT_NE(alsa.uid(d), "pulse");
        EXPECT_NE(alsa.uid(d), "default");
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// ---- A real server ----

double threadCpuSeconds(const char* name) {
    double total = 0;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(task + "/comm");
        std::string n;
        std::getline(comm, n);
        if (n != name) continue;
        std::ifstream stat(task + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 15 && rest >> field; ++i)
            if (i == 14 || i == 15) total += std::stod(field);
    }
    if (dir) closedir(dir);
    return total / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// What a test's IO callback saw.
struct Heard {
    std::atomic<int64_t> calls{0};
    std::atomic<int64_t> frames{0};
    std::atomic<int32_t> largest{0};
    std::atomic<int32_t> stallMs{0}; // the next callback sleeps this long, once
    double phase = 0;
};

void toneIo(void* context, const vn::hal::BufferList*, const vn::hal::BufferList* output, int32_t frames) {
    auto* heard = static_cast<Heard*>(context);
    heard->calls.fetch_add(1);
    heard->frames.fetch_add(frames);
    if (frames > heard->largest.load()) heard->largest.store(frames);
    if (const int32_t ms = heard->stallMs.exchange(0); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms)); // a thread held up, as by a busy machine
    if (!output) return;
    for (int32_t b = 0; b < output->count; ++b) {
        const vn::hal::Buffer& buffer = output->buffers[b];
        double p = heard->phase;
        for (int32_t i = 0; i < frames; ++i) {
            const auto v = static_cast<float>(0.3 * std::sin(p));
            p += 2 * M_PI * 220 / 48000;
            for (int32_t c = 0; c < buffer.channels; ++c)
                buffer.data[i * buffer.channels + c] = v;
        }
        if (b + 1 == output->count) heard->phase = std::fmod(p, 2 * M_PI);
    }
}

class AlsaServer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!fv::test::PrivatePulse::binary("pulseaudio") || !fv::test::PrivatePulse::binary("parec"))
            GTEST_SKIP() << "pulseaudio and pulseaudio-utils are not installed";
        if (!server.start(&why)) GTEST_SKIP() << "no private sound server: " << why;
        env.unset("ALSA_CONFIG_PATH"); // the system's own ALSA configuration, with its pulse PCMs
        alsa = std::make_unique<vn::hal::AlsaBackend>();
        listChanges = 0;
        alsa->addListener(vn::hal::kSystemObject, vn::hal::Event::DeviceList, &countList, this);
    }
    void TearDown() override {
        if (alsa) alsa->removeListener(vn::hal::kSystemObject, vn::hal::Event::DeviceList, &countList, this);
        server.stop();
    }

    static void countList(void* self, vn::hal::ObjectId, const vn::hal::Event*, int32_t) {
        static_cast<AlsaServer*>(self)->listChanges.fetch_add(1);
    }

    vn::hal::ObjectId deviceWith(const std::string& uid) {
        for (vn::hal::ObjectId d : alsa->devices())
            if (alsa->uid(d) == uid) return d;
        return vn::hal::kNoObject;
    }

    // Opens the server's default PCM with a tone on its output, in `slice`-frame callbacks.
    vn::hal::IoId playTone(int32_t slice) {
        const vn::hal::ObjectId d = deviceWith("default");
        EXPECT_NE(d, vn::hal::kNoObject);
        EXPECT_TRUE(vn::hal::ok(alsa->setBufferFrames(d, slice)));
        vn::hal::IoId io = 0;
        EXPECT_TRUE(vn::hal::ok(alsa->createIo(d, &toneIo, &heard, &io)));
        EXPECT_TRUE(vn::hal::ok(alsa->startIo(io)));
        return io;
    }

    fv::test::PrivatePulse server;
    Env env;
    std::unique_ptr<vn::hal::AlsaBackend> alsa;
    Heard heard;
    std::atomic<int32_t> listChanges{0};
};

TEST_F(AlsaServer, TheServersDefaultPcmIsListedAsTheDefaultOrdinaryDevice) {
    const vn::hal::ObjectId d = deviceWith("default");
    ASSERT_NE(d, vn::hal::kNoObject);
    EXPECT_NE(alsa->transport(d), vn::hal::Transport::Virtual);
    EXPECT_EQ(alsa->defaultDevice(vn::hal::Scope::Output), d);
    EXPECT_EQ(alsa->defaultDevice(vn::hal::Scope::Input), d);
    EXPECT_EQ(alsa->channelLayout(d, vn::hal::Scope::Output), std::vector<int32_t>{2});
    EXPECT_FALSE(alsa->channelLayout(d, vn::hal::Scope::Input).empty());

    // The server's own PCM plays into its default sink, which is then as much the default output: the
    // same speakers, never a second device to send to. It follows the server's choice.
    const vn::hal::ObjectId speakers = deviceWith("pulse:DEVICE=speakers");
    const vn::hal::ObjectId guitarBus = deviceWith("pulse:DEVICE=guitarbus");
    ASSERT_NE(speakers, vn::hal::kNoObject);
    ASSERT_NE(guitarBus, vn::hal::kNoObject);
    EXPECT_TRUE(alsa->reachedByDefault(speakers, vn::hal::Scope::Output));
    EXPECT_FALSE(alsa->reachedByDefault(guitarBus, vn::hal::Scope::Output));
    ASSERT_EQ(fv::test::PrivatePulse::run("pactl set-default-sink guitarbus"), 0);
    EXPECT_TRUE(waitFor([&] {
        alsa->devices();
        return alsa->reachedByDefault(guitarBus, vn::hal::Scope::Output) &&
               !alsa->reachedByDefault(speakers, vn::hal::Scope::Output);
    })) << "the default sink moved and the devices did not follow";
    EXPECT_EQ(alsa->defaultDevice(vn::hal::Scope::Output), d);
}

TEST_F(AlsaServer, SoundGoesThroughInTheConfiguredSlicesAndTheThreadSleepsBetweenPeriods) {
    server.feed(std::vector<float>(4800, 0.0f)); // a guitar input that delivers, idle
    // The null sink paces its clients by what listens to it, as a card paces the server.
    std::vector<float> played;
    std::thread speakers([&] { played = fv::test::PrivatePulse::record(3.5); });
    std::this_thread::sleep_for(300ms);
    const vn::hal::IoId io = playTone(64);
    // Two seconds of sound in 64-frame callbacks.
    std::this_thread::sleep_for(500ms);
    const double cpu0 = threadCpuSeconds("fv-audio-io");
    const auto t0 = std::chrono::steady_clock::now();
    const int64_t frames0 = heard.frames.load();
    std::this_thread::sleep_for(2s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = threadCpuSeconds("fv-audio-io") - cpu0;
    const int64_t frames = heard.frames.load() - frames0;
    speakers.join();
    const fv::test::Gaps gaps = fv::test::silentStretches(played, 48);
    EXPECT_GT(played.size() - static_cast<size_t>(gaps.total), 48000u * 2) << "the speakers heard too little";
    EXPECT_EQ(heard.largest.load(), 64);
    EXPECT_GT(frames, 0);
    // A thread that spins on its descriptors takes a whole core; this one sleeps in poll.
    EXPECT_LT(cpu / seconds, 0.25) << "the IO thread took " << 100 * cpu / seconds << " % of a core";
    alsa->destroyIo(io);
}

TEST_F(AlsaServer, AThreadHeldUpCostsAShortDropoutNotSeconds) {
    const vn::hal::IoId io = playTone(64);
    std::vector<float> heardBack;
    std::thread recorder([&] { heardBack = fv::test::PrivatePulse::record(4.0); });
    std::this_thread::sleep_for(1500ms);
    heard.stallMs = 80; // four times the server's buffer: it runs dry
    recorder.join();
    alsa->destroyIo(io);
    ASSERT_GT(heardBack.size(), 48000u * 3);
    // From the first sound on: the dropout is the stall and a period or two, and then the tone is back.
    size_t first = 0;
    while (first < heardBack.size() && std::abs(heardBack[first]) < 1e-6f)
        ++first;
    const std::vector<float> played(heardBack.begin() + static_cast<std::ptrdiff_t>(first), heardBack.end());
    const fv::test::Gaps gaps = fv::test::silentStretches(played, 48);
    EXPECT_LE(gaps.longest, 48 * 200) << gaps.longest / 48 << " ms of silence";
    EXPECT_LE(gaps.total, 48 * 400);
    EXPECT_GT(played.size(), 48000u * 2);
}

// The pitch of a tone in a recording, relative to `expected` Hz, over [from, to) seconds: the slope of
// its phase, demodulated in 10 ms blocks and unwrapped, fitted by least squares. 1.001 is 0.1 % sharp.
double pitchRatio(const std::vector<float>& x, double expected, double from, double to) {
    constexpr double kRate = 48000;
    constexpr int32_t kBlock = 480;
    const double omega = 2 * M_PI * expected / kRate;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, last = 0;
    const auto first = static_cast<size_t>(from * kRate), end = std::min(x.size(), size_t(to * kRate));
    for (size_t at = first; at + kBlock <= end; at += kBlock) {
        double re = 0, im = 0;
        for (size_t i = at; i < at + kBlock; ++i) {
            re += x[i] * std::cos(omega * double(i));
            im -= x[i] * std::sin(omega * double(i));
        }
        double phase = std::atan2(im, re);
        if (n > 0) phase = last + std::remainder(phase - last, 2 * M_PI);
        last = phase;
        const double t = double(at);
        n += 1;
        sx += t;
        sy += phase;
        sxx += t * t;
        sxy += t * phase;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx); // radians per sample, beyond omega
    return 1 + slope / omega;
}

TEST_F(AlsaServer, ASendToAnotherServerDeviceKeepsThePitchItWasPlayedAt) {
    // A call program's loopback: a second sink of the server at its default 44.1 kHz, fed from the rig
    // at 48 kHz through the clock bridge, beside the server's own PCM as the rig's clock.
    server.listen();
    ASSERT_EQ(fv::test::PrivatePulse::run("pactl load-module module-null-sink sink_name=sendbus rate=44100"),
              0);
    vn::hal::ObjectId send = vn::hal::kNoObject;
    ASSERT_TRUE(waitFor([&] { return (send = deviceWith("pulse:DEVICE=sendbus")) != vn::hal::kNoObject; }));
    vn::hal::AggregateDescription description;
    description.uid = "test:meeting";
    description.members = {{"default", false}, {"pulse:DEVICE=sendbus", true}};
    vn::hal::ObjectId aggregate = vn::hal::kNoObject;
    ASSERT_TRUE(vn::hal::ok(alsa->createAggregate(description, &aggregate)));
    ASSERT_TRUE(vn::hal::ok(alsa->setBufferFrames(aggregate, 256)));
    vn::hal::IoId io = 0;
    ASSERT_TRUE(vn::hal::ok(alsa->createIo(aggregate, &toneIo, &heard, &io)));
    ASSERT_TRUE(vn::hal::ok(alsa->startIo(io)));
    const std::vector<float> sent = fv::test::PrivatePulse::record(12.0, "sendbus.monitor");
    alsa->destroyIo(io);
    ASSERT_GT(sent.size(), 48000u * 11);

    size_t first = 0;
    while (first < sent.size() && std::abs(sent[first]) < 1e-6f)
        ++first;
    ASSERT_LT(first, 48000u * 2) << "the send stayed silent";
    const std::vector<float> played(sent.begin() + static_cast<std::ptrdiff_t>(first), sent.end());
    // A dropout on a busy machine costs a short gap, as on the rig's own output.
    const fv::test::Gaps gaps = fv::test::silentStretches(played, 48);
    EXPECT_LE(gaps.longest, 48 * 200) << gaps.longest / 48 << " ms of silence in the send";

    // The pitch over each stretch of sound between gaps (a gap breaks the tone's phase), from the first
    // second on, in which the bridge learns its fill. A player hears a few cents: every stretch of a
    // second or more is within 0.3 % (5 cents), and all of them together within 0.1 %; the bridge
    // held the send at its 1 % limit before.
    double weighted = 0, seconds = 0;
    size_t at = 48000;
    while (at < played.size()) {
        size_t end = at;
        for (int64_t silent = 0; end < played.size() && silent <= 48; ++end)
            silent = std::abs(played[end]) < 1e-6f ? silent + 1 : 0;
        const double length = double(end - at) / 48000;
        if (length >= 1.0) {
            const double ratio = pitchRatio(played, 220.0, double(at) / 48000, double(end) / 48000 - 0.01);
            EXPECT_NEAR(ratio, 1.0, 0.003) << "over " << length << " s from " << double(at) / 48000 << " s";
            weighted += ratio * length;
            seconds += length;
        }
        at = end;
        while (at < played.size() && std::abs(played[at]) < 1e-6f)
            ++at;
    }
    ASSERT_GT(seconds, 5.0) << "too little sound between the gaps to measure";
    EXPECT_NEAR(weighted / seconds, 1.0, 0.001);
}

TEST_F(AlsaServer, AServerThatDiesIsReportedLostAndItsReturnChangesTheList) {
    server.listen();
    vn::Engine engine(*alsa);
    std::string error;
    ASSERT_TRUE(engine.start("default", 0, "default", 0, 64, 48000, error)) << error;
    ASSERT_TRUE(waitFor([&] { return engine.status().running == 1; }));
    const int32_t before = listChanges.load();
    server.kill();
    // Lost within the bound (at once when the client library notices, at the latest after 2.5 s).
    ASSERT_TRUE(waitFor([&] { return engine.status().running == 0; }, 6s));
    EXPECT_TRUE(waitFor([&] { return listChanges.load() > before; }, 3s));
    const auto t0 = std::chrono::steady_clock::now();
    engine.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_EQ(deviceWith("default"), vn::hal::kNoObject) << "the server's PCM is listed without a server";

    // The server comes back: the watch reconnects, the list changes, and a start plays again.
    const int32_t whileDown = listChanges.load();
    std::string why;
    ASSERT_TRUE(server.start(&why)) << why;
    server.listen();
    EXPECT_TRUE(waitFor([&] { return listChanges.load() > whileDown; }, 5s));
    ASSERT_TRUE(engine.start("default", 0, "default", 0, 64, 48000, error)) << error;
    EXPECT_TRUE(waitFor([&] { return engine.readMeters().cpuLoad > 0; }, 3s))
        << "no callback after the return";
    engine.stop();
}

TEST_F(AlsaServer, AServerThatHangsNeverHoldsUpAStopAndIsReportedLost) {
    // Stopped at once while the IO thread waits on a server that does not answer.
    server.listen();
    vn::hal::IoId io = playTone(64);
    ASSERT_TRUE(waitFor([&] { return heard.calls.load() > 100; }));
    server.pause();
    std::this_thread::sleep_for(300ms);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(vn::hal::ok(alsa->destroyIo(io)));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    server.resume();

    // Left running, the silent device is reported lost once it has not answered for the bound.
    heard.calls = 0;
    io = playTone(64);
    ASSERT_TRUE(waitFor([&] { return heard.calls.load() > 200; }, 8s));
    server.pause();
    t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitFor([&] { return alsa->ioLost(io); }, 8s));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 2s) << "reported lost before a busy machine would be";
    t0 = std::chrono::steady_clock::now();
    alsa->destroyIo(io);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    server.resume();
}

TEST_F(AlsaServer, AListingOrAStartWhileTheServerHangsReturnsAndKeepsTheDevicesItHad) {
    ASSERT_NE(deviceWith("default"), vn::hal::kNoObject);
    server.pause();
    // On threads of their own, so that a listing that waits on the server for ever fails the test
    // instead of hanging it; the server carries on at the end either way.
    std::atomic<bool> listed{false}, started{false};
    vn::hal::ObjectId seen = vn::hal::kNoObject;
    vn::hal::Status startStatus = vn::hal::Status::Ok;
    std::thread lister([&] {
        seen = deviceWith("default");
        listed = true;
        vn::hal::IoId io = 0;
        if (seen != vn::hal::kNoObject && vn::hal::ok(alsa->createIo(seen, &toneIo, &heard, &io))) {
            startStatus = alsa->startIo(io);
            alsa->destroyIo(io);
        }
        started = true;
    });
    const bool listedInTime = waitFor([&] { return listed.load(); }, 4s);
    const bool startedInTime = waitFor([&] { return started.load(); }, 6s);
    server.resume();
    lister.join();
    EXPECT_TRUE(listedInTime) << "the device list waited on the hung server";
    EXPECT_NE(seen, vn::hal::kNoObject) << "the hung server's PCM left the list";
    EXPECT_TRUE(startedInTime) << "a start waited on the hung server";
    EXPECT_FALSE(vn::hal::ok(startStatus)) << "a start on a hung server reported success";

    // Once it answers again, its PCM plays.
    server.listen();
    const vn::hal::IoId io = playTone(64);
    EXPECT_TRUE(waitFor([&] { return heard.calls.load() > 100; }, 5s));
    alsa->destroyIo(io);
}

} // namespace

// The C interface's contract end to end: clamps, null arguments, values that are not finite and error
// buffers; a whole run proven free of allocation, locks and writes on the real-time threads; and a host
// that plays a WAV file through the rig into another from the environment alone.
#include "EngineRunFixture.h"

#include "AllocationGuard.h"
#include "Chain.h"
#include "Engine.h"
#include "WavFile.h"
#include "dsp/Denormals.h"
#include "hal/SimWav.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>

extern char** environ;

namespace {

using vn::test::EngineRun;
using vn::test::waitFor;
using namespace std::chrono_literals;

vn::Engine& inside(vn_engine* e) {
    return *reinterpret_cast<vn::Engine*>(e);
}

vn_track_status trackStatus(vn_engine* e) {
    vn_track_status s{};
    vn_engine_track_status(e, &s);
    return s;
}

std::vector<int16_t> stereoTone(double frequency, double seconds, double rate) {
    const auto n = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> out(2 * n);
    for (size_t i = 0; i < n; ++i)
        out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(
            std::lround(12000 * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate)));
    return out;
}

// A strummed E major chord, mono.
std::vector<float> chord(double rate, size_t frames) {
    std::vector<float> out(frames, 0.0f);
    const double strings[] = {82.41, 123.47, 164.81, 207.65, 246.94, 329.63};
    for (size_t s = 0; s < 6; ++s) {
        const std::vector<float> one = tone::pluck(strings[s], rate, frames, 0.15);
        const size_t delay = s * static_cast<size_t>(0.012 * rate);
        for (size_t i = delay; i < frames; ++i)
            out[i] += one[i - delay];
    }
    return out;
}

TEST_F(EngineRun, ErrorBuffersAndNullArguments) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(vn_engine_record_start(engine(), path("a.wav").c_str(), "", buffer, 1));
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(vn_engine_record_start(engine(), path("a.wav").c_str(), "", buffer, 0));
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_FALSE(vn_engine_capture_start(engine(), nullptr, nullptr, 100));
    EXPECT_FALSE(vn_engine_record_start(engine(), nullptr, nullptr, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Start a"); // truncated to the buffer
    char error[128];
    EXPECT_FALSE(vn_engine_capture_start(engine(), path("c.wav").c_str(), error, sizeof error));
    EXPECT_STREQ(error, "Turn on computer audio before capturing.");

    EXPECT_FALSE(vn_engine_start(engine(), nullptr, 0, nullptr, 0, 128, 0, error, sizeof error));
    EXPECT_STREQ(error, "The output device is not connected.");
    // No input: the rig runs on the output device alone; a rate that is not finite keeps the device's.
    ASSERT_TRUE(vn_engine_start(engine(), nullptr, 7, kInterface, 0, 128, NAN, error, sizeof error)) << error;
    EXPECT_STREQ(error, "");
    vn_engine_status status;
    vn_engine_get_status(engine(), &status);
    EXPECT_EQ(status.sampleRate, 48000.0);
    EXPECT_FALSE(vn_engine_record_start(engine(), nullptr, nullptr, error, sizeof error));
    EXPECT_STREQ(error, "Couldn't create ");
    EXPECT_FALSE(vn_engine_is_recording(engine()));

    // Records through null pointers are left alone.
    vn_engine_get_status(engine(), nullptr);
    vn_engine_read_meters(engine(), nullptr);
    vn_engine_looper_status(engine(), nullptr);
    vn_engine_track_status(engine(), nullptr);
    vn_engine_click_status(engine(), nullptr);
    vn_engine_tuner(engine(), nullptr);
    EXPECT_FALSE(vn_engine_tuner_listen(engine(), nullptr, nullptr, 0));
    EXPECT_FALSE(vn_engine_record_error(engine(), nullptr, 0));
    EXPECT_FALSE(vn_engine_capture_error(engine(), error, sizeof error));
    EXPECT_STREQ(error, "");
}

// ---- The end of an engine ----

// A host that notes every notice, and those that come after its engine was destroyed.
struct NoticedHost {
    std::atomic<bool> engineGone{false};
    std::atomic<int> lateNotices{0};
    static void notify(void* context, int32_t) {
        auto* host = static_cast<NoticedHost*>(context);
        if (host->engineGone.load()) host->lateNotices.fetch_add(1);
    }
};

void countNotice(void* context, vn::hal::ObjectId, const vn::hal::Event*, int32_t) {
    static_cast<std::atomic<int>*>(context)->fetch_add(1);
}

// The RIFF size a WAV file's header gives matches the file: its writer finished it.
bool finishedWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[8] = {};
    if (!in.read(header, sizeof header)) return false;
    uint32_t riffSize = 0;
    std::memcpy(&riffSize, header + 4, 4);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size > 44 && riffSize == size - 8;
}

// Made and destroyed again and again while everything plays: the run on a private aggregate, the tuner
// microphone on an IO of its own, both recorders, the looper, the backing track and the click, with
// device notices on the way. Nothing of it may outlive the engine (the sanitizers see a late call).
TEST_F(EngineRun, AnEngineDestroyedWhilePlayingLeavesNoThreadDeviceOrListenerBehind) {
    vn_engine_destroy(nullptr); // ignored
    play(kInterface, tone::sine(196, kRate, 4800, 0.3));
    play(kMic, tone::sine(110, kRate, 4800, 0.3));
    std::atomic<int> notices{0};
    ASSERT_EQ(sim().addListener(vn::hal::kSystemObject, vn::hal::Event::DeviceList, &countNotice, &notices),
              vn::hal::Status::Ok);
    const int idleIos = sim().runningIoCount();
    const std::vector<int16_t> track = stereoTone(220, 0.5, kRate);
    const float ir[] = {1.0f, 0.5f, 0.25f};

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        NoticedHost host;
        vn_engine* e = vn_engine_create();
        ASSERT_NE(e, nullptr);
        vn_engine_set_notify(e, &NoticedHost::notify, &host);
        vn_engine_set_ir(e, ir, 3, kRate);
        vn_engine_play_track(e, track.data(), static_cast<int64_t>(track.size() / 2), kRate);
        vn_engine_click_start(e);
        char error[256];
        ASSERT_TRUE(vn_engine_start(e, kInterface, 0, kSpeakers, 0, 128, kRate, error, sizeof error))
            << error;
        ASSERT_TRUE(vn_engine_tuner_listen(e, kMic, error, sizeof error)) << error;
        const std::string wet = path("wet" + std::to_string(round) + ".wav");
        const std::string dry = path("dry" + std::to_string(round) + ".wav");
        ASSERT_TRUE(vn_engine_record_start(e, wet.c_str(), dry.c_str(), error, sizeof error)) << error;
        vn_engine_looper_command(e, 1);
        ASSERT_TRUE(waitFor(
            [&] {
                vn_meters m{};
                vn_engine_read_meters(e, &m);
                return m.inputPeak > 0 && vn_engine_record_seconds(e) > 0.05;
            },
            60s));
        vn_engine_status status{};
        vn_engine_get_status(e, &status);
        EXPECT_EQ(status.usesAggregate, 1);
        EXPECT_EQ(sim().runningIoCount(), idleIos + 2);

        // Notices on their way while the engine goes.
        sim().overload(kInterface);
        vn::hal::SimDevice late = vn::hal::SimBackend::microphone();
        late.uid = "sim:late";
        sim().addDevice(late);
        vn_engine_destroy(e);
        host.engineGone = true;

        EXPECT_EQ(sim().runningIoCount(), idleIos);
        for (vn::hal::ObjectId d : sim().devices())
            EXPECT_NE(sim().name(d), vn::kAggregateName);
        EXPECT_TRUE(finishedWav(wet));
        EXPECT_TRUE(finishedWav(dry));
        // A notice after the end reaches no one.
        const int before = notices.load();
        ASSERT_TRUE(sim().removeDevice("sim:late"));
        ASSERT_TRUE(waitFor([&] { return notices.load() > before; }, 60s));
        EXPECT_EQ(host.lateNotices.load(), 0);
    }
    EXPECT_EQ(
        sim().removeListener(vn::hal::kSystemObject, vn::hal::Event::DeviceList, &countNotice, &notices),
        vn::hal::Status::Ok);
}

TEST_F(EngineRun, ClampsAndValuesThatAreNotFinite) {
    vn::Engine& e = inside(engine());
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();

    // Backing track: region, speed and pitch.
    struct Region {
        double start, end, wantStart, wantEnd;
    };
    const Region regions[] = {
        {-3, 10, 0, 10}, {5, 5, 5, 0}, {2, 1, 2, 0}, {NAN, 3, 2, 0}, {1, INFINITY, 2, 0}};
    for (const Region& r : regions) {
        vn_engine_track_region(engine(), r.start, r.end);
        EXPECT_EQ(trackStatus(engine()).regionStart, r.wantStart) << r.start << " " << r.end;
        EXPECT_EQ(trackStatus(engine()).regionEnd, r.wantEnd) << r.start << " " << r.end;
    }
    vn_engine_track_region(engine(), 0, 0);
    struct Setting {
        float value, want;
    };
    for (const Setting& s : {Setting{0.2f, 0.5f}, Setting{2.0f, 1.0f}, Setting{0.8f, 0.8f},
                             Setting{NAN, 0.8f}, Setting{-INFINITY, 0.8f}}) {
        vn_engine_track_speed(engine(), s.value);
        EXPECT_EQ(trackStatus(engine()).speed, s.want) << s.value;
    }
    for (const Setting& s : {Setting{-20.0f, -12.0f}, Setting{20.0f, 12.0f}, Setting{3.0f, 3.0f},
                             Setting{NAN, 3.0f}, Setting{INFINITY, 3.0f}}) {
        vn_engine_track_pitch(engine(), s.value);
        EXPECT_EQ(trackStatus(engine()).pitch, s.want) << s.value;
    }

    // A loader given a rate that is not finite loads nothing; a rate of 0 unloads.
    const std::vector<int16_t> song = stereoTone(440, 2.0, 44100);
    const auto frames = static_cast<int64_t>(song.size() / 2);
    vn_engine_set_track(engine(), song.data(), frames, 44100);
    ASSERT_TRUE(waitFor([&] { return trackStatus(engine()).loaded == 1; }, 60s));
    const std::vector<int16_t> other = stereoTone(440, 1.0, 44100);
    vn_engine_set_track(engine(), other.data(), frames / 2, NAN);
    vn_engine_play_track(engine(), other.data(), frames / 2, INFINITY);
    vn_engine_swap_track(engine(), other.data(), frames / 2, -INFINITY);
    pass(4800);
    EXPECT_EQ(trackStatus(engine()).duration, 2.0);
    EXPECT_EQ(trackStatus(engine()).playing, 0);
    // Seeks to nowhere are not made.
    vn_engine_track_seek(engine(), 1.5);
    pass(1024);
    for (double nowhere : {static_cast<double>(NAN), static_cast<double>(INFINITY), -1.0}) {
        vn_engine_track_seek(engine(), nowhere);
        pass(1024);
        EXPECT_EQ(trackStatus(engine()).position, 1.5) << nowhere;
    }
    vn_engine_set_track(engine(), song.data(), frames, 0);
    ASSERT_TRUE(waitFor([&] { return trackStatus(engine()).loaded == 0; }, 60s));
    // The null form unloads even with a rate that is not finite.
    vn_engine_set_track(engine(), song.data(), frames, 44100);
    ASSERT_TRUE(waitFor([&] { return trackStatus(engine()).loaded == 1; }, 60s));
    vn_engine_set_track(engine(), nullptr, 0, NAN);
    ASSERT_TRUE(waitFor([&] { return trackStatus(engine()).loaded == 0; }, 60s));

    // Click: beats, tempo and level within their ranges; NaN and infinities keep what was there.
    vn_click_status click{};
    vn_engine_click_configure(engine(), 0, true, 20, 1.5f);
    vn_engine_click_status(engine(), &click);
    EXPECT_EQ(click.bpm, 30.0);
    vn_engine_click_configure(engine(), 13, true, 400, -1.0f);
    vn_engine_click_status(engine(), &click);
    EXPECT_EQ(click.bpm, 300.0);
    vn_engine_click_configure(engine(), 4, true, 100, 0.5f);
    vn_engine_click_configure(engine(), 4, true, INFINITY, NAN);
    vn_engine_click_configure(engine(), 4, true, NAN, INFINITY);
    vn_engine_click_status(engine(), &click);
    EXPECT_EQ(click.bpm, 100.0);

    // Meeting Mode levels: below 0 and NaN are 0; an infinite gain keeps what was there.
    struct Levels {
        float voice, rig, wantVoice, wantRig;
    };
    const Levels levels[] = {{-1.0f, NAN, 0.0f, 0.0f},
                             {NAN, -1.0f, 0.0f, 0.0f},
                             {INFINITY, -INFINITY, 0.5f, 0.0f},
                             {-INFINITY, INFINITY, 0.0f, 2.0f},
                             {1.5f, 0.25f, 1.5f, 0.25f}};
    for (const Levels& l : levels) {
        vn_engine_meeting_levels(engine(), 0.5f, 2.0f);
        vn_engine_meeting_levels(engine(), l.voice, l.rig);
        EXPECT_EQ(e.meetingSend().voiceLevel(), l.wantVoice) << l.voice << " " << l.rig;
        EXPECT_EQ(e.meetingSend().rigLevel(), l.wantRig) << l.voice << " " << l.rig;
    }

    // Parameters: stored as given (the running rig clamps its own copy); unknown ids and values that
    // are not finite are ignored.
    vn_engine_set_param(engine(), VN_PARAM_OUTPUT_LEVEL, 40.0f);
    EXPECT_EQ(e.param(VN_PARAM_OUTPUT_LEVEL), 40.0f);
    EXPECT_EQ(e.rig()->target(VN_PARAM_OUTPUT_LEVEL), 6.0f);
    vn_engine_set_param(engine(), VN_PARAM_OUTPUT_LEVEL, INFINITY);
    vn_engine_set_param(engine(), 77, 1.0f);
    vn_engine_set_param(engine(), static_cast<vn_param_id>(-1), 1.0f);
    EXPECT_EQ(e.param(VN_PARAM_OUTPUT_LEVEL), 40.0f);
    EXPECT_EQ(e.param(VN_PARAM_OCTAVE_DRY), vn_param_get_info(VN_PARAM_OCTAVE_DRY).defaultValue);

    // An impulse response at a rate that is not finite is not taken; the null and empty forms unload
    // whatever the rate.
    const float ir[] = {0.5f, 0.25f};
    vn_engine_set_ir(engine(), ir, 2, 48000);
    vn_engine_set_ir(engine(), ir, 1, NAN);
    EXPECT_EQ(e.impulseResponse().size(), 2u);
    EXPECT_EQ(e.impulseResponseRate(), 48000.0);
    for (const auto& [samples, count, rate] : {std::tuple{static_cast<const float*>(nullptr), 2, NAN},
                                               std::tuple{ir, 0, INFINITY}, std::tuple{ir, -1, NAN}}) {
        vn_engine_set_ir(engine(), ir, 2, 48000);
        vn_engine_set_ir(engine(), samples, count, static_cast<double>(rate));
        EXPECT_TRUE(e.impulseResponse().empty()) << count << " " << rate;
    }

    // Tuner range: NaN and infinities are ignored.
    vn_engine_tuner_range(engine(), 60, 700);
    vn_engine_tuner_range(engine(), NAN, 900);
    vn_engine_tuner_range(engine(), 80, INFINITY);
    EXPECT_EQ(e.instrumentTuner().lowHz(), 60.0);
    EXPECT_EQ(e.microphoneTuner().highHz(), 700.0);
}

// ---- The real-time threads never allocate, free, lock or write ----

void probe(bool entering) {
    if (entering)
        vn::test::armThread();
    else
        vn::test::disarmThread();
}

TEST_F(EngineRun, TheRenderNeverAllocatesFreesLocksOrWritesOverAWholeRun) {
    FV_REQUIRE_ALLOCATION_HOOKS();
    vn_engine* e = engine();
    vn::test::resetRealtimeCounts();
    vn::realtimeProbe = &probe;

    play(kInterface, chord(kRate, 48000));
    play(kMic, tone::sine(196, kRate, 48000, 0.3));
    sim().setComputerAudio(tone::sine(330, kRate, 48000, 0.2), 1, kRate);
    std::vector<float> ir(2048);
    for (size_t i = 0; i < ir.size(); ++i)
        ir[i] = static_cast<float>(std::exp(-0.004 * static_cast<double>(i)) *
                                   std::cos(0.3 * static_cast<double>(i)));
    vn_engine_set_ir(e, ir.data(), static_cast<int32_t>(ir.size()), 44100);
    vn_engine_set_system_tap(e, kComputerAudio);
    vn_engine_set_meeting(e, kLoopback, kMic, 0);
    vn_engine_meeting_levels(e, 0.7f, 0.9f);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0, 64)) << lastError();
    pass(4800);

    // Every unit on, then a factory sound, the cabinet on the impulse response.
    for (int32_t id = 0; id < VN_PARAM_COUNT; ++id)
        if (vn_param_get_info(id).kind == 1 && id != VN_PARAM_TUNER_MUTE)
            vn_engine_set_param(e, static_cast<vn_param_id>(id), 1.0f);
    pass(4800);
    float preset[VN_PARAM_COUNT];
    vn_factory_preset_values(5, preset);
    for (int32_t id = 0; id < VN_PARAM_COUNT; ++id)
        vn_engine_set_param(e, static_cast<vn_param_id>(id), preset[id]);
    vn_engine_set_param(e, VN_PARAM_CAB_MODEL, 3.0f);
    vn_engine_set_ir(e, ir.data(), 1024, kRate);
    pass(4800);

    char error[256];
    ASSERT_TRUE(
        vn_engine_record_start(e, path("wet.wav").c_str(), path("dry.wav").c_str(), error, sizeof error))
        << error;
    ASSERT_TRUE(vn_engine_capture_start(e, path("capture.wav").c_str(), error, sizeof error)) << error;

    vn_looper_status loop{};
    for (int32_t command : {1, 1, 1, 4, 4, 2, 3, 1, 1, 5}) {
        vn_engine_looper_command(e, command);
        pass(9600);
        vn_engine_looper_status(e, &loop);
    }

    const std::vector<int16_t> song = stereoTone(196, 3.0, 44100);
    const auto frames = static_cast<int64_t>(song.size() / 2);
    vn_engine_play_track(e, song.data(), frames, 44100);
    pass(4800);
    vn_engine_track_speed(e, 0.75f);
    pass(4800);
    vn_engine_track_pitch(e, 5.0f);
    vn_engine_track_seek(e, 1.0);
    vn_engine_track_region(e, 0.5, 1.5);
    pass(9600);
    vn_engine_track_loop(e, false);
    vn_engine_swap_track(e, song.data(), frames, 44100);
    pass(4800);
    vn_engine_set_track(e, song.data(), frames / 2, 48000);
    vn_engine_track_play(e, true);
    pass(4800);
    vn_meters m{};
    vn_engine_read_meters(e, &m);

    vn_engine_click_configure(e, 3, true, 180, 0.8f);
    vn_engine_click_start(e);
    pass(9600);
    vn_click_status click{};
    vn_engine_click_status(e, &click);

    vn_tuner_reading reading{};
    vn_engine_tuner_range(e, 60, 800);
    vn_engine_tuner(e, &reading);
    ASSERT_TRUE(vn_engine_tuner_listen(e, kMic, error, sizeof error)) << error;
    pass(9600);
    vn_engine_tuner(e, &reading);
    ASSERT_TRUE(vn_engine_tuner_listen(e, kInterface, error, sizeof error)) << error;
    pass(9600);
    vn_engine_tuner(e, &reading);
    EXPECT_TRUE(vn_engine_tuner_listen_in_time(e));
    vn_engine_tuner_listen_stop(e);

    vn_engine_meeting_tone(e);
    vn_engine_meeting_levels(e, 2.0f, 0.5f);
    pass(24000);
    vn_engine_read_meters(e, &m);
    vn_engine_status status{};
    vn_engine_get_status(e, &status);
    EXPECT_EQ(status.systemAudio, 1);
    EXPECT_EQ(status.meetingVoice, 1);

    vn_engine_record_stop(e);
    vn_engine_capture_stop(e);
    vn_engine_click_stop(e);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0, 64)) << lastError(); // the same rate: the loop stays
    pass(9600);
    vn_engine_stop(e);
    vn::realtimeProbe = nullptr;

    const vn::test::RealtimeCounts c = vn::test::realtimeCounts();
    EXPECT_GT(c.calls, 1000u);
    EXPECT_EQ(c.allocations, 0u);
    EXPECT_EQ(c.frees, 0u);
    EXPECT_EQ(c.locks, 0u);
    EXPECT_EQ(c.writes, 0u);
    EXPECT_GT(std::filesystem::file_size(path("wet.wav")), 44u);
    EXPECT_GT(std::filesystem::file_size(path("capture.wav")), 44u);
}

// ---- Every real-time callback runs with denormals flushed to zero ----

#ifdef VN_HAVE_MXCSR
std::atomic<int> flushedEntries{0}, unflushedEntries{0};

void denormalProbe(bool entering) {
    if (!entering) return;
    const bool flushed = (_mm_getcsr() & 0x8040) == 0x8040; // FTZ and DAZ
    (flushed ? flushedEntries : unflushedEntries).fetch_add(1);
}

TEST_F(EngineRun, BothRealtimeCallbacksFlushDenormalsFromTheirFirstLine) {
    play(kInterface, chord(kRate, 4800));
    play(kMic, tone::sine(196, kRate, 4800, 0.3));
    const unsigned before = _mm_getcsr();
    vn::realtimeProbe = &denormalProbe;
    // The tuner microphone on an IO of its own, with no rig running.
    char error[256];
    ASSERT_TRUE(vn_engine_tuner_listen(engine(), kMic, error, sizeof error)) << error;
    EXPECT_TRUE(waitFor([] { return flushedEntries.load() + unflushedEntries.load() >= 20; }, 60s));
    vn_engine_tuner_listen_stop(engine());
    const int listening = flushedEntries.load() + unflushedEntries.load();
    // Then the rig's own IO.
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0, 64)) << lastError();
    pass(4800);
    vn_engine_stop(engine());
    vn::realtimeProbe = nullptr;
    EXPECT_GT(flushedEntries.load(), listening);
    EXPECT_EQ(unflushedEntries.load(), 0);
    EXPECT_EQ(_mm_getcsr(), before) << "the calling thread's mode is left alone";
}
#endif

// ---- A host that plays in.wav through the rig into out.wav, configured by the environment ----

// The rig alone, offline: what the engine should play for `input` looped, in buffers of `block`.
std::vector<float> rigOffline(const std::vector<float>& input, int64_t frames, int32_t block) {
    vn::Chain chain(48000, vn::kSlice);
    std::vector<float> in(static_cast<size_t>(block)), left(in.size()), right(in.size());
    std::vector<float> out(static_cast<size_t>(2 * frames));
    for (int64_t f = 0; f < frames; f += block) {
        for (int32_t i = 0; i < block; ++i)
            in[static_cast<size_t>(i)] =
                input[static_cast<size_t>((f + i) % static_cast<int64_t>(input.size()))];
        chain.process(in.data(), left.data(), right.data(), block);
        for (int32_t i = 0; i < block && f + i < frames; ++i) {
            out[static_cast<size_t>(2 * (f + i))] = left[static_cast<size_t>(i)];
            out[static_cast<size_t>(2 * (f + i) + 1)] = right[static_cast<size_t>(i)];
        }
    }
    return out;
}

TEST(EngineHost, PlaysInWavThroughTheRigIntoOutWav) {
    constexpr const char* kTestName = "EngineHost.PlaysInWavThroughTheRigIntoOutWav";
    if (const char* role = std::getenv("FV_ENGINE_HOST"); role && std::strcmp(role, "child") == 0) {
        // The host: a fresh process, whose audio system comes from the environment. Its engine is never
        // destroyed, and stays reachable for the life of the process as a host's does.
        static vn_engine* const e = vn_engine_create();
        ASSERT_NE(e, nullptr);
        char error[256];
        ASSERT_TRUE(
            vn_engine_start(e, "sim:interface", 0, "sim:interface", 0, 128, 48000, error, sizeof error))
            << error;
        vn_meters m{};
        float heard = 0;
        for (int i = 0; i < 300 && heard == 0; ++i) {
            std::this_thread::sleep_for(10ms);
            vn_engine_read_meters(e, &m);
            heard = m.outputPeakL;
        }
        // Run until the output file holds more than a second of stereo float frames, however busy the
        // machine is (the fast clock runs as fast as it can, not at a known pace).
        const char* outPath = std::getenv("FRETVANE_SIM_OUTPUT");
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::error_code ec;
        while (outPath && std::chrono::steady_clock::now() < deadline &&
               std::filesystem::file_size(outPath, ec) < 44 + 2 * 4 * 60000)
            std::this_thread::sleep_for(10ms);
        vn_engine_stop(e);
        EXPECT_GT(heard, 0.0f);
        return;
    }

    const auto dir = std::filesystem::temp_directory_path() / ("fv-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "in.wav").string(), out = (dir / "out.wav").string();
    const std::vector<float> guitar = chord(48000, 48000);
    {
        vn::WavFile writer;
        ASSERT_TRUE(writer.open(in, 1, 48000, vn::WavFile::Encoding::Float32));
        writer.write(guitar.data(), static_cast<int32_t>(guitar.size()));
        writer.close();
    }

    std::vector<std::string> env;
    for (char** v = environ; *v; ++v)
        if (std::strncmp(*v, "FRETVANE_", 9) != 0 && std::strncmp(*v, "FV_ENGINE_HOST", 14) != 0)
            env.push_back(*v);
    env.push_back("FRETVANE_AUDIO=sim");
    env.push_back("FRETVANE_SIM_INPUT=" + in);
    env.push_back("FRETVANE_SIM_OUTPUT=" + out);
    env.push_back("FRETVANE_SIM_CLOCK=fast");
    env.push_back("FV_ENGINE_HOST=child");
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = std::string("--gtest_filter=") + kTestName;
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the host failed: " << status;

    vn::hal::WavData played;
    std::string error;
    ASSERT_TRUE(vn::hal::readWav(out, played, error)) << error;
    EXPECT_EQ(played.channels, 2);
    EXPECT_EQ(played.rate, 48000);
    const auto frames = static_cast<int64_t>(played.samples.size() / 2);
    ASSERT_GE(frames, 48000);
    // From its first frame on, out.wav is the rig's sound of the looped chord.
    const int64_t compared = std::min<int64_t>(frames, 3 * 48000);
    const std::vector<float> expected = rigOffline(guitar, compared, 128);
    double worst = 0, loudest = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        worst = std::max(worst, static_cast<double>(std::fabs(played.samples[i] - expected[i])));
        loudest = std::max(loudest, static_cast<double>(std::fabs(expected[i])));
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_GT(loudest, 0.05);
    std::filesystem::remove_all(dir);
}

} // namespace

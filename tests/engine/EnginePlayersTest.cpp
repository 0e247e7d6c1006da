// The players heard through the running engine: the looper, the backing track and the click.
#include "EngineRunFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using vn::test::EngineRun;
using vn::test::waitFor;
using namespace std::chrono_literals;

vn_looper_status looperStatus(vn_engine* e) {
    vn_looper_status s{};
    vn_engine_looper_status(e, &s);
    return s;
}

vn_track_status trackStatus(vn_engine* e) {
    vn_track_status s{};
    vn_engine_track_status(e, &s);
    return s;
}

vn_click_status clickStatus(vn_engine* e) {
    vn_click_status s{};
    vn_engine_click_status(e, &s);
    return s;
}

// Interleaved stereo int16 of a 440 Hz tone whose loudness swells four times a second.
std::vector<int16_t> swellingTone(double seconds, double rate) {
    const auto n = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> out(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v = (0.5 + 0.4 * std::sin(2 * M_PI * 4 * t)) * std::sin(2 * M_PI * 440 * t);
        out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767 * 0.6));
    }
    return out;
}

// The tone's amplitude in 50 ms windows, averaged: the stretch's splices may move its phase, so a long
// window would not add it up.
double heldAmplitude(const std::vector<float>& x, double frequency) {
    double sum = 0;
    int windows = 0;
    for (size_t i = 0; i + 2400 <= x.size(); i += 2400, ++windows)
        sum += tone::amplitudeAt(x, frequency, 48000, i, i + 2400);
    return windows > 0 ? sum / windows : 0.0;
}

// Loudness every 10 ms.
std::vector<float> envelope(const std::vector<float>& x) {
    std::vector<float> out;
    for (size_t i = 0; i + 480 <= x.size(); i += 480)
        out.push_back(static_cast<float>(tone::rmsOf(x, i, i + 480)));
    return out;
}

TEST_F(EngineRun, TheLoopIsHeardUntilCleared) {
    play(kInterface, tone::sine(220, kRate, 48000, 0.3));
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    pass(9600);
    // Loudness, not the tone's amplitude: the loop's seam need not fall on a whole period.
    auto loudness = [&] {
        const auto x = channel(listen(kInterface, 19200), 2, 0);
        return tone::rmsOf(x, 0, x.size());
    };
    const double live = loudness();
    ASSERT_GT(live, 0.01);

    vn_engine_looper_command(engine(), 1); // record
    ASSERT_TRUE(waitFor([&] { return looperStatus(engine()).position >= 0.5; }, 60s));
    vn_engine_looper_command(engine(), 1); // play
    ASSERT_TRUE(waitFor([&] { return looperStatus(engine()).state == 2; }, 60s));
    EXPECT_GE(looperStatus(engine()).length, 0.5);
    EXPECT_EQ(looperStatus(engine()).maxLength, 60.0);

    // The guitar stops; the loop goes on at the level it was played.
    silence(kInterface);
    pass(9600);
    EXPECT_NEAR(loudness(), live, 0.05 * live);
    vn_engine_set_param(engine(), VN_PARAM_LOOPER_LEVEL, -6.0f);
    pass(4800);
    EXPECT_NEAR(loudness(), live * tone::fromDb(-6), 0.05 * live);

    vn_engine_looper_command(engine(), 2); // stop
    ASSERT_TRUE(waitFor([&] { return looperStatus(engine()).state == 4; }, 60s));
    pass(4800);
    EXPECT_LT(loudness(), 1e-4);
    vn_engine_looper_command(engine(), 3); // play
    ASSERT_TRUE(waitFor([&] { return looperStatus(engine()).state == 2; }, 60s));
    pass(4800);
    EXPECT_NEAR(loudness(), live * tone::fromDb(-6), 0.05 * live);
    vn_engine_looper_command(engine(), 5); // clear
    ASSERT_TRUE(waitFor([&] { return looperStatus(engine()).state == 0; }, 60s));
    pass(4800);
    EXPECT_LT(loudness(), 1e-4);

    // Values outside the five commands are ignored.
    vn_engine_looper_command(engine(), 6);
    pass(4800);
    EXPECT_EQ(looperStatus(engine()).state, 0);
}

TEST_F(EngineRun, TheBackingTrackIsHeardPlayedLoopedSpedPitchedAndSeeked) {
    const std::vector<int16_t> song = swellingTone(3.0, 44100);
    vn_engine_set_param(engine(), VN_PARAM_OUTPUT_LEVEL, 0.0f);
    vn_engine_set_param(engine(), VN_PARAM_TRACK_LEVEL, 0.0f);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();

    vn_engine_set_track(engine(), song.data(), static_cast<int64_t>(song.size() / 2), 44100);
    pass(4800);
    vn_track_status s = trackStatus(engine());
    EXPECT_EQ(s.loaded, 1);
    EXPECT_EQ(s.playing, 0);
    EXPECT_EQ(s.looping, 1);
    EXPECT_DOUBLE_EQ(s.duration, 3.0);
    EXPECT_EQ(s.position, 0.0);
    EXPECT_LT(amplitude(channel(listen(kInterface, 9600), 2, 0), 440), 1e-4);

    // Played: the tone at its own pitch, and its swells four times a second.
    vn_engine_track_play(engine(), true);
    pass(4800);
    auto heard = channel(listen(kInterface, 96000), 2, 1);
    EXPECT_GT(amplitude(heard, 440), 0.15);
    EXPECT_LT(amplitude(heard, 880), 0.01);
    std::vector<float> swells = envelope(heard);
    EXPECT_GT(tone::amplitudeAt(swells, 4, 100, 0, swells.size()),
              5 * tone::amplitudeAt(swells, 3, 100, 0, swells.size()));

    // At three quarters of the tempo the pitch stays and the swells slow to three a second.
    vn_engine_track_speed(engine(), 0.75f);
    pass(4800);
    heard = channel(listen(kInterface, 96000), 2, 1);
    EXPECT_FLOAT_EQ(trackStatus(engine()).speed, 0.75f);
    EXPECT_GT(heldAmplitude(heard, 440), 0.15);
    EXPECT_LT(heldAmplitude(heard, 330), 0.1 * heldAmplitude(heard, 440));
    swells = envelope(heard);
    EXPECT_GT(tone::amplitudeAt(swells, 3, 100, 0, swells.size()),
              5 * tone::amplitudeAt(swells, 4, 100, 0, swells.size()));
    vn_engine_track_speed(engine(), 1.0f);

    // An octave up, at the same tempo.
    vn_engine_track_pitch(engine(), 12.0f);
    pass(9600);
    heard = channel(listen(kInterface, 48000), 2, 1);
    EXPECT_GT(heldAmplitude(heard, 880), 0.15);
    EXPECT_LT(heldAmplitude(heard, 440), 0.1 * heldAmplitude(heard, 880));
    vn_engine_track_pitch(engine(), 0.0f);

    // A seek lands where asked.
    vn_engine_track_seek(engine(), 2.0);
    pass(1024);
    s = trackStatus(engine());
    EXPECT_GE(s.position, 2.0);
    EXPECT_LT(s.position, 2.0 + 1.0);

    // A region loops; the whole track loops at its end.
    vn_engine_track_region(engine(), 1.0, 1.5);
    vn_engine_track_seek(engine(), 1.0);
    double lowest = 10, highest = 0;
    for (int i = 0; i < 40; ++i) {
        pass(2400);
        lowest = std::min(lowest, trackStatus(engine()).position);
        highest = std::max(highest, trackStatus(engine()).position);
    }
    EXPECT_GE(lowest, 1.0);
    EXPECT_LE(highest, 1.5 + 0.05);
    EXPECT_GT(highest - lowest, 0.3);
    EXPECT_TRUE(trackStatus(engine()).playing);

    // Not looping, the track stops at its end.
    vn_engine_track_region(engine(), 0, 0);
    vn_engine_track_loop(engine(), false);
    vn_engine_track_seek(engine(), 2.8);
    pass(24000);
    s = trackStatus(engine());
    EXPECT_EQ(s.playing, 0);
    EXPECT_EQ(s.looping, 0);
    pass(4800);
    EXPECT_LT(amplitude(channel(listen(kInterface, 9600), 2, 1), 440), 1e-4);

    // Loaded and started in one go; unloaded by an empty track.
    vn_engine_play_track(engine(), song.data(), static_cast<int64_t>(song.size() / 2), 44100);
    pass(4800);
    EXPECT_EQ(trackStatus(engine()).playing, 1);
    EXPECT_GT(amplitude(channel(listen(kInterface, 9600), 2, 1), 440), 0.15);
    vn_engine_set_track(engine(), nullptr, 0, 44100);
    pass(4800);
    EXPECT_EQ(trackStatus(engine()).loaded, 0);
    EXPECT_LT(amplitude(channel(listen(kInterface, 9600), 2, 1), 440), 1e-4);
    meters(); // frees the tracks handed back
}

TEST_F(EngineRun, TheClickIsHeardOnEveryBeatWithTheBarAccented) {
    vn_engine_click_configure(engine(), 4, true, 120, 1.0f);
    ASSERT_TRUE(start(kInterface, 0, kInterface, 0)) << lastError();
    sim().recordOutput(kInterface, 130000);
    vn_engine_click_start(engine());
    ASSERT_TRUE(waitFor([&] { return sim().recordedFrames(kInterface) >= 130000; }, 60s));
    const auto heard = channel(sim().recordedOutput(kInterface), 2, 0);

    std::vector<size_t> onsets;
    size_t quiet = 10000;
    for (size_t i = 0; i < heard.size(); ++i) {
        if (std::fabs(heard[i]) > 0.01f) {
            if (quiet >= 5000) onsets.push_back(i);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    ASSERT_GE(onsets.size(), 5u);
    for (size_t b = 1; b < onsets.size(); ++b)
        EXPECT_NEAR(static_cast<double>(onsets[b] - onsets[b - 1]), 24000.0, 2.0) << b;
    // The first beat of each bar rings higher.
    for (size_t b = 0; b < onsets.size(); ++b) {
        const size_t from = onsets[b], to = std::min(heard.size(), from + 1200);
        const bool accent =
            tone::amplitudeAt(heard, 1760, kRate, from, to) > tone::amplitudeAt(heard, 1175, kRate, from, to);
        EXPECT_EQ(accent, b % 4 == 0) << b;
    }
    vn_click_status s = clickStatus(engine());
    EXPECT_EQ(s.running, 1);
    EXPECT_GE(s.beat, 5);
    EXPECT_EQ(s.bpm, 120.0);

    // Silent, it keeps counting.
    vn_engine_click_configure(engine(), 4, false, 120, 1.0f);
    const int64_t before = clickStatus(engine()).beat;
    pass(4800);
    EXPECT_LT(tone::peakOf(channel(listen(kInterface, 48000), 2, 0), 0, 48000), 1e-4);
    EXPECT_GT(clickStatus(engine()).beat, before);

    vn_engine_click_stop(engine());
    s = clickStatus(engine());
    EXPECT_EQ(s.running, 0);
    EXPECT_EQ(s.beat, -1);
}

} // namespace

/*
 * Checks the click's timing, sound and published status against formulas written out in the test.
 * The metronome keeps its place between process() calls and adds its click to the buffers it is
 * given, so the tests pass silence and read beats from the sound or from status(). Beat k is due
 * at the first whole sample at or after k * 60 * rate / bpm, and its tone begins at phase 0, so
 * the beat's own sample is silent. Settings go in through configure(), and start() counts again
 * from beat 0.
 */
#include "play/Metronome.h"

#include "AllocationGuard.h"
#include "dsp/Formulas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Runs the click over silence in slices of `slice` frames and returns the left channel.
std::vector<float> render(vn::Metronome& m, int64_t frames, int32_t slice) {
    std::vector<float> left(static_cast<size_t>(frames), 0.0f), right(left.size(), 0.0f);
    for (int64_t at = 0; at < frames; at += slice) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(slice, frames - at));
        m.process(left.data() + at, right.data() + at, n);
    }
    // Every test that renders through here also checks that both channels carry the same click.
    EXPECT_EQ(left, right);
    return left;
}

// The click a beat starts with: k samples after the beat, sin(k step) e^(-6k/length) level.
float clickSample(double rate, double freq, int32_t k, float level) {
    // The length is cut to whole samples: 35 ms is 1680 at 48000 Hz, and 1543.5 becomes 1543 at
    // 44100 Hz.
    const int32_t length = static_cast<int32_t>(0.035 * rate);
    if (k >= length) return 0.0f;
    return static_cast<float>(std::sin(k * 2.0 * vn::kPi * freq / rate) * std::exp(-6.0 * k / length) *
                              level);
}

// First sample at or after beat k: ceil(k * 60 * rate / bpm), in whole numbers.
int64_t expectedBeat(int64_t k, int64_t rate, int64_t bpm) {
    // Adding bpm - 1 before the division rounds up without floating point. At 44100 Hz and 97 bpm,
    // beat 1 is due at 2646000 / 97 = 27278.35, so it lands on sample 27279.
    return (k * 60 * rate + bpm - 1) / bpm;
}

// Rate and tempo are whole numbers so that the expected beats can be computed exactly.
struct GridCase {
    int64_t rate;
    int64_t bpm;
    int32_t slice;
};

class ClickGrid : public ::testing::TestWithParam<GridCase> {};

// Over ten minutes every beat starts on the first sample at or after its ideal time. The onsets are
// read from the sound: the click starts at phase 0, so its first non-zero sample follows the beat.
TEST_P(ClickGrid, BeatsLandOnTheirSampleForMinutes) {
    const GridCase c = GetParam();
    vn::Metronome m;
    m.setSampleRate(static_cast<double>(c.rate));
    m.configure(4, true, static_cast<double>(c.bpm), 1.0f);
    m.start();
    const int64_t frames = c.rate * 600;
    std::vector<float> left(static_cast<size_t>(c.slice)), right(left.size());
    int64_t k = 0, misses = 0;
    // Kept across slices, so a click that runs over a slice boundary is not taken for a new onset.
    float previous = 0.0f;
    for (int64_t at = 0; at < frames; at += c.slice) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(c.slice, frames - at));
        // The click is added to what the buffers hold, so the sound of the previous slice has to
        // be cleared.
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        m.process(left.data(), right.data(), n);
        for (int32_t i = 0; i < n; ++i) {
            if (left[i] != 0.0f && previous == 0.0f) {
                // The click's first sample is sin(0) = 0, so the first sample that can be heard is
                // one after the beat.
                const int64_t beatAt = at + i - 1;
                // The counter is reached only on a mismatch: each miss counts, but only the first
                // five are printed.
                if (beatAt != expectedBeat(k, c.rate, c.bpm) && misses++ < 5)
                    ADD_FAILURE() << "beat " << k << " at " << beatAt << ", expected "
                                  << expectedBeat(k, c.rate, c.bpm);
                ++k;
            }
            previous = left[i];
        }
    }
    EXPECT_EQ(misses, 0);
    // A beat that starts on the last sample shows no onset.
    int64_t beats = 0;
    while (expectedBeat(beats, c.rate, c.bpm) < frames - 1)
        ++beats;
    EXPECT_EQ(k, beats);
    // Beats count from 0, so the last one is beats - 1: at 48000 Hz and 120 bpm there are 1200
    // onsets and the status shows 1199. A beat on the very last sample has begun without being
    // heard, and then the status is one higher.
    EXPECT_EQ(m.status().beat, beats - (expectedBeat(beats, c.rate, c.bpm) == frames - 1 ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(Tempos, ClickGrid,
                         ::testing::Values(GridCase{48000, 120, 1024}, GridCase{48000, 90, 64},
                                           GridCase{44100, 97, 333}, GridCase{44100, 133, 1024},
                                           GridCase{96000, 71, 512}, GridCase{44100, 37, 1000},
                                           GridCase{48000, 300, 7}),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ: the first case becomes 48000Hz_120bpm_slice1024.
                             const GridCase& c = info.param;
                             return std::to_string(c.rate) + "Hz_" + std::to_string(c.bpm) + "bpm_slice" +
                                    std::to_string(c.slice);
                         });

// The published beat changes on exactly the sample the tempo gives, one sample per slice.
TEST(Click, PublishedBeatFollowsTheGridSampleBySample) {
    vn::Metronome m;
    m.setSampleRate(44100);
    m.configure(3, false, 59, 0.3f);
    m.start();
    float l = 0, r = 0;
    // The status shows -1 until the first slice has run, so beat 0 is checked too and must appear
    // at sample 0.
    int64_t last = -1;
    for (int64_t i = 0; i < 44100 * 240; ++i) {
        m.process(&l, &r, 1);
        const int64_t beat = m.status().beat;
        if (beat != last) {
            // Beats must come one by one; a skipped number fails before its time is compared.
            ASSERT_EQ(beat, last + 1);
            ASSERT_EQ(i, expectedBeat(beat, 44100, 59)) << "beat " << beat;
            last = beat;
        }
    }
    EXPECT_EQ(l, 0.0f) << "an inaudible click adds nothing";
    // 59 bpm for 240 s gives 236 beats, 0 to 235. Beat 236 would fall on the first sample after
    // the end.
    EXPECT_EQ(last, 235);
}

TEST(Click, AccentedFirstBeatThenLowerBeats) {
    struct Case {
        double rate;
        int32_t beatsPerBar;
    };
    for (const Case c : {Case{48000, 4}, Case{44100, 4}, Case{48000, 1}, Case{44100, 3}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.beatsPerBar << " beats per bar");
        vn::Metronome m;
        m.setSampleRate(c.rate);
        m.configure(c.beatsPerBar, true, 240, 0.5f);
        m.start();
        // At 240 bpm a beat comes every 0.25 s, so 2.1 s holds the eight checked beats with their
        // whole clicks.
        const std::vector<float> out = render(m, static_cast<int64_t>(c.rate * 2.1), 256);
        const int32_t length = static_cast<int32_t>(0.035 * c.rate);
        EXPECT_EQ(length, c.rate == 48000 ? 1680 : 1543);
        for (int64_t beat = 0; beat < 8; ++beat) {
            const int64_t at = static_cast<int64_t>(std::ceil(beat * 60 * c.rate / 240));
            const double freq = beat % c.beatsPerBar == 0 ? 1760.0 : 1175.0;
            // The 10 samples past the click check that it ends in silence.
            for (int32_t k = 0; k < length + 10; ++k)
                ASSERT_NEAR(out[at + k], clickSample(c.rate, freq, k, 0.5f), 1e-6f)
                    << "beat " << beat << " sample " << k;
        }
    }
}

TEST(Click, ClickSoundsLikeADecayingTone) {
    vn::Metronome m;
    m.configure(4, true, 120, 1.0f);
    m.start();
    // No sample rate was set: 1680 samples are one whole click at the default 48000 Hz, which
    // these numbers rely on.
    const std::vector<float> out = render(m, 1680, 1680);
    // Peak near full level at the start, about -52 dB by the end, and 1760 Hz by its zero crossings.
    float early = 0, late = 0;
    int crossings = 0;
    for (int i = 0; i < 1680; ++i) {
        if (i < 100) early = std::max(early, std::fabs(out[i]));
        if (i > 1600) late = std::max(late, std::fabs(out[i]));
        if (i > 0 && (out[i - 1] < 0) != (out[i] < 0)) ++crossings;
    }
    EXPECT_GT(early, 0.8f);
    // The late window opens at k = 1601, where the decay e^(-6 * 1601 / 1680) is about -50 dB; the
    // full -52 dB is reached only at the very end.
    EXPECT_NEAR(20 * std::log10(late / early), -50.0, 3.0);
    // A cycle crosses zero twice. 1760 Hz for 35 ms is 61.6 cycles, or 123 crossings, which reads
    // back as 1757 Hz; one crossing more or less shifts it by about 14 Hz.
    EXPECT_NEAR(crossings / 2.0 / 0.035, 1760.0, 30.0);
}

TEST(Click, StartWhileRunningRestartsAtAnAccentedBeatZero) {
    vn::Metronome m;
    m.configure(4, true, 100, 1.0f);
    m.start();
    // At 100 bpm a beat lasts 28800 samples, so 48500 is 19700 samples into beat 1 and its click
    // has ended.
    render(m, 48000 + 500, 500); // into beat 1, past its click
    EXPECT_EQ(m.status().beat, 1);
    m.start();
    const std::vector<float> out = render(m, 100, 100);
    EXPECT_EQ(m.status().beat, 0);
    for (int k = 0; k < 100; ++k)
        ASSERT_NEAR(out[k], clickSample(48000, 1760, k, 1.0f), 1e-6f);
}

TEST(Click, StatusAcrossStartAndStop) {
    vn::Metronome m;
    vn_click_status s = m.status();
    EXPECT_EQ(s.running, 0);
    EXPECT_EQ(s.beat, -1);
    EXPECT_EQ(s.bpm, 90.0);

    m.start();
    EXPECT_EQ(m.status().beat, -1) << "before the first slice";
    render(m, 32000 + 8000, 1000); // 90 bpm: a beat every 32000 samples
    s = m.status();
    EXPECT_EQ(s.running, 1);
    EXPECT_EQ(s.beat, 1);
    // 40000 samples are one beat of 32000 and 8000 more, a quarter of the next.
    EXPECT_DOUBLE_EQ(s.beatPhase, 0.25);

    m.stop();
    const std::vector<float> out = render(m, 40000, 1000);
    s = m.status();
    EXPECT_EQ(s.running, 0);
    EXPECT_EQ(s.beat, -1);
    EXPECT_DOUBLE_EQ(s.beatPhase, 0.25) << "a stopped click keeps its phase";
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

TEST(Click, TempoChangeCountsFromTheNextBeat) {
    vn::Metronome m;
    m.configure(4, false, 120, 0.3f); // 24000 samples per beat
    m.start();
    render(m, 12000, 1000);
    // The change comes halfway through beat 0, which still ends at 24000 as first planned. The new
    // length applies from there: 24000 + 48000 = 72000.
    m.configure(4, false, 60, 0.3f); // 48000 samples per beat
    std::vector<int64_t> starts;
    float l = 0, r = 0;
    int64_t last = m.status().beat;
    for (int64_t i = 12000; i < 200000; ++i) {
        m.process(&l, &r, 1);
        if (m.status().beat != last) {
            last = m.status().beat;
            starts.push_back(i);
        }
        const double phase = m.status().beatPhase;
        // The phase has to stay in range through the change too, while the running beat and the
        // new tempo have different lengths.
        ASSERT_GE(phase, 0.0);
        ASSERT_LE(phase, 1.0);
    }
    EXPECT_EQ(starts, (std::vector<int64_t>{24000, 72000, 120000, 168000}));
}

TEST(Click, ConfigureClampsAndIgnoresNaN) {
    vn::Metronome m;
    // Each value is out of range: 0 beats becomes 1, 20 bpm becomes 30 and level 1.5 becomes 1.
    m.configure(0, true, 20, 1.5f);
    EXPECT_EQ(m.status().bpm, 30.0);
    m.configure(13, true, std::nan(""), std::nanf(""));
    EXPECT_EQ(m.status().bpm, 30.0) << "a NaN tempo keeps the previous one";
    // Infinity is clamped to the top tempo like any value that is too high; only NaN keeps the old
    // one.
    m.configure(4, true, INFINITY, 0.25f);
    EXPECT_EQ(m.status().bpm, 300.0);

    // The clamped level and the kept beats: with 1 beat per bar and level 1 every beat is an
    // accented full-level click; 13 beats clamp to 12, and a NaN level keeps 0.25.
    m.configure(0, true, 120, 1.5f);
    m.start();
    std::vector<float> out = render(m, 24000 + 50, 1024);
    for (int k = 0; k < 50; ++k)
        ASSERT_NEAR(out[24000 + k], clickSample(48000, 1760, k, 1.0f), 1e-6f);

    m.configure(13, true, 120, 0.25f);
    m.configure(13, true, 120, std::nanf(""));
    m.start();
    out = render(m, 12 * 24000 + 50, 1024);
    for (int k = 0; k < 50; ++k) {
        // Beat 11 is the last of a 12-beat bar and beat 12 the next accent. With 13 beats kept,
        // beat 12 would sound at the lower pitch.
        ASSERT_NEAR(out[11 * 24000 + k], clickSample(48000, 1175, k, 0.25f), 1e-6f);
        ASSERT_NEAR(out[12 * 24000 + k], clickSample(48000, 1760, k, 0.25f), 1e-6f);
    }
}

TEST(Click, ProcessDoesNotAllocate) {
    FV_REQUIRE_ALLOCATION_HOOKS();
    vn::Metronome m;
    m.configure(4, true, 180, 0.5f);
    std::vector<float> l(1024), r(1024);
    // Starts counting before start(), so starting and the tempo change halfway through must do
    // without allocation as well.
    vn::test::AllocationGuard guard;
    m.start();
    for (int i = 0; i < 200; ++i) {
        if (i == 100) m.configure(3, true, 97, 0.5f);
        m.process(l.data(), r.data(), 1024);
    }
    EXPECT_EQ(guard.count(), 0u);
}

} // namespace

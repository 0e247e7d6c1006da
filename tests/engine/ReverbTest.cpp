/*
 * Drives vn::Reverb with clicks, notes and silence and measures tail decay, onset, brightness,
 * stereo width, clearing and reset. The tests of the sound itself go through clickResponse, which
 * builds a fresh unit, opens its input with silence and returns the samples after a click for
 * firstSound, lowMids or decayTime to measure. The tests of switching off, silence and reset call
 * run on units of their own. prepare comes before any run, and run hands over the parameters ahead
 * of each block.
 */
#include "dsp/Reverb.h"

#include "EffectSignals.h"

#include <gtest/gtest.h>

#include "dsp/Biquad.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 64;

struct Settings {
    int32_t type;
    // Decay is in seconds and predelay in milliseconds; mix and tone stay within 0 to 1 here. The
    // tests fill this by position, so reordering the fields would silently swap values.
    float mix, decay, predelayMs, tone;
};

struct Stereo {
    std::vector<float> left, right;
};

// Runs a mono input through the reverb, parameters handed over once per block as the chain does.
Stereo run(vn::Reverb& r, const std::vector<float>& x, const Settings& s, bool on = true) {
    Stereo out{x, x};
    for (size_t at = 0; at < x.size(); at += kBlock) {
        r.setParams(on, s.type, s.mix, s.decay, s.predelayMs, s.tone);
        r.process(out.left.data() + at, out.right.data() + at,
                  static_cast<int32_t>(std::min<size_t>(kBlock, x.size() - at)));
    }
    return out;
}

// The wet response to a click fed once the input fade has opened.
Stereo clickResponse(const Settings& s, size_t length, size_t at = 2400) {
    vn::Reverb r;
    r.prepare(kRate);
    std::vector<float> x(at + length, 0.0f);
    x[at] = 1.0f;
    Stereo y = run(r, x, s);
    // Cuts up to and including the click, so the dry sample cannot pass for reverb and index 0 is
    // one sample after the click.
    y.left.erase(y.left.begin(), y.left.begin() + static_cast<long>(at) + 1);
    y.right.erase(y.right.begin(), y.right.begin() + static_cast<long>(at) + 1);
    return y;
}

size_t firstSound(const Stereo& y) {
    for (size_t i = 0; i < y.left.size(); ++i)
        if (y.left[i] != 0.0f || y.right[i] != 0.0f) return i;
    return y.left.size();
}

// The band the damping leaves alone, where the tail must follow the set decay exactly.
Stereo lowMids(Stereo y) {
    // Two equal second-order sections in a row double the slope at each edge. They are built anew
    // per channel, so no filter state passes from left to right.
    for (auto* channel : {&y.left, &y.right}) {
        vn::Biquad sections[4];
        sections[0].highpass(kRate, 200, 0.707);
        sections[1] = sections[0];
        sections[2].lowpass(kRate, 600, 0.707);
        sections[3] = sections[2];
        for (auto& b : sections)
            b.processBlock(channel->data(), static_cast<int32_t>(channel->size()));
    }
    return y;
}

// Time for the tail to fall by 60 dB, from a straight-line fit of its level in 20 ms steps between 5 dB
// and 35 dB below its loudest step.
double decayTime(const Stereo& y) {
    const size_t step = 960;
    std::vector<double> db;
    for (size_t at = 0; at + step <= y.left.size(); at += step) {
        double e = 0;
        for (size_t i = at; i < at + step; ++i)
            e += double(y.left[i]) * y.left[i] + double(y.right[i]) * y.right[i];
        // The tiny offset turns a silent step into -300 dB instead of minus infinity.
        db.push_back(10 * std::log10(e + 1e-30));
    }
    const size_t top = size_t(std::max_element(db.begin(), db.end()) - db.begin());
    double st = 0, sd = 0, stt = 0, std_ = 0;
    int count = 0;
    for (size_t k = top; k < db.size(); ++k) {
        // Skipping the first 5 dB keeps the onset out of the fit. The first step more than 35 dB
        // down ends it, so later ripples back above that level do not count.
        if (db[k] > db[top] - 5) continue;
        if (db[k] < db[top] - 35) break;
        const double t = k * step / kRate;
        st += t;
        sd += db[k];
        stt += t * t;
        std_ += t * db[k];
        ++count;
    }
    // Least-squares slope, which needs at least two steps in the window. A slope of -30 dB per
    // second gives 60 / 30 = 2 s.
    const double slope = (count * std_ - st * sd) / (count * stt - st * st); // dB per second
    return -60.0 / slope;
}

TEST(Reverb, TailDecaysWithTheSetTime) {
    const struct {
        int32_t type;
        float decay;
    } cases[] = {{vn::Reverb::kRoom, 0.8f},
                 {vn::Reverb::kHall, 2.0f},
                 {vn::Reverb::kPlate, 1.5f},
                 {vn::Reverb::kSpring, 1.0f},
                 {vn::Reverb::kCathedral, 4.0f}};
    for (const auto& c : cases) {
        // A length of 0.8 times the decay lets the tail fall by about 48 dB, enough to pass the 35
        // dB where the fit ends.
        const Stereo y = clickResponse({c.type, 1.0f, c.decay, 0.0f, 1.0f}, size_t(c.decay * kRate * 0.8));
        EXPECT_NEAR(decayTime(lowMids(y)), c.decay, 0.08 * c.decay) << "type " << c.type;
        // Damping shortens the tail at the top, never lengthens it.
        EXPECT_LT(decayTime(y), 1.02 * c.decay) << "type " << c.type;
    }
}

TEST(Reverb, DecayBelowATenthOfASecondIsATenth) {
    const Stereo a = clickResponse({vn::Reverb::kRoom, 1.0f, 0.05f, 10.0f, 0.5f}, 9600);
    const Stereo b = clickResponse({vn::Reverb::kRoom, 1.0f, 0.1f, 10.0f, 0.5f}, 9600);
    EXPECT_EQ(a.left, b.left);
    // Keeps the equality above from passing merely because both responses are silent.
    EXPECT_GT(fxtest::peak(a.left), 0.01);
}

TEST(Reverb, PredelayMovesTheOnsetAndZeroStillDelaysOneSample) {
    const Settings s{vn::Reverb::kHall, 1.0f, 1.5f, 0.0f, 0.5f};
    const size_t none = firstSound(clickResponse(s, 9600));
    Settings one = s;
    one.predelayMs = 1000.0f / 48000.0f;
    EXPECT_EQ(firstSound(clickResponse(one, 9600)), none);
    Settings hundred = s;
    hundred.predelayMs = 100.0f;
    // The lines' slow modulation may move the onset by a sample.
    EXPECT_NEAR(double(firstSound(clickResponse(hundred, 14400))), double(none + 4800 - 1), 2.0);
}

TEST(Reverb, LargerTypesAnswerLater) {
    // The first echo comes back after the shortest line: 1153 samples at 48 kHz times the type's size.
    const struct {
        int32_t type;
        double size;
    } cases[] = {{vn::Reverb::kRoom, 0.55},
                 {vn::Reverb::kHall, 1.35},
                 {vn::Reverb::kPlate, 0.8},
                 {vn::Reverb::kSpring, 0.5},
                 {vn::Reverb::kCathedral, 1.55}};
    for (const auto& c : cases) {
        const size_t onset = firstSound(clickResponse({c.type, 1.0f, 2.0f, 0.0f, 0.5f}, 4800));
        // Room gives 0.55 * 1153 + 6 = 640.15, so indexes 639 to 642 pass.
        EXPECT_NEAR(double(onset), c.size * 1153 + 6, 2.0) << "type " << c.type;
    }
}

TEST(Reverb, ToneBrightensTheTail) {
    // Level above 5 kHz against the level below 600 Hz, in the tail after 0.3 s.
    auto brightness = [](float tone) {
        const Stereo y = clickResponse({vn::Reverb::kHall, 1.0f, 2.0f, 0.0f, tone}, 28800);
        std::vector<float> high(y.left.begin() + 14400, y.left.end()), low = high;
        vn::Biquad h[2], l[2];
        h[0].highpass(kRate, 5000, 0.707);
        h[1] = h[0];
        l[0].lowpass(kRate, 600, 0.707);
        l[1] = l[0];
        for (int k = 0; k < 2; ++k) {
            h[k].processBlock(high.data(), static_cast<int32_t>(high.size()));
            l[k].processBlock(low.data(), static_cast<int32_t>(low.size()));
        }
        return fxtest::toDb(fxtest::rms(high, 2400) / fxtest::rms(low, 2400));
    };
    const double dark = brightness(0.0f), mid = brightness(0.5f), bright = brightness(1.0f);
    EXPECT_GT(mid - dark, 10.0);
    EXPECT_GT(bright - mid, 5.0);
}

TEST(Reverb, SidesAreDecorrelated) {
    const Stereo y = clickResponse({vn::Reverb::kHall, 1.0f, 2.0f, 0.0f, 0.5f}, 48000);
    double lr = 0, ll = 0, rr = 0;
    for (size_t i = 0; i < y.left.size(); ++i) {
        lr += double(y.left[i]) * y.right[i];
        ll += double(y.left[i]) * y.left[i];
        rr += double(y.right[i]) * y.right[i];
    }
    // Normalised correlation: 1 for identical sides, as a mono copy would give, and near 0 for
    // unrelated ones. The sign is dropped, so inverted sides fail too.
    EXPECT_LT(std::fabs(lr / std::sqrt(ll * rr)), 0.3);
}

TEST(Reverb, SwitchedOffTheTailRingsOutThenTheUnitClears) {
    vn::Reverb r;
    r.prepare(kRate);
    const Settings s{vn::Reverb::kHall, 0.5f, 1.0f, 20.0f, 0.6f};
    run(r, fxtest::chord(kRate, 24000), s);

    // Off: no new input is taken, the tail keeps sounding.
    const std::vector<float> next = fxtest::pluck(440, kRate, 9600);
    const Stereo tail = run(r, next, s, false);
    double added = 0;
    // Output minus input is what the reverb adds. A sum above 1 over 4800 samples means more than
    // about 0.0002 a sample on average.
    for (size_t i = 0; i < 4800; ++i)
        added += std::fabs(tail.left[i] - next[i]);
    EXPECT_GT(added, 1.0);
    EXPECT_FALSE(r.isCleared());

    // A 1 s decay falls below 1e-5 well within 2 s; half a second later the unit clears.
    size_t at = 0;
    std::vector<float> l(kBlock, 0.0f), rr(kBlock, 0.0f);
    // The 5 s limit makes a unit that fails to clear end in a failed check, not an endless loop.
    while (!r.isCleared() && at < size_t(5 * kRate)) {
        r.setParams(false, s.type, s.mix, s.decay, s.predelayMs, s.tone);
        r.process(l.data(), rr.data(), kBlock);
        at += kBlock;
    }
    EXPECT_TRUE(r.isCleared());
    EXPECT_GT(at, size_t(1.0 * kRate));
    EXPECT_LT(at, size_t(2.6 * kRate));

    const std::vector<float> x = fxtest::chord(kRate, 4800);
    const Stereo passed = run(r, x, s, false);
    EXPECT_EQ(passed.left, x);
    EXPECT_EQ(passed.right, x);
}

TEST(Reverb, StaysOnWhileOnEvenInSilence) {
    vn::Reverb r;
    r.prepare(kRate);
    // Two seconds is four times the half second of quiet after which a switched-off unit clears,
    // so staying uncleared here depends on the on flag.
    run(r, std::vector<float>(kRate * 2, 0.0f), {vn::Reverb::kRoom, 0.3f, 0.5f, 0.0f, 0.5f});
    EXPECT_FALSE(r.isCleared());
}

TEST(Reverb, SilenceStaysSilentInEveryType) {
    for (int32_t type = 0; type < 5; ++type) {
        vn::Reverb r;
        r.prepare(kRate);
        const Stereo y = run(r, std::vector<float>(24000, 0.0f), {type, 1.0f, 10.0f, 50.0f, 1.0f});
        EXPECT_EQ(fxtest::peak(y.left) + fxtest::peak(y.right), 0.0) << "type " << type;
    }
}

TEST(Reverb, ResetSoundsLikeAFreshUnit) {
    for (int32_t type = 0; type < 5; ++type) {
        const Settings s{type, 0.4f, 1.2f, 15.0f, 0.6f};
        vn::Reverb used, fresh;
        used.prepare(kRate);
        fresh.prepare(kRate);
        // Very different settings and 9000 samples, ending in a block of 40, leave tail and
        // parameter state behind that reset must wipe without another prepare.
        run(used, fxtest::chord(kRate, 9000), {type, 0.9f, 5.0f, 40.0f, 0.2f});
        used.reset();
        const std::vector<float> x = fxtest::pluck(147, kRate, 12000);
        const Stereo a = run(used, x, s), b = run(fresh, x, s);
        EXPECT_EQ(a.left, b.left) << "type " << type;
        EXPECT_EQ(a.right, b.right) << "type " << type;
    }
}

} // namespace

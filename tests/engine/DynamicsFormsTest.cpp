// The compressor's block form against its sample-by-sample form (within rounding, and no less accurate
// than it against a long double reference), and the decibel conversions its gain computer uses in place
// of the library's float log10 and pow.
#include "LanePaths.h"
#include "ToneTools.h"
#include "dsp/Compressor.h"
#include "dsp/Decibels.h"
#include "dsp/Formulas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace tone;

// Within half a unit in the last place (and a hair) of the value worked out in double.
bool isNearest(float got, double exact) {
    // Stepping towards twice the value moves away from zero for either sign, so ulp is the gap to
    // the next larger magnitude. Near 1.0 that gap is 2^-23, which allows an error of about 6e-8.
    // If the nearest float is zero the gap is zero too, and only an exact match passes.
    const float nearest = static_cast<float>(exact);
    const double ulp = std::fabs(static_cast<double>(std::nextafter(nearest, 2 * nearest)) - nearest);
    return std::fabs(got - exact) <= 0.5 * ulp * (1 + 1e-6);
}

TEST(Decibels, RoundToTheNearestFloatOverTheLevelsInUse) {
    // Envelopes from the compressor's floor of 1e-9 up past full scale, two million of them spread
    // evenly in decibels.
    constexpr int kSteps = 2000000;
    for (int i = 0; i <= kSteps; ++i) {
        // The exponent runs from -9 to 1.5, so x ends near 31.6, or +30 dB, in steps of about
        // 0.0001 dB.
        const float x = static_cast<float>(std::pow(10.0, -9.0 + 10.5 * i / kSteps));
        ASSERT_TRUE(isNearest(vn::log10Of(x), std::log10(static_cast<double>(x)))) << x;
    }
    // Gains from -130 to +40 dB.
    for (int i = 0; i <= kSteps; ++i) {
        const float db = -130.0f + 170.0f * static_cast<float>(i) / kSteps;
        // The division by 20 is done in float here before widening, so its rounding is part of the
        // expected value and only the power itself is judged.
        ASSERT_TRUE(isNearest(vn::dbToGainOf(db), std::pow(10.0, static_cast<double>(db / 20.0f)))) << db;
    }
    // Outside the series' ranges the library answers.
    const float inf = std::numeric_limits<float>::infinity();
    // These compare for exact equality, infinities included. NaN never equals itself, so it needs
    // isnan. The last three hold whole powers of ten to exact results.
    EXPECT_EQ(vn::log10Of(0.0f), -inf);
    EXPECT_EQ(vn::log10Of(1e35f), std::log10(1e35f));
    EXPECT_TRUE(std::isnan(vn::log10Of(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(vn::exp10Of(31.0f), std::pow(10.0f, 31.0f));
    EXPECT_EQ(vn::exp10Of(-inf), 0.0f);
    EXPECT_EQ(vn::log10Of(1000.0f), 3.0f);
    EXPECT_EQ(vn::exp10Of(0.0f), 1.0f);
    EXPECT_EQ(vn::exp10Of(2.0f), 100.0f);
}

TEST(Decibels, FourLanesMatchTheScalarFormsBitForBit) {
    // Comparing bytes is stricter than ==, which would accept -0 for +0, and it also lets
    // identical NaNs match.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int i = 0; i <= 200000; ++i) {
        const float x = static_cast<float>(std::pow(10.0, -9.5 + 11.0 * i / 200000));
        // The last lane leaves the series' range now and then, sending all four to the scalar forms.
        const vn::lanes::Float4 v{x, 0.37f * x, 3.1f * x, i % 1000 == 0 ? 0.0f : 1.7f * x};
        const vn::lanes::Float4 logs = vn::lanes::log10Of(v);
        // The same inputs serve as decibels. Small ones give gains near 1, while the third lane
        // reaches about 98 at the top of the sweep, or nearly -5900 dB, a gain too small for a
        // float to hold.
        const vn::lanes::Float4 db = vn::lanes::splat(-60.0f) * v;
        const vn::lanes::Float4 gains = vn::lanes::dbToGainOf(db);
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(same(logs[k], vn::log10Of(v[k]))) << v[k];
            ASSERT_TRUE(same(gains[k], vn::dbToGainOf(db[k]))) << db[k];
        }
    }
}

#if VN_HAVE_WIDE
// Eight lanes' logarithms and gains, in code built for AVX2 as the compressor's is.
VN_WIDE void eightLanes(const float* x, const float* db, float* logs, float* gains) {
    // Plain arrays of eight floats go in and out, so a caller that is not built for AVX2 never
    // handles a Float8 itself. The caller must have checked the processor first.
    vn::lanes::store(logs, vn::lanes::log10Of(vn::lanes::load<vn::lanes::Float8>(x)));
    vn::lanes::store(gains, vn::lanes::dbToGainOf(vn::lanes::load<vn::lanes::Float8>(db)));
}

TEST(Decibels, EightLanesMatchTheScalarFormsBitForBit) {
    // This has to come before the first call to eightLanes, whose instructions would fault on a
    // processor without AVX2.
    if (!vn::lanes::processorHasAvx2()) GTEST_SKIP() << "no AVX2 here";
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int i = 0; i <= 200000; ++i) {
        const float x = static_cast<float>(std::pow(10.0, -9.5 + 11.0 * i / 200000));
        // One lane leaves the series' ranges now and then, sending all eight to the scalar forms.
        const float v[8] = {x,        0.37f * x, 3.1f * x,   1e-3f * x,
                            7.0f * x, 0.9f * x,  0.011f * x, i % 1000 == 0 ? 0.0f : 1.7f * x};
        float db[8], logs[8], gains[8];
        // Lane 3 drops by a further 700 dB every 997th step, while the last lane's zero comes
        // every 1000th. The two coincide only at i = 0, so each departure is also tried without
        // the other.
        for (int k = 0; k < 8; ++k)
            db[k] = -60.0f * v[k] + (i % 997 == 0 && k == 3 ? -700.0f : 0.0f);
        eightLanes(v, db, logs, gains);
        for (int k = 0; k < 8; ++k) {
            ASSERT_TRUE(same(logs[k], vn::log10Of(v[k]))) << v[k];
            ASSERT_TRUE(same(gains[k], vn::dbToGainOf(db[k]))) << db[k];
        }
    }
}
#endif

// The compressor as it ran a sample at a time, the gain computer's log10 and decibel-to-gain swappable:
// with the library's float forms it is the old unit, with the nearest-float forms what the block form
// must match bit for bit.
struct ReferenceCompressor {
    bool nearest = true;
    double rate = kHighRate;
    // reset() rewrites only gain. The rest of this state starts from these initializers, so a
    // fresh run needs a fresh object.
    float envelope = 0, reductionDb = 0, gain = 1, gainStep = 0, limiterGain = 1;
    float envAttack = 0, envRelease = 0, reductionAttack = 0, reductionRelease = 0, limiterRelease = 0;
    float thresholdDb = 0, ratio = 1, makeupDb = 0, blend = 1, ceiling = 1;
    int32_t countdown = 0;

    // Only the gain computer in process() goes through these two. setParams and reset call
    // vn::dbToGain in either mode, so both modes share the same starting gain and ceiling.
    float log10(float x) const { return nearest ? vn::log10Of(x) : std::log10(x); }
    float toGain(float db) const { return nearest ? vn::dbToGainOf(db) : vn::dbToGain(db); }

    void prepare() {
        envAttack = vn::smoothingCoeff(0.0003, rate);
        envRelease = vn::smoothingCoeff(0.06, rate);
        // The reduction moves once every 8 samples, so its coefficient covers 8 sample periods.
        // The envelope and limiter coefficients are applied at every sample.
        reductionRelease = static_cast<float>(1.0 - std::exp(-8.0 / (0.2 * rate)));
        limiterRelease = vn::smoothingCoeff(0.008, rate);
    }
    void setParams(float sustain, float attackMs, float levelDb, float mix) {
        // Sustain 0 gives a threshold of -14 dB at 3:1, and sustain 1 gives -42 dB at 12:1.
        const float t = -14.0f - 28.0f * sustain;
        const float r = 3.0f + 9.0f * sustain;
        thresholdDb = t;
        ratio = r;
        reductionAttack = static_cast<float>(1.0 - std::exp(-8.0 / (attackMs * 0.001 * rate)));
        // At sustain 0.5 and level 0 the threshold is -28 dB and the ratio 7.5, so the make-up is
        // 3.25 + 13.35 - 6.6, about 10 dB.
        makeupDb = 6.5f * sustain - 0.55f * t * (1.0f - 1.0f / r) - 6.6f + levelDb;
        // The limiter's ceiling is where a -6 dB input lands on the straight part of the curve
        // after make-up, plus 4 dB. At sustain 0.5 and level 0 that is 2.93 - 28 + 10 + 4, about
        // -11.1 dB.
        ceiling = vn::dbToGain((-6.0f - t) / r + t + makeupDb + 4.0f);
        blend = mix;
    }
    // Must follow setParams, which works out makeupDb. Starting at the make-up gain avoids an
    // opening ramp up or down from 1.
    void reset() { gain = vn::dbToGain(makeupDb); }
    void process(float* buffer, int32_t n) {
        const float t = thresholdDb;
        const float r = 1.0f - 1.0f / ratio;
        const float dry = 1.0f - blend, wet = blend;
        for (int32_t i = 0; i < n; ++i) {
            const float x = buffer[i];
            const float level = std::fabs(x);
            envelope += (level - envelope) * (level > envelope ? envAttack : envRelease);
            // The gain computer runs on one sample in 8: it sets 7 and the next seven samples
            // count down to 0. The count survives between calls, so cutting the signal into other
            // block lengths does not move these points.
            if (countdown == 0) {
                countdown = 7;
                // The floor keeps the logarithm finite on silence, where it reads -180 dB.
                const float over = 20.0f * log10(std::max(envelope, 1e-9f)) - t;
                float wanted = 0.0f;
                // The soft knee spans 3 dB either side of the threshold and meets both neighbours:
                // at over = 3 the quadratic gives r x 36 / 12 = 3r, the same as over x r, and at
                // -3 it gives 0.
                if (over >= 3.0f)
                    wanted = over * r;
                else if (over > -3.0f)
                    wanted = r * (over + 3.0f) * (over + 3.0f) / 12.0f;
                reductionDb +=
                    (wanted - reductionDb) * (wanted > reductionDb ? reductionAttack : reductionRelease);
                // An eighth of the distance is added on this sample and on each of the next seven,
                // so the gain reaches its target just before the next computation.
                gainStep = (toGain(makeupDb - reductionDb) - gain) / 8.0f;
            } else {
                --countdown;
            }
            gain += gainStep;
            const float y = gain * x;
            // The limiter clamps within the same sample, then drifts back towards 1. A silent
            // sample cannot divide by zero, because the ceiling is positive and so is never below
            // a peak of 0.
            const float peak = std::fabs(y);
            if (ceiling < limiterGain * peak)
                limiterGain = ceiling / peak;
            else
                limiterGain += (1.0f - limiterGain) * limiterRelease;
            // The dry part is the untouched input, so make-up, reduction and limiter act on the
            // wet part alone.
            buffer[i] = dry * x + wet * limiterGain * y;
        }
    }
};

// The same compressor worked out in long double, the reference both forms are measured against.
struct PreciseCompressor {
    using T = long double;
    double rate = kHighRate;
    T envelope = 0, reductionDb = 0, gain = 1, gainStep = 0, limiterGain = 1;
    // The smoothing coefficients stay float, computed just as in ReferenceCompressor. Rounding
    // them differently would change the time constants and show up as error in the forms under
    // test.
    float envAttack = 0, envRelease = 0, reductionAttack = 0, reductionRelease = 0, limiterRelease = 0;
    T thresholdDb = 0, ratio = 1, makeupDb = 0, blend = 1, ceiling = 1;
    int32_t countdown = 0;

    void prepare() {
        envAttack = vn::smoothingCoeff(0.0003, rate);
        envRelease = vn::smoothingCoeff(0.06, rate);
        reductionRelease = static_cast<float>(1.0 - std::exp(-8.0 / (0.2 * rate)));
        limiterRelease = vn::smoothingCoeff(0.008, rate);
    }
    void setParams(float sustain, float attackMs, float levelDb, float mix) {
        // The knobs arrive as the same floats the other form gets, and everything derived from
        // them is carried in long double.
        const T t = -14.0L - 28.0L * sustain;
        const T r = 3.0L + 9.0L * sustain;
        thresholdDb = t;
        ratio = r;
        reductionAttack = static_cast<float>(1.0 - std::exp(-8.0 / (attackMs * 0.001 * rate)));
        makeupDb = 6.5L * sustain - 0.55L * t * (1.0L - 1.0L / r) - 6.6L + levelDb;
        ceiling = std::pow(10.0L, ((-6.0L - t) / r + t + makeupDb + 4.0L) / 20.0L);
        blend = mix;
    }
    void reset() { gain = std::pow(10.0L, makeupDb / 20.0L); }
    void process(float* buffer, int32_t n) {
        const T t = thresholdDb;
        const T r = 1.0L - 1.0L / ratio;
        for (int32_t i = 0; i < n; ++i) {
            const T x = buffer[i];
            const T level = std::fabs(x);
            envelope += (level - envelope) * (level > envelope ? envAttack : envRelease);
            if (countdown == 0) {
                countdown = 7;
                // The steps mirror ReferenceCompressor's in the same order. A change to the curve
                // or the 8-sample schedule has to be made in both, or the measured errors stop
                // being rounding errors.
                const T over = 20.0L * std::log10(std::max(envelope, 1e-9L)) - t;
                T wanted = 0.0L;
                if (over >= 3.0L)
                    wanted = over * r;
                else if (over > -3.0L)
                    wanted = r * (over + 3.0L) * (over + 3.0L) / 12.0L;
                reductionDb +=
                    (wanted - reductionDb) * (wanted > reductionDb ? reductionAttack : reductionRelease);
                gainStep = (std::pow(10.0L, (makeupDb - reductionDb) / 20.0L) - gain) / 8.0L;
            } else {
                --countdown;
            }
            gain += gainStep;
            const T y = gain * x;
            const T peak = std::fabs(y);
            if (ceiling < limiterGain * peak)
                limiterGain = ceiling / peak;
            else
                limiterGain += (1.0L - limiterGain) * limiterRelease;
            // The full-precision sample is kept in out, and only the copy written to the buffer is
            // rounded to float.
            out.push_back((1.0L - blend) * x + blend * limiterGain * y);
            buffer[i] = static_cast<float>(out.back());
        }
    }
    // Grows with every process() call, so its indices match the signal's only if an object is used
    // for a single run.
    std::vector<long double> out;
};

struct Settings {
    float sustain, attackMs, levelDb, blend;
};

// Runs `unit` over x in blocks of `block` samples, the settings moving every few blocks.
template <class Unit> std::vector<float> run(Unit& unit, std::vector<float> x, int32_t block) {
    // The rows cover both ends of sustain, fast and slow attacks, levels either side of 0 dB and
    // blends down to fully dry.
    const Settings settings[] = {{0.5f, 5, 0, 1},     {1.0f, 0.5f, 12, 0.7f}, {0.1f, 40, -4, 1},
                                 {0.8f, 10, 0, 0.5f}, {0.0f, 50, -12, 1},     {1.0f, 1, 3, 0.0f}};
    int calls = 0;
    for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block), ++calls) {
        // Settings change every 97 calls, starting with the first. In blocks of 1 that is every 97
        // samples, one more than a multiple of 8, so successive changes land at different points
        // of the gain computer's cycle. In blocks of 512 it is every 49664 samples, so only the
        // first four rows are reached.
        if (calls % 97 == 0) {
            const Settings& s = settings[(calls / 97) % 6];
            unit.setParams(s.sustain, s.attackMs, s.levelDb, s.blend);
        }
        // The last block may be short: 150000 samples in blocks of 512 leave 496 for the end.
        unit.process(x.data() + at,
                     static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), x.size() - at)));
    }
    return x;
}

// Plucks at a playing level and hot enough to drive the limiter hard, with a pause between.
std::vector<float> signal(double peak) {
    std::vector<float> x = pluck(110, kHighRate, 60000, peak, 0.05);
    // Pads the first pluck with 30000 samples of silence, during which envelope, reduction and
    // limiter recover before the second, quieter note.
    x.resize(90000, 0.0f);
    const std::vector<float> second = pluck(196, kHighRate, 60000, 0.3 * peak, 0.2);
    x.insert(x.end(), second.begin(), second.end());
    return x;
}

// Max and root-mean-square error against the reference.
struct Errors {
    double max = 0, rms = 0;
};

Errors errors(const std::vector<float>& got, const std::vector<long double>& exact) {
    Errors e;
    for (size_t i = 0; i < got.size(); ++i) {
        // The subtraction happens in long double and only the difference is narrowed, so the
        // reference's extra precision is not lost. got must not be empty, since the mean divides
        // by its size.
        const double d = static_cast<double>(std::fabs(got[i] - exact[i]));
        e.max = std::max(e.max, d);
        e.rms += d * d;
    }
    e.rms = std::sqrt(e.rms / static_cast<double>(got.size()));
    return e;
}

TEST(CompressorForms, BlocksOfAnyLengthStayWithinRoundingOfTheSampleBySampleForm) {
    for (double peak : {0.5, 6.0}) {
        const std::vector<float> x = signal(peak);
        // Lengths 1 and 7 are shorter than the 8-sample gain cycle, 100 is not a multiple of it,
        // and 64 and 512 are.
        for (int32_t block : {1, 7, 64, 100, 512}) {
            PreciseCompressor precise;
            precise.prepare();
            // The same values as run()'s first row. They are needed here because reset() must see
            // the make-up gain before run() makes its first call.
            precise.setParams(0.5f, 5, 0, 1);
            precise.reset();
            run(precise, x, block);
            ReferenceCompressor ref;
            ref.prepare();
            ref.setParams(0.5f, 5, 0, 1);
            ref.reset();
            const std::vector<float> want = run(ref, x, block);
            // The sample-by-sample form's own error is the limit that the block form has to stay
            // within.
            const Errors old = errors(want, precise.out);
            double top = 0;
            for (float v : want)
                top = std::max(top, static_cast<double>(std::fabs(v)));
            std::vector<float> first;
            for (const bool wide : lanepaths::available()) {
                const lanepaths::Use path(wide);
                vn::Compressor unit;
                unit.prepare(kHighRate);
                const std::vector<float> got = run(unit, x, block);
                // Every path gives the same bits.
                if (first.empty()) first = got;
                ASSERT_EQ(0, std::memcmp(got.data(), first.data(), got.size() * sizeof(float)))
                    << lanepaths::name(wide) << " peak " << peak << " block " << block;
                const Errors now = errors(got, precise.out);
                double apart = 0;
                for (size_t i = 0; i < got.size(); ++i)
                    apart = std::max(apart, static_cast<double>(std::fabs(got[i] - want[i])));
                EXPECT_LE(now.max, old.max) << "peak " << peak << " block " << block;
                EXPECT_LE(now.rms, old.rms) << "peak " << peak << " block " << block;
                // The second bound follows from the two checks above: if both forms lie within
                // old.max of the reference, they can be at most twice that apart. The first
                // accepts a difference of a millionth of the loudest output, 120 dB below it.
                EXPECT_TRUE(apart <= 1e-6 * top || apart <= 2 * old.max)
                    << "peak " << peak << " block " << block << ": " << apart << " apart, old error "
                    << old.max << ", top " << top;
            }
        }
    }
}

TEST(CompressorForms, NearestFloatGainsStayWithinRoundingOfTheLibraryOnes) {
    for (double peak : {0.5, 6.0}) {
        const std::vector<float> x = signal(peak);
        ReferenceCompressor nearest, library;
        // The only difference between the two units, so any gap between their outputs comes from
        // the logarithm and gain conversions.
        library.nearest = false;
        for (ReferenceCompressor* unit : {&nearest, &library}) {
            unit->prepare();
            unit->setParams(0.5f, 5, 0, 1);
            unit->reset();
        }
        const std::vector<float> a = run(nearest, x, 512), b = run(library, x, 512);
        double top = 0, worst = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            top = std::max(top, std::fabs(static_cast<double>(b[i])));
            worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
        }
        // Guards the next check, which two silent outputs would pass with 0 <= 0.
        EXPECT_GT(top, 0.1);
        EXPECT_LE(worst, 1e-6 * top) << "peak " << peak;
    }
}

} // namespace

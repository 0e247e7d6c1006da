// The vector and polynomial forms the sound units use in place of the per-sample and library ones.
#include "LanePaths.h"
#include "dsp/Approx.h"
#include "dsp/Biquad.h"
#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Awkward inputs for a clipper: the knees, both zeros, tiny and huge values, infinities and NaN.
std::vector<float> clipperInputs() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> x = {0.0f,
                            -0.0f,
                            3.0f,
                            -3.0f,
                            std::nextafter(3.0f, 4.0f),
                            std::nextafter(-3.0f, -4.0f),
                            1e-30f,
                            -1e-30f,
                            1e30f,
                            -1e30f,
                            inf,
                            -inf,
                            std::numeric_limits<float>::quiet_NaN()};
    for (int i = -400; i <= 400; ++i)
        x.push_back(0.0123f * static_cast<float>(i));
    return x;
}

TEST(FastForms, BlockShapesMatchTheScalarFormsBitForBit) {
    const std::vector<float> inputs = clipperInputs();
    // Lengths that leave every possible tail after the four-lane part.
    for (size_t length : {inputs.size(), inputs.size() - 1, inputs.size() - 2, inputs.size() - 3}) {
        for (float gain : {1.0f, 6.0f, 0.37f}) {
            std::vector<float> block(inputs.begin(), inputs.begin() + static_cast<long>(length));
            vn::softClipBlock(block.data(), static_cast<int32_t>(length), gain);
            for (size_t i = 0; i < length; ++i)
                ASSERT_TRUE(sameBits(block[i], vn::softClip(inputs[i] * gain)))
                    << "input " << inputs[i] << " gain " << gain << " at " << i << " of " << length;
        }
    }
    for (float v : inputs) {
        const vn::lanes::Float4 four = vn::lanes::softClip(vn::lanes::splat(v));
        const vn::lanes::Float4 magnitude = vn::lanes::absolute(vn::lanes::splat(v));
        for (int lane = 0; lane < 4; ++lane) {
            ASSERT_TRUE(sameBits(four[lane], vn::softClip(v))) << v;
            ASSERT_TRUE(sameBits(magnitude[lane], std::fabs(v))) << v;
        }
    }
}

// The shapes the sound units run over blocks, each with the plain per-sample formula it must match.
TEST(FastForms, ShapeBlocksGiveTheScalarBitsOnEveryPath) {
    const std::vector<float> inputs = clipperInputs();
    std::vector<float> other(inputs.size());
    for (size_t i = 0; i < other.size(); ++i)
        other[i] = 0.01f * static_cast<float>(i % 37) - 0.2f;
    constexpr float g = 2.5f;
    struct Case {
        const char* what;
        void (*block)(float*, const float*, int32_t);
        float (*plain)(float, float);
    };
    const Case cases[] = {
        {"softClipBlock", [](float* b, const float*, int32_t n) { vn::softClipBlock(b, n, g); },
         [](float x, float) { return vn::softClip(x * g); }},
        {"asymmetric stage",
         [](float* b, const float*, int32_t n) {
             vn::shapeBlock(
                 b, n, [](auto x) __attribute__((always_inline)) {
                     const auto r = x * g;
                     const auto positive = r >= 0.0f;
                     const auto s = vn::lanes::softClip(positive ? r : 0.625f * r);
                     return positive ? s : 1.6f * s;
                 });
         },
         [](float x, float) {
             const float r = x * g;
             return r >= 0.0f ? vn::softClip(r) : 1.6f * vn::softClip(0.625f * r);
         }},
        {"clean plus clipped",
         [](float* b, const float* c, int32_t n) {
             vn::shapeBlock(
                 b, n, [](auto x, auto clean) __attribute__((always_inline)) {
                     return clean + 0.55f * vn::lanes::softClip(x * g);
                 },
                 c);
         },
         [](float x, float clean) { return clean + 0.55f * vn::softClip(x * g); }},
    };
    for (bool wide : lanepaths::available()) {
        const lanepaths::Use path(wide);
        for (const Case& c : cases) {
            for (size_t length : {size_t{1}, size_t{3}, size_t{64}, size_t{129}, inputs.size()}) {
                // Every start in the first eight, so each input meets every lane and the tails.
                for (size_t start = 0; start < 8; ++start) {
                    const size_t m = std::min(length, inputs.size() - start);
                    std::vector<float> block(inputs.begin() + static_cast<long>(start),
                                             inputs.begin() + static_cast<long>(start + m));
                    c.block(block.data(), other.data() + start, static_cast<int32_t>(m));
                    for (size_t i = 0; i < m; ++i)
                        ASSERT_TRUE(sameBits(block[i], c.plain(inputs[start + i], other[start + i])))
                            << lanepaths::name(wide) << ", " << c.what << ": input " << inputs[start + i]
                            << " at " << i << " of " << m;
                }
            }
        }
    }
}

TEST(FastForms, BiquadLanesRunTwoSectionsAsTheScalarSectionsDo) {
    vn::Biquad a, b;
    a.peak(384000.0, 500.0, 0.7, 6.0);
    b.highShelf(384000.0, 3000.0, 0.7, -4.0);
    vn::Biquad scalarA = a, scalarB = b;
    vn::BiquadLanes lanes(a, b);
    for (int i = 0; i < 2000; ++i) {
        const float x = std::sin(0.01f * static_cast<float>(i)) + (i == 700 ? 5.0f : 0.0f);
        const vn::BiquadLanes::Float2 y = lanes.process(vn::BiquadLanes::Float2{x, -0.5f * x});
        ASSERT_TRUE(sameBits(y[0], scalarA.process(x))) << i;
        ASSERT_TRUE(sameBits(y[1], scalarB.process(-0.5f * x))) << i;
    }
    lanes.storeTo(a, b);
    EXPECT_EQ(a.s1, scalarA.s1);
    EXPECT_EQ(a.s2, scalarA.s2);
    EXPECT_EQ(b.s1, scalarB.s1);
    EXPECT_EQ(b.s2, scalarB.s2);
}

// Within half a unit in the last place (and a hair) of the value worked out in double.
void expectNearest(float got, double exact, const char* what, float x) {
    const float nearest = static_cast<float>(exact);
    const double ulp = std::fabs(static_cast<double>(std::nextafter(nearest, 2 * nearest)) - nearest);
    EXPECT_LE(std::fabs(got - exact), 0.5 * ulp * (1 + 1e-6))
        << what << "(" << x << ") = " << got << ", not " << exact;
}

TEST(FastForms, PolynomialTransformsRoundToTheNearestFloat) {
    struct Range {
        const char* what;
        float from, to;
    };
    const Range ranges[] = {{"tan", -0.78f, 0.78f}, {"exp2", -20.0f, 20.0f}, {"pow6", -3.0f, 3.0f}};
    for (const Range& r : ranges) {
        for (int i = 0; i <= 20000; ++i) {
            const float x = r.from + (r.to - r.from) * static_cast<float>(i) / 20000.0f;
            const std::string what = r.what;
            if (what == "tan")
                expectNearest(vn::tanOf(x), std::tan(static_cast<double>(x)), r.what, x);
            else if (what == "exp2")
                expectNearest(vn::exp2Of(x), std::exp2(static_cast<double>(x)), r.what, x);
            else
                expectNearest(vn::powOf(6.0f, x), std::pow(6.0, static_cast<double>(x)), r.what, x);
        }
    }
    // The four-lane tangent gives each lane what the scalar one does, also when a lane is out of range.
    for (int i = 0; i <= 2000; ++i) {
        const float x = -0.8f + 1.6f * static_cast<float>(i) / 2000.0f;
        const vn::lanes::Float4 four = vn::tanOf(vn::lanes::Float4{x, 0.5f * x, -x, i == 1000 ? 1.3f : 0.1f});
        ASSERT_TRUE(sameBits(four[0], vn::tanOf(x))) << x;
        ASSERT_TRUE(sameBits(four[1], vn::tanOf(0.5f * x))) << x;
        ASSERT_TRUE(sameBits(four[2], vn::tanOf(-x))) << x;
        ASSERT_TRUE(sameBits(four[3], vn::tanOf(i == 1000 ? 1.3f : 0.1f))) << x;
    }
    // Outside the polynomials' ranges the library answers; NaN stays NaN.
    EXPECT_EQ(vn::tanOf(1.2f), std::tan(1.2f));
    EXPECT_EQ(vn::exp2Of(130.0f), std::exp2(130.0f));
    EXPECT_TRUE(std::isnan(vn::tanOf(NAN)));
    EXPECT_TRUE(std::isnan(vn::exp2Of(NAN)));
    EXPECT_EQ(vn::exp2Of(0.0f), 1.0f);
    EXPECT_EQ(vn::exp2Of(-3.0f), 0.125f);
}

// Whether s is the float nearest sin(x), against the sine in long double; and no farther from it than
// the library's float sine.
testing::AssertionResult nearestSine(float x) {
    const long double exact = sinl(static_cast<long double>(x));
    const float s = vn::sinOf(x);
    auto off = [exact](float v) { return fabsl(static_cast<long double>(v) - exact); };
    if (off(s) > off(std::nextafter(s, 2.0f)) || off(s) > off(std::nextafter(s, -2.0f)))
        return testing::AssertionFailure() << "sin(" << x << ") gave " << s << ", not the nearest float";
    if (off(s) > off(std::sin(x)))
        return testing::AssertionFailure() << "sin(" << x << ") gave " << s << ", farther than the library's";
    return testing::AssertionSuccess();
}

TEST(FastForms, SineRoundsToTheNearestFloatEverywhereInItsRange) {
    // Every float from 0 to 64 is one more than the last as a bit pattern: a dense sample of them all,
    // and each sign (the form is odd).
    const auto top = std::bit_cast<uint32_t>(64.0f);
    for (uint32_t bits = 0; bits <= top; bits += 167) {
        const float x = std::bit_cast<float>(bits);
        ASSERT_TRUE(nearestSine(x));
        ASSERT_TRUE(sameBits(vn::sinOf(-x), -vn::sinOf(x))) << x;
    }
    // Every float near the multiples of pi / 2 up to 2 pi, where the reduction leaves little.
    for (int k = 1; k <= 4; ++k) {
        float x = static_cast<float>(k * vn::kPi / 2);
        for (int i = 0; i < 2000; ++i)
            x = std::nextafter(x, 0.0f);
        for (int i = 0; i < 4000; ++i, x = std::nextafter(x, 10.0f))
            ASSERT_TRUE(nearestSine(x));
    }
    // Sines that lie so near the middle between two floats that the series cannot tell which is nearer
    // (the library misses most of these).
    for (float x :
         {0x1.d12edp-12f, 0x1.250bfep-11f, 0x1.0a403p-10f, 0x1.0ca1d4p-5f, 0x1.9eab2ep-4f, 0x1.c4dfap-4f,
          0x1.e64002p-2f, 0x1.e7061ep-2f, 0x1.41f49cp+0f, 0x1.3e42p+1f, 0x1.ce1026p+2f})
        ASSERT_TRUE(nearestSine(x));
    // The four-lane form gives each lane what the scalar one does, also with a lane in the long double
    // branch or out of range; zero keeps its sign.
    for (int i = 0; i <= 4000; ++i) {
        const float x = -7.0f + 14.0f * static_cast<float>(i) / 4000.0f;
        const float odd = i == 1000 ? 100.0f : i == 2000 ? 0x1.41f49cp+0f : i == 3000 ? -0.0f : 0.3f;
        const vn::lanes::Float4 v{x, -2.5f * x, odd, 9.0f * x};
        const vn::lanes::Float4 four = vn::sinOf(v);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_TRUE(sameBits(four[lane], vn::sinOf(v[lane]))) << v[lane];
    }
    // So do the eight-lane forms, a lane out of range sending its half to the four-lane form.
    for (int i = 0; i <= 4000; ++i) {
        const float x = -7.0f + 14.0f * static_cast<float>(i) / 4000.0f;
        const float odd = i == 1000 ? 100.0f : i == 2000 ? 0x1.41f49cp+0f : i == 3000 ? -0.0f : 0.3f;
        const vn::lanes::Float8 v{x, -2.5f * x, odd, 9.0f * x, 0.1f * x, -x, 0.7f, 3.0f * x};
        const vn::lanes::Float8 w = 0.11f * v;
        const vn::lanes::Float8 sine = vn::sinOf(v), tangent = vn::tanOf(w), power = vn::powOf(6.0f, v),
                                twos = vn::exp2Of(v);
        for (int lane = 0; lane < 8; ++lane) {
            ASSERT_TRUE(sameBits(sine[lane], vn::sinOf(v[lane]))) << v[lane];
            ASSERT_TRUE(sameBits(tangent[lane], vn::tanOf(w[lane]))) << w[lane];
            ASSERT_TRUE(sameBits(power[lane], vn::powOf(6.0f, v[lane]))) << v[lane];
            ASSERT_TRUE(sameBits(twos[lane], vn::exp2Of(v[lane]))) << v[lane];
        }
    }
    EXPECT_TRUE(sameBits(vn::sinOf(-0.0f), -0.0f));
    EXPECT_EQ(vn::sinOf(100.0f), std::sin(100.0f));
    EXPECT_TRUE(std::isnan(vn::sinOf(NAN)));
}

// Whether c is the float nearest cos(x), against the cosine in long double; and no farther from it than
// the library's float cosine.
testing::AssertionResult nearestCosine(float x) {
    const long double exact = cosl(static_cast<long double>(x));
    const float c = vn::cosOf(x);
    auto off = [exact](float v) { return fabsl(static_cast<long double>(v) - exact); };
    if (off(c) > off(std::nextafter(c, 2.0f)) || off(c) > off(std::nextafter(c, -2.0f)))
        return testing::AssertionFailure() << "cos(" << x << ") gave " << c << ", not the nearest float";
    if (off(c) > off(std::cos(x)))
        return testing::AssertionFailure() << "cos(" << x << ") gave " << c << ", farther than the library's";
    return testing::AssertionSuccess();
}

TEST(FastForms, CosineRoundsToTheNearestFloatAndSharesTheSinesReduction) {
    const auto top = std::bit_cast<uint32_t>(64.0f);
    for (uint32_t bits = 0; bits <= top; bits += 167) {
        const float x = std::bit_cast<float>(bits);
        ASSERT_TRUE(nearestCosine(x));
        ASSERT_TRUE(sameBits(vn::cosOf(-x), vn::cosOf(x))) << x;
    }
    // Every float near the zeros of the cosine up to 2 pi, where it is the sine's series that answers.
    for (int k = 1; k <= 3; k += 2) {
        float x = static_cast<float>(k * vn::kPi / 2);
        for (int i = 0; i < 2000; ++i)
            x = std::nextafter(x, 0.0f);
        for (int i = 0; i < 4000; ++i, x = std::nextafter(x, 10.0f))
            ASSERT_TRUE(nearestCosine(x));
    }
    // Cosines too near the middle between two floats for the series to tell.
    for (float x : {0x1p-12f, 0x1.1e377ap-11f, 0x1.869c24p-9f, 0x1.f9f7fep-6f, 0x1.589f8p-4f, 0x1.41cddep-2f,
                    0x1.0c4d4ap+0f})
        ASSERT_TRUE(nearestCosine(x));
    // Sine and cosine from one reduction on four lanes: each lane what the scalar forms give, also with a
    // lane in the long double branch or out of range; zero keeps its sign.
    for (int i = 0; i <= 4000; ++i) {
        const float x = -7.0f + 14.0f * static_cast<float>(i) / 4000.0f;
        const float odd = i == 1000   ? 100.0f
                          : i == 2000 ? 0x1.41f49cp+0f
                          : i == 2500 ? 0x1.0c4d4ap+0f
                          : i == 3000 ? -0.0f
                                      : 0.3f;
        const vn::lanes::Float4 v{x, -2.5f * x, odd, 9.0f * x};
        vn::lanes::Float4 sine, cosine;
        vn::sinCosOf(v, sine, cosine);
        for (int lane = 0; lane < 4; ++lane) {
            ASSERT_TRUE(sameBits(sine[lane], vn::sinOf(v[lane]))) << v[lane];
            ASSERT_TRUE(sameBits(cosine[lane], vn::cosOf(v[lane]))) << v[lane];
        }
    }
    EXPECT_EQ(vn::cosOf(100.0f), std::cos(100.0f));
    EXPECT_EQ(vn::cosOf(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(vn::cosOf(NAN)));
}

} // namespace

// The stomps work a block in passes and vector lanes; a call of one sample runs them one sample at a time.
// Both must give the same bits, for blocks of any length, across calls and after a knob moves. The boost's
// shelves, the overdrive's top low-pass and the distortion's filters run look-ahead forms on longer
// blocks: the same filters, within rounding.
#include "LanePaths.h"
#include "ToneTools.h"
#include "dsp/Boost.h"
#include "dsp/Distortion.h"
#include "dsp/Fuzz.h"
#include "dsp/Octave.h"
#include "dsp/Overdrive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tone;

struct Unit {
    std::function<void(float*, int32_t)> process;
    std::function<void()> turn; // moves a knob that leaves the output level where it is
};

struct Stomp {
    std::string name;
    std::function<Unit()> make;
    bool exact = true; // else within 1e-6 of the signal's peak
};

std::ostream& operator<<(std::ostream& os, const Stomp& s) {
    return os << s.name;
}

template <typename U, typename Set, typename Turn> Unit unit(Set set, Turn turn) {
    auto u = std::make_shared<U>();
    u->prepare(kHighRate);
    set(*u);
    u->reset();
    return {[u](float* b, int32_t n) { u->process(b, n); }, [u, turn] { turn(*u); }};
}

const Stomp kStomps[] = {
    {"Overdrive",
     [] {
         return unit<vn::Overdrive>([](auto& u) { u.setParams(0.6f, 0.4f, 0.0f); },
                                    [](auto& u) { u.setParams(0.6f, 0.9f, 0.0f); });
     },
     false},
    {"Distortion",
     [] {
         return unit<vn::Distortion>([](auto& u) { u.setParams(0.7f, 0.5f, -3.0f); },
                                     [](auto& u) { u.setParams(0.7f, 0.1f, -3.0f); });
     },
     false},
    {"Fuzz",
     [] {
         return unit<vn::Fuzz>([](auto& u) { u.setParams(0.8f, 0.3f, 0.0f); },
                               [](auto& u) { u.setParams(0.2f, 0.7f, 0.0f); });
     }},
    {"Boost",
     [] {
         return unit<vn::Boost>([](auto& u) { u.setParams(8.0f, 0.5f); },
                                [](auto& u) { u.setParams(8.0f, 1.0f); });
     }},
    {"Octave",
     [] {
         return unit<vn::Octave>([](auto& u) { u.setParams(0.6f, 0.3f, 0.8f); },
                                 [](auto& u) { u.setParams(0.6f, 0.3f, 0.8f); });
     }},
};

// A plucked note, then the same note six times hotter: every clipper well into its limits.
std::vector<float> input() {
    std::vector<float> x = pluck(98, kHighRate, 3000, 0.8);
    for (size_t i = 1500; i < x.size(); ++i)
        x[i] *= 6.0f;
    return x;
}

// Runs the signal in calls of `block` samples, the knob turned at sample 1500.
std::vector<float> render(const Stomp& stomp, int32_t block) {
    std::vector<float> x = input();
    const Unit u = stomp.make();
    const int32_t turnAt = 1500, n = static_cast<int32_t>(x.size());
    for (int32_t at = 0; at < n;) {
        if (at == turnAt) u.turn();
        const int32_t end = at < turnAt ? turnAt : n;
        const int32_t k = std::min(block, end - at);
        u.process(x.data() + at, k);
        at += k;
    }
    return x;
}

class StompBlocks : public ::testing::TestWithParam<Stomp> {};

TEST_P(StompBlocks, AnyBlockLengthGivesThePerSampleOutput) {
    const std::vector<float> reference = render(GetParam(), 1);
    const double tolerance = GetParam().exact ? 0.0 : 1e-6 * peakOf(reference, 0, reference.size());
    for (int32_t block : {7, 64, 512, 515, 1500}) {
        const std::vector<float> y = render(GetParam(), block);
        ASSERT_EQ(y.size(), reference.size());
        for (size_t i = 0; i < y.size(); ++i) {
            if (GetParam().exact)
                ASSERT_EQ(std::memcmp(&y[i], &reference[i], sizeof(float)), 0)
                    << "block " << block << " sample " << i << ": " << y[i] << " vs " << reference[i];
            else
                ASSERT_LE(std::fabs(static_cast<double>(y[i]) - reference[i]), tolerance)
                    << "block " << block << " sample " << i;
        }
    }
}

// The four-lane and the eight-lane pipelines must agree bit for bit, in short calls and long ones.
TEST_P(StompBlocks, EveryLanePathGivesTheSameBits) {
    for (int32_t block : {7, 512, 1500}) {
        std::vector<float> first;
        for (bool wide : lanepaths::available()) {
            lanepaths::Use path(wide);
            const std::vector<float> y = render(GetParam(), block);
            if (first.empty()) {
                first = y;
                continue;
            }
            ASSERT_EQ(y.size(), first.size());
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_EQ(std::memcmp(&y[i], &first[i], sizeof(float)), 0)
                    << lanepaths::name(wide) << ", block " << block << " sample " << i << ": " << y[i]
                    << " vs " << first[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Units, StompBlocks, ::testing::ValuesIn(kStomps),
                         [](const auto& info) { return info.param.name; });

} // namespace

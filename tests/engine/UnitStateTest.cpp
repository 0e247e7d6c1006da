// What every gate, stomp, amplifier and equaliser unit must share: a reset that leaves it exactly as a
// freshly prepared unit, silence in for silence out, and empty blocks that change nothing.
#include "AllocationGuard.h"
#include "ToneTools.h"
#include "dsp/Amp.h"
#include "dsp/Boost.h"
#include "dsp/Compressor.h"
#include "dsp/Distortion.h"
#include "dsp/Equalizer.h"
#include "dsp/Fuzz.h"
#include "dsp/NoiseGate.h"
#include "dsp/Octave.h"
#include "dsp/Overdrive.h"
#include "dsp/Wah.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tone;

// A unit behind one face; mono units leave the right channel alone.
struct AnyUnit {
    // Cases hand units out as `std::unique_ptr<AnyUnit>`, so deleting through the base needs the
    // virtual destructor.
    virtual ~AnyUnit() = default;
    // `alternate` picks a second group of settings, for a unit whose knobs moved while it played.
    virtual void set(bool alternate) = 0;
    // Works in place on both buffers. `n` may be zero or negative, as the empty-block test passes
    // 0 and -8.
    virtual void process(float* left, float* right, int32_t n) = 0;
    virtual void reset() = 0;
    virtual void prepare(double rate) = 0;
};

// `settings` has to be assigned before `set` is called, since calling an empty `std::function`
// throws; `mono` does so when it builds the unit.
template <typename Unit> struct Mono : AnyUnit {
    Unit unit;
    std::function<void(Unit&, bool)> settings;
    void set(bool alternate) override { settings(unit, alternate); }
    // The right pointer is dropped, so for these units a check on the right channel compares the
    // input with itself.
    void process(float* left, float*, int32_t n) override { unit.process(left, n); }
    void reset() override { unit.reset(); }
    void prepare(double rate) override { unit.prepare(rate); }
};

struct Stereo : AnyUnit {
    vn::Equalizer unit;
    void set(bool alternate) override {
        // Each band changes sign between the two groups, so a coefficient or state left over from
        // the other group is far from the right one.
        const float a[5] = {6, -4, 3, -8, 5}, b[5] = {-3, 2, -6, 4, -2};
        unit.setParams(alternate ? b : a, alternate ? -2.0f : 1.5f);
    }
    void process(float* left, float* right, int32_t n) override { unit.process(left, right, n); }
    void reset() override { unit.reset(); }
    void prepare(double rate) override { unit.prepare(rate); }
};

struct UnitCase {
    std::string name;
    double rate;
    int32_t block; // one 64-frame slice at the unit's rate
    std::function<std::unique_ptr<AnyUnit>()> make;
};

// Builds a case whose `make` gives a new, prepared unit at each call. The lambda holds copies of
// `rate` and `settings` because it runs long after this function has returned.
template <typename Unit>
UnitCase mono(std::string name, double rate, std::function<void(Unit&, bool)> settings) {
    // A rate above the base gets blocks eight times as long, 8 * 64 = 512.
    return {name, rate, rate > kBaseRate ? 512 : 64, [rate, settings] {
                auto u = std::make_unique<Mono<Unit>>();
                u->settings = settings;
                u->unit.prepare(rate);
                return std::unique_ptr<AnyUnit>(std::move(u));
            }};
}

// Lets GoogleTest print a case by its name in failure messages instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const UnitCase& c) {
    return os << c.name;
}

// Prepared with the main settings and reset, as the chain leaves its units when it starts.
std::unique_ptr<AnyUnit> fresh(const UnitCase& c) {
    std::unique_ptr<AnyUnit> u = c.make();
    u->set(false);
    // The reset comes after the settings, the order the tests also use on a played unit, so both
    // sides of a comparison end with the same calls.
    u->reset();
    return u;
}

// Both channels must have the same length, as `play` takes its count from the left one.
struct Stereo2 {
    std::vector<float> left, right;
};

// Takes the input by value and processes that copy, so one probe can feed two units. The unit's
// state carries over from one call to the next.
Stereo2 play(AnyUnit& u, const UnitCase& c, Stereo2 x) {
    for (size_t at = 0; at < x.left.size(); at += c.block) {
        // The last block may be short: 2400 frames in blocks of 64 make 37 full calls and one of
        // 32.
        const int32_t n = static_cast<int32_t>(std::min<size_t>(c.block, x.left.size() - at));
        u.process(x.left.data() + at, x.right.data() + at, n);
    }
    return x;
}

Stereo2 notes(const UnitCase& c, double seconds, double freq, double peak) {
    const size_t n = static_cast<size_t>(seconds * c.rate);
    // The right note is half as high again as the left (82.4 Hz against 123.6 Hz), so swapped or
    // shared channel state shows up.
    return {pluck(freq, c.rate, n, peak), pluck(freq * 1.5, c.rate, n, peak)};
}

class UnitState : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitState, ResetLeavesTheUnitAsFreshlyPrepared) {
    const UnitCase& c = GetParam();
    for (bool poisoned : {false, true}) {
        SCOPED_TRACE(poisoned ? "after a non-finite sample" : "after loud playing");
        // Played hard with other settings, then given the main settings and reset, as the chain does
        // when a slice goes non-finite or a bypassed unit finishes its fade.
        std::unique_ptr<AnyUnit> used = fresh(c);
        used->set(true);
        Stereo2 dirty = notes(c, 0.2, 82.4, 0.9);
        if (poisoned) {
            // Placed a few hundred samples before the end, so the unit still runs on after the bad
            // value and can carry it in its state into the reset.
            dirty.left[dirty.left.size() - 300] = std::numeric_limits<float>::quiet_NaN();
            dirty.right[dirty.right.size() - 200] = std::numeric_limits<float>::infinity();
        }
        // The output is thrown away; the call is there for the state it leaves behind.
        play(*used, c, dirty);
        used->set(false);
        used->reset();

        std::unique_ptr<AnyUnit> clean = fresh(c);
        const Stereo2 probe = notes(c, 0.1, 146.8, 0.5);
        const Stereo2 a = play(*used, c, probe), b = play(*clean, c, probe);
        // Exact equality, with no tolerance. A NaN surviving the reset also fails here, as NaN is
        // unequal even to itself.
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
}

TEST_P(UnitState, PreparingAgainForANewRateStartsAfresh) {
    // A unit made for 44.1 kHz, played, then prepared for the case's rate must sound like one made for it.
    const UnitCase& c = GetParam();
    std::unique_ptr<AnyUnit> used = c.make();
    // Scales the case's rate by the same ratio whatever its oversampling: 48000 becomes 44100, and
    // 384000 becomes 352800.
    used->prepare(c.rate * 44100 / 48000);
    used->set(false);
    used->reset();
    play(*used, c, notes(c, 0.1, 110, 0.9));
    // No new object is made here: the filters and envelopes still hold what they played at the
    // other rate until these three calls.
    used->prepare(c.rate);
    used->set(false);
    used->reset();
    std::unique_ptr<AnyUnit> clean = fresh(c);
    const Stereo2 probe = notes(c, 0.1, 146.8, 0.5);
    EXPECT_EQ(play(*used, c, probe).left, play(*clean, c, probe).left);
}

TEST_P(UnitState, SilenceStaysSilent) {
    const UnitCase& c = GetParam();
    std::unique_ptr<AnyUnit> u = fresh(c);
    const size_t n = static_cast<size_t>(c.rate);
    const Stereo2 y = play(*u, c, {std::vector<float>(n), std::vector<float>(n)});
    // Exactly zero, so even a tiny offset or noise floor fails.
    EXPECT_EQ(peakOf(y.left, 0, n), 0.0);
    EXPECT_EQ(peakOf(y.right, 0, n), 0.0);
}

TEST_P(UnitState, NoteTailDiesAway) {
    const UnitCase& c = GetParam();
    std::unique_ptr<AnyUnit> u = fresh(c);
    play(*u, c, notes(c, 0.3, 110, 0.9));
    const size_t n = static_cast<size_t>(2 * c.rate);
    const Stereo2 y = play(*u, c, {std::vector<float>(n), std::vector<float>(n)});
    // Checks the last twentieth of two seconds, 0.1 s, which gives releases and filters 1.9 s to
    // ring out. The limit of 1e-6 is -120 dB.
    const size_t last = n - n / 20;
    EXPECT_LT(peakOf(y.left, last, n), 1e-6);
    EXPECT_LT(peakOf(y.right, last, n), 1e-6);
}

TEST_P(UnitState, SettingAndProcessingNeverAllocate) {
    FV_REQUIRE_ALLOCATION_HOOKS();
    const UnitCase& c = GetParam();
    std::unique_ptr<AnyUnit> u = fresh(c);
    Stereo2 x = notes(c, 0.05, 110, 0.7);
    // Starts after the unit and its input exist, so their allocations are not counted.
    vn::test::AllocationGuard guard;
    // Calls the unit directly because `play` copies its input, which would allocate. A short
    // remainder is left out.
    for (size_t at = 0; at + c.block <= x.left.size(); at += c.block) {
        // Blocks 0, 4, 8 and so on get the alternate settings and the three after each get the
        // main ones, so both changed and repeated settings are covered.
        u->set(at % (4 * c.block) == 0);
        u->process(x.left.data() + at, x.right.data() + at, c.block);
    }
    u->reset();
    EXPECT_EQ(guard.count(), 0u);
}

TEST_P(UnitState, EmptyBlocksChangeNothing) {
    const UnitCase& c = GetParam();
    std::unique_ptr<AnyUnit> skipped = fresh(c), plain = fresh(c);
    const Stereo2 lead = notes(c, 0.05, 110, 0.7);
    play(*skipped, c, lead);
    play(*plain, c, lead);
    // One sample per channel, with opposite signs, so a write to either is seen even if the unit
    // ignores the count.
    float left = 0.25f, right = -0.25f;
    skipped->process(&left, &right, 0);
    skipped->process(&left, &right, -8);
    EXPECT_EQ(left, 0.25f);
    EXPECT_EQ(right, -0.25f);
    const Stereo2 probe = notes(c, 0.05, 220, 0.7);
    // The buffers above show only that nothing was written; this shows that the state did not move
    // either, against a twin that skipped the empty calls.
    EXPECT_EQ(play(*skipped, c, probe).left, play(*plain, c, probe).left);
}

// Names must be unique and made of letters, digits or underscores, because they become test names.
const UnitCase kUnits[] = {
    mono<vn::NoiseGate>(
        "NoiseGate", kBaseRate,
        [](vn::NoiseGate& u, bool alt) { alt ? u.setParams(-80, 400) : u.setParams(-50, 40); }),
    mono<vn::Wah>("WahPedal", kHighRate,
                  [](vn::Wah& u, bool alt) {
                      alt ? u.setParams(0, 0.1f, 0.3f, 0.2f) : u.setParams(0, 0.8f, 0.5f, 0.9f);
                  }),
    mono<vn::Wah>("WahAuto", kHighRate,
                  [](vn::Wah& u, bool alt) {
                      // The alternate group changes the mode too, so this case must come back from
                      // the other mode as well as from other knob positions.
                      alt ? u.setParams(0, 1.0f, 1.0f, 0.2f) : u.setParams(1, 0.3f, 0.7f, 0.6f);
                  }),
    mono<vn::Compressor>("Compressor", kHighRate,
                         [](vn::Compressor& u, bool alt) {
                             alt ? u.setParams(0.1f, 40, -6, 1) : u.setParams(0.8f, 3, 4, 0.7f);
                         }),
    mono<vn::Overdrive>(
        "Overdrive", kHighRate,
        [](vn::Overdrive& u, bool alt) { alt ? u.setParams(0.2f, 0.9f, 6) : u.setParams(0.8f, 0.3f, -3); }),
    mono<vn::Distortion>(
        "Distortion", kHighRate,
        [](vn::Distortion& u, bool alt) { alt ? u.setParams(1, 0, 10) : u.setParams(0.7f, 0.6f, 2); }),
    mono<vn::Fuzz>(
        "Fuzz", kHighRate,
        [](vn::Fuzz& u, bool alt) { alt ? u.setParams(0.2f, 0.9f, -10) : u.setParams(0.9f, 0.3f, 0); }),
    mono<vn::Boost>("Boost", kHighRate,
                    [](vn::Boost& u, bool alt) { alt ? u.setParams(2, 0) : u.setParams(12, 0.6f); }),
    mono<vn::Octave>(
        "Octave", kHighRate,
        [](vn::Octave& u, bool alt) { alt ? u.setParams(0, 1, 0.2f) : u.setParams(0.7f, 0.5f, 0.6f); }),
    mono<vn::Amp>("AmpThreeStages", kHighRate,
                  [](vn::Amp& u, bool alt) {
                      // The first argument moves along with the knobs, from 5 to 0, so the state
                      // left by one choice meets the reset under another.
                      alt ? u.setParams(0, 0.2f, 0.1f, 0.9f, 0.3f, 0.9f, 0.2f)
                          : u.setParams(5, 0.8f, 0.6f, 0.4f, 0.7f, 0.5f, 0.6f);
                  }),
    mono<vn::Amp>("AmpOneStage", kHighRate,
                  [](vn::Amp& u, bool alt) {
                      alt ? u.setParams(8, 1, 1, 1, 1, 1, 1)
                          : u.setParams(6, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
                  }),
    {"Equalizer", kBaseRate, 64,
     [] {
         // Written out by hand because `mono` wraps units that take a single buffer; the settings
         // live in `Stereo::set`.
         auto u = std::make_unique<Stereo>();
         u->unit.prepare(kBaseRate);
         return std::unique_ptr<AnyUnit>(std::move(u));
     }},
};

INSTANTIATE_TEST_SUITE_P(Units, UnitState, ::testing::ValuesIn(kUnits),
                         [](const auto& info) { return info.param.name; });

} // namespace

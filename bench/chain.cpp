// The whole rig at 48 kHz in 64-frame slices, as the engine runs it with a 64-frame device buffer:
// defaults; every switch off; every unit on in its default mode; the worst case (every unit on in its
// dearest mode, the dearest amp voicing); and every amp voicing in the worst case. A 4,080-tap impulse
// response (the longest the cabinet takes at 48 kHz) stands in the cabinet whenever every unit is on.
// "core" is the share of one core the rig needs to keep up (0.04 = 4 %).
#include "Chain.h"
#include "Params.h"
#include "dsp/Formulas.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kBlock = 64;
constexpr double kRate = 48000.0;

std::vector<float> guitar(int n) {
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) {
        const double t = std::fmod(i / kRate, 1.0);
        double v = 0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin(2 * vn::kPi * 110.0 * h * t) * std::exp(-t * 2.0 * h) / h;
        x[i] = static_cast<float>(0.3 * v);
    }
    return x;
}

void runRig(benchmark::State& state, vn::Chain& chain) {
    const std::vector<float> input = guitar(48000);
    std::vector<float> left(kBlock), right(kBlock);
    size_t at = 0;
    for (auto _ : state) {
        chain.process(input.data() + at, left.data(), right.data(), kBlock);
        at = (at + kBlock) % (input.size() - kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["rtf"] = benchmark::Counter(kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["core"] = benchmark::Counter(
        kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every switch on, the cabinet's speaker model 3 and a decaying 4,080-tap response.
void everyUnitOn(vn::Chain& chain) {
    for (int id : {VN_PARAM_WAH_ON, VN_PARAM_COMP_ON, VN_PARAM_OD_ON, VN_PARAM_DIST_ON, VN_PARAM_FUZZ_ON,
                   VN_PARAM_BOOST_ON, VN_PARAM_OCTAVE_ON, VN_PARAM_EQ_ON, VN_PARAM_MOD_ON, VN_PARAM_DELAY_ON,
                   VN_PARAM_REVERB_ON})
        chain.setParam(id, 1);
    chain.setParam(VN_PARAM_CAB_MODEL, 3);
    std::vector<float> ir(4080);
    for (size_t i = 0; i < ir.size(); ++i)
        ir[i] = static_cast<float>(std::exp(-double(i) / 600.0) * std::sin(0.3 * i));
    chain.convolver().load(ir.data(), static_cast<int32_t>(ir.size()), kRate);
}

// The dearest mode of each unit that has modes: the vibe (modulation 6), the auto-wah, the tape delay
// (its wobble and flutter); the reverb's types cost the same, so it keeps its hall. The auto-wah's lowest
// sensitivity keeps its sweep off the toe, so its filter takes a new design every group. `amp` picks the
// voicing.
void worstCase(vn::Chain& chain, int amp) {
    everyUnitOn(chain);
    chain.setParam(VN_PARAM_MOD_MODE, 6);
    chain.setParam(VN_PARAM_WAH_MODE, 1);
    chain.setParam(VN_PARAM_WAH_SENS, 0);
    chain.setParam(VN_PARAM_DELAY_MODE, 3);
    chain.setParam(VN_PARAM_AMP_MODEL, static_cast<float>(amp));
}

void BM_RigDefaults(benchmark::State& state) {
    vn::Chain chain(kRate, 1024);
    runRig(state, chain);
}
BENCHMARK(BM_RigDefaults);

// Every switch off: what the rig costs around its units (parameters, input and output levels, the
// oversampler's round trip, the limiter), the share of the cases above that no unit accounts for.
void BM_RigEverySwitchOff(benchmark::State& state) {
    vn::Chain chain(kRate, 1024);
    for (int id : {VN_PARAM_GATE_ON, VN_PARAM_AMP_ON, VN_PARAM_CAB_ON})
        chain.setParam(id, 0);
    runRig(state, chain);
}
BENCHMARK(BM_RigEverySwitchOff);

void BM_RigEveryUnitOnDefaultModes(benchmark::State& state) {
    vn::Chain chain(kRate, 1024);
    everyUnitOn(chain);
    runRig(state, chain);
}
BENCHMARK(BM_RigEveryUnitOnDefaultModes);

// The voicing the by-voicing benchmark below finds dearest (one of the three-stage voicings, 2 and 8
// close behind each other).
constexpr int kDearestVoicing = 2;

void BM_RigWorstCase(benchmark::State& state) {
    vn::Chain chain(kRate, 1024);
    worstCase(chain, kDearestVoicing);
    runRig(state, chain);
}
BENCHMARK(BM_RigWorstCase);

void BM_RigWorstCaseByVoicing(benchmark::State& state) {
    vn::Chain chain(kRate, 1024);
    worstCase(chain, static_cast<int>(state.range(0)));
    runRig(state, chain);
}
BENCHMARK(BM_RigWorstCaseByVoicing)->ArgName("voicing")->DenseRange(0, 9);

} // namespace

BENCHMARK_MAIN();

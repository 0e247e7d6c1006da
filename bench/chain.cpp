// The whole rig at 48 kHz in 64-frame slices: defaults, and every unit on with a 4,080-tap impulse
// response in the cabinet.
#include "Chain.h"
#include "Params.h"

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
        for (int h = 1; h <= 8; ++h) v += std::sin(2 * M_PI * 110.0 * h * t) * std::exp(-t * 2.0 * h) / h;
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
}

void BM_RigDefaults(benchmark::State& state) {
    vn::Chain chain(kRate, 1024);
    runRig(state, chain);
}
BENCHMARK(BM_RigDefaults);

void BM_RigEveryUnitOn(benchmark::State& state) {
    vn::Chain chain(kRate, 1024);
    for (int id : {VN_PARAM_WAH_ON, VN_PARAM_COMP_ON, VN_PARAM_OD_ON, VN_PARAM_DIST_ON, VN_PARAM_FUZZ_ON,
                   VN_PARAM_BOOST_ON, VN_PARAM_OCTAVE_ON, VN_PARAM_EQ_ON, VN_PARAM_MOD_ON, VN_PARAM_DELAY_ON,
                   VN_PARAM_REVERB_ON})
        chain.setParam(id, 1);
    chain.setParam(VN_PARAM_CAB_MODEL, 3);
    std::vector<float> ir(4080);
    for (size_t i = 0; i < ir.size(); ++i) ir[i] = static_cast<float>(std::exp(-double(i) / 600.0) * std::sin(0.3 * i));
    chain.convolver().load(ir.data(), static_cast<int32_t>(ir.size()), kRate);
    runRig(state, chain);
}
BENCHMARK(BM_RigEveryUnitOn);

} // namespace

BENCHMARK_MAIN();

#include "analysis/RealFFT.h"

#include "dsp/Formulas.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace vn {
namespace {

struct PlanPair {
    int32_t n;
    fftwf_plan forward;
    fftwf_plan inverse;
};

// FFTW's planner is not thread-safe, while executing a finished plan on new arrays is. Every size gets
// its pair of plans once, for the life of the process; instances only execute them.
PlanPair planFor(int32_t n) {
    static std::mutex lock;
    static std::vector<PlanPair> plans;
    const std::lock_guard<std::mutex> guard(lock);
    for (const PlanPair& p : plans)
        if (p.n == n) return p;
    // Planned on buffers from fftwf_malloc, as the instances' own are, so the alignment the plans
    // assume always holds when they run on other arrays.
    float* time = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    const PlanPair p{n, fftwf_plan_dft_r2c_1d(n, time, spectrum, FFTW_ESTIMATE),
                     fftwf_plan_dft_c2r_1d(n, spectrum, time, FFTW_ESTIMATE)};
    fftwf_free(spectrum);
    fftwf_free(time);
    plans.push_back(p);
    return p;
}

} // namespace

RealFFT::RealFFT(int32_t n) : size(n), bins(n / 2) {
    const PlanPair plans = planFor(n);
    forwardSetup = plans.forward;
    inverseSetup = plans.inverse;
    timeScratch = fftwf_alloc_real(static_cast<size_t>(size));
    spectrumScratch = reinterpret_cast<float*>(fftwf_alloc_complex(static_cast<size_t>(bins + 1)));

    // Calibrate against a unit cosine at bin 8: it must read n / 2 there, and the round trip must give
    // back its first sample, 1.
    std::vector<float> x(static_cast<size_t>(size)), re(static_cast<size_t>(bins)),
        im(static_cast<size_t>(bins));
    for (int32_t i = 0; i < size; ++i)
        x[i] = static_cast<float>(std::cos(16.0 * kPi * i / size));
    forward(x.data(), re.data(), im.data());
    forwardScale = static_cast<float>((size / 2.0) / std::hypot(double(re[8]), double(im[8])));
    forward(x.data(), re.data(), im.data());
    inverse(re.data(), im.data(), x.data());
    inverseScale = 1.0f / x[0];
}

RealFFT::~RealFFT() {
    fftwf_free(spectrumScratch);
    fftwf_free(timeScratch);
}

void RealFFT::forward(const float* input, float* re, float* im) {
    std::memcpy(timeScratch, input, sizeof(float) * static_cast<size_t>(size));
    fftwf_execute_dft_r2c(forwardSetup, timeScratch, reinterpret_cast<fftwf_complex*>(spectrumScratch));
    const float s = forwardScale;
    const float* c = spectrumScratch;
    re[0] = c[0] * s;
    im[0] = c[2 * bins] * s;
    for (int32_t k = 1; k < bins; ++k) {
        re[k] = c[2 * k] * s;
        im[k] = c[2 * k + 1] * s;
    }
}

void RealFFT::inverse(const float* re, const float* im, float* output) {
    float* c = spectrumScratch;
    c[0] = re[0];
    c[1] = 0.0f;
    c[2 * bins] = im[0];
    c[2 * bins + 1] = 0.0f;
    for (int32_t k = 1; k < bins; ++k) {
        c[2 * k] = re[k];
        c[2 * k + 1] = im[k];
    }
    fftwf_execute_dft_c2r(inverseSetup, reinterpret_cast<fftwf_complex*>(c), timeScratch);
    const float s = inverseScale;
    for (int32_t i = 0; i < size; ++i)
        output[i] = timeScratch[i] * s;
}

} // namespace vn

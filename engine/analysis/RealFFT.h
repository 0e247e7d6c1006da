// Real-input discrete Fourier transform for the offline analyses.
#pragma once

#include <cstdint>

struct fftwf_plan_s;

namespace vn {

// Forward transform of n real samples into the textbook spectrum X[k] = sum x[t] e^(-2 pi i k t / n), and
// its exact inverse. Spectra are packed into two arrays of n / 2 values: re[0] is the 0 Hz bin, im[0] the
// (real) Nyquist bin, and re[k], im[k] for k = 1 .. n/2 - 1 are bin k.
//
// One instance belongs to one thread at a time; instances on different threads are independent. Plans
// are made once per size and process, under a lock, and shared read-only; the instance owns only its
// scratch buffers, so repeated frames allocate nothing. n is even and at least 32.
class RealFFT {
public:
    explicit RealFFT(int32_t n);
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    void forward(const float* input, float* re, float* im);
    void inverse(const float* re, const float* im, float* output);

    const int32_t size; // n real samples
    const int32_t bins; // n / 2

private:
    fftwf_plan_s* forwardSetup = nullptr;
    fftwf_plan_s* inverseSetup = nullptr;
    float* timeScratch = nullptr;     // n real samples
    float* spectrumScratch = nullptr; // n / 2 + 1 complex values, interleaved
    float forwardScale = 1.0f;
    float inverseScale = 1.0f;
};

} // namespace vn

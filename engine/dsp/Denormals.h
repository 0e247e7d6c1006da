// Flush-to-zero and denormals-are-zero for the life of the guard; the previous mode comes back after.
// Every real-time callback holds one, so filters decaying towards silence never slow to denormal speed.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define VN_HAVE_MXCSR 1
#endif

namespace vn {

class DenormalGuard {
public:
    DenormalGuard() {
#ifdef VN_HAVE_MXCSR
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | 0x8040); // FTZ (bit 15) and DAZ (bit 6)
#elif defined(__aarch64__)
        asm volatile("mrs %0, fpcr" : "=r"(saved_));
        asm volatile("msr fpcr, %0" ::"r"(saved_ | (1ull << 24)));
#endif
    }
    ~DenormalGuard() {
#ifdef VN_HAVE_MXCSR
        _mm_setcsr(saved_);
#elif defined(__aarch64__)
        asm volatile("msr fpcr, %0" ::"r"(saved_));
#endif
    }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#ifdef VN_HAVE_MXCSR
    unsigned saved_ = 0;
#else
    unsigned long long saved_ = 0;
#endif
};

} // namespace vn

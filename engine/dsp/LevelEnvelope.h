// The dynamics units' level envelope in double: it rises toward |x| with the attack coefficient and falls
// with the release one, env = (1 - c) env + c |x|. Eight samples go at once as the release alone takes
// them, env_8 = a^8 env + sum_j c a^(7-j) |x_j|, so the envelope waits on itself once per eight samples,
// not once per sample; where a level may reach the envelope (an attack) they go one at a time.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vn {

namespace blocks {

using Double4 = double __attribute__((vector_size(32)));
using Int64x4 = int64_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Double4 load(const double* p) {
    Double4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store(double* p, Double4 v) {
    std::memcpy(p, &v, sizeof v);
}

[[gnu::always_inline]] inline Double4 splat(double v) {
    return Double4{v, v, v, v};
}

[[gnu::always_inline]] inline bool any(Int64x4 m) {
    return ((m[0] | m[1]) | (m[2] | m[3])) != 0;
}

// Eight floats' magnitudes as two groups of four doubles.
[[gnu::always_inline]] inline void levels(const float* x, Double4& low, Double4& high) {
    using Float4 = float __attribute__((vector_size(16)));
    using Int4 = int32_t __attribute__((vector_size(16)));
    Float4 a, b;
    std::memcpy(&a, x, sizeof a);
    std::memcpy(&b, x + 4, sizeof b);
    const Int4 magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}; // the sign bit cleared
    low =
        __builtin_convertvector(__builtin_bit_cast(Float4, __builtin_bit_cast(Int4, a) & magnitude), Double4);
    high =
        __builtin_convertvector(__builtin_bit_cast(Float4, __builtin_bit_cast(Int4, b) & magnitude), Double4);
}

} // namespace blocks

class LevelEnvelope {
public:
    // One-pole coefficients of the attack and the release (0..1).
    void setCoeffs(float attack, float release) {
        attackTake_ = attack;
        attackKeep_ = 1.0 - static_cast<double>(attack);
        releaseTake_ = release;
        releaseKeep_ = 1.0 - static_cast<double>(release);
        double power = 1.0;
        for (int32_t k = 7; k >= 0; --k) {
            weights_[k] = releaseTake_ * power;
            power *= releaseKeep_;
        }
        keep8_ = power;
    }

    [[gnu::always_inline]] void step(float x, double& env) const {
        const double level = std::fabs(x);
        if (level > env)
            env = env * attackKeep_ + level * attackTake_;
        else
            env = env * releaseKeep_ + level * releaseTake_;
    }

    // Moves env past the eight samples at x; returns the envelope after the first of them.
    [[gnu::always_inline]] double eight(const float* x, double& env) const {
        using namespace blocks;
        Double4 low, high;
        levels(x, low, high);
        // No level above a^8 env, the least the envelope can fall to over the eight, leaves the attack out.
        const Double4 most = low > high ? low : high;
        const double top = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
        if (__builtin_expect(top > keep8_ * env, 0)) {
            step(x[0], env);
            const double first = env;
            for (int32_t k = 1; k < 8; ++k)
                step(x[k], env);
            return first;
        }
        const Double4 sum = low * load(weights_) + high * load(weights_ + 4);
        const double first = env * releaseKeep_ + low[0] * releaseTake_;
        env = env * keep8_ + ((sum[0] + sum[1]) + (sum[2] + sum[3]));
        return first;
    }

    // Moves env past the n samples at x, eight at a time where it can; returns the envelope after the
    // first of them (n > 0).
    [[gnu::always_inline]] double run(const float* x, int32_t n, double& env) const {
        if (n == 8) return eight(x, env);
        step(x[0], env);
        const double first = env;
        for (int32_t k = 1; k < n; ++k)
            step(x[k], env);
        return first;
    }

private:
    double attackKeep_ = 1.0, attackTake_ = 0.0, releaseKeep_ = 1.0, releaseTake_ = 0.0;
    double keep8_ = 1.0;     // a^8 of the release
    double weights_[8] = {}; // c a^7, c a^6 .. c: each level's share of the envelope eight samples on
};

} // namespace vn

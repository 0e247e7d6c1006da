#include "dsp/Amp.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#if VN_HAVE_WIDE
#include <immintrin.h>
#endif

namespace vn {

const AmpVoicing& ampVoicing(int32_t model) {
    // clang-format off
    static const AmpVoicing voicings[kAmpVoicingCount] = {
        {.inputHighpass = 40, .brightDb = 4, .stageCount = 1,
         .stageGainDb = {-6, 0, 0}, .stageGainAddedDb = {28, 0, 0},
         .stageHighpass = {20, 0, 0}, .stageLowpass = {14000, 0, 0},
         .bass = 110, .middle = 450, .middleQ = 0.7f, .middleOffsetDb = -2, .treble = 2400,
         .resonanceDb = 2, .sag = 0.3f, .outputDb = 3, .outputAddedDb = -8},
        {.inputHighpass = 70, .brightDb = 3, .stageCount = 2,
         .stageGainDb = {2, 6, 0}, .stageGainAddedDb = {20, 16, 0},
         .stageHighpass = {40, 80, 0}, .stageLowpass = {12000, 9000, 0},
         .bass = 110, .middle = 750, .middleQ = 0.8f, .middleOffsetDb = 1, .treble = 2000,
         .resonanceDb = 3, .sag = 0.22f, .outputDb = -8, .outputAddedDb = -4},
        {.inputHighpass = 110, .brightDb = 0, .stageCount = 3,
         .stageGainDb = {12, 10, 6}, .stageGainAddedDb = {16, 12, 10},
         .stageHighpass = {120, 150, 100}, .stageLowpass = {9000, 7000, 6000},
         .bass = 100, .middle = 650, .middleQ = 0.9f, .middleOffsetDb = -2, .treble = 2200,
         .resonanceDb = 4, .sag = 0.12f, .outputDb = -11, .outputAddedDb = -2},
        {.inputHighpass = 40, .brightDb = 2, .stageCount = 2,
         .stageGainDb = {0, 2, 0}, .stageGainAddedDb = {18, 14, 0},
         .stageHighpass = {25, 40, 0}, .stageLowpass = {9000, 7000, 0},
         .bass = 120, .middle = 600, .middleQ = 0.6f, .middleOffsetDb = 2, .treble = 2200,
         .resonanceDb = 4, .sag = 0.45f, .outputDb = -6, .outputAddedDb = -4},
        {.inputHighpass = 60, .brightDb = 5, .stageCount = 2,
         .stageGainDb = {0, 0, 0}, .stageGainAddedDb = {20, 12, 0},
         .stageHighpass = {40, 60, 0}, .stageLowpass = {14000, 10000, 0},
         .bass = 100, .middle = 1800, .middleQ = 0.8f, .middleOffsetDb = 3, .treble = 3000,
         .resonanceDb = 1, .sag = 0.35f, .outputDb = -4, .outputAddedDb = -5},
        {.inputHighpass = 140, .brightDb = 0, .stageCount = 3,
         .stageGainDb = {14, 12, 8}, .stageGainAddedDb = {18, 14, 10},
         .stageHighpass = {150, 180, 120}, .stageLowpass = {8000, 6500, 5500},
         .bass = 90, .middle = 500, .middleQ = 0.7f, .middleOffsetDb = -5, .treble = 2500,
         .resonanceDb = 5, .sag = 0.08f, .outputDb = -12, .outputAddedDb = -2},
        {.inputHighpass = 30, .brightDb = 0, .stageCount = 1,
         .stageGainDb = {-10, 0, 0}, .stageGainAddedDb = {20, 0, 0},
         .stageHighpass = {15, 0, 0}, .stageLowpass = {9000, 0, 0},
         .bass = 100, .middle = 500, .middleQ = 0.7f, .middleOffsetDb = 1, .treble = 2000,
         .resonanceDb = 1, .sag = 0.05f, .outputDb = 6, .outputAddedDb = -6},
        {.inputHighpass = 60, .brightDb = 4, .stageCount = 2,
         .stageGainDb = {4, 4, 0}, .stageGainAddedDb = {22, 16, 0},
         .stageHighpass = {30, 70, 0}, .stageLowpass = {13000, 10000, 0},
         .bass = 100, .middle = 800, .middleQ = 0.7f, .middleOffsetDb = 2, .treble = 2600,
         .resonanceDb = 3, .sag = 0.28f, .outputDb = -9, .outputAddedDb = -4},
        {.inputHighpass = 80, .brightDb = 1, .stageCount = 3,
         .stageGainDb = {6, 4, 2}, .stageGainAddedDb = {14, 12, 8},
         .stageHighpass = {60, 90, 80}, .stageLowpass = {7000, 6000, 5000},
         .bass = 110, .middle = 700, .middleQ = 0.6f, .middleOffsetDb = 3, .treble = 1800,
         .resonanceDb = 3, .sag = 0.25f, .outputDb = -9, .outputAddedDb = -3},
        {.inputHighpass = 25, .brightDb = 0, .stageCount = 1,
         .stageGainDb = {-4, 0, 0}, .stageGainAddedDb = {24, 0, 0},
         .stageHighpass = {12, 0, 0}, .stageLowpass = {8000, 0, 0},
         .bass = 80, .middle = 400, .middleQ = 0.7f, .middleOffsetDb = -1, .treble = 1800,
         .resonanceDb = 3, .sag = 0.15f, .outputDb = 2, .outputAddedDb = -7},
    };
    // clang-format on
    return voicings[std::clamp(model, 0, kAmpVoicingCount - 1)];
}

float Amp::stage(float r) {
    return r >= 0.0f ? softClip(r) : 1.6f * softClip(0.625f * r);
}

void Amp::prepare(double rate) {
    sampleRate_ = rate;
    // The attack takes more than the release, so the envelope's step is the larger of the two moves.
    const double attack = smoothingCoeff(0.01, rate), release = smoothingCoeff(0.15, rate);
    attackTake_ = attack;
    attackKeep_ = 1.0 - attack;
    releaseTake_ = release;
    releaseKeep_ = 1.0 - release;
    double a = 1.0, r = 1.0;
    for (int k = 0; k < 8; ++k) {
        a *= attackKeep_;
        r *= releaseKeep_;
        attackPowers_[k] = a;
        releasePowers_[k] = r;
    }
    model_ = -1;
    setParams(modelKnob_, gain_, bassKnob_, midKnob_, trebleKnob_, presenceKnob_, masterKnob_);
    reset();
}

void Amp::setParams(int32_t model, float gain, float bass, float mid, float treble, float presence,
                    float master) {
    model = std::clamp(model, 0, kAmpVoicingCount - 1);
    modelKnob_ = model;
    gain_ = gain;
    bassKnob_ = bass;
    midKnob_ = mid;
    trebleKnob_ = treble;
    presenceKnob_ = presence;
    masterKnob_ = master;

    const AmpVoicing& v = ampVoicing(model);
    const double fs = sampleRate_;
    if (model != model_) {
        model_ = model;
        inputFilter_.highpass(fs, v.inputHighpass, 0.6);
        for (int j = 0; j < 3; ++j)
            stageFilter_[j].onePoles(onePoleCoeff(v.stageHighpass[j] > 0 ? v.stageHighpass[j] : 20.0, fs),
                                     onePoleCoeff(v.stageLowpass[j] > 0 ? v.stageLowpass[j] : 20000.0, fs));
        resonance_.peak(fs, 90.0, 0.9, v.resonanceDb);
        sag_ = v.sag;
        stageCount_ = v.stageCount;
    }
    // The bright boost fades out as the gain rises.
    bright_.highShelf(fs, 3000.0, 0.7, (1.0 - gain) * v.brightDb);
    for (int j = 0; j < 3; ++j)
        stageGain_[j] = dbToGain(v.stageGainDb[j] + gain * v.stageGainAddedDb[j]);
    bass_.lowShelf(fs, v.bass, 0.7, (bass - 0.5) * 20.0);
    middle_.peak(fs, v.middle, v.middleQ, (mid - 0.5) * 16.0 + v.middleOffsetDb);
    treble_.highShelf(fs, v.treble, 0.7, (treble - 0.5) * 20.0);
    presence_.highShelf(fs, 3500.0, 0.7, 12.0 * presence - 3.6);
    master_ = dbToGain(20.0f * master - 8.0f);
    level_ = dbToGain(v.outputDb + gain * v.outputAddedDb);
}

void Amp::reset() {
    for (Biquad* b : {&inputFilter_, &bright_, &bass_, &middle_, &treble_, &presence_, &resonance_})
        b->reset();
    for (Biquad& b : stageFilter_)
        b.reset();
    sagEnvelope_ = 0.0;
    ramp_.jump(level_);
}

namespace {

// buffer[i] = Amp::stage(buffer[i]), eight or four lanes at a time.
void stageBlock(float* buffer, int32_t n) {
    shapeBlock(
        buffer, n, [](auto r) __attribute__((always_inline)) {
            using V = decltype(r);
            if constexpr (std::is_same_v<V, float>) {
                return Amp::stage(r);
            } else {
                const auto positive = r >= lanes::splatOf<V>(0.0f);
                const V s = lanes::softClip(positive ? r : lanes::splatOf<V>(0.625f) * r);
                return positive ? s : lanes::splatOf<V>(1.6f) * s;
            }
        });
}

} // namespace

// The amplifier runs on a block cut into eight stretches of 64 samples that go side by side, one in each
// lane of a row. Each linear run of sections between two clipping stages goes over all the stretches at
// once, every stretch but the first starting from rest; then each stretch's true start state is carried on
// from the one before it (the state's step over a stretch is a table), and each output gets its stretch's
// share of that start state (a table of the run's response to its state). It is the same filter as the
// sections one after another, in float64 from one clipping stage to the next, differing by rounding only.
// The clipping stages work on the rows as they are; the sag's envelope, the one recursion that must go a
// sample at a time, runs over the block in time order between the tone stack and the power stage. Each
// pass keeps its work per row short: a row waiting on a long chain holds the processor's queue.
struct AmpPasses {
    static constexpr int kLanes = 8;
    static constexpr int kStretch = 64;

    using D4 = double __attribute__((vector_size(32)));
    using F4 = float __attribute__((vector_size(16)));
    using F8 = float __attribute__((vector_size(32)));
    // Eight lanes as two vectors of four; an array of wider vectors would go through memory.
    struct D8 {
        D4 v[2];
    };

    [[gnu::always_inline]] static D4 load(const double* p) {
        D4 v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }

    [[gnu::always_inline]] static D4 widen(const float* p) {
        F4 v;
        __builtin_memcpy(&v, p, sizeof v);
        return __builtin_convertvector(v, D4);
    }

    [[gnu::always_inline]] static void store(double* p, D4 v) { __builtin_memcpy(p, &v, sizeof v); }

    // The transposed direct form II of each section on H groups of four lanes from `offset`, taking the
    // float rows f and leaving the outputs in w; the state in s1, s2.
    template <int K, int H>
    [[gnu::always_inline]] static void sections(const double (&c)[K][5], const float* f, double* w,
                                                int32_t length, int32_t offset, D4 (&s1)[K][H],
                                                D4 (&s2)[K][H]) {
        for (int32_t i = 0; i < length; ++i) {
            D4 x[H];
#pragma GCC unroll 2
            for (int h = 0; h < H; ++h)
                x[h] = widen(f + kLanes * i + offset + 4 * h);
#pragma GCC unroll 4
            for (int k = 0; k < K; ++k) {
#pragma GCC unroll 2
                for (int h = 0; h < H; ++h) {
                    const D4 y = c[k][0] * x[h] + s1[k][h];
                    s1[k][h] = (c[k][1] * x[h] + s2[k][h]) - c[k][3] * y;
                    s2[k][h] = c[k][2] * x[h] - c[k][4] * y;
                    x[h] = y;
                }
            }
#pragma GCC unroll 2
            for (int h = 0; h < H; ++h)
                store(w + kLanes * i + offset + 4 * h, x[h]);
        }
    }

    // H groups of four lanes from `offset`, lane j starting from states[j] (2K values: s1, s2 of each
    // section); leaves each lane's state after `length` rows in states.
    template <int K, int H>
    [[gnu::always_inline]] static void runGroups(const double (&c)[K][5], const float* f, double* w,
                                                 int32_t length, int offset,
                                                 double (&states)[kLanes][2 * K]) {
        D4 s1[K][H], s2[K][H];
        for (int k = 0; k < K; ++k)
            for (int h = 0; h < H; ++h)
                for (int j = 0; j < 4; ++j) {
                    s1[k][h][j] = states[offset + 4 * h + j][2 * k];
                    s2[k][h][j] = states[offset + 4 * h + j][2 * k + 1];
                }
        sections<K, H>(c, f, w, length, offset, s1, s2);
        for (int k = 0; k < K; ++k)
            for (int h = 0; h < H; ++h)
                for (int j = 0; j < 4; ++j) {
                    states[offset + 4 * h + j][2 * k] = s1[k][h][j];
                    states[offset + 4 * h + j][2 * k + 1] = s2[k][h][j];
                }
    }

    // The first `lanes` lanes (all eight, or the first four when they hold them all).
    template <int K>
    [[gnu::always_inline]] static void runLanes(const double (&c)[K][5], const float* f, double* w,
                                                int32_t length, int32_t lanes,
                                                double (&states)[kLanes][2 * K]) {
        if (lanes <= 4) {
            runGroups<K, 1>(c, f, w, length, 0, states);
        } else if constexpr (K <= 2) {
            runGroups<K, 2>(c, f, w, length, 0, states);
        } else {
            // Four lanes at a time: the states of eight would not fit the registers.
            runGroups<K, 1>(c, f, w, length, 0, states);
            runGroups<K, 1>(c, f, w, length, 4, states);
        }
    }

    template <int K> static void coefficients(Biquad* const (&run)[K], double (&c)[K][5]) {
        for (int k = 0; k < K; ++k) {
            c[k][0] = run[k]->b0;
            c[k][1] = run[k]->b1;
            c[k][2] = run[k]->b2;
            c[k][3] = run[k]->a1;
            c[k][4] = run[k]->a2;
        }
    }

    // The tables for the run's current designs, made again first if they changed (the amplifier's rows
    // serve as scratch).
    template <int K>
    [[gnu::always_inline]] static void tables(Amp& a, StretchTables<K>& t, Biquad* const (&run)[K]) {
        double c[K][5];
        coefficients(run, c);
        bool same = true;
        for (int k = 0; k < K; ++k)
            for (int e = 0; e < 5; ++e)
                same = same && t.designed[k][e] == c[k][e];
        if (same) return;
        for (int k = 0; k < K; ++k)
            for (int e = 0; e < 5; ++e)
                t.designed[k][e] = c[k][e];
        // Lane m starts from state m at one, the others at rest, with no input: its outputs are the
        // outputs' shares of that state and its state at the end a row of the step.
        constexpr int N = 2 * K;
        double states[kLanes][N] = {};
        for (int m = 0; m < N; ++m)
            states[m][m] = 1.0;
        std::fill(a.rows_, a.rows_ + kLanes * kStretch, 0.0f);
        runLanes<K>(c, a.rows_, a.wideRows_, kStretch, N, states);
        for (int i = 0; i < kStretch; ++i)
            for (int m = 0; m < N; ++m)
                t.fromState[i][m] = a.wideRows_[kLanes * i + m];
        for (int m = 0; m < N; ++m)
            for (int r = 0; r < N; ++r)
                t.step[m][r] = states[m][r];
    }

    // Runs the sections over the `lanes` stretches in the rows, carries the start states along, leaves the
    // state after the last stretch in the sections and returns in share each lane's start state by state
    // index (zero in the first lane, which started from the true state, and past the last).
    template <int K>
    [[gnu::always_inline]] static void run(Amp& a, const StretchTables<K>& t, Biquad* const (&run)[K],
                                           int32_t lanes, int32_t length, D8 (&share)[2 * K]) {
        constexpr int N = 2 * K;
        double c[K][5];
        coefficients(run, c);
        double states[kLanes][N] = {};
        for (int k = 0; k < K; ++k) {
            states[0][2 * k] = run[k]->s1;
            states[0][2 * k + 1] = run[k]->s2;
        }
        runLanes<K>(c, a.rows_, a.wideRows_, length, lanes, states);
        // states[j] is now lane j's end from its own start; lane 0's is true. Carry it on.
        double start[kLanes][N] = {};
        double last[N];
        for (int r = 0; r < N; ++r)
            last[r] = states[0][r];
        for (int j = 1; j < lanes; ++j) {
            for (int r = 0; r < N; ++r)
                start[j][r] = last[r];
            for (int r = 0; r < N; ++r) {
                double sum = 0;
                for (int m = 0; m < N; ++m)
                    sum += t.step[m][r] * start[j][m];
                last[r] = sum + states[j][r];
            }
        }
        for (int k = 0; k < K; ++k) {
            run[k]->s1 = last[2 * k];
            run[k]->s2 = last[2 * k + 1];
        }
        for (int m = 0; m < N; ++m)
            for (int h = 0; h < 2; ++h)
                for (int j = 0; j < 4; ++j)
                    share[m].v[h][j] = start[4 * h + j][m];
    }

    // The run's outputs with their shares of the start states, times the gain that follows the run, rounded
    // to float into the float rows.
    template <int K>
    [[gnu::always_inline]] static void settle(Amp& a, const StretchTables<K>& t, int32_t lanes,
                                              int32_t length, const D8 (&share)[2 * K], float gain) {
        const double g = gain;
        constexpr int N = 2 * K;
        const double* w = a.wideRows_;
        float* f = a.rows_;
        for (int32_t i = 0; i < length; ++i) {
            D4 y[2] = {load(w + kLanes * i), load(w + kLanes * i + 4)};
            if (lanes > 1) {
                const double* from = t.fromState[i];
#pragma GCC unroll 2
                for (int h = 0; h < 2; ++h) {
                    D4 terms[N];
#pragma GCC unroll 8
                    for (int m = 0; m < N; ++m)
                        terms[m] = from[m] * share[m].v[h];
#pragma GCC unroll 8
                    for (int step = 1; step < N; step *= 2)
#pragma GCC unroll 8
                        for (int m = 0; m + step < N; m += 2 * step)
                            terms[m] += terms[m + step];
                    y[h] += terms[0];
                }
            }
            const F4 lo = __builtin_convertvector(y[0] * g, F4), hi = __builtin_convertvector(y[1] * g, F4);
            __builtin_memcpy(f + kLanes * i, &lo, sizeof lo);
            __builtin_memcpy(f + kLanes * i + 4, &hi, sizeof hi);
        }
    }

#if VN_HAVE_WIDE
    VN_WIDE static void turnWide(const float* from, int32_t fromStride, float* to, int32_t toStride) {
        __m256 r[8], t[8];
        for (int j = 0; j < 8; ++j)
            r[j] = _mm256_loadu_ps(from + j * fromStride);
        for (int j = 0; j < 8; j += 2) {
            t[j] = _mm256_unpacklo_ps(r[j], r[j + 1]);
            t[j + 1] = _mm256_unpackhi_ps(r[j], r[j + 1]);
        }
        for (int j = 0; j < 8; j += 4) {
            r[j] = _mm256_shuffle_ps(t[j], t[j + 2], 0x44);
            r[j + 1] = _mm256_shuffle_ps(t[j], t[j + 2], 0xee);
            r[j + 2] = _mm256_shuffle_ps(t[j + 1], t[j + 3], 0x44);
            r[j + 3] = _mm256_shuffle_ps(t[j + 1], t[j + 3], 0xee);
        }
        for (int j = 0; j < 4; ++j) {
            _mm256_storeu_ps(to + j * toStride, _mm256_permute2f128_ps(r[j], r[j + 4], 0x20));
            _mm256_storeu_ps(to + (j + 4) * toStride, _mm256_permute2f128_ps(r[j], r[j + 4], 0x31));
        }
    }
#endif

    // Eight rows of eight floats turned about: row k of `to` takes lane k of every row of `from`.
    template <bool Wide>
    [[gnu::always_inline]] static void turn(const float* from, int32_t fromStride, float* to,
                                            int32_t toStride) {
#if VN_HAVE_WIDE
        if constexpr (Wide) {
            turnWide(from, fromStride, to, toStride);
            return;
        }
#endif
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k)
                to[k * toStride + j] = from[j * fromStride + k];
    }

    // Time order into the rows: stretch j of x into lane j (the lanes past the last at zero).
    template <bool Wide>
    [[gnu::always_inline]] static void in(const float* x, float* f, int32_t lanes, int32_t length) {
        if (lanes == kLanes && length == kStretch) {
            for (int32_t i = 0; i < kStretch; i += 8)
                turn<Wide>(x + i, kStretch, f + kLanes * i, kLanes);
            return;
        }
        for (int32_t i = 0; i < length; ++i)
            for (int32_t j = 0; j < kLanes; ++j)
                f[kLanes * i + j] = j < lanes ? x[j * length + i] : 0.0f;
    }

    // The rows back in time order.
    template <bool Wide>
    [[gnu::always_inline]] static void out(const float* f, float* x, int32_t lanes, int32_t length) {
        if (lanes == kLanes && length == kStretch) {
            for (int32_t i = 0; i < kStretch; i += 8)
                turn<Wide>(f + kLanes * i, kLanes, x + i, kStretch);
            return;
        }
        for (int32_t i = 0; i < length; ++i)
            for (int32_t j = 0; j < lanes; ++j)
                x[j * length + i] = f[kLanes * i + j];
    }

    // The sag's envelope over x (the tone stack's output times the master), in float64 into env. It rises
    // toward the level with the attack and falls with the release, so each step is the larger of the two
    // moves (the attack takes more). Eight samples whose levels all lie below the least the envelope can
    // fall to over them (all release), or all above the most it can rise to (all attack), go as one linear
    // step: the envelope after each from the one before them and a scan of the levels, off the envelope's
    // own chain. The rest go one at a time.
    [[gnu::always_inline]] static void envelope(Amp& a, const float* x, double* env, int32_t n) {
        const double ak = a.attackKeep_, at = a.attackTake_, rk = a.releaseKeep_, rt = a.releaseTake_;
        double e = a.sagEnvelope_;
        auto one = [&](double level) __attribute__((always_inline)) {
            e = std::max(e * ak + level * at, e * rk + level * rt);
        };
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            double level[8];
            for (int k = 0; k < 8; ++k)
                level[k] = std::fabs(x[i + k]);
            double top = level[0], low = level[0];
            for (int k = 1; k < 8; ++k) {
                top = std::max(top, level[k]);
                low = std::min(low, level[k]);
            }
            const double* powers = nullptr;
            double keep = 0, take = 0;
            if (top <= a.releasePowers_[7] * e) {
                powers = a.releasePowers_;
                keep = rk;
                take = rt;
            } else if (low > a.attackPowers_[7] * e + (1.0 - a.attackPowers_[7]) * top) {
                powers = a.attackPowers_;
                keep = ak;
                take = at;
            }
            if (powers) {
                double scan = 0;
                for (int k = 0; k < 8; ++k) {
                    scan = scan * keep + level[k] * take;
                    env[i + k] = powers[k] * e + scan;
                }
                e = powers[7] * e + scan;
            } else {
                for (int k = 0; k < 8; ++k) {
                    one(level[k]);
                    env[i + k] = e;
                }
            }
        }
        for (; i < n; ++i) {
            one(std::fabs(x[i]));
            env[i] = e;
        }
        a.sagEnvelope_ = e;
    }

    // The sagging power stage and its clip, in place, in time order: x (already times the master) divided
    // by one plus the sag times the envelope, in float64, then the clip.
    [[gnu::always_inline]] static void power(Amp& a, float* x, int32_t n) {
        double* env = a.envelope_;
        envelope(a, x, env, n);
        const double sag = a.sag_;
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const D4 sagged = widen(x + i) / (1.0 + sag * load(env + i));
            const F4 y = __builtin_convertvector(sagged, F4);
            __builtin_memcpy(x + i, &y, sizeof y);
        }
        for (; i < n; ++i)
            x[i] = static_cast<float>(x[i] / (1.0 + sag * env[i]));
        softClipBlock(x, n, 1.0f);
    }

    template <int Stages, bool Wide>
    [[gnu::always_inline]] static void chunk(Amp& a, float* x, int32_t lanes, int32_t length) {
        Biquad* const input[2] = {&a.inputFilter_, &a.bright_};
        Biquad* const tone[4] = {&a.stageFilter_[Stages - 1], &a.bass_, &a.middle_, &a.treble_};
        Biquad* const powerRun[2] = {&a.presence_, &a.resonance_};
        const int32_t rows = kLanes * length;
        in<Wide>(x, a.rows_, lanes, length);
        {
            D8 share[4];
            run(a, a.inputRun_, input, lanes, length, share);
            settle(a, a.inputRun_, lanes, length, share, a.stageGain_[0]);
            stageBlock(a.rows_, rows);
        }
        for (int j = 0; j + 1 < Stages; ++j) {
            Biquad* const alone[1] = {&a.stageFilter_[j]};
            D8 share[2];
            run(a, a.stageRun_[j], alone, lanes, length, share);
            settle(a, a.stageRun_[j], lanes, length, share, a.stageGain_[j + 1]);
            stageBlock(a.rows_, rows);
        }
        {
            D8 share[8];
            run(a, a.toneRun_, tone, lanes, length, share);
            settle(a, a.toneRun_, lanes, length, share, a.master_);
        }
        out<Wide>(a.rows_, x, lanes, length);
        power(a, x, lanes * length);
        in<Wide>(x, a.rows_, lanes, length);
        {
            D8 share[4];
            run(a, a.powerRun_, powerRun, lanes, length, share);
            settle(a, a.powerRun_, lanes, length, share, 1.0f);
        }
        out<Wide>(a.rows_, x, lanes, length);
    }

    template <int Stages, bool Wide>
    [[gnu::always_inline]] static void process(Amp& a, float* buffer, int32_t n) {
        Biquad* const input[2] = {&a.inputFilter_, &a.bright_};
        Biquad* const tone[4] = {&a.stageFilter_[Stages - 1], &a.bass_, &a.middle_, &a.treble_};
        Biquad* const powerRun[2] = {&a.presence_, &a.resonance_};
        if (n >= 2 * kStretch) {
            tables(a, a.inputRun_, input);
            for (int j = 0; j + 1 < Stages; ++j) {
                Biquad* const alone[1] = {&a.stageFilter_[j]};
                tables(a, a.stageRun_[j], alone);
            }
            tables(a, a.toneRun_, tone);
            tables(a, a.powerRun_, powerRun);
        }
        // Whole stretches side by side where there are two or more, else one stretch of what is left.
        while (n > 0) {
            const int32_t lanes = n >= 2 * kStretch ? std::min<int32_t>(kLanes, n / kStretch) : 1;
            const int32_t length = lanes > 1 ? kStretch : std::min<int32_t>(n, kStretch);
            chunk<Stages, Wide>(a, buffer, lanes, length);
            buffer += lanes * length;
            n -= lanes * length;
        }
    }

    template <int Stages> static void portable(Amp& a, float* buffer, int32_t n) {
        process<Stages, false>(a, buffer, n);
    }

#if VN_HAVE_WIDE
    template <int Stages> VN_WIDE static void wide(Amp& a, float* buffer, int32_t n) {
        process<Stages, true>(a, buffer, n);
    }
#endif

    template <int Stages> static void any(Amp& a, float* buffer, int32_t n) {
#if VN_HAVE_WIDE
        if (lanes::wide) {
            wide<Stages>(a, buffer, n);
            return;
        }
#endif
        portable<Stages>(a, buffer, n);
    }
};

void Amp::process(float* buffer, int32_t n) {
    if (n <= 0) return;
    switch (stageCount_) {
    case 1:
        AmpPasses::any<1>(*this, buffer, n);
        break;
    case 2:
        AmpPasses::any<2>(*this, buffer, n);
        break;
    default:
        AmpPasses::any<3>(*this, buffer, n);
        break;
    }
    ramp_.apply(buffer, n, level_);
}

} // namespace vn

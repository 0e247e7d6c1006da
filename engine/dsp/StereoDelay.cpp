/*
 * Feeds a mono sum of the input pair into two circular lines and mixes what it reads back into
 * that pair. setParams, called after prepare, sets targets and coefficients; process cuts the
 * audio into chunks, and processChunk works out each frame's delay, reads both lines, band-limits
 * the returns and writes them back with the new input. Short delays force a frame-by-frame loop;
 * longer ones use vectors of four. Line contents, write index, filter states and glides carry over
 * from chunk to chunk, so chunks must run in order until the tail watch triggers a reset.
 */
#include "dsp/StereoDelay.h"

#include "dsp/Formulas.h"
#include "dsp/Lanes.h"
#include "dsp/LibrarySine.h"

#include <algorithm>
#include <cmath>

namespace vn {

// The length is a power of two so that an index wraps with a bitwise AND. At 48 kHz, 2.1 s is
// 100800 samples, which rounds up to 131072. The flutter allowance is ceil(71.23) = 72, leaving a
// maxDelay of 130998.
void StereoDelay::prepare(double fs) {
    sampleRate = fs;
    int32_t length = 1;
    while (length < static_cast<int64_t>(2.1 * fs))
        length *= 2;
    lineLeft.assign(static_cast<size_t>(length), 0.0f);
    lineRight.assign(static_cast<size_t>(length), 0.0f);
    mask = length - 1;
    // The longest read, tape flutter included, stays inside the line.
    maxDelay = static_cast<float>(length - 2 - std::ceil(2.12 * 0.0007 * fs));
    time.coeff = smoothingCoeff(0.12, fs);
    inputFade.coeff = smoothingCoeff(0.008, fs);
    wet.coeff = smoothingCoeff(0.02, fs);
    // Starting coefficients; setParams replaces both with ones that follow mode and tone.
    bandLow.set(1.0f);
    bandHigh.set(onePoleCoeff(80, fs));
    tail.prepare(fs);
    sine::matches(); // asked once, here rather than on the audio thread
    reset();
}

// Switching off sets the input fade's target to zero but leaves the cleared flag alone, so process
// keeps running the repeats until the tail watch ends them.
void StereoDelay::setParams(bool isOn, int32_t newMode, float timeMs, float newFeedback, float newMix,
                            float tone) {
    const double fs = sampleRate;
    on = isOn;
    mode = std::clamp(newMode, 0, 4);
    // 500 ms at 48 kHz gives 24000 samples. A time that is not finite leaves the previous target
    // standing. At the lower limit of 2 samples, dual mode's shorter read is 1.5 samples.
    const float samples = static_cast<float>(timeMs * 0.001 * fs);
    // Held to what the lines can hold; the shorter dual read must stay behind the write index.
    if (std::isfinite(samples)) time.target = std::clamp(samples, 2.0f, maxDelay);
    // The cap keeps the loop gain below one, so repeats shrink: at 0.95 they take about 135 passes
    // to fall by 60 dB, before the filters take their share.
    feedback = std::min(newFeedback, 0.95f);
    wet.target = newMix;
    // A cleared unit is silent, so its glides may jump.
    if (cleared) {
        // This has to come before the flag is dropped below; otherwise a unit just switched on
        // would slide from its old time and bend its first repeats. The input fade is not jumped,
        // so the input still fades in from zero.
        time.jump();
        wet.jump();
    }

    double base = 2000, range = 6; // 2 kHz .. 12 kHz
    if (mode == kAnalog) base = 800, range = 5;
    if (mode == kTape) base = 1200, range = 5;
    // Tone bends the cutoff exponentially: 0 gives base and 1 gives base times range, so analog
    // spans 800 Hz to 4 kHz and tape 1.2 kHz to 6 kHz. At tone 0.5, analog sits near 1789 Hz.
    bandLow.set(onePoleCoeff(std::pow(range, static_cast<double>(tone)) * base, fs));
    bandHigh.set(onePoleCoeff(mode == kAnalog ? 120 : mode == kTape ? 150 : 60, fs));

    inputFade.target = on ? 1.0f : 0.0f;
    if (on) cleared = false;
}

// The input fade goes to zero in both value and target, so switching on again starts from silence.
// Coefficients, mode and feedback stay as they were.
void StereoDelay::reset() {
    std::fill(lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill(lineRight.begin(), lineRight.end(), 0.0f);
    for (int side = 0; side < 2; ++side)
        lowState[side] = highState[side] = 0;
    writeIndex = 0;
    lfoPhase = 0;
    tail.reset();
    inputFade.value = inputFade.target = 0;
    cleared = true;
    time.jump();
}

namespace {

using lanes::Float4;
using lanes::load;
using lanes::store;

// Sizes the stack arrays in processChunk, so no call to it may pass more frames. It is a multiple
// of four, so rounding n up to a whole four still fits.
constexpr int32_t kChunk = 64;

// One frame of the band-limit.
[[gnu::always_inline]] inline float bandFrame(const poles::Pole& low, const poles::Pole& high,
                                              double& lowState, double& highState, float x) {
    // Subtracting a low-pass of y from y itself leaves y without its low end. Both states stay in
    // double between frames.
    const double y = low.step(lowState, x);
    return static_cast<float>(y - high.step(highState, y));
}

// n frames of the band-limit, four at a time where it can.
[[gnu::always_inline]] inline void bandBody(const poles::Pole& low, const poles::Pole& high, double& lowState,
                                            double& highState, const float* x, float* y, int32_t n) {
    // With n of 10, eight frames go through the vectors and the last two through bandFrame. The
    // states pass from one loop to the other, so the split leaves no gap in the filter's history.
    const int32_t whole = n & ~3;
    for (int32_t i = 0; i < whole; i += 4) {
        const poles::Double4 lo = poles::lowpass4(low, x + i, lowState);
        const poles::Double4 hi = poles::scan4(high, high.c * lo, highState);
        store(y + i, __builtin_convertvector(lo - hi, Float4));
    }
    for (int32_t i = whole; i < n; ++i)
        y[i] = bandFrame(low, high, lowState, highState, x[i]);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
void bandPlain(const poles::Pole& low, const poles::Pole& high, double& lowState, double& highState,
               const float* x, float* y, int32_t n) {
    bandBody(low, high, lowState, highState, x, y, n);
}

#if VN_HAVE_WIDE
VN_WIDE void bandWide(const poles::Pole& low, const poles::Pole& high, double& lowState, double& highState,
                      const float* x, float* y, int32_t n) {
    bandBody(low, high, lowState, highState, x, y, n);
}
#endif
#pragma GCC diagnostic pop

// The same bits on either path.
void bandRun(const poles::Pole& low, const poles::Pole& high, double& lowState, double& highState,
             const float* x, float* y, int32_t n) {
#if VN_HAVE_WIDE
    if (lanes::wide) {
        bandWide(low, high, lowState, highState, x, y, n);
        return;
    }
#endif
    bandPlain(low, high, lowState, highState, x, y, n);
}

} // namespace

void StereoDelay::process(float* left, float* right, int32_t n) {
    if (cleared || n <= 0) return;
    float activity = 0;
    // Each chunk advances the glides and the write index for the next. With n of 150 the chunks
    // are 64, 64 and 22 frames, and the largest activity among them goes to the tail watch.
    for (int32_t at = 0; at < n; at += kChunk)
        activity = std::max(activity, processChunk(left + at, right + at, std::min(kChunk, n - at)));
    if (tail.died(on, activity, n)) reset();
}

float StereoDelay::processChunk(float* left, float* right, int32_t n) {
    const auto fs = static_cast<float>(sampleRate);
    // The depth is in samples: at 48 kHz, 16.8 for analog and 33.6 for tape. Zero skips the wobble
    // block, and the LFO phase then stands still.
    const float wobbleDepth = mode == kAnalog ? 0.00035f * fs : mode == kTape ? 0.0007f * fs : 0.0f;
    const float lfoStep = static_cast<float>(2.0 * kPi * 0.55 / sampleRate);
    constexpr float kTwoPi = static_cast<float>(2.0 * kPi);
    const bool twoLines = mode == kPingPong || mode == kDual;
    float* lineL = lineLeft.data();
    float* lineR = lineRight.data();
    const auto m = static_cast<uint32_t>(mask);
    const auto w0 = static_cast<uint32_t>(writeIndex);
    const int32_t padded = (n + 3) & ~3;
    // Per frame; past n up to a whole four they are zero and never stored.
    alignas(16) float delay[kChunk], in[kChunk], mixes[kChunk], l[kChunk], r[kChunk], fl[kChunk], fr[kChunk];

    // Time changes glide, bending the pitch of the repeats; the analog and tape lines wobble.
    glideRun(time, delay, n);
    if (wobbleDepth > 0) {
        alignas(16) float phase[kChunk], wobble[kChunk], flutter[kChunk];
        for (int32_t i = 0; i < n; ++i) {
            lfoPhase += lfoStep;
            if (lfoPhase > kTwoPi) lfoPhase -= kTwoPi;
            phase[i] = lfoPhase;
        }
        sineBlock(phase, wobble, n);
        const int32_t fours = n & ~3;
        if (mode == kTape) {
            for (int32_t i = 0; i < fours; i += 4)
                store(flutter + i, 11.0f * load(phase + i));
            for (int32_t i = fours; i < n; ++i)
                flutter[i] = 11.0f * phase[i];
            sineBlock(flutter, flutter, n);
            for (int32_t i = 0; i < fours; i += 4)
                store(delay + i,
                      load(delay + i) + (load(wobble + i) + 1.0f + 0.12f * load(flutter + i)) * wobbleDepth);
            for (int32_t i = fours; i < n; ++i)
                delay[i] += (wobble[i] + 1.0f + 0.12f * flutter[i]) * wobbleDepth;
        } else {
            for (int32_t i = 0; i < fours; i += 4)
                store(delay + i, load(delay + i) + (load(wobble + i) + 1.0f) * wobbleDepth);
            for (int32_t i = fours; i < n; ++i)
                delay[i] += (wobble[i] + 1.0f) * wobbleDepth;
        }
    }
    const float scale = mode == kDual ? 0.75f : 1.0f; // the shorter read's share of the time
    const int32_t whole = n & ~3;
    // The minimum is taken after the wobble is added, since it decides whether this chunk may be
    // read before it is written. In dual mode the right read is the shorter, hence the scale.
    Float4 low = lanes::splat(maxDelay);
    for (int32_t i = 0; i < whole; i += 4) {
        const Float4 d = scale * load(delay + i);
        low = d < low ? d : low;
    }
    float shortest = std::min(std::min(low[0], low[1]), std::min(low[2], low[3]));
    for (int32_t i = whole; i < n; ++i)
        shortest = std::min(shortest, scale * delay[i]);
    // The array holds the fade gains first and is then overwritten with the faded mono input. It
    // is taken before the repeats are added to left and right, so they reach the lines only
    // through the feedback.
    glideRun(inputFade, in, n);
    for (int32_t i = 0; i < whole; i += 4)
        store(in + i, (load(left + i) + load(right + i)) * 0.5f * load(in + i));
    for (int32_t i = whole; i < n; ++i)
        in[i] = (left[i] + right[i]) * 0.5f * in[i];
    glideRun(wet, mixes, n);
    for (int32_t i = n; i < padded; ++i)
        delay[i] = in[i] = mixes[i] = l[i] = r[i] = fl[i] = fr[i] = 0.0f;

    // Each return is band-limited: low-pass, then the low end taken out. While every read lies behind the
    // chunk's first write, the chunk is read first, filtered four frames at a time, then written; otherwise
    // one frame after another.
    const bool ahead = shortest >= static_cast<float>(n);
    // Dual mode at 96 samples has a shortest read of 72, so a 64-frame chunk can be read whole. At
    // 80 samples it is 60, and the last frames would need samples this chunk has yet to write.
    if (ahead) {
        for (int32_t i = 0; i < padded; i += 4) {
            const uint32_t w = w0 + static_cast<uint32_t>(i);
            const Float4 d = load(delay + i);
            store(l + i, lanes::readFrames(lineL, m, w, d));
            store(r + i, lanes::readFrames(lineR, m, w, mode == kDual ? 0.75f * d : d));
        }
        bandRun(bandLow, bandHigh, lowState[0], highState[0], l, fl, n);
        if (twoLines)
            bandRun(bandLow, bandHigh, lowState[1], highState[1], r, fr, n);
        else
            std::fill(fr, fr + n, 0.0f);
    } else
        for (int32_t i = 0; i < n; ++i) {
            // Reading, filtering and writing finish within each frame, so with a delay of 2
            // samples frame 2 reads what frame 0 has just written.
            const uint32_t w = w0 + static_cast<uint32_t>(i);
            l[i] = readDelayLine(lineL, m, w, delay[i]);
            r[i] = readDelayLine(lineR, m, w, mode == kDual ? 0.75f * delay[i] : delay[i]);
            fl[i] = bandFrame(bandLow, bandHigh, lowState[0], highState[0], l[i]);
            fr[i] = twoLines ? bandFrame(bandLow, bandHigh, lowState[1], highState[1], r[i]) : 0.0f;
            switch (mode) {
            case kDigital:
                // Both lines get the same signal, so one filtered return is enough, and a later
                // change to a two-line mode finds the right line filled.
                lineL[w & m] = lineR[w & m] = feedback * fl[i] + in[i];
                break;
            case kAnalog:
            case kTape:
                // The clip sits inside the loop, so the signal is shaped again on each pass.
                lineL[w & m] = lineR[w & m] = softClip(feedback * fl[i] + in[i]);
                break;
            case kPingPong:
                // The input enters on the left and every repeat crosses sides.
                lineL[w & m] = feedback * fr[i] + in[i];
                lineR[w & m] = feedback * fl[i];
                break;
            default:
                lineL[w & m] = feedback * fl[i] + in[i];
                lineR[w & m] = feedback * fr[i] + in[i];
                break;
            }
        }
    if (ahead)
        for (int32_t i = 0; i < padded; i += 4) {
            const uint32_t w = w0 + static_cast<uint32_t>(i);
            const Float4 x = load(in + i), a = load(fl + i), b = load(fr + i);
            Float4 toLeft, toRight;
            // These cases must match the frame-by-frame switch above, because a gliding time can
            // move from one path to the other between chunks.
            switch (mode) {
            case kDigital:
                toLeft = toRight = feedback * a + x;
                break;
            case kAnalog:
            case kTape:
                toLeft = toRight = lanes::softClip(feedback * a + x);
                break;
            case kPingPong:
                toLeft = feedback * b + x;
                toRight = feedback * a;
                break;
            default:
                toLeft = feedback * a + x;
                toRight = feedback * b + x;
                break;
            }
            // The count keeps the zero padding out of the lines: with n of 10 the groups write 4,
            // 4 and 2 frames.
            lanes::writeFrames(lineL, m, w, toLeft, std::min(4, n - i));
            lanes::writeFrames(lineR, m, w, toRight, std::min(4, n - i));
        }
    // Unsigned addition and the mask wrap the index: in a line of 131072, 131040 plus 64 becomes
    // 32.
    writeIndex = static_cast<int32_t>((w0 + static_cast<uint32_t>(n)) & m);

    // The repeats join the dry pair; the activity is the largest of |in| + |l| + |r| (as std::max keeps
    // it, a NaN never taken).
    Float4 most = {};
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // The outputs take the unfiltered reads, so the band-limit is first heard on the second
        // repeat. Activity leaves out the mix, so turning the mix down does not make a ringing
        // line look silent.
        const Float4 mix = load(mixes + i), a = load(l + i), b = load(r + i);
        store(left + i, load(left + i) + mix * a);
        store(right + i, load(right + i) + mix * (twoLines ? b : a));
        const Float4 v = lanes::absolute(load(in + i)) + lanes::absolute(a) + lanes::absolute(b);
        most = most < v ? v : most;
    }
    float activity = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
    for (; i < n; ++i) {
        left[i] += mixes[i] * l[i];
        right[i] += mixes[i] * (twoLines ? r[i] : l[i]);
        activity = std::max(activity, std::fabs(in[i]) + std::fabs(l[i]) + std::fabs(r[i]));
    }
    return activity;
}

} // namespace vn

// The user's cabinet impulse response: preparation on the control thread and a zero-latency convolver on
// the real-time thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace vn {

// Turns loaded samples into a response for `outputRate`: resampled when the rates differ, cut to
// `maxLength`, faded over its last eighth (at most 256 samples) and scaled so that its mean square gain
// over 48 log-spaced points from 100 Hz to 4 kHz is 0.9². Returns an empty vector for unusable input;
// a silent or non-finite response comes back as zeros.
std::vector<float> buildImpulseResponse(const float* samples, int32_t frames, double inputRate,
                                        double outputRate, int32_t maxLength);

// Direct convolution y[i] = sum over j < L of h[j] x[i - j]. The convolver's output equals this within
// float rounding and adds no latency at any slice length: it computes the first 64 taps directly, the
// next seven partitions of 64 by FFT convolution at every 64-sample block, and the rest in partitions of
// 256 with a 512-point transform whose work is spread over the four blocks it has before it is heard.
class Convolver {
public:
    static constexpr int32_t kPartition = 64;            // samples per partition
    static constexpr int32_t kFftSize = 2 * kPartition;  // real transform length
    static constexpr int32_t kBins = kPartition + 1;     // 0 Hz .. Nyquist
    static constexpr int32_t kBinStride = 72;            // bins padded for vector loops
    static constexpr int32_t kSpectrum = 2 * kBinStride; // real parts, then imaginary parts

    // The long partitions: taps from kBigStart on in partitions of kBig, transformed at 2 kBig points.
    // Each starts 2 kBig taps or more in, so its output is due one kBig block after its input is in.
    static constexpr int32_t kBig = 256;
    static constexpr int32_t kBigStart = 2 * kBig;
    static constexpr int32_t kBigPoints = kBig;        // complex points of the half-length transform
    static constexpr int32_t kBigBinStride = kBig + 8; // bins in bit-reversed order, then Nyquist, padded
    static constexpr int32_t kBigSpectrum = 2 * kBigBinStride;
    static constexpr int32_t kBigSteps =
        kBig / kPartition; // blocks the work of one long block is spread over
    static constexpr int32_t kShortParts = kBigStart / kPartition - 1; // short partitions after the head

    // A prepared response: its samples and the spectra of its partitions after the first.
    struct Response {
        std::vector<float> samples;
        std::vector<float> head;       // the first partition reversed, zero-padded to kPartition
        std::vector<float> spectra;    // (partitions - 1) x kSpectrum
        std::vector<float> bigSpectra; // bigPartitions x kBigSpectrum
        int32_t partitions = 0;        // short partitions, the head's included (at most kShortParts + 1)
        int32_t bigPartitions = 0;
    };

    Convolver();
    ~Convolver();
    Convolver(const Convolver&) = delete;
    Convolver& operator=(const Convolver&) = delete;

    // Control thread, before audio runs: sizes every buffer for slices of up to `maxBlock` frames.
    void prepare(double sampleRate, int32_t maxBlock);

    double sampleRate() const { return rate; }
    // Longest response in samples: 85 ms at the prepared rate, at least 64.
    int32_t maxLength() const { return maxLen; }

    // Control thread. Builds a response from `frames` samples at `inputRate` and hands it to the
    // real-time thread; a response that was pending and never taken is freed.
    void load(const float* samples, int32_t frames, double inputRate);
    // Control thread. Frees a response the real-time thread has put aside.
    void collectGarbage();
    // Whether a loaded response waits for the real-time thread.
    bool hasPending() const { return pending.load() != nullptr; }

    // Real-time thread. Clears the input history; the response stays.
    void reset();
    // Real-time thread. Convolves `n` samples in place; without a response they pass unchanged.
    void process(float* buffer, int32_t n);
    // Real-time thread. The response in use, null when there is none.
    const Response* currentResponse() const { return current; }

    // Control thread, before audio runs. AVX2 kernels run when the processor has them; switching them off
    // gives the same output bits.
    void useAvx2(bool on);

private:
    // The transforms: 2N real samples through an N-point complex transform, decimation in frequency to
    // bit-reversed order forward and decimation in time back, so neither reorders; each run of 64 places
    // stays transposed as the last three stages leave it, and the real split pairs bins within each octave
    // of places. Tables of their own rather than the FFTW wrapper: they write the split, padded spectra
    // the partition products run over, and the output is the same whatever plan FFTW would choose.
    template <int32_t N> struct Transform {
        float stageCos[N], stageSin[N];   // stage of half size h at N - 2h
        float splitCos[N], splitSin[N];   // at each place as stored
        float eighthCos[4], eighthSin[4]; // e^{-2 pi i c / 8}
        void design();
    };
    using Fft = Transform<kPartition>;
    using BigFft = Transform<kBigPoints>;
    static constexpr int32_t kScratch = kSpectrum; // the transforms' working space
    struct Kernels;                                // the vector code, once per instruction set

    void takePending();
    void processSlice(float* buffer, int32_t n);
    void pushBlock();
    void computeTail();
    void advanceBig(bool hasBig);
    void bigStep(int32_t step);

    double rate = 0;
    int32_t maxLen = 0;
    int32_t maxBlockSize = 0;
    int32_t slots = 0; // spectra kept of past input blocks

    Fft fft;
    BigFft bigFft;
    const Kernels* kernels = nullptr;
    std::vector<float> history;      // kPartition - 1 past inputs, then room for one slice
    std::vector<float> blocks;       // the previous and the current input block
    std::vector<float> inputSpectra; // `slots` x kSpectrum, a ring
    std::vector<float> tailOut;      // contribution of the later partitions to the current block
    std::vector<float> accumulator;  // kSpectrum
    std::vector<float> scratch;      // kScratch
    std::vector<float> headOut;      // the head's output, padded to 16
    int32_t newestSlot = 0;
    int32_t position = 0; // samples of the current block seen so far

    int32_t bigSlots = 0;               // spectra kept of past long input blocks
    std::vector<float> bigInput;        // the previous and the current long input block
    std::vector<float> bigInputSpectra; // `bigSlots` x kBigSpectrum, a ring
    std::vector<float> bigAccumulator;  // kBigSpectrum
    std::vector<float> bigForwardWork;  // 2 kBigPoints: the newest long block's transform in the making
    std::vector<float> bigInverseWork;  // 2 kBigPoints: the next output's
    std::vector<float> bigOut[2];       // the long partitions' output: the block playing, the next one
    int32_t bigPlaying = 0;             // which of bigOut plays
    int32_t bigNewest = 0;
    int32_t bigPhase = 0; // short blocks of the current long block seen so far

    Response* current = nullptr;
    std::atomic<Response*> pending{nullptr};
    std::atomic<Response*> retired{nullptr};
    bool retiredWaiting = false;
};

} // namespace vn

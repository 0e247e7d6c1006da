/*
 * Measures vn_resample from the outside: known sines go in as interleaved float audio, and their
 * levels are read back from the output. One helper correlates with a single frequency to get a
 * tone's amplitude, the other takes a spectrum to find the strongest line that should not be
 * there. The upsampling test puts a different tone in each channel, so one conversion covers the
 * whole frequency range. The remaining tests cover equal rates, downsampling, the channel limit
 * and refused arguments, the last two by prefilling the output with a marker value.
 */
#include "analysis/RealFFT.h"
#include "vn_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

// Amplitude of the sine at `freq` in channel `ch` of interleaved audio, over [from, from + n) frames,
// through a Blackman-Harris window so that other tones do not leak in.
double amplitude(const std::vector<float>& audio, int channels, int ch, double rate, double freq,
                 int64_t from, int64_t n) {
    std::complex<double> sum = 0;
    double weights = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double x = 2 * M_PI * i / n;
        const double w =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        // The phase counts from frame 0 rather than from `from`; that only turns the sum, and the
        // magnitude taken at the end drops it.
        sum += w * double(audio[(from + i) * channels + ch]) *
               std::polar(1.0, -2 * M_PI * freq * (from + i) / rate);
        weights += w;
    }
    // A sine of amplitude A leaves A / 2 times the sum of the weights at its positive frequency,
    // hence the factor 2.
    return 2 * std::abs(sum) / weights;
}

// Strongest spectral line of a channel away from `freq` (outside +-40 bins), relative to the line at
// `freq`, in dB, from a Blackman-Harris-windowed 32768-point spectrum.
double worstSpur(const std::vector<float>& audio, int channels, int ch, double rate, double freq,
                 int64_t from) {
    // At 48 kHz a bin is 48000 / 32768 = 1.46 Hz wide, so the 40 bins left out on each side cover
    // about 59 Hz. The audio must hold n frames after `from`.
    constexpr int n = 32768;
    vn::RealFFT fft(n);
    std::vector<float> x(n), re(n / 2), im(n / 2);
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        x[i] = static_cast<float>(w * audio[(from + i) * channels + ch]);
    }
    fft.forward(x.data(), re.data(), im.data());
    // The tone may fall between bins: 1000 Hz at 48 kHz is 682.67, rounded to 683. Its level is
    // therefore the maximum over the guard range, not the value of this one bin.
    const int toneBin = static_cast<int>(std::lround(freq * n / rate));
    double tone = 0, spur = 0;
    // Element 0 is skipped, since it packs 0 Hz and Nyquist together.
    for (int k = 1; k < n / 2; ++k) {
        const double m = std::hypot(re[k], im[k]);
        if (std::abs(k - toneBin) <= 40)
            tone = std::max(tone, m);
        else
            spur = std::max(spur, m);
    }
    return 20 * std::log10(spur / tone);
}

// One tone per channel: 44.1 kHz to 48 kHz.
struct Upsampled {
    // Eight is also the most channels vn_resample writes, so a ninth tone here would not come out.
    static constexpr int kChannels = 8;
    static constexpr double kIn = 44100, kOut = 48000;
    static constexpr double kFreqs[kChannels] = {100, 1000, 5000, 10000, 15000, 18000, 19000, 0.97 * 22050};
    std::vector<float> input, output;
    Upsampled() {
        const int64_t inFrames = 66150; // 1.5 s
        input.resize(inFrames * kChannels);
        for (int64_t i = 0; i < inFrames; ++i)
            for (int ch = 0; ch < kChannels; ++ch)
                input[i * kChannels + ch] =
                    static_cast<float>(0.5 * std::sin(2 * M_PI * kFreqs[ch] * i / kIn));
        // The same 1.5 s at the output rate: 1.5 * 48000.
        const int64_t outFrames = 72000;
        output.assign(outFrames * kChannels, 0.0f);
        vn_resample(input.data(), inFrames, kIn, output.data(), outFrames, kOut, kChannels);
    }
};

const Upsampled& upsampled() {
    // Built on the first call and kept for the rest of the run.
    static const Upsampled u;
    return u;
}

// Flat within 0.01 dB to 19 kHz with images below -90 dB; -6 dB at 0.97 of the lower Nyquist frequency.
TEST(Resample, UpsamplingIsFlatWithImagesFarDown) {
    const Upsampled& u = upsampled();
    for (int ch = 0; ch < Upsampled::kChannels; ++ch) {
        const double f = Upsampled::kFreqs[ch];
        SCOPED_TRACE(f);
        // Half a second from the middle, clear of the ends where the kernel runs out of input.
        const double gainDb = 20 * std::log10(amplitude(u.output, 8, ch, 48000, f, 24000, 24000) / 0.5);
        // The tones up to 19 kHz lie in the flat band; the one left, 0.97 * 22050 = 21388.5 Hz,
        // lies on the filter's slope and is held to a different level.
        if (f <= 19000) {
            EXPECT_LT(std::abs(gainDb), 0.01);
            EXPECT_LT(worstSpur(u.output, 8, ch, 48000, f, 18000), -90.0);
        } else {
            // Half the amplitude: 20 * log10(0.5) = -6.02 dB.
            EXPECT_NEAR(gainDb, -6.02, 0.1);
        }
    }
}

TEST(Resample, EqualRatesKeepTheSignal) {
    const int frames = 4800;
    std::vector<float> in(frames), out(frames);
    for (int i = 0; i < frames; ++i)
        in[i] = static_cast<float>(0.7 * std::sin(2 * M_PI * 997 * i / 48000.0));
    vn_resample(in.data(), frames, 48000, out.data(), frames, 48000, 1);
    // The first and last 100 frames are not compared, because the kernel reaches past the input
    // there.
    for (int i = 100; i < frames - 100; ++i)
        ASSERT_NEAR(out[i], in[i], 1e-4f) << i;
}

TEST(Resample, DownsamplingKeepsTheBandAndDropsWhatNoLongerFits) {
    const int inFrames = 48000;
    std::vector<float> in(inFrames * 2);
    for (int i = 0; i < inFrames; ++i) {
        // Left carries a tone that survives the conversion, right one above the new Nyquist
        // frequency of 22050 Hz.
        in[2 * i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * i / 48000.0));
        in[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 23500 * i / 48000.0));
    }
    const int outFrames = 44100;
    std::vector<float> out(outFrames * 2);
    vn_resample(in.data(), inFrames, 48000, out.data(), outFrames, 44100, 2);
    EXPECT_NEAR(amplitude(out, 2, 0, 44100, 1000, 11025, 22050), 0.5, 0.5 * 1e-3);
    // 23.5 kHz would fold to 20.6 kHz.
    EXPECT_LT(amplitude(out, 2, 1, 44100, 44100 - 23500, 11025, 22050), 0.5 * 0.01);
}

TEST(Resample, WritesOnlyTheFirstEightChannels) {
    const int channels = 10, frames = 64;
    // The input is a constant 0.25, so -3 in the output can only be the value it was filled with.
    // The frame stride stays ten although eight channels are written.
    std::vector<float> in(frames * channels, 0.25f), out(frames * channels, -3.0f);
    vn_resample(in.data(), frames, 44100, out.data(), frames, 44100, channels);
    for (int i = 20; i < 40; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            SCOPED_TRACE(ch);
            if (ch < 8)
                EXPECT_NEAR(out[i * channels + ch], 0.25f, 0.01f);
            else
                EXPECT_EQ(out[i * channels + ch], -3.0f);
        }
}

TEST(Resample, InvalidArgumentsLeaveTheOutputAlone) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // 128 frames of two channels. Each case below spoils exactly one argument, so a check that is
    // dropped shows up in its own case.
    std::vector<float> in(256, 0.5f);
    struct Case {
        const float* input;
        int64_t inFrames;
        double inRate;
        int64_t outFrames;
        double outRate;
        int32_t channels;
    } cases[] = {
        {in.data(), 128, 44100, 128, 48000, 0}, {in.data(), 0, 44100, 128, 48000, 2},
        {in.data(), 128, 44100, 0, 48000, 2},   {nullptr, 128, 44100, 128, 48000, 2},
        {in.data(), 128, nan, 128, 48000, 2},   {in.data(), 128, 44100, 128, inf, 2},
        {in.data(), 128, 0, 128, 48000, 2},     {in.data(), 128, 44100, 128, -48000, 2},
    };
    for (const Case& c : cases) {
        // Filled afresh for each case, so a write made by one cannot carry over into the next.
        std::vector<float> out(256, 7.0f);
        vn_resample(c.input, c.inFrames, c.inRate, out.data(), c.outFrames, c.outRate, c.channels);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 7.0f; }));
    }
    vn_resample(in.data(), 128, 44100, nullptr, 128, 48000, 2); // no crash
}

} // namespace

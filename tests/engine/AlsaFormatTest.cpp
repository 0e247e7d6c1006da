// The card's integer samples to float and back: each format keeps a sample to within its own step,
// clips at full scale instead of wrapping, and turns NaN into silence.
#include "hal/AlsaInternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace vn::hal;

struct FormatCase {
    snd_pcm_format_t format;
    double step; // one least significant bit, as float
};

class AlsaFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AlsaFormat, RoundTripsClipsAndSilencesNaN) {
    const FormatCase& c = GetParam();
    const std::vector<float> in = {0.0f, 0.5f, -0.5f, 0.123456f, -0.999f, 1.0f, -1.0f, 1.7f, -3.0f, NAN};
    const std::vector<float> want = {0.0f, 0.5f, -0.5f, 0.123456f, -0.999f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f};
    std::vector<uint8_t> raw(in.size() * static_cast<size_t>(bytesPerSample(c.format)));
    std::vector<float> out(in.size());
    fromFloat(c.format, in.data(), raw.data(), static_cast<int64_t>(in.size()));
    toFloat(c.format, raw.data(), out.data(), static_cast<int64_t>(in.size()));
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(out[i], want[i], c.step) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Formats, AlsaFormat,
                         ::testing::Values(FormatCase{SND_PCM_FORMAT_S16_LE, 1.0 / 32768},
                                           FormatCase{SND_PCM_FORMAT_S24_3LE, 1.0 / 8388608},
                                           FormatCase{SND_PCM_FORMAT_S24_LE, 1.0 / 8388608},
                                           FormatCase{SND_PCM_FORMAT_S32_LE, 1e-7},
                                           FormatCase{SND_PCM_FORMAT_FLOAT_LE, 0.0}),
                         [](const auto& info) {
                             return std::string(snd_pcm_format_name(info.param.format));
                         });

} // namespace

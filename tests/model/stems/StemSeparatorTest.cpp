// Stem names in display order and as the player reads them, the progress bridge, and the built-in
// separator on the engine's centre analysis.
#include "stems/StemSeparator.h"
#include "core/Localization.h"
#include "stems/Progress.h"
#include "stems/Stem.h"
#include "stems/StemMix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using fv::CenterSeparator;
using fv::SeparationError;
using fv::Stems;

TEST(StemNames, DisplayOrderKnownNamesFirstThenPlainOrder) {
    const QStringList names = {"other", "zeta", "drums", "vocals", "alpha", "lead"};
    EXPECT_EQ(fv::Stem::sorted(names), QStringList({"vocals", "lead", "drums", "other", "alpha", "zeta"}));
    // By plain character order the capital "Vocals" would come before the three others. Its last
    // place shows that it counts as an unknown name and that known names are matched with their
    // case.
    EXPECT_EQ(fv::Stem::sorted({"bass", "piano", "guitar", "Vocals"}),
              QStringList({"guitar", "bass", "piano", "Vocals"}));
}

TEST(StemNames, DisplayNames) {
    struct Case {
        const char* stem;
        // Changes what "lead" is called: on its own it is shown as vocals and guitar together, but
        // beside a vocals stem it is only the guitar.
        bool alongsideVocals;
        const char* shown;
    };
    // A name that isn't known gets a capital first letter, also beyond ASCII, as "élan" shows. The
    // empty name must come back empty, without a look at a first letter it doesn't have.
    const Case cases[] = {
        {"lead", false, "Vocals & lead guitar"},
        {"lead", true, "Lead guitar (centre of the mix)"},
        {"vocals", false, "Vocals"},
        {"other", true, "Everything else"},
        {"drums", false, "Drums"},
        {"strings", false, "Strings"},
        {"Vocals", false, "Vocals"},
        {"élan", false, "Élan"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fv::Stem::name(QString::fromUtf8(c.stem), c.alongsideVocals), QString::fromUtf8(c.shown))
            << c.stem;
}

TEST(StemNames, KnownNamesAreLocalisedAndOthersAreNot) {
    // The language set here holds for the whole process, so it also reaches CenterSeparator, which
    // is given no language of its own.
    ASSERT_TRUE(fv::installTranslations(QStringLiteral("zh-Hans")));
    EXPECT_EQ(fv::Stem::name("vocals", false), QString::fromUtf8("人声"));
    EXPECT_EQ(fv::Stem::name("lead", false), QString::fromUtf8("人声和主音吉他"));
    EXPECT_EQ(CenterSeparator().name(), QString::fromUtf8("内置（混音中央）"));
    // Written with a capital, "Vocals" is not the known stem: shown as it is.
    EXPECT_EQ(fv::Stem::name("Vocals", false), "Vocals");
    // Goes back to the untranslated texts, so that tests running later in the same process see
    // English again. The next line checks that it worked.
    fv::installTranslations(QStringLiteral("none"));
    EXPECT_EQ(CenterSeparator().name(), "Built-in (centre of the mix)");
}

TEST(ProgressBridge, RelaysTheAnswerAndGoesOnWithoutAClosure) {
    // A null context means that nobody is listening. The answer is 1, which tells the engine to go
    // on.
    EXPECT_EQ(fv::relayProgress(nullptr, 0.5f), 1);
    std::vector<double> heard;
    // The closure says yes to 0.25 and no to 0.75, which the bridge turns into 1 and 0, so the sum
    // is 1. Both fractions are exact as float, so they can be compared as doubles without a
    // tolerance.
    const int32_t answer = fv::withProgress(
        [&](double f) {
            heard.push_back(f);
            return f < 0.5;
        },
        [](vn_progress_fn callback, void* context) {
            return callback(context, 0.25f) + callback(context, 0.75f);
        });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(heard, (std::vector<double>{0.25, 0.75}));
    // Here the pointer is valid but the box holds no closure, a different path from the null above
    // with the same answer.
    fv::ProgressBox empty;
    EXPECT_EQ(fv::relayProgress(&empty, 0.5f), 1);
}

// Stereo at `rate`: a 440 Hz tone in both channels (the centre) and a 660 Hz tone in the left only.
fv::TrackAudio centreAndLeft(double seconds, double rate = 22050) {
    fv::TrackAudio track;
    track.path = "/tracks/centre-and-left.wav";
    track.rate = rate;
    // Two seconds at 22,050 Hz make 44,100 frames and thus 88,200 samples.
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Each tone peaks at 8,000, so the left channel reaches at most 16,000 and never clips at
        // the 16-bit limit of 32,767. Clipping would add tones that the level checks don't expect.
        const double centre = 8000 * std::sin(2 * std::numbers::pi * 440 * t);
        const double left = 8000 * std::sin(2 * std::numbers::pi * 660 * t);
        // The channels are interleaved: even positions are left, odd ones right.
        samples[2 * i] = static_cast<int16_t>(std::lround(centre + left));
        samples[2 * i + 1] = static_cast<int16_t>(std::lround(centre));
    }
    track.hold(std::move(samples));
    return track;
}

// The amplitude of `freq` in one channel, away from the edges.
double toneLevel(const std::vector<int16_t>& samples, int channel, double freq, double rate) {
    // An eighth is left out at each end. Of 44,100 frames that drops 5,512 on each side and keeps
    // 33,076.
    const size_t frames = samples.size() / 2, margin = frames / 8;
    double re = 0, im = 0;
    for (size_t i = margin; i < frames - margin; ++i) {
        // Correlates the channel with a cosine and a sine of the wanted frequency. Using both
        // makes the result independent of the tone's phase, while other frequencies largely cancel
        // over this many periods.
        const double phase = 2 * std::numbers::pi * freq * static_cast<double>(i) / rate;
        re += samples[2 * i + static_cast<size_t>(channel)] * std::cos(phase);
        im += samples[2 * i + static_cast<size_t>(channel)] * std::sin(phase);
    }
    // A tone of amplitude A sums to about A * n / 2 over n frames, so twice the sum divided by n
    // gives A back.
    return 2 * std::hypot(re, im) / static_cast<double>(frames - 2 * margin);
}

TEST(CenterSeparatorTest, TheLeadHoldsTheCentreAndNotTheSide) {
    const fv::TrackAudio track = centreAndLeft(2);
    const CenterSeparator separator;
    EXPECT_EQ(separator.id(), "centre-1");
    EXPECT_EQ(separator.stems(), QStringList{"lead"});
    int reports = 0;
    // The count rises before it is compared, so the closure always says to go on while it counts
    // the reports.
    auto result = separator.separate(track, [&](double) { return ++reports > 0; });
    ASSERT_TRUE(std::holds_alternative<Stems>(result));
    const Stems& stems = std::get<Stems>(result);
    ASSERT_EQ(stems.size(), 1u);
    const std::vector<int16_t>& lead = stems.at("lead");
    ASSERT_EQ(lead.size(), track.samples.size());
    EXPECT_GT(reports, 0);
    const double centre = toneLevel(lead, 0, 440, track.rate);
    const double side = toneLevel(lead, 0, 660, track.rate);
    // The tolerance is a fifth of the tone's level, so anything from 6,400 to 9,600 passes.
    EXPECT_NEAR(centre, 8000, 1600);
    // 20 dB is a factor of 10 in amplitude: with the centre at 8,000 the side must stay below 800.
    // The floor of 1e-9 prevents a division by zero when the side is completely silent.
    EXPECT_GT(20 * std::log10(centre / std::max(side, 1e-9)), 20.0);
}

TEST(CenterSeparatorTest, FailuresAsValues) {
    fv::TrackAudio same = centreAndLeft(1);
    std::vector<int16_t> alike(same.samples.begin(), same.samples.end());
    // Overwrites each left sample with its right neighbour. Both channels are then identical and
    // there is no side to tell the centre from.
    for (size_t i = 0; i < alike.size(); i += 2)
        alike[i] = alike[i + 1];
    same.hold(std::move(alike));
    const auto always = [](double) { return true; };
    // A success becomes an empty optional, which equals no error, so the comparisons below fail in
    // that case instead of throwing.
    const auto failure = [](const fv::Separated<Stems>& result) {
        return std::holds_alternative<SeparationError>(result)
                   ? std::optional(std::get<SeparationError>(result))
                   : std::nullopt;
    };
    EXPECT_EQ(failure(CenterSeparator().separate(same, always)), SeparationError::mono());

    // A track without samples is reported as cancelled and not as mono, even though the closure
    // never asks to stop.
    fv::TrackAudio empty;
    empty.rate = 44100;
    EXPECT_EQ(failure(CenterSeparator().separate(empty, always)), SeparationError::cancelled());

    // Keeps the last fraction reported. A value under 0.5 at the end shows that the separator gave
    // up early and didn't work on after the refusal.
    double stoppedAt = -1;
    const auto stop = [&](double f) {
        stoppedAt = f;
        return false;
    };
    EXPECT_EQ(failure(CenterSeparator().separate(centreAndLeft(2), stop)), SeparationError::cancelled());
    EXPECT_LT(stoppedAt, 0.5);
}

TEST(CenterSeparatorTest, AnUnpairedLastSampleStaysSilent) {
    const fv::TrackAudio track = centreAndLeft(1);
    std::vector<int16_t> odd(track.samples.begin(), track.samples.end());
    // One second gives 22,050 whole frames, and this makes 44,101 samples. The value isn't zero,
    // so the silence expected at the end can't be a copy of the input.
    odd.push_back(12345);
    auto result = CenterSeparator::centre(odd, 22050, {});
    ASSERT_TRUE(std::holds_alternative<std::vector<int16_t>>(result));
    const auto& out = std::get<std::vector<int16_t>>(result);
    ASSERT_EQ(out.size(), odd.size());
    EXPECT_EQ(out.back(), 0);
}

TEST(StemMixTest, EachCutRoundsHalfAwayAndClamps) {
    // mix, stem, factor, expected
    struct Case {
        int16_t mix, stem;
        float factor;
        int16_t expected;
    };
    const Case cases[] = {
        {1000, 2, 0.75f, 999},        // 998.5 away from zero
        {-1000, -2, 0.75f, -999},     // -998.5
        {1000, 1, 0.75f, 999},        // 999.25
        {32000, -2000, 0.75f, 32767}, // 33,500 clamped, not wrapped
        {-32000, 2000, 1.0f, -32768}, // -34,000 clamped
        {500, 500, 1.0f, 0},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> mix = {c.mix};
        const std::vector<int16_t> stem = {c.stem};
        // cut() works in place, taking stem x factor from the mix. Rounding halves to even would
        // turn 998.5 into 998, and adding 0.5 before rounding down would turn -998.5 into -998;
        // the first two cases rule out both.
        fv::StemMix::cut(mix, stem, c.factor);
        EXPECT_EQ(mix[0], c.expected) << c.mix << " - " << c.stem << " x " << c.factor;
    }
    // A stem of another length, and a factor of 0, leave the mix alone.
    std::vector<int16_t> mix = {100, 200};
    // Had the common part been cut, the first sample would now be 100 - 100 = 0. A length mismatch
    // must leave every sample as it was.
    fv::StemMix::cut(mix, std::vector<int16_t>{100}, 1.0f);
    fv::StemMix::cut(mix, std::vector<int16_t>{100, 200}, 0.0f);
    EXPECT_EQ(mix, (std::vector<int16_t>{100, 200}));
}

TEST(StemMixTest, MixDownInBlocksOnThreadsMatchesCuttingInTurn) {
    // Longer than several blocks and not a whole number of them, with loud samples that clamp.
    const size_t size = 3 * 16384 + 1001;
    std::vector<int16_t> track(size), vocals(size), drums(size), shorter(size - 1);
    for (size_t i = 0; i < size; ++i) {
        // The multiplication scatters the values over the full 16-bit range, starting at -32,768
        // for index 0. The drums below stay between -1,000 and 1,000.
        track[i] = static_cast<int16_t>(static_cast<int>((i * 7919) % 65536) - 32768);
        vocals[i] = static_cast<int16_t>(static_cast<int>((i * 104729) % 65536) - 32768);
        drums[i] = static_cast<int16_t>(static_cast<int>(i % 2001) - 1000);
    }
    const fv::StemMix::Cut cuts[] = {
        {vocals, fv::StemMix::kReducedCut},
        {shorter, 1.0f}, // another length: skipped, as cut() skips it
        {drums, 0.0f},   // nothing to take: skipped
        {drums, fv::StemMix::kOffCut},
    };
    // Each cut clamps before the next, so the cuts can't be added up first. From 32,000, taking
    // -2,000 clamps to 32,767 and taking 1,000 then gives 31,767; in one sum it would be 33,000,
    // clamped to 32,767.
    std::vector<int16_t> expected = track;
    for (const fv::StemMix::Cut& c : cuts)
        fv::StemMix::cut(expected, c.stem, c.factor);
    for (const int threads : {1, 3, 8}) {
        // The buffer starts with a filler value, so a stretch that no thread wrote would show up
        // in the comparison.
        std::vector<int16_t> out(size, 0x5a5a);
        ASSERT_TRUE(fv::StemMix::mixDown(track, cuts, out, threads, {})) << threads << " threads";
        EXPECT_EQ(out, expected) << threads << " threads";
    }
    // No cut left: the track itself.
    std::vector<int16_t> out(size);
    // Picks the second and third cut, the two that are skipped. The output must still be filled
    // with the track and not left at its zeros.
    ASSERT_TRUE(fv::StemMix::mixDown(track, std::span(cuts).subspan(1, 2), out, 2, {}));
    EXPECT_EQ(out, track);
    // Stopped, or given a buffer of another length: false.
    EXPECT_FALSE(fv::StemMix::mixDown(track, cuts, out, 2, [] { return true; }));
    std::vector<int16_t> small(size - 1);
    EXPECT_FALSE(fv::StemMix::mixDown(track, cuts, small, 2, {}));
}

} // namespace

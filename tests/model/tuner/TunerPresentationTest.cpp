// What the tuner panel shows, decided from the reading and the settings.
#include "tuner/TunerPresentation.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

// Pins down what the tuner panel displays by calling plain functions with fixed inputs and
// comparing colours, texts, list entries and pixel positions. The tests share no state and can run
// in any order. Most walk a table of cases, picked to sit on or just beside a limit where the
// answer changes, and print the failing input. Here a limit belongs to the worse side: 2.9 cents
// is ok and 3.0 is warn, 14.9 is warn and 15.0 is bad, on the flat side as on the sharp one.
// Without a pitch, 0 cents gives none rather than ok.
TEST(TunerPresentation, ClosenessThresholds) {
    struct Case {
        bool hasPitch;
        float cents;
        Closeness expected;
    };
    const Case cases[] = {
        {true, 2.9f, Closeness::ok},     {true, -2.9f, Closeness::ok},   {true, 3.0f, Closeness::warn},
        {true, -14.9f, Closeness::warn}, {true, -15.0f, Closeness::bad}, {true, 300.0f, Closeness::bad},
        {false, 0.0f, Closeness::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(closeness(c.hasPitch, c.cents), c.expected) << c.cents;
}

TEST(TunerPresentation, DistanceAndDetail) {
    struct Case {
        float cents;
        const char* expected;
    };
    // The unit is chosen from the unrounded value: 149.9 still reads as cents, though it rounds to
    // 150, while 150.0 is 1.5 semitones and reads as 2. Halves go away from zero, so -249 gives 2
    // semitones and -250 gives 3. The sign comes from before rounding too, hence "-0 cents" for
    // -0.4.
    const Case cases[] = {
        {12.4f, "+12 cents"},         {-148.2f, "-148 cents"},      {149.9f, "+150 cents"},
        {-0.4f, "-0 cents"},          {150.0f, "2 semitones high"}, {-249.0f, "2 semitones low"},
        {-250.0f, "3 semitones low"}, {0.0f, "+0 cents"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tunerDistance(c.cents), QString::fromUtf8(c.expected)) << c.cents;
    EXPECT_EQ(tunerDetail(110.0f, 4.4f), QStringLiteral("110.0 Hz   +4 cents"));
}

TEST(TunerPresentation, DirectionTexts) {
    struct Case {
        float cents;
        std::optional<int> string;
        int target;
        TunerDirection::Kind kind;
        const char* text;
    };
    // Positive cents mean the note is sharp, so the advice is to tune down. The target is named
    // only when a string is given and the note is far off: -60 on string 1 names A2, -49 doesn't,
    // and -50 without a string doesn't either.
    const Case cases[] = {
        {2.9f, 0, 40, TunerDirection::Kind::inTune, "In tune"},
        {3.0f, 0, 40, TunerDirection::Kind::down, "Tune down"},
        {-60.0f, 1, 45, TunerDirection::Kind::up, "Tune up to A2"},
        {80.0f, 0, 40, TunerDirection::Kind::down, "Tune down to E2"},
        {-49.0f, 1, 45, TunerDirection::Kind::up, "Tune up"},
        {-50.0f, std::nullopt, 61, TunerDirection::Kind::up, "Tune up"},
        {-60.0f, 2, 63, TunerDirection::Kind::up, "Tune up to E\u266D4"},
    };
    for (const Case& c : cases) {
        // Only target 63 asks for flats, which is why its text says E flat and not D sharp.
        const TunerDirection d = tunerDirection(c.cents, c.string, c.target, c.target == 63);
        EXPECT_EQ(d.kind, c.kind) << c.cents;
        EXPECT_EQ(d.text, QString::fromUtf8(c.text)) << c.cents;
    }
    EXPECT_EQ(tunerPrompt(Tuning::chromatic()), QStringLiteral("Play a single note"));
    EXPECT_EQ(tunerPrompt(tunings(TunerInstrument::guitar).front()), QStringLiteral("Play a single string"));
}

TEST(TunerPresentation, EarStatusTable) {
    using A = EarStatusLine::Action;
    struct Case {
        TunerEar ear;
        bool usable;
        const char* symbol;
        bool warns;
        bool level;
        A action;
    };
    // For the microphone the second argument decides whether switching to the guitar input is
    // offered. A failed microphone offers nothing even when that argument is true, and an input
    // that isn't usable gives an empty line.
    const Case cases[] = {
        {{TunerEar::Kind::microphone, "Mic"}, true, "mic.fill", false, true, A::useGuitarInput},
        {{TunerEar::Kind::microphone, "Mic"}, false, "mic.fill", false, true, A::none},
        {{TunerEar::Kind::failed, "The microphone is not connected."},
         true,
         "exclamationmark.triangle.fill",
         true,
         false,
         A::none},
        {{TunerEar::Kind::input, {}}, true, "cable.connector", false, false, A::useMicrophone},
        {{TunerEar::Kind::input, {}}, false, "", false, false, A::none},
        {{TunerEar::Kind::audioOff, {}}, false, "speaker.slash", false, false, A::startAudio},
        {{TunerEar::Kind::noMicrophone, {}}, false, "mic.slash", false, false, A::none},
        {{TunerEar::Kind::needsPermission, {}},
         false,
         "exclamationmark.triangle.fill",
         true,
         false,
         A::openSettings},
    };
    for (const Case& c : cases) {
        const EarStatusLine line = earStatus(c.ear, c.usable);
        EXPECT_EQ(line.symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(line.warns, c.warns);
        EXPECT_EQ(line.showsLevel, c.level);
        EXPECT_EQ(line.action, c.action);
        // Symbol and text must be empty together, so the panel can't show an icon without words or
        // words without an icon.
        EXPECT_EQ(line.text.isEmpty(), QString::fromLatin1(c.symbol).isEmpty());
    }
    // The microphone's name is put into a sentence, whereas a failure's message is shown
    // unchanged.
    EXPECT_EQ(earStatus({TunerEar::Kind::microphone, "USB Mic"}, false).text,
              QStringLiteral("Listening with USB Mic. Hold the instrument close and keep the room quiet."));
    EXPECT_EQ(earStatus({TunerEar::Kind::failed, "Gone."}, false).text, QStringLiteral("Gone."));

    struct Level {
        float db;
        double fraction;
    };
    // The values fit a straight line from -70 to -20 dB, held at 0 and 1 outside it: (-45 + 70) /
    // 50 = 0.5.
    for (const Level& l : {Level{-120, 0}, Level{-70, 0}, Level{-45, 0.5}, Level{-20, 1}, Level{0, 1}})
        EXPECT_DOUBLE_EQ(micLevelFraction(l.db), l.fraction) << l.db;
}

TEST(TunerPresentation, TuningListOrderAndHeight) {
    const auto plain = tuningList(TunerInstrument::guitar, std::nullopt);
    // The extra entry is the chromatic one. Stopping here on a wrong size also keeps front() and
    // back() from being called on an empty list.
    ASSERT_EQ(plain.size(), tunings(TunerInstrument::guitar).size() + 1);
    EXPECT_EQ(plain.front().id, "standard");
    EXPECT_EQ(plain.back().id, "chromatic");
    EXPECT_EQ(plain.back().summary(), "Any note");

    const Tuning own{"custom", "Custom", {39, 45, 50, 55, 59, 64}, false};
    const auto withCustom = tuningList(TunerInstrument::guitar, own);
    ASSERT_EQ(withCustom.size(), plain.size() + 1);
    // A custom tuning goes second to last, because chromatic keeps the end of the list.
    EXPECT_EQ(withCustom[withCustom.size() - 2].id, "custom");
    EXPECT_EQ(withCustom.back().id, "chromatic");

    // Each row takes 32 until the cap: 11 rows would need 352 but get 336, which is ten and a half
    // rows.
    EXPECT_DOUBLE_EQ(tuningListHeight(5), 160);
    EXPECT_DOUBLE_EQ(tuningListHeight(10), 320);
    EXPECT_DOUBLE_EQ(tuningListHeight(11), 336);
    EXPECT_DOUBLE_EQ(tuningListHeight(16), 336);
}

TEST(TunerPresentation, StringLabelsCaptionsAndArrows) {
    const Tuning standard = tunings(TunerInstrument::guitar).front();
    const char* labels[] = {"E2", "A2", "D3", "G3", "B3", "E4"};
    for (int i = 0; i < 6; ++i) {
        const int n = standard.notes[static_cast<size_t>(i)];
        EXPECT_EQ(stringNoteName(n, false) + stringOctave(n), QString::fromUtf8(labels[i]));
    }
    // Notes are stored from the lowest string up, while string numbers count the other way: index
    // 0 of 6 is string 6.
    EXPECT_EQ(stringNumber(0, 6), 6);
    EXPECT_EQ(stringNumber(5, 6), 1);
    EXPECT_EQ(stringNoteName(63, true), QStringLiteral("E\u266D"));
    EXPECT_EQ(stringNoteName(63, false), QStringLiteral("D\u266F"));
    EXPECT_EQ(stringOctave(63), QStringLiteral("4"));

    const QString follows =
        QStringLiteral("Follows whichever string you play. Click a string to tune to that one only.");
    const QString editor = QStringLiteral(
        "Use the arrows to set each string's note. It's kept as this instrument's custom tuning.");
    EXPECT_EQ(stringRowCaption(standard, std::nullopt, false), follows);
    // Index 6 is past the last of six strings and counts as no string chosen.
    EXPECT_EQ(stringRowCaption(standard, 6, false), follows);
    EXPECT_EQ(stringRowCaption(standard, 0, false),
              QStringLiteral("Tuning to E2 only. Click it again to follow whichever string you play."));
    // While editing, the editor's hint wins over the chosen string.
    EXPECT_EQ(stringRowCaption(standard, 0, true), editor);

    struct Arrow {
        TunerInstrument instrument;
        int note;
        int step;
        bool enabled;
    };
    // At an instrument's end note only the step outwards is off: a guitar at 28 can't go down but
    // can go up.
    const Arrow arrows[] = {
        {TunerInstrument::guitar, 28, -1, false}, {TunerInstrument::guitar, 28, 1, true},
        {TunerInstrument::guitar, 76, 1, false},  {TunerInstrument::bass, 60, 1, false},
        {TunerInstrument::bass, 21, -1, false},   {TunerInstrument::ukulele, 43, -1, false},
        {TunerInstrument::ukulele, 84, 1, false}, {TunerInstrument::ukulele, 84, -1, true},
    };
    for (const Arrow& a : arrows)
        EXPECT_EQ(arrowEnabled(a.instrument, a.note, a.step), a.enabled) << a.note << " " << a.step;
}

TEST(TunerPresentation, GaugeGeometry) {
    // The needle keeps 6 from each edge, so a width of 400 leaves 388 for 100 cents, and readings
    // beyond 50 cents stop at the ends. One tick is 388 / 20 = 19.4, or 5 cents.
    EXPECT_DOUBLE_EQ(needleX(400, -50), 6);
    EXPECT_DOUBLE_EQ(needleX(400, 0), 200);
    EXPECT_DOUBLE_EQ(needleX(400, 50), 394);
    EXPECT_DOUBLE_EQ(needleX(400, -80), 6);
    EXPECT_DOUBLE_EQ(needleX(400, 200), 394);
    EXPECT_NEAR(tickX(400, 1) - tickX(400, 0), 19.4, 1e-9);
}

} // namespace

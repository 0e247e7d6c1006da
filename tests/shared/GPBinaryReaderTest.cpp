/*
 * Builds Guitar Pro files of versions 3, 4 and 5 in memory, reads them back with GPBinaryReader
 * and compares the song with hand-made values. GPFileWriter appends to one byte buffer, so the
 * calls must follow the file layout: header, bars, tracks, afterTracks, then one measure per track
 * within each bar. The parameterised tests repeat the shared behaviour for four versions; the
 * plain ones cover layouts that differ and input that must be refused. Where a block is merely
 * stepped over, the notes after it show that the reader stopped at the right byte.
 */
#include "GPFileWriter.h"

#include "gp/GPBinaryReader.h"
#include "gp/GuitarPro.h"

#include "GPPrinters.h"

#include <gtest/gtest.h>

#include <functional>

// The file descriptions use designated initializers and leave the other fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace fv;
using namespace fvtest;

namespace {

// minor holds the full number, such as 510 beside major 5, so minor > 500 tells the two version 5
// layouts apart.
struct Version {
    int major, minor;
};

// GoogleTest needs unique names made of letters, digits and underscores; minor alone is enough
// because it already differs between the versions.
std::string versionName(const testing::TestParamInfo<Version>& info) {
    return "v" + std::to_string(info.param.minor);
}

GPResult<GPSong> readBinary(const Bytes& bytes) {
    return GPBinaryReader(bytes, {"en-US"}).read();
}

// Techniques stay at their defaults, so comparing with such a note also proves that the reader set
// none of them.
GPNote note(int string, int fret) {
    GPNote n;
    n.string = string;
    n.fret = fret;
    return n;
}

// The duration is in quarter notes, not the file's duration code; chord and text are left unset.
GPBeat beat(double duration, std::vector<GPNote> notes = {}) {
    return GPBeat{duration, std::move(notes), {}, {}};
}

// A one-bar, one-track file whose single beat is `b`.
Bytes oneBeat(const Version& v, const GPBeatDesc& b, const GPTrackDesc& track = {}) {
    // One bar and one track call for exactly one measure.
    GPFileWriter f(v.major, v.minor);
    f.header(1, 1);
    f.bar(0, {});
    f.track(0, track);
    f.afterTracks();
    f.measure({b});
    return f.w.bytes;
}

// Layout shared by bends and the tremolo bar: type, value, point count, then a position, a height
// and one more byte per point. All points sit at the given value, so the curve is flat and a
// release can come only from the type. With 0 points just the value is left to read.
Bytes bendBlock(int type, int value, int points) {
    ByteWriter w;
    w.u8(type).i32(value).i32(points);
    for (int i = 0; i < points; ++i)
        w.i32(0).i32(value).u8(0);
    return w.bytes;
}

// A bend block with a drawn curve: the heights of its points in time order (50ths of a semitone).
Bytes bendCurve(int type, int value, std::initializer_list<int> heights) {
    ByteWriter w;
    w.u8(type).i32(value).i32(int(heights.size()));
    int position = 0;
    for (int h : heights)
        w.i32(position += 5).i32(h).u8(0);
    return w.bytes;
}

// Holds no state; it exists to hand each test its version through GetParam().
class GPBinaryVersions : public testing::TestWithParam<Version> {};

} // namespace

// Each TEST_P in the suite runs once per version listed here, so a new layout needs just one more
// entry.
INSTANTIATE_TEST_SUITE_P(AllVersions, GPBinaryVersions,
                         testing::Values(Version{3, 300}, Version{4, 406}, Version{5, 500}, Version{5, 510}),
                         versionName);

// One song with each field the model keeps, written in every version and expected to read the
// same. Values stored differently between versions are adjusted while writing.
TEST_P(GPBinaryVersions, ReadsWhatTheSongModelHolds) {
    const Version v = GetParam();
    GPFileWriter f(v.major, v.minor);
    f.title = "Serenade";
    f.artist = "Band";
    f.album = "Record";
    f.tempo = 94;
    f.header(3, 2);
    f.bar(0, {.numerator = 6, .denominator = 8, .repeatOpen = true, .marker = "Intro"});
    // Version 5 stores the total number of passes, the older ones the number of repeats, so 3 and
    // 2 both mean three passes. No time signature is written, so the 6/8 of the bar before must
    // carry over.
    f.bar(1, {.repeatClose = v.major == 5 ? 3 : 2});
    // An ending of 1 reads as {1} both as a number and as a bit mask, so no version switch is
    // needed here.
    f.bar(2, {.numerator = 4, .denominator = 4, .endings = 1});
    f.track(0, {.name = "Lead", .capo = 2});
    // Channel 10 is what makes this a percussion track.
    f.track(1, {.name = "Drums", .channel = 10});
    f.afterTracks();

    const GPNoteDesc e5{.string = 1, .fret = 5};
    // Duration code 0 is a quarter, 1 an eighth and -1 a half. Note type 2 is a tie and 3 a dead
    // note. The blanks around the chord name are to be trimmed.
    f.measure({{.duration = 0, .chord = " Am ", .notes = {e5, {.string = 6, .fret = 0, .ghost = true}}},
               {.duration = 1, .dotted = true, .text = "riff", .notes = {{.string = 2, .type = 3}}},
               {.duration = 1, .tuplet = 3, .notes = {{.string = 3, .fret = 7}}},
               {.duration = 1, .tuplet = 3, .text = ""}});
    f.measure({{.duration = -1}}); // drums, bar 1
    f.measure({{.duration = -1}}); // lead, bar 2
    f.measure({{.duration = -1}});
    // The tie is written with fret 0 and must take its fret from string 1 of the first bar, across
    // the empty bar between.
    f.measure({{.duration = -1, .notes = {{.string = 1, .type = 2, .fret = 0}}}}); // lead, bar 3
    f.measure({{.duration = -1}});

    const auto song = readBinary(f.w.bytes);
    ASSERT_TRUE(song.ok()) << int(song.error().kind);
    EXPECT_EQ(song->title, "Serenade");
    EXPECT_EQ(song->artist, "Band");
    EXPECT_EQ(song->album, "Record");
    EXPECT_EQ(song->tempo, 94);

    std::vector<GPBarHeader> bars(3);
    bars[0] = {6, 8, true, 0, {}, "Intro"};
    bars[1] = {6, 8, false, 3, {}, std::nullopt};
    bars[2] = {4, 4, false, 0, {1}, std::nullopt};
    EXPECT_EQ(song->bars, bars);

    ASSERT_EQ(song->tracks.size(), 2u);
    const GPTrack& lead = song->tracks[0];
    EXPECT_EQ(lead.name, "Lead");
    EXPECT_EQ(lead.strings, (std::vector<int>{64, 59, 55, 50, 45, 40}));
    EXPECT_EQ(lead.capo, 2);
    EXPECT_FALSE(lead.isPercussion);
    EXPECT_TRUE(song->tracks[1].isPercussion);

    GPNote ghost = note(6, 0);
    ghost.ghost = true;
    GPNote dead = note(2, 0);
    dead.dead = true;
    // A dotted eighth is 0.5 * 1.5 = 0.75 quarters, and a triplet eighth 0.5 * 2 / 3 = 1/3.
    GPBeat first = beat(1, {note(1, 5), ghost});
    first.chord = "Am";
    GPBeat second = beat(0.75, {dead});
    second.text = "riff";
    GPBeat last = beat(1.0 / 3);
    last.text = ""; // binary files keep an empty text
    GPNote tied = note(1, 5);
    tied.tied = true;
    const std::vector<std::vector<GPBeat>> expected = {
        {first, second, beat(1.0 / 3, {note(3, 7)}), last}, {beat(2)}, {beat(2, {tied})}};
    // The sizes are asserted before indexing, since a short bar would otherwise be read past its
    // end.
    ASSERT_EQ(lead.bars.size(), 3u);
    for (size_t b = 0; b < 3; ++b) {
        ASSERT_EQ(lead.bars[b].size(), expected[b].size()) << b;
        for (size_t i = 0; i < expected[b].size(); ++i) {
            // Fields are compared one at a time so that durations such as 1/3 get a floating-point
            // tolerance and a failure names its bar and beat.
            EXPECT_EQ(lead.bars[b][i].notes, expected[b][i].notes) << b << "/" << i;
            EXPECT_DOUBLE_EQ(lead.bars[b][i].duration, expected[b][i].duration) << b << "/" << i;
            EXPECT_EQ(lead.bars[b][i].chord, expected[b][i].chord) << b << "/" << i;
            EXPECT_EQ(lead.bars[b][i].text, expected[b][i].text) << b << "/" << i;
        }
    }
}

// Bytes 0xFE and 0xFF must not count as 254 and 255: both end at the lower limit, 1 for the
// denominator and 2 for the repeat count. A bar without a closing repeat keeps 0, so the minimum
// applies only where the repeat is present.
TEST_P(GPBinaryVersions, BarHeaderValuesAreKeptInRange) {
    const Version v = GetParam();
    GPFileWriter f(v.major, v.minor);
    f.header(4, 1);
    f.bar(0, {.numerator = 0, .denominator = 0xFE, .repeatClose = 0});
    // Version 5 stores endings as a bit mask: 0x05 has bits 0 and 2 set, giving endings 1 and 3.
    // Older versions store one ending number. The empty marker must stay distinct from no marker.
    f.bar(1, {.endings = v.major == 5 ? 0x05 : 2, .marker = ""});
    f.bar(2, {.denominator = 8, .repeatClose = 0xFF});
    f.bar(3, {});
    f.track(0, {});
    f.afterTracks();
    // Each bar still needs its measure; without them the data would run out and the read would
    // fail before the headers could be checked.
    for (int b = 0; b < 4; ++b)
        f.measure({{}});
    const auto song = readBinary(f.w.bytes);
    ASSERT_TRUE(song.ok());
    const auto& h = song->bars;
    EXPECT_EQ(h[0].numerator, 1);
    EXPECT_EQ(h[0].denominator, 1);
    EXPECT_EQ(h[0].repeatCount, 2); // 0 (+1 in versions 3 and 4), raised to 2
    EXPECT_EQ(h[1].marker, std::optional<std::string>(""));
    EXPECT_EQ(h[1].endings, (v.major == 5 ? std::vector<int>{1, 3} : std::vector<int>{2}));
    EXPECT_EQ(h[1].numerator, 1); // the time signature carries over
    EXPECT_EQ(h[2].denominator, 8);
    EXPECT_EQ(h[2].repeatCount, 2);
    EXPECT_EQ(h[2].marker, std::nullopt);
    EXPECT_EQ(h[3].repeatCount, 0);
    EXPECT_TRUE(h[3].endings.empty());
}

TEST_P(GPBinaryVersions, DurationsAndTuplets) {
    const Version v = GetParam();
    struct Case {
        int duration;
        bool dotted;
        std::optional<int32_t> tuplet;
        double quarters;
    };
    const std::vector<Case> cases = {
        {-2, false, {}, 4},     {-1, false, {}, 2},       {0, false, {}, 1},       {2, false, {}, 0.25},
        {1, true, 3, 0.5},      {1, false, 4, 0.5},       {1, false, 8, 0.5},      {0, false, 5, 0.8},
        {0, false, 7, 4.0 / 7}, {0, false, 13, 8.0 / 13}, {0, false, 12, 2.0 / 3}, {0, false, -3, 1},
    };
    for (const Case& c : cases) {
        const auto song =
            readBinary(oneBeat(v, {.duration = c.duration, .dotted = c.dotted, .tuplet = c.tuplet}));
        ASSERT_TRUE(song.ok());
        EXPECT_DOUBLE_EQ(song->tracks[0].bars[0][0].duration, c.quarters)
            << c.duration << " " << c.tuplet.value_or(0);
    }
}

// The reader remembers the last fret on each string, and a tie uses that in place of its own
// written fret. What it remembers is the clamped value: string 2 is struck at 120, stored as 99,
// and the tie written as 3 becomes 99.
TEST_P(GPBinaryVersions, FretsAndTies) {
    const Version v = GetParam();
    GPFileWriter f(v.major, v.minor);
    f.header(2, 1);
    f.bar(0, {});
    f.bar(1, {});
    f.track(0, {});
    f.afterTracks();
    f.measure({{.notes = {{.string = 1, .type = 2, .fret = 120},
                          {.string = 2, .type = 1, .fret = 120},
                          {.string = 3, .type = 1, .fret = -4}}},
               {.notes = {{.string = 2, .type = 2, .fret = 3}, {.string = 4, .type = 2, .fret = -4}}},
               {.notes = {{.string = 3, .type = 1, .fret = 7}}}});
    // String 3 was struck twice, first at -4, stored as 0, then at 7. The tie must follow the
    // later one.
    f.measure({{.notes = {{.string = 3, .type = 2, .fret = 0}}}});
    const auto song = readBinary(f.w.bytes);
    ASSERT_TRUE(song.ok());
    const auto& bars = song->tracks[0].bars;
    const auto& b0 = bars[0];
    EXPECT_EQ(b0[0].notes[0].fret, 120); // a first tie on its string keeps its own fret
    EXPECT_EQ(b0[0].notes[1].fret, 99);  // a struck note is clamped
    EXPECT_EQ(b0[0].notes[2].fret, 0);
    EXPECT_EQ(b0[1].notes[0].fret, 99);     // tied: the fret before it on the string
    EXPECT_EQ(b0[1].notes[1].fret, 0);      // a first tie never goes below 0
    EXPECT_EQ(bars[1][0].notes[0].fret, 7); // across the bar line
    EXPECT_TRUE(bars[1][0].notes[0].tied);
}

// The note on string 7 and its ghost flag must still be consumed although the track has six
// strings. If its bytes were left unread, the second beat would start in the middle of them and
// its note would come out wrong.
TEST_P(GPBinaryVersions, NoteOnAStringTheTrackLacksIsReadAndDropped) {
    const Version v = GetParam();
    GPFileWriter f(v.major, v.minor);
    f.header(1, 1);
    f.bar(0, {});
    f.track(0, {});
    f.afterTracks();
    f.measure({{.notes = {{.string = 1, .fret = 3}, {.string = 7, .fret = 5, .ghost = true}}},
               {.notes = {{.string = 6, .fret = 1}}}});
    const auto song = readBinary(f.w.bytes);
    ASSERT_TRUE(song.ok());
    const auto& bar = song->tracks[0].bars[0];
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_EQ(bar[0].notes, std::vector<GPNote>{note(1, 3)});
    EXPECT_EQ(bar[1].notes, std::vector<GPNote>{note(6, 1)});
}

// The second argument of measure() is the second voice. It replaces the first when it has notes
// and the first has none; otherwise the first is kept. The first bar shows this by its size: the
// silent voice had two beats, the playing one has one.
TEST(GPBinaryReader, VersionFiveKeepsTheVoiceThatPlays) {
    GPFileWriter f(5, 510);
    f.header(3, 1);
    for (int b = 0; b < 3; ++b)
        f.bar(b, {});
    f.track(0, {});
    f.afterTracks();
    f.measure({{}, {}}, {{.notes = {{.string = 2, .fret = 8}}}});             // second voice plays
    f.measure({{.duration = 1}}, {{.duration = 2}});                          // both silent: the first
    f.measure({{.notes = {{.string = 2, .type = 2, .fret = 0}}}}, {}, false); // and no line break at the end
    const auto song = readBinary(f.w.bytes);
    ASSERT_TRUE(song.ok());
    const auto& bars = song->tracks[0].bars;
    EXPECT_EQ(bars[0].size(), 1u);
    EXPECT_EQ(bars[0][0].notes, std::vector<GPNote>{note(2, 8)});
    ASSERT_EQ(bars[1].size(), 1u);
    // Code 1 is an eighth, 0.5 quarters; the second voice would have given 0.25.
    EXPECT_EQ(bars[1][0].duration, 0.5);
    EXPECT_EQ(bars[2][0].notes[0].fret, 8); // tied to a note of the kept second voice
}

// Both voices write to the same memory of frets, and the second is read after the first. Bar 1
// keeps the first voice with fret 3, yet the tie in bar 2 gets 9 from the voice that was dropped.
TEST(GPBinaryReader, TiesFollowFretsOfDiscardedVoices) {
    GPFileWriter f(5, 500);
    f.header(2, 1);
    f.bar(0, {});
    f.bar(1, {});
    f.track(0, {});
    f.afterTracks();
    f.measure({{.notes = {{.string = 1, .fret = 3}}}}, {{.notes = {{.string = 1, .fret = 9}}}});
    f.measure({{.notes = {{.string = 1, .type = 2}}}});
    const auto song = readBinary(f.w.bytes);
    ASSERT_TRUE(song.ok());
    EXPECT_EQ(song->tracks[0].bars[0][0].notes[0].fret, 3);
    EXPECT_EQ(song->tracks[0].bars[1][0].notes[0].fret, 9);
}

// The version field is a length byte followed by 30 bytes of text. The length decides how much of
// the text is judged, and an unsupported error carries exactly that text. Text naming another kind
// of file gives notGuitarPro instead.
TEST(GPBinaryReader, VersionText) {
    struct Case {
        std::string text;
        int lengthByte;
        std::optional<GuitarProError> error;
    };
    const std::vector<Case> cases = {
        {"FICHIER GUITAR PRO v2.21", 24, GuitarProError::unsupported("FICHIER GUITAR PRO v2.21")},
        {"FICHIER GUITAR PRO v6.00", 24, GuitarProError::unsupported("FICHIER GUITAR PRO v6.00")},
        {"FICHIER GUITAR PRO", 18, GuitarProError::unsupported("FICHIER GUITAR PRO")},
        {"FICHIER GUITAR PRO vX.YZ", 24, GuitarProError::unsupported("FICHIER GUITAR PRO vX.YZ")},
        {"CLIPBOARD GUITAR PRO v5.00", 26, GuitarProError::unsupported("CLIPBOARD GUITAR PRO v5.00")},
        {"FICHIER TABLATURE v5.00", 23, GuitarProError::notGuitarPro()},
        {"FICHIER GUITAR PRO v5.00", 40, std::nullopt}, // only the 30 bytes of the field are read
        {"FICHIER GUITAR PRO v5.00", 20, GuitarProError::unsupported("FICHIER GUITAR PRO v")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.lengthByte));
        // The rest is a complete version 5.00 file, so the outcome depends on the version field
        // alone.
        GPFileWriter f(5, 500);
        f.versionText = c.text;
        f.header(1, 1);
        f.bar(0, {});
        f.track(0, {});
        f.afterTracks();
        f.measure({{}});
        // header() has already written its own length at the front, so the case's value replaces
        // it afterwards. A length of 20 cuts the text right after the "v".
        f.w.bytes[0] = uint8_t(c.lengthByte);
        const auto song = readBinary(f.w.bytes);
        if (c.error)
            EXPECT_EQ(song.error(), *c.error);
        else
            EXPECT_TRUE(song.ok());
    }
    // With no bytes there is no version text to judge, so the result is damaged, not notGuitarPro.
    EXPECT_EQ(readBinary({}).error(), GuitarProError::damaged());
    // 31 bytes fill the version field exactly, so the text can be judged before the data runs out.
    Bytes notAGuitarFile(31, 'x');
    notAGuitarFile[0] = 30;
    EXPECT_EQ(readBinary(notAGuitarFile).error(), GuitarProError::notGuitarPro());
}

// Each refused row changes one count of an otherwise readable file. The accepted row sits on three
// limits at once: 7 strings, 64 bend points and 1000 notice lines, where 8, 65 and 1001 are
// refused.
TEST(GPBinaryReader, CountsOutOfTheirLimitsAreDamaged) {
    auto file = [](int bars, int tracks, int strings, int beats, int bendPoints, int notice) {
        GPFileWriter f(5, 510);
        f.header(bars, tracks, notice);
        // A count of 0 still gets one bar of data, so the file is not short as well and only the
        // count is wrong.
        for (int b = 0; b < std::max(bars, 1); ++b)
            f.bar(b, {});
        for (int t = 0; t < std::max(tracks, 1); ++t)
            f.track(t, {.strings = std::vector<int>(size_t(strings), 40)});
        f.afterTracks();
        GPBeatDesc bent{.notes = {{.string = 1, .effects = bendBlock(1, 100, bendPoints)}}};
        // Version 5 puts two flag bytes before the effect data; 0x01 in the first announces the
        // bend block, so they have to go in front of it.
        bent.notes[0].effects.insert(bent.notes[0].effects.begin(), {0x01, 0x00});
        for (int b = 0; b < std::max(bars, 1); ++b)
            for (int t = 0; t < std::max(tracks, 1); ++t)
                f.measure(std::vector<GPBeatDesc>(size_t(beats), bent));
        return f.w.bytes;
    };
    EXPECT_TRUE(readBinary(file(1, 1, 7, 1, 64, 1000)).ok());
    EXPECT_EQ(readBinary(file(0, 1, 6, 1, 1, 0)).error(), GuitarProError::damaged());
    EXPECT_EQ(readBinary(file(10'001, 1, 6, 1, 1, 0)).error(), GuitarProError::damaged());
    EXPECT_EQ(readBinary(file(1, 257, 6, 1, 1, 0)).error(), GuitarProError::damaged());
    EXPECT_EQ(readBinary(file(1, 1, 8, 1, 1, 0)).error(), GuitarProError::damaged());
    EXPECT_EQ(readBinary(file(1, 1, 6, 2049, 1, 0)).error(), GuitarProError::damaged());
    EXPECT_EQ(readBinary(file(1, 1, 6, 1, 65, 0)).error(), GuitarProError::damaged());
    EXPECT_EQ(readBinary(file(1, 1, 6, 1, 1, 1001)).error(), GuitarProError::damaged());
}

// Each case gives raw effect bytes and a function that turns a plain note into the expected one.
// Note effects start with one flag byte in version 3 and two in versions 4 and 5; the data of the
// flagged effects follows in a fixed order. An effect the model does not hold must still be
// consumed at its exact length.
TEST(GPBinaryReader, PlayingTechniquesOfEachVersion) {
    using S = GPNote::Slide;
    struct Case {
        const char* what;
        Version version;
        Bytes noteEffects, beatEffects;
        std::function<void(GPNote&)> expect;
    };
    // Joins flag bytes, given as plain ints, with an optional block such as a bend.
    auto with = [](std::initializer_list<int> head, const Bytes& tail = {}) {
        Bytes b;
        for (int x : head)
            b.push_back(uint8_t(x));
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const Version v3{3, 300}, v4{4, 406}, v5{5, 510};
    // The tremolo bar uses the bend layout, even with a negative value, and its data comes before
    // the three stroke bytes appended here.
    Bytes tremoloThenStrokes = bendBlock(6, -100, 2);
    tremoloThenStrokes.insert(tremoloThenStrokes.end(), {4, 4, 1});
    const std::vector<Case> cases = {
        {"v3 bend and release",
         v3,
         with({0x01}, bendBlock(2, 100, 3)),
         {},
         [](GPNote& n) {
             // Heights are divided by 50 to give semitones: 100 / 50 = 2. The curve is flat, so
             // the release comes from block type 2.
             n.bend = 2.0;
             n.release = true;
         }},
        {"v3 bend without release",
         v3,
         with({0x01}, bendBlock(1, 25, 0)),
         {},
         [](GPNote& n) { n.bend = 0.5; }},
        // The curve, when drawn, outranks the block's value, which keeps the preset's whole step.
        {"v5 bend drawn up three tones and down to one and a half",
         v5,
         with({0x01, 0}, bendCurve(1, 100, {0, 300, 25, 250, 150})),
         {},
         [](GPNote& n) {
             // The highest point counts, 300 / 50 = 6, where the block's value would give 2. The
             // release comes from the curve falling after its peak, as type 1 does not imply one.
             n.bend = 6.0;
             n.release = true;
         }},
        {"v4 half-step bend",
         v4,
         with({0x01, 0}, bendCurve(1, 100, {0, 50, 50})),
         {},
         [](GPNote& n) { n.bend = 1.0; }},
        {"v3 prebend and release",
         v3,
         with({0x01}, bendCurve(5, 100, {100, 100, 0})),
         {},
         [](GPNote& n) {
             // The curve starts at its peak and then falls to 0, so no rise is needed for the bend
             // to count.
             n.bend = 2.0;
             n.release = true;
         }},
        {"v5 bend, release, bend",
         v5,
         with({0x01, 0}, bendCurve(3, 100, {0, 100, 100, 0, 0, 100, 100})),
         {},
         [](GPNote& n) {
             // Rising again at the end does not cancel the release in the middle.
             n.bend = 2.0;
             n.release = true;
         }},
        {"v5 curve that never rises",
         v5,
         with({0x01, 0}, bendCurve(1, 100, {0, 0})),
         {},
         [](GPNote& n) { n.bend = 0.0; }},
        {"v3 hammer, slide, let ring, grace",
         v3,
         with({0x1E, 1, 2, 3, 4}),
         {},
         [](GPNote& n) {
             // 0x1E sets four flags: 0x02 hammer, 0x04 slide, 0x08 let ring and 0x10 grace. The
             // grace note brings the four bytes 1 to 4, which are consumed but leave no mark on
             // the note.
             n.legato = true;
             n.slide = S::toNext;
             n.letRing = true;
         }},
        {"v3 tapped beat", v3, {}, with({0x20, 1, 0, 0, 0, 0}), [](GPNote& n) { n.tapped = true; }},
        {"v3 vibrato and harmonic beat with stroke",
         v3,
         {},
         with({0x46, 1, 1}),
         [](GPNote& n) {
             // One flag in 0x46 announces a stroke, whose two bytes follow; the others set these
             // techniques on the notes of the beat.
             n.vibrato = true;
             n.harmonic = true;
         }},
        {"v4 slide out downwards", v4, with({0, 0x08, 3}), {}, [](GPNote& n) { n.slide = S::outDown; }},
        {"v4 slide in from above",
         v4,
         with({0, 0x08, 0xFE}),
         {},
         [](GPNote& n) { n.slide = S::inFromAbove; }},
        {"v4 slide in from below",
         v4,
         with({0, 0x08, 0xFF}),
         {},
         [](GPNote& n) { n.slide = S::inFromBelow; }},
        {"v4 legato slide", v4, with({0, 0x08, 2}), {}, [](GPNote& n) { n.slide = S::toNext; }},
        {"v4 grace, tremolo, trill, palm mute, vibrato",
         v4,
         with({0x10, 0x66, 1, 2, 3, 4, 8, 5, 6}),
         {},
         [](GPNote& n) {
             // The seven data bytes are four for the grace note, one for the tremolo and two for
             // the trill. None of them shows in the note, so only palm mute and vibrato remain.
             n.palmMute = true;
             n.vibrato = true;
         }},
        {"v4 harmonic", v4, with({0, 0x10, 1}), {}, [](GPNote& n) { n.harmonic = true; }},
        {"v4 tapping, tremolo bar, stroke, pick stroke, vibrato",
         v4,
         {},
         with({0x62, 0x06, 1}, tremoloThenStrokes),
         [](GPNote& n) {
             // The tapping byte, the tremolo bar block and the strokes are all consumed before the
             // notes begin.
             n.tapped = true;
             n.vibrato = true;
         }},
        {"v5 slide flags", v5, with({0, 0x08, 0x10}), {}, [](GPNote& n) { n.slide = S::inFromBelow; }},
        {"v5 slide shift", v5, with({0, 0x08, 0x01}), {}, [](GPNote& n) { n.slide = S::toNext; }},
        {"v5 slide out up", v5, with({0, 0x08, 0x08}), {}, [](GPNote& n) { n.slide = S::outUp; }},
        {"v5 grace of five bytes", v5, with({0x10, 0, 1, 2, 3, 4, 5}), {}, [](GPNote&) {}},
        {"v5 artificial harmonic",
         v5,
         with({0x0A, 0x10, 2, 1, 2, 3}),
         {},
         [](GPNote& n) {
             // 0x0A is hammer 0x02 plus let ring 0x08. An artificial harmonic, type 2, has three
             // more bytes after its type, while the tapped one below, type 3, has one.
             n.harmonic = true;
             n.legato = true;
             n.letRing = true;
         }},
        {"v5 tapped harmonic", v5, with({0, 0x10, 3, 7}), {}, [](GPNote& n) { n.harmonic = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second note has no effects of its own. It follows the first note's effect bytes, so
        // a wrong length there would disturb it.
        GPBeatDesc b{.effects = c.beatEffects,
                     .notes = {{.string = 3, .fret = 5, .effects = c.noteEffects}, {.string = 4, .fret = 5}}};
        const auto song = readBinary(oneBeat(c.version, b));
        ASSERT_TRUE(song.ok());
        const auto& notes = song->tracks[0].bars[0][0].notes;
        ASSERT_EQ(notes.size(), 2u);
        GPNote expected = note(3, 5);
        c.expect(expected);
        // Effects of the beat apply to each of its notes, so the second note must show them as
        // well.
        if (!c.beatEffects.empty()) {
            EXPECT_EQ(notes[1].tapped, expected.tapped);
            EXPECT_EQ(notes[1].vibrato, expected.vibrato);
            EXPECT_EQ(notes[1].harmonic, expected.harmonic);
        }
        EXPECT_EQ(notes[0], expected);
    }
}

// A mix table has no length field; its size follows from the version and from which values are
// present. A wrong step would misread the note behind it.
TEST(GPBinaryReader, MixTablesAreSteppedOver) {
    struct Case {
        Version version;
        Bytes table;
    };
    // Builds the bytes of one table. The writer is used just for its buffer and its string helper,
    // not for a whole file.
    auto table = [](const Version& v, int tempo, int present) {
        GPFileWriter f(v.major, v.minor);
        ByteWriter& w = f.w;
        w.u8(24);
        if (v.major == 5) w.zeros(16);
        // 0xFF marks a value as unchanged. Each value that is present needs one more byte later,
        // hence zeros(present) after the tempo.
        for (int i = 0; i < 6; ++i)
            w.u8(i < present ? 8 : 0xFF);
        if (v.major == 5) f.intByteSizeString("Fast");
        w.i32(tempo);
        w.zeros(size_t(present));
        // A tempo of -1 means no change and has no trailing bytes. Otherwise one follows, or two
        // above version 5.00.
        if (tempo >= 0) w.zeros(v.major == 5 && v.minor > 500 ? 2 : 1);
        if (v.major >= 4) w.u8(0);
        if (v.major == 5) {
            w.u8(0);
            if (v.minor > 500) {
                f.intByteSizeString("");
                f.intByteSizeString("");
            }
        }
        return w.bytes;
    };
    for (Version v : {Version{3, 300}, Version{4, 406}, Version{5, 500}, Version{5, 510}}) {
        // Both tempos are tried because they give tables of different lengths.
        for (int tempo : {-1, 140}) {
            SCOPED_TRACE(std::to_string(v.minor) + " " + std::to_string(tempo));
            const auto song =
                readBinary(oneBeat(v, {.mixTable = table(v, tempo, 3), .notes = {{.string = 2, .fret = 4}}}));
            ASSERT_TRUE(song.ok());
            EXPECT_EQ(song->tempo, 120); // a tempo change in a mix table leaves the song's tempo
            EXPECT_EQ(song->tracks[0].bars[0][0].notes, std::vector<GPNote>{note(2, 4)});
        }
    }
}

// The new form starts with a byte of 1 and has a fixed size, with the name in a padded field of 34
// bytes in version 3 and 21 in the others. That makes 125 and 107 bytes in all, whatever the
// name's length.
TEST(GPBinaryReader, ChordDiagramsOfBothForms) {
    auto newForm = [](int major, const std::string& name) {
        ByteWriter w;
        w.u8(1);
        if (major == 3) {
            w.zeros(25).u8(int(name.size())).raw(name).zeros(34 - name.size()).zeros(64);
        } else {
            w.zeros(16).u8(int(name.size())).raw(name).zeros(21 - name.size()).zeros(68);
        }
        return w.bytes;
    };
    for (Version v : {Version{3, 300}, Version{4, 406}, Version{5, 500}}) {
        // The new form written by hand in place of the old one: a beat flagged 0x02.
        GPFileWriter f(v.major, v.minor);
        f.header(1, 1);
        f.bar(0, {});
        f.track(0, {});
        f.afterTracks();
        // The beat count of the hand-written measure: two beats in the new form from the loop and
        // one from f.beat().
        f.w.i32(3);
        for (const std::string& name : {std::string("G7\n"), std::string("  ")}) {
            // In order: the beat flags, the duration code for a quarter, the diagram, and an empty
            // string mask, so the beat has no notes. Version 5 ends a beat with two more bytes.
            f.w.u8(0x02).u8(0).raw(newForm(v.major, name)).u8(0);
            if (v.major == 5) f.w.u16(0);
        }
        f.beat({.chord = "D/F#"});
        // Version 5 also expects a second voice, here with 0 beats, and the line break byte.
        if (v.major == 5) f.w.i32(0).u8(0);
        const auto song = readBinary(f.w.bytes);
        ASSERT_TRUE(song.ok()) << v.minor;
        const auto& bar = song->tracks[0].bars[0];
        // Names are trimmed, and one that is blank after trimming counts as no chord, unlike an
        // empty beat text, which is kept.
        EXPECT_EQ(bar[0].chord, std::optional<std::string>("G7"));
        EXPECT_EQ(bar[1].chord, std::nullopt);
        EXPECT_EQ(bar[2].chord, std::optional<std::string>("D/F#"));
    }
}

// Wherever the data stops, the reader must report damage and not return a partial song. Marker,
// chord, text and notes are present so that cuts fall inside each of them. Cuts within the version
// text, and the empty prefix, give the same error.
TEST(GPBinaryReader, EveryTruncatedPrefixIsDamaged) {
    for (Version v : {Version{3, 300}, Version{4, 406}, Version{5, 510}}) {
        GPFileWriter f(v.major, v.minor);
        f.header(2, 1);
        f.bar(0, {.marker = "Verse"});
        f.bar(1, {});
        f.track(0, {});
        f.afterTracks();
        f.measure({{.chord = "Em", .notes = {{.string = 1, .fret = 3}}}});
        f.measure({{.text = "ring", .notes = {{.string = 2, .fret = 3}}}});
        const Bytes& bytes = f.w.bytes;
        // If the whole file did not read, the failures of its prefixes would prove nothing.
        ASSERT_TRUE(readBinary(bytes).ok());
        const size_t last = v.major == 5 ? bytes.size() - 1 : bytes.size(); // the final line break may go
        for (size_t n = 0; n < last; ++n) {
            const auto song = readBinary(Bytes(bytes.begin(), bytes.begin() + int64_t(n)));
            // The message gives the version and the prefix length, which locates the byte where
            // the cut went unnoticed.
            ASSERT_FALSE(song.ok()) << v.minor << " " << n;
            EXPECT_EQ(song.error(), GuitarProError::damaged());
        }
    }
}

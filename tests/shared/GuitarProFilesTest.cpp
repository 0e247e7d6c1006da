/*
 * Reads fixture files in five formats and holds the results against each other, against values
 * read by hand, and against the errors expected for broken input. The comparison takes the first
 * file of a feature as the reference and matches the others to it by sounding events, so a
 * different split of rests does not count. The last tests cut real files short and assemble tiny
 * containers in memory to pin down which error each kind of bad input gives.
 */
#include "GPPrinters.h"
#include "ReaderTestSupport.h"

#include "gp/GPXContainer.h"
#include "gp/GuitarPro.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fv;
using namespace fvtest;

namespace {

const std::vector<std::string> kLanguages{"en-US"};

// A failed read is recorded as a test failure and yields an empty song, because a fatal assertion
// can't be used in a function that returns a value. Callers should therefore check sizes before
// they index into the result.
GPSong readSong(const std::string& file) {
    const auto song = GuitarPro::read(readFixture("guitarpro/" + file), kLanguages);
    if (!song.ok()) ADD_FAILURE() << file << ": " << testing::PrintToString(song.error());
    return song.ok() ? *song : GPSong{};
}

// What every format of a feature file must agree on: the song's facts, the bar headers, and for the
// first track its set-up, every beat that sounds (by start time) and every chord name and text.
void expectSameMusic(const GPSong& a, const GPSong& b) {
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.artist, b.artist);
    EXPECT_EQ(a.album, b.album);
    EXPECT_EQ(a.tempo, b.tempo);
    EXPECT_EQ(a.bars, b.bars);
    // The fatal checks guard the indexing that follows. They leave this function alone, so the
    // caller still goes on to its next file.
    ASSERT_FALSE(a.tracks.empty());
    ASSERT_FALSE(b.tracks.empty());
    const GPTrack &ta = a.tracks[0], &tb = b.tracks[0];
    EXPECT_EQ(ta.name, tb.name);
    EXPECT_EQ(ta.strings, tb.strings);
    EXPECT_EQ(ta.capo, tb.capo);
    EXPECT_EQ(ta.isPercussion, tb.isPercussion);
    ASSERT_EQ(ta.bars.size(), tb.bars.size());

    struct Event {
        double start;
        GPBeat beat;
    };
    // Keeps the beats that carry notes, a chord or a text that isn't empty, each with its start in
    // quarter notes. A quarter rest in one file and two eighth rests in another both put the next
    // note at 1.0.
    auto events = [](const std::vector<GPBeat>& bar) {
        std::vector<Event> out;
        double t = 0;
        for (const GPBeat& beat : bar) {
            if (!beat.notes.empty() || beat.chord || (beat.text && !beat.text->empty()))
                out.push_back({t, beat});
            // Time advances for dropped beats too; otherwise later events would start too early.
            t += beat.duration;
        }
        return out;
    };
    for (size_t i = 0; i < ta.bars.size(); ++i) {
        const auto ea = events(ta.bars[i]), eb = events(tb.bars[i]);
        ASSERT_EQ(ea.size(), eb.size()) << "bar " << i;
        for (size_t k = 0; k < ea.size(); ++k) {
            EXPECT_NEAR(ea[k].start, eb[k].start, 1e-9) << "bar " << i << " beat " << k;
            EXPECT_NEAR(ea[k].beat.duration, eb[k].beat.duration, 1e-9) << "bar " << i << " beat " << k;
            EXPECT_EQ(ea[k].beat.notes, eb[k].beat.notes) << "bar " << i << " beat " << k;
            EXPECT_EQ(ea[k].beat.chord, eb[k].beat.chord) << "bar " << i << " beat " << k;
            EXPECT_EQ(ea[k].beat.text, eb[k].beat.text) << "bar " << i << " beat " << k;
        }
    }
}

// The first file is the reference that the others are compared with.
struct Feature {
    const char* name;
    std::vector<std::string> files;
};

class SameFeatureInEveryFormat : public testing::TestWithParam<Feature> {};

// The files for the truncation test. It has its own list because it also takes files that exist in
// a single format here, such as serenade.gp5.
const std::vector<std::string>& fixtures() {
    static const std::vector<std::string> all = {
        "accentuations.gp3",
        "accentuations.gp4",
        "accentuations.gp5",
        "accentuations.gpx",
        "accentuations.gp",
        "dead.gp3",
        "dead.gp5",
        "dead.gp",
        "score-info.gp3",
        "score-info.gpx",
        "score-info.gp",
        "repeat-close-multi.gp5",
        "repeat-close-multi.gpx",
        "repeat-close-multi.gp",
        "ranges.gp4",
        "ranges.gp5",
        "ranges.gpx",
        "ranges.gp",
        "hammer.gp4",
        "hammer.gpx",
        "effects.gp4",
        "effects.gp5",
        "other-effects.gp3",
        "other-effects.gp",
        "serenade.gp5",
        "timer-v8.gp",
        "bends.gp5",
        "bends.gpx",
        "vibrato.gp3",
        "vibrato.gpx",
        "vibrato.gp",
    };
    return all;
}

} // namespace

TEST_P(SameFeatureInEveryFormat, GivesTheSameSong) {
    const Feature& f = GetParam();
    const GPSong first = readSong(f.files[0]);
    // Reported apart from the comparison, so that an unreadable reference shows up as such.
    EXPECT_FALSE(first.bars.empty());
    for (size_t i = 1; i < f.files.size(); ++i) {
        SCOPED_TRACE(f.files[0] + " vs " + f.files[i]);
        expectSameMusic(first, readSong(f.files[i]));
    }
}

// The names become parts of test names, which may hold letters, digits and underscores, hence
// "scoreinfo" without the hyphen of its files.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SameFeatureInEveryFormat,
    testing::Values(Feature{"accentuations",
                            {"accentuations.gp3", "accentuations.gp4", "accentuations.gp5",
                             "accentuations.gpx", "accentuations.gp"}},
                    Feature{"dead", {"dead.gp3", "dead.gp5", "dead.gp"}},
                    Feature{"scoreinfo", {"score-info.gp3", "score-info.gpx", "score-info.gp"}},
                    Feature{"repeats",
                            {"repeat-close-multi.gp5", "repeat-close-multi.gpx", "repeat-close-multi.gp"}},
                    Feature{"ranges", {"ranges.gp4", "ranges.gp5", "ranges.gpx", "ranges.gp"}},
                    Feature{"hammer", {"hammer.gp4", "hammer.gpx"}},
                    Feature{"effects", {"effects.gp4", "effects.gp5"}},
                    Feature{"vibrato", {"vibrato.gp3", "vibrato.gpx", "vibrato.gp"}}),
    [](const testing::TestParamInfo<Feature>& info) { return std::string(info.param.name); });

TEST(GuitarProFiles, ARealSongReadByHand) {
    const GPSong song = readSong("serenade.gp5");
    EXPECT_EQ(song.title, "Serenade to a Dream");
    EXPECT_EQ(song.artist, "Suidakra");
    EXPECT_EQ(song.album, "The Arcanum");
    EXPECT_EQ(song.tempo, 94);
    ASSERT_EQ(song.bars.size(), 78u);
    for (size_t i = 0; i < song.bars.size(); ++i) {
        // Bar 17 (index 16) is the single 3/8 bar among 6/8 ones.
        EXPECT_EQ(song.bars[i].numerator, i == 16 ? 3 : 6) << i;
        EXPECT_EQ(song.bars[i].denominator, 8) << i;
    }
    ASSERT_EQ(song.tracks.size(), 4u);
    const std::vector<std::string> names{"Lead", "Rhythm", "Bass", "Keyboard"};
    for (size_t t = 0; t < 4; ++t)
        EXPECT_EQ(song.tracks[t].name, names[t]);
    // Tuned down a whole step, as the first beats' texts say.
    EXPECT_EQ(song.tracks[0].strings, (std::vector<int>{62, 57, 53, 48, 43, 38}));
    // Strings are listed from the highest down. A standard bass is 43, 38, 33, 28, and each of
    // these is two semitones lower.
    EXPECT_EQ(song.tracks[2].strings, (std::vector<int>{41, 36, 31, 26}));
    EXPECT_EQ(song.tracks[0].bars[0][0].text, std::optional<std::string>("Guitar Tune down 1 step"));
    // The keyboard track counts as fretted as well: its part has strings and is not percussion.
    EXPECT_EQ(song.fretted(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(song.defaultTrack(), 0);
    // Every bar that holds notes fills its 6/8 or 3/8 exactly.
    for (const GPTrack& t : song.tracks)
        for (size_t b = 0; b < t.bars.size(); ++b) {
            double sum = 0;
            bool sounds = false;
            for (const GPBeat& beat : t.bars[b]) {
                sum += beat.duration;
                sounds = sounds || !beat.notes.empty();
            }
            if (sounds) {
                // Durations are in quarter notes, so 6/8 must add up to 6 * 4 / 8 = 3 and 3/8 to
                // 1.5. Bars without notes are left out of this check.
                EXPECT_NEAR(sum, song.bars[b].numerator * 4.0 / song.bars[b].denominator, 1e-9)
                    << t.name << " " << b;
            }
        }
}

TEST(GuitarProFiles, HeadersMarkersAndTechniquesReadByHand) {
    const GPSong effects = readSong("effects.gp5");
    EXPECT_EQ(effects.title, "Effects");
    ASSERT_EQ(effects.bars.size(), 32u);
    EXPECT_EQ(effects.bars[0].marker, std::optional<std::string>("Dead Notes"));
    EXPECT_EQ(effects.bars[6].marker, std::optional<std::string>("Bends"));
    EXPECT_EQ(effects.bars[29].marker, std::optional<std::string>("Ranges"));
    // A bar without a marker holds no value, not an empty string.
    EXPECT_EQ(effects.bars[5].marker, std::nullopt);
    const auto& bars = effects.tracks[0].bars;
    EXPECT_TRUE(bars[0][0].notes[0].dead);
    // Bends are in semitones, so 2.0 is a whole step.
    EXPECT_EQ(bars[6][1].notes[0].bend, 2.0);
    EXPECT_TRUE(bars[6][1].notes[0].release);
    EXPECT_EQ(bars[14][0].notes[0].slide, GPNote::Slide::inFromBelow);
    EXPECT_EQ(bars[14][2].notes[0].slide, GPNote::Slide::outDown);
    EXPECT_TRUE(bars[29][0].notes[0].palmMute);
    EXPECT_TRUE(bars[30][1].notes[0].letRing);

    const GPSong repeats = readSong("repeat-close-multi.gp");
    EXPECT_TRUE(repeats.bars[0].repeatOpen);
    EXPECT_EQ(repeats.bars[1].repeatCount, 4);

    const GPSong timer = readSong("timer-v8.gp");
    ASSERT_EQ(timer.bars.size(), 9u);
    EXPECT_TRUE(timer.bars[1].repeatOpen);
    EXPECT_EQ(timer.bars[4].endings, std::vector<int>{1});
    EXPECT_EQ(timer.bars[5].endings, (std::vector<int>{2, 3}));
    // Endings 1, 2 and 3 belong to three passes, so the count is of times played, not of jumps
    // back.
    EXPECT_EQ(timer.bars[5].repeatCount, 3);
    EXPECT_EQ(timer.tracks[0].name, "Steel Guitar");

    // The palm mute of the newer files, and what version 3 can't carry.
    const GPSong newer = readSong("other-effects.gp");
    const GPSong older = readSong("other-effects.gp3");
    EXPECT_TRUE(newer.tracks[0].bars[0][0].notes[0].palmMute);
    EXPECT_FALSE(older.tracks[0].bars[0][0].notes[0].palmMute);
    for (const GPSong* s : {&newer, &older}) {
        const auto& b = s->tracks[0].bars;
        EXPECT_TRUE(b[0][2].notes[0].tapped);
        EXPECT_EQ(b[3][0].chord, std::optional<std::string>("C"));
        EXPECT_EQ(b[3][1].text, std::optional<std::string>("Text"));
    }

    const GPSong info = readSong("score-info.gpx");
    EXPECT_EQ(info.title, "Title");
    EXPECT_EQ(info.artist, "Artist");
    EXPECT_EQ(info.album, "Album");
    EXPECT_EQ(info.tracks.size(), 2u);
}

// The same bends drawn in a binary file (a curve of points under a preset's value) and in a score
// document (start, middle and end heights): the height is the curve's top, and a curve that comes
// down again is released.
TEST(GuitarProFiles, BendsReadAlikeFromCurvesAndHeights) {
    const GPSong binary = readSong("bends.gp5");
    const GPSong score = readSong("bends.gpx");
    for (const GPSong* s : {&binary, &score}) {
        SCOPED_TRACE(s == &binary ? "gp5" : "gpx");
        ASSERT_EQ(s->tracks.size(), 1u);
        const auto& bars = s->tracks[0].bars;
        ASSERT_EQ(bars.size(), 2u);
        ASSERT_EQ(bars[0].size(), 2u);
        ASSERT_EQ(bars[1].size(), 1u);
        GPNote wholeStep;
        wholeStep.string = wholeStep.fret = 3;
        wholeStep.bend = 2.0;
        // Comparing whole notes also proves that nothing else was set, for instance that this bend
        // is not marked as released.
        EXPECT_EQ(bars[0][0].notes, std::vector<GPNote>{wholeStep});
        // Up three tones, down to one and a half.
        GPNote drawn;
        drawn.string = 3;
        drawn.fret = 10;
        drawn.bend = 6.0;
        // The curve ends at one and a half tones, well above zero, and still counts as released
        // because it falls from its top. The top, three tones, is 6.0 semitones.
        drawn.release = true;
        EXPECT_EQ(bars[1][0].notes, std::vector<GPNote>{drawn});
    }
    // The one place the files differ: the binary file bends, releases and bends again on the second
    // beat, the score document repeats the plain bend there.
    EXPECT_TRUE(binary.tracks[0].bars[0][1].notes.at(0).release);
    EXPECT_FALSE(score.tracks[0].bars[0][1].notes.at(0).release);
}

// Every prefix of the small files; of the larger ones the first and last few hundred and a sample
// between (the fuzzers go through the rest).
std::vector<size_t> prefixLengths(size_t size) {
    std::vector<size_t> lengths;
    // The full length is left out. For 10,000 bytes this gives 0 to 255, 9,744 to 9,999 and the 98
    // multiples of 97 between them, 610 lengths in all.
    for (size_t n = 0; n < size; ++n)
        if (size <= 4096 || n < 256 || n + 256 >= size || n % 97 == 0) lengths.push_back(n);
    return lengths;
}

TEST(GuitarProFiles, TruncatedFilesAreNeverReadInPart) {
    for (const std::string& file : fixtures()) {
        SCOPED_TRACE(file);
        const Bytes bytes = readFixture("guitarpro/" + file);
        const auto whole = GuitarPro::read(bytes, kLanguages);
        ASSERT_TRUE(whole.ok());
        for (size_t n : prefixLengths(bytes.size())) {
            // The span views the first n bytes of the same buffer, so nothing is copied for each
            // length.
            const auto part = GuitarPro::read(std::span(bytes.data(), n), kLanguages);
            if (part.ok()) {
                // A container may end after everything the score needs; then it is the whole song.
                ASSERT_EQ(*part, *whole) << n;
                continue;
            }
            // Below 35 bytes the input is too short to be recognised at all; from there on the
            // start of the file has identified it, and what is missing makes it damaged.
            const auto expected = n < 35 ? GuitarProError::notGuitarPro() : GuitarProError::damaged();
            ASSERT_EQ(part.error(), expected) << n;
        }
    }
}

TEST(GuitarPro, RecognisesTheContainerByContent) {
    EXPECT_EQ(GuitarPro::read(Bytes(34, 'x'), kLanguages).error(), GuitarProError::notGuitarPro());
    for (const char* magic : {"PK", "BCFZ", "BCFS"}) {
        // The same bytes one below and exactly at the minimum length. At 34 the magic does not
        // help; at 35 it selects a container reader, which then fails on the zeros.
        Bytes b(34, 0);
        std::copy(magic, magic + std::strlen(magic), b.begin());
        EXPECT_EQ(GuitarPro::read(b, kLanguages).error(), GuitarProError::notGuitarPro()) << magic;
        b.resize(35);
        EXPECT_EQ(GuitarPro::read(b, kLanguages).error(), GuitarProError::damaged()) << magic;
    }
    // A binary file whatever its name, and an archive without a score document (a pack, say).
    EXPECT_EQ(GuitarPro::read(readFixture("guitarpro/dead.gp5"), kLanguages)->tracks[0].name, "Track 1");
    ByteWriter pack;
    // A hand-made ZIP with one stored entry: two bytes of data under a name of nine characters.
    pack.u32(0x04034B50).zeros(14).u32(2).u32(2).u16(9).u16(0).raw("pack.json").raw("{}");
    // Taken before the directory record is appended, because the end record has to give the place
    // where the directory starts.
    const uint32_t directory = uint32_t(pack.size());
    pack.u32(0x02014B50).zeros(16).u32(2).u32(2).u16(9).zeros(12).u32(0).raw("pack.json");
    pack.u32(0x06054B50).zeros(4).u16(1).u16(1).u32(uint32_t(pack.size()) - directory).u32(directory).u16(0);
    EXPECT_EQ(GuitarPro::read(pack.bytes, kLanguages).error(), GuitarProError::notGuitarPro());

    // A container that unpacks but holds no score document.
    Bytes bcfs = bytesOf("BCFS");
    bcfs.resize(4 + 4096 * 2);
    // Sector 1 starts behind the magic and the empty sector 0. The 2 is the low byte of its type
    // and marks a file; the name follows four bytes in.
    bcfs[4 + 4096] = 2;
    std::memcpy(&bcfs[4 + 4096 + 4], "misc.xml", 8);
    // Shows that the container itself unpacks, so the error below comes from the lack of a score.
    // Here that is damage, whereas the archive above is simply no Guitar Pro file.
    ASSERT_TRUE(GPXContainer::files(bcfs).ok());
    EXPECT_EQ(GuitarPro::read(bcfs, kLanguages).error(), GuitarProError::damaged());
}

TEST(GuitarPro, Extensions) {
    for (const char* e : {"gp", "gpx", "gp5", "gp4", "gp3"})
        EXPECT_TRUE(GuitarPro::isExtension(e)) << e;
    // Matching is exact: lower case and without a dot. A caller with a name such as "song.GP5" has
    // to lower the case first.
    for (const char* e : {"GP5", "gp6", "gp2", "ptb", "", "zip"})
        EXPECT_FALSE(GuitarPro::isExtension(e)) << e;
    // Makes a newly supported extension fail here until the lists above are brought up to date.
    EXPECT_EQ(GuitarPro::extensions.size(), 5u);
}

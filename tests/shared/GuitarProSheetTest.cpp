/*
 * Checks how a song becomes a text sheet. Small songs built in code are rendered with
 * GPSong::sheet and compared character by character, along with tempo, metre and chord
 * progression. Later parts render fixture files, pass files on disk through SheetFile::read with
 * its errors and size limit, and parse written sheets with LyricSheet to make sure tab rows and
 * chords are recognised again. Most expected texts depend on the spacing rule described at the
 * table of marks, so a change of spacing touches nearly all of them.
 */
#include "GPFileWriter.h"
#include "GPPrinters.h"
#include "ReaderTestSupport.h"

#include "gp/GuitarPro.h"
#include "notation/Chord.h"
#include "sheet/LyricSheet.h"
#include "sheet/SheetFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

// The songs are written with designated initializers that leave the other fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace fv;
using namespace fvtest;

namespace {

namespace fs = std::filesystem;
using Slide = GPNote::Slide;

// Open-string pitches as MIDI numbers, highest first, so string 1 of a note is element 0.
const std::vector<int> kGuitar{64, 59, 55, 50, 45, 40};
const std::vector<int> kBass{43, 38, 33, 28}; // labels G D A E
const std::vector<std::string> kLanguages{"en-US"};

// A duration of 1 is a quarter note. Without notes this is a quarter rest.
GPBeat quarter(std::vector<GPNote> notes = {}) {
    return GPBeat{.duration = 1, .notes = std::move(notes)};
}
// Plays the open first string under the chord, so the beat is not a rest.
GPBeat chordBeat(std::string chord) {
    return GPBeat{.duration = 1, .notes = {{.string = 1, .fret = 0}}, .chord = std::move(chord)};
}

// One track, one header per bar (4/4 unless changed).
GPSong songOf(std::vector<std::vector<GPBeat>> bars, std::vector<int> strings = kGuitar) {
    GPSong song;
    // The headers are sized before the bars are moved into the track, since the vector can't be
    // relied on for its size afterwards.
    song.bars.resize(bars.size());
    song.tracks.push_back(GPTrack{.name = "Guitar", .strings = std::move(strings), .bars = std::move(bars)});
    return song;
}

std::string sheetText(const GPSong& song, int track = 0) {
    return song.sheet(track).text;
}

// The tab row of the string labelled `label`, after its "|".
std::string row(const std::string& text, const std::string& label) {
    // Returns the first match, which on a sheet of several systems is the row of the first system.
    for (const std::string& line : splitLines(text))
        if (line.starts_with(label + "|")) return line.substr(label.size() + 1);
    // A text that no expected row equals, so a missing row shows in the failure message instead of
    // looking like an empty one.
    return "(no row " + label + ")";
}

// Joins with line breaks between the lines and none at the end, as the sheet text has it. An empty
// string works as a blank line except in first place, where it would vanish.
std::string lines(std::initializer_list<const char*> list) {
    std::string out;
    for (const char* l : list) {
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

// ---- Marks

struct MarkCase {
    // Also the name of the generated test, so letters and digits without spaces.
    const char* name;
    std::vector<std::vector<GPBeat>> bars;
    std::string firstString; // the top row of the bass tab
};

void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.name;
}

class GuitarProSheetMarks : public testing::TestWithParam<MarkCase> {};

// Fifteen rests and the note after them: the search for the next note on a string looks into a further
// bar only while fewer than 16 beats have been seen.
std::vector<std::vector<GPBeat>> legatoAcross(int rests) {
    // Fret 7 to fret 5 gives "7p" when the later note is found and falls back to "7h" when the
    // search gives up first. Each rest lasts 0.125 and prints one dash, so 15 rests make a bar of
    // 16 dashes with the opening one.
    return {{quarter({{.string = 1, .fret = 7, .legato = true}})},
            std::vector<GPBeat>(static_cast<std::size_t>(rests), GPBeat{.duration = 0.125}),
            {quarter({{.string = 1, .fret = 5}})}};
}

const MarkCase kMarkCases[] = {
    {"Bend", {{quarter({{.string = 1, .fret = 5, .bend = 2.0}})}}, "-5b7----|"},
    {"BendAndRelease", {{quarter({{.string = 1, .fret = 5, .bend = 2.0, .release = true}})}}, "-5b7r----|"},
    {"SmallBend", {{quarter({{.string = 1, .fret = 5, .bend = 0.4}})}}, "-5b----|"},
    {"BendOfADeadNote", {{quarter({{.string = 1, .fret = 5, .dead = true, .bend = 2.0}})}}, "-x----|"},
    {"HammerOn",
     {{quarter({{.string = 1, .fret = 5, .legato = true}}), quarter({{.string = 1, .fret = 7}})}},
     "-5h----7----|"},
    {"PullOff",
     {{quarter({{.string = 1, .fret = 7, .legato = true}}), quarter({{.string = 1, .fret = 5}})}},
     "-7p----5----|"},
    {"PullOffIntoTheNextBar",
     {{quarter({{.string = 1, .fret = 7, .legato = true}})}, {quarter({{.string = 1, .fret = 5}})}},
     "-7p----|-5----|"},
    {"LegatoWithNothingAfter", {{quarter({{.string = 1, .fret = 5, .legato = true}})}}, "-5h----|"},
    {"LegatoOntoATiedNote",
     {{quarter({{.string = 1, .fret = 7, .legato = true}}),
       quarter({{.string = 1, .fret = 5, .tied = true}})}},
     "-7h--------|"},
    {"NextNoteWithinSixteenBeats", legatoAcross(15), "-7p----|" + std::string(16, '-') + "|-5----|"},
    {"NextNoteBeyondSixteenBeats", legatoAcross(16), "-7h----|" + std::string(17, '-') + "|-5----|"},
    {"SlideUp",
     {{quarter({{.string = 1, .fret = 5, .slide = Slide::toNext}}), quarter({{.string = 1, .fret = 7}})}},
     "-5/----7----|"},
    {"SlideDown",
     {{quarter({{.string = 1, .fret = 7, .slide = Slide::toNext}}), quarter({{.string = 1, .fret = 5}})}},
     "-7\\----5----|"},
    {"SlideInFromBelow", {{quarter({{.string = 1, .fret = 3, .slide = Slide::inFromBelow}})}}, "-/3----|"},
    {"TappedSlideInFromAbove",
     {{quarter({{.string = 1, .fret = 3, .slide = Slide::inFromAbove, .tapped = true}})}},
     "-t\\3----|"},
    {"SlidesOut",
     {{quarter({{.string = 1, .fret = 5, .slide = Slide::outDown}}),
       quarter({{.string = 1, .fret = 5, .slide = Slide::outUp}})}},
     "-5\\----5/----|"},
    {"GhostHarmonicVibrato",
     {{quarter({{.string = 1, .fret = 5, .ghost = true}}),
       quarter({{.string = 1, .fret = 12, .harmonic = true}}),
       quarter({{.string = 1, .fret = 7, .vibrato = true}})}},
     "-(5)----<12>----7~----|"},
    {"ThirtySecondNote", {{GPBeat{.duration = 0.125, .notes = {{.string = 1, .fret = 5}}}}}, "-5-|"},
    {"LongNotesGetEightDashes",
     {{GPBeat{.duration = 4, .notes = {{.string = 1, .fret = 5}}}, GPBeat{.duration = 1e300}}},
     "-5----------------|"},
    {"UnreadableLengthGetsOneDash",
     {{GPBeat{.duration = std::nan(""), .notes = {{.string = 1, .fret = 5}}}}},
     "-5-|"},
    {"NoteOffTheStringsIsNotWritten",
     {{quarter({{.string = 5, .fret = 5}, {.string = 0, .fret = 3}})}},
     "-----|"},
};

} // namespace

TEST_P(GuitarProSheetMarks, WritesTheNoteAsTab) {
    const MarkCase& c = GetParam();
    // On a bass the first string is labelled G, so this one row shows the mark under test. The
    // case with strings 5 and 0 expects it to stay blank.
    EXPECT_EQ(row(sheetText(songOf(c.bars, kBass)), "G"), c.firstString);
}

INSTANTIATE_TEST_SUITE_P(Notes, GuitarProSheetMarks, testing::ValuesIn(kMarkCases),
                         [](const testing::TestParamInfo<MarkCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Bars, systems and rests

TEST(GuitarProSheet, QuarterNotesOnSixStrings) {
    // Each beat widens every row by five columns, one for the fret and four for its length, so a
    // bar of four is 1 + 4 * 5 = 21 wide and each note starts in a column of its own.
    const GPSong song = songOf({{quarter({{.string = 6, .fret = 0}}), quarter({{.string = 5, .fret = 2}}),
                                 quarter({{.string = 4, .fret = 2}}), quarter({{.string = 3, .fret = 1}})}});
    EXPECT_EQ(sheetText(song),
              lines({"e|---------------------|", "B|---------------------|", "G|----------------1----|",
                     "D|-----------2---------|", "A|------2--------------|", "E|-0-------------------|"}));
}

TEST(GuitarProSheet, CellsOfOneBeatStayAligned) {
    // The widest mark sets the width of the beat: "12" takes two columns, so the 3 below it gets
    // an extra dash and the next note starts in the same column on every string.
    const GPSong song = songOf({{quarter({{.string = 1, .fret = 12}, {.string = 2, .fret = 3}}),
                                 quarter({{.string = 2, .fret = 5}})}},
                               kBass);
    EXPECT_EQ(sheetText(song),
              lines({"G|-12---------|", "D|-3-----5----|", "A|------------|", "E|------------|"}));
}

TEST(GuitarProSheet, RepeatsAndEndings) {
    const std::vector<GPBeat> bar = {quarter({{.string = 1, .fret = 0}})};
    GPSong song = songOf({bar, bar, bar, bar}, kBass);
    // An opening repeat replaces the bar's first dash with a colon, and a closing one replaces its
    // last, so neither changes the width.
    song.bars[0].repeatOpen = true;
    song.bars[1].repeatCount = 4;
    // Two passes are what a plain repeat sign means, so no "x2" is written. The "x4" of the bar
    // before ends above its closing colon, and the endings start above the first column of their
    // bar.
    song.bars[2].repeatCount = 2;
    song.bars[3].endings = {1, 2};
    EXPECT_EQ(sheetText(song), lines({"             x4        1.2.", "G|:0----|-0---:|-0---:|-0----|",
                                      "D|:-----|-----:|-----:|------|", "A|:-----|-----:|-----:|------|",
                                      "E|:-----|-----:|-----:|------|"}));
}

TEST(GuitarProSheet, RestLines) {
    const std::vector<GPBeat> empty;
    // A bar without beats is a whole rest. Four or more silent bars in a row are folded into one
    // line.
    EXPECT_EQ(sheetText(songOf(std::vector(8, empty), kBass)), "(8 bars rest)");
    // A bar of rests and tied notes only counts as empty too.
    GPSong rests = songOf({{quarter()}, {quarter({{.string = 1, .fret = 2, .tied = true}})}, {}, {}}, kBass);
    EXPECT_EQ(sheetText(rests), "(4 bars rest)");

    // Three silent bars stay as tab, each with the opening dash and the eight of a whole rest.
    EXPECT_EQ(sheetText(songOf(std::vector(3, empty), kBass)),
              lines({"G|---------|---------|---------|", "D|---------|---------|---------|",
                     "A|---------|---------|---------|", "E|---------|---------|---------|"}));

    GPSong cut = songOf(std::vector(4, empty), kBass);
    // The marker has to start a system of its own, so it splits the four silent bars: one goes
    // into a rest line, and the three left are too few for another and are written as tab.
    cut.bars[1].marker = "Verse";
    EXPECT_EQ(sheetText(cut),
              lines({"(1 bar rest)", "", "{comment: Verse}", "G|---------|---------|---------|",
                     "D|---------|---------|---------|", "A|---------|---------|---------|",
                     "E|---------|---------|---------|"}));

    // Played bars before and after a long rest.
    const std::vector<GPBeat> played = {quarter({{.string = 1, .fret = 3}})};
    // The rest line breaks the tab in two, with a blank line on either side.
    GPSong around = songOf({played, empty, empty, empty, empty, empty, played}, kBass);
    EXPECT_EQ(sheetText(around),
              lines({"G|-3----|", "D|------|", "A|------|", "E|------|", "", "(5 bars rest)", "", "G|-3----|",
                     "D|------|", "A|------|", "E|------|"}));
}

TEST(GuitarProSheet, SystemsHoldAtMost76ColumnsAndMarkersStartNewOnes) {
    const std::vector<GPBeat> bar(4, quarter({{.string = 1, .fret = 0}})); // 22 columns
    // The 22 columns include the closing bar line. Three bars take 66, a fourth would make 88 and
    // pass the limit of 76, so seven bars fall into systems of three, three and one.
    const std::string text = sheetText(songOf(std::vector(7, bar)));
    std::vector<std::size_t> widths;
    for (const std::string& line : splitLines(text))
        if (line.starts_with("e|")) widths.push_back(line.size() - 2);
    EXPECT_EQ(widths, (std::vector<std::size_t>{66, 66, 22}));

    // A bar wider than a system stands alone.
    const std::vector<GPBeat> wide(20, quarter({{.string = 1, .fret = 10}}));
    GPSong mixed = songOf({bar, wide, bar, bar});
    mixed.bars[3].marker = "Solo";
    widths.clear();
    for (const std::string& line : splitLines(sheetText(mixed)))
        if (line.starts_with("e|")) widths.push_back(line.size() - 2);
    // The last two bars would fit side by side in 44 columns; it is the marker that parts them.
    EXPECT_EQ(widths, (std::vector<std::size_t>{22, 122, 22, 22}));
    EXPECT_NE(sheetText(mixed).find("\n\n{comment: Solo}\ne|"), std::string::npos);
}

TEST(GuitarProSheet, ChordLines) {
    GPSong song = songOf({{chordBeat("Am")},
                          {quarter()},
                          {chordBeat("C"), chordBeat(" C "), chordBeat("xyz"), chordBeat("G")},
                          {quarter()}},
                         kBass);
    const std::vector<std::string> text = splitLines(sheetText(song));
    ASSERT_GE(text.size(), 2u);
    // Chords of one bar without repeats, an empty middle bar kept, the empty last bar left out.
    EXPECT_EQ(text[0], "[Am] |  | [C] [G]");
    EXPECT_EQ(text[1], "G|-0----|-----|-0----0----0----0----|-----|");
    // The parser finds the same three chords, which shows that neither the bar separators nor the
    // tab rows are mistaken for chords.
    const LyricSheet parsed(sheetText(song));
    EXPECT_EQ(parsed.chords().size(), 3u);
}

TEST(GuitarProSheet, WordsAbove) {
    const GPNote muted{.string = 1, .fret = 0, .palmMute = true};
    // Words stand above the column of their note. The first note is in column 3 after the label,
    // the bar line and the opening dash; the bar is 11 wide, so the next bar's note, and the
    // second "PM", is in column 15.
    const std::vector<GPBeat> mutedBar = {quarter({muted}), quarter({muted})};
    // A palm-muted passage over two bars says "PM" at the start of each.
    EXPECT_EQ(splitLines(sheetText(songOf({mutedBar, mutedBar}, kBass)))[0], "   PM          PM");

    GPBeat spoken = quarter({muted});
    // Trimmed first and cut afterwards. The 24th character is the space behind "tail", and with
    // the separating space that gives the two spaces before "PM" in the expected line.
    spoken.text = "  [riff] with a long tail of words  ";
    const GPNote ringing{.string = 2, .fret = 2, .letRing = true};
    // Beats two and three ring on as one run, the fourth breaks it and the fifth starts another.
    // Words that would overlap are moved right, which is why the labels no longer stand above
    // their beats.
    const std::vector<GPBeat> bar = {spoken, quarter({muted, ringing}), quarter({ringing}),
                                     quarter({{.string = 1, .fret = 1}}), quarter({ringing})};
    const std::string above = splitLines(sheetText(songOf({bar}, kBass)))[0];
    // The text is cut to 24 characters with its brackets turned round, "PM" comes one space after it,
    // "let ring" once for the run and again after the run was broken.
    EXPECT_EQ(above, "   (riff) with a long tail  PM let ring let ring");
}

TEST(GuitarProSheet, Header) {
    GPSong song = songOf({{quarter({{.string = 1, .fret = 0}})}});
    song.title = "  Song \n";
    song.artist = "Band";
    song.tracks[0].capo = 2;
    EXPECT_EQ(sheetText(song), lines({"{title: Song}", "{artist: Band}", "{capo: 2}", "", "e|-0----|",
                                      "B|------|", "G|------|", "D|------|", "A|------|", "E|------|"}));

    // One fretted track is not named; with two (a drum track does not count), the name comes first, then
    // a tuning that is not standard, lowest string first.
    GPSong two = songOf({{quarter({{.string = 1, .fret = 0}})}}, {64, 59, 55, 50, 45, 38});
    // The lowest string is two semitones down, 38 instead of 40, which is enough for the tuning to
    // be spelled out. The name "Lead" is not shown as long as no other fretted track exists.
    two.tracks[0].name = "Lead";
    EXPECT_EQ(splitLines(sheetText(two))[0], "{comment: D A D G B E}");
    // One empty bar, to match the song's single header.
    two.tracks.push_back(GPTrack{.name = "Drums", .isPercussion = true, .bars = {{}}});
    EXPECT_EQ(splitLines(sheetText(two))[0], "{comment: D A D G B E}");
    two.tracks.push_back(GPTrack{.name = "Rhythm", .strings = kBass, .bars = {{}}});
    EXPECT_EQ(splitLines(sheetText(two))[0], "{comment: Lead \u00B7 D A D G B E}");
    // The argument is the index among all tracks of the song, so the drums count here: Rhythm is
    // 2. Its strings are a standard bass, so the name stands alone.
    EXPECT_EQ(splitLines(sheetText(two, 2))[0], "{comment: Rhythm}");

    // The top string is lower-cased only when its name repeats the bottom one's.
    EXPECT_EQ(row(sheetText(two), "E"), "-0----|");
}

TEST(GuitarProSheet, TextsFromTheFileStayOnTheirLine) {
    // Texts are cleaned so that they can't end their bracket, brace or line: "]" and "}" become
    // ")", and each control character becomes a space, so "\r\n" leaves two. Those at the ends are
    // trimmed away, as in the first chord.
    GPSong song = songOf(
        {{chordBeat("A]x\n"), GPBeat{.duration = 1, .chord = "G", .text = "a\nb"}}, {quarter()}}, kBass);
    song.title = "Line\nbreak}";
    song.artist = "Tab\there";
    song.bars[1].marker = "Verse\r\n}";
    song.tracks[0].name = "Lead\x01}";
    // A second fretted track makes the sheet show the track's name, so that its cleaning is
    // covered too.
    song.tracks.push_back(song.tracks[0]);
    const std::string text = sheetText(song);
    EXPECT_EQ(splitLines(text),
              (std::vector<std::string>{"{title: Line break)}", "{artist: Tab here}", "{comment: Lead )}", "",
                                        "[A)x] [G]", "        a b", "G|-0--------|", "D|----------|",
                                        "A|----------|", "E|----------|", "", "{comment: Verse  )}",
                                        "G|-----|", "D|-----|", "A|-----|", "E|-----|"}));
    // Reads the sheet back to show that the cleaned texts still parse as one title and two chords.
    const LyricSheet parsed(text);
    EXPECT_EQ(parsed.title, "Line break)");
    ASSERT_EQ(parsed.chords().size(), 2u);
    EXPECT_EQ(parsed.chords()[0].text(), "A)x");
    EXPECT_EQ(song.sheet(0).progression, "A)x G");
}

// ---- Tempo, metre and progression

TEST(GuitarProSheet, TempoAndBeatsPerBar) {
    GPSong song = songOf({{quarter()}});
    // Both ends of the range from 20 to 400 are accepted. A tempo outside it is left out, not
    // moved to the nearest limit.
    const std::pair<double, std::optional<double>> tempos[] = {
        {120, 120.0}, {20, 20.0}, {400, 400.0}, {19.9, std::nullopt}, {500, std::nullopt}};
    for (const auto& [tempo, bpm] : tempos) {
        song.tempo = tempo;
        EXPECT_EQ(song.sheet(0).bpm, bpm) << tempo;
    }
    struct Metre {
        int numerator, denominator;
        std::optional<int> beats;
    };
    // The numerator is usually the count, but 12/8 is felt in four groups of three and gives 4,
    // while 6/8 keeps its 6. Metres that have no supported count give no value.
    const Metre metres[] = {{4, 4, 4},
                            {2, 2, 2},
                            {6, 8, 6},
                            {3, 4, 3},
                            {3, 8, 3},
                            {3, 2, std::nullopt},
                            {12, 8, 4},
                            {12, 16, std::nullopt},
                            {5, 4, std::nullopt},
                            {7, 8, std::nullopt}};
    for (const Metre& m : metres) {
        song.bars[0].numerator = m.numerator;
        song.bars[0].denominator = m.denominator;
        EXPECT_EQ(song.sheet(0).beatsPerBar, m.beats) << m.numerator << "/" << m.denominator;
    }
    // The track still has its bar while the song has no header left; sheet() has to cope with that
    // and report no metre.
    song.bars.clear();
    EXPECT_EQ(song.sheet(0).beatsPerBar, std::nullopt);
}

TEST(GuitarProSheet, Progression) {
    GPSong song = songOf({{chordBeat("Am")},
                          {chordBeat("Am"), chordBeat("Am")},
                          {chordBeat("F")},
                          {chordBeat("C"), chordBeat("G")},
                          {quarter()}});
    // A bar that repeats the chords before it becomes "%". The second bar collapses to a single Am
    // first and then counts as a repeat. The silent last bar adds nothing.
    EXPECT_EQ(song.sheet(0).progression, "Am | % | F | C G");

    // Four bars a line; a bar without chords repeats the one before.
    GPSong five = songOf({{quarter()},
                          {chordBeat("A")},
                          {chordBeat("B")},
                          {quarter()},
                          {chordBeat("C")},
                          {chordBeat("D")},
                          {chordBeat("E")}});
    // The silent first bar is skipped, so the four bars of a line are counted from the first
    // chord. The silent bar after B holds that chord on as "%".
    EXPECT_EQ(five.sheet(0).progression, "A | B | % | C\nD | E");

    // A track without chords takes the first track that has some; without any, there is none.
    GPSong other = songOf({{quarter()}, {quarter()}});
    other.tracks.push_back(
        GPTrack{.name = "Chords", .strings = kGuitar, .bars = {{chordBeat("D")}, {chordBeat("Gmaj7")}}});
    EXPECT_EQ(other.sheet(0).progression, "D | Gmaj7");
    // With the chord track gone no other track can supply a progression.
    other.tracks.pop_back();
    EXPECT_EQ(other.sheet(0).progression, std::nullopt);
    // A chord name that doesn't parse counts as no chord at all.
    EXPECT_EQ(songOf({{chordBeat("not a chord")}}).sheet(0).progression, std::nullopt);
}

TEST(GuitarProSheet, TrackOutsideTheSongGivesAnEmptySheet) {
    const GPSong song = songOf({{chordBeat("C")}});
    // An index past the end and a negative one both give a default sheet, so callers need not
    // check the range first.
    EXPECT_EQ(song.sheet(1), ImportedSheet{});
    EXPECT_EQ(song.sheet(-1), ImportedSheet{});
    const ImportedSheet sheet = song.sheet(0);
    EXPECT_EQ(sheet.text, sheet.textWithoutGrid);
}

// ---- Real files

namespace {

// As a failed read returns an empty song after reporting the failure, the code below has to work
// with a song without tracks.
GPSong fixtureSong(const std::string& file) {
    const auto song = GuitarPro::read(readFixture("guitarpro/" + file), kLanguages);
    if (!song.ok()) ADD_FAILURE() << file << ": " << testing::PrintToString(song.error());
    return song.ok() ? *song : GPSong{};
}

ImportedSheet defaultSheet(const std::string& file) {
    const GPSong song = fixtureSong(file);
    // A song without a fretted track has no default and gives an empty sheet.
    return song.defaultTrack() ? song.sheet(*song.defaultTrack()) : ImportedSheet{};
}

struct SameSheet {
    const char* name;
    std::vector<std::string> files;
};

void PrintTo(const SameSheet& c, std::ostream* os) {
    *os << c.name;
}

class GuitarProSheetFormats : public testing::TestWithParam<SameSheet> {};

} // namespace

TEST_P(GuitarProSheetFormats, GiveTheSameSheet) {
    const SameSheet& c = GetParam();
    const ImportedSheet first = defaultSheet(c.files[0]);
    // Without this check, files that all gave empty sheets would count as equal.
    EXPECT_NE(first.text.find("|"), std::string::npos);
    for (std::size_t i = 1; i < c.files.size(); ++i)
        EXPECT_EQ(defaultSheet(c.files[i]), first) << c.files[0] << " vs " << c.files[i];
}

// The ranges fixtures form two groups, the binary formats and the score documents, and no equality
// between the groups is asserted.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, GuitarProSheetFormats,
    testing::Values(SameSheet{"accentuations",
                              {"accentuations.gp3", "accentuations.gp4", "accentuations.gp5",
                               "accentuations.gpx", "accentuations.gp"}},
                    SameSheet{"dead", {"dead.gp3", "dead.gp5", "dead.gp"}},
                    SameSheet{"repeats",
                              {"repeat-close-multi.gp5", "repeat-close-multi.gpx", "repeat-close-multi.gp"}},
                    SameSheet{"ranges", {"ranges.gp4", "ranges.gp5"}},
                    SameSheet{"rangesScore", {"ranges.gpx", "ranges.gp"}},
                    SameSheet{"hammer", {"hammer.gp4", "hammer.gpx"}},
                    SameSheet{"effects", {"effects.gp4", "effects.gp5"}},
                    SameSheet{"vibrato", {"vibrato.gp3", "vibrato.gpx", "vibrato.gp"}}),
    [](const testing::TestParamInfo<SameSheet>& info) { return std::string(info.param.name); });

TEST(GuitarProSheetFiles, WhatTheFilesHold) {
    const ImportedSheet hammer = defaultSheet("hammer.gp4");
    // Each beat is as wide as its widest mark. In the third beat "11h" takes three columns, so
    // "9h" gets one more dash. The first bar is then 1 + 6 + 5 + 7 + 6 = 25 wide, and the blank
    // rows match it.
    EXPECT_EQ(hammer.text, lines({"e|-------------------------|-----------------------------------|",
                                  "B|-1-----2-----------------|-----------------------------------|",
                                  "G|-3h----4----9h-----10----|-13h----14h----15-----19h----20----|",
                                  "D|------------11h----12----|-----------------------------------|",
                                  "A|-5h----6-----------------|-----------------------------------|",
                                  "E|-7h----8-----------------|-16h----17-----18h-----------------|"}));
    EXPECT_EQ(hammer.bpm, 120);
    EXPECT_EQ(hammer.beatsPerBar, 4);
    EXPECT_EQ(hammer.progression, std::nullopt);

    const ImportedSheet repeats = defaultSheet("repeat-close-multi.gp");
    // The label ends above the colon that closes the second bar: two columns of row label, 21 of
    // the first bar, its bar line and 21 more put that colon in column 44.
    EXPECT_EQ(splitLines(repeats.text)[0], std::string(43, ' ') + "x4");
    EXPECT_EQ(row(repeats.text, "E"), ":1----2----3----4----|-1----2----3----4---:|-1----2----3----4----|");

    const ImportedSheet effects = defaultSheet("effects.gp5");
    const LyricSheet parsed(effects.text);
    EXPECT_EQ(parsed.title, "Effects");
    EXPECT_EQ(effects.progression, "C");
    // The second bend is released here and carries an "r"; the score document checked next has a
    // plain bend in that place.
    EXPECT_NE(effects.text.find("{comment: Bends}\ne|------------------------|---------------|\n"
                                "B|------------------------|---------------|\n"
                                "G|-3b5--------3b5r--------|-10b16r--------|"),
              std::string::npos);
    EXPECT_EQ(row(defaultSheet("bends.gpx").text, "G"), "-3b5--------3b5--------|-10b16r--------|");
    // Covers the slide signs together: before the fret for slides into a note, after it for slides
    // out or on to the next one.
    EXPECT_NE(effects.text.find("B|-1/----2---------------|-/1----\\2----3\\----4/----|"), std::string::npos);
    // Bars without chords keep their separators, so that the chord stays in line with the fourth
    // bar. The words follow on a line of their own below.
    EXPECT_NE(effects.text.find(" |  |  | [C]\n   PM"), std::string::npos);

    // A whole song: four tracks a whole step down, 6/8 at 94.
    const GPSong serenade = fixtureSong("serenade.gp5");
    // Must hold before track 0 is taken as the lead.
    ASSERT_EQ(serenade.defaultTrack(), 0);
    const ImportedSheet lead = serenade.sheet(0);
    EXPECT_EQ(lead.bpm, 94);
    EXPECT_EQ(lead.beatsPerBar, 6);
    const std::vector<std::string> leadLines = splitLines(lead.text);
    ASSERT_GE(leadLines.size(), 5u);
    EXPECT_EQ(leadLines[0], "{title: Serenade to a Dream}");
    EXPECT_EQ(leadLines[1], "{artist: Suidakra}");
    EXPECT_EQ(leadLines[2], "{comment: Lead \u00B7 D G C F A D}");
    // The text has 23 characters, so it is kept whole. It starts above the first note in column 3
    // and pushes the first "let ring" to one space behind it.
    EXPECT_EQ(leadLines[4], "   Guitar Tune down 1 step let ring             let ring");
    EXPECT_EQ(splitLines(serenade.sheet(2).text)[2], "{comment: Bass \u00B7 D G C F}");
}

// ---- Guitar Pro files through the sheet-file reader

namespace {

class GuitarProSheetFile : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and a random number keep runs that happen at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() /
              (std::string("fv-gpsheet-") + info->name() + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    // Removes symbolic links themselves and does not follow them, which matters for the test that
    // links to a device.
    void TearDown() override { fs::remove_all(dir); }

    fs::path write(const std::string& name, const Bytes& bytes) {
        const fs::path path = dir / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    fs::path dir;
};

std::optional<GuitarProError> gpError(const SheetFile::ReadResult& r) {
    // Success and errors of other kinds both give no value, so a test that expects a Guitar Pro
    // error fails on comparison instead of throwing from std::get.
    if (r.ok() || !std::holds_alternative<GuitarProError>(r.error())) return std::nullopt;
    return std::get<GuitarProError>(r.error());
}

// A one-bar binary file whose tracks are the given ones.
Bytes binaryFile(const std::vector<GPTrackDesc>& tracks, const std::string& title = "") {
    GPFileWriter f(5, 500);
    // Set before header() is called, which writes the opening part of the file.
    f.title = title;
    f.header(1, int(tracks.size()));
    f.bar(0, {});
    // The calls follow the layout of the file: header, bar, descriptions of the tracks, and after
    // them one measure for each track in the same order.
    for (std::size_t i = 0; i < tracks.size(); ++i)
        f.track(int(i), tracks[i]);
    f.afterTracks();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        f.measure({{.notes = {{.string = 2, .fret = 3}}}});
    return f.w.bytes;
}

} // namespace

TEST_F(GuitarProSheetFile, ReadsTheDefaultTrack) {
    // The content decides the reader; the extension, in any case, only that the file is a Guitar Pro one.
    const std::pair<const char*, const char*> files[] = {
        {"serenade.gp5", "song.GP"}, {"hammer.gpx", "song.Gp5"}, {"timer-v8.gp", "song.gpx"}};
    for (const auto& [fixture, name] : files) {
        const auto read =
            SheetFile::read(write(name, readFixture(std::string("guitarpro/") + fixture)), kLanguages);
        ASSERT_TRUE(read.ok()) << fixture;
        // Going through a file on disk must give exactly what direct reading and rendering give.
        EXPECT_EQ(read.sheet(), defaultSheet(fixture)) << fixture;
    }
    // Drums and a two-string part are passed over for the first fretted track.
    const auto read = SheetFile::read(write("parts.gp5", binaryFile({{.name = "Drums", .channel = 10},
                                                                     {.name = "Duo", .strings = {60, 55}},
                                                                     {.name = "Lead"}})));
    ASSERT_TRUE(read.ok());
    // The written note is on string 2, fret 3. The two strings of Duo would be labelled C and G,
    // so a B row shows that Lead was chosen.
    EXPECT_EQ(row(read.sheet().text, "B"), "-3----|");
}

TEST_F(GuitarProSheetFile, Errors) {
    // The file can be read, but it has no track that could be written as tab, so it is reported as
    // unsupported and not as damaged.
    EXPECT_EQ(gpError(SheetFile::read(write("drums.gp5", binaryFile({{.name = "Drums", .channel = 10}})))),
              GuitarProError::unsupported(""));
    EXPECT_EQ(
        gpError(SheetFile::read(write("text.gp", bytesOf("{title: not a score}\n[C]la la la la la la")))),
        GuitarProError::notGuitarPro());
    Bytes cut = readFixture("guitarpro/serenade.gp5");
    cut.resize(cut.size() / 2);
    EXPECT_EQ(gpError(SheetFile::read(write("cut.gp5", cut))), GuitarProError::damaged());
    Bytes old = binaryFile({{}});
    // Byte 0 holds the length of the version text, so the digit at position 20 of the text is byte
    // 21 of the file.
    old[21] = '2'; // "FICHIER GUITAR PRO v2.00"
    EXPECT_EQ(gpError(SheetFile::read(write("old.gp3", old))),
              GuitarProError::unsupported("FICHIER GUITAR PRO v2.00"));

    const auto missing = SheetFile::read(dir / "missing.gp");
    ASSERT_FALSE(missing.ok());
    // Failures of the file system come as a std::error_code, a different alternative of the error
    // from the one gpError() looks at.
    EXPECT_EQ(std::get<std::error_code>(missing.error()), std::errc::no_such_file_or_directory);
    fs::create_directory(dir / "folder.gpx");
    // The extension alone would let the folder pass as a Guitar Pro file.
    const auto folder = SheetFile::read(dir / "folder.gpx");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(std::get<std::error_code>(folder.error()), std::errc::is_a_directory);
}

TEST_F(GuitarProSheetFile, SizeLimit) {
    // Zeros are no Guitar Pro file, but a file of exactly the limit is read to find that out.
    const fs::path exact = write("exact.gp", {});
    // Growing a file this way fills it with zeros without building them in memory.
    fs::resize_file(exact, SheetFile::kMaxGuitarProBytes);
    EXPECT_EQ(gpError(SheetFile::read(exact)), GuitarProError::notGuitarPro());

    // One byte more is refused from its size, before anything is read.
    const fs::path over = write("over.gp", {});
    fs::resize_file(over, SheetFile::kMaxGuitarProBytes + 1);
    {
        // Created after the file, so that just the allocations of the read count.
        AllocationWatch watch;
        EXPECT_EQ(gpError(SheetFile::read(over)), GuitarProError::damaged());
        EXPECT_LT(watch.largest(), 100'000u);
    }

    // A file whose size is not known in advance is read no further than the limit.
    if (fs::exists("/dev/zero")) {
        // A device reports no useful size and delivers zeros without end. If the limit were
        // checked against the size alone, this read would not return.
        fs::create_symlink("/dev/zero", dir / "endless.gp5");
        EXPECT_EQ(gpError(SheetFile::read(dir / "endless.gp5")), GuitarProError::damaged());
        fs::create_symlink("/dev/zero", dir / "endless.txt");
        const auto text = SheetFile::read(dir / "endless.txt");
        ASSERT_FALSE(text.ok());
        // The same endless input under a text name gives the text reader's own error, so the
        // extension decides which kind is reported.
        EXPECT_EQ(std::get<SheetFile::ReadError>(text.error()), SheetFile::ReadError::tooBig);
    }
}

TEST_F(GuitarProSheetFile, TextsAreDecodedForTheReadersLanguages) {
    const fs::path path = write("japanese.gp5", binaryFile({{}}, "\x93\xFA\x96\x7B"));
    // Both reads take the same file, so the list of languages is the one thing that can change the
    // title.
    const auto japanese = SheetFile::read(path, {"ja-JP", "en-US"});
    ASSERT_TRUE(japanese.ok());
    EXPECT_EQ(splitLines(japanese.sheet().text)[0], "{title: \u65E5\u672C}");
    const auto english = SheetFile::read(path, {"en-US"});
    ASSERT_TRUE(english.ok());
    // An opening brace in a text is harmless and stays; it is the closing one that ends the
    // directive.
    EXPECT_EQ(splitLines(english.sheet().text)[0], "{title: \u201C\u00FA\u2013{}");
}

// ---- Written sheets read back

namespace {

// The distinct chords of a sheet's chord lines (the only lines besides directives with marks), first
// seen first.
std::vector<std::string> writtenChords(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : splitLines(text)) {
        // Directives may contain brackets of their own, and those are not chords.
        if (line.starts_with("{")) continue;
        for (std::size_t open = line.find('['); open != std::string::npos; open = line.find('[', open + 1)) {
            const std::size_t close = line.find(']', open);
            // Uses the same parser as the program, so a bracketed name that it rejects is not
            // expected back.
            const auto chord = Chord::parse(std::string_view(line).substr(open + 1, close - open - 1));
            // The search through the results drops repeats and keeps the order of first
            // appearance, which the comparison with the parsed sheet relies on.
            if (chord && std::find(out.begin(), out.end(), chord->text()) == out.end())
                out.push_back(chord->text());
        }
    }
    return out;
}

// Parses a written sheet and checks what each line was taken for: tab blocks need a row per
// string, headings may come from directives alone, and anything else must be a rest line or
// contain a chord.
void expectReadsBack(const std::string& text, std::size_t strings, const std::string& where) {
    SCOPED_TRACE(where);
    const std::vector<std::string> written = splitLines(text);
    const LyricSheet sheet(text);
    for (const LyricLine& line : sheet.lines) {
        // A line's id is used as its index in the written text, which ties each parsed line to its
        // source.
        const std::string& source = written[static_cast<std::size_t>(line.id)];
        if (const TabBlock* block = line.tab()) {
            EXPECT_EQ(block->rows.size(), strings) << "tab block at line " << line.id;
        } else if (line.section()) {
            EXPECT_TRUE(source.starts_with("{")) << "taken for a heading: " << source;
        } else if (const auto* cells = line.cells()) {
            const bool rest = source.starts_with("(") && source.ends_with("rest)");
            // A tab row that the parser failed to recognise would arrive here as plain lyrics,
            // with neither a chord nor the form of a rest line.
            const bool chords = std::any_of(cells->begin(), cells->end(),
                                            [](const LyricCell& c) { return c.chord.has_value(); });
            EXPECT_TRUE(rest || chords) << "a tab row that is no longer one: " << source;
        }
    }
    std::vector<std::string> read;
    for (const Chord& c : sheet.chords())
        read.push_back(c.text());
    // Order matters as well as content: the parsed chords must come in the order in which they
    // were first written.
    EXPECT_EQ(read, writtenChords(text));
}

} // namespace

TEST(GuitarProSheetFiles, EveryTrackOfEveryFileReadsBackAsWritten) {
    std::vector<fs::path> files;
    // Every entry in this folder needs an extension, because taking off the dot with substr(1)
    // throws on an empty one.
    for (const auto& entry : fs::directory_iterator(fs::path(FV_TEST_DATA) / "guitarpro"))
        if (GuitarPro::isExtension(entry.path().extension().string().substr(1)))
            files.push_back(entry.path());
    // A wrong or empty folder would otherwise let the test pass without reading anything.
    ASSERT_GE(files.size(), 20u);
    // Directory order is unspecified; sorting gives the same order of reports on each machine.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const GPSong song = fixtureSong(file.filename().string());
        for (std::size_t t = 0; t < song.tracks.size(); ++t) {
            const std::size_t strings = song.tracks[t].strings.size();
            if (strings < 3 || strings > 12) continue; // no tab block has fewer or more rows
            expectReadsBack(song.sheet(static_cast<int>(t)).text, strings,
                            file.filename().string() + " track " + std::to_string(t));
        }
    }
}

TEST(GuitarProSheet, ReadsBackWhatIsHardToRead) {
    // Sixteenths of three-character marks on one string: few dashes between them.
    std::vector<GPBeat> busy;
    for (int i = 0; i < 16; ++i) {
        GPNote n{.string = 2, .fret = i % 2 == 0 ? 12 : 14, .legato = true};
        // Every eighth note is replaced as a whole, which drops the legato, and "<7>" is three
        // characters wide like "12h" and "14p". Sixteen beats of 0.25 fill the 4/4 bar.
        if (i % 8 == 7) n = GPNote{.string = 2, .fret = 7, .harmonic = true};
        busy.push_back(GPBeat{.duration = 0.25, .notes = {n}});
    }
    GPSong song = songOf({busy, busy});
    // The repeat signs take the place of dashes, leaving even fewer for the parser to recognise
    // the rows by.
    song.bars[0].repeatOpen = true;
    song.bars[1].repeatCount = 2;
    expectReadsBack(sheetText(song), 6, "sixteenths");

    // One chord whose quality is not in the table, alone on its chord line.
    for (const char* chord : {"Dm7(11)", "Cmaj7#11b13", "Asus2sus4", "Bridge"}) {
        const GPSong one = songOf({{chordBeat(chord)}});
        // A bracketed word alone on a line can look like a section heading. The helper reports
        // that, because the line does not start with a brace.
        expectReadsBack(sheetText(one), 6, chord);
    }
}

/*
 * Checks the path from a song file's bytes to an ImportedSheet: SheetFile::decode turns bytes into
 * UTF-8 text or refuses them, parse cleans the text and pulls out tempo, beats and a chord
 * progression, and read goes from a path to a sheet or an error of one of several kinds. The tests
 * follow that order, from strings in memory to files written to a temporary folder and then stored
 * fixtures. In a parsed sheet, text keeps the chord grids, while textWithoutGrid lacks the one
 * that gave the progression.
 */
#include "sheet/SheetFile.h"
#include "sheet/LyricSheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fv::ImportedSheet;
namespace SheetFile = fv::SheetFile;

const fs::path kData = fs::path(FV_TEST_DATA) / "sheets";

// A folder of its own for each test, removed afterwards.
class SheetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and a random number go into the folder name, so that tests running at
        // the same time do not share a folder.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("fv-sheets-") + info->name() + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir / name;
        // Binary mode keeps line ends and zero bytes as given. The temporary stream closes at the
        // end of the statement, so the file is complete before a test reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir;
};

bool isError(const SheetFile::ReadResult& r, SheetFile::ReadError want) {
    // The error is a variant, and std::get throws on another alternative, so the kind is checked
    // first.
    return !r.ok() && std::holds_alternative<SheetFile::ReadError>(r.error()) &&
           std::get<SheetFile::ReadError>(r.error()) == want;
}

std::error_code fileError(const SheetFile::ReadResult& r) {
    if (r.ok() || !std::holds_alternative<std::error_code>(r.error())) return {};
    return std::get<std::error_code>(r.error());
}

// ---- Decoding

TEST(SheetFileDecode, EncodingChain) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> text;
    };
    // Strings with a zero byte carry their length, since a plain literal would be cut at the first
    // one. Some literals are split before an A, which would otherwise be read as a further hex
    // digit. In the first case the bytes 3D D8 4D DC are the surrogate pair D83D DC4D, which makes
    // U+1F44D.
    const Case cases[] = {
        {"UTF-16 LE with its mark",
         std::string("\xFF\xFE"
                     "A\0\xE9\0\x3D\xD8\x4D\xDC",
                     10),
         "A\u00E9\U0001F44D"},
        {"UTF-16 BE with its mark", std::string("\xFE\xFF\0A\x6C\x34", 6), "A\u6C34"},
        {"UTF-8 with a NUL", std::string("ab\0c", 4), std::nullopt},
        {"UTF-16 with a lone surrogate",
         std::string("\xFF\xFE\x00\xD8"
                     "A\0",
                     6),
         std::nullopt},
        {"UTF-16 of odd length",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         std::nullopt},
        {"UTF-16 holding U+0000",
         std::string("\xFF\xFE"
                     "A\0\0\0",
                     6),
         std::nullopt},
        {"a mark alone is an empty text", "\xFF\xFE", ""},
        {"UTF-8", "caf\xC3\xA9 \xE2\x99\xAF", "caf\u00E9 \u266F"},
        {"a UTF-8 mark stays for the parser", "\xEF\xBB\xBFhi", "\uFEFFhi"},
        {"Windows-1252 quotes", "\x93quoted\x94 \x96 na\xEFve", "\u201Cquoted\u201D \u2013 na\u00EFve"},
        {"undefined in Windows-1252: Latin-1", "x\x81y", "x\u0081y"},
        {"overlong UTF-8 is not UTF-8", "\xC0\xAF", "\u00C0\u00AF"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SheetFile::decode(c.bytes), c.text);
    }
}

TEST(SheetFileDecode, DetectionTakesMultiByteCharsets) {
    // "さくら" in Shift_JIS and "我爱你" in GB18030, enough of them for the detector to be sure.
    std::string sjis, gb;
    for (int i = 0; i < 8; ++i) {
        sjis += "\x82\xB3\x82\xAD\x82\xE7 ";
        gb += "\xCE\xD2\xB0\xAE\xC4\xE3 ";
    }
    const auto fromSjis = SheetFile::decode(sjis);
    ASSERT_TRUE(fromSjis);
    // Three characters of 3 bytes each in UTF-8 and a space make 10 bytes.
    EXPECT_EQ(fromSjis->substr(0, 10), "さくら ");
    const auto fromGb = SheetFile::decode(gb);
    ASSERT_TRUE(fromGb);
    EXPECT_EQ(fromGb->substr(0, 10), "我爱你 ");
}

// ---- Text to sheet

TEST(SheetFileParse, CommentLinesGoOnlyWithDirectives) {
    EXPECT_EQ(SheetFile::parse("{title: X}\n# comment\nHello").text, "{title: X}\nHello");
    EXPECT_EQ(SheetFile::parse("# comment\nHello").text, "# comment\nHello");
    EXPECT_EQ(SheetFile::parse("\uFEFFa\r\nb\rc\uFEFF").text, "a\nb\nc");
    // The chord line merges into the words below it. G stands over column 5, the space, and lands
    // before the next word; the blank lines at the end go.
    EXPECT_EQ(SheetFile::parse("C    G\nHello world\n\n").text, "[C]Hello [G]world");
}

TEST(SheetFileParse, TempoAndTime) {
    struct Case {
        const char* text;
        std::optional<double> bpm;
        std::optional<int> beats;
    };
    // The first acceptable value wins: 10 is too slow and is passed over for 96, but a 120 after
    // 96 is ignored. In the same way 7/8 gives way to 2/2.
    const Case cases[] = {
        {"{tempo: 10}\n{tempo: 96}", 96, std::nullopt},  {"{tempo: 96}\n{tempo: 120}", 96, std::nullopt},
        {"{meta: tempo 100}", 100, std::nullopt},        {"{meta: time 3/4}", std::nullopt, 3},
        {"{meta: Tempo 100}\n{meta: TIME 6/8}", 100, 6}, {"{time: 7/8}", std::nullopt, std::nullopt},
        {"{time: 7/8}\n{time: 2/2}", std::nullopt, 2},   {"{tempo: 120 bpm}\n{time: 4/4}", 120, 4},
        {"tempo: 120", std::nullopt, std::nullopt}, // not a directive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ImportedSheet sheet = SheetFile::parse(c.text);
        EXPECT_EQ(sheet.bpm, c.bpm);
        EXPECT_EQ(sheet.beatsPerBar, c.beats);
    }
}

TEST(SheetFileParse, TempoAndBeatsValues) {
    EXPECT_EQ(SheetFile::tempo("120 bpm"), 120);
    EXPECT_EQ(SheetFile::tempo("400.0"), 400);
    EXPECT_EQ(SheetFile::tempo("20"), 20);
    EXPECT_EQ(SheetFile::tempo("92.5"), 92.5);
    EXPECT_FALSE(SheetFile::tempo("\u2669=120"));
    EXPECT_FALSE(SheetFile::tempo("12"));
    EXPECT_FALSE(SheetFile::tempo("400.1"));
    EXPECT_FALSE(SheetFile::tempo("1.2.3"));
    EXPECT_FALSE(SheetFile::tempo("\u0661\u0662\u0660")); // numbers, but not decimal ASCII digits
    EXPECT_FALSE(SheetFile::tempo(""));

    EXPECT_EQ(SheetFile::beats("3/4"), 3);
    EXPECT_EQ(SheetFile::beats("6/8"), 6);
    EXPECT_FALSE(SheetFile::beats("12/8"));
    EXPECT_FALSE(SheetFile::beats("5/4"));
    EXPECT_FALSE(SheetFile::beats("/4"));
    // Too large for a 64-bit integer: the result is nothing, not a wrapped number.
    EXPECT_FALSE(SheetFile::beats("99999999999999999999/4"));
}

TEST(SheetFileParse, GridLines) {
    struct Case {
        const char* line;
        // Bars already read from earlier lines, which % and %% at the start of this line refer
        // back to.
        std::vector<std::string> previous;
        std::vector<std::string> bars;
    };
    // %% repeats the two bars before it, so F, G, %% gives F, G, F, G. With A and % before it, %%
    // takes the % as A and gives A, A; with one bar before it gives %, with none nothing. A bar of
    // dots alone becomes %, but is dropped when no bar precedes it. Text before the first bar line
    // or after the last, such as A: or x2, is not a bar.
    const Case cases[] = {
        {"| C . . . | G . . . |", {}, {"C", "G"}},
        {"| C~G . . . |", {}, {"C G"}},
        {"|: Am . . . | % | . . . . :| x2", {}, {"Am", "%", "%"}},
        {"| F | G | %% | |", {}, {"F", "G", "F", "G"}},
        {"| %% | D |", {"A", "%"}, {"A", "A", "D"}},
        {"| %% |", {"A"}, {"%"}},
        {"| %% |", {}, {}},
        {"| %% | % |", {"A", "B"}, {"A", "B", "%"}},
        {"|S D D U U |", {}, {}},
        {"C G", {}, {}},
        {"| C G", {}, {}},
        {"| . . . . | C |", {}, {"C"}},
        {"| . . . . | C |", {"G"}, {"%", "C"}},
        {"A: || Dm7 . G7 . |1 Cmaj7 . . . |2> Am . . . ||", {}, {"Dm7 G7", "Cmaj7", "Am"}},
        {"| Bb/D . Eb . |. F . . . |", {}, {"Bb/D Eb", "F"}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SheetFile::bars(c.line, c.previous), c.bars);
    }
}

TEST(SheetFileParse, ProgressionGridIsChosenAndTakenOut) {
    const std::string text =
        "{title: T}\n"
        "{start_of_grid: Intro}\n| G . . . | D . . . |\n{end_of_grid}\n"
        "\n[C]words\n\n"
        "{start_of_grid label=\"progression\"}\n| C . . . | Am . F . |\n| % . . . |\n{end_of_grid}\n"
        "\nend";
    const ImportedSheet sheet = SheetFile::parse(text);
    // The grid labelled progression is chosen over the earlier Intro one, though the label is in
    // small letters here. Bars are joined with a bar sign, and the % stays as written.
    EXPECT_EQ(sheet.progression, "C | Am F | %");
    EXPECT_EQ(sheet.text, text);
    // Only the chosen grid goes, and the blank lines on its two sides become one, so the words and
    // the end stay apart without a doubled gap.
    EXPECT_EQ(sheet.textWithoutGrid,
              "{title: T}\n{start_of_grid: Intro}\n| G . . . | D . . . |\n{end_of_grid}\n\n[C]words\n\nend");

    // With only the Intro grid, it gives the progression and leaves; no leading or doubled blank lines.
    const ImportedSheet intro =
        SheetFile::parse("{sog: Intro}\n| G | D |\n{eog}\n\n\n[C]words\n\n{sog}\n\n{eog}\n\nend");
    EXPECT_EQ(intro.progression, "G | D");
    EXPECT_EQ(intro.textWithoutGrid, "[C]words\n\n{sog}\n\n{eog}\n\nend"); // the empty grid stays
}

TEST(SheetFileParse, GridsThatGiveNoProgression) {
    // Without its end directive a grid counts for nothing and stays.
    const ImportedSheet open = SheetFile::parse("{sog}\n| C | G |\nwords");
    EXPECT_FALSE(open.progression);
    EXPECT_EQ(open.textWithoutGrid, open.text);

    // A Progression grid without bars wins over a grid with chords, and gives nothing.
    const std::string text =
        "{sog: Intro}\n| C . . . | G . . . |\n{eog}\n{sog: Progression}\nno bars here\n{eog}";
    const ImportedSheet empty = SheetFile::parse(text);
    EXPECT_FALSE(empty.progression);
    EXPECT_EQ(empty.textWithoutGrid, text);

    // A grid opened again before its end is discarded.
    EXPECT_EQ(SheetFile::parse("{sog}\n| A | B |\n{sog}\n| C | D |\n{eog}").progression, "C | D");
}

// ---- Files

TEST_F(SheetFiles, SizeLimit) {
    const std::string line = "[C]la la la\n";
    std::string exact;
    // The 12-byte line fits 83,333 times, which makes 999,996 bytes, and four x fill the rest.
    // Ending in x matters: parse drops line breaks at the end, which would upset the size
    // comparison below.
    while (exact.size() + line.size() <= SheetFile::kMaxTextBytes)
        exact += line;
    exact.append(SheetFile::kMaxTextBytes - exact.size(), 'x');
    ASSERT_EQ(exact.size(), 1'000'000u);
    const auto read = SheetFile::read(write("exact.txt", exact));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.sheet().text.size(), exact.size());

    EXPECT_TRUE(isError(SheetFile::read(write("over.txt", exact + "x")), SheetFile::ReadError::tooBig));
    EXPECT_TRUE(isError(SheetFile::read(write("huge.cho", std::string(5'000'000, 'a'))),
                        SheetFile::ReadError::tooBig));
}

TEST_F(SheetFiles, BinaryAndMissingFiles) {
    std::string binary;
    std::mt19937 random(7);
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>(random() & 0xFF);
    // Guarantees a zero byte, which makes decode refuse plain text, whatever the generator yields.
    binary[100] = '\0';
    EXPECT_TRUE(isError(SheetFile::read(write("noise.txt", binary)), SheetFile::ReadError::notText));
    EXPECT_TRUE(isError(SheetFile::read(write("png.cho", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16))),
                        SheetFile::ReadError::notText));

    // std::errc compares by meaning, so the platform's own error numbers need not match.
    EXPECT_EQ(fileError(SheetFile::read(dir / "missing.cho")), std::errc::no_such_file_or_directory);
    EXPECT_EQ(fileError(SheetFile::read(dir)), std::errc::is_a_directory);
    // Guitar Pro files never go down the text path.
    const auto gp = SheetFile::read(write("song.GP5", "[C]text"));
    ASSERT_FALSE(gp.ok());
    // The bytes would parse as a sheet, so this shows that the extension decides, even in
    // capitals.
    EXPECT_EQ(std::get<fv::GuitarProError>(gp.error()), fv::GuitarProError::notGuitarPro());
}

TEST_F(SheetFiles, EmptyFile) {
    const auto read = SheetFile::read(write("empty.txt", ""));
    ASSERT_TRUE(read.ok());
    // An empty file is a valid sheet with empty texts and no tempo, beats or progression, not an
    // error.
    EXPECT_EQ(read.sheet(), (ImportedSheet{"", "", std::nullopt, std::nullopt, std::nullopt}));
}

TEST(SheetFileFixtures, OneSheetInEveryEncoding) {
    const auto utf8 = SheetFile::read(kData / "western.utf8.cho");
    ASSERT_TRUE(utf8.ok());
    const ImportedSheet& sheet = utf8.sheet();
    EXPECT_EQ(sheet.bpm, 96);
    EXPECT_EQ(sheet.beatsPerBar, 3);
    EXPECT_EQ(sheet.progression, "C | G/B | Am | F");
    const fv::LyricSheet parsed(sheet.textWithoutGrid);
    EXPECT_EQ(parsed.title, "Caf\u00E9 \u201CNo\u00EBl\u201D");
    EXPECT_EQ(parsed.artist, "Zo\u00EB M\u00FCller");

    for (const char* name : {"western.cp1252.cho", "western.utf16le.cho", "western.utf16be.cho"}) {
        SCOPED_TRACE(name);
        const auto other = SheetFile::read(kData / name);
        ASSERT_TRUE(other.ok());
        // Compares whole sheets, so a leftover byte-order mark or one wrongly decoded character in
        // a field fails.
        EXPECT_EQ(other.sheet(), sheet);
    }
}

TEST(SheetFileFixtures, CJKCharsetsThroughDetection) {
    for (const auto& [encoded, source] :
         {std::pair{"sakura.sjis.cho", "sakura.utf8.cho"}, std::pair{"moon.gb18030.cho", "moon.utf8.cho"}}) {
        SCOPED_TRACE(encoded);
        const auto a = SheetFile::read(kData / encoded);
        const auto b = SheetFile::read(kData / source);
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(b.ok());
        EXPECT_EQ(a.sheet(), b.sheet());
    }
    // Reads without checking: the loop above has already left the test if this file could not be
    // read.
    const fv::LyricSheet sakura(SheetFile::read(kData / "sakura.sjis.cho").sheet().text);
    EXPECT_EQ(sakura.title, "さくら");
    ASSERT_NE(sakura.lines[0].section(), nullptr);
    EXPECT_EQ(*sakura.lines[0].section(), "サビ");
}

TEST(SheetFileExtensions, TextSheets) {
    for (const char* e : {"cho", "crd", "chopro", "chordpro", "chord", "pro", "tab", "txt"})
        EXPECT_TRUE(SheetFile::extensions().contains(e)) << e;
    // With the eight names above found, a size of 8 means that the set holds nothing else.
    EXPECT_EQ(SheetFile::extensions().size(), 8u);
    EXPECT_FALSE(SheetFile::extensions().contains("gp5"));
}

} // namespace

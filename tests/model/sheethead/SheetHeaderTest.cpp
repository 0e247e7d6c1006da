// The bar over the sheet as a player meets it: which elements stand there while reading, editing and in
// performance mode, the sub-line and the capo chip, the chords the menu offers to keep, the text size
// steps and their saves, the written and current key with the three key buttons, adding a tab and
// exporting from the menu.
#include "sheethead/SheetHeader.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "core/Localization.h"
#include "sheet/LyricSheet.h"
#include "sheetpage/SheetPageState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace fv;
using fv::test::drainEvents;
using fv::test::sharedEngine;

class SheetHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a translation the texts come out as written in the source, which is what the
        // expectations below compare with.
        installTranslations(QStringLiteral("none"));
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        // The page works on the model by reference, so it is built after the model and must be
        // gone before it.
        page = std::make_unique<SheetPageState>(*model, true);
        page->appear();
    }
    void TearDown() override {
        // The order matters: first the page, then the model it refers to. The engine is shared
        // between tests and outlives both, so it is stopped here, and the last step runs any
        // events still queued so that they don't land in the next test.
        page.reset();
        model.reset();
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SheetPageState> page;
};

// The parse result is used without a check, so this helper is just for names known to be valid
// chords.
Chord chord(const char* name) {
    return *Chord::parse(name);
}

TEST(SheetHeaderRules, TheElementsByTitleContentEditingAndPerformance) {
    // c: caption, l: library, t: title, s: sub-line, e: editor buttons, k: key controls, r: scroll
    // controls and size buttons, p: edit button and menu, f: performance button.
    struct Case {
        const char* what;
        const char* text;
        bool editing, performance;
        const char* shown;
    };
    // Content decides most of it: a title followed by blank lines has none, so the scroll controls
    // and the performance button stay away. Performance mode without content keeps its button all
    // the same, or the player couldn't get out. Editing leaves the caption and the editor buttons
    // and nothing else, even on a titled sheet. Chords alone are enough for the key controls, with
    // no key directive needed.
    const Case cases[] = {
        {"no title", "There [G]is a [C]house", false, false, "clkrpf"},
        {"a title", "{title: House}\nThere [G]is a [C]house", false, false, "ltkrpf"},
        {"editing a titled sheet", "{title: House}\n{artist: Trad}\nThere [G]is", true, false, "ce"},
        {"performance", "{title: House}\n{artist: Trad}\nThere [G]is a [C]house", false, true, "tskrf"},
        {"performance without content", "{title: House}", false, true, "tf"},
        {"neither title nor content", "", false, false, "clp"},
        {"blank lines with a title", "{title: House}\n\n\n", false, false, "ltp"},
        {"content without chords or key", "[Verse]\nJust words", false, false, "clrpf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LyricSheet sheet{std::string(c.text)};
        const SheetHeaderElements e = SheetHeader::elements(sheet, c.editing, c.performance, std::nullopt);
        // The letters are added in a fixed order, so one string comparison covers both what is
        // shown and what is missing.
        std::string shown;
        if (e.caption) shown += 'c';
        if (e.library) shown += 'l';
        if (e.title) shown += 't';
        if (e.subLine) shown += 's';
        if (e.editorButtons) shown += 'e';
        if (e.keyControls) shown += 'k';
        // One letter stands for two elements here and again for the edit button and menu. Each
        // pair is compared first, or a half-shown pair would pass unnoticed.
        EXPECT_EQ(e.scrollControls, e.sizeButtons);
        if (e.sizeButtons) shown += 'r';
        EXPECT_EQ(e.editButton, e.menu);
        if (e.menu) shown += 'p';
        if (e.performanceButton) shown += 'f';
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(e.capo);
    }
    const LyricSheet titled{std::string("{title: House}\n\n")};
    // The title is carried as its text and not just as a flag, so the bar can show it without
    // asking the sheet again.
    EXPECT_EQ(SheetHeader::elements(titled, false, false, std::nullopt).title, QStringLiteral("House"));
}

TEST(SheetHeaderRules, TheCapoChipFromTheFirstFret) {
    struct Case {
        const char* directive;
        std::optional<std::int64_t> chip;
    };
    // A missing directive, fret 0 and a negative fret all mean there is no capo to show. The
    // number is kept as written from fret 1 upwards.
    const Case cases[] = {{"", std::nullopt},
                          {"{capo: 0}\n", std::nullopt},
                          {"{capo: -1}\n", std::nullopt},
                          {"{capo: 1}\n", 1},
                          {"{capo: 5}\n", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directive);
        // Lyrics are added after each directive because the chip also depends on there being
        // content.
        const LyricSheet sheet{std::string(c.directive) + "There [G]is a house"};
        EXPECT_EQ(SheetHeader::elements(sheet, false, false, std::nullopt).capo, c.chip);
    }
    // No chip without content, whatever the directive says.
    EXPECT_FALSE(
        SheetHeader::elements(LyricSheet{std::string("{capo: 3}\n")}, false, false, std::nullopt).capo);
    EXPECT_EQ(SheetHeader::capoChip(1), QStringLiteral("Capo 1"));
}

TEST(SheetHeaderRules, TheSubLineIsTheErrorElseTheArtistElseTheSubtitle) {
    const QString error = QStringLiteral("song.cho isn't a text file");
    struct Case {
        const char* text;
        bool withError;
        std::optional<SheetSubLine> line;
    };
    // The second value marks the line as an error. An error hides the artist and subtitle but
    // doesn't need them: a sheet with words alone still shows it.
    const Case cases[] = {
        {"{artist: Trad}\n{subtitle: Live}\nWords", true, SheetSubLine{error, true}},
        {"{artist: Trad}\n{subtitle: Live}\nWords", false, SheetSubLine{QStringLiteral("Trad"), false}},
        {"{subtitle: Live}\nWords", false, SheetSubLine{QStringLiteral("Live"), false}},
        {"Words", true, SheetSubLine{error, true}},
        {"Words", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LyricSheet sheet{std::string(c.text)};
        const OptionalText sheetError = c.withError ? OptionalText(error) : std::nullopt;
        EXPECT_EQ(SheetHeader::elements(sheet, false, false, sheetError).subLine, c.line);
        // The same sheet and error are tried again in editing mode, where even an error gives up
        // its place.
        EXPECT_FALSE(SheetHeader::elements(sheet, true, false, sheetError).subLine) << "not while editing";
    }
}

TEST(SheetHeaderRules, TheChordsToKeepCompareRootSuffixAndBass) {
    const LyricSheet sheet{std::string("[G]One [C/G]two [Am]three [G]four [D7]five")};
    // Each name is followed by a space, the last one too, which is why the expected strings end in
    // one.
    const auto names = [](const std::vector<Chord>& chords) {
        std::string out;
        for (const Chord& c : chords)
            out += c.text() + " ";
        return out;
    };
    // The result keeps the order in which chords first appear and lists each once: the second G
    // adds nothing.
    EXPECT_EQ(names(SheetHeader::chordsToKeep(sheet, {})), "G C/G Am D7 ");
    EXPECT_EQ(names(SheetHeader::chordsToKeep(sheet, {chord("C"), chord("Am"), chord("G")})), "C/G D7 ")
        << "C/G differs from C only in its bass and still counts";
    // The order of the chords already kept doesn't matter, and one the sheet never uses, here E,
    // does no harm.
    EXPECT_TRUE(
        SheetHeader::chordsToKeep(sheet, {chord("D7"), chord("C/G"), chord("Am"), chord("G"), chord("E")})
            .empty());
    EXPECT_EQ(SheetHeader::keepItem(2), QStringLiteral("Keep the 2 Chords Used Here"));
}

// The written key is the current one moved back by the transposition: A at 2 is G, and F at -5
// goes up five semitones to B♭. A full octave of 12 changes nothing. The suffix stays, so Em at 2
// is Dm, and a bass note moves along with the root, so G/B at 2 is F/A.
TEST(SheetHeaderRules, TheWrittenKeyKeepsEachNotesOwnSign) {
    struct Case {
        const char* current;
        int transposition;
        const char* written;
    };
    const Case cases[] = {
        {"G", 0, "G"},    {"A", 2, "G"},     {"B", 1, "B♭"},      {"D", 1, "C♯"},  {"Em", 2, "Dm"},
        {"C#m", 1, "Cm"}, {"Bb", -1, "B"},   {"Eb", 3, "C"},      {"F", -5, "B♭"}, {"C", 6, "F♯"},
        {"E", 12, "E"},   {"G/B", 2, "F/A"}, {"F#/A#", 1, "F/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " at " + std::to_string(c.transposition));
        // display gives the proper ♯ and ♭ signs, although the names parsed here are typed with #
        // and b.
        EXPECT_EQ(SheetHeader::writtenKey(chord(c.current), c.transposition).display(), c.written);
    }
}

TEST(SheetHeaderRules, TheTextSizeStepsWithinFourteenToFiftySix) {
    struct Case {
        double from, smaller, larger;
    };
    // A step is 2 points and is cut short at the limits: 15 goes down by just 1 to 14, and 55 up
    // by 1 to 56. Odd sizes stay odd in between, so 15 goes up to 17.
    const Case cases[] = {{14, 14, 16}, {15, 14, 17}, {16, 14, 18}, {30, 28, 32}, {55, 53, 56}, {56, 54, 56}};
    for (const Case& c : cases) {
        EXPECT_EQ(SheetHeader::smaller(c.from), c.smaller) << c.from;
        EXPECT_EQ(SheetHeader::larger(c.from), c.larger) << c.from;
    }

    // Every press saves, even where the clamp leaves the size as it was.
    QTemporaryDir dir;
    // The book is given pointers to the settings and the clock, so both are declared before it and
    // outlive it.
    SettingsStore settings(true, dir.filePath(QStringLiteral("Fretvane.ini")));
    fv::test::ManualClock clock;
    ChordBook book(true, &settings, &clock);
    int saves = 0;
    book.onChange = [&] { ++saves; };
    book.lyricsFontSize = 14;
    // Setting the size directly may report a change as well. The count starts again here so that
    // it covers the button presses alone.
    saves = 0;
    SheetHeader::smallerText(book);
    EXPECT_EQ(book.lyricsFontSize(), 14);
    EXPECT_EQ(saves, 1);
    book.lyricsFontSize = 56;
    saves = 0;
    SheetHeader::largerText(book);
    // The size is already 56, so neither press can move it, yet two saves are expected.
    SheetHeader::largerText(book);
    EXPECT_EQ(book.lyricsFontSize(), 56);
    EXPECT_EQ(saves, 2);
}

TEST(SheetHeaderRules, ThePerformanceButtonsTwoFaces) {
    const PerformanceFace off = SheetHeader::performanceFace(false);
    const PerformanceFace on = SheetHeader::performanceFace(true);
    EXPECT_EQ(off.title, QStringLiteral("Performance Mode"));
    EXPECT_EQ(off.symbol, QStringLiteral("music.mic"));
    // Just the end is compared, because the shortcut is what both faces must agree on.
    EXPECT_TRUE(off.help.endsWith(QStringLiteral("(Shift+Ctrl+P).")));
    EXPECT_EQ(on.title, QStringLiteral("Exit Performance"));
    EXPECT_EQ(on.symbol, QStringLiteral("xmark"));
    EXPECT_EQ(on.help, QStringLiteral("Bring the rest of Fretvane back (Shift+Ctrl+P)"));
}

TEST_F(SheetHeaderTest, TheKeyControlFollowsTheThreeButtons) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string("Just words, no chords");
    // With neither a key nor chords there is nothing to name a key from, so there is no face and
    // the bar leaves out the key controls too.
    EXPECT_FALSE(SheetHeader::keyFace(book.sheet(), book.transposition()));
    EXPECT_FALSE(SheetHeader::elements(book.sheet(), false, false, std::nullopt).keyControls);

    book.lyrics = std::string("{key: G}\nThere [G]is a [C]house in [D]New Orleans");
    std::optional<SheetKeyFace> face = SheetHeader::keyFace(book.sheet(), book.transposition());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->written, QStringLiteral("G"));
    EXPECT_EQ(face->current, QStringLiteral("G"));
    EXPECT_FALSE(face->moved) << "the key button is disabled as written";
    EXPECT_TRUE(face->help.startsWith(QStringLiteral("The key the sheet is written in.")));

    // Each press moves the chords in the lyrics themselves by a semitone. Two presses turn G and C
    // into A and D, and the book keeps the 2 so that the way back is known.
    SheetHeader::keyUp(*model);
    SheetHeader::keyUp(*model);
    // A face is a snapshot of the sheet and the transposition passed in, so it has to be built
    // anew after each change.
    face = SheetHeader::keyFace(book.sheet(), book.transposition());
    ASSERT_TRUE(face);
    EXPECT_EQ(book.transposition(), 2);
    // The written key survives the rewriting because it is worked out from the current one: A
    // moved back by 2 is G.
    EXPECT_EQ(face->written, QStringLiteral("G"));
    EXPECT_EQ(face->current, QStringLiteral("A"));
    EXPECT_TRUE(face->moved);
    EXPECT_EQ(face->help, QStringLiteral("Written in G, now in A. Click to go back."));
    EXPECT_NE(book.lyrics().find("[A]is a [D]house"), std::string::npos) << book.lyrics();

    SheetHeader::keyBack(*model);
    EXPECT_EQ(book.transposition(), 0);
    face = SheetHeader::keyFace(book.sheet(), book.transposition());
    EXPECT_EQ(face->current, QStringLiteral("G"));
    // Going back rewrites the lyrics as well, so the original chords stand there again and not
    // just the original number.
    EXPECT_NE(book.lyrics().find("There [G]is a [C]house"), std::string::npos) << book.lyrics();

    SheetHeader::keyDown(*model);
    EXPECT_EQ(book.transposition(), -1);
    // One down from G is shown as G♭, not F♯. Moving it back by -1 still leads to G as the written
    // key.
    EXPECT_EQ(SheetHeader::keyFace(book.sheet(), book.transposition())->current, QStringLiteral("G♭"));
    EXPECT_EQ(SheetHeader::keyFace(book.sheet(), book.transposition())->written, QStringLiteral("G"));
}

TEST_F(SheetHeaderTest, UpFromSixGoesToMinusFiveAndMinorKeysKeepTheirM) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string("{key: Am}\n[Am]One [Dm]two [E]three");
    for (int i = 0; i < 6; ++i)
        SheetHeader::keyUp(*model);
    EXPECT_EQ(book.transposition(), 6);
    // A seventh step would be 7 semitones up, which names the same notes as 5 down, since 7 - 12 =
    // -5. The book stores the smaller move.
    SheetHeader::keyUp(*model);
    EXPECT_EQ(book.transposition(), -5);
    const std::optional<SheetKeyFace> face = SheetHeader::keyFace(book.sheet(), book.transposition());
    ASSERT_TRUE(face);
    // Both ends of the sum agree: A up 7 semitones is E, and E moved back by -5, that is up 5, is
    // A. The minor suffix passes through both ways.
    EXPECT_EQ(face->written, QStringLiteral("Am"));
    EXPECT_TRUE(face->current == QStringLiteral("Em")) << face->current.toStdString();
}

TEST_F(SheetHeaderTest, KeepingTheChordsAppendsThemAndShowsThePanel) {
    ChordBook& book = model->chordBook;
    book.chords = std::vector<Chord>{chord("C"), chord("G")};
    // The panel starts hidden, so the later check shows that keeping chords brings it up.
    book.visible = false;
    book.lyrics = std::string("[G]One [C/G]two [Am]three [C]four");
    SheetHeader::keepChords(book);
    // The two chords already there keep their places and aren't added twice. The new ones follow
    // in sheet order, with C/G counted as new beside C.
    std::vector<Chord> expected{chord("C"), chord("G"), chord("C/G"), chord("Am")};
    EXPECT_EQ(book.chords(), expected);
    EXPECT_TRUE(book.visible());
    // Nothing is left to offer afterwards, so keeping again would add no duplicates.
    EXPECT_TRUE(SheetHeader::chordsToKeep(book.sheet(), book.chords()).empty());
}

TEST_F(SheetHeaderTest, AddTabGoesAfterTheOpenTabAndExportFinishesItFirst) {
    ChordBook& book = model->chordBook;
    book.lyrics = std::string("[Verse]\nThere [Am]is a house\n\nIn New Orleans");
    SheetHeader::addTab(*page);
    ASSERT_TRUE(page->tabEdit());
    // The line id is noted now, because the second addTab moves the open edit to a new line.
    const int first = page->tabEdit()->line;
    SheetHeader::addTab(*page);
    ASSERT_TRUE(page->tabEdit());
    EXPECT_NE(page->tabEdit()->line, first);
    // An id says which line it is but not where it stands, so both are looked up in the sheet and
    // their positions compared.
    int tabAt = -1, secondAt = -1;
    for (size_t i = 0; i < book.sheet().lines.size(); ++i) {
        if (book.sheet().lines[i].id == first) tabAt = int(i);
        if (book.sheet().lines[i].id == page->tabEdit()->line) secondAt = int(i);
    }
    EXPECT_GT(secondAt, tabAt) << "the second tab follows the one that was open";

    // It stays empty until the save prompt is called, which tells "never asked" apart from "asked
    // with no tab open".
    std::optional<bool> tabOpenAtPanel;
    model->sheetPrompts.saveFile = [&](const SheetSaveRequest&) -> std::optional<QString> {
        // The edit is looked at inside the prompt, since checking after exportSheet returns
        // couldn't show which came first. Returning no file name ends the export there.
        tabOpenAtPanel = page->tabEdit().has_value();
        return std::nullopt;
    };
    SheetHeader::exportSheet(*page);
    ASSERT_TRUE(tabOpenAtPanel);
    EXPECT_FALSE(*tabOpenAtPanel) << "the tab edit ends before the save panel";
}

TEST_F(SheetHeaderTest, ThePerformanceButtonTogglesTheModeAndTheBar) {
    model->chordBook.lyrics = std::string("{title: House}\nThere [G]is a house");
    SheetHeader::togglePerformance(*model);
    EXPECT_TRUE(model->performanceMode());
    // elements takes the mode as an argument and doesn't read it from the model, so performance is
    // passed as true to match the toggle above.
    SheetHeaderElements e = SheetHeader::elements(model->chordBook.sheet(), false, true, std::nullopt);
    EXPECT_FALSE(e.caption || e.library || e.editButton || e.menu);
    EXPECT_TRUE(e.performanceButton);
    // The same call leads in and out, so a second press must bring the normal mode back.
    SheetHeader::togglePerformance(*model);
    EXPECT_FALSE(model->performanceMode());
}

} // namespace

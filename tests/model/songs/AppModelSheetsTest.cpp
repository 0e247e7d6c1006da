// Sheet files on the model: opening with its questions and errors, the undo of the last file, export,
// the recent list, the sheet folder and its library, and moving the chords into another key.
#include "ModelTestSupport.h"
#include "ReadOnlyFolder.h"
#include "core/AppModel.h"
#include "core/Localization.h"
#include "gp/GuitarPro.h"
#include "zip/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::Chord;
using fv::SheetFileTrace;
using fv::Song;
using fv::test::drainEvents;
using fv::test::sharedEngine;

// The parse result is dereferenced unchecked, so the name must be one that Chord::parse accepts.
Chord chord(const char* name) {
    return *Chord::parse(name);
}

// Keeps the order given, which matters because the tests compare chord lists element by element.
std::vector<Chord> chords(std::initializer_list<const char*> names) {
    std::vector<Chord> out;
    for (const char* n : names)
        out.push_back(chord(n));
    return out;
}

// One part of a Guitar Pro file made for a test.
struct Part {
    // Goes into the XML unescaped, so it must hold no markup characters such as < or &.
    std::string name;
    // Sets how many tuning pitches are written; the file states the number of strings in no other
    // way.
    int strings = 6;
    bool percussion = false;
    // False gives the part a bar whose only beat has no note.
    bool notes = true;
};

// A ".gp" file (a ZIP holding the score document) with these parts, one bar each.
std::vector<uint8_t> guitarPro(const std::vector<Part>& parts) {
    // Both strings grow by one entry per part and must stay in step: the single MasterBar lists
    // one bar id for each track, in track order.
    std::string tracks, barIds;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        std::string pitches;
        // Pitches start at 40 and rise by 5, so four strings give "40 45 50 55". The leading space
        // is left out for the first.
        for (int s = 0; s < p.strings; ++s)
            pitches += (s ? " " : "") + std::to_string(40 + 5 * s);
        tracks += "<Track id=\"" + std::to_string(i) + "\"><Name>" + p.name + "</Name>";
        if (p.percussion) tracks += "<InstrumentSet><Type>drumKit</Type></InstrumentSet>";
        tracks += "<Properties><Property name=\"Tuning\"><Pitches>" + pitches +
                  "</Pitches></Property></Properties></Track>";
        // All parts draw on the same two bars. Bar 0 leads through voice 0 and beat 0 to the one
        // note, at fret 3; bar 1 leads to beat 1, which lists no notes.
        barIds += (i ? " " : "") + std::string(p.notes ? "0" : "1");
    }
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<GPIF>"
        "<Score><Title>Parts</Title></Score>"
        "<Tracks>" +
        tracks + "</Tracks><MasterBars><MasterBar><Time>4/4</Time><Bars>" + barIds +
        "</Bars></MasterBar></MasterBars>"
        "<Bars><Bar id=\"0\"><Voices>0 -1 -1 -1</Voices></Bar><Bar id=\"1\"><Voices>1 -1 -1 "
        "-1</Voices></Bar></Bars>"
        "<Voices><Voice id=\"0\"><Beats>0</Beats></Voice><Voice id=\"1\"><Beats>1</Beats></Voice></Voices>"
        "<Beats><Beat id=\"0\"><Rhythm ref=\"0\"/><Notes>0</Notes></Beat>"
        "<Beat id=\"1\"><Rhythm ref=\"0\"/></Beat></Beats>"
        "<Notes><Note id=\"0\"><Properties><Property name=\"String\"><String>0</String></Property>"
        "<Property name=\"Fret\"><Fret>3</Fret></Property></Properties></Note></Notes>"
        "<Rhythms><Rhythm id=\"0\"><NoteValue>Quarter</NoteValue></Rhythm></Rhythms></GPIF>";
    return *fv::ZipWriter::archive({{"Content/score.gpif", std::vector<uint8_t>(xml.begin(), xml.end())}});
}

// Each make() builds a model over the same temporary folder, so a second call in one test acts as
// a restart that finds what the first model stored. The prompts are replaced by functions that
// record the request and return a preset answer, so a test can check the question's wording as
// well as what the answer leads to.
class SheetsTest : public ::testing::Test {
protected:
    void TearDown() override {
        model.reset();
        drainEvents();
    }

    AppModel& make(QStringList arguments = {}) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        // The first argument is the program's own name, as on a command line, so the arguments
        // under test come after it.
        arguments.prepend(QStringLiteral("fretvane"));
        s.arguments = arguments;
        // The old model must be gone before a new one opens the same settings file and data
        // folder. References returned by an earlier make() are dangling from here on.
        model.reset();
        model = std::make_unique<AppModel>(true, s);
        clock->advance(2s);
        AppModel& m = *model;
        // The answer is looked up when the question comes, not when the prompt is installed, so a
        // test can change nextAnswer between two openings.
        m.sheetPrompts.alert = [this](const fv::AlertRequest& r) -> std::optional<int> {
            alerts.push_back(r);
            return nextAnswer;
        };
        m.sheetPrompts.choosePart = [this](const fv::PartChoiceRequest& r) -> std::optional<int> {
            parts.push_back(r);
            return nextPart;
        };
        m.sheetPrompts.reveal = [this](const QString& folder) { revealed << folder; };
        return m;
    }

    // Creates missing subfolders and replaces a file of the same name, so a test can reuse names.
    // A failed open is reported with EXPECT because ASSERT needs a function that returns nothing.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("files/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QString write(const QString& name, const std::string& text) {
        return write(name, QByteArray::fromStdString(text));
    }
    QString write(const QString& name, const std::vector<uint8_t>& bytes) {
        return write(name, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
    // A file that cannot be opened gives the same empty result as an empty one, so callers compare
    // with content they know.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The state a failed open must leave alone.
    struct Screen {
        std::string lyrics;
        std::optional<SheetFileTrace> trace;
        QStringList recents;
        std::vector<Chord> chords;
        std::string progression;
        // Compares all five members, so a change in any one of them shows up as a difference.
        bool operator==(const Screen&) const = default;
    };
    // The values are copied out of the model, so a Screen taken earlier stays as it was while the
    // model moves on.
    Screen screen() const {
        const AppModel& m = *model;
        return {m.chordBook.lyrics(), m.sheetFile(), m.recentSheets(), m.chordBook.chords(),
                m.chordBook.progression().text};
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::vector<fv::AlertRequest> alerts;
    // Index of the pressed button in the request's own button list; empty means the question was
    // closed without one.
    std::optional<int> nextAnswer;
    std::vector<fv::PartChoiceRequest> parts;
    // Index into the items offered, not the part's number in the file; empty means the chooser was
    // cancelled.
    std::optional<int> nextPart;
    QStringList revealed;
};

// In the grid a dot holds the chord for another beat, so the three cells of a bar fill the 3/4
// time, and the chords alone read "G | D | Em".
const std::string kFirst = "{title: First}\n{tempo: 100}\n{time: 3/4}\n"
                           "{start_of_grid: Progression}\n| G . . | D . . |\n| Em . . |\n{end_of_grid}\n"
                           "[G]One [D]line\n";
// Has no tempo or time of its own and shares no chord with the first sheet, so whatever is left
// over from that one is easy to see.
const std::string kSecond = "{title: Second}\n"
                            "{start_of_grid: Progression}\n| A . . . | E . . . |\n{end_of_grid}\n"
                            "[A]Two [E]lines\n";

// ---- Putting files on screen

TEST_F(SheetsTest, ASecondFileTakesTheFirstFilesProgressionAndChordsAway) {
    AppModel& m = make();
    m.chordBook.add(chord("C")); // the player's own chords stay throughout, G too though the file has it
    m.chordBook.add(chord("G"));
    const QString first = write(QStringLiteral("first.cho"), kFirst);
    m.openSheet(first);
    ASSERT_EQ(m.sheetError(), std::nullopt);
    EXPECT_EQ(m.chordBook.progression().text, "G | D | Em");
    EXPECT_EQ(m.chordBook.chords(), chords({"C", "G", "D", "Em"}));
    EXPECT_EQ(m.chordBook.progression().bpm, 100);
    EXPECT_EQ(m.chordBook.progression().beatsPerBar, 3);
    EXPECT_EQ(m.chordBook.lyrics().find("start_of_grid"), std::string::npos)
        << "the grid became the progression";
    ASSERT_TRUE(m.sheetFile());
    EXPECT_EQ(m.sheetFile()->path, first);
    EXPECT_EQ(m.sheetFile()->progression, std::optional<std::string>("G | D | Em"));
    // The trace leaves out G because the player already had it. That is what lets the next file
    // take away only D and Em.
    EXPECT_EQ(m.sheetFile()->chords, chords({"D", "Em"})) << "only the chords the file added";
    EXPECT_EQ(m.sheetOpens(), 1);

    // Started so that the next file replaces a progression that is running.
    m.startProgression();
    ASSERT_TRUE(m.transport.progressionPlaying());
    m.openSheet(write(QStringLiteral("second.cho"), kSecond));
    EXPECT_FALSE(m.transport.progressionPlaying()) << "the first file's progression stopped as it went";
    EXPECT_TRUE(alerts.empty()) << "the screen still showed the first file unchanged";
    EXPECT_EQ(m.chordBook.progression().text, "A | E");
    // From C, G, D, Em the first file's D and Em go, the player's C and G stay, and the second
    // file adds A and E.
    EXPECT_EQ(m.chordBook.chords(), chords({"C", "G", "A", "E"}));
    EXPECT_EQ(m.sheetOpens(), 2);
    EXPECT_EQ(m.chordBook.transposition(), 0);
}

TEST_F(SheetsTest, AProgressionEditedInBetweenStaysAndTheNextFileKeepsItsGrid) {
    AppModel& m = make();
    m.openSheet(write(QStringLiteral("first.cho"), kFirst));
    // The text no longer matches the "G | D | Em" remembered in the trace, so the progression now
    // counts as the player's own and the next file must not take it away.
    m.chordBook.setProgression("G | D | Em | C");
    const QString second = write(QStringLiteral("second.cho"), kSecond);
    m.openSheet(second);
    EXPECT_EQ(m.chordBook.progression().text, "G | D | Em | C");
    // D and Em stay too, though the first file brought them, since the kept progression uses them.
    EXPECT_EQ(m.chordBook.chords(), chords({"G", "D", "Em", "C"}));
    EXPECT_NE(m.chordBook.lyrics().find("start_of_grid"), std::string::npos) << "shown with its grid";
    ASSERT_TRUE(m.sheetFile());
    // Nothing from this file went into the progression or the chord list, so its trace records
    // neither.
    EXPECT_EQ(m.sheetFile()->progression, std::nullopt);
    EXPECT_TRUE(m.sheetFile()->chords.empty());
    EXPECT_EQ(m.chordBook.progression().bpm, 100) << "the second file's tempo is not used";
}

TEST_F(SheetsTest, FileTemposAreRoundedAndHeld) {
    // The same rounding and limits as for a tempo set by hand: 250.4 is held at 240, 39.5 rounds
    // up to 40 and 120.5 to 121.
    const std::pair<const char*, double> cases[] = {{"250.4", 240}, {"39.5", 40}, {"120.5", 121}, {"96", 96}};
    AppModel& m = make();
    for (const auto& [tempo, expected] : cases) {
        SCOPED_TRACE(tempo);
        fv::ImportedSheet sheet;
        // Without a grid both texts are the same. The sheet goes straight to show(), so the path
        // need not name a real file.
        sheet.text = sheet.textWithoutGrid = "[C]la";
        sheet.bpm = std::stod(tempo);
        m.show(sheet, QStringLiteral("/tempo.cho"));
        EXPECT_EQ(m.chordBook.progression().bpm, expected);
    }
}

TEST_F(SheetsTest, ShowClearsTheErrorAndScrollingAndShowsTheSongPage) {
    AppModel& m = make();
    // Each of these starts at a value that show() has to change, so a reset that is skipped cannot
    // pass unnoticed.
    m.sheetError = QStringLiteral("old");
    m.chordBook.lyricsScrolling = true;
    m.chordBook.lyricsVisible = false;
    m.chordBook.transposition = 3;
    fv::ImportedSheet sheet;
    sheet.text = sheet.textWithoutGrid = "[C]la";
    m.show(sheet, QStringLiteral("/x.cho"));
    EXPECT_EQ(m.sheetError(), std::nullopt);
    EXPECT_FALSE(m.chordBook.lyricsScrolling());
    EXPECT_TRUE(m.chordBook.lyricsVisible());
    EXPECT_EQ(m.chordBook.transposition(), 0);
    EXPECT_EQ(m.chordBook.lyrics(), "[C]la");
}

// ---- The questions before replacing the sheet on screen

TEST_F(SheetsTest, ReplacingAnEditedSheetAsksFirst) {
    AppModel& m = make();
    m.openSheet(write(QStringLiteral("first.cho"), kFirst));
    // One added line makes the sheet differ from the text remembered in its trace, and no song
    // holds it either, so replacing it would lose work.
    m.chordBook.lyrics = m.chordBook.lyrics() + "an edit\n";
    const std::string edited = m.chordBook.lyrics();
    const QString second = write(QStringLiteral("second.cho"), kSecond);

    nextAnswer = 1; // "Cancel"
    m.openSheet(second);
    ASSERT_EQ(alerts.size(), 1u);
    // The question names the file without its extension.
    EXPECT_EQ(alerts[0].message, QStringLiteral("Replace the sheet with “second”?"));
    EXPECT_EQ(alerts[0].informative, QStringLiteral("The sheet on screen isn't kept in a song or a file."));
    EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("Replace"), QStringLiteral("Cancel")}));
    EXPECT_EQ(m.chordBook.lyrics(), edited);
    EXPECT_EQ(m.sheetError(), std::nullopt) << "a cancelled question sets no message";

    // Closing the question must count as Cancel, never as the first button.
    nextAnswer = std::nullopt; // closed without a button
    m.openSheet(second);
    EXPECT_EQ(m.chordBook.lyrics(), edited);

    nextAnswer = 0; // "Replace"
    // The two refusals left everything in place, so the same file can be asked for again, and this
    // time it opens.
    m.openSheet(second);
    EXPECT_EQ(m.sheetFile()->path, second);
    EXPECT_NE(m.chordBook.lyrics().find("[A]Two"), std::string::npos);
}

TEST_F(SheetsTest, NoQuestionWhenTheSheetIsEmptyOrKeptInASong) {
    AppModel& m = make();
    // Blank lines are nothing worth keeping, so this sheet is treated as empty.
    m.chordBook.lyrics = "\n\n";
    m.openSheet(write(QStringLiteral("first.cho"), kFirst));
    EXPECT_TRUE(alerts.empty()) << "a sheet of blank lines";

    m.chordBook.lyrics = "[C]kept in a song";
    Song kept;
    kept.id = "AAAAAAAA-0000-0000-0000-000000000001";
    kept.name = "Kept";
    kept.lyrics = m.chordBook.lyrics();
    // The song is only in the list, not open. A stored song with the very same lyrics is enough to
    // make the question needless.
    m.songs = std::vector<Song>{kept};
    m.openSheet(write(QStringLiteral("second.cho"), kSecond));
    EXPECT_TRUE(alerts.empty()) << "the sheet is stored in a song";
    EXPECT_NE(m.chordBook.lyrics().find("[A]Two"), std::string::npos);
}

TEST_F(SheetsTest, WithASongOpenTheQuestionOffersClosingIt) {
    AppModel& m = make();
    m.chordBook.lyrics = "[C]the song's own sheet";
    // The new song takes in the sheet on screen, so its stored lyrics are the text set just
    // before.
    m.newSong(QStringLiteral("Blues"), true);
    const QString id = *m.currentSongID();
    const QString second = write(QStringLiteral("second.cho"), kSecond);

    // With a song open the question has three buttons and Cancel moves to index 2; index 1, which
    // cancels the plain question, now replaces the sheet.
    nextAnswer = 2; // "Cancel"
    m.openSheet(second);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("“Blues” already has a sheet"));
    EXPECT_EQ(alerts[0].informative,
              QStringLiteral("Replace it with “second”, or close the song and open "
                             "“second” on its own? Closing the song keeps it as it is."));
    EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("Close Song and Open"),
                                              QStringLiteral("Replace Sheet"), QStringLiteral("Cancel")}));
    EXPECT_EQ(m.chordBook.lyrics(), "[C]the song's own sheet");

    // Replacing changes the screen alone. The song keeps its old lyrics until it is saved, which
    // the last check relies on.
    nextAnswer = 1; // "Replace Sheet"
    m.openSheet(second);
    EXPECT_EQ(m.currentSongID(), id) << "the song stays open";
    EXPECT_NE(m.chordBook.lyrics().find("[A]Two"), std::string::npos);
    EXPECT_EQ(m.currentSong()->lyrics, "[C]the song's own sheet") << "replaced when the song is next saved";
}

TEST_F(SheetsTest, CloseSongAndOpenKeepsTheSongAsItWas) {
    AppModel& m = make();
    m.chordBook.add(chord("F"));
    m.chordBook.lyrics = "[F]the song's own sheet";
    // The song takes in both the F chord and the sheet. Closing it clears them from the screen, so
    // the list ends as A, E and not F, A, E, while the song still has its F.
    m.newSong(QStringLiteral("Blues"), true);
    nextAnswer = 0; // "Close Song and Open"
    m.openSheet(write(QStringLiteral("second.cho"), kSecond));
    EXPECT_EQ(m.currentSongID(), std::nullopt);
    ASSERT_EQ(m.songs().size(), 1u);
    EXPECT_EQ(m.songs()[0].lyrics, "[F]the song's own sheet");
    EXPECT_EQ(m.songs()[0].chords, chords({"F"}));
    EXPECT_EQ(m.chordBook.chords(), chords({"A", "E"})) << "the screen was cleared before the file came";
    EXPECT_NE(m.chordBook.lyrics().find("[A]Two"), std::string::npos);
}

// ---- Guitar Pro parts

TEST_F(SheetsTest, AGuitarProFileWithOneFrettedPartOpensWithoutAQuestion) {
    AppModel& m = make();
    // The kit is percussion and does not count as fretted, which leaves one part and so nothing to
    // choose.
    const QString path = write(QStringLiteral("riff.gp"), guitarPro({{"Kit", 6, true}, {"Guitar"}}));
    m.openSheet(path);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(m.sheetError(), std::nullopt);
    EXPECT_EQ(m.sheetFile()->path, path);
    EXPECT_EQ(m.recentSheets(), QStringList{path});
}

TEST_F(SheetsTest, TheGpTrackArgumentPicksAFrettedPartOrTheChooserAsks) {
    // Parts: 1 Lead (no notes), 2 Bass, 3 a kit, 4 unnamed.
    const std::vector<Part> song = {{"Lead", 6, false, false}, {"Bass", 4}, {"Kit", 6, true}, {"", 6}};
    struct Case {
        QStringList args;
        bool asks;
    };
    // Part numbers count from one over all parts, the kit included. 2 and +4 name fretted parts
    // and open at once; 3 is the kit, 0 and 9 are out of range, 2x is no whole number, and the
    // last two cases give no number, so these all fall back to the chooser.
    const Case cases[] = {
        {{"--gp-track", "2"}, false}, {{"--gp-track", "+4"}, false},
        {{"--gp-track", "3"}, true},  {{"--gp-track", "0"}, true},
        {{"--gp-track", "9"}, true},  {{"--gp-track", "2x"}, true},
        {{"--gp-track"}, true},       {{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // The fixture's records outlive make(), so requests from the case before would spoil the
        // counts.
        parts.clear();
        alerts.clear();
        AppModel& m = make(c.args);
        nextAnswer = 0;          // the last case's sheet, restored with the chord book, may be replaced
        nextPart = std::nullopt; // cancelled
        m.openSheet(write(QStringLiteral("band.gp"), guitarPro(song)));
        EXPECT_EQ(parts.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(m.sheetFile().has_value(), !c.asks) << "a cancelled chooser opens nothing";
        EXPECT_EQ(m.sheetError(), std::nullopt);
    }

    // This is the request of the last case, the one without arguments.
    const fv::PartChoiceRequest& asked = parts.back();
    EXPECT_EQ(asked.message, QStringLiteral("Which part of “band”?"));
    // The kit is left out but the others keep their numbers from the file, so the list jumps from
    // 2 to 4. A part without a name is called after its number.
    EXPECT_EQ(asked.items,
              (QStringList{QStringLiteral("1. Lead (6 strings)"), QStringLiteral("2. Bass (4 strings)"),
                           QStringLiteral("4. Track 4 (6 strings)")}));
    // An index into the items: Lead, at 0, has no notes, so Bass at 1 is proposed.
    EXPECT_EQ(asked.selected, 1) << "the first part that plays a note";
    EXPECT_EQ(asked.confirm, QStringLiteral("Open"));

    nextPart = 2; // the unnamed fourth part
    const QString band = write(QStringLiteral("band.gp"), guitarPro(song));
    model->openSheet(band);
    ASSERT_TRUE(model->sheetFile());
    EXPECT_EQ(model->sheetFile()->path, band);
    // Earlier cases opened this same path, yet the list holds it once.
    EXPECT_EQ(model->recentSheets(), QStringList{band});
}

// Part names come from the file: shown as they are, whatever they hold.
TEST_F(SheetsTest, ThePartChooserShowsPartNamesAsTheyAre) {
    AppModel& m = make();
    nextPart = std::nullopt;
    // These names look like the place markers that QString::arg fills in. Were a name inserted
    // first and arg called on the result again, %1 or %3 would be replaced by other text.
    m.openSheet(write(QStringLiteral("odd.gp"), guitarPro({{"%3 Riff", 6}, {"%1 Lead %2", 4}})));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].items, (QStringList{QStringLiteral("1. %3 Riff (6 strings)"),
                                           QStringLiteral("2. %1 Lead %2 (4 strings)")}));
}

// ---- Failures

TEST_F(SheetsTest, EveryFailureLeavesTheScreenTheTraceAndTheRecentListAlone) {
    const QString data = QStringLiteral(FV_TEST_DATA);
    QByteArray truncated = read(data + QStringLiteral("/guitarpro/serenade.gp5"));
    // Makes sure that cutting at 400 bytes really removes something from the sample.
    ASSERT_GT(truncated.size(), 400);
    truncated.truncate(400);
    // A length byte, 0x18 or 24, followed by the 24 characters of the version text, 25 bytes in
    // all. The literal is split because F is a hex digit, and \x18F would be read as one longer
    // escape.
    QByteArray oldVersion("\x18"
                          "FICHIER GUITAR PRO v2.20",
                          25);
    oldVersion.append(40, '\0');
    // The length is passed because the text holds a zero byte, at which a plain C string would
    // end.
    QByteArray binary("[C]words\0\x01\x02 more", 17);
    std::string tooBig;
    // Stops at the first whole line past a million bytes, so the sheet is over that size by less
    // than one line.
    while (tooBig.size() <= 1'000'000)
        tooBig += "[C]la la la la la la la la la\n";

    struct Case {
        QString name;
        QByteArray bytes;
        QString message;
    };
    // The bytes of drums.gp are empty here because that file is built in the loop below.
    const std::vector<Case> cases = {
        {"old.gp3", oldVersion, "old.gp3 is from a version of Guitar Pro that Fretvane can't read"},
        {"cut.gp5", truncated, "cut.gp5 isn't a Guitar Pro file Fretvane can read"},
        {"words.gp", QByteArray("these are just words, no score in here at all"),
         "words.gp isn't a Guitar Pro file Fretvane can read"},
        {"huge.txt", QByteArray::fromStdString(tooBig), "huge.txt is too big to be a song sheet"},
        {"binary.cho", binary, "binary.cho isn't a text file"},
        {"blank.cho", QByteArray(" \n\n\t\n"), "blank.cho has nothing in it"},
        {"drums.gp", {}, "“drums” has no guitar, bass or other fretted part to show"},
    };

    // A real sheet is opened first, so there are lyrics, a trace, a recent entry, chords and a
    // progression that a failure could damage.
    AppModel& m = make();
    const QString first = write(QStringLiteral("first.cho"), kFirst);
    m.openSheet(first);
    const Screen before = screen();
    ASSERT_TRUE(before.trace);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Neither part can be shown: one is percussion and the other has only two strings.
        const QString path = c.name == QStringLiteral("drums.gp")
                                 ? write(c.name, guitarPro({{"Kit", 6, true}, {"Two strings", 2}}))
                                 : write(c.name, c.bytes);
        // Cleared so that the message found after the call must come from this case.
        m.sheetError = std::nullopt;
        m.openSheet(path);
        EXPECT_EQ(m.sheetError(), c.message);
        EXPECT_TRUE(screen() == before);
    }

    // Files that cannot be read at all: missing, a folder, and a Guitar Pro file too big to read.
    const QString folder = dir.filePath(QStringLiteral("files/folder.cho"));
    QDir().mkpath(folder);
    QFile big(dir.filePath(QStringLiteral("files/big.gp5")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Made by setting the size alone. The refusal reads the same as for a Guitar Pro file that is
    // damaged.
    ASSERT_TRUE(big.resize(64'000'001)); // sparse: nothing of it is read
    big.close();
    const std::pair<QString, QString> unreadable[] = {
        {dir.filePath(QStringLiteral("files/missing.cho")), QStringLiteral("Couldn't open missing.cho")},
        {folder, QStringLiteral("Couldn't open folder.cho")},
        {big.fileName(), QStringLiteral("big.gp5 isn't a Guitar Pro file Fretvane can read")},
    };
    // The message is not cleared between these cases, but each expected text differs from the one
    // before it, so a stale one would still fail.
    for (const auto& [path, message] : unreadable) {
        SCOPED_TRACE(path.toStdString());
        m.openSheet(path);
        EXPECT_EQ(m.sheetError(), message);
        EXPECT_TRUE(screen() == before);
    }

    EXPECT_TRUE(alerts.empty());
    m.openSheet(first);
    EXPECT_EQ(m.sheetError(), std::nullopt) << "a file put on screen clears the message";
}

TEST_F(SheetsTest, ASheetOfDirectivesAndBlankLinesHasNothingInIt) {
    // Title and key lines alone leave nothing to show. A comment, a line with chords, plain words
    // or a tablature line is each enough to open the sheet.
    const std::pair<std::string, bool> cases[] = {
        {"{title: Only a title}\n{key: G}\n\n", false},
        {"\t\n  \n", false},
        {"", false},
        {"{title: T}\n{comment: Chorus}\n", true},
        {"{title: T}\n[G]la\n", true},
        {"la", true},
        {"{title: T}\ne|--0--|\nB|--1--|\nG|--0--|\n", true},
    };
    AppModel& m = make();
    for (const auto& [text, opens] : cases) {
        SCOPED_TRACE(text);
        m.sheetError = std::nullopt;
        // Without the old trace and lyrics a failed case cannot look like a success, and no
        // replace question comes up, which with no preset answer would count as cancelled.
        m.sheetFile = std::nullopt;
        m.chordBook.lyrics = "";
        m.openSheet(write(QStringLiteral("s.cho"), text));
        EXPECT_EQ(m.sheetFile().has_value(), opens);
        EXPECT_EQ(m.sheetError(),
                  opens ? std::nullopt : std::optional(QStringLiteral("s.cho has nothing in it")));
    }
}

TEST_F(SheetsTest, MessagesReadInTheChosenLanguageWithTheNamesKept) {
    AppModel& m = make();
    // The language applies to the whole program, so it is switched off again below.
    ASSERT_TRUE(fv::installTranslations(QStringLiteral("ja")));
    m.openSheet(write(QStringLiteral("empty.cho"), std::string("\n")));
    m.chordBook.lyrics = "[C]draft";
    nextAnswer = 1;
    m.openSheet(write(QStringLiteral("Song.cho"), std::string("[G]la")));
    // Both texts were made while Japanese was in force and are now plain strings, so they can be
    // checked after this. Switching back first keeps a failing check from leaving the language set
    // for later tests.
    fv::installTranslations(QStringLiteral("none"));
    EXPECT_EQ(m.sheetError(), QStringLiteral("empty.cho には何も入っていません"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("シートを「Song」に置き換えますか？"));
}

TEST_F(SheetsTest, NothingOpensOrExportsWhileTheTextEditorIsOpen) {
    AppModel& m = make();
    // Counts both panels, so a single zero shows that neither opening nor exporting got as far as
    // asking.
    int panels = 0;
    m.sheetPrompts.openFile = [&](const fv::OpenPanelRequest&) -> std::optional<QString> {
        ++panels;
        return std::nullopt;
    };
    m.sheetPrompts.saveFile = [&](const fv::SheetSaveRequest&) -> std::optional<QString> {
        ++panels;
        return std::nullopt;
    };
    // There is a sheet to export and the song page is hidden, so any of the four calls below would
    // leave a mark if it were not held back by the open editor.
    m.chordBook.lyrics = "[C]draft";
    m.chordBook.lyricsVisible = false;
    m.chordBook.editingText = true;
    m.openSheet(write(QStringLiteral("first.cho"), kFirst));
    m.chooseSheetFile();
    m.exportSheet();
    m.openSheetLibrary();
    EXPECT_EQ(panels, 0);
    EXPECT_EQ(m.chordBook.lyrics(), "[C]draft");
    EXPECT_FALSE(m.chordBook.lyricsVisible());
    EXPECT_FALSE(m.sheetFile());
}

// ---- Panels and the library

TEST_F(SheetsTest, TheOpenPanelStartsAtTheLastSheetOrTheSheetFolder) {
    AppModel& m = make();
    std::vector<fv::OpenPanelRequest> asked;
    std::optional<QString> answer;
    // Takes answer by reference, so the panel counts as cancelled until the test assigns a path.
    m.sheetPrompts.openFile = [&](const fv::OpenPanelRequest& r) {
        asked.push_back(r);
        return answer;
    };
    m.chooseSheetFile();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].folder, QString()) << "the sheet folder does not exist yet";
    EXPECT_EQ(asked[0].filters.size(), 1);
    EXPECT_TRUE(
        asked[0].filters[0].contains(QStringLiteral("(*.txt *.cho *.chopro *.chord *.chordpro *.crd *.pro "
                                                    "*.tab *.gp *.gp3 *.gp4 *.gp5 *.gpx)")));

    // The folder is proposed only once it exists; before that the panel gets an empty path.
    QDir().mkpath(m.sheetFolder());
    m.chooseSheetFile();
    EXPECT_EQ(asked[1].folder, m.sheetFolder());

    // Placed outside the sheet folder, so the next panel shows which of the two places wins.
    answer = write(QStringLiteral("elsewhere/first.cho"), kFirst);
    m.chooseSheetFile();
    EXPECT_EQ(m.sheetFile()->path, *answer);
    m.chooseSheetFile();
    // Requests count from zero: asked[2] was the panel that opened the sheet, and asked[3] is the
    // first one after it, starting in that sheet's folder.
    EXPECT_EQ(asked[3].folder, dir.filePath(QStringLiteral("files/elsewhere")));
}

TEST_F(SheetsTest, TheLibraryOpensOnTheSongPage) {
    AppModel& m = make();
    m.openSheetLibrary();
    EXPECT_TRUE(m.showSheetLibrary()) << "the song page was on screen";

    // Second case: with the song page hidden, the page comes first and the library follows 200 ms
    // later, so it must still be closed at 199 ms.
    m.showSheetLibrary = false;
    m.chordBook.lyricsVisible = false;
    m.openSheetLibrary();
    EXPECT_TRUE(m.chordBook.lyricsVisible());
    EXPECT_FALSE(m.showSheetLibrary());
    clock->advance(199ms);
    EXPECT_FALSE(m.showSheetLibrary());
    clock->advance(1ms);
    EXPECT_TRUE(m.showSheetLibrary());
}

TEST_F(SheetsTest, RecentSheetsNewestFirstAtMostTwenty) {
    AppModel& m = make();
    QStringList paths;
    // The files are really written, because the next start drops paths whose file is missing.
    for (int i = 1; i <= 21; ++i)
        paths << write(QStringLiteral("s%1.cho").arg(i), std::string("[C]la"));
    for (int i = 0; i < 3; ++i)
        m.noteRecentSheet(paths[i]);
    EXPECT_EQ(m.recentSheets(), (QStringList{paths[2], paths[1], paths[0]}));
    m.noteRecentSheet(paths[0]); // third moves first, once
    EXPECT_EQ(m.recentSheets(), (QStringList{paths[0], paths[2], paths[1]}));

    // Adds 18 paths to the 3 already there, one more than the list holds. The move above put
    // paths[0] ahead of paths[1], so paths[1] is now the oldest and is the one that goes.
    for (int i = 3; i < 21; ++i)
        m.noteRecentSheet(paths[i]); // 21 distinct paths in all
    ASSERT_EQ(m.recentSheets().size(), 20);
    EXPECT_EQ(m.recentSheets().front(), paths[20]);
    EXPECT_FALSE(m.recentSheets().contains(paths[1])) << "the oldest went";
    EXPECT_EQ(m.settings().texts(QStringLiteral("sheet.recents")), m.recentSheets());

    // At the next start, paths whose file has gone are dropped, order kept.
    QFile::remove(paths[20]);
    m.settings().setText(QStringLiteral("sheet.folder"), dir.filePath(QStringLiteral("Mine")));
    // Writes the settings to disk, where the next model will read them.
    m.settings().sync();
    // Copied before make(), which destroys the model that m refers to. The entry left out is the
    // first, whose file was just deleted.
    const QStringList kept = m.recentSheets().mid(1);
    AppModel& again = make();
    EXPECT_EQ(again.recentSheets(), kept);
    EXPECT_EQ(again.sheetFolder(), dir.filePath(QStringLiteral("Mine")));
}

TEST_F(SheetsTest, LibraryListsSheetsInTheFileManagersOrder) {
    AppModel& m = make();
    const QString root = dir.filePath(QStringLiteral("Sheets"));
    m.sheetFolder = root;
    // Six of these count as sheets. An ending in capitals is accepted, and Deep 4.pro, three
    // folders down, is still found; a fourth level, hidden files, hidden folders and other file
    // types are left out.
    const QStringList files = {
        "Song 10.cho",          "song 2.CHO",  "Song 1.txt",         "b/Alpha.gp5", "b/c/d/Deep 4.pro",
        "b/c/d/e/Too deep.cho", ".hidden.cho", ".secret/Inside.cho", "notes.pdf",   "b/Song 2.cho",
    };
    for (const QString& f : files) {
        QDir().mkpath(QFileInfo(root + QLatin1Char('/') + f).absolutePath());
        QFile file(root + QLatin1Char('/') + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(root + QStringLiteral("/Folder.cho")); // a folder is no sheet
    // A link back up the tree is never entered; a link to a sheet counts as the sheet.
    ASSERT_EQ(::symlink(root.toLocal8Bit().constData(),
                        (root + QStringLiteral("/b/loop")).toLocal8Bit().constData()),
              0);
    ASSERT_EQ(::symlink((root + QStringLiteral("/Song 1.txt")).toLocal8Bit().constData(),
                        (root + QStringLiteral("/b/Linked.txt")).toLocal8Bit().constData()),
              0);

    QStringList names;
    const QStringList listed = m.librarySheets();
    for (const QString& path : listed)
        names << QFileInfo(path).fileName();
    // "song 2" and "Song 2" are equal names and keep the walk's order between them.
    ASSERT_EQ(names.size(), 7) << names.join(QStringLiteral(", ")).toStdString();
    // Sorted by file name whatever the folder, and with numbers read as numbers: Song 10 comes
    // after Song 2, where a plain text sort would put it right after Song 1.
    EXPECT_EQ(names[0], QStringLiteral("Alpha.gp5"));
    EXPECT_EQ(names[1], QStringLiteral("Deep 4.pro"));
    EXPECT_EQ(names[2], QStringLiteral("Linked.txt"));
    EXPECT_EQ(names[3], QStringLiteral("Song 1.txt"));
    // Either of the two may come first, so both places are compared without regard to case.
    EXPECT_TRUE(names[4].compare(QStringLiteral("song 2.CHO"), Qt::CaseInsensitive) == 0);
    EXPECT_TRUE(names[5].compare(QStringLiteral("song 2.CHO"), Qt::CaseInsensitive) == 0);
    EXPECT_EQ(names[6], QStringLiteral("Song 10.cho"));

    EXPECT_EQ(fv::SheetLibrary::list(root, 2).size(), 2) << "the walk stops at its limit";
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(fv::SheetLibrary::list(dir.filePath(QStringLiteral("nowhere"))).isEmpty());
}

TEST_F(SheetsTest, LibraryStopsAtFiveThousandFiles) {
    AppModel& m = make();
    const QString root = dir.filePath(QStringLiteral("Many"));
    QDir().mkpath(root);
    // Empty files are enough, since the listing goes by name and not by content. There are 6000 of
    // them so that the limit of 5000 is what ends the list.
    for (int i = 0; i < 6000; ++i) {
        QFile f(root + QStringLiteral("/Sheet %1.cho").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    m.sheetFolder = root;
    EXPECT_EQ(m.librarySheets().size(), 5000);
}

TEST_F(SheetsTest, SheetFolderCommands) {
    AppModel& m = make();
    std::vector<fv::FolderRequest> asked;
    // Returns a folder that was never created; the choice is stored all the same.
    m.sheetPrompts.chooseFolder = [&](const fv::FolderRequest& r) -> std::optional<QString> {
        asked.push_back(r);
        return dir.filePath(QStringLiteral("Chosen"));
    };
    // The folder does not exist yet, so it has to be made before its path goes to the reveal
    // prompt.
    m.revealSheetFolder();
    EXPECT_TRUE(QFileInfo(m.sheetFolder()).isDir()) << "created when needed";
    EXPECT_EQ(revealed, QStringList{m.sheetFolder()});

    m.chooseSheetFolder();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].button, QStringLiteral("Use This Folder"));
    EXPECT_EQ(m.sheetFolder(), dir.filePath(QStringLiteral("Chosen")));
    EXPECT_EQ(m.settings().text(QStringLiteral("sheet.folder")), m.sheetFolder());

    // A path that names a file (a launcher, say) is never handed to the desktop to open.
    m.sheetFolder = write(QStringLiteral("run.desktop"), std::string("[Desktop Entry]\nExec=true\n"));
    revealed.clear();
    m.revealSheetFolder();
    EXPECT_TRUE(revealed.isEmpty());
}

// ---- Export

TEST_F(SheetsTest, ExportProposesAFileNameFromTheTitleOrTheSong) {
    struct Case {
        std::string lyrics;
        // Null stands for no open song.
        const char* song;
        QString proposed;
    };
    // The sheet's own title wins over the song's name, and a fixed name is used when there is
    // neither. Colons and slashes turn into dashes.
    const Case cases[] = {
        {"{title: Live: Part 1/2}\n[C]la", "Blues", QStringLiteral("Live- Part 1-2.cho")},
        {"[C]la", "Blues: Slow", QStringLiteral("Blues- Slow.cho")},
        {"[C]la", nullptr, QStringLiteral("Song Sheet.cho")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed.toStdString());
        AppModel& m = make();
        std::vector<fv::SheetSaveRequest> asked;
        m.sheetPrompts.saveFile = [&](const fv::SheetSaveRequest& r) -> std::optional<QString> {
            asked.push_back(r);
            return std::nullopt;
        };
        // Set before newSong, so that the song takes this sheet in.
        m.chordBook.lyrics = c.lyrics;
        // make() starts again on the folder used by the case before, where a song was made, so the
        // case without one closes whatever may be open.
        if (c.song)
            m.newSong(QString::fromUtf8(c.song), true);
        else
            m.closeSong();
        m.exportSheet();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].defaultName, c.proposed);
        EXPECT_EQ(asked[0].folder, m.sheetFolder());
        // The export creates the sheet folder before it asks, so the panel has a place to start
        // in.
        EXPECT_TRUE(QFileInfo(m.sheetFolder()).isDir());
        EXPECT_EQ(m.sheetError(), std::nullopt) << "a cancelled panel sets nothing";
    }

    int panels = 0;
    // The prompt left by the last case still refers to that case's local list, which is gone, so
    // it has to be replaced before the next export.
    model->sheetPrompts.saveFile = [&](const fv::SheetSaveRequest&) -> std::optional<QString> {
        ++panels;
        return std::nullopt;
    };
    model->chordBook.lyrics = "\n \n";
    model->exportSheet();
    EXPECT_EQ(panels, 0) << "a sheet of blank lines is not exported";
}

TEST_F(SheetsTest, ExportWritesChordProThatReadsBackTheSame) {
    AppModel& m = make();
    m.chordBook.lyrics = "{title: Road}\n[Verse]\n[G]Walking down the [D/F#]road\n\n[Em]Under [C]skies\n";
    m.chordBook.setProgression("G D/F# | Em C | %");
    const QString path = dir.filePath(QStringLiteral("out/Road.cho"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    m.sheetPrompts.saveFile = [&](const fv::SheetSaveRequest&) { return std::optional<QString>(path); };
    m.exportSheet();
    ASSERT_EQ(m.sheetError(), std::nullopt);
    ASSERT_TRUE(m.sheetFile());
    // The trace names no progression and no chords: they were the player's before the export, so a
    // later file must not take them away as if this file had brought them.
    EXPECT_EQ(*m.sheetFile(), (SheetFileTrace{path, m.chordBook.lyrics(), std::nullopt, {}}));
    EXPECT_EQ(m.recentSheets(), QStringList{path});

    // Read from disk without the model, so the check is of what was written and not of what the
    // model remembers.
    const fv::SheetFile::ReadResult back = fv::SheetFile::read(path.toStdString());
    ASSERT_TRUE(back.ok());
    ASSERT_TRUE(back.sheet().progression);
    // Compares parsed bars and not text, since a grid may lay out the same bars in another way.
    EXPECT_EQ(fv::Progression::parse(*back.sheet().progression), m.chordBook.bars());
    // Reduces a sheet to its lines of chords and words. Lines without cells, such as directives,
    // are skipped, so the comparison does not depend on them.
    auto lyricLines = [](const std::string& text) {
        std::vector<std::vector<std::pair<std::optional<std::string>, std::string>>> out;
        for (const fv::LyricLine& line : fv::LyricSheet(text).lines)
            if (const std::vector<fv::LyricCell>* cells = line.cells()) {
                // Added before its cells, so a line with none still counts and the two sheets must
                // match line for line.
                out.emplace_back();
                for (const fv::LyricCell& cell : *cells)
                    out.back().emplace_back(cell.chord, cell.text);
            }
        return out;
    };
    EXPECT_EQ(lyricLines(back.sheet().textWithoutGrid), lyricLines(m.chordBook.lyrics()));
    EXPECT_EQ(fv::LyricSheet(back.sheet().text).title, std::optional<std::string>("Road"))
        << "no song open: the file's name is the title";

    // Opening the file just written asks nothing: the screen counts as stored in it.
    m.openSheet(path);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SheetsTest, AFailedExportSaysSoAndLeavesTheOldFile) {
    AppModel& m = make();
    m.chordBook.lyrics = "[C]new words";
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Old.cho");
    {
        // The inner scope closes the file, so its old words are on disk before the folder is
        // locked.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[G]old words\n");
    }
    m.sheetPrompts.saveFile = [&](const fv::SheetSaveRequest&) { return std::optional<QString>(path); };
    {
        // Holds the folder read-only for this block alone; the checks, and the removal of the
        // temporary folder, come after it is released.
        fixtures::ReadOnlyFolder locked(folder);
        m.exportSheet();
    }
    EXPECT_EQ(m.sheetError(), QStringLiteral("Couldn't save Old.cho"));
    // The old words must survive whole: a save that emptied the file before failing would show
    // here.
    EXPECT_EQ(read(path), QByteArray("[G]old words\n"));
    EXPECT_FALSE(m.sheetFile());
    EXPECT_TRUE(m.recentSheets().isEmpty());
}

// ---- Moving the chords into another key

TEST_F(SheetsTest, TransposingTheChordsMovesListProgressionAndSheet) {
    struct Case {
        int start;
        int by;
        int total;
    };
    // The total is kept between -5 and 6 by adding or taking away twelve: 4 + 3 = 7 becomes -5, -5
    // - 1 = -6 becomes 6, and 13 becomes 1.
    const Case totals[] = {{4, 3, -5}, {0, -7, 5}, {0, 2, 2}, {6, 1, -5}, {-5, -1, 6}, {0, 13, 1}};
    AppModel& m = make();
    for (const Case& c : totals) {
        m.chordBook.transposition = c.start;
        m.transposeChords(c.by);
        EXPECT_EQ(m.chordBook.transposition(), c.total) << c.start << " moved by " << c.by;
    }

    m.chordBook.transposition = 0;
    m.chordBook.lyrics = "{key: G}\n[G]Hello [D]world [Em]again";
    m.chordBook.chords = chords({"G", "D/F#", "Em"});
    m.chordBook.selection = 1;
    m.chordBook.setProgression("G D/F# | Em");
    // Two semitones up turn G into A and Em into F#m. In D/F# the bass moves with the chord,
    // giving E/G#, and the key line follows. The selection is an index, so it still points at the
    // same chord.
    m.transposeChords(2);
    EXPECT_EQ(m.chordBook.chords(), chords({"A", "E/G#", "F#m"}));
    EXPECT_EQ(m.chordBook.selection(), 1);
    EXPECT_EQ(m.chordBook.progression().text, "A E/G# | F#m");
    EXPECT_EQ(m.chordBook.lyrics(), "{key: A}\n[A]Hello [E]world [F#m]again");
    EXPECT_EQ(m.chordBook.transposition(), 2);

    // In C, three up lands in E flat major: spelled with flats.
    m.chordBook.lyrics = "{key: C}\n[C]la [G]la";
    m.chordBook.chords = chords({"C", "G"});
    m.chordBook.setProgression("C G");
    m.transposeChords(3);
    EXPECT_EQ(m.chordBook.chords(), chords({"Eb", "Bb"}));
    EXPECT_EQ(m.chordBook.lyrics(), "{key: Eb}\n[Eb]la [Bb]la");

    // Multiples of twelve change nothing, not even the stored total.
    for (int by : {0, 12, -24}) {
        // The stored total is 5 here, from the moves by 2 and by 3.
        m.transposeChords(by);
        EXPECT_EQ(m.chordBook.chords(), chords({"Eb", "Bb"}));
        EXPECT_EQ(m.chordBook.transposition(), 5);
    }

    // While the text editor is open the sheet stays; the chords and the progression move.
    m.chordBook.editingText = true;
    // Takes back the last move, so Eb and Bb return to C and G, while the lyrics keep the flats
    // they had when the editor opened.
    m.transposeChords(-3);
    EXPECT_EQ(m.chordBook.chords(), chords({"C", "G"}));
    EXPECT_EQ(m.chordBook.progression().text, "C G");
    EXPECT_EQ(m.chordBook.lyrics(), "{key: Eb}\n[Eb]la [Bb]la");
}

TEST_F(SheetsTest, TransposingTheSongWithoutATrackMovesTheChordsAlone) {
    AppModel& m = make();
    m.chordBook.chords = chords({"C", "G"});
    // There is no track whose pitch could change, so trackPitch stays 0 while the chords and their
    // total move by 2.
    m.transposeSong(2);
    EXPECT_EQ(m.chordBook.chords(), chords({"D", "A"}));
    EXPECT_EQ(m.transport.trackPitch(), 0);
    EXPECT_EQ(m.chordBook.transposition(), 2);
}

TEST(WholeNumber, ReadsAnOptionalSignAndDigitsOnly) {
    // Leading zeros are allowed and still read as decimal. Spaces, a decimal point, trailing
    // letters and a sign without digits are refused, and so is a number too large for long long,
    // such as the last one with its 20 digits.
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"3", 3},
        {"+3", 3},
        {"-3", -3},
        {"007", 7},
        {"", std::nullopt},
        {"3x", std::nullopt},
        {" 3", std::nullopt},
        {"3.0", std::nullopt},
        {"+", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, n] : cases)
        EXPECT_EQ(fv::wholeNumber(QString::fromLatin1(text)), n) << text;
}

TEST(ExportFileName, ReplacesSlashesAndColons) {
    // Each colon or slash becomes one dash and the spaces stay, so "1/2" turns into "1-2". The
    // ending .cho is added by the function itself.
    EXPECT_EQ(fv::exportFileName(QStringLiteral("Live: Part 1/2")), QStringLiteral("Live- Part 1-2.cho"));
    EXPECT_EQ(fv::exportFileName(QStringLiteral("Plain")), QStringLiteral("Plain.cho"));
}

} // namespace

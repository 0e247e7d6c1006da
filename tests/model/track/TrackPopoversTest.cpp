// The track library's sections, search and rows; the track tools' trim, key, chord finding and stems
// sections as decided for drawing; the review of found chords.
#include "ModelTestSupport.h"
#include "NamedSeparator.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "stems/StemModels.h"
#include "stems/StemSeparator.h"
#include "track/ChordReviewState.h"
#include "track/TrackLibraryRules.h"
#include "track/TrackToolsRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fv {
namespace {

using test::drainEvents;
using test::NamedSeparator;

// Makes the folders on the way and a file of four bytes. That is no playable sound, but enough for
// the tests of lists and rows, which go by paths, names and records.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
}

// Installed models the test puts in place, each loading as a separator of the given stems.
class InstalledModels final : public StemModels {
public:
    // Open to the tests, which change the list through the pointer they share with the model and
    // then have the model read it again.
    QStringList files;
    QStringList installed() const override { return files; }
    // Never looks at the disk: the separator is made from the path alone and named after the file,
    // "Mine" for Mine.pt. So a test can list a model in a system folder that doesn't exist.
    StemModelLoad load(const QString& path) const override {
        return std::make_shared<const NamedSeparator>(
            QFileInfo(path).completeBaseName(),
            QStringList{QStringLiteral("vocals"), QStringLiteral("drums")});
    }
};

class TrackPopoversTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected texts are the English ones in the source, so no translation may be left
        // over from a test that installed one.
        installTranslations(QStringLiteral("none"));
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        // Settings, data and music all lie in the temporary folder, so a test neither reads nor
        // changes those of the person who runs it.
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = std::make_shared<test::ManualClock>();
        // The same object that the fixture keeps, so what a test later puts into its list is what
        // the model finds.
        s.stemModels = models;
        model = std::make_unique<AppModel>(false, s);
    }
    void TearDown() override {
        // The model goes first, then the events still waiting are delivered, so nothing it queued
        // reaches the next test.
        model.reset();
        drainEvents();
    }
    QString song(const char* name) const {
        return dir.filePath(QStringLiteral("Songs/")) + QString::fromUtf8(name);
    }

    // A folder of five files: a clip with a record, a "Captured" file without one, an imported record, a
    // recent ordinary track, and a plain one; a recent track that has gone; the clip and the gone track
    // among the recent tracks.
    void library() {
        clip = song("Captured 2026-12-01 10.00.00.wav");
        bare = song("Captured 2026-12-02 11.00.00.wav");
        imported = song("Backing in E.mp3");
        recent = song("Blues Jam.flac");
        plain = song("Another One.m4a");
        gone = dir.filePath(QStringLiteral("elsewhere/Gone.mp3"));
        // The gone track is left out on purpose: it is in the recent tracks below but never on the
        // disk.
        for (const QString& path : {clip, bare, imported, recent, plain})
            touch(path);
        model->trackFolder = dir.filePath(QStringLiteral("Songs"));
        // Records are found by full path. The two "Captured" files differ only in this: clip has a
        // record, while bare has nothing but its file name to tell what it is.
        model->clips = ClipMap{
            {clip, ClipInfo{.name = QStringLiteral("Wonderwall - 01:10"),
                            .song = QStringLiteral("Wonderwall"),
                            .artist = QStringLiteral("Oasis"),
                            .position = 70.0,
                            .captured = QDateTime::fromSecsSinceEpoch(1'700'000'000)}},
            {imported, ClipInfo{.name = QStringLiteral("E blues backing"), .imported = true}},
        };
        model->recentTracks = QStringList{clip, recent, gone};
        // The order matters: the folder has to be set before it is listed, and the clips are
        // picked out of that list with the records in place. Both lists are taken once, so a test
        // that changes the records later still works with these.
        folderList = model->libraryTracks();
        captures = model->capturedClips(folderList);
    }

    QTemporaryDir dir;
    std::shared_ptr<InstalledModels> models = std::make_shared<InstalledModels>();
    std::unique_ptr<AppModel> model;
    QString clip, bare, imported, recent, plain, gone;
    QStringList folderList, captures;
};

TEST_F(TrackPopoversTest, EveryFileShowsInOneSectionAndTheSearchNarrowsAllThree) {
    library();
    struct Case {
        const char* search;
        QStringList captured, played, folder;
    };
    const QString none;
    // With no search the three lists share out the six files. The clip is also a recent track but
    // shows only as captured; Blues Jam is in the folder too but shows only as played lately; the
    // folder keeps the two that are left. A search of nothing but blanks gives the same as an
    // empty one.
    const std::vector<Case> cases = {
        {"", {bare, clip}, {recent, gone}, {plain, imported}},
        {"   \t", {bare, clip}, {recent, gone}, {plain, imported}},
        // The artist and the song are only in the clip's record, and in another case.
        {"oASIS", {clip}, {}, {}},
        {" wonderWALL ", {clip}, {}, {}},
        // The imported record's name, the file name's extension.
        {"blues", {}, {recent}, {imported}},
        {".M4A", {}, {}, {plain}},
        {"gone", {}, {gone}, {}},
        {"nothing like it", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        // The search goes in as typed, blanks included: trimming it and ignoring case is the work
        // of lists(), as the case " wonderWALL " needs.
        const TrackLibrary::Lists lists =
            TrackLibrary::lists(*model, captures, folderList, QString::fromUtf8(c.search));
        EXPECT_EQ(lists.captured, c.captured);
        EXPECT_EQ(lists.playedLately, c.played);
        EXPECT_EQ(lists.folder, c.folder);
    }
}

TEST_F(TrackPopoversTest, TheEmptyFolderMessageQuotesTheSearchAsTyped) {
    EXPECT_EQ(TrackLibrary::emptyText(QStringLiteral("xyz")), QStringLiteral("No tracks match “xyz”."));
    // Two blanks don't narrow the lists, yet the message still quotes them. Only a search with no
    // characters at all gets the other text, checked next.
    EXPECT_EQ(TrackLibrary::emptyText(QStringLiteral("  ")), QStringLiteral("No tracks match “  ”."));
    EXPECT_TRUE(TrackLibrary::emptyText({}).startsWith(QStringLiteral("Nothing else here yet.")));
    EXPECT_EQ(TrackLibrary::folderHeading(QStringLiteral("/home/me/Backing Tracks")),
              QStringLiteral("IN BACKING TRACKS"));
    // Blanks and tabs go from both ends, but a line break stays and stops the trimming: the tab
    // and the blank after it are removed, the break itself is not. QString::trimmed() would take
    // it too.
    EXPECT_EQ(TrackLibrary::trimmedSearch(QStringLiteral(" \tab\n\t ")), QStringLiteral("ab\n"));
}

TEST_F(TrackPopoversTest, RowsShowWhatEachFileIs) {
    library();
    model->clips.modify([&](ClipMap& clips) {
        // library() gave this file no record, so the index makes one. Being imported is what lets
        // the row be renamed, and the trim times are what mark it as trimmed.
        clips[plain] = ClipInfo{.trimStart = 2.0, .trimEnd = 30.0, .imported = true};
    });
    // Makes the imported file the current track. Its row then shows the speaker in place of the
    // note that the other ordinary tracks have.
    model->trackPath = imported;
    struct Case {
        QString path;
        QString symbol;
        bool current, clip, trimmed, rename;
        QString help;
    };
    // Renaming goes with being a clip or an imported file, not with having a record: bare has none
    // and can be renamed, while Blues Jam, neither clip nor import, can't. The help is the path,
    // with a line before it for clips.
    const std::vector<Case> cases = {
        {clip, QStringLiteral("waveform"), false, true, false, true,
         QStringLiteral("Play this clip\n") + clip},
        {bare, QStringLiteral("waveform"), false, true, false, true,
         QStringLiteral("Play this clip\n") + bare},
        {imported, QStringLiteral("speaker.wave.2.fill"), true, false, false, true, imported},
        {recent, QStringLiteral("music.note"), false, false, false, false, recent},
        {plain, QStringLiteral("music.note"), false, false, true, true, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const TrackLibrary::Row row = TrackLibrary::row(*model, c.path);
        EXPECT_EQ(row.symbol, c.symbol);
        EXPECT_EQ(row.current, c.current);
        EXPECT_EQ(row.clip, c.clip);
        EXPECT_EQ(row.trimmed, c.trimmed);
        EXPECT_EQ(row.canRename, c.rename);
        EXPECT_EQ(row.help, c.help);
    }
    EXPECT_EQ(TrackLibrary::row(*model, clip).name, QStringLiteral("Wonderwall - 01:10"));
    // The artist from the record, then the position in the song: 70 seconds is 01:10.
    EXPECT_EQ(TrackLibrary::row(*model, clip).detail, QStringLiteral("Oasis · 01:10"));
    EXPECT_EQ(TrackLibrary::row(*model, recent).name, QStringLiteral("Blues Jam"));
    // Without a record there is no second line at all, and that is told by an empty optional, not
    // by an empty string.
    EXPECT_EQ(TrackLibrary::row(*model, recent).detail, std::nullopt);
}

TEST(TrackToolsKey, ReadoutStepsAndOriginalKey) {
    // This test loads "en" where the others run with "none", since its texts change with the
    // number: 1 semitone, 2 semitones.
    ASSERT_TRUE(installTranslations(QStringLiteral("en")));
    struct Case {
        int semitones;
        const char* text;
        bool down, up, original;
    };
    // An octave either way is the limit: at -12 only the step down is disabled, at 12 only the
    // step up. The way back to the original key is open everywhere except at 0.
    const Case cases[] = {
        {-12, "Down 12 semitones", false, true, true}, {-11, "Down 11 semitones", true, true, true},
        {-1, "Down 1 semitone", true, true, true},     {0, "Original key", true, true, false},
        {1, "Up 1 semitone", true, true, true},        {2, "Up 2 semitones", true, true, true},
        {12, "Up 12 semitones", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.semitones);
        const TrackTools::KeyFace k = TrackTools::key(c.semitones);
        EXPECT_EQ(k.text, QString::fromUtf8(c.text));
        EXPECT_EQ(k.moved, c.semitones != 0);
        EXPECT_EQ(k.downEnabled, c.down);
        EXPECT_EQ(k.upEnabled, c.up);
        EXPECT_EQ(k.originalEnabled, c.original);
    }
    // The installed language holds for the whole process, so it is put back for the tests that
    // compare with the source texts.
    installTranslations(QStringLiteral("none"));
}

TEST_F(TrackPopoversTest, TrimTheKeptLengthAndChordFinding) {
    // 59.99995 has to read 1:00, neither 0:59 nor 0:60. A negative length, which trim points in
    // the wrong order could give, is held at zero, and an hour stays in minutes, 60:00.
    const std::pair<double, const char*> lengths[] = {{125.4, "2:05 is played"},
                                                      {59.99995, "1:00 is played"},
                                                      {-3, "0:00 is played"},
                                                      {3600, "60:00 is played"}};
    for (const auto& [seconds, text] : lengths)
        EXPECT_EQ(TrackTools::playedText(seconds), QString::fromUtf8(text)) << seconds;

    EXPECT_FALSE(TrackTools::trim(*model).enabled);
    EXPECT_FALSE(TrackTools::chords(*model).findEnabled);
    const QString path = dir.filePath(QStringLiteral("Take.wav"));
    model->trackPath = path;
    // The state is set by hand and nothing is loaded: no file exists at this path. The sections
    // are decided from the model's values alone.
    model->transport.trackLoaded = true;
    // Enabled, with no length given: the text only appears once the track has trim points.
    EXPECT_EQ(TrackTools::trim(*model), (TrackTools::TrimFace{true, std::nullopt}));
    // 135.4 - 10 leaves 125.4 seconds, which reads 2:05.
    model->clips = ClipMap{{path, ClipInfo{.trimStart = 10.0, .trimEnd = 135.4}}};
    EXPECT_EQ(TrackTools::trim(*model), (TrackTools::TrimFace{true, QStringLiteral("2:05 is played")}));
    model->transport.capturing = true;
    EXPECT_FALSE(TrackTools::trim(*model).enabled);

    // The capture set above is still on. It closes the trim but not the chord finding.
    EXPECT_TRUE(TrackTools::chords(*model).findEnabled);
    model->chordDetectionError = QStringLiteral("Couldn't find a steady beat in this track");
    EXPECT_EQ(TrackTools::chords(*model).warning, model->chordDetectionError());
    // The error stays in the model while a new search runs, but the progress takes its place on
    // the screen, so an old warning doesn't stand beside a search that may yet succeed.
    model->chordDetection = 0.3;
    EXPECT_EQ(TrackTools::chords(*model).progress, 0.3);
    EXPECT_EQ(TrackTools::chords(*model).warning, std::nullopt);
}

TEST_F(TrackPopoversTest, StemRowsFollowTheSeparator) {
    using Rows = std::vector<TrackTools::StemRow>;
    EXPECT_FALSE(TrackTools::leadSwitchShown(*model));
    // With no model loaded there is a single row for the voice and the lead guitar together. No
    // level has been set, and that reads as full.
    EXPECT_EQ(TrackTools::stemRows(*model),
              (Rows{{QStringLiteral("lead"), QStringLiteral("Vocals & lead guitar"), StemLevel::full}}));
    EXPECT_TRUE(TrackTools::separatorNote(*model).startsWith(QStringLiteral("The built-in separator")));

    // Set straight into the model, without loading a file. The seven stems are given in the order
    // in which the rows are expected to show them.
    model->stemModel = std::make_shared<NamedSeparator>(
        QStringLiteral("Six"),
        QStringList{QStringLiteral("vocals"), QStringLiteral("lead"), QStringLiteral("guitar"),
                    QStringLiteral("bass"), QStringLiteral("drums"), QStringLiteral("other"),
                    QStringLiteral("strings")});
    EXPECT_TRUE(TrackTools::leadSwitchShown(*model));
    EXPECT_EQ(TrackTools::separatorNote(*model),
              QStringLiteral("Separated by the “Six” model, on this computer."));
    QStringList names;
    for (const TrackTools::StemRow& row : TrackTools::stemRows(*model))
        names << row.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Vocals"), QStringLiteral("Lead guitar (centre of the mix)"),
                                  QStringLiteral("Guitar"), QStringLiteral("Bass"), QStringLiteral("Drums"),
                                  QStringLiteral("Everything else"), QStringLiteral("Strings")}));

    // The switch on takes the three lead stems out; the rest stay as they were.
    model->stemLevels = {{QStringLiteral("drums"), StemLevel::reduced}};
    TrackTools::flipLead(*model, true);
    const std::map<QString, StemLevel> out = {{QStringLiteral("vocals"), StemLevel::off},
                                              {QStringLiteral("lead"), StemLevel::off},
                                              {QStringLiteral("guitar"), StemLevel::off},
                                              {QStringLiteral("drums"), StemLevel::reduced}};
    // Vocals, lead and guitar are set to off, the drums keep their reduced level, and bass, other
    // and strings still have no entry.
    EXPECT_EQ(model->stemLevels(), out);
    // Flipping it to what it shows does nothing.
    TrackTools::flipLead(*model, true);
    EXPECT_EQ(model->stemLevels(), out);
    // Only the guitar turned down shows the switch on; off brings all three in.
    model->stemLevels = {{QStringLiteral("guitar"), StemLevel::reduced}};
    EXPECT_TRUE(TrackTools::leadSwitchOn(*model));
    TrackTools::flipLead(*model, false);
    EXPECT_TRUE(model->stemLevels().empty());
    EXPECT_FALSE(TrackTools::leadSwitchOn(*model));
}

TEST_F(TrackPopoversTest, TheHeaderShowsSeparationAndARefusedModel) {
    using Kind = TrackTools::PartsStatus::Kind;
    EXPECT_EQ(TrackTools::partsStatus(*model).kind, Kind::none);
    // The progress is passed on as it is, while the text is the header's own.
    model->separation = SeparationState{SeparationState::Kind::working, 0.3, {}};
    EXPECT_EQ(TrackTools::partsStatus(*model),
              (TrackTools::PartsStatus{Kind::working, 0.3, QStringLiteral("Separating…")}));
    // For a failure the text is the separation's message, and the status becomes a warning without
    // progress.
    model->separation =
        SeparationState{SeparationState::Kind::failed, 0, QStringLiteral("Couldn't separate this track")};
    EXPECT_EQ(TrackTools::partsStatus(*model),
              (TrackTools::PartsStatus{Kind::warning, 0, QStringLiteral("Couldn't separate this track")}));
    // Back to idle, so that what the header shows next can only come from the model's error.
    model->separation = SeparationState{};
    // The warning names the model it is about, so the error alone gives no status. With the name
    // set below, the two are joined into one sentence.
    model->stemModelError = QStringLiteral("the file is damaged");
    EXPECT_EQ(TrackTools::partsStatus(*model).kind, Kind::none) << "an error without a name says nothing";
    model->stemModelName = QStringLiteral("Four");
    EXPECT_EQ(TrackTools::partsStatus(*model).text, QStringLiteral("Can't use “Four”: the file is damaged"));
}

TEST(TrackToolsReopen, OnlyAChangeAfterShowingCounts) {
    // Asking has an effect: changed() remembers the number it is given. So 4 after 1 is a change
    // once and not a second time, and going back to 1 is a change again. Until shown() has been
    // called there is nothing to compare with, and the answer is no.
    TrackTools::StemCountWatch watch;
    EXPECT_FALSE(watch.changed(4)) << "nothing was shown yet";
    watch.shown(1);
    EXPECT_FALSE(watch.changed(1));
    EXPECT_TRUE(watch.changed(4));
    EXPECT_FALSE(watch.changed(4));
    EXPECT_TRUE(watch.changed(1));
}

TEST(TrackToolsOffer, SizesAreWrittenInSIUnits) {
    // Units go by thousands, not by 1024, with one decimal that is dropped when it is zero:
    // 176334907 bytes are 176.3 MB, and 100040000 are 100.04 MB, which becomes 100 MB and not
    // 100.0 MB.
    const std::pair<qint64, const char*> cases[] = {{84'000'000, "84 MB"},   {176'334'907, "176.3 MB"},
                                                    {999, "999 bytes"},      {1'500'000'000, "1.5 GB"},
                                                    {2'000'000'000, "2 GB"}, {100'040'000, "100 MB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(TrackTools::sizeText(bytes), QString::fromUtf8(text)) << bytes;
}

TEST_F(TrackPopoversTest, TheOfferByItsState) {
    using Kind = TrackTools::OfferFace::Kind;
    StemModelOffer offer;
    offer.name = QStringLiteral("Six Stems");
    offer.size = 84'000'000;
    EXPECT_EQ(TrackTools::offer(*model).kind, Kind::none);
    model->stemOffer = StemOfferState::available(offer);
    TrackTools::OfferFace face = TrackTools::offer(*model);
    EXPECT_EQ(face.kind, Kind::button);
    EXPECT_EQ(face.title, QStringLiteral("Get the Stem Model (84 MB)"));
    // The model's name is the last line while the offer has no credit. Once there is one, as
    // below, the credit ends the help.
    EXPECT_TRUE(face.help.endsWith(QStringLiteral("on this computer.\nSix Stems")))
        << face.help.toStdString();
    offer.credit = QStringLiteral("By the makers, under a licence.");
    model->stemOffer = StemOfferState::available(offer);
    EXPECT_TRUE(TrackTools::offer(*model).help.endsWith(QStringLiteral("\nBy the makers, under a licence.")));

    model->stemOffer = StemOfferState::downloading(offer, 0.42);
    // While downloading, the face has its title and the progress but no help and no error text. In
    // the failed state further down it is the other way round: only the error is filled in.
    EXPECT_EQ(TrackTools::offer(*model),
              (TrackTools::OfferFace{
                  Kind::downloading, QStringLiteral("Downloading the stem model…"), {}, 0.42, {}}));
    model->stemOffer = StemOfferState::installing(offer);
    EXPECT_EQ(TrackTools::offer(*model).title, QStringLiteral("Installing the stem model…"));
    model->stemOffer = StemOfferState::failed(offer, QStringLiteral("The download failed"));
    EXPECT_EQ(TrackTools::offer(*model),
              (TrackTools::OfferFace{Kind::failed, {}, {}, 0, QStringLiteral("The download failed")}));
    // A loaded model hides the offer.
    model->stemOffer = StemOfferState::available(offer);
    model->stemModel =
        std::make_shared<NamedSeparator>(QStringLiteral("Four"), QStringList{QStringLiteral("bass")});
    EXPECT_EQ(TrackTools::offer(*model).kind, Kind::none);
}

TEST_F(TrackPopoversTest, TheModelMenuOffersWhatCanBeDone) {
    struct Case {
        const char* where; // "", "app", "user"
        bool advanced;
        bool shown, remove, folder;
    };
    // Removing is offered only for a model in the user's own folder, never for one that came with
    // the app. The folder entry goes with the advanced setting alone. The menu shows when at least
    // one of the two is there.
    const Case cases[] = {
        {"", false, false, false, false},    {"", true, true, false, true},
        {"app", false, false, false, false}, {"app", true, true, false, true},
        {"user", false, true, true, false},  {"user", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + (c.advanced ? " advanced" : ""));
        const QString where = QString::fromLatin1(c.where);
        // The list lives as long as the fixture, so the model of the case before has to go first.
        models->files.clear();
        if (where == QLatin1String("app"))
            models->files << QStringLiteral("/usr/share/fretvane/models/Shipped.pt");
        if (where == QLatin1String("user"))
            models->files << model->modelsFolder() + QStringLiteral("/Mine.pt");
        // Changing the list tells the model nothing by itself. It has to look again before the
        // menu is asked for, or the menu would still describe the model of the case before.
        model->refreshStemModel();
        model->advanced = c.advanced;
        const TrackTools::ModelMenu menu = TrackTools::modelMenu(*model);
        EXPECT_EQ(menu.shown, c.shown);
        EXPECT_EQ(menu.remove, c.remove);
        EXPECT_EQ(menu.folder, c.folder);
        // The first line is the note on the separator now in use, so it changes with the case: the
        // built-in one, or the model named after its file.
        EXPECT_TRUE(menu.help.startsWith(TrackTools::separatorNote(*model) + QLatin1Char('\n')));
        EXPECT_TRUE(menu.help.endsWith(QStringLiteral("a TorchScript stem model (.pt) goes in.")));
    }
}

// ---- The chord review ----

ChordSuggestion found(double bpm, int bars, double cents = 0) {
    // A made-up result of chord finding with as many bars as asked for. Bar i runs from 2i to 2i +
    // 2 seconds whatever the tempo, so the times don't follow bpm; these tests look at the tempo,
    // the number of bars and the chords.
    ChordSuggestion s;
    s.trackName = QStringLiteral("Jam");
    s.bpm = bpm;
    s.tuningCents = cents;
    const char* names[] = {"G", "D", "Em", "C"};
    // The four chords come round again, so a fifth bar would be G once more. The parsed chord is
    // used without a check, which holds as long as the names above are chords that parse.
    for (int i = 0; i < bars; ++i)
        s.bars.push_back({i * 2.0, i * 2.0 + 2, {*Chord::parse(names[i % 4])}});
    return s;
}

TEST(ChordReview, TheTuningNoteFromFifteenCents) {
    installTranslations(QStringLiteral("none"));
    // The limit counts from 15 itself and on both sides. The sign only chooses between flat and
    // sharp, the number is written without it, and 22.5 is rounded up to 23.
    const std::pair<double, const char*> cases[] = {
        {14.9, nullptr},
        {-14.9, nullptr},
        {-15, "This recording is about 15 cents flat of concert pitch. Tune to the track, or the chords will "
              "sound sour."},
        {22.5, "This recording is about 23 cents sharp of concert pitch. Tune to the track, or the chords "
               "will sound sour."},
    };
    for (const auto& [cents, text] : cases) {
        const auto note = ChordReviewState::start(found(90, 4, cents)).tuningNote();
        // A null text stands for no note at all, which is different from an empty one.
        EXPECT_EQ(note, text ? std::optional(QString::fromUtf8(text)) : std::nullopt) << cents;
    }
}

TEST(ChordReview, HalfAndDoubleTime) {
    installTranslations(QStringLiteral("none"));
    ChordReviewState review = ChordReviewState::start(found(90, 4));
    EXPECT_EQ(review.tempoText(), QStringLiteral("90 bpm · 4/4 · 4 bars"));
    EXPECT_TRUE(review.halfTimeEnabled());
    // An edit made before the tempo is changed, so that the check below can tell whether the draft
    // is written anew from the halved suggestion.
    review.draft = "G | D";
    review.halfTime();
    // Half the tempo means half as many bars over the same music: 90 and 4 become 45 and 2.
    EXPECT_EQ(review.tempoText(), QStringLiteral("45 bpm · 4/4 · 2 bars"));
    EXPECT_EQ(review.draft, review.suggestion.text()) << "the edit is replaced";
    EXPECT_FALSE(review.halfTimeEnabled()) << "22.5 would be under 40";

    // Doubling 120 gives 240 and is allowed; doubling 130 gives 260 and is not, so the upper limit
    // lies between them.
    EXPECT_TRUE(ChordReviewState::start(found(120, 4)).doubleTimeEnabled());
    EXPECT_FALSE(ChordReviewState::start(found(130, 4)).doubleTimeEnabled());
    // The tempo would allow it, 120 to 60, but a single bar can't be halved.
    EXPECT_FALSE(ChordReviewState::start(found(120, 1)).halfTimeEnabled());
    ChordReviewState doubled = ChordReviewState::start(found(100, 2));
    doubled.doubleTime();
    EXPECT_EQ(doubled.tempoText(), QStringLiteral("200 bpm · 4/4 · 4 bars"));
}

TEST(ChordReview, BarCountWarningAndWhatMayBeUsed) {
    installTranslations(QStringLiteral("none"));
    ChordReviewState review = ChordReviewState::start(found(90, 4));
    EXPECT_EQ(review.draft, "G | D | Em | C");
    EXPECT_EQ(review.barCountWarning(), std::nullopt);
    // One bar fewer than the four found. The warning compares the number of bars typed with the
    // number found and gives both.
    review.draft = "G | D | Em";
    EXPECT_EQ(review.barCountWarning(),
              QStringLiteral(
                  "There are 3 bars typed and 4 found in the track. Past the first bar added or removed, "
                  "the bars won't line up with the track."));
    // When the chords don't follow the track, their bars have nothing to line up with, so the same
    // draft gives no warning.
    review.following = false;
    EXPECT_EQ(review.barCountWarning(), std::nullopt);
    // What counts is a chord that can be read, not text: "la la | hm" has two bars and still can't
    // be used.
    for (const char* text : {"", "  \n", "la la | hm"}) {
        review.draft = text;
        EXPECT_FALSE(review.useEnabled()) << text;
    }
    // One chord is enough. That it is one bar against four found doesn't stop it from being used.
    review.draft = "Am";
    EXPECT_TRUE(review.useEnabled());
    EXPECT_EQ(ChordReviewState::replaceNote(false), std::nullopt);
    EXPECT_EQ(ChordReviewState::replaceNote(true),
              QStringLiteral("This replaces the progression the song has now."));
    EXPECT_EQ(review.title(), QStringLiteral("Chords found in “Jam”"));
}

} // namespace
} // namespace fv

namespace fv {
namespace {

TEST(TrackPopoversLanguages, TheTextsReadInChineseAndJapanese) {
    ASSERT_TRUE(installTranslations(QStringLiteral("zh-Hans")));
    // The sign turns into a word and the number is written without it: -3 is "lower by 3
    // semitones".
    EXPECT_EQ(TrackTools::keyText(-3), QStringLiteral("降低 3 个半音"));
    EXPECT_EQ(TrackLibrary::emptyText(QStringLiteral("x")), QStringLiteral("没有与“x”匹配的音轨。"));
    // The second language is installed over the first with no step between, and the next text must
    // already be in Japanese.
    ASSERT_TRUE(installTranslations(QStringLiteral("ja")));
    EXPECT_EQ(TrackTools::keyText(2), QStringLiteral("半音 2 つ上"));
    // Leaves the process without a translation, as the tests that compare with the English texts
    // expect.
    installTranslations(QStringLiteral("none"));
}

} // namespace
} // namespace fv

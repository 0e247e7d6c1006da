// The sheet library as a player meets it: the search over file and folder names, the recent sheets and
// the folder's files each listed once, the folder names at the right, the row of the sheet on screen,
// the notices, and the buttons and rows that close the library before asking or opening.
#include "ModelTestSupport.h"
#include "core/AppModel.h"
#include "core/Localization.h"
#include "sheethead/SheetLibraryState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace fv;
using fv::test::drainEvents;
using fv::test::sharedEngine;

// The fixture tests build a small tree of sheets in a temporary folder, point an AppModel at it
// and read the library's listing back as one string per section. The folder is read by appear()
// and changeFolder(). Each listing() then works from the files found at that time, but with the
// search text, recent sheets and sheet on screen as they are at the call. A test must therefore
// call appear() after changing the folder, while a new search needs only another listing().
// Opening is put off to the event loop, so those checks come in pairs, before and after
// drainEvents().
class SheetLibraryTest : public ::testing::Test {
protected:
    // The expected texts are English and compared word for word, so the translations are settled
    // before the model or the library can build one.
    void SetUp() override {
        installTranslations(QStringLiteral("none"));
        ASSERT_TRUE(dir.isValid());
        // Two sheets share the name Song so that only the folder tells them apart, and Low lies
        // two folders down. Other is outside the sheet folder, so it can be listed only as a
        // recent sheet or after the folder is changed.
        for (const char* name : {"sheets/Alpha.cho", "sheets/Blues/Song.cho", "sheets/Blues/Deep/Low.cho",
                                 "sheets/Folk/Song.cho", "elsewhere/Other.cho"})
            write(name, "[G]One [C]two\n");
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        // Settings and data go into the temporary folder, which is new for each test, so nothing
        // one test stores reaches the next or the user's own settings.
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        model->sheetFolder = path("sheets");
        library = std::make_unique<SheetLibraryState>(*model);
    }
    // The library was built on the model, so it goes first. The engine is shared and outlives
    // both, so it is stopped here, and draining last keeps queued events out of the next test.
    void TearDown() override {
        library.reset();
        model.reset();
        vn_engine_stop(sharedEngine());
        drainEvents();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Missing parent folders are made on the way. The file is closed when f goes out of scope, so
    // the text is on disk before the library looks. A failed ASSERT leaves only this helper: the
    // test is marked as failed but its caller goes on.
    void write(const char* name, const char* text) {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // "name (folder)" per row, "*" marking the sheet on screen. Rows of one name come in the folder
    // walk's order, which the file system decides: those are put in folder order here.
    static std::string rows(std::vector<SheetLibraryRow> list) {
        // An insertion sort that swaps neighbours only when their names are equal, so the
        // library's order between different names stays as it came and is still tested. "Song
        // (Folk), Song (Blues)" becomes "Song (Blues), Song (Folk)". A row without a folder counts
        // as an empty one and comes first.
        for (size_t i = 1; i < list.size(); ++i)
            for (size_t j = i; j > 0 && list[j].name == list[j - 1].name &&
                               list[j].folder.value_or(QString()) < list[j - 1].folder.value_or(QString());
                 --j)
                std::swap(list[j], list[j - 1]);
        std::string out;
        for (const SheetLibraryRow& r : list) {
            if (!out.empty()) out += ", ";
            out += r.name.toStdString();
            // A missing folder prints nothing, while an empty one would print "()", so the
            // expected "Alpha" also says that its folder is unset.
            if (r.folder) out += " (" + r.folder->toStdString() + ")";
            if (r.onScreen) out += "*";
        }
        return out;
    }

    // Declared first and so destroyed last: the files are still there while the model and the
    // library go.
    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SheetLibraryState> library;
};

TEST_F(SheetLibraryTest, TheSearchMatchesFileNamesAndTheImmediateFolder) {
    library->appear();
    struct Case {
        const char* search;
        const char* others;
    };
    // Spaces and tabs around the search are dropped and case is ignored. ".cho" finds every sheet
    // because the extension belongs to the file name that is searched, although the rows don't
    // show it.
    const Case cases[] = {
        {"", "Alpha, Low (Deep), Song (Blues), Song (Folk)"},
        {"   ", "Alpha, Low (Deep), Song (Blues), Song (Folk)"},
        {" \tALPHA\t ", "Alpha"},
        {"song", "Song (Blues), Song (Folk)"},
        {"blues", "Song (Blues)"}, // not the sheet one folder further down
        {"deep", "Low (Deep)"},
        {"sheets", ""}, // the sheet folder's own name matches nothing by folder
        {".cho", "Alpha, Low (Deep), Song (Blues), Song (Folk)"},
        {"alpha\n", ""}, // line breaks are not trimmed
        {"zzz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("search \"") + c.search + "\"");
        library->search = QString::fromUtf8(c.search);
        const SheetLibraryListing listing = library->listing();
        EXPECT_EQ(rows(listing.others), c.others);
        EXPECT_TRUE(listing.recent.empty());
        EXPECT_EQ(listing.folderTitle, QStringLiteral("IN SHEETS"));
        // The notice quotes the search as it was typed, not the trimmed text that does the
        // filtering.
        if (listing.others.empty())
            EXPECT_EQ(listing.notice, QStringLiteral("No sheets match “%1”.").arg(library->search()));
        else
            EXPECT_FALSE(listing.notice);
    }
}

TEST_F(SheetLibraryTest, AnEmptyFolderSaysWhatBelongsThereUnlessSomethingIsTyped) {
    model->sheetFolder = path("empty");
    QDir().mkpath(path("empty"));
    library->appear();
    SheetLibraryListing listing = library->listing();
    EXPECT_TRUE(listing.recent.empty());
    EXPECT_TRUE(listing.others.empty());
    EXPECT_EQ(listing.folderTitle, QStringLiteral("IN EMPTY"));
    ASSERT_TRUE(listing.notice);
    EXPECT_TRUE(listing.notice->startsWith(QStringLiteral("Nothing else here yet.")));

    // Two spaces trim to nothing, so they would hide no sheet, but the notice is chosen by the
    // text before trimming.
    library->search = QStringLiteral("  ");
    listing = library->listing();
    EXPECT_EQ(listing.notice, QStringLiteral("No sheets match “  ”."))
        << "spaces filter nothing yet are a search";

    // This folder is never created. appear() also empties the search, which is why the notice is
    // the empty folder's again.
    model->sheetFolder = path("missing");
    library->appear();
    EXPECT_TRUE(library->library().isEmpty()) << "a folder that can't be listed lists nothing";
    EXPECT_TRUE(library->listing().notice->startsWith(QStringLiteral("Nothing else here yet.")));
}

TEST_F(SheetLibraryTest, RecentSheetsComeFirstAndOnce) {
    // A recent sheet is taken out of the folder's list by its path, not its name: Folk's Song
    // moves up while the Song in Blues stays below.
    model->recentSheets = QStringList{path("elsewhere/Other.cho"), path("sheets/Folk/Song.cho")};
    library->appear();
    SheetLibraryListing listing = library->listing();
    EXPECT_EQ(rows(listing.recent), "Other (elsewhere), Song (Folk)");
    EXPECT_EQ(rows(listing.others), "Alpha, Low (Deep), Song (Blues)");

    // The search filters the recent sheets as well as the folder's files.
    library->search = QStringLiteral("other");
    listing = library->listing();
    EXPECT_EQ(rows(listing.recent), "Other (elsewhere)");
    EXPECT_EQ(rows(listing.others), "");
}

TEST_F(SheetLibraryTest, TheSheetOnScreenIsMarkedUntilItIsEdited) {
    // Opening a sheet also makes it a recent one, so Alpha is expected there and not among the
    // others.
    model->openSheet(path("sheets/Alpha.cho"));
    ASSERT_TRUE(model->sheetFile());
    library->appear();
    SheetLibraryListing listing = library->listing();
    EXPECT_EQ(rows(listing.recent), "Alpha*");
    EXPECT_EQ(rows(listing.others), "Low (Deep), Song (Blues), Song (Folk)");

    // The mark is worked out at each listing(), so the edit shows without another appear(). The
    // row itself stays.
    model->chordBook.lyrics = model->chordBook.lyrics() + "\nA new line";
    EXPECT_EQ(rows(library->listing().recent), "Alpha");
}

TEST_F(SheetLibraryTest, OpeningClearsTheOldErrorAndListsTheFolderOnce) {
    model->sheetError = QStringLiteral("old.cho isn't a text file");
    library->search = QStringLiteral("left over");
    library->appear();
    EXPECT_FALSE(model->sheetError());
    EXPECT_TRUE(library->search().isEmpty()) << "each opening starts with an empty search";
    EXPECT_EQ(library->library().size(), 4);

    write("sheets/New.cho", "[D]Three\n");
    EXPECT_EQ(library->listing().others.size(), 4u) << "a new file waits for the next listing";

    // "Change Folder…" lists again, whether or not the folder changed.
    int asked = 0;
    // An empty answer is a cancelled panel. The folder stays, yet it is read again, and New.cho
    // brings the count from 4 to 5.
    model->sheetPrompts.chooseFolder = [&](const FolderRequest&) -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    };
    library->changeFolder();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(library->library().size(), 5);

    // Other now lies directly in the sheet folder, so its row loses the "(elsewhere)" it has as a
    // recent sheet.
    model->sheetPrompts.chooseFolder = [&](const FolderRequest&) -> std::optional<QString> {
        return path("elsewhere");
    };
    library->changeFolder();
    EXPECT_EQ(rows(library->listing().others), "Other");
    EXPECT_EQ(library->listing().folderTitle, QStringLiteral("IN ELSEWHERE"));
}

TEST_F(SheetLibraryTest, OpenFileAndRowsCloseTheLibraryBeforeAsking) {
    model->showSheetLibrary = true;
    // Three states: empty while the panel hasn't been asked for, then whether the library was
    // still open when it was.
    std::optional<bool> openAtPanel;
    model->sheetPrompts.openFile = [&](const OpenPanelRequest&) -> std::optional<QString> {
        openAtPanel = model->showSheetLibrary();
        return std::nullopt;
    };
    library->openFile();
    EXPECT_FALSE(model->showSheetLibrary());
    EXPECT_FALSE(openAtPanel) << "the panel waits for the current event to end";
    drainEvents();
    ASSERT_TRUE(openAtPanel);
    EXPECT_FALSE(*openAtPanel);

    model->showSheetLibrary = true;
    // A row waits like the panel does: the library closes at once, but the sheet is there only
    // after the events have run.
    library->open(path("sheets/Folk/Song.cho"));
    EXPECT_FALSE(model->showSheetLibrary());
    EXPECT_FALSE(model->sheetFile());
    drainEvents();
    ASSERT_TRUE(model->sheetFile());
    EXPECT_EQ(model->sheetFile()->path, path("sheets/Folk/Song.cho"));

    QStringList revealed;
    // Unlike the two above, this request goes out within the call, so it is checked without
    // draining.
    model->sheetPrompts.reveal = [&](const QString& folder) { revealed << folder; };
    model->showSheetLibrary = true;
    library->showFolder();
    EXPECT_EQ(revealed, QStringList{path("sheets")});
    EXPECT_TRUE(model->showSheetLibrary()) << "showing the folder leaves the library open";
}

// The rule works on the path's text: "/m/./sheets/" is the same folder as "/m/sheets". A sheet
// outside the sheet folder gets its parent's name, here "m".
TEST(SheetLibraryRules, TheFolderNameIsLeftOutOnlyForTheSheetFolderItself) {
    EXPECT_FALSE(SheetLibraryRules::folderOf(QStringLiteral("/m/sheets/A.cho"), QStringLiteral("/m/sheets")));
    EXPECT_FALSE(
        SheetLibraryRules::folderOf(QStringLiteral("/m/sheets/A.cho"), QStringLiteral("/m/./sheets/")));
    EXPECT_EQ(SheetLibraryRules::folderOf(QStringLiteral("/m/sheets/x/A.cho"), QStringLiteral("/m/sheets")),
              QStringLiteral("x"));
    EXPECT_EQ(SheetLibraryRules::folderOf(QStringLiteral("/m/A.cho"), QStringLiteral("/m/sheets")),
              QStringLiteral("m"));
}

} // namespace

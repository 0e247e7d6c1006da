/*
 * Drives an AppModel through installing, choosing, exporting, revealing and removing packs of
 * presets and impulse responses, and compares the notices, errors, lists and folders that result.
 * make() builds the model and replaces its panels with lambdas that record the request and return
 * an answer the test has set beforehand, so nothing waits for a user. pack() writes small archives
 * into the same temporary directory that holds the settings and data folders. Messages are
 * compared as translated text, so the language installed in SetUp is part of what the tests rely
 * on.
 */
#include "ModelTestSupport.h"
#include "PackTestSupport.h"
#include "core/AppModel.h"
#include "core/Localization.h"
#include "rig/PackStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using fv::AppModel;
using fv::Preset;
using fv::test::drainEvents;
using fv::test::readFile;
using fv::test::sharedEngine;
using fv::test::stored;
using fv::test::writeFile;
using fv::test::zipOf;

// The panel lambdas made in make() capture this fixture and write to its members. Some of those
// members are declared after the model and would be destroyed before it, so TearDown drops the
// model while they still exist.
class AppModelPacksTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running. QTemporaryDir creates its folder
    // for the owner alone, and the chmod lets other users read and enter it too.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        // English as it reads with its table, counts in their forms.
        ASSERT_TRUE(fv::installTranslations(QStringLiteral("en")));
    }
    // The model goes first, while the clock, the folder and the recorded requests are still there;
    // events left over are drained before the next test starts. Taking the translations away keeps
    // one test's language out of the next.
    void TearDown() override {
        model.reset();
        drainEvents();
        fv::installTranslations(QStringLiteral("none"));
    }

    // Only builds a path below the temporary directory; nothing is created, so it also serves for
    // files that are meant to be missing.
    QString file(const QString& name) const { return dir.filePath(name); }

    // Builds the model on the shared engine, with settings and data inside the temporary
    // directory. A second call replaces the model, and references returned earlier then dangle.
    AppModel& make(bool persists = true) {
        fv::AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = file(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = file(QStringLiteral("data"));
        s.clock = clock;
        model = std::make_unique<AppModel>(persists, s);
        // Moves the manual clock on so that saves scheduled by start-up itself are due before the
        // test acts.
        clock->advance(2s);
        AppModel& m = *model;
        // An empty `chosen` plays the part of a cancelled panel; several paths stand for a
        // multiple selection.
        m.packPanels.open = [this](const fv::PackOpenRequest& r) {
            opened.push_back(r);
            return chosen;
        };
        // With `saveAs` unset the panel counts as cancelled, though the request is still recorded.
        m.packPanels.save = [this](const fv::PackSaveRequest& r) {
            saves.push_back(r);
            return saveAs;
        };
        m.packPanels.confirm = [this](const fv::ConfirmRequest& r) {
            confirms.push_back(r);
            return confirmAnswer;
        };
        m.packPanels.reveal = [this](const QString& folder) { revealed << folder; };
        // A fixed name keeps the exported author independent of the account that runs the tests.
        m.packPanels.userFullName = [] { return QStringLiteral("Sam Player"); };
        return m;
    }

    // An archive with `presets` named presets and `irs` impulse responses.
    QString pack(const QString& name, int presets, int irs) const {
        std::vector<fv::test::RawEntry> entries;
        // The name goes into the JSON unescaped, so it must hold no quote or backslash.
        // pack("Duo", 2, 0) gives {"name": "Duo", "presets": [{"name": "P0"}, {"name": "P1"}]}.
        std::string manifest = "{\"name\": \"" + name.toStdString() + "\", \"presets\": [";
        for (int i = 0; i < presets; ++i)
            manifest += (i ? ", " : "") + std::string("{\"name\": \"P") + std::to_string(i) + "\"}";
        entries.push_back(stored("pack.json", QByteArray::fromStdString(manifest + "]}")));
        // The single byte "x" is no audio, yet the tests expect these entries to be counted:
        // installing goes by the files present, not by their sound.
        for (int i = 0; i < irs; ++i)
            entries.push_back(stored("IRs/ir" + std::to_string(i) + ".wav", "x"));
        const QString path = file(QStringLiteral("src/") + name + QStringLiteral(".vanepack"));
        writeFile(path, zipOf(entries));
        return path;
    }

    // Keeps the order of the model's list, so a comparison checks positions as well as ids. It
    // reads through `model`, so make() must have run.
    QStringList packPresetIds() const {
        QStringList out;
        for (const Preset& p : model->presets())
            if (p.isPack()) out << p.id;
        return out;
    }

    QTemporaryDir dir;
    // Shared with the model, so advancing it here moves the model's time without any real waiting.
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::vector<fv::PackOpenRequest> opened;
    std::vector<fv::PackSaveRequest> saves;
    std::vector<fv::ConfirmRequest> confirms;
    QStringList chosen, revealed;
    std::optional<QString> saveAs;
    bool confirmAnswer = true;
};

TEST_F(AppModelPacksTest, InstallingSaysWhatCameInAndJoinsThePresetList) {
    AppModel& m = make();
    EXPECT_TRUE(m.packPresets().empty());

    writeFile(file(QStringLiteral("src/Three IRs/a.wav")), "x");
    writeFile(file(QStringLiteral("src/Three IRs/b.wav")), "x");
    writeFile(file(QStringLiteral("src/Three IRs/c.wav")), "x");
    // The source is a plain folder without a manifest, so the pack takes the folder's name. With
    // no presets in it, the notice says where the impulse responses are found instead of giving
    // two counts.
    m.installPack(file(QStringLiteral("src/Three IRs")));
    EXPECT_EQ(m.packNotice(),
              QStringLiteral("Installed “Three IRs”: 3 impulse responses, in the cabinet's IR menu"));

    // Once there is a preset both counts are given, even when one of them is zero.
    m.installPack(pack(QStringLiteral("Duo"), 2, 0));
    EXPECT_EQ(m.packNotice(), QStringLiteral("Installed “Duo”: 2 presets and 0 impulse responses"));
    EXPECT_FALSE(m.packError());
    EXPECT_EQ(m.packs().size(), 2u);
    // The id is made of the pack's name and the preset's index from 0, so the two presets of Duo
    // end in 0 and 1.
    EXPECT_EQ(packPresetIds(), QStringList({"pack:Duo:0", "pack:Duo:1"}));
    EXPECT_EQ(m.presets().back().id, QStringLiteral("pack:Duo:1"));
}

// The notice names the pack as it is, "%2" and all, and counts one preset or impulse response in the
// singular.
TEST_F(AppModelPacksTest, TheNoticeKeepsThePacksNameAndCountsInTheRightNumber) {
    struct Case {
        const char* name;
        int presets;
        int irs;
        const char* notice;
    };
    // QString::arg() replaces the lowest-numbered marker in the text. Were the name filled in
    // before the counts, a "%2" inside the name would be taken for a marker and replaced by a
    // number.
    const Case cases[] = {
        {"Crunch %2 %3 Pack", 1, 1, "Installed “Crunch %2 %3 Pack”: 1 preset and 1 impulse response"},
        {"Duo %1", 2, 0, "Installed “Duo %1”: 2 presets and 0 impulse responses"},
        {"Solo", 1, 3, "Installed “Solo”: 1 preset and 3 impulse responses"},
        {"Cab %1%2", 0, 1, "Installed “Cab %1%2”: 1 impulse response, in the cabinet's IR menu"},
        {"Cabs", 0, 2, "Installed “Cabs”: 2 impulse responses, in the cabinet's IR menu"},
    };
    AppModel& m = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.installPack(pack(QString::fromUtf8(c.name), c.presets, c.irs));
        EXPECT_EQ(m.packNotice(), QString::fromUtf8(c.notice));
    }

    // The packs above brought 1 + 2 + 1 = 4 presets, but the notice counts 1: only the player's
    // own preset is exported. The file name holds a marker too, and must come through unchanged.
    m.savePreset(QStringLiteral("Mine"));
    saveAs = file(QStringLiteral("One %2.vanepack"));
    m.exportPack();
    EXPECT_EQ(m.packNotice(), QStringLiteral("Saved 1 preset as “One %2.vanepack”"));
}

TEST_F(AppModelPacksTest, FailuresNameTheChosenItemAndKeepTheNotice) {
    AppModel& m = make();
    m.installPack(pack(QStringLiteral("Good"), 1, 1));
    // Taken as a copy, so the later comparisons hold against the text as it was before the
    // failures.
    const auto notice = m.packNotice();
    ASSERT_TRUE(notice);

    struct Case {
        QString source;
        QString error;
    };
    writeFile(file(QStringLiteral("src/text.vanepack")), "some text");
    // This archive can be read but holds nothing usable, which must give a different message from
    // a file that is no archive.
    writeFile(file(QStringLiteral("src/empty.zip")), zipOf({stored("notes.txt", "x")}));
    const Case cases[] = {
        {file(QStringLiteral("src/text.vanepack")), QStringLiteral("Couldn't read text.vanepack as a pack")},
        {file(QStringLiteral("src/missing")), QStringLiteral("Couldn't read missing as a pack")},
        {file(QStringLiteral("src/empty.zip")),
         QStringLiteral("empty.zip has no presets or impulse responses in it")},
    };
    for (const Case& c : cases) {
        m.installPack(c.source);
        EXPECT_EQ(m.packError(), c.error);
        EXPECT_EQ(m.packNotice(), notice);
        // Still just the pack installed at the start: a failed install leaves no partial entry
        // behind.
        EXPECT_EQ(m.packs().size(), 1u);
    }
}

TEST_F(AppModelPacksTest, ChoosingInstallsEachInTurn) {
    AppModel& m = make();
    m.choosePack(); // cancelled: nothing happens
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].button, QStringLiteral("Install"));
    EXPECT_FALSE(m.packNotice());

    // Both are installed in the order chosen, and the second notice replaces the first.
    chosen = {pack(QStringLiteral("One"), 1, 0), pack(QStringLiteral("Two"), 1, 0)};
    m.choosePack();
    EXPECT_EQ(m.packNotice(), QStringLiteral("Installed “Two”: 1 preset and 0 impulse responses"));
    EXPECT_EQ(m.packs().size(), 2u);

    // Starts with the letters a zip file starts with, but has no archive structure behind them.
    writeFile(file(QStringLiteral("src/broken.zip")), "PK broken");
    // The good pack comes first and the bad one second. The failure neither undoes the first
    // install nor wipes its notice, so notice and error stand side by side.
    chosen = {pack(QStringLiteral("Three"), 1, 0), file(QStringLiteral("src/broken.zip"))};
    m.choosePack();
    EXPECT_EQ(m.packNotice(), QStringLiteral("Installed “Three”: 1 preset and 0 impulse responses"));
    EXPECT_EQ(m.packError(), QStringLiteral("Couldn't read broken.zip as a pack"));
}

TEST_F(AppModelPacksTest, ExportingSavesTheOwnPresetsWithTheUsersName) {
    AppModel& m = make();
    m.exportPack();
    EXPECT_TRUE(saves.empty()); // no presets of the player's own: no panel

    for (const char* name : {"A", "B", "C", "D", "E"})
        m.savePreset(QString::fromUtf8(name));
    m.installPack(pack(QStringLiteral("Other"), 1, 0)); // pack presets don't go along
    // The panel is asked this time but cancelled; the request recorded shows the suggested file
    // name.
    saveAs = std::nullopt;
    m.exportPack();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].defaultName, QStringLiteral("My Presets.vanepack"));

    saveAs = file(QStringLiteral("Live Set.vanepack"));
    m.exportPack();
    EXPECT_EQ(m.packNotice(), QStringLiteral("Saved 5 presets as “Live Set.vanepack”"));
    EXPECT_FALSE(m.packError());

    // Reads the export back by installing it into a separate folder, clear of the model's own
    // packs. The pack's name comes from the chosen file name, without its extension.
    const auto result = fv::PackStore::install(*saveAs, file(QStringLiteral("other")));
    ASSERT_TRUE(std::holds_alternative<fv::TonePack>(result));
    const fv::TonePack& back = std::get<fv::TonePack>(result);
    EXPECT_EQ(back.name, QStringLiteral("Live Set"));
    EXPECT_EQ(back.author, QStringLiteral("Sam Player"));
    ASSERT_EQ(back.presets.size(), 5u);
    EXPECT_EQ(back.presets[4].name, QStringLiteral("E"));

    // The parent folder does not exist, so the write fails. The error gives just the file's name,
    // not the whole path.
    saveAs = file(QStringLiteral("no folder/x.vanepack"));
    m.exportPack();
    EXPECT_EQ(m.packError(), QStringLiteral("Couldn't save x.vanepack"));
}

// A name typed without an extension is saved with the pack's, which the installer's panel lists.
TEST_F(AppModelPacksTest, ExportingAddsTheExtensionToANameWithout) {
    struct Case {
        const char* typed;
        const char* written;
    };
    // The pack's extension is added only where the typed name has none: "Gig.zip" keeps its own
    // instead of becoming "Gig.zip.vanepack".
    const Case cases[] = {
        {"Live Set", "Live Set.vanepack"},
        {"Live Set.vanepack", "Live Set.vanepack"},
        {"Gig.zip", "Gig.zip"},
    };
    AppModel& m = make();
    m.savePreset(QStringLiteral("A"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A folder for each case, so that its listing shows exactly what one export wrote,
        // including any stray extra file.
        const QString folder = file(QStringLiteral("out-") + QString::fromUtf8(c.typed));
        QDir().mkpath(folder);
        saveAs = folder + QLatin1Char('/') + QString::fromUtf8(c.typed);
        m.exportPack();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QString::fromUtf8(c.written)});
        EXPECT_EQ(m.packNotice(), QStringLiteral("Saved 1 preset as “%1”").arg(QString::fromUtf8(c.written)));
    }
}

// Without persisting, installing and showing packs use a scratch folder that goes with the model.
TEST_F(AppModelPacksTest, AModelThatDoesNotPersistLeavesThePacksFolderAlone) {
    AppModel& m = make(false);
    // Where packs would go if the model persisted. It must not exist at the end, neither after the
    // install nor after the model is destroyed.
    const QString real = fv::PackStore::folder(file(QStringLiteral("data")));
    m.installPack(pack(QStringLiteral("Trial"), 1, 0));
    EXPECT_EQ(m.packs().size(), 1u);
    EXPECT_EQ(m.packNotice(), QStringLiteral("Installed “Trial”: 1 preset and 0 impulse responses"));
    m.revealPacks();
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed[0], m.packsFolder());
    EXPECT_TRUE(QFileInfo(m.packsFolder()).isDir());
    EXPECT_FALSE(m.packsFolder().startsWith(file(QStringLiteral("data"))));
    EXPECT_FALSE(QFileInfo::exists(real));
    // Copied before the reset, because `m` refers to the destroyed model afterwards. Destroying
    // the model is what removes the scratch folder.
    const QString scratch = m.packsFolder();
    model.reset();
    EXPECT_FALSE(QFileInfo::exists(scratch));
    EXPECT_FALSE(QFileInfo::exists(real));
}

TEST_F(AppModelPacksTest, RemovingAsksFirst) {
    AppModel& m = make();
    m.installPack(pack(QStringLiteral("Gone"), 1, 0));
    // Set by hand so that the test can tell whether removing a pack touches an error it did not
    // cause.
    m.packError = QStringLiteral("an earlier error");
    // A copy, since the entry in packs() disappears with the removal while target.folder is still
    // needed below.
    const fv::TonePack target = m.packs().at(0);

    // Refusing must leave both the pack and its notice as they were.
    confirmAnswer = false;
    m.removePack(target);
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_EQ(confirms[0].message, QStringLiteral("Remove the pack “Gone”?"));
    EXPECT_EQ(confirms[0].confirm, QStringLiteral("Remove"));
    EXPECT_EQ(m.packs().size(), 1u);
    EXPECT_TRUE(m.packNotice());

    confirmAnswer = true;
    m.removePack(target);
    EXPECT_TRUE(m.packs().empty());
    EXPECT_TRUE(packPresetIds().isEmpty());
    // The notice about the installed pack would no longer be true, so it goes; the unrelated error
    // stays.
    EXPECT_FALSE(m.packNotice());
    EXPECT_EQ(m.packError(), QStringLiteral("an earlier error"));
    EXPECT_FALSE(QFileInfo::exists(target.folder));
}

TEST_F(AppModelPacksTest, RevealCreatesThePacksFolder) {
    AppModel& m = make();
    // No pack has been installed yet, so revealing has to make the folder itself before handing
    // its path to the panel.
    m.revealPacks();
    EXPECT_EQ(revealed, QStringList({m.packsFolder()}));
    EXPECT_TRUE(QFileInfo(m.packsFolder()).isDir());
}

TEST_F(AppModelPacksTest, MessagesInThePlayersLanguage) {
    AppModel& m = make();
    const QString source = pack(QStringLiteral("Duo"), 2, 1);
    // The language changes after the model was built, so messages must be translated when they are
    // produced, not once at construction.
    ASSERT_TRUE(fv::installTranslations(QStringLiteral("ja")));
    m.installPack(source);
    EXPECT_EQ(m.packNotice(),
              QStringLiteral("「Duo」をインストールしました：プリセット 2 個、インパルスレスポンス 1 個"));
    ASSERT_TRUE(fv::installTranslations(QStringLiteral("zh-Hans")));
    m.installPack(file(QStringLiteral("src/missing.zip")));
    EXPECT_EQ(m.packError(), QStringLiteral("无法将 missing.zip 作为包读取"));
    fv::installTranslations(QStringLiteral("none"));
}

} // namespace

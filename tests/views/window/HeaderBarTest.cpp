// The header on a silent model: the song menu and the preset menu as they open (their QActions triggered
// and the model checked), the engine notice for each audio state with its remedy, the header buttons, and
// the full row giving way to the compact one below its fit. Set FV_HEADER_SNAPSHOTS to a folder to keep
// pictures of the header at a wide and a narrow width.
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "kit/Theme.h"
#include "window/ContentView.h"
#include "window/EngineNotice.h"
#include "window/HeaderBar.h"
#include "window/HeaderPieces.h"
#include "window/MainWindow.h"
#include "window/PresetBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using fv::AppModel;
using fv::EngineState;
using fv::HeaderBar;
using fv::HeaderLayout;
using fv::InputOff;
using fv::Preset;

// A menu as a person reads it: "---" a separator, "[X]" a section heading, "(X)" an item that cannot be
// chosen, "!X" a destructive item, "✓X" an item with a checkmark, "X >" a submenu.
std::vector<QString> read(const QMenu& menu) {
    std::vector<QString> out;
    for (const QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            // A section heading in a QMenu is a separator that carries text, so the text alone
            // tells the two apart.
            out.push_back(a->text().isEmpty() ? QStringLiteral("---")
                                              : QStringLiteral("[%1]").arg(a->text()));
            continue;
        }
        QString text = a->text();
        // The marks are added from the inside out: the arrow at the end, then the exclamation
        // mark, then the checkmark in front of it, and last the brackets round everything. A
        // disabled item named X with a checkmark would read "(✓X)".
        if (a->menu()) text += QStringLiteral(" >");
        if (a->property("destructive").toBool()) text.prepend(QLatin1Char('!'));
        // The checkmark is recognised by the item's icon, not by the checked state of the action,
        // so any icon on an item reads as a checkmark here.
        if (!a->icon().isNull()) text.prepend(QStringLiteral("✓"));
        if (!a->isEnabled()) text = QStringLiteral("(%1)").arg(text);
        out.push_back(text);
    }
    return out;
}

// Compares the action's raw text, so a caller writes an ampersand doubled, as in "Rock && Roll",
// and leaves out the marks that read() adds. The first match wins. Without one the test is marked
// as failed and null comes back, which callers have to handle.
QAction* item(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// Null when the item is missing or has no menu of its own. Only a missing item records a failure,
// so a caller that needs the submenu checks the pointer.
QMenu* submenu(const QMenu& menu, const QString& title) {
    QAction* a = item(menu, title);
    return a ? a->menu() : nullptr;
}

void trigger(const QMenu& menu, const QString& text) {
    // Runs the action without opening the menu, which would otherwise wait for a person. A missing
    // item has already been reported by the search and is then skipped.
    if (QAction* a = item(menu, text)) a->trigger();
}

// Keeps a picture of a widget when FV_HEADER_SNAPSHOTS names a folder.
void keepPicture(QWidget& widget, const char* name) {
    const QString folder = qEnvironmentVariable("FV_HEADER_SNAPSHOTS");
    if (folder.isEmpty()) return;
    // A menu that was never opened has not taken the size of its items yet.
    if (qobject_cast<QMenu*>(&widget)) widget.adjustSize();
    // Twice the pixels with a matching pixel ratio gives a sharp picture at the same logical size:
    // a bar 1600 wide is saved 3200 pixels wide.
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    widget.render(&image);
    image.save(QDir(folder).filePath(QString::fromLatin1(name)));
}

// Each test gets a model on a temporary folder and a header bar built on it. Tests change the
// model's fields directly or trigger menu actions, then read the other side. Widths and positions
// need settle() first, while texts are mostly read straight away.
class HeaderBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        fv::AppServices s;
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        bar = std::make_unique<HeaderBar>(*model);
        // Lets the bar count as shown, with real layouts and visibility, while no window appears
        // on the screen.
        bar->setAttribute(Qt::WA_DontShowOnScreen);
        bar->resize(1600, HeaderBar::kHeight);
        bar->show();
    }
    void TearDown() override {
        // The bar was built on a reference to the model, so it has to go before the model does.
        bar.reset();
        model.reset();
        fv::test::drainEvents();
    }

    fv::Song song(const char* id, const char* name) {
        fv::Song s;
        s.id = id;
        s.name = name;
        return s;
    }

    void settle() {
        // Two passes give work that the first one sets off, such as a further layout, a turn
        // before sizes are read.
        QApplication::processEvents();
        QApplication::processEvents();
    }

    fv::SongMenu& songMenu() { return *bar->songMenu(); }
    fv::PresetBar& presetBar() { return *bar->presetBar(); }
    // The preset menu as it opens now.
    QMenu& presetMenu() {
        // Rebuilt on every call, as the menu would be on opening, so the items match the model at
        // this moment. Do not hold on to an action or submenu across another call, since the
        // rebuild may replace it.
        presetBar().rebuildMenu();
        return *presetBar().menu();
    }
    QMenu& songs() {
        // The same for the song menu: a test that changes the songs asks again rather than reading
        // the old items.
        songMenu().rebuildMenu();
        return *songMenu().menu();
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    // Declared before the bar, so that if TearDown does not get to it, the bar is still destroyed
    // first.
    std::unique_ptr<AppModel> model;
    std::unique_ptr<HeaderBar> bar;
};

// ---- The song menu ----

TEST_F(HeaderBarTest, SongMenuWithoutSongsOffersOnlyNewOnes) {
    EXPECT_EQ(songMenu().text(), "No Song");
    EXPECT_EQ(read(songs()),
              (std::vector<QString>{"(No songs yet)", "---", "New Empty Song…", "Save as New Song…"}));
    trigger(songs(), QStringLiteral("New Empty Song…"));
    // Choosing the item creates no song yet. It sets which kind of naming is under way, and the
    // second command must replace the first one's value.
    EXPECT_EQ(model->songNaming(), fv::SongNaming::empty);
    trigger(songs(), QStringLiteral("Save as New Song…"));
    EXPECT_EQ(model->songNaming(), fv::SongNaming::copy);
}

// Follows two songs through the menu: opening, renaming, deleting and closing. The steps build on
// each other, since deleting the second song depends on having opened it, and closing uses the one
// that is left.
TEST_F(HeaderBarTest, SongMenuWithACurrentSongEndsWithItsCommands) {
    model->songs = {song("A-1", "Blues in A"), song("B-2", "Rock & Roll")};
    model->currentSongID = QStringLiteral("A-1");
    EXPECT_EQ(songMenu().text(), "Blues in A");
    // A single ampersand in a menu text marks a shortcut letter and would not be seen, so names
    // are doubled in the items. The button's face, checked further down, shows the plain name.
    EXPECT_EQ(read(songs()), (std::vector<QString>{"✓Blues in A", "Rock && Roll", "---", "New Empty Song…",
                                                   "Save as New Song…", "---", "Rename…", "Close Song",
                                                   "!Delete “Blues in A”"}));

    // The current song again changes nothing; another one opens.
    trigger(songs(), QStringLiteral("Blues in A"));
    EXPECT_EQ(model->currentSongID(), QStringLiteral("A-1"));
    trigger(songs(), QStringLiteral("Rename…"));
    EXPECT_EQ(model->songNaming(), fv::SongNaming::rename);
    trigger(songs(), QStringLiteral("Rock && Roll"));
    EXPECT_EQ(model->currentSongID(), QStringLiteral("B-2"));
    EXPECT_EQ(songMenu().text(), "Rock & Roll"); // the face shows the name as it is

    // Delete is one click: no question, the song is gone and none is current.
    trigger(songs(), QStringLiteral("Delete “Rock && Roll”"));
    ASSERT_EQ(model->songs().size(), 1u);
    EXPECT_EQ(model->songs()[0].name, "Blues in A");
    EXPECT_EQ(model->currentSongID(), std::nullopt);
    EXPECT_EQ(songMenu().text(), "No Song");

    model->currentSongID = QStringLiteral("A-1");
    // Closing differs from deleting: no song is current afterwards, yet the list still holds one.
    trigger(songs(), QStringLiteral("Close Song"));
    EXPECT_EQ(model->currentSongID(), std::nullopt);
    EXPECT_EQ(model->songs().size(), 1u);
}

// ---- The preset menu ----

class PresetMenuTest : public HeaderBarTest {
protected:
    void SetUp() override {
        HeaderBarTest::SetUp();
        // Gives the player one preset of their own, which the tests find again by this name.
        model->savePreset(QStringLiteral("Mine"));
        fv::TonePack blues{
            QStringLiteral("blues"),
            QStringLiteral("Delta"),
            std::nullopt,
            QString(),
            {Preset{QStringLiteral("pack:blues:0"), QStringLiteral("Slide"), {}, std::nullopt}},
            {}};
        // A pack without presets, so that the preset menu can be seen to leave it out while the
        // Packs submenu still offers to remove it.
        fv::TonePack cabs{QStringLiteral("cabs"), QStringLiteral("Cabs"), std::nullopt, QString(), {}, {}};
        model->packs = {blues, cabs};
        // The packs' presets are handed to the model in a step of their own, after the packs are
        // in place, because the call reads them from there.
        model->replacePackPresets(model->packPresets());
        // Tests begin without a current preset, whatever saving "Mine" left selected.
        model->currentPresetID = std::nullopt;
        // Created last, so nothing that happens during the setup is counted.
        spy = std::make_unique<QSignalSpy>(model.get(), &AppModel::showSaveAs);
    }

    // Returns a reference into the model's own list, good until that list changes, so it is used
    // at once and not stored. An unknown name is reported as a failure and the first preset stands
    // in, which needs a list that is not empty.
    const Preset& presetNamed(const QString& name) {
        for (const Preset& p : model->presets())
            if (p.name == name) return p;
        ADD_FAILURE() << "no preset " << name.toStdString();
        return model->presets().front();
    }
    // Moves the gain away from the preset's own value.
    void change() {
        const float gain = model->param(VN_PARAM_AMP_GAIN).value();
        // Moves by one, downwards from above 5 and upwards otherwise: 7 becomes 6, 5 becomes 6.
        // Call it once per load, save or reset. A second call could lead back to the start, 5 to 6
        // to 5, and the preset would no longer count as modified.
        model->set(VN_PARAM_AMP_GAIN, gain > 5 ? gain - 1 : gain + 1);
        ASSERT_TRUE(model->isModified());
    }
    // The items after the preset sections.
    std::vector<QString> commands() {
        std::vector<QString> all = read(presetMenu());
        // Looks for the exact text "Save", which "Save As…" does not match, and keeps everything
        // from there on. Without that item the result is empty, so the comparison in the test
        // fails instead of reading past the end.
        const auto first = std::find(all.begin(), all.end(), QStringLiteral("Save"));
        return {first, all.end()};
    }

    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(PresetMenuTest, ListsFactoryThenMineThenPacksWithPresets) {
    const std::vector<QString> menu = read(presetMenu());
    const std::vector<Preset> factory = model->factoryPresets();
    ASSERT_FALSE(factory.empty());
    EXPECT_EQ(menu[0], "[Factory]");
    EXPECT_EQ(menu[1], factory[0].name);
    // The heading takes one place and the factory presets follow. With 10 of them, "[My Presets]"
    // is at index 11, "Mine" at 12, "[Delta]" at 13, "Slide" at 14 and the separator at 15.
    const size_t mine = 1 + factory.size();
    EXPECT_EQ(menu[mine], "[My Presets]");
    EXPECT_EQ(menu[mine + 1], "Mine");
    EXPECT_EQ(menu[mine + 2], "[Delta]");
    EXPECT_EQ(menu[mine + 3], "Slide");
    EXPECT_EQ(menu[mine + 4], "---"); // the pack without presets has no section

    trigger(presetMenu(), QStringLiteral("Slide"));
    EXPECT_EQ(model->currentPresetID(), QStringLiteral("pack:blues:0"));
    EXPECT_EQ(presetBar().menuButton()->text(), "Slide");
}

// The commands depend on two things, whose preset is current and whether it was changed. A change
// adds the reset, worded differently for factory presets, and a preset of the player's own adds
// the delete.
TEST_F(PresetMenuTest, CommandsFollowTheKindOfCurrentPreset) {
    const QString factoryName = model->factoryPresets()[0].name;
    struct Row {
        const char* what;
        QString preset; // empty: no current preset
        bool changed;
        std::vector<QString> commands;
    };
    const Row rows[] = {
        {"none", {}, false, {"Save", "Save As…"}},
        {"factory", factoryName, false, {"Save", "Save As…"}},
        {"factory changed", factoryName, true, {"Save", "Save As…", "Reset to Factory Settings"}},
        {"pack changed", "Slide", true, {"Save", "Save As…", "Reset to Saved Settings"}},
        {"mine", "Mine", false, {"Save", "Save As…", "!Delete “Mine”"}},
        {"mine changed", "Mine", true, {"Save", "Save As…", "Reset to Saved Settings", "!Delete “Mine”"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.preset.isEmpty()) {
            model->currentPresetID = std::nullopt;
            EXPECT_EQ(presetBar().menuButton()->text(), "Untitled");
        } else {
            // Loading sets the values afresh, so the changed gain of one row does not carry over
            // into the next.
            model->load(presetNamed(row.preset));
            if (row.changed) change();
        }
        EXPECT_EQ(commands(), row.commands);
    }
}

// Factory and pack presets cannot be overwritten, and without a current preset there is nothing to
// write to. In these three cases Save must ask for a name and leave the list as long as it was.
TEST_F(PresetMenuTest, SaveFallsBackToSaveAsForAnyPresetNotMine) {
    const struct {
        const char* what;
        QString preset;
    } rows[] = {{"none", {}}, {"factory", model->factoryPresets()[0].name}, {"pack", "Slide"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.preset.isEmpty())
            model->currentPresetID = std::nullopt;
        else
            model->load(presetNamed(row.preset));
        const size_t presets = model->presets().size();
        // The spy keeps counting across rows, so it is emptied before each click for the count to
        // be exactly one.
        spy->clear();
        trigger(presetMenu(), QStringLiteral("Save"));
        EXPECT_EQ(spy->count(), 1);
        EXPECT_EQ(model->presets().size(), presets);
    }
    spy->clear();
    trigger(presetMenu(), QStringLiteral("Save As…"));
    EXPECT_EQ(spy->count(), 1);
}

TEST_F(PresetMenuTest, MineIsSavedResetAndDeletedInOneClick) {
    model->load(presetNamed(QStringLiteral("Mine")));
    const float saved = model->param(VN_PARAM_AMP_GAIN).value();
    change();
    trigger(presetMenu(), QStringLiteral("Reset to Saved Settings"));
    EXPECT_FALSE(model->isModified());
    // Compared exactly, without a tolerance: the reset must bring back the stored value itself.
    EXPECT_EQ(model->param(VN_PARAM_AMP_GAIN).value(), saved);

    change();
    const float changed = model->param(VN_PARAM_AMP_GAIN).value();
    trigger(presetMenu(), QStringLiteral("Save"));
    EXPECT_EQ(spy->count(), 0); // saved in place, no name asked for
    EXPECT_FALSE(model->isModified());
    // The stored preset keeps its values under text keys, and this is the key of the same gain
    // that the parameter constant names.
    EXPECT_EQ(presetNamed(QStringLiteral("Mine")).values.at(QStringLiteral("amp.gain")), changed);
    EXPECT_EQ(commands(), (std::vector<QString>{"Save", "Save As…", "!Delete “Mine”"}));

    trigger(presetMenu(), QStringLiteral("Delete “Mine”"));
    EXPECT_TRUE(model->userPresets().empty());
    // With the last preset of the player's own gone, its heading goes too, and the first pack
    // moves up to the place where "[My Presets]" stood.
    EXPECT_EQ(read(presetMenu())[1 + model->factoryPresets().size()], "[Delta]");
}

TEST_F(PresetMenuTest, PacksSubmenuOnlyInAdvancedModeAndItsCommandsReachThePanels) {
    const std::vector<QString> plain = commands();
    EXPECT_EQ(std::count(plain.begin(), plain.end(), QStringLiteral("Packs >")), 0);

    QStringList asked;
    // The file panels are functions on the model, so recorders can take their place and no dialog
    // opens. An empty list and a missing path are what a cancelled panel returns. The recorders
    // hold this test's locals by reference, so nothing may call them after it ends.
    model->packPanels.open = [&](const fv::PackOpenRequest&) {
        asked << QStringLiteral("open");
        return QStringList();
    };
    model->packPanels.save = [&](const fv::PackSaveRequest&) -> std::optional<QString> {
        asked << QStringLiteral("save");
        return std::nullopt;
    };
    model->packPanels.reveal = [&](const QString& folder) { asked << folder; };
    // Captured by reference and left false, so the question about removing a pack is answered with
    // no.
    bool agree = false;
    model->packPanels.confirm = [&](const fv::ConfirmRequest& request) {
        asked << request.message;
        return agree;
    };

    model->advanced = true;
    const std::vector<QString> all = commands();
    EXPECT_EQ(all.back(), "Packs >");
    EXPECT_EQ(all[all.size() - 2], "---");
    // Belongs to the menu as built by this call. The four triggers below use it without asking for
    // the preset menu again, and later steps fetch it anew.
    const QMenu* packs = submenu(presetMenu(), QStringLiteral("Packs"));
    ASSERT_NE(packs, nullptr);
    EXPECT_EQ(read(*packs), (std::vector<QString>{"Install a Pack…", "Save My Presets as a Pack…",
                                                  "Show Packs in File Manager", "---", "!Remove “Delta”…",
                                                  "!Remove “Cabs”…"}));
    trigger(*packs, QStringLiteral("Install a Pack…"));
    trigger(*packs, QStringLiteral("Save My Presets as a Pack…"));
    trigger(*packs, QStringLiteral("Show Packs in File Manager"));
    trigger(*packs, QStringLiteral("Remove “Cabs”…"));
    // One list for all four commands proves that each reached its own panel, in order and exactly
    // once. Showing the packs must pass the model's pack folder.
    EXPECT_EQ(asked, (QStringList{"open", "save", model->packsFolder(), "Remove the pack “Cabs”?"}));
    EXPECT_EQ(model->packs().size(), 2u); // the player said no

    model->load(presetNamed(QStringLiteral("Mine")));
    // Makes the pictured menu hold both the reset and the delete command.
    change();
    keepPicture(presetMenu(), "preset-menu.png");
    keepPicture(*submenu(presetMenu(), QStringLiteral("Packs")), "packs-menu.png");

    // Without presets of the player's own there is nothing to export.
    model->load(presetNamed(QStringLiteral("Mine")));
    // Deletes whatever preset is current, which is why "Mine" is loaded first.
    model->deleteCurrentPreset();
    EXPECT_EQ(read(*submenu(presetMenu(), QStringLiteral("Packs")))[1], "(Save My Presets as a Pack…)");
}

// One label serves two model fields. The notice is set first and the error second, so the error
// has to push aside a text that is already showing, not just win when both arrive together.
TEST_F(PresetMenuTest, PackMessageShowsTheErrorFirstAndOneClickClearsBoth) {
    fv::PackMessageLabel& label = *presetBar().packMessage();
    EXPECT_TRUE(label.isHidden());
    model->packNotice = QStringLiteral("Installed “Delta”: 1 preset and 0 impulse responses");
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(label.text(), *model->packNotice());
    model->packError = QStringLiteral("x.zip has no presets or impulse responses in it");
    EXPECT_EQ(label.text(), *model->packError());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), fv::Theme::warn());
    QTest::mouseClick(&label, Qt::LeftButton);
    // A single click on the error also clears the notice hidden behind it, so the notice does not
    // come up afterwards. Other kinds of message are cleared one at a time.
    EXPECT_EQ(model->packError(), std::nullopt);
    EXPECT_EQ(model->packNotice(), std::nullopt);
    EXPECT_TRUE(label.isHidden());
}

// Presets and songs files that don't read are said beside the preset bar, one after the other, each
// clicked away on its own.
TEST_F(HeaderBarTest, UnreadablePresetsAndSongsAreSaidWhereThePlayerLooks) {
    // The files have to be in place before a model is built, because it reads them then. The bar
    // and model from SetUp are taken down in their usual order, the broken files are written, and
    // SetUp runs again on the same folder.
    bar.reset();
    model.reset();
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    for (const char* name : {"data/UserPresets.json", "data/Songs.json"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Neither the object nor the array is closed, so this cannot be parsed as JSON. The file
        // is closed and written out at the end of each round, before the model reads it.
        f.write("[{\"id\": 7");
    }
    SetUp();
    ASSERT_TRUE(model->presetError().has_value());
    ASSERT_TRUE(model->songError().has_value());
    fv::PackMessageLabel& label = *presetBar().packMessage();
    settle();
    ASSERT_FALSE(label.isHidden());
    EXPECT_EQ(label.text(), QStringLiteral("Your presets in “UserPresets.json” couldn't be read."));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), fv::Theme::warn());
    keepPicture(*bar, "unreadable-presets.png");

    // Clears the presets' message and no other. The songs' message was waiting behind it and takes
    // over the label.
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(model->presetError(), std::nullopt);
    settle();
    ASSERT_FALSE(label.isHidden());
    EXPECT_EQ(label.text(), QStringLiteral("Your songs in “Songs.json” couldn't be read."));
    keepPicture(*bar, "unreadable-songs.png");
    // A persisting model names the copy it kept, a long name that must still show whole.
    model->presetError = QStringLiteral(
        "Your presets couldn't be read. The file was kept as “UserPresets.unreadable-20261217-104000.json”.");
    settle();
    keepPicture(*bar, "kept-presets.png");
    // The file name cannot be broken at a space, so the label has to be at least as wide as this
    // piece of text for it to stay whole.
    EXPECT_GE(label.width(), label.fontMetrics().horizontalAdvance(
                                 QStringLiteral("“UserPresets.unreadable-20261217-104000.json”.")))
        << "the kept file's name fits on its line";
    // Asks how tall the wrapped text would be at the present width. More than the label's own
    // height would mean that lines are cut off.
    EXPECT_LE(label.heightForWidth(label.width()), label.height()) << "the whole text fits";
    model->presetError = std::nullopt;

    model->packNotice = QStringLiteral("Installed “Delta”: 1 preset and 0 impulse responses");
    EXPECT_EQ(label.text(), *model->songError()) << "a failure stays before a notice";
    // Settings that are not kept come first.
    model->settingsError = QStringLiteral("Couldn't save your settings in “/x/Fretvane.ini”.");
    EXPECT_EQ(label.text(), *model->settingsError());
    // From here each click takes away the message in front and uncovers the next: settings, then
    // songs, then the pack notice, and after the third click the label is hidden.
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(model->settingsError(), std::nullopt);
    EXPECT_EQ(label.text(), *model->songError());
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(label.text(), *model->packNotice());
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_TRUE(label.isHidden());
}

// Settings that are not saved show whatever else the header holds: before a pack error, and in the
// narrowest window with a failure notice and a phone, where the pack error gives way, in two lines cut
// short with the whole text in the tip; everything still inside the bar.
TEST_F(HeaderBarTest, AFailureToSaveTheSettingsShowsWhateverElseTheHeaderHolds) {
    const QString unsaved =
        QStringLiteral("Couldn't save your settings in “/home/sam/.config/Fretvane/Fretvane.ini”.");
    model->state = EngineState::failed(QStringLiteral(
        "Couldn't open Sim Audio Interface for recording: the device is held by another program"));
    // A connected phone takes up room in the header as well, which together with the long failure
    // text leaves none for the pack message.
    model->remoteClients = QStringList{"Pixel"};
    model->packError = QStringLiteral("x.zip has no presets or impulse responses in it");
    bar->resize(1100, HeaderBar::kHeight);
    settle();
    fv::PackMessageLabel& label = *presetBar().packMessage();
    EXPECT_TRUE(label.isHidden()) << "a pack message gives way in a crowded header";
    keepPicture(*bar, "header-crowded.png");

    model->settingsError = unsaved;
    settle();
    ASSERT_FALSE(label.isHidden());
    // The text on the label is shortened, so the tip has to carry the full sentence. It need only
    // begin with it, as more may follow.
    EXPECT_TRUE(label.toolTip().startsWith(unsaved));
    EXPECT_TRUE(label.text().startsWith(QStringLiteral("Couldn't save"))) << label.text().toStdString();
    EXPECT_TRUE(label.text().endsWith(QStringLiteral("…"))) << label.text().toStdString();
    EXPECT_LE(label.heightForWidth(label.width()), label.height()) << "more than its two lines";
    // Gives a widget's right edge in the bar's coordinates. The widgets may sit inside other
    // containers, so their own x would be relative to those and not comparable.
    const auto right = [&](QWidget* w) { return w->mapTo(bar.get(), QPoint(w->width(), 0)).x(); };
    EXPECT_LE(right(bar->settingsButton()), 1100 - int(fv::kHeaderSideMargin));
    // The label must end before the engine notice begins, or the two would overlap.
    EXPECT_LE(right(&label), bar->engineNotice()->mapTo(bar.get(), QPoint(0, 0)).x());
    keepPicture(*bar, "header-settings-unsaved.png");

    QTest::mouseClick(&label, Qt::LeftButton);
    // The click clears the settings error alone. The pack error is still set on the model and
    // stays hidden for lack of room.
    EXPECT_EQ(model->settingsError(), std::nullopt);
    EXPECT_TRUE(label.isHidden()) << "the pack error gives way again";

    // With room, it stands before the pack error, whole.
    model->settingsError = unsaved;
    model->state = EngineState::running();
    model->remoteClients = QStringList{};
    // The width is worked out after the failure and the phone are gone, since the row's need
    // depends on what it holds. The margins on both sides come on top of it.
    bar->resize(bar->fullRowWidth() + 2 * int(fv::kHeaderSideMargin), HeaderBar::kHeight);
    settle();
    ASSERT_FALSE(label.isHidden());
    EXPECT_EQ(label.text(), unsaved);
    keepPicture(*bar, "header-settings-unsaved-wide.png");
}

TEST_F(PresetMenuTest, ArrowsStepThroughThePresets) {
    // A copy, so the expected order stays fixed while the model changes. Factory presets, "Mine"
    // and "Slide" together make at least three, enough for the indices used. The steps go from 1
    // to 2, back to 1 and 0, and then to the last.
    const std::vector<Preset> all = model->presets();
    model->load(all[1]);
    presetBar().nextButton()->click();
    EXPECT_EQ(model->currentPresetID(), all[2].id);
    presetBar().previousButton()->click();
    presetBar().previousButton()->click();
    EXPECT_EQ(model->currentPresetID(), all[0].id);
    presetBar().previousButton()->click(); // round to the end
    EXPECT_EQ(model->currentPresetID(), all.back().id);
}

// ---- The engine notice ----

// What the notice shows: the text of each item, in order.
QStringList shown(const fv::EngineNotice& notice) {
    QStringList out;
    for (QWidget* w : notice.itemWidgets()) {
        // Texts come from buttons and from notice labels. Other kinds of widget in the notice are
        // passed over, so a purely decorative one does not upset the comparison.
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            out << button->text();
        else if (auto* label = qobject_cast<fv::NoticeLabel*>(w))
            out << label->text();
    }
    return out;
}

// One notice is led through all states, each row starting from the model as the last click left
// it. A row lists the texts, names the button to press if there is one, and says which of the two
// remedies the press must bring about.
TEST_F(HeaderBarTest, EngineNoticeForEachStateAndWhatItsButtonDoes) {
    const QString openError = QStringLiteral("Couldn't combine Sim Speakers and Sim Microphone ('!hog').");
    enum class Effect { none, wantsAudio, settings };
    struct Row {
        const char* what;
        EngineState state;
        std::optional<InputOff> inputOff;
        bool droppingOut;
        QStringList texts;
        QString button; // clicked, then `effect` checked
        Effect effect;
    };
    const Row rows[] = {
        {"stopped",
         EngineState::stopped(),
         std::nullopt,
         false,
         {"Turn Audio On"},
         "Turn Audio On",
         Effect::wantsAudio},
        {"running quietly", EngineState::running(), std::nullopt, false, {}, {}, Effect::none},
        {"no input chosen", EngineState::running(), InputOff::chosen, false, {}, {}, Effect::none},
        {"breaking up",
         EngineState::running(),
         std::nullopt,
         true,
         {"The sound is breaking up"},
         "The sound is breaking up",
         Effect::settings},
        {"input won't open, and dropouts",
         EngineState::running(),
         InputOff::noPermission,
         true,
         {openError, "The sound is breaking up"},
         {},
         Effect::none},
        {"failed",
         EngineState::failed(QStringLiteral("Audio device disconnected.")),
         std::nullopt,
         false,
         {"Audio device disconnected.", "Retry"},
         "Retry",
         Effect::wantsAudio},
        {"needs permission",
         EngineState::needsPermission(),
         std::nullopt,
         false,
         {"Fretvane needs microphone access to hear your guitar", "Open Settings"},
         "Open Settings",
         Effect::settings},
    };
    fv::EngineNotice& notice = *bar->engineNotice();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears what the previous row's button asked for. It comes before the state is set
        // because stopping the audio may itself change the state. Without it, the wish for audio
        // left by Retry would make the permission row fail.
        model->stopAudio();
        model->showAudioSettings = false;
        model->state = row.state;
        model->inputOff = row.inputOff;
        // The error text goes with an input that would not open. For an input the player switched
        // off there is none, and the notice must stay quiet.
        model->inputError = row.inputOff == InputOff::noPermission ? std::optional(openError) : std::nullopt;
        model->meters.droppingOut = row.droppingOut;
        EXPECT_EQ(shown(notice), row.texts);
        // With nothing to say the whole notice is hidden, not just empty, so it takes no room in
        // the row.
        EXPECT_EQ(notice.isHidden(), row.texts.isEmpty());
        if (row.button.isEmpty()) continue;
        for (QWidget* w : notice.itemWidgets())
            if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->text() == row.button)
                button->click();
        // Both flags are compared for each pressed button, so one that did its own job and the
        // other one's too would fail.
        EXPECT_EQ(model->wantsAudio, row.effect == Effect::wantsAudio);
        EXPECT_EQ(model->showAudioSettings(), row.effect == Effect::settings);
    }
    model->stopAudio(); // the start the last click asked for never runs
}

// ---- Header buttons, badges and the page switch ----

TEST_F(HeaderBarTest, HeaderButtonsBadgesAndPageSwitchFollowTheModel) {
    auto* chords = bar->chordsButton();
    auto* tuner = bar->tunerButton();
    auto* settings = bar->settingsButton();
    // Fixes the starting point, so the first click below is sure to open the chord book and the
    // second to close it.
    model->chordBook.visible = false;
    chords->click();
    EXPECT_TRUE(model->chordBook.visible());
    EXPECT_TRUE(chords->isActive());
    chords->click();
    EXPECT_FALSE(model->chordBook.visible());
    tuner->click();
    EXPECT_TRUE(model->showTuner());
    EXPECT_TRUE(tuner->isActive());
    tuner->click();
    EXPECT_FALSE(model->showTuner());
    settings->click();
    settings->click(); // only ever opens
    EXPECT_TRUE(model->showAudioSettings());
    EXPECT_EQ(settings->toolTip(), "Settings (Ctrl+,)");

    model->chordBook.lyricsVisible = false;
    // Choosing the page that is already showing must leave it as it is. A plain toggle would fail
    // here.
    bar->pageSwitch()->toneButton()->click();
    EXPECT_FALSE(model->chordBook.lyricsVisible());
    bar->pageSwitch()->songButton()->click();
    EXPECT_TRUE(model->chordBook.lyricsVisible());
    EXPECT_TRUE(bar->pageSwitch()->songButton()->isChecked());

    auto* meeting = bar->meetingBadge();
    EXPECT_TRUE(meeting->isHidden());
    model->meetingMode = true;
    EXPECT_FALSE(meeting->isHidden());
    meeting->click();
    EXPECT_TRUE(model->showMeeting());

    auto* remote = bar->remoteIndicator();
    EXPECT_TRUE(remote->isHidden());
    // Two names show that the tip joins all connected devices and not just the first.
    model->remoteClients = QStringList{"A", "B"};
    EXPECT_FALSE(remote->isHidden());
    EXPECT_EQ(remote->toolTip(), "Controlled from A, B");
}

// ---- Full and compact ----

TEST_F(HeaderBarTest, TheFullRowGivesWayToTheCompactOneBelowItsFit) {
    model->songs = {song("A-1", "Blues in A")};
    model->currentSongID = QStringLiteral("A-1");
    model->chordBook.visible = true;
    model->state = EngineState::stopped();
    settle();

    // The narrowest width at which the full row fits, measured after the texts and the notice have
    // settled. It is the boundary itself: the full layout is expected here and the compact one a
    // single pixel below.
    const int fit = bar->fullRowWidth() + 2 * int(fv::kHeaderSideMargin);
    bar->resize(fit, HeaderBar::kHeight);
    settle();
    EXPECT_EQ(bar->layoutShown(), HeaderLayout::full);
    for (const fv::HeaderButton* b : {bar->chordsButton(), bar->tunerButton(), bar->settingsButton()}) {
        EXPECT_TRUE(b->isTitled());
        // With a title the buttons grow in width but keep the height of 30. In the compact row
        // they are squares of 30 by 30.
        EXPECT_GT(b->width(), 30);
        EXPECT_EQ(b->height(), 30);
    }
    EXPECT_EQ(bar->chordsButton()->text(), "Chords");
    // Nothing squeezed: every item at its natural width, the notice's pill whole.
    EXPECT_EQ(bar->songMenu()->width(), bar->songMenu()->sizeHint().width());
    EXPECT_EQ(bar->presetBar()->width(), bar->presetBar()->sizeHint().width());
    // The button's geometry is relative to its parent, so the parent's position is added before
    // comparing with the inner edge of the margin.
    EXPECT_LE(bar->settingsButton()->geometry().right() + bar->settingsButton()->parentWidget()->x(),
              fit - int(fv::kHeaderSideMargin));
    keepPicture(*bar, "header-full.png");

    bar->resize(fit - 1, HeaderBar::kHeight);
    settle();
    EXPECT_EQ(bar->layoutShown(), HeaderLayout::compact);
    for (const fv::HeaderButton* b : {bar->chordsButton(), bar->tunerButton(), bar->settingsButton()}) {
        EXPECT_FALSE(b->isTitled());
        EXPECT_EQ(b->size(), QSize(30, 30));
    }
    EXPECT_TRUE(bar->chordsButton()->isActive()); // everything else stays the same
    EXPECT_EQ(bar->songMenu()->text(), "Blues in A");

    // A notice that goes away gives the room back.
    model->state = EngineState::running();
    settle();
    EXPECT_EQ(bar->layoutShown(), HeaderLayout::full);

    // The narrowest window with a failure, a pack message and a phone: all of it still inside the bar.
    model->state = EngineState::failed(QStringLiteral(
        "Couldn't open Sim Audio Interface for recording: the device is held by another program"));
    model->remoteClients = QStringList{"Pixel"};
    model->packError = QStringLiteral("x.zip has no presets or impulse responses in it");
    bar->resize(1100, HeaderBar::kHeight);
    settle();
    EXPECT_EQ(bar->layoutShown(), HeaderLayout::compact);
    const auto right = [&](QWidget* w) { return w->mapTo(bar.get(), QPoint(w->width(), 0)).x(); };
    EXPECT_LE(right(bar->settingsButton()), 1100 - int(fv::kHeaderSideMargin));
    // The preset bar must end at least 14 short of the notice, so the two keep a gap even in the
    // tightest case.
    EXPECT_LE(right(bar->presetBar()) + 14, bar->engineNotice()->x());
    keepPicture(*bar, "header-compact.png");

    model->meetingMode = true;
    // Measured again with everything showing at once, failure, phone, message and meeting badge,
    // so a crowded header can still use the full layout if the window is wide enough.
    bar->resize(bar->fullRowWidth() + 2 * int(fv::kHeaderSideMargin), HeaderBar::kHeight);
    settle();
    EXPECT_EQ(bar->layoutShown(), HeaderLayout::full);
    keepPicture(*bar, "header-wide-busy.png");
}

// ---- In the window, and in other languages ----

TEST_F(HeaderBarTest, TheWindowShowsTheHeaderAndLendsTheModelItsFilePanels) {
    // The functions start empty. This makes the check inside the block meaningful, since it must
    // be the window that fills them.
    EXPECT_FALSE(model->packPanels.open);
    {
        // The window lives in a block of its own, so its destructor runs at the closing brace
        // while the model carries on.
        fv::MainWindow window(*model);
        EXPECT_NE(qobject_cast<HeaderBar*>(window.content()->panel(QStringLiteral("HeaderBar"))), nullptr);
        EXPECT_TRUE(model->packPanels.open && model->packPanels.save && model->packPanels.confirm &&
                    model->packPanels.reveal && model->openPanel);
    }
    // Nothing reaches a window that is gone.
    EXPECT_FALSE(model->packPanels.open || model->packPanels.confirm || model->openPanel);
}

TEST_F(HeaderBarTest, TextsReadInTheChosenLanguage) {
    struct Row {
        const char* language;
        QString noSong;
        QString save;
        QString factory;
    };
    const Row rows[] = {{"ja", "曲なし", "別名で保存…", "[ファクトリー]"},
                        {"zh-Hans", "无歌曲", "另存为…", "[出厂]"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        ASSERT_TRUE(fv::installTranslations(QString::fromLatin1(row.language)));
        // Built after the language is installed, so its texts are made in that language. The
        // fixture's bar was made earlier and is not used here.
        HeaderBar translated(*model);
        EXPECT_EQ(translated.songMenu()->text(), row.noSong);
        // This bar is never shown or opened, so its menu is filled by hand before it is read.
        translated.presetBar()->rebuildMenu();
        const std::vector<QString> menu = read(*translated.presetBar()->menu());
        EXPECT_EQ(menu.front(), row.factory);
        EXPECT_NE(std::find(menu.begin(), menu.end(), row.save), menu.end());
    }
    // Translations hold for the whole application, and this fixture's SetUp does not reset them.
    // The other tests here compare with English texts, so the source language has to be put back.
    fv::installTranslations(QStringLiteral("none"));
}

} // namespace

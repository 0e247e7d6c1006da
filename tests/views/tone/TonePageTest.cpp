// The tone page on a silent model: tiles that load their preset, the sections a player with or without
// presets of their own and packs sees, the one reverb knob's rule as a drag and a double click make it,
// the card's keeping row and dimmed amp knobs, the tile grid at several widths, and the rig face that
// shrinks the rig to fit while its controls keep working.
#include "ModelTestSupport.h"

#include "KitFixture.h"
#include "core/Localization.h"
#include "kit/FocusRing.h"
#include "kit/Knob.h"
#include "rig/OffLook.h"
#include "rig/PedalRow.h"
#include "rig/TonePageLayout.h"
#include "rig/ToneSummary.h"
#include "tone/CurrentTone.h"
#include "tone/PageBarButton.h"
#include "tone/ReverbKnob.h"
#include "tone/TileFlowLayout.h"
#include "tone/TonePage.h"
#include "tone/ToneTile.h"
#include "tone/ToneView.h"
#include "window/ContentSize.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace fv;

// Google Test builds a new fixture for each test, so a preset saved or a switch turned in one test
// is gone in the next. Tests make their widgets as locals over `*model`, and locals die before the
// fixture does, so a widget never outlives the model it watches.
class TonePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes Google Test skip the test body, so no test goes on to
        // dereference the model that would still be null.
        ASSERT_TRUE(dir.isValid());
        AppServices s;
        s.createEngine = [] { return test::sharedEngine(); };
        // Settings, data and music all get paths under the temporary folder, which keeps a test
        // off the player's own files and gives it an empty start.
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
    }

    // Both helpers dereference what `param` returns without a check, so the key must name a known
    // parameter. Values are read straight from the model, which lets a test compare what a widget
    // shows with what is really stored.
    float value(const char* key) { return model->param(QString::fromLatin1(key))->value(); }
    void set(const char* key, float v) { model->set(model->param(QString::fromLatin1(key))->info.id, v); }

    // The id is built from the name, "Mine 0" becoming "user:Mine 0", so two presets meant to be
    // distinct need different names.
    static Preset userPreset(const QString& name) {
        return Preset{
            QStringLiteral("user:") + name, name, {{QStringLiteral("amp.model"), 5.0f}}, std::nullopt};
    }
    // Builds a pack in memory; its folder is just a string and nothing is written to disk. Asking
    // for 3 presets of "Desert Tones" gives ids "pack:Desert Tones:0" to "pack:Desert Tones:2".
    // Asking for 0 gives a pack that holds one impulse response instead, the kind that should get
    // no section of its own.
    static TonePack pack(const QString& name, int presets) {
        TonePack p;
        p.id = name;
        p.name = name;
        p.folder = QStringLiteral("/packs/") + name;
        for (int i = 0; i < presets; ++i)
            p.presets.push_back(Preset{QStringLiteral("pack:%1:%2").arg(name).arg(i),
                                       QStringLiteral("%1 %2").arg(name).arg(i),
                                       {},
                                       std::nullopt});
        if (presets == 0) p.irs.push_back(PackIR{QStringLiteral("Room"), QStringLiteral("/packs/room.wav")});
        return p;
    }

    // Members are destroyed in reverse order, so the model goes first and the folder its paths
    // point into is removed last. Keep `dir` above `model`.
    QTemporaryDir dir;
    // Declared with its initializer so that it exists before SetUp hands it to the services.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::unique_ptr<AppModel> model;
};

TEST_F(TonePageTest, ClickingATileLoadsItsPresetAndHighlightsIt) {
    ToneView view(*model, false);
    view.resize(1088, 1400);
    view.show();
    const std::vector<ToneTile*> tiles = view.tiles();
    // A new model has no player presets and no packs, so the tiles must match the factory list one
    // for one. The assertion also stops the test before tile 4 is picked from a list of the wrong
    // length.
    ASSERT_EQ(tiles.size(), model->factoryPresets().size());
    ToneTile* tile = tiles[4];
    // A copy, so the expected values below stay put whatever the click does to the tile.
    const Preset preset = tile->preset();
    // If this preset were already the current one, the click could do nothing and the checks after
    // it would still pass.
    ASSERT_NE(model->currentPresetID(), std::optional<QString>(preset.id));

    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
    EXPECT_EQ(model->currentPresetID(), std::optional<QString>(preset.id));
    // Stored keys that the model doesn't know, or that are not marked as belonging to presets, are
    // passed over; the rest must have reached the live model unchanged.
    for (const auto& [key, stored] : preset.values) {
        const ParamValue* p = model->param(key);
        if (p && p->info.inPresets) {
            EXPECT_FLOAT_EQ(p->value(), stored) << key.toStdString();
        }
    }
    EXPECT_FALSE(model->isModified());
    for (ToneTile* t : tiles)
        EXPECT_EQ(t->isChecked(), t == tile) << t->preset().name.toStdString();

    // Editing the sound keeps the tile highlighted; it still tells the stored sound while the card tells
    // the live one.
    set("amp.on", 0);
    // Switching the amp off changes the live sound but not the current preset's id. The tile's
    // text is therefore compared with a summary made from the stored preset, while the card's text
    // must already begin with "No amp".
    EXPECT_TRUE(tile->isChecked());
    EXPECT_EQ(tile->summaryText(), ToneSummary(preset).text());
    EXPECT_TRUE(view.currentTone()->summaryText().startsWith(LK(QStringLiteral("No amp"))));
    // A second click on the current tile brings its stored sound back.
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
    EXPECT_TRUE(tile->isChecked());
    EXPECT_FALSE(model->isModified());
}

TEST_F(TonePageTest, SectionsFollowUserPresetsAndPacks) {
    struct Case {
        const char* what;
        int userPresets;
        std::vector<TonePack> packs;
        QStringList headings;
        // Expected number of tiles in each shown section, in the same order as the headings.
        std::vector<size_t> tiles;
    };
    const size_t factory = model->factoryPresets().size();
    // The third case holds the rule about packs: "Rooms" has impulse responses alone and yields
    // neither a heading nor a grid, while "Desert Tones" yields both and comes after the factory
    // section.
    const std::vector<Case> cases{
        {"nothing of the player's", 0, {}, {QStringLiteral("FACTORY")}, {factory}},
        {"one preset of their own",
         1,
         {},
         {QStringLiteral("MY PRESETS"), QStringLiteral("FACTORY")},
         {1, factory}},
        {"a pack with presets and one of impulse responses only",
         2,
         {pack(QStringLiteral("Rooms"), 0), pack(QStringLiteral("Desert Tones"), 3)},
         {QStringLiteral("MY PRESETS"), QStringLiteral("FACTORY"), QStringLiteral("DESERT TONES")},
         {2, factory, 3}},
    };
    // One view lives through all three cases, so sections have to appear and change in a view that
    // is already showing, not just in a freshly built one.
    ToneView view(*model, true);
    view.resize(1088, 800);
    view.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from the factory presets and not from the model's present list, so the
        // player presets of the previous case don't pile up: the third case ends with 2 of them,
        // not 3.
        std::vector<Preset> presets = model->factoryPresets();
        for (int i = 0; i < c.userPresets; ++i)
            presets.push_back(userPreset(QStringLiteral("Mine %1").arg(i)));
        model->packs = c.packs;
        model->presets = presets;
        // No events are processed between the assignments and this check, so the view has to
        // rebuild its sections at once when the model changes.
        EXPECT_EQ(view.sectionHeadings(), c.headings);
        std::vector<size_t> counts;
        // `findChildren` also returns widgets in hidden sections, so a grid counts only when its
        // section isn't hidden. The sizes are compared in the order the grids are found, which has
        // to be the order of the headings.
        for (QWidget* grid : view.findChildren<QWidget*>(QStringLiteral("grid")))
            if (!grid->parentWidget()->isHidden()) counts.push_back(size_t(grid->layout()->count()));
        EXPECT_EQ(counts, c.tiles);
    }
}

TEST_F(TonePageTest, SavingTheFirstPresetOfYourOwnAddsMyPresetsAboveFactory) {
    ToneView view(*model, true);
    view.show();
    EXPECT_EQ(view.sectionHeadings(), QStringList{QStringLiteral("FACTORY")});
    // Saving also makes the new preset the current one, which is why its tile is expected to be
    // checked at the end without a click.
    model->savePreset(QStringLiteral("Late Night"));
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(view.sectionHeadings(), (QStringList{QStringLiteral("MY PRESETS"), QStringLiteral("FACTORY")}));
    // `front()` on an empty vector is undefined, so the test has to stop here if there are no
    // tiles.
    ASSERT_FALSE(view.tiles().empty());
    EXPECT_EQ(view.tiles().front()->preset().name, QStringLiteral("Late Night"));
    EXPECT_TRUE(view.tiles().front()->isChecked());
}

TEST_F(TonePageTest, TranslatedHeadingsShowAsTranslated) {
    struct English {
        // Translations are installed for the whole process. Undoing that in a destructor works
        // even when an assertion leaves the test early, so later tests don't find Japanese text.
        // The guard is declared before the view, so the view is destroyed first.
        ~English() { installTranslations(QStringLiteral("none")); }
    } restore;
    ASSERT_TRUE(installTranslations(QStringLiteral("ja")));
    // Without a preset of the player's own there would be no MY PRESETS heading to check. Preset
    // and language are both in place before the view is built.
    model->savePreset(QStringLiteral("Late Night"));
    ToneView view(*model, true);
    EXPECT_EQ(view.sectionHeadings(),
              (QStringList{QStringLiteral("マイプリセット"), QStringLiteral("ファクトリー")}));
    EXPECT_EQ(view.findChild<PageBarButton*>(QStringLiteral("editRig"))->text(),
              QStringLiteral("リグを編集"));
    set("reverb.on", 0);
    EXPECT_EQ(view.currentTone()->reverbKnob()->valueText(), QStringLiteral("オフ"));
}

// A tile's summary in Chinese or Japanese wraps only after a dot, never inside a word ("リバー / ブ").
TEST_F(TonePageTest, TranslatedSummariesWrapOnlyBetweenTheirItems) {
    struct English {
        // Runs once, after both languages, and also when an assertion ends the loop early.
        ~English() { installTranslations(QStringLiteral("none")); }
    } restore;
    for (const char* code : {"ja", "zh-Hans"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(installTranslations(QString::fromLatin1(code)));
        for (const Preset& preset : model->factoryPresets()) {
            const ToneSummary summary(preset);
            const QString line = summaryLine(summary);
            SCOPED_TRACE(line.toStdString());
            QString shown = line;
            // U+2060 is the word joiner, an invisible character that forbids a line break where it
            // stands. With the joiners taken out, the line must be exactly the items joined by a
            // no-break space, a middle dot and an ordinary space, so the joiners are the only
            // thing added.
            shown.remove(QChar(0x2060));
            EXPECT_EQ(shown, summary.items.join(QStringLiteral("\u00A0\u00B7 ")));
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
            int count = 0;
            // The finder starts at 0 and returns -1 when it runs out. Position 0 and the end of
            // the text are left out, so what remains are the places where the line could really
            // wrap.
            for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < line.size();
                 at = breaks.toNextBoundary()) {
                ++count;
                // The no-break space ties the dot to the item before it, so an allowed break has
                // the dot and its space on its left and the next item on its right.
                EXPECT_TRUE(line.left(at).endsWith(QStringLiteral("\u00B7 "))) << at;
            }
            // Counting catches the opposite mistake, a line that can't wrap at all. Four items
            // have three dots between them and must allow exactly three breaks.
            EXPECT_EQ(count, summary.items.size() - 1);
        }
    }
}

TEST_F(TonePageTest, ReverbKnobSwitchesTheReverbAndKeepsTheMix) {
    // One knob serves all the cases, so it also has to follow the changes that the loop makes
    // directly in the model.
    ReverbKnob knob(*model);
    knob.show();
    const QPointF face = knob.faceRect().center();
    struct Case {
        const char* what;
        float on, mix;
        // The actions capture the knob and the face point by reference and run later, inside the
        // loop, once the case's starting values are in the model.
        std::function<void()> act;
        float wantOn, wantMix;
        const char* text;
    };
    const std::vector<Case> cases{
        {"one move far down switches it off and keeps the mix", 1, 0.4f,
         [&] {
             // The knob's full range is 180 points of travel. A single move of 150 asks for 0.4 -
             // 150/180, about -0.43, which is below the floor: the reverb goes off and no lower
             // mix is ever stored.
             test::drag(&knob, face, {0, 150}, 1);
         },
         0, 0.4f, "Off"},
        {"a slow drag down leaves the mix at its last step above the floor", 1, 0.4f,
         [&] {
             // The same distance in ten moves of 15 points. After four moves the mix is 0.4 -
             // 60/180, about 0.067; the fifth would give 0.4 - 75/180, below zero, so the reverb
             // goes off and 0.067 is what stays stored.
             test::drag(&knob, face, {0, 150}, 10);
         },
         0, float(0.4 - 60.0 / 180), "Off"},
        {"a double click brings it back at the default mix", 0, 0.4f,
         [&] { QTest::mouseDClick(&knob, Qt::LeftButton, Qt::NoModifier, face.toPoint()); }, 1, 0.25f, "25%"},
        {"dragging up 90 points from off gives half", 0, 0.4f,
         [&] {
             // From off, the drag counts from zero and not from the stored mix: 90/180 gives 0.5,
             // where starting at 0.4 would have given 0.9.
             test::drag(&knob, face, {0, -90});
         },
         1, 0.5f, "50%"},
        {"a shift drag is five times finer", 1, 0.5f,
         [&] {
             // With Shift, 90 points count as 18, and 18/180 adds 0.1 to the starting 0.5.
             test::drag(&knob, face, {0, -90}, 10, Qt::ShiftModifier);
         },
         1, 0.6f, "60%"},
        {"right counts half as much as up", 1, 0.2f,
         [&] {
             // 36 points to the right count as 18 upward, which adds 0.1 to the starting 0.2.
             test::drag(&knob, face, {36, 0});
         },
         1, 0.3f, "30%"},
        {"a tiny mix with the reverb on reads 0%", 1, 0.004f, [] {}, 1, 0.004f, "0%"},
        {"the down key from 3% goes below the floor", 1, 0.03f, [&] { QTest::keyClick(&knob, Qt::Key_Down); },
         0, 0.03f, "Off"},
        {"a drag starting beside the face does nothing", 1, 0.4f,
         [&] {
             // This point lies near the knob widget's lower left corner, outside the round face.
             // The press must not start a drag, so both values stay as they were.
             test::drag(&knob, QPointF(2, knob.height() - 2), {0, 150});
         },
         1, 0.4f, "40%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set("reverb.mix", c.mix);
        set("reverb.on", c.on);
        // The two parameters are set before the action and checked after it as a pair, because the
        // one knob writes both: going below the floor turns `reverb.on` off and leaves
        // `reverb.mix` alone.
        c.act();
        EXPECT_FLOAT_EQ(value("reverb.on"), c.wantOn);
        EXPECT_NEAR(value("reverb.mix"), c.wantMix, 1e-4);
        // "Off" and "0%" are different states. A mix of 0.004 rounds to 0% while the reverb is
        // still on, so the text has to follow the switch and not the rounded mix.
        EXPECT_EQ(knob.valueText(), QString::fromLatin1(c.text));
        // A drag that has ended must leave no dragging state behind, or the next case would start
        // in the middle of one.
        EXPECT_FALSE(knob.isDragging());
    }
}

TEST_F(TonePageTest, ReverbKnobIsOneElementThatStepsByFivePercent) {
    ReverbKnob knob(*model);
    set("reverb.mix", 0.25f);
    set("reverb.on", 1);
    // Qt caches this interface and owns it, so the test doesn't delete it.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&knob);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Reverb"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("25%"));
    // No children: a screen reader meets one control with a name and a value, not a separate
    // switch and mix.
    EXPECT_EQ(element->childCount(), 0);
    ASSERT_NE(element->actionInterface(), nullptr);
    element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("30%"));
    set("reverb.mix", 0.04f);
    // A step down from 4% would land at -1%, below the floor, so the reverb goes off as it does
    // with the mouse, and the mix of 0.04 is kept for the next time.
    element->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("Off"));
    EXPECT_NEAR(value("reverb.mix"), 0.04f, 1e-6);
}

TEST_F(TonePageTest, CardKeepsResetsAndDimsTheAmpKnobs) {
    // A copy, used to check the name on the card and in the reset tooltip after the model has
    // changed.
    const Preset factory = model->factoryPresets().at(1);
    model->load(factory);
    CurrentTone card(*model);
    card.resize(900, 160);
    card.show();
    EXPECT_EQ(card.nameText(), factory.name);
    EXPECT_FALSE(card.showsEdited());
    EXPECT_TRUE(card.findChild<QWidget*>(QStringLiteral("keeping"))->isHidden());

    set("amp.gain", 9);
    EXPECT_TRUE(card.showsEdited());
    // A changed factory preset can be saved under a new name or reset, but not overwritten, so
    // plain Save stays hidden. `isVisibleTo` asks whether the button would show if the card did,
    // so the answer doesn't depend on the card's own window.
    EXPECT_TRUE(card.saveAsButton()->isVisibleTo(&card));
    EXPECT_FALSE(card.saveButton()->isVisibleTo(&card));
    EXPECT_TRUE(card.resetButton()->isVisibleTo(&card));
    EXPECT_TRUE(card.resetButton()->toolTip().contains(factory.name));

    // The button just makes the model emit `showSaveAs`; the card itself saves nothing, so the
    // preset is still modified when Reset is clicked next.
    QSignalSpy asked(model.get(), &AppModel::showSaveAs);
    card.saveAsButton()->click();
    EXPECT_EQ(asked.count(), 1);

    card.resetButton()->click();
    EXPECT_FALSE(model->isModified());
    EXPECT_FALSE(card.showsEdited());
    EXPECT_TRUE(card.findChild<QWidget*>(QStringLiteral("keeping"))->isHidden());

    // With the amp off its knobs fade, let the pointer through to the explaining tooltip, and take no drag.
    set("amp.on", 0);
    // The card keeps its amp knobs in place when the amp is off. The tooltip belongs to the
    // container and not to the knobs, so the knobs must let mouse events pass through for the
    // pointer to reach it; both are undone when the amp comes back on.
    EXPECT_FALSE(card.ampKnobsEnabled());
    EXPECT_FALSE(card.ampKnobs()->toolTip().isEmpty());
    auto* gain = card.ampKnobs()->findChildren<Knob*>().front();
    EXPECT_TRUE(gain->testAttribute(Qt::WA_TransparentForMouseEvents));
    set("amp.on", 1);
    EXPECT_TRUE(card.ampKnobsEnabled());
    EXPECT_TRUE(card.ampKnobs()->toolTip().isEmpty());
    EXPECT_FALSE(gain->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A song open: the changes are kept with it, so no "edited" mark.
    Song song;
    song.id = "0B0E2C7A-1111-4222-8333-444455556666";
    song.name = "Harbour Lights";
    // The list gets the song before its id becomes current, so the current id never names a song
    // the list doesn't hold.
    model->songs = std::vector<Song>{song};
    model->currentSongID = QString::fromStdString(song.id);
    set("amp.gain", 2);
    // Without a song, a gain change like this one brings up the edited mark, as the first part of
    // the test shows.
    EXPECT_FALSE(card.showsEdited());
    EXPECT_TRUE(card.songLabel()->isVisibleTo(&card));
    EXPECT_TRUE(card.songLabelText().contains(QStringLiteral("Harbour Lights")));
}

TEST_F(TonePageTest, FlowLayoutPlacesTilesWithoutOverlap) {
    // The widths run from a single tile at its narrowest, 178, up to 1600, with values in between
    // that don't divide evenly into columns.
    for (int width : {178, 260, 380, 575, 908, 1132, 1600}) {
        SCOPED_TRACE(width);
        QWidget grid;
        auto* flow = new TileFlowLayout(&grid);
        std::vector<QWidget*> tiles;
        for (int i = 0; i < 13; ++i) {
            auto* tile = new QWidget(&grid);
            // Every third tile is taller, so rows hold mixed heights and a layout that assumed one
            // height for all would overlap or come out too short.
            tile->setFixedHeight(i % 3 == 0 ? 70 : 50);
            flow->addWidget(tile);
            tiles.push_back(tile);
        }
        // The grid is given exactly the height the layout promises for this width. The check of
        // each tile's bottom edge then proves that the promise and the actual placing agree.
        const int height = flow->heightForWidth(width);
        grid.resize(width, height);
        grid.show();
        // Places the tiles now, without waiting for the event loop to deliver a layout request.
        flow->activate();
        const TileGrid fit = TileGrid::fitting(width);
        for (size_t i = 0; i < tiles.size(); ++i) {
            const QRect r = tiles[i]->geometry();
            EXPECT_GE(r.left(), 0);
            EXPECT_LE(r.right(), width - 1);
            EXPECT_LE(r.bottom(), height - 1);
            // The width limits decide how many columns are possible. At 380 points two tiles fit,
            // since 2 x 178 + 10 is 366, but three would need 554.
            EXPECT_GE(r.width(), 178);
            EXPECT_LE(r.width(), 280);
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(tiles[j]->geometry())) << i << " over " << j;
            // In order, row by row, 10 points apart.
            const size_t column = i % size_t(fit.columns);
            if (column > 0) {
                EXPECT_EQ(r.top(), tiles[i - 1]->geometry().top());
                // `QRect::right()` is the last point inside the rectangle, hence the extra 1. A
                // tile from 0 to 177 followed by one starting at 188 gives 188 - 177 - 1, a gap of
                // 10.
                EXPECT_GE(r.left() - tiles[i - 1]->geometry().right() - 1, 10);
            } else if (i > 0) {
                EXPECT_EQ(r.left(), 0);
                // Compared with the last tile of the row above, which may be shorter than the
                // tallest one there. The gap can therefore exceed 10, and the check is a lower
                // bound.
                EXPECT_GE(r.top() - tiles[i - 1]->geometry().bottom() - 1, 10);
            }
        }
    }
}

TEST_F(TonePageTest, TilesStayApartAndInsideTheWindowAtItsSizes) {
    for (QSize size : {fv::ContentSize::kDefault, fv::ContentSize::kMinimum}) {
        SCOPED_TRACE(size.width());
        MainWindow window(*model);
        model->chordBook.lyricsVisible = false;
        // The page must be showing the browser, otherwise `toneView()` is null. Model state
        // carries over from one pass to the next, so it is set again for each window.
        model->showsFullRig = false;
        fv::ContentSize::apply(window, size);
        window.show();
        auto* page = qobject_cast<QWidget*>(window.content()->panel(QStringLiteral("TonePage")));
        ASSERT_NE(page, nullptr);
        ToneView* view = static_cast<TonePage*>(page)->toneView();
        ASSERT_NE(view, nullptr);
        // Lets the window finish its layout; before that the tiles' positions mean nothing.
        QCoreApplication::processEvents();
        const QWidget* viewport = view->scrollArea()->viewport();
        const std::vector<ToneTile*> tiles = view->tiles();
        ASSERT_FALSE(tiles.empty());
        for (size_t i = 0; i < tiles.size(); ++i) {
            // Tiles sit several widgets deep, so they are mapped into the viewport before being
            // compared. No bottom limit is checked, because the browser may scroll down.
            const QRect r(tiles[i]->mapTo(viewport, QPoint(0, 0)), tiles[i]->size());
            EXPECT_GE(r.left(), 0);
            EXPECT_LE(r.right(), viewport->width() - 1);
            EXPECT_GE(r.height(), ToneTile::tileHeight());
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(QRect(tiles[j]->mapTo(viewport, QPoint(0, 0)), tiles[j]->size())));
        }
        // The card's knobs stand inside the card.
        const CurrentTone* card = view->currentTone();
        const QRect knobs(card->reverbKnob()->mapTo(card, QPoint(0, 0)), card->reverbKnob()->size());
        EXPECT_TRUE(card->rect().contains(knobs));
        window.hide();
    }
}

TEST_F(TonePageTest, PageSwitchesBetweenTheBrowserAndTheRig) {
    TonePage page(*model);
    page.resize(1088, 800);
    page.show();
    ASSERT_NE(page.toneView(), nullptr);
    EXPECT_TRUE(page.toneView()->scrolls());

    QTest::mouseClick(page.toneView()->findChild<PageBarButton*>(QStringLiteral("editRig")), Qt::LeftButton);
    EXPECT_TRUE(model->showsFullRig());
    // The page swaps its two faces by way of the event loop. Afterwards the test asks for
    // `toneView()` and `rigArea()` again and doesn't reuse an earlier pointer, since the face that
    // isn't shown reads as null.
    QCoreApplication::processEvents();
    EXPECT_EQ(page.toneView(), nullptr);
    ASSERT_NE(page.rigArea(), nullptr);

    // The bar names the current preset, or "Untitled" for one that is gone.
    model->load(model->factoryPresets().at(2));
    EXPECT_EQ(page.rigBarName(), model->factoryPresets().at(2).name);
    // No preset has this id, as when the pack that held it has been removed, so the bar must fall
    // back and not keep the old name.
    model->currentPresetID = QStringLiteral("pack:gone:0");
    EXPECT_EQ(page.rigBarName(), LK(QStringLiteral("Untitled")));

    // The same button stays through the toggle and changes its text and symbol, so one pointer
    // serves both states.
    PageBarButton* pedals = page.pedalsButton();
    EXPECT_EQ(pedals->text(), PedalsButton::forShowingAll(false).title);
    pedals->click();
    EXPECT_TRUE(model->showsAllPedals());
    EXPECT_EQ(pedals->text(), PedalsButton::forShowingAll(true).title);
    EXPECT_EQ(pedals->symbol(), QStringLiteral("rectangle.compress.vertical"));

    QTest::mouseClick(page.findChild<PageBarButton*>(QStringLiteral("presets")), Qt::LeftButton);
    EXPECT_FALSE(model->showsFullRig());
    QCoreApplication::processEvents();
    EXPECT_NE(page.toneView(), nullptr);
}

TEST_F(TonePageTest, RigShrinksToFitButNeverBelowTheFloorAndScrollsBeyond) {
    // A rig of 960 x 568 measures 1000 x 600 with its padding.
    struct Case {
        QSize area;
        double scale;
        bool scrollsDown, scrollsAcross;
    };
    // The scale is the smallest of 1, width/1000 and height/600, held at 0.72 or above. An area of
    // 1200 x 540 gives 540/600, or 0.9. An area of 800 x 300 would give 0.5 and stops at 0.72,
    // where the rig is 720 x 432: too tall for 300 but not too wide for 800. At 600 wide it is too
    // wide as well.
    const std::vector<Case> cases{
        {{1400, 900}, 1.0, false, false}, {{800, 700}, 0.8, false, false}, {{800, 500}, 0.8, false, false},
        {{1200, 540}, 0.9, false, false}, {{800, 300}, 0.72, true, false}, {{600, 300}, 0.72, true, true},
    };
    for (const Case& c : cases) {
        // Packs both sides into one number for the failure message: 800 x 300 reads as 8000300.
        SCOPED_TRACE(c.area.width() * 10000 + c.area.height());
        auto* rig = new QWidget;
        rig->setFixedSize(960, 568);
        auto* button = new QPushButton(QStringLiteral("Tap"), rig);
        button->setGeometry(900, 500, 50, 50);
        RigArea area(rig);
        area.resize(c.area);
        area.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(area.rigSize(), QSize(1000, 600));
        EXPECT_NEAR(area.scale(), c.scale, 1e-9);
        EXPECT_EQ(area.verticalScrollBar()->maximum() > 0, c.scrollsDown);
        EXPECT_EQ(area.horizontalScrollBar()->maximum() > 0, c.scrollsAcross);
        // At the top, centred across when there is room, and shown from its top-left corner.
        EXPECT_EQ(area.verticalScrollBar()->value(), 0);
        EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
        const QRectF frame = area.rigFrame();
        EXPECT_EQ(frame.top(), 0);
        // When the rig is wider than the area it starts at the left edge instead, so there is no
        // centre to compare.
        if (!c.scrollsAcross) {
            EXPECT_NEAR(frame.center().x(), area.viewport()->width() / 2.0, 1.0);
        }

        // A control of the shrunken rig still answers a click where it is drawn.
        area.ensureVisible(frame.adjusted(frame.width() - 80, frame.height() - 80, 0, 0));
        // The button's centre, (900 + 25, 500 + 25), moved by the rig's padding of 20 across and
        // 16 down.
        const QPointF inRig = QPointF(925, 525) + QPointF(20, 16);
        // Worked out after the scroll above, because `mapFromScene` depends on where the scroll
        // bars stand. The click then goes to the viewport, since the button is drawn inside a
        // scene and isn't a widget on screen of its own.
        const QPoint at = area.mapFromScene(frame.topLeft() + inRig * area.scale());
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::mouseClick(area.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(clicked.count(), 1);
    }
}

TEST_F(TonePageTest, AKnobOfTheShrunkenRigTurnsUnderTheDrag) {
    auto* rig = new QWidget;
    rig->setFixedSize(960, 568);
    auto* gain =
        new Knob(bindParam(*model, model->param(QStringLiteral("amp.gain"))->info.id), Knob::Style{}, rig);
    gain->move(400, 300);
    RigArea area(rig);
    area.resize(800, 300);
    area.show();
    QCoreApplication::processEvents();
    // The test means nothing unless the rig is shrunk: at full size, screen points and rig points
    // would be the same.
    ASSERT_DOUBLE_EQ(area.scale(), 0.72);
    set("amp.gain", 0);
    // The face's centre as drawn, and a drag up that covers 90 points of the rig's own.
    const QPointF centre = QPointF(20, 16) + gain->pos() + gain->faceRect().center();
    const QPoint from = area.mapFromScene(area.rigFrame().topLeft() + centre * area.scale());
    QWidget* viewport = area.viewport();
    // 90 points of the rig are 64.8 on screen at 0.72. The knob must count in the rig's points and
    // reach 0.5; counting screen points at the same rate would give about 0.36, far outside the
    // tolerance.
    test::drag(viewport, from, QPointF(0, -90 * area.scale()), 10);
    EXPECT_NEAR(value("amp.gain"), 0.5f, 0.02f);
}

// A white panel dimmed like a switched-off pedal.
class DimmedPanel final : public QWidget {
public:
    explicit DimmedPanel(QWidget* parent) : QWidget(parent) {
        auto* look = new OffLookEffect(this);
        look->setLook(Look::pedalOff());
        // The widget takes ownership of the effect, so it needs no deletion here.
        setGraphicsEffect(look);
    }

protected:
    // White dims to a light grey that stands well clear of the dark page, so a clipped or
    // misplaced part shows up in a single pixel.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

TEST_F(TonePageTest, DimmedPartsOfTheScaledRigDrawWhole) {
    // The first area draws the rig at full size and the second at 0.8, so the effect is tested
    // both without and with scaling.
    for (QSize size : {QSize(1400, 900), QSize(800, 500)}) {
        SCOPED_TRACE(size.width());
        auto* rig = new QWidget;
        rig->setFixedSize(960, 568);
        auto* panel = new DimmedPanel(rig);
        panel->setGeometry(700, 400, 200, 120);
        RigArea area(rig);
        area.resize(size);
        area.show();
        QCoreApplication::processEvents();
        // The pixel lookup below uses viewport positions directly in this picture, which holds
        // while the viewport starts at the area's top-left corner and the picture has one pixel
        // per point.
        const QImage picture = area.grab().toImage();
        // Every corner of the panel and its middle show its light grey, not the dark page.
        for (QPointF inPanel :
             {QPointF(8, 8), QPointF(192, 8), QPointF(8, 112), QPointF(192, 112), QPointF(100, 60)}) {
            const QPointF inRig = QPointF(20, 16) + panel->pos() + inPanel;
            const QPoint at = area.mapFromScene(area.rigFrame().topLeft() + inRig * area.scale());
            EXPECT_GT(qGray(picture.pixel(at)), 120) << inPanel.x() << "," << inPanel.y();
        }
    }
}

TEST_F(TonePageTest, ContentShowsThePageInTheWindowAndTheBrowserInPictures) {
    ContentView live(*model);
    EXPECT_NE(qobject_cast<TonePage*>(live.panel(QStringLiteral("TonePage"))), nullptr);
    // The snapshot kind is expected to hold the browser directly, under the panel name "ToneView",
    // with no page around it.
    model->showsFullRig = false;
    ContentView still(*model, ContentView::Kind::snapshot);
    auto* browser = qobject_cast<ToneView*>(still.panel(QStringLiteral("ToneView")));
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->scrolls());
}

// With the UI face, every factory preset's name fits its tile at full size, in the five columns of the
// default window and in the six narrower ones of a 1920-point window.
TEST_F(TonePageTest, FactoryNamesFitTheirTilesUnshrunk) {
    struct Case {
        QSize content;
        int columns;
    };
    for (const Case& c : {Case{{1280, 960}, 5}, Case{{1920, 1200}, 6}}) {
        SCOPED_TRACE(c.content.width());
        MainWindow window(*model);
        model->chordBook.lyricsVisible = false;
        model->showsFullRig = false;
        ContentSize::apply(window, c.content);
        window.show();
        QCoreApplication::processEvents();
        ToneView* view =
            static_cast<TonePage*>(window.content()->panel(QStringLiteral("TonePage")))->toneView();
        ASSERT_NE(view, nullptr);
        const std::vector<ToneTile*> tiles = view->tiles();
        // Guards the two index lookups that follow, which read the last tile of the first row and
        // the first tile of the second.
        ASSERT_GT(tiles.size(), size_t(c.columns));
        // With five columns, tile 4 shares the first tile's row and tile 5 starts the next one.
        // Together the two checks pin the column count exactly.
        EXPECT_EQ(tiles[size_t(c.columns) - 1]->y(), tiles[0]->y());
        EXPECT_NE(tiles[size_t(c.columns)]->y(), tiles[0]->y());
        int factory = 0;
        for (const ToneTile* tile : tiles) {
            if (!tile->preset().id.startsWith(QStringLiteral("factory:"))) continue;
            ++factory;
            EXPECT_EQ(tile->drawnNameFont().pixelSize(), 14) << tile->preset().name.toStdString();
        }
        // Keeps the loop from passing because its filter matched nothing. The number has to change
        // along with the set of factory presets.
        EXPECT_EQ(factory, 24);
    }
}

// In the smallest window the rig is drawn at 0.72 of its size; its knobs' labels still land at 9 points
// or more, and every knob stays inside its pedal.
TEST_F(TonePageTest, RigLabelsLandLegiblyInTheSmallestWindow) {
    MainWindow window(*model);
    model->chordBook.lyricsVisible = false;
    model->showsFullRig = true;
    model->showsAllPedals = true;
    ContentSize::apply(window, ContentSize::kMinimum);
    window.show();
    QCoreApplication::processEvents();
    RigArea* area = static_cast<TonePage*>(window.content()->panel(QStringLiteral("TonePage")))->rigArea();
    ASSERT_NE(area, nullptr);
    EXPECT_NEAR(area->scale(), kMinRigScale, 1e-9);
    const QList<Knob*> knobs = area->rig()->findChildren<Knob*>();
    // A search that found few knobs or none would let the loop below pass without testing much.
    ASSERT_GE(knobs.size(), 30);
    for (const Knob* knob : knobs) {
        SCOPED_TRACE(knob->labelText().toStdString());
        // Pixel sizes are whole numbers, so at a scale of 0.72 a 9-point label needs a font of 13:
        // 13 x 0.72 is 9.36, while 12 x 0.72 is 8.64. The tiny allowance covers floating-point
        // rounding.
        EXPECT_GE(knob->drawnLabelFont().pixelSize() * area->scale(), kLegibleLabel - 1e-9);
        // A knob's geometry is given in its parent's coordinates, so it is compared with the
        // parent's own rectangle.
        EXPECT_TRUE(knob->parentWidget()->rect().contains(knob->geometry()));
        EXPECT_LE(QFontMetricsF(knob->drawnLabelFont()).horizontalAdvance(knob->labelText()), knob->width());
    }
    // At the default size the rig keeps its own 11-point labels.
    ContentSize::apply(window, {1920, 1200});
    QCoreApplication::processEvents();
    // 9/11 is the scale at which an 11-point label lands at exactly 9 points. From there up the
    // labels need no enlarging, which the loop below relies on.
    EXPECT_GE(area->scale(), 9.0 / 11.0);
    for (const Knob* knob : area->rig()->findChildren<Knob*>())
        EXPECT_EQ(knob->drawnLabelFont().pixelSize(), 11) << knob->labelText().toStdString();
}

// A click acts without leaving a focus ring anywhere; Tab moves the ring through the card's knobs.
TEST_F(TonePageTest, FocusRingsFollowTheKeyboardOnly) {
    model->load(model->presets()[0]);
    set("amp.gain", 9);
    ToneView view(*model, false);
    view.resize(1112, 800);
    view.show();
    // Qt gives keyboard focus only within an active window, so without this call neither Tab nor
    // the `hasFocus` check below would work.
    QApplication::setActiveWindow(&view);
    QCoreApplication::processEvents();
    CurrentTone* card = view.currentTone();
    QPushButton* reset = card->resetButton();
    ASSERT_TRUE(reset->isVisible());
    // Searches the whole view and not just the card, so a ring that turns up on a tile or a bar
    // button is noticed too.
    auto ringed = [&view] {
        std::vector<QWidget*> out;
        for (QWidget* w : view.findChildren<QWidget*>())
            if (hasKeyboardFocus(w)) out.push_back(w);
        return out;
    };

    QTest::mouseClick(reset, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->isModified());
    EXPECT_TRUE(ringed().empty());

    // Tab by Tab, the ring reaches the amp's three knobs and then the reverb knob, one at a time.
    const QList<Knob*> ampKnobs = card->ampKnobs()->findChildren<Knob*>();
    ASSERT_EQ(ampKnobs.size(), 3);
    std::vector<QWidget*> visited;
    // Twelve presses are the limit, so the test ends even if the ring never reaches the knobs.
    for (int i = 0; i < 12 && visited.size() < 4; ++i) {
        // Tab goes to whichever widget has the focus, as a real key press would, or to the view
        // when nothing has it yet.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &view;
        QTest::keyClick(target, Qt::Key_Tab);
        const std::vector<QWidget*> now = ringed();
        ASSERT_LE(now.size(), 1u);
        if (now.empty()) continue;
        const bool cardKnob = ampKnobs.contains(now[0]) || now[0] == card->reverbKnob();
        // Stops before the first card knob are ignored. From then on each ringed stop is recorded,
        // so a foreign widget between two knobs would take one of the four places and fail the
        // order check.
        if (cardKnob || !visited.empty()) visited.push_back(now[0]);
    }
    ASSERT_EQ(visited.size(), 4u);
    EXPECT_EQ(visited[0], ampKnobs[0]);
    EXPECT_EQ(visited[1], ampKnobs[1]);
    EXPECT_EQ(visited[2], ampKnobs[2]);
    EXPECT_EQ(visited[3], card->reverbKnob());

    // A click on a knob takes the focus without a ring.
    QTest::mouseClick(ampKnobs[1], Qt::LeftButton, {}, ampKnobs[1]->faceRect().center().toPoint());
    EXPECT_TRUE(ampKnobs[1]->hasFocus());
    EXPECT_TRUE(ringed().empty());
}

// In the smallest window, where the rig is shrunk and its labels are held at a legible size, neighbouring
// knobs' labels keep clear of each other: "Oct Down" never runs into "Oct Up".
TEST_F(TonePageTest, ShrunkenRigLabelsKeepApart) {
    MainWindow window(*model);
    model->chordBook.lyricsVisible = false;
    model->showsFullRig = true;
    model->showsAllPedals = true;
    ContentSize::apply(window, ContentSize::kMinimum);
    window.show();
    QCoreApplication::processEvents();
    RigArea* area = static_cast<TonePage*>(window.content()->panel(QStringLiteral("TonePage")))->rigArea();
    ASSERT_NE(area, nullptr);
    ASSERT_NEAR(area->scale(), kMinRigScale, 1e-9);
    // Where a knob's label ink begins and ends across the rig, in the rig's points.
    auto span = [area](const Knob* knob) {
        // Measured from the text and not from the knob's width, taking the label as centred on its
        // knob. Two knobs can stand apart while their enlarged labels touch.
        const double advance = QFontMetricsF(knob->drawnLabelFont()).horizontalAdvance(knob->labelText());
        const double centre = knob->mapTo(area->rig(), QPointF(knob->width() / 2.0, 0)).x();
        return std::pair(centre - advance / 2, centre + advance / 2);
    };
    const QList<Knob*> knobs = area->rig()->findChildren<Knob*>();
    int pairs = 0;
    for (const Knob* a : knobs)
        for (const Knob* b : knobs) {
            // Keeps pairs in the same pedal and on the same row with `a` to the left of `b`, so
            // each pair is seen once. Knobs further apart in a row are compared too, which does no
            // harm as their gaps are wider.
            if (a == b || a->parentWidget() != b->parentWidget() || a->y() != b->y() || a->x() >= b->x())
                continue;
            ++pairs;
            const double gap = span(b).first - span(a).second;
            // The gap is measured in the rig's points and judged as drawn: at 0.72, 4 points on
            // screen need about 5.6 in the rig.
            EXPECT_GE(gap * area->scale(), 4.0)
                << a->labelText().toStdString() << " | " << b->labelText().toStdString();
        }
    // Makes sure that the pair filter really found rows of knobs to compare.
    EXPECT_GT(pairs, 10);
}

// The Add Pedal menu opens under its tile, lined up with the tile's left edge, however the rig is scaled.
TEST_F(TonePageTest, AddPedalMenuOpensBelowItsTile) {
    for (QSize size : {ContentSize::kMinimum, QSize(1920, 1200)}) {
        SCOPED_TRACE(size.width());
        MainWindow window(*model);
        model->chordBook.lyricsVisible = false;
        model->showsFullRig = true;
        model->showsAllPedals = false;
        ContentSize::apply(window, size);
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
        RigArea* area =
            static_cast<TonePage*>(window.content()->panel(QStringLiteral("TonePage")))->rigArea();
        ASSERT_NE(area, nullptr);
        auto* tile = area->rig()->findChild<AddPedalTile*>();
        ASSERT_NE(tile, nullptr);
        // The tile's corners as drawn on screen.
        auto onScreen = [&](QPointF inTile) {
            // Goes from the tile to the rig, adds the padding, applies the scale and then maps
            // through the viewport to the screen. The lambda reads live positions, so it can be
            // called again after the window has moved.
            const QPointF inRig = QPointF(tile->mapTo(area->rig(), QPoint(0, 0))) + inTile;
            const QPointF inScene = area->rigFrame().topLeft() + (QPointF(20, 16) + inRig) * area->scale();
            return area->viewport()->mapToGlobal(area->mapFromScene(inScene));
        };
        // The test's screen is small: the window moves so that the tile stands near its left edge, where
        // the menu has room to open where it wants to.
        window.move(window.pos() - QPoint(onScreen(QPointF(0, 0)).x() - 40, 0));
        QCoreApplication::processEvents();
        // Computed after the move, since the earlier screen position no longer holds.
        const QPoint centre = area->viewport()->mapFromGlobal(onScreen(QPointF(tile->rect().center())));
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
        QMenu* menu = tile->menu();
        // The click has already returned, so the menu has to open without blocking; it must still
        // be open here to be measured.
        ASSERT_TRUE(menu->isVisible());
        const QPoint bottomLeft = onScreen(QPointF(0, tile->height()));
        EXPECT_NEAR(menu->geometry().left(), bottomLeft.x(), 2);
        // The menu may start level with the tile's bottom edge or up to 8 points below it, but
        // must not cover the tile.
        EXPECT_GE(menu->geometry().top(), bottomLeft.y());
        EXPECT_LE(menu->geometry().top(), bottomLeft.y() + 8);
        // An open popup would take the mouse, so it is closed before the next window is built.
        menu->close();
    }
}

} // namespace

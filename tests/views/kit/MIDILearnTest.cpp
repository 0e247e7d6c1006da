// MIDI learn in the player's hands: the learn entries of a bound control's context menu as mapping,
// extra controls and learning change, the dashed outline on the controls of the target being learned, and
// the banner whose Cancel and Escape end learning.
#include "ModelTestSupport.h"

#include "kit/Footswitch.h"
#include "kit/Knob.h"
#include "kit/MIDILearnable.h"
#include "window/ContentView.h"
#include "window/MIDILearnBanner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using fv::AppModel;
using fv::MIDITarget;

// The result of find is used unchecked, so the key must name an existing parameter.
vn_param_id idOf(const char* key) {
    return fv::ParamInfo::find(QString::fromLatin1(key))->id;
}

MIDITarget param(const char* key) {
    return MIDITarget::param(QString::fromLatin1(key));
}

// One menu entry as the player sees it. `enabled` defaults to true, so `{kLearn}` stands for an
// entry that can be chosen, and the equality lets whole menus be compared, order included.
struct Entry {
    QString text;
    bool enabled = true;
    bool operator==(const Entry&) const = default;
};

// GoogleTest prints a failed comparison through this operator, so it must stay in the same
// namespace as Entry to be found.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << '"' << e.text.toStdString() << '"' << (e.enabled ? "" : " (disabled)");
}

// Four controls on one board, bound to a silent model: two knobs share a parameter, and the wah's
// knob and switch belong to one pedal but to different parameters. The tests set the model's
// properties and read back what the controls' menus and outlines make of them.
class MIDILearnTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings and data paths below lie in this folder, so nothing can go on without it.
        ASSERT_TRUE(dir.isValid());
        fv::AppServices s;
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.clock = clock;
        model = std::make_unique<AppModel>(false, s);
        model->advanced = false;

        board = std::make_unique<QWidget>();
        board->resize(400, 200);
        // The board is the parent and owns the four controls; the fixture's pointers to them only
        // borrow.
        gain = new fv::Knob(fv::bindParam(*model, idOf("amp.gain")), fv::Knob::Style{}, board.get());
        gainAgain = new fv::Knob(fv::bindParam(*model, idOf("amp.gain")), fv::Knob::Style{}, board.get());
        wah = new fv::Knob(fv::bindParam(*model, idOf("wah.position")), fv::Knob::Style{}, board.get());
        wahSwitch = new fv::Footswitch(fv::bindParam(*model, idOf("wah.on")), board.get());
        gain->move(20, 30);
        gainAgain->move(120, 30);
        wah->move(220, 30);
        wahSwitch->move(320, 30);
        // A child of a window that is not shown is never visible, so `outlined` would fail without
        // this.
        board->show();
    }
    void TearDown() override {
        // The controls are bound to the model, so they go first.
        board.reset();
        model.reset();
    }

    // The learn entries the control's context menu shows now.
    std::vector<Entry> entries(QWidget* control) {
        fv::MIDILearnable* learnable = fv::midiLearnableOf(control);
        EXPECT_NE(learnable, nullptr);
        // The failure above does not stop the function, so the null case has to leave before it is
        // used.
        if (!learnable) return {};
        // A new menu for each call, so the entries come from the model's state at this moment.
        QMenu menu;
        learnable->addEntries(menu);
        std::vector<Entry> out;
        for (QAction* a : menu.actions())
            out.push_back({a->text(), a->isEnabled()});
        return out;
    }
    // Fills a menu as `entries` does and triggers the first action with this text, without opening
    // the menu. The control must be learnable; a text that is not offered fails the test.
    void choose(QWidget* control, const QString& text) {
        QMenu menu;
        fv::midiLearnableOf(control)->addEntries(menu);
        for (QAction* a : menu.actions())
            if (a->text() == text) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
    // A control may have no outline yet, and that counts as not outlined.
    bool outlined(QWidget* control) {
        const QWidget* o = fv::midiLearnableOf(control)->outline();
        return o && o->isVisible();
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> board;
    // These four die with the board and must not be used after TearDown.
    fv::Knob* gain = nullptr;
    fv::Knob* gainAgain = nullptr;
    fv::Knob* wah = nullptr;
    fv::Footswitch* wahSwitch = nullptr;
};

// The full texts of the entries: `entries` compares them and `choose` searches by them, so they
// must match the menu to the letter.
const QString kLearn = QStringLiteral("Learn MIDI Control");
const QString kRelearn = QStringLiteral("Re-learn MIDI Control");
const QString kForget = QStringLiteral("Forget MIDI Control");

TEST_F(MIDILearnTest, MenuEntriesFollowTheMappingTheExtraControlsAndLearning) {
    AppModel& m = *model;
    // The cases below rest on this: the wah's knob serves as the mapped control and the gain knob
    // as the unmapped one.
    ASSERT_EQ(m.midiMap(), fv::defaultMIDIMap()); // controller 11 on the wah's position
    struct Case {
        const char* name;
        bool advanced;
        std::optional<MIDITarget> learning;
        QWidget* control;
        std::vector<Entry> wanted;
    };
    // The first entry is disabled because it only tells the mapping; the other two act.
    const std::vector<Entry> mappedWah = {{QStringLiteral("MIDI: CC 11"), false}, {kRelearn}, {kForget}};
    // An unmapped control offers learning only with the extra controls on, while a mapped one
    // keeps its three entries either way, so that a mapping can still be changed or removed.
    // Learning in progress alters neither menu.
    const Case cases[] = {
        {"unmapped, extra controls off", false, std::nullopt, gain, {}},
        {"unmapped switch, extra controls off", false, std::nullopt, wahSwitch, {}},
        {"unmapped, extra controls on", true, std::nullopt, gain, {{kLearn}}},
        {"unmapped and learning", true, param("amp.gain"), gain, {{kLearn}}},
        {"mapped, extra controls off", false, std::nullopt, wah, mappedWah},
        {"mapped, extra controls on", true, std::nullopt, wah, mappedWah},
        {"mapped and learning", false, param("wah.position"), wah, mappedWah},
    };
    for (const Case& c : cases) {
        // Both properties are written for every case, so nothing carries over from the case
        // before.
        m.advanced = c.advanced;
        m.midiLearnTarget = c.learning;
        EXPECT_EQ(entries(c.control), c.wanted) << c.name;
    }
}

TEST_F(MIDILearnTest, ChoosingAnEntryReachesTheModel) {
    AppModel& m = *model;
    // The gain knob is unmapped and would have no learn entry with the extra controls off.
    m.advanced = true;
    choose(gain, kLearn);
    EXPECT_EQ(m.midiLearnTarget(), param("amp.gain"));
    choose(wah, kRelearn);
    EXPECT_EQ(m.midiLearnTarget(), param("wah.position")) << "learning another control replaces the target";

    // Back to the plain state. The wah's knob is still mapped here, so its menu still offers to
    // forget.
    m.midiLearnTarget = std::nullopt;
    m.advanced = false;
    choose(wah, kForget);
    // The default map holds just the wah's mapping, so forgetting that leaves nothing.
    EXPECT_TRUE(m.midiMap().empty());
    EXPECT_TRUE(entries(wah).empty()) << "with extra controls off the forgotten control has no MIDI menu";

    // A controller learned for the knob shows in its menu at once.
    m.midiMap = {{20, param("amp.gain")}};
    // The extra controls are still off here: the new mapping alone brings the gain knob's menu
    // back.
    EXPECT_EQ(entries(gain).front(), (Entry{QStringLiteral("MIDI: CC 20"), false}));
}

TEST_F(MIDILearnTest, TheOutlineStandsOnlyAroundTheControlsOfTheTarget) {
    AppModel& m = *model;
    for (QWidget* c :
         {static_cast<QWidget*>(gain), static_cast<QWidget*>(gainAgain), static_cast<QWidget*>(wah)})
        EXPECT_FALSE(outlined(c));

    m.midiLearnTarget = param("amp.gain");
    EXPECT_TRUE(outlined(gain));
    EXPECT_TRUE(outlined(gainAgain)) << "the same parameter shown twice is outlined twice";
    EXPECT_FALSE(outlined(wah));
    EXPECT_FALSE(outlined(wahSwitch)) << "another parameter of the same pedal";
    // The pointer is kept across the move below, to show that the same outline widget follows the
    // knob.
    const QWidget* outline = fv::midiLearnableOf(gain)->outline();
    // The outline is a sibling of the knob and not its child: a child would be clipped to the
    // knob's own area, and the outline reaches beyond it. Sharing a parent also puts both
    // geometries in the same coordinates.
    EXPECT_EQ(outline->parentWidget(), board.get());
    // With the knob at (20, 30) the outline starts at (15, 25): 4 points of distance and 1 for
    // half the line.
    EXPECT_EQ(outline->geometry(), gain->geometry().adjusted(-5, -5, 5, 5))
        << "4 points beyond the control, and half the line";
    // The outline's rectangle covers the knob, so without this it would take the mouse from the
    // control beneath.
    EXPECT_TRUE(outline->testAttribute(Qt::WA_TransparentForMouseEvents));

    gain->move(40, 60);
    EXPECT_EQ(outline->geometry(), gain->geometry().adjusted(-5, -5, 5, 5)) << "it moves with the control";

    // The target moves straight from one parameter to another, with no cleared state between, so
    // the old outline must go on the same change that brings the new one.
    m.midiLearnTarget = param("wah.position");
    EXPECT_FALSE(outlined(gain));
    EXPECT_TRUE(outlined(wah));
    m.midiLearnTarget = std::nullopt;
    EXPECT_FALSE(outlined(wah));
}

TEST_F(MIDILearnTest, TheBannerNamesTheTargetAndCancelAndEscapeEndLearning) {
    AppModel& m = *model;
    fv::ContentView content(m);
    content.resize(1280, 900);
    content.show();
    auto* banner = qobject_cast<fv::MIDILearnBanner*>(content.panel(QStringLiteral("MIDILearnBanner")));
    ASSERT_NE(banner, nullptr);
    // Nothing is being learned yet.
    EXPECT_FALSE(banner->isVisible());

    m.midiLearnTarget = param("amp.gain");
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->message(),
              QStringLiteral("Move a knob, fader or pedal on your MIDI controller to control “%1”")
                  .arg(AppModel::title(param("amp.gain"))));
    // The banner widget touches the window's top edge, while the capsule painted in it starts
    // `kTop` lower.
    EXPECT_EQ(banner->geometry().center().x(), content.rect().center().x());
    EXPECT_EQ(banner->y(), 0);
    EXPECT_EQ(banner->capsule().top(), fv::MIDILearnBanner::kTop);
    // `shown` runs up to 1 during the slide; the click waits until the banner has arrived.
    ASSERT_TRUE(fv::test::spinUntil([&] { return banner->shown() == 1; })) << "it slides in";
    QTest::mouseClick(banner->cancelButton(), Qt::LeftButton);
    // Learning ends with the click itself, but the banner stays visible until its slide is over,
    // so only the next check has to wait.
    EXPECT_EQ(m.midiLearnTarget(), std::nullopt);
    EXPECT_TRUE(fv::test::spinUntil([&] { return !banner->isVisible(); })) << "it slides out and goes";

    m.midiLearnTarget = param("wah.position");
    // Qt gives shortcuts and key focus to the active window, so the window is activated before
    // Escape is sent.
    content.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&content));
    QTest::keyClick(&content, Qt::Key_Escape);
    EXPECT_EQ(m.midiLearnTarget(), std::nullopt);
    EXPECT_TRUE(fv::test::spinUntil([&] { return !banner->isVisible(); }));

    // Learning again while it slides out brings it back.
    m.midiLearnTarget = param("amp.gain");
    // No events run between these three assignments, so the slide out is turned around at its very
    // start.
    m.midiLearnTarget = std::nullopt;
    m.midiLearnTarget = param("amp.gain");
    EXPECT_TRUE(fv::test::spinUntil([&] { return banner->shown() == 1; }));
    // Checked after the slide has arrived: the end of the abandoned slide out must not hide the
    // banner.
    EXPECT_TRUE(banner->isVisible());
}

} // namespace

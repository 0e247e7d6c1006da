// The parameter controls under the mouse, the keyboard and assistive technology, on real rig parameters.
#include "KitFixture.h"
#include "core/Localization.h"
#include "kit/ChoiceMenu.h"
#include "kit/ChoiceSwitch.h"
#include "kit/ControlMath.h"
#include "kit/Fader.h"
#include "kit/Footswitch.h"
#include "kit/Knob.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace fv;
using namespace fv::test;

namespace {

// Reads the text through the interface Qt supplies for the widget, the way a screen reader does.
// Without an interface it returns a marker string, so the comparison in the calling test fails
// with a readable message and no null pointer is followed.
QString accessibleText(QWidget* w, QAccessible::Text t) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(t) : QStringLiteral("<no interface>");
}

// The ASSERT macros need a void function, and a failed one leaves just this helper: the calling
// test runs on, and its next expectation on the value then fails as well.
void accessibleAction(QWidget* w, const QString& action) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    ASSERT_TRUE(a->actionInterface()->actionNames().contains(action));
    a->actionInterface()->doAction(action);
}

// Hands the press straight to the widget, so the control needs neither focus nor a visible window.
// The event has been handled by the time this returns; no key release follows.
void key(QWidget* w, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The order of the members matters: the parameter and the knob both come from the rig, so the rig
// is built first and destroyed last. Each test gets its own fixture, hence a fresh rig.
class KnobTest : public ::testing::Test {
protected:
    FakeRig rig;
    FakeParam& highCut = rig.param("cab.highcut");
    Knob knob{rig.bind("cab.highcut"), Knob::Style{}};
    QPointF centre() const { return knob.faceRect().center(); }
};

} // namespace

// The range of 2000 to 20000 is one decade, and 180 points of upward travel cover all of it. From
// the bottom, a position p stands for 2000 * 10^p, so 90 points give p = 0.5 and 2000 * 3.1623 =
// 6324.555.
TEST_F(KnobTest, DragUpTravelsOnTheLogScale) {
    struct Case {
        const char* what;
        QPointF delta;
        Qt::KeyboardModifiers keys;
        float expected;
    };
    // Sideways travel counts half, so 360 points right equal 180 up. Shift divides the travel by
    // five: 180 points act as 36, the position becomes 0.2 and the value about 3170.
    const Case cases[] = {
        {"90 points up reaches the geometric middle", {0, -90}, Qt::NoModifier, 6324.555f},
        {"180 points up reaches the maximum", {0, -180}, Qt::NoModifier, 20000.0f},
        {"360 points right moves as far as 180 up", {360, 0}, Qt::NoModifier, 20000.0f},
        {"Shift gives a fifth of the travel", {0, -180}, Qt::ShiftModifier, 2000.0f * std::pow(10.0f, 0.2f)},
        {"past the top keeps sending the maximum", {0, -600}, Qt::NoModifier, 20000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case leaves the value where its drag ended, so the start is set again. The calls
        // are cleared after that, which leaves just the drag's own sends to count.
        highCut.value = 2000.0f;
        rig.calls.clear();
        drag(&knob, centre(), c.delta, 30, c.keys);
        // The tolerance is relative because the scale is logarithmic: 2 at 20000, but about 0.3 at
        // 3170.
        EXPECT_NEAR(highCut.value.get(), c.expected, c.expected * 1e-4f);
        // The count also holds for the last case, where 180 of the 600 points already reach the
        // top: the knob goes on sending the clamped value although it no longer changes.
        EXPECT_EQ(rig.calls.size(), 30u); // one set per movement
        for (const auto& [id, v] : rig.calls) {
            EXPECT_EQ(id, highCut.info.id);
            EXPECT_LE(v, 20000.0f);
            EXPECT_GE(v, 2000.0f);
        }
        EXPECT_FALSE(knob.isDragging());
    }
}

TEST_F(KnobTest, ShiftMidDragRescalesTheWholeDrag) {
    highCut.value = 2000.0f;
    mouse(&knob, QEvent::MouseButtonPress, centre());
    mouse(&knob, QEvent::MouseMove, centre() + QPointF(0, -90));
    EXPECT_NEAR(knob.normalized(), 0.5, 1e-4);
    // The pointer stays where it was and just the modifier changes. The travel is taken from the
    // press point with the keys held now, so 90 / 180 = 0.5 becomes 0.5 / 5 = 0.1. A knob that
    // added up step by step would stay at 0.5.
    mouse(&knob, QEvent::MouseMove, centre() + QPointF(0, -90), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_NEAR(knob.normalized(), 0.1, 1e-4);
    mouse(&knob, QEvent::MouseButtonRelease, centre() + QPointF(0, -90), Qt::NoButton);
}

TEST_F(KnobTest, ATinyMoveOrAPressOffTheFaceChangesNothing) {
    // Half a point would be about 0.003 of the range; the knob treats so small a move as no drag
    // and sends nothing.
    drag(&knob, centre(), {0, -0.5}, 1);
    EXPECT_TRUE(rig.calls.empty());
    drag(&knob, knob.faceRect().topLeft() + QPointF(1, 1), {0, -60}, 5); // the corner lies outside the circle
    EXPECT_TRUE(rig.calls.empty());
}

// Starting from 3000 (position 0.176), 40 points up add 0.222 and bring the value to about 5000.
// The double click arrives before the release and must replace that with the default of 12000.
TEST_F(KnobTest, DoubleClickResetsToTheDefault) {
    highCut.value = 3000.0f;
    mouse(&knob, QEvent::MouseButtonPress, centre());
    mouse(&knob, QEvent::MouseMove, centre() + QPointF(0, -40));
    mouse(&knob, QEvent::MouseButtonDblClick, centre()); // mid-drag: the reset still wins
    EXPECT_FLOAT_EQ(highCut.value.get(), 12000.0f);
    mouse(&knob, QEvent::MouseButtonRelease, centre(), Qt::NoButton);
}

TEST_F(KnobTest, BubbleOnHoverAndDragOnly) {
    EXPECT_FALSE(knob.bubbleVisible());
    mouse(&knob, QEvent::MouseMove, centre(), Qt::NoButton);
    EXPECT_TRUE(knob.isHovering());
    EXPECT_TRUE(knob.bubbleVisible());
    // Synthetic mouse events don't move the real pointer, so the leave event has to be sent by
    // hand to end the hover.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&knob, &leave);
    EXPECT_FALSE(knob.bubbleVisible());

    // The last argument leaves the button down, so the drag is still under way for the checks that
    // follow.
    drag(&knob, centre(), {0, -20}, 4, Qt::NoModifier, false);
    EXPECT_TRUE(knob.isDragging());
    EXPECT_TRUE(knob.bubbleVisible());
    // The release lands well off the face, so neither a drag nor a hover remains to keep the
    // bubble up.
    mouse(&knob, QEvent::MouseButtonRelease, centre() + QPointF(200, 0), Qt::NoButton);
    EXPECT_FALSE(knob.bubbleVisible());

    // A knob that already shows its value still registers the hover but needs no bubble to repeat
    // the number.
    Knob::Style withValue;
    withValue.showsValue = true;
    Knob showing(rig.bind("cab.highcut"), withValue);
    mouse(&showing, QEvent::MouseMove, showing.faceRect().center(), Qt::NoButton);
    EXPECT_TRUE(showing.isHovering());
    EXPECT_FALSE(showing.bubbleVisible());
}

TEST_F(KnobTest, LabelKeysAndAccessibility) {
    // With no label in the style, the knob falls back on the parameter's own name; a label in the
    // style takes its place.
    EXPECT_EQ(knob.labelText(), QStringLiteral("High Cut"));
    Knob::Style labelled;
    labelled.label = QStringLiteral("Air");
    Knob named(rig.bind("cab.highcut"), labelled);
    EXPECT_EQ(named.labelText(), QStringLiteral("Air"));

    EXPECT_EQ(knob.focusPolicy(), Qt::StrongFocus);
    highCut.value = 2000.0f;
    // A key moves the position by 0.05, not the value by a fixed amount: from 2000 one step up
    // gives about 2244. The first Down undoes it and the second stops at the minimum.
    key(&knob, Qt::Key_Up);
    EXPECT_NEAR(knob.normalized(), 0.05, 1e-4);
    key(&knob, Qt::Key_Down);
    key(&knob, Qt::Key_Down);
    EXPECT_FLOAT_EQ(highCut.value.get(), 2000.0f);

    EXPECT_EQ(accessibleText(&knob, QAccessible::Name), QStringLiteral("High Cut"));
    highCut.value = 12000.0f;
    EXPECT_EQ(accessibleText(&knob, QAccessible::Value), QStringLiteral("12.0 kHz"));
    // The accessible action takes the same step as the arrow key. 12000 lies at position log10(6)
    // = 0.778, so the result is 0.828, about 13460.
    accessibleAction(&knob, QAccessibleActionInterface::increaseAction());
    EXPECT_NEAR(knob.normalized(), paramPosition({2000, 20000, true}, 12000.0f) + 0.05, 1e-4);
}

TEST(KitRedrawTest, OnlyTheChangedParameterRepaints) {
    FakeRig rig;
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    // Adding the knobs to the window's layout makes them children of the window, which deletes
    // them when it goes out of scope.
    auto* gain = new Knob(rig.bind("amp.gain"), Knob::Style{});
    auto* bass = new Knob(rig.bind("amp.bass"), Knob::Style{});
    layout->addWidget(gain);
    layout->addWidget(bass);
    window.show();
    // A hidden widget gets no paint events, so the window has to be exposed first. Processing the
    // pending events then gets the initial paints out of the way before the counters are attached.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    struct Counter : QObject {
        int paints = 0;
        // Returning false lets the event go on to the knob, which still paints as usual while
        // being counted.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } gainPaints, bassPaints;
    gain->installEventFilter(&gainPaints);
    bass->installEventFilter(&bassPaints);

    rig.param("amp.gain").value = 0.9f;
    // A changed value schedules a repaint instead of painting at once, so the test waits for it.
    // Once the gain knob has painted, a zero for the bass knob shows that the window was not
    // redrawn as a whole.
    EXPECT_TRUE(QTest::qWaitFor([&] { return gainPaints.paints > 0; }, 5000));
    EXPECT_EQ(bassPaints.paints, 0);
    rig.param("amp.gain").value = 0.9f; // an equal value notifies nobody
    QCoreApplication::processEvents();
    EXPECT_EQ(bassPaints.paints, 0);
}

TEST(FaderControlTest, PressJumpsAndDragsClampAtTheEnds) {
    FakeRig rig;
    FakeParam& band = rig.param("eq.band1");
    Fader fader(rig.bind("eq.band1"), QStringLiteral("100"), Fader::Style{120.0, QColor()});
    const QRectF track = fader.trackRect();

    struct Case {
        const char* what;
        double y; // from the track's top
        float sent;
    };
    // The track is 120 points long and covers 24 dB from the top down, so the value is 12 - y / 5:
    // y = 30 gives 6 and y = 60 gives 0.
    const Case cases[] = {
        {"the very top sends the maximum", 0.0, 12.0f},
        {"the very bottom sends the minimum", 120.0, -12.0f},
        {"a quarter down sends +6", 30.0, 6.0f},
        {"the middle sends 0", 60.0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.calls.clear();
        mouse(&fader, QEvent::MouseButtonPress, {track.center().x(), track.top() + c.y});
        mouse(&fader, QEvent::MouseButtonRelease, {track.center().x(), track.top() + c.y}, Qt::NoButton);
        // One call for press and release together: the press jumps to the value and the release
        // sends nothing more. The check also guards the index on the next line.
        ASSERT_EQ(rig.calls.size(), 1u);
        EXPECT_NEAR(rig.calls[0].second, c.sent, 1e-4);
    }

    rig.calls.clear();
    // The sideways 30 points have no effect on a vertical fader. Unlike the knob, the fader also
    // sends on the press, which makes 1 + 8 calls.
    drag(&fader, {track.center().x(), track.top() + 60}, {30, -400}, 8);
    EXPECT_EQ(rig.calls.size(), 9u); // the press and every movement
    EXPECT_FLOAT_EQ(rig.calls.back().second, 12.0f);
    drag(&fader, {track.center().x(), track.top() + 60}, {0, 400}, 8);
    EXPECT_FLOAT_EQ(rig.calls.back().second, -12.0f);

    // The drag before left the band at -12, so a 0 here has to come from the double click.
    mouse(&fader, QEvent::MouseButtonDblClick, track.center());
    EXPECT_FLOAT_EQ(band.value.get(), 0.0f);
}

TEST(FaderControlTest, KeysAndAccessibility) {
    FakeRig rig;
    FakeParam& band = rig.param("eq.band1");
    Fader fader(rig.bind("eq.band1"), QStringLiteral("100"), Fader::Style{});
    EXPECT_EQ(accessibleText(&fader, QAccessible::Name), QStringLiteral("100 Hz"));
    band.value = 3.0f;
    EXPECT_EQ(accessibleText(&fader, QAccessible::Value), QStringLiteral("+3.0 dB"));
    // The fader steps by a whole decibel: Up takes 3 to 4, and two decrease actions take 4 to 2.
    key(&fader, Qt::Key_Up);
    EXPECT_FLOAT_EQ(band.value.get(), 4.0f);
    accessibleAction(&fader, QAccessibleActionInterface::decreaseAction());
    accessibleAction(&fader, QAccessibleActionInterface::decreaseAction());
    EXPECT_FLOAT_EQ(band.value.get(), 2.0f);
    band.value = 12.0f;
    key(&fader, Qt::Key_Up); // the model clamps
    EXPECT_FLOAT_EQ(band.value.get(), 12.0f);

    // Assistive technology may also set the value as a number; the model clamps it.
    QAccessibleValueInterface* number = QAccessible::queryAccessibleInterface(&fader)->valueInterface();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->minimumValue().toFloat(), -12.0f);
    EXPECT_EQ(number->maximumValue().toFloat(), 12.0f);
    number->setCurrentValue(-30.0f);
    EXPECT_FLOAT_EQ(band.value.get(), -12.0f);
    EXPECT_FLOAT_EQ(number->currentValue().toFloat(), -12.0f);
    // A footswitch is worked by an action alone and offers no numeric value interface.
    Footswitch sw(rig.bind("eq.on"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&sw)->valueInterface(), nullptr);

    // Labels that are not a frequency are read as they stand.
    EXPECT_EQ(faderAccessibleLabel(QStringLiteral("2.4k")), QStringLiteral("2.4k Hz"));
    EXPECT_EQ(faderAccessibleLabel(QStringLiteral("Level")), QStringLiteral("Level"));
}

TEST(FootswitchControlTest, ClickTogglesAroundTheMiddle) {
    struct Case {
        float value, sent;
        const char* label;
    };
    // On means strictly above 0.5, so exactly 0.5 counts as off and a click sends 1, while 0.51
    // sends 0. The accessible name tells what a click will do, not the present state.
    const Case cases[] = {{0.5f, 1.0f, "Turn on"}, {0.51f, 0.0f, "Turn off"}, {0.0f, 1.0f, "Turn on"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FakeRig rig;
        FakeParam& on = rig.param("delay.on");
        on.value = c.value;
        Footswitch sw(rig.bind("delay.on"));
        EXPECT_EQ(accessibleText(&sw, QAccessible::Name), QString::fromLatin1(c.label));
        const QPointF centre = sw.faceRect().center();
        mouse(&sw, QEvent::MouseButtonPress, centre);
        mouse(&sw, QEvent::MouseButtonRelease, centre, Qt::NoButton);
        ASSERT_EQ(rig.calls.size(), 1u);
        EXPECT_EQ(rig.calls[0].second, c.sent);
    }

    FakeRig rig;
    Footswitch sw(rig.bind("delay.on"));
    mouse(&sw, QEvent::MouseButtonPress, {1, 1}); // the corner is off the circle
    mouse(&sw, QEvent::MouseButtonRelease, {1, 1}, Qt::NoButton);
    EXPECT_TRUE(rig.calls.empty());
    key(&sw, Qt::Key_Space);
    EXPECT_EQ(rig.param("delay.on").value.get(), 1.0f);
    key(&sw, Qt::Key_Down);
    EXPECT_EQ(rig.param("delay.on").value.get(), 0.0f);
    accessibleAction(&sw, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rig.param("delay.on").value.get(), 1.0f);
}

TEST(ChoiceSwitchControlTest, SegmentsPickTheirChoice) {
    FakeRig rig;
    FakeParam& mode = rig.param("delay.mode");
    const QStringList labels{"Digital", "Analog", "Ping-Pong", "Tape", "Dual"};
    ChoiceSwitch sw(rig.bind("delay.mode"), labels, ChoiceSwitch::Style{});
    // No layout sizes the widget here, so it needs a size before the segment rectangles are asked
    // for.
    sw.resize(sw.sizeHint());

    mouse(&sw, QEvent::MouseButtonPress, sw.segmentRect(2).center());
    EXPECT_EQ(mode.value.get(), 2.0f);
    // Values between two choices round to the nearest, a half going up: 2.5 is choice 3 and 2.49
    // is choice 2.
    mode.value = 2.5f;
    EXPECT_EQ(sw.currentChoice(), 3);
    mode.value = 2.49f;
    EXPECT_EQ(sw.currentChoice(), 2);

    EXPECT_EQ(accessibleText(&sw, QAccessible::Name), QStringLiteral("Mode"));
    EXPECT_EQ(accessibleText(&sw, QAccessible::Value), QStringLiteral("Ping-Pong"));
    mode.value = 4.0f;
    rig.calls.clear();
    key(&sw, Qt::Key_Right); // stops at the last choice
    EXPECT_TRUE(rig.calls.empty());
    key(&sw, Qt::Key_Left);
    EXPECT_EQ(mode.value.get(), 3.0f);
}

TEST(ChoiceMenuControlTest, ArrowsWrapThroughTheOrder) {
    FakeRig rig;
    FakeParam& type = rig.param("reverb.type");
    const QStringList labels{"Room", "Hall", "Plate", "Spring", "Cathedral"};
    // The order holds indices into the labels, so the menu runs Spring (3), Room (0), Hall (1) and
    // leaves out Plate and Cathedral. The parameter stores the index, not the place in the menu.
    ChoiceMenu menu(rig.bind("reverb.type"), labels, std::vector<int>{3, 0, 1}, ChoiceMenu::Style{});
    menu.resize(menu.sizeHint());

    struct Case {
        float from;
        bool right;
        float sent;
    };
    // The arrows step through places and wrap at both ends: right from Hall (1) goes to Spring
    // (3), and left from Spring goes back to Hall.
    const Case cases[] = {{0, true, 1}, {0, false, 3}, {1, true, 3}, {3, false, 1}};
    for (const Case& c : cases) {
        type.value = c.from;
        const QRectF arrow = c.right ? menu.rightArrowRect() : menu.leftArrowRect();
        mouse(&menu, QEvent::MouseButtonPress, arrow.center());
        EXPECT_EQ(type.value.get(), c.sent) << c.from << (c.right ? " right" : " left");
    }

    type.value = 1.0f;
    EXPECT_EQ(menu.currentLabel(), QStringLiteral("Hall"));
    // The menu is built without a parent, so the pointer here owns it, and with it the actions
    // listed next.
    std::unique_ptr<QMenu> popup(menu.buildMenu(nullptr));
    const QList<QAction*> items = popup->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Spring"));
    // Only the current choice carries the check mark.
    EXPECT_TRUE(items[0]->icon().isNull());
    EXPECT_TRUE(items[1]->icon().isNull());
    EXPECT_FALSE(items[2]->icon().isNull());
    // Triggering the action picks the choice without opening the popup. Place 0 is Spring, so the
    // parameter receives 3.
    items[0]->trigger();
    EXPECT_EQ(type.value.get(), 3.0f);

    EXPECT_EQ(accessibleText(&menu, QAccessible::Name), QStringLiteral("Type"));
    EXPECT_EQ(accessibleText(&menu, QAccessible::Value), QStringLiteral("Spring"));
    key(&menu, Qt::Key_Right);
    EXPECT_EQ(type.value.get(), 0.0f);
    accessibleAction(&menu, QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(type.value.get(), 3.0f);
}

TEST(ChoiceMenuControlTest, AChoiceOutsideTheOrderStartsFromItsFirstPlace) {
    FakeRig rig;
    FakeParam& model = rig.param("amp.model");
    // With no order given, the menu runs through the labels as listed: 0, 1, 2.
    ChoiceMenu menu(rig.bind("amp.model"), {"Clean", "Crunch", "Lead"}, std::nullopt, ChoiceMenu::Style{});
    menu.resize(menu.sizeHint());
    // 5 has no label and no place in the order. Both arrows then count from place 0: right gives
    // 1, and left wraps round to 2.
    model.value = 5.0f;
    EXPECT_EQ(menu.currentLabel(), QString());
    mouse(&menu, QEvent::MouseButtonPress, menu.rightArrowRect().center());
    EXPECT_EQ(model.value.get(), 1.0f);
    model.value = 5.0f;
    mouse(&menu, QEvent::MouseButtonPress, menu.leftArrowRect().center());
    EXPECT_EQ(model.value.get(), 2.0f);
}

TEST(FootswitchControlTest, LabelReadsInTheInterfaceLanguage) {
    FakeRig rig;
    Footswitch sw(rig.bind("delay.on"));
    ASSERT_TRUE(installTranslations(QStringLiteral("ja")));
    // The switch was built before the language was installed, so its name must be worked out on
    // each reading and not kept from construction.
    EXPECT_EQ(accessibleText(&sw, QAccessible::Name), QStringLiteral("オンにする"));
    rig.param("delay.on").value = 1.0f;
    EXPECT_EQ(accessibleText(&sw, QAccessible::Name), QStringLiteral("オフにする"));
    // Translations are shared by the whole program, so they are put back for the tests that
    // follow. The switch is still on, hence the English text for turning it off.
    installTranslations(QStringLiteral("none"));
    EXPECT_EQ(accessibleText(&sw, QAccessible::Name), QStringLiteral("Turn off"));
}

// The amplifier head on the real model: the channel picker's rounding and clicks, the power switch and
// the drained look of a bypassed amplifier that still takes every control.
#include "rig/AmpHead.h"
#include "RigFacesFixture.h"
#include "kit/Knob.h"
#include "rig/OffLook.h"

#include <QTest>

using namespace fv;
using fv::test::RigFacesTest;

namespace {

using AmpHeadTest = RigFacesTest;

QStringList rowNames(const AmpChannelPicker& picker, int row) {
    QStringList names;
    for (int i = 0; i < 5; ++i)
        names << picker.buttons()[size_t(row * 5 + i)]->text();
    return names;
}

TEST_F(AmpHeadTest, ChannelPickerRoundsTheStoredValueAndWritesTheClickedChannel) {
    AmpHead head(*model);
    AmpChannelPicker& picker = *head.channelPicker();
    EXPECT_EQ(head.size(), QSize(560, 224));
    EXPECT_EQ(picker.width(), 270);
    EXPECT_EQ(rowNames(picker, 0), (QStringList{"Jazz", "Clean", "Tweed", "Chime", "Bass"}));
    EXPECT_EQ(rowNames(picker, 1), (QStringList{"Crunch", "Stack", "Smooth", "Lead", "Metal"}));

    // A preset or a pack may leave a fraction: the picker rounds halves away from zero.
    struct Case {
        float stored;
        const char* highlighted;
    };
    for (const Case& c : {Case{4.4f, "Chime"}, Case{4.6f, "Metal"}, Case{2.5f, "Tweed"}, Case{0.49f, "Clean"},
                          Case{8.5f, "Bass"}}) {
        SCOPED_TRACE(c.stored);
        model->set(VN_PARAM_AMP_MODEL, c.stored);
        int lit = 0;
        for (AmpChannelButton* b : picker.buttons())
            if (b->isSelected()) {
                ++lit;
                EXPECT_EQ(b->text(), QString::fromLatin1(c.highlighted));
            }
        EXPECT_EQ(lit, 1);
    }

    // Each button writes its own index, wherever it stands on screen.
    head.resize(head.size());
    head.layout()->activate();
    for (AmpChannelButton* b : picker.buttons()) {
        SCOPED_TRACE(b->text().toStdString());
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        EXPECT_EQ(model->param(VN_PARAM_AMP_MODEL).value(), float(b->index()));
        EXPECT_TRUE(b->isSelected());
    }
}

TEST_F(AmpHeadTest, BypassDrainsTheHeadButEveryControlStillWrites) {
    AmpHead head(*model);
    head.layout()->activate();
    AmpPowerSwitch& power = *head.powerSwitch();
    ASSERT_EQ(head.knobs().size(), 6u);
    const QStringList labels{"Gain", "Bass", "Middle", "Treble", "Presence", "Master"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(head.knobs()[i]->labelText(), labels[int(i)]);

    model->set(VN_PARAM_AMP_ON, 1.0f);
    EXPECT_EQ(power.text(), "ON");
    EXPECT_TRUE(head.look()->look().isPlain());

    // Exactly one half counts as off; a click then switches the amplifier on.
    model->set(VN_PARAM_AMP_ON, 0.5f);
    EXPECT_EQ(power.text(), "BYPASS");
    EXPECT_EQ(head.look()->look().saturation, Look::ampBypassed().saturation);
    EXPECT_EQ(head.look()->look().brightness, Look::ampBypassed().brightness);
    QTest::mouseClick(&power, Qt::LeftButton, {}, power.rect().center());
    EXPECT_EQ(model->param(VN_PARAM_AMP_ON).value(), 1.0f);
    QTest::mouseClick(&power, Qt::LeftButton, {}, power.rect().center());
    EXPECT_EQ(model->param(VN_PARAM_AMP_ON).value(), 0.0f);

    // Bypassed, the channels and the knobs keep writing.
    AmpChannelButton* lead = head.channelPicker()->button(2);
    QTest::mouseClick(lead, Qt::LeftButton, {}, lead->rect().center());
    EXPECT_EQ(model->param(VN_PARAM_AMP_MODEL).value(), 2.0f);
    const float gain = model->param(VN_PARAM_AMP_GAIN).value();
    head.knobs()[0]->stepBy(1);
    EXPECT_GT(model->param(VN_PARAM_AMP_GAIN).value(), gain);
}

TEST_F(AmpHeadTest, TheBypassedHeadIsDrawnGreyAndTheLampGoesDark) {
    QWidget host;
    AmpHead& head = *new AmpHead(*model, &host);
    model->set(VN_PARAM_AMP_ON, 1.0f);
    const QImage on = fv::test::look(head, QStringLiteral("amp-head"));
    model->set(VN_PARAM_AMP_ON, 0.0f);
    const QImage off = fv::test::look(head, QStringLiteral("amp-head-bypassed"));

    // The lamp glows red when on and is dark when off.
    const QPoint lamp = head.powerSwitch()->mapTo(&head, QPoint(16, head.powerSwitch()->height() / 2)) * 2;
    EXPECT_GT(on.pixelColor(lamp).red(), 200);
    EXPECT_LT(off.pixelColor(lamp).red(), 120);
    // The gold plate loses most of its colour: the spread of its channels drops to about 0.4.
    const QPoint plate = QPoint(head.width() / 2, head.knobs()[0]->mapTo(&head, QPoint(2, 2)).y()) * 2;
    auto spread = [](QColor c) { return c.red() - c.blue(); };
    EXPECT_GT(spread(on.pixelColor(plate)), 60);
    EXPECT_NEAR(spread(off.pixelColor(plate)), 0.4 * spread(on.pixelColor(plate)), 6);
}

} // namespace

namespace {

TEST_F(AmpHeadTest, OnScreenTheBypassEasesInOffScreenItIsAtOnce) {
    AmpHead head(*model);
    model->set(VN_PARAM_AMP_ON, 1.0f);
    // Not shown: the drawn look is the new one at once, as snapshots need.
    model->set(VN_PARAM_AMP_ON, 0.0f);
    EXPECT_EQ(head.look()->shownLook(), Look::ampBypassed());
    model->set(VN_PARAM_AMP_ON, 1.0f);
    EXPECT_TRUE(head.look()->shownLook().isPlain());
    EXPECT_FALSE(head.look()->isEnabled()); // a plain look leaves the head to paint itself

    head.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&head));
    model->set(VN_PARAM_AMP_ON, 0.0f);
    EXPECT_EQ(head.look()->look(), Look::ampBypassed());
    EXPECT_GT(head.look()->shownLook().saturation, 0.4); // on its way, not there yet
    QTRY_COMPARE_WITH_TIMEOUT(head.look()->shownLook(), Look::ampBypassed(), 5000);
    model->set(VN_PARAM_AMP_ON, 1.0f);
    QTRY_VERIFY_WITH_TIMEOUT(head.look()->shownLook().isPlain(), 5000);
    EXPECT_FALSE(head.look()->isEnabled());
}

} // namespace

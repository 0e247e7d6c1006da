// The kit's arithmetic: parameter scale, knob drag, meter scale, fader geometry, choices and switches.
#include "kit/ControlMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fv;

namespace {

// Ranges of real rig parameters.
const ParamScale kHighCut{2000.0f, 20000.0f, true}; // "cab.highcut", Hz, logarithmic
// Linear and symmetric, so 0 dB lies at position 0.5.
const ParamScale kEqBand{-12.0f, 12.0f, false};     // "eq.band1", dB
// Position and value are the same number on this scale.
const ParamScale kUnit{0.0f, 1.0f, false};          // "amp.gain"

} // namespace

// paramPosition maps a value to 0..1 and paramValueAt maps it back; both hold their input to the
// range.
TEST(ParamScaleTest, PositionsAndValues) {
    struct Case {
        ParamScale scale;
        float value;
        float position;
    };
    // On the logarithmic scale the value is 2000 * 10^position, so 0.5 gives 2000 * √10 =
    // 6324.555. On the linear one +6 dB is (6 + 12) / 24 = 0.75.
    const Case cases[] = {
        {kHighCut, 2000.0f, 0.0f},   {kHighCut, 20000.0f, 1.0f},
        {kHighCut, 6324.555f, 0.5f}, // the geometric middle
        {kHighCut, 100.0f, 0.0f},    // below the range: drawn at the minimum
        {kHighCut, 50000.0f, 1.0f},  // above: at the maximum
        {kEqBand, 0.0f, 0.5f},       {kEqBand, 6.0f, 0.75f},
        {kEqBand, -13.0f, 0.0f},     {kUnit, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(paramPosition(c.scale, c.value), c.position, 1e-5);
    }
    EXPECT_NEAR(paramValueAt(kHighCut, 0.5), 6324.555f, 0.05f);
    EXPECT_FLOAT_EQ(paramValueAt(kHighCut, -0.2), 2000.0f);
    // Held to 1 before the mapping; unheld, 1.7 would give about 100,000 Hz.
    EXPECT_FLOAT_EQ(paramValueAt(kHighCut, 1.7), 20000.0f);
    EXPECT_FLOAT_EQ(paramValueAt(kEqBand, 0.25), -6.0f);
    // NaN fails ordinary comparisons and can slip through a plain clamp, so it needs its own rule:
    // the minimum.
    EXPECT_FLOAT_EQ(paramValueAt(kEqBand, std::nan("")), -12.0f);
    // A round trip lands where it started.
    for (float v : {2500.0f, 8000.0f, 19000.0f})
        EXPECT_NEAR(paramValueAt(kHighCut, paramPosition(kHighCut, v)), v, v * 1e-5f);
}

TEST(KnobDragTest, TranslationToValue) {
    struct Case {
        const char* what;
        float startValue;
        double dx, dy; // dy down
        bool fine;
        float expected;
    };
    // 180 points up or 360 to the right are the whole travel, and Shift divides the movement by
    // five. Down 90 from the top is 1 - 90/180 = 0.5, the geometric middle; with Shift, 180 up
    // from the bottom is 0.2, or 2000 * 10^0.2, about 3170 Hz.
    const Case cases[] = {
        {"90 up from the minimum reaches the geometric middle", 2000, 0, -90, false, 6324.555f},
        {"180 up from the minimum reaches the maximum", 2000, 0, -180, false, 20000},
        {"360 right moves as far as 180 up", 2000, 360, 0, false, 20000},
        {"with Shift 180 up moves a fifth of the travel", 2000, 0, -180, true, 2000 * std::pow(10.0f, 0.2f)},
        {"down lowers the value", 20000, 0, 90, false, 6324.555f},
        {"past the top keeps the maximum", 6324.555f, 0, -500, false, 20000},
        {"past the bottom keeps the minimum", 6324.555f, -50, 400, false, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The drag moves the position, not the value, so on a logarithmic scale equal distances
        // multiply the frequency by equal factors.
        const double start = paramPosition(kHighCut, c.startValue);
        const float value = paramValueAt(kHighCut, knobDragPosition(start, c.dx, c.dy, c.fine));
        // The tolerance is relative, since an error in position grows with the frequency: 0.2 Hz
        // at 2000, 2 Hz at 20000.
        EXPECT_NEAR(value, c.expected, c.expected * 1e-4f);
    }
}

// A step is 0.05 of the travel. 0.98 + 0.05 would be 1.03, so the result is exactly the end, and
// the last two checks can compare exactly.
TEST(KnobDragTest, ArrowStepsClampAtTheEnds) {
    EXPECT_NEAR(knobStepPosition(0.5, 1), 0.55, 1e-12);
    EXPECT_NEAR(knobStepPosition(0.5, -3), 0.35, 1e-12);
    EXPECT_EQ(knobStepPosition(0.98, 1), 1.0);
    EXPECT_EQ(knobStepPosition(0.01, -1), 0.0);
}

TEST(KnobFaceTest, PointerNeverTurnsPastItsEnds) {
    struct Case {
        double normalized, angle, sweep;
    };
    // The angle is -135 + 270 * position, with the position held to 0..1 first, so 3 draws like 1.
    const Case cases[] = {{-0.5, -135, 0}, {0, -135, 0}, {0.5, 0, 135}, {1, 135, 270}, {3, 135, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normalized);
        const KnobFaceGeometry g = knobFaceGeometry(c.normalized, 50);
        EXPECT_DOUBLE_EQ(g.pointerAngle(), c.angle);
        EXPECT_DOUBLE_EQ(g.valueSweep(), c.sweep);
    }
    const KnobFaceGeometry g = knobFaceGeometry(0.5, 50);
    EXPECT_DOUBLE_EQ(g.capDiameter(), 36.0);
    EXPECT_DOUBLE_EQ(g.pointerLength(), 11.0);
    EXPECT_DOUBLE_EQ(g.pointerOffset(), 10.0);
}

TEST(MeterScaleTest, EdgesAndRedrawStep) {
    struct Case {
        float db, level;
    };
    // The scale runs from -60 to +3 dB, 63 dB in all: level = (dB + 60) / 63, held to 0..1.
    const Case cases[] = {{-60, 0}, {-120, 0}, {3, 1}, {12, 1}, {0, 60.0f / 63.0f}, {-6, 54.0f / 63.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        EXPECT_FLOAT_EQ(meterLevel(c.db), c.level);
    }
    EXPECT_NEAR(meterLevel(0.0f), 0.952f, 0.0005f);
    // A reading that is not a number draws as an empty meter.
    EXPECT_EQ(meterLevel(std::nanf("")), 0.0f);

    // 0.1 dB is 0.0016 of the length: not drawn; 0.2 dB is 0.0032: drawn.
    EXPECT_FALSE(meterMoves(meterLevel(-20.0f), meterLevel(-19.9f)));
    EXPECT_TRUE(meterMoves(meterLevel(-20.0f), meterLevel(-19.8f)));
    // A change of 0.002 is still too small, which places the redraw threshold between 0.002 and
    // about 0.0032.
    EXPECT_FALSE(meterMoves(0.5f, 0.502f));

    // One level for each entry of kMeterMarksDb, in its order. The loop runs to that array's size,
    // so a mark added there needs its level here as well.
    const float marks[] = {0.857f, 0.762f, 0.571f, 0.190f};
    for (size_t i = 0; i < kMeterMarksDb.size(); ++i)
        EXPECT_NEAR(meterLevel(kMeterMarksDb[i]), marks[i], 0.0005f);
}

// The last argument is true for a horizontal bar. That one fills from the left; a vertical one
// fills from the bottom, and since y runs downwards a quarter of 100 starts at y = 75.
TEST(MeterScaleTest, BarGrowsFromTheEmptyEnd) {
    const QSizeF size(200, 10);
    EXPECT_EQ(meterFillRect(size, 0.25f, true), QRectF(0, 0, 50, 10));
    const QSizeF tall(8, 100);
    EXPECT_EQ(meterFillRect(tall, 0.25f, false), QRectF(0, 75, 8, 25));
    EXPECT_EQ(meterFillRect(tall, 0.0f, false).height(), 0.0);
    // A mark at -6 dB: across a vertical bar at 0.857 of the height from the bottom, one point high.
    const QRectF mark = meterMarkRect(tall, -6.0f, false);
    EXPECT_NEAR(100 - mark.bottom(), 85.7, 0.05);
    EXPECT_EQ(mark.height(), 1.0);
    EXPECT_EQ(mark.width(), 8.0);
    // (-48 + 60) / 63 of 200 points is 38.1 from the left.
    EXPECT_NEAR(meterMarkRect(size, -48.0f, true).left(), 38.1, 0.05);
}

// Heights are measured upwards from the bottom of the fader, unlike Qt's y.
TEST(FaderTest, GeometryFromTheZeroLine) {
    struct Case {
        const char* what;
        ParamScale scale;
        float value;
        double zeroLine, fillBottom, fillHeight, cap;
    };
    const double h = 120;
    // The fill spans from the zero line to the cap, whichever is lower giving fillBottom. For +6
    // on ±12 the cap is at 0.75 * 120 = 90 and the fill covers 60 to 90. A range without 0 puts
    // the line at its nearer end; a logarithmic scale has no 0, so its fill starts at the bottom.
    const Case cases[] = {
        {"at 0 the fill is empty at mid height", kEqBand, 0, 60, 60, 0, 60},
        {"+6 fills from mid height to three quarters", kEqBand, 6, 60, 60, 30, 90},
        {"-6 fills from a quarter to mid height", kEqBand, -6, 60, 30, 30, 30},
        {"a range above 0 puts the zero line at the bottom", {0, 10, false}, 5, 0, 0, 60, 60},
        {"a range below 0 puts it at the top", {-20, -10, false}, -15, 120, 60, 60, 60},
        {"a logarithmic range starts at the bottom", kHighCut, 20000, 0, 0, 120, 120},
        {"a value past the top draws at the top", kEqBand, 40, 60, 60, 60, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FaderGeometry g = faderGeometry(c.scale, c.value, h);
        EXPECT_NEAR(g.zeroLine, c.zeroLine, 1e-4);
        EXPECT_NEAR(g.fillBottom, c.fillBottom, 1e-4);
        EXPECT_NEAR(g.fillHeight, c.fillHeight, 1e-4);
        EXPECT_NEAR(g.cap, c.cap, 1e-4);
    }
}

// A press is given from the top edge, so the position is 1 - y / height, held to 0..1 when the
// mouse leaves the fader.
TEST(FaderTest, PressPositionsAndValueText) {
    EXPECT_EQ(faderPositionAt(0, 100), 1.0);
    EXPECT_EQ(faderPositionAt(100, 100), 0.0);
    EXPECT_EQ(faderPositionAt(25, 100), 0.75);
    EXPECT_EQ(faderPositionAt(-30, 100), 1.0);
    EXPECT_EQ(faderPositionAt(180, 100), 0.0);
    // A fader with no height yet gives 0 rather than a division by zero.
    EXPECT_EQ(faderPositionAt(10, 0), 0.0);

    struct Case {
        float value;
        const char* text;
    };
    // Rounded to a whole number, but the sign comes from the value before rounding: -0.3 reads
    // "-0" and 0.4 reads "+0".
    const Case cases[] = {{3, "+3"}, {-12, "-12"}, {0, "+0"}, {-0.3f, "-0"}, {0.4f, "+0"}, {11.6f, "+12"}};
    for (const Case& c : cases)
        EXPECT_EQ(faderValueText(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(ChoiceTest, RoundingAndOrder) {
    struct Case {
        float value;
        int choice;
    };
    // Halves round away from zero, for negative values too.
    const Case cases[] = {{2.5f, 3}, {2.49f, 2}, {0.0f, 0}, {0.5f, 1}, {6.0f, 6}, {-0.5f, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(choiceIndex(c.value), c.choice) << c.value;

    // Without an order the choices run 0 to count - 1. A given order is kept as it stands, even
    // when it leaves a choice out, as 2 is here.
    EXPECT_EQ(choiceOrder(std::nullopt, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(choiceOrder(std::vector<int>{3, 0, 1}, 4), (std::vector<int>{3, 0, 1}));
}

TEST(ChoiceTest, ArrowsWrapThroughTheOrder) {
    struct Case {
        const char* what;
        std::vector<int> order;
        int current, steps, sent;
    };
    // Steps move through places in the order, not through choice numbers: 0 is at place 1 of
    // [3,0,1], so left sends 3. In C++ -1 % 3 is -1, so wrapping to the left is worth its own
    // cases.
    const Case cases[] = {
        {"right from 0 in [3,0,1]", {3, 0, 1}, 0, 1, 1},
        {"left from 0 in [3,0,1]", {3, 0, 1}, 0, -1, 3},
        {"right from 1 wraps to 3", {3, 0, 1}, 1, 1, 3},
        {"left from 3 wraps to 1", {3, 0, 1}, 3, -1, 1},
        {"a choice outside the order counts as its first place: right", {0, 1, 2}, 5, 1, 1},
        {"a choice outside the order counts as its first place: left", {0, 1, 2}, 5, -1, 2},
        {"one entry stays put", {4}, 4, 1, 4},
        {"an empty order keeps the choice", {}, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choiceStep(c.order, c.current, c.steps), c.sent);
    }
}

TEST(SwitchTest, FootswitchTogglesAroundTheMiddle) {
    struct Case {
        float value, sent;
    };
    // A value above 0.5 counts as on and sends 0; exactly 0.5 still counts as off and sends 1.
    // What is sent is 0 or 1, never a value in between.
    const Case cases[] = {{0.5f, 1}, {0.51f, 0}, {0, 1}, {1, 0}, {0.2f, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(footswitchTarget(c.value), c.sent) << c.value;
}

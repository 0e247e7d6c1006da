// The shared off look: how far colour drains, how much darker and how transparent each look makes a pixel.
#include "OffLook.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace fv;

namespace {

QColor after(QColor colour, Look look) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(colour);
    return withLook(image, look).pixelColor(1, 1);
}

TEST(OffLook, LooksDrainColourDarkenAndFade) {
    struct Case {
        const char* name;
        Look look;
        double maxSpread; // largest difference between channels, for a pure red source
        int alpha;
    };
    const std::vector<Case> cases = {
        {"plain", {}, 255, 255},
        {"pedal off", Look::pedalOff(), 0.1 * 255 + 1, 179},
        {"amp bypassed", Look::ampBypassed(), 0.4 * 255 + 1, 255},
        {"cabinet off", Look::cabinetOff(), 0.4 * 255 + 1, 217},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor out = after(QColor(255, 0, 0), c.look);
        const int spread =
            std::max({out.red(), out.green(), out.blue()}) - std::min({out.red(), out.green(), out.blue()});
        EXPECT_LE(spread, c.maxSpread);
        EXPECT_GE(spread, c.maxSpread - 3);
        EXPECT_NEAR(out.alpha(), c.alpha, 1);
    }
    // Grey stays grey, only darker by the brightness change.
    EXPECT_EQ(after(QColor(128, 128, 128), Look::pedalOff()).red(), 128 - 15);
    EXPECT_EQ(after(QColor(128, 128, 128), Look::cabinetOff()).red(), 128);
    EXPECT_TRUE(Look{}.isPlain());
    EXPECT_FALSE(Look::ampBypassed().isPlain());
}

} // namespace

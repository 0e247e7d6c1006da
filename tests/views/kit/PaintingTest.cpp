// What the painted controls show: the knob face's pointer and arc, and the indicator light.
#include "kit/Knob.h"
#include "kit/LED.h"
#include "kit/Theme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace fv;

namespace {

QImage face(double normalized) {
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Theme::panel());
    QPainter p(&image);
    KnobFace{normalized, QColor(255, 0, 0), 100}.paint(p, QPointF(10, 10));
    return image;
}

bool isWhite(const QColor& c) {
    return c.red() > 230 && c.green() > 230 && c.blue() > 230;
}
bool isTint(const QColor& c) {
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

} // namespace

TEST(KnobFacePaintingTest, PointerAndArcFollowTheValue) {
    const QPointF centre(60, 60);
    // The pointer's middle lies 20 points from the centre: lower left at the minimum, up at the middle,
    // lower right at the maximum.
    struct Case {
        double normalized;
        QPointF pointer;
    };
    const Case cases[] = {{0.0, {-14.1, 14.1}}, {0.5, {0, -20}}, {1.0, {14.1, 14.1}}, {1.7, {14.1, 14.1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normalized);
        const QImage image = face(c.normalized);
        EXPECT_TRUE(isWhite(image.pixelColor((centre + c.pointer).toPoint())));
        // Opposite the pointer there is only the cap.
        EXPECT_FALSE(isWhite(image.pixelColor((centre - c.pointer).toPoint())));
    }
    // The arc runs over the top: in the tint from the middle up, the track's dark below.
    const QPoint top(60, 10);
    EXPECT_FALSE(isTint(face(0.3).pixelColor(top)));
    EXPECT_TRUE(isTint(face(0.6).pixelColor(top)));
    // Nothing of the arc lies in the gap at the bottom, even at the maximum.
    EXPECT_FALSE(isTint(face(1.0).pixelColor(QPoint(60, 110))));
    EXPECT_TRUE(isTint(face(1.0).pixelColor(QPoint(110, 60))));
}

TEST(LEDPaintingTest, OnGlowsOffIsAFaintTint) {
    const QColor red(255, 0, 0);
    LED on(true, red, 12);
    LED off(false, red, 12);
    auto centreOf = [](LED& led) {
        QImage image(led.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        led.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    const QColor lit = centreOf(on);
    const QColor dark = centreOf(off);
    EXPECT_GT(lit.red(), 230);
    EXPECT_LT(dark.red(), 60);
    EXPECT_GT(dark.red(), 20); // 16 % of the colour
    // The glow reaches beyond the lamp when on, not when off.
    auto edgeOf = [](LED& led) {
        QImage image(led.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        led.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(image.width() / 2 + 8, image.height() / 2);
    };
    EXPECT_GT(edgeOf(on).red(), 20);
    EXPECT_EQ(edgeOf(off).red(), 0);
}

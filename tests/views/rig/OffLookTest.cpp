// The shared off look: how far colour drains, how much darker and how transparent each look makes a pixel.
#include "rig/OffLook.h"

#include <QImage>
#include <QWidget>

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

// A dimmed child drawn into a picture of two pixels per point stays where it stands and keeps its size.
TEST(OffLook, EffectDrawsInPlaceAtEveryPixelRatio) {
    QWidget parent;
    parent.setFixedSize(100, 60);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::black);
    parent.setPalette(pal);
    QWidget middle(&parent);
    middle.setGeometry(10, 5, 90, 55);
    QWidget child(&middle);
    child.setGeometry(30, 15, 30, 20);
    child.setAutoFillBackground(true);
    pal.setColor(QPalette::Window, Qt::red);
    child.setPalette(pal);
    auto* effect = new OffLookEffect(&child);
    child.setGraphicsEffect(effect);
    // Shown off screen, as the window's pictures are drawn.
    parent.setAttribute(Qt::WA_DontShowOnScreen);
    parent.show();
    for (auto [ratio, look] : {std::pair{1.0, Look::ampBypassed()}, std::pair{2.0, Look::ampBypassed()},
                               std::pair{1.0, Look{}}, std::pair{2.0, Look{}}}) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", saturation " << look.saturation);
        // Changed while hidden, the look takes effect at once.
        parent.hide();
        effect->setLook(look);
        parent.show();
        ASSERT_EQ(effect->shownLook(), look);
        QImage image(parent.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        parent.render(&image);
        auto at = [&](int x, int y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
        // Inside the child: red, drained towards grey when dimmed; black around it.
        const QColor inside = at(55, 30);
        EXPECT_GT(inside.red(), inside.green());
        EXPECT_EQ(inside.green() > 10, !look.isPlain());
        EXPECT_EQ(at(30, 30), QColor(Qt::black));
        EXPECT_EQ(at(80, 30), QColor(Qt::black));
        EXPECT_EQ(at(55, 50), QColor(Qt::black));
    }
}

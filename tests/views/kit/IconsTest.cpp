// The icon set: every symbol draws, in the colour asked for, sharp at scale 2.
#include "kit/Icons.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace fv;

TEST(IconsTest, EverySymbolPaintsInItsColour) {
    const QStringList names = Icons::names();
    // Looking for these names first also keeps the loop below from passing on an empty list.
    for (const char* needed : {"chevron.left", "chevron.right", "checkmark"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(needed))) << needed;

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // At ratio 2 the 40 by 40 pixels are 20 by 20 points, so the rectangle given to paint
        // covers the whole image.
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2.0);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&image);
            Icons::paint(p, name, QRectF(0, 0, 20, 20), QColor(255, 0, 0));
        }
        int inked = 0;
        bool onlyRed = true;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Faint edge pixels are skipped, because their colour is rounded too coarsely to
                // judge once the alpha is divided out.
                if (c.alpha() < 200) continue;
                ++inked;
                if (c.green() > 10 || c.blue() > 10 || c.red() < 240) onlyRed = false;
            }
        EXPECT_GT(inked, 20);
        EXPECT_TRUE(onlyRed);
    }
}

TEST(IconsTest, UnknownNamesPaintNothing) {
    EXPECT_FALSE(Icons::exists(QStringLiteral("no.such.symbol")));
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Icons::paint(p, QStringLiteral("no.such.symbol"), QRectF(0, 0, 10, 10), Qt::white);
    // The painter must finish before the pixel is read; a single mark over the centre would leave
    // its alpha above 0.
    p.end();
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);
}

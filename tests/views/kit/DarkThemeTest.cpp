// The dark look of the stock widgets: a palette with every role set, disabled text dimmer than enabled
// text on a menu as a person sees it, scroll bars without arrows, check boxes, sliders, chosen segments
// and symbols on buttons as the kit draws them, and the UI face with its weights.
#include "kit/DarkTheme.h"
#include "core/Localization.h"
#include "kit/Theme.h"

#include <QAction>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace fv;

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(DarkThemeTest, EveryRoleIsSetInEveryGroup) {
    const QPalette p = darkPalette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            SCOPED_TRACE(testing::Message() << "group " << group << " role " << role);
            EXPECT_TRUE(p.isBrushSet(group, QPalette::ColorRole(role)));
        }
}

// Disabled text stands out less from a menu than enabled text, yet can still be read; the bevel shades
// the style etches and outlines with stay under the disabled text.
TEST(DarkThemeTest, DisabledTextIsDimmerThanEnabledText) {
    const QPalette p = darkPalette();
    const QColor back = menuBackground();
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        SCOPED_TRACE(role);
        const double enabled = contrast(p.color(QPalette::Active, role), back);
        const double disabled = contrast(p.color(QPalette::Disabled, role), back);
        EXPECT_GT(enabled, 10.0);
        EXPECT_LT(disabled, enabled / 2);
        EXPECT_GT(disabled, 1.8);
    }
    for (auto shade : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
        EXPECT_LT(luminance(p.color(QPalette::Disabled, shade)),
                  luminance(p.color(QPalette::Disabled, QPalette::Text)));
    DarkStyle style;
    EXPECT_EQ(style.styleHint(QStyle::SH_EtchDisabledText), 0);
}

// Drawn as a menu is drawn: the brightest pixel of a disabled item is darker than that of an enabled one.
TEST(DarkThemeTest, DisabledMenuItemsAreDrawnDimmer) {
    DarkStyle style;
    QMenu menu;
    menu.setStyle(&style);
    menu.setPalette(darkPalette());
    menu.setFont(Theme::font(13));
    menu.addAction(QStringLiteral("Looper Stop"));
    menu.addAction(QStringLiteral("Looper Stop"))->setEnabled(false);
    menu.adjustSize();
    QImage image(menu.size(), QImage::Format_ARGB32);
    menu.render(&image);
    auto brightest = [&](QAction* action) {
        const QRect r = menu.actionGeometry(action);
        int most = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                most = std::max(most, qGray(image.pixel(x, y)));
        return most;
    };
    const int enabled = brightest(menu.actions().at(0));
    const int disabled = brightest(menu.actions().at(1));
    EXPECT_GT(enabled, 200);
    EXPECT_LT(disabled, enabled - 80);
}

// The handle travels the whole bar: no arrow buttons take room at either end.
TEST(DarkThemeTest, ScrollBarsHaveNoArrows) {
    DarkStyle style;
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(&style);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    bar.resize(12, 400);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 300;
    option.pageStep = 100;
    auto rect = [&](QStyle::SubControl sub) {
        return style.subControlRect(QStyle::CC_ScrollBar, &option, sub, &bar);
    };
    EXPECT_TRUE(rect(QStyle::SC_ScrollBarAddLine).isEmpty());
    EXPECT_TRUE(rect(QStyle::SC_ScrollBarSubLine).isEmpty());
    option.sliderPosition = 0;
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSlider).top(), 0);
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSlider).height(), 100); // a quarter of the bar for a quarter shown
    option.sliderPosition = 300;
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSlider).bottom(), 399);
}

// A widget drawn with the style on the window's ground, as the screen shows it.
QImage drawn(QWidget& widget, DarkStyle& style) {
    widget.setStyle(&style);
    widget.setPalette(darkPalette());
    widget.setFont(Theme::font(13));
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Theme::background());
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// How far apart two colours are, channel by channel.
int distance(QRgb a, const QColor& b) {
    return std::max(
        {std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()), std::abs(qBlue(a) - b.blue())});
}

// A check box shows its box whether or not it is ticked: off an outlined square, on the accent with the
// tick in it (not a bare tick on the ground).
TEST(DarkThemeTest, CheckBoxesAreBoxes) {
    DarkStyle style;
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "ticked" : "not ticked");
        QCheckBox box(QStringLiteral("DI"));
        box.setChecked(on);
        box.resize(box.sizeHint());
        const QImage image = drawn(box, style);
        QStyleOptionButton option;
        option.initFrom(&box);
        const QRect indicator = style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
        ASSERT_GE(indicator.width(), 10);
        auto at = [&](double x, double y) {
            return image.pixel(indicator.x() + qRound(x * (indicator.width() - 1)),
                               indicator.y() + qRound(y * (indicator.height() - 1)));
        };
        // The box's left and right edges stand out of the ground along its middle row.
        int edge = 0;
        for (int x = indicator.left(); x <= indicator.left() + 2; ++x)
            edge = std::max(edge, distance(image.pixel(x, indicator.center().y()), Theme::background()));
        EXPECT_GT(edge, 40) << "no edge to the box";
        // Away from the tick, the inside of a ticked box is the accent; of an empty one, near the ground.
        const QRgb inside = at(0.5, 0.18);
        if (on)
            EXPECT_LT(distance(inside, Theme::accent()), 30) << QColor(inside).name().toStdString();
        else
            EXPECT_LT(distance(inside, Theme::background()), 40) << QColor(inside).name().toStdString();
    }
}

// A slider's track is a band a few pixels high, in the accent up to the knob, and its knob is round: the
// corners of the knob's square show the track or the ground, its middle is light.
TEST(DarkThemeTest, SlidersHaveABandAndARoundKnob) {
    DarkStyle style;
    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.resize(240, 24);
    const QImage image = drawn(slider, style);
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Horizontal;
    option.minimum = 0;
    option.maximum = 100;
    option.sliderPosition = option.sliderValue = 50;
    const QRect knob = style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    ASSERT_GE(knob.width(), 10);
    EXPECT_GT(qGray(image.pixel(knob.center())), 150) << "the knob's middle";
    for (const QPoint corner : {knob.topLeft(), knob.topRight(), knob.bottomLeft(), knob.bottomRight()})
        EXPECT_LT(qGray(image.pixel(corner)), 110) << "a square knob at " << corner.x() << "," << corner.y();

    // A quarter along, left of the knob: the accent band, more than a hairline high.
    const int x = knob.left() / 2;
    int band = 0;
    for (int y = 0; y < image.height(); ++y)
        band += distance(image.pixel(x, y), Theme::accent()) < 70;
    EXPECT_GE(band, 3) << "the filled part of the track is " << band << " pixels high";
}

// Of a row of segments the chosen one is lit with the accent and the others are not; a symbol stands
// clear of its title.
TEST(DarkThemeTest, AChosenSegmentIsLitAndASymbolStandsClearOfItsTitle) {
    DarkStyle style;
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "chosen" : "not chosen");
        QPushButton segment(QStringLiteral("A New Track"));
        segment.setCheckable(true);
        segment.setChecked(chosen);
        segment.resize(segment.sizeHint());
        const QImage image = drawn(segment, style);
        // Above the title, in the middle.
        const QRgb fill = image.pixel(image.width() / 2, 2);
        EXPECT_EQ(distance(fill, Theme::accent()) < 30, chosen) << QColor(fill).name().toStdString();
    }

    // A red symbol and a light title: the columns between the last red one and the first of the title.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QPushButton button(QIcon(red), QStringLiteral("Trim"));
    button.setIconSize(QSize(16, 16));
    button.resize(button.sizeHint());
    const QImage image = drawn(button, style);
    int symbolEnd = -1;
    int titleStart = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 80)
                symbolEnd = x;
            else if (symbolEnd >= 0 && titleStart < 0 && qGray(p) > 120 && std::abs(qRed(p) - qBlue(p)) < 30)
                titleStart = x;
        }
    ASSERT_GE(symbolEnd, 0);
    ASSERT_GT(titleStart, symbolEnd);
    EXPECT_GE(titleStart - symbolEnd - 1, 6) << "the symbol touches its title";
}

// The UI face is found and has its own semibold, heavy and black; ♭ and ♯ come from a face that has them.
TEST(DarkThemeTest, TheFaceHasItsWeightsAndTheAccidentals) {
    for (auto weight : {Theme::kSemibold, QFont::Bold, Theme::kHeavy, Theme::kBlack}) {
        const QFontInfo info(Theme::font(13, weight));
        EXPECT_EQ(info.family(), QString::fromLatin1(Theme::kFontFamily));
        EXPECT_EQ(info.weight(), weight);
        EXPECT_FALSE(info.styleName().isEmpty());
    }
    EXPECT_NE(QRawFont::fromFont(Theme::font(13, QFont::Bold)).styleName(),
              QRawFont::fromFont(Theme::font(13, Theme::kHeavy)).styleName());
    QFont accidentals(QString::fromLatin1(Theme::kAccidentalFamily));
    accidentals.setPixelSize(13);
    const QRawFont raw = QRawFont::fromFont(accidentals);
    EXPECT_TRUE(raw.supportsCharacter(QChar(0x266D)));
    EXPECT_TRUE(raw.supportsCharacter(QChar(0x266F)));
}

// The faces a line of text is drawn in, one per run of glyphs, with each run's height.
struct GlyphRunFace {
    QString family;
    double height;
};
std::vector<GlyphRunFace> runsOf(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<GlyphRunFace> runs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        runs.push_back({raw.familyName(), raw.ascent() + raw.descent()});
    }
    return runs;
}

// Chinese and Japanese take the forms of their own face; a Latin word inside a sentence is drawn in the
// same face (and weight) as the characters around it; and a line measured with the font's metrics is
// tall enough for every glyph in it, so a box of that height slices none.
TEST(DarkThemeTest, TheInterfaceLanguageChoosesTheFace) {
    struct Case {
        const char* language;
        const char* face;
        QString text;
    };
    const Case cases[] = {
        {"ja", Theme::kJapaneseFamily, QStringLiteral("今 角 骨 Crunch・オーバードライブ")},
        {"zh-Hans", Theme::kChineseFamily, QStringLiteral("今 角 骨 Crunch · 过载")},
        {"en", Theme::kFontFamily, QStringLiteral("Crunch · Overdrive")},
    };
    const auto reset = qScopeGuard([] { installTranslations(QStringLiteral("none")); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(installTranslations(QString::fromLatin1(c.language)));
        for (auto weight : {QFont::Normal, Theme::kSemibold, QFont::Bold}) {
            const QFont font = Theme::font(13, weight);
            EXPECT_EQ(font.families().front().toStdString(), c.face);
            const std::vector<GlyphRunFace> runs = runsOf(c.text, font);
            ASSERT_FALSE(runs.empty());
            for (const GlyphRunFace& run : runs) {
                EXPECT_EQ(run.family.toStdString(), c.face) << c.text.toStdString();
                EXPECT_LE(run.height, QFontMetricsF(font).height() + 0.01)
                    << "a glyph of " << run.family.toStdString() << " stands out of the line's box";
            }
        }
    }
}

} // namespace

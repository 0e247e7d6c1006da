// The dark look of the stock widgets: a palette with every role set, disabled text dimmer than enabled
// text on a menu as a person sees it, scroll bars without arrows, and the UI face with its weights.
#include "kit/DarkTheme.h"
#include "core/Localization.h"
#include "kit/Theme.h"

#include <QAction>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QMenu>
#include <QRawFont>
#include <QScopeGuard>
#include <QScrollBar>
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

// The dark look of every window: Qt's Fusion style under one small layer of our own (push buttons, text
// fields, scroll bars without arrows, tooltips, menus with spaced section headings), and a palette made
// from the Theme colours in which every role the style reads is set.
#pragma once

#include <QPalette>
#include <QProxyStyle>

class QStyleOptionMenuItem;
class QStyleOptionSlider;

class QApplication;

namespace fv {

// The palette of every stock widget: each colour role set in the active, inactive and disabled groups.
QPalette darkPalette();
// A menu's property naming, as a list of titles, the items that destroy something: drawn in the warning
// colour.
inline constexpr const char* kDestructiveTitles = "destructiveTitles";

// What a menu is painted on; its items' text stands on it in the palette's text colours.
QColor menuBackground();

// Fusion with the application's own push buttons (a checked one stands out as the chosen segment), check
// boxes, sliders, text fields, scroll bars, tooltips and menus.
class DarkStyle final : public QProxyStyle {
public:
    DarkStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

private:
    void drawSlider(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget) const;
    // Where a menu item's text begins, for a section heading to line up with it.
    static int menuTextIndent(const QStyleOptionMenuItem* item);
};

// Installs the style, the palette, the UI font, the tracking of keyboard focus and the wheel's guard in
// scrolling forms.
void applyDarkTheme(QApplication& app);

} // namespace fv

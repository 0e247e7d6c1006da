/*
 * Draws a tool button entirely by hand: paintEvent never calls the base class, so the style adds
 * no frame, menu arrow or pressed look, and the fill, dimming and focus ring come from here. Size,
 * symbol and fill are taken from the Look given at construction; the two factories return buttons
 * with preset looks, owned by the parent when one is given.
 */
#include "kit/IconButton.h"

#include "kit/FocusRing.h"
#include "kit/Icons.h"
#include "kit/Theme.h"

#include <QPainter>

namespace fv {

IconButton::IconButton(Look look, const QString& help, QWidget* parent)
    : QToolButton(parent), look_(std::move(look)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setPopupMode(QToolButton::InstantPopup);
    setFixedSize(look_.box);
    setHelp(help);
}

IconButton* IconButton::sizeButton(const QString& symbol, const QString& help, QWidget* parent) {
    return new IconButton({.symbol = symbol, .symbolSize = 13, .box = {26, 24}, .filled = true}, help,
                          parent);
}

IconButton* IconButton::keyStep(const QString& symbol, const QString& help, QWidget* parent) {
    return new IconButton({.symbol = symbol, .symbolSize = 10, .box = {24, 24}, .filled = false}, help,
                          parent);
}

void IconButton::setHelp(const QString& help) {
    setToolTip(help);
    setAccessibleName(help);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (look_.filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::stroke());
        p.drawRoundedRect(box, 6, 6);
    }
    // A plain button's label dims while held, and more while disabled.
    double opacity = 1.0;
    // Disabled is tested first, so it wins over a held state.
    if (!isEnabled())
        opacity = 0.35;
    else if (isDown())
        opacity = 0.55;
    const double s = look_.symbolSize;
    // Centred in the box: 13 points in 26 × 24 leave 6.5 at either side and 5.5 above and below.
    const QRectF symbol(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    Icons::paint(p, look_.symbol, symbol, Theme::withOpacity(Theme::text(), opacity));
    if (hasKeyboardFocus(this)) {
        // Inset by half the 1.5-point pen, so the stroke stays inside the widget and is not
        // clipped.
        p.setPen(QPen(Theme::accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
}

} // namespace fv

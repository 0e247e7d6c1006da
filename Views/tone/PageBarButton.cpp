/*
 * Draws a button of icon and title on a rounded plate and runs the action given at construction
 * when clicked. setContent() sets the title, icon and tooltip together and fixes the size to fit.
 * paintEvent() places things by the constants that sizeHint() adds up, so the two must change
 * together.
 */
#include "tone/PageBarButton.h"

#include "kit/FocusRing.h"
#include "kit/Icons.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fv {

namespace {

constexpr double kPadding = 11;
constexpr double kGap = 6;
constexpr double kIcon = 11;
constexpr int kHeight = 26;

QFont titleFont() {
    return Theme::font(12, QFont::Bold);
}

} // namespace

PageBarButton::PageBarButton(const QString& title, const QString& symbol, const QString& help,
                             std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    trackKeyboardFocus();
    setContent(title, symbol, help);
    // Calling an empty std::function throws, so a button without an action ignores the click.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void PageBarButton::setContent(const QString& title, const QString& symbol, const QString& help) {
    setText(title);
    setAccessibleName(title);
    symbol_ = symbol;
    setToolTip(help);
    // Must follow setText(), because sizeHint() measures the current text.
    setFixedSize(sizeHint());
    update();
}

QSize PageBarButton::sizeHint() const {
    const double text = QFontMetricsF(titleFont()).horizontalAdvance(this->text());
    // A title 50.2 wide gives 22 + 11 + 6 + 50.2 = 89.2, rounded up to 90.
    return {int(std::ceil(kPadding * 2 + kIcon + kGap + text)), kHeight};
}

void PageBarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 7, 7);
    // Pressed wins over hovered, as the pointer is usually over a pressed button too.
    p.fillPath(plate, QColor(255, 255, 255, isDown() ? 46 : underMouse() ? 33 : 23));
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.8), 1.5));
        p.drawPath(plate);
    }
    const QRectF icon(kPadding, (height() - kIcon) / 2.0, kIcon, kIcon);
    Icons::paint(p, symbol_, icon, Theme::text());
    p.setFont(titleFont());
    p.setPen(Theme::text());
    p.drawText(QRectF(icon.right() + kGap, 0, width() - icon.right() - kGap, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace fv

/*
 * Paints a bordered panel with its object name in the middle, fixed along each dimension given
 * above zero and stretching along the others.
 */
#include "window/PlaceholderPanel.h"

#include "kit/Theme.h"

#include <QPainter>

namespace fv {

PlaceholderPanel::PlaceholderPanel(const QString& name, QSize size, QWidget* parent)
    : QWidget(parent), size_(size) {
    setObjectName(name);
    // Qt no longer clears the background, so paintEvent must fill the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QSizePolicy policy(size.width() > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                       size.height() > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    setSizePolicy(policy);
    if (size.width() > 0) setFixedWidth(size.width());
    if (size.height() > 0) setFixedHeight(size.height());
}

void PlaceholderPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::panel());
    p.setPen(Theme::stroke());
    // Half a pixel inward keeps the border line entirely inside the widget.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(Theme::secondary());
    p.setFont(Theme::font(12));
    p.drawText(rect(), Qt::AlignCenter, objectName());
}

} // namespace fv

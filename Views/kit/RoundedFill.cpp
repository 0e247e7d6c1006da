/*
 * Paints an antialiased rounded rectangle over the widget's whole area, without an outline, so
 * children placed on it appear above the fill.
 */
#include "kit/RoundedFill.h"

#include <QPainter>

namespace fv {

RoundedFill::RoundedFill(QColor fill, double radius, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius) {}

void RoundedFill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

} // namespace fv

/*
 * Wraps one row's content in margins and paints a rounded plate behind it. setActive picks the
 * target opacity, the animation feeds highlight_ and asks for a repaint, and paintEvent draws the
 * value it finds. A left press is kept only when an action is set, which brings the release back
 * here to run it.
 */
#include "sheet/SheetLine.h"

#include "kit/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace fv {

SheetLine::SheetLine(int id, double inset, QWidget* content, QWidget* parent)
    : QWidget(parent), id_(id), inset_(inset), content_(content), fade_(new QVariantAnimation(this)) {
    auto* layout = new QVBoxLayout(this);
    const int side = int(std::lround(inset));
    const int edge = int(std::lround(0.4 * inset));
    layout->setContentsMargins(side, edge, side, edge);
    layout->setSpacing(0);
    layout->addWidget(content);
    content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
    fade_->setDuration(kFadeMs);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        highlight_ = v.toDouble();
        update();
    });
}

void SheetLine::setActive(bool active, bool fades) {
    if (active == active_) return;
    active_ = active;
    // Stopped in both cases, so a running fade cannot overwrite a value set at once.
    fade_->stop();
    if (!fades) {
        highlight_ = active ? kActiveOpacity : 0.0;
        update();
        return;
    }
    // Starts from the opacity now showing: a fade turned round at 0.07 goes on from 0.07 without a
    // jump.
    fade_->setStartValue(highlight_);
    fade_->setEndValue(active ? kActiveOpacity : 0.0);
    fade_->start();
}

SheetSpans SheetLine::span(const QWidget* sheet) const {
    const QPoint top = sheet ? mapTo(sheet, QPoint(0, 0)) : pos();
    return rowSpan(id_, top.y(), top.y() + height());
}

void SheetLine::paintEvent(QPaintEvent*) {
    if (highlight_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(plate, Theme::withOpacity(Theme::accent(), highlight_));
}

void SheetLine::mousePressEvent(QMouseEvent* event) {
    if (!onClick_ || event->button() != Qt::LeftButton) event->ignore();
}

void SheetLine::mouseReleaseEvent(QMouseEvent* event) {
    if (!onClick_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Letting go outside the row, after dragging off it, runs nothing.
    if (rect().contains(event->position().toPoint())) onClick_();
}

} // namespace fv

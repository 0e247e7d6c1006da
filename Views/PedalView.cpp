/*
 * Builds one pedal and keeps it in step with its toggle parameter. The constructor stacks the
 * light, knobs, title and footswitch in a fixed-size column and subscribes `refresh` to the
 * toggle, so a change from the footswitch or from elsewhere in the model updates light and dimming
 * the same way. A press only notes its position; the move handler turns it into a drag once a
 * payload is set and the pointer has gone far enough. Model and face are held by reference and
 * must outlive the widget.
 */
#include "PedalView.h"

#include "AppModel.h"
#include "Footswitch.h"
#include "Knob.h"
#include "LED.h"
#include "Localization.h"
#include "OffLook.h"
#include "ParamControl.h"
#include "Theme.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace fv {

namespace {

QColor colour(RGB c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
}

} // namespace

PedalView::PedalView(AppModel& model, const PedalFace& face, QWidget* parent)
    : QWidget(parent), model_(model), face_(face) {
    const PedalStyle& style = PedalStyle::of(face.style);
    // This one style writes its knob labels in its own ink; the others use a near-white.
    const bool light = face.style == PedalStyleID::boost;
    QColor labelColour = light ? colour(style.ink) : QColor(255, 255, 255, 224);
    if (light) labelColour.setAlphaF(0.85f);
    setFixedSize(face.width, 224);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 8, 6, 12);
    column->setSpacing(6);
    light_ = new LED(false, Theme::bad(), 10, this);
    column->addWidget(light_, 0, Qt::AlignHCenter);

    // Large knobs on the first row, small ones under them.
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* smallRow = new QHBoxLayout;
    smallRow->setSpacing(0);
    for (const FaceKnob& k : face.knobs) {
        Knob::Style ks;
        if (!k.label.isEmpty()) ks.label = LK(k.label);
        // A face wider than 124 has all its knobs at 34 in a single row. Up to and including 124,
        // small knobs are 30 and go to the second row, the others 38.
        ks.size = face.width > 124 ? 34 : k.small ? 30 : 38;
        ks.tint = colour(style.tint);
        ks.labelColor = labelColour;
        (k.small && face.width <= 124 ? smallRow : row)
            ->addWidget(new Knob(bindParam(model, k.param), ks, this), 0, Qt::AlignHCenter);
    }
    column->addLayout(row);
    column->addLayout(smallRow);
    column->addStretch(1);

    auto* title = new QLabel(LK(face.title).toUpper(), this);
    QFont font = title->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    // A long title shrinks, down to 0.7 of its size, to stay on one line.
    const double room = face.width - 12;
    // On a face 112 wide the room is 100: a title measuring 125 gets 12 × 0.8 = 9.6 points, while
    // one measuring 200 stops at the floor of 8.4.
    const double wide = QFontMetricsF(font).horizontalAdvance(title->text());
    if (wide > room) font.setPointSizeF(12 * std::max(0.7, room / wide));
    title->setFont(font);
    QPalette palette = title->palette();
    QColor ink = colour(style.ink);
    ink.setAlphaF(0.92f);
    palette.setColor(QPalette::WindowText, ink);
    title->setPalette(palette);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(new Footswitch(bindParam(model, face.toggle), this), 0, Qt::AlignHCenter);

    // The widget takes ownership of the effect. Both look_ and light_ must exist before the first
    // `refresh`, which uses them unchecked.
    look_ = new OffLookEffect(this);
    setGraphicsEffect(look_);
    toggleWatch_ = model.param(face.toggle).value.subscribe([this] { refresh(); });
    // Sets light and look from the present value instead of waiting for the first change.
    refresh();
}

bool PedalView::isOn() const {
    // The qualifier is needed: a plain isOn would find this member and not the free function.
    return fv::isOn(model_.param(face_.toggle).value());
}

void PedalView::refresh() {
    light_->setOn(isOn());
    look_->setLook(isOn() ? Look{} : Look::pedalOff());
}

void PedalView::setDrag(std::optional<QString> payload, std::function<void()> started,
                        std::function<void()> ended) {
    // All three are replaced together, so a call with no payload also drops the old callbacks.
    payload_ = std::move(payload);
    started_ = std::move(started);
    ended_ = std::move(ended);
}

void PedalView::paintEvent(QPaintEvent*) {
    const PedalStyle& style = PedalStyle::of(face_.style);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel outline on the pixels, so it isn't cut off at the
    // widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, colour(style.top));
    fill.setColorAt(1, colour(style.bottom));
    p.fillPath(shape, fill);
    p.setPen(QPen(QColor(255, 255, 255, 41), 1));
    p.drawPath(shape);
}

void PedalView::mousePressEvent(QMouseEvent* event) {
    pressAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void PedalView::mouseMoveEvent(QMouseEvent* event) {
    // The distance is the sum of both axes: from (10, 10) to (16, 15) it is 11, enough when the
    // start distance is 10.
    if (!payload_ || !pressAt_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared first, so further moves of the same press can't start a second drag.
    pressAt_.reset();
    // Qt deletes the drag object itself, and the drag takes over the data.
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(*payload_);
    drag->setMimeData(data);
    if (started_) started_();
    // Blocks until the drag is over while events go on being handled, which is why `started_` runs
    // before it and `ended_` after.
    drag->exec(Qt::MoveAction);
    // However the drag ended (dropped, cancelled, released outside), the row stops dragging.
    if (ended_) ended_();
}

} // namespace fv

/*
 * Builds a pedal from its `PedalFace`: the light, an optional mode control, knobs, faders, the
 * title and the footswitch, bound to the model's parameters. After that two watches keep it
 * current: the toggle leads to `refresh`, which sets the light and the dimmed look, and the mode
 * leads to `refreshMode`, which swaps or fades knobs. Dragging is armed from outside through
 * `setDrag`; a press and a long enough move then run the drag session between the two callbacks.
 */
#include "rig/PedalView.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/ChoiceMenu.h"
#include "kit/ChoiceSwitch.h"
#include "kit/Fader.h"
#include "kit/Footswitch.h"
#include "kit/Icons.h"
#include "kit/Knob.h"
#include "kit/LED.h"
#include "kit/ParamControl.h"
#include "kit/Theme.h"
#include "rig/OffLook.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace fv {

namespace {

// Shared by the layout, the light and the grip, which must agree on where the top strip lies.
constexpr int kTopPad = 8, kStripHeight = 16;
constexpr int kSidePad = 6;

QColor colour(RGB c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
}

QStringList choiceLabels(vn_param_id id) {
    switch (id) {
    case VN_PARAM_WAH_MODE:
        return Choices::wahModes();
    case VN_PARAM_MOD_MODE:
        return Choices::modModeNames();
    case VN_PARAM_DELAY_MODE:
        return Choices::delayModes();
    case VN_PARAM_REVERB_TYPE:
        return Choices::reverbTypes();
    default:
        return {};
    }
}

// `control` with room on its left and right.
QWidget* indented(QWidget* control, int margin) {
    // The box takes the control's parent, and adding the control to the box's layout then makes it
    // a child of the box.
    auto* box = new QWidget(control->parentWidget());
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(margin, 0, margin, 0);
    row->addWidget(control);
    return box;
}

} // namespace

GateIndicator::GateIndicator(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The light's widget includes room for its glow, so that is taken off to leave a visible gap
    // of 5 before the word.
    row->setSpacing(5 - int(LED::kGlowMargin));
    light_ = new LED(false, Theme::ok(), 7, this);
    row->addWidget(light_, 0, Qt::AlignVCenter);
    word_ = new QLabel(this);
    word_->setTextFormat(Qt::PlainText);
    word_->setFont(Theme::font(11, QFont::Bold));
    QPalette palette = word_->palette();
    palette.setColor(QPalette::WindowText, Theme::grey(1, 0.6));
    word_->setPalette(palette);
    row->addWidget(word_, 0, Qt::AlignVCenter);
    // Two sources feed the indicator, the gate's meter value and the engine's state, because the
    // light depends on both.
    watches_.push_back(model.meters.gateOpen.subscribe([this] { refresh(); }));
    watches_.push_back(model.state.subscribe([this] { refresh(); }));
    refresh();
}

bool GateIndicator::isLit() const {
    return light_->isOn();
}

QString GateIndicator::text() const {
    return word_->text();
}

void GateIndicator::refresh() {
    const bool open = model_.meters.gateOpen();
    // The word follows the gate alone, while the light also takes into account whether the engine
    // is running.
    light_->setOn(gateLit(open, model_.state().kind() == EngineState::Kind::running));
    word_->setText(open ? QCoreApplication::translate("PedalView", "OPEN")
                        : QCoreApplication::translate("PedalView", "CLOSED"));
}

PedalView::PedalView(AppModel& model, const PedalFace& face, QWidget* parent)
    : QWidget(parent), model_(model), face_(face) {
    const PedalStyle& style = PedalStyle::of(face.style);
    const QColor tint = colour(style.tint);
    setFixedSize(face.width, 224);

    auto* column = new QVBoxLayout(this);
    column_ = column;
    column->setContentsMargins(kSidePad, kTopPad, kSidePad, 12);
    column->setSpacing(6);
    // The top strip, 16 points high: the light centred in it (its glow may reach into the padding, so it
    // stands outside the layout) and the grip, when shown, painted in its left corner.
    column->addSpacing(kStripHeight);
    light_ = new LED(false, Theme::bad(), 10, this);
    // Placed by hand from the same padding as the layout: a light 20 high in the strip of 16 would
    // start at 8 - 2 = 6, a little above the strip.
    light_->move((face.width - light_->width()) / 2, kTopPad + (kStripHeight - light_->height()) / 2);

    auto* content = new QVBoxLayout;
    content->setSpacing(2);
    if (face.choice) {
        const vn_param_id mode = *face.choice;
        if (mode == VN_PARAM_WAH_MODE) {
            modeControl_ = new ChoiceSwitch(bindParam(model, mode), choiceLabels(mode), {tint, 11}, this);
            // Remembered because `setLabelFloor` has to work out the box's margins again from it.
            modeIndent_ = 6;
            modeBox_ = indented(modeControl_, modeIndent_);
            content->addWidget(modeBox_);
            content->addSpacing(4);
        } else {
            modeControl_ =
                new ChoiceMenu(bindParam(model, mode), choiceLabels(mode), std::nullopt, {tint, 11}, this);
            modeIndent_ = 14;
            modeBox_ = indented(modeControl_, modeIndent_);
            content->addWidget(modeBox_);
            content->addSpacing(8);
        }
    }

    // Large knobs on the first row, small ones under them.
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* smallRow = new QHBoxLayout;
    smallRow->setSpacing(0);
    for (size_t i = 0; i < face.knobs.size(); ++i) {
        // `shown_` and `knobs_` run parallel to `face.knobs`; `refreshMode` relies on the same
        // index in all three.
        shown_.push_back(shownKnob(i));
        knobs_.push_back(makeKnob(shown_.back()));
        // Small knobs get a row of their own only on faces up to 124 wide; a wider face puts all
        // its knobs on one row.
        const FaceKnob& k = face.knobs[i];
        (k.small && face.width <= 124 ? smallRow : row)->addWidget(knobs_.back(), 0, Qt::AlignHCenter);
    }
    if (!face.knobs.empty()) {
        content->addLayout(row);
        content->addLayout(smallRow);
    } else {
        // Layouts never added have no owner.
        delete row;
        delete smallRow;
    }

    if (!face.sliders.empty()) {
        auto* bands = new QHBoxLayout;
        bands->setSpacing(2);
        bands->addStretch(1);
        for (const FaceSlider& band : face.sliders) {
            faders_.push_back(new Fader(bindParam(model, band.param),
                                        band.localised ? LK(band.label) : band.label, {74, tint}, this));
            bands->addWidget(faders_.back());
        }
        bands->addStretch(1);
        content->addLayout(bands);
    }

    // Compares addresses, not contents: only the object `gateFace` returns gets the indicator, and
    // a copy of it would not.
    if (&face == &gateFace()) {
        content->addSpacing(6);
        gate_ = new GateIndicator(model, this);
        content->addWidget(gate_, 0, Qt::AlignHCenter);
    }
    column->addLayout(content);
    // Takes up the spare height, so the title and the footswitch sit at the bottom of every face
    // whatever stands above.
    column->addStretch(1);

    auto* title = new QLabel(LK(face.title).toUpper(), this);
    title->setTextFormat(Qt::PlainText);
    // A long title shrinks, down to 0.7 of its size, to stay on one line.
    const double room = face.width - 12;
    QFont font;
    // Tries 12, 11.5 and so on down to 8.5, the last step not below 8.4. If none fits, the title
    // keeps 8.5.
    for (double size = 12; size >= 12 * 0.7 - 1e-9; size -= 0.5) {
        font = Theme::font(size, Theme::kHeavy);
        // Set before measuring, since the extra space between letters is part of the title's
        // width.
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        if (QFontMetricsF(font).horizontalAdvance(title->text()) <= room) break;
    }
    title->setFont(font);
    QPalette palette = title->palette();
    QColor ink = colour(style.ink);
    ink.setAlphaF(0.92f);
    palette.setColor(QPalette::WindowText, ink);
    title->setPalette(palette);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(new Footswitch(bindParam(model, face.toggle), this), 0, Qt::AlignHCenter);

    // The pedal must be the effect's parent: `setLook` looks at its parent to decide whether a
    // change may ease.
    look_ = new OffLookEffect(this);
    setGraphicsEffect(look_);
    toggleWatch_ = model.param(face.toggle).value.subscribe([this] { refresh(); });
    if (face.choice) modeWatch_ = model.param(*face.choice).value.subscribe([this] { refreshMode(); });
    // The pedal isn't visible yet, so its first look takes effect at once instead of easing.
    refresh();
    refreshMode();
}

// What knob `index` should be in the present mode: the face's own knob, enabled, unless the mode
// changes it. Both the constructor and `refreshMode` go through here, so they can't disagree.
PedalView::ShownKnob PedalView::shownKnob(size_t index) const {
    ShownKnob shown{face_.knobs[index], true};
    if (!face_.choice) return shown;
    const float mode = model_.param(*face_.choice).value();
    // The wah changes its knob by position, the modulation pedal by parameter, so reordering the
    // wah's knobs in its face would affect this line.
    if (face_.id == QLatin1String("wah") && index == 0) shown.knob = wahFirstKnob(mode);
    if (face_.id == QLatin1String("modulation")) {
        const ModKnobs mod = modKnobs(mode);
        if (shown.knob.param == VN_PARAM_MOD_MIX) shown.knob.label = mod.mixLabel;
        if (shown.knob.param == VN_PARAM_MOD_FEEDBACK) shown.enabled = mod.regenEnabled;
    }
    return shown;
}

Knob* PedalView::makeKnob(const ShownKnob& shown) {
    const PedalStyle& style = PedalStyle::of(face_.style);
    const bool light = face_.style == PedalStyleID::boost;
    Knob::Style ks;
    if (!shown.knob.label.isEmpty()) ks.label = LK(shown.knob.label);
    // Wide faces use 34 for every knob; on the others a small knob gets 30 and a large one 38.
    ks.size = face_.width > 124 ? 34 : shown.knob.small ? 30 : 38;
    ks.tint = colour(style.tint);
    // Every face labels its knobs in white at 88 %, the light boost in its own ink.
    ks.labelColor = light ? Theme::withOpacity(colour(style.ink), 0.85) : Theme::grey(1, 0.88);
    return new Knob(bindParam(model_, shown.knob.param), ks, this);
}

void PedalView::setLabelFloor(double points) {
    // Kept for the knobs `refreshMode` makes later, which would otherwise start with the default
    // size.
    labelFloor_ = points;
    for (Knob* knob : knobs_)
        knob->setMinimumLabelSize(points);
    // Raised labels widen their knobs: the knob rows may then take 3 of the 6 points of padding at either
    // side, while the mode control keeps its place.
    const int reach = points > Knob::Style{}.labelSize ? 3 : 0;
    const QMargins now = column_->contentsMargins();
    // With a reach of 3 the column's side padding goes from 6 to 3, and a menu's indent from 14 to
    // 17, so the menu still starts 20 from the edge. The margins come from the constants, so
    // repeated calls don't add up.
    column_->setContentsMargins(kSidePad - reach, now.top(), kSidePad - reach, now.bottom());
    if (modeBox_) modeBox_->layout()->setContentsMargins(modeIndent_ + reach, 0, modeIndent_ + reach, 0);
}

bool PedalView::isOn() const {
    return fv::isOn(model_.param(face_.toggle).value());
}

void PedalView::refresh() {
    light_->setOn(isOn());
    look_->setLook(isOn() ? Look{} : Look::pedalOff());
}

void PedalView::refreshMode() {
    for (size_t i = 0; i < knobs_.size(); ++i) {
        const ShownKnob now = shownKnob(i);
        // Most knobs stay the same from mode to mode and are kept; only a change of parameter or
        // label needs a new one.
        if (now.knob.param != shown_[i].knob.param || now.knob.label != shown_[i].knob.label) {
            // Another parameter or label: a new knob in the old one's place.
            Knob* fresh = makeKnob(now);
            fresh->setMinimumLabelSize(labelFloor_);
            // `replaceWidget` also searches the nested rows and returns the old layout item, which
            // the caller has to delete.
            delete layout()->replaceWidget(knobs_[i], fresh);
            // Hidden right away, because `deleteLater` removes it only when control is back in the
            // event loop.
            knobs_[i]->hide();
            knobs_[i]->deleteLater();
            knobs_[i] = fresh;
        }
        shown_[i] = now;
        // A knob the mode doesn't use stays where it is, faded and out of reach.
        knobs_[i]->setEnabled(now.enabled);
        if (now.enabled) {
            // Removing the effect also deletes it. The branch below makes one only if the knob has
            // none yet.
            knobs_[i]->setGraphicsEffect(nullptr);
        } else if (!knobs_[i]->graphicsEffect()) {
            auto* faded = new QGraphicsOpacityEffect(knobs_[i]);
            faded->setOpacity(0.3);
            knobs_[i]->setGraphicsEffect(faded);
        }
    }
}

// Used for drawing the grip and for its tooltip only; a drag may start elsewhere on the face.
QRect PedalView::gripRect() const {
    return {6, kTopPad, 24, kStripHeight};
}

bool PedalView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && payload_) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (gripRect().contains(help->pos())) {
            QToolTip::showText(
                help->globalPos(),
                QCoreApplication::translate("PedalView", "Drag the pedal anywhere to change the order"), this,
                gripRect());
            return true;
        }
    }
    return QWidget::event(event);
}

// An empty payload makes the pedal immovable and takes the grip away. `started` runs just before
// the drag session and `ended` after it.
void PedalView::setDrag(std::optional<QString> payload, std::function<void()> started,
                        std::function<void()> ended) {
    // Compared before `payload_` is overwritten; only a grip appearing or going needs a repaint.
    const bool gripChanged = payload_.has_value() != payload.has_value();
    payload_ = std::move(payload);
    started_ = std::move(started);
    ended_ = std::move(ended);
    if (gripChanged) update(gripRect());
}

void PedalView::paintEvent(QPaintEvent*) {
    const PedalStyle& style = PedalStyle::of(face_.style);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a point in on each side, so the outline, 1 wide, is not cut off at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, colour(style.top));
    fill.setColorAt(1, colour(style.bottom));
    p.fillPath(shape, fill);
    p.setPen(QPen(QColor(255, 255, 255, 41), 1));
    p.drawPath(shape);
    if (payload_) {
        const QRectF grip = gripRect();
        Icons::paint(p, QStringLiteral("line.3.horizontal"),
                     QRectF(grip.center() - QPointF(5, 5), QSizeF(10, 10)), Theme::grey(1, 0.5));
    }
}

void PedalView::mousePressEvent(QMouseEvent* event) {
    pressAt_ = event->position().toPoint();
    // A pedal that can be picked up takes the press, so the moves that follow come here (inside a
    // graphics scene an ignored press gets no moves at all).
    if (payload_ && event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void PedalView::mouseMoveEvent(QMouseEvent* event) {
    // The way counts as across plus down: with a start distance of 10, a move of 6 right and 5
    // down makes 11 and starts the drag.
    if (!payload_ || !pressAt_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Further moves can't start a second drag until the next press.
    pressAt_.reset();
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(*payload_);
    drag->setMimeData(data);
    // Must come before `exec`, which returns only when the drag is over; the row accepts the pedal
    // only once it knows which one is being dragged.
    if (started_) started_();
    drag->exec(Qt::MoveAction);
    // However the drag ended (dropped, cancelled, released outside), the row stops dragging.
    if (ended_) ended_();
}

} // namespace fv

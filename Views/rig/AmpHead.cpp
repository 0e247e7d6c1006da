/*
 * Draws the amplifier head of the rig and connects its controls to the model: a lamp switch for on
 * and bypass, the logo, a grid of channel buttons and a gold plate of knobs. Clicks only write a
 * parameter through AppModel. The widgets then repaint from their subscriptions to that parameter,
 * so a change made elsewhere shows up the same way. AmpHead builds the children and lays them out
 * at a fixed size. It also watches the on parameter itself, to put the off look over the whole
 * head while the amp is bypassed.
 */
#include "rig/AmpHead.h"

#include "core/AppModel.h"
#include "kit/FocusRing.h"
#include "kit/Knob.h"
#include "kit/Theme.h"
#include "rig/OffLook.h"
#include "rig/RigLayout.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <cmath>

namespace fv {

namespace {

// The lamp's diameter, the reach of its glow beyond the rim, and the gap before the word. The
// switch's size hint and its painting both use these, so they have to change together.
constexpr double kLamp = 18, kGlow = 7, kLampGap = 7;
constexpr int kPickerWidth = 270;
// The order here is the order of the knobs from left to right and of the entries in knobs_.
constexpr vn_param_id kKnobParams[] = {VN_PARAM_AMP_GAIN,   VN_PARAM_AMP_BASS,     VN_PARAM_AMP_MID,
                                       VN_PARAM_AMP_TREBLE, VN_PARAM_AMP_PRESENCE, VN_PARAM_AMP_MASTER};

QColor rgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QFont heavy(double size, double spacing) {
    QFont f = Theme::font(size, Theme::kHeavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

QLinearGradient goldGradient(const QRectF& box) {
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, AmpHead::goldTop());
    g.setColorAt(1, AmpHead::goldBottom());
    return g;
}

// The radius is half the shorter side, so the short ends become full half circles: a box of 131 by
// 20 gets a radius of 10.
QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    const double radius = std::min(r.width(), r.height()) / 2.0;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// "Vane" in gold serif italics over the small "AMPLIFICATION".
class AmpLogo final : public QWidget {
public:
    explicit AmpLogo(QWidget* parent) : QWidget(parent) {
        // The logo is decoration, so mouse events pass through it to the head beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetricsF big(wordFont()), small(smallFont());
        // The few extra points keep the slanted letters and the shadow, which is drawn one point
        // lower, from being clipped at the widget's edge.
        setFixedSize(
            int(std::ceil(std::max(big.horizontalAdvance(word()), small.horizontalAdvance(print())))) + 4,
            int(std::ceil(big.height() + small.height())) + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetricsF big(wordFont()), small(smallFont());
        QPainterPath text;
        text.addText((width() - big.horizontalAdvance(word())) / 2.0, big.ascent(), wordFont(), word());
        // A thin shadow one point down, then the gold.
        p.fillPath(text.translated(0, 1), rgb(0, 0, 0, 0.6));
        // The gradient spans only the height of the big word, so the gold runs its full range
        // there and not over the small print below.
        p.fillPath(text, goldGradient(QRectF(0, 0, width(), big.height())));
        p.setFont(smallFont());
        p.setPen(Theme::withOpacity(AmpHead::goldBottom(), 0.8));
        p.drawText(QRectF(0, big.height(), width(), small.height()), Qt::AlignHCenter | Qt::AlignTop,
                   print());
    }

private:
    static QString word() { return QStringLiteral("Vane"); }
    static QString print() { return QStringLiteral("AMPLIFICATION"); }
    static QFont wordFont() {
        QFont f(QStringLiteral("DejaVu Serif"));
        f.setPixelSize(30);
        f.setWeight(QFont::Black);
        f.setItalic(true);
        // If the named family is not installed, the hint steers Qt to another serif font.
        f.setStyleHint(QFont::Serif);
        return f;
    }
    static QFont smallFont() { return heavy(7, 3); }
};

// The gold plate under the knobs, with its edge and a small shadow.
class KnobPlate final : public QWidget {
public:
    explicit KnobPlate(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half point inset puts the one point outline on whole pixels. The bottom gives up two
        // points so that the shadow, shifted down by one, still fits inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2);
        QPainterPath plate;
        plate.addRoundedRect(box, 8, 8);
        p.fillPath(plate.translated(0, 1), rgb(0, 0, 0, 0.4));
        p.fillPath(plate, goldGradient(box));
        p.setPen(QPen(rgb(0, 0, 0, 0.5), 1));
        p.drawPath(plate);
    }
};

} // namespace

// ---- Power switch ----

AmpPowerSwitch::AmpPowerSwitch(AppModel& model, QWidget* parent) : QAbstractButton(parent), model_(model) {
    setToolTip(QCoreApplication::translate("AmpHead", "Amp on / bypass"));
    setCursor(Qt::PointingHandCursor);
    // Only the Tab key gives focus, so a click with the mouse doesn't take it from another
    // control.
    setFocusPolicy(Qt::TabFocus);
    trackKeyboardFocus();
    connect(this, &QAbstractButton::clicked, this,
            [this] { model_.set(VN_PARAM_AMP_ON, isOn() ? 0.0f : 1.0f); });
    // The click handler leaves the button's look alone; the word and the lamp change here, once
    // the parameter's value has changed.
    watch_ = model.param(VN_PARAM_AMP_ON).value.subscribe([this] {
        setText(word());
        updateGeometry();
        update();
    });
    // Sets the first word from the current value, so the button is right before any change
    // arrives.
    setText(word());
}

bool AmpPowerSwitch::isOn() const {
    // The fv:: is needed: inside the class the plain name finds the member, which takes no
    // argument and hides the free function.
    return fv::isOn(model_.param(VN_PARAM_AMP_ON).value());
}

QString AmpPowerSwitch::word() const {
    return isOn() ? QCoreApplication::translate("AmpHead", "ON")
                  : QCoreApplication::translate("AmpHead", "BYPASS");
}

QSize AmpPowerSwitch::sizeHint() const {
    // Room for the widest word, so the strip doesn't shift when the word changes.
    const QFontMetricsF fm(heavy(11, 1.2));
    const double words = std::max(fm.horizontalAdvance(QCoreApplication::translate("AmpHead", "ON")),
                                  fm.horizontalAdvance(QCoreApplication::translate("AmpHead", "BYPASS")));
    // The glow is counted on both sides of the lamp: the width is 7 + 18 + 7 + 7 = 39 plus the
    // wider word, and the height is 18 + 14 = 32.
    return {int(std::ceil(2 * kGlow + kLamp + kLampGap + words)), int(kLamp + 2 * kGlow)};
}

void AmpPowerSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isOn();
    // The centre lies 7 + 9 = 16 points from the left, and the glow's radius is also 16, so the
    // glow just touches the left edge without being cut.
    const QPointF centre(kGlow + kLamp / 2, height() / 2.0);
    if (on) {
        // The glow: red fading out over seven points around the lamp.
        QRadialGradient glow(centre, kLamp / 2 + kGlow);
        glow.setColorAt(0, rgb(1, 0, 0, 0.8));
        // This stop falls on the lamp's rim, at 9 / 16 = 0.5625 of the radius, so the fade that
        // shows outside the lamp starts at 0.45 opacity.
        glow.setColorAt(kLamp / 2 / (kLamp / 2 + kGlow), rgb(1, 0, 0, 0.45));
        glow.setColorAt(1, rgb(1, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, kLamp / 2 + kGlow, kLamp / 2 + kGlow);
    }
    // The gradient reaches 14 points but the disc is drawn with a radius of 8, so the rim gets a
    // blend of about 54 % towards the darker colour, never that colour in full.
    QRadialGradient lamp(centre, 14);
    lamp.setColorAt(1.0 / 14, on ? rgb(1.0, 0.5, 0.4) : rgb(0.35, 0.1, 0.1));
    lamp.setColorAt(1, on ? rgb(0.75, 0.05, 0.05) : rgb(0.2, 0.03, 0.03));
    p.setBrush(lamp);
    p.setPen(QPen(Theme::grey(1, 0.65), 2));
    // The two point pen straddles the path, so a radius of 8 puts the outer edge at 9, half of
    // kLamp.
    p.drawEllipse(centre, kLamp / 2 - 1, kLamp / 2 - 1);

    p.setFont(heavy(11, 1.2));
    p.setPen(Theme::grey(1, 0.7));
    // The word starts at 7 + 18 + 7 = 32, where the glow ends.
    p.drawText(QRectF(kGlow + kLamp + kLampGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
    if (hasKeyboardFocus(this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.8), 1.5));
        p.drawEllipse(centre, kLamp / 2 + 2.5, kLamp / 2 + 2.5);
    }
}

// ---- Channel picker ----

AmpChannelButton::AmpChannelButton(int index, const QString& name, QColor tint, QWidget* parent)
    : QAbstractButton(parent), index_(index), tint_(tint) {
    setText(name);
    setFocusPolicy(Qt::TabFocus);
    trackKeyboardFocus();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AmpChannelButton::setSelected(bool selected) {
    // Returning early saves a repaint for the buttons whose state stays the same when the picker
    // refreshes them all.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize AmpChannelButton::sizeHint() const {
    // The width is only a starting hint; the expanding policy and the row's equal stretch set the
    // real one.
    return {40, int(std::ceil(QFontMetricsF(Theme::font(11, QFont::Bold)).height() + 6))};
}

void AmpChannelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect());
    if (selected_) p.fillPath(capsule(box), tint_);
    // One line; the name shrinks to 80 % before it is cut off.
    const double room = box.width() - 4;
    QFont font = Theme::font(11, QFont::Bold);
    // The sizes tried are 11, 10.5, 10, 9.5 and 9, since 8.5 is below the limit of 8.8. If none
    // fits, font stays at 9 and the text is elided below.
    for (double s = 11; s >= 11 * 0.8 - 1e-9; s -= 0.5) {
        font = Theme::font(s, QFont::Bold);
        if (QFontMetricsF(font).horizontalAdvance(text()) <= room) break;
    }
    p.setFont(font);
    p.setPen(selected_ ? rgb(0, 0, 0, 0.85) : Theme::withOpacity(Theme::text(), 0.75));
    p.drawText(box, Qt::AlignCenter, QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room));
    if (hasKeyboardFocus(this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.8), 1.5));
        // Inset by half the pen's width, so the ring stays inside the button.
        p.drawPath(capsule(box.adjusted(0.75, 0.75, -0.75, -0.75)));
    }
}

AmpChannelPicker::AmpChannelPicker(AppModel& model, QColor tint, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAccessibleName(QCoreApplication::translate("AmpHead", "Amp channel"));
    setFixedWidth(kPickerWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(2);
    const QStringList& names = Choices::ampModels();
    // Each inner list is one row of buttons. The index is both the position in the names and the
    // value written to the parameter; an index past the end of the names gets a button without
    // text.
    for (const auto& indices : Choices::ampLayout) {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        for (int index : indices) {
            auto* button =
                new AmpChannelButton(index, index < names.size() ? names[index] : QString(), tint, this);
            // Clicking the selected channel writes its value again; the model ignores the repeat.
            connect(button, &QAbstractButton::clicked, this,
                    [this, index] { model_.set(VN_PARAM_AMP_MODEL, float(index)); });
            // Equal stretch splits the row evenly: of the 270 points, 264 remain inside the
            // margins, so two buttons with a gap of 2 get 131 each.
            row->addWidget(button, 1);
            buttons_.push_back(button);
        }
        column->addLayout(row);
    }
    watch_ = model.param(VN_PARAM_AMP_MODEL).value.subscribe([this] { refresh(); });
    refresh();
}

int AmpChannelPicker::current() const {
    return ampChannel(model_.param(VN_PARAM_AMP_MODEL).value());
}

// Searches by channel index because buttons_ is in layout order, which need not match. Returns
// null when no button has that index.
AmpChannelButton* AmpChannelPicker::button(int index) const {
    for (AmpChannelButton* b : buttons_)
        if (b->index() == index) return b;
    return nullptr;
}

// Derives the selection from the parameter alone, so at most one channel index is marked, and none
// if the layout lacks the current one.
void AmpChannelPicker::refresh() {
    const int channel = current();
    for (AmpChannelButton* b : buttons_)
        b->setSelected(b->index() == channel);
}

void AmpChannelPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 11, 11);
    p.fillPath(box, rgb(0, 0, 0, 0.35));
}

// ---- The head ----

QColor AmpHead::goldTop() {
    return rgb(0.86, 0.75, 0.50);
}
QColor AmpHead::goldBottom() {
    return rgb(0.66, 0.55, 0.33);
}
QColor AmpHead::ink() {
    return rgb(0.16, 0.12, 0.07);
}
QColor AmpHead::arc() {
    return rgb(0.62, 0.13, 0.08);
}

AmpHead::AmpHead(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The knob panel sits 14 points above the bottom edge; the strip stands centred in the room above.
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(18, 14, 18, 0);
    strip->setSpacing(12);
    power_ = new AmpPowerSwitch(model, this);
    strip->addWidget(power_, 0, Qt::AlignVCenter);
    // This stretch and its twin after the logo centre the logo between the switch and the picker,
    // not on the head itself.
    strip->addStretch(1);
    strip->addWidget(new AmpLogo(this), 0, Qt::AlignVCenter);
    strip->addStretch(1);
    picker_ = new AmpChannelPicker(model, goldTop(), this);
    strip->addWidget(picker_, 0, Qt::AlignVCenter);
    // The strip has the only stretch in the column, so it takes the height that the plate leaves
    // over.
    column->addLayout(strip, 1);

    auto* plate = new KnobPlate(this);
    auto* knobRow = new QHBoxLayout(plate);
    knobRow->setContentsMargins(14, 12, 14, 12);
    knobRow->setSpacing(2);
    for (vn_param_id id : kKnobParams) {
        Knob::Style style;
        style.size = 50;
        style.tint = arc();
        style.labelColor = ink();
        style.labelSize = 11;
        // The knobs are children of the plate, so they are drawn on top of its gold.
        auto* knob = new Knob(bindParam(model, id), style, plate);
        knobRow->addWidget(knob);
        knobs_.push_back(knob);
    }
    auto* plateRow = new QHBoxLayout;
    plateRow->setContentsMargins(14, 0, 14, 14);
    plateRow->addWidget(plate);
    column->addLayout(plateRow);

    look_ = new OffLookEffect(this);
    // The widget takes ownership of the effect, which also covers the children. It must exist
    // before the first refresh(), which uses look_ without a check.
    setGraphicsEffect(look_);
    watch_ = model.param(VN_PARAM_AMP_ON).value.subscribe([this] { refresh(); });
    refresh();
}

bool AmpHead::isOn() const {
    return fv::isOn(model_.param(VN_PARAM_AMP_ON).value());
}

void AmpHead::refresh() {
    look_->setLook(isOn() ? Look{} : Look::ampBypassed());
}

void AmpHead::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    QPainterPath body;
    body.addRoundedRect(outer, 16, 16);
    QLinearGradient fill(outer.topLeft(), outer.bottomLeft());
    fill.setColorAt(0, Theme::grey(1, 0.16));
    fill.setColorAt(1, Theme::grey(1, 0.07));
    p.fillPath(body, fill);
    // The edge, two points wide inside the body, bright at the top and fading downwards.
    QLinearGradient edge(outer.topLeft(), outer.bottomLeft());
    edge.setColorAt(0, Theme::grey(1, 0.45));
    edge.setColorAt(1, Theme::grey(1, 0.18));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(edge), 2));
    // Inset by half the two point pen, with the radius cut from 16 to 15 to match, so the outer
    // side of the edge follows the body's corners.
    p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 15, 15);
}

} // namespace fv

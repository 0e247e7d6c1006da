/*
 * Shows a capsule at the top of its parent while the model has a MIDI learn target, sliding and
 * fading it in and out. A change of target reaches refresh, which sizes the banner and starts the
 * animation; each animation step calls moveTo, and its value, kept in shown_ from 0 to 1, sets the
 * opacity and the height of everything drawn. Cancel and Escape only clear the target in the
 * model, and the banner then leaves through that same path.
 */
#include "window/MIDILearnBanner.h"

#include "core/AppModel.h"
#include "kit/Icons.h"
#include "kit/Theme.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVariantAnimation>

#include <algorithm>

namespace fv {
namespace {

constexpr int kSideRoom = 8; // the shadow's blur on the left and the right
constexpr int kIcon = 16;
constexpr int kButtonHeight = 22;

QColor ink() {
    // 85 % black: 255 * 0.85 is 216.75, rounded to an alpha of 217.
    return QColor(0, 0, 0, qRound(255 * 0.85));
}

// A small button on the accent capsule: dark text on a faint dark pill.
class BannerButton final : public QAbstractButton {
public:
    BannerButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        // Room of 10 on either side of the text, about the radius of the pill's round ends, which
        // keeps the text clear of them.
        return {m.horizontalAdvance(text()) + 20, kButtonHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        // Pressed comes before hovered, since the pointer is normally over the button in both
        // cases.
        p.setBrush(QColor(0, 0, 0, isDown() ? 60 : underMouse() ? 45 : 30));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(ink());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

MIDILearnBanner::MIDILearnBanner(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The button and the fade effect must exist before the first moveTo below, which uses both.
    auto* cancel = new BannerButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setFont(Theme::font(11, QFont::DemiBold));
    connect(cancel, &QAbstractButton::clicked, this, [this] { cancelLearning(); });
    cancel_ = cancel;
    // Escape cancels while the banner shows, wherever the keyboard is in the window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { cancelLearning(); });
    // Shared with the tuner panel when both show: each press closes one of the two.
    connect(escape, &QShortcut::activatedAmbiguously, this, [this] { cancelLearning(); });
    fade_ = new QGraphicsOpacityEffect(this);
    fade_->setEnabled(false);
    setGraphicsEffect(fade_);
    motion_ = new QVariantAnimation(this);
    motion_->setDuration(kMotionMs);
    motion_->setEasingCurve(QEasingCurve::OutCubic);
    connect(motion_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { moveTo(v.toDouble()); });
    connect(motion_, &QVariantAnimation::finished, this, [this] {
        // Runs at the end of either direction. After sliding in there is a target and the banner
        // stays; only after sliding out is it hidden, so the motion can be seen to its end.
        if (!model_.midiLearnTarget()) hide();
    });

    // Already learning when made (a picture of the window): in place at once.
    const bool learning = model_.midiLearnTarget().has_value();
    moveTo(learning ? 1 : 0);
    setVisible(learning);
    // The refresh after this gives a banner that is already learning its size. As shown_ is then
    // 1, it starts no animation.
    subscription_ = model_.midiLearnTarget.subscribe([this] { refresh(); });
    refresh();
}

QString MIDILearnBanner::message() const {
    const std::optional<MIDITarget> target = model_.midiLearnTarget();
    if (!target) return {};
    return tr("Move a knob, fader or pedal on your MIDI controller to control “%1”")
        .arg(AppModel::title(*target));
}

void MIDILearnBanner::cancelLearning() {
    // Without a target this does nothing, so a second press during the slide out is harmless.
    if (model_.midiLearnTarget()) model_.midiLearnTarget = std::nullopt;
}

QFont MIDILearnBanner::textFont() const {
    return Theme::font(12, QFont::DemiBold);
}

QSize MIDILearnBanner::sizeHint() const {
    const int text = QFontMetrics(textFont()).horizontalAdvance(message());
    int capsule = kPadX + kIcon + kSpacing + text + kSpacing + cancel_->sizeHint().width() + kPadX;
    // Never wider than the window leaves room for; the text gives way.
    if (parentWidget())
        capsule = std::min(capsule, std::max(200, parentWidget()->width() - 2 * kSideRoom - 32));
    return {kSideRoom + capsule + kSideRoom, kTop + kPadY + kButtonHeight + kPadY + kShadowRoom};
}

// The resting place, worked out from the present width; callers that draw or place things shift it
// up by lift().
QRectF MIDILearnBanner::capsule() const {
    return QRectF(kSideRoom, kTop, width() - 2 * kSideRoom, kPadY + kButtonHeight + kPadY);
}

void MIDILearnBanner::refresh() {
    const bool learning = model_.midiLearnTarget().has_value();
    if (learning) {
        updateGeometry();
        // The message differs from target to target, so the size is taken anew each time, also
        // when one target replaces another while the banner shows.
        resize(sizeHint());
        show();
        raise();
    }
    const double target = learning ? 1 : 0;
    // A motion already heading the right way is left alone; starting it again would stretch it out
    // with each change.
    if (motion_->state() == QAbstractAnimation::Running && motion_->endValue().toDouble() == target) return;
    motion_->stop();
    if (shown_ == target) {
        if (!learning) hide();
        update();
        return;
    }
    // Starts from where the banner is now, so a cancel halfway in turns back from there without a
    // jump.
    motion_->setStartValue(shown_);
    motion_->setEndValue(target);
    motion_->start();
}

void MIDILearnBanner::moveTo(double shown) {
    shown_ = shown;
    fade_->setOpacity(shown);
    // Fully shown, the banner needs no blending as a whole, so the effect is switched off and
    // painting goes straight to the window.
    fade_->setEnabled(shown < 1);
    placeButton();
    update();
}

// At 0 the capsule is raised by its bottom edge plus the shadow's room, which puts it wholly above
// the widget; at 0.5 by half of that, at 1 not at all.
double MIDILearnBanner::lift() const {
    return (1 - shown_) * (capsule().bottom() + kShadowRoom);
}

// The capsule moves by being painted elsewhere, but the button is a real child widget and has to
// be moved along with it at each step.
void MIDILearnBanner::placeButton() {
    const QRectF c = capsule().translated(0, -lift());
    const QSize b = cancel_->sizeHint();
    cancel_->setGeometry(qRound(c.right()) - kPadX - b.width(), qRound(c.center().y() - b.height() / 2.0),
                         b.width(), b.height());
}

void MIDILearnBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button hangs on the capsule's right edge, which moves with the width.
    placeButton();
}

void MIDILearnBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF c = capsule().translated(0, -lift());
    const double round = c.height() / 2;

    // The shadow: black at 40 % spread over 8 points, 4 points down, as layered translucent capsules.
    p.setPen(Qt::NoPen);
    constexpr int kLayers = 8;
    // From the widest layer inwards, each one darker: the outermost has an alpha of 2, the
    // innermost 13. Where they overlap they add up, so the shadow is darkest near the capsule. The
    // radius grows with the layer to keep the ends round.
    for (int i = kLayers; i >= 1; --i) {
        const double grow = i;
        const QRectF s = c.translated(0, 4).adjusted(-grow, -grow, grow, grow);
        p.setBrush(QColor(0, 0, 0, qRound(255 * 0.4 / kLayers * (1.0 - (i - 1.0) / kLayers))));
        p.drawRoundedRect(s, round + grow, round + grow);
    }
    p.setBrush(Theme::accent());
    p.drawRoundedRect(c, round, round);

    const QRectF icon(c.left() + kPadX, c.center().y() - kIcon / 2.0, kIcon, kIcon);
    Icons::paint(p, QStringLiteral("pianokeys"), icon, ink());

    const double textLeft = icon.right() + kSpacing;
    // Read from the button's actual place, so placeButton must have run for the present size and
    // lift.
    const double textRight = cancel_->geometry().left() - kSpacing;
    const QRectF textBox(textLeft, c.top(), std::max(0.0, textRight - textLeft), c.height());
    p.setFont(textFont());
    p.setPen(ink());
    // Shortened in the middle, because the end of the message names the control being assigned.
    const QString shown =
        QFontMetrics(textFont()).elidedText(message(), Qt::ElideMiddle, static_cast<int>(textBox.width()));
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

} // namespace fv

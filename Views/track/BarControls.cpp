/*
 * Paints the transport bar's small controls by hand. RoundButton, Pill and StepControl receive a
 * face through setFace(), which ignores an equal one and otherwise stores it, passes enabled
 * state, tool tips and accessible names to Qt and asks for a repaint. Painting then works from the
 * stored face, with barColour() turning each BarPaint into a colour. Sizes and drawing measure
 * text with the same font helpers, so a font changed in one place only would cut or misplace the
 * text. In StepControl the child buttons take the clicks and fix the positions, while the parent
 * draws their content.
 */
#include "track/BarControls.h"

#include "kit/Icons.h"
#include "kit/Theme.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fv {
namespace {

QColor disabledGrey() {
    return Theme::withOpacity(Theme::secondary(), 0.5);
}

// A fill of a whole colour: the control is lit.
bool lit(BarPaint fill) {
    // The washes do not count as lit: on okWash, at 0.14 opacity, a disabled control's content
    // turns grey.
    return fill == BarPaint::accent || fill == BarPaint::ok || fill == BarPaint::warn ||
           fill == BarPaint::bad;
}

// What a symbol and a title are drawn in: their own colour while the control works, and on a lit fill
// also while it does not, since the grey of a control that rests would fade into the fill.
QColor contentOf(const BarFace& face) {
    // The condition reads as (enabled or lit) before the choice. A disabled face with an accent
    // fill and an ink tint keeps ink; with a wash fill it gets the grey.
    return face.enabled || lit(face.fill) ? barColour(face.tint) : disabledGrey();
}

QFont titleFont() {
    return Theme::font(11, QFont::Bold);
}

// One of the stepper's three buttons: it paints nothing itself, the stepper draws its content.
class StepPart : public QAbstractButton {
public:
    StepPart(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    // StepControl::setFace() widens this for the value part; minus and plus keep 24 by 24. Writing
    // it does not inform the layout, so updateGeometry() must follow.
    QSize hint{24, 24};
    QSize sizeHint() const override { return hint; }
    QSize minimumSizeHint() const override { return hint; }

protected:
    // QAbstractButton leaves paintEvent() pure virtual, so an override is required. Children are
    // painted over their parent, and an empty one lets the stepper's drawing show through.
    void paintEvent(QPaintEvent*) override {}
};

QFont valueFont() {
    return Theme::font(12, QFont::Bold);
}

} // namespace

QColor barColour(BarPaint paint) {
    // There is no default case, so a compiler that checks enum switches can point out a new
    // BarPaint without a colour. At run time such a value would come out transparent.
    switch (paint) {
    case BarPaint::text:
        return Theme::text();
    case BarPaint::secondary:
        return Theme::secondary();
    case BarPaint::accent:
        return Theme::accent();
    case BarPaint::ok:
        return Theme::ok();
    case BarPaint::warn:
        return Theme::warn();
    case BarPaint::bad:
        return Theme::bad();
    case BarPaint::ink:
        return QColor(0, 0, 0, qRound(255 * 0.85));
    case BarPaint::wash:
        return Theme::grey(1.0, 0.08);
    case BarPaint::okWash:
        return Theme::withOpacity(Theme::ok(), 0.14);
    case BarPaint::badLine:
        return Theme::withOpacity(Theme::bad(), 0.7);
    // Both give a transparent colour; the difference matters in Pill, which skips the outline
    // altogether for `none`.
    case BarPaint::none:
    case BarPaint::clear:
        break;
    }
    return Qt::transparent;
}

// ---- PanelTitle

PanelTitle::PanelTitle(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    // The text is painted and not held by a label, so assistive tools learn it from here.
    setAccessibleName(text);
}

namespace {
QFont headingFont() {
    QFont f = Theme::font(11, Theme::kHeavy);
    // The spacing is part of the font, so the width measured in sizeHint() already includes it.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return f;
}
} // namespace

QSize PanelTitle::sizeHint() const {
    const QFontMetricsF m(headingFont());
    return {int(std::ceil(m.horizontalAdvance(text_))), int(std::ceil(m.height()))};
}

void PanelTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(headingFont());
    p.setPen(Theme::secondary());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

// ---- RoundButton

RoundButton::RoundButton(double size, QWidget* parent) : QAbstractButton(parent), size_(size) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The widget is rounded up to whole pixels while size_ stays exact: a size of 25.5 gives a
    // widget of 26 holding a circle of 25.5.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void RoundButton::setFace(const BarFace& face) {
    if (face == face_) return;
    face_ = face;
    setEnabled(face.enabled);
    setToolTip(face.help);
    // The button has no title, so the help text also serves as its accessible name.
    setAccessibleName(face.help);
    update();
}

QColor RoundButton::symbolColour() const {
    return contentOf(face_);
}

QSize RoundButton::sizeHint() const {
    return {int(std::ceil(size_)), int(std::ceil(size_))};
}

bool RoundButton::hitButton(const QPoint& pos) const {
    const QPointF c = QRectF(rect()).center();
    // Narrows the click area from the rectangle to the circle; the 0.5 measures from the middle of
    // the pixel. At size 30 the centre is 15, so the corner pixel (0, 0) lies about 20.5 away and
    // misses, while (0, 15) lies about 14.5 away and hits.
    return std::hypot(pos.x() + 0.5 - c.x(), pos.y() + 0.5 - c.y()) <= size_ / 2;
}

void RoundButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size_, size_);
    p.setPen(Qt::NoPen);
    p.setBrush(barColour(face_.fill));
    p.drawEllipse(box);
    // The pressed veil is drawn before the symbol, so it darkens the circle and leaves the symbol
    // at full strength.
    if (isDown()) {
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(box);
    }
    // At size 30 the symbol is 12 wide and runs from 9 to 21.
    const double s = size_ * 0.4;
    Icons::paint(p, face_.symbol, QRectF(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), symbolColour());
}

// ---- Pill

Pill::Pill(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // With a fixed policy the layout gives the pill exactly its sizeHint(), so the title alone
    // decides the width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setFace(const BarFace& face) {
    if (face == face_) return;
    // Compared before face_ is overwritten. The symbol has a constant size, so only a changed
    // title can alter the hint and call for a new layout.
    const bool resized = face.title != face_.title;
    face_ = face;
    setEnabled(face.enabled);
    setToolTip(face.help);
    setAccessibleName(face.title.value_or(face.help));
    if (resized) updateGeometry();
    update();
}

QColor Pill::contentColour() const {
    return contentOf(face_);
}

QSize Pill::sizeHint() const {
    double w = kSymbol;
    // A title 40 wide gives 11 + 5 + 40 + 18 = 74. Without a title the 11 of the symbol is raised
    // to the minimum of 28.
    if (face_.title) w += kGap + QFontMetricsF(titleFont()).horizontalAdvance(*face_.title) + 2 * kInset;
    return {int(std::ceil(std::max(kMinimumWidth, w))), int(kHeight)};
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath plate;
    plate.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(plate, barColour(face_.fill));
    if (isDown()) p.fillPath(plate, QColor(255, 255, 255, 20));
    if (face_.outline != BarPaint::none) {
        QPainterPath line;
        // A pen 1 wide is centred on its path, so moving the path in by 0.5 keeps the line inside
        // the plate on whole pixels. The radius shrinks by the same amount to stay parallel to the
        // plate's corner.
        line.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
        p.setPen(QPen(barColour(face_.outline), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
    }
    const QColor colour = contentColour();
    // The content centred in the plate: the symbol, then the title.
    double content = kSymbol;
    double titleWidth = 0;
    if (face_.title) {
        titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(*face_.title);
        content += kGap + titleWidth;
    }
    // In the pill 74 wide, the content is 56 and starts at 9, which is kInset; the title then
    // starts at 25. With no title the symbol starts at 8.5.
    double x = (box.width() - content) / 2;
    Icons::paint(p, face_.symbol, QRectF(x, (box.height() - kSymbol) / 2, kSymbol, kSymbol), colour);
    if (face_.title) {
        x += kSymbol + kGap;
        p.setFont(titleFont());
        p.setPen(colour);
        // The extra 1 is slack for rounding, since drawText() may clip to its rectangle.
        p.drawText(QRectF(x, 0, titleWidth + 1, box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *face_.title);
    }
}

// ---- StepControl

StepControl::StepControl(Actions actions, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Each call appends a part to the row, so the order of the three calls below is the order from
    // left to right.
    auto make = [&](std::function<void()> action) {
        auto* b = new StepPart(this);
        connect(b, &QAbstractButton::clicked, this, [action] {
            // An action may be left unset; calling an empty std::function would throw.
            if (action) action();
        });
        row->addWidget(b);
        return b;
    };
    minus_ = make(std::move(actions.lower));
    value_ = make(std::move(actions.reset));
    plus_ = make(std::move(actions.raise));
    minus_->setObjectName(QStringLiteral("lower"));
    value_->setObjectName(QStringLiteral("value"));
    plus_->setObjectName(QStringLiteral("raise"));
}

void StepControl::setFace(const TrackFaces::Stepper& face) {
    if (face == face_) return;
    face_ = face;
    minus_->setEnabled(face.enabled && face.canLower);
    plus_->setEnabled(face.enabled && face.canRaise);
    // The value takes a click only when there is something to reset. Its colour comes from
    // valueColour(), not from this flag, so an unmoved value in a working stepper is not greyed.
    value_->setEnabled(face.enabled && face.moved);
    minus_->setToolTip(face.lowerHelp);
    minus_->setAccessibleName(face.lowerHelp);
    plus_->setToolTip(face.raiseHelp);
    plus_->setAccessibleName(face.raiseHelp);
    value_->setToolTip(face.valueHelp);
    value_->setAccessibleName(face.value);
    // The value: 3 at each side, at least 44 wide, never cut.
    double w = QFontMetricsF(valueFont()).horizontalAdvance(face.value);
    // The symbol's 10 and its gap of 4 must match paintEvent(). A text 30 wide needs 30 + 14 + 6 =
    // 50 with a symbol; without one, 36 is raised to 44.
    if (face.symbol) w += 10 + 4;
    // The cast holds because make() creates every part as a StepPart.
    static_cast<StepPart*>(value_)->hint = QSize(int(std::ceil(std::max(44.0, w + 6))), 24);
    // The value part first reports its new size to the row, then the stepper reports to the layout
    // around it.
    value_->updateGeometry();
    updateGeometry();
    update();
}

QColor StepControl::valueColour() const {
    if (!face_.enabled) return disabledGrey();
    return face_.moved ? Theme::accent() : Theme::text();
}

void StepControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 7, 7);
    p.fillPath(plate, Theme::grey(1.0, 0.08));
    // Drawn at the buttons' own geometry, which is in the stepper's coordinates, so the signs
    // follow the layout. In a part 24 wide the sign starts at 7.
    auto sign = [&](QAbstractButton* b, const char* symbol) {
        const QColor c = b->isEnabled() ? Theme::text() : disabledGrey();
        const QRectF g = QRectF(b->geometry());
        Icons::paint(p, QString::fromLatin1(symbol), QRectF(g.center() - QPointF(5, 5), QSizeF(10, 10)), c);
    };
    sign(minus_, "minus");
    sign(plus_, "plus");
    const QRectF g = QRectF(value_->geometry());
    const QColor c = valueColour();
    QFont f = valueFont();
    const double textWidth = QFontMetricsF(f).horizontalAdvance(face_.value);
    double content = textWidth + (face_.symbol ? 10 + 4 : 0);
    // In a value part 50 wide with 44 of content this starts 3 from the left edge, the margin
    // reserved in setFace().
    double x = g.center().x() - content / 2;
    if (face_.symbol) {
        Icons::paint(p, *face_.symbol, QRectF(x, g.center().y() - 5, 10, 10), c);
        x += 14;
    }
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(x, g.top(), textWidth + 1, g.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, face_.value);
}

// ---- ProgressTrack

ProgressTrack::ProgressTrack(QWidget* parent) : QWidget(parent), tint_(Theme::secondary()) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressTrack::setProgress(double fraction, const QColor& tint) {
    // The fraction is stored as given; filledWidth() passes it through filledFraction() when
    // asked.
    if (fraction == fraction_ && tint == tint_) return;
    fraction_ = fraction;
    tint_ = tint;
    update();
}

double ProgressTrack::filledWidth() const {
    // Worked out from the present width each time, so a resize needs no stored value brought up to
    // date.
    return width() * filledFraction(fraction_);
}

void ProgressTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, qRound(255 * 0.45)));
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    const double w = filledWidth();
    if (w <= 0) return;
    p.setBrush(tint_);
    // Below a width of 6 the horizontal radius drops to half the width, 2 for a fill 4 wide, so
    // the rounded ends meet without overlapping.
    p.drawRoundedRect(QRectF(0, 0, w, height()), std::min(3.0, w / 2), 3);
}

} // namespace fv

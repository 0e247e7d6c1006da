/*
 * Makes labels coloured through their palette and paints small marks and bars by hand. The setters
 * only store values and ask for a repaint; the drawing is done later in paintEvent() from those
 * stored fields. sectionTitle() builds on plainLabel(), and WarningSign is a SymbolMark with its
 * symbol, size and colour already chosen.
 */
#include "track/PopoverParts.h"

#include "kit/Icons.h"
#include "kit/Theme.h"

#include <QPainter>

#include <algorithm>

namespace fv {

QLabel* plainLabel(const QString& text, double points, QFont::Weight weight, const QColor& colour,
                   QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(points, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, 11, Theme::kHeavy, Theme::secondary(), parent);
    // Letter spacing is changed on a copy of the label's font, which must be set again to take
    // effect.
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    label->setFont(font);
    return label;
}

SymbolMark::SymbolMark(const QString& symbol, double size, QSize box, const QColor& colour, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size), box_(box), colour_(colour) {
    setFixedSize(box);
}

void SymbolMark::set(const QString& symbol, const QColor& colour) {
    symbol_ = symbol;
    colour_ = colour;
    update();
}

void SymbolMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // Centres the symbol in the widget: at size 13 in a 16 by 16 box it starts 1.5 in from the
    // left and top.
    Icons::paint(p, symbol_, QRectF(r.center().x() - size_ / 2, r.center().y() - size_ / 2, size_, size_),
                 colour_);
}

WarningSign::WarningSign(const QString& message, QWidget* parent)
    : SymbolMark(QStringLiteral("exclamationmark.triangle.fill"), 13, {16, 16}, Theme::warn(), parent) {
    setObjectName(QStringLiteral("WarningSign"));
    setToolTip(message);
    setAccessibleName(message);
}

ThinProgress::ThinProgress(int width, QWidget* parent) : QWidget(parent), width_(width) {
    setFixedHeight(12);
    // A width of zero or less means no fixed width, so the bar takes the space its layout gives
    // it.
    if (width > 0)
        setFixedWidth(width);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThinProgress::setFraction(std::optional<double> fraction) {
    fraction_ = fraction;
    update();
}

void ThinProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The track is 5 high and centred: in the fixed height of 12 it runs from 3.5 to 8.5.
    const QRectF track(0, height() / 2.0 - 2.5, width(), 5);
    p.setBrush(Theme::grey(1.0, 0.12));
    p.drawRoundedRect(track, 2.5, 2.5);
    p.setBrush(Theme::accent());
    if (fraction_) {
        // Values out of range are held to the track: 1.4 fills it and -0.2 draws no fill. At 0.5 a
        // track 200 wide gets a fill of 100.
        const double f = std::clamp(*fraction_, 0.0, 1.0);
        if (f > 0)
            p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * f, track.height()), 2.5, 2.5);
    } else {
        // Without a fraction: a third of the bar, at rest in the middle.
        p.drawRoundedRect(
            QRectF(track.left() + track.width() / 3, track.top(), track.width() / 3, track.height()), 2.5,
            2.5);
    }
}

} // namespace fv

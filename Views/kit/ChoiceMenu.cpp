/*
 * Lets the user pick one of several labelled choices for a parameter, by an arrow on either side
 * or by a menu under the middle button. The current choice is not stored here: it is worked out
 * from value() when needed, and a new one leaves through send(), called by stepBy() or a menu
 * action. order_ holds choice numbers in the order they are offered, while labels_ is indexed by
 * the choice number itself. Painting and mouse handling share the same three rectangles.
 */
#include "kit/ChoiceMenu.h"

#include "core/Localization.h"
#include "kit/ControlMath.h"
#include "kit/Icons.h"
#include "kit/ScreenPoint.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fv {

namespace {

constexpr double kPad = 2.0, kArrowW = 20.0, kArrowH = 18.0, kButtonPadY = 4.0, kButtonPadX = 8.0;

QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    const double radius = std::min(r.width(), r.height()) / 2.0;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

ChoiceMenu::ChoiceMenu(ParamBinding binding, QStringList labels, std::optional<std::vector<int>> order,
                       Style style, QWidget* parent)
    : ParamControl(std::move(binding), parent), labels_(std::move(labels)),
      order_(choiceOrder(order, int(labels_.size()))), style_(style) {
    // A style without a valid tint gets the accent colour.
    if (!style_.tint.isValid()) style_.tint = Theme::accent();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int ChoiceMenu::currentChoice() const {
    return choiceIndex(value());
}

QString ChoiceMenu::currentLabel() const {
    // A choice outside the labels gives an empty text instead of a read out of range.
    const int c = currentChoice();
    return c >= 0 && c < labels_.size() ? labels_[c] : QString();
}

QSize ChoiceMenu::sizeHint() const {
    const QFontMetricsF fm(Theme::font(style_.fontSize, QFont::Bold));
    // The widest offered label sets the width, so the control does not change size with the
    // choice. A label 50 wide gives 4 + 40 + 50 + 16 = 110.
    double widest = 0;
    for (int c : order_)
        if (c >= 0 && c < labels_.size()) widest = std::max(widest, fm.horizontalAdvance(labels_[c]));
    const double h = std::max(kArrowH, fm.height() + 2 * kButtonPadY) + 2 * kPad;
    return {int(std::ceil(2 * kPad + 2 * kArrowW + widest + 2 * kButtonPadX)), int(std::ceil(h))};
}

QSize ChoiceMenu::minimumSizeHint() const {
    const QSize full = sizeHint();
    // Leaves 40 pixels for the button; paintEvent() shrinks or cuts the label to fit.
    return {int(2 * kPad + 2 * kArrowW + 40), full.height()};
}

QRectF ChoiceMenu::leftArrowRect() const {
    return {kPad, (height() - kArrowH) / 2.0, kArrowW, kArrowH};
}

QRectF ChoiceMenu::rightArrowRect() const {
    return {width() - kPad - kArrowW, (height() - kArrowH) / 2.0, kArrowW, kArrowH};
}

QRectF ChoiceMenu::buttonRect() const {
    // Fills what the arrows leave: a control 110 wide has its button at x = 22, 66 wide.
    return {kPad + kArrowW, kPad, width() - 2 * kPad - 2 * kArrowW, height() - 2 * kPad};
}

QString ChoiceMenu::accessibleLabel() const {
    return LK(info().name);
}

void ChoiceMenu::stepBy(int steps) {
    if (order_.empty() || steps == 0) return;
    // Only the sign of steps counts, so one call moves by one choice.
    send(float(choiceStep(order_, currentChoice(), steps > 0 ? 1 : -1)));
}

QMenu* ChoiceMenu::buildMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const int current = currentChoice();
    for (int c : order_) {
        const QString text = c >= 0 && c < labels_.size() ? labels_[c] : QString();
        QAction* action = c == current
                              ? menu->addAction(Icons::icon(QStringLiteral("checkmark"), Theme::text()), text)
                              : menu->addAction(text);
        // The action sends the choice number, not its row: with an order of 2, 0, 1 the first row
        // sends 2.
        connect(action, &QAction::triggered, this, [this, c] { send(float(c)); });
    }
    return menu;
}

bool ChoiceMenu::press() {
    QMenu* menu = buildMenu(this);
    // popup() does not wait for the menu to close, so the menu has to delete itself.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screenPoint(this, buttonRect().bottomLeft().toPoint()));
    return true;
}

void ChoiceMenu::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // An ignored press is passed on to the parent widget.
        event->ignore();
        return;
    }
    const QPointF point = event->position();
    setFocus(Qt::MouseFocusReason);
    if (leftArrowRect().contains(point))
        stepBy(-1);
    else if (rightArrowRect().contains(point))
        stepBy(1);
    else if (capsule(buttonRect()).contains(point))
        press();
    else
        event->ignore();
}

void ChoiceMenu::keyPressEvent(QKeyEvent* event) {
    // Left and right are the arrows; up and down open the menu like a click on the button.
    switch (event->key()) {
    case Qt::Key_Left:
        stepBy(-1);
        break;
    case Qt::Key_Right:
        stepBy(1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        press();
        break;
    default:
        ParamControl::keyPressEvent(event);
    }
}

void ChoiceMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(capsule(QRectF(rect())), QColor::fromRgbF(0, 0, 0, 0.35f));

    const QColor arrowColour = Theme::withOpacity(Theme::text(), 0.75);
    const double glyph = style_.fontSize - 1.0;
    for (const auto& [box, name] :
         {std::pair{leftArrowRect(), "chevron.left"}, std::pair{rightArrowRect(), "chevron.right"}}) {
        const QRectF icon(box.center().x() - glyph / 2, box.center().y() - glyph / 2, glyph, glyph);
        Icons::paint(p, QString::fromLatin1(name), icon, arrowColour);
    }

    const QRectF button = buttonRect();
    p.fillPath(capsule(button), style_.tint);
    // The label shrinks down to 80 % before it is cut off.
    const QString label = currentLabel();
    const double room = button.width() - 2 * kButtonPadX;
    QFont font = Theme::font(style_.fontSize, QFont::Bold);
    // From size 12 this tries 12, 11.5, 11, 10.5 and 10, since 9.5 is below the limit of 9.6. The
    // 1e-9 keeps a size of exactly 80 % from being lost to rounding. If none fits, the last font
    // tried stays.
    for (double s = style_.fontSize; s >= style_.fontSize * 0.8 - 1e-9; s -= 0.5) {
        font = Theme::font(s, QFont::Bold);
        if (QFontMetricsF(font).horizontalAdvance(label) <= room) break;
    }
    p.setFont(font);
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.85f));
    // A label that fits comes back unchanged; a longer one ends in an ellipsis.
    p.drawText(button, Qt::AlignCenter, QFontMetricsF(font).elidedText(label, Qt::ElideRight, room));
    paintFocus(p, capsule(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75)));
}

} // namespace fv

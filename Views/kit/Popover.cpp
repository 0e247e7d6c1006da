/*
 * Keeps a popup panel and a boolean flag in step in both directions. A change of the flag runs
 * follow(), which builds and places a fresh panel or closes the open one, while a panel that hides
 * for some other reason writes false to the flag. Closing through the flag triggers the same hide
 * callback, which then finds the flag already false and leaves it alone.
 */
#include "kit/Popover.h"

#include "kit/Theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace fv {

class PopoverPanel : public QWidget {
public:
    PopoverPanel(QWidget* parent, std::function<void()> onHide)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), onHide_(std::move(onHide)) {
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("Popover"));
    }
    // Where the arrow's tip stands, in the panel's own x.
    double arrowX = 0;
    // Going with its owner: closing then tells nobody.
    void disarm() { onHide_ = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - Popover::kArrow);
        QPainterPath shape;
        shape.addRoundedRect(body, Popover::kRadius, Popover::kRadius);
        QPainterPath arrow;
        const double x = std::clamp(arrowX, body.left() + 14, body.right() - 14);
        // The arrow's base starts 1 inside the body, so the union has a single outline with no
        // line across the joint.
        arrow.moveTo(x - Popover::kArrow, body.bottom() - 1);
        arrow.lineTo(x, body.bottom() + Popover::kArrow);
        arrow.lineTo(x + Popover::kArrow, body.bottom() - 1);
        arrow.closeSubpath();
        shape = shape.united(arrow);
        p.fillPath(shape, Theme::panel());
        p.setPen(QPen(Theme::grey(1.0, 0.16), 1));
        p.drawPath(shape);
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // Emptied before the call: setting the flag leads back to close() on this panel, and the
        // callback must not run twice.
        if (onHide_) std::exchange(onHide_, nullptr)();
    }

private:
    std::function<void()> onHide_;
};

Popover::Popover(QWidget* anchor, Observed<bool>& shown, std::function<QWidget*(QWidget*)> content)
    : QObject(anchor), anchor_(anchor), shown_(shown), make_(std::move(content)) {
    subscription_ = shown_.subscribe([this] { follow(); });
}

Popover::~Popover() {
    // Unsubscribing and disarming come first, so that destroying the panel neither runs follow()
    // nor changes the flag.
    subscription_.reset();
    if (panel_) {
        panel_->disarm();
        delete panel_.data();
    }
}

QWidget* Popover::panel() const {
    return panel_.data();
}

void Popover::follow() {
    if (!shown_()) {
        if (panel_) panel_->close();
        return;
    }
    if (panel_ || !anchor_->isVisible()) {
        // No panel opens over a hidden anchor, so the flag goes back to false rather than claim
        // one is open.
        if (!panel_) shown_ = false;
        return;
    }
    auto* panel = new PopoverPanel(anchor_, [this] {
        if (shown_()) shown_ = false;
    });
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(1, 1, 1, 1 + int(kArrow));
    column->setSpacing(0);
    QWidget* content = make_(panel);
    column->addWidget(content);
    panel->adjustSize();
    const QSize size = panel->sizeHint().expandedTo(panel->minimumSizeHint());
    panel->resize(size);
    // Over the anchor, centred on it, the arrow's tip on its top edge; kept on the screen.
    const QPoint top = anchor_->mapToGlobal(QPoint(anchor_->width() / 2, 0));
    QPoint at(top.x() - size.width() / 2, top.y() - size.height());
    if (const QScreen* screen = anchor_->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        at.setY(std::max(at.y(), area.top()));
    }
    // Measured after the shift: over an anchor centred at x 30, a panel 200 wide would start at
    // -70. On a screen starting at 0 it moves to 0, and the arrow stands at 30 instead of 100.
    panel->arrowX = top.x() - at.x();
    panel->move(at);
    panel_ = panel;
    content_ = content;
    panel->show();
}

} // namespace fv

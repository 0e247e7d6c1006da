/*
 * Keeps a row of pedals in step with the model. Changes to the watched parameters and flags arrive
 * in `refresh`, which plans the row's pieces, fills the Add Pedal menu, arms or disarms dragging
 * and hands over to `place`. `place` then moves, fades, shows or hides each pedal, while the
 * arrows are painted by the row itself from the same widths. During a drag the event filter on the
 * pedals passes each entered pedal to `hover`, which changes the order in the model; the changed
 * order parameter comes back through `refresh`.
 */
#include "rig/PedalRow.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/FocusRing.h"
#include "kit/Icons.h"
#include "kit/ScreenPoint.h"
#include "kit/Theme.h"
#include "rig/PedalView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace fv {

namespace {

constexpr int kEnterMs = 180; // pedals coming onto or leaving the board, and the row making room
constexpr int kMoveMs = 200;  // a pedal taking another's place during a drag

QRectF tileShape(const QRectF& box) {
    // Half of the 1.5 wide outline on each side, so the stroke stays inside the widget.
    return box.adjusted(0.75, 0.75, -0.75, -0.75);
}

} // namespace

// ---- The Add Pedal tile ----

AddPedalTile::AddPedalTile(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("AddPedal"));
    setFixedSize(kAddPedalWidth, kPedalHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus();
    setToolTip(
        LK(QStringLiteral("Put another pedal on the board. A pedal's footswitch takes it off again.")));
    setAccessibleName(LK(QStringLiteral("Add Pedal")));
}

void AddPedalTile::setChoices(std::vector<PedalChoice> choices) {
    // The menu is rebuilt only when the choices differ, since `refresh` calls this at every change
    // it watches.
    if (choices == choices_) return;
    choices_ = std::move(choices);
    menu_->clear();
    for (const PedalChoice& choice : choices_) {
        QAction* item = menu_->addAction(LK(choice.title));
        // Copied for the lambda, because `choice` refers into `choices_`, which the next call
        // replaces.
        const vn_param_id toggle = choice.toggle;
        connect(item, &QAction::triggered, this, [this, toggle] { model_.set(toggle, 1); });
    }
}

void AddPedalTile::openMenu() {
    // With nothing left to add there is no menu to show. Otherwise it opens 4 points under the
    // tile.
    if (!menu_->isEmpty()) menu_->popup(screenPoint(this, QPoint(0, height() + 4)));
}

void AddPedalTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) openMenu();
}

void AddPedalTile::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        openMenu();
    else
        QWidget::keyPressEvent(event);
}

void AddPedalTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(tileShape(rect()), 14, 14);
    p.fillPath(shape, QColor(255, 255, 255, 8));
    QPen dash(Theme::withOpacity(Theme::secondary(), hasKeyboardFocus(this) ? 0.9 : 0.45), 1.5);
    // A dash of 6 and a gap of 5 come to 4 and 3.33 widths of the 1.5 wide pen.
    dash.setDashPattern({6 / 1.5, 5 / 1.5}); // in pen widths
    p.setPen(dash);
    p.drawPath(shape);

    // The plus over the words, the pair centred.
    const QFont font = Theme::font(12, QFont::Bold);
    const QFontMetricsF metrics(font);
    const QString text = LK(QStringLiteral("Add Pedal"));
    // Measured with the same width and wrapping as the drawing below, so a translation that needs
    // two lines still gets a box tall enough.
    const QRectF textBox =
        metrics.boundingRect(QRectF(6, 0, width() - 12, height()), Qt::AlignCenter | Qt::TextWordWrap, text);
    const double plus = 18, gap = 8;
    // Words 30 high make a group of 18 + 8 + 30 = 56, and half of the height left over goes above
    // it.
    const double top = (height() - (plus + gap + textBox.height())) / 2;
    Icons::paint(p, QStringLiteral("plus"), QRectF((width() - plus) / 2, top, plus, plus),
                 Theme::secondary());
    p.setFont(font);
    p.setPen(Theme::secondary());
    p.drawText(QRectF(6, top + plus + gap, width() - 12, textBox.height()),
               Qt::AlignCenter | Qt::TextWordWrap, text);
}

void paintArrow(QPainter& painter, const QRectF& box) {
    const double side = 10;
    Icons::paint(painter, QStringLiteral("chevron.right"),
                 QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                 Theme::withOpacity(Theme::secondary(), 0.6));
}

// ---- A pedal's picture while it comes onto or leaves the board ----

// Fades the pedal's picture in or out while scaling it between 0.9 and 1 about its centre; the pedal
// itself stays hidden meanwhile, so no control can be touched half-drawn.
class PedalRow::Ghost final : public QWidget {
public:
    Ghost(const QPixmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
        // Clicks pass through the picture to what lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setProgress(double progress) {
        progress_ = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(std::clamp(progress_, 0.0, 1.0));
        const double scale = 0.9 + 0.1 * progress_;
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(scale, scale);
        p.translate(-c);
        // Drawn into the widget's rectangle, so a picture grabbed at a higher pixel ratio still
        // comes out at the pedal's size.
        p.drawPixmap(rect(), picture_);
    }

private:
    QPixmap picture_;
    double progress_ = 0;
};

// ---- The row ----

PedalRow::PedalRow(AppModel& model, Section section, QWidget* parent)
    : QWidget(parent), model_(model), section_(section), tile_(new AddPedalTile(model, this)) {
    setObjectName(section == Section::stomps ? QStringLiteral("StompRow") : QStringLiteral("EffectRow"));
    setFixedHeight(kPedalHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The subscriptions are stored in the row, and every watched value leads to the same full
    // `refresh`.
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refresh(); }));
    };
    // Makes a hidden pedal and watches its toggle; `place` shows it once the plan calls for it. A
    // negative raw value marks the gate, which returns early: it stays out of `pedals_`, gets no
    // event filter and so can be neither dragged nor a place to drop on.
    auto add = [&](const PedalFace& face, int32_t raw) {
        auto* pedal = new PedalView(model, face, this);
        pedal->hide();
        watch(model.param(face.toggle).value);
        if (raw < 0) return pedal;
        pedals_[raw] = pedal;
        pedal->setAcceptDrops(true);
        pedal->installEventFilter(this);
        return pedal;
    };
    if (section == Section::stomps) {
        gate_ = add(gateFace(), -1);
        for (StompKind kind : kAllStompKinds)
            add(face(kind), rawValue(kind));
        watch(model.param(VN_PARAM_ORDER_STOMPS).value);
    } else {
        for (EffectKind kind : kAllEffectKinds)
            add(face(kind), rawValue(kind));
        watch(model.param(VN_PARAM_ORDER_FX).value);
    }
    watch(model.showsAllPedals);
    watch(model.advanced);
    tile_->hide();
    // `placed_` is still false here, so the first layout puts the pedals straight in place,
    // without fades.
    refresh();
}

PedalRow::~PedalRow() = default;

PedalView* PedalRow::pedal(int32_t raw) const {
    // In the effect row `gate_` is null, so a negative value gives null there, as an unknown one
    // does.
    if (raw < 0) return gate_;
    const auto it = pedals_.find(raw);
    return it == pedals_.end() ? nullptr : it->second;
}

// The model's order as raw values, not just the pedals standing in the row: `hover` needs
// positions in this list to move a pedal.
std::vector<int32_t> PedalRow::fullOrder() const {
    std::vector<int32_t> order;
    if (section_ == Section::stomps)
        for (StompKind kind : model_.stompOrder())
            order.push_back(rawValue(kind));
    else
        for (EffectKind kind : model_.effectOrder())
            order.push_back(rawValue(kind));
    return order;
}

void PedalRow::refresh() {
    const bool all = model_.showsAllPedals();
    const ParamReader value = [this](vn_param_id id) { return model_.param(id).value(); };
    std::vector<PedalChoice> choices;
    if (section_ == Section::stomps) {
        // Both branches fill the same two results; only the kind of pedal and the planning
        // function differ.
        const RowPlan<StompKind> plan = planStomps(model_.stompOrder(), all, value);
        items_ = rowItems(plan);
        choices = plan.choices;
    } else {
        const RowPlan<EffectKind> plan = planEffects(model_.effectOrder(), all, value);
        items_ = rowItems(plan);
        choices = plan.choices;
    }
    tile_->setChoices(std::move(choices));

    // Only in advanced mode can a pedal be picked up; the whole face then starts the drag.
    const bool movable = model_.advanced();
    for (const auto& [raw, pedal] : pedals_) {
        if (!movable) {
            pedal->setDrag(std::nullopt);
            continue;
        }
        // The keys of `pedals_` were made by `rawValue` from this section's kinds, so turning one
        // back into a kind gives a value that can be dereferenced.
        const QString payload =
            section_ == Section::stomps ? dragPayload(*stompKind(raw)) : dragPayload(*effectKind(raw));
        pedal->setDrag(
            payload,
            [this, raw = raw] {
                // Set before the drag session begins, since the event filter refuses drags while
                // `dragging_` is empty.
                dragging_ = raw;
                emit dragStarted(raw);
            },
            [this] { dragging_.reset(); });
    }
    // Animated from the second call on; see `placed_` in `place`.
    place(placed_);
}

std::vector<RowItem> PedalRow::laidOut() const {
    // A row a little wider than the room it has gives up some of the gap before the Add Pedal tile
    // rather than cut off its ends.
    std::vector<RowItem> items = items_;
    // The widths are cut in a copy, so `items_` keeps the full gap and a wider row gets it back.
    const RowMetrics& metrics = section_ == Section::stomps ? kStompRowMetrics : kEffectRowMetrics;
    // A row needing 820 in 800 overflows by 20, and a spacer of 30 shrinks to 10. A spacer stops
    // at 0; what still sticks out is shared by both ends through `leadingEdge`.
    const int overflow = rowWidth(items, metrics) - width();
    if (overflow > 0)
        for (RowItem& item : items)
            if (item.kind == RowItem::Kind::spacer) item.width = std::max(0, item.width - overflow);
    return items;
}

// Centres the content: 600 wide in a row of 800 starts at 100. Content wider than the row gives a
// negative edge, so 816 in 800 starts at -8. `place` and `paintEvent` both start from here, which
// keeps arrows and pedals aligned.
int PedalRow::leadingEdge() const {
    return (width() -
            rowWidth(laidOut(), section_ == Section::stomps ? kStompRowMetrics : kEffectRowMetrics)) /
           2;
}

QSize PedalRow::sizeHint() const {
    // The widest row the section can have, not the present one, so the hint stays the same as
    // pedals come and go.
    return {section_ == Section::stomps ? widestStompRow() : widestEffectRow(), kPedalHeight};
}

// First walks the items from left to right to find where each planned pedal belongs, then brings
// every pedal from its present state (shown, fading in, fading out or hidden) to that plan. A
// pedal without a target has left the board.
void PedalRow::place(bool animated) {
    const RowMetrics& metrics = section_ == Section::stomps ? kStompRowMetrics : kEffectRowMetrics;
    std::map<PedalView*, QPoint> targets;
    int x = leadingEdge();
    bool tileShown = false;
    for (const RowItem& item : laidOut()) {
        switch (item.kind) {
        case RowItem::Kind::gate:
            targets[gate_] = {x, 0};
            break;
        case RowItem::Kind::pedal:
            targets[pedal(item.pedal)] = {x, 0};
            break;
        case RowItem::Kind::addPedal:
            tile_->move(x, 0);
            tileShown = true;
            break;
        default:
            // Arrows and spacers have no widget here; they only take up width.
            break;
        }
        x += item.width + metrics.spacing;
    }
    tile_->setVisible(tileShown);

    // The gate is not in `pedals_`. In the effect row this first entry is null, and the loop skips
    // it.
    std::vector<PedalView*> all(1, gate_);
    for (const auto& [raw, p] : pedals_)
        all.push_back(p);
    for (PedalView* p : all) {
        if (!p) continue;
        const auto target = targets.find(p);
        // Asks whether the pedal would be visible if the row were, so the answer holds even before
        // the window is on screen.
        const bool shown = p->isVisibleTo(this);
        const auto ghost = ghosts_.find(p);
        // The ghost pointer clears itself when the picture is deleted, so a stale entry counts as
        // neither entering nor leaving.
        const bool entering = ghost != ghosts_.end() && ghost->second.ghost && ghost->second.in;
        const bool leaving = ghost != ghosts_.end() && ghost->second.ghost && !ghost->second.in;
        // A move still running would drag a hidden pedal away from the place set below.
        if (!shown) stopMove(p);
        if (target != targets.end()) {
            if (shown) {
                moveTo(p, target->second, animated);
            } else if (entering) {
                // Already coming in: its picture jumps to the new place.
                p->move(target->second);
                ghost->second.ghost->move(target->second);
            } else {
                if (leaving) {
                    // Called back while going out: the old picture goes, and the pedal comes in
                    // afresh at its new place.
                    ghost->second.ghost->deleteLater();
                    ghosts_.erase(ghost);
                }
                // Moved before the fade, which takes the picture's position from the pedal.
                p->move(target->second);
                if (animated)
                    fade(p, true);
                else
                    p->show();
            }
        } else if (shown) {
            if (animated)
                fade(p, false);
            else
                p->hide();
        } else if (entering) {
            // Taken off again while still coming in: the picture goes and the pedal, hidden all
            // along, stays so. One that is already leaving just finishes its fade.
            ghost->second.ghost->deleteLater();
            ghosts_.erase(ghost);
        }
    }
    placed_ = true;
    // Repaints the arrows, which take their new places at once while the pedals glide.
    update();
    emit leadingEdgeChanged();
}

void PedalRow::track(QVariantAnimation* animation) {
    // Animations delete themselves when they stop, so entries that have become null are cleared
    // before a new one is added.
    std::erase_if(running_, [](const QPointer<QVariantAnimation>& a) { return a.isNull(); });
    running_.emplace_back(animation);
}

void PedalRow::stopMove(PedalView* pedal) {
    const auto it = moves_.find(pedal);
    if (it == moves_.end()) return;
    // The pointer is null when the move has already ended and its animation is gone.
    if (it->second) it->second->stop(); // deletes itself, leaving the pedal where it is
    moves_.erase(it);
}

void PedalRow::moveTo(PedalView* pedal, QPoint target, bool animated) {
    // An interrupted move ends here and the new one starts from wherever the pedal has got to, so
    // it doesn't jump.
    stopMove(pedal);
    if (!animated || pedal->pos() == target) {
        pedal->move(target);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(QPointF(pedal->pos()));
    animation->setEndValue(QPointF(target));
    animation->setDuration(dragging_ ? kMoveMs : kEnterMs);
    animation->setEasingCurve(dragging_ ? QEasingCurve::InOutQuad : QEasingCurve::OutQuad);
    // With the pedal as context, the connection ends with the pedal.
    connect(animation, &QVariantAnimation::valueChanged, pedal,
            [pedal](const QVariant& v) { pedal->move(v.toPointF().toPoint()); });
    // Stopped early, it still leaves the pedal where it belongs.
    connect(animation, &QVariantAnimation::finished, pedal, [pedal, target] { pedal->move(target); });
    moves_[pedal] = animation;
    track(animation);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Swaps the pedal for a picture of itself and animates the picture. The pedal must already stand
// at its place; it is shown again only when a fade in ends.
void PedalRow::fade(PedalView* pedal, bool in) {
    stopMove(pedal);
    if (const auto old = ghosts_.find(pedal); old != ghosts_.end() && old->second.ghost)
        old->second.ghost->deleteLater();
    // Settles pending layout work first, so that a pedal not shown before is pictured with its
    // controls in place.
    if (pedal->layout()) pedal->layout()->activate();
    auto* ghost = new Ghost(pedal->grab(), this);
    ghost->setGeometry(pedal->geometry());
    ghost->setProgress(in ? 0 : 1);
    ghost->show();
    // Overwrites the entry of an earlier fade; its finish handler then finds another ghost here
    // and does nothing.
    ghosts_[pedal] = {ghost, in};
    pedal->hide();

    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    animation->setDuration(kEnterMs);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    connect(animation, &QVariantAnimation::valueChanged, ghost,
            [ghost](const QVariant& v) { ghost->setProgress(v.toDouble()); });
    // The picture may be deleted before the animation ends, so the handler holds a pointer that
    // clears itself.
    const QPointer<Ghost> guard(ghost);
    connect(animation, &QVariantAnimation::finished, this, [this, pedal, guard, in] {
        const auto entry = ghosts_.find(pedal);
        // `deleteLater` works only once the event loop runs, so a replaced picture can still be
        // alive; comparing it with the current entry catches that case.
        if (!guard || entry == ghosts_.end() || entry->second.ghost != guard) return; // replaced meanwhile
        if (in) pedal->show();
        guard->deleteLater();
        ghosts_.erase(entry);
    });
    track(animation);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PedalRow::finishAnimations() {
    // A copy, because reaching the end runs handlers that could change `running_` during the loop.
    const auto running = running_;
    // A stopped animation waits for its deletion; jumping it to its end would replay its last step.
    for (const QPointer<QVariantAnimation>& a : running)
        if (a && a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->duration());
    running_.clear();
}

void PedalRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Fades must be over before the pedals are placed for the new width: a leaving picture is not
    // moved by `place` and would stay at its old spot. Placing without animation lets the row
    // follow the resize directly.
    finishAnimations();
    place(false);
}

void PedalRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const RowMetrics& metrics = section_ == Section::stomps ? kStompRowMetrics : kEffectRowMetrics;
    int x = leadingEdge();
    // The same walk as in `place`; a change to the spacing or the widths in one must be made in
    // the other.
    for (const RowItem& item : laidOut()) {
        if (item.kind == RowItem::Kind::arrow) paintArrow(p, QRectF(x, 0, item.width, height()));
        x += item.width + metrics.spacing;
    }
}

// ---- Dropping a pedal onto another ----

void PedalRow::hover(int32_t item) {
    // No index means there is nothing to move. Otherwise the model's order changes while the drag
    // is still going on, so the drop itself has no move left to make.
    const std::optional<int> index = hoverTarget(dragging_, item, fullOrder());
    if (!index) return;
    if (section_ == Section::stomps)
        model_.move(*stompKind(*dragging_), *index);
    else
        model_.move(*effectKind(*dragging_), *index);
}

bool PedalRow::eventFilter(QObject* watched, QEvent* event) {
    // Raw values in `pedals_` are never negative, so -1 can stand for an object that is not one of
    // the row's movable pedals.
    int32_t item = -1;
    for (const auto& [raw, p] : pedals_)
        if (p == watched) item = raw;
    if (item < 0) return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::DragEnter: {
        // Only a pedal of this row being dragged: a pedal of the other row, or text from elsewhere, is
        // refused.
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (!dragging_ || !e->mimeData()->hasText()) {
            e->ignore();
            return true;
        }
        e->setDropAction(Qt::MoveAction);
        e->accept();
        // The move is made once, on entering a pedal. Moving about within it only keeps the drop
        // accepted and doesn't ask the model again.
        hover(item);
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!dragging_) {
            e->ignore();
            return true;
        }
        e->setDropAction(Qt::MoveAction);
        e->accept();
        return true;
    }
    case QEvent::DragLeave:
        // Nothing to undo: the order changes only when another pedal is entered.
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!dragging_) {
            e->ignore();
            return true;
        }
        // The drag ends for the row here, before `exec` returns to the pedal; the pedal's own
        // callback then clears an already empty value, which does no harm.
        dragging_.reset();
        e->setDropAction(Qt::MoveAction);
        e->accept();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace fv

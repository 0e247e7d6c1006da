// The two rows of movable pedals: the stomp row (the noise gate, then the stomp boxes) and the effect
// row. A row shows the pedals the model's plan stands on the board, in the order of the row's order
// parameter, with arrows between them and the Add Pedal tile at the end. In advanced mode a pedal can be
// dragged onto another of its row: while the drag hovers a pedal, the dragged one takes the hovered one's
// place in the full order, through the model, at every step.
#pragma once

#include "core/Observable.h"
#include "rig/RigLayout.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QMenu;
class QVariantAnimation;

namespace fv {

class AppModel;
class PedalView;

// The dashed tile that offers the pedals off the board; choosing one switches it on.
class AddPedalTile final : public QWidget {
    Q_OBJECT
public:
    AddPedalTile(AppModel& model, QWidget* parent = nullptr);

    void setChoices(std::vector<PedalChoice> choices);
    const std::vector<PedalChoice>& choices() const { return choices_; }
    // The pull-down menu, one item per choice in choice order.
    QMenu* menu() const { return menu_; }

    QSize sizeHint() const override { return {kAddPedalWidth, kPedalHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openMenu();

    AppModel& model_;
    std::vector<PedalChoice> choices_;
    QMenu* menu_;
};

// Paints the chevron that stands between two parts of the chain, centred in `box`.
void paintArrow(class QPainter& painter, const QRectF& box);

class PedalRow : public QWidget {
    Q_OBJECT
public:
    enum class Section { stomps, effects };

    PedalRow(AppModel& model, Section section, QWidget* parent = nullptr);
    ~PedalRow() override;

    Section section() const { return section_; }
    // The left edge of the row's content; the row's heading stands over it.
    int leadingEdge() const;
    // The pieces standing in the row now, left to right.
    const std::vector<RowItem>& items() const { return items_; }
    // The face of the pedal with this raw value (the gate: -1), shown or not.
    PedalView* pedal(int32_t raw) const;
    AddPedalTile* addTile() const { return tile_; }
    // The raw value of the pedal being dragged, if any.
    std::optional<int32_t> dragging() const { return dragging_; }

    // Jumps every running move and fade to its end.
    void finishAnimations();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, kPedalHeight}; }

signals:
    // A drag of one of the row's pedals has begun; the platform's drag session runs until it ends.
    void dragStarted(int32_t raw);
    // The row's content moved its leading edge.
    void leadingEdgeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Ghost;

    void refresh();
    // The items as placed in the row's present width.
    std::vector<RowItem> laidOut() const;
    void place(bool animated);
    std::vector<int32_t> fullOrder() const;
    void hover(int32_t item);
    void moveTo(PedalView* pedal, QPoint target, bool animated);
    void stopMove(PedalView* pedal);
    void fade(PedalView* pedal, bool in);
    void track(QVariantAnimation* animation);

    AppModel& model_;
    Section section_;
    PedalView* gate_ = nullptr;
    std::map<int32_t, PedalView*> pedals_;
    AddPedalTile* tile_;
    std::vector<RowItem> items_;
    std::optional<int32_t> dragging_;
    std::map<PedalView*, QPointer<QVariantAnimation>> moves_;
    struct Fading {
        QPointer<Ghost> ghost;
        bool in = false; // coming onto the board, else leaving it
    };
    std::map<PedalView*, Fading> ghosts_;
    std::vector<QPointer<QVariantAnimation>> running_;
    std::vector<Subscription> subscriptions_;
    bool placed_ = false;
};

} // namespace fv

// The scroll controls in the sheet header's slot: the play button (MIDI-learnable), the rhythm switch, the
// setting (tempo stepper, tap and metre menu; or the speed slider; or nothing) and the follow chip with
// its menu. The row also raises the confirmation that clears the lines tied to the track. Every decision
// is the model's (sheetpage/ScrollControls.h, sheetpage/FollowChip.h); the row paints and forwards.
#pragma once

#include "core/Observable.h"

#include <QMessageBox>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <vector>

class QLabel;
class QMenu;
class QSlider;

namespace fv {

class AppModel;
class IconButton;
class SheetPageState;

// A header chip: a symbol, a text and a chevron, each optional, on a rounded rectangle of white at 7 %;
// lit, black on the accent, or tinted, the accent on the accent at 16 %. Given a menu, it opens it when
// pressed, without an indicator.
class ChipButton : public QToolButton {
public:
    enum class Lit { off, accent, tint };
    struct Face {
        QString symbol;
        double symbolSize = 11;
        QString text;
        bool chevron = false;
        Lit lit = Lit::off;
        QSize box; // empty: sized to the content, 24 high, 9 points in at each side
        bool operator==(const Face&) const = default;
    };

    explicit ChipButton(QWidget* parent = nullptr);
    void setFace(const Face& face);
    const Face& face() const { return face_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // A face that only tells: it shows its help but takes no presses.
    void setInert(bool inert);
    bool inert() const { return inert_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Face face_;
    bool inert_ = false;
};

// Its own meta-object: the header finds the row among whatever its slot holds by type (findChild).
class ScrollControlsRow final : public QWidget {
    Q_OBJECT
public:
    explicit ScrollControlsRow(SheetPageState& page, QWidget* parent = nullptr);
    ~ScrollControlsRow() override;

    // The parts, for tests and snapshots.
    ChipButton* playButton() const { return play_; }
    ChipButton* rhythmSwitch() const { return rhythm_; }
    QWidget* rhythmControls() const { return rhythmControls_; }
    IconButton* slowerButton() const { return slower_; }
    IconButton* fasterButton() const { return faster_; }
    QLabel* tempoLabel() const { return tempo_; }
    ChipButton* tapButton() const { return tap_; }
    ChipButton* metreButton() const { return metre_; }
    QMenu* metreMenu() const { return metreMenu_; }
    QWidget* speedControls() const { return speed_; }
    QSlider* speedSlider() const { return slider_; }
    ChipButton* followChip() const { return chip_; }
    QMenu* followMenu() const { return chipMenu_; }
    // The open clear confirmation, or null.
    QMessageBox* confirmation() const { return confirmation_.data(); }

    // Fills the menus as they are now (done each time one opens).
    void rebuildMetreMenu();
    void rebuildFollowMenu();

    // Compact, the play button shows its symbol alone (for a narrow header).
    void setCompact(bool compact);
    bool compact() const { return compact_; }

private:
    void refresh();
    void followConfirmation();

    SheetPageState& page_;
    AppModel& model_;
    ChipButton* play_;
    ChipButton* rhythm_;
    QWidget* rhythmControls_;
    IconButton* slower_;
    QLabel* tempo_;
    IconButton* faster_;
    ChipButton* tap_;
    ChipButton* metre_;
    QMenu* metreMenu_;
    QWidget* speed_;
    QSlider* slider_;
    ChipButton* chip_;
    QMenu* chipMenu_;
    QPointer<QMessageBox> confirmation_;
    bool settingSlider_ = false;
    bool compact_ = false;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv

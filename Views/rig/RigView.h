// The rig screen: the whole signal chain as three titled rows, top to bottom: "STOMPS" (the noise gate
// and the stomp boxes), "AMP & CAB" (the amplifier head, an arrow and the cabinet) and "EFFECTS".
//
// Self-contained: it is made with the model alone, reads every value from it and writes every change
// through it, so it can stand anywhere (the window's full-rig page, a page that shows it scaled). Its
// sizeHint is the room the rows need at scale 1 with the widest row the board can show; it is drawn
// centred in whatever width it is given and holds no state but a drag in progress.
#pragma once

#include "core/Observable.h"

#include <QWidget>

namespace fv {

class AppModel;
class PedalRow;

// One titled row: the heading (the title, and the hint when there is one) over the left edge of the
// row's content, and the content below it.
class RigRow final : public QWidget {
    Q_OBJECT
public:
    RigRow(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QString title() const { return title_; }
    // Shown after the title; empty: none.
    QString hint() const { return hint_; }
    void setHint(const QString& hint);
    QWidget* content() const { return content_; }
    // The x of the content's left edge, which the heading follows.
    int leadingEdge() const;

    static int headingHeight();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString hint_;
    QWidget* content_;
};

// The amplifier row's content: the head, an arrow and the cabinet side by side, centred.
class AmpAndCab final : public QWidget {
    Q_OBJECT
public:
    AmpAndCab(AppModel& model, QWidget* parent = nullptr);

    QWidget* ampHead() const { return amp_; }
    QWidget* cabinet() const { return cab_; }
    int leadingEdge() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* amp_;
    QWidget* cab_;
};

class RigView final : public QWidget {
    Q_OBJECT
public:
    explicit RigView(AppModel& model, QWidget* parent = nullptr);
    ~RigView() override;

    PedalRow& stompRow() const { return *stomps_; }
    PedalRow& effectRow() const { return *effects_; }
    AmpAndCab& ampRow() const { return *amp_; }
    // The three titled rows, top to bottom.
    RigRow* row(int index) const { return rows_[index]; }

    // Jumps every running move and fade of the rows to its end (pictures and tests).
    void finishAnimations();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void refreshHints();

    AppModel& model_;
    PedalRow* stomps_;
    AmpAndCab* amp_;
    PedalRow* effects_;
    RigRow* rows_[3];
    Subscription advancedWatch_;
};

} // namespace fv

// The strip over the top of the window while a control waits for a MIDI controller: it names what is
// being learned and offers to cancel, with a button and with Escape. It shows and hides itself, sliding
// down from the top edge as it fades in and back up as it fades out.
#pragma once

#include "core/Observable.h"

#include <QWidget>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace fv {

class AppModel;

class MIDILearnBanner : public QWidget {
    Q_OBJECT
public:
    // The capsule's padding, its distance from the window's top and the room kept for its shadow.
    static constexpr int kPadX = 16;
    static constexpr int kPadY = 8;
    static constexpr int kTop = 8;
    static constexpr int kSpacing = 12;
    static constexpr int kShadowRoom = 12; // radius 8, 4 down
    static constexpr int kMotionMs = 150;

    explicit MIDILearnBanner(AppModel& model, QWidget* parent = nullptr);

    // What the banner says: the learn instruction with the target's title; empty while nothing learns.
    QString message() const;
    QAbstractButton* cancelButton() const { return cancel_; }
    // The capsule, in the banner's coordinates, where it rests once it has slid in.
    QRectF capsule() const;
    // How far it has come in: 0 out of sight, 1 in place.
    double shown() const { return shown_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void cancelLearning();
    void refresh();
    void moveTo(double shown);
    // How far up the content stands while sliding.
    double lift() const;
    void placeButton();
    QFont textFont() const;

    AppModel& model_;
    QAbstractButton* cancel_;
    QGraphicsOpacityEffect* fade_;
    QVariantAnimation* motion_;
    double shown_ = 0;
    Subscription subscription_;
};

} // namespace fv

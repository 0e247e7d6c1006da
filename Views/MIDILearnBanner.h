// The strip over the top of the window while a control waits for a MIDI controller: it names what is
// being learned and offers to cancel, with a button and with Escape.
#pragma once

#include "Observable.h"

#include <QWidget>

class QAbstractButton;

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

    explicit MIDILearnBanner(AppModel& model, QWidget* parent = nullptr);

    // What the banner says: the learn instruction with the target's title; empty while nothing learns.
    QString message() const;
    QAbstractButton* cancelButton() const { return cancel_; }
    // The capsule, in the banner's coordinates.
    QRectF capsule() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void cancelLearning();
    void refresh();
    QFont textFont() const;

    AppModel& model_;
    QAbstractButton* cancel_;
    Subscription subscription_;
};

} // namespace fv

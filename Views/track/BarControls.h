// The small controls the transport bar's panels share: the panel heading, the round icon button, the
// pill, the minus / value / plus stepper and the thin progress bar. Each takes what it shows as a face
// and keeps no state of its own.
#pragma once

#include "track/TransportFaces.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>

namespace fv {

// The bar's paints as colours of the palette.
QColor barColour(BarPaint paint);

// The heading of a panel: 11 pt heavy, tracked 1.5, secondary.
class PanelTitle : public QWidget {
    Q_OBJECT
public:
    PanelTitle(const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// A circular icon button: the symbol at 0.4 × the diameter on a filled circle; disabled, the symbol greys
// to half-transparent secondary and the circle keeps its fill. The whole circle takes the click.
class RoundButton : public QAbstractButton {
    Q_OBJECT
public:
    RoundButton(double size, QWidget* parent = nullptr);
    void setFace(const BarFace& face);
    const BarFace& face() const { return face_; }
    // The symbol's colour as drawn now.
    QColor symbolColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    double size_;
    BarFace face_;
};

// A small rounded button, 24 high and at least 28 wide, with a symbol and an optional title that is never
// cut; inset 9 at the sides only with a title; an optional 1 pt outline.
class Pill : public QAbstractButton {
    Q_OBJECT
public:
    explicit Pill(QWidget* parent = nullptr);
    void setFace(const BarFace& face);
    const BarFace& face() const { return face_; }
    QColor contentColour() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double kHeight = 24, kMinimumWidth = 28, kInset = 9, kRadius = 7, kSymbol = 11, kGap = 5;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BarFace face_;
};

// Minus, value and plus on one rounded plate; a click on the value resets it.
class StepControl : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> lower, raise, reset;
    };
    StepControl(Actions actions, QWidget* parent = nullptr);
    void setFace(const TrackFaces::Stepper& face);
    const TrackFaces::Stepper& face() const { return face_; }

    QAbstractButton* minus() const { return minus_; }
    QAbstractButton* value() const { return value_; }
    QAbstractButton* plus() const { return plus_; }
    // The value's colour as drawn now.
    QColor valueColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TrackFaces::Stepper face_;
    QAbstractButton* minus_;
    QAbstractButton* value_;
    QAbstractButton* plus_;
};

// A 6 pt bar: a dark track and, over it, the filled share in `tint`. It only shows.
class ProgressTrack : public QWidget {
    Q_OBJECT
public:
    explicit ProgressTrack(QWidget* parent = nullptr);
    void setProgress(double fraction, const QColor& tint);
    // The filled part's width at the bar's width now.
    double filledWidth() const;
    QSize sizeHint() const override { return {96, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    QColor tint_;
};

} // namespace fv

// The trim editor's waveform and its overview strip, painted from a track's shape and the times the editor
// hands them; gestures come back through callbacks. Neither keeps state beyond the drag under way.
#pragma once

#include "track/TrimWaveformRules.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace fv {

// What both views draw.
struct TrimPicture {
    const TrackShape* shape = nullptr;
    double start = 0;
    double end = 0;
    double origin = 0;
    double span = 1;
    std::optional<double> playhead;
};

class TrimWaveform : public QWidget {
    Q_OBJECT

public:
    explicit TrimWaveform(QWidget* parent = nullptr);

    void setPicture(const TrimPicture& picture);
    const TrimPicture& picture() const { return picture_; }

    std::function<void(TrimEnd)> onGrab;
    // The handles as a drag leaves them.
    std::function<void(double start, double end)> onHandles;
    std::function<void(double time)> onSeek;
    std::function<void(double seconds)> onPan;
    std::function<void(double factor, double keep)> onZoom;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    trimwave::Frame frame() const;
    void follow(double x);
    void gesture(const trimwave::Gesture& g);

    TrimPicture picture_;
    std::optional<trimwave::Grip> grip_;
    double pressX_ = 0;
};

class TrimOverview : public QWidget {
    Q_OBJECT

public:
    explicit TrimOverview(QWidget* parent = nullptr);

    void setPicture(const TrimPicture& picture);
    // The time under the pointer while the strip is pressed or dragged.
    std::function<void(double time)> onMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TrimPicture picture_;
};

} // namespace fv

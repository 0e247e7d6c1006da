// The strip at the foot of the window, 88 high: the track panel, taking the width the others leave, the
// looper panel and the recorder panel, with 1 pt dividers, a 1 pt line over its top.
#pragma once

#include "core/Observable.h"

#include <QWidget>

namespace fv {

class AppModel;
class LooperPanel;
class RecorderPanel;
class TrackPanel;

class TransportBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 88;
    // From this width on the track panel shows its pills' titles.
    static constexpr int kRoomyWidth = 1270;

    explicit TransportBar(AppModel& model, QWidget* parent = nullptr);

    TrackPanel* trackPanel() const { return track_; }
    LooperPanel* looperPanel() const { return looper_; }
    RecorderPanel* recorderPanel() const { return recorder_; }

    QSize sizeHint() const override { return {kRoomyWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TrackPanel* track_;
    LooperPanel* looper_;
    RecorderPanel* recorder_;
};

} // namespace fv

// One pedal on the board: the coloured face with its light, knobs, title and footswitch, dimmed while
// switched off. With a drag payload set (advanced mode) the whole face starts a drag carrying that text.
#pragma once

#include "Observable.h"
#include "RigLayout.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace fv {

class AppModel;
class LED;
class OffLookEffect;

class PedalView final : public QWidget {
public:
    PedalView(AppModel& model, const PedalFace& face, QWidget* parent = nullptr);

    const PedalFace& face() const { return face_; }
    bool isOn() const;
    // The text a drag of this pedal carries; none: the pedal can't be dragged. `started` runs as the
    // drag begins and `ended` however it ends.
    void setDrag(std::optional<QString> payload, std::function<void()> started = {},
                 std::function<void()> ended = {});
    const std::optional<QString>& dragPayload() const { return payload_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    const PedalFace& face_;
    LED* light_ = nullptr;
    OffLookEffect* look_ = nullptr;
    Subscription toggleWatch_;
    std::optional<QString> payload_;
    std::function<void()> started_, ended_;
    std::optional<QPoint> pressAt_;
};

} // namespace fv

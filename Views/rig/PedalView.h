// One pedal on the board: the coloured face with its light, mode switch or menu, knobs or faders, title
// and footswitch, dimmed while switched off. Knobs whose meaning follows the pedal's mode (the wah's
// first knob, the modulation's mix and regeneration) change with it. With a drag payload set (advanced
// mode) the face shows its grip and the whole face starts a drag carrying that text.
#pragma once

#include "core/Observable.h"
#include "rig/RigLayout.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;

namespace fv {

class AppModel;
class Fader;
class Knob;
class LED;
class OffLookEffect;
class ParamControl;

// The gate's open/closed read-out: the light shines only while the gate is open and audio runs; the
// word follows the gate alone.
class GateIndicator final : public QWidget {
public:
    explicit GateIndicator(AppModel& model, QWidget* parent = nullptr);
    bool isLit() const;
    QString text() const;

private:
    void refresh();

    AppModel& model_;
    LED* light_ = nullptr;
    QLabel* word_ = nullptr;
    std::vector<Subscription> watches_;
};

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

    // The face's controls as they stand now, in drawing order.
    const std::vector<Knob*>& knobs() const { return knobs_; }
    const std::vector<Fader*>& faders() const { return faders_; }
    // The mode switch or menu; null for a face without one.
    ParamControl* modeControl() const { return modeControl_; }
    GateIndicator* gateIndicator() const { return gate_; }

    // Holds the knobs' labels at `points` or more (see Knob::setMinimumLabelSize); labels raised past
    // their size may take the knob rows out over the face's side padding.
    void setLabelFloor(double points);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct ShownKnob {
        FaceKnob knob;
        bool enabled = true;
    };
    // The knob at `index` of the face as the current mode shows it.
    ShownKnob shownKnob(size_t index) const;
    Knob* makeKnob(const ShownKnob& shown);
    void refresh();
    void refreshMode();
    QRect gripRect() const;

    AppModel& model_;
    const PedalFace& face_;
    LED* light_ = nullptr;
    OffLookEffect* look_ = nullptr;
    ParamControl* modeControl_ = nullptr;
    GateIndicator* gate_ = nullptr;
    std::vector<Knob*> knobs_;
    // The face's column, and the mode control's box with the room it keeps at its sides.
    QVBoxLayout* column_ = nullptr;
    QWidget* modeBox_ = nullptr;
    int modeIndent_ = 0;
    double labelFloor_ = 0;
    std::vector<ShownKnob> shown_;
    std::vector<Fader*> faders_;
    Subscription toggleWatch_, modeWatch_;
    std::optional<QString> payload_;
    std::function<void()> started_, ended_;
    std::optional<QPoint> pressAt_;
};

} // namespace fv

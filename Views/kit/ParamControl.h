// The common ground of the kit's controls that edit one rig parameter: they show the parameter's
// observed value, redraw alone when it changes, send every change through the model's `set`, take
// keyboard focus, move with the arrow keys and read out their name and value to assistive technology.
#pragma once

#include "core/Observable.h"
#include "rig/ParamInfo.h"

#include <QAccessible>
#include <QWidget>

#include <functional>

namespace fv {

class AppModel;

// What a control needs of one parameter: its description, its observed value and the model's
// `set(id, value)`, which clamps, stores, notifies and hands the value to the engine.
struct ParamBinding {
    const ParamInfo* info = nullptr;
    const Observed<float>* value = nullptr;
    std::function<void(vn_param_id, float)> set;
    // The central model, when the control stands for its parameter: the control then offers MIDI learn.
    AppModel* model = nullptr;

    // `param` is anything with `info` and an observed `value` (the model's ParamValue).
    template <class Param, class Setter> static ParamBinding of(const Param& param, Setter&& setter) {
        return {&param.info, &param.value, std::forward<Setter>(setter)};
    }
};

// The binding of parameter `id` of the central model: its ParamValue and AppModel::set; a control bound
// this way can learn a MIDI controller.
ParamBinding bindParam(AppModel& model, vn_param_id id);

class ParamControl : public QWidget {
    Q_OBJECT
public:
    ParamControl(ParamBinding binding, QWidget* parent);

    const ParamInfo& info() const { return *binding_.info; }
    float value() const { return binding_.value->get(); }

    // What assistive technology hears, and its increment (steps 1) and decrement (steps -1).
    virtual QString accessibleLabel() const = 0;
    virtual QString accessibleValue() const = 0;
    virtual QAccessible::Role accessibleRoleOf() const = 0;
    virtual void stepBy(int steps) = 0;
    // A press action for controls that act on a press (switches and menus); false when there is none.
    virtual bool press() { return false; }

    // Draws the focus outline as if the control had keyboard focus (snapshots of the kit, where only one
    // control at a time can really hold it).
    void setFocusShown(bool shown);

    // Sends a value through the model.
    void send(float value);

protected:
    // Runs after the observed value changed; repaints by default.
    virtual void valueChanged();

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // A thin focus outline in the accent colour around `shape`, shown while the control has focus.
    void paintFocus(class QPainter& painter, const class QPainterPath& shape) const;

private:
    ParamBinding binding_;
    Subscription subscription_;
    bool focusShown_ = false;
};

} // namespace fv

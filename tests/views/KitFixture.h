// A stand-in for the model's parameters: every parameter of the rig with its observed value, and a `set`
// that clamps and stores as the model does, recording each call the controls make.
#pragma once

#include "core/Observable.h"
#include "kit/ParamControl.h"
#include "rig/ParamInfo.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace fv::test {

struct FakeParam {
    explicit FakeParam(ParamInfo i) : info(std::move(i)), value(info.defaultValue) {}
    const ParamInfo info;
    Observed<float> value;
};

class FakeRig {
public:
    FakeRig() {
        for (const ParamInfo& info : ParamInfo::all())
            params_.push_back(std::make_unique<FakeParam>(info));
    }

    FakeParam& param(const char* key) { return *params_.at(ParamInfo::find(QString::fromLatin1(key))->id); }

    ParamBinding bind(const char* key) {
        return ParamBinding::of(param(key), [this](vn_param_id id, float v) { set(id, v); });
    }

    void set(vn_param_id id, float v) {
        calls.emplace_back(id, v);
        FakeParam& p = *params_.at(id);
        p.value = std::clamp(v, p.info.min, p.info.max);
    }

    std::vector<std::pair<vn_param_id, float>> calls;

private:
    std::vector<std::unique_ptr<FakeParam>> params_;
};

// Sends one mouse event with the buttons and keys held, as the window system would.
inline void mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons = Qt::LeftButton,
                  Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, keys);
    QApplication::sendEvent(w, &event);
}

// A press at `from`, moves by `delta` in `steps` equal movements, and a release.
inline void drag(QWidget* w, QPointF from, QPointF delta, int steps = 10,
                 Qt::KeyboardModifiers keys = Qt::NoModifier, bool release = true) {
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, keys);
    for (int i = 1; i <= steps; ++i)
        mouse(w, QEvent::MouseMove, from + delta * (double(i) / steps), Qt::LeftButton, keys);
    if (release) mouse(w, QEvent::MouseButtonRelease, from + delta, Qt::NoButton, keys);
}

} // namespace fv::test

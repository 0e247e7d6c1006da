// One rig parameter on the model: its description and its current value. A control that shows one
// parameter subscribes to that parameter's value alone, so turning one knob redraws one control.
#pragma once

#include "core/Observable.h"
#include "rig/ParamInfo.h"

#include <cmath>

namespace fv {

class ParamValue {
public:
    explicit ParamValue(ParamInfo description) : info(std::move(description)), value(info.defaultValue) {}
    ParamValue(const ParamValue&) = delete;
    ParamValue& operator=(const ParamValue&) = delete;

    // A value at or below the minimum becomes the minimum, then one above the maximum the maximum.
    // Not-a-number passes through: the callers decide what to do with it.
    float clamp(float v) const {
        if (std::isnan(v)) return v;
        if (v <= info.min) v = info.min;
        if (info.max < v) v = info.max;
        return v;
    }

    const ParamInfo info;
    // Written by the parameter operations and the output mute, which also pass it to the engine.
    Observed<float> value;
};

} // namespace fv

// Parameters and presets as the session needs them: set one value, apply a map of values, load a
// preset, and tell whether the sound still matches the current preset.
#include "core/AppModel.h"

#include "core/Log.h"

#include <cmath>

namespace fv {

ParamValue* AppModel::param(const QString& key) {
    for (ParamValue& p : params)
        if (p.info.key == key) return &p;
    return nullptr;
}

void AppModel::set(vn_param_id id, float value) {
    if (id >= params.size()) return;
    ParamValue& p = params[id];
    // Not-a-number or infinity from a control, MIDI or the remote never reaches the engine.
    if (!std::isfinite(value)) return;
    const float clamped = p.clamp(value);
    if (clamped == p.value()) return;
    p.value = clamped;
    vn_engine_set_param(engine, id, clamped);
    if (p.info.inPresets) refreshModified();
    scheduleSave();
}

void AppModel::apply(const std::map<QString, float>& values, bool presetOnly) {
    for (ParamValue& p : params) {
        if (presetOnly && !p.info.inPresets) continue;
        float target = p.value();
        if (auto it = values.find(p.info.key); it != values.end() && std::isfinite(it->second))
            target = it->second;
        else if (presetOnly)
            target = p.info.defaultValue;
        target = p.clamp(target);
        if (target != p.value()) p.value = target;
    }
    // All of them, also the unchanged: the engine's copy stays in step after any bulk change.
    for (const ParamValue& p : params)
        vn_engine_set_param(engine, p.info.id, p.value());
}

void AppModel::load(const Preset& preset) {
    apply(preset.values, true);
    if (preset.irPath && preset.irPath != irPath()) loadIR(*preset.irPath, false);
    currentPresetID = preset.id;
    refreshModified();
    scheduleSave();
}

bool AppModel::usesUserIR() const {
    return std::round(params[VN_PARAM_CAB_MODEL].value()) == 3.0f;
}

void AppModel::refreshModified() {
    const Preset* current = nullptr;
    if (currentPresetID())
        for (const Preset& p : presets())
            if (p.id == *currentPresetID()) {
                current = &p;
                break;
            }
    if (!current) {
        isModified = true;
        return;
    }
    for (const ParamValue& p : params) {
        if (!p.info.inPresets) continue;
        const auto it = current->values.find(p.info.key);
        const float saved = it != current->values.end() ? it->second : p.info.defaultValue;
        if (std::fabs(saved - p.value()) > 0.0001f) {
            isModified = true;
            return;
        }
    }
    if (usesUserIR()) {
        isModified = current->irPath != irPath();
        return;
    }
    isModified = false;
}

std::map<QString, float> AppModel::presetValues() const {
    std::map<QString, float> values;
    for (const ParamValue& p : params)
        if (p.info.inPresets) values[p.info.key] = p.value();
    return values;
}

} // namespace fv

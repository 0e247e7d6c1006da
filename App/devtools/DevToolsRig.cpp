// "--rig-json": the rig's layout, its units with their colours and controls, the factory presets and the
// parameter ranges, as one line of JSON.
#include "core/AppModel.h"
#include "core/Localization.h"
#include "devtools/DevTools.h"
#include "rig/RigLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace fv::DevTools {
namespace {

// The scale is a power of ten that sets how many decimals stay: 0.12345 with a scale of 1000
// becomes 123.45, then 123, then 0.123.
double rounded(double value, double scale) {
    return std::round(value * scale) / scale; // std::round takes halves away from zero
}

// An empty label means the control goes by its parameter's own name; either text passes through
// LK, so callers hand over the untranslated one. The id must be one that ParamInfo::all() holds.
QJsonObject knob(vn_param_id id, const QString& label, bool small) {
    const ParamInfo& info = ParamInfo::all().at(id);
    return {{"key", info.key}, {"label", label.isEmpty() ? LK(info.name) : LK(label)}, {"small", small}};
}

QJsonArray strings(const QStringList& list) {
    QJsonArray out;
    for (const QString& s : list)
        out.append(s);
    return out;
}

// Builds one stomp or effect from its face. The "choice" and "sliders" keys are added only when
// the face has them, so a reader of the JSON must treat both as optional.
QJsonObject unit(const PedalFace& face, bool wide) {
    const PedalStyle& style = PedalStyle::of(face.style);
    QJsonArray knobs;
    for (const FaceKnob& k : face.knobs)
        knobs.append(knob(k.param, k.label, k.small));
    QJsonObject out{{"id", face.id},
                    {"title", LK(face.title)},
                    {"top", hexColour(style.top)},
                    {"bottom", hexColour(style.bottom)},
                    {"tint", hexColour(style.tint)},
                    {"on", ParamInfo::all().at(face.toggle).key},
                    {"wide", wide},
                    {"knobs", knobs}};
    if (face.choice) {
        const vn_param_id mode = *face.choice;
        // The last branch has no test of its own: a choice parameter that is none of the three
        // named before it gets the reverb types as labels. A face with a new kind of choice needs
        // its own case here.
        const QStringList& labels = mode == VN_PARAM_WAH_MODE   ? Choices::wahModes()
                                    : mode == VN_PARAM_MOD_MODE ? Choices::modModeNames()
                                    : mode == 54                ? Choices::delayModes()
                                                                : Choices::reverbTypes();
        out["choice"] = QJsonObject{{"key", ParamInfo::all().at(mode).key}, {"labels", strings(labels)}};
    }
    if (!face.sliders.empty()) {
        QJsonArray sliders;
        for (const FaceSlider& s : face.sliders)
            sliders.append(QJsonObject{{"key", ParamInfo::all().at(s.param).key},
                                       {"label", s.localised ? LK(s.label) : s.label}});
        out["sliders"] = sliders;
    }
    return out;
}

// Loads the preset into the model and reads the values back from there, so the model is left
// changed. The position must be the preset's index in the engine's factory table, since the raw
// values are fetched by it; the assert compares the names at that index to catch the two lists
// drifting apart.
QJsonObject presetObject(AppModel& model, const Preset& preset, int position) {
    model.load(preset);
    std::array<float, VN_PARAM_COUNT> raw{};
    vn_factory_preset_values(position, raw.data());
    assert(QString::fromUtf8(vn_factory_preset_name(position)) == preset.name);

    QJsonObject values;
    for (const ParamInfo& info : ParamInfo::all()) {
        // The two order parameters are left out of the values because the orders are written below
        // as the "stomps" and "effects" lists of names.
        if (!info.inPresets || info.id == VN_PARAM_ORDER_STOMPS || info.id == VN_PARAM_ORDER_FX) continue;
        const float v = model.param(info.id).value();
        if (info.isContinuous) {
            // Clamping first keeps the result within 0 to 1. On a log range of 20 to 2000, a value
            // of 200 gives log(10) / log(100) = 0.5; on a linear range of 0 to 10, 2.5 gives 0.25.
            // A log range needs a minimum above zero.
            const float c = std::clamp(v, info.min, info.max);
            const float n = info.isLog ? std::log(c / info.min) / std::log(info.max / info.min)
                                       : (c - info.min) / (info.max - info.min);
            values[info.key] = rounded(static_cast<double>(n), 1000);
        } else {
            // Switches and choices keep their plain value, since a share of the range would hide
            // which step is meant.
            values[info.key] = static_cast<double>(v);
        }
    }
    // Unlike "values", this list has no keys and skips nothing: a number's place in it is its
    // index in the engine's array.
    QJsonArray rawValues;
    for (float v : raw)
        rawValues.append(rounded(static_cast<double>(v), 100000));
    // The gate is written ahead of the model's stomp order, matching rigDocument, which also puts
    // the gate's unit first.
    QJsonArray stomps{QStringLiteral("gate")};
    for (StompKind kind : model.stompOrder())
        stomps.append(caseName(kind));
    QJsonArray effects;
    for (EffectKind kind : model.effectOrder())
        effects.append(caseName(kind));
    return {{"name", preset.name},
            {"values", values},
            {"raw", rawValues},
            {"stomps", stomps},
            {"effects", effects}};
}

} // namespace

// Each factory preset is loaded in turn, so the model comes back holding the last of them.
QByteArray rigDocument(AppModel& model) {
    QJsonArray stomps{unit(gateFace(), false)};
    for (StompKind kind : kAllStompKinds)
        stomps.append(unit(face(kind), false));
    QJsonArray effects;
    for (EffectKind kind : kAllEffectKinds)
        effects.append(unit(face(kind), true));

    QJsonArray layout;
    for (const auto& row : Choices::ampLayout) {
        QJsonArray r;
        for (int index : row)
            r.append(index);
        layout.append(r);
    }
    QJsonArray ampKnobs;
    // Relies on the amp's parameter ids running without a gap from gain to master: an id placed
    // between them would turn up as an amp knob.
    for (vn_param_id id = VN_PARAM_AMP_GAIN; id <= VN_PARAM_AMP_MASTER; ++id)
        ampKnobs.append(knob(id, {}, false));
    const QJsonObject amp{{"on", "amp.on"},
                          {"model", "amp.model"},
                          {"channels", strings(Choices::ampModels())},
                          {"layout", layout},
                          {"knobs", ampKnobs}};
    QJsonArray cabOrder;
    for (int index : cabMenuOrder(false))
        cabOrder.append(index);
    const QJsonObject cab{
        {"on", "cab.on"},
        {"model", "cab.model"},
        {"models", strings(Choices::cabModels())},
        {"order", cabOrder},
        {"knobs", QJsonArray{knob(37, "Mic Pos", false), knob(38, {}, false), knob(39, {}, false)}}};

    QJsonArray presets;
    // Counts along with the loop, because presetObject needs the preset's index as well as the
    // preset.
    int position = 0;
    for (const Preset& preset : model.factoryPresets())
        presets.append(presetObject(model, preset, position++));

    QJsonObject params;
    for (const ParamInfo& info : ParamInfo::all()) {
        // A repeated key would silently replace the earlier entry in the object, so it is caught
        // here.
        assert(!params.contains(info.key));
        // The range stays in the parameter's own units, which lets a reader turn a preset's 0 to 1
        // value back: 0.5 on a log range of 20 to 2000 is 20 * 100^0.5 = 200.
        params[info.key] = QJsonObject{{"id", static_cast<int>(info.id)},
                                       {"min", static_cast<double>(info.min)},
                                       {"max", static_cast<double>(info.max)},
                                       {"log", info.isLog}};
    }

    const QJsonObject labels{
        {"stomps", LK("STOMPS")},  {"ampCab", LK("AMP & CAB")}, {"effects", LK("EFFECTS")},
        {"on", LK("ON")},          {"bypass", LK("BYPASS")},    {"cabOn", LK("CAB ON")},
        {"cabOff", LK("CAB OFF")}, {"input", LK("INPUT")},      {"output", LK("OUTPUT")}};
    const QJsonObject document{{"labels", labels}, {"stomps", stomps},   {"effects", effects}, {"amp", amp},
                               {"cab", cab},       {"presets", presets}, {"params", params}};
    // Keys come out sorted, on one line, with slashes and non-ASCII text as they are.
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

int rigJSON(const QString&) {
    AppModel model(false);
    const QByteArray bytes = rigDocument(model);
    if (bytes.isEmpty()) return 1;
    printLine(QString::fromUtf8(bytes));
    return 0;
}

} // namespace fv::DevTools

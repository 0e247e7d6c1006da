// What the rig screen shows, decided without drawing: the pedal faces and their colours, which pedals
// stand on the board, the Add Pedal choices, the reorder arithmetic, the amplifier channel, the cabinet's
// menus and nameplate, and the labels that follow a pedal's mode. The views only paint these.
#pragma once

#include "rig/ParamInfo.h"
#include "rig/TonePack.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace fv {

// An on/off parameter counts as on above one half.
constexpr bool isOn(float value) {
    return value > 0.5f;
}
// A choice parameter's index: the value rounded to the nearest whole number, halves away from zero.
int roundedChoice(float value);

// ---- Colours and faces ----

struct RGB {
    double r = 0, g = 0, b = 0;
    bool operator==(const RGB&) const = default;
};
// "#rrggbb", each component rounded to the nearest of 0...255.
QString hexColour(RGB colour);

enum class PedalStyleID {
    gate,
    wah,
    comp,
    overdrive,
    distortion,
    fuzz,
    boost,
    octave,
    eq,
    modulation,
    delay,
    reverb
};

struct PedalStyle {
    RGB top, bottom, tint, ink;
    static const PedalStyle& of(PedalStyleID id);
};

struct FaceKnob {
    vn_param_id param;
    QString label; // empty: the parameter's own display name
    bool small = false;
};
struct FaceSlider {
    vn_param_id param;
    QString label;
    bool localised = false; // the band frequencies are plain texts
};

// One pedal face: its title, switch, colours, width and controls, in the order they are drawn.
struct PedalFace {
    QString id;    // "gate", "wah", ... "reverb"
    QString title; // English, shown through LK
    vn_param_id toggle;
    PedalStyleID style;
    int width;
    std::vector<FaceKnob> knobs;
    std::optional<vn_param_id> choice; // the mode switch or menu
    std::vector<FaceSlider> sliders;   // the equaliser's bands
    bool movable = true;
};

const PedalFace& gateFace();
const PedalFace& face(StompKind kind);
const PedalFace& face(EffectKind kind);
// The case names written by the rig description: "wah" ... "octave", "eq" ... "reverb".
QString caseName(StompKind kind);
QString caseName(EffectKind kind);

// ---- Which pedals stand on the board ----

struct PedalChoice {
    QString title; // English
    vn_param_id toggle;
    bool operator==(const PedalChoice&) const = default;
};

template <class Kind> struct RowPlan {
    bool gateShown = false; // the stomp row only
    std::vector<Kind> shown;
    std::vector<Kind> hidden;
    std::vector<PedalChoice> choices; // the Add Pedal menu, in menu order
};

using ParamReader = std::function<float(vn_param_id)>;
RowPlan<StompKind> planStomps(const std::vector<StompKind>& order, bool showsAll, const ParamReader& value);
RowPlan<EffectKind> planEffects(const std::vector<EffectKind>& order, bool showsAll,
                                const ParamReader& value);

// ---- Reordering ----

// `kinds` with `kind` taken out and put back at `position`, clamped to the ends.
template <class Kind> std::vector<Kind> movedOrder(std::vector<Kind> kinds, Kind kind, int position) {
    for (auto it = kinds.begin(); it != kinds.end(); ++it) {
        if (*it != kind) continue;
        kinds.erase(it);
        const int at = std::clamp(position, 0, static_cast<int>(kinds.size()));
        kinds.insert(kinds.begin() + at, kind);
        break;
    }
    return kinds;
}
// The order parameter's value for a list of kinds: base-8 digits, the first the most significant.
float orderCode(const std::vector<StompKind>& kinds);
float orderCode(const std::vector<EffectKind>& kinds);

// Where a drag hovering over `item` moves the dragged pedal: the hovered pedal's index in the full
// order; none while nothing is dragged, over itself, or when the item isn't in the order.
template <class Kind>
std::optional<int> hoverTarget(std::optional<Kind> dragging, Kind item, const std::vector<Kind>& order) {
    if (!dragging || *dragging == item) return std::nullopt;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == item) return static_cast<int>(i);
    return std::nullopt;
}

// ---- The pieces of a row, left to right ----

inline constexpr int kPedalHeight = 224;
inline constexpr int kAddPedalWidth = 96;

struct RowItem {
    enum class Kind { gate, arrow, pedal, spacer, addPedal };
    Kind kind;
    int32_t pedal = -1; // the pedal's raw value, for `pedal` only
    int width = 0;
    bool operator==(const RowItem&) const = default;
};

struct RowMetrics {
    int spacing; // between neighbouring items
    int arrow;   // an arrow's width
    int spacer;  // the gap before the Add Pedal tile
};
inline constexpr RowMetrics kStompRowMetrics{2, 12, 12};
inline constexpr RowMetrics kEffectRowMetrics{6, 16, 16};

// The gate when shown; each shown pedal with an arrow before it unless it leads the row; then, when
// something can be added, a spacer (only after a pedal) and the Add Pedal tile.
std::vector<RowItem> rowItems(const RowPlan<StompKind>& plan);
std::vector<RowItem> rowItems(const RowPlan<EffectKind>& plan);
// The items side by side with the row's spacing between them.
int rowWidth(const std::vector<RowItem>& items, const RowMetrics& metrics);
// The widest the stomp row or the effect row can get, over every mix of shown and hidden pedals.
int widestStompRow();
int widestEffectRow();

// The text a dragged pedal carries: "stomp:2", "effect:1".
QString dragPayload(StompKind kind);
QString dragPayload(EffectKind kind);

// ---- Amplifier and cabinet ----

int ampChannel(float value);
bool cabExtras(bool advanced, bool usesUserIR);
// The cabinet model menu's order: with extras the user impulse response comes last, else it is left out.
std::vector<int> cabMenuOrder(bool extras);

struct NameplateInput {
    bool usesUserIR = false;
    float cabModel = 0;
    std::optional<QString> irName, irError, irPath;
};
struct Nameplate {
    QString text;
    bool warning = false;    // the theme's warning colour instead of the tint
    QString tooltip;         // empty: none
    bool showsModel = false; // wide letter spacing for a model name
};
Nameplate nameplate(const NameplateInput& in);

struct IREntry {
    enum class Kind { chooseFile, section, ir, divider, installPack };
    Kind kind;
    QString text; // English for the fixed entries
    QString path; // an impulse response's file
    bool checked = false;
    bool operator==(const IREntry&) const = default;
};
std::vector<IREntry> irMenu(const std::vector<TonePack>& packs, const std::optional<QString>& irPath);

// ---- Labels and enables that follow a mode ----

// The wah's first knob: the sweep's sensitivity in Auto, the pedal position otherwise.
FaceKnob wahFirstKnob(float wahMode);
struct ModKnobs {
    QString mixLabel;  // "Mix", or "Shape" for the tremolo
    bool regenEnabled; // off for tremolo, vibrato and rotary
};
ModKnobs modKnobs(float modMode);
// The gate light shines only while the gate is open and audio runs.
constexpr bool gateLit(bool gateOpen, bool running) {
    return gateOpen && running;
}

} // namespace fv

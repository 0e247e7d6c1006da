/*
 * Turns parameter values and pedal orders into plain data for the rig screen. Faces and colours
 * sit in static tables indexed by enum value. planStomps and planEffects split an order into shown
 * and hidden pedals, rowItems turns that plan into a row of pieces, and rowWidth adds the pieces
 * up. The widest-row search runs through the same piece builder, so a change to the row rules
 * reaches both. The amplifier, cabinet and mode functions work from their arguments alone.
 */
#include "rig/RigLayout.h"

#include <QCoreApplication>

#include <array>
#include <cmath>

namespace fv {

// NaN and infinity have no nearest index and become -1, which matches no list entry. Finite values
// pass through unchecked, so -3 or 99 comes back as it is and a caller indexing a list must test
// the range.
int roundedChoice(float value) {
    if (!std::isfinite(value)) return -1;
    return static_cast<int>(std::lround(value));
}

QString hexColour(RGB c) {
    // Clamping before scaling keeps the result within 0...255, so two hex digits suffice: 0.33
    // gives 84.15, rounds to 84 and prints as 54.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return QString::asprintf("#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
}

const PedalStyle& PedalStyle::of(PedalStyleID id) {
    static const RGB white{1, 1, 1};
    // Rows follow the order of PedalStyleID and the lookup below is unchecked, so a new style
    // needs its row at the matching position.
    static const PedalStyle styles[] = {
        {{0.33, 0.37, 0.43}, {0.20, 0.23, 0.27}, {0.60, 0.85, 1.00}, white},
        {{0.50, 0.36, 0.12}, {0.26, 0.17, 0.05}, {1.00, 0.84, 0.35}, white},
        {{0.20, 0.40, 0.72}, {0.09, 0.21, 0.44}, {0.60, 0.85, 1.00}, white},
        {{0.20, 0.62, 0.36}, {0.10, 0.38, 0.21}, {0.75, 1.00, 0.60}, white},
        {{0.20, 0.20, 0.22}, {0.08, 0.08, 0.09}, {1.00, 0.55, 0.20}, white},
        {{0.66, 0.20, 0.24}, {0.38, 0.09, 0.13}, {1.00, 0.75, 0.40}, white},
        {{0.86, 0.84, 0.78}, {0.55, 0.53, 0.47}, {0.62, 0.40, 0.08}, {0.14, 0.12, 0.08}},
        {{0.13, 0.30, 0.42}, {0.05, 0.14, 0.22}, {0.55, 0.85, 1.00}, white},
        {{0.50, 0.52, 0.56}, {0.30, 0.31, 0.34}, {0.55, 0.90, 1.00}, white},
        {{0.60, 0.22, 0.50}, {0.33, 0.10, 0.29}, {1.00, 0.70, 0.95}, white},
        {{0.12, 0.45, 0.53}, {0.06, 0.25, 0.31}, {0.50, 0.95, 0.95}, white},
        {{0.33, 0.28, 0.62}, {0.17, 0.14, 0.36}, {0.80, 0.72, 1.00}, white},
    };
    return styles[static_cast<int>(id)];
}

namespace {

using S = PedalStyleID;

const std::vector<PedalFace>& stompFaces() {
    // face() picks a row by the kind's raw value, so the rows keep that order however the player
    // arranges the board. A third value of true in a knob makes it small.
    static const std::vector<PedalFace> faces = {
        {"wah", "Wah", 5, S::wah, 124, {{7, "Heel–Toe"}, {9, {}}}, 6, {}},
        {"comp",
         "Compressor",
         10,
         S::comp,
         124,
         {{11, {}}, {13, {}}, {12, {}, true}, {14, {}, true}},
         {},
         {}},
        {"overdrive", "Overdrive", 15, S::overdrive, 124, {{16, {}}, {18, {}}, {17, {}, true}}, {}, {}},
        {"distortion", "Distortion", 19, S::distortion, 124, {{20, {}}, {22, {}}, {21, {}, true}}, {}, {}},
        {"fuzz", "Fuzz", 23, S::fuzz, 124, {{24, {}}, {26, {}}, {25, {}, true}}, {}, {}},
        {"boost", "Boost", 70, S::boost, 92, {{71, {}}, {72, "Bright", true}}, {}, {}},
        {"octave", "Octave", 73, S::octave, 124, {{74, "Oct Down"}, {75, "Oct Up"}, {76, {}, true}}, {}, {}},
    };
    return faces;
}

const std::vector<PedalFace>& effectFaces() {
    // Knobs are listed in drawing order, not by parameter number: the reverb draws 62, 63, 61, 64.
    // The equaliser has sliders instead of knobs, and only its "LVL" label is marked for
    // translation.
    static const std::vector<PedalFace> faces = {
        {"eq",
         "Equalizer",
         40,
         S::eq,
         196,
         {},
         {},
         {{41, "100"}, {42, "330"}, {43, "900"}, {44, "2.4k"}, {45, "6k"}, {46, "LVL", true}}},
        {"modulation",
         "Modulation",
         47,
         S::modulation,
         212,
         {{49, {}}, {50, {}}, {51, "Mix"}, {52, {}}},
         48,
         {}},
        {"delay", "Delay", 53, S::delay, 212, {{55, {}}, {56, {}}, {57, {}}, {58, {}}}, 54, {}},
        {"reverb", "Reverb", 59, S::reverb, 212, {{62, {}}, {63, "Pre-Dly"}, {61, {}}, {64, {}}}, 60, {}},
    };
    return faces;
}

// Both lists keep the relative order of `order`, so the Add Pedal menu follows the board. With
// `showsAll` nothing is hidden, which leaves the choices empty and later drops the Add Pedal tile.
template <class Kind>
RowPlan<Kind> plan(const std::vector<Kind>& order, bool showsAll, const ParamReader& value) {
    RowPlan<Kind> out;
    for (Kind kind : order) {
        if (showsAll || isOn(value(face(kind).toggle)))
            out.shown.push_back(kind);
        else
            out.hidden.push_back(kind);
    }
    for (Kind kind : out.hidden)
        out.choices.push_back({face(kind).title, face(kind).toggle});
    return out;
}

// The digits are raw values, so the order 2, 0, 1 means 2 x 64 + 0 x 8 + 1 = 129. Seven digits
// stay below 8^7 = 2097152, which a float still holds exactly.
template <class Kind> float encode(const std::vector<Kind>& kinds) {
    std::vector<int32_t> codes;
    for (Kind k : kinds)
        codes.push_back(rawValue(k));
    return vn_order_encode(codes.data(), static_cast<int32_t>(codes.size()));
}

} // namespace

// The gate has no StompKind and so lives outside the stomp table; the final false marks it as not
// movable.
const PedalFace& gateFace() {
    static const PedalFace gate{"gate", "Noise Gate", 2,    S::gate, 124, {{3, "Thresh"}, {4, {}}},
                                {},     {},           false};
    return gate;
}
const PedalFace& face(StompKind kind) {
    return stompFaces()[static_cast<size_t>(rawValue(kind))];
}
const PedalFace& face(EffectKind kind) {
    return effectFaces()[static_cast<size_t>(rawValue(kind))];
}
QString caseName(StompKind kind) {
    return face(kind).id;
}
QString caseName(EffectKind kind) {
    return face(kind).id;
}

RowPlan<StompKind> planStomps(const std::vector<StompKind>& order, bool showsAll, const ParamReader& value) {
    RowPlan<StompKind> out = plan(order, showsAll, value);
    out.gateShown = showsAll || isOn(value(gateFace().toggle));
    // The gate goes in front of the choices plan() collected, so it heads the menu regardless of
    // the stomp order.
    if (!out.gateShown) out.choices.insert(out.choices.begin(), {gateFace().title, gateFace().toggle});
    return out;
}
RowPlan<EffectKind> planEffects(const std::vector<EffectKind>& order, bool showsAll,
                                const ParamReader& value) {
    return plan(order, showsAll, value);
}

float orderCode(const std::vector<StompKind>& kinds) {
    return encode(kinds);
}
float orderCode(const std::vector<EffectKind>& kinds) {
    return encode(kinds);
}

namespace {

// An arrow depends on the row not being empty, so the first pedal gets one only when the gate
// precedes it. Gate and compressor shown with others hidden give 124, 12, 124, 12 and 96, or 376
// wide with four gaps of 2.
template <class Kind>
std::vector<RowItem> items(const RowPlan<Kind>& plan, bool gateShown, const RowMetrics& metrics) {
    using K = RowItem::Kind;
    std::vector<RowItem> out;
    if (gateShown) out.push_back({K::gate, -1, gateFace().width});
    for (Kind kind : plan.shown) {
        if (!out.empty()) out.push_back({K::arrow, -1, metrics.arrow});
        out.push_back({K::pedal, rawValue(kind), face(kind).width});
    }
    if (!plan.choices.empty()) {
        if (!out.empty()) out.push_back({K::spacer, -1, metrics.spacer});
        out.push_back({K::addPedal, -1, kAddPedalWidth});
    }
    return out;
}

// Every subset of the kinds shown, in board order, with and without the gate.
template <class Kind, size_t N>
int widest(const std::array<Kind, N>& all, bool hasGate, const RowMetrics& metrics) {
    // Showing everything is not always widest, because the Add Pedal tile then disappears. The
    // full stomp row takes 1072, but hiding only the boost saves 92 + 12 and adds 12 + 96, giving
    // 1076. The search is exhaustive and doubles with each new kind.
    int best = 0;
    for (unsigned mask = 0; mask < (1u << N); ++mask)
        for (int gate = 0; gate <= (hasGate ? 1 : 0); ++gate) {
            RowPlan<Kind> plan;
            for (size_t i = 0; i < N; ++i)
                (mask & (1u << i) ? plan.shown : plan.hidden).push_back(all[i]);
            // items() only asks whether there are choices, so their order has no effect on the
            // width.
            for (Kind kind : plan.hidden)
                plan.choices.push_back({face(kind).title, face(kind).toggle});
            if (hasGate && !gate) plan.choices.push_back({gateFace().title, gateFace().toggle});
            best = std::max(best, rowWidth(items(plan, gate != 0, metrics), metrics));
        }
    return best;
}

} // namespace

std::vector<RowItem> rowItems(const RowPlan<StompKind>& plan) {
    return items(plan, plan.gateShown, kStompRowMetrics);
}
std::vector<RowItem> rowItems(const RowPlan<EffectKind>& plan) {
    return items(plan, false, kEffectRowMetrics);
}

int rowWidth(const std::vector<RowItem>& items, const RowMetrics& metrics) {
    int width = 0;
    for (const RowItem& item : items)
        width += item.width;
    // The test also protects the subtraction: size() is unsigned, and taking 1 from an empty row
    // would wrap around.
    if (items.size() > 1) width += metrics.spacing * static_cast<int>(items.size() - 1);
    return width;
}

int widestStompRow() {
    // Computed once, on the first call; the result depends only on fixed faces and metrics, never
    // on the current board.
    static const int width = widest(kAllStompKinds, true, kStompRowMetrics);
    return width;
}
int widestEffectRow() {
    static const int width = widest(kAllEffectKinds, false, kEffectRowMetrics);
    return width;
}

QString dragPayload(StompKind kind) {
    return QStringLiteral("stomp:%1").arg(rawValue(kind));
}
QString dragPayload(EffectKind kind) {
    return QStringLiteral("effect:%1").arg(rawValue(kind));
}

int ampChannel(float value) {
    return roundedChoice(value);
}
bool cabExtras(bool advanced, bool usesUserIR) {
    return advanced || usesUserIR;
}
std::vector<int> cabMenuOrder(bool extras) {
    std::vector<int> order;
    for (int index : Choices::cabOrder)
        if (extras || index != Choices::kUserIRCabinet) order.push_back(index);
    return order;
}

Nameplate nameplate(const NameplateInput& in) {
    Nameplate out;
    if (in.usesUserIR) {
        // An error takes precedence over a name, and the fixed text appears only when both are
        // absent.
        out.text = in.irError  ? *in.irError
                   : in.irName ? *in.irName
                               : QCoreApplication::translate("Cabinet", "No IR loaded");
        out.warning = !in.irName.has_value();
        out.tooltip =
            in.irPath ? *in.irPath : QCoreApplication::translate("Cabinet", "No impulse response loaded");
        return out;
    }
    const int index = roundedChoice(in.cabModel);
    const QStringList& names = Choices::cabModels();
    // An index outside the list, including the -1 from a NaN, gives an empty nameplate instead of
    // reading past the names.
    out.text = index >= 0 && index < names.size() ? names[index].toUpper() : QString();
    out.showsModel = true;
    return out;
}

std::vector<IREntry> irMenu(const std::vector<TonePack>& packs, const std::optional<QString>& irPath) {
    using K = IREntry::Kind;
    std::vector<IREntry> entries{{K::chooseFile, QStringLiteral("Choose a File…"), {}, false}};
    for (const TonePack& pack : packs) {
        // Packs holding only presets are skipped, so no section heading stands without entries
        // below it.
        if (pack.irs.empty()) continue;
        entries.push_back({K::section, pack.name, {}, false});
        // The tick compares whole paths, so a file chosen from outside the packs ticks nothing
        // here.
        for (const PackIR& ir : pack.irs)
            entries.push_back({K::ir, ir.name, ir.path, irPath && *irPath == ir.path});
    }
    entries.push_back({K::divider, {}, {}, false});
    entries.push_back({K::installPack, QStringLiteral("Install an IR Pack…"), {}, false});
    return entries;
}

FaceKnob wahFirstKnob(float wahMode) {
    // The empty label makes the knob show the parameter's own name.
    if (isOn(wahMode)) return {VN_PARAM_WAH_SENS, {}};
    return {VN_PARAM_WAH_POSITION, QStringLiteral("Heel–Toe")};
}

ModKnobs modKnobs(float modMode) {
    const int mode = roundedChoice(modMode);
    // Modes 3 to 5 switch regen off, and only 3 renames the mix knob. A value of 3.6 rounds to 4,
    // giving "Mix" with regen off; a NaN becomes -1 and gives "Mix" with regen on.
    return {mode == 3 ? QStringLiteral("Shape") : QStringLiteral("Mix"), mode < 3 || mode > 5};
}

} // namespace fv

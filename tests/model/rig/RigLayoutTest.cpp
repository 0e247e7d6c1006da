/*
 * Checks the logic behind the pedal rows, free of any drawing: which pedals show, what stands
 * between them, how wide a row gets, and how a drag changes the order. A plan is made from an
 * order and a function that reads parameter values; the plan becomes a list of row items, and
 * those are measured with the metrics of the row. A drag takes another path, from the hovered
 * pedal to an index, then to a new order, then to one number that the engine can decode. The later
 * tests cover labels, menus and faces, which are computed from plain values.
 */
#include "rig/RigLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace fv {
namespace {

using SK = StompKind;
using EK = EffectKind;

// Compressor, Octave, Wah, Overdrive, Distortion, Fuzz, Boost.
const std::vector<SK> kBoard{SK::comp,       SK::octave, SK::wah,  SK::overdrive,
                             SK::distortion, SK::fuzz,   SK::boost};

// Stands in for live parameters. The map is captured by value, so the reader stays valid after the
// argument is gone. An id that isn't listed reads as 0, which the plans take as off.
ParamReader reader(std::map<vn_param_id, float> values) {
    return [values](vn_param_id id) {
        const auto it = values.find(id);
        return it == values.end() ? 0.0f : it->second;
    };
}

// Decodes with the engine's own function, so the order code is checked against its real reader and
// not against a second copy of the rule. The count sets both the buffer size and the number of
// digits read. An expectation is used because a fatal assertion can't appear in a function that
// returns a value.
std::vector<int32_t> digits(float code, int count) {
    std::vector<int32_t> out(static_cast<size_t>(count));
    EXPECT_TRUE(vn_order_decode(count, out.data(), code));
    return out;
}

TEST(RigLayout, StompRowPlans) {
    struct Case {
        const char* name;
        std::map<vn_param_id, float> values;
        bool all;
        bool gate;
        std::vector<SK> shown;
        std::vector<QString> menu;
    };
    // A pedal is on only above one half: the gate at 0.5 stays hidden and is still offered in the
    // menu, while boost at 0.9 shows. Shown pedals keep their order on the board whatever the
    // order in which they were switched on, so wah lands between compressor and boost. With the
    // show-all flag set, values don't matter and the menu is empty.
    const std::vector<Case> cases = {
        {"all off",
         {},
         false,
         false,
         {},
         {"Noise Gate", "Compressor", "Octave", "Wah", "Overdrive", "Distortion", "Fuzz", "Boost"}},
        {"comp and boost on, gate at exactly one half",
         {{2, 0.5f}, {10, 1}, {70, 0.9f}},
         false,
         false,
         {SK::comp, SK::boost},
         {"Noise Gate", "Octave", "Wah", "Overdrive", "Distortion", "Fuzz"}},
        {"wah switched on takes its stored place",
         {{2, 1}, {10, 1}, {70, 1}, {5, 1}},
         false,
         true,
         {SK::comp, SK::wah, SK::boost},
         {"Octave", "Overdrive", "Distortion", "Fuzz"}},
        {"every pedal shown", {}, true, true, kBoard, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = planStomps(kBoard, c.all, reader(c.values));
        EXPECT_EQ(plan.gateShown, c.gate);
        EXPECT_EQ(plan.shown, c.shown);
        // A pedal is either shown or hidden, so the two lists together must be as long as the
        // board. The gate is kept apart and isn't counted.
        EXPECT_EQ(plan.shown.size() + plan.hidden.size(), kBoard.size());
        std::vector<QString> menu;
        for (const auto& choice : plan.choices)
            menu.push_back(choice.title);
        EXPECT_EQ(menu, c.menu);
    }
    const auto plan = planStomps(kBoard, false, reader({}));
    // A menu entry carries the id of the parameter that switches the pedal on, here 2 for the gate
    // and 70 for boost.
    EXPECT_EQ(plan.choices.front(), (PedalChoice{"Noise Gate", 2}));
    EXPECT_EQ(plan.choices.back(), (PedalChoice{"Boost", 70}));
}

TEST(RigLayout, EffectRowPlans) {
    const std::vector<EK> order{EK::reverb, EK::eq, EK::delay, EK::modulation};
    // Switching on 59 and 53 shows reverb and delay in row order, and the two effects left over
    // are offered in the menu, also in row order.
    auto plan = planEffects(order, false, reader({{59, 1}, {53, 1}}));
    EXPECT_EQ(plan.shown, (std::vector<EK>{EK::reverb, EK::delay}));
    ASSERT_EQ(plan.choices.size(), 2u);
    EXPECT_EQ(plan.choices[0], (PedalChoice{"Equalizer", 40}));
    EXPECT_EQ(plan.choices[1], (PedalChoice{"Modulation", 47}));
    EXPECT_TRUE(planEffects(order, true, reader({})).choices.empty());
}

// What stands in a row, as letters: G gate, > arrow, the pedal's raw value, _ spacer, + Add Pedal.
QString sketch(const std::vector<RowItem>& items) {
    QString out;
    for (const RowItem& item : items)
        switch (item.kind) {
        case RowItem::Kind::gate:
            out += u'G';
            break;
        case RowItem::Kind::arrow:
            out += u'>';
            break;
        case RowItem::Kind::pedal:
            out += QString::number(item.pedal);
            break;
        case RowItem::Kind::spacer:
            out += u'_';
            break;
        case RowItem::Kind::addPedal:
            out += u'+';
            break;
        }
    return out;
}

TEST(RigLayout, RowItemsArrowsAndTheAddTile) {
    struct Case {
        const char* name;
        std::map<vn_param_id, float> values;
        bool all;
        const char* items;
        int width;
    };
    // The last term of a width is the spacing, one gap fewer than there are items. For "G>1_+"
    // that is five items and four gaps of 2: 124 + 12 + 124 + 12 + 96 + 8 = 376. An arrow stands
    // between two neighbouring pedals, the gate included, and a spacer instead of an arrow comes
    // before the add tile. With every pedal shown there is neither spacer nor tile.
    const std::vector<Case> cases = {
        // No spacer and no arrow before a lone tile.
        {"all off", {}, false, "+", 96},
        {"gate off, one stomp on: no arrow before it", {{10, 1}}, false, "1_+", 124 + 12 + 96 + 2 * 2},
        {"gate on: an arrow between the gate and the first stomp",
         {{2, 1}, {10, 1}},
         false,
         "G>1_+",
         124 + 12 + 124 + 12 + 96 + 4 * 2},
        {"gate alone", {{2, 1}}, false, "G_+", 124 + 12 + 96 + 2 * 2},
        {"every pedal shown: no tile", {}, true, "G>1>6>0>2>3>4>5", 124 + 6 * 124 + 92 + 7 * 12 + 14 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = rowItems(planStomps(kBoard, c.all, reader(c.values)));
        EXPECT_EQ(sketch(items), QString::fromLatin1(c.items));
        EXPECT_EQ(rowWidth(items, kStompRowMetrics), c.width);
    }
    // Effects: arrows and spacer of 16, spacing 6.
    const std::vector<EK> order{EK::reverb, EK::eq, EK::delay, EK::modulation};
    const auto effects = rowItems(planEffects(order, false, reader({{59, 1}, {53, 1}})));
    EXPECT_EQ(sketch(effects), QStringLiteral("3>2_+"));
    // Five items with four gaps of 6: 212 + 16 + 212 + 16 + 96 + 24 = 576.
    EXPECT_EQ(rowWidth(effects, kEffectRowMetrics), 212 + 16 + 212 + 16 + 96 + 4 * 6);
    EXPECT_EQ(sketch(rowItems(planEffects(order, true, reader({})))), QStringLiteral("3>0>2>1"));
    // The widest rows: the gate with every stomp but the narrow boost and the tile; all four effects.
    EXPECT_EQ(widestStompRow(), 124 + 6 * 124 + 6 * 12 + 12 + 96 + 14 * 2);
    // Here the full row does win, because even the narrowest effect at 196 is wider than the 96 of
    // the add tile that would replace it.
    EXPECT_EQ(widestEffectRow(), 196 + 3 * 212 + 3 * 16 + 6 * 6);
}

TEST(RigLayout, DragOverAPedalMovesToItsIndexInTheFullOrder) {
    struct Case {
        const char* name;
        SK dragged, hovered;
        std::vector<int32_t> digits;
    };
    // The digits are the raw values of the pedals from left to right; the starting board reads 1 6
    // 0 2 3 4 5. The target is the index that the hovered pedal has before the move. Dragging wah
    // from 2 to 5 first takes it out, which shifts fuzz down to 4, so wah ends up after fuzz.
    // Moving left shifts nothing before the target, so boost lands in front of wah.
    const std::vector<Case> cases = {
        {"boost over wah, moving left lands before it", SK::boost, SK::wah, {1, 6, 5, 0, 2, 3, 4}},
        {"wah over fuzz, moving right lands after it", SK::wah, SK::fuzz, {1, 6, 2, 3, 4, 0, 5}},
        {"comp over boost, first to last", SK::comp, SK::boost, {6, 0, 2, 3, 4, 5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto index = hoverTarget<SK>(c.dragged, c.hovered, kBoard);
        ASSERT_TRUE(index);
        const auto moved = movedOrder(kBoard, c.dragged, *index);
        EXPECT_EQ(digits(orderCode(moved), 7), c.digits);
    }
    // The number itself: base-8 digits 1 6 5 0 2 3 4.
    EXPECT_EQ(orderCode(movedOrder(kBoard, SK::boost, 2)), 01650234);
    // Nothing moves over itself, without a drag, or over an item outside the order.
    EXPECT_FALSE(hoverTarget<SK>(SK::boost, SK::boost, kBoard));
    EXPECT_FALSE(hoverTarget<SK>(std::nullopt, SK::wah, kBoard));
    // Wah is missing from this shorter order, so there is no index to move to.
    EXPECT_FALSE(hoverTarget<SK>(SK::boost, SK::wah, {SK::boost, SK::comp}));
    // Positions beyond the ends are clamped.
    EXPECT_EQ(movedOrder(kBoard, SK::comp, 99).back(), SK::comp);
    // The lower end of the clamp: -3 becomes 0 and boost goes to the front.
    EXPECT_EQ(movedOrder(kBoard, SK::boost, -3).front(), SK::boost);
    // The payload names the row as well as the raw value, since a stomp and an effect can have the
    // same number.
    EXPECT_EQ(dragPayload(SK::overdrive), "stomp:2");
    EXPECT_EQ(dragPayload(EK::reverb), "effect:3");
}

TEST(RigLayout, ChoiceRoundingHalvesAwayFromZero) {
    // The ties tell the rounding rules apart. Rounding to even would give 4 for 4.5 and 2 for 2.5,
    // and adding one half before taking the floor would give 0 for -0.5, where -1 is expected.
    const std::vector<std::pair<float, int>> cases = {{4.4f, 4}, {4.6f, 5},  {4.5f, 5},   {2.5f, 3},
                                                      {2.4f, 2}, {0.49f, 0}, {-0.5f, -1}, {9.0f, 9}};
    for (const auto& [value, index] : cases)
        EXPECT_EQ(ampChannel(value), index) << value;
    EXPECT_EQ(Choices::ampModels()[ampChannel(4.6f)], "Metal");
    EXPECT_EQ(Choices::ampModels()[ampChannel(4.4f)], "Chime");
}

TEST(RigLayout, CabinetMenuAndNameplate) {
    EXPECT_EQ(cabMenuOrder(false), (std::vector<int>{4, 0, 1, 6, 5, 2, 7}));
    // The flag adds cabinet 3 at the end and leaves the places of the other seven as they are.
    EXPECT_EQ(cabMenuOrder(true), (std::vector<int>{4, 0, 1, 6, 5, 2, 7, 3}));
    EXPECT_TRUE(cabExtras(false, true));
    EXPECT_FALSE(cabExtras(false, false));

    struct Case {
        const char* name;
        NameplateInput in;
        QString text;
        bool warning;
        QString tooltip;
    };
    const QString path = "/irs/Room.wav";
    // With a model selected, a loaded name and path are ignored and the plate shows the model in
    // capitals. With a user IR, an error message takes the place of the name. The warning depends
    // on whether a path is loaded, not on the error: a failed load after a good one shows the
    // message without a warning, and the tooltip keeps the path still in use.
    const std::vector<Case> cases = {
        {"model 2.4 rounds to 2", {false, 2.4f, {}, {}, {}}, "4×12 CLOSED", false, ""},
        {"model 0", {false, 0, "Room", {}, path}, "1×12 OPEN", false, ""},
        {"user IR, nothing loaded",
         {true, 3, {}, {}, {}},
         "No IR loaded",
         true,
         "No impulse response loaded"},
        {"user IR loaded", {true, 2.5f, "Room", {}, path}, "Room", false, path},
        {"failed load before any IR",
         {true, 3, {}, "Couldn't read x.wav", {}},
         "Couldn't read x.wav",
         true,
         "No impulse response loaded"},
        {"failed load after one",
         {true, 3, "Room", "Couldn't read x.wav", path},
         "Couldn't read x.wav",
         false,
         path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Nameplate plate = nameplate(c.in);
        EXPECT_EQ(plate.text, c.text);
        EXPECT_EQ(plate.warning, c.warning);
        EXPECT_EQ(plate.tooltip, c.tooltip);
        EXPECT_EQ(plate.showsModel, !c.in.usesUserIR);
    }
}

TEST(RigLayout, ImpulseResponseMenuEntries) {
    using K = IREntry::Kind;
    // Reduces a menu to its kinds, so the structure can be compared apart from the texts, paths
    // and check marks.
    auto kinds = [](const std::vector<IREntry>& entries) {
        std::vector<K> out;
        for (const auto& e : entries)
            out.push_back(e.kind);
        return out;
    };
    TonePack empty;
    empty.name = "Presets Only";
    TonePack a;
    a.name = "Pack A";
    a.irs = {{"Room", "/a/Room.wav"}, {"Hall", "/a/Hall.wav"}};
    TonePack b;
    b.name = "Pack B";
    b.irs = {{"Room", "/b/Room.wav"}};

    EXPECT_EQ(kinds(irMenu({}, std::nullopt)), (std::vector<K>{K::chooseFile, K::divider, K::installPack}));
    // A pack without impulse responses must add no heading, so this menu equals the one with no
    // packs at all.
    EXPECT_EQ(kinds(irMenu({empty}, std::nullopt)),
              (std::vector<K>{K::chooseFile, K::divider, K::installPack}));

    // The empty pack stands between the two others, to show that skipping it leaves no gap. The
    // entries are 0 for the file choice, 1 to 3 for Pack A with its two files, 4 and 5 for Pack B
    // with one, then the divider and the install entry.
    const auto entries = irMenu({a, empty, b}, QString("/b/Room.wav"));
    EXPECT_EQ(kinds(entries), (std::vector<K>{K::chooseFile, K::section, K::ir, K::ir, K::section, K::ir,
                                              K::divider, K::installPack}));
    EXPECT_EQ(entries[0].text, "Choose a File…");
    EXPECT_EQ(entries[1].text, "Pack A");
    EXPECT_EQ(entries[4].text, "Pack B");
    EXPECT_EQ(entries.back().text, "Install an IR Pack…");
    // Two IRs of the same name: only the one at the loaded path is checked.
    EXPECT_FALSE(entries[2].checked);
    EXPECT_TRUE(entries[5].checked);
    EXPECT_EQ(entries[5].path, "/b/Room.wav");
}

TEST(RigLayout, LabelsAndEnablesFollowTheMode) {
    struct WahCase {
        float mode;
        vn_param_id param;
        QString label;
    };
    for (const WahCase& c :
         std::vector<WahCase>{{0, 7, "Heel–Toe"}, {0.5f, 7, "Heel–Toe"}, {0.51f, 8, ""}, {1, 8, ""}}) {
        // The switch lies just above one half: 0.5 still gives parameter 7 with its own label,
        // while 0.51 gives parameter 8 and an empty label.
        const FaceKnob knob = wahFirstKnob(c.mode);
        EXPECT_EQ(knob.param, c.param) << c.mode;
        EXPECT_EQ(knob.label, c.label) << c.mode;
    }
    struct ModCase {
        float mode;
        QString mix;
        bool regen;
    };
    // The mode is rounded first, with halves going up: 2.5 counts as 3 and takes the "Shape"
    // label, and 5.5 counts as 6, where regen is enabled again. Modes 3, 4 and 5 have it disabled,
    // but only 3 changes the label.
    const std::vector<ModCase> mods = {{0, "Mix", true},    {2, "Mix", true},  {2.5f, "Shape", false},
                                       {3, "Shape", false}, {4, "Mix", false}, {5, "Mix", false},
                                       {5.5f, "Mix", true}, {6, "Mix", true}};
    for (const ModCase& c : mods) {
        const ModKnobs knobs = modKnobs(c.mode);
        EXPECT_EQ(knobs.mixLabel, c.mix) << c.mode;
        EXPECT_EQ(knobs.regenEnabled, c.regen) << c.mode;
    }
    // Both flags are needed; neither one alone lights the gate.
    EXPECT_TRUE(gateLit(true, true));
    EXPECT_FALSE(gateLit(true, false));
    EXPECT_FALSE(gateLit(false, true));
}

TEST(RigLayout, FacesAndStyles) {
    EXPECT_EQ(hexColour(PedalStyle::of(PedalStyleID::gate).top), "#545e6e");
    EXPECT_EQ(hexColour(PedalStyle::of(PedalStyleID::boost).ink), "#241f14");
    // Colour components run from 0 to 1, so 1 has to come out as ff.
    EXPECT_EQ(hexColour({1, 1, 1}), "#ffffff");
    for (SK kind : kAllStompKinds) {
        EXPECT_EQ(face(kind).width, kind == SK::boost ? 92 : 124);
        // Style ids are tied to raw values by a fixed offset: stomps 0 to 6 take styles 1 to 7,
        // and the effects follow from 8. A new stomp kind would run into the first effect style
        // unless the later ids move as well.
        EXPECT_EQ(static_cast<int>(face(kind).style), rawValue(kind) + 1);
    }
    for (EK kind : kAllEffectKinds)
        EXPECT_EQ(static_cast<int>(face(kind).style), rawValue(kind) + 8);
    EXPECT_EQ(face(EK::eq).sliders.size(), 6u);
    EXPECT_EQ(caseName(SK::overdrive), "overdrive");
    EXPECT_EQ(caseName(EK::modulation), "modulation");
    // The gate isn't part of the stomp order, so a drag would have no position to give it.
    EXPECT_FALSE(gateFace().movable);
}

} // namespace
} // namespace fv

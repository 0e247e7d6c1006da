/*
 * Pins the decisions behind the tone page as plain functions: strings, numbers and small structs
 * go in, and values a view can show come out, so no widget is built. Most checks are tables of
 * rows run through one loop, with the input streamed into the failure message so that a broken row
 * can be told from its neighbours. Presets come from one small helper, and the prefix of their id
 * (user, factory or pack) is what steers saving, resetting and the tooltips. The tests share no
 * state and can run in any order.
 */
#include "rig/TonePageLayout.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

namespace {

using fv::Preset;
using fv::ToneKeeping;
namespace ReverbRule = fv::ReverbRule;

// Values and the last optional stay empty, since the tests here look only at id and name. The id
// prefix matters: "user:", "factory:" and "pack:" lead to different saving and reset wording.
Preset preset(const QString& id, const QString& name = QStringLiteral("Sound")) {
    return Preset{id, name, {}, std::nullopt};
}

TEST(TonePageLayoutTest, CurrentPresetIsTheFirstWithTheIdElseUntitled) {
    const std::vector<Preset> presets{preset("user:A", "First"), preset("factory:B", "Second"),
                                      preset("user:A", "Duplicate")};
    // The result is compared by address, so it must point into the caller's vector. That is how
    // the first "user:A" is told from its duplicate at index 2, and why the vector has to outlive
    // the pointer.
    EXPECT_EQ(fv::findCurrentPreset(presets, QStringLiteral("user:A")), &presets[0]);
    EXPECT_EQ(fv::findCurrentPreset(presets, QStringLiteral("factory:B")), &presets[1]);
    // An id that matches nothing and no id at all both give null, which the name function turns
    // into "Untitled".
    EXPECT_EQ(fv::findCurrentPreset(presets, QStringLiteral("pack:gone:0")), nullptr);
    EXPECT_EQ(fv::findCurrentPreset(presets, std::nullopt), nullptr);
    EXPECT_EQ(fv::currentPresetName(&presets[1]), "Second");
    EXPECT_EQ(fv::currentPresetName(nullptr), "Untitled");
}

TEST(TonePageLayoutTest, KeepingRowForEverySongModifiedAndPresetCase) {
    using Save = ToneKeeping::Save;
    const Preset user = preset("user:1");
    const Preset factory = preset("factory:Clean");
    const Preset pack = preset("pack:blues:0");
    struct Row {
        bool songOpen;
        bool modified;
        // Null stands for having no current preset.
        const Preset* current;
        ToneKeeping row;
    };
    // The first flag of the expected row follows songOpen. Saving is offered when the tone is
    // modified or has no preset: in place for a user preset, as a new preset for factory, pack or
    // none. The last flag needs both a modification and a preset, so a modified tone without one
    // gets false: there is nothing to go back to.
    const Row rows[] = {
        {false, false, &user, {false, Save::none, false}},
        {false, false, &factory, {false, Save::none, false}},
        {false, false, nullptr, {false, Save::saveAsPreset, false}},
        {false, true, &user, {false, Save::save, true}},
        {false, true, &factory, {false, Save::saveAsPreset, true}},
        {false, true, &pack, {false, Save::saveAsPreset, true}},
        {false, true, nullptr, {false, Save::saveAsPreset, false}},
        {true, false, &pack, {true, Save::none, false}},
        {true, false, nullptr, {true, Save::saveAsPreset, false}},
        {true, true, &user, {true, Save::save, true}},
        {true, true, &factory, {true, Save::saveAsPreset, true}},
        {true, true, nullptr, {true, Save::saveAsPreset, false}},
    };
    for (const Row& row : rows) {
        const ToneKeeping got = ToneKeeping::of(row.songOpen, row.modified, row.current);
        const QString what = QStringLiteral("song %1 modified %2 preset %3")
                                 .arg(row.songOpen)
                                 .arg(row.modified)
                                 .arg(row.current ? row.current->id : QStringLiteral("none"));
        EXPECT_EQ(got, row.row) << what.toStdString();
        // The row is hidden in one case only: no song open, nothing modified and a current preset
        // present.
        EXPECT_EQ(got.shown(), row.songOpen || row.modified || !row.current) << what.toStdString();
    }
    EXPECT_TRUE(ToneKeeping::showsEdited(true, false));
    EXPECT_FALSE(ToneKeeping::showsEdited(true, true));
    EXPECT_FALSE(ToneKeeping::showsEdited(false, false));
}

TEST(TonePageLayoutTest, KeepingTextsCarryTheNames) {
    EXPECT_EQ(ToneKeeping::songLabelText("Wonderwall"), "Kept with “Wonderwall”");
    EXPECT_EQ(ToneKeeping::saveTooltip("Mine"), "Save the changes into the preset “Mine” (Ctrl+S)");
    // The ending is chosen by the kind of preset: factory settings, the state in its pack, or the
    // last save.
    EXPECT_EQ(ToneKeeping::resetTooltip(preset("factory:Clean", "Clean")),
              "Discard the changes and go back to the factory settings of “Clean”.");
    EXPECT_EQ(ToneKeeping::resetTooltip(preset("pack:blues:0", "Delta")),
              "Discard the changes and go back to “Delta” as it came in its pack.");
    EXPECT_EQ(ToneKeeping::resetTooltip(preset("user:1", "Mine")),
              "Discard the changes and go back to “Mine” as it was last saved.");
}

TEST(TonePageLayoutTest, ReverbKnobDrivesSwitchAndMix) {
    using W = ReverbRule::Write;
    // Switching off writes the switch alone. The mix is not part of the list, so turning the knob
    // down does not overwrite it.
    const std::vector<W> off{{"reverb.on", 0}};
    struct Row {
        double wanted;
        std::vector<W> writes;
    };
    // The threshold is 0.01 inclusive: 0.0099 is off, 0.01 is on. NaN counts as off, and 1.7 is
    // clamped to a mix of 1. The vectors are compared in order, so the switch has to come before
    // the mix.
    const Row rows[] = {
        {-0.3, off},
        {0, off},
        {0.0099, off},
        {std::numeric_limits<double>::quiet_NaN(), off},
        {0.01, {{"reverb.on", 1}, {"reverb.mix", 0.01f}}},
        {0.4, {{"reverb.on", 1}, {"reverb.mix", 0.4f}}},
        {1.7, {{"reverb.on", 1}, {"reverb.mix", 1}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReverbRule::writes(row.wanted), row.writes) << row.wanted;

    // The amount is the mix only while the reverb is on; a switch at exactly 0.5 is off.
    EXPECT_DOUBLE_EQ(ReverbRule::amount(1, 0.3f), static_cast<double>(0.3f));
    EXPECT_EQ(ReverbRule::amount(0.5f, 0.3f), 0);
    EXPECT_EQ(ReverbRule::amount(0, 0.3f), 0);

    // A double click brings the reverb back at the catalogue's default mix.
    EXPECT_DOUBLE_EQ(ReverbRule::resetAmount(), 0.25);
    EXPECT_EQ(ReverbRule::writes(ReverbRule::resetAmount()),
              (std::vector<W>{{"reverb.on", 1}, {"reverb.mix", 0.25f}}));
}

TEST(TonePageLayoutTest, ReverbKnobDragAndValueText) {
    // 180 points up sweep the whole range; sideways counts half; Shift is five times finer.
    EXPECT_DOUBLE_EQ(ReverbRule::dragAmount(0, 0, -180, false), 1);
    // 36 points sideways count as 18, and 18 / 180 adds 0.1 to 0.5.
    EXPECT_DOUBLE_EQ(ReverbRule::dragAmount(0.5, 36, 0, false), 0.6);
    // 90 points down are 90 / 180 = 0.5 of the range; Shift divides that by five, so 0.5 drops by
    // 0.1. Without Shift the same drag goes all the way to 0.
    EXPECT_DOUBLE_EQ(ReverbRule::dragAmount(0.5, 0, 90, true), 0.4);
    EXPECT_DOUBLE_EQ(ReverbRule::dragAmount(0.5, 0, 90, false), 0);

    struct Row {
        double amount;
        QString text;
    };
    // "Off" is kept for zero and below. A small positive amount still shows a percentage: 0.4%
    // rounds to "0%", 0.5% to "1%".
    const Row rows[] = {{0, "Off"}, {-0.1, "Off"}, {0.004, "0%"}, {0.005, "1%"}, {0.25, "25%"}, {1, "100%"}};
    for (const Row& row : rows)
        EXPECT_EQ(ReverbRule::valueText(row.amount), row.text) << row.amount;
}

TEST(TonePageLayoutTest, SectionsSkipEmptyUserListAndPacksWithoutPresets) {
    const std::vector<Preset> factory{preset("factory:Clean")};
    fv::TonePack blues{"blues", "Delta Blues", std::nullopt, "/p/blues", {preset("pack:blues:0")}, {}};
    // This pack holds an impulse response but no preset, so it has nothing to list.
    fv::TonePack irsOnly{"irs", "Cabs", std::nullopt, "/p/irs", {}, {fv::PackIR{}}};

    auto titles = [](const std::vector<fv::PresetSection>& sections) {
        QStringList out;
        for (const auto& section : sections)
            out << section.heading();
        return out;
    };
    // The pack without presets is passed first to show that it leaves no gap: blues follows
    // Factory directly at index 1. Headings are upper-cased from the pack's name.
    const auto none = fv::presetSections({}, factory, {irsOnly, blues});
    EXPECT_EQ(titles(none), (QStringList{"FACTORY", "DELTA BLUES"}));
    EXPECT_EQ(none[1].presets, blues.presets);

    const auto mine = fv::presetSections({preset("user:1")}, {}, {});
    EXPECT_EQ(titles(mine), (QStringList{"MY PRESETS", "FACTORY"}));
    EXPECT_TRUE(mine[1].presets.empty()) << "Factory shows even when empty";
}

TEST(TonePageLayoutTest, TileGridFitsColumnsOf178To280Points) {
    struct Row {
        double width;
        int columns;
        double columnWidth;
    };
    // The widths imply a gap of 10 between columns: two tiles need 178 + 10 + 178 = 366, six need
    // 6 * 178 + 5 * 10 = 1118. One point less gives five columns of (1117 - 40) / 5 = 215.4. Zero
    // width still yields one column.
    const Row rows[] = {
        {100, 1, 178},                               // narrower than one tile: one tile that overflows
        {178, 1, 178}, {250, 1, 250}, {365, 1, 280}, // one column, capped at 280
        {366, 2, 178}, {500, 2, 245}, {1118, 6, 178}, {1117, 5, 215.4}, {0, 1, 178},
    };
    for (const Row& row : rows) {
        const auto grid = fv::TileGrid::fitting(row.width);
        EXPECT_EQ(grid.columns, row.columns) << row.width;
        EXPECT_NEAR(grid.columnWidth, row.columnWidth, 1e-9) << row.width;
    }
}

TEST(TonePageLayoutTest, RigScaleFitsButNeverBelowTheFloor) {
    struct Row {
        double width, height, rigWidth, rigHeight, scale;
    };
    // The scale is the smaller of the width and height ratios, held between 0.72 and 1. For 800 x
    // 500 that is min(0.8, 0.833) = 0.8; for 800 x 300 the height ratio of 0.5 is raised to 0.72.
    // A rig size of zero gives 1 instead of a division by zero.
    const Row rows[] = {
        {800, 700, 1000, 600, 0.8},   {800, 500, 1000, 600, 0.8},
        {800, 300, 1000, 600, 0.72},  {1200, 480, 1000, 600, 0.8}, // wide enough, too short
        {1200, 300, 1000, 600, 0.72},                              // too short past the floor
        {2000, 2000, 1000, 600, 1},                                // never grows
        {500, 500, 0, 0, 1},                                       // not measured yet
    };
    for (const Row& row : rows)
        EXPECT_NEAR(fv::rigScale(row.width, row.height, row.rigWidth, row.rigHeight), row.scale, 1e-12)
            << row.width << "x" << row.height;
}

// The rig's 11-point labels keep their size while they land at 9 points or more; shrunk further, they
// grow in the rig's own points so that they still land at 9 or more.
TEST(TonePageLayoutTest, LabelsOfAShrunkenRigLandLegibly) {
    struct Row {
        double scale;
        double size;
    };
    // Size 0 means that the label keeps its own size: 11 * 0.82 = 9.02 is still enough. At 0.8 it
    // would land at 8.8, so 9 / 0.8 = 11.25 is rounded up to 12; at 0.72, 12.5 becomes 13. A scale
    // of 0 also gives 0.
    const Row rows[] = {{1, 0}, {0.9, 0}, {0.82, 0}, {0.8, 12}, {0.75, 12}, {0.72, 13}, {0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        EXPECT_EQ(fv::legibleLabelSize(row.scale), row.size);
        if (row.size > 0) EXPECT_GE(row.size * row.scale, fv::kLegibleLabel - 1e-9);
    }
}

TEST(TonePageLayoutTest, PedalsButtonSwitchesWording) {
    // The argument is the present state, while the title names what a press leads to.
    const auto all = fv::PedalsButton::forShowingAll(false);
    EXPECT_EQ(all.title, "All Pedals");
    EXPECT_EQ(all.symbol, "rectangle.grid.3x2");
    const auto inUse = fv::PedalsButton::forShowingAll(true);
    EXPECT_EQ(inUse.title, "Only Pedals in Use");
    EXPECT_EQ(inUse.symbol, "rectangle.compress.vertical");
    EXPECT_NE(all.help, inUse.help);
}

} // namespace

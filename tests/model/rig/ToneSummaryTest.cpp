/*
 * Checks how a set of parameter values is condensed into a short line of text and one of three
 * characters. A summary can be built from a reader function, which lets the table set exact
 * values, or from a preset, where missing values come from the catalogue. The amp gives the first
 * item and the starting character; pedals that are on then add their names in a fixed order, and
 * the drives can raise the character.
 */
#include "rig/ToneSummary.h"
#include "rig/ParamInfo.h"
#include "rig/Preset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

using fv::Preset;
using fv::ToneCharacter;
using fv::ToneSummary;

// Every switch off and the amp off unless a row turns it on.
ToneSummary summaryOf(const std::map<QString, float>& values) {
    // The map is captured by reference, so it must stay alive while the reader is in use. A
    // missing key reads 0, which leaves a switch off and makes the amp model 0, "Clean".
    return ToneSummary([&values](const QString& key) {
        const auto it = values.find(key);
        return it == values.end() ? 0.0f : it->second;
    });
}

TEST(ToneSummaryTest, ItemsAndCharacterFollowTheSwitches) {
    // NaN stands for a stored model that cannot be turned into a table index.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* what;
        std::map<QString, float> values;
        QString text;
        ToneCharacter character;
    };
    // The model is rounded to the nearest index with halves going up, so 1.5 is 2 and 2.5 is 3. An
    // index outside the table, NaN or a value too big for an int gives no amp item and a clean
    // character, unlike an amp that is off, which reads "No amp". Overdrive lifts clean to crunch
    // but never lowers a heavy amp; distortion and fuzz give heavy, even with the amp off.
    // Switches count as on only above 0.5.
    const Row rows[] = {
        {"nothing on", {}, "No amp", ToneCharacter::clean},
        {"crunch amp", {{"amp.on", 1}, {"amp.model", 1}}, "Crunch", ToneCharacter::crunch},
        {"1.5 rounds up to Lead", {{"amp.on", 1}, {"amp.model", 1.5f}}, "Lead", ToneCharacter::heavy},
        {"2.5 rounds up to Tweed", {{"amp.on", 1}, {"amp.model", 2.5f}}, "Tweed", ToneCharacter::clean},
        {"model past the table", {{"amp.on", 1}, {"amp.model", 10}}, "", ToneCharacter::clean},
        {"negative model", {{"amp.on", 1}, {"amp.model", -1}}, "", ToneCharacter::clean},
        {"model not a number", {{"amp.on", 1}, {"amp.model", nan}}, "", ToneCharacter::clean},
        {"model too big for an int", {{"amp.on", 1}, {"amp.model", 1e20f}}, "", ToneCharacter::clean},
        {"metal", {{"amp.on", 1}, {"amp.model", 5}}, "Metal", ToneCharacter::heavy},
        {"stack", {{"amp.on", 1}, {"amp.model", 7}}, "Stack", ToneCharacter::crunch},
        {"bass", {{"amp.on", 1}, {"amp.model", 9}}, "Bass", ToneCharacter::clean},
        {"amp off with fuzz", {{"fuzz.on", 1}}, "No amp · Fuzz", ToneCharacter::heavy},
        {"lead stays heavy with overdrive",
         {{"amp.on", 1}, {"amp.model", 2}, {"od.on", 1}},
         "Lead · Overdrive",
         ToneCharacter::heavy},
        {"clean becomes crunch with overdrive",
         {{"amp.on", 1}, {"amp.model", 0}, {"od.on", 1}},
         "Clean · Overdrive",
         ToneCharacter::crunch},
        {"distortion makes it heavy",
         {{"amp.on", 1}, {"dist.on", 1}},
         "Clean · Distortion",
         ToneCharacter::heavy},
        {"exactly one half is off",
         {{"amp.on", 0.5f}, {"delay.on", 0.5f}, {"comp.on", 0.51f}},
         "No amp · Compressor",
         ToneCharacter::clean},
        {"vibe after the drives and before the delay",
         {{"amp.on", 1}, {"amp.model", 3}, {"delay.on", 1}, {"mod.on", 1}, {"mod.mode", 6}, {"dist.on", 1}},
         "Tweed · Distortion · Vibe · Delay",
         ToneCharacter::heavy},
        {"mod mode past the table is left out",
         {{"amp.on", 1}, {"mod.on", 1}, {"mod.mode", 7}},
         "Clean",
         ToneCharacter::clean},
        {"fixed order, not the chain's",
         {{"reverb.on", 1},
          {"delay.on", 1},
          {"fuzz.on", 1},
          {"boost.on", 1},
          {"wah.on", 1},
          {"octave.on", 1},
          {"comp.on", 1},
          {"amp.on", 1},
          {"amp.model", 4}},
         "Chime · Compressor · Octave · Wah · Boost · Fuzz · Delay · Reverb",
         ToneCharacter::heavy},
        {"gate, eq and cabinet never show",
         {{"gate.on", 1}, {"eq.on", 1}, {"cab.on", 1}},
         "No amp",
         ToneCharacter::clean},
    };
    for (const Row& row : rows) {
        const ToneSummary summary = summaryOf(row.values);
        // Text and character are checked separately, since a row can get one right and the other
        // wrong.
        EXPECT_EQ(summary.text(), row.text) << row.what;
        EXPECT_EQ(summary.character, row.character) << row.what;
    }
}

TEST(ToneSummaryTest, PresetFallsBackToTheCatalogueDefaults) {
    // With no stored values the defaults decide alone: the amp is on with the crunch model, and no
    // listed pedal is on.
    const ToneSummary empty{Preset{"user:A", "A", {}, std::nullopt}};
    EXPECT_EQ(empty.items, QStringList{"Crunch"});
    EXPECT_EQ(empty.character, ToneCharacter::crunch);

    // Stored values win over the defaults; a key outside the catalogue reads 0.
    const ToneSummary stored{Preset{"user:B", "B", {{"amp.model", 5}, {"delay.on", 1}}, std::nullopt}};
    // "amp.on" is not stored here, so it comes from the defaults while the stored model 5 replaces
    // the default one.
    EXPECT_EQ(stored.text(), "Metal · Delay");
    EXPECT_EQ(stored.character, ToneCharacter::heavy);
    // A stored 0 is a value, not a gap: it beats the default that has the amp on.
    const ToneSummary ampOff{Preset{"user:C", "C", {{"amp.on", 0}}, std::nullopt}};
    EXPECT_EQ(ampOff.text(), "No amp");
}

TEST(ToneSummaryTest, CharacterNamesAndRank) {
    EXPECT_EQ(fv::name(ToneCharacter::clean), "Clean");
    EXPECT_EQ(fv::name(ToneCharacter::crunch), "Crunch");
    EXPECT_EQ(fv::name(ToneCharacter::heavy), "Heavy");
    // The declaration order of the enum is its rank, from mildest to strongest. Reordering the
    // enumerators would change what comparisons between characters mean.
    EXPECT_LT(ToneCharacter::clean, ToneCharacter::crunch);
    EXPECT_LT(ToneCharacter::crunch, ToneCharacter::heavy);
}

} // namespace

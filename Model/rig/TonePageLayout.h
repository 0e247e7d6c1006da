// The decisions of the tone page that hold no drawing: which preset is current, what the keeping row of
// the current-tone card offers, how the one reverb knob writes its two parameters, the browser's
// sections and grid, and how far the full rig shrinks to fit.
#pragma once

#include "rig/Preset.h"
#include "rig/TonePack.h"

#include <QString>

#include <optional>
#include <vector>

namespace fv {

// The first preset carrying the id, or nullptr when there is no id or no such preset.
const Preset* findCurrentPreset(const std::vector<Preset>& presets, const std::optional<QString>& currentID);
// The current preset's name, or the localised "Untitled".
QString currentPresetName(const Preset* current);

// What the current-tone card offers for keeping the sound.
struct ToneKeeping {
    enum class Save { none, save, saveAsPreset };

    bool songLabel = false; // "Kept with “song”"
    Save save = Save::none; // "Save" for a user preset, else "Save as a Preset…"
    bool reset = false;

    bool shown() const { return songLabel || save != Save::none || reset; }
    bool operator==(const ToneKeeping&) const = default;

    static ToneKeeping of(bool songOpen, bool isModified, const Preset* current);
    // The "edited" mark beside the name: changed, and no song keeping the changes.
    static bool showsEdited(bool isModified, bool songOpen) { return isModified && !songOpen; }

    static QString songLabelText(const QString& songName);
    static QString saveTooltip(const QString& presetName);
    static QString saveAsTooltip();
    static QString resetTooltip(const Preset& current);
};

// How the tone page's single reverb knob drives the reverb: on/off and mix in one amount.
namespace ReverbRule {

struct Write {
    QString key;
    float value = 0;
    bool operator==(const Write&) const = default;
};

inline constexpr double kOffBelow = 0.01;
inline constexpr double kStep = 0.05;

// The knob's amount: the mix while the reverb is on, else 0.
double amount(float reverbOn, float reverbMix);
// The writes that give the wanted amount: below 0.01 only the switch goes off and the mix is kept.
std::vector<Write> writes(double wanted);
// The amount a drag asks for, from the amount at its start and its translation in points (right and
// down positive); Shift drags five times finer.
double dragAmount(double start, double dx, double dy, bool fine);
// What a double click restores: the catalogue default of "reverb.mix".
double resetAmount();
// "25%" while on (even at 0%), else the localised "Off".
QString valueText(double amount);

} // namespace ReverbRule

// One group of tiles in the preset browser.
struct PresetSection {
    QString title; // localised, or the pack's name as stored; shown upper-cased
    std::vector<Preset> presets;
    bool operator==(const PresetSection&) const = default;

    QString heading() const { return title.toUpper(); }
};

// "My Presets" when there are any, "Factory" always, then one per pack that holds presets.
std::vector<PresetSection> presetSections(const std::vector<Preset>& userPresets,
                                          const std::vector<Preset>& factoryPresets,
                                          const std::vector<TonePack>& packs);

// The browser grid: as many columns as fit at 178 to 280 points with 10 between.
struct TileGrid {
    int columns = 1;
    double columnWidth = 0;
    bool operator==(const TileGrid&) const = default;

    static constexpr double kMinWidth = 178;
    static constexpr double kMaxWidth = 280;
    static constexpr double kSpacing = 10;

    // Other grids of tiles use the same rule with bounds of their own.
    static TileGrid fitting(double width, double minWidth = kMinWidth, double maxWidth = kMaxWidth);
};

// The full rig's scale in an area of width x height for a rig measured at rigWidth x rigHeight: shrinks
// to fit, never below 0.72 nor above 1; 1 before the rig has been measured.
double rigScale(double width, double height, double rigWidth, double rigHeight);
inline constexpr double kMinRigScale = 0.72;

// The smallest size, in screen points, a label of the scaled rig lands at.
inline constexpr double kLegibleLabel = 9;
// The label size, in the rig's own points, that lands at kLegibleLabel or larger at `scale`, in whole
// points; 0 while the rig's own 11-point labels land large enough.
double legibleLabelSize(double scale);

// The rig bar's button that shows every pedal or only those in use.
struct PedalsButton {
    QString title;
    QString symbol;
    QString help;
    static PedalsButton forShowingAll(bool showsAllPedals);
};

} // namespace fv

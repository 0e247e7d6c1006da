/*
 * Works out what the tone page shows and writes, from plain values and without keeping state. The
 * preset found by findCurrentPreset feeds the name and the keeping row, where null means the tone
 * belongs to no known preset. The reverb functions form a loop: parameters become one amount, a
 * drag shifts it, and writes() turns the wanted amount back into parameters. The sizing functions
 * tolerate areas and rigs not measured yet.
 */
#include "rig/TonePageLayout.h"

#include "core/Localization.h"
#include "rig/ParamInfo.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace fv {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TonePage", text);
}

} // namespace

// The result points into `presets`, so it is valid only while that vector lives and is not
// changed.
const Preset* findCurrentPreset(const std::vector<Preset>& presets, const std::optional<QString>& currentID) {
    if (!currentID) return nullptr;
    const auto it = std::find_if(presets.begin(), presets.end(),
                                 [&](const Preset& preset) { return preset.id == *currentID; });
    return it == presets.end() ? nullptr : &*it;
}

QString currentPresetName(const Preset* current) {
    return current ? current->name : LK(QStringLiteral("Untitled"));
}

ToneKeeping ToneKeeping::of(bool songOpen, bool isModified, const Preset* current) {
    ToneKeeping keeping;
    keeping.songLabel = songOpen;
    // A tone without a preset counts as unsaved even when unmodified: it offers saving as a new
    // preset but no reset, as there is nothing to go back to. Factory and pack presets also get
    // only the save-as choice.
    const bool dirty = isModified || !current;
    if (dirty) {
        keeping.save = current && current->isUser() ? Save::save : Save::saveAsPreset;
        keeping.reset = isModified && current;
    }
    return keeping;
}

QString ToneKeeping::songLabelText(const QString& songName) {
    return tr("Kept with “%1”").arg(songName);
}

QString ToneKeeping::saveTooltip(const QString& presetName) {
    return tr("Save the changes into the preset “%1” (Ctrl+S)").arg(presetName);
}

QString ToneKeeping::saveAsTooltip() {
    return tr("Keep this tone as a preset of your own, to use in other songs");
}

QString ToneKeeping::resetTooltip(const Preset& current) {
    if (current.isFactory())
        return tr("Discard the changes and go back to the factory settings of “%1”.").arg(current.name);
    if (current.isPack())
        return tr("Discard the changes and go back to “%1” as it came in its pack.").arg(current.name);
    return tr("Discard the changes and go back to “%1” as it was last saved.").arg(current.name);
}

namespace ReverbRule {

double amount(float reverbOn, float reverbMix) {
    return reverbOn > 0.5f ? static_cast<double>(reverbMix) : 0.0;
}

std::vector<Write> writes(double wanted) {
    // NaN fails every comparison and so switches the reverb off like any amount below the floor.
    if (!(wanted >= kOffBelow)) return {{QStringLiteral("reverb.on"), 0.0f}};
    // Only the upper end needs capping, since the floor was tested above: 1.3 writes a mix of 1.
    return {{QStringLiteral("reverb.on"), 1.0f},
            {QStringLiteral("reverb.mix"), static_cast<float>(std::min(wanted, 1.0))}};
}

double dragAmount(double start, double dx, double dy, bool fine) {
    const double points = fine ? 900.0 : 180.0;
    // Up raises the amount because dy grows downwards, and sideways movement counts half. From
    // 0.25, dragging up 90 points gives 0.75, or 0.35 with `fine`. The result is unbounded;
    // writes() limits it.
    return start + (0.5 * dx - dy) / points;
}

double resetAmount() {
    const ParamInfo* mix = ParamInfo::find(QStringLiteral("reverb.mix"));
    return mix ? static_cast<double>(mix->defaultValue) : 0.25;
}

QString valueText(double amount) {
    // Any amount above zero counts as on, so 0.004 reads "0%" and not "Off".
    if (amount > 0) return QStringLiteral("%1%").arg(static_cast<long long>(std::round(amount * 100)));
    return LK(QStringLiteral("Off"));
}

} // namespace ReverbRule

std::vector<PresetSection> presetSections(const std::vector<Preset>& userPresets,
                                          const std::vector<Preset>& factoryPresets,
                                          const std::vector<TonePack>& packs) {
    std::vector<PresetSection> sections;
    if (!userPresets.empty()) sections.push_back({LK(QStringLiteral("My Presets")), userPresets});
    sections.push_back({LK(QStringLiteral("Factory")), factoryPresets});
    for (const TonePack& pack : packs) {
        if (!pack.presets.empty()) sections.push_back({pack.name, pack.presets});
    }
    return sections;
}

TileGrid TileGrid::fitting(double width, double minWidth, double maxWidth) {
    TileGrid grid;
    if (!(width > 0)) {
        grid.columnWidth = minWidth;
        return grid;
    }
    // n columns have only n - 1 gaps, so one gap is added to the width before dividing. At 600
    // wide, 610 / 188 gives 3 columns of (600 - 20) / 3 = 193.3. Below the minimum width one
    // column remains, at the minimum, wider than the area.
    grid.columns = std::max(1, static_cast<int>(std::floor((width + kSpacing) / (minWidth + kSpacing))));
    const double share = (width - kSpacing * (grid.columns - 1)) / grid.columns;
    grid.columnWidth = std::clamp(share, minWidth, maxWidth);
    return grid;
}

double rigScale(double width, double height, double rigWidth, double rigHeight) {
    if (!(rigWidth > 0)) return 1;
    const double w = width / rigWidth;
    const double h = rigHeight > 0 ? height / rigHeight : 1;
    // A rig that is too wide takes the tighter of both ratios; one that is only too tall follows
    // the height. Ratios of 0.9 and 0.6 give 0.6, raised to 0.72.
    if (w < 1) return std::max(std::min(h, w), kMinRigScale);
    if (h < 1) return std::max(h, kMinRigScale);
    return 1;
}

PedalsButton PedalsButton::forShowingAll(bool showsAllPedals) {
    if (showsAllPedals)
        return {tr("Only Pedals in Use"), QStringLiteral("rectangle.compress.vertical"),
                tr("Show only the pedals that are switched on. The others are under Add Pedal.")};
    return {tr("All Pedals"), QStringLiteral("rectangle.grid.3x2"),
            tr("Show every pedal, switched on or not")};
}

double legibleLabelSize(double scale) {
    constexpr double kRigLabel = 11;
    if (!(scale > 0) || kRigLabel * scale >= kLegibleLabel - 1e-9) return 0;
    // Rounding up keeps the label legible: at 0.72, 9 / 0.72 = 12.5 becomes 13. The small
    // subtraction stops floating-point noise from pushing an exact 12 to 13.
    return std::ceil(kLegibleLabel / scale - 1e-9);
}

} // namespace fv

/*
 * Condenses a tone into a list of names and one character. Both constructors end in the one taking
 * a reader function, which asks for each value by key, adds names in a fixed order and adjusts the
 * character as it goes. The amplifier sets the starting character, then the drive pedals may raise
 * it, so those steps must stay in sequence.
 */
#include "rig/ToneSummary.h"

#include "core/Localization.h"
#include "rig/ParamInfo.h"
#include "rig/Preset.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace fv {

namespace {

bool isOn(float value) {
    return value > 0.5f;
}

// The nearest whole number, halves away from zero; none for a value no int can hold.
std::optional<int> indexOf(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    // The limits are compared as double, which holds both int bounds exactly; a float would round
    // the upper one up and let an overflowing cast through.
    const double rounded = std::round(static_cast<double>(value));
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

// Character of each amplifier model by its index; models past the table play clean.
constexpr std::array<ToneCharacter, 10> kDriven{
    ToneCharacter::clean,  ToneCharacter::crunch, ToneCharacter::heavy, ToneCharacter::clean,
    ToneCharacter::clean,  ToneCharacter::heavy,  ToneCharacter::clean, ToneCharacter::crunch,
    ToneCharacter::crunch, ToneCharacter::clean};

// Built on first use and kept, so summarising many presets walks the catalogue once.
const std::map<QString, float>& defaults() {
    static const std::map<QString, float> table = [] {
        std::map<QString, float> values;
        for (const ParamInfo& info : ParamInfo::all())
            values[info.key] = info.defaultValue;
        return values;
    }();
    return table;
}

} // namespace

QString name(ToneCharacter character) {
    switch (character) {
    case ToneCharacter::clean:
        return LK(QStringLiteral("Clean"));
    case ToneCharacter::crunch:
        return LK(QStringLiteral("Crunch"));
    case ToneCharacter::heavy:
        return LK(QStringLiteral("Heavy"));
    }
    return {};
}

ToneSummary::ToneSummary(const Preset& preset)
    : ToneSummary([&preset](const QString& key) {
          // A key the preset lacks takes its catalogue default, and one unknown there too reads 0,
          // which leaves a switch off.
          if (auto it = preset.values.find(key); it != preset.values.end()) return it->second;
          if (auto it = defaults().find(key); it != defaults().end()) return it->second;
          return 0.0f;
      }) {}

ToneSummary::ToneSummary(const std::function<float(const QString&)>& value) {
    auto on = [&](const char* key) { return isOn(value(QString::fromLatin1(key))); };
    auto choice = [&](const char* key, const QStringList& names) -> std::optional<int> {
        const auto i = indexOf(value(QString::fromLatin1(key)));
        // Rejecting indexes outside the list lets callers use the result as a subscript directly.
        if (!i || *i < 0 || *i >= names.size()) return std::nullopt;
        return i;
    };

    if (on("amp.on")) {
        const auto i = choice("amp.model", Choices::ampModels());
        if (i) items << Choices::ampModels()[*i];
        // An unrecognised model adds no name and counts as clean, as does a listed model past the
        // end of the table.
        character = i && *i < static_cast<int>(kDriven.size()) ? kDriven[*i] : ToneCharacter::clean;
    } else {
        items << LK(QStringLiteral("No amp"));
        character = ToneCharacter::clean;
    }
    if (on("comp.on")) items << LK(QStringLiteral("Compressor"));
    if (on("octave.on")) items << LK(QStringLiteral("Octave"));
    if (on("wah.on")) items << LK(QStringLiteral("Wah"));
    if (on("boost.on")) items << LK(QStringLiteral("Boost"));
    if (on("od.on")) {
        items << LK(QStringLiteral("Overdrive"));
        // Overdrive only lifts a clean tone, so a heavy amplifier stays heavy; this relies on the
        // enum running from clean upwards. Distortion and fuzz set heavy outright.
        if (character < ToneCharacter::crunch) character = ToneCharacter::crunch;
    }
    if (on("dist.on")) {
        items << LK(QStringLiteral("Distortion"));
        character = ToneCharacter::heavy;
    }
    if (on("fuzz.on")) {
        items << LK(QStringLiteral("Fuzz"));
        character = ToneCharacter::heavy;
    }
    if (on("mod.on")) {
        // With an out-of-range mode the modulation is left out of the list, even though it is on.
        if (const auto j = choice("mod.mode", Choices::modModeNames())) items << Choices::modModeNames()[*j];
    }
    if (on("delay.on")) items << LK(QStringLiteral("Delay"));
    if (on("reverb.on")) items << LK(QStringLiteral("Reverb"));
}

QString ToneSummary::text() const {
    return items.join(kSeparator);
}

} // namespace fv

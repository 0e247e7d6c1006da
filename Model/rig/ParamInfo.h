// The application's catalogue of the rig parameters: one description per engine parameter, read from the
// engine's table, the display text of a value, the display names of the choice parameters and the kinds
// of the movable stomp boxes and effects.
#pragma once

#include <vn_engine.h>

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace fv {

struct ParamInfo {
    vn_param_id id = 0;
    QString key;  // "input.gain": how presets, packs, songs, MIDI and the remote name the parameter
    QString name; // English display name, shown through LK
    QString unit; // "dB", "ms", "s", "Hz", "%" or ""
    float min = 0;
    float max = 1;
    float defaultValue = 0;
    bool isLog = false;
    bool inPresets = false;
    bool isContinuous = false; // switches, choices and order codes are stepped

    bool operator==(const ParamInfo&) const = default;

    // The 77 descriptions in id order (entry n has id n), read from the engine once.
    static const std::vector<ParamInfo>& all();
    // The description with this key, or nullptr.
    static const ParamInfo* find(const QString& key);

    // The value as shown beside a control, by unit.
    QString format(float value) const { return format(unit, value); }
    static QString format(const QString& unit, float value);
};

// Display tables of the choice parameters: the index is the parameter's value.
namespace Choices {

const QStringList& ampModels();    // "amp.model"
const QStringList& cabModels();    // "cab.model"; index 3 plays the loaded impulse response
const QStringList& delayModes();   // "delay.mode"
const QStringList& reverbTypes();  // "reverb.type"
const QStringList& wahModes();     // "wah.mode"
const QStringList& modModeNames(); // "mod.mode"

// The amplifier channels as the channel picker lays them out, two rows of five.
inline constexpr std::array<std::array<int, 5>, 2> ampLayout{{{6, 0, 3, 4, 9}, {1, 7, 8, 2, 5}}};
// The cabinets in the order they are offered, the loaded impulse response last.
inline constexpr std::array<int, 8> cabOrder{4, 0, 1, 6, 5, 2, 7, 3};

inline constexpr int kUserIRCabinet = 3;

} // namespace Choices

// The movable stomp boxes; the raw value is the unit's digit in "order.stomps".
enum class StompKind : int32_t { wah, comp, overdrive, distortion, fuzz, boost, octave };
// The movable effects; the raw value is the unit's digit in "order.fx".
enum class EffectKind : int32_t { eq, modulation, delay, reverb };

inline constexpr std::array<StompKind, 7> kAllStompKinds{
    StompKind::wah,  StompKind::comp,  StompKind::overdrive, StompKind::distortion,
    StompKind::fuzz, StompKind::boost, StompKind::octave};
inline constexpr std::array<EffectKind, 4> kAllEffectKinds{EffectKind::eq, EffectKind::modulation,
                                                           EffectKind::delay, EffectKind::reverb};

constexpr int32_t rawValue(StompKind kind) {
    return static_cast<int32_t>(kind);
}
constexpr int32_t rawValue(EffectKind kind) {
    return static_cast<int32_t>(kind);
}

// The kind of a raw value, or none outside the enumeration.
constexpr std::optional<StompKind> stompKind(int32_t raw) {
    if (raw < 0 || raw >= static_cast<int32_t>(kAllStompKinds.size())) return std::nullopt;
    return static_cast<StompKind>(raw);
}
constexpr std::optional<EffectKind> effectKind(int32_t raw) {
    if (raw < 0 || raw >= static_cast<int32_t>(kAllEffectKinds.size())) return std::nullopt;
    return static_cast<EffectKind>(raw);
}

} // namespace fv

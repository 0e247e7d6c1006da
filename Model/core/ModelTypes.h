// Small value types of the model's feature members: what MIDI controllers drive, the tuner's settings
// and ear, the update and stem-separation states.
#pragma once

#include "notation/Tuning.h"
#include "song/Song.h" // StemLevel
#include "updates/AppRelease.h"

#include <QString>

#include <array>
#include <map>
#include <optional>

namespace fv {

// One of the fixed things a controller can trigger; stored by its raw value, in this order.
enum class MIDIAction {
    looperRecord,
    looperStop,
    looperUndo,
    looperClear,
    trackPlay,
    presetNext,
    presetPrevious,
    tuner,
    trackSection,
    lyricsScroll,
    progressionPlay,
};

inline constexpr std::array<MIDIAction, 11> kAllMIDIActions{
    MIDIAction::looperRecord, MIDIAction::looperStop,   MIDIAction::looperUndo,     MIDIAction::looperClear,
    MIDIAction::trackPlay,    MIDIAction::presetNext,   MIDIAction::presetPrevious, MIDIAction::tuner,
    MIDIAction::trackSection, MIDIAction::lyricsScroll, MIDIAction::progressionPlay};

// "looperRecord", "presetNext", ...
QString rawValue(MIDIAction action);
// The action of a raw value, or none for any other text.
std::optional<MIDIAction> midiAction(const QString& raw);
// The localised title shown in menus, the learn banner and the settings ("Looper · Stop").
QString title(MIDIAction action);

// What a MIDI controller drives: a parameter by its dotted key, or a named action.
struct MIDITarget {
    enum class Kind { param, action };
    Kind kind = Kind::param;
    QString name; // the parameter key or the action's raw value

    static MIDITarget param(QString key) { return {Kind::param, std::move(key)}; }
    static MIDITarget action(MIDIAction action) { return {Kind::action, rawValue(action)}; }
    // The action of an action target; none for a parameter.
    std::optional<MIDIAction> actionValue() const {
        return kind == Kind::action ? midiAction(name) : std::nullopt;
    }
    bool operator==(const MIDITarget&) const = default;
};

using MIDIMap = std::map<int, MIDITarget>;

// Controller 11 (the expression pedal) on the wah's position.
inline MIDIMap defaultMIDIMap() {
    return {{11, MIDITarget::param(QStringLiteral("wah.position"))}};
}

struct TunerSettings {
    TunerInstrument instrument = TunerInstrument::guitar;
    std::map<QString, QString> tuningIDs; // instrument name -> tuning id
    std::map<QString, Tuning> custom;     // instrument name -> the player's own tuning
    bool prefersMicrophone = false;
    bool operator==(const TunerSettings&) const = default;

    // The tuning in use: the instrument's chosen one, its custom tuning when "custom" is chosen and one is
    // kept, else its standard tuning.
    Tuning tuning() const;
    // The instrument's custom tuning, when one is kept.
    std::optional<Tuning> customTuning() const;

    // JSON, one object: "instrument", "tuningIDs", "custom", "prefersMicrophone", all four required.
    QByteArray toJson() const;
    // None when the data is not such an object, a member is missing or malformed.
    static std::optional<TunerSettings> fromJson(const QByteArray& json);
};

// The map key of an instrument: "guitar", "bass", "ukulele".
QString instrumentKey(TunerInstrument instrument);

// The lowest and highest note (MIDI, inclusive) a string of a custom tuning may have.
struct NoteBounds {
    int low = 0;
    int high = 127;
    bool contains(int note) const { return low <= note && note <= high; }
};
NoteBounds noteBounds(TunerInstrument instrument);

// What the tuner listens to, or why it cannot.
struct TunerEar {
    enum class Kind { microphone, failed, input, audioOff, noMicrophone, needsPermission };
    Kind kind = Kind::input;
    QString text; // the microphone's name or the failure
    bool operator==(const TunerEar&) const = default;
};

// What the updater is doing or found, as the update panel and badge show it.
struct UpdateState {
    enum class Kind { downloading, ready, manual, failed, idle, checking, upToDate };
    Kind kind = Kind::idle;
    std::optional<AppRelease> release; // downloading, ready and manual
    QString text;                      // manual: why it must be installed by hand; failed: what failed
    bool operator==(const UpdateState&) const = default;

    static UpdateState downloading(AppRelease r) { return {Kind::downloading, std::move(r), {}}; }
    static UpdateState ready(AppRelease r) { return {Kind::ready, std::move(r), {}}; }
    static UpdateState manual(AppRelease r, QString why) {
        return {Kind::manual, std::move(r), std::move(why)};
    }
    static UpdateState failed(QString what) { return {Kind::failed, std::nullopt, std::move(what)}; }
    static UpdateState of(Kind k) { return {k, std::nullopt, {}}; }
};

struct SeparationState {
    enum class Kind { idle, working, failed };
    Kind kind = Kind::idle;
    double progress = 0;
    QString message;
    bool operator==(const SeparationState&) const = default;
};

enum class SongNaming { empty, copy, rename };

} // namespace fv

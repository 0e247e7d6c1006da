// MIDI messages as the model sees them, the Universal MIDI Packet reader that finds them, the stored form
// of the controller map and the titles under which targets are shown.
#pragma once

#include "core/ModelTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fv {

// A control change or a program change, whatever its channel and group.
struct MIDIEvent {
    enum class Kind { controlChange, programChange };
    Kind kind = Kind::controlChange;
    int number = 0; // the controller, or the program
    int value = 0;  // the controller's value; 0 for a program change

    static MIDIEvent controlChange(int number, int value) { return {Kind::controlChange, number, value}; }
    static MIDIEvent programChange(int program) { return {Kind::programChange, program, 0}; }
    bool operator==(const MIDIEvent&) const = default;
};

// How many 32-bit words a Universal MIDI Packet message of this type (0 to 15) takes.
int umpWordCount(uint32_t messageType);

// The control and program changes among one packet's words, in order. Only MIDI 1.0 channel-voice
// messages (type 2) count; every other message is skipped by its full length.
std::vector<MIDIEvent> decodeUMP(std::span<const uint32_t> words);

// The map as the JSON stored under "midi.map": {"11":{"param":{"_0":"wah.position"}}}.
QByteArray encodeMIDIMap(const MIDIMap& map);
// The whole map, or none when any part of it can't be read; `error` then says why.
std::optional<MIDIMap> decodeMIDIMap(const QByteArray& json, QString* error = nullptr);

// The title of a target: the action's title, "Section · Name" for a parameter, "Section on/off" for a
// switch, the key itself for a key the catalogue lacks.
QString midiTitle(const MIDITarget& target);

} // namespace fv

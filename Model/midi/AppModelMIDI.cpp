// MIDI on the model: the stored map, the messages from the input, learning and the actions.
#include "core/AppModel.h"

#include "core/Log.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

using namespace std::chrono_literals;

constexpr auto kBlink = 150ms;
// Within this time after a high value, a low one on the same controller counts as the pedal coming
// up.
constexpr auto kReleaseWindow = 1s;
constexpr int kPressThreshold = 64;

const QString& mapKey() {
    static const QString key = QStringLiteral("midi.map");
    return key;
}

} // namespace

void AppModel::setUpMIDI() {
    // An unreadable map is replaced by the default in memory only; nothing is written back.
    std::optional<MIDIMap> stored;
    if (auto bytes = settings_->data(mapKey())) stored = decodeMIDIMap(*bytes);
    midiMap = stored.value_or(defaultMIDIMap());
    // Without persistence the model still has a map to work with, but the MIDI input is not
    // started.
    if (!persists) return;
    QPointer<AppModel> self(this);
    services_.midi->start(
        [self](const MIDIEvent& event) {
            if (self) self->handleMIDI(event);
        },
        [self](const QStringList& names) {
            if (self) self->midiSources = names;
        });
}

// Handles one message in a fixed order: a program change first, then learning, then the mapped
// target. Each stage returns, so a controller being learned does not also move what it was mapped
// to before.
void AppModel::handleMIDI(const MIDIEvent& event) {
    midiBlinkUntil = now() + kBlink;
    if (event.kind == MIDIEvent::Kind::programChange) {
        // Chooses a preset even while learning; learning goes on.
        if (event.number >= 0 && static_cast<size_t>(event.number) < presets().size()) {
            // A copy, so that the preset handed to load() does not depend on the list staying as
            // it is.
            const Preset preset = presets()[static_cast<size_t>(event.number)];
            load(preset);
        }
        return;
    }
    const int cc = event.number;
    const int v = event.value;
    if (const std::optional<MIDITarget> learning = midiLearnTarget()) {
        // The target leaves its earlier controllers and the new controller loses its earlier
        // target. Learning a target of controller 20 on controller 64 removes entry 20 and
        // overwrites entry 64.
        midiMap.modify([&](MIDIMap& map) {
            std::erase_if(map, [&](const auto& entry) { return entry.second == *learning; });
            map[cc] = *learning;
        });
        if (midiLearnTarget()) midiLearnTarget = std::nullopt;
        saveMIDIMap();
        return;
    }
    const auto found = midiMap().find(cc);
    if (found == midiMap().end()) return;
    const MIDITarget target = found->second;
    // Asked before the kind of target is known, because isPress() also records the message that
    // the next one is compared with.
    const bool press = isPress(cc, v);
    if (target.kind == MIDITarget::Kind::action) {
        if (auto action = target.actionValue(); action && press) perform(*action);
        return;
    }
    ParamValue* p = param(target.name);
    if (!p) return;
    const ParamInfo& info = p->info;
    if (info.isContinuous) {
        // On a logarithmic range equal travel multiplies by equal factors: from 100 to 10000, the
        // middle of the travel gives about 1000, where the linear formula would give 5050. Both
        // give min at 0 and max at 127.
        const float t = static_cast<float>(std::clamp(static_cast<double>(v) / 127.0, 0.0, 1.0));
        const float value =
            info.isLog ? info.min * std::pow(info.max / info.min, t) : info.min + (info.max - info.min) * t;
        set(info.id, value);
        return;
    }
    // A range of one is a switch, toggled by a press whatever value the controller sent.
    const float range = info.max - info.min;
    if (press && range == 1.0f) {
        set(info.id, p->value() > 0.5f ? 0.0f : 1.0f);
    } else if (range > 1.0f) {
        // Splits the travel into nearly equal bands, one for each position. With a range of 4
        // there are five: 25 gives 5 * 25 / 128 = 0, 26 gives 1 and 127 gives 4. The min() holds
        // the last position if a value exceeds 127.
        const int steps = static_cast<int>(range);
        set(info.id, info.min + static_cast<float>(std::min((steps + 1) * v / 128, steps)));
    }
}

// Everything is a press except a low value soon after a high one. 127 followed by 0 after 200 ms
// is one press and its release; the same 0 after two seconds is a second press, as from a pedal
// that alternates its values.
bool AppModel::isPress(int cc, int value) {
    const Instant at = now();
    const auto last = midiLastMessage.find(cc);
    const bool release = value < kPressThreshold && last != midiLastMessage.end() &&
                         last->second.first >= kPressThreshold && at - last->second.second < kReleaseWindow;
    // Stored only after the comparison, which needs the previous message.
    midiLastMessage[cc] = {value, at};
    return !release;
}

void AppModel::perform(MIDIAction action) {
    switch (action) {
    case MIDIAction::looperRecord:
        vn_engine_looper_command(engine, 1);
        break;
    case MIDIAction::looperStop:
        vn_engine_looper_command(engine, 2);
        break;
    case MIDIAction::looperUndo:
        vn_engine_looper_command(engine, 4);
        break;
    case MIDIAction::looperClear:
        vn_engine_looper_command(engine, 5);
        break;
    case MIDIAction::trackPlay:
        toggleSheetPlay();
        break;
    case MIDIAction::presetNext:
        stepPreset(1);
        break;
    case MIDIAction::presetPrevious:
        stepPreset(-1);
        break;
    case MIDIAction::tuner:
        // The tuner's own reaction updates the output mute and what the tuner listens to.
        showTuner = !showTuner();
        break;
    case MIDIAction::trackSection:
        markSection();
        break;
    case MIDIAction::lyricsScroll:
        toggleSheetPlay();
        break;
    case MIDIAction::progressionPlay:
        if (transport.progressionPlaying())
            stopProgression();
        else
            startProgression();
        break;
    }
}

// A stored map can hold one target under several controllers; the first in the map's order is
// returned.
std::optional<int> AppModel::midiCC(const MIDITarget& target) const {
    for (const auto& [cc, t] : midiMap())
        if (t == target) return cc;
    return std::nullopt;
}

// Removes the target from all controllers that carry it, then saves.
void AppModel::forgetMIDI(const MIDITarget& target) {
    midiMap.modify(
        [&](MIDIMap& map) { std::erase_if(map, [&](const auto& e) { return e.second == target; }); });
    saveMIDIMap();
}

void AppModel::saveMIDIMap() {
    if (!persists) return;
    settings_->setData(mapKey(), encodeMIDIMap(midiMap()));
}

} // namespace fv

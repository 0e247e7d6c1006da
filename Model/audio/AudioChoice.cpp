/*
 * Settles which devices and channels to open from a wanted configuration and the devices present,
 * and decides how much of that goes back into the stored choice. The input is settled first
 * because the output then prefers the same device; channels are checked last, against whatever was
 * picked. Both functions work from the list passed in and keep nothing between calls. Pointers
 * from the lookup helpers point into that list, so they hold only while it is unchanged.
 */
#include "audio/AudioChoice.h"

#include <QCoreApplication>

namespace fv {
namespace {

const AudioDevice* find(const std::vector<AudioDevice>& devices, const QString& uid) {
    for (const AudioDevice& d : devices)
        if (d.uid == uid) return &d;
    return nullptr;
}

// Binds automatic picks only: a device already named in the configuration is kept on its channel
// count alone.
bool choosableInput(const AudioDevice& d) {
    return d.inputs > 0 && !d.isVirtual && !d.isBluetooth;
}

// Bluetooth is allowed here, unlike for an input.
bool choosableOutput(const AudioDevice& d) {
    return d.outputs > 0 && !d.isVirtual;
}

// The first match wins, so the order of the list decides between equally suitable devices.
template <class Pred> const AudioDevice* first(const std::vector<AudioDevice>& devices, Pred pred) {
    for (const AudioDevice& d : devices)
        if (pred(d)) return &d;
    return nullptr;
}

} // namespace

QString noAudioDeviceText() {
    return QCoreApplication::translate("AppModel", "No audio device found");
}

AudioConfig resolveConfig(AudioConfig config, const std::vector<AudioDevice>& devices) {
    // Without this test "none" would be looked up like a uid and replaced by an automatic pick.
    if (config.inputUID != AudioConfig::kNoInput) {
        const AudioDevice* kept = find(devices, config.inputUID);
        if (!kept || kept->inputs <= 0) {
            // An audio interface; the system's default when it is one (a desktop's sound server, listed
            // after the cards it holds), else the first.
            const auto isInterface = [](const AudioDevice& d) {
                return !d.isBuiltIn && d.outputs > 0 && choosableInput(d);
            };
            const AudioDevice* chosen =
                first(devices, [&](const AudioDevice& d) { return isInterface(d) && d.isDefaultInput; });
            if (!chosen) chosen = first(devices, isInterface);
            if (!chosen)
                chosen = first(devices,
                               [](const AudioDevice& d) { return d.isDefaultInput && choosableInput(d); });
            if (!chosen) chosen = first(devices, choosableInput);
            config.inputUID = chosen ? chosen->uid : QString();
            // The old channel number belonged to the device that was replaced.
            config.inputChannel = 0;
        }
    }

    const AudioDevice* keptOutput = find(devices, config.outputUID);
    if (!keptOutput || keptOutput->outputs <= 0) {
        const AudioDevice* chosen = first(
            devices, [&](const AudioDevice& d) { return d.uid == config.inputUID && choosableOutput(d); });
        if (!chosen)
            chosen =
                first(devices, [](const AudioDevice& d) { return d.isDefaultOutput && choosableOutput(d); });
        if (!chosen) chosen = first(devices, choosableOutput);
        config.outputUID = chosen ? chosen->uid : QString();
        config.outputChannel = 0;
    }

    // A channel of 3 on a device with 2 inputs becomes 0. When the uid matches no device, the
    // channel stays as it is.
    if (const AudioDevice* in = find(devices, config.inputUID))
        if (config.inputChannel >= in->inputs || config.inputChannel < 0) config.inputChannel = 0;
    if (const AudioDevice* out = find(devices, config.outputUID))
        if (config.outputChannel >= out->outputs || config.outputChannel < 0) config.outputChannel = 0;
    return config;
}

AudioConfig choiceToStore(const AudioConfig& stored, const AudioConfig& previous, const AudioConfig& next,
                          bool resolution, const std::vector<AudioDevice>& devices) {
    AudioConfig out = stored;
    // A stored device counts as missing only when it was named: an empty side means "choose at start",
    // and that choice is kept like one the player made.
    auto fallback = [&](const QString& storedUID) {
        // With "A" stored but absent, a start that resolves to "B" leaves "A" stored; with an
        // empty uid stored, "B" is written.
        return resolution && !storedUID.isEmpty() && !find(devices, storedUID);
    };
    // Uid and channel are taken over together, so a channel is never stored beside another
    // device's uid.
    if ((previous.inputUID != next.inputUID || previous.inputChannel != next.inputChannel) &&
        !fallback(stored.inputUID)) {
        out.inputUID = next.inputUID;
        out.inputChannel = next.inputChannel;
    }
    if ((previous.outputUID != next.outputUID || previous.outputChannel != next.outputChannel) &&
        !fallback(stored.outputUID)) {
        out.outputUID = next.outputUID;
        out.outputChannel = next.outputChannel;
    }
    out.bufferFrames = next.bufferFrames;
    out.sampleRate = next.sampleRate;
    return out;
}

} // namespace fv

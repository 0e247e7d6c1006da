// Which devices a device choice opens now, given the devices present: a stored choice is never opened
// unresolved, since devices come and go between runs.
#pragma once

#include "audio/AudioRecords.h"

#include <vector>

namespace fv {

// The failure when nothing at all is listed: no card and no sound server.
QString noAudioDeviceText();

// `config` with its devices fixed against `devices`:
// - the input: "none" stays; a present input device stays with its channel; otherwise an audio interface
//   (not built in, inputs and outputs: the default input when it is one, else the first), else the
//   default input, else the first input, channel 0, or empty when there is none;
// - the output: a present output device stays with its channel; otherwise the input's own device, else
//   the default output, else the first output, channel 0, or empty when there is none;
// - a channel beyond its device's channels becomes 0.
// Devices are chosen automatically only among real ones: a virtual device (a sound server's loopback or
// null sink) would leave the rig silent, and a Bluetooth input is too late to play through. The player
// can still choose either by hand.
AudioConfig resolveConfig(AudioConfig config, const std::vector<AudioDevice>& devices);

// What the stored choice becomes when the configuration in use goes from `previous` to `next`. Each side
// (a device with its channel) is taken over when it changed; but when the change is the start's
// resolution (`resolution`) and it replaced a stored device that is missing for now, the replacement
// serves this run only and the stored side stays, so the device's return finds the player's choice.
// The buffer size and the rate always follow `next`.
AudioConfig choiceToStore(const AudioConfig& stored, const AudioConfig& previous, const AudioConfig& next,
                          bool resolution, const std::vector<AudioDevice>& devices);

} // namespace fv

// The audio devices of the machine, as the host sees them in its menus and the engine opens them.
#pragma once

#include "hal/Hal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vn {

// The engine's own aggregates carry this prefix and are never listed.
inline constexpr const char* kAggregateUidPrefix = "com.fretvane.aggregate.";

// The rates a device menu offers, ascending.
inline constexpr double kCommonRates[] = {44100, 48000, 88200, 96000, 176400, 192000};

// Two rates closer than this are the same rate.
inline constexpr double kRateTolerance = 0.5;

struct DeviceInfo {
    uint32_t id = 0;
    std::string uid; // never empty in a listed device
    std::string name;
    int32_t inputs = 0;
    int32_t outputs = 0;
    double sampleRate = 0; // nominal rate when listed; 0 when unreadable
    bool isBuiltin = false;
    bool isBluetooth = false;
    bool isVirtual = false;
    bool isDefaultInput = false;
    bool isDefaultOutput = false;

    bool operator==(const DeviceInfo&) const = default;
};

// A fresh list in the order the system reports its devices, without the engine's aggregates and
// without devices that have no UID or no channels.
std::vector<DeviceInfo> listDevices(hal::Backend& backend);

// The common rates the device offers, ascending.
std::vector<double> deviceSampleRates(hal::Backend& backend, uint32_t device);

// The channel's name (channel counted from 0), "" when the device names none.
std::string channelName(hal::Backend& backend, uint32_t device, bool input, int32_t channel);

// All channels of the device on one side, over all its streams.
int32_t channelCount(hal::Backend& backend, uint32_t device, hal::Scope scope);

// The process-wide list the host reads through the device functions: empty until the first refresh,
// replaced whole by each refresh. Control thread only.
struct DeviceSnapshot {
    std::vector<DeviceInfo> devices;
};
DeviceSnapshot& deviceSnapshot();

} // namespace vn

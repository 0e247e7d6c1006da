/*
 * Turns what the audio system reports about its devices into plain records and hands them to the C
 * host by index. A refresh fills a process-wide snapshot and the getters read from it, so an index
 * or a returned text holds until the next refresh replaces the list. Channel names and available
 * rates are not in the snapshot: they are asked from the system at the moment of the call, by the
 * id the snapshot recorded.
 */
#include "Devices.h"

#include "CText.h"
#include "vn_engine.h"

#include <algorithm>

namespace vn {
namespace {

// Texts pass through a 512-byte buffer on their way out of the audio system; one that does not fit
// (with its terminating NUL) reads as empty.
std::string bounded(std::string text) {
    // 511 bytes and the NUL just fill the buffer. A longer text is dropped, not cut, so a
    // shortened UID cannot pass for another one.
    return text.size() > 511 ? std::string() : text;
}

} // namespace

int32_t channelCount(hal::Backend& backend, uint32_t device, hal::Scope scope) {
    int32_t total = 0;
    // A negative count adds nothing: a layout of {2, -1, 4} gives 6.
    for (int32_t c : backend.channelLayout(device, scope))
        total += std::max(c, 0);
    return total;
}

std::vector<DeviceInfo> listDevices(hal::Backend& backend) {
    std::vector<DeviceInfo> out;
    const hal::ObjectId defaultInput = backend.defaultDevice(hal::Scope::Input);
    const hal::ObjectId defaultOutput = backend.defaultDevice(hal::Scope::Output);
    for (hal::ObjectId id : backend.devices()) {
        DeviceInfo d;
        d.id = id;
        d.uid = bounded(backend.uid(id));
        // Devices are chosen by UID, so one without it could not be opened. An overlong UID was
        // made empty above and drops out here too. rfind from position 0 tests the start of the
        // text alone.
        if (d.uid.empty() || d.uid.rfind(kAggregateUidPrefix, 0) == 0) continue;
        d.name = bounded(backend.name(id));
        d.inputs = channelCount(backend, id, hal::Scope::Input);
        d.outputs = channelCount(backend, id, hal::Scope::Output);
        if (d.inputs == 0 && d.outputs == 0) continue;
        d.sampleRate = backend.nominalRate(id).value_or(0.0);
        const hal::Transport t = backend.transport(id);
        d.isBuiltin = t == hal::Transport::BuiltIn;
        d.isBluetooth = t == hal::Transport::Bluetooth || t == hal::Transport::BluetoothLE;
        d.isVirtual = t == hal::Transport::Virtual;
        d.isDefaultInput = id == defaultInput;
        // The output side also counts a device that the default one leads to, so more than one
        // record can be marked as default output.
        d.isDefaultOutput = id == defaultOutput || backend.reachedByDefault(id, hal::Scope::Output);
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<double> deviceSampleRates(hal::Backend& backend, uint32_t device) {
    const std::vector<hal::RateRange> ranges = backend.availableRates(device);
    std::vector<double> out;
    // Going through the common rates on the outside keeps the result ascending, and the break adds
    // a rate once even when ranges overlap. A range of 44100 to 48000 gives both ends; one
    // starting at 44100.3 still offers 44100.
    for (double rate : kCommonRates)
        for (const hal::RateRange& r : ranges)
            if (r.minimum - kRateTolerance <= rate && rate <= r.maximum + kRateTolerance) {
                out.push_back(rate);
                break;
            }
    return out;
}

std::string channelName(hal::Backend& backend, uint32_t device, bool input, int32_t channel) {
    return bounded(backend.channelName(device, input ? hal::Scope::Input : hal::Scope::Output, channel));
}

DeviceSnapshot& deviceSnapshot() {
    static DeviceSnapshot snapshot;
    return snapshot;
}

namespace {

const DeviceInfo* snapshotDevice(int32_t index) {
    const auto& devices = deviceSnapshot().devices;
    // The empty list before the first refresh ends here as well; the getters turn null into "", 0
    // or false.
    if (index < 0 || static_cast<size_t>(index) >= devices.size()) return nullptr;
    return &devices[static_cast<size_t>(index)];
}

} // namespace
} // namespace vn

extern "C" {

int32_t vn_devices_refresh(void) {
    vn::deviceSnapshot().devices = vn::listDevices(vn::hal::systemBackend());
    return static_cast<int32_t>(vn::deviceSnapshot().devices.size());
}

const char* vn_device_uid(int32_t index) {
    const vn::DeviceInfo* d = vn::snapshotDevice(index);
    // The pointer belongs to the snapshot's string and dangles after the next refresh.
    return d ? d->uid.c_str() : "";
}

const char* vn_device_name(int32_t index) {
    const vn::DeviceInfo* d = vn::snapshotDevice(index);
    return d ? d->name.c_str() : "";
}

int32_t vn_device_inputs(int32_t index) {
    const vn::DeviceInfo* d = vn::snapshotDevice(index);
    return d ? d->inputs : 0;
}

int32_t vn_device_outputs(int32_t index) {
    const vn::DeviceInfo* d = vn::snapshotDevice(index);
    return d ? d->outputs : 0;
}

double vn_device_sample_rate(int32_t index) {
    const vn::DeviceInfo* d = vn::snapshotDevice(index);
    return d ? d->sampleRate : 0.0;
}

bool vn_device_is_builtin(int32_t index) {
    const vn::DeviceInfo* d = vn::snapshotDevice(index);
    return d && d->isBuiltin;
}

bool vn_device_is_bluetooth(int32_t index) {
    const vn::DeviceInfo* d = vn::snapshotDevice(index);
    return d && d->isBluetooth;
}

bool vn_device_is_virtual(int32_t index) {
    const vn::DeviceInfo* d = vn::snapshotDevice(index);
    return d && d->isVirtual;
}

bool vn_device_is_default(int32_t index, bool input) {
    const vn::DeviceInfo* d = vn::snapshotDevice(index);
    return d && (input ? d->isDefaultInput : d->isDefaultOutput);
}

bool vn_device_channel_name(int32_t index, bool input, int32_t channel, char* buffer, int32_t length) {
    const vn::DeviceInfo* d = vn::snapshotDevice(index);
    if (!d) return false;
    // The buffer is written even when the device names no channel, but left untouched when the
    // index is out of range.
    const std::string name = vn::channelName(vn::hal::systemBackend(), d->id, input, channel);
    vn::copyText(name, buffer, length);
    return !name.empty();
}

int32_t vn_device_sample_rates(int32_t index, double* out, int32_t max) {
    const vn::DeviceInfo* d = vn::snapshotDevice(index);
    if (!d || !out || max <= 0) return 0;
    const std::vector<double> rates = vn::deviceSampleRates(vn::hal::systemBackend(), d->id);
    // The result is the number written, not the number available: with six rates and room for
    // four, the four lowest are copied and 4 is returned.
    const int32_t n = std::min(static_cast<int32_t>(rates.size()), max);
    std::copy_n(rates.begin(), n, out);
    return n;
}

} // extern "C"

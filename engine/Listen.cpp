// The tuner microphone: a device heard only by the second tuner, so that an acoustic instrument can be
// tuned while the rig keeps its own devices. A device the engine's IO already captures (its own input
// device, for one) is not opened twice, as a capture device usually cannot be: while audio runs it is
// heard through the running IO, and it gets an IO of its own again when audio stops.
#include "Engine.h"

#include <cmath>
#include <thread>

namespace vn {

bool Engine::listen(const std::string& uid, std::string& error) {
    stopListening();
    error.clear();

    const std::vector<DeviceInfo> devices = listDevices(backend);
    const DeviceInfo* microphone = nullptr;
    for (const DeviceInfo& d : devices)
        if (d.uid == uid && d.inputs > 0) microphone = &d;
    if (!microphone) {
        error = "The microphone is not connected.";
        return false;
    }
    for (hal::ObjectId stream : backend.streams(microphone->id, hal::Scope::Input)) {
        const std::optional<hal::StreamFormat> format = backend.streamFormat(stream);
        if (format && (!format->linearPcm || !format->isFloat || format->bitsPerChannel != 32)) {
            error = "This microphone doesn't provide 32-bit float audio.";
            return false;
        }
    }

    if (const int32_t first = procId != 0 ? capturedChannel(microphone->id) : -1; first >= 0) {
        listenDevice = microphone->id;
        shareListening(first);
        return true;
    }
    return openListenIo(microphone->id, microphone->name, error);
}

bool Engine::openListenIo(uint32_t microphone, const std::string& name, std::string& error) {
    const double rate = readRate(microphone);
    listenRate = std::isfinite(rate) && rate > 0 ? rate : 48000;
    listenTuner.prepare(listenRate, true);
    listenDevice = microphone;
    hal::IoId io = 0;
    hal::Status status = backend.createInputIo(microphone, &Engine::listenProc, this, &io);
    if (hal::ok(status)) {
        status = backend.startIo(io);
        if (hal::ok(status)) {
            listenProcId = io;
            return true;
        }
        backend.destroyIo(io);
    }
    listenProcId = 0;
    listenDevice = 0;
    error = "Couldn't listen to " + name + " (" + hal::describe(status) + ").";
    return false;
}

int32_t Engine::capturedChannel(uint32_t microphone) const {
    for (const auto& [id, first] : routing_.capturedDevices)
        if (id == microphone) return first;
    return -1;
}

// Control thread, with listenDevice set and audio about to run, or running, on an IO that captures it.
void Engine::shareListening(int32_t firstChannel) {
    if (listenProcId != 0) {
        backend.stopIo(listenProcId);
        backend.destroyIo(listenProcId);
        listenProcId = 0;
    }
    // The samples arrive at the engine's rate, on the microphone's first channel.
    listenRate = sampleRate;
    listenTuner.prepare(listenRate, true);
    listenIndex = firstChannel;
    listenShared = true;
    listenFeed.store(1, std::memory_order_release);
}

// Control thread: stops the render's feed. A render call may hold it; it lets go at the end of its cycle.
void Engine::endSharedFeed() {
    for (;;) {
        int32_t expected = 1;
        if (listenFeed.compare_exchange_strong(expected, 0, std::memory_order_acquire) || expected == 0)
            break;
        std::this_thread::yield();
    }
    listenShared = false;
    listenIndex = -1;
}

// Control thread: the microphone gets an IO of its own again.
void Engine::unshareListening() {
    if (!listenShared) return;
    endSharedFeed();
    const uint32_t microphone = listenDevice;
    listenDevice = 0;
    std::string ignored;
    listenLost = !openListenIo(microphone, backend.name(microphone), ignored);
}

void Engine::stopListening() {
    listenLost = false;
    if (listenShared) {
        endSharedFeed();
        listenDevice = 0;
    }
    if (listenProcId != 0) {
        backend.stopIo(listenProcId);
        backend.destroyIo(listenProcId);
        listenProcId = 0;
        listenDevice = 0;
    }
}

bool Engine::listeningInTime() {
    if (listenLost) return false;
    if (!listening()) return true;
    // Shared, the samples follow the clock of the engine's IO.
    const std::optional<double> rate = backend.nominalRate(listenShared ? routing_.device : listenDevice);
    if (!rate) return true;
    return std::abs(*rate - listenRate) < kRateTolerance;
}

} // namespace vn

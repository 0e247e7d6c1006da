// The audio system of a Linux machine through ALSA: every card's PCM devices, the sound server's PCMs
// and the PCMs with device hints in the user's ALSA configuration. IO runs on one thread per running
// device; the first device of an aggregate clocks the callback and every other stream crosses a clock
// bridge. The computer's own audio comes from the sound server's monitor of its default output.
#pragma once

#include "hal/Hal.h"
#include "hal/Listeners.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vn::hal {

class AlsaBackend final : public Backend {
public:
    // The computer's own audio, for an aggregate's computerAudioUid.
    static constexpr const char* kComputerAudioUid = "computer-audio";

    AlsaBackend();
    ~AlsaBackend() override;
    AlsaBackend(const AlsaBackend&) = delete;
    AlsaBackend& operator=(const AlsaBackend&) = delete;

    std::vector<ObjectId> devices() override;
    ObjectId defaultDevice(Scope scope) override;
    bool reachedByDefault(ObjectId device, Scope scope) override;
    std::string uid(ObjectId device) override;
    std::string name(ObjectId device) override;
    Transport transport(ObjectId device) override;
    std::vector<int32_t> channelLayout(ObjectId device, Scope scope) override;
    std::string channelName(ObjectId device, Scope scope, int32_t channel) override;
    std::optional<double> nominalRate(ObjectId device) override;
    Status setNominalRate(ObjectId device, double rate) override;
    std::vector<RateRange> availableRates(ObjectId device) override;
    FrameRange bufferFrameRange(ObjectId device) override;
    Status setBufferFrames(ObjectId device, int32_t frames) override;
    std::optional<int32_t> bufferFrames(ObjectId device) override;
    std::vector<ObjectId> streams(ObjectId device, Scope scope) override;
    std::optional<StreamFormat> streamFormat(ObjectId stream) override;
    Latency latency(ObjectId device, Scope scope) override;
    Status createAggregate(const AggregateDescription& description, ObjectId* out) override;
    Status destroyAggregate(ObjectId aggregate) override;
    Status createIo(ObjectId device, IoFn fn, void* context, IoId* out) override;
    Status createInputIo(ObjectId device, IoFn fn, void* context, IoId* out) override;
    Status startIo(IoId io) override;
    Status stopIo(IoId io) override;
    Status destroyIo(IoId io) override;
    Status addListener(ObjectId object, Event event, ListenerFn fn, void* context) override;
    Status removeListener(ObjectId object, Event event, ListenerFn fn, void* context) override;
    std::string computerAudioUid() override;
    bool ioLost(IoId io) override;

    // Whether the machine has somewhere to play: a card with a playback device or a running sound
    // server; `why` says which.
    static bool machineCanPlay(std::string* why);

    // ---- Faults a test can cause, as a machine would ----
    // Opening the device for IO fails as if another program held it (it is still listed).
    void holdBusy(const std::string& uid, bool busy);
    // The device refuses to run at that rate.
    void refuseRate(const std::string& uid, double rate);
    // The device vanishes from under a running IO: its next transfer fails as an unplugged card's does.
    void unplug(const std::string& uid);

    struct Device;
    struct Io;
    struct Stream;

private:
    void refresh();              // under mutex_
    Device* device(ObjectId id); // devices and aggregates, under mutex_
    Device* byUid(const std::string& uid);
    std::vector<Device*> members(Device& d); // the device itself, or an aggregate's sub-devices
    ObjectId newId() { return nextId_++; }
    void addStreams(Device& d);
    Status openIo(Io& io);
    Status runIo(Io& io); // opens, starts and runs the thread, under mutex_
    // Stops the thread (waiting a bounded time) and closes the PCMs; mutex_ not held. An IO whose thread
    // was left behind is replaced in ios_ by a fresh one, which is returned.
    Io* haltIo(IoId id);
    void ioLoop(Io* io);
    void pulseLoop(Io* io); // ioLoop for an IO on the sound server's own PCM, spoken to directly
    void watchLoop();
    void wake();
    void deliver(ObjectId object, const std::vector<Event>& events);

    std::mutex mutex_;
    ObjectId nextId_ = 2;
    std::map<ObjectId, std::unique_ptr<Device>> devices_; // in order of first sight
    std::map<ObjectId, std::pair<ObjectId, Scope>> streams_;
    std::set<std::string> busy_;
    std::set<std::pair<std::string, double>> refusedRates_;
    bool listed_ = false;
    std::vector<ObjectId> rateMoved_; // devices whose rate was set, for the watcher to announce

    IoId nextIo_ = 1;
    std::map<IoId, std::unique_ptr<Io>> ios_;

    Listeners listeners_;

    int wakeFd_ = -1;   // the IO threads' events and the stop request reach the watcher through it
    int notifyFd_ = -1; // cards coming and going
    int notifyWatch_ = -1;
    std::atomic<bool> quit_{false};
    std::atomic<bool> serverChanged_{false};
    std::unique_ptr<class PulseWatch> serverWatch_;
    std::thread watcher_;
};

} // namespace vn::hal

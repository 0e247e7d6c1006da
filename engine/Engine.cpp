/*
 * Runs the audio from device choice to shutdown: it picks the devices, joins them into a private
 * aggregate when one is not enough, settles rate and buffer size, builds the chain and starts the
 * IO. Settings such as parameters, impulse response, tap and meeting devices are kept in the
 * engine, because the chain lives for one run and is filled from them at the next start. What
 * start sets up is taken down by stop, which start also calls first. System notices reach the host
 * through one callback, and meters are atomics that the host drains by polling.
 */
#include "Engine.h"

#include "CText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>
#include <unistd.h>

namespace vn {
namespace {

using namespace std::chrono_literals;

// A requested rate or a new aggregate is given this many looks, this far apart, to settle.
constexpr int kRateTries = 100;
constexpr int kAggregateTries = 50;
// 100 looks make at most 2 s for a rate and 50 make at most 1 s for an aggregate. The thread that
// called start sleeps through them.
constexpr auto kSettleStep = 20ms;

// "A", "A and B", "A, B and C".
std::string joinNames(const std::vector<const DeviceInfo*>& devices) {
    std::string out;
    for (size_t i = 0; i < devices.size(); ++i) {
        // The separator goes in before the name, so the last of several names gets " and " and a
        // single name gets none.
        if (i > 0) out += i + 1 == devices.size() ? " and " : ", ";
        out += devices[i]->name;
    }
    return out;
}

} // namespace

// Parameters start at their defaults so that the first chain has a full set to take over. The
// device list is watched for the engine's whole life, running or not, and the listener holds a
// bare pointer to the engine, which is why the destructor has to remove it.
Engine::Engine(hal::Backend& b) : backend(b) {
    for (int32_t id = 0; id < kParamCount; ++id)
        params[id].store(paramInfo(id).defaultValue, std::memory_order_relaxed);
    using Period = std::chrono::steady_clock::period;
    secondsPerTick = static_cast<double>(Period::num) / static_cast<double>(Period::den);
    backend.addListener(hal::kSystemObject, hal::Event::DeviceList, &Engine::onPropertyChanged, this);
}

// Listening ends before stop(), which would otherwise give the tuner microphone an IO of its own
// again.
Engine::~Engine() {
    stopListening();
    stop();
    backend.removeListener(hal::kSystemObject, hal::Event::DeviceList, &Engine::onPropertyChanged, this);
}

double Engine::readRate(uint32_t object) {
    return backend.nominalRate(object).value_or(0.0);
}

// Common way out of a failed start: it keeps the message, takes down an aggregate if one was made,
// and returns false so that callers can return its result directly. It does not touch the IO or
// the chain; startIo clears those before it comes here.
bool Engine::fail(std::string& error, std::string text) {
    error = std::move(text);
    destroyAggregate();
    routing_.device = 0;
    return false;
}

// An id of 0 means there is no aggregate, so repeated calls do nothing.
void Engine::destroyAggregate() {
    if (routing_.aggregate == 0) return;
    backend.destroyAggregate(routing_.aggregate);
    routing_.aggregate = 0;
}

bool Engine::start(const std::string& inputUid, int32_t inputChannel, const std::string& outputUid,
                   int32_t outputChannel, int32_t requestedFrames, double requestedRate, std::string& error) {
    // The old run ends before anything is checked, so a start that fails leaves the engine
    // stopped, not on its former devices.
    stop();
    error.clear();
    // The selection points into this list, so the list has to stay alive and unchanged until start
    // returns.
    const std::vector<DeviceInfo> devices = listDevices(backend);
    Selection selection;
    selection.inputChannel = inputChannel;
    selection.outputChannel = outputChannel;
    if (!selectDevices(devices, inputUid, outputUid, selection, error)) return false;
    if (!route(selection, error)) return false;
    // The order matters from here: the rate is settled before the real-time parts are sized for
    // it, and those are complete before the IO starts, since its callback may come at once.
    settleRate(requestedRate, selection.output->sampleRate);
    settleBufferFrames(requestedFrames);
    if (!checkFormats(error)) return false;
    prepareRealtime();
    return startIo(error);
}

// The output, the instrument's input and the Meeting Mode devices, checked against what was asked.
bool Engine::selectDevices(const std::vector<DeviceInfo>& devices, const std::string& inputUid,
                           const std::string& outputUid, Selection& selection, std::string& error) {
    // Goes through the whole list, so with a repeated UID the last match wins. minInputs passes
    // over a device that has too few inputs.
    auto byUid = [&](const std::string& uid, int32_t minInputs = 0) -> const DeviceInfo* {
        const DeviceInfo* found = nullptr;
        for (const DeviceInfo& d : devices)
            if (d.uid == uid && d.inputs >= minInputs) found = &d;
        return found;
    };

    const DeviceInfo* output = byUid(outputUid);
    if (!output) return fail(error, "The output device is not connected.");
    // An empty input UID means no instrument. The output device then stands in, so that later
    // steps have a device to point to, and its channel number goes unchecked.
    const DeviceInfo* input = inputUid.empty() ? output : byUid(inputUid);
    if (!input) return fail(error, "The input device is not connected.");
    if (!inputUid.empty() && (selection.inputChannel < 0 || selection.inputChannel >= input->inputs))
        return fail(error, "That input channel doesn't exist on " + input->name + ".");
    // Channels count from 0: a device with 2 outputs takes 0 or 1.
    if (selection.outputChannel < 0 || selection.outputChannel >= output->outputs)
        return fail(error, "That output channel doesn't exist on " + output->name + ".");

    const DeviceInfo* meeting = nullptr;
    const DeviceInfo* mic = nullptr;
    if (!meetingUid.empty()) {
        meeting = byUid(meetingUid);
        // A microphone that is missing or has no inputs is no error; the meeting then goes on
        // without a voice. A missing meeting device does stop the start.
        if (!micUid.empty()) mic = byUid(micUid, 1);
        if (!meeting || meeting->outputs == 0)
            return fail(error, "The virtual audio device for Meeting Mode is not connected.");
        if (meeting->id == output->id)
            return fail(error,
                        "Meeting Mode needs a virtual device of its own: the rig's output is already going "
                        "to that one.");
        if (mic && mic->id == meeting->id) mic = nullptr; // the send must not hear itself
    }
    selection.input = input;
    selection.output = output;
    selection.meeting = meeting;
    selection.mic = mic;
    selection.noInput = inputUid.empty();
    return true;
}

// What the IO runs on (one device, or a private aggregate of every device needed) and where each signal
// sits among its channels.
bool Engine::route(const Selection& selection, std::string& error) {
    // Each device is listed once by id, with the output first. This order becomes the member order
    // of the aggregate, and the channel offsets below are counted from it.
    std::vector<const DeviceInfo*> subDevices;
    for (const DeviceInfo* d : {selection.output, selection.input, selection.mic, selection.meeting}) {
        if (!d) continue;
        const bool listed = std::any_of(subDevices.begin(), subDevices.end(),
                                        [&](const DeviceInfo* s) { return s->id == d->id; });
        if (!listed) subDevices.push_back(d);
    }
    // Channels of the members before this one. With an output device of 2 inputs followed by an
    // interface of 8, the interface starts at 2, so its channel 3 is channel 5 of the aggregate.
    auto ahead = [&](const DeviceInfo* d, bool inputs) {
        int32_t sum = 0;
        for (const DeviceInfo* s : subDevices) {
            if (s->id == d->id) break;
            sum += inputs ? s->inputs : s->outputs;
        }
        return sum;
    };

    Routing& r = routing_;
    // The routing outlives a run, so indices left from the last one are cleared first; -1 means
    // not present.
    r.tapIndex = -1;
    r.sendIndex = -1;
    r.micIndex = -1;
    int32_t inputsAhead = 0;
    // The computer's audio needs an aggregate even when a single device does everything else.
    if (subDevices.size() > 1 || !systemTapUid.empty()) {
        // createAggregate writes its own message and leaves no aggregate behind, so the device
        // alone is cleared here.
        if (!createAggregate(subDevices, error)) {
            r.device = 0;
            return false;
        }
        r.device = r.aggregate;
        const int32_t aggregateInputs = channelCount(backend, r.aggregate, hal::Scope::Input);
        inputsAhead = ahead(selection.input, true);
        // An unvalidated channel (no input) may be anything; keep the sum in range.
        r.inputIndex = static_cast<int32_t>(std::clamp<int64_t>(
            static_cast<int64_t>(inputsAhead) + selection.inputChannel, INT32_MIN, INT32_MAX));
        // Catches an aggregate that came up with fewer channels than its members have.
        if (r.inputIndex >= aggregateInputs && !selection.noInput)
            return fail(error,
                        "Couldn't combine " + selection.input->name + " and " + selection.output->name + ".");
        int32_t allInputs = 0;
        for (const DeviceInfo* s : subDevices)
            allInputs += s->inputs;
        // The tap's two channels are expected after the inputs of all members. If they did not
        // appear, the run goes on without the computer's audio.
        if (!systemTapUid.empty() && aggregateInputs >= allInputs + 2) r.tapIndex = allInputs;
        if (const DeviceInfo* meeting = selection.meeting) {
            const int32_t sendOffset = ahead(meeting, false);
            if (meeting->outputs + sendOffset > channelCount(backend, r.device, hal::Scope::Output))
                return fail(error, "Couldn't reach " + meeting->name + " for Meeting Mode.");
            r.sendIndex = sendOffset;
            r.stereoSend = meeting->outputs >= 2;
            if (const DeviceInfo* mic = selection.mic) {
                // A negative channel picks the first and one too high picks the last: 5 on a
                // microphone with 2 inputs becomes 1.
                const int32_t channel = micChannel < 0 ? 0 : std::min(micChannel, mic->inputs - 1);
                const int32_t index = ahead(mic, true) + channel;
                // Out of reach, the microphone is left out and the send still works, unlike the
                // meeting device, whose absence is an error.
                if (index < aggregateInputs) r.micIndex = index;
            }
        }
    } else {
        // On a single device the channel numbers hold as they are, with no offset.
        r.device = selection.output->id;
        r.inputIndex = selection.inputChannel;
    }
    // Pairs each captured device with its first input channel, so a tuner microphone on one of
    // them can share this IO.
    r.capturedDevices.clear();
    for (const DeviceInfo* s : subDevices)
        if (s->inputs > 0) r.capturedDevices.emplace_back(s->id, ahead(s, true));

    r.outputChannel = selection.outputChannel;
    r.inputOffset = inputsAhead;
    // At most 8 channels are metered, as many as readMeters hands out.
    r.peakChannels = std::min(selection.input->inputs, 8);
    if (selection.noInput) {
        // Overrides the index worked out above, which belonged to the output device standing in
        // for the input.
        r.inputIndex = -1;
        r.peakChannels = 0;
    }
    // Stereo needs a channel after the chosen one: on 2 outputs, channel 0 plays in stereo and
    // channel 1 in mono.
    r.stereoOutput = selection.outputChannel + 1 < selection.output->outputs;
    return true;
}

// Rate: what was asked for, else (on an aggregate) what the output device runs at, else what the device
// runs at. A device takes a moment to move; a refusal leaves it where it is.
void Engine::settleRate(double requestedRate, double outputRate) {
    const uint32_t device = routing_.device;
    double current = readRate(device);
    // With no request on a single device the target equals the current rate, so nothing is
    // changed.
    const double target = requestedRate > 0 ? requestedRate : routing_.aggregate != 0 ? outputRate : current;
    if (target > 0 && std::abs(target - current) > kRateTolerance &&
        hal::ok(backend.setNominalRate(device, target))) {
        for (int i = 0; i < kRateTries; ++i) {
            // Checked before sleeping, so a device that moved at once costs no wait.
            if (std::abs(current - target) <= kRateTolerance) break;
            std::this_thread::sleep_for(kSettleStep);
            current = readRate(device);
        }
    }
    // What the device reports counts, not what was asked for, as everything after this is sized by
    // it. An unreadable rate falls back to 48000.
    const double settled = readRate(device);
    sampleRate = settled > 0 ? settled : 48000;
}

// Buffer size, within what the device allows; a refusal leaves the device's own.
void Engine::settleBufferFrames(int32_t requestedFrames) {
    const uint32_t device = routing_.device;
    const hal::FrameRange range = backend.bufferFrameRange(device);
    // Anything up to 16, zero and negatives included, becomes 16. A request of 8 on a device that
    // allows 32 to 4096 thus ends at 32. A maximum of 0 or less leaves the request unclamped.
    int32_t frames = requestedFrames < 17 ? 16 : requestedFrames;
    if (range.maximum > 0) frames = frames < range.minimum ? range.minimum : std::min(frames, range.maximum);
    backend.setBufferFrames(device, frames);
    // Read back because the device may have refused or chosen another size.
    bufferFrames = backend.bufferFrames(device).value_or(frames);
}

bool Engine::checkFormats(std::string& error) {
    for (hal::Scope scope : {hal::Scope::Input, hal::Scope::Output})
        for (hal::ObjectId stream : backend.streams(routing_.device, scope)) {
            const std::optional<hal::StreamFormat> format = backend.streamFormat(stream);
            // A stream whose format cannot be read is passed over, not refused.
            if (!format) continue;
            if (!format->linearPcm || !format->isFloat || format->bitsPerChannel != 32)
                return fail(error, "This device doesn't provide 32-bit float audio.");
        }
    return true;
}

// Everything the real-time thread uses, sized for this rate, and the meters back at 0.
void Engine::prepareRealtime() {
    looper_.allocate(sampleRate, kLoopSeconds);
    track_.setEngineRate(sampleRate);
    metronome_.setSampleRate(sampleRate);
    send.prepare(sampleRate);
    // A chain takes its rate when it is built, so each run gets a new one. It is given plain
    // pointers to the engine's looper, track and metronome, so it must not outlive the engine.
    chain = std::make_unique<Chain>(sampleRate, kSlice);
    chain->looper = &looper_;
    chain->track = &track_;
    chain->metronome = &metronome_;
    // Brings in the values set while nothing was running.
    for (int32_t id = 0; id < kParamCount; ++id)
        chain->setParam(id, params[id].load(std::memory_order_relaxed));
    if (!impulse.empty())
        chain->convolver().load(impulse.data(), static_cast<int32_t>(impulse.size()), impulseRate);
    inputTuner.prepare(sampleRate, false);

    for (auto* cell : {&systemPeak, &gateGain, &cpuLoad, &outputPeakR, &outputPeakL, &inputPeak, &sendPeak,
                       &rigSendPeak, &voicePeak})
        cell->exchange(0.0f);
    overloads.exchange(0);

    // A tuner microphone on a device this run captures is heard through it from now on.
    if (listenProcId != 0) {
        // A negative channel means this run does not capture that device, and the microphone keeps
        // its own IO.
        if (const int32_t first = capturedChannel(listenDevice); first >= 0) shareListening(first);
    }
}

bool Engine::startIo(std::string& error) {
    hal::IoId io = 0;
    hal::Status status = backend.createIo(routing_.device, &Engine::ioProc, this, &io);
    const bool created = hal::ok(status);
    if (created) {
        // An IO that was created but would not start is destroyed here, as procId has not been set
        // and stop() would not find it.
        status = backend.startIo(io);
        if (!hal::ok(status)) backend.destroyIo(io);
    }
    if (!hal::ok(status)) {
        // The callback is gone by now, so the chain can be freed. prepareRealtime may have moved
        // the tuner microphone onto this run, so it is moved back.
        procId = 0;
        chain.reset();
        unshareListening();
        const std::string what =
            created ? "Couldn't start the audio device (" : "Couldn't attach to the audio device (";
        return fail(error, what + hal::describe(status) + ").");
    }
    // From here a procId other than 0 tells stop() that there are listeners and an IO to take
    // down.
    procId = io;
    addDeviceListeners();
    return true;
}

bool Engine::createAggregate(const std::vector<const DeviceInfo*>& subDevices, std::string& error) {
    hal::AggregateDescription description;
    // The process id keeps two running copies from claiming the same UID, and the prefix keeps the
    // aggregate out of listDevices.
    description.uid = kAggregateUidPrefix + std::to_string(::getpid());
    description.name = kAggregateName;
    description.isPrivate = true;
    for (size_t i = 0; i < subDevices.size(); ++i)
        description.members.push_back({subDevices[i]->uid, i > 0});
    if (!systemTapUid.empty()) {
        description.computerAudioUid = systemTapUid;
        description.computerAudioDrift = true;
    }
    hal::ObjectId id = 0;
    const hal::Status status = backend.createAggregate(description, &id);
    if (!hal::ok(status)) {
        routing_.aggregate = 0;
        error = "Couldn't combine " + joinNames(subDevices) + " (" + hal::describe(status) + ").";
        return false;
    }
    // Noted before the wait, so that a later failure or stop() can destroy it.
    routing_.aggregate = id;

    // A new aggregate shows its channels a little later; after a second, go on with what there is.
    int32_t expectedInputs = systemTapUid.empty() ? 0 : 2;
    int32_t expectedOutputs = 0;
    for (const DeviceInfo* d : subDevices) {
        expectedInputs += d->inputs;
        expectedOutputs += d->outputs;
    }
    // Running out of looks is not an error here; route() then checks the channels it really needs.
    for (int i = 0; i < kAggregateTries; ++i) {
        if (channelCount(backend, id, hal::Scope::Input) >= expectedInputs &&
            channelCount(backend, id, hal::Scope::Output) >= expectedOutputs)
            break;
        std::this_thread::sleep_for(kSettleStep);
    }
    return true;
}

// Can be called when nothing runs. The order holds it together: listeners go while routing_ still
// names their device, the IO ends before the chain its callback uses is freed, and the aggregate
// goes after the IO that ran on it.
void Engine::stop() {
    recorder_.stop();
    captureRecorder_.stop();
    if (procId != 0) {
        removeDeviceListeners();
        backend.stopIo(procId);
        backend.destroyIo(procId);
        procId = 0;
    }
    chain.reset();
    destroyAggregate();
    routing_.device = 0;
    // The tuner microphone outlives the run: it goes back to an IO of its own.
    unshareListening();
}

vn_engine_status Engine::status() {
    vn_engine_status s{};
    // A device that stopped answering no longer runs, though the host has not stopped it yet.
    s.running = procId != 0 && !backend.ioLost(procId) ? 1 : 0;
    // Rate and buffer size are filled in even when stopped and then show the last run; the fields
    // below stay 0.
    s.sampleRate = sampleRate;
    s.bufferFrames = bufferFrames;
    s.usesAggregate = routing_.aggregate != 0 ? 1 : 0;
    if (s.running) {
        s.latencyMs = estimateLatencyMs();
        s.systemAudio = routing_.tapIndex >= 0 ? 1 : 0;
        s.meeting = routing_.sendIndex >= 0 ? 1 : 0;
        s.meetingVoice = routing_.sendIndex >= 0 && routing_.micIndex >= 0 ? 1 : 0;
    }
    return s;
}

double Engine::estimateLatencyMs() {
    const hal::Latency in = backend.latency(routing_.device, hal::Scope::Input);
    const hal::Latency out = backend.latency(routing_.device, hal::Scope::Output);
    // The buffer counts twice, once on the way in and once on the way out. With 64 frames at 48000
    // and no latency reported by the device, 64 + 64 + 23 = 151 frames make about 3.1 ms.
    const double frames = static_cast<double>(in.device) + in.safetyOffset + in.firstStream + bufferFrames +
                          out.device + out.safetyOffset + out.firstStream + bufferFrames + 23;
    return frames / sampleRate * 1000.0;
}

void Engine::addDeviceListeners() {
    // Set before the listeners are added, so the first notice is compared with the rate of this
    // run.
    noticedRate.store(sampleRate);
    for (hal::Event e : kDeviceEvents)
        backend.addListener(routing_.device, e, &Engine::onPropertyChanged, this);
}

void Engine::removeDeviceListeners() {
    for (hal::Event e : kDeviceEvents)
        backend.removeListener(routing_.device, e, &Engine::onPropertyChanged, this);
}

// Publishes callback and context as one pair without a lock. The sequence is odd while they
// change: from 4 it goes to 5, then to 6. It is raised by a plain load and store, so two threads
// must not call this at once.
void Engine::setNotify(vn_notify_fn callback, void* context) {
    const uint32_t sequence = notifySequence.load(std::memory_order_relaxed);
    notifySequence.store(sequence + 1, std::memory_order_relaxed); // odd: changing
    std::atomic_thread_fence(std::memory_order_release);
    notifyContext.store(context, std::memory_order_relaxed);
    notify.store(callback, std::memory_order_relaxed);
    notifySequence.store(sequence + 2, std::memory_order_release);
}

void Engine::post(int32_t event) {
    vn_notify_fn callback;
    void* context;
    // Copies the pair and tries again if a change was under way or came in between: a reader that
    // saw 4 before and 5 or 6 after throws its copy away.
    for (;;) {
        const uint32_t before = notifySequence.load(std::memory_order_acquire);
        callback = notify.load(std::memory_order_relaxed);
        context = notifyContext.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) == 0 && notifySequence.load(std::memory_order_relaxed) == before) break;
        std::this_thread::yield();
    }
    // A pair copied just before a change is still called after it, so the old context must stay
    // valid for a call under way.
    if (callback) callback(context, event);
}

void Engine::onPropertyChanged(void* context, hal::ObjectId object, const hal::Event* events, int32_t count) {
    auto* engine = static_cast<Engine*>(context);
    for (int32_t i = 0; i < count; ++i) {
        switch (events[i]) {
        case hal::Event::DeviceList:
        case hal::Event::Alive:
            engine->post(kEventDevices);
            break;
        case hal::Event::NominalRate: {
            // Judged by what changed since the last notice: a late or repeated notice reads the rate a
            // move already reported, and is not a second event.
            const std::optional<double> rate = engine->backend.nominalRate(object);
            if (!rate) break;
            // Running at 48000, a move to 44100 is posted and a repeat of that notice is not,
            // since 44100 is already noted. A return to 48000 is noted silently, so the next move
            // away is posted again.
            const double before = engine->noticedRate.exchange(*rate);
            if (std::abs(*rate - engine->sampleRate) > kRateTolerance &&
                std::abs(*rate - before) > kRateTolerance)
                engine->post(kEventRate);
            break;
        }
        case hal::Event::Overload:
            // Counted without telling the host, which reads the number with the meters.
            engine->overloads.fetch_add(1);
            break;
        }
    }
}

void Engine::setParam(int32_t id, float value) {
    // The finite value is stored as given; the chain does the clamping when it takes it over.
    if (id < 0 || id >= kParamCount || !std::isfinite(value)) return;
    params[id].store(value, std::memory_order_relaxed);
    if (chain) chain->setParam(id, value);
}

// A null pointer or a count of 0 or less removes the response. A rate that is not finite leaves
// the former one in place.
void Engine::setImpulseResponse(const float* samples, int32_t count, double rate) {
    if (!std::isfinite(rate)) return;
    if (samples && count > 0)
        impulse.assign(samples, samples + count);
    else
        impulse.clear();
    impulseRate = rate;
    // A removal is passed on too, as a count of 0, so a running chain hears of it.
    if (chain) chain->convolver().load(impulse.data(), static_cast<int32_t>(impulse.size()), impulseRate);
}

// Takes effect at the next start, because the tap is built into the aggregate. Null and an empty
// text both turn it off.
void Engine::setSystemTap(const char* uid) {
    systemTapUid = uid ? uid : "";
}

void Engine::setMeetingLevels(float voice, float rig) {
    send.setLevels(voice, rig);
}

void Engine::startMeetingTone() {
    send.startTone();
}

bool Engine::startRecording(const std::string& path, const std::string& dryPath, std::string& error) {
    // The file is written at the rate of the run, so there has to be one.
    if (procId == 0) {
        error = "Start audio before recording.";
        return false;
    }
    return recorder_.start(path, dryPath, sampleRate, error);
}

bool Engine::startCapture(const std::string& path, std::string& error) {
    // Asks status() because tapIndex keeps its value after a stop and says nothing about a lost
    // device.
    if (status().systemAudio == 0) {
        error = "Turn on computer audio before capturing.";
        return false;
    }
    captureArmed.exchange(true);
    return captureRecorder_.start(path, "", sampleRate, error);
}

// Kept for the next start; a run in progress keeps its routing. Null turns the device it stands
// for off.
void Engine::setMeeting(const char* meeting, const char* microphone, int32_t microphoneChannel) {
    meetingUid = meeting ? meeting : "";
    micUid = microphone ? microphone : "";
    micChannel = microphoneChannel;
}

} // namespace vn

namespace vn {

// Peaks are taken and set back to 0, so a reading covers the time since the last one, and a second
// reader would find them emptied. Gate gain and overloads are read without a reset; overloads
// count from the start of the run. The same poll lets the convolver and the track collect their
// garbage.
vn_meters Engine::readMeters() {
    if (chain) chain->convolver().collectGarbage();
    track_.collectGarbage();
    vn_meters m{};
    m.inputPeak = inputPeak.exchange(0.0f);
    m.outputPeakL = outputPeakL.exchange(0.0f);
    m.outputPeakR = outputPeakR.exchange(0.0f);
    m.cpuLoad = cpuLoad.exchange(0.0f);
    m.gateGain = gateGain.load();
    m.overloads = overloads.load();
    m.systemPeak = systemPeak.exchange(0.0f);
    m.voicePeak = voicePeak.exchange(0.0f);
    m.rigSendPeak = rigSendPeak.exchange(0.0f);
    m.sendPeak = sendPeak.exchange(0.0f);
    m.channelCount = procId != 0 ? routing_.peakChannels : 0;
    for (int32_t c = 0; c < 8; ++c)
        m.channelPeaks[c] = channelPeaks[c].exchange(0.0f);
    return m;
}

vn_tuner_reading Engine::tunerReading() {
    // While a tuner microphone is listening it takes precedence over the instrument input.
    return listening() ? listenTuner.analyze() : inputTuner.analyze();
}

void Engine::setTunerRange(double lowHz, double highHz) {
    // Both tuners get the range, so changing between microphone and instrument keeps it.
    inputTuner.setRange(lowHz, highHz);
    listenTuner.setRange(lowHz, highHz);
}

} // namespace vn

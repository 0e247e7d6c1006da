/*
 * Plays the part of a machine's audio hardware in memory: devices, aggregates joined from them,
 * and IO threads that run a client's callback at the pace of a simulated clock. Control calls
 * change tables of nodes, streams and IOs under one mutex; an IO goes through create, start, stop
 * and destroy, and start fixes its buffer layout before its thread exists. Each round of that
 * thread fills the inputs, runs the callback unlocked and routes the outputs to recordings,
 * loopback rings and the output file. Changes that take time, and all news for listeners, go as
 * timed tasks to a single worker thread, which runs them with the task list unlocked.
 */
#include "hal/SimBackend.h"

#include "WavFile.h"
#include "hal/SimWav.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vn::hal {

// A looped signal an input plays.
struct SimBackend::Source {
    std::vector<float> samples; // interleaved
    int32_t channels = 1;
    double rate = 0; // 0 = plays at whatever rate the device runs
    // Whole frames: the setters divide the sample count by the channels, so 7 samples in stereo
    // give 3 frames and the odd sample is not played.
    int64_t frames = 0;

    // The signal at a fractional frame position, with linear interpolation across the loop point.
    float at(double position, int32_t channel) const {
        // An empty signal is silence, and the wrap below must not divide by zero.
        if (frames <= 0) return 0.0f;
        const double f = static_cast<double>(frames);
        // Brings the position into the loop, negative ones too: with 4 frames, 9.5 becomes 9.5 - 2
        // * 4 = 1.5, and -0.5 becomes 3.5.
        position -= std::floor(position / f) * f;
        auto i0 = static_cast<int64_t>(position);
        if (i0 >= frames) i0 = 0;
        const double frac = position - static_cast<double>(i0);
        // The last frame's neighbour is the first one: with 4 frames, position 3.25 mixes three
        // quarters of frame 3 with one quarter of frame 0.
        const int64_t i1 = i0 + 1 < frames ? i0 + 1 : 0;
        // A signal with fewer channels than the device is repeated over them: mono feeds them all,
        // and channel 3 of a stereo signal is its channel 1.
        const int32_t c = channel % channels;
        const float a = samples[static_cast<size_t>(i0 * channels + c)];
        // On a whole position the stored sample comes back unchanged, so a signal at the device's
        // own rate passes bit for bit.
        if (frac == 0.0) return a;
        const float b = samples[static_cast<size_t>(i1 * channels + c)];
        return static_cast<float>(a + (b - a) * frac);
    }
};

// One entry of the device table, a plain device or an aggregate. An aggregate refers to its
// members by id and looks them up on each use, so one that was removed turns up as null instead of
// as a stale pointer.
struct SimBackend::Node {
    ObjectId id = kNoObject;
    SimDevice shape; // for an aggregate: what it shows once it has settled
    bool aggregate = false;
    std::vector<ObjectId> members;     // aggregates: sub-devices in order, the clock first
    bool computerAudio = false;        // aggregates: the last input stream carries the computer's audio
    // False from an aggregate's creation until its settle task runs; meanwhile its channel counts,
    // layouts and stream lists read as empty.
    bool visible = true;               // aggregates: channels shown yet
    // Indexed by the position that addStreams gives each stream, so its order must stay that of
    // the shape's inputs followed by its outputs.
    std::vector<StreamFormat> formats; // aggregates: per stream, inputs first
    std::vector<ObjectId> inStreams, outStreams;
    double rate = 48000;
    int32_t bufferFrames = 512;
    // Null leaves the device to the signal read from the configured file, or to silence when there
    // is none.
    std::shared_ptr<const Source> input;

    // Interleaved, and filled up to recordMax frames; what is played after that is not kept. A
    // recordMax of 0 means not recording.
    std::vector<float> recording;
    int64_t recordMax = 0;

    // Loopback devices: what the outputs played, waiting to come back on the inputs.
    std::vector<float> loop;
    // Running frame counts that are not wrapped; the place in the ring is the count modulo
    // kLoopFrames. Their difference is what waits to be read, from 0 to 65536 frames.
    int64_t loopWrite = 0, loopRead = 0;
    static constexpr int64_t kLoopFrames = 1 << 16;

    int32_t channels(Scope s) const {
        if (!visible) return 0;
        int32_t n = 0;
        for (int32_t c : s == Scope::Input ? shape.inputStreams : shape.outputStreams)
            n += c;
        return n;
    }
};

// One client's callback with its thread. The layout below is built by startIo before the thread
// starts and stays fixed while it runs, which is why ioLoop reads much of it without the mutex.
struct SimBackend::Io {
    IoId id = 0;
    ObjectId device = kNoObject;
    IoFn fn = nullptr;
    void* context = nullptr;
    bool started = false;
    std::thread thread;
    std::atomic<bool> stop{false};
    // Set when the device, or a member of it, goes away, and not taken back: such an IO cannot be
    // started again, but it stays in the table until destroyIo.
    std::atomic<bool> dead{false};
    bool inCallback = false; // under the backend's mutex: a callback has begun and not yet routed its output

    int32_t frames = 0;
    // Also the position in the input signals, so each start plays them from their beginning.
    int64_t frame = 0; // frames played since the start
    // These vectors own the samples; the buffers point into them and the lists point at the
    // buffers. Resizing one while the thread runs would leave the callback with dangling pointers.
    std::vector<std::vector<float>> inData, outData;
    std::vector<Buffer> inBuffers, outBuffers;
    BufferList inList, outList;

    struct Channel {
        // Frame i of the channel is sample offset + i * stride of its stream: channel 1 of a
        // stereo stream has offset 1 and stride 2, so its frame 5 is sample 11.
        int32_t stream, offset, stride; // where it sits in the callback's buffers
        ObjectId member;                // kNoObject = the computer's audio
        // Counted within the member: when a two-channel device is followed by a mono one, the
        // aggregate's channel 2 is channel 0 of the second.
        int32_t memberChannel;
    };
    std::vector<Channel> inputs;
    struct Member {
        ObjectId id;
        int32_t channels;
        std::vector<Channel> where; // its output channels, in order
        // The member's channels gathered from however many streams they lie in; recording,
        // loopback and the output file all take the sound from here.
        std::vector<float> block;   // one buffer of its output, interleaved
    };
    std::vector<Member> outputs; // the first one is the main output
    // Loopback members whose read position moves on once per callback, after all their channels
    // were read.
    std::vector<ObjectId> loopReaders;
};

// The one output file, shared by all IOs. The IO with outputs that started last owns it, and
// blocks of the others are not written. The writer and the owner are guarded by fileMutex_, apart
// from the final close when no thread is left.
struct SimBackend::FileSink {
    std::string path;
    WavFile writer;
    IoId owner = 0;
};

namespace {

// Half a hertz of tolerance either way: a device at 44100 alone takes 44100.4 and refuses 44101.
// An empty list refuses every rate.
bool offers(const std::vector<RateRange>& ranges, double rate) {
    for (const RateRange& r : ranges)
        if (r.minimum - 0.5 <= rate && rate <= r.maximum + 0.5) return true;
    return false;
}

// Each rate becomes a range of zero width, so that offers refuses the rates in between.
std::vector<RateRange> discrete(std::initializer_list<double> rates) {
    std::vector<RateRange> out;
    for (double r : rates)
        out.push_back({r, r});
    return out;
}

} // namespace

// ---- Configuration and the default machine ----

SimConfig SimConfig::fromEnvironment() {
    SimConfig c;
    if (const char* v = std::getenv("FRETVANE_SIM_INPUT")) c.inputPath = v;
    if (const char* v = std::getenv("FRETVANE_SIM_OUTPUT")) c.outputPath = v;
    // Any value other than "fast" turns the fast clock off; an unset variable leaves the default.
    if (const char* v = std::getenv("FRETVANE_SIM_CLOCK")) c.fastClock = std::string(v) == "fast";
    return c;
}

SimDevice SimBackend::audioInterface() {
    SimDevice d;
    d.uid = kInterfaceUid;
    d.name = "Sim Audio Interface";
    // A list of streams by channel count: {2} is one stereo stream, where {1, 1} would be two mono
    // ones.
    d.inputStreams = {2};
    d.outputStreams = {2};
    d.inputNames = {"Inst 1", "Inst 2"};
    d.outputNames = {"Main L", "Main R"};
    d.rates = discrete({44100, 48000, 88200, 96000, 176400, 192000});
    d.bufferRange = {16, 4096};
    d.bufferFrames = 256;
    d.inputLatency = {24, 8, 0};
    d.outputLatency = {32, 16, 0};
    return d;
}

SimDevice SimBackend::microphone() {
    SimDevice d;
    d.uid = kMicrophoneUid;
    d.name = "Sim Microphone";
    d.transport = Transport::BuiltIn;
    d.inputStreams = {1};
    // One continuous range, so 46000 is accepted here although the interface above refuses it.
    d.rates = {{44100, 48000}};
    d.bufferRange = {32, 4096};
    d.inputLatency = {40, 12, 0};
    return d;
}

SimDevice SimBackend::speakers() {
    SimDevice d;
    d.uid = kSpeakersUid;
    d.name = "Sim Speakers";
    d.transport = Transport::BuiltIn;
    d.outputStreams = {2};
    d.outputNames = {"Left", "Right"};
    d.rates = discrete({44100, 48000, 96000});
    d.bufferRange = {32, 4096};
    d.outputLatency = {48, 16, 0};
    return d;
}

SimDevice SimBackend::loopback() {
    SimDevice d;
    d.uid = kLoopbackUid;
    d.name = "Sim Loopback";
    d.transport = Transport::Virtual;
    d.inputStreams = {2};
    d.outputStreams = {2};
    d.rates = {{8000, 192000}};
    // This flag makes routeOutputs keep what is played in a ring and fillInputs read the inputs
    // back from it.
    d.loopback = true;
    return d;
}

SimBackend::SimBackend(SimConfig config) : config_(std::move(config)) {
    if (!config_.inputPath.empty()) {
        WavData wav;
        std::string error;
        if (readWav(config_.inputPath, wav, error)) {
            auto s = std::make_shared<Source>();
            s->channels = wav.channels;
            s->rate = wav.rate;
            // Counted before the samples are moved out of the WAV data on the next line.
            s->frames = static_cast<int64_t>(wav.samples.size()) / wav.channels;
            s->samples = std::move(wav.samples);
            // Becomes the input of each device that has no signal of its own and is not a
            // loopback.
            fileInput_ = std::move(s);
        } else {
            // An unreadable file is reported and leaves those inputs silent; construction goes on.
            std::fprintf(stderr, "fretvane: simulated input %s: %s\n", config_.inputPath.c_str(),
                         error.c_str());
        }
    }
    if (!config_.outputPath.empty()) {
        fileSink_ = std::make_unique<FileSink>();
        // Just the path is kept here: the channel count and rate are known once an IO with outputs
        // starts, and startIo opens the file then.
        fileSink_->path = config_.outputPath;
    }
    if (config_.defaultDevices) {
        std::lock_guard lock(mutex_);
        for (SimDevice d : {audioInterface(), microphone(), speakers(), loopback()}) {
            auto n = std::make_unique<Node>();
            n->id = newId();
            n->shape = std::move(d);
            n->rate = n->shape.rate;
            n->bufferFrames = n->shape.bufferFrames;
            addStreams(*n);
            // The built-in pair become the defaults, not the interface that comes first in the
            // list.
            if (n->shape.uid == kMicrophoneUid) defaultInput_ = n->id;
            if (n->shape.uid == kSpeakersUid) defaultOutput_ = n->id;
            // std::move is a mere cast here: the pointer is emptied inside the assignment, after
            // its id was read for the key.
            nodes_[n->id] = std::move(n);
        }
    }
    // Started last, when the tables the tasks work on are filled.
    worker_ = std::thread([this] { workerLoop(); });
}

SimBackend::~SimBackend() {
    // The IOs are collected under the mutex but stopped after it is released: each IO thread takes
    // it twice a period, so joining one while holding it would wait forever.
    std::vector<Io*> running;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, io] : ios_)
            running.push_back(io.get());
    }
    for (Io* io : running)
        stopIoThread(*io);
    {
        std::lock_guard lock(taskMutex_);
        // Set under the lock so that the worker cannot miss it between its test and its wait.
        // Tasks still in the list are dropped, not run. The IO threads are already joined at this
        // point, since they may post an overload until their last round.
        quit_ = true;
    }
    taskCv_.notify_all();
    worker_.join();
    if (fileSink_) fileSink_->writer.close();
}

// ---- Object table (callers hold mutex_) ----

SimBackend::Node* SimBackend::node(ObjectId id) {
    // Null for an id that is unknown or gone. The result may be used while mutex_ stays held;
    // after that another call can erase the node.
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
}

SimBackend::Node* SimBackend::nodeByUid(const std::string& uid) {
    // The search goes on after a match, so if two devices share a uid the last one in the table's
    // order is taken.
    Node* found = nullptr;
    for (auto& [id, n] : nodes_)
        if (n->shape.uid == uid) found = n.get();
    return found;
}

void SimBackend::addStreams(Node& n) {
    // The count runs on from inputs to outputs: with one stream each way, the input has index 0
    // and the output index 1. streamFormat relies on this order.
    int32_t index = 0;
    for (size_t i = 0; i < n.shape.inputStreams.size(); ++i) {
        const ObjectId s = newId();
        n.inStreams.push_back(s);
        streams_[s] = {n.id, index++};
    }
    for (size_t i = 0; i < n.shape.outputStreams.size(); ++i) {
        const ObjectId s = newId();
        n.outStreams.push_back(s);
        streams_[s] = {n.id, index++};
    }
}

bool SimBackend::takeFailure(Op op, Status* status) {
    auto it = failures_.find(op);
    // A planned failure is used up by the first call of its kind, and later calls work again. The
    // callers ask before they check their arguments, so even an invalid call consumes it.
    if (it == failures_.end()) return false;
    *status = it->second;
    failures_.erase(it);
    return true;
}

std::vector<ObjectId> SimBackend::aggregatesHolding(ObjectId device) {
    std::vector<ObjectId> out;
    for (auto& [id, n] : nodes_)
        if (n->aggregate && std::find(n->members.begin(), n->members.end(), device) != n->members.end())
            out.push_back(id);
    return out;
}

void SimBackend::markIoDead(ObjectId device) {
    // Merely raises the flag: the thread leaves its loop when it next looks, and stopIo still has
    // to join it.
    for (auto& [id, io] : ios_)
        if (io->device == device) io->dead = true;
}

// ---- Reading devices ----

std::vector<ObjectId> SimBackend::devices() {
    std::lock_guard lock(mutex_);
    // An aggregate is listed from its creation, before its channels show.
    std::vector<ObjectId> out;
    for (auto& [id, n] : nodes_)
        out.push_back(id);
    return out;
}

ObjectId SimBackend::defaultDevice(Scope scope) {
    std::lock_guard lock(mutex_);
    const ObjectId id = scope == Scope::Input ? defaultInput_ : defaultOutput_;
    // A stored default that no longer names a device is reported as none.
    return node(id) ? id : kNoObject;
}

std::string SimBackend::uid(ObjectId device) {
    std::lock_guard lock(mutex_);
    const Node* n = node(device);
    return n ? n->shape.uid : std::string();
}

std::string SimBackend::name(ObjectId device) {
    std::lock_guard lock(mutex_);
    const Node* n = node(device);
    return n ? n->shape.name : std::string();
}

Transport SimBackend::transport(ObjectId device) {
    std::lock_guard lock(mutex_);
    const Node* n = node(device);
    return n ? n->shape.transport : Transport::Other;
}

std::vector<int32_t> SimBackend::channelLayout(ObjectId device, Scope scope) {
    std::lock_guard lock(mutex_);
    const Node* n = node(device);
    if (!n || !n->visible) return {};
    return scope == Scope::Input ? n->shape.inputStreams : n->shape.outputStreams;
}

std::string SimBackend::channelName(ObjectId device, Scope scope, int32_t channel) {
    std::lock_guard lock(mutex_);
    const Node* n = node(device);
    // The bound comes from the visible channels, so a settling aggregate has no names to give.
    if (!n || channel < 0 || channel >= n->channels(scope)) return {};
    const auto& names = scope == Scope::Input ? n->shape.inputNames : n->shape.outputNames;
    // The list of names may be shorter than the channels; a channel without one gives an empty
    // string.
    return static_cast<size_t>(channel) < names.size() ? names[static_cast<size_t>(channel)] : std::string();
}

std::optional<double> SimBackend::nominalRate(ObjectId device) {
    std::lock_guard lock(mutex_);
    const Node* n = node(device);
    // No value stands both for an unknown device and for one whose shape says that its rate cannot
    // be read.
    if (!n || !n->shape.rateReadable) return std::nullopt;
    return n->rate;
}

std::vector<RateRange> SimBackend::availableRates(ObjectId device) {
    std::lock_guard lock(mutex_);
    const Node* n = node(device);
    return n ? n->shape.rates : std::vector<RateRange>{};
}

FrameRange SimBackend::bufferFrameRange(ObjectId device) {
    std::lock_guard lock(mutex_);
    const Node* n = node(device);
    return n ? n->shape.bufferRange : FrameRange{};
}

Status SimBackend::setBufferFrames(ObjectId device, int32_t frames) {
    std::lock_guard lock(mutex_);
    Node* n = node(device);
    if (!n) return Status::NoObject;
    if (frames < n->shape.bufferRange.minimum || frames > n->shape.bufferRange.maximum)
        return Status::Unsupported;
    // A running IO keeps the size it copied when it started; the new one applies from its next
    // start. On an aggregate the members' own sizes stay as they are.
    n->bufferFrames = frames;
    return Status::Ok;
}

std::optional<int32_t> SimBackend::bufferFrames(ObjectId device) {
    std::lock_guard lock(mutex_);
    const Node* n = node(device);
    if (!n) return std::nullopt;
    return n->bufferFrames;
}

std::vector<ObjectId> SimBackend::streams(ObjectId device, Scope scope) {
    std::lock_guard lock(mutex_);
    const Node* n = node(device);
    if (!n || !n->visible) return {};
    return scope == Scope::Input ? n->inStreams : n->outStreams;
}

std::optional<StreamFormat> SimBackend::streamFormat(ObjectId stream) {
    std::lock_guard lock(mutex_);
    auto it = streams_.find(stream);
    if (it == streams_.end()) return std::nullopt;
    const Node* n = node(it->second.first);
    if (!n) return std::nullopt;
    const auto index = static_cast<size_t>(it->second.second);
    const size_t inputs = n->shape.inputStreams.size();
    // A plain device has one format for all its streams, while an aggregate keeps the one that
    // each stream had on its member.
    StreamFormat f = n->aggregate ? n->formats[index] : n->shape.format;
    // The channel count comes from the shape: with inputs {2, 1} and one output stream, index 2 is
    // past the two inputs and means output 0.
    f.channels = index < inputs ? n->shape.inputStreams[index] : n->shape.outputStreams[index - inputs];
    return f;
}

Latency SimBackend::latency(ObjectId device, Scope scope) {
    std::lock_guard lock(mutex_);
    const Node* n = node(device);
    if (!n) return {};
    if (!n->aggregate) return scope == Scope::Input ? n->shape.inputLatency : n->shape.outputLatency;
    // An aggregate waits for its slowest member; its first stream is its first member's.
    Latency out;
    bool first = true;
    for (ObjectId m : n->members) {
        const Node* d = node(m);
        // A member that is gone, or has no channels in this direction, neither adds latency nor
        // counts as the first.
        if (!d || d->channels(scope) == 0) continue;
        const Latency& l = scope == Scope::Input ? d->shape.inputLatency : d->shape.outputLatency;
        // The maxima are taken field by field, so the device part can come from one member and the
        // safety offset from another.
        out.device = std::max(out.device, l.device);
        out.safetyOffset = std::max(out.safetyOffset, l.safetyOffset);
        if (first) out.firstStream = l.firstStream;
        first = false;
    }
    return out;
}

// ---- Rates ----

Status SimBackend::setNominalRate(ObjectId device, double rate) {
    std::lock_guard lock(mutex_);
    Status failure;
    if (takeFailure(Op::SetRate, &failure)) return failure;
    Node* n = node(device);
    if (!n) return Status::NoObject;
    if (!std::isfinite(rate) || !offers(n->shape.rates, rate)) return Status::Unsupported;
    // The device takes a moment to move, as a real clock does.
    post(Clock::now() + config_.rateSettle, [this, device, rate] {
        // Collected under the mutex and delivered after it is released, because a listener that
        // calls back into the backend would otherwise block on it.
        std::vector<std::pair<ObjectId, std::vector<Event>>> events;
        {
            std::lock_guard lock(mutex_);
            Node* n = node(device);
            // The device may have been removed while the change was pending; then nothing happens
            // and no event goes out.
            if (!n) return;
            std::vector<Node*> moved{n};
            // An aggregate takes along the members that offer the rate and leaves the others where
            // they are. In the other direction, a device moves those aggregates that have it as
            // their clock, which is the first member.
            if (n->aggregate) {
                for (ObjectId m : n->members)
                    if (Node* d = node(m); d && offers(d->shape.rates, rate)) moved.push_back(d);
            } else {
                for (ObjectId a : aggregatesHolding(device))
                    if (Node* g = node(a); g->members.front() == device) moved.push_back(g);
            }
            for (Node* d : moved) {
                // What already runs at the rate is left out, so its listeners hear of no change.
                if (d->rate == rate) continue;
                d->rate = rate;
                events.push_back({d->id, {Event::NominalRate}});
            }
        }
        for (auto& [object, list] : events)
            deliver(object, list);
    });
    return Status::Ok;
}

bool SimBackend::moveRate(const std::string& uid, double rate, bool announceIt) {
    // The rate moves at once, as if someone turned it at the device: no settling time and no check
    // against the offered rates. Aggregates follow if this device is their clock. Without
    // announceIt the listeners are not told, and the change shows when the rate is next read.
    std::vector<ObjectId> changed;
    {
        std::lock_guard lock(mutex_);
        Node* n = nodeByUid(uid);
        if (!n) return false;
        n->rate = rate;
        changed.push_back(n->id);
        for (ObjectId a : aggregatesHolding(n->id)) {
            Node* g = node(a);
            if (g->members.front() != n->id) continue;
            g->rate = rate;
            changed.push_back(a);
        }
    }
    if (announceIt)
        for (ObjectId id : changed)
            announce(id, {Event::NominalRate});
    return true;
}

// ---- Aggregates ----

Status SimBackend::createAggregate(const AggregateDescription& description, ObjectId* out) {
    ObjectId id;
    {
        std::lock_guard lock(mutex_);
        Status failure;
        if (takeFailure(Op::CreateAggregate, &failure)) return failure;
        auto g = std::make_unique<Node>();
        g->aggregate = true;
        g->visible = false;
        g->shape.uid = description.uid;
        g->shape.name = description.name;
        g->shape.transport = Transport::Other;
        for (const auto& m : description.members) {
            Node* d = nodeByUid(m.uid);
            // Aggregates are passed over as well, so a member is always a plain device and the
            // lookups need not go deeper.
            if (!d || d->aggregate) continue; // a missing sub-device is left out
            g->members.push_back(d->id);
        }
        // Later code takes members.front() without a check, so an aggregate without members must
        // not get into the table.
        if (g->members.empty()) return Status::BadArgument;
        // The clock is the first member that was found: if the first one listed is missing, the
        // second takes its place and its rates and buffer range apply.
        const Node* clock = node(g->members.front());
        g->shape.rates = clock->shape.rates;
        g->shape.bufferRange = clock->shape.bufferRange;
        g->rate = clock->rate;
        g->bufferFrames = clock->bufferFrames;
        // Held apart until all inputs are known, since the formats go inputs first. Two duplex
        // members give in A, in B, out A, out B, not A's pair before B's.
        std::vector<StreamFormat> outFormats;
        for (ObjectId m : g->members) {
            const Node* d = node(m);
            auto names = [](const std::vector<std::string>& from, int32_t count,
                            std::vector<std::string>& to) {
                // Pads with blanks up to the channel count: without them, a stereo member with no
                // names would let the next member's names slide down by two channels.
                for (int32_t c = 0; c < count; ++c)
                    to.push_back(static_cast<size_t>(c) < from.size() ? from[static_cast<size_t>(c)] : "");
            };
            names(d->shape.inputNames, d->channels(Scope::Input), g->shape.inputNames);
            names(d->shape.outputNames, d->channels(Scope::Output), g->shape.outputNames);
            for (int32_t c : d->shape.inputStreams) {
                g->shape.inputStreams.push_back(c);
                g->formats.push_back(d->shape.format);
            }
            for (int32_t c : d->shape.outputStreams) {
                g->shape.outputStreams.push_back(c);
                outFormats.push_back(d->shape.format);
            }
        }
        // The computer's audio is what the default output plays; joined with that very device it would
        // carry the rig's own output back in, so it offers nothing then.
        if (description.computerAudioUid == kComputerAudioUid &&
            std::find(g->members.begin(), g->members.end(), defaultOutput_) == g->members.end()) {
            // Adds one stereo stream behind those of the members. startIo wires the members first
            // and gives this stream the two channels that remain.
            g->computerAudio = true;
            g->shape.inputStreams.push_back(2);
            g->formats.push_back(StreamFormat{});
            g->shape.inputNames.insert(g->shape.inputNames.end(), {"", ""});
        }
        g->formats.insert(g->formats.end(), outFormats.begin(), outFormats.end());
        id = g->id = newId();
        addStreams(*g);
        nodes_[id] = std::move(g);
    }
    post(Clock::now() + config_.aggregateSettle, [this, id] {
        std::lock_guard lock(mutex_);
        // Looked up by id because the aggregate may have been destroyed before it settled.
        if (Node* g = node(id)) g->visible = true;
    });
    // Sent without waiting for the settle task: a listener that reads the layout before that task
    // has run finds no channels.
    announce(kSystemObject, {Event::DeviceList});
    *out = id;
    return Status::Ok;
}

Status SimBackend::destroyAggregate(ObjectId aggregate) {
    {
        std::lock_guard lock(mutex_);
        Node* g = node(aggregate);
        // A plain device is refused here too; it leaves through removeDevice.
        if (!g || !g->aggregate) return Status::NoObject;
        // IOs on the aggregate stay in the table as dead ones, to be stopped and destroyed by
        // their ids as usual.
        markIoDead(aggregate);
        for (ObjectId s : g->inStreams)
            streams_.erase(s);
        for (ObjectId s : g->outStreams)
            streams_.erase(s);
        nodes_.erase(aggregate);
    }
    announce(kSystemObject, {Event::DeviceList});
    return Status::Ok;
}

// ---- IO ----

Status SimBackend::createIo(ObjectId device, IoFn fn, void* context, IoId* out) {
    std::lock_guard lock(mutex_);
    Status failure;
    if (takeFailure(Op::CreateIo, &failure)) return failure;
    if (!node(device)) return Status::NoObject;
    if (!fn) return Status::BadArgument;
    // Held by pointer, so that the thread and startIo can keep the address while other IOs enter
    // or leave the table.
    auto io = std::make_unique<Io>();
    io->id = nextIo_++;
    io->device = device;
    io->fn = fn;
    io->context = context;
    *out = io->id;
    ios_[io->id] = std::move(io);
    return Status::Ok;
}

Status SimBackend::startIo(IoId id) {
    Io* io;
    bool hasOutputs;
    double rate;
    {
        std::lock_guard lock(mutex_);
        Status failure;
        if (takeFailure(Op::StartIo, &failure)) return failure;
        auto it = ios_.find(id);
        if (it == ios_.end()) return Status::NoObject;
        io = it->second.get();
        // Starting a running IO changes nothing; laying out its buffers again would pull them from
        // under the thread.
        if (io->started) return Status::Ok;
        Node* n = node(io->device);
        if (!n || io->dead) return Status::NotRunning;

        // Lay out the callback's buffers and where each channel comes from and goes to.
        io->frames = n->bufferFrames;
        io->frame = 0;
        io->inputs.clear();
        io->outputs.clear();
        io->loopReaders.clear();
        io->inData.clear();
        io->outData.clear();
        // A plain device is treated as its own single member, so the wiring below serves both
        // kinds.
        const std::vector<ObjectId> members = n->aggregate ? n->members : std::vector<ObjectId>{n->id};
        auto buffers = [&](const std::vector<int32_t>& layout, std::vector<std::vector<float>>& data,
                           std::vector<Buffer>& list) {
            // One entry per channel, in stream order: a layout of {2, 1} gives (stream 0, offset
            // 0, stride 2), (0, 1, 2) and (1, 0, 1). The member is filled in further down.
            std::vector<Io::Channel> flat;
            data.assign(layout.size(), {});
            list.assign(layout.size(), {});
            for (size_t s = 0; s < layout.size(); ++s) {
                data[s].assign(static_cast<size_t>(layout[s]) * static_cast<size_t>(io->frames), 0.0f);
                // The vector already has its final size, so the pointer holds until the next
                // start.
                list[s] = {data[s].data(), layout[s]};
                for (int32_t c = 0; c < layout[s]; ++c)
                    flat.push_back({static_cast<int32_t>(s), c, layout[s], kNoObject, 0});
            }
            return flat;
        };
        // An aggregate that has not settled gets no buffers, and since the layout is fixed here,
        // an IO started that early has to be stopped and started again to see its channels.
        const auto inLayout = n->visible ? n->shape.inputStreams : std::vector<int32_t>{};
        const auto outLayout = n->visible ? n->shape.outputStreams : std::vector<int32_t>{};
        auto inFlat = buffers(inLayout, io->inData, io->inBuffers);
        auto outFlat = buffers(outLayout, io->outData, io->outBuffers);
        // Both run on from member to member, in the same order in which createAggregate joined the
        // streams.
        size_t in = 0, out = 0;
        for (ObjectId m : members) {
            const Node* d = node(m);
            const int32_t ins = d ? d->channels(Scope::Input) : 0;
            const int32_t outs = d ? d->channels(Scope::Output) : 0;
            for (int32_t c = 0; c < ins && in < inFlat.size(); ++c, ++in) {
                inFlat[in].member = m;
                inFlat[in].memberChannel = c;
                io->inputs.push_back(inFlat[in]);
            }
            if (ins > 0 && d->shape.loopback) io->loopReaders.push_back(m);
            if (outs > 0) {
                Io::Member member{m, outs, {}, {}};
                for (int32_t c = 0; c < outs && out < outFlat.size(); ++c, ++out) {
                    outFlat[out].member = m;
                    outFlat[out].memberChannel = c;
                    member.where.push_back(outFlat[out]);
                }
                member.block.assign(static_cast<size_t>(outs) * static_cast<size_t>(io->frames), 0.0f);
                io->outputs.push_back(std::move(member));
            }
        }
        // These entries keep kNoObject as their member, which is how fillInputs knows the
        // computer's audio.
        if (n->computerAudio)
            for (int32_t c = 0; c < 2 && in < inFlat.size(); ++c, ++in) {
                inFlat[in].memberChannel = c;
                io->inputs.push_back(inFlat[in]);
            }
        io->inList = {io->inBuffers.data(), static_cast<int32_t>(io->inBuffers.size())};
        io->outList = {io->outBuffers.data(), static_cast<int32_t>(io->outBuffers.size())};
        hasOutputs = !io->outputs.empty();
        rate = n->rate > 0 ? n->rate : 48000;
        // Cleared before the thread exists: left over from the last stop, it would end the new
        // thread before its first callback.
        io->stop = false;
        io->started = true;
    }
    // mutex_ has been released by now, so no other IO thread waits for it while the file is
    // opened.
    if (fileSink_ && hasOutputs) {
        std::lock_guard lock(fileMutex_);
        const int32_t channels = io->outputs.front().channels;
        WavFile& w = fileSink_->writer;
        // A file that is open with the same channels and rate is carried on, so stopping and
        // starting adds to it; a different shape opens the path anew.
        if (!w.isOpen() || w.channels() != channels || w.rate() != rate) {
            if (!w.open(fileSink_->path, channels, rate, WavFile::Encoding::Float32))
                std::fprintf(stderr, "fretvane: simulated output %s: cannot write the file\n",
                             fileSink_->path.c_str());
        }
        // Taken over from any earlier IO, whose blocks are skipped from then on.
        fileSink_->owner = io->id;
    }
    // Last of all, since the thread reads the layout without a lock.
    io->thread = std::thread([this, io] { ioLoop(io); });
    return Status::Ok;
}

void SimBackend::stopIoThread(Io& io) {
    if (!io.started) return;
    // Callers must not hold mutex_: the thread may need it to finish its round, and the join waits
    // for that round.
    io.stop = true;
    if (io.thread.joinable()) io.thread.join();
    io.started = false;
    if (fileSink_) {
        std::lock_guard lock(fileMutex_);
        // The header is brought up to date but the file stays open for the next start; the
        // destructor closes it.
        if (fileSink_->owner == io.id) fileSink_->writer.updateHeader();
    }
}

Status SimBackend::stopIo(IoId id) {
    Io* io;
    {
        std::lock_guard lock(mutex_);
        auto it = ios_.find(id);
        if (it == ios_.end()) return Status::NoObject;
        io = it->second.get();
    }
    // Only the control thread starts, stops and destroys an IO, so it cannot vanish meanwhile.
    stopIoThread(*io);
    return Status::Ok;
}

Status SimBackend::destroyIo(IoId id) {
    // Joins the thread first, because the Io it works on is freed below.
    const Status s = stopIo(id);
    if (!ok(s)) return s;
    std::lock_guard lock(mutex_);
    ios_.erase(id);
    return Status::Ok;
}

void SimBackend::fillInputs(Io& io, int32_t frames) {
    const Node* device = node(io.device);
    const double rate = device ? device->rate : 48000;
    for (const Io::Channel& ch : io.inputs) {
        // The channel's first sample; the following ones lie a stride apart between those of its
        // neighbours.
        float* dst = io.inData[static_cast<size_t>(ch.stream)].data() + ch.offset;
        const Node* member = ch.member == kNoObject ? nullptr : node(ch.member);
        if (member && member->shape.loopback) {
            // What has not been played yet is silence at the end of the buffer: with 300 frames
            // waiting and buffers of 256, the first gets 256 and the next 44 frames and 212 zeros.
            // It is also 0 until the first write, so the ring is not touched before it is
            // allocated.
            const int64_t available = std::min<int64_t>(member->loopWrite - member->loopRead, frames);
            const int32_t channels = member->channels(Scope::Output);
            for (int32_t i = 0; i < frames; ++i) {
                float v = 0.0f;
                // The ring is laid out by output channels; an input channel beyond them has
                // nothing to read and stays silent.
                if (i < available && ch.memberChannel < channels) {
                    const int64_t at = (member->loopRead + i) % Node::kLoopFrames;
                    v = member->loop[static_cast<size_t>(at * channels + ch.memberChannel)];
                }
                dst[static_cast<size_t>(i) * static_cast<size_t>(ch.stride)] = v;
            }
            continue;
        }
        // The computer's audio for a channel without a member, else the member's own signal, else
        // the file shared by all.
        const Source* src = ch.member == kNoObject    ? computerAudio_.get()
                            : member && member->input ? member->input.get()
                                                      : fileInput_.get();
        if (!src) {
            for (int32_t i = 0; i < frames; ++i)
                dst[static_cast<size_t>(i) * static_cast<size_t>(ch.stride)] = 0;
            continue;
        }
        // Signal frames per device frame: 44100 on a device at 48000 gives 0.91875, so device
        // frame 480 plays position 441. A source without a rate moves one frame at a time.
        const double step = src->rate > 0 ? src->rate / rate : 1.0;
        for (int32_t i = 0; i < frames; ++i)
            dst[static_cast<size_t>(i) * static_cast<size_t>(ch.stride)] =
                src->at(static_cast<double>(io.frame + i) * step, ch.memberChannel);
    }
    // Moved on after the loop above, once per device: moving inside it would make the second
    // channel read later frames than the first.
    for (ObjectId m : io.loopReaders) {
        Node* member = node(m);
        if (member) member->loopRead += std::min<int64_t>(member->loopWrite - member->loopRead, frames);
    }
}

void SimBackend::routeOutputs(Io& io, int32_t frames) {
    for (Io::Member& m : io.outputs) {
        for (const Io::Channel& ch : m.where) {
            const float* src = io.outData[static_cast<size_t>(ch.stream)].data() + ch.offset;
            for (int32_t i = 0; i < frames; ++i)
                m.block[static_cast<size_t>(i * m.channels + ch.memberChannel)] =
                    src[static_cast<size_t>(i) * static_cast<size_t>(ch.stride)];
        }
        Node* d = node(m.id);
        // The block is complete even when the member is gone, since the output file still takes it
        // from there.
        if (!d) continue;
        if (d->recordMax > 0) {
            const int64_t have = static_cast<int64_t>(d->recording.size()) / m.channels;
            // Fills up to the limit exactly: with 896 of 1000 frames recorded, a buffer of 256
            // adds 104 and later ones nothing.
            const int64_t take = std::min<int64_t>(frames, d->recordMax - have);
            if (take > 0)
                d->recording.insert(d->recording.end(), m.block.begin(), m.block.begin() + take * m.channels);
        }
        if (d->shape.loopback) {
            // Allocated at the first write, when the channel count is at hand: 65536 stereo frames
            // are 131072 samples.
            if (d->loop.empty()) d->loop.assign(static_cast<size_t>(Node::kLoopFrames * m.channels), 0.0f);
            for (int32_t i = 0; i < frames; ++i) {
                const int64_t at = (d->loopWrite + i) % Node::kLoopFrames;
                std::copy_n(m.block.begin() + i * m.channels, m.channels, d->loop.begin() + at * m.channels);
            }
            d->loopWrite += frames;
            // When nobody reads fast enough, the reader is pushed on to the oldest frame not yet
            // overwritten, so no more than one ring is ever waiting.
            d->loopRead = std::max(d->loopRead, d->loopWrite - Node::kLoopFrames);
        }
    }
}

void SimBackend::ioLoop(Io* io) {
    // The deadline is an absolute time carried from round to round, so a late wake-up is made up
    // for in the next sleep and does not add to the drift.
    auto next = Clock::now();
    while (!io->stop) {
        double rate;
        {
            std::lock_guard lock(mutex_);
            const Node* n = node(io->device);
            if (!n || io->dead) break; // the device died: no more callbacks
            // Read again in each round, so the pace follows a rate change while running.
            rate = n->rate > 0 ? n->rate : 48000;
            fillInputs(*io, io->frames);
            // Set in the same locked step as the check for death, so removeDevice either sees the
            // callback under way or stops it from beginning.
            io->inCallback = true;
        }
        // Cleared first, so a callback that leaves a buffer alone plays silence and not its last
        // period again.
        for (auto& b : io->outData)
            std::fill(b.begin(), b.end(), 0.0f);
        const auto t0 = Clock::now();
        // Run without the mutex, so the callback may call the backend and a slow one holds up no
        // other thread. A side without buffers is passed as null.
        io->fn(io->context, io->inputs.empty() ? nullptr : &io->inList,
               io->outBuffers.empty() ? nullptr : &io->outList, io->frames);
        const auto t1 = Clock::now();
        {
            std::lock_guard lock(mutex_);
            routeOutputs(*io, io->frames);
            // Cleared after the routing, so whoever waits for it also finds the last output
            // recorded.
            io->inCallback = false;
        }
        if (fileSink_ && !io->outputs.empty()) {
            std::lock_guard lock(fileMutex_);
            // The main output alone goes to the file; startIo opened it with this member's channel
            // count.
            if (fileSink_->owner == io->id)
                fileSink_->writer.write(io->outputs.front().block.data(), io->frames);
        }
        io->frame += io->frames;
        // For instance 256 frames at 48000 last 5.33 ms, or about 53 microseconds on the fast
        // clock below.
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(io->frames / rate));
        if (config_.fastClock) {
            // As fast as it goes, but no faster than a hundred times the device's pace: what the IO hands
            // to other threads (a recording's writer, say) is taken at their own pace, as beside hardware,
            // however little the callback costs.
            constexpr int kSpeedUp = 100;
            next += period / kSpeedUp;
            if (const auto now = Clock::now(); now < next) {
                std::this_thread::sleep_until(next);
            } else {
                // Being late is forgiven rather than caught up with a burst of callbacks.
                next = now;
                std::this_thread::yield();
            }
            // The overload check below is skipped, so the fast clock announces none of its own.
            continue;
        }
        next += period;
        const auto now = Clock::now();
        // Two ways to be late: the callback alone took longer than a period, or the round ended
        // over a period past its deadline, as after a long stall elsewhere.
        if (t1 - t0 > period || now > next + period) {
            announce(io->device, {Event::Overload}); // the buffer was not ready in time
            // Time already lost is dropped; otherwise the following callbacks would run back to
            // back until the clock had caught up.
            if (now > next) next = now;
        }
        std::this_thread::sleep_until(next);
    }
}

// ---- Listeners and the notification thread ----

Status SimBackend::addListener(ObjectId object, Event event, ListenerFn fn, void* context) {
    std::lock_guard lock(mutex_);
    if (!fn) return Status::BadArgument;
    // The system object has no node of its own, so it passes without a lookup.
    if (object != kSystemObject && !node(object)) return Status::NoObject;
    return listeners_.add(object, event, fn, context);
}

Status SimBackend::removeListener(ObjectId object, Event event, ListenerFn fn, void* context) {
    // The worker's id goes along because all deliveries run on that thread.
    return listeners_.remove(object, event, fn, context, worker_.get_id());
}

void SimBackend::post(Clock::time_point due, std::function<void()> task) {
    {
        std::lock_guard lock(taskMutex_);
        // The running number settles ties, so tasks due at the same moment run in the order they
        // were posted.
        tasks_.push_back({due, taskOrder_++, std::move(task)});
    }
    // Needed even when the worker is already waiting for a task, since the new one may be due
    // earlier.
    taskCv_.notify_all();
}

void SimBackend::announce(ObjectId object, std::vector<Event> events) {
    // Listeners are called by the worker and not by the announcing thread, so an IO thread
    // reporting an overload does not wait for them.
    post(Clock::now(), [this, object, events = std::move(events)] { deliver(object, events); });
}

void SimBackend::raise(ObjectId object, std::vector<Event> events) {
    announce(object, std::move(events));
}

void SimBackend::deliver(ObjectId object, const std::vector<Event>& events) {
    listeners_.deliver(object, events);
}

void SimBackend::workerLoop() {
    std::unique_lock lock(taskMutex_);
    while (!quit_) {
        if (tasks_.empty()) {
            // Goes back to the loop's test after waking, which covers quitting and a wake-up
            // without cause.
            taskCv_.wait(lock);
            continue;
        }
        auto first = std::min_element(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (const Clock::time_point due = first->due; due > Clock::now()) {
            taskCv_.wait_until(lock, due); // the list may grow meanwhile, so not through `first`
            continue;
        }
        // Taken out and erased before unlocking: once the lock is open, another thread may add a
        // task and invalidate the iterator.
        auto run = std::move(first->run);
        tasks_.erase(first);
        // Tasks run unlocked because they may post in turn, which takes this same mutex.
        lock.unlock();
        run();
        lock.lock();
    }
}

// ---- What a test or a host does to the machine ----

ObjectId SimBackend::addDevice(SimDevice device) {
    ObjectId id;
    {
        std::lock_guard lock(mutex_);
        auto n = std::make_unique<Node>();
        id = n->id = newId();
        n->shape = std::move(device);
        // Rate and buffer size begin at the shape's values and then change on their own, leaving
        // the shape as described.
        n->rate = n->shape.rate;
        n->bufferFrames = n->shape.bufferFrames;
        addStreams(*n);
        nodes_[id] = std::move(n);
    }
    // Unlike an aggregate, the device shows its channels at once. The system's defaults are left
    // alone, even if none is set.
    announce(kSystemObject, {Event::DeviceList});
    return id;
}

bool SimBackend::removeDevice(const std::string& uid) {
    std::vector<ObjectId> dead;
    {
        std::lock_guard lock(mutex_);
        Node* n = nodeByUid(uid);
        if (!n || n->aggregate) return false;
        // Copied because the node is freed below while its id is still needed.
        const ObjectId id = n->id;
        dead.push_back(id);
        // Aggregates with this device stop too, but stay in the table until destroyAggregate;
        // their lookups of the lost member give null.
        for (ObjectId a : aggregatesHolding(id))
            dead.push_back(a);
        for (ObjectId d : dead)
            markIoDead(d);
        for (ObjectId s : n->inStreams)
            streams_.erase(s);
        for (ObjectId s : n->outStreams)
            streams_.erase(s);
        nodes_.erase(id);
        // The system falls back to another device for its defaults.
        for (Scope scope : {Scope::Input, Scope::Output}) {
            ObjectId& def = scope == Scope::Input ? defaultInput_ : defaultOutput_;
            if (def != id) continue;
            // Done after the device has left the table, so it cannot be chosen again. The first
            // plain device with channels in this direction takes over, or none does.
            def = kNoObject;
            for (auto& [other, d] : nodes_)
                if (!d->aggregate && d->channels(scope) > 0) {
                    def = other;
                    break;
                }
        }
    }
    // A callback already under way when the device went finishes first: none runs after the news.
    const auto self = std::this_thread::get_id();
    for (;;) {
        // The mutex is taken anew for each look, since the callback's thread needs it to route its
        // output and clear the flag. The caller's own thread is left out: a callback that removes
        // its device would wait for itself.
        bool busy = false;
        {
            std::lock_guard lock(mutex_);
            for (auto& [ioId, io] : ios_)
                if (io->dead && io->inCallback && io->thread.get_id() != self) busy = true;
        }
        if (!busy) break;
        std::this_thread::yield();
    }
    for (ObjectId d : dead)
        announce(d, {Event::Alive});
    // Posted after the events of the lost devices, so a listener learns that its device is dead
    // before it is told to look at the list.
    announce(kSystemObject, {Event::DeviceList});
    return true;
}

void SimBackend::setDefaultDevice(Scope scope, const std::string& uid) {
    std::lock_guard lock(mutex_);
    // An unknown uid leaves the system without a default in that direction. No event goes out for
    // the change.
    Node* n = nodeByUid(uid);
    (scope == Scope::Input ? defaultInput_ : defaultOutput_) = n ? n->id : kNoObject;
}

void SimBackend::overload(const std::string& uid) {
    // Sends the news alone, for the device and the aggregates holding it; the IO threads keep
    // their timing.
    std::vector<ObjectId> hit;
    {
        std::lock_guard lock(mutex_);
        Node* n = nodeByUid(uid);
        if (!n) return;
        hit.push_back(n->id);
        for (ObjectId a : aggregatesHolding(n->id))
            hit.push_back(a);
    }
    for (ObjectId id : hit)
        announce(id, {Event::Overload});
}

void SimBackend::failNext(Op op, Status status) {
    std::lock_guard lock(mutex_);
    // One failure is held per kind of call, so a second one set before it was used replaces the
    // first.
    failures_[op] = status;
}

void SimBackend::setInput(const std::string& uid, std::vector<float> samples, int32_t channels, double rate) {
    auto s = std::make_shared<Source>();
    // At least one channel, as the frame count divides by it.
    s->channels = std::max(channels, 1);
    s->rate = rate;
    s->frames = static_cast<int64_t>(samples.size()) / s->channels;
    s->samples = std::move(samples);
    // The signal is built before locking and then swapped in whole, so a running IO changes over
    // between two periods. It goes on from its current frame, not from the signal's start. With an
    // unknown uid the signal is discarded.
    std::lock_guard lock(mutex_);
    if (Node* n = nodeByUid(uid)) n->input = std::move(s);
}

void SimBackend::setComputerAudio(std::vector<float> samples, int32_t channels, double rate) {
    auto s = std::make_shared<Source>();
    s->channels = std::max(channels, 1);
    s->rate = rate;
    s->frames = static_cast<int64_t>(samples.size()) / s->channels;
    s->samples = std::move(samples);
    std::lock_guard lock(mutex_);
    // One signal for all aggregates that carry the computer's audio, whether they were created
    // before or after this call.
    computerAudio_ = std::move(s);
}

void SimBackend::recordOutput(const std::string& uid, int64_t maxFrames) {
    std::lock_guard lock(mutex_);
    Node* n = nodeByUid(uid);
    if (!n) return;
    n->recording.clear();
    // Room for the whole recording is set aside now, so that the IO thread does not allocate as it
    // adds: 48000 stereo frames take 96000 samples.
    n->recording.reserve(static_cast<size_t>(std::max<int64_t>(maxFrames, 0) * n->channels(Scope::Output)));
    // Zero or less ends the recording, and what was recorded before is already cleared.
    n->recordMax = maxFrames;
}

std::vector<float> SimBackend::recordedOutput(const std::string& uid) {
    std::lock_guard lock(mutex_);
    Node* n = nodeByUid(uid);
    // A copy made under the mutex, so it can be asked for while the recording goes on.
    return n ? n->recording : std::vector<float>{};
}

int64_t SimBackend::recordedFrames(const std::string& uid) {
    std::lock_guard lock(mutex_);
    Node* n = nodeByUid(uid);
    const int32_t channels = n ? n->channels(Scope::Output) : 0;
    // An unknown uid and a device without outputs both count as 0, which also keeps the division
    // from a zero.
    return channels > 0 ? static_cast<int64_t>(n->recording.size()) / channels : 0;
}

ObjectId SimBackend::find(const std::string& uid) {
    std::lock_guard lock(mutex_);
    Node* n = nodeByUid(uid);
    return n ? n->id : kNoObject;
}

int32_t SimBackend::runningIoCount() {
    std::lock_guard lock(mutex_);
    // An IO whose device died is left out although it still counts as started until stopIo is
    // called.
    int32_t count = 0;
    for (auto& [id, io] : ios_)
        count += io->started && !io->dead ? 1 : 0;
    return count;
}

} // namespace vn::hal

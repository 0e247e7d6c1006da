/*
 * Drives the simulated audio backend through its public calls and checks what callbacks, listeners
 * and recordings receive, then checks the WAV code that feeds and stores its audio. A typical test
 * finds a device, creates and starts an IO, waits for a condition, and stops or destroys the IO
 * before comparing samples. Callbacks and notifications arrive on the backend's threads, so they
 * share atomics or locked vectors with the test thread. Whatever is handed over as a context is
 * declared before the backend, so that it is destroyed after it.
 */
#include "WavFile.h"
#include "hal/SimBackend.h"
#include "hal/SimWav.h"

#include "SimTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vn::hal;
using vn::test::waitFor;
using namespace std::chrono_literals;

// With the fast clock, tests wait for frame counts and not for the time those frames would take to
// play.
SimConfig fastConfig() {
    SimConfig c;
    c.fastClock = true;
    return c;
}

// Plays every input channel straight back out on the output channel of the same number.
struct Through {
    // Atomics, because the IO thread writes them while the test thread polls.
    std::atomic<int64_t> calls{0};
    std::atomic<int32_t> frames{0};
    std::atomic<int32_t> inBuffers{0}, outBuffers{0};

    // Either list may be null, which counts as no buffers and skips the copy. Channels are
    // numbered across all buffers of a side, so the two sides may split them differently.
    static void io(void* context, const BufferList* in, const BufferList* out, int32_t frames) {
        auto* self = static_cast<Through*>(context);
        self->frames = frames;
        self->inBuffers = in ? in->count : 0;
        self->outBuffers = out ? out->count : 0;
        if (in && out) {
            int32_t c = 0;
            for (int32_t b = 0; b < in->count; ++b)
                for (int32_t k = 0; k < in->buffers[b].channels; ++k, ++c) {
                    // Find output channel c by walking the output buffers.
                    int32_t oc = c, ob = 0;
                    // With output buffers of 2 and 4 channels, channel 3 is not in the first: oc
                    // drops to 1 and ob moves to 1, the second channel of the second buffer.
                    while (ob < out->count && oc >= out->buffers[ob].channels)
                        oc -= out->buffers[ob++].channels;
                    // An input channel with no output of its number is dropped. The continue still
                    // advances k and c, so the numbering holds.
                    if (ob == out->count) continue;
                    const Buffer& src = in->buffers[b];
                    const Buffer& dst = out->buffers[ob];
                    for (int32_t i = 0; i < frames; ++i)
                        dst.data[i * dst.channels + oc] = src.data[i * src.channels + k];
                }
        }
        // Counted last, so a test that sees the new count also sees the values this call stored
        // before it.
        ++self->calls;
    }
};

// Keeps one entry per notification, not per event, so tests can check both how many deliveries
// came and what each one bundled.
struct Events {
    std::mutex m;
    std::vector<std::pair<ObjectId, std::vector<Event>>> seen;

    // Runs on the backend's delivering thread. The events are copied into a vector, so the record
    // does not depend on the caller's array.
    static void listen(void* context, ObjectId object, const Event* events, int32_t count) {
        auto* self = static_cast<Events*>(context);
        std::lock_guard lock(self->m);
        self->seen.push_back({object, std::vector<Event>(events, events + count)});
    }
    size_t size() {
        std::lock_guard lock(m);
        return seen.size();
    }
    // Returns a copy made under the lock; a reference would let the caller read while listen
    // appends.
    std::vector<std::pair<ObjectId, std::vector<Event>>> all() {
        std::lock_guard lock(m);
        return seen;
    }
};

// Interleaved, with the second channel twice the first: frame 3 holds 0.003 and 0.006. Swapped or
// shifted channels therefore show up in a comparison.
std::vector<float> ramp(int frames, int channels) {
    std::vector<float> v(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(i * channels + c)] = (c + 1) * 0.001f * (i % 500);
    return v;
}

TEST(SimBackend, InputsPlayTheirSignalAndOutputsAreHeard) {
    Through through; // outlives the backend and its IO thread
    SimBackend sim(fastConfig());
    const ObjectId dev = sim.find(SimBackend::kInterfaceUid);
    const std::vector<float> signal = ramp(1000, 2);
    // The signal is given with a rate of 0, and the exact comparison at the end expects its
    // samples back without conversion.
    sim.setInput(SimBackend::kInterfaceUid, signal, 2, 0);
    sim.recordOutput(SimBackend::kInterfaceUid, 4000);
    // At 100 frames a buffer the 1000-frame signal spans ten callbacks, and the 4000 frames asked
    // for need forty, so joins between buffers and the signal's wrap are both covered.
    ASSERT_EQ(sim.setBufferFrames(dev, 100), Status::Ok);

    IoId io = 0;
    ASSERT_EQ(sim.createIo(dev, &Through::io, &through, &io), Status::Ok);
    ASSERT_EQ(sim.startIo(io), Status::Ok);
    ASSERT_TRUE(waitFor([&] { return sim.recordedFrames(SimBackend::kInterfaceUid) >= 4000; }));
    ASSERT_EQ(sim.stopIo(io), Status::Ok);
    // Read after stopIo has returned. A callback still running or starting later would raise the
    // count during the sleep.
    const int64_t calls = through.calls;
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(through.calls, calls) << "no callback after stop";
    EXPECT_EQ(sim.destroyIo(io), Status::Ok);

    EXPECT_EQ(through.frames, 100);
    EXPECT_EQ(through.inBuffers, 1);
    EXPECT_EQ(through.outBuffers, 1);
    const std::vector<float> heard = sim.recordedOutput(SimBackend::kInterfaceUid);
    ASSERT_EQ(heard.size(), 8000u);
    // The 2000 interleaved samples repeat, so heard[2000] must be signal[0] again: four passes in
    // all.
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], signal[i % signal.size()]) << i;
}

TEST(SimBackend, ASignalAtAnotherRateIsConverted) {
    struct Grab {
        std::mutex m;
        std::vector<float> got;
        static void io(void* c, const BufferList* in, const BufferList*, int32_t frames) {
            auto* g = static_cast<Grab*>(c);
            std::lock_guard lock(g->m);
            // Whole buffers are appended until at least 480 samples are held, so the vector may
            // end up longer; only the first 480 are compared. Copying one float per frame relies
            // on the microphone's buffer having a single channel.
            if (g->got.size() < 480)
                g->got.insert(g->got.end(), in->buffers[0].data, in->buffers[0].data + frames);
        }
        size_t size() {
            std::lock_guard lock(m);
            return got.size();
        }
    } grab;
    SimBackend sim(fastConfig());
    // One cycle of a 1 kHz sine at 24 kHz, played by a device at 48 kHz: 2 kHz worth of frames per cycle.
    std::vector<float> sine(24);
    for (int i = 0; i < 24; ++i)
        sine[static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * M_PI * i / 24));
    sim.setInput(SimBackend::kMicrophoneUid, sine, 1, 24000);
    const ObjectId mic = sim.find(SimBackend::kMicrophoneUid);
    IoId io = 0;
    ASSERT_EQ(sim.createIo(mic, &Grab::io, &grab, &io), Status::Ok);
    ASSERT_EQ(sim.startIo(io), Status::Ok);
    ASSERT_TRUE(waitFor([&] { return grab.size() >= 480; }));
    // The IO is gone before the samples are read below, which is done without the lock.
    sim.destroyIo(io);
    // 24 samples at 24 kHz last 1 ms, or 48 frames at the device's 48 kHz, so 480 frames hold ten
    // cycles. The tolerance leaves room for interpolation: a straight line between neighbouring
    // samples of this sine strays by less than 0.01.
    for (int i = 0; i < 480; ++i)
        EXPECT_NEAR(grab.got[static_cast<size_t>(i)], std::sin(2 * M_PI * 1000 * i / 48000.0), 0.02) << i;
}

TEST(SimBackend, LoopbackReturnsWhatItPlays) {
    // Writes a counter to the outputs and keeps what the inputs bring back.
    struct Echo {
        std::mutex m;
        // Starts at 1 so that the first sample played differs from the silence that comes back
        // before it.
        float next = 1;
        std::vector<float> back;
        static void io(void* c, const BufferList* in, const BufferList* out, int32_t frames) {
            auto* e = static_cast<Echo*>(c);
            std::lock_guard lock(e->m);
            for (int32_t i = 0; i < frames; ++i) {
                // The input is read before the output is written, and only the right channel is
                // kept. The left gets the positive counter and the right the negative, so swapped
                // channels would show as a wrong sign.
                e->back.push_back(in->buffers[0].data[2 * i + 1]);
                out->buffers[0].data[2 * i] = e->next;
                out->buffers[0].data[2 * i + 1] = -e->next;
                e->next += 1;
            }
        }
    } echo;
    SimBackend sim(fastConfig());
    const ObjectId loop = sim.find(SimBackend::kLoopbackUid);
    ASSERT_EQ(sim.setBufferFrames(loop, 64), Status::Ok);
    IoId io = 0;
    ASSERT_EQ(sim.createIo(loop, &Echo::io, &echo, &io), Status::Ok);
    ASSERT_EQ(sim.startIo(io), Status::Ok);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(echo.m);
        return echo.back.size() >= 256;
    }));
    sim.destroyIo(io);
    // One buffer late, the right channel of what was played.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(echo.back[static_cast<size_t>(i)], 0.0f);
    // Sample 64 is the first to return, -(64 - 63) = -1, and sample 255 is -192. A lost or
    // repeated buffer would break the count.
    for (int i = 64; i < 256; ++i)
        EXPECT_EQ(echo.back[static_cast<size_t>(i)], -(i - 63.0f)) << i;
}

TEST(SimBackend, AggregateShowsItsChannelsAfterAMoment) {
    SimConfig config = fastConfig();
    // Long enough for the test to look at the layout before the aggregate has settled.
    config.aggregateSettle = 80ms;
    SimBackend sim(config);
    SimDevice multi;
    multi.uid = "test:multi";
    multi.name = "Multi";
    // Three input channels in two streams, so the layout has to keep the streams apart while the
    // names run on across them.
    multi.inputStreams = {2, 1};
    multi.outputStreams = {4};
    multi.inputNames = {"A", "B", "C"};
    sim.addDevice(multi);

    AggregateDescription desc;
    desc.uid = "agg";
    desc.name = "Joined";
    // The last member names a device that was not added. Creation still has to succeed, and that
    // member adds no channels to the layouts below.
    desc.members = {{SimBackend::kInterfaceUid, false}, {"test:multi", true}, {"test:missing", true}};
    desc.computerAudioUid = SimBackend::kComputerAudioUid;
    ObjectId agg = 0;
    // Taken before the creation, so the time measured includes the whole settling and the lower
    // bound of 80 ms holds.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(sim.createAggregate(desc, &agg), Status::Ok);
    EXPECT_TRUE(sim.channelLayout(agg, Scope::Input).empty()) << "not settled yet";
    ASSERT_TRUE(waitFor([&] { return !sim.channelLayout(agg, Scope::Input).empty(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 80ms);

    // Inputs of the members in order, then the computer's audio; outputs of the members in order.
    EXPECT_EQ(sim.channelLayout(agg, Scope::Input), (std::vector<int32_t>{2, 2, 1, 2}));
    EXPECT_EQ(sim.channelLayout(agg, Scope::Output), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(sim.channelName(agg, Scope::Input, 0), "Inst 1");
    // Channels 0 and 1 belong to the interface and 2 and 3 are A and B, so index 4 is the third
    // name of the second member.
    EXPECT_EQ(sim.channelName(agg, Scope::Input, 4), "C");
    EXPECT_EQ(sim.name(agg), "Joined");
    EXPECT_EQ(sim.uid(agg), "agg");
    EXPECT_EQ(sim.streams(agg, Scope::Input).size(), 4u);
    // Stream 1 is the second member's, whose four outputs stay together in one stream.
    EXPECT_EQ(sim.streamFormat(sim.streams(agg, Scope::Output)[1])->channels, 4);
    EXPECT_EQ(*sim.nominalRate(agg), 48000.0);
    const auto listed = sim.devices();
    EXPECT_NE(std::find(listed.begin(), listed.end(), agg), listed.end());
    EXPECT_EQ(sim.destroyAggregate(agg), Status::Ok);
    // A destroyed aggregate's id no longer names anything, and asking for its uid gives an empty
    // string.
    EXPECT_EQ(sim.uid(agg), "");
}

TEST(SimBackend, ComputerAudioIsWithheldWhereItWouldCarryItsOwnOutput) {
    SimBackend sim(fastConfig());
    AggregateDescription desc;
    desc.uid = "agg";
    desc.members = {{SimBackend::kSpeakersUid, false}, {SimBackend::kInterfaceUid, true}};
    desc.computerAudioUid = SimBackend::kComputerAudioUid;
    ObjectId agg = 0;
    ASSERT_EQ(sim.createAggregate(desc, &agg), Status::Ok);
    // Waits on the outputs, since the inputs are what is being tested: their layout is also empty
    // before settling, and means something only afterwards.
    ASSERT_TRUE(waitFor([&] { return !sim.channelLayout(agg, Scope::Output).empty(); }));
    EXPECT_EQ(sim.channelLayout(agg, Scope::Input), (std::vector<int32_t>{2})) << "no computer audio";
}

TEST(SimBackend, ComputerAudioReachesTheAggregate) {
    struct Tap {
        // Both start at 0, which neither expected value is, so the wait below can end only after a
        // callback has written them.
        std::atomic<float> left{0}, right{0};
        static void io(void* c, const BufferList* in, const BufferList*, int32_t) {
            auto* t = static_cast<Tap*>(c);
            // Buffer 0 is the interface's input; the computer's audio follows as buffer 1, after
            // the members.
            t->left = in->buffers[1].data[0];
            t->right = in->buffers[1].data[1];
        }
    } tap;
    SimBackend sim(fastConfig());
    // A single stereo frame, so the first frame of a callback is enough to recognise both
    // channels.
    sim.setComputerAudio({0.25f, -0.5f}, 2, 0);
    AggregateDescription desc;
    desc.uid = "agg";
    desc.members = {{SimBackend::kInterfaceUid, false}};
    desc.computerAudioUid = SimBackend::kComputerAudioUid;
    ObjectId agg = 0;
    ASSERT_EQ(sim.createAggregate(desc, &agg), Status::Ok);
    // The callback indexes buffer 1 without checking the count, so the IO must not start before
    // both input streams are there.
    ASSERT_TRUE(waitFor([&] { return sim.channelLayout(agg, Scope::Input).size() == 2; }));
    IoId io = 0;
    ASSERT_EQ(sim.createIo(agg, &Tap::io, &tap, &io), Status::Ok);
    ASSERT_EQ(sim.startIo(io), Status::Ok);
    ASSERT_TRUE(waitFor([&] { return tap.left == 0.25f && tap.right == -0.5f; }));
    sim.destroyIo(io);
}

TEST(SimBackend, ARequestedRateTakesAMomentAndIsAnnounced) {
    SimConfig config = fastConfig();
    config.rateSettle = 50ms;
    Events events; // listeners outlive the backend, whose worker may still be delivering
    SimBackend sim(config);
    const ObjectId dev = sim.find(SimBackend::kInterfaceUid);
    ASSERT_EQ(sim.addListener(dev, Event::NominalRate, &Events::listen, &events), Status::Ok);
    // A refused rate must not be announced either: the wait below expects exactly one
    // notification, the one for 96000.
    EXPECT_EQ(sim.setNominalRate(dev, 44000), Status::Unsupported);
    ASSERT_EQ(sim.setNominalRate(dev, 96000), Status::Ok);
    EXPECT_EQ(*sim.nominalRate(dev), 48000.0) << "a clock does not move at once";
    ASSERT_TRUE(waitFor([&] { return *sim.nominalRate(dev) == 96000.0; }));
    // A separate wait, because the worker may deliver the notification after the new rate can
    // already be read.
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
    EXPECT_EQ(events.all()[0].second, std::vector<Event>{Event::NominalRate});

    // Another program moving the rate is announced too, quietly when asked.
    sim.moveRate(SimBackend::kInterfaceUid, 44100, false);
    // Read without waiting: a rate moved from outside takes effect at once and does not go through
    // the 50 ms settling of a request.
    EXPECT_EQ(*sim.nominalRate(dev), 44100.0);
    sim.moveRate(SimBackend::kInterfaceUid, 48000);
    // The second entry belongs to the move back to 48000; the quiet move to 44100 adds none.
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(sim.removeListener(dev, Event::NominalRate, &Events::listen, &events), Status::Ok);
}

TEST(SimBackend, OneNotificationCarriesWhatTheListenerAskedFor) {
    Events events, other; // listeners outlive the backend, whose worker may still be delivering
    SimBackend sim(fastConfig());
    const ObjectId dev = sim.find(SimBackend::kInterfaceUid);
    // Three registrations of the same function and context must still lead to one call, not three.
    for (Event e : {Event::Overload, Event::NominalRate, Event::Alive})
        ASSERT_EQ(sim.addListener(dev, e, &Events::listen, &events), Status::Ok);
    ASSERT_EQ(sim.addListener(dev, Event::Overload, &Events::listen, &other), Status::Ok);
    // The device-list event was not asked for and must be left out. The rest keep the order raised
    // here, not the order in which they were registered.
    sim.raise(dev, {Event::Alive, Event::DeviceList, Event::NominalRate, Event::Overload});
    ASSERT_TRUE(waitFor([&] { return events.size() == 1 && other.size() == 1; }));
    EXPECT_EQ(events.all()[0].first, dev);
    EXPECT_EQ(events.all()[0].second,
              (std::vector<Event>{Event::Alive, Event::NominalRate, Event::Overload}));
    EXPECT_EQ(other.all()[0].second, std::vector<Event>{Event::Overload});

    // A registration is told apart by its context too: removing this one leaves the other Overload
    // listener in place, as the next overload shows.
    ASSERT_EQ(sim.removeListener(dev, Event::Overload, &Events::listen, &other), Status::Ok);
    EXPECT_EQ(sim.removeListener(dev, Event::Overload, &Events::listen, &other), Status::NoObject);
    sim.overload(SimBackend::kInterfaceUid);
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    // The notification that did arrive says nothing about a late one for the removed listener, so
    // a stray gets a moment to turn up.
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(other.size(), 1u) << "a removed listener hears nothing";
}

TEST(SimBackend, UnpluggingStopsTheIoAndIsAnnounced) {
    // Listeners and the IO's context outlive the backend: its worker delivers the device-list events
    // of the plugging below while the test ends.
    Events onDevice, onSystem;
    Through through;
    SimBackend sim(fastConfig());
    const ObjectId dev = sim.find(SimBackend::kInterfaceUid);
    ASSERT_EQ(sim.addListener(dev, Event::Alive, &Events::listen, &onDevice), Status::Ok);
    // A change in the list of devices is announced on the system object, while the device itself
    // reports only its own end.
    ASSERT_EQ(sim.addListener(kSystemObject, Event::DeviceList, &Events::listen, &onSystem), Status::Ok);
    IoId io = 0;
    ASSERT_EQ(sim.createIo(dev, &Through::io, &through, &io), Status::Ok);
    ASSERT_EQ(sim.startIo(io), Status::Ok);
    // Waits until callbacks are flowing, so that the removal hits a running IO and not one that
    // has yet to begin.
    ASSERT_TRUE(waitFor([&] { return through.calls > 10; }));

    ASSERT_TRUE(sim.removeDevice(SimBackend::kInterfaceUid));
    ASSERT_TRUE(waitFor([&] { return onDevice.size() == 1 && onSystem.size() == 1; }));
    EXPECT_EQ(sim.runningIoCount(), 0);
    const int64_t calls = through.calls;
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(through.calls, calls);
    EXPECT_EQ(sim.uid(dev), "");
    EXPECT_FALSE(sim.nominalRate(dev).has_value());
    // The IO's id outlives its device and still has to be destroyed by its owner; only after that
    // is it unknown to startIo.
    EXPECT_EQ(sim.destroyIo(io), Status::Ok);
    EXPECT_EQ(sim.startIo(io), Status::NoObject);

    // Plugged back in, it is a new object; the default output falls back when the speakers go.
    EXPECT_NE(sim.addDevice(SimBackend::audioInterface()), dev);
    ASSERT_TRUE(sim.removeDevice(SimBackend::kSpeakersUid));
    // With the speakers gone, the default output must move to a device still present, here the
    // loopback.
    EXPECT_EQ(sim.uid(sim.defaultDevice(Scope::Output)), SimBackend::kLoopbackUid);
}

TEST(SimBackend, InjectedFailuresHitOnce) {
    Through through;
    SimBackend sim(fastConfig());
    const ObjectId dev = sim.find(SimBackend::kInterfaceUid);
    // A failure is armed for one kind of call and used up by the first such call, so the same call
    // made again goes through.
    sim.failNext(SimBackend::Op::SetRate, Status::Busy);
    EXPECT_EQ(sim.setNominalRate(dev, 44100), Status::Busy);
    EXPECT_EQ(sim.setNominalRate(dev, 48000), Status::Ok);

    AggregateDescription desc;
    desc.uid = "agg";
    desc.members = {{SimBackend::kInterfaceUid, false}};
    ObjectId agg = 0;
    sim.failNext(SimBackend::Op::CreateAggregate, Status::Failed);
    EXPECT_EQ(sim.createAggregate(desc, &agg), Status::Failed);

    IoId io = 0;
    sim.failNext(SimBackend::Op::CreateIo, Status::Busy);
    EXPECT_EQ(sim.createIo(dev, &Through::io, &through, &io), Status::Busy);
    // The retry must succeed, since the start and destroy checks below need a valid io.
    ASSERT_EQ(sim.createIo(dev, &Through::io, &through, &io), Status::Ok);
    // A status made from a bare number has to come back unchanged, not mapped to one of the named
    // values.
    sim.failNext(SimBackend::Op::StartIo, static_cast<Status>(-50));
    EXPECT_EQ(sim.startIo(io), static_cast<Status>(-50));
    // A start that failed must leave nothing counted as running.
    EXPECT_EQ(sim.runningIoCount(), 0);
    EXPECT_EQ(sim.destroyIo(io), Status::Ok);
}

TEST(SimBackend, RealClockKeepsTheDevicePace) {
    Through through;
    SimBackend sim; // real time
    const ObjectId dev = sim.find(SimBackend::kInterfaceUid);
    IoId io = 0;
    ASSERT_EQ(sim.createIo(dev, &Through::io, &through, &io), Status::Ok);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(sim.startIo(io), Status::Ok);
    std::this_thread::sleep_for(200ms);
    // A busy machine can hold the thread back for a while: wait, bounded, for the first few buffers.
    while (through.calls <= 5 && std::chrono::steady_clock::now() - start < 5s)
        std::this_thread::sleep_for(10ms);
    // The calls are counted before the clock is read, so the time measured covers them all even if
    // the thread is held up in between.
    const int64_t calls = through.calls;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    sim.destroyIo(io);
    // 48 kHz in 256-frame buffers is one call per 5.3 ms; a free-running clock would make thousands.
    EXPECT_GT(calls, 5);
    // After 200 ms the limit is 200 / 4 + 10 = 60 calls, where the real pace gives about 37. The
    // constant 10 allows for a burst at the start.
    EXPECT_LT(calls, ms / 4 + 10) << "in " << ms << " ms";
}

TEST(SimBackend, FilesFeedTheInputsAndTakeTheMainOutput) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("fv-sim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "in.wav").string(), out = (dir / "out.wav").string();
    const std::vector<float> tone = vn::test::pluck(110, 48000, 4800);
    {
        // The inner block ends the writer's life before the simulator opens the file.
        vn::WavFile w;
        ASSERT_TRUE(w.open(in, 1, 48000, vn::WavFile::Encoding::Float32));
        w.write(tone.data(), 4800);
    }
    {
        SimConfig config = fastConfig();
        config.inputPath = in;
        config.outputPath = out;
        Through through;
        SimBackend sim(config);
        // The recording only serves to measure progress here; the samples compared later come from
        // the file. 9600 frames are two passes of the 4800-frame tone.
        sim.recordOutput(SimBackend::kInterfaceUid, 9600);
        IoId io = 0;
        const ObjectId dev = sim.find(SimBackend::kInterfaceUid);
        ASSERT_EQ(sim.createIo(dev, &Through::io, &through, &io), Status::Ok);
        ASSERT_EQ(sim.startIo(io), Status::Ok);
        ASSERT_TRUE(waitFor([&] { return sim.recordedFrames(SimBackend::kInterfaceUid) >= 9600; }));
        sim.destroyIo(io);
    }
    WavData played;
    std::string error;
    // Read only after the block above has destroyed the backend, so nothing is writing to the file
    // any more.
    ASSERT_TRUE(readWav(out, played, error)) << error;
    EXPECT_EQ(played.channels, 2);
    EXPECT_EQ(played.rate, 48000);
    // The IO keeps running between the wait and destroyIo, so the file may hold more than the 9600
    // frames waited for.
    ASSERT_GE(played.samples.size(), 2u * 9600);
    // Both input channels play the mono file, looped; the callback sent them straight out.
    for (size_t i = 0; i < 9600; ++i) {
        ASSERT_EQ(played.samples[2 * i], tone[i % 4800]) << i;
        ASSERT_EQ(played.samples[2 * i + 1], tone[i % 4800]) << i;
    }
    std::filesystem::remove_all(dir);
}

// A float file others read without complaint: an 18-byte format chunk and a "fact" chunk with the frames.
TEST(WavFile, FloatFilesCarryTheFormatExtensionAndFrameCount) {
    const auto path =
        std::filesystem::temp_directory_path() / ("fv-wav-" + std::to_string(::getpid()) + ".wav");
    const std::vector<float> frames = {0.5f, -0.5f, 0.25f, -0.25f, 1.0f, -1.0f};
    {
        vn::WavFile w;
        ASSERT_TRUE(w.open(path.string(), 2, 44100, vn::WavFile::Encoding::Float32));
        // The count is in frames, not samples: 3 stereo frames take the 6 floats.
        ASSERT_TRUE(w.write(frames.data(), 3));
    }
    std::vector<unsigned char> bytes(std::filesystem::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    // Reads n bytes at i as a little-endian number, highest byte first: 12 00 00 00 in hex gives
    // 18. It assembles the value itself, so the result does not depend on the machine's byte
    // order.
    auto at = [&](size_t i, int n) {
        uint32_t v = 0;
        for (int k = n - 1; k >= 0; --k)
            v = v << 8 | bytes[i + k];
        return v;
    };
    // 12 bytes of RIFF header, 8 + 18 of format chunk, 8 + 4 of fact chunk and 8 of data header
    // make 58; six floats add 24.
    ASSERT_EQ(bytes.size(), 58u + 24u);
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "fmt ");
    // The RIFF size leaves out its own 8-byte header, so it is 82 - 8 = 74 here.
    EXPECT_EQ(at(4, 4), bytes.size() - 8);
    EXPECT_EQ(at(16, 4), 18u); // format chunk with its extension size
    EXPECT_EQ(at(20, 2), 3u);  // IEEE float
    // The format body starts at byte 20 and its basic fields take 16, so the extension's size sits
    // at 36; it is 0, with no extension bytes following.
    EXPECT_EQ(at(36, 2), 0u);
    EXPECT_EQ(std::string(bytes.begin() + 38, bytes.begin() + 42), "fact");
    EXPECT_EQ(at(46, 4), 3u); // frames
    EXPECT_EQ(std::string(bytes.begin() + 50, bytes.begin() + 54), "data");
    EXPECT_EQ(at(54, 4), 24u);

    WavData read;
    std::string error;
    ASSERT_TRUE(readWav(path.string(), read, error)) << error;
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.rate, 44100);
    EXPECT_EQ(read.samples, frames);
    std::filesystem::remove(path);
}

TEST(SimBackend, ConfiguredFromTheEnvironment) {
    // The environment belongs to the whole process, so the variables set here are cleared again
    // before the test ends and later tests do not inherit them.
    setenv("FRETVANE_SIM_INPUT", "/tmp/in.wav", 1);
    setenv("FRETVANE_SIM_OUTPUT", "/tmp/out.wav", 1);
    setenv("FRETVANE_SIM_CLOCK", "fast", 1);
    SimConfig c = SimConfig::fromEnvironment();
    EXPECT_EQ(c.inputPath, "/tmp/in.wav");
    EXPECT_EQ(c.outputPath, "/tmp/out.wav");
    EXPECT_TRUE(c.fastClock);
    setenv("FRETVANE_SIM_CLOCK", "real", 1);
    unsetenv("FRETVANE_SIM_INPUT");
    unsetenv("FRETVANE_SIM_OUTPUT");
    // Read afresh after the changes: the clock setting must follow the new value, and an unset
    // path must come out empty, not keep the earlier one.
    c = SimConfig::fromEnvironment();
    EXPECT_FALSE(c.fastClock);
    EXPECT_EQ(c.inputPath, "");
    unsetenv("FRETVANE_SIM_CLOCK");
}

TEST(SimWav, ReadsCommonEncodings) {
    const auto path =
        std::filesystem::temp_directory_path() / ("fv-wav-" + std::to_string(::getpid()) + ".wav");
    // A 16-bit and a 24-bit file of two stereo frames, written byte by byte.
    struct Case {
        int bits;
        std::vector<unsigned char> data;
        // Full scale is 2^(bits - 1). The bytes 00 40 are 0x4000, 16384 / 32768 = 0.5; FF 7F is
        // the largest positive value, just short of 1, and 00 80 is exactly -1.
        std::vector<float> expected;
    };
    const Case cases[] = {
        {16, {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x80}, {0.5f, -0.5f, 32767 / 32768.0f, -1.0f}},
        {24,
         {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80},
         {0.5f, -0.5f, 8388607 / 8388608.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // A plain PCM header with a 16-byte format chunk. The RIFF size and byte rate are left at
        // 0, so the reader has to manage without them. Bytes 44 AC are 44100, and bits / 4 is the
        // size of a stereo frame: 4 bytes at 16 bits, 6 at 24. The data sizes, 8 and 12, fit in
        // one byte.
        std::vector<unsigned char> f = {'R',
                                        'I',
                                        'F',
                                        'F',
                                        0,
                                        0,
                                        0,
                                        0,
                                        'W',
                                        'A',
                                        'V',
                                        'E',
                                        'f',
                                        'm',
                                        't',
                                        ' ',
                                        16,
                                        0,
                                        0,
                                        0,
                                        1,
                                        0,
                                        2,
                                        0,
                                        0x44,
                                        0xAC,
                                        0,
                                        0,
                                        0,
                                        0,
                                        0,
                                        0,
                                        static_cast<unsigned char>(c.bits / 4),
                                        0,
                                        static_cast<unsigned char>(c.bits),
                                        0,
                                        'd',
                                        'a',
                                        't',
                                        'a',
                                        static_cast<unsigned char>(c.data.size()),
                                        0,
                                        0,
                                        0};
        f.insert(f.end(), c.data.begin(), c.data.end());
        // Opening for writing empties the file, so the second case leaves nothing of the first
        // behind.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(f.data(), 1, f.size(), file);
        std::fclose(file);
        WavData wav;
        std::string error;
        ASSERT_TRUE(readWav(path.string(), wav, error)) << error;
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.rate, 44100);
        EXPECT_EQ(wav.samples, c.expected);
    }
    std::filesystem::remove(path);
    WavData wav;
    std::string error;
    // The file has just been removed, so this checks that a missing file is reported through the
    // return value.
    EXPECT_FALSE(readWav(path.string(), wav, error));
}

} // namespace

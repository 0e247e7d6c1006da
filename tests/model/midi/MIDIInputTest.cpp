/*
 * Checks the real ALSA input from both sides: a machine without a sequencer, and one where the
 * test plays the controller itself. Which test runs depends on the machine, and the other one
 * skips. On a real sequencer a message goes from the sender's port through the input to the
 * model's wah parameter, and since it arrives later, the test waits for each result.
 */
#include "midi/MIDIInput.h"
#include "ModelTestSupport.h"
#include "core/AppModel.h"

#include <alsa/asoundlib.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using fv::test::drainEvents;
using fv::test::sharedEngine;
using fv::test::spinUntil;

// Asks for both reading and writing, so a device that exists but isn't open to this user counts as
// missing.
bool hasSequencer() {
    return ::access("/dev/snd/seq", R_OK | W_OK) == 0;
}

// A controller of the test's own on the real sequencer: one readable port.
struct SenderClient {
    SenderClient() {
        // A failed open leaves the pointer null, which the destructor and the test both check.
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
            seq = nullptr;
            return;
        }
        snd_seq_set_client_name(seq, "Fretvane Test Controller");
        // The two capabilities let another client read from this port and subscribe to it; without
        // them the input couldn't connect.
        port =
            snd_seq_create_simple_port(seq, "Test Pedal", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    }
    ~SenderClient() {
        if (seq) snd_seq_close(seq);
    }
    void controlChange(int channel, int number, int value) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_seq_ev_set_source(&ev, static_cast<unsigned char>(port));
        // Addresses the event to whoever has subscribed to the port. It goes out without a queue
        // or buffer, so nothing needs flushing.
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        snd_seq_ev_set_controller(&ev, channel, number, value);
        snd_seq_event_output_direct(seq, &ev);
    }
    snd_seq_t* seq = nullptr;
    int port = -1;
};

TEST(MIDIInputTest, WithoutASequencerMIDIStaysOff) {
    if (hasSequencer()) GTEST_SKIP() << "this machine has an ALSA sequencer; the real one is tested below";
    fv::MIDIInput input;
    int sourceReports = 0;
    input.start([](const fv::MIDIEvent&) {}, [&](const QStringList&) { ++sourceReports; });
    // A failed start is quiet: the source callback isn't called even with an empty list.
    EXPECT_FALSE(input.isListening());
    EXPECT_EQ(sourceReports, 0);
}

TEST(MIDIInputTest, AControllerOnTheSequencerMovesTheWah) {
    if (!hasSequencer())
        GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq is missing: the snd-seq module is not loaded); "
                        "the simulated input covers the model's handling";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fv::AppServices s;
    s.createEngine = [] { return sharedEngine(); };
    s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
    s.dataFolder = dir.filePath(QStringLiteral("data"));
    s.musicFolder = dir.filePath(QStringLiteral("Music"));
    auto input = std::make_shared<fv::MIDIInput>();
    s.midi = input;
    {
        fv::AppModel model(true, s);
        ASSERT_TRUE(input->isListening());
        // Plugged in after the start: the announcement connects it and names it.
        SenderClient sender;
        ASSERT_NE(sender.seq, nullptr);
        ASSERT_TRUE(spinUntil([&] { return model.midiSources().contains(QStringLiteral("Test Pedal")); }));

        // Starts from 0, so reaching 1 can only come from the controller.
        model.set(VN_PARAM_WAH_POSITION, 0.0f);
        sender.controlChange(15, 11, 127);
        EXPECT_TRUE(spinUntil([&] { return model.param(VN_PARAM_WAH_POSITION).value() == 1.0f; }));
        // Channel 0 works just like channel 15 above: the mapping ignores the channel.
        sender.controlChange(0, 11, 0);
        EXPECT_TRUE(spinUntil([&] { return model.param(VN_PARAM_WAH_POSITION).value() == 0.0f; }));
    }
    drainEvents();
}

} // namespace

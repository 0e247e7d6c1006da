/*
 * Opens the sequencer and subscribes to the sources on the calling thread, then leaves the handle
 * to a reader thread that sleeps in poll. Controller and program events are packed into 32-bit
 * words, run through decodeUMP and posted to the main thread through receiver_. A system
 * announcement about clients or ports leads to another connectAll and a fresh list of names.
 * Destruction needs its order: the reader is woken and joined before the pipe and the handle it
 * uses are closed.
 */
#include "midi/MIDIInput.h"

#include "core/Log.h"
#include "core/QueuedCall.h"

#include <alsa/asoundlib.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

namespace fv {
namespace {

// A MIDI 1.0 channel-voice packet of group 0.
uint32_t packet(uint32_t status, uint32_t channel, uint32_t data1, uint32_t data2) {
    // The masks keep a value from spilling into the neighbouring field. Controller 11 at 127 on
    // channel 0 with status 0xB gives 0x20B00B7F.
    return 0x20000000u | (status & 0xF) << 20 | (channel & 0xF) << 16 | (data1 & 0x7F) << 8 | (data2 & 0x7F);
}

bool isAnnouncement(const snd_seq_event_t& ev) {
    switch (ev.type) {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
        return true;
    default:
        return false;
    }
}

} // namespace

void MIDIInput::start(std::function<void(const MIDIEvent&)> onEvent,
                      std::function<void(const QStringList&)> onSources) {
    // A second call changes nothing and keeps the first pair of callbacks.
    if (seq_) return;
    onEvent_ = std::move(onEvent);
    onSources_ = std::move(onSources);
    // Non-blocking, so that reading with nothing queued returns an error; a reader asleep inside
    // the library would not see the stop byte.
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
        seq_ = nullptr;
        static bool said = false;
        if (!std::exchange(said, true)) qCInfo(logRig) << "MIDI is off: the ALSA sequencer is not available";
        return;
    }
    snd_seq_set_client_name(seq_, "Fretvane");
    client_ = snd_seq_client_id(seq_);
    port_ = snd_seq_create_simple_port(seq_, "Fretvane Input",
                                       SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // Subscribed before connectAll scans, so a source that turns up during the scan still leaves
    // an announcement and is found by the next one.
    if (port_ >= 0) snd_seq_connect_from(seq_, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    receiver_ = std::make_unique<QObject>();
    const QStringList names = connectAll();
    if (onSources_) onSources_(names);
    // Without a port or a pipe no reader starts, though the names found have been reported
    // already.
    if (port_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    reader_ = std::thread([this] { read(); });
}

MIDIInput::~MIDIInput() {
    // Not joinable when start was not called or gave up early. The join comes first because read()
    // polls wake_ and uses seq_ until it returns.
    if (reader_.joinable()) {
        const char stop = 1;
        (void)!::write(wake_[1], &stop, 1);
        reader_.join();
    }
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
    if (seq_) {
        if (port_ >= 0) snd_seq_delete_simple_port(seq_, port_);
        snd_seq_close(seq_);
    }
}

// Subscribes to every readable port of every other client (again: a second subscription is refused
// harmlessly) and returns the names of the sources.
QStringList MIDIInput::connectAll() {
    QStringList names;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq_, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == client_ || id == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq_, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            const unsigned wanted = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
            // Without a port of our own nothing is subscribed, but the source is still named.
            if (port_ >= 0) snd_seq_connect_from(seq_, port_, id, snd_seq_port_info_get_port(port));
            if (const char* name = snd_seq_port_info_get_name(port); name && *name)
                names << QString::fromUtf8(name);
        }
    }
    return names;
}

// The reader thread: waits for the sequencer or the stop signal, decodes each batch of messages and
// posts one job to the main thread per batch that holds a control or program change.
void MIDIInput::read() {
    const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
    // Slot 0 is the stop pipe and the sequencer's descriptors follow it, hence the one extra.
    std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
    fds[0] = {wake_[0], POLLIN, 0};
    snd_seq_poll_descriptors(seq_, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The byte is left unread: any event on the pipe, an error included, ends the thread.
        if (fds[0].revents) return;
        std::vector<uint32_t> words;
        bool changed = false;
        snd_seq_event_t* ev = nullptr;
        while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
            if (ev->type == SND_SEQ_EVENT_CONTROLLER)
                words.push_back(packet(0xB, ev->data.control.channel, ev->data.control.param,
                                       static_cast<uint32_t>(ev->data.control.value)));
            else if (ev->type == SND_SEQ_EVENT_PGMCHANGE)
                words.push_back(
                    packet(0xC, ev->data.control.channel, static_cast<uint32_t>(ev->data.control.value), 0));
            else if (isAnnouncement(*ev) && ev->source.client == SND_SEQ_CLIENT_SYSTEM)
                changed = true;
            // With 0 this looks only at events the library has already buffered. What still waits
            // in the kernel makes the next poll return at once, so nothing is lost by leaving
            // here.
            if (snd_seq_event_input_pending(seq_, 0) <= 0) break;
        }
        std::vector<MIDIEvent> events = decodeUMP(words);
        if (!events.empty())
            callQueued(receiver_.get(), [this, events = std::move(events)] {
                for (const MIDIEvent& e : events)
                    if (onEvent_) onEvent_(e);
            });
        if (changed) {
            // Subscribing from this thread keeps the handle in one thread's hands after start-up.
            QStringList names = connectAll();
            callQueued(receiver_.get(), [this, names = std::move(names)] {
                if (onSources_) onSources_(names);
            });
        }
    }
}

} // namespace fv

// MIDI from every source through the ALSA sequencer: one client "Fretvane" with one input port
// subscribed to every readable port, and to the system's announcements so that sources plugged in or
// removed later are followed. A reader thread turns control and program changes into Universal MIDI
// Packets for the decoder and hands the events to the main thread.
#pragma once

#include "core/AppServices.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

typedef struct _snd_seq snd_seq_t;

namespace fv {

class MIDIInput final : public MIDIService {
public:
    MIDIInput() = default;
    ~MIDIInput() override;
    MIDIInput(const MIDIInput&) = delete;
    MIDIInput& operator=(const MIDIInput&) = delete;

    // Called on the main thread. Without a sequencer MIDI stays off (said once in the log).
    void start(std::function<void(const MIDIEvent&)> onEvent,
               std::function<void(const QStringList&)> onSources) override;

    bool isListening() const { return seq_ != nullptr; }

private:
    QStringList connectAll();
    void read();

    snd_seq_t* seq_ = nullptr;
    int client_ = -1;
    int port_ = -1;
    int wake_[2] = {-1, -1}; // written to stop the reader
    std::thread reader_;
    // Jobs for the main thread are posted to this object: once it is gone, late ones are dropped.
    std::unique_ptr<QObject> receiver_;
    std::function<void(const MIDIEvent&)> onEvent_;
    std::function<void(const QStringList&)> onSources_;
};

} // namespace fv

// The desktop's sound server (PipeWire's pulse server or PulseAudio) as Meeting Mode needs it: whether one
// runs, and the loopback pair a call program takes as its microphone.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace fv {

// Whether a sound server answers on this desktop: one that took the connection and said nothing within
// the time is there but not answering (a hung or stopped server), not absent.
enum class SoundServerAnswer { runs, absent, notAnswering };

class SoundServer {
public:
    // The pair's names on the server and the names a player sees.
    static constexpr const char* kSinkName = "fretvane_loopback";
    static constexpr const char* kSourceName = "fretvane_microphone";
    static constexpr const char* kSinkDescription = "Fretvane Loopback";
    static constexpr const char* kSourceDescription = "Fretvane Microphone";
    // How long the server has to answer.
    static constexpr int kTimeoutMs = 2000;

    // The result: none when the pair is there, else the server's reason.
    using Done = std::function<void(const std::optional<QString>& error)>;

    virtual ~SoundServer() = default;
    // Whether a server answers on this desktop now (without starting one); waits up to kTimeoutMs.
    virtual SoundServerAnswer answer();
    bool runs() { return answer() == SoundServerAnswer::runs; }
    // The same, asked off the calling thread: `done` runs later on `receiver`'s thread, and not at all
    // once `receiver` is gone.
    using Answered = std::function<void(SoundServerAnswer)>;
    virtual void ask(QObject* receiver, Answered done);
    // Adds the loopback pair to the server unless its sink is there already. Works off the main thread;
    // `done` runs later on `receiver`'s thread, and not at all once `receiver` is gone.
    virtual void createMeetingDevice(QObject* receiver, Done done);

    // The module arguments of the pair: fixed text, nothing from outside goes in.
    static QString sinkArguments();
    static QString sourceArguments();
    // The same pair made by hand in a terminal, as one line for the shell.
    static QString terminalCommand();
    // The ALSA loopback card, for a desktop without a sound server.
    static constexpr const char* kLoopbackCardCommand = "sudo modprobe snd-aloop";
    // The same work done on the calling thread: none, or why it failed.
    static std::optional<QString> createNow();
    // Whether a server answers, asked on the calling thread.
    static SoundServerAnswer answerNow();
};

} // namespace fv

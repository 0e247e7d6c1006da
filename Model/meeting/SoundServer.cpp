/*
 * Talks to the desktop's sound server over a private, short-lived loop, to learn whether one
 * answers and to set up a null sink plus a source remapped from that sink's monitor. A
 * Conversation carries each exchange: it has to connect before it can look up names or load
 * modules, and its waits all draw on one deadline. answerNow and createNow block the calling
 * thread. ask and createMeetingDevice run them on a detached thread and pass the result to
 * callQueued with the application object, where the receiver is checked before the callback runs.
 */
#include "meeting/SoundServer.h"

#include "core/QueuedCall.h"

#include <QCoreApplication>
#include <QPointer>

#include <pulse/pulseaudio.h>

#include <chrono>
#include <thread>

namespace fv {
namespace {

using Clock = std::chrono::steady_clock;

// One short conversation with the server on a loop of its own, every wait bounded by one deadline.
class Conversation {
public:
    // The deadline counts from construction, not from connect(). The context needs the loop's API,
    // so it is made in the body; without a loop it stays null and connect() reports that.
    Conversation()
        : loop_(pa_mainloop_new()),
          deadline_(Clock::now() + std::chrono::milliseconds(SoundServer::kTimeoutMs)) {
        if (loop_) context_ = pa_context_new(pa_mainloop_get_api(loop_), "Fretvane");
    }
    // The context works through the loop's API, so it is disconnected and released before the loop
    // is freed.
    ~Conversation() {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }
    // A copy would release the same context and loop a second time.
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // Connects without starting a server; none, or why not. `silent` says whether the server took the
    // connection and never answered.
    std::optional<QString> connect(bool* silent = nullptr) {
        if (silent) *silent = false;
        if (!context_)
            return QCoreApplication::translate("SoundServer", "the sound server's client could not start");
        // An immediate refusal leaves `silent` false, so answerNow() reads it as absent.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return reason();
        while (true) {
            // The state is read before each turn, so a connection that is already ready or failed
            // does not wait for another event.
            const pa_context_state_t s = pa_context_get_state(context_);
            if (s == PA_CONTEXT_READY) return std::nullopt;
            if (!PA_CONTEXT_IS_GOOD(s)) return reason();
            if (!turn()) {
                if (silent) *silent = true;
                return timedOut();
            }
        }
    }

    // Whether the server has a sink (or a source) of that name.
    std::optional<bool> has(bool sink, const char* name, std::optional<QString>* error) {
        // The callback gets a pointer to this local. That holds because finish() returns only once
        // the callback is done or the operation is cancelled.
        struct Answer {
            bool done = false, found = false;
        } answer;
        pa_operation* o = nullptr;
        if (sink)
            o = pa_context_get_sink_info_by_name(
                context_, name,
                [](pa_context*, const pa_sink_info* info, int eol, void* a) {
                    auto* answer = static_cast<Answer*>(a);
                    // The server calls once with the entry and once more with a nonzero eol. An
                    // unknown name brings only the ending call, so it is answered as false, not as
                    // an error.
                    if (info) answer->found = true;
                    if (eol) answer->done = true;
                },
                &answer);
        else
            o = pa_context_get_source_info_by_name(
                context_, name,
                [](pa_context*, const pa_source_info* info, int eol, void* a) {
                    auto* answer = static_cast<Answer*>(a);
                    if (info) answer->found = true;
                    if (eol) answer->done = true;
                },
                &answer);
        // No value means the question itself failed and `error` says why; false means the server
        // answered and has no such name.
        if (!finish(o, answer.done, error)) return std::nullopt;
        return answer.found;
    }

    // Loads a module; none, or the server's reason.
    std::optional<QString> load(const char* module, const QString& arguments) {
        struct Answer {
            bool done = false;
            uint32_t index = PA_INVALID_INDEX;
        } answer;
        const QByteArray args = arguments.toUtf8();
        pa_operation* o = pa_context_load_module(
            context_, module, args.constData(),
            [](pa_context*, uint32_t index, void* a) {
                auto* answer = static_cast<Answer*>(a);
                answer->index = index;
                answer->done = true;
            },
            &answer);
        std::optional<QString> error;
        if (!finish(o, answer.done, &error)) return error;
        // A refused module still completes the operation; the invalid index is what tells it from
        // a loaded one.
        if (answer.index == PA_INVALID_INDEX) return reason();
        return std::nullopt;
    }

private:
    // One turn of the loop, waiting at most until the deadline; false once it has passed.
    bool turn() {
        // The library takes the wait in microseconds. At most 2,000,000 are left from the 2000 ms,
        // which fits an int. A negative wait would mean no limit at all, so a passed deadline
        // returns before the call.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
        if (left.count() <= 0) return false;
        // The library requires prepare, poll and dispatch in this order. Callbacks run inside
        // these calls on this same thread, so the answers they fill need no lock.
        if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
        if (pa_mainloop_poll(loop_) < 0) return false;
        return pa_mainloop_dispatch(loop_) >= 0;
    }

    // Turns the loop until the callback sets `done`, which is a reference so that the change is
    // seen here. It takes over the operation and releases it on each way out. `error` must not be
    // null.
    bool finish(pa_operation* o, const bool& done, std::optional<QString>* error) {
        if (!o) {
            *error = reason();
            return false;
        }
        while (!done) {
            // Once the connection is lost the callback may never come; without this check the wait
            // would run to the deadline and report a timeout instead of the real reason.
            if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
                // Cancelling keeps the callback from writing later into the caller's answer, which
                // goes out of scope after this return.
                pa_operation_cancel(o);
                pa_operation_unref(o);
                *error = reason();
                return false;
            }
            if (!turn()) {
                pa_operation_cancel(o);
                pa_operation_unref(o);
                *error = timedOut();
                return false;
            }
        }
        pa_operation_unref(o);
        return true;
    }

    // The context keeps the last error code, so this has to be read before another call on the
    // context replaces it.
    QString reason() const {
        return QString::fromUtf8(pa_strerror(context_ ? pa_context_errno(context_) : PA_ERR_INTERNAL));
    }
    static QString timedOut() {
        return QCoreApplication::translate("SoundServer", "the sound server did not answer in time");
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    // Shared by the whole conversation: if connecting takes 1500 of the 2000 ms, 500 are left for
    // all lookups and loads together.
    Clock::time_point deadline_;
};

} // namespace

QString SoundServer::sinkArguments() {
    // A description with a space is quoted inside the quoted property list.
    return QStringLiteral("sink_name=%1 sink_properties=\"device.description='%2'\"")
        .arg(QLatin1String(kSinkName), QLatin1String(kSinkDescription));
}

// The master is the sink's monitor, here fretvane_loopback.monitor, so whatever plays into the
// sink can be recorded from this source.
QString SoundServer::sourceArguments() {
    return QStringLiteral("source_name=%1 master=%2.monitor source_properties=\"device.description='%3'\"")
        .arg(QLatin1String(kSourceName), QLatin1String(kSinkName), QLatin1String(kSourceDescription));
}

// %1 stands in both commands and is filled with the sink's name each time. The && keeps the source
// from being tried when the sink could not be made.
QString SoundServer::terminalCommand() {
    // The property lists quoted once more for the shell.
    return QStringLiteral("pactl load-module module-null-sink sink_name=%1 "
                          "\"sink_properties=\\\"device.description='%2'\\\"\" && "
                          "pactl load-module module-remap-source master=%1.monitor source_name=%3 "
                          "\"source_properties=\\\"device.description='%4'\\\"\"")
        .arg(QLatin1String(kSinkName), QLatin1String(kSinkDescription), QLatin1String(kSourceName),
             QLatin1String(kSourceDescription));
}

SoundServerAnswer SoundServer::answer() {
    return answerNow();
}

SoundServerAnswer SoundServer::answerNow() {
    Conversation c;
    bool silent = false;
    // connect() returns an error text, so an empty result is the success.
    if (!c.connect(&silent)) return SoundServerAnswer::runs;
    return silent ? SoundServerAnswer::notAnswering : SoundServerAnswer::absent;
}

void SoundServer::ask(QObject* receiver, Answered done) {
    // The pointer turns null when the receiver is destroyed. The worker only carries it along; it
    // is tested in the queued call.
    QPointer<QObject> target(receiver);
    std::thread([target, done = std::move(done)]() mutable {
        const SoundServerAnswer a = answerNow();
        QCoreApplication* app = QCoreApplication::instance();
        // The application may have ended while the worker waited; the answer is then dropped.
        if (!app) return;
        callQueued(app, [target, done = std::move(done), a] {
            if (target) done(a);
        });
    }).detach();
}

// The sink comes first because the source reads its monitor. Each half is looked up by itself, so
// a half that is already there is kept and only the missing one is loaded. Running it again with
// both present changes nothing and succeeds.
std::optional<QString> SoundServer::createNow() {
    Conversation c;
    if (auto error = c.connect()) return error;
    std::optional<QString> error;
    const std::optional<bool> sink = c.has(true, kSinkName, &error);
    if (!sink) return error;
    if (!*sink)
        if (auto failed = c.load("module-null-sink", sinkArguments())) return failed;
    const std::optional<bool> source = c.has(false, kSourceName, &error);
    if (!source) return error;
    if (!*source)
        if (auto failed = c.load("module-remap-source", sourceArguments())) return failed;
    return std::nullopt;
}

// Takes the same route as ask(): a detached worker, then a queued call that does nothing once the
// receiver is gone.
void SoundServer::createMeetingDevice(QObject* receiver, Done done) {
    QPointer<QObject> target(receiver);
    std::thread([target, done = std::move(done)]() mutable {
        std::optional<QString> error = createNow();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        callQueued(app, [target, done = std::move(done), error = std::move(error)] {
            if (target) done(error);
        });
    }).detach();
}

} // namespace fv

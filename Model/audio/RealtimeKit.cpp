/*
 * Gets a thread real-time priority through a chain of asynchronous bus calls: read the highest
 * priority offered, read the time limit, cap this process to that limit, then ask for the raise.
 * Each step starts from the reply to the one before, and a failure ends the chain with priority 0
 * and a reason. The cap must come before the raise, because the service requires it. The engine
 * reaches the chain through relay, which install registers, and report logs what came of it.
 */
#include "audio/RealtimeKit.h"

#include "core/Log.h"
#include "core/QueuedCall.h"

#include "vn_engine.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/resource.h>

namespace fv::realtime {
namespace {

// One property of the service, read without waiting; `done` gets it or the bus's error.
void property(const QDBusConnection& bus, const char* name,
              std::function<void(const QVariant& value, const QString& error)> done) {
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    // The service's name doubles as its interface name, here and in the MakeThreadRealtime call.
    get << QLatin1String(kService) << QLatin1String(name);
    // The watcher has no parent and frees itself in its handler, which also runs when the call
    // times out.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, kTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<QDBusVariant> reply = *w;
                         // Deleted later, not at once, because this handler is running inside the
                         // watcher's own signal.
                         w->deleteLater();
                         // Callers recognise a failure by a text that is not empty, so the error's
                         // name stands in for an empty message.
                         if (reply.isError())
                             done({}, reply.error().message().isEmpty() ? reply.error().name()
                                                                        : reply.error().message());
                         else
                             done(reply.value().variant(), {});
                     });
}

} // namespace

bool capRealtimeTime(int64_t maxMicroseconds, QString* error) {
    rlimit now{};
    // The hard limit decides. With a bound of 200000, a hard limit of 100000 is left alone, while
    // an unlimited one is lowered to 200000.
    if (getrlimit(RLIMIT_RTTIME, &now) == 0 && now.rlim_max != RLIM_INFINITY &&
        now.rlim_max <= static_cast<rlim_t>(maxMicroseconds))
        return true;
    // A real-time thread that runs this long without sleeping is stopped by the kernel: the audio thread
    // sleeps every period.
    const rlimit capped{static_cast<rlim_t>(maxMicroseconds), static_cast<rlim_t>(maxMicroseconds)};
    // Sets the soft and the hard limit for the whole process. An unprivileged process cannot raise
    // its hard limit again, so the cap lasts as long as the process.
    if (setrlimit(RLIMIT_RTTIME, &capped) == 0) return true;
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void request(const QDBusConnection& bus, int64_t threadId, int32_t wanted,
             std::function<void(const Outcome&)> done) {
    if (!bus.isConnected()) {
        done({0, QStringLiteral("no system bus")});
        return;
    }
    // Shared because std::function needs copyable lambdas and each stage may be the one that ends
    // the chain. Every path calls it once.
    auto finish = std::make_shared<std::function<void(const Outcome&)>>(std::move(done));
    property(
        bus, "MaxRealtimePriority", [bus, threadId, wanted, finish](const QVariant& v, const QString& e) {
            // A failed read brings an empty value, which converts to 0, as does one that is no
            // number; both end the chain here.
            const int32_t highest = v.toInt();
            if (!e.isEmpty() || highest <= 0) {
                (*finish)({0, e.isEmpty() ? QStringLiteral("no real-time priority offered") : e});
                return;
            }
            property(
                bus, "RTTimeUSecMax",
                [bus, threadId, wanted, highest, finish](const QVariant& v, const QString& e) {
                    const qlonglong limit = v.toLongLong();
                    if (!e.isEmpty() || limit <= 0) {
                        (*finish)({0, e.isEmpty() ? QStringLiteral("no real-time time limit offered") : e});
                        return;
                    }
                    if (QString why; !capRealtimeTime(limit, &why)) {
                        (*finish)({0, QStringLiteral("RLIMIT_RTTIME: %1").arg(why)});
                        return;
                    }
                    // If 50 is wanted and 20 is the highest, this gives 20; a wanted 0 gives 1.
                    // The check that the highest is above 0 keeps the clamp's bounds in order.
                    const int32_t priority = std::clamp(wanted, 1, highest);
                    QDBusMessage call = QDBusMessage::createMethodCall(
                        QLatin1String(kService), QLatin1String(kPath), QLatin1String(kService),
                        QStringLiteral("MakeThreadRealtime"));
                    // Qt builds the call's D-Bus signature from these C++ types, so the casts must
                    // stay: the method takes an unsigned 64-bit thread id and an unsigned 32-bit
                    // priority.
                    call << static_cast<qulonglong>(threadId) << static_cast<uint>(priority);
                    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kTimeoutMs));
                    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                                     [priority, finish](QDBusPendingCallWatcher* w) {
                                         // The reply carries no value, so success is reported with
                                         // the priority that was asked for.
                                         const QDBusPendingReply<> reply = *w;
                                         w->deleteLater();
                                         if (reply.isError())
                                             (*finish)({0, reply.error().message().isEmpty()
                                                               ? reply.error().name()
                                                               : reply.error().message()});
                                         else
                                             (*finish)({priority, {}});
                                     });
                });
        });
}

QString describe(const Outcome& outcome) {
    if (outcome.granted())
        return QStringLiteral("Audio thread at real-time priority %1 (RealtimeKit)").arg(outcome.priority);
    return QStringLiteral("Audio thread at normal priority: RealtimeKit gave no real-time priority (%1)")
        .arg(outcome.error);
}

void report(const Outcome& outcome) {
    // Only the last line is remembered: outcomes A, A, B, A log three lines. It starts empty,
    // which no described outcome is, so the first one is logged.
    static QString told;
    const QString line = describe(outcome);
    if (line == told) return;
    told = line;
    if (outcome.granted())
        qCInfo(logAudio).noquote() << line;
    else
        qCWarning(logAudio).noquote() << line;
}

namespace {

// The thread id travels with the call because request runs on another thread and could not find it
// out there.
void relay(void*, int64_t threadId, int32_t priority) {
    // The thread that starts audio; the question goes out from the main thread's loop.
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to post to, so the request is dropped
    // and the priority stays as it is.
    if (!app) return;
    callQueued(app,
               [threadId, priority] { request(QDBusConnection::systemBus(), threadId, priority, &report); });
}

} // namespace

void install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    vn_set_realtime_fn(&relay, nullptr);
}

} // namespace fv::realtime

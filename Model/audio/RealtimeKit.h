// Real-time scheduling for the audio thread from the desktop's RealtimeKit service on the system bus, as
// the sound servers get theirs: the service raises one thread of this process to a real-time priority up
// to its own maximum, once the process has capped how long a real-time thread may run without sleeping
// (RLIMIT_RTTIME) within the service's bound. A desktop user's processes may not take it themselves.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <cstdint>
#include <functional>

namespace fv::realtime {

inline constexpr const char* kService = "org.freedesktop.RealtimeKit1";
inline constexpr const char* kPath = "/org/freedesktop/RealtimeKit1";
// How long the service has to answer each question.
inline constexpr int kTimeoutMs = 2000;

// What came of one request: the priority granted, or why none.
struct Outcome {
    int32_t priority = 0;
    QString error;
    bool granted() const { return priority > 0; }
};

// Asks `bus`'s service for priority `wanted` (lowered to the service's maximum) for the thread
// `threadId` of this process. Never waits: `done` runs later on the calling thread's event loop.
void request(const QDBusConnection& bus, int64_t threadId, int32_t wanted,
             std::function<void(const Outcome&)> done);

// Lowers this process's RLIMIT_RTTIME to `maxMicroseconds` unless it is that low already; false with the
// reason when it cannot.
bool capRealtimeTime(int64_t maxMicroseconds, QString* error);

// The line the log gets for an outcome.
QString describe(const Outcome& outcome);
// Logs an outcome, unless it is the one logged last: every restart of audio asks again.
void report(const Outcome& outcome);

// Has the engine ask the system bus's service whenever the audio thread could not take real-time
// priority itself, and logs the first outcome and every change of it. Once per process; main thread.
void install();

} // namespace fv::realtime

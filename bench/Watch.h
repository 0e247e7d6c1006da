// What the long-track benchmarks watch: the process's memory (its resident size and its high-water mark,
// which can be set back to now) and the longest stretch the main thread went without turning its event
// loop, seen by a timer on it, with the processor time the main thread took in that stretch. On a busy
// machine a stretch can be long while the thread does next to nothing (it waits its turn for a core); the
// processor time tells work from waiting.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace bench {

// Linux's figures for this process, in bytes: "VmRSS" and "VmHWM" of /proc/self/status.
inline int64_t statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}
inline int64_t residentBytes() {
    return statusBytes("VmRSS");
}
inline int64_t peakBytes() {
    return statusBytes("VmHWM");
}
// Sets the high-water mark back to what is resident now.
inline void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// A timer that fires every few milliseconds on the main thread; the longest gap between two firings,
// less the interval, is the longest the main thread was busy with something else.
class MainThreadWatch : public QObject {
public:
    explicit MainThreadWatch(int intervalMs = 2) : interval_(intervalMs) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { mark(); });
    }
    void start() {
        longest_ = 0;
        longestBusy_ = 0;
        busiest_ = 0;
        clock_.start();
        last_ = 0;
        lastBusy_ = threadNanoseconds();
        timer_.start(interval_);
    }
    // The longest stretch in milliseconds, up to now.
    double stop() {
        mark();
        timer_.stop();
        return std::max(0.0, static_cast<double>(longest_) / 1e6 - interval_);
    }
    // After stop(): the main thread's processor time in the longest stretch, and the most it took in any
    // one stretch, in milliseconds.
    double longestBusy() const { return static_cast<double>(longestBusy_) / 1e6; }
    double busiest() const { return static_cast<double>(busiest_) / 1e6; }

private:
    static qint64 threadNanoseconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    void mark() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 busy = threadNanoseconds();
        if (now - last_ > longest_) {
            longest_ = now - last_;
            longestBusy_ = busy - lastBusy_;
        }
        busiest_ = std::max(busiest_, busy - lastBusy_);
        last_ = now;
        lastBusy_ = busy;
    }

    int interval_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 lastBusy_ = 0;
    qint64 longestBusy_ = 0;
    qint64 busiest_ = 0;
};

} // namespace bench

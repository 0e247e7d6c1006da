// What the long-track benchmarks watch: the process's memory (its resident size and its high-water mark,
// which can be set back to now) and the longest stretch the main thread went without turning its event
// loop, seen by a timer on it.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdint>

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
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start() {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start(interval_);
    }
    // The longest stretch in milliseconds, up to now.
    double stop() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        timer_.stop();
        return std::max(0.0, static_cast<double>(longest_) / 1e6 - interval_);
    }

private:
    int interval_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace bench

#include "devtools/DevToolsWait.h"
#include "devtools/DevTools.h"

#include <QEventLoop>
#include <QTimer>

namespace fv::DevTools {

void turnEventLoop(std::chrono::milliseconds slice) {
    // A loop of its own that a timer ends: it sleeps until an event or the timer comes, and work posted
    // to the main thread runs inside it.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(slice);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& done, std::optional<std::chrono::milliseconds> deadline) {
    const auto end = deadline ? std::optional(std::chrono::steady_clock::now() + *deadline) : std::nullopt;
    while (!done()) {
        if (end && std::chrono::steady_clock::now() >= *end) return false;
        turnEventLoop();
    }
    return true;
}

void waitOrFail(const std::function<bool()>& done, const QString& timeoutMessage) {
    if (!waitUntil(done, kWorkDeadline)) fail(timeoutMessage);
}

void ProgressMaximum::record(double fraction) {
    double current = largest_.load(std::memory_order_relaxed);
    for (;;) {
        const double floor = current == kAbsent ? 0.0 : current;
        if (!(floor <= fraction)) return;
        if (largest_.compare_exchange_weak(current, fraction, std::memory_order_relaxed)) return;
    }
}

std::optional<double> ProgressMaximum::value() const {
    const double v = largest_.load(std::memory_order_relaxed);
    if (v == kAbsent) return std::nullopt;
    return v;
}

} // namespace fv::DevTools

// What model tests share: a clock moved by hand, one simulated engine for the whole test program, and a
// folder that stands for the user's settings file and data folder.
#pragma once

#include "core/AppModel.h"
#include "core/ModelClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace fv::test {

// Time stands still until the test moves it; pending work runs in the order it falls due.
class ManualClock final : public ModelClock {
public:
    std::chrono::steady_clock::time_point now() const override { return now_; }
    // The calendar moves with the clock, from the real date when the clock was made.
    std::chrono::system_clock::time_point date() const override {
        return dateAtStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(now_ - start_);
    }
    std::unique_ptr<Debouncer> makeDebouncer(QObject*) override { return std::make_unique<Work>(*this); }

    void advance(std::chrono::milliseconds by) {
        const auto until = now_ + by;
        for (;;) {
            Work* next = nullptr;
            for (Work* w : pending_)
                if (w->work && w->due <= until && (!next || w->due < next->due)) next = w;
            if (!next) break;
            now_ = next->due;
            std::function<void()> run = std::exchange(next->work, nullptr);
            run();
        }
        now_ = until;
    }

    int pendingCount() const {
        return static_cast<int>(
            std::count_if(pending_.begin(), pending_.end(), [](Work* w) { return w->isPending(); }));
    }

private:
    struct Work final : Debouncer {
        explicit Work(ManualClock& c) : clock(c) { clock.pending_.push_back(this); }
        ~Work() override { std::erase(clock.pending_, this); }
        void schedule(std::chrono::milliseconds delay, std::function<void()> w) override {
            due = clock.now_ + delay;
            work = std::move(w);
        }
        void cancel() override { work = nullptr; }
        bool isPending() const override { return static_cast<bool>(work); }
        ManualClock& clock;
        std::chrono::steady_clock::time_point due{};
        std::function<void()> work;
    };
    std::chrono::steady_clock::time_point now_{std::chrono::hours(1000)};
    const std::chrono::steady_clock::time_point start_ = now_;
    const std::chrono::system_clock::time_point dateAtStart_ = std::chrono::system_clock::now();
    std::vector<Work*> pending_;
};

// The engine lives as long as the process, as in the application; every model of the test program
// shares this one, on the simulated audio system.
inline vn_engine* sharedEngine() {
    static vn_engine* engine = [] {
        setenv("FRETVANE_AUDIO", "sim", 1);
        return vn_engine_create();
    }();
    return engine;
}

// Turns the event loop until `done` holds or a generous deadline passes.
template <class Done> bool spinUntil(Done done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Runs what is already queued on the event loop (the model's deferred starts, posted engine events).
inline void drainEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace fv::test

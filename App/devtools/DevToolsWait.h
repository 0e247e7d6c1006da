// Waiting for the model's asynchronous work from a developer mode without blocking the main thread: the
// event loop turns in short slices so that results posted back to the main thread can arrive.
#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace fv::DevTools {

// How long one turn of the event loop lasts while a mode waits.
inline constexpr std::chrono::milliseconds kWaitSlice{20};
// How long a self-check waits for decoding, separating or chord finding before it gives up.
inline constexpr std::chrono::seconds kWorkDeadline{120};

// Runs the event loop for `slice`, sleeping while no event comes.
void turnEventLoop(std::chrono::milliseconds slice = kWaitSlice);

// Turns the event loop in slices while `done` answers false. Before each slice the deadline, counted
// from the call, is looked at: true once `done` holds, false when the deadline passed first. Without a
// deadline it waits as long as it takes.
bool waitUntil(const std::function<bool()>& done,
               std::optional<std::chrono::milliseconds> deadline = std::nullopt);

// As `waitUntil` with `kWorkDeadline`; on time-out ends the process through `fail` with `timeoutMessage`.
void waitOrFail(const std::function<bool()>& done, const QString& timeoutMessage);

// Starts an asynchronous operation that hands its result to the callback it is given (on the main
// thread), and waits for it. The operation turns its own failures into a value of `T` (an optional,
// say). Absent only when the deadline passed first.
template <class T>
std::optional<T> waitFor(const std::function<void(std::function<void(T)>)>& start,
                         std::optional<std::chrono::milliseconds> deadline = std::nullopt) {
    std::optional<T> box;
    start([&box](T result) { box.emplace(std::move(result)); });
    if (!waitUntil([&box] { return box.has_value(); }, deadline)) return std::nullopt;
    return box;
}

// The largest progress fraction reported so far. Callbacks may arrive on any thread while the main
// thread reads it. A fraction replaces the recorded one when that is absent (counted as 0) or not
// greater; a value that is not a number is never recorded.
class ProgressMaximum {
public:
    void record(double fraction);
    std::optional<double> value() const;

private:
    static constexpr double kAbsent = -1e300;
    std::atomic<double> largest_{kAbsent};
};

} // namespace fv::DevTools

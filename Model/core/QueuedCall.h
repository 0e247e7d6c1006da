// Handing work to another thread's event loop.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <type_traits>
#include <utility>

namespace fv {

namespace detail {

// Every queued call is published through this counter as well as through the event queue, whose lock
// lives inside Qt where a thread checker cannot see it: what the posting thread wrote before posting
// (the results a call carries) is then visibly ordered before the call runs or is dropped.
inline std::atomic<unsigned> queuedCalls{0};

template <class Call> struct QueuedCall {
    Call call;
    QueuedCall(QueuedCall&&) = default;
    explicit QueuedCall(Call&& c) : call(std::move(c)) {}
    ~QueuedCall() { (void)queuedCalls.load(std::memory_order_acquire); }
    void operator()() {
        (void)queuedCalls.load(std::memory_order_acquire);
        call();
    }
};

} // namespace detail

// Runs `call` later on `receiver`'s thread, through its event queue.
template <class Call> void callQueued(QObject* receiver, Call call) {
    detail::queuedCalls.fetch_add(1, std::memory_order_release);
    QMetaObject::invokeMethod(receiver, detail::QueuedCall<Call>(std::move(call)), Qt::QueuedConnection);
}

} // namespace fv

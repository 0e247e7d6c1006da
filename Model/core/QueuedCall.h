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
// (the results a call carries) is then visibly ordered before the call runs or is dropped. The call is
// destroyed by whichever thread lets go of it last, which can be the posting one once the call has run;
// the run publishes through the counter again, so what the call read is ordered before that destruction
// and before whatever the posting thread frees after it.
inline std::atomic<unsigned> queuedCalls{0};

template <class Call> struct QueuedCall {
    Call call;
    QueuedCall(QueuedCall&&) = default;
    explicit QueuedCall(Call&& c) : call(std::move(c)) {}
    ~QueuedCall() { (void)queuedCalls.load(std::memory_order_acquire); }
    void operator()() {
        (void)queuedCalls.load(std::memory_order_acquire);
        call();
        queuedCalls.fetch_add(0, std::memory_order_release);
    }
};

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
// Qt keeps a thread's posted events in a list that its own mutex guards, a futex inside the
// uninstrumented Qt library: a post from another thread and one made on the receiving thread (a
// zero-time QTimer, a queued signal) then look to the thread checker like a race on the list's storage
// (QArrayData::reallocateUnaligned, memmove). The posting thread's own accesses during the post are left
// unchecked; its synchronisation still counts, and what a call carries is ordered by `queuedCalls`.
struct PostUnchecked {
    PostUnchecked() { __tsan_ignore_thread_begin(); }
    ~PostUnchecked() { __tsan_ignore_thread_end(); }
};
#else
struct PostUnchecked {};
#endif

} // namespace detail

// Runs `call` later on `receiver`'s thread, through its event queue.
template <class Call> void callQueued(QObject* receiver, Call call) {
    detail::queuedCalls.fetch_add(1, std::memory_order_release);
    [[maybe_unused]] const detail::PostUnchecked unchecked;
    QMetaObject::invokeMethod(receiver, detail::QueuedCall<Call>(std::move(call)), Qt::QueuedConnection);
}

} // namespace fv

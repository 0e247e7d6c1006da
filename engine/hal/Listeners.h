// The listeners a backend keeps and the delivery of its events to them, one list shared by every backend.
// The list has a lock of its own; a delivery runs on the backend's one notifying thread and holds a
// second lock while the listeners run, so a removal made elsewhere waits until a delivery that may have
// picked the listener up is over.
#pragma once

#include "hal/Hal.h"

#include <mutex>
#include <thread>
#include <vector>

namespace vn::hal {

class Listeners {
public:
    // The backend checks that `object` exists first.
    Status add(ObjectId object, Event event, ListenerFn fn, void* context);
    // NoObject when no such registration exists. Unless called on `deliverer` (the thread deliveries run
    // on, from inside a listener), waits out a delivery in progress.
    Status remove(ObjectId object, Event event, ListenerFn fn, void* context, std::thread::id deliverer);
    // Calls each listener registered on `object` for any of `events` once, with its events in order.
    void deliver(ObjectId object, const std::vector<Event>& events);

private:
    struct Entry {
        ObjectId object;
        Event event;
        ListenerFn fn;
        void* context;
    };
    std::mutex mutex_; // guards entries_
    std::vector<Entry> entries_;
    std::mutex deliveryMutex_; // held while listeners run
};

} // namespace vn::hal

/*
 * Matches events to registered callbacks and runs them. deliver() gathers the matching entries
 * under mutex_, releases it and only then calls out, so a listener can itself add or remove
 * entries. deliver() takes deliveryMutex_ before mutex_, while remove() gives mutex_ back before
 * it waits for deliveryMutex_, so the two cannot deadlock.
 */
#include "hal/Listeners.h"

#include <algorithm>

namespace vn::hal {

Status Listeners::add(ObjectId object, Event event, ListenerFn fn, void* context) {
    if (!fn) return Status::BadArgument;
    std::lock_guard lock(mutex_);
    entries_.push_back({object, event, fn, context});
    return Status::Ok;
}

Status Listeners::remove(ObjectId object, Event event, ListenerFn fn, void* context,
                         std::thread::id deliverer) {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.object == object && e.event == event && e.fn == fn && e.context == context;
        });
        if (it == entries_.end()) return Status::NoObject;
        entries_.erase(it);
    }
    // Wait out a delivery that may have picked the listener up before it went.
    if (std::this_thread::get_id() != deliverer) std::lock_guard wait(deliveryMutex_);
    return Status::Ok;
}

void Listeners::deliver(ObjectId object, const std::vector<Event>& events) {
    std::lock_guard delivering(deliveryMutex_);
    struct Call {
        ListenerFn fn;
        void* context;
        std::vector<Event> events;
    };
    std::vector<Call> calls;
    {
        std::lock_guard lock(mutex_);
        for (Event e : events)
            for (const Entry& l : entries_) {
                if (l.object != object || l.event != e) continue;
                // Groups by function and context, so one listener registered for two of the events
                // gets a single call with both. add() accepts duplicates, and an entry registered
                // twice puts its event into that call twice.
                auto it = std::find_if(calls.begin(), calls.end(),
                                       [&](const Call& c) { return c.fn == l.fn && c.context == l.context; });
                if (it == calls.end()) it = calls.insert(calls.end(), Call{l.fn, l.context, {}});
                it->events.push_back(e);
            }
    }
    for (const Call& c : calls)
        c.fn(c.context, object, c.events.data(), static_cast<int32_t>(c.events.size()));
}

} // namespace vn::hal

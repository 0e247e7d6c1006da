// The listener list the backends share: who is called, with what, and removal from inside a call.
#include "hal/Listeners.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using vn::hal::Event;
using vn::hal::Listeners;
using vn::hal::ObjectId;
using vn::hal::Status;

// Entry i of calls and entry i of objects belong to the same call. The events are copied out, so
// they can be compared after the delivery has returned.
struct Heard {
    std::vector<std::vector<Event>> calls;
    std::vector<ObjectId> objects;
    static void listen(void* context, ObjectId object, const Event* events, int32_t count) {
        auto* h = static_cast<Heard*>(context);
        h->calls.emplace_back(events, events + count);
        h->objects.push_back(object);
    }
};

TEST(Listeners, EachListenerIsCalledOnceWithItsOwnEventsInOrder) {
    Listeners list;
    Heard both, overloadOnly, elsewhere;
    ASSERT_EQ(list.add(7, Event::Alive, &Heard::listen, &both), Status::Ok);
    ASSERT_EQ(list.add(7, Event::NominalRate, &Heard::listen, &both), Status::Ok);
    ASSERT_EQ(list.add(7, Event::Overload, &Heard::listen, &overloadOnly), Status::Ok);
    ASSERT_EQ(list.add(8, Event::NominalRate, &Heard::listen, &elsewhere), Status::Ok);
    EXPECT_EQ(list.add(7, Event::Alive, nullptr, &both), Status::BadArgument);

    // All three events go out in one delivery, and the listener gets one call without DeviceList,
    // which it was not added for. The order is that of the delivery, NominalRate before Alive,
    // although Alive was added first.
    list.deliver(7, {Event::NominalRate, Event::DeviceList, Event::Alive});
    ASSERT_EQ(both.calls.size(), 1u);
    EXPECT_EQ(both.calls[0], (std::vector<Event>{Event::NominalRate, Event::Alive}));
    EXPECT_EQ(both.objects[0], 7u);
    EXPECT_TRUE(overloadOnly.calls.empty());
    EXPECT_TRUE(elsewhere.calls.empty());

    const auto here = std::this_thread::get_id();
    EXPECT_EQ(list.remove(7, Event::Alive, &Heard::listen, &both, here), Status::Ok);
    EXPECT_EQ(list.remove(7, Event::Alive, &Heard::listen, &both, here), Status::NoObject);
    // The event is part of the match: this listener is on object 8 for NominalRate, so taking off
    // Overload finds nothing.
    EXPECT_EQ(list.remove(8, Event::Overload, &Heard::listen, &elsewhere, here), Status::NoObject);
    list.deliver(7, {Event::Alive, Event::NominalRate, Event::Overload});
    ASSERT_EQ(both.calls.size(), 2u);
    EXPECT_EQ(both.calls[1], (std::vector<Event>{Event::NominalRate}));
    ASSERT_EQ(overloadOnly.calls.size(), 1u);
}

// A listener that takes itself off while it is being called, as an object going away does.
struct SelfRemoving {
    Listeners* list = nullptr;
    int calls = 0;
    // Starts as NoObject, so Ok can only have come from the remove call.
    Status removed = Status::NoObject;
    static void listen(void* context, ObjectId object, const Event*, int32_t) {
        auto* s = static_cast<SelfRemoving*>(context);
        ++s->calls;
        s->removed =
            s->list->remove(object, Event::Alive, &SelfRemoving::listen, s, std::this_thread::get_id());
    }
};

TEST(Listeners, AListenerRemovingItselfOnTheDeliveringThreadDoesNotWaitForItself) {
    Listeners list;
    SelfRemoving s{&list};
    ASSERT_EQ(list.add(3, Event::Alive, &SelfRemoving::listen, &s), Status::Ok);
    // The delivery has its own thread, and join waits for it. A remove that waited for the running
    // call to end would hang the test here.
    std::thread deliverer([&] { list.deliver(3, {Event::Alive}); });
    deliverer.join();
    EXPECT_EQ(s.calls, 1);
    EXPECT_EQ(s.removed, Status::Ok);
    // Delivered from the test thread this time; the count stays at 1 because the entry is gone.
    list.deliver(3, {Event::Alive});
    EXPECT_EQ(s.calls, 1);
}

} // namespace

/*
 * Checks when an observable field tells its subscribers about a change: when an assigned value
 * differs from the stored one, and after each in-place change. A counter subscribed to the field
 * supplies the numbers the tests compare. A separate reaction hook is checked to run even when the
 * assigned value is equal. The last test ends subscriptions during a notification and after their
 * field is gone.
 */
#include "core/Observable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

template <class T> struct Counter {
    // The callback holds `this`, so a counter must stay where it was built and must not be copied.
    explicit Counter(const fv::Observed<T>& field) : sub(field.subscribe([this] { ++count; })) {}
    int count = 0;
    fv::Subscription sub;
};

TEST(Observed, EqualValueStoresSilentlyAndChangeNotifiesOnce) {
    fv::Observed<int> level(3);
    Counter c(level);
    level = 3;
    EXPECT_EQ(c.count, 0);
    level = 4;
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(level.get(), 4);

    fv::Observed<std::optional<std::string>> error;
    Counter e(error);
    error = std::nullopt; // two absent values are equal
    EXPECT_EQ(e.count, 0);
    error = std::string("Couldn't open");
    error = std::string("Couldn't open");
    EXPECT_EQ(e.count, 1);
}

TEST(Observed, NotANumberNeverCountsAsEqual) {
    fv::Observed<double> value(NAN);
    Counter c(value);
    value = NAN;
    value = NAN;
    EXPECT_EQ(c.count, 2);

    fv::Observed<std::vector<float>> list(std::vector<float>{1.0f, NAN});
    Counter l(list);
    // Vectors compare element by element, so one NaN makes two lists with the same contents
    // differ.
    list = std::vector<float>{1.0f, NAN};
    EXPECT_EQ(l.count, 1);
}

TEST(Observed, InPlaceChangeNotifiesOncePerChange) {
    fv::Observed<std::map<std::string, int>> map;
    Counter c(map);
    map.modify([](auto& m) { m["a"] = 1; });
    map.modify([](auto& m) { m["a"] = 1; }); // the same element again still counts
    map.modify([](auto& m) { m.erase("a"); });
    EXPECT_EQ(c.count, 3);
    EXPECT_TRUE(map.get().empty());
}

TEST(Observed, ReactionRunsOnEveryAssignmentAfterTheStore) {
    std::vector<std::pair<int, int>> seen; // (previous, value when the reaction ran)
    fv::Observed<int> field(1);
    // Reading the field inside the reaction shows that the new value is already stored: adding 5
    // to 2 records (2, 7).
    field.setReaction([&](const int& previous) { seen.emplace_back(previous, field.get()); });
    Counter c(field);
    field = 1;
    field = 2;
    field.modify([](int& v) { v += 5; });
    EXPECT_EQ(c.count, 2);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(1, 1));
    EXPECT_EQ(seen[1], std::make_pair(1, 2));
    EXPECT_EQ(seen[2], std::make_pair(2, 7));
}

TEST(Observed, SubscriptionsEndCleanly) {
    fv::Observed<int> field;
    int a = 0, b = 0;
    fv::Subscription later;
    fv::Subscription first = field.subscribe([&] {
        ++a;
        later.reset(); // a callback may end another subscription mid-notification
    });
    // `first` subscribed earlier and runs earlier, so it ends this subscription before its turn
    // comes and `b` stays 0.
    later = field.subscribe([&] { ++b; });
    field = 1;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    first.reset();
    field = 2;
    EXPECT_EQ(a, 1);

    // A subscription may outlive its field.
    fv::Subscription orphan;
    {
        fv::Observed<int> shortLived;
        orphan = shortLived.subscribe([] {});
    }
    orphan.reset();
}

} // namespace

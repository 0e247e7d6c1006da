#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(AllocationGuard, CountsAllocationsOnItsOwnThreadOnly) {
    FV_REQUIRE_ALLOCATION_HOOKS();
    vn::test::AllocationGuard guard;
    EXPECT_EQ(guard.count(), 0u);
    std::thread([] { std::vector<int> elsewhere(100); }).join();
    const std::size_t afterThread = guard.count(); // the thread object itself may allocate here
    auto owned = std::make_unique<int>(3);
    EXPECT_EQ(guard.count(), afterThread + 1);
    // The nothrow forms are the hooks' too: what they give, the hooked delete takes back.
    delete new (std::nothrow) int(4);
    delete[] new (std::nothrow) int[8];
    EXPECT_EQ(guard.count(), afterThread + 3);
}

TEST(AllocationGuard, CountsWhatAnArmedThreadDoes) {
    FV_REQUIRE_ALLOCATION_HOOKS();
    vn::test::resetRealtimeCounts();
    std::mutex m;
    const int fd = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    std::thread([&] {
        vn::test::armThread();
        // Volatile, so the compiler cannot drop the pairs.
        void* volatile p = std::malloc(16);
        std::free(p);
        int* volatile q = new int(1);
        delete q;
        m.lock();
        m.unlock();
        const ssize_t written = ::write(fd, "x", 1);
        vn::test::disarmThread();
        (void)written;
        void* volatile after = std::malloc(16); // disarmed: not counted
        std::free(after);
    }).join();
    ::close(fd);
    const vn::test::RealtimeCounts c = vn::test::realtimeCounts();
    EXPECT_EQ(c.allocations, 2u);
    EXPECT_EQ(c.frees, 2u);
    EXPECT_EQ(c.locks, 1u);
    EXPECT_EQ(c.writes, 1u);
    EXPECT_EQ(c.calls, 1u);
    // Another thread doing the same unarmed adds nothing.
    std::thread([] {
        void* volatile p = std::malloc(8);
        std::free(p);
    }).join();
    EXPECT_EQ(vn::test::realtimeCounts().allocations, 2u);
}

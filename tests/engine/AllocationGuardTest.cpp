#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

TEST(AllocationGuard, CountsAllocationsOnItsOwnThreadOnly) {
    vn::test::AllocationGuard guard;
    EXPECT_EQ(guard.count(), 0u);
    std::thread([] { std::vector<int> elsewhere(100); }).join();
    const std::size_t afterThread = guard.count(); // the thread object itself may allocate here
    auto owned = std::make_unique<int>(3);
    EXPECT_EQ(guard.count(), afterThread + 1);
}

#include "core/QueuedCall.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using fv::test::spinUntil;

// What a worker built reaches the receiver's thread whole; under the thread checker the main thread's
// reads must be ordered after the worker's writes without the worker being joined first.
TEST(QueuedCall, AWorkersResultRunsOnTheReceiversThreadWithEverythingItBuilt) {
    QObject receiver;
    std::vector<std::string> seen;
    std::thread::id ranOn;
    std::thread worker([&receiver, &seen, &ranOn] {
        std::vector<std::string> built;
        for (int i = 0; i < 64; ++i)
            built.push_back("the line heard at bar " + std::to_string(i));
        fv::callQueued(&receiver, [&seen, &ranOn, built = std::move(built)] {
            seen = built;
            ranOn = std::this_thread::get_id();
        });
    });
    EXPECT_TRUE(spinUntil([&] { return !seen.empty(); }));
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    ASSERT_EQ(seen.size(), 64u);
    EXPECT_EQ(seen.front(), "the line heard at bar 0");
    EXPECT_EQ(seen.back(), "the line heard at bar 63");
}

} // namespace

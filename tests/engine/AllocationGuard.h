// Test-only proof that real-time code does not allocate, free, lock or write: operator new and delete,
// the malloc family, pthread_mutex_lock and write are hooked in the test executable and counted on the
// threads that ask for it. A build with sanitizers leaves the hooks out (FV_NO_ALLOCATION_HOOKS): the
// sanitizers bring their own allocator, and the tests that need the counts say they are skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

// At the top of a test that needs the counts.
#define FV_REQUIRE_ALLOCATION_HOOKS()                                                                        \
    if (!vn::test::allocationHooksInstalled())                                                               \
    GTEST_SKIP() << "the allocation hooks are left out of this build (sanitizers own the allocator)"

namespace vn::test {

constexpr bool allocationHooksInstalled() {
#ifdef FV_NO_ALLOCATION_HOOKS
    return false;
#else
    return true;
#endif
}

// While a guard is alive on a thread, every allocation on that thread (operator new or the malloc
// family) is counted.
class AllocationGuard {
public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    // Allocations on this thread since the guard was made.
    std::size_t count() const;

private:
    std::size_t start_;
};

// What armed threads did, summed over the whole process.
struct RealtimeCounts {
    std::size_t allocations = 0; // operator new, malloc, calloc, realloc, aligned allocations
    std::size_t frees = 0;       // operator delete, free
    std::size_t locks = 0;       // pthread_mutex_lock
    std::size_t writes = 0;      // write
    std::size_t calls = 0;       // armings
};

// Arms the calling thread (until disarmThread) so that what it does is added to the process-wide counts.
// Meant to bracket each real-time callback.
void armThread();
void disarmThread();
RealtimeCounts realtimeCounts();
void resetRealtimeCounts();

} // namespace vn::test

// Test-only proof that real-time code does not allocate, free, lock or write: operator new and delete,
// the malloc family, pthread_mutex_lock and write are hooked in the test executable and counted on the
// threads that ask for it.
#pragma once

#include <cstddef>

namespace vn::test {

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

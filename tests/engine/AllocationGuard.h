// Test-only proof that real-time code does not allocate: while a guard is alive on a thread, every
// operator new on that thread is counted.
#pragma once

#include <cstddef>

namespace vn::test {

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

} // namespace vn::test

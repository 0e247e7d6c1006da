/*
 * Replaces the global operator new and delete with malloc and free, so that requests can be
 * measured while an AllocationWatch lives. The record is shared by the whole program, so use one
 * watch at a time: a second one resets it, and the first to end disarms both.
 */
#include "ReaderTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> armed{false};
std::atomic<size_t> largestRequest{0};

void note(size_t size) {
    if (!armed.load(std::memory_order_relaxed)) return;
    size_t seen = largestRequest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once another thread has stored a larger
    // size.
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
}
} // namespace

namespace fvtest {
AllocationWatch::AllocationWatch() {
    largestRequest = 0;
    armed = true;
}
AllocationWatch::~AllocationWatch() {
    armed = false;
}
size_t AllocationWatch::largest() const {
    return largestRequest.load();
}
} // namespace fvtest

void* operator new(size_t size) {
    // Noted before allocating, so a request that then fails still counts.
    note(size);
    // malloc(0) may return null, which would look like a failure here.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
// The nothrow forms as well, so that what they give is freed by the delete above (std::stable_sort
// takes its buffer with them).
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    note(size);
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

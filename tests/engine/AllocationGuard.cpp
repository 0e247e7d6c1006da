/*
 * Replaces operator new and delete, the malloc family, pthread_mutex_lock and write for the whole
 * executable; each hook counts the call, then forwards it to glibc. Two tallies run side by side:
 * a per-thread allocation count that grows while an AllocationGuard lives on that thread, and
 * process-wide atomics that grow while the calling thread is armed. A test clears the atomics,
 * brackets the code under test with armThread and disarmThread, and then reads the sums. Without
 * the hooks the guard and arming functions still link, but only the count of armings moves.
 */
#include "AllocationGuard.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <sys/types.h>

// glibc's own allocator and write, under their exported internal names, so the hooks below can
// forward without calling themselves.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
ssize_t __write(int, const void*, size_t);
}

namespace {

// Initialised without code, so reading them never allocates, even from inside malloc.
thread_local int guarded = 0; // AllocationGuard depth on this thread
// Grows only under a guard and is never set back, so each guard works from the value it saw at its
// start.
thread_local std::size_t allocations = 0;
thread_local bool armed = false; // inside a real-time callback

// Shared by all threads, unlike the flag that gates them, so a test can read on one thread what
// another one did.
std::atomic<std::size_t> armedAllocations{0}, armedFrees{0}, armedLocks{0}, armedWrites{0}, armings{0};

} // namespace

#ifndef FV_NO_ALLOCATION_HOOKS

namespace {

// One allocation can land in both tallies, since a thread may be guarded and armed at once.
void countAllocation() {
    if (guarded > 0) ++allocations;
    if (armed) armedAllocations.fetch_add(1, std::memory_order_relaxed);
}

void countFree(void* p) {
    // Freeing null does no work, so it is not counted.
    if (armed && p) armedFrees.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size) {
    countAllocation();
    // A size of 0 becomes 1 because operator new must return a non-null pointer on success.
    // Calling glibc directly, not the malloc hook, keeps one new at one count.
    if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    countAllocation();
    if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void release(void* p) {
    countFree(p);
    __libc_free(p);
}

using LockFn = int (*)(pthread_mutex_t*);
// Found on the first lock and kept. Threads that race here look up the same function and store the
// same pointer.
std::atomic<LockFn> realLock{nullptr};

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocateAligned(size, a);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}

// The nothrow forms too, so that nothing is allocated by one allocator and freed by another
// (std::stable_sort takes its buffer with them).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Returns null on failure where the plain forms throw, as noexcept requires.
    countAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    countAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    countAllocation();
    return __libc_memalign(static_cast<std::size_t>(a), size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    countAllocation();
    return __libc_memalign(static_cast<std::size_t>(a), size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}

extern "C" {

void* malloc(size_t size) {
    countAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    countAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
    // Counts as one allocation and no free, even when glibc moves the block and releases the old
    // one.
    countAllocation();
    return __libc_realloc(p, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    countAllocation();
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
    countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    // An alignment of 0 fails the first test. The second spots powers of two: 16 & 15 is 0, while
    // 24 & 23 is 16 and is refused. A refused call is not counted.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22; // EINVAL
    countAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}

void free(void* p) {
    countFree(p);
    __libc_free(p);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    // Counted before the lock is taken, so an attempt that has to wait is seen as well.
    if (armed) armedLocks.fetch_add(1, std::memory_order_relaxed);
    LockFn lock = realLock.load(std::memory_order_acquire);
    if (!lock) {
        // dlsym takes its own locks by internal calls, never through this symbol.
        lock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        realLock.store(lock, std::memory_order_release);
    }
    return lock(mutex);
}

ssize_t write(int fd, const void* data, size_t size) {
    if (armed) armedWrites.fetch_add(1, std::memory_order_relaxed);
    return __write(fd, data, size);
}

} // extern "C"

#endif // FV_NO_ALLOCATION_HOOKS

namespace vn::test {

// Guards nest through the depth: an inner guard starts from the tally so far, and the outer one
// goes on counting after it ends.
AllocationGuard::AllocationGuard() : start_(allocations) {
    ++guarded;
}
AllocationGuard::~AllocationGuard() {
    --guarded;
}
// Reads the calling thread's tally, so it must be called on the thread that made the guard.
std::size_t AllocationGuard::count() const {
    return allocations - start_;
}

void armThread() {
    armings.fetch_add(1, std::memory_order_relaxed);
    armed = true;
}

void disarmThread() {
    // Arming is a flag, not a depth: one call here ends it however many times armThread was
    // called.
    armed = false;
}

RealtimeCounts realtimeCounts() {
    RealtimeCounts c;
    c.allocations = armedAllocations.load();
    c.frees = armedFrees.load();
    c.locks = armedLocks.load();
    c.writes = armedWrites.load();
    c.calls = armings.load();
    return c;
}

void resetRealtimeCounts() {
    // Each counter is cleared on its own, so reset while no thread is armed or the counts may not
    // belong together.
    for (auto* counter : {&armedAllocations, &armedFrees, &armedLocks, &armedWrites, &armings})
        counter->store(0);
}

} // namespace vn::test

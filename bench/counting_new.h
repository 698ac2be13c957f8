// Counts heap allocations: include in exactly one source file of a benchmark program, which
// then reads `heap_allocations` around the code that must not allocate.
#pragma once
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // the replaced operators pair malloc and free

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<int64_t> heap_allocations{0};

void* operator new(size_t size) {
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

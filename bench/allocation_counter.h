#pragma once
// Replaces the global operator new and delete with counting versions. Include it in exactly one
// file of a benchmark executable (each bench_*.cpp is one executable).
#include <cstddef>
#include <cstdlib>
#include <new>

namespace lp::bench {
// Every allocation of the process so far; read it before and after a measured loop.
inline size_t allocationCount = 0;
// Those of the calling thread only: for a loop measured while other threads work beside it.
inline thread_local size_t threadAllocationCount = 0;
}  // namespace lp::bench

namespace {

void* CountedAlloc(std::size_t size) {
    ++lp::bench::allocationCount;
    ++lp::bench::threadAllocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
    ++lp::bench::allocationCount;
    ++lp::bench::threadAllocationCount;
    const auto a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t align) { return CountedAlignedAlloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return CountedAlignedAlloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }


// Counts the program's allocations through the replaced global operator new,
// so that a benchmark can report those of its loop. Include it in exactly one
// source of a benchmark program (the replacement functions are defined here).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> gBenchAllocations{0};

__attribute__((noinline)) void* operator new(std::size_t size)
{
    ++gBenchAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

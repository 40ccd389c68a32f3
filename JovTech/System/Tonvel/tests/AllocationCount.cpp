#include "JovTech/System/Tonvel/tests/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool tCounting = false;
thread_local long tAllocations = 0;

void* CountedAllocation(std::size_t size)
{
    if (tCounting)
        ++tAllocations;
    return std::malloc(size ? size : 1);
}

} // namespace

namespace TonvelTest {

void StartCountingAllocations()
{
    tAllocations = 0;
    tCounting = true;
}

long StopCountingAllocations()
{
    tCounting = false;
    return tAllocations;
}

} // namespace TonvelTest

void* operator new(std::size_t size)
{
    if (void* p = CountedAllocation(size))
        return p;
    throw std::bad_alloc();
}
// The array forms reach these through the standard library's own. The
// library's temporary buffers (std::stable_sort) come from the nothrow
// form; it must take the same heap as the delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

// This program's global allocation functions count what the calling thread
// asks of them, so a test can tell a class's own allocator from the global
// one.
namespace {
thread_local int tGlobalAllocations = 0;
} // namespace

void* operator new(std::size_t size)
{
    ++tGlobalAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    ++tGlobalAllocations;
    const std::size_t a = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace VintraMath;

namespace {

TEST(MathAllocation, VectorsAndMatricesComeFromTheCoreAllocatorSixteenAligned)
{
    jov_current_heap(); // the thread's heap stack is made on first use
    const int before = tGlobalAllocations;
    // Held through volatile pointers, so the compiler cannot leave the
    // allocations out.
    Vec4* volatile v = new Vec4(1.0f, 2.0f, 3.0f, 4.0f);
    Mat44* volatile m = new Mat44();
    const int during = tGlobalAllocations;
    EXPECT_EQ(during, before) << "not from the global allocator";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 16, 0u);
    EXPECT_EQ(v->z, 3.0f);
    EXPECT_EQ(m->m[3][3], 1.0f);
    delete v; // back through the core allocator's free
    delete m;

    int* volatile counted = new int(1); // the counter does see global allocations
    EXPECT_EQ(tGlobalAllocations, during + 1);
    delete counted;
}

} // namespace

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/NewArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

// Under the sanitizers an impossible allocation must fail like it does in
// the C library (null), not abort the test program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

bool AlignedTo(const void* p, size_t a) { return reinterpret_cast<uintptr_t>(p) % a == 0; }

TEST(JovMemory, CategoriesMapToHeapsByTheFixedTable)
{
    const jov::GameHeapID expected[26] = {9, 1, 10, 1, 10, 2, 11, 3, 4, 5, 6, 7, 8, 12, 9, 2, 9, 9, 9, 2, 9, 9, 14, 9, 2, 15};
    for (uint32_t c = 0; c < 26; ++c)
        EXPECT_EQ(jov::HeapForCategory(c), expected[c]) << "category " << c;
    EXPECT_EQ(jov::HeapForCategory(26), 0u);
    EXPECT_EQ(jov::HeapForCategory(1000), 0u);
}

TEST(JovMemory, CurrentHeapAndNameStayAtStaticDataOnEveryThread)
{
    jov_push_heap(3);
    jov_push_alloc_category(5);
    EXPECT_EQ(jov_current_heap(), 9u);
    EXPECT_STREQ(jov::jov_current_alloc_name(), "Static Data");
    jov_pop_heap();
    jov_pop_alloc_category();
    jov::GameHeapID other = 0;
    std::string otherName;
    std::thread([&] {
        other = jov_current_heap();
        otherName = jov::jov_current_alloc_name();
    }).join();
    EXPECT_EQ(other, 9u);
    EXPECT_EQ(otherName, "Static Data");
}

TEST(JovMemory, AllocationsAreAlignedAsRequested)
{
    const struct {
        size_t alignment;
        jov::AllocCategory category;
    } cases[] = {{4, 0}, {16, 17}, {16, 18}, {64, 26}, {128, 3}, {4096, 16}};
    for (const auto& c : cases) {
        void* p = jov_alloc(c.alignment, 100, c.category, "test", __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(AlignedTo(p, c.alignment)) << c.alignment;
        std::memset(p, 0xAB, 100);
        jov_free(p);
    }
    void* u = jov_alloc_untracked(32, 10, 4);
    EXPECT_TRUE(AlignedTo(u, 32));
    jov_free(u);
}

TEST(JovMemory, ZeroSizesAndNullPointers)
{
    EXPECT_EQ(jov_alloc_heap(16, 0, 9, "", "", 0), nullptr);
    EXPECT_NO_THROW(jov_free(nullptr));
    void* p = jov_realloc_heap(nullptr, 16, 100, 9);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AlignedTo(p, 16));
    EXPECT_EQ(jov_realloc_heap(p, 16, 0, 9), nullptr);  // freed (ASan would report a leak otherwise)
}

TEST(JovMemory, ReallocKeepsContentsAndAlignment)
{
    auto* p = static_cast<unsigned char*>(jov_realloc(nullptr, 64, 40, 2));
    for (int i = 0; i < 40; ++i)
        p[i] = static_cast<unsigned char>(i);
    p = static_cast<unsigned char*>(jov_realloc(p, 64, 4000, 2));
    ASSERT_TRUE(AlignedTo(p, 64));
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(p[i], i);
    p = static_cast<unsigned char*>(jov_realloc(p, 64, 8, 2));
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(p[i], i);
    jov_free(p);
}

TEST(JovMemory, FailedAllocationThrowsTheFailureText)
{
    try {
        jov_alloc(16, size_t(1) << 62, 0, "huge", __FILE__, __LINE__);
        FAIL() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "memory allocation failure");
    }
}

TEST(JovMemory, NewArrayFailureRaisesLikeEveryAllocation)
{
    struct Big {
        char bytes[1 << 20];
    };
    try {
        NewArray<Big>(1u << 30, 16, __FILE__, __LINE__);
        FAIL() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "memory allocation failure");
    }
}

TEST(JovMemory, NewArrayStoresCountAndHeaderSize)
{
    EXPECT_EQ(NewArray<float>(0, 4, __FILE__, __LINE__), nullptr);

    struct alignas(16) Vec4 {
        float v[4];
    };
    Vec4* a = NewArray<Vec4>(5, 16, __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    const auto* bytes = reinterpret_cast<const unsigned char*>(a);
    uint32_t count;
    std::memcpy(&count, bytes - 16, sizeof(count));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(bytes[-1], 16);
    EXPECT_TRUE(AlignedTo(a, 16));
    EXPECT_EQ(jov::NewArrayCount(a), 5u);
    DeleteArray(a);

    float* f = NewArray<float>(3, 4, __FILE__, __LINE__);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(f)[-1], 8);  // 4-byte alignment: 8-byte header
    EXPECT_EQ(jov::NewArrayCount(f), 3u);
    DeleteArray(f);
    DeleteArray<float>(nullptr);
}

TEST(JovMemory, NewArrayKeepsCountApartFromHeaderSizeForEveryAlignment)
{
    const struct {
        size_t alignment;
        unsigned char header;
    } cases[] = {{1, 5}, {2, 6}, {4, 8}, {8, 8}, {16, 16}, {32, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        unsigned char* a = NewArray<unsigned char>(0x01020307, c.alignment, __FILE__, __LINE__);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a[-1], c.header);
        EXPECT_TRUE(AlignedTo(a, c.alignment));
        EXPECT_EQ(jov::NewArrayCount(a), 0x01020307u);  // every byte of the count survives
        DeleteArray(a);

        uint16_t* s = NewArray<uint16_t>(7, c.alignment, __FILE__, __LINE__);
        EXPECT_EQ(jov::NewArrayCount(s), 7u);
        DeleteArray(s);
    }
}

TEST(JovMemory, LoadBufferHasOneHolderAndRefusesOversizedRequests)
{
    EXPECT_EQ(JovAcquireLoadBuffer(0x400001), nullptr);  // does not take the flag
    void* buffer = JovAcquireLoadBuffer(0x400000);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(AlignedTo(buffer, 4096));
    EXPECT_EQ(JovAcquireLoadBuffer(16), nullptr);
    JovReleaseLoadBuffer();
    EXPECT_EQ(JovAcquireLoadBuffer(16), buffer);  // the same block every time
    JovReleaseLoadBuffer();
}

TEST(JovMemory, StatisticsAreConstant)
{
    EXPECT_EQ(jov_heap_reserved_bytes(0, false), 104857600u);
    EXPECT_EQ(jov_heap_reserved_bytes(15, true), 104857600u);
    EXPECT_EQ(jov_heap_reserved_bytes(16, false), 0u);
    EXPECT_EQ(jov_total_reserved_bytes(), 0u);
    EXPECT_EQ(jov_mem_free_bytes(), 0u);
    EXPECT_FALSE(jov_memory_is_low());
    EXPECT_TRUE(jov_alloc_permitted());
    EXPECT_TRUE(ProfileIsEnabled());
}

TEST(JovMemory, AllocCounterScopeCountsAndAddsZeroDeltas)
{
    uint32_t scopes = 0;
    int64_t bytesA = 7, bytesB = -3;
    {
        jov::AutoPrintAllocCounterSummaryHelper helper("load", __FILE__, &scopes, &bytesA, &bytesB);
        void* p = jov_alloc(16, 1000, 0, "x", __FILE__, __LINE__);
        jov_free(p);
    }
    { jov::AutoPrintAllocCounterSummaryHelper helper("again", __FILE__, &scopes, &bytesA, &bytesB); }
    EXPECT_EQ(scopes, 2u);
    EXPECT_EQ(bytesA, 7);
    EXPECT_EQ(bytesB, -3);
}

} // namespace

/*
 * Exercises the UI kernel's variant storage, string table, type registry and UTF converters
 * through gtest. The variant tests measure ownership from outside: they take the global pools'
 * live block count before and after a change of type or size, so a leak or a needless allocation
 * shows up as a different number. The converter tests are tables of inputs run through one loop,
 * which compares the result code and the text produced. Variants are released explicitly through
 * the heap that filled them, before the test ends.
 */
#include "ui_runtime/kernel/Utf.h"
#include "ui_runtime/kernel/Variant.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kivra;

// Live blocks of the global pools' size classes, to tell frees from reuse.
int32_t LivePoolBlocks()
{
    // A block may be counted in the pools' own totals, as spilled from a pool, or as oversize, so
    // the three are added up. The manager is global, so the absolute number means little; tests
    // compare two readings taken around the step they check.
    const CMemoryPoolManager& global = CMemoryPoolManager::GetGlobalManager();
    int32_t live = global.GetPoolTotals().Get(SMemoryStatistics::kLive, 1);
    for (int i = 0; i < CMemoryPoolManager::kPoolCount; ++i)
        live += global.GetPoolData(i).spilled.Get(SMemoryStatistics::kLive, 1);
    return live + global.GetOversizeStatistics().Get(SMemoryStatistics::kLive, 1);
}

// Gives the array's length in bytes rather than in elements: four floats give 16.
uint32_t BlockLength(const SVariantBase& v) { return SArrayBlock::ByteLength(v.Pointer()); }

TEST(UiVariants, ChangingTypeReleasesWhatTheOldTypeOwned)
{
    CVariantHeap heap;
    SVariantBase v;
    // Read while v owns nothing, so returning to this number later proves that the string object
    // and its text are both gone.
    const int32_t empty = LivePoolBlocks();

    heap.SetSimple(v, STRING);
    AK_STRING* first = v.String();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->empty());
    const int32_t withString = LivePoolBlocks();
    heap.SetSimple(v, STRING);   // same type: nothing changes
    EXPECT_EQ(v.String(), first);
    EXPECT_EQ(LivePoolBlocks(), withString);

    heap.SetSimple(v, INT32);
    EXPECT_EQ(v.type, INT32);
    EXPECT_EQ(LivePoolBlocks(), empty) << "the string object is freed";
    heap.SetSimple(v, STRING);
    ASSERT_NE(v.String(), nullptr);
    EXPECT_TRUE(v.String()->empty()) << "a new empty string";

    heap.Set(v, "hello");
    EXPECT_EQ(*v.String(), "hello");
    // The source pointer lies inside the string being assigned. An implementation that released or
    // cleared the old text before copying would read destroyed data here.
    heap.Set(v, v.String()->c_str());   // its own text stays
    EXPECT_EQ(*v.String(), "hello");
    heap.Free(v);
    EXPECT_EQ(v.type, NONE);
    EXPECT_EQ(v.Pointer(), nullptr);
    EXPECT_EQ(LivePoolBlocks(), empty);
}

TEST(UiVariants, ArraysReuseABlockOfTheSameByteLength)
{
    CVariantHeap heap;
    SVariantBase v;
    const float floats[4] = {1, 2, 3, 4};
    heap.SetArray(v, FLOAT_ARRAY, floats, 4);
    void* block = v.Pointer();
    // Four floats of 4 bytes each.
    EXPECT_EQ(BlockLength(v), 16u);

    const int32_t ints[5] = {5, 6, 7, 8, 9};
    // Only four of the five integers are passed, which again makes 16 bytes. The element type
    // changes while the length does not, and the returned pointer addresses the stored elements,
    // so stored[3] is the fourth value, 8.
    int32_t* stored = heap.SetArray(v, INT32_ARRAY, ints, 4);
    EXPECT_EQ(v.Pointer(), block) << "same byte length: the block is reused";
    EXPECT_EQ(v.type, 132u);
    EXPECT_EQ(stored[3], 8);

    const int32_t live = LivePoolBlocks();
    // The fifth integer makes 20 bytes, so the 16-byte block no longer matches. One block is taken
    // and one given back, which is why the live count below must stay equal.
    heap.SetArray(v, INT32_ARRAY, ints, 5);
    EXPECT_EQ(BlockLength(v), 20u);
    EXPECT_TRUE(CMemoryPoolManager::GetGlobalManager().GetPool(4).Contains(v.Pointer())) << "24 bytes with the length";
    EXPECT_EQ(LivePoolBlocks(), live) << "the old block is freed";

    // The copy has a block of its own with the same 20 bytes, so v and copy are each freed at the
    // end.
    SVariantBase copy = heap.Copy(v);
    EXPECT_NE(copy.Pointer(), v.Pointer());
    EXPECT_EQ(std::memcmp(SArrayBlock::Elements(copy.Pointer()), ints, 20), 0);

    SVariantBase empty;
    // An array without elements still owns a block, one that records length 0. Its pointer is
    // therefore not null and it has to be freed like the others.
    heap.SetArray<int32_t>(empty, INT32_ARRAY, nullptr, 0);
    ASSERT_NE(empty.Pointer(), nullptr);
    EXPECT_EQ(BlockLength(empty), 0u);

    heap.SetSimple(v, STRING);   // an array turned string frees its block
    heap.Free(v);
    heap.Free(copy);
    heap.Free(empty);
}

TEST(UiVariants, TheStringTableKeepsTheFirstTextOfAnId)
{
    const AK_STRING* one = InternString("table text one");
    // Equal text gives back the same pointer, so interned strings can be compared by address.
    EXPECT_EQ(InternString("table text one"), one);
    EXPECT_EQ(*one, "table text one");
    // Names that agree in their first 100 bytes share an id.
    const std::string base(100, 'k');
    const AK_STRING* first = InternString((base + "first").c_str());
    // The two names differ only after byte 100, so the second lookup returns the entry made for
    // the first, and the text kept is the one ending in "first".
    EXPECT_EQ(InternString((base + "second").c_str()), first);
    EXPECT_EQ(std::string(first->c_str()), base + "first");
}

TEST(UiVariants, TheRegistryFindsKindsByIdAmongSharedBuckets)
{
    CAttributeTypeManager manager;
    STypeInfo2 a, b;
    a.kindId = 0x80000000u + 5;
    // Adding a multiple of 307 leaves the remainder unchanged, so lookup has to compare whole ids
    // within the bucket rather than take whatever is there.
    b.kindId = 0x80000000u + 5 + 307 * 11;   // the same bucket
    EXPECT_EQ(a.kindId % 307, b.kindId % 307);
    manager.RegisterType(&a);
    manager.RegisterType(&b);
    EXPECT_EQ(manager.FindType(a.kindId), &a);
    EXPECT_EQ(manager.FindType(b.kindId), &b);
    EXPECT_EQ(manager.FindType(a.kindId + 1), nullptr);
}

// Conversions run into buffers of exactly the size they may use, so a
// write past the end is caught by the address checker.
struct Utf8Case {
    std::vector<uint8_t> input;
    EConversionFlags flags;
    EConversionResult result;
    std::vector<uint32_t> output;
    size_t consumed;
};

TEST(UiUtf, Utf8ToUtf32StopsAtTruncatedAndIllegalSequences)
{
    const Utf8Case cases[] = {
        {{'h', 'i'}, kStrictConversion, kConversionOK, {'h', 'i'}, 2},
        {{0xC3, 0xA9}, kStrictConversion, kConversionOK, {0xE9}, 2},
        {{0xF0, 0x9F, 0x98, 0x80}, kStrictConversion, kConversionOK, {0x1F600}, 4},
        {{0xC0, 0x80}, kStrictConversion, kSourceIllegal, {}, 0},          // over-long
        {{0xC0, 0x80}, kLenientConversion, kSourceIllegal, {}, 0},
        {{'a', 0xE2, 0x82}, kStrictConversion, kSourceExhausted, {'a'}, 1},  // ends inside a character
        {{0xED, 0xA0, 0x80}, kStrictConversion, kSourceIllegal, {}, 0},    // a surrogate, by its lead byte
        {{0xED, 0xA0, 0x80}, kLenientConversion, kSourceIllegal, {}, 0},
        {{0xE0, 0x80, 0x80}, kStrictConversion, kSourceIllegal, {}, 0},
        {{0xF4, 0x90, 0x80, 0x80}, kStrictConversion, kSourceIllegal, {}, 0},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, kStrictConversion, kSourceIllegal, {}, 0},   // five bytes
        {{0x80}, kStrictConversion, kSourceIllegal, {}, 0},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        auto source = std::make_unique<uint8_t[]>(c.input.size());
        std::copy(c.input.begin(), c.input.end(), source.get());
        // One slot more than the expected output, so that a case ends because of its source and
        // not because the target is full.
        auto target = std::make_unique<uint32_t[]>(c.output.size() + 1);
        const uint8_t* in = source.get();
        uint32_t* out = target.get();
        EXPECT_EQ(Utf8ToUtf32(&in, source.get() + c.input.size(), &out, target.get() + c.output.size() + 1, c.flags),
                  c.result);
        // The source cursor must rest on the start of the sequence that stopped the conversion.
        // For 'a', 0xE2, 0x82 it has moved by 1, past the 'a' only.
        EXPECT_EQ(size_t(in - source.get()), c.consumed);
        EXPECT_EQ(std::vector<uint32_t>(target.get(), out), c.output);
    }
}

TEST(UiUtf, Utf8ToUtf32StopsBeforeACharacterThatDoesNotFit)
{
    const uint8_t text[] = {'a', 'b', 'c'};
    auto target = std::make_unique<uint32_t[]>(2);
    const uint8_t* in = text;
    uint32_t* out = target.get();
    EXPECT_EQ(Utf8ToUtf32(&in, text + 3, &out, target.get() + 2, kStrictConversion), kTargetExhausted);
    // With two slots for three characters, 'c' is left unread, so a caller can continue from the
    // cursor with a new target.
    EXPECT_EQ(in, text + 2);
    EXPECT_EQ(out, target.get() + 2);
}

struct Utf32Case {
    std::vector<uint32_t> input;
    EConversionFlags flags;
    size_t room;
    EConversionResult result;
    std::vector<uint8_t> output;
};

TEST(UiUtf, Utf32ToUtf8WritesWithinTheTargetAndReplacesWhatIsOutOfRange)
{
    // The first case needs 1 + 2 + 3 + 4 = 10 bytes, exactly its room. In the last, 'a' leaves 2
    // of 3 bytes and the euro sign needs 3, so no part of it is written. An out-of-range value
    // writes the replacement character even though the result is an error, while a strict
    // surrogate writes nothing.
    const Utf32Case cases[] = {
        {{'a', 0xE9, 0x20AC, 0x1F600}, kStrictConversion, 10, kConversionOK,
         {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
        {{0x110000}, kStrictConversion, 3, kSourceIllegal, {0xEF, 0xBF, 0xBD}},
        {{0xD800}, kLenientConversion, 3, kConversionOK, {0xED, 0xA0, 0x80}},
        {{0xD800}, kStrictConversion, 3, kSourceIllegal, {}},
        {{'a', 0x20AC}, kStrictConversion, 3, kTargetExhausted, {'a'}},   // both cursors before the value
    };
    for (const Utf32Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        auto target = std::make_unique<uint8_t[]>(c.room);
        const uint32_t* in = c.input.data();
        uint8_t* out = target.get();
        EXPECT_EQ(Utf32ToUtf8(&in, c.input.data() + c.input.size(), &out, target.get() + c.room, c.flags), c.result);
        EXPECT_EQ(std::vector<uint8_t>(target.get(), out), c.output);
    }
}

TEST(UiUtf, ALegalSequenceMustFitBeforeTheEnd)
{
    const uint8_t euro[] = {0xE2, 0x82, 0xAC};
    EXPECT_TRUE(IsLegalUtf8Sequence(euro, euro + 3));
    EXPECT_FALSE(IsLegalUtf8Sequence(euro, euro + 2));
    // These two bytes would decode to 0x7F, which fits in one byte.
    const uint8_t overlong[] = {0xC1, 0xBF};
    EXPECT_FALSE(IsLegalUtf8Sequence(overlong, overlong + 2));
}

} // namespace

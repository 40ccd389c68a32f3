/*
 * Checks LibJOV's containers, bounded strings, callee map, name binder and line reader at their
 * edges: full storage, null text, equal keys, cut lines and who deletes what. The tests are
 * independent of one another. Two of them follow ownership through small types that count their
 * destructor calls in a static counter, which the test sets to zero before it starts.
 */
#include "JovTech/Core/LibJOV/Binder.h"
#include "JovTech/Core/LibJOV/FixedSizeString.h"
#include "JovTech/Core/LibJOV/GetLine.h"
#include "JovTech/Core/LibJOV/JOVFixedSizeArray.h"
#include "JovTech/Core/LibJOV/JOVFixedSizeVector.h"
#include "JovTech/Core/LibJOV/JOVSortedVector.h"
#include "JovTech/Core/LibJOV/OperatorMap.h"
#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(JOVFixedSizeVector, PushBackIgnoresAFullVector)
{
    // Five pushes into room for three: 4 and 5 are dropped, and the earlier elements stay as they
    // were.
    JOVFixedSizeVector<int, 3> v;
    for (int i = 1; i <= 5; ++i)
        v.push_back(i);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2], 3);
}

TEST(JOVFixedSizeVector, RemoveFastRemovesEveryEqualElement)
{
    // The last element equals the removed one. If a gap is filled from the end, the element moved
    // in must be tested again, or an 'a' would survive.
    JOVFixedSizeVector<char, 3> v;
    v.push_back('a');
    v.push_back('b');
    v.push_back('a');
    v.remove_fast('a');
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], 'b');

    JOVFixedSizeVector<int, 8> w;
    for (int x : {5, 1, 5, 5, 2, 5})
        w.push_back(x);
    w.remove_fast(5);
    std::vector<int> rest(w.begin(), w.end());
    // Removal may change the order of what remains, so the rest is sorted before it is compared.
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<int>{1, 2}));
}

TEST(JOVFixedSizeArray, HoldsExactlyNConstructedElements)
{
    JOVFixedSizeArray<JOVFixedSizeVector<int, 4>, 3> a;
    EXPECT_EQ(a.size(), 3u);
    for (const auto& v : a)
        EXPECT_EQ(v.size(), 0u);
}

TEST(FixedSizeString, WritesNeverPassTheCapacity)
{
    // Sixteen bytes hold 15 characters and the terminator.
    FixedSizeString<16> s;
    s.safeset("abcdefghijklmnopqrst");  // 20 characters
    EXPECT_STREQ(s.c_str(), "abcdefghijklmno");
    EXPECT_EQ(s.length(), 15u);

    s.set("0123456789ABCDEFGHIJ");
    EXPECT_EQ(s.length(), 15u);
    s.set("short");
    // "short" takes 5 of the 15 characters, so 10 of the 14 appended ones fit.
    s += "+0123456789XYZ";
    EXPECT_STREQ(s.c_str(), "short+012345678");
    EXPECT_EQ(s.length(), 15u);
    s += "more";
    EXPECT_EQ(s.length(), 15u);

    // "12345-" takes 6 characters, which leaves 9 for the tail.
    s.sprintf("%d-%s", 12345, "a long formatted tail");
    EXPECT_STREQ(s.c_str(), "12345-a long fo");
    EXPECT_EQ(s.length(), 15u);
}

TEST(FixedSizeString, NullTextsClearOrAreIgnored)
{
    FixedSizeString<128> s;
    s.set("abc");
    // Appending null changes nothing, while setting null empties the string.
    s += nullptr;
    EXPECT_STREQ(s.c_str(), "abc");
    s.set(nullptr);
    EXPECT_EQ(s.length(), 0u);
    EXPECT_STREQ(s.c_str(), "");
    // Appending after the clear must start from length 0, or the old length would leave the new
    // text out of reach.
    s += "x";
    s += "yz";
    EXPECT_STREQ(s.c_str(), "xyz");
    EXPECT_EQ(s.length(), 3u);
}

TEST(StringSprintf, CutsAt256Bytes)
{
    // The 400 letters fill the 255 usable characters, so the exclamation mark is lost as well.
    const std::string longText(400, 'q');
    StringSprintf s("%s!", longText.c_str());
    EXPECT_EQ(std::string(s.c_str()), std::string(255, 'q'));
    EXPECT_STREQ(StringSprintf("%d/%d", 3, 4), "3/4");
}

TEST(vectorAligned, StorageIsSixteenByteAligned)
{
    jov::vectorAligned<float> v;
    for (int i = 0; i < 100; ++i) {
        v.push_back(float(i));
        // Checked after each push, because growing may move the storage to a new address.
        ASSERT_EQ(reinterpret_cast<uintptr_t>(v.data()) % 16, 0u);
    }
    v.resize(3);
    EXPECT_EQ(v.size(), 3u);
    // Growing from 3 to 6 gives the fill value to elements 3 to 5 and leaves 0 to 2 alone.
    v.resize(6, 7.5f);
    EXPECT_EQ(v[5], 7.5f);
    EXPECT_EQ(v[2], 2.0f);
}

TEST(JOVSortedVector, InsertPutsNewPairsBeforeEqualKeys)
{
    jov::JOVSortedVector<unsigned, std::string> v;
    v.insert(7, "seven");
    v.insert(3, "three");
    v.insert(5, "five");
    // The keys are 3, 5 and 7 by now. The new 5 lands at index 1, in front of the older one, and
    // find then returns the newer pair.
    auto it = v.insert(5, "newer five");
    EXPECT_EQ(it - v.begin(), 1);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].first, 3u);
    EXPECT_EQ(v.find(5)->second, "newer five");
    EXPECT_EQ(v.find(4), v.end());
    EXPECT_EQ(v.upper_bound(5)->first, 7u);
    v.free(3);
    EXPECT_TRUE(v.empty());
    // free gives the storage back here, whereas the aligned variant tested below keeps it.
    EXPECT_EQ(v.capacity(), 0u);
}

TEST(JOVSortedVector, PairAndPointerKeys)
{
    jov::JOVSortedVector<std::pair<int, int>, int> byPair;
    byPair.insert({1, 2}, 12);
    byPair.insert({1, 1}, 11);
    byPair.insert({0, 9}, 9);
    EXPECT_EQ(byPair[0].second, 9);
    EXPECT_EQ(byPair.find({1, 2})->second, 12);

    // Only the addresses serve as keys. They lie in one array, so their order is defined, and the
    // values are never read.
    int objects[3];
    jov::JOVSortedVector<int*, int> byPointer;
    byPointer.insert(&objects[2], 2);
    byPointer.insert(&objects[0], 0);
    EXPECT_EQ(byPointer.upper_bound(&objects[0])->second, 2);
}

TEST(JOVSortedVectorAligned, KeepsAlignedValuesAndStorageOnFree)
{
    struct alignas(16) Group {
        float v[4];
    };
    jov::JOVSortedVectorAligned<unsigned, Group> v;
    for (unsigned k : {9u, 2u, 5u})
        v.insert(k, Group{{float(k), 0, 0, 0}});
    EXPECT_EQ(v[0].first, 2u);
    // The 4-byte key comes first in the pair, so the value stays aligned only if padding and
    // storage are both right.
    for (const auto& pair : v)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&pair.second) % 16, 0u);
    EXPECT_EQ(v.find(5)->second.v[0], 5.0f);
    const size_t capacity = v.capacity();
    v.free(0);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.capacity(), capacity);
}

// The virtual destructor lets an owner delete derived callees through this type, and the counter
// shows when it happens.
struct Callee {
    static inline int deleted = 0;
    int factor;
    explicit Callee(int f) : factor(f) {}
    virtual ~Callee() { ++deleted; }
    virtual void operator()(const int& arg, bool* result) { *result = (arg * factor) > 10; }
};

TEST(OperatorMap, OwnsItsCalleesAndCallsOneByKey)
{
    Callee::deleted = 0;
    {
        jov::OperatorMap<const int&, bool, Callee, int, int> map;
        auto* first = new Callee(2);
        auto* second = new Callee(100);
        EXPECT_TRUE(map.insert(1, first));
        // A refused insert leaves ownership with the caller, which is why the test deletes second
        // itself.
        EXPECT_FALSE(map.insert(1, second));  // kept first, second not deleted
        EXPECT_EQ(Callee::deleted, 0);
        delete second;
        // Starts as true so that the first false must have been written by the callee: 3 * 2 is 6,
        // not above 10, while 6 * 2 is 12.
        bool result = true;
        EXPECT_TRUE(map(1, 3, &result));
        EXPECT_FALSE(result);
        EXPECT_TRUE(map(1, 6, &result));
        EXPECT_TRUE(result);
        EXPECT_FALSE(map(2, 6, &result));
        EXPECT_TRUE(map.insert(2, new Callee(1)));
        EXPECT_TRUE(map.erase(1));
        EXPECT_FALSE(map.erase(1));
        // One deletion by hand and one by the first erase; the second erase found nothing.
        EXPECT_EQ(Callee::deleted, 2);
    }
    // The map's destructor deletes the callee still filed under 2.
    EXPECT_EQ(Callee::deleted, 3);
}

struct Bound {
    static inline int deleted = 0;
    ~Bound() { ++deleted; }
};

TEST(Binder, RebindingDeletesTheEarlierObject)
{
    Bound::deleted = 0;
    {
        Binder<Bound*> binder;
        Bound* first = new Bound;
        EXPECT_EQ(binder.AddBinding("Main", first), first);
        EXPECT_EQ(binder.LookupBinding("MAIN"), first);
        Bound* second = new Bound;
        // The name matches in spite of its case, so first is deleted here and must not be used
        // afterwards.
        EXPECT_EQ(binder.AddBinding("main", second), second);
        EXPECT_EQ(Bound::deleted, 1);
        EXPECT_EQ(binder.LookupBinding("Main"), second);
        EXPECT_EQ(binder.LookupBinding("never"), nullptr);
    }
    // The binder deletes the object that is still bound when it goes out of scope.
    EXPECT_EQ(Bound::deleted, 2);
}

TEST(GetLine, SplitsLinesAndDropsCarriageReturns)
{
    // No terminator and no final newline: the reader must stop by size, and the last line still
    // counts.
    const char data[] = {'a', 'b', '\r', '\n', 'c', 'd'};
    jov::ByteBufferReader reader(data, sizeof(data));
    char line[16];
    ASSERT_TRUE(jov::GetLine(line, sizeof(line), reader));
    EXPECT_STREQ(line, "ab");
    ASSERT_TRUE(jov::GetLine(line, sizeof(line), reader));
    EXPECT_STREQ(line, "cd");
    EXPECT_FALSE(jov::GetLine(line, sizeof(line), reader));
}

TEST(GetLine, LongLinesAreCutAndEmptyLinesKept)
{
    const std::string text = "abcdefg\n\nxy";
    jov::ByteBufferReader reader(text.data(), text.size());
    // Room for three characters. "abc" fills it and 'd' is used up, then "efg" fills it again and
    // takes the newline behind it, so only the truly empty line comes out empty.
    char line[4];
    std::vector<std::string> lines;
    while (jov::GetLine(line, sizeof(line), reader))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"abc", "efg", "", "xy"}));  // 'd' did not fit and was consumed
}

} // namespace

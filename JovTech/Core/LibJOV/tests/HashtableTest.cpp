/*
 * Checks the open hash table and the table of reference-counted blocks. Keys are picked so that
 * their slots collide in known ways, since removing from the middle of a chain is where other keys
 * could get lost. A long run of random operations is compared with a std::map. The reference table
 * is set up and destroyed by its fixture, and its tests learn whether a key is present from what
 * AddRef returns.
 */
#include "JovTech/Core/LibJOV/Hashtable.h"
#include "JovTech/Core/LibJOV/JovRefHashtable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

namespace {

// Keys chosen by value; home slot = key mod capacity.
using IntTable = Hashtable<int, 64>;

TEST(Hashtable, CreatesItsArrayOnFirstInsertAndGrowsByTheStep)
{
    IntTable table;
    EXPECT_FALSE(table.hasArray());
    table.insertKey(1, 10);
    EXPECT_EQ(table.capacity(), 64u);
    // With key 1 these make 32 keys, half of the 64 slots, which does not yet grow the table.
    for (uint32_t k = 2; k <= 32; ++k)
        table.insertKey(k * 7919u, int(k));
    EXPECT_EQ(table.size(), 32u);
    EXPECT_EQ(table.capacity(), 64u);
    // The 33rd key adds another step of 64. Home slots depend on the capacity, so the keys must be
    // filed again: 15838 moves from home 30 to home 94. That is why all of them are looked up
    // below.
    table.insertKey(999983u, 33);  // inserted when 32 keys are present
    EXPECT_EQ(table.capacity(), 128u);
    int value = 0;
    EXPECT_TRUE(table.findKey(1, value));
    EXPECT_EQ(value, 10);
    for (uint32_t k = 2; k <= 32; ++k) {
        ASSERT_TRUE(table.findKey(k * 7919u, value));
        EXPECT_EQ(value, int(k));
    }
}

TEST(Hashtable, RemovingFromASharedChainKeepsTheOtherKey)
{
    // Runs twice, so that both the first and the second key of the chain get removed.
    for (int removeFirst = 0; removeFirst < 2; ++removeFirst) {
        IntTable table;
        table.insertKey(5, 1);
        table.insertKey(5 + 64, 2);  // same home slot
        table.removeKey(removeFirst ? 5 : 5 + 64);
        int value = 0;
        EXPECT_TRUE(table.findKey(removeFirst ? 5 + 64 : 5, value));
        EXPECT_EQ(value, removeFirst ? 2 : 1);
        EXPECT_FALSE(table.findKey(removeFirst ? 5 : 5 + 64, value));
        EXPECT_EQ(table.size(), 1u);
    }
}

TEST(Hashtable, KeyProbedIntoAnotherHomeSurvivesRemoval)
{
    IntTable table;
    table.insertKey(10, 1);
    table.insertKey(10 + 64, 2);  // probed into slot 11
    table.insertKey(11, 3);       // home 11 is taken: chains behind it
    // Key 74 sits in slot 11, outside its home 10, and key 11 hangs behind it. Removing 10 must
    // keep both reachable, although they have different homes.
    table.removeKey(10);
    int value = 0;
    EXPECT_TRUE(table.findKey(10 + 64, value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(table.findKey(11, value));
    EXPECT_EQ(value, 3);
}

TEST(Hashtable, NamesOverwriteAndSubscriptAddsZero)
{
    Hashtable<int, 64> table;
    table.insert("Alpha", 1);
    // Names are filed by a CRC that ignores case, so this replaces the first value and adds no
    // key.
    table.insert("ALPHA", 2);  // same name CRC
    EXPECT_EQ(table.size(), 1u);
    int value = 0;
    EXPECT_TRUE(table.find("alpha", value));
    EXPECT_EQ(value, 2);
    // Reading a missing name through the subscript already adds it with 0, so it counts in the
    // size below.
    EXPECT_EQ(table["beta"], 0);
    table["beta"] = 5;
    EXPECT_TRUE(table.find("Beta"));
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.insert("", 3), nullptr);  // CRC 0 cannot be stored
    table.remove("nothing");
    EXPECT_EQ(table.size(), 2u);
}

TEST(Hashtable, IterationRunsInSlotOrder)
{
    IntTable table;
    EXPECT_EQ(table.first(), nullptr);
    // The keys are below 64, so each one is its own home slot, and the order of insertion does not
    // show in the walk.
    for (uint32_t k : {40u, 3u, 17u})
        table.insertKey(k, int(k));
    std::vector<uint32_t> keys;
    for (auto* s = table.first(); s; s = table.next(s))
        keys.push_back(s->key);
    EXPECT_EQ(keys, (std::vector<uint32_t>{3, 17, 40}));
    table.clear();
    EXPECT_EQ(table.first(), nullptr);
    // clear drops the keys but keeps the array.
    EXPECT_EQ(table.capacity(), 64u);
}

TEST(Hashtable, AgreesWithAnOrderedMapOverRandomOperations)
{
    // A fixed seed makes a failure repeat in the same way.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3; ++round) {
        Hashtable<int, 16> table;  // small step: many chains, several growths
        std::map<uint32_t, int> oracle;
        for (int op = 0; op < 4000; ++op) {
            // Keys from a small range collide and coalesce often.
            const uint32_t key = 1 + rng() % (round == 0 ? 97 : 400);
            // Two of three operations insert, so the table fills up and has to grow. A key that is
            // already present gets its new value in both containers.
            switch (rng() % 3) {
            case 0:
            case 1: {
                const int value = int(rng());
                ASSERT_NE(table.insertKey(key, value), nullptr);
                oracle[key] = value;
                break;
            }
            default:
                table.removeKey(key);
                oracle.erase(key);
                break;
            }
            ASSERT_EQ(table.size(), oracle.size());
            if (op % 97 == 0) {
                // Covers the whole key range, so removed and never inserted keys are checked for
                // absence too.
                for (uint32_t k = 1; k <= 400; ++k) {
                    int value = 0;
                    const auto it = oracle.find(k);
                    ASSERT_EQ(table.findKey(k, value), it != oracle.end()) << "key " << k << " op " << op;
                    if (it != oracle.end()) {
                        ASSERT_EQ(value, it->second);
                    }
                }
            }
        }
        size_t iterated = 0;
        for (auto* s = table.first(); s; s = table.next(s)) {
            // at() throws when the table holds a key the map lacks. The count below catches keys
            // the walk missed or visited twice.
            ASSERT_EQ(oracle.at(s->key), s->value);
            ++iterated;
        }
        EXPECT_EQ(iterated, oracle.size());
    }
}

TEST(Hashtable, PointerValuesUseNaturalSlots)
{
    static const int a = 1, b = 2;
    Hashtable<const int*, 128> table;
    table.insert("a", &a);
    table.insert("b", &b);
    const int* out = nullptr;
    ASSERT_TRUE(table.find("A", out));
    // Compared by address: the table hands back the stored pointer itself.
    EXPECT_EQ(out, &a);
}

struct RefTable : ::testing::Test {
    JovRefHashtable table;
    // Init and Destroy are static and take the table, so the fixture pairs them around each test.
    RefTable() { JovRefHashtable::Init(&table, 4, 4, 3); }
    ~RefTable() override { JovRefHashtable::Destroy(&table); }
};

TEST_F(RefTable, AddRefSharesOneBlockUntilTheLastRelease)
{
    void* block = nullptr;
    // AddRef returns 0 when it had to add the key and 1 when the key was already there.
    EXPECT_EQ(JovRefHashtable::AddRef(&table, 77, 64, &block), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 128, 0u);
    void* again = nullptr;
    EXPECT_EQ(JovRefHashtable::AddRef(&table, 77, 64, &again), 1);
    EXPECT_EQ(again, block);
    JovRefHashtable::Release(&table, 77);
    // Two AddRefs need two Releases; after the first one the block is still in use.
    EXPECT_EQ(table.usedCount, 1u);
    JovRefHashtable::Release(&table, 77);
    EXPECT_EQ(table.usedCount, 0u);
    JovRefHashtable::Release(&table, 77);  // nothing left: no effect
    EXPECT_EQ(table.usedCount, 0u);

    // Key 0 marks empty slots: it is refused rather than filed unreachably.
    void* zero = reinterpret_cast<void*>(1);
    EXPECT_EQ(JovRefHashtable::AddRef(&table, 0, 64, &zero), 0);
    // The pointer started out as 1, so the null was written by AddRef.
    EXPECT_EQ(zero, nullptr);
    EXPECT_EQ(table.usedCount, 0u);
}

TEST_F(RefTable, ReleasingInsideAChainKeepsTheRestReachableAndGrows)
{
    // Keys whose bucket is 1 with 4 buckets: (key ^ key >> 16) & 0xFFFF == 1 mod 4.
    std::vector<uint32_t> chain;
    // Gives 1, 5, 9 and so on up to 157. The upper 16 bits are zero, so the key modulo 4 alone
    // decides the bucket.
    for (uint32_t k = 1; chain.size() < 40; k += 4)
        chain.push_back(k);
    std::map<uint32_t, void*> blocks;
    for (uint32_t k : chain) {
        void* b = nullptr;
        ASSERT_EQ(JovRefHashtable::AddRef(&table, k, 16, &b), 0);
        ASSERT_NE(b, nullptr);
        blocks[k] = b;
    }
    EXPECT_GE(table.totalSlots, 41u);
    // Releases 14 of the 40 keys, starting with the first, so gaps open along the chain.
    for (size_t i = 0; i < chain.size(); i += 3)
        JovRefHashtable::Release(&table, chain[i]);
    for (size_t i = 0; i < chain.size(); ++i) {
        void* b = nullptr;
        // AddRef serves as the lookup. A released key is added again and returns 0, while a kept
        // one returns 1 and must still have its old block, even though the table has grown since.
        const int present = JovRefHashtable::AddRef(&table, chain[i], 16, &b);
        if (i % 3 == 0) {
            EXPECT_EQ(present, 0) << i;
        } else {
            EXPECT_EQ(present, 1) << i;
            EXPECT_EQ(b, blocks[chain[i]]) << i;
        }
    }
}

} // namespace

// The pool-size list: the eight defaults in order, replacing and appending.
#include "game/behaviours/BehaviorData.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

namespace {

using Sizes = BehaviorData::AssetPoolSizes;

TEST(BehaviorPoolSizes, ANewListHoldsTheEightDefaultsInOrder)
{
    // Row i is compared with entry i, so the order of this table counts as much as its contents.
    struct Entry {
        const char* name;
        int32_t count;
    } const expected[] = {{"MaleAverage", 8}, {"FemaleAverage", 1}, {"MaleBrute", 8}, {"FemaleGorvath", 2},
                          {"Dwarf", 1},       {"Grahl", 0},         {"BigGrahl", 0},  {"Pellik", 0}};
    Sizes sizes;
    // Stops the test on a wrong size, because the loop below indexes the list by the table's
    // length.
    ASSERT_EQ(sizes.Entries().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(sizes.Entries()[i].nameCrc, NameCrc(expected[i].name));
        EXPECT_EQ(sizes.Entries()[i].count, expected[i].count);
    }
    sizes.Clear();
    EXPECT_TRUE(sizes.Entries().empty());
    // A name without an entry reads as 0, just like an entry whose count is 0 (Grahl among the
    // defaults).
    EXPECT_EQ(sizes.GetPoolSize(NameCrc("MaleAverage")), 0);
    sizes.ResetToDefaults();
    EXPECT_EQ(sizes.Entries().size(), std::size(expected));
}

TEST(BehaviorPoolSizes, SettingReplacesAnEntryInPlaceOrAppendsOne)
{
    Sizes sizes;
    sizes.SetPoolSize(NameCrc("Dwarf"), 5);
    sizes.SetPoolSize(NameCrc("Ogre"), 3);
    sizes.SetPoolSize(NameCrc("Ogre"), -2);
    // Dwarf already sits at index 4, so setting it adds nothing. Ogre is appended once and its
    // second setting overwrites the first: 8 + 1 = 9 entries.
    ASSERT_EQ(sizes.Entries().size(), 9u);
    EXPECT_EQ(sizes.Entries()[4].nameCrc, NameCrc("Dwarf"));
    EXPECT_EQ(sizes.Entries()[4].count, 5);
    EXPECT_EQ(sizes.Entries()[8].nameCrc, NameCrc("Ogre"));
    EXPECT_EQ(sizes.GetPoolSize(NameCrc("Ogre")), -2);  // kept as given; applying it takes 0
    EXPECT_EQ(sizes.Find(NameCrc("Nobody")), nullptr);
}

} // namespace

/*
 * Drives the icon update and reset with a recording writer in place of the real attribute setter,
 * and checks which booleans are written, in which order, and what the cache holds afterwards. The
 * fixture's Call empties the log, runs one update and returns that update's writes. The cache is
 * not emptied between calls, so within a test each expectation depends on the calls before it.
 */
#include "game/ui/AdvancedPowerIcons.h"

#include "JovTech/System/UI/UIElementAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Morvek::AdvancedPowerInputs;
using Morvek::GetKivraAttributeId;

// The writer is a plain function with no context argument, so it reaches the running test's log
// through this pointer. It is null outside SetUp and TearDown, and RecordIconWrite dereferences it
// unchecked.
std::vector<std::pair<std::string, bool>>* gIconWrites = nullptr;

// Ids are turned back into names by hashing each known name and comparing. An id outside the four
// is logged as "?", which makes the list comparison fail instead of passing unnoticed.
void RecordIconWrite(Kivra::CElement*, uint32_t id, bool value)
{
    const char* name = id == GetKivraAttributeId("advVurorPowers") ? "advVurorPowers"
                       : id == GetKivraAttributeId("bGlaiveThrow") ? "bGlaiveThrow"
                       : id == GetKivraAttributeId("bVurorRepulse") ? "bVurorRepulse"
                       : id == GetKivraAttributeId("bMaelstrom") ? "bMaelstrom"
                                                                   : "?";
    gIconWrites->push_back({name, value});
}

// A non-null address to get past the null check; the recorder ignores the element, so it is not
// read as one.
Kivra::CElement* FakeContract()
{
    static char element;
    return reinterpret_cast<Kivra::CElement*>(&element);
}

AdvancedPowerInputs AllPowers()
{
    AdvancedPowerInputs in;
    in.health = 100.0f;
    in.iconsOption = true;
    in.canRepulse = in.canThrow = in.canLightning = true;
    in.available = true;
    in.maelstrom = true;
    return in;
}

class AdvancedPowerIcons : public ::testing::Test {
protected:
    void SetUp() override { gIconWrites = &writes; }
    void TearDown() override { gIconWrites = nullptr; }
    std::vector<std::pair<std::string, bool>> Call(bool show, const AdvancedPowerInputs& in)
    {
        writes.clear();
        Morvek::UpdateAdvancedPowerIcons(FakeContract(), cache, show, in, RecordIconWrite);
        return writes;
    }
    using Writes = std::vector<std::pair<std::string, bool>>;
    Writes writes;
    // Slot 0 is the group, 1 the glaive, 2 the repulse and 3 the maelstrom.
    bool cache[4] = {};
};

TEST_F(AdvancedPowerIcons, WritesOnlyWhatChangedInItsOrder)
{
    // From an all-false cache everything changes: icons from slot 3 down to 1, then the group.
    EXPECT_EQ(Call(true, AllPowers()),
              (Writes{{"bMaelstrom", true}, {"bGlaiveThrow", true}, {"bVurorRepulse", true}, {"advVurorPowers", true}}));
    EXPECT_TRUE(Call(true, AllPowers()).empty()) << "a repeat call writes nothing";
    // Hiding touches the group alone; the icons stay cached as true, which is why the next step
    // has three of them to clear.
    EXPECT_EQ(Call(false, AllPowers()), (Writes{{"advVurorPowers", false}})) << "toggling show";

    AdvancedPowerInputs unavailable = AllPowers();
    unavailable.available = false;   // the icons go, the group stays up while blocking
    EXPECT_EQ(Call(true, unavailable), (Writes{{"bMaelstrom", false},
                                               {"bGlaiveThrow", false},
                                               {"bVurorRepulse", false},
                                               {"advVurorPowers", true}}));
}

TEST_F(AdvancedPowerIcons, WithoutPermissionsTheGroupIsNeverShown)
{
    AdvancedPowerInputs none = AllPowers();
    none.canRepulse = none.canThrow = none.canLightning = false;
    EXPECT_TRUE(Call(true, none).empty());
    EXPECT_FALSE(cache[0]);
    // Seeded by hand, since without permissions no call here raises the group and the hide would
    // have nothing to change.
    cache[0] = true;
    EXPECT_EQ(Call(false, none), (Writes{{"advVurorPowers", false}}));
}

TEST_F(AdvancedPowerIcons, TheDisabledMaskHidesEachIcon)
{
    struct Row {
        uint8_t mask;
        bool maelstrom, glaive, repulse;
    } rows[] = {{0, true, true, true}, {1, true, true, false}, {2, true, false, true}, {4, false, true, true},
                {7, false, false, false}};
    for (const Row& row : rows) {
        // Each row starts from a false cache, so a true slot can only come from this call. Bit 1
        // hides the repulse, 2 the glaive and 4 the maelstrom: mask 2 leaves slots 2 and 3 true.
        std::fill(std::begin(cache), std::end(cache), false);
        AdvancedPowerInputs in = AllPowers();
        in.disabledMask = row.mask;
        Call(true, in);
        EXPECT_EQ(cache[1], row.glaive) << int(row.mask);
        EXPECT_EQ(cache[2], row.repulse) << int(row.mask);
        EXPECT_EQ(cache[3], row.maelstrom) << int(row.mask);
    }
    // Mask 7 with the group cached up and show unchanged: nothing; the other show clears the group.
    AdvancedPowerInputs masked = AllPowers();
    masked.disabledMask = 7;
    std::fill(std::begin(cache), std::end(cache), false);
    cache[0] = true;
    EXPECT_TRUE(Call(true, masked).empty());
    EXPECT_EQ(Call(false, masked), (Writes{{"advVurorPowers", false}}));
}

TEST_F(AdvancedPowerIcons, ADeadPlayerOrTheOptionOffClearsAllFourEveryCall)
{
    // This path writes in slot order, group first, unlike the changed-only path.
    const Writes allFalse{{"advVurorPowers", false}, {"bGlaiveThrow", false}, {"bVurorRepulse", false},
                          {"bMaelstrom", false}};
    AdvancedPowerInputs dead = AllPowers();
    dead.health = 0.0f;
    Call(true, AllPowers());
    EXPECT_EQ(Call(true, dead), allFalse);
    // The cache is already all false here, yet the four writes come again: this path does not
    // compare with the cache.
    EXPECT_EQ(Call(true, dead), allFalse);
    for (bool flag : cache)
        EXPECT_FALSE(flag);
    AdvancedPowerInputs off = AllPowers();
    off.iconsOption = false;
    EXPECT_EQ(Call(true, off), allFalse);

    // Cleared by hand because the next call bypasses Call.
    writes.clear();
    Morvek::UpdateAdvancedPowerIcons(nullptr, cache, true, AllPowers(), RecordIconWrite);
    EXPECT_TRUE(writes.empty()) << "no contract element";
    cache[2] = true;
    Morvek::ResetAdvancedPowerIcons(nullptr, cache, RecordIconWrite);
    EXPECT_TRUE(writes.empty());
    EXPECT_FALSE(cache[2]) << "the reset clears the cache without an element";
}

} // namespace

// Sector masks and the member lists they keep in step.

#include "engine/entity/SectorMask.h"
#include "JovTech/System/MorvekRenderer/tests/SectorWorld.h"

#include <gtest/gtest.h>

namespace Morvek::test {
namespace {

// Takes an entity's SectorMask through adding, moving, placing and copying, and compares its
// sector bits with the member lists of the sectors themselves. The two have to change together: a
// bit that is set goes with an entry in that sector's list. In the corridor the reference sector
// is entry 0 and A, B and C are bits 1, 2 and 3. The entity id is passed to the calls that change
// lists, because the mask does not hold it.
constexpr RenID kRen = 0x10007;

class SectorMasks : public SectorWorld {
protected:
    void SetUp() override
    {
        SectorWorld::SetUp();
        BuildCorridor();
    }
    // Tells only whether the entity is listed, not how often; the tests check the list's size
    // where a double entry matters. The sector must exist.
    static bool Holds(const char* sector, RenID ren)
    {
        const auto& members = S(sector)->members;
        return std::find(members.begin(), members.end(), ren) != members.end();
    }
};

TEST_F(SectorMasks, ASecondSectorEndsMobilityAndTheSameSectorChangesNothing)
{
    SectorMask mask;
    mask.AddSector(kRen, S("A"));
    mask.SetMobile(true);
    ASSERT_TRUE(mask.IsMobile());
    // Adding the sector it is already in must not count as a second one: mobility stays and the
    // list keeps one entry.
    mask.AddSector(kRen, S("A"));
    EXPECT_TRUE(mask.IsMobile());
    EXPECT_EQ(S("A")->members.size(), 1u);

    mask.AddSector(kRen, S("B"));
    EXPECT_FALSE(mask.IsMobile());
    EXPECT_EQ(mask.sectors, SectorMask::Bit(1) | SectorMask::Bit(2));
    EXPECT_TRUE(Holds("B", kRen));
    // A null sector is ignored, so the count stays at A and B.
    mask.AddSector(kRen, nullptr);
    EXPECT_EQ(mask.Count(), 2);
}

TEST_F(SectorMasks, ARealSectorReplacesTheReferenceSector)
{
    SectorMask mask;
    mask.PlaceInReferenceSector(kRen);
    ASSERT_TRUE(mask.ContainsReferenceSector());
    ASSERT_TRUE(Holds("UNSECTORED", kRen));
    // The first real sector drives out the reference sector from both sides, the bit in the mask
    // and the entry in its member list.
    mask.AddSector(kRen, S("C"));
    EXPECT_FALSE(mask.ContainsReferenceSector());
    EXPECT_FALSE(Holds("UNSECTORED", kRen));
    EXPECT_EQ(mask.sectors, SectorMask::Bit(3));
    EXPECT_TRUE(Holds("C", kRen));
}

TEST_F(SectorMasks, MobilityNeedsAtMostOneSectorOrTheReferenceSector)
{
    SectorMask empty;
    empty.SetMobile(true);
    EXPECT_TRUE(empty.IsMobile());
    empty.SetContained(true);
    EXPECT_EQ(empty.flags, kSectorMaskMobile | kSectorMaskContained);

    SectorMask two;
    two.AddSector(kRen, S("A"));
    two.AddSector(kRen, S("B"));
    // With two sectors the request is refused without an error, so callers have to ask IsMobile
    // for the outcome.
    two.SetMobile(true);
    EXPECT_FALSE(two.IsMobile());
    // Set directly, because SetMobile would refuse it; switching mobility off must work whatever
    // the number of sectors.
    two.flags = kSectorMaskMobile;
    two.SetMobile(false);
    EXPECT_EQ(two.flags, 0u);
}

TEST_F(SectorMasks, DebugNameCountsOnlySectorsOfTheTable)
{
    SectorMask mask;
    EXPECT_STREQ(mask.GetDebugName(), "(no sectors)");
    mask.sectors = SectorMask::Bit(40);  // beyond the four sectors of the table
    EXPECT_STREQ(mask.GetDebugName(), "(no sectors)");
    mask.sectors = SectorMask::Bit(2);
    EXPECT_STREQ(mask.GetDebugName(), "B");
    mask.sectors |= SectorMask::Bit(3);
    EXPECT_STREQ(mask.GetDebugName(), "(multiple sectors)");
    mask.Clear();
    // The OR is zero only if all three fields are zero.
    EXPECT_EQ(mask.sectors | mask.second | mask.flags, 0u);
}

TEST_F(SectorMasks, FollowMoveCarriesAMobileEntityIntoTheNextSector)
{
    SectorMask mask;
    mask.AddSector(kRen, S("A"));
    EXPECT_FALSE(mask.FollowMove(kRen, P(5, 0, 0), P(15, 0, 0)));  // not mobile
    mask.SetMobile(true);
    EXPECT_FALSE(mask.FollowMove(kRen, P(5, 0, 0), P(6, 0, 0)));  // stays in A
    // The move crosses doorAB at x = 10, so the entity leaves A for B and stays mobile for the
    // next move.
    EXPECT_TRUE(mask.FollowMove(kRen, P(6, 0, 0), P(15, 0, 0)));
    EXPECT_EQ(mask.sectors, SectorMask::Bit(2));
    EXPECT_FALSE(Holds("A", kRen));
    EXPECT_TRUE(Holds("B", kRen));
    EXPECT_EQ(S("B")->members.size(), 1u);
    EXPECT_TRUE(mask.IsMobile());
}

TEST_F(SectorMasks, FollowMoveFromSeveralSectorsLooksTheSectorUpAfresh)
{
    SectorMask mask;
    mask.AddSector(kRen, S("A"));
    mask.AddSector(kRen, S("B"));
    // Written past SetMobile, which refuses two sectors, to reach the case of a mobile entity in
    // several sectors.
    mask.flags |= kSectorMaskMobile;
    // No single sector can serve as the start of the move, so only the new position counts: x = 25
    // lies beyond doorBC at 20, which gives C. Both old entries have to go.
    EXPECT_TRUE(mask.FollowMove(kRen, P(5, 0, 0), P(25, 0, 0)));
    EXPECT_EQ(mask.sectors, SectorMask::Bit(3));
    EXPECT_FALSE(Holds("A", kRen));
    EXPECT_FALSE(Holds("B", kRen));
    EXPECT_EQ(S("C")->members, std::vector<RenID>{kRen});
}

TEST_F(SectorMasks, FollowMoveFromTheReferenceSectorWithNowhereToGoKeepsItsList)
{
    ResetSectors();
    AddSectors({"A"});  // no portals, no volumes: no point can be located
    SectorMask mask;
    mask.PlaceInReferenceSector(kRen);
    mask.SetMobile(true);
    EXPECT_FALSE(mask.FollowMove(kRen, P(1, 0, 0), P(2, 0, 0)));
    EXPECT_TRUE(mask.ContainsReferenceSector());
    EXPECT_TRUE(Holds("UNSECTORED", kRen));
}

TEST_F(SectorMasks, PlaceAtPointCopyAndAddFrom)
{
    SectorMask mask;
    mask.PlaceAtPoint(kRen, P(15, 0, 0));
    EXPECT_EQ(mask.sectors, SectorMask::Bit(2));

    SectorMask several;
    several.AddSector(kRen + 1, S("A"));
    several.AddSector(kRen + 1, S("C"));
    several.PlaceAtPoint(kRen + 1, P(15, 0, 0));  // several real sectors: left alone
    EXPECT_EQ(several.sectors, SectorMask::Bit(1) | SectorMask::Bit(3));

    // Gives the target a flag of its own, to show that CopyFrom takes over the sectors and leaves
    // the flags.
    mask.flags = kSectorMaskContained;
    mask.CopyFrom(kRen, several);
    EXPECT_EQ(mask.sectors, several.sectors);
    EXPECT_EQ(mask.flags, kSectorMaskContained);
    EXPECT_FALSE(Holds("B", kRen));
    EXPECT_TRUE(Holds("A", kRen) && Holds("C", kRen));
    // Copying a mask onto itself must not clear the sectors before they are read.
    mask.CopyFrom(kRen, mask);
    EXPECT_EQ(mask.sectors, several.sectors);

    SectorMask grow;
    grow.AddSector(kRen + 2, S("B"));
    grow.AddSectorsFrom(kRen + 2, several);
    EXPECT_EQ(grow.sectors, SectorMask::Bit(1) | SectorMask::Bit(2) | SectorMask::Bit(3));
    // Entries are appended, so the entity added last is at the back, behind the two already in A.
    EXPECT_EQ(S("A")->members.back(), kRen + 2);
}

} // namespace
} // namespace Morvek::test

// Locating points and moves in the sectors of a corridor A | B | C with doors at x = 10 and x = 20.

#include "JovTech/System/MorvekRenderer/Visibility/SectorLocate.h"
#include "JovTech/System/MorvekRenderer/tests/SectorWorld.h"

#include <gtest/gtest.h>

namespace Morvek::test {
namespace {

class SectorLocate : public SectorWorld {
protected:
    void SetUp() override
    {
        SectorWorld::SetUp();
        BuildCorridor();
    }
};

TEST_F(SectorLocate, PointsFallOnTheSideOfTheNearestPortal)
{
    struct Case {
        VintraMath::Vec4 point;
        const char* sector;
    } const cases[] = {
        {P(0, 0, 0), "A"},
        {P(9, 50, 0), "A"},
        {P(10, 0, 0), "A"},   // on the plane of doorAB: its from-sector
        {P(10, 2, 1), "A"},
        {P(11, 0, 0), "B"},
        {P(15, 0, 0), "B"},   // equally near both doors: the lower index wins
        {P(20, 0, 0), "B"},
        {P(21, -3, 0), "C"},
        {P(400, 0, 0), "C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSectorAtPoint(c.point, 0.0f), S(c.sector)) << c.point.x << ", " << c.point.y;
}

TEST_F(SectorLocate, NearestPortalLooksAtTheFirstOfEachPair)
{
    float distanceSqr = -1;
    EXPECT_EQ(FindNearestPortal(P(18, 0, 0), &distanceSqr), 2);
    EXPECT_EQ(distanceSqr, 4.0f);
    EXPECT_EQ(FindNearestPortalRecord(P(0, 0, 0), nullptr), &System().portals[0]);
    ResetSectors();
    EXPECT_EQ(FindNearestPortal(P(0, 0, 0), &distanceSqr), -1);
    EXPECT_EQ(distanceSqr, 0.0f);
    EXPECT_EQ(FindSectorAtPoint(P(0, 0, 0), 0.0f), nullptr);
}

TEST_F(SectorLocate, MovesFollowThePortalsTheyCross)
{
    struct Case {
        const char* from;
        VintraMath::Vec4 oldPos, newPos;
        const char* to;
    } const cases[] = {
        {"A", P(5, 0, 0), P(15, 0, 0), "B"},
        {"A", P(5, 0, 0), P(25, 1, 1), "C"},         // two portals in one move
        {"A", P(5, 0, 0), P(9, 0, 0), "A"},
        {"A", P(5, 4, 0), P(15, 4, 0), "A"},         // passes beside the door (half-height 3)
        {"A", P(5, 3, 2), P(15, 3, 2), "B"},         // through the corner: edges count
        {"A", P(5, 0, 0), P(10, 0, 0), "B"},         // ending on the plane crosses
        {"A", P(9.9995f, 0, 0), P(10.0004f, 0, 0), "A"},  // 0.0009: kept without a test
        {"A", P(0, 0, 0), P(15, 0, 0), "A"},         // a move from the origin is not tested
        {"A", P(10, -1, 0), P(10, 1, 0), "A"},       // along the portal's plane
        {"A", P(15, 0, 0), P(5, 0, 0), "A"},         // backwards through doorAB
        {"B", P(15, 0, 0), P(5, 0, 0), "A"},         // ... which the twin crosses
        {"C", P(25, 0, 0), P(5, 0, 0), "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sector::UpdateForMove(S(c.from), c.oldPos, c.newPos, 0.0f), S(c.to))
            << c.from << " " << c.oldPos.x << " -> " << c.newPos.x << ", " << c.newPos.y;
    EXPECT_EQ(Sector::UpdateForMove(nullptr, P(5, 0, 0), P(15, 0, 0), 0.0f), S("B"));
}

TEST_F(SectorLocate, SectorsThatAreNotAreasAreNeverEntered)
{
    ResetSectors();
    AddSectors({"A", "STATIC", "GLOBAL"});
    AddDoorX("toStatic", "A", "STATIC", 10);
    AddDoorX("toGlobal", "A", "GLOBAL", 20);
    AddDoorX("toNowhere", "A", "missing", 30);  // the reference sector, "UNSECTORED"
    LinkPortalsToSectors();
    for (float x : {15.0f, 25.0f, 35.0f}) {
        EXPECT_EQ(Sector::UpdateForMove(S("A"), P(5, 0, 0), P(x, 0, 0), 0.0f), S("A")) << x;
        // Beyond each door lies no area: the point belongs to the door's other sector.
        EXPECT_EQ(FindSectorAtPoint(P(x - 4, 0, 0), 0.0f), S("A")) << x;
    }
}

TEST_F(SectorLocate, MoveEntityForPositionKeepsTheMemberListsInStep)
{
    S("A")->AddMember(4);
    EXPECT_EQ(MoveEntityForPosition(4, S("A"), P(5, 0, 0), P(15, 0, 0)), S("B"));
    EXPECT_TRUE(S("A")->members.empty());
    EXPECT_EQ(S("B")->members, std::vector<RenID>{4});

    // From the reference sector the sector is looked up at the new position.
    System().referenceSector->AddMember(6);
    EXPECT_EQ(MoveEntityForPosition(6, System().referenceSector, P(1, 0, 0), P(25, 0, 0)), S("C"));
    EXPECT_TRUE(System().referenceSector->members.empty());
    EXPECT_EQ(S("C")->members, std::vector<RenID>{6});

    ResetSectors();
    EXPECT_EQ(MoveEntityForPosition(4, nullptr, P(5, 0, 0), P(15, 0, 0)), nullptr);
}

TEST_F(SectorLocate, FindThroughPortalsListsNeighboursWithinTheRadius)
{
    Sector* out[4] = {};
    EXPECT_EQ(S("B")->FindThroughPortals(P(11, 0, 0), 1.0f, out, 4), 2);
    EXPECT_EQ(out[0], S("B"));
    EXPECT_EQ(out[1], S("A"));
    EXPECT_EQ(S("B")->FindThroughPortals(P(15, 0, 0), 5.0f, out, 4), 3);  // both doors, closed ones too
    EXPECT_EQ(out[2], S("C"));
    System().portals[1].SetFlags(0x1F);
    EXPECT_EQ(S("B")->FindThroughPortals(P(15, 0, 0), 5.0f, out, 4), 3);

    out[0] = out[1] = nullptr;
    EXPECT_EQ(S("B")->FindThroughPortals(P(15, 0, 0), 5.0f, out, 1), 1);
    EXPECT_EQ(out[0], S("B"));
    EXPECT_EQ(out[1], nullptr);
    out[0] = nullptr;
    EXPECT_EQ(S("B")->FindThroughPortals(P(15, 0, 0), 5.0f, out, 0), 0);
    EXPECT_EQ(out[0], nullptr);
}

TEST_F(SectorLocate, GatherSectorsAroundPointNeedsSectorsEnabled)
{
    Sector* out[8];
    EXPECT_EQ(GatherSectorsAroundPoint(P(19, 0, 0), 2.0f, out, 8), 2);  // B, then C through doorBC
    EXPECT_EQ(out[1], S("C"));
    System().enabled = 0;
    EXPECT_EQ(GatherSectorsAroundPoint(P(19, 0, 0), 2.0f, out, 8), 0);
}

TEST_F(SectorLocate, PortalRectangleDistance)
{
    const Portal& door = System().portals[0];
    EXPECT_EQ(door.RectangleDistanceSqr(P(10, 1, 1)), 0.0f);
    EXPECT_FLOAT_EQ(door.RectangleDistanceSqr(P(13, 5, 0)), 9.0f + 4.0f);
    EXPECT_FLOAT_EQ(door.RectangleDistanceSqr(P(10, 0, -5)), 9.0f);
}

} // namespace
} // namespace Morvek::test

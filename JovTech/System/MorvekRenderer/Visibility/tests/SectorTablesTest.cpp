// The sector and portal tables, member lists and the sector lock.

#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMap.h"
#include "JovTech/System/MorvekRenderer/tests/SectorWorld.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Morvek::test {
namespace {

using SectorTables = SectorWorld;

// Both names mark a sector as no area, whatever their case, but globalSector holds just one:
// STATIC comes later in the list and takes the place of global.
TEST_F(SectorTables, GlobalInAnyCaseIsNotAnAreaAndALaterStaticReplacesIt)
{
    AddSectors({"A", "global", "B", "STATIC"});
    Sector* global = S("global");
    Sector* stat = S("STATIC");
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->flags & kSectorNotAnArea, kSectorNotAnArea);
    EXPECT_EQ(stat->flags & kSectorNotAnArea, kSectorNotAnArea);
    EXPECT_EQ(S("A")->flags, 0u);
    EXPECT_EQ(System().globalSector, stat);
    EXPECT_EQ(System().referenceSector->flags, kSectorNotAnArea);
    // The reference sector holds index 0, so the first named sector gets 1.
    EXPECT_EQ(S("A")->index, 1);
    EXPECT_EQ(S("a"), S("A"));  // names compare without case
    EXPECT_EQ(S("nowhere"), nullptr);
    // The cast selects the lookup by name; a null name finds nothing, just as an unknown one does.
    EXPECT_EQ(Sector::Get(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(SectorTables, InitCopiesTheDefinitionOrAppliesTheDefaults)
{
    SectorDef def;
    // Fills the whole definition first, so that only the two fields set below differ from the
    // defaults.
    SetSectorDefDefaults(def);
    def.mFarClip = 250.0f;
    char group[] = "wing";
    def.mLoadingGroupSector = group;
    Sector* defined = AppendSector();
    defined->Init(&def, "Defined", 0, 0);
    Sector* plain = AppendSector();
    plain->Init(nullptr, "Plain", 1, 0x100);

    // The settings point into the sector itself, so the definition need not outlive Init.
    ASSERT_EQ(defined->GetSettings(), &defined->settings);
    EXPECT_EQ(defined->settings.mFarClip, 250.0f);
    EXPECT_EQ(defined->loadGroupNameCrc, NameCrc("wing"));
    EXPECT_EQ(plain->settings.mFarClip, 1000.0f);
    EXPECT_EQ(plain->settings.mNearClip, 0.1f);
    EXPECT_EQ(plain->settings.mFogColor.x, 1.0f);
    EXPECT_EQ(plain->settings.mMotionBlurAmountOfCurrentFrame, 1.0f);
    EXPECT_EQ(plain->loadGroupNameCrc, 0u);
    EXPECT_EQ(plain->flags, 0x100u);
    EXPECT_STREQ(Sector().name.c_str(), "INVALID");
    // A sector has no settings until Init has run, so GetSettings can return null.
    EXPECT_EQ(Sector().GetSettings(), nullptr);
}

TEST_F(SectorTables, PortalPairIsBuiltAsTwoFacingRecords)
{
    AddSectors({"A", "B"});
    // The two half-diagonals (0, 3, 2) and (0, 3, -2) span the rectangle. Half their sum is (0, 3,
    // 0), a half height of 3, and half their difference is (0, 0, 2), a half width of 2.
    const int first = CreatePortalPair("door", "level/door", "A", "B", P(10, 0, 0), D(1, 0, 0), D(0, 3, 2),
                                       D(0, 3, -2), 4, 8, 5, 9, 2.5f, 4.0f, true);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(System().portals.size(), 2u);
    const Portal& a = System().portals[0];
    const Portal& b = System().portals[1];

    EXPECT_EQ(a.fromSector, S("A"));
    EXPECT_EQ(a.toSector, S("B"));
    EXPECT_EQ(b.fromSector, S("B"));
    EXPECT_EQ(b.toSector, S("A"));
    EXPECT_EQ(a.normal.x, 1.0f);
    EXPECT_EQ(b.normal.x, -1.0f);
    EXPECT_EQ(a.twin, &b);
    EXPECT_EQ(b.twin, &a);
    // Only the first record carries the first-of-pair flag, which lets a search visit each door
    // once; the rectangle flag goes to both.
    EXPECT_EQ(a.flags, kPortalFirstOfPair | kPortalRectangleDistance);
    EXPECT_EQ(b.flags, kPortalRectangleDistance);
    EXPECT_EQ(a.nearDistance, 5.0f);  // the first looks from the back side
    EXPECT_EQ(a.farDistance, 9.0f);
    EXPECT_EQ(b.nearDistance, 4.0f);
    EXPECT_EQ(b.farDistance, 8.0f);
    EXPECT_EQ(a.blendDistance, 2.5f);
    // The reciprocal of the light transition distance is stored: 1 / 4 = 0.25.
    EXPECT_EQ(b.invLightTransitionDistance, 0.25f);
    EXPECT_EQ(a.nameCrc, NameCrc("door"));

    // Half extents from the half-diagonals, and (U, V, normal) right-handed on both sides.
    for (const Portal* p : {&a, &b}) {
        EXPECT_FLOAT_EQ(p->HalfWidth(), 2.0f);
        EXPECT_FLOAT_EQ(p->HalfHeight(), 3.0f);
        const float rows[12] = {p->axisU.x, p->axisU.y, p->axisU.z, 0, p->axisV.x, p->axisV.y, p->axisV.z, 0,
                                p->normal.x, p->normal.y, p->normal.z, 0};
        // The determinant is positive only for a right-handed basis. The twin's normal is
        // reversed, so one of its other axes has to turn as well or the sign would flip.
        EXPECT_GT(VintraMath::Mat33Det(rows), 0.0f);
    }
    VintraMath::Vec4 corners[4];
    a.GetCorners(corners);
    EXPECT_EQ(corners[1].z, -2.0f);
    EXPECT_EQ(corners[2].y, -3.0f);
}

TEST_F(SectorTables, PairDistancesWithoutBacksideAndZeroLightTransition)
{
    AddSectors({"A", "B"});
    // Back distances of -1 mean that none are given, so the first record takes the front values 3
    // and 6 too. The zero is the light transition distance, whose reciprocal must come out as 0
    // and not as a division by zero.
    CreatePortalPair("door", "", "A", "B", P(0, 0, 0), D(1, 0, 0), D(0, 1, 1), D(0, 1, -1), 3, 6, -1, -1, 1, 0,
                     false);
    EXPECT_EQ(System().portals[0].nearDistance, 3.0f);
    EXPECT_EQ(System().portals[0].farDistance, 6.0f);
    EXPECT_EQ(System().portals[0].invLightTransitionDistance, 0.0f);
    EXPECT_EQ(System().portals[1].flags, 0u);
}

TEST_F(SectorTables, UnknownSectorNamesFallBackToTheReferenceSector)
{
    AddSectors({"A"});
    CreatePortalPair("door", "", "nowhere", "elsewhere", P(0, 0, 0), D(1, 0, 0), D(0, 1, 1), D(0, 1, -1), -1, -1,
                     -1, -1, 1, 1, false);
    // Both ends fall back separately, so a door may even join the reference sector to itself.
    EXPECT_EQ(System().portals[0].fromSector, System().referenceSector);
    EXPECT_EQ(System().portals[0].toSector, System().referenceSector);
}

TEST_F(SectorTables, APairThatDoesNotFitWholeStoresNothing)
{
    AddSectors({"A", "B"});
    // Each pair takes two records, so pair i starts at index 2 * i and 54 pairs fill 108 of the
    // 110 slots.
    for (int i = 0; i < 54; ++i)
        ASSERT_EQ(AddDoorX("door", "A", "B", float(i)), 2 * i);
    ASSERT_EQ(System().portals.size(), 108u);

    System().portals.push_back(Portal());  // a stray entry leaves one slot
    ASSERT_EQ(System().portals.size(), 109u);
    // One slot is free but a pair needs two. Storing half of it would leave a record without a
    // twin, so the call returns -1 and the size stays at 109.
    EXPECT_EQ(AddDoorX("late", "A", "B", 0), -1);
    EXPECT_EQ(System().portals.size(), 109u);

    System().portals.push_back(Portal());
    EXPECT_EQ(AddDoorX("late", "A", "B", 0), -1);
    EXPECT_EQ(System().portals.size(), 110u);
    // Neither refused door may be found by name afterwards.
    EXPECT_EQ(FindPortalIndex(NameCrc("late"), 0), -1);
}

TEST_F(SectorTables, TheTableHoldsFiftySectors)
{
    for (int i = 0; i < 50; ++i)
        ASSERT_NE(AppendSector(), nullptr);
    // A full table gives null, so callers have to check the result before calling Init.
    EXPECT_EQ(AppendSector(), nullptr);
    EXPECT_EQ(System().sectors.size(), 50u);
}

TEST_F(SectorTables, FindPortalIndexBySide)
{
    BuildCorridor();
    // An empty name has the checksum 0. The corridor's two doors fill indices 0 to 3, so this pair
    // starts at 4.
    CreatePortalPair("", "", "A", "B", P(0, 0, 0), D(1, 0, 0), D(0, 1, 1), D(0, 1, -1), -1, -1, -1, -1, 1, 1, false);
    ASSERT_EQ(System().portals[4].nameCrc, 0u);
    // Zero stands for no name and is never matched, even though a portal with that value exists.
    EXPECT_EQ(FindPortalIndex(0, 0), -1);
    EXPECT_EQ(FindPortalIndex(NameCrc("doorBC"), 0), 2);
    // Side 1 picks the second record of the pair, one after the first.
    EXPECT_EQ(FindPortalIndex(NameCrc("doorBC"), 1), 3);
    EXPECT_EQ(FindPortalIndex(NameCrc("doorXY"), 0), -1);
    EXPECT_EQ(System().portals[3].index, 3);
    EXPECT_EQ(System().portals[3].side, 1);
    ASSERT_EQ(S("B")->portals.size(), 2u);  // the back of doorAB, then doorBC
    EXPECT_EQ(S("B")->portals[0], &System().portals[1]);
    EXPECT_EQ(S("B")->portals[1], &System().portals[2]);
}

TEST_F(SectorTables, PortalFlagsReachTheTwin)
{
    BuildCorridor();
    Portal& ab = System().portals[0];
    ab.SetFlags(0x1F);
    EXPECT_EQ(System().portals[1].flags, 0x1Fu);
    // Clearing reaches the twin as setting does, and only for the given bits: 0x1F without 0x01 is
    // 0x1E.
    ab.ClearFlags(0x01);
    EXPECT_EQ(System().portals[1].flags, 0x1Eu);
    System().portals[2].SetFlags(kPortalBroken);
    ClearPortalFlagsOnAll(kPortalBroken);
    for (const Portal& p : System().portals)
        EXPECT_EQ(p.flags & kPortalBroken, 0u);
    // The broken flag alone is cleared; losing the first-of-pair flag would hide the door from
    // searches that look only at first records.
    EXPECT_EQ(ab.flags & kPortalFirstOfPair, kPortalFirstOfPair);
    SetAllPortalCullDistances(2, 30);
    // Index 3 is the back of doorBC, so the distances reach both records of a pair.
    EXPECT_EQ(System().portals[3].nearDistance, 2.0f);
    EXPECT_EQ(System().portals[3].farDistance, 30.0f);
}

TEST_F(SectorTables, MemberListsHoldEachEntityOnce)
{
    BuildCorridor();
    Sector* a = S("A");
    a->AddMember(7);
    a->AddMember(9);
    // The second 7 is dropped and removing the absent 42 does nothing, which leaves 7 and 9 in the
    // order they were added.
    a->AddMember(7);
    a->RemoveMember(42);
    RenID out[4] = {};
    ASSERT_EQ(a->GetMembers(out, 4), 2);
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(out[1], 9u);
    // The result is the number written, limited by the capacity, and not the length of the list.
    EXPECT_EQ(a->GetMembers(out, 1), 1);
    EXPECT_EQ(a->GetMembers(out, 0), 0);

    EXPECT_EQ(MoveSectorMember(7, a, S("B")), S("B"));
    EXPECT_EQ(a->members, std::vector<RenID>{9});
    EXPECT_EQ(S("B")->members, std::vector<RenID>{7});
    // Puts 9 into a second list, so that the removal has to go through all sectors and not stop at
    // the first hit.
    S("C")->AddMember(9);
    RemoveMemberFromAllSectors(9);
    EXPECT_TRUE(a->members.empty());
    EXPECT_TRUE(S("C")->members.empty());
}

TEST_F(SectorTables, LockSectorDataHandsOutTheListUntilUnlocked)
{
    BuildCorridor();
    S("B")->AddMember(5);
    SectorDataGuard guard;
    const std::vector<RenID>* members = nullptr;
    // The guard holds the lock from here until UnlockSectorData, and the pointer leads to the
    // sector's own list, not to a copy.
    LockSectorData(guard, S("B"), members);
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->front(), 5u);
    S("B")->AddMember(6);  // the same thread may take the lock again
    UnlockSectorData(guard);
    // Unlocking sets the caller's pointer to null through the guard, so the list cannot be used by
    // mistake without the lock. The pointer variable must therefore live until the unlock.
    EXPECT_EQ(members, nullptr);
    EXPECT_EQ(S("B")->members.size(), 2u);
}

TEST_F(SectorTables, CameraLoadGroupMaskFollowsTheCameraStamp)
{
    BuildCorridor();
    System().visitStamp = 7;
    S("A")->loadGroup = 3;
    S("A")->cameraStamp = 7;
    S("B")->loadGroup = 33;
    S("B")->cameraStamp = 7;
    S("C")->loadGroup = 5;
    S("C")->cameraStamp = 6;
    // Only sectors stamped with the current visit count, so C with stamp 6 is left out. Group 33
    // wraps round the 32 bits to bit 1, which gives 8 + 2 = 10.
    EXPECT_EQ(GetCameraLoadGroupMask(), (1u << 3) | (1u << 1));
}

TEST_F(SectorTables, ResetEmptiesEverythingAndAsksForARefresh)
{
    // Static, because a lambda without captures can reach it; it is set to 0 again for the case
    // that the test runs more than once in a process.
    static int refreshes = 0;
    refreshes = 0;
    SetSectorResetHook([] { ++refreshes; });
    BuildCorridor();
    S("A")->AddMember(3);
    // Fills these fields first, so that the checks after the reset cannot pass merely because they
    // were empty all along.
    System().forcedVisible[NameCrc("A")] = 1.0f;
    System().volumeMap = new SectorVolumeMap();
    System().cameraSector = S("A");
    ResetSectors();
    // Taken out at once, so that later resets do not call into this test.
    SetSectorResetHook(nullptr);

    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(System().sectors.size(), 0u);
    EXPECT_EQ(System().portals.size(), 0u);
    EXPECT_TRUE(System().nameMap.empty());
    EXPECT_TRUE(System().forcedVisible.empty());
    EXPECT_EQ(System().volumeMap, nullptr);
    EXPECT_EQ(System().referenceSector, nullptr);
    EXPECT_EQ(System().cameraSector, nullptr);
    EXPECT_EQ(Sector::Get("A"), nullptr);

    // The next world starts from fresh records.
    BuildCorridor();
    EXPECT_TRUE(S("A")->members.empty());
    // A has one door in the corridor; a count of two would mean that the link from the old world
    // had stayed in the record.
    EXPECT_EQ(S("A")->portals.size(), 1u);
}

} // namespace
} // namespace Morvek::test

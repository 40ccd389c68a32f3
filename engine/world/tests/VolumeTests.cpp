// Trigger volumes: extents, point tests of each shape, group masks, world
// bounds with a local offset, snapping, and the pool's limit.
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenFind.h"

#include <gtest/gtest.h>

namespace {

using Morvek::VolumeComp;
using VintraMath::Vec4;

// Needs no game or message manager, because the tests question the volumes directly instead of
// running frames and listening for events.
class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = new Morvek::LocationManager;
        Morvek::gpVolumeManager = new Morvek::VolumeManager;
    }
    void TearDown() override
    {
        delete Morvek::gpVolumeManager;
        Morvek::gpVolumeManager = nullptr;
        // The location manager outlives the entities, whose location components it made, and the
        // entity table goes last.
        Morvek::RenDestroyAll(false);
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::RenDisposeTable();
    }
    // An entity at the position with a volume of the shape and extents.
    VolumeComp* Make(uint32_t shape, Vec4 extents, Vec4 position = Vec4(0, 0, 0))
    {
        Morvek::Ren* ren = Morvek::RenCreateInPath("v", "volumes");
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID)->SetPosition(position);
        // The result is used unchecked, so this helper suits only a pool with room left; the limit
        // test asks for its refused volume from the manager directly.
        VolumeComp* volume = Morvek::gpVolumeManager->GetOrCreateComp(ren->renID);
        volume->SetShapeType(shape);
        volume->SetExtents(extents);
        Morvek::gpVolumeManager->UpdateCompBroadphase(ren->renID);
        return volume;
    }
};

// One zero affects all three components: (0.5, 0, 0.5) becomes (1, 1, 1) and (0.5, 3, 0) becomes
// (1, 3, 1), while (0.5, 0.5, 0.5) has no zero and keeps its small values.
TEST_F(VolumeTest, AZeroExtentRaisesEveryComponentToAtLeastOne)
{
    struct Case {
        Vec4 in, out;
    } const cases[] = {
        {Vec4(2, 0, 3), Vec4(2, 1, 3)},
        {Vec4(0.5f, 0.5f, 0.5f), Vec4(0.5f, 0.5f, 0.5f)},
        {Vec4(0.5f, 0, 0.5f), Vec4(1, 1, 1)},
        {Vec4(0.5f, 3, 0), Vec4(1, 3, 1)},
    };
    VolumeComp* volume = Make(Morvek::kVolumeShapeBox, Vec4(1, 1, 1));
    for (const Case& c : cases) {
        volume->SetExtents(c.in);
        EXPECT_EQ(volume->extents.x, c.out.x);
        EXPECT_EQ(volume->extents.y, c.out.y);
        EXPECT_EQ(volume->extents.z, c.out.z);
    }
}

TEST_F(VolumeTest, EachShapeContainsWhatItsExtentsEnclose)
{
    struct Case {
        uint32_t shape;
        Vec4 extents, point;
        bool inside;
    } const cases[] = {
        {Morvek::kVolumeShapeBox, Vec4(2, 2, 2), Vec4(0.99f, 0, 0), true},
        {Morvek::kVolumeShapeBox, Vec4(2, 2, 2), Vec4(1.01f, 0, 0), false},
        {Morvek::kVolumeShapeCylinder, Vec4(2, 4, 2), Vec4(0, 1.9f, 0), true},
        {Morvek::kVolumeShapeCylinder, Vec4(2, 4, 2), Vec4(0, 2.1f, 0), false},
        {Morvek::kVolumeShapeCylinder, Vec4(2, 4, 2), Vec4(0.7f, 0, 0.7f), true},
        {Morvek::kVolumeShapeCylinder, Vec4(2, 4, 2), Vec4(0.72f, 0, 0.72f), false},
        {Morvek::kVolumeShapeSphere, Vec4(1, 2, 1), Vec4(0, 1.9f, 0), true},
        {Morvek::kVolumeShapeSphere, Vec4(1, 2, 1), Vec4(1, 1, 0), false},
        {Morvek::kVolumeShapePlane, Vec4(2, 2, 2), Vec4(0, 0, 0), false},
        {Morvek::kVolumeShapeNone, Vec4(2, 2, 2), Vec4(0, 0, 0), false},
    };
    for (const Case& c : cases) {
        VolumeComp* volume = Make(c.shape, c.extents);
        EXPECT_EQ(VolumeComp::ContainsPoint(volume, c.point, 0), c.inside)
            << std::hex << c.shape << " at " << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
}

TEST_F(VolumeTest, TheGroupMaskFiltersOnlyWhenAMaskIsGiven)
{
    VolumeComp* volume = Make(Morvek::kVolumeShapeBox, Vec4(2, 2, 2));
    volume->SetGroupMask(0x1000);
    // 0x1000 and 0x2000 share no bit, so the centre of the box is refused; a mask of 0 skips the
    // group test altogether.
    EXPECT_FALSE(VolumeComp::ContainsPoint(volume, Vec4(0, 0, 0), 0x2000));
    EXPECT_TRUE(VolumeComp::ContainsPoint(volume, Vec4(0, 0, 0), 0x1000));
    EXPECT_TRUE(VolumeComp::ContainsPoint(volume, Vec4(0, 0, 0), 0));
    // The same call with a mask of 0 succeeded just before, so the refusal now comes from the
    // disabled state alone.
    volume->SetEnabled(false);
    EXPECT_FALSE(VolumeComp::ContainsPoint(volume, Vec4(0, 0, 0), 0));
    Vec4 lo, hi;
    VolumeComp::GetWorldBounds(volume, lo, hi);
    EXPECT_GT(lo.x, hi.x);  // a disabled volume has empty bounds
}

TEST_F(VolumeTest, AnOffsetVolumeIsFoundWhereItsBoundsSayItIs)
{
    VolumeComp* volume = Make(Morvek::kVolumeShapeBox, Vec4(2, 2, 2), Vec4(1, 0, 0));
    // The owner at x = 1 and the offset of 5 put the centre at 6 and the bounds at 5 to 7. No
    // refresh follows, so the point test, the bounds and the manager's search all have to take the
    // offset into account by themselves.
    volume->SetLocalOffset(Vec4(5, 0, 0));
    EXPECT_TRUE(VolumeComp::ContainsPoint(volume, Vec4(6, 0, 0), 0));
    Vec4 lo, hi;
    VolumeComp::GetWorldBounds(volume, lo, hi);
    EXPECT_FLOAT_EQ(lo.x, 5.0f);
    EXPECT_FLOAT_EQ(hi.x, 7.0f);
    EXPECT_FLOAT_EQ(lo.y, -1.0f);
    EXPECT_FLOAT_EQ(hi.y, 1.0f);
    Morvek::RenID owner = 0;
    // Starts at a value the volume does not have, so reading 0 afterwards proves that the search
    // wrote the group.
    uint16_t group = 0xFFFF;
    EXPECT_TRUE(Morvek::gpVolumeManager->GetContaining(Vec4(6, 0.5f, 0), &group, nullptr, &owner, 0));
    EXPECT_EQ(owner, volume->renID);
    EXPECT_EQ(group, 0);
}

TEST_F(VolumeTest, AMovedOwnerMovesItsVolumeAfterTheRefresh)
{
    VolumeComp* volume = Make(Morvek::kVolumeShapeSphere, Vec4(1, 1, 1));
    Morvek::Ren* ren = Morvek::RenGetRecord(volume->renID);
    ren->location->SetPosition(Vec4(10, 0, 0));
    // The position was set on the owner, not on the volume, so the volume is refreshed before it
    // is questioned. Its sphere of radius 1 then covers x from 9 to 11 and no longer holds the
    // origin.
    Morvek::gpVolumeManager->UpdateCompBroadphase(ren->renID);
    EXPECT_TRUE(VolumeComp::ContainsPoint(volume, Vec4(10.5f, 0, 0), 0));
    EXPECT_FALSE(VolumeComp::ContainsPoint(volume, Vec4(0, 0, 0), 0));
}

TEST_F(VolumeTest, SnappingLeavesTheBoxAlongTheDirection)
{
    VolumeComp* volume = Make(Morvek::kVolumeShapeBox, Vec4(4, 2, 2));
    // An extent of 4 puts the face at x = 2, where the point ends up. A point that starts outside
    // gives false and is left unchanged.
    Vec4 point(0.5f, 0, 0);
    ASSERT_TRUE(VolumeComp::SnapInDirection(volume, point, Vec4(1, 0, 0)));
    EXPECT_NEAR(point.x, 2.0f, 1e-5f);
    Vec4 outside(9, 0, 0);
    EXPECT_FALSE(VolumeComp::SnapInDirection(volume, outside, Vec4(1, 0, 0)));
    EXPECT_EQ(outside.x, 9.0f);
}

TEST_F(VolumeTest, PlaneVolumesAreListedAndThe385thVolumeIsRefused)
{
    VolumeComp* plane = Make(Morvek::kVolumeShapePlane, Vec4(1, 1, 0));
    EXPECT_EQ(Morvek::gpVolumeManager->PlaneVolumes().size(), 1u);
    // Changing the shape takes the volume off the plane list at once, but it keeps its place in
    // the pool.
    plane->SetShapeType(Morvek::kVolumeShapeBox);
    EXPECT_EQ(Morvek::gpVolumeManager->PlaneVolumes().size(), 0u);
    // Counts from 1 because the former plane already fills the first place; after the loop the
    // pool is full.
    for (uint32_t i = 1; i < Morvek::VolumeManager::kPoolSize; ++i)
        ASSERT_NE(Make(Morvek::kVolumeShapeBox, Vec4(1, 1, 1)), nullptr) << i;
    Morvek::Ren* extra = Morvek::RenCreateInPath("extra", "volumes");
    EXPECT_EQ(Morvek::gpVolumeManager->GetOrCreateComp(extra->renID), nullptr);
    EXPECT_EQ(extra->flags2 & Morvek::kRenHasVolume, 0u);
    // Freeing any one volume makes room again. The entity's flag follows the outcome: clear after
    // the refusal, set after the success.
    Morvek::gpVolumeManager->DestroyComp(plane->renID);
    EXPECT_NE(Morvek::gpVolumeManager->GetOrCreateComp(extra->renID), nullptr);
    EXPECT_NE(extra->flags2 & Morvek::kRenHasVolume, 0u);
}

} // namespace

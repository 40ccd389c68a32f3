// Collision volumes in the kit world: what overlaps them, their words,
// their box or shape, and casts restricted to them.
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "hkpPhantom.h"
#include "hkpWorld.h"

using namespace MorvekPhysics;

namespace {

// No test in this file steps the world, so every change seen here is the direct effect of a call.
// The helpers make their volumes at the origin, which leaves a body's x as the number that decides
// whether it overlaps.
class CollisionVolumeTest : public PhysicsFixture {
protected:
    // Puts a fixed cube on the x axis at height 0. The owner is written before the cube is added,
    // so it is already in place when a volume first meets the body.
    MorvekPhysicsEntity_Havok* BodyAt(float x, uint32_t owner = 0)
    {
        MorvekPhysicsEntity_Havok* cube = Cube(hkpMotion::MOTION_FIXED, 0.0f, 0.2f, x);
        cube->owner = owner;
        // EXPECT rather than ASSERT: an ASSERT macro returns without a value, which does not
        // compile in a function that returns a pointer. A refused add is reported and the cube is
        // still handed back.
        EXPECT_TRUE(world->AddEntity(cube));
        return cube;
    }
    // Reaches the phantom, the world and the refilter count through the derived class. The cast
    // gives null for a volume of another class, and the callers use the result unchecked, so pass
    // it a volume that was made successfully.
    static MorvekPhysicsCollisionVolume_Havok* Kit(MorvekPhysicsCollisionVolume_Base* volume)
    {
        return dynamic_cast<MorvekPhysicsCollisionVolume_Havok*>(volume);
    }
    // The matrix places the sphere inside the volume, with the translation in row 3; the volume
    // itself is put at the origin.
    MorvekPhysicsCollisionVolume_Base* SphereVolume(float radius, const VintraMath::Mat44& local = VintraMath::Mat44())
    {
        SphereShapeDesc sphere;
        sphere.local = local;
        sphere.radius = radius;
        return world->CreateSphereVolume(sphere, VintraMath::Vec4(0, 0, 0));
    }
    // The box is centred on the origin: a half of 1.5 spans -1.5 to 1.5 on each axis.
    MorvekPhysicsCollisionVolume_Base* BoxVolume(float half)
    {
        return world->CreateAabbVolume(VintraMath::Vec4(-half, -half, -half), VintraMath::Vec4(half, half, half));
    }
};

TEST_F(CollisionVolumeTest, VolumesAreInTheWorldAsMarkedPhantomsWithTheVolumeWords)
{
    MorvekPhysicsCollisionVolume_Base* volume = SphereVolume(1.0f);
    ASSERT_NE(volume, nullptr);
    hkpPhantom* phantom = Kit(volume)->GetPhantom();
    EXPECT_EQ(phantom->getWorld(), world->GetHavokWorld());
    EXPECT_EQ(phantom->getCollidable()->getCollisionFilterInfo(), kVolumePhantomFilterInfo);
    // The collidable leads back to its volume, while the same collidable asked for a character
    // gives null, so the two lookups tell their phantoms apart.
    EXPECT_EQ(MorvekPhysicsCollisionFilter_Havok::VolumeOf(*phantom->getCollidable()), volume);
    EXPECT_EQ(MorvekPhysicsCollisionFilter_Havok::CharacterOf(*phantom->getCollidable()), nullptr);
    EXPECT_EQ(volume->GetTypeFlags(), MorvekCollisionFlags::kCollisionVolume);
    EXPECT_EQ(volume->GetCollisionFlags(), 0x11ffu);

    // Removal takes the phantom out of the kit world but leaves it alive, so its pointer can still
    // be read and the same volume can go back in. A second removal or a second add is refused with
    // false.
    EXPECT_TRUE(world->RemoveCollisionVolume(volume));
    EXPECT_EQ(phantom->getWorld(), nullptr);
    EXPECT_FALSE(world->RemoveCollisionVolume(volume));
    EXPECT_TRUE(world->AddCollisionVolume(volume));
    EXPECT_FALSE(world->AddCollisionVolume(volume));
    // Deleted while still in the world; the registry must drop it as well.
    delete volume;
    EXPECT_TRUE(MorvekPhysicsRegistry::Get().volumes.empty());
}

TEST_F(CollisionVolumeTest, WithoutOutputsAShapedVolumeAnswersForItsOverlapsAndABoxVolumeDoesNot)
{
    BodyAt(0.0f);
    MorvekPhysicsCollisionVolume_Base* shaped = SphereVolume(1.0f);
    MorvekPhysicsCollisionVolume_Base* box = BoxVolume(1.0f);
    // Null arrays with counts of 0 give the call no room to write, so the return value alone tells
    // whether something overlaps. The body at 0 lies inside both volumes, yet the box volume
    // answers false.
    int entityCount = 0, characterCount = 0;
    EXPECT_TRUE(shaped->GetOverlaps(false, 0, nullptr, &entityCount, nullptr, &characterCount));
    EXPECT_FALSE(box->GetOverlaps(false, 0, nullptr, &entityCount, nullptr, &characterCount));
    EXPECT_EQ(entityCount, 0);

    // At x = 30 with a radius of 0.5 this sphere is far from the body at 0, so a shaped volume
    // without overlaps answers false too.
    MorvekPhysicsCollisionVolume_Base* empty = world->CreateSphereVolume(SphereShapeDesc{VintraMath::Mat44(), 0, 0.5f},
                                                                         VintraMath::Vec4(30, 0, 0));
    EXPECT_FALSE(empty->GetOverlaps(false, 0, nullptr, nullptr, nullptr, nullptr));

    world->RemoveCollisionVolume(shaped);
    // 7 is a marker: a call that wrote its count would replace it.
    entityCount = 7;
    EXPECT_FALSE(shaped->GetOverlaps(false, 0, nullptr, &entityCount, nullptr, nullptr));
    EXPECT_EQ(entityCount, 7);  // outside a world the counts stay
}

// The count works both ways: it goes in as the room in the array and comes out as the number
// written, so it is set again before a call that needs other room.
TEST_F(CollisionVolumeTest, OverlapsFillTheRoomGivenAndSkipTheOwnersObjects)
{
    MorvekPhysicsEntity_Havok* a = BodyAt(-0.5f, 1);
    MorvekPhysicsEntity_Havok* b = BodyAt(0.0f, 2);
    MorvekPhysicsEntity_Havok* c = BodyAt(0.5f, 2);
    // Outside both volumes, so owner 3 must not turn up in a result.
    BodyAt(20.0f, 3);
    // Both volumes are made before the first pass and overlap each other at the origin. The exact
    // counts below therefore also show that a volume is not reported as an entity.
    for (MorvekPhysicsCollisionVolume_Base* volume : {SphereVolume(1.5f), BoxVolume(1.5f)}) {
        MorvekPhysicsEntity_Base* out[3] = {};
        int count = 1;
        EXPECT_TRUE(volume->GetOverlaps(false, 0, out, &count, nullptr, nullptr));
        EXPECT_EQ(count, 1);
        count = 3;
        EXPECT_TRUE(volume->GetOverlaps(false, 0, out, &count, nullptr, nullptr));
        EXPECT_EQ(count, 3);
        count = 3;
        // Skipping owner 2 drops b and c and leaves a; skipping owner 1 further down leaves b and
        // c, accepted in either order.
        EXPECT_TRUE(volume->GetOverlaps(true, 2, out, &count, nullptr, nullptr));
        ASSERT_EQ(count, 1);
        EXPECT_EQ(out[0], a);
        count = 3;
        EXPECT_TRUE(volume->GetOverlaps(true, 1, out, &count, nullptr, nullptr));
        EXPECT_EQ(count, 2);
        EXPECT_TRUE((out[0] == b && out[1] == c) || (out[0] == c && out[1] == b));
    }
}

TEST_F(CollisionVolumeTest, ANewCollisionWordReFiltersThePhantomAndTheSameWordDoesNot)
{
    auto* volume = Kit(SphereVolume(1.0f));
    // Later counts are compared with this one, so refilters done while the volume was made do not
    // matter.
    const int before = volume->GetRefilterCount();
    EXPECT_TRUE(volume->SetCollisionFlags(volume->GetCollisionFlags()));
    EXPECT_TRUE(volume->AddCollisionFlags(MorvekCollisionFlags::kStatic));  // already set
    EXPECT_EQ(volume->GetRefilterCount(), before);
    EXPECT_TRUE(volume->RemoveCollisionFlags(MorvekCollisionFlags::kStatic));
    EXPECT_EQ(volume->GetRefilterCount(), before + 1);
    // A mask of several flags asks for all of them: kDynamic is still set, but kStatic has gone,
    // so the answer is false.
    EXPECT_FALSE(volume->HasCollisionFlags(MorvekCollisionFlags::kStatic | MorvekCollisionFlags::kDynamic));
    EXPECT_TRUE(volume->HasCollisionFlags(MorvekCollisionFlags::kDynamic));
}

TEST_F(CollisionVolumeTest, BoxOperationsBelongToBoxVolumesAndShapeOperationsToShapedOnes)
{
    MorvekPhysicsCollisionVolume_Base* sphere = SphereVolume(1.0f);
    MorvekPhysicsCollisionVolume_Base* box = BoxVolume(1.0f);
    // The nines show that a refused GetAabb leaves its outputs alone.
    VintraMath::Vec4 lo(9, 9, 9), hi(9, 9, 9);
    EXPECT_FALSE(sphere->GetAabb(lo, hi));
    EXPECT_EQ(lo.x, 9.0f);
    EXPECT_EQ(hi.z, 9.0f);
    EXPECT_FALSE(sphere->SetAabb(lo, hi));
    EXPECT_TRUE(box->SetAabb(VintraMath::Vec4(-2, -1, 0), VintraMath::Vec4(2, 1, 3)));
    EXPECT_TRUE(box->GetAabb(lo, hi));
    EXPECT_EQ(lo.x, -2.0f);
    EXPECT_EQ(hi.z, 3.0f);

    VintraMath::Vec4 position;
    EXPECT_FALSE(box->SetPosition(VintraMath::Vec4(1, 2, 3)));
    EXPECT_FALSE(box->GetPosition(position));
    EXPECT_FALSE(box->SetSphereRadius(2.0f));
    EXPECT_TRUE(sphere->SetPosition(VintraMath::Vec4(1, 2, 3)));
    EXPECT_TRUE(sphere->GetPosition(position));
    EXPECT_EQ(position.y, 2.0f);
    VintraMath::Mat44 transform;
    EXPECT_TRUE(sphere->GetTransform(transform));
    // Row 3 holds the translation, so its third element is the z of 3 set above.
    EXPECT_EQ(transform.m[3][2], 3.0f);
}

TEST_F(CollisionVolumeTest, TheSphereRadiusChangesThroughAPlacingWrapper)
{
    VintraMath::Mat44 raised;
    raised.m[3][1] = 1.0f;
    MorvekPhysicsCollisionVolume_Base* volume = SphereVolume(0.25f, raised);
    // Read before the radius changes and used again afterwards, so the test also shows that the
    // sphere under this same wrapper is altered.
    const hkpShape* root = Kit(volume)->GetPhantom()->getCollidable()->getShape();
    ASSERT_EQ(root->getType(), HK_SHAPE_CONVEX_TRANSLATE);
    // The sphere's centre is raised to (0, 1, 0), about 3.16 from this body's centre. A radius of
    // 0.25 misses it and 4 reaches it. No body has owner 99, so nothing is skipped.
    BodyAt(3.0f);
    int count = 0;
    EXPECT_FALSE(volume->GetOverlaps(true, 99, nullptr, &count, nullptr, nullptr));
    ASSERT_TRUE(volume->SetSphereRadius(4.0f));
    const auto* sphere = static_cast<const hkpSphereShape*>(static_cast<const hkpConvexTranslateShape*>(root)->getChildShape());
    EXPECT_EQ(sphere->getRadius(), 4.0f);
    EXPECT_TRUE(volume->GetOverlaps(true, 99, nullptr, &count, nullptr, nullptr));

    BoxShapeDesc box;
    box.halfExtents = {1, 1, 1};
    EXPECT_FALSE(world->CreateBoxVolume(box, VintraMath::Vec4())->SetSphereRadius(1.0f));
}

TEST_F(CollisionVolumeTest, ARayThatNamesABoxVolumeTestsOnlyWhatOverlapsIt)
{
    BodyAt(8.0f);
    MorvekPhysicsEntity_Havok* inside = BodyAt(1.0f);
    MorvekPhysicsCollisionVolume_Base* volume = BoxVolume(2.0f);
    CastInput input;
    // The ray runs from x = 20 down to -20 and would meet the body at 8 first. The box ends at 2,
    // so naming it leaves the body at 1 as the hit; without it the nearer body wins.
    const float from[4] = {20, 0, 0, 0}, to[4] = {-20, 0, 0, 0};
    input.SetFromTo(from, to);
    input.volume = volume;
    CastHit hit;
    ASSERT_TRUE(world->CastRayClosest(input, hit, nullptr));
    EXPECT_EQ(hit.entity, inside);
    input.volume = nullptr;
    ASSERT_TRUE(world->CastRayClosest(input, hit, nullptr));
    EXPECT_NE(hit.entity, inside);
}

TEST_F(CollisionVolumeTest, VolumesLeaveTheirWorldWithItAndShutDownWithTheManager)
{
    MorvekPhysicsCollisionVolume_Base* volume = SphereVolume(1.0f);
    // This cube is never added to the world; its shape is enough to make a volume, and the volume
    // shares that shape rather than copying it.
    MorvekPhysicsEntity_Havok* owner = Cube(hkpMotion::MOTION_FIXED, 0.0f);
    MorvekPhysicsCollisionVolume_Base* copy = world->CreateShapeVolume(owner, VintraMath::Vec4(5, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Kit(copy)->GetPhantom()->getCollidable()->getShape(), owner->GetRigidBody()->getCollidable()->getShape());
    delete world;
    // Cleared so that nothing later uses the deleted world. The volumes outlive it, detached, and
    // still answer calls.
    world = nullptr;
    EXPECT_EQ(Kit(volume)->GetWorld(), nullptr);
    EXPECT_EQ(Kit(volume)->GetPhantom()->getWorld(), nullptr);
    EXPECT_FALSE(volume->GetOverlaps(false, 0, nullptr, nullptr, nullptr, nullptr));
    manager.reset();  // destroys both volumes
    EXPECT_TRUE(MorvekPhysicsRegistry::Get().volumes.empty());
}

// Notes the collidables that start and stop overlapping.
struct OverlapLog : hkpPhantomOverlapListener {
    int added = 0, removed = 0;
    void collidableAddedCallback(const hkpCollidableAddedEvent&) override { ++added; }
    void collidableRemovedCallback(const hkpCollidableRemovedEvent&) override { ++removed; }
};

TEST_F(CollisionVolumeTest, AVolumeListenerHearsBodiesComeAndGoUntilRemoved)
{
    MorvekPhysicsCollisionVolume_Base* volume = SphereVolume(1.0f);
    // The log and the listener are locals, while the volume stays in the world, so the listener
    // has to be taken off before the test ends.
    OverlapLog log;
    MorvekPhysicsVolumeListener listener;
    listener.kitListener = &log;
    ASSERT_TRUE(volume->AddVolumeListener(&listener));
    EXPECT_EQ(listener.volume, volume);
    // Added after the listener, so the callback comes from AddEntity itself, without a step.
    MorvekPhysicsEntity_Havok* body = BodyAt(0.5f);
    EXPECT_EQ(log.added, 1);
    ASSERT_TRUE(world->RemoveEntity(body));
    EXPECT_EQ(log.removed, 1);
    ASSERT_TRUE(volume->RemoveVolumeListener(&listener));
    EXPECT_EQ(listener.volume, nullptr);
    // The same body overlaps again, but the count stays at 1 because the listener was removed.
    ASSERT_TRUE(world->AddEntity(body));
    EXPECT_EQ(log.added, 1);
    // Without a kitListener there is nothing to call, and the volume refuses it.
    MorvekPhysicsVolumeListener empty;
    EXPECT_FALSE(volume->AddVolumeListener(&empty));
}

} // namespace

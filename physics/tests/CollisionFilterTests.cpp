// The collision filter's word rule over bodies, characters, volumes and
// foreign phantoms, and what rays and linear casts change for their duration.
#include "physics/tests/PhysicsTestSupport.h"

#include "physics/MorvekPhysicsCollisionFilter.h"

#include "hkpPhantom.h"

namespace {

using namespace MorvekCollisionFlags;

// Bodies and phantoms the filter is asked about; none needs a world.
class CollisionFilterTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so cast state or ignore lists left in one
    // test's filter never reach the next.
    void SetUp() override { filter.Initialize(); }
    void TearDown() override
    {
        // Each phantom still holds the reference it was created with, and dropping it lets the kit
        // free it. The engine objects named by the phantoms' user data are locals of the test and
        // already gone here, so that pointer must not be followed.
        for (hkpAabbPhantom* phantom : phantoms)
            phantom->removeReference();
        for (MorvekPhysicsEntity_Havok* entity : entities)
            delete entity;
    }

    MorvekPhysicsEntity_Havok* Body(hkpMotion::MotionType type, uint32_t collision = kAll)
    {
        hkpRigidBodyCinfo info;
        info.m_shape = new hkpSphereShape(0.5f);
        info.m_motionType = type;
        auto* entity = new MorvekPhysicsEntity_Havok(nullptr, new hkpRigidBody(info));
        // The rigid body took its own reference to the shape, so the creator's is dropped here;
        // doing so before the body exists would free the shape too early.
        info.m_shape->removeReference();
        entity->SetCollisionFlags(collision, false);
        entities.push_back(entity);
        return entity;
    }
    // A phantom whose user data is the engine object (or none) and whose kit
    // filter info says which kind it is.
    const hkpCollidable& Phantom(MorvekPhysicsPhantomObject* object, uint32_t filterInfo)
    {
        hkAabb box;
        box.m_min = hkVector4(-1, -1, -1);
        box.m_max = hkVector4(1, 1, 1);
        auto* phantom = new hkpAabbPhantom(box, filterInfo);
        // The phantom keeps the bare address, so the object has to outlive every question put to
        // the filter about it.
        phantom->setUserData(reinterpret_cast<hkUlong>(object));
        phantoms.push_back(phantom);
        return *phantom->getCollidable();
    }
    static const hkpCollidable& Of(MorvekPhysicsEntity_Havok* entity) { return *entity->GetRigidBody()->getCollidable(); }

    RenCollisionFilter filter;
    std::vector<MorvekPhysicsEntity_Havok*> entities;
    std::vector<hkpAabbPhantom*> phantoms;
};

TEST_F(CollisionFilterTest, ABodyTouchesACharacterUntilItsWordLosesTheCharacterBit)
{
    MorvekPhysicsPhantomObject character;  // type kCharacter, collision kAll
    MorvekPhysicsEntity_Havok* crate = Body(hkpMotion::MOTION_DYNAMIC);
    const hkpCollidable& proxy = Phantom(&character, 0x1);
    EXPECT_TRUE(filter.IsPairEnabled(Of(crate), proxy));
    // Both orders are asked, because the rule must give one answer whichever side comes first.
    EXPECT_TRUE(filter.IsPairEnabled(proxy, Of(crate)));
    // The character's own word stays kAll, so one side's missing bit is enough to refuse the pair.
    crate->RemoveCollisionFlags(kCharacter);
    EXPECT_FALSE(filter.IsPairEnabled(Of(crate), proxy));
    EXPECT_FALSE(filter.IsPairEnabled(proxy, Of(crate)));
}

TEST_F(CollisionFilterTest, PairsDecidedByKindAndWord)
{
    MorvekPhysicsPhantomObject volumeA, volumeB, character;
    volumeA.typeWord = volumeB.typeWord = kCollisionVolume;
    volumeA.collisionWord = volumeB.collisionWord = kVolumeCollision;
    // With every bit set on both keyframed bodies, no word can be the reason for a refusal, which
    // leaves the motion types to decide.
    MorvekPhysicsEntity_Havok* keyframedA = Body(hkpMotion::MOTION_KEYFRAMED, 0xffffffff);
    MorvekPhysicsEntity_Havok* keyframedB = Body(hkpMotion::MOTION_KEYFRAMED, 0xffffffff);
    MorvekPhysicsEntity_Havok* fixed = Body(hkpMotion::MOTION_FIXED);
    // These two bodies are built alike; associatedBody alone makes the character pass through one
    // and meet the other.
    MorvekPhysicsEntity_Havok* own = Body(hkpMotion::MOTION_DYNAMIC);
    MorvekPhysicsEntity_Havok* other = Body(hkpMotion::MOTION_DYNAMIC);
    character.associatedBody = own->GetRigidBody();
    const hkpCollidable& va = Phantom(&volumeA, kVolumePhantomFilterInfo);
    const hkpCollidable& vb = Phantom(&volumeB, kVolumePhantomFilterInfo);
    const hkpCollidable& proxy = Phantom(&character, 0x1);
    const hkpCollidable& foreignA = Phantom(nullptr, 0x10000);
    const hkpCollidable& foreignB = Phantom(nullptr, 0x20000);
    struct Case {
        const char* what;
        const hkpCollidable& a;
        const hkpCollidable& b;
        bool collide;
    };
    const Case cases[] = {
        {"two keyframed bodies, whatever their words", Of(keyframedA), Of(keyframedB), false},
        {"a keyframed and a fixed body", Of(keyframedA), Of(fixed), false},
        {"a dynamic and a fixed body", Of(other), Of(fixed), true},
        {"a volume against a volume", va, vb, false},
        {"a volume against a dynamic body", va, Of(other), true},
        {"a character's phantom against its own body", proxy, Of(own), false},
        {"its own body against the character's phantom", Of(own), proxy, false},
        {"a character against another body", proxy, Of(other), true},
        {"a character against a foreign phantom", proxy, foreignA, false},
        {"two foreign phantoms", foreignA, foreignB, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter.IsPairEnabled(c.a, c.b), c.collide) << c.what;
}

TEST_F(CollisionFilterTest, RaysMatchTheirWordsOnlyWhileACastIsActive)
{
    MorvekPhysicsPhantomObject volume;
    volume.typeWord = kCollisionVolume;
    volume.collisionWord = kVolumeCollision;
    const hkpCollidable& trigger = Phantom(&volume, kVolumePhantomFilterInfo);
    // The wall's collision word shares nothing with the ray's type word.
    MorvekPhysicsEntity_Havok* wall = Body(hkpMotion::MOTION_FIXED, kCollisionVolume);
    EXPECT_TRUE(filter.IsRayEnabled(trigger));  // no cast: everything is hit

    struct Case {
        const char* what;
        MorvekCastFilterState cast;
        bool hitsVolume;
        bool hitsWall;
    };
    MorvekCastFilterState physical;
    physical.ray = true;
    MorvekCastFilterState withVolumes = physical;
    // The ray must name volumes in its collision word to hit one. The wall is still missed, since
    // the refusal there comes from the wall's word and not the ray's.
    withVolumes.collisionWord = kAllPhysical | kCollisionVolume;
    MorvekCastFilterState flagged = physical;
    // The flag waives the hit object's word alone: the wall is now met, while the volume is missed
    // as before because the ray's own word still leaves volumes out.
    flagged.castFlag = true;
    const Case cases[] = {
        {"kAllPhysical", physical, false, false},
        {"kAllPhysical with volumes", withVolumes, true, false},
        {"the cast flag skips the wall's collision word", flagged, false, true},
    };
    for (const Case& c : cases) {
        filter.BeginCast(c.cast);
        EXPECT_EQ(filter.IsRayEnabled(trigger), c.hitsVolume) << c.what;
        EXPECT_EQ(filter.IsRayEnabled(Of(wall)), c.hitsWall) << c.what;
        filter.EndCast();
    }
}

TEST_F(CollisionFilterTest, RaysAndLinearCastsSkipTheirIgnoredObjects)
{
    MorvekPhysicsEntity_Havok* crate = Body(hkpMotion::MOTION_DYNAMIC);
    MorvekPhysicsEntity_Havok* barrel = Body(hkpMotion::MOTION_DYNAMIC);
    // The Ren list below is matched against this owner number, so the barrel is skipped without
    // being named in the entity list.
    barrel->owner = 77;
    MorvekPhysicsEntity_Havok* caster = Body(hkpMotion::MOTION_DYNAMIC);
    MorvekPhysicsEntity_Havok* ignored[] = {crate};
    const uint32_t rens[] = {77};

    MorvekCastFilterState ray;
    ray.ray = true;
    filter.BeginCast(ray);
    filter.SetIgnoredEntities(0, ignored, 1);
    filter.SetIgnoredRens(0, rens, 1);
    EXPECT_FALSE(filter.IsRayEnabled(Of(crate)));
    EXPECT_FALSE(filter.IsRayEnabled(Of(barrel)));
    EXPECT_TRUE(filter.IsRayEnabled(Of(caster)));
    filter.EndCast();

    MorvekCastFilterState linear;
    linear.linear = true;
    linear.entity = caster;
    linear.collisionWord = kStatic;  // the caster only meets fixed bodies
    filter.BeginCast(linear);
    filter.SetIgnoredEntities(0, ignored, 1);
    EXPECT_FALSE(filter.IsPairEnabled(Of(caster), Of(crate)));   // ignored
    EXPECT_FALSE(filter.IsPairEnabled(Of(caster), Of(barrel)));  // not fixed
    MorvekPhysicsEntity_Havok* floor = Body(hkpMotion::MOTION_FIXED);
    // The caster stands second here, so its word has to count on whichever side of the pair it
    // appears.
    EXPECT_TRUE(filter.IsPairEnabled(Of(floor), Of(caster)));
    EXPECT_FALSE(filter.IsPairEnabled(Of(crate), Of(barrel)));   // ignoring holds for every pair during the cast
    filter.EndCast();

    // Back to neutral: words 0x11bf, no lists, no casts.
    EXPECT_EQ(filter.GetCastState().typeWord, kAllPhysical);
    EXPECT_EQ(filter.GetCastState().collisionWord, kAllPhysical);
    EXPECT_FALSE(filter.GetCastState().ray);
    EXPECT_FALSE(filter.GetCastState().linear);
    EXPECT_EQ(filter.GetCastState().entity, nullptr);
    EXPECT_EQ(filter.GetIgnoredCount(), 0);
    // This pair was refused while the linear cast ran; that it collides again shows EndCast took
    // the caster's word out of the decision.
    EXPECT_TRUE(filter.IsPairEnabled(Of(caster), Of(barrel)));
}

TEST_F(CollisionFilterTest, IgnoreListsKeepAtMostTheirRoomAndNeedTheirEntries)
{
    // Three hundred entries exceed the list's room, and the surplus is dropped while the call
    // still returns true. Null entries will do, as the test looks at nothing but the count.
    std::vector<MorvekPhysicsEntity_Havok*> many(300, nullptr);
    EXPECT_TRUE(filter.SetIgnoredEntities(0, many.data(), 300));
    EXPECT_EQ(filter.GetIgnoredCount(), MorvekPhysicsCollisionFilter_Base::kMaxIgnored);
    // A null list counts as empty whatever count comes with it, so this call clears the entries
    // set above.
    EXPECT_TRUE(filter.SetIgnoredEntities(0, nullptr, 5));
    EXPECT_EQ(filter.GetIgnoredCount(), 0);
    EXPECT_FALSE(filter.SetIgnoredRens(1, nullptr, 0));  // only set 0 exists
}

// The kit asks the engine filter during a real step: a crate whose word
// leaves out fixed bodies falls through the floor.
TEST_F(PhysicsFixture, TheWorldsKitAsksTheFilterAboutEveryPair)
{
    auto* filter = new RenCollisionFilter;
    filter->Initialize();
    // The filter joins the world ahead of the bodies, so no pair is formed before it can be asked.
    ASSERT_TRUE(world->AddCollisionFilter(filter));
    // The floor's top lies at -5 + 5 = 0. Crate and ghost start with their centres at 1 and a half
    // size of 0.5, so they hang 0.5 above it, and x = 5 keeps the ghost clear of the crate.
    MorvekPhysicsEntity_Havok* floor = Cube(hkpMotion::MOTION_FIXED, -5.0f, 5.0f);
    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 1.0f, 0.5f);
    MorvekPhysicsEntity_Havok* ghost = Cube(hkpMotion::MOTION_DYNAMIC, 1.0f, 0.5f, 5.0f);
    ghost->SetCollisionFlags(kAll & ~kStatic, false);
    ASSERT_TRUE(world->AddEntity(floor));
    ASSERT_TRUE(world->AddEntity(crate));
    ASSERT_TRUE(world->AddEntity(ghost));
    crate->GetRigidBody()->activate();
    ghost->GetRigidBody()->activate();
    for (int i = 0; i < 90; ++i)
        world->Step(1.0f / 60.0f, true);
    // Ninety steps of 1/60 s make 1.5 s. The crate should rest with its centre near 0.5, and 0.3
    // leaves room for settling; a ghost centred below -1 is well past the floor's surface.
    EXPECT_GT(crate->GetRigidBody()->getPosition()(1), 0.3f);
    EXPECT_LT(ghost->GetRigidBody()->getPosition()(1), -1.0f);
}

} // namespace

// The questions reactions ask about a simulated body, over boxes standing
// for its parts in a real physics world with a floor and a wall.
#include "game/reactions/ReactionPredicates.h"

#include "game/behaviours/BehaviorSklMgr.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenHooks.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/player/PlayerManager.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsConstraint_Havok.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Morvek;

// The world, the hooks, the Ren table and the animation manager are process-wide state, so each
// test gets them fresh from SetUp and hands them back in TearDown. No test steps the world: boxes
// stay where they are put, and a velocity is only a number for the predicates to read.
class ReactionPredicateTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetRenHooks();
        RenInitTable(false);
        ASSERT_TRUE(mWorld.InitDefault());
        CollisionSystem::Hooks hooks;
        // An entity leads to its Ren through its owner field, which is why Box has to fill that
        // field in.
        hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* e) { return e ? RenGetRecord(e->owner) : nullptr; };
        hooks.renOfHandle = [](uint32_t ren) { return RenGetRecord(ren); };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(&mWorld);
        gpAnimationManager = new AnimationManager;
        mOwner = RenCreate("body", 0)->renID;
        gpAnimationManager->CreateAnimationComp(mOwner, 0);
        mComp = gpAnimationManager->GetAnimationComp(mOwner);
        ASSERT_NE(mComp, nullptr);
        // The component only borrows this pointer. The fixture owns the manager, so TearDown
        // unhooks it before freeing it.
        mCharacter = std::make_unique<BehaviorSklMgr>();
        mComp->behaviorCharacter = mCharacter.get();
        // Owner 0 makes this scenery rather than a part of the tested body.
        Box(0, -0.5f, 0, 20, 0.5f, 20, 0);  // the floor, its top at 0
    }
    void TearDown() override
    {
        // Unhooked first, so the component never points at a freed skeleton manager while the
        // animation manager is being deleted.
        mComp->behaviorCharacter = nullptr;
        mCharacter.reset();
        delete gpAnimationManager;
        gpAnimationManager = nullptr;
        // The world was given raw pointers, so every box leaves it before its wrapper is
        // destroyed.
        for (auto& body : mBodies)
            mWorld.RemoveEntity(body.get());
        mBodies.clear();
        CollisionSystem::SetWorld(nullptr);
        CollisionSystem::SetHooks(CollisionSystem::Hooks());
        RenDisposeTable();
        ResetRenHooks();
    }
    // A box of the world (fixed, or moving at the velocity given), owned by the Ren.
    MorvekPhysicsEntity_Havok* Box(float x, float y, float z, float hx, float hy, float hz, RenID owner,
                                   const hkVector4* velocity = nullptr)
    {
        hkpRigidBodyCinfo info;
        // Havok boxes take half extents: 0.1 here is a box 0.2 wide. The convex radius of 0 keeps
        // the faces exactly at those extents, which the distance checks rely on.
        auto* shape = new hkpBoxShape(hkVector4(hx, hy, hz), 0.0f);
        info.m_shape = shape;
        info.m_position = hkVector4(x, y, z);
        // The pointer decides, not the value behind it: a velocity of zero still gives a keyframed
        // body, while null gives a fixed one.
        info.m_motionType = velocity ? hkpMotion::MOTION_KEYFRAMED : hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        // The rigid body holds its own reference to the shape, so the one from new is dropped here
        // and the shape goes when the body does.
        shape->removeReference();
        mBodies.push_back(std::make_unique<MorvekPhysicsEntity_Havok>(nullptr, body));
        MorvekPhysicsEntity_Havok* entity = mBodies.back().get();
        // The flags follow the motion type: 1 for fixed and 4 for keyframed here, 2 for the
        // dynamic boxes one test builds itself.
        entity->SetTypeFlags(velocity ? 0x4u : 0x1u);
        entity->owner = owner;
        // EXPECT and not ASSERT, because a fatal gtest assertion needs a function returning void.
        EXPECT_TRUE(mWorld.AddEntity(entity));
        if (velocity)
            body->setLinearVelocity(*velocity);
        return entity;
    }
    // The body's spine parts, 0.4 apart along the axis given, the lower at height y.
    void Spine(float y, const hkVector4& axis, const hkVector4* velocity = nullptr)
    {
        // With y = 0.3, the axis (1, 0, 0) puts the parts at (0, 0.3, 0) and (0.4, 0.3, 0), a
        // lying spine; (0, 1, 0) puts the upper one at (0, 0.7, 0), a standing one. The boxes are
        // never rotated, so only their positions tell the pose.
        MorvekPhysicsEntity_Havok* low = Box(0, y, 0, 0.1f, 0.1f, 0.1f, mOwner, velocity);
        MorvekPhysicsEntity_Havok* high =
            Box(0.4f * axis(0), y + 0.4f * axis(1), 0.4f * axis(2), 0.1f, 0.1f, 0.1f, mOwner, velocity);
        mCharacter->AddPart(NameCrc("Spine[0]"), low);
        mCharacter->AddPart(NameCrc("spine[3]"), high);
    }

    // Declared first and so destroyed last, after the bodies and the skeleton manager.
    MorvekPhysicsWorld_Havok mWorld;
    RenID mOwner = 0;
    // Owned by gpAnimationManager; it dies with the manager in TearDown.
    AnimationComp* mComp = nullptr;
    std::unique_ptr<BehaviorSklMgr> mCharacter;
    // Owns each box until TearDown, including those whose part names a test has already cleared.
    std::vector<std::unique_ptr<MorvekPhysicsEntity_Havok>> mBodies;
};

TEST_F(ReactionPredicateTest, ABodyFlatOnItsBackLiesOnItsBackAndAnUprightOneDoesNot)
{
    EXPECT_FALSE(IsLayingOnBack(mOwner));  // no parts
    Spine(0.3f, hkVector4(1, 0, 0));
    EXPECT_TRUE(IsLayingOnBack(mOwner));
    EXPECT_TRUE(ReactionBalanceIsLayingOnBack(mOwner));
    float height = 0.0f, normal[3] = {};
    // The height is taken from the parts' centres: 0.3 to the floor at 0, not 0.2 from the
    // underside of the boxes.
    ASSERT_TRUE(GetHeightFromGround(mOwner, &height, normal));
    EXPECT_NEAR(height, 0.3f, 1e-3f);
    EXPECT_NEAR(normal[1], 1.0f, 1e-3f);
    EXPECT_TRUE(IsSupportClose(mOwner));
    EXPECT_TRUE(ReactionIsFallingAlongSpine(mOwner));  // still: counts as falling

    // The new spine reuses the same two names, so the old parts are dropped first. The lower box
    // lands in the same place as before; only the upper one differs between the two poses.
    mCharacter->ClearParts();
    Spine(0.3f, hkVector4(0, 1, 0));
    EXPECT_FALSE(IsLayingOnBack(mOwner));
    EXPECT_FALSE(ReactionBalanceIsLayingOnBack(mOwner));
}

TEST_F(ReactionPredicateTest, TheTimeUntilImpactIsTheDistanceAheadOverTheSpeed)
{
    // 0.9 units a second: no cast, the time stays the largest float.
    const hkVector4 slow(0.9f, 0, 0);
    Spine(1.0f, hkVector4(0, 1, 0), &slow);
    float time = 0.0f, distance = 0.0f, speed = 0.0f;
    // A false answer still writes all three outputs, the measured speed among them.
    EXPECT_FALSE(ReactionAirborneTimeUntilImpact(mOwner, &time, &distance, &speed));
    EXPECT_EQ(time, std::numeric_limits<float>::max());
    EXPECT_EQ(distance, std::numeric_limits<float>::max());
    EXPECT_NEAR(speed, 0.9f, 1e-4f);

    // 6 units a second toward a wall 1.5 ahead.
    mCharacter->ClearParts();
    const hkVector4 fast(6.0f, 0, 0);
    Spine(1.0f, hkVector4(0, 1, 0), &fast);
    // The near face is at 1.6 - 0.1 = 1.5. The distance counts from the part's centre at x = 0, so
    // 1.5 units at 6 a second give 0.25 seconds.
    Box(1.6f, 1.0f, 0, 0.1f, 2.0f, 2.0f, 0);  // its face at x = 1.5
    ASSERT_TRUE(ReactionAirborneTimeUntilImpact(mOwner, &time, &distance, &speed));
    EXPECT_NEAR(distance, 1.5f, 1e-3f);
    EXPECT_NEAR(time, 0.25f, 1e-3f);
    EXPECT_TRUE(ReactionBalanceIsSupportedSlanted(mOwner));  // the wall's normal is not up
    // The velocity runs along x and the spine along y, so nothing of the motion lies along the
    // spine.
    EXPECT_FALSE(ReactionIsFallingAlongSpine(mOwner));       // moving across the spine
}

TEST_F(ReactionPredicateTest, ABalancingBodyHoldingOnFallsAndOneWithSupportCloseBelowDoesNot)
{
    Spine(1.0f, hkVector4(0, 1, 0));
    EXPECT_FALSE(ReactionBalanceShouldFall(mOwner, false, false));  // the floor is close below
    EXPECT_FALSE(ReactionBalanceShouldFall(mOwner, true, false));
    EXPECT_FALSE(ReactionBalanceShouldFall(mOwner, true, true));    // no physics component: no support known
    // Left unfilled, since the predicate is only meant to see that the hand's pointer is not null.
    MorvekPhysicsConstraint_Base held;
    mComp->grabConstraints[1] = &held;  // the right hand holds something
    EXPECT_TRUE(ReactionBalanceShouldFall(mOwner, false, false));
    EXPECT_FALSE(ReactionBalanceShouldFall(mOwner, true, false));  // the deep test asks the ground only
    // held is a local while the component lives until TearDown, so the pointer is taken back here.
    mComp->grabConstraints[1] = nullptr;
    // A Ren without an animation component does not fall.
    EXPECT_FALSE(ReactionBalanceShouldFall(RenCreate("nobody", 0)->renID, false, false));
}

TEST_F(ReactionPredicateTest, ABodyIsOnlySelfConstrainedWhenEveryJointOfItHasTheOwnersBodyAtAnEnd)
{
    // Box makes only fixed and keyframed bodies, and both are refused by the predicate outright.
    // The joint cases therefore need dynamic ones, with a mass, and they go into mBodies so that
    // TearDown removes them like the rest.
    const auto dynamicBox = [&](float x, RenID owner) {
        hkpRigidBodyCinfo info;
        auto* shape = new hkpBoxShape(hkVector4(0.1f, 0.1f, 0.1f), 0.0f);
        info.m_shape = shape;
        // The callers pass x one unit apart and the height is 3, so boxes 0.2 wide touch neither
        // each other nor the floor.
        info.m_position = hkVector4(x, 3.0f, 0);
        info.m_mass = 1.0f;
        info.m_motionType = hkpMotion::MOTION_DYNAMIC;
        auto* body = new hkpRigidBody(info);
        shape->removeReference();
        mBodies.push_back(std::make_unique<MorvekPhysicsEntity_Havok>(nullptr, body));
        MorvekPhysicsEntity_Havok* entity = mBodies.back().get();
        entity->SetTypeFlags(0x2u);
        entity->owner = owner;
        EXPECT_TRUE(mWorld.AddEntity(entity));
        return entity;
    };
    const RenID other = RenCreate("other", 0)->renID;
    // A local, so the constraints are freed before TearDown takes their bodies out of the world.
    std::vector<std::unique_ptr<MorvekPhysicsConstraint_Base>> joints;
    // A null second entity pins the first to the world.
    const auto join = [&](MorvekPhysicsEntity_Base* a, MorvekPhysicsEntity_Base* b) {
        MorvekPhysics::BallAndSocketConstraintInfo info;
        info.entityA = a, info.entityB = b;
        joints.emplace_back(mWorld.CreateBallAndSocketConstraint(info));
        ASSERT_NE(joints.back(), nullptr);
    };
    MorvekPhysicsEntity_Havok* hand = dynamicBox(0, mOwner);
    MorvekPhysicsEntity_Havok* heldFree = dynamicBox(1, other);
    MorvekPhysicsEntity_Havok* heldByHand = dynamicBox(2, other);
    MorvekPhysicsEntity_Havok* heldToWorld = dynamicBox(3, other);
    MorvekPhysicsEntity_Havok* heldToAnother = dynamicBox(4, other);
    MorvekPhysicsEntity_Havok* stranger = dynamicBox(5, other);
    // A single joint with the asking owner's body at the other end keeps the answer true.
    join(hand, heldByHand);
    join(hand, heldToWorld);
    // The joint to the hand alone would pass; this second one has no body of the owner at either
    // end and turns the answer to false.
    join(heldToWorld, nullptr);  // also pinned to the world
    // Both ends belong to the same Ren, but not to the one asking, so this joint counts as
    // foreign.
    join(heldToAnother, stranger);
    // This box and the next have no joints at all, so their false answers come from the motion
    // type alone.
    MorvekPhysicsEntity_Havok* fixedOne = Box(6, 3, 0, 0.1f, 0.1f, 0.1f, other);
    const hkVector4 still(0, 0, 0);
    MorvekPhysicsEntity_Havok* keyframed = Box(7, 3, 0, 0.1f, 0.1f, 0.1f, other, &still);

    const struct {
        const char* what;
        const MorvekPhysicsEntity_Base* body;
        bool self;
    } cases[] = {
        {"none", nullptr, true},
        {"free", heldFree, true},
        {"held by the owner's hand", heldByHand, true},
        {"also pinned to the world", heldToWorld, false},
        {"joined to another's body", heldToAnother, false},
        {"fixed", fixedOne, false},
        {"keyframed", keyframed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReactionIsBodyOnlySelfConstrained(mOwner, c.body), c.self);
    }
    // Taken out of the world before the vector frees them. RemoveConstraint works on the Havok
    // type, hence the cast from the base pointer.
    for (auto& joint : joints)
        if (auto* kit = dynamic_cast<MorvekPhysicsConstraint_Havok*>(joint.get()))
            mWorld.RemoveConstraint(kit);
}

TEST_F(ReactionPredicateTest, TheLookAheadPointLeadsTheAimPositionByTheSpinesVelocity)
{
    const hkVector4 moving(2, 0, -1);
    Spine(1.0f, hkVector4(0, 1, 0), &moving);
    float point[3] = {};
    VintraMath::Vec4 aim(0, 0, 0, 1);
    // The aim position is asked for here too, so the checks below hold wherever the aim happens to
    // be.
    RenGetAimPosition(RenGetRecord(mOwner), aim, nullptr, nullptr);
    ASSERT_TRUE(ReactionGetLookAheadPoint(mOwner, point));
    // The lead is one second of travel: a velocity of (2, 0, -1) moves the point by 2 along x and
    // by -1 along z.
    EXPECT_NEAR(point[0], aim.x + 2.0f, 1e-5f);
    EXPECT_NEAR(point[2], aim.z - 1.0f, 1e-5f);
    mCharacter->ClearParts();
    // Without spine parts the answer is false, yet the point is still written, 3 below the aim
    // position.
    EXPECT_FALSE(ReactionGetLookAheadPoint(mOwner, point));
    EXPECT_NEAR(point[1], aim.y - 3.0f, 1e-5f);
    const RenID bare = RenCreate("bare", 0)->renID;
    // A Ren with no animation component also gets false and a written point, this time at height
    // 3.
    EXPECT_FALSE(ReactionGetLookAheadPoint(bare, point));
    EXPECT_NEAR(point[1], 3.0f, 1e-5f);
}

TEST_F(ReactionPredicateTest, APlayerFasterThanFiveUnitsASecondScalesItsFallDownAndAnAIDoesNot)
{
    gpPlayerManager = new PlayerManager;
    std::vector<std::unique_ptr<PhysicsComp>> comps;
    // A character whose physics body moves at 10 units a second; no behaviour drives it.
    const auto moving = [&](const char* name) {
        const RenID ren = RenCreate(name, 0)->renID;
        gpAnimationManager->CreateAnimationComp(ren, 0);
        Ren* record = RenGetRecord(ren);
        comps.push_back(std::make_unique<PhysicsComp>(ren, record));
        // The record only borrows the component; comps owns it, so the pointer is cleared before
        // comps is emptied.
        record->physics = comps.back().get();
        const hkVector4 fast(10, 0, 0);
        MorvekPhysicsEntity_Havok* body = Box(0, 5, 0, 0.1f, 0.1f, 0.1f, ren, &fast);
        comps.back()->bodies.push_back({body, 0u, 0, 0});
        return ren;
    };
    const RenID player = moving("player"), ai = moving("ai");
    // This player component is the only difference between the two characters; both move at 10,
    // twice the five units in the test's name, and only the player is scaled to 0.5.
    ASSERT_NE(gpPlayerManager->CreatePlayerComp(player), nullptr);
    EXPECT_FLOAT_EQ(ReactionGetPlayerSpeedScale(player), 0.5f);
    EXPECT_FLOAT_EQ(ReactionGetPlayerSpeedScale(ai), 1.0f);
    for (auto& comp : comps) {
        comp->bodies.clear();  // the fixture's boxes
        RenGetRecord(comp->renID)->physics = nullptr;
    }
    comps.clear();
    delete gpPlayerManager;
    gpPlayerManager = nullptr;
}

TEST_F(ReactionPredicateTest, TheAIWeaponBodyIsTheFirstBodyOfTheCurrentSlotsRangedOrMeleeWeapon)
{
    // Lives on the stack, so gpAIManager has to be null again before the test returns.
    AIManager ais;
    gpAIManager = &ais;
    std::vector<std::unique_ptr<PhysicsComp>> comps;
    // A weapon Ren with a physics component holding the bodies given.
    const auto weapon = [&](const char* name, int bodyCount) {
        const RenID ren = RenCreate(name, 0)->renID;
        Ren* record = RenGetRecord(ren);
        comps.push_back(std::make_unique<PhysicsComp>(ren, record));
        record->physics = comps.back().get();
        for (int i = 0; i < bodyCount; ++i)
            comps.back()->bodies.push_back({Box(3.0f + i, 1, 0, 0.1f, 0.1f, 0.1f, ren), 0u, i, 0});
        return ren;
    };
    // The order of these calls fixes the indices used below: comps[0] is the bow's and comps[1]
    // the sword's. The bow gets two bodies so that taking the first one is really checked.
    const RenID bow = weapon("bow", 2), sword = weapon("sword", 1), bare = weapon("bare", 0);
    const RenID loose = RenCreate("no physics", 0)->renID;
    AIComp* ai = ais.GetOrCreateAIComp(mOwner);
    ASSERT_NE(ai, nullptr);
    AIComp::WeaponSet& set = ai->weapons;
    const RenID inEntry[] = {bow, sword, bare, loose};
    for (int i = 0; i < 4; ++i) {
        set.entries[i].weapon = inEntry[i];
        // Only the bow is ranged; the other three entries are reached as melee weapons.
        set.entries[i].ranged = i == 0;
    }
    set.entryCount = 4;
    // Slots 0..3 hold the entries in order; slot 4 holds none.
    for (int slot = 0; slot < 4; ++slot)
        set.slotMap[slot] = slot;

    const struct {
        int currentSlot;
        const MorvekPhysicsEntity_Base* body;
    } cases[] = {
        {0, comps[0]->bodies[0].body},  // the ranged weapon's first body
        {1, comps[1]->bodies[0].body},  // no ranged weapon there: the melee one
        {2, nullptr},                   // a weapon without bodies
        {3, nullptr},                   // a weapon without a physics component
        {4, nullptr},                   // an unused slot
        {9, nullptr},                   // a slot out of range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currentSlot);
        // Only the current slot changes between rows; it leads through slotMap to an entry, then
        // to the weapon's Ren and its physics bodies.
        set.currentSlot = c.currentSlot;
        EXPECT_EQ(ReactionGetAIWeaponBody(mOwner), c.body);
    }
    const RenID stranger = RenCreate("not an AI", 0)->renID;
    // A Ren that has no AI component gives null.
    EXPECT_EQ(ReactionGetAIWeaponBody(stranger), nullptr);

    for (auto& comp : comps) {
        // The component holds plain pointers to boxes that mBodies owns, so it lets go of them
        // before it is destroyed.
        comp->bodies.clear();  // the fixture's boxes
        RenGetRecord(comp->renID)->physics = nullptr;
    }
    comps.clear();
    ais.DestroyAll();
    gpAIManager = nullptr;
}

} // namespace

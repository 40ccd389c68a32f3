// The questions reactions ask about a simulated body, over boxes standing
// for its parts in a real physics world with a floor and a wall.
#include "game/reactions/ReactionPredicates.h"

#include <BehaviorSklMgr.h>

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/RenHooks.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Morvek;

class ReactionPredicateTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetRenHooks();
        RenInitTable(false);
        ASSERT_TRUE(mWorld.InitDefault());
        CollisionSystem::Hooks hooks;
        hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* e) { return e ? RenGetRecord(e->owner) : nullptr; };
        hooks.renOfHandle = [](uint32_t ren) { return RenGetRecord(ren); };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(&mWorld);
        gpAnimationManager = new AnimationManager;
        mOwner = RenCreate("body", 0)->renID;
        gpAnimationManager->CreateAnimationComp(mOwner, 0);
        mComp = gpAnimationManager->GetAnimationComp(mOwner);
        ASSERT_NE(mComp, nullptr);
        mCharacter = std::make_unique<BehaviorSklMgr>();
        mComp->behaviorCharacter = mCharacter.get();
        Box(0, -0.5f, 0, 20, 0.5f, 20, 0);  // the floor, its top at 0
    }
    void TearDown() override
    {
        mComp->behaviorCharacter = nullptr;
        mCharacter.reset();
        delete gpAnimationManager;
        gpAnimationManager = nullptr;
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
        auto* shape = new hkpBoxShape(hkVector4(hx, hy, hz), 0.0f);
        info.m_shape = shape;
        info.m_position = hkVector4(x, y, z);
        info.m_motionType = velocity ? hkpMotion::MOTION_KEYFRAMED : hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        shape->removeReference();
        mBodies.push_back(std::make_unique<MorvekPhysicsEntity_Havok>(nullptr, body));
        MorvekPhysicsEntity_Havok* entity = mBodies.back().get();
        entity->SetTypeFlags(velocity ? 0x4u : 0x1u);
        entity->owner = owner;
        EXPECT_TRUE(mWorld.AddEntity(entity));
        if (velocity)
            body->setLinearVelocity(*velocity);
        return entity;
    }
    // The body's spine parts, 0.4 apart along the axis given, the lower at height y.
    void Spine(float y, const hkVector4& axis, const hkVector4* velocity = nullptr)
    {
        MorvekPhysicsEntity_Havok* low = Box(0, y, 0, 0.1f, 0.1f, 0.1f, mOwner, velocity);
        MorvekPhysicsEntity_Havok* high =
            Box(0.4f * axis(0), y + 0.4f * axis(1), 0.4f * axis(2), 0.1f, 0.1f, 0.1f, mOwner, velocity);
        mCharacter->AddPart(NameCrc("Spine[0]"), low);
        mCharacter->AddPart(NameCrc("spine[3]"), high);
    }

    MorvekPhysicsWorld_Havok mWorld;
    RenID mOwner = 0;
    AnimationComp* mComp = nullptr;
    std::unique_ptr<BehaviorSklMgr> mCharacter;
    std::vector<std::unique_ptr<MorvekPhysicsEntity_Havok>> mBodies;
};

TEST_F(ReactionPredicateTest, ABodyFlatOnItsBackLiesOnItsBackAndAnUprightOneDoesNot)
{
    EXPECT_FALSE(IsLayingOnBack(mOwner));  // no parts
    Spine(0.3f, hkVector4(1, 0, 0));
    EXPECT_TRUE(IsLayingOnBack(mOwner));
    EXPECT_TRUE(ReactionBalanceIsLayingOnBack(mOwner));
    float height = 0.0f, normal[3] = {};
    ASSERT_TRUE(GetHeightFromGround(mOwner, &height, normal));
    EXPECT_NEAR(height, 0.3f, 1e-3f);
    EXPECT_NEAR(normal[1], 1.0f, 1e-3f);
    EXPECT_TRUE(IsSupportClose(mOwner));
    EXPECT_TRUE(ReactionIsFallingAlongSpine(mOwner));  // still: counts as falling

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
    EXPECT_FALSE(ReactionAirborneTimeUntilImpact(mOwner, &time, &distance, &speed));
    EXPECT_EQ(time, std::numeric_limits<float>::max());
    EXPECT_EQ(distance, std::numeric_limits<float>::max());
    EXPECT_NEAR(speed, 0.9f, 1e-4f);

    // 6 units a second toward a wall 1.5 ahead.
    mCharacter->ClearParts();
    const hkVector4 fast(6.0f, 0, 0);
    Spine(1.0f, hkVector4(0, 1, 0), &fast);
    Box(1.6f, 1.0f, 0, 0.1f, 2.0f, 2.0f, 0);  // its face at x = 1.5
    ASSERT_TRUE(ReactionAirborneTimeUntilImpact(mOwner, &time, &distance, &speed));
    EXPECT_NEAR(distance, 1.5f, 1e-3f);
    EXPECT_NEAR(time, 0.25f, 1e-3f);
    EXPECT_TRUE(ReactionBalanceIsSupportedSlanted(mOwner));  // the wall's normal is not up
    EXPECT_FALSE(ReactionIsFallingAlongSpine(mOwner));       // moving across the spine
}

} // namespace

// The collision system's ray cast through the engine's destructible hooks:
// a pillar of destructible material in front of a wall of the physics world
// is what the ray reports; behind the wall it is never seen.
#include "simulation/destruction/tests/DMMCastTestSupport.h"

#include "engine/root/DestructionCasts.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include <gtest/gtest.h>

namespace {

using DMMTest::P;
using Morvek::DMMComp;
using VintraMath::Vec4;

Morvek::RenID gCastPillar = Morvek::kNoRen;

class DMMCollisionCastTest : public DMMTest::DMMCastFixture {
protected:
    void SetUp() override
    {
        DMMCastFixture::SetUp();
        physics = std::make_unique<MorvekPhysicsManager_Havok>();
        stack.resize(1 << 20);
        ASSERT_TRUE(physics->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        CollisionSystem::Hooks hooks;
        BindDestructionCasts(hooks);
        hooks.renOfSlot = [](uint32_t slot) {
            return (gCastPillar & 0xFFFF) == slot ? Morvek::RenGetRecord(gCastPillar) : nullptr;
        };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(world);
    }
    void TearDown() override
    {
        CollisionSystem::SetWorld(nullptr);
        CollisionSystem::SetHooks(CollisionSystem::Hooks());
        physics.reset();
        world = nullptr;
        gCastPillar = Morvek::kNoRen;
        DMMCastFixture::TearDown();
    }
    // A fixed wall, 1 thick and 20 wide, whose near face is at x.
    void Wall(float x)
    {
        hkpRigidBodyCinfo info;
        auto* shape = new hkpBoxShape(hkVector4(0.5f, 10.0f, 10.0f), 0.0f);
        info.m_shape = shape;
        info.m_position = hkVector4(x + 0.5f, 0.0f, 0.0f);
        info.m_motionType = hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        shape->removeReference();
        auto* wall = new MorvekPhysicsEntity_Havok(nullptr, body);
        wall->SetTypeFlags(MorvekCollisionFlags::kStatic);
        ASSERT_TRUE(world->AddEntity(wall));
    }
    std::unique_ptr<MorvekPhysicsManager_Havok> physics;
    std::vector<unsigned char> stack;
    MorvekPhysicsWorld_Havok* world = nullptr;
};

TEST_F(DMMCollisionCastTest, ARayAskingForDestructiblesStopsAtThePillarInFrontOfTheWall)
{
    Wall(8.0f);
    DMMComp* pillar = CastCube("pillar", 4.0f);
    ASSERT_NE(pillar, nullptr);
    gCastPillar = pillar->mRenID;

    MorvekPhysics::CastInput input;
    const Vec4 from = P(0, 0.5f, 0.5f), to = P(20, 0.5f, 0.5f);
    input.SetFromTo(&from.x, &to.x, "pillar");
    input.collisionWord |= CollisionSystem::kDestructibleAsk1;
    CollisionSystem::CollisionResult out;
    ASSERT_TRUE(CollisionSystem::RayCastClosest(input, out));
    EXPECT_EQ(out.ren, pillar->mRen);
    EXPECT_NEAR(out.position.x, 4.0f, 1e-4f);

    // Beside the pillar the wall is what the ray meets.
    const Vec4 besideFrom = P(0, 0.5f, 3.0f), besideTo = P(20, 0.5f, 3.0f);
    input.SetFromTo(&besideFrom.x, &besideTo.x, "wall");
    ASSERT_TRUE(CollisionSystem::RayCastClosest(input, out));
    EXPECT_EQ(out.ren, nullptr);
    EXPECT_NEAR(out.position.x, 8.0f, 1e-3f);

    // From beyond the wall the ray is cut at the wall, so the pillar stays unseen.
    const Vec4 backFrom = P(20, 0.5f, 0.5f), backTo = P(0, 0.5f, 0.5f);
    input.SetFromTo(&backFrom.x, &backTo.x, "behind");
    ASSERT_TRUE(CollisionSystem::RayCastClosest(input, out));
    EXPECT_EQ(out.ren, nullptr);
    EXPECT_NEAR(out.position.x, 9.0f, 1e-3f);

    // Navigation asks the manager the same way and finds the pillar too.
    Morvek::RenID hit = Morvek::kNoRen;
    EXPECT_TRUE(Manager().CastRay(from, to, MorvekCollisionFlags::kAllPhysical, 0x1000, &hit));
    EXPECT_EQ(hit, pillar->mRenID);
    EXPECT_TRUE(Manager().CastRayAgainstObject(pillar->mRenID, P(4.5f, 3, 0.5f), P(4.5f, -1, 0.5f)));
    EXPECT_FALSE(Manager().CastRayAgainstObject(pillar->mRenID, P(6, 3, 0.5f), P(6, -1, 0.5f)));
}

} // namespace

// The game manager's box sweep: the entities a moving box touches, each
// once, found in a real physics world through the collision system.
#include "engine/entity/Ren.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/GameManager.h"
#include "physics/CollisionSystem.h"
#include "physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

using namespace Morvek;

namespace {

Ren* BoxSweepRenOfEntity(const MorvekPhysicsEntity_Base* entity) { return entity ? RenGetRecord(entity->owner) : nullptr; }

class BoxSweepTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        ResetRenHooks();
        RenInitTable(false);
        gpGameManager = new GameManager;
        CollisionSystem::Hooks hooks;
        hooks.renOfEntity = BoxSweepRenOfEntity;
        hooks.renOfHandle = [](uint32_t ren) { return RenGetRecord(ren); };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(world);
    }
    void TearDown() override
    {
        delete gpGameManager;  // the sweep box goes with it, before the world
        gpGameManager = nullptr;
        CollisionSystem::SetWorld(nullptr);
        CollisionSystem::SetHooks(CollisionSystem::Hooks());
        RenDisposeTable();
        ResetRenHooks();
        PhysicsFixture::TearDown();
    }

    // A fixed cube of half extent 0.25 at (x, y, 0) that the Ren owns.
    void Block(RenID ren, float x, float y)
    {
        MorvekPhysicsEntity_Havok* cube = Cube(hkpMotion::MOTION_FIXED, y, 0.25f, x);
        cube->SetTypeFlags(MorvekCollisionFlags::kStatic);
        cube->owner = ren;
        ASSERT_TRUE(world->AddEntity(cube));
    }

    // Sweeps a 0.5 box along x from x0 to x1 at height 0.
    int Sweep(float x0, float x1, GameDamage* hits, int maxHits, bool includeAll, float half = 0.5f)
    {
        VintraMath::Mat44 start, end;
        start.m[3][0] = x0;
        end.m[3][0] = x1;
        MorvekPhysics::CastInput input;
        return gpGameManager->GetListOfRensIntersectingBox(input, start, VintraMath::Vec4(half, half, half, 0.0f), end,
                                                          nullptr, hits, maxHits, MorvekCollisionFlags::kAllPhysical,
                                                          includeAll);
    }
};

TEST_F(BoxSweepTest, AnEntityTouchedWithSeveralShapesIsReportedOnceInSweepOrder)
{
    const RenID crate = RenCreate("crate", 0)->renID;
    const RenID pillar = RenCreate("pillar", 0)->renID;
    Block(crate, 3.0f, 0.0f);
    Block(crate, 3.0f, 0.3f);   // a second shape of the same entity
    Block(pillar, 6.0f, 0.0f);
    Block(0, 8.0f, 0.0f);       // a shape of no entity is never reported

    GameDamage hits[8];
    ASSERT_EQ(Sweep(0.0f, 10.0f, hits, 8, true), 2);
    EXPECT_EQ(hits[0].GetHitRen(), crate);
    EXPECT_EQ(hits[1].GetHitRen(), pillar);
    EXPECT_NEAR(hits[0].GetHitDirection().x, 1.0f, 1e-6f);
    EXPECT_NE(hits[0].hit.physicsEntity, nullptr);

    EXPECT_EQ(Sweep(0.0f, 10.0f, hits, 1, true), 1);  // the maximum stops the walk
    EXPECT_EQ(hits[0].GetHitRen(), crate);
}

TEST_F(BoxSweepTest, EntitiesWithoutAGameComponentCountOnlyWhenIncluded)
{
    const RenID plain = RenCreate("plain", 0)->renID;
    const RenID player = RenCreate("player", 0)->renID;
    gpGameManager->GetOrCreateGameComp(player);
    Block(plain, 3.0f, 0.0f);
    Block(player, 6.0f, 0.0f);

    GameDamage hits[4];
    ASSERT_EQ(Sweep(0.0f, 10.0f, hits, 4, false), 1);
    EXPECT_EQ(hits[0].GetHitRen(), player);
    EXPECT_EQ(Sweep(0.0f, 10.0f, hits, 4, true), 2);
}

TEST_F(BoxSweepTest, ThePhantomIsMadeOnceAndMovedAfter)
{
    GameDamage hits[4];
    EXPECT_EQ(gpGameManager->GetBoxSweepPhantom(), nullptr);
    Sweep(0.0f, 1.0f, hits, 4, true);
    MorvekPhysicsEntity_Base* const phantom = gpGameManager->GetBoxSweepPhantom();
    ASSERT_NE(phantom, nullptr);
    const size_t bodies = MorvekPhysicsRegistry::Get().entities.size();

    Sweep(2.0f, 5.0f, hits, 4, true);
    EXPECT_EQ(gpGameManager->GetBoxSweepPhantom(), phantom);
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), bodies);
    VintraMath::Mat44 placed;
    phantom->GetTransform(placed);
    EXPECT_FLOAT_EQ(placed.m[3][0], 5.0f);  // at the end of the last sweep

    // A smaller box misses what only the larger one reached.
    const RenID ledge = RenCreate("ledge", 0)->renID;
    Block(ledge, 3.0f, 0.6f);
    EXPECT_EQ(Sweep(0.0f, 6.0f, hits, 4, true, 0.5f), 1);
    EXPECT_EQ(Sweep(0.0f, 6.0f, hits, 4, true, 0.2f), 0);
    EXPECT_EQ(gpGameManager->GetBoxSweepPhantom(), phantom);
}

// A sweep is a question put to the world: the box, placed anew and of
// another size for each sweep, changes nothing of what the world's steps
// do. Two worlds hold the same tumbling pile; the sweeps go through one of
// them between its steps, and the two step on bit for bit alike.
TEST_F(BoxSweepTest, SweepsBetweenStepsLeaveTheWorldToStepAsIfNoneHadBeenMade)
{
    auto* quiet = new MorvekPhysicsWorld_Havok;   // the manager destroys it
    ASSERT_TRUE(quiet->InitDefault());
    const std::vector<MorvekPhysicsEntity_Havok*> swept = TumblingPile(world), still = TumblingPile(quiet);
    for (int step = 1; step <= 90; ++step) {
        if (step % 15 == 3) {
            GameDamage hits[4];
            Sweep(-4.0f, 4.0f, hits, 4, true, 0.2f + 0.05f * float(step % 4));   // through the pile's foot
            Sweep(0.0f, 0.5f, hits, 4, true, 0.3f);                             // from inside a box
        }
        world->Step(1.0f / 60.0f, false);
        quiet->Step(1.0f / 60.0f, false);
        ASSERT_EQ(BodyStates(swept), BodyStates(still)) << "the worlds part at step " << step;
    }
    ASSERT_NE(gpGameManager->GetBoxSweepPhantom(), nullptr);
    EXPECT_LT(swept.back()->GetRigidBody()->getPosition()(1), 4.0f) << "the pile tumbled";
}

} // namespace

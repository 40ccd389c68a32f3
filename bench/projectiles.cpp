// A level's projectiles in flight: 100 bolts sweeping through a room of 50
// boxes (flying over them, so none ends), 20 grenades and 20 lightning
// arcs. One frame is the think pass and the move pass; the collision
// system's answer to the bolts' deferred sweeps is timed on its own.

#include "game/powers/tests/GameTestWorld.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/powers/ProjectileManager.h"
#include "game/schemas/GameSchemas.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/tests/CharacterRoom.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Morvek;
using VintraMath::Vec4;

class ProjectileBenchWorld : public GameTestWorld::AbilityWorld {
public:
    void TestBody() override {}
    void Open()
    {
        SetUp();
        RegisterProjectileAttribSchema();
        WorldTest::UseCollisionWorld(rig.world);
        for (int i = 0; i < 50; ++i)
            CharacterRoom::Box(*rig.world, float(i % 10) * 4.0f - 18.0f, 0.5f, float(i / 10) * 8.0f - 16.0f, 0.5f, 0.5f, 0.5f);
        attachments = new AttachmentManager;
        gpAttachmentManager = attachments;
        projectiles = new ProjectileManager;
        gpProjectileManager = projectiles;
        projectiles->PostLoadWorld();
        const AbilityAssetKey key = AbilityKey("plain");
        const RenID owner = Make("owner", Vec4(0, 0, 0, 1), kPlain);
        Advance(0.0f);
        for (int i = 0; i < ProjectileManager::kBoltPool; ++i)
            projectiles->Launch(PROJECTILE_TYPE_PULSE, Vec4(float(i % 10) * 4.0f - 18.0f, 3.0f, -20.0f, 1),
                                Vec4(0.05f * float(i % 7 - 3), 0, 1), 12.0f, 1.0e6f, owner, 0, key, 0);
        for (int i = 0; i < ProjectileManager::kGrenadePool; ++i)
            projectiles->Launch(PROJECTILE_TYPE_GRENADE, Vec4(float(i) - 10.0f, 3.0f, 0, 1), Vec4(0, 0, 1), 0.0f,
                                1.0e6f, owner, 0, key, 0);
        for (int i = 0; i < ProjectileManager::kLightningPool; ++i)
            projectiles->Launch(PROJECTILE_TYPE_LIGHTNING_ARC, Vec4(float(i) - 10.0f, 4.0f, 0, 1), Vec4(1, 0, 0), 0.0f,
                                1.0e6f, owner, 0, key, 0);
        CollisionSystem::ProcessDeferredQueries();
    }
    void Close()
    {
        CollisionSystem::ResetDeferredQueries();
        gpProjectileManager = nullptr;
        delete projectiles;
        gpAttachmentManager = nullptr;
        delete attachments;
        WorldTest::UseCollisionWorld(nullptr);
        TearDown();
    }
    int Active() const
    {
        int n = 0;
        for (int i = 0; i < ProjectileManager::kBoltPool; ++i)
            n += (projectiles->BoltSlot(i)->mFlags & kProjectileActive) ? 1 : 0;
        return n;
    }
    void Step(float dt) { Advance(dt); }

    AttachmentManager* attachments = nullptr;
    ProjectileManager* projectiles = nullptr;
};

void BM_ProjectilesThinkAndMove140(benchmark::State& state)
{
    ProjectileBenchWorld world;
    world.Open();
    const float dt = 1.0f / 60.0f;
    for (auto _ : state) {
        world.Step(dt);
        world.projectiles->ThinkAll(dt);
        world.projectiles->MoveAll(dt);
        state.PauseTiming();
        CollisionSystem::ProcessDeferredQueries();
        state.ResumeTiming();
    }
    state.counters["bolts_in_flight"] = double(world.Active());
    world.Close();
}
BENCHMARK(BM_ProjectilesThinkAndMove140)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CollisionPassOverTheBoltSweeps(benchmark::State& state)
{
    int pending = 0;
    ProjectileBenchWorld world;
    world.Open();
    const float dt = 1.0f / 60.0f;
    for (auto _ : state) {
        state.PauseTiming();
        world.Step(dt);
        world.projectiles->ThinkAll(dt);
        world.projectiles->MoveAll(dt);
        pending = CollisionSystem::PendingQueryCount();
        state.ResumeTiming();
        CollisionSystem::ProcessDeferredQueries();
    }
    state.counters["bolts_in_flight"] = double(world.Active());
    state.counters["queries"] = double(pending);
    world.Close();
}
BENCHMARK(BM_CollisionPassOverTheBoltSweeps)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

// Twenty push waves crossing a field of 100 loose crates. Each frame every
// wave sweeps its box through the crates (up to 256 results), weighs each
// crate it meets against its node rays and queues its nine rays for the
// next frame. The waves are launched again, out of the timing, before they
// leave the field, so every frame has all twenty in flight among crates.

#include "game/powers/tests/GameTestWorld.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/schemas/GameSchemas.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::Vec4;

constexpr int kWaves = 20;
constexpr int kCrates = 100;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kFramesPerCrossing = 240;   // 4 s at 60 frames a second: 24 units at 6 per second

class WaveBenchWorld : public GameTestWorld::AbilityWorld {
public:
    void TestBody() override {}
    void Open()
    {
        RegisterPushPowerAttribSchema();
        SetUp();
        RegisterProjectileAttribSchema();
        WorldTest::UseCollisionWorld(rig.world);
        CharacterRoom::Floor(*rig.world);
        // Ten rows of ten crates, 2.4 apart across and along the waves' way.
        for (int i = 0; i < kCrates; ++i) {
            const std::string name = "crate" + std::to_string(i);
            const Vec4 at(float(i % 10) * 2.4f - 10.8f, 1.0f, float(i / 10) * 2.4f + 1.0f, 1.0f);
            const RenID crate = Make(name.c_str(), at, kPlain);
            CharacterRoom::DynamicBodyOf(*rig.world, *gpPhysicsManager->GetOrCreatePhysicsComp(crate), crate, at.x,
                                         at.y, at.z, 0.3f, 1.0f);
        }
        attachments = new AttachmentManager;
        gpAttachmentManager = attachments;
        projectiles = new ProjectileManager;
        gpProjectileManager = projectiles;
        projectiles->PostLoadWorld();
        Ability* def = Def("plain");
        Def::AttribMapSetFloat(def->mAbilityAttribs, 0x84B12DEA, 1.0f);   // half width at launch
        Def::AttribMapSetFloat(def->mAbilityAttribs, 0x62D1820B, 2.5f);   // and at the end
        def->mInitiateCheck.fMaxRange = 30.0f;
        owner = Make("owner", Vec4(0, 0, -5, 1), kPlain);
        Advance(0.0f);
        Launch();
    }
    void Launch()
    {
        for (const RenID wave : waves)
            projectiles->Deactivate(wave);
        waves.clear();
        CollisionSystem::ResetDeferredQueries();
        for (int i = 0; i < kWaves; ++i)
            waves.push_back(projectiles->Launch(PROJECTILE_TYPE_VURORPUSH,
                                                Vec4(float(i % 10) * 2.4f - 10.8f + 0.5f * float(i / 10), 1.0f, -1.0f, 1),
                                                Vec4(0, 0, 1), 6.0f, 5.0f, owner, 0, AbilityKey("plain"), 0));
        frames = 0;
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
    int InFlight() const
    {
        int n = 0;
        for (const RenID wave : waves)
            if (const ProjectileComp* comp = projectiles->FindComp(wave))
                n += (comp->mFlags & kProjectileActive) ? 1 : 0;
        return n;
    }
    void Next()
    {
        if (++frames >= kFramesPerCrossing)
            Launch();
        Advance(kDt);
    }

    AttachmentManager* attachments = nullptr;
    ProjectileManager* projectiles = nullptr;
    std::vector<RenID> waves;
    RenID owner = 0;
    int frames = 0;
};

void BM_PushWavesAmongCrates(benchmark::State& state)
{
    WaveBenchWorld world;
    world.Open();
    int flying = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.Next();
        state.ResumeTiming();
        world.projectiles->ThinkAll(kDt);
        world.projectiles->MoveAll(kDt);
        state.PauseTiming();
        flying = world.InFlight();
        CollisionSystem::ProcessDeferredQueries();
        state.ResumeTiming();
    }
    state.counters["waves_in_flight"] = double(flying);
    world.Close();
}
BENCHMARK(BM_PushWavesAmongCrates)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CollisionPassOverTheWaveRays(benchmark::State& state)
{
    WaveBenchWorld world;
    world.Open();
    int pending = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.Next();
        world.projectiles->ThinkAll(kDt);
        world.projectiles->MoveAll(kDt);
        pending = CollisionSystem::PendingQueryCount();
        state.ResumeTiming();
        CollisionSystem::ProcessDeferredQueries();
    }
    state.counters["queries"] = double(pending);
    world.Close();
}
BENCHMARK(BM_CollisionPassOverTheWaveRays)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

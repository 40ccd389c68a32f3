// The player's targeting with 100 AI candidates ahead of it in a physics
// world (the sight casts are immediate casts): the soft choice and the melee
// choice of one frame (target 0.3 ms a frame), and the census of 128 AIs
// that target the player on a navigation graph (target 60 microseconds).
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/GameSchemas.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "bench/NavGridBench.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::Vec4;

// A player at the origin facing +z among `count` AIs in a fan ahead of it,
// each with a social component that makes it a targetable enemy.
struct TargetingWorld {
    std::vector<unsigned char> stack = std::vector<unsigned char>(1 << 20);
    std::unique_ptr<MorvekPhysicsManager_Havok> havok = std::make_unique<MorvekPhysicsManager_Havok>();
    MorvekPhysicsWorld_Havok* world = nullptr;
    SocialManager* social = nullptr;
    PlayerDravn* player = nullptr;
    std::vector<RenID> ais;

    explicit TargetingWorld(int count, float spread)
    {
        RegisterCharacterAttribSchema();
        havok->Init(stack.data(), stack.size(), false, nullptr, nullptr);
        world = new MorvekPhysicsWorld_Havok;
        world->InitDefault();
        CollisionSystem::SetWorld(world);
        RenInitTable(false);
        MorvekResetEngineTime();
        InstallGameQuorvaneComp();
        gpLocationManager = new LocationManager;
        gpGameMessageMgr = new GameMessageMgr;
        gpGameManager = new GameManager;
        gpEventManager = new EventManager;
        gpCharacterManager = new CharacterManager;
        gpPlayerManager = new PlayerManager;
        gpAIManager = new AIManager;
        gpSocialManager = social = new SocialManager;
        BindSocialServices();
        social->SetWorldBounds(Vec4(-100, -20, -100, 1), Vec4(100, 20, 100, 1));
        const RenID id = Make("player", Vec4(0, 0, 0, 1));
        SocialComp* own = social->GetOrCreateSocialComp(id);
        own->SetFaction(NameCrc("hero"));
        own->socialFlags = eSocialFlagsPlayer;
        player = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(id));
        player->Init();
        DefQVTargetingParameters def{};
        def.fRangedTargetSelectMaxHorizAngle = def.fRangedTargetSelectMaxVertAngle = 15.0f;
        def.fRangedTargetInnerMaxHorizAngle = def.fRangedTargetInnerMaxVertAngle = 30.0f;
        def.fRangedTargetOuterMaxHorizAngle = def.fRangedTargetOuterMaxVertAngle = 60.0f;
        def.fRangedTargetMaxDist = 20.0f;
        def.fRangedTargetFrustumBasePlaneSize = def.fRangedTargetOffsetDist = 0.5f;
        def.fRangedTargetTimeOutTime = 1.5f;
        def.fHardLockTargetMaxDist = 25.0f;
        def.fZFar = 10, def.fZRear = 2, def.fZXYFar = 5, def.fXFar = 5, def.fYFar = 5;
        player->mTargeting.ApplyParameters(def);
        player->mTargeting.BuildPyramids();
        player->mTargeting.mMeleeMaxDist = 20.0f;
        player->mTargeting.mMeleeMaxCos = player->mTargeting.mDirectionOverrideCos = 0.5f;
        player->mTargeting.mMeleePriorityCos = 0.9f;
        for (int i = 0; i < count; ++i) {
            const float a = (float(i) / float(count) - 0.5f) * spread, r = 3.0f + float(i % 17);
            const RenID ai = Make(("ai" + std::to_string(i)).c_str(), Vec4(r * std::sin(a), 0, r * std::cos(a), 1));
            gpAIManager->GetOrCreateAIComp(ai);
            SocialComp* comp = social->GetOrCreateSocialComp(ai);
            comp->SetFaction(NameCrc("foes"));
            comp->socialFlags = eSocialFlagsEnemy;
            comp->targetPriorityWeight = 1.0f;
            const Vec4 at = *RenGetPosition(ai);
            social->UpdateSocialCompCell(ai, at, at);
            ais.push_back(ai);
        }
        social->SetAllAsEnemies();
        gEngineFrameTime = gEngineRealFrameTime = gEngineBoundedFrameTime = 1.0f / 30.0f;
    }
    ~TargetingWorld()
    {
        gpPlayerManager->DestroyAll();
        delete gpPlayerManager;
        gpPlayerManager = nullptr;
        social->DestroyAll();
        delete social;
        gpSocialManager = nullptr;
        delete gpAIManager;
        gpAIManager = nullptr;
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        delete gpEventManager;
        gpEventManager = nullptr;
        delete gpGameManager;
        gpGameManager = nullptr;
        delete gpGameMessageMgr;
        gpGameMessageMgr = nullptr;
        RenDisposeTable();
        delete gpLocationManager;
        gpLocationManager = nullptr;
        CollisionSystem::SetWorld(nullptr);
        havok.reset();
    }
    static RenID Make(const char* name, const Vec4& at)
    {
        Ren* ren = RenCreate(name, 0);
        const RenID id = ren->renID;
        gpLocationManager->GetOrCreateLocationComp(id);
        RenRecordSetPosition(ren, at);
        gpGameManager->GetOrCreateGameComp(id);
        gpCharacterManager->CreateCharacterComp(id);
        gpGameManager->InitCrossComp(id);
        gpCharacterManager->InitCharacterComp(id);
        return id;
    }
};

void BM_SoftAndMeleeTargetWith100AIs(benchmark::State& state)
{
    TargetingWorld w(100, 1.2f);
    for (auto _ : state) {
        gEngineGameTime += gEngineFrameTime;
        w.player->mTargeting.UpdateSoftTarget();
        benchmark::DoNotOptimize(w.player->mTargeting.ChooseMeleeTarget());
    }
    state.counters["candidates"] = double(w.player->mTargeting.mAICandidateCount);
    state.counters["chosen"] = w.player->mTargeting.mRangedTarget != 0 ? 1.0 : 0.0;
}
BENCHMARK(BM_SoftAndMeleeTargetWith100AIs)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_NearbyEnemiesCensusOf128AIs(benchmark::State& state)
{
    TargetingWorld w(128, 6.2f);
    NavGridBench graph("census", 3, 4.0f, 3.0f);
    for (size_t i = 0; i < w.ais.size(); ++i) {
        AIComp* ai = gpAIManager->GetAIComp(w.ais[i]);
        ai->target = w.player->Owner();
        ai->weapons.entryCount = 0;
        ai->weapons.entries[ai->weapons.entryCount++] = {1, 0, (i % 2) != 0, true};
        ai->perception.SetTargetVisible(true, gEngineGameTime);
        gpGameManager->FindGameComp(w.ais[i])->SetMaxHealth(100.0f);
        gpGameManager->FindGameComp(w.ais[i])->SetHealth(100.0f);
        RenAttribSetBoolean(w.ais[i], 0x788B6749, true);
        RenAttribSetFloat(w.ais[i], 0x877A0ED2, 30.0f);
    }
    for (auto _ : state) {
        gEngineGameTime += 0.3f;   // every call is a refresh
        w.player->UpdateNearbyEnemies();
    }
    state.counters["shooters"] = double(w.player->mPreferredShooters.size());
    state.counters["taunters"] = double(w.player->mClosestTaunter.size() + w.player->mNearTaunters.size() +
                                        w.player->mFarTaunters.size());
    delete gpNavManager;
    gpNavManager = nullptr;
}
BENCHMARK(BM_NearbyEnemiesCensusOf128AIs)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

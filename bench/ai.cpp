// 200 AIs in combat: each chooses its target every 2 to 6 frames through
// its field of view, checks visibility with a deferred cast that the
// collision system answers between frames, keeps its combat mind state
// and, when its brain thinks, picks one of three weighted abilities whose
// behaviour (a small test behaviour that faces the target) thinks every 3
// to 7 frames. Measured: the AI manager's think pass per frame, and its
// move and react passes together. Then the same 200 with movers of their
// own under the game's attack behaviour: approaching, backing off from
// foes too close, striking and going on with a combo of two on go cues,
// each think behind the controller's ability check; measured: the
// behaviour updates of a frame. Last, the think pass of crowds of 1, 4, 16
// and 64 times the 200 (and their foes), 4 units apart or spread 12 apart,
// whose fighters see 30 units: past the smallest crowd an AI meets the same
// neighbourhood whatever the crowd's size, so the cost per AI should not
// grow with the crowd.

#include "game/powers/tests/GameTestWorld.h"

#include "engine/base/EngineTime.h"
#include "game/ai/AIBehavior.h"
#include "game/ai/AIBehaviorAttack.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/PathFinder.h"
#include "game/schemas/AIAbilitiesSchema.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenAttribs.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::Vec4;

constexpr char kFighterPath[] = "Plenk/AI/fighter.aiabilities.xml";
constexpr char kFighterXml[] = R"(<?xml version="1.0"?>
<AIAbilities>
  <ai_mind_states>
    <combatState>
      <abilityCategories>
        <ActorAbilityCategoryDef><mCategoryType>1</mCategoryType><mCategoryPriority>1</mCategoryPriority></ActorAbilityCategoryDef>
        <ActorAbilityCategoryDef><mCategoryType>8</mCategoryType><mCategoryPriority>2</mCategoryPriority></ActorAbilityCategoryDef>
      </abilityCategories>
      <abilityList>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/plain.ability.xml</keygroupAbility><nMaxRange>60</nMaxRange><nWeight>100</nWeight><nWeightPenaltyPct>0.5</nWeightPenaltyPct><mCategory>1</mCategory><fTimer>1</fTimer></ActorAbilityDef>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/other.ability.xml</keygroupAbility><nMaxRange>60</nMaxRange><nWeight>50</nWeight><mCategory>1</mCategory><fTimer>2</fTimer></ActorAbilityDef>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/timed.ability.xml</keygroupAbility><nMaxRange>8</nMaxRange><nWeight>30</nWeight><mCategory>8</mCategory></ActorAbilityDef>
      </abilityList>
    </combatState>
  </ai_mind_states>
</AIAbilities>
)";

// The crowds' fighters: the same abilities with a close-combat view, so
// that an AI's neighbourhood is the same in a crowd of any size.
constexpr char kCrowdFighterPath[] = "Plenk/AI/crowdfighter.aiabilities.xml";
const std::string kCrowdFighterXml = [] {
    std::string xml = kFighterXml;
    const std::string view = "<fovParams><maxDist>30</maxDist><autoNoticeDist>10</autoNoticeDist></fovParams>";
    xml.insert(xml.find("<abilityCategories>"), view);
    return xml;
}();

std::set<RenID>* gFoes = nullptr;

// The behaviour the picked abilities name: it turns toward the target.
struct FacingBehavior : AIBehaviorBase {
    using AIBehaviorBase::AIBehaviorBase;
    void Think() override
    {
        const Vec4* own = RenGetPosition(owner);
        const Vec4* other = aiComp->target ? RenGetPosition(aiComp->target) : nullptr;
        if (own && other)
            heading = std::atan2(other->x - own->x, other->z - own->z);
    }
    float heading = 0.0f;
};

class BenchWorld : public GameTestWorld::AbilityWorld {
public:
    void TestBody() override {}
    // attacking: the game's attack behaviour with a mover each, else the facing test behaviour.
    // crowd: 0 for the ring of 200 round a line of 8 foes; else that many AIs
    // on a square grid of the given spacing, one foe in every 25.
    void Open(bool attacking = false, int crowd = 0, float spacing = 0.0f)
    {
        extraFiles = {{kFighterPath, kFighterXml}, {kCrowdFighterPath, kCrowdFighterXml}};
        largeRenTable = crowd > 5000;
        SetUp();
        RegisterAIAttribSchema();
        RegisterAIAbilitiesSchema();
        RegisterRangedWeaponAttribSchema();
        RegisterAIBehaviorAttribSchema();
        gFoes = &foes;
        GetQuorvaneServices().relation = [](RenID, RenID to) { return gFoes->count(to) ? 4 : 1; };
        RegisterAIBehaviorClass(eBehaviorChase, [](AIComp& ai, const char* name) -> std::unique_ptr<AIBehaviorBase> {
            return std::make_unique<FacingBehavior>(ai, name);
        });
        for (const char* name : {"plain", "other", "timed"})
            Def(name)->mBrain.behavior = attacking ? eBehaviorAttack : eBehaviorChase;
        if (attacking) {
            nav.Start();
            gpNavManager = &nav;
            gpMobilityManager = &mobility;
            gpPathFinder = &finder;
            Ability* plain = Def("plain");
            plain->mInitiateCheck.fMaxRange = 14.0f;
            plain->mInitiateCheck.fMinRange = 11.0f;   // the nearest ring backs off
            plain->mStartEvent.strMoveSetSignal = kIn_MeleeComboA;
            SetInt(plain, 0xD7363DE3, int(AbilityKey("other").assetKey));   // a combo of two
            SetFloat(plain, kAttackBackOffWaitLowAttrib, 0.5f);
            SetFloat(plain, kAttackBackOffWaitHighAttrib, 1.0f);
            SetFloat(plain, kAttackFleeDistanceAttrib, 1.0f);
            SetFloat(plain, kAttackResumeMarginAttrib, 2.0f);
            Def("other")->mStartEvent.strMoveSetSignal = kIn_MeleeComboAA;
        }
        CollisionSystem::ResetDeferredQueries();
        std::vector<Vec4> foeSpots, aiSpots;
        if (crowd == 0) {
            for (int i = 0; i < 8; ++i)
                foeSpots.push_back(Vec4(float(i) * 6.0f - 21.0f, 0, 0, 1));
            for (int i = 0; i < 200; ++i) {
                const float angle = float(i) * 0.0314159f;
                const float radius = 10.0f + float(i % 5) * 4.0f;
                aiSpots.push_back(Vec4(radius * std::sin(angle), 0, radius * std::cos(angle), 1));
            }
        } else {
            const int side = int(std::ceil(std::sqrt(float(crowd + crowd / 24))));
            for (int i = 0, placed = 0; placed < crowd; ++i) {
                const Vec4 at(float(i % side) * spacing, 0, float(i / side) * spacing, 1);
                if (i % 25 == 12)
                    foeSpots.push_back(at);
                else
                    aiSpots.push_back(at), ++placed;
            }
        }
        for (size_t i = 0; i < foeSpots.size(); ++i) {
            const std::string name = "foe" + std::to_string(i);
            const RenID foe = Make(name.c_str(), foeSpots[i], kCharacter | kSocial);
            Alive(foe);
            social->GetSocialComp(foe)->SetFaction(NameCrc("Foe"));
            foes.insert(foe);
        }
        for (size_t i = 0; i < aiSpots.size(); ++i) {
            const std::string name = "ai" + std::to_string(i);
            const RenID id = Make(name.c_str(), aiSpots[i], kCharacter | kSocial);
            RenAttribSetValue(id, kAIAbilitiesAttrib, Def::DT_ASSET, Key(crowd ? kCrowdFighterPath : kFighterPath));
            aiManager->GetOrCreateAIComp(id);
            aiManager->InitAIComp(id);
            Alive(id);
            SetIn(id, kIn_Supported, true);
            AIComp* ai = AI(id);
            ai->brain->SetMindState(eAIMindStateCombat);
            if (attacking) {
                social->GetSocialComp(id)->SetFaction(NameCrc("Player"));   // the enemy of every other faction
                mobility.CreateMobilityComp(id);
                mobility.InitMobilityComp(id);
                RenAttribSetValue(id, NameCrc("ai_combo_continue_ratio"), Def::DT_FLOAT, std::bit_cast<uint32_t>(1.0f));
            }
            ais.push_back(id);
        }
    }
    void Close()
    {
        mobility.DestroyAllComps();
        gpPathFinder = nullptr;
        gpMobilityManager = nullptr;
        if (gpNavManager == &nav)
            gpNavManager = nullptr;
        RegisterAIBehaviorClass(eBehaviorChase, nullptr);
        CollisionSystem::ResetDeferredQueries();
        gFoes = nullptr;
        TearDown();
    }
    static void Alive(RenID id)
    {
        GameComp* game = gpGameManager->FindGameComp(id);
        game->SetMaxHealth(100.0f);
        game->SetHealth(100.0f);
    }
    void Frame(float dt)
    {
        Advance(dt);
        aiManager->ThinkAll(dt);
        CollisionSystem::ProcessDeferredQueries();
    }
    // The state's iterations as frames, each timed over the think pass
    // alone; the seconds of all of them.
    double TimeThinkPasses(benchmark::State& state, float dt)
    {
        double seconds = 0.0;
        for (auto _ : state) {
            Advance(dt);
            const auto start = std::chrono::steady_clock::now();
            aiManager->ThinkAll(dt);
            const auto end = std::chrono::steady_clock::now();
            CollisionSystem::ProcessDeferredQueries();
            const double pass = std::chrono::duration<double>(end - start).count();
            seconds += pass;
            state.SetIterationTime(pass);
        }
        return seconds;
    }
    std::set<RenID> foes;
    std::vector<RenID> ais;
    NavManager nav;
    MobilityManager mobility;
    PathFinder finder;
    using AbilityWorld::aiManager;
    using AbilityWorld::Advance;
    using AbilityWorld::AI;
};

void BM_AIThinkPass200InCombat(benchmark::State& state)
{
    BenchWorld world;
    world.Open();
    const float dt = 1.0f / 30.0f;
    for (int i = 0; i < 60; ++i)   // every AI has chosen, cast and picked
        world.Frame(dt);
    world.TimeThinkPasses(state, dt);
    int fighting = 0;
    for (RenID id : world.ais) {
        const AIComp* ai = world.AI(id);
        fighting += ai && ai->target != 0 && ai->behaviors.currentType == eBehaviorChase ? 1 : 0;
    }
    state.counters["fighting"] = double(fighting);
    world.Close();
}
BENCHMARK(BM_AIThinkPass200InCombat)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AIMoveAndReactPasses200(benchmark::State& state)
{
    BenchWorld world;
    world.Open();
    const float dt = 1.0f / 30.0f;
    for (int i = 0; i < 60; ++i)
        world.Frame(dt);
    for (auto _ : state) {
        world.aiManager->MoveAll(dt);
        world.aiManager->ReactAll();
    }
    world.Close();
}
BENCHMARK(BM_AIMoveAndReactPasses200)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The behaviour updates of a frame: each AI's controller runs its attack
// when its timer is due (the ability check first); the think pass that
// follows finds every timer running and does only the perception and the
// brains. Every tenth frame the move sets' go cue reaches every attacker.
void BM_AttackBehaviorUpdates200(benchmark::State& state)
{
    BenchWorld world;
    world.Open(true);
    const float dt = 1.0f / 30.0f;
    for (int i = 0; i < 60; ++i)
        world.Frame(dt);
    int frame = 0;
    for (auto _ : state) {
        world.Advance(dt);
        const bool cue = ++frame % 10 == 0;
        const auto start = std::chrono::steady_clock::now();
        for (RenID id : world.ais) {
            AIComp* ai = world.AI(id);
            ai->behaviors.UpdateBehavior();
            if (cue)
                ai->behaviors.HandleEvent(kAttackGoCue, nullptr);
        }
        const auto end = std::chrono::steady_clock::now();
        world.aiManager->ThinkAll(dt);
        CollisionSystem::ProcessDeferredQueries();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    int attacking = 0, backingOff = 0;
    for (RenID id : world.ais) {
        AIComp* ai = world.AI(id);
        if (ai->behaviors.currentType != eBehaviorAttack)
            continue;
        ++attacking;
        backingOff += static_cast<AIBehaviorAttack*>(ai->behaviors.Current())->backOffState != 0 ? 1 : 0;
    }
    state.counters["attacking"] = double(attacking);
    state.counters["backingOff"] = double(backingOff);
    world.Close();
}
BENCHMARK(BM_AttackBehaviorUpdates200)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The think pass of a crowd (argument 0: AIs, 1: spacing), in ms for the
// pass and in microseconds per AI.
void BM_AIThinkPassCrowd(benchmark::State& state)
{
    BenchWorld world;
    world.Open(false, int(state.range(0)), float(state.range(1)));
    const float dt = 1.0f / 30.0f;
    for (int i = 0; i < 30; ++i)
        world.Frame(dt);
    const double seconds = world.TimeThinkPasses(state, dt);
    int fighting = 0;
    for (RenID id : world.ais) {
        const AIComp* ai = world.AI(id);
        fighting += ai && ai->target != 0 ? 1 : 0;
    }
    state.counters["fighting"] = double(fighting);
    state.counters["us_per_ai"] = seconds * 1e6 / (double(state.iterations()) * double(world.ais.size()));
    world.Close();
}
BENCHMARK(BM_AIThinkPassCrowd)
    ->ArgsProduct({{200, 800, 3200, 12800}, {4, 12}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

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
// whose fighters see 30 units, so the cost per AI should not grow with the
// crowd. What the crowd rows measure is the game's case:
// - Relations are the social manager's, a faction compare after two slot
//   look-ups, as the game answers them: a stub that searched a set of the
//   foes grew with the crowd, a cost the game does not have.
// - The surrounded rows put AIs that do not think, and their foes, round the
//   thinking crowd at the same spacing out past the view, so every thinking
//   AI meets a full neighbourhood at any size (176 characters within 30
//   units close together, 20 spread): close together, the crowd of 200 is
//   narrower than one AI's view, and without the ring its AIs met 106 on
//   average against 166 at 64x, work of their own that grew.
// - Their evicted rows touch a buffer four times the machine's last-level
//   cache between passes, as a frame's physics, animation and rendering do
//   in the game: without it the small crowd stays in the caches from one
//   pass to the next and only the large one pays for memory.
// - The surrounded rows by the manager run the same crowds through the AI
//   manager's own think pass, the one the game runs, its ring's AIs waiting
//   in a spawner's pool (which the pass passes over).
// Each pass is counted in wall time and in the thread's CPU time
// (`us_per_ai_cpu`), which a shared machine's load disturbs less.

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
#include "game/powers/AbilityManager.h"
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

#include <algorithm>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <ctime>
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

// How far past the crowd's edge its surrounding ring reaches: the view, 30
// from the eye, and the eye's height above the feet.
constexpr float kCrowdRingReach = 33.0f;

// The buffer a cache-evicting pass writes: four times the machine's 16 MiB
// last-level cache.
constexpr size_t kEvictionBytes = size_t(64) << 20;

void EvictCaches(std::vector<unsigned char>& buffer)
{
    for (size_t i = 0; i < buffer.size(); i += 64)
        ++buffer[i];
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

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
    // surrounded: the crowd's grid goes on past its edge by kCrowdRingReach
    // with AIs that do not think and foes in the same pattern; only the
    // crowd's AIs think, in the order of the manager's pass. With
    // ringPooled the ring's AIs wait in a spawner's pool instead, which the
    // manager's own pass passes over, and the pass is the manager's.
    void Open(bool attacking = false, int crowd = 0, float spacing = 0.0f, bool surrounded = false,
              bool ringPooled = false)
    {
        extraFiles = {{kFighterPath, kFighterXml}, {kCrowdFighterPath, kCrowdFighterXml}};
        largeRenTable = crowd > 5000;
        SetUp();
        RegisterAIAttribSchema();
        RegisterAIAbilitiesSchema();
        RegisterRangedWeaponAttribSchema();
        RegisterAIBehaviorAttribSchema();
        // The test world binds the social manager's relation: the AIs' faction is an enemy of the foes'.
        const uint32_t own = attacking ? NameCrc("Player") : NameCrc("Crowd"), hostile = NameCrc("Foe");
        social->GetFactionIndex(own);
        social->GetFactionIndex(hostile);
        social->SetFactionState(own, hostile, kRelationEnemies);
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
        std::vector<Vec4> foeSpots, aiSpots, ringSpots;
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
            int end = 0;   // the grid index past the crowd's last place
            for (int placed = 0; placed < crowd; ++end) {
                const Vec4 at(float(end % side) * spacing, 0, float(end / side) * spacing, 1);
                if (end % 25 == 12)
                    foeSpots.push_back(at);
                else
                    aiSpots.push_back(at), ++placed;
            }
            if (surrounded) {
                // The crowd: full rows 0 to rows - 1, then the first `rest` places of one more.
                const int rows = end / side, rest = end % side;
                const int margin = int(kCrowdRingReach / spacing);
                const auto gap = [](int v, int low, int high) { return v < low ? low - v : v > high ? v - high : 0; };
                for (int z = -margin; z < rows + 1 + margin; ++z)
                    for (int x = -margin; x < side + margin; ++x) {
                        const bool inside = x >= 0 && x < side && z >= 0 && (z < rows || (z == rows && x < rest));
                        if (inside)
                            continue;
                        float nearSq = FLT_MAX;
                        if (rows > 0) {
                            const float dx = float(gap(x, 0, side - 1)), dz = float(gap(z, 0, rows - 1));
                            nearSq = dx * dx + dz * dz;
                        }
                        if (rest > 0) {
                            const float dx = float(gap(x, 0, rest - 1)), dz = float(gap(z, rows, rows));
                            nearSq = std::min(nearSq, dx * dx + dz * dz);
                        }
                        if (nearSq * spacing * spacing > kCrowdRingReach * kCrowdRingReach)
                            continue;
                        const Vec4 at(float(x) * spacing, 0, float(z) * spacing, 1);
                        const int index = z * side + x;   // the crowd's foe pattern, carried on
                        if ((index % 25 + 25) % 25 == 12)
                            foeSpots.push_back(at);
                        else
                            ringSpots.push_back(at);
                    }
            }
        }
        for (size_t i = 0; i < foeSpots.size(); ++i) {
            const std::string name = "foe" + std::to_string(i);
            const RenID foe = Make(name.c_str(), foeSpots[i], kCharacter | kSocial);
            Alive(foe);
            social->GetSocialComp(foe)->SetFaction(hostile);
        }
        // The crowd's AIs first, so that they keep the places they have without a ring.
        const size_t count = aiSpots.size();
        ring = int(ringSpots.size());
        aiSpots.insert(aiSpots.end(), ringSpots.begin(), ringSpots.end());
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
            social->GetSocialComp(id)->SetFaction(own);
            if (attacking) {
                mobility.CreateMobilityComp(id);
                mobility.InitMobilityComp(id);
                RenAttribSetValue(id, NameCrc("ai_combo_continue_ratio"), Def::DT_FLOAT, std::bit_cast<uint32_t>(1.0f));
            }
            if (i < count)
                ais.push_back(id);
            if (surrounded && i < count && !ringPooled)
                thinkers.push_back(ai);
            if (surrounded && i >= count && ringPooled)
                RenGetRecord(id)->flags |= kRenFlagPooled;
        }
        std::sort(thinkers.begin(), thinkers.end(),
                  [](const AIComp* a, const AIComp* b) { return uint32_t(a->renID) < uint32_t(b->renID); });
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
        TearDown();
    }
    static void Alive(RenID id)
    {
        GameComp* game = gpGameManager->FindGameComp(id);
        game->SetMaxHealth(100.0f);
        game->SetHealth(100.0f);
    }
    // The manager's think pass; with a ring round the crowd, the same pass
    // over the crowd's AIs alone.
    void Think(float dt)
    {
        if (thinkers.empty())
            return aiManager->ThinkAll(dt);
        for (AIComp* ai : thinkers)
            ai->Think();
        if (AbilityManager* abilities = AbilityManager::Get())
            abilities->Update();
    }
    void Frame(float dt)
    {
        Advance(dt);
        Think(dt);
        CollisionSystem::ProcessDeferredQueries();
    }
    struct PassSeconds {
        double wall = 0.0, cpu = 0.0;
    };
    // The state's iterations as frames, each timed over the think pass
    // alone; the seconds of all of them. With an eviction buffer, it is
    // written between passes, off the clock.
    PassSeconds TimeThinkPasses(benchmark::State& state, float dt, std::vector<unsigned char>* evict = nullptr)
    {
        PassSeconds seconds;
        for (auto _ : state) {
            Advance(dt);
            const double cpuStart = ThreadSeconds();
            const auto start = std::chrono::steady_clock::now();
            Think(dt);
            const auto end = std::chrono::steady_clock::now();
            seconds.cpu += ThreadSeconds() - cpuStart;
            CollisionSystem::ProcessDeferredQueries();
            const double pass = std::chrono::duration<double>(end - start).count();
            seconds.wall += pass;
            state.SetIterationTime(pass);
            if (evict) {
                state.PauseTiming();
                EvictCaches(*evict);
                state.ResumeTiming();
            }
        }
        return seconds;
    }
    std::vector<RenID> ais;   // the AIs that think
    std::vector<AIComp*> thinkers;   // with a ring, their components in the manager's order
    int ring = 0;                    // the AIs round them that do not think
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

// A crowd's AIs with a target, and the microseconds per AI of a pass in
// wall and in the thread's CPU time.
void CrowdCounters(benchmark::State& state, BenchWorld& world, const BenchWorld::PassSeconds& seconds)
{
    int fighting = 0;
    for (RenID id : world.ais) {
        const AIComp* ai = world.AI(id);
        fighting += ai && ai->target != 0 ? 1 : 0;
    }
    const double passes = double(state.iterations()) * double(world.ais.size());
    state.counters["fighting"] = double(fighting);
    state.counters["us_per_ai"] = seconds.wall * 1e6 / passes;
    state.counters["us_per_ai_cpu"] = seconds.cpu * 1e6 / passes;
}

// The crowds' rows: each size at each spacing, 20 passes timed by hand a
// repetition.
void CrowdRows(benchmark::internal::Benchmark* rows)
{
    rows->ArgsProduct({{200, 800, 3200, 12800}, {4, 12}})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

// The think pass of a crowd (argument 0: AIs, 1: spacing), in ms for the
// pass and in microseconds per AI.
void BM_AIThinkPassCrowd(benchmark::State& state)
{
    BenchWorld world;
    world.Open(false, int(state.range(0)), float(state.range(1)));
    const float dt = 1.0f / 30.0f;
    for (int i = 0; i < 30; ++i)
        world.Frame(dt);
    const BenchWorld::PassSeconds seconds = world.TimeThinkPasses(state, dt);
    CrowdCounters(state, world, seconds);
    world.Close();
}
BENCHMARK(BM_AIThinkPassCrowd)->Apply(CrowdRows);

// The same crowds inside a ring of AIs that do not think (argument 2: 1 to
// write the eviction buffer between passes, 0 to keep the caches warm).
void BM_AIThinkPassCrowdSurrounded(benchmark::State& state)
{
    BenchWorld world;
    world.Open(false, int(state.range(0)), float(state.range(1)), true);
    std::vector<unsigned char> evict(state.range(2) ? kEvictionBytes : 0, 1);
    const float dt = 1.0f / 30.0f;
    for (int i = 0; i < 30; ++i)
        world.Frame(dt);
    const BenchWorld::PassSeconds seconds = world.TimeThinkPasses(state, dt, evict.empty() ? nullptr : &evict);
    CrowdCounters(state, world, seconds);
    state.counters["ring"] = double(world.ring);
    world.Close();
}
BENCHMARK(BM_AIThinkPassCrowdSurrounded)
    ->ArgsProduct({{200, 800, 3200, 12800}, {4, 12}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The same surrounded crowds, warm, through the manager's own think pass,
// the one the game runs each frame: the ring's AIs wait in a spawner's pool,
// so the pass passes them over. `pooled_us_per_ai_cpu` is what passing them
// over costs, per thinking AI: afterwards the crowd's AIs are pooled too and
// the passes over nobody who thinks are timed.
void BM_AIThinkPassCrowdSurroundedByManager(benchmark::State& state)
{
    BenchWorld world;
    world.Open(false, int(state.range(0)), float(state.range(1)), true, true);
    const float dt = 1.0f / 30.0f;
    for (int i = 0; i < 30; ++i)
        world.Frame(dt);
    const BenchWorld::PassSeconds seconds = world.TimeThinkPasses(state, dt);
    CrowdCounters(state, world, seconds);
    state.counters["ring"] = double(world.ring);
    for (RenID id : world.ais)
        RenGetRecord(id)->flags |= kRenFlagPooled;
    constexpr int kPooledPasses = 20;
    double pooled = 0.0;
    for (int i = 0; i < kPooledPasses; ++i) {
        world.Advance(dt);
        const double start = ThreadSeconds();
        world.Think(dt);
        pooled += ThreadSeconds() - start;
    }
    for (RenID id : world.ais)
        RenGetRecord(id)->flags &= ~kRenFlagPooled;
    state.counters["pooled_us_per_ai_cpu"] = pooled * 1e6 / (double(kPooledPasses) * double(world.ais.size()));
    world.Close();
}
BENCHMARK(BM_AIThinkPassCrowdSurroundedByManager)->Apply(CrowdRows);

} // namespace

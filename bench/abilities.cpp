// The abilities' two hot paths. The slots' pass: 250 live untimed slots
// with small update callbacks, half of them for an ability with a
// continuous vazid cost that every pass drains. The execution check: an AI
// asks whether it may use an ability on a target in range and in its cone,
// with the reach test, as its brain does for every ability it weighs.

#include "game/powers/tests/GameTestWorld.h"

#include "engine/base/EngineTime.h"
#include "game/ai/AIComp.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Morvek;

// The test world, opened and closed by hand.
class BenchWorld : public GameTestWorld::AbilityWorld {
public:
    void TestBody() override {}
    void Open() { SetUp(); }
    void Close() { TearDown(); }
    using AbilityWorld::AbilityKey;
    using AbilityWorld::Def;
    using AbilityWorld::Make;
    using AbilityWorld::SetBool;
    using AbilityWorld::SetEnergy;
    using AbilityWorld::SetFloat;
    using AbilityWorld::AI;
    static constexpr int kWithCharacter = kCharacter;
    static constexpr int kWithAI = kCharacter | kAI;
};

int gCalls = 0;
void Small(RenID, AbilityAssetKey, AbilityData* data) { gCalls += data->phase + 1; }

void BM_AbilitySlotsPass250(benchmark::State& state)
{
    BenchWorld world;
    world.Open();
    Ability* drain = world.Def("drain");
    world.SetBool(drain, kAbilityContinuousCostAttrib, true);
    world.SetFloat(drain, kAbilityVurorCostAttrib, 1.0f);
    AbilityManager* abilities = AbilityManager::Get();
    for (int i = 0; i < AbilityManager::kMaxSlots; ++i) {
        const std::string name = "owner" + std::to_string(i);
        const RenID owner = world.Make(name.c_str(), VintraMath::Vec4(float(i % 16), 0, float(i / 16), 1),
                                       BenchWorld::kWithCharacter);
        world.SetEnergy(owner, 900.0f);
        AbilityData data;
        abilities->StartTimer(owner, world.AbilityKey(i % 2 ? "drain" : "timed"), kNoFlagAttribute, Small, {},
                              -1.0f, &data, nullptr);
    }
    gEngineFrameTime = 1.0f / 60.0f;
    for (auto _ : state) {
        gEngineGameTime += gEngineFrameTime;
        abilities->Update();
    }
    benchmark::DoNotOptimize(gCalls);
    state.counters["live"] = double(abilities->LiveCount());
    world.Close();
}
BENCHMARK(BM_AbilitySlotsPass250)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CanExecuteAbilityForAnAI(benchmark::State& state)
{
    BenchWorld world;
    world.Open();
    Ability* attack = world.Def("plain");
    AbilityInitiateCheckDef& check = attack->mInitiateCheck;
    check.fMaxRange = 10.0f;
    check.fMinRange = 1.0f;
    check.fMaxAngle = check.fMaxAngleLeft = check.fMaxAngleRight = 45.0f;
    check.fMaxAngleLeftOuter = check.fMaxAngleRightOuter = 90.0f;
    check.fMaxPitchDiff = 30.0f;
    world.SetFloat(attack, kAbilityVurorCostAttrib, 5.0f);
    const RenID ai = world.Make("ai", VintraMath::Vec4(0, 0, 0, 1), BenchWorld::kWithAI);
    const RenID target = world.Make("target", VintraMath::Vec4(2, 0, 6, 1), BenchWorld::kWithCharacter);
    world.SetEnergy(ai, 50.0f);
    const AbilityAssetKey key = world.AbilityKey("plain");
    bool allowed = false;
    for (auto _ : state) {
        uint32_t reasons = kAbilityOutOfRange | kAbilityOutsideInnerCone | kAbilityOutOfReach | kAbilityNoEnergy;
        AbilityRangeInfo range;
        allowed = CanExecuteAbility(ai, target, key, &reasons, true, &range, nullptr);
        benchmark::DoNotOptimize(range.distance);
    }
    state.counters["allowed"] = allowed ? 1.0 : 0.0;
    world.Close();
}
BENCHMARK(BM_CanExecuteAbilityForAnAI)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

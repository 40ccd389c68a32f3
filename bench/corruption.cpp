// A corruption that has reached a crowd: a hundred characters standing
// close together, each carrying its own corruption timer, each losing health
// every frame and, with a spread interval of nothing, looking for new victims
// among the others every frame (all of them already corrupted). One pass of
// the ability manager over those hundred timers is measured.

#include "game/powers/tests/GameTestWorld.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenAttribs.h"
#include "game/components/CharacterComp.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/CorruptionAbilities.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Morvek;

// The empty TestBody makes the test fixture a concrete class, and Open and Close expose its set-up
// and tear-down, so a benchmark can hold one as a local. No destructor here calls Close, so each
// Open needs its own.
class BenchWorld : public GameTestWorld::AbilityWorld {
public:
    void TestBody() override {}
    void Open() { SetUp(); }
    void Close() { TearDown(); }
    using AbilityWorld::AbilityKey;
    using AbilityWorld::CharacterOf;
    using AbilityWorld::Def;
    using AbilityWorld::Make;
    using AbilityWorld::SetFloat;
    static constexpr int kWithCharacter = kCharacter;
};

void BM_CorruptionSpreadingThroughAHundred(benchmark::State& state)
{
    RegisterAbilityAttribSchema();
    RegisterLightningAttribSchema();
    RegisterGripAbilityAttribSchema();
    RegisterRangedWeaponAttribSchema();
    RegisterCharacterAttribSchema();
    RegisterPowerAttribSchema();
    BenchWorld world;
    world.Open();
    RegisterCorruptionAbilities();
    Ability* corruption = world.Def("timed");
    corruption->mExecution.funcAbility = ABILITYFUNC_VUROR_CORRUPT_SINGLE_TARGET;
    // With time stepping 1/60 a pass, a duration of a million spans about 60 million passes, so
    // the timers should outlast the measurement.
    world.SetFloat(corruption, kAbilityDurationAttrib, 1.0e6f);
    world.SetFloat(corruption, kCorruptionRadiusAttrib, 4.0f);
    world.SetFloat(corruption, kCorruptionDamageAttrib, 1.0f);
    world.SetFloat(corruption, kCorruptionLossAttrib, 10.0f);
    world.SetFloat(corruption, kCorruptionShortestAttrib, 0.0f);
    world.SetFloat(corruption, kCorruptionIntervalAttrib, 0.0f);
    const RenID caster = world.Make("caster", VintraMath::Vec4(-50, 0, 0, 1), BenchWorld::kWithCharacter);
    RenID first = 0;
    for (int i = 0; i < 100; ++i) {
        const std::string name = "victim" + std::to_string(i);
        // Integer division lays out a 10 by 10 grid one unit apart: victim 37 stands at x 7, z 3.
        // The far corners are about 12.7 apart, beyond the radius of 4, so the corruption has to
        // pass from victim to victim.
        const RenID ren = world.Make(name.c_str(), VintraMath::Vec4(float(i % 10), 0, float(i / 10), 1),
                                     BenchWorld::kWithCharacter);
        world.CharacterOf(ren)->stats[kCorruptionStatDamage] = 100;
        RenAttribSetBoolean(ren, NameCrc("Orsek_CanDie"), true);
        GameComp* game = gpGameManager->FindGameComp(ren);
        game->SetMaxHealth(1.0e9f);
        game->SetHealth(1.0e9f);
        // Zero means no victim yet, so this keeps the id of victim 0.
        first = first ? first : ren;
    }
    AbilityData data;
    data.target = first;
    // Only the first victim is corrupted directly; the other timers come from spreading during the
    // updates below.
    ExecuteAbility(caster, world.AbilityKey("timed"), &data);
    AbilityManager* abilities = AbilityManager::Get();
    gEngineFrameTime = 1.0f / 60.0f;
    // Untimed warm-up, ended early once 100 timers live. If 60 passes are not enough, measurement
    // still starts, with fewer timers.
    for (int i = 0; i < 60 && abilities->LiveCount() < 100; ++i) {
        gEngineGameTime += gEngineFrameTime;
        abilities->Update();
    }
    for (auto _ : state) {
        gEngineGameTime += gEngineFrameTime;
        abilities->Update();
    }
    // Read before Clear empties the manager; a figure other than 100 means the crowd measured was
    // not the intended one.
    state.counters["timers"] = double(abilities->LiveCount());
    abilities->Clear();
    world.Close();
}
// Each repetition calls the function again and so builds a new world; only aggregates such as mean
// and median are printed.
BENCHMARK(BM_CorruptionSpreadingThroughAHundred)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

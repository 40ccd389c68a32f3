// One frame of 500 characters' game and character components: the game
// manager's think (pending damage, then every component) and move, and the
// character manager's think, move and react. Every character regenerates
// energy; every tenth one takes a hit each frame and every fiftieth holds
// a damage window of collision credit open. Also the vazid-lock step of the
// same crowd with no lock running. Then the same passes for crowds of 1, 4,
// 16 and 64 times 250 characters, a unit apart or eight apart: the cost per
// character should not grow with the crowd; and the same with nobody hit.

#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kCharacters = 500;

// Characters with their game and character components, all regenerating
// energy, laid out on a square grid; the managers go with the crowd.
struct Crowd {
    explicit Crowd(int count = kCharacters, float spacing = 1.0f)
    {
        using namespace Morvek;
        RegisterCharacterAttribSchema();
        RenInitTable(count > 5000);
        MorvekResetEngineTime();
        InstallGameQuorvaneComp();
        gpLocationManager = new LocationManager;
        gpGameMessageMgr = new GameMessageMgr;
        gpGameManager = new GameManager;
        gpCharacterManager = new CharacterManager;
        const int side = count == kCharacters ? 25 : int(std::ceil(std::sqrt(float(count))));
        for (int i = 0; i < count; ++i) {
            Ren* ren = RenCreate("character", 0);
            const RenID id = ren->renID;
            gpLocationManager->GetOrCreateLocationComp(id);
            RenRecordSetPosition(ren, VintraMath::Vec4(float(i % side) * spacing, 0.0f, float(i / side) * spacing, 1.0f));
            RenAttribSetBoolean(id, NameCrc("Orsek_Stat_UseEnergy"), true);
            RenAttribSetFloat(id, NameCrc("Orsek_Stat_MaxEnergy"), 100.0f);
            RenAttribSetFloat(id, NameCrc("Orsek_Stat_EnergyRegen"), 5.0f);
            gpGameManager->GetOrCreateGameComp(id);
            gpCharacterManager->CreateCharacterComp(id);
            gpGameManager->InitCrossComp(id);
            gpCharacterManager->InitCharacterComp(id);
            ids.push_back(id);
        }
    }
    ~Crowd()
    {
        using namespace Morvek;
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        delete gpGameManager;
        gpGameManager = nullptr;
        delete gpGameMessageMgr;
        gpGameMessageMgr = nullptr;
        delete gpLocationManager;
        gpLocationManager = nullptr;
        SetGameCompFactory(nullptr, 0);
        RenDisposeTable();
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    std::vector<Morvek::RenID> ids;
};

// One frame of the crowd: a tenth of it hit and spending energy, a fiftieth
// holding a damage window (unless quiet), then the game and character passes.
void CrowdFrame(Crowd& crowd, int frame, bool quiet = false)
{
    using namespace Morvek;
    const int count = quiet ? 0 : int(crowd.ids.size());
    const float dt = 1.0f / 30.0f;
    for (int i = frame % 10; i < count; i += 10) {
        GameQuorvaneComp* game = GetGameQuorvaneComp(crowd.ids[size_t(i)]);
        GameDamage hit;
        hit.amount = 0.01f;
        hit.attacker = crowd.ids[size_t((i + 1) % count)];
        game->TakeDamage(hit, true);
        game->SetHealth(100.0f);
        gpCharacterManager->GetCharacterComp(crowd.ids[size_t(i)])->ConsumeEnergy(1.0f, false);
    }
    for (int i = frame % 50; i < count; i += 50)
        gpCharacterManager->GetCharacterComp(crowd.ids[size_t(i)])
            ->AccumulateCollisionDamage(1.0f, 21, 0.5f, crowd.ids[size_t((i + 3) % count)], 0);
    gEngineGameTime += dt;
    gpGameManager->ThinkAll(dt);
    gpGameManager->MoveAll();
    gpCharacterManager->ThinkAll(dt);
    gpCharacterManager->MoveAll();
    gpCharacterManager->ReactAll();
}

void BM_CharacterPasses500(benchmark::State& state)
{
    Crowd crowd;
    int frame = 0;
    for (auto _ : state)
        CrowdFrame(crowd, frame++);
}

// argument 0: characters, 1: spacing.
void BM_CharacterPassesCrowd(benchmark::State& state)
{
    Crowd crowd(int(state.range(0)), float(state.range(1)));
    int frame = 0;
    for (auto _ : state)
        CrowdFrame(crowd, frame++);
    state.counters["per_character"] = benchmark::Counter(double(crowd.ids.size()) * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same crowds with nobody hit: the passes alone, without the damage
// path's look-ups and first touches of the characters it hits.
// argument 0: characters.
void BM_CharacterPassesQuietCrowd(benchmark::State& state)
{
    Crowd crowd(int(state.range(0)));
    int frame = 0;
    for (auto _ : state)
        CrowdFrame(crowd, frame++, true);
    state.counters["per_character"] = benchmark::Counter(double(crowd.ids.size()) * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The vazid-lock step of a frame for 500 characters of which none is locked:
// the cost every character pays each think when no duel runs.
void BM_VurorLockUpdate500Unlocked(benchmark::State& state)
{
    using namespace Morvek;
    Crowd crowd;
    std::vector<VurorLockState*> locks;
    for (const RenID id : crowd.ids)
        locks.push_back(&gpCharacterManager->GetCharacterComp(id)->vurorLock);
    for (auto _ : state) {
        for (VurorLockState* lock : locks)
            lock->Update();
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_CharacterPasses500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VurorLockUpdate500Unlocked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharacterPassesCrowd)
    ->ArgsProduct({{250, 1000, 4000, 16000}, {1, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CharacterPassesQuietCrowd)
    ->ArgsProduct({{250, 1000, 4000, 16000}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

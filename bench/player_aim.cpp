// The shared aim helpers on 100 skinned characters (each a player character,
// so its aim point is its spine bone): GetAimPoint without a bone, and
// ComputeAimAngles from one character's neck to the next one's aim point.
// Both are asked by the targeting, the AI and the cameras many times a
// frame; the target is 2 microseconds a call.
#include "game/player/PlayerAimHelpers.h"
#include "game/player/PlayerManager.h"
#include "game/player/tests/SkinnedRenRig.h"

#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/base/EngineTime.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kCharacters = 100;

struct AimScene {
    AimScene()
    {
        using namespace Morvek;
        RenInitTable(false);
        MorvekResetEngineTime();
        gpLocationManager = new LocationManager;
        gpAnimationManager = new AnimationManager;
        gpPlayerManager = new PlayerManager;
        rig = std::make_unique<PlayerTest::SkinnedRenRig>();
        for (int i = 0; i < kCharacters; ++i) {
            const RenID ren = rig->Make("character", VintraMath::Vec4(float(i % 10) * 2.0f, 0.0f, float(i / 10) * 2.0f, 1.0f),
                                        float(i * 37 % 360));
            gpPlayerManager->CreatePlayerComp(ren);
            crowd.push_back(ren);
        }
    }
    ~AimScene()
    {
        using namespace Morvek;
        gpPlayerManager->DestroyAll();
        delete gpPlayerManager;
        gpPlayerManager = nullptr;
        delete gpAnimationManager;
        gpAnimationManager = nullptr;
        rig.reset();
        RenDisposeTable();
        delete gpLocationManager;
        gpLocationManager = nullptr;
    }
    std::unique_ptr<PlayerTest::SkinnedRenRig> rig;
    std::vector<Morvek::RenID> crowd;
};

void BM_GetAimPoint(benchmark::State& state)
{
    AimScene scene;
    VintraMath::Vec4 out;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Morvek::GetAimPoint(out, scene.crowd[i], 0));
        benchmark::DoNotOptimize(out);
        i = (i + 1) % scene.crowd.size();
    }
}
BENCHMARK(BM_GetAimPoint)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ComputeAimAngles(benchmark::State& state)
{
    AimScene scene;
    Morvek::AimRequest request;
    request.sourceBone = NameCrc("Neck[2]");
    float yaw = 0.0f, pitch = 0.0f;
    size_t i = 0;
    for (auto _ : state) {
        request.sourceRen = scene.crowd[i];
        request.targetRen = scene.crowd[(i + 1) % scene.crowd.size()];
        Morvek::ComputeAimAngles(yaw, pitch, request);
        benchmark::DoNotOptimize(yaw);
        benchmark::DoNotOptimize(pitch);
        i = (i + 1) % scene.crowd.size();
    }
}
BENCHMARK(BM_ComputeAimAngles)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

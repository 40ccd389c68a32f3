// The effect manager's Update plus Submit with 600 running effects (the
// trigger's cap), each with one bucket and no particles, half of them
// endless and out of view (those only get their bounds step). The view is
// the identity frustum; every effect keeps emitting, so none retires.

#include "fx/effects/EffectSystems.h"

#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"

#include <benchmark/benchmark.h>

namespace {

Morvek::fx::Effect* BuildBenchEffect(uint32_t assetId)
{
    auto* effect = new Morvek::fx::Effect;
    auto* bucket = new Morvek::fx::Bucket;
    Morvek::fx::EmitterState emitter;
    const bool offScreen = (assetId & 1u) != 0;
    emitter.total = offScreen ? -1 : 0;
    emitter.limit = 1 << 30;
    bucket->emitters.push_back(emitter);
    auto* pass = new Morvek::fx::RenderPass;
    pass->bucket = bucket;
    effect->AddBucket(bucket);
    effect->AddRenderPass(pass);
    effect->FinishSetup();
    effect->boundsCentre = VintraMath::Vec4(offScreen ? 50.0f : 0.0f, 0.0f, 0.5f, 1.0f);
    effect->boundsExtents = VintraMath::Vec4(0.2f, 0.2f, 0.2f, 1.0f);
    return effect;
}

void BM_EffectManagerFrame(benchmark::State& state)
{
    Morvek::GetCurrentCameraRecord() = Morvek::CameraRecord{};
    Morvek::fx::Manager* manager = GetVisualEffectMgr();
    manager->DestroyAllEffects();
    manager->effectFactory = BuildBenchEffect;
    for (uint32_t i = 0; i < Morvek::fx::Manager::kMaxRunning; ++i)
        manager->Trigger(i + 1, VintraMath::Mat44::Identity(), nullptr, -1.0f);
    for (auto _ : state) {
        manager->Update(1.0f / 30.0f);
        manager->Submit();
        benchmark::DoNotOptimize(manager->submitted.data());
    }
    state.counters["running"] = double(manager->running.size());
    state.counters["visible"] = double(manager->submitted.size());
    manager->DestroyAllEffects();
    manager->effectFactory = nullptr;
}
BENCHMARK(BM_EffectManagerFrame)->Unit(benchmark::kMicrosecond);

} // namespace

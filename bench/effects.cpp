// The effect manager's Update plus Submit with 600 running effects (the
// trigger's cap), each with one bucket and no particles, half of them
// endless and out of view (those only get their bounds step). The view is
// the identity frustum; every effect keeps emitting, so none retires.

#include "fx/effects/EffectSystems.h"
#include "fx/effects/FxDraw.h"
#include "fx/effects/VfxManager.h"
#include "fx/particles/EffectCurves.h"
#include "fx/particles/Emitter.h"
#include "fx/particles/Eraser.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"

#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

Morvek::fx::Effect* BuildBenchEffect(uint32_t assetId)
{
    auto* effect = new Morvek::fx::Effect;
    auto* bucket = new Morvek::fx::Bucket;
    auto* emitter = new Morvek::fx::PointEmitter;   // rate 0: emits nothing, keeps its effect alive
    const bool offScreen = (assetId & 1u) != 0;
    emitter->totalToEmit = offScreen ? -1 : 1 << 30;
    bucket->AddEmitter(emitter);
    bucket->AddEraser(new Morvek::fx::Eraser(Morvek::fx::Eraser::kAge));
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

// The effect components' update: 1,000 entities with two hooks each, in
// view. The first update starts effects up to the cap of 600; the other
// hooks stay wanted and are refused again each frame.
void BM_VfxManagerUpdateAll(benchmark::State& state)
{
    Morvek::RenInitTable(false);
    Morvek::gpLocationManager = new Morvek::LocationManager;
    Morvek::VfxManager components;
    Morvek::gpVfxManager = &components;
    float now = 0.0f;
    components.gameTime = &now;
    Morvek::fx::Manager* manager = GetVisualEffectMgr();
    manager->DestroyAllEffects();
    manager->effectFactory = BuildBenchEffect;
    for (int i = 0; i < 1000; ++i) {
        const Morvek::RenID ren = Morvek::RenCreate(nullptr, 0)->renID;
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren);
        Morvek::VfxComp* comp = components.GetOrCreateComp(ren);
        comp->StartHook(2);   // endless
        comp->StartHook(4);
    }
    components.UpdateAll();
    for (auto _ : state) {
        now += 1.0f / 30.0f;
        components.UpdateAll();
    }
    state.counters["running"] = double(manager->running.size());
    components.DestroyAllComps();
    manager->DestroyAllEffects();
    manager->effectFactory = nullptr;
    Morvek::gpVfxManager = nullptr;
    Morvek::RenDestroyAll(false);
    delete Morvek::gpLocationManager;
    Morvek::gpLocationManager = nullptr;
    Morvek::RenDisposeTable();
}
BENCHMARK(BM_VfxManagerUpdateAll)->Unit(benchmark::kMicrosecond);

// The decals' frame: 8 full quad groups (1,024 quads) drawn and aged, held
// long enough that none retires. The batches go to a recorder that sums the
// vertices, so the figure is the manager's own work.
uint64_t gDecalVertices = 0;

void BM_DecalMgrFrame(benchmark::State& state)
{
    Morvek::fx::DecalMgr* decals = Morvek::fx::DecalMgr::Get();
    decals->Clear();
    Morvek::fx::FxDraw recorder;
    recorder.begin = [](const Morvek::fx::FxBatch&) -> uint32_t { return 1; };
    recorder.vertex = [](const VintraMath::Vec4& p, const float* uv, uint32_t colour) {
        gDecalVertices += uint64_t(p.x != 0.0f) + uint64_t(uv != nullptr) + (colour & 1u);
    };
    recorder.end = [](uint32_t) {};
    Morvek::fx::GetFxDraw() = recorder;
    for (uint32_t g = 0; g < 8; ++g) {
        decals->CreateQuadGroup(0, g + 1, 0, 0);
        Morvek::fx::DecalMgr::QuadGroup* group = decals->FindQuadGroup(g + 1);
        group->hold = 1e9f;
        for (int i = 0; i < Morvek::fx::DecalMgr::kGroupEntries; ++i)
            decals->AddQuadDecal(g + 1, 0.5f, 0.5f, VintraMath::Vec4(float(i), 0, float(g), 1), VintraMath::Vec4(1, 0, 0),
                                 VintraMath::Vec4(0, 1, 0), false);
    }
    for (auto _ : state) {
        decals->Update(1.0f / 30.0f);
        decals->SubmitAll();
    }
    benchmark::DoNotOptimize(gDecalVertices);
    state.counters["quads"] = double(8 * Morvek::fx::DecalMgr::kGroupEntries);
    Morvek::fx::GetFxDraw() = Morvek::fx::RendererFxDraw();
    decals->Clear();
    decals->ForgetPlaced();
}
BENCHMARK(BM_DecalMgrFrame)->Unit(benchmark::kMicrosecond);

} // namespace

// The submit's per-particle look: for 20,000 particles of varied ages and
// random factors, one colour curve with its variance (four keys each) and the
// five envelopes of a bucket (rotation, scale x, y, z, flipbook).
static void BM_ParticleColourAndEnvelopes(benchmark::State& state)
{
    constexpr int kParticles = 20000;
    Morvek::fx::LinearTimeCurveWithVariance<VintraMath::V4> colour;
    colour.curve.reserve(4);
    colour.variance.reserve(4);
    for (int k = 0; k < 4; ++k) {
        colour.curve.set(k, float(k), VintraMath::V4(1.0f - 0.25f * float(k), 0.5f, 0.25f * float(k), 1.0f));
        colour.variance.set(k, float(k), VintraMath::V4(0.1f, 0.1f, 0.1f, 0.0f));
    }
    Morvek::fx::TwoKeysWithVariance envelopes[5];
    for (int e = 0; e < 5; ++e) {
        envelopes[e].base = VintraMath::V4(0.0f, 1.0f, 2.0f + float(e), 3.0f);
        envelopes[e].variance = VintraMath::V4(0.1f, 0.2f, 0.3f, 0.5f);
        envelopes[e].clamp = VintraMath::V4(e == 0 ? 1.0f : 0.0f, 2.5f, 0.0f, 0.0f);
    }
    std::vector<float> ages(kParticles), factors(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        ages[size_t(i)] = 4.0f * float(i) / float(kParticles);
        factors[size_t(i)] = float((i * 7919) % 2001) / 1000.0f - 1.0f;
    }
    for (auto _ : state) {
        VintraMath::V4 sum = VintraMath::V4Zero();
        float scalar = 0.0f;
        for (int i = 0; i < kParticles; ++i) {
            const float a = ages[size_t(i)], r = factors[size_t(i)];
            sum = VintraMath::V4Add(sum, colour.Eval(a, r));
            for (const Morvek::fx::TwoKeysWithVariance& e : envelopes)
                scalar += e.Eval(a, r);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(scalar);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleColourAndEnvelopes)->Unit(benchmark::kMicrosecond);

// One emission step that fills 20,000 slots of a bucket: a box emitter under
// a turned and moved matrix, a "vel" spray rule and a "pos" box rule, and
// scalar rules on "rand" and "birth". ns_per_particle is the step's time
// divided by the particles it made.
static void BM_EmitTwentyThousandParticles(benchmark::State& state)
{
    constexpr int kParticles = 20000;
    constexpr float kStep = 1.0f / 30.0f;
    auto* bucket = new Morvek::fx::Bucket;
    auto* box = new Morvek::fx::BoxEmitter;
    box->rate = float(kParticles) / kStep * 1.01f;   // a little more than the bucket holds
    box->totalToEmit = -1;
    box->xform.base = VintraMath::Mat44(VintraMath::V4(0.0f, 2.0f, 0.0f, 0.0f), VintraMath::V4(-2.0f, 0.0f, 0.0f, 0.0f),
                                        VintraMath::V4(0.0f, 0.0f, 2.0f, 0.0f), VintraMath::V4(1.0f, 2.0f, 3.0f, 1.0f));
    const VintraMath::V4 one(1.0f, 1.0f, 1.0f, 0.0f), spread(0.2f, 0.2f, 0.2f, 0.0f);
    box->AddV4Rule(Morvek::fx::Bucket::kVel, Morvek::fx::Emitter::V4AttrCreate::kRandomSprayUp, one, spread, 3.0f, 1.0f);
    box->AddV4Rule(Morvek::fx::Bucket::kPos, Morvek::fx::Emitter::V4AttrCreate::kRandomBox, one, spread, 0.5f, 0.25f);
    box->AddFloatRule(Morvek::fx::Bucket::kRand, -0.5f, 0.5f);
    box->AddFloatRule(Morvek::fx::Bucket::kBirth, 0.0f, 0.1f);
    bucket->AddEmitter(box);
    bucket->Init(kParticles);
    if (!bucket->AllocateArrays()) {
        state.SkipWithError("no particle arrays");
        delete bucket;
        return;
    }
    bucket->Trigger();
    int64_t made = 0;
    for (auto _ : state) {
        bucket->liveCount = 0;
        box->carry = 0.0f;
        box->emitted = 0;
        made += box->Emit(kStep, 1.0f, *bucket);
        benchmark::DoNotOptimize(bucket->pos);
    }
    state.counters["particles"] = double(bucket->liveCount);
    state.counters["ns_per_particle"] = benchmark::Counter(double(made), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete bucket;
}
BENCHMARK(BM_EmitTwentyThousandParticles)->Unit(benchmark::kMicrosecond);

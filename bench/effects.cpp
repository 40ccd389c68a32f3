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
#include "fx/particles/Field.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"

#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"

#include <benchmark/benchmark.h>

#include <ctime>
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

// One frame of the simulation step over 20,000 live particles in one effect:
// four world-space buckets of 5,000, each with a uniform gravity and a drag
// field applied as accelerations and an age eraser that removes 2% of the
// particles per frame (those are made old again after the step, so every
// frame erases as many); the step integrates and gathers the bounds. The
// effect clock stands still between frames. ms_per_frame and
// ns_per_particle are the step's time; a frame slower than the figure first
// measured here by more than 25% fails the run.
static double BenchThreadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

static void BM_SimulateTwentyThousandParticles(benchmark::State& state)
{
    constexpr int kBuckets = 4, kPerBucket = 5000, kOldEvery = 50;   // 1 in 50 erased per frame
    constexpr float kStep = 1.0f / 30.0f, kTime = 1.0f;
    // The first measured figure (thread time, one core, load about 95 on 15 cores): 0.60 ms.
    constexpr double kExpectedMsPerFrame = 0.60;
    Morvek::fx::Effect effect;
    for (int b = 0; b < kBuckets; ++b) {
        auto* bucket = new Morvek::fx::Bucket;
        auto* gravity = new Morvek::fx::UniformVectorField;
        gravity->direction = VintraMath::V4(0.0f, -9.8f, 0.0f, 0.0f);
        gravity->vectorFieldType = Morvek::fx::FieldBase::kAcceleration;
        auto* drag = new Morvek::fx::DragField;
        drag->drag = 0.1f;
        auto* age = new Morvek::fx::Eraser(Morvek::fx::Eraser::kAge);
        age->maxAge = 2.0f;
        bucket->AddField(gravity);
        bucket->AddField(drag);
        bucket->AddEraser(age);
        bucket->flags |= Morvek::fx::BucketSharedData::kWorldSpace;
        bucket->Init(kPerBucket);
        if (!bucket->AllocateArrays()) {
            state.SkipWithError("no particle arrays");
            delete bucket;
            return;
        }
        for (int i = 0; i < kPerBucket; ++i) {
            const float f = float(i) / float(kPerBucket);
            bucket->pos[i] = VintraMath::V4(f * 10.0f, float(b), -f * 5.0f, 1.0f);
            bucket->vel[i] = VintraMath::V4(1.0f - f, 2.0f * f, 0.5f, 0.0f);
            bucket->birth[i] = i % kOldEvery == 0 ? -10.0f : kTime - 0.5f * f;
            bucket->rand[i] = 2.0f * f - 1.0f;
        }
        bucket->liveCount = kPerBucket;
        effect.AddBucket(bucket);
    }
    effect.time = kTime;
    effect.timeStep = kStep;
    int64_t erased = 0;
    double steppingMs = 0.0;   // thread time: steady under a loaded machine
    for (auto _ : state) {
        const double start = BenchThreadMs();
        Morvek::fx::SimulateEffect(effect);
        steppingMs += BenchThreadMs() - start;
        for (int b = 0; b < kBuckets; ++b) {
            Morvek::fx::Bucket* bucket = effect.BucketAt(b);
            erased += kPerBucket - bucket->liveCount;
            for (int i = bucket->liveCount; i < kPerBucket; ++i)
                bucket->birth[i] = -10.0f;   // back in as old particles: erased again next frame
            bucket->liveCount = kPerBucket;
        }
        benchmark::DoNotOptimize(effect.boundsExtents);
    }
    const double frames = double(state.iterations());
    state.counters["erased_per_frame"] = double(erased) / frames;
    state.counters["ms_per_frame"] = benchmark::Counter(frames * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_particle"] = benchmark::Counter(frames * kBuckets * kPerBucket * 1e-9,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const double msPerFrame = steppingMs / frames;
    state.counters["step_ms"] = msPerFrame;
    if (kExpectedMsPerFrame > 0.0 && msPerFrame > 1.25 * kExpectedMsPerFrame)
        state.SkipWithError("the simulation step is more than 25% slower than its first measured figure");
}
BENCHMARK(BM_SimulateTwentyThousandParticles)->Unit(benchmark::kMillisecond);

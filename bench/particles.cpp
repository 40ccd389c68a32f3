// One frame of 20,000 live camera-facing particles on one core: four
// world-space buckets of 5,000 in one effect (one sorted back to front, one
// with per-particle colour and size envelopes, two plain), simulated, sorted
// and submitted into the renderer's dynamic buffer (made 8 MiB so that every
// pass fits) on llvmpipe through SDL's off-screen driver, then the frame's
// batches flushed and reset. simulate_ms, sort_ms and submit_ms split the
// frame (submit_ms includes the submission's own sort of the sorted bucket,
// which sort_ms measures alone); allocations_per_frame counts the heap
// blocks the frame makes. The first frame of a run is neither timed nor
// counted. A frame slower than the figure measured here by more than 25%
// fails the run, and so does any allocation per frame.
#include "bench/BenchMorvekDevice.h"
#include "fx/particles/Bucket.h"
#include "fx/particles/Effect.h"
#include "fx/particles/EffectSubmit.h"
#include "fx/particles/ParticleSort.h"
#include "fx/particles/RenderPass.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kBuckets = 4, kPerBucket = 5000;
constexpr uint32_t kBufferBytes = 8u << 20;

// The device, the render-item pool, a front object, the dynamic buffers and
// a material item that needs no catalog.
struct ParticleBenchSetup {
    Morvek::Device* device = nullptr;
    Morvek::MorvekGfx gfx;
    Morvek::Material material;
    AssetCatalogItem item;

    ParticleBenchSetup()
    {
        Morvek::Device* made = bench_support::CreateBenchMorvekDevice();
        if (!made)
            return;
        Morvek::gpMorvekGfx = &gfx;
        Morvek::InitRenderItemPool();
        if (!Morvek::InitDynamicDraw(kBufferBytes))
            return;
        item.mAssetType = Morvek::kMaterialAssetType;
        item.mData = &material;
        device = made;
    }
};

ParticleBenchSetup& GetParticleBenchSetup()
{
    static ParticleBenchSetup setup;
    return setup;
}

std::atomic<int64_t> gFrameAllocations{0};
void CountAllocation(void*, size_t, jov::GameHeapID, const char*) { ++gFrameAllocations; }
void IgnoreFree(void*) {}

double ParticleBenchMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

void SetEnvelope(Morvek::fx::TwoKeysWithVariance& e, float init, float final)
{
    e.base = VintraMath::V4(0.0f, init, final, 2.0f);
    e.variance = VintraMath::V4(0.0f, 0.1f, 0.1f, 0.0f);
}

void BM_TwentyThousandSpritesFrame(benchmark::State& state)
{
    // The figure measured (thread time, one pinned core, load about 50 on 15
    // cores, warm frames): 5.0 ms a frame (simulate 0.10, sort 0.25, submit
    // 4.6). With the GL driver's threaded dispatch, which the device turns
    // on as the game runs, the submit's vertex bytes go to the dispatch
    // thread's queue in 4 KB pieces, one more copy on this thread, and on one
    // core this thread waits while the dispatch thread drains the queue.
    // Without it (mesa_glthread=false) the frame takes 2.6 ms (simulate
    // 0.10, sort 0.22, submit 2.30), near the 2.1 ms first measured before
    // the dispatch thread; on four cores 3.4 to 3.7 ms with it and 1.75 to
    // 1.86 without.
    constexpr double kExpectedMsPerFrame = 5.0;
    using Morvek::fx::BucketSharedData;
    ParticleBenchSetup& setup = GetParticleBenchSetup();
    if (!setup.device) {
        state.SkipWithError("no device");
        return;
    }
    Morvek::fx::Effect effect;
    for (int b = 0; b < kBuckets; ++b) {
        auto* bucket = new Morvek::fx::Bucket;
        bucket->Init(kPerBucket);
        if (!bucket->AllocateArrays()) {
            delete bucket;
            state.SkipWithError("no particle arrays");
            return;
        }
        bucket->flags = BucketSharedData::kWorldSpace;
        if (b == 1)
            bucket->flags |= uint32_t(Morvek::fx::kSortBackToFront) << BucketSharedData::kSortShift;
        if (b == 2) {
            bucket->flags |= BucketSharedData::kColorPerParticle | BucketSharedData::kScaleEnabled |
                             BucketSharedData::kScalePerParticle;
            SetEnvelope(bucket->scaleX, 0.2f, 0.05f);
            SetEnvelope(bucket->scaleY, 0.2f, 0.05f);
        }
        bucket->color.curve.reserve(2);
        bucket->color.curve.set(0, 0.0f, VintraMath::V4(1.0f, 0.8f, 0.4f, 1.0f));
        bucket->color.curve.set(1, 2.0f, VintraMath::V4(1.0f, 0.4f, 0.1f, 0.0f));
        bucket->SetFlipbookTiles(4, 2, 0, 0);
        for (int i = 0; i < kPerBucket; ++i) {
            const float f = float(i) / float(kPerBucket);
            bucket->pos[i] = VintraMath::V4(f * 10.0f - 5.0f, float(b), 5.0f + 20.0f * f * f, 1.0f);
            bucket->vel[i] = VintraMath::V4(1.0f - f, 2.0f * f, 0.5f, 0.0f);
            bucket->birth[i] = -f;
            bucket->rand[i] = 2.0f * f - 1.0f;
        }
        bucket->liveCount = kPerBucket;
        auto* pass = new Morvek::fx::RenderPass;
        pass->alignment = Morvek::fx::kAlignCamera;
        pass->material = &setup.item;
        pass->bucket = bucket;
        effect.AddBucket(bucket);
        effect.AddRenderPass(pass);
    }
    effect.time = 1.0f;
    effect.timeStep = 0.0f;   // the particles stand still: every frame is the same work
    const VintraMath::Mat44 view;
    const VintraMath::V4 eye(0.0f, 0.0f, 0.0f, 1.0f);
    const jov::AllocObserver counter{CountAllocation, IgnoreFree};
    double simulateMs = 0.0, sortMs = 0.0, submitMs = 0.0;
    int64_t allocations = 0;
    bool warm = false;
    for (auto _ : state) {
        gFrameAllocations = 0;
        if (warm)
            jov::SetAllocObserver(&counter);
        double t = ParticleBenchMs();
        Morvek::fx::SimulateEffect(effect);
        const double simulated = ParticleBenchMs();
        effect.BucketAt(1)->SortParticles(eye, effect.time, effect.BucketAt(1)->pos, effect.BucketAt(1)->birth,
                                          effect.BucketAt(1)->rand);
        const double sorted = ParticleBenchMs();
        Morvek::fx::SubmitEffect(nullptr, effect, view, eye, nullptr);
        Morvek::fx::CollectSubmitResults();
        const double submitted = ParticleBenchMs();
        jov::SetAllocObserver(nullptr);
        // The first frame of a run touches the run's new particle arrays and
        // the dynamic buffer's pages for the first time: it is neither timed
        // nor counted.
        if (warm) {
            simulateMs += simulated - t;
            sortMs += sorted - simulated;
            submitMs += submitted - sorted;
            allocations += gFrameAllocations.load();
        }
        warm = true;
        Morvek::DrawReset();
        setup.gfx.NextFrameId();
        Morvek::ClearSubmittedList();
    }
    // The warm frames; a run of one frame (the library's first estimate of
    // the iterations) has none, and is judged by nothing but the reset.
    const double frames = double(state.iterations()) - 1.0;
    const double per = frames > 0.0 ? 1.0 / frames : 0.0;
    state.counters["simulate_ms"] = simulateMs * per;
    state.counters["sort_ms"] = sortMs * per;
    state.counters["submit_ms"] = submitMs * per;
    const double msPerFrame = (simulateMs + sortMs + submitMs) * per;
    state.counters["frame_ms"] = msPerFrame;
    state.counters["allocations_per_frame"] = double(allocations) * per;
    if (Morvek::GetDrawState().writeOffset != 0)
        state.SkipWithError("the frame's batches were not reset");
    if (frames <= 0.0)
        return;
    if (allocations != 0)
        state.SkipWithError("the frame allocated");
    else if (kExpectedMsPerFrame > 0.0 && msPerFrame > 1.25 * kExpectedMsPerFrame) {
        static char message[128];
        std::snprintf(message, sizeof message,
                      "a frame (%.2f ms: simulate %.2f, sort %.2f, submit %.2f) is more than 25%% slower than its first "
                      "measured figure", msPerFrame, simulateMs * per, sortMs * per, submitMs * per);
        state.SkipWithError(message);
    }
}
BENCHMARK(BM_TwentyThousandSpritesFrame)->Unit(benchmark::kMillisecond);

} // namespace

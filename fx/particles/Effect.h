// One running particle effect: its transform block, clock, bounds and
// colours (the part the simulation and submission read, EffectSharedData),
// the bucket table pairing each particle bucket with the render pass that
// draws it, and the sequencer of timed events (Sequencer.h). Buckets live in
// Bucket.h, render passes in RenderPass.h.
#pragma once

#include "fx/particles/Bucket.h"
#include "fx/particles/EffectAlloc.h"
#include "fx/particles/RenderPass.h"
#include "fx/particles/Sequencer.h"

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cfloat>
#include <cstdint>
#include <vector>

namespace Morvek::fx {

// The data the simulation and the submission read, first in every effect.
class EffectSharedData {
public:
    enum Flag : uint32_t {
        kStopped = 0x1,
        kEndless = 0x2,
        kStopKills = 0x4,
        kActive = 0x8,
        kHasRibbons = 0x20,
        kPrerollOnLoadOnly = 0x40,
        kWasVisible = 0x80,
    };
    struct Buckets {
        Bucket* bucket = nullptr;
        RenderPass* renderPass = nullptr;
    };

    EffectSharedData();
    EffectSharedData(uint32_t asset, const VintraMath::Mat44& placed);   // a started record at a world matrix

    bool Has(uint32_t flag) const { return (flags & flag) != 0; }
    // The placement: base is the offset from the parent matrix, which the
    // effect follows by pointer (null: none). Each setter recomputes world.
    void SetOffset(const VintraMath::Mat44& offset);
    void SetOffsetPos(const VintraMath::Vec4& position);   // identity rotation, the last row as given (w too)
    void SetOffsetAndSetParent(const VintraMath::Mat44& offset, const VintraMath::Mat44* parentMatrix);
    void SetOffsetAndClearParent(const VintraMath::Mat44& offset);
    // world = animated × base (× parent), and its inverse.
    void UpdateWorld();
    // The transform curve at the effect time; world recomputed when the
    // curve gave a matrix or a parent is set.
    void RefreshTransform();

    VintraMath::Mat44 world, inverseWorld, base, animated;
    const VintraMath::Mat44* parent = nullptr;
    XformCurve transformCurve;   // animates the effect (no storage: still)
    float sortBias = 0.0f;
    uint32_t flags = 0;
    float time = 0.0f;
    float timeStep = 0.0f;
    VintraMath::Vec4 boundsCentre{0.0f, 0.0f, 0.0f, 1.0f};
    VintraMath::Vec4 boundsExtents{2.0f, 2.0f, 2.0f, 1.0f};
    VintraMath::Vec4 colorMultiplier{1.0f, 1.0f, 1.0f, 1.0f};
    VintraMath::Vec4 baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    Buckets* buckets = nullptr;
    int bucketCapacity = 0;
    int bucketCount = 0;
    int renderPassCount = 0;
    float randomValue = 0.0f;
    uint32_t assetId = 0;
    float lodValue = 1.0f;
    float lodStartSq = FLT_MAX;
    float lodScale = 1.0f;
    float preroll = 0.0f;
    float prerollTimeStep = 0.1f;
    float timeScale = 1.0f;
    uint32_t exposeXFormCrc = 0;
    int retireFrames = 0;
    uint32_t drawMask[2] = {0xFFFFFFFFu, 0u};
    float cullDistance = 0.0f;          // the definition's camera distance beyond which a trigger is refused; 0 none
    uint64_t lightingGroups = 0xFFFFFFFFull;
    // Named transforms the effect's emitters follow, set by their owner.
    struct ExposedTransform {
        uint32_t nameCrc = 0;
        VintraMath::Mat44 matrix;
    };
    std::vector<ExposedTransform> exposedTransforms;
};

class Effect : public EffectSharedData {
public:
    MORVEK_FX_ALIGNED_NEW

    Effect();
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Building (import): the table takes ownership of buckets and passes.
    void AddBucket(Bucket* bucket);
    void AddRenderPass(RenderPass* pass);
    void SetPreroll(float seconds, float step);   // seconds at least 0, step at least 0.1
    void FinishSetup();

    bool AllocateParticles();
    void FreeParticles();
    void Trigger();
    void Stop();
    void Kill();
    void PreRoll(float duration, float step);
    void Advance(float dt);
    void UpdateAlive();
    void HideModelInstances();

    Bucket* BucketAt(int i) const { return buckets[i].bucket; }
    RenderPass* PassAt(int i) const { return buckets[i].renderPass; }

    Sequencer sequencer;
    SequencerIterator sequencerIterator;
    // The emitters, erasers and fields an import built, owned here (its
    // buckets only list them, so one object may serve several buckets).
    std::vector<Emitter*> ownedEmitters;
    std::vector<Eraser*> ownedErasers;
    std::vector<FieldBase*> ownedFields;
    void* ownerRen = nullptr;
    uint32_t ownerWord = 0;

private:
    void GrowTable(int needed);
};

// The simulation step of one effect: its transform, then per bucket the
// fields (when the bucket applies them here), the erasers, the integration
// and the bounds; last the effect's bounds. The bounds-only step updates the
// transform and recomputes the bounds from the particles where they stand.
void SimulateEffect(EffectSharedData& effect);
void UpdateEffectBBox(EffectSharedData& effect);
// One bucket: fields, erasers, integration by the step in world scale (a
// world-space bucket) or under the effect's world matrix (a local one);
// the world-space box of its particles grown by the extent.
void SimulateBucket(BucketSharedData& bucket, float step, float time, const VintraMath::V4& worldScale,
                    VintraMath::V4& boundsMin, VintraMath::V4& boundsMax, const VintraMath::V4& extent,
                    const VintraMath::Mat44& world);
// The radius a particle's sprite may reach around it, in world units.
VintraMath::V4 BucketExtent(const BucketSharedData& bucket, float largestWorldScale);
// The lengths of the world matrix's three axis rows (0 for a zero row), the
// first repeated in w.
VintraMath::V4 WorldScale(const VintraMath::Mat44& world);

// The view test, a task program the react dispatch runs in place on the
// main thread. Buffers: 0 the chunk's effects, 1 the culled and 2 the
// visible output, 18 the view's frustum matrix, 26 its eye, 27 the chunk
// record {effects, culled count, visible count}; parameter 0 the mode. The
// visible list gets the effects of the chunk, in order, that are active,
// have a level of detail above 0 and whose box reaches inside every plane
// of the frustum. Mode 1 culls nothing into the culled list; mode 0 puts
// there the endless effects out of view (the others in view or not endless
// go to the visible list).
struct ReactEffectTask : jov::TaskProgram<ReactEffectTask> {
    static constexpr const char* kTaskName = "ReactEffectTask";
    static void Main(uintptr_t* parameters);
};

} // namespace Morvek::fx

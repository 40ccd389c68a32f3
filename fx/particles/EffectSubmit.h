// The draw side of the particle effects: each visible effect's buckets are
// sorted and turned, pass by pass, into one immediate-mode batch of aligned
// sprites (two triangles a particle) or into the transforms and colours of
// one model instance per particle; ribbon buckets add a strip of tapering
// quads behind each particle.
//
// Four submit slots carry a submission from its set-up to its collection: a
// sprite submission keeps its batch open until CollectSubmitResults merges
// the kernel's box into the batch and closes it. The kernel runs in place on
// the main thread unless the manager's task switch asks for the task form.
#pragma once

#include "fx/particles/EffectCurves.h"

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/V4.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek::fx {

class Bucket;
class BucketSharedData;
class Effect;
class EffectSharedData;
class Eraser;
class RenderPass;

constexpr int32_t kSubmitSlots = 4;
constexpr uint32_t kParticleVertexBytes = 384;      // the dynamic buffer's bytes per drawable particle
constexpr uint32_t kSubmitStagingBytes = 4096;
constexpr int32_t kSubmitSlotWaits = 64;            // attempts on four busy slots before a pass is skipped

// Vertex-format flags of the sprite batches.
constexpr uint32_t kSpriteFormat = 0x0E;            // position, colour, texture coordinate 0
constexpr uint32_t kSpriteNormalFormat = 0xE01;     // normal, tangent, binormal, texture coordinate 1
constexpr uint32_t kSpriteSliceFormat = 0x1000;     // texture coordinate 2
constexpr uint32_t kReflectionBatchFlags = 0x50;

struct alignas(16) SubmitEffectResult {
    VintraMath::V4 boxMin;
    VintraMath::V4 boxMax;
    bool done = false;
};

struct alignas(16) SubmitEffectParams {
    VintraMath::Mat44 cameraBasis;       // rows 0 – 2 read
    VintraMath::V4 cameraPos;            // world space
    SubmitEffectResult* result = nullptr;
    const EffectSharedData* effect = nullptr;
    BucketSharedData* bucket = nullptr;
    RenderPass* renderPass = nullptr;
    const Eraser* ageEraser = nullptr;
    uint8_t* vertices = nullptr;         // sprite passes: the batch's vertex memory
    uint32_t batch = 0;                  // sprite passes: the open batch (1-based)
    int32_t stride = 0;
    int32_t count = 0;                   // particles drawn, in draw order
    bool modelMode = false;
    bool animatedFlipbook = false;
    bool rotationPerParticle = false;
    bool sizePerParticle = false;
    bool randomTextureFlip = false;
    bool busy = false;
};

struct SubmitSlot {
    SubmitEffectParams params;
    SubmitEffectResult result;
};
SubmitSlot& GetSubmitSlot(int32_t slot);   // 0 … 3

// The kernel: one pass of one bucket into its batch's vertices (and the
// result box) or into its model instances. Nothing fails.
struct SubmitEffectTask : jov::TaskProgram<SubmitEffectTask> {
    static constexpr const char* kTaskName = "SubmitEffectTask";
    static void Execute(SubmitEffectParams& params);
    static void Main(uintptr_t* parameters);   // the task form: the block in buffer 0, the result in buffer 1
};

// The manager's task switch: false, so every kernel runs in place.
bool& SubmitTaskSwitch();
int32_t FindFreeSubmitSlot();      // the first slot not busy, or −1
void CollectSubmitResults();       // every done sprite submission: box merged, batch closed, slot freed
void QueueSubmitEffectTask(SubmitEffectParams& params);

// The most particles one pass draws: the dynamic buffer's size / 384, fixed
// at the first submission that finds the buffer made.
int32_t SubmitParticleCap();
void ResetSubmitParticleCap();     // the next submission computes it again

// Every pass of the effect (pass i draws table entry i).
void SubmitEffect(void* context, Effect& effect, const VintraMath::Mat44& view, const VintraMath::V4& cameraPos,
                  const VintraMath::Mat44* frustum);
// One bucket and pass: sorted, batch opened, kernel run; a pass that cannot
// be drawn this frame is skipped.
void SubmitBucketPass(EffectSharedData& effect, RenderPass& pass, Bucket& bucket, int32_t passIndex,
                      const VintraMath::Mat44& view, const VintraMath::V4& cameraPos);

// The ribbons of one bucket: one "ParticleRibbon" batch of one quad per
// segment, sized from the bucket's segment total; nothing when the buffer
// cannot take it. Row 2 is the camera's viewing axis.
void DrawParticleRibbons(void* context, const BucketSharedData& bucket, AssetCatalogItem* material,
                         const VintraMath::V4& cameraRow0, const VintraMath::V4& cameraRow1,
                         const VintraMath::V4& cameraRow2, const VintraMath::V4& colour, float taper, float width,
                         float sortBias);

// The envelope's integrated value at time tau for random factor r: the
// integral of a rate running from initValue to finalValue over finalTime,
// then held for at most finalTime more, plus the offset; clamped.
float EnvelopeIntegrated(const TwoKeysWithVariance& envelope, float r, float tau);
// Sine and cosine by the fixed Taylor polynomials after reduction to [−π, π).
void SubmitSinCos(float angle, float& s, float& c);

} // namespace Morvek::fx

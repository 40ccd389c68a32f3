/*
 * Builds, places, runs and ends one particle effect, and sorts a chunk of effects by whether they
 * are in view. An effect is filled through AddBucket and AddRenderPass, then FinishSetup pairs the
 * entries and derives the flags that Stop and the view test read. Trigger resets the state and may
 * run it ahead. One step is Advance, SimulateEffect and UpdateAlive, in that order, as PreRoll
 * shows: emission first, then motion and erasure, then re-emission and the check whether anything
 * is left. The buckets do the particle work; this code passes them the shared clock and world
 * matrix.
 */
#include "fx/particles/Effect.h"

#include "fx/effects/EffectSystems.h"
#include "fx/particles/Emitter.h"
#include "fx/particles/Eraser.h"
#include "fx/particles/Field.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Morvek::fx {

EffectSharedData::EffectSharedData() = default;

EffectSharedData::EffectSharedData(uint32_t asset, const VintraMath::Mat44& placed) : world(placed), base(placed), assetId(asset)
{
    // The world matrix is taken as given rather than composed, so only its inverse is worked out
    // here.
    if (!VintraMath::Mat44InvertAffine(&inverseWorld.m[0][0], &world.m[0][0]))
        inverseWorld = VintraMath::Mat44::Identity();
}

void EffectSharedData::SetOffset(const VintraMath::Mat44& offset)
{
    // An existing parent stays in force; only the offset from it changes.
    base = offset;
    UpdateWorld();
}

void EffectSharedData::SetOffsetPos(const VintraMath::Vec4& position)
{
    base = VintraMath::Mat44::Identity();
    base.m[3][0] = position.x;
    base.m[3][1] = position.y;
    base.m[3][2] = position.z;
    base.m[3][3] = position.w;
    UpdateWorld();
}

void EffectSharedData::SetOffsetAndSetParent(const VintraMath::Mat44& offset, const VintraMath::Mat44* parentMatrix)
{
    base = offset;
    // Only the address is kept and it is read again at each refresh, so the matrix must outlive
    // its use here or be cleared through SetOffsetAndClearParent.
    parent = parentMatrix;
    UpdateWorld();
}

void EffectSharedData::SetOffsetAndClearParent(const VintraMath::Mat44& offset)
{
    base = offset;
    parent = nullptr;
    UpdateWorld();
}

void EffectSharedData::RefreshTransform()
{
    // Eval stands first so that it runs even when a parent is set; the other way round, a parented
    // effect would never update its animated matrix. A parent forces the recompute because its
    // matrix can change behind the pointer without notice.
    if (transformCurve.Eval(animated, time) || parent)
        UpdateWorld();
}

void EffectSharedData::UpdateWorld()
{
    VintraMath::Mat44Mul(&world.m[0][0], &animated.m[0][0], &base.m[0][0]);
    // The output is also the first operand, so this relies on Mat44Mul accepting the same matrix
    // for both.
    if (parent)
        VintraMath::Mat44Mul(&world.m[0][0], &world.m[0][0], &parent->m[0][0]);
    // A matrix without an inverse, such as one with a zero scale, gives identity, so inverseWorld
    // never keeps a value from an earlier placement.
    if (!VintraMath::Mat44InvertAffine(&inverseWorld.m[0][0], &world.m[0][0]))
        inverseWorld = VintraMath::Mat44::Identity();
}

Effect::Effect() { randomValue = VintraMath::RandomRange(-1.0f, 1.0f); }

Effect::~Effect()
{
    retireFrames = -1;
    if (buckets) {
        // Passes and buckets share the table but have separate counts, so each kind is walked by
        // its own.
        for (int i = 0; i < renderPassCount; ++i)
            delete buckets[i].renderPass;
        for (int i = 0; i < bucketCount; ++i)
            delete buckets[i].bucket;
        jov_free(buckets);
        buckets = nullptr;
    }
    for (Eraser* eraser : ownedErasers)
        delete eraser;
    for (Emitter* emitter : ownedEmitters)
        delete emitter;
    for (FieldBase* field : ownedFields)
        delete field;
}

// Grows to exactly the size asked for and never shrinks. Buckets and passes fill the same entries
// independently: with two buckets and one pass, a second pass fits in entry 1 without growth.
void Effect::GrowTable(int needed)
{
    if (needed <= bucketCapacity)
        return;
    auto* table = static_cast<Buckets*>(jov_alloc_heap(16, sizeof(Buckets) * size_t(needed), jov_current_heap(), "", "", 0));
    // New entries start with both pointers null, so a bucket without a pass, or the reverse, can
    // be told apart.
    for (int i = 0; i < needed; ++i)
        new (&table[i]) Buckets(i < bucketCapacity ? buckets[i] : Buckets{});
    jov_free(buckets);
    buckets = table;
    bucketCapacity = needed;
}

void Effect::AddBucket(Bucket* bucket)
{
    GrowTable(bucketCount + 1);
    buckets[bucketCount++].bucket = bucket;
}

void Effect::AddRenderPass(RenderPass* pass)
{
    GrowTable(renderPassCount + 1);
    buckets[renderPassCount++].renderPass = pass;
}

void Effect::SetPreroll(float seconds, float step)
{
    preroll = std::max(seconds, 0.0f);
    prerollTimeStep = std::max(step, 0.1f);
}

// Needs all buckets and passes added beforehand, since pairing and flags are worked out once from
// the whole table.
void Effect::FinishSetup()
{
    sequencerIterator.Init(sequencer, 0.0f);
    time = 0.0f;
    // Entry i pairs pass i with the bucket it draws.
    for (int i = 0; i < renderPassCount; ++i) {
        Bucket* wanted = buckets[i].renderPass->bucket;
        if (!wanted || buckets[i].bucket == wanted)
            continue;
        // The search starts after i, so pairs already settled are never disturbed. With buckets A,
        // B and passes wanting B, A, the swap at entry 0 gives B, A and entry 1 already matches. A
        // bucket wanted by two passes stays with the earlier one.
        for (int j = i + 1; j < bucketCount; ++j)
            if (buckets[j].bucket == wanted) {
                std::swap(buckets[i].bucket, buckets[j].bucket);
                break;
            }
    }
    // Velocity, axis and centre sprites size each particle; axis sprites turn each too.
    for (int i = 0; i < renderPassCount; ++i) {
        const RenderPass* pass = buckets[i].renderPass;
        if (!pass->bucket)
            continue;
        if (pass->alignment == kAlignVelocity || pass->alignment == kAlignAxis || pass->alignment == kAlignCenter)
            pass->bucket->flags |= BucketSharedData::kScalePerParticle;
        if (pass->alignment == kAlignAxis)
            pass->bucket->flags |= BucketSharedData::kRotPerParticle;
    }
    bool lacksEraser = false, endlessEmitter = false;
    for (int i = 0; i < bucketCount; ++i) {
        lacksEraser = lacksEraser || buckets[i].bucket->LacksAgeEraser();
        endlessEmitter = endlessEmitter || buckets[i].bucket->HasEndlessEmitter();
    }
    // Both flags are derived afresh. One bucket without an age eraser sets both, so Stop becomes
    // Kill; an endless emitter alone sets only kEndless, and Stop then lets the living particles
    // run out.
    flags &= ~(kStopKills | kEndless);
    if (lacksEraser)
        flags |= kStopKills;
    if (lacksEraser || endlessEmitter)
        flags |= kEndless;
}

bool Effect::AllocateParticles()
{
    bool all = true;
    // The call stands before "&& all" so that every bucket gets its attempt even after another has
    // failed.
    for (int i = 0; i < bucketCount; ++i)
        all = buckets[i].bucket->AllocateArrays() && all;
    return all;
}

void Effect::FreeParticles()
{
    for (int i = 0; i < bucketCount; ++i)
        buckets[i].bucket->FreeArrays();
}

void Effect::Trigger()
{
    flags &= ~kStopped;
    colorMultiplier = VintraMath::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    randomValue = VintraMath::RandomRange(-1.0f, 1.0f);
    time = 0.0f;
    transformCurve.Trigger();
    UpdateWorld();
    for (int i = 0; i < bucketCount; ++i) {
        Bucket* bucket = buckets[i].bucket;
        bucket->Trigger();
        // Fields and erasers of a world-space bucket follow the effect unless told not to.
        const bool worldSpace = (bucket->flags & BucketSharedData::kWorldSpace) != 0;
        for (int32_t f = 0; f < bucket->fields.Count(); ++f) {
            FieldBase* field = bucket->FieldAt(f);
            // The address of the effect's own world matrix is handed over, so later moves are seen
            // without setting it again. Null is set explicitly to drop a parent from an earlier
            // trigger.
            field->SetParentXform(worldSpace && !field->ignoreParent ? &world : nullptr);
        }
        for (int32_t e = 0; e < bucket->erasers.Count(); ++e) {
            Eraser* eraser = bucket->EraserAt(e);
            eraser->SetParentXform(worldSpace && !eraser->ignoreParent ? &world : nullptr);
        }
    }
    ownerRen = nullptr;
    ownerWord = 0;
    sequencerIterator.Init(sequencer, 0.0f);
    // This comes after the resets because the preroll runs full steps that use the transform, the
    // parents and the sequencer prepared above.
    if (!(Has(kPrerollOnLoadOnly) && Manager::LoadWindow() == 0))
        PreRoll(preroll, prerollTimeStep);
    // With a preroll of 0 no step has run, so nothing else has set this flag yet.
    flags |= kActive;
}

void Effect::Stop()
{
    if (Has(kStopped))
        return;
    if (Has(kStopKills)) {
        Kill();
        return;
    }
    // kActive is left set, so the remaining particles keep being simulated until UpdateAlive finds
    // nothing left and calls Kill.
    flags |= kStopped;
    for (int i = 0; i < bucketCount; ++i)
        buckets[i].bucket->StopEmitters();
    HideModelInstances();
    sequencerIterator.Stop();
}

void Effect::Kill()
{
    flags |= kStopped;
    for (int i = 0; i < bucketCount; ++i)
        buckets[i].bucket->Kill();
    HideModelInstances();
    sequencerIterator.Stop();
    flags &= ~kActive;
}

void Effect::PreRoll(float duration, float step)
{
    while (duration > 0.0f) {
        Advance(step);
        SimulateEffect(*this);
        UpdateAlive();
        duration -= step;
    }
}

void Effect::Advance(float dt)
{
    flags |= kActive;
    timeStep = dt * timeScale;
    // The clock moves before the early return, so steps too small to emit anything still add up in
    // time.
    time += timeStep;
    if (timeStep < 0.00001f)
        return;
    sequencerIterator.Update(this, time);
    for (int i = 0; i < bucketCount; ++i)
        buckets[i].bucket->Update(timeStep, time);
}

void Effect::UpdateAlive()
{
    // Re-emitters run for all buckets before any is tested, because one bucket's particles can
    // spawn into another that would otherwise look empty.
    for (int i = 0; i < bucketCount; ++i)
        buckets[i].bucket->RunReEmitters(timeStep, time);
    for (int i = 0; i < bucketCount; ++i) {
        const Bucket* bucket = buckets[i].bucket;
        if (bucket->HasLiveParticles() || bucket->CanStillEmit()) {
            flags |= kActive;
            return;
        }
    }
    if (sequencerIterator.HasKeysLeft()) {
        flags |= kActive;
        return;
    }
    Kill();
}

void Effect::HideModelInstances()
{
    for (int i = 0; i < renderPassCount; ++i)
        buckets[i].renderPass->HideInstances();
}

void ReactEffectTask::Main(uintptr_t* parameters)
{
    const jov::Task::Context* task = jov::Task::CurrentContext();
    if (!task)
        return;
    Effect* const* effects = reinterpret_cast<Effect* const*>(task->slots[0].work);
    auto** culled = reinterpret_cast<Effect**>(task->slots[1].work);
    auto** visible = reinterpret_cast<Effect**>(task->slots[2].work);
    const auto* frustum = reinterpret_cast<const float*>(task->slots[18].work);
    auto* record = reinterpret_cast<uint32_t*>(task->slots[27].work);
    if (!effects || !culled || !visible || !frustum || !record)
        return;
    const int mode = int(parameters[0]);
    // Planes z, w - z, w + x, w - x, w - y, w + y from the matrix's columns.
    float planes[6][4];
    for (int r = 0; r < 4; ++r) {
        const float* row = frustum + 4 * r;
        const float x = row[0], y = row[1], z = row[2], w = row[3];
        planes[0][r] = z;
        planes[1][r] = w - z;
        planes[2][r] = w + x;
        planes[3][r] = w - x;
        planes[4][r] = w - y;
        planes[5][r] = w + y;
    }
    uint32_t shown = 0, hidden = 0;
    // record[0] is the input count; each output list needs room for that many entries, as all of
    // them may land in the same one.
    for (uint32_t i = 0; i < record[0]; ++i) {
        Effect* effect = effects[i];
        // Written as a negated comparison so that a NaN level of detail is skipped too.
        if (!effect->Has(EffectSharedData::kActive) || !(effect->lodValue > 0.0f))
            continue;
        const VintraMath::Vec4& c = effect->boundsCentre;
        const VintraMath::Vec4& e = effect->boundsExtents;
        bool inView = true;
        for (const float* p : planes) {
            // The box corner farthest along the plane's normal.
            const float fx = c.x + (p[0] >= 0.0f ? e.x : -e.x);
            const float fy = c.y + (p[1] >= 0.0f ? e.y : -e.y);
            const float fz = c.z + (p[2] >= 0.0f ? e.z : -e.z);
            // If even the farthest corner is behind the plane, the whole box is. For normal (-1,
            // 0, 0) and offset 4, a box at x 5 with extent 2 is tested at x 3, giving 1, and
            // passes; at x 7 it is tested at 5, giving -1, and is out. A box outside the frustum
            // but not wholly behind any single plane still counts as in view.
            if (fx * p[0] + fy * p[1] + fz * p[2] + p[3] < 0.0f) {
                inView = false;
                break;
            }
        }
        // In mode 0 every effect that reaches this point lands in exactly one list; in other modes
        // one out of view lands in neither.
        if (mode == 0 && !inView && effect->Has(EffectSharedData::kEndless))
            culled[hidden++] = effect;
        else if (inView || mode == 0)
            visible[shown++] = effect;
    }
    record[1] = hidden;
    record[2] = shown;
}

} // namespace Morvek::fx

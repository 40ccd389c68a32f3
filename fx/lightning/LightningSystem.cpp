/*
 * Grows, animates and retires branching lightning bolts taken from fixed pools, and leaves a
 * sorted table of them for drawing. Definitions are registered by key from library lists; an
 * effect spawned from one has target slots, and each frame UpdateAll moves those slots, then
 * updates the effect's tree of sparks from parent to child, since a child starts at a point of its
 * parent. Surviving sparks are grouped into batches by definition. Pools, registry, frustum planes
 * and frame tables are shared module state, so the pools must exist before an update does
 * anything, and vertices last only until the next UpdateAll.
 */
#include "fx/lightning/LightningSystem.h"

#include "fx/effects/EffectSystems.h"

#include "JovTech/Core/LibJOV/GetLine.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <strings.h>

namespace Morvek::fx {

// The extension is compared without regard to case and added only where it is missing, so "storm"
// and "storm.lightningdef" give the same key. A null name hashes as the bare extension, and text
// past 1024 characters is cut.
uint32_t StringToLightningDefName(const char* name)
{
    static constexpr const char* kExtension = ".lightningdef";
    static constexpr size_t kMaxName = 1024;
    char text[kMaxName + 1];
    std::snprintf(text, sizeof text, "%s", name ? name : "");
    const size_t length = std::strlen(text), extension = std::strlen(kExtension);
    if (length < extension || strcasecmp(text + length - extension, kExtension) != 0)
        std::snprintf(text + length, sizeof text - length, "%s", kExtension);
    return NameCrc(text);
}

} // namespace Morvek::fx

namespace Morvek::fx::Lightning {

using VintraMath::V4;

namespace {

// --- module state ----------------------------------------------------------

SparkGlobals* gGlobals = nullptr;
// Owns the definitions. Shutdown deletes them, so a pointer handed out by GetSparkEffectDef must
// not be kept past it.
std::map<uint32_t, SparkEffectDef*> gRegistry;
// Zero means that no default is chosen yet; the next definition registered then takes the place.
uint32_t gDefaultKey = 0;
std::set<uint32_t> gListsReading;          // library lists being read, against include cycles
float gFrameDt = 0.0f;
V4 gPlanes[6];                             // inside: every signed distance negative
// One entry per pooled spark is enough, because a spark enters at most once a frame and a dying
// one does not enter.
Spark* gSparkTable[SparkGlobals::kSparks];
int32_t gSparkTableCount = 0;
constexpr int kMaxBatches = 24;
SparkBatch gBatches[kMaxBatches];
int32_t gBatchCount = 0;
int32_t gNextMarkerId = 0;

// --- small vector helpers on x, y, z -----------------------------------------

V4 SysAdd(const V4& a, const V4& b) { return V4(a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]); }
V4 SysSub3(const V4& a, const V4& b) { return V4(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0.0f); }
V4 SysScale3(const V4& a, float s) { return V4(a[0] * s, a[1] * s, a[2] * s, 0.0f); }
float SysDot3(const V4& a, const V4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float SysLength3(const V4& a)
{
    const float q = SysDot3(a, a);
    return q > 0.0f ? std::sqrt(q) : 0.0f;
}
float SysLerp(const range<float>& r, float t) { return r.minimum + (r.maximum - r.minimum) * t; }
float SysClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The flag outlives the frame, so an exhausted pool is reported once and not at every failed
// request.
void ReportOnce(bool& reported, const char* text)
{
    if (reported)
        return;
    reported = true;
    Trace(0, "%s", text);
}

// Makes no null test, so it may be called only once LightningSystemInitialize has made the pools.
SparkGlobals& G() { return *gGlobals; }

// --- the noise table -----------------------------------------------------------

void CalcRecursive(LCG& lcg, V4* row, int32_t n, int32_t lo, int32_t hi, const float* h, const float* offset)
{
    // Midpoint displacement with random split points. Both ends of the span must already hold
    // values; the new entry is their interpolation plus a random offset. The left part is handled
    // by recursion and the right part by moving lo, which keeps the call depth down.
    while (hi - lo > 1) {
        const int32_t d = lcg.RandomInteger(lo + 1, hi - 1);
        // The factor 1.442695 turns the natural logarithm into base 2, so e measures the span
        // against the whole row and short spans get small offsets. At e = -2 with a zero offset,
        // an h of 0.5 gives an amplitude of 0.5 squared, 0.25. The cap at zero keeps the amplitude
        // from passing 1 for an h below 1.
        const float e = std::log(2.0f * std::sqrt(float(hi - d) * float(d - lo)) / float(n)) * 1.442695f;
        float amplitude[4], r[4];
        for (int j = 0; j < 4; ++j)
            amplitude[j] = std::pow(h[j], -std::min(e + offset[j], 0.0f));
        for (float& value : r)
            value = lcg.RandomFloat(-1.0f, 1.0f);
        const float t = float(d - lo) / float(hi - lo);
        float out[4];
        for (int j = 0; j < 4; ++j)
            out[j] = row[lo][j] + (row[hi][j] - row[lo][j]) * t + amplitude[j] * r[j];
        row[d] = V4(out[0], out[1], out[2], out[3]);
        CalcRecursive(lcg, row, n, lo, d, h, offset);
        lo = d;
    }
}

// Pins the first and last entries to zero before filling in between. A seed of zero takes one from
// the shared generator instead; BuildNoiseTable passes k + 1, so its rows do not depend on that
// generator's state.
void CalcInternal(V4* row, int32_t n, int32_t seed, const float* h, const float* offset)
{
    LCG lcg(seed != 0 ? seed : SharedLCG().Next());
    row[0] = V4(0, 0, 0, 0);
    row[n - 1] = V4(0, 0, 0, 0);
    CalcRecursive(lcg, row, n, 0, n - 1, h, offset);
}

// --- effects and sparks --------------------------------------------------------

bool IsContinuation(const Spark& s) { return s.parent && s.parent->definition == s.definition; }

// The parent's vertex the spark starts at; null when the index is outside this frame's points.
const Spark::Vertex* ParentPoint(const Spark& s)
{
    const Spark* p = s.parent;
    if (!p || !p->vertices || s.parentPointIndex < 0 || s.parentPointIndex >= p->vertexCount)
        return nullptr;
    return &p->vertices[s.parentPointIndex];
}

// The fade of a life of c seconds fading over its last d, at the age; with
// the expiry through `expired`.
float LifeFade(float lifetime, float fadeTime, float age, bool flicker, bool* expired)
{
    // The fade is limited to the lifetime, so it cannot begin before birth. With a lifetime of 2,
    // a fade time of 0.5 and an age of 1.75, the result is 0.25 / 0.5 = 0.5. Without a fade time
    // the value stays 1 until expiry.
    const float c = std::max(lifetime, 0.0f);
    const float d = std::min(fadeTime, c);
    float fade = d <= 0.0f ? 1.0f : SysClamp((c - age) / d, 0.0f, 1.0f);
    if (flicker)
        fade = Flicker(fade);
    *expired = c < age;
    return fade;
}

// Must run before the effect's sparks, which read their ends from these positions. A slot ends
// when its age passes its lifetime or when the watched value no longer equals the expected one.
// Both source and watch are read through pointers every frame, so what they point at has to
// outlive the active slot. Slot 0 is where the effect starts; the others are targets.
void UpdateMarkers(SparkEffect& e)
{
    const int32_t frame = G().frameCounter;
    int32_t activeTargets = 0;
    for (int32_t i = 0; i < e.targetsInUse; ++i) {
        TargetSlot& slot = e.targets[i];
        if (!slot.active)
            continue;
        if (slot.lifetime < slot.age || (slot.watch && *slot.watch != slot.expected)) {
            slot.active = 0;
            continue;
        }
        slot.position = slot.source ? SysAdd(slot.anchor, *slot.source) : slot.anchor;
        slot.age += gFrameDt;
        slot.lastUpdateFrame = frame;
        if (i >= 1)
            ++activeTargets;
    }
    e.activeTargets = e.targets[0].active ? 0 : activeTargets;
}

// Endpoints, frame and visibility of this frame.
void UpdateFrame(Spark& s)
{
    const SparkEffect& e = *s.effect;
    const SparkDef& def = *s.definition;
    float b = 0.0f;
    if (!s.parent) {
        const V4& p = e.targets[0].position;
        s.start = V4(p[0], p[1], p[2], 0.0f);
    } else if (const Spark::Vertex* v = ParentPoint(s)) {
        s.start = v->position;
        // How far along the parent the branch sits. It divides by the count and not by the last
        // index, so it stays below 1 and a branch at the last point keeps some length.
        b = s.parent->vertexCount > 0 ? float(s.parentPointIndex) / float(s.parent->vertexCount) : 0.0f;
    } else {
        s.start = s.parent->start;
    }
    if (s.targetSlot >= 0) {
        const V4& p = e.targets[s.targetSlot].position;
        s.end = V4(p[0], p[1], p[2], 0.0f);
    } else if (s.parent) {
        // Branches get shorter towards the parent's tip unless the definition asks for a constant
        // length. At point 12 of 16, f is 0.25; with a parent 20 long, a branch length of 0.5 and
        // a scale of 1, the branch is 0.25 * 0.5 * 20 = 2.5 long.
        const float f = def.mBranchLengthTransitionConst ? 1.0f : 1.0f - b;
        const float scale = e.definition ? e.definition->mBranchLengthScale : 1.0f;
        const float lambda = f * SysLerp(def.mBranchLength, s.random[6]) * s.parent->length * scale;
        // The random numbers were drawn once in SparkDef::Spawn, so the branch keeps its direction
        // relative to the parent's frame while the parent moves.
        const V4 u = s.parent->orientation.ZThetaPhi(s.random[4], SysLerp(def.mBranchAngle, s.random[5]));
        // A start copied from a parent vertex has the running distance in w, which must not get
        // into the end point.
        s.end = SysAdd(V4(s.start[0], s.start[1], s.start[2], 0.0f), SysScale3(u, lambda));
    } else {
        s.end = V4(s.start[0], s.start[1], s.start[2], 0.0f);
    }
    const V4 d = SysSub3(s.end, s.start);
    s.length = SysLength3(d);
    if (!s.parent)
        s.orientation.ConstructFromZ(d);
    else
        s.orientation = s.parent->orientation.ConstructFromZBasis(d);

    const V4 centre((s.start[0] + s.end[0]) * 0.5f, (s.start[1] + s.end[1]) * 0.5f, (s.start[2] + s.end[2]) * 0.5f, 1.0f);
    const float radius = s.length * 0.5f;
    bool visible = true;
    for (const V4& plane : gPlanes) {
        // Tests the sphere around the midpoint with half the length as radius. For a bolt 10 long,
        // a midpoint 3 outside a plane still passes and one 5 outside does not. The negated form
        // also counts a distance that is not a number as outside.
        if (!(SysDot3(plane, centre) + plane[3] < radius)) {
            visible = false;
            break;
        }
    }
    if (visible)
        s.flags |= Spark::kFlagVisible;
    // A bolt this short has no usable direction, so the frame built above is replaced by the
    // default matrix. This has to come last, since the branches read the parent's orientation.
    if (s.length < 0.001f)
        s.orientation = mat3x3();
}

void BuildPoints(Spark& s)
{
    // UpdateSpark retires a spark without points, so a bolt that leaves the view ends together
    // with its children.
    if (!(s.flags & Spark::kFlagVisible)) {
        s.vertexCount = 0;
        return;
    }
    SparkGlobals& g = G();
    const SparkDef& def = *s.definition;
    const SparkEffectDef* effectDef = s.effect->definition;
    const V4 d = SysSub3(s.end, s.start);
    // The number of points is settled at the first update, which Spawn marks with -1, and then
    // kept for life. The noise state holds the same count, so the two have to stay in step.
    if (s.lastUpdateFrame == -1) {
        float rho = def.mMinSegmentsPerWorldUnit * (effectDef ? effectDef->mSegsPerWorldUnitScale : 1.0f);
        // The distance is taken from the eye to the nearest spot on the straight line between the
        // ends. The clamp keeps that spot on the bolt, and a bolt of zero length uses its start.
        const V4& eye = LevelOfDetailEye();
        const float dd = SysDot3(d, d);
        const float t = dd > 0.0f ? SysClamp(SysDot3(SysSub3(eye, s.start), d) / dd, 0.0f, 1.0f) : 0.0f;
        const V4 closest = SysAdd(V4(s.start[0], s.start[1], s.start[2], 0.0f), SysScale3(d, t));
        const float distance = SysLength3(SysSub3(eye, closest));
        // Caps the segments per unit by distance: at 320 units no more than 2, and never more than
        // 640. When the cap applies and leaves under three segments, a free branch is dropped,
        // while a bolt with a target is kept at the lower density.
        const float rhoMax = 640.0f / std::max(distance, 1.0f);
        if (rho > rhoMax) {
            if (rhoMax * s.length >= 3.0f || s.targetSlot >= 0) {
                rho = rhoMax;
            } else {
                s.vertexCount = 0;
                return;
            }
        }
        // Rounds down to a multiple of four with a minimum of four points. A length of 10 at 2
        // segments per unit gives 20 + 1 = 21, hence 20 points.
        int32_t n = int32_t(std::ceil(s.length * rho) + 1.0f) & ~3;
        n = n <= 3 ? 4 : std::min(n, g.maxPointsPerSpark);
        s.vertexCount = n;
        const SparkDef::NoiseDef* layers[2] = {&def.mDisplacement1, &def.mDisplacement2};
        for (int l = 0; l < 2; ++l) {
            s.noise[l].definition = layers[l];
            s.noise[l].sampleCount = n;
            s.noise[l].timeStep = 0;
            s.noise[l].phase = 0.0f;
            s.noise[l].seed = SharedLCG().Next() - 1;
        }
    }
    const int32_t n = s.vertexCount;
    if (n <= 0)
        return;
    int32_t count = n;
    // The points are reserved anew each frame, because UpdateAll rewinds the vertex pool; last
    // frame's pointer may already cover another spark's points.
    Spark::Vertex* points = g.ReserveVertices(&count);
    if (!points) {
        ReportOnce(GetLightningTrace().verticesReported, "Failed to reserve spark vertices!");
        s.vertexCount = 0;
        return;
    }
    auto* a = static_cast<V4*>(g.AllocScratch(n, sizeof(V4), false));
    auto* b = static_cast<V4*>(g.AllocScratch(n, sizeof(V4), false));
    const float time1 = effectDef ? effectDef->mDisplacementInterpolationTimeScale1 : 1.0f;
    const float time2 = effectDef ? effectDef->mDisplacementInterpolationTimeScale2 : 0.0f;
    const float scale1 = effectDef ? effectDef->mDisplacementScale1 : 1.0f;
    const float scale2 = effectDef ? effectDef->mDisplacementScale2 : 1.0f;
    s.noise[0].Update(gFrameDt * time1, a, s.length * scale1);
    s.noise[1].Update(gFrameDt * time2, b, s.length * scale2);

    const bool atMarker = s.targetSlot >= 0;
    const float tipThickness = atMarker ? def.mThicknessTransitionTargetScale : def.mThicknessTransitionMidAirScale;
    const float tipIntensity = atMarker ? def.mIntensityTransitionTargetScale : def.mIntensityTransitionMidAirScale;
    const mat3x3& frame = s.orientation;
    V4 previous(s.start[0], s.start[1], s.start[2], 0.0f);
    float running = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float along = n > 1 ? float(i) / float(n - 1) : 0.0f;
        // The two noise layers are summed and laid along the frame's X and Y only, so the
        // displacement goes sideways from the bolt's direction.
        const float dx = a[i][0] + b[i][0], dy = a[i][1] + b[i][1];
        float D[3];
        for (int k = 0; k < 3; ++k)
            D[k] = dx * frame.X[k] + dy * frame.Y[k];
        // Folds downward displacement on the second world axis upward, so the noise does not push
        // a point below the straight line.
        if (def.mFlipY && D[1] < 0.0f)
            D[1] = -D[1];
        const V4 at(s.start[0] + along * d[0] + D[0], s.start[1] + along * d[1] + D[1], s.start[2] + along * d[2] + D[2],
                    0.0f);
        // Length along the displaced points, not along the straight line. It goes into the
        // position's w, where a continuation reads it to carry on the distance.
        running += SysLength3(SysSub3(at, previous));
        previous = at;
        // Runs from startFraction to 1, so a continuation takes up the taper where it left its
        // parent. With a startFraction of 0.5, the middle of the bolt has u = 0.75, and a tip
        // scale of 0.2 gives a thickness of 1 - 0.75 * 0.8 = 0.4 times the factor.
        const float u = s.startFraction + (1.0f - s.startFraction) * along;
        points[i].position = V4(at[0], at[1], at[2], running);
        points[i].extra = V4(s.thicknessFactor * (1.0f - u * (1.0f - tipThickness)),
                             s.intensityFactor * (1.0f - u * (1.0f - tipIntensity)), 0.0f, u);
    }
    s.vertices = points;
    // Gives back both noise buffers at once, so the scratch space has to hold only one spark's
    // samples at a time.
    g.ResetScratch();
    s.pointsFrame = g.frameCounter;
}

// False means that the spark must be retired, and UpdateSparkList then does so. Fade comes before
// strength, strength and frame before the points that use them, and branches last, as they need
// the final point count to choose where to start.
bool UpdateSpark(Spark& s)
{
    SparkEffect& e = *s.effect;
    const SparkDef& def = *s.definition;
    if (s.targetSlot >= 0) {
        const TargetSlot& slot = e.targets[s.targetSlot];
        if (!slot.active || (slot.watch && *slot.watch != slot.expected))
            return false;
    }
    // Life.
    if (IsContinuation(s)) {
        // A continuation has no life of its own: it ends with its parent or its target, and its
        // fade is already in the factors it copies from the parent.
        s.fade = 1.0f;
    } else {
        bool expired = false;
        s.fade = LifeFade(SysLerp(def.mLifetime, s.random[0]), SysLerp(def.mFadeTime, s.random[1]), s.age,
                          e.definition && e.definition->mFlickerFade, &expired);
        if (expired)
            return false;
    }
    // Strength along the bolt.
    const Spark::Vertex* from = ParentPoint(s);
    if (IsContinuation(s)) {
        s.thicknessFactor = s.parent->thicknessFactor;
        s.intensityFactor = s.parent->intensityFactor;
        // Adds up along the chain: a parent starting at distance 3, left at a point 5 along, gives
        // a start distance of 8.
        s.startDistance = s.parent->startDistance + (from ? from->position[3] : 0.0f);
        s.startFraction = from ? from->extra[3] : 0.0f;
    } else {
        s.thicknessFactor = std::pow(s.fade, def.mThicknessFadeExponent);
        s.intensityFactor = std::pow(s.fade, def.mIntensityFadeExponent);
        s.startDistance = s.startFraction = 0.0f;
        if (s.parent && from) {
            // A branch is scaled down by the parent's strength at the joint but never up: a value
            // of 0.5 halves it, while 1.5 leaves it as it is.
            s.thicknessFactor *= std::min(1.0f, from->extra[0]);
            s.intensityFactor *= std::min(1.0f, from->extra[1]);
        }
    }
    UpdateFrame(s);
    BuildPoints(s);
    if (s.vertexCount <= 0 || !s.vertices)
        return false;

    // Branches of the next definition of the chain.
    SparkDef* next = def.next;
    if (next && next->mEnabled) {
        const int32_t lo = next->mSpawnCount - next->mSpawnCountVariance;
        const int32_t hi = next->mSpawnCount + next->mSpawnCountVariance;
        // Keeps the wanted number within the count plus or minus its variance. A count of 4 with a
        // variance of 2 turns a stored 9 into 6.
        int32_t wanted = std::min(std::max(s.branchTargetCount, lo), hi);
        if (wanted < 0)
            wanted = 0;
        if (s.lastUpdateFrame == -1)
            s.branchTargetCount = wanted;
        // Children that run to a target of a kind other than 0 do not use up the branch quota.
        // Since this is counted each frame, branches that have died are replaced at the parent's
        // next update.
        int32_t have = 0;
        for (const Spark* child = s.firstChild; child; child = child->next) {
            if (child->targetSlot < 0 || e.targets[child->targetSlot].kind == 0)
                ++have;
        }
        const bool plain = next->mBranchPosExponent == 1.0f && next->mBranchPos.minimum == 0.0f &&
                           next->mBranchPos.maximum == 1.0f;
        while (have < wanted) {
            const int32_t index = plain ? SharedLCG().RandomInteger(0, s.vertexCount - 1)
                                        : SharedLCG().RandomIndex(0, s.vertexCount - 1, next->mBranchPosExponent,
                                                                  &next->mBranchPos);
            // Spawn puts the branch at the head of firstChild, which UpdateSparkList walks after
            // this, so it gets its points in the same frame. On failure the loop has to stop, as
            // the count would never reach the wanted number.
            if (!SparkDef::Spawn(next, &e, false, &s, index, -1))
                break;
            ++have;
        }
    }
    if (gSparkTableCount < SparkGlobals::kSparks)
        gSparkTable[gSparkTableCount++] = &s;
    return true;
}

// Updates the spark (and its following siblings when asked) and its
// children; gives what takes the spark's place in its list.
Spark* UpdateSparkList(Spark* s, bool kill, bool siblings)
{
    if (!s)
        return nullptr;
    SparkGlobals& g = G();
    s->ClearFrame();
    // The order of the tests matters: a spark that is being killed never reaches UpdateSpark, so
    // it neither spawns branches nor enters the draw table.
    const bool dies = kill || !s->definition->mEnabled || !UpdateSpark(*s);
    if (siblings)
        s->next = UpdateSparkList(s->next, kill, true);
    // A dying spark takes its whole subtree with it, so no live child is left pointing at a parent
    // on the free list.
    s->firstChild = UpdateSparkList(s->firstChild, dies, true);
    s->age += gFrameDt;
    s->lastUpdateFrame = g.frameCounter;
    if (!dies)
        return s;
    // Frees the target for a new bolt. ConnectMarkers runs after this pass and can join it again
    // in the same frame.
    if (s->targetSlot >= 0) {
        s->effect->targets[s->targetSlot].bolt = nullptr;
        s->targetSlot = -1;
    }
    Spark* next = s->next;
    s->definition = nullptr;
    s->effect = nullptr;
    s->parent = nullptr;
    s->vertices = nullptr;
    s->next = g.freeSparks;
    g.freeSparks = s;
    --g.liveSparkCount;
    return next;
}

// Gives each active target without a bolt a new one: from the spark the search finds, with that
// spark's definition, or else from the effect's start if the slot is of kind 1. Other kinds wait
// for a later frame.
void ConnectMarkers(SparkEffect& e)
{
    for (int32_t i = 1; i < e.targetsInUse; ++i) {
        TargetSlot& slot = e.targets[i];
        if (!slot.active || slot.bolt)
            continue;
        ClosestSparkInfo info;
        info.slot = &slot;
        info.Find(e.firstBolt);
        Spark* s = nullptr;
        if (info.bestBolt)
            s = SparkDef::Spawn(info.bestBolt->definition, &e, false, info.bestBolt, info.bestIndex, i);
        else if (slot.kind == 1 && e.definition)
            s = SparkDef::Spawn(e.definition->firstSpark, &e, false, nullptr, -1, i);
        // Must be set before the update below, which clears it again if the new spark dies at
        // once.
        slot.bolt = s;
        if (s) {
            // The new spark is at the head of this list, so the result can replace the head
            // directly. Its siblings are left out because they have had their update this frame
            // and would age twice.
            Spark*& head = s->parent ? s->parent->firstChild : e.firstBolt;
            head = UpdateSparkList(s, false, false);
        }
    }
}

bool EffectExpired(SparkEffect& e)
{
    const SparkEffectDef& def = *e.definition;
    // An explicit parameter is a time; otherwise it is a position within the definition's range,
    // so 0.25 in a range of 1 to 3 gives 1.5.
    const float lifetime = e.explicitLifetime ? e.lifetimeParam : SysLerp(def.mLifetime, e.lifetimeParam);
    const float fadeTime = e.explicitFade ? e.fadeParam : SysLerp(def.mFadeTime, e.fadeParam);
    bool expired = false;
    e.fadeValue = LifeFade(lifetime, fadeTime, e.age, def.mFlickerFade != 0, &expired);
    return expired;
}

SparkEffect* UpdateEffectList(SparkEffect* e, bool kill)
{
    if (!e)
        return nullptr;
    SparkGlobals& g = G();
    e->activeTargets = 0;
    e->fadeValue = 0.0f;
    UpdateMarkers(*e);
    const TargetSlot& source = e->targets[0];
    // The test for a missing definition stands before EffectExpired, which reads the definition
    // without checking it.
    const bool dies = kill || !source.active || (source.watch && *source.watch != source.expected) ||
                      !e->definition || EffectExpired(*e);
    e->next = UpdateEffectList(e->next, kill);
    e->firstBolt = UpdateSparkList(e->firstBolt, dies, true);
    e->age += gFrameDt;
    e->lastUpdateFrame = g.frameCounter;
    if (!dies) {
        // Comes after the sparks' update, so the search sees this frame's points and the slots
        // whose bolts have just died.
        ConnectMarkers(*e);
        return e;
    }
    SparkEffect* next = e->next;
    e->definition = nullptr;
    e->tag = nullptr;
    e->next = g.freeEffects;
    g.freeEffects = e;
    --g.liveEffectCount;
    return next;
}

// The six planes of the view-projection (row vectors times it), normalised
// and turned so that inside is negative.
void ExtractFrustum(const VintraMath::Mat44& m)
{
    const auto column = [&](int c) { return V4(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]); };
    const V4 x = column(0), y = column(1), z = column(2), w = column(3);
    // With row vectors a point is inside where w + x, w - x and so on are positive. The fifth
    // plane is z alone, as depth runs from 0 to w.
    const V4 raw[6] = {SysAdd(w, x), V4(w[0] - x[0], w[1] - x[1], w[2] - x[2], w[3] - x[3]), SysAdd(w, y),
                       V4(w[0] - y[0], w[1] - y[1], w[2] - y[2], w[3] - y[3]), z,
                       V4(w[0] - z[0], w[1] - z[1], w[2] - z[2], w[3] - z[3])};
    for (int i = 0; i < 6; ++i) {
        const float length = SysLength3(raw[i]);
        // The minus sign turns the inside negative. A raw plane (0, 0, 2, 4) becomes (0, 0, -1,
        // -2), which puts the origin at -2, inside. A plane without a normal is only negated, to
        // avoid dividing by zero.
        const float s = length > 0.0f ? -1.0f / length : -1.0f;
        gPlanes[i] = V4(raw[i][0] * s, raw[i][1] * s, raw[i][2] * s, raw[i][3] * s);
    }
}

} // namespace

// --- pools -------------------------------------------------------------------

SparkMarker::SparkMarker(int32_t index) : poolIndex(index), uniqueId(gNextMarkerId++) {}

SparkGlobals::SparkGlobals()
{
    effectPool.reserve(kEffects);
    markerPool.reserve(kMarkers);
    vertexPool.assign(kVertices, Spark::Vertex{V4(0, 0, 0, 0), V4(0, 0, 0, 0)});
    sparkPool.reserve(kSparks);
    scratch.assign(kScratchBytes, 0);
    for (int i = 0; i < kEffects; ++i)
        effectPool.push_back(new SparkEffect(i));
    for (int i = 0; i < kMarkers; ++i)
        markerPool.push_back(new SparkMarker(i));
    for (int i = 0; i < kSparks; ++i)
        sparkPool.push_back(new Spark(i));
    // Linked from the last to the first, so that the entry with index 0 is handed out first. The
    // pools below do the same.
    for (int i = kEffects - 1; i >= 0; --i) {
        effectPool[size_t(i)]->next = freeEffects;
        freeEffects = effectPool[size_t(i)];
    }
    for (int i = kMarkers - 1; i >= 0; --i) {
        markerPool[size_t(i)]->next = freeMarkers;
        freeMarkers = markerPool[size_t(i)];
    }
    for (int i = kSparks - 1; i >= 0; --i) {
        sparkPool[size_t(i)]->next = freeSparks;
        freeSparks = sparkPool[size_t(i)];
    }
}

// Goes through the pools and not the lists, so live and free objects alike are deleted exactly
// once.
SparkGlobals::~SparkGlobals()
{
    for (SparkEffect* e : effectPool)
        delete e;
    for (SparkMarker* m : markerPool)
        delete m;
    for (Spark* s : sparkPool)
        delete s;
}

// Does not change the live count, unlike AllocSpark; SparkEffectDef::Spawn does that when it links
// the effect.
SparkEffect* SparkGlobals::AllocEffect()
{
    SparkEffect* e = freeEffects;
    if (e)
        freeEffects = e->next;
    return e;
}

Spark* SparkGlobals::AllocSpark()
{
    Spark* s = freeSparks;
    if (s) {
        freeSparks = s->next;
        ++liveSparkCount;
    }
    return s;
}

// Gives the whole block or nothing: when it does not fit, the count is set to zero and the result
// is null. Blocks are not returned singly; UpdateAll rewinds the cursor for all of them.
Spark::Vertex* SparkGlobals::ReserveVertices(int32_t* count)
{
    if (*count < 0 || verticesUsed + *count > capacities[2]) {
        *count = 0;
        return nullptr;
    }
    Spark::Vertex* at = vertexPool.data() + verticesUsed;
    verticesUsed += *count;
    return at;
}

void* SparkGlobals::AllocScratch(int32_t count, int32_t size, bool zero)
{
    // Multiplied in 64 bits, so a large request cannot wrap round and appear to fit.
    const int64_t bytes = int64_t(count) * int64_t(size);
    if (count < 0 || size < 0 || scratchUsed + bytes > capacities[4])
        return nullptr;
    uint8_t* at = scratch.data() + scratchUsed;
    scratchUsed += int32_t(bytes);
    if (zero)
        std::memset(at, 0, size_t(bytes));
    return at;
}

SparkGlobals* GetSparkGlobals() { return gGlobals; }

// --- messages ------------------------------------------------------------------

LightningTrace& GetLightningTrace()
{
    static LightningTrace trace;
    return trace;
}

// The level is ignored. Text beyond 511 characters is cut, and a message is counted even when
// there is no sink to take it.
void Trace(int, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LightningTrace& trace = GetLightningTrace();
    ++trace.formatted;
    if (trace.sink)
        trace.sink(text);
}

// --- noise ---------------------------------------------------------------------

void BuildNoiseTable()
{
    auto& table = Noise<V4>::Table();
    table.assign(size_t(Noise<V4>::kTableSize), V4(0, 0, 0, 0));
    static const float kH[4] = {0.5f, 0.5f, 0.75f, 0.75f};
    static const float kOffset[4] = {0, 0, 0, 0};
    // Rows of length l start at entry l * 16: 64 for length 4, 128 for length 8. Doubling the
    // length doubles the start, so up to 16 rows of each length fit before the next group.
    for (int32_t l = 4; l <= Noise<V4>::kMaxRowLength; l *= 2) {
        for (int32_t k = 0; k < Noise<V4>::kRowsPerLength; ++k)
            CalcInternal(table.data() + size_t(l) * size_t(16 + k), l - 1, k + 1, kH, kOffset);
    }
}

void FreeNoiseTable()
{
    auto& table = Noise<V4>::Table();
    table.clear();
    table.shrink_to_fit();
}

// --- registry ------------------------------------------------------------------

uint32_t& DefaultSparkEffectKey() { return gDefaultKey; }

uint32_t SparkEffectDefKey(const char* name) { return NameCrc(LightningFormat("%s.xml", name ? name : "").c_str()); }

void RegisterSparkEffectDef(const char* name)
{
    const uint32_t key = SparkEffectDefKey(name);
    // A name already registered keeps its first definition, so pointers in use stay valid and a
    // list may be read repeatedly.
    if (gRegistry.count(key))
        return;
    if (gDefaultKey == 0)
        gDefaultKey = key;
    gRegistry[key] = SparkEffectDef::LoadNew(name, nullptr);
}

void ReadLibraryList(const char* name)
{
    if (!name || !*name)
        return;
    const uint32_t key = StringToLightningDefName(name);
    // If list A includes B and B includes A, the inner request for A finds its key here and
    // returns. The key is removed after reading, so this stops only nested reads.
    if (gListsReading.count(key))
        return;
    AssetCatalog::SetLoadContext(name);
    AssetCatalogItem* item = AssetCatalog::FindAsset(key, ASSET_TYPE_LIGHTNINGVFX_DEFINITION, true);
    if (!item)
        return;
    AssetCatalog::PreloadAsset(item->mNameCrc, item->mAssetType);
    const void* data = AssetCatalog::LockAsset(item);
    if (!data) {
        AssetCatalog::UnlockAsset(item);
        return;
    }
    gListsReading.insert(key);
    jov::ByteBufferReader reader(data, item->mSize & 0xFFFFFF);
    char line[2048];
    static const char* const kBlanks = " \t\n\r";
    while (jov::GetLine(line, sizeof line, reader)) {
        // Only the first word of a line counts: a name, or "include" followed by another list.
        // Lines under 3 characters are skipped, and a remark needs a blank after its two slashes.
        if (std::strlen(line) < 3)
            continue;
        char* cursor = nullptr;
        const char* token = strtok_r(line, kBlanks, &cursor);
        if (!token || std::strcmp(token, "//") == 0)
            continue;
        if (std::strcmp(token, "include") == 0) {
            const char* included = strtok_r(nullptr, kBlanks, &cursor);
            if (included && std::strcmp(included, name) != 0) {
                const std::string copy = included;   // the line buffer is this call's only
                ReadLibraryList(copy.c_str());
            }
            continue;
        }
        RegisterSparkEffectDef(token);
    }
    gListsReading.erase(key);
    AssetCatalog::UnlockAsset(item);
    // The catalog never unloads this kind: the text goes once it is read,
    // and a later read loads it again.
    if (item->mData && item->mLockCount.load() == 0) {
        AssetCatalog::FreeAssetData(item->mData);
        item->mData = nullptr;
    }
}

// The first request sets the system up. An unknown key gives the default definition or null, as
// the caller chooses.
SparkEffectDef* GetSparkEffectDef(uint32_t key, bool fallBack)
{
    if (!gGlobals)
        LightningSystemInitialize();
    const auto found = gRegistry.find(key);
    if (found != gRegistry.end())
        return found->second;
    return fallBack ? GetDefaultSparkEffectDef() : nullptr;
}

SparkEffectDef* GetDefaultSparkEffectDef()
{
    if (!gGlobals)
        LightningSystemInitialize();
    return gRegistry[gDefaultKey];
}

// --- effects ---------------------------------------------------------------------

float Flicker(float v)
{
    // Full strength stays steady. Below it, the random part gains weight as v falls: with v = 0.5
    // and r = 0.25 the result is about 0.5 * 0.84 = 0.42, and v = 0 gives 0.
    if (v >= 1.0f)
        return v;
    const float r = SharedLCG().RandomFloat(0.0f, 1.0f);
    return std::pow(r, 1.0f - v) * std::pow(v, 0.25f);
}

// Null when the definition is missing or disabled or the pool is empty. The caller still has to
// set up slot 0, because an effect whose first slot is inactive is retired at the next update.
SparkEffect* SparkEffectDef::Spawn(SparkEffectDef* definition, const char* tag, float lifetime, float fadeTime)
{
    if (!definition || !definition->mEnabled)
        return nullptr;
    if (!gGlobals)
        LightningSystemInitialize();
    SparkGlobals& g = G();
    SparkEffect* e = g.AllocEffect();
    if (!e) {
        ReportOnce(GetLightningTrace().effectSpawnReported, "SparkEffectDef::Spawn() failed!!");
        return nullptr;
    }
    // Every slot back to unused, so that nothing of the effect's last use is read.
    e->Clear();
    e->createdFrame = g.frameCounter;
    e->definition = definition;
    e->tag = tag;
    e->next = g.liveEffects;
    g.liveEffects = e;
    ++g.liveEffectCount;
    // A time above zero is taken as given; otherwise a random position in the definition's range
    // is drawn once and kept for life.
    if (lifetime > 0.0f) {
        e->explicitLifetime = 1;
        e->lifetimeParam = lifetime;
    } else {
        e->lifetimeParam = SharedLCG().RandomFloat(0.0f, 1.0f);
    }
    if (fadeTime > 0.0f) {
        e->explicitFade = 1;
        e->fadeParam = fadeTime;
    } else {
        e->fadeParam = SharedLCG().RandomFloat(0.0f, 1.0f);
    }
    return e;
}

TargetSlot* SparkEffect::AddMarker(SparkEffect* effect)
{
    if (!effect || effect->targetsInUse >= kMaxTargets)
        return nullptr;
    TargetSlot& slot = effect->targets[effect->targetsInUse++];
    slot.Clear();
    return &slot;
}

// Only marks the effect; the next UpdateAll retires it and its sparks. The lifetime is cleared
// too, because an explicit one as large as FLT_MAX would not be below the age in the strict test.
void SparkEffect::Stop(SparkEffect* effect)
{
    if (!effect)
        return;
    effect->age = FLT_MAX;
    effect->lifetimeParam = 0.0f;
}

void SparkEffect::StopMarker(SparkEffect* effect, int32_t index)
{
    // Slot 0 is refused, since ending it would end the whole effect; that is what Stop is for.
    if (effect && index > 0 && index < effect->targetsInUse)
        effect->targets[index].age = FLT_MAX;
}

Spark* SparkDef::Spawn(SparkDef* definition, SparkEffect* effect, bool, Spark* parent, int32_t parentIndex,
                       int32_t targetSlot)
{
    if (!definition || !definition->mEnabled || !effect || !gGlobals)
        return nullptr;
    SparkGlobals& g = G();
    Spark* s = g.AllocSpark();
    if (!s) {
        ReportOnce(GetLightningTrace().sparkSpawnReported, "SparkDef::Spawn() failed!!");
        return nullptr;
    }
    s->Clear();
    s->ClearFrame();
    s->definition = definition;
    s->effect = effect;
    s->parent = parent;
    s->createdFrame = g.frameCounter;
    s->lastUpdateFrame = -1;
    // A spark with a parent joins the parent's children, any other the effect's top list. It has
    // no points until its first update.
    Spark*& head = parent ? parent->firstChild : effect->firstBolt;
    s->next = head;
    head = s;
    s->branchIndexCopy = s->parentPointIndex = parentIndex;
    s->targetSlot = targetSlot;
    LCG& lcg = SharedLCG();
    // Drawn once, so the spark's lifetime, fade time, turn, angle and length do not jump from
    // frame to frame.
    for (int i = 0; i < 4; ++i)
        s->random[i] = lcg.RandomFloat(0.0f, 1.0f);
    s->random[4] = lcg.RandomFloat(0.0f, 360.0f);
    s->random[5] = lcg.RandomFloat(0.0f, 1.0f);
    s->random[6] = lcg.RandomFloat(0.0f, 1.0f);
    return s;
}

// --- the frame -------------------------------------------------------------------

std::span<Spark* const> FrameSparks() { return {gSparkTable, size_t(gSparkTableCount)}; }
std::span<const SparkBatch> FrameBatches() { return {gBatches, size_t(gBatchCount)}; }

// Gives a reference so that the caller can set the eye before UpdateAll; until then it is the
// origin.
VintraMath::V4& LevelOfDetailEye()
{
    static V4 eye(0, 0, 0, 0);
    return eye;
}

// The planes are set and the counters rewound before the effects update, because sparks test
// against the planes and append to the tables as they go. With killAll every effect is retired and
// both tables end up empty.
void UpdateAll(float dt, bool killAll)
{
    gFrameDt = dt;
    if (!gGlobals)
        return;
    SparkGlobals& g = G();
    const View* main = GetMainView();
    ExtractFrustum(main ? main->camera.viewProjection : GetCurrentCameraRecord().viewProjection);
    gSparkTableCount = 0;
    gBatchCount = 0;
    g.verticesUsed = 0;
    g.liveEffects = UpdateEffectList(g.liveEffects, killAll);

    // By definition, so that each definition's bolts draw as one strip; an
    // insertion sort keeps equal definitions in update order.
    for (int32_t i = 1; i < gSparkTableCount; ++i) {
        Spark* s = gSparkTable[i];
        int32_t j = i;
        for (; j > 0 && std::less<const SparkDef*>()(s->definition, gSparkTable[j - 1]->definition); --j)
            gSparkTable[j] = gSparkTable[j - 1];
        gSparkTable[j] = s;
    }
    // The sparks of a definition beyond the 24th of the frame are left out
    // of the drawing; they stay updated.
    for (int32_t i = 0; i < gSparkTableCount; ++i) {
        Spark* s = gSparkTable[i];
        if (gBatchCount == 0 || gBatches[gBatchCount - 1].definition != s->definition) {
            if (gBatchCount == kMaxBatches)
                continue;
            // The batch stores the index of its first spark; the sort has put the others of the
            // definition right behind it.
            gBatches[gBatchCount++] = SparkBatch{s->definition, i, 0, 0};
        }
        SparkBatch& batch = gBatches[gBatchCount - 1];
        ++batch.sparks;
        // Four vertices for each point and 12 more for each spark, so a spark of 16 points adds
        // 76.
        batch.vertices += 4 * s->vertexCount + 12;
    }
    g.time += dt;
    g.previousFrameCounter = g.frameCounter;
    // Raised only at the end, so everything touched during one update carries the same frame
    // number.
    ++g.frameCounter;
}

// The pools go before the definitions their sparks point at. The table counts are cleared because
// the entries now refer to deleted sparks.
void Shutdown()
{
    if (gGlobals) {
        delete gGlobals;
        gGlobals = nullptr;
    }
    for (auto& entry : gRegistry)
        delete entry.second;
    gRegistry.clear();
    gSparkTableCount = 0;
    gBatchCount = 0;
    FreeNoiseTable();
}

} // namespace Morvek::fx::Lightning

void LightningSystemInitialize()
{
    using namespace Morvek::fx::Lightning;
    // The pools exist before the lists are read, so a definition lookup made during loading does
    // not start the set-up again. A repeated call keeps the pools and reads the lists anew, adding
    // only names not yet registered.
    if (!gGlobals) {
        gGlobals = new SparkGlobals();
        BuildNoiseTable();
    }
    ReadLibraryList(kLibraryList);
}

/*
 * Turns the recent movement of a line segment carried by an owner into a ribbon, draws it and
 * probes it for hits. Place sets the segment in the owner's space, Sample pushes its moved end
 * points into a ring, and BuildRibbon reads the ring newest first and smooths it into two rails.
 * Build draws between the rails, and React casts rays across them. The positions head and tail tie
 * these together: equal means empty, and a trail with a ringSource copies them from there before
 * reading. The helpers at the top turn definition data into curves.
 */
#include "fx/effects/TrailEffect.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/FxDraw.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"

#include <algorithm>
#include <cmath>

namespace Morvek::fx {

namespace {

// A field of another type, or one without data, reads as 0 and is not reported.
float FloatOf(const Def::FieldHandle& field)
{
    return field.mKind == Def::DT_FLOAT && field.mData ? *static_cast<const float*>(field.mData) : 0.0f;
}

float Clamp0To1(float x)
{
    return x > 0.0f ? std::min(x, 1.0f) : 0.0f;  // a negative or not-a-number component gives 0
}

} // namespace

// Keys are stored in the order the definition lists them, without sorting. An empty list leaves
// last at -1.
void DefFieldHandleToCurveNoVariance(LinearTimeCurve<float>& curve, const Def::FieldHandle& keys)
{
    curve.reserve(int32_t(keys.mCount));
    curve.last = int32_t(keys.mCount) - 1;
    for (int32_t i = 0; i < int32_t(keys.mCount); ++i) {
        const Def::FieldHandle key = keys.at(i);
        curve.set(i, FloatOf(key.find("time")), FloatOf(key.find("value")));
    }
}

void DefFieldHandleToColorCurveNoVariance(LinearTimeCurve<VintraMath::V4>& curve, const Def::FieldHandle& keys)
{
    curve.reserve(int32_t(keys.mCount));
    curve.last = int32_t(keys.mCount) - 1;
    for (int32_t i = 0; i < int32_t(keys.mCount); ++i) {
        const Def::FieldHandle key = keys.at(i);
        curve.set(i, FloatOf(key.find("time")), DefColorToV4_Clamp0To1(key.find("value").at(0)));
    }
}

// Anything but an RGBA field with data gives four zeros, which is black with no opacity.
VintraMath::V4 DefColorToV4_Clamp0To1(const Def::FieldHandle& colour)
{
    float c[4] = {0, 0, 0, 0};
    if (colour.mKind == Def::DT_RGBA && colour.mData) {
        const float* v = static_cast<const float*>(colour.mData);
        for (int i = 0; i < 4; ++i)
            c[i] = Clamp0To1(v[i]);
    }
    return VintraMath::V4LoadUA(c);
}

} // namespace Morvek::fx

// Changes the points per segment and scales segmentCount by the same ratio. With divisor 2,
// resolution 4 and 20 segments, a request of 16 gives resolution 8 and 40 segments, unless
// kMaxSegments is lower. workingSegmentCount stays as it was, so EmptyRing undoes the change to
// segmentCount.
void TrailEffect::SetResolution(int requested)
{
    const int divisor = std::max(1, subdivisionDivisor);
    const float ratio = resolution > 0 ? float(segmentCount) / float(resolution) : 0.0f;
    // The upper limit is applied last and wins over the minimum of 2: a divisor of 20 gives 32 /
    // 20 = 1.
    resolution = std::min(std::max(2, requested / divisor), 32 / divisor);
    int segments = int(float(resolution) * ratio);
    if (segments <= 2)
        segments = 2;
    else if (segments >= kMaxSegments)
        segments = kMaxSegments;
    segmentCount = segments;
}

// Null counts as an empty name. An empty material name clears the material, and Build then falls
// back to its default.
void TrailEffect::SetMaterial(const char* name, const char* texture)
{
    materialName = name ? name : "";
    textureName = texture ? texture : "";
    material = materialName.empty()
                   ? nullptr
                   : AssetCatalog::FindAsset(AssetCatalog::AssetNameCrc(materialName.c_str(), false), ASSET_TYPE_MATERIAL, true);
}

void TrailEffect::Reset()
{
    // The assignment below replaces the whole object, so this link has to be carried across it.
    TrailEffect* const keptFree = nextFree;
    *this = TrailEffect();
    nextFree = keptFree;
    // The look of a trail no definition has shaped: V from 1 at the new end
    // to 0 at the old, white turning to a fading red.
    texCoordCurve.reserve(2);
    texCoordCurve.set(0, 0.0f, 1.0f);
    texCoordCurve.set(1, 1.0f, 0.0f);
    colourCurve.reserve(3);
    colourCurve.set(0, 0.0f, VintraMath::Vec4(1.0f, 1.0f, 1.0f, 1.0f).ToV4());
    colourCurve.set(1, 0.25f, VintraMath::Vec4(1.0f, 0.0f, 0.0f, 0.25f).ToV4());
    colourCurve.set(2, 1.0f, VintraMath::Vec4(1.0f, 0.1f, 0.0f, 0.0f).ToV4());
}

// Forgets the samples without clearing the ring arrays, since equal head and tail already mean
// empty. Dropping kHitting stops React from joining a new hit to an old one.
void TrailEffect::EmptyRing()
{
    head = tail = 0;
    lastSampleTime = 0.0f;
    scrollOffset = 0.0f;
    flags &= ~uint32_t(kActive | kHitting);
    segmentCount = workingSegmentCount;
}

void TrailEffect::SetActive(bool on)
{
    // A trail that keeps its samples ignores being switched off altogether, so kActive stays set
    // too.
    if (!on && (flags & kKeepsSamples))
        return;
    // EmptyRing clears kActive, so the flag has to be set after it.
    EmptyRing();
    if (on)
        flags |= kActive;
}

// Sets the length of one trail in the chain, counted from this one as 0, or of all from here on
// when trailNumber is -1. A number past the end changes nothing.
void TrailEffect::SetDuration(float seconds, int trailNumber)
{
    // Written this way round so that a not-a-number duration is refused along with zero and
    // negative ones.
    if (!(seconds > 0.0f))
        return;
    int index = 0;
    for (TrailEffect* trail = this; trail; trail = trail->next, ++index) {
        if (trailNumber != -1 && index != trailNumber)
            continue;
        const float rate = float(std::max(1, trail->substeps)) * kSampleFramesPerSecond;
        // Two substeps allow up to 124 segments, or kMaxSegments if that is lower.
        const float most = std::min(float(kMaxSegments), 62.0f * float(std::max(1, trail->substeps)));
        const float wanted = std::clamp(rate * seconds, 2.0f, most);
        trail->segmentCount = trail->workingSegmentCount = int(wanted);
        if (index == trailNumber)
            return;
    }
}

// The segment runs from the position along the rotated Y axis. Scale is applied after the
// rotation, on each axis separately: with no rotation and a Y scale of 3, the tip lies 3 above the
// base. Sample later moves both points by the owner's matrix.
void TrailEffect::Place(const VintraMath::Vec4& position, uint32_t listKey, const VintraMath::Quat& rotation,
                        const VintraMath::Vec4& scale)
{
    const float up[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    float axis[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    VintraMath::QuatMulVec3_UA(axis, &rotation.x, up);
    segmentBase = VintraMath::Vec4(position.x, position.y, position.z, 1.0f);
    segmentTip = VintraMath::Vec4(position.x + axis[0] * scale.x, position.y + axis[1] * scale.y,
                                  position.z + axis[2] * scale.z, 1.0f);
    trailListKey = listKey;
}

namespace {

using VintraMath::Vec4;

Vec4 TrailLerp(const Vec4& a, const Vec4& b, float s)
{
    return Vec4(a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s, 1.0f);
}

Vec4 TrailSub(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

float TrailDot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A vector of no length gives zero instead of dividing by it, and React relies on that to detect
// opposite normals.
Vec4 TrailNormalised(const Vec4& v)
{
    const float length = std::sqrt(TrailDot(v, v));
    return length > 0.0f ? Vec4(v.x / length, v.y / length, v.z / length, 0.0f) : Vec4(0, 0, 0, 0);
}

Vec4 TrailCross(const Vec4& a, const Vec4& b)
{
    return Vec4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

Vec4 TrailTransform(const VintraMath::TQPair& t, const Vec4& p)
{
    Vec4 out(0, 0, 0, 1.0f);
    t.MultiplyVec(&p.x, &out.x);
    return out;
}

// One point of the cubic Hermite segment from p0 to p1 with tangents m0, m1.
Vec4 TrailHermite(const Vec4& p0, const Vec4& p1, const Vec4& m0, const Vec4& m1, float t)
{
    const float t2 = t * t, t3 = t2 * t;
    const float h00 = 2 * t3 - 3 * t2 + 1, h01 = -2 * t3 + 3 * t2, h10 = t3 - 2 * t2 + t, h11 = t3 - t2;
    return Vec4(h00 * p0.x + h01 * p1.x + h10 * m0.x + h11 * m1.x, h00 * p0.y + h01 * p1.y + h10 * m0.y + h11 * m1.y,
                h00 * p0.z + h01 * p1.z + h10 * m0.z + h11 * m1.z, 1.0f);
}

// Tangent at sample j of a rail of n samples: half the difference of its neighbours, zero at the ends.
Vec4 TrailTangent(const Vec4* rail, int j, int n)
{
    if (j <= 0 || j >= n - 1)
        return Vec4(0, 0, 0, 0);
    const Vec4 d = TrailSub(rail[j + 1], rail[j - 1]);
    return Vec4(d.x * 0.5f, d.y * 0.5f, d.z * 0.5f, 0.0f);
}

} // namespace

// Adds one point pair on an empty ring and otherwise one per substep, so a fast owner still leaves
// a finely spaced trail.
void TrailEffect::Sample()
{
    const Morvek::Ren* ren = owner != 0 ? Morvek::RenGetRecord(owner) : nullptr;
    const uint32_t shown = Morvek::kRenFlagVisible | Morvek::kRenFlagInWorld;
    if (!ren || (ren->flags & shown) != shown) {
        // A missing or hidden owner ends the trail, including its kActive flag, unless the trail
        // keeps its samples.
        if (!(flags & kKeepsSamples))
            EmptyRing();
        return;
    }
    VintraMath::TQPair now;   // identity for an owner without a location
    if (const Morvek::LocationComp* location = Morvek::RenGetMatrix(owner))
        now.FromMatrix(location->matrix);
    const auto push = [this](const VintraMath::TQPair& at) {
        tipRing[head] = TrailTransform(at, segmentTip);
        baseRing[head] = TrailTransform(at, segmentBase);
        // The mask wraps the index and needs kRingSize to be a power of two. When head catches up
        // with tail the oldest sample is dropped, as equal positions would read as empty; the ring
        // thus holds at most kRingSize - 1 samples.
        head = (head + 1) & (kRingSize - 1);
        if (head == tail)
            tail = (tail + 1) & (kRingSize - 1);
    };
    // EmptyRing leaves previousTransform as it was, so the first sample must not interpolate from
    // it.
    if (SampleCount() == 0) {
        push(now);
    } else {
        // Starts at 1 because the previous transform is already in the ring. Four substeps take
        // 0.25, 0.5, 0.75 and 1, the last being the current place.
        for (int k = 1; k <= substeps; ++k) {
            VintraMath::TQPair at;
            VintraMath::InterpolateTQPairs(at, previousTransform, now, float(k) / float(substeps));
            push(at);
        }
    }
    transformBefore = previousTransform;
    previousTransform = now;
}

// Writes up to capacity points per rail, newest first, and returns how many. The points come from
// Rings() but head and the count from this trail, so head and tail must already match that ring.
int TrailEffect::BuildRibbon(Vec4* inner, Vec4* outer, int capacity) const
{
    const TrailEffect& rings = Rings();
    const int n = SampleCount();
    if (n < 1 || capacity < 1)
        return 0;
    // The samples' rail points, newest first, narrowed toward the old end.
    Vec4 in[kRingSize], out[kRingSize];
    float c = 1.0f;
    for (int j = 0; j < n; ++j) {
        const int at = (head - 1 - j) & (kRingSize - 1);
        const Vec4& base = rings.baseRing[at];
        const Vec4& tip = rings.tipRing[at];
        // Both rails move in towards the middle as c shrinks. With a width from 0 to 1 and a taper
        // of 0.5, the samples span 0 to 1, 0.25 to 0.75, then 0.375 to 0.625; a taper of 1 keeps
        // the full width.
        const float m = (1.0f - c) * (widthStop - widthStart) * 0.5f;
        in[j] = TrailLerp(base, tip, widthStart + m);
        out[j] = TrailLerp(base, tip, widthStop - m);
        c *= taper;
    }
    const int steps = std::max(1, resolution);
    int written = 0;
    for (int j = 0; j + 1 < n && written < capacity; ++j) {
        const Vec4 inTangent0 = TrailTangent(in, j, n), inTangent1 = TrailTangent(in, j + 1, n);
        const Vec4 outTangent0 = TrailTangent(out, j, n), outTangent1 = TrailTangent(out, j + 1, n);
        // t stops short of 1, because the end of a segment is the first point of the next. The
        // newest sample's segment comes first, so a small capacity cuts off the old end.
        for (int k = 0; k < steps && written < capacity; ++k) {
            const float t = float(k) / float(steps);
            inner[written] = TrailHermite(in[j], in[j + 1], inTangent0, inTangent1, t);
            outer[written] = TrailHermite(out[j], out[j + 1], outTangent0, outTangent1, t);
            ++written;
        }
    }
    // Closes the ribbon with the oldest sample: 3 samples at 4 steps give 2 * 4 + 1 = 9 points.
    if (written < capacity) {
        inner[written] = in[n - 1];
        outer[written] = out[n - 1];
        ++written;
    }
    return written;
}

void TrailEffect::Build()
{
    // Added once per call and before the checks below, so the texture goes on scrolling while the
    // trail is hidden.
    scrollOffset += scrollSpeed;
    if (ringSource) {
        head = ringSource->head;
        tail = ringSource->tail;
    }
    const int n = SampleCount();
    if (n < 2 || !(flags & kVisible))
        return;
    // The buffers hold kDrawPoints per rail: a longer ribbon keeps its newest points.
    const int wanted = std::min((n - 1) * std::max(1, resolution) + 1, substeps * segmentCount);
    const int count = std::clamp(wanted, 0, int(kDrawPoints));
    if (count < 2)
        return;
    Vec4 inner[kDrawPoints], outer[kDrawPoints];
    const int points = BuildRibbon(inner, outer, count);
    if (points < 2)
        return;
    uint32_t colours[kDrawPoints];
    float v[kDrawPoints];
    bool folded = false;
    for (int i = 0; i < points; ++i) {
        // Age is measured over the points drawn, so a short, young trail still runs through nearly
        // the whole curve. It stays below 1: the last of 20 points has 0.95.
        const float age = float(i) / float(points);
        colours[i] = Morvek::fx::FxPackColour(Vec4(colourCurve.Eval(age)));
        v[i] = texCoordCurve.Eval(age) + scrollOffset;
        // The rails step in opposite directions here, so the ribbon turns back on itself within
        // its width.
        if (i + 1 < points && TrailDot(TrailSub(outer[i + 1], outer[i]), TrailSub(inner[i + 1], inner[i])) < 0.0f)
            folded = true;
    }
    Morvek::fx::FxDraw& draw = Morvek::fx::GetFxDraw();
    if (!draw.begin || !draw.end)
        return;
    if (draw.setMatrixIdentity)
        draw.setMatrixIdentity();
    Morvek::fx::FxBatch batch;
    batch.name = "trail";
    batch.primitive = 5;
    batch.vertices = uint32_t(points) * 2;
    // Each point adds an outer and an inner vertex, and two triangles join neighbouring points: 10
    // points make 20 vertices and 18 triangles.
    batch.primitives = uint32_t(points) * 2 - 2;
    batch.material = material ? material : Morvek::GetColAlphaMaterial();   // no material of its own: the colour-alpha one
    batch.bias = 0.8f;
    if (!needsNormal && !folded) {
        batch.format = 0xE;
        if (!draw.vertex)
            return;
        const uint32_t handle = draw.begin(batch);
        if (!handle)
            return;
        for (int i = 0; i < points; ++i) {
            const float outerUv[2] = {1.0f, v[i]}, innerUv[2] = {0.0f, v[i]};
            draw.vertex(outer[i], outerUv, colours[i]);
            draw.vertex(inner[i], innerUv, colours[i]);
        }
        draw.end(handle);
        return;
    }
    // With normals, or folded over itself: bands across the width, each
    // vertex lit by the normal of the ribbon's surface there.
    batch.format = 0xF;
    if (!draw.vertexNormal)
        return;
    const int bands = folded ? 4 : 1;
    for (int b = 0; b < bands; ++b) {
        const uint32_t handle = draw.begin(batch);
        if (!handle)
            continue;
        // Of four bands, the second spans 0.25 to 0.5 of the width. A single band gives 1 and 0,
        // the same vertex order as the plain path.
        const float fractions[2] = {float(b + 1) / float(bands), float(b) / float(bands)};
        for (int i = 0; i < points; ++i) {
            const Vec4 across = TrailSub(outer[i], inner[i]);
            for (const float f : fractions) {
                // The direction along the ribbon comes from the neighbours on both sides, at this
                // vertex's own fraction of the width. At either end the index is clamped and the
                // point itself stands in for the missing neighbour.
                const Vec4 newer = TrailLerp(inner[std::max(i - 1, 0)], outer[std::max(i - 1, 0)], f);
                const Vec4 older = TrailLerp(inner[std::min(i + 1, points - 1)], outer[std::min(i + 1, points - 1)], f);
                const Vec4 normal = TrailNormalised(TrailCross(across, TrailSub(older, newer)));
                const float uv[2] = {f, v[i]};
                draw.vertexNormal(TrailLerp(inner[i], outer[i], f), normal, uv, colours[i]);
            }
        }
        draw.end(handle);
    }
}

// Casts a ray across the ribbon at each of its newest points and reports how the contact moves
// from one hit to the next. The hit state outlives the call, so the first hit is compared with the
// last one of the call before.
void TrailEffect::React()
{
    TrailEffectManager& manager = TrailEffectManager::Instance();
    const TrailServices& services = GetTrailServices();
    if (!(flags & kCollides) || !manager.hitCallback || !services.rayCast)
        return;
    scrollOffset += scrollSpeed;
    if (ringSource) {
        head = ringSource->head;
        tail = ringSource->tail;
    }
    const int n = SampleCount();
    // Waits until the ring holds at least as many samples as one Sample call adds.
    if (n < substeps || n < 1)
        return;
    const int steps = std::max(1, resolution);
    // Limits the probe to the stretch added by the latest Sample: with 4 steps and 2 substeps that
    // is 9 points over 2 sample intervals.
    const int count = std::min({(n - 1) * steps + 1, steps * substeps + 1, int(kDrawPoints)});
    Vec4 inner[kDrawPoints], outer[kDrawPoints];
    const int points = BuildRibbon(inner, outer, count);
    for (int i = 0; i < points; ++i) {
        TrailProbeHit hit;
        if (!services.rayCast(owner, outer[i], inner[i], hit)) {
            // A miss breaks the contact, so the next hit just records its place and reports
            // nothing.
            flags &= ~uint32_t(kHitting);
            continue;
        }
        const Vec4 moved = TrailSub(hit.position, lastHitPosition);
        // The squared distance is compared, so hits less than 0.01 apart are not reported. The
        // last position still moves on below, so such small steps do not add up.
        if ((flags & kHitting) && TrailDot(moved, moved) >= 0.0001f) {
            const Vec4 middle = TrailLerp(hit.position, lastHitPosition, 0.5f);
            const Vec4 normal = TrailNormalised(Vec4(hit.normal.x + lastHitNormal.x, hit.normal.y + lastHitNormal.y,
                                                     hit.normal.z + lastHitNormal.z, 0.0f));
            // The sum of opposite normals is normalised to zero and fails here, as does a
            // not-a-number length. Returning leaves the last hit unchanged and skips the remaining
            // points.
            if (!(std::fabs(std::sqrt(TrailDot(normal, normal)) - 1.0f) < 0.1f))
                return;   // normals facing apart: no surface to report this frame
            if (services.placeContact && hit.contact)
                services.placeContact(hit.contact, middle, normal);
            // The contact is placed first, so it is already at the midpoint when the callback
            // runs. The movement points from the previous hit to this one, which within a call
            // means from newer to older.
            manager.hitCallback(hit.contact, moved);
        }
        flags |= kHitting;
        lastHitPosition = hit.position;
        lastHitNormal = hit.normal;
    }
}

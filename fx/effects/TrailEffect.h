// One motion trail (the ribbon behind a swung blade or a moving object) and
// the curves of its look: colour and texture coordinate over its length.
// Trails chain: the first trail of an owner leads the others.
#pragma once

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/Core/LibJOV/math/V4.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "fx/particles/EffectCurves.h"

#include <algorithm>
#include <cstdint>
#include <string>

struct AssetCatalogItem;
namespace Def {
struct FieldHandle;
}

namespace Morvek::fx {

// The keys of a definition's key array ({"time" float, "value"}), each 0 when missing or not a float.
void DefFieldHandleToCurveNoVariance(LinearTimeCurve<float>& curve, const Def::FieldHandle& keys);
void DefFieldHandleToColorCurveNoVariance(LinearTimeCurve<VintraMath::V4>& curve, const Def::FieldHandle& keys);
// A colour field's four floats, each kept in [0, 1] (negative or not a number: 0).
VintraMath::V4 DefColorToV4_Clamp0To1(const Def::FieldHandle& colour);

} // namespace Morvek::fx

class TrailEffect {
public:
    static constexpr int kMaxSegments = 247;

    // Keeps the trail's length while its samples per unit of time change:
    // the resolution becomes max(2, r / divisor), at most 32 / divisor.
    void SetResolution(int requested);
    // A chained trail draws the samples its chain's first trail records.
    void SetLeader(TrailEffect* leading)
    {
        leader = leading;
        ringSource = leading != this ? leading : nullptr;
    }
    // The material by name ("ASSET_TYPE_MATERIAL"); a named texture overrides its "TrailOverride" texture.
    void SetMaterial(const char* materialName, const char* textureName);
    void Reset();
    // Switches the trail on or off and forgets what it recorded; switching
    // off a trail that keeps its samples does nothing.
    void SetActive(bool on);
    // The length of trail number n of this trail's chain (0 this one, -1
    // every one) from a duration in seconds: its samples per second × the
    // duration, from 2 to kMaxSegments and at most what 62 frames sample; a
    // duration that is not above 0 keeps the length.
    void SetDuration(float seconds, int trailNumber);
    static constexpr float kSampleFramesPerSecond = 30.0f;   // the frame rate the sample count is reckoned at
    // The owner-local segment the ribbon follows: from the position along the
    // rotated Y axis, sized per axis by the scale; the trail list it shows.
    void Place(const VintraMath::Vec4& position, uint32_t trailListKey, const VintraMath::Quat& rotation,
               const VintraMath::Vec4& scale);

    enum Flags : uint32_t {
        kActive = 0x1,
        kCollides = 0x2,      // probes its sweep against the world
        kVisible = 0x4,
        kKeepsSamples = 0x8,  // always on: switching off is ignored
        kHitting = 0x10,      // the last probe touched something
    };

    static constexpr int kRingSize = 64;         // samples of the segment's past positions
    static constexpr int kDrawPoints = kMaxSegments;  // ribbon points per rail, drawn or probed

    // Records where the owner's segment is now: one sample into an empty
    // ring, else `substeps` samples between the last owner transform and
    // this one. A stale, hidden or removed owner empties the ring (unless the
    // trail keeps its samples) and records nothing.
    void Sample();
    // Draws the ribbon through the recorded samples (nothing below 2).
    void Build();
    // Casts across the newest part of the ribbon and reports surfaces it
    // scrapes through the manager's hit callback.
    void React();

    int SampleCount() const { return (head - tail) & (kRingSize - 1); }
    // The ribbon's points, newest first, on the inner and outer rails: the
    // samples narrowed by the taper, joined by cubic Hermite segments with
    // `resolution` points each, the oldest sample last. At most `capacity`.
    int BuildRibbon(VintraMath::Vec4* inner, VintraMath::Vec4* outer, int capacity) const;

    Morvek::fx::LinearTimeCurve<float> texCoordCurve;
    Morvek::fx::LinearTimeCurve<VintraMath::V4> colourCurve;
    int resolution = 8;
    int segmentCount = 16;
    int workingSegmentCount = 16;
    int subdivisionDivisor = 1;
    float taper = 1.0f, widthStart = 0.0f, widthStop = 1.0f, scrollSpeed = 0.0f;   // full width, no narrowing
    bool needsNormal = false;
    AssetCatalogItem* material = nullptr;
    std::string materialName, textureName;
    TrailEffect* next = nullptr;       // the next trail of the chain
    TrailEffect* leader = nullptr;     // the chain's first trail
    TrailEffect* nextFree = nullptr;   // the manager's free list
    uint32_t owner = 0;                // the owner entity
    uint32_t trailListKey = 0;         // kept on the first trail
    uint32_t nameCrc = 0;              // the trail's name within its owner
    uint32_t flags = kVisible;
    VintraMath::Vec4 segmentBase;      // owner-local ends of the segment the ribbon follows
    VintraMath::Vec4 segmentTip;

    // The sample ring: world positions of the segment's ends; head == tail is empty.
    VintraMath::Vec4 tipRing[kRingSize];
    VintraMath::Vec4 baseRing[kRingSize];
    int head = 0, tail = 0;
    int substeps = 4;                   // samples per frame while the ring runs
    float lastSampleTime = 0.0f;        // game time of the last sampling
    float scrollOffset = 0.0f;          // added to V; grows by the scroll speed each draw and probe
    TrailEffect* ringSource = nullptr;  // the trail whose ring this one draws (a chain's first)
    VintraMath::TQPair previousTransform, transformBefore;  // the owner at the last two samplings
    VintraMath::Vec4 lastHitPosition, lastHitNormal;

private:
    void EmptyRing();
    const TrailEffect& Rings() const { return ringSource ? *ringSource : *this; }
};

/*
 * Builds the chain of trail effects that a trail list asset describes, one trail per list entry,
 * linked through their next pointers behind a first trail that the caller supplies. A marker's
 * trail is acquired, placed and named, then given its list by key, and finally adjusted with the
 * marker's own settings. Configuring a chain again reuses its trails, acquires those it lacks and
 * releases those left over, so the first trail stays valid for its holder.
 */
#include "engine/world/TrailLists.h"

#include "engine/world/MarkerDispatch.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/TrailEffect.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

// Fields read by name: a field missing or of another kind reads as 0, false or none.
float Float(const Def::FieldHandle& f) { return f.mKind == Def::DT_FLOAT && f.mData ? *static_cast<const float*>(f.mData) : 0.0f; }

// Asset keys and CRCs are read like plain integers. Byte and bool fields give 0 here, so flags
// must go through Flag.
int Int(const Def::FieldHandle& f)
{
    const bool integer = f.mKind == Def::DT_INT || f.mKind == Def::DT_ASSET || f.mKind == Def::DT_CRC;
    return integer && f.mData ? *static_cast<const int32_t*>(f.mData) : 0;
}

const char* Text(const Def::FieldHandle& f)
{
    // The field's data holds a pointer to the text, hence the extra dereference.
    return f.mKind == Def::DT_STRING && f.mData ? *static_cast<char* const*>(f.mData) : nullptr;
}

bool Flag(const Def::FieldHandle& f) { return f.mKind == Def::DT_BOOL && f.mData && *static_cast<const uint8_t*>(f.mData) != 0; }

void Configure(TrailEffect& trail, const Def::FieldHandle& def)
{
    const float duration = Float(def.find("mDuration"));
    // Comes before the segment count, which is worked out from the trail's stored resolution.
    trail.SetResolution(Int(def.find("mResolution")));
    fx::DefFieldHandleToColorCurveNoVariance(trail.colourCurve, def.find("mColor_curve"));
    fx::DefFieldHandleToCurveNoVariance(trail.texCoordCurve, def.find("mTex_coord_curve"));
    trail.SetMaterial(Text(def.find("mMaterialAsset")), Text(def.find("mTextureAsset")));
    trail.needsNormal = Flag(def.find("mMaterialNeedsNormal"));
    if (duration > 0.0f || std::isnan(duration)) {
        // Resolution 30 for 0.5 seconds gives 15 segments, and 12 for 0.1 gives 1, raised to 2. A
        // product of 300 is cut to the maximum. At resolution 1, a duration of 100 is held to 62
        // by the last limit. A zero or negative duration keeps the count the trail already had.
        int segments = int(float(trail.resolution) * duration);
        if (segments <= 2)
            segments = 2;
        else if (segments > 246)
            segments = TrailEffect::kMaxSegments;
        trail.segmentCount = std::min(segments, trail.resolution * 62);
    }
    trail.workingSegmentCount = trail.segmentCount;
    trail.taper = Float(def.find("mTaper"));
    trail.widthStart = Float(def.find("mWidthStart"));
    trail.widthStop = Float(def.find("mWidthStop"));
    trail.scrollSpeed = Float(def.find("mUV_Scroll_Speed"));
}

} // namespace

void ConfigureTrailChain(TrailEffect* first, const void* trailList, uint32_t trailListKey)
{
    const Def::DefTypeHandle listType = Def::DefTypeFromName("DT_TRAILLST");
    if (!first || !trailList || listType == 0)
        return;
    const Def::BlockHandle list{listType, const_cast<void*>(trailList)};
    first->trailListKey = trailListKey;
    TrailEffectManager& manager = TrailEffectManager::Instance();
    TrailEffect* previous = nullptr;
    for (uint32_t i = 0; i < list.find("mTrailList").mCount; ++i) {
        // The slot is the link that should lead to this entry's trail: the first trail itself for
        // entry 0, then the previous trail's next pointer. Writing a new trail through it joins it
        // to the chain. With two trails and three entries, two are reused and one is acquired.
        TrailEffect** slot = previous ? &previous->next : &first;
        TrailEffect* trail = *slot;
        if (!trail) {
            trail = manager.AcquireTrail(first->owner);
            trail->SetLeader(first);
            trail->next = *slot;
            *slot = trail;
        }
        Configure(*trail, list.find("mTrailList").at(int(i)));
        previous = trail;
    }
    // The first trail stays with its owner, also when the list is empty.
    TrailEffect* surplus = previous ? previous->next : first->next;
    // The chain is cut before the surplus is released, so no kept trail points to a released one.
    if (previous)
        previous->next = nullptr;
    else
        first->next = nullptr;
    while (surplus) {
        // Read before the release, after which the trail's links may no longer be used.
        TrailEffect* following = surplus->next;
        manager.ReleaseTrail(surplus);
        surplus = following;
    }
}

void CreateTrailsFromDef(TrailEffect* first, uint32_t trailListKey)
{
    if (!first || trailListKey == 0)
        return;
    // A zero key or an asset the catalog can't find leaves the chain as it was.
    if (!AssetCatalog::FindAsset(trailListKey, ASSET_TYPE_MOTIONTRAIL, true))
        return;
    AssetCatalog::PreloadAsset(trailListKey, ASSET_TYPE_MOTIONTRAIL);
    const void* list = nullptr;
    {
        AutoLockDefAsset lock(trailListKey, int(ASSET_TYPE_MOTIONTRAIL), &list, kAutoLockNone);
    }  // the catalog keeps the data
    ConfigureTrailChain(first, list, trailListKey);
}

TrailEffect* CreateMotionTrailFromMarker(const MotionTrailMarkerDef* marker, uint32_t owner, const MarkerTransform& world)
{
    if (!marker || owner == 0 || marker->mTrailKey == 0)
        return nullptr;
    TrailEffectManager& manager = TrailEffectManager::Instance();
    TrailEffect* trail = manager.AcquireTrail(owner);
    // Only the first trail is added to the manager's list here; the others are reached through it.
    manager.AddHead(trail);
    trail->Place(world.position, marker->mTrailKey, world.rotation, world.scale);
    trail->nameCrc = NameCrc(marker->mMarkerName);
    // Must precede the length override, since configuring sets both the resolution it needs and
    // the segment count it replaces. The override and the flags below touch the first trail only.
    CreateTrailsFromDef(trail, marker->mTrailKey);
    // The resolution is the trail's samples per unit of length.
    if (marker->mTrailLengthOverride > 0.0f)
        trail->segmentCount = MotionTrailPointCount(marker->mTrailLengthOverride, trail->resolution);
    trail->workingSegmentCount = trail->segmentCount;
    trail->SetActive(marker->mTrailStartState != 0);
    // Clears the bit as well as setting it, so the marker decides each flag whatever the trail
    // held before.
    const auto set = [trail](uint32_t bit, bool on) { trail->flags = on ? (trail->flags | bit) : (trail->flags & ~bit); };
    set(TrailEffect::kCollides, marker->mbTrailCollisionCheck != 0);
    set(TrailEffect::kVisible, marker->mbTrailRenderingEnabled != 0);
    set(TrailEffect::kKeepsSamples, marker->mbTrailAlwaysOn != 0);
    // Comes after the start state, so a trail that is always on is active even when its start
    // state is 0.
    if (marker->mbTrailAlwaysOn)
        trail->SetActive(true);
    return trail;
}

} // namespace Morvek

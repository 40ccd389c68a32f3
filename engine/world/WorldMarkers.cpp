/*
 * Turns marker definitions into entities: a creator makes an entity with a name, folder and
 * placement, or has the engine make a light, and then passes on the definition's settings. Portal
 * markers differ, as they are only worked out as a rectangle and handed to WorldSectors. Failure
 * comes back as kNoRen or null, but the effect and audio creators keep the bare entity when its
 * component cannot be had, while the volume creator destroys it. Sector volumes leave their index
 * in GetSectorVolumeIndexMap, which the relationship pass reads and clears later, so markers have
 * to be created before that pass runs.
 */
#include "engine/world/WorldMarkers.h"

#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/EngineAccess.h"
#include "engine/world/MarkerDispatch.h"
#include "engine/world/WorldSectors.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/defs/DefUserData.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LightManager.h"
#include "fx/effects/VfxManager.h"
#include "game/components/AudioManager.h"
#include "game/components/ScriptManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

using VintraMath::Mat44;
using VintraMath::Quat;
using VintraMath::Vec4;

// The part after the last slash: "a/b/lamp" gives "lamp", a name without a slash comes back whole,
// and null stays null. The result points into the argument, so it lives only as long as that
// string does.
const char* LeafOf(const char* name)
{
    if (!name)
        return nullptr;
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// The 32 switch names and the group, hashed once.
struct LightingGroupTags {
    uint32_t group = NameCrc("ATTRIB_GROUP_LIGHTING_GROUPS_RUNTIME");
    uint32_t tags[32];
    LightingGroupTags()
    {
        for (int i = 0; i < 32; ++i) {
            char name[16];
            // The longest name, "Group_31", takes 9 bytes with its terminator, so 16 are enough. A
            // wider index range would need this buffer, the tag array and the mask loops changed
            // together.
            std::snprintf(name, sizeof name, "Group_%d", i);
            tags[i] = NameCrc(name);
        }
    }
};
const LightingGroupTags& LightingTags()
{
    // Built on the first call and shared from then on, so the 33 hashes are not repeated for every
    // marker.
    static const LightingGroupTags tags;
    return tags;
}

bool IsLive(RenID id) { return RenGetRecord(id) != nullptr; }

} // namespace

Ren* CreateLocatedRen(const char* name, const char* path, bool identity, const Vec4& position, const Quat& rotation)
{
    Ren* ren = RenCreateInPath(name, path);
    if (!ren)
        return nullptr;
    // The reset has to come before the position and rotation are written, as it would wipe them
    // afterwards. Without it, whatever else the location's matrix already holds is left in place.
    if (gpLocationManager) {
        if (LocationComp* location = gpLocationManager->GetOrCreateLocationComp(ren->renID); location && identity)
            location->SetMatrix(Mat44());
    }
    RenRecordSetPosition(ren, position);
    RenRecordSetRotation(ren, rotation);
    return ren;
}

// A map that has the group but no true switch gives 0, not the default; the default stands only
// for a missing map or group. With Group_0 and Group_3 true the result is 1 | 8 = 9. Only bits 0
// to 31 can be set from switches, so higher bits can come from the default alone.
uint64_t GetLightingGroupMask(const Def::AttribMap* map, uint64_t defaultMask)
{
    const LightingGroupTags& t = LightingTags();
    if (!map || !Def::AttribMapHasTagInGroup(*map, t.group))
        return defaultMask;
    uint64_t mask = 0;
    for (int i = 0; i < 32; ++i)
        if (Def::AttribMapGetBool(*map, t.tags[i]))
            mask |= uint64_t(1) << i;
    return mask;
}

// The same rule as GetLightingGroupMask, read from the entity's own attributes. It sees only what
// has already been copied to the entity, and an id without a record gives the default.
uint64_t GetRenLightingGroupMask(RenID ren, uint64_t defaultMask)
{
    const LightingGroupTags& t = LightingTags();
    Ren* record = RenGetRecord(ren);
    if (!record || !Def::AttribMapHasTagInGroup(record->attribs, t.group))
        return defaultMask;
    uint64_t mask = 0;
    for (int i = 0; i < 32; ++i)
        if (RenRecordAttribGetBoolean(record, t.tags[i]))
            mask |= uint64_t(1) << i;
    return mask;
}

void RenAttachToParent(Ren* parent, Ren* child)
{
    if (parent && child && gpAttachmentManager)
        gpAttachmentManager->AttachRen(parent->renID, child->renID);
}

// Only the leaf of the name is used, while the effect and volume creators pass the name on whole.
// The definition is not read.
RenID CreateXformRen(const char* name, const XformDef*, const Vec4& position, const Quat& rotation, const Vec4&, const char* path)
{
    Ren* ren = CreateLocatedRen(LeafOf(name), path, true, position, rotation);
    return ren ? ren->renID : kNoRen;
}

RenID CreateVfxMarkerRen(const char* name, const VisualFXDef* block, const Vec4& position, const Quat& rotation,
                         const Vec4& scale, const char* path, const AttribSet* set)
{
    Ren* ren = CreateLocatedRen(name, path, false, position, rotation);
    if (!ren)
        return kNoRen;
    VfxComp* comp = gpVfxManager ? gpVfxManager->GetOrCreateComp(ren->renID) : nullptr;
    // Without a component or a definition the entity is still returned, placed but with no effect
    // set.
    if (!comp || !block)
        return ren->renID;
    comp->SetMainEffect(block->mVisualFXKey, scale, block->mVfxOn != 0);
    comp->SetHookSortBias(block->mAlphaSortBias);
    comp->SetHookOffset(ToVec4(block->mColorMultiplier));
    comp->SetHookDelay(block->mDelay, block->mDelayVariance);
    comp->SetHookLoop(block->mLoop, block->mLoopVariance);
    comp->triggerDistance = block->mTriggerDistanceLOD;
    comp->distanceLOD = block->mDistanceLOD;
    comp->distanceLODFadeOutRange = block->mDistanceLODFadeOutRange;
    comp->preRollAtLoadOnly = block->mPreRollAtLoadOnly != 0;
    // Without an attribute set the component keeps the mask it already has. With a set that lacks
    // the lighting group it gets 1, the bit of Group_0.
    if (set)
        comp->lightingGroupMask = GetLightingGroupMask(&set->map, 1);
    return ren->renID;
}

// The three flags are independent: a text that sets NPC and Prop gives those two bits without the
// player's. The player bit comes from its own flag or from the fallback for an empty mask, so no
// volume gets a mask of 0 from here.
uint16_t VolumeGroupMaskFromFlags(const char* volumeFlags)
{
    const Def::DefUserDataSchema* schemas = Def::GetDynamicDefUserDataList();
    const char* text = volumeFlags ? volumeFlags : "";
    uint16_t mask = 0;
    if (Def::DefinitionSchemaGetValue<bool>(schemas, "VolumeFlags", "NPC", text))
        mask |= kVolumeGroupNPC;
    if (Def::DefinitionSchemaGetValue<bool>(schemas, "VolumeFlags", "Player", text))
        mask |= kVolumeGroupPlayer;
    if (Def::DefinitionSchemaGetValue<bool>(schemas, "VolumeFlags", "Prop", text))
        mask |= kVolumeGroupProp;
    return mask != 0 ? mask : kVolumeGroupPlayer;
}

RenID CreateVolumeRen(const char* name, const VolumeDef* block, const Vec4& position, const Quat& rotation, const Vec4& scale,
                      const char* path, const AttribSet* set)
{
    Ren* ren = CreateLocatedRen(name, path, true, position, rotation);
    // A missing definition still yields the placed entity, without attributes or a volume
    // component.
    if (!ren || !block)
        return ren ? ren->renID : kNoRen;
    if (set)
        RenCopyAttribsById(ren->renID, &set->map);
    VolumeComp* volume = gpVolumeManager ? gpVolumeManager->GetOrCreateComp(ren->renID) : nullptr;
    // An entity that cannot carry its volume is removed again, so the caller gets either a working
    // volume id or kNoRen. Past this point gpVolumeManager is known to be non-null.
    if (!volume) {
        RenDestroy(ren->renID);
        return kNoRen;
    }
    // Full scaled sizes, unlike the halves that CreateVolumeMarker derives: scale 2 with extent 3
    // gives 6 on that axis.
    Vec4 extents(scale.x * block->mExtent.x, scale.y * block->mExtent.y, scale.z * block->mExtent.z, 0.0f);
    static const char* const kShapes[] = {"None", "Sphere", "Box", "Cylinder", "Plane"};
    // The definition's type indexes kShapes, so 2 is a box and 4 a plane; the order of the names
    // is part of the data format. A type outside 0 to 4 leaves the component's shape untouched.
    if (block->mType >= 0 && block->mType < 5)
        volume->SetShapeType(NameCrc(kShapes[block->mType]));
    // Reads the shape back from the component, so it has to follow SetShapeType. A plane has no
    // depth, whatever the marker's extent and scale say.
    if (volume->shapeType == kVolumeShapePlane)
        extents.z = 0.0f;
    volume->SetExtents(extents);
    volume->SetGroupMask(VolumeGroupMaskFromFlags(block->mVolumeFlags));
    if (gpGameMessageMgr)
        gpGameMessageMgr->GetOrCreateMessageComp(ren->renID);
    if (block->mScript && *block->mScript && MorvekLua::ScriptExists(block->mScript) && gpScriptManager)
        gpScriptManager->AttachScript(ren->renID, block->mScript);
    // Comes after the shape, extents and group mask are set, so that the broadphase entry is
    // updated from the finished volume.
    gpVolumeManager->UpdateCompBroadphase(ren->renID);
    return ren->renID;
}

Ren* CreateVolumeMarker(const VolumeDef* block, const Vec4& position, const Quat& rotation, Vec4& scale, const char* path,
                        const AttribSet* set, Ren* parent, const char* name)
{
    if (!block)
        return nullptr;
    // The entity is built from the caller's scale before the sector branch below overwrites it. A
    // given name wins over the definition's marker name, here and in the sector registration.
    Ren* ren = RenGetRecord(CreateVolumeRen(name ? name : block->mMarkerName, block, position, rotation, scale, path, set));
    if (!ren)
        return nullptr;
    RenAttachToParent(parent, ren);
    if (set && set->Contains(SectorVolumeGroupCrc())) {
        const bool active = Def::AttribMapGetBool(set->map, NameCrc("sectorVol_active"));
        // Scale 2 with extent 3 becomes 2 * 0.5 * 3 = 3, half of the 6 given to the volume
        // component. The caller's variable is changed only for sector volumes, so code that uses
        // the scale after this call must allow for both meanings.
        scale = Vec4(scale.x * 0.5f * block->mExtent.x, scale.y * 0.5f * block->mExtent.y, scale.z * 0.5f * block->mExtent.z,
                     0.0f);
        // Bit 2 marks an active volume and bit 0 any shape other than a box, type 2. An active
        // sphere gives 4 | 1 = 5, an inactive box 0.
        const uint32_t flags = (active ? 4u : 0u) | (block->mType != 2 ? 1u : 0u);
        const int index = WorldSectors::AddSectorVolume(name ? name : block->mMarkerName, path, position, scale, rotation, flags);
        // A negative index means that nothing was registered. Only real indices are kept, so that
        // ResolvePendingRelationships can pass them on to AssignSectorVolume without a check.
        if (index >= 0)
            GetSectorVolumeIndexMap()[ren->renID] = index;
    }
    static const uint32_t mixerPresets = NameCrc("ATTRIB_GROUP_MIXER_PRESETS");
    // Tests the entity's own attributes, which CreateVolumeRen has copied from the set by now.
    if (Def::AttribMapHasTagInGroup(ren->attribs, mixerPresets) && gpAudioManager)
        gpAudioManager->RegisterMixerPresetVolume(ren->renID);
    return ren;
}

RenID CreateLightFromMarker(const LightDef* block, const char* name, const char* path, const Vec4& position,
                            const Quat& rotation, uint64_t lightingGroups)
{
    if (!block || !Engine().Exists())
        return kNoRen;
    LightDesc desc;
    // The 64-bit mask is handed over as its low and high 32 bits, in that order.
    desc.InitFromDef(*block, name, path, position, rotation, uint32_t(lightingGroups), uint32_t(lightingGroups >> 32));
    const LightComp* light = Engine().CreateLight(desc, block->mLightOptions.mIsDynamic != 0);
    return light ? light->renID : kNoRen;
}

Ren* CreateLightMarker(const LightDef* block, const Vec4& position, const Quat& rotation, const char* path, const AttribSet* set)
{
    if (!block || block->mLightOptions.mBakeOnly)
        return nullptr;
    // The mask is read from the marker's set because the light needs it at creation, while the
    // entity receives those attributes only afterwards.
    const uint64_t groups = GetLightingGroupMask(set ? &set->map : nullptr, 1);
    Ren* ren = RenGetRecord(CreateLightFromMarker(block, block->mMarkerName, path, position, rotation, groups));
    if (ren && set)
        RenCopyAttribs(ren, &set->map);
    return ren;
}

RenID CreateAudioSourceFromMarker(const char* name, const AudioSourceDef* block, const Vec4& position, const Quat& rotation,
                                  const char* path)
{
    if (!block)
        return kNoRen;
    // A cache-only marker just asks for its sound to be preloaded and returns before any entity
    // exists.
    if (block->mbCacheOnly) {
        if (block->mAudioAssetName && *block->mAudioAssetName)
            AssetCatalog::PreloadAssetByName(block->mAudioAssetName);
        return kNoRen;
    }
    Ren* ren = RenCreateInPath(LeafOf(name), path);
    if (!ren)
        return kNoRen;
    const RenID id = ren->renID;
    const bool audio = gpAudioManager && gpAudioManager->GetOrCreateAudioComp(id);
    LocationComp* location = gpLocationManager ? gpLocationManager->GetOrCreateLocationComp(id) : nullptr;
    // The entity is kept without a cue or placement when either component is missing.
    if (!audio || !location)
        return id;
    location->SetPosition(position, true);
    location->SetRotationFromQuat(rotation, true);
    gpAudioManager->SetCue(id, NameCrc(block->mAudioAssetName), block->mbPlay != 0);
    if (gpAudioManager->Is3D(id)) {
        // A distance of zero or less means that the marker does not override it, so no call is
        // made and the present value stays.
        if (block->mMaxDistance > 0.0f)
            gpAudioManager->Set3DMaxDistance(id, block->mMaxDistance);
        if (block->mMinDistance > 0.0f)
            gpAudioManager->Set3DMinDistance(id, block->mMinDistance);
    }
    // Volumes are looked up by name at this moment, so one created later is not hooked. Names that
    // match no entity, or an entity without a volume component, are skipped.
    for (uint32_t i = 0; i < block->mVolumeListCount; ++i) {
        const Ren* volume = RenFind(block->mVolumeList[i], 0, true);
        if (volume && gpVolumeManager && gpVolumeManager->Find(volume->renID))
            gpAudioManager->HookVolumeMixerPreset(volume->renID, id);
    }
    // The id is looked up again after the calls above, so an entity that has gone meanwhile is
    // reported as kNoRen.
    return IsLive(id) ? id : kNoRen;
}

void CreatePortalFromMarker(const char* name, const PortalDef* block, const Vec4& position, const Quat& rotation,
                            const char* path)
{
    if (!block)
        return;
    alignas(16) float right[4], up[4], forward[4];
    VintraMath::QuatBasis_UA(right, up, forward, rotation);
    const float length = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
    // A zero-length forward axis gives a zero normal instead of a division by zero.
    const Vec4 normal = length > 0.0f ? Vec4(forward[0] / length, forward[1] / length, forward[2] / length, 0.0f)
                                      : Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    const float w = block->mPortalScale.x, h = block->mPortalScale.y;
    // d0 and d1 are the lower corners as offsets from the centre, not world positions. With right
    // along x, up along y, width 4 and height 2, d0 is (-2, -1, 0) and d1 is (2, -1, 0). The
    // centre lies 1 above the marker, which puts both corners at the marker's own height.
    const Vec4 d0(-0.5f * w * right[0] - 0.5f * h * up[0], -0.5f * w * right[1] - 0.5f * h * up[1],
                  -0.5f * w * right[2] - 0.5f * h * up[2], 0.0f);
    const Vec4 d1(d0.x + w * right[0], d0.y + w * right[1], d0.z + w * right[2], 0.0f);
    const Vec4 centre(position.x + 0.5f * h * up[0], position.y + 0.5f * h * up[1], position.z + 0.5f * h * up[2], 0.0f);
    WorldSectors::PortalPair pair;
    pair.name = name;
    pair.path = path;
    // The marker's second sector is the from side and its first the to side, so the numbering runs
    // against the pair's direction.
    pair.fromSector = block->mSector2;
    pair.toSector = block->mSector1;
    pair.centre = centre, pair.normal = normal, pair.d0 = d0, pair.d1 = d1;
    pair.nearDistance = block->mNearDistance, pair.farDistance = block->mFarDistance;
    pair.backsideNearDistance = block->mBacksideNearDistance, pair.backsideFarDistance = block->mBacksideFarDistance;
    pair.blendDistance = block->mFsFxBlendDistance, pair.lightTransitionDistance = block->mLightTransitionDistance;
    pair.correctDistanceCalc = block->mCorrectDistanceCalc != 0;
    WorldSectors::CreatePortalPair(pair);
}

} // namespace Morvek

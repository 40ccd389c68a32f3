/*
 * Turns a list of marker definitions into game entities. InstantiateMarkerList goes over the list
 * in ordered passes: paths and overrides, visual scripts, objects, then the constraints,
 * cinematics and audio sources, and last the nested lists, for which it calls itself.
 * BuildMarkerAttribSet gathers a marker's attributes from the inherited set, the marker and the
 * override store, so overrides have to be collected before it runs. Some kinds are built here
 * directly, others through the MarkerCreators table, where an empty entry means that nothing is
 * made. The stores and tables are function-local statics shared by all callers.
 */
#include "engine/world/MarkerDispatch.h"

#include "engine/entity/ManagersRegistry.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/world/WorldMarkers.h"
#include "engine/world/WorldRegions.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineAccess.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "animation/gamelayer/SplineManager.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "game/components/AudioEventManager.h"
#include "game/components/AudioManager.h"
#include "game/components/ObjectiveManager.h"
#include "game/components/ScriptManager.h"
#include "game/components/SiteManager.h"
#include "game/components/SocialManager.h"
#include "simulation/destruction/DMMAffectorManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

using VintraMath::Quat;
using VintraMath::Vec4;

// The definition types the dispatch tells apart, looked up once per list.
struct MarkerTypes {
    Def::DefTypeHandle mcguffin, actor, directionalLight, pointLight, spotLight, light, vfx, motionTrail, xform, spline,
        navPoint, volume, portal, prefab, spawn, edgeList, physicsPrimitive, hinge, stiffSpring, ballAndSocket, slider,
        cinematic, audioSource, override;

    // Runs again for each nested list, so a type registered between two lists is seen by the later
    // one.
    MarkerTypes()
    {
        const auto t = [](const char* name) { return Def::DefTypeFromName(name); };
        mcguffin = t("DT_MCGUFFIN_MARKER"), actor = t("DT_ACTOR_MARKER"), directionalLight = t("DT_DIRECTIONALLIGHT");
        pointLight = t("DT_POINTLIGHT"), spotLight = t("DT_SPOTLIGHT"), light = t("DT_LIGHT"), vfx = t("DT_VFX");
        motionTrail = t("DT_MOTIONTRAIL"), xform = t("DT_XFORM"), spline = t("DT_SPLINE"), navPoint = t("DT_NAV_POINT");
        volume = t("DT_VOLUME"), portal = t("DT_PORTAL"), prefab = t("DT_PREFAB_MARKER"), spawn = t("DT_SPAWN");
        edgeList = t("DT_EDGE_LIST"), physicsPrimitive = t("DT_HAVOK_PRIMITIVE"), hinge = t("DT_HINGE_CONSTRAINT");
        stiffSpring = t("DT_STIFF_SPRING_CONSTRAINT"), ballAndSocket = t("DT_BALL_AND_SOCKET_CONSTRAINT");
        slider = t("DT_SLIDER_CONSTRAINT"), cinematic = t("DT_CINEMATIC"), audioSource = t("DT_AUDIO_SOURCE");
        override = t("DT_OVERRIDE");
    }
    // An unregistered type is 0 and never matches a marker.
    static bool Is(Def::DefTypeHandle marker, Def::DefTypeHandle type) { return type != 0 && marker == type; }
};

// Indexed by the marker type number, so the order is fixed and a gap must keep its place: entry 2
// is "Spline", entry 30 is the null gap and entry 35 is the last.
const char* const kMarkerTypeNames[] = {
    "Actor", "Edge Tag", "Spline", "Hinge Constraint", "Stiff Spring Constraint", "Ball and Socket Constraint",
    "Nav Point", "Spawn", "Volume", "Ambient Light", "Directional Light", "Point Light", "Spot Light", "Light",
    "Visual Effect", "Portal", "Audio Source", "McGuffin Script", "Geometry Instance", "Prefab", "Transform",
    "MarkerSet", "Region", "Cinematic", "Motion Trail", "Camera", "Override", "Wayfarrow Bot Spawner",
    "Wayfarrow Bot Enticer", "Wayfarrow Game Encounter Area", nullptr, "Wayfarrow Local Nav Mesh", "Havok Primitive",
    "Slider Constraint", "Venlow Variable", "Venlow Relay"};

// Reads the block as its common marker header, whatever its full type. A null block gives a null
// header, which the passes test before they use it.
const MarkerSpec* Header(const Def::DefBlockArrayItem& item)
{
    return static_cast<const MarkerSpec*>(item.mBlock);
}

// "%s/%s" into a path buffer, cut at 2,095 characters.
void JoinPath(char (&out)[kMarkerPathSize], const char* folder, const char* leaf)
{
    // A null part counts as empty, so folder "town" with a null leaf gives "town/". The output is
    // terminated even when it is cut.
    std::snprintf(out, sizeof out, "%s/%s", folder ? folder : "", leaf ? leaf : "");
}

// The result is relative to the marker's parent; the stored orientation is in Euler degrees and
// becomes a quaternion here.
MarkerTransform LocalTransform(const MarkerSpec* marker)
{
    MarkerTransform local;
    local.position = ToVec4(marker->mPosition);
    local.rotation = QuatFromEulerDegrees(marker->mOrientation);
    local.scale = ToVec4(marker->mScale);
    return local;
}

// A marker's turn of a pass: its attribute set and its local transform.
MarkerTransform PrepareMarker(AttribSet& set, const char* path, const AttribSet& inherited, const MarkerSpec* marker)
{
    BuildMarkerAttribSet(set, path, inherited, marker);
    return LocalTransform(marker);
}

// The entity's own id must lead back to this same record. An id that finds nothing, or a different
// record, counts as not live.
bool IsLive(const Ren* ren) { return ren != nullptr && RenGetRecord(ren->renID) == ren; }

uint32_t AttribTag(const char* name) { return NameCrc(name); }

// Attributes of the destruction-affector and site groups; only their name
// CRCs are fixed, the data's schemas name them.
constexpr uint32_t kAffectorRadiusTag = 0xDD78552D;
constexpr uint32_t kAffectorLockOnCollectTag = 0x58505ADA;
constexpr uint32_t kAffectorNodesLockedTag = 0x527A170A;
constexpr uint32_t kSitePurposeTag = 0xD44ECF95;

// Attribute groups of a transform marker.
void ApplyTransformMarkerGroups(const AttribSet& set, Ren* ren, const MarkerSpec* marker, const MarkerTransform& world,
                                const Ren* parent)
{
    // Each block below needs both its attribute group on the marker and its manager. Components
    // are thus created just for the features the marker's data asks for.
    if (set.Contains(NameCrc("ATTRIB_GROUP_BEZIER_TCURVES")) && gpSplineManager) {
        if (SplineComp* spline = gpSplineManager->GetOrCreateComp(ren->renID)) {
            spline->LoadCurves(&set.map, marker, world.position, world.rotation, world.scale);
            // Cleared after LoadCurves, so the value stands whatever loading does to the flag. The
            // curves were given the world transform.
            spline->mFollowsRen = false;
        }
    }
    if (set.Contains(NameCrc("ATTRIB_GROUP_VISUALFX")) && gpVfxManager) {
        // The asset id is read as a signed int, and the cast brings back its upper half: a stored
        // -1 becomes 0xFFFFFFFF.
        if (VfxComp* comp = gpVfxManager->GetOrCreateComp(ren->renID))
            comp->SetMainEffect(uint32_t(Def::AttribMapGetInt(set.map, AttribTag("visualEffectAsset"))), world.scale,
                                Def::AttribMapGetBool(set.map, AttribTag("vfx_on")));
    }
    if (set.Contains(NameCrc("ATTRIB_GROUP_TARGETING")) && gpSocialManager) {
        const int32_t priority = Def::AttribMapGetInt(set.map, AttribTag("target_priority"));
        // The faction goes on twice, as the CRC of its name and as the text itself.
        const char* faction = Def::AttribMapGetString(set.map, AttribTag("faction"));
        gpSocialManager->SetupTargeting(ren->renID, priority,
                                        Def::AttribMapGetFloat(set.map, AttribTag("extended_targetable_range")),
                                        NameCrc(faction), faction);
    }
    if (set.Contains(NameCrc("ATTRIB_GROUP_DMMAFFECTOR")) && gpDMMAffectorManager) {
        if (DMMAffectorComp* affector = gpDMMAffectorManager->GetOrCreateComp(ren->renID)) {
            affector->radius = Def::AttribMapGetFloat(set.map, kAffectorRadiusTag);
            affector->lockOnCollect = Def::AttribMapGetBool(set.map, kAffectorLockOnCollectTag);
            affector->nodesLocked = Def::AttribMapGetBool(set.map, kAffectorNodesLockedTag);
            // The target is the entity the marker hangs from; without a parent the affector keeps
            // the target it has.
            if (parent)
                affector->SetTarget(parent->renID);
        }
    }
    if (set.Contains(NameCrc("ATTRIB_GROUP_SITES")) && gpSiteManager)
        gpSiteManager->GetOrCreateSiteComp(ren->renID, Def::AttribMapGetString(set.map, kSitePurposeTag));
}

// A placed effect is prepared so that its first start loads nothing; when
// the marker's entity plays effects, the effect's key joins the placed ones.
void PreparePlacedEffect(const AssetCatalogItem* item, const Ren* ren)
{
    fx::Manager* effects = GetVisualEffectMgr();
    const uint32_t key = fx::StringToVfxName(item->mName);
    if (key == 0)
        return;  // a catalog entry without a name stands for no effect
    // Preparing does not depend on the entity, so an effect is made ready even when its marker
    // produced none. Only the entry in the placed effects needs a live entity with an effect
    // component.
    effects->PrepareEffect(key);
    if (IsLive(ren) && gpVfxManager && gpVfxManager->FindComp(ren->renID))
        effects->placedEffects.emplace(key, 0);
}

// The visual-script nodes of a spline marker's event points.
void AddSplineEventNodes(const MarkerSpec* marker, const Ren* ren)
{
    // Looks the component up without creating one, so a marker whose entity has no spline adds no
    // nodes.
    SplineComp* spline = ren && gpSplineManager ? gpSplineManager->FindComp(ren->renID) : nullptr;
    if (!spline || !gpMcGuffinSystem || !marker->mpEventPoints)
        return;
    for (uint32_t i = 0; i < marker->mpEventPointsCount; ++i) {
        const DefEventPoint& event = marker->mpEventPoints[i];
        // An event for which no node is made is left out, so the node list can be shorter than the
        // list of event points. The time is stored with the node, which keeps the two matched.
        if (void* node = gpMcGuffinSystem->CreateNodeForEvent(&event, event.mEventFunction, event.mEventParams))
            spline->mMcGuffinNodes.push_back(SplineMcGuffinNode{event.time, node});
    }
}

} // namespace

// The table is built empty on first use, and callers get a reference to that one object, so an
// installed entry is seen by later lists.
MarkerCreators& GetMarkerCreators()
{
    static MarkerCreators creators;
    return creators;
}

// Assigning a fresh table empties every entry; lists instantiated afterwards pass over those kinds
// until the creators are installed again.
void ResetMarkerCreators()
{
    GetMarkerCreators() = MarkerCreators{};
}

// Records gather here across lists. They point into the override blocks instead of copying them,
// so a block must stay loaded for as long as its record is in the store.
std::vector<OverrideDefStore>& GetOverrideStore()
{
    static std::vector<OverrideDefStore> store;
    return store;
}

// The dispatch stores string literals as values, so the table owns no text and a lookup needs no
// copy.
std::map<RenID, const char*>& GetEntityKindTable()
{
    static std::map<RenID, const char*> table;
    return table;
}

std::map<RenID, int>& GetSectorVolumeIndexMap()
{
    static std::map<RenID, int> map;
    return map;
}

// Gives a printable name for every input: -1 is "Invalid", 2 is "Spline", and both the gap at 30
// and a number past the table, such as 36, are "(unknown symbol)".
const char* MarkerTypeDisplayName(int32_t markerType)
{
    if (markerType == -1)
        return "Invalid";
    // The sign is tested before the cast to size_t, since a negative number would turn into a huge
    // index.
    if (markerType >= 0 && size_t(markerType) < std::size(kMarkerTypeNames) && kMarkerTypeNames[markerType])
        return kMarkerTypeNames[markerType];
    return "(unknown symbol)";
}

uint32_t SectorVolumeGroupCrc()
{
    static const uint32_t crc = NameCrc("ATTRIB_GROUP_SECTOR_VOLUME");
    return crc;
}

// Scales the base count, drops the fraction, and holds the result between 2 and 247 and at no more
// than 62 per base point. An override of 1.5 on a base of 20 gives 30; 100 on 4 gives 400, cut to
// 247; 100 on 1 gives 100, cut to 62.
int MotionTrailPointCount(float lengthOverride, int baseCount)
{
    int n = int(lengthOverride * float(baseCount));
    if (n <= 2)
        n = 2;
    else if (n > 246)
        n = 247;
    // This cap comes last and outranks the minimum of 2: a base of 0 gives 0.
    return std::min(n, 62 * baseCount);
}

// Works in layers: what the parent hands down, the marker's own attributes, then matching
// overrides in the order they were collected. The inherited part is read from the inheritable map,
// not from the parent's full map.
void BuildMarkerAttribSet(AttribSet& set, const char* path, const AttribSet& inherited, const MarkerSpec* marker)
{
    Def::AttribMapCopyGroup(set.map, inherited.inheritable, 0);
    Def::AttribMapCopyGroup(set.map, marker->mMarkerAttribs, 0);  // tags no schema defines are skipped
    const uint32_t folder = NameCrc(path);
    const uint32_t leaf = NameCrc(marker->mMarkerName);
    // Both CRCs must match, so an override for "gate" in folder "town" leaves a "gate" in another
    // folder untouched. Several records may match, and each is merged in turn.
    for (const OverrideDefStore& record : GetOverrideStore())
        if (record.folder == folder && record.leafCrc == leaf && record.attribs)
            Def::AttribMapMergeFrom(set.map, *record.attribs, 0);
    set.owner = inherited.owner;
}

// Runs over the whole list before its objects are made, so an override takes effect wherever it
// stands in the list, even after the marker it changes.
void CollectOverrideMarkers(uint32_t count, const Def::DefBlockArrayItem* items, const char* path)
{
    const Def::DefTypeHandle overrideType = Def::DefTypeFromName("DT_OVERRIDE");
    const uint32_t base = NameCrc(path);
    // A type handle of 0 means the override type is not registered, and the loop then ends before
    // its first item.
    for (uint32_t i = 0; i < count && overrideType != 0; ++i) {
        if (items[i].mType != overrideType || !items[i].mBlock)
            continue;
        auto* block = static_cast<OverrideDef*>(items[i].mBlock);
        // Written into the definition block itself, so the loaded data must be writable.
        block->mMarkerNameCrc = int32_t(NameCrc(block->mMarkerNameStr));
        char full[kMarkerPathSize];
        JoinPath(full, path, block->mMarkerNameStr);
        GetPathTable().AddPath(full);
        const char* leaf = nullptr;
        uint32_t folder = 0;
        // The name may itself hold a path, so the split yields the folder and leaf that
        // BuildMarkerAttribSet compares. A name that does not split adds no record, though its
        // full path is already in the path table.
        if (!block->mMarkerNameStr || !GetPathTable().SplitPath(block->mMarkerNameStr, base, &leaf, &folder))
            continue;
        GetOverrideStore().push_back(OverrideDefStore{block, &block->mMarkerAttribs, NameCrc(leaf), folder});
    }
}

// The named script is attached first and the code hook is called after it. The hook also runs for
// an entity without a script name, so the two are tested separately.
void AttachMarkerScript(const AttribSet& set, Ren* ren)
{
    if (!ren)
        return;
    const uint32_t tag = AttribTag("marker_script_name");
    if (Def::AttribMapContains(set.map, tag)) {
        const char* script = Def::AttribMapGetString(set.map, tag);
        if (script && *script && gpScriptManager)
            gpScriptManager->AttachScript(ren->renID, script);
    }
    if (gpScriptManager)
        gpScriptManager->CallCodeScriptHook(ren->renID);
}

// The parent's transform comes as separate arguments and is not read from the parent entity, so a
// list can be placed without a parent. The attributes in inherited reach the markers through
// BuildMarkerAttribSet, and key is passed on unchanged to the creators and the nested lists.
void InstantiateMarkerList(uint32_t count, const Def::DefBlockArrayItem* items, const char* path, uint32_t key, Ren* parent,
                           const Vec4& parentPosition, const Quat& parentRotation, const Vec4& parentScale,
                           const AttribSet& inherited)
{
    if (count == 0 || !items)
        return;
    const MarkerTypes types;
    MarkerCreators& creators = GetMarkerCreators();
    MarkerTransform parentTransform;
    parentTransform.position = parentPosition;
    parentTransform.rotation = parentRotation;
    parentTransform.scale = parentScale;
    // A parent with flag 0x80 set is treated as absent for attachment, though the transform passed
    // in still applies. The unfiltered pointer stays in use for audio sources.
    Ren* objectParent = parent && (parent->flags & 0x80) == 0 ? parent : nullptr;
    // Reads the name through the header, so the item must have a block; each pass checks that
    // first. The call holds the address of the pass's local set and is valid only during that turn
    // of the loop.
    const auto call = [&](const Def::DefBlockArrayItem& item, int index, const MarkerTransform& world, AttribSet& set) {
        MarkerCall c;
        c.type = item.mType, c.block = item.mBlock, c.name = Header(item)->mMarkerName, c.path = path, c.key = key;
        c.index = index, c.world = world, c.set = &set, c.parent = objectParent;
        return c;
    };

    // Pass 0: paths of prefabs, then the list's overrides.
    MapAcrossAListOfMarkers(count, items, path);
    // Has to come before the passes below, which read the override store for each marker's
    // attributes.
    CollectOverrideMarkers(count, items, path);

    // Pass 1: visual-script markers.
    for (uint32_t i = 0; i < count; ++i) {
        if (!items[i].mBlock || !MarkerTypes::Is(items[i].mType, types.mcguffin) || !creators.visualScript)
            continue;
        // Left empty: scripts are registered without the marker's attributes.
        AttribSet set;
        const MarkerTransform world = ComposeMarkerTransform(LocalTransform(Header(items[i])), parentTransform);
        creators.visualScript(call(items[i], int(i), world, set));
    }

    // Pass 2: objects.
    for (uint32_t i = 0; i < count; ++i) {
        const Def::DefBlockArrayItem& item = items[i];
        const MarkerSpec* marker = Header(item);
        if (!marker)
            continue;
        const Def::DefTypeHandle type = item.mType;
        AttribSet set;
        const MarkerTransform local = PrepareMarker(set, path, inherited, marker);
        MarkerTransform world = ComposeMarkerTransform(local, parentTransform);
        const MarkerCall c = call(item, int(i), world, set);
        Ren* ren = nullptr;
        // Cleared when the entity in hand was not made by this marker, so that the shared set-up
        // below does not overwrite its data.
        bool commonSteps = true;
        if (MarkerTypes::Is(type, types.actor)) {
            ren = creators.actor ? creators.actor(c) : nullptr;
            RenAttachToParent(objectParent, ren);
        } else if (MarkerTypes::Is(type, types.light)) {
            const auto* light = static_cast<const LightDef*>(item.mBlock);
            ren = CreateLightMarker(light, world.position, world.rotation, path, &set);
            // A light that works at run time and stands on its own replaces the default lights.
            // Bake-only lights and lights under a parent leave that setting as it is.
            if (!light->mLightOptions.mBakeOnly && !objectParent)
                Engine().SetCreateDefaultLights(false);
            RenAttachToParent(objectParent, ren);
        } else if (MarkerTypes::Is(type, types.vfx)) {
            const auto* vfx = static_cast<const VisualFXDef*>(item.mBlock);
            ren = RenGetRecord(CreateVfxMarkerRen(marker->mMarkerName, vfx, world.position, world.rotation, world.scale,
                                                  path, &set));
            if (ren)
                RenCopyAttribsById(ren->renID, &set.map);
            // A key of 0 names no effect and skips the catalog search.
            AssetCatalogItem* effect =
                vfx->mVisualFXKey ? AssetCatalog::FindAsset(vfx->mVisualFXKey, ASSET_TYPE_VISUALFX, true) : nullptr;
            RenAttachToParent(objectParent, ren);
            // An entry flagged as a failure asset stands in for one that did not load, so there is
            // nothing to prepare.
            if (effect && !effect->HasFlag(kAssetItemFailureAsset))
                PreparePlacedEffect(effect, ren);
        } else if (MarkerTypes::Is(type, types.motionTrail)) {
            const auto* trail = static_cast<const MotionTrailMarkerDef*>(item.mBlock);
            // A trail hangs on its parent and makes no entity of its own, so ren stays null and
            // the steps below that need an entity are skipped.
            if (objectParent && trail->mTrailKey != 0 && creators.motionTrail)
                creators.motionTrail(c);
        } else if (MarkerTypes::Is(type, types.xform)) {
            const auto* xform = static_cast<const XformDef*>(item.mBlock);
            ren = RenGetRecord(CreateXformRen(marker->mMarkerName, xform, world.position, world.rotation, world.scale, path));
            if (ren) {
                // Copied before the groups are applied, so the entity already carries its
                // attributes when its components are set up.
                RenCopyAttribsById(ren->renID, &set.map);
                ApplyTransformMarkerGroups(set, ren, marker, world, objectParent);
                if (objectParent && gpAttachmentManager) {
                    // With a bone name the entity is tied to that bone, offset by the local
                    // position and the orientation as stored, in degrees. Without one it is
                    // attached to the parent entity as a whole.
                    if (xform->mBoneName && *xform->mBoneName)
                        gpAttachmentManager->AttachToBonePoint(objectParent->renID, NameCrc(xform->mBoneName),
                                                               NameCrc(xform->mBoneName), local.position,
                                                               ToVec4(marker->mOrientation), ren->renID);
                    else
                        gpAttachmentManager->AttachRen(objectParent->renID, ren->renID);
                }
            }
        } else if (MarkerTypes::Is(type, types.spline)) {
            const auto* spline = static_cast<const SplineDef*>(item.mBlock);
            // Control points win: the curve creator is chosen only when the marker has none and
            // the curve group is present.
            const bool curves = spline->mpControlPointsCount == 0 && set.Contains(NameCrc("ATTRIB_GROUP_BEZIER_TCURVES"));
            const MarkerEntityCreator& create = curves ? creators.curveSpline : creators.spline;
            ren = create ? create(c) : nullptr;
            if (ren)
                RenCopyAttribsById(ren->renID, &set.map);
        } else if (MarkerTypes::Is(type, types.navPoint)) {
            ren = creators.navPoint ? creators.navPoint(c) : nullptr;
            if (ren)
                RenCopyAttribsById(ren->renID, &set.map);
        } else if (MarkerTypes::Is(type, types.volume)) {
            ren = CreateVolumeMarker(static_cast<const VolumeDef*>(item.mBlock), world.position, world.rotation, world.scale,
                                     path, &set, objectParent, marker->mMarkerName);
        } else if (MarkerTypes::Is(type, types.portal)) {
            CreatePortalFromMarker(marker->mMarkerName, static_cast<const PortalDef*>(item.mBlock), world.position,
                                   world.rotation, path);
        } else if (MarkerTypes::Is(type, types.prefab)) {
            ren = creators.prefab ? creators.prefab(c) : nullptr;
        } else if (MarkerTypes::Is(type, types.spawn)) {
            ren = creators.spawn ? creators.spawn(c) : nullptr;
            if (ren) {
                RenCopyAttribsById(ren->renID, &set.map);
                AttachMarkerScript(set, ren);
                RenAttachToParent(objectParent, ren);
            }
        } else if (MarkerTypes::Is(type, types.edgeList)) {
            ren = creators.edgeList ? creators.edgeList(c) : nullptr;
            // Edges may be laid on the parent itself. Its owner, marker type and kind name then
            // stay those of the parent's own marker.
            commonSteps = ren != nullptr && ren != objectParent;
        } else if (MarkerTypes::Is(type, types.physicsPrimitive)) {
            // Placed by the parent's full transform, scale included.
            MarkerCall primitive = c;
            // Scale, then turn, then move: with parent scale 2, local x 3, no rotation and the
            // parent at x 10, the result is 2 * 3 + 10 = 16. The values go into a copy of the
            // call, so the manager context below still gets the ordinary world transform.
            Vec4 scaled(parentScale.x * local.position.x, parentScale.y * local.position.y, parentScale.z * local.position.z);
            float rotated[4];
            VintraMath::QuatMulVec3_UA(rotated, parentRotation, scaled);
            primitive.world.position = Vec4(parentPosition.x + rotated[0], parentPosition.y + rotated[1],
                                            parentPosition.z + rotated[2], 0.0f);
            // The parent's rotation is the left operand; swapping the two would turn the primitive
            // about the wrong axes.
            VintraMath::QuatMulQuat_UA(primitive.world.rotation, parentRotation, local.rotation);
            primitive.world.scale = Vec4(parentScale.x * local.scale.x, parentScale.y * local.scale.y,
                                         parentScale.z * local.scale.z, 0.0f);
            ren = creators.physicsPrimitive ? creators.physicsPrimitive(primitive) : nullptr;
            RenAttachToParent(objectParent, ren);
        }
        // Creating or attaching may have ended the entity. From here on ren is either null or a
        // live record, so the steps below need no further check than null.
        if (!IsLive(ren))
            ren = nullptr;
        if (ren && commonSteps) {
            ren->owner = set.owner;
            ren->markerType = marker->mMarkerType;
            if (gpAudioEventManager)
                gpAudioEventManager->RegisterRen(ren->renID);
            if (gpAudioManager)
                gpAudioManager->RegisterAudioEvents(ren->renID);
            // The sector volume group decides before the type number does, so a marker of type 8
            // with that group is listed as "Sector Volume", not "Volume".
            GetEntityKindTable()[ren->renID] = set.Contains(SectorVolumeGroupCrc()) ? "Sector Volume"
                                                                                    : MarkerTypeDisplayName(marker->mMarkerType);
            if (set.Contains(NameCrc("ATTRIB_GROUP_OBJECTIVE")) && gpObjectiveManager)
                gpObjectiveManager->CreateAndInitObjectiveComp(ren->renID);
        }
        // Runs for each marker that has a block, with or without an entity, so managers also hear
        // of kinds that the branches above do not handle; they get kNoRen as the id.
        if (gpManagersRegistry) {
            ManagerInterface::MarkerContext context;
            context.markerType = type;
            context.markerBlock = item.mBlock;
            context.localPosition = local.position;
            context.localRotation = local.rotation;
            context.localScale = local.scale;
            context.worldPosition = world.position;
            context.worldRotation = world.rotation;
            context.worldScale = world.scale;
            context.listPath = path;
            context.markerName = marker->mMarkerName;
            context.hasParent = objectParent != nullptr;
            // Looks up the entity at the list's own path, not the marker's, which gives managers
            // the owner of the list even when it was left out as object parent.
            const Ren* found = RenFind(path, 0, true);
            context.pathEntity = found ? found->renID : kNoRen;
            gpManagersRegistry->CreateMarkerComp(context, ren ? ren->renID : kNoRen);
        }
        AttachMarkerScript(set, ren);
        AddSplineEventNodes(marker, ren);
    }

    // Pass 3: what refers to the objects made above.
    for (uint32_t i = 0; i < count; ++i) {
        const Def::DefBlockArrayItem& item = items[i];
        const MarkerSpec* marker = Header(item);
        if (!marker)
            continue;
        const Def::DefTypeHandle type = item.mType;
        AttribSet set;
        // The set from the object pass is gone by now, so it is built again from the same sources.
        const MarkerTransform local = PrepareMarker(set, path, inherited, marker);
        const MarkerTransform world = ComposeMarkerTransform(local, parentTransform);
        const MarkerCall c = call(item, int(i), world, set);
        // An empty table entry is passed over, which lets a list load without that system's
        // creator.
        const auto run = [&](const MarkerStep& step) {
            if (step)
                step(c);
        };
        if (MarkerTypes::Is(type, types.hinge))
            run(creators.hingeConstraint);
        else if (MarkerTypes::Is(type, types.stiffSpring))
            run(creators.stiffSpringConstraint);
        else if (MarkerTypes::Is(type, types.ballAndSocket))
            run(creators.ballAndSocketConstraint);
        else if (MarkerTypes::Is(type, types.slider))
            run(creators.sliderConstraint);
        else if (MarkerTypes::Is(type, types.cinematic))
            run(creators.cinematic);
        else if (MarkerTypes::Is(type, types.audioSource)) {
            const auto* audio = static_cast<const AudioSourceDef*>(item.mBlock);
            Ren* ren = RenGetRecord(
                CreateAudioSourceFromMarker(marker->mMarkerName, audio, world.position, world.rotation, path));
            // A cache-only source gets neither attributes nor a parent, even if an entity came
            // back.
            if (ren && !audio->mbCacheOnly) {
                RenCopyAttribsById(ren->renID, &set.map);
                RenAttachToParent(parent, ren);  // the caller's parent, even an excluded one
            }
        }
    }

    // Pass 4: nested markers, placed from the marker's stored local transform.
    for (uint32_t i = 0; i < count; ++i) {
        // A marker may hold a nested list whatever its type. The recursion ends at markers with a
        // count of 0.
        const MarkerSpec* marker = Header(items[i]);
        if (!marker || marker->mpMarkersCount == 0)
            continue;
        char nested[kMarkerPathSize];
        JoinPath(nested, path, marker->mMarkerName);
        // The entity is found by the path its marker was given in the object pass, so this pass
        // has to follow that one. If nothing is found, the nested list runs without a parent.
        Ren* nestedParent = RenFind(nested, 0, true);
        AttribSet set;
        BuildMarkerAttribSet(set, path, inherited, marker);
        // Hands down the same inheritable attributes this list received. The marker's own
        // attributes go into set.map, which nested markers do not read, so they stop at this
        // marker.
        Def::AttribMapCopyGroup(set.inheritable, inherited.inheritable, 0);
        InstantiateMarkerList(marker->mpMarkersCount, marker->mpMarkers, nested, key, nestedParent, ToVec4(marker->mPosition),
                              QuatFromEulerDegrees(marker->mOrientation), ToVec4(marker->mScale), set);
    }
}

} // namespace Morvek

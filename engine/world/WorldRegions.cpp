/*
 * Walks a world's regions, marker sets and nested prefabs to register their folder paths, and
 * loads regions by instantiating their marker sets at composed placements. Each loaded set queues
 * its relationships in one shared list, since a name may refer to an entity from a set that is not
 * loaded yet. ResolvePendingRelationships therefore has to run after the last load: it turns names
 * into entities or sectors, attaches children and assigns sectors. It also reads the sector-volume
 * index map and the kind table filled while markers are created, and empties both with the list at
 * the end, so it works once per batch of loads.
 */
#include "engine/world/WorldRegions.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/RenFind.h"
#include "engine/world/MarkerDispatch.h"
#include "engine/world/SectorAssignment.h"
#include "engine/world/WorldSectors.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "animation/gamelayer/AttachmentManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Morvek {

namespace {

using VintraMath::Quat;
using VintraMath::Vec4;

// Passing null to a %s format is undefined, so a missing name becomes a visible placeholder:
// region "City" with an unnamed set gives "City/__NULL__".
const char* OrNull(const char* name) { return name ? name : kNullPathName; }

// Taking the array by reference keeps sizeof at the full buffer size. A longer path is cut to fit
// and still terminated, so two very long paths can end up equal.
void JoinRegionPath(char (&out)[kMarkerPathSize], const char* folder, const char* leaf)
{
    std::snprintf(out, sizeof out, "%s/%s", OrNull(folder), OrNull(leaf));
}

uint32_t ParentPredicate()
{
    static const uint32_t crc = NameCrc("is morvek parent of");
    return crc;
}

uint32_t SectorContainsPredicate()
{
    static const uint32_t crc = NameCrc("sectorcontains");
    return crc;
}

bool HasLocation(const Ren* ren) { return ren && ren->location; }

} // namespace

namespace {

// The prefabs being walked: a prefab met again inside itself gets its
// instance path but is not entered, as its instance stays empty.
void MapPrefabPaths(uint32_t count, const Def::DefBlockArrayItem* items, const char* path, PathAdder* adder,
                    std::vector<uint32_t>& walking)
{
    // An unknown type gives handle 0, and the loop then does not run at all.
    const Def::DefTypeHandle prefabType = Def::DefTypeFromName("DT_PREFAB_MARKER");
    for (uint32_t i = 0; i < count && prefabType != 0; ++i) {
        if (items[i].mType != prefabType || !items[i].mBlock)
            continue;
        const auto* marker = static_cast<const PrefabMarkerDef*>(items[i].mBlock);
        char full[kMarkerPathSize];
        JoinRegionPath(full, path, marker->mMarkerName);
        GetPathTable().AddPath(full);
        // The list holds only the chain from the outermost prefab down to here, not everything
        // visited. A prefab placed twice side by side is entered both times; one that contains
        // itself, directly or through another, is stopped, which keeps the recursion finite.
        if (std::find(walking.begin(), walking.end(), marker->mkeyPrefab) != walking.end())
            continue;
        const Prefab* prefab = nullptr;
        // The lock lives until the end of this iteration, so the prefab stays locked while the
        // recursive call reads its markers.
        AutoLockDefAsset lock(marker->mkeyPrefab, ASSET_TYPE_PREFAB, &prefab, kAutoLockNone);
        if (!prefab)
            continue;
        // Push and pop have to stay paired around the call; a key left behind would make later
        // siblings of the same prefab look like a cycle.
        walking.push_back(marker->mkeyPrefab);
        MapPrefabPaths(prefab->mpMarkersCount, prefab->mpMarkers, full, adder, walking);
        walking.pop_back();
    }
}

} // namespace

// Every list starts with an empty chain, so prefabs met in one marker set do not affect the next.
void MapAcrossAListOfMarkers(uint32_t count, const Def::DefBlockArrayItem* items, const char* path, PathAdder* adder)
{
    std::vector<uint32_t> walking;
    MapPrefabPaths(count, items, path, adder, walking);
}

void MapAcrossTheWorld(const DefWorld* world, PathAdder* adder)
{
    if (!world)
        return;
    for (uint32_t r = 0; r < world->mpRegionSpecsCount; ++r) {
        const RegionSpec& regionSpec = world->mpRegionSpecs[r];
        const Region* region = nullptr;
        AutoLockDefAsset lock(regionSpec.mkeyRegion, ASSET_TYPE_REGION, &region, kAutoLockNone);
        // A disabled or unloadable region adds no path, neither its own nor those of its sets;
        // LoadRegion applies the same test.
        if (!region || !region->mbEnabled)
            continue;
        GetPathTable().AddPath(OrNull(regionSpec.mRegionName));
        for (uint32_t s = 0; s < region->mpMarkerSetSpecsCount; ++s) {
            const MarkerSetSpec& setSpec = region->mpMarkerSetSpecs[s];
            const MarkerSet* set = nullptr;
            AutoLockDefAsset setLock(setSpec.mkeyMarkerSet, ASSET_TYPE_MARKER_SET, &set, kAutoLockNone);
            char path[kMarkerPathSize];
            JoinRegionPath(path, regionSpec.mRegionName, setSpec.mMarkerSetName);
            // The set's folder is registered even if the set itself cannot be loaded, as
            // LoadMarkerSet does too. Only its prefab paths need the asset.
            GetPathTable().AddPath(path);
            if (set)
                MapAcrossAListOfMarkers(set->mpMarkersCount, set->mpMarkers, path, adder);
        }
    }
}

void LoadRegion(const RegionSpec& regionSpec)
{
    const Region* region = nullptr;
    AutoLockDefAsset lock(regionSpec.mkeyRegion, ASSET_TYPE_REGION, &region, kAutoLockNone);
    if (!region || !region->mbEnabled)
        return;
    // Only position and orientation are taken from the two specs. Both scales are fixed at 1, so a
    // region or set moves and turns its markers without resizing them.
    MarkerTransform regionTransform;
    regionTransform.position = ToVec4(regionSpec.mPosition);
    regionTransform.rotation = QuatFromEulerRadians(regionSpec.mOrientation);
    regionTransform.scale = Vec4(1, 1, 1, 0);
    for (uint32_t s = 0; s < region->mpMarkerSetSpecsCount; ++s) {
        const MarkerSetSpec& setSpec = region->mpMarkerSetSpecs[s];
        MarkerTransform setTransform;
        setTransform.position = ToVec4(setSpec.mPosition);
        setTransform.rotation = QuatFromEulerRadians(setSpec.mOrientation);
        setTransform.scale = Vec4(1, 1, 1, 0);
        // The region's placement first, then the marker set's.
        const MarkerTransform placed = ComposeMarkerTransform(regionTransform, setTransform);
        LoadMarkerSet(setSpec.mkeyMarkerSet, placed.position, placed.rotation, regionSpec.mRegionName, setSpec.mMarkerSetName);
    }
}

void LoadMarkerSet(uint32_t key, const Vec4& position, const Quat& rotation, const char* regionName, const char* markerSetName)
{
    const MarkerSet* set = nullptr;
    AutoLockDefAsset lock(key, ASSET_TYPE_MARKER_SET, &set, kAutoLockNone);
    char path[kMarkerPathSize];
    JoinRegionPath(path, regionName, markerSetName);
    // The folder is kept for the relationships below, whose names are later looked up relative to
    // the set that declared them.
    const uint32_t folder = GetPathTable().AddPath(path);
    if (set) {
        // Top-level markers start from an empty attribute set, so nothing is carried over from the
        // region or the set.
        const AttribSet inherited;
        InstantiateMarkerList(set->mpMarkersCount, set->mpMarkers, path, key, nullptr, position, rotation, Vec4(1, 1, 1, 0),
                              inherited);
        for (uint32_t i = 0; i < set->mpRelationshipsCount; ++i) {
            const RelationshipDef& def = set->mpRelationships[i];
            PendingRelationship record;
            record.Clear();
            record.subject = def.mSubject;
            record.predicate = NameCrc(def.mPredicate);
            record.object = def.mObject;
            record.folder = folder;
            GetPendingRelationships().push_back(record);
        }
    }
    // Cleared even when the set could not be loaded, so that no override left in the store reaches
    // the next marker set.
    GetOverrideStore().clear();
}

std::vector<PendingRelationship>& GetPendingRelationships()
{
    static std::vector<PendingRelationship> list;
    return list;
}

void DestroyPendingRelationships()
{
    // Swapping with an empty temporary also frees the storage, which clear() would keep.
    std::vector<PendingRelationship>().swap(GetPendingRelationships());
}

const char* GetRenMarkerKindName(const Ren* ren, const char* leaf)
{
    if (ren) {
        const auto& table = GetEntityKindTable();
        const auto it = table.find(ren->renID);
        return it != table.end() ? it->second : "UNKNOWN";
    }
    return leaf && WorldSectors::FindSectorIndex(leaf) >= 0 ? "Sector" : "???";
}

// Works in passes over the whole list, because each step needs the one before finished for all
// records: names are resolved first, then the sectors of lights are cleared, then parents and
// direct sectors are set, and last sectors are copied between entities.
void ResolvePendingRelationships(bool apply)
{
    std::vector<PendingRelationship>& list = GetPendingRelationships();
    const PathTable& paths = GetPathTable();
    for (PendingRelationship& r : list) {
        const char* slash = r.subject ? std::strrchr(r.subject, '/') : nullptr;
        // A subject whose leaf names a sector is taken as that sector even if an entity has the
        // same path. The null entity is what later sends the record to the sector branch.
        if (slash && WorldSectors::FindSectorIndex(slash + 1) >= 0) {
            r.subjectLeaf = slash + 1;
            r.subjectRen = nullptr;
        } else if (r.subject && paths.SplitPath(r.subject, r.folder, &r.subjectLeaf, &r.subjectFolder)) {
            r.subjectRen = RenFind(r.subject, r.folder, true);
        }
        if (r.object && paths.SplitPath(r.object, r.folder, &r.objectLeaf, &r.objectFolder))
            r.objectRen = RenFind(r.object, r.folder, true);
        r.subjectKind = GetRenMarkerKindName(r.subjectRen, r.subjectLeaf);
        r.objectKind = GetRenMarkerKindName(r.objectRen, r.objectLeaf);
        // Unresolved means that neither an entity nor a sector was found; a sector has no entity
        // and still counts as resolved.
        r.subjectUnresolved = !r.subjectRen && !(r.subjectLeaf && WorldSectors::FindSectorIndex(r.subjectLeaf) >= 0);
        r.objectUnresolved = !r.objectRen && !(r.objectLeaf && WorldSectors::FindSectorIndex(r.objectLeaf) >= 0);
    }
    if (apply) {
        // A light's sectors then come only from its relationships.
        for (PendingRelationship& r : list)
            for (Ren* ren : {r.subjectRen, r.objectRen})
                if (ren && (ren->flags2 & kRenHasLight) && ren->location)
                    WorldSectors::ClearSectors(ren->location);
    }
    for (PendingRelationship& r : list) {
        // The subject is the parent and the object the child. The child's present matrix is given
        // as the attachment point, or identity if it has no location. This branch does not depend
        // on apply.
        if (r.predicate == ParentPredicate() && r.subjectRen && r.objectRen && gpAttachmentManager) {
            const LocationComp* child = RenGetLocationComp(r.objectRen);
            const VintraMath::Mat44 world = child ? child->matrix : VintraMath::Mat44();
            gpAttachmentManager->AttachToWorldPoint(r.subjectRen->renID, NameCrc("root"), NameCrc("root"), world,
                                                    r.objectRen->renID);
        } else if (apply && r.predicate == SectorContainsPredicate() && r.objectRen && !r.subjectRen) {
            const int sector = r.subjectLeaf ? WorldSectors::FindSectorIndex(r.subjectLeaf) : -1;
            if (sector >= 0 && HasLocation(r.objectRen)) {
                // The object joins the named sector. If it is also a sector volume, the index
                // stored by CreateVolumeMarker ties that volume to the same sector.
                WorldSectors::AddSector(r.objectRen->location, sector, true);
                const auto& volumes = GetSectorVolumeIndexMap();
                if (const auto it = volumes.find(r.objectRen->renID); it != volumes.end())
                    WorldSectors::AssignSectorVolume(it->second, sector);
            }
        }
    }
    if (apply) {
        // Here the subject is an entity, and the object receives the sectors the subject has by
        // now. It needs its own pass, as the direct assignments above may come later in the list
        // than the pairs that depend on them. Pairs run in list order: with A to B before B to C,
        // A's sectors reach C too.
        for (PendingRelationship& r : list)
            if (r.predicate == SectorContainsPredicate() && HasLocation(r.subjectRen) && HasLocation(r.objectRen))
                WorldSectors::AddSectorsFrom(r.objectRen->location, r.subjectRen->location);
        ReportSectorAssignments(nullptr);
    }
    DestroyPendingRelationships();
    GetSectorVolumeIndexMap().clear();
    GetEntityKindTable().clear();
}

} // namespace Morvek

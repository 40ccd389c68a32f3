/*
 * Creates the entity that stands for a placed prefab, then fills it by running the marker dispatch
 * over the prefab's marker list. That run can come back here for prefabs placed inside the prefab,
 * so the owner links and the key kept on each instance are what stop the recursion. The contents
 * are placed from the world transform passed down, and the instance gets its own transform last.
 */
#include "engine/world/PrefabInstances.h"

#include "engine/entity/GroupManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/RenFind.h"
#include "engine/world/MarkerDispatch.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdio>

namespace Morvek {

namespace {

uint32_t PrefabKeyTag()
{
    static const uint32_t tag = NameCrc("mPrefabKey");
    return tag;
}

// True when an owner up the chain is this prefab, or is no prefab instance.
bool NestedInItself(const Ren* instance, uint32_t key)
{
    // With A holding B and B holding A, the inner A meets B's key, then its own, and the answer is
    // true. The guard ends the walk if the owner links form a loop.
    int guard = 0;
    for (const Ren* owner = RenGetRecord(instance->owner); owner && guard < 0xFFFF; owner = RenGetRecord(owner->owner), ++guard) {
        const uint32_t ownerKey = uint32_t(Def::AttribMapGetInt(owner->attribs, PrefabKeyTag()));
        if (ownerKey == 0 || ownerKey == key)
            return true;
    }
    return false;
}

} // namespace

Ren* InstantiatePrefab(const char* name, uint32_t prefabKey, const VintraMath::Vec4& worldPosition,
                       const VintraMath::Quat& worldRotation, const VintraMath::Vec4& worldScale, const char* folder,
                       const AttribSet& set)
{
    const Prefab* prefab = nullptr;
    AutoLockDefAsset lock(prefabKey, int(ASSET_TYPE_PREFAB), &prefab, kAutoLockNone);
    char childFolder[kMarkerPathSize];
    std::snprintf(childFolder, sizeof childFolder, "%s/%s", folder ? folder : "", name ? name : "");
    GetPathTable().AddPath(childFolder);

    Ren* ren = RenCreateInPath(name, folder);
    if (!ren)
        return nullptr;
    ren->flags |= 0x80;  // the prefab's entities are placed by the instance, not parented to it
    // Set before the nesting check, which starts its walk at this owner.
    ren->owner = set.owner;
    Def::AttribMapCopyGroup(ren->attribs, set.map, 0);
    Def::AttribMapSetAsset(ren->attribs, PrefabKeyTag(), prefabKey);
    const RenID id = ren->renID;
    // A repeat keeps its entity and key but gets no contents, location or position.
    if (NestedInItself(ren, prefabKey))
        return ren;

    AttribSet contents;
    Def::AttribMapCopyGroup(contents.inheritable, set.map, 0);
    contents.owner = id;
    if (prefab && prefab->mpMarkersCount > 0 && prefab->mpMarkers)
        InstantiateMarkerList(prefab->mpMarkersCount, prefab->mpMarkers, childFolder, prefabKey, ren, worldPosition,
                              worldRotation, worldScale, contents);
    // Fetched again by ID, so the pointer from before the nested run is not used after it.
    ren = RenGetRecord(id);
    if (!ren)
        return nullptr;
    // The identity matrix goes in first, or it would wipe the position and rotation set below. The
    // scale reaches only the contents.
    if (gpLocationManager)
        if (LocationComp* location = gpLocationManager->GetOrCreateLocationComp(id))
            location->SetMatrix(VintraMath::Mat44());
    RenRecordSetPosition(ren, worldPosition);
    RenRecordSetRotation(ren, worldRotation);
    if (auto* groups = dynamic_cast<GroupManager*>(gpGroupManager))
        groups->GetOrCreateComp(id);
    return ren;
}

} // namespace Morvek

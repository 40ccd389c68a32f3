/*
 * Hands the scripts of visual-script markers to the script system, and binds script references to
 * their definitions under an asset lock. RegisterMcGuffinMarker builds a reference to the script
 * and either starts it for the world or registers it under its owners and spawners; AssetRef later
 * turns such a reference into a definition and holds the lock.
 */
#include "engine/world/McGuffinMarkers.h"

#include "engine/entity/PathTable.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstring>

namespace Morvek {

namespace {

enum McGuffinRefKind : uint32_t { kScriptAsset = 0, kMarkerSetInline = 1 };

} // namespace

void RegisterMcGuffinMarker(const char*, const McGuffinMarkerDef* marker, const char* folder, uint32_t listKey, int index)
{
    if (!marker || !gpMcGuffinSystem)
        return;
    const uint32_t folderCrc = NameCrc(folder);
    McGuffinRef ref;
    // A script key of 0 means the definition sits in the marker itself, so the reference names the
    // list's asset and the marker's index, provided the index is not negative.
    if (marker->mkeyScript == 0 && index >= 0)
        ref = McGuffinRef{listKey, kMarkerSetInline, uint32_t(index)};
    else
        ref = McGuffinRef{marker->mkeyScript, kScriptAsset, uint32_t(index)};
    const McGuffinDef& def = marker->mMcGuffinDef;
    // A null list counts as empty, whatever its count says.
    const uint32_t owners = def.mOwnerList ? def.mOwnerListCount : 0;
    const uint32_t spawners = def.mSpawnerList ? def.mSpawnerListCount : 0;
    if (owners == 0 && spawners == 0) {
        gpMcGuffinSystem->StartScript(0, folderCrc, ref);  // owner 0: the world
        return;
    }
    // Names are resolved against the marker's folder, giving a folder and a leaf that are
    // registered separately.
    const auto split = [&](const char* name, uint32_t& ownerFolder) {
        const char* leaf = nullptr;
        ownerFolder = 0;
        GetPathTable().SplitPath(name, folderCrc, &leaf, &ownerFolder);
        return NameCrc(leaf);
    };
    for (uint32_t i = 0; i < owners; ++i) {
        uint32_t ownerFolder = 0;
        const uint32_t leaf = split(def.mOwnerList[i], ownerFolder);
        gpMcGuffinSystem->RegisterOwnerScript(ownerFolder, leaf, folderCrc, ref);
    }
    for (uint32_t i = 0; i < spawners; ++i) {
        uint32_t spawnerFolder = 0;
        const uint32_t leaf = split(def.mSpawnerList[i], spawnerFolder);
        gpMcGuffinSystem->RegisterSpawnerScript(spawnerFolder, leaf, folderCrc, ref);
    }
}

// Overwrites the holder's item, so a holder that still has a lock must be released first.
const McGuffinDef* AssetRef::Bind(AssetRef& holder, const McGuffinRef& ref, const McGuffinDef** out)
{
    holder.item = nullptr;
    const McGuffinDef* def = McGuffinResolveScriptRef(ref, &holder.item);
    if (out)
        *out = def;
    return def;
}

void AssetRef::Release(AssetRef& holder)
{
    McGuffinReleaseScriptRef(holder.item);
    // Cleared so that a second Release finds the holder empty.
    holder.item = nullptr;
}

} // namespace Morvek

#include "engine/world/McGuffinMarkers.h"

#include "engine/entity/PathTable.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstring>

namespace Morvek {

namespace {

enum McGuffinRefKind : uint32_t { kScriptAsset = 0, kMarkerSetInline = 1, kPrefabInline = 2 };

// Locks a definition asset; the definition, or null (the lock is then not held).
const void* LockDefinition(AssetRef& holder, uint32_t key, uint32_t type)
{
    AssetCatalogItem* item = AssetCatalog::GetAssetItem(key, type, true);
    void* data = AssetCatalog::LockAsset(item);
    if (!data)
        return nullptr;
    holder.item = item;
    const void* definition = nullptr;
    std::memcpy(&definition, data, sizeof definition);
    return definition;
}

} // namespace

void RegisterMcGuffinMarker(const char*, const McGuffinMarkerDef* marker, const char* folder, uint32_t listKey, int index)
{
    if (!marker || !gpMcGuffinSystem)
        return;
    const uint32_t folderCrc = NameCrc(folder);
    McGuffinRef ref;
    if (marker->mkeyScript == 0 && index >= 0)
        ref = McGuffinRef{listKey, kMarkerSetInline, uint32_t(index)};
    else
        ref = McGuffinRef{marker->mkeyScript, kScriptAsset, uint32_t(index)};
    const McGuffinDef& def = marker->mMcGuffinDef;
    const uint32_t owners = def.mOwnerList ? def.mOwnerListCount : 0;
    const uint32_t spawners = def.mSpawnerList ? def.mSpawnerListCount : 0;
    if (owners == 0 && spawners == 0) {
        gpMcGuffinSystem->StartScript(0, folderCrc, ref);  // owner 0: the world
        return;
    }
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

const McGuffinDef* AssetRef::Bind(AssetRef& holder, const McGuffinRef& ref, const McGuffinDef** out)
{
    holder.item = nullptr;
    const McGuffinDef* def = nullptr;
    switch (ref.kind) {
    case kScriptAsset:
        def = static_cast<const McGuffinDef*>(LockDefinition(holder, ref.key, ASSET_TYPE_MCGUFFIN));
        break;
    case kMarkerSetInline:
        def = gpMcGuffinSystem ? gpMcGuffinSystem->GetInlineDef(ref.key, ref.index) : nullptr;
        break;
    case kPrefabInline: {
        const auto* prefab = static_cast<const Prefab*>(LockDefinition(holder, ref.key, ASSET_TYPE_PREFAB));
        const Def::DefTypeHandle markerType = Def::DefTypeFromName("DT_MCGUFFIN_MARKER");
        if (prefab && prefab->mpMarkers && ref.index < prefab->mpMarkersCount &&
            prefab->mpMarkers[ref.index].mType == markerType && prefab->mpMarkers[ref.index].mBlock)
            def = &static_cast<const McGuffinMarkerDef*>(prefab->mpMarkers[ref.index].mBlock)->mMcGuffinDef;
        break;
    }
    default:
        break;
    }
    if (out)
        *out = def;
    return def;
}

void AssetRef::Release(AssetRef& holder)
{
    if (holder.item)
        AssetCatalog::UnlockAsset(holder.item);
    holder.item = nullptr;
}

} // namespace Morvek

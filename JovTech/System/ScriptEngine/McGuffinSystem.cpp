#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdio>

namespace Morvek {

McGuffinSystem* gpMcGuffinSystem = nullptr;

McGuffinSystem::McGuffinSystem() = default;
McGuffinSystem::~McGuffinSystem()
{
    ClearInlineDefs();
}

void McGuffinSystem::Update(float) {}
void McGuffinSystem::PostLoadWorld() {}
void McGuffinSystem::UnloadWorld()
{
    mOwnerScripts.clear();
    mSpawnerScripts.clear();
    ClearInlineDefs();
}
void McGuffinSystem::RouteEvent(uint32_t, RenID, RenID) {}

void SendNamedEvent(const char* name, RenID sender, RenID receiver, const char*)
{
    MorvekLua::SendMsg(name, sender, receiver, 0.0f);
}

bool McGuffinSystem::WriteBlockDocumentation(const char* path)
{
    if (!path || !*path)
        return false;
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    // The block kinds register themselves with the visual-script system; none is registered yet.
    const bool written = std::fputs("Visual-script blocks\n", file) >= 0;
    return std::fclose(file) == 0 && written;
}

// The blocks that run scripts come with the visual-script runtime; until
// then nothing starts, and registrations are only kept.
int McGuffinSystem::StartScript(RenID, uint32_t, const McGuffinRef&)
{
    return -1;
}

void McGuffinSystem::RegisterOwnerScript(uint32_t ownerFolderCrc, uint32_t ownerNameCrc, uint32_t markerFolderCrc,
                                         const McGuffinRef& ref)
{
    mOwnerScripts.emplace(Key(ownerFolderCrc, ownerNameCrc), McGuffinRegistration{markerFolderCrc, ref});
}

void McGuffinSystem::RegisterSpawnerScript(uint32_t spawnerFolderCrc, uint32_t spawnerNameCrc, uint32_t markerFolderCrc,
                                           const McGuffinRef& ref)
{
    mSpawnerScripts.emplace(Key(spawnerFolderCrc, spawnerNameCrc), McGuffinRegistration{markerFolderCrc, ref});
}

void McGuffinSystem::StartScriptsForSpawnedRen(RenID) {}

void* McGuffinSystem::CreateNodeForEvent(const void*, const char*, const char*)
{
    return nullptr;
}

const McGuffinDef* McGuffinSystem::GetInlineDef(uint32_t setKey, uint32_t index)
{
    const Key key(setKey, index);
    if (const auto it = mInlineDefs.find(key); it != mInlineDefs.end())
        return it->second;
    const MarkerSet* set = nullptr;
    AutoLockDefAsset lock(setKey, ASSET_TYPE_MARKER_SET, &set, kAutoLockNone);
    const Def::DefTypeHandle markerType = Def::DefTypeFromName("DT_MCGUFFIN_MARKER");
    if (!set || !set->mpMarkers || index >= set->mpMarkersCount || markerType == 0 ||
        set->mpMarkers[index].mType != markerType || !set->mpMarkers[index].mBlock)
        return nullptr;
    const auto* marker = static_cast<const McGuffinMarkerDef*>(set->mpMarkers[index].mBlock);
    auto* copy = static_cast<McGuffinDef*>(
        Def::DefinitionNewDeepCopyBlock(&marker->mMcGuffinDef, Def::DefTypeFromName("DT_MCGUFFIN"), false));
    if (copy)
        mInlineDefs[key] = copy;
    return copy;
}

void McGuffinSystem::ClearInlineDefs()
{
    const Def::DefTypeHandle type = Def::DefTypeFromName("DT_MCGUFFIN");
    for (auto& [key, def] : mInlineDefs)
        Def::DefinitionFreeBlock(def, type, false);
    mInlineDefs.clear();
}

} // namespace Morvek

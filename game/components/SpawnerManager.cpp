#include "game/components/SpawnerManager.h"

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

namespace Morvek {

SpawnerManager* gpSpawnerManager = nullptr;

SpawnerComp::~SpawnerComp()
{
    if (spawnCopy)
        Def::DefinitionFreeBlock(spawnCopy, Def::DefTypeFromName("DT_SPAWN"), false);
}

void SpawnerComp::SpawnForBuild()
{
    const SpawnerBuildHooks& hooks = GetSpawnerBuildHooks();
    const RenID spawned = hooks.spawnActor ? hooks.spawnActor(*this) : kNoRen;
    if (spawned != kNoRen && !(hooks.gatheringAssets && hooks.gatheringAssets()))
        RenDestroy(spawned);
}

SpawnerBuildHooks& GetSpawnerBuildHooks()
{
    static SpawnerBuildHooks hooks;
    return hooks;
}

SpawnerComp* GetAISpawnerComp(RenID ren)
{
    SpawnerComp* spawner = gpSpawnerManager ? gpSpawnerManager->FindComp(ren) : nullptr;
    return spawner && spawner->kind == kSpawnerAI ? spawner : nullptr;
}

SpawnerComp* GetPlayerSpawnerComp(RenID ren)
{
    SpawnerComp* spawner = gpSpawnerManager ? gpSpawnerManager->FindComp(ren) : nullptr;
    return spawner && spawner->kind == kSpawnerPlayer ? spawner : nullptr;
}

SpawnerManager::SpawnerManager() = default;
SpawnerManager::~SpawnerManager() = default;

void SpawnerManager::ThinkAll() {}
void SpawnerManager::InitPostWorldLoad() {}

SpawnerComp* SpawnerManager::Create(RenID ren, int kind, void* spawnCopy)
{
    if (ren == kNoRen)
        return nullptr;
    std::unique_ptr<SpawnerComp>& slot = mComps[ren];
    if (!slot)
        slot = std::make_unique<SpawnerComp>(ren, kind, spawnCopy);
    else if (spawnCopy)
        Def::DefinitionFreeBlock(spawnCopy, Def::DefTypeFromName("DT_SPAWN"), false);
    return slot.get();
}

SpawnerComp* SpawnerManager::CreatePlayerSpawner(RenID ren, void* spawnCopy) { return Create(ren, kSpawnerPlayer, spawnCopy); }
SpawnerComp* SpawnerManager::CreateAISpawner(RenID ren, void* spawnCopy) { return Create(ren, kSpawnerAI, spawnCopy); }
SpawnerComp* SpawnerManager::CreateTeleportSpawner(RenID ren, void* spawnCopy) { return Create(ren, kSpawnerTeleport, spawnCopy); }

SpawnerComp* SpawnerManager::FindComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second.get();
}

void SpawnerManager::DestroyComp(RenID ren)
{
    mComps.erase(ren);
}

void SpawnerManager::DestroyAllComps()
{
    mComps.clear();
}

namespace {
uint32_t gMaxActiveAISpawns = 25;
} // namespace

void SetMaxActiveAISpawns(uint32_t count)
{
    gMaxActiveAISpawns = count < 25 ? count : 25;
}

uint32_t GetMaxActiveAISpawns()
{
    return gMaxActiveAISpawns;
}

} // namespace Morvek

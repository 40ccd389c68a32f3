/*
 * Runs build-time passes over live entities so that spawners and breakables load what they would
 * need in play. Both sweeps share SweepEntities and differ only in the callback, which does the
 * work and reports whether the entity qualified.
 */
#include "engine/world/BuildModeSweeps.h"

#include "engine/entity/LocationComp.h"
#include "engine/base/EngineAccess.h"
#include "engine/world/ActorSpawn.h"
#include "game/components/BreakableManager.h"
#include "game/components/SpawnerManager.h"

#include "JovTech/Core/LibJOV/defs/DefHandles.h"

#include <set>

namespace Morvek {

namespace {

// Handles, once each, the entities for which take returns true.
template <class Take>
int SweepEntities(Take take)
{
    std::set<RenID> handled;
    // Each pass handles at most one entity, then restarts from slot 0 with a freshly fetched
    // table, because the callback may create or destroy entities. Three matches take three passes,
    // and a fourth finds nothing and stops. The pass limit also caps the total, should handled
    // entities keep adding new ones.
    for (int pass = 0; pass < kBuildSweepPasses; ++pass) {
        const RenTable& table = GetRenTable();
        bool found = false;
        for (uint32_t slot = 0; slot < table.count && !found; ++slot) {
            if (!RenSlotIsLive(table, slot))
                continue;
            const RenID ren = table.records[slot].renID;
            // An entity that take refuses is asked again on later passes, so take must have no
            // effect when it returns false.
            if (handled.count(ren) == 0 && take(ren)) {
                handled.insert(ren);
                found = true;
            }
        }
        if (!found)
            break;
    }
    return int(handled.size());
}

} // namespace

bool InAssetGatheringBuildMode()
{
    const EngineAccess& engine = Engine();
    return engine.PackBuildMode() || engine.CargoBuildMode() || engine.CatalogBuildMode();
}

int SweepSpawnersForBuild()
{
    return SweepEntities([](RenID ren) {
        SpawnerComp* spawner = GetAISpawnerComp(ren);
        if (!spawner)
            spawner = GetPlayerSpawnerComp(ren);
        if (spawner)
            spawner->PreloadActor();
        // True even if the preload achieved nothing, so a spawner is not tried twice.
        return spawner != nullptr;
    });
}

int SweepBreakablesForBuild()
{
    BreakableManager* breakables = gpBreakableManager;
    if (!breakables)
        return 0;
    return SweepEntities([breakables](RenID ren) {
        if (!breakables->HasBreakableComp(ren))
            return false;
        breakables->PrepareForBuild(ren);
        return true;
    });
}

RenID SpawnSpawnerActorForBuild(SpawnerComp& spawner)
{
    const Def::DefTypeHandle spawnType = Def::DefTypeFromName("DT_SPAWN");
    const Ren* record = RenGetRecord(spawner.renID);
    if (!spawner.spawnCopy || spawnType == 0 || !record)
        return kNoRen;
    const Def::FieldHandle key =
        Def::BlockHandle{spawnType, spawner.spawnCopy}.find("mAISpawnDef").find("mSpawnActorKey");
    // Without an actor key field there is nothing to spawn.
    if (key.IsEmpty() || !key.mData)
        return kNoRen;
    const VintraMath::Vec4* position = RenRecordGetPosition(record);
    // Unlike the ability walk, this leaves the entity alive and returns its handle to the caller.
    // A record without a position spawns at the origin.
    return SpawnCachedActor(*static_cast<const uint32_t*>(key.mData), "Spawner",
                            position ? *position : VintraMath::Vec4(0, 0, 0), VintraMath::Quat(0, 0, 0, 1));
}

} // namespace Morvek

// The spawners that bring characters into the world: player, AI and
// teleport spawners placed by spawn markers, each keeping its own copy of
// the marker that placed it.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Morvek {

enum SpawnerKind : int { kSpawnerTeleport = 0, kSpawnerPlayer = 2, kSpawnerAI = 3 };

class SpawnerComp {
public:
    SpawnerComp(RenID ren, int kind, void* spawnCopy) : renID(ren), kind(kind), spawnCopy(spawnCopy) {}
    ~SpawnerComp();  // frees the marker copy
    SpawnerComp(const SpawnerComp&) = delete;
    SpawnerComp& operator=(const SpawnerComp&) = delete;

    // Spawns once so that an asset-gathering build loads what the spawned
    // actor needs; outside those builds the spawned entity goes again at once.
    void SpawnForBuild();

    RenID renID;
    int kind;
    void* spawnCopy;          // a "DT_SPAWN" block the spawner owns
    int spawnGroup = 0;
    bool ownActor = false;    // a single-player spawner that names its own actor
};

class SpawnerManager {
public:
    SpawnerManager();
    virtual ~SpawnerManager();

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();

    // The spawner component of an entity made for a spawn marker; it takes
    // ownership of the marker copy. The existing component when there is one.
    virtual SpawnerComp* CreatePlayerSpawner(RenID ren, void* spawnCopy);
    virtual SpawnerComp* CreateAISpawner(RenID ren, void* spawnCopy);
    virtual SpawnerComp* CreateTeleportSpawner(RenID ren, void* spawnCopy);
    SpawnerComp* FindComp(RenID ren) const;
    virtual void DestroyComp(RenID ren);
    virtual void DestroyAllComps();

private:
    SpawnerComp* Create(RenID ren, int kind, void* spawnCopy);
    std::map<RenID, std::unique_ptr<SpawnerComp>> mComps;
};

// The entity's spawner when it is of that kind, else null.
SpawnerComp* GetAISpawnerComp(RenID ren);
SpawnerComp* GetPlayerSpawnerComp(RenID ren);

// What spawning for a build needs of the engine; bound when the engine is made.
struct SpawnerBuildHooks {
    RenID (*spawnActor)(SpawnerComp& spawner) = nullptr;  // the actor the spawner's copy names, at the spawner; 0 none
    bool (*gatheringAssets)() = nullptr;                  // the engine runs an asset-gathering build
};
SpawnerBuildHooks& GetSpawnerBuildHooks();

// The number of spawned AI characters alive at once: at most 25.
void SetMaxActiveAISpawns(uint32_t count);
uint32_t GetMaxActiveAISpawns();

extern SpawnerManager* gpSpawnerManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

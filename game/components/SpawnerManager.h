// The spawners that bring characters into the world: player, AI and
// teleport spawners placed by spawn markers, each keeping its own copy of
// the marker that placed it. AI spawners produce waves of AI characters
// under limits, placed on rings about the spawner, and take recycled AIs
// back into a process-wide reuse pool that later spawns draw from first.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "game/camera/GameTimer.h"

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cfloat>
#include <cstdint>
#include <map>
#include <string>

struct AssetCatalogItem;

namespace Morvek {

struct SpawnDef;
struct AISpawner;

enum SpawnerKind : int { kSpawnerTeleport = 0, kSpawnerPlayer = 2, kSpawnerAI = 3 };

constexpr int kSpawnPoolSize = 10;           // Rens waiting for reuse
constexpr int kSpawnMaxPooledAndLive = 25;   // pooled and alive together
constexpr uint32_t kDefaultLiveLimit = 20;   // until a world sets its own
constexpr float kPoolReuseDelay = 0.5f;      // seconds a pooled Ren waits before reuse
constexpr int kSpawnPlacementTries = 20;
constexpr int kNoMindStateOverride = 4;
constexpr size_t kSpawnNameSize = 64;

class SpawnerComp {
public:
    SpawnerComp(RenID ren, int kind, void* spawnCopy) : renID(ren), kind(kind), spawnCopy(spawnCopy) {}
    virtual ~SpawnerComp();   // frees the marker copy
    SpawnerComp(const SpawnerComp&) = delete;
    SpawnerComp& operator=(const SpawnerComp&) = delete;

    virtual bool Think() { return false; }                          // true when it spawned this frame
    // "Spawner [name], Type [type], Sector [sector]" for the debug display;
    // an AI spawner adds its actor, snap, script and trigger settings.
    virtual std::string DebugDescribe() const;
    virtual RenID SpawnActor(const char* name, uint32_t actorKey);   // the new Ren, 0 on failure
    virtual float GetSpawnRadius() const { return 1.0f; }
    virtual void Reset() {}
    virtual void SetEnabled(bool) {}

    // Spawns once so that the spawned actor's assets are loaded. The
    // level-pack and catalog builds keep the actor at the spawner, as the
    // spawner's own; otherwise it goes again at once.
    void PreloadActor();
    // "Spawn_<spawner>_<n>_<actor base name>" from the spawner's marker name
    // and its count of spawns so far, or the definition's spawned-actor name
    // when it has one; writes at most kSpawnNameSize bytes, a longer name
    // cut at the end.
    void MakeSpawnName(char* out) const;
    // SpawnActor with the actor an asset name gives ("knight.actor.xml"; a
    // name without an extension is taken as it is); 0 for another type.
    RenID SpawnByAssetName(const char* name, const char* actorFile);
    const SpawnDef* Definition() const { return static_cast<const SpawnDef*>(spawnCopy); }
    const AISpawner* AIDefinition() const;   // null without a marker copy
    const char* MarkerName() const;          // the name of the marker that placed it; "" without a copy
    // A uniform point of the disc of GetSpawnRadius about the spawner, level
    // with it: the unit disc's point of the global generator (two steps),
    // its x along x and its y along z; the spawner's own place, with no
    // draw, for a radius of 0.
    VintraMath::Vec4 GetSpawnPosition() const;

    RenID renID;
    int kind;
    void* spawnCopy;          // a "DT_SPAWN" block the spawner owns
    int spawnGroup = 0;
    bool ownActor = false;    // a single-player spawner that names its own actor
    int spawnedCount = 0;     // every actor it created
};

// The spawner of a player start: the player stands on the ground below its
// spawn point, and spawning uses up the player's pending actor choice.
class PlayerSpawnerComp : public SpawnerComp {
public:
    PlayerSpawnerComp(RenID ren, void* spawnCopy) : SpawnerComp(ren, kSpawnerPlayer, spawnCopy) {}
    RenID SpawnActor(const char* name, uint32_t actorKey) override;
    // The radius its marker's spawn block names (the block it takes its
    // actor from), 1 when the marker leaves it out or there is no copy; 0
    // puts the player on the start itself.
    float GetSpawnRadius() const override;
};

class AISpawnerComp : public SpawnerComp {
public:
    AISpawnerComp(RenID ren, void* spawnCopy) : SpawnerComp(ren, kSpawnerAI, spawnCopy) { Reset(); }

    bool Think() override;                 // at most one batch; the next wave once the last is gone
    std::string DebugDescribe() const override;
    RenID SpawnActor(const char* name, uint32_t actorKey) override;
    float GetSpawnRadius() const override;
    void Reset() override;                 // timer due now, counts 0, waves and enabled from the definition
    void SetEnabled(bool on) override;     // disabling forgets the wave

    void SpawnBatch();
    // The spawn point of the next AI: a named transform, else a ring slot
    // about the spawner (or the override). True when the spot was free.
    bool GetPositionInRadius(VintraMath::Vec4& out);
    void ReturnToPool(RenID ren);
    RenID SpawnNow();                      // one batch; the first AI this spawner owns, or 0
    bool IsFull() const;
    void DecrementSpawnedCount() { spawnedInWave -= spawnedInWave > 0 ? 1 : 0; }
    void DecrementActiveCount() { active -= active > 0 ? 1 : 0; }
    void Exhaust();
    // Every AI of the world (not only this spawner's) recycled: living ones go
    // back to their spawners' pools. A game reset or knock-down runs it first.
    static void RecycleAllAIs();
    void SetSpawnPosition(const VintraMath::Vec4& at) { positionOverride = at; }
    void ClearSpawnPosition() { positionOverride = VintraMath::Vec4(FLT_MAX, 0, 0, 0); }
    bool HasSpawnPosition() const { return positionOverride.x != FLT_MAX; }

    GameTimer timer;
    int spawnedInWave = 0;
    int active = 0;
    int wavesLeft = 0;
    bool enabled = false;
    bool cinematic = false;
    uint32_t waveCrc = 0;
    uint32_t groupOverride = 0;
    int mindStateOverride = kNoMindStateOverride;
    VintraMath::Vec4 positionOverride{FLT_MAX, 0, 0, 0};
    int frameSpawnIndex = 0;
    float frameTime = -1.0f;

private:
    void Prepare(RenID spawned, bool reused);   // what a spawned Ren gets, in order
    RenID TakeFromPool();                        // a pooled Ren of this actor, back in the world; 0 none
};

class SpawnerManager {
public:
    struct WaveInfo {
        int spawned = 0;   // ever spawned for the wave, less those removed alive
        int dead = 0;
    };

    SpawnerManager();
    virtual ~SpawnerManager();

    virtual void ThinkAll();              // stops at the first spawner that spawns
    virtual void InitPostWorldLoad() {}

    // The spawner component of an entity made for a spawn marker; it takes
    // ownership of the marker copy. The existing component when there is one.
    virtual SpawnerComp* CreatePlayerSpawner(RenID ren, void* spawnCopy);
    virtual SpawnerComp* CreateAISpawner(RenID ren, void* spawnCopy);
    virtual SpawnerComp* CreateTeleportSpawner(RenID ren, void* spawnCopy);
    SpawnerComp* FindComp(RenID ren) const;
    virtual void DestroyComp(RenID ren);
    virtual void DestroyAllComps();       // and the pool, the live count and the waves

    void Reset() { mWaves.clear(); }      // the waves forgotten
    void MakePooledReusable();            // every pooled Ren may be taken at once
    void OnWaveAISpawned(uint32_t wave);
    void OnWaveAIGone(uint32_t wave, bool died);
    bool FindWaveInfo(uint32_t wave, WaveInfo& out) const;   // false for wave 0 and an unknown wave
    void AddWaveInfo(uint32_t wave);                          // the wave's entry becomes {1, 0}
    // The wave queries of the visual scripts; an unknown wave answers 0 and stays unknown.
    int WavePopulation(uint32_t wave) const;
    int LiveWavePopulation(uint32_t wave) const;
    int DeadWavePopulation(uint32_t wave) const;
    // A campaign restart: every AI recycled, every AI spawner reset, the pool reusable.
    void ResetForRestart();

private:
    SpawnerComp* CreateSpawner(RenID ren, int kind, void* spawnCopy);

    SortedCompPtrList<SpawnerComp> mComps;
    std::map<uint32_t, WaveInfo> mWaves;
};

// The entity's spawner when it is of that kind, else null.
AISpawnerComp* GetAISpawnerComp(RenID ren);
PlayerSpawnerComp* GetPlayerSpawnerComp(RenID ren);

// What a spawner's preload needs of the engine; bound when the engine is made.
struct SpawnerBuildHooks {
    RenID (*spawnActor)(SpawnerComp& spawner) = nullptr;  // the actor the spawner's copy names, at the spawner; 0 none

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
SpawnerBuildHooks& GetSpawnerBuildHooks();

// The number of spawned AI characters alive at once (the live limit): at most 25.
void SetMaxActiveAISpawns(uint32_t count);
uint32_t GetMaxActiveAISpawns();
// The reuse pool and the live count, shared by every AI spawner.
int SpawnPoolCount();
int SpawnLiveCount();

class AIComp;
// An AI leaving its spawner: its wave hears of it and its spawner counts it
// out; one that leaves alive goes back to the reuse pool.
void LeaveSpawner(AIComp& ai, bool died);

// Spawner entities made outside world population (the cinematic spawn,
// abilities): a located entity in the folder with a spawner of the kind
// that owns the "DT_SPAWN" copy. The player and AI kinds get a message
// component; the AI spawner starts reset and runs its actor's script once.
// Null when no entity can be made (the copy is freed).
Ren* CreateSpawnerRen(const char* name, const char* path, const VintraMath::Vec4& position,
                      const VintraMath::Quat& rotation, void* spawnCopy);
Ren* CreatePlayerSpawnerRen(const char* name, const char* path, const VintraMath::Vec4& position,
                            const VintraMath::Quat& rotation, void* spawnCopy);
Ren* CreateAISpawnerRen(const char* name, const char* path, const VintraMath::Vec4& position,
                        const VintraMath::Quat& rotation, void* spawnCopy);
// One AI of the actor, named (the actor's name when null), made at once by a
// manually triggered spawner "__CinematicSpawner" that goes with it; 0 when
// nothing could be made.
RenID CinematicSingleSpawn(uint32_t actorKey, const char* name, const VintraMath::Vec4& position,
                           const VintraMath::Quat& rotation);

// The ground below a point, searched 3 units up and down: a sphere cast must
// meet an entity with physics and a ray must find a surface facing up
// (within 0.1 of straight up). True with the ground point; false with the
// point itself.
bool FindGround(VintraMath::Vec4& out, const VintraMath::Vec4& point);

extern SpawnerManager* gpSpawnerManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

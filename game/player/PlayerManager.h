// Morvek::PlayerManager: the owner of every player component. It maps
// entities to their components, runs the player passes at the engine's
// points of the frame, keeps the level's player starts and teleport points,
// spawns the player after a world load, carries out costume changes and
// keeps two groups of effect entities for the powers.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/SortedCompPtrList.h"
#include "game/player/PlayerComp.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class SpawnerComp;

template <>
struct SortedCompOwner<PlayerComp> {
    static RenID Get(const PlayerComp* comp) { return comp->mOwner; }
};

class PlayerManager {
public:
    static constexpr int kEffectRensPerGroup = 10;
    static constexpr size_t kPlayerNameLength = 32;
    static constexpr size_t kCostumeNameLength = 255;

    PlayerManager();
    virtual ~PlayerManager();

    // The passes, each over every component in ascending RenID order.
    virtual void ThinkAll();                          // Think
    virtual void MoveAll();                           // UpdateControl, early in the move pass
    virtual void MoveAll2();                          // MoveCharacter, after the character manager's move
    virtual void MoveAll3();                          // UpdateTargeting, after the social system's move
    virtual void ReactAll();                          // React
    virtual void DrawOverlays(bool allPlayers);       // Submit, from the render-submit step
    virtual void EndFrame();                          // the pending costume change
    // Every component's InitPostWorldLoad, then the twenty effect entities:
    // group 1's ten, then group 2's.
    virtual void InitPostWorldLoad();

    // The entity's component (actor load): the existing one, else a new
    // PlayerDravn with no controller. Null for the handle 0.
    virtual PlayerComp* CreatePlayerComp(RenID ren);
    virtual PlayerComp* InitPlayerComp(RenID ren);    // runs the component's Init; null when it has none
    // CreatePlayerComp, then SetPlayerController with the index: a player
    // made outside actor load.
    PlayerComp* GetOrCreateComp(RenID ren, int playerIndex);
    PlayerComp* GetPlayerComp(RenID ren) const;       // null when the entity has none
    RenID GetPlayerRen(int index) const;              // the owner of the first component on that controller; 0 for none
    Ren* GetPlayerRenRecord(int index) const;         // its entity record; null for none
    int32_t CountLocalPlayers() const;
    const SortedCompPtrList<PlayerComp>& Comps() const { return mPlayers; }   // in ascending RenID order
    void DestroyComp(RenID ren);                      // Shutdown, then deleted
    void DestroyAll();                                // every component; the starts and teleport points are forgotten
    void DestroyAllComps() { DestroyAll(); }          // the world-unload step's name for it, as every manager has
    // Puts the entity's component on the controller and takes the
    // controller from every other component that had it; false when the
    // entity has no component.
    bool SetPlayerController(RenID ren, int index);

    void SetPlayerName(const char* name, bool set);   // at most 32 characters kept; null ignored
    void SetNoAutoSpawn(bool noAutoSpawn);            // true also sets the player count to 0
    // Asks for player `index`'s entity to be replaced by the actor
    // "<costume>.actor.xml" at the end of the frame.
    void RequestCostumeChange(int index, const char* costume);

    // Start points from world population. Single-player starts are kept in
    // population order; the others go to the multiplayer game.
    void AddStartPoint(SpawnerComp* spawner, bool singlePlayer);
    void AddTeleportPoint(SpawnerComp* spawner);      // kept unless null
    int32_t TeleportPointCount() const { return int32_t(mTeleportPoints.size()); }
    // The teleport point `*index` names, the index brought into range first
    // (-1 is the last); without teleport points the single-player starts
    // serve. Null, and the index unchanged, when there are neither.
    SpawnerComp* GetTeleportPoint(int32_t* index) const;
    SpawnerComp* FindPlayerStart() const;             // the first single-player start, else the first teleport point
    // The spawners' entities (a spawner destroyed meanwhile is skipped by the lookups).
    const std::vector<RenID>& SinglePlayerStarts() const { return mSinglePlayerStarts; }
    const std::vector<RenID>& TeleportPoints() const { return mTeleportPoints; }

    // The world's post-load steps, in this order: spawn the player at its
    // start, sort the teleport points by name, then InitPostWorldLoad.
    // No spawn with auto-spawn off, in multiplayer, for more than one
    // player, or in the level-pack build unless a start named its own actor.
    // The start's spawner makes the entity "Player" (a player start within
    // a metre of it, or the actor the progression record chose).
    // The spawned player takes controller 0, its progression record and the
    // faction "Player"; the trigger volumes are evaluated for it at once
    // (also after a failed spawn). Without a start the input map
    // "noplayers" goes on controller 0 (and, when players exist, the player
    // count becomes 0). The player's entity when one was made, else 0.
    virtual RenID SpawnPlayer(bool packBuildMode);
    void SortTeleportPoints();                        // by the names of their markers, ignoring case

    RenID GetFreeEffectRen1() const;                  // the first of group 1 with no effect running; 0 for none
    RenID GetFreeEffectRen2() const;
    const RenID* EffectRens(int group) const { return mEffectRens[group == 2 ? 1 : 0]; }

    // What the manager needs of the engine, which binds it.
    struct SpawnHooks {
        // The entity "Player" made from the actor at that place (a costume
        // change; the spawn at a start goes through the start's spawner); 0 when none.
        RenID (*spawnActor)(uint32_t actorKey, const VintraMath::TQPair& at) = nullptr;
        void (*pushInputMap)(const char* map, int controller) = nullptr;
        void (*removeInputMap)(const char* map, int controller) = nullptr;
        void (*evaluateVolumes)(RenID ren) = nullptr;                    // the trigger volumes, at once, for a new entity
        GameCamera* (*gameCamera)() = nullptr;                           // the camera system's camera, which player 0 takes
        const char* (*multiplayerActorName)(int player) = nullptr;       // of a multiplayer world; null for none

        static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
    };
    SpawnHooks spawnHooks;

    int32_t mPlayerCount = 1;                         // the players the start-up options ask for
    bool mMultiplayerFlag = false;
    bool mPlayerNameSet = false;                      // mPlayerActorName set and not yet used by a start
    char mPlayerActorName[kPlayerNameLength + 1] = "Player";
    bool mNoAutoSpawn = false;
    bool blocking = false;                            // while set, hits do not hold time
    // The UI's pad events pass only while nothing blocks them and the mode is at most 1.
    uint8_t mUIInputBlocked = 0;
    int32_t mUIInputMode = 0;
    bool mCostumeChangePending = false;
    int32_t mCostumeChangePlayer = 0;
    char mCostumeName[kCostumeNameLength + 1] = {};

protected:
    PlayerComp* AdoptComp(PlayerComp* comp);          // enters a new component of an entity that has none

private:
    template <class Step>
    void ForEachComp(Step step);
    RenID FreeEffectRen(int group) const;
    void ChangeCostume();

    SortedCompPtrList<PlayerComp> mPlayers;
    std::vector<RenID> mSinglePlayerStarts;
    std::vector<RenID> mTeleportPoints;
    RenID mEffectRens[2][kEffectRensPerGroup] = {};
};

extern PlayerManager* gpPlayerManager; // the process-wide manager; null until the engine creates it

bool RenIsLocalPlayer(RenID ren);  // the entity has a player component (every one is local)

} // namespace Morvek

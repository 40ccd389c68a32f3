/*
 * Holds the player components in a list sorted by entity handle and steps them through the frame's
 * passes with one shared loop that tolerates entities being destroyed on the way. Spawners met
 * during world population are remembered by handle only and looked up again at each use, so
 * SpawnPlayer and GetTeleportPoint cope with one that has gone. Spawning a costume's actor, input
 * maps and trigger volumes go through spawnHooks, whose members are tested before each call. A
 * costume change is only noted when requested; EndFrame carries it out, outside the component
 * loop, because it destroys one player entity and makes another.
 */
#include "game/player/PlayerManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenDraws.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"
#include "game/components/SocialManager.h"
#include "game/components/MpGameMgr.h"
#include "game/components/SpawnerManager.h"
#include "game/player/PlayerDravn.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace Morvek {

PlayerManager* gpPlayerManager = nullptr;

// A teleport of a player's Ren resets its controller's movement; the flag
// asks for the move set's "Move" state as well.
static void PlayerTeleported(Ren* ren, LocationComp*, int flag)
{
    // A null entity and one without a PlayerDravn are ignored, since the location system's hook
    // can be called for other entities too.
    if (PlayerDravn* dravn = ren ? GetPlayerDravn(ren->renID) : nullptr)
        dravn->OnTeleported(flag != 0);
}

// Takes the player's step in the location system's teleport hooks; the destructor gives it back.
PlayerManager::PlayerManager() { GetLocationHooks().teleported[size_t(LocationTeleportStep::Player)] = PlayerTeleported; }

PlayerManager::~PlayerManager()
{
    DestroyAll();
    // Cleared only while it still holds our function, so a hook installed by someone else in the
    // meantime survives.
    LocationTeleportFn& hook = GetLocationHooks().teleported[size_t(LocationTeleportStep::Player)];
    if (hook == PlayerTeleported)
        hook = nullptr;
}

// Steps through the components in RenID order, each drawing from its own
// stream; a step that destroys entities (its own included) neither repeats
// a component nor skips one.
template <class Step>
void PlayerManager::ForEachComp(Step step)
{
    // The index is found again from the handle rather than incremented. With owners 5, 9 and 12, a
    // step on 9 that destroys 5 and 9 leaves only 12 at index 0; an increment would go to 2 and
    // miss it.
    for (size_t i = 0; i < mPlayers.size();) {
        PlayerComp* comp = mPlayers[i];
        // Copied before the step, because the component may be deleted by the time the next index
        // is looked up.
        const RenID owner = comp->mOwner;
        {
            const VintraMath::RandomStreamScope ownDraws(&comp->draws);
            step(*comp);
        }
        i = mPlayers.indexAfter(owner);
    }
}

void PlayerManager::ThinkAll() { ForEachComp([](PlayerComp& c) { c.Think(); }); }
void PlayerManager::MoveAll() { ForEachComp([](PlayerComp& c) { c.UpdateControl(); }); }
void PlayerManager::MoveAll2() { ForEachComp([](PlayerComp& c) { c.MoveCharacter(); }); }
void PlayerManager::MoveAll3() { ForEachComp([](PlayerComp& c) { c.UpdateTargeting(); }); }
void PlayerManager::ReactAll() { ForEachComp([](PlayerComp& c) { c.React(); }); }
void PlayerManager::DrawOverlays(bool allPlayers) { ForEachComp([allPlayers](PlayerComp& c) { c.Submit(allPlayers); }); }
// Runs the costume change after the passes, where no step is holding a component that it could
// delete.
void PlayerManager::EndFrame() { ChangeCostume(); }

void PlayerManager::InitPostWorldLoad()
{
    // Components are initialised before the effect entities exist, so during this pass the effect
    // slots do not yet hold this world's entities.
    ForEachComp([](PlayerComp& c) { c.InitPostWorldLoad(); });
    // Entities for the powers' effects; they end with the world's entities.
    for (auto& group : mEffectRens)
        for (RenID& slot : group) {
            // Cleared first, so that a failed creation leaves 0 and not a handle from the world
            // before.
            slot = 0;
            Ren* ren = RenCreate(nullptr, 0);
            if (!ren)
                continue;
            slot = ren->renID;
            if (gpLocationManager)
                gpLocationManager->GetOrCreateLocationComp(slot);
            if (gpVfxManager)
                gpVfxManager->GetOrCreateComp(slot);
        }
}

// The group counts from 0 here, while the public names count from 1. An entity that is stale or
// has no effect component is passed over, and 0 comes back when none of the ten is idle.
RenID PlayerManager::FreeEffectRen(int group) const
{
    for (const RenID ren : mEffectRens[group]) {
        const VfxComp* vfx = gpVfxManager && RenIsValid(ren) ? gpVfxManager->FindComp(ren) : nullptr;
        if (vfx && !vfx->FindActiveHook())
            return ren;
    }
    return 0;
}

RenID PlayerManager::GetFreeEffectRen1() const { return FreeEffectRen(0); }
RenID PlayerManager::GetFreeEffectRen2() const { return FreeEffectRen(1); }

// Safe to repeat for one entity: the lookup comes first, so a second call returns the same
// component and makes no duplicate.
PlayerComp* PlayerManager::CreatePlayerComp(RenID ren)
{
    if (ren == 0)
        return nullptr;
    if (PlayerComp* comp = mPlayers.find(ren))
        return comp;
    return AdoptComp(new PlayerDravn(ren));
}

// From here the manager owns the component; DestroyComp or DestroyAll deletes it.
PlayerComp* PlayerManager::AdoptComp(PlayerComp* comp)
{
    mPlayers.insert(comp);
    return comp;
}

PlayerComp* PlayerManager::InitPlayerComp(RenID ren)
{
    PlayerComp* comp = GetPlayerComp(ren);
    if (comp)
        comp->Init();
    return comp;
}

// Applies the index even when the component existed already, and through SetPlayerController takes
// that index from any other player.
PlayerComp* PlayerManager::GetOrCreateComp(RenID ren, int playerIndex)
{
    PlayerComp* comp = CreatePlayerComp(ren);
    if (comp)
        SetPlayerController(ren, playerIndex);
    return comp;
}

PlayerComp* PlayerManager::GetPlayerComp(RenID ren) const
{
    return ren == 0 ? nullptr : const_cast<PlayerComp*>(mPlayers.find(ren));
}

bool RenIsLocalPlayer(RenID ren)
{
    const PlayerComp* comp = gpPlayerManager ? gpPlayerManager->GetPlayerComp(ren) : nullptr;
    return comp && comp->IsLocal();
}

// When several components share an index, such as -1 for those without a controller, the one with
// the lowest handle is found.
RenID PlayerManager::GetPlayerRen(int index) const
{
    for (const PlayerComp* comp : mPlayers)
        if (comp->mPlayerIndex == index)
            return comp->mOwner;
    return 0;
}

Ren* PlayerManager::GetPlayerRenRecord(int index) const
{
    for (const PlayerComp* comp : mPlayers)
        if (comp->mPlayerIndex == index)
            return comp->mOwnerRecord;
    return nullptr;
}

int32_t PlayerManager::CountLocalPlayers() const
{
    return int32_t(std::count_if(mPlayers.begin(), mPlayers.end(), [](const PlayerComp* c) { return c->IsLocal(); }));
}

// The component leaves the list before Shutdown runs, so lookups made during Shutdown no longer
// find it. An entity without a component is ignored.
void PlayerManager::DestroyComp(RenID ren)
{
    if (PlayerComp* comp = GetPlayerComp(ren)) {
        mPlayers.erase(comp);
        comp->Shutdown();
        delete comp;
    }
}

void PlayerManager::DestroyAll()
{
    // Works on a separate vector, so that whatever Shutdown does to mPlayers cannot disturb this
    // loop.
    std::vector<PlayerComp*> comps = mPlayers.takeAll();
    for (PlayerComp* comp : comps) {
        comp->Shutdown();
        delete comp;
    }
    mSinglePlayerStarts.clear();
    mTeleportPoints.clear();
}

// Keeps a controller on one component at most. With entity 5 on controller 0, giving 0 to entity 9
// sets 9 first and then moves 5 to -1.
bool PlayerManager::SetPlayerController(RenID ren, int index)
{
    PlayerComp* comp = GetPlayerComp(ren);
    if (!comp)
        return false;
    comp->SetPlayerIndex(index);
    for (PlayerComp* other : mPlayers)
        if (other != comp && other->mPlayerIndex == index)
            other->SetPlayerIndex(-1);
    return true;
}

void PlayerManager::SetPlayerName(const char* name, bool set)
{
    if (!name)
        return;
    std::snprintf(mPlayerActorName, sizeof mPlayerActorName, "%s", name);
    mPlayerNameSet = set;
}

// False only lifts the ban; it does not restore a player count that an earlier true has set to 0.
void PlayerManager::SetNoAutoSpawn(bool noAutoSpawn)
{
    mNoAutoSpawn = noAutoSpawn;
    if (noAutoSpawn)
        mPlayerCount = 0;
}

// There is room for one request: a second one before the end of the frame replaces the first.
void PlayerManager::RequestCostumeChange(int index, const char* costume)
{
    mCostumeChangePending = true;
    mCostumeChangePlayer = index;
    std::snprintf(mCostumeName, sizeof mCostumeName, "%s", costume ? costume : "");
}

namespace {

// The multiplayer game keeps the spawn points (its script's
// Mp.RegisterSpawnPoint gets the group and the spawner's world matrix).
void RegisterMultiplayerSpawnPoint(int group, RenID spawner)
{
    if (!gpMpGameMgr)
        return;
    // A spawner without a location is still registered, with the matrix as its constructor left
    // it.
    VintraMath::Mat44 world;
    if (const LocationComp* location = RenGetMatrix(spawner))
        world = location->matrix;
    gpMpGameMgr->RegisterSpawnPoint(group, world);
}

// Where an entity stands and how it is turned; the origin for none.
VintraMath::TQPair PlacementOf(RenID ren)
{
    VintraMath::TQPair placement(VintraMath::Vec4(0, 0, 0), VintraMath::Quat::Identity());
    if (const Ren* record = RenGetRecord(ren); record && record->location)
        placement.FromMatrix(record->location->matrix);
    return placement;
}

SpawnerComp* FindSpawner(RenID ren) { return gpSpawnerManager ? gpSpawnerManager->FindComp(ren) : nullptr; }

// The name of the marker that placed a spawner: its entity's name.
const char* SpawnerName(RenID ren)
{
    // A spawner that has gone yields an empty name, which sorts ahead of the named ones in
    // SortTeleportPoints.
    const SpawnerComp* spawner = FindSpawner(ren);
    return spawner ? spawner->MarkerName() : "";
}

} // namespace

// Stores the handle and not the pointer, since the spawner may be destroyed before the start is
// used.
void PlayerManager::AddStartPoint(SpawnerComp* spawner, bool singlePlayer)
{
    if (!spawner)
        return;
    if (singlePlayer)
        mSinglePlayerStarts.push_back(spawner->renID);
    else
        RegisterMultiplayerSpawnPoint(spawner->spawnGroup, spawner->renID);
}

void PlayerManager::AddTeleportPoint(SpawnerComp* spawner)
{
    if (spawner)
        mTeleportPoints.push_back(spawner->renID);
}

SpawnerComp* PlayerManager::GetTeleportPoint(int32_t* index) const
{
    // The fallback is all or nothing: one teleport point is enough to keep the single-player
    // starts out.
    const std::vector<RenID>& points = !mTeleportPoints.empty() ? mTeleportPoints : mSinglePlayerStarts;
    if (points.empty() || !index)
        return nullptr;
    // The remainder is taken twice because it is negative for a negative index in C++. With four
    // points, -1 gives -1, then 3, and stays 3; 5 gives 1. The result can still be null when the
    // spawner at that place has gone.
    const int32_t n = int32_t(points.size());
    *index = ((*index % n) + n) % n;
    return FindSpawner(points[size_t(*index)]);
}

SpawnerComp* PlayerManager::FindPlayerStart() const
{
    if (!mSinglePlayerStarts.empty())
        return FindSpawner(mSinglePlayerStarts.front());
    return mTeleportPoints.empty() ? nullptr : FindSpawner(mTeleportPoints.front());
}

RenID PlayerManager::SpawnPlayer(bool packBuildMode)
{
    // The unsigned cast refuses a negative count along with those above 1: -1 becomes 4294967295.
    // Both 0 and 1 pass.
    if (mNoAutoSpawn || mMultiplayerFlag || uint32_t(mPlayerCount) > 1u || (packBuildMode && !mPlayerNameSet))
        return 0;
    SpawnerComp* start = FindPlayerStart();
    if (!start) {
        if (spawnHooks.pushInputMap)
            spawnHooks.pushInputMap("noplayers", 0);
        if (!mPlayers.empty())
            mPlayerCount = 0;
        return 0;
    }
    // A name from the hook takes precedence over mPlayerActorName.
    const char* multiplayerName = spawnHooks.multiplayerActorName ? spawnHooks.multiplayerActorName(0) : nullptr;
    const char* actorName = multiplayerName ? multiplayerName : mPlayerActorName;
    RenID player = 0;
    uint32_t actorKey = 0;
    uint32_t type = 0;
    // Only a name that parses as an actor asset is spawned. Any other leaves the handle 0, and the
    // function carries on to the volume step.
    if (actorName[0] != '\0' && AssetCatalog::ParseAssetName(actorName, &actorKey, &type, false) == 0 &&
        type == ASSET_TYPE_ACTOR)
        player = start->SpawnActor("Player", actorKey);
    if (RenIsValid(player)) {
        // Controller 0 is the player who spawned; the progression record
        // comes with it.
        if (SetPlayerController(player, 0))
            if (PlayerDravn* dravn = GetPlayerDravn(GetPlayerComp(player)))
                dravn->InitFromPersistance(0);
        // The faction is set only on an entity that already has a social component; none is made
        // here.
        if (gpSocialManager && gpSocialManager->GetSocialComp(player))
            gpSocialManager->SetFaction(player, NameCrc("Player"), "Player");
    }
    if (spawnHooks.evaluateVolumes)
        spawnHooks.evaluateVolumes(player);
    return player;
}

// The sort is stable, so points with equal names keep the order in which they were added, and
// GetTeleportPoint numbers them the same way each time. Case is ignored: "gate_A" comes before
// "Gate_b".
void PlayerManager::SortTeleportPoints()
{
    std::stable_sort(mTeleportPoints.begin(), mTeleportPoints.end(),
                     [](RenID a, RenID b) { return strcasecmp(SpawnerName(a), SpawnerName(b)) < 0; });
}

// The checks all come before the old entity is destroyed, so a missing pack, player or actor
// leaves the current player in place.
void PlayerManager::ChangeCostume()
{
    if (!mCostumeChangePending)
        return;
    // Cleared before the checks, so a request that fails is dropped and not tried again every
    // frame.
    mCostumeChangePending = false;
    // Room for the longest name: 255 characters, the 10 of ".actor.xml" and the terminator make
    // 266 of the 271 bytes.
    char asset[kCostumeNameLength + 16];
    std::snprintf(asset, sizeof asset, "%s.actor.xml", mCostumeName);
    // The pack is loaded before FindAsset below looks for the actor, which the pack may be the one
    // to supply.
    if (mCostumeName[0] != '\0' && !AssetCatalog::LoadPackByName(AssetCatalog::State(), asset, 0)) {
        std::fprintf(stderr, "costume %s: its pack cannot be loaded; the player stays as it is\n", mCostumeName);
        return;
    }
    const RenID old = GetPlayerRen(mCostumeChangePlayer);
    if (!RenIsValid(old))
        return;
    // Read while the old entity still exists, since its location cannot be read once it is
    // destroyed.
    const VintraMath::TQPair placement = PlacementOf(old);
    const uint32_t actorKey = AssetCatalog::AssetNameCrc(asset, false);
    if (!AssetCatalog::FindAsset(actorKey, ASSET_TYPE_ACTOR, false)) {
        std::fprintf(stderr, "costume %s: no actor %s; the player stays as it is\n", mCostumeName, asset);
        return;
    }
    RenDestroy(old);
    const RenID player = spawnHooks.spawnActor ? spawnHooks.spawnActor(actorKey, placement) : 0;
    // The new entity takes over the controller index of the request, so input continues with it.
    if (RenIsValid(player))
        SetPlayerController(player, mCostumeChangePlayer);
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::PlayerManager::SpawnHooks::Slots()
{
    // Static, so the returned span stays valid after the call. A new hook needs a row here to be
    // covered by the start-up check.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::PlayerManager::SpawnHooks, spawnActor),
        JOV_SERVICE_SLOT(Morvek::PlayerManager::SpawnHooks, pushInputMap),
        JOV_SERVICE_SLOT(Morvek::PlayerManager::SpawnHooks, removeInputMap),
        JOV_SERVICE_SLOT(Morvek::PlayerManager::SpawnHooks, evaluateVolumes),
        JOV_SERVICE_SLOT(Morvek::PlayerManager::SpawnHooks, gameCamera),
        JOV_SERVICE_SLOT(Morvek::PlayerManager::SpawnHooks, multiplayerActorName),
    };
    return kSlots;
}

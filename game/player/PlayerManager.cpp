#include "game/player/PlayerManager.h"

#include "engine/entity/LocationComp.h"
#include "game/components/SpawnerManager.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lua.h>

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace Morvek {

PlayerManager* gpPlayerManager = nullptr;

PlayerManager::PlayerManager() = default;
PlayerManager::~PlayerManager()
{
    DestroyAllComps();
}

void PlayerManager::ThinkAll() {}
void PlayerManager::MoveAll() {}
void PlayerManager::MoveAll2() {}
void PlayerManager::MoveAll3() {}
void PlayerManager::ReactAll() {}
void PlayerManager::InitPostWorldLoad() {}
void PlayerManager::EndFrame() {}

PlayerComp* PlayerManager::GetOrCreateComp(RenID ren, int playerIndex)
{
    if (ren == 0)
        return nullptr;
    if (PlayerComp* comp = mComps.find(ren))
        return comp;
    auto* comp = new PlayerComp(ren, playerIndex);
    mComps.insert(comp);
    return comp;
}

PlayerComp* PlayerManager::GetPlayerComp(RenID ren) const
{
    return ren == 0 ? nullptr : const_cast<PlayerComp*>(mComps.find(ren));
}

void PlayerManager::CreatePlayerComp(RenID ren)
{
    int index = 0;
    while (GetPlayerRen(index) != 0)
        ++index;
    GetOrCreateComp(ren, index);
}

bool RenIsLocalPlayer(RenID ren)
{
    const PlayerComp* comp = gpPlayerManager ? gpPlayerManager->GetPlayerComp(ren) : nullptr;
    return comp && comp->playerIndex >= 0;
}

RenID PlayerManager::GetPlayerRen(int index) const
{
    if (index < 0)
        return 0;
    for (const PlayerComp* comp : mComps)
        if (comp->playerIndex == index)
            return comp->renID;
    return 0;
}

void PlayerManager::DestroyComp(RenID ren)
{
    if (PlayerComp* comp = GetPlayerComp(ren)) {
        mComps.erase(comp);
        delete comp;
    }
}

void PlayerManager::DestroyAllComps()
{
    for (PlayerComp* comp : mComps)
        delete comp;
    mComps.clear();
}

void PlayerManager::SetPlayerName(const char* name, int value)
{
    std::snprintf(playerName, sizeof playerName, "%s", name ? name : "");
    playerNameValue = value;
}

void PlayerManager::AddPlayerSpawner(SpawnerComp* spawner, int mode)
{
    if (!spawner)
        return;
    if (mode == 1)
        mPlayerSpawners.push_back(spawner->renID);
    else if (mode == 2)
        RegisterMultiplayerSpawnPoint(spawner->spawnGroup, spawner->renID);
}

// The multiplayer script keeps the spawn points: Mp.RegisterSpawnPoint(group,
// the spawner's world matrix). Nothing when no script defines it.
void PlayerManager::RegisterMultiplayerSpawnPoint(int group, RenID spawner)
{
    lua_State* L = MorvekLua::GetState();
    if (!L)
        return;
    VintraMath::Mat44 world;
    if (const LocationComp* location = RenGetMatrix(spawner))
        world = location->matrix;
    MorvekLua::StateLock lock("RegisterSpawnPoint");
    const int top = lua_gettop(L);
    MorvekLua::PushModuleField(L, "Mp", "RegisterSpawnPoint");
    if (lua_isfunction(L, -1)) {
        lua_pushnumber(L, lua_Number(group));
        MorvekLua::PushMatrixUserdata(L, &world.m[0][0]);
        MorvekLua::PCall(L, 2, 0);
    }
    lua_settop(L, top);
}

void PlayerManager::AddTeleportSpawner(SpawnerComp* spawner)
{
    if (spawner)
        mTeleportSpawners.push_back(spawner->renID);
}

RenID PlayerManager::FindPlayerStart() const
{
    if (!mPlayerSpawners.empty())
        return mPlayerSpawners.front();
    return mTeleportSpawners.empty() ? 0 : mTeleportSpawners.front();
}

RenID PlayerManager::SpawnPlayer(bool packBuildMode)
{
    if (option || multiplayer || unsigned(playerCount) > 1u || (packBuildMode && playerNameValue == 0))
        return 0;
    const RenID start = FindPlayerStart();
    if (start == 0) {
        if (spawnHooks.pushInputMap)
            spawnHooks.pushInputMap("noplayers", 0);
        if (!mComps.empty())
            playerCount = 0;
        return 0;
    }
    RenID player = 0;
    uint32_t actorKey = 0;
    uint32_t type = 0;
    if (playerName[0] != '\0' && AssetCatalog::ParseAssetName(playerName, &actorKey, &type, false) == 0 &&
        type == ASSET_TYPE_ACTOR && spawnHooks.spawnActor)
        player = spawnHooks.spawnActor(actorKey, start);
    if (spawnHooks.evaluateVolumes)
        spawnHooks.evaluateVolumes(player);
    return player;
}

namespace {

// The name of the marker that placed a spawner: its entity's name.
const char* SpawnerName(RenID ren)
{
    const SpawnerComp* spawner = gpSpawnerManager ? gpSpawnerManager->FindComp(ren) : nullptr;
    if (!spawner || !spawner->spawnCopy)
        return "";
    const Def::BlockHandle block{Def::DefTypeFromName("DT_SPAWN"), spawner->spawnCopy};
    const Def::FieldHandle field = block.find("mMarkerName");
    if (field.IsEmpty() || !field.mData || field.mKind != Def::DT_STRING)
        return "";
    const char* text = *static_cast<char* const*>(field.mData);
    return text ? text : "";
}

} // namespace

void PlayerManager::SortTeleportSpawners()
{
    std::stable_sort(mTeleportSpawners.begin(), mTeleportSpawners.end(),
                     [](RenID a, RenID b) { return strcasecmp(SpawnerName(a), SpawnerName(b)) < 0; });
}

} // namespace Morvek

// Script module "Mp": what the multiplayer encounter scripts ask of the
// encounter and game-rule managers (spawn points near a Ren, spawn groups,
// the players' encounter energy and cards, respawns, cached actors, player
// slots); and the game's tweak script, loaded last of the game's modules.
#include "game/scriptmodules/GameScriptModules.h"
#include "game/scriptmodules/GameScriptSupport.h"

#include "game/components/MpEncounterMgr.h"
#include "game/components/MpGameMgr.h"
#include "game/player/PlayerComp.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"


#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "engine/base/EngineAccess.h"

#include <lauxlib.h>

#include <cstring>
#include <vector>

namespace Morvek {
namespace MpModule {
namespace {

using namespace GameScript;
using MorvekLua::ToRenID;

constexpr int kParseMissingExtension = 5;

// Spawn types by their exact names; "_Max" closes the list and names none.
constexpr const char* kSpawnTypes[] = {"Medium", "Area", "Large", "Misc"};

int SpawnType(const char* name)
{
    for (int i = 0; i < MpEncounterMgr::kEncounterTypes; ++i)
        if (std::strcmp(name, kSpawnTypes[i]) == 0)
            return i;
    return -1;
}

// The player slot of a Ren with a player component; -1 without one. Slots
// outside 0 to 3 (a script's 0, say) name no player and change nothing.
int PlayerIndexOf(RenID ren)
{
    const PlayerComp* comp = gpPlayerManager && ren != 0 ? gpPlayerManager->GetPlayerComp(ren) : nullptr;
    return comp ? comp->GetPlayerIndex() : -1;
}
bool IsSlot(int player) { return player >= 0 && player < MpEncounterMgr::kPlayers; }

int GetMPEncounterSpawns(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const char* typeName = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
    const int count = ToOptInt(L, 3);
    const float distance = GetOptionalNumberArg(L, 4, 0.0f);
    lua_newtable(L);
    const int type = typeName ? SpawnType(typeName) : -1;
    VintraMath::Vec4 at;
    if (!IsLiveRen(ren) || type < 0 || gpMpEncounterMgr == nullptr || !GetRenPosition(ren, at))
        return 1;
    std::vector<MpEncounterMgr::Spawn> spawns;
    gpMpEncounterMgr->FindSpawnPoints(spawns, at, distance, count, type);
    for (size_t i = 0; i < spawns.size(); ++i) {
        MorvekLua::PushMatrixUserdata(L, &spawns[i].matrix.m[0][0]);
        lua_rawseti(L, -2, int(i) + 1);
    }
    return 1;
}

int EnableEncounterSpawnGroup(lua_State* L)
{
    const int group = ToOptInt(L, 1);
    const bool enable = ToBool(L, 2);
    lua_pushboolean(L, gpMpEncounterMgr && gpMpEncounterMgr->SetSpawnGroupEnabled(group, enable));
    return 1;
}

int RequestRespawn(lua_State* L)
{
    // The game-rule manager takes no respawn requests yet: 0, the answer of a refused one.
    (void)ToRenID(L, 1);
    lua_pushnumber(L, 0);
    return 1;
}

int EnableEncounterDeckDraw(lua_State* L)
{
    const int player = PlayerIndexOf(ToRenID(L, 1));
    if (gpMpEncounterMgr && IsSlot(player))
        gpMpEncounterMgr->SetDeckDraw(player, ToBool(L, 2));
    return 0;
}

int DiscardEncounterCard(lua_State* L)
{
    const int player = PlayerIndexOf(ToRenID(L, 1));
    const int card = ToOptInt(L, 2);
    if (gpMpEncounterMgr && IsSlot(player) && card >= 0 && card < MpEncounterMgr::kHandSize)
        gpMpEncounterMgr->DiscardCard(player, card);
    return 0;
}

int AddEncounterEnergy(lua_State* L)
{
    const int player = PlayerIndexOf(ToRenID(L, 1));
    const float energy = GetOptionalNumberArg(L, 2, 0.0f);
    if (gpMpEncounterMgr && IsSlot(player))
        gpMpEncounterMgr->AddEnergy(player, energy);
    return 0;
}

int GetEnergyPoints(lua_State* L)
{
    const int player = PlayerIndexOf(ToRenID(L, 1));
    lua_pushnumber(L, gpMpEncounterMgr && IsSlot(player) ? gpMpEncounterMgr->Player(player).energyPoints : 0);
    return 1;
}

int GetEnergyProgress(lua_State* L)
{
    const int player = PlayerIndexOf(ToRenID(L, 1));
    lua_pushnumber(L, gpMpEncounterMgr && IsSlot(player) ? gpMpEncounterMgr->Player(player).energyProgress : 0.0f);
    return 1;
}

int GetEnergyProgressPerPoint(lua_State* L)
{
    lua_pushnumber(L, gpMpGameMgr && gpMpEncounterMgr ? gpMpEncounterMgr->ProgressPerPoint() : 0);
    return 1;
}

int CacheEncounterAsset(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    uint32_t key = 0;
    uint32_t type = ASSET_TYPE_ACTOR;
    const int status = AssetCatalog::ParseAssetName(name, &key, &type, false);
    if (status != 0 && status != kParseMissingExtension) {
        lua_pushnil(L);
        return 1;
    }
    const RenID ren = Engine().SpawnCachedActor(key, name, VintraMath::Vec4(0, 0, 0, 1), VintraMath::Quat::Identity());
    MorvekLua::lua_pushrenid(L, ren);
    return 1;
}

int SetPlayerController(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const int slot = IndexFromOne(ToOptInt(L, 2));
    if (gpPlayerManager && ren != 0 && IsSlot(slot))
        gpPlayerManager->SetPlayerController(ren, slot);
    return 0;
}

int GetMpActorName(lua_State* L)
{
    const int slot = IndexFromOne(ToOptInt(L, 1));
    const char* name = gpMpGameMgr ? gpMpGameMgr->GetPlayerActorName(slot) : nullptr;
    if (name)
        lua_pushstring(L, name);
    else
        lua_pushnil(L);
    return 1;
}

int FixupPlayerSpawn(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const int slot = IndexFromOne(ToOptInt(L, 2));
    PlayerDravn* player = IsSlot(slot) ? GetPlayerDravn(ren) : nullptr;
    if (player)
        player->InitFromPersistance(int32_t(slot));
    return 0;
}

constexpr Function kFunctions[] = {
    {"GetMPEncounterSpawns", GetMPEncounterSpawns, "( ren, sSpawnType, count, distance ) = ( { positions } ) 'Encounter spawn points of one group near a Ren'"},
    {"EnableEncounterSpawnGroup", EnableEncounterSpawnGroup, "( groupId, bEnable ) = ( bool ) 'Switches a group of encounter spawns'"},
    {"RequestRespawn", RequestRespawn, "( ren ) = ( 1 or 0 ) 'Asks the game rules to respawn a player'"},
    {"EnableEncounterDeckDraw", EnableEncounterDeckDraw, "( ren, bEnable ) = nil 'Lets the player draw encounter cards'"},
    {"DiscardEncounterCard", DiscardEncounterCard, "( ren, cardIndex ) = nil 'Discards one of the player's cards'"},
    {"AddEncounterEnergy", AddEncounterEnergy, "( ren, energy ) = nil 'Gives the player encounter energy'"},
    {"GetEnergyPoints", GetEnergyPoints, "( ren ) = ( points ) 'The player's encounter energy points'"},
    {"GetEnergyProgress", GetEnergyProgress, "( ren ) = ( progress ) 'Progress toward the next energy point'"},
    {"GetEnergyProgressPerPoint", GetEnergyProgressPerPoint, "( ) = ( progress ) 'Progress one energy point needs'"},
    {"CacheEncounterAsset", CacheEncounterAsset, "( sActor ) = ( ren ) 'Loads an encounter actor ahead of time'"},
    {"SetPlayerController", SetPlayerController, "( ren, playerSlot ) = nil 'Binds a character to a player slot'"},
    {"GetMpActorName", GetMpActorName, "( playerSlot ) = ( sActor ) 'The actor of a player slot'"},
    {"FixupPlayerSpawn", FixupPlayerSpawn, "( ren, playerSlot ) = nil 'Binds a spawned player to its progression'"},
};

} // namespace
} // namespace MpModule

void RegisterMpScriptModule()
{
    MorvekLua::AddModule("Mp", nullptr);
    AddFunctions("Mp", MpModule::kFunctions);
    MorvekLua::RunFileIfPresent("MpLib");
}

void LoadGameTweaks()
{
    MorvekLua::RunFile("QV07_tweaks");
    MorvekLua::StateLock lock("LoadGameTweaks");
    lua_State* L = MorvekLua::GetState();
    if (L == nullptr)
        return;
    static const char kCall[] = "UpdateTweaksCount()";
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kCall, sizeof(kCall) - 1, "Tweaks") == 0)
        MorvekLua::PCall(L, 0, 0);
    lua_settop(L, top);
}

} // namespace Morvek

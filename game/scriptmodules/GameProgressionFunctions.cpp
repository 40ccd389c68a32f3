// Script module "game", progression: vazid and stat points, power ranks,
// gems and costume, the ending marks, cheat codes, unlock packages, the
// data bank, difficulty, end-of-level bookkeeping, secondary objectives,
// special-case kills, the single-player save slots and a few profile
// options. Each function works on a progression record chosen as its
// table says: profile 0's (nothing without it), a controller's profile
// (made when missing), or the record of an optional Ren argument (a light
// userdata; anything else takes the default record, the one bound to no Ren).
#include "game/scriptmodules/GameScriptModules.h"
#include "game/scriptmodules/GameScriptSupport.h"

#include "game/components/CampaignState.h"
#include "engine/base/GameManager.h"
#include "engine/base/EngineAccess.h"
#include "game/components/CharacterManager.h"
#include "game/components/CurrentCampaign.h"
#include "game/components/DataTracking.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cstdint>
#include <vector>

namespace Morvek {
namespace GameProgression {
namespace {

using namespace GameScript;
using MorvekLua::ToRenID;

constexpr uint32_t kComboCategory = 8;
constexpr int kVurorPowerCount = 9;

PlayerDravnPersistanceManager* Records() { return gpPlayerDravnPersistanceManager; }

PlayerDravnPersistance* Profile0() { return Records() ? Records()->FindByProfile(0) : nullptr; }

PlayerDravnPersistance* ProfileN(int32_t key) { return Records() ? Records()->FindOrCreateByProfile(key) : nullptr; }

// The record of the Ren at the argument when it is a light userdata (which
// may find none), else the default record.
PlayerDravnPersistance* OptionalRenRecord(lua_State* L, int index)
{
    if (!Records())
        return nullptr;
    if (lua_islightuserdata(L, index))
        return Records()->FindByRen(ToRenID(L, index));
    return Records()->FindOrAssignByRen(kNoRen);
}

// A package by its name (a number is taken as its text) or by the handle
// the info list gives; anything else raises the argument error.
uint32_t PackageKey(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TLIGHTUSERDATA: return uint32_t(reinterpret_cast<uintptr_t>(lua_touserdata(L, index)));
    case LUA_TSTRING:
    case LUA_TNUMBER: return NameCrc(lua_tostring(L, index));
    default: luaL_typerror(L, index, "package name or handle"); return 0;
    }
}

// A name CRC given as a string or as a light userdata holding one; 0 otherwise.
uint32_t KeyOf(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TSTRING)
        return NameCrc(lua_tostring(L, index));
    return uint32_t(reinterpret_cast<uintptr_t>(lua_touserdata(L, index)));
}

// The campaign entry the player is in; null when there is none.
const char* CurrentLevelName()
{
    const char* name = GameManager::GetCampaignState()->GetCurrentEntryName();
    return name && *name ? name : nullptr;
}

int PushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value);
    return 1;
}

int PushInteger(lua_State* L, lua_Integer value)
{
    lua_pushinteger(L, value);
    return 1;
}

// --- points, ranks, gems, costume ---------------------------------------------

int AddInstantUnlockUponFirstKill(lua_State* L)
{
    const uint32_t actor = KeyOf(L, 1);
    const uint32_t unlock = KeyOf(L, 2);
    if (gpDataTracking)
        gpDataTracking->AddInstantUnlock(actor, unlock);
    return 0;
}

int RewardVurorPoints(lua_State* L)
{
    const RenID player = ToRenID(L, 1);
    const char* reason = luaL_checkstring(L, 3);   // read before the points
    const int points = ToOptInt(L, 2);
    ToRenID(L, 4);   // the source; the award does not name it
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsPlayerRen(player) && services.playerAwardPoints)
        services.playerAwardPoints(player, points, reason);
    return 0;
}

int EnableVurorPoints(lua_State*)
{
    // The player's vazid-point collector holds the switch; it has none yet.
    return 0;
}

int RewardSecObj(lua_State*)
{
    PlayerDravnPersistance* record = Profile0();
    if (!record)
        return 0;
    if (auto show = GetQuorvaneServices().secondaryObjectiveMessage) {
        show("HUD_LUMICUBE_VURORTALENT_V2");
        show("HUD_BONUSOBJ_COMPLETED");
    }
    record->AddStatPoints(1, 1);
    return 0;
}

// Sets power ranks of the player on a controller that has a character.
void SetPowerRanks(lua_State* L, int firstPower, int lastPower)
{
    const int controller = MorvekLua::CheckLuaInt32(L, 1);
    const int rank = MorvekLua::CheckLuaInt32(L, 2);
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(controller) : kNoRen;
    const auto setRank = GetQuorvaneServices().setPlayerRank;
    if (player == kNoRen || !FindCharacterComp(player) || !setRank)
        return;
    for (int power = firstPower; power <= lastPower; ++power)
        setRank(player, power, rank);
}

// Power indices of the record's rank set.
enum Power : int { kLightning, kPush, kStorm, kCorruption, kMaelstrom, kLightningShield, kRepulse, kGlaiveThrow, kGrip };

int SetVurorRanks(lua_State* L) { return SetPowerRanks(L, 0, kVurorPowerCount - 1), 0; }
int SetVurorLightningRank(lua_State* L) { return SetPowerRanks(L, kLightning, kLightning), 0; }
int SetVurorStormRank(lua_State* L) { return SetPowerRanks(L, kStorm, kStorm), 0; }
int SetVurorPushRank(lua_State* L) { return SetPowerRanks(L, kPush, kPush), 0; }
int SetVurorCorruptionRank(lua_State* L) { return SetPowerRanks(L, kCorruption, kCorruption), 0; }
int SetVurorRepulseRank(lua_State* L) { return SetPowerRanks(L, kRepulse, kRepulse), 0; }
int SetGlaiveThrowRank(lua_State* L) { return SetPowerRanks(L, kGlaiveThrow, kGlaiveThrow), 0; }
int SetVurorGripRank(lua_State* L) { return SetPowerRanks(L, kGrip, kGrip), 0; }

int EquipEmberbrandColorGem(lua_State* L)
{
    const int controller = MorvekLua::CheckLuaInt32(L, 1);
    const int index = IndexFromOne(MorvekLua::CheckLuaInt32(L, 2));
    const bool unlock = lua_isboolean(L, 3) && lua_toboolean(L, 3);
    // The index comes from a script: a gem the campaign does not list is refused.
    const CurrentCampaignLock campaign;
    PlayerDravnPersistance* record = ProfileN(controller);
    if (!record || !CampaignColorGem(campaign.get(), index))
        return 0;
    if (unlock)
        record->SetColorGemOwned(uint32_t(index), true);
    record->EquipColorGem(index);
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(controller) : kNoRen;
    const RenID weapon = PlayerHeldWeapon(player);
    if (MeleeWeaponComp* blade = weapon && gpMeleeWeaponManager ? gpMeleeWeaponManager->GetMeleeWeaponComp(weapon) : nullptr)
        blade->EquipColorGem(record->GetEquippedColorGem());
    return 0;
}

int EquipEmberbrandPowerGem(lua_State* L)
{
    const int controller = MorvekLua::CheckLuaInt32(L, 1);
    const int slot = IndexFromOne(MorvekLua::CheckLuaInt32(L, 2));
    const bool unlock = lua_isboolean(L, 3) && lua_toboolean(L, 3);
    const CurrentCampaignLock campaign;
    PlayerDravnPersistance* record = ProfileN(controller);
    if (!record || !CampaignPowerGemForSlot(campaign.get(), slot))
        return 0;
    if (unlock)
        record->SetPowerGemOwned(uint32_t(slot), true);
    record->EquipPowerGem(slot);
    return 0;
}

int EquipCostume(lua_State* L)
{
    const char* costume = luaL_checkstring(L, 1);
    if (PlayerDravnPersistance* record = Profile0())
        record->SetCostume(costume);   // at most 127 characters
    return 0;
}

int MarkUltimate(lua_State* L, bool good)
{
    PlayerDravnPersistance* record = Profile0();
    if (record)
        good ? record->MarkUltimateGood() : record->MarkUltimateEvil();
    return PushBool(L, record != nullptr);
}

int MarkUltimateGood(lua_State* L) { return MarkUltimate(L, true); }
int MarkUltimateEvil(lua_State* L) { return MarkUltimate(L, false); }

int IsMarkedUltimateGood(lua_State* L)
{
    const PlayerDravnPersistance* record = Profile0();
    return PushBool(L, record && record->IsMarkedUltimateGood());
}

int IsMarkedUltimateEvil(lua_State* L)
{
    const PlayerDravnPersistance* record = Profile0();
    return PushBool(L, record && record->IsMarkedUltimateEvil());
}

int EnterPassword(lua_State* L)
{
    const char* text = luaL_checkstring(L, 1);
    PlayerDravnPersistance* record = lua_islightuserdata(L, 2) ? OptionalRenRecord(L, 2) : Profile0();
    return PushBool(L, record && record->EnterCheatCode(text));
}

int SetDifficulty(lua_State* L)
{
    const int level = MorvekLua::CheckLuaInt32(L, 1);
    if (PlayerDravnPersistance* record = Profile0())
        record->SetDifficulty(uint8_t(std::clamp(level, 0, int(kMaxDifficulty))));
    return 0;
}

int GetDifficulty(lua_State* L)
{
    const PlayerDravnPersistance* record = Profile0();
    return PushInteger(L, record ? record->GetDifficulty() : -1);
}

int GetGripStyle(lua_State* L)
{
    if (!gpProfilePersistanceMgr)
        return 0;
    return PushBool(L, gpProfilePersistanceMgr->GetOptions().mGripToggle);
}

int IsInverted(lua_State* L, bool xAxis)
{
    bool inverted = false;
    MorvekInputBase* input = Engine().Input();
    const uint32_t result = !input ? kInputFailed
                            : xAxis ? input->IsXAxisInverted(&inverted, 0, 1)
                                    : input->IsYAxisInverted(&inverted, 0, 1);
    return PushBool(L, result == kInputOk && inverted);
}

int IsXInverted(lua_State* L) { return IsInverted(L, true); }
int IsYInverted(lua_State* L) { return IsInverted(L, false); }

// --- unlock packages ----------------------------------------------------------

int UnlockPackage(lua_State* L)
{
    const uint32_t package = PackageKey(L, 1);
    PlayerDravnPersistance* record = lua_islightuserdata(L, 2) ? OptionalRenRecord(L, 2) : Profile0();
    return PushBool(L, record && record->UnlockPackage(package));
}

// The info of a package of the record chosen by the optional Ren at index 2.
bool InfoOf(lua_State* L, UnlockPackageInfo& info, bool defaultRecord)
{
    const uint32_t package = PackageKey(L, 1);
    const PlayerDravnPersistance* record =
        defaultRecord ? (Records() ? Records()->FindOrAssignByRen(kNoRen) : nullptr) : OptionalRenRecord(L, 2);
    return record && record->GetUnlockPackageInfo(info, package);
}

int DoesUnlockPackageExist(lua_State* L)
{
    UnlockPackageInfo info;
    return PushBool(L, InfoOf(L, info, false));
}

int GetUnlockPackageCurActivationCount(lua_State* L)
{
    const uint32_t package = PackageKey(L, 1);
    const PlayerDravnPersistance* record = OptionalRenRecord(L, 2);
    return PushInteger(L, record ? record->GetUnlockActivationCount(package) : 0);
}

int GetUnlockPackageMaxActivationCount(lua_State* L)
{
    UnlockPackageInfo info;
    return PushInteger(L, InfoOf(L, info, true) ? info.mActivationLimit : 0);
}

int IsUnlockPackagePrereq(lua_State* L)
{
    const uint32_t package = PackageKey(L, 1);
    const PlayerDravnPersistance* record = OptionalRenRecord(L, 2);
    return PushBool(L, record && record->IsUnlockPackagePrereq(package));
}

int GetUnlockPackageComboCost(lua_State* L)
{
    UnlockPackageInfo info;
    return PushInteger(L, InfoOf(L, info, false) ? info.mComboSphereCost : 0);
}

int GetUnlockPackageVurorCost(lua_State* L)
{
    UnlockPackageInfo info;
    return PushInteger(L, InfoOf(L, info, false) ? info.mVurorSphereCost : 0);
}

int GetUnlockPackageTalentCost(lua_State* L)
{
    UnlockPackageInfo info;
    return PushInteger(L, InfoOf(L, info, false) ? info.mTalentSphereCost : 0);
}

int GetUnlockPackageLocalizedTitle(lua_State* L)
{
    UnlockPackageInfo info;
    if (!InfoOf(L, info, false))
        return lua_pushnil(L), 1;
    lua_pushstring(L, info.mTitle);
    return 1;
}

int GetUnlockPackageLocalizedDesc(lua_State* L)
{
    UnlockPackageInfo info;
    if (!InfoOf(L, info, false))
        return lua_pushnil(L), 1;
    lua_pushstring(L, info.mDescription);
    return 1;
}

int GetUnlockPackageCatagoryFlags(lua_State* L)
{
    UnlockPackageInfo info;
    return PushInteger(L, InfoOf(L, info, true) ? lua_Integer(info.mCategoryFlags) : 0);
}

int GetNumUnlockPackages(lua_State* L)
{
    const uint32_t flags = MorvekLua::CheckLuaUint32(L, 1);
    const PlayerDravnPersistance* record = OptionalRenRecord(L, 2);
    return PushInteger(L, record ? record->GetNumUnlockPackages(flags) : 0);
}

void SetIndex(lua_State* L, int index, lua_Integer value)
{
    lua_pushinteger(L, value);
    lua_rawseti(L, -2, index);
}

void SetIndex(lua_State* L, int index, const char* text)
{
    lua_pushstring(L, text);
    lua_rawseti(L, -2, index);
}

// Argument 1 is not read: the filter is argument 2.
int GetUnlockPackageInfoList(lua_State* L)
{
    const uint32_t flags = MorvekLua::CheckLuaUint32(L, 2);
    const PlayerDravnPersistance* record = OptionalRenRecord(L, 3);
    std::vector<UnlockPackageInfo> infos;
    if (record) {
        infos.resize(size_t(std::max(record->GetNumUnlockPackages(flags), 0)));
        infos.resize(size_t(record->GetUnlockPackageInfoList(infos.data(), int32_t(infos.size()), flags)));
    }
    lua_createtable(L, int(infos.size()), 0);
    int at = 1;
    for (const UnlockPackageInfo& info : infos) {
        lua_createtable(L, 11, 0);
        lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t(info.mHash)));
        lua_rawseti(L, -2, 1);
        lua_pushboolean(L, info.mPrerequisitesSatisfied);
        lua_rawseti(L, -2, 2);
        SetIndex(L, 3, lua_Integer(info.mCategoryFlags));
        SetIndex(L, 4, info.mActivationLimit);
        SetIndex(L, 5, info.mComboSphereCost);
        SetIndex(L, 6, info.mVurorSphereCost);
        SetIndex(L, 7, info.mTalentSphereCost);
        SetIndex(L, 9, info.mTitle);   // 8 stays empty
        SetIndex(L, 10, info.mDescription);
        SetIndex(L, 11, info.mPassword);
        lua_rawseti(L, -2, at++);
    }
    return 1;
}

int UnlockAllPackages(lua_State* L)
{
    if (PlayerDravnPersistance* record = OptionalRenRecord(L, 1))
        record->UnlockAllPackages();
    return 0;
}

int RelockAllPackages(lua_State* L)
{
    if (PlayerDravnPersistance* record = OptionalRenRecord(L, 1))
        record->RelockAllPackages();
    return 0;
}

// Both work on the combo packages, whatever the script passes.
int UnlockAllInCategory(lua_State* L)
{
    if (PlayerDravnPersistance* record = OptionalRenRecord(L, 1))
        record->UnlockAllInCategory(kComboCategory);
    return 0;
}

int RelockAllInCategory(lua_State* L)
{
    if (PlayerDravnPersistance* record = OptionalRenRecord(L, 1))
        record->RelockAllInCategory(kComboCategory);
    return 0;
}

int UnlockPackageRank(lua_State* L)
{
    const uint32_t group = PackageKey(L, 1);
    const int32_t rank = MorvekLua::CheckLuaInt32(L, 2);
    PlayerDravnPersistance* record = OptionalRenRecord(L, 3);
    return PushBool(L, record && record->UnlockPackageRank(group, rank));
}

int IsUnlockPackagePrereqForRank(lua_State* L)
{
    const uint32_t group = PackageKey(L, 1);
    const int32_t rank = MorvekLua::CheckLuaInt32(L, 2);
    const PlayerDravnPersistance* record = OptionalRenRecord(L, 3);
    return PushBool(L, record && record->IsUnlockPackagePrereqForRank(group, rank));
}

// A script number: passed back, it is read as text and hashed.
int GetUnlockPackageHandleForRank(lua_State* L)
{
    const uint32_t group = PackageKey(L, 1);
    const int32_t rank = MorvekLua::CheckLuaInt32(L, 2);
    const PlayerDravnPersistance* record = OptionalRenRecord(L, 3);
    lua_pushnumber(L, lua_Number(record ? record->GetUnlockPackageHandleForRank(group, rank) : 0));
    return 1;
}

// Registered first under "GetUnlockPackageCurRank" and replaced by the next.
int GetUnlockPackageActiveRank(lua_State* L)
{
    const uint32_t group = PackageKey(L, 1);
    const PlayerDravnPersistance* record = OptionalRenRecord(L, 2);
    return PushInteger(L, record ? record->GetUnlockPackageCurRank(group) : -1);
}

int GetUnlockPackageCurRank(lua_State* L)
{
    const uint32_t group = PackageKey(L, 1);
    const PlayerDravnPersistance* record = OptionalRenRecord(L, 2);
    return PushInteger(L, record ? record->GetUnlockPackageMaxRank(group) : -1);
}

int UnlockDataBankEntry(lua_State* L)
{
    const uint32_t entry = KeyOf(L, 1);
    PlayerDravnPersistance* record = Records() ? Records()->FindByRen(ToRenID(L, 2)) : nullptr;
    if (record)
        record->MarkDataBankEntry(record->UnlockDataBankEntry(entry));
    return PushBool(L, record != nullptr);
}

// --- levels, objectives, saves ------------------------------------------------

int ProcessEndOfLevelResults(lua_State*)
{
    PlayerDravnPersistance* record = Profile0();
    const char* level = GameManager::GetCampaignState()->GetCurrentEntryName();
    if (record)
        record->ProcessEndOfLevelResults(NameCrc(level));
    return 0;
}

int SetSecondaryObjectiveStatus(lua_State* L)
{
    const bool complete = lua_isboolean(L, 2) && lua_toboolean(L, 2);
    const char* level = CurrentLevelName();
    if (!level || !lua_islightuserdata(L, 1) || !gpDataTracking)
        return lua_pushnumber(L, 0), 1;
    const uint32_t id = uint32_t(reinterpret_cast<uintptr_t>(lua_touserdata(L, 1)));
    const uint32_t levelKey = NameCrc(level);
    const std::vector<LevelObjectiveData> objectives = gpDataTracking->GetLevelObjectives(2, levelKey);
    if (!objectives.empty() && objectives[0].mObjectiveId == id && objectives[0].mCompleted)
        return lua_pushnumber(L, 2), 1;
    gpDataTracking->SetLevelObjective(2, levelKey, id, complete);
    return lua_pushnumber(L, 1), 1;
}

int StartSinglePlayerGame(lua_State* L)
{
    const int key = MorvekLua::CheckLuaInt32(L, 1);
    const int slot = MorvekLua::CheckLuaInt32(L, 2);
    bool started = false;
    if (gpProfilePersistanceMgr) {
        gpProfilePersistanceMgr->SetActiveProfileKey(key);
        started = gpProfilePersistanceMgr->StartSinglePlayerGame(slot);
    }
    lua_pushnumber(L, started ? 1 : 0);
    return 1;
}

int CommitSinglePlayerGameProgress(lua_State* L)
{
    const int key = MorvekLua::CheckLuaInt32(L, 1);
    const int slot = MorvekLua::CheckLuaInt32(L, 2);
    if (gpProfilePersistanceMgr)
        gpProfilePersistanceMgr->SetActiveProfileKey(key);
    const auto commit = GetQuorvaneServices().commitSinglePlayerProgress;
    const bool done = commit && slot >= 0 && slot < kNumSaveSlots;
    if (done)
        commit(slot);
    lua_pushnumber(L, done ? 1 : 0);
    return 1;
}

int LoadMasterData(lua_State* L)
{
    lua_pushnumber(L, gpProfilePersistanceMgr && gpProfilePersistanceMgr->LoadMasterData() ? 1 : 0);
    return 1;
}

// Both report their last argument back to the caller without pushing.
int SaveGameBits(lua_State* L, bool set)
{
    const lua_Integer offset = MorvekLua::CheckLuaInteger(L, 1);
    const uint8_t bits = uint8_t(MorvekLua::CheckLuaIntegerIn(L, 2, 0, 0xFF));
    if (gpProfilePersistanceMgr && offset >= 0 && offset < lua_Integer(ProfilePersistanceMgr::kSaveDataHeaderSize)) {
        uint8_t& byte = gpProfilePersistanceMgr->SaveDataHeader()[offset];
        byte = set ? uint8_t(byte | bits) : uint8_t(byte & ~bits);
    }
    return 1;
}

int SaveGameSetBits(lua_State* L) { return SaveGameBits(L, true); }
int SaveGameClrBits(lua_State* L) { return SaveGameBits(L, false); }

// Only two kinds of special kill are counted.
int TrackSpeciaCaseKills(lua_State* L)
{
    uint32_t key = 0;
    if (lua_islightuserdata(L, 1))
        key = uint32_t(reinterpret_cast<uintptr_t>(lua_touserdata(L, 1)));
    else if (lua_type(L, 1) == LUA_TSTRING)
        key = NameCrc(lua_tostring(L, 1));
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen;
    if (!GetPlayerDravn(player) || !gpDataTracking)
        return 0;
    if (key != NameCrc("Velkfighters") && key != NameCrc("ExplodableObjects"))
        return 0;
    gpDataTracking->AddLevelStat(1, 1, key, key, NameCrc(CurrentLevelName()));
    GetPlayerDravn(player)->mVurorPointCollector.TrackSpecialCaseKills(
        1, key == NameCrc("Velkfighters") ? kRequirementVelkfighters : kRequirementExplodableObjects);
    return 0;
}

const Function kFunctions[] = {
    {"AddInstantUnlockUponFirstKill", AddInstantUnlockUponFirstKill, "( actorName, unlockName ) = nil 'Unlocks a package the first time an actor of that kind is killed'"},
    {"RewardVurorPoints", RewardVurorPoints, "( playerRen, [points], sReason, sourceRen ) = nil 'Awards vazid points to the player'"},
    {"EnableVurorPoints", EnableVurorPoints, "( playerRen, bEnable ) = nil 'Lets the player earn vazid points or not'"},
    {"RewardSecObj", RewardSecObj, "() = nil 'Shows the secondary objective reward and adds a talent point'"},
    {"SetVurorRanks", SetVurorRanks, "( controller, rank ) = nil 'Sets every power rank of the player on that controller'"},
    {"SetVurorLightningRank", SetVurorLightningRank, "( controller, rank ) = nil 'Sets the lightning rank'"},
    {"SetVurorStormRank", SetVurorStormRank, "( controller, rank ) = nil 'Sets the storm rank'"},
    {"SetVurorPushRank", SetVurorPushRank, "( controller, rank ) = nil 'Sets the push rank'"},
    {"SetVurorCorruptionRank", SetVurorCorruptionRank, "( controller, rank ) = nil 'Sets the corruption rank'"},
    {"SetVurorRepulseRank", SetVurorRepulseRank, "( controller, rank ) = nil 'Sets the repulse rank'"},
    {"SetGlaiveThrowRank", SetGlaiveThrowRank, "( controller, rank ) = nil 'Sets the glaive-throw rank'"},
    {"SetVurorGripRank", SetVurorGripRank, "( controller, rank ) = nil 'Sets the grip rank'"},
    {"EquipEmberbrandColorGem", EquipEmberbrandColorGem, "( controller, index, [bUnlock] ) = nil 'Equips colour gem index (from 1), owning it first with bUnlock'"},
    {"EquipEmberbrandPowerGem", EquipEmberbrandPowerGem, "( controller, index, [bUnlock] ) = nil 'Equips power gem index (from 1), owning it first with bUnlock'"},
    {"EquipCostume", EquipCostume, "( sCostume ) = nil 'The costume asset the player wears'"},
    {"MarkUltimateGood", MarkUltimateGood, "() = ( bDone ) 'Marks the good ending'"},
    {"MarkUltimateEvil", MarkUltimateEvil, "() = ( bDone ) 'Marks the evil ending'"},
    {"IsMarkedUltimateGood", IsMarkedUltimateGood, "() = ( bGood ) 'Whether the good ending is marked'"},
    {"IsMarkedUltimateEvil", IsMarkedUltimateEvil, "() = ( bEvil ) 'Whether the evil ending is marked'"},
    {"EnterPassword", EnterPassword, "( sPassword, [ren] ) = ( bAccepted ) 'Enters a cheat code'"},
    {"SetDifficulty", SetDifficulty, "( level ) = nil 'Sets the difficulty'"},
    {"GetDifficulty", GetDifficulty, "() = ( level ) 'The difficulty; -1 without a profile'"},
    {"GetGripStyle", GetGripStyle, "() = ( bToggle ) 'The grip-style option'"},
    {"IsXInverted", IsXInverted, "() = ( bInverted ) 'Whether the look stick's X axis is inverted'"},
    {"IsYInverted", IsYInverted, "() = ( bInverted ) 'Whether the look stick's Y axis is inverted'"},
    {"UnlockPackage", UnlockPackage, "( package, [ren] ) = ( bUnlocked ) 'Activates an unlock package'"},
    {"DoesUnlockPackageExist", DoesUnlockPackageExist, "( package, [ren] ) = ( bExists ) 'Whether the unlock table has the package'"},
    {"GetUnlockPackageCurActivationCount", GetUnlockPackageCurActivationCount, "( package, [ren] ) = ( count ) 'How often the package was activated'"},
    {"GetUnlockPackageMaxActivationCount", GetUnlockPackageMaxActivationCount, "( package ) = ( count ) 'How often the package may be activated'"},
    {"IsUnlockPackagePrereq", IsUnlockPackagePrereq, "( package, [ren] ) = ( bMet ) 'Whether the package's prerequisites are active'"},
    {"GetUnlockPackageComboCost", GetUnlockPackageComboCost, "( package, [ren] ) = ( cost ) 'Combo spheres the package costs'"},
    {"GetUnlockPackageVurorCost", GetUnlockPackageVurorCost, "( package, [ren] ) = ( cost ) 'Vazid spheres the package costs'"},
    {"GetUnlockPackageTalentCost", GetUnlockPackageTalentCost, "( package, [ren] ) = ( cost ) 'Talent spheres the package costs'"},
    {"GetUnlockPackageLocalizedTitle", GetUnlockPackageLocalizedTitle, "( package, [ren] ) = ( sTitle ) 'The package's title'"},
    {"GetUnlockPackageLocalizedDesc", GetUnlockPackageLocalizedDesc, "( package, [ren] ) = ( sDesc ) 'The package's description'"},
    {"GetUnlockPackageCatagoryFlags", GetUnlockPackageCatagoryFlags, "( package ) = ( flags ) 'The package's category flags'"},
    {"GetNumUnlockPackages", GetNumUnlockPackages, "( flags, [ren] ) = ( count ) 'Packages with all the flags'"},
    {"GetUnlockPackageInfoList", GetUnlockPackageInfoList, "( unused, flags, [ren] ) = ( { { handle, bPrereq, flags, maxCount, comboCost, vurorCost, talentCost, nil, sTitle, sDesc, sPassword } } ) 'The packages with all the flags'"},
    {"UnlockAllPackages", UnlockAllPackages, "( [ren] ) = nil 'Runs every package'"},
    {"RelockAllPackages", RelockAllPackages, "( [ren] ) = nil 'Relocks every package'"},
    {"UnlockAllInCategory", UnlockAllInCategory, "( [ren] ) = nil 'Runs every combo package'"},
    {"RelockAllInCategory", RelockAllInCategory, "( [ren] ) = nil 'Relocks every combo package'"},
    {"UnlockPackageRank", UnlockPackageRank, "( group, rank, [ren] ) = ( bUnlocked ) 'Activates the group's package of that rank'"},
    {"IsUnlockPackagePrereqForRank", IsUnlockPackagePrereqForRank, "( group, rank, [ren] ) = ( bMet ) 'Whether the rank's prerequisites are active'"},
    {"GetUnlockPackageHandleForRank", GetUnlockPackageHandleForRank, "( group, rank, [ren] ) = ( handle ) 'The package of that rank'"},
    {"GetUnlockPackageCurRank", GetUnlockPackageActiveRank, "( group, [ren] ) = ( rank ) 'The highest active rank of the group'"},
    {"GetUnlockPackageCurRank", GetUnlockPackageCurRank, "( group, [ren] ) = ( rank ) 'The highest rank the unlock table gives the group'"},
    {"UnlockDataBankEntry", UnlockDataBankEntry, "( entry, ren ) = ( bDone ) 'Unlocks a data-bank entry and marks it new'"},
    {"ProcessEndOfLevelResults", ProcessEndOfLevelResults, "() = nil 'The end-of-level awards of the current level'"},
    {"SetSecondaryObjectiveStatus", SetSecondaryObjectiveStatus, "( objective, bComplete ) = ( result ) '0 error in setting, 1 objective not already completed (set), 2 objective already completed (not set)'"},
    {"StartSinglePlayerGame", StartSinglePlayerGame, "( profile, slot ) = ( result ) '1 when the game started from the slot'"},
    {"CommitSinglePlayerGameProgress", CommitSinglePlayerGameProgress, "( profile, slot ) = ( result ) '1 when the progress went into slot 0 to 7'"},
    {"LoadMasterData", LoadMasterData, "() = ( result ) '1 when loading started'"},
    {"SaveGameSetBits", SaveGameSetBits, "( offset, bits ) = ( bits ) 'Sets bits of a save-data header byte (0 to 207)'"},
    {"SaveGameClrBits", SaveGameClrBits, "( offset, bits ) = ( bits ) 'Clears bits of a save-data header byte (0 to 207)'"},
    {"TrackSpeciaCaseKills", TrackSpeciaCaseKills, "( kind ) = nil 'Counts a Velkfighters or ExplodableObjects kill'"},
};

} // namespace
} // namespace GameProgression

void AddGameProgressionFunctions() { GameScript::AddFunctions("game", GameProgression::kFunctions); }

} // namespace Morvek

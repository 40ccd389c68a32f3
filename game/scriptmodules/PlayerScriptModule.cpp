// Script module "player": the player character's invincibility, simulated
// inputs, abilities, spawn-point teleports, rank profiles, grip, vazid
// points and level, tutorial flags, lock permissions, the melee weapon in
// cinematics, power icons and level unlocks. The engine's host makes the
// table with its own functions; this adds the game's.
#include "game/scriptmodules/GameScriptModules.h"
#include "game/scriptmodules/GameScriptSupport.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/components/ComponentLookups.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerComp.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameMeter.h"
#include "game/powers/AbilityRef.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

namespace Morvek {
namespace PlayerModule {
namespace {

using namespace GameScript;
using MorvekLua::ToRenID;

constexpr uint32_t kInvincibleFlags = kMeterLockDecrease | 0x20;   // invincible unless the meter is also invulnerable
constexpr int kGripSlotReleased = 1;
constexpr int kMaxWeapons = 6;

// Input events the player's controls answer as they answer the buttons.
constexpr int kEventDash = 24;
constexpr int kEventVurorPush = 33;
constexpr int kEventVurorPushCharge = 34;
constexpr int kEventVurorPushRelease = 35;
constexpr int kEventVurorLightning = 36;
constexpr int kEventVurorRepulse = 65;
constexpr int kEventJump = 17;
constexpr int kEventGlaiveSwing = 21;
constexpr int kEventGlaiveThrow = 27;

// Argument 1 as a player number (0 unless it is a number) and that player's Ren.
RenID PlayerRen(lua_State* L)
{
    const int index = ToOptInt(L, 1);
    return gpPlayerManager ? gpPlayerManager->GetPlayerRen(index) : kNoRen;
}
PlayerDravn* PlayerOf(lua_State* L) { return GetPlayerDravn(PlayerRen(L)); }
PlayerDravnPersistance* RecordOf(lua_State* L)
{
    PlayerDravn* player = PlayerOf(L);
    return player ? player->Persistance() : nullptr;
}

void SetEventOfPlayer(lua_State* L, int event)
{
    if (EventComp* events = EventsOf(PlayerRen(L)))
        events->SetState(event, true);
}

int IsPlayer(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    lua_pushboolean(L, gpPlayerManager && ren != 0 && gpPlayerManager->GetPlayerComp(ren) != nullptr);
    return 1;
}

int GetSyncedWithID(lua_State* L)
{
    const FinishingMoveComp* comp = gpFinishingMoveManager ? gpFinishingMoveManager->GetFinishingMoveComp(ToRenID(L, 1)) : nullptr;
    MorvekLua::lua_pushrenid(L, comp ? comp->partner : kNoRen);
    return 1;
}

int IsInvincible(lua_State* L)
{
    const GameComp* game = FindGameComp(PlayerRen(L));
    lua_pushboolean(L, game && (game->health.flags & kInvincibleFlags) == kMeterLockDecrease);
    return 1;
}

int SetInvincible(lua_State* L)
{
    if (GameComp* game = FindGameComp(PlayerRen(L))) {
        if (ToBool(L, 2))
            game->health.flags |= kMeterLockDecrease;
        else
            game->health.flags &= ~kMeterLockDecrease;
    }
    return 0;
}

// What the character's physics finds it standing on.
int SupportedBy(lua_State* L)
{
    const PhysicsComp* physics = PhysicsOf(ToRenID(L, 1));
    uint32_t under = kNoRen;
    if (physics && physics->HasCharacter())
        physics->IsSupported(nullptr, &under, nullptr, nullptr);
    MorvekLua::lua_pushrenid(L, under);
    return 1;
}

int Dash(lua_State* L) { return SetEventOfPlayer(L, kEventDash), 0; }
int VurorPush(lua_State* L) { return SetEventOfPlayer(L, kEventVurorPush), 0; }
int VurorLightning(lua_State* L) { return SetEventOfPlayer(L, kEventVurorLightning), 0; }
int VurorRepulse(lua_State* L) { return SetEventOfPlayer(L, kEventVurorRepulse), 0; }
int VurorPushCharge(lua_State* L) { return SetEventOfPlayer(L, kEventVurorPushCharge), 0; }
int Jump(lua_State* L) { return SetEventOfPlayer(L, kEventJump), 0; }
int GlaiveSwing(lua_State* L) { return SetEventOfPlayer(L, kEventGlaiveSwing), 0; }
int GlaiveThrow(lua_State* L) { return SetEventOfPlayer(L, kEventGlaiveThrow), 0; }

int VurorPushRelease(lua_State* L)
{
    if (EventComp* events = EventsOf(PlayerRen(L))) {
        events->SetState(kEventVurorPushCharge, false);
        events->SetState(kEventVurorPushRelease, true);
    }
    return 0;
}

int ExecuteAbilityFunction(lua_State* L)
{
    const RenID ren = PlayerRen(L);
    const char* group = luaL_checkstring(L, 2);
    const char* name = luaL_checkstring(L, 3);
    AbilityAssetKey ability;
    AbilityRef::SetInGroup(ability, AssetCatalog::AssetNameCrc(group, false), name);
    AbilityData data;
    const QuorvaneServices& services = GetQuorvaneServices();
    if (ren != 0 && !ability.IsEmpty() && services.executeAbility)
        services.executeAbility(ren, ability, data, false, false);
    return 0;
}

int ExecuteVurorRepulseRelease0(lua_State* L)
{
    // The repulse's projectile takes its speed and range from the linked
    // ability's definition, which has no readable range yet: refused aloud.
    luaL_checkstring(L, 2);
    luaL_checkstring(L, 3);
    MorvekLua::Log(0, "player.ExecuteVurorRepulseRelease0: ability ranges are not readable yet; nothing launched");
    return 0;
}

void Teleport(lua_State* L, int delta)
{
    if (PlayerComp* comp = gpPlayerManager ? gpPlayerManager->GetPlayerComp(PlayerRen(L)) : nullptr)
        comp->StepSpawnPoint(delta);
}
int TeleportNext(lua_State* L) { return Teleport(L, +1), 0; }
int TeleportPrev(lua_State* L) { return Teleport(L, -1), 0; }

int LoadRankProfile(lua_State* L)
{
    const uint32_t key = lua_isstring(L, 2) ? AssetCatalog::AssetNameCrc(lua_tostring(L, 2), false) : 0;
    if (PlayerDravnPersistance* record = RecordOf(L))
        record->LoadRankProfile(key);
    return 0;
}

int StopVurorGrip(lua_State* L)
{
    if (VurorGripComp* grip = gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(PlayerRen(L)) : nullptr)
        grip->ReleaseAll();
    return 0;
}

int IsGrippingObject(lua_State* L)
{
    const RenID object = ToRenID(L, 2);
    VurorGripComp* grip = gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(PlayerRen(L)) : nullptr;
    const int slot = grip && object != 0 ? grip->FindGrippedSlot(object) : -1;
    const VurorGripParams* params = slot >= 0 ? grip->Slot(slot) : nullptr;
    lua_pushboolean(L, params && params->ren != 0 && params->state != kGripSlotReleased);
    return 1;
}

int GetVurorPoints(lua_State* L)
{
    const PlayerDravnPersistance* record = RecordOf(L);
    if (record == nullptr)
        return lua_pushnil(L), 1;
    lua_pushnumber(L, record->Data().mVurorPoints);
    return 1;
}

int GetVurorPointsForNextLevel(lua_State* L)
{
    const PlayerDravnPersistance* record = RecordOf(L);
    if (record == nullptr)
        return lua_pushnil(L), 1;
    lua_pushnumber(L, PlayerDravnPersistance::GetVurorPointsForLevel(record->GetLevel()));
    return 1;
}

int GetLevel(lua_State* L)
{
    const PlayerDravnPersistance* record = RecordOf(L);
    if (record == nullptr)
        return lua_pushnil(L), 1;
    lua_pushnumber(L, record->GetLevel());
    return 1;
}

int GetTutorialStatus(lua_State* L)
{
    const PlayerDravnPersistance* record = RecordOf(L);
    if (record == nullptr)
        return lua_pushnil(L), 1;
    lua_pushnumber(L, record->GetTutorialStatus(uint32_t(ToOptInt(L, 2))) ? 1 : 0);
    return 1;
}

int SetTutorialStatus(lua_State* L)
{
    if (PlayerDravnPersistance* record = RecordOf(L))
        record->SetTutorialStatus(uint32_t(ToOptInt(L, 2)), ToBool(L, 3));
    return 0;
}

int SetGlaiveLocksAvailable(lua_State* L)
{
    if (PlayerDravn* player = PlayerOf(L))
        player->mGlaiveLocksAvailable = ToBool(L, 2);
    return 0;
}

int SetVurorLocksAvailable(lua_State* L)
{
    if (PlayerDravn* player = PlayerOf(L))
        player->mVurorLocksAvailable = ToBool(L, 2);
    return 0;
}

// The weapon a cinematic function works on: without a name the Ren's active
// melee weapon; with one the AI's melee weapon of that name.
MeleeWeaponComp* SelectWeapon(RenID ren, lua_State* L, int nameIndex)
{
    if (gpMeleeWeaponManager == nullptr || ren == 0)
        return nullptr;
    if (!lua_isstring(L, nameIndex))
        return gpMeleeWeaponManager->GetActiveMeleeWeapon(ren);
    const uint32_t name = NameCrc(lua_tostring(L, nameIndex));
    MeleeWeaponComp* weapons[kMaxWeapons] = {};
    const int count = gpAIManager && gpAIManager->HasAIComp(ren) ? gpMeleeWeaponManager->GetMeleeWeapons(ren, weapons, kMaxWeapons) : 0;
    for (int i = 0; i < count; ++i)
        if (weapons[i] && NameCrc(RenNameForTrace(weapons[i]->weapon)) == name)
            return weapons[i];
    return nullptr;
}

int CinematicGlaiveStart(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const bool extended = ToBool(L, 2);
    const uint32_t look = lua_isstring(L, 3) ? AssetCatalog::AssetNameCrc(lua_tostring(L, 3), false) : 0;
    if (MeleeWeaponComp* weapon = SelectWeapon(ren, L, 4))
        weapon->StartCinematicUse(look, extended);
    return 0;
}

int CinematicGlaiveExtend(lua_State* L)
{
    if (MeleeWeaponComp* weapon = SelectWeapon(ToRenID(L, 1), L, 2))
        weapon->ExtendBlade();
    return 0;
}

int CinematicGlaiveRetract(lua_State* L)
{
    if (MeleeWeaponComp* weapon = SelectWeapon(ToRenID(L, 1), L, 2))
        weapon->RetractBlade();
    return 0;
}

int CinematicGlaiveEnd(lua_State* L)
{
    if (MeleeWeaponComp* weapon = SelectWeapon(ToRenID(L, 1), L, 2))
        weapon->EndCinematicUse();
    return 0;
}

int CinematicGlaiveEndAll(lua_State* L)
{
    (void)L;
    if (gpMeleeWeaponManager && gpAIManager) {
        SortedCompPtrIterator<AIComp> it;
        for (AIComp* ai = gpAIManager->GetFirstAIComp(it); ai; ai = gpAIManager->GetNextAIComp(it)) {
            MeleeWeaponComp* weapons[kMaxWeapons] = {};
            const int count = gpMeleeWeaponManager->GetMeleeWeapons(ai->renID, weapons, kMaxWeapons);
            for (int i = 0; i < count; ++i)
                if (weapons[i])
                    weapons[i]->EndCinematicUse();
        }
    }
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen;
    const RenID held = PlayerHeldWeapon(player);
    if (MeleeWeaponComp* weapon = held && gpMeleeWeaponManager ? gpMeleeWeaponManager->GetMeleeWeaponComp(held) : nullptr)
        weapon->EndCinematicUse();
    if (PlayerDravn* dravn = GetPlayerDravn(player))
        dravn->SetCinematicStyle(0);
    return 0;
}

int CinematicStyle(lua_State* L, uint8_t style)
{
    if (PlayerDravn* player = GetPlayerDravn(ToRenID(L, 1))) {
        player->SetCinematicStyle(0);
        player->SetCinematicStyle(style);
    }
    return 0;
}
int CinematicStyleCombat(lua_State* L) { return CinematicStyle(L, 1); }
int CinematicStyleNeutral(lua_State* L) { return CinematicStyle(L, 1); }
int CinematicStyleClear(lua_State* L) { return CinematicStyle(L, 0); }

int SetUpwardVelocity(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const float speed = float(luaL_checknumber(L, 2));
    if (PlayerDravn* player = GetPlayerDravn(ren))
        player->SetUpwardVelocity(speed);
    return 0;
}

int SetMiniGameStickPosition(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const float x = float(luaL_checknumber(L, 2));
    const float y = float(luaL_checknumber(L, 3));
    if (PlayerDravn* player = GetPlayerDravn(ren)) {
        player->mMiniGameStick[0] = x;
        player->mMiniGameStick[1] = y;
    }
    return 0;
}

int DisableAdvancedPowerIcon(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint8_t bits = uint8_t(MorvekLua::CheckLuaIntegerIn(L, 2, 0, 0xFF));
    if (PlayerDravn* player = GetPlayerDravn(ren)) {
        if (ToBool(L, 3))
            player->mDisabledPowerIcons |= bits;
        else
            player->mDisabledPowerIcons &= uint8_t(~bits);
    }
    return 0;
}

int ResetAdvancedPowerIcons(lua_State* L)
{
    if (PlayerDravn* player = GetPlayerDravn(ToRenID(L, 1)))
        player->mDisabledPowerIcons = 0;
    return 0;
}

int IsLevelUnlocked(lua_State* L)
{
    const uint32_t index = MorvekLua::CheckLuaUint32(L, 1);
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen;
    const PlayerDravnPersistance* record =
        gpPlayerDravnPersistanceManager && player ? gpPlayerDravnPersistanceManager->FindByRen(player) : nullptr;
    lua_pushboolean(L, record && record->IsLevelUnlocked(index));
    return 1;
}

constexpr Function kFunctions[] = {
    {"IsPlayer", IsPlayer, "( ren ) = ( bool ) 'True for the player character'"},
    {"GetSyncedWithID", GetSyncedWithID, "( ren ) = ( ren ) 'The partner of a finishing move'"},
    {"IsInvincible", IsInvincible, "( playerNumber = 0 ) = ( bool ) 'The player takes no damage'"},
    {"SetInvincible", SetInvincible, "( playerNumber = 0, bInvincible ) = nil 'Makes the player invincible or not'"},
    {"SupportedBy", SupportedBy, "( ren ) = ( ren ) 'The physics Ren the character stands on'"},
    {"Dash", Dash, "( playerNumber = 0 ) = nil 'Presses dash for the player'"},
    {"VurorPush", VurorPush, "( playerNumber = 0 ) = nil 'Presses push for the player'"},
    {"VurorLightning", VurorLightning, "( playerNumber = 0 ) = nil 'Presses lightning for the player'"},
    {"VurorRepulse", VurorRepulse, "( playerNumber = 0 ) = nil 'Presses repulse for the player'"},
    {"VurorPushCharge", VurorPushCharge, "( playerNumber = 0 ) = nil 'Holds push for the player'"},
    {"VurorPushRelease", VurorPushRelease, "( playerNumber = 0 ) = nil 'Lets a held push go'"},
    {"Jump", Jump, "( playerNumber = 0 ) = nil 'Presses jump for the player'"},
    {"GlaiveSwing", GlaiveSwing, "( playerNumber = 0 ) = nil 'Swings the player's glaive'"},
    {"GlaiveThrow", GlaiveThrow, "( playerNumber = 0 ) = nil 'Throws the player's glaive'"},
    {"ExecuteAbilityFunction", ExecuteAbilityFunction, "( playerNumber = 0, sGroup, sName ) = nil 'Executes a group's ability from the player'"},
    {"ExecuteVurorRepulseRelease0", ExecuteVurorRepulseRelease0, "( playerNumber = 0, sGroup, sName ) = nil 'Launches the repulse of the ability's linked ability'"},
    {"TeleportNext", TeleportNext, "( playerNumber = 0 ) = nil 'Moves the player to the next spawn point'"},
    {"TeleportPrev", TeleportPrev, "( playerNumber = 0 ) = nil 'Moves the player to the previous spawn point'"},
    {"LoadRankProfile", LoadRankProfile, "( playerNumber = 0, sRankProfile ) = nil 'Applies a rank profile to the player's progression'"},
    {"StopVurorGrip", StopVurorGrip, "( playerNumber = 0 ) = nil 'Lets go of everything the player grips'"},
    {"IsGrippingObject", IsGrippingObject, "( playerNumber = 0, object ) = ( bool ) 'The player grips the object'"},
    {"GetVurorPointsForNextLevel", GetVurorPointsForNextLevel, "( playerNumber = 0 ) = ( points ) 'Vazid points the next level needs'"},
    {"GetVurorPoints", GetVurorPoints, "( playerNumber = 0 ) = ( points ) 'The player's vazid points'"},
    {"GetLevel", GetLevel, "( playerNumber = 0 ) = ( level ) 'The player's level'"},
    {"GetTutorialStatus", GetTutorialStatus, "( playerNumber = 0, bits ) = ( 0 or 1 ) 'The tutorial bits are set'"},
    {"SetTutorialStatus", SetTutorialStatus, "( playerNumber = 0, bits, bSet ) = nil 'Sets or clears tutorial bits'"},
    {"SetGlaiveLocksAvailable", SetGlaiveLocksAvailable, "( playerNumber = 0, bAvailable ) = nil 'Allows glaive locks'"},
    {"SetVurorLocksAvailable", SetVurorLocksAvailable, "( playerNumber = 0, bAvailable ) = nil 'Allows vazid locks'"},
    {"CinematicGlaiveStart", CinematicGlaiveStart, "( ren, bExtended, [sWeaponAsset], [sWeaponName] ) = nil 'Hands the glaive to a cinematic'"},
    {"CinematicGlaiveExtend", CinematicGlaiveExtend, "( ren, [sWeaponName] ) = nil 'Extends the cinematic glaive'"},
    {"CinematicGlaiveRetract", CinematicGlaiveRetract, "( ren, [sWeaponName] ) = nil 'Retracts the cinematic glaive'"},
    {"CinematicGlaiveEnd", CinematicGlaiveEnd, "( ren, [sWeaponName] ) = nil 'Takes the glaive back from a cinematic'"},
    {"CinematicGlaiveEndAll", CinematicGlaiveEndAll, "( ) = nil 'Takes every glaive back from cinematics'"},
    {"CinematicStyleCombat", CinematicStyleCombat, "( ren ) = nil 'The player moves in the combat style'"},
    {"CinematicStyleNeutral", CinematicStyleNeutral, "( ren ) = nil 'The player moves in the neutral style'"},
    {"CinematicStyleClear", CinematicStyleClear, "( ren ) = nil 'The player moves as it will'"},
    {"SetUpwardVelocity", SetUpwardVelocity, "( ren, velocity ) = nil 'The player's upward speed'"},
    {"SetMiniGameStickPosition", SetMiniGameStickPosition, "( ren, x, y ) = nil 'The stick of the running mini-game'"},
    {"DisableAdvancedPowerIcon", DisableAdvancedPowerIcon, "( ren, bits, bDisable ) = nil 'Hides or shows power icons'"},
    {"ResetAdvancedPowerIcons", ResetAdvancedPowerIcons, "( ren ) = nil 'Shows every power icon'"},
    {"IsLevelUnlocked", IsLevelUnlocked, "( levelIndex ) = ( bool ) 'Player 0 has unlocked the level'"},
};

constexpr MorvekLua::IntegerConstant kTutorial[] = {
    {1, "TutorialNavigation", nullptr}, {2, "TutorialCamera", nullptr}, {4, "TutorialGlaiveAttack", nullptr},
    {4, "TutorialVurorPush", nullptr}, {8, "TutorialTargetFacing", nullptr}, {16, "TutorialVurorGrip", nullptr},
    {32, "TutorialDoubleJump", nullptr}, {64, "TutorialDash", nullptr}, {128, "TutorialGlaiveCustomization", nullptr},
    {256, "TutorialVurorGripMinigame", nullptr}, {512, "TutorialGlaiveLock", nullptr},
    {1024, "TutorialLevelling", nullptr}, {2048, "TutorialVurorPoints", nullptr}, {4096, "TutorialLumicubes", nullptr},
    {8192, "TutorialBlocking", nullptr}, {16384, "TutorialCombos", nullptr}, {32768, "TutorialTargetLock", nullptr},
    {65536, "TutorialVurorEnergeManage", nullptr}, {131072, "TutorialMiniMap", nullptr},
    {262144, "TutorialContextualVurorPower", nullptr}, {524288, "TutorialVurorLock", nullptr},
    {1048576, "TutorialVurorLightning", nullptr}, {2097152, "TutorialMinigame", nullptr},
    {4194304, "TutorialVurorRepulse", nullptr}, {0, nullptr, nullptr},
};

constexpr MorvekLua::IntegerConstant kAdvancedIcons[] = {
    {1, "kRepulse", nullptr}, {2, "kGlaiveThrow", nullptr}, {4, "kLightningShield", nullptr}, {0, nullptr, nullptr},
};

} // namespace
} // namespace PlayerModule

void RegisterPlayerScriptModule()
{
    using namespace PlayerModule;
    AddFunctions("player", kFunctions);
    MorvekLua::AddIntegerConstantList("player", "Tutorial", kTutorial);
    MorvekLua::AddIntegerConstantList("player", "advancedIcons", kAdvancedIcons);
}

} // namespace Morvek

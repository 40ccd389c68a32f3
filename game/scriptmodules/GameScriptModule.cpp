// Script module "game": damage, healing, kills and health, abilities, grip
// queries, vazid energy, melee-weapon windows and collision boxes,
// objective markers, finishing moves, checkpoints and a few engine flags.
// The engine's script host makes the empty table; this fills it.
#include "game/scriptmodules/GameScriptModules.h"
#include "game/scriptmodules/GameScriptSupport.h"

#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterDamageCollisionListener.h"
#include "game/components/CharacterManager.h"
#include "game/components/CheckpointManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/ObjectiveManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerNames.h"
#include "game/player/PlayerDravn.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "game/powers/AbilityRef.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cmath>

namespace Morvek {
namespace GameModule {
namespace {

using namespace GameScript;
using MorvekLua::ToRenID;

constexpr int kNumDamageTypes = 34;   // DAMAGETYPE_MAX; 35 names with it
constexpr float kMinDirectionLength = 1.1920929e-7f;
constexpr uint16_t kDamageHeal = 17;
constexpr int kGripSlotDropped = 7;
constexpr uint32_t kZeroGDropEvent = 388541555u;
constexpr int kFinishingPushKind = 2;
constexpr char kFinishingPushGroup[] = "Plenk/runtime/abilities/VurorPowers/VurorPush.abilitygroup.xml";
constexpr char kFinishingPushEntry[] = "Vazid Push";
constexpr int kMaxWeapons = 6;
constexpr uint32_t kWeaponAttachedFlag = 0x10;
constexpr uint32_t kHeldBodyTypeFlag = 0x8000;

bool IsDamageType(int type) { return type >= 0 && type <= kNumDamageTypes; }

// --- damage and health -------------------------------------------------------

int SetLastCheckpoint(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (IsLiveRen(ren) && gpCheckpointManager)
        gpCheckpointManager->SetLastCheckpoint(ren);
    return 0;
}

int DoDamage(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID attacker = ToRenID(L, 2);
    const float amount = float(luaL_checknumber(L, 3));
    const uint16_t type = lua_isnumber(L, 4) ? uint16_t(MorvekLua::CheckLuaIntegerIn(L, 4, 0, 0xFFFF)) : 0;
    bool noDirection = true, credit = false;
    GetOptionalBoolArg(L, 5, &noDirection, true);
    GetOptionalBoolArg(L, 6, &credit, false);
    GameComp* game = FindGameComp(ren);
    if (game == nullptr)
        return 0;
    GameDamage damage;
    const RenID recent = SocialGetTheMostRecentAttackerOf(ren, attacker);
    damage.attacker = recent != 0 ? recent : attacker;
    damage.source = attacker;
    damage.amount = amount;
    damage.SetDamageType(type);
    VintraMath::Vec4 direction(0.0f, 1.0f, 0.0f, 0.0f);
    VintraMath::Vec4 victimAt, attackerAt;
    if (!noDirection && attacker != ren && IsLiveRen(attacker) && GetRenPosition(ren, victimAt) &&
        GetRenPosition(attacker, attackerAt)) {
        const float dx = victimAt.x - attackerAt.x, dy = victimAt.y - attackerAt.y, dz = victimAt.z - attackerAt.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length > kMinDirectionLength)
            direction = VintraMath::Vec4(dx / length, dy / length, dz / length, 0.0f);
    }
    VintraMath::Vec4 hit;
    RenGetAimPosition(RenGetRecord(ren), hit, nullptr, nullptr);
    damage.SetHitInfoFromDirection(hit, direction, ren);
    lua_pushnumber(L, game->TakeDamage(damage, credit));
    return 1;
}

int RadialDamage(lua_State* L, bool excludeSelf)
{
    const RenID attacker = ToRenID(L, 3);
    if (!IsLiveRen(attacker))
        return 0;
    const VintraMath::Vec4 centre = ReadVec4(L, 1);
    const float radius = float(luaL_checknumber(L, 2));
    const float amount = float(luaL_checknumber(L, 4));
    if (!lua_isnumber(L, 5))
        return 0;
    const int type = MorvekLua::CheckLuaInt32(L, 5);
    if (!IsDamageType(type) || gpGameManager == nullptr)
        return 0;
    gpGameManager->DoRadialDamage(centre, radius, attacker, amount, uint16_t(type), excludeSelf);
    return 0;
}

int DoRadialDamage(lua_State* L) { return RadialDamage(L, false); }
int DoRadialDamageExcludeSelf(lua_State* L) { return RadialDamage(L, true); }

int Heal(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID healer = ToRenID(L, 2);
    const float amount = float(luaL_checknumber(L, 3));
    GameComp* game = FindGameComp(ren);
    if (game == nullptr)
        return 0;
    GameDamage heal;
    heal.attacker = healer;
    heal.amount = amount;
    heal.SetDamageType(kDamageHeal);
    lua_pushnumber(L, game->AddHealth(heal));
    return 1;
}

int GetNumDamageTypes(lua_State* L)
{
    lua_pushnumber(L, kNumDamageTypes);
    return 1;
}

int Kill(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID attacker = ToRenID(L, 2);
    if (GameQuorvaneComp* game = FindGameQuorvaneComp(ren))
        game->Kill(attacker);
    return 0;
}

int FallToDeath(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID volume = ToRenID(L, 2);
    if (GameQuorvaneComp* game = FindGameQuorvaneComp(ren))
        game->FallToDeath(volume);
    return 0;
}

int EnableBodyCollisionDamage(lua_State* L)
{
    const GameQuorvaneComp* game = FindGameQuorvaneComp(ToRenID(L, 1));
    if (game && game->bodyDamageListener)
        game->bodyDamageListener->SetEnabled(ToBool(L, 2));
    return 0;
}

// A meter's value or maximum; 0 without the meter.
int PushMeter(lua_State* L, const GameMeter* meter, float (GameMeter::*read)() const)
{
    lua_pushnumber(L, meter ? (meter->*read)() : 0.0f);
    return 1;
}

const GameMeter* HealthOf(lua_State* L)
{
    const GameComp* game = FindGameComp(ToRenID(L, 1));
    return game ? &game->health : nullptr;
}

const GameMeter* EnergyOf(lua_State* L)
{
    const CharacterComp* character = FindCharacterComp(ToRenID(L, 1));
    return character ? &character->energy : nullptr;
}

int GetHealth(lua_State* L) { return PushMeter(L, HealthOf(L), &GameMeter::GetValue); }
int GetMaxHealth(lua_State* L) { return PushMeter(L, HealthOf(L), &GameMeter::GetMax); }

int GetHealthFraction(lua_State* L)
{
    const GameComp* game = FindGameComp(ToRenID(L, 1));
    // A meter without a maximum has no fraction to give.
    lua_pushnumber(L, game && game->health.GetMax() > 0.0f ? game->health.GetFraction() : 0.0f);
    return 1;
}

int OverrideHealth(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const float value = float(luaL_checknumber(L, 2));
    if (GameComp* game = FindGameComp(ren))
        game->SetHealth(value);
    return 0;
}

int SetMaxHealth(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const float value = float(luaL_checknumber(L, 2));
    if (GameComp* game = FindGameComp(ren))
        game->SetMaxHealth(value);
    return 0;
}

int IsDead(lua_State* L)
{
    const GameComp* game = FindGameComp(ToRenID(L, 1));
    lua_pushboolean(L, game == nullptr || game->health.GetValue() <= 0.0f);
    return 1;
}

int GetLastAttackerID(lua_State* L)
{
    const GameComp* game = FindGameComp(ToRenID(L, 1));
    MorvekLua::lua_pushrenid(L, game ? game->LastDamage().attacker : 0);
    return 1;
}

int EnableGameComp(lua_State* L)
{
    if (GameComp* game = FindGameComp(ToRenID(L, 1)))
        game->thinking = 1;
    return 0;
}

int DisableGameComp(lua_State* L)
{
    if (GameComp* game = FindGameComp(ToRenID(L, 1)))
        game->thinking = 0;
    return 0;
}

// --- abilities -----------------------------------------------------------------

void Execute(RenID ren, const AbilityAssetKey& ability, AbilityData& data)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (ren != 0 && !ability.IsEmpty() && services.executeAbility)
        services.executeAbility(ren, ability, data, false, false);
}

int ExecuteAbility(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const char* path = luaL_checkstring(L, 2);
    AbilityAssetKey ability;
    AbilityRef::Set(ability, AssetCatalog::AssetNameCrc(path, false));
    AbilityData data;
    Execute(ren, ability, data);
    return 0;
}

int ExecuteAbilityGroup(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const char* group = luaL_checkstring(L, 2);
    const char* name = luaL_checkstring(L, 3);
    const RenID target = ToRenID(L, 4);
    AbilityAssetKey ability;
    AbilityRef::SetInGroup(ability, AssetCatalog::AssetNameCrc(group, false), name);
    AbilityData data;
    data.target = target;
    Execute(ren, ability, data);
    return 0;
}

int ExecuteAbilityGroupOnObject(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID object = ToRenID(L, 2);
    const char* group = luaL_checkstring(L, 3);
    const char* name = luaL_checkstring(L, 4);
    AbilityAssetKey ability;
    AbilityRef::SetInGroup(ability, AssetCatalog::AssetNameCrc(group, false), name);
    AbilityData data;
    data.secondaryTarget = object;
    Execute(ren, ability, data);
    return 0;
}

// --- grip and energy -------------------------------------------------------------

int ReplaceGripped(lua_State* L)
{
    const RenID oldRen = ToRenID(L, 1);
    const RenID newRen = ToRenID(L, 2);
    VurorGripComp* gripper = gpVurorGripManager && oldRen != 0 ? gpVurorGripManager->FindGripperOf(oldRen) : nullptr;
    lua_pushboolean(L, gripper != nullptr && gripper->ReplaceSlotRen(newRen, gripper->FindGrippedSlot(oldRen)));
    return 1;
}

int GetGripper(lua_State* L)
{
    const CharacterComp* character = FindCharacterComp(ToRenID(L, 1));
    MorvekLua::lua_pushrenid(L, character ? character->gripper : 0);
    return 1;
}

int GetGripperToDropRen(lua_State* L)
{
    const RenID gripperRen = ToRenID(L, 1);
    const RenID ren = ToRenID(L, 2);
    VurorGripComp* grip = gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(gripperRen) : nullptr;
    const int slot = grip && ren != 0 ? grip->FindGrippedSlot(ren) : -1;
    if (slot >= 0)
        grip->ChangeSlotState(slot, kGripSlotDropped);
    lua_pushboolean(L, slot >= 0);
    return 1;
}

int IsGripped(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    lua_pushboolean(L, gpVurorGripManager && ren != 0 && gpVurorGripManager->FindGripperOf(ren) != nullptr);
    return 1;
}

// The zero-g grip has no table of grippers yet: nobody holds a Ren that way.
int GetZeroGGripper(lua_State* L)
{
    MorvekLua::lua_pushrenid(L, 0);
    return 1;
}

int GetZeroGGripperToDropRen(lua_State* L)
{
    const RenID gripper = ToRenID(L, 1);
    if (gpAIManager && gripper != 0)
        gpAIManager->HandleBrainEvent(gripper, kZeroGDropEvent);
    lua_pushboolean(L, false);
    return 1;
}

int IsZeroGGripped(lua_State* L)
{
    lua_pushboolean(L, false);
    return 1;
}

int GetEnergy(lua_State* L) { return PushMeter(L, EnergyOf(L), &GameMeter::GetValue); }
int GetEnergyMax(lua_State* L) { return PushMeter(L, EnergyOf(L), &GameMeter::GetMax); }

int ResetPlayerMovementVelocity(lua_State* L)
{
    if (PlayerDravn* player = GetPlayerDravn(ToRenID(L, 1)))
        player->ResetMovementVelocity();
    return 0;
}

int OverrideLocomotionMaxSpeed(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const float speed = float(luaL_checknumber(L, 2));
    if (CharacterComp* character = FindCharacterComp(ren))
        character->OverrideLocomotionMaxSpeed(speed);
    return 0;
}

// --- melee weapons -------------------------------------------------------------------

int GetMeleeWeaponCollisionBox(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const int box = MorvekLua::CheckLuaInt32(L, 2);
    if (box < 1 || box > MeleeWeaponComp::kTraceCount)
        return 0;
    MeleeWeaponComp* weapon = gpMeleeWeaponManager ? gpMeleeWeaponManager->GetActiveMeleeWeapon(ren) : nullptr;
    if (weapon == nullptr)
        return 0;
    const MeleeWeaponComp::BladeTrace& trace = weapon->traces[box - 1];
    lua_createtable(L, 0, 3);
    const int table = lua_gettop(L);
    MorvekLua::PushLuaBool(L, "deadly", weapon->IsTraceActive(box - 1), table);
    lua_pushstring(L, "matrix");
    MorvekLua::PushMatrixUserdata(L, &trace.pose.m[0][0]);
    lua_rawset(L, table);
    lua_pushstring(L, "extents");
    PushVec4(L, trace.extents);
    lua_rawset(L, table);
    return 1;
}

// Opens or closes a weapon window: the counted signal, then each weapon.
// The script gets its own last argument back.
int WeaponWindow(lua_State* L, int signal, bool open)
{
    const RenID ren = ToRenID(L, 1);
    EventComp* events = EventsOf(ren);
    if (events == nullptr)
        return lua_gettop(L) > 0 ? 1 : 0;
    events->SetCountedFlag(signal, open);
    MeleeWeaponComp* weapons[kMaxWeapons] = {};
    const int count = gpMeleeWeaponManager ? gpMeleeWeaponManager->GetMeleeWeapons(ren, weapons, kMaxWeapons) : 0;
    for (int i = 0; i < count; ++i) {
        if (signal == kWindow_GlaiveRequired)
            weapons[i]->SetRequired(open);
        else
            weapons[i]->SetNotAllowed(open);
    }
    return lua_gettop(L) > 0 ? 1 : 0;
}

int GlaiveRequiredOpen(lua_State* L) { return WeaponWindow(L, kWindow_GlaiveRequired, true); }
int GlaiveRequiredClose(lua_State* L) { return WeaponWindow(L, kWindow_GlaiveRequired, false); }
int GlaiveNotAllowedOpen(lua_State* L) { return WeaponWindow(L, kWindow_GlaiveNotAllowed, true); }
int GlaiveNotAllowedClose(lua_State* L) { return WeaponWindow(L, kWindow_GlaiveNotAllowed, false); }

// The weapon the Ren fights with: an AI's of its current slot, a player's in hand.
RenID WieldedWeapon(RenID ren)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsAIRen(ren))
        return services.aiMeleeWeapon ? services.aiMeleeWeapon(ren, -1) : 0;
    return PlayerHeldWeapon(ren);
}

int SetWeaponAttachmentPoint(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const char* point = luaL_checkstring(L, 2);
    AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(ren) : nullptr;
    const RenID weapon = attachments ? WieldedWeapon(ren) : 0;
    if (weapon == 0)
        return 0;
    const Ren* record = RenGetRecord(weapon);
    if (record && (record->flags & kWeaponAttachedFlag) != 0)
        attachments->DetachRen(weapon);
    attachments->AttachRenToNamedPoint(NameCrc(point), weapon);
    if (PhysicsComp* physics = RenGetRecord(weapon) ? PhysicsOf(weapon) : nullptr)
        physics->SetBodyTypeFlags(physics->GetCombinedTypeFlags() & ~kHeldBodyTypeFlag);
    return 0;
}

int SetRenAlphaValue(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const float alpha = float(luaL_checknumber(L, 2));
    if (IsLiveRen(ren))
        RenSetAlphaFade(ren, alpha, true);
    return 0;
}

// --- objectives ------------------------------------------------------------------------

int ObjectiveFlag(lua_State* L, uint32_t flag, bool on)
{
    ObjectiveComp* objective = gpObjectiveManager ? gpObjectiveManager->FindComp(ToRenID(L, 1)) : nullptr;
    if (objective != nullptr)
        objective->flags = on ? objective->flags | flag : objective->flags & ~flag;
    lua_pushboolean(L, objective != nullptr);
    return 1;
}

int HighlightObjectiveOn(lua_State* L) { return ObjectiveFlag(L, ObjectiveComp::kHighlightRequested, true); }
int HighlightObjectiveOff(lua_State* L) { return ObjectiveFlag(L, ObjectiveComp::kHighlightRequested, false); }
int SetObjectiveTrackable(lua_State* L) { return ObjectiveFlag(L, ObjectiveComp::kTrackable, ToBool(L, 2)); }

// --- finishing moves, animation control, flags -----------------------------------------

// A push bolt from a locator on the Ren to a locator on its finishing-move
// partner: the speed and time-out are read only once both locators are found.
int FinishingMoveProjectileEffect(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const FinishingMoveComp* move = gpFinishingMoveManager ? gpFinishingMoveManager->GetFinishingMoveComp(ren) : nullptr;
    if (move == nullptr || !IsLiveRen(move->partner))
        return 0;
    const char* sourceName = luaL_checkstring(L, 2);
    const char* targetName = luaL_checkstring(L, 3);
    const AttachmentComp* own = gpAttachmentManager ? gpAttachmentManager->FindComp(ren) : nullptr;
    const AttachmentComp* partners = gpAttachmentManager ? gpAttachmentManager->FindComp(move->partner) : nullptr;
    if (own == nullptr || partners == nullptr)
        return 0;
    const RenID source = own->FindAttachedRenByName(NameCrc(sourceName));
    const RenID target = partners->FindAttachedRenByName(NameCrc(targetName));
    VintraMath::Vec4 from, to;
    if (!IsLiveRen(source) || !IsLiveRen(target) || !GetRenPosition(source, from) || !GetRenPosition(target, to))
        return 0;
    const float speed = float(luaL_checknumber(L, 4));
    const float timeOut = float(luaL_checknumber(L, 5));
    VintraMath::Vec4 direction(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f);
    const float lengthSq = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    if (lengthSq <= 1.1920929e-7f || gpProjectileManager == nullptr)
        return 0;
    const float inverse = 1.0f / std::sqrt(lengthSq);
    direction = VintraMath::Vec4(direction.x * inverse, direction.y * inverse, direction.z * inverse, 0.0f);
    AbilityAssetKey ability;
    AbilityRef::SetInGroup(ability, AssetCatalog::AssetNameCrc(kFinishingPushGroup, false), kFinishingPushEntry);
    gpProjectileManager->Launch(kFinishingPushKind, from, direction, speed, timeOut, ren, move->partner, ability, kNoRen);
    return 0;
}

int FinishingMoveHideObjectsInVolume(lua_State* L)
{
    const RenID volume = ToRenID(L, 2);
    if (FinishingMoveComp* move = FindFinishingMoveComp(ToRenID(L, 1)))
        move->HideObjectsInVolume(volume);
    return 0;
}

int FinishingMoveRestoreHiddenObjects(lua_State* L)
{
    if (FinishingMoveComp* move = FindFinishingMoveComp(ToRenID(L, 1)))
        move->RestoreHiddenObjects();
    return 0;
}

int SetAnimParamSetterControl(lua_State* L)
{
    if (CharacterComp* character = FindCharacterComp(ToRenID(L, 1)))
        character->animParamSetterControl = GetOptionalNumberArg(L, 2, 0.0f);
    return 0;
}

int GetAnimParamSetterControl(lua_State* L)
{
    const CharacterComp* character = FindCharacterComp(ToRenID(L, 1));
    if (character == nullptr)
        return 0;
    lua_pushnumber(L, character->animParamSetterControl);
    return 1;
}

// The campaign state has no development mode.
int IsDevMode(lua_State* L)
{
    lua_pushboolean(L, false);
    return 1;
}

constexpr Function kFunctions[] = {
    {"SetLastCheckpoint", SetLastCheckpoint, "( ren ) = nil 'Makes the checkpoint the restart point and saves the checkpoint state'"},
    {"DoDamage", DoDamage, "( ren, attackerRen, amount, [damageType, bNoDirection, bCredit] ) = ( damage ) 'Damages ren, from attackerRen; nothing without a game component'"},
    {"DoRadialDamage", DoRadialDamage, "( center, radius, attackerRen, amount, damageType ) = nil 'Damages everything within radius of center, falling off with distance'"},
    {"DoRadialDamageExcludeSelf", DoRadialDamageExcludeSelf, "( center, radius, attackerRen, amount, damageType ) = nil 'DoRadialDamage that leaves the attacker out'"},
    {"Heal", Heal, "( ren, healerRen, amount ) = ( healed ) 'Heals ren'"},
    {"GetNumDamageTypes", GetNumDamageTypes, "() = ( count ) 'The number of damage types'"},
    {"Kill", Kill, "( ren, attackerRen ) = nil 'Kills ren'"},
    {"FallToDeath", FallToDeath, "( ren, volumeRen ) = nil 'Kills ren by a fall, even when invincible'"},
    {"EnableBodyCollisionDamage", EnableBodyCollisionDamage, "( ren, bEnable ) = nil 'Turns damage from bodies that strike ren on or off'"},
    {"GetHealth", GetHealth, "( ren ) = ( health ) 'Current health, 0 without a game component'"},
    {"GetMaxHealth", GetMaxHealth, "( ren ) = ( maxHealth ) 'Maximum health, 0 without a game component'"},
    {"GetHealthFraction", GetHealthFraction, "( ren ) = ( fraction ) 'Health divided by maximum health'"},
    {"OverrideHealth", OverrideHealth, "( ren, health ) = nil 'Sets the health'"},
    {"SetMaxHealth", SetMaxHealth, "( ren, maxHealth ) = nil 'Sets the maximum health; the health is clamped to it'"},
    {"IsDead", IsDead, "( ren ) = ( bDead ) 'True when health is 0 or less, or ren has no game component'"},
    {"GetLastAttackerID", GetLastAttackerID, "( ren ) = ( attackerRen ) 'The attacker of the last damage ren took'"},
    {"EnableGameComp", EnableGameComp, "( ren ) = nil 'Lets the game component think'"},
    {"DisableGameComp", DisableGameComp, "( ren ) = nil 'Stops the game component thinking'"},
    {"ExecuteAbility", ExecuteAbility, "( ren, sAbilityPath ) = nil 'Executes the ability asset for ren'"},
    {"ExecuteAbilityGroup", ExecuteAbilityGroup, "( ren, sGroupPath, sAbilityName, targetRen ) = nil 'Executes an ability of a group for ren on a target'"},
    {"ExecuteAbilityGroupOnObject", ExecuteAbilityGroupOnObject, "( ren, objectRen, sGroupPath, sAbilityName ) = nil 'Executes an ability of a group for ren on an object'"},
    {"ReplaceGripped", ReplaceGripped, "( oldRen, newRen ) = ( bReplaced ) 'The grip holding oldRen holds newRen instead'"},
    {"GetGripper", GetGripper, "( ren ) = ( gripperRen ) 'Who grips ren'"},
    {"GetGripperToDropRen", GetGripperToDropRen, "( gripperRen, ren ) = ( bDropped ) 'Makes the gripper drop ren'"},
    {"IsGripped", IsGripped, "( ren ) = ( bGripped ) 'Whether a grip holds ren'"},
    {"GetZeroGGripper", GetZeroGGripper, "( ren ) = ( gripperRen ) 'Who holds ren in a zero-g grip'"},
    {"GetZeroGGripperToDropRen", GetZeroGGripperToDropRen, "( gripperRen ) = ( false ) 'Tells a zero-g gripper to drop what it holds'"},
    {"IsZeroGGripped", IsZeroGGripped, "( ren ) = ( bGripped ) 'Whether a zero-g grip holds ren'"},
    {"GetEnergy", GetEnergy, "( ren ) = ( energy ) 'Current vazid energy'"},
    {"GetEnergyMax", GetEnergyMax, "( ren ) = ( energyMax ) 'Maximum vazid energy'"},
    {"ResetPlayerMovementVelocity", ResetPlayerMovementVelocity, "( ren ) = nil 'Stops the player moving'"},
    {"OverrideLocomotionMaxSpeed", OverrideLocomotionMaxSpeed, "( ren, speed ) = nil 'Caps the locomotion speed; -1 removes the cap'"},
    {"GetMeleeWeaponCollisionBox", GetMeleeWeaponCollisionBox, "( ren, box ) = ( { deadly, matrix, extents } ) 'Collision box 1, 2 or 3 of the active melee weapon'"},
    {"GlaiveRequiredOpen", GlaiveRequiredOpen, "( ren ) = nil 'Opens a window that requires the glaive'"},
    {"GlaiveRequiredClose", GlaiveRequiredClose, "( ren ) = nil 'Closes a window that requires the glaive'"},
    {"GlaiveNotAllowedOpen", GlaiveNotAllowedOpen, "( ren ) = nil 'Opens a window that forbids the glaive'"},
    {"GlaiveNotAllowedClose", GlaiveNotAllowedClose, "( ren ) = nil 'Closes a window that forbids the glaive'"},
    {"SetWeaponAttachmentPoint", SetWeaponAttachmentPoint, "( ren, sAttachPoint ) = nil 'Moves the weapon in hand to the named attach point'"},
    {"SetRenAlphaValue", SetRenAlphaValue, "( ren, alpha ) = nil 'Fades ren and its attachments'"},
    {"HighlightObjectiveOn", HighlightObjectiveOn, "( ren ) = ( bSuccess ) 'Highlights the objective'"},
    {"HighlightObjectiveOff", HighlightObjectiveOff, "( ren ) = ( bSuccess ) 'Stops highlighting the objective'"},
    {"SetObjectiveTrackable", SetObjectiveTrackable, "( ren, bTrackable ) = ( bSuccess ) 'Shows the objective on the mini-map or not'"},
    {"FinishingMoveProjectileEffect", FinishingMoveProjectileEffect, "( ren, sSourceLocator, sTargetLocator, speed, timeOut ) = nil 'Launches the finishing move projectile between two locators'"},
    {"FinishingMoveHideObjectsInVolume", FinishingMoveHideObjectsInVolume, "( characterRen, volumeRen ) = nil 'Hides what could get in the way of the finishing move'"},
    {"FinishingMoveRestoreHiddenObjects", FinishingMoveRestoreHiddenObjects, "( characterRen ) = nil 'Shows what the finishing move hid'"},
    {"SetAnimParamSetterControl", SetAnimParamSetterControl, "( characterRen, [value] ) = nil 'The value the animation parameter setters read'"},
    {"GetAnimParamSetterControl", GetAnimParamSetterControl, "( characterRen ) = ( value ) 'The value the animation parameter setters read'"},
    {"IsDevMode", IsDevMode, "() = ( bDevMode ) 'Whether the campaign runs in development mode'"},
};

constexpr MorvekLua::IntegerConstant kDamageTypes[] = {
    {0, "kNone", "DAMAGETYPE_NONE"}, {1, "kFlinch", "DAMAGETYPE_FLINCH"}, {2, "kLight", "DAMAGETYPE_LIGHT"},
    {3, "kMedium", "DAMAGETYPE_MEDIUM"}, {4, "kHeavy", "DAMAGETYPE_HEAVY"}, {5, "kKnockdown", "DAMAGETYPE_KNOCKDOWN"},
    {19, "kGround", "DAMAGETYPE_GROUND"}, {6, "kToxic", "DAMAGETYPE_TOXIC"}, {7, "kPoisonGas", "DAMAGETYPE_POISONGAS"},
    {8, "kElectric", "DAMAGETYPE_ELECTRIC"}, {9, "kElectricImmobilise", "DAMAGETYPE_ELECTRIC_IMMOBILISE"},
    {10, "kElectricHeavy", "DAMAGETYPE_ELECTRIC_HEAVY"}, {21, "kCollisionStatic", "DAMAGETYPE_COLLISION_STATIC"},
    {22, "kCollisionDynamic", "DAMAGETYPE_COLLISION_DYNAMIC"}, {23, "kCollisionCharacter", "DAMAGETYPE_COLLISION_CHARACTER"},
    {24, "kCollisionDMM", "DAMAGETYPE_COLLISION_DMM"}, {20, "kFallingDeath", "DAMAGETYPE_FALLINGDEATH"},
    {11, "kLauncher", "DAMAGETYPE_LAUNCHER"}, {12, "kJugglerLight", "DAMAGETYPE_JUGGLER_LIGHT"},
    {13, "kJugglerMedium", "DAMAGETYPE_JUGGLER_MEDIUM"}, {14, "kJugglerHeavy", "DAMAGETYPE_JUGGLER_HEAVY"},
    {15, "kGrapple", "DAMAGETYPE_GRAPPLE"}, {16, "kGrappleLightning", "DAMAGETYPE_GRAPPLE_LIGHTNING"},
    {26, "kExplosive", "DAMAGETYPE_EXPLOSIVE"}, {27, "kTrap", "DAMAGETYPE_TRAP"},
    {28, "kFlinchFullBody", "DAMAGETYPE_FLINCH_FULLBODY"}, {29, "kKnockdownFar", "DAMAGETYPE_KNOCKDOWN_FAR"},
    {30, "kHotFloor", "DAMAGETYPE_HOTFLOOR"}, {31, "kPulse", "DAMAGETYPE_PULSE"},
    {32, "kQuessinLight", "DAMAGETYPE_QUESSIN_LIGHT"}, {33, "kQuessinKnockdown", "DAMAGETYPE_QUESSIN_KNOCKDOWN"},
    {0, nullptr, nullptr},
};

constexpr MorvekLua::IntegerConstant kBlockTypes[] = {
    {0, "kNone", nullptr}, {1, "kFlinch", nullptr}, {2, "kLight", nullptr}, {3, "kMedium", nullptr},
    {4, "kHeavy", nullptr}, {5, "kKnockdown", nullptr}, {6, "kLauncher", nullptr}, {0, nullptr, nullptr},
};

constexpr MorvekLua::IntegerConstant kCounterTypes[] = {
    {0, "kNone", nullptr}, {1, "kGlaive", nullptr}, {2, "kGlaiveThrow", nullptr}, {3, "kPush", nullptr},
    {4, "kLightning", nullptr}, {5, "kGrip", nullptr}, {6, "kRepulse", nullptr}, {7, "kDashPush", nullptr},
    {8, "kDashLightning", nullptr}, {0, nullptr, nullptr},
};

constexpr MorvekLua::IntegerConstant kButtonTestTypes[] = {
    {1, "kJumpButton", nullptr}, {2, "kEmberbrandButton", nullptr}, {3, "kPushButton", nullptr},
    {4, "kLightningButton", nullptr}, {5, "kGripButton", nullptr}, {6, "kTargetLockButton", nullptr},
    {7, "kBlockButton", nullptr}, {8, "kDashButton", nullptr}, {0, nullptr, nullptr},
};

constexpr MorvekLua::IntegerConstant kStickTestTypes[] = {
    {1, "kLeftStick", nullptr}, {2, "kRightStick", nullptr}, {0, nullptr, nullptr},
};

constexpr MorvekLua::IntegerConstant kStickRockStyleTypes[] = {
    {1, "kUpDown", nullptr}, {0, "kLeftRight", nullptr}, {0, nullptr, nullptr},
};

constexpr MorvekLua::IntegerConstant kMiniGameTestState[] = {
    {0, "kProcessing", nullptr}, {2, "kSucceeded", nullptr}, {1, "kFailed", nullptr}, {0, nullptr, nullptr},
};

constexpr MorvekLua::IntegerConstant kUnlockCategoryFlags[] = {
    {0, "kNone", nullptr}, {1, "kBuy", nullptr}, {2, "kTalent", nullptr}, {4, "kPower", nullptr},
    {8, "kCombo", nullptr}, {16, "kPassword", nullptr}, {32, "kLevelReplay", nullptr}, {0, nullptr, nullptr},
};

constexpr MorvekLua::IntegerConstant kDifficultyLevel[] = {
    {0, "kEasy", nullptr}, {1, "kNormal", nullptr}, {2, "kHard", nullptr}, {3, "kVeryHard", nullptr},
    {0, nullptr, nullptr},
};

} // namespace
} // namespace GameModule

void RegisterGameScriptModule()
{
    using namespace GameModule;
    AddFunctions("game", kFunctions);
    AddGameProgressionFunctions();
    AddGameMiniGameFunctions();
    MorvekLua::AddIntegerConstantList("game", "damageTypes", kDamageTypes);
    MorvekLua::AddIntegerConstantList("game", "blockTypes", kBlockTypes);
    MorvekLua::AddIntegerConstantList("game", "counterTypes", kCounterTypes);
    MorvekLua::AddIntegerConstantList("game", "buttonTestTypes", kButtonTestTypes);
    MorvekLua::AddIntegerConstantList("game", "stickTestTypes", kStickTestTypes);
    MorvekLua::AddIntegerConstantList("game", "stickRockStyleTypes", kStickRockStyleTypes);
    MorvekLua::AddIntegerConstantList("game", "miniGameTestState", kMiniGameTestState);
    MorvekLua::AddIntegerConstantList("game", "unlockPackageCatagoryFlags", kUnlockCategoryFlags);
    MorvekLua::AddIntegerConstantList("game", "difficultyLevel", kDifficultyLevel);
    MorvekLua::AddConstantContainer("game", "vurorPushTypes");
    for (int i = 0; i < kVurorPushTypeCount; ++i)
        MorvekLua::AddCrc32Constant("game", "vurorPushTypes", VurorPushTypeKey(i), VurorPushTypeCrc(i));
    MorvekLua::AddConstantContainer("game", "vurorLockTypes");
    for (int i = 0; i < kVurorLockTypeCount; ++i)
        MorvekLua::AddCrc32Constant("game", "vurorLockTypes", VurorLockTypeName(i), VurorLockTypeCrc(i));
    MorvekLua::RunFileIfPresent("plenkgame");
}

} // namespace Morvek

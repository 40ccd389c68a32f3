// Script module "ai": orders (move, hold, face, attack, take cover), brain
// switches, ability choice and the boss brain's ability queue, behaviour
// data, combat settings, spawners and sites; its queries over AIs and
// characters are in AIScriptQueries.cpp. The host makes the table and runs
// the scripts "ai" and "state" into it; this adds the C functions and the
// constants.
#include "game/scriptmodules/GameScriptModules.h"
#include "game/scriptmodules/AIScriptModuleSupport.h"
#include "game/scriptmodules/GameScriptSupport.h"

#include "game/ai/AIBehaviorDataPool.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIScript.h"
#include "game/ai/AIVurorBlocking.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SiteManager.h"
#include "game/components/SpawnerManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"

#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/EngineAccess.h"
#include "game/powers/AbilityRef.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Morvek {
namespace AIModule {

using namespace GameScript;
using MorvekLua::ToRenID;

// --- look-ups the module's files share --------------------------------------------

AIComp* FindAI(RenID ren) { return gpAIManager && ren != 0 ? gpAIManager->GetAIComp(ren) : nullptr; }

// The AI of the argument; traces when there is none.
AIComp* GetAICompForScript(lua_State* L, int index)
{
    const RenID ren = ToRenID(L, index);
    AIComp* ai = FindAI(ren);
    if (ai == nullptr)
        MorvekLua::Log(0, "Cannot find the AI Comp: '%s' (%d) has no AI\n", RenNameForTrace(ren), int(ren));
    return ai;
}

AIScriptHandler* Handler() { return GetAIScriptHandler(); }

int PushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value);
    return 1;
}

int PushNumber(lua_State* L, lua_Number value)
{
    lua_pushnumber(L, value);
    return 1;
}

int PushRen(lua_State* L, RenID ren)
{
    MorvekLua::lua_pushrenid(L, ren);
    return 1;
}

AnimationComp* FindAnimation(RenID ren) { return gpAnimationManager && ren != 0 ? gpAnimationManager->GetAnimationComp(ren) : nullptr; }

// The first player's controller; null without a first player.
PlayerDravn* FirstPlayerDravn()
{
    return gpPlayerManager ? GetPlayerDravn(gpPlayerManager->GetPlayerRen(0)) : nullptr;
}

namespace {

constexpr uint32_t kTurretAttrib = 0xBA01C017;
constexpr uint32_t kInterruptMessage = 0x77951C97;
constexpr uint32_t kCheckAbilityMask = 0x8000012B;
constexpr uint32_t kDoAbilityMask = 0x8003D02A;
constexpr float kAwareRadius = 25.0f;
constexpr size_t kSpawnNameSize = 64;   // 63 characters and the terminator

// --- look-ups ----------------------------------------------------------------------

bool IsBossQueueBrain(const AIComp* ai) { return ai && ai->GetBrainType() == kAIBrainBossQueue; }

// Ability group entry from a group asset name and an entry name.
AbilityAssetKey GroupAbility(const char* group, const char* name)
{
    AbilityAssetKey ability;
    AbilityRef::SetInGroup(ability, AssetCatalog::AssetNameCrc(group, false), name);
    return ability;
}

AbilityAssetKey AssetAbility(const char* path)
{
    AbilityAssetKey ability;
    AbilityRef::Set(ability, AssetCatalog::AssetNameCrc(path, false));
    return ability;
}

// --- brain control -------------------------------------------------------------------

int SetBrain(lua_State* L, int flags)
{
    if (AIComp* ai = GetAICompForScript(L, 1))
        ai->SetBrainDisabled(flags);
    return 0;
}

int SetAllBrains(int flags)
{
    if (gpAIManager == nullptr)
        return 0;
    SortedCompPtrIterator<AIComp> it;
    for (AIComp* ai = gpAIManager->GetFirstAIComp(it); ai; ai = gpAIManager->GetNextAIComp(it))
        ai->SetBrainDisabled(flags);
    return 0;
}

int EnableBrain(lua_State* L) { return SetBrain(L, 0); }
int DisableBrain(lua_State* L) { return SetBrain(L, kAIBrainOff | kAIMoveSetOff); }
int DisableBrainExceptMoveSet(lua_State* L) { return SetBrain(L, kAIBrainOff); }
int EnableAllBrain(lua_State*) { return SetAllBrains(0); }
int DisableAllBrain(lua_State*) { return SetAllBrains(kAIBrainOff | kAIMoveSetOff); }
int DisableAllBrainExceptMoveSet(lua_State*) { return SetAllBrains(kAIBrainOff); }

int SetScriptControlBrain(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    if (ai && Handler())
        Handler()->SwitchBrain(ai->renID, kAIBrainScriptControlled);
    return 0;
}

int RestoreOriginalBrain(lua_State* L)
{
    const AIComp* ai = FindAI(ToRenID(L, 1));
    if (ai == nullptr) {
        MorvekLua::Log(0, "ai.RestoreOriginalBrain: couldn't find AI comp!\n");
        return 0;
    }
    if (Handler())
        Handler()->RestoreOriginalBrain(ai->renID);
    return 0;
}

int RestoreAI(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (Handler() && FindAI(ren))
        Handler()->RestoreAI(ren);
    return PushBool(L, true);
}

int InterruptBrain(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    if (ai == nullptr)
        return 0;
    if (ai->brain)
        ai->brain->HandleEvent(kInterruptMessage, nullptr);
    if (Handler())
        Handler()->Interrupt(ai->renID);
    return 0;
}

int IsBrainReady(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    int priority = kAIPriorityNormal;
    GetOptionalIntArg(L, 2, &priority, kAIPriorityNormal);
    return PushBool(L, ai && Handler() && Handler()->IsBrainReady(ai->renID, priority));
}

int CanInterrupt(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    int priority = kAIPriorityNormal;
    GetOptionalIntArg(L, 2, &priority, kAIPriorityNormal);
    AIScriptHandler* handler = Handler();
    return PushBool(L, ai && handler && handler->IsBrainReady(ai->renID, priority) &&
                           !handler->IsPlayingUninterruptibleAnimation(ai->renID));
}

int SetMindState(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const int state = MorvekLua::CheckLuaInt32(L, 2);
    AIComp* ai = FindAI(ren);
    if (ai == nullptr) {
        MorvekLua::Log(0, "ai.SetMindState: '%s' (%d) has no AI\n", RenNameForTrace(ren), int(ren));
        return 0;
    }
    if (ai->brain)
        ai->brain->SetMindState(state);
    return 0;
}

int Agitate(lua_State* L)
{
    const RenID ai = ToRenID(L, 1);
    const RenID agitator = ToRenID(L, 2);
    VintraMath::Vec4 at;
    if (IsLiveRen(ai) && IsLiveRen(agitator) && FindAI(ai) && GetRenPosition(agitator, at) && Handler())
        Handler()->Agitate(ai, agitator, at);
    return 0;
}

int MakeAware(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID other = ToRenID(L, 2);
    if (AIComp* ai = FindAI(ren))
        ai->script.awareOfEnemies = true;
    if (Handler() && FindAI(ren))
        Handler()->MakeAware(ren, other);
    return 0;
}

int LockTarget(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    const RenID target = ToRenID(L, 2);
    if (ai && Handler()) {
        Handler()->LockTarget(ai->renID, 0);
        Handler()->LockTarget(ai->renID, target);
    }
    return 0;
}

int UnlockTarget(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    if (ai && Handler())
        Handler()->LockTarget(ai->renID, 0);
    return 0;
}

int EscortTarget(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID escortee = ToRenID(L, 2);
    if (ren == 0) {
        MorvekLua::Log(0, "ai.EscortTarget: couldn't find renAI!\n");
        return 0;
    }
    if (escortee == 0) {
        MorvekLua::Log(0, "ai.EscortTarget: couldn't find renEscortee!\n");
        return 0;
    }
    if (FindAI(ren) == nullptr) {
        MorvekLua::Log(0, "ai.EscortTarget: %s isn't an AI!\n", RenNameForTrace(ren));
        return 0;
    }
    AIEscortParams params;
    if (lua_istable(L, 3)) {
        const auto field = [&](const char* name, float* out, bool squared) {
            lua_getfield(L, 3, name);
            if (lua_isnumber(L, -1)) {
                const float v = float(lua_tonumber(L, -1));
                *out = squared ? v * v : v;
            }
            lua_pop(L, 1);
        };
        field("FollowDistance", &params.followDistanceSq, true);
        field("CoverDistance", &params.coverDistanceSq, true);
        field("EngageDistance", &params.engageDistanceSq, true);
        field("SecureDelay", &params.secureDelay, false);
        field("SecureStillnessTolerance", &params.secureStillnessTolerance, false);
    }
    if (Handler())
        Handler()->Escort(ren, escortee, params);
    return 0;
}

int ChangeLocomotionContext(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (lua_type(L, 2) != LUA_TSTRING) {
        MorvekLua::Log(0, "AI_ChangeLocomotionContext: The second parameter is not a string");
        return 0;
    }
    if (FindAI(ren) == nullptr) {
        MorvekLua::Log(0, "AI_ChangeLocomotionContext: '%s' (%d) has no AI\n", RenNameForTrace(ren), int(ren));
        return 0;
    }
    if (Handler())
        Handler()->ChangeLocomotionContext(ren, NameCrc(lua_tostring(L, 2)));
    return 0;
}

// --- orders --------------------------------------------------------------------------

bool MoveOrder(const char* name, RenID ren, const VintraMath::Vec4& to, bool firing, bool untilAcquired, bool walking)
{
    const bool ok = FindAI(ren) && Handler() && Handler()->MakeMoveTo(ren, to, firing, untilAcquired, walking, name);
    if (!ok)
        MorvekLua::Log(0, "%s: Failure when ordering %d '%s' to move to Vec(%.2f, %.2f, %.2f)\n", name, int(ren),
                       RenNameForTrace(ren), double(to.x), double(to.y), double(to.z));
    return ok;
}

int MakeMoveTo(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const VintraMath::Vec4 to = ReadVec4(L, 2);
    return PushBool(L, MoveOrder("ai.MakeMoveTo", ren, to, ToBool(L, 3), false, ToBool(L, 5)));
}

int MakeMoveToUntilTargetAcquired(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const VintraMath::Vec4 to = ReadVec4(L, 2);
    return PushBool(L, MoveOrder("ai.MakeMoveToUntilTargetAcquired", ren, to, false, true, ToBool(L, 4)));
}

int MakeMoveToOffsetFromPos(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const VintraMath::Vec4 target = ReadVec4(L, 2);
    const VintraMath::Vec4 start = ReadVec4(L, 3);
    VintraMath::Vec4 at;
    GetRenPosition(ren, at);
    const VintraMath::Vec4 to(at.x + target.x - start.x, at.y + target.y - start.y, at.z + target.z - start.z, 0.0f);
    return PushBool(L, MoveOrder("ai.MakeMoveToOffsetFromPos", ren, to, ToBool(L, 4), false, ToBool(L, 6)));
}

int MakeJumpTo(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const VintraMath::Vec4 to = ReadVec4(L, 2);
    const bool ok = FindAI(ren) && Handler() && Handler()->MakeJumpTo(ren, to);
    if (!ok)
        MorvekLua::Log(0, "ai.MakeJumpTo: Failure when ordering %d '%s' to move to Vec(%.2f, %.2f, %.2f)\n", int(ren),
                       RenNameForTrace(ren), double(to.x), double(to.y), double(to.z));
    return PushBool(L, ok);
}

int HoldPosition(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const float breakout = GetOptionalNumberArg(L, 2, 3.0f);
    return PushBool(L, FindAI(ren) && Handler() && Handler()->HoldPosition(ren, breakout, "ai.HoldPosition"));
}

int HoldAndAttack(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID target = ToRenID(L, 2);
    const float breakout = GetOptionalNumberArg(L, 3, 3.0f);
    return PushBool(L, FindAI(ren) && Handler() && Handler()->HoldAndAttack(ren, target, breakout, "ai.HoldAndAttack"));
}

int Cover(lua_State* L, bool ambush)
{
    const RenID ren = ToRenID(L, 1);
    const RenID cover = ToRenID(L, 2);
    const float breakout = GetOptionalNumberArg(L, 3, 5.0f);
    return PushBool(L, FindAI(ren) && Handler() &&
                           Handler()->UseCover(ren, cover, breakout, ambush, ambush ? "ai.Ambush" : "ai.UseCover"));
}

int UseCover(lua_State* L) { return Cover(L, false); }
int Ambush(lua_State* L) { return Cover(L, true); }

int FaceTarget(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID target = ToRenID(L, 2);
    return PushBool(L, FindAI(ren) && Handler() && Handler()->FaceTarget(ren, target, "ai.FaceTarget"));
}

int FaceDirection(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (!IsLiveRen(ren) || !MorvekLua::IsLuaVector(L, 2))
        return 0;
    const VintraMath::Vec4 direction = ReadVec4(L, 2);
    if (FindAI(ren) && Handler())
        Handler()->FaceDirection(ren, direction, "ai.FaceDirection");
    return 0;
}

int FaceObject(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID other = ToRenID(L, 2);
    VintraMath::Vec4 a, b;
    if (!IsLiveRen(ren) || !IsLiveRen(other) || !GetRenPosition(ren, a) || !GetRenPosition(other, b))
        return 0;
    if (FindAI(ren) && Handler())
        Handler()->FaceDirection(ren, VintraMath::Vec4(b.x - a.x, b.y - a.y, b.z - a.z, 0.0f), "ai.FaceObject");
    return 0;
}

int AttackTarget(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID target = ToRenID(L, 2);
    return PushBool(L, FindAI(ren) && Handler() && Handler()->AttackTarget(ren, target, "ai.AttackTarget"));
}

int Idle(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    return PushBool(L, FindAI(ren) && Handler() && Handler()->Idle(ren, "ai.Idle"));
}

int TargetPractice(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const RenID target = ToRenID(L, 2);
    const char* group = luaL_checkstring(L, 3);
    const char* entry = luaL_checkstring(L, 4);
    const AIComp* ai = FindAI(ren);
    if (ai == nullptr || Handler() == nullptr)
        return PushBool(L, false);
    Handler()->AttackTarget(ren, target, "ai.TargetPractice");
    const uint32_t weapon = ai->weapons.GetFirstRangedWeaponName();
    return PushBool(L, Handler()->TargetPractice(ren, GroupAbility(group, entry), weapon, "ai.TargetPractice"));
}

int DisableSteeringBehaviors(lua_State* L)
{
    if (AIComp* ai = GetAICompForScript(L, 1))
        ai->script.steeringDisabled = ToBool(L, 2);
    return 0;
}

// --- abilities and the boss brain ----------------------------------------------------

int ExecuteAbility(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const char* name = luaL_checkstring(L, 2);
    AbilityData data;
    if (lua_istable(L, 3)) {
        lua_getfield(L, 3, "targetID");
        data.target = ToRenID(L, -1);
        lua_getfield(L, 3, "timePassed");
        data.chargeTime = float(lua_tonumber(L, -1));
        lua_getfield(L, 3, "aimDir");
        data.direction = ReadVec4(L, lua_gettop(L));   // required with a table
        lua_getfield(L, 3, "aimFlags");
        if (lua_isnumber(L, -1) && !MorvekLua::FitsLuaInt32(lua_tonumber(L, -1)))
            luaL_argerror(L, 3, "aimFlags is not finite or too large for a 32-bit integer");
        data.phase = lua_isnumber(L, -1) ? int32_t(lua_tonumber(L, -1)) : 0;
        lua_getfield(L, 3, "lifeTimePct");
        data.values[0] = float(lua_tonumber(L, -1));
        lua_getfield(L, 3, "effectID");
        data.effectRen = ToRenID(L, -1);
        lua_getfield(L, 3, "hitReact");
        data.flags[0] = lua_toboolean(L, -1) != 0;
        lua_pop(L, 7);
    }
    const AbilityAssetKey ability = AssetAbility(name);
    const QuorvaneServices& services = GetQuorvaneServices();
    if (ren != 0 && !ability.IsEmpty() && services.executeAbility)
        services.executeAbility(ren, ability, data, false, false);
    return 0;
}

int DoAbility(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const AIComp* ai = FindAI(ren);
    if (ai == nullptr)
        return PushBool(L, false);
    AbilityAssetKey ability;
    if (lua_type(L, 2) == LUA_TSTRING) {
        ability = AssetAbility(lua_tostring(L, 2));
    } else if (lua_istable(L, 2)) {
        lua_getfield(L, 2, "abilityGroup");
        lua_getfield(L, 2, "abilityName");
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING)
            ability = GroupAbility(lua_tostring(L, -2), lua_tostring(L, -1));
        lua_pop(L, 2);
    } else {
        return PushBool(L, false);
    }
    const uint32_t weapon = lua_type(L, 3) == LUA_TSTRING ? NameCrc(lua_tostring(L, 3)) : 0;
    AIScriptHandler* handler = Handler();
    const bool ok = handler && !ability.IsEmpty() && handler->CanExecuteAbility(ren, ai->target, ability, kDoAbilityMask) &&
                    handler->ApplySimplePick(ren, ability, weapon);
    return PushBool(L, ok);
}

int SetDesiredAbility(lua_State* L)
{
    AIComp* ai = GetAICompForScript(L, 1);
    const char* group = luaL_checkstring(L, 2);
    const char* entry = luaL_checkstring(L, 3);
    if (ai)
        ai->script.desiredAbility = GroupAbility(group, entry);
    return 0;
}

int HasDesiredAbility(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    return PushBool(L, ai && !(ai->script.desiredAbility == AbilityAssetKey()));
}

int CheckAbilityCanBeExecuted(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    const char* group = luaL_checkstring(L, 2);
    const char* entry = luaL_checkstring(L, 3);
    return PushBool(L, ai && Handler() &&
                           Handler()->CanExecuteAbility(ai->renID, ai->target, GroupAbility(group, entry), kCheckAbilityMask));
}

int ConfirmAbilityPossibleToBeExecuted(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    const char* group = luaL_checkstring(L, 2);
    const char* entry = luaL_checkstring(L, 3);
    return PushBool(L, ai && Handler() && Handler()->IsAbilityPossible(ai->renID, GroupAbility(group, entry)));
}

int FindObjectToThrow(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    return PushRen(L, ai && Handler() ? Handler()->FindObjectToThrow(ai->renID) : 0);
}

// Where each boss-queue function reads its arguments (0: not read).
struct QueueArgs {
    AIQueueOp op;
    int requestId, prerequisite, probability, group, duration, handle, priority, allValid;
};

int BossQueue(lua_State* L, const QueueArgs& a)
{
    AIComp* ai = GetAICompForScript(L, 1);
    AIAbilityRequest request;
    if (a.requestId)
        GetOptionalIntArg(L, a.requestId, &request.requestId, -1);
    if (a.prerequisite)
        GetOptionalIntArg(L, a.prerequisite, &request.prerequisite, -1);
    if (a.probability)
        GetOptionalFloatArg(L, a.probability, &request.probability, 0.0f);
    const char* group = luaL_checkstring(L, a.group);
    const char* entry = luaL_checkstring(L, a.group + 1);
    GetOptionalFloatArg(L, a.duration, &request.duration, 0.0f);
    GetOptionalIntArg(L, a.handle, &request.dataHandle, AIBehaviorDataPool::kNone);
    GetOptionalIntArg(L, a.priority, &request.priority, kAIPriorityNormal);
    if (a.allValid)
        GetOptionalBoolArg(L, a.allValid, &request.allMustBeValid, false);
    AIBehaviorDataPool& pool = GetAIBehaviorDataPool();
    AIScriptHandler* handler = Handler();
    if (!IsBossQueueBrain(ai) || handler == nullptr) {
        pool.ReleaseIfAutoRelease(request.dataHandle);
        return PushBool(L, false);
    }
    request.ability = GroupAbility(group, entry);
    const bool direct = a.op == AIQueueOp::kRequest || a.op == AIQueueOp::kForce;
    if (direct)
        request.data = pool.Get(request.dataHandle);
    const bool ok = handler->QueueAbility(ai->renID, a.op, request);
    if (direct) {
        if (ok && request.duration > 0.0f)
            handler->SetAbilityTimeLimit(ai->renID, gEngineGameTime + request.duration, gEngineGameTime, -1.0f);
        pool.ReleaseIfAutoRelease(request.dataHandle);
    }
    return PushBool(L, ok);
}

constexpr QueueArgs kRequest{AIQueueOp::kRequest, 0, 0, 0, 2, 4, 5, 6, 0};
constexpr QueueArgs kRequestEx{AIQueueOp::kRequest, 2, 0, 0, 4, 6, 7, 8, 0};
constexpr QueueArgs kForce{AIQueueOp::kForce, 0, 0, 0, 2, 4, 5, 6, 0};
constexpr QueueArgs kForceEx{AIQueueOp::kForce, 2, 0, 0, 4, 6, 7, 8, 0};
constexpr QueueArgs kProbability{AIQueueOp::kRequestWithProbability, 0, 0, 2, 3, 5, 6, 7, 0};
constexpr QueueArgs kProbabilityEx{AIQueueOp::kRequestWithProbability, 3, 4, 2, 5, 7, 8, 9, 0};
constexpr QueueArgs kSequence{AIQueueOp::kAppendSequence, 0, 0, 0, 2, 4, 5, 6, 0};
constexpr QueueArgs kSequenceEx{AIQueueOp::kAppendSequence, 2, 0, 0, 4, 6, 7, 8, 0};
constexpr QueueArgs kToProbability{AIQueueOp::kAppendToProbability, 0, 0, 0, 2, 4, 5, 7, 6};
constexpr QueueArgs kToProbabilityEx{AIQueueOp::kAppendToProbability, 2, 0, 0, 4, 6, 7, 9, 8};

int RequestAbilityChange(lua_State* L) { return BossQueue(L, kRequest); }
int RequestAbilityChangeEx(lua_State* L) { return BossQueue(L, kRequestEx); }
int VurorAbilityChange(lua_State* L) { return BossQueue(L, kForce); }
int VurorAbilityChangeEx(lua_State* L) { return BossQueue(L, kForceEx); }
int RequestAbilityChangeWithProbability(lua_State* L) { return BossQueue(L, kProbability); }
int RequestAbilityChangeWithProbabilityEx(lua_State* L) { return BossQueue(L, kProbabilityEx); }
int AppendAbilitySequence(lua_State* L) { return BossQueue(L, kSequence); }
int AppendAbilitySequenceEx(lua_State* L) { return BossQueue(L, kSequenceEx); }
int AppendSeqToProbAbility(lua_State* L) { return BossQueue(L, kToProbability); }
int AppendSeqToProbAbilityEx(lua_State* L) { return BossQueue(L, kToProbabilityEx); }

int SetProbabilityQueueName(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    const char* name = nullptr;
    GetOptionalStringArg(L, 2, &name, "Null name pass from Lua!");
    if (IsBossQueueBrain(ai) && Handler())
        Handler()->SetQueueName(ai->renID, name);
    return 0;
}

int SetLastAbilityScaleFactor(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    const float factor = GetOptionalNumberArg(L, 2, 1.0f);
    if (IsBossQueueBrain(ai) && Handler())
        Handler()->SetLastAbilityScaleFactor(ai->renID, factor);
    return 0;
}

int EvaluateProbabilityAbilityQueue(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    if (!IsBossQueueBrain(ai) || Handler() == nullptr)
        return PushNumber(L, -2);
    return PushNumber(L, Handler()->EvaluateProbabilityQueue(ai->renID));
}

// --- behaviour data ----------------------------------------------------------------------

int ReleaseBehaviorData(lua_State* L)
{
    int handle = AIBehaviorDataPool::kNone;
    GetOptionalIntArg(L, 1, &handle, AIBehaviorDataPool::kNone);
    GetAIBehaviorDataPool().Release(handle);
    return 0;
}

AIBehaviorData NewData(lua_State* L, AIBehaviorDataKind kind)
{
    AIBehaviorData data;
    data.kind = kind;
    GetOptionalBoolArg(L, 1, &data.autoRelease, true);
    return data;
}

int Store(lua_State* L, const AIBehaviorData& data) { return PushNumber(L, GetAIBehaviorDataPool().Allocate(data)); }

int CreateBehaviorMoveToRangeData(lua_State* L)
{
    AIBehaviorData data = NewData(L, kBehaviorDataMoveToRange);
    GetOptionalFloatArg(L, 2, &data.values[0], 0.0f);
    data.ren = ToRenID(L, 3);
    return Store(L, data);
}

int CreateBehaviorCombatMovementData(lua_State* L)
{
    AIBehaviorData data = NewData(L, kBehaviorDataCombatMovement);
    GetOptionalFloatArg(L, 2, &data.values[0], 0.5f);
    GetOptionalFloatArg(L, 3, &data.values[1], 8.0f);
    return Store(L, data);
}

int CreateBehaviorMovePositionData(lua_State* L)
{
    AIBehaviorData data = NewData(L, kBehaviorDataMovePosition);
    data.points[0] = ReadVec4(L, 2);
    GetOptionalFloatArg(L, 3, &data.values[0], 0.0f);
    if (!(data.values[0] >= 0.0f && data.values[0] <= 1.0f))
        data.values[0] = 1.0f;
    GetOptionalBoolArg(L, 4, &data.forceFace, false);
    return Store(L, data);
}

// A vector, or a Ren whose position (or forward axis) is taken; (0,0,0) for neither.
VintraMath::Vec4 PointOrRen(lua_State* L, int index, bool forward)
{
    if (MorvekLua::IsLuaVector(L, index))
        return ReadVec4(L, index);
    VintraMath::Vec4 out;
    const RenID ren = ToRenID(L, index);
    if (ren != 0 && !(forward ? GetRenForward(ren, out) : GetRenPosition(ren, out)))
        out = VintraMath::Vec4();
    return out;
}

int CreateBehaviorFacePositionData(lua_State* L)
{
    AIBehaviorData data = NewData(L, kBehaviorDataFacePosition);
    data.points[0] = PointOrRen(L, 2, false);
    return Store(L, data);
}

int CreateBehaviorFaceDirectionData(lua_State* L)
{
    AIBehaviorData data = NewData(L, kBehaviorDataFaceDirection);
    data.points[0] = PointOrRen(L, 2, true);
    return Store(L, data);
}

int CreateBehaviorPlayAnimData(lua_State* L)
{
    AIBehaviorData data = NewData(L, kBehaviorDataPlayAnim);
    GetOptionalBoolArg(L, 2, &data.forceFace, true);
    GetOptionalFloatArg(L, 3, &data.values[0], 0.0f);
    return Store(L, data);
}

int CreateBehaviorFleeTargetData(lua_State* L)
{
    AIBehaviorData data = NewData(L, kBehaviorDataFleeTarget);
    GetOptionalFloatArg(L, 2, &data.values[0], 0.0f);
    GetOptionalBoolArg(L, 3, &data.forceFace, false);
    return Store(L, data);
}

int CreateBehaviorDodgeLineData(lua_State* L)
{
    AIBehaviorData data = NewData(L, kBehaviorDataDodge);
    data.isLine = true;
    data.points[0] = ReadVec4(L, 2);
    data.points[1] = ReadVec4(L, 3);
    GetOptionalFloatArg(L, 4, &data.values[0], 0.0f);
    return Store(L, data);
}

int CreateBehaviorDodgePointData(lua_State* L)
{
    AIBehaviorData data = NewData(L, kBehaviorDataDodge);
    data.points[0] = ReadVec4(L, 2);
    GetOptionalFloatArg(L, 3, &data.values[0], 0.0f);
    return Store(L, data);
}

int CreateBehaviorVurorDashData(lua_State* L)
{
    AIBehaviorData data = NewData(L, kBehaviorDataDash);
    GetOptionalFloatArg(L, 2, &data.values[0], -1.0f);
    GetOptionalFloatArg(L, 3, &data.values[1], -1.0f);
    data.ren = ToRenID(L, 4);
    return Store(L, data);
}

int CreateBehaviorMoveToSiteData(lua_State* L)
{
    AIBehaviorData data = NewData(L, kBehaviorDataMoveToSite);
    data.ren = ToRenID(L, 2);
    return Store(L, data);
}

// --- combat settings and life cycle ------------------------------------------------------

int SetInvincible(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    const bool on = ToBool(L, 2);
    const char* reason = nullptr;
    GetOptionalStringArg(L, 3, &reason, "No name");
    if (ai && Handler())
        Handler()->SetInvincible(ai->renID, on, NameCrc(reason));
    return 0;
}

int SetKnockdown(lua_State* L, float AIScriptSettings::*field)
{
    AIComp* ai = FindAI(ToRenID(L, 1));
    const float value = float(luaL_checknumber(L, 2));
    if (ai)
        ai->script.*field = value;
    return PushBool(L, ai != nullptr);
}

int SetKnockdownMass(lua_State* L) { return SetKnockdown(L, &AIScriptSettings::knockdownMass); }
int SetKnockdownVelocity(lua_State* L) { return SetKnockdown(L, &AIScriptSettings::knockdownVelocity); }

// The physical behaviours' stationary test: how long and below what average
// speed a body must rest before it recovers; no delay before the test.
int SetBehaviorRecoveryParameters(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const float time = float(luaL_checknumber(L, 2));
    const float speed = float(luaL_checknumber(L, 3));
    if (AnimationComp* animation = FindAnimation(ren))
        animation->SetStationaryTimers(time, speed, 0.0f, false);
    return 0;
}

int SetGetUp(lua_State* L, bool on)
{
    if (AIComp* ai = GetAICompForScript(L, 1))
        ai->script.getUpEnabled[0] = ai->script.getUpEnabled[1] = on;
    return 0;
}

int EnableGetUpBehavior(lua_State* L) { return SetGetUp(L, true); }
int DisableGetUpBehavior(lua_State* L) { return SetGetUp(L, false); }

int SetFlag(lua_State* L, bool AIScriptSettings::*field, bool fallback)
{
    AIComp* ai = GetAICompForScript(L, 1);
    bool value = fallback;
    GetOptionalBoolArg(L, 2, &value, fallback);
    if (ai)
        ai->script.*field = value;
    return 0;
}

int SetIsFlying(lua_State* L)
{
    AIComp* ai = GetAICompForScript(L, 1);
    bool flying = false;
    GetOptionalBoolArg(L, 2, &flying, false);
    if (ai)
        ai->SetIsFlying(flying);
    return 0;
}
// The vazid-blocking functions act only on an AI that has vazid blocking.
AIVurorBlocking* VurorBlockingForScript(lua_State* L)
{
    AIComp* ai = GetAICompForScript(L, 1);
    return ai ? ai->vurorBlocking.get() : nullptr;
}

int SetVurorBlockingEnabled(lua_State* L)
{
    bool on = false;
    GetOptionalBoolArg(L, 2, &on, false);
    if (AIComp* ai = GetAICompForScript(L, 1); ai && ai->vurorBlocking)
        ai->SetVurorBlockingEnabled(on);
    return 0;
}

int SetVurorSpamCounterEnabled(lua_State* L)
{
    bool on = false;
    GetOptionalBoolArg(L, 2, &on, false);
    if (AIVurorBlocking* blocking = VurorBlockingForScript(L))
        blocking->spamCounterEnabled = on;
    return 0;
}
int SetShouldMeleeCounter(lua_State* L) { return SetFlag(L, &AIScriptSettings::meleeCounter, false); }

int EnableAnticipateCollision(lua_State* L)
{
    if (AIComp* ai = GetAICompForScript(L, 1))
        ai->script.anticipateCollision = ToBool(L, 2);
    return 0;
}

int EnableOnScreenCheck(lua_State* L)
{
    AIComp* ai = GetAICompForScript(L, 1);
    bool on = false;
    GetOptionalBoolArg(L, 2, &on, false);
    if (ai) {
        ai->script.onScreenCheck = on;
        ai->script.onScreen = false;
        ai->script.onScreenTime = 0.0f;
    }
    return 0;
}

// A percentage is set only when it is given and not negative; the setters
// pass over a counter type outside 1 to 8.
int SetPercentage(lua_State* L, bool block)
{
    AIVurorBlocking* blocking = VurorBlockingForScript(L);
    int type = 0;
    GetOptionalIntArg(L, 2, &type, 0);
    const float percentage = GetOptionalNumberArg(L, 3, -1.0f);
    if (!blocking || !(percentage >= 0.0f))
        return 0;
    if (block)
        blocking->SetBlockPercentage(type, percentage);
    else
        blocking->SetCounterPercentage(type, percentage);
    return 0;
}

// The counter mode stays as the definition set it.
int SetCounterAbility(lua_State* L, bool block)
{
    AIVurorBlocking* blocking = VurorBlockingForScript(L);
    int type = 0;
    GetOptionalIntArg(L, 2, &type, 0);
    const char* group = luaL_checkstring(L, 3);
    const char* entry = luaL_checkstring(L, 4);
    if (!blocking)
        return 0;
    if (block)
        blocking->SetBlockAbility(type, GroupAbility(group, entry));
    else
        blocking->SetCounterAbility(type, GroupAbility(group, entry));
    return 0;
}

int SetVurorBlockPercentage(lua_State* L) { return SetPercentage(L, true); }
int SetVurorCounterPercentage(lua_State* L) { return SetPercentage(L, false); }
int SetVurorBlockAbility(lua_State* L) { return SetCounterAbility(L, true); }
int SetVurorCounterAbility(lua_State* L) { return SetCounterAbility(L, false); }

int DisabledTurretWhenTargetOutOfAngleLimit(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    AIComp* ai = FindAI(ren);
    if (ai == nullptr || !RenAttribGetBoolean(ren, kTurretAttrib))
        return PushBool(L, false);
    ai->script.turretAngleLimit = ToBool(L, 2);
    return PushBool(L, true);
}

int VurorBreakVurorGrip(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    if (ai && Handler())
        Handler()->BreakGrip(ai->renID);
    return 0;
}

int SetAITetherRenID(lua_State* L)
{
    AIComp* ai = GetAICompForScript(L, 1);
    const RenID tether = ToRenID(L, 2);
    if (ai && IsLiveRen(tether))
        ai->tether.ren = tether;
    return 0;
}

// A radius of 0 or below is refused, and so is a NaN, which no comparison
// would ever place inside it.
int SetTetherRadius(lua_State* L, float AITether::*field)
{
    AIComp* ai = GetAICompForScript(L, 1);
    const float radius = GetOptionalNumberArg(L, 2, 0.0f);
    if (ai && radius > 0.0f)
        ai->tether.*field = radius;
    return 0;
}

int SetAITetherInnerRadius(lua_State* L) { return SetTetherRadius(L, &AITether::innerRadius); }
int SetAITetherOuterRadius(lua_State* L) { return SetTetherRadius(L, &AITether::outerRadius); }

int KillActor(lua_State* L)
{
    if (GameComp* game = FindGameComp(ToRenID(L, 1)))
        game->Kill(0);
    return 0;
}

int KillAll(lua_State*)
{
    if (gpAIManager)
        gpAIManager->KillAll(true);
    return 0;
}

int Resurrect(lua_State* L)
{
    if (GameComp* game = FindGameComp(ToRenID(L, 1)))
        game->Revive();
    return 0;
}

int CullDead(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    GameComp* game = FindGameComp(ren);
    if (game == nullptr || FindAI(ren) == nullptr)
        return 0;
    if (game->health.GetValue() > 0.0f)
        game->Kill(0);
    if (Handler())
        Handler()->FlushDead(ren);
    return 0;
}

int RecycleRen(lua_State* L)
{
    if (AIComp* ai = GetAICompForScript(L, 1))
        ai->Recycle();
    return 0;
}

int CinematicSingleSpawn(lua_State* L)
{
    const char* actor = luaL_checkstring(L, 1);
    const uint32_t key = AssetCatalog::AssetNameCrc(actor, false);
    if (key == 0)
        return PushRen(L, 0);
    // Names come from scripts: a long one is cut to the buffer, never copied past it.
    char name[kRenNameBufferSize > kSpawnNameSize ? kRenNameBufferSize : kSpawnNameSize] = {};
    if (lua_type(L, 2) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, 2, &length);
        length = std::min(length, kSpawnNameSize - 1);
        std::memcpy(name, text, length);
        name[length] = '\0';
    } else {
        RenMakeUniqueName(name, actor);
    }
    const VintraMath::Quat rotation;
    Ren* spawned = Engine().SpawnActor(name, nullptr, key, VintraMath::Vec4(), rotation, VintraMath::Vec4(1.0f, 1.0f, 1.0f, 0.0f));
    return PushRen(L, spawned ? spawned->renID : 0);
}

int Spawner(lua_State* L, int op)
{
    AISpawnerComp* spawner = GetAISpawnerComp(ToRenID(L, 1));
    if (spawner == nullptr)
        return 0;
    if (op == 2)
        spawner->Reset();
    else
        spawner->SetEnabled(op == 1);
    return 0;
}

int EnableSpawner(lua_State* L) { return Spawner(L, 1); }
int DisableSpawner(lua_State* L) { return Spawner(L, 0); }
int ResetSpawner(lua_State* L) { return Spawner(L, 2); }

int AttachBossMeter(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (PlayerDravn* player = FirstPlayerDravn())
        player->mBossMeterRen = ren;
    return 0;
}

// --- sites ---------------------------------------------------------------------------------

int GetAllSites(lua_State* L)
{
    const char* type = luaL_checkstring(L, 1);
    lua_newtable(L);
    const std::vector<SiteComp*>* sites = gpSiteManager ? gpSiteManager->GetSiteGroup(NameCrc(type)) : nullptr;
    for (size_t i = 0; sites && i < sites->size(); ++i) {
        MorvekLua::lua_pushrenid(L, (*sites)[i]->renID);
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int FindClosestSite(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const char* type = luaL_checkstring(L, 2);
    VintraMath::Vec4 at;
    const SiteComp* site =
        gpSiteManager && GetRenPosition(ren, at) ? gpSiteManager->GetClosestSite(NameCrc(type), at) : nullptr;
    return PushRen(L, site ? site->renID : 0);
}

int PickRandomSite(lua_State* L)
{
    const char* type = luaL_checkstring(L, 1);
    const SiteComp* site = gpSiteManager ? gpSiteManager->GetRandomSite(NameCrc(type)) : nullptr;
    return PushRen(L, site ? site->renID : 0);
}

// --- functions without effect --------------------------------------------------------------

int SetPatrolPath(lua_State* L) { return PushBool(L, false); }
int Nothing(lua_State*) { return 0; }

int DebugPrint(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const char* message = luaL_optstring(L, 2, "");
    if (FindAI(ren) == nullptr)
        MorvekLua::Log(0, "AI_DebugPrint: wanted to say '%s', but '%s' (%d) has no AI\n", message, RenNameForTrace(ren),
                       int(ren));
    else if (lua_isboolean(L, 3) && lua_toboolean(L, 3))
        MorvekLua::Log(0, "%s\n", message);
    return 0;
}

#define AI_FN(name, text) {#name, name, text}

constexpr Function kFunctions[] = {
    AI_FN(GetAllInVolume, "( volumeRen ) = renList 'The living AIs inside the volume'"),
    AI_FN(GetAllRens, "() = renList 'Returns a huge-under-optimized-not-recommended list of all rens'"),
    AI_FN(GetAllInRadius, "( center, radius, max ) = renList 'The AIs within radius of center'"),
    AI_FN(GetAllEnemiesInRadius, "( ren, radius, max, bSort, bInFront ) = renList 'The enemies of ren within radius'"),
    AI_FN(IsAlive, "( Ren ) = ( bool ) 'Test if an AI is alive'"),
    AI_FN(IsNPC, "( Ren ) = ( bool ) 'Test if a Ren has an AI'"),
    AI_FN(ExecuteAbility, "( ren, sAbility, data ) = nil 'Executes sAbility for ren using data'"),
    AI_FN(DoAbility, "( ren, ability, sWeaponName ) = ( bSuccess ) 'Makes the AI use the ability when it can'"),
    AI_FN(EnableBrain, "( Ren ) = nil 'Turns the brain on'"),
    AI_FN(EnableAllBrain, "() = nil 'Turns every brain on'"),
    AI_FN(DisableBrain, "( Ren ) = nil 'Turns the brain and its move set off'"),
    AI_FN(DisableAllBrain, "() = nil 'Turns every brain and move set off'"),
    AI_FN(DisableBrainExceptMoveSet, "( Ren ) = nil 'Turns the brain off, keeping its move set'"),
    AI_FN(DisableAllBrainExceptMoveSet, "() = nil 'Turns every brain off, keeping the move sets'"),
    AI_FN(SetPatrolPath, "( Ren, RenList, Speed ) = ( bSuccess ) 'Set an AI's patrol path'"),
    AI_FN(SetBehaviorRecoveryParameters, "( Ren, stationaryTime, minAverageVelocity ) = nil 'Recovery limits of physical behaviours'"),
    AI_FN(EnableGetUpBehavior, "( Ren ) = nil 'Lets the AI get up'"),
    AI_FN(DisableGetUpBehavior, "( Ren ) = nil 'Keeps the AI down'"),
    AI_FN(IsGettingUp, "( renID ) = bGettingUp 'Returns whether or not a ren is in the process of getting up'"),
    {"AvoidObstaclesOfMassGreaterThan", Nothing, "( Ren, Mass ) = nil 'Make an AI avoid obstacles of mass greater than Mass'"},
    {"DoDamage", Nothing, "nil = nil 'Ignore'"},
    AI_FN(KillActor, "( Ren ) = nil 'Kills the Ren'"),
    AI_FN(KillAll, "() = nil 'Kills every AI'"),
    AI_FN(LockTarget, "( Ren1, Ren2 ) = nil 'Locks Ren1 onto Ren2'"),
    AI_FN(UnlockTarget, "( Ren ) = nil 'Releases the locked target'"),
    AI_FN(MakeAware, "( Ren1, Ren2 ) = nil 'Ren1 and its friends nearby become aware of Ren2'"),
    AI_FN(Resurrect, "( Ren ) = nil 'Brings the Ren back to life'"),
    AI_FN(SetInvincible, "( Ren, bInvincible, sReason ) = nil 'Makes the AI invincible or not'"),
    AI_FN(DisableSteeringBehaviors, "( Ren, bDisable ) = nil 'Switches the AI steering off or on'"),
    AI_FN(MakeJumpTo, "( Ren, Pos ) = ( bSuccess ) 'Make an AI jump to a position.'"),
    AI_FN(MakeMoveTo, "( Ren, Pos, bFiring, Speed, Walking ) = ( bSuccess ) 'Make an AI go to a position, possibly while firing.'"),
    AI_FN(MakeMoveToOffsetFromPos, "( Ren, TargetPos, StartPos, bFiring, Speed, Walking ) = ( bSuccess ) 'Make an AI move by the offset between two positions.'"),
    AI_FN(MakeMoveToUntilTargetAcquired, "( Ren, Pos, Speed, Walking ) = ( bSuccess ) 'Make an AI go to a position until it finds a target.'"),
    AI_FN(HoldPosition, "( Ren, breakoutDistance ) = ( bSuccess ) 'Make an AI hold its position'"),
    AI_FN(HoldAndAttack, "( Ren1, Ren2, breakoutDistance ) = ( bSuccess ) 'Make an AI hold and attack'"),
    AI_FN(FaceTarget, "( Ren1, Ren2 ) = ( bSuccess ) 'Make an AI face a target'"),
    AI_FN(FaceDirection, "( Ren, Dir ) = nil 'Make an AI face a direction'"),
    AI_FN(FaceObject, "( Ren1, Ren2 ) = nil 'Make an AI face an object'"),
    AI_FN(AttackTarget, "( Ren1, Ren2 ) = ( bSuccess ) 'Make an AI attack a target'"),
    AI_FN(UseCover, "( Ren1, CoverRen, breakoutDistance ) = ( bSuccess ) 'Make an AI take cover'"),
    AI_FN(Ambush, "( Ren1, CoverRen, breakoutDistance ) = ( bSuccess ) 'Make an AI wait in ambush'"),
    AI_FN(Idle, "( Ren ) = ( bSuccess ) 'Make an AI idle'"),
    AI_FN(TargetPractice, "( Ren, TargetRen, sGroup, sAbility ) = ( bSuccess ) 'Make an AI practise an ability on a target'"),
    AI_FN(RestoreAI, "( Ren ) = ( true ) 'Give the AI back to its brain'"),
    AI_FN(RestoreOriginalBrain, "( Ren ) = nil 'Switch back to the configured brain'"),
    AI_FN(SetKnockdownMass, "( Ren, mass ) = ( bSuccess ) 'Minimum mass that knocks the AI down'"),
    AI_FN(SetKnockdownVelocity, "( Ren, velocity ) = ( bSuccess ) 'Minimum velocity that knocks the AI down'"),
    AI_FN(IsAwareOfEnemies, "( Ren ) = ( bool ) 'Whether the AI knows of enemies'"),
    AI_FN(CanMoveToOffset, "( Ren, Offset ) = ( bool ) 'Whether there is ground at the offset'"),
    AI_FN(DisabledTurretWhenTargetOutOfAngleLimit, "( Ren, bEnable ) = ( bool ) 'Turret switch for targets out of its angle'"),
    AI_FN(EnableAnticipateCollision, "( Ren, bEnable ) = nil 'Collision anticipation on or off'"),
    AI_FN(CinematicSingleSpawn, "( sActor, sName ) = ( Ren ) 'Spawns one actor at the origin'"),
    AI_FN(EnableSpawner, "( SpawnerRen ) = nil 'Enables the spawner'"),
    AI_FN(DisableSpawner, "( SpawnerRen ) = nil 'Disables the spawner'"),
    AI_FN(ResetSpawner, "( SpawnerRen ) = nil 'Restarts the spawner'"),
    AI_FN(GetSpawner, "( Ren ) = ( SpawnerRen ) 'The spawner that made the AI'"),
    AI_FN(GetCurrentAITarget, "( Ren ) = ( TargetRen ) 'The AI current target'"),
    AI_FN(SetDesiredAbility, "( Ren, sGroup, sAbility ) = nil 'The ability the AI uses at its next think'"),
    AI_FN(HasDesiredAbility, "( Ren ) = ( bool ) 'Whether a desired ability is set'"),
    AI_FN(FindObjectToThrow, "( Ren ) = ( ObjectRen ) 'Something the AI could throw'"),
    AI_FN(SetMindState, "( Ren, mindState ) = nil 'Sets the brain mind state'"),
    AI_FN(GetMindState, "( Ren ) = ( mindState ) 'The brain mind state'"),
    AI_FN(DebugPrint, "( Ren, sMessage, bTraceOut ) = nil 'Traces a message for an AI'"),
    {"DebugBreakPoint", Nothing, "nil = nil 'Ignore'"},
    AI_FN(PosInRange, "( AIRen, ObjectRen, distance ) = ( bool ) 'Whether the two are within the distance'"),
    AI_FN(TargetWithinRange, "( Ren, min, max ) = ( bool ) 'Whether the target distance is within [min, max]'"),
    AI_FN(IsAIOnScreen, "( Ren ) = ( bool ) 'Whether the AI is on screen'"),
    AI_FN(OnScreenDuration, "( Ren ) = ( seconds ) 'How long the AI has been on screen'"),
    AI_FN(EnableOnScreenCheck, "( Ren, bEnable ) = nil 'Turns the on-screen check on or off'"),
    AI_FN(VurorBreakVurorGrip, "( Ren ) = nil 'Makes the AI break a grip that holds it'"),
    AI_FN(ChangeLocomotionContext, "( Ren, sContext ) = nil 'Changes the AI locomotion context'"),
    AI_FN(IsBrainReady, "( Ren, priority ) = ( bool ) 'Whether the brain accepts that priority'"),
    AI_FN(GetTargetDistance, "( Ren ) = ( distance ) 'Distance to the current target, -1 without one'"),
    AI_FN(CanInterrupt, "( Ren, priority ) = ( bool ) 'Whether the AI can be interrupted at that priority'"),
    AI_FN(RequestAbilityChange, "( Ren, sGroup, sAbility, duration, dataHandle, priority ) = ( bSuccess ) 'Asks the boss brain for an ability'"),
    AI_FN(RequestAbilityChangeWithProbability, "( Ren, probability, sGroup, sAbility, duration, dataHandle, priority ) = ( bSuccess ) 'Queues an ability with a probability'"),
    AI_FN(AppendSeqToProbAbility, "( Ren, sGroup, sAbility, duration, dataHandle, bAllValid, priority ) = ( bSuccess ) 'Appends a step to the last probability request'"),
    AI_FN(AppendAbilitySequence, "( Ren, sGroup, sAbility, duration, dataHandle, priority ) = ( bSuccess ) 'Appends an ability to the sequence'"),
    AI_FN(VurorAbilityChange, "( Ren, sGroup, sAbility, duration, dataHandle, priority ) = ( bSuccess ) 'Forces an ability on the boss brain'"),
    AI_FN(RequestAbilityChangeEx, "( Ren, requestID, prerequisite, sGroup, sAbility, duration, dataHandle, priority ) = ( bSuccess ) 'RequestAbilityChange with a request id'"),
    AI_FN(RequestAbilityChangeWithProbabilityEx, "( Ren, probability, requestID, prerequisite, sGroup, sAbility, duration, dataHandle, priority ) = ( bSuccess ) 'RequestAbilityChangeWithProbability with a request id'"),
    AI_FN(AppendSeqToProbAbilityEx, "( Ren, requestID, prerequisite, sGroup, sAbility, duration, dataHandle, bAllValid, priority ) = ( bSuccess ) 'AppendSeqToProbAbility with a request id'"),
    AI_FN(AppendAbilitySequenceEx, "( Ren, requestID, prerequisite, sGroup, sAbility, duration, dataHandle, priority ) = ( bSuccess ) 'AppendAbilitySequence with a request id'"),
    AI_FN(VurorAbilityChangeEx, "( Ren, requestID, prerequisite, sGroup, sAbility, duration, dataHandle, priority ) = ( bSuccess ) 'VurorAbilityChange with a request id'"),
    AI_FN(InterruptBrain, "( Ren ) = nil 'Interrupts what the brain is doing'"),
    AI_FN(SetProbabilityQueueName, "( Ren, sName ) = nil 'Debug name of the probability queue'"),
    AI_FN(SetLastAbilityScaleFactor, "( Ren, factor ) = nil 'Factor for picking the last ability again'"),
    AI_FN(EvaluateProbabilityAbilityQueue, "( Ren ) = ( requestID ) 'Evaluates the probability queue; -2 without a boss brain'"),
    AI_FN(ReleaseBehaviorData, "( dataHandle ) = nil 'Frees behaviour data'"),
    AI_FN(CreateBehaviorMoveToRangeData, "( bAutoRelease, closeRange, forceTargetRen ) = ( dataHandle ) 'Move to range data'"),
    AI_FN(CreateBehaviorCombatMovementData, "( bAutoRelease, tooClose, tooFar ) = ( dataHandle ) 'Combat movement data'"),
    AI_FN(CreateBehaviorMovePositionData, "( bAutoRelease, Pos, speed, bForceFace ) = ( dataHandle ) 'Move position data'"),
    AI_FN(CreateBehaviorDodgeLineData, "( bAutoRelease, Start, End, maxDistance ) = ( dataHandle ) 'Dodge line data'"),
    AI_FN(CreateBehaviorDodgePointData, "( bAutoRelease, Point, maxDistance ) = ( dataHandle ) 'Dodge point data'"),
    AI_FN(CreateBehaviorPlayAnimData, "( bAutoRelease, bForceFace, minDuration ) = ( dataHandle ) 'Play animation data'"),
    AI_FN(CreateBehaviorFleeTargetData, "( bAutoRelease, distance, bForceFace ) = ( dataHandle ) 'Flee target data'"),
    AI_FN(CreateBehaviorVurorDashData, "( bAutoRelease, speed, duration, Ren ) = ( dataHandle ) 'Dash data'"),
    AI_FN(CreateBehaviorMoveToSiteData, "( bAutoRelease, SiteRen ) = ( dataHandle ) 'Move to site data'"),
    AI_FN(CreateBehaviorFacePositionData, "( bAutoRelease, Pos/Ren ) = ( dataHandle ) 'Face position data'"),
    AI_FN(CreateBehaviorFaceDirectionData, "( bAutoRelease, Dir/Ren ) = ( dataHandle ) 'Face direction data'"),
    AI_FN(ConfirmAbilityPossibleToBeExecuted, "( Ren, sGroup, sAbility ) = ( bool ) 'Whether the AI could use the ability'"),
    AI_FN(SetScriptControlBrain, "( Ren ) = nil 'Gives the brain to the script'"),
    AI_FN(CheckAbilityCanBeExecuted, "( Ren, sGroup, sAbility ) = ( bool ) 'Whether the AI may use the ability now'"),
    AI_FN(GetAbilityList, "( Ren ) = abilityTable 'The abilities of the Ren, keyed from 0'"),
    AI_FN(EscortTarget, "( AIRen, EscorteeRen, options ) = nil 'Makes the AI escort a Ren'"),
    AI_FN(Agitate, "( AIRen, AgitatorRen ) = nil 'Makes the AI aware of the agitator'"),
    AI_FN(RecycleRen, "( Ren ) = nil 'Gives the AI back to its spawner'"),
    AI_FN(CullDead, "( Ren ) = nil 'Kills and removes the AI'"),
    AI_FN(GetAllSites, "( sType ) = siteList 'The sites of a type'"),
    AI_FN(FindClosestSite, "( Ren, sType ) = ( SiteRen ) 'The site of a type closest to the Ren'"),
    AI_FN(PickRandomSite, "( sType ) = ( SiteRen ) 'A random site of a type'"),
    AI_FN(IsBlockableAttackDetected, "( Ren ) = (bool) 'Check for incoming force blockable attacks'"),
    AI_FN(IsPlayerMeleeAttackDetected, "() = ( stage ) 'The player melee combo stage, 0 for none'"),
    AI_FN(SetShouldMeleeCounter, "( Ren, bCounter ) = nil 'Whether the AI counters melee attacks'"),
    AI_FN(GetPlayerBlockDuration, "() = ( seconds ) 'How long the player has been blocking'"),
    AI_FN(IsRenProne, "( Ren ) = ( bool ) 'Whether the Ren lies on the ground'"),
    AI_FN(IsFreeToAttack, "( Ren ) = ( bool ) 'Whether nothing keeps the AI from attacking'"),
    AI_FN(IsBlockCountEqual, "( Ren, count ) = ( bool ) 'Whether the AI block count equals count'"),
    AI_FN(IsRenBlocking, "( Ren ) = ( bool ) 'Whether the Ren is blocking'"),
    AI_FN(GetMeleeWeapon, "( Ren ) = ( WeaponRen ) 'The melee weapon of the Ren'"),
    AI_FN(IsRenDeath, "( Ren ) = ( bool ) 'Whether the Ren is dead'"),
    AI_FN(IsRenVurorGripped, "( Ren ) = ( bool ) 'Whether a grip holds the Ren'"),
    AI_FN(IsRenTargetingRen, "( SourceRen, TargetRen ) = ( bool ) 'Whether the source targets the target'"),
    AI_FN(AttachBossMeter, "( Ren ) = nil 'Shows the boss meter for the Ren'"),
    AI_FN(SetIsFlying, "( Ren, bFlying ) = nil 'Whether the AI flies'"),
    AI_FN(SetVurorBlockingEnabled, "( Ren, bEnabled ) = (nil) 'Toggle on or off the vazid blocking system for this AI'"),
    AI_FN(SetVurorBlockPercentage, "( Ren, kCounterType, kPercentage) = (nil) 'Set how often a particular vazid power is blocked'"),
    AI_FN(SetVurorBlockAbility, "( Ren, kCounterType, kAbilityGroup, kAbilityNameInGroup) = (nil) 'Set the ability used to block a vazid power'"),
    AI_FN(SetVurorCounterPercentage, "( Ren, kCounterType, kPercentage) = (nil) 'Set how often a particular vazid power is countered'"),
    AI_FN(SetVurorCounterAbility, "( Ren, kCounterType, kAbilityGroup, kAbilityNameInGroup) = (nil) 'Set the ability used to counter a vazid power'"),
    AI_FN(SetVurorSpamCounterEnabled, "( Ren, bEnabled ) = (nil) 'Toggle on or off the force spam counter system for this AI'"),
    AI_FN(GetAITetherRenID, "( Ren ) = ( TetherRen ) 'The AI tether'"),
    AI_FN(GetAITetherInnerRadius, "( Ren ) = ( radius ) 'The tether inner radius'"),
    AI_FN(GetAITetherOuterRadius, "( Ren ) = ( radius ) 'The tether outer radius'"),
    AI_FN(SetAITetherRenID, "( Ren, TetherRen ) = nil 'Sets the AI tether'"),
    AI_FN(SetAITetherInnerRadius, "( Ren, radius ) = nil 'Sets the tether inner radius'"),
    AI_FN(SetAITetherOuterRadius, "( Ren, radius ) = nil 'Sets the tether outer radius'"),
    {"ToggleDebugInfo", Nothing,
     "( Ren ) = (nil) 'Turns on on-screen debug info for a given ren, should ONLY BE USED for debugging, don't check it in'"},
    AI_FN(GetCurrentMovesetState,
          "( Ren ) = (statename) 'Gets the current moveset state name for a given ren, should ONLY BE USED for debugging, don't check it in'"),
};

#undef AI_FN

constexpr MorvekLua::IntegerConstant kMindStates[] = {
    {0, "Normal", "eAIMindStateNormal"}, {1, "Agitated", "eAIMindStateAgitated"}, {2, "Combat", "eAIMindStateCombat"},
    {3, "Sniper", "eAIMindStateSniper"}, {4, "_Max", "eAIMindState_Max"},       {0, nullptr, nullptr},
};

constexpr MorvekLua::IntegerConstant kBrainPriorities[] = {
    {30000, "High", nullptr},   {35000, "Impressive", nullptr}, {40000, "Blocking", nullptr},
    {45000, "Script", nullptr}, {50000, "Normal", nullptr},     {55000, "ScriptIdle", nullptr},
    {80000, "None", nullptr},   {0, nullptr, nullptr},
};

constexpr MorvekLua::IntegerConstant kConstants[] = {
    {-1, "NullBehaviorIndex", nullptr}, {-2, "InValidAbilityID", nullptr}, {-1, "UnknownAbilityID", nullptr},
    {-1, "NoPrerequisite", nullptr},    {-2, "IgnoreAbilityCanExecute", nullptr}, {0, nullptr, nullptr},
};

// The messages the AI sends to scripts: the script key and the hashed name.
constexpr std::pair<const char*, const char*> kMessages[] = {
    {"BehaviorBegin", "BehaviorBegin"},
    {"BehaviorEnd", "BehaviorEnd"},
    {"BehaviorGetInterrupt", "BehaviorGetInterrupt"},
    {"BlockedAnAttack", "BlockedAnAttack"},
    {"CounteredAnAttack", "CounteredAnAttack"},
    {"VurizizeBegin", "VurizizeBegin"},
    {"VurizizeEnd", "VurizizeEnd"},
    {"MiniGameBehaviorWin", "MiniGameBehavior_MiniGameWin"},
    {"MiniGameBehaviorFail", "MiniGameBehavior_MiniGameFail"},
    {"MoveToSiteFailed", "BehaviorMoveToSite_Failed"},
    {"ProjectileHitRen", "ProjectileHitRen"},
};

} // namespace
} // namespace AIModule

void RegisterAIScriptModule()
{
    using namespace AIModule;
    AddFunctions("ai", kFunctions);
    MorvekLua::AddIntegerConstantList("ai", "MindState", kMindStates);
    MorvekLua::AddIntegerConstantList("ai", "BrainPriority", kBrainPriorities);
    MorvekLua::AddIntegerConstantList("ai", "Constant", kConstants);
    MorvekLua::AddConstantContainer("ai", "Msg");
    for (const auto& [key, name] : kMessages)
        MorvekLua::AddCrc32Constant("ai", "Msg", key, NameCrc(name));
}

} // namespace Morvek

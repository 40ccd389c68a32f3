// What the files of the script module "ai" share: the AI of a script's
// argument, the result pushers, and the query functions that the module's
// registration lists in its order.
#pragma once

#include "engine/entity/Ren.h"

#include <lua.h>

namespace Morvek {

class AIComp;
class AIScriptHandler;
class AnimationComp;
class PlayerDravn;

namespace AIModule {

AIComp* FindAI(RenID ren);                          // null without the AI manager or an AI
AIComp* GetAICompForScript(lua_State* L, int index); // the argument's AI; traces when there is none
AIScriptHandler* Handler();                         // the brains' script handler, null until installed
AnimationComp* FindAnimation(RenID ren);
PlayerDravn* FirstPlayerDravn();                    // the first player's controller; null without one
int PushBool(lua_State* L, bool value);             // each pushes one result and returns 1
int PushNumber(lua_State* L, lua_Number value);
int PushRen(lua_State* L, RenID ren);

// Queries over AIs and characters (AIScriptQueries.cpp).
int GetAllInVolume(lua_State* L);
int GetAllRens(lua_State* L);
int GetAllInRadius(lua_State* L);
int GetAllEnemiesInRadius(lua_State* L);
int IsAlive(lua_State* L);
int IsRenDeath(lua_State* L);
int IsNPC(lua_State* L);
int IsRenProne(lua_State* L);
int IsRenBlocking(lua_State* L);
int IsRenVurorGripped(lua_State* L);
int IsGettingUp(lua_State* L);
int IsPlayerMeleeAttackDetected(lua_State* L);
int GetPlayerBlockDuration(lua_State* L);
int IsRenTargetingRen(lua_State* L);
int GetMeleeWeapon(lua_State* L);
int IsAwareOfEnemies(lua_State* L);
int IsFreeToAttack(lua_State* L);
int IsBlockableAttackDetected(lua_State* L);
int IsBlockCountEqual(lua_State* L);
int GetCurrentAITarget(lua_State* L);
int GetSpawner(lua_State* L);
int GetTargetDistance(lua_State* L);
int TargetWithinRange(lua_State* L);
int PosInRange(lua_State* L);
int CanMoveToOffset(lua_State* L);
int GetMindState(lua_State* L);
int GetAbilityList(lua_State* L);
int GetCurrentMovesetState(lua_State* L);
int IsAIOnScreen(lua_State* L);
int OnScreenDuration(lua_State* L);
int GetAITetherRenID(lua_State* L);
int GetAITetherInnerRadius(lua_State* L);
int GetAITetherOuterRadius(lua_State* L);

} // namespace AIModule
} // namespace Morvek

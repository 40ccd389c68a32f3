// The queries of the script module "ai": lists of AIs (all, in a volume, in
// a radius, enemies in front), life, blocking, grip and getting-up states,
// the first player's combo stage and block time, targets, weapons, ranges,
// ground at an offset, the mind state, the ability list and the tether.
#include "game/scriptmodules/AIScriptModuleSupport.h"
#include "game/scriptmodules/GameScriptSupport.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIScript.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/GameComp.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Morvek {
namespace AIModule {

using namespace GameScript;
using MorvekLua::ToRenID;

namespace {

constexpr uint32_t kAbilityListAttrib = 0xEE6D125F;
constexpr int kMaxRadiusResults = 256;
constexpr uint32_t kGroundRayFilter = 4543;
constexpr float kGroundRayAbove = 0.2f, kGroundRayBelow = 1.0f;
// The player's melee combo stages, first to fourth, as its move set reports them.
constexpr int kComboStageSignals[] = {kIn_MeleeComboA, kIn_MeleeComboAA, kIn_MeleeComboAAA, kIn_MeleeComboAAAA};

} // namespace

int GetAllInVolume(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    lua_createtable(L, int(gpAIManager ? gpAIManager->AICompCount() : 0), 0);
    VolumeComp* volume = gpVolumeManager && ren != 0 ? gpVolumeManager->Find(ren) : nullptr;
    if (volume == nullptr || gpAIManager == nullptr)
        return 1;
    volume->UpdateTransform();   // the owner may have moved since the volume pass
    SortedCompPtrIterator<AIComp> it;
    int n = 0;
    for (AIComp* ai = gpAIManager->GetFirstAIComp(it); ai; ai = gpAIManager->GetNextAIComp(it)) {
        const GameComp* game = FindGameComp(ai->renID);
        VintraMath::Vec4 at;
        if (game == nullptr || !(game->health.GetValue() > 0.0f) || !GetRenPosition(ai->renID, at))
            continue;
        if (VolumeComp::ContainsPoint(volume, at, 0)) {
            MorvekLua::lua_pushrenid(L, ai->renID);
            lua_rawseti(L, -2, ++n);
        }
    }
    return 1;
}

int GetAllRens(lua_State* L)
{
    lua_newtable(L);
    if (gpAIManager == nullptr)
        return 1;
    SortedCompPtrIterator<AIComp> it;
    int n = 0;
    for (AIComp* ai = gpAIManager->GetFirstAIComp(it); ai; ai = gpAIManager->GetNextAIComp(it)) {
        MorvekLua::lua_pushrenid(L, ai->renID);
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

int GetAllInRadius(lua_State* L)
{
    const VintraMath::Vec4 centre = ReadVec4(L, 1);
    const float radius = float(luaL_checknumber(L, 2));
    const int maximum = std::min(MorvekLua::CheckLuaInt32(L, 3), kMaxRadiusResults);
    lua_newtable(L);
    if (gpAIManager == nullptr || maximum < 1)
        return 1;
    auto found = std::make_unique<CompsInRadius<AIComp>>();
    const int n = gpAIManager->GetAIsInRadius(centre, radius, *found, maximum);
    for (int i = 0; i < n; ++i) {
        MorvekLua::lua_pushrenid(L, found->comps[i]->renID);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int GetAllEnemiesInRadius(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const float radius = float(luaL_checknumber(L, 2));
    const int maximum = std::min(MorvekLua::CheckLuaInt32(L, 3), kMaxRadiusResults);
    const bool sort = lua_isboolean(L, 4) && lua_toboolean(L, 4);
    const bool inFront = lua_isboolean(L, 5) && lua_toboolean(L, 5);
    lua_newtable(L);
    VintraMath::Vec4 centre;
    if (gpCharacterManager == nullptr || maximum < 1 || !GetRenPosition(ren, centre))
        return 1;
    auto found = std::make_unique<CompsInRadius<CharacterComp>>();
    const int n = gpCharacterManager->GetCharactersOfRelationInRadius(centre, ren, radius, 4, *found, maximum);
    struct Enemy {
        RenID ren;
        float distSq;
    };
    std::vector<Enemy> enemies;
    for (int i = 0; i < n; ++i)
        enemies.push_back({found->comps[i]->owner, found->distSq[i].x});
    VintraMath::Vec4 forward;
    if (inFront && GetRenForward(ren, forward)) {
        // Strictly in front of the plane through the Ren whose normal is its
        // forward axis; a dropped entry takes the last one's place.
        for (size_t i = 0; i < enemies.size();) {
            VintraMath::Vec4 at;
            const bool front = GetRenPosition(enemies[i].ren, at) &&
                               (at.x - centre.x) * forward.x + (at.y - centre.y) * forward.y +
                                       (at.z - centre.z) * forward.z > 0.0f;
            if (front) {
                ++i;
            } else {
                enemies[i] = enemies.back();
                enemies.pop_back();
            }
        }
    }
    if (sort)
        std::stable_sort(enemies.begin(), enemies.end(), [](const Enemy& a, const Enemy& b) { return a.distSq < b.distSq; });
    for (size_t i = 0; i < enemies.size(); ++i) {
        MorvekLua::lua_pushrenid(L, enemies[i].ren);
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int IsAlive(lua_State* L)
{
    const GameComp* game = FindGameComp(ToRenID(L, 1));
    return PushBool(L, game && game->health.GetValue() > 0.0f);
}

int IsRenDeath(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const GameComp* game = FindGameComp(ren);
    if (game == nullptr)
        MorvekLua::Log(0, "The input ren id is not a GameComp Ren : '%s' (%d)\n", RenNameForTrace(ren), int(ren));
    return PushBool(L, game && game->health.GetValue() <= 0.0f);
}

int IsNPC(lua_State* L) { return PushBool(L, FindAI(ToRenID(L, 1)) != nullptr); }

int IsRenProne(lua_State* L)
{
    const AnimationComp* animation = FindAnimation(ToRenID(L, 1));
    return PushBool(L, animation && animation->IsLyingDown());
}

int IsRenBlocking(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const CharacterComp* character = FindCharacterComp(ren);
    if (character == nullptr) {
        MorvekLua::Log(0, "The input ren id is not a Quorvane Ren : '%s' (%d)\n", RenNameForTrace(ren), int(ren));
        return PushBool(L, false);
    }
    return PushBool(L, character->IsBlocking(GameDamage()));
}

int IsRenVurorGripped(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    EventComp* events = EventsOf(ren);
    if (events == nullptr) {
        MorvekLua::Log(0, "The input ren id do not have a EventComp Ren : '%s' (%d)\n", RenNameForTrace(ren), int(ren));
        return PushBool(L, false);
    }
    const MoveSetStateMachine* layer = events->Layer(0);
    return PushBool(L, layer && TestSignal(layer->inSignals, kIn_VurorGripped));
}

// Getting up is what the move set reports on its main layer.
int IsGettingUp(lua_State* L)
{
    const EventComp* events = EventsOf(ToRenID(L, 1));
    const MoveSetStateMachine* layer = events ? events->Layer(0) : nullptr;
    return PushBool(L, layer && TestSignal(layer->outSignals, kOut_GettingUp));
}

int IsPlayerMeleeAttackDetected(lua_State* L)
{
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    const EventComp* events = EventsOf(player);
    for (int stage = 0; events && stage < 4; ++stage)
        if (events->TestState(kComboStageSignals[stage]))
            return PushNumber(L, stage + 1);
    return PushNumber(L, 0);
}

// How long the first player has held its block.
int GetPlayerBlockDuration(lua_State* L)
{
    const PlayerDravn* player = FirstPlayerDravn();
    return PushNumber(L, player ? player->mBlockHoldTime : 0.0f);
}

int IsRenTargetingRen(lua_State* L)
{
    const RenID source = ToRenID(L, 1);
    const RenID target = ToRenID(L, 2);
    if (const AIComp* ai = FindAI(source)) {
        const CharacterComp* character = FindCharacterComp(source);
        return PushBool(L, target != 0 && (ai->target == target || (character && character->GetTargetRen() == target)));
    }
    if (gpPlayerManager && gpPlayerManager->GetPlayerComp(source)) {
        const CharacterComp* character = FindCharacterComp(source);
        const PlayerDravn* player = GetPlayerDravn(source);
        const bool targeted = player && (player->mTargeting.mMeleeTarget == target ||
                                         player->mTargeting.mRangedTarget == target ||
                                         player->mTargeting.mRangedTargetPoint == target);
        return PushBool(L, target != 0 && (targeted || (character && character->GetTargetRen() == target)));
    }
    MorvekLua::Log(0, "The input ren id is not an AI nor player : '%s' (%d)\n", RenNameForTrace(source), int(source));
    return PushBool(L, false);
}

int GetMeleeWeapon(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const QuorvaneServices& services = GetQuorvaneServices();
    if (FindAI(ren))
        return PushRen(L, services.aiMeleeWeapon ? services.aiMeleeWeapon(ren, -1) : 0);
    if (const PlayerDravn* player = GetPlayerDravn(ren))
        return PushRen(L, PlayerHeldWeapon(player->mOwner));
    return PushRen(L, 0);
}

int IsAwareOfEnemies(lua_State* L)
{
    const AIComp* ai = FindAI(ToRenID(L, 1));
    return PushBool(L, ai && ai->script.awareOfEnemies);
}

int IsFreeToAttack(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    AIScriptHandler* handler = Handler();
    return PushBool(L, ai && !(handler && handler->IsImpaired(ai->renID)));
}

int IsBlockableAttackDetected(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    AIScriptHandler* handler = Handler();
    return PushBool(L, ai && handler && handler->IsBlockableAttackIncoming(ai->renID));
}

int IsBlockCountEqual(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    int count = 0;
    GetOptionalIntArg(L, 2, &count, 0);
    return PushBool(L, ai && ai->script.blockCount == count);
}

int GetCurrentAITarget(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    return PushRen(L, ai ? ai->target : 0);
}

int GetSpawner(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    return PushRen(L, ai ? ai->spawner : 0);
}

int GetTargetDistance(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    if (ai == nullptr)
        return 0;
    return PushNumber(L, ai->target != 0 ? ai->script.targetDistance : -1.0f);
}

int TargetWithinRange(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    float minimum = 0.0f, maximum = 0.0f;
    GetOptionalFloatArg(L, 2, &minimum, 0.0f);
    GetOptionalFloatArg(L, 3, &maximum, 0.0f);
    if (ai == nullptr || minimum > maximum || ai->target == 0)
        return PushBool(L, false);
    const float d = ai->script.targetDistance;
    return PushBool(L, d >= minimum && d <= maximum);
}

int PosInRange(lua_State* L)
{
    const RenID ai = ToRenID(L, 1);
    const RenID object = ToRenID(L, 2);
    const float distance = float(luaL_checknumber(L, 3));
    VintraMath::Vec4 a, b;
    if (!IsLiveRen(ai) || !IsLiveRen(object) || !GetRenPosition(ai, a) || !GetRenPosition(object, b)) {
        MorvekLua::Log(0, "AI_CloseToPos: Cannot find the AI or the object");
        return 0;
    }
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return PushBool(L, dx * dx + dy * dy + dz * dz <= distance * distance);
}

// The offset is in the Ren's frame (turned by its heading about the vertical
// axis): there is ground there when a short ray down from just above the
// point meets something other than the Ren itself.
int CanMoveToOffset(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const VintraMath::Vec4 offset = ReadVec4(L, 2);
    VintraMath::Vec4 at, forward;
    if (!IsLiveRen(ren) || !GetRenPosition(ren, at) || !GetRenForward(ren, forward))
        return PushBool(L, false);
    const float heading = std::atan2(forward.x, forward.z);
    const float c = std::cos(heading), s = std::sin(heading);
    const float x = at.x + offset.x * c + offset.z * s, y = at.y + offset.y, z = at.z - offset.x * s + offset.z * c;
    const float from[4] = {x, y + kGroundRayAbove, z, 1.0f};
    const float to[4] = {x, y - kGroundRayBelow, z, 1.0f};
    MorvekPhysics::CastInput input;
    input.SetupInput(from, to, nullptr, kGroundRayFilter, kGroundRayFilter, false, "AI_CanMoveToOffset");
    MorvekPhysics::CastInput::IgnoreRen(ren, input, false);
    CollisionSystem::CollisionResult hit;
    return PushBool(L, CollisionSystem::RayCastClosest(input, hit));
}

int GetMindState(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    if (ai == nullptr || ai->brain == nullptr)
        return 0;
    return PushNumber(L, ai->brain->mindState);
}

// One entry per element of the ability-list attribute's lists, keyed from 0:
// [1] the element's name CRC as text, [2] the element's name.
int GetAbilityList(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const Def::DefTypeHandle type = Def::GetAttribTagDefType(kAbilityListAttrib);
    if (FindAI(ren) == nullptr || type == 0 || !Def::DefIsStructure(type))
        return 0;
    void* definition = reinterpret_cast<void*>(RenAttribGet(ren, kAbilityListAttrib, type));
    if (definition == nullptr)
        return 0;
    lua_newtable(L);
    int key = 0;
    const Def::BlockHandle block{type, definition};
    for (const Def::DEF_MAP_FIELD* f = Def::DefGetFieldList(type); !Def::DefFieldIterAtEnd(f); ++f) {
        if (f->mhDefinitionType != Def::DT_VARIABLE_ARRAY || !Def::DefIsStructure(f->mhSubDefinitionType))
            continue;
        const Def::FieldHandle list = block.find(f->mFieldName);
        for (uint32_t i = 0; i < list.mCount; ++i) {
            const Def::FieldHandle entry = list.at(int(i)).find("keygroupString");
            const char* name = !entry.IsEmpty() && entry.mData ? *static_cast<char* const*>(entry.mData) : nullptr;
            lua_createtable(L, 2, 0);
            lua_pushstring(L, CrcToName(NameCrc(name)));
            lua_rawseti(L, -2, 1);
            lua_pushstring(L, name ? name : "");
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -2, key++);
        }
    }
    return 1;
}

int GetCurrentMovesetState(lua_State* L)
{
    lua_pushstring(L, "");
    return 1;
}

int IsAIOnScreen(lua_State* L)
{
    const AIComp* ai = FindAI(ToRenID(L, 1));
    return PushBool(L, ai && ai->script.onScreenCheck && ai->script.onScreen);
}

int OnScreenDuration(lua_State* L)
{
    const AIComp* ai = FindAI(ToRenID(L, 1));
    return PushNumber(L, ai ? ai->script.onScreenTime : 0.0f);
}

int GetAITetherRenID(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    return PushRen(L, ai ? ai->tether.ren : 0);
}

int GetAITetherInnerRadius(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    return PushNumber(L, ai ? ai->tether.innerRadius : 0.0f);
}

int GetAITetherOuterRadius(lua_State* L)
{
    const AIComp* ai = GetAICompForScript(L, 1);
    return PushNumber(L, ai ? ai->tether.outerRadius : 0.0f);
}

} // namespace AIModule
} // namespace Morvek

// Script module "animation": physical behaviours, chores, blocks and bones.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/AnimationScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <lauxlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace MorvekLua {

std::span<const jov::ServiceSlot> AnimationScriptSource::Slots()
{
    using S = AnimationScriptSource;
    static const jov::ServiceSlot slots[] = {
        JOV_SERVICE_SLOT(S, startBlock), JOV_SERVICE_SLOT(S, startBlockSingleAnim),
        JOV_SERVICE_SLOT(S, detectBlockFootplants), JOV_SERVICE_SLOT(S, detectAnimFootplants),
        JOV_SERVICE_SLOT(S, hasComponent), JOV_SERVICE_SLOT(S, startBehavior), JOV_SERVICE_SLOT(S, addBehaviorListener),
        JOV_SERVICE_SLOT(S, removeBehaviorListener), JOV_SERVICE_SLOT(S, stopBehavior), JOV_SERVICE_SLOT(S, endBehaviors),
        JOV_SERVICE_SLOT(S, returnFromBehaviorControl), JOV_SERVICE_SLOT(S, stopAllBehaviors),
        JOV_SERVICE_SLOT(S, reloadBehaviors), JOV_SERVICE_SLOT(S, startTestBehavior), JOV_SERVICE_SLOT(S, stopTestBehavior),
        JOV_SERVICE_SLOT(S, reloadTestBehaviors), JOV_SERVICE_SLOT(S, setBehaviorDebug),
        JOV_SERVICE_SLOT(S, isBehaviorDriving), JOV_SERVICE_SLOT(S, bodyPartForBone),
        JOV_SERVICE_SLOT(S, setBehaviorPoolSizes), JOV_SERVICE_SLOT(S, getupPosition), JOV_SERVICE_SLOT(S, beginGetup),
        JOV_SERVICE_SLOT(S, isBodyStationary), JOV_SERVICE_SLOT(S, setStationaryTimers),
        JOV_SERVICE_SLOT(S, stationaryTimersExpired), JOV_SERVICE_SLOT(S, resetStationaryTimers),
        JOV_SERVICE_SLOT(S, choreBlockCount), JOV_SERVICE_SLOT(S, choreBlockName), JOV_SERVICE_SLOT(S, isWaitingForChore),
        JOV_SERVICE_SLOT(S, isBlockPlaying), JOV_SERVICE_SLOT(S, isBlockPrimary), JOV_SERVICE_SLOT(S, playSlotChore),
        JOV_SERVICE_SLOT(S, stopSlotChore), JOV_SERVICE_SLOT(S, setBlockParams), JOV_SERVICE_SLOT(S, chores),
        JOV_SERVICE_SLOT(S, parseChoreSets), JOV_SERVICE_SLOT(S, setChoreSet), JOV_SERVICE_SLOT(S, choreSetName),
        JOV_SERVICE_SLOT(S, unloadChoreSet), JOV_SERVICE_SLOT(S, currentAnimDuration), JOV_SERVICE_SLOT(S, freezeAnimation),
        JOV_SERVICE_SLOT(S, isAnimationFrozen), JOV_SERVICE_SLOT(S, setGrabStrength),
        JOV_SERVICE_SLOT(S, setDropFromHanging), JOV_SERVICE_SLOT(S, setDrawSkeleton), JOV_SERVICE_SLOT(S, boneModelMatrix),
        JOV_SERVICE_SLOT(S, worldMatrix), JOV_SERVICE_SLOT(S, animTranslation), JOV_SERVICE_SLOT(S, actorName),
        JOV_SERVICE_SLOT(S, skeleton), JOV_SERVICE_SLOT(S, sampleBoneAtTime), JOV_SERVICE_SLOT(S, debugSwitch),
        JOV_SERVICE_SLOT(S, setDebugSwitch),
    };
    return slots;
}

namespace {

AnimationScriptSource gSource;

struct ParamsTable {
    const char* metatable;
    ScriptBlockParams::Kind kind;
    const char* fields[4];
};

// In the order a table's metatable is matched.
constexpr ParamsTable kParamsTables[] = {
    {"_AngleParams", ScriptBlockParams::kAngle, {"angle"}},
    {"_SpeedParams", ScriptBlockParams::kSpeed, {"speed"}},
    {"_SpeedTurnAngleParams", ScriptBlockParams::kSpeedTurnAngle, {"speed", "turnAngle", "targetDirX", "targetDirZ"}},
    {"_SmoothLocomoteParams", ScriptBlockParams::kSmoothLocomote, {"speed", "curvature"}},
    {"_LungeParams", ScriptBlockParams::kLunge, {"angle", "distance"}},
    {"_StrafeParams", ScriptBlockParams::kStrafe, {"speed", "relativeTravelDirection"}},
};

bool HasComponent(Morvek::RenID ren) { return gSource.hasComponent && gSource.hasComponent(ren); }
bool LiveComponent(Morvek::RenID ren) { return Morvek::RenIsValid(ren) && HasComponent(ren); }

int PushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value);
    return 1;
}

// A chore or block argument: a name or a light-userdata CRC.
uint32_t CheckChore(lua_State* L, int index)
{
    uint32_t crc = 0;
    if (!ToNameCrc(L, index, &crc, nullptr))
        luaL_argerror(L, index, "string or int expected for chore name or id.");
    return crc;
}

bool OptionalName(lua_State* L, int index, uint32_t* crc)
{
    return !lua_isnoneornil(L, index) && ToNameCrc(L, index, crc, nullptr);
}

// --- Blocks.

int StartBlockCommon(lua_State* L, bool singleAnim)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const uint32_t chore = CheckChore(L, 2);
    uint32_t block = 0;
    const bool hasBlock = OptionalName(L, 3, &block);
    ScriptBlockParams params;
    const bool hasParams = ToBlockParams(L, 4, &params);
    const bool flag = lua_isboolean(L, 5) && lua_toboolean(L, 5);
    const float offset = singleAnim ? ToLuaFloat(L, 6) : 0.0f;
    int32_t word = 0;
    int result = -1;
    if (!singleAnim && gSource.startBlock)
        result = gSource.startBlock(ren, chore, hasBlock ? &block : nullptr, hasParams ? &params : nullptr, flag, &word);
    else if (singleAnim && gSource.startBlockSingleAnim)
        result = gSource.startBlockSingleAnim(ren, chore, hasBlock ? &block : nullptr, hasParams ? &params : nullptr,
                                              flag, std::isfinite(offset) ? offset : 0.0f, &word);
    if (result < 0)
        return 0;
    lua_pushboolean(L, result > 0);
    lua_pushnumber(L, result > 0 ? lua_Number(word) : 0);
    return 2;
}

// animation.StartBlock(ren, chore [, block [, params [, flag]]]): true and the
// handle's word when the block started, false and 0 when it did not, nothing
// when the entity cannot play the chore.
int StartBlock(lua_State* L) { return StartBlockCommon(L, false); }
int StartBlockSingleAnim(lua_State* L) { return StartBlockCommon(L, true); }

int SetBlockParams(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    ScriptBlockParams params;
    if (!Morvek::RenIsValid(ren) || !ToBlockParams(L, 4, &params))
        return PushBool(L, false);
    uint32_t chore = 0, block = 0;
    if (!ToNameCrc(L, 2, &chore, nullptr) || !ToNameCrc(L, 3, &block, nullptr))
        return PushBool(L, false);
    return PushBool(L, gSource.setBlockParams && gSource.setBlockParams(ren, chore, block, params));
}

int GetChoreBlockCount(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const char* chore = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
    const int32_t count = chore && LiveComponent(ren) && gSource.choreBlockCount ? gSource.choreBlockCount(ren, NameCrc(chore)) : 0;
    lua_pushinteger(L, std::max(count, 0));
    return 1;
}

int GetChoreBlockNameByIndex(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const char* chore = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
    const int32_t index = ToLuaInt32(L, 3);
    uint32_t crc = 0;
    if (chore && LiveComponent(ren) && gSource.choreBlockCount && gSource.choreBlockName) {
        const uint32_t choreCrc = NameCrc(chore);
        if (index >= 0 && index < gSource.choreBlockCount(ren, choreCrc))
            crc = gSource.choreBlockName(ren, choreCrc, index);
    }
    lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t(crc)));
    return 1;
}

int IsWaitingForChore(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    return PushBool(L, LiveComponent(ren) && gSource.isWaitingForChore && gSource.isWaitingForChore(ren));
}

int IsBlockPlaying(lua_State* L)
{
    const uint32_t chore = CheckChore(L, 2);
    const Morvek::RenID ren = ToRenID(L, 1);
    uint32_t block = 0;
    const bool hasBlock = OptionalName(L, 3, &block);
    return PushBool(L, LiveComponent(ren) && gSource.isBlockPlaying &&
                           gSource.isBlockPlaying(ren, chore, hasBlock ? &block : nullptr));
}

int IsBlockPrimary(lua_State* L)
{
    const uint32_t chore = CheckChore(L, 2);
    const Morvek::RenID ren = ToRenID(L, 1);
    uint32_t block = 0;
    OptionalName(L, 3, &block);
    return PushBool(L, LiveComponent(ren) && gSource.isBlockPrimary && gSource.isBlockPrimary(ren, chore, block));
}

// The overlay slot of a body part: 0 left hand, 1 right hand, 2 face, −1 none.
int OverlaySlot(lua_State* L, int index)
{
    const char* part = lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
    if (!part)
        return -1;
    const char* const parts[] = {"LeftHand", "RightHand", "Face"};
    for (int slot = 0; slot < 3; ++slot)
        if (strcasecmp(part, parts[slot]) == 0)
            return slot;
    return -1;
}

int StartBehaviorAnimOverlay(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int slot = OverlaySlot(L, 2);
    const char* chore = lua_isstring(L, 3) ? lua_tostring(L, 3) : nullptr;
    const char* block = lua_isstring(L, 4) ? lua_tostring(L, 4) : nullptr;
    if (slot >= 0 && chore && LiveComponent(ren) && gSource.playSlotChore)
        gSource.playSlotChore(ren, slot, NameCrc(chore), block ? NameCrc(block) : 0);
    return 0;
}

int EndBehaviorAnimOverlay(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int slot = OverlaySlot(L, 2);
    if (slot >= 0 && LiveComponent(ren) && gSource.stopSlotChore)
        gSource.stopSlotChore(ren, slot);
    return 0;
}

// The current chore set's chores, at keys 1 to n, as names or CRCs.
int PushChores(lua_State* L, bool crcs)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    std::vector<ScriptChore> chores;
    if (!HasComponent(ren) || !gSource.chores || !gSource.chores(ren, &chores))
        chores.clear();
    lua_createtable(L, int(chores.size()), 0);
    for (size_t i = 0; i < chores.size(); ++i) {
        if (crcs)
            lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t(chores[i].crc)));
        else
            lua_pushlstring(L, chores[i].name.data(), chores[i].name.size());
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int GetAllChoreNames(lua_State* L) { return PushChores(L, false); }
int GetAllChoreCrcs(lua_State* L) { return PushChores(L, true); }

int GetNumChores(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    std::vector<ScriptChore> chores;
    if (!HasComponent(ren) || !gSource.chores || !gSource.chores(ren, &chores))
        chores.clear();
    lua_pushinteger(L, lua_Integer(chores.size()));
    return 1;
}

int PushOneOrNil(lua_State* L, bool one)
{
    if (one)
        lua_pushinteger(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

int Parse(lua_State* L)
{
    const char* file = luaL_checkstring(L, 1);
    return PushOneOrNil(L, gSource.parseChoreSets && gSource.parseChoreSets(file));
}

// The entity as a light userdata; a number names no entity here.
Morvek::RenID RenAsUserdata(lua_State* L, int index)
{
    return lua_islightuserdata(L, index) ? ToRenID(L, index) : 0;
}

int SetChoreSet(lua_State* L)
{
    const Morvek::RenID ren = RenAsUserdata(L, 1);
    const char* name = luaL_checkstring(L, 2);
    return PushOneOrNil(L, ren && HasComponent(ren) && gSource.setChoreSet && gSource.setChoreSet(ren, name));
}

int GetChoreSet(lua_State* L)
{
    const Morvek::RenID ren = RenAsUserdata(L, 1);
    const char* name = ren && HasComponent(ren) && gSource.choreSetName ? gSource.choreSetName(ren) : nullptr;
    if (name)
        lua_pushstring(L, name);
    else
        lua_pushnil(L);
    return 1;
}

int UnloadChoreset(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (gSource.unloadChoreSet)
        gSource.unloadChoreSet(NameCrc(name));
    lua_pushnil(L);
    return 1;
}

int GetCurrentAnimTotalTime(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    lua_pushnumber(L, LiveComponent(ren) && gSource.currentAnimDuration ? gSource.currentAnimDuration(ren) : -1.0f);
    return 1;
}

int FreezeAnimation(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const bool on = !lua_isboolean(L, 2) || lua_toboolean(L, 2);
    if (HasComponent(ren) && gSource.freezeAnimation)
        gSource.freezeAnimation(ren, on);
    return 0;
}

int GetFreezeAnimation(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    return PushBool(L, HasComponent(ren) && gSource.isAnimationFrozen && gSource.isAnimationFrozen(ren));
}

int SetGrabStrength(lua_State* L)
{
    const float strength = ToLuaFloat(L, 2);
    const Morvek::RenID ren = ToRenID(L, 1);
    if (std::isfinite(strength) && LiveComponent(ren) && gSource.setGrabStrength)
        gSource.setGrabStrength(ren, strength);
    return 0;
}

int SetDropFromHanging(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    if (!LiveComponent(ren))
        return PushBool(L, false);
    if (gSource.setDropFromHanging)
        gSource.setDropFromHanging(ren, lua_toboolean(L, 2) != 0);
    return PushBool(L, true);
}

int DrawSkeleton(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    if (!LiveComponent(ren))
        return PushBool(L, false);
    if (gSource.setDrawSkeleton)
        gSource.setDrawSkeleton(ren, lua_toboolean(L, 2) != 0);
    return PushBool(L, true);
}

// --- Bones.

bool BoneMatrix(Morvek::RenID ren, const char* name, uint32_t crc, float out[16])
{
    return LiveComponent(ren) && gSource.boneModelMatrix && gSource.boneModelMatrix(ren, name, crc, out);
}

bool RenWorldMatrix(Morvek::RenID ren, float out[16])
{
    return Morvek::RenIsValid(ren) && gSource.worldMatrix && gSource.worldMatrix(ren, out);
}

int GetBonePosLocal(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const char* bone = luaL_checkstring(L, 2);
    float m[16];
    float v[4] = {};
    if (BoneMatrix(ren, bone, 0, m))
        std::memcpy(v, m + 12, sizeof v);
    PushVectorUserdata(L, v);
    return 1;
}

int GetBonePosWorld(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const char* bone = luaL_checkstring(L, 2);
    float m[16], w[16];
    float v[4] = {};
    if (BoneMatrix(ren, bone, 0, m) && RenWorldMatrix(ren, w)) {
        for (int j = 0; j < 3; ++j)
            v[j] = m[12] * w[j] + m[13] * w[4 + j] + m[14] * w[8 + j] + w[12 + j];
        v[3] = m[15];
    }
    PushVectorUserdata(L, v);
    return 1;
}

int GetBoneMatWorld(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    float bone[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float out[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (Morvek::RenIsValid(ren)) {
        float found[16];
        if (lua_islightuserdata(L, 2)) {
            if (BoneMatrix(ren, nullptr, uint32_t(uintptr_t(lua_touserdata(L, 2))), found))
                std::memcpy(bone, found, sizeof bone);
        } else if (lua_type(L, 2) == LUA_TSTRING && BoneMatrix(ren, lua_tostring(L, 2), 0, found)) {
            std::memcpy(bone, found, sizeof bone);
        }
        RenWorldMatrix(ren, world);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += bone[i * 4 + k] * world[k * 4 + j];
                out[i * 4 + j] = sum;
            }
    }
    PushMatrixUserdata(L, out);
    return 1;
}

int GetAnimTranslations(lua_State* L)
{
    const char* name = lua_isstring(L, 1) ? lua_tostring(L, 1) : "";
    float travel[3] = {};
    const int result = gSource.animTranslation ? gSource.animTranslation(NameCrc(name), travel) : 0;
    if (result == 0)
        Log(0, "No animation of name %s found\n", name);
    else if (result < 0)
        Log(0, "Anim %s has no root node\n", name);
    if (result <= 0) {
        lua_pushnil(L);
        return 1;
    }
    PushVector3Userdata(L, travel[0], travel[1], travel[2]);
    return 1;
}

constexpr size_t kSkeletonStackPairs = 150;

int PrintSkeleton(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    if (!HasComponent(ren))
        return 0;
    const char* actor = gSource.actorName ? gSource.actorName(ren) : nullptr;
    Log(0, "Skeleton %s\n", actor ? actor : "");
    std::vector<ScriptBone> bones;
    if (!gSource.skeleton || !gSource.skeleton(ren, &bones) || bones.empty())
        return 0;
    std::vector<std::pair<int, int32_t>> stack = {{0, 0}};
    while (!stack.empty()) {
        const auto [depth, bone] = stack.back();
        stack.pop_back();
        Log(0, "%s%s (%d)\n", std::string(size_t(depth), ' ').c_str(), CrcToName(bones[size_t(bone)].nameCrc), bone);
        for (int32_t child = int32_t(bones.size()) - 1; child >= 0; --child)
            if (bones[size_t(child)].parent == bone && child != bone && stack.size() < kSkeletonStackPairs)
                stack.push_back({depth + 1, child});
    }
    return 0;
}

int PrintBoneAtTime(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    uint32_t bone = 0, chore = 0, block = 0;
    ToNameCrc(L, 2, &bone, nullptr);
    ToNameCrc(L, 3, &chore, nullptr);
    ToNameCrc(L, 4, &block, nullptr);
    const int32_t animation = ToLuaInt32(L, 5);
    const float time = ToLuaFloat(L, 6);
    const bool moveRoot = lua_toboolean(L, 7) != 0;
    if (HasComponent(ren) && std::isfinite(time) && gSource.sampleBoneAtTime &&
        gSource.sampleBoneAtTime(ren, bone, chore, block, animation, time, moveRoot))
        Log(0, "Bone %s, Chore %s, Block %s, Anim %d, Time %f\n", CrcToName(bone), CrcToName(chore), CrcToName(block),
            animation, double(time));
    return 0;
}

// --- Debugging aids.

int32_t DebugSwitch(Morvek::RenID ren, AnimDebugSwitch which, int32_t slot)
{
    return HasComponent(ren) && gSource.debugSwitch ? gSource.debugSwitch(ren, which, slot) : -1;
}

void SetDebugSwitch(Morvek::RenID ren, AnimDebugSwitch which, int32_t slot, int32_t mode)
{
    if (gSource.setDebugSwitch)
        gSource.setDebugSwitch(ren, which, slot, mode);
}

// A display of the slot: on in the given mode, off when asked to toggle it while on.
int DebugDisplay(lua_State* L, int32_t mode)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int32_t slot = ToLuaInt32(L, 2);
    const int32_t current = DebugSwitch(ren, AnimDebugSwitch::kDisplay, slot);
    if (current < 0)
        return PushBool(L, false);
    SetDebugSwitch(ren, AnimDebugSwitch::kDisplay, slot, !lua_isnone(L, 3) && current == mode ? 0 : mode);
    return PushBool(L, true);
}

int DebugAnimTracks(lua_State* L) { return DebugDisplay(L, 1); }
int DebugAnimTree(lua_State* L) { return DebugDisplay(L, 2); }

int DebugAnimTreeLog(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int32_t current = DebugSwitch(ren, AnimDebugSwitch::kTreeLog, 0);
    if (current < 0)
        return PushBool(L, false);
    SetDebugSwitch(ren, AnimDebugSwitch::kTreeLog, 0, lua_isnone(L, 2) ? 1 : (current ? 0 : 1));
    return PushBool(L, true);
}

// A mode 0 to 2 given, or a toggle between 0 and `other`.
int DebugConstraintMode(lua_State* L, AnimDebugSwitch which, int32_t other)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int32_t current = DebugSwitch(ren, which, 0);
    if (current < 0)
        return PushBool(L, false);
    int32_t mode = current == 0 ? other : 0;
    if (!lua_isnone(L, 2)) {
        const int32_t given = ToLuaInt32(L, 2);
        mode = given >= 0 && given <= 2 ? given : current;
    }
    SetDebugSwitch(ren, which, 0, mode);
    return PushBool(L, true);
}

int DebugAnimConstraints(lua_State* L) { return DebugConstraintMode(L, AnimDebugSwitch::kConstraintDebug, 1); }
int DebugConstraintEnforcement(lua_State* L)
{
    return DebugConstraintMode(L, AnimDebugSwitch::kConstraintEnforcement, 2);
}

int PrintOverlayParams(lua_State* L)
{
    ToRenID(L, 1);
    ToLuaInt32(L, 2);
    ToLuaFloat(L, 3);
    ToLuaFloat(L, 4);
    return 0;
}

// The detection thresholds a script leaves out keep the detector's defaults.
constexpr lua_Number kDefaultHeight = 0.04f, kDefaultSpeed = 0.04f, kDefaultDistance = 0.005f;

// animation.DetectBlockFootplants(ren, chore, block [, height, speed, distance])
int DetectBlockFootplants(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const uint32_t chore = NameCrc(luaL_checkstring(L, 2));
    const uint32_t block = NameCrc(luaL_checkstring(L, 3));
    const float height = float(luaL_optnumber(L, 4, kDefaultHeight));
    const float speed = float(luaL_optnumber(L, 5, kDefaultSpeed));
    const float distance = float(luaL_optnumber(L, 6, kDefaultDistance));
    if (gSource.detectBlockFootplants)
        gSource.detectBlockFootplants(ren, chore, block, height, speed, distance);
    return 0;
}

// animation.DetectAnimFootplants(ren, animation [, height, speed, distance])
int DetectAnimFootplants(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const uint32_t animation = NameCrc(luaL_checkstring(L, 2));
    const float height = float(luaL_optnumber(L, 3, kDefaultHeight));
    const float speed = float(luaL_optnumber(L, 4, kDefaultSpeed));
    const float distance = float(luaL_optnumber(L, 5, kDefaultDistance));
    if (gSource.detectAnimFootplants)
        gSource.detectAnimFootplants(ren, animation, height, speed, distance);
    return 0;
}

// --- Physical behaviours.

// Slot i of a sub-table: raw access, slots 0 to 23. The value is left on the stack.
void RawSlot(lua_State* L, int table, int slot) { lua_rawgeti(L, table, slot); }

// The override table of StartBehavior: a table whose metatable is the
// global "_ParameterOverrideData"; false for anything else.
bool ToBehaviorOverrides(lua_State* L, int index, ScriptBehaviorOverrides* out)
{
    if (!lua_istable(L, index) || !lua_getmetatable(L, index))
        return false;
    lua_getglobal(L, "_ParameterOverrideData");
    const bool matches = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (!matches)
        return false;
    using O = ScriptBehaviorOverrides;
    const char* const fields[] = {"floats", "ints", "parts", "bools", "chars", "physicsEntities", "vectors",
                                  "dynamicVectors", "dynamicFloats"};
    for (int f = 0; f < 9; ++f) {
        lua_getfield(L, index, fields[f]);
        const int table = lua_gettop(L);
        if (lua_istable(L, table))
            for (int slot = 0; slot < O::kSlots; ++slot) {
                RawSlot(L, table, slot);
                const int type = lua_type(L, -1);
                switch (f) {
                case 0:
                    if (type == LUA_TNUMBER)
                        out->floats[slot] = ToLuaFloat(L, -1), out->present[slot] |= O::kFloat;
                    break;
                case 1:
                    if (type == LUA_TNUMBER)
                        out->ints[slot] = ToLuaInt32(L, -1), out->present[slot] |= O::kInt;
                    break;
                case 2:
                    if (type == LUA_TSTRING || type == LUA_TNUMBER)
                        out->parts[slot] = NameCrc(lua_tostring(L, -1)), out->present[slot] |= O::kPart;
                    break;
                case 3:
                    if (type == LUA_TBOOLEAN)
                        out->bools[slot] = lua_toboolean(L, -1) != 0, out->present[slot] |= O::kBool;
                    break;
                case 4:
                    if (type == LUA_TSTRING || type == LUA_TNUMBER)
                        out->names[slot] = lua_tostring(L, -1), out->present[slot] |= O::kName;
                    break;
                case 5:   // only a live entity names a physics body
                    if (type == LUA_TLIGHTUSERDATA && Morvek::RenIsValid(ToRenID(L, -1)))
                        out->entities[slot] = ToRenID(L, -1), out->present[slot] |= O::kEntity;
                    break;
                case 6:
                case 7:
                    if (IsLuaVector(L, -1)) {
                        float v[4];
                        LuaVectorConvert(v, L, -1);
                        std::memcpy(f == 6 ? out->vectors[slot] : out->dynamicVectors[slot], v, 3 * sizeof(float));
                        out->present[slot] |= f == 6 ? O::kVector : O::kDynamicVector;
                    }
                    break;
                case 8:
                    if (type == LUA_TNUMBER)
                        out->dynamicFloats[slot] = ToLuaFloat(L, -1), out->present[slot] |= O::kDynamicFloat;
                    break;
                default: break;
                }
                lua_pop(L, 1);
            }
        lua_pop(L, 1);
    }
    lua_getfield(L, index, "momentumMultiplier");
    if (lua_type(L, -1) == LUA_TNUMBER)
        out->hasScale = true, out->scale = ToLuaFloat(L, -1);
    lua_pop(L, 1);
    return true;
}

int AddBehaviorListener(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const float threshold = lua_type(L, 2) == LUA_TNUMBER ? ToLuaFloat(L, 2) : -1.0f;
    return PushBool(L, HasComponent(ren) && gSource.addBehaviorListener &&
                           gSource.addBehaviorListener(ren, std::isnan(threshold) ? -1.0f : threshold));
}

int RemoveBehaviorListener(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    return PushBool(L, HasComponent(ren) && gSource.removeBehaviorListener && gSource.removeBehaviorListener(ren));
}

// animation.StartBehavior(ren, name [, overrides [, driving [, handOver]]]):
// whether the physical behaviour started; false without a component.
int StartBehavior(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    if (!HasComponent(ren))
        return PushBool(L, false);
    const char* name = luaL_checkstring(L, 2);
    ScriptBehaviorOverrides overrides;
    const bool hasOverrides = ToBehaviorOverrides(L, 3, &overrides);
    const bool driving = !lua_isboolean(L, 4) || lua_toboolean(L, 4);
    const bool handOver = !lua_isboolean(L, 5) || lua_toboolean(L, 5);
    return PushBool(L, gSource.startBehavior &&
                           gSource.startBehavior(ren, NameCrc(name), hasOverrides ? &overrides : nullptr, driving, handOver));
}

// A behaviour call that answers true whenever the component exists.
template <typename Call>
int OnComponent(lua_State* L, Morvek::RenID ren, Call call)
{
    if (!HasComponent(ren))
        return PushBool(L, false);
    call();
    return PushBool(L, true);
}

int StopBehavior(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const char* name = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
    return OnComponent(L, ren, [&] {
        if (gSource.stopBehavior)
            gSource.stopBehavior(ren, NameCrc(name));
    });
}

int EndBehaviors(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    return OnComponent(L, ren, [&] {
        if (gSource.endBehaviors)
            gSource.endBehaviors(ren);
    });
}

int ReturnFromBehaviorControl(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const float seconds = ToLuaFloat(L, 2);
    return OnComponent(L, ren, [&] {
        if (gSource.returnFromBehaviorControl)
            gSource.returnFromBehaviorControl(ren, std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f);
    });
}

int StopAllBehaviors(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    return OnComponent(L, ren, [&] {
        if (gSource.stopAllBehaviors)
            gSource.stopAllBehaviors(ren);
    });
}

int ReloadBehaviors(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const char* file = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
    return OnComponent(L, ren, [&] {
        if (gSource.reloadBehaviors)
            gSource.reloadBehaviors(ren, file);
    });
}

int StartTestBehavior(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int32_t index = ToLuaInt32(L, 2);
    if (Morvek::RenIsValid(ren) && gSource.startTestBehavior)
        gSource.startTestBehavior(ren, index);
    return 0;
}

int StopTestBehavior(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int32_t index = ToLuaInt32(L, 2);
    if (Morvek::RenIsValid(ren) && gSource.stopTestBehavior)
        gSource.stopTestBehavior(ren, index);
    return 0;
}

int ReloadTestBehaviors(lua_State* L)
{
    const char* file = lua_isstring(L, 1) ? lua_tostring(L, 1) : "";
    if (gSource.reloadTestBehaviors)
        gSource.reloadTestBehaviors(file);
    return 0;
}

int DebugBehaviors(lua_State* L)
{
    const bool enable = lua_toboolean(L, 1) != 0;
    int32_t level = lua_type(L, 2) == LUA_TNUMBER ? ToLuaInt32(L, 2) : 1;
    if (level == 0)
        level = 1;
    else if (level < 0 || level > 3)
        level = 3;
    if (gSource.setBehaviorDebug)
        gSource.setBehaviorDebug(enable, enable ? level : 0);
    return 0;
}

int IsBehaviorActiveAndDriving(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    return PushBool(L, LiveComponent(ren) && gSource.isBehaviorDriving && gSource.isBehaviorDriving(ren, true));
}

int IsBehaviorActive(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    return PushBool(L, LiveComponent(ren) && gSource.isBehaviorDriving && gSource.isBehaviorDriving(ren, false));
}

int GetBodyPartForBone(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const char* bone = luaL_checkstring(L, 2);
    void* part = gSource.bodyPartForBone ? gSource.bodyPartForBone(ren, NameCrc(bone)) : nullptr;
    lua_pushlightuserdata(L, part);
    return 1;
}

int SetBehaviorPoolSizes(lua_State* L)
{
    int32_t sizes[8];
    for (int i = 0; i < 8; ++i)
        sizes[i] = ToLuaInt32(L, i + 1);
    if (gSource.setBehaviorPoolSizes)
        gSource.setBehaviorPoolSizes(sizes);
    return 0;
}

int DetermineGetupPosition(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    lua_pushinteger(L, LiveComponent(ren) && gSource.getupPosition ? gSource.getupPosition(ren) : 0);
    return 1;
}

uint32_t ToCrcWord(lua_State* L, int index)
{
    return lua_islightuserdata(L, index) ? uint32_t(uintptr_t(lua_touserdata(L, index))) : 0u;
}

int BeginGetup(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int32_t position = ToLuaInt32(L, 2);
    const uint32_t chore = ToCrcWord(L, 3);
    const bool chooseRandom = lua_toboolean(L, 4) != 0;
    const uint32_t block = ToCrcWord(L, 5);
    const float blend = ToLuaFloat(L, 6);
    if (!HasComponent(ren) || !gSource.beginGetup)
        return PushBool(L, true);
    const int result = gSource.beginGetup(ren, position, chore, chooseRandom, block, std::isfinite(blend) ? blend : 0.0f);
    if (result == -2)
        Log(0, "BeginGetup failed requested missing chore %s (%d)\n", CrcToName(chore), int(chore));
    return PushBool(L, result != 1);
}

int IsBodyStationary(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    return PushBool(L, !LiveComponent(ren) || !gSource.isBodyStationary || gSource.isBodyStationary(ren));
}

int SetStationaryTimers(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const float time = ToLuaFloat(L, 2), minSpeed = ToLuaFloat(L, 3), delay = ToLuaFloat(L, 4);
    const bool onlyIfDisabled = lua_toboolean(L, 5) != 0;
    if (LiveComponent(ren) && gSource.setStationaryTimers)
        gSource.setStationaryTimers(ren, time, minSpeed, delay, onlyIfDisabled);
    return 0;
}

int StationaryTimersExpired(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const float elapsed = ToLuaFloat(L, 2);
    return PushBool(L, LiveComponent(ren) && gSource.stationaryTimersExpired &&
                           gSource.stationaryTimersExpired(ren, std::isfinite(elapsed) ? elapsed : 0.0f));
}

int ResetStationaryTimers(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    if (LiveComponent(ren) && gSource.resetStationaryTimers)
        gSource.resetStationaryTimers(ren);
    return 0;
}

} // namespace

bool ToBlockParams(lua_State* L, int index, ScriptBlockParams* out)
{
    *out = {};
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    if (!lua_istable(L, index) || !lua_getmetatable(L, index))
        return false;
    const int metatable = lua_gettop(L);
    bool found = false;
    for (const ParamsTable& table : kParamsTables) {
        lua_getglobal(L, table.metatable);
        found = lua_rawequal(L, -1, metatable) != 0;
        lua_pop(L, 1);
        if (!found)
            continue;
        out->kind = table.kind;
        for (const char* field : table.fields) {
            if (field == nullptr)
                break;
            lua_getfield(L, index, field);
            out->values[out->count++] = float(lua_tonumber(L, -1));   // a missing field reads 0
            lua_pop(L, 1);
        }
        break;
    }
    lua_pop(L, 1);
    return found;
}

void SetAnimationScriptSource(const AnimationScriptSource& source) { gSource = source; }
const AnimationScriptSource& GetAnimationScriptSource() { return gSource; }

} // namespace MorvekLua

void RegisterAnimationScriptModule()
{
    using namespace MorvekLua;
    AddModule("animation", nullptr);
    static const FunctionRecord kFunctions[] = {
        {"AddBehaviorListener", AddBehaviorListener, "Sends an entity's behaviour feedback to its scripts as messages; "
                                                     "a threshold also reports collisions that hard: whether attached."},
        {"RemoveBehaviorListener", RemoveBehaviorListener, "Stops the entity's behaviour messages: whether one was attached."},
        {"StartBehavior", StartBehavior, "Hands an entity's body to a physical behaviour by name, with an override table, "
                                         "driving and hand-over switches: whether it started."},
        {"StopBehavior", StopBehavior, "Stops one physical behaviour of the entity."},
        {"EndBehaviors", EndBehaviors, "Ends behaviour control of the entity's body."},
        {"ReturnFromBehaviorControl", ReturnFromBehaviorControl, "Blends the entity from behaviour control back to "
                                                                 "animation over the seconds."},
        {"StopAllBehaviors", StopAllBehaviors, "Stops every behaviour; the body stays under behaviour control."},
        {"ReloadBehaviors", ReloadBehaviors, "Reloads the entity's behaviours from a file."},
        {"StartTestBehavior", StartTestBehavior, "Starts a numbered test behaviour on the entity."},
        {"StopTestBehavior", StopTestBehavior, "Stops a numbered test behaviour on the entity."},
        {"ReloadTestBehaviors", ReloadTestBehaviors, "Reloads the test behaviours from a file."},
        {"DebugBehaviors", DebugBehaviors, "Switches behaviour debugging on or off, at a level 1 to 3."},
        {"IsBehaviorActiveAndDriving", IsBehaviorActiveAndDriving, "Whether a started behaviour drives the body."},
        {"IsBehaviorActive", IsBehaviorActive, "Whether behaviours drive the body."},
        {"DetermineGetupPosition", DetermineGetupPosition, "How the entity lies: an eGetupPos value."},
        {"BeginGetup", BeginGetup, "Starts a get-up from a position with a chore and block: false when it started."},
        {"IsBodyStationary", IsBodyStationary, "Whether the body has come to rest."},
        {"SetStationaryTimers", SetStationaryTimers, "Sets the stationary time, least average speed and check delay."},
        {"StationaryTimersExpired", StationaryTimersExpired, "Adds the elapsed time: whether the check delay has passed."},
        {"ResetStationaryTimers", ResetStationaryTimers, "Restarts the stationary timers."},
        {"GetChoreBlockCount", GetChoreBlockCount, "The number of blocks of a chore of the entity."},
        {"GetChoreBlockNameByIndex", GetChoreBlockNameByIndex, "The name CRC of a chore's block by index, 0 for none."},
        {"SetBehaviorPoolSizes", SetBehaviorPoolSizes, "Sets the behaviour asset pools of the eight body types."},
        {"IsWaitingForChore", IsWaitingForChore, "Whether a one-shot block plays."},
        {"IsBlockPlaying", IsBlockPlaying, "Whether a chore, or a block of it, plays."},
        {"IsBlockPrimary", IsBlockPrimary, "Whether the block is the primary one."},
        {"StartBehaviorAnimOverlay", StartBehaviorAnimOverlay, "Plays an overlay chore on LeftHand, RightHand or Face."},
        {"EndBehaviorAnimOverlay", EndBehaviorAnimOverlay, "Stops the overlay of LeftHand, RightHand or Face."},
        {"StartBlock", StartBlock, "Plays a chore's block on an entity: true and the playback id, false and 0 when "
                                   "nothing started, nothing when the entity has no such chore."},
        {"StartBlockSingleAnim", StartBlockSingleAnim, "StartBlock, then the block starts at an offset in seconds."},
        {"SetBlockParams", SetBlockParams, "Gives the playing block new parameters: whether it took them."},
        {"GetAllChoreNames", GetAllChoreNames, "The names of the current chore set's chores."},
        {"GetAllChoreCrcs", GetAllChoreCrcs, "The name CRCs of the current chore set's chores."},
        {"GetNumChores", GetNumChores, "The number of chores of the current chore set."},
        {"DebugAnimTracks", DebugAnimTracks, "Shows the animation tracks in a debug slot; a third argument toggles."},
        {"DebugAnimTree", DebugAnimTree, "Shows the animation tree in a debug slot; a third argument toggles."},
        {"DebugAnimTreeLog", DebugAnimTreeLog, "Logs the animation tree; an argument toggles."},
        {"DebugAnimConstraints", DebugAnimConstraints, "Draws the animation constraints in a mode 0 to 2, or toggles."},
        {"DebugConstraintEnforcement", DebugConstraintEnforcement, "Sets constraint enforcement 0 to 2, or toggles."},
        {"GetBonePosLocal", GetBonePosLocal, "A bone's position in the model."},
        {"GetBonePosWorld", GetBonePosWorld, "A bone's position in the world."},
        {"GetBodyPartForBone", GetBodyPartForBone, "The physical body part of a bone."},
        {"GetBoneMatWorld", GetBoneMatWorld, "A bone's matrix in the world, by name or CRC."},
        {"PrintOverlayParams", PrintOverlayParams, "Does nothing."},
        {"PrintSkeleton", PrintSkeleton, "Writes the entity's skeleton to the trace output."},
        {"PrintBoneAtTime", PrintBoneAtTime, "Samples a bone of a block's animation at a time."},
        {"SetGrabStrength", SetGrabStrength, "Sets the hands' grab strength."},
        {"GetCurrentAnimTotalTime", GetCurrentAnimTotalTime, "The current animation's duration, -1 without one."},
        {"DrawSkeleton", DrawSkeleton, "Draws the entity's skeleton or stops."},
        {"Parse", Parse, "Loads the chore sets of a file: 1, nil on failure."},
        {"SetChoreSet", SetChoreSet, "Gives the entity a chore set: 1, nil on failure."},
        {"GetChoreSet", GetChoreSet, "The entity's chore set, or nil."},
        {"UnloadChoreset", UnloadChoreset, "Unloads a chore set."},
        {"GetAnimTranslations", GetAnimTranslations, "The root's travel over an animation, or nil."},
        {"SetDropFromHanging", SetDropFromHanging, "Lets the entity drop from hanging or not."},
        {"DetectBlockFootplants", DetectBlockFootplants,
         "Proposes foot-plant constraints for a block of the entity's chore set and writes them to the trace output: "
         "ren, chore, block, height, speed, distance."},
        {"DetectAnimFootplants", DetectAnimFootplants,
         "Proposes foot-plant constraints for one animation on the entity's skeleton and writes them to the trace "
         "output: ren, animation, height, speed, distance."},
    };
    AddFunctions("animation", kFunctions);
    static const IntegerConstant kGetupPositions[] = {
        {0, "kNone", "kNone"}, {1, "kFront", "kFront"}, {2, "kBack", "kBack"}, {3, "kLeft", "kLeft"},
        {4, "kRight", "kRight"}, {5, "kUpright", "kUpright"}, {6, "kSlidingFront", "kSlidingFront"},
        {7, "kSlidingBack", "kSlidingBack"}, {0, nullptr, nullptr},
    };
    AddConstantTable("animation", "eGetupPos", kGetupPositions);
    static const FunctionRecord kFreezing[] = {
        {"FreezeAnimation", FreezeAnimation, "Freezes the entity's animation, or thaws it with false."},
        {"GetFreezeAnimation", GetFreezeAnimation, "Whether the entity's animation is frozen."},
    };
    AddFunctions("animation", kFreezing);
    RunFileIfPresent("animation");
}

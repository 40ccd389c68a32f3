// Script module "cloth": tuning values of one cloth of a Ren (addressed by
// its index in the Ren's cloth component), its binding-tweak ramps, the wind
// of all its cloths, the debug wireframe mode and the performance-statistics
// mark. Each registrar creates its modules and runs the module script when
// the catalog has one.
#include "JovTech/System/ScriptEngine/modules/ClothScriptModule.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <mutex>
#include <string>
#include <vector>

namespace MorvekLua {
namespace {

std::mutex gClothSourceLock;
ClothScriptSource gClothSource;

ClothScriptSource ClothSource()
{
    std::lock_guard<std::mutex> hold(gClothSourceLock);
    return gClothSource;
}

constexpr float kClothScriptGravity = -9.81f;

// How a setter brings a script value to what the member stores.
enum class ClothValueKind { kFlag, kRange, kGravity };

struct ClothTuningField {
    const char* suffix;   // after "Get_" and "Set_"
    ClothValueKind kind;
    float lower, upper;
};

// In registration order. "mClothDensity" reaches the wind effect and
// "mNeutralCompSpringCo" the neutral compression length scale: scripts know
// them by these names.
const ClothTuningField kClothTuningFields[] = {
    {"mUsesSelfCollision", ClothValueKind::kFlag, 0, 0},
    {"mUsesBodyAccurateCollision", ClothValueKind::kFlag, 0, 0},
    {"mBodyAccurateRepulsion", ClothValueKind::kFlag, 0, 0},
    {"mBodyInterpenetrationsDisallowed", ClothValueKind::kFlag, 0, 0},
    {"mExpansionSpringCoMin", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mExpansionSpringCoMax", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mExpansionSpringAdjCo", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mNeutralExpLengthScale", ClothValueKind::kRange, 1.01f, 100000.0f},
    {"mCompressionSpringCoMin", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mCompressionSpringCoMax", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mCompressionSpringAdjCo", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mNeutralCompSpringCo", ClothValueKind::kRange, 0.01f, 0.99f},
    {"mDampCo", ClothValueKind::kRange, 0.0f, 10.0f},
    {"mBendingCompSpringCo", ClothValueKind::kRange, 0.0f, 10.0f},
    {"mClothDensity", ClothValueKind::kRange, 0.0f, 0.5f},
    {"mGravityMult", ClothValueKind::kGravity, 0, 0},
    {"mSkinnedVertRestorationStr", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mSkinnedVertRestorationDamp", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mSkinnedVertRestorationRopeLen", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mSelfCollisionRepulsionDist", ClothValueKind::kRange, 0.0f, 10.0f},
    {"mSelfCollisionRepulseExclDist", ClothValueKind::kRange, 0.0f, 100.0f},
    {"mSelfCollisionRepulseStr", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mMaxPostCollisionAdjust", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mFrictionCoeff", ClothValueKind::kRange, 0.0f, 10.0f},
    {"mCollideRepulsionMaxDist", ClothValueKind::kRange, 0.0f, 10.0f},
    {"mCollideRepulsionSprStr", ClothValueKind::kRange, 0.0f, 100000.0f},
    {"mBindingSkinningThreshold", ClothValueKind::kRange, 0.0f, 1.0f},
    {"mBindingFreezeThreshold", ClothValueKind::kRange, 0.0f, 1.0f},
    {"mBracketBindingMinVal", ClothValueKind::kRange, 0.0f, 1.0f},
    {"mBracketBindingMaxVal", ClothValueKind::kRange, 0.0f, 1.0f},
    {"mBindingSkinningTweakValue", ClothValueKind::kRange, -1.0f, 1.0f},
};
constexpr int kClothTuningFieldCount = int(sizeof kClothTuningFields / sizeof kClothTuningFields[0]);

// Not above the lower bound (a NaN included) gives the lower bound, not below the upper the upper.
float ClothClamp(float value, float lower, float upper)
{
    if (!(value > lower))
        return lower;
    if (!(value < upper))
        return upper;
    return value;
}

int32_t ClothEntityArg(lua_State* L, int index) { return CheckLuaInt32(L, index); }
float ClothNumberArg(lua_State* L, int index) { return float(luaL_checknumber(L, index)); }

int ClothGetTuning(lua_State* L, const ClothTuningField& field)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int32_t entity = ClothEntityArg(L, 2);
    const ClothScriptSource source = ClothSource();
    float value = 0.0f;
    if (!source.getTuning || !source.getTuning(ren, entity, field.suffix, value)) {
        lua_pushnil(L);
        return 1;
    }
    if (field.kind == ClothValueKind::kGravity)
        value /= kClothScriptGravity;
    lua_pushnumber(L, lua_Number(value));
    return 1;
}

int ClothSetTuning(lua_State* L, const ClothTuningField& field)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int32_t entity = ClothEntityArg(L, 2);
    float value = ClothNumberArg(L, 3);
    switch (field.kind) {
    case ClothValueKind::kFlag:
        value = value > 0.5f ? 1.0f : 0.0f;
        break;
    case ClothValueKind::kRange:
        value = ClothClamp(value, field.lower, field.upper);
        break;
    case ClothValueKind::kGravity:
        value *= kClothScriptGravity;
        break;
    }
    const ClothScriptSource source = ClothSource();
    if (source.setTuning)
        source.setTuning(ren, entity, field.suffix, value);
    return 0;
}

// One getter and one setter per field, told apart by the field's index.
template <int I>
int ClothGetField(lua_State* L)
{
    return ClothGetTuning(L, kClothTuningFields[I]);
}

template <int I>
int ClothSetField(lua_State* L)
{
    return ClothSetTuning(L, kClothTuningFields[I]);
}

template <int... I>
void ClothRegisterFields(std::integer_sequence<int, I...>)
{
    static const std::string names[] = {(std::string("Get_") + kClothTuningFields[I].suffix)...,
                                        (std::string("Set_") + kClothTuningFields[I].suffix)...};
    constexpr int n = int(sizeof...(I));
    static const lua_CFunction getters[] = {ClothGetField<I>...};
    static const lua_CFunction setters[] = {ClothSetField<I>...};
    for (int i = 0; i < n; ++i) {
        AddFunctionInternal("cloth", names[i].c_str(), getters[i], "(ren, clothEntity) the tuning value; nil without that cloth");
        AddFunctionInternal("cloth", names[n + i].c_str(), setters[i], "(ren, clothEntity, value) stores the value in its range");
    }
}

int ClothTurnOnPerfStats(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int32_t entity = ClothEntityArg(L, 2);
    const ClothScriptSource source = ClothSource();
    if (source.markPerfStats)
        source.markPerfStats(ren, entity);
    return 0;
}

int ClothPerfStats(lua_State* L)
{
    const char* name = luaL_checklstring(L, 1, nullptr);
    const int32_t entity = ClothEntityArg(L, 2);
    const lua_Integer on = CheckLuaInteger(L, 3);
    const ClothScriptSource source = ClothSource();
    if (on == 0) {
        if (source.clearPerfStats)
            source.clearPerfStats();
        return 0;
    }
    const Morvek::RenID ren = FindRenByName(L, name, 0);
    if (ren && source.markPerfStats)
        source.markPerfStats(ren, entity);
    return 0;
}

int ClothSetBodyBindingTweakValue(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    const float value = ClothNumberArg(L, 3);
    const float frames = ClothNumberArg(L, 4);
    const ClothScriptSource source = ClothSource();
    if (source.bindingTweakOverFrames)
        source.bindingTweakOverFrames(ren, length ? NameCrc(name) : 0u, value, frames);
    return 0;
}

int ClothGetWireframeMode(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int32_t entity = ClothEntityArg(L, 2);
    const ClothScriptSource source = ClothSource();
    int32_t mode = 0;
    if (!source.getWireframeMode || !source.getWireframeMode(ren, entity, mode))
        lua_pushnil(L);
    else
        lua_pushnumber(L, lua_Number(mode));
    return 1;
}

int ClothSetWireframeMode(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const int32_t entity = ClothEntityArg(L, 2);
    const float rounded = ClothNumberArg(L, 3) + 0.5f;
    if (!(rounded > -1.0f && rounded < 4.0f))
        return 0;  // truncates outside 0 … 3 (a NaN too)
    const ClothScriptSource source = ClothSource();
    if (source.setWireframeMode)
        source.setWireframeMode(ren, entity, int32_t(rounded));
    return 0;
}

int ClothStartSkinningTweak(lua_State* L)
{
    const char* name = luaL_checklstring(L, 1, nullptr);
    const int32_t entity = ClothEntityArg(L, 2);
    const float value = ClothNumberArg(L, 3);
    const float seconds = ClothNumberArg(L, 4);
    const Morvek::RenID ren = FindRenByName(L, name, 0);
    const ClothScriptSource source = ClothSource();
    if (ren && source.startSkinningTweak)
        source.startSkinningTweak(ren, entity, value, seconds);
    return 0;
}

int ClothSetWind(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const float x = ClothNumberArg(L, 2), y = ClothNumberArg(L, 3), z = ClothNumberArg(L, 4);
    const ClothScriptSource source = ClothSource();
    if (source.setWind)
        source.setWind(ren, x, y, z);
    return 0;
}

const FunctionRecord kClothLeadingFunctions[] = {
    {"TurnOnPerfStats", ClothTurnOnPerfStats, "(ren, clothEntity) marks the cloth for the performance statistics"},
    {"PerfStats", ClothPerfStats, "(renName, clothEntity, on) marks the named Ren's cloth, or clears the mark for 0"},
};

const FunctionRecord kClothTrailingFunctions[] = {
    {"SetClothBodyBindingTweakValue", ClothSetBodyBindingTweakValue,
     "(ren, subMeshName, value, frames) ramps the binding tweak of the named cloths (all for \"\")"},
    {"Get_WireframeMode", ClothGetWireframeMode, "(ren, clothEntity) the wireframe mode as a string"},
    {"Set_WireframeMode", ClothSetWireframeMode, "(ren, clothEntity, mode) sets the wireframe mode from a string"},
    {"StartSkinningTweak", ClothStartSkinningTweak, "(renID, clothEntity, vector) starts the skinning tweak"},
    {"SetWind", ClothSetWind, "(ren, x, y, z) the wind of every cloth of the Ren"},
};

} // namespace

void SetClothScriptSource(const ClothScriptSource& source)
{
    std::lock_guard<std::mutex> hold(gClothSourceLock);
    gClothSource = source;
}

} // namespace MorvekLua

void RegisterClothScriptModule()
{
    MorvekLua::AddModule("cloth", nullptr);
    MorvekLua::AddFunctions("cloth", MorvekLua::kClothLeadingFunctions);
    MorvekLua::ClothRegisterFields(std::make_integer_sequence<int, MorvekLua::kClothTuningFieldCount>());
    MorvekLua::AddFunctions("cloth", MorvekLua::kClothTrailingFunctions);
    MorvekLua::RunFileIfPresent("cloth");
}

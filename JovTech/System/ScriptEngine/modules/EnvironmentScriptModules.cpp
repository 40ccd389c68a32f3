// Script modules "vfx" (effects) and "trans" (environment parameters and their transitions).
// Each registrar creates its modules and runs the module script when the
// catalog has one.
//
// Every environment parameter gets four functions in "trans": Get<Parameter>
// (the live value), GetSector<Parameter> (its base value in layer 0 of the
// transition manager, which the sector blend records, or the live value when
// there is none), PushForever<Parameter> (holds a value until a later ramp)
// and TriggerRamp<Parameter> (a timed ramp through one to four values).
// "vfx" carries each of them again, as the very same closure, under a
// deprecated documentation text (PushForever as Set). A function finds its
// parameter in its upvalue.
#include "JovTech/System/ScriptEngine/modules/EnvironmentScriptModules.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/Transitioner.h"

#include <lauxlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace MorvekLua {

namespace {

using Morvek::fx::LinearTimeCurve4;
using Morvek::fx::Transitioner;
using VintraMath::V4;

EnvironmentParameterSource gSource;   // under the script-state lock
std::span<const FunctionRecord> gVfxFunctions;
std::vector<std::string> gVfxOrder;

const EnvironmentParameter& ParameterOf(lua_State* L)
{
    return *static_cast<const EnvironmentParameter*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// A vector goes to the script as a "_Vector" of its first three components.
int PushValue(lua_State* L, const EnvironmentParameter& parameter, const float* value)
{
    if (parameter.kind == Transitioner::kVector)
        PushVector3Userdata(L, value[0], value[1], value[2]);
    else
        lua_pushnumber(L, value[0]);
    return 1;
}

// Both read functions ignore their arguments. A parameter whose record does
// not exist yet (the renderer before it is made, the motion-blur material
// before the full-screen passes are set up) reads as nil.
int GetParameter(lua_State* L)
{
    const EnvironmentParameter& parameter = ParameterOf(L);
    const float* live = parameter.slot(0);
    return live != nullptr ? PushValue(L, parameter, live) : 0;
}

int GetSectorParameter(lua_State* L)
{
    const EnvironmentParameter& parameter = ParameterOf(L);
    const float* live = parameter.slot(0);
    if (live == nullptr)
        return 0;
    float base[4] = {};
    if (gSource.findBase != nullptr && gSource.findBase(live, base))
        return PushValue(L, parameter, base);
    return PushValue(L, parameter, live);
}

// A number (strict) for a float parameter, a "_Vector" for a vector one.
V4 ReadValue(lua_State* L, const EnvironmentParameter& parameter, int index)
{
    if (parameter.kind == Transitioner::kVector) {
        float vector[4];
        LuaVectorConvert(vector, L, index);
        return VintraMath::V4LoadUA(vector);
    }
    return V4(float(luaL_checknumber(L, index)), 0, 0, 0);
}

// Script ramps and pushes run in layer 0 on the frame's time.
void Start(const EnvironmentParameter& parameter, const LinearTimeCurve4<V4>& curve, bool removeWhenDone)
{
    if (gSource.triggerRamp != nullptr)
        gSource.triggerRamp(parameter, curve, Transitioner::kByTime, 0, removeWhenDone);
}

// ( removeWhenDone, startTime, endTime, value1 [, value2, value3, value4] ):
// one value holds over the span, two ramp from start to end, three put the
// second midway, four put the inner two at a quarter and three quarters.
// Arguments after the seventh are ignored.
int TriggerRampParameter(lua_State* L)
{
    const EnvironmentParameter& parameter = ParameterOf(L);
    const bool removeWhenDone = MorvekLua::CheckLuaInteger(L, 1) == 1;
    const float startTime = float(luaL_checknumber(L, 2));
    const float endTime = float(luaL_checknumber(L, 3));
    V4 values[4];
    values[0] = ReadValue(L, parameter, 4);
    // Arguments 5 to 7 are further values when present (an explicit nil is
    // present, and fails as a value); a call cannot leave a gap between them.
    const int given = std::clamp(lua_gettop(L), 4, 7) - 3;
    for (int i = 1; i < given; ++i)
        values[i] = ReadValue(L, parameter, 4 + i);

    LinearTimeCurve4<V4> curve;
    switch (given) {
    case 1:
    case 2:
        curve.lastKey = 1;
        curve.times[0] = startTime, curve.values[0] = values[0];
        curve.times[1] = endTime, curve.values[1] = values[given - 1];
        break;
    case 3:
        curve.lastKey = 2;
        curve.times[0] = startTime, curve.values[0] = values[0];
        curve.times[1] = 0.5f * startTime + 0.5f * endTime, curve.values[1] = values[1];
        curve.times[2] = endTime, curve.values[2] = values[2];
        break;
    default:
        curve.set(values[0], values[1], values[2], values[3], startTime, endTime);
        break;
    }
    Start(parameter, curve, removeWhenDone);
    return 0;
}

// ( value ): the value from now on, until a later ramp or push replaces it.
int PushForeverParameter(lua_State* L)
{
    const EnvironmentParameter& parameter = ParameterOf(L);
    LinearTimeCurve4<V4> curve;
    curve.values[0] = ReadValue(L, parameter, 1);
    Start(parameter, curve, false);
    return 0;
}

// A family's documentation: the text for the parameter's kind, the rest, and
// for some the parameter's name with a closing text.
struct Family {
    const char* vfxPrefix;
    const char* transPrefix;
    lua_CFunction function;
    const char* floatText;
    const char* vectorText;
    const char* rest;
    const char* afterName;   // null: the text does not name the parameter
};

// In registration order within a parameter: the vfx functions, then the trans ones.
const Family kFamilies[] = {
    {"Set", "PushForever", PushForeverParameter, "( value )", "( X,Y,Z,W )",
     " = nil 'sets the value, overriding sector blending, value continues to be set until a finite TriggerRamp",
     " call is made'"},
    {"Get", "Get", GetParameter, "() = nil 'returns current value (float)'", "() = nil 'returns current value (Vec4)'", "",
     nullptr},
    {"GetSector", "GetSector", GetSectorParameter, "() = nil 'returns sector blend value (float)'",
     "() = nil 'returns sector blend value (Vec4)'", "", nullptr},
    {"TriggerRamp", "TriggerRamp", TriggerRampParameter,
     "( removeWhenDone, startTime, endTime, value1 [optional - , value2, value3, value4] )",
     "( removeWhenDone, startTime, endTime, Vec1 [optional - , Vec2, Vec3, Vec4] )",
     " = nil 'starts a ramp between the supplied Vecs evenly spaced over the time period, this ramp replaces any "
     "active ramp on the same parameter'",
     nullptr},
};

std::string Documentation(const Family& family, const EnvironmentParameter& parameter)
{
    std::string text = parameter.kind == Transitioner::kVector ? family.vectorText : family.floatText;
    text += family.rest;
    if (family.afterName != nullptr)
        text += std::string(parameter.name) + family.afterName;
    return text;
}

void RegisterParameterFunctions(lua_State* L, const EnvironmentParameter& parameter)
{
    const int top = lua_gettop(L);
    for (const Family& family : kFamilies) {
        lua_pushlightuserdata(L, const_cast<EnvironmentParameter*>(&parameter));
        lua_pushcclosure(L, family.function, 1);
    }
    for (const bool vfx : {true, false}) {
        int closure = top + 1;
        for (const Family& family : kFamilies) {
            const std::string transName = family.transPrefix + std::string(parameter.name);
            const std::string text = Documentation(family, parameter);
            lua_pushvalue(L, closure++);
            if (vfx) {
                const std::string name = family.vfxPrefix + std::string(parameter.name);
                gVfxOrder.push_back(name);
                AddFunctionValue(L, "vfx", name.c_str(),
                                 ("deprecated (use trans." + transName + " instead)  :  " + text).c_str());
            } else {
                AddFunctionValue(L, "trans", transName.c_str(), text.c_str());
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
}

const EnvironmentParameter* FindParameter(const char* name)
{
    for (const EnvironmentParameter& parameter : gSource.parameters)
        if (std::strcmp(parameter.name, name) == 0)
            return &parameter;
    return nullptr;
}

// ( near, far ): holds both fog planes as trans.PushForeverFogNear and
// trans.PushForeverFogFar do, until a finite ramp on them.
int SetFogPlane(lua_State* L)
{
    const float nearPlane = float(luaL_checknumber(L, 1));
    const float farPlane = float(luaL_checknumber(L, 2));
    for (const auto& [name, value] : {std::pair{"FogNear", nearPlane}, std::pair{"FogFar", farPlane}})
        if (const EnvironmentParameter* parameter = FindParameter(name)) {
            LinearTimeCurve4<V4> curve;
            curve.values[0] = V4(value, 0, 0, 0);
            Start(*parameter, curve, false);
        }
    return 0;
}

void AddVfxFunction(const char* name, lua_CFunction function, const char* documentation)
{
    gVfxOrder.push_back(name);
    AddFunctionInternal("vfx", name, function, documentation);
}

void RegisterEnvironmentParameters()
{
    StateLock lock("RegisterEnvironmentParameters");
    lua_State* L = GetState();
    gVfxOrder.clear();
    if (L == nullptr)
        return;
    if (gSource.parameters.empty())
        Log(0, "trans: no environment parameters were given; the modules 'vfx' and 'trans' have no parameter functions");
    static const char kFogPlaneText[] = "( near, far ) = nil 'holds the fog planes at the distances'";
    bool fogPlane = false;
    for (const EnvironmentParameter& parameter : gSource.parameters) {
        RegisterParameterFunctions(L, parameter);
        if (std::strcmp(parameter.name, "ClearColor") == 0) {
            AddVfxFunction("SetFogPlane", SetFogPlane, kFogPlaneText);
            fogPlane = true;
        }
    }
    if (!fogPlane)
        AddVfxFunction("SetFogPlane", SetFogPlane, kFogPlaneText);
    for (const FunctionRecord& record : gVfxFunctions)
        AddVfxFunction(record.name, record.function, record.documentation);
}

} // namespace

void SetEnvironmentParameterSource(const EnvironmentParameterSource& source)
{
    StateLock lock("SetEnvironmentParameterSource");
    gSource = source;
}

void SetVfxScriptFunctions(std::span<const FunctionRecord> functions)
{
    StateLock lock("SetVfxScriptFunctions");
    gVfxFunctions = functions;
}

const std::vector<std::string>& VfxRegistrationOrder()
{
    return gVfxOrder;
}

} // namespace MorvekLua

void RegisterVfxScriptModule()
{
    MorvekLua::AddModule("vfx", nullptr);
    MorvekLua::AddModule("trans", nullptr);
    MorvekLua::RegisterEnvironmentParameters();
    MorvekLua::RunFileIfPresent("vfx");
}

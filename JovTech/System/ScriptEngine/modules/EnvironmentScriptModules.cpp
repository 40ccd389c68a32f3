// Script modules "vfx" (effects) and "trans" (environment parameters and their transitions).
// Each registrar creates its modules and runs the module script when the
// catalog has one.
//
// Every environment parameter gets two read functions in "trans",
// Get<Parameter> (the live value) and GetSector<Parameter> (its base value in
// layer 0 of the transition manager, which the sector blend records, or the
// live value when there is none), and "vfx" carries each of them again, as
// the very same closure, under a deprecated documentation text. A read
// function finds its parameter in its upvalue.
#include "JovTech/System/ScriptEngine/modules/EnvironmentScriptModules.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/Transitioner.h"

#include <string>

namespace MorvekLua {

namespace {

EnvironmentParameterSource gSource;   // under the script-state lock

const EnvironmentParameter& ParameterOf(lua_State* L)
{
    return *static_cast<const EnvironmentParameter*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// A vector goes to the script as a "_Vector" of its first three components.
int PushValue(lua_State* L, const EnvironmentParameter& parameter, const float* value)
{
    if (parameter.kind == Morvek::fx::Transitioner::kVector)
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
    const float* live = parameter.slot();
    return live != nullptr ? PushValue(L, parameter, live) : 0;
}

int GetSectorParameter(lua_State* L)
{
    const EnvironmentParameter& parameter = ParameterOf(L);
    const float* live = parameter.slot();
    if (live == nullptr)
        return 0;
    float base[4] = {};
    if (gSource.findBase != nullptr && gSource.findBase(live, base))
        return PushValue(L, parameter, base);
    return PushValue(L, parameter, live);
}

struct ReadFamily {
    const char* prefix;
    lua_CFunction function;
    const char* floatText;
    const char* vectorText;
};

constexpr ReadFamily kReadFamilies[] = {
    {"Get", GetParameter, "() = nil 'returns current value (float)'", "() = nil 'returns current value (Vec4)'"},
    {"GetSector", GetSectorParameter, "() = nil 'returns sector blend value (float)'",
     "() = nil 'returns sector blend value (Vec4)'"},
};

// vfx Get, vfx GetSector, then trans Get and trans GetSector: the same two closures.
void RegisterReadFunctions(lua_State* L, const EnvironmentParameter& parameter)
{
    const int top = lua_gettop(L);
    for (const ReadFamily& family : kReadFamilies) {
        lua_pushlightuserdata(L, const_cast<EnvironmentParameter*>(&parameter));
        lua_pushcclosure(L, family.function, 1);
    }
    struct Module {
        const char* name;
        bool deprecated;
    };
    for (const Module module : {Module{"vfx", true}, Module{"trans", false}}) {
        int closure = top + 1;
        for (const ReadFamily& family : kReadFamilies) {
            const std::string name = std::string(family.prefix) + parameter.name;
            const char* text = parameter.kind == Morvek::fx::Transitioner::kVector ? family.vectorText : family.floatText;
            const std::string documentation =
                module.deprecated ? "deprecated (use trans." + name + " instead)  :  " + text : std::string(text);
            lua_pushvalue(L, closure++);
            AddFunctionValue(L, module.name, name.c_str(), documentation.c_str());
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
}

void RegisterEnvironmentParameters()
{
    StateLock lock("RegisterEnvironmentParameters");
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    if (gSource.parameters.empty())
        Log(0, "trans: no environment parameters were given; the modules 'vfx' and 'trans' have no read functions");
    for (const EnvironmentParameter& parameter : gSource.parameters)
        RegisterReadFunctions(L, parameter);
}

} // namespace

void SetEnvironmentParameterSource(const EnvironmentParameterSource& source)
{
    StateLock lock("SetEnvironmentParameterSource");
    gSource = source;
}

} // namespace MorvekLua

void RegisterVfxScriptModule()
{
    MorvekLua::AddModule("vfx", nullptr);
    MorvekLua::AddModule("trans", nullptr);
    MorvekLua::RegisterEnvironmentParameters();
    MorvekLua::RunFileIfPresent("vfx");
}

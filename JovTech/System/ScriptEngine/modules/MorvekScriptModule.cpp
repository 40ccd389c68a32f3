// Script module "morvek": world and level flow, frame clock, input maps, engine-wide services.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <atomic>

namespace {

float NoTimeStep()
{
    return 0.0f;
}

std::atomic<MorvekLua::TimeStepReader> gTimeStepReader{NoTimeStep};

} // namespace

void RegisterMorvekScriptModule()
{
    MorvekLua::AddModule("morvek", nullptr);
    MorvekLua::RunFileIfPresent("morvek");
}

namespace MorvekLua {

void SetFrameTimeStepReader(TimeStepReader reader)
{
    gTimeStepReader.store(reader != nullptr ? reader : NoTimeStep);
}

void UpdateScripts()
{
    StateLock lock("UpdateScripts");
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    PushModuleField(L, "morvek", "Update");
    lua_pushnumber(L, gTimeStepReader.load()());
    PCall(L, 1, 0);
    lua_settop(L, top);
}

} // namespace MorvekLua

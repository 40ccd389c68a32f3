// Script module "location": positions and orientations of entities.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/LocationScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <mutex>

namespace MorvekLua {
namespace {

std::mutex gLocationSourceLock;
LocationScriptSource gLocationSource;

LocationScriptSource LocationSource()
{
    std::lock_guard<std::mutex> hold(gLocationSourceLock);
    return gLocationSource;
}

int LocationGetPosition(lua_State* L)
{
    float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const LocationScriptSource source = LocationSource();
    if (!source.position || !source.position(ToRenID(L, 1), position))
        position[0] = position[1] = position[2] = position[3] = 0.0f;
    PushVectorUserdata(L, position);
    return 1;
}

const FunctionRecord kLocationFunctions[] = {
    {"GetPosition", LocationGetPosition, "(ren) the position row of the world matrix; (0, 0, 0, 0) when the Ren is not live"},
};

} // namespace

void SetLocationScriptSource(const LocationScriptSource& source)
{
    std::lock_guard<std::mutex> hold(gLocationSourceLock);
    gLocationSource = source;
}

} // namespace MorvekLua

void RegisterLocationScriptModule()
{
    MorvekLua::AddModule("location", nullptr);
    MorvekLua::AddFunctions("location", MorvekLua::kLocationFunctions);
    MorvekLua::RunFileIfPresent("location");
}

#include "game/components/ScriptComp.h"

#include "game/components/CodeScript.h"
#include "game/components/ScriptManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/base/GameMessage.h"

#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/modules/DebugScriptModules.h"

namespace Morvek {

namespace {

// Pushes scripts[function]; false (nothing pushed) when "scripts" has no such function.
bool PushScriptsFunction(lua_State* L, const char* function)
{
    MorvekLua::PushModuleField(L, "scripts", function);
    if (lua_isfunction(L, -1))
        return true;
    lua_pop(L, 1);
    MorvekLua::Log(1, "scripts.%s is not a function\n", function);
    return false;
}

// scripts[function](ren); false when it is missing or raised an error.
bool CallScripts(const char* function, RenID ren)
{
    lua_State* L = MorvekLua::GetState();
    if (!L)
        return false;
    MorvekLua::StateLock lock(function);
    const int top = lua_gettop(L);
    bool ok = false;
    if (PushScriptsFunction(L, function)) {
        MorvekLua::lua_pushrenid(L, ren);
        MorvekLua::ProfilerBeginZone(function, "ScriptComp.cpp", __LINE__);
        ok = MorvekLua::PCall(L, 1, 0);
        MorvekLua::ProfilerEndZone();
    }
    lua_settop(L, top);
    return ok;
}

} // namespace

ScriptComp::ScriptComp(RenID owner) : ren(RenGetRecord(owner)), renID(owner)
{
    Destroy();
}

ScriptComp::~ScriptComp()
{
    Destroy();
}

bool ScriptComp::AttachScript(const char* scriptName)
{
    lua_State* L = MorvekLua::GetState();
    if (!L || !scriptName)
        return false;
    MorvekLua::StateLock lock("AttachScript");
    const int top = lua_gettop(L);
    bool attached = false;
    const int status = MorvekLua::LoadFile(L, scriptName);
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        MorvekLua::Log(1, "%s: %s\n", MorvekLua::GetErrorString(status), message ? message : "(no message)");
    } else if (MorvekLua::PCall(L, 0, 1)) {
        if (lua_isfunction(L, -1)) {
            const int function = lua_gettop(L);
            const bool deferred = gpScriptManager && gpScriptManager->IsDeferredAttach();
            if (PushScriptsFunction(L, deferred ? "AddDeferredScript" : "AddImmediateScript")) {
                MorvekLua::lua_pushrenid(L, renID);
                lua_pushstring(L, scriptName);
                lua_pushvalue(L, function);
                attached = MorvekLua::PCall(L, 3, 0);
            }
        } else {
            MorvekLua::Log(1, "Script file didn't return a function: %s for ren: %s\n", scriptName,
                           RenGetActorName(renID));
        }
    }
    lua_settop(L, top);
    // A script registered by an earlier attach stays registered: its stop,
    // start and removal must still reach "scripts" after a later failure.
    mHasScripts = mHasScripts || attached;
    return attached;
}

bool ScriptComp::AddCodeScript(CodeScript* script)
{
    mCodeScripts.push_back(script);
    return true;
}

CodeScript* ScriptComp::FindCodeScript(const char* typeName) const
{
    for (CodeScript* script : mCodeScripts)
        if (script->TypeName() == typeName)
            return script;
    return nullptr;
}

void ScriptComp::Destroy()
{
    // A script's destructor may look for its siblings: take the list first.
    std::vector<CodeScript*> scripts;
    scripts.swap(mCodeScripts);
    for (CodeScript* script : scripts)
        delete script;
    if (mHasScripts)
        CallScripts("RemoveScript", renID);
}

void ScriptComp::Restart()
{
    Destroy();
    mHasScripts = false;
    debugDraw = false;
    mRunning = true;
}

bool ScriptComp::IsActive() const
{
    const LocationComp* location = ren ? ren->location : nullptr;
    if (!location)
        return false;
    return location->sectors.InActiveSectors();
}

void ScriptComp::Think()
{
    if (!ren || !ren->location || RenGetRecord(renID) != ren)
        return;
    const bool active = IsActive();
    if (active) {
        // Index walk: a script may add code scripts to its own entity.
        for (size_t i = 0; i < mCodeScripts.size(); ++i)
            mCodeScripts[i]->Think();
    }
    if (!mHasScripts)
        return;
    if (active && !mRunning) {
        mRunning = true;
        CallScripts("Start", renID);
    } else if (!active && mRunning) {
        mRunning = false;
        CallScripts("Stop", renID);
    }
}

void ScriptComp::ActivateDeferredScripts()
{
    if (mHasScripts)
        CallScripts("ActivateDeferredScripts", renID);
}

void ScriptComp::PostMessage(const GameMessage& message, RenID sender, float time)
{
    lua_State* L = MorvekLua::GetState();
    if (!mHasScripts || !L)
        return;
    MorvekLua::StateLock lock("PostMessage");
    const int top = lua_gettop(L);
    MorvekLua::PushModuleField(L, "morvek", "SendMsg");
    if (lua_isfunction(L, -1)) {
        lua_newtable(L);
        const int table = lua_gettop(L);
        message.PushToLua(L, table);
        MorvekLua::PushLuaRenID(L, "owner", sender, table);
        MorvekLua::PushLuaRenID(L, "target", renID, table);
        MorvekLua::PushLuaFloat(L, "time", time, table);
        MorvekLua::lua_pushrenid(L, renID);
        MorvekLua::ProfilerBeginZone("PostMessage", "ScriptComp.cpp", __LINE__);
        MorvekLua::PCall(L, 2, 0);
        MorvekLua::ProfilerEndZone();
    } else {
        MorvekLua::Log(1, "morvek.SendMsg is not a function\n");
    }
    lua_settop(L, top);
}

} // namespace Morvek

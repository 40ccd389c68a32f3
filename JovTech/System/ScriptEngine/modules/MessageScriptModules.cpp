// Script modules "messages" (message names and listeners), "scripts" (script components of entities) and the engine's "player".
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/MessageScriptModules.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace MorvekLua {

namespace {

using Morvek::RenID;

// Turns script calls into calls through a table of engine callbacks and turns the answers back
// into Lua values. The table is one global behind a mutex: a function that needs it takes a copy
// through MessageSource and calls the copied pointer after the lock is released. An empty slot in
// the table counts as a refusal or an empty answer, so the functions work before a source is
// installed. The registrars at the end create the modules and bind the native functions; for
// "messages" they also add the message names, and for "messages" and "scripts" the module script
// runs last.
constexpr int kMostInRadius = 256;
// Counted without the terminator: a name of 300 characters reaches recordProfile as its first 250.
constexpr size_t kLongestProfileName = 250;

// Held only while the source is copied in or out and never during a callback, so a callback may
// install a source itself without a deadlock.
std::mutex gMessageSourceLock;
MessageScriptSource gMessageSource;

// Gives a copy, so that the pointer a caller tests for null is the one it then calls, even when
// another thread installs a new source in between.
MessageScriptSource MessageSource()
{
    std::lock_guard<std::mutex> hold(gMessageSourceLock);
    return gMessageSource;
}

// A table of the handles a list function gives, keys 1 to n.
int PushRenList(lua_State* L, int (*list)(RenID*, int))
{
    std::vector<RenID> rens;
    if (list != nullptr) {
        // With no buffer and capacity 0 the first call only asks for the count; a negative answer
        // is taken as an empty list.
        rens.resize(size_t(std::max(0, list(nullptr, 0))));
        // The second call reports the full count again, which may have changed. If 10 were counted
        // and 12 exist now, the clamp keeps the 10 that fit; if 7 are left, the three unused slots
        // are dropped.
        rens.resize(size_t(std::clamp(list(rens.data(), int(rens.size())), 0, int(rens.size()))));
    }
    lua_createtable(L, int(rens.size()), 0);
    for (size_t i = 0; i < rens.size(); ++i) {
        lua_pushrenid(L, rens[i]);
        // Pops the handle it stores, so the table is on top again for the next round and for the
        // return.
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

// --- messages ---------------------------------------------------------------

int MessagesRouteEvent(lua_State* L)
{
    const char* message = luaL_checkstring(L, 1);
    const RenID owner = ToRenID(L, 2);
    const RenID target = ToRenID(L, 3);
    // Without the system the event is dropped, but the message argument has been checked by then
    // and a wrong one raises an error either way.
    if (Morvek::gpMcGuffinSystem)
        Morvek::gpMcGuffinSystem->RouteEvent(NameCrc(message), owner, target);
    return 0;
}

int MessagesGetAllRens(lua_State* L)
{
    return PushRenList(L, MessageSource().listeners);
}

// nil for a live entity (which listens from now on), nothing for a dead one.
int MessagesAttachListener(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const MessageScriptSource source = MessageSource();
    // The handle and the slot are tested before the call, so attachListener never sees handle 0.
    // In an assignment a script reads nil for both outcomes; only the number of results, as from
    // select("#", ...), tells them apart.
    if (ren == 0 || source.attachListener == nullptr || !source.attachListener(ren))
        return 0;
    lua_pushnil(L);
    return 1;
}

// The context is the Lua state, with the table to fill on top of its stack. The two pushes move
// that table to -3, and lua_rawset pops both, which leaves the stack ready for the next name.
void AddMessageNameConstant(const char* name, uint32_t crc, void* context)
{
    lua_State* L = static_cast<lua_State*>(context);
    lua_pushstring(L, name);
    // As light userdata the CRC can be compared and passed on by a script, but not used in
    // arithmetic.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(crc)));
    lua_rawset(L, -3);
}

const FunctionRecord kMessagesFunctions[] = {
    {"McGuffinRouteEvent", MessagesRouteEvent, "(message, owner, target) the visual scripts hear the event"},
    {"GetAllRens", MessagesGetAllRens, "() every entity that listens for messages"},
    {"AttachListener", MessagesAttachListener, "(ren) the entity listens for messages from now on"},
};

// --- scripts ----------------------------------------------------------------

int ScriptFlagResult(lua_State* L, MessageScriptSource::ScriptFlag flag, MessageScriptSource::FlagChange change)
{
    const RenID ren = ToRenID(L, 1);
    const MessageScriptSource source = MessageSource();
    // Handle 0 and an empty slot give the same -1 that the callback gives for an entity without a
    // component.
    const int value = ren != 0 && source.scriptFlag != nullptr ? source.scriptFlag(ren, flag, change) : -1;
    // A change returns nothing to the script, although the callback reports the new flag.
    if (change != MessageScriptSource::kRead)
        return 0;
    // Both 0 and -1 become false, so a script cannot tell a cleared flag from a missing component.
    lua_pushboolean(L, value > 0);
    return 1;
}

int ScriptsIsRunning(lua_State* L)
{
    return ScriptFlagResult(L, MessageScriptSource::kRunning, MessageScriptSource::kRead);
}

int ScriptsGetDebugDraw(lua_State* L)
{
    return ScriptFlagResult(L, MessageScriptSource::kDebugDraw, MessageScriptSource::kRead);
}

int ScriptsEnableDebugDraw(lua_State* L)
{
    return ScriptFlagResult(L, MessageScriptSource::kDebugDraw, MessageScriptSource::kSet);
}

int ScriptsDisableDebugDraw(lua_State* L)
{
    return ScriptFlagResult(L, MessageScriptSource::kDebugDraw, MessageScriptSource::kClear);
}

// The flip is one request to the callback, not a read followed by a set from here.
int ScriptsToggleDebugDraw(lua_State* L)
{
    return ScriptFlagResult(L, MessageScriptSource::kDebugDraw, MessageScriptSource::kToggle);
}

int ScriptsGetAllInRadius(lua_State* L)
{
    float centre[4];
    LuaVectorConvert(centre, L, 1);
    const float radius = float(luaL_checknumber(L, 2));
    // A request for 1000 is cut to 256, the size of the array below. Zero and negative values pass
    // through here and are stopped by the test for at least 1.
    const int maximum = std::min(CheckLuaInt32(L, 3), kMostInRadius);
    // A plain array needs no cleanup if a Lua call below raises an error and unwinds past it.
    RenID found[kMostInRadius];
    const MessageScriptSource source = MessageSource();
    int count = 0;
    // A radius of zero, below zero or NaN fails the comparison and gives an empty table. The clamp
    // keeps the loop inside the entries that were asked for.
    if (radius > 0.0f && maximum >= 1 && source.scriptRensInRadius != nullptr)
        count = std::clamp(source.scriptRensInRadius(centre, radius, found, maximum), 0, maximum);
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        lua_pushrenid(L, found[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// The instance scripts.GetInstance gives for the attached script; nil when
// the entity is dead or the script could not be attached.
int ScriptsAttachScript(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const char* script = luaL_checkstring(L, 2);
    const MessageScriptSource source = MessageSource();
    if (ren == 0 || source.attachScript == nullptr || !source.attachScript(ren, script)) {
        lua_pushnil(L);
        return 1;
    }
    const int top = lua_gettop(L);
    // GetInstance is not among the native functions bound below; it is looked up in the module at
    // each call, after the attach has gone through.
    PushModuleField(L, "scripts", "GetInstance");
    lua_pushrenid(L, ren);
    lua_pushstring(L, script);
    // On success the instance lies on top and is the one value returned. On failure the stack is
    // cut back to the arguments and nil takes its place, while the script stays attached.
    if (!PCall(L, 2, 1)) {
        lua_settop(L, top);
        lua_pushnil(L);
    }
    return 1;
}

int ScriptsCreateScriptComp(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const MessageScriptSource source = MessageSource();
    // The callback's answer is dropped, so the script is not told whether a component was made.
    if (ren != 0 && source.createScriptComp != nullptr)
        source.createScriptComp(ren);
    return 0;
}

int ScriptsGetAllRens(lua_State* L)
{
    return PushRenList(L, MessageSource().scriptRens);
}

// A message from source to target at time 0; the name is read leniently.
int ScriptsSendMsg(lua_State* L)
{
    const RenID from = ToRenID(L, 1);
    const RenID to = ToRenID(L, 2);
    // Numbers count as strings here and are converted; any other type skips the send without an
    // error.
    if (const char* message = lua_isstring(L, 3) ? lua_tostring(L, 3) : nullptr)
        SendMsg(message, from, to, 0.0f);
    return 0;
}

int ScriptsRecordProfile(lua_State* L)
{
    // Both checked before the string is made: an argument error unwinds past it.
    const char* text = luaL_checkstring(L, 1);
    const int32_t value = CheckLuaInt32(L, 2);
    const std::string name(text);
    const MessageScriptSource source = MessageSource();
    // A value of 0 is not recorded. The shortened name is a temporary that ends with this
    // statement, so the callback must copy the text to keep it.
    if (value != 0 && source.recordProfile != nullptr)
        source.recordProfile(name.substr(0, kLongestProfileName).c_str(), value);
    return 0;
}

const FunctionRecord kScriptsFunctions[] = {
    {"IsRunning", ScriptsIsRunning, "(ren) whether the entity's scripts run"},
    {"GetAllInRadius", ScriptsGetAllInRadius, "(centre, radius, max) entities with scripts within the radius, at most 256"},
    {"AttachScript", ScriptsAttachScript, "(ren, script) attaches the script file; its instance, or nil"},
    {"CreateScriptComp", ScriptsCreateScriptComp, "(ren) gives the entity a script component"},
    {"_GetAllRens", ScriptsGetAllRens, "() every entity with a script component"},
    {"EnableDebugDraw", ScriptsEnableDebugDraw, "(ren) the entity's scripts draw their debug shapes"},
    {"DisableDebugDraw", ScriptsDisableDebugDraw, "(ren) the entity's scripts stop drawing debug shapes"},
    {"ToggleDebugDraw", ScriptsToggleDebugDraw, "(ren) flips the debug drawing of the entity's scripts"},
    {"GetDebugDraw", ScriptsGetDebugDraw, "(ren) whether the entity's scripts draw debug shapes"},
    {"SendMsg", ScriptsSendMsg, "(source, target, message) sends the named message at time 0"},
    {"RecordProfile", ScriptsRecordProfile, "(name, value) shows a profile value for three seconds"},
};

// --- player -----------------------------------------------------------------

// The player index is the last argument.
int PlayerStick(lua_State* L, bool right)
{
    // Extra leading arguments do no harm: in player:GetLeftStickDir2D(1) the module is argument 1
    // and the index is read from slot 2. A call without arguments asks for player 0.
    const int index = lua_gettop(L) > 0 ? ToLuaInt32(L, lua_gettop(L)) : 0;
    const MessageScriptSource source = MessageSource();
    float dir[4] = {};
    if (source.stickDir2D == nullptr || !source.stickDir2D(index, right, dir))
        return 0;
    PushVectorUserdata(L, dir);
    return 1;
}

int PlayerGetLeftStickDir2D(lua_State* L)
{
    return PlayerStick(L, false);
}

int PlayerGetRightStickDir2D(lua_State* L)
{
    return PlayerStick(L, true);
}

const FunctionRecord kPlayerFunctions[] = {
    {"GetLeftStickDir2D", PlayerGetLeftStickDir2D, "(player) the move stick's direction on the ground, or nil"},
    {"GetRightStickDir2D", PlayerGetRightStickDir2D, "(player) the camera stick's direction on the ground, or nil"},
};

} // namespace

// The whole struct is replaced under the lock, so a reader never gets a mixture of old and new
// pointers; slots left unset become empty.
void SetMessageScriptSource(const MessageScriptSource& source)
{
    std::lock_guard<std::mutex> hold(gMessageSourceLock);
    gMessageSource = source;
}

} // namespace MorvekLua

void RegisterMessagesScriptModule()
{
    MorvekLua::AddModule("messages", nullptr);
    MorvekLua::AddFunctions("messages", MorvekLua::kMessagesFunctions);
    {
        // Every message type named so far becomes a field holding its CRC.
        MorvekLua::StateLock lock("RegisterMessagesScriptModule");
        if (lua_State* L = MorvekLua::GetState()) {
            lua_getfield(L, LUA_GLOBALSINDEX, "messages");
            // AddMessageNameConstant writes with a raw set and does not check its target, so the
            // table is tested here once.
            if (lua_istable(L, -1))
                MorvekLua::ForEachMessageName(MorvekLua::AddMessageNameConstant, L);
            // Runs on both paths, because lua_getfield pushes one value even when the module is
            // not a table.
            lua_pop(L, 1);
        }
    }
    // Runs last and outside the lock's scope, so the module script finds the functions and message
    // names in place.
    MorvekLua::RunFileIfPresent("messages");
}

void RegisterScriptsScriptModule()
{
    MorvekLua::AddModule("scripts", nullptr);
    MorvekLua::AddFunctions("scripts", MorvekLua::kScriptsFunctions);
    MorvekLua::RunFileIfPresent("scripts");
}

// Binds native functions only; no module script is run for "player" here.
void RegisterPlayerEngineScriptModule()
{
    MorvekLua::AddModule("player", nullptr);
    MorvekLua::AddFunctions("player", MorvekLua::kPlayerFunctions);
}

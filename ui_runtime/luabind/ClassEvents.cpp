/*
 * Answers Lua's metatable events for bound objects, classes and modules, and hands the set of
 * handlers to the tolua++ runtime. A class's metatable has its base class's metatable as its own
 * metatable, so the handlers find inherited entries by reading each table raw and stepping up with
 * NextInChain. The helpers share one stack convention: the event's arguments stay at indexes 1 to
 * 3 and the current metatable M lies on the top. Class events that receive a table instead of a
 * userdata pass it on to the module events.
 */
#include "ui_runtime/luabind/ClassEvents.h"

#include <cstring>

namespace Kivra {

namespace {

constexpr const char* kInvalidOperand = "Attempt to perform operation on an invalid operand";
constexpr const char* kNotCallable = "Attempt to call a non-callable object.";

// peer[key] = value (raw) for the object at index 1, making its peer table when it has none.
void StoreInPeer(lua_State* L, int key, int value)
{
    // The key and value indexes must be absolute, because the pushes here would shift a negative
    // one.
    tolua_getpeer(L, 1);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // The duplicate goes to tolua_setpeer, leaving the table on the stack for the write below.
        lua_pushvalue(L, -1);
        tolua_setpeer(L, 1);
    }
    lua_pushvalue(L, key);
    lua_pushvalue(L, value);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Calls M's raw entry under name (M on the top) as fn(1, 2[, 3]) with argumentCount
// arguments when it is a function (a host function when hostOnly), leaving its one
// result. False (stack as before) when there is none.
bool CallRawEntry(lua_State* L, const char* name, int argumentCount, bool hostOnly)
{
    lua_pushstring(L, name);
    // A raw read sees only this class's own entry; inherited ones are left to the caller's walk,
    // which keeps derived classes ahead of their bases.
    lua_rawget(L, -2);
    if (hostOnly ? !lua_iscfunction(L, -1) : !lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    for (int i = 1; i <= argumentCount; ++i)
        lua_pushvalue(L, i);
    lua_call(L, argumentCount, 1);
    return true;
}

// Replaces M on the top by its own metatable; false (M popped) at the end of the chain.
bool NextInChain(lua_State* L)
{
    if (!lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // Dropping the old M keeps the stack depth constant however long the chain is.
    lua_remove(L, -2);
    return true;
}

// Calls the host function under the key (index 2) of the ".set" table of the table at
// the index as fn(object or module, value). False, the stack as before, when there is none.
bool CallSetter(lua_State* L, int table)
{
    lua_pushstring(L, ".set");
    // The index must be absolute, since the name has already been pushed on top of the table.
    lua_rawget(L, table);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            lua_pop(L, 1);
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return false;
}

int ModuleIndexEvent(lua_State* L)
{
    lua_pushstring(L, ".get");
    lua_rawget(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            // A module variable belongs to no object, so its getter takes no arguments.
            lua_call(L, 0, 1);
            return 1;
        }
        if (lua_istable(L, -1))
            return 1;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // An index event the module's metatable had before, when it is another one.
    if (lua_getmetatable(L, 1)) {
        lua_pushstring(L, "__index");
        lua_rawget(L, -2);
        // Without the comparison, a metatable holding this same handler would make it call itself
        // without end.
        if (lua_isfunction(L, -1) && lua_tocfunction(L, -1) != &ModuleIndexEvent) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_gettable(L, -2);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int ModuleNewIndexEvent(lua_State* L)
{
    // Fixing the stack at three values puts key and value on the top, where the raw write below
    // expects them. That write must be raw, or it would raise the "__newindex" event again.
    lua_settop(L, 3);
    if (CallSetter(L, 1))
        return 0;
    lua_rawset(L, 1);
    return 0;
}

int ClassIndexEvent(lua_State* L)
{
    const int type = lua_type(L, 1);
    if (type == LUA_TTABLE)
        return ModuleIndexEvent(L);
    if (type != LUA_TUSERDATA) {
        lua_pushnil(L);
        return 1;
    }
    lua_settop(L, 2);
    // The peer comes first, so a value a script stored on this object hides a class member of the
    // same name.
    tolua_getpeer(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
    }
    lua_settop(L, 2);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    // Tests the actual type, so the string "1" counts as a name and not as an index.
    const bool numeric = lua_type(L, 2) == LUA_TNUMBER;
    do {
        if (numeric) {
            // Whatever ".geti" returns is final, even nil; only a missing entry lets the search go
            // on.
            if (CallRawEntry(L, ".geti", 2, false))
                return 1;
        } else {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1))
                return 1;   // a method or a constant
            lua_pop(L, 1);
            lua_pushstring(L, ".get");
            lua_rawget(L, -2);
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, 2);
                lua_rawget(L, -2);
                if (lua_istable(L, -1)) {
                    // An array member: a proxy that knows the object, kept in its peer.
                    lua_newtable(L);
                    lua_pushstring(L, ".self");
                    // The userdata holds a pointer to the object, and the proxy keeps that pointer
                    // rather than the userdata. The member's table becomes the proxy's metatable,
                    // and the next read of the same key finds the proxy in the peer.
                    lua_pushlightuserdata(L, *static_cast<void**>(lua_touserdata(L, 1)));
                    lua_rawset(L, -3);
                    lua_pushvalue(L, -2);
                    lua_setmetatable(L, -2);
                    StoreInPeer(L, 2, lua_gettop(L));
                    return 1;
                }
                if (lua_iscfunction(L, -1)) {
                    lua_pushvalue(L, 1);
                    lua_pushvalue(L, 2);
                    lua_call(L, 2, 1);
                    return 1;
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        // Here nil means that the class does not know the key, so the search moves on to the base
        // class.
        if (CallRawEntry(L, "get_customproperty", 2, true)) {
            if (!lua_isnil(L, -1))
                return 1;
            lua_pop(L, 1);
        }
    } while (NextInChain(L));
    lua_pushnil(L);
    return 1;
}

int ClassNewIndexEvent(lua_State* L)
{
    const int type = lua_type(L, 1);
    if (type == LUA_TTABLE)
        return ModuleNewIndexEvent(L);
    if (type != LUA_TUSERDATA)
        return 0;
    lua_settop(L, 3);
    const bool numeric = lua_type(L, 2) == LUA_TNUMBER;
    bool chain = lua_getmetatable(L, 1) != 0;
    while (chain && lua_istable(L, -1)) {
        if (numeric) {
            if (CallRawEntry(L, ".seti", 3, false))
                return 0;
            break;   // a numeric key no class takes goes to the peer
        }
        // M is on the top, and its absolute index is passed because CallSetter pushes before it
        // reads.
        if (CallSetter(L, lua_gettop(L)))
            return 0;
        if (CallRawEntry(L, "set_customproperty", 3, true)) {
            // Only a real boolean true ends the write; nil, or a number such as 1, sends it on up
            // the chain.
            const bool taken = lua_isboolean(L, -1) && lua_toboolean(L, -1);
            lua_pop(L, 1);
            if (taken)
                return 0;
        }
        chain = NextInChain(L);
    }
    StoreInPeer(L, 2, 3);
    return 0;
}

// Op selects the key in kKeys and must agree with the handler's place in InstallClassEvents. Only
// the first operand's classes are searched, so 2 + object ends in the error.
template <int Op>
int OperatorEvent(lua_State* L)
{
    static constexpr const char* kKeys[] = {".add", ".sub", ".mul", ".div", ".lt", ".le", ".eq"};
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
        do {
            if (CallRawEntry(L, kKeys[Op], 2, false))
                return 1;
        } while (NextInChain(L));
    }
    return luaL_error(L, "%s", kInvalidOperand);
}

int CallEvent(lua_State* L)
{
    if (lua_istable(L, 1)) {
        lua_pushstring(L, ".call");
        lua_rawget(L, 1);
        if (lua_isfunction(L, -1)) {
            // Moves the function below the table, which becomes its first argument. For a call
            // with a and b the stack is function, table, a, b: four values, hence three arguments.
            lua_insert(L, 1);
            lua_call(L, lua_gettop(L) - 1, 1);
            return 1;
        }
    }
    return luaL_error(L, "%s", kNotCallable);
}

int GcEvent(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return 0;
    void* object = *static_cast<void**>(lua_touserdata(L, 1));
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
        return 0;
    const int gc = lua_gettop(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, gc);
    // Only an address with an entry in "tolua_gc" is collected; for others the userdata goes and
    // the object stays.
    if (lua_isnil(L, -1) || !lua_getmetatable(L, 1))
        return 0;
    // The entry and the userdata's metatable must be related, as the address may be registered
    // under another type.
    if (tolua_fast_isa(L, -1, -2)) {
        lua_pushstring(L, ".collector");
        lua_rawget(L, -2);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            lua_pushcfunction(L, &tolua_default_collect);
        }
        lua_pushvalue(L, 1);
        lua_call(L, 1, 0);
        // Clearing the entry keeps a second userdata for the same address from collecting the
        // object again.
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, gc);
    }
    return 0;
}

int ToStringEvent(lua_State* L)
{
    lua_settop(L, 1);
    const char* className = nullptr;
    if (lua_getmetatable(L, 1)) {
        // The registry maps a metatable to its class name. The metatable is consumed as the key,
        // so the name takes its place at index 2.
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_type(L, -1) == LUA_TSTRING)
            className = lua_tostring(L, -1);   // kept alive by the registry and the stack
        if (className && std::strcmp(className, "CPresentation") == 0)
            return 1;
        if (className && (std::strcmp(className, "tolua_commonclass") == 0 || std::strcmp(className, "CLuaObject") == 0)) {
            lua_pushvalue(L, 1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (lua_type(L, -1) == LUA_TSTRING)
                return 1;
            lua_pop(L, 1);
        }
    }
    lua_pushstring(L, "tostring");
    // Not a raw read, so a userdata's "tostring" method is found through its index event, base
    // classes and peer included.
    lua_gettable(L, 1);
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    lua_pop(L, 1);
    return className ? 1 : 0;   // the class name is at the top when there is one
}

} // namespace

void InstallClassEvents(lua_State* L)
{
    // Paired by position with kClassEventNames: entry 2 is OperatorEvent<0>, set as "__add" and
    // looking up ".add". A change of order in one list must be made in the others.
    const lua_CFunction events[12] = {&ClassIndexEvent, &ClassNewIndexEvent, &OperatorEvent<0>, &OperatorEvent<1>,
                                      &OperatorEvent<2>, &OperatorEvent<3>,   &OperatorEvent<4>, &OperatorEvent<5>,
                                      &OperatorEvent<6>, &CallEvent,          &GcEvent,          &ToStringEvent};
    for (int i = 0; i < 12; ++i) {
        lua_pushstring(L, kClassEventNames[i]);
        lua_pushcfunction(L, events[i]);
        lua_rawset(L, -3);
    }
}

void InstallModuleEvents(lua_State* L)
{
    lua_pushstring(L, "__index");
    lua_pushcfunction(L, &ModuleIndexEvent);
    lua_rawset(L, -3);
    lua_pushstring(L, "__newindex");
    lua_pushcfunction(L, &ModuleNewIndexEvent);
    lua_rawset(L, -3);
}

bool IsModuleMetatable(lua_State* L)
{
    if (!lua_getmetatable(L, -1))
        return false;
    lua_pushstring(L, "__index");
    lua_rawget(L, -2);
    // A module is recognised by the address of its handler, so it must have been set up by
    // InstallModuleEvents.
    const bool isModule = lua_iscfunction(L, -1) && lua_tocfunction(L, -1) == &ModuleIndexEvent;
    lua_pop(L, 2);
    return isModule;
}

namespace {
int IsModuleMetatableForTolua(lua_State* L)
{
    return IsModuleMetatable(L) ? 1 : 0;
}
const tolua_Events kUiToluaEvents = {&InstallClassEvents, &InstallModuleEvents, &IsModuleMetatableForTolua};
} // namespace

void OpenToluaRuntime(lua_State* L)
{
    // The events are set first, so they are already in place when tolua_open runs.
    tolua_setevents(L, &kUiToluaEvents);
    tolua_open(L);
}

} // namespace Kivra

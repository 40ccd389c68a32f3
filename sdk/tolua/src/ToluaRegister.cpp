// Opening the runtime in a state, class metatables and their inheritance,
// modules, and the registration of functions, constants and variables into
// the module or class table on the stack top.
#include "tolua++.h"
#include "ToluaInternal.h"

#include <cstring>
#include <string>

namespace {

// Leaves the new table on the stack. The second table becomes its metatable and carries the mode,
// "v" for weak values or "k" for weak keys.
void ToluaNewWeakTable(lua_State* L, const char* mode)
{
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "__mode");
    lua_pushstring(L, mode);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
}

void ToluaSetRegistryTable(lua_State* L, const char* name, const char* weakMode)
{
    lua_pushstring(L, name);
    if (weakMode)
        ToluaNewWeakTable(L, weakMode);
    else
        lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Makes the metatable of a class once: registry[name] = mt, registry[mt] = name,
// the owner's class events in it. False when it existed already.
bool ToluaNewMetatable(lua_State* L, const char* name)
{
    if (!luaL_newmetatable(L, name)) {
        lua_pop(L, 1);
        return false;
    }
    // The reverse entry lets ToluaClassNameOfTop turn a metatable back into its class name;
    // without it type checks would not recognise the class.
    lua_pushvalue(L, -1);
    lua_pushstring(L, name);
    lua_rawset(L, LUA_REGISTRYINDEX);
    if (const tolua_Events* events = tolua_getevents(L); events && events->classevents)
        events->classevents(L);
    lua_pop(L, 1);
    return true;
}

// super[mt(name)] gets base and every name base's own set holds.
void ToluaMapSuper(lua_State* L, const char* name, const char* base)
{
    tolua::PushRegistryTable(L, "tolua_super");
    luaL_getmetatable(L, name);
    lua_rawget(L, -2);
    // The first base recorded for a class creates its set. The metatable of name must already be
    // registered, since it is the key stored here.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        luaL_getmetatable(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushstring(L, base);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    // The set of base is copied as it stands now, so entries it gains later do not reach name.
    // With A holding {const A}, mapping B to A adds both A and const A to B's set.
    luaL_getmetatable(L, base);
    lua_rawget(L, -3);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            // lua_next needs its key for the next round, so a copy of the key goes below the value
            // and lua_rawset consumes that copy.
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -5);
        }
    }
    lua_pop(L, 3);   // base's set (or nil), name's set, super
}

// The class metatable's own metatable is its base's, or the common class:
// the events walk that chain.
void ToluaMapInheritance(lua_State* L, const char* name, const char* base)
{
    luaL_getmetatable(L, name);
    if (base && *base)
        luaL_getmetatable(L, base);
    else
        luaL_getmetatable(L, "tolua_commonclass");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

} // namespace

namespace tolua {

void PushRegistryTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

int AbsoluteIndex(lua_State* L, int lo)
{
    // Only ordinary negative indices are converted: with four values on the stack, -1 becomes 4.
    // Callers convert before they push, because a push shifts what a negative index means.
    return lo < 0 && lo > LUA_REGISTRYINDEX ? lua_gettop(L) + 1 + lo : lo;
}

} // namespace tolua

extern "C" {

void tolua_open(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_pushstring(L, "tolua_opened");
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool opened = lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    // A second call on the same state must leave the tables alone: replacing them would lose the
    // known userdata, base sets and ownership.
    if (opened)
        return;
    lua_pushstring(L, "tolua_opened");
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // Weak values let a userdata be collected although its pointer is still listed; weak keys do
    // the same for an object with a peer. The base sets and ownership entries are strong.
    ToluaSetRegistryTable(L, "tolua_ubox", "v");
    ToluaSetRegistryTable(L, "tolua_super", nullptr);
    ToluaSetRegistryTable(L, "tolua_gc", nullptr);
    ToluaSetRegistryTable(L, "tolua_peers", "k");
    ToluaNewMetatable(L, "tolua_commonclass");
    lua_settop(L, top);
}

// Stores the pointer, not a copy, so the events must outlive their use by the state. Of the
// metatables made earlier only the common class gets its handlers here, so the events belong
// before class registration.
void tolua_setevents(lua_State* L, const tolua_Events* events)
{
    lua_pushstring(L, "tolua_events");
    lua_pushlightuserdata(L, const_cast<tolua_Events*>(events));
    lua_rawset(L, LUA_REGISTRYINDEX);
    // The common class may have been made before the events were known.
    luaL_getmetatable(L, "tolua_commonclass");
    if (lua_istable(L, -1) && events && events->classevents)
        events->classevents(L);
    lua_pop(L, 1);
}

const tolua_Events* tolua_getevents(lua_State* L)
{
    lua_pushstring(L, "tolua_events");
    lua_rawget(L, LUA_REGISTRYINDEX);
    const tolua_Events* events = static_cast<const tolua_Events*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return events;
}

void tolua_usertype(lua_State* L, const char* type)
{
    const std::string constant = std::string("const ") + type;
    // Inheritance is set only for a new metatable, so naming a class again, as tolua_cclass does
    // with a base, keeps the chain it already has.
    if (ToluaNewMetatable(L, constant.c_str()))
        ToluaMapInheritance(L, constant.c_str(), nullptr);
    if (ToluaNewMetatable(L, type))
        ToluaMapInheritance(L, type, nullptr);
    // An object of the type passes a check for its const form.
    ToluaMapSuper(L, type, constant.c_str());
}

// Works on the table on the stack top and leaves the stack as it was. A table already under the
// name is reused, so a module can be filled in several steps.
void tolua_module(lua_State* L, const char* name, int hasvar)
{
    if (name) {
        lua_pushstring(L, name);
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, name);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    if (hasvar) {
        const tolua_Events* events = tolua_getevents(L);
        if (!events || !events->ismodulemetatable || !events->ismodulemetatable(L)) {
            lua_newtable(L);
            if (events && events->moduleevents)
                events->moduleevents(L);
            lua_setmetatable(L, -2);
        }
    }
    lua_pop(L, 1);
}

// Pushes the table that later registrations write to, so a call needs a matching tolua_endmodule.
void tolua_beginmodule(lua_State* L, const char* name)
{
    if (name) {
        lua_pushstring(L, name);
        lua_rawget(L, -2);
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
}

void tolua_endmodule(lua_State* L)
{
    lua_pop(L, 1);
}

void tolua_cclass(lua_State* L, const char* lname, const char* name, const char* base, lua_CFunction col)
{
    const std::string constName = std::string("const ") + name;
    const bool hasBase = base && *base;
    const std::string constBase = hasBase ? std::string("const ") + base : std::string();
    tolua_usertype(L, name);
    if (hasBase)
        tolua_usertype(L, base);
    // tolua_usertype has put new metatables under the common class; this replaces that link with
    // the base's. Const forms get a parallel chain: const B leads to const A.
    ToluaMapInheritance(L, name, base);
    ToluaMapInheritance(L, constName.c_str(), hasBase ? constBase.c_str() : nullptr);
    if (hasBase) {
        ToluaMapSuper(L, name, base);
        ToluaMapSuper(L, constName.c_str(), constBase.c_str());
    }
    for (const char* each : {name, constName.c_str()}) {
        luaL_getmetatable(L, each);
        lua_pushstring(L, ".collector");
        if (col)
            lua_pushcfunction(L, col);
        else
            lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_pushstring(L, lname);
    // The class table scripts see is the metatable itself, so functions registered after
    // tolua_beginmodule on the class land in the metatable.
    luaL_getmetatable(L, name);
    lua_rawset(L, -3);
}

void tolua_function(lua_State* L, const char* name, lua_CFunction func)
{
    lua_pushstring(L, name);
    lua_pushcfunction(L, func);
    lua_rawset(L, -3);
}

void tolua_constant(lua_State* L, const char* name, lua_Number value)
{
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void tolua_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set)
{
    // Getters and setters live in separate subtables keyed by variable name, created on first use.
    // A null function adds nothing, so a variable without a setter gets no .set entry.
    for (const auto& [key, function] : {std::pair{".get", get}, std::pair{".set", set}}) {
        if (!function)
            continue;
        lua_pushstring(L, key);
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, key);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_pushstring(L, name);
        lua_pushcfunction(L, function);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

int tolua_isclass(lua_State* L, const char* type)
{
    luaL_getmetatable(L, type);
    const int found = lua_istable(L, -1);
    lua_pop(L, 1);
    return found;
}

} // extern "C"

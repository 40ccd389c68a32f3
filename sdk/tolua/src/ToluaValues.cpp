// Bound objects on the stack: one userdata per pointer (kept in "tolua_ubox"
// while Lua holds it), type checks through the class names and base sets,
// ownership through "tolua_gc", peers, and the checks and conversions of
// plain arguments.
#include "tolua++.h"
#include "ToluaInternal.h"

#include <cstdlib>
#include <cstring>

namespace {

// The trailing space belongs to the prefix: skipping its six characters turns "const A" into "A".
constexpr const char* kConstPrefix = "const ";

// The class name registered for the metatable on the stack top, or null; the stack is unchanged.
const char* ToluaClassNameOfTop(lua_State* L)
{
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    lua_pop(L, 1);   // the name stays alive in the registry
    return name;
}

// super[mt on the top][type] is true; the stack is unchanged.
bool ToluaSuperHolds(lua_State* L, const char* type)
{
    tolua::PushRegistryTable(L, "tolua_super");
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    bool holds = false;
    if (lua_istable(L, -1)) {
        lua_pushstring(L, type);
        lua_rawget(L, -2);
        holds = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return holds;
}

// The userdata at lo is of type or derives from it.
bool ToluaIsA(lua_State* L, int lo, const char* type)
{
    // Light userdata are refused here, as they have no metatable of their own. lua_getmetatable
    // pushes nothing when it fails, so this return leaves the stack balanced.
    if (lua_type(L, lo) != LUA_TUSERDATA || !lua_getmetatable(L, lo))
        return false;
    const char* name = ToluaClassNameOfTop(L);
    bool isA = name && (std::strcmp(name, type) == 0 || ToluaSuperHolds(L, type));
    lua_pop(L, 1);
    return isA;
}

// Returns 0 so that a check can record its failure and return in one statement. The type pointer
// is stored uncopied and has to stay valid until tolua_error has read it.
int ToluaFail(tolua_Error* err, int lo, const char* type)
{
    if (err) {
        err->index = lo;
        err->array = 0;
        err->type = type;
    }
    return 0;
}

// Here def is the flag that the argument may be absent, not a default value. With an empty stack
// both 1 and -1 count as missing, since 0 is below their absolute value.
bool ToluaMissing(lua_State* L, int lo, int def)
{
    return def && lua_gettop(L) < std::abs(lo);
}

} // namespace

extern "C" {

const char* tolua_typename(lua_State* L, int lo)
{
    const int type = lua_type(L, lo);
    if (type == LUA_TNONE)
        return "[no object]";
    if ((type == LUA_TUSERDATA || type == LUA_TTABLE) && lua_getmetatable(L, lo)) {
        const char* name = ToluaClassNameOfTop(L);
        lua_pop(L, 1);
        if (name)
            return name;
    }
    return lua_typename(L, type);
}

// The second character of a # message picks the form, f for an argument or v for a value, and the
// text follows it. Other messages, and those with a null err, go out whole. luaL_error does not
// return, so no branch runs into the next.
void tolua_error(lua_State* L, const char* msg, tolua_Error* err)
{
    if (msg && msg[0] == '#' && err) {
        const char* provided = tolua_typename(L, err->index);
        if (msg[1] == 'f') {
            if (err->array)
                luaL_error(L, "%s\n     argument #%d is array of '%s'; array of '%s' expected.\n", msg + 2,
                           err->index, provided, err->type);
            luaL_error(L, "%s\n     argument #%d is '%s'; '%s' expected.\n", msg + 2, err->index, provided, err->type);
        }
        if (msg[1] == 'v')
            luaL_error(L, "%s\n     value is '%s'; '%s' expected.\n", msg + 2, provided, err->type);
    }
    luaL_error(L, "%s", msg ? msg : "tolua: error");
}

// Takes the indices of two metatables and answers whether the first class is the second or derives
// from it. It asks the flattened base set, so the depth of the hierarchy does not matter.
int tolua_fast_isa(lua_State* L, int mt_a, int mt_b)
{
    mt_a = tolua::AbsoluteIndex(L, mt_a);
    mt_b = tolua::AbsoluteIndex(L, mt_b);
    if (lua_rawequal(L, mt_a, mt_b))
        return 1;
    if (!lua_istable(L, mt_a) || !lua_istable(L, mt_b))
        return 0;
    lua_pushvalue(L, mt_b);
    const char* base = ToluaClassNameOfTop(L);
    lua_pop(L, 1);
    if (!base)
        return 0;
    lua_pushvalue(L, mt_a);
    const bool holds = ToluaSuperHolds(L, base);
    lua_pop(L, 1);
    return holds ? 1 : 0;
}

// Passes only when the index lies above the stack top; an explicit nil there still fails.
int tolua_isnoobj(lua_State* L, int lo, tolua_Error* err)
{
    return lua_gettop(L) < std::abs(lo) ? 1 : ToluaFail(err, lo, "[no object]");
}

// nil counts as a value here: only an absent argument can fail, and def permits even that.
int tolua_isvalue(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (ToluaMissing(L, lo, def) || lua_type(L, lo) != LUA_TNONE)
        return 1;
    return ToluaFail(err, lo, "value");
}

int tolua_isvaluenil(lua_State* L, int lo, tolua_Error* err)
{
    if (lua_gettop(L) < std::abs(lo))
        return 0;   // nothing there is not a nil value
    return lua_isnil(L, lo) ? ToluaFail(err, lo, "value") : 0;
}

int tolua_isboolean(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (ToluaMissing(L, lo, def) || lua_isnil(L, lo) || lua_isboolean(L, lo))
        return 1;
    return ToluaFail(err, lo, "boolean");
}

// Unlike in the boolean and string checks, nil fails here. A string that converts to a number,
// such as "12", passes because lua_isnumber accepts it.
int tolua_isnumber(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (ToluaMissing(L, lo, def) || lua_isnumber(L, lo))
        return 1;
    return ToluaFail(err, lo, "number");
}

int tolua_isstring(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (ToluaMissing(L, lo, def) || lua_isnil(L, lo) || lua_isstring(L, lo))
        return 1;
    return ToluaFail(err, lo, "string");
}

int tolua_istable(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (ToluaMissing(L, lo, def) || lua_istable(L, lo))
        return 1;
    return ToluaFail(err, lo, "table");
}

int tolua_isuserdata(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (ToluaMissing(L, lo, def) || lua_isnil(L, lo) || lua_isuserdata(L, lo))
        return 1;
    return ToluaFail(err, lo, "userdata");
}

// Tests identity with the registered metatable, which tolua_cclass also publishes as the class
// table. The class table of a derived class therefore fails.
int tolua_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (ToluaMissing(L, lo, def))
        return 1;
    lo = tolua::AbsoluteIndex(L, lo);
    bool isClassTable = false;
    if (lua_istable(L, lo)) {
        luaL_getmetatable(L, type);
        isClassTable = lua_rawequal(L, lo, -1);
        lua_pop(L, 1);
    }
    return isClassTable ? 1 : ToluaFail(err, lo, type);
}

// nil passes as a null object, and tolua_tousertype then returns null for it.
int tolua_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (ToluaMissing(L, lo, def) || lua_isnil(L, lo))
        return 1;
    // Resolved first so that a failure records a positive position, which stays right when more
    // values are pushed.
    lo = tolua::AbsoluteIndex(L, lo);
    if (ToluaIsA(L, lo, type))
        return 1;
    // A check for "const T" takes a T as well.
    if (std::strncmp(type, kConstPrefix, std::strlen(kConstPrefix)) == 0 && ToluaIsA(L, lo, type + std::strlen(kConstPrefix)))
        return 1;
    return ToluaFail(err, lo, type);
}

void tolua_pushvalue(lua_State* L, int lo)
{
    lua_pushvalue(L, lo);
}

void tolua_pushboolean(lua_State* L, int value)
{
    lua_pushboolean(L, value);
}

void tolua_pushnumber(lua_State* L, lua_Number value)
{
    lua_pushnumber(L, value);
}

void tolua_pushstring(lua_State* L, const char* value)
{
    if (value)
        lua_pushstring(L, value);
    else
        lua_pushnil(L);
}

void tolua_pushuserdata(lua_State* L, void* value)
{
    if (value)
        lua_pushlightuserdata(L, value);
    else
        lua_pushnil(L);
}

// Adds exactly one value: nil for null, else the userdata that stands for the pointer. Keeping one
// per pointer makes repeated pushes compare equal in Lua and share a peer.
void tolua_pushusertype(lua_State* L, void* value, const char* type)
{
    if (!value) {
        lua_pushnil(L);
        return;
    }
    luaL_getmetatable(L, type);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        luaL_error(L, "tolua: attempt to push an object of the unregistered type '%s'", type);
        return;
    }
    // The metatable's slot is fixed now: the result is moved into it at the end and everything
    // above is dropped, whichever branch ran.
    const int mt = lua_gettop(L);
    tolua::PushRegistryTable(L, "tolua_ubox");
    lua_pushlightuserdata(L, value);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = value;
        lua_pushvalue(L, mt);
        lua_setmetatable(L, -2);
        // This entry is what the next push of the same pointer finds.
        lua_pushlightuserdata(L, value);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    } else if (lua_getmetatable(L, -1)) {
        // The same object pushed as a class derived from the one it has takes the finer class.
        if (!lua_rawequal(L, -1, mt) && tolua_fast_isa(L, mt, -1)) {
            lua_pushvalue(L, mt);
            lua_setmetatable(L, -3);
        }
        lua_pop(L, 1);
    }
    lua_replace(L, mt);
    lua_settop(L, mt);
}

// Records ownership once per pointer: 1 when this call made the entry, 0 for a pointer already
// listed or a value that is no full userdata. The entry holds the metatable of that moment, so a
// later change to a finer class does not alter it.
int tolua_register_gc(lua_State* L, int lo)
{
    lo = tolua::AbsoluteIndex(L, lo);
    if (lua_type(L, lo) != LUA_TUSERDATA)
        return 0;
    void* value = *static_cast<void**>(lua_touserdata(L, lo));
    tolua::PushRegistryTable(L, "tolua_gc");
    lua_pushlightuserdata(L, value);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return 0;
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, value);
    if (!lua_getmetatable(L, lo))
        lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 1;
}

// Forgets the userdata of a pointer, so an object later created at the same address gets a new one
// instead of the old one with its class. Userdata that scripts still hold keep the pointer value,
// and the ownership entry is not touched.
void tolua_release(lua_State* L, void* value)
{
    tolua::PushRegistryTable(L, "tolua_ubox");
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, value);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// A null value becomes nil, which tolua_register_gc ignores.
void tolua_pushusertype_and_takeownership(lua_State* L, void* value, const char* type)
{
    tolua_pushusertype(L, value, type);
    tolua_register_gc(L, -1);
}

// The default replaces only an argument beyond the stack top. An explicit nil goes to lua_tonumber
// and gives 0.
lua_Number tolua_tonumber(lua_State* L, int narg, lua_Number def)
{
    return lua_gettop(L) < std::abs(narg) ? def : lua_tonumber(L, narg);
}

const char* tolua_tostring(lua_State* L, int narg, const char* def)
{
    return lua_gettop(L) < std::abs(narg) ? def : lua_tostring(L, narg);
}

int tolua_toboolean(lua_State* L, int narg, int def)
{
    return lua_gettop(L) < std::abs(narg) ? def : lua_toboolean(L, narg);
}

void* tolua_touserdata(lua_State* L, int narg, void* def)
{
    if (lua_gettop(L) < std::abs(narg))
        return def;
    if (lua_type(L, narg) == LUA_TUSERDATA)
        return *static_cast<void**>(lua_touserdata(L, narg));
    // Reached by light userdata, whose value is the pointer itself, and by other types, which give
    // null.
    return lua_touserdata(L, narg);
}

void* tolua_tousertype(lua_State* L, int narg, void* def)
{
    if (lua_gettop(L) < std::abs(narg))
        return def;
    // A light user data is the pointer itself; only a full one holds a pointer.
    if (lua_type(L, narg) == LUA_TLIGHTUSERDATA)
        return lua_touserdata(L, narg);
    if (lua_type(L, narg) != LUA_TUSERDATA)
        return nullptr;
    return *static_cast<void**>(lua_touserdata(L, narg));
}

int tolua_tovalue(lua_State* L, int narg, int def)
{
    return lua_gettop(L) < std::abs(narg) ? def : narg;
}

void tolua_pushpeers(lua_State* L)
{
    tolua::PushRegistryTable(L, "tolua_peers");
}

void tolua_getpeer(lua_State* L, int lo)
{
    // Made absolute before the peers table is pushed, or -1 would name that table.
    lo = tolua::AbsoluteIndex(L, lo);
    tolua_pushpeers(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushvalue(L, lo);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

// Expects the peer on the stack top and pops it whether or not it could be stored. A nil peer
// removes the entry.
void tolua_setpeer(lua_State* L, int lo)
{
    lo = tolua::AbsoluteIndex(L, lo);
    tolua_pushpeers(L);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, lo);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
    }
    lua_pop(L, 2);
}

// Frees the held pointer with std::free and runs no destructor, so it fits only objects allocated
// with malloc. Light userdata are left alone.
int tolua_default_collect(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA)
        std::free(*static_cast<void**>(lua_touserdata(L, 1)));
    return 0;
}

} // extern "C"

/* Our own runtime for the class-binding calls the UI's hand-written
 * bindings make, over the game's Lua 5.1 (lua_Number is float). Classes and
 * modules are registered into the current module table; bound objects are
 * full userdata holding one pointer, one userdata per pointer, with their
 * class metatable. Registry tables: "tolua_ubox" (pointer -> userdata, weak
 * values), "tolua_super" (class metatable -> set of base names), "tolua_gc"
 * (pointer -> metatable of objects Lua owns), "tolua_peers" (userdata ->
 * table of fields stored from Lua, weak keys). The metatable events of
 * classes and modules are the owner's: tolua_setevents names the functions
 * that install them. */
#ifndef QO_TOLUA_H
#define QO_TOLUA_H

#include <lua.h>
#include <lauxlib.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOLUA_VERSION "tolua++-1.0 (quorvane runtime)"
#define TOLUA_NOPEER LUA_REGISTRYINDEX

typedef int lua_Object;

/* What a failed check reports to tolua_error. */
typedef struct tolua_Error {
    int index;
    int array;
    const char* type;
} tolua_Error;

/* The event functions a state's classes and modules get. classevents and
 * moduleevents set events in the metatable on the stack top;
 * ismodulemetatable answers for the value on the stack top. */
typedef struct tolua_Events {
    void (*classevents)(lua_State* L);
    void (*moduleevents)(lua_State* L);
    int (*ismodulemetatable)(lua_State* L);
} tolua_Events;

/* Opening and registration. */
void tolua_open(lua_State* L);                                   /* once per state; later calls do nothing */
void tolua_setevents(lua_State* L, const tolua_Events* events);  /* events must outlive the state */
const tolua_Events* tolua_getevents(lua_State* L);               /* null before tolua_setevents */
void tolua_usertype(lua_State* L, const char* type);             /* "type" and "const type" */
void tolua_module(lua_State* L, const char* name, int hasvar);   /* name null: the globals */
void tolua_beginmodule(lua_State* L, const char* name);          /* pushes the module (or class) table */
void tolua_endmodule(lua_State* L);
void tolua_cclass(lua_State* L, const char* lname, const char* name, const char* base, lua_CFunction col);
void tolua_function(lua_State* L, const char* name, lua_CFunction func);
void tolua_constant(lua_State* L, const char* name, lua_Number value);
void tolua_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set);

/* Class names. */
const char* tolua_typename(lua_State* L, int lo);   /* a bound object's class, else Lua's type name */
void tolua_error(lua_State* L, const char* msg, tolua_Error* err);   /* raises; "#f..." and "#v..." add the check */
int tolua_isclass(lua_State* L, const char* type);   /* registered */
/* True when the metatables at mt_a and mt_b are one, or mt_b's class is a base of mt_a's. */
int tolua_fast_isa(lua_State* L, int mt_a, int mt_b);

/* Checks: def true lets a missing argument pass. */
int tolua_isnoobj(lua_State* L, int lo, tolua_Error* err);
int tolua_isvalue(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_isvaluenil(lua_State* L, int lo, tolua_Error* err);
int tolua_isboolean(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_isnumber(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_isstring(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_istable(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_isuserdata(lua_State* L, int lo, int def, tolua_Error* err);   /* light or full */
int tolua_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);   /* the class table */
int tolua_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err);    /* nil passes */

/* Pushing. */
void tolua_pushvalue(lua_State* L, int lo);
void tolua_pushboolean(lua_State* L, int value);
void tolua_pushnumber(lua_State* L, lua_Number value);
void tolua_pushstring(lua_State* L, const char* value);   /* null: nil */
void tolua_pushuserdata(lua_State* L, void* value);       /* light; null: nil */
void tolua_pushusertype(lua_State* L, void* value, const char* type);   /* null: nil */
void tolua_pushusertype_and_takeownership(lua_State* L, void* value, const char* type);
int tolua_register_gc(lua_State* L, int lo);   /* enters the object in "tolua_gc"; 0 when it already was */
/* Forgets the pointer's userdata: a later push of the pointer makes a new one. */
void tolua_release(lua_State* L, void* value);

/* Reading: def is given back for a missing argument. */
lua_Number tolua_tonumber(lua_State* L, int narg, lua_Number def);
const char* tolua_tostring(lua_State* L, int narg, const char* def);
int tolua_toboolean(lua_State* L, int narg, int def);
void* tolua_touserdata(lua_State* L, int narg, void* def);
void* tolua_tousertype(lua_State* L, int narg, void* def);   /* the pointer; nil gives null */
int tolua_tovalue(lua_State* L, int narg, int def);          /* the index itself */

/* Peers: the table of fields stored on an object from Lua. */
void tolua_getpeer(lua_State* L, int lo);   /* pushes it, or nil */
void tolua_setpeer(lua_State* L, int lo);   /* pops a table (or nil to drop it) */
void tolua_pushpeers(lua_State* L);         /* pushes the "tolua_peers" table */

/* The collector run for an owned object whose class has none: frees the pointer. */
int tolua_default_collect(lua_State* L);

#ifdef __cplusplus
}
#endif

#endif

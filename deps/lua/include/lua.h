/* Lua 5.1 as the game builds it: single-precision numbers, a 2048-slot
 * stack-growth limit, and a dump entry that can strip debug information and
 * swap the byte order. The library and its stock headers come from the
 * cache that deps/lua/build-lua.sh fills; this header only replaces the
 * declaration of lua_dump. */
#ifndef QO_LUA_H
#define QO_LUA_H

#define lua_dump luaI_dump_stock
#include <lua5.1-stock/lua.h>
#undef lua_dump

/* Dumps the function on top of the stack as a precompiled chunk. strip
 * leaves out debug information; swap writes every multi-byte field in the
 * other byte order. Returns the writer's first non-zero status, 1 when the
 * top value is not a Lua function, else 0. */
LUA_API int lua_dump(lua_State* L, lua_Writer writer, void* data, int strip, int swap);

#endif

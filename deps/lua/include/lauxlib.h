/* Auxiliary library of the game's Lua build (see lua.h beside this file). */
#ifndef QO_LAUXLIB_H
#define QO_LAUXLIB_H
#include "lua.h"
#include <lua5.1-stock/lauxlib.h>
#endif

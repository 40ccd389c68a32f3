/* Standard libraries of the game's Lua build (see lua.h beside this file). */
#ifndef QO_LUALIB_H
#define QO_LUALIB_H
#include "lua.h"
#include <lua5.1-stock/lualib.h>
#endif

/* Settings of the game's Lua build (see lua.h beside this file). */
#include "lua.h"

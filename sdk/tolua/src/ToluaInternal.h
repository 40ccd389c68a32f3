// Helpers the runtime's files share.
#pragma once

#include "tolua++.h"

namespace tolua {

void PushRegistryTable(lua_State* L, const char* name);   // registry[name]
int AbsoluteIndex(lua_State* L, int lo);                  // pseudo-indices stay as they are

} // namespace tolua

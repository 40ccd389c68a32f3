// The metatable events of the classes and modules the UI's bindings
// register with the tolua++ runtime. Reads and writes of an object's fields
// walk its class chain: peers first, then methods and members, then each
// class's "get_customproperty" / "set_customproperty"; what no class takes
// goes to the object's peer table. Class metatables also answer tostring.
#pragma once

#include <tolua++.h>

namespace Kivra {

void InstallClassEvents(lua_State* L);    // into the metatable on the stack top, raw, in the fixed order
void InstallModuleEvents(lua_State* L);   // "__index" and "__newindex" of the module metatable on the top
bool IsModuleMetatable(lua_State* L);     // the value on the top has a metatable with the module read event

// The names InstallClassEvents sets, in its order.
inline constexpr const char* kClassEventNames[12] = {"__index", "__newindex", "__add", "__sub", "__mul", "__div",
                                                     "__lt",    "__le",       "__eq",  "__call", "__gc", "__tostring"};

// Opens the tolua++ runtime in the state with these events for every class and module.
void OpenToluaRuntime(lua_State* L);

} // namespace Kivra

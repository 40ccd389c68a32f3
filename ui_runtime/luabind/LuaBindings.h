// The runtime's Lua bindings, opened in every presentation's state in their
// fixed order. What is bound so far: the presentation class, the element
// and event classes the object factory pushes, and the statistics module.
#pragma once

#include "ui_runtime/luabind/LuaState.h"

namespace Kivra {

void OpenLuaBindings(CLuaState& state);

void OpenPresentationBinding(lua_State* L);   // class "CPresentation"
void OpenElementBinding(lua_State* L);        // class "CLuaObjectElement"
void OpenEventBinding(lua_State* L);          // class "CLuaObjectEvent", an element class

} // namespace Kivra

// The runtime's Lua bindings, opened in every presentation's state in their
// fixed order. What is bound so far: the presentation class, the element
// classes the object factory pushes (Element with its properties, custom
// properties and child access; Event with new, name and target; Node, Model,
// Scene, Text, Material and Image as element classes), and the statistics module.
#pragma once

#include "ui_runtime/luabind/LuaState.h"

namespace Kivra {

void OpenLuaBindings(CLuaState& state);

void OpenPresentationBinding(lua_State* L);   // class "CPresentation"
void OpenAkBinding(lua_State* L);            // module "ak": output, fireEvent, createElement, deleteElement
void OpenElementBinding(lua_State* L);        // class "Element" (type "CLuaObjectElement")
void OpenEventBinding(lua_State* L);          // class "Event" (type "CLuaObjectEvent"), an element class
void OpenNodeBindings(lua_State* L);          // Node, Model, Scene; Text, Material, Image with their properties
void OpenColorBinding(lua_State* L);          // class "Color" (type "CColor")

} // namespace Kivra

// The runtime's Lua bindings, opened in every presentation's state in their
// fixed order: the presentation, module ak, the scene-graph module, the
// element classes the object factory pushes (Element, Event, Node, Model,
// Scene, Text, Material, Image), time contexts, the value classes Vector,
// Rotation, Matrix and Color, and the statistics module; and the host
// functions behind them that are not operations of an element object.
#pragma once

#include "ui_runtime/kernel/Variant.h"
#include "ui_runtime/luabind/LuaState.h"

namespace Kivra {

class CLuaContext;
class CLuaObjectElement;

class CLuaBindings {
public:
    // Attribute types the conversions know: 2 boolean, 9 float, 5 long, 14 string.
    // Each pushes the converted value and returns the new stack top; another type
    // pushes nothing and gives 0.
    static int PushBoolAs(lua_State* L, bool value, uint32_t type);
    static int PushFloatAs(lua_State* L, double value, uint32_t type);   // long: floor(value + 0.5)
    static int PushStringAs(lua_State* L, const char* value, uint32_t type);   // number: all of it, else 0

    // Tree edits on the current presentation.
    static void NodeAppendChild(CLuaContext& context, ElementRef node, ElementRef child);
    // No reference (none): appended. A reference that is not the node's child raises error 4.
    static void NodeInsertBefore(CLuaContext& context, ElementRef node, ElementRef child, ElementRef reference);
    static bool NodeRemoveChild(CLuaContext& context, ElementRef node, ElementRef child);   // false: not its child

    static bool ElementEquals(const CLuaObjectElement& a, const CLuaObjectElement& b);   // the same handle
    static ElementRef ElementHandle(const CLuaObjectElement& wrapper);
    // Copies the element and, unless skipped, its children but logic ones and the excluded
    // one; under the parent unless that is none. The copy's handle, none when it failed.
    static ElementRef CloneTree(CLuaContext& context, ElementRef element, bool skipChildren, ElementRef parent,
                                ElementRef excluded);
    // The notice a value type's "copy" sends: the method name in the deprecation text.
    static void NotifyCopyDeprecated(lua_State* L, const char* method);
};

void OpenLuaBindings(CLuaState& state);

void OpenPresentationBinding(lua_State* L);   // class "CPresentation"
void OpenAkBinding(lua_State* L);            // module "ak": output, fireEvent, createElement, deleteElement
void OpenElementBinding(lua_State* L);        // class "Element" (type "CLuaObjectElement")
void OpenEventBinding(lua_State* L);          // class "Event" (type "CLuaObjectEvent"), an element class
void OpenNodeBindings(lua_State* L);          // Node, Model, Scene; Text, Material, Image with their properties
void OpenColorBinding(lua_State* L);          // class "Color" (type "CColor")
void OpenSceneGraphBinding(lua_State* L);     // module "akscenegraph": attach, detach, attachBefore
void OpenTimeContextBinding(lua_State* L);    // class "TimeContext" (type "CLuaTimeContext")
void OpenVectorBinding(lua_State* L);         // class "Vector" (type "CVector3")
void OpenRotationBinding(lua_State* L);       // class "Rotation" (type "CRotation")
void OpenMatrixBinding(lua_State* L);         // class "Matrix" (type "CMatrix")
// The members of Node that use the value classes: vectors, rotations, transforms, boxes.
void RegisterNodeMembers(lua_State* L);       // inside the class table of "Node"

} // namespace Kivra

#include "ui_runtime/luabind/LuaBindings.h"

#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/Event.h"
#include "ui_runtime/kernel/SceneGraph.h"
#include "ui_runtime/luabind/LuaContext.h"
#include "ui_runtime/luabind/LuaObjectFactory.h"
#include "ui_runtime/luabind/Performance.h"

#include <lauxlib.h>

#include <cstdio>

namespace Kivra {

namespace {

constexpr const char* kElementType = "CLuaObjectElement";
constexpr const char* kEventType = "CLuaObjectEvent";

// The object of a method: checked as an element class, then fetched. A failed check raises
// the function's argument error; a nil object its self error.
CLuaObjectElement* BoundSelf(lua_State* L, const char* type, const char* function, const char* operation)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, type, 0, &err)) {
        char text[96];
        std::snprintf(text, sizeof text, "#ferror in function '%s'.", function);
        tolua_error(L, text, &err);
    }
    auto* self = static_cast<CLuaObjectElement*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        luaL_error(L, "invalid 'self' in function '%s'", operation);
    return self;
}

// The object of a property access.
CLuaObjectElement* PropertySelf(lua_State* L, const char* property)
{
    auto* self = static_cast<CLuaObjectElement*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        luaL_error(L, "invalid 'self' in accessing variable '%s'", property);
    return self;
}

void CheckNoMore(lua_State* L, int index, const char* function)
{
    tolua_Error err;
    if (!tolua_isnoobj(L, index, &err)) {
        char text[96];
        std::snprintf(text, sizeof text, "#ferror in function '%s'.", function);
        tolua_error(L, text, &err);
    }
}

void PushElement(lua_State* L, CLuaObjectElement& self, ElementRef element)
{
    if (element == kNoElement)
        lua_pushnil(L);
    else
        self.GetContext()->PushElementObject(element);
}

// ---- Element --------------------------------------------------------------------------------

int ElementGetType(lua_State* L)
{
    const CElement* element = PropertySelf(L, "type")->Resolve();
    if (element)
        lua_pushstring(L, element->GetKind()->name);
    else
        lua_pushnil(L);
    return 1;
}

int ElementGetId(lua_State* L)
{
    lua_pushnumber(L, lua_Number(PropertySelf(L, "id")->GetElement()));
    return 1;
}

int ElementGetActive(lua_State* L)
{
    const CElement* element = PropertySelf(L, "active")->Resolve();
    bool active = false;
    if (element && element->ReadBoolAttribute(Slot::Element::active, active))
        lua_pushboolean(L, active);
    else
        lua_pushnil(L);
    return 1;
}

int ElementSetActive(lua_State* L)
{
    CLuaObjectElement* self = PropertySelf(L, "active");
    tolua_Error err;
    if (!tolua_isboolean(L, 2, 0, &err))
        tolua_error(L, "#vinvalid type in variable assignment.", &err);
    if (CElement* element = self->Resolve())
        element->SetBoolAttribute(Slot::Element::active, lua_toboolean(L, 2) != 0);
    return 0;
}

int ElementGetGlobalActive(lua_State* L)
{
    const CElement* element = PropertySelf(L, "globalactive")->Resolve();
    bool active = false;
    if (element && element->ReadBoolAttribute(Slot::Element::globalactive, active))
        lua_pushboolean(L, active);
    else
        lua_pushnil(L);
    return 1;
}

int ElementGetOpacity(lua_State* L)
{
    const CElement* element = PropertySelf(L, "opacity")->Resolve();
    float opacity = 0;
    if (element && element->ReadFloatAttribute(Attr::Transparent::opacity, opacity))
        lua_pushnumber(L, opacity);
    else
        lua_pushnil(L);
    return 1;
}

int ElementSetOpacity(lua_State* L)
{
    CLuaObjectElement* self = PropertySelf(L, "opacity");
    tolua_Error err;
    if (!tolua_isnumber(L, 2, 0, &err))
        tolua_error(L, "#vinvalid type in variable assignment.", &err);
    if (CElement* element = self->Resolve())
        element->SetFloatAttribute(Attr::Transparent::opacity, float(lua_tonumber(L, 2)));
    return 0;
}

int ElementGetParent(lua_State* L)
{
    CLuaObjectElement* self = PropertySelf(L, "parent");
    const CElement* element = self->Resolve();
    PushElement(L, *self, element ? element->GetParentRef() : kNoElement);
    return 1;
}

int ElementGetTimeIndependent(lua_State* L)
{
    const CElement* element = PropertySelf(L, "timeindependent")->Resolve();
    if (element)
        lua_pushboolean(L, IsTimeContainer(*element));
    else
        lua_pushnil(L);
    return 1;
}

int ElementToString(lua_State* L)
{
    CLuaObjectElement* self = BoundSelf(L, "const CLuaObjectElement", "tostring", "ToString");
    CheckNoMore(L, 2, "tostring");
    lua_pushstring(L, self->ToString());
    return 1;
}

int ElementEquals(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "const CLuaObjectElement", 0, &err))
        tolua_error(L, "#ferror in function '.eq'.", &err);
    CLuaObjectElement* self = BoundSelf(L, "const CLuaObjectElement", ".eq", "operator==");
    CheckNoMore(L, 3, ".eq");
    auto* other = static_cast<CLuaObjectElement*>(tolua_tousertype(L, 2, nullptr));
    if (!other)
        luaL_error(L, "argument #1 cannot be nil");
    lua_pushboolean(L, self->GetElement() == other->GetElement());
    return 1;
}

int ElementGet(lua_State* L)
{
    CLuaObjectElement* self = BoundSelf(L, kElementType, "get", "Get");
    CheckNoMore(L, 3, "get");
    const int type = lua_type(L, 2);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        self->GetContext()->RaiseError(CLuaContext::E_LUAERROR_TYPESTRING);
    if (type == LUA_TNUMBER)
        lua_pushnil(L);
    else
        self->GetCustomProperty(2);
    return 1;
}

int ElementSet(lua_State* L)
{
    CLuaObjectElement* self = BoundSelf(L, kElementType, "set", "Set");
    CheckNoMore(L, 4, "set");
    lua_settop(L, 3);
    self->SetAsType(2, 3, nullptr);
    return 0;
}

int ElementSetAsType(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isstring(L, 4, 0, &err))
        tolua_error(L, "#ferror in function 'setAsType'.", &err);
    CLuaObjectElement* self = BoundSelf(L, kElementType, "setAsType", "SetAsType");
    CheckNoMore(L, 5, "setAsType");
    self->SetAsType(2, 3, lua_isnil(L, 4) ? "" : lua_tostring(L, 4));
    return 0;
}

int ElementGetNumChildren(lua_State* L)
{
    CLuaObjectElement* self = BoundSelf(L, "const CLuaObjectElement", "getNumChildren", "getNumChildren");
    CheckNoMore(L, 2, "getNumChildren");
    uint32_t count = 0;
    if (const CElement* element = self->Resolve())
        for (CElement::ChildIterator child(*element); child.Current(); child.Next())
            ++count;
    lua_pushnumber(L, count);
    return 1;
}

int ElementGetChildByIndex(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isnumber(L, 2, 0, &err))
        tolua_error(L, "#ferror in function 'getChildByIndex'.", &err);
    CLuaObjectElement* self = BoundSelf(L, "const CLuaObjectElement", "getChildByIndex", "getChildByIndex");
    CheckNoMore(L, 3, "getChildByIndex");
    const double wanted = lua_tonumber(L, 2);
    ElementRef found = kNoElement;
    if (const CElement* element = self->Resolve()) {
        double index = 1;
        for (CElement::ChildIterator child(*element); child.Current(); child.Next(), ++index)
            if (index == wanted) {
                found = child.Current()->GetElementID();
                break;
            }
    }
    PushElement(L, *self, found);
    return 1;
}

int ElementGetCustomProperty(lua_State* L)
{
    CLuaObjectElement* self = BoundSelf(L, kElementType, "get_customproperty", "GetCustomProperty");
    self->GetCustomProperty(2);
    return 1;
}

int ElementSetCustomProperty(lua_State* L)
{
    CLuaObjectElement* self = BoundSelf(L, kElementType, "set_customproperty", "SetCustomProperty");
    lua_settop(L, 3);
    if (lua_type(L, 3) == LUA_TUSERDATA || lua_type(L, 3) == LUA_TLIGHTUSERDATA)
        self->GetContext()->RaiseError(CLuaContext::E_LUAERROR_NUMBERORSTRING);
    lua_pushboolean(L, self->SetCustomProperty(2, 3));
    return 1;
}

// ---- Event ----------------------------------------------------------------------------------

int EventNew(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isstring(L, 1, 0, &err) || !tolua_isstring(L, 2, 1, &err) || !tolua_isnoobj(L, 3, &err))
        tolua_error(L, "#ferror in function 'new'.", &err);
    CLuaState* state = CLuaState::FromInterpreter(L);
    auto* context = state ? static_cast<CLuaContext*>(state->GetUserPointer()) : nullptr;
    CLuaContextData* data = context ? context->GetCurrentData() : nullptr;
    if (!data) {
        lua_pushnil(L);
        return 1;
    }
    CElement* event = context->GetKernel().CreateEvent(kNoElement, lua_tostring(L, 1), nullptr, -1);
    if (!event) {
        lua_pushnil(L);
        return 1;
    }
    if (lua_isstring(L, 2))
        event->SetStringAttribute(Slot::Event::class_, lua_tostring(L, 2));
    event->SetBoolAttribute(Slot::Event::autodelete, false);
    data->GetFactory()->PushOwnedEvent(event->GetElementID());
    return 1;
}

int EventGetName(lua_State* L)
{
    const CElement* event = PropertySelf(L, "name")->Resolve();
    const AK_STRING* name = event ? event->GetStringAttribute(Slot::Event::name, nullptr, true) : nullptr;
    if (name)
        lua_pushstring(L, name->c_str());
    else
        lua_pushnil(L);
    return 1;
}

int EventSetName(lua_State* L)
{
    CLuaObjectElement* self = PropertySelf(L, "name");
    tolua_Error err;
    if (!tolua_isstring(L, 2, 0, &err))
        tolua_error(L, "#vinvalid type in variable assignment.", &err);
    if (CElement* event = self->Resolve())
        event->SetStringAttribute(Slot::Event::name, lua_isnil(L, 2) ? "" : lua_tostring(L, 2));
    return 0;
}

int EventGetTarget(lua_State* L)
{
    CLuaObjectElement* self = PropertySelf(L, "target");
    const CElement* event = self->Resolve();
    ElementRef target = kNoElement;
    if (event)
        event->ReadElementRefAttribute(Slot::Event::targetid, target, true);
    PushElement(L, *self, target);
    return 1;
}

void OpenElementClass(lua_State* L, const char* luaName, const char* type, const char* base)
{
    tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, luaName, type, base, &CollectLuaObject);
    tolua_endmodule(L);
}

} // namespace

void OpenPresentationBinding(lua_State* L)
{
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "CPresentation", "CPresentation", "", nullptr);
    tolua_endmodule(L);
}

void OpenElementBinding(lua_State* L)
{
    tolua_usertype(L, kElementType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "Element", kElementType, "", &CollectLuaObject);
    tolua_beginmodule(L, "Element");
    tolua_variable(L, "type", &ElementGetType, nullptr);
    tolua_variable(L, "id", &ElementGetId, nullptr);
    tolua_variable(L, "active", &ElementGetActive, &ElementSetActive);
    tolua_variable(L, "globalactive", &ElementGetGlobalActive, nullptr);
    tolua_variable(L, "opacity", &ElementGetOpacity, &ElementSetOpacity);
    tolua_variable(L, "parent", &ElementGetParent, nullptr);
    tolua_variable(L, "timeindependent", &ElementGetTimeIndependent, nullptr);
    tolua_function(L, "tostring", &ElementToString);
    tolua_function(L, ".eq", &ElementEquals);
    tolua_function(L, "get", &ElementGet);
    tolua_function(L, "set", &ElementSet);
    tolua_function(L, "setAsType", &ElementSetAsType);
    tolua_function(L, "getNumChildren", &ElementGetNumChildren);
    tolua_function(L, "getChildByIndex", &ElementGetChildByIndex);
    tolua_function(L, "get_customproperty", &ElementGetCustomProperty);
    tolua_function(L, "set_customproperty", &ElementSetCustomProperty);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

void OpenEventBinding(lua_State* L)
{
    tolua_usertype(L, kEventType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "Event", kEventType, kElementType, &CollectLuaObject);
    tolua_beginmodule(L, "Event");
    tolua_function(L, "new", &EventNew);
    tolua_variable(L, "name", &EventGetName, &EventSetName);
    tolua_variable(L, "target", &EventGetTarget, nullptr);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

void OpenNodeBindings(lua_State* L)
{
    OpenElementClass(L, "Node", "CLuaObjectNode", kElementType);
    OpenElementClass(L, "Model", "CLuaObjectModel", "CLuaObjectNode");
    OpenElementClass(L, "Scene", "CLuaObjectScene", "CLuaObjectNode");
    OpenElementClass(L, "Text", "CLuaObjectText", "CLuaObjectNode");
    OpenElementClass(L, "Material", "CLuaObjectMaterial", kElementType);
    OpenElementClass(L, "Image", "CLuaObjectImage", kElementType);
}

void OpenLuaBindings(CLuaState& state)
{
    lua_State* L = state.GetInterpreter();
    const int top = lua_gettop(L);
    OpenPresentationBinding(L);
    OpenElementBinding(L);
    OpenEventBinding(L);
    OpenNodeBindings(L);
    OpenPerformanceBinding(L);
    lua_settop(L, top);
}

} // namespace Kivra

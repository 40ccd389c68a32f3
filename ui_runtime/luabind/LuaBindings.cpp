/*
 * Exposes scene elements, events, colours and the ak module to Lua through tolua. OpenLuaBindings
 * registers the classes on a state; afterwards scripts call the C functions here, with self in
 * stack slot 1 for methods and properties. An element function fetches the wrapper, checks its
 * arguments by raising Lua errors, and calls Resolve before it touches the element; a null result
 * ends in nil, an empty answer or no action. Plain properties of images, materials and texts share
 * one table, whose rows are turned into getters and setters at compile time.
 */
#include "ui_runtime/luabind/LuaBindings.h"

#include "ui_runtime/luabind/LuaBindingSupport.h"

#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/Event.h"
#include "ui_runtime/kernel/SceneGraph.h"
#include "ui_runtime/luabind/LuaContext.h"
#include "ui_runtime/luabind/LuaObjectFactory.h"
#include "ui_runtime/luabind/Performance.h"

#include <lauxlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace Kivra {

// Declared outside the unnamed namespace on purpose: a declaration in there would have internal
// linkage and would name a different function from the one defined with the time-context binding.
int ElementGetTimeContext(lua_State* L);   // with the time-context binding

namespace {

// tolua finds types by these names, so the text given to tolua_usertype, to the argument checks
// and to tolua_cclass has to be identical. That is why it is kept in one constant.
constexpr const char* kElementType = "CLuaObjectElement";
constexpr const char* kEventType = "CLuaObjectEvent";

using LuaBind::CheckArgument;
using LuaBind::CheckNoMore;
using LuaBind::ContextOf;
using LuaBind::RaiseNilArgument;

// Fixes the wrapper class for the element methods. The qualifier is needed because the using lines
// above do not bring in the template, and the plain name would mean this function. Callers
// dereference the result at once, so a bad self has to end in a Lua error, not in a null return.
CLuaObjectElement* BoundSelf(lua_State* L, const char* type, const char* function, const char* operation)
{
    return LuaBind::BoundSelf<CLuaObjectElement>(L, type, function, operation);
}

// Counterpart of BoundSelf for property getters and setters, with the property name for the error
// text. Its result is dereferenced without a null test too.
CLuaObjectElement* PropertySelf(lua_State* L, const char* property)
{
    return LuaBind::PropertySelf<CLuaObjectElement>(L, property);
}

// The wrapper of an element argument, checked as the type; null for nil (the caller decides).
CLuaObjectElement* WrapperArgument(lua_State* L, int index, const char* type, const char* function)
{
    return LuaBind::TypedArgument<CLuaObjectElement>(L, index, type, function);
}




// Leaves one value on the stack in both branches, which callers depend on when they return 1
// straight afterwards. The self argument only supplies the context that makes the wrapper; it need
// not be related to the element pushed.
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
    // A wrapper can outlast its element, so the pointer is asked for anew in each call and is not
    // kept. Null means there is nothing to describe, and the script reads nil.
    const CElement* element = PropertySelf(L, "type")->Resolve();
    if (element)
        lua_pushstring(L, element->GetKind()->name);
    else
        lua_pushnil(L);
    return 1;
}

int ElementGetId(lua_State* L)
{
    // Taken from the wrapper without Resolve, so the id can still be read when the element itself
    // no longer resolves.
    lua_pushnumber(L, lua_Number(PropertySelf(L, "id")->GetElement()));
    return 1;
}

int ElementGetActive(lua_State* L)
{
    const CElement* element = PropertySelf(L, "active")->Resolve();
    bool active = false;
    // A failed read gives nil and not false, so a script can tell "no value" from "inactive".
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
    // tolua_isboolean also lets nil through, and lua_toboolean turns nil into false, so assigning
    // nil to active stores false. A number or a string raises the error.
    if (!tolua_isboolean(L, 2, 0, &err))
        tolua_error(L, "#vinvalid type in variable assignment.", &err);
    // The type is checked before the element is resolved: a wrong value raises an error even on a
    // wrapper without an element, while a right one is then ignored.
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
    // Numeric strings such as "0.5" pass, as lua_isnumber accepts them, but nil is refused. The
    // double is narrowed to float below: 0.1 is handed on as about 0.100000001, so a script should
    // not expect an exact match on reading it back.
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
    // An unresolved element and an element without a parent take the same way out: both give
    // kNoElement, which PushElement turns into nil.
    PushElement(L, *self, element ? element->GetParentRef() : kNoElement);
    return 1;
}

int ElementGetTimeIndependent(lua_State* L)
{
    const CElement* element = PropertySelf(L, "timeindependent")->Resolve();
    // Not a stored attribute: the answer is worked out from the element by IsTimeContainer on each
    // read, and there is no setter for it.
    if (element)
        lua_pushboolean(L, IsTimeContainer(*element));
    else
        lua_pushnil(L);
    return 1;
}

int ElementToString(lua_State* L)
{
    // The const name accepts both kinds of object, because tolua_usertype registers "const T"
    // beside T and makes T derive from it. The index given to CheckNoMore on the next line is the
    // first slot that must be empty: self is 1, so a method without parameters passes 2.
    CLuaObjectElement* self = BoundSelf(L, "const CLuaObjectElement", "tostring", "ToString");
    CheckNoMore(L, 2, "tostring");
    lua_pushstring(L, self->ToString());
    return 1;
}

int ElementEquals(lua_State* L)
{
    tolua_Error err;
    // The right operand is checked before self, so when both are wrong the error speaks of
    // argument 2. Nil passes this check and comes out of tolua_tousertype as null, hence the
    // separate test before the dereference below. Lua's own == does not call the handler for a
    // userdata and nil; only a direct call gets that far.
    if (!tolua_isusertype(L, 2, "const CLuaObjectElement", 0, &err))
        tolua_error(L, "#ferror in function '.eq'.", &err);
    CLuaObjectElement* self = BoundSelf(L, "const CLuaObjectElement", ".eq", "operator==");
    CheckNoMore(L, 3, ".eq");
    auto* other = static_cast<CLuaObjectElement*>(tolua_tousertype(L, 2, nullptr));
    if (!other)
        luaL_error(L, "argument #1 cannot be nil");
    lua_pushboolean(L, CLuaBindings::ElementEquals(*self, *other));
    return 1;
}

int ElementGet(lua_State* L)
{
    CLuaObjectElement* self = BoundSelf(L, kElementType, "get", "Get");
    CheckNoMore(L, 3, "get");
    // lua_type is used because lua_isstring is also true for numbers, and the two differ here: a
    // string is looked up, a number is accepted but reads as nil, and other types raise an error.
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
    // Pads the stack with nil when the value was left out, so that slot 3 exists when SetAsType
    // reads it by index.
    lua_settop(L, 3);
    // A null type means that none was given. ElementSetAsType always passes a string, empty when
    // the script gave nil, so SetAsType can tell the two calls apart.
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
    // The children are walked on each call, so the cost grows with their number; a script loop
    // should keep the result. Without an element the count stays 0.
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
        // Children count from 1, as in Lua. The comparison is made in double, so no conversion can
        // go out of range: 2 stops at the second child, while 0, -1 or 2.5 equal no index, walk
        // the whole list and give nil.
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
    // A missing value becomes nil in slot 3. Userdata, full or light, is refused next; other types
    // go on to SetCustomProperty, whose result is returned to the script as a boolean.
    lua_settop(L, 3);
    if (lua_type(L, 3) == LUA_TUSERDATA || lua_type(L, 3) == LUA_TLIGHTUSERDATA)
        self->GetContext()->RaiseError(CLuaContext::E_LUAERROR_NUMBERORSTRING);
    lua_pushboolean(L, self->SetCustomProperty(2, 3));
    return 1;
}

// ---- element methods: children, copies, events and registrations -----------------------------





// A child matches: "type" with a string compares the kind, else the attribute of the value's type.
bool ChildMatches(lua_State* L, const CElement& child, const char* attribute, int value)
{
    const AttributeId id = HashAttributeName(attribute);
    const int type = lua_type(L, value);
    // Kinds are compared by the hash of their name, so no string compare is needed per child. With
    // a value that is not a string, "type" is treated as an ordinary attribute name.
    if (std::strcmp(attribute, "type") == 0 && type == LUA_TSTRING)
        return child.GetKind()->kindId == HashAttributeName(lua_tostring(L, value));
    // The Lua value must have the type that belongs to the attribute; nothing is converted, so the
    // string "1.5" does not match a FLOAT of 1.5. Integer attributes fall to the default and match
    // nothing.
    switch (child.GetAttributeType(id, true)) {
    case FLOAT: {
        float number = 0;
        // Both sides are compared as float. The double 0.1 differs from the float 0.1, so without
        // the cast a script could not find a child whose value it had written itself.
        return type == LUA_TNUMBER && child.ReadFloatAttribute(id, number, true) && number == float(lua_tonumber(L, value));
    }
    case STRING: {
        const AK_STRING* text = child.GetStringAttribute(id, nullptr, true);
        return type == LUA_TSTRING && text && std::strcmp(text->c_str(), lua_tostring(L, value)) == 0;
    }
    case BOOLEAN: {
        bool flag = false;
        return type == LUA_TBOOLEAN && child.ReadBoolAttribute(id, flag, true) && flag == (lua_toboolean(L, value) != 0);
    }
    default:
        return false;
    }
}

int ElementGetChildWithValue(lua_State* L)
{
    tolua_Error err;
    CheckArgument(L, tolua_isstring(L, 2, 0, &err), err, "getChildWithValue");
    CLuaObjectElement* self = BoundSelf(L, kElementType, "getChildWithValue", "getChildWithValue");
    CheckNoMore(L, 4, "getChildWithValue");
    // Makes slot 3 exist: a value left out becomes nil, which has no matching case in
    // ChildMatches, so the search ends with nil.
    lua_settop(L, 3);
    ElementRef found = kNoElement;
    const CElement* element = self->Resolve();
    // The check above lets a nil name through. Testing with lua_isstring keeps the null that
    // lua_tostring would return away from the hashing and strcmp in ChildMatches.
    if (element && lua_isstring(L, 2))
        for (CElement::ChildIterator child(*element); child.Current(); child.Next())
            if (ChildMatches(L, *child.Current(), lua_tostring(L, 2), 3)) {
                found = child.Current()->GetElementID();
                break;
            }
    PushElement(L, *self, found);
    return 1;
}

int ElementGetChildrenWithValue(lua_State* L)
{
    tolua_Error err;
    CheckArgument(L, tolua_isstring(L, 2, 0, &err), err, "getChildrenWithValue");
    CLuaObjectElement* self = BoundSelf(L, kElementType, "getChildrenWithValue", "getChildrenWithValue");
    CheckNoMore(L, 5, "getChildrenWithValue");
    // Slots after this are 2 for the name, 3 for the value and 4 for the table to fill. The
    // caller's own table is used, so a script can reuse one between calls.
    lua_settop(L, 4);
    const CElement* element = self->Resolve();
    if (lua_istable(L, 4) && element && lua_isstring(L, 2)) {
        int count = 0;
        for (CElement::ChildIterator child(*element); child.Current(); child.Next())
            if (ChildMatches(L, *child.Current(), lua_tostring(L, 2), 3)) {
                // The wrapper pushed here is popped by lua_rawseti, so the stack does not grow
                // with the number of matches. Matches are packed from 1: if children 2 and 5
                // match, they land at 1 and 2.
                self->GetContext()->PushElementObject(child.Current()->GetElementID());
                lua_rawseti(L, 4, ++count);
            }
        // Records the length for Lua versions that keep it apart from the entries. Entries after
        // count are not touched, so those of an earlier, longer result stay in the table.
        luaL_setn(L, 4, count);
    }
    // Whatever was in slot 4 is returned, so an argument that is not a table comes back unchanged
    // and a missing one comes back as nil.
    lua_pushvalue(L, 4);
    return 1;
}

int ElementGetChildValuesFor(lua_State* L)
{
    tolua_Error err;
    CheckArgument(L, tolua_isstring(L, 2, 0, &err), err, "getChildValuesFor");
    CLuaObjectElement* self = BoundSelf(L, kElementType, "getChildValuesFor", "getChildValuesFor");
    CheckNoMore(L, 4, "getChildValuesFor");
    lua_settop(L, 3);
    const CElement* element = self->Resolve();
    if (lua_istable(L, 3) && element && lua_isstring(L, 2)) {
        const char* name = lua_tostring(L, 2);
        const AttributeId id = HashAttributeName(name);
        // Decided once before the loop, as the name is the same for all children. Here "type"
        // gives the kind's name and hides an attribute of that name.
        const bool kind = std::strcmp(name, "type") == 0;
        int count = 0;
        for (CElement::ChildIterator child(*element); child.Current(); child.Next()) {
            const CElement& current = *child.Current();
            // Counted for a child even when it has no readable value, so position n in the table
            // belongs to child n. With three children of which the second lacks the attribute,
            // entries 1 and 3 are set and entry 2 is nil. The length operator is unreliable across
            // such a gap; getNumChildren gives the true count.
            ++count;
            if (kind) {
                lua_pushstring(L, current.GetKind()->name);
            } else {
                switch (current.GetAttributeType(id, true)) {
                case BOOLEAN: {
                    bool flag = false;
                    current.ReadBoolAttribute(id, flag, true);
                    lua_pushboolean(L, flag);
                    break;
                }
                case INT16: {
                    int16_t number = 0;
                    current.ReadInt16Attribute(id, number, true);
                    lua_pushnumber(L, number);
                    break;
                }
                case INT32: {
                    int32_t number = 0;
                    current.ReadInt32Attribute(id, number, true);
                    lua_pushnumber(L, number);
                    break;
                }
                case FLOAT: {
                    float number = 0;
                    current.ReadFloatAttribute(id, number, true);
                    lua_pushnumber(L, number);
                    break;
                }
                case STRING: {
                    const AK_STRING* text = current.GetStringAttribute(id, nullptr, true);
                    // A STRING attribute without text is entered as an empty string and not as
                    // nil, so it leaves no gap in the table.
                    lua_pushstring(L, text ? text->c_str() : "");
                    break;
                }
                default:
                    lua_pushnil(L);
                }
            }
            lua_rawseti(L, 3, count);
        }
        luaL_setn(L, 3, count);
    }
    lua_pushvalue(L, 3);
    return 1;
}

int ElementClone(lua_State* L)
{
    tolua_Error err;
    CheckArgument(L, tolua_isboolean(L, 2, 1, &err), err, "clone");
    CLuaObjectElement* self = BoundSelf(L, kElementType, "clone", "clone");
    CheckNoMore(L, 5, "clone");
    CLuaContext* context = self->GetContext();
    // The number of arguments matters, not just their values: a parent left out and a parent given
    // as nil mean different things, and both would read as nil from the stack.
    const int given = lua_gettop(L);
    const bool elementOnly = given >= 2 && lua_toboolean(L, 2);
    const CElement* element = self->Resolve();
    // Returns null for nil and for a wrong type, so that the caller can raise the context's own
    // error where tolua would raise its general one. The nil test comes first because
    // tolua_isusertype accepts nil.
    const auto objectAt = [L](int index) -> CLuaObjectElement* {
        tolua_Error check;
        if (lua_isnil(L, index) || !tolua_isusertype(L, index, kElementType, 0, &check))
            return nullptr;
        return static_cast<CLuaObjectElement*>(tolua_tousertype(L, index, nullptr));
    };
    ElementRef parent = element ? element->GetParentRef() : kNoElement;
    // clone(true) keeps the source's parent set above, clone(true, other) puts the copy under
    // other, and clone(true, nil) makes a copy without a parent, which is the branch with
    // kNoElement.
    if (given >= 3 && !lua_isnil(L, 3)) {
        CLuaObjectElement* object = objectAt(3);
        // The object is dereferenced right after this, so RaiseError has to leave the function, as
        // a Lua error does. The same holds for the excluded element below.
        if (!object)
            context->RaiseError(CLuaContext::E_LUAERROR_NOTNODE);
        parent = object->GetElement();
    } else if (given >= 3) {
        parent = kNoElement;
    }
    ElementRef excluded = kNoElement;
    if (given >= 4 && !lua_isnil(L, 4)) {
        CLuaObjectElement* object = objectAt(4);
        if (!object)
            context->RaiseError(CLuaContext::E_LUAERROR_BADELEMENT);
        excluded = object->GetElement();
    }
    // The reference is passed on, not the resolved pointer; element serves only to establish that
    // there is something to copy. When there is not, the script gets nil.
    const ElementRef copy = element ? CLuaBindings::CloneTree(*context, self->GetElement(), elementOnly, parent, excluded) : kNoElement;
    PushElement(L, *self, copy);
    return 1;
}

// fireEvent / processEvent: the event is aimed at this element, then a copy goes out.
int SendEventTo(lua_State* L, const char* function, const char* operation, bool now)
{
    // A wrong type is reported before self is looked at, but nil comes back as null and is refused
    // only after self and the argument count have been checked.
    CLuaObjectElement* event = WrapperArgument(L, 2, kEventType, function);
    CLuaObjectElement* self = BoundSelf(L, kElementType, function, operation);
    CheckNoMore(L, 3, function);
    if (!event)
        RaiseNilArgument(L, 1);
    // Both the event and its target must still exist. If either is gone the call ends quietly, so
    // a script may send to an element that was deleted meanwhile.
    CElement* target = event->Resolve();
    if (!target || !self->Resolve())
        return 0;
    // Written to the script's own event object, so its target property names this element
    // afterwards. It has to happen before sending, or the copy would carry the previous target.
    // AkFireEvent sets no target and passes true where false is passed here.
    target->SetElementRefAttribute(Slot::Event::targetid, self->GetElement());
    if (now)
        self->GetContext()->FireEventNow(event->GetElement(), false);
    else
        self->GetContext()->FireEvent(event->GetElement(), false);
    return 0;
}

int ElementFireEvent(lua_State* L) { return SendEventTo(L, "fireEvent", "fireEvent", false); }
int ElementProcessEvent(lua_State* L) { return SendEventTo(L, "processEvent", "processEvent", true); }

// registerForEvent / unregisterForEvent (source element or number, event name, function).
int EventRegistration(lua_State* L, const char* function, bool add)
{
    tolua_Error err;
    ElementRef source = kNoElement;
    // With a number the source stays kNoElement, whatever the number is: 0 and 7 have the same
    // effect. Anything else must be an element, and nil is refused.
    if (lua_type(L, 2) != LUA_TNUMBER) {
        CLuaObjectElement* sourceObject = WrapperArgument(L, 2, kElementType, function);
        if (!sourceObject)
            RaiseNilArgument(L, 1);
        source = sourceObject->GetElement();
    }
    CheckArgument(L, tolua_isstring(L, 3, 0, &err), err, function);
    CLuaObjectElement* self = BoundSelf(L, kElementType, function, function);
    // Needed because tolua_isstring lets nil pass, and lua_tostring would then hand a null name to
    // the registration.
    if (lua_isnil(L, 3))
        self->GetContext()->RaiseError(CLuaContext::E_LUAERROR_EVENTNAME);
    CLuaContext* context = self->GetContext();
    if (!lua_isfunction(L, 4) || !context->GetCurrentPresentation() || !self->Resolve())
        return 0;   // without a function nothing is registered or withdrawn
    const CLuaFunction handler(self->GetState(), 4);
    if (add)
        context->RegisterEventCallback(context->GetCurrentPresentation(), source, lua_tostring(L, 3), self->GetElement(), handler);
    else
        context->UnregisterEventCallback(context->GetCurrentPresentation(), source, lua_tostring(L, 3), self->GetElement(), handler);
    return 0;
}

int ElementRegisterForEvent(lua_State* L) { return EventRegistration(L, "registerForEvent", true); }
int ElementUnregisterForEvent(lua_State* L) { return EventRegistration(L, "unregisterForEvent", false); }

// Shared by registering and withdrawing. Self is the element that listens and watched the one it
// listens to. Unlike EventRegistration, a number is not accepted for watched, no current
// presentation is needed, and both elements must resolve or nothing happens.
int ChangeRegistration(lua_State* L, const char* function, bool add)
{
    tolua_Error err;
    CLuaObjectElement* watched = WrapperArgument(L, 2, kElementType, function);
    CheckArgument(L, tolua_isstring(L, 3, 0, &err), err, function);
    CLuaObjectElement* self = BoundSelf(L, kElementType, function, function);
    // Tested only now so that a wrong type in slot 3 or a bad self is reported ahead of a nil
    // element.
    if (!watched)
        RaiseNilArgument(L, 1);
    if (lua_isnil(L, 3))
        self->GetContext()->RaiseError(CLuaContext::E_LUAERROR_EVENTNAME);
    if (!lua_isfunction(L, 4) || !self->Resolve() || !watched->Resolve())
        return 0;
    const CLuaFunction handler(self->GetState(), 4);
    if (add)
        self->GetContext()->RegisterForChange(self->GetElement(), watched->GetElement(), lua_tostring(L, 3), handler);
    else
        self->GetContext()->UnregisterForChange(self->GetElement(), watched->GetElement(), lua_tostring(L, 3), handler);
    return 0;
}

int ElementRegisterForChange(lua_State* L) { return ChangeRegistration(L, "registerForChange", true); }
int ElementUnregisterForChange(lua_State* L) { return ChangeRegistration(L, "unregisterForChange", false); }

// ---- module ak -------------------------------------------------------------------------------

int AkOutput(lua_State* L)
{
    const int count = lua_gettop(L);
    if (count > 10) {
        // No tolua check ran to fill the error, so it is built by hand: argument 11 is the first
        // one too many, and "no value" is what was expected there.
        tolua_Error err{11, 0, "no value"};
        tolua_error(L, "#ferror in function 'output'.", &err);
    }
    CLuaContext* context = ContextOf(L);
    for (int i = 1; i <= count; ++i) {
        // Looked up for each argument, so a tostring replaced by the script is honoured, and
        // objects with their own conversion print through it.
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        // A replaced tostring may return anything. Without this test lua_tostring could give null,
        // or accept a number where a string is required.
        if (lua_type(L, -1) != LUA_TSTRING)
            luaL_typerror(L, i, "string");
        // Without a context the arguments are still converted and may still raise errors, but
        // nothing is sent.
        if (context)
            context->NotifyOutput(lua_tostring(L, -1));
        // Popped only after NotifyOutput has run, since the string's pointer is guaranteed only
        // while the value is on the stack.
        lua_pop(L, 1);
    }
    return 0;
}

int AkFireEvent(lua_State* L)
{
    CLuaObjectElement* event = WrapperArgument(L, 1, kEventType, "fireEvent");
    CheckNoMore(L, 2, "fireEvent");
    if (!event)
        RaiseNilArgument(L, 2);
    if (event->Resolve())
        event->GetContext()->FireEvent(event->GetElement(), true);
    return 0;
}

int AkCreateElement(lua_State* L)
{
    tolua_Error err;
    // Slot 1 is the name here, since this is a module function called with a dot and has no self.
    // Either failing check fills err with the argument at fault. A nil name passes and gives nil
    // further down.
    CheckArgument(L, tolua_isstring(L, 1, 0, &err) && tolua_isnoobj(L, 2, &err), err, "createElement");
    CLuaContext* context = ContextOf(L);
    // The element is created in the presentation that is current at the time of the call; without
    // a context or a presentation the script gets nil.
    CPresentation* presentation = context ? context->GetCurrentPresentation() : nullptr;
    CElement* element = presentation && lua_isstring(L, 1) ? presentation->CreateElement(lua_tostring(L, 1), nullptr) : nullptr;
    if (element)
        context->PushElementObject(element->GetElementID());
    else
        lua_pushnil(L);
    return 1;
}

// A nil element is refused like a value of the wrong type.
int AkDeleteElement(lua_State* L)
{
    CLuaObjectElement* object = WrapperArgument(L, 1, kElementType, "deleteElement");
    CheckNoMore(L, 2, "deleteElement");
    if (!object) {
        // Nil passed the type check without filling an error, so one is made here with argument 1
        // and the type that was wanted.
        tolua_Error err{1, 0, kElementType};
        tolua_error(L, "#ferror in function 'deleteElement'.", &err);
    }
    // Resolving first makes a second delete through the same wrapper harmless once the element is
    // gone. The wrapper itself stays and reads as empty.
    if (CElement* element = object->Resolve())
        object->GetContext()->GetKernel().GetElementHub().DeleteElement(element);
    return 0;
}

// ---- Event ----------------------------------------------------------------------------------

int EventNew(lua_State* L)
{
    tolua_Error err;
    // The class in slot 2 may be left out, as its third argument of 1 says, while the name in slot
    // 1 may not. The chain stops at the first failure, so err describes that argument.
    if (!tolua_isstring(L, 1, 0, &err) || !tolua_isstring(L, 2, 1, &err) || !tolua_isnoobj(L, 3, &err))
        tolua_error(L, "#ferror in function 'new'.", &err);
    CLuaState* state = CLuaState::FromInterpreter(L);
    auto* context = state ? static_cast<CLuaContext*>(state->GetUserPointer()) : nullptr;
    CLuaContextData* data = context ? context->GetCurrentData() : nullptr;
    // Checked before the event is created: the factory that takes it over comes from this data,
    // and an event made without it would have no owner.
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
    // Cleared before the event is pushed as an owned one, so that its lifetime rests with the Lua
    // object and the script can set it up and send it more than once.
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
    // Nil is stored as an empty string, because lua_tostring returns null for it.
    if (CElement* event = self->Resolve())
        event->SetStringAttribute(Slot::Event::name, lua_isnil(L, 2) ? "" : lua_tostring(L, 2));
    return 0;
}

int EventGetTarget(lua_State* L)
{
    CLuaObjectElement* self = PropertySelf(L, "target");
    const CElement* event = self->Resolve();
    // Preset, because the result of the read is not tested: if the attribute is absent, target
    // keeps kNoElement and the script gets nil.
    ElementRef target = kNoElement;
    if (event)
        event->ReadElementRefAttribute(Slot::Event::targetid, target, true);
    PushElement(L, *self, target);
    return 1;
}

// ---- Color ----------------------------------------------------------------------------------

constexpr const char* kColorType = "CColor";

// Checks slot 1 in two steps: a wrong type raises tolua's error with the script's function name,
// and a nil, which the type check accepts, raises the second one with the operation's name.
// Callers may therefore use the result without a null test. The object stays owned by Lua.
CColor* ColorSelf(lua_State* L, const char* function, const char* operation)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kColorType, 0, &err)) {
        char text[96];
        std::snprintf(text, sizeof text, "#ferror in function '%s'.", function);
        tolua_error(L, text, &err);
    }
    auto* color = static_cast<CColor*>(tolua_tousertype(L, 1, nullptr));
    if (!color)
        luaL_error(L, "invalid 'self' in function '%s'", operation);
    return color;
}

int ColorNew(lua_State* L)
{
    tolua_Error err;
    bool fits = true;
    // Stops at the first argument that is not a number, so err still describes it. Missing
    // trailing arguments are allowed, as the 1 says; an explicit nil in between is not.
    for (int i = 1; i <= 4 && fits; ++i)
        fits = tolua_isnumber(L, i, 1, &err) != 0;
    // If the loop failed, the && skips tolua_isnoobj, which could otherwise overwrite the error
    // with its own.
    CheckArgument(L, fits && tolua_isnoobj(L, 5, &err), err, "new");
    auto* color = LuaObjectNew<CColor>("CColor", "Source/Framework/AKLuaBindings", "new");
    // Channels left out become 255, so Color.new() is opaque white and Color.new(255, 0) gives
    // 255, 0, 255, 255.
    color->r = CColor::Channel(luaL_optnumber(L, 1, 255));
    color->g = CColor::Channel(luaL_optnumber(L, 2, 255));
    color->b = CColor::Channel(luaL_optnumber(L, 3, 255));
    color->a = CColor::Channel(luaL_optnumber(L, 4, 255));
    // Hands the object to Lua's garbage collector, which calls CollectColor as registered in
    // OpenColorBinding. How the object is allocated and how CollectColor frees it must go on
    // matching.
    tolua_pushusertype_and_takeownership(L, color, kColorType);
    return 1;
}

int ColorSet(lua_State* L)
{
    tolua_Error err;
    bool fits = true;
    // All four channels are required here, unlike in ColorNew: with 0 as its third argument the
    // check also refuses one that is missing. Slots run from 2 to 5, since self is in slot 1.
    for (int i = 2; i <= 5 && fits; ++i)
        fits = tolua_isnumber(L, i, 0, &err) != 0;
    CheckArgument(L, fits, err, "set");
    CColor* color = ColorSelf(L, "set", "Set");
    CheckNoMore(L, 6, "set");
    color->Set(lua_tonumber(L, 2), lua_tonumber(L, 3), lua_tonumber(L, 4), lua_tonumber(L, 5));
    // Returns the same object and not a copy, so calls can be chained, as in c:set(1, 2, 3,
    // 4):tostring().
    lua_pushvalue(L, 1);
    return 1;
}

int ColorSetColor(lua_State* L)
{
    tolua_Error err;
    CheckArgument(L, tolua_isusertype(L, 2, kColorType, 0, &err), err, "setColor");
    CColor* color = ColorSelf(L, "setColor", "Set");
    CheckNoMore(L, 3, "setColor");
    auto* other = static_cast<CColor*>(tolua_tousertype(L, 2, nullptr));
    if (!other)
        RaiseNilArgument(L, 1);
    // Changes the colour in place, so other Lua variables that refer to this object see the new
    // value too.
    color->Assign(*other);
    lua_pushvalue(L, 1);
    return 1;
}

int ColorToString(lua_State* L)
{
    const CColor* color = ColorSelf(L, "tostring", "CLuaBindings::ColorToString");
    CheckNoMore(L, 2, "tostring");
    static char text[80];
    // The casts must agree with %ld, as a channel byte would be passed as an int. The longest
    // text, "Color: 255, 255, 255, 255", has 25 characters and fits easily.
    std::snprintf(text, sizeof text, "Color: %ld, %ld, %ld, %ld", long(color->r), long(color->g), long(color->b), long(color->a));
    lua_pushstring(L, text);
    return 1;
}

int ColorCopy(lua_State* L)
{
    const CColor* color = ColorSelf(L, "copy", "CLuaBindings::ColorCopy");
    CheckNoMore(L, 2, "copy");
    CLuaBindings::NotifyCopyDeprecated(L, "Color:copy( )");
    // A separate object, owned by Lua: later changes to it do not reach the source, whereas a
    // plain assignment in Lua would only share the source. All channels are carried over at once
    // as one word.
    auto* copy = LuaObjectNew<CColor>("CColor", "Source/Framework/AKLuaBindings", "ColorCopy");
    copy->Refresh(color->Word());
    tolua_pushusertype_and_takeownership(L, copy, kColorType);
    return 1;
}

int ColorEquals(lua_State* L)
{
    tolua_Error err;
    CheckArgument(L, tolua_isusertype(L, 2, kColorType, 0, &err), err, ".eq");
    const CColor* color = ColorSelf(L, ".eq", "operator==");
    auto* other = static_cast<CColor*>(tolua_tousertype(L, 2, nullptr));
    if (!other)
        RaiseNilArgument(L, 1);
    // Compares the colours and not the objects, so two separately made colours with the same value
    // are equal.
    lua_pushboolean(L, *color == *other);
    return 1;
}

// The channel is a template argument because tolua_variable takes a bare function pointer with no
// room for extra data. The index 0 to 3 must mean r, g, b, a in kNames, in the channel array and
// in OpenColorBinding alike.
template <int Channel>
int ColorGetChannel(lua_State* L)
{
    static constexpr const char* kNames[] = {"r", "g", "b", "a"};
    auto* color = static_cast<CColor*>(tolua_tousertype(L, 1, nullptr));
    if (!color)
        luaL_error(L, "invalid 'self' in accessing variable '%s'", kNames[Channel]);
    const uint8_t channels[] = {color->r, color->g, color->b, color->a};
    lua_pushnumber(L, channels[Channel]);
    return 1;
}

template <int Channel>
int ColorSetChannel(lua_State* L)
{
    static constexpr const char* kNames[] = {"r", "g", "b", "a"};
    auto* color = static_cast<CColor*>(tolua_tousertype(L, 1, nullptr));
    if (!color)
        luaL_error(L, "invalid 'self' in accessing variable '%s'", kNames[Channel]);
    tolua_Error err;
    if (!tolua_isnumber(L, 2, 0, &err))
        tolua_error(L, "#vinvalid type in variable assignment.", &err);
    // The number is handed over as a double, so bringing it into the range of a channel is left to
    // SetChannel.
    color->SetChannel(Channel, lua_tonumber(L, 2));
    return 0;
}

// ---- scalar and colour properties of images, materials and texts ------------------------------

enum class EPropertyType { kUInt8, kFloat, kBoolean, kString, kColor };

// One scripted property: the name a script uses, the attribute name that is hashed for the
// element, and the type that chooses the check, the read and the write.
struct SElementProperty {
    const char* luaName;
    const char* attribute;
    EPropertyType type;
    int colorIndex;   // kColor: which of the object's colours
};

// Position counts in this table: the rows are split by class at the constants below, and the
// templates take a row by its number. A row added to the image or material group moves the ends
// that follow it. The table must stay constexpr, since its size sets the number of getters and
// setters generated.
constexpr SElementProperty kElementProperties[] = {
    // Image
    {"mappingMode", "mappingmode", EPropertyType::kUInt8, 0},
    {"mappingType", "mappingtype", EPropertyType::kUInt8, 0},
    {"tilingModeHorz", "tilingmodehorz", EPropertyType::kUInt8, 0},
    {"tilingModeVert", "tilingmodevert", EPropertyType::kUInt8, 0},
    {"scaleU", "scaleu", EPropertyType::kFloat, 0},
    {"scaleV", "scalev", EPropertyType::kFloat, 0},
    {"rotationUV", "rotationuv", EPropertyType::kFloat, 0},
    {"positionU", "positionu", EPropertyType::kFloat, 0},
    {"positionV", "positionv", EPropertyType::kFloat, 0},
    {"pivotU", "pivotu", EPropertyType::kFloat, 0},
    {"pivotV", "pivotv", EPropertyType::kFloat, 0},
    {"opacityPropagate", "opacitypropagate", EPropertyType::kUInt8, 0},
    {"remoteSource", "remotesource", EPropertyType::kString, 0},
    // Material (13..)
    {"specularEnable", "specularenable", EPropertyType::kBoolean, 0},
    {"specularPower", "specularpower", EPropertyType::kFloat, 0},
    {"emissivePower", "emissivepower", EPropertyType::kFloat, 0},
    {"blendMode", "blendmode", EPropertyType::kUInt8, 0},
    {"culling", "culling", EPropertyType::kUInt8, 0},
    {"fillMode", "fillmode", EPropertyType::kUInt8, 0},
    {"shadeType", "shadetype", EPropertyType::kUInt8, 0},
    {"ambient", "ambient", EPropertyType::kColor, 0},
    {"diffuse", "diffuse", EPropertyType::kColor, 1},
    {"specular", "specular", EPropertyType::kColor, 2},
    // Text (23..)
    {"textString", "textstring", EPropertyType::kString, 0},
    {"horzScroll", "horzscroll", EPropertyType::kFloat, 0},
    {"vertScroll", "vertscroll", EPropertyType::kFloat, 0},
    {"boxWidth", "boxwidth", EPropertyType::kFloat, 0},
    {"boxHeight", "boxheight", EPropertyType::kFloat, 0},
    {"renderStyle", "renderstyle", EPropertyType::kUInt8, 0},
    {"textType", "texttype", EPropertyType::kUInt8, 0},
    {"textColor", "textcolor", EPropertyType::kColor, 0},
};
// The ends are exclusive: rows 0 to 12 belong to Image, 13 to 22 to Material and 23 to 30 to Text,
// 31 in all.
constexpr int kImagePropertiesEnd = 13, kMaterialPropertiesEnd = 23,
              kElementPropertyCount = int(std::size(kElementProperties));

// Truncated toward zero, then its low byte (300 stores 44, -1 stores 255), with no
// integer cast of a number out of range; NaN and the infinities store 0.
uint8_t LowByte(double value)
{
    if (!std::isfinite(value))
        return 0;
    // fmod keeps the sign of its first operand, hence the correction below: -257.9 is cut to -257,
    // leaves -1 and becomes 255. The result lies between 0 and 255, so the final cast is well
    // defined.
    double byte = std::fmod(std::trunc(value), 256.0);
    if (byte < 0)
        byte += 256.0;
    return uint8_t(byte);
}

// One getter per table row, so a row needs no function of its own. Values that cannot be read give
// nil, as in the handwritten getters.
template <int I>
int ElementPropertyGet(lua_State* L)
{
    const SElementProperty& property = kElementProperties[I];
    CLuaObjectElement* self = PropertySelf(L, property.luaName);
    const CElement* element = self->Resolve();
    // The placeholder 0 is not used for a read in the scalar cases, as they test element first.
    // The colour case passes the id on even without an element.
    const AttributeId id = element ? element->ResolveId(HashAttributeName(property.attribute)) : 0;
    switch (property.type) {
    case EPropertyType::kColor:
        // The wrapper is asked at run time whether it can supply colours, since self is known here
        // only as a general element wrapper. PushColor leaves the colour on the stack as the
        // result. That colour is tied to the element: ElementPropertySet changes a property by
        // assigning to the same object.
        if (auto* owner = dynamic_cast<CLuaColorOwner*>(self))
            owner->PushColor(property.colorIndex, id);
        else
            lua_pushnil(L);
        return 1;
    case EPropertyType::kUInt8: {
        uint8_t value = 0;
        if (element && element->ReadUInt8Attribute(id, value))
            lua_pushnumber(L, value);
        else
            lua_pushnil(L);
        return 1;
    }
    case EPropertyType::kFloat: {
        float value = 0;
        if (element && element->ReadFloatAttribute(id, value))
            lua_pushnumber(L, value);
        else
            lua_pushnil(L);
        return 1;
    }
    case EPropertyType::kBoolean: {
        bool value = false;
        if (element && element->ReadBoolAttribute(id, value))
            lua_pushboolean(L, value);
        else
            lua_pushnil(L);
        return 1;
    }
    case EPropertyType::kString: {
        const AK_STRING* text = element ? element->GetStringAttribute(id, nullptr) : nullptr;
        if (text)
            lua_pushstring(L, text->c_str());
        else
            lua_pushnil(L);
        return 1;
    }
    }
    return 0;
}

// One setter per table row. The value is checked first, then the element is resolved, then the
// value is written. Nil has a different effect by type: a number property refuses it, a boolean
// stores false, a string stores "" and a colour is left unchanged.
template <int I>
int ElementPropertySet(lua_State* L)
{
    const SElementProperty& property = kElementProperties[I];
    CLuaObjectElement* self = PropertySelf(L, property.luaName);
    tolua_Error err;
    bool fits = false;
    switch (property.type) {
    case EPropertyType::kColor: fits = tolua_isusertype(L, 2, kColorType, 0, &err) != 0; break;
    case EPropertyType::kUInt8:
    case EPropertyType::kFloat: fits = tolua_isnumber(L, 2, 0, &err) != 0; break;
    case EPropertyType::kBoolean: fits = tolua_isboolean(L, 2, 0, &err) != 0; break;
    case EPropertyType::kString: fits = tolua_isstring(L, 2, 0, &err) != 0; break;
    }
    if (!fits)
        tolua_error(L, "#vinvalid type in variable assignment.", &err);
    CElement* element = self->Resolve();
    if (!element)
        return 0;
    const AttributeId id = element->ResolveId(HashAttributeName(property.attribute));
    switch (property.type) {
    case EPropertyType::kColor: {
        auto* owner = dynamic_cast<CLuaColorOwner*>(self);
        auto* given = static_cast<CColor*>(tolua_tousertype(L, 2, nullptr));
        CColor* color = owner ? owner->PushColor(property.colorIndex, id) : nullptr;
        // Only the pointer is needed, so the pushed object is taken off again. Without an owner
        // nothing was pushed, and a pop would remove the script's own value.
        lua_pop(L, owner ? 1 : 0);
        if (color && given)
            color->Assign(*given);
        break;
    }
    case EPropertyType::kUInt8:
        // Goes through LowByte because casting a double outside the range of uint8_t directly is
        // undefined behaviour in C++.
        element->SetUInt8Attribute(id, LowByte(lua_tonumber(L, 2)));
        break;
    case EPropertyType::kFloat:
        element->SetFloatAttribute(id, float(lua_tonumber(L, 2)));
        break;
    case EPropertyType::kBoolean:
        element->SetBoolAttribute(id, lua_toboolean(L, 2) != 0);
        break;
    case EPropertyType::kString:
        element->SetStringAttribute(id, lua_isnil(L, 2) ? "" : lua_tostring(L, 2));
        break;
    }
    return 0;
}

// The fold visits all row numbers in table order and registers those from first up to but not
// including end. The bounds are ordinary run-time values, so getters and setters are instantiated
// for the whole table on any call. The void() branch gives both sides of the conditional the same
// type.
template <int... I>
void RegisterElementProperties(lua_State* L, int first, int end, std::integer_sequence<int, I...>)
{
    ((I >= first && I < end ? tolua_variable(L, kElementProperties[I].luaName, &ElementPropertyGet<I>,
                                             &ElementPropertySet<I>)
                            : void()),
     ...);
}

// Supplies the sequence 0 to 30 from which the other overload deduces its row numbers, so callers
// give only the range.
void RegisterElementProperties(lua_State* L, int first, int end)
{
    RegisterElementProperties(L, first, end, std::make_integer_sequence<int, kElementPropertyCount>{});
}

// Declares one wrapper class: its type, its place under base, handwritten members if a callback is
// given, then its rows of the property table. Equal bounds, such as 0 and 0, add no rows. The
// callback must run between the inner begin and end, while the class table is on top of the stack,
// and has to leave the stack as it found it.
void OpenElementClass(lua_State* L, const char* luaName, const char* type, const char* base, int firstProperty,
                      int endProperty, void (*members)(lua_State*) = nullptr)
{
    tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, luaName, type, base, &CollectLuaObject);
    tolua_beginmodule(L, luaName);
    if (members)
        members(L);
    RegisterElementProperties(L, firstProperty, endProperty);
    // A begin pushes a table and an end pops it, so there is one end for the class and one for the
    // global table.
    tolua_endmodule(L);
    tolua_endmodule(L);
}

} // namespace

void OpenAkBinding(lua_State* L)
{
    // Both names are registered already here, ahead of their classes, because the functions below
    // check arguments against them. Registering them again later does no harm, as an existing
    // metatable is kept.
    tolua_usertype(L, kElementType);
    tolua_usertype(L, kEventType);
    // A null name stands for the global table, so what is declared inside the next begin becomes a
    // global of the script.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ak", 0);
    tolua_beginmodule(L, "ak");
    tolua_function(L, "output", &AkOutput);
    tolua_function(L, "fireEvent", &AkFireEvent);
    tolua_function(L, "createElement", &AkCreateElement);
    tolua_function(L, "deleteElement", &AkDeleteElement);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

// Declares the base class of the scene wrappers; what is registered here is inherited by Event,
// Node, Material and Image and by the classes under Node. A null setter marks a property with no
// write function. The name ".eq" is the one tolua's equality handler looks up for ==.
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
    tolua_function(L, "getChildWithValue", &ElementGetChildWithValue);
    tolua_function(L, "getChildrenWithValue", &ElementGetChildrenWithValue);
    tolua_function(L, "getChildValuesFor", &ElementGetChildValuesFor);
    tolua_function(L, "getTimeContext", &ElementGetTimeContext);
    tolua_function(L, "clone", &ElementClone);
    tolua_function(L, "fireEvent", &ElementFireEvent);
    tolua_function(L, "processEvent", &ElementProcessEvent);
    tolua_function(L, "registerForEvent", &ElementRegisterForEvent);
    tolua_function(L, "unregisterForEvent", &ElementUnregisterForEvent);
    tolua_function(L, "registerForChange", &ElementRegisterForChange);
    tolua_function(L, "unregisterForChange", &ElementUnregisterForChange);
    tolua_function(L, "get_customproperty", &ElementGetCustomProperty);
    tolua_function(L, "set_customproperty", &ElementSetCustomProperty);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

// Event derives from Element, so a script can also use get, set, id and the other element members
// on an event. Event.new is called with a dot, as EventNew reads the name from slot 1.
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
    // These types are registered by name before the node members, since their own bindings are
    // opened only later in OpenLuaBindings.
    tolua_usertype(L, "CVector3");
    tolua_usertype(L, "CRotation");
    tolua_usertype(L, "CMatrix");
    // Base classes come first: tolua copies the base's ancestors at the moment a class is
    // declared. If Model were opened before Node, it would not be known as an Element, and the
    // element methods would refuse it as self.
    OpenElementClass(L, "Node", "CLuaObjectNode", kElementType, 0, 0, &RegisterNodeMembers);
    OpenElementClass(L, "Model", "CLuaObjectModel", "CLuaObjectNode", 0, 0);
    OpenElementClass(L, "Scene", "CLuaObjectScene", "CLuaObjectNode", 0, 0);
    OpenElementClass(L, "Text", "CLuaObjectText", "CLuaObjectNode", kMaterialPropertiesEnd, kElementPropertyCount);
    OpenElementClass(L, "Material", "CLuaObjectMaterial", kElementType, kImagePropertiesEnd, kMaterialPropertiesEnd);
    OpenElementClass(L, "Image", "CLuaObjectImage", kElementType, 0, kImagePropertiesEnd);
}

// Color has no base class and its own collector, CollectColor, because its objects are plain
// CColor values and not element wrappers. The template numbers 0 to 3 must stay in step with r, g,
// b, a.
void OpenColorBinding(lua_State* L)
{
    tolua_usertype(L, kColorType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "Color", kColorType, "", &CollectColor);
    tolua_beginmodule(L, "Color");
    tolua_function(L, "new", &ColorNew);
    tolua_function(L, "set", &ColorSet);
    tolua_function(L, "setColor", &ColorSetColor);
    tolua_function(L, "tostring", &ColorToString);
    tolua_function(L, "copy", &ColorCopy);
    tolua_function(L, ".eq", &ColorEquals);
    tolua_variable(L, "r", &ColorGetChannel<0>, &ColorSetChannel<0>);
    tolua_variable(L, "g", &ColorGetChannel<1>, &ColorSetChannel<1>);
    tolua_variable(L, "b", &ColorGetChannel<2>, &ColorSetChannel<2>);
    tolua_variable(L, "a", &ColorGetChannel<3>, &ColorSetChannel<3>);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

void OpenLuaBindings(CLuaState& state)
{
    lua_State* L = state.GetInterpreter();
    // The level is remembered and restored at the end, so values that a binding may leave behind
    // do not pile up on the state's stack.
    const int top = lua_gettop(L);
    OpenPresentationBinding(L);
    OpenAkBinding(L);
    OpenSceneGraphBinding(L);
    // Element is opened ahead of Event and the node classes, which name it as their base.
    OpenElementBinding(L);
    OpenEventBinding(L);
    OpenNodeBindings(L);
    OpenTimeContextBinding(L);
    OpenVectorBinding(L);
    OpenRotationBinding(L);
    OpenMatrixBinding(L);
    OpenColorBinding(L);
    OpenPerformanceBinding(L);
    lua_settop(L, top);
}

} // namespace Kivra

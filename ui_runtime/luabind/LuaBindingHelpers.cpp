/*
 * Holds the shared work behind the Lua bindings: pushing values converted to a requested type,
 * editing the element tree, and copying subtrees. The push functions return the new stack top, or
 * 0 with nothing pushed when the type is none of the four supported. The tree functions take
 * element references and resolve them through the element hub when they need the object, while
 * changes of parentage go through the context's current presentation.
 */
#include "ui_runtime/luabind/LuaBindings.h"

#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/luabind/LuaBindingSupport.h"
#include "ui_runtime/luabind/LuaObjectFactory.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kivra {

namespace {

constexpr uint32_t kBooleanType = BOOLEAN, kLongType = INT32, kFloatType = FLOAT, kStringType = STRING;

} // namespace

int CLuaBindings::PushBoolAs(lua_State* L, bool value, uint32_t type)
{
    switch (type) {
    case kBooleanType: lua_pushboolean(L, value); break;
    case kFloatType: lua_pushnumber(L, value ? 1.0f : 0.0f); break;
    case kLongType: lua_pushnumber(L, value ? 1 : 0); break;
    case kStringType: lua_pushstring(L, value ? "true" : "false"); break;
    default: return 0;
    }
    return lua_gettop(L);
}

int CLuaBindings::PushFloatAs(lua_State* L, double value, uint32_t type)
{
    switch (type) {
    case kBooleanType: lua_pushboolean(L, value != 0); break;
    case kFloatType: lua_pushnumber(L, lua_Number(value)); break;
    // Rounds to the nearest whole number with halves going up: 2.5 gives 3 and -2.5 gives -2.
    case kLongType: lua_pushnumber(L, lua_Number(std::floor(value + 0.5))); break;
    case kStringType: {
        char text[32];
        // Keeps six significant digits, so 1234567 becomes "1.23457e+06".
        std::snprintf(text, sizeof text, "%g", value);
        lua_pushstring(L, text);
        break;
    }
    default: return 0;
    }
    return lua_gettop(L);
}

int CLuaBindings::PushStringAs(lua_State* L, const char* value, uint32_t type)
{
    if (type == kBooleanType) {
        // Only the exact text "true" counts; "True" and "1" give false.
        lua_pushboolean(L, std::strcmp(value, "true") == 0);
        return lua_gettop(L);
    }
    if (type == kStringType) {
        lua_pushstring(L, value);
        return lua_gettop(L);
    }
    char* end = nullptr;
    double number = std::strtod(value, &end);
    // The whole text must be a number: "12px" and an empty string both give 0. The result then
    // goes through PushFloatAs, so "2.5" asked for as an integer gives 3.
    if (end == value || *end != '\0')
        number = 0;
    return type == kFloatType || type == kLongType ? PushFloatAs(L, number, type) : 0;
}

void CLuaBindings::NodeAppendChild(CLuaContext& context, ElementRef node, ElementRef child)
{
    if (CPresentation* presentation = context.GetCurrentPresentation())
        presentation->SetParent(child, node);
}

void CLuaBindings::NodeInsertBefore(CLuaContext& context, ElementRef node, ElementRef child, ElementRef reference)
{
    if (reference == kNoElement) {
        NodeAppendChild(context, node, child);
        return;
    }
    const CElement* before = context.GetKernel().GetElementHub().Resolve(reference);
    // The reference must be a direct child of the node; a handle that no longer resolves raises
    // the same error.
    if (!before || before->GetParentRef() != node)
        context.RaiseError(CLuaContext::E_LUAERROR_NOTCHILD);
    if (CPresentation* presentation = context.GetCurrentPresentation())
        presentation->InsertElement(child, reference, node);
}

bool CLuaBindings::NodeRemoveChild(CLuaContext& context, ElementRef node, ElementRef child)
{
    const CElement* element = context.GetKernel().GetElementHub().Resolve(child);
    CPresentation* presentation = context.GetCurrentPresentation();
    // The test of node against kNoElement keeps a missing node from matching a child whose parent
    // reference is kNoElement too.
    if (!element || !presentation || element->GetParentRef() != node || node == kNoElement)
        return false;
    presentation->DetachElement(child);
    return true;
}

bool CLuaBindings::ElementEquals(const CLuaObjectElement& a, const CLuaObjectElement& b)
{
    return a.GetElement() == b.GetElement();
}

ElementRef CLuaBindings::ElementHandle(const CLuaObjectElement& wrapper) { return wrapper.GetElement(); }

// Copies the element, then its children recursively, each attached to the copy of its parent, and
// finally attaches the copy itself. Logic children and the excluded element are passed over at
// every level below the top. Without a current presentation the copies are made but not attached.
ElementRef CLuaBindings::CloneTree(CLuaContext& context, ElementRef element, bool skipChildren, ElementRef parent,
                                   ElementRef excluded)
{
    CElementHub& hub = context.GetKernel().GetElementHub();
    const ElementRef copy = context.CloneElement(element);
    CElement* made = hub.Resolve(copy);
    if (!made)
        return kNoElement;
    if (made->IsA(KindBit::Node))
        made->SetBoolAttribute(Slot::Node::globaltransformdirty, true);
    if (!skipChildren) {
        // The references are gathered before anything is copied, so the iterator is finished and
        // no element pointer is in use while the recursion creates and attaches elements.
        AkVector<ElementRef> children;
        if (const CElement* source = hub.Resolve(element))
            for (CElement::ChildIterator child(*source); child.Current(); child.Next())
                if (child.Current()->GetKind()->kindId != Attr::Kind::Logic && child.Current()->GetElementID() != excluded)
                    children.push_back(child.Current()->GetElementID());
        for (ElementRef child : children)
            CloneTree(context, child, false, copy, excluded);
    }
    if (parent != kNoElement && context.GetCurrentPresentation())
        context.GetCurrentPresentation()->SetParent(copy, parent);
    return copy;
}

void CLuaBindings::NotifyCopyDeprecated(lua_State* L, const char* method)
{
    CLuaContext* context = LuaBind::ContextOf(L);
    if (!context)
        return;
    char notice[256];
    // snprintf cuts the notice to 255 characters, so a long method name shortens the text instead
    // of overrunning the buffer.
    std::snprintf(notice, sizeof notice,
                  "NOTICE: The method %s is being deprecated. This method allocates memory and can be easily abused. "
                  "Please use 'set' instead of 'copy' in your scripts.",
                  method);
    context->NotifyOutput(notice);
}

} // namespace Kivra

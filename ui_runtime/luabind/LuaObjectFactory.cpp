/*
 * Gives Lua scripts wrapper objects for scene elements and keeps one wrapper per element while its
 * entry lasts. The factory resolves an element reference, reuses or builds the wrapper and leaves
 * one value on the Lua stack, or nil when nothing resolves. Wrappers hold an element reference
 * rather than a pointer and look it up again on use, since an element can go while a script still
 * holds its wrapper. Colors, vectors, matrices and time contexts are made on first request, handed
 * to Lua to own, and reached later through a stored reference. Color and vector changes come back
 * through owner callbacks, so an owner that dies first must disown them.
 */
#include "ui_runtime/luabind/LuaObjectFactory.h"

#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/Event.h"
#include "ui_runtime/kernel/ModelUtils.h"
#include "ui_runtime/kernel/SceneGraph.h"
#include "ui_runtime/luabind/LuaBindings.h"
#include "ui_runtime/luabind/LuaContext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kivra {

namespace {

constexpr const char* kElementUnit = "Source/Framework/AKLuaObjectElement";
constexpr const char* kNodeUnit = "Source/Framework/AKLuaObjectNode";
constexpr const char* kFactoryUnit = "Source/Framework/AKLuaObjectFactory";

// Turns a relative stack index into an absolute one, so it still names the same slot after more
// values are pushed. With five values on the stack, -1 becomes 5 + -1 + 1 = 5. Positive indices,
// the registry and the pseudo-indices below it pass through unchanged.
int LuaObjectAbsIndex(lua_State* L, int index)
{
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// Builds the light userdata key for an event in the weak table. Lua compares such keys by address,
// so the same reference gives the same key without an allocation. The pointer is a plain number
// here and must not be dereferenced.
void* EventKey(ElementRef event)
{
    // Going through uint32_t first stops a reference with its top bit set from being sign-extended
    // on 64-bit builds.
    return reinterpret_cast<void*>(uintptr_t(uint32_t(event)));
}

// The buffer an asset was loaded from, which answers for attributes the asset lacks.
const CElement* LoadedFromBuffer(const CElement& element)
{
    AttributeId reference = 0;
    if (element.IsA(KindBit::Model))
        reference = Attr::Model::modelbufref;
    else if (element.IsA(KindBit::Behavior))
        reference = Attr::Behavior::scriptbufref;
    else if (element.IsA(KindBit::ImageBase))
        reference = Attr::ImageBase::imagebufref;
    else
        return nullptr;
    // A missing or empty reference ends the search here, and the caller then stays with the
    // element itself.
    ElementRef buffer = kNoElement;
    if (!element.ReadElementRefAttribute(reference, buffer, true) || buffer == kNoElement)
        return nullptr;
    return element.ResolveElementRef(buffer);
}

// Pushes a boolean, number or string attribute; false (nothing pushed) for any other type.
bool PushLuaAttribute(lua_State* L, const CElement& element, AttributeId id)
{
    // The type is looked up first because the typed readers differ per type. Integers and floats
    // alike become lua_Number, so a script can't tell an INT8 attribute from a FLOAT one.
    switch (element.GetAttributeType(id, true)) {
#define KIVRA_PUSH_NUMBER(Code, Word, T)                         \
    case Code: {                                                 \
        T value{};                                               \
        element.Read##Word##Attribute(id, value, true);          \
        lua_pushnumber(L, lua_Number(value));                    \
        return true;                                             \
    }
        KIVRA_PUSH_NUMBER(INT8, Int8, int8_t)
        KIVRA_PUSH_NUMBER(INT16, Int16, int16_t)
        KIVRA_PUSH_NUMBER(INT32, Int32, int32_t)
        KIVRA_PUSH_NUMBER(UINT8, UInt8, uint8_t)
        KIVRA_PUSH_NUMBER(UINT16, UInt16, uint16_t)
        KIVRA_PUSH_NUMBER(UINT32, UInt32, uint32_t)
        KIVRA_PUSH_NUMBER(FLOAT, Float, float)
#undef KIVRA_PUSH_NUMBER
    case BOOLEAN: {
        bool value = false;
        element.ReadBoolAttribute(id, value, true);
        lua_pushboolean(L, value);
        return true;
    }
    case STRING: {
        const AK_STRING* text = element.GetStringAttribute(id, nullptr, true);
        // A string attribute without a value is pushed as an empty string, so the caller still
        // finds one value on the stack after a true result.
        lua_pushstring(L, text ? text->c_str() : "");
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// ---- wrappers -------------------------------------------------------------------------------

CLuaObjectElement::CLuaObjectElement(CLuaState* state, CLuaContext* context, ElementRef element)
    : mState(state), mContext(context), mElement(element)
{
}

// Releases the event functions the script assigned. The presentation may already be gone, in which
// case there is nothing to unregister from and the functions are just deleted.
CLuaObjectElement::~CLuaObjectElement()
{
    PoolDelete(mTimeReference);   // the time context itself is Lua's
    if (!mFunctions)
        return;
    CPresentation* presentation = mContext ? mContext->GetCurrentPresentation() : nullptr;
    for (auto& [name, function] : *mFunctions) {
        // Unregistering takes the function object itself, so it has to come before the delete.
        if (presentation)
            mContext->UnregisterEventCallback(presentation, mElement, name.c_str(), mElement, *function);
        PoolDelete(function);
    }
    PoolDelete(mFunctions);
}

// Frees a wrapper through its base type. Derived wrappers differ in size and the pool needs the
// real one, so a plain PoolDelete on the base pointer would not do.
void CLuaObjectElement::Destroy(CLuaObjectElement* wrapper)
{
    if (!wrapper)
        return;
    // Must be read before the destructor runs, because the object can't be asked afterwards.
    const size_t size = wrapper->GetObjectSize();
    wrapper->~CLuaObjectElement();
    PoolFree(wrapper, size);
}

// Looks the element up by reference on each call. Null means the element or the context is
// missing, and callers have to handle it.
CElement* CLuaObjectElement::Resolve() const
{
    return mContext ? mContext->GetKernel().GetElementHub().Resolve(mElement) : nullptr;
}

// Drops the function stored under a name, if there is one: first the callback registration, then
// the function object, then the map entry. Unknown names are ignored, so callers needn't check
// first.
void CLuaObjectElement::RemoveFunctions(const char* name)
{
    if (!mFunctions)
        return;
    auto found = mFunctions->find(AK_STRING(name));
    if (found == mFunctions->end())
        return;
    if (CPresentation* presentation = mContext ? mContext->GetCurrentPresentation() : nullptr)
        mContext->UnregisterEventCallback(presentation, mElement, name, mElement, *found->second);
    PoolDelete(found->second);
    mFunctions->erase(found);
}

// Stores the Lua function at the given stack index as the handler for a name. An earlier handler
// is removed first, so a name has at most one. Without a current presentation the function is kept
// in the map but not registered.
void CLuaObjectElement::SetFunction(const char* name, int index)
{
    RemoveFunctions(name);
    if (!mFunctions)
        mFunctions = LuaObjectNew<TLuaFunctionMap>("TLuaFunctionMap", kElementUnit, "RegisterForEvent");
    CLuaFunction* function = LuaObjectNew<CLuaFunction>("CLuaFunction", kElementUnit, "RegisterForEvent", mState, index);
    (*mFunctions)[AK_STRING(name)] = function;
    if (CPresentation* presentation = mContext ? mContext->GetCurrentPresentation() : nullptr)
        mContext->RegisterEventCallback(presentation, mElement, name, mElement, *function);
}

// Pushes exactly one value for a property read. The element's own attribute is tried first, then
// for an asset lacking it the buffer it was loaded from, then a child with that name, and finally
// nil.
void CLuaObjectElement::GetCustomProperty(int key)
{
    lua_State* L = mState->GetInterpreter();
    const CElement* element = Resolve();
    // Numeric keys are turned away before lua_tostring, which would convert the key to a string in
    // place on the stack.
    if (element && lua_type(L, key) == LUA_TSTRING) {
        const char* name = lua_tostring(L, key);
        const AttributeId id = HashAttributeName(name);
        const CElement* holder = element;
        if (!element->HasAttribute(id, true) && element->IsA(KindBit::Asset))
            if (const CElement* buffer = LoadedFromBuffer(*element))
                holder = buffer;
        if (PushLuaAttribute(L, *holder, id))
            return;
        // Also reached when the attribute exists but has a type Lua can't receive here, such as a
        // vector. The children searched are the element's own, not the buffer's.
        for (CElement::ChildIterator child(*element); child.Current(); child.Next()) {
            const AK_STRING* childName = child.Current()->GetStringAttribute(Attr::Asset::name, nullptr, true);
            if (childName && *childName == name) {
                mContext->PushElementObject(child.Current()->GetElementID());
                return;
            }
        }
    }
    lua_pushnil(L);
}

// Writes the Lua value at a stack index to an attribute, letting the Lua type choose the attribute
// type. True means a value was written. Nil removes the attribute and returns false, as do tables,
// functions and out-of-range integers.
bool CLuaObjectElement::WriteValue(AttributeId id, int value, bool asInteger)
{
    lua_State* L = mState->GetInterpreter();
    CElement* element = Resolve();
    if (!element)
        return false;
    switch (lua_type(L, value)) {
    case LUA_TNIL:
        if (element->HasAttribute(id, true))
            element->RemoveAttribute(id, -1);
        return false;
    case LUA_TBOOLEAN:
        element->SetBoolAttribute(id, lua_toboolean(L, value) != 0);
        return true;
    case LUA_TNUMBER: {
        const double number = lua_tonumber(L, value);
        if (asInteger) {
            // Checked in double: a float script number can stand past the 32-bit range.
            const double whole = std::trunc(number);
            // Truncation comes first, so 2.9 becomes 2, -2.9 becomes -2 and 2147483647.5 still
            // fits, while 2147483648 is refused. The negated test also refuses NaN, for which both
            // comparisons are false.
            if (!(whole >= -2147483648.0 && whole <= 2147483647.0))
                return false;
            element->SetInt32Attribute(id, int32_t(whole));
        } else
            element->SetFloatAttribute(id, float(number));
        return true;
    }
    case LUA_TSTRING:
        element->SetStringAttribute(id, lua_tostring(L, value));
        return true;
    default:
        return false;
    }
}

// Handles a plain assignment from a script. A function becomes an event handler and other values
// go to the attribute of that name, with numbers stored as floats. The result is true only when an
// attribute was written, so assigning a function returns false.
bool CLuaObjectElement::SetCustomProperty(int key, int value)
{
    lua_State* L = mState->GetInterpreter();
    if (lua_type(L, key) != LUA_TSTRING)
        return false;
    const char* name = lua_tostring(L, key);
    // Runs for any new value, so assigning nil or a number to a name also takes away its earlier
    // handler.
    RemoveFunctions(name);
    if (lua_isfunction(L, value)) {
        if (Resolve())
            SetFunction(name, value);
        return false;
    }
    return WriteValue(HashAttributeName(name), value, false);
}

// Assigns a value after converting it to a named type. Without a type name it behaves like
// SetCustomProperty. A numeric key passes the check but nothing is written for it.
void CLuaObjectElement::SetAsType(int key, int value, const char* typeName)
{
    lua_State* L = mState->GetInterpreter();
    // Made absolute because the converted value is pushed further down. With three values on the
    // stack, key -2 is slot 2, but after one push -2 would mean slot 3.
    key = LuaObjectAbsIndex(L, key);
    value = LuaObjectAbsIndex(L, value);
    const int keyType = lua_type(L, key);
    if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER)
        mContext->RaiseError(CLuaContext::E_LUAERROR_TYPESTRING);
    if (lua_type(L, value) == LUA_TUSERDATA || lua_type(L, value) == LUA_TLIGHTUSERDATA)
        mContext->RaiseError(CLuaContext::E_LUAERROR_NUMBERORSTRING);
    if (!typeName) {
        if (keyType == LUA_TSTRING)
            SetCustomProperty(key, value);
        return;
    }
    uint32_t target = NONE;
    if (std::strcmp(typeName, "boolean") == 0)
        target = BOOLEAN;
    else if (std::strcmp(typeName, "float") == 0)
        target = FLOAT;
    else if (std::strcmp(typeName, "long") == 0)
        target = INT32;
    else if (std::strcmp(typeName, "string") == 0)
        target = STRING;
    else
        mContext->RaiseError(CLuaContext::E_LUAERROR_TYPESTRING);
    // Stays zero for nil, tables and functions, which have no case below, so a typed assignment of
    // nil raises an error instead of removing the attribute.
    int pushed = 0;
    switch (lua_type(L, value)) {
    case LUA_TNUMBER: pushed = CLuaBindings::PushFloatAs(L, lua_tonumber(L, value), target); break;
    case LUA_TSTRING: pushed = CLuaBindings::PushStringAs(L, lua_tostring(L, value), target); break;
    case LUA_TBOOLEAN: pushed = CLuaBindings::PushBoolAs(L, lua_toboolean(L, value) != 0, target); break;
    default: break;
    }
    if (!pushed)
        mContext->RaiseError(CLuaContext::E_LUAERROR_TYPESTRING);
    if (keyType == LUA_TSTRING) {
        const char* name = lua_tostring(L, key);
        RemoveFunctions(name);
        // The converted value is on top of the stack. Lua sees a plain number there, so the flag
        // has to carry the fact that "long" was asked for; otherwise a float attribute would be
        // written.
        WriteValue(HashAttributeName(name), lua_gettop(L), target == INT32);
    }
    lua_pop(L, 1);
}

// Builds text of the form "Kind: name(1a)", where 1a is reference 26 in hex; the name appears for
// assets that have one. The pointer refers to mText, so it holds until the next call or the
// wrapper's end. An unresolved element gives an empty string.
const char* CLuaObjectElement::ToString()
{
    const CElement* element = Resolve();
    if (!element) {
        mText = "";
        return mText.c_str();
    }
    char handle[16];
    std::snprintf(handle, sizeof handle, "%x", uint32_t(mElement));
    mText = element->GetKind()->name;
    mText += ": ";
    if (element->IsA(KindBit::Asset))
        if (const AK_STRING* name = element->GetStringAttribute(Attr::Asset::name, nullptr, true))
            mText += name->c_str();
    mText += "(";
    mText += handle;
    mText += ")";
    return mText.c_str();
}

CLuaObjectEvent::CLuaObjectEvent(CLuaState* state, CLuaContext* context, ElementRef element, bool owned)
    : CLuaObjectElement(state, context, element), mOwned(owned)
{
}

// An owning wrapper deletes its event when Lua collects it, but only if the event's autodelete
// attribute reads as false. The local starts as true, so a failed read leaves the event alone.
CLuaObjectEvent::~CLuaObjectEvent()
{
    if (!mOwned)
        return;
    CElement* event = Resolve();
    bool autodelete = true;
    if (event && event->ReadBoolAttribute(Slot::Event::autodelete, autodelete, true) && !autodelete)
        GetContext()->GetKernel().GetElementHub().DeleteElement(event);
}

// Lua owns the colors and may keep them longer than this owner. Disowning cuts their link back, so
// a later change or collection doesn't call into a destroyed object.
CLuaColorOwner::~CLuaColorOwner()
{
    for (SColorSlot& entry : mColors) {
        if (entry.color)
            entry.color->Disown();
        PoolDelete(entry.reference);
    }
}

// Pushes the color object for one slot, or nil if the index is out of range or the attribute can't
// be read. The same object is pushed again on later requests, refreshed from the element so the
// script sees its present value.
CColor* CLuaColorOwner::PushColor(int index, uint32_t slot)
{
    lua_State* L = mWrapper->GetState()->GetInterpreter();
    const CElement* element = mWrapper->Resolve();
    SColorValue value;
    if (!element || index < 0 || index >= kMaxColors || !element->ReadColorAttribute(slot, value, true)) {
        lua_pushnil(L);
        return nullptr;
    }
    SColorSlot& entry = mColors[index];
    if (!entry.color) {
        entry.color = LuaObjectNew<CColor>("CColor", kElementUnit, "Color", this, slot);
        tolua_pushusertype_and_takeownership(L, entry.color, "CColor");
        // Index -1 is the color userdata pushed just above, so the reference has to be taken
        // before anything else goes on the stack.
        entry.reference = LuaObjectNew<CLuaObject>("CLuaObject", kElementUnit, "Color", mWrapper->GetState(), -1);
    } else {
        entry.reference->Push();
    }
    // The bytes lie in memory as r, g, b, a, so the numeric value of the word depends on the
    // machine's byte order.
    const uint8_t bytes[4] = {value.r, value.g, value.b, value.a};
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    entry.color->Refresh(word);
    return entry.color;
}

// Writes a script's change back to the element. An attribute that is no longer there isn't created
// again.
void CLuaColorOwner::OnColorChanged(uint32_t slot, const CColor& color)
{
    CElement* element = mWrapper->Resolve();
    if (element && element->HasAttribute(slot, true))
        element->SetColorAttribute(slot, SColorValue{color.r, color.g, color.b, color.a});
}

// Empties the slot of a collected color. Otherwise the next PushColor would take the reuse path
// and refresh an object that no longer exists.
void CLuaColorOwner::OnColorCollected(const CColor* color)
{
    for (SColorSlot& entry : mColors)
        if (entry.color == color) {
            entry.color = nullptr;
            PoolDelete(entry.reference);
            entry.reference = nullptr;
        }
}

// Pushes the time context for this element, creating it on the first call. The clock is chosen in
// its constructor, so later calls keep that choice.
CLuaTimeContext* CLuaObjectElement::PushTimeContext()
{
    lua_State* L = mState->GetInterpreter();
    if (!mTimeContext) {
        mTimeContext = LuaObjectNew<CLuaTimeContext>("CLuaTimeContext", kElementUnit, "getTimeContext", mContext, mElement);
        tolua_pushusertype_and_takeownership(L, mTimeContext, "CLuaTimeContext");
        mTimeReference = LuaObjectNew<CLuaObject>("CLuaObject", kElementUnit, "getTimeContext", mState, -1);
    } else {
        mTimeReference->Push();
    }
    return mTimeContext;
}

// ---- node vectors and transforms ------------------------------------------------------------

CLuaObjectNode::~CLuaObjectNode()
{
    for (SVectorSlot& entry : mVectors) {
        if (entry.vector)
            entry.vector->Disown();
        PoolDelete(entry.reference);
    }
    // The matrices are built without an owner, so they have no link back to cut.
    for (SMatrixSlot& entry : mTransforms)
        PoolDelete(entry.reference);
}

// Maps a vector index to its attribute slot. PushVector calls this before its range check, so an
// unknown index must still yield some slot; the check then rejects it.
uint32_t CLuaObjectNode::VectorSlot(int index)
{
    switch (index) {
    case kPosition: return Slot::Node::position;
    case kRotation: return Slot::Node::rotation;
    case kScale: return Slot::Node::scale;
    case kPivot: return Slot::Node::pivot;
    case kPositionVelocity: return Slot::Node::positionvelocity;
    case kRotationVelocity: return Slot::Node::rotationvelocity;
    default: return Slot::Node::position;
    }
}

// Works like PushColor for node vectors: nil for a bad index, missing element or absent attribute,
// otherwise the one object for that index with fresh values.
CVector3* CLuaObjectNode::PushVector(int index)
{
    lua_State* L = GetState()->GetInterpreter();
    const CElement* element = Resolve();
    const uint32_t slot = VectorSlot(index);
    if (!element || index < 0 || index >= kVectorCount || !element->HasAttribute(slot, true)) {
        lua_pushnil(L);
        return nullptr;
    }
    SVectorSlot& entry = mVectors[index];
    if (!entry.vector) {
        // Read with the same index as mVectors, so the order has to follow the vector constants,
        // and a new vector kind needs a name here too.
        static constexpr const char* kFunctions[] = {"Position", "Rotation", "Scale", "Pivot", "PositionVelocity",
                                                     "RotationVelocity"};
        // A rotation must be pushed under its own class name, since that decides which methods Lua
        // offers; it is still stored as a CVector3 in the slot.
        if (IsRotation(index)) {
            entry.vector = LuaObjectNew<CRotation>("CRotation", kNodeUnit, kFunctions[index], this, slot);
            tolua_pushusertype_and_takeownership(L, entry.vector, "CRotation");
        } else {
            entry.vector = LuaObjectNew<CVector3>("CVector3", kNodeUnit, kFunctions[index], this, slot);
            tolua_pushusertype_and_takeownership(L, entry.vector, "CVector3");
        }
        entry.reference = LuaObjectNew<CLuaObject>("CLuaObject", kNodeUnit, kFunctions[index], GetState(), -1);
    } else {
        entry.reference->Push();
    }
    SVector3Value value;
    // If the attribute has another type or can't be read, the vector keeps the values it had.
    if (element->GetAttributeType(slot, true) == VECTOR3 && element->ReadVectorAttribute(slot, value, true))
        entry.vector->Refresh(value.x, value.y, value.z, value.w);
    return entry.vector;
}

// Pushes a copy of the global or local transform. The matrix has no owner, so a script's edits to
// it don't reach the element, and the next request overwrites them.
CMatrix* CLuaObjectNode::PushTransform(bool global)
{
    lua_State* L = GetState()->GetInterpreter();
    CElement* element = Resolve();
    if (!element) {
        lua_pushnil(L);
        return nullptr;
    }
    SMatrixSlot& entry = mTransforms[global ? 0 : 1];
    if (!entry.matrix) {
        const char* function = global ? "GlobalTransform" : "LocalTransform";
        entry.matrix = LuaObjectNew<CMatrix>("CMatrix", kNodeUnit, function);
        tolua_pushusertype_and_takeownership(L, entry.matrix, "CMatrix");
        entry.reference = LuaObjectNew<CLuaObject>("CLuaObject", kNodeUnit, function, GetState(), -1);
    } else {
        entry.reference->Push();
    }
    const SMatrixValue value = global ? element->GetGlobalTransform() : GetLocalTransform(*element);
    std::memcpy(entry.matrix->m, value.m, sizeof value.m);
    return entry.matrix;
}

void CLuaObjectNode::OnVectorChanged(uint32_t slot, const CVector3& vector)
{
    CElement* element = Resolve();
    if (element && element->HasAttribute(slot, true))
        element->SetVectorAttribute(slot, SVector3Value{vector.x, vector.y, vector.z, vector.w});
}

// Counterpart of OnColorCollected: clearing the slot makes the next PushVector build a new vector.
void CLuaObjectNode::OnVectorCollected(const CVector3* vector)
{
    for (SVectorSlot& entry : mVectors)
        if (entry.vector == vector) {
            entry.vector = nullptr;
            PoolDelete(entry.reference);
            entry.reference = nullptr;
        }
}

// ---- time contexts --------------------------------------------------------------------------

CLuaTimeContext::CLuaTimeContext(CLuaContext* context, ElementRef element)
    : mContext(context), mElement(element), mTimeContext(element)
{
    CElementHub& hub = context->GetKernel().GetElementHub();
    CPresentation* presentation = context->GetCurrentPresentation();
    const ElementRef root = presentation ? *presentation->GetRootElement() : kNoElement;
    const CElement* current = hub.Resolve(element);
    // Starts at the element itself, so a time container is its own clock. For a text in a group in
    // a container, the walk passes text and group and stops at the container. It also stops at the
    // presentation root.
    while (current && current->GetElementID() != root && !IsTimeContainer(*current))
        current = hub.Resolve(current->GetParentRef());
    // Running out of parents, or an element that doesn't resolve, falls back to the root. Without
    // a presentation that is kNoElement.
    mTimeContext = current ? current->GetElementID() : root;
}

CElement* CLuaTimeContext::Resolve() const { return mContext->GetKernel().GetElementHub().Resolve(mTimeContext); }

bool CLuaTimeContext::IsPaused() const
{
    const CElement* clock = Resolve();
    // The qualifier is needed: inside the class, the member of the same name hides the free
    // function.
    return clock && Kivra::IsPaused(*clock);
}

// Turns the clock's milliseconds into seconds, so 1500 gives 1.5; a missing clock gives 0.
// GoToTime takes milliseconds, so the two values can't be swapped directly.
float CLuaTimeContext::GetTime() const
{
    const CElement* clock = Resolve();
    int32_t time = 0;
    if (clock)
        clock->ReadInt32Attribute(Slot::TimeContext::time, time, true);
    return float(time) / 1000.0f;
}

void CLuaTimeContext::Play()
{
    if (CElement* clock = Resolve())
        Kivra::Play(*clock);
}

void CLuaTimeContext::Pause()
{
    if (CElement* clock = Resolve())
        Kivra::Pause(*clock);
}

void CLuaTimeContext::GoToTime(int32_t milliseconds)
{
    if (CElement* clock = Resolve())
        Kivra::GoToTime(*clock, milliseconds);
}

// At 1500 ms on a running clock this gives "TimeContext: time: 1.500, paused: FALSE". The text
// lives in mText until the next call.
const char* CLuaTimeContext::ToString()
{
    char text[80];
    std::snprintf(text, sizeof text, "TimeContext: time: %1.3f, paused: %s", double(GetTime()),
                  IsPaused() ? "TRUE" : "FALSE");
    mText = text;
    return mText.c_str();
}

// Collector for time contexts. The userdata block holds a pointer to the object, hence the extra
// dereference; light userdata has another type and is skipped.
int CollectTimeContext(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA)
        PoolDelete(static_cast<CLuaTimeContext*>(*static_cast<void**>(lua_touserdata(L, 1))));
    return 0;
}

// Collector for the wrappers. It goes through Destroy because the pointer has the base type
// whatever the wrapper's real class is.
int CollectLuaObject(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA)
        CLuaObjectElement::Destroy(static_cast<CLuaObjectElement*>(*static_cast<void**>(lua_touserdata(L, 1))));
    return 0;
}

// ---- factory --------------------------------------------------------------------------------

CLuaObjectFactory::CLuaObjectFactory(CKernel* kernel, CLuaState* state, CLuaContext* context)
    : mKernel(kernel), mState(state), mContext(context)
{
    // Event wrappers are held weakly, so being listed here doesn't keep one alive once scripts let
    // go of it. Other wrappers have a reference in mObjects until it is dropped.
    mEvents = PoolNew<CLuaObject>("CLuaObject", state->NewWeakTable());
}

CLuaObjectFactory::~CLuaObjectFactory()
{
    // Has to come first, as Clear still uses the event table.
    Clear();
    PoolDelete(mEvents);
}

// Picks the wrapper class from the element's kind. Kinds without a case get the basic element
// wrapper. Get deals with events beforehand, so they don't come through here.
CLuaObjectElement* CLuaObjectFactory::MakeWrapper(const CElement& element)
{
    const ElementRef ref = element.GetElementID();
    switch (element.GetKind()->kindId) {
    case Attr::Kind::Scene:
        return LuaObjectNew<CLuaObjectScene>("CLuaObjectScene", kFactoryUnit, "Get", mState, mContext, ref);
    case Attr::Kind::Model:
        return LuaObjectNew<CLuaObjectModel>("CLuaObjectModel", kFactoryUnit, "Get", mState, mContext, ref);
    case Attr::Kind::Text:
        return LuaObjectNew<CLuaObjectText>("CLuaObjectText", kFactoryUnit, "Get", mState, mContext, ref);
    case Attr::Kind::Material:
        return LuaObjectNew<CLuaObjectMaterial>("CLuaObjectMaterial", kFactoryUnit, "Get", mState, mContext, ref);
    case Attr::Kind::Image:
        return LuaObjectNew<CLuaObjectImage>("CLuaObjectImage", kFactoryUnit, "Get", mState, mContext, ref);
    case Attr::Kind::Behavior:
    case Attr::Kind::Contract:
    case Attr::Kind::Camera:
    case Attr::Kind::Light:
    case Attr::Kind::Layer:
    case Attr::Kind::Group:
    case Attr::Kind::Component:
        return LuaObjectNew<CLuaObjectNode>("CLuaObjectNode", kFactoryUnit, "Get", mState, mContext, ref);
    default:
        return LuaObjectNew<CLuaObjectElement>("CLuaObjectElement", kFactoryUnit, "Get", mState, mContext, ref);
    }
}

// Lua owns the wrapper from here on; the class's collector frees it.
void CLuaObjectFactory::PushOwned(CLuaObjectElement* wrapper)
{
    tolua_pushusertype_and_takeownership(mState->GetInterpreter(), wrapper, wrapper->GetLuaObjectName());
}

// Stores the value at a stack index under the event's key, or erases the entry when the index is
// 0, which is never a valid stack slot. The index must be absolute, because the table and key are
// pushed before it is read. The stack ends as it began.
void CLuaObjectFactory::SetEventEntry(ElementRef event, int value)
{
    lua_State* L = mState->GetInterpreter();
    mEvents->Push();
    lua_pushlightuserdata(L, EventKey(event));
    if (value)
        lua_pushvalue(L, value);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Pushes the wrapper for an element and returns it, building it if needed. Exactly one value is
// pushed in all cases, nil with a null result when the element doesn't resolve.
CLuaObjectElement* CLuaObjectFactory::Get(ElementRef element)
{
    lua_State* L = mState->GetInterpreter();
    const CElement* resolved = mKernel->GetElementHub().Resolve(element);
    if (!resolved) {
        lua_pushnil(L);
        return nullptr;
    }
    if (IsEvent(*resolved)) {
        mEvents->Push();
        lua_pushlightuserdata(L, EventKey(element));
        lua_rawget(L, -2);
        // Takes the table out from under the result, leaving just the wrapper or nil.
        lua_remove(L, -2);
        if (lua_type(L, -1) == LUA_TUSERDATA)
            return static_cast<CLuaObjectElement*>(*static_cast<void**>(lua_touserdata(L, -1)));
        lua_pop(L, 1);
        CLuaObjectEvent* wrapper =
            LuaObjectNew<CLuaObjectEvent>("CLuaObjectEvent", kFactoryUnit, "Get", mState, mContext, element);
        PushOwned(wrapper);
        SetEventEntry(element, lua_gettop(L));
        return wrapper;
    }
    auto found = mObjects.find(element);
    if (found != mObjects.end()) {
        found->second.reference->Push();
        return found->second.wrapper;
    }
    CLuaObjectElement* wrapper = MakeWrapper(*resolved);
    PushOwned(wrapper);
    // Made from the userdata PushOwned has just left on top; that userdata stays there as the
    // value handed to the caller.
    CLuaObject* reference = LuaObjectNew<CLuaObject>("CLuaObject", kFactoryUnit, "Get", mState, -1);
    mObjects.emplace(element, SEntry{reference, wrapper});
    return wrapper;
}

// Wraps an event that the wrapper may delete when collected, as the final argument sets. It
// replaces any entry for the event, so a later Get returns this wrapper instead of making a
// non-owning one.
CLuaObjectEvent* CLuaObjectFactory::PushOwnedEvent(ElementRef event)
{
    CLuaObjectEvent* wrapper =
        LuaObjectNew<CLuaObjectEvent>("CLuaObjectEvent", "Source/Framework/AKLuaObjectEvent", "new", mState, mContext, event, true);
    PushOwned(wrapper);
    SetEventEntry(event, lua_gettop(mState->GetInterpreter()));
    return wrapper;
}

// Forgets all wrappers without freeing them: Lua owns them and collects them once nothing refers
// to them.
void CLuaObjectFactory::Clear()
{
    for (auto& [element, entry] : mObjects)
        PoolDelete(entry.reference);
    mObjects.clear();
    // Every key to nil: the next request for an event makes a new wrapper.
    lua_State* L = mState->GetInterpreter();
    mEvents->Push();
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table)) {
        // Drops the value and keeps the key, which lua_next needs for its next step. The key is
        // then copied because lua_rawset consumes the one it is given. Setting existing fields to
        // nil is allowed during a traversal; adding new ones is not.
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, table);
    }
    lua_settop(L, table - 1);
}

// Drops the factory's entry for an element that is going away, so its reference can't lead to the
// old wrapper again. The wrapper isn't freed here, as a script may still hold it. The element must
// still be readable, since its kind and reference are needed.
void CLuaObjectFactory::ElementDestroyed(const CElement* element)
{
    if (!element)
        return;
    if (IsEvent(*element)) {
        SetEventEntry(element->GetElementID(), 0);
        return;
    }
    auto found = mObjects.find(element->GetElementID());
    if (found == mObjects.end())
        return;
    PoolDelete(found->second.reference);
    mObjects.erase(found);
}

} // namespace Kivra

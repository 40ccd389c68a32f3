// The Lua objects of a presentation's elements: one wrapper per element,
// pushed as a bound user value of its class, so that one element always
// reaches Lua as the same value. Lua owns every wrapper (its class's collector
// frees it); the factory keeps the wrapper of an ordinary element alive with a
// durable reference until the element goes, and holds event wrappers only
// weakly, so an event no script holds any more is collected.
#pragma once

#include "ui_runtime/kernel/Kernel.h"
#include "ui_runtime/luabind/LuaState.h"
#include "ui_runtime/luabind/LuaValues.h"

namespace Kivra {

class CLuaContext;

// The clock an element runs by, for scripts: the nearest scene or component
// from the element up, else the presentation's root. Lua owns it (a script may
// keep one past the element object that made it); it holds handles only, so
// once its elements go it reads nil and its operations do nothing.
class CLuaTimeContext {
public:
    CLuaTimeContext(CLuaContext* context, ElementRef element);

    ElementRef GetElement() const { return mElement; }
    ElementRef GetTimeContext() const { return mTimeContext; }   // the governing element
    CElement* Resolve() const;   // the governing element, null once it is gone
    bool IsPaused() const;
    float GetTime() const;   // seconds
    void Play();
    void Pause();
    void GoToTime(int32_t milliseconds);
    const char* ToString();   // valid until the next call on this object

private:
    CLuaContext* mContext;
    ElementRef mElement;
    ElementRef mTimeContext;
    AK_STRING mText;
};

int CollectTimeContext(lua_State* L);   // the collector of class "TimeContext"

// Pool construction under the runtime's allocation tags: the class name, the
// source unit and the function.
template <class T, class... Args>
T* LuaObjectNew(const char* tag, const char* unit, const char* function, Args&&... args)
{
    void* block = PoolAlloc(sizeof(T), tag, unit, function, __LINE__);
    try {
        return new (block) T(static_cast<Args&&>(args)...);
    } catch (...) {
        PoolFree(block, sizeof(T));
        throw;
    }
}

class CLuaObjectElement {
public:
    // The handlers installed by assigning functions to the object, by event name.
    using TLuaFunctionMap = AkMap<AK_STRING, CLuaFunction*>;

    CLuaObjectElement(CLuaState* state, CLuaContext* context, ElementRef element);
    virtual ~CLuaObjectElement();   // withdraws the property-assigned handlers
    CLuaObjectElement(const CLuaObjectElement&) = delete;
    CLuaObjectElement& operator=(const CLuaObjectElement&) = delete;

    virtual const char* GetLuaObjectName() const { return "CLuaObjectElement"; }   // the bound class name
    virtual size_t GetObjectSize() const { return sizeof(CLuaObjectElement); }
    static void Destroy(CLuaObjectElement* wrapper);   // the destructor, then the memory back to the pools

    ElementRef GetElement() const { return mElement; }
    CElement* Resolve() const;   // null once the element is gone: every operation then answers nil
    CLuaState* GetState() const { return mState; }
    CLuaContext* GetContext() const { return mContext; }
    const TLuaFunctionMap* GetFunctionMap() const { return mFunctions; }   // null until a handler is set
    // The function at the stack index becomes the handler of the event of that name on this
    // element (replacing the one set before under the name).
    void SetFunction(const char* name, int index);
    void RemoveFunctions(const char* name);   // withdraws and forgets the handler of that name

    // Custom properties, with the key and the value at stack indexes. The read pushes exactly
    // one value; the write returns whether an attribute was set (a function is not one).
    void GetCustomProperty(int key);
    bool SetCustomProperty(int key, int value);
    // The typed write: type name "boolean", "float", "long" or "string"; raises code 2 otherwise.
    void SetAsType(int key, int value, const char* typeName);

    const char* ToString();   // "type: name(handle)", valid until the next call
    // Pushes the element's time context, made on first call and kept while this object lives.
    CLuaTimeContext* PushTimeContext();

protected:
    void SetElement(ElementRef element) { mElement = element; }

private:
    bool WriteValue(AttributeId id, int value, bool asInteger);

    CLuaState* mState;
    CLuaContext* mContext;
    ElementRef mElement;
    TLuaFunctionMap* mFunctions = nullptr;
    CLuaTimeContext* mTimeContext = nullptr;
    CLuaObject* mTimeReference = nullptr;
    AK_STRING mText;
};

class CLuaObjectEvent : public CLuaObjectElement {
public:
    CLuaObjectEvent(CLuaState* state, CLuaContext* context, ElementRef element, bool owned = false);
    ~CLuaObjectEvent() override;   // an owned event whose "autodelete" is off goes with its wrapper
    const char* GetLuaObjectName() const override { return "CLuaObjectEvent"; }
    size_t GetObjectSize() const override { return sizeof(CLuaObjectEvent); }
    bool IsOwned() const { return mOwned; }

private:
    bool mOwned;
};

class CLuaObjectImage : public CLuaObjectElement {
public:
    using CLuaObjectElement::CLuaObjectElement;
    const char* GetLuaObjectName() const override { return "CLuaObjectImage"; }
    size_t GetObjectSize() const override { return sizeof(CLuaObjectImage); }
};

// The colours an element object hands out. Lua owns each (a script may keep one past
// its object); the object keeps it alive with a reference while it lives, writes a
// script's change into the element, and disowns it when it goes.
class CLuaColorOwner : public CColor::INotify {
public:
    static constexpr int kMaxColors = 3;
    explicit CLuaColorOwner(CLuaObjectElement* wrapper) : mWrapper(wrapper) {}
    ~CLuaColorOwner() override;
    CLuaColorOwner(const CLuaColorOwner&) = delete;
    CLuaColorOwner& operator=(const CLuaColorOwner&) = delete;

    // Pushes the colour of the attribute slot, refreshed from the element; nil (and null)
    // when the element lacks the attribute.
    CColor* PushColor(int index, uint32_t slot);
    void OnColorChanged(uint32_t slot, const CColor& color) override;
    void OnColorCollected(const CColor* color) override;

private:
    struct SColorSlot {
        CColor* color = nullptr;
        CLuaObject* reference = nullptr;
    };
    CLuaObjectElement* mWrapper;
    SColorSlot mColors[kMaxColors];
};

class CLuaObjectMaterial : public CLuaObjectElement, public CLuaColorOwner {
public:
    CLuaObjectMaterial(CLuaState* state, CLuaContext* context, ElementRef element)
        : CLuaObjectElement(state, context, element), CLuaColorOwner(this) {}
    const char* GetLuaObjectName() const override { return "CLuaObjectMaterial"; }
    size_t GetObjectSize() const override { return sizeof(CLuaObjectMaterial); }
};

// The vectors, rotations and transforms a node object hands out. Like the colours,
// Lua owns each and the node keeps it alive with a reference while it lives: the
// same node property always reads as the same value, refreshed in place.
class CLuaObjectNode : public CLuaObjectElement, public CVector3::INotify {
public:
    enum EVector : int { kPosition, kRotation, kScale, kPivot, kPositionVelocity, kRotationVelocity, kVectorCount };

    CLuaObjectNode(CLuaState* state, CLuaContext* context, ElementRef element)
        : CLuaObjectElement(state, context, element) {}
    ~CLuaObjectNode() override;
    const char* GetLuaObjectName() const override { return "CLuaObjectNode"; }
    size_t GetObjectSize() const override { return sizeof(CLuaObjectNode); }

    static uint32_t VectorSlot(int index);            // the node attribute of the vector
    static bool IsRotation(int index) { return index == kRotation || index == kRotationVelocity; }
    // Pushes the vector (a CRotation for the rotations) refreshed from the element; nil and
    // null when the element lacks the attribute.
    CVector3* PushVector(int index);
    // Pushes a copy of the node's global or local transform, refreshed; nil and null once
    // the element is gone. Writing into it changes nothing in the element.
    CMatrix* PushTransform(bool global);
    void OnVectorChanged(uint32_t slot, const CVector3& vector) override;
    void OnVectorCollected(const CVector3* vector) override;

private:
    struct SVectorSlot {
        CVector3* vector = nullptr;
        CLuaObject* reference = nullptr;
    };
    struct SMatrixSlot {
        CMatrix* matrix = nullptr;
        CLuaObject* reference = nullptr;
    };
    SVectorSlot mVectors[kVectorCount];
    SMatrixSlot mTransforms[2];   // global, local
};

// A scene reaches Lua under its base's class name.
class CLuaObjectScene : public CLuaObjectNode {
public:
    using CLuaObjectNode::CLuaObjectNode;
    size_t GetObjectSize() const override { return sizeof(CLuaObjectScene); }
};

class CLuaObjectModel : public CLuaObjectNode {
public:
    using CLuaObjectNode::CLuaObjectNode;
    const char* GetLuaObjectName() const override { return "CLuaObjectModel"; }
    size_t GetObjectSize() const override { return sizeof(CLuaObjectModel); }
};

class CLuaObjectText : public CLuaObjectNode, public CLuaColorOwner {
public:
    CLuaObjectText(CLuaState* state, CLuaContext* context, ElementRef element)
        : CLuaObjectNode(state, context, element), CLuaColorOwner(this) {}
    const char* GetLuaObjectName() const override { return "CLuaObjectText"; }
    size_t GetObjectSize() const override { return sizeof(CLuaObjectText); }
};

// The collector of every wrapper class.
int CollectLuaObject(lua_State* L);

class CLuaObjectFactory {
public:
    CLuaObjectFactory(CKernel* kernel, CLuaState* state, CLuaContext* context);
    ~CLuaObjectFactory();   // Clear
    CLuaObjectFactory(const CLuaObjectFactory&) = delete;
    CLuaObjectFactory& operator=(const CLuaObjectFactory&) = delete;

    // Pushes the element's object (made on first use) and returns its wrapper; nil and null for a stale handle.
    CLuaObjectElement* Get(ElementRef element);
    // Pushes a script-made event's wrapper, owned by Lua, and enters it in the event table.
    CLuaObjectEvent* PushOwnedEvent(ElementRef event);
    void Clear();                               // forgets every object
    void ElementDestroyed(const CElement* element);   // forgets the element's object, when it has one
    uint32_t GetObjectCount() const { return uint32_t(mObjects.size()); }   // ordinary elements

private:
    struct SEntry {
        CLuaObject* reference;
        CLuaObjectElement* wrapper;
    };
    CLuaObjectElement* MakeWrapper(const CElement& element);
    void PushOwned(CLuaObjectElement* wrapper);
    void SetEventEntry(ElementRef event, int value);   // value 0: nil

    CKernel* mKernel;
    CLuaState* mState;
    CLuaContext* mContext;
    AkMap<ElementRef, SEntry> mObjects;
    CLuaObject* mEvents = nullptr;   // event element (light key) -> wrapper userdata, weak values
};

} // namespace Kivra

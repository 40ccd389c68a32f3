// The Lua objects of a presentation's elements: one wrapper per element,
// pushed as a bound user value of its class, so that one element always
// reaches Lua as the same value. The factory of a presentation keeps them
// until the element is destroyed or the presentation's Lua data goes.
#pragma once

#include "ui_runtime/kernel/Kernel.h"
#include "ui_runtime/luabind/LuaState.h"

namespace Kivra {

class CLuaContext;

class CLuaObjectElement {
public:
    // The handlers installed by assigning functions to the object, by event name.
    using TLuaFunctionMap = AkMap<AK_STRING, CLuaFunction*>;

    CLuaObjectElement(CLuaState* state, CLuaContext* context, ElementRef element);
    virtual ~CLuaObjectElement();
    CLuaObjectElement(const CLuaObjectElement&) = delete;
    CLuaObjectElement& operator=(const CLuaObjectElement&) = delete;

    virtual const char* GetLuaObjectName() const { return "CLuaObjectElement"; }   // the bound class name

    ElementRef GetElement() const { return mElement; }
    CLuaState* GetState() const { return mState; }
    CLuaContext* GetContext() const { return mContext; }
    const TLuaFunctionMap* GetFunctionMap() const { return mFunctions; }   // null until a handler is set
    void SetFunction(const char* name, int index);   // the function at the stack index, under the name

private:
    CLuaState* mState;
    CLuaContext* mContext;
    ElementRef mElement;
    TLuaFunctionMap* mFunctions = nullptr;
};

class CLuaObjectEvent : public CLuaObjectElement {
public:
    using CLuaObjectElement::CLuaObjectElement;
    const char* GetLuaObjectName() const override { return "CLuaObjectEvent"; }
};

class CLuaObjectFactory {
public:
    CLuaObjectFactory(CKernel* kernel, CLuaState* state, CLuaContext* context);
    ~CLuaObjectFactory();   // Clear
    CLuaObjectFactory(const CLuaObjectFactory&) = delete;
    CLuaObjectFactory& operator=(const CLuaObjectFactory&) = delete;

    // Pushes the element's object (made on first use) and returns its wrapper; nil and null for a stale handle.
    CLuaObjectElement* Get(ElementRef element);
    void Clear();                               // forgets every object
    void ElementDestroyed(const CElement* element);   // forgets the element's object, when it has one
    uint32_t GetObjectCount() const { return uint32_t(mObjects.size()); }

private:
    struct SEntry {
        CLuaObject* reference;
        CLuaObjectElement* wrapper;
    };
    void Forget(SEntry& entry);

    CKernel* mKernel;
    CLuaState* mState;
    CLuaContext* mContext;
    AkMap<ElementRef, SEntry> mObjects;
};

} // namespace Kivra

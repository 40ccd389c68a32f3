#include "ui_runtime/luabind/LuaObjectFactory.h"

#include "ui_runtime/kernel/Event.h"

namespace Kivra {

CLuaObjectElement::CLuaObjectElement(CLuaState* state, CLuaContext* context, ElementRef element)
    : mState(state), mContext(context), mElement(element)
{
}

CLuaObjectElement::~CLuaObjectElement()
{
    if (!mFunctions)
        return;
    for (auto& [name, function] : *mFunctions)
        PoolDelete(function);
    PoolDelete(mFunctions);
}

void CLuaObjectElement::SetFunction(const char* name, int index)
{
    if (!mFunctions)
        mFunctions = PoolNew<TLuaFunctionMap>("TLuaFunctionMap");
    CLuaFunction*& slot = (*mFunctions)[AK_STRING(name)];
    PoolDelete(slot);
    slot = PoolNew<CLuaFunction>("CLuaFunction", mState, index);
}

CLuaObjectFactory::CLuaObjectFactory(CKernel* kernel, CLuaState* state, CLuaContext* context)
    : mKernel(kernel), mState(state), mContext(context)
{
}

CLuaObjectFactory::~CLuaObjectFactory()
{
    Clear();
}

CLuaObjectElement* CLuaObjectFactory::Get(ElementRef element)
{
    auto found = mObjects.find(element);
    if (found != mObjects.end()) {
        found->second.reference->Push();
        return found->second.wrapper;
    }
    const CElement* resolved = mKernel->GetElementHub().Resolve(element);
    if (!resolved) {
        lua_pushnil(mState->GetInterpreter());
        return nullptr;
    }
    CLuaObjectElement* wrapper = IsEvent(*resolved)
                                     ? PoolNew<CLuaObjectEvent>("CLuaObjectEvent", mState, mContext, element)
                                     : PoolNew<CLuaObjectElement>("CLuaObjectElement", mState, mContext, element);
    mState->PushUserType(wrapper, wrapper->GetLuaObjectName());
    CLuaObject* reference = PoolNew<CLuaObject>("CLuaObject", mState, -1);
    mObjects.emplace(element, SEntry{reference, wrapper});
    return wrapper;
}

// The userdata may live on in a script; it must never stand for another element
// whose wrapper the pools put at the same address.
void CLuaObjectFactory::Forget(SEntry& entry)
{
    tolua_release(mState->GetInterpreter(), entry.wrapper);
    PoolDelete(entry.reference);
    PoolDelete(entry.wrapper);
}

void CLuaObjectFactory::Clear()
{
    for (auto& [element, entry] : mObjects)
        Forget(entry);
    mObjects.clear();
}

void CLuaObjectFactory::ElementDestroyed(const CElement* element)
{
    if (!element)
        return;
    auto found = mObjects.find(element->GetElementID());
    if (found == mObjects.end())
        return;
    Forget(found->second);
    mObjects.erase(found);
}

} // namespace Kivra

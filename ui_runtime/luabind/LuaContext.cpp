#include "ui_runtime/luabind/LuaContext.h"

#include "ui_runtime/kernel/ModelUtils.h"
#include "ui_runtime/luabind/LuaBindings.h"

#include <lauxlib.h>

namespace Kivra {

namespace {

constexpr CKernel::ENotifyType kLuaNotices[] = {CKernel::E_NOTIFY_CREATE, CKernel::E_NOTIFY_DESTROY,
                                                CKernel::E_NOTIFY_PUSH, CKernel::E_NOTIFY_POP};

constexpr AttributeId kLuaContextAttr = HashAttributeName("__luacontext");
constexpr AttributeId kLuaInitializedAttr = HashAttributeName("__luainitialized");
constexpr AttributeId kLuaFunctionsInitializedAttr = HashAttributeName("__luafunctionsinitialized");

const char* const kLuaErrorTexts[CLuaContext::E_LUAERROR_END + 1] = {
    "",
    "Insufficient/incorrect event parameters",
    "Unsupported type string",
    "EventName argument cannot be nil",
    "Reference child does not belong to this node.",
    "Reference parent is not a node",
    "Reference element is invalid",
    "Value should be a number or a string",
    "",
};

const char* LuaStringAttribute(const CElement& element, AttributeId id)
{
    const AK_STRING* text = element.GetStringAttribute(id, nullptr, true);
    return text ? text->c_str() : "";
}

} // namespace

// ---- presentation data ----------------------------------------------------------------

CLuaContextData::CLuaContextData(CLuaContext* context) : mContext(context)
{
    try {
        mBridge = PoolNew<CLuaStateBridge>("CLuaStateBridge", context);
        mState = PoolNew<CLuaState>("CLuaState", mBridge, CLuaContext::kLibraries);
        mState->SetUserPointer(context);
        mFactory = PoolNew<CLuaObjectFactory>("CLuaObjectFactory", &context->GetKernel(), mState, context);
        mHolder = PoolNew<CLuaObject>("CLuaObject", mState);
        OpenLuaBindings(*mState);
        AK_STRING ignored;
        context->RunChunkIn(*mState, "CLuaContext::CLuaContext", "math.randomseed( os.clock( ) )", {}, ignored);
        mDestructionTrigger = PoolNew<CElementCreationTriggers>("CElementCreationTriggers");
        mDestructionTrigger->deleting = &Static_DestroyElement;
        mDestructionTrigger->user = reinterpret_cast<uintptr_t>(this);
        context->GetKernel().GetElementHub().RegisterCreationTriggers(CElementHub::kAnyKind, mDestructionTrigger);
    } catch (...) {
        Terminate();
        throw;
    }
}

CLuaContextData::~CLuaContextData()
{
    Terminate();
}

void CLuaContextData::Terminate()
{
    if (mDestructionTrigger) {
        mContext->GetKernel().GetElementHub().UnregisterCreationTriggers(CElementHub::kAnyKind, mDestructionTrigger);
        PoolDelete(mDestructionTrigger);
        mDestructionTrigger = nullptr;
    }
    mEventCallbacks.clear();
    mContext->ReleaseAttributeTriggers(*this);
    mChangeRegistrations.clear();
    mContext->DropPendingOf(mState);
    if (mFactory)
        mFactory->Clear();
    PoolDelete(mHolder);
    mHolder = nullptr;
    PoolDelete(mBridge);
    mBridge = nullptr;
    PoolDelete(mFactory);
    mFactory = nullptr;
    PoolDelete(mState);
    mState = nullptr;
}

// Each data forgets the objects of its own elements: a presentation's element
// may go while another presentation is current.
void CLuaContextData::Static_DestroyElement(CElement* element, uintptr_t user)
{
    CLuaContextData* data = reinterpret_cast<CLuaContextData*>(user);
    if (data && data->mFactory)
        data->mFactory->ElementDestroyed(element);
}

// ---- context ------------------------------------------------------------------------

const char* CLuaContext::GetErrorText(int code)
{
    return code > E_LUAERROR_START && code < E_LUAERROR_END ? kLuaErrorTexts[code] : "";
}

CLuaContext::CLuaContext(CKernel* kernel) : mKernel(kernel)
{
    for (const CKernel::ENotifyType kind : kLuaNotices)
        mKernel->RegisterNotify(kind, &OnNotify, this, -1);
    mPendingRemovals.reserve(10);
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    mEventCallbackHandler = PoolNew<CHandleEventTriggers>("CHandleEventTriggers");
    *mEventCallbackHandler = {&HandleEventCallback, self, kHandlerPriority};
    mScriptletHandler = PoolNew<CHandleEventTriggers>("CHandleEventTriggers");
    *mScriptletHandler = {&HandleScriptlet, self, kHandlerPriority};
    mBehaviorTrigger = PoolNew<CElementTraverseTriggers>("CElementTraverseTriggers");
    *mBehaviorTrigger = {&InitializeBehavior, kTraversePriority, self};
    mWatchedKinds = {Attr::Kind::Behavior, Attr::Kind::Contract};
    mKernel->GetElementTraverser().RegisterTraverse(1, mWatchedKinds.data(), uint32_t(mWatchedKinds.size()), mBehaviorTrigger);
    mAttributeTrigger = PoolNew<CElementAttributeTrigger>("CElementAttributeTrigger");
    *mAttributeTrigger = {&HandleAttributeChange, self};
}

CLuaContext::~CLuaContext()
{
    for (CPresentation* const* p = mKernel->GetPresentations(); p && *p; ++p)
        RemoveContextData(*p);
    SetSecondFactory(nullptr);
    for (const CKernel::ENotifyType kind : kLuaNotices)
        mKernel->UnregisterNotify(kind, &OnNotify, this, -1);
    mKernel->GetElementTraverser().UnregisterTraverse(1, mWatchedKinds.data(), uint32_t(mWatchedKinds.size()), mBehaviorTrigger);
    PoolDelete(mEventCallbackHandler);
    PoolDelete(mScriptletHandler);
    PoolDelete(mBehaviorTrigger);
    PoolDelete(mAttributeTrigger);
    mTriggersInUse.clear();
}

void CLuaContext::SetSecondFactory(CLuaObjectFactory* factory)
{
    if (mSecondFactory != factory)
        PoolDelete(mSecondFactory);
    mSecondFactory = factory;
}

lua_State* CLuaContext::GetCurrentLuaState() const
{
    return mCurrentData && mCurrentData->mState ? mCurrentData->mState->GetInterpreter() : nullptr;
}

bool CLuaContext::RunScript(const char* chunkName, const char* text)
{
    mResult.clear();
    if (!mCurrentData) {
        mResult = "no presentation is current";
        return false;
    }
    return RunChunk(chunkName, text, mNoArguments, mResult);
}

void CLuaContext::AddObserver(IEvents* observer)
{
    if (observer)
        mObservers.push_back(observer);
}

void CLuaContext::RemoveObserver(IEvents* observer)
{
    for (auto it = mObservers.begin(); it != mObservers.end(); ++it) {
        if (*it == observer) {
            mObservers.erase(it);
            return;
        }
    }
}

void CLuaContext::NotifyPrint(const char* text) const
{
    for (IEvents* observer : mObservers)
        observer->OnPrint(text);
}

void CLuaContext::NotifyOutput(const char* text) const
{
    for (IEvents* observer : mObservers)
        observer->OnOutput(text);
}

void CLuaContext::NotifyError(const char* text) const
{
    for (IEvents* observer : mObservers)
        observer->OnError(text);
}

// ---- presentations ----------------------------------------------------------------------

void CLuaContext::OnNotify(CKernel::ENotifyType kind, CPresentation* presentation, void* user)
{
    CLuaContext* context = static_cast<CLuaContext*>(user);
    switch (kind) {
    case CKernel::E_NOTIFY_CREATE: context->AddContextData(presentation); break;
    case CKernel::E_NOTIFY_DESTROY: context->RemoveContextData(presentation); break;
    case CKernel::E_NOTIFY_PUSH: context->ActivatePresentation(presentation); break;
    case CKernel::E_NOTIFY_POP: context->DeactivatePresentation(); break;
    default: break;
    }
}

void CLuaContext::AddContextData(CPresentation* presentation)
{
    if (!presentation)
        return;
    CLuaContextData* data = NewPresentationData<CLuaContextData>(this);
    if (!presentation->AddData(data)) {
        DeletePresentationData(data);   // a full table keeps nothing
        return;
    }
    presentation->GetEventRegistrar().RegisterHandler(kNoElement, "scriptlet", mScriptletHandler, 0);
}

void CLuaContext::RemoveContextData(CPresentation* presentation)
{
    CLuaContextData* data = FindPresentationData<CLuaContextData>(presentation);
    if (!data)
        return;
    mCurrent = presentation;
    mCurrentData = data;
    CEventRegistrar& registrar = presentation->GetEventRegistrar();
    registrar.UnregisterHandler(kNoElement, "scriptlet", mScriptletHandler, 0);
    for (const auto& [number, callback] : data->mEventCallbacks)
        registrar.UnregisterHandler(callback.source, callback.name.c_str(), mEventCallbackHandler, int32_t(number));
    data->Terminate();
    presentation->RemoveData(CLuaContextData::kType);
    DeletePresentationData(data);
    mCurrent = nullptr;
    mCurrentData = nullptr;
}

void CLuaContext::ActivatePresentation(CPresentation* presentation)
{
    mCurrent = presentation;
    mCurrentData = FindPresentationData<CLuaContextData>(presentation);
    if (!presentation || !mCurrentData)
        return;
    CLuaState* state = mCurrentData->mState;
    state->PushUserType(presentation, "CPresentation");
    mCurrentData->mHolder->Store(-1);
    lua_setglobal(state->GetInterpreter(), "Presentation");
}

// The kernel tells of a pop before it takes the presentation off its stack:
// what becomes current is the one below it, also when no data is current (the
// kernel pops a presentation it destroys after its data is gone).
void CLuaContext::DeactivatePresentation()
{
    if (mCurrentData) {
        FlushRemovedCallbacks();
        mCurrentData->mHolder->Release();
        lua_pushnil(mCurrentData->mState->GetInterpreter());
        lua_setglobal(mCurrentData->mState->GetInterpreter(), "Presentation");
        mCurrentData = nullptr;
    }
    ActivatePresentation(mKernel->GetPresentationAfterPop());
}

// ---- chunks -------------------------------------------------------------------------------

bool CLuaContext::RunChunk(const char* name, const char* source, const TLuaVariantVector& arguments, AK_STRING& result)
{
    return mCurrentData && RunChunkIn(*mCurrentData->mState, name, source, arguments, result);
}

bool CLuaContext::RunChunkIn(CLuaState& state, const char* name, const char* source, const TLuaVariantVector& arguments,
                             AK_STRING& result)
{
    CLuaFunction* function = state.Parse(name, source, 0);
    if (!function) {
        result = state.GetLoadError();
        return false;
    }
    const bool ran = CallFunction(*function, arguments, result);
    PoolDelete(function);
    return ran;
}

// A result whose text cannot be had fails the call: the text is built in a
// protected call, so a bad "__tostring" is an error report, not the end of the process.
bool CLuaContext::CallFunction(CLuaFunction& function, const TLuaVariantVector& arguments, AK_STRING& result)
{
    CLuaState* state = function.GetState();
    const int count = function.Call(arguments);
    if (count < 0) {
        result = function.GetErrorText();
        return false;
    }
    if (count == 0)
        return true;
    const int first = state->GetTop() - count + 1;
    bool ok = true;
    for (int i = 0; i < count && i < CLuaFunction::kKeptResults; ++i) {
        const char* text = state->ToText(first + i);
        if (!text) {
            const char* message = lua_tostring(state->GetInterpreter(), -1);
            result = message ? message : "a result has no text";
            state->Pop(1);
            ok = false;
            break;
        }
        result += text;
        state->Pop(1);
    }
    state->Pop(count);
    return ok;
}

// ---- scriptlets and behaviours ------------------------------------------------------------

bool CLuaContext::HandleScriptlet(CElement& event, uintptr_t user, int32_t)
{
    CLuaContext* context = reinterpret_cast<CLuaContext*>(user);
    if (!IsEvent(event) || !context->mCurrentData)
        return true;
    const AK_STRING text = LuaStringAttribute(event, Slot::Event::param1);
    CElement* target = context->mKernel->GetElementHub().Resolve(GetTargetId(event));
    if (!target || !CacheGActive(*target))
        return true;
    CLuaState* state = context->mCurrentData->mState;
    context->PushElementObject(target->GetElementID());
    lua_setglobal(state->GetInterpreter(), "self");
    context->mResult.clear();
    if (!context->RunChunk("scriptlet", text.c_str(), context->mNoArguments, context->mResult))
        context->NotifyError(context->mResult.c_str());
    if (context->mCurrentData) {
        lua_pushnil(context->mCurrentData->mState->GetInterpreter());
        lua_setglobal(context->mCurrentData->mState->GetInterpreter(), "self");
    }
    return true;
}

void CLuaContext::InitializeBehavior(int32_t, CElement* element, uintptr_t user)
{
    if (element)
        reinterpret_cast<CLuaContext*>(user)->InitializeBehavior(*element);
}

void CLuaContext::InitializeBehavior(CElement& behaviour)
{
    if (!behaviour.IsA(KindBit::Behavior) || !mCurrentData || !mCurrent)
        return;
    CElementHub& hub = mKernel->GetElementHub();
    const ElementRef self = behaviour.GetElementID();
    ElementRef bufferRef = kNoElement;
    behaviour.ReadElementRefAttribute(Slot::Behavior::scriptbufref, bufferRef, true);
    CElement* buffer = hub.Resolve(bufferRef);
    if (!buffer)
        return;   // no script buffer: nothing to run
    int32_t version = 0;
    buffer->ReadInt32Attribute(Slot::ScriptBuffer::scriptversion, version, true);
    if (std::strcmp(LuaStringAttribute(*buffer, Slot::ScriptBuffer::scripttype), "Lua") != 0)
        return;
    if (!buffer->HasAttribute(kLuaContextAttr, true)) {
        const AK_STRING name = LuaStringAttribute(*buffer, Slot::ScriptBuffer::scriptname);
        const AK_STRING source = LuaStringAttribute(*buffer, Slot::ScriptBuffer::scriptdata);
        lua_State* L = mCurrentData->mState->GetInterpreter();
        PushElementObject(bufferRef);
        lua_setglobal(L, "self");
        mResult.clear();
        if (!RunChunk(name.c_str(), source.c_str(), mNoArguments, mResult))
            NotifyError(mResult.c_str());
        if (!mCurrentData)
            return;
        lua_pushnil(mCurrentData->mState->GetInterpreter());
        lua_setglobal(mCurrentData->mState->GetInterpreter(), "self");
        // The chunk may have destroyed either element.
        buffer = hub.Resolve(bufferRef);
        if (!buffer)
            return;
        buffer->SetInt32Attribute(kLuaContextAttr, version);
    }
    CElement* element = hub.Resolve(self);
    if (!element || !CacheGActive(*element) || element->HasAttribute(kLuaInitializedAttr, true))
        return;
    InstallScriptFunctions(*element, bufferRef);
    if (!(element = hub.Resolve(self)))
        return;
    // A fresh event, sent as it is: a copy of it would leave this one behind.
    if (CElement* event = mKernel->CreateEvent(self, "onInitialize", nullptr, mCurrent->GetID())) {
        SetAutoDelete(*event, true);
        mCurrent->AddEvent(event->GetElementID());
    }
    element->SetBoolAttribute(kLuaInitializedAttr, false);
    element->RemoveAttribute(kLuaFunctionsInitializedAttr, -1);
}

void CLuaContext::InstallScriptFunctions(CElement& element, ElementRef scriptBuffer)
{
    if (element.HasAttribute(kLuaFunctionsInitializedAttr, true) || !mCurrentData)
        return;
    const ElementRef self = element.GetElementID();
    CLuaState* state = mCurrentData->mState;
    lua_State* L = state->GetInterpreter();
    CLuaObjectElement* bufferObject = PushElementObject(scriptBuffer);
    lua_pop(L, 1);
    if (bufferObject && bufferObject->GetFunctionMap()) {
        PushElementObject(self);
        const int object = lua_gettop(L);
        for (const auto& [name, function] : *bufferObject->GetFunctionMap()) {
            lua_pushstring(L, name.c_str());
            function->Push();
            lua_settable(L, object);   // the class access decides where it goes
        }
        lua_settop(L, object - 1);
    }
    if (CElement* again = mKernel->GetElementHub().Resolve(self))
        again->SetBoolAttribute(kLuaFunctionsInitializedAttr, true);
}

// ---- services of the bindings ----------------------------------------------------------------

CLuaObjectElement* CLuaContext::PushElementObject(ElementRef element)
{
    if (!mCurrentData) {
        return nullptr;
    }
    return mCurrentData->mFactory->Get(element);
}

void CLuaContext::RaiseError(int code)
{
    lua_State* L = GetCurrentLuaState();
    luaL_error(L, "%s", GetErrorText(code));
    __builtin_unreachable();
}

ElementRef CLuaContext::CopyEvent(ElementRef eventTemplate)
{
    CElement* source = mKernel->GetElementHub().Resolve(eventTemplate);
    if (!source || !mCurrent)
        return kNoElement;
    if (!source->HasAttribute(Slot::Event::name, true) || !source->HasAttribute(Slot::Event::targetid, true))
        RaiseError(E_LUAERROR_EVENTPARAMETERS);
    CElement* copy = mKernel->GetElementHub().CreateElement(source->GetKind()->kindId, &source->GetAttributeMap(),
                                                            mCurrent->GetID());
    if (!copy)
        return kNoElement;
    copy->RemoveAttribute(Slot::Event::autodelete, -1);
    SetGlobalEvent(*copy, false);
    return copy->GetElementID();
}

void CLuaContext::FireEvent(ElementRef eventTemplate, bool throughKernel)
{
    const ElementRef event = CopyEvent(eventTemplate);
    if (event == kNoElement)
        return;
    if (throughKernel)
        mKernel->QueueEvent(&event);
    else
        mCurrent->AddEvent(event);
}

void CLuaContext::FireEventNow(ElementRef eventTemplate, bool toAllPresentations)
{
    const ElementRef event = CopyEvent(eventTemplate);
    if (event == kNoElement)
        return;
    if (toAllPresentations)
        mKernel->DispatchEvent(&event);
    else
        mCurrent->ProcessEvents(nullptr, event, false);
}

ElementRef CLuaContext::CloneElement(ElementRef element)
{
    CElementHub& hub = mKernel->GetElementHub();
    CElement* source = hub.Resolve(element);
    if (!source || !mCurrent)
        return kNoElement;
    CElement* copy = hub.CreateElement(source->GetKind()->kindId, &source->GetAttributeMap(), mCurrent->GetID());
    if (!copy)
        return kNoElement;
    const ElementRef copyRef = copy->GetElementID();
    if (copy->IsA(KindBit::Behavior)) {
        copy->RemoveAttribute(kLuaInitializedAttr, -1);
        copy->RemoveAttribute(kLuaFunctionsInitializedAttr, -1);
        ElementRef buffer = kNoElement;
        if ((source = hub.Resolve(element)))
            source->ReadElementRefAttribute(Slot::Behavior::scriptbufref, buffer, true);
        InstallScriptFunctions(*copy, buffer);
    }
    return copyRef;
}

} // namespace Kivra

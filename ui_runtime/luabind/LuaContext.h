// The script host of the UI runtime, one per kernel: every presentation
// made after it gets its own Lua state with the runtime's bindings; the
// chunks of behaviour and contract elements run once per script buffer,
// "scriptlet" events run their text, and presentation events and attribute
// changes reach the Lua functions scripts registered for them. Print,
// output and error texts go to the observers. Kernel thread only.
#pragma once

#include "ui_runtime/luabind/LuaObjectFactory.h"

#include <map>

namespace Kivra {

class CLuaContextData;

class CLuaContext {
public:
    static constexpr const char* kName = "LuaContext";
    static constexpr uint32_t kLibraries = 0x1F;   // base, table, string, math, io with os
    static constexpr int32_t kHandlerPriority = 0x3FFFFFFF;
    static constexpr int32_t kTraversePriority = 0x7FFFFFFF;

    // Script errors raised by the bindings (RaiseError); 0 and 8 are the sentinels.
    enum ELuaError : int {
        E_LUAERROR_START = 0,
        E_LUAERROR_EVENTPARAMETERS = 1,
        E_LUAERROR_TYPESTRING = 2,
        E_LUAERROR_EVENTNAME = 3,
        E_LUAERROR_NOTCHILD = 4,
        E_LUAERROR_NOTNODE = 5,
        E_LUAERROR_BADELEMENT = 6,
        E_LUAERROR_NUMBERORSTRING = 7,
        E_LUAERROR_END = 8,
    };
    static const char* GetErrorText(int code);   // "" outside 1 to 7

    class IEvents {
    public:
        virtual ~IEvents() = default;
        virtual void OnPrint(const char* text) = 0;
        virtual void OnOutput(const char* text) = 0;
        virtual void OnError(const char* text) = 0;
    };

    struct SEventCallbackData {
        long eventId;
        ElementRef listener;
        ElementRef source;   // none: every element
        AK_STRING name;
        CLuaFunction function;
        long number;
        bool active;
    };
    struct SRegisterForChangeData {
        ElementRef owner;
        AK_STRING attributeName;
        CLuaFunction function;
    };
    using TElementChangeMap =
        std::multimap<ElementRef, SRegisterForChangeData, std::less<ElementRef>, AK_ALLOCATOR<std::pair<const ElementRef, SRegisterForChangeData>>>;
    using TAttributeToElementMap = AkMap<unsigned long, TElementChangeMap>;
    using TChangeRegistrations = AkMap<unsigned long, TAttributeToElementMap>;   // by element type id
    struct SRegisteredTriggerData {
        unsigned long typeId;
        unsigned long attributeId;
        bool operator<(const SRegisteredTriggerData& other) const
        {
            return typeId != other.typeId ? typeId < other.typeId : attributeId < other.attributeId;
        }
    };

    explicit CLuaContext(CKernel* kernel);   // presentations made before it get no Lua data
    virtual ~CLuaContext();
    CLuaContext(const CLuaContext&) = delete;
    CLuaContext& operator=(const CLuaContext&) = delete;

    // The current presentation's interpreter, or null when none is current.
    lua_State* GetCurrentLuaState() const;
    // Runs the text as a chunk in the current presentation's state; false (the
    // error in the result text) when it does not load or fails. No observer is told.
    bool RunScript(const char* chunkName, const char* text);
    const char* GetResultText() const { return mResult.c_str(); }

    void AddObserver(IEvents* observer);
    void RemoveObserver(IEvents* observer);
    void NotifyPrint(const char* text) const;
    void NotifyOutput(const char* text) const;
    void NotifyError(const char* text) const;

    CKernel& GetKernel() const { return *mKernel; }
    CPresentation* GetCurrentPresentation() const { return mCurrent; }
    CLuaContextData* GetCurrentData() const { return mCurrentData; }
    CLuaObjectFactory* GetSecondFactory() const { return mSecondFactory; }
    void SetSecondFactory(CLuaObjectFactory* factory);   // owned from here on; null removes it

    // Event callbacks: fn(listener object, event object); source none for every element.
    void RegisterEventCallback(CPresentation* presentation, ElementRef source, const char* eventName, ElementRef listener,
                               const CLuaFunction& function);
    void UnregisterEventCallback(CPresentation* presentation, ElementRef source, const char* eventName,
                                 ElementRef listener, const CLuaFunction& function);
    void FlushRemovedCallbacks();
    // Change callbacks: fn(owner object, element object, attribute name, new value).
    void RegisterForChange(ElementRef owner, ElementRef watched, const char* attributeName, const CLuaFunction& function);
    void UnregisterForChange(ElementRef owner, ElementRef watched, const char* attributeName, const CLuaFunction& function);

    // Sends a fresh copy of a script's event element (raises error 1 without a name or a target,
    // so only from a host function Lua is running).
    void FireEvent(ElementRef eventTemplate, bool throughKernel);
    void FireEventNow(ElementRef eventTemplate, bool toAllPresentations);
    ElementRef CloneElement(ElementRef element);   // none when it cannot be copied
    CLuaObjectElement* PushElementObject(ElementRef element);   // pushes it (nil without a current data)
    // Raises the error-table text in the current state; only from a host function Lua is running.
    [[noreturn]] void RaiseError(int code);

    // Chunks and calls; the result text gets the texts of the first four results, or the error.
    bool RunChunk(const char* name, const char* source, const TLuaVariantVector& arguments, AK_STRING& result);
    bool CallFunction(CLuaFunction& function, const TLuaVariantVector& arguments, AK_STRING& result);

    // Trigger callbacks.
    static bool HandleScriptlet(CElement& event, uintptr_t user, int32_t listenerData);
    static void InitializeBehavior(int32_t phase, CElement* element, uintptr_t user);
    static bool HandleEventCallback(CElement& event, uintptr_t user, int32_t registration);
    static bool HandleAttributeChange(CElement* element, AttributeId& slot, uintptr_t user);

    uint32_t GetAttributeTriggerCount() const { return uint32_t(mTriggersInUse.size()); }   // pairs in use
    uint32_t GetPendingRemovalCount() const { return uint32_t(mPendingRemovals.size()); }

private:
    friend class CLuaContextData;
    static void OnNotify(CKernel::ENotifyType kind, CPresentation* presentation, void* user);
    void AddContextData(CPresentation* presentation);
    void RemoveContextData(CPresentation* presentation);
    void ActivatePresentation(CPresentation* presentation);
    void DeactivatePresentation();
    void InitializeBehavior(CElement& element);
    void InstallScriptFunctions(CElement& element, ElementRef scriptBuffer);
    bool DeliverEvent(CElement& event, long registration);
    void DeliverChange(CElement& element, AttributeId slot);
    void ReleaseTrigger(const SRegisteredTriggerData& pair);
    void ReleaseAttributeTriggers(CLuaContextData& data);
    void DropPendingOf(const CLuaState* state);
    bool RunChunkIn(CLuaState& state, const char* name, const char* source, const TLuaVariantVector& arguments,
                    AK_STRING& result);
    ElementRef CopyEvent(ElementRef eventTemplate);

    CKernel* mKernel;
    CPresentation* mCurrent = nullptr;
    CLuaContextData* mCurrentData = nullptr;
    AkVector<IEvents*> mObservers;
    CHandleEventTriggers* mEventCallbackHandler = nullptr;
    CHandleEventTriggers* mScriptletHandler = nullptr;
    CElementTraverseTriggers* mBehaviorTrigger = nullptr;
    CElementAttributeTrigger* mAttributeTrigger = nullptr;
    AkVector<uint32_t> mWatchedKinds;
    AkVector<SEventCallbackData> mPendingRemovals;
    long mRegistrationCounter = 0;
    AK_STRING mResult;
    TLuaVariantVector mNoArguments;
    TLuaVariantVector mEventArguments = TLuaVariantVector(2);
    TLuaVariantVector mChangeArguments = TLuaVariantVector(4);
    CLuaObjectFactory* mSecondFactory = nullptr;
    AkMap<SRegisteredTriggerData, unsigned long> mTriggersInUse;
};

// What a presentation keeps of the Lua context.
class CLuaContextData : public CPresentation::IData {
public:
    static constexpr AttributeId kType = HashAttributeName("LuaContext");
    using TEventCallbackMap = AkMap<long, CLuaContext::SEventCallbackData>;   // by registration number

    explicit CLuaContextData(CLuaContext* context);   // the state, the bindings and the destruction trigger
    ~CLuaContextData() override;   // Terminate
    CLuaContextData(const CLuaContextData&) = delete;
    CLuaContextData& operator=(const CLuaContextData&) = delete;
    uint32_t GetType() const override { return kType; }

    // Takes everything down, in order: destruction trigger, callbacks, change
    // registrations and their triggers, objects, holder, bridge, factory, state.
    void Terminate();

    CLuaState* GetState() const { return mState; }
    CLuaObjectFactory* GetFactory() const { return mFactory; }
    CLuaObject* GetPresentationHolder() const { return mHolder; }
    const TEventCallbackMap& GetEventCallbacks() const { return mEventCallbacks; }
    const CLuaContext::TChangeRegistrations& GetChangeRegistrations() const { return mChangeRegistrations; }

private:
    friend class CLuaContext;
    static void Static_DestroyElement(CElement* element, uintptr_t user);

    CLuaContext* mContext;
    CLuaState* mState = nullptr;
    CLuaState::IBridge* mBridge = nullptr;
    CLuaObject* mHolder = nullptr;
    CLuaObjectFactory* mFactory = nullptr;
    TEventCallbackMap mEventCallbacks;
    CLuaContext::TChangeRegistrations mChangeRegistrations;
    CElementCreationTriggers* mDestructionTrigger = nullptr;
};

// The print sink of a presentation's state: the context's OnPrint observers.
class CLuaStateBridge : public CLuaState::IBridge {
public:
    explicit CLuaStateBridge(CLuaContext* context) : mContext(context) {}
    void OnPrint(const AK_STRING& text) override { mContext->NotifyPrint(text.c_str()); }

private:
    CLuaContext* mContext;
};

} // namespace Kivra

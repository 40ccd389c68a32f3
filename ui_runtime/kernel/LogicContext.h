// Logic events: presentation elements that listen for an event on an
// element (by name, with two parameters and an element that must be
// active) and answer it with a list of further events, without script.
// While each event of the current presentation is prepared, every matching
// logic event queues an event reference that carries its result list.
#pragma once

#include "ui_runtime/kernel/Kernel.h"

namespace Kivra {

class CLogicContext;

class CLogicContextData : public CPresentation::IData {
public:
    static constexpr AttributeId kType = HashAttributeName("LogicContext");
    static constexpr uint32_t kScratchReserved = 1024;
    CLogicContextData() { mMatches.reserve(kScratchReserved); }
    uint32_t GetType() const override { return kType; }

    // Keyed by (listened element, event name id); a listener's data is the logic event's handle.
    CEventRegistrar& GetRegistrar() { return mRegistrar; }
    CEventRegistrar::TListenerList& GetMatches() { return mMatches; }

private:
    CEventRegistrar mRegistrar;
    CEventRegistrar::TListenerList mMatches;
};

// The logic context's link to the kernel's notifications and to each presentation's event processing.
class CEventTraverserBridge {
public:
    static constexpr int32_t kPriority = 0x3FFFFFFF;
    CEventTraverserBridge(CKernel* kernel, CLogicContext* context);
    ~CEventTraverserBridge();   // leaves every presentation still loaded
    CEventTraverserBridge(const CEventTraverserBridge&) = delete;
    CEventTraverserBridge& operator=(const CEventTraverserBridge&) = delete;

private:
    static void Static_PresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation, void* user);
    static bool Static_Iterate(CElement& event, uintptr_t user);
    void OnPresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation);

    CKernel* mKernel;
    CLogicContext* mContext;
    CEventProcessorTriggers mTrigger;
};

class CLogicContext {
public:
    static constexpr const char* kName = "LogicContext";
    static constexpr int kMaxReferenceDepth = 32;   // event references nested deeper are not followed

    explicit CLogicContext(CKernel* kernel);
    virtual ~CLogicContext();
    CLogicContext(const CLogicContext&) = delete;
    CLogicContext& operator=(const CLogicContext&) = delete;

    CPresentation* GetCurrentPresentation() const { return mCurrent; }
    CLogicContextData* GetCurrentData() const { return mCurrentData; }
    // Queues an event reference in the current presentation for every logic event the event matches.
    void Match(CElement& event, int depth = 0);

private:
    friend class CEventTraverserBridge;
    static void Static_Created(CElement* element, uintptr_t user);
    static void Static_Deleting(CElement* element, uintptr_t user);
    void Register(CElement& logicEvent, bool add);
    void SetCurrent(CPresentation* presentation);
    bool Matches(const CElement& logicEvent, const CElement& event) const;

    CKernel* mKernel;
    CVariantHeap* mHeap;
    CAttributeMapEventRef* mEventRefMap = nullptr;
    CElementCreationTriggers* mTriggers = nullptr;
    CEventTraverserBridge* mBridge = nullptr;
    CPresentation* mCurrent = nullptr;
    CLogicContextData* mCurrentData = nullptr;
    CHandleEventTriggers mListener;   // what the registrar keeps; never called
};

} // namespace Kivra

// Runs every presentation's scene graph through event handlers: "onUpdate"
// recomputes the clocks and the active list, "set" and "setbatch" change
// attributes (raising "onslidechange" and "oncomponentactivate"), and
// "play", "pause", "gototime" and "onslidechange" drive the clocks.
#pragma once

#include "ui_runtime/kernel/Kernel.h"

#include <array>
#include <utility>

namespace Kivra {

class CSceneGraphContext;

// Marks a presentation as known to the scene-graph context.
class CSceneGraphContextData : public CPresentation::IData {
public:
    static constexpr AttributeId kType = HashAttributeName("SceneGraphContext");
    uint32_t GetType() const override { return kType; }
};

// The context's handlers and its link to the kernel's notifications.
class CSceneGraphTraverserBridge {
public:
    CSceneGraphTraverserBridge(CKernel* kernel, CSceneGraphContext* context);
    ~CSceneGraphTraverserBridge();   // leaves every presentation still loaded
    CSceneGraphTraverserBridge(const CSceneGraphTraverserBridge&) = delete;
    CSceneGraphTraverserBridge& operator=(const CSceneGraphTraverserBridge&) = delete;

    void OnPresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation);

private:
    static void Static_PresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation, void* user);
    static bool Static_PreIterate(CElement& event, uintptr_t user);
    static bool Static_HandleUpdateEvent(CElement& event, uintptr_t user, int32_t listenerData);
    static bool Static_HandleClockEvent(CElement& event, uintptr_t user, int32_t listenerData);
    static bool Static_HandleSetEvent(CElement& event, uintptr_t user, int32_t listenerData);
    std::array<std::pair<const char*, CHandleEventTriggers*>, 7> Handlers();
    void Attach(CPresentation& presentation);
    void Detach(CPresentation& presentation);
    void QueueInCurrent(ElementRef target, const char* name);
    void ActivateComponents(CElement& element);

    CKernel* mKernel;
    CSceneGraphContext* mContext;
    CEventProcessorTriggers mPreIterate;
    CHandleEventTriggers mSlideChange, mPlay, mPause, mGoToTime, mUpdate;
};

class CSceneGraphContext {
public:
    static constexpr const char* kName = "SceneGraphContext";

    explicit CSceneGraphContext(CKernel* kernel);
    virtual ~CSceneGraphContext();
    CSceneGraphContext(const CSceneGraphContext&) = delete;
    CSceneGraphContext& operator=(const CSceneGraphContext&) = delete;

    CKernel& GetKernel() const { return *mKernel; }
    CPresentation* GetCurrentPresentation() const { return mCurrent; }
    CSceneGraphContextData* GetCurrentData() const { return mCurrentData; }

private:
    friend class CSceneGraphTraverserBridge;
    static bool Static_AttributeChanged(CElement* element, AttributeId& slot, uintptr_t user);
    void SetCurrent(CPresentation* presentation);

    CKernel* mKernel;
    CSceneGraphTraverserBridge* mBridge = nullptr;
    CPresentation* mCurrent = nullptr;
    CSceneGraphContextData* mCurrentData = nullptr;
    CElementAttributeTrigger mAttributeTrigger;
};

} // namespace Kivra

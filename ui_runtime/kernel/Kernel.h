// The root of the UI runtime: the element hub and traverser, the loaded
// presentations and the stack that says which one is current, the global
// events, and the notification lists through which the contexts and the
// render adapter hear of presentations. Drives the update and render passes.
#pragma once

#include "ui_runtime/kernel/ElementTraverser.h"
#include "ui_runtime/kernel/Presentation.h"

#include <deque>

namespace Kivra {

class CPerformanceMonitor;

class CKernel {
public:
    enum ENotifyType : int32_t {
        E_NOTIFY_CREATE = 1,
        E_NOTIFY_DESTROY = 2,
        E_NOTIFY_ACTIVE = 5,
        E_NOTIFY_PUSH = 6,
        E_NOTIFY_POP = 7,
        E_NOTIFY_RENDERBEGIN = 8,
        E_NOTIFY_RENDER = 9,
        E_NOTIFY_RENDEREND = 10,
    };
    static constexpr int kNotifyListCount = 11;
    static constexpr uint32_t kGlobalEventsReserved = 1024;

    using NotifyCallback = void (*)(ENotifyType kind, CPresentation* presentation, void* user);
    struct SNotifyData {
        void* user;
        int32_t tag;
        NotifyCallback callback;
    };
    using TPresentationStack = std::deque<CPresentation*, AK_ALLOCATOR<CPresentation*>>;

    CKernel();
    ~CKernel();   // destroys the presentations still loaded, then the hub
    CKernel(const CKernel&) = delete;
    CKernel& operator=(const CKernel&) = delete;

    void RegisterNotify(ENotifyType kind, NotifyCallback callback, void* user, int32_t tag);
    void UnregisterNotify(ENotifyType kind, NotifyCallback callback, void* user, int32_t tag);   // the first match
    uint32_t GetNotifyCount(ENotifyType kind) const
    {
        return kind >= 0 && kind < kNotifyListCount ? mNotify[kind].Count() : 0;
    }

    CPresentation* CreatePresentation(const char* name);
    // Removes it wherever it stands on the stack, then destroys it and its elements. Null: nothing.
    void DestroyPresentation(CPresentation* presentation);
    CPresentation* GetCurrentPresentation() const { return mStack.empty() ? nullptr : mStack.back(); }
    // What becomes current when the top is popped; during a pop notice the outgoing one is still on top.
    CPresentation* GetPresentationAfterPop() const { return mStack.size() >= 2 ? mStack[mStack.size() - 2] : nullptr; }
    CPresentation* FindPresentation(int32_t id) const;   // a loaded presentation by its id, or null
    void PushPresentation(CPresentation* presentation);
    void PopPresentation();
    void SetPresentationActive(CPresentation* presentation, bool active);

    // presentations: null-terminated, or null (or empty) for every presentation.
    void Update(int32_t time, CPresentation* const* presentations);
    // times: ended by -1, or null; the last time is reused for the remaining presentations.
    void UpdatePresentations(const int32_t* times, CPresentation* const* presentations);
    void Render(CPresentation* const* presentations);

    // A new event delivered at once, before the events already queued (to one presentation, or to all).
    void FireEvent(const ElementRef* target, const char* name, CPresentation* presentation);
    void DispatchEvent(const ElementRef* event);   // an existing event to every presentation at once
    // Untargeted: global, for the next update. Targeted: into the queue of the target's presentation.
    void QueueEvent(const ElementRef* event);
    void ClearGlobalEvents();

    // name null gives ""; classText null leaves "class" unset.
    CElement* CreateEvent(ElementRef target, const char* name, const char* classText, int32_t presentationId);
    CElement* CreateEventFromMap(const CAttributeMap& map, int32_t presentationId);
    void FireEventByName(const char* name, const char* classText);   // a global event for the next update
    void DeleteEvent(const ElementRef* event);

    CElementHub& GetElementHub() const { return *mHub; }
    CElementTraverser& GetElementTraverser() const { return *mTraverser; }
    CPerformanceMonitor& GetPerformanceMonitor() const { return *mMonitor; }
    CPresentation* const* GetPresentations() const { return mPresentations.Data(); }   // null-terminated
    uint32_t GetPresentationCount() const { return mPresentations.Count(); }
    const TPresentationStack& GetPresentationStack() const { return mStack; }
    const CEventProcessor::TEventList& GetGlobalEvents() const { return mGlobalEvents; }
    int32_t GetUpdateTime() const { return mUpdateTime; }
    ElementRef GetUpdateEvent() const { return mUpdateEvent[0]; }

private:
    void Notify(ENotifyType kind, CPresentation* presentation);
    void MakeCurrent(CPresentation* presentation);   // pushes it unless it is current already
    CPresentation* const* ListOrAll(CPresentation* const* presentations) const;

    CElementHub* mHub = nullptr;
    CElementTraverser* mTraverser = nullptr;
    int32_t mUpdateTime = 0;
    ElementRef mUpdateEvent[2] = {kNoElement, kNoElement};
    CPerformanceMonitor* mMonitor = nullptr;
    CLightweightVector<SNotifyData> mNotify[kNotifyListCount];
    TPresentationStack mStack;
    CEventProcessor::TEventList mGlobalEvents;
    CLightweightVector<CPresentation*> mPresentations;
};

// Takes a context's data out of every presentation still loaded and
// destroys it: a context that goes before the presentations leaves nothing
// of its own behind in them.
template <class TData>
void DeleteContextData(const CKernel& kernel)
{
    for (CPresentation* const* p = kernel.GetPresentations(); p && *p; ++p) {
        if (CPresentation::IData* data = (*p)->FindData(TData::kType)) {
            (*p)->RemoveData(TData::kType);
            DeletePresentationData(static_cast<TData*>(data));
        }
    }
}

} // namespace Kivra

/*
 * Owns the element hub, the traverser and the presentations, and drives events and passes through
 * them. Update hands each chosen presentation the global events and one reusable update event,
 * while Render draws them between a begin and an end notice. Fired and dispatched events run at
 * once, whereas queued ones wait in a presentation's queue or in the global list. A stack tells
 * which presentation is current, and pushes, pops and other changes are announced to the
 * registered listeners.
 */
#include "ui_runtime/kernel/Kernel.h"

#include "ui_runtime/kernel/PerformanceMonitor.h"

#include <algorithm>

namespace Kivra {

CKernel::CKernel()
{
    for (CLightweightVector<SNotifyData>& list : mNotify)
        list.Capacity(10);
    mPresentations.Capacity(10);
    try {
        mHub = PoolNew<CElementHub>("CElementHub");
        mTraverser = PoolNew<CElementTraverser>("CElementTraverser", mHub);
        CElement* update = CreateEvent(kNoElement, "onUpdate", nullptr, -1);
        mUpdateEvent[0] = mUpdateEvent[1] = update->GetElementID();
        // The same event serves every presentation in every update, so the cleanup at the end of a
        // processing run must not delete it.
        SetAutoDelete(*update, false);
        mMonitor = PoolNew<CPerformanceMonitor>("CPerformanceMonitor", this);
        mGlobalEvents.reserve(kGlobalEventsReserved);
    } catch (...) {
        // The destructor does not run when a constructor throws, so what was built so far is
        // released here, in reverse order of creation.
        PoolDelete(mMonitor);
        PoolDelete(mTraverser);
        PoolDelete(mHub);
        throw;
    }
}

CKernel::~CKernel()
{
    // DestroyPresentation takes the entry off the list, so the count falls with each turn. This
    // must come first, since destroying a presentation still sends notices and destroys its
    // elements.
    while (mPresentations.Count() > 0)
        DestroyPresentation(mPresentations[mPresentations.Count() - 1]);
    ClearGlobalEvents();
    PoolDelete(mMonitor);
    PoolDelete(mTraverser);
    PoolDelete(mHub);   // the update event and every other element left go with it
}

// ---- notifications ------------------------------------------------------------------

void CKernel::RegisterNotify(ENotifyType kind, NotifyCallback callback, void* user, int32_t tag)
{
    if (kind >= 0 && kind < kNotifyListCount)
        mNotify[kind].Push(SNotifyData{user, tag, callback});
}

void CKernel::UnregisterNotify(ENotifyType kind, NotifyCallback callback, void* user, int32_t tag)
{
    if (kind < 0 || kind >= kNotifyListCount)
        return;
    CLightweightVector<SNotifyData>& list = mNotify[kind];
    for (uint32_t i = 0; i < list.Count(); ++i) {
        // All three values must match, so one callback may be registered several times with
        // different user data or tags and each entry removed on its own.
        if (list[i].user == user && list[i].callback == callback && list[i].tag == tag) {
            list.Remove(i);
            return;
        }
    }
}

void CKernel::Notify(ENotifyType kind, CPresentation* presentation)
{
    CLightweightVector<SNotifyData>& list = mNotify[kind];
    // A listener added during the walk is not called in it.
    const uint32_t count = list.Count();
    for (uint32_t i = 0; i < count && i < list.Count(); ++i) {
        // Copied, because the callback may register or unregister listeners and so change the list
        // under a reference.
        const SNotifyData data = list[i];
        if (data.callback)
            data.callback(kind, presentation, data.user);
    }
}

// ---- presentations ------------------------------------------------------------------

CPresentation* CKernel::CreatePresentation(const char* name)
{
    void* block = PoolAlloc(sizeof(CPresentation), "CPresentation", __FILE__, "CreatePresentation", __LINE__);
    CPresentation* presentation = nullptr;
    try {
        presentation = new (block) CPresentation(mHub, name);
        mPresentations.Push(presentation);
    } catch (...) {
        // Non-null here means that the constructor succeeded and the push failed, so the object
        // has to be destroyed before its block is freed.
        if (presentation)
            presentation->~CPresentation();
        PoolFree(block, sizeof(CPresentation));
        throw;
    }
    Notify(E_NOTIFY_CREATE, presentation);
    return presentation;
}

void CKernel::DestroyPresentation(CPresentation* presentation)
{
    if (!presentation)
        return;
    // Makes it current for the destroy notice and while its elements go. It also guarantees the
    // stack entry that the pop below removes.
    PushPresentation(presentation);
    Notify(E_NOTIFY_DESTROY, presentation);
    presentation->DestroyAllElements();
    // Every deeper stack entry of it goes too, so that the stack never hands
    // out a destroyed presentation; the top one is popped as usual.
    for (size_t i = mStack.size() - 1; i-- > 0;) {
        // Walking down means an erase does not shift the entries still to be checked. For a stack
        // of A, B, A, A with A on top, indices 2 and 0 are erased, B and A remain, and the pop
        // leaves B.
        if (mStack[i] == presentation)
            mStack.erase(mStack.begin() + std::ptrdiff_t(i));
    }
    PopPresentation();
    // Until this point the presentation is still in the list, so listeners to the destroy and pop
    // notices can find it by its id.
    for (uint32_t i = 0; i < mPresentations.Count(); ++i) {
        if (mPresentations[i] == presentation) {
            mPresentations.Remove(i);
            break;
        }
    }
    presentation->~CPresentation();
    PoolFree(presentation, sizeof(CPresentation));
}

CPresentation* CKernel::FindPresentation(int32_t id) const
{
    for (uint32_t i = 0; i < mPresentations.Count(); ++i)
        if (mPresentations[i]->GetID() == id)
            return mPresentations[i];
    return nullptr;
}

void CKernel::PushPresentation(CPresentation* presentation)
{
    mStack.push_back(presentation);
    Notify(E_NOTIFY_PUSH, presentation);
}

void CKernel::PopPresentation()
{
    if (mStack.empty())
        return;
    Notify(E_NOTIFY_POP, mStack.back());
    // Checked again, because a listener may itself have popped the last entry during the notice.
    if (!mStack.empty())
        mStack.pop_back();
}

void CKernel::SetPresentationActive(CPresentation* presentation, bool active)
{
    if (!presentation)
        return;
    presentation->SetActive(active);
    // Sent after the change, and also when the state was already the same. The notice carries the
    // presentation but not the flag.
    Notify(E_NOTIFY_ACTIVE, presentation);
}

void CKernel::MakeCurrent(CPresentation* presentation)
{
    if (presentation != GetCurrentPresentation())
        PushPresentation(presentation);
}

CPresentation* const* CKernel::ListOrAll(CPresentation* const* presentations) const
{
    return presentations && *presentations ? presentations : mPresentations.Data();
}

// ---- passes ---------------------------------------------------------------------------

void CKernel::Update(int32_t time, CPresentation* const* presentations)
{
    // With a single time before the end mark, every presentation gets the same one. A time of -1
    // leaves the previous update time in place.
    const int32_t times[2] = {time, -1};
    UpdatePresentations(times, presentations);
}

void CKernel::UpdatePresentations(const int32_t* times, CPresentation* const* presentations)
{
    CPresentation* const* list = ListOrAll(presentations);
    const int32_t* time = times;
    for (; list && *list; ++list) {
        CPresentation* presentation = *list;
        // Set before the events run, so that handlers asking for the update time get the one of
        // this presentation.
        if (time && *time != -1)
            mUpdateTime = *time;
        // The update event goes after every event already queued in the presentation.
        if (presentation != GetCurrentPresentation()) {
            PushPresentation(presentation);
            presentation->ProcessEvents(&mGlobalEvents, mUpdateEvent[0], true);
            PopPresentation();
        } else {
            presentation->ProcessEvents(&mGlobalEvents, mUpdateEvent[0], true);
        }
        // Steps on only while another time follows. With times 16, 32, -1 and three presentations,
        // the first gets 16 and the other two get 32.
        if (time && *time != -1 && time[1] != -1)
            ++time;
    }
    // Must wait until the loop is done, because every presentation in the list is given the same
    // global events.
    ClearGlobalEvents();
}

void CKernel::Render(CPresentation* const* presentations)
{
    CPresentation* const* list = ListOrAll(presentations);
    // With nothing to draw, neither the begin nor the end notice is sent.
    if (!list || !*list)
        return;
    Notify(E_NOTIFY_RENDERBEGIN, nullptr);
    for (; *list; ++list) {
        CPresentation* presentation = *list;
        // Goes out before the presentation is made current, so a listener may still find the
        // previous one on top of the stack.
        Notify(E_NOTIFY_RENDER, presentation);
        MakeCurrent(presentation);   // it stays pushed
        presentation->RenderScene(*mTraverser);
    }
    Notify(E_NOTIFY_RENDEREND, nullptr);
}

// ---- events ---------------------------------------------------------------------------

CElement* CKernel::CreateEvent(ElementRef target, const char* name, const char* classText, int32_t presentationId)
{
    CElement* event = mHub->CreateElement(Attr::Kind::Event, nullptr, presentationId);
    if (!event)
        return nullptr;
    SetTargetId(*event, target);
    SetEventName(*event, name);
    if (classText)
        SetEventClass(*event, classText);
    return event;
}

CElement* CKernel::CreateEventFromMap(const CAttributeMap& map, int32_t presentationId)
{
    return mHub->CreateElement(Attr::Kind::Event, &map, presentationId);
}

void CKernel::FireEvent(const ElementRef* target, const char* name, CPresentation* presentation)
{
    const ElementRef targetRef = target ? *target : kNoElement;
    auto fireInto = [&](CPresentation* into) {
        MakeCurrent(into);
        // Each presentation gets an event of its own, carrying its id: firing into three
        // presentations creates three events. The run that follows also works through whatever
        // that presentation had queued.
        CElement* event = CreateEvent(targetRef, name, nullptr, into->GetID());
        if (event)
            into->ProcessEvents(nullptr, event->GetElementID(), false);
    };
    if (presentation) {
        fireInto(presentation);
        return;
    }
    for (uint32_t i = 0; i < mPresentations.Count(); ++i) {
        if (mPresentations[i])
            fireInto(mPresentations[i]);
    }
}

void CKernel::DispatchEvent(const ElementRef* event)
{
    if (!event)
        return;
    for (uint32_t i = 0; i < mPresentations.Count(); ++i) {
        CPresentation* presentation = mPresentations[i];
        if (!presentation)
            continue;
        MakeCurrent(presentation);
        presentation->ProcessEvents(nullptr, *event, false);
    }
}

void CKernel::QueueEvent(const ElementRef* eventRef)
{
    CElement* event = eventRef ? mHub->Resolve(*eventRef) : nullptr;
    if (!event)
        return;
    const ElementRef target = GetTargetId(*event);
    if (target == kNoElement) {
        // The flag keeps ProcessEvents from deleting the event after the first presentation has
        // run it; ClearGlobalEvents deletes it later if it is marked for automatic deletion.
        SetGlobalEvent(*event, true);
        mGlobalEvents.push_back(*eventRef);
        return;
    }
    const CElement* targetElement = mHub->Resolve(target);
    if (targetElement) {
        for (uint32_t i = 0; i < mPresentations.Count(); ++i) {
            // The presentation is found by the id stored in the target element, not by which one
            // is current.
            if (mPresentations[i] && mPresentations[i]->GetID() == targetElement->GetPresentationId()) {
                mPresentations[i]->AddEvent(*eventRef);
                return;
            }
        }
    }
    // No presentation will ever run it: an event left to the runtime goes now.
    if (IsAutoDelete(*event))
        mHub->DeleteElement(event);
}

void CKernel::ClearGlobalEvents()
{
    for (size_t i = 0; i < mGlobalEvents.size(); ++i) {
        // Resolved by reference, since a handler may have deleted the event already.
        CElement* event = mHub->Resolve(mGlobalEvents[i]);
        if (event && IsAutoDelete(*event))
            mHub->DeleteElement(event);
    }
    mGlobalEvents.clear();
}

void CKernel::FireEventByName(const char* name, const char* classText)
{
    CElement* event = CreateEvent(kNoElement, name, classText, -1);
    if (!event)
        return;
    const ElementRef ref = event->GetElementID();
    QueueEvent(&ref);
}

void CKernel::DeleteEvent(const ElementRef* event)
{
    if (event)
        mHub->DeleteElement(mHub->Resolve(*event));
}

} // namespace Kivra

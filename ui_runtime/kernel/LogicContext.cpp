/*
 * Answers events with prepared lists of further events. Creation and deletion triggers keep each
 * presentation's registrar in step with its logic events, keyed by target and event name hash. The
 * bridge follows presentations as they come, go and change places, and hands the events its
 * processor trigger receives to Match. Match looks up candidates in the current presentation's
 * registrar, tests them in full and queues an event reference for each one that passes. Elements
 * are held by handle and resolved again after steps that may move or remove them.
 */
#include "ui_runtime/kernel/LogicContext.h"

#include "ui_runtime/kernel/ModelUtils.h"

namespace Kivra {

namespace {

// The bridge registers and unregisters by walking this one list, so the two stay paired. A kind
// added here also needs a case in OnPresentationEvent to have an effect.
constexpr CKernel::ENotifyType kLogicNotices[] = {CKernel::E_NOTIFY_CREATE, CKernel::E_NOTIFY_DESTROY,
                                                  CKernel::E_NOTIFY_PUSH, CKernel::E_NOTIFY_POP};

// An absent text reads as an empty one, so a logic event without param1 matches an event whose
// param1 is absent or empty.
const char* LogicParamText(const CElement& element, AttributeId slot)
{
    const AK_STRING* text = element.GetStringAttribute(slot, nullptr, true);
    return text ? text->c_str() : "";
}

int32_t LogicParamInt(const CElement& element, AttributeId slot)
{
    // The preset 0 stands for an absent number: a logic event without param2 does not match an
    // event with param2 5.
    int32_t value = 0;
    element.ReadInt32Attribute(slot, value, true);
    return value;
}

} // namespace

// ---- bridge -----------------------------------------------------------------------------

CEventTraverserBridge::CEventTraverserBridge(CKernel* kernel, CLogicContext* context)
    : mKernel(kernel), mContext(context), mTrigger{&Static_Iterate, reinterpret_cast<uintptr_t>(this), kPriority}
{
    for (const CKernel::ENotifyType kind : kLogicNotices)
        mKernel->RegisterNotify(kind, &Static_PresentationEvent, this, -1);
}

CEventTraverserBridge::~CEventTraverserBridge()
{
    for (const CKernel::ENotifyType kind : kLogicNotices)
        mKernel->UnregisterNotify(kind, &Static_PresentationEvent, this, -1);
    // The list ends at a null entry and may itself be null. mTrigger is a member, so a processor
    // that kept its address would point into a freed bridge.
    for (CPresentation* const* p = mKernel->GetPresentations(); p && *p; ++p)
        (*p)->GetEventProcessor().RemoveProcessorTrigger(0, &mTrigger);
    DeleteContextData<CLogicContextData>(*mKernel);
}

void CEventTraverserBridge::Static_PresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation, void* user)
{
    // A pop passes even with a null presentation, because its handler asks the kernel for the new
    // current one instead of using the argument.
    if (presentation || kind == CKernel::E_NOTIFY_POP)
        static_cast<CEventTraverserBridge*>(user)->OnPresentationEvent(kind, presentation);
}

void CEventTraverserBridge::OnPresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation)
{
    switch (kind) {
    case CKernel::E_NOTIFY_CREATE: {
        CLogicContextData* data = NewPresentationData<CLogicContextData>();
        if (!presentation->AddData(data)) {
            DeletePresentationData(data);   // a full table keeps nothing
            break;
        }
        // Added only once the data is in place, so a presentation that could not take the data
        // gets no trigger either.
        presentation->GetEventProcessor().AddProcessorTrigger(0, &mTrigger);
        break;
    }
    case CKernel::E_NOTIFY_DESTROY:
        presentation->GetEventProcessor().RemoveProcessorTrigger(0, &mTrigger);
        break;
    case CKernel::E_NOTIFY_PUSH:
        mContext->SetCurrent(presentation);
        break;
    case CKernel::E_NOTIFY_POP:
        mContext->SetCurrent(mKernel->GetPresentationAfterPop());
        break;
    default:
        break;
    }
}

// Returns true whether or not a logic event matched; the result carries no information about the
// match.
bool CEventTraverserBridge::Static_Iterate(CElement& event, uintptr_t user)
{
    reinterpret_cast<CEventTraverserBridge*>(user)->mContext->Match(event);
    return true;
}

// ---- context ----------------------------------------------------------------------------

CLogicContext::CLogicContext(CKernel* kernel) : mKernel(kernel), mHeap(&kernel->GetElementHub().GetVariantHeap())
{
    mTriggers = PoolNew<CElementCreationTriggers>("CElementCreationTriggers");
    mTriggers->created = &Static_Created;
    mTriggers->deleting = &Static_Deleting;
    mTriggers->user = reinterpret_cast<uintptr_t>(this);
    mKernel->GetElementHub().RegisterCreationTriggers(Attr::Kind::LogicEvent, mTriggers);
    mBridge = PoolNew<CEventTraverserBridge>("CEventTraverserBridge", kernel, this);
    mEventRefMap = PoolNew<CAttributeMapEventRef>("CAttributeMapEventRef", mHeap);
    // A presentation may already be current when the context is built, so the pointers are set
    // here without waiting for a push notice.
    SetCurrent(mKernel->GetCurrentPresentation());
}

CLogicContext::~CLogicContext()
{
    // The bridge goes while the context it calls into is still whole, and the trigger record is
    // freed only after the hub has been told to drop it.
    PoolDelete(mEventRefMap);
    PoolDelete(mBridge);
    mKernel->GetElementHub().UnregisterCreationTriggers(Attr::Kind::LogicEvent, mTriggers);
    PoolDelete(mTriggers);
}

void CLogicContext::SetCurrent(CPresentation* presentation)
{
    // Presentation and data change together here; Match ignores plain events while either is null.
    mCurrent = presentation;
    mCurrentData = FindPresentationData<CLogicContextData>(presentation);
}

void CLogicContext::Static_Created(CElement* element, uintptr_t user)
{
    if (element)
        reinterpret_cast<CLogicContext*>(user)->Register(*element, true);
}

void CLogicContext::Static_Deleting(CElement* element, uintptr_t user)
{
    if (element)
        reinterpret_cast<CLogicContext*>(user)->Register(*element, false);
}

// Into the data of the element's own presentation, so that a logic event
// made or deleted while another presentation is current still lands right.
void CLogicContext::Register(CElement& logicEvent, bool add)
{
    if (logicEvent.GetKind()->kindId != Attr::Kind::LogicEvent)
        return;
    CPresentation* owner = mKernel->FindPresentation(logicEvent.GetPresentationId());
    CLogicContextData* data = FindPresentationData<CLogicContextData>(owner);
    if (!data)
        return;
    // Removal works out the key again from the element's present target and name, so both must be
    // as they were at registration. The handle tells apart logic events that share a key.
    const ElementRef target = GetTargetId(logicEvent);
    const AttributeId name = HashAttributeName(GetEventName(logicEvent));
    const int32_t handle = HandleValue(logicEvent.GetElementID());
    if (add)
        data->GetRegistrar().RegisterHandler(target, name, &mListener, handle);
    else
        data->GetRegistrar().UnregisterHandler(target, name, &mListener, handle);
}

bool CLogicContext::Matches(const CElement& logicEvent, const CElement& event) const
{
    // The registrar finds listeners by name hash, so the full names are compared to rule out a
    // collision.
    if (std::strcmp(GetEventName(logicEvent), GetEventName(event)) != 0)
        return false;
    if (std::strcmp(LogicParamText(logicEvent, Slot::Event::param1), LogicParamText(event, Slot::Event::param1)) != 0)
        return false;
    if (LogicParamInt(logicEvent, Slot::Event::param2) != LogicParamInt(event, Slot::Event::param2))
        return false;
    // No active element means no further condition. One that is named but no longer resolves
    // counts as not active, and the logic event does not fire.
    const ElementRef active = GetActiveElementId(logicEvent);
    if (active == kNoElement)
        return true;
    CElement* activeElement = mKernel->GetElementHub().Resolve(active);
    return activeElement && CacheGActive(*activeElement);
}

void CLogicContext::Match(CElement& event, int depth)
{
    CElementHub& hub = mKernel->GetElementHub();
    if (IsEventRef(event)) {
        // The limit also ends a reference that leads back to itself. Starting from depth 0,
        // references at depths 0 to 31 are opened and one at 32 is dropped.
        if (depth >= kMaxReferenceDepth)
            return;
        const ElementRef eventRef = event.GetElementID();
        const ElementRef* referenced = nullptr;
        uint32_t count = 0;
        event.ReadArrayAttribute(Slot::EventRef::referenceeventarray, referenced, count, true);
        for (uint32_t i = 0; i < count; ++i) {
            // Read again each time: a match queues events and may move the array.
            CElement* owner = hub.Resolve(eventRef);
            if (!owner || !owner->ReadArrayAttribute(Slot::EventRef::referenceeventarray, referenced, count, true) || i >= count)
                break;
            if (CElement* inner = hub.Resolve(referenced[i]))
                Match(*inner, depth + 1);
        }
        return;
    }
    if (!IsEvent(event) || !mCurrentData || !mCurrent)
        return;
    const ElementRef target = GetTargetId(event);
    const AttributeId name = HashAttributeName(GetEventName(event));
    CEventRegistrar::TListenerList& matches = mCurrentData->GetMatches();
    const size_t first = matches.size();   // a nested match appends after this one's
    // Candidates are copied out first, so the loop below does not depend on the registrar's own
    // list staying unchanged.
    for (const CEventRegistrar::SListener& listener : mCurrentData->GetRegistrar().GetListeners(target, name))
        matches.push_back(listener);
    const ElementRef eventHandle = event.GetElementID();
    // An index survives a nested match that grows the list and moves its storage. With 3 entries
    // already present and 2 listeners found, this pass handles entries 3 and 4, then cuts the list
    // back to 3.
    for (size_t i = first; i < matches.size(); ++i) {
        CElement* logicEvent = hub.Resolve(ElementRef(matches[i].second));
        CElement* current = hub.Resolve(eventHandle);
        if (!logicEvent || !current || !Matches(*logicEvent, *current))
            continue;
        mEventRefMap->Set<ElementRef>(Slot::Event::targetid, GetTargetId(*current));
        mEventRefMap->Set(Slot::Event::name, GetEventName(*current));
        CElement* reference = hub.CreateElement(Attr::Kind::EventRef, mEventRefMap, logicEvent->GetPresentationId());
        if (!reference)
            continue;
        // Resolved again because creating the reference may have moved the logic event. If it has
        // no result list, the reference is still queued, only without one.
        logicEvent = hub.Resolve(ElementRef(matches[i].second));
        const ElementRef* results = nullptr;
        uint32_t count = 0;
        if (logicEvent && logicEvent->ReadArrayAttribute(Slot::LogicEvent::resultslist, results, count, true)) {
            AkVector<ElementRef> copy(results, results + count);   // the source lives in another element's map
            reference->SetElementRefArrayAttribute(Slot::EventRef::referenceeventarray, copy.data(), count);
        }
        mCurrent->AddEvent(reference->GetElementID());
    }
    matches.resize(first);
}

} // namespace Kivra

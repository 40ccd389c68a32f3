/*
 * Connects every presentation to the scene graph through event handlers and kernel notifications.
 * The context registers attribute triggers with the element hub and owns a bridge, which attaches
 * its handlers when a presentation is created and takes them off when it is destroyed. A "set"
 * event passes through twice: the pre-iterate trigger looks at it and queues follow-up events,
 * then the set handler copies the value to the target. Clock events and "onUpdate" end in calls on
 * the clock functions and on the current presentation's graph. The handler records are mostly
 * members of the bridge, so it must detach them before it goes away.
 */
#include "ui_runtime/kernel/SceneGraphContext.h"

#include "ui_runtime/kernel/ModelUtils.h"

namespace Kivra {
namespace {

constexpr int32_t kHandlerPriority = 0x3FFFFFFF;
constexpr int32_t kPreIteratePriority = 0x3FFFFFFE;
constexpr int32_t kUpdatePriority = 1;
// Hashed once, so that "param1" compares as a number whether the event gave a name or an id.
const AttributeId kSlideName = HashAttributeName("slide");
const AttributeId kActiveName = HashAttributeName("active");

// "set" and "setbatch" of every presentation; the target comes from the event.
CHandleEventTriggers gSetHandler;

// "param1" names the attribute: a name, or an attribute id as a number.
bool ReadParam1Id(const CElement& event, AttributeId& id)
{
    // A string is hashed to an id and a number is taken as the id itself. With another type the
    // result is false, and the callers then leave the event without effect.
    switch (event.GetAttributeType(Slot::Event::param1, true)) {
    case STRING: {
        const AK_STRING* name = event.GetStringAttribute(Slot::Event::param1, nullptr, true);
        if (!name)
            return false;
        id = HashAttributeName(name->c_str());
        return true;
    }
    case INT32:
    case UINT32: {
        uint32_t value = 0;
        if (!event.ReadUInt32Attribute(Slot::Event::param1, value, true))
            return false;
        id = value;
        return true;
    }
    default:
        return false;
    }
}

bool Param2IsTrue(const CElement& event)
{
    bool flag = false;
    int32_t number = 0;
    // Only a BOOLEAN true or an INT32 other than 0 counts. A FLOAT 1.0 or a STRING "true" gives
    // false.
    switch (event.GetAttributeType(Slot::Event::param2, true)) {
    case BOOLEAN: return event.ReadBoolAttribute(Slot::Event::param2, flag, true) && flag;
    case INT32: return event.ReadInt32Attribute(Slot::Event::param2, number, true) && number != 0;
    default: return false;
    }
}

void SetFromEvent(CElement& target, const CElement& event, AttributeId id)
{
    target.CopyAttributeFrom(id, event, Slot::Event::param2);
}

// The result can be null when the target does not resolve, so callers test it before use.
CElement* TargetOf(const CElement& event) { return event.ResolveElementRef(GetTargetId(event)); }

} // namespace

// ---- context ------------------------------------------------------------------------

CSceneGraphContext::CSceneGraphContext(CKernel* kernel)
    : mKernel(kernel), mAttributeTrigger{&CSceneGraphContext::Static_AttributeChanged, reinterpret_cast<uintptr_t>(this)}
{
    // One trigger record serves all eight slots. The hub is given its address, so the context must
    // stay in place until the destructor has unregistered it.
    CElementHub& hub = kernel->GetElementHub();
    hub.RegisterTrigger(Attr::Kind::Asset, Slot::Element::globalactive, &mAttributeTrigger);
    hub.RegisterTrigger(Attr::Kind::Asset, Slot::Element::active, &mAttributeTrigger);
    hub.RegisterTrigger(Attr::Kind::Transparent, Slot::Transparent::globalopacity, &mAttributeTrigger);
    hub.RegisterTrigger(Attr::Kind::Transparent, Slot::Transparent::opacity, &mAttributeTrigger);
    for (const AttributeId slot : {AttributeId(Slot::Node::position), AttributeId(Slot::Node::rotation),
                                   AttributeId(Slot::Node::scale), AttributeId(Slot::Node::pivot)})
        hub.RegisterTrigger(Attr::Kind::Node, slot, &mAttributeTrigger);
    mBridge = PoolNew<CSceneGraphTraverserBridge>("CSceneGraphTraverserBridge", kernel, this);
}

CSceneGraphContext::~CSceneGraphContext()
{
    // The bridge goes first: its destructor ends the notifications that call SetCurrent on this
    // context and takes its handlers off the loaded presentations.
    PoolDelete(mBridge);
    CElementHub& hub = mKernel->GetElementHub();
    // This must mirror the constructor slot for slot. A slot added there and forgotten here would
    // leave the hub with a pointer into a destroyed context.
    hub.UnregisterTrigger(Attr::Kind::Asset, Slot::Element::globalactive, &mAttributeTrigger);
    hub.UnregisterTrigger(Attr::Kind::Asset, Slot::Element::active, &mAttributeTrigger);
    hub.UnregisterTrigger(Attr::Kind::Transparent, Slot::Transparent::globalopacity, &mAttributeTrigger);
    hub.UnregisterTrigger(Attr::Kind::Transparent, Slot::Transparent::opacity, &mAttributeTrigger);
    for (const AttributeId slot : {AttributeId(Slot::Node::position), AttributeId(Slot::Node::rotation),
                                   AttributeId(Slot::Node::scale), AttributeId(Slot::Node::pivot)})
        hub.UnregisterTrigger(Attr::Kind::Node, slot, &mAttributeTrigger);
}

bool CSceneGraphContext::Static_AttributeChanged(CElement* element, AttributeId& slot, uintptr_t)
{
    // The trigger's user value is not needed here, since the element and slot say everything. Any
    // result other than 0 is passed on as true.
    return OnTransformAttributeChanged(*element, slot) != 0;
}

void CSceneGraphContext::SetCurrent(CPresentation* presentation)
{
    // Both fields change together, so GetCurrentData is always looked up for the same presentation
    // that GetCurrentPresentation returns.
    mCurrent = presentation;
    mCurrentData = FindPresentationData<CSceneGraphContextData>(presentation);
}

// ---- bridge -------------------------------------------------------------------------

CSceneGraphTraverserBridge::CSceneGraphTraverserBridge(CKernel* kernel, CSceneGraphContext* context)
    : mKernel(kernel), mContext(context),
      mPreIterate{&Static_PreIterate, reinterpret_cast<uintptr_t>(this), kPreIteratePriority},
      mSlideChange{&Static_HandleClockEvent, reinterpret_cast<uintptr_t>(this), kHandlerPriority},
      mPlay{&Static_HandleClockEvent, reinterpret_cast<uintptr_t>(this), kHandlerPriority},
      mPause{&Static_HandleClockEvent, reinterpret_cast<uintptr_t>(this), kHandlerPriority},
      mGoToTime{&Static_HandleClockEvent, reinterpret_cast<uintptr_t>(this), kHandlerPriority},
      mUpdate{&Static_HandleUpdateEvent, reinterpret_cast<uintptr_t>(this), kUpdatePriority}
{
    // The set handler works from the event alone, so its user value is 0 and one record can be
    // shared by every presentation. The other records carry this bridge.
    gSetHandler = CHandleEventTriggers{&Static_HandleSetEvent, 0, kHandlerPriority};
    for (const auto kind : {CKernel::E_NOTIFY_CREATE, CKernel::E_NOTIFY_DESTROY, CKernel::E_NOTIFY_PUSH,
                            CKernel::E_NOTIFY_POP})
        mKernel->RegisterNotify(kind, &Static_PresentationEvent, this, -1);
}

CSceneGraphTraverserBridge::~CSceneGraphTraverserBridge()
{
    // Notifications end before the walk below, with the same callback and user pointer they were
    // registered with.
    for (const auto kind : {CKernel::E_NOTIFY_CREATE, CKernel::E_NOTIFY_DESTROY, CKernel::E_NOTIFY_PUSH,
                            CKernel::E_NOTIFY_POP})
        mKernel->UnregisterNotify(kind, &Static_PresentationEvent, this, -1);
    // Presentations outliving the context must not keep its records.
    for (CPresentation* const* p = mKernel->GetPresentations(); p && *p; ++p)
        Detach(**p);
}

void CSceneGraphTraverserBridge::Static_PresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation,
                                                          void* user)
{
    static_cast<CSceneGraphTraverserBridge*>(user)->OnPresentationEvent(kind, presentation);
}

// The seven handlers every presentation gets, all for any target.
std::array<std::pair<const char*, CHandleEventTriggers*>, 7> CSceneGraphTraverserBridge::Handlers()
{
    // Attach and Detach both loop over this table, so an entry added here is registered and
    // unregistered alike. "set" and "setbatch" share one record; the four clock events have their
    // own records but the same function, which tells them apart by event name.
    return {{{"set", &gSetHandler}, {"setbatch", &gSetHandler}, {"onslidechange", &mSlideChange}, {"play", &mPlay},
             {"pause", &mPause}, {"gototime", &mGoToTime}, {"onUpdate", &mUpdate}}};
}

void CSceneGraphTraverserBridge::Attach(CPresentation& presentation)
{
    presentation.GetEventProcessor().AddProcessorTrigger(0, &mPreIterate);
    for (const auto& [name, record] : Handlers())
        presentation.GetEventRegistrar().RegisterHandler(kNoElement, name, record, 0);
    // The presentation takes the record over only if AddData accepts it. The handlers above stay
    // registered in either case.
    CSceneGraphContextData* data = NewPresentationData<CSceneGraphContextData>();
    if (!presentation.AddData(data))
        DeletePresentationData(data);   // a full table keeps nothing
}

void CSceneGraphTraverserBridge::Detach(CPresentation& presentation)
{
    // Undoes the trigger and handler registrations only; the data record stays with the
    // presentation.
    presentation.GetEventProcessor().RemoveProcessorTrigger(0, &mPreIterate);
    for (const auto& [name, record] : Handlers())
        presentation.GetEventRegistrar().UnregisterHandler(kNoElement, name, record, 0);
}

void CSceneGraphTraverserBridge::OnPresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation)
{
    switch (kind) {
    case CKernel::E_NOTIFY_CREATE:
        Attach(*presentation);
        break;
    case CKernel::E_NOTIFY_DESTROY:
        Detach(*presentation);
        break;
    case CKernel::E_NOTIFY_PUSH:
        mContext->SetCurrent(presentation);
        break;
    case CKernel::E_NOTIFY_POP:
        // The new current presentation comes from the kernel, not from the argument of the
        // notification.
        mContext->SetCurrent(mKernel->GetPresentationAfterPop());
        break;
    default:
        break;
    }
}

void CSceneGraphTraverserBridge::QueueInCurrent(ElementRef target, const char* name)
{
    // The event goes to the kernel's current presentation, whichever one the caller is handling.
    // Without a current presentation, or when no event can be created, nothing is queued.
    CPresentation* current = mKernel->GetCurrentPresentation();
    if (!current)
        return;
    if (CElement* event = mKernel->CreateEvent(target, name, nullptr, -1))
        current->AddEvent(event->GetElementID());
}

void CSceneGraphTraverserBridge::ActivateComponents(CElement& element)
{
    // Parents are queued before their children. A component A holding a component B and a group
    // with a component D queues A, B, D.
    if (element.GetKind()->kindId == Attr::Kind::Component)
        QueueInCurrent(element.GetElementID(), "oncomponentactivate");
    for (CElement::ChildIterator child(element); child.Current(); child.Next())
        ActivateComponents(*child.Current());
}

bool CSceneGraphTraverserBridge::Static_PreIterate(CElement& event, uintptr_t user)
{
    // Returns false on every path: this step only queues follow-up events and leaves the change
    // itself to Static_HandleSetEvent.
    CSceneGraphTraverserBridge* self = reinterpret_cast<CSceneGraphTraverserBridge*>(user);
    if (!IsEvent(event))
        return false;
    const AttributeId name = GetEventNameId(event);
    const bool isSet = name == HashAttributeName("set");
    const bool isBatch = name == HashAttributeName("setbatch");
    AttributeId param = 0;
    // The name is tested first, so "param1" is read only for the two set events.
    if ((!isSet && !isBatch) || !ReadParam1Id(event, param))
        return false;
    // Only a single "set" raises "onslidechange"; a "setbatch" of "slide" matches neither branch.
    if (isSet && param == kSlideName) {
        // Handled later in this same run, after the "set" has changed "slide".
        self->QueueInCurrent(GetTargetId(event), "onslidechange");
    } else if (param == kActiveName && Param2IsTrue(event)) {
        // The decision rests on the value in the event, not on the element's present state.
        // Setting "active" to true on an element that is already active therefore queues the
        // activation events again.
        if (isSet) {
            if (CElement* target = TargetOf(event))
                self->ActivateComponents(*target);
        } else {
            // A batch has a list of targets instead of one. Those that do not resolve are skipped,
            // and an empty list queues nothing.
            const ElementRef* targets = nullptr;
            const uint32_t count = GetTargetIdList(event, targets);
            for (uint32_t i = 0; i < count; ++i) {
                if (CElement* target = event.ResolveElementRef(targets[i]))
                    self->ActivateComponents(*target);
            }
        }
    }
    return false;
}

bool CSceneGraphTraverserBridge::Static_HandleSetEvent(CElement& event, uintptr_t, int32_t)
{
    AttributeId id = 0;
    // An event without a usable "param1" changes nothing, yet returns the same true as a handled
    // one.
    if (!ReadParam1Id(event, id))
        return true;
    if (GetEventNameId(event) == HashAttributeName("set")) {
        if (CElement* target = TargetOf(event))
            SetFromEvent(*target, event, id);
        return true;
    }
    const ElementRef* targets = nullptr;
    const uint32_t count = GetTargetIdList(event, targets);
    for (uint32_t i = 0; i < count; ++i) {
        // One unresolved target does not stop the batch; the rest still receive "param2".
        if (CElement* target = event.ResolveElementRef(targets[i]))
            SetFromEvent(*target, event, id);
    }
    return true;
}

bool CSceneGraphTraverserBridge::Static_HandleClockEvent(CElement& event, uintptr_t, int32_t)
{
    CElement* target = TargetOf(event);
    if (!target)
        return true;
    const AttributeId name = GetEventNameId(event);
    // A slide change restarts the target's clock, so its local time runs from 0 at the next
    // update.
    if (name == HashAttributeName("onslidechange")) {
        RestartTime(*target);
    } else if (name == HashAttributeName("play")) {
        Play(*target);
    } else if (name == HashAttributeName("pause")) {
        Pause(*target);
    } else if (name == HashAttributeName("gototime")) {
        // The event carries seconds and the clock takes whole milliseconds, cut toward zero: 1.5
        // becomes 1500 and 2.0005 becomes 2000. The 0 stands when the read stores nothing.
        float seconds = 0;
        event.ReadFloatAttribute(Slot::Event::time, seconds, true);
        GoToTime(*target, int32_t(seconds * 1000.0f));
    }
    return true;
}

bool CSceneGraphTraverserBridge::Static_HandleUpdateEvent(CElement&, uintptr_t user, int32_t)
{
    CSceneGraphTraverserBridge* self = reinterpret_cast<CSceneGraphTraverserBridge*>(user);
    CPresentation* current = self->mKernel->GetCurrentPresentation();
    if (!current)
        return true;
    CSceneGraph& graph = current->GetSceneGraph();
    // The time must be set before the list is built, because BuildRenderList walks the tree at the
    // stored update time. The graph is that of the current presentation, not one taken from the
    // event.
    graph.SetUpdateTime(self->mKernel->GetUpdateTime());
    graph.BuildRenderList();
    return true;
}

} // namespace Kivra

/*
 * Turns presentation events into attribute writes. The create notice gives a presentation its data
 * block and event handlers; push and pop notices choose the current presentation, and binding,
 * dropping and updating work on that one's data. The velocity trigger instead finds the data of
 * the element's own presentation and just marks what moves. An update evaluates bindings first,
 * integrates velocities second and stores the time last, because the next update measures its
 * elapsed time from it. Both passes find their place again by handle after writing, since a write
 * can run triggers that change the maps.
 */
#include "ui_runtime/kernel/AnimationTrackContext.h"

#include "ui_runtime/kernel/KindOperations.h"
#include "ui_runtime/kernel/ModelUtils.h"

#include <cmath>

namespace Kivra {

namespace {

constexpr CKernel::ENotifyType kTrackNotices[] = {CKernel::E_NOTIFY_CREATE, CKernel::E_NOTIFY_DESTROY,
                                                  CKernel::E_NOTIFY_PUSH, CKernel::E_NOTIFY_POP};
// The destructor unregisters the velocity trigger for these kinds. The list has to cover the kinds
// RegisterVelocityTriggers registers, or the hub would keep a pointer into a destroyed object.
constexpr uint32_t kVelocityKinds[] = {Attr::Kind::Camera, Attr::Kind::Light, Attr::Kind::Model,
                                       Attr::Kind::Text,   Attr::Kind::Group, Attr::Kind::Component};

// Looks up by id rather than through the current presentation, so a velocity set in another
// presentation is recorded in that one's own data.
CAnimationTrackContextData* TrackDataOf(const CKernel& kernel, int32_t presentationId)
{
    CPresentation* presentation = kernel.FindPresentation(presentationId);
    return FindPresentationData<CAnimationTrackContextData>(presentation);
}

int32_t TrackToInt32(float v)
{
    // The test is negated so that NaN, which fails both comparisons, takes the fallback too;
    // casting such a value to int32_t would be undefined. The upper bound is strict because 2^31
    // itself does not fit. 3e9 and -3e9 both give -2147483648, and 2.9 gives 2.
    if (!(v >= -2147483648.0f && v < 2147483648.0f))
        return int32_t(0x80000000u);   // out of range and NaN
    return int32_t(v);
}

uint32_t TrackToUInt32(float v)
{
    if (!(v > 0))
        return 0;   // negative values and NaN
    // Clamps at the top, unlike the signed conversion: 5e9 gives 0xFFFFFFFF. The bound is 2^32
    // because a float cannot hold 0xFFFFFFFF exactly.
    if (v >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return uint32_t(v);
}

// Clamps to 0..255 and drops the fraction: 254.9 gives 254, 300 gives 255, negative values and NaN
// give 0.
uint8_t TrackToByte(float v)
{
    if (!(v > 0))
        return 0;
    return v >= 255.0f ? 255 : uint8_t(v);
}

// The nearest ancestor that is a clock, or null.
CElement* TrackClockOf(CElement& element)
{
    // The search starts at the parent, so an element that is itself a clock is animated on the
    // time of the clock around it, not on its own.
    for (CElement* parent = element.GetParent(); parent; parent = parent->GetParent())
        if (IsTimeContainer(*parent))
            return parent;
    return nullptr;
}

} // namespace

// The handler and trigger records carry this object's address, so it must stay in place while they
// are registered; the destructor takes them back.
CAnimationTrackContext::CAnimationTrackContext(CKernel* kernel)
    : mKernel(kernel), mUpdate{&Static_Update, reinterpret_cast<uintptr_t>(this), kUpdatePriority},
      mAnimate{&Static_Animate, reinterpret_cast<uintptr_t>(this), kHandlerPriority},
      mSlideChange{&Static_SlideChange, reinterpret_cast<uintptr_t>(this), kHandlerPriority},
      mVelocity{&Static_Velocity, reinterpret_cast<uintptr_t>(this)}
{
    for (const CKernel::ENotifyType kind : kTrackNotices)
        mKernel->RegisterNotify(kind, &Static_PresentationEvent, this, -1);
    RegisterVelocityTriggers(mKernel->GetElementHub(), &mVelocity);
    // Without this call the current presentation would stay null until the next push or pop
    // notice.
    SetCurrent(mKernel->GetCurrentPresentation());
}

CAnimationTrackContext::~CAnimationTrackContext()
{
    // Notices go first, then triggers and handlers, and the data they work on goes last.
    for (const CKernel::ENotifyType kind : kTrackNotices)
        mKernel->UnregisterNotify(kind, &Static_PresentationEvent, this, -1);
    CElementHub& hub = mKernel->GetElementHub();
    for (const AttributeId slot : {AttributeId(Slot::Node::positionvelocity), AttributeId(Slot::Node::rotationvelocity)})
        for (const uint32_t kind : kVelocityKinds)
            hub.UnregisterTrigger(kind, slot, &mVelocity);
    // The list ends with a null entry and may itself be null.
    for (CPresentation* const* p = mKernel->GetPresentations(); p && *p; ++p)
        Handlers(**p, false);
    DeleteContextData<CAnimationTrackContextData>(*mKernel);
}

void CAnimationTrackContext::Handlers(CPresentation& presentation, bool add)
{
    // One table serves both directions, so a handler is removed with the same name and record it
    // was added with.
    const std::pair<const char*, CHandleEventTriggers*> handlers[] = {
        {"onUpdate", &mUpdate}, {"animate", &mAnimate}, {"onslidechange", &mSlideChange}};
    CEventRegistrar& registrar = presentation.GetEventRegistrar();
    for (const auto& [name, record] : handlers) {
        if (add)
            registrar.RegisterHandler(kNoElement, name, record, 0);
        else
            registrar.UnregisterHandler(kNoElement, name, record, 0);
    }
}

void CAnimationTrackContext::SetCurrent(CPresentation* presentation)
{
    mCurrent = presentation;
    // Null when the presentation carries no data; Bind, Update and the slide handler test for
    // that.
    mCurrentData = FindPresentationData<CAnimationTrackContextData>(presentation);
}

void CAnimationTrackContext::Static_PresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation, void* user)
{
    static_cast<CAnimationTrackContext*>(user)->OnPresentationEvent(kind, presentation);
}

void CAnimationTrackContext::OnPresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation)
{
    switch (kind) {
    case CKernel::E_NOTIFY_CREATE: {
        if (!presentation)
            break;
        // Starting from the present update time keeps the first step short: created at 5000 and
        // first updated at 5016, an element moves by 16, not 5016.
        auto* data = NewPresentationData<CAnimationTrackContextData>(mKernel->GetUpdateTime());
        if (!presentation->AddData(data)) {
            DeletePresentationData(data);   // a full table keeps nothing
            break;
        }
        Handlers(*presentation, true);
        break;
    }
    case CKernel::E_NOTIFY_DESTROY:
        if (presentation)
            Handlers(*presentation, false);
        break;
    case CKernel::E_NOTIFY_PUSH:
        SetCurrent(presentation);
        break;
    case CKernel::E_NOTIFY_POP:
        // The notice's own argument is not used here; the kernel is asked which presentation comes
        // next.
        SetCurrent(mKernel->GetPresentationAfterPop());
        break;
    default:
        break;
    }
}

bool CAnimationTrackContext::Static_Update(CElement&, uintptr_t user, int32_t)
{
    reinterpret_cast<CAnimationTrackContext*>(user)->Update();
    return true;
}

bool CAnimationTrackContext::Static_Animate(CElement& event, uintptr_t user, int32_t)
{
    if (std::strcmp(GetEventName(event), "animate") == 0)
        reinterpret_cast<CAnimationTrackContext*>(user)->Bind(event);
    return true;
}

bool CAnimationTrackContext::Static_SlideChange(CElement& event, uintptr_t user, int32_t)
{
    CAnimationTrackContext* self = reinterpret_cast<CAnimationTrackContext*>(user);
    CElement* target = self->mKernel->GetElementHub().Resolve(GetTargetId(event));
    if (target && self->mCurrentData)
        self->DropBelow(*self->mCurrentData, *target);
    return true;
}

// Removes the bindings of the descendants timed by the same clock; those of the element itself
// stay. A nested clock loses its own bindings, as it runs on the time of the clock above, but the
// walk stops there. With a group G and a nested clock B below the element, the bindings of G, of
// G's children and of B go, while those of B's children stay.
void CAnimationTrackContext::DropBelow(CAnimationTrackContextData& data, CElement& element)
{
    for (CElement::ChildIterator child(element); child.Current(); child.Next()) {
        data.bindings.erase(child.Current()->GetElementID());
        if (!IsTimeContainer(*child.Current()))
            DropBelow(data, *child.Current());
    }
}

void CAnimationTrackContext::Bind(CElement& event)
{
    if (!mCurrentData)
        return;
    const AK_STRING* text = event.GetStringAttribute(Slot::Event::param1, nullptr, true);
    const char* name = text ? text->c_str() : "";
    const AttributeId id = HashAttributeName(name);
    // Recorded before the tracks are checked, so the name is kept even if the event binds nothing.
    mCurrentData->names.emplace(id, name);
    const ElementRef* tracks = nullptr;
    uint32_t count = 0;
    if (!event.ReadArrayAttribute(Slot::AnimateEvent::tracksarray, tracks, count, true) || count == 0)
        return;
    CElement* target = mKernel->GetElementHub().Resolve(GetTargetId(event));
    if (!target)
        return;
    const int32_t slot = target->GetSlotIndex(id);
    const AttributeId attribute = slot >= 0 ? AttributeId(slot) : id;
    // The lookup creates a missing list, so it comes after the checks: an event without tracks or
    // target leaves no empty entry.
    AkVector<CAnimationTrackContextData::STrackData>& list = mCurrentData->bindings[target->GetElementID()];
    // Three tracks for a vector become components 0, 1 and 2, its x, y and z. Binding the same
    // attribute again appends; where both tracks give a value, the later binding is written last
    // and wins.
    for (uint32_t i = 0; i < count; ++i)
        list.push_back({i, attribute, tracks[i]});
}

bool CAnimationTrackContext::WriteValue(CElement& element, AttributeId attribute, uint32_t component, float v)
{
    switch (element.GetAttributeType(attribute, true)) {
    // The scalar types ignore the component and are set without a comparison, so they return true
    // even when the value is the same.
    case INT32: element.SetInt32Attribute(attribute, TrackToInt32(v)); return true;
    case UINT32: element.SetUInt32Attribute(attribute, TrackToUInt32(v)); return true;
    case FLOAT: element.SetFloatAttribute(attribute, v); return true;
    case VECTOR3: {
        if (component > 2)
            return false;
        const SVector3Value zero;
        // The whole vector is read, one field changed and the whole set again, so the other two
        // components keep their values.
        SVector3Value value = *element.GetVectorAttribute(attribute, &zero);
        float* field = component == 0 ? &value.x : component == 1 ? &value.y : &value.z;
        if (*field == v)
            return false;   // NaN always differs
        *field = v;
        element.SetVectorAttribute(attribute, value);
        return true;
    }
    case COLOR: {
        if (component > 3)
            return false;
        const SColorValue zero;
        SColorValue value = *element.GetColorAttribute(attribute, &zero);
        // Relies on the four channels lying next to each other as bytes from r on; component is at
        // most 3 here.
        uint8_t* field = &value.r + component;
        const uint8_t byte = TrackToByte(v);
        // Compared after conversion: 12.7 over a stored 12 writes nothing.
        if (*field == byte)
            return false;
        *field = byte;
        element.SetColorAttribute(attribute, value);
        return true;
    }
    case UINT8_ARRAY: {
        const uint8_t* first = nullptr;
        uint32_t count = 0;
        // The component is checked against the count before the element is read; an array is never
        // grown to fit a track.
        if (!element.ReadArrayAttribute(attribute, first, count, true) || component >= count ||
            first[component] == TrackToByte(v))
            return false;
        AkVector<uint8_t> copy(first, first + count);
        copy[component] = TrackToByte(v);
        element.SetUInt8ArrayAttribute(attribute, copy.data(), count);
        return true;
    }
    case FLOAT_ARRAY: {
        const float* first = nullptr;
        uint32_t count = 0;
        if (!element.ReadArrayAttribute(attribute, first, count, true) || component >= count || first[component] == v)
            return false;
        // The array is read through a const pointer, so the change is made in a copy that is then
        // set whole.
        AkVector<float> copy(first, first + count);
        copy[component] = v;
        element.SetFloatArrayAttribute(attribute, copy.data(), count);
        return true;
    }
    default:
        return false;
    }
}

void CAnimationTrackContext::Update()
{
    CAnimationTrackContextData* data = mCurrentData;
    if (!data)
        return;
    CElementHub& hub = mKernel->GetElementHub();
    for (auto it = data->bindings.begin(); it != data->bindings.end();) {
        CElement* element = hub.Resolve(it->first);
        if (!element) {
            it = data->bindings.erase(it);   // deleted: its bindings go
            continue;
        }
        const ElementRef key = it->first;
        // Moves on now so that skipping an inactive element, which keeps its bindings, still
        // advances the loop. After writes the position is looked up again from key instead.
        ++it;
        if (!CacheGActive(*element))
            continue;
        // By index and key: a write may run triggers that change the bindings.
        for (size_t i = 0;; ++i) {
            const auto found = data->bindings.find(key);
            if (found == data->bindings.end() || i >= found->second.size())
                break;
            // Copied, because a write below may grow or erase the list this entry lies in.
            const CAnimationTrackContextData::STrackData binding = found->second[i];
            // Resolved again on every round, since the write before it may have deleted the
            // element.
            element = hub.Resolve(key);
            CElement* track = hub.Resolve(binding.track);
            if (!element)
                break;
            // A binding whose track no longer resolves gets no clock here: it writes nothing but
            // stays in the list.
            CElement* clock = track ? TrackClockOf(*element) : nullptr;
            int32_t time = 0;
            float value = 0;
            if (clock && clock->ReadInt32Attribute(Slot::TimeContext::time, time, true) &&
                EvaluateAnimationTrack(*track, time, value))
                WriteValue(*element, binding.attribute, binding.component, value);
        }
        // Finds the next greater key even if this one has been erased. After key 5 of 3, 5 and 9
        // it goes on to 9, or to a 7 that a write has just added.
        it = data->bindings.upper_bound(key);
    }
    const int32_t now = mKernel->GetUpdateTime();
    if (!data->moving.empty()) {
        const int32_t elapsed = now - data->mLastUpdate;
        for (auto it = data->moving.begin(); it != data->moving.end();) {
            CElement* element = hub.Resolve(it->first);
            if (!element) {
                it = data->moving.erase(it);
                continue;
            }
            const ElementRef key = it->first;
            const uint8_t bits = it->second;
            if (CacheGActive(*element)) {
                if (bits & CAnimationTrackContextData::kPositionVelocity)
                    IntegrateVelocity(*element, AttributeId(Slot::Node::positionvelocity), elapsed);
                // Moving the position may run triggers that delete the element, so the handle must
                // still give the same one before its rotation is touched.
                if (element == hub.Resolve(key) && (bits & CAnimationTrackContextData::kRotationVelocity))
                    IntegrateVelocity(*element, AttributeId(Slot::Node::rotationvelocity), elapsed);
            }
            it = data->moving.upper_bound(key);
        }
    }
    // Stored even when nothing moves; otherwise an element that starts later would jump by the
    // whole idle time.
    data->mLastUpdate = now;
}

bool CAnimationTrackContext::Static_Velocity(CElement* element, AttributeId& slot, uintptr_t user)
{
    CAnimationTrackContext* self = reinterpret_cast<CAnimationTrackContext*>(user);
    CAnimationTrackContextData* data = element ? TrackDataOf(*self->mKernel, element->GetPresentationId()) : nullptr;
    if (!data)
        return true;
    const uint8_t bit = slot == AttributeId(Slot::Node::positionvelocity) ? CAnimationTrackContextData::kPositionVelocity
                                                                          : CAnimationTrackContextData::kRotationVelocity;
    const SVector3Value* velocity = element->GetVectorAttribute(slot, nullptr, true);
    // One non-zero axis is enough; a missing velocity counts as standing still.
    const bool moves = velocity && (velocity->x != 0 || velocity->y != 0 || velocity->z != 0);
    const ElementRef key = element->GetElementID();
    if (moves) {
        data->moving[key] |= bit;
    } else if (auto found = data->moving.find(key); found != data->moving.end()) {
        // Clears just this velocity's bit. An element with both holds 3: stopping its position
        // leaves 2 and the entry stays, and stopping its rotation as well leaves 0 and removes it,
        // so Update visits no resting elements.
        found->second &= uint8_t(~bit);
        if (!found->second)
            data->moving.erase(found);
    }
    return true;
}

} // namespace Kivra

/*
 * Computes the time of each clock in the element tree and builds the flat list of active elements
 * that a presentation renders. Play, Pause, GoToTime and RestartTime only write requests into the
 * attributes pausetime and resettime; ComputeLocalTime acts on them during the next
 * BuildRenderList. Walk goes down from the root, passes each container's time to its children and
 * leaves out subtrees that are inactive or outside their time window.
 */
#include "ui_runtime/kernel/SceneGraph.h"

#include "ui_runtime/kernel/ModelUtils.h"

namespace Kivra {
namespace {

bool ReadOwnInt(const CElement& element, AttributeId slot, int32_t& value)
{
    return element.ReadInt32Attribute(slot, value, true);
}

int32_t OwnIntOr(const CElement& element, AttributeId slot, int32_t fallback)
{
    int32_t value = fallback;
    // Relies on a failed read leaving value at the fallback.
    ReadOwnInt(element, slot, value);
    return value;
}

} // namespace

// ---- clocks ------------------------------------------------------------------

bool IsTimeContainer(const CElement& element)
{
    return element.IsA(KindBit::Scene) || element.IsA(KindBit::Component);
}

bool IsPaused(const CElement& element)
{
    // Presence alone counts, since 0 is a valid time to be paused at.
    return IsTimeContainer(element) && element.HasAttribute(Slot::TimeContext::pausetime, true);
}

void Play(CElement& element)
{
    int32_t paused = 0;
    if (!IsTimeContainer(element) || !ReadOwnInt(element, Slot::TimeContext::pausetime, paused))
        return;
    // Handing the frozen time over as a reset makes the clock resume where it stopped. Paused at
    // 400 and played at update time 1000, it stores offset -600 and returns 400; at 1016 it
    // returns 416.
    element.SetInt32Attribute(Slot::TimeContext::resettime, paused);
    element.RemoveAttribute(Slot::TimeContext::pausetime, -1);
}

void Pause(CElement& element)
{
    if (!IsTimeContainer(element) || IsPaused(element))
        return;
    int32_t frozen = 0;
    // A jump not yet taken up outranks the last computed time: GoToTime(500) followed at once by
    // Pause freezes at 500.
    if (ReadOwnInt(element, Slot::TimeContext::resettime, frozen))
        element.RemoveAttribute(Slot::TimeContext::resettime, -1);
    else
        frozen = OwnIntOr(element, Slot::TimeContext::time, 0);   // never updated: 0
    element.SetInt32Attribute(Slot::TimeContext::pausetime, frozen);
}

void GoToTime(CElement& element, int32_t time)
{
    if (!IsTimeContainer(element))
        return;
    element.SetInt32Attribute(IsPaused(element) ? Slot::TimeContext::pausetime : Slot::TimeContext::resettime, time);
}

void RestartTime(CElement& element)
{
    if (!IsTimeContainer(element))
        return;
    // Unlike GoToTime, this also ends a pause.
    element.SetInt32Attribute(Slot::TimeContext::resettime, 0);
    element.RemoveAttribute(Slot::TimeContext::pausetime, -1);
}

void InitTimeActive(CElement& element)
{
    if (!element.HasAttribute(Slot::Asset::timeactive, true))
        element.SetBoolAttribute(Slot::Asset::timeactive, true);
}

int32_t ComputeLocalTime(CElement& clock, int32_t updateTime)
{
    int32_t offset = 0;
    // timeoffset is read only until offset exists; from then on the stored offset drives the
    // clock.
    if (!ReadOwnInt(clock, Slot::TimeContext::offset, offset)) {
        offset = OwnIntOr(clock, Slot::Asset::timeoffset, 0);
        clock.SetInt32Attribute(Slot::TimeContext::offset, offset);
    }
    int32_t base = offset;
    bool pending = false;
    int32_t t = updateTime;
    int32_t value = 0;
    if (ReadOwnInt(clock, Slot::TimeContext::pausetime, value)) {
        base = value;
        // initialplaystate 1 becomes a pause at 0 and is then cleared, so it cannot pause the
        // clock again after Play.
        pending = true;
    } else if (OwnIntOr(clock, Slot::TimeContext::initialplaystate, 0) == 1) {
        clock.SetInt32Attribute(Slot::TimeContext::pausetime, 0);
        clock.SetInt32Attribute(Slot::TimeContext::initialplaystate, 0);
        t = 0;
    }
    const int32_t loop = OwnIntOr(clock, Slot::TimeContext::looptime, 0);
    const int32_t mode = OwnIntOr(clock, Slot::TimeContext::playmode, 1);
    int32_t loops = 1;
    bool pingPong = false;
    switch (mode) {
    case 1: loops = 0; pingPong = false; break;   // loop forever
    case 2: loops = 0; pingPong = true; break;    // forth and back forever
    case 3: loops = 2; pingPong = true; break;    // once forth, once back
    default: loops = 1; pingPong = false; break;  // once, holding the end
    }
    bool jumped = false;
    // Read after pausetime, so a jump wins over a pause, and removed so that it applies once.
    if (ReadOwnInt(clock, Slot::TimeContext::resettime, value)) {
        base = value;
        pending = true;
        jumped = true;
        clock.RemoveAttribute(Slot::TimeContext::resettime, -1);
    }
    // Subtracting t makes base + t below equal the requested time. Only a jump stores the result;
    // a pause is worked out anew from pausetime on each call.
    if (pending)
        base -= t;
    if (jumped)
        clock.SetInt32Attribute(Slot::TimeContext::offset, base);
    int32_t r = base + t;
    if (r < 0)
        return 0;
    if (loop <= 0)
        return r;
    const int32_t end = loops * loop;
    if (loops > 0 && r > end)
        r = end;
    // With loop 1000, r = 1300 gives q = 1 and m = 300, so 700 on the way back. Mode 3 stops at r
    // = 2000, which folds to 0, the start.
    if (pingPong) {
        const int32_t q = r / loop, m = r % loop;
        return (q & 1) ? loop - m : m;
    }
    // A finished single run must return loop, because r % loop would be 0 and show the start
    // again.
    return loops > 0 && r == end ? loop : r % loop;
}

// ---- the active list -------------------------------------------------------------

CSceneGraph::CSceneGraph(CElementHub* hub) : CElementGraph(hub)
{
    mActive.assign(kListStep, kNoElement);
}

void CSceneGraph::Append(ElementRef element)
{
    // Keeps one slot free behind the last element for the end mark that BuildRenderList writes.
    if (mActiveCount + 1 >= mActive.size())
        mActive.resize(mActive.size() + kListStep, kNoElement);
    mActive[mActiveCount++] = element;
}

void CSceneGraph::BuildRenderList()
{
    mActiveCount = 0;
    mActive[0] = kNoElement;
    CElement* root = GetHub()->Resolve(mRoot);
    // Leaves an empty, terminated list and touches no clock.
    if (!root || mUpdateTime == -1)
        return;
    Walk(*root, mUpdateTime);
    mActive[mActiveCount] = kNoElement;
}

void CSceneGraph::Walk(CElement& element, int32_t parentTime)
{
    int32_t ownTime = parentTime;
    if (IsTimeContainer(element)) {
        // Containers run from the global update time, not the parent's. This comes before the
        // active test, so an inactive container that is reached still gets its time updated.
        ownTime = ComputeLocalTime(element, mUpdateTime);
        element.SetInt32Attribute(Slot::TimeContext::time, ownTime);
    }
    bool active = true;
    if (element.IsA(KindBit::Element) && element.ReadBoolAttribute(Slot::Element::active, active, true) && !active)
        return;
    // Every element has "active"; only assets have a time window.
    if (element.IsA(KindBit::Asset)) {
        int32_t start = 0, duration = 0;
        const bool hasStart = ReadOwnInt(element, Slot::Asset::timeoffset, start);
        const bool hasDuration = ReadOwnInt(element, Slot::Asset::duration, duration);
        // The window is measured on the parent's clock and includes both ends: start 1000 with
        // duration 500 covers 1000 to 1500. No start means 0, and no duration means no end.
        const bool inside = !(hasStart && parentTime < start) && !(hasDuration && parentTime > start + duration);
        // A missing timeactive counts as inside, so the attribute is removed on entry and set to
        // false on exit.
        bool wasInside = true;
        element.ReadBoolAttribute(Slot::Asset::timeactive, wasInside, true);
        if (inside != wasInside) {
            if (inside) {
                element.RemoveAttribute(Slot::Asset::timeactive, -1);
                // The reset is taken up by the next build, as ownTime is already computed for this
                // one.
                RestartTime(element);
            } else {
                element.SetBoolAttribute(Slot::Asset::timeactive, false);
            }
            // The cached value is dropped on a change; after an entry, the end of this walk fills
            // it again.
            element.RemoveAttribute(Slot::Element::globalactive, 0);
        }
        if (!inside)
            return;
    }
    // Added before its children, so a parent precedes its descendants in the list.
    Append(element.GetElementID());
    for (CElement::ChildIterator child(element); child.Current(); child.Next())
        Walk(*child.Current(), ownTime);
    if (element.IsA(KindBit::Element) && !element.HasAttribute(Slot::Element::globalactive, true))
        CacheGActive(element);
}

} // namespace Kivra

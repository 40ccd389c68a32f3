// The destructible component's activation (in the simulation or out of it),
// the awake decision of active proxies, and the small operations through
// which scripts and gameplay change how one object is simulated.
#include "simulation/destruction/DMMComp.h"

#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include "DMMContact.h"
#include "DMMScene.h"

#include "engine/entity/RenAttribs.h"

#include <algorithm>

namespace Morvek {
namespace {

constexpr uint32_t kAttrDragFactor = 0x87B6887B;
constexpr uint32_t kRenOutOfPlay = 0x10 | 0x20 | 0x40;   // attached, hidden from play or suspended

// Names the kit's allocations after the phase for the length of one call.
class DMMAllocPhase {
public:
    // The kit's name pointer is swapped, not copied, so the string must outlive the scope. Since
    // the destructor puts the old one back, a nested phase or an early return leaves the outer
    // name in place. Without a manager both ends do nothing.
    explicit DMMAllocPhase(const char* phase)
    {
        if (gpDMMManager) {
            mPrevious = gpDMMManager->mAllocName;
            gpDMMManager->mAllocName = phase;
        }
    }
    ~DMMAllocPhase()
    {
        if (gpDMMManager)
            gpDMMManager->mAllocName = mPrevious;
    }
    DMMAllocPhase(const DMMAllocPhase&) = delete;
    DMMAllocPhase& operator=(const DMMAllocPhase&) = delete;

private:
    const char* mPrevious = nullptr;
};

bool DeactivatedInKit(const Pixelux::Object* object)
{
    return (object->GetObjectState() & Pixelux::kObjectDeactivated) != 0;
}

} // namespace

// Wakes the kit object first and touches the component's own flags, lists and spatial index only
// once the kit has agreed. Returns true at once when already active. Active proxies are refused
// because they wake through SetProxyAwake, and an object flagged as removed from the world is
// refused until that flag is cleared.
bool DMMComp::EnableObject()
{
    if (!mObject || HasFlags(kDMMRemovedFromWorld) || (IsProxyKind() && !HasFlags(kDMMStaticProxy)))
        return false;
    if (HasFlags(kDMMActivated))
        return true;
    DMMManager* manager = gpDMMManager;
    {
        const DMMAllocPhase phase("DMM:EnableObject");
        const bool heapMode = manager && manager->mActivationHeapMode;
        if (heapMode)
            manager->UseActivationHeap();
        // Only this call runs with the activation heap selected, and the plain heap is chosen
        // again before anything else is done.
        mObject->ClearObjectState(Pixelux::kObjectDeactivated);
        if (heapMode)
            manager->UsePlainHeap();
    }
    // The state is read back because the kit may leave the object deactivated. Nothing in the
    // component has changed yet, so there is nothing to undo.
    if (DeactivatedInKit(mObject))
        return false;
    if (HasFlags(kDMMStaticProxy)) {
        mFlags |= kDMMProxyAwake;
    } else {
        if (manager) {
            manager->mActiveBreakables.insertUnique(this);
            // Deactivated and woken again before the submit pass saw it: its
            // textures must not be released under it.
            manager->mDirtyBreakables.erase(this);
        }
        // SetDisabled does not touch the nodes of a deactivated object, so a change made while it
        // was out of the simulation reaches them here.
        ApplyAnchors();
        mFlags &= ~kDMMListedDirty;
        if (mWorldTets && !ActivateTetTexture()) {
            if (mRen)
                RenRemoveFromWorld(mRen);  // deactivates it again through OnRemovedFromWorld
            return false;
        }
        BuildTetProxies();
    }
    if (!HasFlags(kDMMActivated))
        DMMInsertIntoSpatialIndex(this);
    mFlags |= kDMMActivated | kDMMNewlyActive;
    // Freeze refuses a held object, so one that was gripped while inactive comes into the
    // simulation loose.
    Freeze();
    return HasFlags(kDMMActivated);
}

// Mirrors EnableObject: the kit is asked first, and its answer is read back before any list or
// flag changes. A false return means the object was not active or the kit kept it running, and the
// component is then as it was.
bool DMMComp::DisableObject()
{
    if (!HasFlags(kDMMActivated) || !mObject)
        return false;
    {
        const DMMAllocPhase phase("DMM:DisableObject");
        mObject->SetObjectState(Pixelux::kObjectDeactivated);
    }
    if (!DeactivatedInKit(mObject))
        return false;
    if (HasFlags(kDMMStaticProxy)) {
        mFlags &= ~kDMMProxyAwake;
    } else {
        if (gpDMMManager) {
            gpDMMManager->mActiveBreakables.erase(this);
            // Joins the dirty list as it leaves the active one; EnableObject takes it off again if
            // it wakes early.
            gpDMMManager->mDirtyBreakables.insertUnique(this);
        }
        mFlags &= ~kDMMNewlyActive;
        ReleaseTetProxies();
    }
    RemoveFromSpatialIndex();
    mFlags &= ~(kDMMActivated | kDMMClearedOnDeactivation);
    mFlags |= kDMMListedDirty;
    return true;
}

void DMMComp::OnRemovedFromWorld()
{
    // Set before anything else, so that EnableObject refuses from here on.
    mFlags |= kDMMRemovedFromWorld;
    if (IsProxyKind() && !HasFlags(kDMMStaticProxy)) {
        if (gpDMMManager)
            gpDMMManager->mActiveProxies.erase(this);
        // SetActiveTime lists a proxy only when its time was used up. Time left over here would
        // keep the next call from putting the proxy back on the list.
        mActiveTime = 0.0f;
        if (HasFlags(kDMMCharacterProxy))
            SetCharacterProxyAwake(false);
        else
            SetObjectProxyAwake(false);
        return;
    }
    DisableObject();
}

void DMMComp::SetActiveTime(float seconds)
{
    // Only the step from no time to some time lists the proxy. Going from 0 to 2 seconds inserts
    // it and marks it newly active; going from 2 to 5 just replaces the number.
    if (seconds > 0.0f && mActiveTime <= 0.0f) {
        if (gpDMMManager)
            gpDMMManager->mActiveProxies.insertUnique(this);
        mFlags |= kDMMNewlyActive;
    }
    mActiveTime = seconds;
}

// Decides each call whether an active proxy sleeps or wakes. While active time remains the sleep
// test is skipped and the proxy is kept awake; after that it must pass the test to stay awake. The
// shape is updated here only in the call that wakes the proxy.
void DMMComp::UpdateActiveCharacterProxy(float dt, void* scratch, uint32_t size)
{
    const bool character = HasFlags(kDMMCharacterProxy);
    if (mActiveTime > 0.0f) {
        // The time may end below zero: 0.01 less a step of 0.03 leaves -0.02. This call still
        // keeps the proxy awake, and the next one goes to the sleep test.
        mActiveTime -= dt;
    } else if (character || mFilterRefreshFrames == 0) {
        // The overlap bits may be spread over the two sort nodes, so they are joined first; the
        // proxy counts as overlapping only when the full set is there.
        const uint32_t overlap = (mSortNodes[0].flags | mSortNodes[1].flags) & kDMMSortOverlapBits;
        const Ren* ren = RenGetRecord(mRenID);
        const bool asleep = overlap != kDMMSortOverlapBits || HasFlags(kDMMDisabled) || !ren ||
                            !(ren->flags & kRenFlagInWorld) || (ren->flags & kRenOutOfPlay);
        if (asleep) {
            if (character)
                SetCharacterProxyAwake(false);
            else
                SetObjectProxyAwake(false);
            return;
        }
    }
    if (HasFlags(kDMMProxyAwake))
        return;
    if (character)
        SetCharacterProxyAwake(true);
    else
        SetObjectProxyAwake(true);
    if (HasFlags(kDMMProxyAwake))
        UpdateProxyShape(character ? dt : 0.0f, scratch, size);
}

// The character flag, not the function called, picks the branch, so both updates share one body.
void DMMComp::UpdateActiveObjectProxy(float dt, void* scratch, uint32_t size) { UpdateActiveCharacterProxy(dt, scratch, size); }

// Handles a contact between this proxy and a destructible object. The early returns come first
// because everything after them changes state: both sides may be enabled, a takeover may be
// requested, and the proxy may move to collision group 3 for a few frames.
void DMMComp::NoteProxyContact(const void* contact, int, float, RenID other, DMMComp* otherComp)
{
    const auto* record = static_cast<const Pixelux::CONTACT*>(contact);
    if (!record || !otherComp)
        return;
    auto lists = [](const DMMComp* comp, RenID a, RenID b) {
        return std::find(comp->mRenIDs.begin(), comp->mRenIDs.end(), a) != comp->mRenIDs.end() ||
               std::find(comp->mRenIDs.begin(), comp->mRenIDs.end(), b) != comp->mRenIDs.end();
    };
    // A contact is dropped when either component lists either of the two entities in its mRenIDs,
    // so things that belong together do not set each other off.
    if (lists(otherComp, mRenID, other) || lists(this, mRenID, other))
        return;
    // A node count that differs from the starting one means the object has already broken. The
    // touched tet's island then decides: a loose piece, neither anchored nor frozen, is ignored,
    // while a piece still fixed goes on to the steps below.
    if ((otherComp->mCollisionMask & 0x20) && otherComp->mObject && otherComp->mObject->GetNumNodes() != otherComp->mNodeCount) {
        const Pixelux::Tet* tet = record->tetA && record->tetA->GetObjectA() == otherComp->mObject ? record->tetA : record->tetB;
        const Pixelux::Island* island = tet ? tet->GetIsland() : nullptr;
        if (island && !(island->GetIslandState() & (Pixelux::kIslandAnchored | Pixelux::kIslandFrozen)))
            return;
    }
    for (DMMComp* comp : {this, otherComp})
        if (comp->mFlags2 & kDMM2DisabledUntilImpact) {
            comp->SetDisabled(false);
            comp->mFlags2 &= ~kDMM2DisabledUntilImpact;
        }
    if (mTakeoverFrames == 0 && ((mCollisionMask | otherComp->mCollisionMask) & 0x1) &&
        !((mCollisionMask | otherComp->mCollisionMask) & 0x20) && record->tetA && record->tetB) {
        const Pixelux::Vector& u = record->tetA->GetNode(0)->GetVel();
        const Pixelux::Vector& w = record->tetB->GetNode(1)->GetVel();
        const float dx = w.x - u.x, dy = w.y - u.y, dz = w.z - u.z;
        // Squares are compared to spare the root. A velocity difference of (6, 8, 0) gives exactly
        // 100 and asks for nothing; (6, 8, 1) gives 101 and requests the takeover.
        if (dx * dx + dy * dy + dz * dz > 10.0f * 10.0f)
            mFlags2 |= kDMM2TakeoverRequested;
    }
    // The cast turns a negative count into a huge one, so only 0 to 4 pass. The count is then set
    // to 5, which blocks another start until it has dropped again.
    if (uint32_t(mTakeoverFrames) <= 4 && !HasFlags(kDMMScriptKeyframed) && !(mFlags2 & kDMM2NoTakeover)) {
        SetCollisionGroup(3);
        mTakeoverFrames = 5;
        // While this count is not zero, an object proxy without active time skips the sleep test
        // in UpdateActiveCharacterProxy.
        mFilterRefreshFrames = 8;
    }
}

// Brings node anchors in line with the component: all anchored when disabled, by the bit record
// when there is one, otherwise none. The object's asleep state is set afterwards in all three
// cases, but an object without nodes returns before either.
void DMMComp::ApplyAnchors()
{
    if (!mObject || !mObject->BeginNodes())
        return;
    Pixelux::Node* first = mObject->BeginNodes();
    Pixelux::Node* last = mObject->EndNodes();
    if (HasFlags(kDMMDisabled)) {
        mObject->SetNodeStates(first, last, kDMMNodeAnchored);
    } else if (mAnchoredNodes) {
        // The record holds eight nodes a byte, lowest bit first: node 13 is bit 5 of byte 1.
        uint32_t i = 0;
        for (Pixelux::Node* n = first; n != last; ++n, ++i) {
            // Nodes past the allowance the record was made for have no bit.
            const bool anchored = i < mMaxNodes && (mAnchoredNodes[i / 8] >> (i % 8)) & 1u;
            if (anchored)
                n->SetNodeState(kDMMNodeAnchored);
            else
                n->ClearNodeState(kDMMNodeAnchored);
        }
    } else {
        mObject->ClearNodeStates(first, last, kDMMNodeAnchored);
    }
    if (HasFlags(kDMMWokenAtSetUp))
        mObject->ClearObjectState(Pixelux::kObjectAsleep);
    else
        mObject->SetObjectState(Pixelux::kObjectAsleep);
}

// Changes the record only; the node itself is released by the next ApplyAnchors. For node 13 the
// mask is 0xDF, which clears bit 5 of byte 1 and keeps its seven neighbours.
void DMMComp::ClearAnchoredNode(uint32_t node)
{
    if (mAnchoredNodes && node < mMaxNodes)
        mAnchoredNodes[node / 8] &= uint8_t(~(1u << (node % 8)));
}

void DMMComp::SetDisabled(bool disabled)
{
    if (disabled == HasFlags(kDMMDisabled))
        return;
    if (disabled)
        mFlags |= kDMMDisabled;
    else
        mFlags &= ~kDMMDisabled;
    // The flag has already changed by now, so an object that is deactivated picks it up from
    // EnableObject's ApplyAnchors.
    if (HasFlags(kDMMHandedOver | kDMMReactsToGrip) || !mObject || DeactivatedInKit(mObject))
        return;
    ApplyAnchors();
}

void DMMComp::SetCollisionGroup(int group)
{
    // Kept even when there is no kit object, for which the call below does nothing.
    mCollisionGroup = group;
    DMMApplyCollisionGroup(mObject, group);
}

void DMMApplyCollisionGroup(Pixelux::Object* object, int group)
{
    if (!object)
        return;
    object->SetGroupNumber(group);
    // Both masks are emptied first because the switch only adds bits. Going from group 3 to group
    // 4 would otherwise leave group bits 0x5 instead of 0x4. Group 2 adds none and so keeps both
    // ranges empty.
    object->ClearGroupBits(0x1f);
    object->ClearCollideBits(0x7f);
    switch (group) {
    case 1: object->SetCollideBits(0x1f); break;
    case 2: break;
    case 3: object->SetGroupBits(0x1), object->SetCollideBits(0x1f); break;
    case 4: object->SetGroupBits(0x4), object->SetCollideBits(0x2); break;
    default: object->SetGroupBits(0x2), object->SetCollideBits(0x20); break;
    }
}

// Acts only on a change, so repeated calls are harmless to the takeover state. The flag and the
// kit's deactivated state are switched together, and owesRefresh additionally marks a waking proxy
// as newly active.
void DMMComp::SetProxyAwake(bool awake, bool owesRefresh)
{
    if (awake == HasFlags(kDMMProxyAwake))
        return;
    if (awake) {
        mFlags |= kDMMProxyAwake;
        if (mObject)
            mObject->ClearObjectState(Pixelux::kObjectDeactivated);
        if (owesRefresh)
            mFlags |= kDMMNewlyActive;
        return;
    }
    mFlags &= ~kDMMProxyAwake;
    // A proxy that falls asleep during a takeover goes back to group 1 with its counters cleared,
    // so it does not wake in the takeover's group.
    if (mGroupRestoreTime != 0.0f || mTakeoverFrames != 0) {
        SetCollisionGroup(1);
        mGroupRestoreTime = 0.0f;
        mTakeoverFrames = 0;
    }
    if (mObject)
        mObject->SetObjectState(Pixelux::kObjectDeactivated);
}

void DMMComp::SetCharacterProxyAwake(bool awake) { SetProxyAwake(awake, true); }
void DMMComp::SetObjectProxyAwake(bool awake) { SetProxyAwake(awake, false); }

// Marks both the object and its nodes. A held object is refused, which is why the grip functions
// must clear kDMMHeld before they call this.
void DMMComp::Freeze()
{
    if (HasFlags(kDMMHeld) || !mObject)
        return;
    if (mObject->BeginNodes())
        mObject->SetNodeStates(mObject->BeginNodes(), mObject->EndNodes(), kDMMNodeFrozen);
    mObject->SetObjectState(kDMMObjectFrozen);
}

// Releases the nodes only; the object's own frozen state is the caller's to clear, as ThawOnImpact
// does. The full refresh is requested even without an object.
void DMMComp::Unfreeze()
{
    if (mObject && mObject->BeginNodes())
        mObject->ClearNodeStates(mObject->BeginNodes(), mObject->EndNodes(), kDMMNodeFrozen);
    mFlags |= kDMMFullRefresh;
}

// Activation freezes the object and every node; an impact that cleared the
// object's state alone would leave the nodes held, so nothing would move.
void DMMComp::ThawOnImpact()
{
    if (!mObject || !(mObject->GetObjectState() & kDMMObjectFrozen))
        return;
    mObject->ClearObjectState(kDMMObjectFrozen);
    Unfreeze();
}

void DMMComp::ThawForGrip()
{
    if (!HasFlags(kDMMActivated) || HasFlags(kDMMHandedOver | kDMMHeld))
        return;
    // Set before the object is looked at, so a Freeze is refused from now on even when there is no
    // kit object yet.
    mFlags |= kDMMHeld;
    if (!mObject)
        return;
    mObject->ClearObjectState(kDMMObjectFrozen);
    if (mObject->BeginNodes())
        mObject->ClearNodeStates(mObject->BeginNodes(), mObject->EndNodes(), kDMMNodeGripHeld);
}

void DMMComp::RefreezeAfterGrip()
{
    if (!HasFlags(kDMMActivated) || !HasFlags(kDMMHeld) || HasFlags(kDMMHandedOver))
        return;
    mFlags &= ~kDMMHeld;
    if (!mObject)
        return;
    if (mObject->BeginNodes())
        mObject->SetNodeStates(mObject->BeginNodes(), mObject->EndNodes(), kDMMNodeGripHeld);
    mObject->SetObjectState(kDMMObjectFrozen);
}

// An object out of the simulation has nothing to thaw, but it is held all
// the same: the grip's end lets it go and a freeze meanwhile is refused.
void DMMComp::EnterHeld()
{
    if (HasFlags(kDMMActivated))
        ThawForGrip();
    else if (!HasFlags(kDMMHandedOver))
        mFlags |= kDMMHeld;
}

void DMMComp::LeaveHeld()
{
    if (HasFlags(kDMMActivated) && HasFlags(kDMMHeld)) {
        RefreezeAfterGrip();
        // Must follow RefreezeAfterGrip, which clears kDMMHeld; called before it, Freeze would
        // return without doing anything.
        Freeze();
        return;
    }
    mFlags &= ~kDMMHeld;
}

// Gives the share of the spare nodes that breaking has used up. With 100 nodes at the start, room
// for 300 and 150 now, that is 50 * 100 / 200 = 25. Equal counts leave no spare nodes and would
// divide by zero, so they give 0.
int DMMComp::GetProgressPercent() const
{
    if (!mObject || IsProxyKind() || mNodeCount == mMaxNodes)
        return 0;
    // Signed 64-bit, so a count below the starting one goes negative instead of wrapping.
    const int64_t used = int64_t(mObject->GetNumNodes()) - int64_t(mNodeCount);
    return int(used * 100 / (int64_t(mMaxNodes) - int64_t(mNodeCount)));
}

void DMMComp::DragHitTets(const VintraMath::Vec4& direction, float magnitude)
{
    if (!mObject)
        return;
    Pixelux::Tet* tets = mObject->BeginTets();
    if (!tets)
        return;
    const float factor = (mRen ? RenRecordAttribGetFloat(mRen, kAttrDragFactor) : 0.0f) * 10000.0f;
    const Pixelux::Vector d{direction.x, direction.y, direction.z, 0.0f};
    for (const int index : mHitTets) {
        // The hit list is kept apart from the tet buffer, so each index is checked against the
        // present count before use.
        if (index < 0 || uint32_t(index) >= mObject->GetNumTets())
            continue;
        for (int corner = 0; corner < 4; ++corner)
            if (Pixelux::Node* node = tets[index].GetNode(corner))
                node->AddDragger(d, magnitude, factor);
    }
}

// A proxy's entity is simply destroyed later. A destructible one is flagged and taken out of the
// world at once, which runs its deactivation first.
void DMMComp::DestroyOwner()
{
    if (IsProxyKind()) {
        RenDestroyDeferred(mRenID);
        return;
    }
    mFlags2 |= kDMM2DestroyAfterRefresh;
    // The id is looked up again and compared with the kept pointer, so an mRen that no longer
    // matches its id is left alone.
    if (Ren* ren = RenGetRecord(mRenID); ren && ren == mRen)
        RenRemoveFromWorld(ren);
}

} // namespace Morvek

// The physical-behaviour character's records and light operations: the list
// of every character, the part table, the receivers and the drive counters.
#include "game/behaviours/BehaviorSklMgr.h"

#include <algorithm>

namespace {

// Created on first use, so a manager built during static initialisation already finds the list.
std::vector<BehaviorSklMgr*>& AllCharacters()
{
    static std::vector<BehaviorSklMgr*> all;
    return all;
}

void SetIdentity(ART::Matrix44& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = r == c ? 1.0f : 0.0f;
}

} // namespace

// Called by the destructor only while a body is still held; left null, nothing is released there.
void (*BehaviorSklMgr::releaseOnDestroy)(BehaviorSklMgr& manager) = nullptr;

BehaviorSklMgr::BehaviorSklMgr()
{
    SetIdentity(worldMatrix);
    SetIdentity(inverseWorldMatrix);
    AllCharacters().push_back(this);
}

BehaviorSklMgr::~BehaviorSklMgr()
{
    // A body kept past its manager would report to freed memory.
    if (body && releaseOnDestroy)
        releaseOnDestroy(*this);
    auto& all = AllCharacters();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::vector<BehaviorSklMgr*> const& BehaviorSklMgr::GetAll() { return AllCharacters(); }

// Duplicates are accepted. Lookups by bone or by entity return the first match, so a later part
// with the same bone is reached only by index.
void BehaviorSklMgr::AddPart(uint32_t boneCrc, MorvekPhysicsEntity_Base* entity)
{
    Part part;
    part.boneCrc = boneCrc;
    part.entity = entity;
    mParts.push_back(part);
}

MorvekPhysicsEntity_Base* BehaviorSklMgr::GetPartEntity(int i) const
{
    return i >= 0 && i < int(mParts.size()) ? mParts[size_t(i)].entity : nullptr;
}

// 0 stands for an index out of range, as it stands for an unknown entity in GetBoneCrcForEntity.
uint32_t BehaviorSklMgr::GetPartBoneCrc(int i) const
{
    return i >= 0 && i < int(mParts.size()) ? mParts[size_t(i)].boneCrc : 0;
}

MorvekPhysicsEntity_Base* BehaviorSklMgr::GetEntityForPart(uint32_t boneCrc) const
{
    for (Part const& part : mParts)
        if (part.boneCrc == boneCrc)
            return part.entity;
    return nullptr;
}

uint32_t BehaviorSklMgr::GetBoneCrcForEntity(MorvekPhysicsEntity_Base const* entity) const
{
    for (Part const& part : mParts)
        if (entity && part.entity == entity)
            return part.boneCrc;
    return 0;
}

// Without an active body, or for an index it does not know, the part counts as intact. Only a mark
// set by a caught limb makes this false.
bool BehaviorSklMgr::IsPartIntact(int i) const
{
    if (!active || !body || i < 0 || i >= int(body->partDeformed.size()))
        return true;
    return body->partDeformed[size_t(i)] == 0;
}

// A receiver is held once, so one event reaches it once and one removal is enough.
bool BehaviorSklMgr::AddFeedback(BehaviorFeedback* receiver)
{
    if (!receiver || std::find(mReceivers.begin(), mReceivers.end(), receiver) != mReceivers.end())
        return false;
    mReceivers.push_back(receiver);
    return true;
}

bool BehaviorSklMgr::RemoveFeedback(BehaviorFeedback* receiver)
{
    auto const it = std::find(mReceivers.begin(), mReceivers.end(), receiver);
    if (it == mReceivers.end())
        return false;
    mReceivers.erase(it);
    return true;
}

void BehaviorSklMgr::DeliverEvent(int index, BehaviorParams const& params, BehaviorContact const* contact)
{
    // A receiver may remove itself while it hears the event.
    std::vector<BehaviorFeedback*> const receivers = mReceivers;
    for (BehaviorFeedback* receiver : receivers)
        receiver->OnBehaviorEvent(index, params, contact);
}

// Called with a positive sign at a start and a negative one at a stop; the macro's flags must be
// the same both times for the counters to balance. The last two count behaviours that do not
// drive, so 0 means none running leaves position or rotation undriven.
void BehaviorSklMgr::CountIn(MacroBehavior const& macro, int sign)
{
    // A stop of what never started must not leave a counter below zero.
    auto const step = [sign](int32_t& counter) { counter = std::max(0, counter + sign); };
    if (macro.continuousBufferedData)
        step(continuousCount);
    if (!macro.drivesPosition)
        step(notDrivingPositionCount);
    if (!macro.drivesRotation)
        step(notDrivingRotationCount);
}

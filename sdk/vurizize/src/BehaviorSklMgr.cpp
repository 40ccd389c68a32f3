// Behaviour kit (stand-in): plain C++ records of behaviour characters.
#include "BehaviorSklMgr.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Keeps the register of living characters and, for each, its parts, event receivers and running
// behaviours. The function-local statics here are shared by all characters: free instances per
// body type, refused behaviour names, and whether a named behaviour drives position and rotation.
// InitBody must give a non-zero body type before StartBehavior can succeed. The first successful
// start takes one instance from the pool, and Deactivate or the destructor gives it back. Nothing
// here locks, so calls from several threads need their own ordering.
std::vector<BehaviorSklMgr*>& AllCharacters()
{
    static std::vector<BehaviorSklMgr*> all;
    return all;
}
std::map<uint32_t, int32_t>& Pools()
{
    static std::map<uint32_t, int32_t> pools;
    return pools;
}
std::set<uint32_t>& Refused()
{
    static std::set<uint32_t> refused;
    return refused;
}
std::map<uint32_t, std::pair<bool, bool>>& Drives()
{
    static std::map<uint32_t, std::pair<bool, bool>> drives;
    return drives;
}

} // namespace

BehaviorSklMgr::BehaviorSklMgr() { AllCharacters().push_back(this); }

BehaviorSklMgr::~BehaviorSklMgr()
{
    // Hands a held instance back to its pool; without this the pool would shrink by one for each
    // active character destroyed.
    Deactivate();
    auto& all = AllCharacters();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::vector<BehaviorSklMgr*> const& BehaviorSklMgr::GetAll() { return AllCharacters(); }

bool BehaviorSklMgr::InitBody(uint32_t bodyTypeCrc, const char*, void*, const void*, bool)
{
    mBodyType = bodyTypeCrc;
    // A zero type is still stored, and StartBehavior then refuses every name.
    return bodyTypeCrc != 0;
}

void BehaviorSklMgr::SetFreeInstances(uint32_t bodyTypeCrc, int32_t count) { Pools()[bodyTypeCrc] = count; }
int32_t BehaviorSklMgr::GetFreeInstances(uint32_t bodyTypeCrc)
{
    auto const it = Pools().find(bodyTypeCrc);
    return it != Pools().end() ? it->second : 0;
}
void BehaviorSklMgr::ClearPools()
{
    // Clears the refusals and drive settings as well as the counts, so after this every body type
    // has 0 free until SetFreeInstances is called again.
    Pools().clear();
    Refused().clear();
    Drives().clear();
}

void BehaviorSklMgr::AddPart(uint32_t descriptor, MorvekPhysicsEntity_Base* body)
{
    Part part;
    part.descriptor = descriptor;
    part.body = body;
    mParts.push_back(part);
}

MorvekPhysicsEntity_Base* BehaviorSklMgr::GetPartBody(int i) const
{
    return i >= 0 && i < int(mParts.size()) ? mParts[size_t(i)].body : nullptr;
}
uint32_t BehaviorSklMgr::GetPartDescriptor(int i) const
{
    return i >= 0 && i < int(mParts.size()) ? mParts[size_t(i)].descriptor : 0;
}
MorvekPhysicsEntity_Base* BehaviorSklMgr::FindPartBody(uint32_t descriptor) const
{
    // The first match wins when descriptors repeat. A null result can also mean that the part was
    // added with a null body.
    for (Part const& part : mParts)
        if (part.descriptor == descriptor)
            return part.body;
    return nullptr;
}
uint32_t BehaviorSklMgr::GetPartDescriptorOfBody(MorvekPhysicsEntity_Base const* body) const
{
    // The null test keeps a null argument from matching a part that has no body; it gives 0
    // instead.
    for (Part const& part : mParts)
        if (body && part.body == body)
            return part.descriptor;
    return 0;
}
bool BehaviorSklMgr::IsPartEnabled(int i) const { return i >= 0 && i < int(mParts.size()) && mParts[size_t(i)].enabled; }
void BehaviorSklMgr::SetPartEnabled(int i, bool on)
{
    if (i >= 0 && i < int(mParts.size()))
        mParts[size_t(i)].enabled = on;
}

void BehaviorSklMgr::AddFeedback(BehaviorFeedback* receiver)
{
    // Each receiver is held once, so adding it twice does not make it hear an event twice.
    if (receiver && std::find(mReceivers.begin(), mReceivers.end(), receiver) == mReceivers.end())
        mReceivers.push_back(receiver);
}
void BehaviorSklMgr::RemoveFeedback(BehaviorFeedback* receiver)
{
    mReceivers.erase(std::remove(mReceivers.begin(), mReceivers.end(), receiver), mReceivers.end());
}
void BehaviorSklMgr::DeliverEvent(int index, BehaviorData::ParameterOverrideData const& params,
                                  BehaviorContact const* contact)
{
    // A receiver may remove itself while it hears the event.
    std::vector<BehaviorFeedback*> const receivers = mReceivers;
    // A receiver added during this loop is not in the copy and first hears the next event.
    for (BehaviorFeedback* receiver : receivers)
        receiver->OnBehaviorEvent(index, params, contact);
}

// An active character already holds its instance, so it stays available even when the pool is at
// 0.
bool BehaviorSklMgr::IsBodyAvailable() const { return mActive || GetFreeInstances(mBodyType) > 0; }

bool BehaviorSklMgr::StartBehavior(uint32_t nameCrc, BehaviorData::ParameterOverrideData const* params,
                                   uint32_t owner, uint32_t group, uint32_t filter)
{
    if (Refused().count(nameCrc) || mBodyType == 0)
        return false;
    if (!mActive) {
        // A reference into the map, so the decrement below changes the shared count. An unknown
        // body type gets a new entry of 0 and is refused. With a count of 1, the first character
        // to start takes it to 0 and a second is turned away, while the first can still start more
        // behaviours.
        int32_t& free = Pools()[mBodyType];
        if (free <= 0)
            return false;
        --free;
        mActive = true;
    }
    Running running;
    running.nameCrc = nameCrc;
    if (params)
        running.params = *params;
    running.owner = owner;
    running.group = group;
    running.filter = filter;
    // A name runs at most once per character. Starting it again replaces the whole record in
    // place, keeping its position in the list; a null params then leaves default overrides, not
    // the earlier ones.
    auto const it = std::find_if(mRunning.begin(), mRunning.end(), [&](Running const& r) { return r.nameCrc == nameCrc; });
    if (it != mRunning.end())
        *it = running;
    else
        mRunning.push_back(running);
    return true;
}

bool BehaviorSklMgr::StopBehavior(uint32_t nameCrc)
{
    auto const it = std::find_if(mRunning.begin(), mRunning.end(), [&](Running const& r) { return r.nameCrc == nameCrc; });
    if (it == mRunning.end())
        return false;
    // Only the record goes: the character stays active and keeps its pool instance, even after the
    // last behaviour stops. Deactivate is what releases it.
    mRunning.erase(it);
    return true;
}

void BehaviorSklMgr::StopAllBehaviors() { mRunning.clear(); }

bool BehaviorSklMgr::Deactivate()
{
    mRunning.clear();
    // The instance is returned only once: a second call finds mActive false, leaves the count
    // alone and returns false.
    if (!mActive)
        return false;
    mActive = false;
    ++Pools()[mBodyType];
    return true;
}

BehaviorSklMgr::Running const* BehaviorSklMgr::FindRunning(uint32_t nameCrc) const
{
    for (Running const& r : mRunning)
        if (r.nameCrc == nameCrc)
            return &r;
    return nullptr;
}

void BehaviorSklMgr::RefuseBehavior(uint32_t nameCrc, bool refuse)
{
    if (refuse)
        Refused().insert(nameCrc);
    else
        Refused().erase(nameCrc);
}

void BehaviorSklMgr::SetDrives(uint32_t nameCrc, bool position, bool rotation) { Drives()[nameCrc] = {position, rotation}; }

int BehaviorSklMgr::CountNotDrivingPosition() const
{
    int n = 0;
    // A name without an entry in Drives counts as driving. With three running, one set to {false,
    // true} and two never set, this returns 1 and CountNotDrivingRotation returns 0.
    for (Running const& r : mRunning)
        if (auto const it = Drives().find(r.nameCrc); it != Drives().end() && !it->second.first)
            ++n;
    return n;
}

int BehaviorSklMgr::CountNotDrivingRotation() const
{
    int n = 0;
    for (Running const& r : mRunning)
        if (auto const it = Drives().find(r.nameCrc); it != Drives().end() && !it->second.second)
            ++n;
    return n;
}

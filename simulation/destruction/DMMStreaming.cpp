// Activation streaming: which destructible objects the kit simulates. In
// activation-heap mode the player's sectors wake the sector-bound objects
// and statics, and the distance to the player (or to what the player last
// gripped) trades at most one breakable in and one out a frame within a
// budget of 50 and the activation heap's free memory. Otherwise the load
// groups of the visible sectors decide, in a window of three groups.
#include "simulation/destruction/DMMManager.h"

#include "simulation/destruction/DMMServices.h"

#include "DMMObject.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/JOVHeap.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr int kMaxActiveBreakables = 50;
constexpr float kGripFocusTime = 2.5f;
constexpr float kFarSquared = 2500.0f;         // beyond 50 units nothing wakes, and an awake one is far
constexpr float kSwapMarginSquared = 20.0f;    // a trade must bring an object at least this much nearer
constexpr size_t kActivationReserve = 250000;  // kept free in the activation heap beside the object's own size
constexpr uint32_t kSectorObjectAsleep = 0x100;

// Gives 0 for a missing record or location. The load-group code takes 0 as belonging everywhere,
// while the player-sector test in StreamWithBudget takes it as no match unless mFewSectors is set.
uint64_t SectorsOf(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record && record->location ? record->location->sectors.sectors : 0;
}

uint64_t VisibleSectors()
{
    const auto hook = GetDMMServices().visibleSectors;
    return hook ? hook() : ~uint64_t(0);
}

// Under the heap's lock; unlimited without an activation heap.
size_t LargestFreeActivationBlock()
{
    JOVHeap* heap = DMMActivationHeap();
    if (!heap)
        return std::numeric_limits<size_t>::max();
    heap->Lock();
    const size_t free = heap->LargestFreeBlock();
    heap->Unlock();
    return free;
}

void CompactActivationHeap()
{
    if (JOVHeap* heap = DMMActivationHeap()) {
        heap->Lock();
        heap->Compact(false);
        heap->Unlock();
    }
}

// Zero inside the box; otherwise only the axes on which the point lies outside count. A point 3
// short on x and 4 short on y gives 25, to be compared with squared limits.
float BoxDistanceSq(const Vec4& p, const VintraMath::BoundingBox& box)
{
    const float dx = std::max({box.min.x - p.x, 0.0f, p.x - box.max.x});
    const float dy = std::max({box.min.y - p.y, 0.0f, p.y - box.max.y});
    const float dz = std::max({box.min.z - p.z, 0.0f, p.z - box.max.z});
    return dx * dx + dy * dy + dz * dz;
}

// The load groups of the sectors in the mask, one bit a group (modulo 32).
uint32_t LoadGroupsOf(uint64_t sectors)
{
    const SectorSystem& system = GetSectorSystem();
    uint32_t groups = 0;
    const size_t count = std::min<size_t>(system.sectors.size(), 64);
    for (size_t i = 0; i < count; ++i)
        if ((sectors >> i) & 1u) {
            const int32_t g = system.sectors[i].loadGroup;
            if (g >= 0)
                groups |= 1u << (uint32_t(g) & 31u);
        }
    return groups;
}

// Both ends are inclusive, and an empty range matches nothing. Sectors with a negative load group
// are in no range, even one that begins at -1.
bool HasGroupIn(uint64_t sectors, int first, int last)
{
    const SectorSystem& system = GetSectorSystem();
    const size_t count = std::min<size_t>(system.sectors.size(), 64);
    for (size_t i = 0; i < count; ++i)
        if ((sectors >> i) & 1u) {
            const int32_t g = system.sectors[i].loadGroup;
            if (g >= 0 && g >= first && g <= last)
                return true;
        }
    return false;
}

int PackMode() { return AssetCatalog::GetLoadGroupCount(AssetCatalog::State()); }

} // namespace

void DMMManager::UpdateStreaming()
{
    if (mActivationHeapMode)
        StreamWithBudget();
    else
        StreamByLoadGroup();
}

// Runs in three steps: a change of the player's sectors wakes or sleeps what is bound to them, a
// dirty flag rebuilds the active proxies, and one trade by distance follows. A failed wake in the
// first step clears allOk, which keeps the old mPlayerSectors so that the step repeats, and lets
// the trade put an object to sleep without the usual conditions.
void DMMManager::StreamWithBudget()
{
    const auto playerHook = GetDMMServices().playerRen;
    const RenID player = playerHook ? playerHook() : kNoRen;
    const LocationComp* playerLocation = player != kNoRen ? RenGetMatrix(player) : nullptr;
    if (!playerLocation) {
        // Nothing to stream around, but what is already awake (a breakable
        // a script woke) still lands on the scenery: every sector's static
        // object stands.
        for (uint32_t i = 0; mSectorObjects && i < mSectorObjectCount; ++i)
            if (mSectorObjects[i])
                mSectorObjects[i]->ClearObjectState(kSectorObjectAsleep);
        return;
    }
    const Vec4 focus(playerLocation->matrix.m[3][0], playerLocation->matrix.m[3][1], playerLocation->matrix.m[3][2], 1.0f);
    const auto gripHook = GetDMMServices().heldGripRen;
    const RenID gripped = gripHook ? gripHook() : kNoRen;
    const LocationComp* grippedLocation = gripped != kNoRen ? RenGetMatrix(gripped) : nullptr;
    bool useGrip = false;
    if (grippedLocation) {
        // The point outlives the grip: while the countdown lasts, distances are still measured
        // from the place where the object was last held.
        mGripPoint = Vec4(grippedLocation->matrix.m[3][0], grippedLocation->matrix.m[3][1],
                          grippedLocation->matrix.m[3][2], 1.0f);
        mGripHoldTime = kGripFocusTime;
        useGrip = true;
    } else {
        useGrip = mGripHoldTime > 0.0f;
    }
    if (useGrip)
        mGripHoldTime -= DMMFrameTime();

    const uint64_t sectors = playerLocation->sectors.sectors;
    if (!mFewSectorsKnown) {
        mFewSectorsKnown = true;
        // Decided once. While set, every mask counts as the player's sectors; it drops at the
        // first pass that ends with allOk, so with at most two sector objects everything
        // sector-bound is woken at the start.
        mFewSectors = mSectorObjectCount <= 2;
    }
    const auto inPlayerSectors = [&](uint64_t mask) { return mFewSectors || (mask & sectors) != 0; };

    bool allOk = true;
    if (sectors != mPlayerSectors || mFewSectors) {
        mStreamDirty = true;
        const uint64_t visible = VisibleSectors();
        for (uint32_t i = 0; i < mSectorObjectCount; ++i) {
            Pixelux::Object* object = mSectorObjects ? mSectorObjects[i] : nullptr;
            if (!object)
                continue;
            // The array index is the sector number. Sectors from 64 on have no bit in the mask,
            // and their objects are put to sleep.
            if (i < 64 && ((visible >> i) & 1u))
                object->ClearObjectState(kSectorObjectAsleep);
            else
                object->SetObjectState(kSectorObjectAsleep);
        }
        for (size_t i = 0; i < mStaticComps.size(); ++i) {
            DMMComp* comp = mStaticComps[i];
            if (inPlayerSectors(SectorsOf(comp->mRenID))) {
                // Room is checked first, and EnableObject stands left of the && so that one
                // failure does not stop the later objects from being tried.
                if (LargestFreeActivationBlock() < comp->mActivationSize)
                    allOk = false;
                else
                    allOk = comp->EnableObject() && allOk;
            } else {
                comp->DisableObject();
            }
        }
        for (size_t i = 0; i < mBreakableComps.size(); ++i) {
            DMMComp* comp = mBreakableComps[i];
            // This pass only wakes sector-bound breakables. One left behind by the player is put
            // to sleep later by the trade, when it is the farthest.
            if (comp->HasFlags(kDMMActivated) || !comp->HasFlags(kDMMSectorBound) ||
                comp->HasFlags(kDMMRemovedFromWorld) || (comp->mFlags2 & kDMM2ScriptActivated))
                continue;
            if (!inPlayerSectors(SectorsOf(comp->mRenID)))
                continue;
            if (LargestFreeActivationBlock() < comp->mActivationSize)
                allOk = false;
            else
                allOk = comp->EnableObject() && allOk;
        }
    }
    if (mStreamDirty) {
        const uint64_t visible = VisibleSectors();
        mActiveProxies.clear();
        for (size_t i = 0; i < mProxyComps.size(); ++i) {
            DMMComp* comp = mProxyComps[i];
            const Ren* record = RenGetRecord(comp->mRenID);
            const uint64_t mask = SectorsOf(comp->mRenID);
            // An object with no sector mask counts as visible. DMMCastSweptShape skips components
            // without kDMMInView, so the flag also decides which proxies a cast can hit.
            const bool inView = !comp->HasFlags(kDMMRemovedFromWorld) && record && (record->flags & kRenFlagInWorld) &&
                                !(record->flags & kRenFlagSuspended) && (mask == 0 || (mask & visible) != 0);
            comp->mFlags = inView ? (comp->mFlags | kDMMInView) : (comp->mFlags & ~kDMMInView);
            if (inView || mFewSectors)
                mActiveProxies.insert(comp);
        }
        mStreamDirty = false;
    }
    // After a failure the old mask stays stored, so the sector pass runs again next frame while
    // the player stays in the new sectors.
    if (allOk) {
        mPlayerSectors = sectors;
        mFewSectors = false;
    }

    // One trade a frame: the nearest sleeping breakable against the farthest awake one.
    int pinned = 0;
    DMMComp* nearest = nullptr;
    DMMComp* farthest = nullptr;
    float nearD = 1e30f, farD = -1e30f;
    for (size_t i = 0; i < mBreakableComps.size(); ++i) {
        DMMComp* comp = mBreakableComps[i];
        const bool active = comp->HasFlags(kDMMActivated);
        // Breakables woken by script are not traded here, and their number is taken off the count
        // held against the budget.
        if (comp->mFlags2 & kDMM2ScriptActivated) {
            pinned += active;
            continue;
        }
        float d = BoxDistanceSq(focus, comp->mWorldBox);
        if (useGrip)
            d = std::min(d, BoxDistanceSq(mGripPoint, comp->mWorldBox));
        if (active) {
            // A sector-bound breakable in the player's sectors cannot be traded out, however far
            // away it is.
            if (comp->HasFlags(kDMMSectorBound) && inPlayerSectors(SectorsOf(comp->mRenID)))
                continue;
            if (d > farD)
                farD = d, farthest = comp;
        } else {
            if (comp->HasFlags(kDMMSectorBound | kDMMRemovedFromWorld))
                continue;
            if (d < nearD)
                nearD = d, nearest = comp;
        }
    }
    // Without a sleeper to bring in, nothing is put to sleep either, not even an object beyond
    // kFarSquared.
    if (!nearest)
        return;
    const int active = int(mActiveBreakables.size()) - pinned;
    // Both this and active are read before the trade. With 50 awake the farthest goes to sleep
    // now, and the nearest can wake on a later frame, once the count is 49.
    const bool shortOfRoom = LargestFreeActivationBlock() < size_t(nearest->mActivationSize) + kActivationReserve;
    // The margin keeps two objects at nearly equal distances from changing places back and forth:
    // squared distances of 100 and 115 are left alone, 100 and 125 may trade.
    const bool worthSwapping = std::fabs(nearD - farD) > kSwapMarginSquared && farD > nearD;
    if (farthest &&
        (!allOk || (worthSwapping && (active > kMaxActiveBreakables - 1 || shortOfRoom || farD >= kFarSquared)))) {
        farthest->DisableObject();
        CompactActivationHeap();
    }
    if (active <= kMaxActiveBreakables - 1 && !shortOfRoom && allOk && nearD < kFarSquared)
        nearest->EnableObject();
}

// Keeps groups g - 1 to g + 1 awake around the lowest visible group g. mStreamGroup is the centre
// of the present window, and -1 means there is none yet.
void DMMManager::StreamByLoadGroup()
{
    const uint32_t visible = LoadGroupsOf(VisibleSectors());
    if (visible == 0) {
        if (mStreamGroup == -1) {
            EnableLoadGroups(-1, 1);
            mStreamGroup = 0;
        }
        return;
    }
    int g = 0;
    while (!((visible >> g) & 1u))
        ++g;
    if (g == mStreamGroup)
        return;
    if (mStreamGroup == -1) {
        EnableLoadGroups(g - 1, g + 1);
    } else {
        const int c = mStreamGroup, k = g - c;
        // Each case enables groups of the new window and disables those that leave it. From centre
        // 5 to 7 the window 4..6 becomes 6..8, so groups 4 and 5 are disabled; from 5 to 6 only
        // group 4 is.
        switch (k) {
        case 2: ShiftLoadGroups(c + 1, g + 1, c - 1, c); break;
        case -2: ShiftLoadGroups(g - 1, c - 1, c, c + 1); break;
        case 1: ShiftLoadGroups(c, g + 1, c - 1, c - 1); break;
        case -1: ShiftLoadGroups(g - 1, c, c + 1, c + 1); break;
        default: ShiftLoadGroups(g - 1, g + 1, c - 1, c + 1); break;   // a jump of more than two groups
        }
    }
    mStreamGroup = g;
}

int DMMManager::EnableLoadGroups(int first, int last)
{
    const int m = PackMode();
    // Clamping turns -1..1 into 0..1. With fewer than two load groups the range is ignored and
    // every breakable is enabled.
    const int lo = std::max(first, 0), hi = std::min(last, m - 1);
    if (hi < lo && m >= 2)
        return 0;
    int count = 0;
    for (size_t i = 0; i < mBreakableComps.size(); ++i) {
        DMMComp* comp = mBreakableComps[i];
        const uint64_t sectors = SectorsOf(comp->mRenID);
        if (m < 2 || sectors == 0 || HasGroupIn(sectors, lo, hi))
            count += comp->EnableObject();
    }
    return count;
}

int DMMManager::ShiftLoadGroups(int enableFirst, int enableLast, int disableFirst, int disableLast)
{
    const int m = PackMode();
    if (enableLast < enableFirst && disableLast < disableFirst && m >= 2)
        return 0;
    int count = 0;
    for (size_t i = 0; i < mBreakableComps.size(); ++i) {
        DMMComp* comp = mBreakableComps[i];
        const uint64_t sectors = SectorsOf(comp->mRenID);
        // Enabling is tested first, so an object whose sectors touch both ranges stays awake, and
        // one without sectors is never disabled here.
        if (sectors == 0 || HasGroupIn(sectors, enableFirst, enableLast))
            count += comp->EnableObject();
        else if (HasGroupIn(sectors, disableFirst, disableLast))
            count -= comp->DisableObject();
    }
    return count;
}

} // namespace Morvek

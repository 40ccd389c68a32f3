// Morvek::AbilityManager: the process-wide table of running abilities. An
// ability that lasts past the frame it starts in claims one of 250 timer
// slots; the manager calls the slot's update routine once per frame (at the
// end of the AI think pass) and once more when the slot ends, drains the
// ability's continuous vazid cost, starts its follow-up and holds the
// owner's flag attribute while it runs. The first AI manager makes it.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include <cstdint>

struct Ability;

namespace Morvek {

// (owner, the slot's ability, the slot's own data). It may start timers and
// end its own slot through the data's timer serial; the owner may be gone.
using AbilityTimerCallback = void (*)(RenID owner, AbilityAssetKey ability, AbilityData* data);

constexpr uint32_t kNoFlagAttribute = 0xFFFFFFFF;

// Attributes of an ability definition the slots read (by name CRC).
constexpr uint32_t kAbilityContinuousCostAttrib = 0xA5E0C99F;   // bool: the cost is per second while it runs
constexpr uint32_t kAbilityVurorCostAttrib = 0x451CBC34;        // float
constexpr uint32_t kAbilityRefuseCostAttrib = 0xF106EC5C;       // bool: refuse when the meter is below 0

struct AbilityTimer {
    AbilityTimer();   // owner 0, the empty key, a fresh timer and a fresh serial

    RenID owner = 0;
    AbilityAssetKey ability;
    float endTime = 0.0f;
    float startTime = 0.0f;
    float pausedAt = -1.0f;
    uint32_t flagAttribute = 0;            // kNoFlagAttribute: none
    AbilityTimerCallback update = nullptr;
    AbilityTimerCallback interrupt = nullptr;
    AbilityAssetKey followUp;
    bool untimed = false;                  // started with a negative duration: never expires
    AbilityData data;
    bool ending = false;                   // skipped by every search; removed at the next compaction
    uint32_t serial = 0;
};

class AbilityManager {
public:
    static constexpr int kMaxSlots = 250;

    AbilityManager();
    virtual ~AbilityManager();
    AbilityManager(const AbilityManager&) = delete;
    AbilityManager& operator=(const AbilityManager&) = delete;

    // The serial, or 0 when all 250 slots are in use (nothing changes then).
    // A negative duration never expires. The data is copied; null keeps the defaults.
    uint32_t StartTimer(RenID owner, AbilityAssetKey ability, uint32_t flagAttribute, AbilityTimerCallback update,
                        AbilityAssetKey followUp, float duration, const AbilityData* data,
                        AbilityTimerCallback interrupt);
    virtual void Update();   // one pass over the slots (owner gone, expiry, cost, callbacks)

    AbilityTimer* FindTimer(RenID owner, AbilityAssetKey ability, bool first);   // first or last live match
    AbilityTimer* FindTimerByCallback(RenID owner, AbilityTimerCallback update, bool first);
    AbilityTimer* FindTimerBySerial(uint32_t serial);
    float GetTimerElapsed(RenID owner, AbilityAssetKey ability);   // -1.0 without a live match
    float GetTimerElapsedBySerial(uint32_t serial);                // -1.0 without a live match
    // The same, also for a slot in its final call (which every search skips).
    float GetFinalCallElapsed(uint32_t serial);
    bool SetTimerDuration(RenID owner, AbilityAssetKey ability, float seconds);   // moves only the end

    // The final update call, then the slot ends: no follow-up, the flag attribute stays.
    void EndTimer(AbilityTimer* timer);
    void EndTimerBySerial(uint32_t serial);
    void EndTimers(RenID owner, AbilityAssetKey ability);
    // Forced stop of the Ren's slots and of its melee weapons' slots: the
    // interrupt callbacks only, no follow-up, flag attributes cleared.
    virtual void StopAbilitiesOfRen(RenID owner);
    void Clear() { mCount = 0; }   // no callbacks, no attributes

    // An execution with empty data, for callers that have none (the player's failure rules).
    virtual bool ExecuteAbility(RenID owner, const AbilityAssetKey& ability);

    int Count() const { return int(mCount); }    // slots in use, ending ones included until compaction
    int LiveCount() const;                       // slots in use and not ending
    AbilityTimer& Slot(int index) { return mSlots[index]; }

    static AbilityManager* Get() { return sInstance; }   // null until the first AI manager
    static void Set(AbilityManager* manager) { sInstance = manager; }

private:
    void StopOwnedSlots(RenID owner);
    void Compact();   // only outside a pass: slots never move under a running callback
    bool IsLive(int index) const { return !mSlots[index].ending; }

    alignas(16) AbilityTimer mSlots[kMaxSlots];
    uint32_t mCount = 0;
    int mPassDepth = 0;   // Update passes running (a callback may start another)

    static inline AbilityManager* sInstance = nullptr;
};

// Spends vazid energy from the Ren's character; true without one. With
// refuse set a meter below 0 refuses (a zero amount never is).
bool AbilitySpendVurorEnergy(RenID ren, float amount, bool refuseWhenEmpty);
// The owner's cost multipliers (push, lightning, then the general one) on a vazid cost.
void AbilityScaleCost(RenID ren, const Ability* definition, float* cost);

} // namespace Morvek

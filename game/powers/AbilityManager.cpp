/*
 * Keeps abilities that run over time in an array of slots and drives them through their callbacks.
 * Update charges continuous costs, calls the callbacks and ends slots whose time is up, whose
 * owner is gone or whose cost is unpaid; a follow-up ability goes back through ExecuteAbility.
 * Ending a slot only marks it, and Compact removes marked slots when no pass is running, so slot
 * pointers hold while callbacks run. The energy helpers at the end serve both Update and
 * ExecuteAbility.
 */
#include "game/powers/AbilityManager.h"
#include "engine/entity/RenDraws.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/RenAttribs.h"
#include "game/components/CharacterManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek {

namespace {

// One counter for the whole process: a serial names one use of one slot.
uint32_t gNextSerial = 0;

// Never hands out 0xFFFFFFFF, which marks a freed slot: after 0xFFFFFFFE the next serial is 0.
uint32_t TakeSerial()
{
    uint32_t serial = gNextSerial;
    if (serial == 0xFFFFFFFF)
        serial = 0;
    gNextSerial = serial + 1;
    return serial;
}

// An owner that still has a record but has left the world counts as gone as well.
bool OwnerGone(RenID owner)
{
    if (owner == 0)
        return true;
    const Ren* ren = RenGetRecord(owner);
    return ren == nullptr || (ren->flags & kRenFlagInWorld) == 0;
}

constexpr int kMaxWeaponsOfRen = 6;

} // namespace

AbilityTimer::AbilityTimer() : endTime(gEngineGameTime), startTime(gEngineGameTime), serial(TakeSerial()) {}

AbilityManager::AbilityManager() = default;

AbilityManager::~AbilityManager() { mCount = 0; }

// Slots are reused, so every field is written again here. Returns 0 and starts nothing when the
// slots are full. A negative duration makes the slot untimed, and Update then ignores its end
// time.
uint32_t AbilityManager::StartTimer(RenID owner, AbilityAssetKey ability, uint32_t flagAttribute,
                                    AbilityTimerCallback update, AbilityAssetKey followUp, float duration,
                                    const AbilityData* data, AbilityTimerCallback interrupt)
{
    if (mCount >= uint32_t(kMaxSlots))
        return 0;
    AbilityTimer& slot = mSlots[mCount++];
    slot.data.Initialize();
    slot.ending = false;
    slot.serial = TakeSerial();
    slot.owner = owner;
    slot.ability = ability;
    slot.flagAttribute = flagAttribute;
    slot.update = update;
    slot.interrupt = interrupt;
    slot.followUp = followUp;
    const float now = gEngineGameTime;
    slot.endTime = now + duration;
    slot.startTime = now;
    slot.pausedAt = -1.0f;
    slot.untimed = duration < 0.0f;
    if (data) {
        slot.data = *data;
        // The caller's data may come from another running use, so its progress is reset: phase 0
        // makes the next call a first call, and the serial lets the callback find its own slot.
        slot.data.chargeTime = 0.0f;
        slot.data.values[1] = 0.0f;
        slot.data.phase = 0;
        slot.data.timerSerial = int32_t(slot.serial);
    }
    return slot.serial;
}

// Fills each hole with the last slot and looks at the same index again, since the moved slot may
// be ending too. With A ending, B live and C ending, C moves to index 0, then B replaces it and
// the count is 1. The order of slots is not kept.
void AbilityManager::Compact()
{
    if (mPassDepth > 0)
        return;
    uint32_t i = 0;
    while (i < mCount) {
        if (!mSlots[i].ending) {
            ++i;
            continue;
        }
        mSlots[i].serial = 0xFFFFFFFF;
        --mCount;
        if (i != mCount)
            mSlots[i] = mSlots[mCount];
        mSlots[mCount].ending = false;
    }
}

void AbilityManager::Update()
{
    Compact();
    // While the depth is above zero Compact returns at once, so callbacks that stop abilities
    // cannot move the slot in use here.
    ++mPassDepth;
    const float now = gEngineGameTime;
    const float step = gEngineFrameTime;
    // The count is read again at every step: a slot started by a callback
    // runs in this pass. No slot moves until the pass ends.
    for (uint32_t i = 0; i < mCount; ++i) {
        AbilityTimer* slot = &mSlots[i];
        if (slot->ending)
            continue;
        const RenID owner = slot->owner;
        const RenDrawsScope ownDraws(owner);   // an AI's ability draws from the AI's stream
        const bool gone = OwnerGone(owner);
        // A pausedAt of zero or more holds off expiry, even past the end time.
        const bool expired = !slot->untimed && now >= slot->endTime && slot->pausedAt < 0.0f;
        bool unpaid = false;
        const Ability* def = nullptr;
        const AutoLockAbilityKeyDef lock(slot->ability, &def);
        if (def && Def::AttribMapGetBool(def->mAbilityAttribs, kAbilityContinuousCostAttrib)) {
            float cost = Def::AttribMapGetFloat(def->mAbilityAttribs, kAbilityVurorCostAttrib);
            AbilityScaleCost(owner, def, &cost);
            const bool refuse = Def::AttribMapGetBool(def->mAbilityAttribs, kAbilityRefuseCostAttrib);
            // The continuous cost is a rate: a cost of 30 with a frame time of 0.02 charges 0.6 in
            // this pass.
            unpaid = !AbilitySpendVurorEnergy(owner, cost * step, refuse);
        }
        if (slot->flagAttribute != kNoFlagAttribute)
            RenAttribSetBoolean(owner, slot->flagAttribute, true);
        if (!(gone || expired || unpaid)) {
            if (slot->update)
                slot->update(owner, slot->ability, &slot->data);
            // Phase runs from 0 at the first call to 1 and then 2 at the last. Only 0 is advanced,
            // so a slot that ended itself during the call keeps its 2.
            if (slot->data.phase == 0)
                slot->data.phase = 1;
            continue;
        }
        const AbilityAssetKey ability = slot->ability;
        // Marked before its calls, so that a callback ending its own slot
        // by serial finds nothing and the slot gets one final call.
        slot->ending = true;
        // A slot that ends in its first pass (a zero duration) still gets
        // its first call before the final one.
        if (slot->data.phase == 0 && slot->update)
            slot->update(owner, ability, &slot->data);
        if (!(slot->followUp == AbilityAssetKey())) {
            AbilityData chained;
            // The follow-up learns through the charge time how long this slot ran. It starts
            // before the final call, whichever of the three causes ended the slot.
            chained.chargeTime = now - slot->startTime;
            Morvek::ExecuteAbility(owner, slot->followUp, &chained);
        }
        slot->data.phase = 2;
        if (slot->update)
            slot->update(owner, ability, &slot->data);
        if (slot->flagAttribute != kNoFlagAttribute)
            RenAttribSetBoolean(owner, slot->flagAttribute, false);
    }
    --mPassDepth;
    Compact();
}

// Gives the match with the lowest index, or the highest when first is false. Compact moves slots,
// so neither is sure to be the oldest or newest. Ending slots are skipped.
AbilityTimer* AbilityManager::FindTimer(RenID owner, AbilityAssetKey ability, bool first)
{
    AbilityTimer* found = nullptr;
    for (uint32_t i = 0; i < mCount; ++i) {
        AbilityTimer& slot = mSlots[i];
        if (slot.ending || slot.owner != owner || !(slot.ability == ability))
            continue;
        if (first)
            return &slot;
        found = &slot;
    }
    return found;
}

AbilityTimer* AbilityManager::FindTimerByCallback(RenID owner, AbilityTimerCallback update, bool first)
{
    AbilityTimer* found = nullptr;
    for (uint32_t i = 0; i < mCount; ++i) {
        AbilityTimer& slot = mSlots[i];
        if (slot.ending || slot.owner != owner || slot.update != update)
            continue;
        if (first)
            return &slot;
        found = &slot;
    }
    return found;
}

AbilityTimer* AbilityManager::FindTimerBySerial(uint32_t serial)
{
    for (uint32_t i = 0; i < mCount; ++i)
        if (!mSlots[i].ending && mSlots[i].serial == serial)
            return &mSlots[i];
    return nullptr;
}

float AbilityManager::GetTimerElapsed(RenID owner, AbilityAssetKey ability)
{
    const AbilityTimer* slot = FindTimer(owner, ability, true);
    return slot ? gEngineGameTime - slot->startTime : -1.0f;
}

float AbilityManager::GetTimerElapsedBySerial(uint32_t serial)
{
    const AbilityTimer* slot = FindTimerBySerial(serial);
    return slot ? gEngineGameTime - slot->startTime : -1.0f;
}

// Unlike FindTimerBySerial this also sees ending slots, so a callback can still ask for its
// running time during its final call. The result is -1 when the serial is not found.
float AbilityManager::GetFinalCallElapsed(uint32_t serial)
{
    for (uint32_t i = 0; i < mCount; ++i)
        if (mSlots[i].serial == serial && serial != 0xFFFFFFFF)
            return gEngineGameTime - mSlots[i].startTime;
    return -1.0f;
}

bool AbilityManager::SetTimerDuration(RenID owner, AbilityAssetKey ability, float seconds)
{
    AbilityTimer* slot = FindTimer(owner, ability, true);
    if (!slot)
        return false;
    // The new time counts from now and not from the start, and a pause is lifted.
    slot->endTime = gEngineGameTime + seconds;
    slot->pausedAt = -1.0f;
    return true;
}

void AbilityManager::EndTimer(AbilityTimer* timer)
{
    if (!timer || timer->ending)
        return;
    // Marked before the callback, so a callback that ends its own slot again returns at the test
    // above.
    timer->ending = true;
    if (timer->update) {
        timer->data.phase = 2;
        timer->update(timer->owner, timer->ability, &timer->data);
    }
}

void AbilityManager::EndTimerBySerial(uint32_t serial) { EndTimer(FindTimerBySerial(serial)); }

void AbilityManager::EndTimers(RenID owner, AbilityAssetKey ability)
{
    // The loop finishes because EndTimer marks each slot and FindTimer skips marked ones.
    while (AbilityTimer* slot = FindTimer(owner, ability, true))
        EndTimer(slot);
}

// Calls the interrupt callback in place of the update and runs no follow-up. During an Update pass
// the slots are only marked, and the pass compacts them when it ends.
void AbilityManager::StopOwnedSlots(RenID owner)
{
    for (uint32_t i = 0; i < mCount; ++i) {
        AbilityTimer& slot = mSlots[i];
        if (slot.ending || slot.owner != owner)
            continue;
        slot.ending = true;
        slot.data.phase = 2;
        if (slot.interrupt)
            slot.interrupt(slot.owner, slot.ability, &slot.data);
        if (slot.flagAttribute != kNoFlagAttribute)
            RenAttribSetBoolean(slot.owner, slot.flagAttribute, false);
    }
    Compact();
}

void AbilityManager::StopAbilitiesOfRen(RenID owner)
{
    StopOwnedSlots(owner);
    if (!gpMeleeWeaponManager)
        return;
    MeleeWeaponComp* weapons[kMaxWeaponsOfRen] = {};
    const int count = gpMeleeWeaponManager->GetMeleeWeapons(owner, weapons, kMaxWeaponsOfRen);
    // The count is capped as well, so a larger answer cannot read past the array.
    for (int i = 0; i < count && i < kMaxWeaponsOfRen; ++i)
        if (weapons[i])
            StopOwnedSlots(weapons[i]->weapon);
}

bool AbilityManager::ExecuteAbility(RenID owner, const AbilityAssetKey& ability)
{
    AbilityData data;
    return Morvek::ExecuteAbility(owner, ability, &data);
}

int AbilityManager::LiveCount() const
{
    int live = 0;
    for (uint32_t i = 0; i < mCount; ++i)
        live += mSlots[i].ending ? 0 : 1;
    return live;
}

bool AbilitySpendVurorEnergy(RenID ren, float amount, bool refuseWhenEmpty)
{
    CharacterComp* character = FindCharacterComp(ren);
    // A Ren without a CharacterComp pays nothing and is never refused.
    return character == nullptr || character->ConsumeEnergy(amount, refuseWhenEmpty);
}

// Applies the push or lightning multiplier first and the talent multiplier on its result. Without
// a CharacterComp the cost stays as it is; without a definition only the talent counts.
void AbilityScaleCost(RenID ren, const Ability* definition, float* cost)
{
    const CharacterComp* character = FindCharacterComp(ren);
    if (character == nullptr || cost == nullptr)
        return;
    const int32_t func = definition ? definition->mExecution.funcAbility : ABILITYFUNC_NONE;
    if (func == ABILITYFUNC_VUROR_PUSH)
        *cost = character->ApplyPowerMultiplier(kPushManaCost, *cost);
    else if (func == ABILITYFUNC_VUROR_LIGHTNING_FIRE_ARC || func == ABILITYFUNC_VUROR_LIGHTNING_FIRE_CHANNEL)
        *cost = character->ApplyPowerMultiplier(kLightningManaCost, *cost);
    *cost = character->ApplyTalentMultiplier(kTalentReducedEnergyCost, *cost);
}

} // namespace Morvek

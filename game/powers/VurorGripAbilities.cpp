// The grip power's ability side: the starts that focus on a target, lift it
// (alone or with a group of nearby objects), throw, impale, drop, push and
// choke it, and the AI's timed grip throws of objects and opponents. The
// holding itself is the user's VurorGripComp.
#include "game/powers/VurorPowerStarts.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerHelpers.h"
#include "game/schemas/CampaignSchema.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Morvek {

namespace {

using VurorPower::InSet;
using VurorPower::OutSet;
using VurorPower::WriteIn;

// The gap between 1.0f and the next float, used below as the limit under which a length or a focus
// time counts as zero.
constexpr float kGripEpsilon = 1.1920929e-7f;
// Pi divided by 180; it turns the one throw tunable that is stored in degrees into radians.
constexpr float kGripDegToRad = 0.017453292f;

// Grip tunables of the ability definitions, by name CRC.
constexpr uint32_t kLiftHeightAttrib = 0x7132597F;
constexpr uint32_t kLiftTimeAttrib = 0x38ACB457;
constexpr uint32_t kLiftPullAttrib = 0x59FF5D3D;
constexpr uint32_t kLiftByDistanceAttrib = 0xDCAFEDD2;
constexpr uint32_t kLiftReachAttrib = 0x544C95CD;
constexpr uint32_t kLiftFarHeightAttrib = 0xFDBD16CB;
constexpr uint32_t kLiftNearHeightAttrib = 0xC1B02992;
constexpr uint32_t kLinkedNameAttrib = 0xF4FD52BE;
constexpr uint32_t kLinkedGroupAttrib = 0x7DABF092;
constexpr uint32_t kAllowsSecondaryAttrib = 0xAD93B6F0;
constexpr uint32_t kSlotExtraAAttrib = 0x9CEAC721;
constexpr uint32_t kSlotExtraBAttrib = 0x6442FE59;
// The order matters, as ReadGripThrowParams picks these by index: speed, longest flight, guidance
// time, then two plain values, the last of them in degrees.
constexpr uint32_t kThrowAttribs[5] = {0x8666E825, 0x30793A60, 0xBF1ADD9C, 0x58313DD9, 0x35E2CA6E};
// AbilityGripChokeStart reads these by index: least damage, most damage, crush, crush growth, the
// victim's energy drain and the owner's energy gain. Moving an entry moves its value into another
// slot field.
constexpr uint32_t kChokeAttribs[6] = {0xDE922BE0, 0xDF9EB154, 0xA31B875E, 0xAF035459, 0x41684CE3, 0x3733C74F};
constexpr uint32_t kGripDurationAttrib = 0x26AE1494;   // the choke's length, the AI throws' timers
constexpr uint32_t kPushExtraDistanceAttrib = 0x4B0440EC;
constexpr uint32_t kPushSpeedAttrib = 0x43583478;
constexpr uint32_t kHoldTimeAttrib = 0x9EC2BFA8;
constexpr uint32_t kSteerPeriodAttrib = 0x22EA6256;
constexpr uint32_t kLinkedThrowChanceAttrib = 0x85D2E42D;
constexpr uint32_t kSidewaysThrowAttrib = 0xE1A25C46;
constexpr uint32_t kThrowLightestAttrib = 0xB46E40C1;
constexpr uint32_t kThrowHeaviestAttrib = 0xB562DA75;
// Ren attributes of a candidate for the group.
constexpr uint32_t kCandidateTypeAttrib = 0x4BCCFBD7;   // 13 keeps it out
// Indices for RenGetStat, which returns a float. Any value other than 0 in this one keeps a Ren
// from being focused on or joining a group.
constexpr int kStatDead = 0;
// 1, 2 and 3 choose the low, medium and high focus times of the game preferences; any other value
// gives no focus time.
constexpr int kStatFocusClass = 43;
// A percentage: 100 leaves the translate tunables as authored, 50 halves them.
constexpr int kStatStrengthPercent = 7;
// Weight classes are compared as ordered numbers in SelectGroup, so a new class has to fit in by
// heaviness. This lowest one does not use up the group's limit on significant objects.
constexpr int kWeightInsignificant = 1;
constexpr int kWeightUnmovable = 6;
// The most components one radius gather is asked for, before the group's own filters and limits
// cut the list down.
constexpr int kGroupGatherMax = 256;

float GripFloat(const Ability* def, uint32_t crc) { return VurorPower::Float(def, crc); }
float GripFloat(const Ability* def, const char* name) { return VurorPower::Float(def, NameCrc(name)); }
bool GripBool(const Ability* def, uint32_t crc) { return VurorPower::Bool(def, crc); }

// The validity test comes first, so a caller has only a null pointer to check for.
Ren* LiveRecord(RenID ren) { return RenIsValid(ren) ? RenGetRecord(ren) : nullptr; }
bool InWorld(RenID ren)
{
    const Ren* r = LiveRecord(ren);
    return r && (r->flags & kRenFlagInWorld);
}

// How the AI's grip throws tell the move set the grip is over.
void MarkGripAttackOver(RenID user)
{
    // The object throw raises both signals wherever it is refused or finished. The opponent throw
    // does so only in its start; its update ends by raising just the first.
    WriteIn(user, kIn_GripAtkReleased, true);
    WriteIn(user, kIn_GripAtkThrowDown, true);
}

// The ability the definition links by an entry name and a group key, pinned by the caller.
AbilityAssetKey LinkedGripAbility(const Ability* def)
{
    // A null definition gives back the empty key. The throw and the push then test the linked
    // definition they locked and fall back on their own when it is null.
    AbilityAssetKey out;
    if (!def)
        return out;
    const char* name = Def::AttribMapGetString(def->mAbilityAttribs, kLinkedNameAttrib);
    AbilityRef::SetInGroup(out, uint32_t(Def::AttribMapGetInt(def->mAbilityAttribs, kLinkedGroupAttrib)), name);
    return out;
}

void SendGripScriptMessage(const char* name, RenID user, RenID target) { MorvekLua::SendMsg(name, user, target, 0.0f); }

// The translate and hold records of a slot, scaled by the lifted Ren's strength.
void ReadTranslateAndHold(const Ability* def, RenID lifted, VurorGripParams& s)
{
    s.gravitateOffset = GripFloat(def, "ability_translate_gravitate_offset");
    s.translateVuror = GripFloat(def, "ability_translate_havok_vuror");
    s.translateCounterVurorScaler = GripFloat(def, "ability_translate_magic_havok_counter_vuror_scaler");
    s.translateLinearDamping = GripFloat(def, "ability_translate_havok_linear_damping");
    s.translateAngularDamping = GripFloat(def, "ability_translate_havok_angular_damping");
    s.translateMaxAngularVelocity = GripFloat(def, "ability_translate_havok_max_angular_velocity");
    s.translateMaxLinearVelocity = GripFloat(def, "ability_translate_havok_max_linear_velocity");
    // Only the translate strength and the two translate speed limits are scaled. With a stat of
    // 50, a linear limit of 12 becomes 6, while the damping and all the hold values stay as
    // authored.
    const float strength = RenGetStat(lifted, kStatStrengthPercent) / 100.0f;
    s.translateVuror *= strength;
    s.translateMaxLinearVelocity *= strength;
    s.translateMaxAngularVelocity *= strength;
    s.holdLinearDamping = GripFloat(def, "ability_hold_havok_linear_damping");
    s.holdAngularDamping = GripFloat(def, "ability_hold_havok_angular_damping");
    s.holdMaxLinearVelocity = GripFloat(def, "ability_hold_havok_max_linear_velocity");
    s.holdMaxAngularVelocity = GripFloat(def, "ability_hold_havok_max_angular_velocity");
}

// The nine values go to StartGrip in this order, so the indices are a contract with it. Index 0 is
// the height, which AbilityGripLiftStart still changes before passing the array on.
void ReadLiftRecord(const Ability* def, float out[9])
{
    out[0] = GripFloat(def, kLiftHeightAttrib);
    out[1] = GripFloat(def, kLiftTimeAttrib);
    out[2] = GripFloat(def, kLiftPullAttrib);
    out[3] = GripFloat(def, "ability_lift_havok_vuror");
    out[4] = GripFloat(def, "ability_lift_magic_havok_counter_vuror_scaler");
    out[5] = GripFloat(def, "ability_lift_havok_linear_damping");
    out[6] = GripFloat(def, "ability_lift_havok_angular_damping");
    out[7] = GripFloat(def, "ability_lift_havok_max_linear_velocity");
    out[8] = GripFloat(def, "ability_lift_havok_max_angular_velocity");
}

int CharacterGripRank(RenID ren)
{
    // Rank 0 for a Ren without a CharacterComp, which rules out a group lift, since that asks for
    // a rank above 1.
    const CharacterComp* character = FindCharacterComp(ren);
    return character ? character->GetVurorGripRank() : 0;
}

// Step 7 of the lift: nearby objects lifted beside the target, linked to its slot.
void SelectGroup(VurorGripComp& grip, RenID user, RenID target, int targetSlot, int rank, const Ability* def)
{
    // Every rank other than 2 reads the rank3 tunables; the caller lets only ranks above 1
    // through.
    const char* tier = rank == 2 ? "rank2" : "rank3";
    char name[96];
    std::snprintf(name, sizeof name, "ability_vurorgrip_%s_group_selection_radius", tier);
    const float radius = GripFloat(def, name);
    std::snprintf(name, sizeof name, "ability_vurorgrip_%s_group_max_objects", tier);
    const int maxObjects = int(GripFloat(def, name));
    // The name is hashed exactly as spelled, so changing its spelling here alone would look up a
    // different attribute.
    std::snprintf(name, sizeof name, "ability_vurorgrip_%s_group_max_signifcant_objects", tier);
    const int maxSignificant = int(GripFloat(def, name));
    // The target's body is needed for more than its presence: its bounding radius sets how far
    // from it each group member hangs.
    const PhysicsComp* targetBody = PhysicsOf(target);
    if (!gpPhysicsManager || !targetBody)
        return;
    // One buffer serves every call, so nothing inside the loop may lead back into this function
    // while its results are still being read.
    static CompsInRadius<PhysicsComp> found;
    const VintraMath::Vec4 centre = VurorPower::Position(target);
    const int count = gpPhysicsManager->GatherCompsInRadius(centre, radius, nullptr, found, kGroupGatherMax, false);
    static const uint32_t kWeight = NameCrc("weight_description");
    static const uint32_t kCanBeSecondary = NameCrc("ability_lift_can_be_secondary_object");
    const int targetWeight = RenAttribGetInt(target, kWeight);
    int taken = 0, significant = 0;
    // The target counts towards the limit, hence the minus one: a limit of 4 takes at most three
    // more objects, and a limit of 1 takes none.
    for (int i = 0; i < count && taken < maxObjects - 1; ++i) {
        const PhysicsComp* candidate = found.comps[i];
        const RenID ren = candidate ? candidate->renID : 0;
        // The null test has to stay ahead of the calls on the candidate. The target and the user
        // lie inside the radius themselves and must not be linked to the target's slot.
        if (!candidate || ren == target || ren == user || !InWorld(ren) || !candidate->IsCharacterOrAllDynamic() ||
            candidate->FirstBody() == nullptr)
            continue;
        // An object has to opt in through its attribute; one without a true value there is passed
        // over, however near it is.
        if (!RenAttribGetBoolean(ren, kCanBeSecondary) || RenGetStat(ren, kStatDead) != 0.0f ||
            RenAttribGetInt(ren, kCandidateTypeAttrib) == 13)
            continue;
        const int weight = RenAttribGetInt(ren, kWeight);
        const bool insignificant = weight == kWeightInsignificant;
        // Nothing heavier than the target joins it. With a target of weight 3 and room for one
        // significant object, weight 1 passes without using that room, the first weight 2 passes,
        // a second is refused, and so is a weight 4.
        if (weight == kWeightUnmovable || (!insignificant && significant >= maxSignificant) || weight > targetWeight)
            continue;
        const VintraMath::Vec4 from = VurorPower::Position(ren);
        float along[3];
        VintraMath::Vec3Sub(along, centre, from);
        const float distance = VintraMath::Vec3Mag(along);
        // The distance divides the offset below, so a candidate standing exactly at the target's
        // position is skipped.
        if (distance <= kGripEpsilon)
            continue;
        // Without a slot the search ends instead of trying the next candidate. The members already
        // linked stay in the group.
        const int slot = grip.FindOrAllocateSlot(ren, false);
        if (slot < 0)
            break;
        // The minus sign turns the candidate-to-target direction round, so each object hangs on
        // the side it came from. With radii 1.0 and 0.5 and a draw of 0.4 the length is -1.6; a
        // candidate lying along +x then gets the offset (1.6, 0, 0). The draw adds a gap of up to
        // a quarter unit.
        const float length = -(candidate->GetBoundingRadius() + targetBody->GetBoundingRadius() + 0.25f * VintraMath::RandomFloat());
        float offset[3];
        for (int k = 0; k < 3; ++k)
            offset[k] = along[k] / distance * length;
        // The member's records are filled in here because the lift fills in only the target's
        // slot. They are scaled by the member's own strength stat, not by the target's.
        grip.LinkSlots(targetSlot, slot, offset);
        ReadTranslateAndHold(def, ren, *grip.Slot(slot));
        ++taken;
        if (!insignificant)
            ++significant;
    }
}

// The held slot of the user's grip, -1 when it holds nothing.
int ActiveSlot(const VurorGripComp* grip)
{
    // A nonzero Ren is enough to count as active; whether it is still valid is not tested here.
    // Callers that need a live one check it themselves.
    return grip && VurorGripComp::IsSlotIndex(grip->currentSlot) && grip->slots[grip->currentSlot].ren != 0
               ? grip->currentSlot
               : -1;
}

// The active slot still lifts, holds, moves or chokes a live Ren other than
// the one asked for. A second lift would take a slot beside it and make that
// the active one, leaving the first held up with nothing left to steer,
// throw or drop it.
bool HoldsAnother(const VurorGripComp* grip, RenID target)
{
    const int slot = ActiveSlot(grip);
    if (slot < 0)
        return false;
    const VurorGripParams& held = grip->slots[slot];
    // The range test relies on the order of the state enum, so a new state put between kLiftStart
    // and kChoking also blocks a second lift. A held Ren that is no longer valid does not block
    // one.
    return held.ren != target && RenIsValid(held.ren) && held.state >= VurorGripParams::kLiftStart &&
           held.state <= VurorGripParams::kChoking;
}

// The AI is holding: its active slot holds a Ren past claiming it, or carries the let-go mark.
bool AIHolding(const VurorGripComp* grip)
{
    const int slot = ActiveSlot(grip);
    // ActiveSlot reports -1 for a slot whose Ren is 0, yet a slot marked let go still counts as
    // holding, so the current slot is looked at once more.
    if (slot < 0)
        return grip && VurorGripComp::IsSlotIndex(grip->currentSlot) && grip->slots[grip->currentSlot].letGo;
    const VurorGripParams& s = grip->slots[slot];
    return s.letGo || s.state != VurorGripParams::kEnded;
}

VintraMath::Vec4 ForwardOf(RenID ren) { return VurorPower::MatrixRow(ren, 2, VintraMath::Vec4(0, 0, 1, 0)); }

// A lift's hit killed the target (or took it out of the table).
bool KilledByLift(RenID target)
{
    // A Ren that is no longer valid counts as killed. One that is valid but has no GameComp, and
    // so no health to lose, counts as alive and can be lifted.
    if (!RenIsValid(target))
        return true;
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(target) : nullptr;
    return game && game->GetHealth() <= 0.0f;
}

// One set of hooks for the whole program. A hook may be left empty, so each use below tests it
// first.
VurorGripPlayerHooks gPlayerHooks;

} // namespace

// Returned by reference, so what the caller fills in is what the focus functions use.
VurorGripPlayerHooks& GetVurorGripPlayerHooks() { return gPlayerHooks; }

std::span<const jov::ServiceSlot> VurorGripPlayerHooks::Slots()
{
    // The table is static so that the span returned over it stays valid after the call.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(VurorGripPlayerHooks, focusLevel),
        JOV_SERVICE_SLOT(VurorGripPlayerHooks, startFocusMiniGame),
        JOV_SERVICE_SLOT(VurorGripPlayerHooks, miniGameState),
        JOV_SERVICE_SLOT(VurorGripPlayerHooks, endFocusMiniGame),
    };
    return kSlots;
}

void ReadGripThrowParams(const Ability* def, VurorGripThrowRequest& out)
{
    // Only the tunables are filled in; the direction and the target are left for the caller to
    // set. The last value is converted, so 90 in the definition becomes about 1.571.
    out.speed = GripFloat(def, kThrowAttribs[0]);
    out.maxFlightTime = GripFloat(def, kThrowAttribs[1]);
    out.guidanceTime = GripFloat(def, kThrowAttribs[2]);
    out.values[0] = GripFloat(def, kThrowAttribs[3]);
    out.values[1] = GripFloat(def, kThrowAttribs[4]) * kGripDegToRad;
}

// Returns true only when the focus timer is running. A false result also covers a target that
// needs no focus at all, so it does not by itself mean something failed.
bool AbilityGripFocusStart(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    const RenID target = data ? data->target : 0;
    if (!RenIsValid(target))
        return false;
    VurorPower::NotifyGripTarget(target);
    if (RenGetStat(target, kStatDead) != 0.0f)
        return false;
    const PlenkPrefsDef* prefs = GetGamePrefs();
    float focus = 0.0f;
    switch (int(RenGetStat(target, kStatFocusClass))) {
    case 1: focus = prefs ? prefs->mfGripFocusLowTime : 0.0f; break;
    case 2: focus = prefs ? prefs->mfGripFocusMedTime : 0.0f; break;
    case 3: focus = prefs ? prefs->mfGripFocusHighTime : 0.0f; break;
    default: break;
    }
    // Each focus level takes a tenth of a second off. A time of 1.5 at level 3 leaves 1.2; a time
    // of 0.3 at level 4 goes below zero, and no focus is started.
    if (gPlayerHooks.focusLevel)
        focus -= 0.1f * gPlayerHooks.focusLevel(user);
    // Written as a negated comparison so that a NaN is turned away too, along with zero and
    // negative times.
    if (!(focus > kGripEpsilon))
        return false;
    VurorPower::SetEventFlag(user, kEventGripFocusing, true);
    if (gPlayerHooks.startFocusMiniGame)
        gPlayerHooks.startFocusMiniGame(user, focus);
    SendGripScriptMessage("GripFocusStart", user, target);
    AbilityManager* manager = AbilityManager::Get();
    // The remaining focus time is the timer's whole length, so the player has that long to win the
    // mini game; after it the focus ends without the success message.
    return manager && manager->StartTimer(user, ability, kNoFlagAttribute, AbilityGripFocusUpdate, {}, focus, data,
                                          nullptr) != 0;
}

void AbilityGripFocusUpdate(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    const RenID target = data->target;
    // Both marks stand for as long as the focus runs.
    const bool ending = data->phase == 2;
    VurorPower::SetEventFlag(target, kEventGripFocused, !ending);
    VurorPower::SetEventFlag(user, kEventGripFocusing, !ending);
    // Phase 2 is the timer's last call, so the marks, the mini game and the script message are all
    // wound up here, whether the focus succeeded, ran out or lost its target.
    if (ending) {
        if (gPlayerHooks.endFocusMiniGame)
            gPlayerHooks.endFocusMiniGame(user);
        SendGripScriptMessage("GripFocusEnd", user, target);
        return;
    }
    AbilityManager* manager = AbilityManager::Get();
    // A target that left the world only ends the timers; the closing work is left to the phase 2
    // call.
    if (!InWorld(target)) {
        if (manager)
            manager->EndTimers(user, ability);
        return;
    }
    // State 2 is the one taken as success. Its message goes out before the timers are ended, so
    // scripts hear of the success ahead of GripFocusEnd.
    if (gPlayerHooks.miniGameState && gPlayerHooks.miniGameState(user) == 2) {
        SendGripScriptMessage("GripFocusSucceeded", user, target);
        if (manager)
            manager->EndTimers(user, ability);
    }
}

// Works in a fixed order: refuse when something else is held, alert, strike, then take a slot and
// lift. The strike comes first because its outcome decides between no lift, a let-go slot for a
// killed target and a real lift. It returns true for the last two.
bool AbilityGripLiftStart(RenID user, AbilityAssetKey ability, AbilityData* data, float extraDistance, bool allowGroup)
{
    const RenID target = data ? data->target : 0;
    if (!RenIsValid(target))
        return false;
    VurorGripComp* grip = FindVurorGripComp(user);
    // One lift at a time: the target is left alone (no alert, no hit) while
    // the grip still holds something else.
    if (HoldsAnother(grip, target))
        return false;
    AIComp::AlertAlliesAround(target);
    VurorPower::NotifyGripTarget(target);
    // HoldsAnother accepts a null grip and answers false, so this test is what protects the uses
    // of grip below.
    if (!grip)
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (!def)
        return false;

    // The lift's hit: a target that blocks it stops the lift.
    const VintraMath::Vec4 aim = VurorPower::Aim(target, user);
    const VintraMath::Vec4 from = VurorPower::Position(user);
    GameDamage hit;
    hit.InitFromAbility(user, def);
    hit.attacker = user;
    hit.SetDamageType(kDefaultDamageType);
    float toTarget[3], direction[3];
    VintraMath::Vec3Sub(toTarget, aim, from);
    VintraMath::Vec3NormalizeSafe(direction, toTarget);
    hit.SetHitInfoFromDirection(aim, VintraMath::Vec4(direction[0], direction[1], direction[2], 0.0f), target);
    // The block is asked about before any damage is dealt, so a blocked lift costs no health. The
    // grip keeps a record of the refusal.
    if (AbilityTryBlock(target, ability, hit)) {
        grip->RecordBlockedGrip(target);
        return false;
    }
    // A target without a GameComp takes no damage and goes on to be lifted, as an object with no
    // health would.
    if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(target) : nullptr)
        game->TakeDamage(hit, true);

    const AbilityAssetKey holdKey = LinkedGripAbility(def);
    const Ability* hold = nullptr;
    const AutoLockAbilityKeyDef holdLock(holdKey, &hold);
    // Taken from the linked hold ability, not from the lift's own definition. It decides below
    // whether a killed target ends the ability, and it is stored in the slot of a living one.
    const bool secondary = GripBool(hold, kAllowsSecondaryAttrib);

    if (KilledByLift(target)) {
        // The hit killed it: without a secondary object the hold still runs on a let-go slot.
        if (secondary)
            return false;
        const int slot = grip->FindOrAllocateSlot(target, true);
        if (slot < 0)
            return false;
        VurorGripParams& s = *grip->Slot(slot);
        grip->currentSlot = slot;
        // This mark is what AIHolding looks for, so the AI's timed throw carries on although the
        // target is dead. StartGrip is not called on this path, and neither a group nor the linked
        // ability follows.
        s.letGo = true;
        const VintraMath::Vec4 forward = ForwardOf(target);
        const VintraMath::Vec4 at = aim;
        // A point four units ahead of the target and two above its aim point. With the aim at (10,
        // 1, 5) and the target facing +z, this gives (10, 3, 9).
        s.liftTarget[0] = at.x + 4.0f * forward.x;
        s.liftTarget[1] = at.y + 4.0f * forward.y + 2.0f;
        s.liftTarget[2] = at.z + 4.0f * forward.z;
        ReadTranslateAndHold(def, target, s);
        s.liftAbility = ability;
        return true;
    }

    float lift[9];
    ReadLiftRecord(def, lift);
    // The height is blended by squared distance, so it changes slowly close by and faster further
    // out. With a reach of 10, near 2 and far 4, a target at distance 5 gives 2 + 2 * 25 / 100 =
    // 2.5; beyond 10 it is 4.
    if (GripBool(def, kLiftByDistanceAttrib)) {
        const float d2 = VintraMath::Vec3DistSqr(from, VurorPower::Position(target));
        const float reach = GripFloat(def, kLiftReachAttrib);
        const float far = GripFloat(def, kLiftFarHeightAttrib);
        const float near = GripFloat(def, kLiftNearHeightAttrib);
        lift[0] = d2 > reach * reach ? far : near + (far - near) * d2 / (reach * reach);
    }
    // Added after the distance blend, which overwrites the height and would otherwise lose it. The
    // AI's object throw uses this to lift higher for a target that stands above it.
    lift[0] += extraDistance;

    // Asking again for the Ren already held is allowed, since HoldsAnother only refuses a
    // different one.
    const int slot = grip->FindOrAllocateSlot(target, true);
    if (slot < 0)
        return false;
    grip->currentSlot = slot;
    VurorGripParams& s = *grip->Slot(slot);
    ReadTranslateAndHold(def, target, s);
    s.liftAbility = ability;
    s.secondaryObject = secondary;
    s.liftExtras[0] = GripFloat(def, kSlotExtraAAttrib);
    s.liftExtras[1] = GripFloat(def, kSlotExtraBAttrib);
    s.liftExtras[2] = GripFloat(def, "ability_distance_min_limit");
    s.liftExtras[3] = GripFloat(def, "ability_distance_max_limit");

    const int rank = CharacterGripRank(user);
    // A group needs the caller's consent, a rank of 2 or more and the grip not set to single
    // objects. It is linked before StartGrip, so the target's lift begins with its members in
    // place.
    if (allowGroup && rank > 1 && !grip->singleObjectMode)
        SelectGroup(*grip, user, target, slot, rank, def);

    grip->StartGrip(slot, lift);
    const AbilityAssetKey next = AbilityDefGetLinkedAbilityA(def);
    // The linked ability runs only once the lift has begun, and its own result does not change
    // what this function returns.
    if (!next.IsEmpty())
        ExecuteAbilityWithEffect(user, next, data);
    return true;
}

// Throws the active slot. The direction comes from the first of these that applies: the one passed
// in, the way to another target, the direction queued in the grip, and last the user's facing.
bool AbilityGripThrowStart(RenID user, AbilityAssetKey ability, AbilityData* data, const float* direction)
{
    VurorGripComp* grip = FindVurorGripComp(user);
    const int slot = ActiveSlot(grip);
    if (slot < 0)
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const AbilityAssetKey linkedKey = LinkedGripAbility(def);
    const Ability* linked = nullptr;
    const AutoLockAbilityKeyDef linkedLock(linkedKey, &linked);
    VurorGripThrowRequest request;
    // The linked ability's throw tunables win as a whole; the ability's own are read only when
    // there is no linked definition.
    ReadGripThrowParams(linked ? linked : def, request);
    const RenID held = grip->slots[slot].ren;
    const RenID target = data ? data->target : 0;
    float along[3] = {};
    if (direction) {
        // The data may still name the held Ren as its target, as it does after a lift. That must
        // not count as something to throw at, or it would be aimed at itself.
        std::copy(direction, direction + 3, along);
    } else if (target != held && RenIsValid(target)) {
        // A throw at a target flies at it.
        VintraMath::Vec3Sub(along, VurorPower::Aim(target, held), VurorPower::Aim(held, user));
        request.aimAtTarget = true;
        request.target = target;
    } else if (VintraMath::Vec3Mag(&grip->queuedThrowDirection.x) > kGripEpsilon) {
        std::copy(&grip->queuedThrowDirection.x, &grip->queuedThrowDirection.x + 3, along);
    } else {
        // Nothing aimed (a script's throw): along the user's facing.
        const VintraMath::Vec4 forward = ForwardOf(user);
        // The vertical part is left at zero, so this throw starts level even when the user's
        // forward axis tilts.
        along[0] = forward.x;
        along[2] = forward.z;
    }
    // Every branch above leaves a vector of arbitrary length; the request takes only its
    // direction, the speed being a value of its own.
    VintraMath::Vec3NormalizeSafe(along, along);
    request.useGivenDirection = true;
    request.direction = VintraMath::Vec4(along[0], along[1], along[2], 0.0f);
    grip->ThrowSlot(slot, request);
    return true;
}

bool AbilityGripImpaleStart(RenID user, AbilityAssetKey, AbilityData*)
{
    VurorGripComp* grip = FindVurorGripComp(user);
    const int slot = ActiveSlot(grip);
    if (slot < 0)
        return false;
    static constexpr float kImpaleValues[3] = {5.0f, 40.0f, 80.0f};
    // The values are fixed here and the definition is not consulted, which is why the ability key
    // goes unnamed.
    grip->ImpaleSlot(slot, kImpaleValues);
    return true;
}

bool AbilityGripDropStart(RenID user, AbilityAssetKey, AbilityData*)
{
    VurorGripComp* grip = FindVurorGripComp(user);
    const int slot = ActiveSlot(grip);
    if (slot < 0)
        return false;
    // The choke is cleared before the release. Start and end are set to the same moment, which
    // leaves a choke time of zero length.
    grip->chokeMode = false;
    grip->chokeTimerEnd = grip->chokeTimerStart = gEngineGameTime;
    grip->chokeTimerMarker = -1;
    grip->ReleaseSlot(slot);
    return true;
}

namespace {

// The slam's timer: it ends as soon as the held character's reaction has
// taken the slam (the grip's slam countdown runs), or when its time is up;
// at the end the signal drops and the grip lets go of the character.
void GripSlamUpdate(RenID user, AbilityAssetKey, AbilityData* data)
{
    VurorGripComp* grip = FindVurorGripComp(user);
    if (data->phase != 2) {
        // The timer is ended by its serial, so other timers of the same user and ability are left
        // running.
        if (grip && grip->slamTimer > 0.0f)
            if (AbilityManager* abilities = AbilityManager::Get())
                abilities->EndTimerBySerial(uint32_t(data->timerSerial));
        return;
    }
    // The signal was set as a held one by the start, so it is taken back here even if the grip
    // component has gone in the meantime.
    if (EventComp* events = EventsOf(data->target))
        events->SetEvent(kIn_DoGripSlam, false, EventComp::kHeld);
    // The slot is searched by the slammed Ren instead of taking the active one: by now the grip
    // may hold something else, which must not be dropped.
    if (const int slot = grip ? grip->FindGrippedSlot(data->target) : -1; slot >= 0)
        grip->ReleaseSlot(slot);
}

} // namespace

bool AbilityGripSlamStart(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    VurorGripComp* grip = FindVurorGripComp(user);
    const int slot = ActiveSlot(grip);
    AbilityManager* abilities = AbilityManager::Get();
    if (slot < 0 || !abilities)
        return false;
    const RenID held = grip->slots[slot].ren;
    EventComp* events = EventsOf(held);
    if (!events) {
        // Nothing there to slam (a crate): it is let go at once, to fall.
        grip->ReleaseSlot(slot);
        return true;
    }
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    // A copy, so the caller's data keeps its own target while the timer works on the held Ren.
    // Null data is allowed and starts from an empty record.
    AbilityData slam = data ? *data : AbilityData();
    slam.target = held;
    // The timer is started before the signal is raised. If it is refused, nothing has been set
    // that only GripSlamUpdate would take back.
    if (abilities->StartTimer(user, ability, kNoFlagAttribute, GripSlamUpdate, AbilityAssetKey(),
                              GripFloat(def, kGripDurationAttrib), &slam, nullptr) == 0)
        return false;
    // Straight down, recorded as if it were the input direction.
    grip->RecordInputDirection(VintraMath::Vec4(0.0f, -1.0f, 0.0f, 0.0f));
    events->SetEvent(kIn_DoGripSlam, true, EventComp::kHeld);
    return true;
}

bool AbilityGripChokeStart(RenID user, AbilityAssetKey ability, AbilityData*)
{
    VurorGripComp* grip = FindVurorGripComp(user);
    if (!grip)
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    float values[6];
    for (int i = 0; i < 6; ++i)
        values[i] = GripFloat(def, kChokeAttribs[i]);
    // Every slot gets the values, not just the active one, so group members are covered as well.
    // An empty grip is no obstacle: choke mode is switched on and the call succeeds.
    for (VurorGripParams& s : grip->slots) {
        s.chokeDamageMin = values[0];
        s.chokeDamageMax = values[1];
        s.crushVuror = values[2];
        s.crushVurorGrowth = values[3];
        s.victimEnergyDrain = values[4];
        s.ownerEnergyGain = values[5];
        s.chokeDamageAbility = ability.assetKey;
    }
    grip->chokeMode = true;
    grip->chokeTimerStart = gEngineGameTime;
    // An absolute game time, not a countdown: a choke of 2.5 seconds begun at 100.0 ends at 102.5.
    grip->chokeTimerEnd = gEngineGameTime + GripFloat(def, kGripDurationAttrib);
    grip->chokeTimerMarker = -1;
    return true;
}

bool AbilityGripPushStart(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    VurorGripComp* grip = FindVurorGripComp(user);
    const RenID target = data ? data->target : 0;
    if (!grip || !RenIsValid(target))
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const AbilityAssetKey pushKey = LinkedGripAbility(def);
    const Ability* push = nullptr;
    const AutoLockAbilityKeyDef pushLock(pushKey, &push);
    const Ability* tunables = push ? push : def;
    const VintraMath::Vec4 from = VurorPower::Position(user);
    const VintraMath::Vec4 at = VurorPower::Position(target);
    float along[3];
    VintraMath::Vec3Sub(along, at, from);
    // The flight covers the separation plus an extra stretch. A target 8 units away with 4 extra
    // gives 12 units, which at speed 24 last half a second.
    const float distance = VintraMath::Vec3Mag(along) + GripFloat(tunables, kPushExtraDistanceAttrib);
    const float speed = GripFloat(tunables, kPushSpeedAttrib);
    // A speed of 0 or less would fly for ever: nothing is launched.
    if (distance < kGripEpsilon || !(speed > 0.0f))
        return false;
    float unit[3];
    VintraMath::Vec3NormalizeSafe(unit, along);
    // The push is launched from the target's position and heads away from the user, so the whole
    // distance is flown beyond the target.
    if (gpProjectileManager)
        gpProjectileManager->Launch(kProjectileVurorGripPush, at, VintraMath::Vec4(unit[0], unit[1], unit[2], 0.0f), speed,
                                    distance / speed, user, target, ability, 0);
    // A pushed Ren that the user also grips is frozen in its slot and the push direction recorded.
    // One that is not gripped meets the projectile alone.
    if (const int slot = grip->FindGrippedSlot(target); slot >= 0) {
        grip->ChangeSlotState(slot, VurorGripParams::kFrozen);
        grip->RecordInputDirection(VintraMath::Vec4(unit[0], unit[1], unit[2], 0.0f));
    }
    // The cue depends on the user's grip rank and is played where the user stands; 0 means there
    // is none to play.
    const int cue = AbilityGetRankTag(def, "ability_sfx_rank_", CharacterGripRank(user));
    if (cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(uint32_t(cue), from, 1.0f);
    return true;
}

// Picks an object, lifts it and leaves the rest to AbilityAIGripThrowObjectsUpdate. Each refusal
// also tells the move set that the attack is over, so the character is not left waiting in its
// grip state.
bool AbilityAIGripThrowObjectsStart(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    VurorGripComp* grip = FindVurorGripComp(user);
    AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(user) : nullptr;
    if (!grip || !ai || !OutSet(user, kOut_GrippingObject)) {
        MarkGripAttackOver(user);
        return false;
    }
    // Something is already held: this counts as success, but no second lift or timer is started.
    if (ActiveSlot(grip) >= 0) {
        MarkGripAttackOver(user);
        return true;
    }
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const int lightest = def ? Def::AttribMapGetInt(def->mAbilityAttribs, kThrowLightestAttrib) : 0;
    const int heaviest = def ? Def::AttribMapGetInt(def->mAbilityAttribs, kThrowHeaviestAttrib) : 0;
    const RenID object = ai->FindObjectToThrow(lightest, heaviest, 1.0f, 26.0f, VintraMath::kPi * 0.5f, VintraMath::kPi * 0.5f);
    if (object == 0) {
        MarkGripAttackOver(user);
        return false;
    }
    float extra = 0.0f;
    // Only a target standing higher adds to the lift. With the target at height 7 and the user at
    // 2 the extra is 5; for a target below the user it stays 0.
    if (RenIsValid(ai->target))
        extra = std::max(0.0f, VurorPower::Position(ai->target).y - VurorPower::Position(user).y);
    // A copy aimed at the found object, so the caller's data keeps its own target. The timer is
    // given the copy.
    AbilityData lift = *data;
    lift.target = object;
    AbilityManager* manager = AbilityManager::Get();
    // The order of the tests matters: the timer is started only after the lift has succeeded and
    // the manager is known to exist.
    if (!AbilityGripLiftStart(user, ability, &lift, extra, true) || !manager ||
        manager->StartTimer(user, ability, kNoFlagAttribute, AbilityAIGripThrowObjectsUpdate, {},
                            GripFloat(def, kGripDurationAttrib), &lift, nullptr) == 0) {
        MarkGripAttackOver(user);
        return false;
    }
    // Other AIs' throw searches pass over what this one holds.
    AIComp::AddZeroGHolder(user, object);
    return true;
}

void AbilityAIGripThrowObjectsUpdate(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    const float now = gEngineGameTime;
    if (data->phase == 0) {
        // The first call only stamps the start time; the hold time below is measured from it, so
        // the lift counts towards it.
        data->timerA = AbilityGameTimer{now, now, -1.0f};
        return;
    }
    VurorGripComp* grip = FindVurorGripComp(user);
    const int slot = ActiveSlot(grip);
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const AbilityAssetKey throwKey = AbilityDefGetLinkedAbilityD(def);
    // The last call also serves as the fallback throw: whatever is still held when the timer ends,
    // for any reason, is thrown here.
    if (data->phase == 2) {
        if (slot >= 0) {
            const VurorGripParams& s = grip->slots[slot];
            // Takes back the mark set by the start, whether or not a throw follows, so other AIs
            // can choose this object again.
            AIComp::RemoveZeroGHolder(s.ren);
            // Relies on the enum order: states before kDropped still have the Ren in the grip. An
            // object that the linked throw has already sent off is not thrown twice.
            if (s.state != VurorGripParams::kEnded && s.state < VurorGripParams::kDropped) {
                const Ability* throwDef = nullptr;
                const AutoLockAbilityKeyDef throwLock(throwKey, &throwDef);
                VurorGripThrowRequest request;
                ReadGripThrowParams(throwDef, request);
                const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(user) : nullptr;
                const RenID target = ai ? ai->target : 0;
                // Straight down, kept when the AI has no valid target at the end.
                float along[3] = {0.0f, -1.0f, 0.0f};
                if (RenIsValid(target)) {
                    VintraMath::Vec3Sub(along, VurorPower::Aim(target, s.ren), VurorPower::Aim(s.ren, user));
                    request.aimAtTarget = true;
                    request.target = target;
                }
                VintraMath::Vec3NormalizeSafe(along, along);
                request.useGivenDirection = true;
                request.direction = VintraMath::Vec4(along[0], along[1], along[2], 0.0f);
                grip->ThrowSlot(slot, request);
            }
        }
        MarkGripAttackOver(user);
        return;
    }
    // Both conditions have to hold. With a hold time of 2, a lift that settles after 1.2 seconds
    // is thrown at 2, while one that needs 3 seconds is thrown as soon as it settles.
    if (slot >= 0 && grip->slots[slot].state == VurorGripParams::kHolding &&
        now - data->timerA.startTime >= GripFloat(def, kHoldTimeAttrib)) {
        // The linked ability gets the first chance to throw. Ending the timer afterwards leads to
        // the phase 2 call, which throws only if the slot is still held.
        if (!throwKey.IsEmpty())
            ExecuteAbilityWithEffect(user, throwKey, data);
        if (AbilityManager* manager = AbilityManager::Get())
            manager->EndTimerBySerial(uint32_t(data->timerSerial));
    }
}

bool AbilityAIGripThrowOpponentStart(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    if (!OutSet(user, kOut_GrippingObject)) {
        MarkGripAttackOver(user);
        return false;
    }
    if (ActiveSlot(FindVurorGripComp(user)) >= 0) {
        MarkGripAttackOver(user);
        return true;
    }
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    AbilityManager* manager = AbilityManager::Get();
    // No extra height and no group: the opponent is lifted alone.
    if (!AbilityGripLiftStart(user, ability, data, 0.0f, false) || !manager ||
        manager->StartTimer(user, ability, kNoFlagAttribute, AbilityAIGripThrowOpponentUpdate, {},
                            GripFloat(def, kGripDurationAttrib), data, nullptr) == 0) {
        MarkGripAttackOver(user);
        return false;
    }
    // The slot is looked up after the lift, since it is the lift that made it the active one.
    if (const int slot = ActiveSlot(FindVurorGripComp(user)); slot >= 0)
        AIComp::AddZeroGHolder(user, FindVurorGripComp(user)->slots[slot].ren);
    return true;
}

void AbilityAIGripThrowOpponentUpdate(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    const float now = gEngineGameTime;
    if (data->phase == 0) {
        // The steering direction is kept in the data's position field between calls; it starts
        // straight up.
        data->position = VintraMath::Vec4(0, 1, 0, 0);
        data->timerA = AbilityGameTimer{now, now, -1.0f};
        // Two latches: the first says the hold time is over, the second that the linked throw has
        // been chosen.
        data->flags[2] = data->flags[3] = false;
        return;
    }
    VurorGripComp* grip = FindVurorGripComp(user);
    const bool holding = AIHolding(grip);
    // Taken directly from the grip, not through ActiveSlot, because a let-go slot still has to be
    // steered and ended even when its Ren is 0.
    const int slot = grip ? grip->currentSlot : -1;
    VurorGripParams* s = grip ? grip->Slot(slot) : nullptr;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const AbilityAssetKey throwKey = AbilityDefGetLinkedAbilityD(def);
    const Ability* throwDef = nullptr;
    const AutoLockAbilityKeyDef throwLock(throwKey, &throwDef);
    AbilityManager* manager = AbilityManager::Get();
    const auto endTimer = [&] {
        if (manager)
            manager->EndTimerBySerial(uint32_t(data->timerSerial));
    };

    if (data->phase == 2) {
        // A slot that was not thrown is released, so the opponent is not left hanging when the
        // timer runs out early.
        if (holding && s && s->state != VurorGripParams::kThrown)
            grip->ReleaseSlot(slot);
        if (s)
            AIComp::RemoveZeroGHolder(s->ren);
        WriteIn(user, kIn_GripAtkReleased, true);
        // The throw signal may still be raised if the timer ended before the connect frame, so it
        // is lowered here.
        if (throwDef && throwDef->mStartEvent.strMoveSetSignal != 0)
            WriteIn(user, throwDef->mStartEvent.strMoveSetSignal, false);
        return;
    }
    if (!holding) {
        endTimer();
        return;
    }
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(user) : nullptr;
    // The hold is given up when the move set has left its gripping state or an animation behaviour
    // has taken over the user. The release comes before the timer is ended.
    if (!OutSet(user, kOut_GrippingObject) || (animation && animation->IsBehaviorActiveAndDriving())) {
        grip->ReleaseSlot(slot);
        endTimer();
        return;
    }

    // Steering: every period a new direction, home when the held Ren strayed too far.
    const float period = GripFloat(def, kSteerPeriodAttrib);
    // A period of zero or less switches the steering off, and the direction then stays straight
    // up.
    if (period > 0.0f && now - data->chargeTime >= period) {
        data->chargeTime = now;
        float v[3];
        VintraMath::Vec3Sub(v, VurorPower::Position(user), VurorPower::Position(s->ren));
        const float reach = (def ? def->mInitiateCheck.fMaxRange : 0.0f) + 8.0f;
        // Outside the reach, the vector to the user is kept and brings the held Ren home. With an
        // initiate range of 12 the limit is 20 units. Inside it, the vector is replaced by a
        // random one.
        if (VintraMath::Vec3MagSqr(v) < reach * reach) {
            const float u1 = VintraMath::RandomFloat();
            const float u2 = VintraMath::RandomFloat();
            const float u3 = VintraMath::RandomFloat();
            v[0] = u1 * 2.0f - 1.0f;
            // The vertical part runs from 0 to 0.5 while the other two run from -1 to 1, so the
            // random steering never points downwards.
            v[1] = u2 * 0.5f;
            v[2] = u3 * 2.0f - 1.0f;
        }
        VintraMath::Vec3NormalizeSafe(&data->position.x, v);
    }
    const float holdTime = GripFloat(def, kHoldTimeAttrib);
    if (!data->flags[2] && now - data->timerA.startTime < holdTime) {
        // A choking Ren is left where it is, unless its slot is marked let go.
        if (!(s->state == VurorGripParams::kChoking && !s->letGo)) {
            const VintraMath::Vec4 d(data->position.x, data->position.y, data->position.z, 0.0f);
            // The grip takes the strength on each axis and the signed direction separately, hence
            // the absolute values beside the vector itself.
            grip->MoveGrippedObject(slot, VintraMath::Vec4(std::fabs(d.x), std::fabs(d.y), std::fabs(d.z), 0.0f), d);
        }
        return;
    }
    // Latched, so once the hold time is over the steering move is not resumed.
    data->flags[2] = true;
    if (!data->flags[3]) {
        // The chance is drawn until the linked throw is chosen or the direct throw ends the timer,
        // so one draw decides: a chance of 0.25 picks the linked throw about one time in four.
        // Without a linked definition the direct throw is used.
        const bool linkedThrow = throwDef && VintraMath::RandomFloat() <= GripFloat(def, kLinkedThrowChanceAttrib);
        if (linkedThrow) {
            WriteIn(user, throwDef->mStartEvent.strMoveSetSignal, true);
            data->flags[3] = true;
        } else {
            // The direct throw: straight down, or sideways from the user turned by up to half a turn.
            float along[3] = {0.0f, -1.0f, 0.0f};
            if (GripBool(def, kSidewaysThrowAttrib)) {
                float flat[3];
                VintraMath::Vec3Sub(flat, VurorPower::Position(s->ren), VurorPower::Position(user));
                flat[1] = 0.0f;
                // A Ren straight above or below the user gives no sideways direction, so the throw
                // stays straight down.
                if (VintraMath::Vec3Mag(flat) >= VintraMath::kEpsilon) {
                    VintraMath::Vec3NormalizeSafe(flat, flat);
                    VintraMath::Vec3RotateY_UA(along, flat, VintraMath::RandomFloat() * VintraMath::kPi);
                }
            }
            data->position = VintraMath::Vec4(along[0], along[1], along[2], 0.0f);
            // The direction is passed in explicitly, which takes precedence over the target in the
            // data.
            AbilityGripThrowStart(user, ability, data, along);
            grip->AimThrow(along);
            endTimer();
            return;
        }
    }
    // The linked throw waits for the animation's connect frame, so the Ren leaves the grip in time
    // with the gesture. The signal is lowered right after, having done its work.
    if (InSet(user, kIn_ConnectFrame)) {
        ExecuteAbilityWithEffect(user, throwKey, data);
        WriteIn(user, throwDef->mStartEvent.strMoveSetSignal, false);
    }
    // While the throw's animation is awaited, a slot left in another state, such as that of a
    // steered move, is put back to holding.
    if (s->state != VurorGripParams::kLifting && s->state != VurorGripParams::kHolding && s->ren != 0)
        grip->HoldSlot(slot);
}

} // namespace Morvek

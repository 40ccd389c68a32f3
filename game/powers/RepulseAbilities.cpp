// The charged area powers: repulse (charge, release and the AI's immediate
// repulse), the AI's ring of pushes in the repulse slam, the vazid wave's
// charge and release, and the AI's charged push. A charge starts a marker
// timer under its release ability, so the release can tell how long the
// charge ran and pick the linked ability of the level reached.
#include "game/powers/PushPowers.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxManager.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityStartFrame.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorPowerHelpers.h"
#include "game/powers/VurorPowerStarts.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using VurorPower::Float;
using VurorPower::Int;

// Both charged powers read these times from the release ability, not from the charge. They should
// rise with the index, because the release tests the highest first and a smaller later time would
// hide the levels below it.
constexpr uint32_t kLevelTime[3] = {0x6A455D72, 0xA1198ED7, 0x278DFC79};
// These are read from the charge ability's own definition, unlike the times above, which come from
// its release.
constexpr uint32_t kLevelEffect[3] = {0x1CBCAC1E, 0x21DC85AE, 0x667CFF7E};
constexpr uint32_t kFullChargeEffect = 0x46D86942;
constexpr uint32_t kChargeAttachPoint = 0xB9FD4CD6;
constexpr uint32_t kSecondAttachPoint = 0x9CB0FBE5;
constexpr uint32_t kSlamEffect = 0x5E7807AF;
constexpr uint32_t kSlamCount = 0x46DA5824;
constexpr uint32_t kWaveLoopCue = 0xA65389CA;
constexpr uint32_t kChargedPushTime = 0x9EC2BFA8;
constexpr uint32_t kWaveReleasedAttrib = 0xF5214D9E;   // Ren boolean on the owner
constexpr int kChargeFullEvent = 634;
constexpr int kChargedEvent = 35;
constexpr int kFireEvent = 7;
constexpr int kHoldChargedPushFlag = 66;
constexpr int kHoldRepulseFlag = 81;
constexpr int kRepulseSphereKind = 4;
constexpr float kRepulseLaunchHeight = 1.3f;
// A full circle in radians. Divided by the number of pushes it gives the angle between neighbours,
// so 8 pushes stand about 0.785 radians, or 45 degrees, apart.
constexpr float kRingTurn = 6.2831855f;

AbilityManager* ChargeManager() { return AbilityManager::Get(); }

// The charge and the release must both take their times through this scaling. If only one did, the
// level shown while charging would differ from the level released. An owner without a character
// component keeps the plain time.
float ChargeScale(RenID owner, float value)
{
    const CharacterComp* character = FindCharacterComp(owner);
    return character ? character->ScaleChargeTime(value) : value;
}

// The level indexes kLevelTime directly, so it must be 0, 1 or 2.
float ChargeLevelTime(RenID owner, const Ability* def, int level) { return ChargeScale(owner, Float(def, kLevelTime[level])); }

// The Ren at the owner's attach point named by the definition's string; 0 without one.
RenID ChargeAnchor(RenID owner, const Ability* def, uint32_t pointTag)
{
    const AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr;
    if (!attachments || !def)
        return 0;
    const char* point = Def::AttribMapGetString(def->mAbilityAttribs, pointTag);
    return attachments->FindAttachedRen(NameCrc(point ? point : ""));
}

// Effect 0 means the definition names none, so callers can pass an attribute's value on without
// testing it first.
void ChargeStartEffect(int effect, RenID on)
{
    if (effect != 0 && gpVfxManager)
        gpVfxManager->StartEffectOnRen(uint32_t(effect), on);
}

void ChargeStopEffect(int effect, RenID on)
{
    if (effect != 0 && gpVfxManager)
        gpVfxManager->StopEffectOnRen(uint32_t(effect), on);
}

void ChargePlayRankCue(RenID owner, const Ability* def, int rank)
{
    // The cue is looked up by a tag made of the prefix and the rank, so each rank can have its own
    // sound. A result of 0 plays nothing.
    if (const int cue = AbilityGetRankTag(def, "ability_sfx_rank_", rank); cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(uint32_t(cue), VurorPower::Position(owner), 1.0f);
}

// The previous frame's elapsed time of a threshold callback.
float ChargePreviousElapsed(const AbilityData* data, float elapsed)
{
    // On the first call the value lies below zero, so a level time of exactly 0 still counts as
    // crossed: 0 is greater than -0.1.
    if (data->phase == 0)
        return -0.1f;
    // With 0.50 s elapsed and a frame of 0.02 s this gives 0.48, so a level at 0.49 is crossed in
    // this frame. The lower bound holds the result at one frame before zero when the elapsed time
    // is zero or negative.
    return std::max(elapsed - gEngineFrameTime, -gEngineFrameTime);
}

// Starts a timer without callback or time limit whose only use is its age. Older timers of the
// ability are ended first, since the release asks for the elapsed time by owner and ability and
// must find this charge, not an earlier one. Returns the serial, or 0 when no timer was started.
uint32_t ChargeMarker(RenID owner, AbilityAssetKey ability)
{
    AbilityManager* manager = ChargeManager();
    if (!manager)
        return 0;
    manager->EndTimers(owner, ability);
    return manager->StartTimer(owner, ability, kNoFlagAttribute, nullptr, AbilityAssetKey(), -1.0f, nullptr, nullptr);
}

// The timer is given a local copy, so null data becomes a default record and the caller's own
// record is not the one handed over. Returns 0 on failure, like ChargeMarker.
uint32_t ChargeTimer(RenID owner, AbilityAssetKey ability, AbilityTimerCallback update, float duration, AbilityData* data)
{
    AbilityManager* manager = ChargeManager();
    AbilityData copy = data ? *data : AbilityData();
    return manager ? manager->StartTimer(owner, ability, kNoFlagAttribute, update, AbilityAssetKey(), duration, &copy,
                                         nullptr)
                   : 0;
}

// Linked abilities may be unset, so an empty key is skipped here instead of at each call.
void ChargeEndAll(RenID owner, AbilityAssetKey ability)
{
    if (AbilityManager* manager = ChargeManager(); manager && !ability.IsEmpty())
        manager->EndTimers(owner, ability);
}

} // namespace

// Starts three timers: the marker under the release ability, the untimed one that shows the
// levels, and one that lasts until the top level. Holding the button is watched by the levels
// callback, and the release later reads the marker.
bool AbilityRepulseChargeStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const AbilityAssetKey release = AbilityDefGetLinkedAbilityA(def);
    const Ability* releaseDef = nullptr;
    const AutoLockAbilityKeyDef releaseLock(release, &releaseDef);
    // Each result is kept in its own variable, so a failed timer does not keep the next from being
    // started. The start succeeds only if all three did.
    const bool marked = ChargeMarker(owner, release) != 0;
    const bool levels = ChargeTimer(owner, ability, RepulseChargeLevelsUpdate, -1.0f, data) != 0;
    const bool complete = ChargeTimer(owner, ability, ChargeCompleteUpdate, ChargeLevelTime(owner, releaseDef, 2), data) != 0;
    if (const CharacterComp* character = FindCharacterComp(owner))
        ChargePlayRankCue(owner, def, character->GetVurorRepulseRank());
    return marked && levels && complete;
}

// Runs while the charge is held and swaps the level effect at the anchor as each time is passed.
// Phase 0 is the timer's first call and phase 2 its last. The data's chargeTime remembers when the
// last effect was started, so the last call knows which one to stop.
void RepulseChargeLevelsUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityManager* manager = ChargeManager();
    if (!data || !manager)
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const Ability* release = nullptr;
    const AutoLockAbilityKeyDef releaseLock(AbilityDefGetLinkedAbilityA(def), &release);
    const float level[3] = {ChargeLevelTime(owner, release, 0), ChargeLevelTime(owner, release, 1), ChargeLevelTime(owner, release, 2)};
    const RenID anchor = ChargeAnchor(owner, def, kChargeAttachPoint);
    if (data->phase == 2) {
        const float t = data->chargeTime;
        // With level times 0.5, 1 and 2 and a chargeTime of 1.01, the effect of index 1 is
        // stopped. A chargeTime below the second level's time selects index 0.
        const int shown = t >= level[2] ? 2 : t >= level[1] ? 1 : 0;
        ChargeStopEffect(Int(def, kLevelEffect[shown]), anchor);
        return;
    }
    // Letting go ends the charge display. The timer is ended by serial because the completion
    // timer runs under the same ability, and ending by ability would take that one too. An owner
    // without events is not held to the flag.
    if (EventsOf(owner) && !VurorPower::OutSet(owner, kHoldRepulseFlag)) {
        manager->EndTimerBySerial(uint32_t(data->timerSerial));
        return;
    }
    const float e = manager->GetTimerElapsedBySerial(uint32_t(data->timerSerial));
    const float previous = ChargePreviousElapsed(data, e);
    // Goes from the top level down and stops at the first one crossed in this frame, so a long
    // frame that passes two levels shows only the higher. With levels at 0.5 and 0.6 and a frame
    // from 0.45 to 0.65, index 1 is shown.
    for (int k = 2; k >= 0; --k) {
        // A level counts when its time lies after the previous frame's elapsed time and not after
        // the current one. This half-open window keeps the effect from being started again on
        // every later frame.
        if (!(e >= level[k] && level[k] > previous))
            continue;
        if (k > 0)
            ChargeStopEffect(Int(def, kLevelEffect[k - 1]), anchor);
        if (const int effect = Int(def, kLevelEffect[k]); effect != 0) {
            ChargeStartEffect(effect, anchor);
            // Noted only when an effect was really started, since the last call uses it to pick
            // the effect to stop.
            data->chargeTime = e;
        }
        break;
    }
}

// Completion callback shared by the repulse and wave charges. It acts only in the timer's last
// call, and only if the full time had passed by then, so a charge cut short raises nothing.
void ChargeCompleteUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityManager* manager = ChargeManager();
    if (!data || !manager || data->phase != 2)
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const Ability* release = nullptr;
    const AutoLockAbilityKeyDef releaseLock(AbilityDefGetLinkedAbilityA(def), &release);
    // In the last call the elapsed time is asked through the manager's final-call look-up, not the
    // one used while a timer is running.
    const float e = manager->GetFinalCallElapsed(uint32_t(data->timerSerial));
    // The negated comparison also returns when the elapsed time is not a number.
    if (!(e >= ChargeLevelTime(owner, release, 2)))
        return;
    const int effect = Int(release, kFullChargeEffect);
    if (effect != 0 && gpAttachmentManager && gpAttachmentManager->FindComp(owner)) {
        ChargeStartEffect(effect, ChargeAnchor(owner, release, kChargeAttachPoint));
        ChargeStartEffect(effect, ChargeAnchor(owner, release, kSecondAttachPoint));
    }
    // Raised for each completed charge, even when the release has no full-charge effect or the
    // owner has no attachments.
    VurorPower::WriteIn(owner, kChargeFullEvent, true);
}

// Turns the marker's age into one of three linked abilities. With level times 0.5, 1 and 2, a
// charge of 1.3 s picks link G, 2 s or more picks link K, and 0.3 s picks none, so the start
// fails.
bool AbilityRepulseReleaseStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityManager* manager = ChargeManager();
    // Read before LaunchRepulse, which ends the release's timers and the marker with them. A
    // negative elapsed time is raised to 0, so a first level time of 0 is reached even without a
    // marker.
    const float t = std::max(manager ? manager->GetTimerElapsed(owner, ability) : -1.0f, 0.0f);
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    AbilityAssetKey level;
    if (t >= ChargeLevelTime(owner, def, 2))
        level = AbilityDefGetLinkedAbilityK(def);
    else if (t >= ChargeLevelTime(owner, def, 1))
        level = AbilityDefGetLinkedAbilityG(def);
    else if (t >= ChargeLevelTime(owner, def, 0))
        level = AbilityDefGetLinkedAbilityE(def);
    // The cue comes before the test of the level, so a release too short for any level is still
    // heard.
    if (const CharacterComp* character = FindCharacterComp(owner))
        ChargePlayRankCue(owner, def, character->GetVurorRepulseRank());
    if (level.IsEmpty())
        return false;
    return LaunchRepulse(owner, ability, level, data);
}

// Needs no charge and no marker: the ability's link A takes the place of the level that the
// player's release would choose.
bool AbilityAIRepulseStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    return LaunchRepulse(owner, ability, AbilityDefGetLinkedAbilityA(def), data);
}

// Shows the rank's effect, clears the old timers, launches the sphere and executes the level
// ability. The result is true whatever that execution reports.
bool LaunchRepulse(RenID owner, AbilityAssetKey release, AbilityAssetKey level, AbilityData* data)
{
    const Ability* releaseDef = nullptr;
    const AutoLockAbilityKeyDef releaseLock(release, &releaseDef);
    const Ability* levelDef = nullptr;
    const AutoLockAbilityKeyDef levelLock(level, &levelDef);
    const CharacterComp* character = FindCharacterComp(owner);
    if (character && gpAttachmentManager && gpAttachmentManager->FindComp(owner))
        ChargeStartEffect(AbilityGetRankTag(levelDef, "ability_vuror_repulse_vfx_Rank_", character->GetVurorRepulseRank()),
                    ChargeAnchor(owner, levelDef, kChargeAttachPoint));
    const float speed = Float(levelDef, PushAttrib::kProjectileSpeed);
    float range = levelDef ? levelDef->mInitiateCheck.fMaxRange : 0.0f;
    // The multiplier changes the range and not the speed, so a larger area makes the sphere live
    // longer, not move faster.
    if (character)
        range = character->ApplyPowerMultiplier(kRepulseArea, range);
    // The old timers go before the level ability is executed below. In the other order, timers
    // which that execution starts under the same keys would be ended at once.
    ChargeEndAll(owner, level);
    ChargeEndAll(owner, release);
    ChargeEndAll(owner, AbilityDefGetLinkedAbilityF(releaseDef));
    // A sphere without speed would grow for ever: none is launched, the rest of the release runs.
    if (speed > 0.0f && gpProjectileManager) {
        Vec4 from = VurorPower::Position(owner);
        from.y += kRepulseLaunchHeight;
        // The time passed to the launch is range over speed: a range of 10 at speed 20 gives 0.5
        // s. The direction is row 2 of the owner's matrix, with world z as the fallback.
        gpProjectileManager->Launch(kRepulseSphereKind, from, VurorPower::MatrixRow(owner, 2, Vec4(0, 0, 1, 0)),
                                    speed, range / speed, owner, 0, level, 0);
    }
    ExecuteAbilityWithEffect(owner, level, data);
    return true;
}

// Launches a ring of pushes, then drops the owner's shield and starts its vulnerable time. The
// count comes from the slam's own definition, while speed, range and effect come from link A. The
// result is that of the vulnerable time, so a ring that could not be launched does not fail the
// start.
bool AbilityAIRepulseSlamStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const AbilityAssetKey ring = AbilityDefGetLinkedAbilityA(def);
    const Ability* ringDef = nullptr;
    const AutoLockAbilityKeyDef ringLock(ring, &ringDef);
    if (gpAttachmentManager && gpAttachmentManager->FindComp(owner))
        ChargeStartEffect(Int(ringDef, kSlamEffect), ChargeAnchor(owner, ringDef, kChargeAttachPoint));
    const float speed = Float(ringDef, PushAttrib::kProjectileSpeed);
    CharacterComp* character = FindCharacterComp(owner);
    float range = ringDef ? ringDef->mInitiateCheck.fMaxRange : 0.0f;
    if (character)
        range = character->ApplyPowerMultiplier(kRepulseArea, range);
    Vec4 from = VurorPower::Position(owner);
    from.y += kRepulseLaunchHeight;
    ProjectileGroup* group = gpProjectileManager ? gpProjectileManager->GetFreeGroup() : nullptr;
    // Also needs a free group and a positive count, which keeps the division below from having 0
    // as its divisor.
    const int count = Int(def, kSlamCount);
    // Pushes without speed would fly for ever: the ring is left out, the shield and vulnerable time are not.
    if (group && count > 0 && speed > 0.0f) {
        const float step = kRingTurn / float(count);
        // The ring starts at world z, not at the owner's facing.
        Vec4 direction(0.0f, 0.0f, 1.0f, 0.0f);
        for (int i = 0; i < count; ++i) {
            const RenID push = gpProjectileManager->Launch(kProjectileVurorPush, from, direction, speed, range / speed,
                                                           owner, 0, ring, 0);
            // A refused launch ends the ring early. The pushes already launched stay in the group.
            if (push == 0)
                break;
            gpProjectileManager->AddToGroup(group, push);
            // About the world's up axis, from z toward x.
            const float c = std::cos(step), s = std::sin(step);
            // Turns the last direction by one step. With 8 pushes the first turn takes (0, 0, 1)
            // to about (0.707, 0, 0.707). The height stays 0, so the ring is level, and the length
            // stays 1 apart from rounding.
            direction = Vec4(direction.x * c + direction.z * s, 0.0f, direction.z * c - direction.x * s, 0.0f);
        }
    }
    if (character)
        character->DisableShield();
    return StartAbilityVulnerableTime(owner, ability, data);
}

// Uses the same marker and completion callback as repulse but no levels callback, so no effect per
// level is shown while the wave charges.
bool AbilityVurorWaveChargeStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const AbilityAssetKey release = AbilityDefGetLinkedAbilityA(def);
    const Ability* releaseDef = nullptr;
    const AutoLockAbilityKeyDef releaseLock(release, &releaseDef);
    // Ends what is left of an earlier charge, so that an old completion timer cannot report a full
    // charge for the new one.
    ChargeEndAll(owner, ability);
    const bool marked = ChargeMarker(owner, release) != 0;
    const float full = ChargeLevelTime(owner, releaseDef, 2);
    if (const CharacterComp* character = FindCharacterComp(owner))
        ChargePlayRankCue(owner, def, character->GetVurorPushRank());
    // The timer stands on the left of the && so that it is started even when the marker failed.
    return ChargeTimer(owner, ability, ChargeCompleteUpdate, full, data) != 0 && marked;
}

// Unlike the repulse release, this has no shortest charge: link E is the default, used even when
// the marker is missing and the time is -1.
bool AbilityVurorWaveReleaseStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (const int cue = Int(def, kWaveLoopCue); cue != 0 && gpAudioManager)
        gpAudioManager->StopCueOnRen(uint32_t(cue), owner);
    ChargeEndAll(owner, AbilityDefGetLinkedAbilityF(def));
    AbilityManager* manager = ChargeManager();
    const float t = manager ? manager->GetTimerElapsed(owner, ability) : -1.0f;
    RenAttribSetBoolean(owner, kWaveReleasedAttrib, true);
    const AbilityAssetKey third = AbilityDefGetLinkedAbilityK(def), second = AbilityDefGetLinkedAbilityG(def);
    AbilityAssetKey level = AbilityDefGetLinkedAbilityE(def);
    // A level without a linked ability falls through to the one below. With level times 0.5, 1 and
    // 2 and a charge of 2.5 s, an empty link K gives link G, and if that is empty too, link E.
    if (t >= ChargeLevelTime(owner, def, 2) && !third.IsEmpty())
        level = third;
    else if (t >= ChargeLevelTime(owner, def, 1) && !second.IsEmpty())
        level = second;
    if (level.IsEmpty())
        return false;
    return ExecuteAbilityWithEffect(owner, level, data);
}

// Only starts the untimed callback. The charging, firing and ending all happen in
// AIChargedPushUpdate.
bool AbilityAIChargedPushStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    return ChargeTimer(owner, ability, AIChargedPushUpdate, -1.0f, data) != 0;
}

void AIChargedPushUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!data)
        return;
    // Cleared on both the first and the last call, so a new charge does not begin with an old
    // charged event and none is left set when it ends.
    if (data->phase == 0 || data->phase == 2) {
        VurorPower::WriteIn(owner, kChargedEvent, false);
        return;
    }
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    const bool physical = animation && animation->HasPhysicalCharacter() && animation->IsBehaviorActiveAndDriving();
    // The charge lasts while the hold flag is set and ends early when physics drives the body. The
    // timer ends itself by serial, and its last call then clears the charged event.
    if (!VurorPower::OutSet(owner, kHoldChargedPushFlag) || physical) {
        if (AbilityManager* manager = ChargeManager())
            manager->EndTimerBySerial(uint32_t(data->timerSerial));
        return;
    }
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    // Counted from the start time in the data's first phase timer. Once the time is reached, the
    // event is written again on each further call.
    if (gEngineGameTime - data->timerA.startTime >= Float(def, kChargedPushTime))
        VurorPower::WriteIn(owner, kChargedEvent, true);
    if (VurorPower::InSet(owner, kFireEvent)) {
        // The fire event is consumed here. Left set, it would fire the linked push again on the
        // next frame.
        VurorPower::WriteIn(owner, kFireEvent, false);
        if (const AbilityAssetKey fire = AbilityDefGetLinkedAbilityD(def); !fire.IsEmpty())
            ExecuteAbilityWithEffect(owner, fire, data);
        // The vulnerable time starts on firing even when link D is empty and no push is executed.
        StartAbilityVulnerableTime(owner, ability, data);
    }
}

} // namespace Morvek

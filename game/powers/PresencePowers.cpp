/*
 * Controls whether a character is seen, targeted and touchable: fading in, fading out and back,
 * hopping unseen to a new place, and the player's ghost state, along with a timed sound. Each
 * start function hands an update to an ability timer, and the update keeps its stage in
 * data->phase, its clocks in timerA and timerB and the alpha reached in values[0]. Phase 2 is the
 * last update and restores what the ability changed, while the fades and the teleport have stop
 * handlers or fallbacks that do the same. The shadow teleport ends by starting the spawn fade-in
 * on the same data.
 */
#include "game/powers/PresencePowers.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIReachablePoint.h"
#include "game/components/AudioManager.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/VurorPowerHelpers.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VurorPower::Float;
using VurorPower::Int;

// Keeps the definition locked while in scope. def must stay ahead of lock, because members are
// built in that order and the lock is given def's address.
struct PresenceDef {
    explicit PresenceDef(const AbilityAssetKey& key) : lock(key, &def) {}
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock;
};

AbilityManager* PresenceTimers() { return AbilityManager::Get(); }

// Lets an update end the timer it is running under, by the serial in its data; callers return
// right after it.
void EndOwn(const AbilityData* data)
{
    if (AbilityManager* abilities = PresenceTimers())
        abilities->EndTimerBySerial(uint32_t(data->timerSerial));
}

// Records the clamped value as well as applying it, so that a fade that is called back can go on
// from the alpha reached.
void SetAlpha(RenID owner, AbilityData* data, float alpha)
{
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    data->values[0] = alpha;
    RenSetAlphaFade(owner, alpha, true);
}

void StartPhase(AbilityGameTimer& timer, float length)
{
    timer = {gEngineGameTime + length, gEngineGameTime, -1.0f};
}

// A paused timer does not expire, and one of zero length has expired on the frame it was started.
bool Expired(const AbilityGameTimer& timer) { return gEngineGameTime >= timer.endTime && timer.pausedAt < 0.0f; }

void SetEvent(RenID ren, int event, bool on)
{
    if (EventComp* events = EventsOf(ren))
        events->SetEvent(event, on, 0);
}

// Weapons held back while the fade has the owner out of sight; counted by
// the event component, so the fade remembers whether it holds one.
void SuppressWeapons(RenID owner, AbilityData* data, bool on)
{
    // The component counts its requests, so each one made must be taken back exactly once. Repeats
    // are dropped here, and the flag changes only when the component was there to take the
    // request.
    if (data->flags[1] == on)
        return;
    if (EventComp* events = EventsOf(owner)) {
        events->SetWeaponSuppressed(on);
        data->flags[1] = on;
    }
}

void SetStatus(RenID ren, uint8_t bit, bool on)
{
    if (GameQuorvaneComp* game = GetGameQuorvaneComp(ren))
        game->statusBits = uint8_t(on ? game->statusBits | bit : game->statusBits & ~bit);
}

SocialComp* SocialOf(RenID ren) { return gpSocialManager ? gpSocialManager->GetSocialComp(ren) : nullptr; }
AIComp* AIOf(RenID ren) { return gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr; }

// Out of sight the owner is nobody's target; back in view its own class counts again.
void Untargetable(RenID owner, bool on)
{
    if (SocialComp* social = SocialOf(owner)) {
        if (on)
            social->ApplyTargetPriorityWeights(0);
        else
            social->RefreshTargetPriorityWeights();
    }
}

// The first player drops its lock-on when it is locked on the owner.
void EndLockOnOwner(RenID owner)
{
    // Looks only at the player in slot 0, and leaves its strafe mode alone unless it is both
    // active and locked on this owner.
    PlayerDravn* player = gpPlayerManager ? GetPlayerDravn(gpPlayerManager->GetPlayerRen(0)) : nullptr;
    if (player && player->GetLockOnTarget() == owner && player->mStrafeActive)
        player->SetStrafeMode(false);
}

// Status flags that call a fade back into view at once.
bool FadeCalledBack(RenID owner)
{
    const EventComp* events = EventsOf(owner);
    if (!events)
        return false;
    for (const int flag : {31, 56, 69, 70, 71, 72, 109})
        if (events->TestStatusFlag(flag))
            return true;
    return false;
}

} // namespace

// ---- Fade in from spawn ----

bool AbilityFadeInFromSpawn(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // Made transparent before the timer exists, so the owner does not show at full alpha first; if
    // the timer is refused, full alpha comes back at once.
    RenSetAlphaFade(owner, 0.0f, true);
    AbilityManager* abilities = PresenceTimers();
    if (abilities &&
        abilities->StartTimer(owner, ability, kNoFlagAttribute, FadeInUpdate, AbilityAssetKey(), -1.0f, data, nullptr))
        return true;
    RenSetAlphaFade(owner, 1.0f, true);
    return false;
}

void FadeInUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (data->phase == 2) {
        SetAlpha(owner, data, 1.0f);
        return;
    }
    // The timer itself was started with a length of -1; the fade's real length is read here and
    // kept in timerB.
    if (data->phase == 0) {
        const PresenceDef d(ability);
        StartPhase(data->timerB, Float(d.def, kFadeInTimeAttrib));
    }
    // Checked before the division below, so an unpaused fade of zero length goes straight to full
    // alpha and never divides by zero.
    if (Expired(data->timerB)) {
        SetAlpha(owner, data, 1.0f);
        EndOwn(data);
        return;
    }
    const AbilityGameTimer& t = data->timerB;
    // The share of the time gone by: begun at 10, due at 12, at 10.5 the alpha is 0.25.
    SetAlpha(owner, data, (gEngineGameTime - t.startTime) / (t.endTime - t.startTime));
}

// ---- Fade out and in ----

bool AbilityFadeOutAndIn(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // No length is given here; FadeOutAndInUpdate ends the timer itself once its last stage is
    // over.
    AbilityManager* abilities = PresenceTimers();
    return abilities && abilities->StartTimer(owner, ability, kNoFlagAttribute, FadeOutAndInUpdate, AbilityAssetKey(),
                                              -1.0f, data, FadeOutAndInInterrupt) != 0;
}

// Puts everything back in one go, whichever stage the fade had reached. It serves both as the
// timer's stop and as the last step of the update.
void FadeOutAndInInterrupt(RenID owner, AbilityAssetKey, AbilityData* data)
{
    // Done ahead of the component checks, so that a missing AI or social component cannot leave
    // the weapons held back.
    SuppressWeapons(owner, data, false);
    AIComp* ai = AIOf(owner);
    if (!EventsOf(owner) || !SocialOf(owner) || !ai)
        return;
    SetAlpha(owner, data, 1.0f);
    Untargetable(owner, false);
    SetEvent(owner, kFadingEvent, false);
    RenSetVisible(owner, true, true);
    // Blocking is switched on again just for an AI that has it, the same test used when it was
    // switched off.
    if (ai->vurorBlocking)
        ai->SetVurorBlockingEnabled(true);
}

// Goes through three stages: fading out, hidden, fading in. Each stage restarts timerB when it
// begins, and the alpha worked out in the switch is applied once at the bottom.
void FadeOutAndInUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (data->phase == 2) {
        FadeOutAndInInterrupt(owner, ability, data);
        return;
    }
    const PresenceDef d(ability);
    const float out = Float(d.def, kFadeOutTimeAttrib);
    float in = Float(d.def, kFadeInTimeAttrib);
    // Applies while fading out or hidden; the opening frame and a fade-in already under way are
    // left alone.
    if (data->phase != 0 && data->phase != kFadeInPhase && FadeCalledBack(owner)) {
        // Back into view from the alpha reached: the rest of the way at the fade-in's pace.
        const Ren* record = RenGetRecord(owner);
        // Without a display record there is no alpha to go on from, so the fade-in starts at 0.
        const float alpha = record && record->display ? data->values[0] : 0.0f;
        RenSetVisible(owner, true, true);
        data->phase = kFadeInPhase;
        in *= 1.0f - alpha;
        // The length shrinks with the distance left: called back at alpha 0.4 with a fade-in time
        // of 2 seconds, the rest takes 1.2. Length and starting alpha are stored, because the
        // definition's time no longer describes this fade.
        StartPhase(data->timerB, in);
        data->values[1] = in;
        data->values[2] = alpha;
        SuppressWeapons(owner, data, false);
        Untargetable(owner, false);
    }
    if (data->phase == 0) {
        data->phase = kFadeOutPhase;
        StartPhase(data->timerB, out);
        SuppressWeapons(owner, data, true);
        Untargetable(owner, true);
        EndLockOnOwner(owner);
        SetEvent(owner, kFadingEvent, true);
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr; ai && ai->vurorBlocking)
            ai->SetVurorBlockingEnabled(false);
    }
    // Taken after the blocks above, which may have restarted timerB; a stage begun this frame
    // therefore starts at 0 elapsed.
    const float elapsed = gEngineGameTime - data->timerB.startTime;
    float alpha = data->values[0];
    switch (data->phase) {
    case kFadeOutPhase:
        // Falls in a straight line: with a time of 2 seconds, 0.5 elapsed gives 0.75. A time of
        // zero skips the division and is transparent at once.
        alpha = out > 0.0f ? (out - elapsed) / out : 0.0f;
        if (Expired(data->timerB)) {
            RenSetVisible(owner, false, true);
            data->phase = kFadeHiddenPhase;
            StartPhase(data->timerB, Float(d.def, kFadeHiddenTimeAttrib));
            // A late frame would leave the formula below zero, so the hidden stage is entered at
            // exactly 0.
            alpha = 0.0f;
        }
        break;
    case kFadeHiddenPhase:
        alpha = 0.0f;
        if (Expired(data->timerB)) {
            RenSetVisible(owner, true, true);
            data->phase = kFadeInPhase;
            StartPhase(data->timerB, in);
            data->values[1] = in;
            data->values[2] = 0.0f;
            // Weapons and targeting return as the fade-in begins, not when it is complete.
            SuppressWeapons(owner, data, false);
            Untargetable(owner, false);
        }
        break;
    case kFadeInPhase: {
        // From the alpha the fade-in began at, over the length it was given.
        const float length = data->values[1], from = data->values[2];
        // For the fade called back at 0.4 with 1.2 seconds to go, 0.6 elapsed gives 0.4 + 0.6 *
        // 0.5 = 0.7. A full fade-in has 0 as its starting alpha.
        alpha = length > 0.0f ? from + (1.0f - from) * (1.0f - (length - elapsed) / length) : 1.0f;
        if (Expired(data->timerB)) {
            // A late frame can push the result past 1, which SetAlpha clamps. The event set at the
            // start is cleared in FadeOutAndInInterrupt, not here.
            SetAlpha(owner, data, alpha);
            EndOwn(data);
            return;
        }
        break;
    }
    default: break;
    }
    SetAlpha(owner, data, alpha);
}

// ---- Shadow teleport ----

namespace {

// The next destination, step seconds of hopping from the current one: round
// the target (beside it on the side drawn at the start, or behind it), or on
// along the last direction once the target is gone. The next hop is due a
// hop time later whatever this step was, so a frame's lateness never adds up.
void ShadowHop(RenID owner, const Ability* def, AbilityData* data, float step)
{
    // Callers measure step from the old start time, and it arrives by value, so restarting the
    // timer first does not disturb it.
    StartPhase(data->timerA, kShadowHopTime);
    const RenID target = data->secondaryTarget;
    if (VurorPower::Live(target)) {
        // Measured from the last destination, not from the owner, which is parked elsewhere while
        // hidden. If that point coincides with the target, the last direction is used instead.
        VintraMath::Vec4 d = VurorPower::Minus(VurorPower::Position(target), data->position);
        if (!VurorPower::NormalizeSafe(d))
            d = data->direction;
        // Spreads the angle: a draw of 0.75 gives u = 3.5 and a = 15. The turn is then 105 degrees
        // on one side, -105 on the other, or 195 with the behind attribute set, each measured from
        // the line to the target.
        const float u = 2.0f + 2.0f * VintraMath::RandomFloat();
        const float a = (u - 3.0f) * 30.0f;
        float turn = a + 90.0f;
        if (VurorPower::Bool(def, kShadowBehindAttrib))
            turn = a + 180.0f;
        else if (data->flags[0])
            turn = -turn;
        float out[3];
        VintraMath::Vec3RotateY_UA(out, &d.x, turn * 0.017453292f);
        data->direction = VintraMath::Vec4(out[0], out[1], out[2], 0.0f);
    }
    // The distance covers the time since the last hop: 0.25 seconds at a speed of 8 asks for 2
    // units. The direction and the old position must be up to date here, as both feed the search
    // for a reachable point.
    data->position = AIComputeReachablePoint(data->direction, data->position, owner,
                                             step * Float(def, kShadowHopSpeedAttrib));
    if (AIComp* ai = AIOf(owner))
        ai->SetShadowTeleportDestination(data->position);
}

// Takes the owner out of play and parks it at a fixed point. data->position is left alone, because
// it holds the destination the hops go on from.
void ShadowHide(RenID owner, AbilityData* data)
{
    // In the teleport this value marks the hidden stage. ShadowTeleportUpdate has no branch for
    // it, so updates pass the fade-out and reach the hop check.
    data->phase = kFadeInPhase;
    SetEvent(owner, kShadowHidingEvent, true);
    // Starts the wait afresh, so the first hop while hidden comes a full hop time after vanishing.
    StartPhase(data->timerA, kShadowHopTime);
    Untargetable(owner, true);
    EndLockOnOwner(owner);
    RenSetVisible(owner, false, true);
    if (AIComp* ai = AIOf(owner))
        ai->SetIsFlying(true);
    if (Ren* record = RenGetRecord(owner))
        RenRecordSetPosition(record, VintraMath::Vec4(kShadowHideX, kShadowHideY, kShadowHideZ, 1.0f));
    SetStatus(owner, kUntouchableStatus, true);
}

// Back at the last destination, facing the target, then fading in.
void ShadowReappear(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // An owner outside the world is not placed; it only gets its visibility and status back.
    if (!RenIsInWorld(owner)) {
        FadeInFromSpawnInterrupt(owner, ability, data);
        return;
    }
    if (AIComp* ai = AIOf(owner))
        ai->SetIsFlying(false);
    RenSetVisible(owner, true, true);
    SetStatus(owner, kUntouchableStatus, false);
    Untargetable(owner, false);
    VintraMath::Vec4 facing = data->direction;
    if (VurorPower::Live(data->secondaryTarget))
        facing = VurorPower::Minus(VurorPower::Position(data->secondaryTarget), data->position);
    // Flattened so that the owner stands upright even when the target is higher or lower. A target
    // straight above leaves no direction, and then the last one is used.
    facing.y = 0.0f;
    if (!VurorPower::NormalizeSafe(facing))
        facing = data->direction;
    VintraMath::Mat44 m;
    VintraMath::Mat44FromDirection(&m, &facing);
    // The fourth row carries the position, so one write to the record sets both place and facing.
    m.m[3][0] = data->position.x;
    m.m[3][1] = data->position.y;
    m.m[3][2] = data->position.z;
    m.m[3][3] = 1.0f;
    if (Ren* record = RenGetRecord(owner))
        RenRecordSetMatrix(record, m);
    // Sent after the new matrix is in place, since it reports a jump that has already happened.
    if (LocationComp* location = RenGetMatrix(owner))
        location->NotifyTeleported(1);
    if (MobilityComp* mobility = gpMobilityManager ? gpMobilityManager->GetMobilityComp(owner) : nullptr)
        mobility->RequestStop();
    SetEvent(owner, kShadowHidingEvent, false);
    // The return to view is a timer of its own, run by FadeInUpdate; if it is refused, the owner
    // appears at full alpha at once.
    AbilityFadeInFromSpawn(owner, ability, data);
}

} // namespace

bool AbilityShadowTeleport(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // The timer covers the fade-out and the hidden time together, for example 0.5 + 3 = 3.5
    // seconds, and its last update brings the owner back.
    const PresenceDef d(ability);
    AbilityManager* abilities = PresenceTimers();
    return abilities && abilities->StartTimer(owner, ability, kNoFlagAttribute, ShadowTeleportUpdate, AbilityAssetKey(),
                                              Float(d.def, kFadeOutTimeAttrib) + Float(d.def, kFadeHiddenTimeAttrib),
                                              data, FadeInFromSpawnInterrupt) != 0;
}

void FadeInFromSpawnInterrupt(RenID owner, AbilityAssetKey, AbilityData* data)
{
    // Whatever else is missing, the owner is seen and touchable again.
    SetStatus(owner, kUntouchableStatus, false);
    // Alpha and visibility are restored before the AI check, so an owner without an AI component
    // is still shown.
    SetAlpha(owner, data, 1.0f);
    RenSetVisible(owner, true, true);
    AIComp* ai = AIOf(owner);
    if (!ai)
        return;
    SetEvent(owner, kShadowHidingEvent, false);
    ai->SetIsFlying(false);
    Untargetable(owner, false);
    // Stopped while hidden, it comes back where it was heading rather than staying under the level.
    const VintraMath::Vec4 at = VurorPower::Position(owner);
    // Exact comparison works because ShadowHide writes these very constants. Any other position
    // means the owner was not parked, or has already been placed, and it stays where it is.
    if (RenIsInWorld(owner) && at.y == kShadowHideY && at.x == kShadowHideX &&
        at.z == kShadowHideZ)
        if (Ren* record = RenGetRecord(owner))
            RenRecordSetPosition(record, VintraMath::Vec4(data->position.x, data->position.y, data->position.z, 1.0f));
}

void ShadowTeleportUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const bool final = data->phase == 2;
    const EventComp* events = EventsOf(owner);
    AIComp* ai = AIOf(owner);
    // The teleport lives only as long as its status flag and components do. When they go, an
    // ordinary update shows the owner and ends the timer, while the last update runs the full
    // restore.
    if (!ai || !SocialOf(owner) || !events || !events->TestStatusFlag(kShadowTeleportStatus)) {
        if (final) {
            FadeInFromSpawnInterrupt(owner, ability, data);
        } else {
            SetAlpha(owner, data, 1.0f);
            EndOwn(data);
        }
        return;
    }
    const PresenceDef d(ability);
    if (final) {
        // The last hop is a partial one, covering just the time since the previous hop, so the
        // distance matches the time spent hidden. It must come first, as the owner reappears at
        // the destination it sets.
        ShadowHop(owner, d.def, data, gEngineGameTime - data->timerA.startTime);
        ShadowReappear(owner, ability, data);
        return;
    }
    bool first = false;
    // The target is taken once, here, and kept for the whole teleport even if the AI picks another
    // one meanwhile.
    if (data->phase == 0) {
        StartPhase(data->timerB, Float(d.def, kFadeOutTimeAttrib));
        data->position = VurorPower::Position(owner);
        data->direction = VurorPower::Forward(owner);
        data->secondaryTarget = ai->target;
        // An even draw of the side: values up to about 0.5 truncate to 0, higher ones to 1. The
        // small subtraction keeps a draw of exactly 1 from reaching 2.
        data->flags[0] = int(2.0f * VintraMath::RandomFloat() - 0.000001f) != 0;
        data->phase = kFadeOutPhase;
        first = true;
    }
    if (data->phase == kFadeOutPhase) {
        const AbilityGameTimer& t = data->timerB;
        const float length = t.endTime - t.startTime;
        SetAlpha(owner, data, length > 0.0f ? 1.0f - (gEngineGameTime - t.startTime) / length : 0.0f);
        // On the first frame a destination is already set a full hop ahead, while the owner is
        // still fading. A fade-out of zero length hides at once instead, and hopping then starts
        // from the owner's own position.
        if (Expired(t))
            ShadowHide(owner, data);
        else if (first)
            ShadowHop(owner, d.def, data, kShadowHopTime);
        return;
    }
    // Passes the real time since the last hop, so a late frame makes a longer hop rather than
    // losing distance.
    if (Expired(data->timerA))
        ShadowHop(owner, d.def, data, gEngineGameTime - data->timerA.startTime);
}

// ---- The vazid ghost ----

bool AbilityVurorGhost(RenID owner, AbilityAssetKey, AbilityData*)
{
    // Just makes the ghost available; AbilityVurorGhostActivate starts it. Other owners are
    // ignored, yet the answer is still true.
    if (PlayerDravn* player = GetPlayerDravn(owner))
        player->vurorGhostReady = true;
    return true;
}

bool AbilityVurorGhostActivate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const PlayerDravn* player = GetPlayerDravn(owner);
    AbilityManager* abilities = PresenceTimers();
    // A ghost that runs already is not started again: the flag stays up until it ends.
    if (!player || !player->vurorGhostReady || !abilities || abilities->FindTimer(owner, ability, true))
        return true;
    const PresenceDef d(ability);
    const uint32_t effect = uint32_t(Int(d.def, kGhostEffectAttrib));
    VfxComp* effects = effect != 0 && gpVfxManager ? gpVfxManager->GetOrCreateComp(owner) : nullptr;
    // The effect starts before the timer, so a refused timer has to stop it again below.
    if (effects)
        effects->StartHook(effect);
    if (abilities->StartTimer(owner, ability, kNoFlagAttribute, VurorGhostUpdate, AbilityAssetKey(),
                              Float(d.def, kGhostDurationAttrib), data, nullptr))
        return true;
    if (effects)
        effects->StopHook(effect);
    return false;
}

void VurorGhostUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // Set again on every update, so the ghost stays untouchable even if something else clears the
    // bit while it runs. The last update sets it too and then takes it off below.
    SetStatus(owner, kUntouchableStatus, true);
    if (data->phase != 2)
        return;
    if (PlayerDravn* player = GetPlayerDravn(owner))
        player->vurorGhostReady = false;
    SetStatus(owner, kUntouchableStatus, false);
    const PresenceDef d(ability);
    if (const uint32_t effect = uint32_t(Int(d.def, kGhostEffectAttrib)))
        if (VfxComp* effects = FindVfxComp(owner))
            effects->StopHook(effect);
}

// ---- Sound ----

bool AbilityPlaySfx(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const PresenceDef d(ability);
    const uint32_t cue = uint32_t(Int(d.def, kSoundCueAttrib));
    // No cue means nothing was played, which is reported as failure.
    if (cue == 0)
        return false;
    if (AudioComp* audio = gpAudioManager ? gpAudioManager->GetOrCreateAudioComp(owner) : nullptr)
        audio->StartCue(cue, false, 0);
    const float stop = Float(d.def, kSoundStopTimeAttrib);
    // Without a positive stop time the cue is left to play out by itself and no timer is needed.
    if (!(stop > 0.0f))
        return true;
    AbilityManager* abilities = PresenceTimers();
    if (abilities &&
        abilities->StartTimer(owner, ability, kNoFlagAttribute, PlaySfxUpdate, AbilityAssetKey(), stop, data, nullptr))
        return true;
    // Nothing would stop it when its time is up: it stops now.
    if (gpAudioManager)
        gpAudioManager->StopCueOnRen(cue, owner);
    return false;
}

void PlaySfxUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const bool live = VurorPower::Live(owner);
    // An owner that has gone ends the timer early, as there is nobody left to stop the sound on.
    if (data->phase != 2) {
        if (!live)
            EndOwn(data);
        return;
    }
    const PresenceDef d(ability);
    // The cue is read from the definition again, since the start stores nothing in data for this.
    if (live && gpAudioManager)
        gpAudioManager->StopCueOnRen(uint32_t(Int(d.def, kSoundCueAttrib)), owner);
}

void RegisterPresencePowers()
{
    // Only the start functions are registered; the updates and stop handlers reach the timers
    // through them.
    RegisterAbilityStart(ABILITYFUNC_FADE_IN_FROM_SPAWN, AbilityFadeInFromSpawn);
    RegisterAbilityStart(ABILITYFUNC_FADEOUTANDIN, AbilityFadeOutAndIn);
    RegisterAbilityStart(ABILITYFUNC_SHADOW_TELEPORT, AbilityShadowTeleport);
    RegisterAbilityStart(ABILITYFUNC_VURORGHOST, AbilityVurorGhost);
    RegisterAbilityStart(ABILITYFUNC_VURORGHOST_ACTIVATE, AbilityVurorGhostActivate);
    RegisterAbilityStart(ABILITYFUNC_PLAY_SFX, AbilityPlaySfx);
}

} // namespace Morvek

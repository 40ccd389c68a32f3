// The physical side of an AI character: what holds it up (the react step),
// breaking out of a grip in the air, the daze, flight, riders, weapons at
// their attach points and the reactions to a blocked hit.
#include "game/ai/AIComp.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIVurorBlocking.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"
#include "game/locomotion/ActionResource.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "fx/effects/VfxManager.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cstdio>
#include <cstring>

namespace Morvek {

const uint32_t kAIGetGrippedBeginEvent = NameCrc("AIGetGrippedBegin");
const uint32_t kAIBreakOutFromGripEvent = NameCrc("AIGetBreakOutFromGrip");
const uint32_t kAIBlockedAnAttackEvent = NameCrc("BlockedAnAttack");
const uint32_t kAICounteredAnAttackEvent = NameCrc("CounteredAnAttack");

using VintraMath::Vec4;

namespace {

// Signal ids outside 1 to kMoveSetInSignalCount - 1 are dropped, so callers can pass a stored 0
// for "no signal", as SetRider does with an unset ridingSignal.
void SetPhysicalSignal(RenID ren, int signal, bool on)
{
    if (signal <= 0 || signal >= kMoveSetInSignalCount)
        return;
    if (EventComp* events = EventsOf(ren))
        events->SetEvent(signal, on, EventComp::kHeld);
}

// With no manager or no state machine the answer is false, so an AI without a move set counts as
// neither gripped nor following a spline.
bool PhysicalOutSignal(RenID ren, int signal)
{
    const MoveSetComp* moveSet = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(ren) : nullptr;
    return moveSet && TestSignal(moveSet->Layer(0).outSignals, signal);
}

AnimationComp* AnimationOfAI(RenID ren) { return gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr; }

// A true result also proves the pointer is not null; UpdateGetUp, TrackRagdollRest and StopRagdoll
// use the animation after this test without checking it again.
bool DrivenByBehavior(const AnimationComp* animation)
{
    return animation && animation->HasPhysicalCharacter() && animation->IsBehaviorActiveAndDriving();
}

// Squared to spare the root, so compare it with squared limits. The w part is ignored.
float SpeedSq(const Vec4& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

} // namespace

// Turns a counter kind into the key of the link to follow from the current ability. 0 means the
// kind has no link, and TryCounterAttack gives up on it.
uint32_t AICounterLinkName(int hitKind)
{
    switch (hitKind) {
    case 2: return 0xE87506B3;
    case 3: return 0x9AF65EC0;
    case 4: return 0x3150D63B;
    case 5: return 0x74B93B17;
    case 6: return 0x85885CCB;
    default: return 0;
    }
}

// Runs once per step in a fixed order: ask physics, add the states that need no ground, apply the
// stop grace, overrule footing on a character, count unsupported steps, then write the signals and
// store the results. Each stage may overturn the one before, so moving one changes who wins.
void AIComp::React()
{
    // Counted before the early return, so steps in which the AI is out of the world or its brain
    // is off are included.
    ++reacts;
    Ren* record = RenGetRecord(renID);
    if (!record || (record->flags & kRenFlagInWorld) == 0 || (brainDisabled & kAIBrainOff))
        return;
    const float dt = gEngineFrameTime;
    SupportSnapshot snapshot;
    const AnimationComp* animation = AnimationOfAI(renID);
    const bool physical = DrivenByBehavior(animation);
    PhysicsComp* physics = record->physics;
    MorvekPhysicsEntity_Base* under = nullptr;
    MorvekPhysicsPhantomObject* walker = nullptr;
    Vec4 point;
    uint32_t supportRen = kNoRen;
    bool slippery = false;
    Vec4 normal(0.0f, 1.0f, 0.0f, 0.0f);
    const bool answered = physics && physics->IsSupported(&point, &supportRen, &under, &walker, &normal, &slippery);
    const bool followingSpline = PhysicalOutSignal(renID, kOut_FollowingSpline);
    const FinishingMoveComp* finishing = FindFinishingMoveComp(renID);
    // Ground contact is only one way to be supported. Flying, large movers, splines, keyframed
    // recovery and a running finishing move count without any answer from physics.
    bool isSupported = answered || flying || largeMover || followingSpline ||
                       (physics && physics->GetMotionState() == kMotionKeyframedRecovery) || (finishing && finishing->running);
    if (answered) {
        snapshot.ren = supportRen;
        snapshot.point = point;
        snapshot.onCharacter = walker != nullptr;
        snapshot.normal = normal;
    }
    // A heavy AI pushes a body that switches navigation collision off from under it.
    if (largeMover && supportRen != kNoRen && RenIsValid(supportRen))
        if (PhysicsComp* below = PhysicsOf(supportRen); below && below->TogglesNavigationCollision())
            below->SetVelocity(Vec4(0.0f, 0.0f, 1.0f, 0.0f), 4.0f);

    // Just after it stops walking it counts as supported for a moment.
    const ActionDirectLocomotionAI* locomotion =
        static_cast<const ActionDirectLocomotionAI*>(GetActionDirectLocomotionAI(renID));
    const bool moving = locomotion && !locomotion->IsIdle();
    if (followingSpline || (wasMoving && !moving)) {
        // The current step already uses up its dt. While a spline is followed the grace is set
        // anew each step, so it really starts to run down when the spline ends.
        stopGrace = kAIStopGraceSeconds - dt;
        // A body driven by its physics behavior gets no grace; the timer runs, but support must
        // come from the tests above.
        if (!physical) {
            unsupportedSteps = 0;
            isSupported = true;
        }
    } else if (stopGrace > 0.0f) {
        // The step that takes the timer to zero or below still counts as supported; the next one
        // no longer enters this branch.
        stopGrace -= dt;
        if (!physical) {
            unsupportedSteps = 0;
            isSupported = true;
        }
    }
    // Must come after the test above, which compares the previous step's value with the current
    // one to catch the moment of stopping.
    wasMoving = moving;

    const Vec4* own = RenGetPosition(renID);
    // Height of the AI above its support point, or 0 when there is no support answer or no
    // position.
    const float distance = answered && own ? own->y - point.y : 0.0f;
    CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(renID) : nullptr;
    // Comes after the grace so that it also cancels support granted there. Flyers are exempt,
    // which keeps mounted riders supported, since SetRider marks them as flying.
    if (snapshot.onCharacter && !flying && !largeMover) {
        // Standing on another character is no footing.
        isSupported = false;
        if (character)
            character->TrackStateTimer(distance, false);
    } else if (character) {
        character->TrackStateTimer(distance, isSupported);
    }

    bool lost = false;
    // In_Supported is dropped only after more than kAIUnsupportedSteps misses in a row. With a
    // limit of 3, misses 1 to 3 leave the signal as it was and the 4th clears it; one supported
    // step sets the count back to 0.
    if (isSupported) {
        unsupportedSteps = 0;
    } else if (++unsupportedSteps > kAIUnsupportedSteps) {
        SetPhysicalSignal(renID, kIn_Supported, false);
        lost = true;
    }
    if (isSupported && !lost) {
        // Balance is lost when the body underfoot moves or turns too fast. The cast yields null
        // for no body or another kind of body, and bodies flagged as sticky navigation are left
        // out however fast they are.
        if (auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(under);
            body && (body->GetTypeFlags() & MorvekCollisionFlags::kStickyNavigation) == 0 &&
            (SpeedSq(body->GetLinearVelocity()) > kAISupportLinearSpeedSq ||
             SpeedSq(body->GetAngularVelocity()) > kAISupportAngularSpeedSq))
            SetPhysicalSignal(renID, kIn_LosingBalance, true);
        SetPhysicalSignal(renID, kIn_Supported, true);
    }
    SetPhysicalSignal(renID, kIn_Slipping, slippery);
    // Cleared each step and raised again below only while the spine is still fast, so it cannot
    // outlast the motion.
    SetPhysicalSignal(renID, kIn_MovingFast, false);
    if (physical) {
        static const uint32_t kSpineRootBone = NameCrc("Spine[0]");
        const auto* spine =
            dynamic_cast<const MorvekPhysicsEntity_Havok*>(animation->FindPhysicalPartByBone(kSpineRootBone));
        if (spine && SpeedSq(spine->GetLinearVelocity()) > kAISpineFastSpeed * kAISpineFastSpeed) {
            // The spine must stay fast for kAISpineFastSeconds without a break. One slow step, or
            // a missing spine part, refills the countdown; once it has run out, the signal is
            // raised each step until that happens.
            spineFast -= dt;
            if (spineFast <= 0.0f)
                SetPhysicalSignal(renID, kIn_MovingFast, true);
        } else {
            spineFast = kAISpineFastSeconds;
        }
    }
    // These two react at different speeds: supported turns false on the first miss, while
    // clothGrounded keeps its old value through the tolerated misses and falls only when support
    // is really lost.
    supported = isSupported && !lost;
    clothGrounded = isSupported || (clothGrounded && !lost);
    // Stored even when physics gave no answer; the default snapshot then replaces the old one, so
    // a former support is not kept.
    support = snapshot;
}

// Watches a grip from the first step the move set reports it. The AI breaks out on request, at the
// latest recovery time, or by winning a repeated roll after the earliest time. In both time fields
// -1 means "not set".
void AIComp::UpdateAirRecovery()
{
    if (brainDisabled & kAIBrainOff)
        return;
    if (!PhysicalOutSignal(renID, kOut_IsVurorGripped)) {
        // Leaving the grip wipes the request too, so one made outside a grip does not free the AI
        // from the next.
        gripNoticedAt = lastRecoveryRoll = -1.0f;
        airRecoveryRequested = false;
        return;
    }
    const float earliest = RenAttribGetFloat(renID, kAIEarliestRecoveryAttrib);
    // An earliest time of -1 switches recovery off altogether, even for a request or after the
    // latest time.
    if (earliest == -1.0f)
        return;
    const float now = Now();
    if (gripNoticedAt == -1.0f) {
        gripNoticedAt = now;
        if (brain)
            brain->HandleEvent(kAIGetGrippedBeginEvent, nullptr);
        // Without a request the first step only notes the time and tells the brain; the time
        // limits are looked at from the next step on.
        if (!airRecoveryRequested)
            return;
    }
    const float held = now - gripNoticedAt;
    bool recover = airRecoveryRequested || held >= RenAttribGetFloat(renID, kAILatestRecoveryAttrib);
    // The first roll comes as soon as the earliest time is reached, later ones at the set
    // interval. With an earliest time of 1 s and an interval of 0.5 s, rolls fall at about 1.0,
    // 1.5 and 2.0 s.
    if (!recover && held >= earliest &&
        (lastRecoveryRoll == -1.0f || now - lastRecoveryRoll >= RenAttribGetFloat(renID, kAIRecoveryRollAttrib))) {
        lastRecoveryRoll = now;
        // A draw of 0.5 gives 50.5, cut to a roll of 50, which recovers if the chance attribute is
        // 50 or more.
        const int roll = int(RandomDraw() * 101.0f - 1e-06f);
        recover = RenAttribGetInt(renID, kAIRecoveryChanceAttrib) >= roll;
    }
    if (!recover)
        return;
    const CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(renID) : nullptr;
    if (VurorGripComp* grip = character && gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(character->gripper)
                                                              : nullptr) {
        // The gripper keeps its own list of victims, so its slot has to be dropped as well; a
        // negative slot means this AI is not in it.
        if (const int slot = grip->FindGrippedSlot(renID); slot >= 0)
            grip->ChangeSlotState(slot, VurorGripParams::kDropped);
    }
    SetPhysicalSignal(renID, kIn_VurorGripBreak, true);
    if (AnimationComp* animation = AnimationOfAI(renID)) {
        animation->PlayChoreBlock(NameCrc("CHORE_AIR_RECOVERY"), NameCrc("AirRecovery"), false);
        if (animation->HasPhysicalCharacter())
            animation->ReturnFromBehaviorControl(nullptr, 0.5f, nullptr, false);
    }
    SetPhysicalSignal(renID, kIn_OutOfControl, false);
    // If the move set still reports the grip on the next step, it is treated as a new one, with a
    // new start time and a new begin event.
    gripNoticedAt = lastRecoveryRoll = -1.0f;
    airRecoveryRequested = false;
    if (brain)
        brain->HandleEvent(kAIBreakOutFromGripEvent, nullptr);
}

// A nonzero dazeEffect marks a running daze, and UpdateDaze ends it. An AI without a GameComp or
// without health is not dazed.
void AIComp::StartDazed()
{
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(renID) : nullptr;
    if (!game || game->GetHealth() <= 0.0f)
        return;
    dazeTimer.Start(RenAttribGetFloat(renID, kAIDazeSecondsAttrib), Now());
    if (dazeEffect != 0)
        return;   // a second daze only restarts the countdown
    // Kept even if the catalogue lacks the asset, so the daze still runs until its timer ends. An
    // attribute of 0 leaves no daze for UpdateDaze to end.
    dazeEffect = RenAttribGetAsset(renID, kAIDazeEffectAttrib);
    if (dazeEffect != 0 && AssetCatalog::FindAsset(dazeEffect, ASSET_TYPE_DT_CHARCTER_VFX, false)) {
        if (gpVfxManager)
            gpVfxManager->AttachEffectsToBones(renID, dazeEffect, true);
        SetPhysicalSignal(renID, kIn_AbsorbingElectric, true);
        SetPhysicalSignal(renID, kIn_AbsorbingElectricPlayAnim, true);
    }
}

void AIComp::UpdateDaze()
{
    if (dazeEffect == 0 || !dazeTimer.IsDone(Now()))
        return;
    if (gpVfxManager)
        gpVfxManager->AttachEffectsToBones(renID, dazeEffect, false);
    // Cleared only after the detach call, which needs the id; from here on StartDazed can attach
    // an effect again.
    dazeEffect = 0;
    SetPhysicalSignal(renID, kIn_AbsorbingElectric, false);
}

void AIComp::ApplyCanGoDynamic()
{
    static const uint32_t kCanGoDynamic = NameCrc("character_canGoDynamic");
    SetPhysicalSignal(renID, kIn_NoVurizizeRig, RenAttribGetOwnBoolean(renID, kCanGoDynamic));
}

// Brings a driven body back to animation once it has stayed near one spot for delay seconds. The
// countdown starts over when the AI is gripped, not driven, locked, or has moved away.
void AIComp::TrackRagdollRest(float delay)
{
    const Vec4* position = RenGetPosition(renID);
    if (!position)
        return;
    AnimationComp* animation = AnimationOfAI(renID);
    const auto restart = [&] {
        ragdollRestPosition = *position;
        ragdollRestCountdown = delay;
    };
    if (gripped || !DrivenByBehavior(animation) || animation->IsPhysicalCharacterLocked()) {
        restart();
        return;
    }
    // 16 is the square of 4 units. A drift of 3 units gives 9 and keeps the countdown; 5 units
    // give 25, and the new place becomes the rest position.
    if (DistanceSq3(*position, ragdollRestPosition) > 16.0f)
        restart();
    ragdollRestCountdown -= gEngineFrameTime;
    if (!(ragdollRestCountdown < 0.0f))
        return;
    animation->ReturnFromBehaviorControl(nullptr, 1.5f, nullptr, true);
    if (const EventComp* events = EventsOf(renID); events && events->moveSet)
        events->moveSet->Layer(MoveSetComp::kMainLayer).Reset(true);
}

// Raises In_GetUp for a driven body by one of two ways: the normal one for a supported body at
// rest with a usable get-up position, or the ground timer when those tests fail.
void AIComp::UpdateGetUp()
{
    // Comes before the canGetUp and recoveryAllowed tests, so the 30 second rest limit works for
    // bosses even while getting up is not allowed.
    if (GetBrainType() == eBrainBoss || GetBrainType() == eBrainBossOverwrite)
        TrackRagdollRest(30.0f);
    AnimationComp* animation = AnimationOfAI(renID);
    if (!DrivenByBehavior(animation) || !canGetUp || !recoveryAllowed)
        return;
    const EventComp* events = EventsOf(renID);
    // A body left lying driven while no reaction owns it in the move set
    // (and not on its way back to animation) goes back out of control: the
    // get-up waits for the reaction that takes it.
    const bool reactionOwnsBody =
        events && events->moveSet && events->moveSet->Layer(MoveSetComp::kMainLayer).BodyMode() == 2;
    if (!animation->IsPhysicalCharacterLocked() && !reactionOwnsBody) {
        SetPhysicalSignal(renID, kIn_GetUp, false);
        SetPhysicalSignal(renID, kIn_OutOfControl, true);
        return;
    }
    // The stationary timers take the frame time, and the short circuit leaves them out while
    // In_GetUp is already set.
    if ((events && events->TestState(kIn_GetUp)) || !animation->StationaryTimersExpired(gEngineFrameTime))
        return;
    const auto rise = [this] {
        SetPhysicalSignal(renID, kIn_GetUp, true);
        SetPhysicalSignal(renID, kIn_OutOfControl, false);
        SetPhysicalSignal(renID, kIn_VurorGripThrow, false);
    };
    // The get-up position is worked out last, only for a body that is both supported and
    // stationary.
    if (supported && animation->IsBodyStationary() && animation->DetermineGetupPosition() != AnimationComp::kGetupNone) {
        rise();
        return;
    }
    if (TickGroundTime()) {
        // Emptied so that the next forced get-up has to wait its full time again.
        groundTime = 0.0f;
        rise();
    }
}

// Does nothing unless the behavior drives the body. Out-of-control and grip signals are cleared so
// the move set does not stay in those states, and In_Supported is set at once without waiting for
// the next React.
void AIComp::StopRagdoll()
{
    AnimationComp* animation = AnimationOfAI(renID);
    if (!DrivenByBehavior(animation))
        return;
    animation->StopPhysicalCharacter(true, false);
    for (const int signal : {kIn_OutOfControl, kIn_VurorGripLift, kIn_VurorGripHold, kIn_VurorGripTranslate, kIn_VurorGripThrow})
        SetPhysicalSignal(renID, signal, false);
    SetPhysicalSignal(renID, kIn_Supported, true);
}

// Only weapons in the AI's own set are accepted, because the entry supplies the bone to attach to.
// False means nothing was changed.
bool AIComp::AttachWeapon(RenID weapon)
{
    const WeaponSet::Entry* entry = nullptr;
    for (int i = 0; i < weapons.entryCount && i < WeaponSet::kMaxEntries && !entry; ++i)
        if (weapons.entries[i].weapon == weapon)
            entry = &weapons.entries[i];
    // A weapon of 0 could match an empty entry in the loop, so it is refused here.
    if (!entry || weapon == 0)
        return false;
    if (AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->GetOrCreateComp(renID) : nullptr)
        attachments->AttachRenToNamedPoint(entry->equipBone, weapon);
    // A held weapon does not block the line of sight.
    Ren* record = RenGetRecord(weapon);
    // Clears one bit of the combined type flags and writes the others back as they were.
    if (record && record->physics)
        record->physics->SetBodyTypeFlags(record->physics->GetCombinedTypeFlags() & ~0x8000u);
    SetPhysicalSignal(renID, kIn_EmberbrandAvailable, true);
    if (record && record->physics)
        record->physics->ModifyCollisionFlags(false, kAIWeaponCollisionFlags);
    return true;
}

bool AIComp::DetachWeapon(RenID weapon)
{
    AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(renID) : nullptr;
    // Looks up the attachments without creating any, and clears the signal only if the weapon
    // really came off.
    if (!attachments || !attachments->DetachRen(weapon))
        return false;
    SetPhysicalSignal(renID, kIn_EmberbrandAvailable, false);
    return true;
}

// Each of the two AIs remembers one riding signal, cleared before the new one is written. Going
// from signal 40 to 41 clears 40, sets 41 and stores 41, which SetRider later clears on dismount.
void SetRidingSignal(RenID first, RenID second, int signal, bool on)
{
    for (const RenID ren : {first, second}) {
        AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
        if (!ai)
            continue;
        SetPhysicalSignal(ren, ai->ridingSignal, false);
        // A number from data outside the in-signal table is never written.
        if (signal <= 0 || signal >= kMoveSetInSignalCount) {
            ai->ridingSignal = 0;
            continue;
        }
        SetPhysicalSignal(ren, signal, on);
        ai->ridingSignal = on ? signal : 0;
    }
}

// Keeps only what follows the last slash of either kind: "actors/raider" on "bear" becomes
// "raider_Rider_on_bear". Null arguments count as empty text.
std::string MakeRiderName(const char* actorAsset, const char* mount)
{
    const char* base = actorAsset ? actorAsset : "";
    for (const char* c = base; *c; ++c)
        if (*c == '/' || *c == '\\')
            base = c + 1;
    char name[kAIRiderNameLength + 1];
    // Longer names are cut to kAIRiderNameLength characters and still end in a zero.
    std::snprintf(name, sizeof name, "%s_Rider_on_%s", base, mount ? mount : "");
    return name;
}

namespace {

// The eight locomotion resources a rider controls, mounted or not.
void TakeOwnResources(RenID rider)
{
    ActionResourceList* list = GetCharacterActionResources(rider);
    if (!list)
        return;
    for (const uint32_t id :
         {kActionResourceDesiredSpeed, kActionResourceDestinationPoint, kActionResourceEngagedInCombat,
          kActionResourceFacing2D, kActionResourceHeading2D, kActionResourceLocomotionLock,
          kActionResourceMobilityType, kActionResourceRun})
        if (ActionResourceBase* resource = list->FindResource(id))
            resource->sourceRen = rider;
}

void TellRiderLocomotion(RenID rider, uint32_t context)
{
    if (auto* locomotion = static_cast<ActionDirectLocomotionAI*>(GetActionDirectLocomotionAI(rider)))
        locomotion->ChangeLocomotionContext(context);
}

} // namespace

// A slot without an asset or attach point is turned away inside SpawnRider, so mounts with one
// rider or none need no special case.
void AIComp::SpawnRiders()
{
    for (int slot = 0; slot < 2; ++slot)
        SpawnRider(RenAttribGetAsset(renID, kAIRiderAssetAttribs[slot]), slot,
                   RenAttribGetString(renID, kAIRiderPointAttribs[slot]));
}

// Returns the new rider's id, or 0 if the slot is not 0 or 1, the asset or point is empty, the
// mount has no location, or the spawn fails.
RenID AIComp::SpawnRider(uint32_t actorAsset, int slot, const char* attachPoint)
{
    if (actorAsset == 0 || !attachPoint || !*attachPoint || slot < 0 || slot > 1)
        return 0;
    const Ren* mount = RenGetRecord(renID);
    if (!mount || !mount->location)
        return 0;
    const char* asset = AssetCatalog::GetAssetName(actorAsset, ASSET_TYPE_ACTOR);
    const std::string base = MakeRiderName(asset, RenGetActorName(renID));
    char name[kRenNameBufferSize];
    // If no unique name can be made, the plain base name is used, cut to the buffer.
    if (!RenMakeUniqueName(name, base.c_str()))
        std::snprintf(name, sizeof name, "%s", base.c_str());
    VintraMath::TQPair placement;
    // The rider appears at the mount's own position and rotation; SetRider then moves the link to
    // the named point.
    placement.FromMatrix(mount->location->matrix);
    const Ren* spawned = Engine().SpawnActor(name, nullptr, actorAsset, placement.t, placement.q, Vec4(1, 1, 1, 0));
    if (!spawned)
        return 0;
    SetRider(spawned->renID, true, slot, NameCrc(attachPoint));
    return spawned->renID;
}

// On dismount the rider and point arguments are ignored and the slot's stored rider is used, which
// is why DismountRiders can pass zeros.
void AIComp::SetRider(RenID rider, bool attach, int slot, uint32_t attachPointCrc)
{
    if (slot < 0 || slot > 1)
        return;
    if (attach) {
        // Written before the rider is checked; if it turns out to be invalid or has no AI, the
        // test below empties the slot again.
        riders[slot] = rider;
        riderPoints[slot] = attachPointCrc;
    }
    const RenID current = riders[slot];
    if (current == 0)
        return;
    AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(current) : nullptr;
    if (!RenIsValid(current) || !ai) {
        riders[slot] = 0;   // gone with its AI: nothing left to mount or dismount
        riderPoints[slot] = 0;
        return;
    }
    AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->GetOrCreateComp(renID) : nullptr;
    SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(current) : nullptr;
    EventComp* events = EventsOf(current);
    if (attach) {
        // Flying makes React count the rider as supported although it sits on another character.
        ai->SetIsFlying(true);
        if (attachments)
            attachments->AttachRenToNamedPoint(attachPointCrc, current);
        TellRiderLocomotion(current, kAIRiderAttachEvent);
        SetPhysicalSignal(current, kIn_RideVehicle, true);
        ai->riddenAI = renID;
        if (social)
            social->secondOwner = gpSocialManager->GetSocialComp(renID);
        // Paired with the false in the dismount branch; keep both together when changing either.
        if (events)
            events->SetCountedFlag(kWindow_HideWeapon, true);
        ai->weapons.UpdateHideWeapon(false);
        if (social)
            social->ApplyTargetPriorityWeights(0);
    } else {
        ai->SetIsFlying(false);
        if (attachments)
            attachments->DetachRen(current);
        TellRiderLocomotion(current, NameCrc("Combat"));
        SetPhysicalSignal(current, kIn_RideVehicle, false);
        // Clears whatever signal SetRidingSignal last stored for the rider, then forgets it.
        SetPhysicalSignal(current, ai->ridingSignal, false);
        ai->ridingSignal = 0;
        ai->riddenAI = 0;
        if (social) {
            social->secondOwner = nullptr;
        }
        if (events)
            events->SetCountedFlag(kWindow_HideWeapon, false);
        ai->weapons.UpdateHideWeapon(false);
        if (social)
            social->RefreshTargetPriorityWeights();
        riders[slot] = 0;
        riderPoints[slot] = 0;
    }
    // Done after mounting and after dismounting, so the rider is the source of its own movement
    // resources in both cases.
    TakeOwnResources(current);
}

void AIComp::DismountRiders()
{
    for (int slot = 0; slot < 2; ++slot)
        SetRider(0, false, slot, 0);
    riders[0] = riders[1] = 0;
}

// Only slots with a rider asset are checked, so a mount that asks for no riders has them all.
bool AIComp::HasAllRiders() const
{
    for (int slot = 0; slot < 2; ++slot)
        if (RenAttribGetAsset(renID, kAIRiderAssetAttribs[slot]) != 0 && !RenIsValid(riders[slot]))
            return false;
    return true;
}

// A counter goes to TryCounterAttack, any other block is settled here. Only a brain of the boss
// overwrite type is told, and it gets the countered event even if no counter ability was found.
void AIComp::OnBlockedHit(const GameDamage& hit, bool counter)
{
    uint32_t event = kAICounteredAnAttackEvent;
    if (counter) {
        TryCounterAttack(hit);
    } else {
        // An untimed block of a melee blow still shows the move set the
        // blocked blade (In_MeleeBlock); any other blocked hit is paid for
        // out of vazid energy while the AI holds its block.
        if (hit.typeWord & kDamageMelee) {
            if (EventComp* events = EventsOf(renID))
                events->BlockMelee(hit);
        } else if (IsVurorBlocking()) {
            if (CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(renID) : nullptr)
                character->ConsumeEnergy(hit.amount, true);
            if (EventComp* events = EventsOf(renID))
                events->BlockDone(hit);
        }
        event = kAIBlockedAnAttackEvent;
    }
    if (brain && GetBrainType() == eBrainBossOverwrite)
        brain->HandleEvent(event, nullptr);
}

// Finds the counter ability, then either has the AI perform it or goes straight to damage. Glaive
// hits take a named ability from the block asset; other kinds go to vurorBlocking if there is one,
// else through a link of the current ability.
void AIComp::TryCounterAttack(const GameDamage& hit)
{
    // The kind is worked out on a copy, so the hit reaches the later calls unchanged.
    GameDamage copy(hit);
    const int kind = DamageCounterType(copy);
    AbilityAssetKey ability;
    if (kind != kCounterGlaive && vurorBlocking) {
        vurorBlocking->OnCounterHit(hit);
        return;
    }
    if (kind != kCounterGlaive) {
        const uint32_t link = AICounterLinkName(kind);
        if (link == 0 || currentAbility.IsEmpty())
            return;
        const Ability* def = nullptr;
        // The lock fills def, which is used only inside this scope; the linked ability leaves it
        // as a key and is locked again below.
        AutoLockAbilityKeyDef lock(currentAbility, &def);
        if (!def)
            return;
        ability = AbilityDefGetLinkedAbility(def, link, 0, 0);
    } else {
        if (!meleeBlockReactions)
            return;
        AbilityRef::SetInGroup(ability, RenAttribGetAsset(renID, kAIBlockAssetAttrib),
                               RenAttribGetString(renID, kAIMeleeCounterNameAttrib));
        // With no counter ability to be found, the hit is handled as a plain melee block and the
        // attacker's events are reset.
        if (ability.IsEmpty()) {
            if (EventComp* events = EventsOf(renID))
                events->BlockMelee(hit);
            if (EventComp* attacker = EventsOf(hit.attacker))
                attacker->ResetEvents();
            return;
        }
    }
    if (ability.IsEmpty())
        return;
    const Ability* linked = nullptr;
    AutoLockAbilityKeyDef lock(ability, &linked);
    // A glaive counter is performed even if its definition has no brain behavior or could not be
    // found; a linked one needs a behavior.
    if (kind == kCounterGlaive || (linked && linked->mBrain.behavior != 0)) {
        // Set before the event and the ability, so that the attacker is already the target when
        // the brain handles them.
        perception.SetTarget(*this, hit.attacker);
        if (brain)
            brain->HandleEvent(kAICounterEvent, nullptr);
        if (brain)
            brain->ApplyAbility(ability, false, kAICounterPriority, nullptr);
        // Stored whether or not there is a brain, so the request is recorded in both cases.
        requestedAbility = ability;
        requestedPriority = kAICounterPriority;
        return;
    }
    // Without a behavior to perform, only a fresh damage record naming the hit's attacker is
    // handed on; the amount and type of the blocked hit are not carried over.
    GameDamage damage;
    damage.attacker = hit.attacker;
    SetupAbilityDamage(renID, ability, &damage);
}

} // namespace Morvek

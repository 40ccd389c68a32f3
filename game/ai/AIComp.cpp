// An AI's life and mind: its making, start-up and reset, the think that runs
// its perception, brain, behaviour and move set each frame, its move, and
// its death, recycling and revival. Its weapons and blocks, what it notices
// around it and its abilities' answers live in AIComp*.cpp beside this.
#include "game/ai/AIComp.h"
#include "engine/entity/RenDraws.h"
#include "game/player/PlayerAimHelpers.h"

#include "game/ai/AIBossBrain.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIListener.h"
#include "game/ai/AILookups.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIVurorBlocking.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/SocialManager.h"
#include "game/components/SpawnerManager.h"
#include "game/components/VoiceManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/AIAbilitiesSchema.h"
#include "game/schemas/VurorBlockingSchema.h"
#include "game/locomotion/ActionAIJump.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/SteeringCursor.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMeter.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxManager.h"
#include "simulation/destruction/DMMShield.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

// Carries one AI through its lives and through each frame. Think settles first whether the AI is
// awake, suspended or recycled, then handles a corpse or runs perception, brain, behaviours and
// aim in that order, and runs the move set last so that it sees what they decided. OnDeath
// releases the group and spawner, Recycle clears the component and takes it out of the world, and
// Revive switches it on again. Reset is shared by the constructor and Recycle, so whatever needs
// the old group, spawner or throw must happen before it.
const uint32_t kAIFailToFindPathEvent = NameCrc("FailToFindPath");   // 0xA3E9CF36
const uint32_t kAIMaxStepUpAttrib = NameCrc("characterNavigation_maxStepUpHeight");
const uint32_t kAIMaxStepDownAttrib = NameCrc("characterNavigation_maxStepDownHeight");

using VintraMath::Vec4;

namespace {

// The enter and exit messages of a trigger volume: the counter moves only
// for a volume of group 0x20, and any volume's message counts as handled.
bool CountTriggerVolume(RenID volume, RenID receiver, int step)
{
    // A sender that isn't a volume returns false, leaving the message unhandled.
    const VolumeComp* comp = gpVolumeManager ? gpVolumeManager->Find(volume) : nullptr;
    if (!comp)
        return false;
    // Entering adds one and leaving takes one away, so an AI inside two overlapping volumes stays
    // counted after it leaves the first.
    if ((comp->GetGroupMask() & kAITriggerVolumeGroup) != 0)
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(receiver) : nullptr)
            ai->triggerVolumes += step;
    return true;
}
bool OnAIEnterVolume(const GameMessage&, RenID sender, RenID receiver) { return CountTriggerVolume(sender, receiver, 1); }
bool OnAIExitVolume(const GameMessage&, RenID sender, RenID receiver) { return CountTriggerVolume(sender, receiver, -1); }

float HealthOf(RenID ren, bool* known = nullptr)
{
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr;
    if (known)
        *known = game != nullptr;
    // A ren without a game component reads as alive with health 1; known lets the caller tell that
    // apart from real health.
    return game ? game->GetHealth() : 1.0f;
}

// In the engine's active sectors: with fewer than two sectors every place is.
bool InActiveSector(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record && record->location && record->location->sectors.InActiveSectors();
}

const Vec4* PlayerPosition()
{
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    return player ? RenGetPosition(player) : nullptr;
}

} // namespace

void AIComp::TearDown()
{
    if (AbilityManager* abilities = AbilityManager::Get())
        abilities->StopAbilitiesOfRen(renID);
    // The component is handed over while spawner is still set. Health at or below 0 reports the AI
    // as killed, and a pooled one doesn't leave again.
    if (spawner != 0 && !IsPooled())
        LeaveSpawner(*this, HealthOf(renID) <= 0.0f);
    spawner = 0;
    vurorBlocking.reset();
    weapons.DestroyWeapons();
    // Its riders walk again; as a rider it leaves its mount's slot.
    DismountRiders();
    if (AIComp* mount = gpAIManager ? gpAIManager->GetAIComp(riddenAI) : nullptr) {
        for (int slot = 0; slot < 2; ++slot)
            if (mount->riders[slot] == renID)
                mount->riders[slot] = 0;
    }
    riddenAI = 0;
}

AIComp::AIComp(RenID ren) : renID(ren), draws(RenStreamSeed(ren, RenStreamKind::AI))
{
    // What its brain draws as it is made is its own already.
    const VintraMath::RandomStreamScope ownDraws(&draws);
    weapons.owner = ren;
    const float now = Now();
    // A timer of zero length is done at once, so the slots start out expired.
    for (RecentProjectile& p : recentProjectiles)
        p.timer.Start(0.0f, now);
    fallTimer.Start(0.0f, now);
    fallDelay = RenAttribGetFloat(ren, kAIFallDelayAttrib);
    takesCollisionDamage = RenAttribGetBoolean(ren, kAICollisionDamageAttrib);
    // A height not above 0 is none, as the physics character takes it.
    const float up = RenAttribGetFloat(ren, kAIMaxStepUpAttrib), down = RenAttribGetFloat(ren, kAIMaxStepDownAttrib);
    // -1 stands for no step height, and Move hands it to the physics as it is. An attribute of 0.4
    // stays 0.4; one of 0 becomes -1.
    maxStepUp = up > 0.0f ? up : -1.0f;
    maxStepDown = down > 0.0f ? down : -1.0f;
    if (const int bossType = RenAttribGetInt(ren, kAIBossTypeAttrib);
        bossType == kAIBossTypeValue || bossType == kAIBossFightTypeValue) {
        // A boss brain is made and owned here, and mBossBrain tells the destructor to delete it. A
        // brain from the manager isn't deleted by this component.
        brain = new AIBossBrain(ren, bossType == kAIBossTypeValue ? eBrainBossOverwrite : eBrainBoss);
        mBossBrain = true;
    } else if (gpAIManager) {
        brain = gpAIManager->CreateBrain(ren);
    }
    if (brain)
        brain->BindComponents(*this);
    // Owner ids are set before Reset, which goes through weapons and turretInfo.
    turretInfo.owner = ren;
    Reset();
}

void AIComp::Reset()
{
    // Clears what belongs to one life. The brain, perception, target and the active mark aren't
    // reset here; Recycle sees to those itself.
    const float now = Now();
    allyAlerted = false;
    spawner = 0;
    groupId = 0;
    firstSpawn = true;
    tether = AITether();
    thrownFrom = Vec4();
    thrownTracking = false;
    behaviorOverrides.Clear();
    behaviorOverrideValue = 0.0f;
    invulnerableReasons = 0;
    deathAwardAllowed = true;
    fellToDeath = false;
    contactScanEnabled = true;
    incomingObject = 0;
    incomingEntity = nullptr;
    for (RecentProjectile& p : recentProjectiles) {
        p.ren = 0;
        p.timer.Start(0.0f, now);
    }
    recentProjectileMask = 0;
    // Called rather than clearing the field, because gravity, the jets and the held in-signal have
    // to follow it.
    SetIsFlying(false);
    support = SupportSnapshot();
    clothGrounded = false;
    aim.Reset(now);
    abilityData = AbilityData();
    ReleaseZeroGObject();
    collisionRecorded = false;
    recordedCollision = RecordedCollision();
    bodyHitHoldTime = kAIBodyHitHoldSeconds;
    bodyHitMinStrength = kAIBodyHitMinStrength;
    bodyHit = BodyHit();
    supported = wasMoving = false;
    unsupportedSteps = 0;
    stopGrace = -1.0f;
    spineFast = kAISpineFastSeconds;
    canGetUp = RenAttribGetBoolean(renID, kAICanGetUpAttrib);
    reactionTimes = ReactionTimes();
    reactionTimes.shared = RenAttribGetFloat(renID, kAIBehaviorTimeAttrib);
    longestGroundTime = RenAttribGetFloat(renID, kAILongestGroundTimeAttrib);
    groundTime = groundRecoveryValue = 0.0f;
    recoveryAllowed = true;
    airRecoveryRequested = false;
    gripNoticedAt = lastRecoveryRoll = -1.0f;
    dazeTimer.Start(0.0f, now);
    // The effect is detached while its id is still known; the next line forgets it.
    if (dazeEffect != 0 && gpVfxManager)
        gpVfxManager->AttachEffectsToBones(renID, dazeEffect, false);
    dazeEffect = 0;
    InterruptIfOperatingTurret();
    turretInfo.Reset();
    weapons.Reset();
    brainDisabled = 0;
    fallTimer.Start(0.0f, now);
    lastGrounded = Vec4();
    ragdollRestPosition = Vec4();
    ragdollRestCountdown = 3.4028235e38f;
    fireHold = false;
    partnerRen = 0;
    secondaryTimer.Start(0.0f, now);
    actionTimer.Start(0.0f, now);
    markedForRecycle = false;
    // The riders are let go before the AI's own mount is forgotten.
    DismountRiders();
    riddenAI = 0;
    renToAvoid = 0;
    recentBlocks = 0;
    recentBlockTimer.Start(kAIRecentBlockSeconds, now);
    // Back to no behaviour. The instances are kept for the next life: a
    // behaviour may be the caller of this very reset.
    behaviors.StopBehavior(behaviors.currentType);
}

AIComp::~AIComp()
{
    // Its listener goes with it; one its physics component deleted already has let go.
    delete collisionListener;
    // The animation component holds a pointer to a member of this object, so it must drop it
    // before the object is gone.
    if (AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(renID) : nullptr)
        animation->RemoveBehaviorFeedback(&bodyFeedback);
    if (mBossBrain)
        delete brain;
}

void AIComp::Init()
{
    if (brain) {
        // The constructor binds too; repeating it lets Init be run again on the same component.
        brain->BindComponents(*this);
        // An AI that starts while all brains are off starts switched off as well; otherwise any
        // earlier flags are cleared.
        if (gpAIManager)
            SetBrainDisabled(gpAIManager->AreAllBrainsDisabled() ? kAIBrainOff | kAIMoveSetOff : 0);
    }
    // Its weapons, once.
    if (weapons.entryCount == 0)
        weapons.LoadWeapons(BrainWeaponsList());
    mayFly = RenAttribGetBoolean(renID, kAIMayFlyAttrib);
    mayJump = RenAttribGetBoolean(renID, kAIMayJumpAttrib);
    // A large mover later refuses to step aside in RequestMakeWay.
    largeMover = RenAttribGetFloat(renID, kMoverRadiusAttrib) > kAILargeMoverRadius;
    turret = RenAttribGetBoolean(renID, kAITurretAttrib);
    usesMobilityModes = !RenAttribGetBoolean(renID, kAINoMobilityModesAttrib);
    thirdMovement = RenAttribGetBoolean(renID, kAIThirdMovementAttrib);
    // The AI's character set-up: it walks as a physical character where it stands.
    if (Ren* ren = RenGetRecord(renID); ren && ren->physics)
        ren->physics->CreateCharacter(ren->location ? ren->location->matrix : VintraMath::Mat44());
    // A start-up in-signal from data; one outside the table is ignored.
    if (const int signal = RenAttribGetInt(renID, kAIStartSignalAttrib); signal != 0)
        SetHeldInSignal(renID, signal, true);
    SetUpShield();
    ApplyStartUpAttributes();
    if (!HasRiders())
        SpawnRiders();
    // Its contact listener: a second Init replaces the first.
    if (collisionListener) {
        AIQV07Listener* old = collisionListener;
        // The member is emptied before the old listener is deleted, so it doesn't point at a dead
        // object meanwhile.
        collisionListener = nullptr;
        delete old;
    }
    if (RenAttribGetBoolean(renID, kAIContactListenerAttrib)) {
        // The listener is made only when there is a physics component to take it.
        if (Ren* ren = RenGetRecord(renID); ren && ren->physics) {
            collisionListener = new AIQV07Listener(this);
            ren->physics->AddCollisionListener(collisionListener);
        }
    }
    if (AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(renID) : nullptr) {
        // Removed first, so a second Init doesn't register the same feedback twice.
        animation->RemoveBehaviorFeedback(&bodyFeedback);
        animation->AddBehaviorFeedback(&bodyFeedback);
    }
    if (MessageComp* messages = gpGameMessageMgr ? gpGameMessageMgr->GetOrCreateMessageComp(renID) : nullptr) {
        // These handlers keep triggerVolumes up to date; for both messages the volume is the
        // sender and the AI the receiver.
        messages->RegisterHandler(MsgNotifyEnterVolume::Type(), &OnAIEnterVolume);
        messages->RegisterHandler(MsgNotifyExitVolume::Type(), &OnAIExitVolume);
    }
    // Its vazid blocking starts over with its definition.
    vurorBlocking.reset();
    if (RenAttribGet(renID, kAIVurorBlockingAttrib, VurorBlockingParamsDefType()) != 0) {
        vurorBlocking = std::make_unique<AIVurorBlocking>(renID);
        vurorBlocking->Init();
    }
}

void AIComp::SetIsFlying(bool on)
{
    flying = on;
    // Gravity is the opposite of flying, so the AI neither sinks while it flies nor floats once it
    // stops.
    if (MobilityComp* mobility = FindMobilityComp(renID))
        mobility->applyGravity = !on;
    // Its jets burn at their two attach points while it flies.
    const uint32_t jets = RenAttribGetAsset(renID, kAIJetEffectAttrib);
    AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(renID) : nullptr;
    if (jets != 0 && gpVfxManager && attachments) {
        for (const uint32_t attrib : kAIJetPointAttribs) {
            const char* name = RenAttribGetString(renID, attrib);
            // An unset name, a missing attach point or a point with no valid ren skips that jet,
            // and the other is still tried.
            const AttachPoint* at = name && *name ? attachments->FindAttachPoint(NameCrc(name)) : nullptr;
            const RenID point = at ? at->GetAttachedRen() : 0;
            if (point == 0 || !RenIsValid(point))
                continue;
            if (on)
                gpVfxManager->StartEffectOnRen(jets, point);
            else
                gpVfxManager->StopEffectOnRen(jets, point);
        }
    }
    // Set outside the jet test, so an actor without jet effects still tells its move set that it
    // flies.
    SetHeldInSignal(renID, kIn_Flying, on);
}

void AIComp::NotifyMobilityStuck(const VintraMath::Vec4& position)
{
    // A brain that handles the failure itself hears nothing more.
    if (brain && brain->HandleEvent(kAIFailToFindPathEvent, nullptr))
        return;
    // Reached only when the brain left the first event unhandled. The spot is remembered as
    // unreachable for a limited time, and the brain then gets a second, separate event.
    perception.RememberUnreachable(renID, position, kAIUnreachableSeconds, Now());
    if (brain)
        brain->HandleEvent(kAIMoverStuckEvent, nullptr);
}

int AIComp::GetMobilityMode() const
{
    // A running jump wins over everything, even for an AI that uses no mobility modes.
    if (ActionAIJump* jump = GetAIJump(renID); jump && jump->IsJumping())
        return 3;
    if (!usesMobilityModes)
        return 0;
    // (A script brain's walking order comes with the script brain.)
    const MobilityComp* mobility = FindMobilityComp(renID);
    // Mode 1 means no path to a position is requested. With such a request, the spare result flag
    // decides between 2 and 0.
    if (!mobility || mobility->GetRequest().kind != MobilityRequestKind::kPathToPosition)
        return 1;
    return (mobility->GetRequest().resultFlags & kSpareResult) != 0 ? 2 : 0;
}

bool AIComp::RequestMakeWay(RenID other)
{
    // An AI can't make way for itself, while already doing so, while riding or at a turret, or if
    // it is a turret, a large mover or has no brain.
    if (other == renID || behaviors.currentType == eBehaviorGetOutOfZizAra || turret || largeMover || riddenAI != 0 ||
        turretInUse != 0 || !brain)
        return false;
    const int type = GetBrainType();
    if (type == eBrainBoss || type == eBrainBossOverwrite)
        return false;
    // Set before the behaviour starts, so the behaviour can already read whom to avoid. The true
    // below means the request was taken; the result of StartBehavior isn't looked at.
    renToAvoid = other;
    brain->StartBehavior(eBehaviorGetOutOfZizAra, kAIMakeWaySeconds, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
    return true;
}

void AIComp::StartJumpTo(const VintraMath::Vec4& point, int force, int allowBackward)
{
    // The point is added to the end of the list, and earlier ones stay.
    jumpTargets.push_back(point);
    // The jump takes the options and the spot; the mobility control wakes into the jump.
    if (ActionAIJump* jump = GetAIJump(renID))
        jump->RequestJump(force != 0, allowBackward != 0, point);
    if (ActionMobilityControl* control = GetActionMobilityControl(renID)) {
        control->RequestSleep(false);
        control->SetMobilityType(kAIJumpMobilityType);
    }
}

void AIComp::SetBrainDisabled(int flags)
{
    // The flags replace the old ones rather than adding to them, so a caller must pass every bit
    // it wants kept. Passing 0 switches all back on and starts nothing.
    brainDisabled = flags;
    if ((flags & (kAIBrainOff | kAIMoveSetOff)) == 0)
        return;
    if (brain)
        brain->StartBehavior(eBehaviorNone, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
    if (MobilityComp* mobility = FindMobilityComp(renID))
        mobility->RequestStop();
}

bool AIComp::MakeJumpTo(const VintraMath::Vec4& position)
{
    // Order matters: the brain is restored, the target unlocked and the switched-off parts turned
    // on before the brain hears of the jump. With its move set off, Think would skip the move set
    // during the jump.
    if (brain)
        brain->RestoreOriginalBrain();
    perception.UnlockTarget(Now());
    SetBrainDisabled(0);
    if (brain)
        brain->HandleEvent(kAIScriptJumpEvent, nullptr);
    StartJumpTo(position, 1, 1);
    return true;
}

void AIComp::VurorBreakGrip()
{
    // Only leaves a request behind, and only while the grip signal is up; the recovery itself
    // isn't done here.
    if (IsOutSignalRaised(renID, kOut_IsVurorGripped))
        airRecoveryRequested = true;
}

void AIComp::UpdateActivation()
{
    // A spawner in an active sector keeps its AI awake too, even when the AI has wandered out of
    // the active ones.
    bool awake = GetSectorSystem().sectors.size() < 2 || InActiveSector(renID) ||
                 (RenIsValid(spawner) && InActiveSector(spawner));
    const Vec4* player = PlayerPosition();
    const Vec4* own = RenGetPosition(renID);
    if (!awake && player && own && DistanceSq3(*player, *own) < kAIFarFromPlayer * kAIFarFromPlayer)
        awake = true;
    if (awake) {
        RenSetSuspended(renID, false);
    } else if (HealthOf(renID) > 0.0f) {
        // A living AI out of reach is recycled if a spawner made it. One without a spawner is
        // suspended where it stands and keeps its state.
        if (spawner != 0) {
            if (MobilityComp* mobility = FindMobilityComp(renID))
                mobility->RequestStop();
            if (brain) {
                brain->HandleEvent(kAIRecycledFarEvent, nullptr);
                brain->corpseTime = 0.0f;
            }
            // The target lives in perception and in this component, and both are cleared. The
            // spawner is left set, because Recycle still has to leave it.
            perception.SetTarget(*this, 0);
            target = 0;
            behaviors.StopBehavior(behaviors.currentType);
            Recycle();
        } else {
            RenSetSuspended(renID, true);
        }
        return;
    } else {
        // A corpse out of reach isn't suspended but recycled at once.
        RecycleIfDead();
        return;
    }
    const Ren* record = RenGetRecord(renID);
    // With the manager's option on, even an AI in an active sector is suspended when it is farther
    // than kAIFarFromPlayer. This comes after the waking above and so overrules it.
    if (gpAIManager && gpAIManager->option && record && (record->flags & kRenFlagSuspended) == 0 && player && own &&
        DistanceSq3(*player, *own) > kAIFarFromPlayer * kAIFarFromPlayer)
        RenSetSuspended(renID, true);
}

bool AIComp::TickGroundTime()
{
    // Being gripped starts the count over, so time held in a grip isn't counted as time on the
    // ground.
    if (gpVurorGripManager && gpVurorGripManager->FindGripperOf(renID))
        groundTime = 0.0f;
    // Tested before the frame is added. With a limit of 2, a count of exactly 2 still passes and
    // the next call returns true. A limit of 0 or less means no limit.
    if (longestGroundTime > 0.0f && longestGroundTime < groundTime)
        return true;
    groundTime += gEngineFrameTime;
    return false;
}

void AIComp::UpdateFallCheck()
{
    const Vec4* position = RenGetPosition(renID);
    if (!position)
        return;
    if (IsOutSignalRaised(renID, kOut_Airborne) || IsOutSignalRaised(renID, kOut_OutOfControl) ||
        IsOutSignalRaised(renID, kOut_Dead)) {
        // fallTimer and lastGrounded are renewed at each grounded check, so they tell how long ago
        // and from where the AI left the ground. With a height limit of 10, a drop from y 20 to 9
        // gives 11 and counts once the timer is done. The difference is absolute, so a rise counts
        // as well.
        if (!fellToDeath && fallTimer.IsDone(Now()) &&
            std::fabs(position->y - lastGrounded.y) > RenAttribGetFloat(renID, kAIFallHeightAttrib)) {
            if (GameQuorvaneComp* game = GetGameQuorvaneComp(renID))
                game->FallToDeath(kNoRen);
            // Set even when no game component took the death, so it is tried once until Reset
            // clears the mark.
            fellToDeath = true;
        }
        return;
    }
    fallTimer.Start(fallDelay, Now());
    lastGrounded = *position;
}

void AIComp::StartThrownDistance(uint32_t value)
{
    // Without a position the old starting point stays, though tracking begins all the same.
    if (const Vec4* position = RenGetPosition(renID))
        thrownFrom = *position;
    thrownTracking = true;
    thrownValue = value;
}

void AIComp::ReportThrownDistance()
{
    if (!thrownTracking)
        return;
    const Vec4* position = RenGetPosition(renID);
    const double distance = position ? std::sqrt(double(DistanceSq3(*position, thrownFrom))) : 0.0;
    if (distance > 0.0) {
        // The fraction is cut off, so 12.7 is reported as 12. The clamp is needed because
        // converting a value too large for the integer type is undefined.
        const uint32_t whole = distance >= 4294967295.0 ? 4294967295u : uint32_t(distance);
        const QuorvaneServices& services = GetQuorvaneServices();
        // The awards' count carries the whole distance's bits.
        if (services.checkAwards)
            services.checkAwards(kAIThrownDistanceEvent, int(whole), -1);
    }
    // Cleared after the report, so one throw is reported once however often this is called.
    thrownTracking = false;
    thrownFrom = Vec4();
}

void AIComp::AskAheadForThink(int step) const
{
    // Into the second-level cache: the first level keeps the think now running.
    const auto ask = [](const void* p) { __builtin_prefetch(p, 0, 2); };
    // Step 0 asks for the component's own lines. A later step reads pointers out of those lines,
    // so it pays off only once they have had time to arrive. Neither step changes any state.
    if (step == 0) {
        const char* own = reinterpret_cast<const char*>(this);
        // The component is 16-aligned: its think lines' last byte may start one more line.
        for (size_t line = 0; line < kThinkLines; ++line)
            ask(own + line * 64);
        ask(own + kThinkLines * 64 - 1);
        ask(&behaviors.currentType);
        ask(&abilityData.target);
        ask(&script.onScreenCheck);
        perception.AskForThinkLines();
        return;
    }
    // The records the component's think lines lead to; each owner asks for its own.
    RenAskForRecord(renID);
    if (const AIBehaviorBase* current = behaviors.KnownCurrent())
        ask(current);
    if (brain)
        brain->AskForThinkLines();
    if (thinkHints.game)
        ask(thinkHints.game);
    // The hints come from an earlier think. Those called through here must still point at live
    // components, since a call, unlike a prefetch, reads the object.
    if (thinkHints.moveSet)
        thinkHints.moveSet->AskForThinkLines();
    if (thinkHints.events)
        thinkHints.events->AskForThinkLines();
    if (thinkHints.microState) {
        ask(thinkHints.microState);
        ask(reinterpret_cast<const char*>(thinkHints.microState) + 63);
    }
}

void AIComp::Think()
{
    if (IsPooled())
        return;
    ++thinks;
    // May suspend or recycle this very AI, so the record is fetched afterwards and its flags
    // decide whether the think goes on.
    UpdateActivation();
    const Ren* record = RenGetRecord(renID);
    if (!record || (record->flags & kRenFlagInWorld) == 0 || (record->flags & kRenFlagSuspended) != 0)
        return;
    // A target that no longer exists is dropped before perception, brain or aim can use it.
    if (target != 0 && !RenIsValid(target)) {
        perception.UnlockTarget(Now());
        perception.SetTarget(*this, 0);
    }
    if (recentBlockTimer.IsDone(Now()))
        recentBlocks = 0;
    // Once the hold time has run out, the remembered hit is forgotten and the threshold falls back
    // to its minimum.
    bodyHit.hold -= gEngineFrameTime;
    if (bodyHit.hold < 0.0f) {
        bodyHit.part = 0;
        bodyHit.strength = bodyHitMinStrength;
    }
    if (script.onScreenCheck)
        UpdateVisibilityTracking();
    UpdateContacts();
    UpdateFallCheck();
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(renID) : nullptr;
    thinkHints.game = game;
    if ((game ? game->GetHealth() : 1.0f) <= 0.0f) {
        // A corpse doesn't reach the living branch below. DeadThink runs at each think while
        // corpse handling is on, and otherwise when the think timer is done.
        if (brain && (brain->corpseHandlingEnabled || brain->thinkTimer.IsDone(Now())))
            brain->DeadThink();
    } else if (!(brainDisabled & kAIBrainOff)) {
        // A body on the ground gets up whatever brain it has.
        UpdateGetUp();
        if (GetBrainType() != eBrainNone) {
            // Perception is refreshed and given its view before Update uses it, and the brain
            // decides after that on what was just noticed.
            perception.Refresh(renID, Now());
            // The view of the current mind state, when the brain has a definition.
            if (const MindStateListDef* states = brain ? brain->GetMindStates() : nullptr;
                states && brain->mindState >= 0 && brain->mindState < 4) {
                const AIFOVParamsDef& view = states->states[brain->mindState].fovParams;
                perception.fov = {view.arcHeight, view.arcWidth, view.maxHeight, view.maxWidth, view.maxDist,
                                  view.autoNoticeDist};
            }
            perception.Update(*this, Now(), gEngineFrameTime);
            perception.UpdateLookAt(renID, target, Now(), gEngineFrameTime);
            RefreshAbilityAnswers();
            if (vurorBlocking)
                vurorBlocking->Update();
            if (brain && brain->IsReadyToThink())
                brain->Think();
            // Runs after the brain, so a behaviour started this frame is also updated this frame.
            // The aim follows last, from the behaviour's result.
            behaviors.UpdateBehavior();
            UpdateAirRecovery();
            RefreshAim(false);
            if (turret)
                turretInfo.UpdateValidAngles();
        }
    }
    UpdateDaze();
    // While the signal is up the throw goes on; the first think after it drops sends the report.
    if (!IsOutSignalRaised(renID, kOut_RecordThrown))
        ReportThrownDistance();
    // The AI's move set runs once per think unless its move set is off.
    if (!(brainDisabled & kAIMoveSetOff) && gpMoveSetManager) {
        // Stands outside the health and brain tests, so a dead AI or one without a brain is still
        // animated; kAIMoveSetOff is the switch for this part.
        MoveSetComp* moveSet = gpMoveSetManager->GetMoveSetStateMachine(renID);
        thinkHints.moveSet = moveSet;
        // Emptied first, so AskAheadForThink doesn't use a micro state from an earlier frame when
        // the move set is missing.
        thinkHints.microState = nullptr;
        if (moveSet) {
            moveSet->Think(gEngineFrameTime);
            moveSet->ApplySignalMasks(true);
            // Read after the move set's think, which may have changed the primary micro state.
            thinkHints.microState = moveSet->Layer(MoveSetComp::kMainLayer).GetPrimaryMicroState();
        }
    }
}

void AIComp::NotifyBehaviorStarted() { behaviorStartTime = Now(); }

void AIComp::Move()
{
    ++moves;
    if (brainDisabled & kAIBrainOff)
        return;
    Ren* record = RenGetRecord(renID);
    PhysicsComp* physics = record ? record->physics : nullptr;
    // Without a physics character there is nothing to set, and the shield's drag below is skipped
    // too.
    if (!physics || !physics->HasCharacter())
        return;
    // While the move set disables a step height the character has none;
    // otherwise it has the one its actor names.
    const float down = IsOutSignalRaised(renID, kOut_DisableStepDownHeight) ? -1.0f : maxStepDown;
    // Compared first, so the physics is touched only when the height has changed, not at every
    // move.
    if (physics->GetMaxStepDownHeight() != down)
        physics->SetMaxStepDownHeight(down);
    const float up = IsOutSignalRaised(renID, kOut_DisableStepUpHeight) ? -1.0f : maxStepUp;
    if (physics->GetMaxStepUpHeight() != up)
        physics->SetMaxStepUpHeight(up);
    if (shield)
        shield->DragObjects(RenGetPositionOrOrigin(renID));
}



void AIComp::SpawnRelease(bool killed)
{
    if (AbilityManager* abilities = AbilityManager::Get())
        abilities->StopAbilitiesOfRen(renID);
    if (groupId != 0 && gpAIManager)
        gpAIManager->RemoveFromAIGroup(int(groupId), renID);
    // Zeroed so that a second call doesn't leave the group again. The spawner isn't cleared here:
    // OnDeath does it after the call, and Recycle through Reset.
    groupId = 0;
    if (spawner != 0 && !IsPooled())
        LeaveSpawner(*this, killed);
}

void AIComp::Recycle()
{
    ++recycles;
    // Sent before anything is cleared, so listeners can still ask the AI for its group and
    // spawner.
    if (gpGameMessageMgr)
        gpGameMessageMgr->SendMessage(MsgNotifyAIRecycled(), renID, renID);
    // A living AI leaves its spawner here as not killed. A dead one only leaves its group, if it
    // is still in one; OnDeath already reported the kill.
    if (HealthOf(renID) > 0.0f)
        SpawnRelease(false);
    else if (groupId != 0 && gpAIManager)
        gpAIManager->RemoveFromAIGroup(int(groupId), renID);
    // Comes after the releases above, because it zeroes groupId and spawner.
    Reset();
    active = false;
    if (brain)
        brain->Reset();
    target = 0;
    perception.Reset(Now());
    if (MobilityComp* mobility = FindMobilityComp(renID))
        mobility->RequestStop();
    // Both parts stay off until Revive turns them on again.
    SetBrainDisabled(kAIBrainOff | kAIMoveSetOff);
    Ren* record = RenGetRecord(renID);
    // Without a record the AI's own state is already cleared, and only the work on the ren is
    // skipped.
    if (!record)
        return;
    RenSetAlphaFade(renID, 1.0f, true);
    if (record->physics) {
        record->physics->SetCollisionFlags(0x1, false);
        record->physics->ClearIgnoredRens();
    }
    if (gpVfxManager)
        gpVfxManager->KillEffectsOnRen(renID);
    // Taken out of the world, hidden and suspended; the first and last of these each stop Think at
    // its record test.
    RenRemoveFromWorld(record);
    RenSetVisible(renID, false, true);
    RenSetSuspended(renID, true);
    EndStartUpEffects();
}

const ActorWeaponListDef* AIComp::BrainWeaponsList() const
{
    // The weapons list of its AI abilities, else its own.
    static const uint32_t kAIWeaponsListAttrib = NameCrc("weapons_list");
    const AIAbilities* abilities = brain ? brain->GetAbilitiesDef() : nullptr;
    // An empty list in the abilities definition doesn't count, and the actor's own list is used
    // instead.
    if (abilities && abilities->weapons_list.mActorWeaponListCount > 0)
        return &abilities->weapons_list;
    return reinterpret_cast<const ActorWeaponListDef*>(RenAttribGet(renID, kAIWeaponsListAttrib, 0));
}

void AIComp::Revive()
{
    if (AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(renID) : nullptr)
        animation->StopPhysicalCharacter(true, false);
    if (CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(renID) : nullptr)
        character->DisableShield();
    // The animation layers are reset before the events, and all of this happens before the brain
    // is switched on, so no order from the last life is carried into the first think.
    if (MoveSetComp* moveSet = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(renID) : nullptr)
        for (int layer : {MoveSetComp::kMainLayer, MoveSetComp::kCoverLayer, MoveSetComp::kOverlayLayer})
            moveSet->Layer(layer).Reset(true);
    if (EventComp* events = EventsOf(renID))
        events->ResetEvents();
    perception.Reset(Now());
    if (brain) {
        // The corpse's capsule is undone before the brain is interrupted.
        brain->RestoreCorpseCapsule();
        brain->InterruptBrain();
    }
    if (SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(renID) : nullptr)
        social->RefreshTargetPriorityWeights();
    // Undoes the switch-off and the suspension from Recycle. Weapons are chosen last, from the
    // same list that Init loads.
    SetBrainDisabled(0);
    RenSetSuspended(renID, false);
    weapons.SelectBrainWeapons(BrainWeaponsList());
}

void AIComp::RecycleIfDead()
{
    // Must come before Recycle, whose Reset drops the thrown tracking and with it the distance.
    ReportThrownDistance();
    bool known = false;
    // Only a health that was really read can recycle the AI; a missing game component isn't taken
    // for death.
    if (HealthOf(renID, &known) <= 0.0f && known)
        Recycle();
}

void AIComp::OnDeath()
{
    if (deathAwardAllowed && RenAttribGetBoolean(renID, kAIDeathAwardAttrib)) {
        const QuorvaneServices& services = GetQuorvaneServices();
        if (services.checkAwards)
            services.checkAwards(kAIDeathAwardEvent, 1, -1);
    }
    // Its group hears of the death before it leaves the group.
    if (gpAIManager) {
        const Vec4* at = RenGetPosition(renID);
        gpAIManager->BroadcastPerceptionEvent(renID, at ? *at : Vec4(), kPerceptionSelfDies);
    }
    // Needs the spawner still set, so that the kill is reported to it; the next line clears it,
    // and a later Recycle has nothing left to leave.
    SpawnRelease(true);
    spawner = 0;
    if (MobilityComp* mobility = FindMobilityComp(renID))
        mobility->RequestStop();
    if (brain) {
        // The brain hears of the death after the mover has been told to stop, and its corpse clock
        // starts from 0.
        brain->HandleEvent(kAIDiedEvent, nullptr);
        brain->corpseTime = 0.0f;
    }
    perception.SetTarget(*this, 0);
    target = 0;
    behaviors.StopBehavior(behaviors.currentType);
    DismountRiders();   // riders live only while their mount does
}

int AIComp::GetBrainType() const { return brain ? brain->GetBrainType() : eBrainNone; }

bool AIComp::IsPooled() const
{
    const Ren* ren = RenGetRecord(renID);
    // A ren without a record counts as not pooled.
    return ren && (ren->flags & kRenFlagPooled) != 0;
}

bool AIComp::OnAnimationEvent(uint32_t cueCrc, uint32_t chore)
{
    // The running behaviour is asked first, and a cue it takes doesn't reach the brain.
    if (AIBehaviorBase* current = behaviors.Current(); current && current->OnEventCue(cueCrc, chore))
        return true;
    // The brain gets the address of a local copy, which is good only for the length of the call
    // and mustn't be kept.
    int32_t data = int32_t(chore);
    return brain && brain->HandleEvent(cueCrc, &data);
}

} // namespace Morvek

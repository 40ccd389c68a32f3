/*
 * Two state machines that hurl a loose object at the AI's target, one step per Think. The first
 * lifts the object through the owner's grip component, pushes it to a carry point with a PID
 * controller and waits for a release cue, heard in HandleEvent, before it hands the slot a throw
 * request. The second floats the object to a hold point, attaches it, charges for a drawn time and
 * drives it at the target's aim position. The object id and the state are what Validate reads to
 * end either one, and Deactivate gives the object up whether or not it was thrown.
 */
#include "game/ai/AIBehaviorThrow.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/AudioManager.h"
#include "game/components/SocialManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerStarts.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"
#include "fx/effects/VfxManager.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kThrowHalfPi = 1.5707964f;
constexpr float kThrowSearchMin = 1.0f, kThrowSearchMax = 26.0f;
// The animation cue that OnEventCue turns into the event ending a zero-gravity throw.
const uint32_t kZeroGOverlayComplete = NameCrc("OverlayAnimationComplete");

Vec4 ThrowPositionOf(RenID ren) { return RenGetPositionOrOrigin(ren); }

// Row 2 of the ren's matrix is its forward axis. Without a location the answer is +Z, so callers
// still get a usable direction.
Vec4 ThrowForwardOf(RenID ren)
{
    const LocationComp* location = RenGetMatrix(ren);
    if (!location)
        return Vec4(0, 0, 1, 0);
    const float* m = location->matrix.m[2];
    return Vec4(m[0], m[1], m[2], 0.0f);
}

// Height is dropped, so two points straight above each other give no direction; the throw in Think
// tests for that.
Vec4 ThrowHorizontalUnit(const Vec4& from, const Vec4& to)
{
    return Normalised(Vec4(to.x - from.x, 0.0f, to.z - from.z, 0.0f));
}

bool ThrowCentreOfMass(RenID ren, Vec4& out)
{
    const PhysicsComp* physics = PhysicsOf(ren);
    return physics && physics->GetPrimaryBodyCenterOfMass(out);
}

// Applies the force as a unit direction and a magnitude times the object's mass.
void ThrowPushObject(PhysicsComp& physics, const Vec4& force)
{
    const float magnitude = std::sqrt(Dot3(force, force));
    // Written as a negated test so that a NaN magnitude is turned away along with zero, ahead of
    // the division below.
    if (!(magnitude > 0.0f))
        return;
    float mass = 0.0f;
    physics.GetTotalMass(mass);
    // Scaling by mass lets the same controller gains serve light and heavy objects. A force of (0,
    // 3, 4) has magnitude 5, so a mass of 10 gives direction (0, 0.6, 0.8) and strength 50.
    physics.ApplyVuror(AddScaled3(Vec4(), force, 1.0f / magnitude), magnitude * mass);
}

void ThrowRecordAttacker(RenID object, RenID attacker)
{
    if (SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(object) : nullptr)
        social->SetLastAttacker(attacker, 0);
}

void ThrowRaiseOnce(RenID ren, int signal)
{
    if (EventComp* events = EventsOf(ren))
        events->SetEvent(signal, true, EventComp::kOneFrame);
}

// Null when there is no grip component, no current slot, or a slot with no object in it. A slot
// that is returned implies that compOut was filled with a component, which is why Think uses grip
// without a test once it has checked slot.
VurorGripParams* ThrowActiveGripSlot(RenID owner, VurorGripComp** compOut = nullptr)
{
    VurorGripComp* grip = FindVurorGripComp(owner);
    if (compOut)
        *compOut = grip;
    VurorGripParams* slot = grip ? grip->Slot(grip->currentSlot) : nullptr;
    return slot && slot->ren != 0 ? slot : nullptr;
}

} // namespace

// ---- ThrowObject ----

AIBehaviorThrowObject::AIBehaviorThrowObject(AIComp& ai, const char* typeName) : AIBehaviorBase(ai, typeName)
{
    // The zero length does not matter here: the timer serves as a stopwatch, and TimeInState reads
    // its start time alone.
    stateTimer.Start(0.0f, Now());
    carry.mKp = 1.0f;
}

float AIBehaviorThrowObject::TimeInState() const { return Now() - stateTimer.startTime; }

void AIBehaviorThrowObject::SetState(int next)
{
    state = next;
    stateTimer.Start(0.0f, Now());
}

// Everything a run needs is read from the current ability here. Ending up in kFinished makes
// Validate fail, so the behaviour gives up without having lifted anything.
void AIBehaviorThrowObject::Activate()
{
    AIBehaviorBase::Activate();
    SetState(kPick);
    // Negative means the object has not reached the carry point yet.
    arrivalDelay = -1.0f;
    waitingForRelease = true;
    object = 0;
    int lightest = 0, heaviest = 0;
    {
        const AIAbilityView view(aiComp->currentAbility);
        const Def::DefValue offset = view.def ? Def::AttribMapGetValue(view.def->mAbilityAttribs, kThrowHoldOffsetAttrib) : 0;
        // The attribute's value is the address of three floats; an absent vector leaves a zero
        // offset, which puts the carry point at the owner's own position.
        const float* v = reinterpret_cast<const float*>(offset);
        holdOffset = v ? Vec4(v[0], v[1], v[2], 0.0f) : Vec4();
        arriveRadius = view.Float(kThrowArriveRadiusAttrib);
        holdTime = view.Float(kThrowHoldTimeAttrib);
        carry.mKp = view.Float(kThrowCarryKpAttrib);
        carry.mKd = view.Float(kThrowCarryKdAttrib);
        // With no integral term, the error does not build up while the object is stuck behind
        // something.
        carry.mKi = 0.0f;
        lightest = view.Int(kThrowLightestAttrib);
        heaviest = view.Int(kThrowHeaviestAttrib);
    }
    StopMoving();
    // A grip that is still running, or one marked as let go, would share the slot with the new
    // lift, so the behaviour bows out before it looks for an object.
    if (const VurorGripParams* held = ThrowActiveGripSlot(owner); held && (held->state != VurorGripParams::kEnded || held->letGo)) {
        state = kFinished;
        return;
    }
    object = aiComp->FindObjectToThrow(lightest, heaviest, kThrowSearchMin, kThrowSearchMax, kThrowHalfPi, kThrowHalfPi);
    if (object == 0)
        state = kFinished;
}

bool AIBehaviorThrowObject::IsFacingRen(RenID ren) const
{
    const AIAbilityView view(aiComp->currentAbility);
    if (!view.def || ren == 0 || !RenIsValid(ren))
        return false;
    const Vec4 toRen = ThrowHorizontalUnit(ThrowPositionOf(owner), ThrowPositionOf(ren));
    const Vec4 forward = ThrowForwardOf(owner);
    const float a[3] = {toRen.x, toRen.y, toRen.z}, b[3] = {forward.x, forward.y, forward.z};
    const float angle = VintraMath::Vec3SignedAngleXZ(a, b);
    return angle >= AbilityDefGetMaxNegAngleRad(view.def->mInitiateCheck) &&
           angle <= AbilityDefGetMinAngleRad(view.def->mInitiateCheck);
}

// False means "not there yet", and also covers an object with no physics or no centre of mass. In
// that case the hold time cannot begin, and the carry runs until its state time is up.
bool AIBehaviorThrowObject::SteerObject()
{
    PhysicsComp* physics = PhysicsOf(object);
    Vec4 c;
    if (!physics || !physics->GetPrimaryBodyCenterOfMass(c))
        return false;
    VintraMath::Mat44 frame;
    // The frame looks from the owner to the target rather than along the owner's own facing, so
    // the carry point swings round the owner as the target moves, even before the owner has
    // turned.
    const Vec4 facing = ThrowHorizontalUnit(ThrowPositionOf(owner), ThrowPositionOf(aiComp->target));
    VintraMath::Mat44FromForward(&frame, &facing);
    // Takes the offset from that frame into the world: x along row 0, y along row 1, z along row
    // 2. With row 1 at (0, 1, 0) and row 2 at (1, 0, 0), an offset of (0, 2, 1) becomes (1, 2, 0).
    const Vec4 offset(holdOffset.x * frame.m[0][0] + holdOffset.y * frame.m[1][0] + holdOffset.z * frame.m[2][0],
                      holdOffset.x * frame.m[0][1] + holdOffset.y * frame.m[1][1] + holdOffset.z * frame.m[2][1],
                      holdOffset.x * frame.m[0][2] + holdOffset.y * frame.m[1][2] + holdOffset.z * frame.m[2][2], 0.0f);
    const Vec4 point = AddScaled3(ThrowPositionOf(owner), offset, 1.0f);
    // Strictly inside the radius, so a radius of 0 is never reached. No push is given on a step
    // that finds the object inside.
    if (DistanceSq3(point, c) < arriveRadius * arriveRadius)
        return true;
    Vec4 direction;
    float speed = 0.0f;
    physics->GetVelocityDirectionAndSpeed(direction, speed);
    Vec4 force;
    // The body reports its velocity as a direction and a speed; the controller wants them
    // multiplied back together.
    carry.Update(point, c, AddScaled3(Vec4(), direction, speed), force, gEngineFrameTime);
    ThrowPushObject(*physics, force);
    return false;
}

void AIBehaviorThrowObject::Think()
{
    if (object != 0 && !RenIsValid(object)) {
        // What it carried is gone: nothing is left to throw.
        object = 0;
        state = kFinished;
        return;
    }
    // Repeated while an object is held, so that an attacker recorded in the meantime is replaced
    // by the owner before the object hits anything.
    if (object != 0)
        ThrowRecordAttacker(object, owner);
    VurorGripComp* grip = nullptr;
    // Looked up afresh on each Think, because the grip can end between two of them.
    VurorGripParams* slot = ThrowActiveGripSlot(owner, &grip);
    switch (state) {
    case kPick: {
        if (!IsFacingRen(object)) {
            if (MobilityComp* mobility = FindMobilityComp(owner))
                mobility->RequestFaceTarget(object);
            return;
        }
        StopMoving();
        SetMoveSetFlag(true);
        AbilityData data;
        data.target = object;
        if (AbilityGripLiftStart(owner, aiComp->currentAbility, &data, 0.0f, false)) {
            // Clears what the controller remembers of an earlier object, which would otherwise
            // disturb the first push on this one.
            carry.Reset();
            SetState(kLift);
        } else {
            state = kFinished;
            // Cleared so that GetFocusObjects stops reporting an object that was not lifted.
            object = 0;
        }
        return;
    }
    case kLift:
        if (TimeInState() > kThrowStateSeconds) {
            state = kFinished;
            return;
        }
        if (!slot) {
            state = kFinished;
            return;
        }
        // Lifting takes at least two Thinks: one moves the slot on to kHolding, and a later one
        // finds it there and takes over the carrying.
        if (slot->state == VurorGripParams::kLifting) {
            grip->ChangeSlotState(grip->currentSlot, VurorGripParams::kHolding);
        } else if (slot->state == VurorGripParams::kHolding) {
            // Marks the slot as steered from here. The mark comes off just before the throw, or in
            // Deactivate if the throw is not reached.
            slot->aiHeld = true;
            SetMoveSetFlag(false);
            SetState(kCarry);
            arrivalDelay = -1.0f;
        }
        return;
    case kCarry: {
        const RenID target = aiComp->target;
        const bool facing = IsFacingRen(target);
        if (!facing)
            FaceTarget(false, target);
        bool heldLongEnough = false;
        if (SteerObject()) {
            // Holds the state time of the first arrival and is not reset if the object drifts out
            // again. Arriving at 1.2 s with a hold time of 0.5 s allows the throw from 1.7 s on,
            // on a Think that finds the object inside the radius and the owner facing the target.
            if (arrivalDelay < 0.0f)
                arrivalDelay = TimeInState();
            heldLongEnough = TimeInState() - arrivalDelay >= holdTime;
        }
        // After kThrowStateSeconds the throw goes ahead regardless of facing and arrival, so an
        // object that cannot get to the carry point does not hold up the behaviour.
        if ((facing && heldLongEnough) || TimeInState() > kThrowStateSeconds) {
            ThrowRaiseOnce(owner, kIn_GripAtkReleased);
            ThrowRaiseOnce(owner, kIn_GripAtkThrowDown);
            // Armed again here because HandleEvent clears the flag in any state; a cue heard
            // during the lift or the carry must not let this throw go early.
            waitingForRelease = true;
            SetState(kThrow);
        }
        return;
    }
    case kThrow: {
        // The animation is winding up: the object is kept at the carry point until
        // kThrowReleaseCue arrives.
        if (waitingForRelease) {
            SteerObject();
            return;
        }
        if (!slot) {
            state = kFinished;
            return;
        }
        VurorGripThrowRequest request;
        {
            const AIAbilityView view(aiComp->currentAbility);
            AbilityAssetKey throwKey;
            if (view.def) {
                // The throw's parameters come from a second ability, which the current one names
                // by group and entry.
                const char* entry = Def::AttribMapGetString(view.def->mAbilityAttribs, kThrowAbilityNameAttrib);
                AbilityRef::SetInGroup(throwKey, uint32_t(view.Int(kThrowAbilityEntryAttrib)), entry);
            }
            const AIAbilityView throwView(throwKey);
            ReadGripThrowParams(throwView.def, request);
        }
        // The object flies from where it is at the target: the grip comp
        // refuses a throw without a direction (it would only let go), and an
        // AI queues none.
        request.aimAtTarget = true;
        request.target = aiComp->target;
        // Flat direction from the object, not from the owner, since the object may be held well to
        // one side. When the object is directly above or below the target no direction is left,
        // and the owner's forward stands in.
        Vec4 along = ThrowHorizontalUnit(ThrowPositionOf(slot->ren), ThrowPositionOf(aiComp->target));
        if (!(Dot3(along, along) > 0.0f))
            along = ThrowForwardOf(owner);
        request.useGivenDirection = true;
        request.direction = along;
        // The mark is removed before the slot is thrown, so the flying object no longer counts as
        // held by the AI.
        slot->aiHeld = false;
        grip->ThrowSlot(grip->currentSlot, request);
        SetState(kThrown);
        return;
    }
    case kThrown:
        // Done when the gripping signal is down and the slot is empty as well; the time limit
        // covers a grip that does not end.
        if ((!IsOutSignalRaised(owner, kOut_GrippingObject) && !slot) || TimeInState() > kThrowStateSeconds)
            state = kFinished;
        return;
    default:
        return;
    }
}

bool AIBehaviorThrowObject::HandleEvent(uint32_t eventCrc)
{
    if (eventCrc == kBehaviorBusyHandledEvent)
        return true;
    if (eventCrc == kThrowReleaseCue) {
        waitingForRelease = false;
        return true;
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

int AIBehaviorThrowObject::GetFocusObjects(RenID* out, int max)
{
    if (object == 0 || max < 1 || !out)
        return 0;
    out[0] = object;
    return 1;
}

// Runs after a finished throw and after an interruption alike. Releasing the slots drops an object
// still in the air, and the two signals tell the move set that the grip is over, so it does not
// stay in its holding pose.
void AIBehaviorThrowObject::Deactivate()
{
    AIBehaviorBase::Deactivate();
    if (VurorGripComp* grip = FindVurorGripComp(owner)) {
        for (VurorGripParams& s : grip->slots)
            s.aiHeld = false;
        grip->ReleaseAll();
    }
    ThrowRaiseOnce(owner, kIn_GripAtkReleased);
    ThrowRaiseOnce(owner, kIn_GripAtkThrowDown);
    object = 0;
}

// ---- ZeroG ----

AIBehaviorZeroG::AIBehaviorZeroG(AIComp& ai, const char* typeName) : AIBehaviorBase(ai, typeName)
{
    // Starting gains in the same one-to-ten ratio that StartFloat applies to the ability's own
    // value.
    floatController.mRateGain = 0.5f;
    floatController.mValueGain = 5.0f;
    const float now = Now();
    stateTimer.Start(0.0f, now);
    chargeTimer.Start(0.0f, now);
}

bool AIBehaviorZeroG::InHitReaction() const
{
    return IsOutSignalRaised(owner, kOut_OutOfControl) || IsInSignalRaised(owner, kIn_OutOfControl) ||
           IsOutSignalRaised(owner, kOut_DamageType_Knockdown);
}

int AIBehaviorZeroG::CanActivate(const AbilityAssetKey&, AIBehaviorData*) { return InHitReaction() ? 0 : 1; }

// Restarts the time limit that Validate checks in kFloat and kCharge: 5 s to bring the object in,
// 10 s to charge and aim. A drawn charge of 12 s would therefore be cut off at 10.
void AIBehaviorZeroG::SetState(int next)
{
    state = next;
    const float now = Now();
    if (next == kFloat) {
        stateTimer.Start(5.0f, now);
        Vec4 c;
        // The float's starting point, against which UpdateFloat judges whether the object is
        // stuck.
        if (ThrowCentreOfMass(object, c))
            lastPosition = c;
        lastPositionTime = now;
    } else {
        stateTimer.Start(10.0f, now);
    }
}

// Gives up the holder entry and the AI's hold on the object, and falls back to kApproach even when
// there was no object. A caller that wants another state has to set it afterwards.
void AIBehaviorZeroG::DropObject()
{
    if (object != 0) {
        AIComp::RemoveZeroGHolder(object);
        object = 0;
        aiComp->ReleaseZeroGObject();
    }
    SetState(kApproach);
}

void AIBehaviorZeroG::Activate()
{
    AIBehaviorBase::Activate();
    // Clears whatever an earlier run left behind before a new object is chosen; the holder entry
    // must go while its id is still known.
    DropObject();
    object = aiComp->perception.FindVisibleZeroGObject(*aiComp);
    if (object != 0 && !RenIsValid(object))
        object = 0;
    // Registers the owner as holder; DropObject is the counterpart. With no object found nothing
    // is registered, and Validate fails.
    if (object != 0)
        AIComp::AddZeroGHolder(owner, object);
}

// Acts on the reasons of the last ability check, distance before direction, and takes one action
// per call. False means that the target is visible, at a usable distance and inside the inner
// cone, which is what kApproach waits for before it starts the float.
bool AIBehaviorZeroG::MoveOrAim()
{
    const uint32_t reasons = aiComp->abilityCheckReasons;
    const RenID aim = aiComp->abilityAnswers.aimsAtAbilityTarget && aiComp->abilityAnswers.abilityTarget != 0
                          ? aiComp->abilityAnswers.abilityTarget
                          : aiComp->target;
    if (!aiComp->perception.IsTargetVisible() || (reasons & kAbilityOutOfRange) || (reasons & 0x2100u)) {
        ApproachTarget(0.0f, aim);
        return true;
    }
    if (reasons & kAbilityTooClose) {
        FleeFromTarget(0.0f, true);
        return true;
    }
    StopMoving();
    if (reasons & kAbilityOutsideInnerCone) {
        FaceTarget(AIAbilityView(aiComp->currentAbility).Bool(kAbilityTargetPositionAttrib), aim);
        return true;
    }
    return false;
}

void AIBehaviorZeroG::StartFloat()
{
    if (object == 0)
        return;
    aiComp->AcquireZeroGObject(object, aiComp->currentAbility);
    floatController.mRateGain = 0.5f;
    floatController.mValueGain = 5.0f;
    floatController.Reset();
    const AIAbilityView view(aiComp->currentAbility);
    const float x = view.Float(kZeroGGainAttrib);
    // One attribute sets both gains, the rate gain at a tenth of the value gain: 8 gives 0.8 and
    // 8.
    floatController.mRateGain = x * 0.1f;
    floatController.mValueGain = x;
    // Must come before UpdateFloat, since it renews the position and time of the stuck check. A
    // stale time could make the object look stuck on its first step.
    SetState(kFloat);
    if (const int cue = view.Int(kZeroGCueAttrib); cue != 0 && gpAudioManager) {
        const RenID at = aiComp->weapons.GetCurrentFirePointRen();
        if (at != 0)
            gpAudioManager->PlayCueOnRen(uint32_t(cue), at, 1.0f, 0);
    }
    UpdateFloat();
}

// One full object size ahead of the attach point, and at least half a size above the owner's
// position so the object clears the ground. With a half size of 0.5, the owner at height 0.8 and
// the point at 1.0 facing level, the height is raised from 1.0 to 1.3.
bool AIBehaviorZeroG::HoldPoint(Vec4& out) const
{
    const RenID point = aiComp->heldPointRen;
    if (point == 0 || !RenIsValid(point))
        return false;
    const float half = aiComp->heldHalfSize;
    out = AddScaled3(ThrowPositionOf(point), ThrowForwardOf(point), 2.0f * half);
    const float lowest = ThrowPositionOf(owner).y + half;
    if (out.y < lowest)
        out.y = lowest;
    out.w = 1.0f;
    return true;
}

// One step of the float: give up if the object is stuck or the hold point is gone, push it while
// it is 1 unit or more away, and otherwise attach it and begin the charge.
void AIBehaviorZeroG::UpdateFloat()
{
    PhysicsComp* physics = PhysicsOf(object);
    Vec4 c;
    if (!physics || !physics->GetPrimaryBodyCenterOfMass(c)) {
        DropObject();
        return;
    }
    const float now = Now();
    // Compared with the last noted position rather than the previous frame, so slow progress adds
    // up: three steps of 0.04 along one axis make 0.12 and restart the two seconds.
    if (std::fabs(c.x - lastPosition.x) >= kZeroGWedgedMove || std::fabs(c.y - lastPosition.y) >= kZeroGWedgedMove ||
        std::fabs(c.z - lastPosition.z) >= kZeroGWedgedMove) {
        lastPosition = c;
        lastPositionTime = now;
    } else if (now - lastPositionTime > kZeroGWedgedSeconds) {
        // Marked first, because DropObject forgets the id.
        AIComp::MarkDropped(object);
        DropObject();
        return;
    }
    Vec4 hold;
    if (!HoldPoint(hold)) {
        DropObject();
        return;
    }
    if (DistanceSq3(hold, c) >= 1.0f) {
        // Cancels the object's weight so that the controller has to deal with the distance alone.
        // Gravity of (0, -9.8, 0) on a mass of 10 gives 98 straight up. Without a Havok body in a
        // world, gravity stays zero and the lift is skipped.
        float gravity[3] = {};
        if (const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(physics->FirstBody());
            body && body->GetWorld())
            body->GetWorld()->GetGravity(gravity);
        const float g = std::sqrt(gravity[0] * gravity[0] + gravity[1] * gravity[1] + gravity[2] * gravity[2]);
        float mass = 0.0f;
        physics->GetTotalMass(mass);
        if (g > 0.0f)
            physics->ApplyTimedVuror(Vec4(-gravity[0] / g, -gravity[1] / g, -gravity[2] / g, 0.0f), g * mass,
                                     gEngineFrameTime);
        Vec4 direction;
        float speed = 0.0f;
        physics->GetVelocityDirectionAndSpeed(direction, speed);
        // A frame of zero length gives the controller no time step to work with.
        if (gEngineFrameTime > 0.0f)
            if (const Vec4* out = floatController.Update(hold, c, AddScaled3(Vec4(), direction, speed), gEngineFrameTime))
                ThrowPushObject(*physics, *out);
        return;
    }
    // Stopped before it is attached, so the object does not bring its flight speed along.
    physics->StopAllBodies();
    aiComp->AttachZeroGObject();
    if (aiComp->heldAtPoint)
        UpdateCharge();
    else
        DropObject();
}

// The first call draws the charge time and enters kCharge; later calls aim until the time is up
// and the target lies within the outer cone, then throw. If the target stays outside the cone, the
// 10 s limit in Validate ends the wait.
void AIBehaviorZeroG::UpdateCharge()
{
    if (state != kCharge) {
        const AIAbilityView view(aiComp->currentAbility);
        const float lo = view.Float(kZeroGChargeMinAttrib), hi = view.Float(kZeroGChargeMaxAttrib);
        // A reversed or negative range counts as bad data and drops the object.
        if (lo > hi || lo < 0.0f || hi < 0.0f) {
            DropObject();
            return;
        }
        // With limits of 1 and 3 s, a draw of 0.25 gives 1.5 s.
        const float length = lo + RandomDraw() * (hi - lo);
        chargeTimer.Start(length, Now());
        SetState(kCharge);
    }
    AbilityAssetKey linkedB;
    {
        const AIAbilityView view(aiComp->currentAbility);
        linkedB = view.def ? AbilityDefGetLinkedAbilityB(view.def) : AbilityAssetKey();
    }
    if (linkedB.IsEmpty()) {
        DropObject();
        return;
    }
    aiComp->weapons.AimRangedWeapons(aiComp->currentAbility);
    if (chargeTimer.IsDone(Now()) && !(aiComp->abilityCheckReasons & kAbilityOutsideOuterCone)) {
        const AIAbilityView b(linkedB);
        if (b.def)
            ThrowRaiseOnce(owner, b.def->mStartEvent.strMoveSetSignal);
        SetState(kThrow);
        ThrowHeldObject();
    }
}

void AIBehaviorZeroG::ThrowHeldObject()
{
    PhysicsComp* physics = PhysicsOf(object);
    const RenID target = LiveTarget();
    const bool social = gpSocialManager && gpSocialManager->GetSocialComp(owner) && gpSocialManager->GetSocialComp(object);
    if (!social || !physics || target == 0) {
        DropObject();
        return;
    }
    // The object's id is needed here, so this has to precede DropObject.
    ThrowRecordAttacker(object, owner);
    Vec4 aim;
    RenGetAimPosition(RenGetRecord(target), aim, RenGetRecord(owner), nullptr);
    VintraMath::Mat44 to;
    to.m[3][0] = aim.x, to.m[3][1] = aim.y, to.m[3][2] = aim.z, to.m[3][3] = 1.0f;
    physics->MoveAllToKeyframe(to, 0.2f);
    DropObject();
    // After DropObject, which would put the state back to kApproach. In kThrown the object is
    // already 0 and the behaviour waits for the overlay animation to finish.
    SetState(kThrown);
    AbilityAssetKey linkedA;
    {
        const AIAbilityView view(aiComp->currentAbility);
        // Two links away: the current ability leads to its linked B, and the linked A of that one
        // carries the effect attribute.
        const AbilityAssetKey linkedB = view.def ? AbilityDefGetLinkedAbilityB(view.def) : AbilityAssetKey();
        const AIAbilityView b(linkedB);
        linkedA = b.def ? AbilityDefGetLinkedAbilityA(b.def) : AbilityAssetKey();
    }
    const AIAbilityView a(linkedA);
    const uint32_t effect = uint32_t(a.Int(kZeroGImpactEffectAttrib));
    const RenID fireFrom = aiComp->weapons.GetCurrentFirePointRen();
    if (effect != 0 && fireFrom != 0 && gpVfxManager)
        if (VfxComp* effects = gpVfxManager->GetOrCreateComp(fireFrom))
            effects->StartHook(effect);
}

void AIBehaviorZeroG::Think()
{
    SetMoveSetFlag(true);
    switch (state) {
    case kApproach:
        if (!MoveOrAim())
            StartFloat();
        break;
    case kFloat:
        // The owner goes on following and facing the target while the object floats or charges,
        // which also keeps the fire point turned the right way.
        UpdateFloat();
        MoveOrAim();
        break;
    case kCharge:
        UpdateCharge();
        MoveOrAim();
        break;
    case kThrow: ThrowHeldObject(); break;
    default: break;
    }
}

bool AIBehaviorZeroG::HandleEvent(uint32_t eventCrc)
{
    // A failed path is reported as handled, so it does not reach the base class; the time limits
    // and Validate decide when to stop instead.
    if (eventCrc == kBehaviorBusyHandledEvent || eventCrc == kAIFailToFindPathEvent)
        return true;
    if (eventCrc == kAIHitReactionEvent)
        return !InHitReaction();
    // Sent by OnEventCue when the overlay animation completes. It counts after a throw alone; in
    // other states it goes on to the base class.
    if (eventCrc == 0x69F2E0A2u && state == kThrown) {
        DropObject();
        if (aiComp->brain)
            aiComp->brain->Interrupt();
        return true;
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

bool AIBehaviorZeroG::OnEventCue(uint32_t cueCrc, uint32_t)
{
    if (cueCrc != kZeroGOverlayComplete)
        return false;
    HandleEvent(0x69F2E0A2u);
    return true;
}

bool AIBehaviorZeroG::Validate()
{
    if (InHitReaction())
        return false;
    // Tested before the object, because ThrowHeldObject has already let go of it; otherwise the
    // behaviour would end before its animation did.
    if (state == kThrown)
        return true;
    const Ren* record = object != 0 ? RenGetRecord(object) : nullptr;
    if (!record || !(record->flags & kRenFlagInWorld))
        return false;
    if ((state == kFloat || state == kCharge) && stateTimer.IsDone(Now()))
        return false;
    if (aiComp->currentAbility.IsEmpty())
        return false;
    const float range = AIAbilityView(aiComp->currentAbility).Float(kZeroGRangeAttrib);
    return aiComp->IsUsableLooseObject(PhysicsOf(object), range) && IsTargetAttackable();
}

void AIBehaviorZeroG::Deactivate()
{
    AIBehaviorBase::Deactivate();
    StopMoving();
    DropObject();
}

} // namespace Morvek

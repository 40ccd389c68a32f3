/*
 * Runs two behaviours that send a character to a fixed spot and fire from there: cover, with a
 * timed cycle of hiding and stepping out, and a mounted turret. CanActivate picks a candidate and
 * passes its id on in the behaviour data; Activate claims it, Think walks there and then decides
 * on each update whether the move set may fire, and Validate turns false once the claim is lost or
 * the target stands wrongly. The AIComp functions at the end enter or leave cover and snap the
 * owner into place. Deactivate has to undo claims, signals and physics changes.
 */
#include "game/ai/AIBehaviorCover.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/SteeringBehaviors.h"
#include "game/powers/AbilityExecution.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "physics/PhysicsComp.h"

#include <cfloat>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

const uint32_t kCoverOverlayComplete = NameCrc("OverlayAnimationComplete");
constexpr float kMoveToCoverFaceDistanceSq = 49.0f;   // 7 m
constexpr float kTargetFarFromCoverSq = 36.0f;        // 6 m
// Squared metres, like the other tolerances here: an action point allows 0.7 m of drift, an
// ordinary cover point (next line) just 0.1 m.
constexpr float kActionPointToleranceSq = 0.49f;
constexpr float kCoverPointToleranceSq = 0.01f;
constexpr float kTurretApproachSq = 0.1f;
// Start value for the nearest-turret search. It is a squared distance, so even a huge ability
// range finds nothing beyond roughly 10 km.
constexpr float kTurretBestStart = 9.9998008e7f;
constexpr uint8_t kCoverObjectIgnoreMode = 2;

Vec4 CoverPositionOf(RenID ren) { return RenGetPositionOrOrigin(ren); }

// Row r of the ren's matrix as a direction with w 0; row 2 serves as the forward axis in this
// code. Without a location the answer is +Z, whichever row was asked for.
Vec4 CoverRowOf(RenID ren, int r)
{
    const LocationComp* location = RenGetMatrix(ren);
    if (!location)
        return Vec4(0, 0, 1, 0);
    const float* m = location->matrix.m[r];
    return Vec4(m[0], m[1], m[2], 0.0f);
}

float CoverHorizontalDistanceSq(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

Vec4 CoverHorizontal(const Vec4& v) { return Vec4(v.x, 0.0f, v.z, 0.0f); }

bool CoverIsLiveRen(RenID ren) { return ren != 0 && RenIsValid(ren); }

void CoverStopMover(RenID owner)
{
    if (MobilityComp* mobility = FindMobilityComp(owner))
        mobility->RequestStop();
}

EventComp* CoverEvents(RenID ren) { return EventsOf(ren); }

void CoverSetBase(RenID ren, int signal, bool on)
{
    if (EventComp* events = CoverEvents(ren))
        events->SetEvent(signal, on, EventComp::kHeld);
}

// Sets a signal on the cover layer of the move set, while CoverSetBase sets it on the base layer.
// Some signals, such as kIn_Use_Cover, are cleared on both.
void CoverSetUpper(RenID ren, int signal, bool on, int mode = EventComp::kHeld)
{
    if (EventComp* events = CoverEvents(ren))
        events->SetCoverEvent(signal, on, mode);
}

// The upper (cover) layer of the owner's move set, null while inactive.
const MoveSetStateMachine* CoverUpper(RenID ren)
{
    EventComp* events = CoverEvents(ren);
    return events ? events->Layer(MoveSetComp::kCoverLayer) : nullptr;
}

bool CoverUpperOut(const MoveSetStateMachine* upper, int signal) { return upper && TestSignal(upper->outSignals, signal); }

bool CoverPositionBlocked(const AIComp& ai, const Vec4& position)
{
    return !ai.perception.IsPositionReachable(ai.renID, position, Now());
}

float CoverSignedAngleXZ(const Vec4& a, const Vec4& b)
{
    const float fa[3] = {a.x, a.y, a.z}, fb[3] = {b.x, b.y, b.z};
    return VintraMath::Vec3SignedAngleXZ(fa, fb);
}

} // namespace

// ---- Cover ----

AIBehaviorUseCover::AIBehaviorUseCover(AIComp& ai, const char* typeName) : AIBehaviorBase(ai, typeName)
{
    ResetCountdowns();
    lastSearchTime = 0.0f;
}

// Starts both countdowns with zero length, so they hold no time from an earlier stay in cover. The
// real lengths are set in UpdateInCover, guarded by hideStarted and exposureStarted.
void AIBehaviorUseCover::ResetCountdowns()
{
    const float now = Now();
    exposureCountdown.Start(0.0f, now);
    hideCountdown.Start(0.0f, now);
}

// Looks the component up again on each call and keeps no pointer, so a point that has gone away
// shows up as null. Callers have to test the result each time.
CoverPointComp* AIBehaviorUseCover::Cover() const
{
    return gpCoverPointManager && coverPoint != 0 ? gpCoverPointManager->GetCoverPointComp(coverPoint) : nullptr;
}

void AIBehaviorUseCover::RefreshBehaviorData()
{
    AIBehaviorBase::RefreshBehaviorData();
    if (EventComp* events = CoverEvents(owner)) {
        events->SetEvent(kIn_Use_Cover, false, EventComp::kHeld);
        events->SetCoverEvent(kIn_Use_Cover, false, EventComp::kHeld);
        // The loop runs over a range of signal numbers and relies on the cover and action poses
        // lying next to each other in the enum, with kIn_At_Cover_Standing first and
        // kIn_At_Action_Standing last. The out signals below rely on the same order.
        for (int s = kIn_At_Cover_Standing; s <= kIn_At_Action_Standing; ++s)
            events->SetCoverEvent(s, false, EventComp::kHeld);
        events->SetCoverEvent(kIn_Cover_Entered, false, EventComp::kOneFrame);
        for (int s = kOut_At_Cover_Standing; s <= kOut_At_Action_Standing; ++s)
            events->SetCoverOutSignal(s, false);
    }
}

// Status tells the caller how the search went: CanActivate accepts a point with status 1 and
// passes status 2 straight on. A live point set by a script wins with status 1, without any search
// or check of its flags or distance.
RenID AIBehaviorUseCover::FindCover(const AbilityAssetKey& ability, int& status)
{
    status = 0;
    if (aiComp->script.coverRen != 0 && CoverIsLiveRen(aiComp->script.coverRen)) {
        status = 1;
        return aiComp->script.coverRen;
    }
    if (!gpCoverPointManager)
        return 0;
    // The query starts with general defaults, and the ability may then replace the distance and
    // group or add flags. Flags are OR-ed in, so a duck ban from the owner's attribute stays even
    // if the ability does not ask for it.
    CoverQuery query(owner, aiComp->target);
    query.maximumDistance = kCoverSearchRadius;
    query.actionPenalty = 64.0f;
    query.minimumFacing = kCoverFacingTolerance;
    if (IsAmbushing())
        query.requiredFlags |= COVER_POINT_AMBUSH;
    if (RenAttribGetBoolean(owner, kCoverNoDuckRenAttrib))
        query.forbiddenFlags |= COVER_POINT_DUCK;
    query.group = kCoverAnyGroup;
    if (!ability.IsEmpty()) {
        const AIAbilityView view(ability);
        if (view.def) {
            query.maximumDistance = view.def->mInitiateCheck.fMaxRange;
            if (view.def->mBrain.behavior == eBehaviorAmbush)
                query.requiredFlags |= COVER_POINT_AMBUSH;
            if (const uint32_t group = view.NameOf(kCoverGroupAttrib))
                query.group = group;
            if (view.Bool(kCoverNoDuckAttrib))
                query.forbiddenFlags |= COVER_POINT_DUCK;
        }
    }
    return gpCoverPointManager->FindBestCoverCached(query, cachedCover, &status);
}

bool AIBehaviorUseCover::CanActivateBehaviorType(const AIBehaviorData*)
{
    const float now = Now();
    // Searches at most once per time value: repeated calls within the same update reuse
    // cachedCover, which is also handed to the next search.
    if (now != lastSearchTime) {
        lastSearchTime = now;
        if (gpCoverPointManager)
            gpCoverPointManager->ResetQueryCache();
        int status = 0;
        cachedCover = FindCover(AbilityAssetKey(), status);
        if (status == 2)
            return 2;
    }
    return CoverIsLiveRen(cachedCover) && !CoverPositionBlocked(*aiComp, CoverPositionOf(cachedCover));
}

// The data is filled in before the final test, so it can hold a dead or zero id when the result is
// 0. Callers must go by the return value and not by the data.
int AIBehaviorUseCover::CanActivate(const AbilityAssetKey& ability, AIBehaviorData* data)
{
    int status = 0;
    const RenID found = FindCover(ability, status);
    if (status == 2)
        return 2;
    if (data) {
        *data = AIBehaviorData();
        data->kind = kBehaviorDataCover;
        data->ren = found;
    }
    return CoverIsLiveRen(found) && status == 1 ? 1 : 0;
}

// Takes the point id from the controller's current data. If that point is dead or unknown,
// coverPoint stays 0, Think then does nothing and Validate turns false. Otherwise the point is
// reserved at once, before the walk, so that Validate finds the owner's reservation from the
// start.
void AIBehaviorUseCover::Activate()
{
    AIBehaviorBase::Activate();
    coverPoint = controller ? controller->currentData.ren : 0;
    CoverPointComp* cover = CoverIsLiveRen(coverPoint) ? Cover() : nullptr;
    if (!cover) {
        coverPoint = 0;
        return;
    }
    cover->SetReservedBy(owner);
    PlayAIVoice(owner, kVoiceTakingCover);
    ResetCountdowns();
    exposureStarted = hideStarted = false;
}

void AIBehaviorUseCover::ClearCoverSignals()
{
    if (EventComp* events = CoverEvents(owner)) {
        for (int s = kIn_At_Cover_Standing; s <= kIn_At_Action_Standing; ++s)
            events->SetCoverEvent(s, false, EventComp::kHeld);
        events->SetCoverEvent(kIn_Cover_Entered, false, EventComp::kHeld);
        events->SetEvent(kIn_Use_Cover, false, EventComp::kHeld);
    }
}

// Switches off collision with the object the cover point belongs to while the owner leans on it.
// The id is kept in ignoredCoverObject because leaving must undo exactly what entering did, even
// if nothing was ignored, in which case it is 0.
void AIBehaviorUseCover::SetCoverObjectCollision(bool entering)
{
    Ren* self = RenGetRecord(owner);
    PhysicsComp* physics = self ? self->physics : nullptr;
    if (entering) {
        const CoverPointComp* cover = Cover();
        const RenID leansOn = cover ? cover->destructible : 0;
        ignoredCoverObject = 0;
        if (leansOn == 0 || !physics)
            return;
        uint32_t supporting = 0;
        physics->IsSupported(nullptr, &supporting, nullptr, nullptr);
        // Standing on it, the owner keeps colliding with it (it would fall through).
        if (supporting == leansOn)
            return;
        physics->AddIgnoredRen(leansOn, kCoverObjectIgnoreMode);
        ignoredCoverObject = leansOn;
    } else {
        if (ignoredCoverObject != 0 && physics)
            physics->RemoveIgnoredRen(ignoredCoverObject, false);
        ignoredCoverObject = 0;
    }
}

// Called through AIComp::SetInCover, not from Think, which merely walks to the point. The position
// is stored because an action point has no fixed standing spot, and IsAtCoverPosition measures
// drift from here instead.
void AIBehaviorUseCover::EnterCover()
{
    inCover = true;
    entryPosition = CoverPositionOf(owner);
    if (Cover()) {
        SetCoverObjectCollision(true);
        CoverStopMover(owner);
        RaiseCoverPoseSignal();
    }
}

void AIBehaviorUseCover::RaiseCoverPoseSignal()
{
    const CoverPointComp* cover = Cover();
    if (!cover)
        return;
    CoverSetBase(owner, kIn_Use_Cover, true);
    const uint32_t f = cover->CoverFlags();
    // The action flag is tested first, so a point with both action and duck gets the action duck
    // pose. A standing point open on both sides, or on neither, gets the plain standing signal;
    // with one side, the matching wall signal is raised on top of it.
    if (f & COVER_POINT_ACTION) {
        CoverSetUpper(owner, (f & COVER_POINT_DUCK) ? kIn_At_Action_Duck : kIn_At_Action_Standing, true);
    } else if (f & COVER_POINT_DUCK) {
        CoverSetUpper(owner, kIn_At_Cover_Duck, true);
    } else {
        CoverSetUpper(owner, kIn_At_Cover_Standing, true);
        const uint32_t sides = f & (COVER_POINT_LEFT | COVER_POINT_RIGHT);
        if (sides == COVER_POINT_RIGHT)
            CoverSetUpper(owner, kIn_At_Cover_Standing_Wall_Right_Only, true);
        else if (sides == COVER_POINT_LEFT)
            CoverSetUpper(owner, kIn_At_Cover_Standing_Wall_Left_Only, true);
    }
}

// Signals are lowered first, and coverPoint is zeroed last because Cover() needs it to find the
// point whose reservation is given back. A second call finds coverPoint 0 and changes nothing more
// on the point, so Deactivate may follow a path failure.
void AIBehaviorUseCover::LeaveCover()
{
    inCover = false;
    entryPosition = Vec4();
    ClearCoverSignals();
    if (CoverPointComp* cover = Cover()) {
        SetCoverObjectCollision(false);
        // Another character may hold the point by now; its reservation must not be released.
        if (cover->reservedBy == owner)
            cover->ReleaseReservation(owner);
    } else {
        ignoredCoverObject = 0;
    }
    coverPoint = 0;
}

// Movement left over from the approach is reset first, so it does not carry the owner off again.
// An ordinary point then moves the owner onto its exact spot, which the 0.1 m tolerance needs; an
// action point takes the place where the owner stands as its reference.
void AIBehaviorUseCover::SetCoverPosition()
{
    const CoverPointComp* cover = Cover();
    if (!cover)
        return;
    if (CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(owner) : nullptr)
        character->motion.Reset();
    if (cover->CoverFlags() & COVER_POINT_ACTION) {
        entryPosition = CoverPositionOf(owner);
    } else {
        Vec4 standing;
        cover->GetCoverPosition(standing, owner, false);
        standing.w = 1.0f;
        RenRecordSetPosition(RenGetRecord(owner), standing);
    }
    CoverSetUpper(owner, kIn_Cover_Entered, true);
}

// Picks the reference spot from the pose that the cover layer reports, since stepping out moves
// the owner away from the hiding spot on purpose. With no layer or none of these poses, as during
// a transition, it answers true so that the animation does not count as drift. Height is ignored.
// An owner 0.2 m off gives 0.04, which is too far for an ordinary point (0.01) but fine for an
// action point (0.49).
bool AIBehaviorUseCover::IsAtCoverPosition()
{
    const CoverPointComp* cover = Cover();
    if (!cover)
        return false;
    const MoveSetStateMachine* upper = CoverUpper(owner);
    if (!upper)
        return true;
    Vec4 reference;
    if (CoverUpperOut(upper, kOut_At_Cover_Standing_Left) || CoverUpperOut(upper, kOut_At_Cover_Standing_Right)) {
        cover->GetSidePosition(reference, owner, aiComp->leftPeekOffset, aiComp->rightPeekOffset, int(stepOutSide),
                               false);
    } else if (CoverUpperOut(upper, kOut_At_Cover_Standing) || CoverUpperOut(upper, kOut_At_Cover_Duck)) {
        cover->GetCoverPosition(reference, owner, false);
    } else if (CoverUpperOut(upper, kOut_At_Action_Standing) || CoverUpperOut(upper, kOut_At_Action_Duck)) {
        reference = entryPosition;
    } else {
        return true;
    }
    const float tolerance = (cover->CoverFlags() & COVER_POINT_ACTION) ? kActionPointToleranceSq : kCoverPointToleranceSq;
    return CoverHorizontalDistanceSq(reference, CoverPositionOf(owner)) < tolerance;
}

// Decides on facing the target when the move begins and keeps that choice while the request runs,
// so the owner does not switch back and forth on the way. It faces the target if the cover is
// nearer than 7 m and the target at least 7 m away: cover at 5 m and target at 10 m does, cover at
// 9 m does not.
void AIBehaviorUseCover::MoveToCover()
{
    MobilityComp* mobility = FindMobilityComp(owner);
    if (!mobility)
        return;
    const RenID target = LiveTarget();
    RenID face = 0;
    const MobilityRequest& current = mobility->GetRequest();
    if (current.kind == MobilityRequestKind::kMoveToCover) {
        face = current.facingBehaviour == kSlotFaceRen ? target : 0;
    } else if (target != 0) {
        const Vec4 at = CoverPositionOf(owner);
        if (DistanceSq3(at, CoverPositionOf(coverPoint)) < kMoveToCoverFaceDistanceSq &&
            DistanceSq3(at, CoverPositionOf(target)) >= kMoveToCoverFaceDistanceSq)
            face = target;
    }
    mobility->RequestMoveToCover(coverPoint, face, RequestParams(0.0f));
}

void AIBehaviorUseCover::Think()
{
    if (coverPoint == 0)
        return;
    SetMoveSetFlag(false);
    // An owner pushed off its spot drops its pose and restores collision but keeps coverPoint and
    // the reservation, so the code below sends it back to the same cover. LeaveCover would give
    // the point up.
    if (inCover && !IsAtCoverPosition()) {
        inCover = false;
        entryPosition = Vec4();
        ClearCoverSignals();
        ResetCountdowns();
        exposureStarted = hideStarted = false;
        SetCoverObjectCollision(false);
    }
    if (inCover) {
        UpdateInCover();
        return;
    }
    const AIAbilityView view(aiComp->currentAbility);
    // Firing on the way is for abilities that allow it. An unseen target stops it just when the
    // ability sets kCoverVisibleOnlyAttrib; a steep pitch, an invalid target or one outside the
    // outer cone stops it in any case.
    if (view.def && view.def->mInitiateCheck.bCanBeUsedWhileMoving) {
        const uint32_t reasons = aiComp->abilityCheckReasons;
        const bool unseen = !aiComp->perception.IsTargetVisible() || (reasons & kAbilityNeedsLineOfSight);
        const bool firingAllowed = !(unseen && view.Bool(kCoverVisibleOnlyAttrib));
        if (firingAllowed && !(reasons & kAbilityPitchTooSteep) &&
            !(reasons & (kAbilityInvalidTarget | kAbilityOutsideOuterCone)))
            SetMoveSetFlag(true);
    }
    MoveToCover();
}

void AIBehaviorUseCover::LowerStepOutSignals()
{
    CoverSetUpper(owner, kIn_At_Cover_Standing_Step_Left, false);
    CoverSetUpper(owner, kIn_At_Cover_Standing_Step_Right, false);
    CoverSetUpper(owner, kIn_At_Cover_Duck_Out, false);
}

// One step of the hide and expose cycle. The fire flag is lowered first, so each early return
// means holding fire. stepOutSide tells the halves apart: 0 is hiding, anything else is out or on
// the way. The order is pose reached, hide countdown, step out, expose countdown, back to hiding.
void AIBehaviorUseCover::UpdateInCover()
{
    SetMoveSetFlag(false);
    SetIdleSignal(false);
    const CoverPointComp* cover = Cover();
    if (coverPoint == 0 || LiveTarget() == 0 || !cover)
        return;
    const uint32_t reasons = aiComp->abilityCheckReasons;
    if (reasons & kAbilityInvalidTarget) {
        LowerStepOutSignals();
        stepOutSide = 0;
        return;
    }
    if (IsAmbushing() && !IsTargetInFrontOfCover())
        return;
    if (!aiComp->perception.IsTargetVisible() || (reasons & kAbilityNeedsLineOfSight))
        return;
    // Action points have no hide and expose cycle: with a visible target the owner goes straight
    // to the last line and fires.
    if (!(cover->CoverFlags() & COVER_POINT_ACTION)) {
        const MoveSetStateMachine* upper = CoverUpper(owner);
        const float now = Now();
        if (stepOutSide == 0) {
            if (!hideStarted) {
                // The hide time starts when the move set reports the hiding pose, not when the
                // signal was raised, so a slow animation does not eat into it.
                if (!upper || !(CoverUpperOut(upper, kOut_At_Cover_Standing) || CoverUpperOut(upper, kOut_At_Cover_Duck)))
                    return;
                hideStarted = true;
                hideCountdown.Start(RandomFromAbilityRange(kCoverHideMinAttrib, kCoverHideMaxAttrib), now);
                aiComp->weapons.StartFiringAll(aiComp->currentAbility);
            }
            if (hideCountdown.IsDone(now)) {
                // If no side has a clear view, stepOutSide stays 0 and the countdown stays done,
                // so the choice is tried again on the next update.
                ChooseStepOutSide();
                exposureStarted = false;
            }
            return;
        }
        if (!exposureStarted) {
            // Plain standing counts as exposed too, because an owner that ducks behind low cover
            // steps out by standing up. Until such a pose is reported, firing needs the move set's
            // step-out window to be open.
            if (upper && (CoverUpperOut(upper, kOut_At_Cover_Standing_Left) || CoverUpperOut(upper, kOut_At_Cover_Standing_Right) ||
                          CoverUpperOut(upper, kOut_At_Cover_Standing))) {
                exposureStarted = true;
                exposureCountdown.Start(RandomFromAbilityRange(kCoverExposeMinAttrib, kCoverExposeMaxAttrib), now);
            } else {
                EventComp* events = CoverEvents(owner);
                if (!events || events->WindowCount(kWindow_CoverAllowFireDuringStepOut) <= 0)
                    return;
                SetMoveSetFlag(true);
                return;
            }
        }
        // Exposure also ends early when a ranged weapon is idle. Clearing hideStarted makes the
        // next update wait for the hiding pose and draw a new hide time.
        if (exposureCountdown.IsDone(now) || aiComp->weapons.HasIdleRangedWeapon()) {
            LowerStepOutSignals();
            stepOutSide = 0;
            hideStarted = false;
            return;
        }
    }
    SetMoveSetFlag(true);
}

// Sight is tested just for points open on both sides, where there is a choice to make. For the
// others the flags decide, in the order right, left, duck: a point with right and duck steps out
// to the right.
void AIBehaviorUseCover::ChooseStepOutSide()
{
    const RenID target = LiveTarget();
    CoverPointComp* cover = Cover();
    if (target == 0 || !cover)
        return;
    const uint32_t f = cover->CoverFlags();
    const uint32_t both = COVER_POINT_LEFT | COVER_POINT_RIGHT;
    if ((f & both) == both) {
        const bool right = cover->HasClearSightNow(owner, target, aiComp->leftPeekOffset, aiComp->rightPeekOffset,
                                                   COVER_POINT_RIGHT);
        const bool left = cover->HasClearSightNow(owner, target, aiComp->leftPeekOffset, aiComp->rightPeekOffset,
                                                  COVER_POINT_LEFT);
        if (!right && !left) {
            stepOutSide = 0;
            return;
        }
        if (left && !right) {
            stepOutSide = COVER_POINT_LEFT;
        } else if (right && !left) {
            stepOutSide = COVER_POINT_RIGHT;
        } else {
            // Both sides see the target, so the sign of the horizontal angle from the cover's
            // forward axis to the direction from target to owner breaks the tie.
            const Vec4 toOwner = CoverHorizontal(Sub3(CoverPositionOf(owner), CoverPositionOf(target)));
            stepOutSide = CoverSignedAngleXZ(CoverRowOf(coverPoint, 2), toOwner) > 0.0f ? COVER_POINT_RIGHT : COVER_POINT_LEFT;
        }
    } else if (f & COVER_POINT_RIGHT) {
        stepOutSide = COVER_POINT_RIGHT;
    } else if (f & COVER_POINT_LEFT) {
        stepOutSide = COVER_POINT_LEFT;
    } else if (f & COVER_POINT_DUCK) {
        stepOutSide = COVER_POINT_DUCK;
    }
    if (stepOutSide == COVER_POINT_LEFT)
        CoverSetUpper(owner, kIn_At_Cover_Standing_Step_Left, true);
    else if (stepOutSide == COVER_POINT_RIGHT)
        CoverSetUpper(owner, kIn_At_Cover_Standing_Step_Right, true);
    else if (stepOutSide == COVER_POINT_DUCK)
        CoverSetUpper(owner, kIn_At_Cover_Duck_Out, true);
}

// Measured from the cover's standing spot and not from the owner, so stepping out does not change
// the answer. Having no target counts as in front, while having no cover counts as not.
bool AIBehaviorUseCover::IsTargetInFrontOfCover() const
{
    const CoverPointComp* cover = Cover();
    if (!cover)
        return false;
    const RenID target = LiveTarget();
    if (target == 0)
        return true;
    Vec4 standing;
    cover->GetCoverPosition(standing, owner, false);
    const Vec4 toTarget = Normalised(Sub3(CoverPositionOf(target), standing));
    return Dot3(toTarget, CoverRowOf(coverPoint, 2)) >= kCoverFacingTolerance;
}

bool AIBehaviorUseCover::IsTargetFarFromCover() const
{
    const RenID target = LiveTarget();
    const float distSq = target != 0 ? DistanceSq3(CoverPositionOf(target), CoverPositionOf(coverPoint)) : FLT_MAX;
    // With no target the distance is FLT_MAX and counts as far. Exactly 6 m (36) is still near. A
    // target that the ability cannot reach fails as well, so the cover has to be neither too close
    // nor out of range.
    const bool far = !(distSq <= kTargetFarFromCoverSq);
    return far && !(aiComp->abilityCheckReasons & kAbilityOutOfRange);
}

// Ability, point and own reservation are required in each case. After that, a scripted stay skips
// the checks on facing, distance and sight and ends when the target comes inside the breakout
// distance, which also gives the character its original brain back. An ambush accepts any target
// position here, as UpdateInCover waits for the target to come in front.
bool AIBehaviorUseCover::Validate()
{
    CoverPointComp* cover = Cover();
    if (aiComp->currentAbility.IsEmpty() || !cover || cover->reservedBy != owner)
        return false;
    AIBrain* brain = aiComp->brain;
    if (brain && brain->GetBrainType() == eBrainScript && brain->scriptBehaviorType == eBehaviorUseCover) {
        const float breakout = aiComp->script.breakoutDistance;
        const RenID target = LiveTarget();
        if (breakout > 0.0f && target != 0 && Distance3(CoverPositionOf(target), CoverPositionOf(owner)) < breakout) {
            brain->RestoreOriginalBrain();
            return false;
        }
        return true;
    }
    if (!cover->IsAvailableFor(owner))
        return false;
    const RenID target = LiveTarget();
    if (target == 0)
        return true;
    if (IsAmbushing())
        return true;
    return IsTargetInFrontOfCover() && IsTargetFarFromCover() &&
           cover->EvaluateFor(owner, target, aiComp->leftPeekOffset, aiComp->rightPeekOffset, cover->CoverFlags(),
                              false, false) != kCoverSightBlocked;
}

bool AIBehaviorUseCover::HandleEvent(uint32_t eventCrc)
{
    // LeaveCover zeroes coverPoint, so the next Validate turns false and the unreachable point is
    // given up.
    if (eventCrc == kAIFailToFindPathEvent) {
        LeaveCover();
        return false;
    }
    if (eventCrc == kAIHitReactionEvent)
        return inCover;
    return AIBehaviorBase::HandleEvent(eventCrc);
}

bool AIBehaviorUseCover::OnEventCue(uint32_t cueCrc, uint32_t)
{
    if (cueCrc == kCoverOverlayComplete && aiComp->brain)
        return aiComp->brain->HandleEvent(kCoverOverlayDoneEvent, nullptr);
    return false;
}

// LeaveCover has to run while coverPoint still names the point, or the reservation would stay
// behind.
void AIBehaviorUseCover::Deactivate()
{
    LeaveCover();
    coverPoint = 0;
    stepOutSide = 0;
    ResetCountdowns();
    exposureStarted = hideStarted = false;
    CoverStopMover(owner);
    AIBehaviorBase::Deactivate();
}

// ---- Turret ----

void AIBehaviorUseTurret::RefreshBehaviorData()
{
    AIBehaviorBase::RefreshBehaviorData();
    if (EventComp* events = CoverEvents(owner)) {
        events->SetEvent(kIn_AtTurret, false, EventComp::kHeld);
        events->SetCoverEvent(kIn_AtTurret, false, EventComp::kHeld);
    }
}

// A turret without a kind string counts as kind 0 and so matches an ability whose kind is 0 as
// well; a named kind must be the same on both.
bool AIBehaviorUseTurret::TurretMatchesAbility(RenID turretRen, const AbilityAssetKey& ability) const
{
    const AIAbilityView view(ability);
    const char* kind = RenAttribGetString(turretRen, kTurretRenKindAttrib);
    const uint32_t turretKind = kind && *kind ? NameCrc(kind) : 0;
    return view.NameOf(kTurretKindAttrib) == turretKind;
}

// A target nearer than the turret's distance rules the turret out. A missing target or a distance
// of 0 or less sets no limit.
bool AIBehaviorUseTurret::IsTargetBeyondTurretDistance(RenID turretRen) const
{
    const RenID target = LiveTarget();
    const float distance = RenAttribGetFloat(turretRen, kTurretDistanceAttrib);
    if (target == 0 || !(distance > 0.0f))
        return true;
    return !(DistanceSq3(CoverPositionOf(target), CoverPositionOf(turretRen)) < distance * distance);
}

bool AIBehaviorUseTurret::IsTargetInTurretArc(RenID turretRen) const
{
    const AIComp* turretAI = FindAIComp(turretRen);
    return !turretAI || turretAI->turretInfo.IsTargetInArc(LiveTarget());
}

// Writes the operator members as a side effect. The approach point lies 0.25 m past the operator
// point, seen from the owner, so the walk does not end short: arrival counts within about 0.32 m
// of it, which along the line is at most 0.07 m before the operator point. An owner already on the
// spot uses its own forward axis, as a zero vector has no direction.
void AIBehaviorUseTurret::ComputeOperatorPosition(RenID turretRen)
{
    const AIComp* turretAI = FindAIComp(turretRen);
    if (!turretAI)
        return;
    turretAI->turretInfo.GetOperatorPoint(operatorPosition, operatorDistance);
    const Vec4 toOperator = Sub3(operatorPosition, CoverPositionOf(owner));
    const Vec4 step = Dot3(toOperator, toOperator) > 0.0f ? Normalised(toOperator) : CoverRowOf(owner, 2);
    approachPoint = AddScaled3(operatorPosition, step, 0.25f);
}

// Takes the nearest turret that passes all tests, the cheap distance tests first. A range of 0
// finds none, since a squared distance is never below 0.
RenID AIBehaviorUseTurret::FindTurret(const AbilityAssetKey& ability)
{
    if (ability.IsEmpty() || !gpAIManager)
        return 0;
    const float range = AIAbilityView(ability).Float(kTurretSearchRangeAttrib);
    float best = kTurretBestStart;
    RenID chosen = 0;
    const Vec4 at = CoverPositionOf(owner);
    // ComputeOperatorPosition overwrites these members for each candidate, so they are saved here
    // and put back after the loop. Otherwise a search made while using a turret would move the
    // seat of the current one.
    const Vec4 savedOperator = operatorPosition, savedApproach = approachPoint;
    const float savedDistance = operatorDistance;
    SortedCompPtrIterator<AIComp> it;
    for (AIComp* other = gpAIManager->GetFirstAIComp(it); other; other = gpAIManager->GetNextAIComp(it)) {
        if (!other->turret)
            continue;
        const RenID candidate = other->renID;
        const float distSq = DistanceSq3(CoverPositionOf(candidate), at);
        if (!(distSq < range * range) || !(distSq < best))
            continue;
        if (!TurretMatchesAbility(candidate, ability) || !IsTargetBeyondTurretDistance(candidate) ||
            !IsTargetInTurretArc(candidate))
            continue;
        // An operator id that is no longer valid does not block the turret.
        const RenID current = other->turretInfo.operatorRen;
        if ((current != 0 && RenIsValid(current)) || IsOutSignalRaised(candidate, kOut_DynamicSimulation) ||
            IsOutSignalRaised(candidate, kOut_DoingVurizize))
            continue;
        ComputeOperatorPosition(candidate);
        if (DistanceSq3(at, approachPoint) < kTurretApproachSq || !CoverPositionBlocked(*aiComp, approachPoint)) {
            best = distSq;
            chosen = candidate;
        }
    }
    operatorPosition = savedOperator, approachPoint = savedApproach, operatorDistance = savedDistance;
    return chosen;
}

int AIBehaviorUseTurret::CanActivate(const AbilityAssetKey& ability, AIBehaviorData* data)
{
    RenID use = 0;
    if (turret != 0 && aiComp->CanUseTurret(turret) && IsTargetBeyondTurretDistance(turret) &&
        IsTargetInTurretArc(turret))
        use = turret;
    if (use == 0) {
        use = FindTurret(ability);
        if (!aiComp->CanUseTurret(use))
            return 0;
    }
    if (!TurretMatchesAbility(use, ability))
        return 0;
    if (data) {
        *data = AIBehaviorData();
        data->kind = 12;
        data->ren = use;
    }
    return 1;
}

// ClaimBy can fail if another character was faster. turret then goes back to 0, Think does nothing
// and Validate turns false.
void AIBehaviorUseTurret::Activate()
{
    AIBehaviorBase::Activate();
    continuousFire = AIAbilityView(aiComp->currentAbility).Int(kTurretContinuousFireAttrib);
    turret = controller ? controller->currentData.ren : 0;
    AIComp* turretAI = FindAIComp(turret);
    if (aiComp->CanUseTurret(turret) && turretAI && turretAI->turretInfo.ClaimBy(owner)) {
        CoverStopMover(owner);
        ComputeOperatorPosition(turret);
        turretAI->turretInfo.ClearArcs();
        PlayAIVoice(owner, kVoiceTakingTurret);
    } else {
        turret = 0;
    }
}

void AIBehaviorUseTurret::TakeSeat()
{
    seated = true;
    aiComp->SetTurretOperator(turret, true);
    CoverSetBase(owner, kIn_AtTurret, true);
    CoverSetBase(turret, kIn_OperatorAtTurret, true);
    Ren* self = RenGetRecord(owner);
    if (PhysicsComp* physics = self ? self->physics : nullptr) {
        // The push speed is saved and set to 0 so that others cannot shove the operator out of the
        // seat. LeaveSeat puts it back.
        savedPushSpeed = physics->pushedMaxSpeed;
        physics->pushedMaxSpeed = 0.0f;
    }
}

// May run without a seat taken, as Deactivate calls it in any case: savedPushSpeed is then -1 and
// the physics stays as it is. A saved 0 needs no restoring, since TakeSeat left 0 there too.
void AIBehaviorUseTurret::LeaveSeat()
{
    seated = false;
    Ren* self = RenGetRecord(owner);
    if (PhysicsComp* physics = self ? self->physics : nullptr; physics && savedPushSpeed > 0.0f)
        physics->pushedMaxSpeed = savedPushSpeed;
    savedPushSpeed = -1.0f;
    CoverSetBase(owner, kIn_AtTurret, false);
    if (CoverIsLiveRen(turret)) {
        CoverSetBase(turret, kIn_OperatorAtTurret, false);
        aiComp->SetTurretOperator(turret, false);
    }
}

// operatorDistance is compared with a squared length, so it is a squared distance itself. An error
// below 0.1 counts as seated, below 0.2 as seated after a correction, and more as not seated. With
// operatorDistance 4, an owner at 2.04 m gives 4.16 and is moved to 2 m; at 2.06 m the 4.24 is too
// much.
bool AIBehaviorUseTurret::IsSeatedAtTurret()
{
    if (!CoverIsLiveRen(turret))
        return false;
    const Vec4 at = CoverPositionOf(owner);
    const Vec4 d = CoverHorizontal(Sub3(CoverPositionOf(turret), at));
    const float e = Dot3(d, d) - operatorDistance;
    bool correct = false;
    if (std::fabs(e) < 0.1f)
        correct = false;
    else if (std::fabs(e) < 0.2f)
        correct = true;
    else
        return false;
    const Vec4 forward = Normalised(CoverHorizontal(CoverRowOf(owner, 2)));
    // The owner has to face the turret with a cosine above 0.8, or within about 37 degrees. This
    // is tested before the correction, so an owner facing elsewhere is not moved.
    if (!(std::fabs(Dot3(forward, Normalised(d)) - 1.0f) < 0.2f))
        return false;
    if (correct) {
        const Vec4 turretAt = CoverPositionOf(turret);
        // Goes back from the turret along the line to the owner and keeps the owner's own height.
        const Vec4 back = AddScaled3(turretAt, Normalised(d), -std::sqrt(operatorDistance));
        RenRecordSetPosition(RenGetRecord(owner), Vec4(back.x, at.y, back.z, 1.0f));
    }
    return true;
}

// Puts the owner on the operator point, turned level towards the turret, unless IsSeatedAtTurret
// already accepts it. The direction is taken from the operator point, as that is where the owner
// will stand.
void AIBehaviorUseTurret::AlignToTurret()
{
    if (!CoverIsLiveRen(turret) || IsSeatedAtTurret())
        return;
    VintraMath::Mat44 m;
    const Vec4 facing = CoverHorizontal(Sub3(CoverPositionOf(turret), operatorPosition));
    VintraMath::Mat44FromDirection(&m, &facing);
    m.m[3][0] = operatorPosition.x, m.m[3][1] = operatorPosition.y, m.m[3][2] = operatorPosition.z, m.m[3][3] = 1.0f;
    RenRecordSetMatrix(RenGetRecord(owner), m);
}

// With continuousFire at 1, range and sight are not looked at. Otherwise the turret's own
// perception decides on sight, and a target that the owner lost less than the grace time ago still
// counts: with a grace of 2 s, one lost 1.5 s ago is still fired at.
void AIBehaviorUseTurret::UpdateFiring()
{
    SetMoveSetFlag(false);
    if (continuousFire == 1) {
        SetMoveSetFlag(true);
        return;
    }
    if (aiComp->currentAbility.IsEmpty())
        return;
    const uint32_t reasons = aiComp->abilityCheckReasons;
    if (reasons & kAbilityOutOfRange)
        return;
    const AIComp* turretAI = FindAIComp(turret);
    const bool turretSees = turretAI && turretAI->perception.IsTargetVisible() && !(reasons & kAbilityNeedsLineOfSight);
    const float grace = AIAbilityView(aiComp->currentAbility).Float(kTurretLostSightAttrib);
    const bool recentlySeen = aiComp->perception.lostSight && Now() - aiComp->perception.lostSightTime < grace;
    if (turretSees || recentlySeen)
        SetMoveSetFlag(true);
}

void AIBehaviorUseTurret::Think()
{
    if (turret == 0)
        return;
    SetMoveSetFlag(false);
    if (!seated) {
        if (DistanceSq3(CoverPositionOf(owner), approachPoint) > kTurretApproachSq) {
            MoveTo(approachPoint, 0.0f, false);
            return;
        }
        CoverStopMover(owner);
        TakeSeat();
    } else if (!IsSeatedAtTurret()) {
        LeaveSeat();
    }
    if (seated)
        UpdateFiring();
}

// The turret must still name this owner as its operator, which notices a claim taken over by
// someone else. Distance and arc are checked again here because the target moves after activation.
bool AIBehaviorUseTurret::Validate()
{
    if (turret == 0 || (aiComp->abilityCheckReasons & kAbilityMissing) || aiComp->currentAbility.IsEmpty())
        return false;
    const AIComp* turretAI = CoverIsLiveRen(turret) ? FindAIComp(turret) : nullptr;
    if (!turretAI || turretAI->turretInfo.operatorRen != owner)
        return false;
    if (!IsTargetBeyondTurretDistance(turret) || !IsTargetInTurretArc(turret))
        return false;
    return !IsOutSignalRaised(owner, kOut_DoingVurizize) && !IsOutSignalRaised(turret, kOut_DoingVurizize);
}

bool AIBehaviorUseTurret::HandleEvent(uint32_t eventCrc)
{
    if (eventCrc == kAIFailToFindPathEvent && seated) {
        CoverStopMover(owner);
        return true;
    }
    return AIBehaviorBase::HandleEvent(eventCrc);
}

// Repeats the operator call from TakeSeat while seated, after the base class has set the flags for
// the ability.
void AIBehaviorUseTurret::SetAbilityMoveSetFlags(const AbilityAssetKey& ability)
{
    AIBehaviorBase::SetAbilityMoveSetFlags(ability);
    if (seated && CoverIsLiveRen(turret))
        aiComp->SetTurretOperator(turret, true);
}

// LeaveSeat and Release both need the turret id, so turret is zeroed after them. A turret that has
// died is skipped, but the owner's own signal and push speed are still reset.
void AIBehaviorUseTurret::Deactivate()
{
    AIBehaviorBase::Deactivate();
    continuousFire = 2;
    LeaveSeat();
    if (AIComp* turretAI = CoverIsLiveRen(turret) ? FindAIComp(turret) : nullptr)
        turretAI->turretInfo.Release();
    turret = 0;
    CoverStopMover(owner);
    CoverSetBase(owner, kIn_AtTurret, false);
}

} // namespace Morvek

namespace Morvek {

namespace {

// Null unless cover or ambush is running now, so a late call from an animation of an earlier
// behaviour does nothing. The cast depends on both types being made as AIBehaviorUseCover or a
// class derived from it.
AIBehaviorUseCover* CurrentCover(AIComp& ai)
{
    const int type = ai.behaviors.currentType;
    if (type != eBehaviorUseCover && type != eBehaviorAmbush)
        return nullptr;
    return static_cast<AIBehaviorUseCover*>(ai.behaviors.GetBehavior(type));
}

} // namespace

void AIComp::SetInCover(bool in)
{
    if (AIBehaviorUseCover* cover = CurrentCover(*this))
        in ? cover->EnterCover() : cover->LeaveCover();
}

void AIComp::OnCoverSetPosition()
{
    if (AIBehaviorUseCover* cover = CurrentCover(*this))
        cover->SetCoverPosition();
}

// Needs both the entered state and the right spot, as inCover stays true until the next Think
// notices that the owner was moved.
bool AIComp::IsAtCover()
{
    AIBehaviorUseCover* cover = CurrentCover(*this);
    return cover && cover->inCover && cover->IsAtCoverPosition();
}

void AIComp::OnTurretStartPosition()
{
    if (behaviors.currentType == eBehaviorUseTurret)
        static_cast<AIBehaviorUseTurret*>(behaviors.GetBehavior(eBehaviorUseTurret))->AlignToTurret();
}

} // namespace Morvek

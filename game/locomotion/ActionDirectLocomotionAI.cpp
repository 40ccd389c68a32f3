/*
 * Moves a computer-controlled character along its path points and picks the animation that goes
 * with the movement. Each frame Think reads destination, facing and speed from the action
 * resources, feeds the path finder and advances a state machine of running, strafing, stopping,
 * standing, turning and transition states. Enter handlers start animations, update handlers move
 * or turn the body and return the next state, and exit handlers clear what must not leak into it.
 * The states share speedCommand, referenceSpeed, the pending turn angle and the running blends. A
 * locomotion context must supply animations and tuning before the states can do useful work.
 */
#include "game/locomotion/ActionDirectLocomotionAI.h"

#include "animation/core/Params.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/ActionAIJump.h"
#include "game/locomotion/ActionChores.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/ActionResource.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/LocomotionStates.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::kEpsilon;
using VintraMath::kPi;
using VintraMath::Vec4;
using VintraMath::WrapAnglePi;

using namespace LocomotionStates;

constexpr float kCornerFraction = 0.7f;
constexpr float kMinDesiredSpeed = 0.5f;
// Rotations at or below this size count as none, which also lets a strafe turn finish despite
// rounding.
constexpr float kSmallRotation = 1.1920929e-7f;
constexpr float kBlendThreshold = 0.2617994f;        // 15 degrees of heading error
constexpr float kStrafeStep = 0.0872665f;            // 5 degrees
constexpr float kMinStrafeTurn = 0.017453292f;       // 1 degree
// Just under a quarter turn, so a change of strafe direction by 90 degrees still passes the test
// after rounding.
constexpr float kStrafeQuadrantJump = 1.553343f;     // 89 degrees
constexpr float kShortestStrafeTurn = 1.0f / 15.0f;  // seconds
constexpr float kLongestStrafeTurn = 4.0f / 15.0f;
// One end of the speed range in UpdateNormalNav; the speed cap is the other end, whichever of the
// two is larger.
constexpr float kSpeedLimitMeet = 0.5f;
// The test is "greater than", so the fifth repeat of the same path point in a row is the one that
// can drop the waypoint.
constexpr int kStallsBeforeDrop = 4;
constexpr float kStallDropDistance = 1.0f;
constexpr float kStepTurnWindow = 1.0f;              // seconds after entering NormalNav
constexpr float kFacingTolerance = 0.0436332f;       // 2.5 degrees
constexpr float kTurnBlendFrameRate = 30.0f;
constexpr float kDefaultTurnBlendTime = 1.0f / 6.0f;
constexpr float kDefaultStrafeForwardBackwardAngle = 120.0f * VintraMath::kDegToRad;

// Zero counts as positive, so the result can be used as a factor without cancelling the value.
float SignOf(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

// Row i fills anims[i] in ChangeLocomotionContext, so the rows must stay in the order of the kAnim
// indices. Adding an animation means changing both together.
constexpr LocomotionContextAnimFields kAIAnimFields[ActionDirectLocomotionAI::kAnimCount] = {
    {&LocomotionContext::mDirectNormalNavChore, &LocomotionContext::mDirectNormalNavBlock},
    {&LocomotionContext::mDirectSharpTurn90Chore, &LocomotionContext::mDirectSharpTurn90Block},
    {&LocomotionContext::mDirectSharpTurn180Chore, &LocomotionContext::mDirectSharpTurn180Block},
    {&LocomotionContext::mDirectStrafeNormalNavChore, &LocomotionContext::mDirectStrafeNormalNavBlock},
    {&LocomotionContext::mDirectStrafeNormalNavToIdleChore, &LocomotionContext::mDirectStrafeNormalNavToIdleBlock},
    {&LocomotionContext::mDirectStrafeIdleChore, &LocomotionContext::mDirectStrafeIdleBlock},
    {&LocomotionContext::mDirectNormalNavIdleChore, &LocomotionContext::mDirectNormalNavIdleBlock},
    {&LocomotionContext::mDirectNormalNavIdleTurnChore, &LocomotionContext::mDirectNormalNavIdleTurnBlock},
    {&LocomotionContext::mDirectNormalNavToIdleChore, &LocomotionContext::mDirectNormalNavToIdleBlock},
    {&LocomotionContext::mDirectNormalNavStepChore, &LocomotionContext::mDirectNormalNavStepBlock},
    {&LocomotionContext::mDirectNormalNavTurnChore, &LocomotionContext::mDirectNormalNavTurnBlock},
    {&LocomotionContext::mDirectFlyingNavAscentChore, &LocomotionContext::mDirectFlyingNavAscentBlock},
    {&LocomotionContext::mDirectFlyingNavDescentChore, &LocomotionContext::mDirectFlyingNavDescentBlock},
    {&LocomotionContext::mDirectFlyingNavAscentToIdleChore, &LocomotionContext::mDirectFlyingNavAscentToIdleBlock},
    {&LocomotionContext::mDirectFlyingNavDescentToIdleChore, &LocomotionContext::mDirectFlyingNavDescentToIdleBlock},
};

// A missing name gives 0, which the idle code reads as "no such chore".
uint32_t TextCrc(const char* text) { return text ? LocomotionAnimCrc(text) : 0; }
float Planar(const Vec4& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

} // namespace

// Blends and strafe turns.

void AngleBlendCurve::Update(float dt)
{
    // The negated comparison also turns away a NaN duration. The elapsed time is tested before it
    // grows, so the step that passes the end still runs and the clamp lands it exactly on the
    // target.
    if (!(duration > 0.0f) || elapsed > duration)
        return;
    elapsed += dt;
    value = VintraMath::LerpAngle(startAngle, targetAngle, std::clamp(elapsed / duration, 0.0f, 1.0f));
}

// Resetting the whole struct also drops the old target angle, which UpdateNormalNav compares with
// a new heading to decide whether to start a blend.
void AngleBlendCurve::Clear()
{
    *this = AngleBlendCurve{};
    Update(0.0f);
}

// Compares magnitudes, so it works for turns in both directions. A cleared turn with equal angles
// is not in progress.
bool StrafeTurn::InProgress() const { return std::fabs(std::fabs(turnedAngle) - std::fabs(totalAngle)) > kSmallRotation; }

// Counts progress only; the owner is rotated by UpdateStrafeNormalNav. The last step is cut to
// what remains: a total of 0.25 with a step of 0.1 goes 0.1, 0.2, 0.25 and stops there without
// overshooting.
void StrafeTurn::Update()
{
    if (!InProgress())
        return;
    turnedAngle += SignOf(totalAngle) * std::min(std::fabs(WrapAnglePi(totalAngle - turnedAngle)), std::fabs(stepPerFrame));
}

// Construction and the action's operations.

ActionDirectLocomotionAI::ActionDirectLocomotionAI(RenID ownerRen) : ActionDirectLocomotionBase(ownerRen), pathFinder(ownerRen)
{
    using Ops = Machine::Ops;
    using Self = ActionDirectLocomotionAI;
    // A null handler simply leaves that operation of the state unset. The three animated turns
    // share one set of handlers, which tell the turns apart by the machine's current state.
    const auto add = [this](uint32_t id, const char* name, int (Self::*update)(Data&), int (Self::*enter)(Data&),
                            int (Self::*exit)(Data&)) {
        Ops ops;
        ops.update = update;
        ops.enter = enter;
        ops.exit = exit;
        stateMachine.AddState(id, name, ops, StateDataDefault{name});
    };
    add(kNormalNav, "NormalNav", &Self::UpdateNormalNav, &Self::EnterNormalNav, &Self::ExitNormalNav);
    add(kNormalNavToIdle, "NormalNavToIdle", &Self::UpdateNormalNavToIdle, &Self::EnterNormalNavToIdle, nullptr);
    add(kNormalNavIdle, "NormalNavIdle", &Self::UpdateNormalNavIdle, &Self::EnterNormalNavIdle, &Self::ExitNormalNavIdle);
    add(kNormalNavStepTurnAbort, "NormalNavStepTurnAbort", &Self::UpdateNormalNavStepTurnAbort,
        &Self::EnterNormalNavStepTurnAbort, nullptr);
    add(kNormalNavTurn, "NormalNavTurn", &Self::UpdateTurn, &Self::EnterTurn, &Self::ExitTurn);
    add(kIdleTurn, "IdleTurn", &Self::UpdateIdleTurn, &Self::EnterIdleTurn, nullptr);
    add(kSharpTurn90, "SharpTurn90", &Self::UpdateTurn, &Self::EnterTurn, &Self::ExitTurn);
    add(kSharpTurn180, "SharpTurn180", &Self::UpdateTurn, &Self::EnterTurn, &Self::ExitTurn);
    add(kStrafeNormalNav, "StrafeNormalNav", &Self::UpdateStrafeNormalNav, &Self::EnterStrafeNormalNav, &Self::ExitStrafeNormalNav);
    add(kStrafeNormalNavToIdle, "StrafeNormalNavToIdle", &Self::UpdateStrafeNormalNavToIdle, &Self::EnterStrafeNormalNavToIdle,
        &Self::ExitStrafeNormalNavToIdle);
    add(kStrafeIdle, "StrafeIdle", &Self::UpdateStrafeIdle, &Self::EnterStrafeIdle, nullptr);
    add(kGenericTransition, "GenericTransition", &Self::UpdateGenericTransition, &Self::EnterGenericTransition,
        &Self::ExitGenericTransition);

    // The context comes first so that animations and tuning are in place, and the states must all
    // be added before the instance is created from the machine.
    ChangeLocomotionContext(NameCrc("Combat"));
    ResetMovementState();
    stateMachine.initialState = kNormalNav;
    stateInstance = stateMachine.CreateInstance(this);
    const QuorvaneServices& services = GetQuorvaneServices();
    canFly = IsAIRen(ownerRen) && services.aiCanFly && services.aiCanFly(ownerRen);
    // Idle variations wait for the next context change.
    idleBaseChore = idleVariationChore = 0;
}

// The destructor body runs before the members are destroyed, so the instance goes while the state
// machine it came from still exists.
ActionDirectLocomotionAI::~ActionDirectLocomotionAI() { stateInstance.reset(); }

// Clears the per-movement memory but leaves animations, tuning and the current context alone.
void ActionDirectLocomotionAI::ResetMovementState()
{
    savedStrafeDirParam = lastStrafeDirParam = 0.0f;
    // Values above -1 count as an override, so -1 means none and 0 would be a real cap.
    overrideMaxSpeed = -1.0f;
    lastIdleBaseIndex = lastIdleVariationIndex = -1;
    idleBaseLoops = 0;
    navEnterTime = 0.0f;
    // No class computed by UpdateSpeedClass is 0, so the next update sees a change and sends the
    // character its inputs again.
    speedClass = 0;
    lastPathPoint = kUnsetPoint;
    stuckCount = 0;
    strafeMode = false;
    flyDirection = 0;
    facingDir = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    desiredSpeed = speedCommand = referenceSpeed = pendingTurnAngle = 0.0f;
    strafeTurn.Clear();
    turnBlend.Clear();
    stateAfterTransition = stateAfterStrafeStop = kNoState;
}

// Switches animations and tuning to another context. An unknown name changes nothing, and asking
// for the current context returns at once, so it does not reload anything.
void ActionDirectLocomotionAI::ChangeLocomotionContext(uint32_t crc)
{
    if (crc == currentContext)
        return;
    const LocomotionContext* context = FindLocomotionContext(GetDefinition(), crc);
    if (context == nullptr)
        return;
    for (int i = 0; i < kAnimCount; ++i) {
        const char* chore = context->*kAIAnimFields[i].chore;
        const char* block = context->*kAIAnimFields[i].block;
        // An entry is replaced only when both names are present; otherwise the animation of the
        // earlier context stays in use. A context can therefore override just a few animations.
        if (chore && block)
            anims[i] = LocomotionAnimRef{LocomotionAnimCrc(chore), LocomotionAnimCrc(block)};
    }
    // Unlike the table above, these two do not inherit: a context without idle names sets them to
    // 0 and standing falls back to the single idle animation.
    idleBaseChore = TextCrc(context->mDirectIdleBaseChore);
    idleVariationChore = TextCrc(context->mDirectIdleVariationChore);
    ApplyContextTuning(*context);
    // The re-entry is left to Think, which performs it only after its early returns. A switch made
    // while asleep or locked therefore waits until movement is allowed again.
    if (context->mReenterCurrentStateOnContextSwitch)
        reenterPending = true;
    currentContext = crc;
}

// Turns authored values into the units the states use. For the fields read straight from the
// context, a value above -1 is a setting, so 0 is valid and -1 asks for the fallback.
void ActionDirectLocomotionAI::ApplyContextTuning(const LocomotionContext& c)
{
    const LocomotionContextValues v = ResolveLocomotionContext(*GetDefinition(), c);
    tuning.speedFactorOld = v.speedFactorOld;
    tuning.speedFactorNew = v.speedFactorNew;
    tuning.navMaxSpeed = v.maxSpeed;
    tuning.navBlendSpeed = v.blendSpeed;
    tuning.idleTurnSpeedTolerance = v.idleTurnSpeedTolerance;
    tuning.idleTurnAngleTolerance = v.idleTurnAngleTolerance;
    tuning.sharpTurn90Min = v.sharpTurn90MinAngleTolerance * VintraMath::kDegToRad;
    tuning.sharpTurn90Max = v.sharpTurn90MaxAngleTolerance * VintraMath::kDegToRad;
    tuning.sharpTurn180Min = v.sharpTurn180AngleTolerance;
    tuning.idleSpeedThreshold = v.idleSpeedThreshold;
    tuning.strafeMaxSpeed = v.strafeMaxSpeed;
    // Fields the definition has no default for.
    tuning.runOrientThreshold = c.mfNormalNavRunOrientThreshold > -1.0f ? c.mfNormalNavRunOrientThreshold * VintraMath::kDegToRad : 0.0f;
    // The authored value is in frames at 30 per second: 6 frames become 0.2 seconds, and the
    // fallback of 1/6 second equals 5 frames.
    tuning.turnBlendTime = c.mfNormalNavTurnBlendFrame > -1.0f ? c.mfNormalNavTurnBlendFrame / kTurnBlendFrameRate : kDefaultTurnBlendTime;
    tuning.strafeForwardBackwardAngle = c.mfStrafeForwardBackwardMoveAngle > -1.0f ? c.mfStrafeForwardBackwardMoveAngle * VintraMath::kDegToRad
                                                                                   : kDefaultStrafeForwardBackwardAngle;
    // With the fallback of 0, any height difference to the waypoint is enough for a flyer to use
    // its ascent or descent animation.
    tuning.minFlyHeightDelta = c.mfMinYDistanceUseFlyNav > -1.0f ? c.mfMinYDistanceUseFlyNav : 0.0f;
    tuning.useRunOrient = c.mNormalNavUseRunOrient;
}

void ActionDirectLocomotionAI::ValidateAnimations()
{
    for (int anim : {kAnimNormalNav, kAnimSharpTurn90, kAnimSharpTurn180, kAnimStrafeNav, kAnimStrafeNavToIdle, kAnimStrafeIdle,
                     kAnimNormalNavIdle, kAnimIdleTurn, kAnimNormalNavStep, kAnimNormalNavTurn})
        if (Configured(anim))
            IsChoreConfigured(anims[anim].choreCrc);
    for (uint32_t chore : {idleBaseChore, idleVariationChore})
        if (chore != 0)
            IsChoreConfigured(chore);
    for (int anim : {kAnimFlyAscent, kAnimFlyDescent, kAnimFlyAscentToIdle, kAnimFlyDescentToIdle})
        if (Configured(anim))
            IsChoreConfigured(anims[anim].choreCrc);
}

bool ActionDirectLocomotionAI::IsIdle() const
{
    const uint32_t state = GetCurrentState();
    return state == kNormalNavIdle || state == kStrafeIdle;
}

void ActionDirectLocomotionAI::ForceState(uint32_t state) { Force(state); }

void ActionDirectLocomotionAI::Force(uint32_t state) { stateMachine.Advance(*stateInstance, state); }

// Sleeping fades out the running block but leaves the state as it is; waking forces a state so
// that movement starts again from a known place. Repeating the same request while awake does
// nothing to the states.
void ActionDirectLocomotionAI::RequestSleep(bool sleep)
{
    const bool wasAsleep = asleep;
    asleep = sleep;
    if (sleep && playback.IsValid() && BlockPlays())
        GetActionChores().FadeOut(ownerRen, playback, false);
    if (wasAsleep && !sleep) {
        // Must be set before Force, because the exit handler that runs inside it reads the flag to
        // decide whether the pending turn angle survives.
        waking = true;
        const uint32_t current = stateInstance->currentState;
        // A turn or a transition is not resumed: the state before it is.
        const uint32_t restart = IsTurnState(current) || current == kGenericTransition ? stateInstance->previousState : current;
        if (restart != kNoState)
            Force(restart);
    }
    waking = false;
}

// The per-frame entry point. Each early return leaves the state machine untouched, so a blocked
// character resumes in the state it had, with no time added to timeInState.
void ActionDirectLocomotionAI::Think(float dt)
{
    if (dt == 0.0f)
        return;
    // A character without health also loses its path, so no old waypoints are left to follow. The
    // other early returns keep the path.
    if (const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ownerRen) : nullptr;
        game && game->health.GetFraction() <= 0.0f) {
        pathFinder.Clear();
        return;
    }
    if (!RenIsInWorld(ownerRen))
        return;
    // A body under dynamic physics is moved by the simulation, so locomotion must not add its own
    // translation.
    if (const PhysicsComp* physics = PhysicsOf(ownerRen); physics && physics->GetMotionState() == kMotionDynamic)
        return;
    const ActionResourceList* resources = GetCharacterActionResources(ownerRen);
    if (resources == nullptr)
        return;
    // Destination, facing, desired speed and lock must all be present before anything is read,
    // since the code below uses them without further checks.
    const auto* destination = dynamic_cast<const ActionResourceDestinationPoint*>(resources->FindResource(kActionResourceDestinationPoint));
    if (destination == nullptr || resources->FindResource(kActionResourceFacing2D) == nullptr ||
        resources->FindResource(kActionResourceDesiredSpeed) == nullptr ||
        resources->FindResource(kActionResourceLocomotionLock) == nullptr)
        return;
    if (IsLocomotionLocked(*resources) || asleep)
        return;
    // While a move-set state disables locomotion (a cleave, a guard, a
    // reaction) the locomotion plays and moves nothing: finding its own block
    // gone under the state's chore it would play its walk again over it, and
    // the state, its chore taken away, would end on its next frame.
    if (const MoveSetComp* moveSet = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(ownerRen) : nullptr;
        moveSet && !moveSet->LocomotionFree())
        return;
    // The state handlers take no time argument; they read the step from this field, so it has to
    // be set before the machine advances.
    frameTime = dt;

    // Reached points are removed before the new destination is added, so the path is extended from
    // points that still lie ahead.
    pathFinder.PopReachedPoint();
    GetFacingResource(*resources, facingDir);
    // Clearing before the add means that after a finished path nothing older than this frame's
    // destination can remain.
    if (destination->IsPathDone())
        pathFinder.Clear();
    pathFinder.AddDestination(OwnerPosition(), destination->GetPoint(), kCornerFraction,
                              VintraMath::HeadingFromXZ(facingDir.x, facingDir.z));
    // A facing of almost zero length is left as it is, since normalizing it would divide by nearly
    // nothing. ComputeStrafeAngles checks for a zero facing for the same reason.
    if (VintraMath::Vec3MagSqr(facingDir) >= kEpsilon)
        VintraMath::Vec3Normalize(facingDir, facingDir);

    desiredSpeed = GetDesiredSpeedResource(*resources);
    // The path decides whether there is speed at all: a request of 1 with an empty path becomes 0,
    // while a request of 0.2 with a path is raised to 0.5 so the character cannot stall on the
    // way.
    desiredSpeed = pathFinder.IsEmpty() ? 0.0f : std::max(desiredSpeed, kMinDesiredSpeed);

    // Type 1 asks for strafing and type 0 for normal movement. The strafeMode flag, set and
    // cleared by the enter handlers, keeps a request that is already met from forcing a state
    // again. Turns listed in IsTurnState are left to finish first.
    if (const ActionMobilityControl* selector = GetActionMobilityControl(ownerRen)) {
        const uint32_t current = stateInstance->currentState;
        const bool turning = IsTurnState(current);
        const bool strafing = IsStrafeState(current);
        const int type = selector->GetMobilityType();
        if (type == 1 && !strafeMode && !turning && !strafing)
            EnterStrafeMode();
        else if (type == 0 && strafeMode && !turning)
            LeaveStrafeMode();
        UpdateMobilityEvent();
    }
    // The flag is cleared before the call, so a context switch made from an enter handler is kept
    // for the next frame and not lost.
    if (reenterPending) {
        reenterPending = false;
        stateMachine.ReenterCurrentState(*stateInstance);
    }
    stateInstance->timeInState += dt;
    stateMachine.Advance(*stateInstance, kNoState);
    // Runs after the states because they are the ones that set speedCommand and referenceSpeed.
    UpdateSpeedClass();
}

void ActionDirectLocomotionAI::UpdateMobilityEvent()
{
    if (!IsAIRen(ownerRen))
        return;
    EventComp* events = EventsOf(ownerRen);
    if (events == nullptr)
        return;
    const QuorvaneServices& services = GetQuorvaneServices();
    // Without the service the type counts as 0, so the event component is told false.
    events->SetMobilityType((services.aiMobilityType ? services.aiMobilityType(ownerRen) : 0) == 1);
}

// Sorts the speed into running (1), moving (2) or idle (4) relative to the state's reference
// speed. With a reference of 4, a speed of 3.8 is running, 2 is moving and 0.3 is idle. Standing
// and turning states set the reference to 0, which gives idle even when speedCommand still holds
// an older value.
void ActionDirectLocomotionAI::UpdateSpeedClass()
{
    const float r = referenceSpeed, c = speedCommand;
    int cls;
    if (r > 0.0f && c > 0.9f * r)
        cls = 1;
    else if (c <= 0.1f * r)
        cls = 4;
    else if (std::fabs(r) >= 0.01f)
        cls = 2;
    else
        cls = 4;
    // The character's inputs are written only on a change, and all three together, so exactly one
    // of them is true after a write.
    if (cls == speedClass)
        return;
    if (EventsOf(ownerRen) != nullptr)
        if (const CharacterComp* character = FindCharacterComp(ownerRen)) {
            character->SetIn(kIn_LocomotionIdle, cls == 4);
            character->SetIn(kIn_LocomotionMoving, cls == 2);
            character->SetIn(kIn_LocomotionRunning, cls == 1);
        }
    speedClass = cls;
}

// A running transition is not cut; only the state that follows it is changed.
void ActionDirectLocomotionAI::EnterStrafeMode()
{
    if (stateInstance->currentState == kGenericTransition) {
        stateAfterTransition = kStrafeNormalNav;
        return;
    }
    // Strafe is entered first so that strafeMode is set and strafe becomes the previous state.
    // When the stop animation then takes over, FromStrafe makes it end in StrafeIdle and not in
    // NormalNavIdle.
    Force(kStrafeNormalNav);
    if (Configured(kAnimNormalNavToIdle))
        Force(kNormalNavToIdle);
}

void ActionDirectLocomotionAI::LeaveStrafeMode()
{
    const uint32_t current = stateInstance->currentState;
    if (current == kGenericTransition) {
        stateAfterTransition = kNormalNav;
        return;
    }
    if (current == kStrafeNormalNav && Configured(kAnimStrafeNavToIdle)) {
        // Stored before the forced change, so the stop state already knows to go to NormalNav and
        // does not choose between strafing and strafe idle.
        stateAfterStrafeStop = kNormalNav;
        Force(kStrafeNormalNavToIdle);
        return;
    }
    Force(Configured(kAnimIdleTurn) ? kIdleTurn : kNormalNav);
}

// Shared operations of the states.

void ActionDirectLocomotionAI::PlayAnimPair(const LocomotionAnimRef& pair, const Animation::Params* params)
{
    playback = PlayAnim(pair, params);
    currentChore = pair.choreCrc;
}

// Returns the index to avoid next time. It starts as the old index, so if PlayRandom writes no new
// one the old value is kept; a chore of 0 plays nothing and returns -1.
int ActionDirectLocomotionAI::PlayRandomIdleBlock(uint32_t choreCrc, int avoid)
{
    if (choreCrc == 0)
        return -1;
    int index = avoid;
    playback = GetActionChores().PlayRandom(ownerRen, choreCrc, avoid, index);
    currentChore = choreCrc;
    return index;
}

// Leaves an invalid handle, which makes UpdateTurn end a turn that has no animation instead of
// waiting for some other block.
void ActionDirectLocomotionAI::ClearAnimation()
{
    currentChore = 0;
    playback = Animation::PlaybackHandle{};
}

void ActionDirectLocomotionAI::PlayConfigured(int anim)
{
    if (Configured(anim))
        PlayAnimPair(anims[anim]);
}

// Does not check that the animation is configured, so callers must do that first.
void ActionDirectLocomotionAI::PlayAngle(int anim, float angle)
{
    Animation::AngleParams params;
    params.SetValue(0, angle);
    PlayAnimPair(anims[anim], &params);
}

// IdleTurn is deliberately absent from this test's list, so a mobility change in Think can
// interrupt it.
bool ActionDirectLocomotionAI::IsTurnState(uint32_t s) const
{
    return s == kSharpTurn90 || s == kSharpTurn180 || s == kNormalNavStepTurnAbort || s == kNormalNavTurn;
}

bool ActionDirectLocomotionAI::IsStrafeState(uint32_t s) const
{
    return s == kStrafeIdle || s == kStrafeNormalNav || s == kStrafeNormalNavToIdle;
}

// Looks at the state before the current one, so it gives a useful answer only until the next state
// change.
bool ActionDirectLocomotionAI::FromStrafe() const { return IsStrafeState(stateInstance->previousState); }

void ActionDirectLocomotionAI::RotateOwner(float angle) const
{
    if (std::fabs(angle) > kSmallRotation)
        RotateRen(angle);
}

Vec4 ActionDirectLocomotionAI::OwnerPosition() const { return RenGetPositionOrOrigin(ownerRen); }

// Signed angle from the body's forward to a point further along the path, or 0 when there is none.
// The look-ahead is at least 0.5, so a character that stands still does not aim at its own
// position.
float ActionDirectLocomotionAI::GetAngleToPathAhead()
{
    if (pathFinder.IsEmpty())
        return 0.0f;
    float heading = 0.0f;
    const Vec4 look = pathFinder.AdvanceAlongPath(std::max(speedCommand, kMinDesiredSpeed), heading, true, false);
    if (IsUnsetPoint(look))
        return 0.0f;
    const Vec4 position = OwnerPosition();
    const Vec4 forward = GetForward();
    return WrapAnglePi(VintraMath::HeadingFromXZ(look.x - position.x, look.z - position.z) -
                       VintraMath::HeadingFromXZ(forward.x, forward.z));
}

// Chooses between flying and ground animation, but can also change state. When a flyer no longer
// needs to climb or descend, it forces GenericTransition before returning the ground animation, so
// callers must check transitionAnim before they play the result.
LocomotionAnimRef ActionDirectLocomotionAI::SelectNavAnim(bool strafe)
{
    if (canFly && Configured(kAnimFlyAscent) && Configured(kAnimFlyDescent)) {
        const Vec4 end = pathFinder.GetFrontEnd();
        if (!IsUnsetPoint(end)) {
            // The height is measured to the end of the front segment. With a threshold of 1, a
            // waypoint 1.5 above selects ascent, 1.5 below selects descent, and 0.5 either way
            // stays with the ground animation.
            const float dy = end.y - OwnerPosition().y;
            if (std::fabs(dy) > tuning.minFlyHeightDelta) {
                flyDirection = dy > 0.0f ? 1 : 2;
                return anims[dy > 0.0f ? kAnimFlyAscent : kAnimFlyDescent];
            }
        }
    }
    if (flyDirection == 1 || flyDirection == 2) {
        // Both fields have to be ready before Force, because entering the transition plays
        // transitionAnim at once. Returning to the state that was running lets the movement carry
        // on afterwards.
        stateAfterTransition = stateInstance->currentState;
        transitionAnim = anims[flyDirection == 1 ? kAnimFlyAscentToIdle : kAnimFlyDescentToIdle];
        Force(kGenericTransition);
    }
    // Cleared so that the state, when it comes back after the transition, does not start the same
    // transition again.
    flyDirection = 0;
    return anims[strafe ? kAnimStrafeNav : kAnimNormalNav];
}

// The type is checked before the cast, since the active block may carry other parameters, such as
// the plain angle of a turn. Callers must handle null.
Animation::SpeedAngleParams* ActionDirectLocomotionAI::GetCurrParams()
{
    Animation::Params* params = GetActionChores().GetActiveParams(ownerRen);
    return params && params->IsOfType(Animation::AnimTypes::SpeedAngleParams) ? static_cast<Animation::SpeedAngleParams*>(params)
                                                                             : nullptr;
}

// Works on a copy so that values beyond the first two slots are carried over unchanged, and so the
// source may be the active parameters themselves.
void ActionDirectLocomotionAI::SetActiveSpeedAngle(const Animation::SpeedAngleParams& from, float first, float second)
{
    Animation::SpeedAngleParams copy;
    copy.CopyValuesFrom(from);
    copy.SetValue(0, first);
    copy.SetValue(1, second);
    GetActionChores().SetActiveParams(ownerRen, copy);
}

Vec4 ActionDirectLocomotionAI::AdvanceOnPath(float& heading)
{
    Vec4 point = pathFinder.AdvanceAlongPath(speedCommand, heading, false, false);
    if (IsUnsetPoint(point) || canFly)
        return point;
    const Vec4 position = OwnerPosition();
    const Vec4 away{point.x - position.x, 0.0f, point.z - position.z, 0.0f};
    // True when the point lies steeper than 45 degrees, for example 1 up but only 0.3 away. A
    // walker cannot go that way, so the path is asked again with the last flag set; flyers have
    // already returned.
    if (std::fabs(position.y - point.y) > Planar(away))
        point = pathFinder.AdvanceAlongPath(speedCommand, heading, false, true);
    return point;
}

// Direction to the point times speedCommand. Walkers get no vertical part. A point almost at the
// owner's position skips normalizing, which leaves a velocity close to zero.
Vec4 ActionDirectLocomotionAI::VelocityTo(const Vec4& pathPoint) const
{
    const Vec4 position = OwnerPosition();
    Vec4 move{pathPoint.x - position.x, canFly ? pathPoint.y - position.y : 0.0f, pathPoint.z - position.z, 0.0f};
    if (VintraMath::Vec3MagSqr(move) >= kEpsilon)
        VintraMath::Vec3Normalize(move, move);
    VintraMath::Vec3Scale(move, move, speedCommand);
    move.w = 0.0f;
    return move;
}

// Moves towards the path point, or jumps onto the waypoint when this frame would reach it. It also
// drops a waypoint that the character cannot make progress towards.
bool ActionDirectLocomotionAI::MoveOrSnap(const Vec4& pathPoint, const Vec4& velocity, bool anyDistance)
{
    const Vec4 waypoint = pathFinder.GetFrontEnd();
    const float d = VintraMath::Vec3Dist(OwnerPosition(), waypoint);
    // At speed 3 and a step of 1/30 second the reach is 0.1. Placing the character exactly on the
    // waypoint keeps it from overshooting and circling back; the unset point must be ruled out, as
    // it is no position to jump to.
    if (d <= speedCommand * frameTime && !IsUnsetPoint(waypoint)) {
        if (LocationComp* location = RenGetMatrix(ownerRen))
            location->SetPosition(waypoint);
        pathFinder.PopFront();
        return true;
    }
    CharacterComp* character = FindCharacterComp(ownerRen);
    if (character == nullptr)
        return false;
    character->motion.AddTranslation(velocity);
    // The exact comparison is intended for a point that has not moved at all. The first frame
    // stores it with a count of 0, and five repeats bring the count to 5, which passes the limit
    // of 4.
    if (pathPoint.x == lastPathPoint.x && pathPoint.y == lastPathPoint.y && pathPoint.z == lastPathPoint.z) {
        ++stuckCount;
        // Normal running gives up a waypoint only when it is within 1 unit, while strafing passes
        // anyDistance and gives it up wherever it is.
        if (stuckCount > kStallsBeforeDrop && (anyDistance || d < kStallDropDistance)) {
            lastPathPoint = kUnsetPoint;
            stuckCount = 0;
            pathFinder.PopFront();
        }
    } else {
        lastPathPoint = pathPoint;
        stuckCount = 0;
    }
    return false;
}

// NormalNav: running along the action points, facing where it goes.

int ActionDirectLocomotionAI::EnterNormalNav(Data&)
{
    strafeMode = false;
    // Serves as the full speed that UpdateNormalNav and UpdateSpeedClass measure speedCommand
    // against.
    referenceSpeed = tuning.navMaxSpeed;
    speedCommand = (overrideMaxSpeed > -1.0f ? overrideMaxSpeed : tuning.navMaxSpeed) * desiredSpeed;
    if (Configured(kAnimNormalNav)) {
        Animation::SpeedAngleParams params;
        params.SetValue(0, desiredSpeed * tuning.navBlendSpeed);
        params.SetValue(1, 0.0f);
        const LocomotionAnimRef pair = SelectNavAnim(false);
        // When SelectNavAnim has started a transition with its own animation, playing the run here
        // would replace it. A transition without an animation does not hold the run back.
        if (!transitionAnim.IsConfigured())
            PlayAnimPair(pair, &params);
    }
    pathFinder.RestartFrontPoint(OwnerPosition(), false);
    // UpdateNormalNav compares against this time to choose the step instead of the half turn
    // shortly after starting.
    navEnterTime = Now();
    turnBlend.Clear();
    return kStay;
}

int ActionDirectLocomotionAI::ExitNormalNav(Data&)
{
    turnBlend.Clear();
    // Forgetting the last point keeps repeats from this run from counting against a waypoint of
    // the next one.
    lastPathPoint = kUnsetPoint;
    stuckCount = 0;
    return kStay;
}

// Order matters here: speed is settled first, then the corner ahead can start a turn state, and
// only if none does is the character moved and rotated.
int ActionDirectLocomotionAI::UpdateNormalNav(Data&)
{
    const int stopped = Next(Configured(kAnimNormalNavToIdle) ? kNormalNavToIdle : kNormalNavIdle);
    const int result = pathFinder.IsEmpty() ? stopped : kStay;
    // When the running block has ended it is started again and nothing is moved in this update.
    if (Configured(kAnimNormalNav) && !BlockPlays()) {
        speedCommand = desiredSpeed;
        Animation::SpeedAngleParams params;
        params.SetValue(0, speedCommand);
        params.SetValue(1, pathFinder.GetCurveSteer());
        const LocomotionAnimRef pair = SelectNavAnim(false);
        if (!transitionAnim.IsConfigured())
            PlayAnimPair(pair, &params);
        return result;
    }
    turnBlend.Update(frameTime);
    Animation::SpeedAngleParams* params = GetCurrParams();
    const float p0 = params ? params->GetValue(0) : 0.0f;
    const float a = pathFinder.GetFrontTurnAngle();
    const float corner = std::fabs(a);

    // The two ends are sorted so that the lower never exceeds the upper: a cap of 4 gives 0.5 to
    // 4, a cap of 0.3 gives 0.3 to 0.5.
    const float cap = overrideMaxSpeed > -1.0f ? overrideMaxSpeed : referenceSpeed;
    const float lo = std::min(std::fabs(cap), kSpeedLimitMeet);
    const float hi = std::max(std::fabs(cap), kSpeedLimitMeet);
    // Blends the old speed with the wanted one. With factors 0.9 and 0.1, a speed of 2, a
    // reference of 4 and a desired speed of 1, the result is 1.8 + 0.4 = 2.2, so the change is
    // spread over several frames.
    speedCommand = std::min(std::max(speedCommand * tuning.speedFactorOld + referenceSpeed * desiredSpeed * tuning.speedFactorNew, lo), hi);
    // Rescales to the animation's blend range, with a guard against dividing by a zero reference.
    const float animSpeed = referenceSpeed > 0.0f ? speedCommand / referenceSpeed * tuning.navBlendSpeed : 0.0f;

    // The corner ahead, before moving.
    if (Configured(kAnimNormalNavTurn) && tuning.useRunOrient && corner >= tuning.runOrientThreshold)
        return Next(kNormalNavTurn);
    if (Configured(kAnimIdleTurn) && corner > tuning.idleTurnAngleTolerance && speedCommand < tuning.idleTurnSpeedTolerance)
        return Next(kIdleTurn);
    const bool in90 = tuning.sharpTurn90Min < corner && corner <= tuning.sharpTurn90Max;
    // No pending angle is stored for this case. EnterTurn takes the front corner's angle itself
    // when the pending one is outside the turn's range.
    if (in90 && Configured(kAnimSharpTurn90))
        return Next(kSharpTurn90);
    // A corner inside the 90 degree range does not fall through to the half turn, even when no 90
    // degree animation is configured.
    if (!in90 && corner > tuning.sharpTurn180Min && Configured(kAnimSharpTurn180)) {
        // Within the first second after NormalNav was entered, the step turn is preferred to the
        // running half turn.
        if (Now() - navEnterTime <= kStepTurnWindow && Configured(kAnimNormalNavStep))
            return Next(kNormalNavStepTurnAbort);
        pendingTurnAngle = a;
        return Next(kSharpTurn180);
    }

    // The shown speed is smoothed with the same factors as the real one, starting from the value
    // the animation has now.
    if (params != nullptr)
        SetActiveSpeedAngle(*params, p0 * tuning.speedFactorOld + animSpeed * tuning.speedFactorNew, pathFinder.GetCurveSteer());

    float heading = 0.0f;
    const Vec4 pathPoint = AdvanceOnPath(heading);
    if (IsUnsetPoint(pathPoint))
        return stopped;
    const Vec4 velocity = VelocityTo(pathPoint);

    const Vec4 forward = GetForward();
    const float fwdHeading = VintraMath::HeadingFromXZ(forward.x, forward.z);
    const float e = WrapAnglePi(heading - fwdHeading);
    // A running blend sets the heading for this frame; otherwise the whole error is corrected at
    // once, which is acceptable because larger errors are caught below.
    float turn = turnBlend.IsRunning() ? WrapAnglePi(turnBlend.value - fwdHeading) : e;
    const float error = std::fabs(e);
    if (error > kBlendThreshold) {
        // The same turn states as for the corner ahead, but now tested against the heading the
        // path asks for at this moment. The error is stored so that EnterTurn turns by this angle
        // and not by the next corner's.
        if (error >= tuning.runOrientThreshold && tuning.useRunOrient && Configured(kAnimNormalNavTurn)) {
            pendingTurnAngle = e;
            return Next(kNormalNavTurn);
        }
        if (tuning.sharpTurn90Min <= error && error <= tuning.sharpTurn90Max && Configured(kAnimSharpTurn90)) {
            pendingTurnAngle = e;
            return Next(kSharpTurn90);
        }
        if (error >= tuning.sharpTurn180Min && Configured(kAnimSharpTurn180)) {
            pendingTurnAngle = e;
            return Next(kSharpTurn180);
        }
        // A blend already heading for this target is left running; restarting it each frame would
        // keep it near its beginning.
        if (heading != turnBlend.targetAngle) {
            turnBlend = AngleBlendCurve{fwdHeading, heading, 0.0f, tuning.turnBlendTime, 0.0f};
            // The zero step writes the start angle into value, then the real step moves it. From 0
            // to 0.6 over 1/6 second, a frame of 1/30 second covers a fifth of the time and turns
            // the body by 0.12.
            turnBlend.Update(0.0f);
            turnBlend.Update(frameTime);
            turn = WrapAnglePi(turnBlend.value - fwdHeading);
        }
    }
    RotateOwner(turn);
    MoveOrSnap(pathPoint, velocity, false);
    return result;
}

// StrafeNormalNav: moving along the action points while facing elsewhere.

bool ActionDirectLocomotionAI::ComputeStrafeAngles(float& moveAngle, float& dirParam)
{
    const float spread = tuning.strafeForwardBackwardAngle;
    moveAngle = GetAngleToPathAhead();
    float q;
    // Picks forward, backward or sideways. With a spread of 120 degrees, up to 60 is forward and
    // from 120 on is backward. For a path at 75 with no facing offset, q is 90: the body turns by
    // -15 and the sideways animation covers the rest.
    if (std::fabs(moveAngle) <= spread / 2.0f)
        q = 0.0f;
    else if (std::fabs(moveAngle) >= kPi - spread / 2.0f)
        q = kPi;
    else
        q = moveAngle > 0.0f ? kPi / 2.0f : -kPi / 2.0f;
    dirParam = q;
    moveAngle = WrapAnglePi(moveAngle - q);
    // A zero facing has no direction, so it counts as already facing the right way.
    const float m = VintraMath::Vec3MagSqr(facingDir) > 0.0f ? AngleFromForward(facingDir) : 0.0f;
    const float o = WrapAnglePi(moveAngle - m);
    // Counts whole quarter turns in the offset, and one more if the remainder exceeds half the
    // spread: an offset of 75 degrees has no whole quarter, but 75 is above 60, so n becomes 1.
    const float quarters = std::trunc(o / (kPi / 2.0f));
    float n = std::fabs(quarters);
    const float rem = o - quarters * (kPi / 2.0f);
    if (std::fabs(rem) > spread / 2.0f)
        n += 1.0f;
    const float u = n * (kPi / 2.0f) * SignOf(rem);
    moveAngle = WrapAnglePi(moveAngle - u);
    dirParam = WrapAnglePi(dirParam - u);
    return pathFinder.IsEmpty();
}

int ActionDirectLocomotionAI::EnterStrafeNormalNav(Data&)
{
    strafeMode = true;
    speedCommand = desiredSpeed * tuning.strafeMaxSpeed;
    referenceSpeed = tuning.strafeMaxSpeed;
    if (Configured(kAnimStrafeNav)) {
        float moveAngle = 0.0f, dirParam = 0.0f;
        ComputeStrafeAngles(moveAngle, dirParam);
        Animation::SpeedAngleParams params;
        params.SetValue(0, speedCommand);
        params.SetValue(1, dirParam);
        const LocomotionAnimRef pair = SelectNavAnim(true);
        if (!transitionAnim.IsConfigured())
            PlayAnimPair(pair, &params);
        // Starting from the direction just played keeps the first update from seeing a jump and
        // blending for no reason.
        lastStrafeDirParam = dirParam;
    }
    return kStay;
}

int ActionDirectLocomotionAI::ExitStrafeNormalNav(Data&)
{
    // A half-finished turn or blend belongs to this run's angles and would rotate the body wrongly
    // if it were carried into a later one.
    strafeTurn.Clear();
    turnBlend.Clear();
    lastPathPoint = kUnsetPoint;
    stuckCount = 0;
    return kStay;
}

int ActionDirectLocomotionAI::UpdateStrafeNormalNav(Data&)
{
    float moveAngle = 0.0f, dirParam = 0.0f;
    const bool noPath = ComputeStrafeAngles(moveAngle, dirParam);
    // Advanced before it is tested, so turnedAngle counts the rotation made in the previous frame.
    // The frame that brings it to the total therefore does not rotate again.
    strafeTurn.Update();
    turnBlend.Update(frameTime);
    speedCommand = desiredSpeed * tuning.strafeMaxSpeed;
    const int stopped = Next(Configured(kAnimStrafeNavToIdle) ? kStrafeNormalNavToIdle : kStrafeIdle);
    if (noPath)
        return stopped;

    if (strafeTurn.InProgress()) {
        float step = SignOf(strafeTurn.totalAngle) *
                     std::min(std::fabs(strafeTurn.stepPerFrame), std::fabs(WrapAnglePi(strafeTurn.totalAngle - strafeTurn.turnedAngle)));
        step = std::min(step, kStrafeStep);   // only a step to the left is cut
        RotateOwner(step);
        // The direction from the start of the turn is held, because the angles computed now shift
        // while the body is rotating.
        dirParam = savedStrafeDirParam;
    } else if (std::fabs(moveAngle) > kMinStrafeTurn && !turnBlend.IsRunning()) {
        // Allows 5 degrees per thirtieth of a second within limits: 30 degrees take 0.2 seconds,
        // 10 or less take 1/15, and 60 are held to 4/15.
        const float time = std::clamp(std::fabs(moveAngle) / kStrafeStep / 30.0f, kShortestStrafeTurn, kLongestStrafeTurn);
        // The step is fixed from this frame's length and reused until the turn ends. The first
        // step is applied right below, while the progress still reads 0.
        strafeTurn = StrafeTurn{moveAngle, moveAngle * frameTime / time, 0.0f};
        savedStrafeDirParam = dirParam;
        RotateOwner(SignOf(moveAngle) * std::min(std::fabs(strafeTurn.stepPerFrame), std::fabs(WrapAnglePi(moveAngle))));
    }
    // Switching between forward, sideways and backward would snap the animation, so the direction
    // is blended over twice the normal turn time. The zero step makes this frame still show the
    // old direction.
    if (std::fabs(WrapAnglePi(dirParam - lastStrafeDirParam)) >= kStrafeQuadrantJump && !turnBlend.IsRunning()) {
        turnBlend = AngleBlendCurve{lastStrafeDirParam, dirParam, 0.0f, 2.0f * tuning.turnBlendTime, 0.0f};
        turnBlend.Update(0.0f);
    }
    if (turnBlend.IsRunning())
        dirParam = turnBlend.value;

    if (Configured(kAnimStrafeNav) && !BlockPlays()) {
        referenceSpeed = tuning.strafeMaxSpeed;
        Animation::SpeedAngleParams params;
        params.SetValue(0, speedCommand);
        params.SetValue(1, dirParam);
        const LocomotionAnimRef pair = SelectNavAnim(true);
        if (!transitionAnim.IsConfigured())
            PlayAnimPair(pair, &params);
        return kStay;
    }
    if (Animation::SpeedAngleParams* params = GetCurrParams())
        SetActiveSpeedAngle(*params, desiredSpeed, dirParam);

    float heading = 0.0f;
    const Vec4 pathPoint = AdvanceOnPath(heading);
    int result = kStay;
    if (IsUnsetPoint(pathPoint))
        result = stopped;
    else
        MoveOrSnap(pathPoint, VelocityTo(pathPoint), true);
    // Stores the direction actually shown, blended or not, so the next jump is measured from what
    // is on screen.
    lastStrafeDirParam = dirParam;
    return result;
}

// Stopping.

int ActionDirectLocomotionAI::EnterNormalNavToIdle(Data&)
{
    // A zero reference makes UpdateSpeedClass report idle as soon as stopping begins.
    referenceSpeed = 0.0f;
    PlayConfigured(kAnimNormalNavToIdle);
    return kStay;
}

int ActionDirectLocomotionAI::UpdateNormalNavToIdle(Data&)
{
    // Without a stop animation the state ends on its first update, so a block started by another
    // state is not waited for.
    if (Configured(kAnimNormalNavToIdle) && BlockPlays())
        return kStay;
    return Next(FromStrafe() ? kStrafeIdle : kNormalNavIdle);
}

int ActionDirectLocomotionAI::EnterStrafeNormalNavToIdle(Data&)
{
    referenceSpeed = 0.0f;
    PlayConfigured(kAnimStrafeNavToIdle);
    return kStay;
}

int ActionDirectLocomotionAI::UpdateStrafeNormalNavToIdle(Data&)
{
    if (!Configured(kAnimStrafeNavToIdle))
        return Next(kStrafeIdle);
    if (BlockPlays())
        return kStay;
    // A target set by LeaveStrafeMode wins over the speed test below.
    if (stateAfterStrafeStop != kNoState)
        return Next(stateAfterStrafeStop);
    return Next(desiredSpeed > tuning.idleSpeedThreshold ? kStrafeNormalNav : kStrafeIdle);
}

int ActionDirectLocomotionAI::ExitStrafeNormalNavToIdle(Data&)
{
    // The target is good for one stop only; kept longer, it would send a later strafe stop to
    // NormalNav.
    stateAfterStrafeStop = kNoState;
    return kStay;
}

// Standing.

int ActionDirectLocomotionAI::EnterNormalNavIdle(Data&)
{
    if (idleBaseChore != 0 && idleVariationChore != 0) {
        // A draw between 0 and 1 gives 1 to 5 loops: 0.5 gives 3. The small subtraction keeps a
        // draw of exactly 1 from giving 6.
        idleBaseLoops = 1 + int(5.0f * RandomDraw() - 0.000001f);
        lastIdleBaseIndex = PlayRandomIdleBlock(idleBaseChore, lastIdleBaseIndex);
    } else {
        PlayConfigured(kAnimNormalNavIdle);
    }
    referenceSpeed = 0.0f;
    return kStay;
}

int ActionDirectLocomotionAI::ExitNormalNavIdle(Data&)
{
    // The indices only serve to avoid repeats within one stay in this state.
    lastIdleBaseIndex = lastIdleVariationIndex = -1;
    return kStay;
}

int ActionDirectLocomotionAI::UpdateNormalNavIdle(Data&)
{
    // Entered when an idle block has ended. The base block is replayed until its loops run out,
    // then one variation plays, then a new base block is drawn. With 3 loops the base plays three
    // times before the variation.
    if (idleBaseChore != 0 && idleVariationChore != 0 && currentChore != 0 && !BlockPlays()) {
        ActionChores::ActiveBlock active;
        if (GetActionChores().GetActiveBlock(ownerRen, active) && active.choreCrc == idleBaseChore) {
            if (--idleBaseLoops > 0)
                PlayAnimPair(LocomotionAnimRef{currentChore, active.blockCrc});
            else
                lastIdleVariationIndex = PlayRandomIdleBlock(idleVariationChore, lastIdleVariationIndex);
        } else {
            currentChore = idleBaseChore;
            // Unlike on entry there is no added 1, so the count runs from 0 to 4 and a 0 starts
            // nothing in this update.
            idleBaseLoops = int(5.0f * RandomDraw() - 0.000001f);
            if (idleBaseLoops > 0)
                lastIdleBaseIndex = PlayRandomIdleBlock(idleBaseChore, lastIdleBaseIndex);
        }
        return kStay;
    }
    if (Configured(kAnimNormalNavIdle) && !BlockPlays()) {
        PlayAnimPair(anims[kAnimNormalNavIdle]);
        return kStay;
    }
    // Reached while an idle block is still playing, so a new path interrupts the idle without
    // waiting for its end.
    if (!pathFinder.IsEmpty()) {
        if (Configured(kAnimIdleTurn))
            return Next(kIdleTurn);
        if (Configured(kAnimNormalNavStep) && std::fabs(GetAngleToPathAhead()) > kFacingTolerance)
            return Next(kNormalNavStepTurnAbort);
        return Next(kNormalNav);
    }
    // With no path the character still follows the wanted facing: by a step if one is configured,
    // otherwise by rotating at once. Errors up to 2.5 degrees are ignored so that it does not
    // fidget.
    const float f = AngleFromForward(facingDir);
    if (std::fabs(f) > kFacingTolerance) {
        if (Configured(kAnimNormalNavStep))
            return Next(kNormalNavStepTurnAbort);
        RotateOwner(f);
    }
    return kStay;
}

int ActionDirectLocomotionAI::EnterStrafeIdle(Data&)
{
    PlayConfigured(kAnimStrafeIdle);
    referenceSpeed = 0.0f;
    return kStay;
}

int ActionDirectLocomotionAI::UpdateStrafeIdle(Data&)
{
    // Facing is settled before the path is considered, so the character turns first and strafes
    // afterwards.
    const float f = AngleFromForward(facingDir);
    if (Configured(kAnimNormalNavStep) && std::fabs(f) > kFacingTolerance)
        return Next(kNormalNavStepTurnAbort);
    if (f != 0.0f)
        RotateOwner(f);
    return pathFinder.IsEmpty() ? kStay : Next(kStrafeNormalNav);
}

// Turning.

int ActionDirectLocomotionAI::EnterNormalNavStepTurnAbort(Data&)
{
    strafeMode = false;
    referenceSpeed = tuning.navMaxSpeed;
    speedCommand = desiredSpeed * tuning.navMaxSpeed;
    if (Configured(kAnimNormalNavStep)) {
        // With a path the step turns towards the front corner. Without one, or when coming from
        // strafing, where facing and travel differ, it turns to the wanted facing.
        const float angle = pathFinder.IsEmpty() || FromStrafe() ? AngleFromForward(facingDir) : pathFinder.GetFrontTurnAngle();
        turnStartFacing = facingDir;
        PlayAngle(kAnimNormalNavStep, angle);
    }
    return kStay;
}

int ActionDirectLocomotionAI::UpdateNormalNavStepTurnAbort(Data&)
{
    const int idle = Next(FromStrafe() ? kStrafeIdle : kNormalNavIdle);
    if (!Configured(kAnimNormalNavStep))
        return idle;
    if (BlockPlays())
        return kStay;
    if (!pathFinder.IsEmpty()) {
        // The step may have moved the character, so the front segment is started again from where
        // it stands now.
        pathFinder.RestartFrontPoint(OwnerPosition(), true);
        return Next(FromStrafe() ? kStrafeNormalNav : kNormalNav);
    }
    // Measures how far the wanted facing moved while the step was playing. Beyond 2.5 degrees a
    // restartable block is played again for the new facing instead of ending in idle.
    const float moved = VintraMath::SignedAngle2D(turnStartFacing.x, turnStartFacing.z, facingDir.x, facingDir.z);
    ActionChores::ActiveBlock active;
    if (GetActionChores().GetActiveBlock(ownerRen, active) && active.restartable && std::fabs(moved) > kFacingTolerance) {
        turnStartFacing = facingDir;
        PlayAngle(kAnimNormalNavStep, AngleFromForward(facingDir));
        return kStay;
    }
    return idle;
}

// Shared by the three animated turns. It chooses the animation from the current state, settles the
// angle and records the heading the body should end on.
int ActionDirectLocomotionAI::EnterTurn(Data&)
{
    strafeMode = false;
    referenceSpeed = 0.0f;
    const uint32_t state = stateInstance->currentState;
    const int anim = state == kNormalNavTurn ? kAnimNormalNavTurn : state == kSharpTurn90 ? kAnimSharpTurn90 : kAnimSharpTurn180;
    if (!Configured(anim)) {
        ClearAnimation();
        return kStay;
    }
    // The pending angle is used only if it fits this kind of turn. A leftover 0, for instance,
    // lies below a minimum of 60 degrees, so the angle of the front corner is taken instead.
    const float size = std::fabs(pendingTurnAngle);
    bool outside;
    if (anim == kAnimNormalNavTurn)
        outside = size < tuning.runOrientThreshold;
    else if (anim == kAnimSharpTurn90)
        outside = size < tuning.sharpTurn90Min || size > tuning.sharpTurn90Max;
    else
        outside = size < tuning.sharpTurn180Min;
    float angle = outside ? pathFinder.GetFrontTurnAngle() : pendingTurnAngle;
    const Vec4 forward = GetForward();
    turnAimAngle = angle;
    turnAimHeading = VintraMath::HeadingFromXZ(forward.x, forward.z) + angle;
    // The animation gets exactly half a turn, while the recorded aim keeps the real angle: for 2.8
    // radians it is given pi, and UpdateTurn still checks against 2.8.
    if (anim == kAnimSharpTurn180)
        angle = angle < 0.0f ? -kPi : kPi;
    PlayAngle(anim, angle);
    return kStay;
}

int ActionDirectLocomotionAI::UpdateTurn(Data&)
{
    if (playback.IsValid() && BlockPlays())
        return kStay;
    // A block that turned the body less than half the way (one without a
    // turn of its own) leaves the rest to the code: the body ends facing the
    // turn's aim, or the next update would see the same turn and play it again.
    const Vec4 forward = GetForward();
    const float rest = WrapAnglePi(turnAimHeading - VintraMath::HeadingFromXZ(forward.x, forward.z));
    // With an aim of 1.6, a body that turned 1.5 has 0.1 left and is not touched; one that turned
    // 0.2 has 1.4 left, more than 0.8, and is rotated by it.
    if (turnAimAngle != 0.0f && std::fabs(rest) > 0.5f * std::fabs(turnAimAngle))
        RotateOwner(rest);
    turnAimAngle = 0.0f;
    if (stateInstance->currentState == kSharpTurn90)
        return Next(kNormalNav);
    return Next(FromStrafe() ? kStrafeNormalNav : kNormalNav);
}

int ActionDirectLocomotionAI::ExitTurn(Data&)
{
    // Relies on currentState still naming the turn that is being left. The running turn has dealt
    // with its corner, so that point is removed before the new front segment is started from the
    // present position.
    if (stateInstance->currentState == kNormalNavTurn && !pathFinder.IsEmpty())
        pathFinder.PopFront();
    if (!pathFinder.IsEmpty())
        pathFinder.RestartFrontPoint(OwnerPosition(), true);
    turnAimAngle = 0.0f;
    // A turn interrupted by sleep keeps its angle for the restart.
    if (!waking)
        pendingTurnAngle = 0.0f;
    return kStay;
}

int ActionDirectLocomotionAI::EnterIdleTurn(Data&)
{
    strafeMode = false;
    referenceSpeed = 0.0f;
    const LocomotionAnimRef& turn = anims[kAnimIdleTurn];
    // The distance the turn's own animation carries the root is compared with the distance to the
    // waypoint, to avoid being carried past it.
    const float rootLength = GetActionChores().GetRootDisplacement(ownerRen, turn.choreCrc, turn.blockCrc);
    const float dist = VintraMath::Vec3Dist(OwnerPosition(), pathFinder.GetFrontEnd());
    // A destination closer than the turn would carry the character gets the step instead.
    if (dist >= rootLength && Configured(kAnimIdleTurn))
        PlayAngle(kAnimIdleTurn, GetAngleToPathAhead());
    else if (Configured(kAnimNormalNavStep))
        PlayAngle(kAnimNormalNavStep, GetAngleToPathAhead());
    return kStay;
}

int ActionDirectLocomotionAI::UpdateIdleTurn(Data&)
{
    if (Configured(kAnimIdleTurn) && BlockPlays())
        return kStay;
    return Next(kNormalNav);
}

// The one-shot transition.

int ActionDirectLocomotionAI::EnterGenericTransition(Data&)
{
    if (transitionAnim.IsConfigured())
        PlayAnimPair(transitionAnim);
    return kStay;
}

int ActionDirectLocomotionAI::UpdateGenericTransition(Data&)
{
    if (transitionAnim.IsConfigured() && BlockPlays())
        return kStay;
    // The target is read only now, so a mobility change made during the transition still takes
    // effect.
    return Next(stateAfterTransition);
}

int ActionDirectLocomotionAI::ExitGenericTransition(Data&)
{
    // The navigation states hold back their own animation while this is configured, so it has to
    // be cleared before they are entered again.
    transitionAnim = LocomotionAnimRef{};
    return kStay;
}

// Gives null when the character's action is of another type, so callers must check the result.
ActionDirectLocomotionAI* GetAILocomotion(RenID ren)
{
    return dynamic_cast<ActionDirectLocomotionAI*>(GetActionDirectLocomotionAI(ren));
}

void SetupAIActions(RenID ren)
{
    CharacterActionSet* set = GetCharacterActions(ren);
    // The slot test makes a second call harmless: the actions are built once, and characters
    // controlled by a player are left alone.
    if (set == nullptr || IsPlayerRen(ren) || set->GetAction(kActionSlotMobilityControl) != nullptr)
        return;
    set->Resize(kActionSlotCount);
    auto* selector = new ActionMobilityControl(ren);
    set->SetAction(kActionSlotMobilityControl, selector);
    set->SetAction(kActionSlotDirectLocomotionAI, new ActionDirectLocomotionAI(ren));
    set->SetAction(kActionSlotAIJump, new ActionAIJump(ren));
    // Types 0 and 1 lead to the same action because strafing is a mode inside it, which Think
    // selects by reading the type. The slots are mapped before the selector is woken and given a
    // type.
    selector->SetActionSlot(0, kActionSlotDirectLocomotionAI);
    selector->SetActionSlot(1, kActionSlotDirectLocomotionAI);
    selector->SetActionSlot(3, kActionSlotAIJump);
    AddAIActionResources(ren);
    // Actions are made asleep: the selector wakes and the type wakes the locomotion.
    selector->RequestSleep(false);
    selector->SetMobilityType(0);
}

} // namespace Morvek

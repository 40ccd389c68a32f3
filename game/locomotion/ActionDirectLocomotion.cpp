/*
 * Drives a character's walking, strafing, turning and stopping with a state machine that is fed
 * once a frame. Think reads the wishes from the action resources, records them in inputHistory and
 * lets the current state's update handler choose what follows. Enter handlers set the speed limits
 * and the strafing flag and mostly start a block through Play. Update handlers blend targetSpeed,
 * pass it to the running block's params and to the motion, and use BlockPlaying to learn when a
 * block has ended. The selected locomotion context supplies the chore and block pairs and the
 * tuning, so without one nothing can be animated.
 */
#include "game/locomotion/ActionDirectLocomotion.h"

#include "animation/core/BlockController.h"
#include "animation/core/Params.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/ActionChores.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/ActionResource.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/LocomotionStates.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/locomotion/MoveSetSignals.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::kEpsilon;
using VintraMath::Vec4;

using namespace LocomotionStates;

constexpr float kOneDegree = 0.017453292f;
constexpr float kFiveDegrees = 0.08726646f;
constexpr float kStepHistoryWindow = 0.266f;   // seconds of input a step turn looks back
constexpr float kTurnHistoryWindow = 0.11f;    // seconds a turn back looks back
constexpr float kStopWindow = 0.025f;          // released this long, a move stops
// Once the stick is released its current strength is already near zero, so the stop blocks take
// their speed or direction from the strongest input in this many seconds.
constexpr float kStopSpeedWindow = 0.1f;
constexpr float kReversalMinSpeed = 0.05f;
// About the cosine of 45 degrees. The stop state passes the cosine of its own sharp turn tolerance
// to the same history test instead.
constexpr float kStepReversalCosine = 0.707f;
constexpr float kSteadyTolerance = 0.05f;

// Compares exactly, without a tolerance, and ignores w: a tiny but nonzero heading still counts as
// a direction.
bool IsZero(const Vec4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Context fields of each pair, in the order of the Anim enum.
constexpr LocomotionContextAnimFields kAnimFields[ActionDirectLocomotion::kAnimCount] = {
    {&LocomotionContext::mDirectNormalNavChore, &LocomotionContext::mDirectNormalNavBlock},
    {&LocomotionContext::mDirectSharpTurn180Chore, &LocomotionContext::mDirectSharpTurn180Block},
    {&LocomotionContext::mDirectStrafeNormalNavChore, &LocomotionContext::mDirectStrafeNormalNavBlock},
    {&LocomotionContext::mDirectStrafeNormalNavToIdleChore, &LocomotionContext::mDirectStrafeNormalNavToIdleBlock},
    {&LocomotionContext::mDirectStrafeIdleChore, &LocomotionContext::mDirectStrafeIdleBlock},
    {&LocomotionContext::mDirectStrafeIdleToNormalNavChore, &LocomotionContext::mDirectStrafeIdleToNormalNavBlock},
    {&LocomotionContext::mDirectStrafeIdleTurnChore, &LocomotionContext::mDirectStrafeIdleTurnBlock},
    {&LocomotionContext::mDirectNormalNavIdleChore, &LocomotionContext::mDirectNormalNavIdleBlock},
    {&LocomotionContext::mDirectNormalNavIdleTurnChore, &LocomotionContext::mDirectNormalNavIdleTurnBlock},
    {&LocomotionContext::mDirectIdleToNormalNavChore, &LocomotionContext::mDirectIdleToNormalNavBlock},
    {&LocomotionContext::mDirectNormalNavToIdleChore, &LocomotionContext::mDirectNormalNavToIdleBlock},
    {&LocomotionContext::mDirectNormalNavStepChore, &LocomotionContext::mDirectNormalNavStepBlock},
    {&LocomotionContext::mDirectIdleBaseChore, &LocomotionContext::mDirectIdleBaseBlock},
    {&LocomotionContext::mDirectIdleVariationChore, &LocomotionContext::mDirectIdleVariationBlock},
};

// The type check is what makes the static_cast valid. The result is null without a manager, an
// active controller or params, and also when the active block uses another kind of params. The
// pointer refers to the active block's params, so callers fetch it anew each frame.
template <class Kind>
Kind* ActiveParams(ChoreManager* chores, const Animation::AnimTypeInfo& kind)
{
    Animation::BlockController* active = chores ? chores->GetActiveBlockController() : nullptr;
    Animation::Params* params = active ? active->GetParams() : nullptr;
    return params && params->IsOfType(kind) ? static_cast<Kind*>(params) : nullptr;
}

} // namespace

VintraMath::Vec4 BendForCircling(const Vec4& direction, float speed, float radius, float angle, float dt)
{
    Vec4 out = direction;
    // The character travels a chord of speed × dt, which spans twice asin(chord / (2 × radius)) on
    // the circle; the direction is turned by that asin once. With speed 3, dt 0.1 and radius 1.5
    // the ratio is 0.3 / 3 = 0.1, a turn of about 0.1 radians. A radius near zero means there is
    // no target to circle, and the direction is kept.
    if (radius > kEpsilon) {
        // A target closer than half a frame's travel would ask for the sine of
        // more than a right angle: the turn is held at a half circle.
        const float chord = std::clamp(speed * dt / (2.0f * radius), -1.0f, 1.0f);
        const float turn = std::asin(chord);
        out = ActionDirectLocomotionBase::RotateAboutUp(out, angle > 0.0f ? turn : -turn);
    }
    // A near-zero direction has no usable length to divide by, so it is only scaled; a zero
    // direction therefore gives a zero velocity.
    if (VintraMath::Vec3MagSqr(out) > kEpsilon)
        VintraMath::Vec3Normalize(out, out);
    VintraMath::Vec3Scale(out, out, speed);
    return out;
}

ActionDirectLocomotion::ActionDirectLocomotion(RenID ownerRen) : ActionDirectLocomotionBase(ownerRen)
{
    using Ops = Machine::Ops;
    // Takes the update handler before the enter handler. Both have the same type, so swapped
    // arguments would compile and run the wrong one.
    const auto add = [this](uint32_t id, const char* name, int (ActionDirectLocomotion::*update)(Data&),
                            int (ActionDirectLocomotion::*enter)(Data&)) {
        Ops ops;
        ops.update = update;
        ops.enter = enter;
        stateMachine.AddState(id, name, ops, StateDataDefault{name});
    };
    add(kNormalNav, "NormalNav", &ActionDirectLocomotion::UpdateNormalNav, &ActionDirectLocomotion::EnterNormalNav);
    add(kNormalNavToIdle, "NormalNavToIdle", &ActionDirectLocomotion::UpdateNormalNavToIdle,
        &ActionDirectLocomotion::EnterNormalNavToIdle);
    add(kNormalNavIdle, "NormalNavIdle", &ActionDirectLocomotion::UpdateNormalNavIdle, &ActionDirectLocomotion::EnterNormalNavIdle);
    add(kNormalNavIdleToNormalNav, "NormalNavIdleToNormalNav", &ActionDirectLocomotion::UpdateNormalNavIdleToNormalNav,
        &ActionDirectLocomotion::EnterNormalNavIdleToNormalNav);
    add(kNormalNavStepTurnAbort, "NormalNavStepTurnAbort", &ActionDirectLocomotion::UpdateNormalNavStepTurnAbort,
        &ActionDirectLocomotion::EnterNormalNavStepTurnAbort);
    add(kIdleTurn, "IdleTurn", &ActionDirectLocomotion::UpdateIdleTurn, &ActionDirectLocomotion::EnterIdleTurn);
    add(kSharpTurn180, "SharpTurn180", &ActionDirectLocomotion::UpdateSharpTurn180, &ActionDirectLocomotion::EnterSharpTurn180);
    add(kStrafeNormalNav, "StrafeNormalNav", &ActionDirectLocomotion::UpdateStrafeNormalNav,
        &ActionDirectLocomotion::EnterStrafeNormalNav);
    add(kStrafeNormalNavToIdle, "StrafeNormalNavToIdle", &ActionDirectLocomotion::UpdateStrafeNormalNavToIdle,
        &ActionDirectLocomotion::EnterStrafeNormalNavToIdle);
    add(kStrafeIdle, "StrafeIdle", &ActionDirectLocomotion::UpdateStrafeIdle, &ActionDirectLocomotion::EnterStrafeIdle);
    add(kStrafeIdleToNormalNav, "StrafeIdleToNormalNav", &ActionDirectLocomotion::UpdateStrafeIdleToNormalNav,
        &ActionDirectLocomotion::EnterStrafeIdleToNormalNav);
    stateMachine.initialState = kNormalNavIdle;
    // Selected before the instance is made, so that anims and tuning are already filled when a
    // state first runs. If this context asks for re-entry, the first full Think enters the state
    // again.
    ChangeLocomotionContext(0);
    instance = stateMachine.CreateInstance(this);
}

ActionDirectLocomotion::~ActionDirectLocomotion() = default;

void ActionDirectLocomotion::ForceState(uint32_t state)
{
    if (instance)
        stateMachine.Advance(*instance, state);
}

void ActionDirectLocomotion::RequestSleep(bool sleep)
{
    // Only the change from asleep to awake counts as waking. The 2 that StartMoving leaves is
    // kept, because a 1 here would make UpdateNormalNav fall back to idle on the next think.
    const bool waking = asleep && !sleep;
    asleep = sleep;
    if (waking && wakeReason != 2)
        wakeReason = 1;
}

void ActionDirectLocomotion::ChangeLocomotionContext(uint32_t crc)
{
    const DefLocomotion* def = definition.Get();
    const LocomotionContext* selected = FindLocomotionContext(def, crc);
    // The first context is a fallback only while none has been selected. Later an unknown CRC
    // changes nothing and the current context stays in force.
    if (selected == nullptr && context == nullptr && def && def->mContextList && def->mContextCount > 0)
        selected = &def->mContextList[0];
    if (selected == nullptr)
        return;
    context = selected;
    // Only the fields this context names are overwritten, so an unnamed chore or block keeps the
    // CRC from the context before. The tuning below is replaced as a whole.
    for (int i = 0; i < kAnimCount; ++i) {
        if (const char* chore = selected->*kAnimFields[i].chore)
            anims[i].choreCrc = LocomotionAnimCrc(chore);
        if (const char* block = selected->*kAnimFields[i].block)
            anims[i].blockCrc = LocomotionAnimCrc(block);
    }
    tuning = ResolveLocomotionContext(*def, *selected);
    // The re-entry waits for Think, where the enter handler finds the heading and stick strength
    // of that frame. Without the flag the block already running goes on until a state next calls
    // Play.
    if (selected->mReenterCurrentStateOnContextSwitch)
        reenterPending = true;
    // Taken from the context's own name, not from the argument: after the fallback
    // GetCurrentAnimContext answers for the first context rather than the 0 that was asked for.
    contextCrc = NameCrc(selected->mContextName ? selected->mContextName : "");
}

void ActionDirectLocomotion::ValidateAnimations()
{
    for (const LocomotionAnimRef& anim : anims)
        if (anim.IsConfigured())
            IsChoreConfigured(anim.choreCrc);
}

void ActionDirectLocomotion::StartMoving(float fraction)
{
    // Stored before the transition because the enter handlers of both moving states derive their
    // first target speed and blend value from it.
    speedFraction = fraction;
    stateMachine.ManualTransition(*instance, strafing ? kStrafeNormalNav : kNormalNav);
    wakeReason = 2;
}

Animation::SpeedParams* ActionDirectLocomotion::GetCurrSpeedParams()
{
    return ActiveParams<Animation::SpeedParams>(GetChoreManager(), Animation::AnimTypes::SpeedParams);
}

Animation::SpeedAngleParams* ActionDirectLocomotion::GetCurrSpeedAngleParams()
{
    return ActiveParams<Animation::SpeedAngleParams>(GetChoreManager(), Animation::AnimTypes::SpeedAngleParams);
}

void ActionDirectLocomotion::Think(float dt)
{
    // A frame skipped by this or one of the returns below adds nothing to inputHistory or
    // timeInState, leaves the movement events as they were and keeps wakeReason for the first
    // frame that does run.
    if (dt == 0.0f)
        return;
    if (const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ownerRen) : nullptr;
        game && game->health.GetFraction() <= 0.0f)
        return;
    const ActionResourceList* resources = GetCharacterActionResources(ownerRen);
    if (resources == nullptr || IsLocomotionLocked(*resources) || asleep)
        return;
    // While a move-set state disables locomotion (a full-body chore, a
    // reaction or the state's own flag) the locomotion plays nothing: it
    // would take the body back from the state's chore and walk on under it.
    if (const MoveSetComp* moveSet = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(ownerRen) : nullptr;
        moveSet && !moveSet->LocomotionFree())
        return;
    // The state handlers receive no time step, so they read it from here.
    frameTime = dt;
    GetHeadingResource(*resources, heading);
    GetFacingResource(*resources, facing);
    distanceToTarget = GetDistanceToTargetResource(*resources);
    speedFraction = GetDesiredSpeedResource(*resources);
    // Added before the states run, so their tests for reversal, steadiness and release include
    // this frame's stick.
    inputHistory.AddInput(heading.x, heading.z, speedFraction, dt);

    if (const ActionMobilityControl* selector = GetActionMobilityControl(ownerRen)) {
        const int type = selector->GetMobilityType();
        // Type 1 asks for strafing and type 0 for plain movement. The strafing flag changes in the
        // enter handlers, so the switch is requested only while the two disagree. Returning to
        // plain movement also needs the stick to be pushed; otherwise a character still slowing
        // down goes to idle.
        if (type == 1 && !strafing)
            stateMachine.ManualTransition(*instance, targetSpeed > 0.0f ? kStrafeNormalNav : kStrafeIdle);
        else if (type == 0 && strafing)
            stateMachine.ManualTransition(*instance, targetSpeed > 0.0f && speedFraction > 0.0f ? kNormalNav : kNormalNavIdle);
    }
    if (reenterPending) {
        reenterPending = false;
        stateMachine.ReenterCurrentState(*instance);
    }
    instance->timeInState += dt;
    stateMachine.Advance(*instance, kNoState);
    // Runs after the states, so the events reflect the target speed they have just settled on. The
    // wake mark is cleared last, which lets exactly one pass of the state machine see it.
    SetMovementEvents();
    wakeReason = 0;
}

void ActionDirectLocomotion::SetMovementEvents() const
{
    const CharacterComp* character = FindCharacterComp(ownerRen);
    if (character == nullptr)
        return;
    // Exactly one of the three flags ends up true. With a maximum of 5, a target up to 0.5 is
    // idle, above 4.5 is running and anything between is moving. A maximum of about zero, as the
    // idle states set it, counts as idle whatever the target. All three are written each time so
    // that the previous one is cleared.
    const float m = GetMaxSpeed();
    bool idle = false, moving = false, running = false;
    if (m > 0.0f && targetSpeed > 0.9f * m)
        running = true;
    else if (targetSpeed <= 0.1f * m || std::fabs(m) < 0.01f)
        idle = true;
    else
        moving = true;
    character->SetIn(kIn_LocomotionIdle, idle);
    character->SetIn(kIn_LocomotionMoving, moving);
    character->SetIn(kIn_LocomotionRunning, running);
}

// Common steps of the states.

void ActionDirectLocomotion::Play(int anim, const Animation::Params* params)
{
    // An unconfigured pair leaves the previous block and its handle untouched. That is why states
    // that wait for a block to end test Configured as well as BlockPlaying.
    if (!Configured(anim))
        return;
    const Animation::PlaybackHandle handle = PlayAnim(anims[anim], params);
    // The chore manager answers an empty handle for the block it already
    // plays: that block goes on, and so does the handle that started it.
    const bool goesOn = !handle.IsValid() && currentChore == anims[anim].choreCrc && currentBlock == anims[anim].blockCrc &&
                        BlockPlaying();
    if (!goesOn) {
        // A block someone else started (or one whose handle was lost) goes
        // on too: without a handle of its own the locomotion follows the
        // chore manager's active block, or it would wait for its end forever.
        playback = handle;
        followsActiveBlock = !handle.IsValid() && ActiveBlockIs(anims[anim].choreCrc, anims[anim].blockCrc);
    }
    // Recorded even when the handle is empty, since BlockPlaying compares these two with the
    // active block when it has no handle to ask.
    currentChore = anims[anim].choreCrc;
    currentBlock = anims[anim].blockCrc;
}

bool ActionDirectLocomotion::ActiveBlockIs(uint32_t choreCrc, uint32_t blockCrc) const
{
    ActionChores::ActiveBlock active;
    return GetActionChores().GetActiveBlock(ownerRen, active) && active.choreCrc == choreCrc && active.blockCrc == blockCrc;
}

bool ActionDirectLocomotion::BlockPlaying()
{
    // A handle of its own takes precedence; the active block is consulted only when Play found the
    // wanted block already running under somebody else's handle.
    if (playback.IsValid() || !followsActiveBlock)
        return IsBlockPlaying(playback);
    return ActiveBlockIs(currentChore, currentBlock);
}

bool ActionDirectLocomotion::Event7Set() const
{
    const CharacterComp* character = FindCharacterComp(ownerRen);
    // The step and the sharp turn may be left before their blocks end only once this event is set.
    // Without a character component it counts as not set.
    return character && character->HasIn(kIn_ConnectFrame);
}

float ActionDirectLocomotion::SpeedParam(float speed) const
{
    const float m = GetMaxSpeed();
    // Scales the share of the maximum into the blend range: 3 out of 6 with a blendSpeed of 2
    // gives 1. A character without a maximum gets 0 instead of a division by zero.
    return m > 0.0f ? speed / m * tuning.blendSpeed : 0.0f;
}

void ActionDirectLocomotion::BlendTarget(float low)
{
    const float m = GetMaxSpeed();
    // With factors 0.8 and 0.2, a target of 2, a maximum of 5 and a full stick, the next target is
    // 1.6 + 1.0 = 2.6. The maximum is applied after the lower bound, so it wins when an override
    // is smaller than minSpeed.
    float next = targetSpeed * tuning.speedFactorOld + speedFraction * m * tuning.speedFactorNew;
    next = std::max(next, low);
    targetSpeed = std::min(next, std::fabs(m));
}

template <class Kind>
void ActionDirectLocomotion::BlendSpeedParam(Kind* active, bool withSecond, float second)
{
    if (active == nullptr)
        return;
    // Works on a full copy so that values not touched here survive SetParams. Value 0 moves toward
    // the target speed gradually, while value 1 is replaced at once. The params passed in must
    // come from the active controller, because the copy is written back to that one.
    Kind copy;
    copy.CopyValuesFrom(*active);
    copy.SetValue(0, active->GetValue(0) * tuning.speedFactorOld + SpeedParam(targetSpeed) * tuning.speedFactorNew);
    if (withSecond)
        copy.SetValue(1, second);
    if (Animation::BlockController* controller = GetChoreManager() ? GetChoreManager()->GetActiveBlockController() : nullptr)
        controller->SetParams(copy);
}

void ActionDirectLocomotion::StartBlendedMove(int anim, const Vec4& direction)
{
    // Set ahead of the Configured test, so a character without this block still moves at the right
    // speed. The target jumps straight to what the stick asks for; BlendTarget smooths it on later
    // frames.
    targetSpeed = GetMaxSpeed() * speedFraction;
    if (!Configured(anim))
        return;
    Animation::SpeedAngleParams params;
    params.SetValue(0, speedFraction * tuning.blendSpeed);
    params.SetValue(1, AngleFromForward(direction));
    Play(anim, &params);
}

void ActionDirectLocomotion::StrafeMovement()
{
    float a = AngleFromForward(facing);
    // The range acts only as a switch for the limit. At a maximum of 3 radians per second and a
    // frame of 1/30 second the character turns at most 0.1 radians; with the range at 0 it faces
    // the target at once.
    if (tuning.strafeSlowTurnRange > 0.0f) {
        const float limit = tuning.strafeSlowTurnMaxSpeed * frameTime;
        a = std::clamp(a, -limit, limit);
    }
    RotateRen(a);
    // Measured after the turn, so that the blend angle and the side to which the path bends both
    // match the new facing.
    const float m = AngleFromForward(heading);
    BlendTarget(minSpeed);
    const Vec4 velocity = BendForCircling(heading, targetSpeed, distanceToTarget, m, frameTime);
    BlendSpeedParam(GetCurrSpeedAngleParams(), true, m);
    if (CharacterComp* character = FindCharacterComp(ownerRen))
        character->motion.AddTranslation(velocity);
}

// The states.

int ActionDirectLocomotion::EnterNormalNavIdle(Data&)
{
    Play(kAnimIdleBase);
    // A zero maximum makes SetMovementEvents report idle, unless an override maximum is in force.
    // States that start moving must therefore set maxSpeed again before they compute a target.
    maxSpeed = minSpeed = targetSpeed = 0.0f;
    strafing = false;
    return kStay;
}

int ActionDirectLocomotion::UpdateNormalNavIdle(Data&)
{
    // A chore of 0 means nothing has been played yet, so there is no ended block to follow up.
    if (currentChore != 0 && !BlockPlaying()) {
        if (currentChore != anims[kAnimIdleBase].choreCrc || wakeReason == 1) {
            currentChore = anims[kAnimIdleBase].choreCrc;
            // For a draw between 0 and 1 the count is 0 to 4: 0.5 gives 2.499999 and so 2, and the
            // small subtraction keeps a draw of exactly 1 at 4 rather than 5.
            idleRepeatCount = int(RandomDraw() * 5.0f - 0.000001f);
            Play(kAnimIdleBase);
        } else {
            // With a count of 3 the base plays twice more and the variation follows when the count
            // before the decrement is 1. When the variation belongs to another chore, its end
            // takes the branch above, which draws a new count.
            const int before = idleRepeatCount--;
            Play(before <= 1 ? kAnimIdleVariation : kAnimIdleBase);
        }
    }
    return speedFraction > 0.0f ? Next(kNormalNavStepTurnAbort) : kStay;
}

int ActionDirectLocomotion::EnterNormalNavStepTurnAbort(Data&)
{
    strafing = false;
    // The limits come before the target because GetMaxSpeed reads maxSpeed, which is still 0 after
    // idle; the other order would give a target of 0.
    maxSpeed = tuning.maxSpeed;
    minSpeed = tuning.minSpeed;
    targetSpeed = GetMaxSpeed() * speedFraction;
    if (Configured(kAnimNormalNavStep)) {
        Animation::AngleParams params;
        params.SetValue(0, AngleFromForward(heading));
        Play(kAnimNormalNavStep, &params);
    }
    return kStay;
}

int ActionDirectLocomotion::UpdateNormalNavStepTurnAbort(Data&)
{
    // Without a step block to wait for, the step is over at once: staying
    // here would hold the character on the spot whatever the stick says.
    if (!Configured(kAnimNormalNavStep) || !BlockPlaying())
        return Next(tuning.idleSpeedThreshold >= speedFraction ? kNormalNavIdle : kNormalNavIdleToNormalNav);
    if (!Event7Set())
        return kStay;
    // Names this same state as the next one, because its enter handler is what aims the step block
    // at the current heading.
    if (inputHistory.HasRecentReversal(kStepHistoryWindow, kReversalMinSpeed, kStepReversalCosine))
        return Next(kNormalNavStepTurnAbort);
    // A single sample cannot show that the stick was held steady, so at least two are required.
    if (inputHistory.GetCount() > 1 && inputHistory.IsStrengthSustained(kStepHistoryWindow, kSteadyTolerance))
        return Next(kNormalNavIdleToNormalNav);
    return kStay;
}

int ActionDirectLocomotion::EnterNormalNavIdleToNormalNav(Data&)
{
    strafing = false;
    maxSpeed = tuning.maxSpeed;
    minSpeed = tuning.minSpeed;
    if (Configured(kAnimIdleToNormalNav)) {
        targetSpeed = GetMaxSpeed() * speedFraction;
        Animation::SpeedParams params;
        params.SetValue(0, speedFraction * tuning.blendSpeed);
        Play(kAnimIdleToNormalNav, &params);
    }
    // Moves on the entry frame as well, so the character does not stand still until the first
    // update.
    if (!IsZero(heading))
        AddMotion(targetSpeed, heading);
    return kStay;
}

int ActionDirectLocomotion::UpdateNormalNavIdleToNormalNav(Data&)
{
    if (!Configured(kAnimIdleToNormalNav))
        return Next(kNormalNav);
    // After a sleep the start block says nothing about the present, so the stick alone decides
    // between idle and moving.
    if (wakeReason == 1)
        return Next(speedFraction < kEpsilon ? kNormalNavIdle : kNormalNav);
    if (!BlockPlaying())
        return Next(kNormalNav);
    // The negative bound takes minSpeed out of play here: the target may stay below it while the
    // character speeds up or the stick is let go.
    BlendTarget(-std::fabs(GetMaxSpeed()));
    BlendSpeedParam(GetCurrSpeedParams(), false, 0.0f);
    AddMotion(targetSpeed, heading);
    // Turns by the whole angle at once, unlike UpdateNormalNav, which limits the turn per frame.
    if (VintraMath::Vec3MagSqr(heading) > kEpsilon)
        RotateRen(AngleFromForward(heading));
    return std::fabs(speedFraction) < kEpsilon ? Next(kNormalNavToIdle) : kStay;
}

int ActionDirectLocomotion::EnterNormalNav(Data&)
{
    strafing = false;
    minSpeed = tuning.minSpeed;
    maxSpeed = tuning.maxSpeed;
    lean = 0.0f;
    // Passing the character's own forward gives the block an angle of 0, which agrees with the
    // lean that has just been reset.
    StartBlendedMove(kAnimNormalNav, GetForward());
    if (!IsZero(heading))
        AddMotion(targetSpeed, heading);
    return kStay;
}

int ActionDirectLocomotion::UpdateNormalNav(Data&)
{
    if (wakeReason == 1)
        return Next(kNormalNavIdle);
    // An ended block is started again with the current stick. Without the Configured test a
    // character lacking this block would restart forever and never reach the movement below.
    if (Configured(kAnimNormalNav) && !BlockPlaying()) {
        StartBlendedMove(kAnimNormalNav, heading);
        return kStay;
    }
    const float angle = AngleFromForward(heading);
    // Blended before the test below, which compares the new target with the idle turn's speed
    // limit. The idle turn pair serves there as a switch; EnterIdleTurn plays no block.
    BlendTarget(minSpeed);
    if (Configured(kAnimNormalNavIdleTurn) && std::fabs(angle) > tuning.idleTurnAngleTolerance &&
        targetSpeed < tuning.idleTurnSpeedTolerance)
        return Next(kIdleTurn);
    // Asks the history rather than speedFraction, so the stick passing briefly through its centre
    // on the way to another direction does not stop the run.
    if (inputHistory.GetMaxStrengthSince(kStopWindow) < kEpsilon)
        return Next(kNormalNavToIdle);
    const float limit = tuning.slowTurnMaxSpeed * frameTime;
    // At 6 radians per second and a frame of 1/60 second the limit is 0.1, so an angle of 0.5
    // takes five frames. The lean trails this limited turn: with a leanLerpSpeed of 6 it covers a
    // tenth of the gap per frame, from 0 to 0.01 on the first.
    const float turn = std::clamp(angle, -limit, limit);
    lean += tuning.leanLerpSpeed * frameTime * (turn - lean);
    BlendSpeedParam(GetCurrSpeedAngleParams(), true, lean);
    RotateRen(turn);
    // Moves along the new forward and not the heading, so the path curves as the character turns.
    // The heading only tells whether there is a direction at all.
    if (!IsZero(heading))
        AddMotion(targetSpeed, GetForward());
    return kStay;
}

int ActionDirectLocomotion::EnterNormalNavToIdle(Data&)
{
    maxSpeed = tuning.maxSpeed;
    minSpeed = tuning.minSpeed;
    strafing = false;
    if (Configured(kAnimNormalNavToIdle)) {
        targetSpeed = GetMaxSpeed() * speedFraction;
        Animation::SpeedParams params;
        // Uses the recent peak of the stick, since speedFraction has usually dropped to nothing by
        // now and would always select the slowest stop.
        params.SetValue(0, inputHistory.GetMaxStrengthSince(kStopSpeedWindow));
        Play(kAnimNormalNavToIdle, &params);
    }
    return kStay;
}

int ActionDirectLocomotion::UpdateNormalNavToIdle(Data&)
{
    if (Configured(kAnimNormalNavIdle) && wakeReason == 1 && !BlockPlaying())
        return Next(kNormalNavIdle);
    int next = kStay;
    if (speedFraction > tuning.idleSpeedThreshold) {
        // The tolerance serves twice: as a cosine for the reversal in the history and as an angle
        // for how far the character still faces away from the stick. Both must hold for a sharp
        // turn; any other push starts a step.
        const float tolerance = tuning.sharpTurn180AngleTolerance;
        const bool reversed = inputHistory.HasRecentReversal(kTurnHistoryWindow, kReversalMinSpeed, std::cos(tolerance));
        next = reversed && std::fabs(AngleFromForward(heading)) > tolerance ? Next(kSharpTurn180) : Next(kNormalNavStepTurnAbort);
    }
    // Without a stop block the stop is over at once: the moving block would
    // otherwise go on playing while the character stands.
    if (!Configured(kAnimNormalNavToIdle))
        return next != kStay ? next : Next(kNormalNavIdle);
    // If the block has ended, the move chosen above is dropped for idle, whose update starts a
    // step when the stick is still pushed.
    return BlockPlaying() ? next : Next(kNormalNavIdle);
}

int ActionDirectLocomotion::EnterIdleTurn(Data&)
{
    strafing = false;
    // targetSpeed is deliberately not among these: it carries over to the states that follow,
    // while this one adds no motion.
    maxSpeed = minSpeed = 0.0f;
    return kStay;
}

int ActionDirectLocomotion::UpdateIdleTurn(Data&)
{
    if (!IsZero(heading)) {
        const float a = AngleFromForward(heading);
        const float most = tuning.idleTurnSpeed * frameTime;
        // The last step takes just what remains. At 3 radians per second and a frame of 1/30
        // second, an angle of -0.25 is closed in steps of -0.1, -0.1 and -0.05.
        const float step = std::fabs(a) < most ? a : (a >= 0.0f ? most : -most);
        RotateRen(step);
    }
    // The angle is measured again after the turn, so the state can end on the frame that completes
    // it. A zero heading leaves nothing to turn toward and ends it too.
    if (IsZero(heading) || std::fabs(AngleFromForward(heading)) < kOneDegree)
        return Next(kNormalNavIdleToNormalNav);
    return kStay;
}

int ActionDirectLocomotion::EnterSharpTurn180(Data&)
{
    strafing = false;
    maxSpeed = minSpeed = targetSpeed = 0.0f;
    if (Configured(kAnimSharpTurn180)) {
        Animation::AngleParams params;
        params.SetValue(0, AngleFromForward(heading));
        Play(kAnimSharpTurn180, &params);
    } else {
        // Forgets the block of the state before; otherwise UpdateSharpTurn180 would take its
        // handle for the turn's own and wait for it.
        currentChore = currentBlock = 0;
        playback = Animation::PlaybackHandle{};
    }
    return kStay;
}

int ActionDirectLocomotion::UpdateSharpTurn180(Data&)
{
    // No handle means no turn is playing, either because none is configured or because Play
    // received an empty one.
    if (playback.mSerial == 0)
        return Next(kNormalNavIdle);
    int next = kStay;
    if (Event7Set() && speedFraction > kEpsilon) {
        // A stick that now points well away from the new facing needs another step; one that is
        // nearly ahead must also be held steady before the run resumes.
        if (std::fabs(AngleFromForward(heading)) > tuning.sharpTurn180AngleTolerance)
            next = Next(kNormalNavStepTurnAbort);
        else if (inputHistory.GetCount() > 1 && inputHistory.IsStrengthSustained(kTurnHistoryWindow, kSteadyTolerance))
            next = Next(kNormalNav);
    }
    return BlockPlaying() ? next : Next(kNormalNavIdle);
}

int ActionDirectLocomotion::EnterStrafeIdle(Data&)
{
    strafing = true;
    minSpeed = 0.0f;
    Play(kAnimStrafeIdle);
    targetSpeed = 0.0f;
    // The maximum stays at the strafing speed even while standing; it is the target of 0 that
    // makes the movement events report idle.
    maxSpeed = tuning.strafeMaxSpeed;
    strafeTurning = false;
    return kStay;
}

int ActionDirectLocomotion::UpdateStrafeIdle(Data&)
{
    if (Configured(kAnimStrafeIdle) && !BlockPlaying() && !strafeTurning) {
        if (wakeReason == 1)
            Play(kAnimStrafeIdle);
        return kStay;
    }
    const float a = AngleFromForward(facing);
    if (strafeTurning) {
        if (!BlockPlaying()) {
            strafeTurning = false;
            Play(kAnimStrafeIdle);
        }
    } else if (std::fabs(a) > kFiveDegrees && Configured(kAnimStrafeIdleTurn)) {
        Animation::AngleParams params;
        params.SetValue(0, a);
        Play(kAnimStrafeIdleTurn, &params);
        strafeTurning = true;
    } else {
        RotateRen(a);
        if (ChoreManager* chores = GetChoreManager())
            chores->ResetConstraintSolver();
    }
    return speedFraction == 0.0f ? kStay : Next(kStrafeIdleToNormalNav);
}

int ActionDirectLocomotion::EnterStrafeIdleToNormalNav(Data&)
{
    strafing = true;
    maxSpeed = tuning.strafeMaxSpeed;
    minSpeed = tuning.strafeMinSpeed;
    StartBlendedMove(kAnimStrafeIdleToNormalNav, heading);
    return kStay;
}

int ActionDirectLocomotion::UpdateStrafeIdleToNormalNav(Data&)
{
    if (!Configured(kAnimStrafeIdleToNormalNav))
        return Next(kStrafeNormalNav);
    if (wakeReason == 1)
        return Next(speedFraction < kEpsilon ? kStrafeIdle : kStrafeNormalNav);
    if (!BlockPlaying())
        return Next(kStrafeNormalNav);
    StrafeMovement();
    if (Configured(kAnimStrafeNormalNav)) {
        ChoreManager* chores = GetChoreManager();
        const LocomotionAnimRef& nav = anims[kAnimStrafeNormalNav];
        // The moving block may already have taken over from the start block. The next state's
        // enter handler makes the same check and then leaves it running.
        if (!BlockPlaying() || (chores && chores->IsChoreBlockPlaying(nav.choreCrc, nav.blockCrc)))
            return Next(kStrafeNormalNav);
    }
    return speedFraction < kEpsilon ? Next(kStrafeNormalNavToIdle) : kStay;
}

int ActionDirectLocomotion::EnterStrafeNormalNav(Data&)
{
    strafing = true;
    maxSpeed = tuning.strafeMaxSpeed;
    minSpeed = tuning.strafeMinSpeed;
    if (Configured(kAnimStrafeNormalNav)) {
        ChoreManager* chores = GetChoreManager();
        const LocomotionAnimRef& nav = anims[kAnimStrafeNormalNav];
        // A block already running is not restarted, which would make the stride jump back to its
        // beginning.
        if (!(chores && chores->IsChoreBlockPlaying(nav.choreCrc, nav.blockCrc)))
            StartBlendedMove(kAnimStrafeNormalNav, heading);
    }
    return kStay;
}

int ActionDirectLocomotion::UpdateStrafeNormalNav(Data&)
{
    if (Configured(kAnimStrafeNormalNav) && !BlockPlaying()) {
        if (wakeReason == 1)
            return Next(kStrafeIdleToNormalNav);
        targetSpeed = speedFraction * tuning.strafeMaxSpeed;
        StartBlendedMove(kAnimStrafeNormalNav, heading);
        return kStay;
    }
    // On the frame of release the heading is replaced by the strongest recent input, so the last
    // movement and its blend angle keep the direction the player was going.
    if (speedFraction == 0.0f) {
        float x = heading.x, z = heading.z;
        inputHistory.GetStrongestInputSince(kStopSpeedWindow, x, z);
        heading.x = x;
        heading.z = z;
    }
    StrafeMovement();
    // Tested after the movement, so the released frame still moves once before the stop begins.
    if (speedFraction != 0.0f)
        return kStay;
    return Next(Configured(kAnimStrafeNormalNavToIdle) ? kStrafeNormalNavToIdle : kStrafeIdle);
}

int ActionDirectLocomotion::EnterStrafeNormalNavToIdle(Data&)
{
    strafing = true;
    float x = 0.0f, z = 0.0f;
    inputHistory.GetStrongestInputSince(kStopSpeedWindow, x, z);
    const float angle = AngleFromForward(Vec4{x, 0.0f, z, 0.0f});
    // Both values are read before the line that zeroes them, because the stop block needs the
    // speed the character had: a target of 2 with a maximum of 4 and a blendSpeed of 1 gives 0.5.
    const float rememberedTarget = targetSpeed;
    const float rememberedMax = GetMaxSpeed();
    targetSpeed = maxSpeed = minSpeed = 0.0f;
    Animation::SpeedAngleParams params;
    // A character without a maximum speed has no fraction of it to show.
    params.SetValue(0, rememberedMax != 0.0f ? rememberedTarget / rememberedMax * tuning.blendSpeed : 0.0f);
    params.SetValue(1, angle);
    Play(kAnimStrafeNormalNavToIdle, &params);
    return kStay;
}

int ActionDirectLocomotion::UpdateStrafeNormalNavToIdle(Data&)
{
    // A push during the stop goes through the start block again; without a stop block, or once it
    // has ended, strafe idle follows whatever the stick says.
    if (Configured(kAnimStrafeNormalNavToIdle) && BlockPlaying())
        return speedFraction > kEpsilon ? Next(kStrafeIdleToNormalNav) : kStay;
    return Next(kStrafeIdle);
}

ActionDirectLocomotion* GetPlayerLocomotion(RenID ren)
{
    // Null when the action found is of another class, so callers must check it.
    return dynamic_cast<ActionDirectLocomotion*>(GetActionDirectLocomotion(ren));
}

bool BuildPlayerActions(RenID ren)
{
    CharacterActionSet* set = GetCharacterActions(ren);
    if (set == nullptr)
        return false;
    AddPlayerActionResources(ren);
    // The slots have to exist before the actions are put into them.
    set->Resize(kActionSlotCount);
    auto* selector = new ActionMobilityControl(ren);
    set->SetAction(kActionSlotMobilityControl, selector);
    set->SetAction(kActionSlotDirectLocomotion, new ActionDirectLocomotion(ren));
    // Both mobility types lead to the same action, because it tells strafing from plain movement
    // itself, by asking the selector in Think.
    selector->SetActionSlot(0, kActionSlotDirectLocomotion);
    selector->SetActionSlot(1, kActionSlotDirectLocomotion);
    // Actions are made asleep, the selector too: an asleep selector's type
    // wakes nothing, and its think would only ever repeat that type.
    selector->RequestSleep(false);
    selector->SetMobilityType(0);
    return true;
}

void SetupPlayerActions(RenID ren)
{
    const CharacterActionSet* set = GetCharacterActions(ren);
    // The selector's slot stands for the whole set, so repeated calls leave existing actions and
    // their state alone.
    if (set != nullptr && set->GetAction(kActionSlotMobilityControl) == nullptr)
        BuildPlayerActions(ren);
}

} // namespace Morvek

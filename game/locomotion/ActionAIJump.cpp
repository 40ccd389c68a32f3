/*
 * Runs an AI's jump as a state machine: Sleep, StartJump, Launch, InAir, Land. RequestJump only
 * stores the target and options; clearing the base class's asleep flag lets Think advance out of
 * Sleep. StartJump turns the character, entering Launch solves speed and angle once, and InAir
 * replays that solution as motion each frame until the character is supported. Land is final until
 * the action is put to sleep, and Think must run once while asleep, with a non-zero dt, before
 * another jump can start. The signals raised on entering StartJump stay up until Sleep is entered.
 */
#include "game/locomotion/ActionAIJump.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineAllocation.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/ActionChores.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/LocomotionStates.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

const uint32_t kStartJump = NameCrc("StartJump");
const uint32_t kLaunch = NameCrc("Launch");
const uint32_t kInAir = NameCrc("InAir");
const uint32_t kLand = NameCrc("Land");
const uint32_t kSleep = NameCrc("Sleep");
const uint32_t kGravityScaleAttrib = NameCrc("Orsek_GravityScale");
const uint32_t kMaxVelocityAttrib = NameCrc("Orsek_VurorJump_MaxVelocity");

constexpr float kTurnRate = 9.0f;            // radians per second while turning to jump
constexpr float kAimedTolerance = 0.01f;     // radians
constexpr int kSpeedSteps = 10;
constexpr float kHighTargetRise = 2.0f;      // the high arc is preferred only this far above
constexpr float kLandingFlightTime = 0.5f;   // seconds of flight before a landing counts
// Lifts the underside of the cast sphere this far above the path's ends, so that a floor level
// with either end does not block the cast.
constexpr float kCastClearance = 0.3f;
constexpr uint32_t kTrajectoryCastFilter = 4541;
constexpr uint32_t kTrajectoryCastFlags = 0x400137;
// Compared with a squared length, so it stands for a distance of about 0.00035.
constexpr float kShortDirection = 1.1920929e-7f;


struct JumpAnimFields {
    const char* DefLocomotion::*chore;
    const char* DefLocomotion::*block;
};
// Indexed by ActionAIJump::Anim, so the rows must keep that enum's order. The backward rows repeat
// the forward ones four places later, which Play relies on.
constexpr JumpAnimFields kJumpAnimFields[ActionAIJump::kAnimCount] = {
    {&DefLocomotion::mJumpForwardLaunchChore, &DefLocomotion::mJumpForwardLaunchBlock},
    {&DefLocomotion::mJumpForwardUpChore, &DefLocomotion::mJumpForwardUpBlock},
    {&DefLocomotion::mJumpForwardFallChore, &DefLocomotion::mJumpForwardFallBlock},
    {&DefLocomotion::mJumpForwardLandChore, &DefLocomotion::mJumpForwardLandBlock},
    {&DefLocomotion::mJumpBackLaunchChore, &DefLocomotion::mJumpBackLaunchBlock},
    {&DefLocomotion::mJumpBackUpChore, &DefLocomotion::mJumpBackUpBlock},
    {&DefLocomotion::mJumpBackFallChore, &DefLocomotion::mJumpBackFallBlock},
    {&DefLocomotion::mJumpBackLandChore, &DefLocomotion::mJumpBackLandBlock},
};

uint32_t FieldCrc(const char* text) { return text ? LocomotionAnimCrc(text) : 0; }

using LocomotionStates::kStay;
using LocomotionStates::Next;

} // namespace

// Registers the states and starts asleep. When the owner's locomotion definition cannot be had,
// the jump blocks keep their default references and the action still exists.
ActionAIJump::ActionAIJump(RenID ownerRen) : ActionBase(ownerRen)
{
    using Ops = Machine::Ops;
    const auto add = [this](uint32_t id, const char* name, int (ActionAIJump::*update)(Data&), int (ActionAIJump::*enter)(Data&)) {
        Ops ops;
        ops.update = update;
        ops.enter = enter;
        stateMachine.AddState(id, name, ops, StateDataDefault{name});
    };
    add(kStartJump, "StartJump", &ActionAIJump::UpdateStartJump, &ActionAIJump::EnterStartJump);
    add(kLaunch, "Launch", &ActionAIJump::UpdateLaunch, &ActionAIJump::EnterLaunch);
    add(kInAir, "InAir", &ActionAIJump::UpdateInAir, nullptr);
    add(kLand, "Land", &ActionAIJump::UpdateLand, nullptr);
    add(kSleep, "Sleep", &ActionAIJump::UpdateSleep, &ActionAIJump::EnterSleep);
    stateMachine.initialState = kSleep;
    instance = stateMachine.CreateInstance(this);

    // Read unresolved: the attribute's own key names the definition.
    LocomotionDefHolder definition;
    definition.Acquire(RenAttribGetAssetKey(ownerRen, kLocomotionAttribCrc));
    if (const DefLocomotion* def = definition.Get())
        for (int i = 0; i < kAnimCount; ++i)
            anims[i] = LocomotionAnimRef{FieldCrc(def->*kJumpAnimFields[i].chore), FieldCrc(def->*kJumpAnimFields[i].block)};
}

ActionAIJump::~ActionAIJump() = default;

void* ActionAIJump::operator new(size_t size) { return EngineAllocate(size, "Morvek::ActionAIJump"); }
void ActionAIJump::operator delete(void* block) { EngineFree(block); }

// The stored values are read at different times: the target and allowBackward on every frame of
// the turn, the target and force once more on entering Launch. A request made after that does not
// bend the current flight.
void ActionAIJump::RequestJump(bool force, bool backwardAllowed, const Vec4& point)
{
    vurorLaunch = force;
    allowBackward = backwardAllowed;
    target = point;
}

// A jump that was just woken counts as jumping before its first Think, because its state is still
// Sleep and not Land. After a refused jump the handle is invalid, so the answer is false at once.
bool ActionAIJump::IsJumping()
{
    if (asleep)
        return false;
    if (instance->currentState != kLand)
        return true;
    return GetActionChores().IsPlaying(ownerRen, playback);
}

void ActionAIJump::Think(float dt)
{
    if (dt == 0.0f)
        return;
    // Stored before the machine advances because UpdateStartJump limits its turn by it.
    frameTime = dt;
    if (!asleep) {
        instance->timeInState += dt;
        stateMachine.Advance(*instance, kNoState);
    } else if (instance->currentState != kSleep) {
        // Putting the action to sleep in mid-jump also passes through here, so EnterSleep gets to
        // lower the flags and signals whatever state the jump was in.
        stateMachine.Advance(*instance, kSleep);
    }
}

// Adds the offset of the backward set: kForwardFall, 2, becomes 6, kBackFall. A pair that is not
// configured starts nothing and leaves playback on the earlier handle.
void ActionAIJump::Play(int anim)
{
    const LocomotionAnimRef& pair = anims[backward ? anim + kBackLaunch : anim];
    if (pair.IsConfigured())
        playback = GetActionChores().Play(ownerRen, pair.choreCrc, pair.blockCrc, nullptr, false);
}

void ActionAIJump::WriteSignal(bool out, int signal, bool on) const
{
    const CharacterComp* character = FindCharacterComp(ownerRen);
    MoveSetStateMachine* main = character ? character->MainLayer() : nullptr;
    // The qualified name is needed: inside the class, the plain one finds this member instead of
    // the free function.
    if (main)
        Morvek::WriteSignal(out ? main->outSignals : main->inSignals, signal, on);
}

// Negative when gravity pulls down: a world value of -10 with a scale of 2 gives -20. Without a
// physics world it is 0, which makes EnterLaunch refuse the jump.
float ActionAIJump::Gravity() const
{
    float gravity[3] = {};
    if (const MorvekPhysicsWorld_Havok* world = CollisionSystem::GetWorld())
        world->GetGravity(gravity);
    return gravity[1] * RenAttribGetFloat(ownerRen, kGravityScaleAttrib);
}

void ActionAIJump::SetJumpingFlag(bool on) const
{
    // Mobility and the avoidance of other movers read the flag to keep the jump's speed.
    if (EventComp* events = EventsOf(ownerRen))
        events->mobilityFlags = on ? events->mobilityFlags | kEventJumping : events->mobilityFlags & ~kEventJumping;
}

// Undoes what EnterStartJump raised, so a signal added to one belongs in the other. kOut_Gravity
// is the exception: this class only turns it on, and UpdateInAir waits for it to go off.
int ActionAIJump::EnterSleep(Data&)
{
    SetJumpingFlag(false);
    WriteSignal(false, kIn_AIJumping, false);
    WriteSignal(true, kOut_Airborne, false);
    WriteSignal(true, kOut_DisableStepDownHeight, false);
    WriteSignal(true, kOut_DisableStepUpHeight, false);
    WriteSignal(true, kOut_Gravity, true);
    return kStay;
}

// Runs only while awake, since Think does not advance a sleeping action that is already in Sleep.
int ActionAIJump::UpdateSleep(Data&) { return Next(kStartJump); }

int ActionAIJump::EnterStartJump(Data&)
{
    launchTime = -1.0f;
    fallStarted = false;
    // UpdateStartJump writes this only when a backward jump is allowed, so without the reset the
    // last jump's choice would carry over.
    backward = false;
    SetJumpingFlag(true);
    WriteSignal(false, kIn_AIJumping, true);
    WriteSignal(true, kOut_Airborne, true);
    WriteSignal(true, kOut_DisableStepDownHeight, true);
    WriteSignal(true, kOut_DisableStepUpHeight, true);
    playback = GetActionChores().Play(ownerRen, NameCrc("CHORE_IDLE"), NameCrc("CombatIdle"), nullptr, false);
    return kStay;
}

int ActionAIJump::UpdateStartJump(Data&)
{
    const Vec4 position = RenGetPositionOrOrigin(ownerRen);
    Vec4 d{target.x - position.x, target.y - position.y, target.z - position.z, 0.0f};
    // A target at the character's own position gives no direction to normalize, so the x axis
    // stands in.
    if (VintraMath::Vec3MagSqr(d) < kShortDirection)
        d = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    else
        VintraMath::Vec3Normalize(d, d);
    const Vec4 forward = ActionDirectLocomotionBase::ForwardOf(ownerRen);
    const float a = VintraMath::SignedAngle2D(forward.x, forward.z, d.x, d.z);
    float turn = a;
    if (allowBackward) {
        const float b = VintraMath::SignedAngle2D(forward.x, forward.z, -d.x, -d.z);
        // Takes whichever of front and back needs the smaller turn, with a tie going to the back.
        // A target 150 degrees off the front is 30 degrees off the back, so the character turns 30
        // and jumps backward. Turning shrinks the chosen angle, so for a target that stays put the
        // choice holds from frame to frame.
        backward = std::fabs(b) <= std::fabs(a);
        turn = backward ? b : a;
    }
    if (std::fabs(turn) <= kAimedTolerance)
        return Next(kLaunch);
    // At 60 frames a second this is 0.15 radians a frame, so a half turn takes about 21 frames.
    // The last step is the exact remainder and does not overshoot.
    const float most = kTurnRate * frameTime;
    if (std::fabs(turn) > most)
        turn = turn >= 0.0f ? most : -most;
    ActionDirectLocomotionBase::RotateRenAboutUp(ownerRen, turn);
    return kStay;
}

// Stands in for the curve with two straight sphere casts, one from each end up to the apex. The
// apex height is the squared vertical speed over 2g: 10 at 30 degrees with g 10 rises 25 / 20 =
// 1.25. Launches below the horizontal are rejected. The caller must pass a g above zero, as
// EnterLaunch ensures.
bool ActionAIJump::ValidateJumpTrajectory(const Vec4& point, float v, float theta, float g) const
{
    if (theta < 0.0f || v < 0.0f)
        return false;
    const Vec4 position = RenGetPositionOrOrigin(ownerRen);
    const float rise = v * std::sin(theta);
    const Vec4 apex{(position.x + point.x) * 0.5f, position.y + rise * rise / (2.0f * g), (position.z + point.z) * 0.5f, 1.0f};
    const PhysicsComp* physics = PhysicsOf(ownerRen);
    const float r = physics ? physics->capsuleRadius : 0.0f;
    const float lift = r + kCastClearance;
    const RenID held = GetQuorvaneServices().aiHeldRen ? GetQuorvaneServices().aiHeldRen(ownerRen) : 0;
    const auto clear = [&](const Vec4& from) {
        const Vec4 start{from.x, from.y + lift, from.z, 1.0f};
        const Vec4 end{apex.x, apex.y + lift, apex.z, 1.0f};
        MorvekPhysics::CastInput input;
        input.SetupInput(start, end, nullptr, kTrajectoryCastFilter, kTrajectoryCastFlags, false, "ValidateJumpTrajectory");
        MorvekPhysics::CastInput::IgnoreRen(ownerRen, input, false);
        if (held != 0)
            MorvekPhysics::CastInput::IgnoreRen(held, input, false);
        CollisionSystem::CollisionResult hit;
        return !CollisionSystem::SphereCastClosest(input, r, hit);
    };
    return clear(position) && clear(point);
}

// Tries ten rising speeds and keeps the first with a clear arc, so the slowest workable jump wins.
// The angle solves tan(theta) = (v2 -+ sqrt(d)) / (g h), where dy is positive for a target below.
// With g 10, h 5, level ground and a top speed of 10, speed 7 gives d = 2401 - 2500 and cannot
// reach; speed 8 gives d = 1596 and angles of about 25.7 and 64.3 degrees.
int ActionAIJump::EnterLaunch(Data&)
{
    const Vec4 position = RenGetPositionOrOrigin(ownerRen);
    const float g = -Gravity();
    launchSpeed = 0.0f;
    launchAngle = 0.0f;
    horizontalVelocity = Vec4{};
    // Without gravity (or with a scale of 0) no arc reaches anything: the
    // jump is refused rather than solved into a launch of no meaning.
    if (!(g > 0.0f)) {
        LandUnlaunched();
        return kStay;
    }
    const float dy = position.y - target.y;
    const float h = std::sqrt((target.x - position.x) * (target.x - position.x) + (target.z - position.z) * (target.z - position.z));
    const float maxSpeed = RenAttribGetFloat(ownerRen, kMaxVelocityAttrib);
    const float step = maxSpeed / float(kSpeedSteps);
    const bool high = RenAttribGetBoolean(ownerRen, kPreferHighJumpArcAttrib);
    bool solved = false;
    for (int k = 1; k <= kSpeedSteps && !solved; ++k) {
        const float v = float(k) * step;
        const float v2 = v * v;
        const float d = v2 * v2 - g * (g * h * h - 2.0f * v2 * dy);
        if (d < 0.0f)
            continue;
        launchSpeed = v;
        float s = std::sqrt(d);
        // Flipping the root's sign swaps the order of the two attempts below: the steep arc is
        // tried first and the flat one becomes the fallback.
        if (high && dy < -kHighTargetRise)
            s = -s;
        // atan2 with a positive second argument is atan of the quotient; it
        // also answers a target straight above or below.
        launchAngle = std::atan2(v2 - s, g * h);
        if (ValidateJumpTrajectory(target, v, launchAngle, g)) {
            solved = true;
            break;
        }
        launchAngle = std::atan2(v2 + s, g * h);
        if (ValidateJumpTrajectory(target, v, launchAngle, g)) {
            solved = true;
            break;
        }
        launchSpeed = 0.0f;
    }
    if (!solved) {
        // A forced launch takes a speed that is neither held to the maximum nor tested for
        // obstacles. On level ground it is the 45-degree arc that just reaches: g 10 and h 5 give
        // w = 2500, speed 7.07 and angle atan2(50, 50). Where w is not positive the fourth root
        // yields no speed, so even a forced jump is refused.
        const float v2 = maxSpeed * maxSpeed;
        const float w = g * (g * h * h - 2.0f * v2 * dy);
        if (!vurorLaunch || !(w > 0.0f)) {
            LandUnlaunched();
            return kStay;
        }
        launchSpeed = std::pow(w, 0.25f);
        launchAngle = std::atan2(std::sqrt(w), g * h);
    }
    Vec4 planar{target.x - position.x, 0.0f, target.z - position.z, 0.0f};
    // For a target straight above or below, the planar vector stays zero and the jump has no
    // horizontal speed.
    if (VintraMath::Vec3MagSqr(planar) > 0.0f)
        VintraMath::Vec3Normalize(planar, planar);
    VintraMath::Vec3Scale(horizontalVelocity, planar, launchSpeed * std::cos(launchAngle));
    horizontalVelocity.w = 0.0f;
    Play(kForwardLaunch);
    return kStay;
}

void ActionAIJump::LandUnlaunched()
{
    // The idle block of the start may loop for ever: a jump that never left
    // the ground has no landing block to wait for.
    playback = Animation::PlaybackHandle{};
    stateMachine.ManualTransition(*instance, kLand);
}

int ActionAIJump::UpdateLaunch(Data&)
{
    if (GetActionChores().IsPlaying(ownerRen, playback))
        return kStay;
    Play(kForwardUp);
    return Next(kInAir);
}

// Flight time starts at the first frame with kOut_Gravity off, not on entering the state; until
// then no motion is added.
int ActionAIJump::UpdateInAir(Data&)
{
    const CharacterComp* character = FindCharacterComp(ownerRen);
    if (character && character->HasOut(kOut_Gravity))
        return kStay;
    if (launchTime < 0.0f)
        launchTime = Now();
    if (!(launchTime > 0.0f))
        return kStay;
    const float t = Now() - launchTime;
    // The time limit keeps support still felt at take-off from ending the jump at once. Landing is
    // tested before motion is added, so the landing frame gets none from here.
    if (character && character->HasIn(kIn_Supported) && t > kLandingFlightTime) {
        Play(kForwardLand);
        launchTime = -1.0f;
        return Next(kLand);
    }
    // Height follows from the elapsed time, not from summed steps. A launch of 8 at 25.7 degrees
    // under gravity -10 starts near 3.47 upward and turns downward after about 0.35 seconds, when
    // the fall block starts.
    const float vy = std::sin(launchAngle) * launchSpeed + t * Gravity();
    if (CharacterComp* body = FindCharacterComp(ownerRen)) {
        body->motion.AddTranslation(horizontalVelocity);
        body->motion.AddSteeringTranslation(Vec4{0.0f, vy, 0.0f, 0.0f});
    }
    // The latch makes the fall block start once; the speed stays negative afterwards and would
    // restart it every frame.
    if (vy < 0.0f && !fallStarted) {
        fallStarted = true;
        Play(kForwardFall);
    }
    return kStay;
}

// Leaves only when Think asks for Sleep; IsJumping tells callers when the landing block has ended.
int ActionAIJump::UpdateLand(Data&) { return kStay; }

ActionAIJump* GetAIJump(RenID ren) { return dynamic_cast<ActionAIJump*>(GetActionAIJump(ren)); }

} // namespace Morvek

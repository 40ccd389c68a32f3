/*
 * Turns a movement or facing request into steering of a cursor that the character follows, and
 * reports arrival or being stuck. A Request method clears the record, aims the steering
 * behaviours, picks one move slot and one face slot and calls BeginRequest, which sends the state
 * machine to Moving or Turning. Think then runs once a frame: ground support first, then arrival,
 * then the current state, whose update calls SteerMovement and SteerFacing. Each way of ending a
 * request through RequestStop passes through EnterStopped, which wipes the record, the path and
 * the desired facing. Code that runs after a possible stop must therefore not rely on the request
 * it started with.
 */
#include "game/locomotion/MobilityComp.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/LocomotionStates.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/SteeringBehaviors.h"
#include "game/player/PlayerManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineAllocation.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

const uint32_t kMobilityStopped = NameCrc("Stopped");
const uint32_t kMobilityTurning = NameCrc("Turning");
const uint32_t kMobilityMoving = NameCrc("Moving");
const uint32_t kMobilityStuckWaiting = NameCrc("StuckWaiting");

namespace {

constexpr float kMoverStuckConfirm = 0.5f;     // Moving: stuck this long before waiting
constexpr float kStuckWaitMin = 0.7f;          // StuckWaiting: 0.7 to 1.0 s
constexpr float kStuckWaitSpread = 0.3f;
// Seconds for which a character still counts as supported after its last ground contact.
constexpr float kSupportGrace = 0.15f;
// Limit for stuckCounter, which gains 1 in a stuck frame and loses 0.125 in a free one.
constexpr float kLongStuckFrames = 300.0f;
// A shorter frame time than this, such as the 0 of a paused game, is not steered at all.
constexpr float kMinStep = 1.1920929e-7f;
constexpr uint32_t kSupportPressedTypeFlag = 0x100000;   // a supporting body the character is pressed onto

// Disallow masks of the path finder (navigation node flags).
constexpr int32_t kPathMaskNoAI = kDisabled_Mask | kFly | kJump;   // 1011
// A set bit bars nodes that carry it. A flier is kept only from disabled nodes, a walker also from
// kFly nodes (993 + 2 = 995), and without an AI the kJump nodes are barred too (995 + 16 = 1011).
constexpr int32_t kPathMaskFlier = kDisabled_Mask;                 // 993
constexpr int32_t kPathMaskWalker = kDisabled_Mask | kFly;         // 995

// Drops the height and w, so that headings are compared in the ground plane only.
Vec4 Flat(const Vec4& v) { return Vec4(v.x, 0.0f, v.z, 0.0f); }

// The Ren's forward axis, or null without a location.
const Vec4* ForwardAxis(RenID ren)
{
    // The result points into the location's own matrix and is not a copy, so it is meant to be
    // read straight away and not kept.
    const LocationComp* location = RenGetMatrix(ren);
    return location ? reinterpret_cast<const Vec4*>(location->matrix.m[2]) : nullptr;
}

bool IsJumping(RenID ren)
{
    const EventComp* events = gpEventManager ? gpEventManager->GetEventComp(ren) : nullptr;
    return events && (events->mobilityFlags & kEventJumping) != 0;
}

} // namespace

void* MobilityComp::operator new(size_t size) { return EngineAllocate(size, "Morvek::MobilityComp"); }
void MobilityComp::operator delete(void* block) { EngineFree(block); }

MobilityComp::MobilityComp(RenID owner)
    : ownerRen(owner), entity(RenGetRecord(owner)), cursor(owner), steeringPath(owner)
{
    // Both timers start expired.
    stuckTimer.Start(0.0f, gEngineGameTime);
    // Being expired, this timer means no support: with gravity on, SteerMovement holds the
    // character back until UpdateSupport has found the first contact.
    supportTimer.Start(0.0f, gEngineGameTime);
    RegisterAIMovementInput(ownerRen, this);
}

MobilityComp::~MobilityComp()
{
    // The entry is removed only while it still points here, so an input registered by another
    // component for the same Ren stays in place.
    if (FindAIMovementInput(ownerRen) == this)
        RegisterAIMovementInput(ownerRen, nullptr);
    for (SteeringBehaviorBase*& behaviour : moveBehaviours)
        delete behaviour, behaviour = nullptr;
    for (SteeringBehaviorBase*& behaviour : faceBehaviours)
        delete behaviour, behaviour = nullptr;
}

void MobilityComp::Init()
{
    aiComp = gpAIManager ? gpAIManager->GetAIComp(ownerRen) : nullptr;
    cursor.Init(this);
    RegisterStates();
    CreateSteeringBehaviors();
    if (const Vec4* forward = ForwardAxis(ownerRen)) {
        Vec4 flat = Flat(*forward);
        // A character that looks straight up or down has no ground heading. facingValid is then
        // left as it was, and SteerFacing does nothing while it is false.
        if (Dot3(flat, flat) > 0.0f) {
            desiredFacing = Normalised(flat);
            facingValid = true;
        }
    }
    sensor.Init(ownerRen);
    terrain.Init(ownerRen);
}

void MobilityComp::RegisterStates()
{
    if (instance)
        return;   // a second Init (actor load after a script made the component) keeps the running machine
    using Ops = StateMachine<MobilityComp>::Ops;
    // Ops takes the update method first and the enter method second. Stopped has no update, so it
    // stays idle until a request moves the machine on.
    stateMachine.AddState(kMobilityStopped, "Stopped", Ops{nullptr, &MobilityComp::EnterStopped}, {"Stopped"});
    stateMachine.AddState(kMobilityTurning, "Turning", Ops{&MobilityComp::UpdateTurning}, {"Turning"});
    stateMachine.AddState(kMobilityMoving, "Moving", Ops{&MobilityComp::UpdateMoving, &MobilityComp::EnterMoving},
                          {"Moving"});
    stateMachine.AddState(kMobilityStuckWaiting, "StuckWaiting",
                          Ops{&MobilityComp::UpdateStuckWaiting, &MobilityComp::EnterStuckWaiting}, {"StuckWaiting"});
    instance = stateMachine.CreateInstance(this);
}

void MobilityComp::CreateSteeringBehaviors()
{
    // The first slot stands for the whole set, since the behaviours are created together; a second
    // Init keeps the existing ones and their targets.
    if (moveBehaviours[kSlotFollowPath] != nullptr)
        return;
    moveBehaviours[kSlotFollowPath] = new SteeringBehaviorFollowPath(ownerRen, this);
    moveBehaviours[kSlotChase] = new SteeringBehaviorChase(ownerRen, this);
    moveBehaviours[kSlotArrive] = new SteeringBehaviorArrive(ownerRen, this);
    moveBehaviours[kSlotMoveToPosition] = new SteeringBehaviorMoveToPosition(ownerRen, this);
    moveBehaviours[kSlotEvade] = new SteeringBehaviorEvade(ownerRen, this);
    moveBehaviours[kSlotFleePosition] = new SteeringBehaviorFleePosition(ownerRen, this);
    moveBehaviours[kSlotWander] = new SteeringBehaviorWander(ownerRen, this);
    moveBehaviours[kSlotOrbitRen] = new SteeringBehaviorOrbitRen(ownerRen, this);
    moveBehaviours[kSlotMoveToCover] = new SteeringBehaviorMoveToCover(ownerRen, this);
    faceBehaviours[kSlotFaceRen] = new SteeringBehaviorFaceRen(ownerRen, this);
    faceBehaviours[kSlotFacePosition] = new SteeringBehaviorFacePosition(ownerRen, this);
    faceBehaviours[kSlotFaceDirectionOfTravel] = new SteeringBehaviorFaceDirectionOfTravel(ownerRen, this);
    faceBehaviours[kSlotFaceDirection] = new SteeringBehaviorFaceDirection(ownerRen, this);
}

SteeringBehaviorBase* MobilityComp::GetMoveBehaviour(int slot) const
{
    // Slots outside the table, and a null entry, both give null, so callers can pass a request's
    // slot without checking it first.
    return slot >= 0 && slot < kMoveBehaviourSlots ? moveBehaviours[slot] : nullptr;
}

SteeringBehaviorBase* MobilityComp::GetFaceBehaviour(int slot) const
{
    return slot >= 0 && slot < kFaceBehaviourSlots ? faceBehaviours[slot] : nullptr;
}

namespace {

// An unchecked cast: it is valid only because CreateSteeringBehaviors puts a fixed type into each
// slot. Changing the type in a slot means changing the casts for that slot as well.
template <class Behaviour>
Behaviour* As(SteeringBehaviorBase* behaviour)
{
    return static_cast<Behaviour*>(behaviour);
}

} // namespace

// ---- Requests ----

void MobilityComp::StartRequest(const MobilityRequestParams& params)
{
    // The parameters are copied after the reset, as the reset would otherwise wipe them. For the
    // same reason the Request methods choose their slots only after this call.
    request.Reset();
    request.params = params;
}

// Chooses the facing for requests with a goal point. The goal flag wins when both flags are set,
// and the AI's target is used only if there is one; otherwise the character looks where it is
// going.
void MobilityComp::FacePerFlags(const Vec4& goal)
{
    const uint32_t flags = request.params.flags;
    if ((flags & kFaceGoal) != 0 && faceBehaviours[kSlotFacePosition]) {
        As<SteeringBehaviorFacePosition>(faceBehaviours[kSlotFacePosition])->SetPosition(goal);
        request.facingBehaviour = kSlotFacePosition;
    } else if ((flags & kFaceAITarget) != 0 && aiComp && aiComp->target != 0 && faceBehaviours[kSlotFaceRen]) {
        As<SteeringBehaviorFaceRen>(faceBehaviours[kSlotFaceRen])->target = aiComp->target;
        request.facingBehaviour = kSlotFaceRen;
    } else {
        request.facingBehaviour = kSlotFaceDirectionOfTravel;
    }
}

// The flag is the one FacePerFlags reads, but here the character faces the Ren handed in by the
// request, which need not be the AI's current target.
void MobilityComp::FaceRenPerFlag(RenID ren)
{
    if ((request.params.flags & kFaceAITarget) != 0 && faceBehaviours[kSlotFaceRen]) {
        As<SteeringBehaviorFaceRen>(faceBehaviours[kSlotFaceRen])->target = ren;
        request.facingBehaviour = kSlotFaceRen;
    } else {
        request.facingBehaviour = kSlotFaceDirectionOfTravel;
    }
}

void MobilityComp::RequestMoveToPosition(const Vec4& position, const MobilityRequestParams& params)
{
    StartRequest(params);
    if (moveBehaviours[kSlotMoveToPosition])
        As<SteeringBehaviorMoveToPosition>(moveBehaviours[kSlotMoveToPosition])->SetPosition(position);
    request.activeBehaviour = kSlotMoveToPosition;
    FacePerFlags(position);
    BeginRequest(MobilityRequestKind::kMoveToPosition);
}

void MobilityComp::RequestPathToPosition(const Vec4& position, float goalTolerance, const MobilityRequestParams& params)
{
    StartRequest(params);
    if (auto* follow = As<SteeringBehaviorFollowPath>(moveBehaviours[kSlotFollowPath])) {
        follow->SetPosition(position);
        follow->SetGoalTolerance(goalTolerance);
    }
    request.activeBehaviour = kSlotFollowPath;
    // SteerMovement copies this value into the behaviour just before each steering step, so it has
    // to be set in the request and not on the behaviour.
    request.behaviourValue[kSlotFollowPath] = 0.5f;
    FacePerFlags(position);
    BeginRequest(MobilityRequestKind::kPathToPosition);
}

void MobilityComp::RequestMoveToTarget(RenID target, const MobilityRequestParams& params)
{
    StartRequest(params);
    if (moveBehaviours[kSlotChase])
        As<SteeringBehaviorChase>(moveBehaviours[kSlotChase])->target = target;
    request.activeBehaviour = kSlotChase;
    FaceRenPerFlag(target);
    BeginRequest(MobilityRequestKind::kMoveToTarget);
}

void MobilityComp::RequestArriveAtTarget(RenID target, const MobilityRequestParams& params)
{
    // Tested before StartRequest, so a bad target leaves the running request untouched.
    if (target == 0 || !RenIsValid(target))
        return;
    StartRequest(params);
    if (moveBehaviours[kSlotArrive])
        As<SteeringBehaviorArrive>(moveBehaviours[kSlotArrive])->target = target;
    request.activeBehaviour = kSlotArrive;
    FaceRenPerFlag(target);
    BeginRequest(MobilityRequestKind::kArriveAtTarget);
}

void MobilityComp::RequestEvade(RenID threat, const MobilityRequestParams& params)
{
    StartRequest(params);
    if (moveBehaviours[kSlotEvade])
        As<SteeringBehaviorEvade>(moveBehaviours[kSlotEvade])->SetTarget(threat);
    request.activeBehaviour = kSlotEvade;
    FaceRenPerFlag(threat);
    BeginRequest(MobilityRequestKind::kEvade);
}

// Shares the kind and the move slot of RequestEvade and differs in the facing: the AI's target is
// preferred over the threat, whatever the flags say. Because the kind is the same, switching
// between the two while one is running only swaps targets and does not restart the path.
void MobilityComp::RequestGetOutOfZizAra(RenID threat, const MobilityRequestParams& params)
{
    StartRequest(params);
    if (moveBehaviours[kSlotEvade])
        As<SteeringBehaviorEvade>(moveBehaviours[kSlotEvade])->SetTarget(threat);
    request.activeBehaviour = kSlotEvade;
    const RenID face = aiComp && aiComp->target != 0 ? aiComp->target : threat;
    if (faceBehaviours[kSlotFaceRen])
        As<SteeringBehaviorFaceRen>(faceBehaviours[kSlotFaceRen])->target = face;
    request.facingBehaviour = kSlotFaceRen;
    BeginRequest(MobilityRequestKind::kEvade);
}

void MobilityComp::RequestFleePosition(const Vec4& position, const MobilityRequestParams& params)
{
    StartRequest(params);
    if (moveBehaviours[kSlotFleePosition])
        As<SteeringBehaviorFleePosition>(moveBehaviours[kSlotFleePosition])->SetPosition(position);
    request.activeBehaviour = kSlotFleePosition;
    if ((request.params.flags & kFaceGoal) != 0 && faceBehaviours[kSlotFacePosition]) {
        As<SteeringBehaviorFacePosition>(faceBehaviours[kSlotFacePosition])->SetPosition(position);
        request.facingBehaviour = kSlotFacePosition;
    } else {
        request.facingBehaviour = kSlotFaceDirectionOfTravel;
    }
    BeginRequest(MobilityRequestKind::kFleePosition);
}

void MobilityComp::RequestWander(RenID centre, float wanderRadius, float radiusRange, bool flag,
                                 const MobilityRequestParams& params)
{
    StartRequest(params);
    if (auto* wander = As<SteeringBehaviorWander>(moveBehaviours[kSlotWander])) {
        wander->centreRen = centre;
        wander->wanderRadius = wanderRadius;
        wander->radiusRange = radiusRange;
        wander->flag = flag;
    }
    request.activeBehaviour = kSlotWander;
    // Without a centre Ren there is nothing to look at, so the wanderer faces its direction of
    // travel.
    if (centre != 0 && faceBehaviours[kSlotFaceRen]) {
        As<SteeringBehaviorFaceRen>(faceBehaviours[kSlotFaceRen])->target = centre;
        request.facingBehaviour = kSlotFaceRen;
    } else {
        request.facingBehaviour = kSlotFaceDirectionOfTravel;
    }
    BeginRequest(MobilityRequestKind::kWander);
}

void MobilityComp::RequestOrbitTarget(RenID target, bool reverse, const MobilityRequestParams& params)
{
    StartRequest(params);
    if (auto* orbit = As<SteeringBehaviorOrbitRen>(moveBehaviours[kSlotOrbitRen])) {
        orbit->target = target;
        orbit->reverse = reverse;
    }
    request.activeBehaviour = kSlotOrbitRen;
    if (faceBehaviours[kSlotFaceRen])
        As<SteeringBehaviorFaceRen>(faceBehaviours[kSlotFaceRen])->target = target;
    // An orbiting character faces its target regardless of the request flags.
    request.facingBehaviour = kSlotFaceRen;
    BeginRequest(MobilityRequestKind::kOrbitTarget);
}

bool MobilityComp::RequestMoveToCover(RenID coverPoint, RenID faceRen, const MobilityRequestParams& params)
{
    StartRequest(params);
    // Where this mover stands at the cover; a Ren without a cover point offers its own position.
    if (auto* cover = As<SteeringBehaviorMoveToCover>(moveBehaviours[kSlotMoveToCover])) {
        // A cover point computes a place for this particular mover, which is why the owner is
        // passed along. The result is a fixed position, so a cover that moves later is followed
        // only through a new request.
        const CoverPointComp* comp = gpCoverPointManager ? gpCoverPointManager->GetCoverPointComp(coverPoint) : nullptr;
        Vec4 at;
        if (comp) {
            comp->GetCoverPosition(at, ownerRen, false);
            cover->SetPosition(at);
        } else if (const Vec4* position = RenGetPosition(coverPoint)) {
            cover->SetPosition(*position);
        }
    }
    request.activeBehaviour = kSlotMoveToCover;
    if (faceRen != 0 && faceBehaviours[kSlotFaceRen]) {
        As<SteeringBehaviorFaceRen>(faceBehaviours[kSlotFaceRen])->target = faceRen;
        request.facingBehaviour = kSlotFaceRen;
    } else {
        request.facingBehaviour = kSlotFaceDirectionOfTravel;
    }
    BeginRequest(MobilityRequestKind::kMoveToCover);
    return true;
}

// Shared by the pure facing requests. The callers have already put the new target into the
// behaviour, so if the slot is in use already there is nothing left to do here. A running move
// keeps its path, speed and kind, and only the facing slot changes.
void MobilityComp::StartFacing(int slot, MobilityRequestKind kind, bool endsWhenAligned)
{
    // A running request only changes what it faces.
    if (HasRequest()) {
        if (request.facingBehaviour != slot) {
            request.facingBehaviour = slot;
            RestartFacingBehaviour();
        }
        return;
    }
    request.Reset();
    if (endsWhenAligned)
        request.params.speed = 0.0f;   // a turn of speed 0 ends once aligned
    request.facingBehaviour = slot;
    BeginRequest(kind);
}

void MobilityComp::RequestFaceTarget(RenID target)
{
    if (faceBehaviours[kSlotFaceRen])
        As<SteeringBehaviorFaceRen>(faceBehaviours[kSlotFaceRen])->target = target;
    StartFacing(kSlotFaceRen, MobilityRequestKind::kFaceTarget, true);
}

void MobilityComp::RequestFacePosition(const Vec4& position)
{
    if (faceBehaviours[kSlotFacePosition])
        As<SteeringBehaviorFacePosition>(faceBehaviours[kSlotFacePosition])->SetPosition(position);
    StartFacing(kSlotFacePosition, MobilityRequestKind::kFacePosition, false);
}

void MobilityComp::RequestFaceDirection(const Vec4& direction)
{
    if (faceBehaviours[kSlotFaceDirection])
        As<SteeringBehaviorFaceDirection>(faceBehaviours[kSlotFaceDirection])->SetDirection(direction);
    StartFacing(kSlotFaceDirection, MobilityRequestKind::kFaceDirection, false);
}

// Does nothing when there is no request, so callers need not check first. The clearing itself is
// done by EnterStopped, which the machine runs on the way into Stopped.
void MobilityComp::RequestStop()
{
    if (HasRequest() && instance)
        stateMachine.Advance(*instance, kMobilityStopped);
}

// Changes what the character looks at without starting a request, so the kind, the speed and the
// state stay as they are.
void MobilityComp::SetFaceTarget(RenID target)
{
    if (faceBehaviours[kSlotFaceRen])
        As<SteeringBehaviorFaceRen>(faceBehaviours[kSlotFaceRen])->target = target;
    request.facingBehaviour = kSlotFaceRen;
    RestartFacingBehaviour();
}

void MobilityComp::SetMovementEnabled(bool enabled)
{
    movementEnabled = enabled;
    if (enabled)
        RequestStop();
}

// Last step of a Request method: makes the filled record the running request. For a new kind it
// drops the old avoidance and path, switches the state and restarts the chosen behaviours, in that
// order.
void MobilityComp::BeginRequest(MobilityRequestKind kind)
{
    // The same kind again: the record holds the new targets and the running behaviours carry on.
    if (kind == request.kind)
        return;
    // With movement disabled the request keeps its facing but loses its move behaviour, so the
    // character may turn towards the goal without being steered to it.
    if (!movementEnabled)
        request.activeBehaviour = kNoBehaviour;
    avoidMode = 0;
    avoidTime = 0.0f;
    steeringPath.Reset();
    destinationIndex = -1;
    // Has to be read before SetRequestKind overwrites the old kind.
    const bool wasMoving = request.kind != MobilityRequestKind::kNone && request.params.speed > 0.0f;
    SetRequestKind(kind);
    for (int slot = 0; slot < kMoveBehaviourSlots; ++slot) {
        SteeringBehaviorBase* behaviour = moveBehaviours[slot];
        if (behaviour == nullptr)
            continue;
        // Rearming comes first and covers the unused slots too, so a behaviour that had finished
        // under an earlier request can have work again. Only the chosen one is then reset with the
        // new request.
        behaviour->Rearm();
        if (slot == request.activeBehaviour && behaviour->HasWork())
            behaviour->Reset(request, cursor, wasMoving);
    }
    RestartFacingBehaviour();
}

void MobilityComp::SetRequestKind(MobilityRequestKind kind)
{
    request.kind = kind;
    if (kind == MobilityRequestKind::kNone)
        request.resultFlags |= kNoMovement;
    if (!instance)
        return;
    const int value = int(kind);
    // The range test depends on the order of the enum: the facing kinds must stay next to each
    // other from kFaceTarget to kFaceDirection. A new move kind placed between them would end up
    // in Turning and never steer its movement.
    const uint32_t state = kind == MobilityRequestKind::kNone ? kMobilityStopped
                           : value >= int(MobilityRequestKind::kFaceTarget) && value <= int(MobilityRequestKind::kFaceDirection)
                               ? kMobilityTurning
                               : kMobilityMoving;
    stateMachine.Advance(*instance, state);
}

// Rearms the face behaviours and resets the chosen one, leaving the move behaviours and the path
// alone. That lets a character change what it looks at in the middle of a walk.
void MobilityComp::RestartFacingBehaviour()
{
    const bool wasMoving = IsMoving();
    for (int slot = 0; slot < kFaceBehaviourSlots; ++slot) {
        SteeringBehaviorBase* behaviour = faceBehaviours[slot];
        if (behaviour == nullptr)
            continue;
        behaviour->Rearm();
        if (slot == request.facingBehaviour && behaviour->HasWork())
            behaviour->Reset(request, cursor, wasMoving);
    }
}

void MobilityComp::ResetPath(bool notifyLocomotion)
{
    destinationIndex = -1;
    // Read before the reset empties the list. The locomotion is forced to idle only if there was a
    // path to abandon, so a character that had none is not interrupted.
    const bool hadPoints = !steeringPath.points.empty();
    steeringPath.Reset();
    if (hadPoints && notifyLocomotion)
        if (ActionDirectLocomotionAI* locomotion = GetAILocomotion(ownerRen))
            locomotion->ForceState(LocomotionStates::kNormalNavIdle);
}

void MobilityComp::ResetAfterRevive()
{
    // The stop goes first because EnterStopped zeroes the desired facing, which is set again from
    // the revived body further down.
    if (instance)
        stateMachine.Advance(*instance, kMobilityStopped);
    ResetCursorToRen();
    applyGravity = !IsGravityExempt();
    fallTime = 0.0f;
    groundNormal = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    if (const Vec4* forward = ForwardAxis(ownerRen))
        desiredFacing = Vec4(forward->x, forward->y, forward->z, 0.0f);
    facingValid = true;
    movementEnabled = true;
    steeringPath.Reset();
}

void MobilityComp::EndStuckWait(const Vec4& at)
{
    RequestStop();
    if (aiComp)
        aiComp->NotifyMobilityStuck(at);
}

// ---- Queries ----

bool MobilityComp::IsMoving() const { return HasRequest() && request.params.speed > 0.0f; }

bool MobilityComp::IsFlying() const { return aiComp && aiComp->IsFlying(); }

int MobilityComp::GetMobilityType() const
{
    const CharacterActionSet* actions = GetCharacterActions(ownerRen);
    // If the slot is empty or holds some other action, the cast gives null and the type reported
    // is 5.
    const auto* selector =
        actions ? dynamic_cast<const ActionMobilityControl*>(actions->GetAction(kActionSlotMobilityControl)) : nullptr;
    return selector ? selector->GetMobilityType() : 5;
}

Vec4 MobilityComp::GetFacingDirection() const
{
    float out[3];
    GetFacingDirection(out);
    return Vec4(out[0], out[1], out[2], 0.0f);
}

bool MobilityComp::GetFacingDirection(float* out) const
{
    Vec4 facing = desiredFacing;
    // The desired facing is zero after a stop, so the body's own forward axis is used, and +Z when
    // there is no location. Writing the test as a negation also sends a facing with NaN components
    // to the fallback. The result keeps its height and is not normalised here.
    if (!(Dot3(facing, facing) > 0.0f)) {
        const Vec4* forward = ForwardAxis(ownerRen);
        facing = forward ? *forward : Vec4(0.0f, 0.0f, 1.0f, 0.0f);
    }
    out[0] = facing.x, out[1] = facing.y, out[2] = facing.z;
    return true;
}

// Builds the mask of node flags the path finder must avoid, from what the AI can do at the moment.
// A walker that cannot jump gets 995 | 16 = 1011, the same mask as a character without an AI.
int32_t MobilityComp::GetPathFlags() const
{
    if (aiComp == nullptr)
        return kPathMaskNoAI;
    int32_t mask = aiComp->mayFly ? kPathMaskFlier : kPathMaskWalker;
    if (!aiComp->CanJump())
        mask |= kJump;
    // Clearing this bit keeps nodes usable that are disabled only by a dynamic object.
    if (aiComp->thirdMovement)
        mask &= ~int32_t(kDisabled_By_Dynamic_Object);
    return mask;
}

bool MobilityComp::IsDestinationListDone() const
{
    // The -1 left by a reset turns into the largest uint32_t value and so counts as done. An index
    // equal to the size does not: that is the position before the first pop.
    return avoidMode != 0 || steeringPath.points.empty() || uint32_t(destinationIndex) > steeringPath.points.size();
}

bool MobilityComp::IsNearFinalDestination() const
{
    if (avoidMode != 0)
        return true;
    const size_t n = steeringPath.points.size();
    // The first call after a reset moves the index (-1, taken unsigned) to the end of the list.
    if (uint32_t(destinationIndex) > n)
        destinationIndex = int(n);
    const size_t i = size_t(destinationIndex);
    // The test against 0 must come first, because i - 1 on an unsigned 0 would wrap round to a
    // huge index.
    return i != 0 && n - i <= 2 && steeringPath.IsPlainPoint(i - 1);
}

// Hands out the path from the back of the list to the front, lowering the index before it reads.
// With three points and the index at 3 the calls return points 2, 1 and 0, and after that the
// final point. While avoidance is active its target is returned instead and the index does not
// move, so the path resumes where it was left.
Vec4 MobilityComp::PopDestination()
{
    if (avoidMode != 0)
        return avoidTarget;
    --destinationIndex;
    if (destinationIndex < 0 || size_t(destinationIndex) >= steeringPath.points.size())
        return steeringPath.GetFinalPoint();   // popped past the list: the goal end
    return steeringPath.points[size_t(destinationIndex)].position;
}

// The angle in radians between the body's forward axis and the desired facing, in the ground plane
// and without a sign. A 0 also stands for nothing to compare, which lets SteerFacing end a turn
// whose target is gone.
float MobilityComp::GetFacingError() const
{
    const Vec4* forward = entity ? ForwardAxis(ownerRen) : nullptr;
    if (forward == nullptr)
        return 0.0f;
    const Vec4 ahead = Flat(*forward), facing = Flat(desiredFacing);
    // Nothing to face (no target left): the turn has nothing more to do.
    if (!(Dot3(facing, facing) > 0.0f) || !(Dot3(ahead, ahead) > 0.0f))
        return 0.0f;
    const Vec4 a = Normalised(ahead), f = Normalised(facing);
    // Rounding can push the dot product of two unit vectors slightly past 1, where asin would
    // return NaN.
    const float dot = std::clamp(a.x * f.x + a.z * f.z, -1.0f, 1.0f);
    // Equal to the arc cosine: a dot of 1 gives 0, a dot of 0 gives a quarter turn and a dot of -1
    // gives half a turn.
    return float(M_PI_2) - std::asin(dot);
}

bool MobilityComp::IsGravityExempt() const
{
    return aiComp && aiComp->mayFly && !RenAttribGetBoolean(ownerRen, kGravityExemptAttrib);
}

bool MobilityComp::IsPlayer() const { return IsPlayerRen(ownerRen); }

void MobilityComp::ResetCursorToRen() { cursor.ResetToRen(true, true); }

// ---- The frame ----

void MobilityComp::Think()
{
    entity = RenGetRecord(ownerRen);
    // A Ren outside the world or suspended is skipped completely, so neither its time in state nor
    // its fall time advances.
    if (entity == nullptr || (entity->flags & kRenFlagInWorld) == 0 || (entity->flags & kRenFlagSuspended) != 0)
        return;
    // Runs ahead of the state update, because SteerMovement reads the support timer that is
    // refreshed here.
    if (applyGravity)
        UpdateSupport();
    StopIfDead();
    if (!IsPlayer())
        sensor.Update();
    // A push of the physics component this frame carries the steering along with the body.
    if (const PhysicsComp* physics = entity->physics) {
        const Vec4& pushed = physics->moveOffset;
        if (pushed.x != 0.0f || pushed.y != 0.0f || pushed.z != 0.0f)
            TranslateSteering(pushed);
    }
    // Checked before the state update, so a request that has reached its goal is not steered for
    // another frame.
    CheckArrival();
    terrain.Update();
    if (instance) {
        instance->timeInState += gEngineFrameTime;
        // kNoState asks for no particular state; the explicit changes come from SetRequestKind,
        // RequestStop and the values the update methods return.
        stateMachine.Advance(*instance, kNoState);
    }
}

// Shifts the cursor, the path and the behaviours' own points by the same amount. Moving only some
// of them would leave the character steering back towards where it stood before the push.
void MobilityComp::TranslateSteering(const Vec4& displacement)
{
    cursor.Translate(displacement);
    steeringPath.Translate(displacement);
    for (SteeringBehaviorBase* behaviour : moveBehaviours)
        if (behaviour)
            behaviour->Translate(displacement);
}

void MobilityComp::StopIfDead()
{
    if (!HasRequest() || gpGameManager == nullptr)
        return;
    if (const GameComp* game = gpGameManager->FindGameComp(ownerRen); game && game->GetHealth() <= 0.0f)
        RequestStop();
}

// Finds out whether the ground carries the character and adds the matching vertical motion: a
// growing fall without support, or a short press onto the ground in two special cases. The result
// stays true for 0.15 s after the last contact, so a small step or a bump does not interrupt
// steering.
bool MobilityComp::UpdateSupport()
{
    const PhysicsComp* physics = entity ? entity->physics : nullptr;
    bool contact = true, pressedBody = false;
    // Players, bodies without a kit character and those with collision flag 1 are not probed. They
    // count as standing on level ground.
    if (physics && !IsPlayer() && !physics->TestCollisionFlags(1) && physics->KitCharacter()) {
        uint32_t supportingRen = 0;
        MorvekPhysicsEntity_Base* body = nullptr;
        MorvekPhysicsPhantomObject* second = nullptr;
        Vec4 point;
        // A second hit (another character underneath) does not hold the mover up.
        contact = physics->IsSupported(&point, &supportingRen, &body, &second) && second == nullptr;
        const auto* kitBody = dynamic_cast<const MorvekPhysicsEntity_Havok*>(body);
        pressedBody = contact && kitBody && (kitBody->GetTypeFlags() & kSupportPressedTypeFlag) != 0;
    } else {
        groundNormal = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    }
    // Contact lost at 10.00 s therefore still counts as support until 10.15 s.
    if (contact)
        supportTimer.Start(kSupportGrace, gEngineGameTime);
    const bool supported = !supportTimer.IsDone(gEngineGameTime);

    bool driven = false;
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ownerRen) : nullptr;
    const ChoreManager* chores = animation ? AnimationManager::GetChoreManager(ownerRen) : nullptr;
    if (animation && animation->behaviorDriving && chores)
        driven = chores->IsBehaviorDriving();
    // While a physical behaviour drives the body, or playback has not handed
    // the body to physics, the ground and gravity are not the mover's business.
    const bool physicsOff = chores != nullptr && !chores->IsCollisionEnabled();
    if (!driven && !physicsOff) {
        CharacterComp* character = aiComp ? FindCharacterComp(ownerRen) : nullptr;
        if (supported) {
            fallTime = 0.0f;
            // With a normal straight up this adds (0, -2, 0). It presses the character down in the
            // first supported frame after a behaviour let go of the body, and for as long as it
            // stands on a body with the pressed flag.
            if (character && (wasBehaviourDriven || pressedBody))
                character->motion.AddSteeringTranslation(
                    Vec4(groundNormal.x * -2.0f, groundNormal.y * -2.0f, groundNormal.z * -2.0f, 0.0f));
        } else {
            fallTime += gEngineFrameTime;
            float gravity[3] = {0.0f, 0.0f, 0.0f};
            if (const MorvekPhysicsWorld_Havok* world = CollisionSystem::GetWorld())
                world->GetGravity(gravity);
            // The vector grows with the time spent falling: after half a second it is half the
            // gravity vector. Fall time starts only when the grace has run out, so the fall begins
            // slowly.
            if (character)
                character->motion.AddSteeringTranslation(
                    Vec4(gravity[0] * fallTime, gravity[1] * fallTime, gravity[2] * fallTime, 0.0f));
        }
    }
    // Stored last, as the supported branch above needs the value from the previous frame.
    wasBehaviourDriven = driven;
    return supported;
}

// Steers the cursor for one frame and returns the speed the behaviour allows. In the cases where
// the character cannot be steered the speed comes back unchanged, and mostly the cursor is put
// back on the Ren so that it does not run ahead of the body.
float MobilityComp::SteerMovement(float speed, float dt)
{
    if (dt < kMinStep)
        return speed;
    if (IsPlayer()) {
        ResetCursorToRen();
        return speed;
    }
    // During a jump the cursor is left where it is, neither steered nor reset.
    if (IsJumping(ownerRen))
        return speed;
    // Without gravity the support timer is not kept up to date, so it must not be asked then.
    const bool ok = applyGravity ? !supportTimer.IsDone(gEngineGameTime) : true;
    if (!HasRequest() || request.params.speed <= 0.0f || !ok) {
        ResetCursorToRen();
        return speed;
    }
    cursor.SyncPositionToRen();
    request.resultFlags &= ~kSpareResult;
    if (SteeringBehaviorBase* behaviour = GetMoveBehaviour(request.activeBehaviour)) {
        // The slot is used as an index only after GetMoveBehaviour has accepted it.
        behaviour->value = request.behaviourValue[request.activeBehaviour];
        behaviour->Steer(cursor, dt);
        // The upper limit is applied last and wins if the two conflict: a speed of 5 with limits 1
        // and 3 gives 3, and with limits 4 and 3 it also gives 3.
        speed = std::min(std::max(speed, behaviour->GetMinSpeed()), behaviour->GetMaxSpeed());
    }
    // Asked a second time because the steering step itself may have started a jump, and the cursor
    // must then not be turned any more.
    if (IsJumping(ownerRen))
        return speed;
    combinedSteering = request.CombineBehaviourOutputs(moveBehaviours);
    cursor.SteerToward(combinedSteering);
    if (IsMoving())
        request.resultFlags &= ~kNoMovement;
    else
        request.resultFlags |= kNoMovement;
    if (sensor.IsStuck())
        request.resultFlags |= kMoverStuck;
    else
        request.resultFlags &= ~kMoverStuck;
    return speed;
}

// Turns the desired facing for one frame and lowers the given speed to what the face behaviour
// allows. It can end the request, so a caller has to check the state again before using the
// result.
float MobilityComp::SteerFacing(float speed, float dt)
{
    if (!facingValid || IsPlayer())
        return speed;
    if (SteeringBehaviorBase* behaviour = GetFaceBehaviour(request.facingBehaviour)) {
        behaviour->value = request.facingValue[request.facingBehaviour];
        behaviour->Steer(cursor, dt);
        desiredFacing = behaviour->output;
        speed = std::min(speed, behaviour->GetMaxSpeed());
    }
    if (IsMoving())
        return speed;
    // Reached only by requests without speed. A moving character that happens to be aligned must
    // not be stopped by this test.
    if (HasRequest() && GetFacingError() <= kFacingTolerance)
        RequestStop();   // the turn is complete
    return speed;
}

// A move has arrived when its behaviour reports no more work. A request without a move behaviour
// never arrives this way.
void MobilityComp::CheckArrival()
{
    if (!IsMoving())
        return;
    SteeringBehaviorBase* behaviour = GetMoveBehaviour(request.activeBehaviour);
    if (behaviour == nullptr || behaviour->HasWork())
        return;
    behaviour->OnStop();
    // The stop comes before the brain and the event are told, because a listener may start a new
    // request at once and a later stop would end it.
    RequestStop();
    if (aiComp && aiComp->brain)
        aiComp->brain->HandleEvent(kBrainEventArriveAtDestination, nullptr);
    SendNamedEvent("MsgMobilityArrived", ownerRen, ownerRen, "A mobility component arrived at its destination");
}

// Moves a boss that stays stuck directly to another place. The search starts from the AI's target,
// else from the first player, else from the cursor itself. If a navigation node is found near that
// point and a path exists, the path's goal end is used; otherwise the reference point itself is
// the destination.
void MobilityComp::RecoverFromLongStuck()
{
    // Cleared at once, so that the next move needs another full count of stuck frames.
    stuckCounter = 0.0f;
    Vec4 reference = cursor.position;
    RenID referenceRen = aiComp ? aiComp->target : 0;
    if (referenceRen == 0 && gpPlayerManager)
        referenceRen = gpPlayerManager->GetPlayerRen(0);
    if (const Vec4* at = referenceRen ? RenGetPosition(referenceRen) : nullptr)
        reference = Vec4(at->x, at->y, at->z, 0.0f);
    Vec4 destination = reference;
    Vec4 closest;
    const NavComp* node = gpNavManager ? gpNavManager->FindClosestNavComp(&closest, reference, 1000.0f, kDisabled_Mask,
                                                                          cursor.radius, nullptr, true)
                                       : nullptr;
    if (node && gpPathFinder) {
        const PathRequest search(ownerRen, kPathNearPosition, closest, cursor.position,
                                 gpNavManager->GetHandleFromNavComp(node), kNoNavCompHandle, 0.48f, 1.8f, 500.0f, 0.0f,
                                 kPathMaskNoAI);
        PathResult result;
        gpPathFinder->FindPath(result, search);
        if (result.found && !result.points.empty())
            destination = result.points.front().position;   // the goal end, next to the mover
    }
    if (entity)
        RenRecordSetPosition(entity, Vec4(destination.x, destination.y, destination.z, 1.0f));
}

// ---- States ----

int MobilityComp::EnterStopped(Data&)
{
    for (SteeringBehaviorBase* behaviour : moveBehaviours)
        if (behaviour)
            behaviour->Rearm();
    for (SteeringBehaviorBase* behaviour : faceBehaviours)
        if (behaviour)
            behaviour->Rearm();
    // A zero facing means there is no wish: GetFacingDirection then answers with the body's
    // forward axis and GetFacingError with 0.
    desiredFacing = Vec4();
    ResetCursorToRen();
    // The kind is written directly, since SetRequestKind would advance the state machine again
    // from inside its own enter method.
    request.kind = MobilityRequestKind::kNone;
    request.Reset();
    request.resultFlags |= kNoMovement;
    cursor.SetSpeed(0.0f);
    ResetPath(false);
    return LocomotionStates::kStay;
}

int MobilityComp::UpdateTurning(Data&)
{
    // The position is held at the Ren while only the heading changes, and the speed SteerFacing
    // returns is not needed.
    ResetCursorToRen();
    SteerFacing(request.params.speed, gEngineFrameTime);
    return LocomotionStates::kStay;
}

int MobilityComp::EnterMoving(Data&)
{
    stuckTimer.Start(kMoverStuckConfirm, gEngineGameTime);
    return LocomotionStates::kStay;
}

int MobilityComp::UpdateMoving(Data&)
{
    const bool stuck = sensor.IsStuck();
    if (aiComp) {
        const int brain = aiComp->GetBrainType();
        if (brain == eBrainBoss || brain == eBrainBossOverwrite) {
            // Eight free frames make up for one stuck frame, so brief breaks hardly lower the
            // count. EnterMoving does not clear it either, which lets it add up over several moves
            // until it passes 300.
            stuckCounter += stuck ? 1.0f : -0.125f;
            if (stuckCounter <= 0.0f)
                stuckCounter = 0.0f;
            else if (stuckCounter > kLongStuckFrames)
                RecoverFromLongStuck();
        }
    }
    // The timer restarts in every free frame, so it takes half a second of being stuck without a
    // break to get here.
    if (stuck && stuckTimer.IsDone(gEngineGameTime))
        return LocomotionStates::Next(kMobilityStuckWaiting);
    if (!stuck)
        stuckTimer.Start(kMoverStuckConfirm, gEngineGameTime);
    const float dt = gEngineFrameTime;
    float limit = SteerMovement(request.params.speed, dt);
    limit = SteerFacing(limit, dt);
    // Steering may have ended the request (arrival, a completed turn, a give-up): leave the stop's speed alone.
    if (instance->currentState == kMobilityMoving)
        cursor.SetSpeed(limit);
    return LocomotionStates::kStay;
}

// Drops the request like EnterStopped does, but leaves the behaviours and the desired facing alone
// and starts the wait.
int MobilityComp::EnterStuckWaiting(Data&)
{
    request.kind = MobilityRequestKind::kNone;
    request.Reset();
    request.resultFlags |= kNoMovement;
    cursor.SetSpeed(0.0f);
    ResetPath(false);
    // A random value of 0.5 gives 0.85 s. The spread lets characters that block each other give up
    // waiting at different times.
    stuckTimer.Start(kStuckWaitMin + kStuckWaitSpread * VintraMath::RandomFloat(), gEngineGameTime);
    return LocomotionStates::kStay;
}

int MobilityComp::UpdateStuckWaiting(Data&)
{
    if (!stuckTimer.IsDone(gEngineGameTime)) {
        // Keeps the cursor on the body in case the character is pushed while it waits.
        ResetCursorToRen();
        return LocomotionStates::kStay;
    }
    EndStuckWait(cursor.position);
    return LocomotionStates::Next(kMobilityMoving);
}

void MobilityComp::DebugDraw()
{
    cursor.DebugDraw(Vec4(0.0f, 1.0f, 0.0f, 1.0f));
    // The behaviour is drawn only when the request is not on hold; the cursor, the facing line,
    // the sensor and the terrain do not depend on that.
    if (request.hold == 0)
        if (SteeringBehaviorBase* behaviour = GetMoveBehaviour(request.activeBehaviour))
            behaviour->DebugDraw(cursor.position, Vec4(1.0f, 1.0f, 0.0f, 1.0f));
    if (const Vec4* at = RenGetPosition(ownerRen)) {
        const Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
        DrawDebugLine("SteeringDesiredFacing", *at, AddScaled3(*at, desiredFacing, 1.0f), white, white);
    }
    sensor.DebugDraw();
    terrain.DebugDraw();
}

} // namespace Morvek

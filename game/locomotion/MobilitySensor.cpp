/*
 * Classifies how a mover is doing and what ground it is on, with one state machine for each
 * question, advanced by Update. Most mobility states take their verdict from EvaluateState, which
 * weighs the component's request state and GetMovementRatio, while the slow and stuck states have
 * their own ways out. The same two timers serve to confirm a bad state and to release it, so the
 * Enter and Exit handlers must load the right duration at each change. Entering the stuck state
 * also sends an event to nearby AI brains. The mobility sensor stays asleep until Init has bound
 * an owner.
 */
#include "game/locomotion/MobilitySensor.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/LocomotionStates.h"
#include "game/locomotion/MobilityManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/base/EngineTime.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Frame/DebugFont.h"

namespace Morvek {

const uint32_t kSensorSleeping = NameCrc("Sleeping");
const uint32_t kSensorStopped = NameCrc("Stopped");
const uint32_t kSensorMovingNormal = NameCrc("MovingNormal");
const uint32_t kSensorMovingSlowly = NameCrc("MovingSlowly");
const uint32_t kSensorMovingStuck = NameCrc("MovingStuck");
const uint32_t kSensorTurningInPlace = NameCrc("TurningInPlace");
const uint32_t kTerrainNormal = NameCrc("Normal");
const uint32_t kTerrainLadder = NameCrc("Ladder");
const uint32_t kTerrainStairs = NameCrc("Stairs");

namespace {

// From normal movement, a confirm time is how long a low ratio must last before the bad state is
// entered. Confirm and release differ, so a ratio hovering near a limit does not flip the state
// from frame to frame.
constexpr float kSensorSlowConfirm = 0.5f;
constexpr float kSensorStuckConfirm = 0.4f;
constexpr float kSensorSlowRelease = 1.0f;     // slow until the ratio has been good this long
constexpr float kSensorStuckRelease = 0.1f;    // stuck until the ratio has been good this long
// Both limits apply to a ratio of squared distances: 0.7 means about 84% of the asked distance,
// 0.02 about 14%.
constexpr float kSensorSlowRatio = 0.7f;
constexpr float kSensorStuckRatio = 0.02f;
constexpr float kMakeWayRadius = 2.0f;
constexpr int kMakeWayMaxAIs = 64;

using LocomotionStates::kStay;
using LocomotionStates::Next;

// A template because the two sensors' machines are different types. A null instance or a state the
// machine does not know gives an empty string, so the result can be drawn without a test.
template <class Machine>
const char* StateName(const Machine& machine, const StateMachineInstance* instance)
{
    if (instance == nullptr)
        return "";
    const auto* state = machine.GetState(instance->currentState);
    return state ? state->name : "";
}

// The sensors pass different drops, 0.3 and 0, so the two names do not land on the same spot when
// both are drawn.
void DrawStateName(const char* name, RenID ren, float drop)
{
    const VintraMath::Vec4* position = RenGetPosition(ren);
    if (position == nullptr)
        return;
    const float at[4] = {position->x, position->y - drop, position->z, 1.0f};
    DrawWorldText("MobilitySensor", name, at, 0);
}

} // namespace

MobilitySensor::MobilitySensor()
{
    slowTimer.Start(kSensorSlowConfirm, gEngineGameTime);
    stuckTimer.Start(kSensorStuckConfirm, gEngineGameTime);
    using Ops = StateMachine<MobilitySensor>::Ops;
    // "Sleeping" first: new instances start there.
    stateMachine.AddState(kSensorSleeping, "Sleeping", Ops{&MobilitySensor::UpdateSleeping}, {"Sleeping"});
    stateMachine.AddState(kSensorStopped, "Stopped", Ops{&MobilitySensor::UpdateEvaluating}, {"Stopped"});
    stateMachine.AddState(kSensorMovingNormal, "MovingNormal",
                          Ops{&MobilitySensor::UpdateEvaluating, &MobilitySensor::EnterMovingNormal}, {"MovingNormal"});
    stateMachine.AddState(kSensorMovingSlowly, "MovingSlowly",
                          Ops{&MobilitySensor::UpdateMovingSlowly, &MobilitySensor::EnterMovingSlowly,
                              &MobilitySensor::ExitMovingSlowly},
                          {"MovingSlowly"});
    stateMachine.AddState(kSensorMovingStuck, "MovingStuck",
                          Ops{&MobilitySensor::UpdateMovingStuck, &MobilitySensor::EnterMovingStuck,
                              &MobilitySensor::ExitMovingStuck},
                          {"MovingStuck"});
    stateMachine.AddState(kSensorTurningInPlace, "TurningInPlace", Ops{&MobilitySensor::UpdateEvaluating},
                          {"TurningInPlace"});
    // The states must be added before this, since a new instance starts in the first of them.
    // instance is declared after stateMachine, so it is also destroyed before it.
    instance = stateMachine.CreateInstance(this);
    stateMachine.Advance(*instance, kSensorSleeping);
}

MobilitySensor::~MobilitySensor() = default;

void MobilitySensor::Init(RenID ren)
{
    stateMachine.Advance(*instance, kSensorSleeping);
    ownerRen = ren;
}

void MobilitySensor::Update()
{
    instance->timeInState += gEngineFrameTime;
    stateMachine.Advance(*instance, kNoState);
}

const char* MobilitySensor::GetStateName() const { return StateName(stateMachine, instance.get()); }

void MobilitySensor::DebugDraw() const
{
    if (RenIsValid(ownerRen))
        DrawStateName(GetStateName(), ownerRen, 0.3f);
}

// Looked up again on each call and never kept, so the states notice when the component is gone:
// EvaluateState then answers "Sleeping".
MobilityComp* MobilitySensor::Mobility() const
{
    return gpMobilityManager ? gpMobilityManager->GetMobilityComp(ownerRen) : nullptr;
}

void MobilitySensor::RestartTimers()
{
    slowTimer.Start(kSensorSlowConfirm, gEngineGameTime);
    stuckTimer.Start(kSensorStuckConfirm, gEngineGameTime);
}

float MobilitySensor::GetMovementRatio() const
{
    const Ren* ren = RenGetRecord(ownerRen);
    const VintraMath::Vec4* now = ren ? RenRecordGetPosition(ren) : nullptr;
    const VintraMath::Vec4* before = ren ? RenRecordGetPreviousPosition(ren) : nullptr;
    // Stays 0 when either position is missing. Only x and z count, so a purely vertical move
    // covers nothing.
    float moved = 0.0f;
    if (now && before) {
        const float dx = now->x - before->x, dz = now->z - before->z;
        moved = dx * dx + dz * dz;
    }
    const CharacterComp* character = FindCharacterComp(ownerRen);
    if (character == nullptr)
        return 1.0f;
    const VintraMath::Vec4 v = character->motion.GetVelocity();
    const float ex = v.x * gEngineFrameTime, ez = v.z * gEngineFrameTime;
    const float expected = ex * ex + ez * ez;
    // Speed 4.5 over 1/30 s expects 0.15, squared 0.0225. Covering 0.12 gives 0.0144 and a ratio
    // of 0.64, below the slow limit; covering 0.015 gives 0.01, below the stuck limit. The test
    // also keeps a standing character from dividing by zero.
    return expected > 0.01f ? moved / expected : 1.0f;
}

uint32_t MobilitySensor::EvaluateState()
{
    const MobilityComp* mobility = Mobility();
    if (mobility == nullptr)
        return kSensorSleeping;
    if (!mobility->IsMoving()) {
        // Time spent standing or turning must not count towards a slow or stuck verdict once
        // movement starts.
        RestartTimers();
        return mobility->HasRequest() ? kSensorTurningInPlace : kSensorStopped;
    }
    // Stuck is tested first because a stuck ratio is below the slow limit too. Each timer restarts
    // on a ratio at or above its own limit, so it runs out only after an unbroken run of low ones.
    const float r = GetMovementRatio();
    // Written so that a NaN ratio passes both thresholds.
    if (!(r < kSensorStuckRatio))
        stuckTimer.Start(kSensorStuckConfirm, gEngineGameTime);
    else if (stuckTimer.IsDone(gEngineGameTime))
        return kSensorMovingStuck;
    if (!(r < kSensorSlowRatio)) {
        slowTimer.Start(kSensorSlowConfirm, gEngineGameTime);
        return kSensorMovingNormal;
    }
    return slowTimer.IsDone(gEngineGameTime) ? kSensorMovingSlowly : kSensorMovingNormal;
}

int MobilitySensor::GoToEvaluated()
{
    const uint32_t next = EvaluateState();
    // Staying put on an unchanged verdict matters for "MovingNormal": entering it again would
    // restart both timers each frame, and neither slow nor stuck could ever be confirmed.
    return next == instance->currentState ? kStay : Next(next);
}

int MobilitySensor::UpdateSleeping(Data&)
{
    // Restarted on every sleeping update, so the confirm times begin at waking and not at
    // construction.
    RestartTimers();
    return ownerRen != 0 ? GoToEvaluated() : kStay;
}

int MobilitySensor::UpdateEvaluating(Data&) { return GoToEvaluated(); }

int MobilitySensor::UpdateMovingSlowly(Data&)
{
    const MobilityComp* mobility = Mobility();
    if (mobility == nullptr || !mobility->IsMoving())
        return GoToEvaluated();
    const float r = GetMovementRatio();
    if (r < kSensorSlowRatio)
        slowTimer.Start(kSensorSlowRelease, gEngineGameTime);
    // No confirm time here: a mover already known to be slow becomes stuck on the first ratio
    // under 0.02.
    if (r < kSensorStuckRatio)
        return Next(kSensorMovingStuck);
    return slowTimer.IsDone(gEngineGameTime) ? Next(kSensorMovingNormal) : kStay;
}

int MobilitySensor::UpdateMovingStuck(Data&)
{
    const MobilityComp* mobility = Mobility();
    if (mobility == nullptr || !mobility->IsMoving())
        return GoToEvaluated();
    // The way out asks only for 0.02 or more, not for good speed. A steady 0.3 leads to
    // "MovingNormal" after 0.1 s and, after another 0.5 s, to "MovingSlowly".
    if (GetMovementRatio() < kSensorStuckRatio)
        stuckTimer.Start(kSensorStuckRelease, gEngineGameTime);
    return stuckTimer.IsDone(gEngineGameTime) ? Next(kSensorMovingNormal) : kStay;
}

int MobilitySensor::EnterMovingNormal(Data&)
{
    RestartTimers();
    return kStay;
}

int MobilitySensor::EnterMovingSlowly(Data&)
{
    slowTimer.Start(kSensorSlowRelease, gEngineGameTime);
    return kStay;
}

int MobilitySensor::ExitMovingSlowly(Data&)
{
    // Puts the confirm time back in place of the 1 s release time, which EvaluateState would
    // otherwise wait for.
    slowTimer.Start(kSensorSlowConfirm, gEngineGameTime);
    return kStay;
}

int MobilitySensor::EnterMovingStuck(Data&)
{
    stuckTimer.Start(kSensorStuckRelease, gEngineGameTime);
    // The AIs around (this one's own among them) are asked to make way.
    const VintraMath::Vec4* position = RenGetPosition(ownerRen);
    // The release timer is already running at this point, so the state can still end when nobody
    // can be asked.
    if (position == nullptr || gpAIManager == nullptr)
        return kStay;
    RenID near[kMakeWayMaxAIs];
    const int n = gpAIManager->GetAIsInRadius(*position, kMakeWayRadius, nullptr, near, kMakeWayMaxAIs);
    // The event carries the address of this local copy, which is good only until the function
    // returns.
    const RenID stuck = ownerRen;
    for (int i = 0; i < n; ++i)
        if (AIComp* ai = gpAIManager->GetAIComp(near[i]); ai && ai->brain)
            ai->brain->HandleEvent(kBrainEventMakeWay, &stuck);
    return kStay;
}

int MobilitySensor::ExitMovingStuck(Data&)
{
    stuckTimer.Start(kSensorStuckConfirm, gEngineGameTime);
    return kStay;
}

TerrainSensor::TerrainSensor()
{
    using Ops = StateMachine<TerrainSensor>::Ops;
    // "Normal" has no handlers, so nothing leaves it but ForceState.
    stateMachine.AddState(kTerrainNormal, "Normal", Ops{}, {"Normal"});
    stateMachine.AddState(kTerrainLadder, "Ladder", Ops{&TerrainSensor::UpdateOffNormal}, {"Ladder"});
    stateMachine.AddState(kTerrainStairs, "Stairs", Ops{&TerrainSensor::UpdateOffNormal}, {"Stairs"});
    instance = stateMachine.CreateInstance(this);
    stateMachine.Advance(*instance, kTerrainNormal);
}

TerrainSensor::~TerrainSensor() = default;

void TerrainSensor::Init(RenID ren)
{
    stateMachine.Advance(*instance, kTerrainNormal);
    ownerRen = ren;
    // Kept until the next Init and used only as a null test in UpdateOffNormal.
    mobility = gpMobilityManager ? gpMobilityManager->GetMobilityComp(ren) : nullptr;
}

void TerrainSensor::Update()
{
    instance->timeInState += gEngineFrameTime;
    stateMachine.Advance(*instance, kNoState);
}

void TerrainSensor::ForceState(uint32_t state) { stateMachine.ManualTransition(*instance, state); }

const char* TerrainSensor::GetStateName() const { return StateName(stateMachine, instance.get()); }

void TerrainSensor::DebugDraw() const
{
    if (RenIsValid(ownerRen))
        DrawStateName(GetStateName(), ownerRen, 0.0f);
}

// With a component bound, a forced "Ladder" or "Stairs" ends at its first update; with none, it
// holds until Init or another ForceState.
int TerrainSensor::UpdateOffNormal(Data&) { return mobility ? Next(kTerrainNormal) : kStay; }

} // namespace Morvek

// Two small state machines every mobility component carries to classify how
// its mover is doing. The mobility sensor compares the distance the mover
// really covered in the last frame with the distance its character's
// velocity asked for: moving normally, slowly, or stuck against something.
// The terrain sensor names the ground under the mover; nothing here ever
// puts it anywhere but "Normal".
#pragma once

#include "engine/entity/Ren.h"
#include "game/camera/GameTimer.h"
#include "game/locomotion/StateMachine.h"

#include <cstdint>
#include <memory>

namespace Morvek {

class MobilityComp;

// Name CRCs of the sensors' states.
extern const uint32_t kSensorSleeping;
extern const uint32_t kSensorStopped;
extern const uint32_t kSensorMovingNormal;
extern const uint32_t kSensorMovingSlowly;
extern const uint32_t kSensorMovingStuck;
extern const uint32_t kSensorTurningInPlace;
extern const uint32_t kTerrainNormal;
extern const uint32_t kTerrainLadder;
extern const uint32_t kTerrainStairs;

class MobilitySensor {
public:
    MobilitySensor();   // asleep, owner 0
    ~MobilitySensor();
    MobilitySensor(const MobilitySensor&) = delete;
    MobilitySensor& operator=(const MobilitySensor&) = delete;

    void Init(RenID ren);   // back to sleep, then bound to the Ren
    void Update();          // one frame: time in state, then the state's update
    bool IsStuck() const { return GetState() == kSensorMovingStuck; }
    bool IsMovingSlowly() const { return GetState() == kSensorMovingSlowly; }
    uint32_t GetState() const { return instance ? instance->currentState : kNoState; }
    const char* GetStateName() const;
    void DebugDraw() const;  // the state's name 0.3 below the Ren
    // Covered over expected horizontal distance of the last frame, both
    // squared; 1 without a character or when it asked for 0.1 or less.
    float GetMovementRatio() const;

private:
    using Data = const StateDataDefault;
    int UpdateSleeping(Data&);
    int UpdateEvaluating(Data&);
    int UpdateMovingSlowly(Data&);
    int UpdateMovingStuck(Data&);
    int EnterMovingNormal(Data&);
    int EnterMovingSlowly(Data&);
    int ExitMovingSlowly(Data&);
    int EnterMovingStuck(Data&);
    int ExitMovingStuck(Data&);
    uint32_t EvaluateState();                 // the verdict of several states' updates
    MobilityComp* Mobility() const;           // the owner's component, null when it has none
    int GoToEvaluated();                      // to the evaluated state when it differs, else stay
    void RestartTimers();                     // slow 0.5 s, stuck 0.4 s

    StateMachine<MobilitySensor> stateMachine;
    std::unique_ptr<StateMachineInstance> instance;
    RenID ownerRen = 0;
    GameTimer slowTimer;
    GameTimer stuckTimer;
};

class TerrainSensor {
public:
    TerrainSensor();   // "Normal", owner 0
    ~TerrainSensor();
    TerrainSensor(const TerrainSensor&) = delete;
    TerrainSensor& operator=(const TerrainSensor&) = delete;

    void Init(RenID ren);   // back to "Normal", bound to the Ren and its mobility component
    void Update();
    void ForceState(uint32_t state);   // into one of the three states (nothing for others)
    uint32_t GetState() const { return instance ? instance->currentState : kNoState; }
    bool IsOnLadder() const { return GetState() == kTerrainLadder; }
    const char* GetStateName() const;
    void DebugDraw() const;  // the state's name at the Ren

private:
    using Data = const StateDataDefault;
    int UpdateOffNormal(Data&);   // "Ladder" and "Stairs" go back to "Normal"

    RenID ownerRen = 0;
    MobilityComp* mobility = nullptr;
    StateMachine<TerrainSensor> stateMachine;
    std::unique_ptr<StateMachineInstance> instance;
};

} // namespace Morvek

// Morvek::MobilityComp: the movement controller of an AI-driven entity.
// Brains, behaviours and scripts do not move a character themselves: they
// file a request here (move to a point, follow a path to it, chase, evade,
// flee, orbit, wander, take cover, face something, stop). The component runs
// one movement and one facing behaviour for the request against its steering
// cursor and path, keeps the character on the ground or lets it fall, detects
// arrival and being stuck, and answers the AI locomotion's questions (speed,
// heading, facing, the next destinations) through the action inputs.
#pragma once

#include "engine/entity/Ren.h"
#include "game/camera/GameTimer.h"
#include "game/locomotion/ActionInputs.h"
#include "game/locomotion/MobilityRequest.h"
#include "game/locomotion/MobilitySensor.h"
#include "game/locomotion/PathFinder.h"
#include "game/locomotion/StateMachine.h"
#include "game/locomotion/SteeringCursor.h"
#include "game/locomotion/SteeringPath.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <memory>

namespace Morvek {

class AIComp;
class NavComp;
class SteeringBehaviorBase;
struct Ren;

// Name CRCs of the component's states.
extern const uint32_t kMobilityStopped;
extern const uint32_t kMobilityTurning;
extern const uint32_t kMobilityMoving;
extern const uint32_t kMobilityStuckWaiting;

constexpr uint32_t kBrainEventArriveAtDestination = 0x8863224E;   // "ArriveAtDestination"
constexpr float kFacingTolerance = 0.034906585f;                   // 2 degrees: a turn is complete

class MobilityComp : public AIMovementInput {
public:
    explicit MobilityComp(RenID owner);
    ~MobilityComp() override;
    MobilityComp(const MobilityComp&) = delete;
    MobilityComp& operator=(const MobilityComp&) = delete;

    static void* operator new(size_t size);   // the game heap, tagged
    static void operator delete(void* block);

    void Init();    // once every component of the Ren exists: AI, cursor, states, behaviours, facing, sensors
    void Think();   // one frame (nothing out of the world or suspended)

    // Requests. Each but the facing shortcuts starts afresh from the
    // request's defaults with the caller's parameters.
    void RequestMoveToPosition(const VintraMath::Vec4& position, const MobilityRequestParams& params);
    void RequestPathToPosition(const VintraMath::Vec4& position, float goalTolerance, const MobilityRequestParams& params);
    void RequestMoveToTarget(RenID target, const MobilityRequestParams& params);
    void RequestArriveAtTarget(RenID target, const MobilityRequestParams& params);   // nothing for 0 or a stale Ren
    void RequestEvade(RenID threat, const MobilityRequestParams& params);
    void RequestGetOutOfZizAra(RenID threat, const MobilityRequestParams& params);   // evades, facing the AI's target
    void RequestFleePosition(const VintraMath::Vec4& position, const MobilityRequestParams& params);
    void RequestWander(RenID centre, float wanderRadius, float radiusRange, bool flag, const MobilityRequestParams& params);
    void RequestOrbitTarget(RenID target, bool reverse, const MobilityRequestParams& params);
    bool RequestMoveToCover(RenID coverPoint, RenID faceRen, const MobilityRequestParams& params);   // true
    // While a request runs these only change what is faced; idle, they turn.
    void RequestFaceTarget(RenID target);                  // the turn ends once aligned
    void RequestFacePosition(const VintraMath::Vec4& position);   // keeps turning until told otherwise
    void RequestFaceDirection(const VintraMath::Vec4& direction);
    int RequestPatrol() { return 0; }                      // an entry point without effect
    void RequestStop();                                    // nothing while idle

    void SetFaceTarget(RenID target);
    void SetMovementEnabled(bool enabled);                 // enabling while a request runs stops it
    void ResetPath(bool notifyLocomotion);                 // with notify, a non-empty path idles the AI locomotion
    void ResetAfterRevive();
    void EndStuckWait(const VintraMath::Vec4& at);         // gives up the request; the AI hears where it stuck

    // Local avoidance (its own unit): the point a behaviour steers for and
    // the node it heads for (or null).
    void AvoidOthers(SteeringCursor& cursor, const VintraMath::Vec4& goal, NavComp* node);
    int CollectAIsAhead(AIComp** out, int max, const SteeringCursor& cursor, const VintraMath::Vec4& direction,
                        float probe, float margin) const;

    // Queries.
    MobilityRequest& GetRequest() { return request; }
    const MobilityRequest& GetRequest() const { return request; }
    SteeringCursor& GetSteeringCursor() { return cursor; }
    const SteeringCursor& GetSteeringCursor() const { return cursor; }
    SteeringPath& GetSteeringPath() { return steeringPath; }
    MobilitySensor& GetSensor() { return sensor; }
    const MobilitySensor& GetSensor() const { return sensor; }
    TerrainSensor& GetTerrainSensor() { return terrain; }
    const TerrainSensor& GetTerrainSensor() const { return terrain; }
    SteeringBehaviorBase* GetMoveBehaviour(int slot) const;   // null for an empty or unknown slot
    SteeringBehaviorBase* GetFaceBehaviour(int slot) const;
    uint32_t GetState() const { return instance ? instance->currentState : kNoState; }
    float GetTimeInState() const { return instance ? instance->timeInState : 0.0f; }
    bool HasRequest() const { return request.kind != MobilityRequestKind::kNone; }
    int GetMobilityType() const;                  // the action selector's type; 5 without one
    bool GetFacingDirection(float* out) const;    // x, y, z; true
    int32_t GetPathFlags() const;                 // the path finder's disallow mask for this mover
    void ResetDestinationIndex() { destinationIndex = -1; }
    float GetFacingError() const;                 // radians between the Ren's forward and the desired facing
    bool IsGravityExempt() const;
    void DebugDraw();
    void CreateSteeringBehaviors();           // the thirteen, once
    RenID GetOwner() const { return ownerRen; }

    // What the AI's action resources read.
    float GetDesiredSpeed() const override { return cursor.speed; }
    bool IsMoving() const override;
    VintraMath::Vec4 GetFacingDirection() const override;
    VintraMath::Vec4 GetSteeringForward() const override { return cursor.forward; }
    bool IsFlying() const override;
    bool IsNearFinalDestination() const override;
    VintraMath::Vec4 PopDestination() override;
    bool IsDestinationListDone() const override;
    bool ForcesWalk() const override { return false; }
    bool IsMovingSlowly() const override { return sensor.IsMovingSlowly(); }
    bool IsStuck() const override { return sensor.IsStuck(); }
    RenID GetControllingRen() const override { return 0; }

    AIComp* aiComp = nullptr;                 // the owner's AI, null for movers without one
    RenID ownerRen;
    Ren* entity = nullptr;                    // the owner's slot of the entity table
    MobilitySensor sensor;
    TerrainSensor terrain;
    MobilityRequest request;
    float stuckCounter = 0.0f;                // frames stuck (bosses)
    GameTimer stuckTimer;                     // Moving: the stuck confirmation; StuckWaiting: the wait
    SteeringCursor cursor;
    SteeringBehaviorBase* moveBehaviours[kMoveBehaviourSlots] = {};
    SteeringBehaviorBase* faceBehaviours[kFaceBehaviourSlots] = {};
    VintraMath::Vec4 combinedSteering;
    bool facingValid = false;
    VintraMath::Vec4 desiredFacing;
    VintraMath::Vec4 groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
    GameTimer supportTimer;                   // grace after the last support contact
    float fallTime = 0.0f;
    bool applyGravity = true;
    bool wasBehaviourDriven = false;
    int avoidMode = 0;                        // 0 free, 1 avoiding, 2 blocked
    float avoidTime = 0.0f;
    VintraMath::Vec4 avoidTarget;
    SteeringPath steeringPath;
    PathResult followPath;                    // the paths the path-following behaviours ask for
    mutable int destinationIndex = -1;        // into steeringPath.points for destination queries; -1 unset (queries move it)
    bool movementEnabled = true;

private:
    using Data = const StateDataDefault;
    void RegisterStates();
    void BeginRequest(MobilityRequestKind kind);
    void SetRequestKind(MobilityRequestKind kind);
    void RestartFacingBehaviour();
    void StartRequest(const MobilityRequestParams& params);   // reset and the caller's parameters
    void FacePerFlags(const VintraMath::Vec4& goal);
    void FaceRenPerFlag(RenID ren);
    // The facing shortcuts: a running request only changes its facing; idle, a turn begins.
    void StartFacing(int slot, MobilityRequestKind kind, bool endsWhenAligned);
    float SteerMovement(float speed, float dt);
    float SteerFacing(float speed, float dt);
    bool UpdateSupport();
    void TranslateSteering(const VintraMath::Vec4& displacement);   // the cursor and every movement behaviour's targets
    void StopIfDead();
    void CheckArrival();
    void RecoverFromLongStuck();
    void ResetCursorToRen();
    bool IsPlayer() const;

    int UpdateTurning(Data&);
    int UpdateMoving(Data&);
    int UpdateStuckWaiting(Data&);
    int EnterStopped(Data&);
    int EnterMoving(Data&);
    int EnterStuckWaiting(Data&);

    StateMachine<MobilityComp> stateMachine;
    std::unique_ptr<StateMachineInstance> instance;
};

// The largest height a walker climbs over a horizontal distance (4/7 of it).
inline float MaxRiseForDistance(float distance) { return distance * 0.5714286f; }

} // namespace Morvek

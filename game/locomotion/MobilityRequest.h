// What a mover has been asked to do: the request kinds, the caller's
// parameter block and the request record a mobility component keeps for its
// current request (which movement and facing behaviour run, the values they
// get and the result flags the AI reads).
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class SteeringBehaviorBase;

// Scoped: the bare names are taken by other enumerations of the namespace.
enum class MobilityRequestKind : int {
    kNone = 0,
    kMoveToPosition = 1,
    kPathToPosition = 2,
    kMoveToTarget = 3,
    kEvade = 4,
    kFleePosition = 5,   // 6 is never issued
    kOrbitTarget = 7,
    kArriveAtTarget = 8,
    kWander = 9,
    kMoveToCover = 10,
    kFaceTarget = 11,    // 11 to 13 only turn
    kFacePosition = 12,
    kFaceDirection = 13,
};

// Request flags (MobilityRequestParams::flags).
constexpr uint32_t kFaceAITarget = 0x1;   // face the AI's current target while moving
constexpr uint32_t kFaceGoal = 0x2;       // face the goal position while moving

// Result flags (MobilityRequest::resultFlags).
constexpr uint32_t kNoMovement = 0x1;
constexpr uint32_t kMoverStuck = 0x2;
constexpr uint32_t kSpareResult = 0x4;    // only cleared here; the AI's mobility-type query tests it

constexpr int kMoveBehaviourSlots = 10;
constexpr int kFaceBehaviourSlots = 4;
constexpr int kNoBehaviour = 11;

// The caller's parameters, copied whole into the request.
struct MobilityRequestParams {
    MobilityRequestParams() = default;
    explicit MobilityRequestParams(int type_) : type(type_) {}

    int type = 0;                        // the caller's word, carried along
    float arriveRadius = 0.316f;         // arrival distance of the position and Ren goals
    float slowDownDistance = 6.316f;     // move-to-position slows down inside it
    float spare0 = 0.0f;                 // carried, not read
    float minSpeed = 0.5f;               // lowest speed while slowing down
    float speed = 4.5f;                  // 0 or less: the request only turns
    float facingAngleLimit = 3.14159274f;
    float spare1 = 0.25f;                // carried, not read
    uint32_t flags = 0;                  // kFaceAITarget | kFaceGoal
};

struct MobilityRequest {
    void Reset();   // everything back to its default but the kind
    // The active movement slot's steering offset (weight 1; every other slot
    // weighs 0); zero while held.
    VintraMath::Vec4 CombineBehaviourOutputs(SteeringBehaviorBase* const (&behaviours)[kMoveBehaviourSlots]) const;

    MobilityRequestKind kind = MobilityRequestKind::kNone;
    int hold = 0;                                    // non-zero: no steering offset
    int activeBehaviour = kNoBehaviour;              // movement slot 0..9, kNoBehaviour for none
    float behaviourValue[kMoveBehaviourSlots] = {};  // copied into the slot's behaviour before it steers
    int facingBehaviour = 2;                         // facing slot 0..3 (2: the direction of travel)
    float facingValue[kFaceBehaviourSlots] = {};
    MobilityRequestParams params;
    uint32_t resultFlags = 0;                        // kNoMovement | kMoverStuck | kSpareResult
};

} // namespace Morvek

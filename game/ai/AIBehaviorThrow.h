// Hurling loose objects at the target: gripping one, carrying it beside the
// owner under a PID controller and throwing it when the throw animation lets
// go; and floating an object in zero gravity to a hold point, charging, and
// driving it into the target.
#pragma once

#include "game/ai/AIBehavior.h"
#include "game/camera/GameTimer.h"

#include "JovTech/Core/LibJOV/math/VectorControllers.h"

namespace Morvek {

// Ability attributes of the throw and the float.
constexpr uint32_t kThrowHoldOffsetAttrib = 0xBA2AD578;    // vector: the carry point, facing the target
constexpr uint32_t kThrowArriveRadiusAttrib = 0xB6219B0B;
constexpr uint32_t kThrowHoldTimeAttrib = 0x58C9D3B9;
constexpr uint32_t kThrowCarryKpAttrib = 0xFC71BDF2;
constexpr uint32_t kThrowCarryKdAttrib = 0x6E4BAD8E;
constexpr uint32_t kThrowLightestAttrib = 0xB46E40C1;      // int weight classes of what it may throw
constexpr uint32_t kThrowHeaviestAttrib = 0xB562DA75;
constexpr uint32_t kThrowAbilityNameAttrib = 0xF4FD52BE;   // the throw ability: a group's name and entry
constexpr uint32_t kThrowAbilityEntryAttrib = 0x7DABF092;
constexpr uint32_t kThrowReleaseCue = 0x2F8210B1;
constexpr float kThrowStateSeconds = 6.0f;
constexpr uint32_t kZeroGGainAttrib = 0xF06C541A;
constexpr uint32_t kZeroGCueAttrib = 0x35BA40C0;
constexpr uint32_t kZeroGChargeMinAttrib = 0xD8818A11, kZeroGChargeMaxAttrib = 0x48F29AFB;
constexpr uint32_t kZeroGImpactEffectAttrib = 0x8CA87D59;
constexpr uint32_t kZeroGRangeAttrib = 0xD76A7BE1;
constexpr float kZeroGWedgedSeconds = 2.0f;
constexpr float kZeroGWedgedMove = 0.1f;

class AIBehaviorThrowObject : public AIBehaviorBase {
public:
    enum State : int { kPick = 0, kLift = 1, kCarry = 2, kThrow = 3, kThrown = 4, kFinished = 5 };

    AIBehaviorThrowObject(AIComp& ai, const char* name);
    void Activate() override;
    void Deactivate() override;
    float GetBehaviorFrequency() override { return 0.0f; }
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override { return IsTargetAttackable() && state != kFinished; }
    void Think() override;
    int GetFocusObjects(RenID* out, int max) override;

    bool SteerObject();   // one carry step; true once the object is at the carry point
    bool IsFacingRen(RenID ren) const;
    float TimeInState() const;
    void SetState(int next);

    VintraMath::Vec4 holdOffset;
    int state = kFinished;
    GameTimer stateTimer;
    float arrivalDelay = -1.0f;
    float arriveRadius = 0.0f;
    float holdTime = 0.0f;
    RenID object = 0;
    bool waitingForRelease = false;
    VintraMath::PIDControllerVec3 carry;
};

class AIBehaviorZeroG : public AIBehaviorBase {
public:
    enum State : int { kApproach = 0, kFloat = 1, kCharge = 2, kThrow = 3, kThrown = 4 };

    AIBehaviorZeroG(AIComp& ai, const char* name);
    void Activate() override;
    void Deactivate() override;
    bool AllowReactivation() override { return false; }
    float GetBehaviorFrequency() override { return 0.0f; }
    bool HandleEvent(uint32_t eventCrc) override;
    int CanActivate(const AbilityAssetKey& ability, AIBehaviorData* data) override;
    bool Validate() override;
    void Think() override;
    bool OnEventCue(uint32_t cueCrc, uint32_t chore) override;
    bool ShouldAimAtAbilityFuncTarget() override { return state == kApproach || state == kFloat; }

    void DropObject();
    void SetState(int next);
    bool MoveOrAim();   // true when it moved or turned
    void StartFloat();
    void UpdateFloat();
    void UpdateCharge();
    void ThrowHeldObject();
    bool HoldPoint(VintraMath::Vec4& out) const;   // false without a live attach point
    bool InHitReaction() const;

    VintraMath::VurorControlerVec3 floatController;
    VintraMath::Vec4 lastPosition;
    float lastPositionTime = 0.0f;
    RenID object = 0;
    int state = kApproach;
    GameTimer stateTimer;
    GameTimer chargeTimer;
};

} // namespace Morvek

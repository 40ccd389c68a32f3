// The movement orders: to a point (plain, firing, or until a target shows),
// to the escorted character, to a distance from the target, to a site,
// along a patrol, wandering about, and acting at a scripted location.
// Scripts and the brain's movement picks start them most often.
#pragma once

#include "game/ai/AIBehavior.h"

namespace Morvek {

constexpr uint32_t kTargetAcquiredEvent = 0x1CD27214;   // the script brain's success of a move order
constexpr uint32_t kMoveToSiteFailedEvent = 0xEC7D17F0;  // "BehaviorMoveToSite_Failed"
constexpr uint32_t kSiteArriveRadiusAttrib = 0x55B3C755;
constexpr uint32_t kSiteTurnToFacingAttrib = 0xA3C4C141;
constexpr uint32_t kSiteFaceWhileMovingAttrib = 0x5AD46BB6;
constexpr uint32_t kWanderDistanceAttrib = 0x853B3DBA;
constexpr uint32_t kWanderSpreadAttrib = 0x68F6C3D1;
constexpr uint32_t kCritterWalkBaseAttrib = 0xDCC8D296;
constexpr uint32_t kCritterWalkSpreadAttrib = 0x491800D2;
constexpr uint32_t kCritterPauseBaseAttrib = 0x8B903BFA;
constexpr uint32_t kCritterPauseSpreadAttrib = 0x518CF143;

class AIBehaviorMovePosition : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    bool Validate() override;   // while the mover moves
};

// Toward the scripted move target, attacking on the way when it can.
class AIBehaviorMovePositionFiring : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    bool Validate() override;
    void Think() override;
};

class AIBehaviorMovePositionUntilTargetAcquired : public AIBehaviorMovePositionFiring {
public:
    using AIBehaviorMovePositionFiring::AIBehaviorMovePositionFiring;
    void Think() override;
};

class AIBehaviorMoveToEscortee : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    bool Validate() override;
};

class AIBehaviorMoveToRange : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    bool Validate() override;
    void Think() override;

    float range = 5.0f;
    RenID fallback = 0;   // walked to while the target is not seen
};

class AIBehaviorMoveToSite : public AIBehaviorBase {
public:
    enum Progress : uint32_t { kTurnOnArrival = 0x1, kStarted = 0x2, kTurning = 0x4, kFinished = 0x8, kRetried = 0x10 };

    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override { return !(progress & kFinished); }
    void Think() override;

    VintraMath::Vec4 siteFacing;
    RenID site = 0;
    float arriveRadius = -1.0f;
    uint32_t progress = 0;

private:
    void RequestMove();
    void Fail();
    void Arrive();
};

// The mover's patrol request has no effect: the AI does not move.
class AIBehaviorPatrol : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Think() override;

    RenID patrol = 0;
    int started = 0;
};

class AIBehaviorWander : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    bool Validate() override;

    GameTimer countdown;
    float wanderTime = 3.0f;
};

// Small creatures alternate walking and pausing.
class AIBehaviorWanderCritter : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override { return true; }
    void Think() override;
    // base + spread × r, r in [-1, 1): never longer than base + spread.
    static float PhaseLength(float base, float spread, float r) { return base + spread * r; }

    GameTimer phase;
    bool walkNext = true;
};

// Walks to the navigation point of the script brain's destination and, once
// within 0.5 of it, executes the current ability there on every think.
class AIBehaviorActionAtLocation : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    bool Validate() override;   // while it has a current ability
    void Think() override;
};

} // namespace Morvek

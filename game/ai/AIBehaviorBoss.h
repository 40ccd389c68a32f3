// The boss set pieces driven by the move set: the vazid dash (a paid
// wind-up, then a straight or homing rush that hits what it sweeps and stops
// at walls), the vazid reaction (back off and face for a while), the dash
// lightning (short dashes in random directions, each ending in a zap) and the
// impressive moves (special projectiles, or lifting the target on a bone and
// pushing it away).
#pragma once

#include "game/ai/AIBehavior.h"
#include "game/camera/GameTimer.h"

namespace Morvek {

// Ability attributes of the vazid dash and reaction.
constexpr uint32_t kVurorDashProbeOffsetAttrib = 0xBA2AD578;   // vector: probe start from the owner
constexpr uint32_t kVurorDashSpeedAttrib = 0x43583478;
constexpr uint32_t kVurorDashDurationAttrib = 0x26AE1494;
constexpr uint32_t kVurorDashImpactRadiusAttrib = 0x84B12DEA;
constexpr uint32_t kVurorDashImpactForceAttrib = 0xA58E2E9D;
constexpr uint32_t kVurorDashConeAngleAttrib = 0x16C1656B;    // degrees
constexpr uint32_t kVurorDashStopDistanceAttrib = 0x4B624D47;
constexpr uint32_t kVurorDashHomingAttrib = 0x18703A12;
constexpr uint32_t kVurorDashAimAtStartAttrib = 0xE669CB21;
constexpr uint32_t kVurorCostAttrib = 0x451CBC34;
constexpr uint32_t kVurorCostRefuseEmptyAttrib = 0xF106EC5C;
constexpr uint32_t kVurorDashTargetEffectAttrib = 0x82B04114;
constexpr uint32_t kVurorDashProbeLengthRenAttrib = 0x50E05FA3;   // Ren float
constexpr uint32_t kVurorReactionMaxAttrib = 0x83FC3277;
constexpr uint32_t kVurorReactionMinAttrib = 0xBFF10D2E;
constexpr uint32_t kBossIgnoredEventA = 0x0C93ED4A;
constexpr uint32_t kBossIgnoredEventB = 0x21B98AF2;
constexpr uint32_t kBossChoreFinishedEvent = 0x69F2E0A2;
constexpr float kVurorDashTimeOut = 15.0f;
constexpr float kVurorDashRehitSeconds = 1.5f;
constexpr float kVurorDashBlockedSeconds = 0.5f;
constexpr uint32_t kVurorDashCastFilter = 0x11BF;

// Ability attributes of the dash lightning and the impressive moves.
constexpr uint32_t kImpressiveModeAttrib = 0x976F8203;        // int 1..6
constexpr uint32_t kImpressiveHoldBoneAttrib = 0x862BFA80;    // string
constexpr uint32_t kImpressiveAttachmentAttrib = 0xA34832C5;  // string: the named attachment
constexpr uint32_t kImpressiveSecondLaunchAttrib = 0xEAA0ED2C;
constexpr uint32_t kImpressiveSpikeBackAttrib = 0x384093F6;   // mode 3: from the target towards the boss
constexpr uint32_t kImpressiveSpikeSideAttrib = 0xD782F8C8;   // mode 3: either side of that point

class AIBehaviorVurorDash : public AIBehaviorBase {
public:
    enum State : int { kPreparing = 0, kWindingUp = 1, kDashing = 2, kRecovering = 3, kFinished = 4 };
    static constexpr int kMaxHits = 10;
    struct HitEntry {
        RenID ren = 0;
        GameTimer timer;
    };

    AIBehaviorVurorDash(AIComp& ai, const char* name);
    void Activate() override;
    void Deactivate() override;
    float GetBehaviorFrequency() override { return 0.0f; }
    bool HandleEvent(uint32_t eventCrc) override { return HandleEventData(eventCrc, nullptr); }
    bool HandleEventData(uint32_t eventCrc, const void* data) override;
    bool IsBlockingBrain() override { return true; }
    bool Validate() override { return IsTargetAttackable() && state != kFinished; }
    void Think() override;
    bool OnEventCue(uint32_t cueCrc, uint32_t chore) override;

    void Aim();
    void StraightProbe();
    void StartDash();
    bool CheckForWallHit();
    void CheckForImpacts();

    VintraMath::Vec4 probeStart, probeEnd;
    VintraMath::Vec4 direction{0, 0, 1, 0};
    VintraMath::Vec4 probeOffset;
    HitEntry hits[kMaxHits];
    int hitCount = 0;
    float speed = 0.0f;
    float duration = 0.0f;
    float impactRadius = 0.0f;
    float impactForce = 0.0f;
    float coneAngle = 0.0f;
    float stopDistanceSq = 16.0f;
    float probeLength = 0.0f;
    bool homing = false;
    bool aimAtDashStart = false;
    bool targetHit = false;
    bool dashCueReceived = false;
    GameTimer phaseTimer;
    float blockedTime = 0.0f;
    bool blockedThisUpdate = false;
    int state = kWindingUp;
    RenID dashTarget = 0;
};

class AIBehaviorVurorReaction : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    bool IsBlockingBrain() override { return true; }
    bool Validate() override { return !reactionTimer.IsDone(gEngineGameTime); }
    void Think() override;
    void GetRange(float& speed, uint32_t& flags) override;

    GameTimer reactionTimer;
};

class AIBehaviorOverlordDashLightning : public AIBehaviorBase {
public:
    enum State : int { kStarting = 0, kDashing = 1, kZapping = 4, kFinished = 5 };

    using AIBehaviorBase::AIBehaviorBase;
    void RefreshBehaviorData() override;
    void Activate() override;
    void Deactivate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override { return IsTargetAttackable() && state != kFinished; }
    bool OnEventCue(uint32_t cueCrc, uint32_t chore) override;
    bool GetDashDest(VintraMath::Vec4& out) override;

    void StartDashLeg();
    void LowerDirectionSignals();

    VintraMath::Vec4 dashDestination;
    int state = kStarting;
    int zapCount = 0;
};

class AIBehaviorOvvraNurrim : public AIBehaviorBase {
public:
    enum Phase : int { kStart = 0, kStartPickup = 1, kPickup = 2, kPush = 3, kFinishDelay = 4 };

    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    float GetBehaviorFrequency() override { return 0.0f; }
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override { return !finished; }
    void Think() override;

    void Launch();
    static const char* PhaseName(int phase);

    bool finished = false;
    int mode = 0;
    bool launchPending = false;
    int phase = kStart;
    uint32_t holdBone = 0;
    bool inputPushed = false;   // mode 6 took the player's input: the deactivation gives it back
};

// The target follows the bone: its velocity becomes (bone − target) / frame time.
void AISetVelocityFromBone(RenID owner, uint32_t boneCrc, RenID target);

} // namespace Morvek

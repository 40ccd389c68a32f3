// The evasion behaviours: stepping or dashing out of a line of threat (or to
// a scripted point), a directional melee dodge whose dash the move set drives
// to the destination given here, and jumps away from or closer to the target,
// the latter limited by a list of recent jump spots every AI shares. The
// direction sector and the dash destination are shared with the boss
// behaviours.
#pragma once

#include "game/ai/AIBehavior.h"

#include "JovTech/Core/LibJOV/vectorAligned.h"

namespace Morvek {

// The ability attributes the dodges read.
constexpr uint32_t kDodgeForwardSignalAttrib = 0x0CD72ABE;    // int in-signal of sector 1
constexpr uint32_t kDodgeBackwardSignalAttrib = 0x3025ED06;   // sector 2
constexpr uint32_t kDodgeNegativeSideSignalAttrib = 0xAB2CD3E0;   // sector 3
constexpr uint32_t kDodgePositiveSideSignalAttrib = 0x339399BE;   // sector 4
constexpr uint32_t kDodgeDashModeAttrib = 0x71214D8D;         // bool: dash physically
constexpr uint32_t kDodgeDashSpeedAttrib = 0x57453275;        // float units per second
constexpr uint32_t kDodgeMaxDistanceAttrib = 0x06A74CB2;      // float
constexpr uint32_t kDodgeMinDistanceAttrib = 0xE0C7E353;      // float
constexpr uint32_t kJumpCloserBlockerLimitAttrib = 0x79E8F9B0;   // int: blockers tolerated around the AI
constexpr uint32_t kJumpCloserBlockerRadiusAttrib = 0xB3A0F558;  // float
constexpr uint32_t kJumpCloserBlockerSecondsAttrib = 0x70A3E069; // float
constexpr uint32_t kJumpCloserBaseAttrib = 0x80A20002;        // float: the jump distance
constexpr uint32_t kJumpCloserSpreadAttrib = 0x1EF77E4E;      // float: ± this much
constexpr uint32_t kAIForceBlockFinishedEvent = 0x6236A550;
constexpr uint32_t kAIChoreFinishedEvent = 0x69F2E0A2;
constexpr uint32_t kAIInvulnerableDodge = 0x1;                // the invulnerability reason bit of both dodges
constexpr float kDodgeLineLength = 20.0f;                     // the target's line of sight
constexpr float kDodgeArrivalRadius = 2.0f;
constexpr int kJumpCloserMaxBlockers = 10;                    // beyond this the earliest-expiring goes

// 1 forward, 2 backward, 3 towards the owner's negative side axis, 4 towards
// its positive side axis. The side test comes first, so an exact diagonal
// counts as a side move.
int AIDirectionSector(const VintraMath::Vec4& direction, RenID owner);
// The owner's position + direction × distance, walked back along a short
// path towards it to the last point still within 15° of the direction.
// False (nothing changed) without a path; with one, the direction becomes
// the unit vector to the destination.
bool AIDashDestination(VintraMath::Vec4& direction, RenID owner, float distance, VintraMath::Vec4& destination);

class AIBehaviorDodge : public AIBehaviorBase {
public:
    AIBehaviorDodge(AIComp& ai, const char* name);
    void Activate() override;
    void Deactivate() override;
    float GetBehaviorFrequency() override { return 0.0f; }
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override;
    void Think() override;

    void LineDodge();    // out of the segment from lineStart to lineEnd by the clearance
    void PointDodge();   // towards lineStart, at most the clearance
    void StartMove(const VintraMath::Vec4& destination);
    void ReadSignals();

    VintraMath::Vec4 lineStart, lineEnd, destination, destinationOffset;
    int signals[4] = {};   // forward, backward, positive side, negative side
    bool noDirectionSignals = true;
    float clearance = 0.0f;
    float arrivalRadius = kDodgeArrivalRadius;
    bool ended = false;
    bool animationStarted = false;
    bool animationFinished = false;
    bool resumePending = false;   // the last run stopped during a non-dash animation
    bool dashMode = false;
    int dashState = 0;            // 0 wind-up, 1 dashing, 2 over
    VintraMath::Vec4 dashVelocity;
    float dashSeconds = 0.0f;     // distance / speed
    float dashEndTime = 0.0f;
};

class AIBehaviorMeleeDodge : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    bool IsBlockingBrain() override { return true; }
    bool Validate() override;
    bool GetDashDest(VintraMath::Vec4& out) override;

    int signals[4] = {};
    bool ended = false;
    bool animationStarted = false;
    bool animationFinished = false;
    int state = 0;
    VintraMath::Vec4 dodgeDirection;
    VintraMath::Vec4 dashDestination;
};

class AIBehaviorJumpAway : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override { jumpRequested = false; }
    bool IsBlockingBrain() override { return Validate(); }
    bool Validate() override;
    void Think() override;

    bool jumpRequested = false;
};

class AIBehaviorJumpCloser : public AIBehaviorBase {
public:
    struct alignas(16) JumpBlocker {
        VintraMath::Vec4 position;
        float radius = 0.0f;
        float expiry = 0.0f;
    };
    using Blockers = jov::vectorAligned<JumpBlocker>;
    static Blockers& SharedBlockers();   // every JumpCloser of every AI, for the whole run

    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override { state = 0; }
    bool IsBlockingBrain() override { return Validate(); }
    bool Validate() override;   // the first one admits the jump, or refuses it
    void Think() override;

    int state = 0;   // 0 not yet admitted, 1 admitted, 2 jump requested
};

} // namespace Morvek

// The everyday behaviours: standing idle (and walking back to the tether),
// chasing, circling and backing off in combat, facing a target, a direction
// or a point, fleeing, investigating a disturbance and stepping aside.
#pragma once

#include "game/ai/AIBehavior.h"

namespace Morvek {

constexpr int kVoiceInvestigateMove = 32, kVoiceInvestigateSearch = 33;
constexpr float kMakeWayValidSeconds = 0.75f;

class AIBehaviorIdle : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    void Think() override;

    bool returningToTether = false;
};

// Idle that raises its move-set signal at once.
class AIBehaviorIdleAndSignalMoveset : public AIBehaviorIdle {
public:
    using AIBehaviorIdle::AIBehaviorIdle;
    void Activate() override;
};

class AIBehaviorChase : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Think() override;
};

class AIBehaviorCombatMovement : public AIBehaviorBase {
public:
    AIBehaviorCombatMovement(AIComp& ai, const char* name);
    void Activate() override;
    float GetBehaviorFrequency() override { return 0.0f; }
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override;
    void Think() override;
    void PickBackOffDistance();   // between 1.1 × minimum and 0.9 × maximum

    float minimumRange = 0.5f;
    float maximumRange = 5.0f;
    float backOffDistance = 3.0f;
    int state = 0;   // 0 choose, 1 circling, 2 start backing off, 3 backing off
    bool orbitSide = false;
};

class AIBehaviorFaceTarget : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    bool Validate() override { return LiveTarget() != 0 && !IsFacingCurrentTarget(); }
    void Think() override { FaceCurrentTarget(); }
};

class AIBehaviorFaceDirection : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    bool Validate() override;   // reaching the facing reports it and ends the behaviour
    void Think() override;

    VintraMath::Vec4 facingDirection{1.0f, 0.0f, 0.0f, 0.0f};
};

class AIBehaviorFleeTarget : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    bool Validate() override;
    void Think() override;

    float fleeDistance = 0.0f;   // 0: for as long as the target lives
    bool quiet = false;
};

class AIBehaviorFleePosition : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Think() override;
};

class AIBehaviorInvestigate : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    int CanActivate(const AbilityAssetKey& ability, AIBehaviorData* data) override;
    bool Validate() override { return true; }
    void Think() override;

    VintraMath::Vec4 investigatePoint;
    RenID source = 0;
};

// Steps out of another character's way.
class AIBehaviorGetOutOfZizAra : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void SetRenToAvoid(RenID ren) { renToAvoid = ren; }
    void Activate() override;
    bool Validate() override;

    RenID renToAvoid = 0;
};

} // namespace Morvek

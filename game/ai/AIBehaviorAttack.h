// The attack behaviours: they bring the AI into position for its current
// ability, raise the ability's move-set signal when the attack may start
// (the move set plays the ability on it), chain the abilities of a combo and
// hand control back to the brain once the attack is over.
#pragma once

#include "game/ai/AIBehavior.h"

namespace Morvek {

constexpr uint32_t kAttackGoCue = 0x2F8210B1;              // the move set's go cue: the combo's next step
constexpr uint32_t kAttackOverlayDoneEvent = 0x69F2E0A2;   // the attack's animation completed
constexpr uint32_t kAttackLostSightSecondsAttrib = 0x0FCAE43E;
constexpr uint32_t kAttackOnlyVisibleAttrib = 0x209912B7;
constexpr uint32_t kAttackResumeMarginAttrib = 0x52B114CC;
constexpr uint32_t kAttackFleeDistanceAttrib = 0x7B5B1A0A;
constexpr uint32_t kAttackBackOffWaitLowAttrib = 0xD53A1D3D;
constexpr uint32_t kAttackBackOffWaitHighAttrib = 0x0E854EDA;
constexpr uint32_t kAttackBackOffExtraAttrib = 0x2D38AFC6;
constexpr uint32_t kChannelHighAttrib = 0x672C8C0A;
constexpr uint32_t kChannelLowAttrib = 0x814C23EB;
constexpr uint32_t kTurretOperatorInterrupt = 0x9525A5DB;
constexpr int kVoiceShootAtLastKnownPosition = 40;
constexpr int kVoiceTargetInaccessible = 31;
constexpr int kMaxComboSteps = 16;   // a longer chain of linked abilities is cut here

class AIBehaviorAttack : public AIBehaviorBase {
public:
    AIBehaviorAttack(AIComp& ai, const char* name);
    ~AIBehaviorAttack() override;

    void Activate() override;
    void Deactivate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    bool IsExecutingCombo() override;
    int CanActivate(const AbilityAssetKey& ability, AIBehaviorData* data) override;
    bool Validate() override { return IsTargetAttackable(); }
    void Think() override;
    bool OnEventCue(uint32_t cueCrc, uint32_t chore) override;
    bool IsTargetInAbilityRange() override;
    void SetAbilityMoveSetFlags(const AbilityAssetKey& ability) override;

    void ReleaseCoverPoint();
    int ResetApproach();
    // The chain of linked abilities from this one; an ability met again ends it.
    void CountCombo(const AbilityAssetKey& ability);
    void ContinueCombo();
    int MovementStep(uint32_t reasons);   // 0 in position, 1 cannot reach, 2 moving
    void MoveToPlayerCoverPoint(float range);

    int comboLength = 0;
    AbilityAssetKey comboNext;
    bool attackStarted = false;
    bool comboDone = false;
    bool holdPosition = false;
    int backOffState = 0;                  // 0 idle, 1 backing away quietly, 2 fleeing
    AbilityAssetKey backOffAbility;
    GameTimer backOffWaitTimer;
    GameTimer backOffEndTimer;
    float resumeMargin = 0.0f;
    float fleeDistance = 0.0f;
    GameTimer pauseTimer;                  // while it runs the back-off is cancelled
    bool targetInaccessible = false;
    int coverState = 0;                    // 0 none, 1 walking to the cover point, 2 arrived
    RenID coverPoint = 0;

private:
    int BackOff();
    AbilityAssetKey comboChain[kMaxComboSteps];
    int comboStep = 0;                     // the chain's step the combo stands at
};

class AIBehaviorHoldAndAttack : public AIBehaviorAttack {
public:
    AIBehaviorHoldAndAttack(AIComp& ai, const char* name) : AIBehaviorAttack(ai, name) { holdPosition = true; }
};

// Attacks from where it stands; also the gunner of a turret it operates.
class AIBehaviorAttackNoMove : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override;
    void Think() override;
    bool IsOperatingTurret() const;
};

// Approaches, channels the ability for a random time, then stays vulnerable a while.
class AIBehaviorAttackChanneling : public AIBehaviorBase {
public:
    AIBehaviorAttackChanneling(AIComp& ai, const char* name);
    void Activate() override;
    void Deactivate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override;
    void Think() override;
    void StartVulnerablePhase();

    GameTimer phaseTimer;
    bool channeling = false;
    bool vulnerable = false;
    bool finished = false;
};

} // namespace Morvek

// Morvek::AIScriptOperations: the one handler of what scripts order and ask
// of AI brains (SetAIScriptHandler, installed with the AI services). It
// answers from the real brain, behaviour controller and perception: the
// orders hand the script brain a scripted behaviour, the queue entries
// reach the boss brain.
#pragma once

#include "game/ai/AIScript.h"

namespace Morvek {

class AIScriptOperations : public AIScriptHandler {
public:
    // The script brain takes the move on its next think: 22 firing, else 24 until a target shows, else 9.
    bool MakeMoveTo(RenID ai, const VintraMath::Vec4& position, bool firing, bool untilTargetAcquired, bool walking,
                    const char*) override;
    bool MakeJumpTo(RenID ai, const VintraMath::Vec4& position) override;
    bool HoldPosition(RenID ai, float breakout, const char*) override;   // the target is left as it is
    bool HoldAndAttack(RenID ai, RenID target, float breakout, const char*) override;
    // The first ability of its mind state's list that takes cover (or ambushes), at an available cover point.
    bool UseCover(RenID ai, RenID cover, float breakout, bool ambush, const char*) override;
    bool FaceTarget(RenID ai, RenID target, const char*) override;
    bool FaceDirection(RenID ai, const VintraMath::Vec4& direction, const char*) override;
    // Unlocks, passes through no target to the new one (both attacker notices go out) and locks it.
    bool AttackTarget(RenID ai, RenID target, const char*) override;
    bool Idle(RenID ai, const char*) override;
    bool TargetPractice(RenID ai, const AbilityAssetKey& ability, uint32_t weaponName, const char*) override;
    bool RestoreAI(RenID ai) override;
    void MakeAware(RenID ai, RenID of) override;

    void SwitchBrain(RenID ai, int kind) override;
    void RestoreOriginalBrain(RenID ai) override;
    void Escort(RenID ai, RenID escortee, const AIEscortParams& params) override;
    void Agitate(RenID ai, RenID agitator, const VintraMath::Vec4& position) override;
    void Interrupt(RenID ai) override;
    bool IsBrainReady(RenID ai, int priority) override;
    bool IsPlayingUninterruptibleAnimation(RenID ai) override;
    bool IsImpaired(RenID ai) override;

    bool CanExecuteAbility(RenID ai, RenID target, const AbilityAssetKey& ability, uint32_t reasonMask) override;
    bool ApplySimplePick(RenID ai, const AbilityAssetKey& ability, uint32_t weaponCrc) override;
    bool IsAbilityPossible(RenID ai, const AbilityAssetKey& ability) override;
    RenID FindObjectToThrow(RenID ai) override;   // medium to heavy, 1 to 26 away, 90 degrees either way

    // The boss brain's queue; false, -2 or nothing without a boss brain.
    bool QueueAbility(RenID ai, AIQueueOp op, const AIAbilityRequest& request) override;
    int EvaluateProbabilityQueue(RenID ai) override;
    void SetQueueName(RenID ai, const char* name) override;
    void SetLastAbilityScaleFactor(RenID ai, float factor) override;
    void SetAbilityTimeLimit(RenID ai, float end, float start, float) override;   // the boss brain's step timer

    // The script brain plays the chore block once the move set shows kOut_ScriptAnimation.
    bool StartScriptedAnimation(RenID ai, uint32_t chore, uint32_t block, bool autoReset, const char*) override;
    void SetDriverAnimation(RenID, bool) override {}
    void LockTarget(RenID ai, RenID target) override;
    bool IsBlockableAttackIncoming(RenID ai) override;   // player 0's attack on it is seen
    void BreakGrip(RenID ai) override;
    void FlushDead(RenID) override {}
    void SetInvincible(RenID ai, bool on, uint32_t reasonCrc) override;   // the script's reason bit
    void ChangeLocomotionContext(RenID, uint32_t) override {}
};

AIScriptOperations& GetAIScriptOperations();   // the process-wide handler

} // namespace Morvek

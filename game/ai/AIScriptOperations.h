// Morvek::AIScriptOperations: the one handler of what scripts order and ask
// of AI brains (SetAIScriptHandler, installed with the AI services). It
// answers the brain and ability entries from the real brain, behaviour
// controller and perception; the movement, cover, animation, queue and
// combat entries keep the failing and neutral answers of an AI that does
// nothing asked, until the component operations and scripted brains
// answer them.
#pragma once

#include "game/ai/AIScript.h"

namespace Morvek {

class AIScriptOperations : public AIScriptHandler {
public:
    bool MakeMoveTo(RenID, const VintraMath::Vec4&, bool, bool, bool, const char*) override { return false; }
    bool MakeJumpTo(RenID ai, const VintraMath::Vec4& position) override;
    bool HoldPosition(RenID, float, const char*) override { return false; }
    bool HoldAndAttack(RenID, RenID, float, const char*) override { return false; }
    // The first ability of its mind state's list that takes cover (or ambushes), at an available cover point.
    bool UseCover(RenID ai, RenID cover, float breakout, bool ambush, const char*) override;
    bool FaceTarget(RenID, RenID, const char*) override { return false; }
    bool FaceDirection(RenID, const VintraMath::Vec4&, const char*) override { return false; }
    bool AttackTarget(RenID, RenID, const char*) override { return false; }
    bool Idle(RenID, const char*) override { return false; }
    bool TargetPractice(RenID, const AbilityAssetKey&, RenID, const char*) override { return false; }
    bool RestoreAI(RenID) override { return false; }
    void MakeAware(RenID ai, RenID of) override;

    void SwitchBrain(RenID ai, int kind) override;
    void RestoreOriginalBrain(RenID ai) override;
    void Escort(RenID, RenID, const AIEscortParams&) override {}
    void Agitate(RenID ai, RenID agitator, const VintraMath::Vec4& position) override;
    void Interrupt(RenID ai) override;
    bool IsBrainReady(RenID ai, int priority) override;
    bool IsPlayingUninterruptibleAnimation(RenID ai) override;
    bool IsImpaired(RenID ai) override;

    bool CanExecuteAbility(RenID ai, RenID target, const AbilityAssetKey& ability, uint32_t reasonMask) override;
    bool ApplySimplePick(RenID ai, const AbilityAssetKey& ability, uint32_t weaponCrc) override;
    bool IsAbilityPossible(RenID ai, const AbilityAssetKey& ability) override;
    RenID FindObjectToThrow(RenID ai) override;   // medium to heavy, 1 to 26 away, 90 degrees either way

    bool QueueAbility(RenID, AIQueueOp, const AIAbilityRequest&) override { return false; }
    int EvaluateProbabilityQueue(RenID) override { return -1; }
    void SetQueueName(RenID, const char*) override {}
    void SetLastAbilityScaleFactor(RenID, float) override {}
    void SetAbilityTimeLimit(RenID, float, float, float) override {}

    bool StartScriptedAnimation(RenID, uint32_t, uint32_t, bool, const char*) override { return false; }
    void SetDriverAnimation(RenID, bool) override {}
    void LockTarget(RenID ai, RenID target) override;
    bool IsBlockableAttackIncoming(RenID) override { return false; }
    void BreakGrip(RenID ai) override;
    void FlushDead(RenID) override {}
    void SetInvincible(RenID ai, bool on, uint32_t reasonCrc) override;   // the script's reason bit
    void ChangeLocomotionContext(RenID, uint32_t) override {}
};

AIScriptOperations& GetAIScriptOperations();   // the process-wide handler

} // namespace Morvek

#include "game/ai/AIScriptOperations.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/powers/AbilityExecution.h"

namespace Morvek {

namespace {

AIComp* OperatedAI(RenID ren)
{
    return ren != 0 && RenIsValid(ren) && gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
}

AIBrain* OperatedBrain(RenID ren)
{
    AIComp* ai = OperatedAI(ren);
    return ai ? ai->brain : nullptr;
}

} // namespace

AIScriptOperations& GetAIScriptOperations()
{
    static AIScriptOperations operations;
    return operations;
}

void AIScriptOperations::MakeAware(RenID ren, RenID of)
{
    AIComp* ai = OperatedAI(ren);
    if (ai && of != 0 && RenIsValid(of))
        ai->perception.Alert(*ai, of);
}

void AIScriptOperations::SwitchBrain(RenID ren, int kind)
{
    if (AIBrain* brain = OperatedBrain(ren))
        brain->SetBrainType(kind);
}

void AIScriptOperations::RestoreOriginalBrain(RenID ren)
{
    if (AIBrain* brain = OperatedBrain(ren))
        brain->RestoreOriginalBrain();
}

void AIScriptOperations::Agitate(RenID ren, RenID agitator, const VintraMath::Vec4& position)
{
    if (AIBrain* brain = OperatedBrain(ren))
        brain->Agitate(agitator, position);
}

void AIScriptOperations::Interrupt(RenID ren)
{
    if (AIBrain* brain = OperatedBrain(ren))
        brain->InterruptBrain();
}

bool AIScriptOperations::IsBrainReady(RenID ren, int priority)
{
    AIBrain* brain = OperatedBrain(ren);
    return brain && brain->CanInterruptBehavior(priority);
}

bool AIScriptOperations::IsPlayingUninterruptibleAnimation(RenID ren)
{
    AIBrain* brain = OperatedBrain(ren);
    return brain && brain->IsBrainBlockedByAnimation();
}

bool AIScriptOperations::IsImpaired(RenID ren)
{
    AIBrain* brain = OperatedBrain(ren);
    if (!brain)
        return false;
    const bool byAnimation = brain->IsBrainBlockedByAnimation();
    const bool behaviorBlocked = brain->IsBehaviorBlocked();
    return byAnimation || behaviorBlocked;
}

bool AIScriptOperations::CanExecuteAbility(RenID ren, RenID target, const AbilityAssetKey& ability, uint32_t reasonMask)
{
    AIComp* ai = OperatedAI(ren);
    if (!ai || ability.IsEmpty())
        return false;
    uint32_t reasons = reasonMask;
    return Morvek::CanExecuteAbility(ren, target, ability, &reasons, ai->perception.IsTargetVisible(), nullptr, nullptr);
}

bool AIScriptOperations::ApplySimplePick(RenID ren, const AbilityAssetKey& ability, uint32_t)
{
    AIBrain* brain = OperatedBrain(ren);
    if (!brain || ability.IsEmpty())
        return false;
    brain->ApplyAbility(ability, true, kAIBrainPickPriority, nullptr);
    return true;
}

void AIScriptOperations::LockTarget(RenID ren, RenID target)
{
    AIComp* ai = OperatedAI(ren);
    if (!ai)
        return;
    if (target == 0) {
        ai->perception.UnlockTarget(Now());
        return;
    }
    if (!RenIsValid(target))
        return;
    ai->perception.SetTarget(*ai, 0);
    ai->perception.SetTarget(*ai, target);
    ai->perception.LockTarget();
}

bool AIScriptOperations::MakeJumpTo(RenID ren, const VintraMath::Vec4& position)
{
    AIComp* ai = OperatedAI(ren);
    return ai && ai->MakeJumpTo(position);
}

bool AIScriptOperations::UseCover(RenID ren, RenID cover, float breakout, bool ambush, const char*)
{
    AIComp* ai = OperatedAI(ren);
    return ai && ai->RequestCoverBehavior(cover, breakout, ambush ? eBehaviorAmbush : eBehaviorUseCover);
}

bool AIScriptOperations::IsAbilityPossible(RenID ren, const AbilityAssetKey& ability)
{
    return OperatedAI(ren) && AIConfirmAbilityPossible(ren, ability);
}

RenID AIScriptOperations::FindObjectToThrow(RenID ren)
{
    const AIComp* ai = OperatedAI(ren);
    return ai ? ai->FindObjectToThrow(3, 4, 1.0f, 26.0f, 1.5707964f, 1.5707964f) : 0;
}

void AIScriptOperations::BreakGrip(RenID ren)
{
    if (AIComp* ai = OperatedAI(ren))
        ai->VurorBreakGrip();
}

void AIScriptOperations::SetInvincible(RenID ren, bool on, uint32_t reasonCrc)
{
    if (AIComp* ai = OperatedAI(ren))
        ai->SetInvulnerable(kAIInvulnerableScript, on, reasonCrc);
}

} // namespace Morvek

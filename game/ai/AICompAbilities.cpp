// An AI's abilities: the answers its abilities' checks read, the ability it
// is asked for and the one it runs, and the objects AIs hold in zero gravity
// or have just dropped, which no other AI takes up.
#include "game/ai/AIComp.h"

#include "game/ai/AIBehaviorCover.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AILookups.h"
#include "game/ai/AIManager.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/ActionAIJump.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/AIAbilitiesSchema.h"

#include "engine/entity/RenAttribs.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>

namespace Morvek {

using VintraMath::Vec4;

bool AIComp::AddZeroGHolder(RenID holder, RenID object)
{
    if (!gpAIManager)
        return false;
    for (AIManager::HeldObject& h : gpAIManager->heldObjects) {
        if (h.object == 0) {
            h = {holder, object};
            return true;
        }
    }
    return false;
}

void AIComp::RemoveZeroGHolder(RenID object)
{
    if (!gpAIManager || object == 0)
        return;
    for (AIManager::HeldObject& h : gpAIManager->heldObjects) {
        if (h.object == object) {
            h = {};
            return;
        }
    }
}

bool AIComp::IsZeroGHeldByOther(RenID holder, RenID object)
{
    if (!gpAIManager || holder == 0 || object == 0)
        return false;
    return std::any_of(std::begin(gpAIManager->heldObjects), std::end(gpAIManager->heldObjects),
                       [&](const AIManager::HeldObject& h) { return h.object == object && h.holder != holder; });
}

RenID AIComp::GetZeroGHolder(RenID object)
{
    if (!gpAIManager || object == 0)
        return 0;
    for (const AIManager::HeldObject& h : gpAIManager->heldObjects) {
        if (h.object == object)
            return h.holder;
    }
    return 0;
}

bool AIComp::MarkDropped(RenID object)
{
    if (!gpAIManager)
        return false;
    const float now = Now();
    for (AIManager::DroppedObject& d : gpAIManager->droppedObjects) {
        if (d.object == 0 || d.time < 0.0f || now - d.time >= kAIDroppedSeconds) {
            d = {object, now};
            return true;
        }
    }
    return false;
}

bool AIComp::WasDroppedRecently(RenID object)
{
    if (!gpAIManager || object == 0)
        return false;
    const float now = Now();
    return std::any_of(std::begin(gpAIManager->droppedObjects), std::end(gpAIManager->droppedObjects),
                       [&](const AIManager::DroppedObject& d) {
                           return d.object == object && d.time >= 0.0f && now - d.time < kAIDroppedSeconds;
                       });
}

// The answers its state gives its abilities' checks, taken at each think
// before its brain decides: a rider's abilities measure their ranges from
// its mount and a mount's rider abilities need a rider on it; a heavy AI is
// struck at its aim point; what keeps it from starting an ability; whether
// it attacks from an ambush; the ability target its behaviour aims at;
// whether its grip holds something; and whether it shrugs off a vazid
// reaction, as it does while it blocks.
void AIComp::RefreshAbilityAnswers()
{
    abilityAnswers.hasRider = HasRiders();
    abilityAnswers.bodyRen = riddenAI != 0 && RenIsValid(riddenAI) ? riddenAI : 0;
    abilityAnswers.aimPointFlag = largeMover;
    abilityAnswers.busy = IsBusyAnimating();
    const int type = behaviors.currentType;
    abilityAnswers.ambushing =
        (type == eBehaviorUseCover || type == eBehaviorAmbush) &&
        static_cast<const AIBehaviorUseCover*>(behaviors.GetBehavior(type))->IsAmbushing();
    abilityAnswers.abilityTarget = GetAbilityFuncTarget();
    abilityAnswers.aimsAtAbilityTarget = abilityAnswers.abilityTarget != 0;
    abilityAnswers.holdingWithGrip = IsHoldingWithGrip();
    abilityAnswers.vurorReactionImmune = IsVurorBlocking();
}

bool AIComp::IsBusyAnimating()
{
    AnimationComp* animation = FindAnimationComp(renID);
    ChoreManager* chores = animation ? animation->choreManager : nullptr;
    if (!chores || !chores->HasActiveBlock())
        return false;
    // Walking or looping an endless block it may start one, unless it is in a jump.
    const ActionDirectLocomotionAI* locomotion = GetAILocomotion(renID);
    const bool walking = locomotion && locomotion->GetCurrentState() != kNoState && !locomotion->IsIdle();
    if (walking || !chores->IsActiveBlockFinite()) {
        ActionAIJump* jump = GetAIJump(renID);
        return jump && jump->IsJumping();
    }
    AIBehaviorBase* current = behaviors.Current();
    return !(current && current->CanInterruptOnShotAnimation());
}

RenID AIComp::GetAbilityFuncTarget()
{
    AIBehaviorBase* current = behaviors.currentType != eBehaviorNone ? behaviors.Current() : nullptr;
    return current && current->ShouldAimAtAbilityFuncTarget() ? abilityData.secondaryTarget : 0;
}

bool AIComp::IsHoldingWithGrip() const
{
    const VurorGripComp* grip = gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(renID) : nullptr;
    const int slot = grip ? grip->currentSlot : -1;
    if (!grip || !VurorGripComp::IsSlotIndex(slot))
        return false;
    const VurorGripParams& held = grip->slots[slot];
    return held.ren != 0 && held.state != VurorGripParams::kEnded;
}

void AIComp::RequestAbility(const AbilityAssetKey& ability, int priority)
{
    requestedAbility = ability;
    requestedPriority = priority;
    // The brain starts it now, at the asked priority.
    if (brain)
        brain->ApplyAbility(ability, false, priority, nullptr);
}

void AIComp::SetCurrentAbility(const AbilityAssetKey& key)
{
    currentAbility = key;
    abilityData.Initialize();
    if (!key.IsEmpty()) {
        uint32_t reasons = 0xFFFFFFFFu;
        CanExecuteAbility(renID, target, key, &reasons, perception.IsTargetVisible(), nullptr, nullptr);
        abilityCheckReasons = reasons == 0xFFFFFFFFu ? kAbilityMissing : reasons;
    }
    // The needed Ren (the target itself unless the ability wants an object)
    // is the second target, the one the aim and the gun's shots go for.
    abilityData.target = target;
    AbilityHasNeededRenID(renID, target, key, &abilityData.secondaryTarget);
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(key, &def);
    if (def && def->mInitiateCheck.funcTarget == ABILITYTARGETFUNC_NEED_AOE_OBJECTS && gpVoiceManager)
        gpVoiceManager->PlayVoiceEvent(renID, kVoiceEventAttackDestructible);
}

bool AIComp::ExecuteCurrentAbility()
{
    AbilityAssetKey key = currentAbility;
    if (key.IsEmpty() && gpMoveSetManager)
        if (const MoveSetComp* moveSet = gpMoveSetManager->GetMoveSetStateMachine(renID))
            key = moveSet->Layer(MoveSetComp::kMainLayer).GetCurrentAbility();
    if (key.IsEmpty())
        return false;
    return ExecuteAbility(renID, key, &abilityData);
}

} // namespace Morvek

/*
 * Switches an AI character between walking and jet flight by telling the AI component, the brain,
 * the animation chores, the locomotion action and the move-set signals in turn. The helpers look
 * their component up from the Ren on each call, so nothing is cached between start and stop. The
 * flying flag is set before the brain gets its event, so a handler that reads the flag sees the
 * new state. Starting plays its chore before it changes the locomotion context, while stopping
 * changes the context first.
 */
#include "game/powers/FlyingAbilities.h"

#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/locomotion/ActionDirectLocomotionBase.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek {

namespace {

void PlayFlightChore(RenID ren, const char* chore, const char* block)
{
    ChoreManager* chores = AnimationManager::GetChoreManager(ren);
    const Animation::Block* found = chores ? chores->FindBlock(NameCrc(chore), NameCrc(block)) : nullptr;
    if (found)
        chores->PlayBlock(found, nullptr, false);
}

void SetFlightLocomotion(RenID ren, const char* context)
{
    if (ActionBase* action = GetActionDirectLocomotionAI(ren))
        static_cast<ActionDirectLocomotionBase*>(action)->ChangeLocomotionContext(NameCrc(context));
}

void SetStepHeightSignals(RenID ren, bool on)
{
    EventComp* events = EventsOf(ren);
    // Only layer 0 gets the signals. True disables the step heights, so the stop has to write
    // false again or they stay disabled on the ground.
    MoveSetStateMachine* main = events ? events->Layer(0) : nullptr;
    if (!main)
        return;
    WriteSignal(main->outSignals, kOut_DisableStepDownHeight, on);
    WriteSignal(main->outSignals, kOut_DisableStepUpHeight, on);
}

AIComp* FlyingAI(RenID ren) { return gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr; }

} // namespace

bool AbilityStartFlying(RenID ren, AbilityAssetKey ability, AbilityData*)
{
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(ability, &def);
    if (AIComp* ai = FlyingAI(ren)) {
        ai->SetIsFlying(true);
        if (ai->brain)
            ai->brain->HandleEvent(kBrainEventStartFlying, nullptr);
    }
    PlayFlightChore(ren, "CHORE_START_FLYING", "StartFlying");
    SetFlightLocomotion(ren, "Jetpack");
    SetStepHeightSignals(ren, true);
    return true;
}

bool AbilityStopFlying(RenID ren)
{
    AIComp* ai = FlyingAI(ren);
    if (ai) {
        ai->SetIsFlying(false);
        if (ai->brain)
            ai->brain->HandleEvent(kBrainEventStopFlying, nullptr);
    }
    // The condition groups as (ai && ranged weapon), so a Ren without an AI component gets
    // "Combat".
    SetFlightLocomotion(ren, ai && ai->weapons.HasRangedWeapon() ? "CombatRanged" : "Combat");
    PlayFlightChore(ren, "CHORE_STOP_FLYING", "StopFlying");
    SetStepHeightSignals(ren, false);
    return true;
}

void RegisterFlyingAbilities()
{
    RegisterAbilityStart(ABILITYFUNC_START_FLYING, AbilityStartFlying);
    // The stop needs the Ren alone; the lambda drops the key and the data to fit the table's
    // signature.
    RegisterAbilityStart(ABILITYFUNC_STOP_FLYING, [](RenID ren, AbilityAssetKey, AbilityData*) { return AbilityStopFlying(ren); });
}

} // namespace Morvek

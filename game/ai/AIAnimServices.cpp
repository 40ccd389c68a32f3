#include "game/ai/AIAnimServices.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"

#include "game/locomotion/AnimationMoveSetBody.h"

#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimServices.h"

namespace Morvek {

namespace {

constexpr uint32_t kAbilityRateAttrib = 0x0FA708BC;

} // namespace

void BindAIAnimServices()
{
    GameAnimServices& services = GetGameAnimServices();
    // The data's target is the one the AI aims the ability at, else its perception's target.
    services.getAIAbility = [](RenID owner, AbilityAssetKey& ability, AbilityData& data) {
        const AIComp* ai = FindAIComp(owner);
        if (!ai)
            return false;
        ability = ai->currentAbility;
        data = ai->abilityData;
        if (data.target == 0)
            data.target = ai->target;
        return true;
    };
    services.activeAbilityRate = [](RenID owner) {
        const AIComp* ai = FindAIComp(owner);
        return ai && !ai->currentAbility.IsEmpty() ? AIAbilityView(ai->currentAbility).Float(kAbilityRateAttrib) : 0.0f;
    };
    services.sendAIEvent = [](RenID owner, uint32_t eventCrc, int32_t data) {
        if (AIComp* ai = FindAIComp(owner); ai && ai->brain)
            ai->brain->HandleEvent(eventCrc, &data);
    };
    services.aiAnimCue = [](RenID owner, uint32_t cueCrc, uint32_t nodeId) {
        AIComp* ai = FindAIComp(owner);
        return ai && ai->OnAnimationEvent(cueCrc, nodeId);
    };
    // A finished chore block the game asked to hear of reaches the brain,
    // which hands it to its behaviour first.
    GetChoreManagerServices().sendBrainMessage = [](RenID owner, uint32_t message, int32_t argument) {
        if (AIComp* ai = FindAIComp(owner); ai && ai->brain)
            ai->brain->HandleEvent(message, &argument);
    };
    // A chore-less move-set state runs the AI's ability.
    GetMoveSetBodyServices().runMoveSetAbility = [](RenID owner) {
        if (AIComp* ai = FindAIComp(owner))
            ai->ExecuteCurrentAbility();
    };
}

} // namespace Morvek

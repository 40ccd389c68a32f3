#include "game/ai/AIManager.h"

#include "game/components/QuorvaneServices.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"

namespace Morvek {

AIManager* gpAIManager = nullptr;

AIManager::AIManager() = default;
AIManager::~AIManager() = default;

void AIManager::ThinkAll(float) {}
void AIManager::MoveAll(float) {}
void AIManager::ReactAll() {}

void AIManager::InitAIComp(RenID ren)
{
    if (HasAIComp(ren) && !IsPlayerRen(ren))
        SetupAIActions(ren);
}

} // namespace Morvek

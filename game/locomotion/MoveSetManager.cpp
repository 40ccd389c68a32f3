#include "game/locomotion/MoveSetManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"

#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetComp.h"

namespace Morvek {

MoveSetManager* gpMoveSetManager = nullptr;

namespace {

// The character's animation component keeps its move set for the
// character's other components.
void ShowToAnimation(RenID ren, MoveSetComp* comp)
{
    if (AnimationComp* const animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr)
        animation->moveSetComp = comp;
}

} // namespace

MoveSetManager::MoveSetManager() = default;
MoveSetManager::~MoveSetManager()
{
    for (auto& [ren, comp] : mComps)
        delete comp;
}

// Actor load: the main move set, then the overlay and the cover layers.
void MoveSetManager::CreateStateMachine(RenID ren, const uint32_t resources[3])
{
    if (resources[0] == 0)
        return;
    MoveSetComp* const comp = CreateMoveSetStateMachine(ren);
    comp->SetMoveSet(resources[0], MoveSetComp::kMainLayer);
    if (resources[2] != 0)
        comp->SetMoveSet(resources[2], MoveSetComp::kOverlayLayer);
    if (resources[1] != 0)
        comp->SetMoveSet(resources[1], MoveSetComp::kCoverLayer);
}

// The built move sets are shared by the comps, so they go with them.
void MoveSetManager::ClearMoveSets()
{
    DestroyAll();
    MoveSetStateMachine::MoveSetManager::Instance().Clear();
}

MoveSetComp* MoveSetManager::GetMoveSetStateMachine(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it != mComps.end() ? it->second : nullptr;
}

MoveSetComp* MoveSetManager::CreateMoveSetStateMachine(RenID ren)
{
    MoveSetComp*& comp = mComps[ren];
    if (!comp)
        comp = new MoveSetComp(ren);
    ShowToAnimation(ren, comp);
    return comp;
}

void MoveSetManager::InitMoveSetStateMachine(RenID ren)
{
    if (MoveSetComp* const comp = GetMoveSetStateMachine(ren))
        comp->Init();
}

void MoveSetManager::DestroyMoveSetStateMachine(RenID ren)
{
    const auto it = mComps.find(ren);
    if (it == mComps.end())
        return;
    if (gpEventManager)
        if (EventComp* const events = gpEventManager->GetEventComp(ren))
            events->Bind(nullptr);
    ShowToAnimation(ren, nullptr);
    delete it->second;
    mComps.erase(it);
}

void MoveSetManager::DestroyAll()
{
    if (gpEventManager)
        gpEventManager->UnbindMoveSets();
    for (auto& [ren, comp] : mComps) {
        ShowToAnimation(ren, nullptr);
        delete comp;
    }
    mComps.clear();
}

} // namespace Morvek

#include "game/locomotion/MoveSetManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"

#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetComp.h"

#include <vector>

namespace Morvek {

MoveSetManager* gpMoveSetManager = nullptr;

RenID SortedCompOwner<MoveSetComp>::Get(const MoveSetComp* comp) { return comp->owner; }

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
    for (MoveSetComp* comp : mComps)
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

MoveSetComp* MoveSetManager::CreateMoveSetStateMachine(RenID ren)
{
    MoveSetComp* comp = mComps.find(ren);
    if (!comp) {
        comp = new MoveSetComp(ren);
        mComps.insert(comp);
    }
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
    MoveSetComp* const comp = mComps.find(ren);
    if (!comp)
        return;
    if (gpEventManager)
        if (EventComp* const events = gpEventManager->GetEventComp(ren))
            events->Bind(nullptr);
    ShowToAnimation(ren, nullptr);
    // Found while it goes, as before; taken out by its place, not by reading it.
    delete comp;
    mComps.eraseOf(ren, comp);
}

void MoveSetManager::DestroyAll()
{
    if (gpEventManager)
        gpEventManager->UnbindMoveSets();
    // Each is still found while the others go, as before.
    const std::vector<MoveSetComp*> comps = mComps.vector();
    for (MoveSetComp* comp : comps) {
        ShowToAnimation(comp->owner, nullptr);
        delete comp;
    }
    mComps.clear();
}

} // namespace Morvek

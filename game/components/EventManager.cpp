#include "game/components/EventManager.h"

#include "game/components/EventComp.h"

namespace Morvek {

EventManager* gpEventManager = nullptr;

EventManager::EventManager() = default;
EventManager::~EventManager() { DestroyAll(); }

void EventManager::CreateEventComp(RenID ren)
{
    EventComp*& comp = mComps[ren];
    if (!comp)
        comp = new EventComp(ren);
}

void EventManager::InitEventComp(RenID ren)
{
    if (EventComp* const comp = GetEventComp(ren))
        comp->Init();
}

EventComp* EventManager::GetEventComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it != mComps.end() ? it->second : nullptr;
}

void EventManager::DestroyEventComp(RenID ren)
{
    const auto it = mComps.find(ren);
    if (it == mComps.end())
        return;
    delete it->second;
    mComps.erase(it);
}

void EventManager::DestroyAll()
{
    for (auto& [ren, comp] : mComps)
        delete comp;
    mComps.clear();
}

void EventManager::UnbindMoveSets()
{
    for (auto& [ren, comp] : mComps)
        comp->Bind(nullptr);
}

} // namespace Morvek

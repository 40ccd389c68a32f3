#include "game/components/EventManager.h"

#include "game/components/EventComp.h"

#include <vector>

namespace Morvek {

EventManager* gpEventManager = nullptr;

RenID SortedCompOwner<EventComp>::Get(const EventComp* comp) { return comp->owner; }

EventManager::EventManager() = default;
EventManager::~EventManager() { DestroyAll(); }

void EventManager::CreateEventComp(RenID ren)
{
    if (!mComps.find(ren))
        mComps.insert(new EventComp(ren));
}

void EventManager::InitEventComp(RenID ren)
{
    if (EventComp* const comp = GetEventComp(ren))
        comp->Init();
}

void EventManager::DestroyEventComp(RenID ren)
{
    EventComp* const comp = mComps.find(ren);
    if (!comp)
        return;
    // Found while it goes, as before; taken out by its place, not by reading it.
    delete comp;
    mComps.eraseOf(ren, comp);
}

void EventManager::DestroyAll()
{
    // Each is still found while the others go, as before.
    const std::vector<EventComp*> comps = mComps.vector();
    for (EventComp* comp : comps)
        delete comp;
    mComps.clear();
}

void EventManager::UnbindMoveSets()
{
    for (EventComp* comp : mComps)
        comp->Bind(nullptr);
}

} // namespace Morvek

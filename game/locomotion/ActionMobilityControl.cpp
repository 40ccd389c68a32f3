#include "game/locomotion/ActionMobilityControl.h"

#include "game/locomotion/ActionResource.h"
#include "game/locomotion/CharacterActionSet.h"

namespace Morvek {

ActionBase* ActionMobilityControl::BoundAction(int type) const
{
    const int slot = GetActionSlot(type);
    const CharacterActionSet* set = GetCharacterActions(ownerRen);
    return slot >= 0 && set ? set->GetAction(slot) : nullptr;
}

void ActionMobilityControl::SetActionSlot(int type, int slot)
{
    if (type >= 0 && type < kMobilityTypeCount)
        actionSlotOf[type] = slot;
}

void ActionMobilityControl::SleepAll()
{
    // A slot bound to two types is told twice.
    for (int type = 0; type < kMobilityTypeCount; ++type)
        if (ActionBase* action = BoundAction(type))
            action->RequestSleep(true);
    allAsleep = true;
}

void ActionMobilityControl::RequestSleep(bool sleep)
{
    asleep = sleep;
    if (sleep)
        SleepAll();
}

void ActionMobilityControl::SetMobilityType(int type)
{
    // The same type again changes nothing, unless the selector was woken
    // after a sleep: then its bound action wakes again.
    if (type == mobilityType && !(allAsleep && !asleep))
        return;
    SleepAll();
    mobilityType = type;
    if (asleep)
        return;
    if (ActionBase* action = BoundAction(type))
        action->RequestSleep(false);
    allAsleep = false;
}

void ActionMobilityControl::Think(float)
{
    const ActionResourceList* resources = GetCharacterActionResources(ownerRen);
    if (resources == nullptr)
        return;
    SetMobilityType(GetMobilityTypeResource(*resources));
}

} // namespace Morvek

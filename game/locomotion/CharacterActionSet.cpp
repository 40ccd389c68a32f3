/*
 * Owns a character's actions by slot: an action hears OnActivate when it is placed and
 * OnDeactivate just before it is deleted. Resize, SetAction and DestroyAll finish with Changed(),
 * which reports to the listener. The free functions at the end go from a Ren to its character
 * component, its set and then a slot, giving null when a step finds nothing.
 */
#include "game/locomotion/CharacterActionSet.h"

#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/locomotion/ActionBase.h"
#include "game/locomotion/ActionMobilityControl.h"

#include <algorithm>

namespace Morvek {

namespace {

void Destroy(ActionBase*& action)
{
    if (action == nullptr)
        return;
    // The slot is emptied before the callback, so an OnDeactivate that looks the slot up finds
    // null and not an action about to be deleted.
    ActionBase* gone = action;
    action = nullptr;
    gone->OnDeactivate();
    delete gone;
}

} // namespace

void CharacterActionSet::Resize(int count)
{
    if (count < 0)
        count = 0;
    // These actions must go before the vector shrinks, since resize drops raw pointers without
    // deleting them.
    for (size_t i = size_t(count); i < actions.size(); ++i)
        Destroy(actions[i]);
    actions.resize(size_t(count), nullptr);
    Changed();
}

void CharacterActionSet::SetAction(int slot, ActionBase* action)
{
    // As unsigned, -1 becomes 4294967295, so one comparison refuses both ends.
    if (unsigned(slot) >= actions.size()) {
        delete action;   // the set owns what it is given, even when it has no place for it
        return;
    }
    // Without this return, Destroy would delete the very action about to be stored.
    if (actions[size_t(slot)] == action)
        return;
    // An occupant is not left behind: it hears its deactivation and goes.
    Destroy(actions[size_t(slot)]);
    actions[size_t(slot)] = action;
    if (action != nullptr)
        action->OnActivate();
    Changed();
}

bool CharacterActionSet::HasAnyAction() const
{
    return std::any_of(actions.begin(), actions.end(), [](const ActionBase* action) { return action != nullptr; });
}

void CharacterActionSet::SetChangeListener(ChangeListener changed, void* context)
{
    listener = changed;
    listenerContext = context;
}

void CharacterActionSet::Changed() const
{
    if (listener)
        listener(listenerContext, HasAnyAction());
}

ActionBase* CharacterActionSet::GetAction(int slot) const
{
    return unsigned(slot) < actions.size() ? actions[size_t(slot)] : nullptr;
}

void CharacterActionSet::ThinkAll(float dt)
{
    // Indexing with a fresh size() stays valid when a Think resizes the set; iterators would not.
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i] != nullptr)
            actions[i]->Think(dt);
}

void CharacterActionSet::MoveAll()
{
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i] != nullptr)
            actions[i]->Move();
}

void CharacterActionSet::ReactAll()
{
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i] != nullptr)
            actions[i]->React();
}

void CharacterActionSet::DestroyAll()
{
    // The destructor comes through here too, so the listener's context must still be alive then.
    for (ActionBase*& action : actions)
        Destroy(action);
    Changed();
}

CharacterActionSet* GetCharacterActions(RenID ren)
{
    CharacterComp* character = FindCharacterComp(ren);
    return character ? &character->GetActions() : nullptr;
}

namespace {

ActionBase* ActionInSlot(RenID ren, int slot)
{
    const CharacterActionSet* set = GetCharacterActions(ren);
    return set ? set->GetAction(slot) : nullptr;
}

} // namespace

ActionMobilityControl* GetActionMobilityControl(RenID ren)
{
    return dynamic_cast<ActionMobilityControl*>(ActionInSlot(ren, kActionSlotMobilityControl));
}
ActionBase* GetActionDirectLocomotion(RenID ren) { return ActionInSlot(ren, kActionSlotDirectLocomotion); }
ActionBase* GetActionDirectLocomotionAI(RenID ren) { return ActionInSlot(ren, kActionSlotDirectLocomotionAI); }
ActionBase* GetActionAIJump(RenID ren) { return ActionInSlot(ren, kActionSlotAIJump); }

} // namespace Morvek

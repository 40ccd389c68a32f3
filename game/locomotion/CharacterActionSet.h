#pragma once
// A character's actions, by slot number; the set owns them. Slot 0 holds the
// selector, 4 the player's locomotion, 5 the AI's locomotion, 7 the AI's jump.

#include "engine/entity/Ren.h"

#include <vector>

namespace Morvek {

class ActionBase;
class ActionMobilityControl;

enum CharacterActionSlot : int {
    kActionSlotMobilityControl = 0,
    kActionSlotDirectLocomotion = 4,
    kActionSlotDirectLocomotionAI = 5,
    kActionSlotAIJump = 7,
    kActionSlotCount = 8,
};

class CharacterActionSet {
public:
    CharacterActionSet() = default;
    ~CharacterActionSet() { DestroyAll(); }
    CharacterActionSet(const CharacterActionSet&) = delete;
    CharacterActionSet& operator=(const CharacterActionSet&) = delete;

    void Resize(int count);                         // new slots are empty; slots cut off are destroyed
    void SetAction(int slot, ActionBase* action);   // takes ownership; an occupant is deactivated and deleted first
    ActionBase* GetAction(int slot) const;          // null when empty or out of range (slot taken as unsigned)
    int GetSize() const { return int(actions.size()); }
    bool HasAnyAction() const;                      // some slot holds an action

    // Told after every change of the slots whether any action is left (its
    // character's manager skips a set without one in its walks); null: nobody.
    using ChangeListener = void (*)(void* context, bool hasAnyAction);
    void SetChangeListener(ChangeListener listener, void* context);

    // In rising slot order, asleep or not: each action checks its own sleep.
    void ThinkAll(float dt);
    void MoveAll();
    void ReactAll();
    void DestroyAll();                              // deactivates, deletes and empties every slot

private:
    void Changed() const;

    std::vector<ActionBase*> actions;
    ChangeListener listener = nullptr;
    void* listenerContext = nullptr;
};

CharacterActionSet* GetCharacterActions(RenID ren);   // null without a character component
ActionMobilityControl* GetActionMobilityControl(RenID ren);
ActionBase* GetActionDirectLocomotion(RenID ren);
ActionBase* GetActionDirectLocomotionAI(RenID ren);
ActionBase* GetActionAIJump(RenID ren);

} // namespace Morvek

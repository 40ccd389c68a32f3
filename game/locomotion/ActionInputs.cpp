/*
 * Keeps one map for players and one for AIs, each from a Ren to a borrowed driver pointer, served
 * by the same two templates. Registering again replaces the earlier driver. A driver destroyed
 * while its Ren lives must first register null, or lookups return a dangling pointer.
 */
#include "game/locomotion/ActionInputs.h"

#include <map>

namespace Morvek {

namespace {

std::map<RenID, PlayerMovementInput*>& PlayerInputs()
{
    // Built on first use, so registering during static initialisation works.
    static std::map<RenID, PlayerMovementInput*> inputs;
    return inputs;
}

std::map<RenID, AIMovementInput*>& AIInputs()
{
    static std::map<RenID, AIMovementInput*> inputs;
    return inputs;
}

template <class Input>
void Register(std::map<RenID, Input*>& inputs, RenID ren, Input* input)
{
    // Removal comes before the zero test; Ren 0 is never stored.
    if (input == nullptr)
        inputs.erase(ren);
    else if (ren != 0)
        inputs[ren] = input;
}

template <class Input>
Input* Find(const std::map<RenID, Input*>& inputs, RenID ren)
{
    // A handle whose Ren is gone finds nothing, even when its driver forgot to leave.
    if (!RenIsValid(ren))
        return nullptr;
    const auto it = inputs.find(ren);
    return it == inputs.end() ? nullptr : it->second;
}

} // namespace

void RegisterPlayerMovementInput(RenID ren, PlayerMovementInput* input) { Register(PlayerInputs(), ren, input); }
PlayerMovementInput* FindPlayerMovementInput(RenID ren) { return Find(PlayerInputs(), ren); }
void RegisterAIMovementInput(RenID ren, AIMovementInput* input) { Register(AIInputs(), ren, input); }
AIMovementInput* FindAIMovementInput(RenID ren) { return Find(AIInputs(), ren); }

void ClearActionInputs()
{
    PlayerInputs().clear();
    AIInputs().clear();
}

} // namespace Morvek

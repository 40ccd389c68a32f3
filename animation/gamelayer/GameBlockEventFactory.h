#pragma once
// Morvek::GameBlockEventFactory: builds the game's block events from the
// attributes of a chore-set event element, by its "Type" (compared without
// case): the event class, its kind and the fields its attributes set. A
// visual-script ("MCG") event also gets the node that calls its function
// with its parameters.

#include "animation/core/BlockEvent.h"

#include <string>
#include <vector>

namespace Morvek {

class GameMcGuffinEvent;

class GameBlockEventFactory : public Animation::BlockEventFactory {
public:
    // A new event owned by the caller, or null for a missing or unknown
    // "Type" and for a visual-script event whose node cannot be built.
    Animation::BlockEvent* Create(const char** attributes, const char* elementData, int lineNumber) override;

    // Gives the event one node calling its function with the parameters of
    // its parameter map; false when the function is not in the table or its
    // signature has a letter no literal kind answers.
    static bool BuildMcGuffinNode(GameMcGuffinEvent& event);
    // Splits a parameter map at ","; "\" takes the next character as it is,
    // a "\" at the very end is dropped. A parameter keeps its first 255
    // characters; the rest up to the next separator is skipped.
    static std::vector<std::string> SplitParamMap(const char* text);
};

} // namespace Morvek

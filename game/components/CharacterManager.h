// The characters' components: their per-frame think, move and react steps.
#pragma once

#include <cstdint>

namespace Morvek {

class CharacterManager {
public:
    CharacterManager();
    virtual ~CharacterManager();

    virtual void ThinkAll();
    virtual void MoveAll();
    virtual void ReactAll();
};

extern CharacterManager* gpCharacterManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

// The characters' components: their per-frame think, move and react steps.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class CharacterManager {
public:
    CharacterManager();
    virtual ~CharacterManager();

    virtual void ThinkAll();
    virtual void MoveAll();
    virtual void ReactAll();

    // The entity's character component (actor load): created, then bound to its siblings.
    virtual void CreateCharacterComp(RenID) {}
    virtual void InitCharacterComp(RenID) {}
};

extern CharacterManager* gpCharacterManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

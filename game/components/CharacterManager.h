// The characters' components: their per-frame think, move and react steps.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

struct NavCompCache;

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
    // The node the character last stood on, kept by its character component; null without one.
    virtual NavCompCache* GetNavCompCache(RenID) { return nullptr; }
};

extern CharacterManager* gpCharacterManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

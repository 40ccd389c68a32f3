// Cloth on characters, simulated in staged tasks.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class ClothManager {
public:
    ClothManager();
    virtual ~ClothManager();

    virtual void Submit(int stage); // the three submission stages 0, 1, 2

    // Switches the engine copies in at creation.
    bool enabled = true;
    bool optionB = false;
    bool optionC = false;

    // While either pause is set the cloth objects are re-posed from their
    // animation instead of being simulated; a finishing move holds the second.
    bool paused = false;
    bool finishingMovePaused = false;
    bool IsPaused() const { return paused || finishingMovePaused; }

    // The entity's cloth component (actor load): created, then bound to its siblings.
    virtual void CreateClothComp(RenID) {}
    virtual void InitClothComp(RenID) {}
    virtual void AddClothItem(RenID, const void* clothItem) { (void)clothItem; }  // a "DT_CLOTHITEM" definition
};

extern ClothManager* gpClothManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

// Jiggle bones: secondary motion of bones on springs.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class MeshJiggleManager {
public:
    MeshJiggleManager();
    virtual ~MeshJiggleManager();

    virtual void ReactAll();

    // Switches the engine copies in at creation.
    bool enabled = true;
    bool optionB = false;
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)

    // The entity's mesh jiggle component with its "DT_MESHJIGGLE" definition.
    virtual void CreateMeshJiggleComp(RenID, const void* definition) { (void)definition; }
    virtual void InitMeshJiggleComp(RenID) {}
};

extern MeshJiggleManager* gpMeshJiggleManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

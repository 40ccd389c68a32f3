// Attachments of entities to bones and attach points.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class AttachmentManager {
public:
    AttachmentManager();
    virtual ~AttachmentManager();

    virtual void ReactAll(); // applies the pending attachment updates
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)
};

extern AttachmentManager* gpAttachmentManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

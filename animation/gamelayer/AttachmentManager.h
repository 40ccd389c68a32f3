// Attachments of entities to bones and attach points.
#pragma once

#include <cstdint>

namespace Morvek {

class AttachmentManager {
public:
    AttachmentManager();
    virtual ~AttachmentManager();

    virtual void ReactAll(); // applies the pending attachment updates
};

extern AttachmentManager* gpAttachmentManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

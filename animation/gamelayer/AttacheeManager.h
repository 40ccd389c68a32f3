// Entities attached to others.
#pragma once

#include <cstdint>

namespace Morvek {

class AttacheeManager {
public:
    AttacheeManager();
    virtual ~AttacheeManager();

};

extern AttacheeManager* gpAttacheeManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

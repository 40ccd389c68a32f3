// Sound planes.
#pragma once

#include <cstdint>

namespace Morvek {

class PlaneManager {
public:
    PlaneManager();
    virtual ~PlaneManager();


    // Switches the engine copies in at creation.
    bool option = false;
};

extern PlaneManager* gpPlaneManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

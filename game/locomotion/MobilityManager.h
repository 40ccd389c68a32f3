// Mobility components: how characters move over the ground.
#pragma once

#include <cstdint>

namespace Morvek {

class MobilityManager {
public:
    MobilityManager();
    virtual ~MobilityManager();

    virtual void ThinkAll();
};

extern MobilityManager* gpMobilityManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

// Destruction affectors: what pushes on breaking materials.
#pragma once

#include <cstdint>

namespace Morvek {

class DMMAffectorManager {
public:
    DMMAffectorManager();
    virtual ~DMMAffectorManager();

    virtual void ThinkAll();
};

extern DMMAffectorManager* gpDMMAffectorManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

// AI components: their think, move and react steps.
#pragma once

#include <cstdint>

namespace Morvek {

class AIManager {
public:
    AIManager();
    virtual ~AIManager();

    virtual void ThinkAll(float dt);
    virtual void MoveAll(float dt);
    virtual void ReactAll();

    // Switches the engine copies in at creation.
    bool option = false;
};

extern AIManager* gpAIManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

// The spawners that bring characters into the world.
#pragma once

#include <cstdint>

namespace Morvek {

class SpawnerManager {
public:
    SpawnerManager();
    virtual ~SpawnerManager();

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();
};

extern SpawnerManager* gpSpawnerManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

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

// The number of spawned AI characters alive at once: at most 25.
void SetMaxActiveAISpawns(uint32_t count);
uint32_t GetMaxActiveAISpawns();

extern SpawnerManager* gpSpawnerManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

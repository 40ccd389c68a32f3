// Projectiles in flight.
#pragma once

#include <cstdint>

namespace Morvek {

class ProjectileManager {
public:
    ProjectileManager();
    virtual ~ProjectileManager();

    virtual void ThinkAll(float dt);
    virtual void MoveAll(float dt);
};

extern ProjectileManager* gpProjectileManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

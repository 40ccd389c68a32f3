// Projectiles in flight.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class ProjectileManager {
public:
    ProjectileManager();
    virtual ~ProjectileManager();

    virtual void ThinkAll(float dt);
    virtual void MoveAll(float dt);
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)
};

extern ProjectileManager* gpProjectileManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

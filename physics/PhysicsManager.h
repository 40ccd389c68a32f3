// Physics components of entities: their move step and the work of the first
// frame after a world load.
#pragma once

namespace Morvek {

class PhysicsManager {
public:
    PhysicsManager();
    virtual ~PhysicsManager();

    virtual void MoveAll(float dt);
    virtual void FirstFrame();
};

extern PhysicsManager* gpPhysicsManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

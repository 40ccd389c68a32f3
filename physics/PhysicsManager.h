// Physics components of entities: their creation, set-up from the entity's
// rigid-body attributes, their move step and the work of the first frame
// after a world load.
#pragma once

#include "physics/PhysicsComp.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Morvek {

class PhysicsManager {
public:
    PhysicsManager();
    virtual ~PhysicsManager();

    virtual void MoveAll(float dt);
    virtual void FirstFrame();

    virtual PhysicsComp* GetOrCreatePhysicsComp(uint32_t ren);  // created on first use
    PhysicsComp* FindPhysicsComp(uint32_t ren) const;             // null when the entity has none
    virtual void InitPhysicsComp(uint32_t ren);                   // binds the component to its siblings
    // Re-reads the entity's rigid-body attributes; the component, or null when it has none.
    virtual PhysicsComp* RefreshPhysicsComp(uint32_t ren);
    virtual void DestroyComp(uint32_t ren);
    virtual void DestroyAllComps();

private:
    std::map<uint32_t, std::unique_ptr<PhysicsComp>> mComps;
};

extern PhysicsManager* gpPhysicsManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

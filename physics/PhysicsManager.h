// Physics components of entities: their creation, set-up from the entity's
// rigid-body attributes, their move step and the work of the first frame
// after a world load.
#pragma once

#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Morvek {

// What the physics debug view draws with: world-space points, lines and
// triangles in a colour (red, green, blue, alpha); each returns the
// renderer's result of the draw, 0 when it did not begin.
struct PhysicsDebugDraw {
    uint32_t (*point)(const VintraMath::Vec4& p, const VintraMath::Vec4& colour) = nullptr;
    uint32_t (*line)(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const VintraMath::Vec4& colour) = nullptr;
    uint32_t (*triangle)(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const VintraMath::Vec4& c,
                         const VintraMath::Vec4& colour) = nullptr;
};

// The camera the debug view is seen from.
struct PhysicsDebugView {
    VintraMath::Vec4 eye, target, up;
    float nearPlane = 0.0f, farPlane = 0.0f, fieldOfView = 0.0f;
};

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
    // Draws the outline of every shape of the physics worlds through the line
    // callback, grey for bodies that do not move under forces, white for
    // awake bodies and green for sleeping ones; nothing without a world.
    virtual void DrawDebug(const PhysicsDebugDraw& draw, const PhysicsDebugView& view);

private:
    std::map<uint32_t, std::unique_ptr<PhysicsComp>> mComps;
};

extern PhysicsManager* gpPhysicsManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

// What the physical-behaviour layer hands the physics world: its collision
// filter, which joins the world's filter list like any other, and the contact
// listener that passes a ragdoll's contacts on to the behaviour agent driving it.
#pragma once

#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsCollisionFilter.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

class BehaviorSklMgr;

namespace ART {
class Context;
}

class VurizizeCollisionFilter : public MorvekPhysicsCollisionFilter_Havok {
public:
    // The behaviour kit whose bodies' own pairs it asks about; without one
    // every pair passes.
    explicit VurizizeCollisionFilter(const ART::Context* kit = nullptr) : m_kit(kit) {}
    ~VurizizeCollisionFilter() override;  // lets go of its kit filter under its world's lock

    bool Initialize() override;  // makes the behaviour kit's filter; true
    const hkpCollisionFilter* GetHavokCollisionFilter() const override { return m_behaviorFilter; }
    // Rays are the world's business: these change nothing and answer false.
    bool EnableStaticsOnlyRayCollision() { return false; }
    bool DisableStaticsOnlyRayCollision() { return false; }
    bool EnablePhantomRayCollision() { return false; }
    bool DisablePhantomRayCollision() { return false; }

private:
    const ART::Context* m_kit;
    hkpCollisionFilter* m_behaviorFilter = nullptr;
};

// Hears the contacts on one part of a pooled behaviour body. While a manager
// holds the body, each contact goes on to Deliver, where the behaviour glue
// turns it into the manager's event; while the body is free (no manager) the
// part is silent. Physics knows the manager by its address only.
class VurizizeCollisionListener : public MorvekCollisionListener {
public:
    void ContactCallback(const MorvekPhysics::CollisionData& data) override;

    BehaviorSklMgr* manager = nullptr;
    uint32_t boneCrc = 0;  // the part's volume bone

protected:
    virtual void Deliver(const MorvekPhysics::CollisionData& data) = 0;
};

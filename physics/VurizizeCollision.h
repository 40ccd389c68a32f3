// What the physical-behaviour layer hands the physics world: its collision
// filter, which joins the world's filter list like any other, and the contact
// listener that passes a ragdoll's contacts on to the behaviour agent driving it.
#pragma once

#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsCollisionFilter.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <functional>
#include <vector>

// The parameters a message to a behaviour agent carries in place of its own.
struct VurizizeParamOverrides {
    static constexpr int kSlots = 4;
    float a[kSlots] = {};
    int32_t b[kSlots] = {};
    uint32_t c[kSlots] = {};
    VintraMath::Vec4 vectors[kSlots] = {};
    void Clear() { *this = VurizizeParamOverrides(); }
};

// A behaviour agent: the receivers registered with it hear its messages in
// the order they registered.
struct VurizizeAgent {
    static constexpr int kContactMessage = 13;
    using Receiver = std::function<void(int message, const VurizizeParamOverrides&, const MorvekPhysics::CollisionData&)>;
    std::vector<Receiver> receivers;
};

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

// Passes each contact of its body to the agent as message 13: parameter B 0
// the listener's value, A 0 the contact's speed, vector 0 its position, C 0
// and C 1 the other and the own side's entity (0 for none). Without an agent
// it is silent.
class VurizizeCollisionListener : public MorvekCollisionListener {
public:
    void ContactCallback(const MorvekPhysics::CollisionData& data) override;

    VurizizeAgent* agent = nullptr;
    int32_t value = 0;
};

// The physics component of an entity: its bodies (the first one counts as the
// entity's body), the capsule or physics file it was set up from, and the
// per-type body counters its bodies report to.
#pragma once

#include "physics/MorvekPhysicsObjects.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

namespace Morvek {

// A body entry: the body, then three words a marker creator starts as 0, -1 and 1.
struct RenRigidBodyStruct {
    MorvekPhysicsEntity_Base* body = nullptr;
    uint32_t word1 = 0;
    int32_t word2 = -1;
    uint32_t word3 = 1;
};

constexpr int kCollisionTypeCount = 8;

class PhysicsComp {
public:
    explicit PhysicsComp(uint32_t ren) : renID(ren) {}
    ~PhysicsComp();  // the component's bodies go with it
    PhysicsComp(const PhysicsComp&) = delete;
    PhysicsComp& operator=(const PhysicsComp&) = delete;

    MorvekPhysicsEntity_Base* FirstBody() const { return bodies.empty() ? nullptr : bodies.front().body; }
    void SetCapsule(float height, float radius) { capsuleHeight = height, capsuleRadius = radius; }
    void SetPhysicsFile(uint32_t key) { physicsFile = key; }
    void SetFloorOffset(float offset) { floorOffset = offset; }
    void SetScale(const VintraMath::Vec4& s) { scale = s; }
    virtual void RefreshIgnoredRens() { ++ignoredRefreshCount; }
    void SetAllCollisionFlags(uint32_t flags) { collisionFlags = flags; }  // 0: no collision

    uint32_t renID;
    std::vector<RenRigidBodyStruct> bodies;
    float capsuleHeight = -1.0f, capsuleRadius = -1.0f;
    uint32_t physicsFile = 0;
    float floorOffset = 0.0f;
    VintraMath::Vec4 scale{1, 1, 1, 0};
    uint32_t collisionFlags = 0xFFFFFFFFu;
    int typeCounts[kCollisionTypeCount] = {};
    int ignoredRefreshCount = 0;
};

} // namespace Morvek

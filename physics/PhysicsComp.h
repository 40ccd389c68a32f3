// The physics component of an entity: its bodies (the first one counts as the
// entity's body), the capsule or physics file it was set up from, and the
// per-type body counters its bodies report to.
#pragma once

#include "physics/MorvekPhysicsObjects.h"

class MorvekPhysicsCharacter_Base;

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class RenCollisionListener;
class RenScriptCollisionListener;

// A body entry: the body, its name's key (the key its contact listener
// reports), the animation bone it stands for (-1 for none) and whether it
// drives the entity (0 no, 1 yes, 2 while it recovers from keyframing).
struct RenRigidBodyStruct {
    MorvekPhysicsEntity_Base* body = nullptr;
    uint32_t nameKey = 0;
    int32_t boneIndex = -1;
    int32_t state = 1;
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

    // Contact listeners of the component's bodies. Adding binds the listener
    // (false when it is here already or bound to another component);
    // removing unbinds it (false when it is not here). The script listener
    // is the component's own: setting another deletes the one before.
    bool AddCollisionListener(RenCollisionListener* listener);
    bool RemoveCollisionListener(RenCollisionListener* listener);
    void SetScriptCollisionListener(RenScriptCollisionListener* listener);
    RenScriptCollisionListener* GetScriptCollisionListener() const { return scriptListener; }
    bool RemoveAllCollisionListeners();  // unbinds and deletes every listener

    uint32_t renID;
    std::vector<RenRigidBodyStruct> bodies;
    float capsuleHeight = -1.0f, capsuleRadius = -1.0f;
    uint32_t physicsFile = 0;
    float floorOffset = 0.0f;
    VintraMath::Vec4 scale{1, 1, 1, 0};
    uint32_t collisionFlags = 0xFFFFFFFFu;
    int typeCounts[kCollisionTypeCount] = {};
    int ignoredRefreshCount = 0;
    MorvekPhysicsCharacter_Base* character = nullptr;       // the walking entity's character, not owned here
    std::vector<RenCollisionListener*> collisionListeners;  // in the order added
    RenScriptCollisionListener* scriptListener = nullptr;
};

} // namespace Morvek

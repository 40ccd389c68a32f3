// Contact listeners of the physics world and of single bodies, the contact
// record they hear once a step is over, the engine's two contact listeners
// (attacks and sounds) and the game's collision filter.
#pragma once

#include "physics/MorvekPhysicsCollisionFilter.h"

#include "hkpCollisionFilter.h"
#include "hkpCollisionListener.h"

#include <cstdint>

class MorvekPhysicsWorld_Havok;
class MorvekPhysicsEntity_Base;
class MorvekPhysicsEntity_Havok;
class hkpRigidBody;

namespace MorvekPhysics {

enum ContactKind : int32_t {
    kContactImpact = 1,   // an impact or a moving contact
    kContactSliding = 2,  // moving along the surface without approaching it
    kContactRolling = 3,  // the bodies move apart at the point of contact but not at their centres
};

// One contact as its listener hears it. For a listener of a body the own
// side is that body and the normal points away from the other body; for a
// listener of the whole world the own side is the contact's second body.
struct CollisionData {
    float position[3] = {};
    float speed = 0.0f;  // the size of the bodies' relative speed along the normal
    float normal[3] = {};
    float characterVector1[3] = {};  // zero for contacts between bodies
    float characterVector2[3] = {};
    // The other body's linear velocity as the bodies met, before the step's
    // solver parted them (a character's contact: as the character met it);
    // zero when the other side is no body.
    float otherVelocity[3] = {};
    float otherMass = 0.0f;  // 0 for a body that does not move under forces
    float ownMass = 0.0f;
    uint32_t word1 = 0, word2 = 0;
    int32_t kind = kContactImpact;
    MorvekPhysicsEntity_Base* otherEntity = nullptr;
    MorvekPhysicsPhantomObject* otherCharacter = nullptr;
    MorvekPhysicsEntity_Base* ownEntity = nullptr;
    MorvekPhysicsPhantomObject* ownCharacter = nullptr;
};

// What a listener answers a character's contact with; contacts between
// bodies ignore it.
struct CollisionResult {
    uint8_t flag = 0;
    float vector1[3] = {};
    float vector2[3] = {};
};

// The kind of a contact from the two bodies' motion at the point.
int32_t ClassifyContact(const hkpRigidBody* first, const hkpRigidBody* second, const hkVector4& position,
                        const hkVector4& normal);

} // namespace MorvekPhysics

// A contact listener, of a whole world (at most 31 per world) or of one body.
// The kit tells it of every touching pair during the step; it queues the
// pair's contact point of the largest approach speed with its world, which
// sorts the step's contacts and hands each to ContactCallback once the step
// is over, so listeners may change the world. Listeners made later have
// larger identities.
class MorvekCollisionListener : public hkpCollisionListener {
public:
    MorvekCollisionListener();
    ~MorvekCollisionListener() override;
    MorvekCollisionListener(const MorvekCollisionListener&) = delete;
    MorvekCollisionListener& operator=(const MorvekCollisionListener&) = delete;

    virtual bool Init();
    virtual void ContactCallback(const MorvekPhysics::CollisionData&) {}

    MorvekPhysicsWorld_Havok* GetWorld() const { return m_world; }
    void SetWorld(MorvekPhysicsWorld_Havok* world) { m_world = world; }
    MorvekPhysicsEntity_Havok* GetEntity() const { return m_entity; }
    void SetEntity(MorvekPhysicsEntity_Havok* entity) { m_entity = entity; }
    int32_t GetIdentity() const { return m_identity; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    void contactProcessCallback(hkpContactProcessEvent& event) override;

private:
    MorvekPhysicsWorld_Havok* m_world = nullptr;
    MorvekPhysicsEntity_Havok* m_entity = nullptr;
    int32_t m_identity;
    bool m_enabled = true;
};

// Hands a recent attacker on between two entities whose bodies touch (a
// character knocked into another by an attack passes the blame on). Bodies
// of animated body parts take no part.
class AttackerCollisionListener : public MorvekCollisionListener {
public:
    using Handoff = void (*)(uint32_t first, uint32_t second);
    static void SetHandoff(Handoff handoff);  // null: contacts hand nothing on

    void ContactCallback(const MorvekPhysics::CollisionData& data) override;
};
// Turns contacts between two entities into the collision tagger's
// responses: a body-fall sound for an entity whose physical behaviour
// drives its animation, else the contact's decal, sound and effects.
class SoundCollisionListener : public MorvekCollisionListener {
public:
    void ContactCallback(const MorvekPhysics::CollisionData& data) override;
};

// The game's collision filter: an entity's bodies never meet its own
// character, and an entity whose physics component ignores another entity
// (for its bodies, its character or both) never meets that entity's bodies
// and character. Sides of no live entity, or of one without a physics
// component, meet everything the words allow.
class RenCollisionFilter : public MorvekPhysicsCollisionFilter_Havok {
public:
    bool ShouldCollide(MorvekPhysicsEntity_Havok* a, MorvekPhysicsEntity_Havok* b) override;
    bool ShouldCollide(MorvekPhysicsEntity_Havok* body, MorvekPhysicsPhantomObject* character) override;
    bool ShouldCollide(MorvekPhysicsPhantomObject* a, MorvekPhysicsPhantomObject* b) override;
};

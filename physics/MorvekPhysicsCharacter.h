// Walking characters as the game holds them: the character interface and
// the interface of its contact listeners.
#pragma once

#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsCollisionFilter.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

class MorvekPhysicsEntity_Base;
class MorvekPhysicsWorld_Havok;
class MorvekPhysicsCollisionVolume_Base;
class MorvekPhysicsCharacter_Base;
class MorvekPhysicsCharacterCollisionListener_Havok;

namespace MorvekPhysics {
struct CapsuleShapeDesc;
} // namespace MorvekPhysics

// Hears one character's contacts. Init makes its kit-side half and must run
// before the listener is added to a character; it must be removed from its
// character before it is destroyed.
class MorvekPhysicsCharacterCollisionListener_Base {
public:
    virtual ~MorvekPhysicsCharacterCollisionListener_Base() = default;
    virtual bool Init() = 0;
    virtual void OnCharacterCollision(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult& result) = 0;
};

// The character a walking entity moves with. Its type and collision words
// are those of the phantom object it is to the collision filter.
class MorvekPhysicsCharacter_Base : public MorvekPhysicsPhantomObject {
public:
    enum SupportState : int32_t { kSupported = 0, kSliding = 1, kUnsupported = 2 };

    MorvekPhysicsCharacter_Base() = default;
    ~MorvekPhysicsCharacter_Base() override = default;
    MorvekPhysicsCharacter_Base(const MorvekPhysicsCharacter_Base&) = delete;
    MorvekPhysicsCharacter_Base& operator=(const MorvekPhysicsCharacter_Base&) = delete;

    virtual bool ReservedOperation2() { return false; }
    // A capsule of the record's radius between its two ends; without a record
    // one 1.6 high of radius 0.48 standing on the position.
    virtual bool CreateCapsule(const MorvekPhysics::CapsuleShapeDesc* capsule, const VintraMath::Vec4& position,
                               MorvekPhysicsWorld_Havok* world) = 0;
    // One selectable shape per listed entity (their bodies' shapes); the first is worn.
    virtual bool CreateFromShape(const std::vector<MorvekPhysicsEntity_Base*>& entities, const VintraMath::Vec4& position,
                                 MorvekPhysicsWorld_Havok* world) = 0;
    virtual bool ReservedOperation5() { return false; }
    virtual bool Update(float dt, MorvekPhysicsCollisionVolume_Base* volume) = 0;  // one physics step
    virtual bool GetTransform(VintraMath::Mat44& out) const = 0;
    virtual bool SetTransform(const VintraMath::Mat44& transform) = 0;  // false when a carried rider would penetrate
    virtual bool GetPosition(VintraMath::Vec4& out) const = 0;
    virtual bool Teleport(const VintraMath::Vec4& point) = 0;
    virtual bool GetLinearVelocity(VintraMath::Vec4& out) const = 0;
    virtual bool SetLinearVelocity(const VintraMath::Vec4& velocity) = 0;
    virtual bool GetCenter(VintraMath::Vec4& out) const = 0;
    virtual bool GetWorldAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const = 0;
    // What the character stands on, each output optional; true when supported.
    virtual bool GetSupportInfo(VintraMath::Vec4* normal, MorvekPhysicsEntity_Base** entity,
                                MorvekPhysicsCharacter_Base** character, bool* sliding, uint32_t* userData) const = 0;
    virtual bool SetAlignToSupportNormal(bool align) = 0;
    virtual bool AddCollisionFlags(uint32_t flags) = 0;
    virtual bool RemoveCollisionFlags(uint32_t flags) = 0;
    virtual bool HasCollisionFlags(uint32_t flags) const = 0;  // every given bit
    virtual uint32_t GetCollisionFlags() const = 0;
    virtual bool SetCollisionFlags(uint32_t flags) = 0;
    virtual uint32_t GetTypeFlags() const = 0;
    virtual bool AddCharacterListener(MorvekPhysicsCharacterCollisionListener_Havok* listener) = 0;
    virtual bool RemoveCharacterListener(MorvekPhysicsCharacterCollisionListener_Havok* listener) = 0;
    // This character rides the carrier at the offset (its present place
    // relative to the carrier without one); chains are refused.
    virtual bool AttachCharacter(MorvekPhysicsCharacter_Base* carrier, const VintraMath::Vec4* offset) = 0;
    virtual bool DetachCharacter() = 0;
    virtual MorvekPhysicsEntity_Base* GetAssociatedEntity() const = 0;
};

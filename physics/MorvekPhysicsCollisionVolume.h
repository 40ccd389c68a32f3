// Collision volumes: regions of the world that take no part in the
// simulation but know which bodies and characters overlap them. A box
// volume keeps the list of what overlaps its box; a shaped volume answers
// by testing its shape. Box operations answer false on a shaped volume and
// shape operations on a box volume, changing nothing.
#pragma once

#include "physics/MorvekPhysicsCollisionFilter.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

class MorvekPhysicsEntity_Base;
class MorvekPhysicsWorld_Havok;
class MorvekPhysicsCollisionVolume_Base;
class hkpPhantom;
class hkpPhantomOverlapListener;

// A user's overlap listener and the volume it is attached to.
struct MorvekPhysicsVolumeListener {
    hkpPhantomOverlapListener* kitListener = nullptr;
    MorvekPhysicsCollisionVolume_Base* volume = nullptr;
};

class MorvekPhysicsCollisionVolume_Base : public MorvekPhysicsPhantomObject {
public:
    MorvekPhysicsCollisionVolume_Base();
    ~MorvekPhysicsCollisionVolume_Base() override;
    MorvekPhysicsCollisionVolume_Base(const MorvekPhysicsCollisionVolume_Base&) = delete;
    MorvekPhysicsCollisionVolume_Base& operator=(const MorvekPhysicsCollisionVolume_Base&) = delete;

    virtual bool GetTransform(VintraMath::Mat44& out) const = 0;
    virtual bool SetTransform(const VintraMath::Mat44& transform) = 0;
    virtual bool GetPosition(VintraMath::Vec4& out) const = 0;
    virtual bool SetPosition(const VintraMath::Vec4& position) = 0;
    virtual bool SetAabb(const VintraMath::Vec4& minimum, const VintraMath::Vec4& maximum) = 0;
    virtual bool GetAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const = 0;
    // The entities and characters overlapping the volume, each output up to
    // the count it holds on entry; the counts become the numbers written.
    // With skipOwner, objects of that owner handle are passed over. True when
    // anything (not passed over) overlaps, written or not; false outside a world.
    virtual bool GetOverlaps(bool skipOwner, uint32_t ownerHandle, MorvekPhysicsEntity_Base** entities, int* entityCount,
                             MorvekPhysicsPhantomObject** characters, int* characterCount) = 0;
    virtual bool AddCollisionFlags(uint32_t flags) = 0;
    virtual bool RemoveCollisionFlags(uint32_t flags) = 0;
    virtual bool HasCollisionFlags(uint32_t flags) const = 0;  // every given bit
    virtual uint32_t GetCollisionFlags() const = 0;
    virtual bool SetCollisionFlags(uint32_t flags) = 0;
    virtual uint32_t GetTypeFlags() const = 0;
    virtual bool AddVolumeListener(MorvekPhysicsVolumeListener* listener) = 0;
    virtual bool RemoveVolumeListener(MorvekPhysicsVolumeListener* listener) = 0;
    // The sphere under at most one placing wrapper takes the radius in place.
    virtual bool SetSphereRadius(float radius) = 0;
};

class MorvekPhysicsCollisionVolume_Havok : public MorvekPhysicsCollisionVolume_Base {
public:
    MorvekPhysicsCollisionVolume_Havok();
    ~MorvekPhysicsCollisionVolume_Havok() override;

    bool GetTransform(VintraMath::Mat44& out) const override;
    bool SetTransform(const VintraMath::Mat44& transform) override;
    bool GetPosition(VintraMath::Vec4& out) const override;
    bool SetPosition(const VintraMath::Vec4& position) override;
    bool SetAabb(const VintraMath::Vec4& minimum, const VintraMath::Vec4& maximum) override;
    bool GetAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const override;
    bool GetOverlaps(bool skipOwner, uint32_t ownerHandle, MorvekPhysicsEntity_Base** entities, int* entityCount,
                     MorvekPhysicsPhantomObject** characters, int* characterCount) override;
    bool AddCollisionFlags(uint32_t flags) override { return SetCollisionFlags(collisionWord | flags); }
    bool RemoveCollisionFlags(uint32_t flags) override { return SetCollisionFlags(collisionWord & ~flags); }
    bool HasCollisionFlags(uint32_t flags) const override { return (collisionWord & flags) == flags; }
    uint32_t GetCollisionFlags() const override { return collisionWord; }
    bool SetCollisionFlags(uint32_t flags) override;  // the same word again re-filters nothing
    uint32_t GetTypeFlags() const override { return typeWord; }
    bool AddVolumeListener(MorvekPhysicsVolumeListener* listener) override;
    bool RemoveVolumeListener(MorvekPhysicsVolumeListener* listener) override;
    bool SetSphereRadius(float radius) override;

    // Takes the caller's reference to the phantom, which then names this
    // volume; a phantom held before is let go.
    void SetPhantom(hkpPhantom* phantom);
    hkpPhantom* GetPhantom() const { return m_phantom; }
    MorvekPhysicsWorld_Havok* GetWorld() const { return m_world; }
    void SetWorld(MorvekPhysicsWorld_Havok* world) { m_world = world; }
    int GetRefilterCount() const { return m_refilterCount; }

private:
    bool IsBox() const;
    void Refilter();

    MorvekPhysicsWorld_Havok* m_world = nullptr;
    hkpPhantom* m_phantom = nullptr;
    int m_refilterCount = 0;
};

// The type and collision words every physics object carries, and the
// engine's collision filter: two objects touch only when each one's type
// word shares a bit with the other's collision word. Casts add ignore lists
// and words of their own for their duration; the game then vetoes pairs.
#pragma once

#include "hkpCollisionFilter.h"

#include <cstdint>

class MorvekPhysicsEntity_Havok;
class MorvekPhysicsWorld_Havok;
class hkpRigidBody;

namespace MorvekCollisionFlags {
constexpr uint32_t kNone = 0;
constexpr uint32_t kStatic = 0x1;
constexpr uint32_t kDynamic = 0x2;
constexpr uint32_t kKeyframed = 0x4;
constexpr uint32_t kCharacter = 0x8;
constexpr uint32_t kVurizize = 0x10;
constexpr uint32_t kPlayerVurizize = 0x20;
constexpr uint32_t kVurizizePhantom = 0x40;
constexpr uint32_t kKeyframedBodyPart = 0x80;
constexpr uint32_t kSecondaryBodyPart = 0x100;
constexpr uint32_t kCollisionVolume = 0x200;
constexpr uint32_t kDMMBoundingBox = 0x400;
constexpr uint32_t kDMMTetApprox = 0x800;
constexpr uint32_t kDMMTetExact = 0x1000;
constexpr uint32_t kCamera = 0x4000;
constexpr uint32_t kLineOfSight = 0x8000;
constexpr uint32_t kProjectile = 0x10000;
constexpr uint32_t kSPH = 0x20000;
constexpr uint32_t kPlayerNavigation = 0x40000;
constexpr uint32_t kPlayerNavOnly = kPlayerNavigation;
constexpr uint32_t kNavigation = 0x80000;
constexpr uint32_t kNavOnly = kNavigation;
constexpr uint32_t kStickyNavigation = 0x100000;
constexpr uint32_t kStickyNav = kStickyNavigation;
constexpr uint32_t kAll = 0x13ff;
constexpr uint32_t kAllPhysical = 0x11bf;
constexpr uint32_t kVolumeCollision = kAll & ~kCollisionVolume;  // 0x11ff
} // namespace MorvekCollisionFlags

// The kit filter info a phantom carries to say what its user data points at.
constexpr uint32_t kVolumePhantomFilterInfo = 0xF000;

// The engine object behind a phantom: a character proxy or a trigger volume.
class MorvekPhysicsPhantomObject {
public:
    virtual ~MorvekPhysicsPhantomObject() = default;
    uint32_t typeWord = MorvekCollisionFlags::kCharacter;
    uint32_t collisionWord = MorvekCollisionFlags::kAll;
    uint32_t owner = 0;                       // handle of the owning entity
    hkpRigidBody* associatedBody = nullptr;   // a character's own body, which it never touches
};

class MorvekPhysicsCollisionFilter_Base {
public:
    static constexpr int kMaxIgnored = 128;

    virtual ~MorvekPhysicsCollisionFilter_Base() = default;
    virtual bool Initialize() = 0;
    virtual bool SetIgnoredEntities(int set, MorvekPhysicsEntity_Havok* const* list, int count) = 0;
    virtual bool SetIgnoredCharacters(int set, MorvekPhysicsPhantomObject* const* list, int count) = 0;
    virtual bool SetIgnoredRens(int set, const uint32_t* list, int count) = 0;
    virtual bool ShouldCollide(MorvekPhysicsEntity_Havok*, MorvekPhysicsEntity_Havok*) { return true; }
    virtual bool ShouldCollide(MorvekPhysicsEntity_Havok*, MorvekPhysicsPhantomObject*) { return true; }
    virtual bool ShouldCollide(MorvekPhysicsPhantomObject*, MorvekPhysicsPhantomObject*) { return true; }
    virtual const hkpCollisionFilter* GetHavokCollisionFilter() const = 0;
};

// What a ray or linear cast sets on every filter of its world for its duration.
struct MorvekCastFilterState {
    bool ray = false;
    bool linear = false;
    MorvekPhysicsEntity_Havok* entity = nullptr;
    MorvekPhysicsPhantomObject* character = nullptr;
    bool castFlag = false;  // only the cast's collision word against the other side's type decides
    uint32_t typeWord = MorvekCollisionFlags::kAllPhysical;
    uint32_t collisionWord = MorvekCollisionFlags::kAllPhysical;
};

class MorvekPhysicsCollisionFilter_Havok : public MorvekPhysicsCollisionFilter_Base {
public:
    MorvekPhysicsCollisionFilter_Havok();
    ~MorvekPhysicsCollisionFilter_Havok() override;
    MorvekPhysicsCollisionFilter_Havok(const MorvekPhysicsCollisionFilter_Havok&) = delete;
    MorvekPhysicsCollisionFilter_Havok& operator=(const MorvekPhysicsCollisionFilter_Havok&) = delete;

    bool Initialize() override;  // makes the kit filter; before it the filter joins no world
    bool SetIgnoredEntities(int set, MorvekPhysicsEntity_Havok* const* list, int count) override;
    bool SetIgnoredCharacters(int set, MorvekPhysicsPhantomObject* const* list, int count) override;
    bool SetIgnoredRens(int set, const uint32_t* list, int count) override;
    const hkpCollisionFilter* GetHavokCollisionFilter() const override { return m_kitFilter; }

    // A cast's words and lists, and back to the neutral state after it.
    void BeginCast(const MorvekCastFilterState& cast);
    void EndCast();
    const MorvekCastFilterState& GetCastState() const { return m_cast; }
    int GetIgnoredCount() const { return m_ignoredEntityCount + m_ignoredCharacterCount + m_ignoredRenCount; }

    // The decisions the kit asks for.
    bool IsPairEnabled(const hkpCollidable& a, const hkpCollidable& b);
    bool IsRayEnabled(const hkpCollidable& target);

    MorvekPhysicsWorld_Havok* GetWorld() const { return m_world; }
    void SetWorld(MorvekPhysicsWorld_Havok* world) { m_world = world; }

    // The engine object behind a phantom: its character, or its volume (a
    // phantom marked with kVolumePhantomFilterInfo); null for anything else.
    static MorvekPhysicsPhantomObject* CharacterOf(const hkpCollidable& collidable);
    static MorvekPhysicsPhantomObject* VolumeOf(const hkpCollidable& collidable);

private:
    struct Side;
    Side Describe(const hkpCollidable& collidable) const;
    bool IsIgnored(const Side& side) const;

    hkpCollisionFilter* m_kitFilter = nullptr;
    MorvekPhysicsWorld_Havok* m_world = nullptr;
    MorvekPhysicsPhantomObject* m_ignoredCharacters[kMaxIgnored] = {};
    int m_ignoredCharacterCount = 0;
    MorvekPhysicsEntity_Havok* m_ignoredEntities[kMaxIgnored] = {};
    int m_ignoredEntityCount = 0;
    uint32_t m_ignoredRens[kMaxIgnored] = {};
    int m_ignoredRenCount = 0;
    MorvekCastFilterState m_cast;
};

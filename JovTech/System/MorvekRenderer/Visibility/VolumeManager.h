// Trigger volumes: a box, sphere, cylinder or plane rectangle placed in its
// owner's frame and filtered by a 16-bit group mask, and the engine-wide
// manager that owns them, their pools and their lists.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeTask.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/JOVPoolAllocator.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <memory>

namespace jov {
class TaskBuilder;
class TaskList;
} // namespace jov

namespace Morvek {

// Shape types: name CRCs of the shapes' display names (any letter case).
constexpr uint32_t kVolumeShapeBox = 0x614FD3A2;       // "Box": full size along x, y, z
constexpr uint32_t kVolumeShapeSphere = 0x14C300A2;    // "Sphere": radii along x, y, z
constexpr uint32_t kVolumeShapeCylinder = 0x381518CF;  // "Cylinder": diameters along x and z, height along y
constexpr uint32_t kVolumeShapePlane = 0xF0C5182D;     // "Plane": width x, height y, crossed along z
constexpr uint32_t kVolumeShapeNone = 0x68413267;      // "None"

// Group mask bits.
constexpr uint16_t kVolumeGroupPlayer = 0x1000;
constexpr uint16_t kVolumeGroupNPC = 0x2000;
constexpr uint16_t kVolumeGroupProp = 0x4000;

// Volume flags.
constexpr uint8_t kVolumeFlagDebugDraw = 0x1;
constexpr uint8_t kVolumeFlagPaired = 0x2;
constexpr uint8_t kVolumeFlagEnabled = 0x4;

class alignas(16) VolumeComp {
public:
    explicit VolumeComp(RenID owner);

    void SetShapeType(uint32_t shape);                         // moves the volume in or out of the plane list
    void SetExtents(const VintraMath::Vec4& extents);         // a zero component raises every component to at least 1
    void SetLocalOffset(const VintraMath::Vec4& offset) { localOffset = offset; }
    void SetGroupMask(uint16_t mask) { groupMask = mask; }
    uint16_t GetGroupMask() const { return groupMask; }
    RenID GetOwner() const { return renID; }
    bool IsDebugDrawOn() const { return (flags & kVolumeFlagDebugDraw) != 0; }
    void SetDebugDraw(bool on);
    bool IsEnabled() const { return (flags & kVolumeFlagEnabled) != 0; }
    void SetEnabled(bool on);
    void UpdateTransform();                                    // world-to-local := inverse of the owner's world matrix

    static bool ContainsPoint(const VolumeComp* volume, const VintraMath::Vec4& point, uint16_t mask);  // a non-zero mask must share a bit
    static VintraMath::Vec4 ReciprocalExtents(const VolumeComp* volume);
    static bool ContainsPointKernel(const VolumeComp* volume, const VintraMath::Vec4& point,
                                    const VintraMath::Vec4& reciprocal, uint16_t mask);
    static void GetWorldBounds(const VolumeComp* volume, VintraMath::Vec4& minimum, VintraMath::Vec4& maximum);
    static void ComputeWorldBounds(const VolumeComp* volume, VintraMath::Vec4& minimum, VintraMath::Vec4& maximum,
                                   const VintraMath::Mat44& ownerWorld);
    static float DistanceToPoint(const VolumeComp* volume, const VintraMath::Vec4& point);    // from the owner's position
    static bool IsBehindPlane(const VolumeComp* volume, const VintraMath::Vec4& point);       // plane volumes only
    static bool SnapInDirection(const VolumeComp* volume, VintraMath::Vec4& point, const VintraMath::Vec4& direction);
    // Whether the move from previous to current crosses an enabled plane
    // volume's rectangle (t = 0 counts): direction +1 against the plane's
    // normal (an enter), -1 along it (an exit).
    static bool TestPlaneCrossing(const VolumeComp* volume, const VintraMath::Vec4& previous,
                                  const VintraMath::Vec4& current, int& direction, uint16_t mask);

    VintraMath::Mat44 worldToLocal;
    VintraMath::Vec4 localOffset{0, 0, 0, 0};
    VintraMath::Vec4 extents{1, 1, 1, 0};
    RenID renID;
    uint16_t groupMask = 0;
    uint8_t flags = kVolumeFlagEnabled;
    uint32_t shapeType = kVolumeShapeNone;
    Ren* ownerSlot = nullptr;
};

// The owner's world matrix: identity when the owner has no location.
VintraMath::Mat44 VolumeOwnerMatrix(const VolumeComp* volume);

// What the volume events ask of the game components; the engine binds them.
// A hook left null is skipped.
struct VolumeEventHooks {
    // The game components' volume-state records: the pool's first slot, and
    // its kVolumeStateRecords in-use bytes through inUse; null when none.
    GameCompVolumeHeader* (*stateRecords)(const uint8_t** inUse) = nullptr;
    // False when the entity has no game component; else its record (null
    // when it takes no part) and whether its health is 0 or less.
    bool (*findGameComp)(RenID entity, GameCompVolumeHeader** record, bool* dead) = nullptr;
    void (*enter)(RenID entity, RenID volumeOwner) = nullptr;  // the component's enter event
    void (*exit)(RenID entity, RenID volumeOwner) = nullptr;   // the component's exit event
    void (*exitAll)(RenID entity) = nullptr;                   // an exit for each inside entry, then the record is freed

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
VolumeEventHooks& GetVolumeEventHooks();
void ResetVolumeEventHooks();

class VolumeManager {
public:
    static constexpr uint32_t kPoolSize = 384;
    static constexpr uint32_t kDestructiblePoolSize = 100;

    VolumeManager();
    virtual ~VolumeManager();
    VolumeManager(const VolumeManager&) = delete;
    VolumeManager& operator=(const VolumeManager&) = delete;

    virtual void ThinkAll();    // nothing to do each frame
    virtual void UpdateAll();   // delivers the volume task's enter and exit results

    void RunVolumeTask();                                  // tests every taking-part entity against the pooled volumes
    void ProcessRenVolumeEvents(RenID entity, int mode);   // 0: the plane volumes crossed since the previous position; 1: enters the nearest plane volume
    const VolumeTaskHeader* TaskHeader() const { return mTaskHeader.get(); }  // null before the first run

    VolumeComp* GetOrCreateComp(RenID owner);              // null when the pool is exhausted or the owner is gone
    VolumeComp* Find(RenID owner) { return mVolumes.find(owner); }
    VolumeComp* UpdateCompBroadphase(RenID owner);         // refreshes the volume's transform; null without one
    void DestroyComp(RenID owner);
    void FreeComp(VolumeComp* volume);
    void DestroyAllComps();
    // Every volume of a destruction volume (and any other in the
    // destruction's pool) goes with its entity, then the pool itself.
    void DestroyDMMVolumes();
    bool GetContaining(const VintraMath::Vec4& point, uint16_t* groupMask, VolumeComp** volume, RenID* owner,
                       uint16_t mask);                     // the first in owner order
    bool ToggleDebugDraw();                                // flips every volume's debug flag; false

    SortedCompPtrList<VolumeComp>& Volumes() { return mVolumes; }
    SortedCompPtrList<VolumeComp>& PlaneVolumes() { return mPlaneVolumes; }
    const uint8_t* InUse() const { return mInUse; }
    bool HasDestructiblePool() const { return mDestructiblePool != nullptr; }

    // Whether an entity is a destruction volume, one that serves only the
    // set-up of destructible objects (its volume then comes from the
    // destruction's pool); the destruction system installs it.
    bool (*isDMMVolumeRen)(RenID owner) = nullptr;

private:
    SortedCompPtrList<VolumeComp> mVolumes;
    SortedCompPtrList<VolumeComp> mPlaneVolumes;
    JOVPoolAllocator mPool;
    std::unique_ptr<JOVPoolAllocator> mDestructiblePool;
    uint8_t mInUse[kPoolSize] = {};
    std::unique_ptr<VolumeTaskHeader> mTaskHeader;
    std::unique_ptr<jov::TaskList> mTaskList;
    std::unique_ptr<jov::TaskBuilder> mTaskBuilder;
};

extern VolumeManager* gpVolumeManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

#pragma once
// Morvek::LocationManager: the pool of location components, the queue of
// components whose previous position is to be refreshed, and radius queries
// over locations. The components an entity has (its presence bits) decide
// which of them the moved notification tells; the calls into other
// subsystems' components and into the sector system are the hooks below,
// bound by the engine as it creates those managers.

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/JOVMemPool.h"
#include "JovTech/Core/LibJOV/JovMutex.h"

#include <atomic>
#include <cstdint>

namespace Morvek {

// The components told of a move, in this order, each when its presence bit is set.
enum class LocationMovedTarget : uint8_t {
    Physics,       // 0x0002, only when notifyPhysics
    Game,          // 0x4000
    Light,         // 0x0020
    Animation,     // 0x0040
    Spline,        // 0x0100
    Destructible,  // 0x0001
    Cloth,         // 0x0200
    Display,       // 0x0010
    EdgeSystem,    // 0x1000
    Audio,         // 0x0008
    Volume,        // 0x2000
    Social,        // 0x0004
    DMMAffector,   // 0x0400
    Count
};
uint32_t LocationMovedTargetBit(LocationMovedTarget target);

// What a teleport resets, in this order, after the sector membership is re-evaluated.
enum class LocationTeleportStep : uint8_t {
    Cloth,
    ChoreManager,
    AI,             // the brain's event 0x2E44C3D4, movement and perception reset
    Player,
    CameraSystem,
    Animation,
    AttachedSectors,
    Destructible,   // a body marked 0x40 gets 0x400000
    VolumeEvents,   // VolumeManager::ProcessRenVolumeEvents(entity, 1)
    Count
};

using LocationMovedFn = void (*)(Ren* ren, const VintraMath::Mat44& oldMatrix, LocationComp* location);
using LocationTeleportFn = void (*)(Ren* ren, LocationComp* location, int flag);

struct LocationHooks {
    LocationMovedFn moved[size_t(LocationMovedTarget::Count)] = {};
    LocationTeleportFn teleported[size_t(LocationTeleportStep::Count)] = {};
    void (*attachmentOwnerMoved)(Ren* ren) = nullptr;
    void (*propagateSectorToAttached)(Ren* ren) = nullptr;
    RenID (*findAttachedByName)(Ren* ren, uint32_t nameCrc) = nullptr;      // 0 when none
    bool (*physicalBodyCentre)(const Ren* ren, VintraMath::Vec4& out) = nullptr;  // true while a physical behaviour drives it
    const float* frameTime = nullptr;                                       // the frame's game step; null reads 0

    // The sector system.
    bool (*sectorFollowMove)(LocationComp* location, const VintraMath::Vec4& from, const VintraMath::Vec4& to) = nullptr;
    void (*sectorPlaceAtPoint)(LocationComp* location, const VintraMath::Vec4& point) = nullptr;
    void (*sectorCopyFrom)(LocationComp* location, const LocationComp* other) = nullptr;
    void (*sectorAdd)(LocationComp* location, void* sector) = nullptr;
    void (*sectorSetMobile)(LocationComp* location, bool mobile) = nullptr;
    void (*sectorRemoveEntity)(RenID ren) = nullptr;
    void* (*sectorAtPoint)(const VintraMath::Vec4& point) = nullptr;
    void* (*sectorOfIndex)(int index) = nullptr;
    bool (*sectorIsVisible)(const void* sector) = nullptr;                  // its mark equals the renderer's current mark
    int (*sectorsNear)(void* sector, const VintraMath::Vec4& centre, float radius, void** out, int max) = nullptr;
    int (*sectorEntities)(void* sector, RenID* out, int max) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};

LocationHooks& GetLocationHooks();
void ResetLocationHooks();

constexpr uint32_t kLocationPoolSize = 8000;
constexpr uint32_t kPrevPositionQueueSize = 2500;

class LocationManager {
public:
    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    LocationComp* GetOrCreateLocationComp(RenID h);
    LocationComp* InitFromMatrix(RenID h, const VintraMath::Mat44& m);  // no notification
    void DestroyComp(RenID h);
    void DestroyAllComps();
    void FlushPrevPositions();
    LocationComp* GetLocationCompMatrix(RenID h);
    int GetInRadius(const VintraMath::Vec4& centre, float radius, void* sector, CompsInRadius<LocationComp>& result,
                    int maxResults);

    void QueuePrevPosition(LocationComp* comp);  // safe from any thread
    uint32_t QueuedPrevPositions() const;        // entries waiting for the next flush
    const JOVMemPool<LocationComp>& Pool() const { return mPool; }

private:
    void FreeComp(LocationComp* comp);
    void FlushLocked();

    JOVMemPool<LocationComp> mPool;
    jov_mutex_t mSection;
    std::atomic<uint32_t> mQueueCount{0};
    std::atomic<RenID> mQueue[kPrevPositionQueueSize] = {};
};

extern LocationManager* gpLocationManager;  // created by the engine
LocationManager* GetLocationMgr();

} // namespace Morvek

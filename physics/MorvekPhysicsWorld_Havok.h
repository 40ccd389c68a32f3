// The physics world over the physics kit: the kit world it owns and steps,
// the contacts it delivers after each step, the impulses contact listeners
// queue for after the step, and the adding and removing of bodies, filters
// and contact listeners.
#pragma once

#include "physics/MorvekPhysicsWorld_Base.h"

#include "hkBase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class MorvekPhysicsCollisionFilter_Havok;
class MorvekCollisionListener;
class MorvekPhysicsEntity_Havok;
class hkpWorld;
class hkpRigidBody;
class hkpCollisionFilterList;
class hkpShape;
struct hkpContactProcessEvent;

class MorvekPhysicsWorld_Havok : public MorvekPhysicsWorld_Base {
public:
    using StepCallback = void (*)(float dt);

    static constexpr float kDefaultWorldSize = 10000.0f;
    static constexpr int kMaxImpulses = 256;
    static constexpr int kMaxCollisionListeners = 31;  // of 32 places
    static constexpr int kMaxContactEvents = 2048;
    static constexpr int kMaxBatch = 128;

    MorvekPhysicsWorld_Havok();
    ~MorvekPhysicsWorld_Havok() override;

    // Builds the kit world: single-threaded on this platform.
    virtual bool InitDefault();
    virtual bool Create(bool highQualityLoadedBodies, bool multithreaded, int threadCount);
    virtual void SetTimeStep(float dt);  // 0 changes nothing
    // Stack memory for the worker threads of a multithreaded world; a
    // single-threaded world has none and refuses it.
    virtual bool SetWorkerMemory(void* block, size_t size);
    void SetStepCallback(StepCallback callback) { m_stepCallback = callback; }
    virtual void FrameSetup(float dt);
    // Steps the kit world, delivers the step's contacts and applies the queued
    // impulses; a negative step only applies the impulses and 0 does nothing.
    // The step callback hears of every step.
    virtual void Step(float dt, bool resetWorkerTimers);
    virtual void FinishLoad();  // the first frame after a world load

    // Bodies made from shape records, already in this world: fixed ones with
    // motion type fixed, dynamic ones with mass 1 spread over the shape's
    // volume and the loaded-body quality. A record whose placement is not the
    // identity wraps its shape in a translation, or in a whole transform when
    // it also turns. A world without its kit world only records a body at the
    // position.
    MorvekPhysicsEntity_Base* CreateSphereBody(bool fixed, const MorvekPhysics::SphereShapeDesc& shape,
                                               const VintraMath::Vec4& position) override;
    MorvekPhysicsEntity_Base* CreateBoxBody(bool fixed, const MorvekPhysics::BoxShapeDesc& shape,
                                            const VintraMath::Vec4& position) override;
    // A capsule has no fallback: a world without its kit world makes none.
    virtual MorvekPhysicsEntity_Base* CreateCapsuleBody(bool fixed, const MorvekPhysics::CapsuleShapeDesc& shape,
                                                        const VintraMath::Vec4& position);
    // None, with nothing made, for fewer than 3 vertices. Asked to compute
    // planes, a hull of 4 vertices gets its tetrahedron's outward faces.
    virtual MorvekPhysicsEntity_Base* CreateConvexBody(bool fixed, const MorvekPhysics::ConvexMeshShapeDesc& shape,
                                                       const VintraMath::Vec4& position);
    MorvekPhysicsEntity_Base* CreateCylinderBody(bool fixed, const MorvekPhysics::CylinderShapeDesc& shape,
                                                 const VintraMath::Vec4& position) override;

    virtual bool AddEntity(MorvekPhysicsEntity_Havok* entity);
    virtual bool RemoveEntity(MorvekPhysicsEntity_Havok* entity);
    virtual bool AddEntityBatch(MorvekPhysicsEntity_Havok* const* entities, int count);     // all or none
    virtual bool RemoveEntityBatch(MorvekPhysicsEntity_Havok* const* entities, int count);  // all or none
    virtual bool AddCollisionFilter(MorvekPhysicsCollisionFilter_Havok* filter);  // the newest filter is asked first
    virtual bool RemoveCollisionFilter(MorvekPhysicsCollisionFilter_Havok* filter);
    virtual bool AddCollisionListener(MorvekCollisionListener* listener);
    virtual bool RemoveCollisionListener(MorvekCollisionListener* listener);
    virtual void GetGravity(float out[3]) const;
    virtual void SetGravity(const float gravity[3]);  // wakes this world's bodies
    virtual float GetWorldSize() const { return m_worldSize; }
    virtual void GetV4WorldExtents(float out[4]) const;

    // A physics asset made from its packed bytes (the kit keeps its own copy);
    // null for no bytes. Released through ReleaseAsset.
    virtual void* LoadAsset(const void* data, size_t size);
    virtual void ReleaseAsset(void* asset);
    size_t GetLoadedAssetCount() const { return m_loadedAssets; }

    // Set on a thread while the kit asks a collision filter, so lookups made
    // from inside the filter do not take the world lock.
    struct SScopedIsInCollisionFilter {
        SScopedIsInCollisionFilter();
        ~SScopedIsInCollisionFilter();
        SScopedIsInCollisionFilter(const SScopedIsInCollisionFilter&) = delete;
        SScopedIsInCollisionFilter& operator=(const SScopedIsInCollisionFilter&) = delete;
        bool saved;
    };
    static bool IsInCollisionFilter();

    void Lock();
    void Unlock();
    static int GetLockDepth();
    hkpWorld* GetHavokWorld() const { return m_world; }
    static MorvekPhysicsWorld_Havok* FindWorld(const hkpWorld* world);

    // An impulse for the body once the step's contacts are delivered; at most
    // 256 wait, later ones of the same step are dropped. Any thread may queue.
    bool QueueImpulse(hkpRigidBody* body, const hkVector4& impulse);
    int GetQueuedImpulseCount() const { return m_impulseCount; }
    // A contact the kit reported during the step, for delivery after it.
    void QueueContactEvent(MorvekCollisionListener* listener, hkpContactProcessEvent& event);
    size_t GetQueuedContactEventCount() const { return m_contactEvents.size(); }

    std::vector<MorvekPhysicsCollisionFilter_Havok*> GetCollisionFilters() const;  // in the order the kit asks them
    size_t GetListenerCount() const { return size_t(m_listenerCount); }
    MorvekCollisionListener* GetListener(int index) const;
    size_t GetMemorySize() const { return m_workerMemorySize; }
    uint8_t GetLoadedBodyQuality() const { return m_loadedBodyQuality; }

    struct StepInfo {
        float startTime = 0.0f, endTime = 0.0f, step = 0.0f, inverseStep = 0.0f;
    };
    const StepInfo& GetStepInfo() const { return m_stepInfo; }

private:
    struct QueuedImpulse {
        hkpRigidBody* body;
        hkVector4 impulse;
    };
    struct QueuedContact {
        MorvekCollisionListener* listener;
        MorvekPhysicsEntity_Base* entityA;
        MorvekPhysicsEntity_Base* entityB;
        hkVector4 position;
        hkVector4 normal;
        float distance;
        bool removed;
    };
    // Marks the queued contacts of a destroyed body so they are not delivered.
    struct ContactQueueWatch : MorvekPhysicsEntityListener {
        MorvekPhysicsWorld_Havok* world = nullptr;
        void EntityDestroyed(MorvekPhysicsEntity_Base* entity) override;
    };

    void DeliverContactEvents();
    void ApplyQueuedImpulses();
    void DropContactEventsOf(const MorvekCollisionListener* listener);
    bool HoldsBody(const MorvekPhysicsEntity_Havok* entity) const;
    void Refilter();
    // Builds a body over the shape (taking the caller's reference to it),
    // attaches it to a new entity and adds it to the kit world.
    MorvekPhysicsEntity_Havok* BuildBody(bool fixed, const hkpShape* shape, const VintraMath::Vec4& position,
                                         bool thinBoxSpinLimit, bool lockWhileAdding);

    ContactQueueWatch m_contactWatch;
    MorvekPhysicsManager_Havok* m_manager = nullptr;
    StepCallback m_stepCallback = nullptr;
    hkpWorld* m_world = nullptr;
    hkpCollisionFilterList* m_filterList = nullptr;
    StepInfo m_stepInfo;
    float m_worldSize = kDefaultWorldSize;
    float m_extents[4] = {kDefaultWorldSize, kDefaultWorldSize, kDefaultWorldSize, kDefaultWorldSize};
    uint8_t m_loadedBodyQuality = 4;
    int m_listenerCount = 0;
    std::array<MorvekCollisionListener*, kMaxCollisionListeners + 1> m_listeners{};
    std::array<QueuedImpulse, kMaxImpulses> m_impulses{};
    int m_impulseCount = 0;
    std::vector<QueuedContact> m_contactEvents;
    void* m_workerMemory = nullptr;
    size_t m_workerMemorySize = 0;
    size_t m_loadedAssets = 0;
};

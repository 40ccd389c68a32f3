// The physics world over the physics kit: the kit world it owns and steps,
// the contacts it delivers after each step, the impulses contact listeners
// queue for after the step, and the adding and removing of bodies, filters
// and contact listeners.
#pragma once

#include "physics/MorvekPhysicsCastInput.h"
#include "physics/MorvekPhysicsWorld_Base.h"

#include "hkBase.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class MorvekPhysicsCollisionFilter_Havok;
class MorvekCollisionListener;
class MorvekPhysicsEntity_Havok;
class MorvekPhysicsConstraint_Havok;
class MorvekPhysicsCharacter_Havok;
class hkpWorld;
class hkpRigidBody;
class hkpCollisionFilterList;
class hkpShape;
class hkpConvexShape;
struct hkpContactProcessEvent;
class hkpRayHitCollector;
class hkpCdPointCollector;
struct hkpWorldRayCastInput;
class hkPackfileData;
class hkRootLevelContainer;

// Holds a world's lock for a scope; no world takes none.
class MorvekPhysicsWorldLock {
public:
    explicit MorvekPhysicsWorldLock(MorvekPhysicsWorld_Havok* world);
    ~MorvekPhysicsWorldLock();
    MorvekPhysicsWorldLock(const MorvekPhysicsWorldLock&) = delete;
    MorvekPhysicsWorldLock& operator=(const MorvekPhysicsWorldLock&) = delete;

private:
    MorvekPhysicsWorld_Havok* m_world;
};

class MorvekPhysicsWorld_Havok : public MorvekPhysicsWorld_Base {
public:
    using StepCallback = void (*)(float dt);

    static constexpr float kDefaultWorldSize = 10000.0f;
    static constexpr int kMaxImpulses = 256;
    static constexpr int kMaxCollisionListeners = 31;  // of 32 places
    static constexpr int kMaxContactEvents = 2048;
    static constexpr int kMaxBatch = 128;
    static constexpr int kMaxStepWorkers = 4;

    MorvekPhysicsWorld_Havok();
    ~MorvekPhysicsWorld_Havok() override;

    // Builds the kit world: single-threaded on this platform.
    virtual bool InitDefault();
    // A multithreaded world steps with min(threadCount, 4) workers of its own
    // beside the calling thread, each with its kit thread memory.
    virtual bool Create(bool highQualityLoadedBodies, bool multithreaded, int threadCount);
    int GetWorkerThreadCount() const;  // the workers ready to take part in a step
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
    // planes, a hull of 4 vertices gets its tetrahedron's outward faces and
    // any other hull the planes of its faces.
    virtual MorvekPhysicsEntity_Base* CreateConvexBody(bool fixed, const MorvekPhysics::ConvexMeshShapeDesc& shape,
                                                       const VintraMath::Vec4& position);
    MorvekPhysicsEntity_Base* CreateCylinderBody(bool fixed, const MorvekPhysics::CylinderShapeDesc& shape,
                                                 const VintraMath::Vec4& position) override;
    // A plane body at the origin, bounded by the world's box.
    virtual MorvekPhysicsEntity_Base* CreatePlaneBody(bool fixed, const MorvekPhysics::PlaneShapeDesc& shape);
    // A mesh of the record's usable triangles (indices within the vertices,
    // none repeated, not degenerate) under a tree; none without any.
    virtual MorvekPhysicsEntity_Base* CreateMeshBody(bool fixed, const MorvekPhysics::MeshShapeDesc& shape,
                                                     const VintraMath::Vec4& position);
    // One shape per record (any list may be none), spheres, boxes, capsules,
    // cylinders, planes, hulls (always with their planes) and meshes (the
    // triangles within their vertices, no tree) in that order, under a list
    // when there is more than one; none without any.
    virtual MorvekPhysicsEntity_Base* CreateCompoundBody(
        bool fixed, const VintraMath::Vec4& position, const std::vector<MorvekPhysics::SphereShapeDesc>* spheres,
        const std::vector<MorvekPhysics::BoxShapeDesc>* boxes, const std::vector<MorvekPhysics::CapsuleShapeDesc>* capsules,
        const std::vector<MorvekPhysics::PlaneShapeDesc>* planes,
        const std::vector<MorvekPhysics::ConvexMeshShapeDesc>* convexes,
        const std::vector<MorvekPhysics::MeshShapeDesc>* meshes,
        const std::vector<MorvekPhysics::CylinderShapeDesc>* cylinders);
    // Hull bodies at the origin in no world, one per record at its index
    // (none for a record of fewer than 3 vertices).
    void CreateConvexBodies(std::vector<MorvekPhysicsEntity_Base*>& out, bool fixed,
                            const std::vector<MorvekPhysics::ConvexMeshShapeDesc>& records);

    // Collision volumes, already in this world; null without the kit world.
    // A box volume over the box of the two corners; a shaped volume with the
    // entity's shape or a shape record's, placed by the record's transform
    // (as a body's shape is) and moved to the position.
    virtual MorvekPhysicsCollisionVolume_Base* CreateAabbVolume(const VintraMath::Vec4& minimum, const VintraMath::Vec4& maximum);
    virtual MorvekPhysicsCollisionVolume_Base* CreateShapeVolume(MorvekPhysicsEntity_Base* entity, const VintraMath::Vec4& position);
    virtual MorvekPhysicsCollisionVolume_Base* CreateSphereVolume(const MorvekPhysics::SphereShapeDesc& shape,
                                                                  const VintraMath::Vec4& position);
    virtual MorvekPhysicsCollisionVolume_Base* CreateBoxVolume(const MorvekPhysics::BoxShapeDesc& shape,
                                                               const VintraMath::Vec4& position);
    virtual MorvekPhysicsCollisionVolume_Base* CreateCapsuleVolume(const MorvekPhysics::CapsuleShapeDesc& shape,
                                                                   const VintraMath::Vec4& position);
    virtual MorvekPhysicsCollisionVolume_Base* CreateCylinderVolume(const MorvekPhysics::CylinderShapeDesc& shape,
                                                                    const VintraMath::Vec4& position);
    virtual bool AddCollisionVolume(MorvekPhysicsCollisionVolume_Base* volume);
    virtual bool RemoveCollisionVolume(MorvekPhysicsCollisionVolume_Base* volume);

    // Joints between this world's bodies (MorvekPhysicsConstraint_Havok.cpp).
    // Entity A must be in this world and B, when given, too; with A none, B
    // takes A's place with the record's sides swapped and is held to the
    // world. A zero axis makes none. A world without its kit world records
    // the five marker kinds only.
    MorvekPhysicsConstraint_Base* CreateBallAndSocketConstraint(const MorvekPhysics::BallAndSocketConstraintInfo& info) override;
    MorvekPhysicsConstraint_Base* CreateStiffSpringConstraint(const MorvekPhysics::StiffSpringConstraintInfo& info) override;
    MorvekPhysicsConstraint_Base* CreateHingeConstraint(const MorvekPhysics::HingeConstraintInfo& info) override;
    MorvekPhysicsConstraint_Base* CreateLimitedHingeConstraint(const MorvekPhysics::LimitedHingeConstraintInfo& info) override;
    MorvekPhysicsConstraint_Base* CreatePrismaticConstraint(const MorvekPhysics::SliderConstraintInfo& info) override;
    MorvekPhysicsConstraint_Base* CreateRagdollConstraint(const MorvekPhysics::RagdollConstraintInfo& info) override;
    MorvekPhysicsConstraint_Base* CreatePulleyConstraint(const MorvekPhysics::PulleyConstraintInfo& info) override;   // both bodies
    MorvekPhysicsConstraint_Base* CreateSpringAction(const MorvekPhysics::SpringActionInfo& info) override;           // both bodies
    MorvekPhysicsConstraint_Base* CreateGenericConstraint(const MorvekPhysics::GenericConstraintInfo& info) override;  // A needed
    MorvekPhysicsConstraint_Base* CreateBallSocketChain(const MorvekPhysics::ChainBallAndSocketConstraintInfo& info) override;
    MorvekPhysicsConstraint_Base* CreatePoweredChain(
        const std::vector<MorvekPhysics::PoweredChainConstraintInfoElement>& elements) override;
    // False when the constraint is in a world already or its bodies are not
    // both in one; removal is refused for a constraint of another world.
    virtual bool AddConstraint(MorvekPhysicsConstraint_Havok* constraint);
    virtual bool RemoveConstraint(MorvekPhysicsConstraint_Havok* constraint);

    // A character's phantom joins the kit world (false when it is in already)
    // and the character refreshes its support; removal is refused for a
    // phantom in another world (MorvekPhysicsWorldCharacters.cpp).
    virtual bool AddCharacter(MorvekPhysicsCharacter_Havok* character);
    virtual bool RemoveCharacter(MorvekPhysicsCharacter_Havok* character);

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

    // Queries. Every ray and linear cast is first clipped to the world's box
    // (or to the box of the volume it names) and refused when nothing of it
    // is left; while it runs, the world's collision filters take its words
    // and ignore lists, and they are neutral again after it. Casts of one
    // world run one at a time. Distances are from the clipped start.
    bool CastRayClosest(const MorvekPhysics::CastInput& input, MorvekPhysics::CastHit& hit, float* distance);
    // count: the room in hits (and distances) on entry, the hits written on
    // return, nearest first.
    bool CastRayAll(const MorvekPhysics::CastInput& input, int& count, MorvekPhysics::CastHit* hits, float* distances);
    // Sweeps the input's swept entity from `from` to `to` (it is back where it
    // was afterwards); with the start-hit flag what touches it at the start
    // comes first, at distance 0.
    bool LinearCastClosest(const MorvekPhysics::CastInput& input, MorvekPhysics::CastHit& hit, float* distance);
    bool LinearCastAll(const MorvekPhysics::CastInput& input, int& count, MorvekPhysics::CastHit* hits, float* distances);
    // The entities that penetrate the entity, at most *count of them; true
    // when anything penetrates it, written or not. Without an output only
    // that answer.
    bool GetPenetrations(MorvekPhysicsEntity_Base* entity, uintptr_t userData, MorvekPhysicsEntity_Base** out, int* count);
    // Appends every entity of this world whose box overlaps the box of the two
    // corners and whose type word shares a bit with the mask.
    bool QueryAabb(std::vector<MorvekPhysicsEntity_Base*>& out, const float cornerA[3], const float cornerB[3],
                   uint32_t typeMask);
    // A region cache of the box on the calling thread's kit stack (null for
    // an invalid box or no stack); freed in the reverse order, on that thread.
    hkpBroadPhaseAabbCache* AllocQueryBuffer(const float cornerA[3], const float cornerB[3]);
    void FreeQueryBuffer(hkpBroadPhaseAabbCache* buffer);
    // Clips the segment to the world's box less the shrink on each side (or to
    // the volume's box); false when the cast is refused.
    bool ClipCastToWorld(hkVector4& from, hkVector4& to, const hkVector4& shrink,
                         const MorvekPhysicsCollisionVolume_Base* volume) const;

    // A loaded physics packfile: the loaded objects (kept alive while bodies
    // or joints made from them exist) and the root container, null when the
    // file did not parse.
    struct LoadedPackfile {
        hkPackfileData* data = nullptr;
        hkRootLevelContainer* root = nullptr;
    };
    static constexpr size_t kPackfileNameSize = 2048;

    // Opens "Mac/" and the name first, then the name with ".hkx" and ".hk.xml"
    // swapped; the reader follows the extension of the file opened. Null when
    // neither opens, for an empty name and for a name that does not fit.
    static LoadedPackfile* LoadPackfile(const char* name);
    // From bytes: the name only chooses the reader (".hk.xml" for XML).
    static LoadedPackfile* LoadPackfileFromMemory(const void* data, size_t size, const char* name, uint8_t* flag);
    static void ReleasePackfile(LoadedPackfile* packfile);
    // Adds copies of every system of a packfile (named, else the physics
    // asset of the key) to this world: each body becomes an entity, each
    // joint a constraint, appended to the lists when given. A rig's bodies
    // are behaviour bodies. False when no physics data was found.
    bool AddLoadedPhysicsData(uint32_t assetKey, const char* name, std::vector<MorvekPhysicsEntity_Havok*>* entities,
                              std::vector<MorvekPhysicsConstraint_Havok*>* constraints, bool rig);
    // Writes a copy of a packfile: XML for kind 1 from an XML source, else
    // binary; with a scale every body is replaced by its scaled copy.
    static bool SavePackfile(const char* source, const char* destination, int kind, const float* scale);

    // A physics asset made from its packed bytes, read by the name's
    // extension; null for no bytes. Released through ReleaseAsset.
    virtual void* LoadAsset(const void* data, size_t size, const char* name = nullptr);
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
    // A contact for its listener once the step is over: the pair's chosen
    // point, the bodies' relative speed along its normal and each body's
    // linear velocity as they met. At most 2048 wait; later ones of the same
    // step are dropped. Any thread may queue.
    bool QueueContactEvent(MorvekCollisionListener* listener, const hkpCollidable* first, const hkpCollidable* second,
                           const hkVector4& position, const hkVector4& normal, float relativeSpeed,
                           const hkVector4& firstVelocity, const hkVector4& secondVelocity);
    size_t GetQueuedContactEventCount() const
    {
        return std::min<size_t>(m_contactCount.load(), size_t(kMaxContactEvents));
    }

    struct QueuedContact {
        hkVector4 position;
        hkVector4 normal;
        MorvekCollisionListener* listener;
        MorvekPhysicsEntity_Base* first;
        MorvekPhysicsEntity_Base* second;
        float speed;  // signed: the first body's speed towards the second along the normal
        bool cancelled;
        hkVector4 firstVelocity;   // linear, as the bodies met
        hkVector4 secondVelocity;
    };
    // The delivery order: faster contacts first, then the later-made
    // listener, then the larger position and normal, x before y before z;
    // -1 when a goes first, 1 when b does, 0 when they are alike.
    static int CompareContactEvents(const QueuedContact& a, const QueuedContact& b);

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
    // Cancels the queued contacts of a destroyed body or listener.
    struct ContactQueueWatch : MorvekPhysicsEntityListener, MorvekPhysicsCollisionListenerListener {
        MorvekPhysicsWorld_Havok* world = nullptr;
        void EntityDestroyed(MorvekPhysicsEntity_Base* entity) override;
        void CollisionListenerDestroyed(MorvekCollisionListener* listener) override;
    };

    // The common parts of the casts: the filters take the input's words and
    // lists, the kit cast runs against the volume, the cache or the world.
    void BeginCastFilters(const MorvekPhysics::CastInput& input, bool linear);
    void EndCastFilters();
    bool RunRayCast(const MorvekPhysics::CastInput& input, hkpRayHitCollector& collector, hkVector4& from,
                    hkVector4& to);
    bool RunLinearCast(const MorvekPhysics::CastInput& input, hkpCdPointCollector& castCollector,
                       hkpCdPointCollector* startCollector, hkVector4& from, hkVector4& to);

    void DeliverContactEvents();
    void ApplyQueuedImpulses();
    void DropContactEventsOf(const MorvekCollisionListener* listener);
    void DeliverContactEvent(const QueuedContact& contact);
    bool HoldsBody(const MorvekPhysicsEntity_Havok* entity) const;
    void Refilter();
    // Builds a body over the shape (taking the caller's reference to it),
    // attaches it to a new entity and adds it to the kit world.
    MorvekPhysicsEntity_Havok* BuildBody(bool fixed, const hkpShape* shape, const VintraMath::Vec4& position,
                                         bool thinBoxSpinLimit, bool lockWhileAdding, bool addToWorld = true);

    MorvekPhysicsCollisionVolume_Base* BuildShapeVolume(const hkpShape* shape, const VintraMath::Vec4& position);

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
    std::vector<QueuedContact> m_contactEvents;  // room for kMaxContactEvents, made once
    std::atomic<uint32_t> m_contactCount{0};
    void* m_workerMemory = nullptr;
    size_t m_workerMemorySize = 0;
    size_t m_loadedAssets = 0;
    std::recursive_mutex m_queryLock;  // one cast at a time: they share the filters
    class StepWorkers;
    std::unique_ptr<StepWorkers> m_stepWorkers;
};

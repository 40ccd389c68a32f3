// The collision system: the game's query service over the physics world.
// Immediate casts run on the caller's thread and answer at once; deferred
// queries are copied into a table of 200 slots, answered together once a
// frame when render submission begins, and fetched by their owners through
// handles that a generation number keeps honest.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "physics/MorvekPhysicsCastInput.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {
struct Ren;
} // namespace Morvek

class MorvekPhysicsEntity_Base;
class MorvekPhysicsWorld_Havok;

class CollisionSystem {
public:
    static constexpr int kHitBufferSize = 512;       // world hits one all-hit cast collects
    static constexpr int kMaxDeferredQueries = 200;  // slots of the deferred table
    static constexpr float kUnfetchedLifetime = 0.1f;  // game seconds an answer waits for its owner

    // Collision-word bits that ask casts for destructible objects, and the
    // destructible categories they turn into.
    static constexpr uint32_t kDestructibleCategories = 0x1C00;
    static constexpr uint32_t kDestructibleAsk1 = 0x200000;
    static constexpr uint32_t kDestructibleAsk2 = 0x400000;
    static constexpr uint32_t kDestructibleAsk3 = 0x800000;
    static constexpr uint32_t kDestructibleAsk4 = 0x1000000;
    static constexpr uint32_t kDestructibleRayObjectClass = 8;

    // One hit.
    struct CollisionResult {
        VintraMath::Vec4 position;      // the ray's hit point; a swept shape's centre at impact
        VintraMath::Vec4 normal;
        VintraMath::Vec4 contactPoint;  // on the surface; a ray's equals its position
        float distance = 0.0f;          // from the cast's start to the position
        Morvek::Ren* ren = nullptr;
        MorvekPhysicsEntity_Base* entity = nullptr;
        MorvekPhysicsPhantomObject* character = nullptr;

        void Reset() { *this = CollisionResult(); }
    };

    // A destructible object's hit as the destruction queries report it.
    struct DestructibleHit {
        VintraMath::Vec4 position;
        VintraMath::Vec4 normal;
        VintraMath::Vec4 contactPoint;
        float distance = 0.0f;
        uint32_t renId = 0;
        MorvekPhysicsEntity_Base* entity = nullptr;
        MorvekPhysicsPhantomObject* character = nullptr;
    };

    // What the collision system asks the layers above it. Every hook may be
    // null: then no Ren is found, no destructible object is hit, nothing is
    // attached and the game time stands at 0.
    struct Hooks {
        Morvek::Ren* (*renOfEntity)(const MorvekPhysicsEntity_Base* entity) = nullptr;
        Morvek::Ren* (*renOfCharacter)(const MorvekPhysicsPhantomObject* character) = nullptr;  // null when stale
        Morvek::Ren* (*renOfHandle)(uint32_t renId) = nullptr;  // null for a stale or empty handle
        Morvek::Ren* (*renOfSlot)(uint32_t slot) = nullptr;     // the record at a table slot
        // The closest destructible hit of the input's segment, with the
        // category bits of its collision word and the object-class mask.
        bool (*destructibleRay)(const MorvekPhysics::CastInput& input, uint32_t objectClasses,
                                DestructibleHit& hit) = nullptr;
        // Destructible hits of the input's swept entity, at most `capacity`.
        int (*destructibleShape)(const MorvekPhysics::CastInput& input, DestructibleHit* hits, int capacity) = nullptr;
        // The Rens attached to a Ren, in attach-point order (0 for an empty
        // point), at most `capacity`; the count.
        int (*attachedRens)(uint32_t renId, uint32_t* out, int capacity) = nullptr;
        bool (*hasPhysics)(uint32_t renId) = nullptr;
        const float* gameTime = nullptr;

        static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
    };
    static void SetHooks(const Hooks& hooks);
    static const Hooks& GetHooks();

    // The world every cast asks. Changing it drops the cast sphere.
    static void SetWorld(MorvekPhysicsWorld_Havok* world);
    static MorvekPhysicsWorld_Havok* GetWorld();
    // Every cast the world is asked, immediate or deferred (when it is
    // answered), is shown to the trace first, for diagnostics and tests.
    // Null: none.
    using CastTrace = void (*)(const MorvekPhysics::CastInput& input);
    static void SetCastTrace(CastTrace trace);

    // Immediate casts.
    static bool RayCastClosest(const MorvekPhysics::CastInput& input, CollisionResult& out);
    static bool SweptShapeCheckClosest(MorvekPhysics::CastInput& input, CollisionResult& out);
    static bool SphereCastClosest(MorvekPhysics::CastInput& input, float radius, CollisionResult& out);
    static unsigned RayCastAll(MorvekPhysics::CastInput& input, CollisionResult* out, unsigned capacity);
    static unsigned ShapeCastAll(MorvekPhysics::CastInput& input, CollisionResult* out, unsigned capacity);
    static unsigned SphereCastAll(MorvekPhysics::CastInput& input, float radius, CollisionResult* out,
                                  unsigned capacity);
    static bool RayCastClosestBatch(MorvekPhysics::CastInput* const* inputs, CollisionResult* const* out,
                                    uint8_t* hits, int count);
    static void SetCastSphereRadius(float radius);
    static MorvekPhysicsEntity_Base* GetCastSphere();  // none before the first sphere cast

    // Deferred queries.
    struct QueryHandle {
        int32_t slot = -1;
        int32_t generation = -1;
    };
    enum DeferredKind : uint8_t {
        kDeferredEmpty = 0,
        kDeferredSphere = 2,
        kDeferredRay = 3,
        kDeferredRayChainHead = 4,
        kDeferredRayChainMember = 5,
        kDeferredSphereChainHead = 8,
        kDeferredSphereChainMember = 9,
    };
    struct DeferredResult {
        CollisionResult closest;
        int32_t hitCount = 0;  // results written to the owner's array by an all-hit query
        bool hit = false;
        bool done = false;
    };

    static QueryHandle QueueRayCast(const MorvekPhysics::CastInput& input, const char* name);
    static QueryHandle QueueRayCastAll(const MorvekPhysics::CastInput& input, CollisionResult* out, unsigned capacity,
                                       const char* name);
    static QueryHandle QueueSphereCast(const MorvekPhysics::CastInput& input, float radius, const char* name);
    static QueryHandle QueueSphereCastAll(const MorvekPhysics::CastInput& input, float radius, CollisionResult* out,
                                          unsigned capacity, const char* name);
    static bool QueueRayCastChain(const MorvekPhysics::CastInput* const* inputs, QueryHandle* const* handles,
                                  int count, const char* name);
    static bool QueueSphereCastChain(const MorvekPhysics::CastInput* const* inputs, const float* const* radii,
                                     QueryHandle* const* handles, int count, const char* name);
    static bool QueueSphereCastChain(const MorvekPhysics::CastInput* inputs, const float* radii, QueryHandle* handles,
                                     int count, const char* name);

    static bool IsQueryValid(const QueryHandle* handle);
    static bool IsQueryDone(const QueryHandle* handle);
    static bool FetchQueryResult(const QueryHandle* handle, int kind, DeferredResult* out);
    static bool CancelQuery(const QueryHandle* handle);
    static void ProcessDeferredQueries();
    static int PendingQueryCount();  // slots in use, answered or not
    static void ResetDeferredQueries();  // frees every slot; handles kept from before turn invalid

    // The engine's frame and level steps. Installing another system (tests)
    // replaces the process-wide one; null restores the built-in one.
    static CollisionSystem* Get();
    static void Install(CollisionSystem* system);

    virtual ~CollisionSystem();
    virtual void InitPostWorldLoad();  // the effect carriers of the new world
    virtual void WorldUnLoad();        // the response matrices go; the carriers are forgotten
    virtual void BeginFrame();  // answers the deferred queries
    virtual void DeliverDeferredResults();
};

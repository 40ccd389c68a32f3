// Morvek::NavCompDisablerFromBlocked: physics objects that come to rest on
// the navigation graph switch off the nodes under them and block the links
// that cross them; a node creator then builds up to eight temporary nodes
// (with cover points beside low objects) around each one, so characters can
// walk past. When the object moves again, goes or leaves the visible
// sectors, its temporary nodes go and the graph under it is unblocked.
#pragma once

#include "engine/entity/Ren.h"
#include "game/locomotion/NavComp.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <cstdint>
#include <vector>

namespace Morvek {

class NavManager;

class NavCompDisablerFromBlocked {
public:
    static constexpr int kMaxDynamicNodesPerObject = 8;
    static constexpr float kQueueDelay = 0.1f;       // seconds before a queued object is served or a shape unblocked
    static constexpr float kMovedSq = 0.0196f;       // a resting object that moved further than 0.14 is moving again
    static constexpr float kRestingSq = 0.0100000007f;

    // The oriented box of a blocking object.
    struct alignas(16) BlockerShape {
        VintraMath::Vec4 centre;
        VintraMath::Vec4 axisA;  // horizontal unit vectors
        VintraMath::Vec4 axisB;
        float halfExtentA = 0.0f;
        float halfHeight = 0.0f;
        float halfExtentB = 0.0f;
        float boundingRadius = 0.0f;

        // From the Ren's bodies and world matrix. Without a physics component:
        // its position, zero extents, the world x and z axes, radius 1.
        static BlockerShape FromRen(RenID ren);
        bool OverlapsNode(const VintraMath::Vec4& point, float radius, float halfHeight) const;  // corners rounded
        bool OverlapsLinkMidpoint(const NavComp& a, const NavComp& b) const;
    };

    // Watch flags.
    static constexpr int kAtRest = 1;          // moving objects
    static constexpr int kMoved = 1;           // queued and stationary objects
    static constexpr int kGone = 2;
    static constexpr int kInactiveSector = 4;
    static constexpr int kReady = 8;           // queued objects

    struct alignas(16) MovingObject {
        VintraMath::Vec4 tracked;  // eases toward the position; rest is when it no longer moves
        RenID ren = kNoRen;
        int flags = 0;
    };
    struct alignas(16) QueuedCreator {
        BlockerShape shape;
        VintraMath::Vec4 position;
        float readyTime = 0.0f;
        RenID ren = kNoRen;
        int flags = 0;
    };
    struct alignas(16) StationaryObject {
        BlockerShape shape;
        VintraMath::Vec4 position;
        NavComp* nodes[kMaxDynamicNodesPerObject] = {};
        RenID covers[kMaxDynamicNodesPerObject] = {};
        int count = 0;
        RenID ren = kNoRen;
        int flags = 0;
        float radius = 0.0f;  // reach of the object and its nodes from the shape centre
    };
    struct alignas(16) QueuedGraphUnblocker {
        BlockerShape shape;
        float time = 0.0f;
    };

    // The single job that builds the temporary nodes around one object, one
    // state a frame, its casts deferred to the collision system.
    class NodeCreator {
    public:
        enum State : int {
            kStart = 0,
            kGroundPending = 1,
            kProbesPending = 2,
            kSurfacePending = 3,
            kFloorPending = 4,
            kSidesPending = 5,
            kNeighboursPending = 6,
            kExternalPending = 7,
            kDone = 8,
        };
        static constexpr int kSlots = 8;
        static constexpr int kQueries = 16;
        static constexpr int kMaxCandidates = 128;
        static constexpr int kMaxJoined = 8;

        struct alignas(16) PerimeterSlot {
            VintraMath::Vec4 direction;  // outward, horizontal, unit
            VintraMath::Vec4 probe;
            VintraMath::Vec4 normal;     // horizontal surface normal met by the probe, or zero
            VintraMath::Vec4 edge;       // at the object's outline
            VintraMath::Vec4 nodePosition;
            float nodeRadius = 0.0f;
            int joinedCount = 0;
            NavCompHandle joined[16];
            bool active = false;
            bool linkToNext = false;
        };

        NodeCreator();
        ~NodeCreator();
        void Reset();                          // idle; every query cancelled
        void Start(const QueuedCreator& job);  // Reset, then the job's Ren and shape
        void Update(NavCompDisablerFromBlocked& owner);  // one state

        int state = kStart;
        VintraMath::Vec4 ground;  // under the object, raised by 0.8
        RenID ren = kNoRen;
        BlockerShape shape;
        int slotIndex = 0;
        NavCompHandle candidates[kMaxCandidates];
        int candidateCount = 0;
        PerimeterSlot slots[kSlots];
        CollisionSystem::QueryHandle queries[kQueries];

    private:
        bool Fetch(int query, CollisionSystem::DeferredResult& out);  // false (and Reset) when the handle went bad
        bool StepGround(NavCompDisablerFromBlocked& owner);
        bool StepProbes();
        bool StepSurface();
        bool StepFloor();
        bool StepSides(NavCompDisablerFromBlocked& owner);
        bool StepNeighbours(NavCompDisablerFromBlocked& owner);
        bool StepExternal(NavCompDisablerFromBlocked& owner);
    };

    NavCompDisablerFromBlocked();
    ~NavCompDisablerFromBlocked();

    void Init(NavManager& nav);  // after the graph is built
    void Clear();                // the world goes: every watch ends, every temporary node is freed
    void ConsiderRen(RenID ren); // a physics object that may block the graph
    void Update();

    // Blocks (or unblocks) the nodes and link midpoints under the shape; the number of nodes near it.
    int BlockUnderShape(const BlockerShape& shape, bool block);
    // Starts the job on the next active slot's external joins; false when none is left.
    bool SetupConnectExternal(NodeCreator& creator);
    void FinishNodeCreator(StationaryObject& object, NodeCreator& creator);
    static void ConnectNavComps(NavComp* dynamicNode, NavComp* other);
    static bool IsPointOnGraph(NavComp* const* nodes, int count, const VintraMath::Vec4& point, float distance,
                               int32_t excludeMask);
    static RenID CreateDynamicCoverPoint(const VintraMath::Vec4& point, float angle);  // radians about up
    void NotifyNearbyAIs(const BlockerShape& shape) const;

    // What is watched, for the game's debug views and tests.
    const std::vector<RenID>& Candidates() const { return candidates; }
    const jov::vectorAligned<MovingObject>& Moving() const { return moving; }
    const jov::vectorAligned<QueuedCreator>& Queued() const { return queued; }
    const jov::vectorAligned<StationaryObject>& Stationary() const { return stationary; }
    const jov::vectorAligned<QueuedGraphUnblocker>& Unblockers() const { return unblockers; }
    const NodeCreator& GetNodeCreator() const { return creator; }

private:
    void CheckSectors();
    bool InInactiveSector(RenID ren) const;
    void StartMoving(RenID ren);
    void UpdateMoving(MovingObject& object) const;
    void UpdateQueued(QueuedCreator& object) const;
    void UpdateStationary(StationaryObject& object) const;
    void QueueCreator(const BlockerShape& shape, RenID ren);
    void RequeueOverlapping(const BlockerShape& shape);
    // A queued or stationary object no longer kept: moved, it is watched again and the graph
    // under it unblocked a little later; gone or out of sight, the graph is unblocked at once.
    void Dismiss(const BlockerShape& shape, RenID ren, int flags);
    void Release(StationaryObject& object);
    void AdjustLinkBlocks(const BlockerShape& shape, NavComp& node, int delta);
    void UpdateMovingObjects();
    void ServeQueue();
    void UpdateStationaryObjects();
    void UpdateUnblockers();

    NavManager* nav = nullptr;
    std::vector<uint8_t> visibleSectors;
    std::vector<RenID> candidates;
    bool candidatesAdded = false;  // looked at with the next frame's sector check
    jov::vectorAligned<MovingObject> moving;
    jov::vectorAligned<QueuedCreator> queued;
    NodeCreator creator;
    jov::vectorAligned<StationaryObject> stationary;
    jov::vectorAligned<QueuedGraphUnblocker> unblockers;
};

} // namespace Morvek

// Climbable edges: every traversal edge of the world (ledges, wall tops,
// ladders, stairs…) lives in one fixed pool of the edge system manager and is
// indexed by a two-dimensional R-tree over the ground plane (x, z). Each
// entity that owns edges has one EdgeSystemComp listing their ids and the
// world matrix they were placed for; a move of the entity queues the
// component, and the think pass moves its edges once by the frame's change.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "simulation/destruction/RTree.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

namespace Morvek {

constexpr uint32_t kEdgeTypeMask = 0x3FFFFFFF;   // the edge type flags
constexpr uint32_t kEdgeEnabled = 0x40000000;
constexpr uint32_t kEdgeBound = 0x80000000;      // bound to a destructible object
constexpr uint32_t kEdgePoolSize = 8192;
constexpr uint32_t kMaxFoundEdges = 128;         // the most ids one FindEdges writes
// Enough nodes for a full pool of edges at the minimum fill of 4 (2,048
// leaves and 683 nodes above them), with room for the nodes a split takes.
constexpr uint32_t kEdgeTreeNodes = 2816;

using EdgeTree = RTree<int, float, 2, 8192, float, 8, 4, kEdgeTreeNodes>;

struct DMMTetUserData;

class Edge {
public:
    Edge() = default;
    Edge(RenID owner, uint32_t flags, const float* start, const float* end);  // a plain, enabled edge
    // An enabled edge bound to a tet of its owner's destructible object: the
    // weights are its stored points, the world points span its rectangle.
    Edge(RenID owner, uint32_t flags, const VintraMath::Vec4& startWeights, const VintraMath::Vec4& endWeights,
         const VintraMath::Vec4& worldStart, const VintraMath::Vec4& worldEnd, const void* userData);
    Edge(const Edge& other);             // a bound source gives the copy a record of its own
    Edge& operator=(const Edge& other);  // keeps this edge's bound bit, then copies the binding
    ~Edge();                             // its binding's record goes with it

    RenID GetOwner() const { return mOwner; }
    uint32_t GetFlags() const { return mFlags & kEdgeTypeMask; }
    uint32_t GetRawFlags() const { return mFlags; }
    bool IsEnabled() const { return (mFlags & kEdgeEnabled) != 0; }
    void SetEnabled(bool enabled) { mFlags = enabled ? (mFlags | kEdgeEnabled) : (mFlags & ~kEdgeEnabled); }
    const VintraMath::Vec4& GetRawStart() const { return mStart; }
    const VintraMath::Vec4& GetRawEnd() const { return mEnd; }
    bool IsBound() const { return (mFlags & kEdgeBound) != 0; }
    // World position, w = 1; a bound edge's follows the current corners of its tet.
    VintraMath::Vec4 GetStartPoint() const;
    VintraMath::Vec4 GetEndPoint() const;
    void GetRect(float out[4]) const;        // min x, min z, max x, max z; a bound edge's is its record's
    void Transform(const VintraMath::Mat44& m);  // row vectors, translation in row 3

    // The binding to a destructible object (its record in gDMMInfoManager).
    void SetDMMInfo(const VintraMath::Vec4& a, const VintraMath::Vec4& b, const void* userData);
    void ClearDMMInfo();                     // nothing unless bound
    void SetDMMBounds(const VintraMath::Vec4& a, const VintraMath::Vec4& b);  // nothing without a record
    const DMMTetUserData* GetDMMUserData() const;  // null without a record
    void CopyDMMInfo(const Edge& source);

private:
    VintraMath::Vec4 BoundPoint(const VintraMath::Vec4& weights) const;

    VintraMath::Vec4 mStart;
    VintraMath::Vec4 mEnd;
    RenID mOwner = 0;
    uint32_t mFlags = 0;
};

class EdgeSystemComp {
public:
    explicit EdgeSystemComp(RenID owner);
    ~EdgeSystemComp();
    EdgeSystemComp(const EdgeSystemComp&) = delete;
    EdgeSystemComp& operator=(const EdgeSystemComp&) = delete;

    // Places an edge given in the owner's space by its current world matrix;
    // false when the edge is refused (pool full, points equal). The running
    // number is not used.
    bool AddEdge(int number, const VintraMath::Vec4& localStart, const VintraMath::Vec4& localEnd, uint32_t flags);
    // Adds an edge bound to a tet of the owner's destructible object; on
    // success the edge owns userData, on failure the caller keeps it.
    bool AddDMMEdge(const VintraMath::Vec4& startWeights, const VintraMath::Vec4& endWeights,
                    const VintraMath::Vec4& worldStart, const VintraMath::Vec4& worldEnd, DMMTetUserData* userData,
                    uint32_t flags);
    void RemoveAllEdges();
    int GetEdgeCount() const { return int(edges.size()); }
    int GetEdgeId(int i) const;   // -1 out of range
    Edge* GetEdge(int i) const;   // null out of range
    void StoreMatrix();           // the owner's current world matrix becomes the placed one
    void QueueRecompute(const VintraMath::Mat44& previous);  // once a frame: later moves change nothing
    void Recompute();

    // 16-byte aligned, from the core allocator on the thread's current heap.
    static void* operator new(size_t size) { return jov_alloc_heap(16, size, jov_current_heap(), "", "", __LINE__); }
    static void operator delete(void* p) { jov_free(p); }

    VintraMath::Mat44 matrix;     // the world matrix the edges were placed for
    std::vector<int32_t> edges;   // ids, in the order added
    RenID renID;
    Ren* record;
    bool queued = false;
    bool hasDMMEdges = false;
    bool debugDraw = false;
};

class EdgeSystemManager {
public:
    EdgeSystemManager();
    virtual ~EdgeSystemManager();
    EdgeSystemManager(const EdgeSystemManager&) = delete;
    EdgeSystemManager& operator=(const EdgeSystemManager&) = delete;

    virtual void ThinkAll();  // the think pass: the recompute queue
    virtual EdgeSystemComp* GetOrCreateComp(RenID ren);     // created on first use; null for handle 0
    EdgeSystemComp* GetEdgeSystemComp(RenID ren) const;     // null when the entity has none
    EdgeSystemComp* StoreCompMatrix(RenID ren);             // null when the entity has none
    virtual void InitComp(RenID ren);                       // a loaded actor's edges are placed for its matrix
    virtual void DestroyComp(RenID ren);
    virtual void DestroyAllComps();                         // the world unload
    void UnloadAll();
    void ClearEdges();
    void ToggleDebugDraw(RenID ren);

    Edge* GetEdge(int id);                                  // null unless id names an edge in use
    const Edge* GetEdge(int id) const;
    // The enabled edges carrying every one of requiredFlags whose nearest
    // point lies within radius of point (3-D), nearest first; at most
    // maxCount (clamped to 128). Returns the number written.
    uint32_t FindEdges(int* ids, uint32_t maxCount, const VintraMath::Vec4& point, float radius, uint32_t requiredFlags,
                       EdgeTree::SearchFilter* extraFilter) const;
    float DistanceToEdge(int id, const VintraMath::Vec4& point, VintraMath::Vec4* closest) const;  // -1 for no edge
    void ProcessRecomputeQueue();
    void DeQueueEdgeSystemRecompute(const EdgeSystemComp* comp);
    // The edge type flags that the "EdgeFlags" schema group sets for typeName.
    static uint32_t GetEdgeFlagsFromSchema(const char* typeName);

    int AddEdge(RenID owner, const VintraMath::Mat44& m, const VintraMath::Vec4& localStart,
                const VintraMath::Vec4& localEnd, uint32_t flags, int block);  // the id, or -1
    int AddDMMEdge(RenID owner, const VintraMath::Vec4& startWeights, const VintraMath::Vec4& endWeights,
                   const VintraMath::Vec4& worldStart, const VintraMath::Vec4& worldEnd, uint32_t flags, int block,
                   DMMTetUserData* userData);   // the id, or -1 (userData then stays the caller's)
    void RemoveEdge(int id);                     // a bound edge's tet record is deleted with it
    void TransformEdge(int id, const VintraMath::Mat44& m);
    // A bound edge re-keyed in the tree: under the rectangle of its current
    // points, or of the points given. Both return the id.
    int RefreshDMMEdge(int id);
    int SetDMMEdgeBounds(int id, const VintraMath::Vec4& a, const VintraMath::Vec4& b);

    uint32_t EdgeCount() const { return mEdgePool.Count(); }
    size_t CompCount() const { return mComps.size(); }
    size_t QueuedCount() const { return mRecomputeQueue.size(); }
    const EdgeTree& Tree() const { return mTree; }

private:
    friend class EdgeSystemComp;
    int InsertTemporary(const Edge& temporary, int block);
    void RemoveFromTree(int id, const Edge* edge);
    bool InsertIntoTree(int id, const Edge* edge);

    RTreeObjectPool<Edge, kEdgePoolSize, true> mEdgePool;
    EdgeTree mTree;
    SortedCompPtrList<EdgeSystemComp> mComps;
    std::vector<EdgeSystemComp*> mRecomputeQueue;
};

// The search filter of FindEdges: keeps the nearest qualifying edges in
// ascending order of distance.
class ImpliedEdgeFilter : public EdgeTree::SearchFilter {
public:
    bool Accept(int id) override;

    uint32_t count = 0;
    int* ids = nullptr;
    float distances[kMaxFoundEdges];
    uint32_t maxCount = 0;
    VintraMath::Vec4 point;
    uint32_t requiredFlags = 0;
    float radiusSq = 0.0f;
    EdgeTree::SearchFilter* extraFilter = nullptr;
    const EdgeSystemManager* manager = nullptr;
};

extern EdgeSystemManager* gpEdgeSystemManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

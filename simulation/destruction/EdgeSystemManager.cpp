/*
 * Keeps the edges of entities, files them in a tree by their x/z rectangle and finds those near a
 * point. Each entity's component holds edge ids, while the edges live in the manager's pool. A
 * plain edge stores world end points; a bound one stores tet weights, and its side record in
 * gDMMInfoManager holds its rectangle and user data. When an owner moves, its component is queued,
 * and ThinkAll drains the queue to move plain edges or re-key bound ones. The tree finds an edge
 * by its rectangle, so an edge must leave the tree before that changes and return afterwards.
 */
#include "simulation/destruction/EdgeSystemManager.h"

#include "engine/entity/LocationComp.h"
#include "simulation/destruction/DMMEdgeInfo.h"
#include "simulation/destruction/DMMQueries.h"
#include "simulation/jiggle/JiggleSegment.h"

#include "JovTech/Core/LibJOV/defs/DefUserData.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

EdgeSystemManager* gpEdgeSystemManager = nullptr;

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

struct EdgeFlagName {
    const char* name;
    uint32_t bit;
};

// The names are the schema keys that GetEdgeFlagsFromSchema looks up. A bit outside kEdgeTypeMask
// would be dropped by the edge constructors.
const EdgeFlagName kEdgeFlagNames[] = {
    {"BasicEdge", 0x1},       {"GetupEdge", 0x2},      {"Climbable", 0x4},     {"Hangable", 0x8},
    {"Narrow", 0x10},         {"WallInterior", 0x20},  {"WallEntrance", 0x40}, {"WallExterior", 0x80},
    {"Stairs", 0x100},        {"Ladder", 0x200},       {"Jumpable", 0x400},    {"Lashpable", 0x800},
    {"LowCeiling", 0x1000},   {"Slippery", 0x2000},    {"Teeter", 0x4000},     {"Inert", 0x8000},
    {"DeathFall", 0x80000},   {"Player", 0x800000},
};

constexpr float kEdgeMinSpan = 0.00001f;  // end points closer than this on every axis make no edge
constexpr uint32_t kEdgeSlotMask = 0x0FFFFFFF;
// An id holds the pool slot in its low 28 bits and the block above them: slot 5 of block 1 is
// 0x10000005. For block 0 the id equals the slot, which GetEdge relies on.
constexpr uint32_t kEdgeBlockShift = 28;

// p' = p.x·row0 + p.y·row1 + p.z·row2 + row3; the fourth value stays.
void EdgeTransformPoint(Vec4& p, const Mat44& m)
{
    // The loop overwrites p as it goes, so the input has to be copied first.
    const float x = p.x, y = p.y, z = p.z;
    for (int i = 0; i < 3; ++i)
        p[i] = x * m.m[0][i] + y * m.m[1][i] + z * m.m[2][i] + m.m[3][i];
}

bool EdgePointsCoincide(const Vec4& a, const Vec4& b)
{
    return std::fabs(a.x - b.x) < kEdgeMinSpan && std::fabs(a.y - b.y) < kEdgeMinSpan &&
           std::fabs(a.z - b.z) < kEdgeMinSpan;
}

Mat44 EdgeOwnerMatrix(const Ren* record)
{
    const LocationComp* location = record ? RenGetLocationComp(record) : nullptr;
    return location ? location->matrix : Mat44();
}

} // namespace

// --- edge ------------------------------------------------------------------------------------

Edge::Edge(RenID owner, uint32_t flags, const float* start, const float* end)
    : mStart(start[0], start[1], start[2], 0.0f),
      mEnd(end[0], end[1], end[2], 0.0f),
      mOwner(owner),
      mFlags((flags & kEdgeTypeMask) | kEdgeEnabled)
{
}

// Here mStart and mEnd hold weights within a tet, not positions. The world points go into the side
// record only, as the span of the edge's rectangle.
Edge::Edge(RenID owner, uint32_t flags, const Vec4& startWeights, const Vec4& endWeights, const Vec4& worldStart,
           const Vec4& worldEnd, const void* userData)
    : mStart(startWeights), mEnd(endWeights), mOwner(owner), mFlags((flags & kEdgeTypeMask) | kEdgeEnabled)
{
    SetDMMInfo(worldStart, worldEnd, userData);
}

Edge::Edge(const Edge& other) : mStart(other.mStart), mEnd(other.mEnd), mOwner(other.mOwner), mFlags(other.mFlags & ~kEdgeBound)
{
    CopyDMMInfo(other);
}

// The side record is found by the edge's address, so it cannot be copied along with the flags. The
// target keeps its own bound bit, which tells CopyDMMInfo whether an old record under this address
// has to be erased before a new one goes in.
Edge& Edge::operator=(const Edge& other)
{
    if (this == &other)
        return *this;
    mStart = other.mStart;
    mEnd = other.mEnd;
    mOwner = other.mOwner;
    mFlags = (other.mFlags & ~kEdgeBound) | (mFlags & kEdgeBound);
    CopyDMMInfo(other);
    return *this;
}

// Without this a later edge at the same address would find the old record. The user data is not
// deleted here, because a temporary and its pool slot share the pointer; RemoveEdge does that.
Edge::~Edge()
{
    ClearDMMInfo();
}

// An owner that no longer holds its destructible object leaves the stored
// values as they are (its edges go when the entity does).
Vec4 Edge::BoundPoint(const Vec4& weights) const
{
    Vec4 out(weights.x, weights.y, weights.z, 1.0f);
    if (const DMMTetUserData* data = GetDMMUserData())
        DMMGetPointInTet(mOwner, data->tet, weights, &out);
    out.w = 1.0f;
    return out;
}

Vec4 Edge::GetStartPoint() const
{
    if (IsBound() && gDMMInfoManager.GetDMMInfo(this))
        return BoundPoint(mStart);
    return Vec4(mStart.x, mStart.y, mStart.z, 1.0f);
}

Vec4 Edge::GetEndPoint() const
{
    if (IsBound() && gDMMInfoManager.GetDMMInfo(this))
        return BoundPoint(mEnd);
    return Vec4(mEnd.x, mEnd.y, mEnd.z, 1.0f);
}

void Edge::GetRect(float out[4]) const
{
    // A bound edge reports the stored rectangle even when its object has moved since. That is the
    // key it was filed under, and a removal from the tree must use the same one.
    if (IsBound())
        if (const DMMEdgeInfo* info = gDMMInfoManager.GetDMMInfo(this)) {
            std::copy(info->rect, info->rect + 4, out);
            return;
        }
    out[0] = std::min(mStart.x, mEnd.x);
    out[1] = std::min(mStart.z, mEnd.z);
    out[2] = std::max(mStart.x, mEnd.x);
    out[3] = std::max(mStart.z, mEnd.z);
}

// An existing record is erased first, so an edge has one at most. The bound bit is set last, once
// there is a record to go with it.
void Edge::SetDMMInfo(const Vec4& a, const Vec4& b, const void* userData)
{
    ClearDMMInfo();
    gDMMInfoManager.InsertDMMInfo(this, DMMEdgeInfo(a, b, userData));
    SetDMMBounds(a, b);
    mFlags |= kEdgeBound;
}

void Edge::ClearDMMInfo()
{
    if (!IsBound())
        return;
    gDMMInfoManager.EraseDMMInfo(this);
    mFlags &= ~kEdgeBound;
}

void Edge::SetDMMBounds(const Vec4& a, const Vec4& b)
{
    if (DMMEdgeInfo* info = gDMMInfoManager.GetDMMInfo(this))
        info->SetRect(a, b);
}

const DMMTetUserData* Edge::GetDMMUserData() const
{
    const DMMEdgeInfo* info = gDMMInfoManager.GetDMMInfo(this);
    return info ? info->userData : nullptr;
}

// The copy's rectangle spans the source's current world points.
void Edge::CopyDMMInfo(const Edge& source)
{
    if (source.IsBound())
        SetDMMInfo(source.GetStartPoint(), source.GetEndPoint(), source.GetDMMUserData());
    else
        ClearDMMInfo();
}

// For plain edges: on a bound edge this would transform the weights. EdgeSystemComp::Recompute
// keeps bound edges away from it.
void Edge::Transform(const Mat44& m)
{
    EdgeTransformPoint(mStart, m);
    EdgeTransformPoint(mEnd, m);
}

// --- component -------------------------------------------------------------------------------

EdgeSystemComp::EdgeSystemComp(RenID owner) : renID(owner), record(RenGetRecord(owner)) {}

// Also takes the component out of the recompute queue, which holds bare pointers and would
// otherwise be left with a dead one.
EdgeSystemComp::~EdgeSystemComp()
{
    RemoveAllEdges();
}

bool EdgeSystemComp::AddEdge(int, const Vec4& localStart, const Vec4& localEnd, uint32_t flags)
{
    if (!gpEdgeSystemManager)
        return false;
    const int id = gpEdgeSystemManager->AddEdge(renID, EdgeOwnerMatrix(RenGetRecord(renID)), localStart, localEnd, flags, 0);
    if (id < 0)
        return false;
    edges.push_back(id);
    return true;
}

bool EdgeSystemComp::AddDMMEdge(const Vec4& startWeights, const Vec4& endWeights, const Vec4& worldStart,
                                const Vec4& worldEnd, DMMTetUserData* userData, uint32_t flags)
{
    if (!gpEdgeSystemManager)
        return false;
    const int id = gpEdgeSystemManager->AddDMMEdge(renID, startWeights, endWeights, worldStart, worldEnd, flags, 0, userData);
    if (id < 0)
        return false;
    edges.push_back(id);
    // From here on Recompute only re-keys this component's edges and no longer moves them.
    hasDMMEdges = true;
    return true;
}

void EdgeSystemComp::RemoveAllEdges()
{
    if (gpEdgeSystemManager) {
        for (const int32_t id : edges)
            gpEdgeSystemManager->RemoveEdge(id);
        if (queued)
            gpEdgeSystemManager->DeQueueEdgeSystemRecompute(this);
    }
    queued = false;
    edges.clear();
}

// An index out of range gives -1, which the manager's GetEdge answers with null.
int EdgeSystemComp::GetEdgeId(int i) const
{
    return i >= 0 && i < GetEdgeCount() ? edges[size_t(i)] : -1;
}

Edge* EdgeSystemComp::GetEdge(int i) const
{
    return gpEdgeSystemManager ? gpEdgeSystemManager->GetEdge(GetEdgeId(i)) : nullptr;
}

void EdgeSystemComp::StoreMatrix()
{
    matrix = EdgeOwnerMatrix(RenGetRecord(renID));
}

// Only the first move since the last drain stores its matrix. If the owner goes from x = 0 to 2
// and then to 5 before ThinkAll, the stored matrix stays at 0 and Recompute covers the whole 5 in
// one step.
void EdgeSystemComp::QueueRecompute(const Mat44& previous)
{
    if (queued || !gpEdgeSystemManager)
        return;
    queued = true;
    matrix = previous;
    gpEdgeSystemManager->mRecomputeQueue.push_back(this);
}

void EdgeSystemComp::Recompute()
{
    queued = false;
    if (edges.empty() || !gpEdgeSystemManager)
        return;
    if (hasDMMEdges) {
        // Bound edges follow their object by themselves; only their tree keys
        // are brought up to date, and plain edges of the entity stay put.
        for (const int32_t id : edges)
            gpEdgeSystemManager->RefreshDMMEdge(id);
        return;
    }
    // A matrix that cannot be inverted gives no way back to local space, so the edges stay where
    // they are.
    Mat44 inverse;
    if (!VintraMath::Mat44InvertAffine(inverse, matrix))
        return;
    // The delta takes a world point back to the owner's space with the old matrix and out again
    // with the current one. With the owner moved from x = 10 to 13, a point at 12 becomes local 2
    // and ends at 15.
    Mat44 delta;
    VintraMath::Mat44Mul(delta, inverse, EdgeOwnerMatrix(RenGetRecord(renID)));
    for (const int32_t id : edges)
        gpEdgeSystemManager->TransformEdge(id, delta);
}

// --- manager ---------------------------------------------------------------------------------

EdgeSystemManager::EdgeSystemManager() = default;

EdgeSystemManager::~EdgeSystemManager()
{
    // The components reach the edges through the global manager.
    EdgeSystemManager* const previous = gpEdgeSystemManager;
    // Makes the components' destructors remove their edges from this manager even when another one
    // is current; that one is put back afterwards.
    gpEdgeSystemManager = this;
    UnloadAll();
    gpEdgeSystemManager = previous == this ? nullptr : previous;
}

void EdgeSystemManager::ThinkAll()
{
    ProcessRecomputeQueue();
}

EdgeSystemComp* EdgeSystemManager::GetOrCreateComp(RenID ren)
{
    if (ren == 0)
        return nullptr;
    if (EdgeSystemComp* comp = mComps.find(ren))
        return comp;
    // The owner's location component now tells this system of its moves.
    if (Ren* record = RenGetRecord(ren))
        record->flags2 |= kRenHasEdgeSystem;
    EdgeSystemComp* comp = new EdgeSystemComp(ren);
    mComps.insert(comp);
    return comp;
}

EdgeSystemComp* EdgeSystemManager::GetEdgeSystemComp(RenID ren) const
{
    return const_cast<EdgeSystemComp*>(mComps.find(ren));
}

EdgeSystemComp* EdgeSystemManager::StoreCompMatrix(RenID ren)
{
    EdgeSystemComp* comp = mComps.find(ren);
    if (comp)
        comp->StoreMatrix();
    return comp;
}

// Marker edges were placed for the matrix the actor had then; a move since
// has queued the component with that matrix, which must then stay.
void EdgeSystemManager::InitComp(RenID ren)
{
    if (EdgeSystemComp* comp = mComps.find(ren); comp && !comp->queued)
        comp->StoreMatrix();
}

// Deleting the component also removes its edges from the tree and the pool.
void EdgeSystemManager::DestroyComp(RenID ren)
{
    EdgeSystemComp* comp = mComps.find(ren);
    if (!comp)
        return;
    mComps.erase(comp);
    delete comp;
}

void EdgeSystemManager::DestroyAllComps()
{
    UnloadAll();
}

void EdgeSystemManager::UnloadAll()
{
    // The components go first, because their destructors remove edges by id and so free the user
    // data of bound ones; that needs the pool intact. ClearEdges then drops the edges no component
    // held. The list is copied because the map is cleared before the deletions.
    std::vector<EdgeSystemComp*> comps = mComps.vector();
    mComps.clear();
    for (EdgeSystemComp* comp : comps)
        delete comp;
    mRecomputeQueue.clear();
    ClearEdges();
}

void EdgeSystemManager::ClearEdges()
{
    mTree.RemoveAll();
    mEdgePool.Clear();
}

void EdgeSystemManager::ToggleDebugDraw(RenID ren)
{
    if (EdgeSystemComp* comp = mComps.find(ren))
        comp->debugDraw = !comp->debugDraw;
}

Edge* EdgeSystemManager::GetEdge(int id)
{
    return const_cast<Edge*>(static_cast<const EdgeSystemManager*>(this)->GetEdge(id));
}

// Ids come from scripts too, which switch edges on and off through this:
// anything but a slot in use of block 0 names no edge.
const Edge* EdgeSystemManager::GetEdge(int id) const
{
    // The negative test comes before the cast, and the range test before IsUsed, so the pool is
    // only asked about slots it has.
    if (id < 0 || uint32_t(id) >= kEdgePoolSize || !mEdgePool.IsUsed(uint32_t(id)))
        return nullptr;
    return mEdgePool.Object(uint32_t(id));
}

// Collects matching edges, nearest first. It returns true in every case; whether an edge matched
// shows only in ids. An edge must carry all the required bits: a request for 0x204 passes over an
// edge with 0x200, and a request for 0 takes any type.
bool ImpliedEdgeFilter::Accept(int id)
{
    const Edge* edge = manager->GetEdge(id);
    if (!edge || !edge->IsEnabled())
        return true;
    if ((requiredFlags & edge->GetRawFlags() & kEdgeTypeMask) != requiredFlags)
        return true;
    const Vec4 a = edge->GetStartPoint(), b = edge->GetEndPoint();
    Vec4 nearest;
    ClosestPointOnSegment(nearest, a, b, point);
    const float d = VintraMath::Vec3DistSqr(nearest, point);
    if (d > radiusSq)
        return true;
    // Comes after the distance test, so the caller's filter sees only edges within the radius.
    if (extraFilter && !extraFilter->Accept(id))
        return true;
    // While there is room the edge is appended; in a full list it replaces the farthest entry if
    // it is nearer. The loop below then moves it into place: 4 added to {1, 4, 9} gives {1, 4, 4,
    // 9}, with the new one second.
    if (count < maxCount) {
        ids[count] = id;
        distances[count] = d;
        ++count;
    } else if (count > 0 && d < distances[count - 1]) {
        ids[count - 1] = id;
        distances[count - 1] = d;
    }
    // An entry at the same distance as earlier ones moves before them.
    for (uint32_t i = count; i-- > 1 && !(distances[i - 1] < distances[i]);) {
        std::swap(distances[i - 1], distances[i]);
        std::swap(ids[i - 1], ids[i]);
    }
    return true;
}

namespace {

// Stands between the tree search and FindEdges' filter: gathers the ids the
// walk meets and starts fetching their edges, then hands the ids on in the
// order met. The edges' loads overlap the rest of the walk instead of each
// stalling the filter in turn.
class EdgeFetchAhead : public EdgeTree::SearchFilter {
public:
    EdgeFetchAhead(const EdgeSystemManager& manager, ImpliedEdgeFilter& filter) : mManager(manager), mFilter(filter) {}

    bool Accept(int id) override
    {
        if (const Edge* edge = mManager.GetEdge(id)) {
            __builtin_prefetch(edge);
            __builtin_prefetch(reinterpret_cast<const char*>(edge) + sizeof(Edge) - 1);
        }
        mIds[mCount++] = id;
        // Handing on at 32 keeps the next write inside the array.
        if (mCount == kHeld)
            Flush();
        return true;
    }

    void Flush()
    {
        for (uint32_t i = 0; i < mCount; ++i)
            mFilter.Accept(mIds[i]);
        mCount = 0;
    }

private:
    static constexpr uint32_t kHeld = 32;
    const EdgeSystemManager& mManager;
    ImpliedEdgeFilter& mFilter;
    int mIds[kHeld];
    uint32_t mCount = 0;
};

} // namespace

// Writes up to maxCount ids, never more than kMaxFoundEdges, and returns how many. The tree knows
// x and z only, so it is searched with a square around the point; the filter then measures the
// distance in three dimensions, from the current points of bound edges.
uint32_t EdgeSystemManager::FindEdges(int* ids, uint32_t maxCount, const Vec4& point, float radius,
                                      uint32_t requiredFlags, EdgeTree::SearchFilter* extraFilter) const
{
    if (!ids || maxCount == 0)
        return 0;
    ImpliedEdgeFilter filter;
    filter.ids = ids;
    filter.maxCount = std::min(maxCount, kMaxFoundEdges);
    filter.point = point;
    filter.requiredFlags = requiredFlags;
    filter.radiusSq = radius * radius;
    filter.extraFilter = extraFilter;
    filter.manager = this;
    const float min[2] = {point.x - radius, point.z - radius};
    const float max[2] = {point.x + radius, point.z + radius};
    EdgeFetchAhead ahead(*this, filter);
    mTree.Search(min, max, &ahead);
    // Hands on the last, partly filled batch: of 70 ids met, 64 have gone through in two batches
    // and 6 still wait here.
    ahead.Flush();
    return filter.count;
}

// Returns -1 when the id names no edge, and then leaves closest unwritten.
float EdgeSystemManager::DistanceToEdge(int id, const Vec4& point, Vec4* closest) const
{
    const Edge* edge = GetEdge(id);
    if (!edge)
        return -1.0f;
    const Vec4 a = edge->GetStartPoint(), b = edge->GetEndPoint();
    Vec4 nearest(0, 0, 0, 1);
    ClosestPointOnSegment(nearest, a, b, point);
    if (closest)
        *closest = nearest;
    return VintraMath::Vec3Dist(nearest, point);
}

// Each component is popped before its Recompute, which clears the queued mark so that a later move
// can queue it again.
void EdgeSystemManager::ProcessRecomputeQueue()
{
    while (!mRecomputeQueue.empty()) {
        EdgeSystemComp* comp = mRecomputeQueue.back();
        mRecomputeQueue.pop_back();
        comp->Recompute();
    }
}

void EdgeSystemManager::DeQueueEdgeSystemRecompute(const EdgeSystemComp* comp)
{
    for (size_t i = 0; i < mRecomputeQueue.size();) {
        if (mRecomputeQueue[i] == comp) {
            // The last entry fills the gap, so i stays put to have that entry checked as well.
            mRecomputeQueue[i] = mRecomputeQueue.back();
            mRecomputeQueue.pop_back();
        } else {
            ++i;
        }
    }
}

uint32_t EdgeSystemManager::GetEdgeFlagsFromSchema(const char* typeName)
{
    if (!typeName || !*typeName)
        return 0;
    const Def::DefUserDataSchema* schemas = Def::GetDynamicDefUserDataList();
    uint32_t flags = 0;
    for (const EdgeFlagName& flag : kEdgeFlagNames)
        if (Def::DefinitionSchemaGetValue<bool>(schemas, "EdgeFlags", flag.name, typeName))
            flags |= flag.bit;
    return flags;
}

int EdgeSystemManager::AddEdge(RenID owner, const Mat44& m, const Vec4& localStart, const Vec4& localEnd,
                               uint32_t flags, int block)
{
    if (mEdgePool.Count() >= kEdgePoolSize)
        return -1;
    // Compares the local points, before the owner's matrix is applied.
    if (EdgePointsCoincide(localStart, localEnd))
        return -1;
    Vec4 start = localStart, end = localEnd;
    EdgeTransformPoint(start, m);
    EdgeTransformPoint(end, m);
    return InsertTemporary(Edge(owner, flags, start, end), block);
}

// The length test uses the world points, since weights say nothing about distance. On success the
// edge takes over userData and RemoveEdge deletes it; on -1 nothing here frees it.
int EdgeSystemManager::AddDMMEdge(RenID owner, const Vec4& startWeights, const Vec4& endWeights, const Vec4& worldStart,
                                  const Vec4& worldEnd, uint32_t flags, int block, DMMTetUserData* userData)
{
    if (mEdgePool.Count() >= kEdgePoolSize)
        return -1;
    if (EdgePointsCoincide(worldStart, worldEnd))
        return -1;
    return InsertTemporary(Edge(owner, flags, startWeights, endWeights, worldStart, worldEnd, userData), block);
}

// The slot is filed under its own rectangle: a bound slot's spans its tet's
// current points, which the later re-keys and the removal look it up by.
int EdgeSystemManager::InsertTemporary(const Edge& temporary, int block)
{
    // Both callers have checked that the pool is not full. If the tree refuses the edge, the slot
    // is given back, so a failed add leaves no entry behind.
    const uint32_t slot = mEdgePool.NewObject();
    Edge* edge = mEdgePool.Object(slot);
    *edge = temporary;
    const int id = int(slot + (uint32_t(block) << kEdgeBlockShift));
    if (!InsertIntoTree(id, edge)) {
        mEdgePool.DeleteObject(slot);
        return -1;
    }
    return id;
}

void EdgeSystemManager::RemoveEdge(int id)
{
    Edge* edge = GetEdge(id);
    if (!edge)
        return;
    // The user data pointer and the rectangle are both reached through the edge, so they are read
    // before the slot is released. For a plain edge the pointer is null and the delete does
    // nothing.
    DMMTetUserData* userData = const_cast<DMMTetUserData*>(edge->GetDMMUserData());
    RemoveFromTree(id, edge);
    mEdgePool.DeleteObject(uint32_t(id) & kEdgeSlotMask);
    delete userData;
}

// Re-files a bound edge under its current world points. The removal has to come before
// SetDMMBounds, which overwrites the rectangle the tree knows it by.
int EdgeSystemManager::RefreshDMMEdge(int id)
{
    if (Edge* edge = GetEdge(id)) {
        RemoveFromTree(id, edge);
        edge->SetDMMBounds(edge->GetStartPoint(), edge->GetEndPoint());
        InsertIntoTree(id, edge);
    }
    return id;
}

// Like RefreshDMMEdge, but with the rectangle spanned by the caller's points. The weights are
// untouched, so the end points still come from the tet.
int EdgeSystemManager::SetDMMEdgeBounds(int id, const Vec4& a, const Vec4& b)
{
    if (Edge* edge = GetEdge(id)) {
        RemoveFromTree(id, edge);
        edge->SetDMMBounds(a, b);
        InsertIntoTree(id, edge);
    }
    return id;
}

void EdgeSystemManager::TransformEdge(int id, const Mat44& m)
{
    Edge* edge = GetEdge(id);
    if (!edge)
        return;
    // A plain edge's rectangle is computed from its end points, so the old one is gone once
    // Transform has run.
    RemoveFromTree(id, edge);
    edge->Transform(m);
    // The node pool holds a full edge pool at the minimum fill with room to
    // spare, so the re-insertion is never refused.
    InsertIntoTree(id, edge);
}

void EdgeSystemManager::RemoveFromTree(int id, const Edge* edge)
{
    float rect[4];
    edge->GetRect(rect);
    // The rectangle holds min x, min z, max x, max z, so rect is its lower corner and rect + 2 its
    // upper one.
    mTree.Remove(rect, rect + 2, id);
}

bool EdgeSystemManager::InsertIntoTree(int id, const Edge* edge)
{
    float rect[4];
    edge->GetRect(rect);
    return mTree.Insert(rect, rect + 2, id);
}

} // namespace Morvek

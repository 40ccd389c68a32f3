// RTreeObjectPool: a fixed pool of objects with a free list threaded through
// the free slots. RTree: a Guttman R-tree (quadratic split) over such pools,
// storing data values under axis-aligned rectangles. Neither allocates after
// construction.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Morvek {

// With Construct, a slot's object is default-constructed when handed out and
// destroyed when taken back; without it, objects are left as they are.
template <class T, uint32_t N, bool Construct>
class RTreeObjectPool {
    static_assert(sizeof(T) >= sizeof(int32_t), "a free slot holds the next free index");

public:
    RTreeObjectPool();
    ~RTreeObjectPool();
    RTreeObjectPool(const RTreeObjectPool&) = delete;
    RTreeObjectPool& operator=(const RTreeObjectPool&) = delete;

    uint32_t NewObject();                 // a slot; the caller checks Count() < N first
    void DeleteObject(uint32_t slot);
    void DeleteObjectFromPtr(T* object);
    void Clear();                         // destroys every used object; the free list is reset
    void Reset();                         // forgets every object without destroying any

    uint32_t Count() const { return mCount; }
    static constexpr uint32_t Capacity() { return N; }
    bool IsUsed(uint32_t slot) const { return slot < N && (mUsed[slot >> 3] & (1u << (slot & 7))) != 0; }
    T& operator[](uint32_t slot) { return *Object(slot); }
    const T& operator[](uint32_t slot) const { return *Object(slot); }
    T* Object(uint32_t slot) { return std::launder(reinterpret_cast<T*>(mObjects + slot * sizeof(T))); }
    const T* Object(uint32_t slot) const { return std::launder(reinterpret_cast<const T*>(mObjects + slot * sizeof(T))); }

private:
    void SetNext(uint32_t slot, int32_t next) { std::memcpy(mObjects + slot * sizeof(T), &next, sizeof(next)); }
    int32_t GetNext(uint32_t slot) const
    {
        int32_t next;
        std::memcpy(&next, mObjects + slot * sizeof(T), sizeof(next));
        return next;
    }

    uint32_t mCount = 0;
    int32_t mFreeHead = -1;
    alignas(T) unsigned char mObjects[sizeof(T) * N];
    uint8_t mUsed[N / 8 + 1];
};

// Data: the value stored under a rectangle. Dims: dimensions. MaxNodes and
// MinNodes: branches per node. NodePoolSize: nodes available to the tree; an
// insertion that could need more than the free ones is refused.
template <class Data, class Coord, int Dims, int Unused, class Real, int MaxNodes, int MinNodes, uint32_t NodePoolSize>
class RTree {
public:
    struct Rect {
        Coord min[Dims];
        Coord max[Dims];
    };
    struct Node;
    // A branch of an internal node names its child, a leaf's its value: the
    // two share their bytes, which keeps a node to fewer cache lines.
    struct Branch {
        Rect rect;
        union {
            Node* child;  // internal nodes
            Data data;    // leaves
        };
    };
    static_assert(std::is_trivially_copyable_v<Data>, "a branch's value shares its bytes with a child pointer");
    // Nodes start on a cache line, so a search reads a node in as few lines
    // as its size allows.
    struct alignas(64) Node {
        int32_t count;  // branches in use
        int32_t level;  // 0 = leaf; -1 while being split
        Branch branches[MaxNodes];
    };
    struct ListNode {
        ListNode* next;
        Node* node;
    };
    class SearchFilter {
    public:
        virtual bool Accept(Data data) = 0;
        virtual ~SearchFilter() = default;
    };

    static constexpr uint32_t kListNodePoolSize = 32;

    RTree();
    virtual ~RTree() { Reset(); }
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    bool Insert(const Coord min[Dims], const Coord max[Dims], const Data& data);  // false: refused, the node pool is too full
    bool Remove(const Coord min[Dims], const Coord max[Dims], const Data& data);  // false when found and removed
    int Search(const Coord min[Dims], const Coord max[Dims], SearchFilter* filter) const;  // accepted overlapping entries
    void Reset();      // both pools emptied; the root is left as it is
    void RemoveAll();  // empty tree: one empty leaf as root

    const Node* Root() const { return mRoot; }
    uint32_t NodesInUse() const { return mNodePool.Count(); }
    static Real RectArea(const Rect& r);                       // the area of the circumscribed circle
    static bool Overlap(const Rect& a, const Rect& b);         // touching rectangles overlap
    static Rect Combine(const Rect& a, const Rect& b);
    static Rect NodeCover(const Node& node);                   // zero rectangle for an empty node

private:
    struct PartitionVars {
        int partition[MaxNodes + 1];
        int total;
        int minFill;
        bool taken[MaxNodes + 1];
        int count[2];
        Rect cover[2];
        Real area[2];
        Branch branchBuf[MaxNodes + 1];
        int branchCount;
        Rect coverSplit;
        Real coverSplitArea;
    };

    Node* NewNode(int level);
    void FreeNode(Node* node) { mNodePool.DeleteObjectFromPtr(node); }
    bool InsertRect(const Branch& branch, int level);
    bool InsertRectRec(const Branch& branch, Node* node, Node** newNode, int level);
    bool AddBranch(const Branch& branch, Node* node, Node** newNode);
    int PickBranch(const Rect& rect, const Node& node) const;
    void SplitNode(Node* node, const Branch& branch, Node** newNode);
    void ChoosePartition(PartitionVars& vars, int minFill) const;
    static void Classify(PartitionVars& vars, int index, int group);
    bool RemoveRectRec(const Rect& rect, const Data& data, Node* node, ListNode** list);
    static void DisconnectBranch(Node* node, int index);
    void SearchRec(const Node* node, const Rect& rect, SearchFilter* filter, int& found) const;

    RTreeObjectPool<Node, NodePoolSize, false> mNodePool;
    RTreeObjectPool<ListNode, kListNodePoolSize, false> mListNodePool;
    Node* mRoot = nullptr;
};

// --- pool ------------------------------------------------------------------------------------

template <class T, uint32_t N, bool C>
RTreeObjectPool<T, N, C>::RTreeObjectPool()
{
    if constexpr (C)
        for (uint32_t i = 0; i < N; ++i)
            new (mObjects + i * sizeof(T)) T();
    std::memset(mUsed, 0, sizeof(mUsed));
}

template <class T, uint32_t N, bool C>
RTreeObjectPool<T, N, C>::~RTreeObjectPool()
{
    Clear();
}

template <class T, uint32_t N, bool C>
uint32_t RTreeObjectPool<T, N, C>::NewObject()
{
    uint32_t slot;
    if (mFreeHead == -1) {
        slot = mCount;
    } else {
        slot = uint32_t(mFreeHead);
        mFreeHead = GetNext(slot);
    }
    ++mCount;
    mUsed[slot >> 3] |= uint8_t(1u << (slot & 7));
    if constexpr (C)
        new (mObjects + slot * sizeof(T)) T();
    return slot;
}

template <class T, uint32_t N, bool C>
void RTreeObjectPool<T, N, C>::DeleteObject(uint32_t slot)
{
    mUsed[slot >> 3] &= uint8_t(~(1u << (slot & 7)));
    if constexpr (C)
        Object(slot)->~T();
    SetNext(slot, mFreeHead);
    mFreeHead = int32_t(slot);
    --mCount;
}

template <class T, uint32_t N, bool C>
void RTreeObjectPool<T, N, C>::DeleteObjectFromPtr(T* object)
{
    DeleteObject(uint32_t(reinterpret_cast<unsigned char*>(object) - mObjects) / uint32_t(sizeof(T)));
}

template <class T, uint32_t N, bool C>
void RTreeObjectPool<T, N, C>::Clear()
{
    if constexpr (C && !std::is_trivially_destructible_v<T>)
        for (uint32_t i = 0; i < N; ++i)
            if (IsUsed(i))
                Object(i)->~T();
    Reset();
}

template <class T, uint32_t N, bool C>
void RTreeObjectPool<T, N, C>::Reset()
{
    std::memset(mUsed, 0, sizeof(mUsed));
    mCount = 0;
    mFreeHead = -1;
}

// --- tree ------------------------------------------------------------------------------------

#define MORVEK_RTREE_TEMPLATE \
    template <class Data, class Coord, int Dims, int Unused, class Real, int MaxNodes, int MinNodes, uint32_t NodePoolSize>
#define MORVEK_RTREE RTree<Data, Coord, Dims, Unused, Real, MaxNodes, MinNodes, NodePoolSize>

MORVEK_RTREE_TEMPLATE
MORVEK_RTREE::RTree()
{
    mRoot = NewNode(0);
}

MORVEK_RTREE_TEMPLATE
typename MORVEK_RTREE::Node* MORVEK_RTREE::NewNode(int level)
{
    Node* node = mNodePool.Object(mNodePool.NewObject());
    node->count = 0;
    node->level = level;
    // Searches read every branch slot (and ignore those beyond the count),
    // so the slots hold defined values from the start.
    std::memset(static_cast<void*>(node->branches), 0, sizeof(node->branches));
    return node;
}

MORVEK_RTREE_TEMPLATE
void MORVEK_RTREE::Reset()
{
    mNodePool.Reset();
    mListNodePool.Reset();
}

MORVEK_RTREE_TEMPLATE
void MORVEK_RTREE::RemoveAll()
{
    Reset();
    mRoot = NewNode(0);
}

MORVEK_RTREE_TEMPLATE
Real MORVEK_RTREE::RectArea(const Rect& r)
{
    Real sum = 0;
    for (int d = 0; d < Dims; ++d) {
        const Real half = (Real(r.max[d]) - Real(r.min[d])) * Real(0.5);
        sum += half * half;
    }
    const Real radius = std::sqrt(sum);
    return radius * radius * Real(3.141593);
}

MORVEK_RTREE_TEMPLATE
bool MORVEK_RTREE::Overlap(const Rect& a, const Rect& b)
{
    // Every comparison is made and the results combined without branching:
    // a search meets overlaps and misses in no order a predictor could learn.
    bool apart = false;
    for (int d = 0; d < Dims; ++d)
        apart |= (a.min[d] > b.max[d]) | (b.min[d] > a.max[d]);
    return !apart;
}

MORVEK_RTREE_TEMPLATE
typename MORVEK_RTREE::Rect MORVEK_RTREE::Combine(const Rect& a, const Rect& b)
{
    Rect r;
    for (int d = 0; d < Dims; ++d) {
        r.min[d] = a.min[d] < b.min[d] ? a.min[d] : b.min[d];
        r.max[d] = a.max[d] > b.max[d] ? a.max[d] : b.max[d];
    }
    return r;
}

MORVEK_RTREE_TEMPLATE
typename MORVEK_RTREE::Rect MORVEK_RTREE::NodeCover(const Node& node)
{
    Rect cover{};
    for (int i = 0; i < node.count; ++i)
        cover = i == 0 ? node.branches[0].rect : Combine(cover, node.branches[i].rect);
    return cover;
}

MORVEK_RTREE_TEMPLATE
bool MORVEK_RTREE::Insert(const Coord min[Dims], const Coord max[Dims], const Data& data)
{
    Branch branch{};
    for (int d = 0; d < Dims; ++d)
        branch.rect.min[d] = min[d], branch.rect.max[d] = max[d];
    branch.data = data;
    return InsertRect(branch, 0);
}

// An insertion splits at most one node per level and may add a root above
// them; it is refused up front when the pool cannot give that many nodes, so
// a split never runs out half-way.
MORVEK_RTREE_TEMPLATE
bool MORVEK_RTREE::InsertRect(const Branch& branch, int level)
{
    if (mNodePool.Count() + uint32_t(mRoot->level) + 2 > NodePoolSize)
        return false;
    Node* sibling = nullptr;
    if (InsertRectRec(branch, mRoot, &sibling, level)) {
        Node* root = NewNode(mRoot->level + 1);
        Branch b{};
        b.rect = NodeCover(*mRoot);
        b.child = mRoot;
        AddBranch(b, root, nullptr);
        b.rect = NodeCover(*sibling);
        b.child = sibling;
        AddBranch(b, root, nullptr);
        mRoot = root;
    }
    return true;
}

MORVEK_RTREE_TEMPLATE
bool MORVEK_RTREE::InsertRectRec(const Branch& branch, Node* node, Node** newNode, int level)
{
    if (node->level > level) {
        const int i = PickBranch(branch.rect, *node);
        Node* other = nullptr;
        if (!InsertRectRec(branch, node->branches[i].child, &other, level)) {
            node->branches[i].rect = Combine(branch.rect, node->branches[i].rect);
            return false;
        }
        node->branches[i].rect = NodeCover(*node->branches[i].child);
        Branch b{};
        b.rect = NodeCover(*other);
        b.child = other;
        return AddBranch(b, node, newNode);
    }
    if (node->level == level)
        return AddBranch(branch, node, newNode);
    return false;
}

MORVEK_RTREE_TEMPLATE
bool MORVEK_RTREE::AddBranch(const Branch& branch, Node* node, Node** newNode)
{
    if (node->count < MaxNodes) {
        node->branches[node->count++] = branch;
        return false;
    }
    SplitNode(node, branch, newNode);
    return true;
}

MORVEK_RTREE_TEMPLATE
int MORVEK_RTREE::PickBranch(const Rect& rect, const Node& node) const
{
    int best = 0;
    Real bestGrowth = 0, bestArea = 0;
    for (int i = 0; i < node.count; ++i) {
        const Real area = RectArea(node.branches[i].rect);
        const Real growth = RectArea(Combine(rect, node.branches[i].rect)) - area;
        if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
            best = i;
            bestGrowth = growth;
            bestArea = area;
        }
    }
    return best;
}

MORVEK_RTREE_TEMPLATE
void MORVEK_RTREE::SplitNode(Node* node, const Branch& branch, Node** newNode)
{
    const int level = node->level;
    PartitionVars vars;
    for (int i = 0; i < MaxNodes; ++i)
        vars.branchBuf[i] = node->branches[i];
    vars.branchBuf[MaxNodes] = branch;
    vars.branchCount = MaxNodes + 1;
    vars.coverSplit = vars.branchBuf[0].rect;
    for (int i = 1; i < MaxNodes + 1; ++i)
        vars.coverSplit = Combine(vars.coverSplit, vars.branchBuf[i].rect);
    vars.coverSplitArea = RectArea(vars.coverSplit);
    node->count = 0;
    node->level = -1;

    ChoosePartition(vars, MinNodes);

    Node* other = NewNode(level);
    node->level = level;
    for (int i = 0; i < vars.total; ++i)
        AddBranch(vars.branchBuf[i], vars.partition[i] == 0 ? node : other, nullptr);
    *newNode = other;
}

MORVEK_RTREE_TEMPLATE
void MORVEK_RTREE::Classify(PartitionVars& vars, int index, int group)
{
    vars.partition[index] = group;
    vars.taken[index] = true;
    vars.cover[group] =
        vars.count[group] == 0 ? vars.branchBuf[index].rect : Combine(vars.branchBuf[index].rect, vars.cover[group]);
    vars.area[group] = RectArea(vars.cover[group]);
    ++vars.count[group];
}

MORVEK_RTREE_TEMPLATE
void MORVEK_RTREE::ChoosePartition(PartitionVars& vars, int minFill) const
{
    vars.count[0] = vars.count[1] = 0;
    vars.area[0] = vars.area[1] = 0;
    vars.cover[0] = vars.cover[1] = Rect{};
    vars.total = vars.branchCount;
    vars.minFill = minFill;
    for (int i = 0; i < vars.total; ++i) {
        vars.taken[i] = false;
        vars.partition[i] = -1;
    }

    Real areas[MaxNodes + 1];
    for (int i = 0; i < vars.total; ++i)
        areas[i] = RectArea(vars.branchBuf[i].rect);
    Real worst = Real(-3.4028235e38);
    int seed0 = 0, seed1 = 1;
    for (int a = 0; a < vars.total - 1; ++a)
        for (int b = a + 1; b < vars.total; ++b) {
            const Real waste = RectArea(Combine(vars.branchBuf[a].rect, vars.branchBuf[b].rect)) - areas[a] - areas[b];
            if (waste > worst) {
                worst = waste;
                seed0 = a;
                seed1 = b;
            }
        }
    Classify(vars, seed0, 0);
    Classify(vars, seed1, 1);

    while (vars.count[0] + vars.count[1] < vars.total && vars.count[0] < vars.total - minFill &&
           vars.count[1] < vars.total - minFill) {
        int chosen = -1, chosenGroup = 0;
        Real biggest = 0;
        for (int i = 0; i < vars.total; ++i) {
            if (vars.taken[i])
                continue;
            const Rect& rect = vars.branchBuf[i].rect;
            const Real growth0 = RectArea(Combine(rect, vars.cover[0])) - vars.area[0];
            const Real growth1 = RectArea(Combine(rect, vars.cover[1])) - vars.area[1];
            Real diff = growth1 - growth0;
            int group = 0;
            if (diff < 0) {
                group = 1;
                diff = -diff;
            }
            if (chosen < 0 || diff > biggest || (diff == biggest && vars.count[group] < vars.count[chosenGroup])) {
                chosen = i;
                chosenGroup = group;
                biggest = diff;
            }
        }
        Classify(vars, chosen, chosenGroup);
    }

    if (vars.count[0] + vars.count[1] < vars.total) {
        const int group = vars.count[0] >= vars.total - minFill ? 1 : 0;
        for (int i = 0; i < vars.total; ++i)
            if (!vars.taken[i])
                Classify(vars, i, group);
    }
}

MORVEK_RTREE_TEMPLATE
bool MORVEK_RTREE::Remove(const Coord min[Dims], const Coord max[Dims], const Data& data)
{
    Rect rect;
    for (int d = 0; d < Dims; ++d)
        rect.min[d] = min[d], rect.max[d] = max[d];
    ListNode* list = nullptr;
    if (RemoveRectRec(rect, data, mRoot, &list))
        return true;

    // The eliminated nodes' branches go back in from the list head, the node
    // eliminated nearest the root first. A node is returned to the pool before
    // its branches are re-inserted, so the re-insertion never needs more nodes
    // than the tree held before the removal.
    while (list) {
        ListNode* head = list;
        Node* node = head->node;
        list = head->next;
        const int count = node->count;
        const int level = node->level;
        Branch branches[MaxNodes];
        for (int i = 0; i < count; ++i)
            branches[i] = node->branches[i];
        FreeNode(node);
        mListNodePool.DeleteObjectFromPtr(head);
        for (int i = 0; i < count; ++i)
            InsertRect(branches[i], level);
    }
    if (mRoot->count == 1 && mRoot->level > 0) {
        Node* child = mRoot->branches[0].child;
        FreeNode(mRoot);
        mRoot = child;
    }
    return false;
}

MORVEK_RTREE_TEMPLATE
void MORVEK_RTREE::DisconnectBranch(Node* node, int index)
{
    node->branches[index] = node->branches[node->count - 1];
    --node->count;
}

MORVEK_RTREE_TEMPLATE
bool MORVEK_RTREE::RemoveRectRec(const Rect& rect, const Data& data, Node* node, ListNode** list)
{
    if (node->level > 0) {
        for (int i = 0; i < node->count; ++i) {
            if (!Overlap(rect, node->branches[i].rect))
                continue;
            Node* child = node->branches[i].child;
            if (RemoveRectRec(rect, data, child, list))
                continue;
            // An underfull child is taken out and its branches re-inserted;
            // with no list node left it stays, smaller than the minimum,
            // which searches still handle.
            if (child->count >= MinNodes || mListNodePool.Count() >= kListNodePoolSize) {
                node->branches[i].rect = NodeCover(*child);
            } else {
                ListNode* entry = mListNodePool.Object(mListNodePool.NewObject());
                entry->node = child;
                entry->next = *list;
                *list = entry;
                DisconnectBranch(node, i);
            }
            return false;
        }
        return true;
    }
    for (int i = 0; i < node->count; ++i)
        if (node->branches[i].data == data) {
            DisconnectBranch(node, i);
            return false;
        }
    return true;
}

MORVEK_RTREE_TEMPLATE
int MORVEK_RTREE::Search(const Coord min[Dims], const Coord max[Dims], SearchFilter* filter) const
{
    Rect rect;
    for (int d = 0; d < Dims; ++d)
        rect.min[d] = min[d], rect.max[d] = max[d];
    int found = 0;
    SearchRec(mRoot, rect, filter, found);
    return found;
}

MORVEK_RTREE_TEMPLATE
void MORVEK_RTREE::SearchRec(const Node* node, const Rect& rect, SearchFilter* filter, int& found) const
{
    // Which branches overlap, one bit each, found without a branch per test:
    // the walk then only branches on the branches it takes, in their order.
    static_assert(MaxNodes <= 32, "a node's overlaps fit one word");
    uint32_t overlaps = 0;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Coord, float> && Dims == 2) {
        // Overlap's four comparisons in one: (query min, branch min) against
        // (branch max, query max); any lane greater keeps the two apart.
        // Every slot is tested, in use or not, so the loop has a fixed length
        // and no exit to mispredict; the slots beyond the count are masked off.
        const __m128 query = _mm_loadu_ps(&rect.min[0]);
#pragma GCC unroll 32
        for (int i = 0; i < MaxNodes; ++i) {
            const __m128 branch = _mm_loadu_ps(&node->branches[i].rect.min[0]);
            const __m128 lows = _mm_shuffle_ps(query, branch, _MM_SHUFFLE(1, 0, 1, 0));
            const __m128 highs = _mm_shuffle_ps(branch, query, _MM_SHUFFLE(3, 2, 3, 2));
            overlaps |= uint32_t(_mm_movemask_ps(_mm_cmpgt_ps(lows, highs)) == 0) << i;
        }
        overlaps &= MaxNodes < 32 ? (1u << node->count) - 1u : ~0u;
    } else
#endif
    {
        for (int i = 0; i < node->count; ++i)
            overlaps |= uint32_t(Overlap(rect, node->branches[i].rect)) << i;
    }
    if (node->level == 0) {
        for (; overlaps; overlaps &= overlaps - 1)
            if (!filter || filter->Accept(node->branches[__builtin_ctz(overlaps)].data))
                ++found;
        return;
    }
    // The children are fetched ahead of the descent (a node spans several
    // cache lines), then walked in branch order.
    for (uint32_t ahead = overlaps; ahead; ahead &= ahead - 1) {
        const char* bytes = reinterpret_cast<const char*>(node->branches[__builtin_ctz(ahead)].child);
        for (size_t at = 0; at < sizeof(Node); at += 64)
            __builtin_prefetch(bytes + at);
    }
    for (; overlaps; overlaps &= overlaps - 1)
        SearchRec(node->branches[__builtin_ctz(overlaps)].child, rect, filter, found);
}

#undef MORVEK_RTREE
#undef MORVEK_RTREE_TEMPLATE

} // namespace Morvek

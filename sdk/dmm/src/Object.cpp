// A kit object in one block from the memory hooks: the node and tet arrays
// at their allowances and the pools its adjacency and islands are built in,
// so nothing of the kit's is allocated after creation (the tet box tree's
// nodes come from the collision library's own allocator). The adjacency (node to tets, node
// to neighbours) and the islands (union-find over the nodes the tets share)
// are built again on first use after the tets changed.
#include "DMMObject.h"

#include "DMMScene.h"
#include "KitBox.h"
#include "KitHooks.h"
#include "KitTree.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace Pixelux {
namespace {

// BlockSize gives 0 for anything above this, which CreateObject takes as a refusal.
constexpr size_t kLargestObjectBlock = 0x7FFFFFFF;

// 16 stays 16 and 17 becomes 32, so each array in the block starts at a multiple of 16 from the
// block's start.
size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }

// Follows the parents up to the entry that is its own parent, pointing each visited entry at its
// grandparent to shorten later walks. In the chain 3, 2, 1, 0, a search from 3 links 3 to 1 and
// then ends at 0.
int32_t FindRoot(int32_t* parent, int32_t i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// One job of WriteMovingTets: a run of kTetsPerJob tets.
constexpr uint32_t kTetsPerJob = 16;
// All jobs share one of these and only read it. They write to the buffer without a lock, so the
// records of different tets must not overlap.
struct MovingTetWrite {
    const Tet* tets;
    uint32_t tetCount;
    const Island* islands;
    const int32_t* islandMoving;
    unsigned char* buffer;
    size_t bytes;
};

// WriteMovingTets counts with this test and the jobs write with it, so the returned count matches
// the records written. A record takes 48 bytes: offset 48 fits a buffer of 96 bytes, offset 52
// doesn't.
bool WritesRecord(const Tet& tet, const Island* islands, const int32_t* islandMoving, size_t bytes)
{
    const uint32_t offset = tet.GetChangedTetOffset();
    if (offset == kNoChangedTetOffset || size_t(offset) + 12 * sizeof(float) > bytes)
        return false;
    // The island's place in the array is its index into the flags. GetIsland checks the topology,
    // which must already be built here, or several jobs could start rebuilding it at once.
    return islandMoving[tet.GetIsland() - islands] != 0;
}

void WriteMovingTetRun(void* user, uintptr_t run)
{
    const MovingTetWrite& w = *static_cast<const MovingTetWrite*>(user);
    const uint32_t first = uint32_t(run) * kTetsPerJob;
    // The last run may be short: with 40 tets, run 2 covers tets 32 to 39.
    const uint32_t last = first + kTetsPerJob < w.tetCount ? first + kTetsPerJob : w.tetCount;
    for (uint32_t t = first; t < last; ++t) {
        const Tet& tet = w.tets[t];
        if (!WritesRecord(tet, w.islands, w.islandMoving, w.bytes))
            continue;
        // Stored by axis: the x of all four corners, then their y, then their z.
        float record[12];
        for (int c = 0; c < 4; ++c) {
            const Vector& p = tet.GetNode(c)->GetPos();
            record[c] = p.x;
            record[4 + c] = p.y;
            record[8 + c] = p.z;
        }
        // Copied as bytes, so the offset needn't be aligned for floats.
        std::memcpy(w.buffer + tet.GetChangedTetOffset(), record, sizeof(record));
    }
}

}  // namespace

// The terms must match what the constructor takes from the block, or its last arrays would run
// past the end. A tet adds 4 entries to the node-to-tet pool and at most 12 to the neighbour pool,
// three for each corner. There can't be more islands than tets, since every island holds at least
// one. The sum is formed in 64 bits before it is compared with the limit.
size_t Object::BlockSize(uint32_t maxNodes, uint32_t maxTets)
{
    const uint64_t nodes = maxNodes;
    const uint64_t tets = maxTets;
    const uint64_t total = RoundUp16(sizeof(Object)) + RoundUp16(nodes * sizeof(Node)) + RoundUp16(tets * sizeof(Tet)) +
                           RoundUp16(tets * sizeof(Island)) + RoundUp16(4 * tets * sizeof(Tet*)) +
                           RoundUp16(12 * tets * sizeof(Node*)) + RoundUp16(nodes * sizeof(Node*)) +
                           RoundUp16(tets * sizeof(Tet*)) + 2 * RoundUp16(nodes * sizeof(int32_t)) +
                           RoundUp16(sizeof(btDbvt)) + RoundUp16(tets * sizeof(void*));
    return total > kLargestObjectBlock ? 0 : size_t(total);
}

// Cuts the memory behind the object into its arrays; arrays must point just past the object's own
// rounded size. Nodes, tets and islands are still raw memory here and are constructed in place
// when they come into use.
Object::Object(Scene* scene, uint32_t maxNodes, uint32_t maxTets, unsigned char* arrays)
    : m_scene(scene), m_maxNodes(maxNodes), m_maxTets(maxTets)
{
    auto take = [&arrays](size_t bytes) {
        unsigned char* p = arrays;
        arrays += RoundUp16(bytes);
        return p;
    };
    m_nodes = reinterpret_cast<Node*>(take(size_t(maxNodes) * sizeof(Node)));
    m_tets = reinterpret_cast<Tet*>(take(size_t(maxTets) * sizeof(Tet)));
    m_islands = reinterpret_cast<Island*>(take(size_t(maxTets) * sizeof(Island)));
    m_nodeTetPool = reinterpret_cast<Tet**>(take(4 * size_t(maxTets) * sizeof(Tet*)));
    m_neighborPool = reinterpret_cast<Node**>(take(12 * size_t(maxTets) * sizeof(Node*)));
    m_islandNodePool = reinterpret_cast<Node**>(take(size_t(maxNodes) * sizeof(Node*)));
    m_islandTetPool = reinterpret_cast<Tet**>(take(size_t(maxTets) * sizeof(Tet*)));
    m_scratchA = reinterpret_cast<int32_t*>(take(size_t(maxNodes) * sizeof(int32_t)));
    m_scratchB = reinterpret_cast<int32_t*>(take(size_t(maxNodes) * sizeof(int32_t)));
    // The tree itself lies in the block, so it is constructed in place and needs the explicit
    // destructor call below.
    m_tree = new (take(sizeof(btDbvt))) btDbvt;
    m_leaves = reinterpret_cast<void**>(take(size_t(maxTets) * sizeof(void*)));
}

// Gives back the tree's nodes, which lie outside the block. The block itself is released by the
// scene afterwards.
Object::~Object()
{
    static_cast<btDbvt*>(m_tree)->~btDbvt();
}

// Returns null once the allowance is used up. The given position also becomes the rest position,
// from which mass and strain are worked out.
Node* Object::CreateNode(const Vector& position)
{
    if (m_nodeCount >= m_maxNodes)
        return nullptr;
    Node* node = new (m_nodes + m_nodeCount) Node;
    node->m_pos = position;
    node->m_posMaterial = position;
    node->m_object = this;
    node->m_index = m_nodeCount++;
    m_topologyValid = false;
    return node;
}

// Returns null when a corner isn't a node of this object or when the tet allowance is used up;
// nothing has changed in either case.
Tet* Object::CreateTet(Node* n0, Node* n1, Node* n2, Node* n3)
{
    Node* corners[4] = {n0, n1, n2, n3};
    for (Node* n : corners)
        if (n < m_nodes || n >= m_nodes + m_nodeCount)
            return nullptr;
    if (m_tetCount >= m_maxTets)
        return nullptr;
    Tet* tet = new (m_tets + m_tetCount++) Tet;
    for (int c = 0; c < 4; ++c)
        tet->m_nodes[c] = corners[c];
    tet->m_object = this;
    tet->m_material = m_scene ? m_scene->GetDefaultMaterial() : nullptr;
    // The leaf's box is taken from the corner positions, so the corners must be set before this.
    // Slot i of m_leaves belongs to tet i.
    m_leaves[m_tetCount - 1] = kit::InsertTetLeaf(static_cast<btDbvt*>(m_tree), *tet, int(m_tetCount - 1));
    m_topologyValid = false;
    return tet;
}

// Closes the gap by moving later tets down, which keeps their order: deleting tet 2 of 5 moves
// tets 3 and 4 to places 2 and 3. Pointers to tets from the deleted one on therefore no longer
// name the same tet.
bool Object::DeleteTet(Tet* tet)
{
    if (tet < m_tets || tet >= m_tets + m_tetCount)
        return false;
    const uint32_t index = uint32_t(tet - m_tets);
    btDbvt* tree = static_cast<btDbvt*>(m_tree);
    // The leaf must leave the tree before the loop overwrites its slot.
    tree->remove(static_cast<btDbvtNode*>(m_leaves[index]));
    for (uint32_t t = index + 1; t < m_tetCount; ++t) {
        m_tets[t - 1] = m_tets[t];
        m_leaves[t - 1] = m_leaves[t];
        // The leaf carries its tet's index, so it has to follow the move.
        static_cast<btDbvtNode*>(m_leaves[t - 1])->dataAsInt = int(t - 1);
    }
    --m_tetCount;
    if (m_scene) {
        // Links name tets by index too, so they are dropped or renumbered in step with the array.
        m_scene->ForgetTetLinks(this, index);
        m_scene->ForgetContacts();
    }
    m_topologyValid = false;
    return true;
}

// Empties the object but keeps its block and allowances, so it can be filled again without a new
// allocation.
void Object::Clear()
{
    m_nodeCount = 0;
    m_tetCount = 0;
    m_islandCount = 0;
    m_nanMended = 0;
    static_cast<btDbvt*>(m_tree)->clear();
    if (m_scene) {
        m_scene->ForgetLinks(this);
        m_scene->ForgetContacts();
    }
    // With no nodes, tets or islands there is nothing to build; the next CreateNode marks the
    // topology stale again.
    m_topologyValid = true;
}

uint32_t Object::GetNumIslands() const
{
    EnsureTopology();
    return m_islandCount;
}

// Both ends are null when there are no islands, so a loop from begin to end simply doesn't run.
Island* Object::BeginIslands() const
{
    EnsureTopology();
    return m_islandCount ? m_islands : nullptr;
}

Island* Object::EndIslands() const
{
    EnsureTopology();
    return m_islandCount ? m_islands + m_islandCount : nullptr;
}

bool Object::IsMoving(const Island& island) const
{
    return island.GetIslandState() & kIslandMoving;
}

uint32_t Object::GetNumMovingTets() const
{
    EnsureTopology();
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_islandCount; ++i)
        if (IsMoving(m_islands[i]))
            count += m_islands[i].GetNumTets();
    return count;
}

// Const readers may trigger the build, which writes to the nodes, tets and pools without a lock.
// Call this before handing the object to several threads.
void Object::EnsureTopology() const
{
    if (!m_topologyValid)
        const_cast<Object*>(this)->BuildTopology();
}

// Works in passes, each needing the one before: tets of each node, neighbours, joined sets, then
// islands. The lists are packed into shared pools by counting first, giving each owner its start,
// and filling last.
void Object::BuildTopology()
{
    // Node to tets.
    for (uint32_t n = 0; n < m_nodeCount; ++n)
        m_nodes[n].m_tetCount = 0;
    for (uint32_t t = 0; t < m_tetCount; ++t)
        for (Node* node : m_tets[t].m_nodes)
            ++node->m_tetCount;
    size_t offset = 0;
    // Running sums give the starts: counts of 2, 1 and 3 start at 0, 2 and 3. The count is then
    // set back to 0 because the filling pass uses it as its write position.
    for (uint32_t n = 0; n < m_nodeCount; ++n) {
        m_nodes[n].m_tets = m_nodeTetPool + offset;
        offset += m_nodes[n].m_tetCount;
        m_nodes[n].m_tetCount = 0;
    }
    for (uint32_t t = 0; t < m_tetCount; ++t)
        for (Node* node : m_tets[t].m_nodes)
            node->m_tets[node->m_tetCount++] = m_tets + t;

    // Node to neighbours, each once, in order of first appearance.
    int32_t* seenBy = m_scratchA;
    // The marks hold the number of the node that last saw an entry, so they needn't be cleared
    // between nodes.
    for (uint32_t n = 0; n < m_nodeCount; ++n)
        seenBy[n] = -1;
    offset = 0;
    for (uint32_t n = 0; n < m_nodeCount; ++n) {
        Node& node = m_nodes[n];
        node.m_neighbors = m_neighborPool + offset;
        node.m_neighborCount = 0;
        for (uint32_t k = 0; k < node.m_tetCount; ++k) {
            for (Node* other : node.m_tets[k]->m_nodes) {
                // Two tets sharing an edge both offer its far node; the mark lets only the first
                // one through.
                if (other == &node || seenBy[other->m_index] == int32_t(n))
                    continue;
                seenBy[other->m_index] = int32_t(n);
                node.m_neighbors[node.m_neighborCount++] = other;
            }
        }
        offset += node.m_neighborCount;
    }

    // Islands: nodes joined by the tets they share.
    int32_t* parent = m_scratchA;
    // The neighbour marks are no longer needed, so the same scratch array now holds the parents,
    // each node starting as its own set.
    for (uint32_t n = 0; n < m_nodeCount; ++n)
        parent[n] = int32_t(n);
    // Joins the sets of a tet's four corners under the root of corner 0. That root stays valid
    // through the inner loop because only other roots are attached to it.
    for (uint32_t t = 0; t < m_tetCount; ++t) {
        const int32_t root = FindRoot(parent, int32_t(m_tets[t].m_nodes[0]->m_index));
        for (int c = 1; c < 4; ++c) {
            const int32_t other = FindRoot(parent, int32_t(m_tets[t].m_nodes[c]->m_index));
            if (other != root)
                parent[other] = root;
        }
    }
    int32_t* islandOfRoot = m_scratchB;
    // Only roots get an island number; -1 means none has been given yet.
    for (uint32_t n = 0; n < m_nodeCount; ++n)
        islandOfRoot[n] = -1;
    m_islandCount = 0;
    // Islands are numbered in the order in which their first tet appears.
    for (uint32_t t = 0; t < m_tetCount; ++t) {
        const int32_t root = FindRoot(parent, int32_t(m_tets[t].m_nodes[0]->m_index));
        if (islandOfRoot[root] < 0) {
            Island* island = new (m_islands + m_islandCount) Island;
            island->m_object = this;
            islandOfRoot[root] = int32_t(m_islandCount++);
        }
        Island& island = m_islands[islandOfRoot[root]];
        m_tets[t].m_island = &island;
        ++island.m_tetCount;
    }
    // A node in no tet belongs to no island, and its root has no number, so it must be skipped
    // here and in the filling pass below.
    for (uint32_t n = 0; n < m_nodeCount; ++n)
        if (m_nodes[n].m_tetCount > 0)
            ++m_islands[islandOfRoot[FindRoot(parent, int32_t(n))]].m_nodeCount;
    size_t nodeOffset = 0;
    size_t tetOffset = 0;
    // The same packing as for the nodes: hand out the starts, then reset the counts so that they
    // serve as write positions.
    for (uint32_t i = 0; i < m_islandCount; ++i) {
        Island& island = m_islands[i];
        island.m_nodes = m_islandNodePool + nodeOffset;
        island.m_tets = m_islandTetPool + tetOffset;
        nodeOffset += island.m_nodeCount;
        tetOffset += island.m_tetCount;
        island.m_nodeCount = 0;
        island.m_tetCount = 0;
    }
    for (uint32_t t = 0; t < m_tetCount; ++t) {
        Island& island = *m_tets[t].m_island;
        island.m_tets[island.m_tetCount++] = m_tets + t;
    }
    for (uint32_t n = 0; n < m_nodeCount; ++n) {
        if (m_nodes[n].m_tetCount == 0)
            continue;
        Island& island = m_islands[islandOfRoot[FindRoot(parent, int32_t(n))]];
        island.m_nodes[island.m_nodeCount++] = m_nodes + n;
    }
    // Set last; until then the lists are only partly built.
    m_topologyValid = true;
}

// Successive positions lie byteStride bytes apart, a whole Node, and the pointer leads into the
// live array rather than to a copy.
const float* Object::GetNodePositions(uint32_t* byteStride) const
{
    if (byteStride)
        *byteStride = uint32_t(sizeof(Node));
    static_assert(offsetof(Node, m_pos) == 0, "node positions are walked from the start of the node array");
    return reinterpret_cast<const float*>(m_nodes);
}

// Reckoned from the allowances, not the present counts: 100 nodes and 200 tets give 6400 + 25600 =
// 32000.
uint32_t Object::GetActivationSize() const
{
    // What the stepping takes per node and per tet while the object is awake.
    return m_maxNodes * 64u + m_maxTets * 128u;
}

// Without nodes this returns false and leaves the inverted empty box in min and max.
bool Object::GetBoundingBox(Vector* min, Vector* max) const
{
    kit::EmptyBox(min, max);
    for (uint32_t n = 0; n < m_nodeCount; ++n)
        kit::GrowBox(min, max, m_nodes[n].m_pos);
    return m_nodeCount > 0;
}

// Accepts a half-open range within the nodes in use, an empty one included. The range methods
// below do nothing at all when it fails, rather than handling part of the range.
bool Object::InRange(const Node* first, const Node* last) const
{
    return first >= m_nodes && first <= last && last <= m_nodes + m_nodeCount;
}

void Object::SetNodeStates(Node* first, Node* last, uint32_t bits)
{
    if (InRange(first, last))
        for (Node* n = first; n != last; ++n)
            n->SetNodeState(bits);
}

void Object::ClearNodeStates(Node* first, Node* last, uint32_t bits)
{
    if (InRange(first, last))
        for (Node* n = first; n != last; ++n)
            n->ClearNodeState(bits);
}

void Object::SetNodesVelocity(Node* first, Node* last, const Vector& velocity)
{
    if (InRange(first, last))
        for (Node* n = first; n != last; ++n)
            n->SetVel(velocity);
}

// positions[0] belongs to first, not to node 0 of the object, so the array needs one entry for
// each node of the range.
void Object::SetNodePositions(Node* first, Node* last, const Vector* positions)
{
    if (positions && InRange(first, last))
        for (Node* n = first; n != last; ++n)
            n->SetPos(positions[n - first]);
}

void Object::SetNodeVelocities(Node* first, Node* last, const Vector* velocities)
{
    if (velocities && InRange(first, last))
        for (Node* n = first; n != last; ++n)
            n->SetVel(velocities[n - first]);
}

// Each node takes its own target, counted from first, and all share one dt; MoveToward decides
// between a drive and a jump.
void Object::MoveNodesToward(Node* first, Node* last, const Vector* targets, float dt)
{
    if (targets && InRange(first, last))
        for (Node* n = first; n != last; ++n)
            n->MoveToward(targets[n - first], dt);
}

void Object::AddVurorToNodes(Node* first, Node* last, const Vector& force)
{
    if (InRange(first, last))
        for (Node* n = first; n != last; ++n)
            n->AddVuror(force);
}

// Writes the corner positions of moving tets at their own offsets in the buffer and returns how
// many were written. Bytes outside those records stay as they were.
uint32_t Object::WriteMovingTets(void* buffer, size_t bufferBytes) const
{
    if (!m_changedTets || !buffer || m_tetCount == 0)
        return 0;
    // Must come before the flags are filled, since a rebuild uses m_scratchB as well.
    EnsureTopology();
    // Island states first (the jobs only read them), then one job per run of tets.
    int32_t* islandMoving = m_scratchB;
    // The flags fit, because each island has at least one node and the scratch array has an entry
    // for each allowed node.
    for (uint32_t i = 0; i < m_islandCount; ++i)
        islandMoving[i] = IsMoving(m_islands[i]) ? 1 : 0;
    uint32_t written = 0;
    // Counted on the calling thread, so the jobs need no shared counter and none are started when
    // nothing would be written.
    for (uint32_t t = 0; t < m_tetCount; ++t)
        written += WritesRecord(m_tets[t], m_islands, islandMoving, bufferBytes) ? 1 : 0;
    if (written == 0)
        return 0;
    MovingTetWrite work{m_tets, m_tetCount, m_islands, islandMoving, static_cast<unsigned char*>(buffer), bufferBytes};
    // Rounded up so that a short last run gets its job: 33 tets make 3 jobs. work lives on this
    // stack, which holds because RunJobs waits for the group.
    kit::RunJobs((m_tetCount + kTetsPerJob - 1) / kTetsPerJob, WriteMovingTetRun, &work);
    return written;
}

// Runs on the calling thread in tet order and returns the number of calls made. Unlike
// WriteMovingTets it has no buffer size to check offsets against.
uint32_t Object::ForEachMovingTet(MovingTetCallback callback, void* user) const
{
    if (!m_changedTets || !callback)
        return 0;
    EnsureTopology();
    int32_t* islandMoving = m_scratchB;
    for (uint32_t i = 0; i < m_islandCount; ++i)
        islandMoving[i] = IsMoving(m_islands[i]) ? 1 : 0;
    uint32_t handed = 0;
    for (uint32_t t = 0; t < m_tetCount; ++t) {
        const Tet& tet = m_tets[t];
        // The topology was ensured above, so m_island is read directly.
        if (tet.GetChangedTetOffset() == kNoChangedTetOffset || !islandMoving[tet.m_island - m_islands])
            continue;
        // The callback gets pointers into the node array, not copies.
        const Vector* corners[4] = {&tet.m_nodes[0]->m_pos, &tet.m_nodes[1]->m_pos, &tet.m_nodes[2]->m_pos,
                                    &tet.m_nodes[3]->m_pos};
        callback(tet.GetChangedTetOffset(), corners, user);
        ++handed;
    }
    return handed;
}

// A node counts once however many of its values are NaN, and m_nanMended is added to the nodes
// found now.
uint32_t Object::GetNanCount(bool includeRestPositions) const
{
    auto hasNan = [](const Vector& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); };
    uint32_t count = 0;
    for (uint32_t n = 0; n < m_nodeCount; ++n) {
        const Node& node = m_nodes[n];
        if (hasNan(node.m_pos) || hasNan(node.m_vel) || (includeRestPositions && hasNan(node.m_posMaterial)))
            ++count;
    }
    return count + m_nanMended;
}

}  // namespace Pixelux

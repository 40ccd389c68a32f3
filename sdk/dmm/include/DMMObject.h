// A kit object: a fixed allowance of nodes and of tets made at creation, so
// that node and tet pointers stay put while nodes are added, and the islands
// its tets form. The arrays of nodes, tets and islands are contiguous and
// indexed from their Begin. The object also keeps the state word, user
// data, collision groups and the changed-tet output its application reads.
// The adjacency (a node's tets and neighbours) and the islands are worked
// out again on the first read after the tets changed; that first read comes
// from one thread (the kit's own jobs only run after it).
#pragma once

#include "DMMIsland.h"
#include "DMMNode.h"
#include "DMMTet.h"

namespace Pixelux {

// Handed the record offset of one moving tet and its four node positions.
using MovingTetCallback = void (*)(uint32_t byteOffset, const Vector* const corners[4], void* user);

class Object {
public:
    Node* CreateNode(const Vector& position);  // rest position and position alike, at rest; null past the allowance
    Tet* CreateTet(Node* n0, Node* n1, Node* n2, Node* n3);  // null past the allowance or for a node not of this object
    bool DeleteTet(Tet* tet);  // the later tets move down one place; false for a tet not of this object
    void Clear();              // every node and tet gone; state, user data and groups stay

    uint32_t GetNumNodes() const { return m_nodeCount; }
    uint32_t GetMaxNodes() const { return m_maxNodes; }  // the node allowance
    uint32_t GetNumTets() const { return m_tetCount; }
    uint32_t GetMaxTets() const { return m_maxTets; }
    uint32_t GetNumMovingTets() const;  // tets of islands in state kIslandMoving
    uint32_t GetNumIslands() const;

    // Each array is null while it is empty (Begin and End alike).
    Node* BeginNodes() const { return m_nodeCount ? m_nodes : nullptr; }
    Node* EndNodes() const { return m_nodeCount ? m_nodes + m_nodeCount : nullptr; }
    Tet* BeginTets() const { return m_tetCount ? m_tets : nullptr; }
    Tet* EndTets() const { return m_tetCount ? m_tets + m_tetCount : nullptr; }
    Island* BeginIslands() const;
    Island* EndIslands() const;

    // The first node's position and the bytes from one node's position to the next.
    const float* GetNodePositions(uint32_t* byteStride) const;

    uint32_t GetObjectState() const { return m_state; }
    void SetObjectState(uint32_t bits) { m_state |= bits; }
    void ClearObjectState(uint32_t bits) { m_state &= ~bits; }
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }
    uint32_t GetActivationSize() const;  // bytes the stepping takes when the object wakes

    // Box of the current node positions; false (and an empty box: min at the
    // largest float, max at its negation) for an object without nodes.
    bool GetBoundingBox(Vector* min, Vector* max) const;
    bool GetBounds(Vector* min, Vector* max) const { return GetBoundingBox(min, max); }

    // Range operations over [first, last) of this object's nodes; a range
    // that is not inside the node array does nothing.
    void SetNodeStates(Node* first, Node* last, uint32_t bits);
    void ClearNodeStates(Node* first, Node* last, uint32_t bits);
    void SetNodesVelocity(Node* first, Node* last, const Vector& velocity);
    void SetNodePositions(Node* first, Node* last, const Vector* positions);   // one per node
    void SetNodeVelocities(Node* first, Node* last, const Vector* velocities); // one per node
    void MoveNodesToward(Node* first, Node* last, const Vector* targets, float dt);
    void AddVurorToNodes(Node* first, Node* last, const Vector& force);

    void SetGroupNumber(int group) { m_groupNumber = group; }
    int GetGroupNumber() const { return m_groupNumber; }
    void SetGroupBits(uint32_t bits) { m_groupBits |= bits; }
    void ClearGroupBits(uint32_t bits) { m_groupBits &= ~bits; }
    uint32_t GetGroupBits() const { return m_groupBits; }
    void SetCollideBits(uint32_t bits) { m_collideBits |= bits; }
    void ClearCollideBits(uint32_t bits) { m_collideBits &= ~bits; }
    uint32_t GetCollideBits() const { return m_collideBits; }

    // Changed-tet output: each tet of a moving island that has a record
    // offset (Tet::SetChangedTetOffset) is written at that offset of the
    // application's buffer as x of its four nodes, y of the four, z of the
    // four (12 floats); nothing else of the buffer is touched. A record that
    // would not fit in bufferBytes is skipped. Both return the records
    // written or handed over; both do nothing while the output is off.
    void EnableChangedTets(int enable) { m_changedTets = enable != 0; }
    bool ChangedTetsEnabled() const { return m_changedTets; }
    uint32_t WriteMovingTets(void* buffer, size_t bufferBytes) const;  // split into jobs on the worker hooks
    uint32_t ForEachMovingTet(MovingTetCallback callback, void* user) const;  // on the calling thread, in tet order

    // Nodes with a component that is not a number, and the nodes the last
    // step put back to their last finite position after it made one.
    uint32_t GetNanCount(bool includeRestPositions) const;
    float GetRestTime() const { return m_restTime; }  // seconds the stepping has seen the object still

    void PrepareObject() {}  // the kit has nothing to prepare per object

    Scene* GetScene() const { return m_scene; }

    ~Object();

private:
    friend class Scene;
    friend class Node;
    friend class Tet;
    friend struct kit::Stepper;
    Object(Scene* scene, uint32_t maxNodes, uint32_t maxTets, unsigned char* arrays);
    static size_t BlockSize(uint32_t maxNodes, uint32_t maxTets);  // 0 when it would overflow
    void EnsureTopology() const;
    void BuildTopology();
    bool InRange(const Node* first, const Node* last) const;
    bool IsMoving(const Island& island) const;

    Scene* m_scene = nullptr;
    Node* m_nodes = nullptr;
    Tet* m_tets = nullptr;
    Island* m_islands = nullptr;
    Tet** m_nodeTetPool = nullptr;       // 4 per tet
    Node** m_neighborPool = nullptr;     // up to 12 per tet
    Node** m_islandNodePool = nullptr;   // 1 per node
    Tet** m_islandTetPool = nullptr;     // 1 per tet
    int32_t* m_scratchA = nullptr;       // 1 per node
    int32_t* m_scratchB = nullptr;       // 1 per node
    uint32_t m_maxNodes = 0;
    uint32_t m_maxTets = 0;
    uint32_t m_nodeCount = 0;
    uint32_t m_tetCount = 0;
    uint32_t m_islandCount = 0;
    uint32_t m_state = 0;
    void* m_userData = nullptr;
    int m_groupNumber = 0;
    uint32_t m_groupBits = 0;
    uint32_t m_collideBits = 0;
    bool m_changedTets = false;
    bool m_topologyValid = true;
    // The stepping's own: a box tree over the tets (in the block, one leaf per
    // tet in tet order), the seconds seen still, the NaNs the last step put
    // right, whether this step moves the object and the step its tree boxes
    // were last brought up to.
    void* m_tree = nullptr;
    void** m_leaves = nullptr;
    float m_restTime = 0.0f;
    uint32_t m_nanMended = 0;
    bool m_stepping = false;
    uint32_t m_treeStep = 0;
    Vector m_boxMin;  // node box as the contact search of the step found it
    Vector m_boxMax;
};

}  // namespace Pixelux

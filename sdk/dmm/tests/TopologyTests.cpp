// Nodes, tets and islands of objects built from meshes: the two directions
// of adjacency agree, neighbours are symmetric, islands follow the tets
// through deletions, and the arrays walk as the application walks them.
#include "KitMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace dmmtest;
using Pixelux::Node;
using Pixelux::Object;
using Pixelux::Tet;
using Pixelux::Vector;

// Each test gets its own scene, and the tests count objects and links from zero. What a test
// builds is left in the scene, which TearDown destroys.
class Topology : public ::testing::Test {
protected:
    void SetUp() override { m_scene = Kit()->CreateScene(); }
    void TearDown() override { Kit()->DestroyScene(m_scene); }
    Pixelux::Scene* m_scene = nullptr;
};

// Every tet lists a node exactly when the node lists the tet; neighbours are
// the other nodes of a node's tets, each once, and symmetric.
void ExpectAdjacencyAgrees(const Object& object)
{
    // Counts (node, tet) pairs from the node side. Four corners per tet fix the total, so the 5
    // tets of a cube must give 20. A tet missing from a node's list, or listed twice there, shifts
    // the sum.
    size_t incidences = 0;
    for (Node* n = object.BeginNodes(); n != object.EndNodes(); ++n) {
        std::set<const Node*> expected;
        for (Tet* const* t = n->BeginTets(); t != n->EndTets(); ++t) {
            ++incidences;
            const Tet& tet = **t;
            EXPECT_TRUE(tet.GetNode(0) == n || tet.GetNode(1) == n || tet.GetNode(2) == n || tet.GetNode(3) == n);
            for (int c = 0; c < 4; ++c)
                if (tet.GetNode(c) != n)
                    expected.insert(tet.GetNode(c));
        }
        // A set drops repeats, so the raw length of the range is compared with the set's size
        // before the contents are compared.
        std::set<const Node*> listed(n->BeginNeighbors(), n->EndNeighbors());
        EXPECT_EQ(size_t(n->EndNeighbors() - n->BeginNeighbors()), listed.size()) << "a neighbour listed twice";
        EXPECT_EQ(expected, listed) << "node " << n->GetIndex();
        for (const Node* m : listed)
            EXPECT_NE(m->EndNeighbors(), std::find(m->BeginNeighbors(), m->EndNeighbors(), n)) << "not symmetric";
    }
    EXPECT_EQ(4u * object.GetNumTets(), incidences);
    // The same relation from the tet side: each corner's own list must lead back to this tet.
    for (Tet* t = object.BeginTets(); t != object.EndTets(); ++t) {
        EXPECT_EQ(&object, t->GetObjectA());
        for (int c = 0; c < 4; ++c) {
            const Node* n = t->GetNode(c);
            EXPECT_NE(n->EndTets(), std::find(n->BeginTets(), n->EndTets(), t));
        }
        // Corners run from 0 to 3; the first index past them gives null.
        EXPECT_EQ(nullptr, t->GetNode(4));
    }
}

TEST_F(Topology, AdjacencyIslandsAndPositionWalkAgreeOverTheTestMeshes)
{
    struct Case {
        const char* name;
        Mesh mesh;
        uint32_t tets;
        // Compared by position, so the order of the islands matters as well as their sizes.
        std::vector<std::pair<uint32_t, uint32_t>> islands;  // nodes, tets of each
    };
    const Case cases[] = {
        {"cube", Cube(), 5, {{8, 5}}},
        {"column", Column(), 20, {{20, 20}}},
        {"two cubes", TwoCubes(), 10, {{8, 5}, {8, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* object = Build(m_scene, c.mesh);
        // A failed ASSERT leaves the whole test, so the remaining cases do not run; the trace
        // above names the mesh that stopped it.
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(c.mesh.NodeCount(), object->GetNumNodes());
        EXPECT_EQ(c.tets, object->GetNumTets());
        ExpectAdjacencyAgrees(*object);

        ASSERT_EQ(c.islands.size(), object->GetNumIslands());
        uint32_t islandTets = 0;
        for (size_t i = 0; i < c.islands.size(); ++i) {
            const Pixelux::Island& island = object->BeginIslands()[i];
            EXPECT_EQ(c.islands[i].first, island.GetNumNodes());
            EXPECT_EQ(c.islands[i].second, island.GetNumTets());
            // Membership is checked in both directions: the island lists the tet, and the tet
            // points back to that same island.
            for (Tet* const* t = island.BeginTets(); t != island.EndTets(); ++t)
                EXPECT_EQ(&island, (*t)->GetIsland());
            islandTets += island.GetNumTets();
        }
        // Together with the back pointers, this sum shows that the islands share out the tets with
        // none left over.
        EXPECT_EQ(c.tets, islandTets);

        uint32_t stride = 0;
        const float* p = object->GetNodePositions(&stride);
        for (const Node* n = object->BeginNodes(); n != object->EndNodes(); ++n) {
            // The stride is in bytes, hence the step through a char pointer before reading floats.
            const float* q = reinterpret_cast<const float*>(reinterpret_cast<const char*>(p) + stride * n->GetIndex());
            EXPECT_EQ(n->GetPos().x, q[0]);
            EXPECT_EQ(n->GetPos().y, q[1]);
            EXPECT_EQ(n->GetPos().z, q[2]);
            // The mesh holds three floats per node, so node 2 has its y at positions[7]. A match
            // here ties the object's node order to the mesh's.
            EXPECT_EQ(c.mesh.positions[3 * n->GetIndex() + 1], q[1]);
        }
    }
}

TEST_F(Topology, DeletingTheMiddleOfTheColumnSplitsItInTwo)
{
    Object* column = Build(m_scene, Column());
    ASSERT_NE(nullptr, column);
    // The middle two cubes are tets 5 to 14; every deletion moves the later tets down.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(column->DeleteTet(column->BeginTets() + 5));
    // Deleting slot 5 ten times removes the original tets 5 to 14. The original 0 to 4 stay put,
    // and 15 to 19 end up in slots 5 to 9.
    EXPECT_EQ(10u, column->GetNumTets());
    ExpectAdjacencyAgrees(*column);
    ASSERT_EQ(2u, column->GetNumIslands());
    for (const Pixelux::Island* island = column->BeginIslands(); island != column->EndIslands(); ++island) {
        EXPECT_EQ(8u, island->GetNumNodes());
        EXPECT_EQ(5u, island->GetNumTets());
    }
    Vector lo, hi;
    // The second island is the top cube, whose tets come later in the array.
    ASSERT_TRUE(column->BeginIslands()[1].GetBoundingBox(&lo, &hi));
    EXPECT_EQ(3.0f, lo.y);
    EXPECT_EQ(4.0f, hi.y);
    // The nodes of level 2 now belong to no tet and no island.
    const Node& loose = column->BeginNodes()[8];
    EXPECT_EQ(loose.BeginTets(), loose.EndTets());
    EXPECT_EQ(loose.BeginNeighbors(), loose.EndNeighbors());
    // The end pointer names no tet, so the call must return false.
    EXPECT_FALSE(column->DeleteTet(column->EndTets()));
}

TEST_F(Topology, LinksFollowTheirTetsAndGoWithThem)
{
    Object* a = Build(m_scene, Cube());
    Object* b = Build(m_scene, Column());
    ASSERT_TRUE(m_scene->CreateTetLink(a->BeginTets() + 4, b->BeginTets() + 10, 4905.0f, 2452.5f, 0));
    ASSERT_TRUE(m_scene->CreateTetLink(a->BeginTets() + 1, b->BeginTets() + 2, 1.0f, 2.0f, 0));
    // A tet pointer handed out before a deletion moved the array down is refused past the end.
    Object* c = Build(m_scene, Cube());
    // This is slot 4 of 5. After the deletion below, c holds 4 tets and the same address equals
    // its EndTets().
    Tet* lastOfC = c->EndTets() - 1;
    c->DeleteTet(c->BeginTets());
    EXPECT_FALSE(m_scene->CreateTetLink(a->BeginTets(), lastOfC, 1.0f, 1.0f, 0));

    // Going from the higher slot to the lower keeps slot 2 in place for the next call. The first
    // link's tet moves from 10 to 9 here, then to 8.
    b->DeleteTet(b->BeginTets() + 3);  // before the first link's tet
    b->DeleteTet(b->BeginTets() + 2);  // the second link's own tet
    ASSERT_EQ(1, m_scene->EndTetLinks() - m_scene->BeginTetLinks());
    const Pixelux::TetLink& link = *m_scene->BeginTetLinks();
    EXPECT_EQ(a, link.objectA);
    // Links name tets by index. Nothing was deleted from a, so its index stays 4 while the one in
    // b is renumbered.
    EXPECT_EQ(4u, link.tetA);
    EXPECT_EQ(b, link.objectB);
    EXPECT_EQ(8u, link.tetB);
    EXPECT_EQ(4905.0f, link.strength);

    // Losing one end is enough to remove the link, although b still exists.
    m_scene->DestroyObject(a);
    EXPECT_EQ(m_scene->BeginTetLinks(), m_scene->EndTetLinks());
}

TEST_F(Topology, AllowancesAndForeignNodesAreRefused)
{
    // Room for four nodes and one tet, so the fifth node and the second tet must be refused.
    Object* object = m_scene->CreateObject(4, 1);
    Object* other = m_scene->CreateObject(4, 1);
    Node* n[4];
    for (int i = 0; i < 4; ++i)
        n[i] = object->CreateNode(Vector{float(i == 1), float(i == 2), float(i == 3), 0.0f});
    EXPECT_EQ(nullptr, object->CreateNode(Vector{}));
    EXPECT_EQ(4u, object->GetMaxNodes());
    Node* foreign = other->CreateNode(Vector{});
    EXPECT_EQ(nullptr, object->CreateTet(n[0], n[1], n[2], foreign));
    EXPECT_EQ(nullptr, object->CreateTet(n[0], n[1], n[2], nullptr));
    // The two refused calls above must not have used up the single tet allowance, or this one
    // would fail.
    Tet* tet = object->CreateTet(n[0], n[1], n[2], n[3]);
    ASSERT_NE(nullptr, tet);
    EXPECT_EQ(nullptr, object->CreateTet(n[0], n[1], n[2], n[3]));
    // Pointers handed out stay valid as nodes and tets are added.
    EXPECT_EQ(object->BeginNodes(), n[0]);
    EXPECT_EQ(object->BeginTets(), tet);

    object->Clear();
    EXPECT_EQ(0u, object->GetNumNodes());
    EXPECT_EQ(0u, object->GetNumTets());
    EXPECT_EQ(0u, object->GetNumIslands());
    // Empty arrays are null, as callers test them.
    EXPECT_EQ(nullptr, object->BeginTets());
    EXPECT_EQ(nullptr, object->EndTets());
    EXPECT_EQ(nullptr, object->BeginIslands());
    EXPECT_EQ(nullptr, object->BeginNodes());
    // The allowance was full before Clear, so this success shows that clearing frees the room
    // again.
    EXPECT_NE(nullptr, object->CreateNode(Vector{}));
}

TEST_F(Topology, TheBuilderTurnsReversedTetsAndDropsFlatAndOutOfRangeOnes)
{
    // Five nodes; the last, at (2, 0, 0), lies on the line through nodes 0 and 1.
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0};
    const int32_t indices[] = {
        1, 0, 2, 3,  // positive as listed
        0, 1, 2, 3,  // reversed: taken as 1 0 2 3
        0, 1, 4, 2,  // flat (0, 1 and 4 on one line)
        0, 1, 2, 9,  // index outside the nodes
    };
    // The last argument reserves room for 12 nodes although only 5 are given.
    Object* object = dmm::BuildObject(m_scene, positions, 5, indices, 4, 12);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(12u, object->GetMaxNodes());
    ASSERT_EQ(2u, object->GetNumTets());
    // Swapping the first two corners turns 0 1 2 3 into 1 0 2 3, so both surviving tets have the
    // same corners. The repeat is kept.
    const int expected[4] = {1, 0, 2, 3};
    for (const Tet* t = object->BeginTets(); t != object->EndTets(); ++t)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(object->BeginNodes() + expected[c], t->GetNode(c));
}

TEST_F(Topology, DestroyingARangeOfObjectsKeepsTheRestInOrder)
{
    Object* objects[4];
    for (Object*& o : objects)
        o = Build(m_scene, Cube());
    // The end of the range is exclusive: objects 1 and 2 go, 0 and 3 stay.
    m_scene->DestroyObjects(m_scene->BeginObjects() + 1, m_scene->BeginObjects() + 3);
    ASSERT_EQ(2u, m_scene->GetNumObjects());
    EXPECT_EQ(objects[0], m_scene->BeginObjects()[0]);
    EXPECT_EQ(objects[3], m_scene->BeginObjects()[1]);
    // An object already destroyed is no longer in the scene's list, and the call reports false.
    EXPECT_FALSE(m_scene->DestroyObject(objects[1]));
    // The scene's own begin and end pointers serve as a range that empties it.
    m_scene->DestroyObjects(m_scene->BeginObjects(), m_scene->EndObjects());
    EXPECT_EQ(0u, m_scene->GetNumObjects());
}

}  // namespace

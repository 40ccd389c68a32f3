// What an application stores on the kit and reads back: state words, user
// data, collision groups and material parameters; what the kit works out
// from them (island states, moving tets, masses, strain); and the range
// operations over nodes.
#include "KitMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace dmmtest;
using Pixelux::Node;
using Pixelux::Object;
using Pixelux::Vector;

class KitState : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_scene = Kit()->CreateScene();
        m_cube = Build(m_scene, Cube());
        ASSERT_NE(nullptr, m_cube);
    }
    void TearDown() override { Kit()->DestroyScene(m_scene); }
    Pixelux::Scene* m_scene = nullptr;
    Object* m_cube = nullptr;
};

TEST_F(KitState, EveryStateBitRoundTripsAlone)
{
    const uint32_t objectBits[] = {0x80, 0x100, 0x800, 0x2000, 0x4000, 0x8000, 0x10000, 0x40000, 0x80000, 0x200000};
    for (uint32_t bit : objectBits) {
        m_cube->SetObjectState(bit);
        EXPECT_EQ(bit, m_cube->GetObjectState()) << std::hex << bit;
        m_cube->ClearObjectState(bit);
        EXPECT_EQ(0u, m_cube->GetObjectState()) << std::hex << bit;
    }
    m_cube->SetObjectState(0x80 | 0x10000);
    m_cube->ClearObjectState(0x80);
    EXPECT_EQ(0x10000u, m_cube->GetObjectState());

    Node* node = m_cube->BeginNodes() + 3;
    for (uint32_t bit : {0x20u, 0x40u, 0x400000u}) {
        node->SetNodeState(bit);
        EXPECT_EQ(bit, node->GetNodeState());
        EXPECT_EQ(0u, m_cube->BeginNodes()[2].GetNodeState());
        node->ClearNodeState(bit);
        EXPECT_EQ(0u, node->GetNodeState());
    }
}

TEST_F(KitState, UserDataAndGroupsRoundTrip)
{
    int a, b, c, d;
    m_cube->SetUserData(&a);
    m_cube->BeginNodes()[5].SetUserData(&b);
    m_cube->BeginTets()[2].SetUserData(&c);
    m_scene->GetDefaultMaterial()->SetUserData(&d);
    EXPECT_EQ(&a, m_cube->GetUserData());
    EXPECT_EQ(&b, m_cube->BeginNodes()[5].GetUserData());
    EXPECT_EQ(nullptr, m_cube->BeginNodes()[4].GetUserData());
    EXPECT_EQ(&c, m_cube->BeginTets()[2].GetUserData());
    EXPECT_EQ(&d, m_scene->GetDefaultMaterial()->GetUserData());

    // The groups an application gives: number, then its group and collide bits.
    struct Group {
        int number;
        uint32_t groupBits;
        uint32_t collideBits;
    };
    const Group groups[] = {{1, 0, 0x1f}, {2, 0, 0}, {3, 0x1, 0x1f}, {4, 0x4, 0x2}, {100001, 0x2, 0x20}};
    for (const Group& g : groups) {
        m_cube->SetGroupNumber(g.number);
        m_cube->ClearGroupBits(0x1f);
        m_cube->ClearCollideBits(0x7f);
        m_cube->SetGroupBits(g.groupBits);
        m_cube->SetCollideBits(g.collideBits);
        EXPECT_EQ(g.number, m_cube->GetGroupNumber());
        EXPECT_EQ(g.groupBits, m_cube->GetGroupBits());
        EXPECT_EQ(g.collideBits, m_cube->GetCollideBits());
    }
    m_cube->BeginTets()[1].SetGroupId(7);
    EXPECT_EQ(7, m_cube->BeginTets()[1].GetGroupId());
    EXPECT_EQ(0, m_cube->BeginTets()[0].GetGroupId());
}

TEST_F(KitState, MaterialParametersRoundTripByNumberAndUnknownNumbersReadZero)
{
    Pixelux::Material* m = m_scene->CreateMaterial();
    ASSERT_NE(nullptr, m);
    for (int n = 1; n <= 21; ++n)
        EXPECT_TRUE(m->Set(Pixelux::MaterialRealParameterType(n), 0.5f * float(n)));
    for (int n = 100; n <= 103; ++n)
        EXPECT_TRUE(m->Set(Pixelux::MaterialIntParameterType(n), 3 * n));
    for (int unknown : {0, 22, 99, -1}) {
        EXPECT_FALSE(m->Set(Pixelux::MaterialRealParameterType(unknown), 9.0f));
        EXPECT_EQ(0.0f, m->Get(Pixelux::MaterialRealParameterType(unknown))) << unknown;
    }
    for (int unknown : {99, 104, 0, 3}) {
        EXPECT_FALSE(m->Set(Pixelux::MaterialIntParameterType(unknown), 9));
        EXPECT_EQ(0, m->Get(Pixelux::MaterialIntParameterType(unknown))) << unknown;
    }
    for (int n = 1; n <= 21; ++n)
        EXPECT_EQ(0.5f * float(n), m->Get(Pixelux::MaterialRealParameterType(n))) << n;
    for (int n = 100; n <= 103; ++n)
        EXPECT_EQ(3 * n, m->Get(Pixelux::MaterialIntParameterType(n))) << n;

    EXPECT_TRUE(m->Set(Pixelux::kToughness, std::numeric_limits<float>::max()));
    EXPECT_EQ(std::numeric_limits<float>::max(), m->Get(Pixelux::kToughness));
    EXPECT_STREQ("", m->GetName());
    ASSERT_TRUE(m->SetName("concrete"));
    ASSERT_TRUE(m->SetName("brick"));
    EXPECT_STREQ("brick", m->GetName());
}

TEST_F(KitState, NewTetsTakeTheDefaultMaterialAndDeletedMaterialsLeaveNoTetBehind)
{
    Pixelux::Material* first = m_scene->GetDefaultMaterial();
    ASSERT_EQ(first, *m_scene->BeginMaterials());
    for (const Pixelux::Tet* t = m_cube->BeginTets(); t != m_cube->EndTets(); ++t)
        EXPECT_EQ(first, t->GetMaterial());

    Pixelux::Material* glass = m_scene->CreateMaterial();
    Pixelux::Material* wood = m_scene->CreateMaterial();
    m_scene->SetDefaultMaterial(glass);
    Object* pane = Build(m_scene, Cube());
    EXPECT_EQ(glass, pane->BeginTets()->GetMaterial());
    m_cube->BeginTets()[1].SetMaterial(wood);

    // Deleting glass (the default) and wood: the first material takes over.
    m_scene->DeleteMaterials(m_scene->BeginMaterials() + 1, m_scene->EndMaterials());
    EXPECT_EQ(first, m_scene->GetDefaultMaterial());
    EXPECT_EQ(first, pane->BeginTets()->GetMaterial());
    EXPECT_EQ(first, m_cube->BeginTets()[1].GetMaterial());

    // Deleting them all leaves tets without material.
    m_scene->DeleteMaterials(m_scene->BeginMaterials(), m_scene->EndMaterials());
    EXPECT_EQ(nullptr, m_scene->GetDefaultMaterial());
    EXPECT_EQ(nullptr, m_cube->BeginTets()->GetMaterial());
    EXPECT_EQ(0u, m_scene->GetNumMaterials());
    EXPECT_EQ(nullptr, Build(m_scene, Cube())->BeginTets()->GetMaterial());
}

TEST_F(KitState, IslandStatesFollowTheirNodesAndTheirObject)
{
    Object* pair = Build(m_scene, TwoCubes());
    ASSERT_EQ(2u, pair->GetNumIslands());
    const Pixelux::Island* first = pair->BeginIslands();
    const Pixelux::Island* second = first + 1;
    EXPECT_EQ(Pixelux::kIslandMoving, first->GetIslandState());
    EXPECT_EQ(10u, pair->GetNumMovingTets());

    pair->BeginNodes()[2].SetNodeState(Pixelux::kNodeAnchored);
    pair->BeginNodes()[12].SetNodeState(Pixelux::kNodeFrozen);
    EXPECT_EQ(Pixelux::kIslandAnchored, first->GetIslandState());
    EXPECT_EQ(Pixelux::kIslandFrozen, second->GetIslandState());
    EXPECT_EQ(0u, pair->GetNumMovingTets());
    pair->BeginNodes()[12].ClearNodeState(Pixelux::kNodeFrozen);
    EXPECT_EQ(5u, pair->GetNumMovingTets());

    for (uint32_t still : {0x80u, 0x100u, 0x40000u}) {
        pair->SetObjectState(still);
        EXPECT_EQ(0u, second->GetIslandState()) << std::hex << still;
        EXPECT_EQ(0u, pair->GetNumMovingTets());
        pair->ClearObjectState(still);
    }
    pair->SetObjectState(0x10000);  // a bit only the application reads
    EXPECT_EQ(Pixelux::kIslandMoving, second->GetIslandState());
}

TEST_F(KitState, RangeOperationsTouchOnlyTheirRange)
{
    Node* nodes = m_cube->BeginNodes();
    Vector targets[3], values[3];
    for (int i = 0; i < 3; ++i) {
        targets[i] = Vector{float(10 + i), 0.0f, 0.0f, 0.0f};
        values[i] = Vector{0.0f, float(i + 1), 0.0f, 0.0f};
    }
    const Vector unit{1.0f, 2.0f, 3.0f, 0.0f};
    m_cube->SetNodeStates(nodes + 2, nodes + 5, 0x20);
    m_cube->AddVurorToNodes(nodes + 2, nodes + 5, unit);
    m_cube->AddVurorToNodes(nodes + 2, nodes + 5, unit);
    for (int i = 0; i < 8; ++i) {
        const bool inside = i >= 2 && i < 5;
        EXPECT_EQ(inside ? 0x20u : 0u, nodes[i].GetNodeState()) << i;
        EXPECT_EQ(inside ? 2.0f : 0.0f, nodes[i].GetVuror().x) << i;
        EXPECT_EQ(inside ? 6.0f : 0.0f, nodes[i].GetVuror().z) << i;
    }
    m_cube->ClearNodeStates(nodes + 3, nodes + 4, 0x20);
    EXPECT_EQ(0u, nodes[3].GetNodeState());
    EXPECT_EQ(0x20u, nodes[4].GetNodeState());

    m_cube->SetNodesVelocity(nodes, nodes + 2, unit);
    EXPECT_EQ(2.0f, nodes[1].GetVel().y);
    EXPECT_EQ(0.0f, nodes[2].GetVel().y);
    m_cube->SetNodeVelocities(nodes + 5, nodes + 8, values);
    EXPECT_EQ(3.0f, nodes[7].GetVel().y);
    EXPECT_EQ(0.0f, nodes[4].GetVel().y);

    m_cube->MoveNodesToward(nodes + 5, nodes + 8, targets, 0.5f);
    EXPECT_EQ((12.0f - nodes[7].GetPos().x) / 0.5f, nodes[7].GetVel().x);
    m_cube->SetNodePositions(nodes + 5, nodes + 8, targets);
    EXPECT_EQ(12.0f, nodes[7].GetPos().x);
    EXPECT_EQ(0.0f, nodes[4].GetPos().x);
    EXPECT_EQ(1.0f, nodes[7].GetPosMaterial().x);  // the rest shape stays
    nodes[0].MoveToward(targets[0], 0.0f);          // no time: placed, at rest
    EXPECT_EQ(10.0f, nodes[0].GetPos().x);
    EXPECT_EQ(0.0f, nodes[0].GetVel().x);

    // A range that is not this object's does nothing.
    Object* other = Build(m_scene, Cube());
    m_cube->SetNodeStates(other->BeginNodes(), other->EndNodes(), 0x40);
    m_cube->SetNodeStates(nodes + 4, nodes + 2, 0x40);
    m_cube->SetNodeStates(nodes, nodes + 9, 0x40);
    EXPECT_EQ(0u, other->BeginNodes()->GetNodeState());
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(nodes[i].GetNodeState() & 0x40) << i;
}

TEST_F(KitState, PushesGatherUntilCleared)
{
    Node& n = m_cube->BeginNodes()[1];
    n.AddRepulsor(Vector{0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 4.0f);
    n.AddRepulsor(Vector{1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 2.0f);
    n.AddDragger(Vector{0.0f, 0.0f, 1.0f, 0.0f}, 3.0f, 10000.0f);
    n.Fracture(Vector{1.0f, 2.0f, 3.0f, 0.0f});
    EXPECT_EQ(2u, n.GetRepulsorCount());
    EXPECT_EQ(4.0f, n.GetRepulsor().y);
    EXPECT_EQ(2.0f, n.GetRepulsor().x);
    EXPECT_EQ(1u, n.GetDraggerCount());
    EXPECT_EQ(30000.0f, n.GetDragger().z);
    EXPECT_EQ(1u, n.GetFractureCount());
    EXPECT_EQ(2.0f, n.GetFracture().y);
    n.ClearPushes();
    EXPECT_EQ(0u, n.GetRepulsorCount() + n.GetDraggerCount() + n.GetFractureCount());
    EXPECT_EQ(0.0f, n.GetFracture().y);
}

TEST_F(KitState, MassBoundsStrainAndNansComeFromTheNodes)
{
    m_scene->GetDefaultMaterial()->Set(Pixelux::kDensity, 3.0f);
    float mass = 0.0f;
    for (const Node* n = m_cube->BeginNodes(); n != m_cube->EndNodes(); ++n)
        mass += n->GetMass();
    EXPECT_NEAR(3.0f, mass, 1e-5f);  // unit volume at density 3

    Vector lo, hi;
    ASSERT_TRUE(m_cube->GetBounds(&lo, &hi));
    EXPECT_EQ(0.0f, lo.x);
    EXPECT_EQ(1.0f, hi.z);
    Object* empty = m_scene->CreateObject(4, 1);
    EXPECT_FALSE(empty->GetBoundingBox(&lo, &hi));
    EXPECT_GT(lo.x, hi.x);

    float elastic = -1.0f, total = -1.0f;
    for (const Pixelux::Tet* t = m_cube->BeginTets(); t != m_cube->EndTets(); ++t) {
        t->ComputeStrainScalars(&elastic, &total);
        EXPECT_EQ(0.0f, elastic);
        EXPECT_EQ(0.0f, total);
    }
    // Stretch the cube by 10% along x: every tet with an x edge is strained,
    // and a rigid move strains nothing.
    for (Node* n = m_cube->BeginNodes(); n != m_cube->EndNodes(); ++n)
        n->SetPos(Vector{n->GetPos().x * 1.1f + 5.0f, n->GetPos().y + 2.0f, n->GetPos().z, 0.0f});
    m_cube->BeginTets()->ComputeStrainScalars(&elastic, &total);
    const float greenXX = 0.5f * (1.1f * 1.1f - 1.0f);
    EXPECT_NEAR(greenXX * greenXX, total, 1e-5f);
    EXPECT_EQ(elastic, total);
    float stretchedMass = 0.0f;
    for (const Node* n = m_cube->BeginNodes(); n != m_cube->EndNodes(); ++n)
        stretchedMass += n->GetMass();
    EXPECT_EQ(mass, stretchedMass);  // mass is of the rest shape

    EXPECT_EQ(0u, m_cube->GetNanCount(false));
    m_cube->BeginNodes()[2].SetVel(Vector{std::nanf(""), 0.0f, 0.0f, 0.0f});
    m_cube->BeginNodes()[4].SetPosMaterial(Vector{0.0f, std::nanf(""), 0.0f, 0.0f});
    EXPECT_EQ(1u, m_cube->GetNanCount(false));
    EXPECT_EQ(2u, m_cube->GetNanCount(true));
}

}  // namespace

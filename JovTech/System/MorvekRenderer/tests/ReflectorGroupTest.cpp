// Reflector groups: plane matching, the nearest group of a view and the
// mirrored camera.
#include "JovTech/System/MorvekRenderer/ReflectorGroup.h"
#include "JovTech/System/MorvekRenderer/RenderItem.h"

#include <gtest/gtest.h>

namespace Morvek {
namespace {

// Fixture tests share the process-wide group list and render item pool; both are reset in SetUp,
// so group order and item indices start at zero. AddFloor builds a horizontal mesh and a pooled
// item and passes them to AddReflectorMesh, which joins them to a matching group or opens a new
// one. The tests then read the groups back, query the nearest one for an eye and a draw mask, or
// build a mirrored camera from it. The last test needs no fixture, as it copies plain group
// values.
class ReflectorGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearReflectorGroups();
        InitRenderItemPool();
    }
    void TearDown() override { ClearReflectorGroups(); }

    // A floor mesh at height y around x, facing up (or down).
    ReflectorGroup* AddFloor(float y, float x = 0.0f, float normalY = 1.0f, uint32_t drawMask = 1,
                             ModelInstance* instance = reinterpret_cast<ModelInstance*>(0x10))
    {
        ReflectorMesh mesh;
        mesh.normal = ReflectorNormal(VintraMath::Vec4(0, normalY, 0, 0));
        mesh.point = VintraMath::Vec4(x, y, 0, 1);
        mesh.boundsMin = VintraMath::Vec4(x - 1, y, -1, 0);
        mesh.boundsMax = VintraMath::Vec4(x + 1, y, 1, 0);
        // A centre and a half extent, not a minimum and a maximum. They leave out x and y, which
        // the world matrix carries.
        mesh.instanceBounds[0] = VintraMath::Vec4(0, 0, 0, 1);
        mesh.instanceBounds[1] = VintraMath::Vec4(1, 0, 1, 0);
        RenderItem* item = AllocRenderItem(0x1);
        item->header->drawMask = drawMask;
        // A default matrix is the identity, so only the translation row is filled in.
        VintraMath::Mat44 world;
        world.m[3][0] = x;
        world.m[3][1] = y;
        return AddReflectorMesh(mesh, world, instance, item->header);
    }
};

TEST_F(ReflectorGroupTest, FloorsJoinOneGroupWithinTheDistanceThreshold)
{
    struct Case {
        float second;
        size_t groups;
    };
    // The two heights bracket the threshold: 0.1 joins the first floor, 0.3 opens a second group.
    for (const Case c : {Case{0.1f, 1}, Case{0.3f, 2}}) {
        SCOPED_TRACE(c.second);
        ClearReflectorGroups();
        AddFloor(0.0f);
        AddFloor(c.second);
        EXPECT_EQ(GetReflectorGroups().size(), c.groups);
    }
    // The 0.3 case ran last and kept its floors apart, so group 0 holds the samples of one floor.
    const ReflectorGroup& g = GetReflectorGroups()[0];
    EXPECT_EQ(g.samplePoints.size(), 9u);   // the point and eight box corners
    EXPECT_EQ(g.samplePoints[1].x, -1.0f);  // corners start at centre - extent
    EXPECT_EQ(g.samplePoints[8].z, 1.0f);
}

TEST_F(ReflectorGroupTest, DownwardNormalJoinsAnUpwardFloor)
{
    AddFloor(0.0f);
    ReflectorGroup* g = AddFloor(0.05f, 4.0f, -1.0f);
    ASSERT_EQ(GetReflectorGroups().size(), 1u);
    EXPECT_EQ(g->headers.size(), 2u);
    EXPECT_EQ(g->instances.size(), 1u);   // the same instance is listed once
    // The boxes span -1 to 1 and 3 to 5 in x; together -1 to 5, so centre 2 and half extent 3.
    EXPECT_FLOAT_EQ(g->boundsCentre.x, 2.0f);
    EXPECT_FLOAT_EQ(g->boundsHalfExtent.x, 3.0f);
    // A zero vector has no direction to normalise; straight up comes back instead.
    const VintraMath::Vec4 zero = ReflectorNormal(VintraMath::Vec4(0, 0, 0, 0));
    EXPECT_EQ(zero.y, 1.0f);
}

TEST_F(ReflectorGroupTest, NearestVisibleGroupWinsAndAnUnseenViewGetsTheFirst)
{
    AddFloor(0.0f, 0.0f, 1.0f, 0x1);
    AddFloor(5.0f, 100.0f, 1.0f, 0x2);
    AddFloor(10.0f, 100.0f, 1.0f, 0x1);
    // At height 8 the eye is 2 from the floor at 10 and 3 from the one at 5. Mask 0x3 admits all
    // three floors, 0x2 only the second, and 0x4 none.
    const VintraMath::Vec4 eye(100, 8, 0, 1);
    EXPECT_EQ(FindNearestReflectorGroup(eye, 0x3), &GetReflectorGroups()[2]);
    EXPECT_EQ(FindNearestReflectorGroup(eye, 0x2), &GetReflectorGroups()[1]);
    EXPECT_EQ(FindNearestReflectorGroup(eye, 0x4), &GetReflectorGroups()[0]);
    ClearReflectorGroups();
    EXPECT_EQ(FindNearestReflectorGroup(eye, 0x1), nullptr);
}

TEST_F(ReflectorGroupTest, HorizontalMirrorNegatesYTwice)
{
    AddFloor(0.0f);
    VintraMath::Mat44 out;
    const VintraMath::Mat44 identity;
    ASSERT_TRUE(SetupReflectionCamera(identity, identity, 0x1, &out));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out.m[r][k], identity.m[r][k]) << r << "," << k;
    EXPECT_EQ(GetCurrentReflectorGroup(), &GetReflectorGroups()[0]);
    EXPECT_EQ(GetMirrorSign().x, 1.0f);

    ClearReflectorGroups();
    // Mirroring in y = 2 sends y to 4 - y; the second negation turns that into y - 4.
    AddFloor(2.0f);
    ASSERT_TRUE(SetupReflectionCamera(identity, identity, 0x1, &out));
    EXPECT_FLOAT_EQ(out.m[3][1], -4.0f);   // translated by 2·d along the mirrored normal
}

TEST_F(ReflectorGroupTest, FreedInstanceLeavesItsGroups)
{
    // Made-up addresses that serve as identities; the test only compares them.
    auto* a = reinterpret_cast<ModelInstance*>(0x10);
    auto* b = reinterpret_cast<ModelInstance*>(0x20);
    AddFloor(0.0f, 0.0f, 1.0f, 1, a);
    AddFloor(0.0f, 2.0f, 1.0f, 1, b);
    AddFloor(3.0f, 0.0f, 1.0f, 1, a);
    // AddFloor names the instance to the group only, so the items' owners are set by hand, in the
    // order of the calls above.
    GetRenderItemHeader(0)->renderItem->instance = a;
    GetRenderItemHeader(1)->renderItem->instance = b;
    GetRenderItemHeader(2)->renderItem->instance = a;
    RemoveReflectorInstance(a);
    // The floor at height 3 belonged to a alone, so its group goes; the first group keeps b and
    // its header.
    ASSERT_EQ(GetReflectorGroups().size(), 1u);
    EXPECT_EQ(GetReflectorGroups()[0].instances, std::vector<ModelInstance*>{b});
    EXPECT_EQ(GetReflectorGroups()[0].headers.size(), 1u);
}

TEST(ReflectorGroupValue, ACopyOwnsItsListsAndSelfAssignmentKeepsTheGroup)
{
    ReflectorGroup group;
    EXPECT_EQ(group.normal.x + group.normal.y + group.normal.z + group.distance, 0.0f);
    EXPECT_TRUE(group.samplePoints.empty() && group.instances.empty() && group.headers.empty());
    group.normal = VintraMath::Vec4(0, 1, 0, 0);
    group.distance = 2.0f;
    group.samplePoints.push_back(VintraMath::Vec4(1, 2, 3, 1));
    group.headers.push_back(nullptr);

    ReflectorGroup copy(group);
    copy.samplePoints.push_back(VintraMath::Vec4(4, 5, 6, 1));
    copy.headers.clear();
    EXPECT_EQ(group.samplePoints.size(), 1u);
    EXPECT_EQ(group.headers.size(), 1u);
    EXPECT_EQ(copy.distance, 2.0f);

    ReflectorGroup assigned;
    assigned = copy;
    assigned.samplePoints.clear();
    EXPECT_EQ(copy.samplePoints.size(), 2u);

    // An assignment that emptied its lists before copying would lose the sample here.
    ReflectorGroup& self = group;
    group = self;
    EXPECT_EQ(group.samplePoints.size(), 1u);
    EXPECT_EQ(group.samplePoints[0].z, 3.0f);
    EXPECT_EQ(group.normal.y, 1.0f);
}

} // namespace
} // namespace Morvek

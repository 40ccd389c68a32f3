// Climbable edges bound to a destructible object's tets: the record each
// bound edge keeps beside it, edges that follow their tet into the edge
// tree, the edges laid on an object from a marker, and the grab body a hand
// holds.
#include "simulation/destruction/tests/DMMPhysicsTestSupport.h"

#include "simulation/destruction/DMMEdgeInfo.h"
#include "simulation/destruction/DMMQueries.h"
#include "simulation/destruction/EdgeSystemManager.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using DMMTest::P;
using Morvek::DMMComp;
using Morvek::DMMTetUserData;
using Morvek::Edge;
using Morvek::EdgeSystemComp;
using Morvek::gDMMInfoManager;
using VintraMath::Vec4;

class DMMBoundEdgeTest : public DMMTest::DMMPhysicsFixture {
protected:
    void SetUp() override
    {
        DMMPhysicsFixture::SetUp();
        edges = std::make_unique<Morvek::EdgeSystemManager>();
        Morvek::gpEdgeSystemManager = edges.get();
    }
    void TearDown() override
    {
        edges.reset();
        Morvek::gpEdgeSystemManager = nullptr;
        DMMPhysicsFixture::TearDown();
    }
    std::vector<int> Find(const Vec4& point, float radius)
    {
        std::vector<int> ids(16, -1);
        ids.resize(edges->FindEdges(ids.data(), 16, point, radius, 0, nullptr));
        return ids;
    }
    // A marker of the points, placed at the identity.
    void Lay(DMMComp* comp, std::vector<DefSchemaVector> points)
    {
        marker = EdgeListDef{};
        markerPoints = std::move(points);
        marker.mpPointsCount = uint32_t(markerPoints.size());
        marker.mpPoints = markerPoints.data();
        comp->SetEdgeMarker(&marker, Vec4(0, 0, 0, 1), Vec4(0, 0, 0, 1), Vec4(1, 1, 1, 0));
    }

    std::unique_ptr<Morvek::EdgeSystemManager> edges;
    EdgeListDef marker{};
    std::vector<DefSchemaVector> markerPoints;
};

// One tet, corner 0 at the origin; the edge runs from corner 0 to corner 1.
// When the tet moves, the edge's points go with it at once; the tree finds it
// at the new place once the object's frame update has re-keyed it.
TEST_F(DMMBoundEdgeTest, ABoundEdgeFollowsItsTetAndIsFoundWhereItsTetIsOnceReKeyed)
{
    DMMComp* comp = CastCube("block", 0.0f);
    ASSERT_NE(comp, nullptr);
    SetTets(comp, {{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)}});
    EdgeSystemComp* owner = edges->GetOrCreateComp(comp->mRenID);
    comp->mEdgeComp = owner;
    auto* data = new DMMTetUserData(0);
    ASSERT_TRUE(owner->AddDMMEdge(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), P(0, 0, 0), P(1, 0, 0), data, 0x4));
    EXPECT_TRUE(owner->hasDMMEdges);
    const Edge* edge = owner->GetEdge(0);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->GetDMMUserData(), data);
    EXPECT_EQ(Find(P(0.5f, 0, 0), 0.1f).size(), 1u);

    SetTets(comp, {{P(10, 2, 0), P(11, 2, 0), P(10, 3, 0), P(10, 2, 1)}});
    const Vec4 start = edge->GetStartPoint(), end = edge->GetEndPoint();
    EXPECT_EQ(start.x, 10.0f);
    EXPECT_EQ(start.y, 2.0f);
    EXPECT_EQ(end.x, 11.0f);
    EXPECT_EQ(start.w, 1.0f);
    EXPECT_TRUE(Find(P(0.5f, 0, 0), 0.1f).empty()) << "its points have left the old place";
    EXPECT_TRUE(Find(P(10.5f, 2, 0), 0.1f).empty()) << "the tree still keys it where it was";
    comp->UpdateBoundEdges();
    EXPECT_EQ(Find(P(10.5f, 2, 0), 0.1f).size(), 1u);

    // A move of the entity refreshes the keys from the points as well.
    SetTets(comp, {{P(20, 0, 0), P(21, 0, 0), P(20, 1, 0), P(20, 0, 1)}});
    owner->Recompute();
    EXPECT_EQ(Find(P(20.5f, 0, 0), 0.1f).size(), 1u);
}

// The temporary that builds a bound edge is copied into its pool slot: the
// slot gets a record of its own, which outlives the temporary; clearing the
// binding leaves a plain edge of the stored values.
TEST_F(DMMBoundEdgeTest, ACopiedBoundEdgeKeepsItsOwnRecordAndAClearedOneIsPlain)
{
    DMMComp* comp = CastCube("block", 0.0f);
    ASSERT_NE(comp, nullptr);
    SetTets(comp, {{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)}});
    DMMTetUserData data(0);
    const size_t before = gDMMInfoManager.Count();
    Edge slot;
    {
        // Two world points apart in y only: the rectangle is a point.
        const Edge temporary(comp->mRenID, 0x4, Vec4(1, 0, 0, 0), Vec4(0, 0, 1, 0), P(0, 0, 0), P(0, 1, 0), &data);
        float rect[4];
        temporary.GetRect(rect);
        EXPECT_EQ(rect[0], rect[2]);
        EXPECT_EQ(rect[1], rect[3]);
        slot = temporary;
        EXPECT_EQ(gDMMInfoManager.Count(), before + 2);
    }
    EXPECT_EQ(gDMMInfoManager.Count(), before + 1) << "the temporary's record went with it";
    EXPECT_TRUE(slot.IsBound());
    EXPECT_EQ(slot.GetDMMUserData(), &data);
    EXPECT_EQ(slot.GetEndPoint().y, 1.0f) << "corner 2 of the tet";

    slot.ClearDMMInfo();
    EXPECT_FALSE(slot.IsBound());
    EXPECT_EQ(slot.GetDMMUserData(), nullptr);
    EXPECT_EQ(gDMMInfoManager.Count(), before);
    const Vec4 start = slot.GetStartPoint();
    EXPECT_EQ(start.x, 1.0f) << "the stored weights as a point";
    EXPECT_EQ(start.w, 1.0f);
    float rect[4];
    slot.GetRect(rect);
    EXPECT_EQ(rect[0], 0.0f);
    EXPECT_EQ(rect[2], 1.0f);
    EXPECT_EQ(rect[3], 1.0f);
}

TEST_F(DMMBoundEdgeTest, TwoLookupsOfOneEdgeSearchTheMapOnceAndAMissKeepsTheCache)
{
    DMMTetUserData data(0);
    const Edge bound(1, 0, Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), P(0, 0, 0), P(1, 0, 0), &data);
    const Edge other(1, 0, Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), P(0, 0, 0), P(1, 0, 0), &data);
    const Edge plain(1, 0, P(0, 0, 0), P(1, 0, 0));
    ASSERT_NE(gDMMInfoManager.GetDMMInfo(&other), nullptr);
    const uint32_t searches = gDMMInfoManager.MapSearches();
    ASSERT_NE(gDMMInfoManager.GetDMMInfo(&bound), nullptr);
    EXPECT_NE(gDMMInfoManager.GetDMMInfo(&bound), nullptr);
    EXPECT_EQ(gDMMInfoManager.MapSearches(), searches + 1);
    EXPECT_EQ(gDMMInfoManager.GetDMMInfo(&plain), nullptr);
    EXPECT_EQ(gDMMInfoManager.lastEdge, &bound) << "a miss leaves the cached entry";
}

// Removing a bound edge deletes its tet record, and the grab body with it.
TEST_F(DMMBoundEdgeTest, RemovingABoundEdgeDeletesItsRecordAndItsGrabBody)
{
    DMMTest::CountingAllocator counting;
    DMMComp* comp = CastCube("block", 0.0f);
    ASSERT_NE(comp, nullptr);
    SetTets(comp, {{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)}});
    EdgeSystemComp* owner = edges->GetOrCreateComp(comp->mRenID);
    auto* data = new DMMTetUserData(0);
    ASSERT_TRUE(owner->AddDMMEdge(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), P(0, 0, 0), P(1, 0, 0), data, 0));
    EXPECT_EQ(counting.live.count(data), 1u);
    ASSERT_NE(comp->GetEdgeGrabBody(data), nullptr);
    const size_t records = gDMMInfoManager.Count();
    owner->RemoveAllEdges();
    EXPECT_EQ(counting.live.count(data), 0u);
    EXPECT_EQ(gDMMInfoManager.Count(), records - 1);
}

// The grab body: made once, a tiny keyframed sphere at the tet's centroid,
// carried along by the frame update when the tet moves.
TEST_F(DMMBoundEdgeTest, TheGrabBodyIsMadeOnceAtTheTetsCentroidAndFollowsIt)
{
    DMMComp* comp = CastCube("block", 0.0f);
    ASSERT_NE(comp, nullptr);
    SetTets(comp, {{P(0, 0, 0), P(4, 0, 0), P(0, 4, 0), P(0, 0, 4)}});
    EdgeSystemComp* owner = edges->GetOrCreateComp(comp->mRenID);
    comp->mEdgeComp = owner;
    auto* data = new DMMTetUserData(0);
    ASSERT_TRUE(owner->AddDMMEdge(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), P(0, 0, 0), P(4, 0, 0), data, 0));
    MorvekPhysicsEntity_Base* body = comp->GetEdgeGrabBody(data);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(comp->GetEdgeGrabBody(data), body) << "made once";
    ASSERT_NE(dynamic_cast<MorvekPhysicsEntity_Havok*>(body), nullptr);
    VintraMath::Mat44 at;
    body->GetTransform(at);
    EXPECT_NEAR(at.m[3][0], 1.0f, 1e-5f);
    EXPECT_NEAR(at.m[3][1], 1.0f, 1e-5f);

    SetTets(comp, {{P(8, 0, 0), P(12, 0, 0), P(8, 4, 0), P(8, 0, 4)}});
    comp->UpdateBoundEdges();
    world->Step(1.0f / 60.0f, false);
    body->GetTransform(at);
    EXPECT_NEAR(at.m[3][0], 9.0f, 0.05f) << "keyed onto the moved centroid";
}

// The cube's five tets and a marker polyline across them: each piece of the
// line lies in one tet (its weights there all at least 0) and together they
// are found along the line; the marker is consumed. A single point, or a
// polyline that misses the object, lays nothing and leaves no edge owner.
TEST_F(DMMBoundEdgeTest, AMarkerOnAnObjectIsCutIntoEdgesBoundToTheTetsItCrosses)
{
    struct Case {
        const char* name;
        std::vector<DefSchemaVector> points;
        bool laid;
    } const cases[] = {
        {"across", {{0.1f, 0.9f, 0.5f, 0}, {0.9f, 0.9f, 0.5f, 0}}, true},
        {"one point", {{0.5f, 0.5f, 0.5f, 0}}, false},
        {"beside it", {{3, 0.5f, 0.5f, 0}, {4, 0.5f, 0.5f, 0}}, false},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DMMComp* comp = CastCube(c.name, x);
        ASSERT_NE(comp, nullptr);
        std::vector<DefSchemaVector> points = c.points;
        for (DefSchemaVector& p : points)
            p.x += x;
        Lay(comp, points);
        comp->BuildTetBoundEdges();
        EXPECT_EQ(comp->mEdgeRecord, nullptr);
        EdgeSystemComp* owner = edges->GetEdgeSystemComp(comp->mRenID);
        EXPECT_EQ(owner != nullptr, c.laid);
        if (owner) {
            ASSERT_GT(owner->GetEdgeCount(), 0);
            for (int i = 0; i < owner->GetEdgeCount(); ++i) {
                const Edge* edge = owner->GetEdge(i);
                ASSERT_NE(edge, nullptr);
                const DMMTetUserData* data = edge->GetDMMUserData();
                ASSERT_NE(data, nullptr);
                EXPECT_EQ(data->firstId, i);
                for (const Vec4& w : {edge->GetRawStart(), edge->GetRawEnd()})
                    EXPECT_TRUE(w.x >= -1e-4f && w.y >= -1e-4f && w.z >= -1e-4f && w.w >= -1e-4f) << i;
                EXPECT_NEAR(edge->GetStartPoint().y, 0.9f, 1e-4f);
                EXPECT_NEAR(edge->GetStartPoint().z, 0.5f, 1e-4f);
            }
            EXPECT_FALSE(Find(P(x + 0.5f, 0.9f, 0.5f), 0.05f).empty());
        }
        x += 5.0f;
    }
}

} // namespace

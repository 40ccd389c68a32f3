// Node and tet queries over destructible objects and points bound to tets.
#include "simulation/destruction/tests/DMMCastTestSupport.h"

#include "simulation/destruction/DMMQueries.h"

#include "DMMObject.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using DMMTest::P;
using Morvek::DMMComp;
using VintraMath::Vec4;

// Runs the gathering, segment and binding queries on a unit cube of eight nodes and five tets, or
// on tets placed by hand, so that expected indices, distances and weights follow from the corner
// coordinates. CastCube supplies the component and SetTets swaps in other corners when a test
// needs them. Results come back through output parameters, and several checks fill these with
// marker values first to see what a query leaves alone.
class DMMQueryTest : public DMMTest::DMMCastFixture {};

TEST_F(DMMQueryTest, AShellGathersTheNodesOnBothRadiiAndCanLeaveOutAnchoredNeighbours)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // Starts from no anchored nodes, so that node 6 alone decides the result of the skip flag
    // further down.
    for (uint32_t i = 0; i < 8; ++i)
        cube->mObject->BeginNodes()[i].ClearNodeState(Morvek::kDMMNodeAnchored);
    auto gather = [&](float outer, float inner, uint32_t flags) {
        std::vector<Morvek::DMMNodeInfo> out;
        Morvek::DMMGatherNodesInShell(&Manager(), nullptr, out, P(0, 0, 0), outer, inner, flags);
        std::vector<int> nodes;
        for (const auto& n : out) {
            EXPECT_EQ(n.owner, cube->mRenID);
            nodes.push_back(n.node);
        }
        return nodes;
    };
    // From corner 0: nodes 1, 2, 4 at 1; 3, 5, 6 at √2; 7 at √3.
    EXPECT_EQ(gather(1.0f, 1.0f, 0), (std::vector<int>{1, 2, 4}));
    // Both radii are inclusive: an inner radius of 0 adds corner 0 itself, at distance 0, to the
    // three nodes at distance 1.
    EXPECT_EQ(gather(1.0f, 0.0f, 0), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(gather(0.5f, 0.1f, 0), std::vector<int>{});
    // Node 6 anchored: only its tet {4, 6, 2, 7} uses it, so 2, 4 and 7 are its neighbours.
    cube->mObject->BeginNodes()[6].SetNodeState(Morvek::kDMMNodeAnchored);
    EXPECT_EQ(gather(2.0f, 0.0f, 0).size(), 8u);
    // The anchored node stays in the result and only its neighbours 2, 4 and 7 drop out. The outer
    // radius of 2 exceeds √3, so distance excludes nothing here.
    EXPECT_EQ(gather(2.0f, 0.0f, Morvek::kDMMShellSkipAnchoredNeighbours), (std::vector<int>{0, 1, 3, 5, 6}));
}

TEST_F(DMMQueryTest, ATetWhoseBoundsOnlyTouchTheBoxIsNotGathered)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    std::vector<Morvek::DMMTetInfo> out;
    Morvek::RenID owner = Morvek::kNoRen;
    // The box begins at x = 1, exactly where the cube ends. They share a plane but no volume;
    // moving the start to 0.9 makes them overlap.
    EXPECT_FALSE(Morvek::DMMGatherTetsInBox(&Manager(), P(1, 0, 0), P(2, 1, 1), out, &owner, 0x8, 0));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(Morvek::DMMGatherTetsInBox(&Manager(), P(0.9f, 0, 0), P(2, 1, 1), out, &owner, 0x8, 0));
    EXPECT_EQ(owner, cube->mRenID);
    EXPECT_EQ(out.size(), 5u) << "every tet of the cube reaches x = 1";
    out.clear();
    // The same box as the successful call, so only the masks differ: naming 0x1 in the last
    // argument keeps the cube out, and asking for kind 0x2 doesn't select it.
    EXPECT_FALSE(Morvek::DMMGatherTetsInBox(&Manager(), P(0.9f, 0, 0), P(2, 1, 1), out, &owner, 0x8, 0x1));
    EXPECT_FALSE(Morvek::DMMGatherTetsInBox(&Manager(), P(0.9f, 0, 0), P(2, 1, 1), out, &owner, 0x2, 0));
}

TEST_F(DMMQueryTest, ASegmentFromInsideATetHitsTheFaceAheadAndOneAwayFromItMisses)
{
    const Vec4 corners[4] = {P(0, 0, 0), P(4, 0, 0), P(0, 4, 0), P(0, 0, 4)};
    float d = 0.0f;
    Vec4 p, n;
    ASSERT_TRUE(Morvek::DMMTetSegmentHit(corners, P(1, 1, 1), P(1, 1, 0.5f), &d, &p, &n));
    // The segment is only 0.5 long and stops at z = 0.5, yet the face z = 0 is hit at distance 1.
    // The end point gives the direction and doesn't limit the reach.
    EXPECT_NEAR(d, 1.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);
    Vec4 only(7, 7, 7, 7);
    EXPECT_TRUE(Morvek::DMMTetSegmentHitPoint(&only, corners, P(1, 1, 1), P(1, 1, 0.5f)));
    EXPECT_NEAR(only.z, 0.0f, 1e-6f);
    Vec4 untouched(7, 7, 7, 7);
    // The line through these points meets the tet's corner at the origin, but behind the start, so
    // it counts as a miss and the output keeps its marker.
    EXPECT_FALSE(Morvek::DMMTetSegmentHitPoint(&untouched, corners, P(-1, -1, -1), P(-2, -2, -2)));
    EXPECT_EQ(untouched.x, 7.0f);
}

TEST_F(DMMQueryTest, PointsBindToTheFirstTetHoldingThemOrTheNearestAndFollowItsCorners)
{
    DMMComp* comp = CastCube("cube", 0.0f);
    ASSERT_NE(comp, nullptr);
    // Two tets sharing the face (0,0,0) (1,0,0) (0,1,0), then one far off.
    SetTets(comp, {{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)},
                   {P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(0, 0, -1)},
                   {P(10, 0, 0), P(11, 0, 0), P(10, 1, 0), P(10, 0, 1)}});
    EXPECT_EQ(comp->FindTetContaining(P(0.2f, 0.2f, 0)), 0) << "on the shared face: the first";
    EXPECT_EQ(comp->FindTetContaining(P(0.2f, 0.2f, -0.1f)), 1);
    EXPECT_EQ(comp->FindTetContaining(P(5, 0, 0)), -1);
    // From x = 8 the third tet is about 2 away and the first two about 7.
    EXPECT_EQ(comp->FindNearestTet(P(8, 0.2f, 0.2f)), 2);
    EXPECT_EQ(comp->FindNearestTet(P(0.1f, 0.1f, -0.1f)), 1) << "inside: distance 0";

    Vec4 w;
    comp->GetTetBarycentric(&w, 2, P(11, 0, 0));
    // The point is the tet's second corner, so the whole weight falls on y: the components follow
    // the order of the corners.
    EXPECT_NEAR(w.y, 1.0f, 1e-5f);
    // The tet moves and turns: the weights (1, 0, 0, 0) give its corner 0 and
    // the quarters its centroid wherever it is.
    SetTets(comp, {{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)},
                   {P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(0, 0, -1)},
                   {P(20, 5, 0), P(20, 6, 0), P(19, 5, 0), P(20, 5, 1)}});
    // The 9 is a marker: only x, y and z are written, and w must come through unchanged.
    Vec4 at(0, 0, 0, 9);
    Morvek::DMMGetPointInTet(comp->mRenID, 2, Vec4(1, 0, 0, 0), &at);
    EXPECT_EQ(at.x, 20.0f);
    EXPECT_EQ(at.y, 5.0f);
    EXPECT_EQ(at.w, 9.0f);
    comp->GetTetCentroid(2, &at);
    // The mean of the moved corners: (20 + 20 + 19 + 20) / 4 = 19.75 in x, (5 + 6 + 5 + 5) / 4 =
    // 5.25 in y and 1 / 4 in z.
    EXPECT_NEAR(at.x, 19.75f, 1e-5f);
    EXPECT_NEAR(at.y, 5.25f, 1e-5f);
    EXPECT_NEAR(at.z, 0.25f, 1e-5f);
    // A stale handle leaves the output as it was.
    const Morvek::RenID stale = comp->mRenID;
    // The handle is copied first because comp must not be read once its component is destroyed.
    Manager().DestroyComp(stale);
    Vec4 kept(1, 2, 3, 4);
    Morvek::DMMGetPointInTet(stale, 0, Vec4(1, 0, 0, 0), &kept);
    EXPECT_EQ(kept.x, 1.0f);
    Morvek::DMMGetPointInTet(Morvek::kNoRen, 0, Vec4(1, 0, 0, 0), &kept);
    EXPECT_EQ(kept.y, 2.0f);
}

} // namespace

// Resting objects on the navigation graph: which physics objects are
// watched, how they come to rest, block the nodes and links under them and
// get temporary nodes (and cover beside low ones) around them, and how all
// of it is undone when they move, go or leave the visible sectors.

#include "game/locomotion/tests/NavPhysicsSupport.h"

#include "engine/entity/RenFind.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/PathFinder.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

using namespace Morvek;
using NavTest::Point;
using VintraMath::Vec4;
using Disabler = NavCompDisablerFromBlocked;

// Calls to NavFrame answer casts, advance the clock by 1/30 s and let the navigation think, but do
// not step the physics world. Bodies therefore stay where Place puts them unless a test steps the
// world itself.
class NavBlockingTest : public NavTest::NavPhysicsFixture {
protected:
    void SetUp() override
    {
        NavPhysicsFixture::SetUp();
        gpCoverPointManager = &covers;
    }
    void TearDown() override
    {
        // The graph is unloaded while the cover manager is still installed. The base TearDown
        // unloads it a second time, so Unload has to bear being called on an already empty graph.
        nav->Unload();
        covers.DestroyAllComps();
        gpCoverPointManager = nullptr;
        ResetSectors();
        NavPhysicsFixture::TearDown();
    }
    Disabler& Blocked() { return nav->GetBlockedDisabler(); }
    // A crate of the size standing on the floor at (x, z), offered to the navigation.
    RenID Crate(const char* name, float x, float z, const Vec4& size, float mass = 30.0f)
    {
        // The size is the full size while Body wants half extents. Half the height is also the
        // centre's y, which puts the underside at y 0: a crate 1.5 high gets centre y 0.75.
        const RenID ren = Body(name, Vec4(x, size.y * 0.5f, z), Vec4(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f), true, mass);
        nav->ConsiderRenForBlocking(ren);
        return ren;
    }
    void Floor() { Body("floor", Vec4(0, -0.5f, 0), Vec4(60, 0.5f, 60), false); }
    // Nodes 1.6 high in rows along x.
    // linked along x and to the next row.
    void Rows(int columns, std::initializer_list<float> rows, float spacing = 3.0f, float radius = 2.0f)
    {
        const std::vector<float> zs(rows);
        for (size_t r = 0; r < zs.size(); ++r) {
            for (int c = 0; c < columns; ++c) {
                std::vector<std::string> links;
                if (c + 1 < columns)
                    links.push_back(Name(c + 1, zs[r]));
                if (r + 1 < zs.size())
                    links.push_back(Name(c, zs[r + 1]));
                Add({Name(c, zs[r]), float(c) * spacing, 0.0f, zs[r], links, radius, 1.6f});
            }
        }
    }
    // The z is cut to its whole part, so the rows passed to Rows must differ there: 0.2 and 0.8
    // would both give n0_0.
    static std::string Name(int c, float z) { return "n" + std::to_string(c) + "_" + std::to_string(int(z)); }
    bool Blocked(const NavComp* node) const { return (node->flags & kDisabled_By_Dynamic_Object) != 0; }
    // Frames until the condition holds; false after the limit.
    template <class F>
    bool Until(F done, int limit = 120)
    {
        // The condition is tested before a frame is spent, so one that already holds costs no
        // time. It is tested once more after the last frame. The default 120 frames are 4 s of
        // game time.
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            NavFrame();
        }
        return done();
    }

    CoverPointManager covers;
};

TEST_F(NavBlockingTest, OnlyHeavyAndLargeEnoughDynamicObjectsAreWatched)
{
    Build();
    struct Row {
        const char* name;
        Vec4 size;
        float mass;
        bool dynamic;
        bool watched;
    };
    // The rows probe the limits. Mass 20 passes and 19.9 does not. The squared diagonal of the
    // full size is 0.5² + 0.5² + 0.48² = 0.7304 for the rejected thin box, 0.7401 for the accepted
    // flat_enough and 3 × 6² = 108 for huge.
    const Row rows[] = {
        {"crate", Vec4(1, 1, 1), 20.0f, true, true},
        {"light", Vec4(1, 1, 1), 19.9f, true, false},
        {"thin", Vec4(0.5f, 0.5f, 0.48f), 30.0f, true, false},
        {"flat_enough", Vec4(0.5f, 0.5f, 0.49f), 30.0f, true, true},
        {"huge", Vec4(6, 6, 6), 30.0f, true, false},  // more than 64 squared
        {"fixed", Vec4(1, 1, 1), 30.0f, false, false},
    };
    float x = 0.0f;
    for (const Row& row : rows) {
        const RenID ren = Body(row.name, Vec4(x, 5, 0), Vec4(row.size.x * 0.5f, row.size.y * 0.5f, row.size.z * 0.5f),
                               row.dynamic, row.mass);
        const size_t before = Blocked().Candidates().size();
        nav->ConsiderRenForBlocking(ren);
        EXPECT_EQ(Blocked().Candidates().size() > before, row.watched) << row.name;
        x += 10.0f;
    }
    nav->ConsiderRenForBlocking(RenCreate("no_physics", 0)->renID);
    EXPECT_EQ(Blocked().Candidates().size(), 2u);
}

TEST_F(NavBlockingTest, AShapeWithoutPhysicsHasZeroExtentsAndTheWorldAxes)
{
    Ren* ren = RenCreate("bare", 0);
    gpLocationManager->GetOrCreateLocationComp(ren->renID);
    RenRecordSetPosition(ren, Vec4(3, 4, 5, 1));
    // With no body to measure, the extents are zero along world x and z, yet the bounding radius
    // is 1 and not 0.
    const Disabler::BlockerShape shape = Disabler::BlockerShape::FromRen(ren->renID);
    EXPECT_FLOAT_EQ(shape.centre.x, 3.0f);
    EXPECT_FLOAT_EQ(shape.centre.z, 5.0f);
    EXPECT_FLOAT_EQ(shape.axisA.x, 1.0f);
    EXPECT_FLOAT_EQ(shape.axisB.z, 1.0f);
    EXPECT_FLOAT_EQ(shape.halfExtentA, 0.0f);
    EXPECT_FLOAT_EQ(shape.halfExtentB, 0.0f);
    EXPECT_FLOAT_EQ(shape.halfHeight, 0.0f);
    EXPECT_FLOAT_EQ(shape.boundingRadius, 1.0f);
}

TEST_F(NavBlockingTest, AnObjectRestingAwayFromTheGraphIsStationaryAtOnceWithNothingBlocked)
{
    Rows(3, {0});
    Build();
    // The nodes stand at x 0, 3 and 6, so a crate at (30, 30) touches none of them and becomes
    // stationary with nothing queued for node creation.
    const RenID crate = Crate("crate", 30, 30, Vec4(1, 1, 1));
    // It starts watched a metre above where it stands, so it waits nine frames before resting.
    NavFrame(8);
    EXPECT_TRUE(Blocked().Stationary().empty());
    ASSERT_TRUE(Until([&] { return !Blocked().Stationary().empty(); }, 10));
    EXPECT_EQ(Blocked().Stationary()[0].ren, crate);
    EXPECT_EQ(Blocked().Stationary()[0].count, 0);
    EXPECT_TRUE(Blocked().Queued().empty());
    for (const NavComp& node : nav->GetNodes())
        EXPECT_EQ(node.blockCount, 0);
}

TEST_F(NavBlockingTest, ANodeUnderTwoObjectsCountsTwoThenOneThenNone)
{
    Add({"middle", 0, 0, 0, {}, 2.0f, 1.6f});
    Build();
    // The crates cover x from -1.1 to -0.1 and from 0.1 to 1.1. Neither stands on the node's
    // centre, but both reach into its radius of 2, so both count.
    const RenID a = Crate("a", -0.6f, 0, Vec4(1, 1, 1));
    const RenID b = Crate("b", 0.6f, 0, Vec4(1, 1, 1));
    NavComp* middle = Node("middle");
    ASSERT_TRUE(Until([&] { return middle->blockCount == 2; }));
    EXPECT_TRUE(Blocked(middle));
    // Each is worked on in turn; once stationary, a move unblocks 0.1 s later.
    ASSERT_TRUE(Until([&] { return Blocked().Stationary().size() == 2; }));
    Place(a, Vec4(-20, 0.5f, 0));
    ASSERT_TRUE(Until([&] { return middle->blockCount == 1; }, 10));
    // The flag follows the count: one crate leaving must not reopen a node that the other still
    // covers.
    EXPECT_TRUE(Blocked(middle));
    Place(b, Vec4(20, 0.5f, 0));
    ASSERT_TRUE(Until([&] { return middle->blockCount == 0; }, 10));
    EXPECT_FALSE(Blocked(middle));
}

TEST_F(NavBlockingTest, QueuedObjectsWaitATenthAndTheOneNearestTheReferenceGoesFirst)
{
    Floor();
    Add({"busy_node", -40, 0, 0, {}, 2.0f, 1.6f});
    Add({"far_node", 20, 0, 0, {}, 2.0f, 1.6f});
    Add({"near_node", 4, 0, 0, {}, 2.0f, 1.6f});
    Build();
    const RenID busy = Crate("busy", -40, 0, Vec4(1, 1, 1));
    // Far is offered before near, so taking objects by order of arrival would pick the wrong one
    // below.
    const RenID far = Crate("far", 20, 0, Vec4(1, 1, 1));
    const RenID near = Crate("near", 4, 0, Vec4(1, 1, 1));
    ASSERT_TRUE(Until([&] { return Blocked().Queued().size() == 1; }));
    const float queuedAt = gEngineGameTime;
    // The first waits a tenth of a second, then the job works on it while the other two queue up.
    ASSERT_TRUE(Until([&] { return Blocked().GetNodeCreator().ren != kNoRen; }, 10));
    // Game time is a sum of 1/30 steps, so the lower bound allows a small rounding error. The wait
    // can end only on a frame boundary, hence the two extra frames in the upper bound, about 0.167
    // s in total.
    EXPECT_GT(gEngineGameTime - queuedAt, 0.1f - 1e-4f);
    EXPECT_LT(gEngineGameTime - queuedAt, 0.1f + 2 * kStep);
    EXPECT_EQ(Blocked().GetNodeCreator().ren, busy);
    // This stops at the first frame on which the creator no longer holds busy. That frame must
    // already show near, so the job may not be seen idle between two objects.
    ASSERT_TRUE(Until([&] { return Blocked().GetNodeCreator().ren != busy; }, 60));
    EXPECT_EQ(Blocked().GetNodeCreator().ren, near);  // nearest the origin without a player
    ASSERT_TRUE(Until([&] { return Blocked().GetNodeCreator().ren == far; }, 60));
}

TEST_F(NavBlockingTest, AnObjectLeavingTheVisibleSectorsIsACandidateAgain)
{
    Build();
    AppendSector();
    AppendSector();
    // Bits 0 and 1 make both sectors visible. The crate's own mask is written by hand as bit 1, so
    // clearing that bit below hides the crate while the first sector stays in view.
    GetSectorSystem().visibleMask[0] = 0x3;
    const RenID crate = Crate("crate", 40, 40, Vec4(1, 1, 1));
    RenGetRecord(crate)->location->sectors.sectors = 0x2;
    NavFrame();
    ASSERT_EQ(Blocked().Moving().size(), 1u);
    GetSectorSystem().visibleMask[0] = 0x1;  // its sector goes out of sight
    NavFrame();
    EXPECT_TRUE(Blocked().Moving().empty());
    // Going out of sight does not end the watch: the object returns to the candidates and can
    // start again without being offered a second time.
    ASSERT_EQ(Blocked().Candidates().size(), 1u);
    EXPECT_EQ(Blocked().Candidates()[0], crate);
    NavFrame(3);
    EXPECT_EQ(Blocked().Candidates().size(), 1u);  // unchanged sectors: not looked at
    GetSectorSystem().visibleMask[0] = 0x3;
    NavFrame();
    EXPECT_TRUE(Blocked().Candidates().empty());
    EXPECT_EQ(Blocked().Moving().size(), 1u);
}

// --- Temporary nodes ---

TEST_F(NavBlockingTest, AnObjectHangingInTheAirGetsNoNodes)
{
    // Column 2 is at x 6, so the crate sits right on n2_0. The count stays 0 for lack of ground,
    // not for lack of nodes nearby.
    Rows(5, {-3, 0, 3});
    Build();
    const RenID crate = Crate("crate", 6, 0, Vec4(1, 1, 1));  // nothing under it: no floor
    ASSERT_TRUE(Until([&] { return !Blocked().Stationary().empty(); }));
    EXPECT_EQ(Blocked().Stationary()[0].ren, crate);
    EXPECT_EQ(Blocked().Stationary()[0].count, 0);
}

struct CoverRow {
    float height;
    bool cover;
};

class NavNodeCreatorTest : public NavBlockingTest, public ::testing::WithParamInterface<CoverRow> {};

TEST_P(NavNodeCreatorTest, ACrateOnTheGraphGetsRingNodesWithCoverOnlyAtCoverHeight)
{
    Floor();
    Rows(5, {-3, 0, 3});
    Build();
    const RenID crate = Crate("crate", 6, 0, Vec4(1, GetParam().height, 1));
    // The node count is read as soon as the object is listed as stationary, so its ring must be
    // finished by then.
    ASSERT_TRUE(Until([&] { return !Blocked().Stationary().empty(); }, 200));
    const Disabler::StationaryObject& object = Blocked().Stationary()[0];
    EXPECT_EQ(object.ren, crate);
    ASSERT_GE(object.count, 4);
    EXPECT_TRUE(Blocked(Node(Name(2, 0))));
    for (int i = 0; i < object.count; ++i) {
        const NavComp* node = object.nodes[i];
        EXPECT_FALSE(Disabler::BlockerShape::FromRen(crate).OverlapsNode(node->position, 0.0f, node->halfHeight));
        EXPECT_NE(node->island, -1);  // joined to the graph
        if (GetParam().cover) {
            ASSERT_NE(object.covers[i], kNoRen);
            const CoverPointComp* cover = covers.GetCoverPointComp(object.covers[i]);
            ASSERT_NE(cover, nullptr);
            EXPECT_EQ(cover->CoverFlags(), COVER_POINT_DUCK);
            // It faces the crate.
            const LocationComp* at = RenGetMatrix(object.covers[i]);
            const Vec4 toCrate = Sub3(RenGetRecord(crate)->location->Position(), at->Position());
            // Row 2 of the matrix serves as the facing direction. A positive dot product in the
            // ground plane means the cover points less than 90 degrees away from the crate.
            EXPECT_GT(toCrate.x * at->matrix.m[2][0] + toCrate.z * at->matrix.m[2][2], 0.0f);
        } else {
            EXPECT_EQ(object.covers[i], kNoRen);
        }
    }
    // Only the faces keep their slots around a lone box: the corners' free space is too narrow.
    EXPECT_EQ(object.count, 4);
    // When the crate moves its nodes and covers go, and the graph is whole again 0.1 s later.
    Place(crate, Vec4(40, GetParam().height * 0.5f, 40));
    ASSERT_TRUE(Until([&] { return Node(Name(2, 0))->blockCount == 0; }, 10));
    EXPECT_FALSE(Blocked(Node(Name(2, 0))));
    // Static nodes come first in the array and the temporary pool follows, so this walks the whole
    // pool. A slot without kFreeSlot would be a node that was not given back.
    for (size_t i = nav->GetStaticNavCompCount(); i < nav->GetNodes().size(); ++i)
        EXPECT_TRUE(nav->GetNodes()[i].flags & kFreeSlot);
    EXPECT_EQ(covers.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Heights, NavNodeCreatorTest,
                         ::testing::Values(CoverRow{1.0f, true}, CoverRow{1.5f, false}, CoverRow{0.7f, false}));

TEST_F(NavBlockingTest, AdjacentSlotsWhoseGapCastsPassedAreLinkedBothWays)
{
    Rows(2, {0});
    Build();
    const RenID crate = Crate("crate", 40, 40, Vec4(1, 1, 1));
    // The job is filled by hand and passed straight to FinishNodeCreator, so the linking is tested
    // without casts or frames. The slots stand at (0, 1.5), (1.5, 1.5) and (1.5, 0) from the
    // crate.
    Disabler::NodeCreator job;
    job.ren = crate;
    job.shape = Disabler::BlockerShape::FromRen(crate);
    job.ground = Vec4(40, 0.8f, 40, 1);
    const float offsets[3][2] = {{0, 1.5f}, {1.5f, 1.5f}, {1.5f, 0}};
    for (int i = 0; i < 3; ++i) {
        Disabler::NodeCreator::PerimeterSlot& slot = job.slots[i];
        slot.active = true;
        slot.nodeRadius = 1.0f;
        slot.nodePosition = Vec4(40 + offsets[i][0], 0.8f, 40 + offsets[i][1], 1);
        slot.edge = slot.nodePosition;
        slot.direction = Vec4(0, 0, 1);
    }
    // The flag speaks for the gap between a slot and the next one. Distance does not decide the
    // link: both gaps here are 1.5, and one is linked while the other is not.
    job.slots[0].linkToNext = true;   // 0 and 1 passed
    job.slots[1].linkToNext = false;  // 1 and 2 did not
    job.slots[2].joinedCount = 1;
    job.slots[2].joined[0] = nav->GetHandleFromNavComp(Node(Name(0, 0)));
    Disabler::StationaryObject object;
    object.ren = crate;
    Blocked().FinishNodeCreator(object, job);
    ASSERT_EQ(object.count, 3);
    EXPECT_TRUE(object.nodes[0]->HasLinkTo(object.nodes[1]));
    EXPECT_TRUE(object.nodes[1]->HasLinkTo(object.nodes[0]));
    EXPECT_FALSE(object.nodes[1]->HasLinkTo(object.nodes[2]));
    EXPECT_FALSE(object.nodes[2]->HasLinkTo(object.nodes[0]));  // no ring closure without its flag
    EXPECT_TRUE(object.nodes[2]->HasLinkTo(Node(Name(0, 0))));  // joined to the graph, and back
    EXPECT_TRUE(Node(Name(0, 0))->HasLinkTo(object.nodes[2]));
    EXPECT_EQ(object.nodes[2]->island, Node(Name(0, 0))->island);
    EXPECT_NEAR(object.nodes[0]->position.y, 0.8f + 0.2f, 1e-5f);  // raised a step below 0.2
    // The object is a local of the test, so the test returns its nodes to the pool itself. Freeing
    // must also remove the links that other nodes hold, or n0_0 would still lead to a free slot.
    for (int i = 0; i < object.count; ++i)
        nav->FreeDynamicNavComp(object.nodes[i]);
    EXPECT_FALSE(Node(Name(0, 0))->HasLinkTo(object.nodes[2]));
}

TEST_F(NavBlockingTest, ACrateDroppedOnACorridorBlocksItGetsRingNodesAndPathsGoRoundUntilItMoves)
{
    Floor();
    Rows(7, {-3, 0, 3});
    Build();
    const RenID crate = Crate("crate", 9, 0, Vec4(1, 1, 1));
    Place(crate, Vec4(9, 3, 0));  // dropped from above the middle of the corridor
    // Place has lifted the crate to y 3. A sleeping body would hang there, so it is woken for the
    // solver to let it fall.
    RigidBody(crate)->activate();
    auto step = [&] {
        // The order matters: the world moves the body, the components are updated, and then the
        // navigation judges where the crate is now.
        world->Step(kStep, false);
        comps->UpdateAll(kStep);
        NavFrame();
    };
    for (int i = 0; i < 240 && (Blocked().Stationary().empty() || Blocked().Stationary()[0].count == 0); ++i)
        step();
    ASSERT_EQ(Blocked().Stationary().size(), 1u);
    const Disabler::StationaryObject& object = Blocked().Stationary()[0];
    EXPECT_LT(RenGetRecord(crate)->location->Position().y, 1.0f);  // it fell and came to rest
    EXPECT_GT(object.count, 0);
    NavComp* under = Node(Name(3, 0));
    EXPECT_TRUE(Blocked(under));
    EXPECT_EQ(under->blockCount, 1);

    PathFinder finder;
    PathResult result;
    // The straight way from x 0 to x 18 runs through n3_0 at x 9, under the crate. The rows at z
    // -3 and 3 leave a way round, so a path must still be found without that node.
    finder.FindPath(result, PathRequest(kNoRen, kPathToPosition, Vec4(0, 1, 0, 1), Vec4(18, 1, 0, 1), -1, -1, 0.5f,
                                        1.8f, 0.0f, 0.0f, kDisabled_Mask | kFly));
    ASSERT_TRUE(result.found);
    for (const PathPoint& point : result.points)
        EXPECT_NE(point.node, under);

    // Knocked off the corridor: its nodes go and every count is back to 0.
    Place(crate, Vec4(40, 0.5f, 40));
    for (int i = 0; i < 10; ++i)
        NavFrame();
    // Pool slots are walked along with the static nodes. Links carry a block count of their own,
    // which has to return to 0 as well.
    for (const NavComp& node : nav->GetNodes()) {
        EXPECT_EQ(node.blockCount, 0);
        for (const NavLink& link : node.links)
            EXPECT_EQ(link.blockCount, 0);
    }
    EXPECT_FALSE(Blocked(under));
    EXPECT_EQ(covers.Count(), 0u);
}

TEST_F(NavBlockingTest, DynamicCoverPointNamesCountUpForTheLifeOfTheProcess)
{
    // The number in the name comes from a counter shared by the whole process, so earlier tests
    // may already have moved it on.
    const RenID first = Disabler::CreateDynamicCoverPoint(Vec4(0, 0, 0, 1), 0.0f);
    const RenID second = Disabler::CreateDynamicCoverPoint(Vec4(1, 0, 0, 1), 0.0f);
    auto nameOf = [](unsigned n) {
        char name[64];
        std::snprintf(name, sizeof name, "DynamicCoverPoint__autoname__0x%x", n);
        return NameCrc(name);
    };
    // The Ren is compared by the checksum of its name, so the number is found by trying names from
    // 1 up; 26 gives the ending 0x1a. The cap turns a name of another form into a failure instead
    // of an endless loop.
    unsigned n = 1;
    while (n < 100000 && RenGetNameCrc(first) != nameOf(n))
        ++n;
    ASSERT_LT(n, 100000u);  // counted from 1
    EXPECT_EQ(RenGetNameCrc(second), nameOf(n + 1));
    EXPECT_NE(covers.GetCoverPointComp(first), nullptr);
}

} // namespace

// The player's own cover points: which are kept, the cap of 24, the
// candidate's sight cast, the spacing, flying enemies' points and the choice
// offered to an AI.
#include "game/player/tests/PlayerTargetingTestFixture.h"

#include "game/locomotion/CoverPointComp.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/NavManager.h"

#include <deque>

namespace PlayerDravnTesting {

// The helpers have an order: Node for every place, then GraphReady, then Point, which looks up its
// node in the finished graph. A candidate's life takes two steps: one update queues its sight
// cast, and after ProcessDeferredQueries a later update turns the answer into a point or drops it.
class ActionPointsTest : public PlayerTargetingTest {
protected:
    void SetUp() override
    {
        PlayerTargetingTest::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so the failure has to be
        // asked for here before anything builds on a half-made fixture.
        if (HasFatalFailure())
            return;
        gpCoverPointManager = &covers;
        nav = std::make_unique<NavManager>();
        // The manager is started but not yet published; gpNavManager is set by GraphReady once the
        // nodes are in.
        nav->Start();
    }
    void TearDown() override
    {
        // The cover comps go while their manager and the world still exist. The global pointers
        // are cleared before nav is freed, and the base comes last.
        covers.DestroyAllComps();
        gpCoverPointManager = nullptr;
        gpNavManager = nullptr;
        nav.reset();
        PlayerTargetingTest::TearDown();
    }
    void Node(const Vec4& at, float radius = 1.0f, float height = 2.0f)
    {
        NavPointDef& marker = markers.emplace_back();
        marker = NavPointDef{};
        marker.mfRadius = radius;
        marker.mfHeight = height;
        // The marker is already in the list, so its size gives the names n1, n2 and so on, without
        // duplicates. A failed ASSERT here ends the helper, not the test.
        ASSERT_NE(nav->AddNavComp(kNoRen, NameCrc(("n" + std::to_string(markers.size())).c_str()), 0, at, &marker, 0),
                  nullptr);
    }
    void GraphReady()
    {
        // Runs after the last Node call, so that the whole set of nodes is there when the graph is
        // prepared.
        nav->InitPostWorldLoad();
        gpNavManager = nav.get();
    }
    NavCompHandle NodeAt(const Vec4& at) const
    {
        Vec4 c;
        return nav->GetHandleFromNavComp(nav->FindClosestNavComp(&c, at, 50.0f, 0, 0.0f, nullptr, true));
    }
    // A point as the update makes them, turned by `turn` degrees from facing the eye.
    RenID Point(const Vec4& at, float turn, uint32_t type = COVER_POINT_STANDING | COVER_POINT_ACTION)
    {
        Ren* ren = RenCreate(nullptr, 0);
        const RenID id = ren->renID;
        gpLocationManager->GetOrCreateLocationComp(id);
        RenRecordSetPosition(ren, at);
        // The factor turns radians into degrees. From (0, 0, 10) the yaw is atan2(0, -9), which is
        // 180 degrees, so the point looks back along z toward the player.
        RenRecordSetHeading(ren, Vec4(0, 1, 0, 0), std::atan2(-at.x, 1.0f - at.z) * 57.295776f + turn);
        CoverPointComp* cover = covers.GetOrCreateCoverPointComp(id, true);
        // Replaces the bits of the point's kind and leaves the other flags as they were.
        cover->flags = (cover->flags & ~kCoverFlagBits) | type;
        // Goes straight into the player's list, past the candidate choice and its cast, so a test
        // can hold points that the update would never make itself.
        player->mActionPoints.mPoints.push_back({id, NodeAt(at)});
        return id;
    }
    // Compares ids without touching the Ren, so it can be asked about one that has been destroyed.
    bool Has(RenID ren) const
    {
        for (const auto& point : player->mActionPoints.mPoints)
            if (point.ren == ren)
                return true;
        return false;
    }
    bool CastPending() const { return CollisionSystem::IsQueryValid(&player->mActionPoints.mPendingCast); }
    // Updates until a candidate's cast is queued (the enemy and the spread are drawn).
    bool QueueCandidate()
    {
        // Because of the draws a single update may queue nothing, so up to 64 are tried. The loop
        // stops with the cast still unanswered, which lets a test look at the candidate first.
        for (int i = 0; i < 64 && !CastPending(); ++i)
            player->UpdateActionPoints();
        return CastPending();
    }

    CoverPointManager covers;
    std::unique_ptr<NavManager> nav;
    // A deque, because adding at its end leaves the earlier markers where they are; AddNavComp is
    // given their addresses.
    std::deque<NavPointDef> markers;
};

// Distances are taken from the eye at (0, 1, 0). The limit rows sit at y = 1 on one axis, so their
// distance is a plain coordinate: exactly 3 and exactly 45 are out, 3.05 and 44.9 are in. The side
// limit lies somewhere between 30 and 60 degrees.
TEST_F(ActionPointsTest, APointIsKeptOnlyOnAGoodNodeBetween3And45FromTheEyeAndFacingIt)
{
    struct Row {
        const char* what;
        Vec4 at;
        float turn;
        bool disableNode, destroyed, kept;
    } const rows[] = {
        {"faces the eye from 10", Vec4(0, 0, 10, 1), 0, false, false, true},
        {"its node gets 0x20", Vec4(10, 0, 0, 1), 0, true, false, false},
        {"45 from the eye", Vec4(0, 1, -45, 1), 0, false, false, false},
        {"just inside 45", Vec4(-44.9f, 1, 0, 1), 0, false, false, true},
        {"3 from the eye", Vec4(0, 1, 3, 1), 0, false, false, false},
        {"just beyond 3", Vec4(3.05f, 1, 0, 1), 0, false, false, true},
        {"turned away", Vec4(-10, 0, 10, 1), 180, false, false, false},
        {"the eye far to its side", Vec4(10, 0, 10, 1), 60, false, false, false},
        {"the eye a little to its side", Vec4(10, 0, -10, 1), 30, false, false, true},
        {"its Ren destroyed by the level", Vec4(-10, 0, -10, 1), 0, false, true, false},
    };
    for (const Row& row : rows)
        Node(row.at);
    GraphReady();
    std::vector<RenID> rens;
    for (const Row& row : rows)
        rens.push_back(Point(row.at, row.turn));
    for (size_t i = 0; i < std::size(rows); ++i) {
        // Changed after the point was made, so the update has to look at the node again instead of
        // relying on its state at creation. Every row has its own node, so no other point is
        // touched.
        if (rows[i].disableNode)
            nav->GetNavCompFromHandle(NodeAt(rows[i].at))->flags |= 0x20;
        // The list still holds this id, and the update must drop the entry without using the dead
        // Ren.
        if (rows[i].destroyed)
            RenDestroy(rens[i]);
    }
    // One call has to judge the whole list. Six of the ten go, some of them neighbours, so a
    // removal must not skip the entry after it.
    player->UpdateActionPoints();   // no enemy: no candidate either
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(Has(rens[i]), rows[i].kept) << rows[i].what;
        // The row destroyed by the test is left out, since its Ren is invalid whatever the update
        // does.
        if (!rows[i].destroyed) {
            EXPECT_EQ(RenIsValid(rens[i]), rows[i].kept) << rows[i].what << ": a removed point's Ren goes";
        }
    }
    EXPECT_FALSE(CastPending());
}

TEST_F(ActionPointsTest, With24PointsNoCandidateIsChosenAndTheFarthestGoes)
{
    Candidate("enemy", Vec4(0, 0, 12, 1), true);
    std::vector<Vec4> places;
    for (int i = 0; i < 24; ++i) {
        // A spiral with 15 degrees and one unit per step: distances run from 5 to 28, all within
        // the limits of 3 and 45, and the last point is the farthest.
        const float a = float(i) * 15.0f * kPi / 180.0f, d = 5.0f + float(i);
        places.emplace_back(d * std::sin(a), 0.0f, d * std::cos(a), 1.0f);
        Node(places.back());
    }
    // A wide node around the enemy gives the later candidate a place to land.
    Node(Vec4(0, 0, 12, 1), 20.0f);
    GraphReady();
    std::vector<RenID> rens;
    for (const Vec4& at : places)
        rens.push_back(Point(at, 0));
    player->UpdateActionPoints();
    EXPECT_EQ(player->mActionPoints.mPoints.size(), 23u);
    EXPECT_FALSE(RenIsValid(rens.back())) << "the farthest is destroyed";
    // 23 left after the cap: a candidate is chosen, and when its point makes
    // 24 no other is.
    ASSERT_TRUE(QueueCandidate());
    CollisionSystem::ProcessDeferredQueries();
    // Takes in the answered cast and makes the 24th point. The cap must have been checked before
    // that, with 23 in the list, or the farthest would be gone again after this call.
    player->UpdateActionPoints();
    EXPECT_EQ(player->mActionPoints.mPoints.size(), 24u);
    EXPECT_FALSE(CastPending()) << "with 24 points no candidate is chosen";
}

TEST_F(ActionPointsTest, AClearCastMakesAPointFacingTheEyeAndAHitOneMakesNone)
{
    Candidate("enemy", Vec4(0, 0, 25, 1), true);
    Node(Vec4(0, 1, 25, 1), 20.0f, 2.0f);   // every spread lands on it
    GraphReady();
    // Stands at z = 6, between the eye at z = 0 and the enemy at z = 25.
    Wall(Vec4(0, 2, 6, 1), 40.0f, 3.0f, 0.3f);
    ASSERT_TRUE(QueueCandidate());
    // Read between queueing and the next update, while the candidate is still the one being
    // tested.
    const Vec4 candidate = player->mActionPoints.mCandidatePos;
    const NavComp* node = nav->GetNavCompFromHandle(player->mActionPoints.mCandidateNode);
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(candidate.y, node->position.y - node->halfHeight) << "on the node's floor";
    // The squared distance from the eye at (0, 1, 0), against 3 squared.
    EXPECT_GT(candidate.x * candidate.x + (candidate.y - 1) * (candidate.y - 1) + candidate.z * candidate.z, 9.0f);
    CollisionSystem::ProcessDeferredQueries();
    player->UpdateActionPoints();
    EXPECT_TRUE(player->mActionPoints.mPoints.empty()) << "the wall hides the candidate";

    // Taken out of the world before it is deleted, so the world never holds a dead entity, then
    // out of the list so that no dangling pointer stays there.
    rig.world->RemoveEntity(walls.back());
    delete walls.back();
    walls.pop_back();
    int made = 0;
    // A round may make no point, so 16 rounds are allowed for three. The count is read from the
    // list, which also shows a point that was dropped again.
    for (int tries = 0; tries < 16 && made < 3; ++tries) {
        ASSERT_TRUE(QueueCandidate());
        CollisionSystem::ProcessDeferredQueries();
        player->UpdateActionPoints();
        made = int(player->mActionPoints.mPoints.size());
    }
    ASSERT_GE(made, 3);
    const auto& points = player->mActionPoints.mPoints;
    for (size_t i = 0; i < points.size(); ++i) {
        const CoverPointComp* cover = covers.GetCoverPointComp(points[i].ren);
        ASSERT_NE(cover, nullptr);
        const uint32_t type = cover->CoverFlags();
        // 36 is 32 + 4 and 40 is 32 + 8. Either may come up here, because this enemy is not of the
        // fixed type.
        EXPECT_TRUE(type == 36u || type == 40u) << type;
        EXPECT_EQ(cover->IsHidden(), type == 36u) << "only the standing type is flagged";
        EXPECT_EQ(points[i].node, NodeAt(Vec4(0, 1, 25, 1)));
        const Vec4 at = *RenGetPosition(points[i].ren);
        EXPECT_GT(at.x * at.x + (at.y - 1) * (at.y - 1) + at.z * at.z, 9.0f) << "not within 3 of the eye";
        for (size_t j = 0; j < i; ++j) {
            const Vec4 other = *RenGetPosition(points[j].ren);
            // Height is left out: the points share one node and stand on its floor.
            const float dx = at.x - other.x, dz = at.z - other.z;
            EXPECT_GE(dx * dx + dz * dz, 9.0f) << "not within 3 of another point";
        }
    }
    const size_t before = points.size();
    // Drops any cast still waiting and clears the handle to it, so the next update cannot take an
    // old answer for a new one. What is left to see is whether it removes points.
    CollisionSystem::ResetDeferredQueries();
    player->mActionPoints.mPendingCast = CollisionSystem::QueryHandle();
    player->UpdateActionPoints();
    EXPECT_GE(points.size(), before) << "every new point faces the eye and is kept";
}

TEST_F(ActionPointsTest, NoCandidateIsPlacedWithin3OfTheEye)
{
    Candidate("enemy", Vec4(0, 0, 1, 1), true);
    Node(Vec4(0, 1, 1, 1), 1.0f, 2.0f);   // the only node lies within 3 of the eye
    GraphReady();
    // The place is drawn anew, so a single update without a candidate would prove little; 32 of
    // them make a lucky draw unlikely.
    for (int i = 0; i < 32; ++i)
        player->UpdateActionPoints();
    EXPECT_FALSE(CastPending());
    EXPECT_TRUE(player->mActionPoints.mPoints.empty());
}

TEST_F(ActionPointsTest, ACandidateKeeps3FromAnotherPointAndAFixedTypeEnemyGetsTheFlaggedType)
{
    const RenID enemy = Candidate("enemy", Vec4(0, 0, 20, 1), true);
    // Set before the first candidate is drawn, since the type is settled when the cast is queued,
    // as mCandidateFixedType shows below.
    RenAttribSetBoolean(enemy, 0x2FD9EA15, true);
    Node(Vec4(0, 1, 20, 1), 20.0f, 2.0f);
    GraphReady();
    // Placed exactly where the enemy stands, so draws around the enemy can come too near it and
    // the spacing rule is put to work.
    const RenID point = Point(Vec4(0, 0, 20, 1), 0);
    for (int tries = 0; tries < 16 && player->mActionPoints.mPoints.size() < 5; ++tries) {
        ASSERT_TRUE(QueueCandidate());
        EXPECT_TRUE(player->mActionPoints.mCandidateFixedType);
        const Vec4 c = player->mActionPoints.mCandidatePos;
        for (const auto& other : player->mActionPoints.mPoints) {
            const Vec4 at = *RenGetPosition(other.ren);
            const float dx = c.x - at.x, dy = c.y - at.y, dz = c.z - at.z;
            EXPECT_GE(dx * dx + dy * dy + dz * dz, 9.0f) << "a candidate keeps 3 from every point";
        }
        CollisionSystem::ProcessDeferredQueries();
        player->UpdateActionPoints();
    }
    EXPECT_TRUE(Has(point));
    ASSERT_GE(player->mActionPoints.mPoints.size(), 5u);
    // The point made by hand is passed over, because its type came from the test and not from the
    // update.
    for (const auto& made : player->mActionPoints.mPoints)
        if (made.ren != point) {
            EXPECT_EQ(covers.GetCoverPointComp(made.ren)->CoverFlags(), 36u);
            EXPECT_TRUE(covers.GetCoverPointComp(made.ren)->IsHidden());
        }
}

TEST_F(ActionPointsTest, FlyingEnemiesGetAndAreOfferedOnlyFlyingPoints)
{
    const RenID flyer = Candidate("flyer", Vec4(0, 0, 25, 1), true);
    ais.GetAIComp(flyer)->SetIsFlying(true);
    Node(Vec4(0, 1, 25, 1), 40.0f, 20.0f);
    GraphReady();
    ASSERT_TRUE(QueueCandidate());
    EXPECT_TRUE(player->mActionPoints.mCandidateFlying);
    CollisionSystem::ProcessDeferredQueries();
    player->UpdateActionPoints();
    ASSERT_EQ(player->mActionPoints.mPoints.size(), 1u);
    const RenID flying = player->mActionPoints.mPoints[0].ren;
    EXPECT_EQ(covers.GetCoverPointComp(flying)->CoverFlags(), 64u);
    EXPECT_TRUE(covers.GetCoverPointComp(flying)->IsHidden());

    // One point of each kind, both far from the player, each holding a
    // clear sight answer for the player.
    player->mActionPoints.mPoints.clear();
    // Both points are 18.0 from the flyer, so distance cannot decide for it, only the kind can.
    // Both are also 21.2 from the origin, which matters for the limits of 50 and 20 below.
    const RenID air = Point(Vec4(-15, 0, 15, 1), 0, COVER_POINT_FLY);
    const RenID ground = Point(Vec4(15, 0, 15, 1), 0);
    const RenID walker = Candidate("walker", Vec4(6, 0, 28, 1), true);
    for (RenID cover : {air, ground}) {
        // This slot names the player as its target and its timer has just started, so the answer
        // counts as current and no sight test has to run before the point can be offered.
        CoverSightSlot& slot = covers.GetCoverPointComp(cover)->sight[3];
        slot.lastTarget = player->Owner();
        slot.word = 0;
        slot.timer.Start(1.0f, gEngineGameTime);
    }
    RenID out = 1;
    // False does not mean failure: it says that no nearer point is still being rated. The result
    // is in out, even when it is kNoRen.
    EXPECT_FALSE(player->FindActionPointForAI(*ais.GetAIComp(flyer), 50.0f, out));
    EXPECT_EQ(out, air);
    EXPECT_FALSE(player->FindActionPointForAI(*ais.GetAIComp(walker), 50.0f, out));
    EXPECT_EQ(out, ground);
    // The limit of 20 is below 21.2. As out still holds the ground point from the last call, the
    // call itself has to write kNoRen.
    EXPECT_FALSE(player->FindActionPointForAI(*ais.GetAIComp(walker), 20.0f, out));
    EXPECT_EQ(out, kNoRen) << "beyond the distance from the player";
    covers.GetCoverPointComp(ground)->SetReservedBy(flyer);
    EXPECT_FALSE(player->FindActionPointForAI(*ais.GetAIComp(walker), 50.0f, out));
    EXPECT_EQ(out, kNoRen) << "reserved by another AI";
}

TEST_F(ActionPointsTest, ANearerPointStillBeingRatedMakesTheAnswerTrue)
{
    Node(Vec4(0, 0, 20, 1), 20.0f);
    GraphReady();
    const RenID ai = Candidate("ai", Vec4(0, 0, 30, 1), true);
    const RenID far = Point(Vec4(-12, 0, 16, 1), 0);
    // Starts this point's sight tests ahead of time. With their answers processed on the next
    // line, the first question finds it fully rated.
    covers.GetCoverPointComp(far)->EvaluateFor(ai, player->Owner(), Vec4(), Vec4(), 36u, false, false);
    CollisionSystem::ProcessDeferredQueries();
    RenID out = kNoRen;
    EXPECT_FALSE(player->FindActionPointForAI(*ais.GetAIComp(ai), 50.0f, out));
    EXPECT_EQ(out, far);
    // 11.2 from the AI, against 18.4 for the other point, so it wins as soon as it is rated. Until
    // then the farther one is offered and true tells the caller that a better answer may follow.
    const RenID nearer = Point(Vec4(10, 0, 25, 1), 0);   // its sight tests start now
    EXPECT_TRUE(player->FindActionPointForAI(*ais.GetAIComp(ai), 50.0f, out));
    EXPECT_EQ(out, far);
    CollisionSystem::ProcessDeferredQueries();
    EXPECT_FALSE(player->FindActionPointForAI(*ais.GetAIComp(ai), 50.0f, out));
    EXPECT_EQ(out, nearer);
}

TEST_F(ActionPointsTest, TheThinkPassRunsTheUpdate)
{
    Candidate("enemy", Vec4(0, 0, 25, 1), true);
    Node(Vec4(0, 1, 25, 1), 20.0f, 2.0f);
    GraphReady();
    for (int i = 0; i < 64 && !CastPending(); ++i) {
        // Nothing else moves the clock in this test, so it is advanced by hand before each Think.
        gEngineGameTime += gEngineFrameTime;
        player->Think();
    }
    EXPECT_TRUE(CastPending());
}

} // namespace PlayerDravnTesting

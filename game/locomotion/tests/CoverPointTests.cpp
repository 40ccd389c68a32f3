// Cover points: validation against walls and anchors in a physics world,
// availability, clear sight through deferred and immediate rays, and the
// search for the best cover against a target, with Nav Points carrying
// cover flags loaded through world population.

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/SteeringBehaviors.h"
#include "game/schemas/GameSchemas.h"
#include "physics/tests/PhysicsTestSupport.h"
#include "game/locomotion/tests/RecordingDMM.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/RenFind.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/world/MarkerCreators.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace WW = WorldWriter;
using namespace Morvek;
using VintraMath::Vec4;

constexpr float kCoverFrame = 1.0f / 30.0f;

using NavTest::RecordingDMM;

// Points at the running test's relations map. The relation callback captures nothing, so it needs
// a global to reach the fixture; the callback doesn't check for null and may run only between
// SetUp and TearDown.
std::map<std::pair<RenID, RenID>, int>* gRelations = nullptr;

// Puts a cover manager, its neighbour managers and a physics world behind the engine's globals for
// each test. Tests place Rens with the helpers, then drive searches through covers and time
// through Frame().
class CoverTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterAIAttribSchema();
        ResetQuorvaneServices();
        MorvekResetEngineTime();
        // Each test starts from the same clock, set after the reset; in the tests below only
        // Frame() moves it on.
        gEngineGameTime = 10.0f;
        gRelations = &relations;
        // The pair is ordered as (a, b), so an entry for {ai, hostile} says nothing about
        // {hostile, ai}. A pair without an entry gives 2, which the hostile test relies on for its
        // friendly character.
        GetQuorvaneServices().relation = [](RenID a, RenID b) {
            const auto it = gRelations->find({a, b});
            return it != gRelations->end() ? it->second : 2;
        };
        gpCharacterManager = new CharacterManager;
        gpAIManager = new AIManager;
        gpGameManager = new GameManager;
        gpDMMManager = &dmm;
        nav = new NavManager;
        nav->Start();
        nav->SetSkipLinkBuild(false);
        gpNavManager = nav;
        gpCoverPointManager = &covers;
        CollisionSystem::ResetDeferredQueries();
        // Physics comes up before any world, shape or body is made. It works in physicsStack,
        // which therefore has to outlive it.
        ASSERT_TRUE(physics.Init(physicsStack.data(), physicsStack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        // Makes this world the one that collision queries look in, so the bodies Box() adds are
        // what wall probes and sight rays can hit.
        WorldTest::UseCollisionWorld(world);
    }
    void TearDown() override
    {
        // The cover components go first, while the nav, AI and character managers they work with
        // are still in place.
        covers.DestroyAllComps();
        // A test may end with a sight ray still queued, as the clear sight test does after its
        // pending evaluation. Dropping the queue keeps that ray from reaching the next test.
        CollisionSystem::ResetDeferredQueries();
        WorldTest::UseCollisionWorld(nullptr);
        gpCoverPointManager = nullptr;
        gpNavManager = nullptr;
        delete nav;
        // The recorder and the cover manager are members of the fixture, so only their global
        // pointers are cleared; the managers made with new are deleted as well.
        gpDMMManager = nullptr;
        gpAIManager->DestroyAll();
        delete gpAIManager;
        gpAIManager = nullptr;
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        delete gpGameManager;
        gpGameManager = nullptr;
        gRelations = nullptr;
        ResetQuorvaneServices();
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }

    // A fixed box owned by a Ren of that name, centred at the point.
    RenID Box(const char* name, const Vec4& centre, const Vec4& half)
    {
        const RenID ren = MakeAt(name, centre);
        hkpRigidBodyCinfo info;
        // Takes half extents, and the zero convex radius adds no skin, so the faces lie exactly at
        // centre plus or minus half. A wall at z 2 with half depth 0.5 has its near face at 1.5,
        // and the expected wall points depend on that.
        auto* shape = new hkpBoxShape(hkVector4(half.x, half.y, half.z), 0.0f);
        info.m_shape = shape;
        info.m_position = hkVector4(centre.x, centre.y, centre.z);
        info.m_motionType = hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        // The body holds its own reference to the shape by now, so dropping the creator's one
        // leaves the body as the shape's only owner. Doing this before the body exists would free
        // the shape.
        shape->removeReference();
        auto* entity = new MorvekPhysicsEntity_Havok(nullptr, body);
        entity->SetTypeFlags(MorvekCollisionFlags::kStatic);
        // The owner leads from a hit body back to a Ren: the anchor test expects the cover's
        // wallRen and anchor to be the crate's Ren.
        entity->owner = ren;
        EXPECT_TRUE(world->AddEntity(entity));
        return ren;
    }
    // A cover point Ren facing +z with its component made and validated.
    CoverPointComp& Cover(const char* name, const Vec4& at, uint32_t coverFlags, bool anchored = false,
                          const char* destructible = nullptr)
    {
        const RenID ren = MakeAt(name, at);
        CoverPointComp* comp = covers.GetOrCreateCoverPointComp(ren, false);
        comp->Init(coverFlags, destructible, nullptr, anchored);
        // Validation probes the world as it is at this moment and may change the flags just given.
        // A Box() that a cover should lean on must therefore be added before Cover() is called.
        comp->ValidateCover();
        // The component belongs to the cover manager; the reference is good only until the
        // component is destroyed there.
        return *comp;
    }
    RenID AI(const char* name, const Vec4& at)
    {
        const RenID ren = MakeAt(name, at);
        gpAIManager->CreateAIComp(ren, 0);
        gpAIManager->InitAIComp(ren);
        return ren;
    }
    RenID Character(const char* name, const Vec4& at)
    {
        const RenID ren = MakeAt(name, at);
        gpCharacterManager->CreateCharacterComp(ren);
        return ren;
    }
    void Frame()
    {
        // Queued rays are answered before the clock moves and the covers think, so a search made
        // after Frame() can find the answers to rays an earlier search queued.
        CollisionSystem::ProcessDeferredQueries();
        gEngineGameTime += kCoverFrame;
        covers.ThinkAll();
    }
    // Asks until the sight tests have answered: the cover and the last status.
    RenID Settle(const CoverQuery& query, int* status, RenID current = 0)
    {
        // The first search may only queue rays and report pending; each further round runs a frame
        // and asks again, up to five searches in all. If the sight tests still have no answer, the
        // status stays pending and the caller's check on it or on the result fails. The status
        // pointer must not be null.
        RenID found = covers.FindBestCover(query, current, status);
        for (int i = 0; i < 4 && *status == kCoverSightPending; ++i) {
            Frame();
            found = covers.FindBestCover(query, current, status);
        }
        return found;
    }
    // The Ren must have a cover component, as the result is dereferenced without a check.
    static const CoverPointComp& Of(RenID ren) { return *gpCoverPointManager->GetCoverPointComp(ren); }

    // One mebibyte of work memory for physics. It is declared before the physics manager, so it is
    // destroyed after it.
    std::vector<unsigned char> physicsStack = std::vector<unsigned char>(1 << 20);
    MorvekPhysicsManager_Havok physics;
    MorvekPhysicsWorld_Havok* world = nullptr;
    RecordingDMM dmm;
    NavManager* nav = nullptr;
    CoverPointManager covers;
    std::map<std::pair<RenID, RenID>, int> relations;
};

// Describes a Nav Point marker with radius 1 and height 2. The radius matters to the wall test,
// where a wall point is pulled back onto the node's circle at distance 1.
WW::Marker CoverNavPoint(const std::string& name, WW::Vec3 position, int coverFlags)
{
    WW::Marker m;
    m.type = "DT_NAV_POINT";
    m.markerType = "Nav Point";
    m.name = name;
    m.position = position;
    m.fields.push_back({"mfRadius", "1.0"});
    m.fields.push_back({"mfHeight", "2.0"});
    // Zero leaves the field out altogether, which gives the "plain" marker that must end up
    // without a cover point.
    if (coverFlags)
        m.fields.push_back({"mCover", std::to_string(coverFlags)});
    return m;
}

TEST_F(CoverTest, NavPointsWithCoverFlagsGetValidatedCoverPointsOnTheirNodes)
{
    // The creators must be installed before the set is loaded, since they turn its markers into
    // Rens and components.
    InstallMarkerCreators();
    struct Row {
        const char* name;
        int given;
        uint32_t validated;
    };
    // The bits used are 0x01 left, 0x04 standing, 0x08 duck, 0x10 ambush, 0x20 action and 0x40
    // fly. So 0x34 is 0x20 + 0x10 + 0x04, and losing ambush leaves 0x24.
    const Row rows[] = {
        {"left", 0x01, 0x05},          // "Left" becomes "Left|Standing"
        {"duck_left", 0x09, 0x08},     // "Duck|Left" becomes "Duck"
        {"stand_act_amb", 0x34, 0x24}, // "Standing|Action|Ambush" becomes "Standing|Action"
        {"fly", 0x40, 0x40},           // stays
        {"fly_left", 0x41, 0x41},      // a flying cover keeps what it was given
    };
    WW::MarkerSet set;
    float x = 0.0f;
    for (const Row& row : rows) {
        set.markers.push_back(CoverNavPoint(row.name, {x, 0.0f, 0.0f}, row.given));
        // Ten units apart, the covers don't share the wall, which spans x from -3 to 3. The fourth
        // row, "fly", lands at x 30, the value checked at the end.
        x += 10.0f;
    }
    set.markers.push_back(CoverNavPoint("plain", {0, 0, 20}, 0));
    LoadMainSet(set);
    // A wall 1.5 in front of the first cover, a hit 0.5 beyond its node's radius.
    Box("wall", Vec4(0, 1, 2.0f), Vec4(3, 1, 0.5f));
    // The nav manager goes first because a cover keeps a handle to its nav node. The wall is
    // already in the world, so the covers' validation can find it.
    nav->InitPostWorldLoad();
    covers.InitPostWorldLoad();

    EXPECT_EQ(covers.Count(), std::size(rows));  // the plain Nav Point has none
    const uint32_t folder = GetPathTable().RegisterFolders("r/main", true);
    for (const Row& row : rows) {
        const RenID ren = RenFindIdByNameAndPath(NameCrc(row.name), folder);
        ASSERT_NE(ren, kNoRen) << row.name;
        const CoverPointComp& cover = Of(ren);
        EXPECT_EQ(cover.CoverFlags(), row.validated) << row.name;
        EXPECT_TRUE(cover.IsEnabled());
        EXPECT_FALSE(cover.IsHidden());
    }
    const CoverPointComp& walled = Of(RenFindIdByNameAndPath(NameCrc("left"), folder));
    EXPECT_EQ(nav->GetNavCompFromHandle(walled.node), nav->GetNavComp(walled.owner));
    // The probe hits the wall's near face at z 1.5, and the point is then drawn back to the node's
    // radius of 1.
    EXPECT_NEAR(walled.wallPoint.z, 1.0f, 1e-4f);  // moved onto the node's circle
    EXPECT_NEAR(walled.wallPoint.y, 0.0f, 1e-4f);  // the probe's height less 0.1
    const CoverPointComp& open = Of(RenFindIdByNameAndPath(NameCrc("fly"), folder));
    EXPECT_EQ(open.node, kNoNavCompHandle);  // no wall: its own position raised by 0.1
    EXPECT_NEAR(open.wallPoint.y, 0.1f, 1e-4f);
    EXPECT_NEAR(open.wallPoint.x, 30.0f, 1e-4f);
}

TEST_F(CoverTest, TheTargetMustStandMoreThanSixFromTheCoverAndSightTestsStartPending)
{
    const RenID ai = AI("ai", Vec4(0, 0, -1.0f, 1));
    const RenID target = MakeAt("target", Vec4(0, 0, 5.9f, 1));
    const RenID cover = Cover("cover", Vec4(0, 0, 0, 1), COVER_POINT_DUCK).owner;
    // Starts at a value the checks never expect, so a search that leaves the status unwritten
    // fails the test.
    int status = -1;
    EXPECT_EQ(covers.FindBestCover(CoverQuery(ai, target), 0, &status), kNoRen);
    EXPECT_EQ(status, 1);                                 // settled: nothing to test
    EXPECT_EQ(CollisionSystem::PendingQueryCount(), 0);   // never scored, no sight ray

    RenRecordSetPosition(RenGetRecord(target), Vec4(0, 0, 6.1f, 1));
    // The cover now qualifies, but the first search only queues its sight ray; no cover is handed
    // out until the ray is answered.
    EXPECT_EQ(covers.FindBestCover(CoverQuery(ai, target), 0, &status), kNoRen);
    EXPECT_EQ(status, kCoverSightPending);
    EXPECT_EQ(CollisionSystem::PendingQueryCount(), 1);
    EXPECT_EQ(Settle(CoverQuery(ai, target), &status), cover);
    EXPECT_EQ(status, 1);
}

// The AI is 4.4 from the target, and 4.4 squared is 19.36, under 20. The cover is 7.4 from the
// target, so the six-unit rule would have let it through. The status is 0 here, not the 1 of a
// search that settled without a cover.
TEST_F(CoverTest, AnAINearerThanTheSquareRootOfTwentyGetsNoCover)
{
    const RenID ai = AI("ai", Vec4(0, 0, 3.0f, 1));
    const RenID target = MakeAt("target", Vec4(0, 0, 7.4f, 1));  // 4.4 away
    Cover("cover", Vec4(0, 0, 0, 1), COVER_POINT_DUCK);
    int status = -1;
    EXPECT_EQ(covers.FindBestCover(CoverQuery(ai, target), 0, &status), kNoRen);
    EXPECT_EQ(status, 0);
}

// Without sight tests the answer comes from the first call, with status 1 and no ray queued. The
// plain cover is nearest at 1 but lacks the ambush flag, so the ambush cover at 3 wins over the
// one at 8.
TEST_F(CoverTest, AnAmbushSearchTakesTheNearestMatchWithoutSightTests)
{
    const RenID ai = AI("ai", Vec4(0, 0, 0, 1));
    const RenID target = MakeAt("target", Vec4(0, 0, 30, 1));
    Cover("far", Vec4(8, 0, 0, 1), COVER_POINT_DUCK | COVER_POINT_AMBUSH);
    const RenID nearAmbush = Cover("near", Vec4(-3, 0, 0, 1), COVER_POINT_DUCK | COVER_POINT_AMBUSH).owner;
    const RenID nearestPlain = Cover("nearest_plain", Vec4(1, 0, 0, 1), COVER_POINT_DUCK).owner;
    // Behind the AI, facing away from the target: an ambush search does not care.
    CoverQuery query(ai, target);
    query.requiredFlags = COVER_POINT_AMBUSH;
    query.minimumFacing = 0.70710677f;
    int status = -1;
    EXPECT_EQ(covers.FindBestCover(query, 0, &status), nearAmbush);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(CollisionSystem::PendingQueryCount(), 0);
    // A target that is gone turns any search into the nearest-cover search.
    query.requiredFlags = 0;
    // With no flag required and the target gone, distance alone decides, and the plain cover at 1
    // wins although the minimum facing is still set.
    RenDestroy(target);
    EXPECT_EQ(covers.FindBestCover(query, 0, &status), nearestPlain);
    EXPECT_EQ(CollisionSystem::PendingQueryCount(), 0);
}

// Walks one cover through its holders: another live AI blocks it, the asking AI's own reservation
// does not, and a holder that is dead or destroyed stops counting without anyone releasing it.
TEST_F(CoverTest, ReservationsOfOthersBlockUntilTheirHolderDiesOrGoes)
{
    const RenID ai = AI("ai", Vec4(0, 0, -1, 1));
    const RenID other = AI("other", Vec4(20, 0, 0, 1));
    const RenID target = MakeAt("target", Vec4(0, 0, 10, 1));
    CoverPointComp& cover = Cover("cover", Vec4(0, 0, 0, 1), COVER_POINT_DUCK);
    int status = -1;
    cover.SetReservedBy(other);
    EXPECT_EQ(Settle(CoverQuery(ai, target), &status), kNoRen);
    cover.SetReservedBy(ai);
    EXPECT_EQ(Settle(CoverQuery(ai, target), &status), cover.owner);
    cover.ReleaseReservation(other);  // not the holder: nothing changes
    EXPECT_EQ(cover.reservedBy, ai);
    cover.ReleaseReservation(ai);
    EXPECT_EQ(cover.reservedBy, kNoRen);

    // A holder that died, or whose Ren went, keeps the cover no longer.
    cover.SetReservedBy(other);
    gpGameManager->GetOrCreateGameComp(other)->SetHealth(0.0f);
    EXPECT_EQ(Settle(CoverQuery(ai, target), &status), cover.owner);
    // The previous holder is dead by now, so a fresh live AI is needed to show the cover blocked
    // again before its Ren is destroyed.
    const RenID third = AI("third", Vec4(-20, 0, 0, 1));
    cover.SetReservedBy(third);
    EXPECT_EQ(Settle(CoverQuery(ai, target), &status), kNoRen);
    RenDestroy(third);
    EXPECT_EQ(Settle(CoverQuery(ai, target), &status), cover.owner);
}

// Scores are squared distances with the penalty added, and the lowest wins: 9 + 64 = 73 loses to
// 64, while 9 + 54 = 63 beats it.
TEST_F(CoverTest, AnActionCoverPaysItsPenaltyOnlyWhenTheAIIsNearerThanTheTarget)
{
    const RenID ai = AI("ai", Vec4(0, 0, 0, 1));
    const RenID target = MakeAt("target", Vec4(0, 0, 20, 1));
    // The action cover is 3 from the AI (9 + 64), the plain one 8 (64).
    const RenID action = Cover("action", Vec4(3, 0, 0, 1), COVER_POINT_DUCK | COVER_POINT_ACTION).owner;
    const RenID plain = Cover("plain", Vec4(-8, 0, 0, 1), COVER_POINT_DUCK).owner;
    int status = -1;
    EXPECT_EQ(Settle(CoverQuery(ai, target), &status), plain);
    CoverQuery cheap(ai, target);
    cheap.actionPenalty = 54.0f;  // 63 now beats 64
    EXPECT_EQ(Settle(cheap, &status), action);
    // Nearer to the target than to the AI: not considered at all.
    covers.DestroyCoverPointComp(plain);
    RenRecordSetPosition(RenGetRecord(ai), Vec4(0, 0, -20, 1));
    // The target is now 8 from the action cover and the AI about 20.2. Eight is more than six, so
    // it is the comparison of the two distances that rules the cover out.
    RenRecordSetPosition(RenGetRecord(target), Vec4(3, 0, 8, 1));
    EXPECT_EQ(Settle(CoverQuery(ai, target), &status), kNoRen);
    EXPECT_EQ(status, 1);
}

// The hostile is tried at 8.9 and 9.1, either side of the limit. The friendly character stands at
// 1 throughout and never blocks, because its pair has no entry in relations.
TEST_F(CoverTest, AHostileWithinNineMakesACoverUnavailable)
{
    const RenID ai = AI("ai", Vec4(0, 0, -5, 1));
    const CoverPointComp& cover = Cover("cover", Vec4(0, 0, 0, 1), COVER_POINT_DUCK);
    const RenID hostile = Character("hostile", Vec4(8.9f, 0, 0, 1));
    const RenID friendly = Character("friendly", Vec4(1, 0, 0, 1));
    relations[{ai, hostile}] = kRelationEnemies;
    EXPECT_FALSE(cover.IsAvailableFor(ai));
    RenRecordSetPosition(RenGetRecord(hostile), Vec4(9.1f, 0, 0, 1));
    EXPECT_TRUE(cover.IsAvailableFor(ai));
    (void)friendly;
}

TEST_F(CoverTest, AnAnchorPushedAwayMakesACoverUnavailableUntilTheAnchorIsGone)
{
    const RenID ai = AI("ai", Vec4(0, 0, -5, 1));
    const RenID crate = Box("crate", Vec4(0, 1, 1.5f, 1), Vec4(1, 1, 0.5f));
    CoverPointComp& cover = Cover("cover", Vec4(0, 0, 0, 1), COVER_POINT_LEFT, true);
    ASSERT_TRUE(cover.IsAnchored());
    EXPECT_EQ(cover.anchor, crate);
    EXPECT_EQ(cover.wallRen, crate);
    EXPECT_TRUE(cover.IsAvailableFor(ai));
    RenRecordSetPosition(RenGetRecord(crate), Vec4(0, 1, 1.59f, 1));  // within 0.1
    EXPECT_TRUE(cover.IsAvailableFor(ai));
    RenRecordSetPosition(RenGetRecord(crate), Vec4(0.2f, 1, 1.5f, 1));
    EXPECT_FALSE(cover.IsAvailableFor(ai));
    RenDestroy(crate);
    EXPECT_TRUE(cover.IsAvailableFor(ai));
    // An anchored cover with nothing to lean on stops being anchored.
    EXPECT_FALSE(Cover("bare", Vec4(50, 0, 0, 1), COVER_POINT_LEFT, true).IsAnchored());
}

// The destructible is given by name, so the pillar has to exist before the cover is made. Its
// progress is read when the covers think, hence a ThinkAll() after each change. At 5.0 the cover
// still stands, at 5.5 it is disabled, and setting progress back to 0 doesn't revive it.
TEST_F(CoverTest, ADisabledNodeOrADestroyedDestructibleTakesTheCoverAway)
{
    const RenID ai = AI("ai", Vec4(0, 0, -5, 1));
    const RenID pillar = MakeAt("pillar", Vec4(0, 0, 2, 1));
    dmm.objects[pillar].progress = 0.0f;
    CoverPointComp& cover = Cover("cover", Vec4(0, 0, 0, 1), COVER_POINT_DUCK, false, "pillar");
    EXPECT_EQ(cover.destructible, pillar);
    covers.ThinkAll();
    EXPECT_TRUE(cover.IsAvailableFor(ai));
    dmm.objects[pillar].progress = 5.0f;
    covers.ThinkAll();
    EXPECT_TRUE(cover.IsEnabled());
    dmm.objects[pillar].progress = 5.5f;
    covers.ThinkAll();
    EXPECT_FALSE(cover.IsEnabled());
    EXPECT_FALSE(cover.IsAvailableFor(ai));
    dmm.objects[pillar].progress = 0.0f;  // for good
    covers.ThinkAll();
    EXPECT_FALSE(cover.IsEnabled());
}

TEST_F(CoverTest, ClearSightNowIsBlockedByAWallAndCachedForASecondPerTarget)
{
    const RenID ai = AI("ai", Vec4(0, 0, -1, 1));
    const RenID seen = MakeAt("seen", Vec4(10, 1, 10, 1));
    const RenID hidden = MakeAt("hidden", Vec4(0, 1, 10, 1));
    // The wall covers x from -1 to 1 at z 5. The line from the cover to the hidden target runs
    // straight through it; the line to the seen target passes z 5 at about x 5, well clear.
    Box("wall", Vec4(0, 1, 5, 1), Vec4(1, 3, 0.2f));
    CoverPointComp& cover = Cover("cover", Vec4(0, 0, 0, 1), COVER_POINT_DUCK);
    const Vec4 none;
    EXPECT_TRUE(cover.HasClearSightNow(ai, seen, none, none, COVER_POINT_DUCK));
    EXPECT_FALSE(cover.HasClearSightNow(ai, hidden, none, none, COVER_POINT_DUCK));
    // The wall goes, but the answer for the hidden target holds for a second.
    RenRecordSetPosition(RenGetRecord(seen), Vec4(0, 1, 10, 1));
    EXPECT_FALSE(cover.HasClearSightNow(ai, hidden, none, none, COVER_POINT_DUCK));
    // This evaluation works with deferred rays, so it is pending even though the immediate test
    // has already answered for the same target.
    EXPECT_EQ(cover.EvaluateFor(ai, seen, none, none, COVER_POINT_DUCK, false, false), kCoverSightPending);
}

// The reservation is what tells a stored answer from a fresh one: a real search now finds the
// cover taken and returns none, while the stored result still names it.
TEST_F(CoverTest, TheSameQueryTwiceInAFrameIsAnsweredFromTheStoredResult)
{
    const RenID ai = AI("ai", Vec4(0, 0, -1, 1));
    const RenID other = AI("other", Vec4(20, 0, 0, 1));
    const RenID target = MakeAt("target", Vec4(0, 0, 10, 1));
    CoverPointComp& cover = Cover("cover", Vec4(0, 0, 0, 1), COVER_POINT_DUCK);
    int status = -1;
    ASSERT_EQ(Settle(CoverQuery(ai, target), &status), cover.owner);
    // Settle() searches without the store, so this is the call that puts the result there for the
    // repeat below.
    EXPECT_EQ(covers.FindBestCoverCached(CoverQuery(ai, target), 0, &status), cover.owner);
    cover.SetReservedBy(other);
    EXPECT_EQ(covers.FindBestCoverCached(CoverQuery(ai, target), 0, &status), cover.owner);  // stored
    EXPECT_EQ(status, 1);
    CoverQuery wider(ai, target);
    wider.maximumDistance = 50.0f;  // another query searches
    EXPECT_EQ(covers.FindBestCoverCached(wider, 0, &status), kNoRen);
    Frame();
    EXPECT_EQ(covers.FindBestCoverCached(CoverQuery(ai, target), 0, &status), kNoRen);  // a new frame searches anew
    covers.ResetQueryCache();
}

TEST_F(CoverTest, AMoverSentToCoverWalksToWhereItStandsAtTheWall)
{
    MobilityManager mobility;
    // The manager is local to the test, so its components must be destroyed and the global cleared
    // before the test returns.
    gpMobilityManager = &mobility;
    const RenID mover = AI("mover", Vec4(0, 0, -10, 1));
    gpCharacterManager->CreateCharacterComp(mover);
    mobility.CreateMobilityComp(mover);
    mobility.InitMobilityComp(mover);
    // The near face is at 1.5 - 0.5 = 1.0, and the expected standing place is measured back from
    // there: 1.0 - 0.49 = 0.51.
    Box("wall", Vec4(0, 1, 1.5f, 1), Vec4(2, 1, 0.5f));
    const CoverPointComp& cover = Cover("cover", Vec4(0, 0, 0, 1), COVER_POINT_LEFT);
    Vec4 expected;
    cover.GetCoverPosition(expected, mover, false);
    EXPECT_NEAR(expected.z, 1.0f - 0.49f, 1e-4f);  // the wall less the default radius and 0.01
    MobilityComp& comp = *mobility.GetMobilityComp(mover);
    EXPECT_TRUE(comp.RequestMoveToCover(cover.owner, 0, MobilityRequestParams{}));
    EXPECT_EQ(comp.GetRequest().kind, MobilityRequestKind::kMoveToCover);
    // The cast is unchecked and relies on the move-to-cover slot holding a path-following
    // behaviour. A null pointer stays null through it, so the assertion after it still catches an
    // empty slot.
    const auto* behaviour = static_cast<const SteeringBehaviorFollowPath*>(comp.GetMoveBehaviour(kSlotMoveToCover));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_NEAR(behaviour->goalPosition.z, expected.z, 1e-4f);
    mobility.DestroyAllComps();
    gpMobilityManager = nullptr;
}

} // namespace

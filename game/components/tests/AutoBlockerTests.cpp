// The player's automatic deflection of bolts: which bolts get a record,
// which block the records choose, and how an arriving bolt is resolved by
// the fatigue meter.

#include "game/locomotion/tests/MoveSetTestSupport.h"

#include "game/components/tests/GameManagersRig.h"
#include "game/player/tests/SkinnedRenRig.h"
#include "game/player/AutoBlocker.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Morvek;

namespace {

std::vector<AutoBlockerBolt>* gBolts = nullptr;
bool gChorePlaying = false;

class AutoBlockerTest : public MoveSetTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        rig.Start();
        CollisionSystem::SetWorld(rig.world);
        Open({{"main", {"Idle", {{"Idle"}}}}});
        gBolts = &bolts;
        gChorePlaying = false;
        ResetAutoBlockerServices();
        AutoBlockerServices& s = GetAutoBlockerServices();
        s.gatherBolts = [](const VintraMath::Vec4&, float, AutoBlockerBolt* out, int max) {
            const int n = std::min(int(gBolts->size()), max);
            std::copy(gBolts->begin(), gBolts->begin() + n, out);
            return n;
        };
        s.hasChoreManager = [](RenID) { return true; };
        s.isChorePlaying = [](RenID, uint32_t) { return gChorePlaying; };
        // Front: length 1.0, first event 0.4, 0.2 after its end; all round: 0.8 and 0.2.
        s.blockTiming = [](RenID, uint32_t, uint32_t block, RangedBlockTiming& out) {
            out = block == NameCrc("BlockRangedAll") ? RangedBlockTiming{0.8f, 0.1f, 0.2f} : RangedBlockTiming{1.0f, 0.4f, 0.2f};
            return true;
        };
        player = RenCreate("hero", 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(player);
        Character(player, "main");
        WriteSignal(manager.GetMoveSetStateMachine(player)->Layer(0).outSignals, kOut_CanBlockProjectile, true);
        blocker.Init(player);
        blocker.thresholdBase = 1.0f;
        blocker.gain = 0.4f;
        blocker.cap = 1.2f;
    }
    void TearDown() override
    {
        CollisionSystem::ResetDeferredQueries();
        CollisionSystem::SetWorld(nullptr);
        ResetAutoBlockerServices();
        gBolts = nullptr;
        rig.Stop();
        Fixture::TearDown();
    }
    // A pulse bolt at the distance from the player, turned by the angle
    // (degrees) about the vertical, flying at it at 10 units a second.
    static AutoBlockerBolt Bolt(RenID ren, float distance, float degrees, RenID shooter = 999)
    {
        const float a = degrees * 0.017453292f;
        AutoBlockerBolt b;
        b.ren = ren;
        b.position = VintraMath::Vec4(distance * std::sin(a), 0, distance * std::cos(a), 1);
        b.direction = VintraMath::Vec4(-std::sin(a), 0, -std::cos(a), 0);
        b.speed = 10.0f;
        b.shooter = shooter;
        b.kind = kProjectileTypePulse;
        b.blockable = true;
        b.active = true;
        return b;
    }
    // A frame of the blocker, then the collision system answers its queries.
    void Frame(float dt = 0.02f)
    {
        blocker.Update(dt);
        CollisionSystem::ProcessDeferredQueries();
    }
    bool In(int signal) { return TestSignal(manager.GetMoveSetStateMachine(player)->Layer(0).inSignals, signal); }

    GameTest::GameManagersRig rig;
    std::vector<AutoBlockerBolt> bolts;
    AutoBlocker blocker;
    RenID player = 0;
};

TEST_F(AutoBlockerTest, AFrameTooShortChangesNothing)
{
    blocker.meter = 0.5f;
    blocker.decay = 1.0f;
    bolts = {Bolt(10, 9.0f, 0)};
    blocker.Update(0.00005f);
    EXPECT_EQ(blocker.meter, 0.5f);
    EXPECT_FALSE(blocker.initialised);
    EXPECT_EQ(blocker.obstructionCount, 0);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(blocker.meter, 0.4f);
    EXPECT_TRUE(blocker.initialised);
    EXPECT_EQ(blocker.optionCount, 2);
    EXPECT_FLOAT_EQ(blocker.maxDeflectTime, 0.8f);
}

TEST_F(AutoBlockerTest, OnlyBoltsOnTheirWayInGetARecordAndNotTwoPassesRunning)
{
    bolts = {Bolt(10, 0.5f, 0), Bolt(11, 9.0f, 0), Bolt(12, 9.0f, 0, player)};
    AutoBlockerBolt wide = Bolt(13, 9.0f, 0);
    wide.position.x = 2.0f;   // passes beside the player
    bolts.push_back(wide);
    Frame();   // the path of the approaching bolt is asked about first
    EXPECT_EQ(blocker.projectileCount, 0);
    ASSERT_EQ(blocker.obstructionCount, 1);
    Frame();
    ASSERT_EQ(blocker.projectileCount, 1);
    EXPECT_EQ(blocker.projectiles[0].bolt.ren, 11u);
    EXPECT_NEAR(blocker.projectiles[0].entryTime, (9.0f - 0.7f) / 10.0f, 1e-4f);
    EXPECT_NEAR(blocker.projectiles[0].innerTime, (9.0f - 0.4f) / 10.0f, 1e-4f);
    Frame();   // in the last pass's list: left out of this one
    EXPECT_EQ(blocker.projectileCount, 0);
    Frame();
    EXPECT_EQ(blocker.projectileCount, 1);
    EXPECT_FALSE(In(kIn_RangedBlock));   // too far off to start a block yet
}

TEST_F(AutoBlockerTest, BoltsMoreThanTenDegreesApartTakeTheAllRoundBlock)
{
    struct Case {
        float second;   // the second bolt's angle
        int signal;
    } const cases[] = {{5.0f, kIn_RangedBlockDirection}, {30.0f, kIn_RangedBlockAll}};
    for (const Case& c : cases) {
        bolts = {Bolt(20, 3.2f, 0), Bolt(21, 3.2f, c.second)};
        blocker.Init(player);
        blocker.thresholdBase = 1.0f;
        for (int signal : {kIn_RangedBlock, kIn_RangedBlockDirection, kIn_RangedBlockAll})
            events.GetEventComp(player)->SetEvent(signal, false, EventComp::kHeld);
        Frame();
        Frame();
        EXPECT_TRUE(In(kIn_RangedBlock)) << c.second;
        EXPECT_TRUE(In(c.signal)) << c.second;
        EXPECT_FALSE(In(c.signal == kIn_RangedBlockAll ? kIn_RangedBlockDirection : kIn_RangedBlockAll)) << c.second;
        EXPECT_EQ(blocker.projectileCount, 2) << c.second;
        CollisionSystem::ResetDeferredQueries();
    }
}

TEST_F(AutoBlockerTest, AtTheThresholdOnlyABoltArrivingDuringARangedBlockIsBlocked)
{
    blocker.meter = 1.0f;   // at the threshold
    bolts = {Bolt(30, 3.2f, 0)};
    Frame();
    Frame();
    EXPECT_EQ(blocker.obstructionCount, 0);   // no selection pass at all
    GetQuorvaneServices().random = [] { return 0.5f; };
    VintraMath::Vec4 point(9, 9, 9, 1);
    const AutoBlockerBolt arriving = Bolt(30, 1.0f, 0);
    EXPECT_EQ(blocker.ResolveBlock(&arriving, point), AutoBlocker::kNotBlocked);
    EXPECT_EQ(point.x, 9.0f);
    gChorePlaying = true;
    EXPECT_EQ(blocker.ResolveBlock(&arriving, point), AutoBlocker::kBlocked);
    EXPECT_FLOAT_EQ(blocker.meter, 1.2f);   // raised to its cap
    EXPECT_NEAR(point.z, 0.7f, 1e-5f);        // where the bolt meets the outer sphere
    blocker.sendBackChance = 0.6f;
    EXPECT_EQ(blocker.ResolveBlock(&arriving, point), AutoBlocker::kSentBack);
    EXPECT_EQ(blocker.ResolveBlock(nullptr, point), AutoBlocker::kNotBlocked);
}

TEST_F(AutoBlockerTest, ThePlayersOwnBoltsAreNeverThreats)
{
    const AutoBlockerBolt own = Bolt(40, 1.0f, 0, player);
    const AutoBlockerBolt theirs = Bolt(41, 1.0f, 0);
    Frame(0.1f);
    EXPECT_FALSE(blocker.IsThreat(&own));
    EXPECT_FALSE(blocker.CanBlockProjectile(own));
    EXPECT_TRUE(blocker.IsThreat(&theirs));
    EXPECT_TRUE(blocker.CanBlockProjectile(theirs));
    AutoBlockerBolt beside = theirs;
    beside.position.x = 1.0f;
    EXPECT_FALSE(blocker.CanBlockProjectile(beside));
    AutoBlockerBolt unblockable = theirs;
    unblockable.blockable = false;
    EXPECT_FALSE(blocker.IsThreat(&unblockable));
}


// The running game's pose slot: the reach base stands on the player's right
// hand (bone 4) in its current pose, turned and placed with the player.
TEST_F(AutoBlockerTest, TheReachBaseStandsOnTheHandOfThePlayersPose)
{
    PlayerTest::SkinnedRenRig skin;
    const RenID hero = skin.Make("skinned hero", VintraMath::Vec4(2, 0, 3, 1), 90.0f);
    ASSERT_NE(AnimationManager::GetChoreManager(hero), nullptr);
    Character(hero, "main");
    AutoBlockerServices& s = GetAutoBlockerServices();
    s.boneModelTransform = nullptr;
    BindAutoBlockerServices();
    ASSERT_NE(s.boneModelTransform, nullptr);
    VintraMath::TQPair hand;
    ASSERT_TRUE(s.boneModelTransform(hero, 4, hand));
    VintraMath::TQPair root, outside;
    ASSERT_TRUE(s.boneModelTransform(hero, 0, root));
    ASSERT_TRUE(s.boneModelTransform(hero, 99, outside));   // outside the skeleton: the root
    EXPECT_EQ(outside.t.x, root.t.x);
    EXPECT_EQ(outside.t.y, root.t.y);
    EXPECT_FALSE(s.boneModelTransform(player, 4, hand));    // a player without a pose

    AutoBlocker onHand;
    onHand.Init(hero);
    onHand.Update(0.02f);
    ASSERT_TRUE(onHand.initialised);
    // The hand's model place, turned a quarter about +y and moved to (2, 0, 3).
    const VintraMath::Mat44& w = RenGetMatrix(hero)->matrix;   // rows: the axes, then the place
    VintraMath::Vec4 expected;
    for (int i = 0; i < 3; ++i)
        (&expected.x)[i] = hand.t.x * w.m[0][i] + hand.t.y * w.m[1][i] + hand.t.z * w.m[2][i] + w.m[3][i];
    EXPECT_NEAR(onHand.reachBase.t.x, expected.x, 1e-4f);
    EXPECT_NEAR(onHand.reachBase.t.y, expected.y, 1e-4f);
    EXPECT_NEAR(onHand.reachBase.t.z, expected.z, 1e-4f);
    EXPECT_GT(std::fabs(hand.t.x) + std::fabs(hand.t.y), 0.5f);   // the hand stands away from the root
}

} // namespace

// The census of the enemies round the player: the selected melee attacker,
// the taunter rings by angle, the preferred shooters by distance band, the
// refresh and the navigation graph it needs, and the payoff check of a hit.
#include "game/player/tests/PlayerTargetingTestFixture.h"

#include "game/locomotion/NavManager.h"
#include "game/components/VoiceManager.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <deque>

namespace PlayerDravnTesting {

namespace {

// Attribute keys, given as hashes. The first two are written for each enemy the fixture makes and
// decide whether and from how far it takes part in taunting; the other two are set on the target
// of the payoff test.
constexpr uint32_t kTaunts = 0x788B6749, kTauntRange = 0x877A0ED2;
constexpr uint32_t kMayGetPayoff = 0xF0D240EC, kPayoffRadius = 0x0E91F686;

// Hears the voice lines a payoff plays instead of playing them.
struct HeardVoiceLines : Morvek::VoiceManager {
    // Returns true as if the line had been played and records who spoke, in order. The event
    // number is not kept, so the tests can tell the speakers but not the lines.
    bool PlayVoiceEvent(RenID ren, int) override
    {
        speakers.push_back(ren);
        return true;
    }
    std::vector<RenID> speakers;
};

} // namespace

class NearbyEnemiesTest : public PlayerTargetingTest {
protected:
    // Puts a navigation graph with a single point under the player, because the census gives empty
    // lists when the player is not on the graph. The manager is published only once the graph has
    // been built.
    void SetUp() override
    {
        PlayerTargetingTest::SetUp();
        // A fatal failure in the base set-up returns from that function only, so it has to be
        // checked here before anything is built on top of it.
        if (HasFatalFailure())
            return;
        nav = std::make_unique<NavManager>();
        nav->Start();
        NavPointDef& marker = markers.emplace_back();
        marker = NavPointDef{};
        // The point lies at the origin with radius 3. The player starts inside it, and a test
        // leaves the graph by moving the player far enough away.
        marker.mfRadius = 3.0f;
        marker.mfHeight = 2.0f;
        ASSERT_NE(nav->AddNavComp(kNoRen, NameCrc("underfoot"), 0, Vec4(0, 0, 0, 1), &marker, 0), nullptr);
        nav->InitPostWorldLoad();
        gpNavManager = nav.get();
    }
    // The global pointer is cleared before the manager is destroyed, so it never refers to a dead
    // object. The base fixture, which owns the player, goes last.
    void TearDown() override
    {
        gpNavManager = nullptr;
        nav.reset();
        PlayerTargetingTest::TearDown();
    }
    // An AI whose perception targets the player, at a distance and an angle
    // (degrees from the player's facing, +z).
    RenID Enemy(const char* name, float distance, float degrees, bool melee, bool shooter, float tauntRange = 50.0f)
    {
        // Angle 0 lies on +z and positive angles turn towards +x. For example, distance 5 at -90
        // degrees gives (-5, 0, 0), up to rounding.
        const float a = degrees * kPi / 180.0f;
        const RenID id = Candidate(name, Vec4(distance * std::sin(a), 0, distance * std::cos(a), 1), true);
        AIComp* ai = ais.GetAIComp(id);
        // The census takes only AIs that target the player. A test that wants an enemy left out
        // for this reason sets the target back to 0.
        ai->target = player->Owner();
        AIComp::WeaponSet& weapons = ai->weapons;
        // The weapon set is emptied first, so the enemy has exactly the entries asked for: one for
        // melee, one for shooting, both or neither.
        weapons.entryCount = 0;
        if (melee)
            weapons.entries[weapons.entryCount++] = {1, 0, false, true};
        if (shooter) {
            weapons.entries[weapons.entryCount++] = {2, 0, true, true};
            // A shooter is given sight of its target as well as a weapon, stamped with the current
            // game time.
            ai->perception.SetTargetVisible(true, gEngineGameTime);
        }
        RenAttribSetBoolean(id, kTaunts, melee);
        RenAttribSetFloat(id, kTauntRange, tauntRange);
        return id;
    }
    // The list is rebuilt only after a quarter of a second of game time. Stepping the clock by 0.3
    // makes sure that the update really runs and does not return with the previous result.
    void Census()
    {
        gEngineGameTime += 0.3f;
        player->UpdateNearbyEnemies();
    }

    std::unique_ptr<NavManager> nav;
    // AddNavComp is given the address of its marker. A deque keeps the addresses of its elements
    // when more are added at the end, which a vector would not.
    std::deque<NavPointDef> markers;
};

TEST_F(NearbyEnemiesTest, WithoutEnemiesEveryListIsEmptyAndEveryGapIs180)
{
    // Three enemies, each near, armed for both roles and within taunt range, and each unfit for
    // one reason alone: it targets nobody, it is on the player's side, or it has no health left.
    ais.GetAIComp(Enemy("elsewhere", 6.0f, 10.0f, true, true))->target = 0;   // aims at nobody
    const RenID friendly = Enemy("friendly", 5.0f, 0.0f, true, true);
    social.GetSocialComp(friendly)->SetFaction(NameCrc("hero"));             // the player's own side
    const RenID dead = Enemy("dead", 4.0f, 0.0f, true, true);
    gpGameManager->FindGameComp(dead)->SetHealth(0.0f);
    Census();
    EXPECT_EQ(player->mClosestTaunter.size(), 0u);
    EXPECT_EQ(player->mNearTaunters.size(), 0u);
    EXPECT_EQ(player->mFarTaunters.size(), 0u);
    EXPECT_EQ(player->mPreferredShooters.size(), 0u);
    // Handles that are in no ring, the player's own among them, get 180 degrees on both sides, the
    // value for an enemy with no neighbour to keep clear of.
    for (RenID ren : {friendly, dead, player->Owner()}) {
        float before = 0, after = 0;
        player->GetDegFromOtherTaunters(ren, before, after);
        EXPECT_FLOAT_EQ(before, 180.0f);
        EXPECT_FLOAT_EQ(after, 180.0f);
    }
}

TEST_F(NearbyEnemiesTest, NineMeleeEnemiesFillTheClosestSlotThreeNearAndFiveFar)
{
    std::vector<RenID> enemies;
    // The distances rise from 2 to 11 in the order of creation while the angles are shuffled. The
    // choice of ring therefore shows the order by distance, and the order within a ring cannot
    // come from creation or distance by accident.
    const float angles[10] = {0, 200, 100, 300, 40, 250, 150, 330, 20, 90};
    for (int i = 0; i < 10; ++i)
        enemies.push_back(Enemy(("m" + std::to_string(i)).c_str(), 2.0f + float(i), angles[i], true, false));
    // By distance, the enemy at 2 gets the closest slot, those at 3 to 5 the near ring, those at 6
    // to 10 the far ring, and the one at 11 finds no place.
    Census();
    ASSERT_EQ(player->mClosestTaunter.size(), 1u);
    EXPECT_EQ(player->mClosestTaunter[0].ren, enemies[0]);
    ASSERT_EQ(player->mNearTaunters.size(), 3u);
    ASSERT_EQ(player->mFarTaunters.size(), 5u);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(player->IsNearTaunter(enemies[size_t(i)])) << i;
    for (int i = 4; i <= 8; ++i)
        EXPECT_TRUE(player->IsFarTaunter(enemies[size_t(i)])) << i;
    EXPECT_FALSE(player->IsNearTaunter(enemies[9]) || player->IsFarTaunter(enemies[9])) << "the tenth is in no list";
    for (uint32_t i = 1; i < player->mFarTaunters.size(); ++i)
        EXPECT_LT(player->mFarTaunters[i - 1].angle, player->mFarTaunters[i].angle) << "the ring is sorted by angle";
    // Only the closest may start its taunt-limited attacks; an enemy that
    // takes no part in taunting always may.
    EXPECT_TRUE(player->IsSelectedMeleeAttacker(enemies[0]));
    EXPECT_FALSE(player->IsSelectedMeleeAttacker(enemies[1]));
    RenAttribSetBoolean(enemies[1], kTaunts, false);
    EXPECT_TRUE(player->IsSelectedMeleeAttacker(enemies[1]));
    // AIs destroyed while in the rings are answered for by handle only.
    RenDestroy(enemies[2]);
    // No census has run since the Ren was destroyed, so the ring still holds its handle. The
    // question must be answered without looking the Ren up.
    EXPECT_TRUE(player->IsNearTaunter(enemies[2]));
    Census();
    EXPECT_FALSE(player->IsNearTaunter(enemies[2]));
}

// An enemy thrown out of control or in a hit reaction takes no part in the
// census, neither as a taunter nor as a shooter, until it has recovered.
TEST_F(NearbyEnemiesTest, AnEnemyOutOfControlOrInAHitReactionIsLeftOut)
{
    // Armed for both roles, so that a single enemy shows up in the taunter and the shooter lists
    // and its absence can be checked in both.
    const RenID enemy = Enemy("reeling", 3.0f, 0.0f, true, true);
    const struct {
        const char* what;
        int signal;
    } cases[] = {
        {"out of control", kOut_OutOfControl},
        {"driven by a behaviour", kOut_DoingVurizize},
        {"simulated", kOut_DynamicSimulation},
        {"flinching", kOut_DamageType_Flinch},
        {"light hit", kOut_DamageType_Light},
        {"electrocuted", kOut_DamageType_Electric},
        {"dying", kOut_DeadHitReaction},
        {"knocked down on the ground", kOut_Ground_HitReact_Knockdown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetOut(enemy, c.signal, true);
        Census();
        EXPECT_EQ(player->mClosestTaunter.size(), 0u);
        EXPECT_EQ(player->mPreferredShooters.size(), 0u);
        // The signal is lowered again before the next case. This also shows that an enemy comes
        // back at the following census and is not struck off for good.
        SetOut(enemy, c.signal, false);
        Census();
        ASSERT_EQ(player->mClosestTaunter.size(), 1u) << "back once recovered";
        EXPECT_EQ(player->mClosestTaunter[0].ren, enemy);
        EXPECT_EQ(player->mPreferredShooters.size(), 1u);
    }
    // The counter-example: a signal that is neither loss of control nor a hit reaction must not
    // remove the enemy.
    SetOut(enemy, kOut_Blocking, true);
    Census();
    EXPECT_EQ(player->mClosestTaunter.size(), 1u) << "another state leaves it in";
}

TEST_F(NearbyEnemiesTest, GapsRunRoundTheRingAcrossZero)
{
    // The ring is filled by hand, with handles that belong to no Ren, since the gaps are worked
    // out from the stored angles alone. Entries go in by rising angle, the order the census itself
    // produces.
    PlayerDravn::EnemyTargetingSelfData a, b;
    a.ren = 11, a.angle = 10.0f;
    b.ren = 12, b.angle = 350.0f;
    player->mFarTaunters.push_back(a);
    player->mFarTaunters.push_back(b);
    struct Row {
        RenID ren;
        // For 11 at 10 degrees the gap before is 350 - 10 = 340 and the gap after is 10 - 350 +
        // 360 = 20, across zero. For 12 the two change places. With two enemies in the ring the
        // gaps of each add up to 360.
        float before, after;
    } const rows[] = {{11, 340.0f, 20.0f}, {12, 20.0f, 340.0f}};
    for (const Row& row : rows) {
        float before = 0, after = 0;
        player->GetDegFromOtherTaunters(row.ren, before, after);
        EXPECT_NEAR(before, row.before, 1e-3f) << row.ren;
        EXPECT_NEAR(after, row.after, 1e-3f) << row.ren;
    }
    // The angle of an enemy is measured round the player from its facing.
    const RenID right = Enemy("right", 5.0f, -90.0f, true, false);
    PlayerDravn::EnemyTargetingSelfData e;
    PlayerDravn::MakeEnemyTargetingSelfData(e, right, Vec4(0, 0, 0, 1), Vec4(0, 0, 1, 0));
    // Either sense of rotation is accepted for an enemy at the player's side. What must hold is a
    // right angle from the facing, expressed in the range from 0 up to but not including 360.
    EXPECT_TRUE(std::fabs(e.angle - 90.0f) < 1e-3f || std::fabs(e.angle - 270.0f) < 1e-3f) << e.angle;
    EXPECT_GE(e.angle, 0.0f);
    EXPECT_LT(e.angle, 360.0f);
}

TEST_F(NearbyEnemiesTest, ShootersAreChosenByDistanceBandAndATauntRangeMustExceedTheDistance)
{
    // Three of these lie below 12 (5, 8, 10), two from 12 to 24 (15, 20) and four beyond (25, 30,
    // 35, 38). The nearer bands fill five of the eight places, so three are left for the four
    // farthest and one shooter has to go.
    const float distances[9] = {30, 5, 20, 35, 8, 15, 38, 10, 25};
    std::vector<RenID> shooters;
    for (int i = 0; i < 7; ++i)
        shooters.push_back(Enemy(("s" + std::to_string(i)).c_str(), distances[i], float(i) * 40.0f, false, true));
    Census();
    EXPECT_EQ(player->mPreferredShooters.size(), 7u);
    // The handle belongs to no enemy at all. While the list has not outgrown seven, no shooter
    // needs holding back and the question is answered with yes for anyone.
    EXPECT_TRUE(player->IsPreferredShooter(12345)) << "with seven or fewer every enemy may shoot";
    for (int i = 7; i < 9; ++i)
        shooters.push_back(Enemy(("s" + std::to_string(i)).c_str(), distances[i], float(i) * 40.0f, false, true));
    Census();
    ASSERT_EQ(player->mPreferredShooters.size(), 8u);
    int leftOut = 0;
    for (int i = 0; i < 9; ++i) {
        const bool preferred = player->IsPreferredShooter(shooters[size_t(i)]);
        // Which of the four far shooters is dropped is left open. The test pins down only that
        // nobody from a nearer band loses a place to them.
        if (distances[i] < 24.0f) {
            EXPECT_TRUE(preferred) << distances[i] << " lies in a nearer band";
        }
        leftOut += preferred ? 0 : 1;
    }
    EXPECT_EQ(leftOut, 1) << "one of the farthest band is left out";
    // The bands in order: below 12, 12 to 24, 24 to 48.
    float lastBand = 0;
    for (RenID ren : player->mPreferredShooters) {
        // The player stands at the origin, so the squared length of the position is the squared
        // distance; 144 and 576 are 12 and 24 squared.
        const Vec4* p = RenGetPosition(ren);
        const float d2 = p->x * p->x + p->z * p->z;
        const float band = d2 < 144 ? 0 : d2 < 576 ? 1 : 2;
        EXPECT_GE(band, lastBand);
        lastBand = band;
    }
    // A taunt range equal to the distance is not enough.
    const RenID edge = Enemy("edge", 5.0f, 0.0f, true, false, 5.0f);
    // The edge case is at 5 and this one at 6. If a range equal to the distance were enough, the
    // nearer one would take the closest slot, so finding the farther one there proves the strict
    // comparison.
    const RenID inside = Enemy("inside", 6.0f, 0.0f, true, false, 6.01f);
    Census();
    EXPECT_NE(player->mClosestTaunter.size() ? player->mClosestTaunter[0].ren : 0, edge);
    EXPECT_EQ(player->mClosestTaunter.size() ? player->mClosestTaunter[0].ren : 0, inside);
}

TEST_F(NearbyEnemiesTest, TheCensusRunsFourTimesASecondAndNotOffTheGraph)
{
    const RenID enemy = Enemy("m", 4.0f, 0.0f, true, false);
    Census();
    ASSERT_EQ(player->mClosestTaunter.size(), 1u);
    RenDestroy(enemy);
    // 0.2 seconds after the last census the old list still stands, destroyed enemy and all. The
    // next step of 0.06 brings the total to 0.26, past the quarter second, and the list is
    // rebuilt.
    gEngineGameTime += 0.2f;
    player->UpdateNearbyEnemies();
    EXPECT_EQ(player->mClosestTaunter.size(), 1u) << "within the quarter second the last census stands";
    gEngineGameTime += 0.06f;
    player->UpdateNearbyEnemies();
    EXPECT_EQ(player->mClosestTaunter.size(), 0u);
    // Off the graph every list stays empty.
    Enemy("again", 4.0f, 0.0f, true, true);
    // Far outside the 3 unit radius of the only navigation point. The new enemy would otherwise
    // qualify for both lists, so their being empty comes from the player having left the graph.
    RenRecordSetPosition(RenGetRecord(player->Owner()), Vec4(30, 0, 30, 1));
    Census();
    EXPECT_EQ(player->mClosestTaunter.size(), 0u);
    EXPECT_EQ(player->mPreferredShooters.size(), 0u);
}

TEST_F(NearbyEnemiesTest, APayoffNeedsNoOtherLivingCharacterNearTheTarget)
{
    MakeCameras();
    player->SetPlayerIndex(0);   // only the first player asks for payoff shots
    ASSERT_EQ(gpPlayerManager->GetPlayerRen(0), player->Owner());
    const RenID hit = Enemy("hit", 4.0f, 0.0f, true, false);
    RenAttribSetBoolean(hit, kMayGetPayoff, true);
    RenAttribSetFloat(hit, kPayoffRadius, 6.0f);
    // At 3 units and 90 degrees this character stands at (3, 0, 0), and the target at (0, 0, 4).
    // They are 5 apart, inside the target's radius of 6.
    const RenID other = Enemy("other", 3.0f, 90.0f, true, false);
    // It is no threat to the player any more and still blocks the payoff: the check is about
    // living characters nearby, not about enemies in the census.
    ais.GetAIComp(other)->target = 0;
    HeardVoiceLines voices;
    // The fake is a local object, so the previous manager is kept and put back at the end of the
    // test.
    Morvek::VoiceManager* const previousVoices = Morvek::gpVoiceManager;
    Morvek::gpVoiceManager = &voices;
    player->TryStartPayoffCamera(hit, 1);
    EXPECT_EQ(controller->autoPayoffRequests, 0) << "another living character within the target's radius";
    EXPECT_TRUE(voices.speakers.empty()) << "a refused payoff says nothing";
    // Now about 25.6 units from the target, well outside the radius, so the same call goes
    // through.
    RenRecordSetPosition(RenGetRecord(other), Vec4(20, 0, 20, 1));
    player->TryStartPayoffCamera(hit, 1);
    EXPECT_EQ(controller->autoPayoffRequests, 1);
    EXPECT_EQ(voices.speakers, std::vector<RenID>{hit}) << "the struck target speaks its payoff line";
    RenAttribSetBoolean(hit, kMayGetPayoff, false);
    player->TryStartPayoffCamera(hit, 1);
    EXPECT_EQ(controller->autoPayoffRequests, 1) << "the target does not take automatic payoffs";
    EXPECT_EQ(voices.speakers.size(), 1u);
    controller->GetEventCameraState().skipAutomaticPreconditions = true;
    // The bystander is back within the radius and the target still refuses payoffs, so either
    // condition alone would stop the shot. Only the skip flag lets it through.
    RenRecordSetPosition(RenGetRecord(other), Vec4(3, 0, 0, 1));
    player->TryStartPayoffCamera(hit, 1);
    EXPECT_EQ(controller->autoPayoffRequests, 2) << "the checks are skipped";
    EXPECT_EQ(voices.speakers, (std::vector<RenID>{hit, hit})) << "and the line is played";
    // Skipping the preconditions does not cover a missing target: handle 0 is turned away while
    // the flag is still set.
    player->TryStartPayoffCamera(0, 1);
    EXPECT_EQ(controller->autoPayoffRequests, 2) << "no target";
    EXPECT_EQ(voices.speakers.size(), 2u);
    Morvek::gpVoiceManager = previousVoices;
}

} // namespace PlayerDravnTesting

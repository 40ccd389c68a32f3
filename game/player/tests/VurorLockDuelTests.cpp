// The vazid-lock duel between two characters of the player's test world: who
// may answer a window, where the powers meet, who wins, and how a lock ends
// for both sides.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/MessageComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/MiniGames.h"
#include "game/player/PlayerMessages.h"
#include "game/powers/AbilityExecution.h"
#include "engine/world/ActorSpawn.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/VurorLockSchema.h"

#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <string>
#include <vector>

namespace {

using namespace PlayerDravnTesting;

// SetUp serves the two generated files under these paths. kDuellistActorXml spells the set's path
// out again, so a change to kSetPath has to be made there too.
constexpr char kSetPath[] = "Plenk/runtime/vurorlocks/duel.vurorlock.xml";
constexpr char kGroupPath[] = "Plenk/Abilities/duel.abilityGroup.xml";
// Duellist writes these three attributes directly, while FromData gets them from the actor data.
// The last test reads them back by the same keys to show that both ways end in the same place.
constexpr uint32_t kMinDistance = 0x2C7258AE, kMaxDistance = 0xBC014844, kSetAttrib = 0xCC8A260F;

// A character whose level data lets it lock from 1 to 10 away with the duel
// set (the character group knows the lock's tags by their CRCs only: the
// element names are texts of those CRCs).
constexpr char kDuellistActor[] = "Plenk/Actors/duellist.actor.xml";
// The minimum 1, the maximum 10 and the set path repeat what Duellist writes by hand; the last
// test expects exactly these values after a spawn.
constexpr char kDuellistActorXml[] =
    "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mAttribs><ATTRIB_GROUP_ACTOR_CHARACTER>"
    "<vurorLockMinDistance_b1pah_9>1</vurorLockMinDistance_b1pah_9>"
    "<vurorLockMaxDistance_dfab7cc>10</vurorLockMaxDistance_dfab7cc>"
    "<vurorLockSet_ar5rpbf>Plenk/runtime/vurorlocks/duel.vurorlock.xml</vurorLockSet_ar5rpbf>"
    "</ATTRIB_GROUP_ACTOR_CHARACTER></mAttribs></Actor>\n";

// The abilities the lock's end ran: who used which entry on whom.
struct RanAbility {
    RenID user;
    int entry;
    RenID target;
    bool operator==(const RanAbility&) const = default;
};
// Kept at namespace scope so that the captureless callback installed by SetUp can reach it. SetUp
// empties it, since it outlives each test.
std::vector<RanAbility> gRan;

std::string LockSet(float probability, float cooldown)
{
    return "<DefVurorLockSet><tVurorLocks><VurorLockDef><strName>Push</strName><strChoreName>vurorlock</strChoreName>"
           "<keySendEffect>11</keySendEffect><keyReceiveEffect>12</keyReceiveEffect><keyMeetingEffect>13</keyMeetingEffect>"
           "<fAIMaximumScore>0.6</fAIMaximumScore><fActivationProbability>" +
           std::to_string(probability) + "</fActivationProbability><fCooldownTime>" + std::to_string(cooldown) +
           "</fCooldownTime><keyAbilityGroup>" + std::string(kGroupPath) +
           "</keyAbilityGroup><strWinnerAbilityName>Win</strWinnerAbilityName>"
           "<strLoserAbilityName>Lose</strLoserAbilityName><tMinigame><MiniGameDef><tButtonMatchGame><ButtonMatchMiniGameDef><eButton>PushButton</eButton>"
           "<fTimeOut>-1</fTimeOut></ButtonMatchMiniGameDef></tButtonMatchGame></MiniGameDef></tMinigame>"
           "</VurorLockDef></tVurorLocks></DefVurorLockSet>";
}

// What the duel asked of the effects.
struct EffectRecorder : VurorLockEffects {
    // Handles count up from 1, so a live spark never has the handle 0 that the tests read as no
    // spark.
    uint32_t SpawnSpark(RenID, uint32_t effect, const Vec4&, const Vec4&) override
    {
        calls.push_back("spark " + std::to_string(effect));
        return ++serial;
    }
    // Moves leave no entry, so the recorded list holds only beginnings and ends and can be
    // compared exactly whatever number of updates ran.
    void MoveSpark(uint32_t, const Vec4&, const Vec4&) override {}
    void ReleaseSpark(uint32_t spark) override { calls.push_back("release " + std::to_string(spark)); }
    // Creates a real ren, so the lock holds the id of something that exists rather than an
    // invented number.
    RenID SpawnEffectRen(uint32_t effect) override
    {
        calls.push_back("glow " + std::to_string(effect));
        return RenCreate("glow", 0)->renID;
    }
    void StartEffectRen(RenID) override { calls.push_back("start glow"); }
    bool KillEffectRen(RenID) override
    {
        calls.push_back("kill glow");
        return true;
    }
    void TriggerAt(uint32_t effect, const Vec4&) override { calls.push_back("end " + std::to_string(effect)); }
    std::vector<std::string> calls;
    uint32_t serial = 0;
};

class VurorLockDuelTest : public PlayerDravnTest {
protected:
    void RegisterMoreTypes() override
    {
        RegisterSchemaAbility();   // the ability and actor asset types, which the registry's reset dropped
        RegisterSchemaActor();
        RegisterCharacterAttribSchema();
        RegisterVurorLockSchema();
    }
    void SetUp() override
    {
        const auto ability = [](const char* name) { return std::string("<Ability ver=\"1\"><strName>") + name + "</strName></Ability>"; };
        // The files are listed before the base SetUp runs so that they are present when it does.
        // The two sets differ only in their chance, 1 against 0. Lose stands first in the group,
        // which makes it entry 0 and Win entry 1, the numbers expected in gRan.
        extraFiles = {{kSetPath, LockSet(1.0f, 20.0f)},
                      {kDuellistActor, kDuellistActorXml},
                      {"Plenk/runtime/vurorlocks/never.vurorlock.xml", LockSet(0.0f, 20.0f)},
                      {kGroupPath, "<?xml version=\"1.0\"?>\n<AbilityGroup><mAbilities>" + ability("Lose") + ability("Win") +
                                       "</mAbilities></AbilityGroup>\n"}};
        PlayerDravnTest::SetUp();
        gRan.clear();
        // Notes each ability after it ran; one that ran without data is noted with target 0.
        SetAbilityAfterExecution([](RenID user, AbilityAssetKey key, AbilityData* data) {
            gRan.push_back({user, key.groupIndex, data ? data->target : 0});
        });
        BindVurorLockContest();
        SetVurorLockEffects(&effects);
        // A fixed seed gives each test the same draws, whatever ran before it.
        VintraMath::SetRandomSeed(1);
    }
    // The hooks are global while effects belongs to the fixture, so the pointer to it has to be
    // cleared before the fixture goes. The base fixture is torn down last, once nothing installed
    // here is left.
    void TearDown() override
    {
        SetAbilityAfterExecution(nullptr);
        SetVurorLockEffects(nullptr);
        GetVurorLockContestServices() = {};
        ResetQuorvaneServices();
        PlayerDravnTest::TearDown();
    }
    // A character that can lock from 1 to 10 away, standing on the ground,
    // whose window answers with the set.
    RenID Duellist(RenID id, const char* set = kSetPath)
    {
        RenAttribSetFloat(id, kMinDistance, 1.0f);
        RenAttribSetFloat(id, kMaxDistance, 10.0f);
        RenAttribSetValue(id, kSetAttrib, Def::DT_ASSET, AssetCatalog::AssetNameCrc(set, false));
        SetIn(id, kIn_Supported, true);
        return id;
    }
    // A character spawned from the duellist's actor data, standing on the ground.
    RenID FromData(const char* name, const Vec4& at)
    {
        Ren* ren = SpawnActor(name, "room", AssetCatalog::AssetNameCrc(kDuellistActor, false), at, VintraMath::Quat(),
                              Vec4(1, 1, 1, 0));
        EXPECT_NE(ren, nullptr);
        if (!ren)
            return 0;
        const RenID id = ren->renID;
        gpLocationManager->GetOrCreateLocationComp(id);
        RenRecordSetPosition(ren, at);
        Character(id, "main");
        gpGameManager->GetOrCreateGameComp(id);
        gpCharacterManager->CreateCharacterComp(id);
        gpGameManager->InitCrossComp(id);
        gpCharacterManager->InitCharacterComp(id);
        SetIn(id, kIn_Supported, true);
        return id;
    }
    // Reads the character component without a test, so the ren must still have one. The last round
    // of the ending test therefore does not ask for the lock of the destroyed opponent.
    VurorLockState& Lock(RenID ren) { return gpCharacterManager->GetCharacterComp(ren)->vurorLock; }
    // Pairs the two (the first answering the second's window) and starts both sides.
    bool Pair(RenID a, RenID b)
    {
        // Here b owns the window, which makes it the receiver. The order of the two starts below
        // matters to the mini game test, which compares the effect calls in sequence.
        if (!Lock(a).TryStart(b, NameCrc("Push")))
            return false;
        Lock(a).Start();
        Lock(b).Start();
        return true;
    }
    EffectRecorder effects;
};

TEST_F(VurorLockDuelTest, AnAnswerStartsALockOnlyOutsideTheCooldownAndWithinTheDrawnChance)
{
    const RenID a = Duellist(MakeCharacter("a")), b = Duellist(MakeCharacter("b", Vec4(4, 0, 0, 1)));
    ASSERT_TRUE(Pair(a, b));
    EXPECT_EQ(Lock(b).opponent, a);
    EXPECT_TRUE(Lock(b).receiver);
    EXPECT_EQ(Lock(a).choreCrc, NameCrc("vurorlock"));
    EXPECT_FLOAT_EQ(Lock(a).aiScore, 0.6f);
    EXPECT_TRUE(Lock(a).IsResolved()) << "two sides without mini games are resolved at once";
    // Both sides finish before the pair is reset, so the attempts that follow meet the cooldown of
    // a completed lock.
    Lock(a).Finish();
    Lock(b).Finish();
    Lock(a).ResetBoth();
    EXPECT_EQ(Lock(a).opponent, 0u);
    EXPECT_EQ(Lock(b).opponent, 0u);
    gEngineGameTime += 10.0f;
    EXPECT_FALSE(Lock(a).TryStart(b, NameCrc("Push"))) << "10 s into a cooldown of 20";
    // 10 and 10.5 make 20.5 s, just past the 20. The refused attempt at 10 s must not have
    // restarted the cooldown, or only 10.5 s of it would have passed here.
    gEngineGameTime += 10.5f;
    EXPECT_TRUE(Lock(a).TryStart(b, NameCrc("Push")));
    Lock(a).ResetBoth();

    const struct {
        const char* what;
        float distance;
        uint32_t kind;
        bool supported;
        bool starts;
    } cases[] = {
        {"within the distances", 4.0f, NameCrc("Push"), true, true},
        {"nearer than the minimum", 0.5f, NameCrc("Push"), true, false},
        {"beyond the maximum", 12.0f, NameCrc("Push"), true, false},
        {"a kind the set lacks", 4.0f, NameCrc("Lightning"), true, false},
        {"no kind", 4.0f, 0u, true, false},
        {"not on the ground", 4.0f, NameCrc("Push"), false, false},
    };
    int n = 0;
    // Each row makes its own pair, so no cooldown carries over from an earlier one. The pairs
    // stand 20 apart along z, twice the greatest lock distance.
    for (const auto& c : cases) {
        const std::string id = std::to_string(n++);
        const RenID x = Duellist(MakeCharacter(("x" + id).c_str(), Vec4(0, 0, 20.0f * float(n), 1)));
        const RenID y = Duellist(MakeCharacter(("y" + id).c_str(), Vec4(c.distance, 0, 20.0f * float(n), 1)));
        SetIn(y, kIn_Supported, c.supported);
        EXPECT_EQ(Lock(x).TryStart(y, c.kind), c.starts) << c.what;
        // A successful attempt already links the answered side, before either Start; a refused one
        // must leave it without an opponent.
        EXPECT_EQ(Lock(y).opponent != 0, c.starts) << c.what;
    }

    // Chance 0: only a draw of exactly 0 passes. The seed whose next step
    // is 0 gives that draw.
    const RenID p = Duellist(MakeCharacter("p", Vec4(0, 0, -20, 1)));
    // Only q holds the set with chance 0, while p keeps the one with chance 1. The refusal below
    // thus shows that the set of the character whose window is answered decides.
    const RenID q = Duellist(MakeCharacter("q", Vec4(4, 0, -20, 1)), "Plenk/runtime/vurorlocks/never.vurorlock.xml");
    VintraMath::SetRandomSeed(77);
    EXPECT_FALSE(Lock(p).TryStart(q, NameCrc("Push")));
    // Solves seed * 1664525 + 1013904223 = 0 modulo 2^32. The subtraction wraps to 3281063073, and
    // multiplying by the inverse undoes the generator's factor. Unsigned arithmetic makes both
    // wraps well defined.
    uint32_t seed = 0u - 1013904223u;
    seed *= 4276115653u;   // the inverse of 1664525 modulo 2^32
    VintraMath::SetRandomSeed(seed);
    EXPECT_TRUE(Lock(p).TryStart(q, NameCrc("Push"))) << "a draw of exactly 0";
}

TEST_F(VurorLockDuelTest, ThePowersMeetBetweenTheHandsShiftedTowardTheWeakerSide)
{
    // At 4 apart the rows fit balance times distance, kept 0.75 from either side: 0.1 gives 0.4,
    // raised to 0.75; 0.5 gives 2.0; 1.0 gives 4.0, lowered to 3.25. At 1 apart 0.75 does not fit
    // on both sides, and the middle, 0.5, is expected whatever the balance.
    const struct {
        float apart, balance, fromThisSide;
    } cases[] = {{1.0f, 0.1f, 0.5f}, {1.0f, 0.9f, 0.5f}, {4.0f, 0.1f, 0.75f}, {4.0f, 0.5f, 2.0f}, {4.0f, 1.0f, 3.25f}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = std::to_string(n++);
        // One side has to be a player, because the balance is set through the mini game that only
        // a player's side brings.
        PlayerDravn* hero = MakePlayer(("hero" + id).c_str(), Vec4(0, 0, 20.0f * float(n), 1));
        const RenID a = Duellist(hero->Owner());
        const RenID b = Duellist(MakeCharacter(("foe" + id).c_str(), Vec4(c.apart, 0, 20.0f * float(n), 1)));
        // The foe answers the player's window: the player's side receives and shows the glow.
        ASSERT_TRUE(Lock(b).TryStart(a, NameCrc("Push")) || c.apart <= 1.0f) << c.apart;
        if (c.apart <= 1.0f) {   // nearer than the lock distance: paired by hand
            // Lowering the minimum of b alone is enough, since b is the one answering and its
            // distances are tested.
            RenAttribSetFloat(b, kMinDistance, 0.0f);
            ASSERT_TRUE(Lock(b).TryStart(a, NameCrc("Push")));
        }
        Lock(a).Start();
        Lock(b).Start();
        ASSERT_NE(Lock(a).miniGame, nullptr);
        // Writing the score directly stands in for play. The player's side reads it as its balance
        // and the foe reads the remainder, so 0.1 on one side is 0.9 on the other.
        Lock(a).miniGame->mScore = c.balance;
        EXPECT_FLOAT_EQ(Lock(a).GetBalance(), c.balance);
        EXPECT_FLOAT_EQ(Lock(b).GetBalance(), 1.0f - c.balance);
        // One side's update has to place the meeting point for both; b is not updated, yet its
        // point is checked as well.
        Lock(a).Update();
        EXPECT_NEAR(Lock(a).meetingPoint.x, c.fromThisSide, 1e-5f) << c.apart << " " << c.balance;
        EXPECT_NEAR(Lock(b).meetingPoint.x, c.fromThisSide, 1e-5f);
        Lock(a).ResetBoth();
    }
}

TEST_F(VurorLockDuelTest, APlayerSideBeginsOneMiniGameAndTheScoresDecideTheWinner)
{
    // Static so that the captureless handler can count in it, and set to 0 again in case the test
    // runs more than once in one process.
    static int started = 0;
    started = 0;
    PlayerDravn* hero = MakePlayer("hero");
    const RenID a = Duellist(hero->Owner());
    const RenID b = Duellist(MakeCharacter("foe", Vec4(4, 0, 0, 1)));
    // Registered before the pairing, because the message goes out while the lock starts.
    gpGameMessageMgr->GetOrCreateMessageComp(a)->RegisterHandler(MsgVurorLockStarted::Type(),
                                                                  [](const GameMessage&, RenID, RenID) { return ++started > 0; });
    ASSERT_TRUE(Pair(a, b));
    MiniGameBase* game = Lock(a).miniGame;
    ASSERT_NE(game, nullptr);
    // The lock borrows the first button match held by the player and makes none of its own, so the
    // pointer is only good as long as the player is.
    EXPECT_EQ(game, &hero->mMiniGames.mButtonMatch[0]);
    EXPECT_EQ(started, 1);
    // The second side to start begins both, itself first.
    const auto key = [](const char* name) { return std::to_string(AssetCatalog::AssetNameCrc(name, false)); };
    // The foe is the receiver and starts second, so its receive effect 12 and the meeting glow 13
    // come before the player's send effect 11. The effects are keyed by the CRC of the set's text,
    // not by the number.
    EXPECT_EQ(effects.calls,
              (std::vector<std::string>{"spark " + key("12"), "glow " + key("13"), "start glow", "spark " + key("11")}));
    Lock(a).Start();   // a second beginning
    EXPECT_EQ(Lock(a).miniGame, game);
    EXPECT_EQ(started, 1) << "no second mini game, no second message";
    EXPECT_FALSE(Lock(a).IsResolved()) << "the player's game still runs";
    // The foe has no game of its own, but it still has to wait for the player's.
    EXPECT_FALSE(Lock(b).IsResolved());
    game->mScore = 0.7f;
    game->mState = MiniGameBase::kSucceeded;
    EXPECT_TRUE(Lock(b).IsResolved());
    EXPECT_TRUE(Lock(a).IsWinner()) << "0.7 against the foe's 0.6";
    EXPECT_FALSE(Lock(b).IsWinner());
    // Changing the score after the result was first asked for must not turn it round, or the two
    // sides could end with results that disagree.
    game->mScore = 0.0f;
    EXPECT_TRUE(Lock(a).IsWinner()) << "the score was taken once";
    // Each side's end runs its result's ability of the set's group for the
    // opponent, on this side: the foe takes the winner's entry on the player,
    // the player the loser's entry on the foe.
    Lock(a).Finish();
    Lock(b).Finish();
    // The order follows the Finish calls: the player's side ran entry 1, Win, for the foe, then
    // the foe's side ran entry 0, Lose, for the player.
    EXPECT_EQ(gRan, (std::vector<RanAbility>{{b, 1, a}, {a, 0, b}}));
    Lock(a).ResetBoth();
    EXPECT_EQ(Lock(a).miniGame, nullptr);
    EXPECT_EQ(Lock(a).spark, 0u);
    EXPECT_EQ(Lock(a).meetingEffectRen, 0u);

    // Two sides without mini games and equal scores both win.
    const RenID x = Duellist(MakeCharacter("x", Vec4(0, 0, 20, 1)));
    const RenID y = Duellist(MakeCharacter("y", Vec4(4, 0, 20, 1)));
    ASSERT_TRUE(Pair(x, y));
    // Both bring 0.6, so the comparison has to count a tie as a win.
    EXPECT_TRUE(Lock(x).IsWinner());
    EXPECT_TRUE(Lock(y).IsWinner());
}

TEST_F(VurorLockDuelTest, EitherSideLosingItsLockOrGoingEndsTheLockForBoth)
{
    // Round 0 drops the lock signal of a, round 1 that of b, and round 2 removes b altogether.
    for (int which = 0; which < 3; ++which) {
        const std::string id = std::to_string(which);
        const RenID a = Duellist(MakeCharacter(("a" + id).c_str(), Vec4(0, 0, 20.0f * float(which), 1)));
        const RenID b = Duellist(MakeCharacter(("b" + id).c_str(), Vec4(4, 0, 20.0f * float(which), 1)));
        GameQuorvaneComp* game = GetGameQuorvaneComp(a);
        ASSERT_NE(game, nullptr);
        // Starts from no flags, so the bit 0x2 seen after the pairing was set by the lock and its
        // absence at the end means it was taken back.
        game->health.flags = 0;
        ASSERT_TRUE(Pair(a, b));
        EXPECT_NE(game->health.flags & 0x2u, 0u) << "no health lost during the lock";
        // An update with nothing changed must keep the lock; otherwise the end seen later would
        // prove nothing about its cause.
        Lock(a).Update();
        EXPECT_EQ(Lock(a).opponent, b) << "both still locked";
        // Drops the calls made at the start, so that only those of the ending are counted.
        effects.calls.clear();
        if (which == 2) {
            gpCharacterManager->DestroyCharacterComp(b);   // the opponent goes mid-lock
            RenDestroy(b);
        } else {
            SetIn(which == 0 ? a : b, kIn_VurorLock, false);
        }
        // Only a is updated, so it must notice by itself that b lost its lock or is gone, and must
        // clean up for both.
        Lock(a).Update();
        EXPECT_EQ(Lock(a).opponent, 0u) << which;
        EXPECT_EQ(game->health.flags & 0x2u, 0u) << "the health lock restored";
        if (which < 2) {
            EXPECT_EQ(Lock(b).opponent, 0u) << which;
        }
        // Each spark and the glow are let go once.
        int sparks = 0, glows = 0;
        // Finding "release" from position 0 is a test for a prefix, as the spark's number follows
        // it. The two sparks are one from each side, and both must go even when b no longer
        // exists.
        for (const std::string& call : effects.calls)
            sparks += call.rfind("release", 0) == 0, glows += call == "kill glow";
        EXPECT_EQ(sparks, 2) << which;
        EXPECT_EQ(glows, 1) << which;
    }
}

TEST_F(VurorLockDuelTest, CharactersWhoseLevelDataNamesTheLockDistancesAndSetLock)
{
    const RenID a = FromData("a", Vec4(0, 0, 0, 1));
    ASSERT_NE(a, 0u);
    EXPECT_FLOAT_EQ(RenAttribGetFloat(a, kMinDistance), 1.0f);
    EXPECT_FLOAT_EQ(RenAttribGetFloat(a, kMaxDistance), 10.0f);
    EXPECT_EQ(RenAttribGetAssetKey(a, kSetAttrib), AssetCatalog::AssetNameCrc(kSetPath, false));
    const struct {
        float apart;
        bool starts;
    } rows[] = {{4.0f, true}, {0.5f, false}, {12.0f, false}};
    int n = 0;
    for (const auto& row : rows) {
        // n is raised first, so the pairs stand at z 20, 40 and 60, clear of the character at z 0.
        const float z = 20.0f * float(++n);
        const RenID x = FromData(("x" + std::to_string(n)).c_str(), Vec4(0, 0, z, 1));
        const RenID y = FromData(("y" + std::to_string(n)).c_str(), Vec4(row.apart, 0, z, 1));
        EXPECT_EQ(Lock(x).TryStart(y, NameCrc("Push")), row.starts) << row.apart;
        EXPECT_EQ(Lock(y).opponent, row.starts ? x : 0u) << row.apart;
    }
}

} // namespace

// The glaive lock: when two fighters may lock blades, the duel of presses
// with its bouts, the mini lock and the escape from a grip.
#include "game/player/tests/PlayerTargetingTestFixture.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameMessageMgr.h"
#include "game/components/ComponentLookups.h"
#include "game/player/PlayerMessages.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace PlayerDravnTesting;

// The lock's attributes by their name CRCs.
constexpr uint32_t kDuration = 0x79D670E3, kPerPress = 0x509B9A93, kPresses = 0x1F0034C4, kBoutTime = 0x0F193771,
                   kFacing = 0x017E2565, kMinDistance = 0xEB26D65D, kMaxDistance = 0x7B55C6B7, kRank = 0x722299BF,
                   kLockDistance = 0x9FB03617, kEndCooldown = 0xBEB7012E, kNeedsWindow = 0xE42A4314,
                   kMiniOnly = 0x653F6E53, kAIPressure = 0xA1698448, kMiniDelay = 0x2A952FB9, kWindowDelay = 0xAC98EC95;
// The grip escape's attributes, also by name CRC. They are set on the gripper, not on the player
// who is held.
constexpr uint32_t kEscape = 0x9E04C973, kEscapeDelay = 0xEA840102, kEscapeButton = 0xEDD9E6DB,
                   kEscapeTimeOut = 0x219322D0, kEscapeGain = 0x1B538A69, kEscapeSucceedPct = 0x9E5A3658,
                   kEscapeSucceedAtFull = 0xD4CA9D12;

// Log of the prompt hook calls in order, at namespace scope so that the captureless hooks can
// reach it. "show 0 2" is widget 0 with button kind 2; a result such as "lost 0" carries no
// button.
std::vector<std::string> gPrompt;

// Puts the hero and a foe two units apart, facing each other. Each side has a lock distance of 1,
// so the foe already stands at the summed distance and a test needs to change only the condition
// it is about.
class GlaiveLockTest : public PlayerTargetingTest {
protected:
    void SetUp() override
    {
        // The base fixture provides the player, so it has to run before anything here uses its
        // owner.
        PlayerTargetingTest::SetUp();
        hero = player->Owner();
        Fighter(hero);
        RenAttribSetFloat(hero, kDuration, 30.0f);
        // One press is worth 1.0 and a bout lasts one second, so eight frames of 0.125 settle a
        // bout. A balance of three points either way is what the tests below treat as the end of a
        // duel.
        RenAttribSetFloat(hero, kPerPress, 1.0f);
        RenAttribSetInt(hero, kPresses, 3);
        RenAttribSetFloat(hero, kBoutTime, 1.0f);
        RenAttribSetFloat(hero, kMaxDistance, 2.0f);
        RenAttribSetFloat(hero, kEndCooldown, 2.0f);
        RenAttribSetFloat(hero, kWindowDelay, 5.0f);
        // Runs after the hero's attributes are set. A test that changes one of them later has to
        // call it again, as the point signal test does for kPresses.
        player->mGlaiveLock.InitFromRen(hero);
        foe = MakeCharacter("foe", Vec4(0, 0, 2, 1));
        Fighter(foe);
        RenRecordSetHeading(RenGetRecord(foe), Vec4(0, 1, 0, 0), 180.0f);   // facing the hero
        RenAttribSetFloat(foe, kRank, 1.0f);   // at or above any rank a lock's reset draws
        // Lies between no press (0.0) and one press (1.0), so Bout(true) gains the hero a point
        // and Bout(false) costs one.
        RenAttribSetFloat(foe, kAIPressure, 0.5f);
        SetOut(foe, kOut_CanGlaiveLock, true);
        // Set by hand, so these tests do not depend on how targeting picks its melee target.
        player->mTargeting.mMeleeTarget = foe;
        gPrompt.clear();
        MiniGameUIHooks& ui = GetMiniGameUIHooks();
        // The mash prompt with its button kind.
        ui.show = [](MiniGameWidget w, bool shown, int32_t button) {
            gPrompt.push_back(std::string(shown ? "show " : "hide ") + std::to_string(int(w)) + " " + std::to_string(button));
        };
        ui.result = [](MiniGameWidget w, bool won) { gPrompt.push_back((won ? "won " : "lost ") + std::to_string(int(w))); };
    }
    void TearDown() override
    {
        // The hooks are global, so they go back to their defaults before the next fixture runs.
        GetMiniGameUIHooks() = MiniGameUIHooks();
        PlayerTargetingTest::TearDown();
    }
    // Healthy, one unit of lock distance, a 30° tolerance and rank 0.
    void Fighter(RenID ren)
    {
        RenAttribSetFloat(ren, kFacing, 30.0f);
        RenAttribSetFloat(ren, kMinDistance, 0.5f);
        RenAttribSetFloat(ren, kLockDistance, 1.0f);
        RenAttribSetFloat(ren, NameCrc("Orsek_Targeting_MeleeMaxDist"), 1.0f);
        GameComp* game = gpGameManager->FindGameComp(ren);
        game->SetMaxHealth(100.0f);
        game->SetHealth(100.0f);
    }
    // Returns 0 for no lock, 1 for a full lock and 2 for a mini lock, and checks the reported
    // opponent as well. The answer is compared with the member foe, so a test that fights someone
    // else has to repoint it.
    int Check()
    {
        // 99 is neither zero nor the foe, so a check that returns without writing its output fails
        // the expectation below.
        RenID out = 99;
        const int answer = player->CheckForGlaiveLock(out);
        EXPECT_EQ(out, answer ? foe : 0u);
        return answer;
    }
    bool In(RenID ren, int signal) { return TestSignal(Main(ren).inSignals, signal); }
    // The hero asks for a lock and both move sets are in it: the first frame starts it.
    void StartDuel()
    {
        // CanGlaiveLock is the hero's request; IsGlaiveLocked on both sides says the animations
        // have arrived. With all three raised beforehand there is nothing to wait for, and one
        // frame is enough.
        SetOut(hero, kOut_CanGlaiveLock, true);
        SetOut(hero, kOut_IsGlaiveLocked, true);
        SetOut(foe, kOut_IsGlaiveLocked, true);
        Frame();
        // A failed ASSERT leaves only this helper, so the calling test carries on with its own
        // checks.
        ASSERT_TRUE(player->mGlaiveLock.mRunning);
    }
    void Frame(bool press = false)
    {
        // Presses are rebuilt for each frame, so one press counts for one frame only.
        gPressed.clear();
        if (press)
            gPressed.push_back("PlayerInputGlaiveLockButtonPressed");
        // The clock moves before the update, so the update sees the new time. 0.125 is an exact
        // binary fraction, so eight steps add up to one second with no rounding drift at the end
        // of a bout.
        gEngineGameTime += 0.125f;
        gEngineFrameTime = 0.125f;
        player->UpdateGlaiveLock();
    }
    void Bout(bool press)   // eight frames of a second's bout, the first with a press when asked
    {
        // The single press on the first frame gives the bout a total of 1.0; the seven frames
        // after it only let the time run out.
        for (int i = 0; i < 8; ++i)
            Frame(press && i == 0);
    }
    // Returns the live meter, so tests can write its value and flags directly instead of through
    // AddValue, which a locked meter refuses. The ren must still have its game component.
    GameMeter& Health(RenID ren) { return gpGameManager->FindGameComp(ren)->health; }

    RenID hero = 0, foe = 0;
};

TEST_F(GlaiveLockTest, DetectionAnswersFullMiniOrNone)
{
    // Each case changes the shared starting state through setUp and names the answer expected from
    // Check.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int answer;
    } cases[] = {
        {"facing each other in reach", [] {}, 1},
        {"needs a window, not mini-lock-only", [this] { RenAttribSetBoolean(foe, kNeedsWindow, true); }, 0},
        {"mini-lock-only", [this] { RenAttribSetBoolean(foe, kMiniOnly, true); }, 2},
        {"needs a window and mini-lock-only", [this] {
             RenAttribSetBoolean(foe, kNeedsWindow, true);
             RenAttribSetBoolean(foe, kMiniOnly, true);
         }, 2},
        {"equal ranks", [this] { player->mGlaiveLock.mRank = 1.0f; }, 1},
        {"the player a step above", [this] { player->mGlaiveLock.mRank = 2.0f; }, 0},
        {"back to back", [this] { RenRecordSetHeading(RenGetRecord(foe), Vec4(0, 1, 0, 0), 0.0f); }, 0},
        {"side by side", [this] {
             // The foe is still two units away and still turned the same way, but now lies 90
             // degrees off the hero's heading, far outside the 30 degree tolerance.
             Move(foe, Vec4(2, 0, 0, 1));
             RenRecordSetHeading(RenGetRecord(foe), Vec4(0, 1, 0, 0), 180.0f);
         }, 0},
        {"height 5.9 degrees", [this] {
             // Sine and cosine keep the foe exactly two units away, at about y 0.206 and z 1.989,
             // so only the slope between the fighters changes and not the distance.
             const double a = 5.9 * kPi / 180.0;
             Move(foe, Vec4(0, float(2 * std::sin(a)), float(2 * std::cos(a)), 1));
         }, 1},
        {"height 6 degrees", [this] {
             // A tenth of a degree steeper is refused, which places the height limit between the
             // two cases.
             const double a = 6.0 * kPi / 180.0;
             Move(foe, Vec4(0, float(2 * std::sin(a)), float(2 * std::cos(a)), 1));
         }, 0},
        {"too near", [this] { Move(foe, Vec4(0, 0, 0.9f, 1)); }, 0},
        {"too far", [this] { Move(foe, Vec4(0, 0, 3.1f, 1)); }, 0},
        {"the target cannot lock", [this] { SetOut(foe, kOut_CanGlaiveLock, false); }, 0},
        {"the target is dead", [this] { Health(foe).value = 0.0f; }, 0},
        {"a wall between them", [this] { Wall(Vec4(0, 1, 1, 1), 3, 3, 0.1f); }, 0},
        {"a wall, mini-lock-only", [this] {
             // The same wall that stops a full lock in the case before does not stop a mini lock.
             Wall(Vec4(0, 1, 1, 1), 3, 3, 0.1f);
             RenAttribSetBoolean(foe, kMiniOnly, true);
         }, 2},
        {"cooling down, mini locks ready", [this] {
             // The full lock's cool-down alone turns the answer from 1 to 2; the mini lock has a
             // timer of its own, and only with both running is the answer 0.
             player->mGlaiveLock.mCooldownTimer.Start(5.0f, gEngineGameTime);
         }, 2},
        {"cooling down, mini locks waiting", [this] {
             player->mGlaiveLock.mCooldownTimer.Start(5.0f, gEngineGameTime);
             player->mMiniLockTimer.Start(5.0f, gEngineGameTime);
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything a case may have changed is put back first, so no case depends on the one
        // before it.
        RenAttribSetBoolean(foe, kNeedsWindow, false);
        RenAttribSetBoolean(foe, kMiniOnly, false);
        SetOut(foe, kOut_CanGlaiveLock, true);
        Health(foe).value = 100.0f;
        Move(foe, Vec4(0, 0, 2, 1));
        RenRecordSetHeading(RenGetRecord(foe), Vec4(0, 1, 0, 0), 180.0f);
        // Rank 0 is below the foe's 1.0. Equal ranks may still lock; a player ranked above the
        // target may not.
        player->mGlaiveLock.mRank = 0.0f;
        // A timer started with zero length has already run out, which is how these tests clear a
        // cool-down.
        player->mGlaiveLock.mCooldownTimer.Start(0.0f, gEngineGameTime);
        player->mMiniLockTimer.Start(0.0f, gEngineGameTime);
        c.setUp();
        EXPECT_EQ(Check(), c.answer);
        // A wall left standing would block the cases that follow. Each one leaves the physics
        // world before it is deleted, so the world never holds a freed entity, and the list is
        // then emptied of the dead pointers.
        for (MorvekPhysicsEntity_Havok* wall : walls) {
            rig.world->RemoveEntity(wall);
            delete wall;
        }
        walls.clear();
    }
}

TEST_F(GlaiveLockTest, TheLockRangeIsTheSummedDistanceWithinFiveHundredths)
{
    player->mGlaiveLockOpponent = foe;
    // With no melee target set, the foe can only come back because it is the lock's opponent.
    player->mTargeting.mMeleeTarget = 0;
    EXPECT_EQ(player->mTargeting.ChooseMeleeTarget(), foe) << "the opponent stays the melee target";
    EXPECT_FLOAT_EQ(player->GetLockDistance(foe, true), 2.0f);
    struct Case {
        float z;
        // The samples sit 0.001 to either side of the 0.05 tolerance around 2.0, so float rounding
        // at the exact edge cannot decide a result.
        bool inRange;
    } cases[] = {{2.0f, true}, {2.049f, true}, {1.951f, true}, {2.051f, false}, {1.949f, false}, {3.0f, false}};
    for (const Case& c : cases) {
        Move(foe, Vec4(0, 0, c.z, 1));
        EXPECT_EQ(player->IsInLockRange(), c.inRange) << c.z;
    }
    player->mGlaiveLockOpponent = 0;
    EXPECT_FALSE(player->IsInLockRange()) << "no opponent";
    EXPECT_EQ(player->GetLockDistance(0, true), 0.0f);
}

// The lock animation's orient block sets the opponent at the lock distance,
// once its move set is in the lock.
TEST_F(GlaiveLockTest, TheLockAnimationSetsTheOpponentAtTheLockDistance)
{
    player->mGlaiveLockOpponent = foe;
    // 3.5 is well away from the lock distance, so both the refused move and the later one to 2.0
    // show clearly.
    Move(foe, Vec4(0, 0, 3.5f, 1));
    player->OrientForGlaiveLock();
    EXPECT_FLOAT_EQ(RenGetPosition(foe)->z, 3.5f) << "not in the lock yet";
    SetIn(foe, kIn_GlaiveLock, true);
    player->OrientForGlaiveLock();
    EXPECT_FLOAT_EQ(RenGetPosition(foe)->z, 2.0f);
    EXPECT_FLOAT_EQ(RenGetPosition(foe)->x, 0.0f);
}

// Against an AI that presses harder than a player who never presses, each
// bout is lost; the third ends the lock with the failure shown.
TEST_F(GlaiveLockTest, WithoutPressesTheAIWinsEveryBoutAndTheLock)
{
    int messages = 0;
    // The handler captures nothing, so it reaches the counter through a static pointer. The
    // pointer is set again on every run because the counter is a local.
    static int* sMessages = nullptr;
    sMessages = &messages;
    gpGameMessageMgr->GetOrCreateMessageComp(hero)->RegisterHandler(
        MsgNotifyGlaiveLock::Type(), [](const GameMessage&, RenID sender, RenID receiver) {
            EXPECT_EQ(sender, receiver);
            ++*sMessages;
            return true;
        });
    StartDuel();
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(In(hero, kIn_GlaiveLockStartMatch));
    EXPECT_TRUE(In(foe, kIn_GlaiveLockStartMatch));
    EXPECT_EQ(gPrompt, std::vector<std::string>{"show 0 2"}) << "the mash prompt of button kind 2";
    for (int bout = 1; bout <= 3; ++bout) {
        Bout(false);
        // The balance falls by one each bout, -1, -2, -3, and the last value meets the three
        // points set in SetUp.
        EXPECT_EQ(player->mGlaiveLock.mCount, -bout);
    }
    EXPECT_TRUE(In(hero, kIn_GlaiveLockPointLost));
    EXPECT_TRUE(In(foe, kIn_GlaiveLockPointGained));
    // The third point falls on the last frame of its bout; the result on the prompt and the
    // lowered lock signals are checked one frame later.
    Frame();
    EXPECT_EQ(gPrompt, (std::vector<std::string>{"show 0 2", "lost 0"}));
    EXPECT_FALSE(In(hero, kIn_GlaiveLock));
    EXPECT_FALSE(In(foe, kIn_GlaiveLockStartMatch));
    EXPECT_FLOAT_EQ(player->mGlaiveLock.mCooldownTimer.Duration(), 2.0f);
}

TEST_F(GlaiveLockTest, ThePointSignalsChangeOnlyWhenTheBalanceLeavesOrReachesZero)
{
    // Five points keep the duel open for all four bouts, whose balance never goes above 2.
    RenAttribSetInt(hero, kPresses, 5);
    player->mGlaiveLock.InitFromRen(hero);
    StartDuel();
    struct Step {
        bool press;
        int count;
        // From 0 to 1 raises "gained"; 1 to 2 and 2 to 1 stay on the same side and raise nothing;
        // 1 to 0 raises "lost", although the hero is not behind.
        bool gained, lost;   // the hero's signals after the bout
    } bouts[] = {
        {true, 1, true, false},
        {true, 2, false, false},    // unchanged: the test cleared "gained" before it
        {false, 1, false, false},
        {false, 0, false, true},    // back to zero: the signals flip
    };
    for (const Step& b : bouts) {
        Bout(b.press);
        EXPECT_EQ(player->mGlaiveLock.mCount, b.count);
        EXPECT_EQ(In(hero, kIn_GlaiveLockPointGained), b.gained) << b.count;
        EXPECT_EQ(In(hero, kIn_GlaiveLockPointLost), b.lost) << b.count;
        // The foe's signals mirror the hero's: what one side loses the other gains.
        EXPECT_EQ(In(foe, kIn_GlaiveLockPointGained), b.lost) << b.count;
        // Lowered by hand, so that if a later bout raised them again it would show up as a change.
        SetIn(hero, kIn_GlaiveLockPointGained, false);
        SetIn(foe, kIn_GlaiveLockPointLost, false);
    }
}

// Against another player each bout compares the two press totals.
TEST_F(GlaiveLockTest, AgainstAPlayerTheLargerPressTotalWinsTheBout)
{
    const Vec4 at(0, 0, 2, 1);
    PlayerDravn* rival = MakePlayer("rival", at);
    const RenID other = rival->Owner();
    Fighter(other);
    RenRecordSetHeading(RenGetRecord(other), Vec4(0, 1, 0, 0), 180.0f);
    RenAttribSetFloat(other, kRank, 1.0f);
    RenAttribSetFloat(other, kWindowDelay, 5.0f);
    RenAttribSetFloat(other, kBoutTime, 1.0f);
    SetOut(other, kOut_CanGlaiveLock, true);
    rival->mGlaiveLock.InitFromRen(other);
    rival->ResetGlaiveLock();   // the rival asks for a lock too: its window is open
    // StartDuel raises its signals on foe, so foe and the hero's melee target both have to point
    // at the rival. The foe made in SetUp takes no further part.
    foe = other;
    player->mTargeting.mMeleeTarget = other;
    StartDuel();
    EXPECT_EQ(rival->mGlaiveLockOpponent, hero);
    EXPECT_TRUE(rival->mGlaiveLock.mRunning);
    // A tie at 1.0 each leaves the balance at 0, one press against none moves it to 1, and none
    // against 2.0 brings it back to 0.
    struct Case {
        bool press;
        float rivalPresses;
        int count;
    } cases[] = {{true, 1.0f, 0}, {true, 0.0f, 1}, {false, 2.0f, 0}};
    for (const Case& c : cases) {
        for (int i = 0; i < 8; ++i) {
            // The rival's total is written just before the eighth frame, the one that settles the
            // bout, so it is compared exactly as given.
            if (i == 7)
                rival->mGlaiveLock.mProgress = c.rivalPresses;
            Frame(c.press && i == 0);
        }
        EXPECT_EQ(player->mGlaiveLock.mCount, c.count) << c.rivalPresses;
        // The two sides of the comparison agree only in the tied case, where the rival keeps its
        // 1.0. In the other two a point is scored and its total returns to zero.
        EXPECT_EQ(rival->mGlaiveLock.mProgress, c.press == (c.rivalPresses > 0.0f) ? c.rivalPresses : 0.0f)
            << "the rival's presses start again after a point";
    }
}

TEST_F(GlaiveLockTest, TheOpponentsDeathEndsTheLockWithTheLargerCoolDown)
{
    // The hero's own cool-down is 2.0, so finding 7.0 on the timer shows that the opponent's
    // larger value was taken.
    RenAttribSetFloat(foe, kEndCooldown, 7.0f);
    StartDuel();
    // The decrease lock is taken off the foe's meter before its health is set to zero.
    Health(foe).flags &= ~kMeterLockDecrease;
    Health(foe).value = 0.0f;
    Frame();
    EXPECT_TRUE(In(foe, kIn_GlaiveLock)) << "the lock ends the frame after";
    Frame();
    EXPECT_FALSE(In(foe, kIn_GlaiveLock));
    EXPECT_FLOAT_EQ(player->mGlaiveLock.mCooldownTimer.Duration(), 7.0f);
}

TEST_F(GlaiveLockTest, AStartOutOfRangeFailsAfterASecondOfGrace)
{
    // 2.5 is near enough for detection to accept the foe but outside the 2.0 plus or minus 0.05
    // that a start needs.
    Move(foe, Vec4(0, 0, 2.5f, 1));
    // StartDuel cannot be used here, because it asserts that the lock runs after the first frame.
    SetOut(hero, kOut_CanGlaiveLock, true);
    SetOut(hero, kOut_IsGlaiveLocked, true);
    SetOut(foe, kOut_IsGlaiveLocked, true);
    // Eight frames make up the second of grace, during which the opponent is kept; the ninth gives
    // the lock up.
    for (int i = 0; i < 8; ++i) {
        Frame();
        ASSERT_EQ(player->mGlaiveLockOpponent, foe) << "frame " << i;
        EXPECT_TRUE(In(foe, kIn_GlaiveLock));
    }
    Frame();
    EXPECT_EQ(player->mGlaiveLockOpponent, 0u);
    EXPECT_TRUE(In(hero, kIn_GlaiveLockFailed));
    EXPECT_TRUE(In(foe, kIn_GlaiveLockFailed));
    EXPECT_FALSE(In(foe, kIn_GlaiveLock));
    EXPECT_FALSE(player->mGlaiveLock.mRunning);
}

// Every first strike asks for a lock: the rank its reset draws leaves the
// world's generator where it was, so a strike that locks nothing changes no
// later draw of the fight.
TEST_F(GlaiveLockTest, TheResetsRankLeavesTheWorldsGeneratorAlone)
{
    const uint32_t seed = VintraMath::GetRandomSeed();
    // Several resets are made, so a generator that moved on even once would show in the seed
    // afterwards. The half-open range from 0 to 1 is why the foe's rank of 1.0 is never below the
    // hero's.
    for (int i = 0; i < 3; ++i) {
        player->ResetGlaiveLock();
        EXPECT_GE(player->mGlaiveLock.mRank, 0.0f);
        EXPECT_LT(player->mGlaiveLock.mRank, 1.0f);
    }
    EXPECT_EQ(VintraMath::GetRandomSeed(), seed);
}

// What one lock leaves raised on both sides (its failure, its last point)
// is lowered as the next begins: a move set reading them reads the lock
// that runs.
TEST_F(GlaiveLockTest, ANewLockLowersTheFailureAndThePointsTheLastLeft)
{
    Move(foe, Vec4(0, 0, 2.5f, 1));
    SetOut(hero, kOut_CanGlaiveLock, true);
    // Eight frames of grace and the ninth that fails. The move sets never report the lock here,
    // and the attempt still runs out.
    for (int i = 0; i < 9; ++i)
        Frame();
    ASSERT_TRUE(In(hero, kIn_GlaiveLockFailed) && In(foe, kIn_GlaiveLockFailed)) << "a start out of range fails";
    SetOut(hero, kOut_CanGlaiveLock, false);
    // The update has to see one frame without the request, or the next raise would not count as a
    // new one.
    Frame();   // the request lapses
    Move(foe, Vec4(0, 0, 2.0f, 1));
    SetOut(hero, kOut_CanGlaiveLock, true);
    Frame();
    // Checked before either side reports being locked: the old failure goes down when the attempt
    // begins, not when the duel starts.
    EXPECT_FALSE(In(hero, kIn_GlaiveLockFailed)) << "the next start's attempt";
    EXPECT_FALSE(In(foe, kIn_GlaiveLockFailed));
    SetOut(hero, kOut_IsGlaiveLocked, true);
    SetOut(foe, kOut_IsGlaiveLocked, true);
    Frame();
    ASSERT_TRUE(player->mGlaiveLock.mRunning);
    for (int bout = 0; bout < 3; ++bout)
        Bout(false);
    Frame();
    ASSERT_TRUE(In(hero, kIn_GlaiveLockPointLost) && In(foe, kIn_GlaiveLockPointGained)) << "the lock lost";
    SetOut(hero, kOut_CanGlaiveLock, false);
    Frame();
    // The lost duel has just started a two second cool-down, which would keep detection from
    // answering with a full lock.
    player->mGlaiveLock.mCooldownTimer.Start(0.0f, gEngineGameTime);   // past the cool-down
    SetOut(hero, kOut_CanGlaiveLock, true);
    // IsGlaiveLocked is still raised on both sides from the first duel, so this one starts on the
    // frame of its request.
    Frame();
    ASSERT_TRUE(player->mGlaiveLock.mRunning) << "the next lock starts";
    EXPECT_TRUE(In(hero, kIn_GlaiveLockStartMatch));
    for (int signal : {kIn_GlaiveLockPointGained, kIn_GlaiveLockPointLost}) {
        EXPECT_FALSE(In(hero, signal)) << signal;
        EXPECT_FALSE(In(foe, signal)) << signal;
    }
}

TEST_F(GlaiveLockTest, HealthMetersRefuseDamageDuringTheLockAndGetTheirLocksBack)
{
    // With the foe's flag up beforehand and the hero's down, the end of the lock has to restore
    // what each meter had; clearing both would fail below.
    Health(foe).flags |= kMeterLockDecrease;   // already locked before
    StartDuel();
    EXPECT_EQ(Health(hero).AddValue(-10.0f), 0.0f) << "the hero's meter refuses damage";
    EXPECT_EQ(Health(hero).value, 100.0f);
    for (int bout = 0; bout < 3; ++bout)
        Bout(false);
    Frame();
    EXPECT_EQ(Health(hero).flags & kMeterLockDecrease, 0u) << "the hero's meter is open again";
    EXPECT_NE(Health(foe).flags & kMeterLockDecrease, 0u) << "the foe's stays as it was";
    // The end of the duel leaves the grapple link in place. ClearGrapple is what removes it on
    // both sides, hides the prompt and forgets the opponent.
    EXPECT_EQ(FindCharacterComp(hero)->grappledBy, foe);
    player->ClearGrapple();
    EXPECT_EQ(gPrompt.back(), "hide 0 2");
    EXPECT_EQ(FindCharacterComp(hero)->grappledBy, 0u);
    EXPECT_EQ(FindCharacterComp(foe)->grappledBy, 0u);
    EXPECT_EQ(player->mGlaiveLockOpponent, 0u);
}

// A mini lock starts on the frame both move sets are in it and ends on the
// next; a mini-lock-only opponent holds off every lock, another the next mini lock.
TEST_F(GlaiveLockTest, AMiniLockStartsThenEndsTheNextFrameWithTheOpponentsDelay)
{
    struct Case {
        bool miniOnly;
        // Against a mini-lock-only foe the general cool-down takes the foe's 7.0 and the mini
        // timer stays at 0. Against another foe the cool-down keeps the 5.0 it was started with
        // and the mini timer takes the foe's 4.0.
        float cooldown, miniDelay;   // the hero's timers after the lock
    } cases[] = {{true, 7.0f, 0.0f}, {false, 5.0f, 4.0f}};
    RenAttribSetFloat(foe, kEndCooldown, 7.0f);
    RenAttribSetFloat(foe, kMiniDelay, 4.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.miniOnly);
        RenAttribSetBoolean(foe, kMiniOnly, c.miniOnly);
        // An ordinary foe would be offered a full lock, so its case needs a running cool-down to
        // get a mini lock instead.
        player->mGlaiveLock.mCooldownTimer.Start(c.miniOnly ? 0.0f : 5.0f, gEngineGameTime);   // only a mini lock
        player->mMiniLockTimer.Start(0.0f, gEngineGameTime);
        gPrompt.clear();
        SetOut(hero, kOut_CanGlaiveLock, true);
        SetOut(hero, kOut_IsMiniLocked, true);
        SetOut(foe, kOut_IsMiniLocked, true);
        Frame();
        EXPECT_TRUE(player->mGlaiveLock.mIsMiniLock);
        EXPECT_TRUE(In(foe, kIn_MiniLockStartMatch));
        EXPECT_TRUE(In(hero, kIn_MiniLock));
        EXPECT_NE(Health(foe).flags & kMeterLockDecrease, 0u);
        EXPECT_TRUE(gPrompt.empty()) << "a mini lock shows no prompt";
        Frame();
        EXPECT_FALSE(In(hero, kIn_MiniLock));
        EXPECT_FALSE(In(foe, kIn_MiniLock));
        EXPECT_EQ(Health(foe).flags & kMeterLockDecrease, 0u);
        EXPECT_FLOAT_EQ(player->mGlaiveLock.mCooldownTimer.Duration(), c.cooldown);
        EXPECT_FLOAT_EQ(player->mMiniLockTimer.Duration(), c.miniDelay);
        SetOut(hero, kOut_CanGlaiveLock, false);
        // Lowered by hand, so the next case can pass only if its own lock raises it again.
        SetIn(foe, kIn_MiniLockStartMatch, false);
        Frame();   // no request: the next one starts afresh
    }
}

TEST_F(GlaiveLockTest, TheOpponentDestroyedMidDuelEndsTheLock)
{
    StartDuel();
    RenDestroy(foe);
    // Two frames, as with the opponent's death: the lock notices the loss first and ends after.
    // Only the hero is read from here on, since the foe's components went with it.
    Frame();
    Frame();
    EXPECT_FALSE(In(hero, kIn_GlaiveLock));
    EXPECT_EQ(Health(hero).flags & kMeterLockDecrease, 0u);
}

// The grip escape: a gripper that allows it starts a button mash after its
// delay; leaving the grip hides it, winning it drops the player.
class GripEscapeTest : public GlaiveLockTest {
protected:
    void SetUp() override
    {
        GlaiveLockTest::SetUp();
        // The global points at a member of this fixture, so TearDown has to clear it before the
        // fixture goes away.
        gpVurorGripManager = &grips;
        grip = grips.CreateVurorGripComp(foe);
        // The hero sits in slot 3, so an escape that simply dropped the first slot would fail the
        // tests below.
        grip->slots[3].ren = hero;
        grip->slots[3].state = VurorGripParams::kHolding;
        // The grip is recorded at both ends, in the gripper's slot and on the held character, and
        // the fixture has to set both.
        FindCharacterComp(hero)->gripper = foe;
        RenAttribSetBoolean(foe, kEscape, true);
        // Half a second is four frames of EscapeFrames, so the mash is not yet running after four
        // and is running after six.
        RenAttribSetFloat(foe, kEscapeDelay, 0.5f);
        RenAttribSetInt(foe, kEscapeButton, 2);
        RenAttribSetFloat(foe, kEscapeTimeOut, 20.0f);
        RenAttribSetFloat(foe, kEscapeGain, 1.0f);
        RenAttribSetFloat(foe, kEscapeSucceedPct, 0.5f);
        RenAttribSetBoolean(foe, kEscapeSucceedAtFull, true);
        SetOut(hero, kOut_CanGripMiniGame, true);
        player->mMiniGames.SetOwner(hero, 0);
    }
    void TearDown() override
    {
        // The grip components go while their rens still exist, then the global, and the base
        // fixture comes last. A test may already have destroyed them, so this can find the manager
        // empty.
        grips.DestroyAllComps();
        gpVurorGripManager = nullptr;
        GlaiveLockTest::TearDown();
    }
    void EscapeFrames(int n, bool press)
    {
        // Unlike Bout, a press here is repeated on every frame of the run, and it is the glaive
        // button rather than the lock's own input.
        for (int i = 0; i < n; ++i) {
            gEngineGameTime += 0.125f;
            gEngineFrameTime = 0.125f;
            gPressed.clear();
            if (press)
                gPressed.push_back("GlaiveButtonPressed");
            // The mini games update first, so the escape works from the mash's state of the same
            // frame.
            player->UpdateMiniGames();
            player->UpdateGripEscape();
        }
    }
    VurorGripManager grips;
    VurorGripComp* grip = nullptr;
};

TEST_F(GripEscapeTest, AGripperWithoutTheEscapeStartsNoMash)
{
    RenAttribSetBoolean(foe, kEscape, false);
    // Ten frames are 1.25 seconds, well past the half second delay, so a mash that was merely late
    // would have started.
    EscapeFrames(10, true);
    EXPECT_FALSE(player->mMiniGameTriggerFlags[0]);
    EXPECT_NE(player->mMiniGames.mButtonMash.GetState(), MiniGameBase::kRunning);
}

TEST_F(GripEscapeTest, LeavingTheGripDuringTheMashHidesIt)
{
    EscapeFrames(4, false);
    EXPECT_NE(player->mMiniGames.mButtonMash.GetState(), MiniGameBase::kRunning) << "the delay runs";
    EscapeFrames(2, false);
    ASSERT_EQ(player->mMiniGames.mButtonMash.GetState(), MiniGameBase::kRunning);
    SetOut(hero, kOut_CanGripMiniGame, false);
    gPrompt.clear();
    EscapeFrames(1, false);
    EXPECT_EQ(gPrompt, std::vector<std::string>{"hide 0 2"}) << "the mash's own button";
    EXPECT_FALSE(player->mMiniGameTriggerFlags[0]);
    // The trigger flags swap as the escape ends: 0 is up while it is under way and 2 once it is
    // over, won or not.
    EXPECT_TRUE(player->mMiniGameTriggerFlags[2]);
    // Walking out of the mash is not winning it, so the grip still holds.
    EXPECT_EQ(grip->slots[3].state, VurorGripParams::kHolding);
}

TEST_F(GripEscapeTest, AWonMashDropsThePlayerFromTheGrip)
{
    EscapeFrames(6, false);
    ASSERT_EQ(player->mMiniGames.mButtonMash.GetState(), MiniGameBase::kRunning);
    // A press on every other frame, for at most 40 frames. That is five seconds, well inside the
    // 20 second time-out, and the bound keeps a mash that never ends from hanging the test.
    for (int i = 0; i < 40 && !player->mMiniGameTriggerFlags[2]; ++i)
        EscapeFrames(1, i % 2 == 0);
    EXPECT_EQ(player->mMiniGames.mButtonMash.GetState(), MiniGameBase::kSucceeded);
    EXPECT_TRUE(In(hero, kIn_VurorGripBreak));
    EXPECT_EQ(grip->slots[3].state, VurorGripParams::kDropped);
    EXPECT_TRUE(grip->slots[3].noReleaseReaction);
}

// The break a won escape raises stays up while the player falls free; the
// next grip's escape lowers it as it starts, so the next hold is not
// broken before its mash is played.
TEST_F(GripEscapeTest, TheNextGripsEscapeLowersTheLastBreak)
{
    EscapeFrames(6, false);
    for (int i = 0; i < 40 && !player->mMiniGameTriggerFlags[2]; ++i)
        EscapeFrames(1, i % 2 == 0);
    ASSERT_TRUE(In(hero, kIn_VurorGripBreak)) << "broken free";
    SetOut(hero, kOut_CanGripMiniGame, false);
    EscapeFrames(3, false);
    EXPECT_TRUE(In(hero, kIn_VurorGripBreak)) << "up while the player falls";
    // The won escape left this slot dropped, so the new grip is made by putting it back to holding
    // by hand.
    grip->slots[3].state = VurorGripParams::kHolding;   // gripped again
    SetOut(hero, kOut_CanGripMiniGame, true);
    // One frame is less than the four of the delay, so the break is lowered when the escape begins
    // and not when its mash appears.
    EscapeFrames(1, false);
    EXPECT_FALSE(In(hero, kIn_VurorGripBreak)) << "the new hold's escape starts unbroken";
    EXPECT_TRUE(player->mMiniGameTriggerFlags[0]);
}

TEST_F(GripEscapeTest, TheGripperDestroyedDuringTheMashEndsTheEscape)
{
    EscapeFrames(6, false);
    ASSERT_EQ(player->mMiniGames.mButtonMash.GetState(), MiniGameBase::kRunning);
    grips.DestroyAllComps();
    // The manager has just destroyed the component, so the pointer is cleared to keep it from
    // dangling.
    grip = nullptr;
    RenDestroy(foe);
    // The hero's component still names the destroyed gripper, so these frames check that the
    // escape copes with a gripper that no longer exists.
    EscapeFrames(2, true);
    EXPECT_TRUE(player->mMiniGameTriggerFlags[0]) << "held on while the move set still says so";
    SetOut(hero, kOut_CanGripMiniGame, false);
    EscapeFrames(1, true);
    EXPECT_FALSE(player->mMiniGameTriggerFlags[0]);
    EXPECT_TRUE(player->mMiniGameTriggerFlags[2]);
}

} // namespace

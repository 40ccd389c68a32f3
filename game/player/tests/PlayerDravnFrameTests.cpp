// The player controller's per-frame passes over a real character, move set
// and physics world: the controls turned into move-set signals, the lock-on
// requests, sleep and the stuck watchdog; the movement update's speed,
// landing, direction, jump and teleport reset; and the react pass's support,
// airborne timer, lock time-out and displacement.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "animation/core/ChoreSetGroupParser.h"
#include "engine/base/EngineTime.h"
#include "game/player/PlayerClothServices.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/VurorGripManager.h"
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/tests/PhysicsTestSupport.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothServices.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMShield.h"
#include "physics/CollisionSystem.h"
#include "tests/support/AnimWriter.h"
#include "tests/support/ChoreSetWriter.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include <memory>


namespace {

using namespace Morvek;
using namespace PlayerDravnTesting;
using VintraMath::Vec4;

constexpr float kStep = 1.0f / 30.0f;

// Records what the controller asks of the abilities.
struct RecordingAbilities : AbilityManager {
    bool ExecuteAbility(RenID owner, const AbilityAssetKey& ability) override
    {
        executed.push_back({owner, ability.assetKey});
        return true;
    }
    void StopAbilitiesOfRen(RenID owner) override { stopped.push_back(owner); }
    std::vector<std::pair<RenID, uint32_t>> executed;
    std::vector<RenID> stopped;
};

// The player with a move set whose "Move" state opens the move and turn
// windows and asks for gravity; "Idle" starts it.
class PlayerFrameTest : public PlayerDravnTest {
protected:
    PlayerFrameTest()
    {
        MoveSetWrite::MacroState move("Move");
        for (const char* out : {"Out_MoveWindowOpen", "Out_TurnWindowOpen", "Out_Gravity"})
            move.onEnter.push_back(MoveSetWrite::SignalSet(out));
        MoveSetWrite::MacroState idle("Idle", {{"Move", {{"In_JumpPressed"}}}});
        mainMoveSet = MoveSetWrite::Write({"Idle", {idle, move}});
        extraFiles.push_back({MoveSetWrite::Path("plain"), MoveSetWrite::Write({"Idle", {{"Idle"}}})});
    }
    // The move sets are read into state machines that run.
    void RegisterMoreTypes() override { WorldTest::RegisterMoveSetSchema(); }
    void SetUp() override
    {
        PlayerDravnTest::SetUp();
        previousAbilities = AbilityManager::Get();
        AbilityManager::Set(&abilities);
        gEngineRealTime = 10.0f;
        gEngineRealFrameTime = kStep;
        gEngineTimeMode = kTimeRunning;
        player = MakePlayer();
        id = player->Owner();
        player->SetPlayerIndex(0);
        RenAttribSetFloat(id, NameCrc("ButtonTiming_SingleTapRegisterInterval"), 0.3f);
        RenAttribSetFloat(id, NameCrc("Orsek_Targeting_Locked_TimeOutDelay"), 0.5f);
        RenAttribSetFloat(id, NameCrc("Orsek_AirborneTimer"), 0.5f);
        RenAttribSetFloat(id, NameCrc("Orsek_LandHardHeight"), 3.0f);
        RenAttribSetFloat(id, NameCrc("Orsek_LandSoftHeight"), 1.0f);
        RenAttribSetFloat(id, NameCrc("Orsek_TurnSpeed"), 360.0f);
        RenAttribSetFloat(id, NameCrc("Orsek_Jump_TurnAngleLimit"), 180.0f);
    }
    void TearDown() override
    {
        AbilityManager::Set(previousAbilities);
        gEngineTimeMode = kTimeRunning;
        if (gpProfilePersistanceMgr == &profile)
            gpProfilePersistanceMgr = nullptr;
        PlayerDravnTest::TearDown();
    }
    // One move pass of the player manager: the clocks advance, the controls
    // are read, and what was pressed this frame is forgotten.
    void Control()
    {
        gEngineGameTime += gEngineFrameTime;
        gEngineRealTime += gEngineRealFrameTime;
        gpPlayerManager->MoveAll();
        gPressed.clear();
    }
    void Tap(const std::string& stem)   // pressed and released within one frame
    {
        gPressed = {stem + "Pressed"};
        Control();
    }
    void Press(const std::string& stem)   // pressed, and held from then on
    {
        gPressed = {stem + "Pressed"};
        gHeld.push_back(stem + "Down");
        Control();
    }
    void Release(const std::string& stem)
    {
        std::erase(gHeld, stem + "Down");
        Control();
    }
    bool In(int signal) { return player->SignalIn(signal); }
    void ClearIn(std::initializer_list<int> signals)
    {
        for (int s : signals)
            player->SetIn(s, false);
    }
    void EnterMove() { ASSERT_TRUE(Main(id).JumpToMacroState(NameCrc("Move"))); }
    // The stick at `degrees` from the facing (+z), positive toward +x.
    void Stick(float degrees, float magnitude)
    {
        const float r = degrees * kPi / 180.0f;
        player->mMoveInputFlat[0] = std::sin(r) * magnitude;
        player->mMoveInputFlat[1] = 0.0f;
        player->mMoveInputFlat[2] = std::cos(r) * magnitude;
        player->mMoveMagnitude = magnitude;
    }

    RecordingAbilities abilities;
    AbilityManager* previousAbilities = nullptr;
    ProfilePersistanceMgr profile;
    PlayerDravn* player = nullptr;
    RenID id = 0;
};

// ---------------------------------------------------------------------------
// Controls into signals.

TEST_F(PlayerFrameTest, ATapShorterThanAFrameGivesThePressNowAndTheReleaseNextFrame)
{
    Tap("PlayerInputJump");
    EXPECT_TRUE(In(kIn_JumpPressed));
    EXPECT_FALSE(In(kIn_JumpReleased));
    EXPECT_TRUE(player->mJumpButtonHeld);
    Control();
    EXPECT_TRUE(In(kIn_JumpReleased));
    EXPECT_TRUE(In(kIn_JumpTapped));
    EXPECT_FALSE(player->mJumpButtonHeld);
    ClearIn({kIn_JumpPressed, kIn_JumpReleased, kIn_JumpTapped});
    Control();
    EXPECT_FALSE(In(kIn_JumpReleased)) << "one release per press";
}

// The think pass that reads a press spends it: a jump press takes the move
// set out of "Idle" once, and back in "Idle" the same press does not take it
// out again, while a held signal stays up.
TEST_F(PlayerFrameTest, TheThinkPassSpendsAPressButKeepsAHold)
{
    Tap("PlayerInputJump");
    player->SetIn(kIn_JumpHolding, true);
    ASSERT_TRUE(In(kIn_JumpPressed));
    player->Think();
    EXPECT_EQ(Main(id).CurrentStateId(), NameCrc("Move")) << "the press was read";
    EXPECT_FALSE(In(kIn_JumpPressed)) << "and spent";
    EXPECT_TRUE(In(kIn_JumpHolding)) << "a held signal stays";
    ASSERT_TRUE(Main(id).JumpToMacroState(NameCrc("Idle")));
    player->Think();
    EXPECT_EQ(Main(id).CurrentStateId(), NameCrc("Idle")) << "no second jump from the one press";
}

TEST_F(PlayerFrameTest, JumpHeldBrieflyTapsAndHeldLongerHoldsWithoutATap)
{
    struct Case {
        int frames;        // held frames after the press
        float tapWindow;   // "ButtonTiming_SingleTapRegisterInterval"
        bool tapped, holding;
    };
    const Case cases[] = {
        {3, 0.3f, true, false},    // 0.1 s
        {5, 0.3f, true, false},    // 0.167 s
        {7, 0.3f, false, true},    // 0.233 s: holding
        {4, 0.1f, false, false},   // 0.133 s: longer than the tap window, not yet holding
    };
    for (const Case& c : cases) {
        RenAttribSetFloat(id, NameCrc("ButtonTiming_SingleTapRegisterInterval"), c.tapWindow);
        ClearIn({kIn_JumpPressed, kIn_JumpHolding, kIn_JumpTapped, kIn_JumpReleased});
        Press("PlayerInputJump");
        bool heldSeen = false;
        for (int f = 0; f < c.frames; ++f) {
            Control();
            heldSeen = heldSeen || In(kIn_JumpHolding);
        }
        Release("PlayerInputJump");
        EXPECT_EQ(heldSeen, c.holding) << c.frames;
        EXPECT_EQ(In(kIn_JumpTapped), c.tapped) << c.frames;
        EXPECT_FALSE(In(kIn_JumpHolding)) << "the release clears it";
        EXPECT_TRUE(In(kIn_JumpReleased));
    }
}

TEST_F(PlayerFrameTest, WithGripToggleAReleaseKeepsTheGripAndASecondPressWhileGrippingRaisesThePressAgain)
{
    gpProfilePersistanceMgr = &profile;
    profile.Options().mGripToggle = true;
    Press("PlayerInputGripAlt");
    EXPECT_TRUE(In(kIn_GripAtkPressed));
    player->mTargeting.mRangedTarget = MakeCharacter("held", Vec4(0, 0, 3, 1));
    player->DoGripLift();   // the press's lift takes the target
    Release("PlayerInputGripAlt");
    EXPECT_TRUE(In(kIn_GripAtkHolding)) << "the release keeps the grip";
    ClearIn({kIn_GripAtkPressed});
    SetOut(id, kOut_GrippingObject, true);
    Tap("PlayerInputGrip");
    EXPECT_TRUE(In(kIn_GripAtkPressed)) << "the press that ends the grip still raises the signal";
    EXPECT_TRUE(abilities.executed.empty());
}

// The world's script grips through the player: it raises the holding signal
// itself and its move set reports the gripping state. The grip control can
// neither end that grip (its release, or a toggle press) nor lift beside it
// (its press): the press fails as a grip without energy does. Once that
// grip is over, the control grips again, and its release ends the player's
// own grip.
TEST_F(PlayerFrameTest, TheGripControlNeitherEndsNorJoinsAGripThePlayersOwnLiftDidNotRaise)
{
    struct Grips : VurorGripManager {
        explicit Grips(PlayerDravn* p) : player(p) { gpVurorGripManager = this; }
        ~Grips() override
        {
            player->mVurorGrip = nullptr;
            DestroyAllComps();
            gpVurorGripManager = nullptr;
        }
        PlayerDravn* player;
    } grips(player);
    player->mVurorGrip = grips.CreateVurorGripComp(id);
    grips.InitVurorGripComp(id);
    gpProfilePersistanceMgr = &profile;
    for (const bool toggle : {false, true}) {
        SCOPED_TRACE(toggle);
        profile.Options().mGripToggle = toggle;
        player->SetIn(kIn_GripAtkHolding, true);
        SetOut(id, kOut_GrippingObject, true);
        abilities.executed.clear();
        Press("PlayerInputGrip");
        EXPECT_FALSE(In(kIn_GripAtkPressed)) << "no lift beside the held one";
        ASSERT_EQ(abilities.executed.size(), 1u) << "the grip's failure";
        EXPECT_EQ(abilities.executed[0].first, id);
        for (int f = 0; f < 5; ++f)
            Control();
        Release("PlayerInputGrip");
        EXPECT_TRUE(In(kIn_GripAtkHolding)) << "the release leaves the script's grip";
        EXPECT_FALSE(In(kIn_GripAtkReleased));
    }

    // The script's grip is over, its clean-up leaving the release signal up:
    // the press lifts, the lift lowers that stale release (which would throw
    // the new grip as soon as it is held), and its own release ends it.
    profile.Options().mGripToggle = false;
    player->SetIn(kIn_GripAtkHolding, false);
    player->SetIn(kIn_GripAtkReleased, true);
    SetOut(id, kOut_GrippingObject, false);
    abilities.executed.clear();
    Press("PlayerInputGrip");
    EXPECT_TRUE(In(kIn_GripAtkPressed));
    EXPECT_TRUE(abilities.executed.empty());
    player->mTargeting.mRangedTarget = MakeCharacter("held", Vec4(0, 0, 3, 1));
    player->DoGripLift();
    EXPECT_TRUE(In(kIn_GripAtkHolding));
    EXPECT_FALSE(In(kIn_GripAtkReleased)) << "the earlier grip's release does not end the new one";
    SetOut(id, kOut_GrippingObject, true);
    Control();
    EXPECT_FALSE(In(kIn_GripAtkReleased)) << "held while the control is down";
    Release("PlayerInputGrip");
    EXPECT_FALSE(In(kIn_GripAtkHolding)) << "the player's own grip ends with its release";
    EXPECT_TRUE(In(kIn_GripAtkReleased));

    // The room's script grips while the player's throw still plays: its
    // holding comes up before the gripping state falls, in the release's
    // frame or a later one. That grip is not the player's: a press neither
    // lifts beside it nor does the release end it.
    for (const int framesAfterTheRelease : {0, 2}) {
        SCOPED_TRACE(framesAfterTheRelease);
        if (framesAfterTheRelease > 0) {
            Press("PlayerInputGrip");
            player->DoGripLift();
            SetOut(id, kOut_GrippingObject, true);
            Release("PlayerInputGrip");
        }
        for (int f = 0; f < framesAfterTheRelease; ++f)
            Control();
        ASSERT_FALSE(In(kIn_GripAtkHolding));
        player->SetIn(kIn_GripAtkHolding, true);
        player->SetIn(kIn_GripAtkReleased, false);
        ClearIn({kIn_GripAtkPressed});
        abilities.executed.clear();
        Press("PlayerInputGrip");
        EXPECT_FALSE(In(kIn_GripAtkPressed)) << "no lift beside the script's grip";
        EXPECT_EQ(abilities.executed.size(), 1u) << "the grip's failure";
        Release("PlayerInputGrip");
        EXPECT_TRUE(In(kIn_GripAtkHolding)) << "the release leaves the script's grip";
        EXPECT_FALSE(In(kIn_GripAtkReleased));
        // The script's grip and its throw are over.
        player->SetIn(kIn_GripAtkHolding, false);
        SetOut(id, kOut_GrippingObject, false);
        Control();
    }
}

TEST_F(PlayerFrameTest, AReleasedLockEndsAfterItsTimeOutUnlessPressedAgain)
{
    player->InitFromPersistance(0);   // the locomotion actions
    Press("PlayerInputTargetLock");
    EXPECT_TRUE(player->mStrafeActive);
    EXPECT_TRUE(In(kIn_DoingHardLockTarget));
    EXPECT_EQ(player->GetCurrentActionType(), 1) << "the locomotion strafes";
    Release("PlayerInputTargetLock");
    // Released at t0: it lasts 0.5 s of game time.
    int frames = 0;
    while (player->mStrafeActive && frames < 40) {
        player->React();
        Control();
        ++frames;
    }
    EXPECT_FALSE(player->mStrafeActive);
    EXPECT_FALSE(In(kIn_DoingHardLockTarget));
    EXPECT_NEAR(frames * kStep, 0.5f, 2.5f * kStep);

    // Pressed again within the delay and held: the lock stays.
    Press("PlayerInputTargetLock");
    Release("PlayerInputTargetLock");
    for (int f = 0; f < 5; ++f) {
        player->React();
        Control();
    }
    Press("PlayerInputTargetLock");
    EXPECT_TRUE(player->mStrafeActive);
    for (int f = 0; f < 25; ++f) {
        player->React();
        Control();
    }
    EXPECT_TRUE(player->mStrafeActive) << "the second press stopped the time-out";
}

TEST_F(PlayerFrameTest, StrafeRequestsAreCountedAndNeverGoBelowZero)
{
    player->SetStrafeMode(true);
    player->SetStrafeMode(true);
    player->SetStrafeMode(false);
    EXPECT_TRUE(player->mStrafeActive) << "one request left";
    player->SetStrafeMode(false);
    EXPECT_FALSE(player->mStrafeActive);
    player->SetStrafeMode(false);
    EXPECT_EQ(player->mStrafeRequests, 0);
    player->SetStrafeMode(true);
    EXPECT_TRUE(player->mStrafeActive) << "one request starts it again";
}

TEST_F(PlayerFrameTest, ADashPressDuringTheCoolDownDoesNothingButItsLatchesHold)
{
    RenAttribSetFloat(id, NameCrc("ButtonTiming_SingleTapRegisterInterval"), 0.1f);
    player->mDashCooldownTimer.Start(5.0f, gEngineGameTime);
    player->mDashHoldTime = 0.05f;
    Press("PlayerInputDashAtk");
    EXPECT_FALSE(In(kIn_DashAtkPressed));
    EXPECT_FLOAT_EQ(player->mDashHoldTime, 0.05f) << "the timer is not reset";
    EXPECT_TRUE(player->mControlLatches[2 * PlayerDravn::kControlDash]);
    Control();
    Control();
    EXPECT_TRUE(In(kIn_DashAtkHolding)) << "held actions follow the latched press";
}

TEST_F(PlayerFrameTest, LightningWithTheAlternativeChokeChokesAndNeverHolds)
{
    player->SetIn(kIn_CanDo_AltChoke, true);
    Press("PlayerInputLightningAtk");
    EXPECT_TRUE(In(kIn_GripAtkChokeLightning));
    EXPECT_FALSE(In(kIn_LightningAtkPressed));
    for (int f = 0; f < 20; ++f)
        Control();
    EXPECT_FALSE(In(kIn_LightningAtkHolding));
    Release("PlayerInputLightningAtk");
    EXPECT_FALSE(In(kIn_GripAtkChokeLightning)) << "the release ends the choke";
    EXPECT_TRUE(In(kIn_LightningAtkReleased));
}

TEST_F(PlayerFrameTest, APowerWithoutEnergyExecutesItsFailureAbilityInsteadOfThePress)
{
    struct Rule {
        const char* stem;
        int check, canDo, rank, pressed;
    };
    const Rule rules[] = {
        {"PlayerInputPushAtk", kOut_DoPushAtkFailCheck, kIn_CanDo_Push, kIn_CanDoVurorPushRank1, kIn_PushAtkPressed},
        {"PlayerInputGrip", kOut_DoGripAtkFailCheck, kIn_CanDo_Grip, kIn_CanDoVurorGripRank1, kIn_GripAtkPressed},
        {"PlayerInputLightningAtk", kOut_DoLightningAtkFailCheck, kIn_CanDo_Lightning, kIn_CanDoVurorLightningRank1,
         kIn_LightningAtkPressed},
        {"PlayerInputRepulse", kOut_DoRepulseFailCheck, kIn_CanDo_Block_Push, kIn_CanDoVurorRepulseRank1,
         kIn_RepulseAtkPressed},
        {"PlayerInputLightningShield", kOut_DoLightningShieldFailCheck, kIn_CanDo_Block_Lightning,
         kIn_CanDoLightningShieldRank1, kIn_LightningShieldAtkPressed},
        {"PlayerInputGlaiveThrowAtk", kOut_DoGlaiveThrowFailCheck, kIn_CanDo_Block_Glaive, kIn_CanDoGlaiveThrowRank1,
         kIn_GlaiveThrowAtkPressed},
    };
    for (const Rule& r : rules) {
        // Every condition, then each one missing in turn (the energy present last).
        for (int missing = -1; missing < 4; ++missing) {
            ClearIn({r.pressed});
            SetOut(id, r.check, missing != 0);
            player->SetIn(r.canDo, missing != 1);
            player->SetIn(r.rank, missing != 2);
            player->SetIn(kIn_HasVurorEnergy, missing == 3);
            player->SetIn(kIn_PushAtkAvailable, true);
            abilities.executed.clear();
            Tap(r.stem);
            Control();   // the release
            if (missing < 0) {
                ASSERT_EQ(abilities.executed.size(), 1u) << r.stem;
                EXPECT_EQ(abilities.executed[0].first, id);
                EXPECT_FALSE(In(r.pressed)) << r.stem;
            } else {
                EXPECT_TRUE(abilities.executed.empty()) << r.stem << " missing " << missing;
                EXPECT_TRUE(In(r.pressed)) << r.stem << " missing " << missing;
            }
        }
    }
    // The push also fails with energy while the push is not available.
    SetOut(id, kOut_DoPushAtkFailCheck, true);
    player->SetIn(kIn_CanDo_Push, true);
    player->SetIn(kIn_CanDoVurorPushRank1, true);
    player->SetIn(kIn_HasVurorEnergy, true);
    player->SetIn(kIn_PushAtkAvailable, false);
    ClearIn({kIn_PushAtkPressed});
    abilities.executed.clear();
    Tap("PlayerInputPushAtk");
    EXPECT_EQ(abilities.executed.size(), 1u);
    EXPECT_FALSE(In(kIn_PushAtkPressed));
}

TEST_F(PlayerFrameTest, APausedFrameReadsNothingAndDisabledInputKeepsTheLatches)
{
    gEngineTimeMode = kTimePaused;
    Tap("PlayerInputJump");
    EXPECT_FALSE(In(kIn_JumpPressed));
    gEngineTimeMode = kTimeRunning;

    Press("PlayerInputEmberbrandAtk");
    EXPECT_TRUE(In(kIn_EmberbrandAtkPressed));
    player->mInputEnabled = false;
    std::erase(gHeld, std::string("PlayerInputEmberbrandAtkDown"));
    Control();
    EXPECT_FALSE(In(kIn_EmberbrandAtkReleased)) << "nothing is read while input is off";
    EXPECT_TRUE(player->mControlLatches[2 * PlayerDravn::kControlEmberbrand]);
    player->mInputEnabled = true;
    Control();
    EXPECT_TRUE(In(kIn_EmberbrandAtkReleased)) << "the first enabled frame releases it";

    // A control that went down while input was off is not seen.
    player->mInputEnabled = false;
    Press("PlayerInputPushAtk");
    player->mInputEnabled = true;
    Control();
    EXPECT_FALSE(In(kIn_PushAtkPressed));
    EXPECT_FALSE(In(kIn_PushAtkHolding));
}

TEST_F(PlayerFrameTest, AWakeUpJumpsToMoveAndSleepSkipsThePass)
{
    player->RequestSleep(true);
    Tap("PlayerInputJump");
    EXPECT_FALSE(In(kIn_JumpPressed)) << "asleep";
    EXPECT_EQ(Main(id).CurrentStateId(), NameCrc("Idle"));
    player->RequestSleep(false);
    EXPECT_EQ(Main(id).CurrentStateId(), NameCrc("Move"));
}

// A control held through a sleep whose input hides it (a cinematic's map):
// the sleep's flush releases it, and the first frame awake presses it again,
// once, sleep after sleep. One let go during the sleep is not pressed.
TEST_F(PlayerFrameTest, AControlHeldThroughEachSleepIsPressedAgainOnWaking)
{
    const std::string down = "PlayerInputEmberbrandAtkDown";
    Press("PlayerInputEmberbrandAtk");
    for (int sleep = 1; sleep <= 2; ++sleep) {
        SCOPED_TRACE(sleep);
        std::erase(gHeld, down);   // the sleep's input map hides the key
        player->RequestSleep(true);
        EXPECT_TRUE(In(kIn_EmberbrandAtkReleased)) << "the flush releases it";
        ClearIn({kIn_EmberbrandAtkPressed, kIn_EmberbrandAtkReleased});
        gHeld.push_back(down);
        player->RequestSleep(false);
        Control();
        EXPECT_TRUE(In(kIn_EmberbrandAtkPressed)) << "still down on waking: pressed again";
        ClearIn({kIn_EmberbrandAtkPressed});
        Control();
        EXPECT_FALSE(In(kIn_EmberbrandAtkPressed)) << "then only held";
    }
    std::erase(gHeld, down);
    player->RequestSleep(true);
    player->RequestSleep(false);
    ClearIn({kIn_EmberbrandAtkPressed});
    Control();
    EXPECT_FALSE(In(kIn_EmberbrandAtkPressed)) << "let go during the sleep";
}

// Sleeps back to back (one cinematic straight after another, a payoff
// shot's end): the control held through all of them is pressed once, on
// the first move pass awake, whether the later sleeps' maps hide the key or
// not; no sleep's flush presses it while the player sleeps.
TEST_F(PlayerFrameTest, AControlHeldThroughSleepsWithNoPassAwakeBetweenIsPressedAgainAfterTheLast)
{
    const std::string down = "PlayerInputEmberbrandAtkDown";
    for (const bool hidden : {true, false}) {
        for (const int sleeps : {2, 3}) {
            SCOPED_TRACE(testing::Message() << (hidden ? "hidden" : "seen") << " during the later sleeps, " << sleeps
                                            << " sleeps");
            std::erase(gHeld, down);
            Control();
            Press("PlayerInputEmberbrandAtk");
            ClearIn({kIn_EmberbrandAtkPressed, kIn_EmberbrandAtkReleased});
            for (int sleep = 0; sleep < sleeps; ++sleep) {
                if (sleep == 0 || hidden)
                    std::erase(gHeld, down);   // the sleep's input map hides the key
                player->RequestSleep(true);
                EXPECT_FALSE(In(kIn_EmberbrandAtkPressed)) << "pressed while asleep, sleep " << sleep;
                gHeld.push_back(down);
                player->RequestSleep(false);
            }
            Control();
            EXPECT_TRUE(In(kIn_EmberbrandAtkPressed)) << "still down after the last wake: pressed again";
            ClearIn({kIn_EmberbrandAtkPressed});
            Control();
            EXPECT_FALSE(In(kIn_EmberbrandAtkPressed)) << "then only held";
        }
    }
}

TEST_F(PlayerFrameTest, TheStuckWatchdogRaisesGetOutOfJailOnceItsLimitPasses)
{
    player->mStuckTimeLimit = 0.5f;
    SetOut(id, kOut_IsFalling, true);
    player->mFrameDisplacement = Vec4(0, -0.1f, 0);
    int frames = 0;
    while (!In(kIn_GetOutOfJail) && frames < 40) {
        Control();
        ++frames;
    }
    EXPECT_NEAR(frames, 16, 1) << "0.5 s of falling in place";
    // A real fall resets it.
    ClearIn({kIn_GetOutOfJail});
    player->mFrameDisplacement = Vec4(0, -0.5f, 0);
    Control();
    EXPECT_EQ(player->mStuckTime, 0.0f);
    EXPECT_FALSE(In(kIn_GetOutOfJail));
}

// ---------------------------------------------------------------------------
// Movement update.

TEST_F(PlayerFrameTest, TheDesiredSpeedRampsUpWithTheStickAndDownWithoutIt)
{
    player->InitFromPersistance(0);
    ASSERT_NE(player->mLocomotion, nullptr);
    player->mLocomotion->SetOverrideMaxSpeed(2.0f);
    EnterMove();
    Stick(0.0f, 1.0f);
    Control();
    EXPECT_NEAR(player->mDesiredSpeed, 20.0f * kStep, 1e-5f);
    for (int f = 0; f < 10; ++f)
        Control();
    EXPECT_FLOAT_EQ(player->mDesiredSpeed, 2.0f) << "held at the locomotion's maximum";
    Stick(0.0f, 0.0f);
    Control();
    EXPECT_NEAR(player->mDesiredSpeed, 2.0f - 25.0f * kStep, 1e-5f);
    for (int f = 0; f < 10; ++f)
        Control();
    EXPECT_EQ(player->mDesiredSpeed, 0.0f) << "and never below 0";
    // A lower maximum pulls the speed down by at most 25 per second.
    player->mDesiredSpeed = 2.0f;
    player->mLocomotion->SetOverrideMaxSpeed(0.5f);
    Stick(0.0f, 1.0f);
    Control();
    EXPECT_NEAR(player->mDesiredSpeed, 2.0f - 25.0f * kStep, 1e-5f);
    // No move window: no speed.
    ASSERT_TRUE(Main(id).JumpToMacroState(NameCrc("Idle")));
    SetOut(id, kOut_MoveWindowOpen, false);
    Control();
    EXPECT_EQ(player->mDesiredSpeed, 0.0f);
}

TEST_F(PlayerFrameTest, LandingsAreClassifiedByTheHeightFallen)
{
    struct Case {
        float drop, stick;
        int expected;   // 0 none
    };
    const Case cases[] = {{3.0f, 0.0f, kIn_LandHard}, {4.0f, 1.0f, kIn_LandHard}, {2.0f, 0.0f, kIn_LandSoft},
                          {2.0f, 0.5f, kIn_LandSoftRunning}, {1.0f, 0.1f, kIn_LandSoft}, {0.5f, 0.0f, 0}};
    for (const Case& c : cases) {
        player->mReferenceHeight = c.drop;   // the Ren stands at height 0
        player->mMoveVelocity = Vec4();
        Stick(90.0f, c.stick);
        Control();
        for (int s : {kIn_LandHard, kIn_LandSoft, kIn_LandSoftRunning})
            EXPECT_EQ(In(s), s == c.expected) << c.drop << " " << c.stick << " signal " << s;
    }
}

TEST_F(PlayerFrameTest, TheStickGivesOneDirectionSignalRelativeToTheFacing)
{
    struct Case {
        float degrees, magnitude, turnSpeed;
        int expected;
    };
    const Case cases[] = {
        {150.0f, 1.0f, 360.0f, kIn_DirectionBack},     {-150.0f, 1.0f, 360.0f, kIn_DirectionBack},
        {150.0f, 0.1f, 360.0f, kIn_DirectionCentered}, {-150.0f, 0.05f, 360.0f, kIn_DirectionCentered},
        {10.0f, 1.0f, 360.0f, kIn_DirectionForward},   {90.0f, 1.0f, 360.0f, kIn_DirectionLeft},
        {-90.0f, 1.0f, 360.0f, kIn_DirectionRight},    {90.0f, 1.0f, 0.0f, kIn_DirectionCentered},
        {-90.0f, 1.0f, 0.0f, kIn_DirectionCentered},   {170.0f, 1.0f, 0.0f, kIn_DirectionBack},
        {5.0f, 1.0f, 0.0f, kIn_DirectionForward},
    };
    player->mStateFlags[PlayerDravn::kSupported] = true;   // the ground turn speed applies
    const int signals[] = {kIn_DirectionCentered, kIn_DirectionLeft, kIn_DirectionRight, kIn_DirectionForward,
                           kIn_DirectionBack};
    for (const Case& c : cases) {
        SetOut(id, kOut_TurnWindowOpen, false);   // the facing stays along +z
        RenAttribSetFloat(id, NameCrc("Orsek_TurnSpeed"), c.turnSpeed);
        Stick(c.degrees, c.magnitude);
        Control();
        for (int s : signals)
            EXPECT_EQ(In(s), s == c.expected) << c.degrees << " " << c.magnitude << " " << c.turnSpeed;
    }
    // The change flag only on a change.
    Stick(90.0f, 1.0f);
    RenAttribSetFloat(id, NameCrc("Orsek_TurnSpeed"), 360.0f);
    Control();
    EXPECT_TRUE(In(kIn_DirectionChanged));
    Control();
    EXPECT_FALSE(In(kIn_DirectionChanged));
    EXPECT_FALSE(player->mStickCentered);
}

// The stick past the run magnitude runs a player on its feet, a lighter
// push walks it; in the air, without support or with the move window shut
// it does neither.
TEST_F(PlayerFrameTest, TheStickWalksOrRunsAPlayerOnItsFeet)
{
    struct Case {
        float magnitude;
        bool supported, moveWindow, airborne;
        bool walking, running;
    };
    const Case cases[] = {
        {1.0f, true, true, false, false, true},    {0.95f, true, true, false, false, true},
        {0.9f, true, true, false, true, false},    {0.5f, true, true, false, true, false},
        {0.05f, true, true, false, false, false},  {1.0f, false, true, false, false, false},
        {1.0f, true, false, false, false, false},  {1.0f, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        player->mStateFlags[PlayerDravn::kSupported] = c.supported;
        SetOut(id, kOut_MoveWindowOpen, c.moveWindow);
        SetOut(id, kOut_Airborne, c.airborne);
        Stick(0.0f, c.magnitude);
        Control();
        EXPECT_EQ(In(kIn_Walking), c.walking) << c.magnitude << " " << c.supported << c.moveWindow << c.airborne;
        EXPECT_EQ(In(kIn_Running), c.running) << c.magnitude << " " << c.supported << c.moveWindow << c.airborne;
    }
}

TEST_F(PlayerFrameTest, TheTurnWindowTurnsThePlayerTowardTheStick)
{
    EnterMove();
    player->mStateFlags[PlayerDravn::kSupported] = true;
    RenAttribSetFloat(id, NameCrc("Orsek_TurnSpeed"), 180.0f);   // pi per second
    Stick(90.0f, 1.0f);
    const float before = RenGetMatrix(id)->GetHeadingDegrees();
    Control();
    const float turned = RenGetMatrix(id)->GetHeadingDegrees() - before;
    EXPECT_NEAR(turned, 90.0f * kPi * kStep, 0.05f) << "rate × angle × step toward the stick";
    for (int f = 0; f < 120; ++f)
        Control();
    EXPECT_NEAR(RenGetMatrix(id)->GetHeadingDegrees(), 90.0f, 0.5f) << "never past the stick";
    // Outside the turn angle limit it does not turn.
    RenAttribSetFloat(id, NameCrc("Orsek_Jump_TurnAngleLimit"), 30.0f);
    Stick(0.0f, 1.0f);   // 90 degrees to the left of the facing now
    Control();
    EXPECT_NEAR(RenGetMatrix(id)->GetHeadingDegrees(), 90.0f, 0.5f);
}

TEST_F(PlayerFrameTest, AJumpTakesItsAttributesAndTheSupportsVelocity)
{
    RenAttribSetFloat(id, NameCrc("Orsek_Jump_TurnSpeedAirborne"), 2.5f);
    RenAttribSetFloat(id, NameCrc("Orsek_Jump_MaxDriftSpeed"), 4.0f);
    RenAttribSetFloat(id, NameCrc("Orsek_Jump_MaxButtonDownTime"), 0.4f);
    RenAttribSetBoolean(id, NameCrc("Orsek_Jump_RootDriveIgnoreZ"), true);
    player->mMoveVelocity2 = Vec4(1, 2, 3);
    player->mPlatformVelocity = Vec4(1, 0, 0);
    player->mStickCentered = true;
    player->mDesiredSpeed = 3.0f;
    SetOut(id, kOut_DoJump, true);
    Control();
    EXPECT_FALSE(player->SignalOut(kOut_DoJump)) << "taken";
    EXPECT_EQ(player->mAirTurnSpeed, 2.5f) << "no conversion";
    EXPECT_EQ(player->mMaxDriftSpeed, 4.0f);
    EXPECT_EQ(player->mAirButtonTimeLimit, 0.4f);
    EXPECT_TRUE(player->mRootDriveIgnoreZ);
    EXPECT_TRUE(player->mJumpStarted);
    EXPECT_EQ(player->mMoveVelocity2.y, 0.0f) << "no support: both velocities zeroed";
    EXPECT_EQ(player->mPlatformVelocity.x, 0.0f);
    EXPECT_EQ(player->mDesiredSpeed, 0.0f) << "a centred stick jumps straight up";

    // From a moving support the jump keeps the support's velocity.
    Ren* platform = RenCreate("platform", 0);
    gpLocationManager->GetOrCreateLocationComp(platform->renID);
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(platform->renID);
    MorvekPhysicsEntity_Havok* body = PhysicsFixture::Cube(hkpMotion::MOTION_KEYFRAMED, -10.0f, 0.5f, 30.0f);
    ASSERT_TRUE(rig.world->AddEntity(body));
    body->owner = platform->renID;
    physics->bodies.push_back({body, 1u, -1, 1});
    body->GetRigidBody()->setLinearVelocity(hkVector4(2, 0, 0));
    player->mSupportRen = platform->renID;
    SetOut(id, kOut_DoJump, true);
    Control();
    EXPECT_NEAR(player->mMoveVelocity2.x, 2.0f, 1e-4f);
    player->mSupportRen = 0;
    physics->bodies.clear();
    rig.world->RemoveEntity(body);
    delete body;
}

TEST_F(PlayerFrameTest, AnInterruptedDashStopsAndItsCoolDownStarts)
{
    RenAttribSetFloat(id, NameCrc("Orsek_Dash_Cooldown_Timer"), 0.5f);
    player->mStateFlags[PlayerDravn::kMoveDashing] = player->mStateFlags[PlayerDravn::kDashPending] = true;
    player->mDashTimer.Start(5.0f, gEngineGameTime);
    SetOut(id, kOut_InterruptMoveDash, true);
    Control();
    EXPECT_TRUE(In(kIn_StopMoveDash));
    EXPECT_FALSE(player->mStateFlags[PlayerDravn::kMoveDashing]);
    EXPECT_FALSE(player->mStateFlags[PlayerDravn::kDashPending]);
    EXPECT_FALSE(player->mDashCooldownTimer.IsDone(gEngineGameTime)) << "the cool-down runs";
    // An air dash whose move set no longer air-dashes finishes, and the jump counts as started.
    player->mStateFlags[PlayerDravn::kVurorAirDashing] = true;
    player->mJumpStarted = false;
    SetOut(id, kOut_InterruptMoveDash, false);
    Control();
    EXPECT_TRUE(In(kIn_FinishVurorAirDash));
    EXPECT_FALSE(player->mStateFlags[PlayerDravn::kVurorAirDashing]);
    EXPECT_TRUE(player->mJumpStarted);
}

TEST_F(PlayerFrameTest, TheCombatStyleEndsAfterItsTimeOut)
{
    RenAttribSetFloat(id, NameCrc("Orsek_CombatTimeOut"), 0.5f);
    player->EnterCinematicStyleCombat();
    ASSERT_TRUE(In(kIn_InCombat));
    int frames = 0;
    while (In(kIn_InCombat) && frames < 40) {
        Control();
        ++frames;
    }
    EXPECT_NEAR(frames, 15, 1) << "0.5 s";
}

TEST_F(PlayerFrameTest, LockedOnTheTurnWindowFacesTheTarget)
{
    EnterMove();
    const RenID target = MakeCharacter("target", Vec4(-3, 0, 0, 1));
    player->SetAimTargetRen(target);
    player->SetStrafeMode(true);
    Stick(0.0f, 1.0f);
    Control();
    EXPECT_NEAR(RenGetMatrix(id)->GetHeadingDegrees(), -90.0f, 1.0f);
}

TEST_F(PlayerFrameTest, ATeleportResetsTheMovementAndAbilitiesAndMayJumpToMove)
{
    player->mMoveVelocity = Vec4(3, 1, 0);
    player->mStateFlags[PlayerDravn::kMoveDashing] = true;
    RenGetMatrix(id)->NotifyTeleported(0);
    EXPECT_EQ(player->mMoveVelocity.x, 0.0f);
    EXPECT_FALSE(player->mStateFlags[PlayerDravn::kMoveDashing]);
    EXPECT_TRUE(In(kIn_AirborneGlaiveComboAvailable));
    EXPECT_TRUE(In(kIn_AirborneEvadeComboAvailable));
    EXPECT_EQ(abilities.stopped, std::vector<RenID>{id});
    EXPECT_EQ(Main(id).CurrentStateId(), NameCrc("Idle")) << "flag 0 stays";
    RenGetMatrix(id)->NotifyTeleported(1);
    EXPECT_EQ(Main(id).CurrentStateId(), NameCrc("Move"));
}

TEST_F(PlayerFrameTest, ASupportDestroyedBetweenFramesAndAMoveSetWithoutMoveAreSurvived)
{
    Ren* support = RenCreate("support", 0);
    gpLocationManager->GetOrCreateLocationComp(support->renID);
    gpPhysicsManager->GetOrCreatePhysicsComp(support->renID);
    player->mSupportRen = support->renID;
    RenDestroy(support->renID);
    player->mMoveVelocity2 = Vec4(1, 1, 1);
    SetOut(id, kOut_DoJump, true);
    Control();
    EXPECT_EQ(player->mMoveVelocity2.x, 0.0f) << "a stale support is no support";

    // A character whose move set has no "Move": waking and teleports leave its state.
    const RenID other = RenCreate("other", 0)->renID;
    gpLocationManager->GetOrCreateLocationComp(other);
    Character(other, "plain");
    gpGameManager->GetOrCreateGameComp(other);
    gpCharacterManager->CreateCharacterComp(other);
    gpGameManager->InitCrossComp(other);
    gpCharacterManager->InitCharacterComp(other);
    PlayerDravn* second = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(other));
    second->Init();
    ASSERT_TRUE(Main(other).JumpToMacroState(NameCrc("Idle")));
    second->RequestSleep(true);
    second->RequestSleep(false);
    RenGetMatrix(other)->NotifyTeleported(1);
    EXPECT_EQ(Main(other).CurrentStateId(), NameCrc("Idle"));
}

// Two one-second clips: "drive" moves its root[0] track 6 along z and its
// first track, "pelvis", 3 along x; "noroot" has only the pelvis track.
std::string DriveClip(bool withRoot)
{
    std::string description = std::string("name ") + (withRoot ? "drive" : "noroot") +
                              "\ntrack pelvis 0x8311\ntimes 0 30\nkey 0 0 0  0 0 0 1\nkey 3 0 0  0 0 0 1\n";
    if (withRoot)
        description += "track root[0] 0x8311\ntimes 0 30\nkey 0 0 0  0 0 0 1\nkey 0 0 6  0 0 0 1\n";
    AnimWrite::Clip clip;
    std::string error;
    EXPECT_TRUE(AnimWrite::ParseDescription(description, &clip, &error)) << error;
    const std::vector<unsigned char> bytes =
        AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::PackedPadded, true);
    return std::string(bytes.begin(), bytes.end());
}

class PlayerRootDriveTest : public PlayerFrameTest {
protected:
    PlayerRootDriveTest()
    {
        namespace W = ChoreSetWrite;
        extraFiles.push_back({"Plenk/Anims/drive.animations", DriveClip(true)});
        extraFiles.push_back({"Plenk/Anims/noroot.animations", DriveClip(false)});
        extraFiles.push_back(
            {kChoreSet, W::Write(W::ChoreSet({W::Chore(
                            "Drive", {W::Block("Root", {}, {W::AnimData("Plenk/Anims/drive.animations")}),
                                      W::Block("NoRoot", {}, {W::AnimData("Plenk/Anims/noroot.animations")})})}))});
    }
    void SetUp() override
    {
        PlayerFrameTest::SetUp();
        ASSERT_TRUE(GiveChoreSet(player, kChoreSet));
    }
    void TearDown() override
    {
        TakeChoreSets(player);
        PlayerFrameTest::TearDown();
    }
    void Drive(const char* block)
    {
        player->mRootDriveEnabled = true;
        player->mRootDriveChore[0] = NameCrc("Drive");
        player->mRootDriveChore[1] = NameCrc(block);
        player->mRootDriveTime = 0.0f;
        SetOut(id, kOut_RootDrivingPosition, true);
    }
    static constexpr char kChoreSet[] = "Plenk/Anims/drive.choreset.xml";
};

TEST_F(PlayerRootDriveTest, TheRootTrackDrivesThePlayerAndAClipWithoutOneUsesItsFirstTrack)
{
    // Turned to face +x, the clip's forward z becomes the world's x.
    RenGetMatrix(id)->SetRotationAxisAngle(Vec4(0, 1, 0), 90.0f);
    struct Case {
        const char* block;
        Vec4 velocity;   // units per second in the world
    };
    const Case cases[] = {{"Root", Vec4(6, 0, 0)}, {"NoRoot", Vec4(0, 0, -3)}};
    for (const Case& c : cases) {
        Drive(c.block);
        Control();
        EXPECT_NEAR(player->mRootDriveTime, kStep, 1e-6f) << c.block;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(player->mMoveVelocity[i], c.velocity[i], 0.05f) << c.block << " axis " << i;
    }
    // The drive's forward part is dropped when the jump asks for it.
    Drive("Root");
    player->mRootDriveIgnoreZ = true;
    Control();
    EXPECT_NEAR(player->mMoveVelocity.x, 0.0f, 1e-4f);
    // A step of 0 drives nothing.
    player->mRootDriveIgnoreZ = false;
    Drive("Root");
    gEngineFrameTime = 0.0f;
    player->UpdateMovement();
    EXPECT_EQ(player->mMoveVelocity.x, 0.0f);
    EXPECT_EQ(player->mMoveVelocity.z, 0.0f);
    gEngineFrameTime = kStep;
    // An unknown block leaves the frame undriven.
    Drive("Nowhere");
    player->mMoveVelocity = Vec4(1, 0, 0);
    player->mStateFlags[PlayerDravn::kSupported] = true;
    Control();
    EXPECT_EQ(player->mMoveVelocity.x, 0.0f) << "undriven on the ground: no velocity";
}

// ---------------------------------------------------------------------------
// React pass.

class PlayerReactTest : public PlayerFrameTest {
protected:
    void SetUp() override
    {
        PlayerFrameTest::SetUp();
        floor = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, -0.5f, 0.5f, 0.0f);
        ASSERT_TRUE(rig.world->AddEntity(floor));
        physics = gpPhysicsManager->GetOrCreatePhysicsComp(id);
        player->Init();   // the character proxy
        ASSERT_NE(physics->character, nullptr);
    }
    void TearDown() override
    {
        rig.world->RemoveEntity(floor);
        delete floor;
        PlayerFrameTest::TearDown();
    }
    // The character placed at the height, its support looked at again, then
    // one react pass a frame later.
    void ReactAt(float height)
    {
        physics->character->Teleport(Vec4(0, height, 0, 1));
        physics->character->Update(kStep, nullptr);
        RenRecordSetPosition(RenGetRecord(id), Vec4(0, height, 0, 1));
        gEngineGameTime += kStep;
        gpPlayerManager->ReactAll();
    }
    MorvekPhysicsEntity_Havok* floor = nullptr;
    PhysicsComp* physics = nullptr;
};

TEST_F(PlayerReactTest, TheAirborneTimerRaisesDownwardVelocityAfterItsTimeAndLandingEndsIt)
{
    ReactAt(0.0f);
    ASSERT_TRUE(In(kIn_Supported));
    ASSERT_TRUE(player->IsSupported());
    const float lastSupported = gEngineGameTime;
    int frames = 0;
    while (!In(kIn_DownwardVelocity) && frames < 40) {
        ReactAt(5.0f);
        EXPECT_FALSE(In(kIn_Supported));
        ++frames;
    }
    EXPECT_NEAR(gEngineGameTime - lastSupported - kStep, 0.5f, kStep + 1e-4f) << "0.5 s after the last supported frame";
    ReactAt(0.0f);
    EXPECT_TRUE(In(kIn_Supported));
    EXPECT_FALSE(In(kIn_DownwardVelocity)) << "gone in the first supported frame";
}

TEST_F(PlayerReactTest, APausedFrameChangesNothingAndTheDisplacementIsMeasured)
{
    player->mPreviousPosition = Vec4(0, 1, 0, 1);
    ReactAt(0.0f);
    EXPECT_NEAR(player->mFrameDisplacement.y, -1.0f, 1e-5f);
    EXPECT_EQ(player->mHorizontalSpeed, 0.0f);
    player->mPreviousPosition = Vec4(-0.1f, 0, 0, 1);
    ReactAt(0.0f);
    EXPECT_NEAR(player->mHorizontalSpeed, 0.1f / kStep, 1e-3f);

    const bool before = In(kIn_Supported);
    gEngineFrameTime = 0.0f;
    physics->character->Teleport(Vec4(0, 5, 0, 1));
    physics->character->Update(kStep, nullptr);
    player->React();
    EXPECT_EQ(In(kIn_Supported), before);
    EXPECT_NEAR(player->mHorizontalSpeed, 0.1f / kStep, 1e-3f);
}

TEST_F(PlayerReactTest, WithoutAStepDownHeightNoFloorIsWithinReach)
{
    ReactAt(0.3f);
    physics->SetMaxStepDownHeight(-1.0f);
    ReactAt(0.4f);
    EXPECT_FALSE(In(kIn_WithinAutomaticStepDownHeight));
    physics->SetMaxStepDownHeight(1.0f);
    ReactAt(0.6f);
    if (!In(kIn_Supported)) {
        EXPECT_TRUE(In(kIn_WithinAutomaticStepDownHeight)) << "a floor within reach below";
    }
    ReactAt(0.0f);
    EXPECT_FALSE(In(kIn_WithinAutomaticStepDownHeight)) << "clear while supported";
}

TEST_F(PlayerReactTest, OnASteepSlopeInTheAirTheDriftStopsAndSlippingWaitsForTheTimer)
{
    // A fixed board tilted 80 degrees about z, centred well away from the floor.
    hkpRigidBodyCinfo info;
    auto* shape = new hkpBoxShape(hkVector4(4.0f, 0.1f, 4.0f), 0.0f);
    info.m_shape = shape;
    info.m_position = hkVector4(20.0f, 0.0f, 0.0f);
    info.m_rotation = hkQuaternion(hkVector4(0, 0, 1), 80.0f * kPi / 180.0f);
    info.m_motionType = hkpMotion::MOTION_FIXED;
    auto* board = new MorvekPhysicsEntity_Havok(nullptr, new hkpRigidBody(info));
    shape->removeReference();
    ASSERT_TRUE(rig.world->AddEntity(board));

    ReactAt(0.0f);   // stood on the floor last
    // On the board's face: the surface point above its centre, a little out along its normal.
    const float c = std::cos(80.0f * kPi / 180.0f), sn = std::sin(80.0f * kPi / 180.0f);
    const Vec4 onBoard(20.0f - sn * 0.1f, c * 0.1f, 0.0f, 1.0f);
    // Slopes above 45 degrees are too steep to stand on.
    static_cast<MorvekPhysicsCharacter_Havok*>(physics->character)->SetMaxSlope(kPi / 4.0f);
    bool slid = false, slippedEarly = false;
    for (int f = 0; f < 20; ++f) {
        player->mMoveVelocity = Vec4(2, -1, 3);
        physics->character->Teleport(onBoard);
        physics->character->Update(kStep, nullptr);
        RenRecordSetPosition(RenGetRecord(id), onBoard);
        gEngineGameTime += kStep;
        gpPlayerManager->ReactAll();
        if (player->mMoveVelocity.x == 0.0f && player->mMoveVelocity.z == 0.0f && !In(kIn_Supported))
            slid = true;
        if (In(kIn_Slipping) && !In(kIn_DownwardVelocity))
            slippedEarly = true;
    }
    EXPECT_TRUE(slid) << "the horizontal velocity is zeroed on the slope";
    EXPECT_EQ(player->mMoveVelocity.y, -1.0f);
    EXPECT_FALSE(slippedEarly) << "In_Slipping waits for the airborne timer";
    EXPECT_TRUE(In(kIn_Slipping)) << "0.66 s on the slope: the timer has run out";
    rig.world->RemoveEntity(board);
    delete board;
}

// The player's destructible-material shield: made at Init from its physics
// bounds, updated in the move pass, its sweep held back by a teleport, and
// its bodies out of the physics world with the shut-down step or, without
// one, with the component.
TEST_F(PlayerReactTest, TheShieldIsMadeAtInitFollowsTheMovePassAndTakesItsBodiesAlong)
{
    DMMManager destruction(true, 0u, false);
    gpDMMManager = &destruction;
    CollisionSystem::SetWorld(rig.world);
    const size_t before = MorvekPhysicsRegistry::Get().entities.size();
    player->Init();
    DMMShield* shield = player->GetDMMShield();
    ASSERT_NE(shield, nullptr);
    EXPECT_TRUE(shield->IsConfigured());
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before + 16);
    ReactAt(0.0f);
    RenRecordSetPosition(RenGetRecord(id), Vec4(2, 0, 3, 1));
    const int countdown = shield->SweepCountdown();
    Control();
    EXPECT_NEAR(shield->Centre().x, 2.0f, 1e-5f);
    EXPECT_NEAR(shield->Centre().z, 3.0f, 1e-5f);
    EXPECT_EQ(shield->SweepCountdown(), countdown - 1) << "one update a move pass";
    player->OnTeleported(false);
    EXPECT_EQ(shield->SweepCountdown(), kDMMShieldSweepDelay);

    // A second Init replaces the shield; the shut-down step lets it go.
    player->Init();
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before + 16);
    player->Shutdown();
    EXPECT_EQ(player->GetDMMShield(), nullptr);
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before);
    player->Init();
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before + 16);
    gpPlayerManager->DestroyAll();
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before);
    // A component deleted without its shut-down step.
    auto* bare = new PlayerDravn(id);
    bare->Init();
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before + 16);
    delete bare;
    EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before);

    CollisionSystem::SetWorld(nullptr);
    gpDMMManager = nullptr;
}

TEST_F(PlayerReactTest, AReleasedLockWithTwoRequestsEndsTwoFramesAfterItsTimeOut)
{
    player->SetStrafeMode(true);
    player->SetStrafeMode(true);
    player->StartLockTimeOut();
    const float end = player->mTargeting.mLockTimeOutTimer.endTime;
    while (gEngineGameTime + kStep < end)
        ReactAt(0.0f);
    EXPECT_TRUE(player->mStrafeActive);
    ReactAt(0.0f);   // run out
    EXPECT_TRUE(player->mStrafeActive) << "one request left";
    ReactAt(0.0f);
    EXPECT_FALSE(player->mStrafeActive);
}

// ---------------------------------------------------------------------------
// The cloth's reads of the player, as the game binds them.

class PlayerClothTest : public PlayerReactTest {
protected:
    void SetUp() override
    {
        PlayerReactTest::SetUp();
        saved = GetClothServices();
        BindPlayerClothServices();
        piece.reset(new ClothPiece);
        piece->mOwner = id;
        piece->mBodyParts.mPiece = piece->mCollision.mPiece = piece->mForces.mPiece = piece.get();
    }
    void TearDown() override
    {
        piece->mCollision.Release();
        piece->mSkin.mParticleHot = nullptr;
        piece->mSkin.mParticleCount = 0;
        piece.reset();
        GetClothServices() = saved;
        PlayerReactTest::TearDown();
    }
    ClothServices saved;
    std::unique_ptr<ClothPiece> piece;
};

// The floor slab of the cape follows the real player's react pass: standing
// on the floor it lies just under its feet, in the air it drops far below,
// and landing brings it back.
TEST_F(PlayerClothTest, TheFloorSlabLiesAtTheFeetOfThePlayerStandingOnAFloorAndDropsWhileItIsInTheAir)
{
    // One body part, a small box the component owns; the slab is the last shape.
    physics->bodies.push_back({PhysicsFixture::Cube(hkpMotion::MOTION_KEYFRAMED, 1.0f, 0.2f), NameCrc("spine"), -1, 1});
    const float D = 0.05f;
    piece->mSkin.mCollideRepulsionMaxDist = D;
    piece->mCollision.Setup();
    ASSERT_FALSE(piece->mFailed);
    ASSERT_EQ(piece->mCollision.mShapeCount, 2);
    ClothBodyShape* floor = nullptr;
    for (int32_t i = 0; i < piece->mCollision.mShapeCount; ++i)
        if (piece->mCollision.mShapes[i].mFlags & kShapeFloor)
            floor = &piece->mCollision.mShapes[i];
    ASSERT_NE(floor, nullptr);

    struct Row {
        const char* what;
        float height;
        bool supported;
    } const rows[] = {{"standing", 0.0f, true}, {"in the air", 5.0f, false}, {"landed again", 0.0f, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ReactAt(row.height);
        ASSERT_EQ(player->IsSupported(), row.supported);
        piece->mCollision.UpdateShapes(kStep);
        EXPECT_EQ(piece->mCollision.mFloorActive, row.supported ? 1 : 0);
        const VintraMath::Mat44& at = floor->mWorldMatrix;
        const LocationComp* feet = RenGetMatrix(id);
        ASSERT_NE(feet, nullptr);
        if (row.supported) {
            // The slab's top is 0.02 - D above the feet, its up axis the support normal.
            EXPECT_NEAR(at.m[3][0], feet->matrix.m[3][0], 1e-4f);
            EXPECT_NEAR(at.m[3][1] + 5.0f, feet->matrix.m[3][1] + 0.02f - D, 1e-4f);
            EXPECT_NEAR(at.m[3][2], feet->matrix.m[3][2], 1e-4f);
            EXPECT_NEAR(at.m[1][1], 1.0f, 1e-4f);
        } else {
            EXPECT_LT(at.m[3][1], -900000.0f);
        }
    }
}

// The cape's weapon push reads the player's melee weapon only while the
// stored handle is still the live entity of its slot: once the weapon is
// destroyed and another entity takes its slot, nothing pushes.
TEST_F(PlayerClothTest, AWeaponWhoseSlotAnotherEntityTookPushesNothing)
{
    alignas(16) ClothParticleHotData hot{};
    piece->mSkin.mParticleHot = &hot;
    piece->mSkin.mParticleCount = 1;
    piece->mForces.mSpineWorldMatrix = VintraMath::Mat44();
    piece->mForces.mSpineWorldMatrix.m[3][0] = 1.0f;   // the push goes along y x (1, 0, 0) = -z
    const auto push = [&] {
        hot.mPos = Vec4(0.1f, 1.0f, 0.0f, 1.0f);   // 0.1 beside the blade's line
        hot.mVuror = Vec4(0, 0, 0, 0);
        piece->mForces.WeaponPush();
        return hot.mVuror;
    };
    const auto entityAtOrigin = [](const char* name) {
        Ren* ren = RenCreate(name, 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        RenRecordSetPosition(ren, Vec4(0, 0, 0, 1));
        return ren->renID;
    };
    const RenID weapon = entityAtOrigin("blade");
    player->mWeaponRen = weapon;
    EXPECT_NEAR(push().z, -2.4f, 1e-3f) << "the live weapon pushes";

    RenDestroy(weapon);
    const RenID other = entityAtOrigin("crate");
    ASSERT_EQ(other & 0xFFFF, weapon & 0xFFFF) << "the weapon's slot is reused";
    ASSERT_NE(other, weapon);
    VintraMath::Mat44 matrix;
    EXPECT_FALSE(GetClothServices().playerWeaponMatrix(id, matrix));
    EXPECT_EQ(push().z, 0.0f) << "the slot's new entity is not the weapon";

    player->mWeaponRen = other;
    EXPECT_NEAR(push().z, -2.4f, 1e-3f) << "a weapon handed over again pushes";
    player->mWeaponRen = 0;
}

} // namespace

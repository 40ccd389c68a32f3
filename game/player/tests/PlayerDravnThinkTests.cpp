// The player controller's think pass and its answers to the move set: the
// order of the pass, combo queueing, rank signals, facing rules and timers;
// the move-set outputs (mirrored signals, dashes, the out-of-control watch,
// the grip lift classes, step heights, the root drive, the cinematic style).
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "animation/gamelayer/AnimationComp.h"
#include "engine/base/EngineTime.h"
#include "game/hooks/QuorvaneGame.h"
#include "game/locomotion/ActionDirectLocomotion.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/schemas/MiniGameSchema.h"
#include "game/components/CharacterManager.h"
#include "game/components/SocialManager.h"
#include "game/powers/VurorGripManager.h"
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/tests/CharacterRoom.h"
#include "tests/support/LocomotionWriter.h"

namespace {

using namespace PlayerDravnTesting;

// The step hook is a lambda without captures, so the steps it reports go into a global. The vector
// outlives a fixture, which is why SetUp empties it, and a test that runs more than one pass
// clears it again before a pass it wants to read alone.
std::vector<int> gSteps;

// A player whose think pass is watched, with a grip component.
class PlayerThinkTest : public PlayerDravnTest {
protected:
    PlayerThinkTest()
    {
        // Set in the constructor because gtest runs it before SetUp, so the sample locomotion is
        // already listed when the base fixture starts up.
        extraFiles = {{LocomotionWrite::Path("sample"), LocomotionWrite::Write(LocomotionWrite::NavAndCombat())}};
    }
    void RegisterMoreTypes() override
    {
        // The locomotion definitions' types.
        std::unique_ptr<GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
        hooks->RegisterGameDefTypes();
    }
    void SetUp() override
    {
        PlayerDravnTest::SetUp();
        // The global points at a member of this fixture, so it is set anew for each test and must
        // be taken back before the fixture dies.
        gpVurorGripManager = &grips;
        gSteps.clear();
        PlayerDravn::sThinkStepHook = [](const PlayerDravn&, int step) { gSteps.push_back(step); };
    }
    void TearDown() override
    {
        // The hook goes first, so nothing run during the teardown adds to gSteps. The grip
        // components are destroyed after the base teardown but while the global still points at
        // their manager; only then is it cleared.
        PlayerDravn::sThinkStepHook = nullptr;
        PlayerDravnTest::TearDown();
        grips.DestroyAllComps();
        gpVurorGripManager = nullptr;
    }
    PlayerDravn* Player(const Vec4& at = Vec4(0, 0, 0, 1))
    {
        const RenID id = MakeCharacter("hero", at);
        // The grip component is created and set up before the player component, so it is already
        // there when Init runs. Tests that need the Ren id take it from Owner().
        grips.CreateVurorGripComp(id);
        grips.InitVurorGripComp(id);
        PlayerDravn* dravn = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(id));
        dravn->Init();
        return dravn;
    }
    bool In(const PlayerDravn* p, int signal) { return p->SignalIn(signal); }
    bool Out(const PlayerDravn* p, int signal) { return p->SignalOut(signal); }
    // A one-unit crate of the mass on the Ren.
    void Crate(RenID id, float mass)
    {
        PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(id);
        const Vec4* at = RenGetPosition(id);
        // The box is built around the Ren's position at this moment, with half extents of 0.5, so
        // the Ren must already stand where the crate is wanted. The owner set below ties the body
        // back to the Ren, and the entry in the component's bodies lets StrikeWith find it.
        MorvekPhysicsEntity_Havok* body =
            CharacterRoom::Box(*rig.world, at->x, at->y, at->z, 0.5f, 0.5f, 0.5f, 0.0f, hkpMotion::MOTION_DYNAMIC);
        body->SetMass(mass);
        body->owner = id;
        comp->bodies.push_back({body, 1u, -1, 1});
    }
    // Reads the third row of the Ren's matrix, its local z axis in the world. An unturned
    // character gives (0, 0, 1), and one turned to face +x gives (1, 0, 0), so the facing test can
    // tell a turn by one coordinate.
    static Vec4 Forward(RenID ren)
    {
        const LocationComp* location = RenGetMatrix(ren);
        return Vec4(location->matrix.m[2][0], location->matrix.m[2][1], location->matrix.m[2][2]);
    }

    VurorGripManager grips;
};

// ---------------------------------------------------------------------------
// The think pass.

// Preserved control keeps the left stick's meaning while the camera turns,
// until the stick is let go or turned back within the cancel window.
TEST_F(PlayerThinkTest, PreservedControlEndsWhenTheStickIsReleasedOrReversedWithinTheWindow)
{
    MakeCameras();
    // With a window of 0.25 s and a tolerance of 45 degrees, the input (0.8, 0.6) lies about 37
    // degrees from (1, 0) and is accepted, while (-1, 0) lies 180 degrees away and ends the
    // control. The same reversal 0.4 s back falls outside the window and is ignored. In the last
    // row both inputs agree, so only the zero magnitude can end it.
    struct Case {
        const char* what;
        float magnitude;
        float olderX, olderY;   // the older input, 0.1 s before the newest (1, 0)
        float olderAge;         // how long before the newest it came
        bool ends;
    } const cases[] = {
        {"held the same way", 1.0f, 1.0f, 0.0f, 0.1f, false},
        {"turned within the tolerance", 1.0f, 0.8f, 0.6f, 0.1f, false},
        {"reversed within the window", 1.0f, -1.0f, 0.0f, 0.1f, true},
        {"reversed before the window", 1.0f, -1.0f, 0.0f, 0.4f, false},
        {"let go", 0.0f, 1.0f, 0.0f, 0.1f, true},
    };
    PlayerDravn* p = Player();
    RenAttribSetFloat(p->mOwner, NameCrc("Orsek_PreservedCamera_Cancel_Time"), 0.25f);
    RenAttribSetFloat(p->mOwner, NameCrc("Orsek_PreservedCamera_Cancel_Angle_Tolerance"), 45.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sequence for each case, or the inputs of the case before would still lie within
        // the window and could decide the result.
        p->mControlSequence = LocomoteControlSequence(50, 0.5f);
        p->mControlSequence.AddInput(c.olderX, c.olderY, 1.0f, 0.0f);
        p->mControlSequence.AddInput(1.0f, 0.0f, 1.0f, c.olderAge);
        p->mMoveMagnitude = c.magnitude;
        p->EnterPreservedControlFromCamera();
        // The stored basis has to be in use before the update; otherwise a case that expects the
        // end would pass without the update having done anything.
        ASSERT_TRUE(p->mUseStoredCameraBasis);
        p->UpdatePreservedControl();
        EXPECT_EQ(p->mUseStoredCameraBasis, !c.ends);
    }
}

TEST_F(PlayerThinkTest, ThePassRunsItsStepsInOrderAndOnlyTheCameraWhilePaused)
{
    PlayerDravn* dravn = Player(Vec4(3, 0, 4, 1));
    dravn->Think();
    // A running pass reports 1 and then 4 to 21. Step 3 shows up only in the paused pass below,
    // and step 2 in neither.
    std::vector<int> all{1};
    for (int step = 4; step <= 21; ++step)
        all.push_back(step);
    EXPECT_EQ(gSteps, all);
    EXPECT_EQ(dravn->mPreviousPosition.x, 3.0f);

    gSteps.clear();
    // A frame time of zero is what the pass takes for a pause. The Ren is moved to x = 9 as well,
    // so the unchanged previous position of 3 shows that a paused pass does not record where the
    // player stands.
    gEngineFrameTime = 0.0f;
    RenRecordSetPosition(RenGetRecord(dravn->Owner()), Vec4(9, 0, 9, 1));
    dravn->Think();
    EXPECT_EQ(gSteps, (std::vector<int>{1, 3})) << "paused: the camera stick and camera step only";
    EXPECT_EQ(dravn->mPreviousPosition.x, 3.0f);

    gSteps.clear();
    // Time runs again, so the pass that stops after step 1 does so because of the sleep flag and
    // not the pause.
    gEngineFrameTime = 1.0f / 30.0f;
    dravn->mSleeping = true;
    dravn->Think();
    EXPECT_EQ(gSteps, (std::vector<int>{1}));
}

TEST_F(PlayerThinkTest, ABehaviourLimitSkipsTheRestOfThePassPlayTimeIncluded)
{
    PlayerDravn* dravn = Player();
    // Play time is kept in the persistence record, which a player from Player() does not have yet.
    dravn->InitFromPersistance(0);
    ASSERT_NE(dravn->Persistance(), nullptr);
    AnimationComp animation(dravn->Owner());
    // A running delay stops the pass after step 10, so steps 11 to 21 do not run. Play time is
    // added in that skipped part, from the real frame time: with 0.5 s set below it stays as it
    // was here, and grows by 0.5 once the delay is zero.
    animation.checkDelay = 1.0f;   // a physical behaviour's delay runs
    dravn->mAnimation = &animation;
    gEngineRealFrameTime = 0.5f;
    const float played = dravn->Persistance()->GetPlayTime();
    dravn->Think();
    EXPECT_EQ(gSteps.back(), 10);
    EXPECT_EQ(dravn->Persistance()->GetPlayTime(), played);

    animation.checkDelay = 0.0f;   // no delay: the pass goes on
    gSteps.clear();
    dravn->Think();
    EXPECT_EQ(gSteps.back(), 21);
    EXPECT_EQ(dravn->Persistance()->GetPlayTime(), played + 0.5f);
    // The animation component lives on this function's stack, so the player must let go of it
    // before the function returns and the fixture tears the player down.
    dravn->mAnimation = nullptr;
    gEngineRealFrameTime = 0.0f;
}

TEST_F(PlayerThinkTest, AComboWindowQueuesTheFirstAttackPressed)
{
    PlayerDravn* dravn = Player();
    const int queued[6] = {kIn_GlaiveComboQueued, kIn_PushComboQueued, kIn_LightningComboQueued,
                           kIn_GripComboQueued, kIn_GrappleBYComboQueued, kIn_GrappleAXComboQueued};
    struct Row {
        const char* what;
        bool window;
        std::vector<int> pressed;
        int expected;   // the queued signal, -1 for none changed
    };
    // The row with both blade and push pressed fixes the priority: the blade wins and the push is
    // not queued beside it. The first row and the last show that a press without a window, and a
    // window without a press, both leave the earlier queue alone.
    const Row rows[] = {
        {"closed window", false, {kIn_EmberbrandAtkPressed}, -1},
        {"blade and push: the blade", true, {kIn_EmberbrandAtkPressed, kIn_PushAtkPressed}, kIn_GlaiveComboQueued},
        {"push alone", true, {kIn_PushAtkPressed}, kIn_PushComboQueued},
        {"grapple AX", true, {kIn_GrappleAXPressed}, kIn_GrappleAXComboQueued},
        {"nothing pressed", true, {}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (int s : queued)
            SetIn(dravn->Owner(), s, false);
        SetIn(dravn->Owner(), kIn_ComboQueued, false);
        // No row presses the lightning attack, so this signal can only be a leftover. A new queue
        // must clear it, and a call that queues nothing must keep it.
        SetIn(dravn->Owner(), kIn_LightningComboQueued, true);   // an earlier queue
        for (int s : {kIn_EmberbrandAtkPressed, kIn_PushAtkPressed, kIn_GrappleAXPressed})
            SetIn(dravn->Owner(), s, false);
        for (int s : row.pressed)
            SetIn(dravn->Owner(), s, true);
        // The window is a counted flag, so the set here and the release after the call have to
        // pair up; a count left over would keep the window open for the next row.
        if (row.window)
            dravn->mEvents->SetCountedFlag(kIn_ComboWindow, true);
        dravn->QueueCombo(kIn_ComboWindow, kIn_GlaiveComboQueued, kIn_PushComboQueued, kIn_LightningComboQueued,
                          kIn_GripComboQueued, kIn_GrappleBYComboQueued, kIn_GrappleAXComboQueued, kIn_ComboQueued);
        if (row.window)
            dravn->mEvents->SetCountedFlag(kIn_ComboWindow, false);
        // Exactly one of the six signals may be on. When nothing was queued it is the lightning
        // leftover, otherwise the row's own, which also proves that the leftover was cleared.
        for (int s : queued)
            EXPECT_EQ(In(dravn, s), row.expected == -1 ? s == kIn_LightningComboQueued : s == row.expected) << s;
        EXPECT_EQ(In(dravn, kIn_ComboQueued), row.expected != -1);
    }
}

TEST_F(PlayerThinkTest, RankSignalsFollowTheRecordsRank)
{
    PlayerDravn* dravn = Player();
    const auto ranks = [&] {
        std::vector<bool> on;
        for (int i = 0; i < 5; ++i)
            on.push_back(In(dravn, kIn_CanDoVurorPushRank1 + i));
        return on;
    };
    dravn->RefreshPushRankSignals();
    EXPECT_EQ(ranks(), (std::vector<bool>{true, false, false, false, false})) << "no record reads as rank 1";

    dravn->InitFromPersistance(0);
    uint8_t* stored = dravn->Persistance()->GetActiveRanks();
    // Rank 5 is raised by hand as a stale signal. The refresh for rank 3 has to raise ranks 1 to 3
    // and also lower this one, since the signals are cumulative up to the stored rank.
    SetIn(dravn->Owner(), kIn_CanDoVurorPushRank5, true);
    stored[PlayerDravn::kRankPowerPush] = 3;
    dravn->RefreshPushRankSignals();
    EXPECT_EQ(ranks(), (std::vector<bool>{true, true, true, false, false}));
    // Seven is out of range. The signals stay as rank 3 left them; the value is neither cut down
    // to 5 nor read as rank 1.
    stored[PlayerDravn::kRankPowerPush] = 7;
    dravn->RefreshPushRankSignals();
    EXPECT_EQ(ranks(), (std::vector<bool>{true, true, true, false, false})) << "a rank above 5 changes nothing";
    // Grip has its own entry in the stored ranks and its own signals, so it can be at rank 5 while
    // the push entry still holds 7.
    stored[PlayerDravn::kRankPowerGrip] = 5;
    dravn->RefreshGripRankSignals();
    EXPECT_TRUE(In(dravn, kIn_CanDoVurorGripRank5));
}

TEST_F(PlayerThinkTest, FacingRulesTurnTowardTheTargetsTheMoveSetNames)
{
    PlayerDravn* dravn = Player();
    const RenID side = MakeCharacter("side", Vec4(5, 0, 0, 1));   // 90 degrees to the right
    dravn->mTargeting.mRangedTarget = side;
    // The target is a quarter turn away, well beyond this limit, so the melee rule that keeps the
    // player facing its target must refuse the turn.
    dravn->mMeleeFaceMaxAngle = 0.5f;

    SetOut(dravn->Owner(), kOut_StayFacingToRangedTargetWithinLimit, true);
    dravn->ApplyFacingRules();
    EXPECT_NEAR(Forward(dravn->Owner()).z, 1.0f, 1e-4f) << "not an AI: no turn";
    // The signal is put back by hand so that the next case tests one rule alone.
    SetOut(dravn->Owner(), kOut_StayFacingToRangedTargetWithinLimit, false);

    dravn->mTargeting.mMeleeTarget = side;
    SetOut(dravn->Owner(), kOut_StayFacingToMeleeTarget, true);
    dravn->ApplyFacingRules();
    EXPECT_NEAR(Forward(dravn->Owner()).z, 1.0f, 1e-4f) << "beyond the angle limit";
    SetOut(dravn->Owner(), kOut_StayFacingToMeleeTarget, false);

    // The turn signals are one-shot requests: the rule carries them out and clears them. They
    // ignore the angle limit, which is still 0.5 here while the player turns the full 90 degrees.
    // Both targets are the same Ren, so the expected facing is the same whichever of the two is
    // served.
    SetOut(dravn->Owner(), kOut_TurnToTarget, true);
    SetOut(dravn->Owner(), kOut_TurnToMeleeTarget, true);
    dravn->ApplyFacingRules();
    EXPECT_NEAR(Forward(dravn->Owner()).x, 1.0f, 1e-4f);
    EXPECT_NEAR(dravn->GetFaceDir2D().x, 1.0f, 1e-4f) << "the controller is told of the turn";
    EXPECT_FALSE(Out(dravn, kOut_TurnToTarget));
    EXPECT_FALSE(Out(dravn, kOut_TurnToMeleeTarget));
}

TEST_F(PlayerThinkTest, TimersOfThePassRaiseTheirSignals)
{
    PlayerDravn* dravn = Player();
    // One frame is 1/30 s, about 0.033 s, which is short of 0.05. The second frame brings the sum
    // to about 0.067 s and raises the signal. A frame without running clears both the signal and
    // the time, so the running has to be unbroken.
    RenAttribSetFloat(dravn->Owner(), NameCrc("Orsek_RunningGlaiveStrike_Time_Running"), 0.05f);
    SetIn(dravn->Owner(), kIn_Running, true);
    dravn->Think();
    EXPECT_FALSE(In(dravn, kIn_RunningGlaiveAtk_Available)) << "one frame of running";
    dravn->Think();
    EXPECT_TRUE(In(dravn, kIn_RunningGlaiveAtk_Available));
    SetIn(dravn->Owner(), kIn_Running, false);
    dravn->Think();
    EXPECT_FALSE(In(dravn, kIn_RunningGlaiveAtk_Available));
    EXPECT_EQ(dravn->mRunningGlaiveTime, 0.0f);

    // Cool-downs: each runs out once and stops.
    SetIn(dravn->Owner(), kIn_PoisonGasTimerFinished, false);
    // These timers compare against the game time, which the test moves by hand. The first pass
    // therefore sees no time gone, and the added second takes both past their 0.5 s.
    dravn->mPoisonGasTimer.Start(0.5f, gEngineGameTime);
    dravn->mPushCooldownTimer.Start(0.5f, gEngineGameTime);
    dravn->Think();
    EXPECT_FALSE(In(dravn, kIn_PoisonGasTimerFinished));
    gEngineGameTime += 1.0f;
    dravn->Think();
    EXPECT_TRUE(In(dravn, kIn_PoisonGasTimerFinished));
    EXPECT_TRUE(In(dravn, kIn_PushAtkAvailable));
    // Cleared by hand so that a second raise would be seen. The time is still past the timer's
    // end, so only a timer that stopped itself keeps the signal down.
    SetIn(dravn->Owner(), kIn_PushAtkAvailable, false);
    dravn->Think();
    EXPECT_FALSE(In(dravn, kIn_PushAtkAvailable)) << "a stopped timer raises nothing again";
}

// A Ren's own collision-damage record: its group, and the largest damage.
void RegisterCollisionDamageTags()
{
    // Static, so the pointers handed to the registration stay valid after this function returns.
    // The empty entry closes the tag list.
    static Def::AttribTagSpec tags[] = {
        {NameCrc("cd_maxDamage"), "cd_maxDamage", Def::DT_FLOAT, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        Def::AttribTagSpec{},
    };
    static Def::AttribTagGroup group{NameCrc("CollisionDamageTestTags"), "CollisionDamageTestTags", "CollisionDamageTestTags",
                                     0, {NameCrc("ATTRIB_GROUP_ACTOR_COLLISION_DAMAGE"), 0, 0, 0}, tags, 0, nullptr,
                                     nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
}

// The player's listener hears the crate's body meet one of the player's
// bodies, moving at the speed towards it (along -z) before the step's solver
// stopped it.
void StrikeWith(PlayerDravn* dravn, RenID crate, float speed)
{
    MorvekPhysics::CollisionData data;
    // The crate needs a physics component with at least one body, so Crate must have run for it.
    // The strike moves along -z against a normal along +z, which makes the closing speed equal to
    // the given speed.
    data.otherEntity = gpPhysicsManager->FindPhysicsComp(crate)->bodies.at(0).body;
    data.otherVelocity[2] = -speed;
    data.position[2] = 0.5f;
    data.normal[2] = 1.0f;
    // No physics step runs in these tests, so the contact flag is raised by hand. The strike is
    // only noted here; the damage is dealt by the next Think, which also clears the flag.
    dravn->mContactSeen = true;
    dravn->HearStrike(crate, data);
}

// The player, someone who throws things at it, and the player's game
// component, which keeps the last damage it took.
class ContactDamageTest : public PlayerThinkTest {
protected:
    void SetUp() override
    {
        PlayerThinkTest::SetUp();
        RegisterCollisionDamageTags();
        // The social manager is in place before the player is made, and stays until its components
        // are destroyed in TearDown.
        gpSocialManager = &social;
        dravn = Player();
        thrower = MakeCharacter("thrower", Vec4(5, 0, 0, 1));
        game = gpGameManager->FindGameComp(dravn->Owner());
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests use this
        // pointer without checking it again.
        ASSERT_NE(game, nullptr);
    }
    void TearDown() override
    {
        social.DestroyAll();
        gpSocialManager = nullptr;
        RenDestroy(thrower);
        PlayerThinkTest::TearDown();
    }
    // A one-unit crate of mass 10 whose own speed table's largest damage is the given.
    RenID ThrownCrate(float maxDamage)
    {
        // Made two units in front of a player at the origin. The caller owns the crate and
        // destroys its Ren.
        const RenID crate = MakeCharacter("crate", Vec4(0, 0, 2, 1));
        RenAttribSetFloat(crate, NameCrc("cd_maxDamage"), maxDamage);
        Crate(crate, 10.0f);
        return crate;
    }

    SocialManager social;
    PlayerDravn* dravn = nullptr;
    RenID thrower = 0;
    GameComp* game = nullptr;
};

TEST_F(ContactDamageTest, ContactDamageNeedsARecentAttackerAndSpeed)
{
    struct Row {
        const char* what;
        bool attacked;
        bool byPlayer;
        float speed;
        float damage;   // 0: none
    };
    // The record's thresholds: low 6 (x0.25), medium 7 (x0.5), high 8 (x1) of 40.
    const Row rows[] = {
        {"nobody threw it", false, false, 10.0f, 0.0f},
        {"the player threw it", true, true, 10.0f, 0.0f},
        {"below the low threshold", true, false, 5.0f, 0.0f},
        {"above the low threshold", true, false, 6.5f, 10.0f},
        {"above the high threshold", true, false, 9.0f, 40.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const RenID crate = ThrownCrate(40.0f);
        // By the think the player's bodies have all but stopped it.
        gpPhysicsManager->FindPhysicsComp(crate)->SetVelocity(Vec4(0, 0, -0.8f), 1.0f);
        SocialComp* comp = social.GetOrCreateSocialComp(crate);
        if (row.attacked)
            comp->SetLastAttacker(row.byPlayer ? dravn->Owner() : thrower, 0);
        // An empty record has attacker 0, so the check below can tell that no damage arrived in
        // this row.
        game->lastDamage = GameDamage();
        StrikeWith(dravn, crate, row.speed);
        EXPECT_TRUE(dravn->mContactSeen);
        dravn->Think();
        EXPECT_FALSE(dravn->mContactSeen);
        if (row.damage == 0.0f) {
            EXPECT_EQ(game->lastDamage.attacker, 0u);
        } else {
            EXPECT_EQ(game->lastDamage.attacker, thrower);
            EXPECT_FLOAT_EQ(game->lastDamage.amount, row.damage);
            EXPECT_EQ(game->lastDamage.DamageType(), 4);
            EXPECT_NEAR(game->lastDamage.GetHitDirection().z, -1.0f, 1e-4f);
        }
        social.DestroyAll();
        RenDestroy(crate);
    }
    // The noted strike now names a crate that no longer exists. There is nothing to compare
    // afterwards; the pass just has to get through with the stale id.
    const RenID gone = ThrownCrate(40.0f);
    StrikeWith(dravn, gone, 9.0f);
    RenDestroy(gone);   // destroyed between the step and the think
    dravn->Think();
}

// A thrown crate hurts the player once as it strikes, not again while it
// stays against the player (resting, rolling, or moved against it while it
// touches), and again once it has been apart from the player for half a
// second; another crate hurts as it strikes. Of a step's contacts the
// fastest strike counts, whatever the contacts heard after it.
TEST_F(ContactDamageTest, AThrownThingHurtsAsItStrikesNotAgainWhileItStaysAgainstThePlayer)
{
    const float start = gEngineGameTime;
    // The largest damage is 20 and a strike at 9 is above the high threshold, so a strike that
    // counts deals exactly 20.
    const RenID crates[2] = {ThrownCrate(20.0f), ThrownCrate(20.0f)};
    struct Contact {
        int crate;
        float speed;
    };
    struct Frame {
        const char* what;
        float time;   // seconds after the first strike
        std::vector<Contact> contacts;
        float damage;   // 0: none
    };
    // The half second runs from the last contact, not from the last strike. At 0.8 s the strike is
    // 0.8 s old, but the crate touched at 0.4 s, so it still counts as staying and does nothing.
    // From 0.8 s to 1.5 s is 0.7 s without contact, so it hurts again. The last frame shows that
    // the contact time is kept for each crate on its own.
    const Frame frames[] = {
        {"the first crate strikes, then touches slowly in the same step", 0.0f, {{0, 9.0f}, {0, 2.0f}}, 20.0f},
        {"still against the player the next frame", 0.033f, {{0, 9.0f}}, 0.0f},
        {"resting against it", 0.4f, {{0, 0.5f}}, 0.0f},
        {"moved hard against it while it still touches", 0.8f, {{0, 9.0f}}, 0.0f},
        {"back after seven tenths of a second apart", 1.5f, {{0, 9.0f}}, 20.0f},
        {"another crate strikes while the first is against the player", 1.533f, {{0, 0.5f}, {1, 9.0f}}, 20.0f},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.what);
        gEngineGameTime = start + frame.time;
        // The attacker is renewed at the frame's own time, so a frame without damage is explained
        // by the contact and not by an attack that is too old.
        for (RenID crate : crates)
            social.GetOrCreateSocialComp(crate)->SetLastAttacker(thrower, 0);
        game->lastDamage = GameDamage();
        // The order matters in the first frame: the slow contact is heard last and must not
        // replace the strike at 9, or no damage would follow.
        for (const Contact& contact : frame.contacts)
            StrikeWith(dravn, crates[contact.crate], contact.speed);
        dravn->Think();
        EXPECT_FLOAT_EQ(game->lastDamage.amount, frame.damage);
    }
    gEngineGameTime = start;
    social.DestroyAll();
    for (RenID crate : crates)
        RenDestroy(crate);
}

// ---------------------------------------------------------------------------
// Move-set outputs.

TEST_F(PlayerThinkTest, TheMoveWindowMirrorsIntoBothSignalsOnAChange)
{
    PlayerDravn* dravn = Player();
    dravn->SetMoveWindowOpen(true);
    EXPECT_TRUE(In(dravn, kIn_MoveWindowOpen));
    EXPECT_TRUE(Out(dravn, kOut_MoveWindowOpen));
    // The input signal is lowered behind the player's back. Opening an already open window leaves
    // it down, which shows that the method compares with the state it keeps and does not write the
    // signals on every call.
    SetIn(dravn->Owner(), kIn_MoveWindowOpen, false);
    dravn->SetMoveWindowOpen(true);
    EXPECT_FALSE(In(dravn, kIn_MoveWindowOpen)) << "no change, nothing written";
    dravn->SetMoveWindowOpen(false);
    EXPECT_FALSE(Out(dravn, kOut_MoveWindowOpen));

    // The window was closed just above, so the move set's signal counts as a change here and
    // reaches the input side.
    SetOut(dravn->Owner(), kOut_MoveWindowOpen, true);
    SetOut(dravn->Owner(), kOut_AllowDoubleJump, true);
    SetOut(dravn->Owner(), kOut_Airborne, true);
    dravn->HandleMoveSetOutputs();
    EXPECT_TRUE(In(dravn, kIn_MoveWindowOpen));
    EXPECT_TRUE(In(dravn, kIn_AllowDoubleJump));
    EXPECT_TRUE(In(dravn, kIn_Airborne));
}

// The character's blocking quadrants end when the move set asks and when the
// player stops blocking: the attacker in its slots and the last quadrant
// chosen go. While the player blocks, or when it never blocked, they stay.
TEST_F(PlayerThinkTest, TheBlockingQuadrantsEndOnTheMoveSetsSignalAndWhenTheBlockEnds)
{
    PlayerDravn* dravn = Player();
    const RenID owner = dravn->Owner();
    CharacterComp* character = FindCharacterComp(owner);
    ASSERT_NE(character, nullptr);
    const RenID raider = MakeCharacter("raider", Vec4(0, 0, 2, 1));
    // Puts the character into one known state, a single attacker and slot 3, whatever the step
    // before left behind. Dropping it means no attackers and a slot of -1.
    const auto attacked = [&] {
        character->ClearAttackers();
        character->AddAttacker(raider, Vec4(0, 0, 2, 1), NameCrc("LeftUp"));
        character->lastAttackerSlot = 3;
    };
    const auto kept = [&] { return character->attackerCount == 1 && character->lastAttackerSlot == 3; };
    const auto dropped = [&] { return character->attackerCount == 0 && character->lastAttackerSlot == -1; };

    attacked();
    dravn->HandleMoveSetOutputs();
    EXPECT_TRUE(kept()) << "never blocked, no signal";
    SetOut(owner, kOut_StopQuadrantBlocking, true);
    dravn->HandleMoveSetOutputs();
    EXPECT_TRUE(dropped()) << "the move set's signal";
    EXPECT_FALSE(Out(dravn, kOut_StopQuadrantBlocking));

    attacked();
    // Support, the move set's blocking signal and the held button are all set for IsBlocking to
    // report true, and the assert makes sure of it. The call that follows also lets the player
    // note that it blocks, which the end of the block is measured against.
    SetIn(owner, kIn_Supported, true);
    SetOut(owner, kOut_Blocking, true);
    SetIn(owner, kIn_BlockHolding, true);
    ASSERT_TRUE(dravn->IsBlocking());
    dravn->HandleMoveSetOutputs();
    EXPECT_TRUE(kept()) << "blocking";
    SetIn(owner, kIn_BlockHolding, false);
    dravn->HandleMoveSetOutputs();
    EXPECT_TRUE(dropped()) << "the block ended";
    // The player is still not blocking, but it was not blocking on the last call either. Without
    // that change from blocking to not blocking the new attacker stays.
    attacked();
    dravn->HandleMoveSetOutputs();
    EXPECT_TRUE(kept()) << "only the frame the block ends";
}

TEST_F(PlayerThinkTest, ADashStartsOnlyWhenNoStartIsPending)
{
    PlayerDravn* dravn = Player();
    dravn->mFaceDir2D = Vec4(1, 0, 0);
    SetOut(dravn->Owner(), kOut_StartDash, true);
    dravn->HandleMoveSetOutputs();
    EXPECT_TRUE(dravn->mStateFlags[PlayerDravn::kDashPending]);
    EXPECT_EQ(dravn->mDashDirection.x, 1.0f);

    // The start signal is still on and the first start is still pending, so a second start would
    // turn the dash to the new facing. The direction must stay the one taken when the dash was
    // asked for.
    dravn->mFaceDir2D = Vec4(0, 0, 1);
    dravn->HandleMoveSetOutputs();
    EXPECT_EQ(dravn->mDashDirection.x, 1.0f) << "a pending start is not restarted";

    // A dash push takes its speed from the ability's distance and time.
    SetOut(dravn->Owner(), kOut_StartDash, false);
    dravn->ResetMovementVelocity();
    dravn->mDashDirection = Vec4(0, 0, 1);
    // Six units in two seconds give a speed of 3, applied along the dash direction, here z. The
    // velocity is reset first so that nothing else adds to it, and the stop signal later clears
    // both the duration and the velocity.
    dravn->mDashPushDistance = 6.0f;
    dravn->mDashPushDuration = 2.0f;
    SetOut(dravn->Owner(), kOut_StartDashVurorPush, true);
    dravn->HandleMoveSetOutputs();
    EXPECT_EQ(dravn->mMoveVelocity.z, 3.0f);
    EXPECT_TRUE(dravn->mStateFlags[PlayerDravn::kMoveDashing]);
    SetIn(dravn->Owner(), kIn_StopDashVurorPush, true);
    dravn->HandleMoveSetOutputs();
    EXPECT_EQ(dravn->mDashPushDuration, 0.0f);
    EXPECT_EQ(dravn->mMoveVelocity.z, 0.0f);
}

TEST_F(PlayerThinkTest, AnOutOfControlCharacterThatStaysPutIsRecoveredAfterTenSeconds)
{
    struct Row {
        const char* what;
        float stepPerFrame;   // units moved each 0.5 s frame
        bool recovered;
    };
    // The loop runs 22 frames of 0.5 s, 11 s in all and just past the ten. At 0.1 units a frame
    // the character drifts 2.2 units and stays within the 4, so it is recovered; at 5 units a
    // frame it leaves that range on every frame and the watch never completes.
    const Row rows[] = {{"stays within 4 units", 0.1f, true}, {"moves on", 5.0f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PlayerDravn* dravn = Player();
        gEngineFrameTime = 0.5f;
        SetOut(dravn->Owner(), kOut_OutOfControl, true);
        SetIn(dravn->Owner(), kIn_OutOfControl, true);
        Vec4 at(0, 5, 0, 1);
        for (int frame = 0; frame < 22; ++frame) {
            at.x += row.stepPerFrame;
            RenRecordSetPosition(RenGetRecord(dravn->Owner()), at);
            dravn->HandleOutOfControl();
        }
        EXPECT_EQ(!In(dravn, kIn_OutOfControl), row.recovered);
        const RenID owner = dravn->Owner();
        // Each row needs a player whose watch has not started. The player component goes before
        // the Ren it belongs to, and the frame time is put back for the code that follows.
        gpPlayerManager->DestroyAll();
        RenDestroy(owner);
        gEngineFrameTime = 1.0f / 30.0f;
    }
}

TEST_F(PlayerThinkTest, StandingArmsTheAirRecoveryWindow)
{
    PlayerDravn* dravn = Player();
    RenAttribSetFloat(dravn->Owner(), NameCrc("Orsek_OutOfControl_RecoveryTimer"), 1.0f);
    // The signal stays on for the whole test, so the differences come from the support flag and
    // the clock. Standing arms the window, losing the ground opens it, and two seconds against a
    // timer of one close and disarm it.
    SetOut(dravn->Owner(), kOut_OutOfControl, true);
    dravn->HandleOutOfControl();
    EXPECT_FALSE(In(dravn, kIn_WithinAirRecoveryTime)) << "a fall without having stood";

    dravn->mStateFlags[PlayerDravn::kSupported] = true;
    dravn->HandleOutOfControl();
    EXPECT_TRUE(dravn->mAirRecoveryArmed);
    dravn->mStateFlags[PlayerDravn::kSupported] = false;
    dravn->HandleOutOfControl();
    EXPECT_TRUE(In(dravn, kIn_WithinAirRecoveryTime));
    gEngineGameTime += 2.0f;
    dravn->HandleOutOfControl();
    EXPECT_FALSE(In(dravn, kIn_WithinAirRecoveryTime)) << "the window closes when its timer runs out";
    EXPECT_FALSE(dravn->mAirRecoveryArmed);
}

TEST_F(PlayerThinkTest, StepHeightsAreOffWhileDisabledAndTheAttributesAfter)
{
    PlayerDravn* dravn = Player();
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(dravn->Owner());
    physics->character = new MorvekPhysicsCharacter_Havok;   // the component deletes it
    physics->SetMaxStepDownHeight(0.3f);
    physics->SetMaxStepUpHeight(0.2f);
    dravn->mPhysics = physics;
    // Only the step-down height gets an attribute. It replaces the 0.3 set above, while the
    // step-up height has to keep its 0.2.
    RenAttribSetFloat(dravn->Owner(), NameCrc("characterNavigation_maxStepDownHeight"), 0.7f);
    dravn->HandleMoveSetOutputs();
    EXPECT_FLOAT_EQ(physics->GetMaxStepDownHeight(), 0.7f) << "the attribute";
    EXPECT_FLOAT_EQ(physics->GetMaxStepUpHeight(), 0.2f) << "no attribute, never disabled: as set up";

    // While disabled both heights read -1. The step-up height has no attribute to be read back
    // from, so its 0.2 must be remembered before the -1 is written.
    SetOut(dravn->Owner(), kOut_DisableStepDownHeight, true);
    SetOut(dravn->Owner(), kOut_DisableStepUpHeight, true);
    dravn->HandleMoveSetOutputs();
    EXPECT_EQ(physics->GetMaxStepDownHeight(), -1.0f);
    EXPECT_EQ(physics->GetMaxStepUpHeight(), -1.0f);
    SetOut(dravn->Owner(), kOut_DisableStepDownHeight, false);
    SetOut(dravn->Owner(), kOut_DisableStepUpHeight, false);
    dravn->HandleMoveSetOutputs();
    EXPECT_FLOAT_EQ(physics->GetMaxStepDownHeight(), 0.7f);
    EXPECT_FLOAT_EQ(physics->GetMaxStepUpHeight(), 0.2f) << "a Ren without the attribute gets its height back";
}

TEST_F(PlayerThinkTest, TheRootDriveIsArmedOncePerPeriod)
{
    PlayerDravn* dravn = Player();
    SetOut(dravn->Owner(), kOut_RootDrivingPosition, true);
    dravn->HandleMoveSetOutputs();
    EXPECT_TRUE(dravn->mRootDriveEnabled);
    dravn->mRootDriveTime = 0.75f;   // the movement update has run on
    dravn->HandleMoveSetOutputs();
    EXPECT_EQ(dravn->mRootDriveTime, 0.75f) << "armed once";
    // Dropping the signal ends the period. When it comes back, the 0.75 left from the first period
    // must not carry over, or the new drive would start partway through.
    SetOut(dravn->Owner(), kOut_RootDrivingPosition, false);
    dravn->HandleMoveSetOutputs();
    EXPECT_FALSE(dravn->mRootDriveEnabled);
    SetOut(dravn->Owner(), kOut_RootDrivingPosition, true);
    dravn->HandleMoveSetOutputs();
    EXPECT_EQ(dravn->mRootDriveTime, 0.0f) << "a new period starts at 0";
}

TEST_F(PlayerThinkTest, CombatStyleSwitchesTheLocomotionAndBack)
{
    // Built by hand instead of with Player(), because the locomotion attribute has to be on the
    // Ren before the player component is created and initialised.
    const RenID id = MakeCharacter("hero");
    RenAttribSetValue(id, 0x1B610301, Def::DT_ASSET, Key(LocomotionWrite::Path("sample")));   // the locomotion definition
    PlayerDravn* dravn = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(id));
    dravn->Init();
    dravn->InitFromPersistance(0);
    ASSERT_NE(dravn->mLocomotion, nullptr);
    RenAttribSetFloat(dravn->Owner(), NameCrc("Orsek_CombatTimeOut"), 4.0f);
    // A pressed attack is enough to enter combat. The style time is then filled from the time-out
    // attribute, 4 s here, and the locomotion moves to its Combat context; going neutral reverses
    // the signal and the context.
    SetIn(dravn->Owner(), kIn_PushAtkPressed, true);
    dravn->HandleMoveSetOutputs();
    EXPECT_TRUE(In(dravn, kIn_InCombat));
    EXPECT_EQ(dravn->mCinematicStyleTime, 4.0f);
    EXPECT_EQ(dravn->mLocomotion->GetCurrentAnimContext(), NameCrc("Combat"));
    dravn->EnterCinematicStyleNeutral();
    EXPECT_FALSE(In(dravn, kIn_InCombat));
    EXPECT_EQ(dravn->mLocomotion->GetCurrentAnimContext(), NameCrc("Nav"));

    // While this style is held, a request for combat is refused, so the signal stays down as the
    // neutral call left it.
    dravn->SetCinematicStyle(1);   // a cinematic holds the style
    dravn->EnterCinematicStyleCombat();
    EXPECT_FALSE(In(dravn, kIn_InCombat));
}

TEST_F(PlayerThinkTest, AGripLiftClassesItsTargetByWeightAndMass)
{
    PlayerDravn* dravn = Player();
    struct Row {
        const char* what;
        int weight;
        float mass;       // 0: no physics component
        int expected;     // 0: no weight signal
    };
    // The order of the checks shows in the rows. Description 2 is lite at mass 500 but medium
    // without physics, so the missing component is decided before the description. Description 1
    // leaves the choice to the mass: 250 is heavy, and 300 gets no class at all.
    const Row rows[] = {
        {"lite by description, whatever the mass", 2, 500.0f, kIn_GrippingLiteObject},
        {"heavy by description", 5, 50.0f, kIn_GrippingHeavyObject},
        {"no physics: medium", 2, 0.0f, kIn_GrippingMediumObject},
        {"description 1, mass 250: heavy", 1, 250.0f, kIn_GrippingHeavyObject},
        {"description 1, mass 300: none", 1, 300.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const RenID target = MakeCharacter("box", Vec4(0, 0, 3, 1));
        RenAttribSetInt(target, NameCrc("weight_description"), row.weight);
        if (row.mass > 0.0f)
            Crate(target, row.mass);
        dravn->mTargeting.mRangedTarget = target;
        // Raised as a leftover of an earlier lift. Each lift has to clear the old class, also when
        // it sets none.
        SetIn(dravn->Owner(), kIn_GrippingLiteObject, true);
        dravn->DoGripLift();
        for (int s : {kIn_GrippingLiteObject, kIn_GrippingMediumObject, kIn_GrippingHeavyObject})
            EXPECT_EQ(In(dravn, s), s == row.expected) << s;
        // The holding signal goes up even for the target too heavy to have a class, so the class
        // signals alone do not tell whether a lift is under way.
        EXPECT_TRUE(In(dravn, kIn_GripAtkHolding));
        RenDestroy(target);
    }
}

TEST_F(PlayerThinkTest, AGripLiftNeverClassesAMissingOrForbiddenTarget)
{
    PlayerDravn* dravn = Player();
    const RenID target = MakeCharacter("box", Vec4(0, 0, 3, 1));
    RenAttribSetInt(target, NameCrc("weight_description"), 2);
    RenAttribSetBoolean(target, NameCrc("VurorGrip_NoLiftClass"), true);
    dravn->mTargeting.mRangedTarget = target;
    dravn->DoGripLift();
    EXPECT_FALSE(In(dravn, kIn_GrippingLiteObject));
    EXPECT_FALSE(In(dravn, kIn_GripAtkHolding));
    // The targeting still holds the old id, so the second lift has to notice that the Ren is gone
    // and raise nothing.
    RenDestroy(target);
    dravn->DoGripLift();   // destroyed between frames
    EXPECT_FALSE(In(dravn, kIn_GripAtkHolding));
}

} // namespace

namespace {

// The mini games advance in the pass, on the player's own controller: a
// finishing move's button prompt resolves when its button goes down, and
// the stick games read the mini-game axes.
TEST_F(PlayerThinkTest, ThePassAdvancesThePlayersMiniGamesOnItsController)
{
    PlayerDravn* dravn = Player();
    // The games read the input of this controller index; the axis hook installed further down
    // answers only for controller 0.
    dravn->SetPlayerIndex(0);
    MiniGameSet& games = dravn->mMiniGames;
    games.mButtonMatch[2].Init(kBlockButton, 2.0f, false);
    games.mButtonMash.Init(kJumpButton, 0.5f, 0.7f, 0.0f, 0.0f, 0.5f, false, false);
    games.mStickSwipe.Init(kLeftStick, -1.0f, 0.0f, 90.0f, false);
    dravn->Think();
    EXPECT_EQ(games.mButtonMatch[2].GetState(), MiniGameBase::kRunning);
    EXPECT_NEAR(games.mButtonMatch[2].mElapsed, 1.0f / 30.0f, 1e-6f);
    // The press resolves the prompt on the next pass, long before its time is up. It is cleared
    // afterwards so that the frames below run without any button.
    gPressed = {"BlockButtonPressed"};
    dravn->Think();
    EXPECT_EQ(games.mButtonMatch[2].GetState(), MiniGameBase::kSucceeded);
    gPressed.clear();
    // Together with the two passes above this makes 17 frames of 1/30 s, about 0.57 s, enough for
    // the mash game to run out without a single press.
    for (int frame = 0; frame < 15; ++frame)
        dravn->Think();
    EXPECT_EQ(games.mButtonMash.GetState(), MiniGameBase::kSucceeded) << "timed out above its succeed level";

    GetPlayerInputHooks().actionAxis = [](uint32_t action, int controller) {
        if (controller != 0)
            return 0.0f;
        return action == NameCrc("MiniGameLeftStickX") ? gStick[0] : action == NameCrc("MiniGameLeftStickY") ? gStick[1] : 0.0f;
    };
    // Zero degrees is the stick at (0, 1) and 90 degrees at (1, 0). The stick turns in small steps
    // with one pass for each, so the game sees a sweep and not a jump, and the last position at 95
    // goes just beyond the 90 given to Init.
    for (const float degrees : {0.0f, 15.0f, 30.0f, 45.0f, 60.0f, 75.0f, 90.0f, 95.0f}) {
        gStick[0] = std::sin(degrees * kPi / 180.0f), gStick[1] = std::cos(degrees * kPi / 180.0f);
        dravn->Think();
    }
    EXPECT_EQ(games.mStickSwipe.GetState(), MiniGameBase::kSucceeded);
}

} // namespace

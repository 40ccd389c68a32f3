// The player controller's chores on its own chore manager (grip turn steps
// and the hold's aim, head tracking, grapple chores), the react pass's
// support through another character, and what the frame does once the
// support Ren or the root-drive chore has gone between frames.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "animation/core/BlockController.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/Params.h"
#include "engine/base/EngineTime.h"
#include "game/player/PlayerAimHelpers.h"
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/tests/PhysicsTestSupport.h"
#include "tests/support/AnimWriter.h"
#include "tests/support/ChoreSetWriter.h"

#include <cmath>
#include <string>

namespace {

using namespace PlayerDravnTesting;
namespace W = ChoreSetWrite;

constexpr float kChoreStep = 1.0f / 30.0f;
constexpr char kPlayerChores[] = "Plenk/Anims/player.choreset.xml";
constexpr char kBeatClip[] = "Plenk/Anims/beat.animations";

// A block of the one-second clip; `once` plays it a single time, otherwise
// it loops. A restartable block may start again while it plays.
W::Element BeatBlock(const char* name, bool once, const char* param = nullptr, bool restartable = false)
{
    W::Attributes attributes;
    if (once)
        attributes.push_back({"LoopCount", "1"});
    if (param)
        attributes.push_back({"Param", param});
    if (restartable)
        attributes.push_back({"Flags", "kRestartable"});
    return W::Block(name, attributes, {W::AnimData(kBeatClip)});
}

// A player whose animation component plays the chores its duties name: the
// grip attack's one-shot, restartable turn step and aimed hold, a carried object's aimed
// hold, the head-tracking face, the grapple defaults, a partner's own
// grapple chore and a root-drive chore. The grip turn limit is 30 degrees.
class PlayerChoreTest : public PlayerDravnTest {
protected:
    PlayerChoreTest()
    {
        extraFiles.push_back({kBeatClip, AnimWrite::StillRootClipFile("beat")});
        extraFiles.push_back(
            {kPlayerChores,
             W::Write(W::ChoreSet(
                 {W::Chore("GripAtk", {BeatBlock("GripNavStep", true, "Angle", true), BeatBlock("Hold", false, "Aim")}),
                  W::Chore("CarryAtk", {BeatBlock("Hold", false, "Aim")}),
                  W::Chore("CHORE_IDLE_FACE", {BeatBlock("IdleFace", false)}),
                  W::Chore("GrappleComboAtk", {BeatBlock("Grapple_Ground", true), BeatBlock("Grapple_Launcher", true)}),
                  W::Chore("Throws", {BeatBlock("Slam", true)}),
                  W::Chore("Drive", {BeatBlock("Root", false)})}))});
    }
    void SetUp() override
    {
        PlayerDravnTest::SetUp();
        // The parameter kinds of the blocks, as the game's animation start-up
        // registers them (the registry keeps them for the run).
        static Animation::AimParams aim;
        static Animation::AngleParams angle;
        Animation::RegisterParams(Animation::GetParamRegistry(), "AimParams", "Yaw, Pitch", &aim);
        Animation::RegisterParams(Animation::GetParamRegistry(), "AngleParams", "Angle", &angle);
        gEngineGameTime = 10.0f;
        gEngineFrameTime = kChoreStep;
        const RenID id = MakeCharacter("hero");
        RenAttribSetFloat(id, NameCrc("Orsek_GripStepTurn_AngleLimit"), 30.0f);
        player = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(id));
        player->Init();
        player->SetPlayerIndex(0);
        ASSERT_TRUE(GiveChoreSet(player, kPlayerChores));
        chores = player->mAnimation->choreManager;
    }
    void TearDown() override
    {
        TakeChoreSets(player);
        PlayerDravnTest::TearDown();
    }
    // The animation layer's passes over a step of game time.
    void Animate(float seconds)
    {
        gEngineGameTime += seconds;
        gpAnimationManager->ThinkAll(seconds);
        gpAnimationManager->MoveAll(seconds);
        gpAnimationManager->ReactAll(seconds);
    }
    bool Plays(const char* chore, const char* block) { return chores->IsChoreBlockPlaying(NameCrc(chore), NameCrc(block)); }
    // A target at `degrees` from the player's facing (+z), toward +x.
    RenID TargetAt(float degrees, float height = 0.0f)
    {
        const float r = degrees * kPi / 180.0f;
        const RenID target = MakeCharacter("target", Vec4(5.0f * std::sin(r), height, 5.0f * std::cos(r), 1));
        player->mTargeting.mRangedTarget = target;
        return target;
    }
    void MoveTarget(RenID target, float degrees)
    {
        const float r = degrees * kPi / 180.0f;
        RenRecordSetPosition(RenGetRecord(target), Vec4(5.0f * std::sin(r), 0.0f, 5.0f * std::cos(r), 1));
    }

    PlayerDravn* player = nullptr;
    ChoreManager* chores = nullptr;
};

// ---------------------------------------------------------------------------
// Grip turn steps and the hold's aim.

TEST_F(PlayerChoreTest, ATurnStepStartsAtTheTurnLimitAndNotBelowIt)
{
    ASSERT_NEAR(player->mGripStepTurnLimit, 30.0f * kPi / 180.0f, 1e-6f) << "degrees from the attribute";
    struct Row {
        float degrees;
        bool step;
    };
    for (const Row row : {Row{29.0f, false}, Row{-29.0f, false}, Row{30.0f, true}, Row{-30.0f, true}}) {
        SCOPED_TRACE(row.degrees);
        const RenID target = TargetAt(row.degrees);
        player->TurnToFaceAimTarget();
        EXPECT_EQ(player->mGripStepChore.IsValid(), row.step);
        EXPECT_EQ(Plays("GripAtk", "GripNavStep"), row.step);
        player->mGripStepChore = Animation::PlaybackHandle();
        chores->ClearNodes(true);
        RenDestroy(target);
    }
}

TEST_F(PlayerChoreTest, StepsAlternateWhileTheTargetStaysOutsideAndTheHoldResumesOnceAfterTheLastStep)
{
    const RenID target = TargetAt(60.0f);
    player->TurnToFaceAimTarget();
    ASSERT_TRUE(player->mGripStepChore.IsValid());
    const int32_t first = player->mGripStepChore.mSerial;
    Animate(kChoreStep);
    player->TurnToFaceAimTarget();
    EXPECT_FALSE(player->mGripStepChore.IsValid()) << "the step still plays: its handle is forgotten";
    Animate(kChoreStep);
    player->TurnToFaceAimTarget();
    ASSERT_TRUE(player->mGripStepChore.IsValid()) << "a fresh step";
    EXPECT_NE(player->mGripStepChore.mSerial, first);

    // Inside the limit the hold waits for the step to end, then plays once.
    MoveTarget(target, 10.0f);
    Animate(kChoreStep);
    player->TurnToFaceAimTarget();
    ASSERT_TRUE(player->mGripStepChore.IsValid()) << "the step plays on";
    EXPECT_FALSE(Plays("GripAtk", "Hold"));
    const int32_t last = player->mGripStepChore.mSerial;
    for (int i = 0; i < 60 && chores->IsBlockPlaying(last); ++i)
        Animate(kChoreStep);
    ASSERT_FALSE(chores->IsBlockPlaying(last)) << "the one-second step ends";
    player->TurnToFaceAimTarget();
    EXPECT_FALSE(player->mGripStepChore.IsValid());
    ASSERT_TRUE(Plays("GripAtk", "Hold"));
    Animation::BlockController* hold = chores->GetActiveBlockController();
    ASSERT_NE(hold, nullptr);
    const int32_t holdId = hold->GetPlayingId();
    for (int i = 0; i < 3; ++i) {
        Animate(kChoreStep);
        player->TurnToFaceAimTarget();
    }
    ASSERT_NE(chores->GetActiveBlockController(), nullptr);
    EXPECT_EQ(chores->GetActiveBlockController()->GetPlayingId(), holdId) << "played once, not again";
    EXPECT_FALSE(player->mGripStepChore.IsValid());
}

TEST_F(PlayerChoreTest, TheHoldAimActsOnlyInTheHoldOfTheGripAttack)
{
    const RenID target = TargetAt(40.0f, 3.0f);
    struct Row {
        const char* chore;
        const char* block;
        bool aimed;
    };
    const Row rows[] = {{"GripAtk", "Hold", true}, {"GripAtk", "GripNavStep", false}, {"CarryAtk", "Hold", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.chore) + " " + row.block);
        ASSERT_TRUE(player->mAnimation->PlayChoreBlock(NameCrc(row.chore), NameCrc(row.block), false).IsValid());
        Animate(kChoreStep);
        Animation::BlockController* active = chores->GetActiveBlockController();
        ASSERT_NE(active, nullptr);
        ASSERT_NE(active->GetParams(), nullptr);
        player->UpdateGripHoldAim();
        const float yaw = active->GetParams()->GetValue(0), pitch = active->GetParams()->GetValue(1);
        if (row.aimed) {
            AimRequest request;
            request.targetRen = target;
            request.sourceRen = player->Owner();
            request.sourceBone = NameCrc("lShoulder[0]");
            float wantYaw = 0.0f, wantPitch = 0.0f;
            ComputeAimAngles(wantYaw, wantPitch, request);
            EXPECT_NE(wantYaw, 0.0f);
            EXPECT_NE(wantPitch, 0.0f);
            EXPECT_EQ(yaw, wantYaw);
            EXPECT_EQ(pitch, wantPitch);
        } else {
            EXPECT_EQ(yaw, 0.0f);
            EXPECT_EQ(pitch, 0.0f);
        }
        chores->ClearNodes(true);
    }
    // Without a ranged target the hold keeps its aim.
    player->mTargeting.mRangedTarget = 0;
    player->mAnimation->PlayChoreBlock(NameCrc("GripAtk"), NameCrc("Hold"), false);
    Animate(kChoreStep);
    player->UpdateGripHoldAim();
    ASSERT_NE(chores->GetActiveBlockController(), nullptr);
    EXPECT_EQ(chores->GetActiveBlockController()->GetParams()->GetValue(0), 0.0f);
}

// ---------------------------------------------------------------------------
// Head tracking and grapple chores, through the move-set output handling.

TEST_F(PlayerChoreTest, HeadTrackingPlaysTheIdleFaceOnceUntilStoppedAndNothingWhenOff)
{
    const RenID id = player->Owner();
    RenAttribSetBoolean(id, NameCrc("Orsek_HeadTracking_Enabled"), false);
    SetOut(id, kOut_EnablePlayerHeadTracking, true);
    player->HandleMoveSetOutputs();
    EXPECT_FALSE(player->mHeadTrackChore.IsValid());
    EXPECT_FALSE(Plays("CHORE_IDLE_FACE", "IdleFace")) << "off by attribute";

    RenAttribSetBoolean(id, NameCrc("Orsek_HeadTracking_Enabled"), true);
    player->mHeadTrackPrimed = true;
    player->HandleMoveSetOutputs();
    ASSERT_TRUE(player->mHeadTrackChore.IsValid());
    EXPECT_TRUE(Plays("CHORE_IDLE_FACE", "IdleFace"));
    EXPECT_FALSE(player->mHeadTrackPrimed) << "a start takes the next look point as it is";
    const Animation::PlaybackHandle playing = player->mHeadTrackChore;
    Animate(kChoreStep);
    player->HandleMoveSetOutputs();
    EXPECT_EQ(player->mHeadTrackChore, playing) << "a start while it plays changes nothing";

    SetOut(id, kOut_EnablePlayerHeadTracking, false);
    player->HandleMoveSetOutputs();
    EXPECT_FALSE(player->mHeadTrackChore.IsValid());
    for (int i = 0; i < 5 && chores->IsBlockPlaying(playing.mSerial); ++i)
        Animate(kChoreStep);
    EXPECT_FALSE(chores->IsBlockPlaying(playing.mSerial)) << "faded out at once";
    EXPECT_FALSE(Plays("CHORE_IDLE_FACE", "IdleFace"));
}

TEST_F(PlayerChoreTest, AGroundGrappleTargetWithoutAChoreAttributePlaysTheDefaultGrapple)
{
    struct Row {
        const char* what;
        const char* choreAttribute;   // null: none
        const char* blockAttribute;
        const char* chore;            // the chore block that plays
        const char* block;
    };
    const Row rows[] = {
        {"no attributes", nullptr, nullptr, "GrappleComboAtk", "Grapple_Ground"},
        {"a block without a chore", nullptr, "Slam", "GrappleComboAtk", "Grapple_Ground"},
        {"the target's own chore and block", "Throws", "Slam", "Throws", "Slam"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const RenID target = MakeCharacter("grappled", Vec4(0, 0, 1, 1));
        if (row.choreAttribute)
            RenAttribSetString(target, NameCrc("GrappleGround_PlayerChore"), row.choreAttribute);
        if (row.blockAttribute)
            RenAttribSetString(target, NameCrc("GrappleGround_PlayerBlock"), row.blockAttribute);
        player->mCharacter->grapplePartner = target;
        SetOut(player->Owner(), kOut_QueryTargetForGrappleGroundData, true);
        player->HandleMoveSetOutputs();
        EXPECT_FALSE(player->SignalOut(kOut_QueryTargetForGrappleGroundData));
        ASSERT_TRUE(player->mGrappleChore.IsValid());
        EXPECT_TRUE(chores->IsBlockPlaying(player->mGrappleChore.mSerial));
        EXPECT_TRUE(Plays(row.chore, row.block));
        player->mCharacter->grapplePartner = 0;
        player->mGrappleChore = Animation::PlaybackHandle();
        chores->ClearNodes(true);
        RenDestroy(target);
    }
}

// ---------------------------------------------------------------------------
// The react pass's support, and what goes between frames.

// The player's character proxy over a fixed floor whose top is at y = 0
// around the origin; the engine's physics step of entity destruction is in
// place, so a destroyed Ren's bodies go with it.
class PlayerSupportTest : public PlayerChoreTest {
protected:
    void SetUp() override
    {
        PlayerChoreTest::SetUp();
        gEngineRealFrameTime = kChoreStep;
        gEngineTimeMode = kTimeRunning;
        SetRenDestroyStep(RenDestroyStep::PhysicsManager, [](RenID ren) {
            if (gpPhysicsManager)
                gpPhysicsManager->DestroyComp(ren);
        });
        floor = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, -0.5f);
        ASSERT_TRUE(rig.world->AddEntity(floor));
        physics = gpPhysicsManager->GetOrCreatePhysicsComp(player->Owner());
        player->Init();   // the character proxy
        ASSERT_NE(physics->character, nullptr);
    }
    void TearDown() override
    {
        rig.world->RemoveEntity(floor);
        delete floor;
        SetRenDestroyStep(RenDestroyStep::PhysicsManager, nullptr);
        PlayerChoreTest::TearDown();
    }
    // The character placed there, its support looked at again, then one
    // react pass a frame later.
    void ReactAt(const Vec4& at)
    {
        physics->character->Teleport(at);
        physics->character->Update(kChoreStep, nullptr);
        RenRecordSetPosition(RenGetRecord(player->Owner()), at);
        gEngineGameTime += kChoreStep;
        gpPlayerManager->ReactAll();
    }
    // One move pass of the player manager.
    void Control()
    {
        gEngineGameTime += kChoreStep;
        gpPlayerManager->MoveAll();
    }
    bool In(int signal) const { return player->SignalIn(signal); }

    MorvekPhysicsEntity_Havok* floor = nullptr;
    PhysicsComp* physics = nullptr;
};

TEST_F(PlayerSupportTest, StandingOnAnotherCharacterCountsAsUnsupported)
{
    const RenID under = MakeCharacter("under", Vec4(10, 0, 0, 1));
    PhysicsComp* underPhysics = gpPhysicsManager->GetOrCreatePhysicsComp(under);
    underPhysics->CreateCharacter(RenGetMatrix(under)->matrix);
    ASSERT_NE(underPhysics->character, nullptr);
    struct Row {
        const char* what;
        Vec4 at;
        bool onCharacter;
    };
    const Row rows[] = {{"on the floor", Vec4(0, 0, 0, 1), false},
                        {"on the other character's head", Vec4(10, underPhysics->capsuleHeight, 0, 1), true},
                        {"on the floor again", Vec4(0, 0, 0, 1), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ReactAt(row.at);
        if (row.onCharacter) {
            // The character's update does not stand it on another character:
            // it is pushed off and unsupported. The support check alone still
            // finds the other's head, and the react pass takes that as no
            // footing either.
            EXPECT_FALSE(physics->IsSupported(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
                << "the update slides it off the other";
            static_cast<MorvekPhysicsCharacter_Havok*>(physics->character)->RefreshSupportInfo();
            gEngineGameTime += kChoreStep;
            gpPlayerManager->ReactAll();
        }
        MorvekPhysicsPhantomObject* second = nullptr;
        const bool found = physics->IsSupported(nullptr, nullptr, nullptr, &second, nullptr, nullptr, nullptr);
        ASSERT_TRUE(found) << "the support query finds footing";
        ASSERT_EQ(second != nullptr, row.onCharacter) << "given through the second body output";
        EXPECT_EQ(In(kIn_Supported), !row.onCharacter);
        EXPECT_EQ(player->IsSupported(), !row.onCharacter);
        EXPECT_EQ(player->mSupportRen, 0u) << "neither the floor nor a character is a support Ren";
    }
}

TEST_F(PlayerSupportTest, ASupportRenDestroyedBetweenFramesGivesNoVelocityAndNoFooting)
{
    Ren* platform = RenCreate("platform", 0);
    const RenID platformId = platform->renID;
    gpLocationManager->GetOrCreateLocationComp(platformId);
    PhysicsComp* platformPhysics = gpPhysicsManager->GetOrCreatePhysicsComp(platformId);
    MorvekPhysicsEntity_Havok* body = PhysicsFixture::Cube(hkpMotion::MOTION_KEYFRAMED, -0.5f, 0.5f, 20.0f);
    ASSERT_TRUE(rig.world->AddEntity(body));
    body->owner = platformId;
    platformPhysics->bodies.push_back({body, 1u, -1, 1});   // the platform's component owns it
    body->GetRigidBody()->setLinearVelocity(hkVector4(2, 0, 0));
    ReactAt(Vec4(20, 0, 0, 1));
    ASSERT_TRUE(In(kIn_Supported));
    ASSERT_EQ(player->mSupportRen, platformId);

    RenDestroy(platformId);   // its physics component and body go with it
    player->mMoveVelocity2 = Vec4(1, 1, 1);
    SetOut(player->Owner(), kOut_DoJump, true);
    Control();
    EXPECT_EQ(player->mMoveVelocity2.x, 0.0f) << "no velocity from a support that is gone";
    ReactAt(Vec4(20, 0, 0, 1));
    EXPECT_FALSE(In(kIn_Supported));
    EXPECT_EQ(player->mSupportRen, 0u);
}

TEST_F(PlayerSupportTest, ARootDriveWhoseChoreWentBetweenFramesDrivesNothing)
{
    const auto drive = [&] {
        player->mRootDriveEnabled = true;
        player->mRootDriveChore[0] = NameCrc("Drive");
        player->mRootDriveChore[1] = NameCrc("Root");
        player->mRootDriveTime = 0.0f;
        SetOut(player->Owner(), kOut_RootDrivingPosition, true);
        Control();
    };
    drive();
    ASSERT_NEAR(player->mRootDriveTime, kChoreStep, 1e-6f) << "driven while the chore is there";

    // The chore taken out of the set, as a script edits a set at run time.
    Animation::ChoreSet* set = Animation::ChoreSet::FindLoaded(Animation::ChoreSet::GetLoadedChoreSets(),
                                                               NameCrc(kPlayerChores));
    ASSERT_NE(set, nullptr);
    delete set->RemoveChore(NameCrc("Drive"));
    ASSERT_EQ(chores->FindChore(NameCrc("Drive")), nullptr);
    drive();
    EXPECT_EQ(player->mRootDriveTime, 0.0f) << "no chore, no drive";

    // The chore manager without a chore set.
    ASSERT_TRUE(chores->SetChoreSet(""));
    drive();
    EXPECT_EQ(player->mRootDriveTime, 0.0f);
}

} // namespace

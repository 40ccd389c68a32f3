// The camera controller over the player's test world: the move-set camera
// map it reads once (its state-name lists and the shots' tuning), and the
// mode it picks each frame from the player's current macro state, targets
// and duel opponents.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "game/camera/QVCameraController.h"
#include "game/camera/QVGameCamera.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/QVCameraSchema.h"

#include "engine/base/EngineAccess.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <string>

namespace PlayerDravnTesting {

namespace {

constexpr char kMapPath[] = "Plenk/runtime/camera/movesetmap.qvcamera.xml";

// One state per list; the jump list has two names.
const char kMap[] =
    "<QVCameraParameters>"
    "<strGrappleMacroState>Grapple</strGrappleMacroState>"
    "<strJumpMacroState>Jump, Fall</strJumpMacroState>"
    "<strInVurorGrippedMacroState>Held</strInVurorGrippedMacroState>"
    "<strFinishingMoveMacroState>Finish</strFinishingMoveMacroState>"
    "<strGlaiveLockMacroState>Glaive</strGlaiveLockMacroState>"
    "<strGlaiveLockFinishMacroState>GlaiveEnd</strGlaiveLockFinishMacroState>"
    "<strVurorLightningMacroState>Lightning</strVurorLightningMacroState>"
    "<strChargingVurorPushMacroState>Charge</strChargingVurorPushMacroState>"
    "<strChargedVurorPushReleaseMacroState>Release</strChargedVurorPushReleaseMacroState>"
    "<strRepulseAttackReleaseMacroState>Repulse</strRepulseAttackReleaseMacroState>"
    "<strVurorGripMacroState>Grip</strVurorGripMacroState>"
    "<strVurorLightningCCMacroState>LightningCC</strVurorLightningCCMacroState>"
    "<fStrafeLerpTime>0.35</fStrafeLerpTime><fVurorLockDist>4</fVurorLockDist>"
    "<fPayOffOverShoulderPosDistFromTarget>6</fPayOffOverShoulderPosDistFromTarget>"
    "<fCoolDownTimeBetweenPayOffs>2</fCoolDownTimeBetweenPayOffs>"
    "<fPayOffCamStandardCloseMinFireVeloc>9</fPayOffCamStandardCloseMinFireVeloc>"
    "</QVCameraParameters>";

std::string ControllerMoveSet()
{
    std::vector<MoveSetWrite::MacroState> states;
    for (const char* name : {"Idle", "Grapple", "Jump", "Held", "Finish", "Glaive", "GlaiveEnd", "Lightning", "Charge",
                             "Release", "Repulse", "LightningCC", "Grip"})
        states.emplace_back(name);
    return MoveSetWrite::Write({"Idle", states});
}

} // namespace

class CameraControllerTest : public PlayerDravnTest {
protected:
    void RegisterMoreTypes() override
    {
        WorldTest::RegisterMoveSetSchema();
        RegisterQVCameraSchema();
    }
    void SetUp() override
    {
        extraFiles = {{kMapPath, kMap}};
        mainMoveSet = ControllerMoveSet();
        PlayerDravnTest::SetUp();
        MakeCameras();
        player = MakePlayer("hero", Vec4(0, 0, 0, 1));
        player->SetPlayerIndex(0);   // the reset: smart follow, and the map handed to the controller
        figure = MakeCharacter("figure", Vec4(0, 0, 8, 1));
        // The controller reads the move set through the player's animation component.
        const RenID ren = player->Owner();
        gpAnimationManager->CreateAnimationComp(ren, 0);
        AnimationComp* animation = gpAnimationManager->GetAnimationComp(ren);
        ASSERT_NE(animation, nullptr);
        animation->moveSetComp = manager.GetMoveSetStateMachine(ren);
        player->mAnimation = animation;
    }
    void TearDown() override
    {
        TakeChoreSets(player);
        PlayerDravnTest::TearDown();
    }
    QVGameCamera& Cam() { return static_cast<QVGameCamera&>(Camera()); }
    void InState(const char* name)
    {
        MoveSetStateMachine& m = Main(player->Owner());
        ASSERT_TRUE(m.JumpToMacroState(NameCrc(name))) << name << " active " << m.IsActive() << " idle "
                                                       << (m.FindMacroStateNode(NameCrc("Idle")) != nullptr);
    }
    int Decide()
    {
        controller->Update(0.0f);
        return Cam().GetModeType();
    }

    PlayerDravn* player = nullptr;
    RenID figure = 0;
};

TEST(CameraControllerLists, NamesAreSplitAtCommasAndBlanksFromTheWholeText)
{
    struct Row {
        const char* text;
        std::vector<const char*> names;
    };
    const Row rows[] = {{"a, b c", {"a", "b", "c"}}, {"a,b,c", {"a", "b", "c"}}, {" a,,b  ", {"a", "b"}},
                        {"a a", {"a", "a"}},         {"", {}},                  {nullptr, {}}};
    for (const Row& row : rows) {
        std::vector<uint32_t> list;
        QVCameraController::ParseMacroStateList(list, row.text);
        std::vector<uint32_t> expected;
        for (const char* name : row.names)
            expected.push_back(NameCrc(name));
        EXPECT_EQ(list, expected) << (row.text ? row.text : "null");
    }
    // A list far longer than a line of text keeps every name.
    std::string longList;
    for (int i = 0; i < 600; ++i)
        longList += "State" + std::to_string(i) + ", ";
    ASSERT_GT(longList.size(), 5000u);
    std::vector<uint32_t> list;
    QVCameraController::ParseMacroStateList(list, longList.c_str());
    ASSERT_EQ(list.size(), 600u);
    EXPECT_EQ(list.back(), NameCrc("State599"));
    EXPECT_TRUE(QVCameraController::IsInMacroStateList(list, NameCrc("State300")));
    EXPECT_FALSE(QVCameraController::IsInMacroStateList(list, NameCrc("State600")));
}

TEST_F(CameraControllerTest, TheMapIsReadOnceIntoTheListsTheCameraAndThePayoffRecord)
{
    ASSERT_TRUE(controller->ParametersApplied()) << "the player's camera reset hands the map over";
    EXPECT_EQ(controller->MacroStates(QVCameraController::kJumpList),
              (std::vector<uint32_t>{NameCrc("Jump"), NameCrc("Fall")}));
    EXPECT_EQ(controller->MacroStates(QVCameraController::kGrappleList), std::vector<uint32_t>{NameCrc("Grapple")});
    EXPECT_EQ(controller->MacroStates(QVCameraController::kVurorGripList), std::vector<uint32_t>{NameCrc("Grip")});
    EXPECT_FLOAT_EQ(Cam().mStrafe.fStrafeLerpTime, 0.35f);
    EXPECT_FLOAT_EQ(Cam().mVurorLock.fVurorLockDist, 4.0f);
    EXPECT_FLOAT_EQ(Cam().mPayoffOverShoulder.fVurorGripPosDistFromTarget, 6.0f);
    EXPECT_FLOAT_EQ(Cam().mVurorGrip.fVurorGripPosDistFromTarget, 0.0f) << "the grip shot has its own field";
    EXPECT_FLOAT_EQ(controller->GetEventCameraState().fCoolDownTimeBetweenPayOffs, 2.0f);
    EXPECT_FLOAT_EQ(Morvek::gPayOffCamStandardCloseMinFireVeloc, 9.0f);

    // A second map (here one that is not there) changes nothing.
    Cam().mStrafe.fStrafeLerpTime = 0.2f;
    controller->ApplyCameraParameters(AssetCatalog::AssetNameCrc("Plenk/runtime/camera/other.qvcamera.xml", false));
    EXPECT_FLOAT_EQ(Cam().mStrafe.fStrafeLerpTime, 0.2f);
    EXPECT_EQ(controller->MacroStates(QVCameraController::kJumpList).size(), 2u);
}

TEST_F(CameraControllerTest, AMissingMapLeavesTheListsEmptyAndTheControllerWorking)
{
    QVCameraController fresh;
    fresh.ApplyCameraParameters(AssetCatalog::AssetNameCrc("Plenk/runtime/camera/none.qvcamera.xml", false));
    EXPECT_TRUE(fresh.ParametersApplied());
    EXPECT_TRUE(fresh.MacroStates(QVCameraController::kJumpList).empty());
    fresh.Update(0.0f);
    EXPECT_EQ(Cam().GetModeType(), GameCamera::kSmartFollow);
}

// The rows in their order: each state asks for its mode, with the Ren it
// looks at; a state whose condition fails asks for nothing.
TEST_F(CameraControllerTest, TheMacroStateChoosesTheModeRowByRow)
{
    CharacterComp* own = gpCharacterManager->GetCharacterComp(player->Owner());
    ASSERT_NE(own, nullptr);
    struct Row {
        const char* state;
        std::function<void()> given;
        int mode;
        RenID looked;
    };
    const RenID hero = player->Owner();
    const Row rows[] = {
        {"Grapple", [&] { player->SetAimTargetRen(0); }, GameCamera::kSmartFollow, hero},
        {"Grapple", [&] { player->SetAimTargetRen(figure); }, QVGameCamera::kGrapple, figure},
        {"Held", [&] { own->gripper = 0; }, QVGameCamera::kGrapple, figure},
        {"Held", [&] { own->gripper = figure; }, QVGameCamera::kInVurorGripped, figure},
        {"Finish", [] {}, QVGameCamera::kFinishingMove, hero},
        {"Glaive", [&] { player->mGlaiveLockOpponent = 0; }, QVGameCamera::kFinishingMove, hero},
        {"Glaive", [&] { player->mGlaiveLockOpponent = figure; }, QVGameCamera::kGlaiveLock, figure},
        {"Charge", [] {}, QVGameCamera::kChargingVurorPush, hero},
        {"Lightning", [] {}, QVGameCamera::kChargingVurorPush, hero},
        {"Release", [] {}, QVGameCamera::kChargedVurorPushRelease, hero},
        {"Repulse", [] {}, QVGameCamera::kRepulseAttackRelease, hero},
        {"LightningCC", [] {}, QVGameCamera::kGrapple, figure},
        {"Idle", [] {}, GameCamera::kSmartFollow, hero},
    };
    for (const Row& row : rows) {
        InState(row.state);
        row.given();
        EXPECT_EQ(Decide(), row.mode) << row.state;
        EXPECT_EQ(Cam().mShared.mTargetRen, row.looked) << row.state;
    }
    EXPECT_FLOAT_EQ(Cam().mVurorLock.fVurorLockOrbit, 175.0f) << "the held shot set the vazid-lock orbit";
    EXPECT_FLOAT_EQ(Cam().mVurorLock.fVurorLockLerpStep, 0.5f);
    EXPECT_FLOAT_EQ(Cam().mfCollisionRadius, 0.4f);
}

TEST_F(CameraControllerTest, LockedOnTheStrafeCameraLooksAtTheTargetAndLettingGoReturnsToFollow)
{
    InState("Idle");
    player->InitFromPersistance(0);
    player->SetAimTargetRen(figure);
    player->SetMobilityControlStrafe(1);
    ASSERT_EQ(player->GetCurrentActionType(), 1);
    EXPECT_EQ(Decide(), QVGameCamera::kStrafe);
    EXPECT_EQ(Cam().mShared.mTargetRen, figure);
    EXPECT_EQ(Cam().mShared.mFollowRen, player->Owner());
    EXPECT_NEAR(Cam().mEyeBlendTimer.Duration(), 0.35f, 1e-4f) << "the map's strafe blend";
    // The glaive-lock finish row comes before the strafe row.
    player->mGlaiveLockLastOpponent = figure;
    InState("GlaiveEnd");
    EXPECT_EQ(Decide(), QVGameCamera::kGlaiveLock);
    InState("Idle");
    EXPECT_EQ(Decide(), QVGameCamera::kStrafe);
    player->SetMobilityControlStrafe(0);
    EXPECT_EQ(Decide(), GameCamera::kSmartFollow);
}

TEST_F(CameraControllerTest, ThePayoffRowsComeFirstAndEveryOtherRequestEndsThePayoff)
{
    InState("Finish");
    EventCameraState& payoff = controller->GetEventCameraState();
    struct Row {
        int kind, mode, interpolation;
        float time;
    };
    for (const Row& row : {Row{1, QVGameCamera::kPayoff, kTransition, 0.4f},
                           Row{3, QVGameCamera::kPayoffOverShoulder, kTimeLerp, 0.6f},
                           Row{2, QVGameCamera::kPayoffCloseUp, kTransition, 0.4f}}) {
        payoff.Start(figure, row.kind);
        EXPECT_EQ(Decide(), row.mode) << row.kind;
        EXPECT_EQ(Cam().mShared.meInterpolation, row.interpolation) << row.kind;
        EXPECT_NEAR(Cam().mEyeBlendTimer.Duration(), row.time, 1e-4f) << row.kind;
        EXPECT_EQ(Cam().mShared.mTargetRen, figure);
        EXPECT_TRUE(payoff.IsActive()) << "a payoff request keeps the payoff";
    }
    // A request of another mode, even of the base's, ends it.
    ASSERT_EQ(Engine().CameraController(), controller);
    Cam().SetupCamera(GameCamera::PosParams::Follow(kImmediate, 0.0f, player->Owner()));
    EXPECT_FALSE(payoff.IsActive());
    // A payoff whose target has gone ends without a request.
    payoff.Start(figure, 1);
    RenDestroy(figure);
    EXPECT_EQ(Decide(), GameCamera::kSmartFollow);
    EXPECT_FALSE(payoff.IsActive());
}

TEST_F(CameraControllerTest, ASwitchedBossSplineHoldsItsModeAndIsAskedAgainAfterLeavingIt)
{
    InState("Finish");
    Cam().mbEnableBossSplineCam = true;
    EXPECT_EQ(Decide(), QVGameCamera::kBossSpline);
    EXPECT_FALSE(Cam().mbEnableBossSplineCam);
    EXPECT_FLOAT_EQ(Cam().mBossSpline.maxSpeed, 100.0f);
    EXPECT_EQ(Decide(), QVGameCamera::kBossSpline) << "no row is read while the boss camera runs";
    Cam().mbEnableBossSplineCam = true;
    EXPECT_EQ(Decide(), QVGameCamera::kBossSpline);
    EXPECT_TRUE(Cam().mbEnableBossSplineCam) << "already in its mode: the switch stays";
    Cam().SetupCamera(GameCamera::PosParams(kImmediate, 0.0f, GameCamera::kSmartFollow));
    Cam().SetModeType(GameCamera::kSmartFollow);
    EXPECT_EQ(Decide(), QVGameCamera::kBossSpline) << "left: the switch asks for it again";
    EXPECT_FALSE(Cam().mbEnableBossSplineCam);
}

// Grip steering: in the grip state, holding a live thing with a focus in
// the world, the grip camera looks at the focus; a throw keeps the grip
// camera; with nothing held the player camera returns.
TEST_F(CameraControllerTest, SteeringAGrippedThingAsksForTheGripCameraOnTheFocus)
{
    VurorGripManager grips;
    gpVurorGripManager = &grips;
    VurorGripComp* grip = grips.CreateVurorGripComp(player->Owner());
    ASSERT_NE(grip, nullptr);
    grip->focus = figure;
    grip->slots[0].ren = figure;
    InState("Grip");
    EXPECT_EQ(Decide(), QVGameCamera::kVurorGrip);
    EXPECT_EQ(Cam().mShared.mTargetRen, figure);
    EXPECT_FALSE(Cam().mbResolveCollisions) << "the grip shot casts for itself";
    SetOut(player->Owner(), kOut_DoingGripThrow, true);   // the throw suppresses steering, the camera stays
    EXPECT_EQ(Decide(), QVGameCamera::kVurorGrip);
    SetOut(player->Owner(), kOut_DoingGripThrow, false);
    grip->slots[0].ren = 0;
    Cam().mVurorGrip.frozen = true;   // frozen, the done-throwing watch does not hold it either
    EXPECT_EQ(Decide(), GameCamera::kSmartFollow) << "nothing held: back to the player camera";
    grips.DestroyAllComps();
    gpVurorGripManager = nullptr;
}

TEST_F(CameraControllerTest, TheSmartFollowJumpingFlagFollowsTheJumpList)
{
    InState("Jump");
    controller->Update(0.0f);
    EXPECT_TRUE(Cam().mSmartFollowState.mbJumping);
    InState("Idle");
    controller->Update(0.0f);
    EXPECT_FALSE(Cam().mSmartFollowState.mbJumping);
}

} // namespace PlayerDravnTesting

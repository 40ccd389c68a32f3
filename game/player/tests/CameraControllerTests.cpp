// The camera controller over the player's test world: the move-set camera
// map it reads once (its state-name lists and the shots' tuning), and the
// mode it picks each frame from the player's current macro state, targets
// and duel opponents.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "game/camera/QVCameraController.h"
#include "game/camera/QVGameCamera.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/NavManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/QVCameraSchema.h"

#include "engine/base/EngineAccess.h"
#include "engine/entity/RenPresence.h"
#include "input/MorvekInput.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <deque>
#include <memory>
#include <string>

namespace PlayerDravnTesting {

namespace {

// Has to be the path that the player's camera reset hands to the controller, or the values of kMap
// would not reach the lists and shots that the tests read.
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

// One macro state for each name the tests jump to. Fall is left out: it stands in the map only as
// the jump list's second name. Idle is in none of the map's lists, which makes it the state to
// return to when no special shot should be asked for.
std::string ControllerMoveSet()
{
    std::vector<MoveSetWrite::MacroState> states;
    for (const char* name : {"Idle", "Grapple", "Jump", "Held", "Finish", "Glaive", "GlaiveEnd", "Lightning", "Charge",
                             "Release", "Repulse", "LightningCC", "Grip"})
        states.emplace_back(name);
    return MoveSetWrite::Write({"Idle", states});
}

// The distance over x, y and z; w is left out, so a point and a direction can be mixed without
// harm to the result.
float Length3(const Vec4& a, const Vec4& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

// Sets up one player, the hero at the origin, and one other character, the figure 8 units along z.
// A test puts the hero's move set into a named state with InState, runs a controller pass with
// Decide and then reads the camera. The duel and payoff fixtures below build on this one and call
// its SetUp before they use the player or the figure.
class CameraControllerTest : public PlayerDravnTest {
protected:
    // Adds the types that the two pieces of test data are written in: the generated move set and
    // the camera map.
    void RegisterMoreTypes() override
    {
        WorldTest::RegisterMoveSetSchema();
        RegisterQVCameraSchema();
    }
    void SetUp() override
    {
        // Appended, not assigned: PayoffCameraTest fills extraFiles before it calls this SetUp,
        // and an assignment would drop its files. The files and the move set go in ahead of the
        // base SetUp, which builds the world with them.
        extraFiles.emplace_back(kMapPath, kMap);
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
        // Ties the component to the state machine of the player's Ren. Without this link a state
        // set with InState would not be the one the controller finds.
        animation->moveSetComp = manager.GetMoveSetStateMachine(ren);
        player->mAnimation = animation;
    }
    void TearDown() override
    {
        TakeChoreSets(player);
        PlayerDravnTest::TearDown();
    }
    // The cast is unchecked, so it holds only while the world's camera is a QVGameCamera.
    QVGameCamera& Cam() { return static_cast<QVGameCamera&>(Camera()); }
    void InState(const char* name)
    {
        MoveSetStateMachine& m = Main(player->Owner());
        // An ASSERT in a helper leaves the helper, not the test that called it. The message
        // therefore tells a machine that is not running from a move set without its states.
        ASSERT_TRUE(m.JumpToMacroState(NameCrc(name))) << name << " active " << m.IsActive() << " idle "
                                                       << (m.FindMacroStateNode(NameCrc("Idle")) != nullptr);
    }
    // Runs one controller pass with a zero step and reads the mode back from the camera. When a
    // pass asks for nothing the camera keeps its mode, so a result equal to the last one can mean
    // either a repeated request or none.
    int Decide()
    {
        controller->Update(0.0f);
        return Cam().GetModeType();
    }
    // A fixed box on the camera's collision layer.
    void Block(const Vec4& c, float hx, float hy, float hz)
    {
        // The three sizes are half extents: 0.1 each gives a box 0.2 wide. The zero is the convex
        // radius, so the box is not grown beyond them.
        auto* shape = new hkpBoxShape(hkVector4(hx, hy, hz), 0.0f);
        hkpRigidBodyCinfo info;
        info.m_shape = shape;
        info.m_position = hkVector4(c.x, c.y, c.z);
        info.m_motionType = hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        // The rigid body holds its own reference to the shape, so the one from new is given up
        // here and the shape goes away with the body.
        shape->removeReference();
        auto* entity = new MorvekPhysicsEntity_Havok(nullptr, body);
        entity->SetTypeFlags(MorvekCollisionFlags::kAllPhysical | 0x4000u);
        entity->SetCollisionFlags(MorvekCollisionFlags::kAllPhysical, false);
        ASSERT_TRUE(rig.world->AddEntity(entity));
    }

    PlayerDravn* player = nullptr;
    RenID figure = 0;
};

// The parser is a static function, so this test needs no world. Commas and blanks both separate,
// and a run of them makes no empty name: \" a,,b  \" gives a and b. Repeated names are kept, and a
// null text gives the same empty list as an empty one.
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
    // Ten names of 6 letters, ninety of 7 and five hundred of 8, each with two separators, make 80
    // + 810 + 5000 = 5890 characters. The last name is followed by separators too, which must not
    // produce a 601st entry.
    for (int i = 0; i < 600; ++i)
        longList += "State" + std::to_string(i) + ", ";
    ASSERT_GT(longList.size(), 5000u);
    std::vector<uint32_t> list;
    QVCameraController::ParseMacroStateList(list, longList.c_str());
    ASSERT_EQ(list.size(), 600u);
    EXPECT_EQ(list.back(), NameCrc("State599"));
    EXPECT_TRUE(QVCameraController::IsInMacroStateList(list, NameCrc("State300")));
    // The loop stops at 599, so State600 is the nearest name that is not in the list.
    EXPECT_FALSE(QVCameraController::IsInMacroStateList(list, NameCrc("State600")));
}

TEST_F(CameraControllerTest, TheMapIsReadOnceIntoTheListsTheCameraAndThePayoffRecord)
{
    ASSERT_TRUE(controller->ParametersApplied()) << "the player's camera reset hands the map over";
    // The list keeps the order of the names in the map's text, since the vectors are compared
    // element by element.
    EXPECT_EQ(controller->MacroStates(QVCameraController::kJumpList),
              (std::vector<uint32_t>{NameCrc("Jump"), NameCrc("Fall")}));
    EXPECT_EQ(controller->MacroStates(QVCameraController::kGrappleList), std::vector<uint32_t>{NameCrc("Grapple")});
    EXPECT_EQ(controller->MacroStates(QVCameraController::kVurorGripList), std::vector<uint32_t>{NameCrc("Grip")});
    EXPECT_FLOAT_EQ(Cam().mStrafe.fStrafeLerpTime, 0.35f);
    EXPECT_FLOAT_EQ(Cam().mVurorLock.fVurorLockDist, 4.0f);
    EXPECT_FLOAT_EQ(Cam().mPayoffOverShoulder.fVurorGripPosDistFromTarget, 6.0f);
    EXPECT_FLOAT_EQ(Cam().mVurorGrip.fVurorGripPosDistFromTarget, 3.0f) << "the grip shot has its own field, left at its start-up value";
    EXPECT_FLOAT_EQ(controller->GetEventCameraState().coolDown, 2.0f);
    // This value lives in a global and not in the camera or the controller, so it outlasts the
    // fixture; the payoff tests that change it have to allow for that.
    EXPECT_FLOAT_EQ(Morvek::gPayOffCamStandardCloseMinFireVeloc, 9.0f);

    // A second map (here one that is not there) changes nothing.
    Cam().mStrafe.fStrafeLerpTime = 0.2f;
    controller->ApplyCameraParameters(AssetCatalog::AssetNameCrc("Plenk/runtime/camera/other.qvcamera.xml", false));
    // 0.2 was put in by hand after the map's 0.35, so writing the map's values a second time would
    // show here.
    EXPECT_FLOAT_EQ(Cam().mStrafe.fStrafeLerpTime, 0.2f);
    // Still two names: reading the lists again and appending would have made four.
    EXPECT_EQ(controller->MacroStates(QVCameraController::kJumpList).size(), 2u);
}

// Uses a controller of its own, because the fixture's has already had its one reading. A map that
// cannot be found counts as that reading: ParametersApplied turns true although the lists stay
// empty.
TEST_F(CameraControllerTest, AMissingMapLeavesTheListsEmptyAndTheControllerWorking)
{
    QVCameraController fresh;
    fresh.ApplyCameraParameters(AssetCatalog::AssetNameCrc("Plenk/runtime/camera/none.qvcamera.xml", false));
    EXPECT_TRUE(fresh.ParametersApplied());
    EXPECT_TRUE(fresh.MacroStates(QVCameraController::kJumpList).empty());
    // The fresh controller works on the same world camera as the fixture's, which is why Cam()
    // shows its result.
    fresh.Update(0.0f);
    EXPECT_EQ(Cam().GetModeType(), GameCamera::kSmartFollow);
}

// The rows in their order: each state asks for its mode, with the Ren it
// looks at; a state whose condition fails asks for nothing.
TEST_F(CameraControllerTest, TheMacroStateChoosesTheModeRowByRow)
{
    CharacterComp* own = gpCharacterManager->GetCharacterComp(player->Owner());
    ASSERT_NE(own, nullptr);
    // given sets the condition the row depends on; it runs after the jump into the state and
    // before the controller pass. mode and looked are what the camera holds after that pass,
    // whether this row asked for it or an earlier one left it.
    struct Row {
        const char* state;
        std::function<void()> given;
        int mode;
        RenID looked;
    };
    const RenID hero = player->Owner();
    // The order of the rows matters, as the camera and the player carry over from one to the next.
    // Held without a gripper still shows kGrapple on the figure, left by the row before, and
    // Glaive without an opponent still shows kFinishingMove. LightningCC finds the figure because
    // the aim target set in the second row was not cleared.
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
    // The rows end in Idle, so these values were written by an earlier shot and are still there
    // after the return to smart follow.
    EXPECT_FLOAT_EQ(Cam().mfCollisionRadius, 0.4f);
}

TEST_F(CameraControllerTest, LockedOnTheStrafeCameraLooksAtTheTargetAndLettingGoReturnsToFollow)
{
    InState("Idle");
    player->InitFromPersistance(0);
    player->SetAimTargetRen(figure);
    player->SetMobilityControlStrafe(1);
    // A guard on the setup: if the strafe control had not taken hold, the mode checks below would
    // fail for a reason that has nothing to do with the camera.
    ASSERT_EQ(player->GetCurrentActionType(), 1);
    EXPECT_EQ(Decide(), QVGameCamera::kStrafe);
    EXPECT_EQ(Cam().mShared.mTargetRen, figure);
    EXPECT_EQ(Cam().mShared.mFollowRen, player->Owner());
    // 0.35 is fStrafeLerpTime from kMap, so this follows the value from the map through the camera
    // to the blend it controls.
    EXPECT_NEAR(Cam().mEyeBlendTimer.Duration(), 0.35f, 1e-4f) << "the map's strafe blend";
    // The glaive-lock finish row comes before the strafe row.
    player->mGlaiveLockLastOpponent = figure;
    InState("GlaiveEnd");
    EXPECT_EQ(Decide(), QVGameCamera::kGlaiveLock);
    InState("Idle");
    // The strafe control was on all the while, so leaving the finish state is enough to bring the
    // strafe camera back.
    EXPECT_EQ(Decide(), QVGameCamera::kStrafe);
    // The aim target stays set, so a target alone does not hold the strafe camera; the strafe
    // control has to be on as well.
    player->SetMobilityControlStrafe(0);
    EXPECT_EQ(Decide(), GameCamera::kSmartFollow);
}

TEST_F(CameraControllerTest, ThePayoffRowsComeFirstAndEveryOtherRequestEndsThePayoff)
{
    // Finish has a row of its own that asks for kFinishingMove, so a payoff mode below shows that
    // the payoff rows were read first.
    InState("Finish");
    EventCameraState& payoff = controller->GetEventCameraState();
    // A payoff already running on the figure.
    const auto running = [&](RenID target, int kind) {
        // Writes a running payoff straight into the record, without the choice and the start delay
        // that PayoffCameraTest goes through. The test does not advance the game time, so the ten
        // seconds of the cancel gate do not run out.
        payoff.state = EventCameraState::kActive;
        payoff.activeKind = kind;
        payoff.activeTarget = target;
        payoff.cancelGate.Start(10.0f, gEngineGameTime);
    };
    struct Row {
        int kind, mode, interpolation;
        float time;
    };
    // The kinds run 1, 3, 2, so interpolation and blend time differ from row to row. In the order
    // 1, 2, 3 the second row would expect the transition and 0.4 s that the first had already left
    // in the camera.
    for (const Row& row : {Row{1, QVGameCamera::kPayoff, kTransition, 0.4f},
                           Row{3, QVGameCamera::kPayoffOverShoulder, kTimeLerp, 0.6f},
                           Row{2, QVGameCamera::kPayoffCloseUp, kTransition, 0.4f}}) {
        running(figure, row.kind);
        EXPECT_EQ(Decide(), row.mode) << row.kind;
        EXPECT_EQ(Cam().mShared.meInterpolation, row.interpolation) << row.kind;
        EXPECT_NEAR(Cam().mEyeBlendTimer.Duration(), row.time, 1e-4f) << row.kind;
        EXPECT_EQ(Cam().mShared.mTargetRen, figure);
        EXPECT_TRUE(payoff.IsActive()) << "a payoff request keeps the payoff";
    }
    // A request of another mode, even of the base's, ends it.
    ASSERT_EQ(Engine().CameraController(), controller);
    // The request goes to the camera, yet it ends the payoff in the controller's record. That is
    // why the engine's controller was first checked to be the one whose record payoff refers to.
    Cam().SetupCamera(GameCamera::PosParams::Follow(kImmediate, 0.0f, player->Owner()));
    EXPECT_FALSE(payoff.IsActive());
    // A payoff whose target has gone ends without a request.
    running(figure, 1);
    RenDestroy(figure);
    // The move set is still in Finish, so reading the rows would have given kFinishingMove. Smart
    // follow, left from the Follow request above, shows that the pass which ends the payoff asks
    // for nothing more.
    EXPECT_EQ(Decide(), GameCamera::kSmartFollow);
    EXPECT_FALSE(payoff.IsActive());
}

TEST_F(CameraControllerTest, ASwitchedBossSplineHoldsItsModeAndIsAskedAgainAfterLeavingIt)
{
    InState("Finish");
    Cam().mbEnableBossSplineCam = true;
    EXPECT_EQ(Decide(), QVGameCamera::kBossSpline);
    // Entering the mode uses the switch up: it is cleared by the pass that makes the request.
    EXPECT_FALSE(Cam().mbEnableBossSplineCam);
    EXPECT_FLOAT_EQ(Cam().mBossSpline.maxSpeed, 100.0f);
    // The state is Finish throughout, so kFinishingMove would appear here if the rows were read.
    EXPECT_EQ(Decide(), QVGameCamera::kBossSpline) << "no row is read while the boss camera runs";
    Cam().mbEnableBossSplineCam = true;
    EXPECT_EQ(Decide(), QVGameCamera::kBossSpline);
    EXPECT_TRUE(Cam().mbEnableBossSplineCam) << "already in its mode: the switch stays";
    // Takes the camera out of the boss mode by hand. The switch set above was not used up, so the
    // next pass finds it still on and asks for the mode again.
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
    // The global points at a local object, so at the end the components are destroyed and the
    // pointer cleared before grips goes out of scope and the fixture's teardown runs.
    gpVurorGripManager = &grips;
    VurorGripComp* grip = grips.CreateVurorGripComp(player->Owner());
    ASSERT_NE(grip, nullptr);
    grip->focus = figure;
    // Both fields are needed: slot 0 makes the figure the thing that is held, and focus gives the
    // camera what to look at.
    grip->slots[0].ren = figure;
    InState("Grip");
    EXPECT_EQ(Decide(), QVGameCamera::kVurorGrip);
    EXPECT_EQ(Cam().mShared.mTargetRen, figure);
    EXPECT_FALSE(Cam().mbResolveCollisions) << "the grip shot casts for itself";
    SetOut(player->Owner(), kOut_DoingGripThrow, true);   // the throw suppresses steering, the camera stays
    EXPECT_EQ(Decide(), QVGameCamera::kVurorGrip);
    SetOut(player->Owner(), kOut_DoingGripThrow, false);
    // The focus stays on the figure while the slot is emptied, so the return to the player camera
    // comes from holding nothing and not from a lost focus.
    grip->slots[0].ren = 0;
    Cam().mVurorGrip.frozen = true;   // frozen, the done-throwing watch does not hold it either
    EXPECT_EQ(Decide(), GameCamera::kSmartFollow) << "nothing held: back to the player camera";
    grips.DestroyAllComps();
    gpVurorGripManager = nullptr;
}

TEST_F(CameraControllerTest, TheSmartFollowJumpingFlagFollowsTheJumpList)
{
    InState("Jump");
    // Jumping to the state moves the move set alone; the flag on the camera follows at the
    // controller's pass, and it is written in both directions, set for Jump and cleared for Idle.
    controller->Update(0.0f);
    EXPECT_TRUE(Cam().mSmartFollowState.mbJumping);
    InState("Idle");
    controller->Update(0.0f);
    EXPECT_FALSE(Cam().mSmartFollowState.mbJumping);
}

// The multiplayer axis camera keeps its offset from the players' softly
// followed middle; with every player down it freezes.
TEST_F(CameraControllerTest, TheArenaAxisCameraFollowsTheLivePlayersAndFreezesWhenAllAreDown)
{
    GameComp* game = gpGameManager->FindGameComp(player->Owner());
    ASSERT_NE(game, nullptr);
    ASSERT_GT(game->GetHealth(), 0.0f);
    GameCamera::PosParams axis = GameCamera::PosParams::Game(kImmediate, 0.0f, QVGameCamera::kMpAxis, 0, 0);
    // The three values are the offset from the middle in x, y and z, as the checks on the eye
    // below show: no shift in x, 10 up and 20 back.
    axis.SetValue(0, 0.0f), axis.SetValue(1, 10.0f), axis.SetValue(2, -20.0f);
    Cam().SetupCamera(axis);
    ASSERT_EQ(Cam().GetModeType(), QVGameCamera::kMpAxis);
    Cam().UpdateMode(1.0f / 30.0f);
    // A copy, not a reference, since the next update moves the centre and the two are then
    // compared.
    const Vec4 centre = Cam().mMpAxis.centre;
    EXPECT_NEAR(Cam().mEye.y - centre.y, 10.0f, 1e-4f);
    EXPECT_NEAR(Cam().mEye.z - centre.z, -20.0f, 1e-4f);
    RenRecordSetPosition(RenGetRecord(player->Owner()), Vec4(10, 0, 0, 1));
    Cam().UpdateMode(1.0f / 30.0f);
    // The player moved from 0 to 10, and one frame takes the centre 0.3 of that way, to about 3.
    // The eye goes with it, because its x offset is zero.
    EXPECT_NEAR(Cam().mMpAxis.centre.x - centre.x, 3.0f, 0.05f) << "three tenths of the way to the player";
    EXPECT_NEAR(Cam().mEye.x, Cam().mMpAxis.centre.x, 1e-4f);
    // The hero is the only player made here, so taking his health to zero puts all players down.
    game->SetHealth(0.0f);
    const Vec4 frozen = Cam().mEye;
    RenRecordSetPosition(RenGetRecord(player->Owner()), Vec4(-10, 0, 0, 1));
    // At three tenths a frame a centre that still followed would go from 3 to about -0.9, -3.6 and
    // -5.5 on its way to -10, so three frames leave no doubt against a tolerance of 1e-5.
    for (int frame = 0; frame < 3; ++frame)
        Cam().UpdateMode(1.0f / 30.0f);
    EXPECT_NEAR(Cam().mEye.x, frozen.x, 1e-5f) << "frozen";
    EXPECT_NEAR(Cam().mEye.z, frozen.z, 1e-5f);
}

// The duel shots over the boss cameras, in the boss axis mode: the
// selector waits after its arming, goes idle without a lock and starts the
// shot the locks and its switch ask for.
class DuelShotTest : public CameraControllerTest {
protected:
    void SetUp() override
    {
        CameraControllerTest::SetUp();
        own = gpCharacterManager->GetCharacterComp(player->Owner());
        ASSERT_NE(own, nullptr);
        // Each lock keeps its opponent in a different place, the glaive lock in the player and the
        // other in the character component. Both name the figure, so a test can let either shot
        // start and take an opponent away where it needs to.
        player->mGlaiveLockOpponent = figure;
        own->vurorLock.opponent = figure;
        WorldTest::UseCollisionWorld(rig.world);   // the shots' casts see the room's boxes
    }
    void TearDown() override
    {
        // Undoes the last step of SetUp first: the collision world is let go before the base
        // teardown ends the rig that owns it.
        WorldTest::UseCollisionWorld(nullptr);
        CameraControllerTest::TearDown();
    }
    // A request for the boss axis mode also arms the duel selector: it becomes enabled and waits,
    // whatever state the last shot left it in. The values are the offset of the eye from the
    // centre.
    void Boss()
    {
        GameCamera::PosParams axis = GameCamera::PosParams::Game(kImmediate, 0.0f, QVGameCamera::kBossAxis, 0, 0);
        axis.SetValue(0, 20.0f), axis.SetValue(1, 20.0f), axis.SetValue(2, -20.0f);
        Cam().SetupCamera(axis);
    }
    // One frame of the camera after the controller's, `later` seconds on.
    void Frame(float later)
    {
        // The game time moves by later, while the camera's own step stays at 1/30 s. Shot blends
        // run on the game time, so Frame(0.75f) jumps half way through a blend of 1.5 s in a
        // single update.
        gEngineGameTime += later;
        Cam().UpdateMode(1.0f / 30.0f);
    }
    // Compares x, y and z to a millimetre; what names the moment, since many checks share this
    // helper and a failure would otherwise point here.
    static void ExpectAt(const Vec4& p, const Vec4& q, const char* what)
    {
        EXPECT_NEAR(p.x, q.x, 1e-3f) << what;
        EXPECT_NEAR(p.y, q.y, 1e-3f) << what;
        EXPECT_NEAR(p.z, q.z, 1e-3f) << what;
    }
    // Where the boss mode puts its eye: its offset from the centre, in front
    // of anything between.
    Vec4 BossEye() const
    {
        // The cast is needed because Cam() is not const; the mode is only read. The centre is the
        // one of the latest update, so the result has to be compared after Frame and not kept
        // across frames.
        const QVGameCamera::BossAxisCamMode& m = const_cast<DuelShotTest*>(this)->Cam().mBossAxis;
        Vec4 eye(m.centre.x + m.offset.x, m.centre.y + m.offset.y, m.centre.z + m.offset.z, 1);
        m.KeepEyeInFront(eye, nullptr, 0);
        return eye;
    }
    DuelCameraSelector& Duel() { return Cam().mDuelSelector; }

    CharacterComp* own = nullptr;
};

TEST_F(DuelShotTest, TheLocksAndTheSwitchChooseTheShotAndAShotWithoutOpponentWaits)
{
    enum Which { kNone, kGlaive, kVuror };
    struct Row {
        // glaive and vuror are the locks handed to ControllerPass; the switch and the opponent are
        // set on the selector and the character before the boss camera is armed. state is the
        // selector's state after the pass with the locks.
        const char* what;
        bool glaive, vuror, vurorSwitch, vurorOpponent;
        Which which;
        int state;
    };
    // The switch counts only when both locks run: the glaive lock alone gets its own shot although
    // the switch is set. A chosen shot without an opponent is still the current one, but the
    // selector waits instead of becoming active.
    const Row rows[] = {
        {"both locks, switch set", true, true, true, true, kVuror, DuelCameraSelector::kActive},
        {"both locks, switch clear", true, true, false, true, kGlaive, DuelCameraSelector::kActive},
        {"the glaive lock", true, false, true, true, kGlaive, DuelCameraSelector::kActive},
        {"a vazid lock without opponent", false, true, true, false, kVuror, DuelCameraSelector::kWaiting},
        {"no lock", false, false, true, true, kNone, DuelCameraSelector::kIdle},
    };
    for (const Row& row : rows) {
        own->vurorLock.opponent = row.vurorOpponent ? figure : 0;
        Duel().vurorLockSwitch = row.vurorSwitch;
        Boss();
        EXPECT_EQ(Duel().GetState(), DuelCameraSelector::kWaiting) << "armed: " << row.what;
        EXPECT_TRUE(Duel().IsEnabled());
        // A pass without locks takes the armed selector from waiting to idle, and a shot can start
        // only from there. The check after the loop leaves this pass out: the lock then finds the
        // selector still waiting, and no shot is chosen.
        Duel().ControllerPass(player, false, false);
        ASSERT_EQ(Duel().GetState(), DuelCameraSelector::kIdle) << row.what;
        Duel().ControllerPass(player, row.glaive, row.vuror);
        const BossBehavior* expected = row.which == kVuror    ? &Duel().vurorLock
                                       : row.which == kGlaive ? static_cast<const BossBehavior*>(&Duel().glaiveLock)
                                                              : nullptr;
        EXPECT_EQ(Duel().Current(), expected) << row.what;
        EXPECT_EQ(Duel().GetState(), row.state) << row.what;
    }
    // A lock already running when the boss camera starts gets no shot.
    Boss();
    Duel().ControllerPass(player, true, false);
    EXPECT_EQ(Duel().GetState(), DuelCameraSelector::kWaiting);
    EXPECT_EQ(Duel().Current(), nullptr);
}

// Through the controller: the glaive-lock state starts the shot over the
// boss view, which blends into it over 1.5 s, holds it and blends back to
// the boss view after the lock; a request for another mode disables the
// selector and leaves its state.
TEST_F(DuelShotTest, TheShotBlendsInOverTheBossViewHoldsAndBlendsBackAfterTheLock)
{
    InState("Idle");
    Boss();
    // This pass in Idle is what makes the selector ready, since a lock that is already on at the
    // first pass after arming gets no shot.
    EXPECT_EQ(Decide(), QVGameCamera::kBossAxis);
    EXPECT_EQ(Duel().GetState(), DuelCameraSelector::kIdle);
    InState("Glaive");
    EXPECT_EQ(Decide(), QVGameCamera::kBossAxis) << "the boss camera stays under the shot";
    ASSERT_EQ(Duel().GetState(), DuelCameraSelector::kActive);
    const GlaiveLockBehavior& shot = Duel().glaiveLock;
    // No time is added, so the blend stands at its very beginning and the eye must still be where
    // the boss mode puts it.
    Frame(0.0f);
    ASSERT_TRUE(Duel().Transition().IsStarted());
    ASSERT_FALSE(Duel().Transition().IsCut());
    ExpectAt(Cam().mEye, BossEye(), "the blend starts at the boss view");
    // Half of the 1.5 s. The eye has to have left the boss view without having reached the shot,
    // hence one bound on each side.
    Frame(0.75f);
    const float between = Length3(Cam().mEye, shot.viewEye);
    EXPECT_GT(between, 0.1f);
    EXPECT_LT(between, Length3(BossEye(), shot.viewEye));
    // 0.75 + 1.0 = 1.75 s is past the end of the blend, so the eye stands exactly at the shot.
    Frame(1.0f);
    ExpectAt(Cam().mEye, shot.viewEye, "held at the shot");
    ExpectAt(Cam().mTarget, shot.viewTarget, "looking at the duellists' middle");
    EXPECT_FLOAT_EQ(Cam().GetFov(), shot.viewFov);

    InState("Idle");
    Decide();
    EXPECT_EQ(Duel().GetState(), DuelCameraSelector::kReturning);
    Frame(0.0f);
    ExpectAt(Cam().mEye, shot.viewEye, "the way back starts at the shot");
    // 1.6 s is just past the 1.5 s of the way back.
    Frame(1.6f);
    ExpectAt(Cam().mEye, BossEye(), "back at the boss view");
    // The camera finishes the blend, but the selector turns idle only at the controller's next
    // pass, so the state is read after one more Decide.
    Decide();
    EXPECT_EQ(Duel().GetState(), DuelCameraSelector::kIdle);

    InState("Glaive");
    Decide();
    ASSERT_EQ(Duel().GetState(), DuelCameraSelector::kActive);
    Cam().SetupCamera(GameCamera::PosParams::Follow(kImmediate, 0.0f, player->Owner()));
    EXPECT_FALSE(Duel().IsEnabled());
    InState("Idle");
    // The same pass without a lock led to kReturning above; with the selector disabled it must do
    // nothing.
    Duel().ControllerPass(player, false, false);
    EXPECT_EQ(Duel().GetState(), DuelCameraSelector::kActive) << "disabled, the state stays";
}

// A shot whose line from the middle to its eye is blocked is never shown.
TEST_F(DuelShotTest, AShotWhoseLineToTheEyeIsBlockedIsNeverShown)
{
    InState("Idle");
    Boss();
    Decide();
    // A shot object outside the selector, used to learn where the eye will go while the room is
    // still empty. It needs view0 before PlaceDuelCamera, and the two points are copied so that
    // the box can be put between them.
    GlaiveLockBehavior probe;
    probe.view0 = &Cam();
    ASSERT_TRUE(probe.PlaceDuelCamera(player->Owner(), figure));
    const Vec4 middle = probe.viewTarget, eye = probe.viewEye;
    {
        // A small box half way along the middle's line to the eye.
        Block(Vec4((middle.x + eye.x) * 0.5f, (middle.y + eye.y) * 0.5f, (middle.z + eye.z) * 0.5f, 1), 0.1f, 0.1f,
              0.1f);
        InState("Glaive");
        Decide();
        EXPECT_EQ(Duel().GetState(), DuelCameraSelector::kWaiting);
        // Two seconds in all, longer than the blend of 1.5 s, so a shot that merely started late
        // would be seen too. The lock stays on throughout, and the selector must keep waiting at
        // every pass.
        for (float later : {0.0f, 1.0f, 1.0f}) {
            Frame(later);
            ExpectAt(Cam().mEye, BossEye(), "never the shot");
            Decide();
            EXPECT_EQ(Duel().GetState(), DuelCameraSelector::kWaiting);
        }
        // As long as the lock is on the blocked shot is not tried again; its end brings the
        // selector back to idle.
        InState("Idle");
        Decide();
        EXPECT_EQ(Duel().GetState(), DuelCameraSelector::kIdle) << "the lock over, it may start again";
    }
}

// A return whose path is blocked cuts straight back to the boss view, and
// the next controller pass ends the shot.
TEST_F(DuelShotTest, ABlockedReturnCutsStraightBackToTheBossView)
{
    InState("Idle");
    Boss();
    Decide();
    InState("Glaive");
    Decide();
    ASSERT_EQ(Duel().GetState(), DuelCameraSelector::kActive);
    Frame(0.0f);
    // Past the 1.5 s blend, so the shot is fully held before anything is put in the way.
    Frame(1.6f);
    // A copy, because the box is placed from it and it must not change with later updates.
    const Vec4 eye = Duel().glaiveLock.viewEye;
    ExpectAt(Cam().mEye, eye, "held at the shot");
    // A roof 1.5 m above the shot: the way up to the boss view passes it.
    Block(Vec4(eye.x, eye.y + 1.6f, eye.z, 1), 15.0f, 0.1f, 15.0f);
    // The roof went in after the shot was reached, so the way in was free and only the return
    // meets it. Its centre is 1.6 above the eye and its half height 0.1, which puts the underside
    // at 1.5.
    InState("Idle");
    Decide();
    ASSERT_EQ(Duel().GetState(), DuelCameraSelector::kReturning);
    // With no time added a blend would still show the shot; finding the boss view here is what
    // tells a cut from a blend.
    Frame(0.0f);
    EXPECT_TRUE(Duel().Transition().IsCut());
    ExpectAt(Cam().mEye, BossEye(), "the boss view at once");
    Decide();
    EXPECT_EQ(Duel().GetState(), DuelCameraSelector::kIdle);
}

// The payoff record over the controller's player and camera: how a payoff is
// chosen, started, cancelled, stopped and ended.
class PayoffCameraTest : public CameraControllerTest {
protected:
    void RegisterMoreTypes() override
    {
        CameraControllerTest::RegisterMoreTypes();
        RegisterSchemaAbility();   // the ability asset type, which the registry's reset dropped
        RegisterAbilityAttribSchema();
    }
    void SetUp() override
    {
        // The three maps have the same content, a single cancel button, and differ in their names,
        // which is what Maps() reports. The start actions are not mapped: the tests feed actions
        // in through gPressed.
        const std::string map = "<MAP><BUTTON_MAPPING action=\"PAYOFF_CAM_CANCEL\"><BUTTON id=\"x360_btn_B\"/>"
                                "</BUTTON_MAPPING></MAP>";
        // Assigned before the base SetUp, which appends the camera map to this list and then
        // builds the world from it.
        extraFiles = {{"Plenk/runtime/inputMaps/default.inputmap.xml", map},
                      {"Plenk/runtime/inputMaps/payoffcam.inputmap.xml", map},
                      {"Plenk/runtime/inputMaps/userinterface.inputmap.xml", map},
                      {AbilityPath("launch"), AbilityXml("launch")},
                      {AbilityPath("jab"), AbilityXml("jab")}};
        CameraControllerTest::SetUp();
        input = new MorvekInput;
        ASSERT_EQ(input->Initialize(true, false, true, true, true, nullptr), kInputOk);
        input->AddInputMapFolder("Plenk/runtime/inputMaps/");
        // Makes default the one map of controller 0, so whatever a payoff pushes or leaves behind
        // can be seen against it.
        ASSERT_EQ(input->PushInputMap("default", 0), kInputOk);
        gpMorvekEngine->input = input;
        GameQuorvaneComp* game = GetGameQuorvaneComp(player->Owner());
        ASSERT_NE(game, nullptr);
        game->health.SetMax(100.0f);
        game->health.SetValue(100.0f);
        // Starts the meter with no flags, so a set 0x2 bit can only come from a payoff or from the
        // test itself.
        game->health.flags = 0;
        gPressed.clear();
        GetLocationHooks().frameTime = &gEngineFrameTime;   // velocities over the frame's step
        // The tuning the map leaves out: the record's own values.
        Payoff().SetParameters(10.0f, 2.0f, 5.0f, 6.0f, 10.0f, 30.0f);
    }
    void TearDown() override
    {
        GetLocationHooks().frameTime = nullptr;
        // The pinned definitions are released while the world that loaded them still stands, ahead
        // of the base teardown.
        locks.clear();
        WorldTest::UseCollisionWorld(nullptr);
        // The global pointers are cleared before the objects behind them are destroyed, here for
        // the navigation graph and below for the input.
        gpNavManager = nullptr;
        nav.reset();
        gpMorvekEngine->input = nullptr;
        if (input)
            input->Shutdown();
        delete input;
        CameraControllerTest::TearDown();
    }
    static std::string AbilityPath(const char* name) { return std::string("Plenk/Abilities/") + name + ".ability.xml"; }
    static std::string AbilityXml(const char* name)
    {
        return std::string("<?xml version=\"1.0\"?>\n<Ability ver=\"1\"><strName>") + name + "</strName></Ability>\n";
    }
    // The key is made from the same path under which the file was added, so AbilityKey and
    // AbilityPath have to stay in step.
    static AbilityAssetKey AbilityKey(const char* name)
    {
        return AbilityAssetKey{AssetCatalog::AssetNameCrc(AbilityPath(name).c_str(), false), -1};
    }
    // The names of controller 0's input maps, top first, "!" marking an exclusive one.
    std::vector<std::string> Maps() const
    {
        std::vector<std::string> names;
        for (const MorvekInputBase::MapStackEntry& entry : input->GetMapStack(0))
            names.push_back((entry.exclusive ? "!" : "") + (entry.map ? entry.map->name : std::string("?")));
        return names;
    }
    // A navigation graph of one node there.
    void NodeAt(const Vec4& at)
    {
        // Each call replaces the graph of the call before, so a single node is left to be found.
        nav = std::make_unique<NavManager>();
        nav->Start();
        // node is a member because its address is handed to the component below and must stay
        // valid after this function returns.
        node = NavPointDef{};
        node.mfRadius = 1.0f;
        node.mfHeight = 2.0f;
        ASSERT_NE(nav->AddNavComp(kNoRen, NameCrc("node"), 0, at, &node, 0), nullptr);
        nav->InitPostWorldLoad();
        gpNavManager = nav.get();
    }
    // The loaded definition, pinned for the test; changed in place.
    Ability* Locked(const char* name)
    {
        const Ability* def = nullptr;
        // The lock is kept in the deque until teardown, so the definition stays loaded while the
        // test uses it. A deque does not move its elements when one is added at the end, so
        // earlier locks stay where they are.
        locks.emplace_back(AbilityKey(name).assetKey, int(ASSET_TYPE_ABILITY), &def, kAutoLockNone);
        EXPECT_NE(def, nullptr) << name;
        return const_cast<Ability*>(def);
    }
    EventCameraState& Payoff() { return controller->GetEventCameraState(); }
    // One frame of the record with the actions pressed.
    void Frame(std::vector<std::string> pressed = {}, float step = 1.0f / 30.0f)
    {
        // The actions count as pressed for this one update and are cleared right after it. The
        // time moves last, so the update sees the time the test has set. It calls the record
        // directly; the controller's own pass is not run.
        gPressed = std::move(pressed);
        Payoff().Update(player, &Cam());
        gPressed.clear();
        gEngineGameTime += step;
    }
    // The figure flies along +z at the speed (its last position behind it).
    void Launch(float speed)
    {
        LocationComp* loc = gpLocationManager->GetOrCreateLocationComp(figure);
        // The speed is the way since the last position over the frame's step: 15 at 1/30 s puts
        // the last position 0.5 behind, and 0.5 / (1/30) gives 15 again. gEngineFrameTime must not
        // change between this call and the update that reads the speed.
        loc->prevPosition = Vec4(loc->matrix.m[3][0], loc->matrix.m[3][1], loc->matrix.m[3][2] - speed * gEngineFrameTime, 1);
    }
    // A qualifying hit on the figure a moment ago.
    void HitFigure()
    {
        // Stands in for OnAbilityExecuted: a window of six seconds and the target in it are what a
        // key press needs to start a payoff.
        Payoff().abilityWindow.Start(6.0f, gEngineGameTime);
        Payoff().abilityTarget = figure;
    }
    // Chosen by a key press and past the start delay: the payoff runs.
    void StartRunning()
    {
        // The order counts. The hit opens the window, the key press in the first Frame chooses the
        // shot, and after the start delay the second Frame checks the speed and starts it. 15 is
        // above the 9 that the map sets for the standard shot.
        HitFigure();
        Launch(15.0f);
        Frame({"START_PAYOFF_CAM_STANDARD"});
        gEngineGameTime += EventCameraState::kStartDelay;
        Frame();
        ASSERT_TRUE(Payoff().IsActive());
    }
    GameMeter& Health() { return GetGameQuorvaneComp(player->Owner())->health; }

    // Owned by the fixture and deleted in TearDown, which tests it for null since SetUp can stop
    // before it is made.
    MorvekInput* input = nullptr;
    std::deque<AutoLockDefAsset> locks;
    std::unique_ptr<NavManager> nav;
    NavPointDef node{};
};

TEST_F(PayoffCameraTest, AKeyPressNeedsARecentHitAndTheFirstPressedKindInOrderWins)
{
    Frame({"START_PAYOFF_CAM_STANDARD"});
    EXPECT_EQ(Payoff().state, EventCameraState::kIdle) << "no hit: the key-press window just runs";
    // The press is remembered even though it starts nothing, which the multiplayer check at the
    // end of this test relies on.
    EXPECT_EQ(Payoff().lastPressedKind, EventCameraState::kStandard);
    // The actions are listed from kind 3 to kind 1, so the lower kind wins by its own order and
    // not by its place among the pressed ones.
    const struct {
        std::vector<std::string> pressed;
        int kind;
    } rows[] = {
        {{"START_PAYOFF_CAM_OVERTHESHOULDER", "START_PAYOFF_CAM_CLOSEUP", "START_PAYOFF_CAM_STANDARD"}, 1},
        {{"START_PAYOFF_CAM_OVERTHESHOULDER", "START_PAYOFF_CAM_CLOSEUP"}, 2},
        {{"START_PAYOFF_CAM_OVERTHESHOULDER"}, 3},
    };
    for (const auto& row : rows) {
        // Back to idle, because the payoff chosen by the row before would keep a new press from
        // being taken.
        Payoff().EndPayoff(player);
        HitFigure();
        Frame(row.pressed);
        EXPECT_EQ(Payoff().state, EventCameraState::kStarting) << row.kind;
        EXPECT_EQ(Payoff().GetActiveKind(), row.kind);
        EXPECT_EQ(Payoff().GetActiveTarget(), figure);
        EXPECT_TRUE(Payoff().startedByKeyPress);
    }
    // A figure flying slower than the launch speed of the shot (here the
    // over-the-shoulder one's) starts nothing.
    gPayOffCamOverTheShoulderMinFireVeloc = 9.0f;
    // The last row left kind 3 starting, so its own limit applies: 8.5 is below 9, and when the
    // delay is over the record falls back to idle instead of starting.
    Launch(8.5f);
    gEngineGameTime += EventCameraState::kStartDelay;
    Frame();
    EXPECT_EQ(Payoff().state, EventCameraState::kIdle);
    // The limit is a global, so it is put back for the tests that follow.
    gPayOffCamOverTheShoulderMinFireVeloc = 0.0f;
    // Nothing at all in a multiplayer game.
    gpPlayerManager->mMultiplayerFlag = true;
    // Cleared so that a remembered press would show; with the flag set the update must not even
    // note the key.
    Payoff().lastPressedKind = 0;
    Frame({"START_PAYOFF_CAM_CLOSEUP"});
    EXPECT_EQ(Payoff().lastPressedKind, 0);
    gpPlayerManager->mMultiplayerFlag = false;
}

TEST_F(PayoffCameraTest, AnAutomaticRequestPassesTheCoolDownOnlyWhenSkippedAndIsNeverKept)
{
    PayoffCameraRequest request;
    request.target = figure;
    request.kind = EventCameraState::kCloseUp;
    request.player = player;
    // Five seconds, against frames of 1/30 s: the cool-down is still running at each of the
    // updates below, so the later request gets through by the skip flag alone.
    Payoff().coolDownTimer.Start(5.0f, gEngineGameTime);
    Payoff().RegisterAutoRequest(request);
    // Registering only stores the request; the next update judges it and drops it either way.
    EXPECT_TRUE(Payoff().automaticRequestPending);
    Frame();
    EXPECT_EQ(Payoff().state, EventCameraState::kIdle) << "within the cool-down";
    EXPECT_FALSE(Payoff().automaticRequestPending) << "not kept to the next frame";
    Frame();
    EXPECT_EQ(Payoff().state, EventCameraState::kIdle);
    Payoff().skipAutomaticPreconditions = true;
    Payoff().RegisterAutoRequest(request);
    Frame();
    EXPECT_EQ(Payoff().state, EventCameraState::kStarting);
    EXPECT_EQ(Payoff().GetActiveKind(), EventCameraState::kCloseUp);
    EXPECT_FALSE(Payoff().startedByKeyPress);
    // Requests outside the idle state, without a player or for a dead target are dropped.
    Payoff().automaticRequestPending = false;
    Payoff().RegisterAutoRequest(request);
    EXPECT_FALSE(Payoff().automaticRequestPending);
    // Set to idle by hand, so that the two requests below are refused for the missing player and
    // the zero target and not for the state.
    Payoff().state = EventCameraState::kIdle;
    request.player = nullptr;
    Payoff().RegisterAutoRequest(request);
    request.player = player;
    request.target = 0;
    Payoff().RegisterAutoRequest(request);
    EXPECT_FALSE(Payoff().automaticRequestPending);
}

TEST_F(PayoffCameraTest, ARunningPayoffSleepsThePlayerHoldsItsHealthAndIgnoresAnEarlyCancel)
{
    // The second round starts with the 0x2 bit already set. The payoff may clear that bit only if
    // it set it, so the flag has to end as it began in both rounds.
    for (bool lockedBefore : {false, true}) {
        Payoff().EndPayoff(player);
        Health().flags = lockedBefore ? 0x2u : 0u;
        StartRunning();
        EXPECT_TRUE(player->mSleeping);
        EXPECT_NE(Health().flags & 0x2u, 0u);
        // The shot began one frame of 1/30 s ago, well inside the half second in which a cancel
        // has no effect.
        Frame({"PAYOFF_CAM_CANCEL"});
        EXPECT_TRUE(Payoff().IsActive()) << "a cancel within 0.5 s is ignored";
        gEngineGameTime += 0.5f;
        Frame({"PAYOFF_CAM_CANCEL"});
        EXPECT_FALSE(Payoff().IsActive());
        EXPECT_FALSE(player->mSleeping);
        EXPECT_EQ(Health().flags & 0x2u, lockedBefore ? 0x2u : 0u) << "a lock from before stays";
        EXPECT_FALSE(Payoff().coolDownTimer.IsDone(gEngineGameTime)) << "the cool-down runs";
    }
}

TEST_F(PayoffCameraTest, WithoutGroundOrANavigationNodeTheShotStopsAndEndsOnceItsModeIsDone)
{
    StartRunning();
    EXPECT_FALSE(Cam().mPayoff.stopping);
    Frame();
    EXPECT_TRUE(Cam().mPayoff.stopping) << "no navigation node within 20: the retest timer runs out at once";
    // The end time is noted so that a second stop request can be seen not to start the timer
    // again.
    const float end = Cam().mPayoff.stopTimer.endTime;
    Frame();
    Payoff().StopPayoffMode(&Cam());
    EXPECT_EQ(Cam().mPayoff.stopTimer.endTime, end) << "a second stop does not prolong it";
    EXPECT_TRUE(Payoff().IsActive());
    // Set to the end time itself and not beyond it: the timer counts as done at that very moment.
    gEngineGameTime = end;
    Frame();
    EXPECT_FALSE(Payoff().IsActive()) << "the mode is done: the payoff ends";
}

TEST_F(PayoffCameraTest, ATargetThatKeepsMovingNeverRunsOutOfItsRestTimer)
{
    StartRunning();
    Payoff().cancelTime = 100.0f;
    for (int i = 0; i < 120; ++i) {   // four seconds, half a metre a frame
        Vec4 at = RenGetPositionOrOrigin(figure);
        // Half a metre at 1/30 s a frame is 15 metres a second, over 120 frames or four seconds.
        RenRecordSetPosition(RenGetRecord(figure), Vec4(at.x, at.y, at.z + 0.5f, 1));
        Cam().mPayoff.stopping = false;   // the shot itself goes on (the room has no navigation graph)
        Frame();
        ASSERT_FALSE(Payoff().restTimer.IsDone(gEngineGameTime)) << i;
    }
    // At rest the timer runs out after the rest time.
    for (int i = 0; i < 90; ++i) {
        // Cleared before each update as in the loop above; a stopping shot would end the payoff
        // before the rest timer could be watched. Ninety frames give three seconds at rest.
        Cam().mPayoff.stopping = false;
        Frame();
    }
    EXPECT_TRUE(Payoff().restTimer.IsDone(gEngineGameTime));
}

TEST_F(PayoffCameraTest, OnlyAHitOfAPayoffAbilityOpensTheShotWhichTakesTheInputAboveTheGame)
{
    // Both abilities carry the attribute, set for one and clear for the other, so it is the value
    // that decides and not its presence.
    Def::AttribMapSetBool(Locked("launch")->mAbilityAttribs, 0x4A3E52CB, true);
    Def::AttribMapSetBool(Locked("jab")->mAbilityAttribs, 0x4A3E52CB, false);
    Payoff().OnAbilityExecuted(AbilityKey("jab"), figure, player);
    EXPECT_TRUE(Payoff().abilityWindow.IsDone(gEngineGameTime)) << "an ability without the payoff flag";
    Frame({"START_PAYOFF_CAM_STANDARD"});
    EXPECT_EQ(Payoff().state, EventCameraState::kIdle);
    Payoff().OnAbilityExecuted(AbilityKey("launch"), figure, player);
    EXPECT_FALSE(Payoff().abilityWindow.IsDone(gEngineGameTime));
    EXPECT_EQ(Payoff().abilityTarget, figure);
    Launch(15.0f);
    Frame({"START_PAYOFF_CAM_STANDARD"});
    ASSERT_EQ(Payoff().state, EventCameraState::kStarting);
    // The record is still in its start delay here; the maps are pushed when the shot begins, so a
    // payoff that fails the speed check has not touched the input.
    EXPECT_EQ(Maps(), (std::vector<std::string>{"default"})) << "nothing pushed before the shot starts";
    gEngineGameTime += EventCameraState::kStartDelay;
    Frame();
    ASSERT_TRUE(Payoff().IsActive());
    EXPECT_EQ(Maps(), (std::vector<std::string>{"userinterface", "!payoffcam", "default"}))
        << "the shot's map blocks the game's, the interface's sits above it";
    // Past the half second in which a cancel is ignored.
    gEngineGameTime += 1.0f;
    Frame({"PAYOFF_CAM_CANCEL"});
    EXPECT_FALSE(Payoff().IsActive());
    EXPECT_EQ(Maps(), (std::vector<std::string>{"default"}));
}

TEST_F(PayoffCameraTest, AVictimStartsTheShotOnlyFlyingFasterThanTheLaunchSpeed)
{
    // 8 * 0.25 = 2 and 7.5 * 0.25 = 1.875 are exact in binary. With 1/30 the row of equal speeds
    // would hang on rounding, and that row shows that the victim has to be faster than the limit,
    // not just as fast.
    gEngineFrameTime = 0.25f;   // a step that keeps the speeds exact
    const struct {
        float speed, launchSpeed;
        bool starts;
    } rows[] = {{8.0f, 8.0f, false}, {8.0f, 7.5f, true}, {7.5f, 8.0f, false}};
    for (const auto& row : rows) {
        Payoff().EndPayoff(player);
        gPayOffCamStandardCloseMinFireVeloc = row.launchSpeed;
        HitFigure();
        Launch(row.speed);
        Frame({"START_PAYOFF_CAM_STANDARD"});
        // A slow victim gets this far as well: the speed is checked when the delay is over, not at
        // the key press.
        ASSERT_EQ(Payoff().state, EventCameraState::kStarting);
        gEngineGameTime += EventCameraState::kStartDelay;
        Frame();
        EXPECT_EQ(Payoff().IsActive(), row.starts) << row.speed << " against " << row.launchSpeed;
    }
    Payoff().EndPayoff(player);
    // The limit and the frame time are globals, so both are put back for later tests.
    gPayOffCamStandardCloseMinFireVeloc = 0.0f;
    gEngineFrameTime = 1.0f / 30.0f;
}

TEST_F(PayoffCameraTest, TheShotStopsWithoutGroundWithinTheRayOrANodeWithin20OfTheTarget)
{
    WorldTest::UseCollisionWorld(rig.world);
    const Vec4 at = RenGetPositionOrOrigin(figure);
    // The first row has both the ground and the node in reach. The next two each push one of them
    // just out, the ground to 31 below and the node to 21 away, and the last brings the node back
    // inside the 20.
    const struct {
        float groundTop;   // below the target
        float nodeAway;    // across from the target
        bool stops;
    } rows[] = {{-10.0f, 5.0f, false}, {-31.0f, 5.0f, true}, {-10.0f, 21.0f, true}, {-10.0f, 19.0f, false}};
    int n = 0;
    for (const auto& row : rows) {
        // Each row its own floor, far from the others.
        const float x = 200.0f * float(++n);
        RenRecordSetPosition(RenGetRecord(figure), Vec4(at.x + x, at.y, at.z, 1));
        // The half height is 0.5, so a centre half a unit below groundTop puts the upper face
        // exactly there: -10.5 for a top at -10.
        Block(Vec4(at.x + x, at.y + row.groundTop - 0.5f, at.z, 1), 10.0f, 0.5f, 10.0f);
        NodeAt(Vec4(at.x + x + row.nodeAway, at.y, at.z, 1));
        Payoff().EndPayoff(player);
        // The flag may be left from the row before, and a row that expects no stop would then fail
        // for it.
        Cam().mPayoff.stopping = false;
        StartRunning();
        for (int i = 0; i < 15; ++i) {   // half a second: retests every 0.2 s
            Frame();
            // The ground casts are deferred, and this loop updates the record alone, so they have
            // to be run by hand for a later frame to find an answer.
            CollisionSystem::ProcessDeferredQueries();
        }
        EXPECT_EQ(Cam().mPayoff.stopping, row.stops) << "ground " << row.groundTop << ", node " << row.nodeAway;
    }
}

} // namespace PlayerDravnTesting

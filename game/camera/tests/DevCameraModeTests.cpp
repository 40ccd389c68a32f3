// The game camera's development and scripted modes over a physics room with
// the input maps of the catalog: the fly camera's turns, moves, step limit
// and collision; the mouse inspection camera; the gravity-relative camera
// and the physics gravity it turns; the fixed, framing and scripted
// placements with the framing data; the saved camera position.
#include "game/camera/CameraModeRequest.h"
#include "game/camera/FramingDataMap.h"
#include "game/camera/QVGameCamera.h"
#include "game/camera/tests/CameraCatalogWorld.h"

#include "animation/gamelayer/SplineAnimManager.h"
#include "engine/base/DebugMenu.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/LocationManager.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "input/MorvekInput.h"
#include "physics/CollisionSystem.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace DevCameraModeTests {

using Morvek::GameCamera;
using Morvek::QVGameCamera;
using Morvek::RenID;
using VintraMath::Vec4;

constexpr float kRadToDeg = 57.295776f;

// Pad buttons of the test map.
enum Button : int { kDup = 0, kDdown = 1, kDleft = 2, kDright = 3, kLB = 8, kRB = 9, kA = 10, kB = 11, kX = 12, kY = 13 };

// The free-camera actions on pad 0: the turn axes on the right stick, the
// move-stick axes on the third stick, the analog moves on the left stick,
// the turn buttons on the pad's cross and the six move buttons.
constexpr const char* kFlyMap =
    "<MAP>"
    "<AXIS_MAPPING action=\"FREE_CAMERA_YAW_AXIS\"><AXIS id=\"x360_RThumb_x\"/></AXIS_MAPPING>"
    "<AXIS_MAPPING action=\"FREE_CAMERA_PITCH_AXIS\"><AXIS id=\"x360_RThumb_y\"/></AXIS_MAPPING>"
    "<AXIS_MAPPING action=\"FREE_CAMERA_MOVE_X\"><AXIS id=\"ps3_motion_x\"/></AXIS_MAPPING>"
    "<AXIS_MAPPING action=\"FREE_CAMERA_MOVE_Y\"><AXIS id=\"ps3_motion_y\"/></AXIS_MAPPING>"
    "<AXIS_MAPPING action=\"FREE_CAMERA_FLY_FORWARD_AXIS\"><AXIS id=\"x360_LThumb_y\"/></AXIS_MAPPING>"
    "<AXIS_MAPPING action=\"FREE_CAMERA_FLY_SIDE_AXIS\"><AXIS id=\"x360_LThumb_x\"/></AXIS_MAPPING>"
    "<BUTTON_MAPPING action=\"FREE_CAMERA_FLY_PITCH_UP\"><BUTTON id=\"x360_btn_Dup\" state=\"Down\"/></BUTTON_MAPPING>"
    "<BUTTON_MAPPING action=\"FREE_CAMERA_FLY_PITCH_DOWN\"><BUTTON id=\"x360_btn_Ddown\" state=\"Down\"/></BUTTON_MAPPING>"
    "<BUTTON_MAPPING action=\"FREE_CAMERA_FLY_ORBIT_LEFT\"><BUTTON id=\"x360_btn_Dleft\" state=\"Down\"/></BUTTON_MAPPING>"
    "<BUTTON_MAPPING action=\"FREE_CAMERA_FLY_ORBIT_RIGHT\"><BUTTON id=\"x360_btn_Dright\" state=\"Down\"/></BUTTON_MAPPING>"
    "<BUTTON_MAPPING action=\"FREE_CAMERA_FLY_FORWARD\"><BUTTON id=\"x360_btn_A\" state=\"Down\"/></BUTTON_MAPPING>"
    "<BUTTON_MAPPING action=\"FREE_CAMERA_FLY_BACK\"><BUTTON id=\"x360_btn_B\" state=\"Down\"/></BUTTON_MAPPING>"
    "<BUTTON_MAPPING action=\"FREE_CAMERA_FLY_LEFT\"><BUTTON id=\"x360_btn_X\" state=\"Down\"/></BUTTON_MAPPING>"
    "<BUTTON_MAPPING action=\"FREE_CAMERA_FLY_RIGHT\"><BUTTON id=\"x360_btn_Y\" state=\"Down\"/></BUTTON_MAPPING>"
    "<BUTTON_MAPPING action=\"FLY_CAMERA_FLY_UP\"><BUTTON id=\"x360_btn_LB\" state=\"Down\"/></BUTTON_MAPPING>"
    "<BUTTON_MAPPING action=\"FLY_CAMERA_FLY_DOWN\"><BUTTON id=\"x360_btn_RB\" state=\"Down\"/></BUTTON_MAPPING>"
    "</MAP>";

// Pad 0's state for one frame.
struct Pad {
    float left[2] = {}, right[2] = {}, third[2] = {};
    std::vector<int> down;
};

// A catalog world with the fly map pushed on controller 0, a physics world
// whose casts the camera asks (a floor whose top is at y = 0, 60 wide) and
// the game's camera.
class DevCameraRoom : public CameraTesting::CameraCatalogWorld {
protected:
    void SetUp() override
    {
        CameraCatalogWorld::SetUp();
        OpenRoom({{"Plenk/runtime/inputMaps/flytest.inputmap.xml", kFlyMap}});
        input = new MorvekInput;
        ASSERT_EQ(input->Initialize(false, false, true, true, true, nullptr), kInputOk);
        input->AddInputMapFolder("Plenk/runtime/inputMaps/");
        ASSERT_EQ(input->PushInputMap("flytest", 0), kInputOk);
        gpMorvekEngine->input = input;
        physics = std::make_unique<MorvekPhysicsManager_Havok>();
        stack.resize(1 << 20);
        ASSERT_TRUE(physics->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        ASSERT_TRUE(world->AddEntity(Box({0, -0.5f, 0, 1}, 30, 0.5f, 30)));
        WorldTest::UseCollisionWorld(world);
        gEngineGameTime = 100.0f;
        gEngineRealFrameTime = gEngineFrameTime = gEngineBoundedFrameTime = 1.0f / 60.0f;
        camera = std::make_unique<QVGameCamera>();
    }
    void TearDown() override
    {
        camera.reset();
        WorldTest::UseCollisionWorld(nullptr);
        physics.reset();
        world = nullptr;
        gpMorvekEngine->input = nullptr;
        gpMorvekEngine->loadingScreenUp = false;
        input->Shutdown();
        delete input;
        gEngineGameTime = gEngineRealFrameTime = gEngineFrameTime = gEngineBoundedFrameTime = 0.0f;
        CameraCatalogWorld::TearDown();
    }
    // A fixed box of the half extents centred at p, turned by yaw degrees about y.
    static MorvekPhysicsEntity_Havok* Box(const Vec4& p, float hx, float hy, float hz, float yawDeg = 0.0f)
    {
        auto* shape = new hkpBoxShape(hkVector4(hx, hy, hz), 0.0f);
        hkpRigidBodyCinfo info;
        info.m_shape = shape;
        info.m_position = hkVector4(p.x, p.y, p.z);
        info.m_rotation = hkQuaternion(hkVector4(0, 1, 0), yawDeg / kRadToDeg);
        info.m_motionType = hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        shape->removeReference();
        return new MorvekPhysicsEntity_Havok(nullptr, body);
    }
    void SetPad(const Pad& pad)
    {
        uint8_t buttons[16] = {};
        for (const int b : pad.down)
            buttons[b] = 255;
        input->SetControllerState(0, pad.left[0], pad.left[1], 0, pad.right[0], pad.right[1], 0, pad.third[0],
                                  pad.third[1], 0, 0, 0, 0, buttons, 16);
    }
    // One fly update from eye looking along dir (its target 10 away).
    void Fly(const Pad& pad, Vec4& eye, Vec4& target)
    {
        SetPad(pad);
        camera->mFlyState.Update(0.0f, eye, target, *camera);
    }

    MorvekInput* input = nullptr;
    std::unique_ptr<MorvekPhysicsManager_Havok> physics;
    std::vector<char> stack;
    MorvekPhysicsWorld_Havok* world = nullptr;
    std::unique_ptr<QVGameCamera> camera;
};

void ExpectNear(const Vec4& v, const Vec4& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(v.x, expected.x, tolerance) << what;
    EXPECT_NEAR(v.y, expected.y, tolerance) << what;
    EXPECT_NEAR(v.z, expected.z, tolerance) << what;
}

float Distance(const Vec4& a, const Vec4& b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The view's turn from -z about y (left positive) and up (pitch up positive), in degrees.
float YawOf(const Vec4& eye, const Vec4& target)
{
    return std::atan2(-(target.x - eye.x), -(target.z - eye.z)) * kRadToDeg;
}
float PitchOf(const Vec4& eye, const Vec4& target)
{
    return std::asin((target.y - eye.y) / Distance(eye, target)) * kRadToDeg;
}

// Without the fly flag: what each action does in one step from (0, 5, 0)
// looking along -z at a target 10 away. Turns are in degrees, the move is
// the eye's; the target always ends one unit ahead of the eye.
TEST_F(DevCameraRoom, TheFlyCameraTurnsAndMovesByItsActionsAtTheEnginesStep)
{
    const struct {
        const char* what;
        Pad pad;
        float step;
        bool loading;
        float yaw, pitch;
        Vec4 move;
    } cases[] = {
        {"orbit left at 1/60 s: 6 degrees", {{}, {}, {}, {kDleft}}, 1.0f / 60.0f, false, 6.0f, 0.0f, {}},
        {"orbit right", {{}, {}, {}, {kDright}}, 1.0f / 60.0f, false, -6.0f, 0.0f, {}},
        {"pitch up at 180 degrees a second", {{}, {}, {}, {kDup}}, 1.0f / 60.0f, false, 0.0f, 3.0f, {}},
        {"forward button: 0.03 a frame", {{}, {}, {}, {kA}}, 1.0f / 60.0f, false, 0.0f, 0.0f, {0, 0, -0.03f, 0}},
        {"back button", {{}, {}, {}, {kB}}, 1.0f / 60.0f, false, 0.0f, 0.0f, {0, 0, 0.03f, 0}},
        {"left button", {{}, {}, {}, {kX}}, 1.0f / 60.0f, false, 0.0f, 0.0f, {-0.03f, 0, 0, 0}},
        {"up button raises the eye", {{}, {}, {}, {kLB}}, 1.0f / 60.0f, false, 0.0f, 0.0f, {0, 0.03f, 0, 0}},
        {"down button", {{}, {}, {}, {kRB}}, 1.0f / 60.0f, false, 0.0f, 0.0f, {0, -0.03f, 0, 0}},
        {"a step of 0.5 s counts as 0.4", {{}, {}, {}, {kDleft}}, 0.5f, false, 144.0f, 0.0f, {}},
        {"forward stick at the move speed", {{0, -1}, {}, {}, {}}, 1.0f / 60.0f, false, 0.0f, 0.0f, {0, 0, -0.045f, 0}},
        {"turn stick", {{}, {0.5f, 0}, {}, {}}, 1.0f / 60.0f, false, 3.0f, 0.0f, {}},
        {"move-stick axes turn while the turn axes are 0", {{}, {}, {0.5f, -0.5f}, {}}, 1.0f / 60.0f, false, 3.0f, 1.5f, {}},
        {"move-stick axes ignored while a turn axis acts", {{}, {0.5f, 0}, {1, 1}, {}}, 1.0f / 60.0f, false, 3.0f, 0.0f, {}},
        {"loading: buttons do nothing", {{}, {}, {}, {kDleft, kA, kLB}}, 1.0f / 60.0f, true, 0.0f, 0.0f, {}},
        // The move runs along the view the turn of this step left.
        {"loading: the analog axes still act", {{0, -1}, {0.5f, 0}, {}, {kA}}, 1.0f / 60.0f, true, 3.0f, 0.0f,
         {-0.045f * 0.0523360f, 0, -0.045f * 0.9986295f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gEngineRealFrameTime = c.step;
        gpMorvekEngine->loadingScreenUp = c.loading;
        Vec4 eye(0, 5, 0, 1), target(0, 5, -10, 1);
        Fly(c.pad, eye, target);
        EXPECT_NEAR(YawOf(eye, target), c.yaw, 1e-3f);
        EXPECT_NEAR(PitchOf(eye, target), c.pitch, 1e-3f);
        EXPECT_NEAR(eye.x, c.move.x, 1e-5f);
        EXPECT_NEAR(eye.y - 5.0f, c.move.y, 1e-5f);
        EXPECT_NEAR(eye.z, c.move.z, 1e-5f);
        EXPECT_NEAR(Distance(eye, target), 1.0f, 1e-5f) << "one unit ahead";
    }
}

// The game-time step stands the camera still in a frame the game does not
// advance; the real-time one (the default) keeps flying.
TEST_F(DevCameraRoom, WithTheGameTimeStepTheFlyCameraStandsStillWhileTheGameIsHeld)
{
    gEngineFrameTime = 0.0f;
    Vec4 eye(0, 5, 0, 1), target(0, 5, -10, 1);
    Fly({{}, {}, {}, {kA}}, eye, target);
    EXPECT_NEAR(eye.z, -0.03f, 1e-5f);
    camera->mFlyState.Set(2.7f, 1.8f, 180.0f, 360.0f, false);
    Fly({{}, {}, {}, {kA, kDleft}}, eye, target);
    EXPECT_NEAR(eye.z, -0.03f, 1e-5f);
    EXPECT_NEAR(YawOf(eye, target), 0.0f, 1e-4f);
}

// The speed setters reach the state (the copies too) and the camera's
// frame runs the update while it flies.
TEST_F(DevCameraRoom, TheSpeedSettersReachTheFlyStateAndTheFrameFlies)
{
    camera->mFlyState.Set(4.0f, 2.0f, 90.0f, 120.0f, true);
    camera->SetFlyMoveSpeed(6.0f);
    const Morvek::CameraSpeed& fly = camera->mFlyState;
    EXPECT_EQ(fly.mfMoveSpeed, 6.0f);
    EXPECT_EQ(fly.mfMoveSpeedCopy, 6.0f);
    EXPECT_EQ(fly.mfButtonSpeed, 2.0f);
    EXPECT_EQ(fly.mfButtonSpeedCopy, 2.0f);
    EXPECT_EQ(fly.mfPitchSpeed, 90.0f);
    EXPECT_EQ(fly.mfYawSpeed, 120.0f);
    EXPECT_TRUE(fly.mbUseRealTime);

    ASSERT_EQ(camera->GetModeType(), GameCamera::kFly);
    camera->SetEye(Vec4(0, 5, 0, 1));
    camera->SetTarget(Vec4(0, 5, -4, 1));
    SetPad({{0, -1}, {}, {}, {}});
    camera->Update(1.0f / 60.0f);
    EXPECT_NEAR(camera->GetEye()[2], -0.1f, 1e-4f);
    EXPECT_NEAR(camera->GetTarget()[2], -1.1f, 1e-4f);
}

// With the fly flag: over open ground the eye settles 2.0 above the ground
// found within 25 below it, and not over deeper drops; flying at a slant into
// a wall, the eye slides along it and never enters it.
TEST_F(DevCameraRoom, TheFlyFlagKeepsTheGroundHeightAndSlidesAlongAWall)
{
    camera->SetFlyFlag(true, nullptr);
    const struct {
        float startY;
        float endY;
    } heights[] = {{5.0f, 2.0f}, {20.0f, 2.0f}, {1.0f, 2.0f}, {26.0f, 26.0f}};
    for (const auto& h : heights) {
        SCOPED_TRACE(h.startY);
        Vec4 eye(0, h.startY, 0, 1), target(0, h.startY, -10, 1);
        Fly({}, eye, target);
        EXPECT_NEAR(eye.y, h.endY, 1e-3f);
        EXPECT_NEAR(eye.z, 0.0f, 1e-5f);
    }

    // A wall across -z, its face at z = -3, turned 30 degrees; the view flies
    // straight at it with the forward button for 4 s.
    ASSERT_TRUE(world->AddEntity(Box({0, 5, -4, 1}, 10, 5, 1, 30.0f)));
    Vec4 eye(0, 2, 0, 1), target(0, 2, -10, 1);
    float lateral = 0.0f;
    for (int frame = 0; frame < 240; ++frame) {
        Fly({{}, {}, {}, {kA}}, eye, target);
        target = Vec4(eye.x, eye.y, eye.z - 10.0f, 1);   // keep flying along -z
        // Distance of the eye to the wall's face: its normal is (sin 30, 0, cos 30) turned.
        const float s = 0.5f, c = 0.8660254f;
        const float depth = (eye.x - 0.0f) * s + (eye.z + 4.0f) * c;   // from the box's centre along its z axis
        ASSERT_GT(depth, 1.0f) << "frame " << frame << ": the eye stays out of the wall";
        lateral = eye.x;
        EXPECT_NEAR(eye.y, 2.0f, 1e-3f);
    }
    EXPECT_LT(std::fabs(lateral), 100.0f);
    EXPECT_GT(std::fabs(lateral), 0.5f) << "the eye slid along the wall";
}

// ---------------------------------------------------------------------------
// The mouse inspection camera.

// The state is only made by its owner; a test derives its own.
struct MayaScreen : Morvek::GfxState {};
MayaScreen gMayaScreen;

// The camera at (0, 2, 10) looking at (0, 2, 0), its render record's view
// built from that, a 1024 x 768 back buffer, and mouse and keys set through
// the input layer.
class MayaCamera : public DevCameraRoom {
protected:
    void SetUp() override
    {
        DevCameraRoom::SetUp();
        gMayaScreen.backBufferWidth = 1024;
        gMayaScreen.backBufferHeight = 768;
        Morvek::SetGfxStateLookup([]() -> Morvek::GfxState* { return &gMayaScreen; });
        camera->SetupCamera(GameCamera::PosParams(Morvek::kTimeLerp, 0.4f, GameCamera::kMaya));
        camera->SetEye(Vec4(0, 2, 10, 1));
        camera->SetTarget(Vec4(0, 2, 0, 1));
        VintraMath::Mat44 look;
        camera->GetLookAtMatrix(look);
        camera->mCamera.SetViewMatrix(look);
    }
    void TearDown() override
    {
        Morvek::SetGfxStateLookup(nullptr);
        DevCameraRoom::TearDown();
    }
    // Mouse motion with buttons (0 left, 1 right, 2 middle) and Alt keys held.
    void Mouse(float dx, float dy, std::vector<int> buttons, std::vector<int> keys)
    {
        uint8_t pressed[16] = {};
        for (const int b : buttons)
            pressed[b] = 0x80;
        input->MorvekInputBase::SetMouseState(dx, dy, 0, pressed, 16);   // fed as a caller of its own, no window
        uint8_t held[256] = {};
        for (const int k : keys)
            held[k] = 0x80;
        input->SetKeyStates(held, 256);
    }
};

// Exactly one action a frame, and only with an Alt key: left tumbles (the
// distance kept, the target still), middle pans (eye minus target kept),
// right dollies both along the view's third column.
TEST_F(MayaCamera, AltWithAMouseButtonTumblesPansOrDolliesOnly)
{
    EXPECT_EQ(camera->mShared.meInterpolation, Morvek::kImmediate) << "the mode does not glide";
    enum Kind { kNothing, kTumble, kPan, kDolly };
    const struct {
        const char* what;
        float dx, dy;
        std::vector<int> buttons, keys;
        Kind kind;
    } cases[] = {
        {"no Alt: nothing", 40, 10, {0, 1, 2}, {}, kNothing},
        {"another key: nothing", 40, 10, {0}, {0x1D}, kNothing},
        {"left Alt, left and middle: tumble", 40, 10, {0, 2}, {0x38}, kTumble},
        {"right Alt, left: tumble", 0, 25, {0}, {0xB8}, kTumble},
        {"Alt, middle and right: pan", 40, 10, {2, 1}, {0x38}, kPan},
        {"Alt, right: dolly", 40, 0, {1}, {0x38}, kDolly},
        {"Alt, no button: nothing", 40, 10, {}, {0x38}, kNothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mouse(c.dx, c.dy, c.buttons, c.keys);
        Vec4 eye(0, 2, 10, 1), target(0, 2, 0, 1);
        camera->UpdateMaya(0.0f, eye, target);
        const float moved = Distance(eye, Vec4(0, 2, 10, 1)), targetMoved = Distance(target, Vec4(0, 2, 0, 1));
        switch (c.kind) {
        case kNothing:
            EXPECT_EQ(moved, 0.0f);
            EXPECT_EQ(targetMoved, 0.0f);
            break;
        case kTumble:
            EXPECT_GT(moved, 0.1f);
            EXPECT_EQ(targetMoved, 0.0f);
            EXPECT_NEAR(Distance(eye, target), 10.0f, 1e-4f);
            break;
        case kPan:
            EXPECT_GT(moved, 0.1f);
            EXPECT_NEAR(eye.x - target.x, 0.0f, 1e-5f);
            EXPECT_NEAR(eye.y - target.y, 0.0f, 1e-5f);
            EXPECT_NEAR(eye.z - target.z, 10.0f, 1e-5f);
            break;
        case kDolly: {
            // dx 40 over 1024 pixels: -0.78125 along the third column.
            const auto& v = camera->mCamera.GetViewMatrix().m;
            EXPECT_NEAR(eye.x, -0.78125f * v[0][2], 1e-5f);
            EXPECT_NEAR(eye.y - 2.0f, -0.78125f * v[1][2], 1e-5f);
            EXPECT_NEAR(eye.z - 10.0f, -0.78125f * v[2][2], 1e-5f);
            EXPECT_NEAR(moved, 0.78125f, 1e-5f);
            EXPECT_NEAR(Distance(eye, target), 10.0f, 1e-4f);
            break;
        }
        }
    }
    // The camera's own frame runs the mode.
    Mouse(40, 0, {1}, {0x38});
    camera->Update(1.0f / 60.0f);
    EXPECT_NEAR(Distance(Vec4(camera->GetEye()), Vec4(0, 2, 10, 1)), 0.78125f, 1e-4f);
}

// ---------------------------------------------------------------------------
// The gravity-relative camera.

class GravityCamera : public DevCameraRoom {
protected:
    void SetUp() override
    {
        DevCameraRoom::SetUp();
        gpMorvekEngine->physicsWorld = world;
    }
    void TearDown() override
    {
        gpMorvekEngine->physicsWorld = nullptr;
        DevCameraRoom::TearDown();
    }
    void Init(float maxRot, const Vec4& gravityRot, const Vec4& camRot, const Vec4& pos)
    {
        camera->SetupCamera(GameCamera::PosParams::Gravity(Morvek::kImmediate, 0.4f, maxRot, &gravityRot, &camRot, &pos));
        ASSERT_EQ(camera->GetModeType(), GameCamera::kGravity);
    }
    Vec4 Gravity() const
    {
        float g[3];
        world->GetGravity(g);
        return Vec4(g[0], g[1], g[2], 0);
    }
};

// Identity rotations at P: the eye is P and the view runs along -z. A tilt
// within the limit turns the physics gravity (and wakes a body at rest) at
// once; one past it, or of (0, 0), or during a move changes nothing.
TEST_F(GravityCamera, TiltsWithinTheLimitTurnTheViewAndThePhysicsGravity)
{
    Init(45.0f, Vec4(), Vec4(), Vec4(1, 2, 3, 1));
    camera->Update(1.0f / 60.0f);
    ExpectNear(Vec4(camera->GetEye()), Vec4(1, 2, 3, 1), 1e-5f, "eye at P");
    ExpectNear(Vec4(camera->GetTarget()), Vec4(1, 2, 2, 1), 1e-5f, "one unit along -z");
    ExpectNear(Gravity(), Vec4(0, -9.80665f, 0), 1e-4f, "straight down");

    MorvekPhysicsEntity_Havok* resting = Box({5, 0.5f, 5, 1}, 0.5f, 0.5f, 0.5f);
    resting->GetRigidBody()->setMotionType(hkpMotion::MOTION_DYNAMIC);
    ASSERT_TRUE(world->AddEntity(resting));
    resting->GetRigidBody()->requestDeactivation();
    ASSERT_FALSE(resting->GetRigidBody()->isActive());

    const struct {
        const char* what;
        float rotX, rotZ;
        bool accepted;
    } tilts[] = {
        {"(0, 0): nothing", 0, 0, false},
        {"30 about x of 45: taken", 30, 0, true},
        {"another 30 about x (60 from the start): refused", 30, 0, false},
        {"back 40 (10 the other way): taken", -40, 0, true},
        {"50 about z on top: refused", 0, 50, false},
    };
    float tiltX = 0.0f;
    for (const auto& t : tilts) {
        SCOPED_TRACE(t.what);
        const Vec4 before = Gravity();
        camera->SetGravityCamChange(t.rotX, t.rotZ);
        if (t.accepted)
            tiltX += t.rotX;
        const float a = tiltX / kRadToDeg;
        // Gravity (0, -g, 0) turned about x by the total tilt.
        ExpectNear(Gravity(), Vec4(0, -9.80665f * std::cos(a), -9.80665f * std::sin(a)), 1e-3f, "gravity");
        if (!t.accepted) {
            ExpectNear(Gravity(), before, 0.0f, "unchanged");
        } else if (t.rotX == 30.0f) {
            EXPECT_TRUE(resting->GetRigidBody()->isActive()) << "the tilt wakes bodies at rest";
        }
    }
    camera->Update(1.0f / 60.0f);
    ExpectNear(Vec4(camera->GetEye()), Vec4(1, 2, 3, 1), 1e-4f, "the eye stays at P");
    const float a = tiltX / kRadToDeg;
    ExpectNear(Vec4(camera->GetTarget()), Vec4(1, 2 + std::sin(a), 3 - std::cos(a), 1), 1e-4f, "the view turns with it");

    // A move of 10 at 60 frames a second: 2 in the first frame (12 dt of
    // what is left); tilts meanwhile are ignored; it ends within 0.01.
    camera->SetGravityCamPOV(Vec4(11, 2, 3, 1), Vec4());
    const Vec4 before = Gravity();
    camera->SetGravityCamChange(10, 0);
    ExpectNear(Gravity(), before, 0.0f, "a tilt during a move is ignored");
    camera->Update(1.0f / 60.0f);
    EXPECT_NEAR(camera->GetEye()[0], 3.0f, 1e-4f);
    int frames = 1;
    for (; camera->mGravityState.mbMoving && frames < 200; ++frames)
        camera->Update(1.0f / 60.0f);
    EXPECT_FALSE(camera->mGravityState.mbMoving);
    EXPECT_GT(frames, 10);
    EXPECT_EQ(camera->GetEye()[0], 11.0f) << "the move ends on its destination";
    // The same point again is no move.
    camera->SetGravityCamPOV(Vec4(11.005f, 2, 3, 1), Vec4(0, 90, 0));
    EXPECT_FALSE(camera->mGravityState.mbMoving);
}

// ---------------------------------------------------------------------------
// The fixed, framing and scripted placements.

class PlacementCamera : public DevCameraRoom {
protected:
    // The framing table is the process's: each test starts with it empty, as
    // the Rens it keys are made afresh (with the handles of an earlier run).
    void SetUp() override
    {
        DevCameraRoom::SetUp();
        Morvek::GetFramingDataMap().Clear();
    }
    void TearDown() override
    {
        Morvek::GetFramingDataMap().Clear();
        DevCameraRoom::TearDown();
    }
    static RenID Make(const char* name, const Vec4& at, float headingDeg = 0.0f)
    {
        const RenID ren = MakeAt(name, at);
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren)->SetRotationEulerDegrees(headingDeg, 0, 0, false);
        return ren;
    }
    void Place(const Vec4& eye, const Vec4& target)
    {
        camera->SetupCamera(GameCamera::PosParams::Manual(Morvek::kImmediate, 0.0f, &eye, &target));
    }
    void Frame() { camera->Update(1.0f / 60.0f); }
    Vec4 Eye() const { return Vec4(camera->GetEye()); }
    Vec4 Target() const { return Vec4(camera->GetTarget()); }
};

TEST_F(PlacementCamera, AFixedRequestHoldsItsPointsOrWhereTheCameraWas)
{
    Place(Vec4(1, 2, 3, 1), Vec4(4, 2, 0, 1));
    camera->SetupCamera(GameCamera::PosParams::Fixed(Morvek::kImmediate, 0.0f, nullptr, nullptr));
    Frame();
    EXPECT_EQ(camera->GetModeType(), GameCamera::kFixed);
    ExpectNear(Eye(), Vec4(1, 2, 3, 1), 0.0f, "the eye kept");
    ExpectNear(Target(), Vec4(4, 2, 0, 1), 0.0f, "the target kept");
    const Vec4 eye(5, 3, 5, 1), target(0, 1, 0, 1);
    camera->SetupCamera(GameCamera::PosParams::Fixed(Morvek::kImmediate, 0.0f, &eye, &target));
    Frame();
    Frame();
    ExpectNear(Eye(), eye, 0.0f, "the given eye");
    ExpectNear(Target(), target, 0.0f, "the given target");
}

// The spline animation's camera controller reaches the view-0 camera as a
// manual view: a track without a spline leaves that point where it is, and
// without an engine camera nothing happens.
TEST_F(PlacementCamera, ASplineCameraHandsTheActiveCameraItsTracksPointsAsAManualView)
{
    struct ViewZero : Morvek::EngineAccess {
        GameCamera* camera = nullptr;
        GameCamera* ActiveCamera() const override { return camera; }
    } access;
    access.camera = camera.get();
    Morvek::BindCameraServices();
    const auto request = Morvek::GetSplineAnimServices().cameraRequest;
    ASSERT_NE(request, nullptr);
    Place(Vec4(1, 2, 3, 1), Vec4(4, 2, 0, 1));
    const Vec4 eye(5, 3, 5, 1), target(0, 1, 0, 1);
    request(&eye, &target);
    Frame();
    ExpectNear(Eye(), Vec4(1, 2, 3, 1), 0.0f, "no engine camera: untouched");

    Morvek::InstallEngineAccess(&access);
    camera->SetupCamera(GameCamera::PosParams::Fixed(Morvek::kImmediate, 0.0f, nullptr, nullptr));
    request(&eye, nullptr);
    EXPECT_EQ(camera->GetModeType(), GameCamera::kManual);
    Frame();
    ExpectNear(Eye(), eye, 0.0f, "the eye track's point");
    ExpectNear(Target(), Vec4(4, 2, 0, 1), 0.0f, "no look-at track: the target kept");
    request(nullptr, &target);
    Frame();
    ExpectNear(Eye(), eye, 0.0f, "no eye track: the eye kept");
    ExpectNear(Target(), target, 0.0f, "the look-at track's point");
    Morvek::InstallEngineAccess(nullptr);
    Morvek::GetSplineAnimServices().cameraRequest = nullptr;
}

// Where a scripted request puts the eye and the view, then after the eye
// Ren has moved and after it has died.
TEST_F(PlacementCamera, AScriptedRequestPlacesTheEyeAndAimsAtAPointARenOrAlongADirection)
{
    const Vec4 oldEye(0, 2, 8, 1), oldTarget(0, 1, 0, 1);
    const struct {
        const char* what;
        bool eyePoint, eyeRen, targetPoint, direction, targetRen, targetRenDead;
        Vec4 eye, target;              // after the first frame
        Vec4 movedEye, movedTarget;    // after the eye Ren moved by (0, 0, -2)
        Vec4 deadEye, deadTarget;      // after the eye Ren died
    } cases[] = {
        {"a dead target Ren and no point: the old target", true, false, false, false, true, true,
         {3, 2, 3}, oldTarget, {3, 2, 3}, oldTarget, {3, 2, 3}, oldTarget},
        {"a point", true, false, true, false, false, false, {3, 2, 3}, {6, 1, 6}, {3, 2, 3}, {6, 1, 6}, {3, 2, 3}, {6, 1, 6}},
        {"a direction from a followed eye", false, true, false, true, false, false,
         {-2, 1, 4}, {-1, 1, 4}, {-2, 1, 2}, {-1, 1, 2}, {-2, 1, 2}, {-1, 1, 2}},
        {"a live target Ren wins over the point", true, false, true, false, true, false,
         {3, 2, 3}, {5, 0, -5}, {3, 2, 3}, {5, 0, -5}, {3, 2, 3}, {5, 0, -5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(oldEye, oldTarget);
        const RenID eyeRen = Make("eyeRen", Vec4(-2, 1, 4, 1));
        const RenID targetRen = Make("targetRen", Vec4(5, 0, -5, 1));
        Vec4 aim;
        Morvek::RenGetAimPosition(Morvek::RenGetRecord(targetRen), aim, nullptr, nullptr);
        if (c.targetRenDead)
            Morvek::RenDestroy(targetRen);
        const Vec4 eyePoint(3, 2, 3, 1), targetPoint(6, 1, 6, 1), direction(1, 0, 0, 0);
        GameCamera::ScriptedPosParams request;
        request.interpolation = Morvek::kImmediate;
        request.time = 0.0f;
        request.eyePosition = c.eyePoint ? &eyePoint : nullptr;
        request.eyeRen = c.eyeRen ? eyeRen : Morvek::kNoRen;
        request.targetPosition = c.targetPoint ? &targetPoint : nullptr;
        request.lookDirection = c.direction ? &direction : nullptr;
        request.targetRen = c.targetRen ? targetRen : Morvek::kNoRen;
        camera->SetupCamera(request);
        Frame();
        EXPECT_EQ(camera->GetModeType(), GameCamera::kScripted);
        const Vec4 expectTarget = c.targetRen && !c.targetRenDead ? aim : c.target;
        ExpectNear(Eye(), c.eye, 1e-5f, "eye");
        ExpectNear(Target(), expectTarget, 1e-5f, "target");
        Morvek::gpLocationManager->GetOrCreateLocationComp(eyeRen)->SetPosition(Vec4(-2, 1, 2, 1), false);
        Frame();
        ExpectNear(Eye(), c.movedEye, 1e-5f, "eye after the move");
        ExpectNear(Target(), c.targetRen && !c.targetRenDead ? aim : c.movedTarget, 1e-5f, "target after the move");
        Morvek::RenDestroy(eyeRen);
        Frame();
        ExpectNear(Eye(), c.deadEye, 1e-5f, "eye after the eye Ren died");
        ExpectNear(Target(), c.targetRen && !c.targetRenDead ? aim : c.deadTarget, 1e-5f, "target after it died");
        if (Morvek::RenIsValid(targetRen))
            Morvek::RenDestroy(targetRen);
    }
}

// The first framing of a Ren adds one entry with the defaults, turned by the
// Ren; the second finds it. Eleven framed Rens keep every entry. The framed
// Ren's death leaves the view where it was.
TEST_F(PlacementCamera, FramingTakesTheOffsetsOfTheRensEntryTurnedByTheRen)
{
    Morvek::FramingDataTable& table = Morvek::GetFramingDataMap();
    const struct {
        float heading;
        Vec4 eyeOffset, lookAtOffset;
    } cases[] = {
        {0.0f, {-3, 2, 6}, {1, 2, 0}},
        {180.0f, {3, 2, -6}, {-1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        const RenID ren = Make("framed", Vec4(10, 0, 10, 1), c.heading);
        const size_t before = table.Size();
        const std::vector<RenID> rens{ren};
        camera->SetupCamera(GameCamera::PosParams::Framing(Morvek::kImmediate, 0.0f, &rens));
        EXPECT_EQ(table.Size(), before + 1) << "one entry added";
        camera->SetupCamera(GameCamera::PosParams::Framing(Morvek::kImmediate, 0.0f, &rens));
        EXPECT_EQ(table.Size(), before + 1) << "the second request finds it";
        ExpectNear(camera->mFramingRens.mEyeOffset, c.eyeOffset, 1e-5f, "eye offset");
        ExpectNear(camera->mFramingRens.mTargetOffset, c.lookAtOffset, 1e-5f, "look-at offset");
        Frame();
        EXPECT_EQ(camera->GetModeType(), GameCamera::kCineCamera);
        ExpectNear(Eye(), Vec4(10 + c.eyeOffset.x, c.eyeOffset.y, 10 + c.eyeOffset.z), 1e-5f, "eye");
        ExpectNear(Target(), Vec4(10 + c.lookAtOffset.x, c.lookAtOffset.y, 10 + c.lookAtOffset.z), 1e-5f, "target");
        const Vec4 eye = Eye(), target = Target();
        Morvek::RenDestroy(ren);
        Frame();
        ExpectNear(Eye(), eye, 0.0f, "held after the Ren died");
        ExpectNear(Target(), target, 0.0f, "held after the Ren died");
    }

    std::vector<RenID> many;
    const size_t before = table.Size();
    for (int i = 0; i < 11; ++i) {
        many.push_back(Make(("many" + std::to_string(i)).c_str(), Vec4(float(i), 0, 0, 1)));
        table.FindOrAdd(many.back()).lookAtOffset.x = float(i);   // marks the entry as its own
    }
    EXPECT_EQ(table.Size(), before + 11);
    for (int i = 0; i < 11; ++i) {
        const Morvek::FramingDataMap* entry = table.Find(many[size_t(i)]);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry->lookAtOffset.x, float(i));
        EXPECT_EQ(entry->positionOffset.z, 6.0f);
    }
    Vec4 out(7, 7, 7, 0);
    EXPECT_FALSE(Morvek::TransformOffset(many[0], Vec4(1, 1, 1), 1, out)) << "space 1 cannot be used";
    ExpectNear(out, Vec4(7, 7, 7), 0.0f, "untouched");
    EXPECT_TRUE(Morvek::TransformOffset(many[0], Vec4(1, 2, 3), 2, out));
    ExpectNear(out, Vec4(1, 2, 3), 0.0f, "world space as given");
}

// ---------------------------------------------------------------------------
// The saved camera position.

class SavedPosition : public PlacementCamera {
protected:
    void SetUp() override
    {
        PlacementCamera::SetUp();
        file = (std::filesystem::temp_directory_path() / ("cameraPos-" + std::to_string(getpid()) + ".txt")).string();
    }
    void TearDown() override
    {
        std::filesystem::remove(file);
        PlacementCamera::TearDown();
    }
    void Write(const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
    std::string file;
};

// Save then Load cuts back to the saved eye looking along the saved
// direction, in the scripted mode.
TEST_F(SavedPosition, SaveThenLoadPutsTheCameraBackAtTheSavedView)
{
    Place(Vec4(1, 2, 3, 1), Vec4(1, 2, -1, 1));
    ASSERT_TRUE(camera->Save(file.c_str()));
    std::ifstream saved(file);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "1.000000 2.000000 3.000000 0.000000 0.000000 -1.000000");
    Place(Vec4(-5, 4, 9, 1), Vec4(0, 0, 0, 1));
    ASSERT_TRUE(camera->Load(file.c_str()));
    Frame();
    EXPECT_EQ(camera->GetModeType(), GameCamera::kScripted);
    ExpectNear(Eye(), Vec4(1, 2, 3, 1), 1e-5f, "the saved eye");
    ExpectNear(Target(), Vec4(1, 2, 2, 1), 1e-5f, "along the saved direction");
}

// What Load makes of files that are not a whole camera position: missing
// numbers read as 0, a zero direction looks along +z, and a file of 1,024
// bytes without an end is read within its bytes; a file that is missing or
// holds numbers that are not finite changes nothing.
TEST_F(SavedPosition, LoadReadsShortAndDamagedFilesWithinTheirBytes)
{
    const struct {
        const char* what;
        std::string bytes;
        bool loads;
        Vec4 eye, target;
    } cases[] = {
        {"three numbers", "1 2 3", true, {1, 2, 3}, {1, 2, 4}},
        {"text only", "camera position", true, {0, 0, 0}, {0, 0, 1}},
        {"empty", "", true, {0, 0, 0}, {0, 0, 1}},
        {"1,024 digits without an end", std::string(1024, '7'), false, {-5, 4, 9}, {0, 0, 0}},
        {"a direction of zeros", "4 5 6 0 0 0", true, {4, 5, 6}, {4, 5, 7}},
        {"a number that is not finite", "nan 1 2 0 0 1", false, {-5, 4, 9}, {0, 0, 0}},
        {"an overflowing number", "1e999 1 2 0 0 1", false, {-5, 4, 9}, {0, 0, 0}},
        {"numbers after 1,024 bytes are not read", std::string(1024, ' ') + "1 2 3 0 0 1", true, {0, 0, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        Place(Vec4(-5, 4, 9, 1), Vec4(0, 0, 0, 1));
        EXPECT_EQ(camera->Load(file.c_str()), c.loads);
        Frame();
        ExpectNear(Eye(), c.eye, 1e-5f, "eye");
        ExpectNear(Target(), c.target, 1e-5f, "target");
    }
    std::filesystem::remove(file);
    Place(Vec4(-5, 4, 9, 1), Vec4(0, 0, 0, 1));
    EXPECT_FALSE(camera->Load(file.c_str())) << "a missing file";
    EXPECT_FALSE(camera->Load(nullptr));
    Frame();
    EXPECT_EQ(camera->GetModeType(), GameCamera::kManual);
    ExpectNear(Eye(), Vec4(-5, 4, 9, 1), 0.0f, "unchanged");
}

// ---------------------------------------------------------------------------
// The debug menus, the camera report and the eye's speed.

// The two menus hold their entries in order, bound to this camera's members;
// a second call registers nothing more and the camera's end takes its menus.
TEST_F(PlacementCamera, TheCameraMenusHoldTheirEntriesInOrderBoundToTheCamera)
{
    Morvek::DebugMenuMgr& menus = Morvek::DebugMenuMgr::Instance();
    ASSERT_EQ(menus.FindMenu("Camera"), nullptr);
    Morvek::DebugMenu* base = camera->AddDebugMenus();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(camera->AddDebugMenus(), base) << "built once";
    ASSERT_EQ(menus.FindMenu("Camera"), base);
    const Morvek::DebugMenu* qv = menus.FindMenu("QV Camera");
    ASSERT_NE(qv, nullptr);

    using Item = Morvek::DebugMenuDef;
    const struct {
        const char* label;
        uint32_t type;
        const void* value;
    } cameraItems[] = {
        {"InvertUpDownControl", Item::kBoolean, &camera->mbInvertUpDown},
        {"Debug With Witness", Item::kBoolean, &camera->mbWitnessView},
        {"Debug Draw Camera", Item::kBoolean, &camera->mbDebugDraw},
        {"Toggle Fly Cam", Item::kBoolean, &camera->mbFlyCamToggle},
        {"Toggle Fixed Cam", Item::kBoolean, &camera->mbFixedCamToggle},
        {"FOV", Item::kFloat, &camera->mShared.mfFov},
        {"Aspect Ratio", Item::kFloat, &gpMorvekEngine->aspectRatio},
        {"Ideal distance", Item::kFloat, &camera->mShared.mfIdealDistance},
        {"Position Quadratic Speed", Item::kFloat, &camera->mShared.mfPositionQuadraticSpeed},
        {"Position Linear Speed", Item::kFloat, &camera->mShared.mfPositionLinearSpeed},
        {"Target Quadratic Speed", Item::kFloat, &camera->mShared.mfTargetQuadraticSpeed},
        {"Target Linear Speed", Item::kFloat, &camera->mShared.mfTargetLinearSpeed},
        {"Target Max Speed", Item::kFloat, &camera->mShared.mfMaxTargetSpeed},
        {"Target Offset X", Item::kFloat, &camera->mShared.mTargetOffset.x},
        {"Target Offset Y", Item::kFloat, &camera->mShared.mTargetOffset.y},
        {"Target Offset Z", Item::kFloat, &camera->mShared.mTargetOffset.z},
        {"Minimum Player Transparency", Item::kFloat, &camera->mFadedRens.mfMinimumPlayerTransparency},
        {"Auto Center Speed", Item::kFloat, &camera->mSmartFollowState.mfRecentreRate},
        {"Camera Shake Enabled", Item::kBoolean, &camera->mbShakeEnabled},
    };
    ASSERT_EQ(base->Count(), 19);
    for (int i = 0; i < 19; ++i) {
        SCOPED_TRACE(cameraItems[i].label);
        EXPECT_STREQ(base->Items()[i].label, cameraItems[i].label);
        EXPECT_EQ(base->Items()[i].type, cameraItems[i].type);
        EXPECT_EQ(base->Items()[i].value, cameraItems[i].value);
    }
    const Item& fov = base->Items()[5];
    EXPECT_EQ(fov.minimum, 0.0f);
    EXPECT_EQ(fov.maximum, 90.0f);
    EXPECT_EQ(fov.step, 0.05f);
    const Item& offsetX = base->Items()[13];
    EXPECT_EQ(offsetX.minimum, -20.0f);
    EXPECT_EQ(offsetX.step, 0.01f);

    const char* const qvLabels[] = {
        "Enable Marketing Cam", "MarketingCamMoveSpeed", "MarketingCamRotationSpeed", "EnableBossSplineCam",
        "EnableBossAxisCam", "EnableMPSplineCam", "EnableMPAxisCam", "DebugRails", "BossSplineCamMaxSpeed",
        "BossSplineCamMaxDollyForward", "BossSplineCamMaxDollyBackward", "BossSplineCamMinFov", "BossSplineCamMaxFov",
        "BossAxisCamMinFov", "BossAxisCamMaxFov", "Vazid Grip cam Follow Angular Tolerance",
        "Vazid Grip cam Abandon following radius", "Boss Cam Vazid Lock Behavior", "Repulse attack dist",
        "Repulse attack min speed", "Repulse attack speed multiplier", "Repulse attack delay",
        "Repulse attack dist close", "Repulse attack min speed close", "Repulse attack speed multiplier close",
        "Repulse attack delay close"};
    ASSERT_EQ(qv->Count(), 26);
    for (int i = 0; i < 26; ++i)
        EXPECT_STREQ(qv->Items()[i].label, qvLabels[i]) << i;
    EXPECT_EQ(qv->Items()[0].value, &camera->mbEnableMarketingCam);
    EXPECT_EQ(qv->Items()[1].value, &Morvek::gMarketingCamMoveSpeed);
    EXPECT_EQ(qv->Items()[8].value, &camera->mBossSpline.maxSpeed);
    EXPECT_EQ(qv->Items()[15].value, &camera->mVurorGrip.followAngularTolerance);
    EXPECT_EQ(qv->Items()[25].value, &camera->mPowerShots.fRepulseAttackReleaseDelayClose);
    EXPECT_EQ(qv->Items()[15].maximum, 180.0f);
    EXPECT_EQ(qv->Items()[15].step, 5.0f);

    camera.reset();
    EXPECT_EQ(menus.FindMenu("Camera"), nullptr) << "the menus go with their camera";
    EXPECT_EQ(menus.FindMenu("QV Camera"), nullptr);
    camera = std::make_unique<QVGameCamera>();
}

// The report's lines with "Debug Draw Camera" on; none while it is off. Its
// interpolation line names 0 and 1 and calls every other mode kTimeLerp;
// in the framing mode it adds the first framed Ren's offsets, adding its entry.
TEST_F(PlacementCamera, TheReportListsTheViewAndTheFramingOffsetsAndTheSpeedIsMeasuredWhileItIsOn)
{
    Place(Vec4(1, 2, 3, 1), Vec4(1, 2, -1, 1));
    camera->Update(0.5f);
    EXPECT_TRUE(camera->mDebugReport.empty()) << "off: no report";
    EXPECT_EQ(camera->mfSpeed, 0.0f);

    camera->mbDebugDraw = true;
    camera->mShared.meInterpolation = Morvek::kTransition;
    camera->mShared.mfMaxTargetSpeed = 5.0f;
    camera->mShared.mfPitch = -10.0f;
    camera->mShared.mfOrbit = 90.0f;
    camera->mShared.mfDistance = 4.0f;
    camera->DebugDraw();
    const std::string& r = camera->mDebugReport;
    EXPECT_EQ(r.rfind("Pos Mode:   \tManual\n   ()\n   ()\n", 0), 0u) << r;
    for (const char* line : {"Pos:        \t1.0000, 2.0000, 3.0000\n", "LookAt:     \t1.0000, 2.0000, -1.0000\n",
                             "Dir:     \t0.0000, 0.0000, -1.0000\n", "Fov:        \t43.0000\n",
                             "Max Targ Speed:  \t5.0000\n", "Position Interpolation Mode: \tkTimeLerp\n",
                             "Pitch: \t-10.0000\n", "Orbit: \t90.0000\n", "Distance to Target: \t4.0000\n",
                             "Camera Speed: \t0.0000\n"})
        EXPECT_NE(r.find(line), std::string::npos) << line << " in\n" << r;
    EXPECT_EQ(r.find("PosOffset"), std::string::npos);
    for (const auto& [mode, name] : {std::pair{Morvek::kImmediate, "kImmediate"}, std::pair{Morvek::kLerp, "kLerp"},
                                     std::pair{Morvek::kTimeLerp, "kTimeLerp"}}) {
        camera->mShared.meInterpolation = mode;
        camera->DebugDraw();
        EXPECT_NE(r.find(std::string("Position Interpolation Mode: \t") + name + "\n"), std::string::npos) << name;
    }

    const RenID framed = Make("framed", Vec4(0, 0, 0, 1));
    const std::vector<RenID> rens{framed};
    camera->SetupCamera(GameCamera::PosParams::Framing(Morvek::kImmediate, 0.0f, &rens));
    Morvek::FramingDataTable& table = Morvek::GetFramingDataMap();
    const size_t entries = table.Size();
    camera->mFramingRens.mRens = {Make("unframed", Vec4(0, 0, 0, 1))};   // a Ren without an entry yet
    camera->DebugDraw();
    EXPECT_EQ(table.Size(), entries + 1) << "the report adds the entry";
    EXPECT_NE(r.find("PosOffset: \t-3.0000, 2.0000, 6.0000\nLookAtOffset: \t1.0000, 2.0000, 0.0000\n"), std::string::npos) << r;

    // The eye's speed: its move over the step while the report is on; off, the last value stays.
    const auto fixAt = [&](const Vec4& eye) {
        const Vec4 target(eye.x, eye.y, eye.z - 5.0f, 1);
        camera->SetupCamera(GameCamera::PosParams::Fixed(Morvek::kImmediate, 0.0f, &eye, &target));
        camera->Update(0.5f);
    };
    fixAt(Vec4(0, 2, 0, 1));
    fixAt(Vec4(3, 2, 0, 1));
    EXPECT_NEAR(camera->mfSpeed, 6.0f, 1e-4f);
    camera->mbDebugDraw = false;
    fixAt(Vec4(9, 2, 0, 1));
    EXPECT_NEAR(camera->mfSpeed, 6.0f, 1e-4f) << "kept while off";
}

// ---------------------------------------------------------------------------
// The bone and marketing cameras.

// Without a skeleton (or the bone) the bone camera uses the Rens' positions;
// two Rens on one spot, or Rens destroyed while the mode runs, keep the last
// view that had a direction.
TEST_F(PlacementCamera, TheBoneCameraFallsBackToTheRensPositionsAndKeepsTheLastValidView)
{
    const RenID follow = Make("follow", Vec4(0, 2, 5, 1)), target = Make("target", Vec4(0, 1, 0, 1));
    Morvek::CameraModeRequest request;
    request.transition = Morvek::kCameraCut;
    request.modeId = Morvek::kCameraModeBone;
    request.rens[0] = target;
    request.rens[1] = follow;
    request.bones[0] = NameCrc("Head");
    request.bones[1] = NameCrc("Spine[0]");
    camera->ApplyModeRequest(request);
    ASSERT_EQ(camera->GetModeType(), QVGameCamera::kBone);
    EXPECT_EQ(camera->mBoneCamera.followBone, NameCrc("Head"));
    Frame();
    ExpectNear(Eye(), Vec4(0, 2, 5), 1e-5f, "the follow Ren's position");
    ExpectNear(Target(), Vec4(0, 1, 0), 1e-5f, "the target Ren's position");

    Morvek::gpLocationManager->GetOrCreateLocationComp(target)->SetPosition(Vec4(0, 2, 5, 1), false);
    Frame();
    ExpectNear(Eye(), Vec4(0, 2, 5), 1e-5f, "two Rens on one spot: the last eye");
    ExpectNear(Target(), Vec4(0, 1, 0), 1e-5f, "and the last target");
    Morvek::gpLocationManager->GetOrCreateLocationComp(follow)->SetPosition(Vec4(4, 2, 5, 1), false);
    Frame();
    ExpectNear(Eye(), Vec4(4, 2, 5), 1e-5f, "apart again");
    Morvek::RenDestroy(follow);
    Morvek::RenDestroy(target);
    Frame();
    ExpectNear(Eye(), Vec4(4, 2, 5), 1e-5f, "destroyed: the last view");
    ExpectNear(Target(), Vec4(0, 2, 5), 1e-5f, "destroyed: the last view");
}

// Started from the current view, the marketing camera holds its place
// without input and turns its view 30 % of the way to its stored direction
// each frame.
TEST_F(PlacementCamera, TheMarketingCameraHoldsItsPlaceAndSettlesItsViewAtThirtyPercentAFrame)
{
    Place(Vec4(0, 2, 10, 1), Vec4(0, 2, 0, 1));
    camera->SetupCamera(GameCamera::PosParams::Game(Morvek::kImmediate, 0.0f, QVGameCamera::kMarketing, 0, 0));
    ASSERT_EQ(camera->GetModeType(), QVGameCamera::kMarketing);
    EXPECT_EQ(camera->mMarketing.controller, 1);
    ExpectNear(camera->mMarketing.position, Vec4(0, 2, 10), 0.0f, "from the view's eye");
    ExpectNear(camera->mMarketing.direction, Vec4(0, 0, -1), 1e-6f, "along the view");
    Frame();
    ExpectNear(Eye(), Vec4(0, 2, 10), 1e-5f, "no input: in place");
    ExpectNear(Target(), Vec4(0, 2, 9), 1e-5f, "one unit ahead");

    camera->mMarketing.direction = Vec4(1, 0, 0, 0);
    Vec4 f(0, 0, -1);
    for (int frame = 0; frame < 3; ++frame) {
        Frame();
        Vec4 g(f.x + 0.3f * (1.0f - f.x), 0, f.z + 0.3f * (0.0f - f.z));
        const float n = std::hypot(g.x, g.z);
        f = Vec4(g.x / n, 0, g.z / n);
        ExpectNear(Eye(), Vec4(0, 2, 10), 1e-5f, "in place");
        ExpectNear(Target(), Vec4(f.x, 2, 10 + f.z), 1e-4f, "30 % of the way to the stored direction");
    }
}

} // namespace DevCameraModeTests

// The game camera's development modes over a physics room with the input
// maps of the catalog: the fly camera's turns, moves, step limit and
// collision.
#include "game/camera/QVGameCamera.h"
#include "game/camera/tests/CameraCatalogWorld.h"

#include "engine/base/EngineTime.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "input/MorvekInput.h"
#include "physics/CollisionSystem.h"
#include "physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace DevCameraModeTests {

using Morvek::GameCamera;
using Morvek::QVGameCamera;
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

} // namespace DevCameraModeTests

// The game's own camera: its mode table and requests, the reserve stack of
// the stackable modes, the influences and field-of-view limits of the boss
// modes, and the placement of the power, strafe, grip, held, finishing-move
// and vazid-lock modes.
#include "animation/gamelayer/SplineManager.h"
#include "game/camera/CameraGeometry.h"
#include "game/camera/QVGameCamera.h"
#include "game/camera/StackCamera.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenHooks.h"
#include "game/player/PlayerManager.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace QVGameCameraModeTests {

using Morvek::CameraReserveStack;
using Morvek::GameCamera;
using Morvek::QVGameCamera;
using Morvek::RenID;
using Morvek::StackCamera;
using VintraMath::Vec4;
using Request = GameCamera::PosParams;

float Length(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A world with entities and locations, the game clock at 100 s.
class ModeWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        Morvek::ResetRenHooks();
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = new Morvek::LocationManager;
        gEngineGameTime = 100.0f;
        gEngineBoundedFrameTime = gEngineFrameTime = 1.0f / 30.0f;
        camera = std::make_unique<QVGameCamera>();
    }
    void TearDown() override
    {
        camera.reset();
        Morvek::RenDisposeTable();
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::ResetRenHooks();
        Morvek::ResetLocationHooks();
        gEngineGameTime = gEngineBoundedFrameTime = gEngineFrameTime = 0.0f;
    }
    RenID MakeRen(const char* name, const Vec4& at, float headingDeg = 0.0f)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::LocationComp* location = Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
        location->SetRotationEulerDegrees(headingDeg, 0.0f, 0.0f, false);
        location->SetPosition(at, false);
        return ren->renID;
    }
    void Ask(int mode, RenID first = 0, RenID second = 0)
    {
        camera->SetupCamera(Request::Game(Morvek::kImmediate, 0.0f, mode, first, second));
    }
    // The camera's mode update alone (the eye and target it places).
    void Place() { camera->UpdateMode(1.0f / 30.0f); }
    std::unique_ptr<QVGameCamera> camera;
};

// ---------------------------------------------------------------------------
// The mode table.

TEST_F(ModeWorld, ModesTwelveToThirtyTwoHaveTheirNamesAndTheRestAreTheBasesOrUndefined)
{
    const std::vector<std::pair<int, const char*>> names = {
        {0, "SmartFollow"}, {9, "Scripted"}, {11, "Undefined"}, {12, "VurorLightning"},
        {13, "ChargingVurorPush"}, {14, "ChargedVurorPushRelease"}, {15, "PM_RepulseAttackRelease"},
        {16, "VurorGrip"}, {17, "InVurorGripped"}, {18, "FinishingMove"}, {19, "VurorLock"}, {20, "GlaiveLock"},
        {21, "Strafe"}, {22, "Payoff"}, {23, "Payoff_CloseUp"}, {24, "Payoff_OverShoulder"}, {25, "BossSpline"},
        {26, "MPSpline"}, {27, "MPAxis"}, {28, "BossAxis"}, {29, "Undefined"}, {30, "Undefined"}, {31, "Grapple"},
        {32, "Undefined"}, {33, "Undefined"}};
    for (const auto& [mode, name] : names)
        EXPECT_STREQ(camera->GetModeName(mode), name) << mode;
}

TEST_F(ModeWorld, EachRequestSetsCollisionResolutionAndRadiusAsItsModeWants)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), thing = MakeRen("thing", Vec4(0, 0, 4, 1));
    struct Row {
        int mode;
        bool resolve;
        float radius;
    };
    const Row rows[] = {{12, true, 0.4f},  {15, true, 0.15f}, {16, false, 0.4f}, {18, true, 0.4f},
                        {21, true, 0.4f},  {22, true, 0.4f},  {24, true, 0.2f},  {25, false, 0.4f},
                        {28, false, 0.4f}, {31, true, 0.2f},  {32, true, 0.4f}};
    for (const Row& row : rows) {
        camera->SetCollisionRadius(3.0f);
        camera->SetResolveCollisions(!row.resolve);
        Ask(row.mode, thing, player);
        EXPECT_EQ(camera->GetModeType(), row.mode);
        EXPECT_EQ(camera->mbResolveCollisions, row.resolve) << row.mode;
        EXPECT_FLOAT_EQ(camera->mfCollisionRadius, row.radius) << row.mode;
        EXPECT_EQ(camera->mShared.mTargetRen, thing) << row.mode;
        EXPECT_EQ(camera->mShared.mFollowRen, player) << row.mode;
    }
    // The base's modes are the base's: fly switches resolution off.
    Ask(GameCamera::kFly);
    EXPECT_EQ(camera->GetModeType(), GameCamera::kFly);
    EXPECT_FALSE(camera->mbResolveCollisions);
    EXPECT_FLOAT_EQ(camera->mfCollisionRadius, 0.4f);
}

TEST_F(ModeWorld, ALockedModeRunsTheStrafeSetUpButKeepsItsNumberAndPlacement)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), figure = MakeRen("figure", Vec4(0, 0, 10, 1));
    const Vec4 eye(3, 2, -4, 1), target(1, 1, 1, 1);
    camera->SetupCamera(Request::Fixed(Morvek::kImmediate, 0.0f, &eye, &target));
    camera->SetModeLocked(true);
    camera->mStrafe.direction = Vec4(0, 1, 0, 0);
    camera->RequestStrafeCamera(player, figure, true);
    EXPECT_EQ(camera->GetModeType(), GameCamera::kFixed);
    EXPECT_GT(camera->mStrafe.direction.z, 0.9f) << "the strafe set-up ran: it looks at the figure";
    gEngineGameTime += 1.0f;   // the request's blend is over
    Place();
    Vec4 now;
    camera->GetTarget(now);
    EXPECT_FLOAT_EQ(now.x, 1.0f) << "placed by the fixed mode";
}

TEST_F(ModeWorld, StrafeRequestsSendUnlessTheModeRunsAndForceIsClear)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), a = MakeRen("a", Vec4(0, 0, 10, 1)),
                b = MakeRen("b", Vec4(10, 0, 0, 1));
    camera->RequestStrafeCamera(player, a, false);
    EXPECT_EQ(camera->GetModeType(), QVGameCamera::kStrafe);
    EXPECT_EQ(camera->mShared.mTargetRen, a);
    camera->RequestStrafeCamera(player, b, false);
    EXPECT_EQ(camera->mShared.mTargetRen, a) << "already strafing: nothing is sent";
    camera->RequestStrafeCamera(player, b, true);
    EXPECT_EQ(camera->mShared.mTargetRen, b) << "forced: sent again";
    EXPECT_FLOAT_EQ(camera->mShared.meInterpolation, Morvek::kTimeLerp);
}

TEST_F(ModeWorld, TheGripCameraWantsBothRensInTheWorld)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), held = MakeRen("held", Vec4(0, 1, 3, 1));
    camera->RequestGripCamera(player, 0, true);
    EXPECT_EQ(camera->GetModeType(), GameCamera::kFly);
    Morvek::RenGetRecord(held)->flags &= ~Morvek::kRenFlagInWorld;
    camera->RequestGripCamera(player, held, true);
    EXPECT_EQ(camera->GetModeType(), GameCamera::kFly) << "the held thing is out of the world";
    Morvek::RenGetRecord(held)->flags |= Morvek::kRenFlagInWorld;
    camera->RequestGripCamera(player, held, false);
    EXPECT_EQ(camera->GetModeType(), QVGameCamera::kVurorGrip);
}

TEST_F(ModeWorld, InfluencesAndFieldOfViewLimitsReachOnlyTheBossModes)
{
    const RenID ren = MakeRen("influence", Vec4(1, 2, 3, 1));
    for (const int mode : {0, 21, 24, 26, 32}) {
        camera->SetModeType(mode);
        camera->AddInfluence(ren, false, 0.0f);
        camera->SetMinFov(30.0f);
        camera->SetMaxFov(60.0f);
    }
    EXPECT_EQ(camera->mBossSpline.influences.Count(), 0);
    EXPECT_EQ(camera->mBossAxis.influences.Count(), 0);
    EXPECT_FLOAT_EQ(camera->mBossSpline.fovLimits.GetMinFov(), 5.0f);
    EXPECT_FLOAT_EQ(camera->mBossAxis.fovLimits.GetMaxFov(), 43.0f);

    camera->SetModeType(QVGameCamera::kBossAxis);
    camera->AddInfluence(ren, false, 0.0f);
    camera->SetMinFov(30.0f);
    EXPECT_EQ(camera->mBossAxis.influences.Count(), 1);
    EXPECT_FLOAT_EQ(camera->mBossAxis.fovLimits.GetMinFov(), 30.0f);
    EXPECT_EQ(camera->mBossSpline.influences.Count(), 0);
    camera->SetModeType(QVGameCamera::kBossSpline);
    camera->AddInfluence(ren, true, 5.0f);
    camera->SetMaxFov(70.0f);
    EXPECT_EQ(camera->mBossSpline.influences.Count(), 1);
    EXPECT_FLOAT_EQ(camera->mBossSpline.fovLimits.GetMaxFov(), 70.0f);
    camera->RemoveAllInfluences();
    EXPECT_EQ(camera->mBossSpline.influences.Count(), 0);
    EXPECT_EQ(camera->mBossAxis.influences.Count(), 1) << "the other boss mode keeps its own";
}

TEST_F(ModeWorld, PushAndPopKeepTheBossAxisStateOverAFreshRequest)
{
    Request axis = Request::Game(Morvek::kImmediate, 0.0f, QVGameCamera::kBossAxis, 0, 0);
    axis.SetValue(0, 1.0f), axis.SetValue(1, 2.0f), axis.SetValue(2, 3.0f);
    camera->SetupCamera(axis);
    camera->PushCamera();
    ASSERT_EQ(camera->mCameraStack.Count(), 1);
    Ask(GameCamera::kFly);
    camera->PushCamera();
    EXPECT_EQ(camera->mCameraStack.Count(), 1) << "fly is not stackable";
    camera->PopCamera();
    EXPECT_EQ(camera->GetModeType(), QVGameCamera::kBossAxis);
    EXPECT_FLOAT_EQ(camera->mBossAxis.offset.x, 1.0f) << "the stored state, not the fresh (20, 20, -20)";
    EXPECT_FLOAT_EQ(camera->mBossAxis.offset.z, 3.0f);
    EXPECT_EQ(camera->mCameraStack.Count(), 0);
    camera->PopCamera();   // empty: mode 33, nothing happens
    EXPECT_EQ(camera->GetModeType(), QVGameCamera::kBossAxis);

    // The death watch and the boss spline are stackable too; a strafe is not.
    const RenID watched = MakeRen("watched", Vec4(0, 0, 0, 1));
    Morvek::RenAddToWorld(Morvek::RenGetRecord(watched), Vec4(0, 0, 0, 1));   // only a Ren in the world is watched
    Ask(QVGameCamera::kDeathWatch, 0, watched);
    camera->PushCamera();
    Ask(QVGameCamera::kStrafe, 0, watched);
    camera->PushCamera();
    EXPECT_EQ(camera->mCameraStack.GetTopModeId(), QVGameCamera::kDeathWatch);
    camera->PopCamera();
    EXPECT_EQ(camera->GetModeType(), QVGameCamera::kDeathWatch);
    EXPECT_EQ(camera->mDeathWatch.Watched(), watched) << "the fresh request had no Ren; the stored state has it";
}

// The boss axis: the offset's length, the player framed alone with the
// field of view easing to its lower limit, limits given out of order used in
// order (the stored values kept), and a timed influence that runs out.
TEST_F(ModeWorld, TheBossAxisKeepsItsOffsetFromTheSoftlyFollowedPlayer)
{
    const struct {
        Vec4 asked, offset;
    } offsets[] = {
        {{1, 1, 1, 0}, {5.7735027f, 5.7735027f, 5.7735027f, 0}},   // stretched to length 10
        {{20, 20, -20, 0}, {20, 20, -20, 0}},                     // the scripts' default, kept
        {{0, 0, 0, 0}, {10, 0, 0, 0}},
    };
    const RenID player = MakeRen("player", Vec4(2, 0, 3, 1));
    for (const auto& row : offsets) {
        QVGameCamera::BossAxisCamMode axis;
        Request request = Request::Game(Morvek::kImmediate, 0.0f, QVGameCamera::kBossAxis, 0, 0);
        request.SetValue(0, row.asked.x), request.SetValue(1, row.asked.y), request.SetValue(2, row.asked.z);
        axis.Setup(request, player, 43.0f);
        EXPECT_NEAR(axis.offset.x, row.offset.x, 1e-4f) << row.asked.x;
        EXPECT_NEAR(axis.offset.y, row.offset.y, 1e-4f);
        EXPECT_NEAR(axis.offset.z, row.offset.z, 1e-4f);
        EXPECT_EQ(axis.centre.x, 2.0f);
        EXPECT_EQ(axis.target.z, 3.0f);
    }

    const struct {
        float minFov, maxFov, settles;
    } limits[] = {{5.0f, 43.0f, 5.0f}, {60.0f, 20.0f, 20.0f}};
    for (const auto& row : limits) {
        SCOPED_TRACE(row.minFov);
        QVGameCamera::BossAxisCamMode axis;
        Request request = Request::Game(Morvek::kImmediate, 0.0f, QVGameCamera::kBossAxis, 0, 0);
        request.SetValue(0, 20.0f), request.SetValue(1, 20.0f), request.SetValue(2, -20.0f);
        axis.Setup(request, player, 43.0f);
        axis.fovLimits.SetMinFov(row.minFov);
        axis.fovLimits.SetMaxFov(row.maxFov);
        axis.player = player;
        Morvek::GameCameraSharedVariables shared;
        Vec4 eye, target;
        for (int frame = 0; frame < 400; ++frame)
            axis.Update(eye, target, shared, 1.0f / 30.0f);
        EXPECT_NEAR(shared.mfFov, row.settles, 0.05f) << "eased to the lower limit, the player alone framed";
        EXPECT_GE(shared.mfFov, row.settles - 1e-4f);
        EXPECT_EQ(axis.fovLimits.GetMinFov(), row.minFov) << "the limits stay as given";
        Vec4 aim;
        Morvek::GetRenCameraPoint(aim, player, 0.5f);
        EXPECT_NEAR(axis.centre.x, aim.x, 1e-3f);
        EXPECT_NEAR(axis.centre.z, aim.z, 1e-3f);
        EXPECT_NEAR(eye.x, axis.centre.x + 20.0f, 1e-4f);
        EXPECT_NEAR(eye.z, axis.centre.z - 20.0f, 1e-4f);
        // The fit aims along the line from the eye through the player.
        const Vec4 toTarget(target.x - eye.x, target.y - eye.y, target.z - eye.z, 0);
        const Vec4 toAim(aim.x - eye.x, aim.y - eye.y, aim.z - eye.z, 0);
        float across[3];
        VintraMath::Vec3Cross(across, toTarget, toAim);
        EXPECT_LT(Length(Vec4(across[0], across[1], across[2], 0)), 1e-2f * Length(toTarget) * Length(toAim));
    }

    QVGameCamera::BossAxisCamMode axis;
    const RenID helper = MakeRen("helper", Vec4(6, 0, 3, 1));
    axis.influences.Add(helper, true, 1.0f);
    axis.influences.Add(player, false, 0.0f);
    axis.player = player;
    Morvek::GameCameraSharedVariables shared;
    Vec4 eye, target;
    axis.Update(eye, target, shared, 1.0f / 30.0f);
    EXPECT_EQ(axis.influences.Count(), 2);
    gEngineGameTime += 1.5f;
    axis.Update(eye, target, shared, 1.0f / 30.0f);
    ASSERT_EQ(axis.influences.Count(), 1) << "the timed influence ran out; the other stays";
    EXPECT_EQ(axis.influences.At(0).ren, player);
}

// The death watch: the eye stays, the view eases after the falling Ren
// until it is more than about 70 degrees below the eye (2.7 units down for
// every unit across), and then keeps to the last point it followed.
TEST_F(ModeWorld, TheDeathWatchFollowsAFallUntilItDropsOutOfSight)
{
    using DeathWatch = QVGameCamera::DeathWatchCamera;
    Morvek::GameCameraSharedVariables shared;
    Vec4 eye, target;

    // A dead Ren: the origin, for good.
    const RenID gone = MakeRen("gone", Vec4(3, 3, 3, 1));
    Morvek::RenDestroy(gone);
    DeathWatch dead;
    dead.Watch(Vec4(4, 5, 6, 1), gone);
    for (int frame = 0; frame < 3; ++frame) {
        dead.Update(eye, target, shared, 1.0f / 30.0f);
        EXPECT_EQ(eye.x, 4.0f);
        EXPECT_EQ(eye.y, 5.0f);
        EXPECT_EQ(target.x, 0.0f);
        EXPECT_EQ(target.y, 0.0f);
        EXPECT_EQ(target.z, 0.0f);
    }

    const RenID faller = MakeRen("faller", Vec4(1, 0, 0, 1));
    Morvek::RenAddToWorld(Morvek::RenGetRecord(faller), Vec4(1, 0, 0, 1));
    DeathWatch watch;
    watch.Watch(Vec4(0, 0, 0, 1), faller);
    ASSERT_EQ(watch.Watched(), faller);
    const struct {
        float y;
        bool stopped;
    } rows[] = {{-1.0f, false}, {-2.6f, false}, {-2.8f, true}, {-10.0f, true}};
    float lastFollowed = 0.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.y);
        Morvek::gpLocationManager->GetOrCreateLocationComp(faller)->SetPosition(Vec4(1, row.y, 0, 1), false);
        watch.Update(eye, target, shared, 1.0f / 30.0f);
        EXPECT_EQ(watch.Stopped(), row.stopped);
        if (!row.stopped)
            lastFollowed = row.y;
        EXPECT_EQ(eye.y, 0.0f) << "the eye stays";
    }
    for (int frame = 0; frame < 60; ++frame)
        watch.Update(eye, target, shared, 1.0f / 30.0f);
    EXPECT_LT(target.y, -2.0f) << "the view eases on toward the last point followed";
    EXPECT_GE(target.y, lastFollowed) << "and never past it";
    EXPECT_NEAR(target.x, 1.0f, 1e-5f);

    // Eased by 1 - 24 / (d^2 + 24): half way at a distance of sqrt(24).
    DeathWatch ease;
    const RenID runner = MakeRen("runner", Vec4(0, 0, 0, 1));
    Morvek::RenAddToWorld(Morvek::RenGetRecord(runner), Vec4(0, 0, 0, 1));
    ease.Watch(Vec4(0, 0, -100, 1), runner);
    Morvek::gpLocationManager->GetOrCreateLocationComp(runner)->SetPosition(Vec4(std::sqrt(24.0f), 0, 0, 1), false);
    ease.Update(eye, target, shared, 1.0f / 30.0f);
    EXPECT_NEAR(target.x, std::sqrt(24.0f) * 0.5f, 1e-4f);

    // A copy of another mode's object changes nothing; one of its own takes everything.
    QVGameCamera::BossAxisCamMode axis;
    DeathWatch copy;
    copy.Copy(axis);
    EXPECT_EQ(copy.Watched(), Morvek::kNoRen);
    EXPECT_EQ(copy.LookAt().x, 0.0f);
    copy.Copy(watch);
    EXPECT_EQ(copy.Watched(), faller);
    EXPECT_TRUE(copy.Stopped());
    std::unique_ptr<Morvek::StackCamera> clone(watch.Clone());
    EXPECT_EQ(clone->GetModeId(), QVGameCamera::kDeathWatch);
    EXPECT_EQ(static_cast<DeathWatch&>(*clone).LookAt().y, watch.LookAt().y);

    // The watched Ren destroyed mid-watch: the view keeps its last point.
    Morvek::RenDestroy(runner);
    const float before = ease.LookAt().x;
    ease.Update(eye, target, shared, 1.0f / 30.0f);
    EXPECT_GT(target.x, before) << "still easing toward the last point";
    EXPECT_LE(target.x, std::sqrt(24.0f));
}

TEST_F(ModeWorld, ScriptRequestsOfTheGameModesEnterThem)
{
    const RenID guide = MakeRen("guide", Vec4(0, 0, 0, 1)), rail = MakeRen("rail", Vec4(0, 0, 1, 1));
    Morvek::CameraModeRequest request;
    request.modeId = Morvek::kCameraModeBossSpline;
    request.rens[0] = guide, request.rens[1] = rail;
    request.values[0] = 7.0f;
    camera->ApplyModeRequest(request);
    EXPECT_EQ(camera->GetModeType(), QVGameCamera::kBossSpline);
    EXPECT_EQ(camera->GetScriptMode(), Morvek::kCameraModeBossSpline);
    EXPECT_EQ(camera->mBossSpline.guideRail, guide);
    EXPECT_FLOAT_EQ(camera->mBossSpline.maxSpeed, 7.0f);
    EXPECT_FALSE(camera->mbResolveCollisions);
}

// ---------------------------------------------------------------------------
// The reserve stack and the influence list.

struct Probe : StackCamera {
    explicit Probe(int id, int* live, bool cloneable = true) : id(id), live(live), cloneable(cloneable) { ++*live; }
    Probe(const Probe& other) : StackCamera(other), id(other.id), state(other.state), live(other.live),
                                cloneable(other.cloneable) { ++*live; }
    ~Probe() override { --*live; }
    void Update(Vec4& eye, Vec4&, Morvek::GameCameraSharedVariables&, float dt) override
    {
        state += dt;
        eye.x += 1.0f;
        lastEyeX = eye.x;
    }
    int GetModeId() const override { return id; }
    StackCamera* Clone() const override { return cloneable ? new Probe(*this) : nullptr; }
    StackCamera& Copy(const StackCamera& other) override
    {
        if (other.GetModeId() == id)
            state = static_cast<const Probe&>(other).state;
        return *this;
    }
    int id;
    float state = 0.0f;
    int* live;
    bool cloneable;
    static inline float lastEyeX = 0.0f;
};

TEST(ReserveStack, TenPushesFillItAndTheEleventhLeavesItAndLeaksNothing)
{
    int live = 0;
    {
        Probe probe(25, &live);
        CameraReserveStack stack;
        for (int i = 0; i < 11; ++i)
            stack.Push(&probe);
        EXPECT_EQ(stack.Count(), 10);
        EXPECT_EQ(live, 11) << "the probe and ten copies: the eleventh copy is gone";
        stack.Push(nullptr);
        Probe failing(28, &live, false);
        stack.DeleteAll();
        stack.Push(&failing);
        EXPECT_EQ(stack.Count(), 0) << "a copy that failed";
        EXPECT_EQ(stack.GetTopModeId(), CameraReserveStack::kNothingStacked);
        for (int i = 0; i < 3; ++i)
            stack.Push(&probe);
    }
    EXPECT_EQ(live, 0) << "the stack deletes what it holds";
}

TEST(ReserveStack, PopCopiesOnlyIntoTheSameModeAndAlwaysDropsTheTop)
{
    int live = 0;
    Probe spline(25, &live), axis(28, &live);
    spline.state = 4.0f;
    CameraReserveStack stack;
    stack.Push(&spline);
    axis.state = 1.0f;
    stack.Pop(axis);
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_FLOAT_EQ(axis.state, 1.0f) << "another mode keeps its own state";
    stack.Push(&spline);
    spline.state = 0.0f;
    stack.Pop(spline);
    EXPECT_FLOAT_EQ(spline.state, 4.0f);
    EXPECT_EQ(live, 2);
    stack.Pop(spline);   // empty: nothing
    EXPECT_FLOAT_EQ(spline.state, 4.0f);
}

TEST(ReserveStack, UpdateAllAdvancesEveryCopyWithOneScratchEye)
{
    int live = 0;
    Probe probe(25, &live);
    CameraReserveStack stack;
    Probe::lastEyeX = -1.0f;
    stack.UpdateAll(0.5f);
    EXPECT_FLOAT_EQ(Probe::lastEyeX, -1.0f) << "an empty stack calls nothing";
    stack.Push(&probe);
    stack.Push(&probe);
    stack.UpdateAll(0.5f);
    EXPECT_FLOAT_EQ(Probe::lastEyeX, 2.0f) << "the second copy saw the first one's scratch eye";
    Probe into(25, &live);
    stack.Pop(into);
    EXPECT_FLOAT_EQ(into.state, 0.5f) << "the waiting copy went on";
}

TEST_F(ModeWorld, InfluenceListAddRemovePurgeAndGatherAsTheScriptsUseThem)
{
    Morvek::CameraInfluenceList list;
    RenID rens[9];
    for (int i = 0; i < 9; ++i)
        rens[i] = MakeRen(("r" + std::to_string(i)).c_str(), Vec4(float(i), 0, 0, 1));
    for (int i = 0; i < 9; ++i)
        list.Add(rens[i], true, 10.0f);
    EXPECT_EQ(list.Count(), 8) << "a ninth is dropped";
    list.Add(0, false, 0.0f);
    EXPECT_EQ(list.Count(), 8);

    list.Add(rens[2], false, 0.0f);   // again, not timed: permanent
    list.Add(rens[3], true, 0.0f);    // again, timed 0: goes at the next purge
    list.Remove(rens[1]);             // the last entry (rens[7]) moves into its place
    ASSERT_EQ(list.Count(), 7);
    EXPECT_EQ(list.At(1).ren, rens[7]);
    list.PurgeExpired();
    EXPECT_EQ(list.Count(), 6);
    gEngineGameTime += 20.0f;
    list.PurgeExpired();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0).ren, rens[2]);

    list.Add(rens[4], false, 0.0f);
    Morvek::RenDestroy(rens[2]);
    Vec4 points[8];
    ASSERT_EQ(list.GatherPositions(points, 8), 1) << "a destroyed Ren gives no point";
    EXPECT_FLOAT_EQ(points[0].x, 4.0f);
    EXPECT_FLOAT_EQ(points[0].w, 1.0f);
    EXPECT_EQ(list.Count(), 2) << "and stays listed";
    list.Remove(999);
    EXPECT_EQ(list.Count(), 2);

    Morvek::CameraFovLimits limits;
    limits.SetMinFov(90.0f);
    EXPECT_FLOAT_EQ(limits.GetMinFov(), 90.0f) << "above the maximum, stored as given";
    EXPECT_FLOAT_EQ(limits.GetMaxFov(), 43.0f);
}

// ---------------------------------------------------------------------------
// The strafe camera.

TEST_F(ModeWorld, WithoutATargetTheStrafeCameraLooksAlongThePlayersForward)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1), 90.0f);
    Vec4 forward(Morvek::RenGetMatrix(player)->matrix.m[2][0], 0, Morvek::RenGetMatrix(player)->matrix.m[2][2], 0);
    camera->mShared.mfIdealDistance = 4.0f;
    camera->SetEye(Vec4(-forward.x * 4 + 0.5f, 2, -forward.z * 4 + 0.5f, 1));
    Ask(QVGameCamera::kStrafe, 0, player);
    for (int i = 0; i < 200; ++i)
        Place();
    Vec4 eye, target, fwd;
    camera->GetEye(eye);
    camera->GetTarget(target);
    camera->GetFwd(fwd);
    // The drift that keeps the eye off the line through the player holds the
    // view a little to the side of the forward axis.
    EXPECT_GT(fwd.x * forward.x + fwd.z * forward.z, 0.96f * std::sqrt(fwd.x * fwd.x + fwd.z * fwd.z))
        << "the view runs along the player's forward";
    EXPECT_LT(eye.x * forward.x + eye.z * forward.z, -2.5f) << "behind the player";
    EXPECT_GT(eye.y, target.y) << "lifted";
}

TEST_F(ModeWorld, StrafeViewTiltsAtMostFortyFiveDegreesAndDriftsOffTheLine)
{
    struct Row {
        Vec4 target;
        float maxPitchDeg;
    };
    for (const Row& row : {Row{Vec4(0, 100, 2, 1), 45.0f}, Row{Vec4(0, -100, 2, 1), 45.0f}}) {
        const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), figure = MakeRen("figure", row.target);
        camera->SetEye(Vec4(0, 0, -5, 1));
        Ask(QVGameCamera::kStrafe, figure, player);
        for (int i = 0; i < 100; ++i)
            Place();
        const Vec4& d = camera->mStrafe.direction;
        const float pitch = std::atan2(std::fabs(d.y), std::sqrt(d.x * d.x + d.z * d.z)) * 57.29578f;
        EXPECT_LE(pitch, row.maxPitchDeg + 0.01f) << row.target.y;
        EXPECT_NEAR(Length(d), 1.0f, 1e-4f);
    }
    // The eye exactly on the player-to-target line: the set-up drift pushes toward +x.
    const RenID player = MakeRen("p", Vec4(0, 0, 0, 1)), figure = MakeRen("f", Vec4(0, 0, 10, 1));
    camera->SetEye(Vec4(0, 0, -5, 1));
    Ask(QVGameCamera::kStrafe, figure, player);
    EXPECT_GT(camera->mStrafe.drift.x, 0.1f);
    EXPECT_GT(camera->mStrafe.direction.x, 0.1f);
    EXPECT_NEAR(camera->mStrafe.drift.z, 0.0f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Grip, finishing move and vazid lock.

TEST_F(ModeWorld, TheGripEyeStartsBetweenFiveAndTenAwayAboveThePlayer)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), held = MakeRen("held", Vec4(0, 0, 3, 1));
    for (const auto& [tuning, start] : {std::pair{3.0f, 5.0f}, {12.0f, 10.0f}, {7.0f, 7.0f}}) {
        camera->mVurorGrip.fVurorGripPosDistFromTarget = tuning;
        Ask(QVGameCamera::kVurorGrip, held, player);
        const Vec4& e = camera->mVurorGrip.eyePoint;
        EXPECT_FLOAT_EQ(e.z, -start) << tuning;
        EXPECT_FLOAT_EQ(e.y, 1.0f) << tuning;
        EXPECT_FLOAT_EQ(camera->mVurorGrip.smoothedDistance, -1.0f);
    }
}

// The release logic once a throw has armed it (the throw along +z, the
// release direction from the eye toward the held thing along +z as well):
// a thing that flies off more than the follow tolerance is let go of where
// it is; one let go within the abandon radius of the player freezes the
// camera; the over-the-shoulder shot never lets go.
TEST_F(ModeWorld, AThrownThingBeyondTheToleranceIsLetGoAndCloseByTheCameraFreezes)
{
    struct Row {
        const char* what;
        Vec4 grip;           // where the thing is now
        float horizontalSq;  // its squared distance from the player, flat
        Vec4 target;         // the camera's look-at point
        bool letGo, frozen;
    };
    const Vec4 eye(0, 2, -5, 1);
    const Row rows[] = {
        {"straight on along the throw", Vec4(0.5f, 1, 6, 1), 30.0f, Vec4(0, 1, 0, 1), false, false},
        {"off by 80 degrees, far", Vec4(8, 1, -4, 1), 70.0f, Vec4(0, 1, 0, 1), true, false},
        {"close, the look-at point behind the throw", Vec4(0.2f, 1, -0.5f, 1), 0.5f, Vec4(0, 1, -8, 1), true, true},
        {"close, still ahead and within the tolerance", Vec4(0.2f, 1, 0.5f, 1), 0.5f, Vec4(0, 1, 0, 1), false, false},
    };
    Morvek::GameCameraSharedVariables shared;
    for (const Row& row : rows) {
        QVGameCamera::VurorGripCamMode grip;
        grip.releaseArmed = true;
        grip.releaseDirection = Vec4(0, 0, 1, 0);
        grip.throwDirection = Vec4(0, 0, 1, 0);
        grip.VurorGripTargetReleaseLogic(row.target, eye, row.grip, row.horizontalSq, shared);
        EXPECT_EQ(grip.letGo, row.letGo) << row.what;
        EXPECT_EQ(grip.frozen, row.frozen) << row.what;
        if (row.letGo) {
            EXPECT_FLOAT_EQ(grip.holdPoint.x, row.grip.x) << row.what;
        }

        QVGameCamera::PayoffOverShoulderCamMode shoulder;
        shoulder.releaseArmed = true;
        shoulder.releaseDirection = grip.releaseDirection;
        shoulder.throwDirection = grip.throwDirection;
        shoulder.VurorGripTargetReleaseLogic(row.target, eye, row.grip, row.horizontalSq, shared);
        EXPECT_FALSE(shoulder.letGo || shoulder.frozen) << row.what;
    }
}

TEST_F(ModeWorld, AFrozenGripCameraHoldsItsViewWhileTheHeldThingMoves)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), held = MakeRen("held", Vec4(0, 1, 3, 1));
    Ask(QVGameCamera::kVurorGrip, held, player);
    for (int i = 0; i < 5; ++i)
        Place();
    Vec4 before, after;
    camera->GetEye(before);
    camera->mVurorGrip.frozen = true;
    Morvek::RenGetMatrix(held)->SetPosition(Vec4(6, 3, 9, 1), false);
    gEngineGameTime += 1.0f;
    Place();
    Place();
    camera->GetEye(after);
    EXPECT_NEAR(after.x, before.x, 1e-4f);
    EXPECT_NEAR(after.z, before.z, 1e-4f);
    camera->mVurorGrip.frozen = false;
    Place();
    camera->GetEye(after);
    EXPECT_GT(std::fabs(after.x - before.x) + std::fabs(after.z - before.z), 0.05f) << "thawed, it follows again";
}

// The payoff shot: set up at its distance from the victim along the eye's
// side, it lets a victim that flies past leave the eye behind until the
// gap passes the distance, then closes in; an eye on the look point stays.
TEST_F(ModeWorld, ThePayoffEyeKeepsItsDistanceFromTheVictimAndNeverBecomesNotANumber)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), victim = MakeRen("victim", Vec4(0, 0, 10, 1));
    camera->mPayoff.fPayOffDistanceFromTarget = 4.0f;
    camera->mPayoff.fPayOffCloseupDistanceFromTarget = 2.0f;
    camera->SetEye(Vec4(0, 0, 0, 1));
    struct Row {
        int mode;
        float distance;
    };
    for (const Row& row : {Row{QVGameCamera::kPayoff, 4.0f}, Row{QVGameCamera::kPayoffCloseUp, 2.0f}}) {
        Ask(row.mode, victim, player);
        EXPECT_EQ(camera->mFocusRen, victim);
        EXPECT_NEAR(camera->mPayoff.eyePoint.z, 10.0f - row.distance, 1e-5f) << row.mode;
    }
    // From the look point at 10 and the eye at 6: the victim steps 1 toward
    // the eye (the gap falls below 4: the eye backs off) or flies 10 past
    // (the look point catches up almost at once, the eye closes in fast).
    struct Move {
        float victimZ, lookZ;
    };
    const QVGameCamera::PayoffState& s = camera->mPayoff;
    for (const Move& m : {Move{9.0f, 10.0f - 1.0f * (1.0f - 24.0f / 25.0f)}, Move{20.0f, 10.0f + 10.0f * (1.0f - 24.0f / 124.0f)}}) {
        Morvek::RenGetMatrix(victim)->SetPosition(Vec4(0, 0, 10, 1), false);
        Ask(QVGameCamera::kPayoff, victim, player);
        Morvek::RenGetMatrix(victim)->SetPosition(Vec4(0, 0, m.victimZ, 1), false);
        Place();
        EXPECT_NEAR(s.lookPoint.z, m.lookZ, 1e-4f) << m.victimZ;
        const float d = m.lookZ - 6.0f;
        const float o = d - 4.0f;
        const float eyeZ = d <= 4.0f ? 6.0f - (4.0f - d) * 0.1f : 6.0f + o * (1.0f - 24.0f / (o * o + 24.0f));
        EXPECT_NEAR(s.eyePoint.z, eyeZ, 1e-4f) << m.victimZ;
        camera->SetEye(Vec4(0, 0, 0, 1));
    }

    // Distance 0: the eye starts on the look point and stays a number.
    camera->mPayoff.fPayOffDistanceFromTarget = 0.0f;
    Ask(QVGameCamera::kPayoff, victim, player);
    for (int i = 0; i < 3; ++i)
        Place();
    Vec4 eye;
    camera->GetEye(eye);
    EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
    EXPECT_TRUE(std::isfinite(s.eyePoint.x) && std::isfinite(s.eyePoint.z));
}

TEST_F(ModeWorld, AStoppedPayoffComesToRestAfterItsStopTimeAndASecondStopDoesNotProlongIt)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), victim = MakeRen("victim", Vec4(0, 0, 10, 1));
    camera->mPayoff.fPayOffDistanceFromTarget = 4.0f;
    Ask(QVGameCamera::kPayoff, victim, player);
    QVGameCamera::PayoffState& s = camera->mPayoff;
    QVGameCamera::RequestPayoffStop(s.stopping, s.stopTimer);
    EXPECT_FALSE(QVGameCamera::IsPayoffStopFinished(s.stopping, s.stopTimer));
    gEngineGameTime += 1.0f;
    QVGameCamera::RequestPayoffStop(s.stopping, s.stopTimer);
    gEngineGameTime += 0.49f;
    EXPECT_FALSE(QVGameCamera::IsPayoffStopFinished(s.stopping, s.stopTimer));
    gEngineGameTime += 0.02f;
    EXPECT_TRUE(QVGameCamera::IsPayoffStopFinished(s.stopping, s.stopTimer)) << "1.5 s after the first stop";
    // At rest the look point no longer follows the victim.
    const Vec4 look = s.lookPoint;
    Morvek::RenGetMatrix(victim)->SetPosition(Vec4(5, 0, 20, 1), false);
    Place();
    EXPECT_FLOAT_EQ(s.lookPoint.z, look.z);
    // The same slow-down in the over-the-shoulder shot.
    QVGameCamera::PayoffOverShoulderCamMode& shoulder = camera->mPayoffOverShoulder;
    EXPECT_FALSE(QVGameCamera::IsPayoffStopFinished(shoulder.stopping, shoulder.stopTimer));
}

// A target destroyed while its mode runs: the strafe camera looks along the
// player's forward, the grip and payoff shots hold still; nothing becomes
// not a number.
TEST_F(ModeWorld, TargetsDestroyedDuringTheirModesLeaveTheCameraStillAndFinite)
{
    for (const int mode : {int(QVGameCamera::kStrafe), int(QVGameCamera::kVurorGrip), int(QVGameCamera::kPayoff),
                           int(QVGameCamera::kPayoffOverShoulder), int(QVGameCamera::kVurorLock)}) {
        const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), target = MakeRen("target", Vec4(1, 0, 6, 1));
        camera->mPayoff.fPayOffDistanceFromTarget = 4.0f;
        camera->SetEye(Vec4(0, 2, -4, 1));
        Ask(mode, target, player);
        Place();
        Morvek::RenDestroy(target);
        Vec4 before, after, look;
        camera->GetEye(before);
        for (int i = 0; i < 10; ++i)
            Place();
        camera->GetEye(after);
        camera->GetTarget(look);
        EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z)) << mode;
        EXPECT_TRUE(std::isfinite(look.x) && std::isfinite(look.y) && std::isfinite(look.z)) << mode;
        if (mode != QVGameCamera::kStrafe && mode != QVGameCamera::kVurorLock) {
            EXPECT_NEAR(Length(Vec4(after.x - before.x, after.y - before.y, after.z - before.z, 0)), 0.0f, 1e-4f)
                << mode;
        }
        Morvek::RenDestroy(player);
    }
}

TEST_F(ModeWorld, FinishingMoveEyeStaysWhereItWasSetWhileTheLookPointFollowsTheVictim)
{
    const RenID player = MakeRen("player", Vec4(2, 0, 0, 1), 90.0f), victim = MakeRen("victim", Vec4(2, 0, 3, 1));
    Morvek::LocationComp* location = Morvek::RenGetMatrix(player);
    VintraMath::Mat44 m = location->matrix;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= 3.0f;   // a scaled player does not scale the offsets
    location->SetMatrix(m, false);
    auto& finish = camera->mFinishingMove;
    finish.fFinishingMoveDeltaX = 1.0f, finish.fFinishingMoveDeltaY = 2.0f, finish.fFinishingMoveDeltaZ = -3.0f;
    finish.fFinishingMoveDeltaYView = 0.5f;
    Ask(QVGameCamera::kFinishingMove, victim, player);
    const VintraMath::Mat44& w = location->matrix;
    const Vec4 expected(2 + (w.m[0][0] + 2 * w.m[1][0] - 3 * w.m[2][0]) / 3.0f, (w.m[0][1] + 2 * w.m[1][1] - 3 * w.m[2][1]) / 3.0f,
                        (w.m[0][2] + 2 * w.m[1][2] - 3 * w.m[2][2]) / 3.0f, 1);
    location->SetPosition(Vec4(20, 0, 20, 1), false);
    Morvek::RenGetMatrix(victim)->SetPosition(Vec4(5, 0, 5, 1), false);
    Place();
    Vec4 eye, target;
    camera->GetEye(eye);
    camera->GetTarget(target);
    EXPECT_NEAR(eye.x, expected.x, 1e-4f);
    EXPECT_NEAR(eye.y, expected.y, 1e-4f);
    EXPECT_NEAR(eye.z, expected.z, 1e-4f);
    EXPECT_NEAR(target.x, 5.0f, 1e-4f);
    EXPECT_NEAR(target.y, 0.5f, 1e-4f);
}

// Held by an enemy (mode 17): the eye orbits the player behind the line to
// the holder, on the side the camera is on, at the tuned distance.
TEST_F(ModeWorld, HeldInAGripTheEyeSwingsToTheSideTheCameraIsOn)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), holder = MakeRen("holder", Vec4(0, 0, 5, 1));
    camera->mShared.SetTargetOffset(Vec4(0, 0, 0, 0));
    auto& held = camera->mInGripped;
    held.fInVurorGrippedOrbit = 150.0f, held.fInVurorGrippedPitch = 0.0f, held.fInVurorGrippedDist = 4.0f;
    held.fInVurorGrippedLerpStep = 0.5f;
    float sides[2] = {};
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? 3.0f : -3.0f;
        camera->SetEye(Vec4(x, 2, -3, 1));
        Ask(QVGameCamera::kInVurorGripped, holder, player);
        Place();
        Vec4 eye, target;
        camera->GetEye(eye);
        camera->GetTarget(target);
        EXPECT_NEAR(std::hypot(eye.x, eye.z), 4.0f, 1e-3f);
        EXPECT_LT(eye.z, 0.0f) << "behind the player";
        EXPECT_NEAR(target.z, 2.5f, 1e-4f) << "half way to the holder";
        sides[i] = eye.x;
    }
    EXPECT_GT(sides[0] * 3.0f, 0.0f) << "the right-hand camera stays right";
    EXPECT_LT(sides[1] * 3.0f, 0.0f) << "the left-hand camera stays left";
    EXPECT_FLOAT_EQ(camera->mShared.mfPositionQuadraticSpeed, held.fInVurorGrippedQuadraticSpeed);
}

TEST_F(ModeWorld, VurorLockLerpStepIsLimitedToThePlayerAndTheOpponent)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), opponent = MakeRen("opponent", Vec4(0, 0, 6, 1));
    camera->mShared.SetTargetOffset(Vec4(0, 0, 0, 0));
    camera->mVurorLock.fVurorLockDist = 4.0f;
    camera->mVurorLock.fVurorLockOrbit = 30.0f;
    for (const auto& [step, z] : {std::pair{1.5f, 6.0f}, {-0.5f, 0.0f}, {0.5f, 3.0f}}) {
        camera->mVurorLock.fVurorLockLerpStep = step;
        Ask(QVGameCamera::kVurorLock, opponent, player);
        Place();
        Vec4 target, eye;
        camera->GetTarget(target);
        camera->GetEye(eye);
        EXPECT_NEAR(target.z, z, 1e-4f) << step;
        EXPECT_NEAR(std::hypot(eye.x, eye.z), 4.0f, 1e-3f) << "on the orbit round the player";
    }
}

// ---------------------------------------------------------------------------
// The power shots.

void ExpectNearXYZ(const Vec4& v, const Vec4& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(v.x, expected.x, tolerance) << what;
    EXPECT_NEAR(v.y, expected.y, tolerance) << what;
    EXPECT_NEAR(v.z, expected.z, tolerance) << what;
}

// The lightning eye keeps its place around the player, measured along the
// line to the target and its side, as both move; the view rests a fifth of
// the way to the target. Without a target Ren the view stays put and the
// line runs to it.
TEST_F(ModeWorld, LightningKeepsTheEyesPlaceAroundThePlayerAsTheLineToTheTargetTurns)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), target = MakeRen("target", Vec4(0, 0, 10, 1));
    camera->SetEye(Vec4(3, 2, -4, 1));
    Ask(QVGameCamera::kVurorLightning, target, player);
    ExpectNearXYZ(camera->mShared.mEyeOffset, Vec4(3, 2, -4, 0), 1e-5f, "side, up and along the line");
    struct Row {
        const char* what;
        Vec4 player, target;
        bool targetKept;
        Vec4 eye, view;
    };
    const Row rows[] = {
        {"as it began", {0, 0, 0, 1}, {0, 0, 10, 1}, true, {3, 2, -4, 1}, {0, 0, 2, 0}},
        {"line turned to +x", {1, 0, 0, 1}, {10, 0, 0, 1}, true, {-3, 2, -3, 1}, {2.8f, 0, 0, 0}},
        {"no target Ren", {2.8f, 0, -10, 1}, {50, 0, 50, 1}, false, {5.8f, 2, -14, 1}, {2.8f, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        Morvek::RenGetMatrix(player)->SetPosition(row.player, false);
        Morvek::RenGetMatrix(target)->SetPosition(row.target, false);
        if (!row.targetKept)
            camera->mShared.mTargetRen = Morvek::kNoRen;
        Place();
        Vec4 eye, view;
        camera->GetEye(eye);
        camera->GetTarget(view);
        ExpectNearXYZ(eye, row.eye, 1e-4f, std::string(row.what) + ": eye");
        ExpectNearXYZ(view, row.view, 1e-4f, std::string(row.what) + ": view");
    }
}

// The charging eye stands the charging distance from the player's focus
// along the view it had; a pitch beyond the base's limits is clamped and
// kept.
TEST_F(ModeWorld, ChargingPushOrbitsAtItsDistanceWithThePitchHeldInTheLimits)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1)), target = MakeRen("target", Vec4(0, 0, 10, 1));
    camera->mShared.SetTargetOffset(Vec4(0, 1.5f, 0, 0));
    camera->mPowerShots.fChargingVurorPushDist = 8.0f;
    const Vec4 focus(0, 1.5f, 0, 1);
    const float kToRad = 0.017453292f;
    struct Row {
        const char* what;
        Vec4 eye;
        float pitch;   // kept after the first frame
        Vec4 placed;
    };
    const Vec4 side(3, 1.5f, -4, 0);   // from the focus, 5.22 long
    const float n = Length(side);
    const Row rows[] = {
        {"inside the limits", Vec4(3, 3, -4, 1), std::asin(-1.5f / n) / kToRad,
         Vec4(8 * 3 / n, 1.5f + 8 * 1.5f / n, -8 * 4 / n, 1)},
        {"from high above: -70", Vec4(0, 20, -1, 1), -70.0f,
         Vec4(0, 1.5f + 8 * std::sin(70 * kToRad), -8 * std::cos(70 * kToRad), 1)},
        {"from below: 15", Vec4(0, -5, -4, 1), 15.0f,
         Vec4(0, 1.5f - 8 * std::sin(15 * kToRad), -8 * std::cos(15 * kToRad), 1)},
    };
    for (const Row& row : rows) {
        camera->SetEye(row.eye);
        Ask(QVGameCamera::kChargingVurorPush, target, player);
        Place();
        EXPECT_NEAR(camera->mShared.mfPitch, row.pitch, 1e-3f) << row.what;
        Vec4 eye, view;
        camera->GetEye(eye);
        camera->GetTarget(view);
        ExpectNearXYZ(eye, row.placed, 1e-3f, std::string(row.what) + ": eye");
        EXPECT_NEAR(VintraMath::Vec3Dist(eye, focus), 8.0f, 1e-3f) << row.what;
        ExpectNearXYZ(view, Vec4(0, 1.5f, 10, 0), 1e-5f, std::string(row.what) + ": the target and its offset");
    }
}

// A release shot holds its eye until the delay has run (a delay of 0: at
// once), then backs it the distance off the target point along the view;
// the near preset picks the close distance and delay, read every frame.
TEST_F(ModeWorld, ReleaseShotsLetGoAfterTheDelayOfTheSetTheNearPresetPicks)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1));
    camera->mShared.SetTargetOffset(Vec4(0, 1, 0, 0));
    const Vec4 start(0, 4, -4, 1), point(0, 1, 0, 1), forward(0, -0.6f, 0.8f, 0);
    struct Row {
        const char* what;
        int mode;
        int nearFrom;   // the frame from which the near preset is on; 0 never
        float distance, delay, distanceClose, delayClose;
        int releaseFrame;
        float released;   // the released eye's distance from the point
    };
    const Row rows[] = {
        {"no delay", QVGameCamera::kChargedVurorPushRelease, 0, 3.0f, 0.0f, 9.0f, 0.9f, 1, 3.0f},
        {"no delay, no distance", QVGameCamera::kRepulseAttackRelease, 0, 0.0f, 0.0f, 9.0f, 0.9f, 1, 0.0f},
        {"far delay", QVGameCamera::kChargedVurorPushRelease, 0, 3.0f, 0.45f, 9.0f, 0.12f, 15, 3.0f},
        {"close delay", QVGameCamera::kRepulseAttackRelease, 1, 3.0f, 0.45f, 2.0f, 0.12f, 5, 2.0f},
        {"near preset from frame 8", QVGameCamera::kChargedVurorPushRelease, 8, 3.0f, 0.45f, 2.0f, 0.12f, 8, 2.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto& tuning = camera->mPowerShots;
        const bool repulse = row.mode == QVGameCamera::kRepulseAttackRelease;
        (repulse ? tuning.fRepulseAttackReleaseDist : tuning.fChargedVurorPushReleaseDist) = row.distance;
        (repulse ? tuning.fRepulseAttackReleaseDelay : tuning.fChargedVurorPushReleaseDelay) = row.delay;
        (repulse ? tuning.fRepulseAttackReleaseDistClose : tuning.fChargedVurorPushReleaseDistClose) = row.distanceClose;
        (repulse ? tuning.fRepulseAttackReleaseDelayClose : tuning.fChargedVurorPushReleaseDelayClose) = row.delayClose;
        const auto& shot = repulse ? static_cast<const QVGameCamera::ChargedVurorPushReleaseCamMode&>(camera->mRepulseRelease)
                                   : camera->mChargedPushRelease;
        camera->mShared.mbNearMode = false;
        Morvek::RenGetMatrix(player)->SetPosition(Vec4(0, 0, 0, 1), false);
        camera->SetEye(start);
        camera->SetTarget(point);   // the view the shot begins with
        camera->mShared.mfOrbit = camera->mShared.mfPitch = 33.0f;
        Ask(row.mode, player, player);
        EXPECT_FLOAT_EQ(camera->mShared.mfOrbit, 0.0f);
        EXPECT_FLOAT_EQ(camera->mShared.mfPitch, 0.0f);
        for (int frame = 1; frame <= row.releaseFrame; ++frame) {
            if (row.nearFrom != 0 && frame == row.nearFrom)
                camera->mShared.mbNearMode = true;
            Place();
            Vec4 eye, view;
            camera->GetEye(eye);
            camera->GetTarget(view);
            ExpectNearXYZ(view, point, 1e-5f, "the target point");
            if (frame < row.releaseFrame) {
                ASSERT_FALSE(shot.released) << frame;
                ExpectNearXYZ(eye, start, 1e-5f, "held during the delay");
            } else {
                ASSERT_TRUE(shot.released) << frame;
                ExpectNearXYZ(eye, Vec4(-row.released * forward.x, 1 - row.released * forward.y,
                                        -row.released * forward.z, 1), 1e-4f, "backed off along the view");
            }
        }
        // Released, the eye keeps its offset as the target point moves.
        Morvek::RenGetMatrix(player)->SetPosition(Vec4(5, 0, 0, 1), false);
        Place();
        Vec4 eye;
        camera->GetEye(eye);
        ExpectNearXYZ(eye, Vec4(5 - row.released * forward.x, 1 - row.released * forward.y, -row.released * forward.z, 1),
                      1e-4f, "carried with the target point");
    }
}

// ---------------------------------------------------------------------------
// Rails: the follower and the boss spline mode.

class RailWorld : public ModeWorld {
protected:
    void SetUp() override
    {
        ModeWorld::SetUp();
        Morvek::gpSplineManager = &splines;
    }
    void TearDown() override
    {
        splines.DestroyAllComps();
        Morvek::gpSplineManager = nullptr;
        ModeWorld::TearDown();
    }
    // A rail through the knots, one a second from 0.
    RenID Rail(const char* name, std::initializer_list<Vec4> knots)
    {
        const RenID ren = MakeRen(name, Vec4(0, 0, 0, 1));
        Morvek::SplineComp* spline = splines.GetOrCreateComp(ren);
        float t = 0.0f;
        for (const Vec4& k : knots)
            spline->InsertKnot(t++, k);
        return ren;
    }
    Morvek::SplineManager splines;
};

// Along a straight guide rail the parameter steps at most an eighth of the
// range a frame toward the closest place; the eye stands at the same
// fraction of the camera rail, at once without smoothing, lagging with it.
TEST_F(RailWorld, TheFollowerSnapsToTheRailWithoutSmoothingAndLagsWithIt)
{
    const RenID guide = Rail("guide", {Vec4(0, 0, 0, 1), Vec4(5, 0, 0, 1), Vec4(10, 0, 0, 1)});
    const RenID track = Rail("track", {Vec4(0, 5, -10, 1), Vec4(10, 5, -10, 1), Vec4(20, 5, -10, 1)});
    struct Row {
        bool smooth;
        float low, high;   // the eye's x after one step from the rail's place of x = 2 toward x = 3
    };
    for (const Row& row : {Row{false, 5.9f, 6.1f}, Row{true, 4.0f, 4.2f}}) {
        Morvek::CameraRailFollower follower;
        follower.smoothEye = follower.smoothFocus = row.smooth;
        follower.Setup(Vec4(2, 0, 0, 1), track, guide);
        ASSERT_TRUE(follower.HasRails());
        ASSERT_NEAR(follower.parameter, 0.4f, 0.02f);
        follower.Update(Vec4(2, 0, 0, 1));
        ASSERT_NEAR(follower.eyePoint.x, 4.0f, 0.05f) << "the same fraction of the camera rail";
        follower.Update(Vec4(3, 0, 0, 1));
        EXPECT_GT(follower.eyePoint.x, row.low) << row.smooth;
        EXPECT_LT(follower.eyePoint.x, row.high) << row.smooth;
        EXPECT_NEAR(follower.eyePoint.y, 5.0f, 0.05f);
        // Far along, the parameter gains at most an eighth of the range a frame.
        const float before = follower.parameter;
        follower.Update(Vec4(10, 0, 0, 1));
        EXPECT_LE(follower.parameter - before, 0.25f + 1e-4f) << row.smooth;
    }
}

// A closed guide rail: walking past its end wraps the parameter to its
// start, and the eye jumps to the start of the camera rail.
TEST_F(RailWorld, AClosedGuideRailWrapsAndTheEyeJumpsToTheCameraRailsStart)
{
    const RenID guide = Rail("loop", {Vec4(0, 0, 0, 1), Vec4(10, 0, 0, 1), Vec4(10, 0, 10, 1), Vec4(0, 0, 10, 1),
                                      Vec4(0, 0, 0, 1)});
    const RenID track = Rail("track", {Vec4(0, 5, -10, 1), Vec4(10, 5, -10, 1), Vec4(20, 5, -10, 1),
                                       Vec4(30, 5, -10, 1), Vec4(40, 5, -10, 1)});
    Morvek::CameraRailFollower follower;
    follower.Setup(Vec4(0, 0, 2, 1), track, guide);
    ASSERT_GT(follower.parameter, 3.5f);
    for (const Vec4& p : {Vec4(0, 0, 1, 1), Vec4(0, 0, 0.3f, 1), Vec4(1, 0, 0, 1), Vec4(1.5f, 0, 0, 1)})
        follower.Update(p);
    EXPECT_LT(follower.parameter, 0.5f) << "wrapped to the start";
    EXPECT_LT(follower.eyePoint.x, 5.0f) << "at the camera rail's start";
}

// Rails that are not there: none given and none by the default names, a
// rail with a single knot (an empty range), a rail whose Ren has gone. The
// follower then moves nothing and the boss spline eye stays where it was.
TEST_F(RailWorld, WithoutUsableRailsTheFollowerAndTheBossSplineEyeStay)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1));
    const RenID single = MakeRen("single", Vec4(0, 0, 0, 1));   // one knot, at 1 s: an empty range
    splines.GetOrCreateComp(single)->InsertKnot(1.0f, Vec4(0, 5, -10, 1));
    const RenID guide = Rail("guide", {Vec4(0, 0, 0, 1), Vec4(10, 0, 0, 1)});
    const RenID gone = Rail("gone", {Vec4(0, 5, -10, 1), Vec4(10, 5, -10, 1)});
    struct Row {
        const char* what;
        RenID track;
    };
    for (const Row& row : {Row{"no rails", 0}, Row{"a rail without range", single}, Row{"a rail that went", gone}}) {
        Morvek::CameraRailFollower follower;
        if (row.track == gone) {
            follower.Setup(Vec4(2, 0, 0, 1), gone, guide);
            ASSERT_TRUE(follower.HasRails());
            Morvek::RenDestroy(gone);
        } else {
            follower.Setup(Vec4(2, 0, 0, 1), row.track, guide);
        }
        EXPECT_FALSE(follower.HasRails()) << row.what;
        const Vec4 before = follower.eyePoint;
        follower.Update(Vec4(8, 0, 0, 1));
        ExpectNearXYZ(follower.eyePoint, before, 0.0f, row.what);

        QVGameCamera::BossSplineCamMode mode;
        const Vec4 eye(3, 4, -12, 1);
        mode.Setup(Request::Game(Morvek::kImmediate, 0.0f, QVGameCamera::kBossSpline, guide, row.track), player,
                   43.0f, eye);
        Vec4 out = eye, target;
        for (int frame = 0; frame < 5; ++frame)
            mode.Update(out, target, camera->mShared, 1.0f / 30.0f);
        ExpectNearXYZ(out, eye, 1e-4f, row.what);
    }
}

// A request without rail Rens takes the Rens named "camRailA" and
// "guideRailA". With both dolly limits 0 (the scripts' default) the camera
// never dollies and keeps its field of view within the limits; with room
// to dolly it moves in toward a lone player it would have to frame below
// the minimum field of view.
TEST_F(RailWorld, TheBossSplineTakesTheDefaultRailsAndDolliesOnlyWithinItsLimits)
{
    const RenID player = MakeRen("player", Vec4(0, 0, 0, 1));
    const RenID track = Rail("camRailA", {Vec4(-20, 5, -20, 1), Vec4(20, 5, -20, 1)});
    const RenID guide = Rail("guideRailA", {Vec4(-20, 0, 0, 1), Vec4(20, 0, 0, 1)});
    struct Row {
        float dollyLimit;
        bool dollies;
    };
    for (const Row& row : {Row{0.0f, false}, Row{5.0f, true}}) {
        QVGameCamera::BossSplineCamMode mode;
        Request request = Request::Game(Morvek::kImmediate, 0.0f, QVGameCamera::kBossSpline, 0, 0);
        request.SetValue(0, 100.0f);
        request.SetValue(1, row.dollyLimit);
        request.SetValue(2, row.dollyLimit);
        mode.Setup(request, player, 43.0f, Vec4(0, 3, 10, 1));
        EXPECT_EQ(mode.follower.cameraRail, track);
        EXPECT_EQ(mode.follower.guideRail, guide);
        ASSERT_NEAR(mode.eye.x, 0.0f, 0.1f) << "on the camera rail across from the player";
        ASSERT_NEAR(mode.eye.z, -20.0f, 0.1f);
        Vec4 eye, target;
        for (int frame = 0; frame < 60; ++frame)
            mode.Update(eye, target, camera->mShared, 1.0f / 30.0f);
        if (row.dollies) {
            EXPECT_GT(mode.dolly, 0.5f);
            EXPECT_LE(mode.dolly, row.dollyLimit);
            EXPECT_GT(eye.z, -19.5f) << "moved in toward the player";
        } else {
            EXPECT_FLOAT_EQ(mode.dolly, 0.0f);
            EXPECT_NEAR(eye.z, -20.0f, 0.1f);
        }
        EXPECT_GE(mode.fov, 5.0f - 1e-3f);
        EXPECT_LE(mode.fov, 43.0f + 1e-3f);
        EXPECT_FLOAT_EQ(camera->mShared.mfFov, mode.fov);
    }
}

// One frame with an influence at a NaN position: both boss modes start
// again on the player instead of keeping NaN for good, and settle where a
// run without the bad frame settles, whether the point becomes finite again
// or the influence is taken away.
TEST_F(RailWorld, ABossCameraStartsAgainAfterANonFiniteInfluence)
{
    const RenID player = MakeRen("player", Vec4(2, 0, 3, 1));
    const RenID helper = MakeRen("helper", Vec4(6, 0, 3, 1));
    Rail("camRailA", {Vec4(-20, 5, -20, 1), Vec4(20, 5, -20, 1)});
    Rail("guideRailA", {Vec4(-20, 0, 0, 1), Vec4(20, 0, 0, 1)});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct View {
        Vec4 eye, target;
        float fov;
    };
    const auto finite = [](const View& v) {
        return std::isfinite(v.eye.x + v.eye.y + v.eye.z + v.target.x + v.target.y + v.target.z + v.fov);
    };
    // 330 frames of a mode with the helper an influence: when `bad`, the
    // helper is at NaN in frame 30; when `removed`, it is no longer an
    // influence from frame 31 on.
    const auto run = [&](bool spline, bool bad, bool removed, bool* finiteThroughout) {
        QVGameCamera::BossAxisCamMode axis;
        QVGameCamera::BossSplineCamMode rail;
        Request request = Request::Game(Morvek::kImmediate, 0.0f, spline ? QVGameCamera::kBossSpline : QVGameCamera::kBossAxis, 0, 0);
        request.SetValue(0, spline ? 100.0f : 20.0f), request.SetValue(1, 20.0f), request.SetValue(2, spline ? 0.0f : -20.0f);
        spline ? rail.Setup(request, player, 43.0f, Vec4(0, 3, 10, 1)) : axis.Setup(request, player, 43.0f);
        Morvek::CameraInfluenceList& influences = spline ? rail.influences : axis.influences;
        influences.Add(helper, false, 0.0f);
        Morvek::gpLocationManager->GetOrCreateLocationComp(helper)->SetPosition(Vec4(6, 0, 3, 1), false);
        View v{};
        *finiteThroughout = true;
        for (int frame = 0; frame < 330; ++frame) {
            if (frame == 30 && bad)
                Morvek::gpLocationManager->GetOrCreateLocationComp(helper)->SetPosition(Vec4(nan, 0, 3, 1), false);
            if (frame == 31)
                Morvek::gpLocationManager->GetOrCreateLocationComp(helper)->SetPosition(Vec4(6, 0, 3, 1), false);
            if (frame == 31 && removed)
                influences.Remove(helper);
            spline ? rail.Update(v.eye, v.target, camera->mShared, 1.0f / 30.0f)
                   : axis.Update(v.eye, v.target, camera->mShared, 1.0f / 30.0f);
            v.fov = camera->mShared.mfFov;
            *finiteThroughout &= finite(v);
        }
        return v;
    };
    for (const bool spline : {false, true}) {
        for (const bool removed : {false, true}) {
            SCOPED_TRACE(std::string(spline ? "spline" : "axis") + (removed ? ", removed" : ", finite again"));
            bool cleanFinite = false, finiteThroughout = false;
            const View reference = run(spline, false, removed, &cleanFinite);
            const View v = run(spline, true, removed, &finiteThroughout);
            ASSERT_TRUE(cleanFinite);
            EXPECT_TRUE(finiteThroughout) << "no frame hands out NaN";
            ExpectNearXYZ(v.eye, reference.eye, 0.05f, "the eye settles as without the bad frame");
            ExpectNearXYZ(v.target, reference.target, 0.05f, "the target too");
            EXPECT_NEAR(v.fov, reference.fov, 0.1f);
        }
    }
}

} // namespace QVGameCameraModeTests

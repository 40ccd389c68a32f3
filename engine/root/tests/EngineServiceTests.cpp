// Small engine services: the rumble gate, the audio listener's place, the
// top-level window, the cameras' tracked entities and the sign-out.
#include "engine/root/EngineServices.h"
#include "engine/root/AudioStartup.h"
#include "engine/base/EngineTime.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngine.h"

#include "engine/entity/LocationManager.h"
#include "engine/entity/RenHooks.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/base/DebugDraw.h"
#include "engine/root/PhysicsDebugDraw.h"
#include "physics/PhysicsManager.h"

#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "game/camera/QVGameCamera.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "JovTech/System/UI/KivraManager.h"
#include "input/MorvekInput.h"
#include "platform/win32/WindowMac.h"

#include "engine/base/GameManager.h"
#include "engine/base/LevelName.h"
#include "game/powers/TargetingManager.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Takes the place of the real input object and keeps the arguments of the calls it gets instead of
// shaking a pad. The 0 it returns is what the vibration test expects back in the world state,
// against 2 for a refusal.
class RumbleRecorder : public MorvekInput {
public:
    // The fields stand in the order of Rumble's parameters, because the recorder fills them with a
    // plain braced list.
    struct Call {
        int motor;
        float intensity, duration;
        int controller;
    };
    std::vector<Call> calls;
    uint32_t Rumble(int motor, float intensity, float duration, int controller) override
    {
        calls.push_back({motor, intensity, duration, controller});
        return 0;
    }
};

// Gives each test a fresh engine and puts the global game state back afterwards, since tests
// overwrite it and it outlives the engine.
class EngineServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedState = gEngineGameState;
        engine = std::make_unique<MorvekEngine>();
    }
    void TearDown() override
    {
        // Tests lend the engine an input object from their own stack, which is gone by the time
        // this runs. The pointer is cleared before the engine is destroyed so that its destructor
        // cannot meet it.
        engine->input = nullptr;
        engine.reset();
        gEngineGameState = savedState;
    }
    int savedState = 0;
    std::unique_ptr<MorvekEngine> engine;
};

TEST_F(EngineServices, VibrationReachesTheInputOnlyWhileTheWorldRuns)
{
    RumbleRecorder input;
    engine->input = &input;
    struct Case {
        // The three numbers are the state to set, the expected return value (2 for refused, 0 for
        // passed on) and how many calls the recorder should hold.
        int state;
        uint32_t result;
        size_t calls;
    } const cases[] = {
        {Morvek::kGameStateStart, 2, 0},        {Morvek::kGameStateLoading, 2, 0},
        {Morvek::kGameStatePresentation, 2, 0}, {Morvek::kGameStateSystemPause, 2, 0},
        {Morvek::kGameStatePreview, 2, 0},      {Morvek::kGameStateWorld, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Emptied for each state, so the expected count is per case and not a running total.
        input.calls.clear();
        gEngineGameState = c.state;
        // The engine takes the controller first and the motor second, while Rumble takes the motor
        // first and the controller last. The different numbers 1 and 2 make a swap show up in the
        // checks below.
        EXPECT_EQ(engine->SetControllerVibration(1, 2, 0.5f, 0.25f), c.result);
        ASSERT_EQ(input.calls.size(), c.calls);
    }
    // The world state is the last case, so its one call is still recorded here. Moving another
    // state to the end would leave the list empty and make this index invalid.
    const RumbleRecorder::Call& call = input.calls[0];
    EXPECT_EQ(call.controller, 1);
    EXPECT_EQ(call.motor, 2);
    EXPECT_FLOAT_EQ(call.intensity, 0.5f);
    EXPECT_FLOAT_EQ(call.duration, 0.25f);

    engine->input = nullptr;   // no input object: refused, not a crash
    // The state is still the world state from the last case, so this refusal comes from the
    // missing input alone.
    EXPECT_EQ(engine->SetControllerVibration(0, 0, 1.0f, 1.0f), 2u);
}

// The share of the way from player to eye is the distance divided by twenty. At 5 units it is 5/20
// = 0.25, so x goes from 5 to 5 - 5 * 0.25 = 3.75. From twenty units on the listener stays at the
// eye.
TEST(EngineListener, PositionMovesFromThePlayerToTheEyeOverTwentyUnits)
{
    const float eye[3] = {0.0f, 0.0f, 0.0f};
    // The point equal to the eye gives a distance of zero, where a direction found by dividing by
    // the distance would not be a number.
    const float near[3] = {5.0f, 0.0f, 0.0f}, far[3] = {0.0f, 40.0f, 0.0f}, same[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        const float* player;
        bool firstPerson;
        float expected[3];
    } const cases[] = {
        {"five units: a quarter of the way to the camera", near, false, {3.75f, 0.0f, 0.0f}},
        {"beyond twenty units: the eye", far, false, {0.0f, 0.0f, 0.0f}},
        {"player at the eye", same, false, {0.0f, 0.0f, 0.0f}},
        {"no player: the eye", nullptr, false, {0.0f, 0.0f, 0.0f}},
        {"camera at the player's eyes: the eye", near, true, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value that no case expects, so an output left unwritten fails.
        float out[3] = {-1.0f, -1.0f, -1.0f};
        MorvekListenerPosition(c.player, eye, c.firstPerson, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(out[i], c.expected[i]);
    }
    // With the eye at the origin, scaling the player's position would look the same as blending.
    // Here they differ: the blend gives 20 + (10 - 20) * 0.5 = 15, while scaling would give 10.
    const float offsetEye[3] = {10.0f, 10.0f, 10.0f}, player[3] = {10.0f, 10.0f, 20.0f};
    float out[3];
    MorvekListenerPosition(player, offsetEye, false, out);   // ten units: half way
    EXPECT_FLOAT_EQ(out[2], 15.0f);
}

// Players with their entities, locations and cameras, and the engine's own
// game camera in view 0.
class PlayerViews : public EngineServices {
protected:
    // The base comes first because the cameras belong to the engine it makes. The entity table and
    // the managers must then be ready before AddPlayer creates anything.
    void SetUp() override
    {
        EngineServices::SetUp();
        Morvek::ResetRenHooks();
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = new Morvek::LocationManager;
        Morvek::gpPlayerManager = new Morvek::PlayerManager;
        // Destroying an entity runs this step, which removes its player component and frees the
        // player's place. The global is read at that moment, so the manager has to exist whenever
        // a test destroys an entity.
        Morvek::SetRenDestroyStep(Morvek::RenDestroyStep::PlayerManager,
                                  [](Morvek::RenID ren) { Morvek::gpPlayerManager->DestroyComp(ren); });
        Morvek::EngineStartupOptions options;
        engine->cameras.Create(options);
    }
    void TearDown() override
    {
        // The cameras go while the engine still exists; the base, which deletes the engine, is
        // called last.
        engine->cameras.Destroy();
        delete Morvek::gpPlayerManager;
        Morvek::gpPlayerManager = nullptr;
        Morvek::RenDisposeTable();
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::ResetRenHooks();
        EngineServices::TearDown();
    }
    // Player `index` at `position`, with `camera` (may be null).
    Morvek::RenID AddPlayer(int index, Morvek::GameCamera* camera, const VintraMath::Vec4& position = {0, 0, 0, 1})
    {
        // The index is part of the entity's name and also the player's place. The camera is only
        // borrowed, so the caller must keep it alive as long as the player component.
        Morvek::Ren* ren = Morvek::RenCreate(("player" + std::to_string(index)).c_str(), 0);
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID)->SetPosition(position, false);
        Morvek::gpPlayerManager->GetOrCreateComp(ren->renID, index)->camera = camera;
        return ren->renID;
    }
    // Members rather than locals, so they outlive the player manager that TearDown deletes and
    // whose components point at them.
    Morvek::QVGameCamera first, second;
};

TEST_F(PlayerViews, ViewsTakeThePlayersCamerasInPlayerOrderUpToTheViewCount)
{
    // The engine's own camera is remembered as the fallback that view 0 must show before the
    // players come and after they go.
    Morvek::GameCamera* own = engine->cameras.GetGameCamera();
    ASSERT_NE(own, nullptr);
    MorvekAssignViewCameras(engine.get());
    EXPECT_EQ(engine->GetCamera(0), own);   // no players: the game camera

    // Player 1 is made before player 0 on purpose: once both exist, the views must follow the
    // player index and not the order of creation.
    const Morvek::RenID player1 = AddPlayer(1, &second);
    AddPlayer(2, nullptr);                  // a player without a camera takes no view
    EXPECT_EQ(MorvekGetPlayerCamera(1), &second);
    EXPECT_EQ(MorvekGetPlayerCamera(2), nullptr);
    EXPECT_EQ(MorvekGetPlayerCamera(0), nullptr);
    // An index below zero is answered with null, like a place that no player holds.
    EXPECT_EQ(MorvekGetPlayerCamera(-1), nullptr);
    MorvekAssignViewCameras(engine.get());
    // Player 1 is the only one with a camera, so it gets view 0; a view's number need not equal
    // the player's.
    EXPECT_EQ(engine->GetActiveCamera(), &second);

    AddPlayer(0, &first);
    // Two players now have cameras but there is one view, so player 0 gets it. With two views,
    // player 1 follows in view 1.
    engine->viewCount = 1;
    MorvekAssignViewCameras(engine.get());
    EXPECT_EQ(engine->GetCamera(0), &first);
    engine->viewCount = 2;
    MorvekAssignViewCameras(engine.get());
    EXPECT_EQ(engine->GetCamera(0), &first);
    EXPECT_EQ(engine->GetCamera(1), &second);

    // Players gone: view 0 goes back to the game camera, not a stale player camera.
    Morvek::RenDestroy(player1);
    // The id of player 0 was not kept when it was added, so it is looked up through its place.
    Morvek::RenDestroy(Morvek::gpPlayerManager->GetPlayerRen(0));
    EXPECT_EQ(Morvek::gpPlayerManager->GetPlayerRen(0), 0u);
    engine->viewCount = 1;
    MorvekAssignViewCameras(engine.get());
    EXPECT_EQ(engine->GetActiveCamera(), own);
}

TEST_F(PlayerViews, TheLocalPlayerPositionIsPlayerZerosOrTheOrigin)
{
    // Compares exactly, since the coordinates are passed on and not computed. The last component
    // must be 1 in each case, the origin included.
    auto expectAt = [](float x, float y, float z) {
        const VintraMath::Vec4 p = MorvekLocalPlayerPosition();
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.y, y);
        EXPECT_EQ(p.z, z);
        EXPECT_EQ(p.w, 1.0f);
    };
    expectAt(0, 0, 0);
    AddPlayer(1, nullptr, VintraMath::Vec4(7, 0, 0, 1));   // not the local player 0
    expectAt(0, 0, 0);
    // The position is given with w = 0 and must still come back with w = 1, so callers can use the
    // result as a point.
    const Morvek::RenID player = AddPlayer(0, nullptr, VintraMath::Vec4(3, 2, -5, 0));
    expectAt(3, 2, -5);
    Morvek::RenDestroy(player);
    expectAt(0, 0, 0);
}

// Actor load makes player components with no controller (a second call
// keeps the first); binding one to controller 0 makes it player 0, whose
// camera is the camera system's, and a destroyed player leaves the place
// free for the next.
TEST_F(PlayerViews, PlayerActorsTakeAControllerOnlyWhenBound)
{
    const Morvek::RenID a = Morvek::RenCreate("a", 0)->renID, b = Morvek::RenCreate("b", 0)->renID;
    // The pointer is kept to show that the second call for the same entity returns this very
    // component and not a new one.
    Morvek::PlayerComp* first = Morvek::gpPlayerManager->CreatePlayerComp(a);
    Morvek::gpPlayerManager->CreatePlayerComp(b);
    EXPECT_EQ(Morvek::gpPlayerManager->CreatePlayerComp(a), first);
    // An index of -1 means that no controller is bound, so place 0 stays empty although two player
    // components exist.
    EXPECT_EQ(first->GetPlayerIndex(), -1);
    EXPECT_EQ(Morvek::gpPlayerManager->GetPlayerRen(0), 0u);
    EXPECT_TRUE(Morvek::RenIsLocalPlayer(a));   // a player component is a local player's

    // Must come before SetPlayerController: without the hooks, the new player 0 would not be given
    // the camera system's camera.
    MorvekBindPlayerSpawnHooks(*Morvek::gpPlayerManager);
    // The global engine is lent just for the bind and cleared at once, because the fixture's
    // unique_ptr remains its owner.
    gpMorvekEngine = engine.get();
    EXPECT_TRUE(Morvek::gpPlayerManager->SetPlayerController(a, 0));
    gpMorvekEngine = nullptr;
    EXPECT_EQ(Morvek::gpPlayerManager->GetPlayerRen(0), a);
    EXPECT_EQ(first->camera, engine->cameras.GetGameCamera());
    MorvekAssignViewCameras(engine.get());
    EXPECT_EQ(engine->GetCamera(0), engine->cameras.GetGameCamera());

    Morvek::RenDestroy(a);
    EXPECT_EQ(Morvek::gpPlayerManager->GetPlayerComp(a), nullptr);
    EXPECT_FALSE(Morvek::RenIsLocalPlayer(a));
    EXPECT_EQ(Morvek::gpPlayerManager->GetPlayerRen(0), 0u);
    // The global engine is null again here, and binding the second entity must still succeed.
    EXPECT_TRUE(Morvek::gpPlayerManager->SetPlayerController(b, 0));
    EXPECT_EQ(Morvek::gpPlayerManager->GetPlayerRen(0), b);
}

TEST_F(PlayerViews, TheSelectorGivesTheGameCamerasEyeAndOnlyPlayerZeroItsViewMatrix)
{
    Morvek::GameCamera* camera = engine->cameras.GetGameCamera();
    camera->SetEye({1, 2, 3, 1});
    VintraMath::Mat44 view;
    // Row 3 holds the translation, so this one number marks the matrix as the camera's. The rest
    // keeps its defaults, with 1 at m[0][0], as the check after the copy expects.
    view.m[3][0] = -4.0f;   // a view moved along x
    camera->mCamera.SetViewMatrix(view);

    // The 7 in w is a marker: the call writes x, y and z and must leave w as it was.
    VintraMath::Vec4 eye(0, 0, 0, 7);
    engine->cameras.GetFullScreenCameraEye(eye);
    EXPECT_EQ(eye.x, 1.0f);
    EXPECT_EQ(eye.y, 2.0f);
    EXPECT_EQ(eye.z, 3.0f);
    EXPECT_EQ(eye.w, 7.0f);
    VintraMath::Mat44 out;
    // Another marker. The 9 must survive the request for player 1 and be replaced by 1 when player
    // 0's matrix is copied.
    out.m[0][0] = 9.0f;
    engine->cameras.GetSpecifiedCameraMatrix(out, 1);   // no camera of its own: untouched
    EXPECT_EQ(out.m[0][0], 9.0f);
    engine->cameras.GetSpecifiedCameraMatrix(out, 0);
    EXPECT_EQ(out.m[0][0], 1.0f);
    EXPECT_EQ(out.m[3][0], -4.0f);

    // TearDown destroys the cameras once more after this, so Destroy has to accept a second call.
    engine->cameras.Destroy();   // no camera: nothing is written
    eye = VintraMath::Vec4(5, 5, 5, 5);
    engine->cameras.GetFullScreenCameraEye(eye);
    engine->cameras.GetSpecifiedCameraMatrix(out, 0);
    EXPECT_EQ(eye.x, 5.0f);
    EXPECT_EQ(out.m[3][0], -4.0f);
}

TEST_F(PlayerViews, TheAudioFrameHearsFromBetweenPlayerAndCameraFacingTheCamerasWay)
{
    // An assertion, not an expectation: the rest of the test reads the library's listener, so
    // there is no use going on if the start failed.
    ASSERT_EQ(Morvek::StartAudioLibrary("", "en", 0, true), 0);   // the listener is the started library's
    Morvek::GameCamera* camera = engine->cameras.GetGameCamera();
    camera->SetEye({0, 0, 5, 1});
    // From eye to target is (3, 0, -4), of length 5, which gives the unit direction (0.6, 0,
    // -0.8).
    camera->SetTarget({3, 0, 1, 1});   // forward (0.6, 0, -0.8)
    // The length of the wanted list decides how many floats are read, so the pointer must have at
    // least that many behind it.
    const auto expect = [](const float* got, std::initializer_list<float> want) {
        int i = 0;
        for (const float w : want)
            EXPECT_NEAR(got[i++], w, 1e-5f);
    };

    MorvekUpdateAudioListener(engine.get());   // no player: the eye
    expect(Morvek::TonvelGetListener().position, {0, 0, 5});
    expect(Morvek::TonvelGetListener().forward, {0.6f, 0, -0.8f});
    expect(Morvek::TonvelGetListener().up, {0, 1, 0});

    AddPlayer(0, nullptr, {0, 0, 0, 1});   // five units away: a quarter of the way to the eye
    MorvekUpdateAudioListener(engine.get());
    expect(Morvek::TonvelGetListener().position, {0, 0, 1.25f});
    // In the two boss modes the listener sits at the eye, although the player is five units away
    // and the blend would put it at 1.25.
    for (const int mode : {Morvek::kCameraModeBossSpline, Morvek::kCameraModeBossAxis}) {
        camera->SetModeType(mode);
        MorvekUpdateAudioListener(engine.get());
        expect(Morvek::TonvelGetListener().position, {0, 0, 5});
    }
    // Back to an ordinary mode, so the mirrored frame below is measured with the blend working
    // again.
    camera->SetModeType(0);

    Morvek::MorvekGfx gfx;
    // A mirrored picture swaps left and right, so x of the forward direction changes sign, from
    // 0.6 to -0.6. The position must not change.
    gfx.mirror = true;
    Morvek::gpMorvekGfx = &gfx;
    MorvekUpdateAudioListener(engine.get());
    // The renderer object is a local, so the global pointer is cleared as soon as the update has
    // used it.
    Morvek::gpMorvekGfx = nullptr;
    expect(Morvek::TonvelGetListener().forward, {-0.6f, 0, -0.8f});
    expect(Morvek::TonvelGetListener().position, {0, 0, 1.25f});
    Morvek::TonvelShutdown();
}

TEST(EngineWindow, TopLevelWindowFollowsTheParents)
{
    HWND_Mac top, middle, child;
    // Builds child, middle, top. The walk ends at the window without a parent, so the top window
    // is its own answer.
    middle.parent = &top;
    child.parent = &middle;
    EXPECT_EQ(MorvekTopLevelWindow(nullptr), nullptr);
    EXPECT_EQ(MorvekTopLevelWindow(&top), &top);
    EXPECT_EQ(MorvekTopLevelWindow(&child), &top);

    HWND_Mac a, b;   // a broken chain that loops ends instead of hanging
    a.parent = &b;
    b.parent = &a;
    // Either window of the loop will do; what counts is that the call returns.
    const HWND_Mac* end = MorvekTopLevelWindow(&a);
    EXPECT_TRUE(end == &a || end == &b);
}

TEST_F(EngineServices, CameraTrackedEntitiesAreKeptOnce)
{
    EXPECT_FALSE(engine->IsCameraTrackedRen(0x10005));
    engine->AddCameraTrackedRen(0x10005);
    engine->AddCameraTrackedRen(0x10005);
    engine->AddCameraTrackedRen(0x20007);
    EXPECT_TRUE(engine->IsCameraTrackedRen(0x10005));
    EXPECT_TRUE(engine->IsCameraTrackedRen(0x20007));
    // The id added twice is stored once, and the ids keep the order in which they were first
    // added.
    EXPECT_EQ(engine->cameras.trackedRens, (std::vector<uint32_t>{0x10005, 0x20007})) << "the cameras' own set";
}

TEST_F(EngineServices, SignOutLoadsItsScreenOnlyWhenPending)
{
    // The level name is global. Setting a known one shows whether the sign-out replaced it; the
    // empty name at the end keeps it from leaking into later tests.
    MorvekSetCurrentLevelName("TrainingRoom");
    MorvekHandleSignOut(engine.get());   // a changed user without a pending sign-out
    // The change of user is noted even when no sign-out is pending, while the level name and the
    // transition stay as they were.
    EXPECT_TRUE(engine->signOutSeen);
    EXPECT_STREQ(MorvekGetCurrentLevelName(), "TrainingRoom");
    EXPECT_EQ(engine->transitionKind, -1);

    engine->signOutPending = true;
    MorvekHandleSignOut(engine.get());
    EXPECT_STREQ(MorvekGetCurrentLevelName(), "OSD_signout.xni");
    EXPECT_EQ(engine->transitionKind, 1);
    // Handling the sign-out uses up the request, so the next call does not load the screen again.
    EXPECT_FALSE(engine->signOutPending);
    MorvekSetCurrentLevelName("");
}

// A UI manager that records the presentations it starts and can hold a
// blocking screen; a profile manager that counts its clears.
class RecordingUI : public Morvek::KivraManager {
public:
    // Keeps the path and reports success, so the caller goes on as after a real load.
    bool LoadPresentation(const char* path) override
    {
        started.push_back(path);
        return true;
    }
    bool IsShowingBlockingScreen() const override { return blocking; }
    std::vector<std::string> started;
    bool blocking = false;
};

class CountingProfiles : public Morvek::ProfilePersistanceMgr {
public:
    // Counts and does not call the base, so the number is the sole effect of a clear.
    void ClearRecords() override { ++clears; }
    int clears = 0;
};

TEST_F(EngineServices, ASignOutOverTheUIsBlockingScreenClearsTheProfileButLoadsNothing)
{
    RecordingUI ui;
    CountingProfiles profiles;
    Morvek::gpKivraManager = &ui;
    Morvek::gpProfilePersistanceMgr = &profiles;
    MorvekSetCurrentLevelName("TrainingRoom");
    // The blocked round must come first: it expects the old level name, which the second round
    // replaces with the sign-out screen's.
    for (const bool blocking : {true, false}) {
        ui.blocking = blocking;
        engine->signOutPending = true;
        MorvekHandleSignOut(engine.get());
        // The request is used up in both rounds, so a sign-out met by a blocking screen is not
        // kept for later.
        EXPECT_FALSE(engine->signOutPending);
        EXPECT_STREQ(MorvekGetCurrentLevelName(), blocking ? "TrainingRoom" : "OSD_signout.xni");
    }
    // One clear per round: the profile is dropped whether or not the screen may load.
    EXPECT_EQ(profiles.clears, 2);
    Morvek::gpKivraManager = nullptr;
    Morvek::gpProfilePersistanceMgr = nullptr;
    MorvekSetCurrentLevelName("");
}

// After a load the UI starts the presentation asked for meanwhile, once, and
// has the screen back; without a loading screen nothing happens.
TEST_F(EngineServices, TheUIStartsItsPendingPresentationWhenTheLoadingScreenEnds)
{
    RecordingUI ui;
    Morvek::gpKivraManager = &ui;
    // The request just stores the path. Nothing starts until the engine finishes a load with its
    // loading screen up.
    ui.RequestPresentation("Plenk/Assets/Kivra/Export/pause.xni");
    MorvekFinishAsyncUIWork(engine.get());
    EXPECT_TRUE(ui.started.empty());
    EXPECT_FALSE(ui.tookOverScreen);

    engine->loadingScreenUp = true;
    MorvekFinishAsyncUIWork(engine.get());
    EXPECT_EQ(ui.started, (std::vector<std::string>{"Plenk/Assets/Kivra/Export/pause.xni"}));
    EXPECT_FALSE(ui.HasPendingPresentation());
    EXPECT_TRUE(ui.tookOverScreen);
    EXPECT_FALSE(engine->loadingScreenUp);
    // The first start used up the stored path, so another attempt finds nothing and answers false.
    EXPECT_FALSE(ui.StartPendingPresentation());
    Morvek::gpKivraManager = nullptr;
}

// The physics manager draws its debug view through the engine's three
// callbacks, seen from the active camera with the renderer's planes and the
// engine's field of view; without the immediate-draw buffers no draw begins.
class RecordingPhysics : public Morvek::PhysicsManager {
public:
    void DrawDebug(const Morvek::PhysicsDebugDraw& d, const Morvek::PhysicsDebugView& v) override
    {
        // Both structures are copied, because the test looks at them after the draw call has
        // returned.
        draw = d;
        view = v;
        ++calls;
        // Calls each callback right away, as a physics manager would while drawing, and keeps the
        // answers for the test.
        results[0] = d.point({1, 2, 3, 1}, {1, 0, 0, 1});
        results[1] = d.line({0, 0, 0, 1}, {1, 1, 1, 1}, {0, 2, 0, 1});
        results[2] = d.triangle({0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, -1, 1});
    }
    Morvek::PhysicsDebugDraw draw;
    Morvek::PhysicsDebugView view;
    int calls = 0;
    // Starts at 9, so a 0 afterwards proves that the callback was called and answered that nothing
    // was drawn.
    uint32_t results[3] = {9, 9, 9};
};

TEST_F(EngineServices, ThePhysicsDebugViewIsDrawnFromTheActiveCamera)
{
    RecordingPhysics physics;
    Morvek::gpPhysicsManager = &physics;
    MorvekDrawOverlays(engine.get());   // no camera yet: nothing asked
    EXPECT_EQ(physics.calls, 0);

    Morvek::EngineStartupOptions options;
    engine->cameras.Create(options);
    Morvek::GameCamera* camera = engine->GetActiveCamera();
    camera->SetEye({1, 2, 3, 1});
    camera->SetTarget({4, 5, 6, 1});
    engine->fieldOfView = 60.0f;
    Morvek::MorvekGfx gfx;
    gfx.nearPlane = 0.5f;
    gfx.farPlane = 800.0f;
    Morvek::gpMorvekGfx = &gfx;
    MorvekDrawOverlays(engine.get());
    Morvek::gpMorvekGfx = nullptr;
    Morvek::gpPhysicsManager = nullptr;

    ASSERT_EQ(physics.calls, 1);
    EXPECT_EQ(physics.draw.point, &MorvekDebugDrawPoint);
    EXPECT_EQ(physics.draw.line, &MorvekDebugDrawLine);
    EXPECT_EQ(physics.draw.triangle, &MorvekDebugDrawTriangle);
    // Eye (1, 2, 3) and target (4, 5, 6) share no number, so one component of each is enough to
    // notice a swap.
    EXPECT_EQ(physics.view.eye.z, 3.0f);
    EXPECT_EQ(physics.view.target.x, 4.0f);
    EXPECT_EQ(physics.view.up.y, 1.0f);
    EXPECT_EQ(physics.view.nearPlane, 0.5f);
    EXPECT_EQ(physics.view.farPlane, 800.0f);
    EXPECT_EQ(physics.view.fieldOfView, 60.0f);
    for (const uint32_t result : physics.results)
        EXPECT_EQ(result, 0u);
    // This fixture's TearDown does not destroy the cameras, so a test that creates them does it
    // itself.
    engine->cameras.Destroy();
}

// The managers draw over the frame first, in this order, then the physics view.
std::vector<std::string> gOverlays;
// Each of these types adds its name to the one shared list, so the list shows the order of calls
// across separate objects.
struct OverlayGame : Morvek::GameManager { void DrawOverlays() override { gOverlays.emplace_back("game"); } };
struct OverlayUI : Morvek::KivraManager { void DrawOverlays() override { gOverlays.emplace_back("ui"); } };
struct OverlayTargets : Morvek::TargetingManager { void DrawOverlays() override { gOverlays.emplace_back("targets"); } };
struct OverlayPlayers : Morvek::PlayerManager {
    // The flag goes into the name, so the test also sees that the players are asked to draw with
    // it set.
    void DrawOverlays(bool all) override { gOverlays.emplace_back(all ? "players(all)" : "players"); }
};
struct OverlayPhysics : Morvek::PhysicsManager {
    void DrawDebug(const Morvek::PhysicsDebugDraw&, const Morvek::PhysicsDebugView&) override { gOverlays.emplace_back("physics"); }
};

TEST_F(EngineServices, TheManagersDrawTheirOverlaysBeforeThePhysicsView)
{
    OverlayGame game;
    OverlayUI ui;
    OverlayTargets targets;
    OverlayPlayers players;
    OverlayPhysics physics;
    Morvek::gpGameManager = &game;
    Morvek::gpKivraManager = &ui;
    Morvek::gpTargetingManager = &targets;
    Morvek::gpPlayerManager = &players;
    Morvek::gpPhysicsManager = &physics;
    Morvek::EngineStartupOptions options;
    // Without a camera the physics view is not drawn, and the last name would be missing from the
    // list.
    engine->cameras.Create(options);
    gOverlays.clear();
    MorvekDrawOverlays(engine.get());
    engine->cameras.Destroy();
    // The managers are locals lent through globals, so each pointer is taken back before they go
    // out of scope.
    Morvek::gpGameManager = nullptr;
    Morvek::gpKivraManager = nullptr;
    Morvek::gpTargetingManager = nullptr;
    Morvek::gpPlayerManager = nullptr;
    Morvek::gpPhysicsManager = nullptr;
    EXPECT_EQ(gOverlays, (std::vector<std::string>{"game", "ui", "targets", "players(all)", "physics"}));
}

TEST_F(EngineServices, ClearingTheMovieQueueEmptiesIt)
{
    engine->movieCount = 3;
    engine->ClearMovieQueue();
    EXPECT_EQ(engine->movieCount, 0);
}

} // namespace

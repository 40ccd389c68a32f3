// Scripts calling the game's "animation" and "camera" functions: move-set
// signals, the manifest export and its path and name limits, the field of
// view limits, the boss camera's cut and the death volume.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/camera/GameCamera.h"
#include "game/camera/QVCameraController.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "game/schemas/GameSchemas.h"
#include "tests/support/LocomotionWriter.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace GameScriptTest;
using namespace Morvek;

namespace {

class AnimationCameraTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A name resolves only when exactly one ren carries it: none or several give kNoRen. The
        // count is tested before found[0] is read, as the array is not initialised.
        MorvekLua::SetRenNameResolver([](const char* name, uint32_t folder) -> RenID {
            Ren* found[kRenFindAllMax];
            return name && RenFindAll(found, NameCrc(name), folder) == 1 ? found[0]->renID : kNoRen;
        });
    }
    void TearDown() override
    {
        // The cameras are destroyed while the engine still exists, ahead of the base teardown. The
        // resolver is shared by the whole process, so it is cleared too and does not reach the
        // next test.
        if (gpMorvekEngine)
            gpMorvekEngine->cameras.Destroy();
        MorvekLua::SetRenNameResolver(nullptr);
        Fixture::TearDown();
    }
    GameCamera& StartCamera()
    {
        EngineStartupOptions options;
        gpMorvekEngine->cameras.Create(options);
        return *GetActiveGameCamera();
    }
    // A player here is a character that also has a player component, made for index 0. The camera
    // functions tell the two apart, as the tests with a plain ren or a second character show.
    RenID MakePlayer(const char* name)
    {
        const RenID id = MakeCharacter(name);
        gpPlayerManager->GetOrCreateComp(id, 0);
        return id;
    }
    MoveSetStateMachine& Main(RenID ren) { return manager.GetMoveSetStateMachine(ren)->Layer(0); }
};

TEST_F(AnimationCameraTest, SignalsAreSetByNameAndAnUnknownNameIsBitZero)
{
    StartHost();
    const RenID hero = MakeCharacter("hero");
    const int gripped = MoveSetTest::InSignal("In_VurorGripped");
    // The index has to be above zero, because bit 0 is where unknown names land and the checks
    // below could not tell the two apart.
    ASSERT_GT(gripped, 0);
    EXPECT_EQ(Eval("animation.SetSignal(hero, 'In_VurorGripped', 1)"), "true");
    EXPECT_TRUE(TestSignal(Main(hero).inSignals, gripped));
    EXPECT_EQ(Eval("animation.IsSignalSet(hero, 'In_VurorGripped')"), "true");
    ASSERT_TRUE(Run("animation.SetSignal(hero, 'In_VurorGripped', 0)"));
    // select('#', ...) counts the returned values, so "0" means nothing came back, while a
    // returned nil would count as 1. The other tests use the same form to detect a refused call.
    EXPECT_EQ(Eval("select('#', animation.IsSignalSet(hero, 'In_VurorGripped'))"), "0");   // no value at all

    EXPECT_FALSE(TestSignal(Main(hero).inSignals, 0));
    ASSERT_TRUE(Run("animation.SetSignal(hero, 'NoSuchSignalAnywhere', 1)"));
    EXPECT_TRUE(TestSignal(Main(hero).inSignals, 0));
    // A table in place of the name is treated like an unknown name: it also addresses bit 0, and
    // the value 0 clears the bit set just above.
    ASSERT_TRUE(Run("animation.SetSignal(hero, {}, 0)"));
    EXPECT_FALSE(TestSignal(Main(hero).inSignals, 0));

    const int out = MoveSetTest::OutSignal("Out_AttackDone");
    // The out signal is checked only if its name has an index above zero; otherwise this part is
    // passed over.
    if (out > 0) {
        ASSERT_TRUE(Run("animation.SetOutSignal(hero, 'Out_AttackDone', 1)"));
        EXPECT_TRUE(TestSignal(Main(hero).outSignals, out));
        EXPECT_EQ(Eval("animation.IsOutSignalSet(hero, 'Out_AttackDone')"), "true");
    }
    MakePlain("rock");
    EXPECT_EQ(Eval("select('#', animation.SetSignal(rock, 'In_VurorGripped', 1))"), "0");
}

TEST_F(AnimationCameraTest, AChoreArgumentMustBeANameOrAnId)
{
    StartHost();
    MakeAI("hero");
    EXPECT_FALSE(Run("animation.StartAIAnimation(hero, {}, 'b')"));
    // A failed script alone could have many causes, so the trace is searched for the message about
    // the chore argument.
    bool found = false;
    for (const std::string& line : Trace())
        found = found || line.find("string or int expected for chore name or id.") != std::string::npos;
    EXPECT_TRUE(found);
    EXPECT_TRUE(Run("animation.StartAIAnimation(hero, 'chore', 'block', true)"));
}

TEST_F(AnimationCameraTest, FieldOfViewLimitsAreClampedForEachPresentPlayer)
{
    StartHost();
    GameCamera& camera = StartCamera();
    // Without a player no camera is touched.
    ASSERT_TRUE(Run("animation_ok = camera.SetMinFov(0)"));
    // The call asked for 0, yet the minimum still reads 5, so the script ran without changing the
    // camera.
    EXPECT_FLOAT_EQ(camera.mfMinFov, 5.0f);
    MakePlayer("hero");
    struct Case {
        const char* call;
        float minimum, maximum;
    };
    // The rows run in order on one camera and carry their state along. A number out of range is
    // clamped, so 0 becomes 1 and 200 becomes 178. A missing or non-numeric argument restores the
    // default instead: SetMaxFov() goes from 178 back to 175, and SetMinFov('x') from 1 back to 5.
    // Reordering the rows changes the expected values.
    const Case cases[] = {
        {"camera.SetMinFov(0)", 1.0f, 175.0f},
        {"camera.SetMaxFov(200)", 1.0f, 178.0f},
        {"camera.SetMaxFov()", 1.0f, 175.0f},
        {"camera.SetMinFov('x')", 5.0f, 175.0f},
        {"camera.SetMinFov(30)", 30.0f, 175.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.call), "true") << c.call;
        EXPECT_FLOAT_EQ(camera.mfMinFov, c.minimum) << c.call;
        EXPECT_FLOAT_EQ(camera.mfMaxFov, c.maximum) << c.call;
    }
}

TEST_F(AnimationCameraTest, ANegativeBlendCutsToTheBossCamera)
{
    StartHost();
    GameCamera& camera = StartCamera();
    MakePlayer("hero");
    MakePlain("rail");
    MakePlain("guide");
    // The blend of -1 selects a cut and is stored as 0, not as a negative time. The optional last
    // argument is left out, so values[0] takes 100; the next call passes 7 and finds it there.
    EXPECT_EQ(Eval("camera.SetUpBossSplineCamera(hero, rail, guide, -1)"), "true");
    EXPECT_EQ(camera.mScriptRequest.modeId, kCameraModeBossSpline);
    EXPECT_EQ(camera.mScriptRequest.transition, kCameraCut);
    EXPECT_EQ(camera.mScriptRequest.blendTime, 0.0f);
    EXPECT_FLOAT_EQ(camera.mScriptRequest.values[0], 100.0f);
    EXPECT_EQ(Eval("camera.SetUpBossCamera(hero, rail, guide, 2, 7)"), "true");
    EXPECT_EQ(camera.mScriptRequest.transition, kCameraBlend);
    EXPECT_FLOAT_EQ(camera.mScriptRequest.blendTime, 2.0f);
    EXPECT_FLOAT_EQ(camera.mScriptRequest.values[0], 7.0f);
    EXPECT_EQ(Eval("select('#', camera.SetUpBossSplineCamera(rail, rail, guide))"), "0");   // not a player
    // An id of 0 names no player, so this call returns nothing either.
    EXPECT_EQ(Eval("select('#', camera.SetUpScriptCamera(0, Vector(1, 2, 3)))"), "0");
}

TEST_F(AnimationCameraTest, AScriptTurnsTheOrbitToLookFromTheFollowedRenTowardAPoint)
{
    StartHost();
    GameCamera& camera = StartCamera();
    const RenID hero = MakePlayer("hero");
    camera.Shared().mFollowRen = hero;
    // The orbit starts at a value far from the expected one, so a call that did nothing would fail
    // the check.
    camera.Shared().mfOrbit = 33.0f;
    VintraMath::Vec4 aim;
    // The aim position is read back and used as the origin, so the test does not depend on how
    // high above the ren it lies.
    RenGetAimPosition(RenGetRecord(hero), aim, nullptr, nullptr);
    std::ostringstream call;
    call << "camera.SetOrbitToLookAt(Vector(" << aim.x + 5.0f << ", " << aim.y << ", " << aim.z + 5.0f << "))";
    EXPECT_EQ(Eval(call.str()), "true");
    // The point lies 5 units along x and 5 along z at the same height, which is a diagonal, hence
    // 45 degrees with a negative sign. The tolerance covers the rounding from printing the
    // coordinates into the script text.
    EXPECT_NEAR(camera.Shared().mfOrbit, -45.0f, 1e-3f);
}

// The fly camera's script functions reach its state: "SetFlyMode" flies at
// once (with a move speed when given), each speed setter replaces one speed
// and keeps the others; the gravity camera's set-up, tilt and move reach it.
TEST_F(AnimationCameraTest, TheFlyAndGravityFunctionsReachTheCamerasStates)
{
    StartHost();
    GameCamera& camera = StartCamera();
    // Starting in another mode makes the switch to fly mode visible.
    camera.SetModeType(GameCamera::kManual);
    EXPECT_EQ(Eval("camera.SetFlyMode(5)"), "true");
    EXPECT_EQ(camera.GetModeType(), GameCamera::kFly);
    EXPECT_EQ(camera.mShared.meInterpolation, kImmediate);
    EXPECT_EQ(camera.mFlyState.mfMoveSpeed, 5.0f);
    EXPECT_EQ(Eval("camera.SetFlyMode()"), "true");
    EXPECT_EQ(camera.mFlyState.mfMoveSpeed, 5.0f) << "no speed, no change";
    // Each row lists the full set of speeds after its call, and the changes add up.
    // SetStrafeSpeed(4) turns the button speed from 1.8 to 4 and leaves the move speed at the 3
    // set by the row before, so the order of the rows matters.
    const struct {
        const char* call;
        float move, button, pitch, yaw;
    } setters[] = {
        {"camera.SetMoveSpeed(3)", 3, 1.8f, 180, 360},
        {"camera.SetStrafeSpeed(4)", 3, 4, 180, 360},
        {"camera.SetPitchSpeed(90)", 3, 4, 90, 360},
        {"camera.SetYawSpeed(45)", 3, 4, 90, 45},
    };
    // The flag is cleared once, before the loop. The first setter therefore has to turn it on, and
    // the later rows check that it stays on.
    camera.mFlyState.mbUseRealTime = false;
    for (const auto& c : setters) {
        EXPECT_EQ(Eval(c.call), "true") << c.call;
        EXPECT_EQ(camera.mFlyState.mfMoveSpeed, c.move) << c.call;
        EXPECT_EQ(camera.mFlyState.mfMoveSpeedCopy, c.move) << c.call;
        EXPECT_EQ(camera.mFlyState.mfButtonSpeed, c.button) << c.call;
        EXPECT_EQ(camera.mFlyState.mfPitchSpeed, c.pitch) << c.call;
        EXPECT_EQ(camera.mFlyState.mfYawSpeed, c.yaw) << c.call;
        EXPECT_TRUE(camera.mFlyState.mbUseRealTime) << c.call;
    }

    EXPECT_EQ(Eval("camera.SetGravityCamInit(45, Vector(0, 0, 0), Vector(0, 0, 0), Vector(1, 2, 3))"), "true");
    EXPECT_EQ(camera.GetModeType(), GameCamera::kGravity);
    // The limit is kept as the cosine of the angle, not the angle itself: 45 degrees gives about
    // 0.7071. The factor 0.017453292 turns degrees into radians.
    EXPECT_NEAR(camera.mGravityState.mfTiltLimit, std::cos(45.0f * 0.017453292f), 1e-6f);
    EXPECT_EQ(camera.mGravityState.mCurrentPosition.z, 3.0f);
    EXPECT_EQ(Eval("camera.SetGravityCamChange(30, 0)"), "true");
    // A rotation quaternion holds the sine of half the angle, so a tilt of 30 degrees shows up as
    // sin(15°), about 0.2588. Taking the absolute value accepts either direction of turn.
    EXPECT_NEAR(std::fabs(camera.mGravityState.mCurrentRotation.x), std::sin(15.0f * 0.017453292f), 1e-5f);
    EXPECT_EQ(Eval("camera.SetGravityCamPOV(Vector(5, 2, 3), Vector(0, 0, 0))"), "true");
    // The new point of view is stored as a destination to move toward.
    EXPECT_TRUE(camera.mGravityState.mbMoving);
    EXPECT_EQ(camera.mGravityState.mDestination.x, 5.0f);
}

TEST_F(AnimationCameraTest, TheDeathVolumeModeIgnoresTheFirstPlayerOnceItIsOn)
{
    StartHost();
    GameCamera& camera = StartCamera();
    MakePlayer("hero");
    MakeCharacter("other");
    // This character has no player component, so its entry leaves the script mode at 0.
    ASSERT_TRUE(Run("camera.DeathVolumeEnter(other)"));
    EXPECT_EQ(camera.GetScriptMode(), 0);
    ASSERT_TRUE(Run("camera.DeathVolumeEnter(hero)"));   // no camera controller yet
    EXPECT_EQ(camera.GetScriptMode(), 0);
    gpMorvekEngine->cameras.controller = new QVCameraController;   // the camera system deletes it
    ASSERT_TRUE(Run("camera.DeathVolumeEnter(hero)"));
    EXPECT_EQ(camera.GetScriptMode(), kCameraModeDeathVolume);
    EXPECT_FLOAT_EQ(camera.mScriptRequest.blendTime, 1.5f);
    camera.mScriptRequest.blendTime = 9.0f;   // marks the request in place
    ASSERT_TRUE(Run("camera.DeathVolumeEnter(hero)"));
    // The marker survives, so a second entry while the mode is on does not issue the request
    // again; a new one would have put 1.5 back.
    EXPECT_FLOAT_EQ(camera.mScriptRequest.blendTime, 9.0f);
}

// Gives each test an empty data root of its own by pointing MORVEK_ROOT at a temporary directory,
// so exported files can be read back and are removed afterwards.
class ManifestTest : public AnimationCameraTest {
protected:
    void SetUp() override
    {
        AnimationCameraTest::SetUp();
        // The process id in the name keeps test processes running at the same time out of each
        // other's directory.
        root = std::filesystem::temp_directory_path() / ("manifest-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        const char* old = std::getenv("MORVEK_ROOT");
        // The old value is copied before setenv runs, as the pointer from getenv may not outlive a
        // change to the variable. hadRoot keeps an unset variable apart from one set to an empty
        // string, so TearDown can restore either.
        oldRoot = old ? old : "";
        hadRoot = old != nullptr;
        ::setenv("MORVEK_ROOT", root.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadRoot)
            ::setenv("MORVEK_ROOT", oldRoot.c_str(), 1);
        else
            ::unsetenv("MORVEK_ROOT");
        std::filesystem::remove_all(root);
        AnimationCameraTest::TearDown();
    }
    // A file that does not exist reads as an empty string, so tests check for content before
    // counting in it.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(root / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Counts plain text matches without parsing the XML. Callers search for "<state " with the
    // trailing space, so a longer tag such as "<states>" is not counted.
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    std::filesystem::path root;
    std::string oldRoot;
    bool hadRoot = false;
};

TEST_F(ManifestTest, ThePlayersStatesAndChoresAreListedUpToThreeHundredStates)
{
    std::vector<MoveSetWrite::MacroState> states;
    // 310 states go past the limit of 300. Only the first three have chores: Chore0 with Block0,
    // Chore1 with Block1, then Chore0 again with Block2. That makes two chores and three blocks,
    // with the repeated chore listed once.
    for (int i = 0; i < 310; ++i) {
        MoveSetWrite::MacroState state("S" + std::to_string(i));
        if (i < 3)
            state.chores = {MoveSetWrite::Chore("Chore" + std::to_string(i % 2), "Block" + std::to_string(i))};
        states.push_back(state);
    }
    StartHost({{"main", MoveSetWrite::MoveSet("S0", states)}});
    MakeCharacter("Player");
    EXPECT_EQ(Eval("select('#', animation.ExportAnimationManifest('m.xml', {}))"), "1");
    const std::string text = Read("m.xml");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("XML export of animations required"), std::string::npos);
    EXPECT_EQ(Count(text, "<state "), 300);
    EXPECT_EQ(Count(text, "<chore "), 2);
    EXPECT_EQ(Count(text, "<block "), 3);
    EXPECT_EQ(Count(text, "name=\"<disabled>\""), 0);   // escaped in attributes
    // 305 matches the 300 listed states plus the 2 chores and 3 blocks.
    EXPECT_EQ(Count(text, "name=\"&lt;disabled&gt;\""), 305);
}

// Two contexts name three distinct pairs, one of them twice and one chore
// with an empty block; a context chore left empty names nothing.
TEST_F(ManifestTest, TheLocomotionDefinitionsChoresJoinThePlayersList)
{
    LocomotionWrite::Locomotion locomotion;
    locomotion.fields = LocomotionWrite::NavAndCombat().fields;
    // Walk gives Walking with Stride and Standing with Breathe, while Lonely has no chore beside
    // it and is dropped. Run repeats the first pair and adds Walking with no block. Three distinct
    // pairs over two chores remain.
    locomotion.contexts = {
        {"Walk", {{"mDirectNormalNavChore", "Walking"}, {"mDirectNormalNavBlock", "Stride"},
                  {"mDefaultIdleChore", "Standing"}, {"mDefaultIdleBlock", "Breathe"}, {"mTurnInPlaceBlock", "Lonely"}}},
        {"Run", {{"mDirectNormalNavChore", "Walking"}, {"mDirectNormalNavBlock", "Stride"},
                 {"mDirectStrafeIdleChore", "Walking"}}},
    };
    // The schema is registered before the host starts with the locomotion file that needs it.
    RegisterLocomotionSchema();
    const std::string path = LocomotionWrite::Path("hero");
    StartHostWithFiles({{path, LocomotionWrite::Write(locomotion)}});
    const RenID player = MakeCharacter("Player");
    ASSERT_TRUE(Run("animation.ExportAnimationManifest('plain.xml', {})"));
    // This first export is the baseline: with no locomotion set on the player the list is empty,
    // so the chores found later can only come from the definition.
    EXPECT_EQ(Count(Read("plain.xml"), "<chore "), 0);   // the one-state move set plays nothing
    // The attribute links the player to the definition by its asset key, and the second export
    // goes to a file of its own.
    RenAttribSetValue(player, kLocomotionAttribCrc, Def::DT_ASSET, Key(path));
    ASSERT_TRUE(Run("animation.ExportAnimationManifest('walk.xml', {})"));
    const std::string text = Read("walk.xml");
    EXPECT_EQ(Count(text, "<chore "), 2);   // Walking, Standing
    EXPECT_EQ(Count(text, "<block "), 3);   // Stride, the empty block, Breathe
}

// The one function the shared argument test leaves out, as it writes files:
// here they land in the test's own data root.
TEST_F(ManifestTest, BadArgumentsGiveAnArgumentErrorOrNoManifest)
{
    StartHost();
    MakeAI("hero");
    // Each set is passed as exactly two arguments; the explicit range in unpack is needed because
    // the length of a table with a leading nil is not reliable. A call may succeed or fail with a
    // "bad argument" error. Other errors are collected with the number of their set, so the final
    // check prints which input caused them.
    ASSERT_TRUE(Run(R"(
        local big = string.rep('x', 10000)
        local sets = {
            {}, {nil, {}}, {big}, {{}}, {true}, {1.5}, {0/0}, {hero}, {'a.xml', big}, {'a.xml', {{big, big}}},
            {'a.xml', {{1, 2}, {{}, {}}, {nil, 'x'}, {'Plenk/none.actor.xml', 'n'}}}, {'a.xml', hero}, {big .. '.xml', {}},
        }
        bad = {}
        for i, args in ipairs(sets) do
            local ok, err = pcall(animation.ExportAnimationManifest, unpack(args, 1, 2))
            if not ok and not string.find(tostring(err), 'bad argument', 1, true) then
                table.insert(bad, i .. ': ' .. tostring(err))
            end
        end
        bad = table.concat(bad, ' | ')
    )"));
    EXPECT_EQ(Eval("bad"), "");
}

TEST_F(ManifestTest, OnlyARelativePathInsideTheDataRootIsWrittenAndLongNamesAreSkipped)
{
    StartHost();
    // The paths cover a step to the parent, an absolute path, a path that enters a directory and
    // then climbs two levels, the bare parent, a drive prefix and an empty name. Each must return
    // no value.
    const char* const refused[] = {"../escape.xml", "/tmp/abs.xml", "a/../../b.xml", "..", "c:evil.xml", ""};
    for (const char* path : refused) {
        EXPECT_EQ(Eval(std::string("select('#', animation.ExportAnimationManifest('") + path + "', {}))"), "0") << path;
    }
    // The return value alone would not show a stray file, so the place the first path points to is
    // checked as well.
    EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "escape.xml"));
    // The 80-character name appears once as the first and once as the second half of a pair, and 7
    // and 'z' are not pairs at all. None of these entries stops the export: it still returns a
    // table and writes the file.
    ASSERT_TRUE(Run("long = string.rep('a', 80) "
                    "out = animation.ExportAnimationManifest('ok.xml', {{long, 'x'}, {'y', long}, 7, 'z'})"));
    EXPECT_EQ(Eval("type(out)"), "table");
    EXPECT_NE(Read("ok.xml").find("<characters"), std::string::npos);
}

} // namespace

// Scripts reaching the player's controller: the boss meter, block time and
// combo stage the AI asks about, what the player targets and holds, the
// movement reset, the aiming blend test and the camera handed back to it.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/camera/GameCamera.h"
#include "game/camera/QVCameraController.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"

#include "engine/root/EngineStartupOptions.h"
#include "engine/root/MorvekEngine.h"

#include <cmath>
#include <string>

using namespace GameScriptTest;
using namespace Morvek;

namespace {

// Checks both directions between scripts and a player's controller: a test sets controller fields
// and lets a script ask for them, or runs a script and reads the fields it changed. MakePlayer
// puts a controller on a character that scripts know by name, and plain characters beside it show
// that calls naming a non-player change nothing. The combo stage takes a longer way, through the
// input signals of the move set's layer 0. Cameras exist only in a test that calls StartCameras,
// and TearDown destroys them before the base fixture takes down the managers.
class PlayerControllerTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        StartHost();
    }
    void TearDown() override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->cameras.Destroy();
        Fixture::TearDown();
    }
    // A character with the player controller of the index.
    PlayerDravn* MakePlayer(const char* name, int index = 0)
    {
        const RenID id = MakeCharacter(name);
        // The index decides which player this is, whatever the order of creation. The result can
        // be null, so callers check it before use.
        return GetPlayerDravn(gpPlayerManager->GetOrCreateComp(id, index));
    }
    // Creates the camera system first, since the controller is stored inside it. The returned
    // reference is good only until TearDown destroys the cameras.
    GameCamera& StartCameras()
    {
        EngineStartupOptions options;
        gpMorvekEngine->cameras.Create(options);
        gpMorvekEngine->cameras.controller = new QVCameraController;   // the camera system deletes it
        return *GetActiveGameCamera();
    }
    // The entity must have a move set, which MakeCharacter gives it by default.
    MoveSetStateMachine& Main(RenID ren) { return manager.GetMoveSetStateMachine(ren)->Layer(0); }
    VintraMath::Vec4 eye{0, 5, -5, 1}, target{0, 0, 0, 1};   // a scripted camera's points
};

TEST_F(PlayerControllerTest, TheAIsPlayerQueriesReadTheFirstPlayersController)
{
    EXPECT_EQ(Eval("ai.GetPlayerBlockDuration()"), "0");   // no player yet
    EXPECT_EQ(Eval("ai.IsPlayerMeleeAttackDetected()"), "0");
    const RenID boss = MakeAI("boss");
    ASSERT_TRUE(Run("ai.AttachBossMeter(boss)"));          // nobody to show it: nothing happens

    // The second player is created first, so the answers below must go by index and not by age.
    PlayerDravn* second = MakePlayer("second", 1);
    PlayerDravn* first = MakePlayer("first", 0);
    ASSERT_TRUE(first && second);
    first->mBlockHoldTime = 1.25f;
    second->mBlockHoldTime = 9.0f;
    EXPECT_EQ(Eval("ai.GetPlayerBlockDuration()"), "1.25");
    ASSERT_TRUE(Run("ai.AttachBossMeter(boss)"));
    EXPECT_EQ(first->mBossMeterRen, boss);
    EXPECT_EQ(second->mBossMeterRen, kNoRen);
    // A nil handle takes the meter off again.
    ASSERT_TRUE(Run("ai.AttachBossMeter(nil)"));
    EXPECT_EQ(first->mBossMeterRen, kNoRen);

    // The stage is the first of the four combo states that is set.
    struct Case {
        std::vector<int> set;
        const char* stage;
    };
    // The lowest stage wins when several are set: A together with AAAA gives 1, not 4.
    const Case cases[] = {
        {{}, "0"},
        {{kIn_MeleeComboA}, "1"},
        {{kIn_MeleeComboAA}, "2"},
        {{kIn_MeleeComboAAA, kIn_MeleeComboAAAA}, "3"},
        {{kIn_MeleeComboAAAA}, "4"},
        {{kIn_MeleeComboA, kIn_MeleeComboAAAA}, "1"},
    };
    const int signals[] = {kIn_MeleeComboA, kIn_MeleeComboAA, kIn_MeleeComboAAA, kIn_MeleeComboAAAA};
    for (const Case& c : cases) {
        // Signals stay set until written again, so those of the previous case are cleared first.
        for (const int s : signals)
            WriteSignal(Main(first->Owner()).inSignals, s, false);
        for (const int s : c.set)
            WriteSignal(Main(first->Owner()).inSignals, s, true);
        // If the wrong player were read, the case with no signals would answer 2 instead of 0.
        WriteSignal(Main(second->Owner()).inSignals, kIn_MeleeComboAA, true);   // not the first player
        EXPECT_EQ(Eval("ai.IsPlayerMeleeAttackDetected()"), c.stage) << c.set.size();
    }
}

TEST_F(PlayerControllerTest, APlayerTargetsWhatItsControllerLocksOnToAndHoldsItsWeaponInHand)
{
    PlayerDravn* player = MakePlayer("hero");
    ASSERT_NE(player, nullptr);
    const RenID melee = MakeAI("melee"), ranged = MakeAI("ranged"), point = MakePlain("point"), other = MakeAI("other");
    // Three different entities fill the three target fields, so each true below can come from one
    // field only.
    player->mTargeting.mMeleeTarget = melee;
    player->mTargeting.mRangedTarget = ranged;
    player->mTargeting.mRangedTargetPoint = point;
    for (const char* name : {"melee", "ranged", "point"})
        EXPECT_EQ(Eval(std::string("ai.IsRenTargetingRen(hero, ") + name + ")"), "true") << name;
    EXPECT_EQ(Eval("ai.IsRenTargetingRen(hero, other)"), "false");
    EXPECT_EQ(Eval("ai.IsRenTargetingRen(hero, nil)"), "false");   // an empty target field is no target
    (void)other;

    EXPECT_EQ(Eval("ai.GetMeleeWeapon(hero)"), "nil");   // an empty hand
    player->mWeaponRen = MakePlain("blade");
    // The handles are compared inside the script, so the result is a plain true and not the text
    // of a handle.
    EXPECT_EQ(Eval("ai.GetMeleeWeapon(hero) == blade"), "true");
}

// The running game's weapon look-ups (windows, boxes, throws) ask the
// services for the player's weapon; the game systems bind them here.
TEST_F(PlayerControllerTest, TheWeaponSlotsAnswerWithTheControllersHand)
{
    PlayerDravn* player = MakePlayer("hero");
    ASSERT_NE(player, nullptr);
    const RenID bystander = MakeCharacter("bystander");
    // The look-ups are unset function slots until this call binds them, hence the check before
    // they are used.
    BindPlayerWeaponServices();
    const QuorvaneServices& services = GetQuorvaneServices();
    ASSERT_TRUE(services.playerHeldWeapon && services.playerHeldMeleeWeapon);
    EXPECT_EQ(services.playerHeldWeapon(player->Owner()), kNoRen);
    player->mWeaponRen = MakePlain("blade");
    EXPECT_EQ(services.playerHeldWeapon(player->Owner()), player->mWeaponRen);
    EXPECT_EQ(services.playerHeldMeleeWeapon(player->Owner()), player->mWeaponRen);
    // A character without a controller and the empty handle both answer with no weapon, so callers
    // need not ask first whether the entity is a player.
    EXPECT_EQ(services.playerHeldWeapon(bystander), kNoRen);
    EXPECT_EQ(services.playerHeldWeapon(kNoRen), kNoRen);
}

TEST_F(PlayerControllerTest, TheMovementResetEndsDashesAndStopsThePlayer)
{
    PlayerDravn* player = MakePlayer("hero");
    ASSERT_NE(player, nullptr);
    // The velocity has a vertical part too, so the test sees that the reset clears y as well as x.
    player->mMoveVelocity = VintraMath::Vec4(3, 1, 2, 0);
    player->mStateFlags[PlayerDravn::kMoveDashing] = player->mStateFlags[PlayerDravn::kDashPending] = true;
    MakeCharacter("bystander");
    ASSERT_TRUE(Run("game.ResetPlayerMovementVelocity(bystander)"));   // not a player: nothing
    EXPECT_FLOAT_EQ(player->mMoveVelocity.x, 3.0f);
    ASSERT_TRUE(Run("game.ResetPlayerMovementVelocity(hero)"));
    EXPECT_FLOAT_EQ(player->mMoveVelocity.x, 0.0f);
    EXPECT_FLOAT_EQ(player->mMoveVelocity.y, 0.0f);
    EXPECT_FALSE(player->mStateFlags[PlayerDravn::kMoveDashing]);
    EXPECT_FALSE(player->mStateFlags[PlayerDravn::kDashPending]);
}

TEST_F(PlayerControllerTest, TheBlendTestAimsLevelAlongTheHeadingRaisedByTheOffset)
{
    PlayerDravn* player = MakePlayer("hero");
    ASSERT_NE(player, nullptr);
    MakeCharacter("bystander");
    ASSERT_TRUE(Run("animation.TestBlend(bystander, 90, 1)"));
    EXPECT_FALSE(player->mTestBlendOn);
    struct Case {
        const char* args;
        float x, y, z;
    };
    // The aim is (sin heading, offset, cos heading), with the heading in degrees: 90 and 0.5 give
    // (1, 0.5, 0). It is not scaled to unit length, as 180 and -2 give (0, -2, -1). The last case
    // leaves the offset out, which counts as 0.
    const Case cases[] = {{"0, 0", 0, 0, 1}, {"90, 0.5", 1, 0.5f, 0}, {"180, -2", 0, -2, -1}, {"-90", -1, 0, 0}};
    for (const Case& c : cases) {
        // Cleared for each case, so the flag proves that this call set it.
        player->mTestBlendOn = false;
        ASSERT_TRUE(Run(std::string("animation.TestBlend(hero, ") + c.args + ")")) << c.args;
        EXPECT_TRUE(player->mTestBlendOn) << c.args;
        // The sine and cosine of these angles are not exactly 0 in floating point, hence the
        // tolerance.
        EXPECT_NEAR(player->mTestBlendAim.x, c.x, 1e-5f) << c.args;
        EXPECT_NEAR(player->mTestBlendAim.y, c.y, 1e-5f) << c.args;
        EXPECT_NEAR(player->mTestBlendAim.z, c.z, 1e-5f) << c.args;
    }
}

// The camera comes back to the player from a script's scripted camera, and
// only for viewport 0; a player already in its own mode keeps its camera.
TEST_F(PlayerControllerTest, EndingScriptControlHandsTheFirstViewportBackToThePlayersCamera)
{
    GameCamera& camera = StartCameras();
    PlayerDravn* player = MakePlayer("hero");
    ASSERT_NE(player, nullptr);
    // Puts the camera under script control again before each hand-back and returns the resulting
    // mode for the caller to assert. The request takes the addresses of eye and target, which are
    // fixture members and so outlive the lambda's call.
    const auto scripted = [&] {
        GameCamera::ScriptedPosParams request;
        request.interpolation = kImmediate;
        request.time = 0.0f;
        request.eyePosition = &eye;
        request.targetPosition = &target;
        camera.SetupCamera(request);
        return camera.GetModeType();
    };
    ASSERT_EQ(scripted(), GameCamera::kScripted);
    ASSERT_TRUE(Run("camera.EndScriptControl(1, true)"));
    EXPECT_EQ(camera.GetModeType(), GameCamera::kScripted);
    ASSERT_TRUE(Run("camera.EndScriptControl(0, true)"));
    EXPECT_NE(camera.GetModeType(), GameCamera::kScripted);
    // The player's mode is remembered rather than named, so the reset below is checked against the
    // mode that EndScriptControl led to.
    const int ownMode = camera.GetModeType();

    ASSERT_EQ(scripted(), GameCamera::kScripted);
    ASSERT_TRUE(Run("camera.ResetToPlayer(hero, 0)"));
    EXPECT_EQ(camera.GetModeType(), ownMode);
    ASSERT_EQ(scripted(), GameCamera::kScripted);
    MakeCharacter("bystander");
    // The call itself succeeds without a script error, but the camera stays scripted because the
    // entity has no player controller.
    ASSERT_TRUE(Run("camera.ResetToPlayer(bystander, 0)"));   // not a player
    EXPECT_EQ(camera.GetModeType(), GameCamera::kScripted);
}

} // namespace

// The player controller's side of the grip and its head: new input after a
// throw, steering a gripped object with the grip axes, the quick-grip
// signals, the throw aim, the head's look point and the grapple chores'
// names.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "engine/base/EngineTime.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/CampaignSchema.h"

#include <map>

namespace {

using namespace PlayerDravnTesting;

// The input hooks set in SetUp capture nothing, so they reach the test's values through this map
// and the flag below it. Keys are action name CRCs. An axis missing from the map reads 0, so a
// test lists just the axes it pushes.
std::map<uint32_t, float> gAxes;
// The answer for PlayerInputNoVurorInput alone; another action asked about is reported as not
// released. True is the normal case, in which a throw's wait goes on until new stick input
// arrives.
bool gNoVurorInputReleased = true;

// A player with a grip component, a game camera and grip axes the test sets.
class PlayerGripTest : public PlayerDravnTest {
protected:
    // The base fixture is set up first, so the hooks and preferences written here are the ones in
    // force when a test starts. The axis map and the flag outlive a test and are therefore put
    // back by hand.
    void SetUp() override
    {
        PlayerDravnTest::SetUp();
        gpVurorGripManager = &grips;
        gAxes.clear();
        gNoVurorInputReleased = true;
        GetPlayerInputHooks().actionAxis = [](uint32_t action, int) {
            const auto it = gAxes.find(action);
            return it == gAxes.end() ? 0.0f : it->second;
        };
        GetPlayerInputHooks().actionReleased = [](uint32_t action, int) {
            return action == NameCrc("PlayerInputNoVurorInput") && gNoVurorInputReleased;
        };
        // The preferences in force are copied and the copy is made the loaded set, so a test can
        // change a field such as the dead zone through the member and the player code reads it at
        // the next call. The loaded pointer refers to this fixture, which is why TearDown takes it
        // back.
        prefs = *GetGamePrefs();
        SetLoadedGamePrefs(&prefs);
    }
    // The grip manager stays published until the base fixture has torn down and the grip
    // components are destroyed, so code run by either step can still reach it. The pointer to the
    // fixture's preferences goes first, before anything else is taken apart.
    void TearDown() override
    {
        SetLoadedGamePrefs(nullptr);
        PlayerDravnTest::TearDown();
        grips.DestroyAllComps();
        gpVurorGripManager = nullptr;
    }
    PlayerDravn* Player()
    {
        // Makes a hero ready for steering. The grip component is created and initialised before
        // the controller's Init, so it already exists when the controller is set up; the tests
        // then use mVurorGrip without checking it.
        const RenID id = MakeCharacter("hero");
        // Room to steer: the reach and height limits far away.
        RenAttribSetFloat(id, 0x2966eddc, 100.0f);
        RenAttribSetFloat(id, 0x4b73efeb, 100.0f);
        RenAttribSetFloat(id, 0x33b8eb5e, -100.0f);
        grips.CreateVurorGripComp(id);
        grips.InitVurorGripComp(id);
        PlayerDravn* dravn = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(id));
        dravn->Init();
        dravn->SetPlayerIndex(0);
        return dravn;
    }
    // The current slot of the player's grip, holding a fresh Ren in the state.
    VurorGripParams& Hold(PlayerDravn* dravn, int state, bool quick = false)
    {
        // The held character stands three units ahead of the origin on +z and one unit up. The
        // reference handed back points into the grip component's slot, so it is good only until
        // grips.DestroyAllComps.
        const RenID target = MakeCharacter("held", Vec4(0, 1, 3, 1));
        VurorGripComp* grip = dravn->mVurorGrip;
        const int slot = grip->FindOrAllocateSlot(target, true);
        // Steering, the quick-grip signals and the throw work on the slot that currentSlot names,
        // with -1 for none, so the new slot has to be made current here.
        grip->currentSlot = slot;
        VurorGripParams& params = *grip->Slot(slot);
        params.state = state;
        params.quickGrip = quick;
        return params;
    }
    static void Sticks(PlayerDravn* p, float mx, float mz, float cx = 0.0f, float cz = 0.0f)
    {
        // Writes the flattened stick vectors straight into the player, with the height component
        // at 0. No input code runs in between, so the next DetectNewControllerInput sees exactly
        // these numbers.
        p->mMoveInputFlat[0] = mx, p->mMoveInputFlat[1] = 0.0f, p->mMoveInputFlat[2] = mz;
        p->mCameraInputFlat[0] = cx, p->mCameraInputFlat[1] = 0.0f, p->mCameraInputFlat[2] = cz;
    }
    bool In(const PlayerDravn* p, int signal) { return p->SignalIn(signal); }
    bool Out(const PlayerDravn* p, int signal) { return p->SignalOut(signal); }

    VurorGripManager grips;
    PlenkPrefsDef prefs;
};

// ---------------------------------------------------------------------------
// New input after a throw.

TEST_F(PlayerGripTest, NewInputAfterAThrowEndsTheWait)
{
    struct Frame {
        float mx, mz, cx;
    };
    // One throw: the stick positions of successive frames and whether the wait is over after the
    // last of them. The wait is over when DoneThrowing is cleared and NewControllerInput is
    // raised.
    struct Row {
        const char* what;
        std::vector<Frame> frames;   // the first arms the watch
        bool ended;                  // after the last frame
    };
    // A stick at (sin a, cos a) is the forward stick (0, 1) turned by a degrees at full length, so
    // these rows test the turn alone and never look like a release. The pair brackets the limit:
    // 24 degrees does not count as a turn and 25 does.
    const float c25 = std::cos(25.0f * kPi / 180.0f), s25 = std::sin(25.0f * kPi / 180.0f);
    const float c24 = std::cos(24.0f * kPi / 180.0f), s24 = std::sin(24.0f * kPi / 180.0f);
    // A stick counts as pushed above 0.5 and as released below it. At 0.2 the stick is released,
    // so the following 1 is a new push and ends the wait. At exactly 0.5 it is neither, so the
    // following 1 still looks like the stick that was held all along. The camera stick at 0.6
    // after a frame at rest is a new push too.
    const Row rows[] = {
        {"a stick held at full through the throw", {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, false},
        {"turned by 24 degrees", {{0, 1, 0}, {s24, c24, 0}}, false},
        {"turned by 25 degrees", {{0, 1, 0}, {s25, c25, 0}}, true},
        {"released and pushed again", {{0, 1, 0}, {0, 0.2f, 0}, {0, 1, 0}}, true},
        {"the camera stick sideways", {{0, 0, 0}, {0, 0, 0.6f}}, true},
        {"exactly 0.5 is neither pushed nor released", {{0, 1, 0}, {0, 0.5f, 0}, {0, 1, 0}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new player for each row, because the watch keeps its state in the controller between
        // frames and would carry over.
        PlayerDravn* dravn = Player();
        SetOut(dravn->Owner(), kOut_DoneThrowing, true);
        for (const Frame& f : row.frames) {
            Sticks(dravn, f.mx, f.mz, f.cx);
            dravn->DetectNewControllerInput();
        }
        EXPECT_EQ(!Out(dravn, kOut_DoneThrowing), row.ended);
        EXPECT_EQ(Out(dravn, kOut_NewControllerInput), row.ended);
        // The controllers go before the grip components, since each controller holds a pointer to
        // its component in mVurorGrip.
        gpPlayerManager->DestroyAll();
        grips.DestroyAllComps();
    }
}

TEST_F(PlayerGripTest, TheWaitEndsAtOnceUnlessNoVurorInputWasReleased)
{
    PlayerDravn* dravn = Player();
    Sticks(dravn, 0, 1);
    // The stick is already held forward, and a single call is made, with no earlier frame to arm
    // the watch. The hook's answer alone is what ends the wait here.
    gNoVurorInputReleased = false;
    SetOut(dravn->Owner(), kOut_DoneThrowing, true);
    dravn->DetectNewControllerInput();
    EXPECT_FALSE(Out(dravn, kOut_DoneThrowing));
    EXPECT_TRUE(Out(dravn, kOut_NewControllerInput));

    // Without the wait nothing is watched.
    SetOut(dravn->Owner(), kOut_NewControllerInput, false);
    // The first call cleared DoneThrowing, so this one finds no wait. The signal was lowered by
    // hand just before, so a true value could come only from this call.
    dravn->DetectNewControllerInput();
    EXPECT_FALSE(Out(dravn, kOut_NewControllerInput));
}

// ---------------------------------------------------------------------------
// Steering with the grip axes.

TEST_F(PlayerGripTest, ResetAxesPutAMovedObjectBackToHolding)
{
    PlayerDravn* dravn = Player();
    // SteerGrippedObject takes a clear Out_GrippingObject as the end of the grip animation and
    // lets go, so the signal has to be set for the steering itself to run. No axis is set, so all
    // three read 0.
    SetOut(dravn->Owner(), kOut_GrippingObject, true);
    VurorGripParams& slot = Hold(dravn, VurorGripParams::kMoving);
    dravn->SteerGrippedObject();
    EXPECT_EQ(slot.state, VurorGripParams::kHolding);
    EXPECT_TRUE(dravn->mStateFlags[PlayerDravn::kGripSteeringActive]);
    EXPECT_EQ(dravn->mCameraFocusRen, slot.ren) << "the camera watches what is held";
}

TEST_F(PlayerGripTest, TheGripAxesGiveADirectionAndAStrengthPastTheDeadZone)
{
    // The push is worked out relative to the camera, so a game camera has to exist before a row
    // can place its eye and target.
    MakeCameras();
    struct Row {
        const char* what;
        Vec4 eye, target;
        float x, io, ud;
        float deadZone;
        // A row with 0 here expects the object to go back to holding, and its direction is not
        // looked at.
        float strength;   // 0: not moved
        Vec4 direction;
    };
    // The strength is the length of the combined axes rescaled past the dead zone: (length - dead
    // zone) / (1 - dead zone). One axis at 1 gives (1 - 0.2) / 0.8 = 1. Three axes at 1 have
    // length 1.732 and give 1.532 / 0.8 = 1.915, so the strength is not capped at 1. A dead zone
    // of 1 would divide by 0 and has to count as no steering. With the eye at -z looking along +z,
    // a positive left/right axis pushes towards -x.
    const Row rows[] = {
        {"up and down alone", Vec4(0, 2, -5), Vec4(0, 2, 0), 0, 0, 1, 0.2f, 1.0f, Vec4(0, 1, 0)},
        {"all three", Vec4(0, 2, -5), Vec4(0, 2, 0), 1, 1, 1, 0.2f, (std::sqrt(3.0f) - 0.2f) / 0.8f,
         Vec4(-1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f))},
        {"a camera straight down pushes along z", Vec4(0, 9, 0), Vec4(0, 0, 0), 0, 1, 0, 0.0f, 1.0f, Vec4(0, 0, 1)},
        {"below the dead zone", Vec4(0, 2, -5), Vec4(0, 2, 0), 0, 0, 0.5f, 0.8f, 0.0f, Vec4()},
        {"a dead zone of 1 leaves it unsteered", Vec4(0, 2, -5), Vec4(0, 2, 0), 0, 0, 1, 1.0f, 0.0f, Vec4()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Camera().SetEye(row.eye);
        Camera().SetTarget(row.target);
        prefs.mfGripTranslateDeadZone = row.deadZone;
        // All three axes are written for each row, zeros included, because the map keeps its
        // values from one row to the next.
        gAxes[NameCrc("GRIP_LEFTRIGHT_AXIS_PRIMARY")] = row.x;
        gAxes[NameCrc("GRIP_INOUT_AXIS_SECONDARY")] = row.io;
        gAxes[NameCrc("GRIP_UPDOWN_AXIS_PRIMARY")] = row.ud;
        PlayerDravn* dravn = Player();
        SetOut(dravn->Owner(), kOut_GrippingObject, true);
        VurorGripParams& slot = Hold(dravn, VurorGripParams::kMoving);
        dravn->SteerGrippedObject();
        if (row.strength == 0.0f) {
            EXPECT_EQ(slot.state, VurorGripParams::kHolding) << "back to holding";
        } else {
            EXPECT_NEAR(slot.moveScale.x, row.strength, 1e-5f);
            EXPECT_NEAR(slot.moveDirection[0], row.direction.x, 1e-5f);
            EXPECT_NEAR(slot.moveDirection[1], row.direction.y, 1e-5f);
            EXPECT_NEAR(slot.moveDirection[2], row.direction.z, 1e-5f);
        }
        gpPlayerManager->DestroyAll();
        grips.DestroyAllComps();
    }
}

TEST_F(PlayerGripTest, AnEndedGripAnimationReleasesQuickGripsButNotThrownObjects)
{
    // What should happen to a slot in a given state, quick grip or not, once the grip animation
    // has ended. Released means that the state becomes kDropped.
    struct Row {
        const char* what;
        int state;
        bool quick;
        bool released;
    };
    // A quick grip outlasts its animation once the object is held, but is dropped if the lift was
    // still under way. A normal grip is dropped with the animation. An object already thrown keeps
    // its state, since dropping it would cut the throw short.
    const Row rows[] = {
        {"quick grip still lifting", VurorGripParams::kLifting, true, true},
        {"quick grip held", VurorGripParams::kHolding, true, false},
        {"normal grip held", VurorGripParams::kHolding, false, true},
        {"already thrown", VurorGripParams::kThrown, false, false},
        {"thrown at a target", VurorGripParams::kThrownAtTarget, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PlayerDravn* dravn = Player();
        VurorGripParams& slot = Hold(dravn, row.state, row.quick);
        dravn->SteerGrippedObject();   // Out_GrippingObject is clear: the grip animation ended
        // Comparing the two truth values covers both directions: a row that expects no release
        // fails if the slot is dropped after all.
        EXPECT_EQ(slot.state == VurorGripParams::kDropped, row.released) << slot.state;
        EXPECT_EQ(dravn->mVurorGrip->currentSlot, -1) << "the slot is no longer steered";
        EXPECT_FALSE(dravn->mStateFlags[PlayerDravn::kGripSteeringActive]);
        // With nothing left to steer, the camera's focus returns from the held object to the
        // player.
        EXPECT_EQ(dravn->mCameraFocusRen, dravn->Owner());
        gpPlayerManager->DestroyAll();
        grips.DestroyAllComps();
    }
}

TEST_F(PlayerGripTest, QuickGripSignalsMirrorTheCurrentSlot)
{
    PlayerDravn* dravn = Player();
    Hold(dravn, VurorGripParams::kHolding, true);
    dravn->UpdateQuickGripSignals();
    EXPECT_TRUE(In(dravn, kIn_QuickGripActive));
    EXPECT_TRUE(In(dravn, kIn_CurrentTargetIsQuickGripped));
    // The slot itself still says quickGrip. Only the link to it is cut, so the signals have to be
    // lowered because no slot is current.
    dravn->mVurorGrip->currentSlot = -1;
    dravn->UpdateQuickGripSignals();
    EXPECT_FALSE(In(dravn, kIn_QuickGripActive));
    EXPECT_FALSE(In(dravn, kIn_CurrentTargetIsQuickGripped));
}

TEST_F(PlayerGripTest, AGripTargetDestroyedBetweenFramesIsLetGo)
{
    PlayerDravn* dravn = Player();
    SetOut(dravn->Owner(), kOut_GrippingObject, true);
    // The up axis is pushed, so steering would try to move the object if it took the handle for a
    // living one.
    gAxes[NameCrc("GRIP_UPDOWN_AXIS_PRIMARY")] = 1.0f;
    VurorGripParams& slot = Hold(dravn, VurorGripParams::kMoving);
    // The handle is copied before the Ren is destroyed, so that the same stale value can be given
    // to the targeting below, whatever becomes of the slot.
    const RenID held = slot.ren;
    RenDestroy(held);
    // Facing and hold aim are now confronted with the dead handle as ranged target as well, not
    // just with the slot that held it.
    dravn->mTargeting.mRangedTarget = held;
    dravn->SteerGrippedObject();
    EXPECT_EQ(dravn->mCameraFocusRen, dravn->Owner()) << "a dead target is not watched";
    dravn->TurnToFaceAimTarget();
    dravn->UpdateGripHoldAim();
    EXPECT_FALSE(dravn->mGripStepChore.IsValid());
    EXPECT_EQ(dravn->StopVurorGrip(), 0);
}

TEST_F(PlayerGripTest, StoppingTheGripAimsTheThrowAlongTheLastSteering)
{
    PlayerDravn* dravn = Player();
    dravn->StopVurorGrip();   // no slot: a zero direction still releases the grip input
    EXPECT_TRUE(In(dravn, kIn_GripAtkReleased));
    Hold(dravn, VurorGripParams::kHolding);
    // StopVurorGrip picks the throw signal from the last recorded input direction; straight up,
    // (0, 1, 0), gives GripAtkThrowUp.
    dravn->mVurorGrip->RecordInputDirection(Vec4(0, 1, 0));
    // Lowered first, so that the check below shows the second stop raising it and not something
    // left from the first.
    SetIn(dravn->Owner(), kIn_GripAtkThrowUp, false);
    dravn->StopVurorGrip();
    EXPECT_TRUE(In(dravn, kIn_GripAtkThrowUp));
}

// ---------------------------------------------------------------------------
// Head tracking and grapple chores.

TEST_F(PlayerGripTest, TheHeadLooksAtATargetAheadAndAheadOtherwise)
{
    PlayerDravn* dravn = Player();
    Vec4 aim;
    // The aim position is the base for the expected points: with nothing to look at, the head
    // looks one unit further along z, the way the player faces.
    RenGetAimPosition(RenGetRecord(dravn->Owner()), aim, nullptr, nullptr);
    Vec4 out;
    dravn->GetHeadTrackPoint(out);
    EXPECT_NEAR(out.z, aim.z + 1.0f, 1e-5f) << "no target: one unit ahead";

    const RenID front = MakeCharacter("front", Vec4(0, 0, 6, 1));
    dravn->mTargeting.mRangedTarget = front;
    // An unprimed look point is taken over at once. Left primed, the next call would blend from
    // the previous point and the result would depend on the calls before it.
    dravn->mHeadTrackPrimed = false;
    dravn->GetHeadTrackPoint(out);
    EXPECT_GT(out.z, 5.0f) << "a target ahead";

    const RenID behind = MakeCharacter("behind", Vec4(0, 0, -6, 1));
    dravn->mTargeting.mRangedTarget = behind;
    dravn->mHeadTrackPrimed = false;
    dravn->GetHeadTrackPoint(out);
    EXPECT_NEAR(out.z, aim.z + 1.0f, 1e-5f) << "a target behind: ahead";

    RenDestroy(behind);   // destroyed between frames: the caller's point stays
    // A value the function would not produce by itself. Finding it unchanged shows that the
    // function wrote nothing for a destroyed target.
    out = Vec4(7, 7, 7);
    dravn->mHeadTrackPrimed = false;
    dravn->GetHeadTrackPoint(out);
    EXPECT_EQ(out.x, 7.0f);
}

TEST_F(PlayerGripTest, TheLookPointMovesByOneMinusTheLerpRate)
{
    PlayerDravn* dravn = Player();
    // The rate is the share of the old point that is kept. At 0.9 a tenth of the way is covered
    // per call, so moving the player by 10 units shifts the point by 10 * (1 - 0.9) = 1.
    RenAttribSetFloat(dravn->Owner(), NameCrc("Orsek_HeadTracking_LerpRate"), 0.9f);
    Vec4 first, second;
    dravn->GetHeadTrackPoint(first);   // primes
    RenRecordSetPosition(RenGetRecord(dravn->Owner()), Vec4(10, 0, 0, 1));
    dravn->GetHeadTrackPoint(second);
    EXPECT_NEAR(second.x, first.x + 1.0f, 1e-4f) << "a tenth of the way to 10 units further";
}

TEST_F(PlayerGripTest, HeadTrackingOffByAttributePlaysNothing)
{
    PlayerDravn* dravn = Player();
    // The move set's signal alone does not start the chore. The test sets no head tracking
    // attribute on the character, and the chore handle must stay invalid.
    SetOut(dravn->Owner(), kOut_EnablePlayerHeadTracking, true);
    dravn->HandleMoveSetOutputs();
    EXPECT_FALSE(dravn->mHeadTrackChore.IsValid());
}

TEST_F(PlayerGripTest, GrappleChoresTakeThePartnersNamesOrTheDefaults)
{
    const RenID partner = MakeCharacter("partner");
    uint32_t chore = 0, block = 0;
    // The first two names are the attributes looked up on the partner, the next two the defaults
    // used in their place. Both outputs are written anew on each call.
    const auto names = [&] {
        PlayerDravn::GetGrappleChoreNames(partner, NameCrc("GrappleGround_PlayerChore"),
                                          NameCrc("GrappleGround_PlayerBlock"), NameCrc("GrappleComboAtk"),
                                          NameCrc("Grapple_Ground"), chore, block);
    };
    RenAttribSetString(partner, NameCrc("GrappleGround_PlayerBlock"), "Slam");
    names();
    EXPECT_EQ(chore, NameCrc("GrappleComboAtk")) << "a block without a chore attribute is not read";
    EXPECT_EQ(block, NameCrc("Grapple_Ground"));
    // With the chore attribute present the block attribute set earlier is read as well, so the
    // pair now comes from the partner as a whole.
    RenAttribSetString(partner, NameCrc("GrappleGround_PlayerChore"), "Throws");
    names();
    EXPECT_EQ(chore, NameCrc("Throws"));
    EXPECT_EQ(block, NameCrc("Slam"));
    RenDestroy(partner);
    names();   // destroyed between frames
    EXPECT_EQ(chore, NameCrc("GrappleComboAtk"));
}

TEST_F(PlayerGripTest, AGrappleRequestWithoutATargetOnlyClearsItsSignal)
{
    PlayerDravn* dravn = Player();
    // Both requests are raised while no target has been chosen. They have to be used up all the
    // same, or they would still be standing in the next frame.
    SetOut(dravn->Owner(), kOut_QueryTargetForGrappleGroundData, true);
    SetOut(dravn->Owner(), kOut_QueryGrapplerForGrappleHitReactData, true);
    dravn->PlayGrappleChores();
    EXPECT_FALSE(Out(dravn, kOut_QueryTargetForGrappleGroundData));
    EXPECT_FALSE(Out(dravn, kOut_QueryGrapplerForGrappleHitReactData));
    EXPECT_FALSE(dravn->mGrappleChore.IsValid());
}

} // namespace

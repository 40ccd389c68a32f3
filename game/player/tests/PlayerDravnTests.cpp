// The player character's controller over real characters, move sets and the
// engine's game camera: what it is made with, its input maps, its progression
// and locomotion binding, its move pass, the camera set-up and right stick,
// the sticks in the world, teleports and pushes, its movement helpers and
// the shared aim helpers.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"

namespace {

using namespace PlayerDravnTesting;

// ---------------------------------------------------------------------------
// Data model and life cycle.

TEST_F(PlayerDravnTest, TheCameraFileIsChosenOnceAndTheDefaultsComeFromIt)
{
    // Without a game camera the death timing keeps its defaults.
    PlayerDravn* first = MakePlayer("first");
    // gEngineOldCameraValue picks between the two camera files. The constructor reads it, so
    // raising it below leaves this player on kCameraPath, and only the player made afterwards gets
    // kOldCameraPath.
    EXPECT_EQ(first->mCameraParamsCrc, Key(kCameraPath));
    EXPECT_EQ(first->mCameraSensitivityPad, 0.8f);
    EXPECT_FLOAT_EQ(first->mCameraSensitivityMouse, 11.0f / 19.0f);
    EXPECT_EQ(first->mDeathTimeBeforeFadeOut, 2.5f);
    EXPECT_EQ(first->mDeathFadeOutTime, 2.5f);
    EXPECT_EQ(first->mMaxOrbitSpeedDef, 180.0f);
    EXPECT_EQ(first->mMaxPitchSpeed, 90.0f);
    // The orbit limit drops by 100 for each whole unit of pad sensitivity below 1. With the
    // default 0.8 that is 180 - 100 * 0.2 = 160.
    EXPECT_FLOAT_EQ(first->mMaxOrbitSpeed, 180.0f - 100.0f * 0.2f);   // the pad's sensitivity 0.8
    gEngineOldCameraValue = 1.0f;
    EXPECT_EQ(first->mCameraParamsCrc, Key(kCameraPath)) << "chosen at construction only";

    // The game camera has to exist before the second player is made. With it the two death times
    // come out as 4.0 and 1.0, where the first player, made without a camera, has 2.5 for both.
    MakeCameras();
    PlayerDravn* second = MakePlayer("second");
    EXPECT_EQ(second->mCameraParamsCrc, Key(kOldCameraPath));
    EXPECT_EQ(second->mDeathTimeBeforeFadeOut, 4.0f) << "the camera definition's, with a camera";
    EXPECT_EQ(second->mDeathFadeOutTime, 1.0f);
    EXPECT_EQ(FindPlayerMovementInput(second->Owner()), second) << "the locomotion reads the controller";
}

TEST_F(PlayerDravnTest, InitBindsTheSiblingsAndReplacesAnEarlierContactListener)
{
    const RenID id = MakeCharacter("hero", Vec4(1, 2, 3, 1));
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(id);
    ASSERT_NE(physics, nullptr);
    // Both attributes are set before the player component exists, so that they are in place when
    // they are read. The 2.0 comes back in mGravityScale and the 0.85 as the run magnitude of the
    // speed curve.
    RenAttribSetFloat(id, NameCrc("Orsek_GravityScale"), 2.0f);
    RenAttribSetFloat(id, NameCrc("Orsek_StickControl_Fast_RunMag"), 0.85f);
    PlayerDravn* dravn = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(id));
    dravn->Init();
    EXPECT_EQ(dravn->mCharacter, FindCharacterComp(id));
    EXPECT_NE(dravn->mEvents, nullptr);
    EXPECT_EQ(dravn->mPhysics, physics);
    EXPECT_EQ(dravn->mMiniGames.mOwner, id) << "the mini games are the entity's before it has a controller";
    EXPECT_EQ(dravn->mMiniGames.mController, -1);
    EXPECT_EQ(dravn->mGravityScale, 2.0f);
    EXPECT_EQ(dravn->mReferenceHeight, 2.0f) << "the per-spawn reset takes the current height";
    EXPECT_EQ(PlayerDravn::SpeedCurve().mRunMag, 0.85f);
    ASSERT_EQ(physics->collisionListeners.size(), 1u);
    RenCollisionListener* firstListener = physics->collisionListeners[0];
    EXPECT_EQ(firstListener, dravn->mContactListener);
    EXPECT_EQ(dravn->mWeaponRen, 0u) << "no weapon attribute, no weapon";
    EXPECT_EQ(dravn->mMeleeWeapon, nullptr);

    // These fields are dirtied by hand so that the second Init has something to clear. Velocity,
    // state flags, latches and the taunter list must all be back at zero or empty afterwards,
    // which makes Init usable as a per-spawn reset on a component that has already run.
    dravn->mMoveVelocity = Vec4(1, 1, 1);
    dravn->mStateFlags[3] = dravn->mControlLatches[60] = true;
    dravn->mNearTaunters.push_back({1, 10.0f});
    dravn->Init();
    ASSERT_EQ(physics->collisionListeners.size(), 1u) << "the earlier listener went";
    // The array entry is compared with mContactListener and not with firstListener, because a new
    // listener may be allocated at the address of a freed one. The size of 1 is what shows that
    // listeners do not pile up; two would report each contact twice.
    EXPECT_EQ(physics->collisionListeners[0], dravn->mContactListener);
    EXPECT_EQ(dravn->mMoveVelocity.x, 0.0f);
    EXPECT_FALSE(dravn->mStateFlags[3]);
    EXPECT_FALSE(dravn->mControlLatches[60]);
    EXPECT_EQ(dravn->mNearTaunters.size(), 0u);
    // SpeedCurve() is reached without an instance, so the run magnitude of 0.85 read by Init would
    // outlive this player. Assigning a default curve keeps it out of the tests that run later in
    // the same process.
    PlayerDravn::SpeedCurve() = StickSpeedCurve();
}

// A player whose actor names a hilt: the weapon is spawned at Init, held
// at the right hand when the player has that point, and goes at shut-down.
class PlayerWeaponTest : public PlayerDravnTest {
protected:
    static constexpr char kHilt[] = "Plenk/Actors/hilt.actor.xml";
    // The constructor fills extraFiles because gtest runs it before SetUp, so the list already
    // names the hilt's actor file when the base fixture sets itself up.
    PlayerWeaponTest() { extraFiles = {{kHilt, "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"/>\n"}}; }
    void RegisterMoreTypes() override { RegisterSchemaActor(); }   // the registry reset left actors without their record
    // The base fixture comes up first and the weapon manager is added on top of it. TearDown takes
    // them apart in the opposite order.
    void SetUp() override
    {
        PlayerDravnTest::SetUp();
        gpMeleeWeaponManager = new MeleeWeaponManager;
    }
    void TearDown() override
    {
        // Players go while the weapon manager still exists. A player left over from a test that
        // stopped early can still own a weapon and hold an mMeleeWeapon pointer obtained from that
        // manager, so deleting the manager first would leave the pointer dangling during
        // shut-down.
        gpPlayerManager->DestroyAll();
        delete gpMeleeWeaponManager;
        gpMeleeWeaponManager = nullptr;
        PlayerDravnTest::TearDown();
    }
};

TEST_F(PlayerWeaponTest, TheHiltNamedByTheActorIsSpawnedHeldAtTheRightHandAndOwnedByThePlayer)
{
    // The rows differ in what the player has to hold the hilt with: a ready rHand point, an
    // attachment component without that point, or no attachment component. In all three the hilt
    // is spawned and owned, but in the last it has no parent and mMeleeWeapon stays null.
    const struct {
        const char* name;
        bool attachments;
        bool rightHand;
    } rows[] = {{"held", true, true}, {"no_hand_point", true, false}, {"no_attachments", false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RenID id = MakeCharacter(row.name);
        if (row.attachments) {
            AttachmentComp* points = gpAttachmentManager->GetOrCreateComp(id);
            ASSERT_NE(points, nullptr);
            if (row.rightHand)
                points->AddAttachPoint(NameCrc("rHand"), NameCrc("rHand[0]"), nullptr, nullptr, true);
        }
        RenAttribSetValue(id, NameCrc("Orsek_Emberbrand_Hilt_Actor"), Def::DT_ASSET, Key(kHilt));
        // The attribute and the catalogue entry are asserted before Init runs. If the hilt's actor
        // could not be found, the row stops here with a clear cause and does not fail later on a
        // missing weapon.
        ASSERT_EQ(RenAttribGetAsset(id, NameCrc("Orsek_Emberbrand_Hilt_Actor")), Key(kHilt));
        ASSERT_NE(AssetCatalog::FindAsset(Key(kHilt), ASSET_TYPE_ACTOR, true), nullptr);
        PlayerDravn* dravn = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(id));
        dravn->Init();
        // The id is copied because Shutdown sets mWeaponRen to 0. The check at the end of the row
        // needs the old id to ask whether the weapon entity itself is gone.
        const RenID weapon = dravn->mWeaponRen;
        ASSERT_TRUE(RenIsValid(weapon));
        EXPECT_NE(gpMeleeWeaponManager->GetMeleeWeaponComp(weapon), nullptr);
        // Without the hand's point the player is given one: a weapon held by
        // no point could never be let go of for a throw.
        EXPECT_EQ(gpAttachmentManager->GetParent(weapon), row.attachments ? id : RenID(0));
        EXPECT_EQ(gpAttachmentManager->GetAttachPoint(weapon), row.attachments ? NameCrc("rHand") : 0u);
        if (row.attachments && !row.rightHand) {
            AttachmentComp* points = gpAttachmentManager->FindComp(id);
            ASSERT_NE(points, nullptr);
            const AttachPoint* hand = points->FindAttachPoint(NameCrc("rHand"));
            ASSERT_NE(hand, nullptr);
            // The point added by hand in the first row sits on rHand[0], while the one the player
            // is given sits on rWeapon[0]. The bone therefore tells which of the two was found.
            EXPECT_EQ(hand->boneCrc, NameCrc("rWeapon[0]")) << "on the hand's weapon bone";
            EXPECT_TRUE(dravn->DetachWeapon()) << "and it can be let go of";
            // The weapon is attached again at once, because the rest of the row expects it to be
            // held: the wielder check, and the second Init that changes the flags of a held
            // weapon's body.
            EXPECT_TRUE(dravn->AttachWeapon(NameCrc("rHand"), true));
        }
        // Without an attachment component the weapon is not the player's to wield.
        EXPECT_EQ(dravn->mMeleeWeapon, row.attachments ? gpMeleeWeaponManager->GetMeleeWeaponComp(weapon) : nullptr);
        if (dravn->mMeleeWeapon) {
            EXPECT_EQ(dravn->mMeleeWeapon->wielder, id);
        }
        // A weapon body that blocks the line of sight stops doing so once held.
        MorvekPhysicsEntity_Havok* body = nullptr;
        PhysicsComp* weaponPhysics = nullptr;
        if (row.attachments) {
            // The body is added only after the first Init, so the first Init cannot have touched
            // its flags. Any change seen further down is the work of the second one.
            weaponPhysics = gpPhysicsManager->GetOrCreatePhysicsComp(weapon);
            body = PhysicsFixture::Cube(hkpMotion::MOTION_KEYFRAMED, 5.0f, 0.1f);
            ASSERT_TRUE(rig.world->AddEntity(body));
            body->owner = weapon;
            body->SetTypeFlags(MorvekCollisionFlags::kKeyframed | MorvekCollisionFlags::kLineOfSight);
            weaponPhysics->bodies.push_back({body, 1u, -1, 1});
        }
        dravn->Init();
        EXPECT_EQ(dravn->mWeaponRen, weapon) << "a second Init keeps the weapon it has";
        if (body) {
            // Only the line-of-sight type goes; the keyframed type has to survive. In the next
            // check the value is masked and compared with the mask itself, so every bit of 5119
            // must be set, while bits outside it are ignored.
            EXPECT_EQ(body->GetTypeFlags(), MorvekCollisionFlags::kKeyframed);
            EXPECT_EQ(body->GetCollisionFlags() & 5119u, 5119u);
            // The body belongs to the test, and both the physics component and the world hold
            // plain pointers to it. It leaves the component's list first, then the world, and is
            // deleted last. This happens before Shutdown destroys the weapon, so nothing reaches a
            // deleted body.
            weaponPhysics->bodies.clear();
            rig.world->RemoveEntity(body);
            delete body;
        }
        dravn->Shutdown();
        EXPECT_FALSE(RenIsValid(weapon));
        EXPECT_EQ(dravn->mWeaponRen, 0u);
        EXPECT_EQ(dravn->mMeleeWeapon, nullptr);
    }
}

TEST_F(PlayerDravnTest, TheControllerTakesAndGivesBackItsInputMaps)
{
    MakeCameras();
    PlayerDravn* dravn = MakePlayer();
    // Making the cameras and the player may already have logged map calls. The log is emptied so
    // that the comparisons below see only what SetPlayerIndex does.
    gMaps.clear();
    dravn->SetPlayerIndex(-1);   // already none: no map touched
    EXPECT_TRUE(gMaps.empty());
    dravn->SetPlayerIndex(0);
    EXPECT_EQ(gMaps, (std::vector<std::string>{"push default 0", "push orsek 0", "push singleplayer 0"}));
    gMaps.clear();
    dravn->SetPlayerIndex(-1);
    // Removal is not the exact reverse of the pushes. The orsek map goes first, then the mode map,
    // and default, which was pushed first, goes last.
    EXPECT_EQ(gMaps, (std::vector<std::string>{"remove orsek 0", "remove singleplayer 0", "remove default 0"}));

    // A second player makes it multiplayer; the first gives back the mode
    // map it took, not the one the count would give now.
    dravn->SetPlayerIndex(0);
    PlayerDravn* other = MakePlayer("other");
    gMaps.clear();
    // The mode map is picked at the moment a controller is taken. Controller 0 is still held here,
    // so controller 1 gets multiplayer, while the first player's singleplayer map is left as it
    // is.
    other->SetPlayerIndex(1);
    EXPECT_EQ(gMaps, (std::vector<std::string>{"push default 1", "push orsek 1", "push multiplayer 1"}));
    gMaps.clear();
    dravn->SetPlayerIndex(-1);
    EXPECT_EQ(gMaps, (std::vector<std::string>{"remove orsek 0", "remove singleplayer 0", "remove default 0"}));
}

TEST_F(PlayerDravnTest, SpawnBindsTheRecordAndMakesTheLocomotionActions)
{
    // Without a profile's record: one assigned by the entity.
    PlayerDravn* dravn = MakePlayer();
    dravn->InitFromPersistance(0);
    EXPECT_EQ(dravn->GetPlayerIndex(), 0);
    ASSERT_NE(dravn->Persistance(), nullptr);
    EXPECT_FALSE(dravn->mProgressionFound);
    EXPECT_EQ(dravn->Persistance()->GetBoundRen(), dravn->Owner());
    CharacterActionSet* actions = GetCharacterActions(dravn->Owner());
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->GetSize(), 8);
    // Slot 0 holds the selector and slot 4 the locomotion. The selector maps mobility types 0 and
    // 1 both to slot 4, so changing to type 1, the strafe, keeps the same locomotion action and
    // changes only its type.
    EXPECT_EQ(actions->GetAction(0), dravn->mMobilityControl);
    EXPECT_EQ(actions->GetAction(4), dravn->mLocomotion);
    ASSERT_NE(dravn->mMobilityControl, nullptr);
    EXPECT_EQ(dravn->mMobilityControl->GetActionSlot(0), 4);
    EXPECT_EQ(dravn->mMobilityControl->GetActionSlot(1), 4);
    EXPECT_EQ(dravn->mMobilityControl->GetMobilityType(), 0);
    // The selector is awake and its type has woken the locomotion, so that
    // the stick moves the player from the first frame.
    EXPECT_FALSE(dravn->mMobilityControl->IsAsleep());
    ASSERT_NE(dravn->mLocomotion, nullptr);
    EXPECT_FALSE(dravn->mLocomotion->IsAsleep());
    EXPECT_EQ(dravn->GetCurrentActionType(), 0);
    dravn->Shutdown();
    // The record pointer stays readable after shut-down; only the binding to the entity is
    // cleared. That lets a later player pick up the same record.
    EXPECT_FALSE(dravn->Persistance()->IsBound()) << "shut-down lets go of the record";

    // The profile's unbound record, its look sensitivity and its checkpoint.
    ProfilePersistanceMgr profiles;
    gpProfilePersistanceMgr = &profiles;
    PlayerDravnPersistance* saved = records.FindOrCreateByProfile(0);
    // The record is unbound before each use, here and at the top of the loop. The hero of the
    // previous turn is still alive and bound to it, and the next hero is meant to find a free
    // record.
    saved->ClearBound();
    const RenID checkpoint = WorldTest::WorldFixture::MakeAt("checkpoint", Vec4(5, 0, 7, 1));
    saved->Data().mCheckpointRenName = NameCrc("checkpoint");
    saved->Data().mCheckpointRenPath = 0;
    // The look option is a step from 0 to 19 that is scaled to 0 to 1. The two rows are its ends:
    // step 19 gives 1.0 and step 0 gives 0.0. The constructor's default of 11 / 19 for the mouse
    // fits the same scale.
    const struct {
        int step;
        float sensitivity;
    } rows[] = {{19, 1.0f}, {0, 0.0f}};
    for (const auto& row : rows) {
        profiles.Options().mLookSensitivity = row.step;
        saved->ClearBound();
        PlayerDravn* hero = MakePlayer(("hero" + std::to_string(row.step)).c_str());
        hero->InitFromPersistance(0);
        EXPECT_EQ(hero->Persistance(), saved);
        EXPECT_TRUE(hero->mProgressionFound);
        EXPECT_EQ(saved->GetBoundRen(), hero->Owner());
        EXPECT_EQ(hero->GetCameraSensitivity(), row.sensitivity) << row.step;
        // The checkpoint stands at x 5, z 7, and the player must have been moved there by
        // InitFromPersistance. The record stores the checkpoint by the hash of its name, so the
        // entity has to exist before the call.
        const Vec4* at = RenGetPosition(hero->Owner());
        EXPECT_EQ(at->x, 5.0f);
        EXPECT_EQ(at->z, 7.0f);
    }
    (void)checkpoint;
    // The manager is a local object of this test. The global pointer is cleared while the object
    // is still alive, and the player made below then runs without any profile options.
    gpProfilePersistanceMgr = nullptr;

    // Without an action set the locomotion pointers stay null.
    const RenID bare = WorldTest::WorldFixture::MakeAt("bare", Vec4(0, 0, 0, 1));
    // This entity comes from the plain world helper and not from MakeCharacter, so it has no
    // character action set to put the locomotion into. InitFromPersistance has to cope with that
    // and leave both pointers null.
    PlayerDravn* plain = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(bare));
    plain->InitFromPersistance(-1);
    EXPECT_EQ(plain->mMobilityControl, nullptr);
    EXPECT_EQ(plain->mLocomotion, nullptr);
}

TEST_F(PlayerDravnTest, TheRecordTakesTheControllersProfileAtSpawnAndWhenTheControllerChanges)
{
    PlayerDravn* dravn = MakePlayer();
    dravn->InitFromPersistance(0);
    PlayerDravnPersistance* record = dravn->Persistance();
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(dravn->mProgressionFound) << "no profile had a record: one was assigned to the entity";
    EXPECT_EQ(record->GetProfileKey(), 0);
    EXPECT_EQ(records.FindByProfile(0), record) << "the profile's record from now on";
    // The record follows the player to a new controller: its key changes from 0 to 1. Index -1 is
    // the exception, as it means no controller and not a profile, so the key stays at 1.
    dravn->SetPlayerIndex(1);
    EXPECT_EQ(record->GetProfileKey(), 1);
    dravn->SetPlayerIndex(-1);
    EXPECT_EQ(record->GetProfileKey(), 1) << "giving the controller up leaves the profile";

    // A player without a controller takes a record of no profile.
    PlayerDravn* nobody = MakePlayer("nobody");
    nobody->InitFromPersistance(-1);
    ASSERT_NE(nobody->Persistance(), nullptr);
    // The new record must not be the first player's, although that player has given up its
    // controller too. Its record still carries key 1, and the new one gets key -1.
    EXPECT_NE(nobody->Persistance(), record);
    EXPECT_EQ(nobody->Persistance()->GetProfileKey(), -1);
}

// The log is at namespace scope so that the lambdas below can write to it without capturing
// anything.
std::vector<std::string> gInputCalls;

TEST_F(PlayerDravnTest, TheProfilesVibrationAndCameraStickInversionReachTheInputForThePlayersController)
{
    // The hook takes "off" where the profile stores "on", so the value is turned round on the way:
    // mVibration true is logged as "vibration off 0". The two axis hooks pass the profile's flags
    // through unchanged, with the player's controller and stick 1.
    GetPlayerInputHooks().setVibrationOff = [](bool off) { gInputCalls.push_back(std::string("vibration off ") + (off ? "1" : "0")); };
    GetPlayerInputHooks().setXAxisInverted = [](bool on, int controller, int stick) {
        gInputCalls.push_back("x " + std::to_string(on) + " controller " + std::to_string(controller) + " stick " + std::to_string(stick));
    };
    GetPlayerInputHooks().setYAxisInverted = [](bool on, int controller, int stick) {
        gInputCalls.push_back("y " + std::to_string(on) + " controller " + std::to_string(controller) + " stick " + std::to_string(stick));
    };
    ProfilePersistanceMgr profiles;
    // Vibration is one switch without a controller argument, so it is sent even for controller -1.
    // The axis settings need a controller to apply to and are left out in that row. The order of
    // the calls is compared as well: vibration, x, y.
    const struct {
        const char* name;
        int controller;
        bool vibration, xInverted, yInverted;
        std::vector<std::string> calls;
    } rows[] = {
        {"pad", 0, true, false, true, {"vibration off 0", "x 0 controller 0 stick 1", "y 1 controller 0 stick 1"}},
        {"second", 1, false, true, false, {"vibration off 1", "x 1 controller 1 stick 1", "y 0 controller 1 stick 1"}},
        {"nobody", -1, false, true, true, {"vibration off 1"}},   // no controller to set up
    };
    for (const auto& row : rows) {
        gpProfilePersistanceMgr = &profiles;
        profiles.Options().mVibration = row.vibration;
        profiles.Options().mXAxisInverted = row.xInverted;
        profiles.Options().mYAxisInverted = row.yInverted;
        PlayerDravn* dravn = MakePlayer(row.name);
        // The log is emptied after the player is made, so the comparison covers
        // InitFromPersistance alone.
        gInputCalls.clear();
        dravn->InitFromPersistance(row.controller);
        EXPECT_EQ(gInputCalls, row.calls) << row.name;
    }
    // Without the profiles nothing reaches the input.
    gpProfilePersistanceMgr = nullptr;
    PlayerDravn* guest = MakePlayer("guest");
    gInputCalls.clear();
    guest->InitFromPersistance(0);
    EXPECT_TRUE(gInputCalls.empty());
}

// The block-selection style is "Combat" while the combat style's time runs
// and "Nav" after it; abilities wait while a payoff shot or a finishing move
// of the player runs.
TEST_F(PlayerDravnTest, TheStyleTagFollowsTheCombatTimeAndAbilitiesWaitForPayoffsAndFinishingMoves)
{
    PlayerDravn* dravn = MakePlayer();
    EXPECT_EQ(dravn->GetBlockSelectionTag(), NameCrc("Nav"));
    dravn->mCinematicStyleTime = 0.5f;
    EXPECT_EQ(dravn->GetBlockSelectionTag(), NameCrc("Combat"));
    dravn->mCinematicStyleTime = 0.0f;
    EXPECT_EQ(dravn->GetBlockSelectionTag(), NameCrc("Nav"));

    EXPECT_TRUE(dravn->CanStartAbilities()) << "no camera controller, no finishing move";
    MakeCameras();
    // This is a reference to the controller's own state, so writing to it below is what
    // CanStartAbilities sees. Only kActive blocks abilities; kIdle and kStarting let them through.
    EventCameraState& payoff = controller->GetEventCameraState();
    EXPECT_TRUE(dravn->CanStartAbilities());
    payoff.state = EventCameraState::kStarting;
    EXPECT_TRUE(dravn->CanStartAbilities()) << "a payoff still starting";
    payoff.state = EventCameraState::kActive;
    EXPECT_FALSE(dravn->CanStartAbilities()) << "during the payoff shot";
    // The payoff goes back to idle so that from here on a refusal can only come from the finishing
    // move.
    payoff.state = EventCameraState::kIdle;

    FinishingMoveManager finishers;
    // The global manager is swapped for a local one and put back at the end, before the local goes
    // out of scope. Otherwise the next reader of the global would follow a pointer to a destroyed
    // object.
    FinishingMoveManager* const previous = gpFinishingMoveManager;
    gpFinishingMoveManager = &finishers;
    finishers.CreateFinishingMoveComp(dravn->Owner());
    FinishingMoveComp* finisher = finishers.GetFinishingMoveComp(dravn->Owner());
    ASSERT_NE(finisher, nullptr);
    EXPECT_TRUE(dravn->CanStartAbilities());
    finisher->running = true;
    EXPECT_FALSE(dravn->CanStartAbilities()) << "during the finishing move";
    finisher->running = false;
    EXPECT_TRUE(dravn->CanStartAbilities());
    gpFinishingMoveManager = previous;
}

TEST_F(PlayerDravnTest, SmallOperationsKeepToTheirLimits)
{
    PlayerDravn* dravn = MakePlayer();
    // Both setters clamp to the range 0 to 1: 1.5 is stored as 1.0, -2.0 as 0.0, and 0.25 passes
    // unchanged. Callers need not clamp for themselves.
    const struct {
        float in, stored;
    } limits[] = {{1.5f, 1.0f}, {-2.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& row : limits) {
        dravn->SetSpeedLimit(row.in);
        EXPECT_EQ(dravn->mSpeedLimit, row.stored) << row.in;
        dravn->SetCameraSensitivity(row.in);
        EXPECT_EQ(dravn->GetCameraSensitivity(), row.stored) << row.in;
    }
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(dravn->TriggerEncounter(slot), 0);
    EXPECT_EQ(GetPlayerDravn(dravn->Owner()), dravn);

    // A component of another kind, here 2, passed to the base constructor. GetPlayerDravn must
    // tell the kinds apart and return null, since casting this object to PlayerDravn would read
    // fields it does not have.
    struct OtherKind : PlayerComp {
        explicit OtherKind(RenID ren) : PlayerComp(ren, 2) {}
    } other(dravn->Owner());
    EXPECT_EQ(GetPlayerDravn(static_cast<PlayerComp*>(&other)), nullptr);

    // A volume's kill is final.
    Ren* volume = RenCreate("deathfall", 0);
    volume->flags2 |= kRenHasVolume;
    EXPECT_FALSE(dravn->TryResurrect(volume->renID));
    // The refused resurrection leaves its mark on the character as mode 2, besides returning
    // false.
    EXPECT_EQ(dravn->mCharacter->resurrectMode, 2);
}

TEST_F(PlayerDravnTest, TheMovePassFallsUnderGravityUpToTheLimitAndHoldsStillOnAnEdge)
{
    PlayerDravn* dravn = MakePlayer();
    const RenID id = dravn->Owner();
    // The limit is given as a positive speed, while falling is negative y. The 12.0 here shows up
    // as -12.0 in the velocity below.
    RenAttribSetFloat(id, NameCrc("Orsek_DownwardVelocity_Max"), 12.0f);
    dravn->mGravityScale = 0.5f;
    // Gravity is read from the physics world and not written as a number, so the expected values
    // hold for whatever gravity the rig is set up with.
    float gravity[3] = {};
    rig.world->GetGravity(gravity);

    SetOut(id, kOut_Gravity, false);
    dravn->MoveCharacter();
    EXPECT_EQ(dravn->mMoveVelocity.y, 0.0f) << "no gravity without Out_Gravity";
    SetOut(id, kOut_Gravity, true);
    dravn->MoveCharacter();
    // One pass adds the world's gravity times the scale of 0.5, without a factor for the frame
    // time. The same value is handed to the character as motion.thirdTranslation, which is how the
    // velocity reaches the movement.
    EXPECT_FLOAT_EQ(dravn->mMoveVelocity.y, gravity[1] * 0.5f);
    EXPECT_FLOAT_EQ(dravn->mCharacter->motion.thirdTranslation.y, gravity[1] * 0.5f);

    dravn->mStateFlags[PlayerDravn::kSupported] = true;
    dravn->MoveCharacter();
    EXPECT_FLOAT_EQ(dravn->mMoveVelocity.y, gravity[1] * 0.5f) << "supported: no gravity";
    dravn->mStateFlags[PlayerDravn::kSupported] = false;

    // Starting at -11, one more pass of gravity would go beyond -12, so the clamp has to act. The
    // result is exactly the limit, and so it is compared with EXPECT_EQ.
    dravn->mMoveVelocity.y = -11.0f;
    dravn->MoveCharacter();
    EXPECT_EQ(dravn->mMoveVelocity.y, -12.0f) << "held at the limit";

    gEngineFrameTime = 0.0f;
    dravn->MoveCharacter();
    EXPECT_EQ(dravn->mMoveVelocity.y, -12.0f) << "a paused frame moves nothing";
    // The frame time is global and is put back here, because the edge-grab check below needs a
    // frame that is not paused.
    gEngineFrameTime = 1.0f / 30.0f;

    // All three axes start away from zero, so the edge grab has to clear each of them. Out_Gravity
    // is still on and the player is not supported, which means the grab also wins over gravity: y
    // ends at 0 and not at a falling speed.
    dravn->mMoveVelocity = Vec4(3, -2, 1);
    SetIn(id, kIn_DoingEdgeGrab, true);
    dravn->MoveCharacter();
    EXPECT_EQ(dravn->mMoveVelocity.x, 0.0f);
    EXPECT_EQ(dravn->mMoveVelocity.y, 0.0f);
    EXPECT_EQ(dravn->mMoveVelocity.z, 0.0f);
}

// ---------------------------------------------------------------------------
// Camera set-up and the right stick.

TEST_F(PlayerDravnTest, TheFollowRequestCutsAtZeroAndBlendsByTheModeItLeaves)
{
    // A time of 0 is an immediate cut carrying 0.4, whatever mode is left. Otherwise the mode
    // decides: a plain mode keeps the given 0.3, the Vuror grip takes 0.8, grapple and glaive lock
    // take 0.5, and the payoff modes keep 0.3 but use a transition and not a time lerp.
    const struct {
        float t;
        int mode;
        int interpolation;
        float time;
    } rows[] = {
        {0.0f, 0, kImmediate, 0.4f},   {0.0f, PlayerDravn::kCameraVurorGrip, kImmediate, 0.4f},
        {0.3f, 0, kTimeLerp, 0.3f},    {0.3f, PlayerDravn::kCameraVurorGrip, kTimeLerp, 0.8f},
        {0.3f, PlayerDravn::kCameraGrapple, kTimeLerp, 0.5f}, {0.3f, PlayerDravn::kCameraGlaiveLock, kTimeLerp, 0.5f},
        {0.3f, PlayerDravn::kCameraPayoffA, kTransition, 0.3f}, {0.3f, PlayerDravn::kCameraPayoffB, kTransition, 0.3f},
    };
    for (const auto& row : rows) {
        const GameCamera::PosParams p = PlayerDravn::BuildFollowRequest(row.t, row.mode, 7);
        EXPECT_EQ(p.mode, GameCamera::kSmartFollow);
        EXPECT_EQ(p.interpolation, row.interpolation) << row.t << " from " << row.mode;
        EXPECT_FLOAT_EQ(p.time, row.time) << row.t << " from " << row.mode;
        // The entity to follow, 7 in this test, travels in the first parameter word of the
        // request.
        EXPECT_EQ(p.words[0], 7u);
    }
    // NaN compares false with everything, so it does not count as the zero that cuts. The request
    // falls through to the ordinary time lerp.
    EXPECT_EQ(PlayerDravn::BuildFollowRequest(std::nanf(""), 0, 7).interpolation, kTimeLerp);
}

TEST_F(PlayerDravnTest, TheResetFollowsThePlayerUnlessLockedOnOrFlying)
{
    MakeCameras();
    PlayerDravn* dravn = MakePlayer("hero", Vec4(2, 0, 5, 1));
    dravn->SetPlayerIndex(0);   // the reset request at once
    EXPECT_EQ(Camera().GetModeType(), GameCamera::kSmartFollow);
    EXPECT_EQ(Camera().mShared.mFollowRen, dravn->Owner());
    EXPECT_EQ(Camera().mfCollisionRadius, 0.4f) << "the follow request sets its mode's radius after the reset's";
    EXPECT_EQ(controller->moveSetCameraMap, AssetCatalog::AssetNameCrc("Plenk/runtime/camera/movesetmap.qvcamera.xml", false));
    EXPECT_FALSE(dravn->mCameraResetPending);

    // With the fly state on the reset waits.
    Camera().SetupCamera(GameCamera::PosParams(kImmediate, 0.4f, GameCamera::kFly));
    Camera().mFlyState.mbEnabled = true;
    // The request is only remembered here: the pending flag goes up and the camera stays in fly
    // mode. In the call through SetPlayerIndex above, the request was carried out at once and the
    // flag was down again.
    dravn->RequestCameraReset();
    EXPECT_TRUE(dravn->mCameraResetPending);
    EXPECT_EQ(Camera().GetModeType(), GameCamera::kFly);
    Camera().mFlyState.mbEnabled = false;

    // Locked on: the strafe camera.
    dravn->InitFromPersistance(0);
    const RenID target = MakeCharacter("target", Vec4(0, 0, 9, 1));
    dravn->SetAimTargetRen(target);
    // The target is set before the strafe type, and both before the reset. ResetCamera looks at
    // the current state, so with a target and mobility type 1 it asks the controller for the
    // strafe camera on that pair and not for smart follow.
    dravn->SetMobilityControlStrafe(1);
    ASSERT_EQ(dravn->GetCurrentActionType(), 1);
    dravn->ResetCamera(0.0f);
    EXPECT_EQ(controller->strafeFollowRen, dravn->Owner());
    EXPECT_EQ(controller->strafeTargetRen, target);
    EXPECT_TRUE(controller->strafeForced);
}

TEST_F(PlayerDravnTest, TheResponseCurveAndTheSpeedLimitsFollowTheSensitivity)
{
    // At sensitivity 0.5 the response is linear, so half deflection gives 0.5. At 1.0 the same
    // half gives 0.9921875, which is 1 - 0.5^7, a far steeper start. Full deflection gives 1 at
    // the sensitivity of 0.7 as well.
    EXPECT_NEAR(PlayerDravn::CameraStickResponse(0.5, 0.5), 0.5, 1e-9);
    EXPECT_NEAR(PlayerDravn::CameraStickResponse(0.5, 1.0), 0.9921875, 1e-6);
    EXPECT_NEAR(PlayerDravn::CameraStickResponse(1.0, 0.7), 1.0, 1e-9);

    PlayerDravn* dravn = MakePlayer();
    dravn->mMaxOrbitSpeedDef = 180.0f;
    dravn->mMaxPitchSpeed = 90.0f;
    // With s the sensitivity, orbit is 180 - 100 * (1 - s) and pitch is 90 - 40 * (1 - s), neither
    // below 10. For s = 0.2 that is 180 - 80 = 100 and 90 - 32 = 58. The row with -50 would go far
    // below zero and lands on the floor of 10 for both.
    const struct {
        float sensitivity, orbit, pitch;
    } rows[] = {{1.0f, 180.0f, 90.0f}, {0.5f, 130.0f, 70.0f}, {0.2f, 100.0f, 58.0f}, {-50.0f, 10.0f, 10.0f}};
    for (const auto& row : rows) {
        dravn->mCameraSensitivityPad = row.sensitivity;
        float orbit = 0.0f, pitch = 0.0f;
        EXPECT_FALSE(dravn->GetCameraSpeedLimits(orbit, pitch));
        EXPECT_FLOAT_EQ(orbit, row.orbit) << row.sensitivity;
        EXPECT_FLOAT_EQ(pitch, row.pitch) << row.sensitivity;
    }
    gMouse = true;
    // The pad's sensitivity is still -50 from the last row. Getting 180 here therefore shows that
    // the mouse's own sensitivity is used, and the return value of true tells the caller that the
    // limits are the mouse's.
    dravn->mCameraSensitivityMouse = 1.0f;
    float orbit = 0.0f, pitch = 0.0f;
    EXPECT_TRUE(dravn->GetCameraSpeedLimits(orbit, pitch));
    EXPECT_EQ(orbit, 180.0f);
}

TEST_F(PlayerDravnTest, TheOrbitSpeedEasesUpSlowlyDownFastAndSnapsToZero)
{
    MakeCameras();
    PlayerDravn* dravn = MakePlayer();
    dravn->SetPlayerIndex(0);
    ASSERT_EQ(Camera().GetModeType(), GameCamera::kSmartFollow);
    dravn->mMaxOrbitSpeed = 100.0f;
    // Sensitivity 0.5 makes the stick response linear, so full left asks for exactly the limit of
    // 100. The first update then moves the speed from 0 by a tenth of the way, to 10.
    dravn->mCameraSensitivityPad = 0.5f;
    dravn->mCameraInputLocal[0] = -1.0f;   // full left: orbit input +1
    const float orbit = Camera().mShared.mfOrbit;
    dravn->UpdateCameraFromStick();
    EXPECT_FLOAT_EQ(dravn->mOrbitSpeed, 10.0f) << "10 % toward 100";
    // The orbit angle changes against the sign of the speed: at 10 degrees per second and 1/30 s a
    // frame it drops by a third of a degree.
    EXPECT_NEAR(Camera().mShared.mfOrbit, orbit - 10.0f / 30.0f, 1e-4f);
    EXPECT_TRUE(dravn->mInputEnabled);
    EXPECT_EQ(dravn->mTargeting.mCameraMode, 1);
    dravn->mCameraInputLocal[0] = 0.0f;
    dravn->UpdateCameraFromStick();
    EXPECT_FLOAT_EQ(dravn->mOrbitSpeed, 5.0f) << "50 % toward 0";
    // Halving 0.03 gives 0.015, which is below 0.02 and becomes exactly 0. Without the snap the
    // speed would keep halving and the camera would creep on after the stick is let go.
    dravn->mOrbitSpeed = 0.03f;
    dravn->UpdateCameraFromStick();
    EXPECT_EQ(dravn->mOrbitSpeed, 0.0f) << "below 0.02 it snaps";

    // The fly mode only disables the input; strafing hands the camera over.
    Camera().SetModeType(GameCamera::kFly);
    dravn->mCameraInputLocal[0] = -1.0f;
    dravn->UpdateCameraFromStick();
    EXPECT_FALSE(dravn->mInputEnabled);
    EXPECT_EQ(dravn->mOrbitSpeed, 0.0f);
    Camera().SetModeType(GameCamera::kSmartFollow);
    // The stick is still held full left from the fly step, yet the orbit speed stays 0. While
    // strafing, the stick must not turn the smart-follow orbit, and mCameraMode 2 tells the
    // targeting so.
    dravn->mStrafeActive = true;
    dravn->UpdateCameraFromStick();
    EXPECT_EQ(dravn->mTargeting.mCameraMode, 2);
    EXPECT_EQ(dravn->mOrbitSpeed, 0.0f);
    dravn->mStrafeActive = false;
    dravn->UpdateCameraFromStick();
    EXPECT_TRUE(dravn->mInputEnabled);
}

// ---------------------------------------------------------------------------
// The smart-follow camera with the real controller.

TEST_F(PlayerDravnTest, WhileThePlayerStrafesTheCameraEasesBehindAndRecentringEnds)
{
    MakeCameras();
    PlayerDravn* dravn = MakePlayer("hero", Vec4(0, 0, 0, 1));
    dravn->InitFromPersistance(0);   // the follow request: smart follow on the player
    ASSERT_EQ(Camera().GetModeType(), GameCamera::kSmartFollow);
    GameCameraSharedVariables& shared = Camera().mShared;
    CameraOrbitMode& state = Camera().mSmartFollowState;
    shared.mbCut = false;
    // The pitch starts 20 above the ideal, so a tenth of the way takes it from 10 to 8. The orbit
    // of 40 has to reach 0, the angle behind this player, and a tenth of that takes it to 36.
    shared.mfIdealPitch = -10.0f;
    shared.mfPitch = 10.0f;
    // The player's x axis is +x: its heading from that axis is 0.
    shared.mfOrbit = 40.0f;
    // Recentring and a turning orbit are both switched on beforehand. Either would move the camera
    // by itself, and strafing has to end both so that the easing alone decides the angle.
    state.mbRecentring = true;
    dravn->mOrbitSpeed = 50.0f;
    dravn->SetMobilityControlStrafe(1);
    state.SmartFollowAdjustments(Vec4(0, 1, 0, 1), Camera(), shared, 1.0f / 30.0f);
    EXPECT_FALSE(state.mbRecentring);
    EXPECT_EQ(dravn->mOrbitSpeed, 0.0f);
    EXPECT_NEAR(shared.mfPitch, 8.0f, 1e-4f) << "10 % toward the ideal pitch";
    EXPECT_NEAR(shared.mfOrbit, 36.0f, 1e-3f) << "10 % of the way behind";
    EXPECT_EQ(state.mfStayBehindWeight, 0.0f);

    // Strafing keeps the stay-behind timer at 0.
    state.mfStayBehindTimer = 2.0f;
    state.UpdateStayBehindWeight(0.1f, Vec4(0, 1, 0, 1), shared);
    EXPECT_EQ(state.mfStayBehindTimer, 0.0f);
}

TEST_F(PlayerDravnTest, TheSweepFollowsTheRightSticksOrbitSpeed)
{
    MakeCameras();
    PlayerDravn* dravn = MakePlayer("hero", Vec4(0, 0, 0, 1));
    dravn->InitFromPersistance(0);
    GameCameraSharedVariables& shared = Camera().mShared;
    CameraOrbitMode& state = Camera().mSmartFollowState;
    // The rows run in order, and each starts with the direction the one before it left. A speed of
    // 0.005 or 0.01 is too small to change the remembered direction; 0.03 does, and the direction
    // gets the opposite sign of the speed. Reordering the rows would change what they expect.
    const struct {
        float orbitSpeed, sweep;
    } rows[] = {{0.005f, 1.0f}, {0.03f, -1.0f}, {0.01f, -1.0f}, {-0.03f, 1.0f}, {60.0f, -1.0f}};
    state.mfSweepDirection = 1.0f;
    for (const auto& row : rows) {
        dravn->mOrbitSpeed = row.orbitSpeed;
        state.SmartFollowAdjustments(Vec4(0, 1, 0, 1), Camera(), shared, 1.0f / 30.0f);
        EXPECT_FLOAT_EQ(state.mfSweepDirection, row.sweep) << row.orbitSpeed;
    }
    // SweepDirectionNow uses the remembered direction only while the stick rests. With the stick
    // turning it returns minus the speed itself, so 0.5 gives -0.5 and not -1.
    dravn->mOrbitSpeed = 0.0f;
    EXPECT_EQ(state.SweepDirectionNow(shared), -1.0f) << "the stick at rest: the remembered way";
    dravn->mOrbitSpeed = 0.5f;
    EXPECT_EQ(state.SweepDirectionNow(shared), -0.5f);
}

TEST_F(PlayerDravnTest, ABlockedRayCapsTheOrbitSpeedAtOneThirtyApproachedWhileTheStickTurns)
{
    MakeCameras();
    PlayerDravn* dravn = MakePlayer("hero", Vec4(0, 0, 0, 1));
    dravn->InitFromPersistance(0);
    GameCameraSharedVariables& shared = Camera().mShared;
    CameraOrbitMode& state = Camera().mSmartFollowState;
    // At sensitivity 1.0 nothing is taken off the default, so the limit that an unblocked camera
    // goes back to is the full 200.
    dravn->mMaxOrbitSpeedDef = 200.0f;
    dravn->mCameraSensitivityPad = 1.0f;   // the orbit limit is 200
    shared.mfDistance = 5.0f;
    // A camera closer than the 5.0 passed in counts like a blocked ray, and the cap is then 130.
    // While the stick turns, the limit moves toward 130 from either side by 35 * 0.1 = 3.5 a step:
    // 200 becomes 196.5 and 126 becomes 129.5. With the stick at rest it jumps straight there.
    const struct {
        bool blocked;
        float distance, orbitSpeed, before, after;
    } rows[] = {
        {false, 5.0f, 0.0f, 200.0f, 200.0f},   // clear: the limit
        {true, 5.0f, 0.0f, 200.0f, 130.0f},    // blocked, stick at rest: at once
        {true, 5.0f, 40.0f, 200.0f, 196.5f},   // blocked, stick turning: 35 per second
        {false, 4.0f, 40.0f, 126.0f, 129.5f},  // pulled in: capped, eased up toward it
        {false, 4.0f, 0.0f, 150.0f, 130.0f},
    };
    for (const auto& row : rows) {
        for (bool& b : state.mBlocked)
            b = false;
        // One blocked ray out of the set is enough to bring the cap in. The whole array is cleared
        // first in each row so that a ray from the previous row does not count.
        state.mBlocked[5] = row.blocked;
        shared.mfDistance = row.distance;
        dravn->mOrbitSpeed = row.orbitSpeed;
        dravn->mMaxOrbitSpeed = row.before;
        state.ApplySpeedReduction(5.0f, 0.1f, shared);
        EXPECT_FLOAT_EQ(dravn->mMaxOrbitSpeed, row.after) << row.blocked << " " << row.distance << " " << row.orbitSpeed;
    }
}

// ---------------------------------------------------------------------------
// Sticks, teleports and pushes.

TEST_F(PlayerDravnTest, TheSticksTurnIntoWorldDirectionsThroughTheCamera)
{
    MakeCameras();
    PlayerDravn* dravn = MakePlayer();
    Camera().SetEye(Vec4(0, 1, 0, 1));
    Camera().SetTarget(Vec4(10, 1, 0, 1));   // looking along +x
    float flat[4] = {}, world[4] = {}, local[4] = {};
    // Pushing the stick up is y = -1, and it maps to the way the camera looks, here +x. Stick
    // right maps to +z. A sign slip in either axis would show as a swapped pair in the rows.
    const struct {
        float x, y, fx, fz;
    } rows[] = {{0, -1, 1, 0}, {1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}};
    for (const auto& row : rows) {
        EXPECT_FLOAT_EQ(dravn->ComputeStickDirections(row.x, row.y, flat, world, local, false), 1.0f);
        EXPECT_NEAR(flat[0], row.fx, 1e-5f) << row.x << " " << row.y;
        EXPECT_NEAR(flat[2], row.fz, 1e-5f) << row.x << " " << row.y;
        EXPECT_NEAR(world[0], row.fx, 1e-5f);
        EXPECT_NEAR(world[2], row.fz, 1e-5f);
    }
    // The deflection is about 0.00007 and counts as no input: the magnitude returned is 0, and the
    // flat and world directions are zeroed, since normalising so short a vector would only magnify
    // noise. The local output still carries the raw stick values.
    EXPECT_EQ(dravn->ComputeStickDirections(0.00005f, 0.00005f, flat, world, local, false), 0.0f);
    EXPECT_EQ(flat[0], 0.0f);
    EXPECT_EQ(world[2], 0.0f);
    EXPECT_EQ(local[0], 0.00005f);
    EXPECT_EQ(local[2], 0.00005f);

    // Straight down with up along -z: forward runs along the camera's up on the ground.
    Camera().SetEye(Vec4(0, 10, 0, 1));
    Camera().SetTarget(Vec4(0, 0, 0, 1));
    Camera().mUp = Vec4(0, 0, -1);
    // Looking straight down, the view direction has no part along the ground, so it cannot give a
    // forward. The camera's up along -z takes its place, and stick forward comes out as -z.
    dravn->ComputeStickDirections(0, -1, flat, world, local, false);
    EXPECT_NEAR(flat[0], 0.0f, 1e-5f);
    EXPECT_NEAR(flat[1], 0.0f, 1e-5f);
    EXPECT_NEAR(flat[2], -1.0f, 1e-5f);
}

TEST_F(PlayerDravnTest, HeldButtonsOverrideTheAxesAndTheMouseCurveIsMirrored)
{
    MakeCameras();
    PlayerDravn* dravn = MakePlayer();
    dravn->SetPlayerIndex(0);
    gHeld = {"MOVE_LEFT", "MOVE_RIGHT"};
    // The stick is pushed slightly left while both keys are held. The result of 1.0 shows that
    // held keys replace the stick value and are not added to it.
    gStick[0] = -0.3f;
    dravn->UpdateMoveInput();
    EXPECT_EQ(dravn->mMoveInputLocal[0], 1.0f) << "right wins";
    gHeld = {"MOVE_BACK", "MOVE_FORWARD"};
    dravn->UpdateMoveInput();
    EXPECT_EQ(dravn->mMoveInputLocal[2], -1.0f) << "forward wins";

    // With keyboard and mouse the camera takes the mouse, and a held key of
    // the action camera's digital pitch or orbit wins over it.
    gMouse = true;
    // The mouse reports 50 across and 5 down with a look scale of 1. Through the look curve these
    // become 1.25 and 0.25. A held key replaces only its own axis, so the pitch key leaves 1.25 in
    // place and the orbit key leaves 0.25.
    GetPlayerInputHooks().mouseMotion = [](float& x, float& y) { x = 50.0f, y = 5.0f; };
    GetPlayerInputHooks().mouseLookScale = [] { return 1.0f; };
    const struct {
        std::vector<std::string> held;
        float x, y;
    } camera[] = {{{}, 1.25f, 0.25f}, {{"PCTL_CAMERA_PITCH_FORWARD"}, 1.25f, -1.0f}, {{"PCTL_CAMERA_ORBIT_LEFT"}, -1.0f, 0.25f}};
    for (const auto& row : camera) {
        gHeld = row.held;
        dravn->UpdateCameraInput();
        EXPECT_EQ(dravn->mCameraInputLocal[0], row.x) << row.held.size();
        EXPECT_EQ(dravn->mCameraInputLocal[2], row.y) << row.held.size();
    }

    // The curve is a staircase in the size of the motion, with the sign put back afterwards. Each
    // step includes its lower edge: 29.9 still gives 0.75 and 30 gives 1.25, while 399 gives 1.75
    // and 400 gives the top value of 2.0, which larger motions keep.
    const struct {
        float m, v;
    } curve[] = {{0, 0}, {5, 0.25f}, {10, 0.75f}, {-10, -0.75f}, {29.9f, 0.75f}, {30, 1.25f}, {-100, -1.5f},
                 {250, 1.75f}, {-399, -1.75f}, {400, 2.0f}, {-1000, -2.0f}};
    for (const auto& row : curve)
        EXPECT_EQ(MouseLookCurve(row.m), row.v) << row.m;
    EXPECT_FLOAT_EQ(StickResponse(0.05f, 0.1f), 0.0f);
    EXPECT_FLOAT_EQ(StickResponse(-1.0f, 0.2f), -1.0f);
    // The second argument is a dead zone d that fades out toward full deflection. The results fit
    // |x| - d * (1 - |x|), held at 0 from below: 0.5 - 0.1 * 0.5 = 0.45, and full deflection stays
    // at 1 for any d.
    EXPECT_FLOAT_EQ(StickResponse(0.5f, 0.1f), 0.45f);
}

TEST_F(PlayerDravnTest, TeleportsStepThroughThePointsAndParentThePlayer)
{
    SpawnerManager spawners;
    gpSpawnerManager = &spawners;
    PlayerDravn* dravn = MakePlayer();
    std::vector<RenID> points;
    for (int i = 0; i < 3; ++i) {
        const RenID point = WorldTest::WorldFixture::MakeAt(("point" + std::to_string(i)).c_str(),
                                                            Vec4(float(i) * 10.0f, 0, 4, 1));
        SpawnerComp* spawner = spawners.CreateTeleportSpawner(point, nullptr);
        ASSERT_NE(spawner, nullptr);
        // The points are added in the order they are made, and that order gives the indices:
        // point0 at x 0, point1 at x 10, point2 at x 20.
        gpPlayerManager->AddTeleportPoint(spawner);
        points.push_back(point);
    }
    // The first step forward lands on index 0 and not on 1, so a player that has never teleported
    // does not miss the first point. Stepping back from 0 wraps round to the last one, index 2.
    dravn->StepSpawnPoint(1);   // "TeleportNext" before any teleport
    EXPECT_EQ(dravn->mSpawnPointIndex, 0);
    EXPECT_EQ(RenGetPosition(dravn->Owner())->x, 0.0f);
    EXPECT_EQ(gEngineSettleFrames, 3);
    dravn->StepSpawnPoint(-1);  // "TeleportPrev" from 0 of three
    EXPECT_EQ(dravn->mSpawnPointIndex, 2);
    EXPECT_EQ(RenGetPosition(dravn->Owner())->x, 20.0f);
    EXPECT_EQ(RenGetPosition(dravn->Owner())->z, 4.0f);
    // The players are destroyed and the global pointer is cleared while the local spawner manager
    // is still alive, so neither is left pointing at a spawner that is gone.
    gpPlayerManager->DestroyAll();
    gpSpawnerManager = nullptr;
}

TEST_F(PlayerDravnTest, APushMovesOthersAwayUnlessTheirDampingIsZero)
{
    PlayerDravn* dravn = MakePlayer("hero", Vec4(0, 0, 0, 1));
    const RenID other = MakeCharacter("other", Vec4(2, 0, 0, 1));
    PhysicsComp* own = gpPhysicsManager->GetOrCreatePhysicsComp(dravn->Owner());
    PhysicsComp* touched = gpPhysicsManager->GetOrCreatePhysicsComp(other);
    ASSERT_TRUE(own && touched);
    // Both sides need a character body, built from the entity's matrix, since velocities are set
    // on it and read back from it.
    own->CreateCharacter(RenGetRecord(dravn->Owner())->location->matrix);
    touched->CreateCharacter(RenGetRecord(other)->location->matrix);
    own->SetVelocity(Vec4(3, 0, 0), 1.0f);
    touched->SetPushedMaxSpeed(10.0f);
    touched->pushedDamping = 0.0f;
    dravn->PushTouchedRen(other);
    EXPECT_EQ(touched->GetVelocity().x, 0.0f) << "a damping of 0 is never pushed";
    touched->pushedDamping = 0.5f;
    dravn->PushTouchedRen(other);
    // The pusher's speed is read back from its own body and not assumed to be 3, so the
    // expectation is the damping of 0.5 times what the push itself could see. The maximum of 10 is
    // high enough not to cut that result.
    Vec4 direction;
    float speed = 0.0f;
    own->GetVelocityDirectionAndSpeed(direction, speed);
    EXPECT_NEAR(touched->GetVelocity().x, 0.5f * speed, 1e-4f);
}

// ---------------------------------------------------------------------------
// Movement helpers.

TEST_F(PlayerDravnTest, TheSpeedCurveKeepsTheBandsAndRisesPastTwoForALargerMaximum)
{
    StickSpeedCurve curve;
    // Both inner edges belong to the lower band: 0.08 still gives 0 and 0.9 still gives 0.9.
    // Beyond 0.9 the default curve goes to its maximum of 1.0, and magnitudes above 1 gain
    // nothing.
    const struct {
        float m, speed;
    } rows[] = {{0.0f, 0.0f}, {0.08f, 0.0f}, {0.081f, 0.081f}, {0.5f, 0.5f}, {0.9f, 0.9f}, {0.95f, 1.0f}, {1.5f, 1.0f}};
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(PlayerDravn::EvaluateStickSpeed(curve, row.m), row.speed) << row.m;
    curve.mMaxSpeed = 3.0f;
    // With a maximum of 3 the speed jumps to 2.0 just past 0.9 and then rises evenly to 3.0 at
    // full deflection. Half-way, at 0.95, it is 2 + 0.5 * (3 - 2) = 2.5.
    EXPECT_NEAR(PlayerDravn::EvaluateStickSpeed(curve, 0.9000001f), 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(PlayerDravn::EvaluateStickSpeed(curve, 0.95f), 2.5f);
    EXPECT_FLOAT_EQ(PlayerDravn::EvaluateStickSpeed(curve, 1.0f), 3.0f);
}

TEST_F(PlayerDravnTest, ALockedOnPlayerDoesNotWalkIntoANearTarget)
{
    MakeCameras();
    PlayerDravn* dravn = MakePlayer("hero", Vec4(0, 0, 0, 1));
    dravn->InitFromPersistance(0);
    // The target stands 1 away, inside the minimum distance of 2 set below, so the locked-on stop
    // applies from the start.
    const RenID target = MakeCharacter("target", Vec4(0, 0, 1, 1));
    RenAttribSetFloat(dravn->Owner(), NameCrc("Orsek_Targeting_Locked_MinDistToTarget"), 2.0f);
    dravn->SetAimTargetRen(target);
    dravn->SetMobilityControlStrafe(1);
    dravn->mMoveMagnitude = 0.5f;
    dravn->mMoveInputFlat[0] = 0.0f, dravn->mMoveInputFlat[2] = 1.0f;   // toward the target
    EXPECT_EQ(dravn->GetDesiredSpeed(), 0.0f);
    // Only movement toward the target is stopped. Moving away keeps the stick's 0.5, otherwise a
    // player that got too close could never back out.
    dravn->mMoveInputFlat[2] = -1.0f;   // away
    EXPECT_EQ(dravn->GetDesiredSpeed(), 0.5f);
    dravn->SetMobilityControlStrafe(0);
    dravn->mMoveInputFlat[2] = 1.0f;
    EXPECT_EQ(dravn->GetDesiredSpeed(), 0.5f) << "not locked on";
    // The locomotion's resource reads the same.
    Vec4 facing;
    FindPlayerMovementInput(dravn->Owner())->GetDesiredFacingDir(facing);
    // The facing direction comes from the same flat move input, which points along +z at this
    // moment.
    EXPECT_NEAR(facing.z, 1.0f, 1e-6f);
}

TEST_F(PlayerDravnTest, DashesStartOnceAndTheAimedAttackFliesFreeBeyondItsRange)
{
    PlayerDravn* dravn = MakePlayer("hero", Vec4(0, 5, 0, 1));
    const RenID id = dravn->Owner();
    RenAttribSetFloat(id, NameCrc("Orsek_MoveDash_Timer"), 0.5f);
    RenAttribSetFloat(id, NameCrc("Orsek_MoveDash_Distance"), 4.0f);
    // The dash covers its distance in its time, so the velocity is 4 / 0.5 = 8 along the dash
    // direction, which is set before the start.
    dravn->mDashDirection = Vec4(1, 0, 0);
    dravn->BeginMoveDash();
    EXPECT_FLOAT_EQ(dravn->mMoveVelocity.x, 8.0f);
    EXPECT_TRUE(dravn->mStateFlags[PlayerDravn::kMoveDashActive]);
    dravn->mDashDirection = Vec4(0, 0, 1);
    // The direction has been changed to +z, yet neither axis of the velocity moves. The active
    // flag makes a second start a no-op, so a dash cannot be redirected or restarted while it
    // runs.
    dravn->BeginMoveDash();
    EXPECT_FLOAT_EQ(dravn->mMoveVelocity.x, 8.0f) << "the second start does nothing";
    EXPECT_EQ(dravn->mMoveVelocity.z, 0.0f);

    RenAttribSetFloat(id, NameCrc("Orsek_AimedAirGlaiveAtk_Timer"), 0.5f);
    RenAttribSetFloat(id, NameCrc("Orsek_AimedAirGlaiveAtk_MaxRange"), 10.0f);
    RenAttribSetFloat(id, NameCrc("Orsek_AimedAirGlaiveAtk_Dumbfire_Downward_Angle"), 90.0f);
    // At 50 away the target is outside the maximum range of 10, so the attack does not home in on
    // it. The velocity is then the full range over the full time, 10 / 0.5 = 20, and goes straight
    // down.
    const RenID far = MakeCharacter("far", Vec4(0, 5, 50, 1));
    dravn->SetAimTargetRen(far);
    dravn->AimedAirGlaiveAttack();
    ASSERT_TRUE(dravn->mStateFlags[PlayerDravn::kAirDashActive]);
    // Free form: 90 degrees about x turns +z straight down; full range at full time.
    EXPECT_NEAR(dravn->mDashDirection.y, -1.0f, 1e-4f);
    EXPECT_NEAR(dravn->mMoveVelocity.y, -20.0f, 1e-3f);
    EXPECT_NEAR(dravn->mDashTimer.Duration(), 0.5f, 1e-6f);
}

// The player with the game's own registrations and an actor that names no
// tuning: every dash covers the distance of its start-up value in its time.
class PlayerTuningTest : public PlayerDravnTest {
protected:
    void RegisterMoreTypes() override
    {
        // The hooks object is needed only for the registration call and is destroyed when this
        // function returns. The registered types stay behind for the tests.
        std::unique_ptr<GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
        hooks->RegisterGameDefTypes();
    }
};

TEST_F(PlayerTuningTest, DashesWithoutTagsCoverTheirStartUpDistances)
{
    // The speed follows from the row: 12 / 0.3 = 40 for the move dash, 6 / 0.15 = 40 for the
    // relative one and 12 / 0.25 = 48 in the air. Checking velocity times duration against the
    // distance catches a wrong value in either.
    const struct {
        const char* dash;
        bool relative, air;
        float distance, time;
    } rows[] = {{"move dash", false, false, 12.0f, 0.3f}, {"relative dash", true, false, 6.0f, 0.15f},
                {"air dash", false, true, 12.0f, 0.25f}};
    for (const auto& row : rows) {
        PlayerDravn* dravn = MakePlayer(row.dash, Vec4(0, 5, 0, 1));
        // BeginMoveDash serves two of the rows, and kDashRelative alone decides which distance and
        // time it takes.
        dravn->mStateFlags[PlayerDravn::kDashRelative] = row.relative;
        dravn->mDashDirection = Vec4(0, 0, 1);
        if (row.air)
            dravn->BeginAirDash();
        else
            dravn->BeginMoveDash();
        EXPECT_NEAR(dravn->mDashTimer.Duration(), row.time, 1e-6f) << row.dash;
        EXPECT_NEAR(dravn->mMoveVelocity.z * dravn->mDashTimer.Duration(), row.distance, 1e-4f) << row.dash;
        EXPECT_EQ(dravn->mMoveVelocity.x, 0.0f) << row.dash;
    }
}

TEST_F(PlayerDravnTest, MassCurvesAndTheFallWatch)
{
    PlayerDravn* dravn = MakePlayer("hero", Vec4(0, 20, 0, 1));
    const RenID id = dravn->Owner();
    // Every key of both curves starts at -1, which marks it as unused. Only the keys given real
    // values below may then end up in a curve.
    for (const char* name : {"Push", "GripThrow"})
        for (int k = 0; k < 5; ++k) {
            RenAttribSetFloat(id, NameCrc(("Orsek_MassScale_" + std::string(name) + "_" + std::to_string(k) + "_X").c_str()), -1.0f);
            RenAttribSetFloat(id, NameCrc(("Orsek_MassScale_" + std::string(name) + "_" + std::to_string(k) + "_Y").c_str()), -1.0f);
        }
    RenAttribSetFloat(id, NameCrc("Orsek_MassScale_Push_2_X"), 100.0f);
    RenAttribSetFloat(id, NameCrc("Orsek_MassScale_Push_2_Y"), 0.5f);
    RenAttribSetFloat(id, NameCrc("Orsek_MassScale_Push_0_X"), 0.0f);
    RenAttribSetFloat(id, NameCrc("Orsek_MassScale_Push_0_Y"), 1.0f);
    RenAttribSetFloat(id, NameCrc("Orsek_MassScale_Push_1_X"), 50.0f);   // its y is below 0: dropped
    dravn->BuildMassScaleCurves();
    EXPECT_EQ(dravn->mPushMassScale.count, 2);
    // Keys 0 and 2 remain, (0, 1.0) and (100, 0.5), and the dropped key between them leaves no
    // gap. A mass of 50 lies half-way, so the scale is 0.75.
    EXPECT_FLOAT_EQ(dravn->GetPushMassScale(50.0f), 0.75f);
    EXPECT_EQ(dravn->mGripThrowMassScale.count, 0);
    EXPECT_EQ(dravn->GetGripThrowMassScale(id, 50.0f), 1.0f) << "no keys, no own scale";

    // The fall watch: on the ground it re-anchors; airborne past the watch
    // time a height change beyond the limit kills, upward too.
    RenAttribSetFloat(id, 0x79CD3E21u, 1.0f);
    // These two attributes are addressed by their hashes. In this test the first acts as the watch
    // time of 1.0 and the second as the height limit of 5.0.
    RenAttribSetFloat(id, 0xFD5FBAE3u, 5.0f);
    ASSERT_NE(dravn->mGameComp, nullptr);
    dravn->mGameComp->SetHealth(100.0f);
    // On the ground each update moves the anchor to the player's position, here height 20. Later
    // heights are measured from that anchor.
    dravn->UpdateFallWatch();
    EXPECT_EQ(dravn->mFallStartPos.y, 20.0f);
    SetOut(id, kOut_Airborne, true);
    // The player is lifted to 27, which is 7 from the anchor and beyond the limit. The update
    // right after it still does nothing, because both conditions have to hold and no time has
    // passed yet.
    RenRecordSetPosition(RenGetRecord(id), Vec4(0, 27, 0, 1));
    dravn->UpdateFallWatch();
    EXPECT_GT(dravn->mGameComp->GetHealth(), 0.0f) << "within the watch time";
    gEngineGameTime += 1.5f;
    dravn->UpdateFallWatch();
    EXPECT_EQ(dravn->mFallStartPos.y, 20.0f) << "not re-anchored while airborne";
    EXPECT_LE(dravn->mGameComp->GetHealth(), 0.0f) << "7 up beyond the limit of 5 kills";
}

TEST_F(PlayerDravnTest, APlatformThatDoesNotTurnGivesNoPlatformVelocity)
{
    PlayerDravn* dravn = MakePlayer("hero", Vec4(3, 1, 0, 1));
    const RenID platform = WorldTest::WorldFixture::MakeAt("platform", Vec4(0, 0, 0, 1));
    ASSERT_NE(gpPhysicsManager->GetOrCreatePhysicsComp(platform), nullptr);
    // The velocity starts at 9, a value the update would not produce here. That separates "left
    // alone" while the player is not supported from "computed as zero" once it is.
    dravn->mPlatformVelocity = Vec4(9, 9, 9);
    dravn->mContactRens[1] = platform;
    dravn->UpdatePlatformVelocity();
    EXPECT_EQ(dravn->mPlatformVelocity.x, 9.0f) << "not standing: the platform is not asked";
    dravn->mStateFlags[PlayerDravn::kSupported] = true;
    dravn->UpdatePlatformVelocity();
    EXPECT_EQ(dravn->mPlatformVelocity.x, 0.0f);
    EXPECT_EQ(dravn->mPlatformVelocity.y, 0.0f);
    EXPECT_EQ(dravn->mPlatformVelocity.z, 0.0f);
}

// ---------------------------------------------------------------------------
// Shared aim helpers.

TEST_F(PlayerDravnTest, BonesOfSkinnedCharactersAndTheSpineCharactersAreAimedAt)
{
    PlayerTest::SkinnedRenRig skinned;
    const RenID ren = skinned.Make("skinned", Vec4(2, 0, 3, 1), 90.0f);
    ASSERT_NE(AnimationManager::GetChoreManager(ren), nullptr);
    const VintraMath::Mat44& w = RenGetRecord(ren)->location->matrix;
    // The expected bone positions are worked out by hand from the entity's matrix, as a row vector
    // times the matrix with the translation in row 3. The entity is turned by 90 degrees and
    // moved, so a helper that returned model-space positions would fail.
    const auto world = [&w](float x, float y, float z) {
        return Vec4(x * w.m[0][0] + y * w.m[1][0] + z * w.m[2][0] + w.m[3][0],
                    x * w.m[0][1] + y * w.m[1][1] + z * w.m[2][1] + w.m[3][1],
                    x * w.m[0][2] + y * w.m[1][2] + z * w.m[2][2] + w.m[3][2], 1.0f);
    };
    const struct {
        const char* bone;
        float x, y, z;
    } bones[] = {{"Spine[0]", 0, 1, 0}, {"rHand[0]", -0.6f, 1.4f, 0}, {"lIndex[2]", 0.7f, 1.4f, 0}};
    for (const auto& row : bones) {
        Vec4 out;
        float radius = 0.0f;
        ASSERT_TRUE(GetBoneWorldPosition(out, ren, NameCrc(row.bone), &radius)) << row.bone;
        const Vec4 expected = world(row.x, row.y, row.z);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], expected[i], 1e-4f) << row.bone << " " << i;
        EXPECT_EQ(radius, 0.2f);
        VintraMath::Mat44 m;
        // The radius pointer may be null. The matrix keeps its translation in row 3, which is why
        // m[3][1] is compared with the height.
        ASSERT_TRUE(GetBoneWorldMatrix(m, ren, NameCrc(row.bone), nullptr));
        EXPECT_NEAR(m.m[3][1], expected.y, 1e-4f);
    }
    EXPECT_EQ(GetRightHandBoneCrc(), NameCrc("rHand[0]"));
    Vec4 out;
    float radius = 0.0f;
    EXPECT_FALSE(GetBoneWorldPosition(out, ren, NameCrc("Tail[9]"), &radius)) << "an unknown bone";
    // A failed lookup still fills the output with the entity's own position and a radius of 100,
    // so a caller that ignores the result aims at the entity and not at a stale point.
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(radius, 100.0f);
    EXPECT_TRUE(GetBoneWorldPosition(out, ren, 0, &radius)) << "no bone asked for";
    VintraMath::Mat44 untouched;
    untouched.m[3][0] = 42.0f;
    // The matrix version behaves differently on failure: the matrix keeps what the caller had in
    // it and the radius becomes 1. A caller has to check the result before using the matrix.
    EXPECT_FALSE(GetBoneWorldMatrix(untouched, ren, NameCrc("Tail[9]"), &radius));
    EXPECT_EQ(untouched.m[3][0], 42.0f);
    EXPECT_EQ(radius, 1.0f);

    // A character (it has a player component) is aimed at at its spine.
    EXPECT_EQ(GetAimPoint(out, ren, 0), 100.0f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f) << "not a character yet: its position";
    // Adding the player component is all that changes between the two aim calls. The aim height
    // then goes from 0, the entity's position, to 1, the height of its spine bone.
    gpPlayerManager->CreatePlayerComp(ren);
    EXPECT_TRUE(IsCharacterRen(ren));
    EXPECT_EQ(GetAimPoint(out, ren, 0), 100.0f) << "the radius of its target point";
    EXPECT_NEAR(out.y, 1.0f, 1e-4f);

    // Aim angles from the neck of a source facing +z.
    AimRequest request;
    request.sourceRen = skinned.Make("source", Vec4(0, 0, 0, 1));
    request.sourceBone = NameCrc("Neck[2]");
    // The mark is 1.7 high, level with the neck, so a pitch of 0 shows that the angles start at
    // the bone. Measured from the entity's feet the pitch would not be 0.
    request.targetRen = WorldTest::WorldFixture::MakeAt("mark", Vec4(0, 1.7f, 4, 1));
    float yaw = 1.0f, pitch = 1.0f;
    ComputeAimAngles(yaw, pitch, request);
    EXPECT_NEAR(yaw, 0.0f, 1e-5f);
    EXPECT_NEAR(pitch, 0.0f, 1e-5f) << "the mark is at the neck's height";
    request.targetRen = WorldTest::WorldFixture::MakeAt("right", Vec4(-4, 1.7f, 0, 1));
    ComputeAimAngles(yaw, pitch, request);
    // Only the size of the yaw is checked, a quarter turn; its sign is left open here.
    EXPECT_NEAR(std::fabs(yaw), kPi / 2, 1e-5f);
}

TEST_F(PlayerDravnTest, AimPointsAnglesAndTheStrafeCircle)
{
    const RenID bare = WorldTest::WorldFixture::MakeAt("bare", Vec4(1, 2, 3, 1));
    Vec4 out;
    EXPECT_EQ(GetRenTargetPoint(out, bare), 100.0f);
    EXPECT_EQ(out.y, 2.0f);
    {
        // A display that shows no model: its position, and the radius of a thing of unknown size.
        Morvek::DisplayManager displays;
        Morvek::DisplayComp display(displays, bare, 0);
        // The display lives only inside this block, and the record holds a plain pointer to it.
        // The pointer is set back to null before the block ends, so later calls do not reach a
        // destroyed display.
        RenGetRecord(bare)->display = &display;
        // The output is filled with nines first, so the position found afterwards must have been
        // written by this call and cannot be left over from the one before.
        out = Vec4(9, 9, 9, 1);
        EXPECT_EQ(GetRenTargetPoint(out, bare), 100.0f);
        EXPECT_EQ(out.x, 1.0f);
        EXPECT_EQ(out.y, 2.0f);
        EXPECT_EQ(out.z, 3.0f);
        RenGetRecord(bare)->display = nullptr;
    }
    float radius = 0.0f;
    EXPECT_FALSE(GetBoneWorldPosition(out, bare, NameCrc("Spine[0]"), &radius)) << "no such bone";
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_TRUE(GetBoneWorldPosition(out, bare, 0, &radius));
    // Entity 0 has no position to fall back on. The call fails with a radius of 1, unlike an
    // unknown bone on an existing entity, where the radius is 100.
    EXPECT_FALSE(GetBoneWorldPosition(out, 0, 0, &radius));
    EXPECT_EQ(radius, 1.0f);

    // The angle runs from the first vector to the second about the up axis: +z to +x is a positive
    // quarter turn, and swapping the arguments flips the sign.
    EXPECT_NEAR(SignedAngleAboutUp(Vec4(0, 0, 1), Vec4(1, 0, 0)), kPi / 2, 1e-5f);
    EXPECT_NEAR(SignedAngleAboutUp(Vec4(1, 0, 0), Vec4(0, 0, 1)), -kPi / 2, 1e-5f);

    AimRequest request;
    request.sourceRen = WorldTest::WorldFixture::MakeAt("source", Vec4(0, 0, 0, 1));
    request.targetRen = WorldTest::WorldFixture::MakeAt("ahead", Vec4(0, 0, 5, 1));
    float yaw = 1.0f, pitch = 1.0f;
    ComputeAimAngles(yaw, pitch, request);
    EXPECT_NEAR(yaw, 0.0f, 1e-6f);
    EXPECT_NEAR(pitch, 0.0f, 1e-6f);
    // The offset raises the aimed point to (0, 5, 5). Seen from the origin it is as high as it is
    // far, so the angle is 45 degrees.
    request.offset = Vec4(0, 5, 0);
    ComputeAimAngles(yaw, pitch, request);
    EXPECT_NEAR(pitch, -kPi / 4, 1e-5f) << "a target above pitches negative";

    Vec4 d(3, 0, 4);
    // The vector is both the input direction and the resulting velocity. With 0 as the third
    // argument the result is straight: (3, 0, 4) has length 5, so a speed of 2 gives 2 * 3 / 5 =
    // 1.2 and 2 * 4 / 5 = 1.6.
    GetCircleStrafeVelocity(d, 2.0f, 0.0f, 1.0f);
    EXPECT_NEAR(d.x, 1.2f, 1e-5f);
    EXPECT_NEAR(d.z, 1.6f, 1e-5f);
    d = Vec4(1, 0, 0);
    GetCircleStrafeVelocity(d, 1000.0f, 0.001f, 1.0f);
    EXPECT_FALSE(std::isnan(d.x)) << "a step past the circle's diameter still gives a velocity";
}

} // namespace

// What a held character does on top of its hold, over the behaviour glue's
// stand-in: volleys at the gripper, the clutch of a hit part or a wound,
// convulsions while charged, the choke with and without its chore, and the
// gripper's slam; and the translate reaction of a carried character.
#include "game/reactions/tests/ReactionGripFixture.h"
#include "game/reactions/tests/ReactionTestDraws.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/MoveSetSignals.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

namespace ReactionGripTests {

namespace activity {

using Morvek::ReactionVurorGripHold;
using Morvek::ReactionVurorGripTranslate;
constexpr auto kEnter = ReactionExecutionState::Enter;
constexpr auto kUpdate = ReactionExecutionState::Update;
constexpr auto kExit = ReactionExecutionState::Exit;
// The tests set a string under this id on the held character to let the volley countdown run;
// without it the countdown stands still.
constexpr uint32_t kRangedAttack = 0x5D5A4B57u;

void RegisterRangedTag()
{
    using namespace Def;
    // Both tables are static, so the address given to the registration stays good after this
    // function returns.
    static AttribTagSpec specs[] = {
        {kRangedAttack, nullptr, DT_STRING, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagGroup group{NameCrc("GripActivityTest"), "GripActivityTest", "Grip activities", 0, {0, 0, 0, 0},
                                specs, 0, nullptr, nullptr, nullptr};
    RegisterAttribTagGroup(&group);  // again for every test: the fixture forgets the tags
}

// Adds the AI, attachment and attachee managers to the gripped pair. They are made after the base
// fixture has its world and characters and deleted before that world goes, so their lifetime lies
// inside it. The helpers below read the hold's progress straight from the slots of mState, so the
// slot numbers here must move together with those in the reaction.
class ReactionGripActivityTest : public ReactionGripFixture {
protected:
    void SetUp() override
    {
        ReactionGripFixture::SetUp();
        RegisterRangedTag();
        Morvek::gpAIManager = new Morvek::AIManager;
        Morvek::gpAttachmentManager = new Morvek::AttachmentManager;
        Morvek::gpAttacheeManager = new Morvek::AttacheeManager;
    }
    void TearDown() override
    {
        // The components go first, while the manager that made them still stands and the global
        // still points to it.
        Morvek::gpAIManager->DestroyAll();
        delete Morvek::gpAIManager;
        Morvek::gpAIManager = nullptr;
        delete Morvek::gpAttachmentManager;
        Morvek::gpAttachmentManager = nullptr;
        delete Morvek::gpAttacheeManager;
        Morvek::gpAttacheeManager = nullptr;
        ReactionGripFixture::TearDown();
    }
    // Enters the hold and checks that it really started: mInts[7] is 2 after a start and stays 0
    // while the start still waits for the frame's limit. A failed ASSERT leaves only this helper,
    // so the calling test goes on after it.
    void Hold()
    {
        ASSERT_TRUE(Run(ReactionVurorGripHold, kEnter));
        ASSERT_EQ(mState.mInts[7], 2);
    }
    // One word of bits shared by several activities: the volley uses bits 6 to 9, and the arms'
    // reaches use bits 14 and 15.
    int32_t Flags() const { return mState.mInts[6]; }
    bool Update() { return Run(ReactionVurorGripHold, kUpdate); }
    // The stages of a volley in the order they are passed: aiming, shoot, second shot, recovering.
    // Their values are 64, 128, 256 and 512, so the mask below is 960 and a zero under it means
    // that no volley runs.
    static constexpr int32_t kAiming = 1 << 6, kShoot = 1 << 7, kSecondShot = 1 << 8, kRecovering = 1 << 9;
    static constexpr int32_t kFireBits = kAiming | kShoot | kSecondShot | kRecovering;
};

// Follows one volley from stage to stage by its flag bits. An update is a frame of 0.1 s, so frame
// counts times 0.1 are compared with the durations, with a tolerance of one frame plus a little
// for rounding.
TEST_F(ReactionGripActivityTest, AVolleyAimsRecoilsShootsRecoversAndRestartsTheHold)
{
    Morvek::RenAttribSetString(mHeld, kRangedAttack, "pistol");
    Hold();
    // Read before the first update, because the updates count this value down.
    const float countdown = mState.mVectors[7].x;
    EXPECT_GE(countdown, 0.3f);
    EXPECT_LT(countdown, 4.0f);
    int frames = 0;
    // The bound of 60 frames is 6 s, more than the longest countdown of 4 s, so a volley that does
    // not come fails at the ASSERT below and does not hang the test. A countdown of 0.35, for
    // example, ends in the fourth frame: 0.4 is within 0.1001 of it.
    while (!(Flags() & kAiming) && frames < 60)
        Update(), ++frames;
    ASSERT_TRUE(Flags() & kAiming);
    EXPECT_NEAR(frames * 0.1f, countdown, 0.1001f);
    EXPECT_TRUE(Running("VurorGripHoldFiringWeapon_Plenk"));
    float aim[3];
    ASSERT_TRUE(Params("ReachWithRightArm_Plenk").GetVector(0, aim));
    // The held character stands at z 0 and the gripper at z 5, so z is the coordinate that shows
    // whether the arm points at the gripper.
    EXPECT_FLOAT_EQ(aim[2], Morvek::GripAimPoint(mGripper).z);

    frames = 0;
    while ((Flags() & kAiming) && frames < 60)
        Update(), ++frames;
    EXPECT_NEAR(frames * 0.1f, 1.4f, 0.1001f) << "1.4 s of aiming";
    ASSERT_TRUE(Flags() & kShoot);
    // The end of aiming only sets the flag. The kick on the hand comes with the next update, so
    // the count must still be zero here.
    EXPECT_EQ(Starts("AddVurorToBodyPart_Plenk"), 0);
    Update();  // the recoil
    EXPECT_TRUE(Flags() & kSecondShot);
    EXPECT_EQ(Starts("AddVurorToBodyPart_Plenk"), 1);
    uint32_t part = 0;
    EXPECT_TRUE(Params("AddVurorToBodyPart_Plenk").GetParamB(0, part));
    EXPECT_EQ(part, NameCrc("rHand[0]"));
    // Taken after the recoil and before the shot, so that the difference below counts the shot's
    // own restart alone.
    const int holds = Starts("VurorGripHold_Plenk");
    Update();  // the shot: the hold again, the neck kicked
    EXPECT_TRUE(Flags() & kRecovering);
    EXPECT_EQ(Starts("VurorGripHold_Plenk"), holds + 1);
    float f7 = 0;
    EXPECT_TRUE(Params("VurorGripHold_Plenk").GetParamA(7, f7));
    EXPECT_FLOAT_EQ(f7, 0.0025f);
    // The same behaviour was started a second time, and its parameters now name the neck where
    // they named the hand one frame earlier.
    EXPECT_TRUE(Params("AddVurorToBodyPart_Plenk").GetParamB(0, part));
    EXPECT_EQ(part, NameCrc("neck[2]"));
    frames = 0;
    while ((Flags() & kRecovering) && frames < 60)
        Update(), ++frames;
    EXPECT_NEAR(frames * 0.1f, 2.5f, 0.1001f) << "2.5 s of recovery";
    // Recovery must clear the whole mask; a stage bit left behind would make the next volley look
    // as if it were already under way.
    EXPECT_EQ(Flags() & kFireBits, 0);
}

// Two conditions hold the countdown still: no ranged attack string on the character, and an
// electric charge. Both halves run 50 updates, which is 5 s and so longer than the longest
// countdown of 4 s; a countdown that ran would have reached its volley.
TEST_F(ReactionGripActivityTest, WithoutTheRangedAttackOrWhileElectrocutedTheCountdownDoesNotRun)
{
    Hold();
    const float countdown = mState.mVectors[7].x;
    for (int i = 0; i < 50; ++i)
        Update();
    EXPECT_EQ(Flags() & kFireBits, 0);
    EXPECT_FLOAT_EQ(mState.mVectors[7].x, countdown);

    Morvek::RenAttribSetString(mHeld, kRangedAttack, "pistol");
    Signal(mHeld, Morvek::kIn_ElectricCharged, true);
    Update();
    // Read after one update under the charge, so that the comparison covers only frames in which
    // the charge was already known.
    const float frozen = mState.mVectors[7].x;
    for (int i = 0; i < 50; ++i)
        Update();
    EXPECT_FLOAT_EQ(mState.mVectors[7].x, frozen);
    EXPECT_EQ(Flags() & kFireBits, 0);
}

// The hurt part is handed over through the AI component's bodyHit, and the clutch names that part
// in its parameters. The side flags depend on the part: upper arm, shoulder and lower arm bring
// one, while hips, neck and the hand itself bring none.
TEST_F(ReactionGripActivityTest, AHitPartIsClutchedWithItsSideOnlyOnceTheSlamTimerIsBelowZero)
{
    Morvek::AIComp* ai = Morvek::gpAIManager->GetOrCreateAIComp(mHeld);
    const struct {
        const char* part;
        bool right, left;  // Bool_1, Bool_2 set false
    } cases[] = {
        {"rUpperArm[0]", true, false}, {"rShoulder[0]", true, false}, {"lLowerArm[0]", false, true},
        {"Hips[0]", false, false},     {"Neck[1]", false, false},     {"rHand[0]", false, false},
    };
    Hold();
    ai->bodyHit.part = NameCrc("rUpperArm[0]");
    Update();
    EXPECT_FALSE(Running("ReachForBodyPart_Plenk")) << "the slam timer starts at 0, not below";
    // Set by hand, since no slam runs here to count the timer down. It stays below zero for all
    // the cases that follow.
    mGrip->slamTimer = -0.01f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        ai->bodyHit.part = NameCrc(c.part);
        Update();
        ASSERT_TRUE(Running("ReachForBodyPart_Plenk"));
        uint32_t part = 0;
        EXPECT_TRUE(Params("ReachForBodyPart_Plenk").GetParamB(0, part));
        EXPECT_EQ(part, NameCrc(c.part));
        bool flag = true;
        // The return value tells whether the parameter is present, and that is what is compared:
        // "rUpperArm[0]" must have parameter 1 and lack 2, "lLowerArm[0]" the other way round.
        EXPECT_EQ(Params("ReachForBodyPart_Plenk").GetFlagParam(1, flag), c.right);
        EXPECT_EQ(Params("ReachForBodyPart_Plenk").GetFlagParam(2, flag), c.left);
        // Zero means that no part is hurt. Ending the clutch inside the loop makes each case begin
        // a new one and not carry on the last.
        ai->bodyHit.part = 0;
        Update();
        EXPECT_FALSE(Running("ReachForBodyPart_Plenk"));
        // mBools[1] marks a restart of the hold that is still to be made; a later update makes it
        // and clears the mark.
        EXPECT_TRUE(mState.mBools[1]) << "the hold restarts after the clutch";
    }
}

// A slam is started anew in each frame its signal stays up, so that it can follow the stick, while
// the hold behaviour is stopped a single time for it.
TEST_F(ReactionGripActivityTest, ASlamFollowsTheStickWhileItsSignalStaysAndPausesTheHold)
{
    Hold();
    // The slam's vector is this direction times 70: 0.6 gives 42 and 0.8 gives 56.
    mGrip->RecordInputDirection(Vec4(0.6f, 0, 0.8f));
    Signal(mHeld, Morvek::kIn_DoGripSlam, true);
    for (int i = 0; i < 3; ++i)
        Update();
    EXPECT_EQ(Starts("VurorGripSlam_Plenk"), 3);
    float v[3], f = 0;
    ASSERT_TRUE(Params("VurorGripSlam_Plenk").GetVector(0, v));
    EXPECT_FLOAT_EQ(v[0], 42.0f);
    EXPECT_FLOAT_EQ(v[2], 56.0f);
    EXPECT_TRUE(Params("VurorGripSlam_Plenk").GetParamA(0, f));
    EXPECT_FLOAT_EQ(f, 0.15f);
    // Three updates have passed and the timer still shows its full 0.6 s, so the signal sets it
    // again in each frame and it runs down only once the signal is gone.
    EXPECT_FLOAT_EQ(mGrip->slamTimer, 0.6f);
    Signal(mHeld, Morvek::kIn_DoGripSlam, false);
    // Counted after the signal has gone, so the one stop expected below falls in the frames where
    // the slam timer runs out.
    const int stops = Stops("VurorGripHold_Plenk");
    // Eight frames are 0.8 s, enough to bring the 0.6 s of the timer to zero or below.
    for (int i = 0; i < 8; ++i)
        Update();
    EXPECT_LE(mGrip->slamTimer, 0.0f);
    EXPECT_EQ(Stops("VurorGripHold_Plenk"), stops + 1) << "the hold is stopped once per slam";
}

// A wound does not wait for the slam timer as a hit part does: the timer is still at its starting
// value here, and the clutch begins in the first update. It also ends differently, for no restart
// of the hold is left pending.
TEST_F(ReactionGripActivityTest, AnImpaledCharacterLetsGoAndClutchesItsWoundUntilTheSignalGoes)
{
    Hold();
    Signal(mHeld, Morvek::kIn_Impaled, true);
    Update();
    uint32_t part = 0;
    ASSERT_TRUE(Params("ReachForBodyPart_Plenk").GetParamB(0, part));
    EXPECT_EQ(part, NameCrc("spine[3]"));
    Signal(mHeld, Morvek::kIn_Impaled, false);
    Update();
    EXPECT_FALSE(Running("ReachForBodyPart_Plenk"));
    EXPECT_FALSE(mState.mBools[1]) << "the wound's end restarts nothing";
}

// The character's set has no chore for the charge, so the charge falls back to the convulsing
// behaviour. That one is started once and kept running, however many updates the signal lasts.
TEST_F(ReactionGripActivityTest, WithoutItsChoreAChargeConvulsesTowardAboveTheNeck)
{
    Hold();
    Signal(mHeld, Morvek::kIn_ElectricCharged, true);
    for (int i = 0; i < 3; ++i)
        Update();
    EXPECT_EQ(Starts("Electrocute_Plenk"), 1);
    EXPECT_EQ(Starts("Active_Pose"), 0);
    float v[3];
    ASSERT_TRUE(Params("Electrocute_Plenk").GetVector(0, v));
    // The fixture puts "neck[2]" at height 1.6, so the 3.6 here is two above it.
    EXPECT_FLOAT_EQ(v[1], 3.6f);
    Signal(mHeld, Morvek::kIn_ElectricCharged, false);
    Update();
    EXPECT_FALSE(Running("Electrocute_Plenk"));
    EXPECT_TRUE(mState.mBools[1]);
}

// The hands hold things in two ways here, and the choke treats them differently. The crate is a
// limb partner of the left hand and is dropped for good; the pistol hangs on an attach point and
// is only taken out of the world until the choke or the hold ends.
TEST_F(ReactionGripActivityTest, AChokeWithoutItsChoreDropsWhatTheHandsHoldReachesForTheNeckAndEndsTheReaching)
{
    const Morvek::RenID pistol = mWorld.Entity("pistol", Vec4(0, 0, 0));
    Morvek::AttachmentComp* attachments = Morvek::gpAttachmentManager->GetOrCreateComp(mHeld);
    // The point must exist before anything can be attached to it by name.
    attachments->AddAttachPoint(NameCrc("rHand"), 0, nullptr, nullptr, true);
    ASSERT_TRUE(attachments->AttachToPointByName(NameCrc("rHand"), pistol));
    const Morvek::RenID crate = mWorld.Entity("crate", Vec4(0, 0, 0));
    mHeldComp->limbPartners[Morvek::AnimationComp::kLeftHand] = crate;
    Hold();
    Signal(mHeld, Morvek::kIn_VurorGripChoke, true);
    Update();
    EXPECT_EQ(mHeldComp->limbPartners[Morvek::AnimationComp::kLeftHand], 0u);
    uint32_t part = 0;
    ASSERT_TRUE(Params("ReachForBodyPart_Plenk").GetParamB(0, part));
    EXPECT_EQ(part, NameCrc("Neck[0]"));
    EXPECT_FALSE(mState.mBools[0]) << "no more reaching for grab points";
    EXPECT_FALSE(Morvek::RenGetRecord(pistol)->flags & Morvek::kRenFlagInWorld) << "the weapon is out of the world";

    // The gripper stops choking: the choke ends, the weapon comes back, the hold restarts.
    Signal(mHeld, Morvek::kIn_VurorGripChoke, false);
    Update();
    EXPECT_FALSE(Running("ReachForBodyPart_Plenk"));
    EXPECT_TRUE(Morvek::RenGetRecord(pistol)->flags & Morvek::kRenFlagInWorld);
    EXPECT_TRUE(mState.mBools[1]);
    // The permission to reach for grab points does not come back with the end of the choke, though
    // the weapon and the hold do.
    EXPECT_FALSE(mState.mBools[0]);

    // Choked again and the hold ends: the exit puts the weapon back and clears the signal.
    Signal(mHeld, Morvek::kIn_VurorGripChoke, true);
    // The pistol has to be out of the world again before the exit runs, otherwise the check after
    // the exit would pass without the exit doing anything.
    Update();
    ASSERT_FALSE(Morvek::RenGetRecord(pistol)->flags & Morvek::kRenFlagInWorld);
    Run(ReactionVurorGripHold, kExit);
    EXPECT_TRUE(Morvek::RenGetRecord(pistol)->flags & Morvek::kRenFlagInWorld);
    EXPECT_FALSE(Events(mHeld)->TestState(Morvek::kIn_VurorGripChoke));
}

// The exit is the last chance to bring back what the choke took away, so it must do that even when
// the character has no body, and a weapon destroyed in the meantime must not keep it from
// restoring the others.
TEST_F(ReactionGripActivityTest, TheExitPutsTheWeaponsBackEvenWithoutABodyAndAGoneWeaponIsLeftAlone)
{
    const Morvek::RenID pistol = mWorld.Entity("pistol", Vec4(0, 0, 0));
    const Morvek::RenID knife = mWorld.Entity("knife", Vec4(0, 0, 0));
    Morvek::AttachmentComp* attachments = Morvek::gpAttachmentManager->GetOrCreateComp(mHeld);
    attachments->AddAttachPoint(NameCrc("rHand"), 0, nullptr, nullptr, true);
    attachments->AddAttachPoint(NameCrc("lHand"), 0, nullptr, nullptr, true);
    ASSERT_TRUE(attachments->AttachToPointByName(NameCrc("rHand"), pistol));
    ASSERT_TRUE(attachments->AttachToPointByName(NameCrc("lHand"), knife));
    Hold();
    Signal(mHeld, Morvek::kIn_VurorGripChoke, true);
    Update();
    Morvek::RenDestroy(knife);  // destroyed while out of the world
    mHeldComp->behaviorCharacter = nullptr;
    Run(ReactionVurorGripHold, kExit);
    mHeldComp->behaviorCharacter = Body();
    EXPECT_TRUE(Morvek::RenGetRecord(pistol)->flags & Morvek::kRenFlagInWorld);
    EXPECT_FALSE(Events(mHeld)->TestState(Morvek::kIn_VurorGripChoke));
    // The start of the hold opens this window once, and the exit must close it even on the path
    // without a body.
    EXPECT_EQ(Events(mHeld)->WindowCount(Morvek::kWindow_GlaiveNotAllowed), 0);
}

// The counterpart of the two tests without chores: the charge holds a pose in place of the
// convulsions, and the choke runs beside the hold and leaves the arms their reaching.
TEST_F(ReactionGripActivityTest, WithTheChoresTheChargeHoldsAPoseAndTheChokeChokesInTheHold)
{
    // Chores go into the set before the character that plays them is made.
    AddChore("CHORE_ELECTROCUTE_AIR", {{"Shake", -1.0f}});
    AddChore("CHORE_CHOKE_ARMS", {{"Choke", -1.0f}});
    Morvek::AnimationComp* comp = Character("choked", Vec4(3, 1, 0));
    // The new body borrows the parts made for the fixture's first character, so the bones the
    // reactions look up by name are found on it too.
    for (auto const& [bone, part] : mPart)
        BehaviorSklMgr::Of(comp->behaviorCharacter)->AddPart(NameCrc(bone.c_str()), part);
    // From here on the fixture's helpers mean the new character. The component, its owner, the
    // grip slot and the social component have to change together, since Run uses mHeld, Body()
    // uses mHeldComp, and the grip knows its prisoner by the slot.
    mHeldComp = comp;
    mHeld = comp->owner;
    mGrip->slots[mSlot].ren = mHeld;
    Morvek::gpSocialManager->CreateSocialComp(mHeld, 0, 0, nullptr);
    Morvek::gpSocialManager->GetSocialComp(mHeld)->SetLastAttacker(mGripper, 0);
    Hold();
    Signal(mHeld, Morvek::kIn_ElectricCharged, true);
    for (int i = 0; i < 3; ++i)
        Update();
    EXPECT_EQ(Starts("Active_Pose"), 1);
    EXPECT_EQ(Starts("Electrocute_Plenk"), 0);
    int32_t i3 = 0;
    EXPECT_TRUE(Params("Active_Pose").GetParamC(3, i3));
    EXPECT_EQ(i3, 10);
    Signal(mHeld, Morvek::kIn_ElectricCharged, false);
    Update();
    EXPECT_FALSE(Running("Active_Pose"));
    // This update makes the pending restart before the starts are counted, so the next restart
    // counted belongs to the choke alone.
    Update();  // the hold restarts after the charge

    const int holds = Starts("VurorGripHold_Plenk");
    Signal(mHeld, Morvek::kIn_VurorGripChoke, true);
    Update();
    EXPECT_TRUE(Running("VurorGripChoking"));
    EXPECT_EQ(Starts("VurorGripHold_Plenk"), holds + 1);
    EXPECT_TRUE(mState.mBools[0]) << "with the chore the arms may still reach";
    Signal(mHeld, Morvek::kIn_VurorGripChoke, false);
    Update();
    EXPECT_FALSE(Running("VurorGripChoking"));
}

// --- translate --------------------------------------------------------------------------------

class ReactionGripTranslateTest : public ReactionGripActivityTest {
protected:
    // One frame of the translate reaction. The Update of the base class still runs the hold, so
    // the translate tests use this one.
    bool Step() { return Run(ReactionVurorGripTranslate, kUpdate); }
    void Translate()
    {
        // The slot must say that the grip is moving the character before the translate is entered;
        // the fixture leaves it at kHolding.
        Slot().state = Morvek::VurorGripParams::kMoving;
        ASSERT_TRUE(Run(ReactionVurorGripTranslate, kEnter));
    }
};

// The enter starts no behaviour; the first update does, and the repeat follows from its timer.
TEST_F(ReactionGripTranslateTest, TheTranslateStartsOnTheFirstUpdateAndEveryTwoSeconds)
{
    Translate();
    EXPECT_EQ(Starts("VurorGripTranslate_Plenk"), 0);
    SetTarget(1, 5, 2);
    ASSERT_TRUE(Step());
    EXPECT_EQ(Starts("VurorGripTranslate_Plenk"), 1);
    // The parameter is a pointer to the target and not a copy of its values, so it is read through
    // here; index 1 is the height of 5 set above.
    float* live = nullptr;
    ASSERT_TRUE(Params("VurorGripTranslate_Plenk").GetPointer(0, live));
    EXPECT_FLOAT_EQ(live[1], 5.0f);
    // The step that made the start counts toward the 2 s: step 1 starts, steps 2 to 19 do not, and
    // step 20 brings the time to 20 * 0.1 = 2 s.
    for (int i = 0; i < 18; ++i)
        Step();
    EXPECT_EQ(Starts("VurorGripTranslate_Plenk"), 1);
    Step();  // 2 s after the start
    EXPECT_EQ(Starts("VurorGripTranslate_Plenk"), 2);
}

// The load is 1 plus 0.95 for each object: 1.0, 1.95 and 2.9 for none, one and two. The translate
// keeps it in mFloats[1], the hold in mFloats[7].
TEST_F(ReactionGripTranslateTest, CarriedObjectsSetTheLoad)
{
    Translate();
    const struct {
        int objects;
        float load;
    } cases[] = {{0, 1.0f}, {1, 1.95f}, {2, 2.9f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objects);
        // Entries 2 and 3 lie behind those of the two hands, so the hands stay free. With one
        // object, entry 2 gets a crate and entry 3 is cleared; two objects are two separate
        // crates.
        for (int i = 0; i < 2; ++i)
            mHeldComp->limbPartners[2 + i] = i < c.objects ? mWorld.Entity("crate", Vec4(0, 0, 0)) : 0;
        Step();
        EXPECT_FLOAT_EQ(mState.mFloats[1], c.load);
    }
}

// The search callback captures nothing, so its count lives outside the test and must be set back
// to zero before it is used.
int gLedgeSearches = 0;

TEST_F(ReactionGripTranslateTest, AFreeHandSearchesForALedgeAtMostEveryTwentiethOfASecond)
{
    Morvek::GetAnimationCompServices().findEdges = [](Vec4 const&, float, Morvek::AnimationCompServices::Edge*, int) {
        ++gLedgeSearches;
        // Finding no ledge keeps the hands free, so they go on searching for the whole test.
        return 0;
    };
    gLedgeSearches = 0;
    // At the usual 0.1 s a frame is longer than the interval and the limit could not show. With
    // 0.01 s, 100 steps are 1 s, which allows 20 searches for each of the two hands.
    gEngineFrameTime = 0.01f;
    Translate();
    for (int i = 0; i < 100; ++i)
        Step();
    EXPECT_LE(gLedgeSearches, 2 * 20);
    EXPECT_GE(gLedgeSearches, 2 * 12);  // the timer counts down to below zero: a search every 7th frame
    // A hand that holds on to a ledge does not search.
    gLedgeSearches = 0;
    mHeldComp->grabConstraints[Morvek::AnimationComp::kLeftHand] = new MorvekPhysicsConstraint_Base;
    for (int i = 0; i < 100; ++i)
        Step();
    // Only the right hand is still free, so the upper limit is that of a single hand.
    EXPECT_LE(gLedgeSearches, 20);
}

// The arms' stiffness is set on a change of state, not per frame: the three steps with a hanging
// hand give one start for each arm.
TEST_F(ReactionGripTranslateTest, AHangingHandLimpsTheArmsOnceAndFreeHandsWithAReachStiffenThem)
{
    Translate();
    Step();
    // The right hand holds on to a ledge point it cannot drop.
    mHeldComp->grabConstraints[Morvek::AnimationComp::kRightHand] = new MorvekPhysicsConstraint_Base;
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(Starts("SetLeftArmStiffness_Plenk"), 1);
    EXPECT_EQ(Starts("SetRightArmStiffness_Plenk"), 1);
    float f = 0;
    EXPECT_TRUE(Params("SetLeftArmStiffness_Plenk").GetParamA(0, f));
    EXPECT_FLOAT_EQ(f, 0.1f);
    EXPECT_FLOAT_EQ(mState.mFloats[2], 1.8f);
    mHeldComp->ReleaseRightHandGrab();
    // Set by hand to stand for a running reach; together with the two free hands it brings the
    // stiffness back from 0.1 to 1.
    mState.mBools[6] = true;  // a reach runs
    Step();
    EXPECT_EQ(Starts("SetLeftArmStiffness_Plenk"), 2);
    EXPECT_TRUE(Params("SetLeftArmStiffness_Plenk").GetParamA(0, f));
    EXPECT_FLOAT_EQ(f, 1.0f);
    EXPECT_FLOAT_EQ(mState.mFloats[2], 1.1f);
}

// The charge takes one step to end and the restart comes in the step after it. The whole test
// lasts seven steps, 0.7 s, so the extra start cannot come from the two second repeat.
TEST_F(ReactionGripTranslateTest, AChargeStopsTheTranslateOnceAndTheTranslateRestartsWhenItEnds)
{
    Translate();
    Step();
    Signal(mHeld, Morvek::kIn_ElectricCharged, true);
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_EQ(Starts("Electrocute_Plenk"), 1);
    const int translates = Starts("VurorGripTranslate_Plenk");
    Signal(mHeld, Morvek::kIn_ElectricCharged, false);
    Step();
    EXPECT_FALSE(Running("Electrocute_Plenk"));
    Step();
    EXPECT_EQ(Starts("VurorGripTranslate_Plenk"), translates + 1);
}

// The stop is counted over the whole test, so it must equal the number of the slam: 1 after the
// first pass, 2 after the second.
TEST_F(ReactionGripTranslateTest, ASlamStopsTheGripBehaviourOncePerSlam)
{
    Translate();
    Step();
    mGrip->RecordInputDirection(Vec4(1, 0, 0));
    for (int slam = 1; slam <= 2; ++slam) {
        SCOPED_TRACE(slam);
        Signal(mHeld, Morvek::kIn_DoGripSlam, true);
        Step();
        Signal(mHeld, Morvek::kIn_DoGripSlam, false);
        // The signal is down for eight steps, 0.8 s, so the first slam has run out before the
        // second is raised and the two are not taken for one.
        for (int i = 0; i < 8; ++i)
            Step();
        EXPECT_EQ(Stops("VurorGrip_Plenk"), slam);
        float v[3];
        ASSERT_TRUE(Params("VurorGripSlam_Plenk").GetVector(0, v));
        // A full stick along x, 1 times the slam's factor of 70.
        EXPECT_FLOAT_EQ(v[0], 70.0f);
    }
}

// Two steps with the hurt part give one start of the reach, and two steps after it give one
// restart of the translate. Five steps in all are 0.5 s, well short of the repeat at 2 s.
TEST_F(ReactionGripTranslateTest, AHurtPartIsReachedForAndTheTranslateRestartsAfterIt)
{
    Morvek::AIComp* ai = Morvek::gpAIManager->GetOrCreateAIComp(mHeld);
    Translate();
    Step();
    ai->bodyHit.part = NameCrc("lUpperArm[0]");
    Step();
    Step();
    EXPECT_EQ(Starts("ReachForBodyPart_Plenk"), 1);
    const int translates = Starts("VurorGripTranslate_Plenk");
    ai->bodyHit.part = 0;
    Step();
    Step();
    EXPECT_FALSE(Running("ReachForBodyPart_Plenk"));
    EXPECT_EQ(Starts("VurorGripTranslate_Plenk"), translates + 1);
}

// The update reports the end, first for a slot that no longer holds the character and then for a
// gripper without its grip component. The exit must still stop what runs on the body with no grip
// to ask.
TEST_F(ReactionGripTranslateTest, WithoutTheGripOrTheSlotTheTranslateEnds)
{
    Translate();
    ASSERT_TRUE(Step());
    Slot().Invalidate();
    EXPECT_FALSE(Step());
    DestroyGripper();
    EXPECT_FALSE(Step());
    Run(ReactionVurorGripTranslate, kExit);
    EXPECT_TRUE(BehaviorGlueFake::Get().running[Body()].empty());
}

} // namespace activity

} // namespace ReactionGripTests

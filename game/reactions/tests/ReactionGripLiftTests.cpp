// The lift and choke reactions of a gripped character over the behaviour
// glue's stand-in: what each starts, when, with which entries, and how each
// ends when the grip goes.
#include "game/reactions/tests/ReactionGripFixture.h"
#include "game/reactions/tests/ReactionTestDraws.h"

#include "game/locomotion/MoveSetSignals.h"

#include <cmath>

namespace ReactionGripTests {

namespace lift {

using Morvek::ReactionVurorGripChoke;
using Morvek::ReactionVurorGripLift;
constexpr auto kEnter = ReactionExecutionState::Enter;
constexpr auto kUpdate = ReactionExecutionState::Update;
constexpr auto kExit = ReactionExecutionState::Exit;

class ReactionGripLiftTest : public ReactionGripFixture {
protected:
    // A start picks one of the two variants, so counts that must not depend on the draw add both
    // names.
    int LiftStarts() const { return Starts("VurorGripLift_Plenk") + Starts("VurorGripLiftWindMill_Plenk"); }
};

TEST_F(ReactionGripLiftTest, TheLiftStartsOnItsFirstLiftedFrameAndThenAtItsInterval)
{
    // The frames of each case are summed at 0.1 s. With an interval of 2 s, 25 frames cover 2.5 s:
    // one start on the first frame, one about 20 frames later, and a third would need roughly 4 s.
    // Rounding in the summed time can shift the second start by a frame without changing the
    // count.
    const struct {
        float interval;
        int frames;
        int starts;  // frame time 0.1
    } cases[] = {
        {2.0f, 25, 2},   // the first lifted frame, then once 2 s on
        {0.0f, 5, 5},    // every frame
        {-1.0f, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        // The fake's start list and the reaction's scratch record both outlive a case, so both are
        // emptied or the earlier counts and timer would leak into the next one.
        BehaviorGlueFake::Get().starts.clear();
        mState.Reset(0.0f);
        const Morvek::ReactionDefData def = FloatDef({{"BehaviorRefreshInterval", c.interval}});
        ASSERT_TRUE(Run(ReactionVurorGripLift, kEnter, &def));
        EXPECT_EQ(LiftStarts(), 0) << "the start step starts nothing";
        for (int i = 0; i < c.frames; ++i)
            ASSERT_TRUE(Run(ReactionVurorGripLift, kUpdate, &def));
        EXPECT_EQ(LiftStarts(), c.starts);
    }
}

TEST_F(ReactionGripLiftTest, TheLiftFollowsTheGripTargetAndCarriesAPositiveLiftFloatOnly)
{
    SetTarget(1, 4, 2);
    Slot().linkOffset[1] = 0.5f;
    // Only a lift above zero is handed over. For 0 and -1 the float must be left unset, which
    // GetParamA reports by answering false, rather than passed on as a number.
    for (float lift : {3.0f, 0.0f, -1.0f}) {
        SCOPED_TRACE(lift);
        mState.Reset(0.0f);
        BehaviorGlueFake::Get().running.clear();
        Slot().lift[2] = lift;
        Run(ReactionVurorGripLift, kEnter);
        Run(ReactionVurorGripLift, kUpdate);
        // The variant is drawn at random, so the test asks which one runs. The running list was
        // cleared above, so a variant left from the previous pass cannot be picked by mistake.
        const char* name = Running("VurorGripLift_Plenk") ? "VurorGripLift_Plenk" : "VurorGripLiftWindMill_Plenk";
        const BehaviorData::ParameterOverrideData& p = Params(name);
        float value = -7.0f;
        EXPECT_EQ(p.GetParamA(0, value), lift > 0.0f);
        if (lift > 0.0f) {
            EXPECT_FLOAT_EQ(value, lift);
        }
        float* live = nullptr;
        ASSERT_TRUE(p.GetPointer(0, live));
        // The behaviour is given the address of the vector in the scratch record, not a copy. That
        // is why later target moves need no restart, and why the behaviour must not outlive the
        // record.
        EXPECT_EQ(live, &mState.mVectors[0].x);
        EXPECT_FLOAT_EQ(live[1], 4.5f);  // target plus offset
        SetTarget(1, 6, 2);              // the grip moves: the live target follows without a restart
        Run(ReactionVurorGripLift, kUpdate);
        EXPECT_FLOAT_EQ(live[1], 6.5f);
        // Puts the target back to height 4, because the next pass again expects 4 + 0.5 = 4.5
        // before the move.
        SetTarget(1, 4, 2);
    }
}

TEST_F(ReactionGripLiftTest, TheWindmillComesUpAboutOneStartInThree)
{
    // The fixed seed makes the draws repeatable. One in three of 600 is 200, and the limits of 150
    // and 250 lie more than four standard deviations (about 11.5 each) away, so they test the odds
    // and not an exact sequence.
    VintraMath::SetRandomSeed(12345);
    // With a zero interval each update is a start, so 600 updates give exactly 600 draws.
    const Morvek::ReactionDefData def = FloatDef({{"BehaviorRefreshInterval", 0.0f}});
    Run(ReactionVurorGripLift, kEnter, &def);
    for (int i = 0; i < 600; ++i)
        Run(ReactionVurorGripLift, kUpdate, &def);
    const int windmills = Starts("VurorGripLiftWindMill_Plenk");
    EXPECT_EQ(windmills + Starts("VurorGripLift_Plenk"), 600);
    EXPECT_GT(windmills, 150);
    EXPECT_LT(windmills, 250);
}

TEST_F(ReactionGripLiftTest, AChargeConvulsesOnceAndTheLiftRestartsWhenItEnds)
{
    Run(ReactionVurorGripLift, kEnter);
    Run(ReactionVurorGripLift, kUpdate);
    ASSERT_EQ(LiftStarts(), 1);
    Signal(mHeld, Morvek::kIn_ElectricCharged, true);
    // The charge stays on for all three updates, yet the convulsion is started once and kept, not
    // restarted per frame.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Run(ReactionVurorGripLift, kUpdate));
    EXPECT_EQ(Starts("Electrocute_Plenk"), 1);
    float pull[3];
    ASSERT_TRUE(Params("Electrocute_Plenk").GetVector(0, pull));
    EXPECT_FLOAT_EQ(pull[1], 1.6f + 2.0f);  // two above "neck[2]"
    // Ending the charge takes two updates: the first only stops the convulsion, the second starts
    // the lift again.
    Signal(mHeld, Morvek::kIn_ElectricCharged, false);
    Run(ReactionVurorGripLift, kUpdate);
    EXPECT_EQ(Stops("Electrocute_Plenk"), 1);
    EXPECT_EQ(LiftStarts(), 1) << "the restart waits for the next frame";
    Run(ReactionVurorGripLift, kUpdate);
    EXPECT_EQ(LiftStarts(), 2);
    EXPECT_EQ(Starts("Electrocute_Plenk"), 1);
}

TEST_F(ReactionGripLiftTest, AChargeWithoutTheNeckEndsTheLift)
{
    Run(ReactionVurorGripLift, kEnter);
    // The part is removed after the enter state, so the lift itself begins normally. The
    // convulsion's pull point is measured from this part, and without it the update answers false
    // instead of pulling toward nothing.
    DropParts({"neck[2]"});
    Signal(mHeld, Morvek::kIn_ElectricCharged, true);
    EXPECT_FALSE(Run(ReactionVurorGripLift, kUpdate));
}

TEST_F(ReactionGripLiftTest, WithoutTheSlotNothingMoreHappensAndWithoutTheGripItEnds)
{
    Run(ReactionVurorGripLift, kEnter);
    // Only the slot is released and the grip component stays. The lift treats this as a pause and
    // keeps answering true; the loss of the grip further down is what ends it.
    Slot().Invalidate();  // no slot holds the character
    EXPECT_TRUE(Run(ReactionVurorGripLift, kUpdate));
    EXPECT_EQ(LiftStarts(), 0);
    // The new slot may have another index, so mSlot is taken again before Slot() is used, and the
    // holder fields are filled by hand.
    mSlot = mGrip->FindOrAllocateSlot(mHeld, true);
    Slot().ren = mHeld, Slot().state = Morvek::VurorGripParams::kHolding;
    Run(ReactionVurorGripLift, kUpdate);
    ASSERT_EQ(LiftStarts(), 1) << "the refresh waited for the slot";

    // Clears the earlier stops so that the count below covers just the update that finds the grip
    // gone.
    BehaviorGlueFake::Get().stops.clear();
    DestroyGripper();
    EXPECT_FALSE(Run(ReactionVurorGripLift, kUpdate));
    EXPECT_EQ(Stops("VurorGripLift_Plenk"), 1);
    Run(ReactionVurorGripLift, kExit);
    EXPECT_TRUE(BehaviorGlueFake::Get().running[Body()].empty());
}

TEST_F(ReactionGripLiftTest, ARefusedStartWaitsUntilTheLimitFreesOrTheBodyIsDriven)
{
    NextFrame();
    Morvek::ReactionCountBehaviorStart();  // another reaction took this frame's start
    // The reaction is called directly here because the test steps the frame itself. A refused
    // start is no failure: the enter state answers true and mInts[0] stays 0 until a start is
    // accepted, when it becomes 2.
    EXPECT_TRUE(Morvek::ReactionVurorGripLift(kEnter, mHeld, &mState, nullptr));
    EXPECT_EQ(mState.mInts[0], 0);
    ++gEngineFrameCount;  // the count of the last frame still answers no
    EXPECT_TRUE(Morvek::ReactionVurorGripLift(kUpdate, mHeld, &mState, nullptr));
    EXPECT_EQ(mState.mInts[0], 0);
    Run(ReactionVurorGripLift, kUpdate);
    EXPECT_EQ(mState.mInts[0], 2);
    // Waiting again, a body some other behaviour drives starts at once.
    mState.Reset(0.0f);
    NextFrame();
    Morvek::ReactionCountBehaviorStart();
    // The frame's start is spent just as before, but a body that is already driven is not held
    // back, so the enter state reaches 2 without waiting for an update.
    Drive(mHeldComp);
    EXPECT_TRUE(Morvek::ReactionVurorGripLift(kEnter, mHeld, &mState, nullptr));
    EXPECT_EQ(mState.mInts[0], 2);
    EXPECT_FALSE(OutBit(mHeld, Morvek::kOut_ReactionVurorGripLift_Finished));
}

TEST_F(ReactionGripLiftTest, WithoutAFreeBodyTheLiftRaisesTheFallback)
{
    // No free body is a different case from a spent start limit: the enter state answers false at
    // once and raises the signal on the held character, with no waiting.
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 0;
    EXPECT_FALSE(Run(ReactionVurorGripLift, kEnter));
    EXPECT_TRUE(Events(mHeld)->TestState(Morvek::kIn_NoAgentsLeft));
}

// --- choke ------------------------------------------------------------------------------------

class ReactionGripChokeTest : public ReactionGripFixture {};

TEST_F(ReactionGripChokeTest, TheHoldTurnsTheHeadTowardTheGripperHorizontally)
{
    // The direction runs from the spine part to the gripper with the height dropped, then is
    // scaled to length one. For (3, 7, 4) that leaves (3, 4) of length 5, hence 0.6 and 0.8. With
    // the gripper straight above, the length is zero and the direction is left unset instead of
    // dividing by it.
    const struct {
        Vec4 gripper;
        bool hasDirection;
        float x, z;
    } cases[] = {
        {Vec4(0, 0, 5), true, 0.0f, 1.0f},
        {Vec4(3, 7, 4), true, 0.6f, 0.8f},
        {Vec4(0, 9, 0), false, 0, 0},  // straight above "Spine[0]"
    };
    SetTarget(0, 3, 0);
    Slot().linkOffset[0] = 1.0f;
    ASSERT_TRUE(Run(ReactionVurorGripChoke, kEnter));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gripper.x);
        MoveRen(mGripper, c.gripper);
        BehaviorGlueFake::Get().running.clear();
        ASSERT_TRUE(Run(ReactionVurorGripChoke, kUpdate));
        const BehaviorData::ParameterOverrideData& hold = Params("VurorGripHold_Plenk");
        float v[3];
        ASSERT_TRUE(hold.GetVector(0, v));
        EXPECT_FLOAT_EQ(v[0], 1.0f);
        EXPECT_FLOAT_EQ(v[1], 3.0f);
        ASSERT_TRUE(hold.GetVector(3, v));
        EXPECT_FLOAT_EQ(v[1], 1.0f);  // "Spine[0]"
        EXPECT_EQ(hold.GetVector(1, v), c.hasDirection);
        if (c.hasDirection) {
            EXPECT_NEAR(v[0], c.x, 1e-5f);
            EXPECT_FLOAT_EQ(v[1], 0.0f);
            EXPECT_NEAR(v[2], c.z, 1e-5f);
        }
    }
}

TEST_F(ReactionGripChokeTest, BothHandsGoToTheThroatAlongTheWorldAxesEveryFrame)
{
    // Facing makes no difference: the offsets are along world x and z.
    if (Morvek::LocationComp* location = Morvek::RenGetMatrix(mHeld))
        location->SetRotationAxisAngle(Vec4(0, 1, 0), 75.0f);
    MovePart("Neck[0]", Vec4(2, 1.5f, -1));
    // The parameters the choke lists are read by nothing.
    const Morvek::ReactionDefData def = FloatDef({{"ReachAnticipationRange", 0.1f}, {"HeadVisablityConeAngle", 5.0f}});
    // The null pointer is cast because a braced list in a range-for needs one element type. Both
    // passes must give the same numbers.
    for (const Morvek::ReactionDefData* d : {static_cast<const Morvek::ReactionDefData*>(nullptr), &def}) {
        mState.Reset(0.0f);
        BehaviorGlueFake::Get().starts.clear();
        Run(ReactionVurorGripChoke, kEnter, d);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Run(ReactionVurorGripChoke, kUpdate, d));
        // The starts were cleared before the enter state, so three starts for three updates also
        // show that entering starts none of them.
        for (const char* b : {"VurorGripHold_Plenk", "ReachWithRightArm_Plenk", "ReachWithLeftArm_Plenk"})
            EXPECT_EQ(Starts(b), 3) << b;
        float r[3], l[3], strength = 0;
        ASSERT_TRUE(Params("ReachWithRightArm_Plenk").GetVector(0, r));
        ASSERT_TRUE(Params("ReachWithLeftArm_Plenk").GetVector(0, l));
        // The hands are 0.1 apart along world x. Were the offsets turned with the body by 75
        // degrees, this would shrink to about 0.026. Both also sit 0.1 past the neck's z: -1 + 0.1
        // = -0.9.
        EXPECT_NEAR(r[0] - l[0], 0.1f, 1e-5f);
        EXPECT_NEAR(r[2], -0.9f, 1e-5f);
        EXPECT_NEAR(l[2], -0.9f, 1e-5f);
        EXPECT_FLOAT_EQ(r[1], 1.5f);
        uint32_t part = 0;
        EXPECT_TRUE(Params("ReachWithLeftArm_Plenk").GetParamB(0, part));
        EXPECT_EQ(part, NameCrc("Neck[0]"));
        EXPECT_FALSE(Params("ReachWithRightArm_Plenk").GetParamB(0, part)) << "only the left names the neck";
        EXPECT_TRUE(Params("ReachWithRightArm_Plenk").GetParamA(0, strength));
        EXPECT_FLOAT_EQ(strength, 20.0f);
    }
}

TEST_F(ReactionGripChokeTest, AMissingPartSkipsOnlyWhatNeedsIt)
{
    Run(ReactionVurorGripChoke, kEnter);
    DropParts({"Neck[0]"});
    EXPECT_TRUE(Run(ReactionVurorGripChoke, kUpdate));
    EXPECT_EQ(Starts("VurorGripHold_Plenk"), 1);
    EXPECT_EQ(Starts("ReachWithRightArm_Plenk") + Starts("ReachWithLeftArm_Plenk"), 0);
    // The left hand reaches again after this call, so the neck is back: the new list of missing
    // parts replaces the earlier one. Now the hold is skipped, and its count stays at 1.
    DropParts({"Spine[0]"});
    EXPECT_TRUE(Run(ReactionVurorGripChoke, kUpdate));
    EXPECT_EQ(Starts("VurorGripHold_Plenk"), 1);
    EXPECT_EQ(Starts("ReachWithLeftArm_Plenk"), 1);
}

TEST_F(ReactionGripChokeTest, LosingTheSlotOrTheGripEndsTheChokeAndItsExitStopsItsBehaviours)
{
    Run(ReactionVurorGripChoke, kEnter);
    EXPECT_FALSE(OutBit(mHeld, Morvek::kOut_ReactionVurorGripHold_Finished));
    ASSERT_TRUE(Run(ReactionVurorGripChoke, kUpdate));
    Slot().Invalidate();  // no slot holds the character
    // Unlike the lift, which waits for a new slot, the choke ends as soon as no slot holds the
    // character.
    EXPECT_FALSE(Run(ReactionVurorGripChoke, kUpdate));
    Run(ReactionVurorGripChoke, kExit);
    for (const char* b : {"VurorGripHold_Plenk", "ReachWithRightArm_Plenk", "ReachWithLeftArm_Plenk"})
        EXPECT_FALSE(Running(b)) << b;
    DestroyGripper();
    EXPECT_FALSE(Run(ReactionVurorGripChoke, kUpdate));
}

} // namespace

} // namespace ReactionGripTests

// The balancing act on characters of a real physics world with a floor:
// which behaviours a lying, supported or unsupported body starts, the
// windmill's live target, the order in which stagger events are taken, the
// stagger timer, the fall that ends it and what the exit gives back.
#include "game/reactions/tests/ReactionChoreFixture.h"

#include "game/locomotion/MoveSetSignals.h"

#include <gtest/gtest.h>

namespace ReactionChoreTests {
namespace {

using Morvek::ReactionExecutionState;
using Morvek::RenID;

// Balancer builds a body in a chosen pose, Supported and Report imitate the signals and the
// animation events that the reaction listens to, and Run steps it. The tests then count starts,
// look at running behaviours and read the record mState, which is reset whenever another character
// takes over.
class ReactionBalancingActTest : public ReactionChoreFixture {
protected:
    void SetUp() override
    {
        ReactionChoreFixture::SetUp();
        // The top of the floor is at 0 and it reaches from -10 to 10 along x and z; the last test
        // relies on that edge.
        mFloor = mWorld.Box(mWorld.Entity("floor", Vec4()), Vec4(0, -0.5f, 0), Vec4(10, 0.5f, 10));
        mState.Reset(0.0f);
    }
    // A character standing at x (upright spine) or lying on its back there.
    Morvek::AnimationComp* Balancer(const char* name, float x, bool lying = false)
    {
        Morvek::AnimationComp* anim = Character(name, Vec4(x, 1.0f, 0));
        // The pose is read from the line between the two spine parts. Lying, it runs 0.4 along x
        // at a height of 0.3; standing, it runs 0.4 straight up from 1.0.
        if (lying) {
            AddPart(anim, "Spine[0]", Vec4(x, 0.3f, 0));
            AddPart(anim, "spine[3]", Vec4(x + 0.4f, 0.3f, 0));
        } else {
            AddPart(anim, "Spine[0]", Vec4(x, 1.0f, 0));
            AddPart(anim, "spine[3]", Vec4(x, 1.4f, 0));
        }
        Drive(anim);
        // Forgets the starts made while the character was set up, so that the counts show only
        // what the reaction starts. This empties the list for all characters, so counts for an
        // earlier one must be checked before the next is built.
        BehaviorGlueFake::Get().starts.clear();
        return anim;
    }
    bool Run(Morvek::AnimationComp* anim, ReactionExecutionState phase)
    {
        return Morvek::ReactionBalancingAct(phase, anim->owner, &mState, nullptr);
    }
    static int Starts(Morvek::AnimationComp* anim, const char* behavior)
    {
        // Counts starts, not running behaviours: one that was started and stopped again still
        // counts.
        return BehaviorGlueFake::CountOf(BehaviorGlueFake::Get().starts, anim->behaviorCharacter, NameCrc(behavior));
    }
    static void Supported(Morvek::AnimationComp* anim, bool on)
    {
        Events(anim->owner)->SetEvent(Morvek::kIn_Supported, on, Morvek::EventComp::kHeld);
    }
    // Sets the flag directly, as if the animation had sent the event. An event that is not taken
    // stays set for later updates.
    static void Report(Morvek::AnimationComp* anim, int code) { anim->animFeedback.received[code] = true; }

    MorvekPhysicsEntity_Havok* mFloor = nullptr;
    Morvek::ReactionStateData mState;
};

TEST_F(ReactionBalancingActTest, TheBodysPoseAndSupportChooseItsBehaviours)
{
    // Pose comes before support: the lying body has no support either, yet it only blocks with its
    // arms. Both upright bodies stagger, and support decides between the arms and the windmill.
    const struct {
        const char* what;
        bool lying, supported;
        int stagger, windmill, arms, block;
    } cases[] = {
        {"lying on its back", true, false, 0, 0, 0, 1},
        {"unsupported", false, false, 1, 1, 0, 0},
        {"supported", false, true, 1, 0, 1, 0},
    };
    float x = -6.0f;
    // The step is added before use, so the three bodies stand at -3, 0 and 3, all over the floor.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Morvek::AnimationComp* anim = Balancer(c.what, x += 3.0f, c.lying);
        Supported(anim, c.supported);
        // Raised beforehand so that the check below can see Enter clear it.
        Events(anim->owner)->SetEvent(Morvek::kIn_Challenge, true, Morvek::EventComp::kHeld);
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
        EXPECT_EQ(mState.mInts[0], 2);
        EXPECT_EQ(Starts(anim, "StaggerBalance6_BalancingAct"), c.stagger);
        EXPECT_EQ(Starts(anim, "LandingFallWindmill_BalancingAct"), c.windmill);
        EXPECT_EQ(Starts(anim, "BalanceArms_BalancingAct"), c.arms);
        EXPECT_EQ(Starts(anim, "BlockWithArms_BalancingAct"), c.block);
        EXPECT_FALSE(Events(anim->owner)->TestState(Morvek::kIn_Challenge));
        EXPECT_GT(Events(anim->owner)->WindowCount(Morvek::kWindow_GlaiveNotAllowed), 0);
        // This is the limit that the stagger timer starts with; the timer test below passes it at
        // 0.45.
        EXPECT_FLOAT_EQ(mState.mFloats[1], 0.4f);
    }
}

TEST_F(ReactionBalancingActTest, TheWindmillsLiveTargetLiesTwoBelowAndOneAheadAndFollowsTheCharacter)
{
    Morvek::AnimationComp* anim = Balancer("windmill", 0.0f);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
    const BehaviorGlueFake::Running* windmill =
        BehaviorGlueFake::FindRunning(anim->behaviorCharacter, NameCrc("LandingFallWindmill_BalancingAct"));
    ASSERT_NE(windmill, nullptr);
    float* live = nullptr;
    ASSERT_TRUE(windmill->params.GetPointer(0, live));
    // The behaviour gets the address of the vector in the record, and its three components are
    // read through that pointer as consecutive floats.
    ASSERT_EQ(live, &mState.mVectors[0].x);
    EXPECT_FLOAT_EQ(live[0], 0.0f);
    // From (0, 1, 0), two down and one ahead along +z gives (0, -1, 1).
    EXPECT_FLOAT_EQ(live[1], -1.0f);  // standing at 1, facing +z
    EXPECT_FLOAT_EQ(live[2], 1.0f);

    // Moving the character alone must not move the target. Only after event 11 does the update
    // write it again, in that same update: (2, 1, 3) gives (2, -1, 4).
    mWorld.Place(anim->owner, Vec4(2, 1, 3));
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_FLOAT_EQ(live[0], 0.0f);  // not live until the windmill's stagger
    Report(anim, 11);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_TRUE(mState.mBools[2]);
    EXPECT_FLOAT_EQ(live[0], 2.0f);
    EXPECT_FLOAT_EQ(live[1], -1.0f);
    EXPECT_FLOAT_EQ(live[2], 4.0f);
}

TEST_F(ReactionBalancingActTest, AFallingStaggerIsTakenFirstAndAfterTheFallTheOtherEventsAreIgnored)
{
    Morvek::AnimationComp* anim = Balancer("faller", 0.0f);
    Supported(anim, true);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
    // Enter has already started the arms for this supported body, so that start is dropped before
    // the updates are counted.
    BehaviorGlueFake::Get().starts.clear();
    // Both events arrive in the same frame. The fall, 8, is taken first and ends the handling for
    // that update, so 12 is still waiting afterwards.
    Report(anim, 8);
    Report(anim, 12);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_EQ(Starts(anim, "FallDown_BalancingAct"), 1);
    EXPECT_EQ(Starts(anim, "BalanceArms_BalancingAct"), 0);
    EXPECT_TRUE(mState.mBools[0]);
    EXPECT_TRUE(anim->animFeedback.received[12]);  // left for a later frame
    // Event 12 is still set here, but the fall mark in the record keeps it from starting the arms.
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_EQ(Starts(anim, "BalanceArms_BalancingAct"), 0);  // fallen: ignored
    EXPECT_TRUE(BehaviorGlueFake::IsRunning(anim->behaviorCharacter, NameCrc("FallDown_BalancingAct")));

    // Not fallen, the regained stagger stops the windmill and balances the arms again.
    Morvek::AnimationComp* other = Balancer("regains", 3.0f);
    // Without the reset, the fall mark of the first character would make this one ignore its event
    // as well.
    mState.Reset(0.0f);
    ASSERT_TRUE(Run(other, ReactionExecutionState::Enter));
    Report(other, 12);
    ASSERT_TRUE(Run(other, ReactionExecutionState::Update));
    EXPECT_FALSE(BehaviorGlueFake::IsRunning(other->behaviorCharacter, NameCrc("LandingFallWindmill_BalancingAct")));
    // This body has no support, so Enter started the windmill and not the arms; the single start
    // comes from the event.
    EXPECT_EQ(Starts(other, "BalanceArms_BalancingAct"), 1);
}

TEST_F(ReactionBalancingActTest, TheStaggerTimerClearsTheBehaviourTimesOncePastItsLimit)
{
    // With steps of 0.15 the timer reads 0.15, 0.30 and 0.45, which separates the limits 0.25 and
    // 0.4 by one update.
    gEngineFrameTime = 0.15f;
    const struct {
        const char* what;
        int first;         // the event before the armed stagger (0 none)
        int updatesToSet;  // updates after arming until the times are cleared
    } cases[] = {
        {"after the armed stagger", 0, 3},        // 0.45 > 0.4
        {"after the arms' stagger", 10, 2},       // 0.30 > 0.25
    };
    float x = -3.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Morvek::AnimationComp* anim = Balancer(c.what, x += 3.0f);
        Supported(anim, true);
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
        // Gives the times values other than the cleared ones, and does so after Enter, so that
        // only the timer can account for the change seen below.
        anim->SetStationaryTimers(2.0f, 0.5f, 1.0f, false);
        // The arms' stagger gets an update of its own, which lowers the limit to 0.25 before the
        // timed stagger is reported.
        if (c.first != 0) {
            Report(anim, c.first);
            ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
        }
        // Event 7 arms the timer, and the update that takes it already adds its own frame time.
        Report(anim, 7);
        for (int i = 1; i <= c.updatesToSet; ++i) {
            ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
            // Checks both directions: the times must not be cleared before the expected update and
            // must be cleared on it.
            EXPECT_EQ(anim->stationaryTime == -1.0f, i == c.updatesToSet) << i;
        }
        EXPECT_FLOAT_EQ(anim->minAverageSpeed, -1.0f);
        EXPECT_FLOAT_EQ(anim->checkDelay, 0.0f);
    }
}

TEST_F(ReactionBalancingActTest, ItEndsOutOfControlOnlyWithoutSupportCloseBelowAndTheExitGivesBackTheSignals)
{
    const struct {
        const char* what;
        float x;  // the floor spans −10 to 10
        bool keeps;
    } cases[] = {
        {"over the floor", 0.0f, true},
        {"beyond the floor", 40.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Morvek::AnimationComp* anim = Balancer(c.what, c.x);
        // Both rows hold the support signal, so only the ground below the body can make the
        // difference.
        Supported(anim, true);
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
        // Enter succeeds even beyond the floor; it is the update that notices the missing ground,
        // marks the character out of control and ends the reaction.
        EXPECT_EQ(Run(anim, ReactionExecutionState::Update), c.keeps);
        EXPECT_EQ(Events(anim->owner)->TestState(Morvek::kIn_OutOfControl), !c.keeps);

        // Raised by hand, so that the exit has something to clear in both rows.
        Events(anim->owner)->SetEvent(Morvek::kIn_LosingBalance, true, Morvek::EventComp::kHeld);
        Events(anim->owner)->SetEvent(Morvek::kIn_LandingBalance, true, Morvek::EventComp::kHeld);
        // The exit has to give everything back whether the reaction was still going or had ended
        // itself: the window count returns to 0 and no behaviour of the character keeps running.
        EXPECT_FALSE(Run(anim, ReactionExecutionState::Exit));
        EXPECT_FALSE(Events(anim->owner)->TestState(Morvek::kIn_LosingBalance));
        EXPECT_FALSE(Events(anim->owner)->TestState(Morvek::kIn_LandingBalance));
        EXPECT_EQ(Events(anim->owner)->WindowCount(Morvek::kWindow_GlaiveNotAllowed), 0);
        EXPECT_TRUE(BehaviorGlueFake::Get().running[anim->behaviorCharacter].empty());
    }
}

} // namespace
} // namespace ReactionChoreTests

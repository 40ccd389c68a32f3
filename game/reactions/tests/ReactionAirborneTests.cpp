// The airborne writhe on a character of a real physics world: the writhe's
// live strength, the landing check and what the exit stops.
#include "game/reactions/tests/ReactionChoreFixture.h"

#include "game/reactions/ReactionPredicates.h"

#include <gtest/gtest.h>

namespace ReactionChoreTests {
namespace {

using Morvek::ReactionExecutionState;

// Each test puts a creature in the air with Flying, steps the reaction through its phases with Run
// and reads the outcome in two places: the behaviour fake's list of running behaviours and the
// record mState. The record has to outlive the running writhe, which holds a pointer into it.
class ReactionAirborneTest : public ReactionChoreFixture {
protected:
    // A creature whose spine flies at the height with the velocity, over a floor at y = 0.
    Morvek::AnimationComp* Flying(const char* name, float height, Vec4 const& velocity, float x = 0.0f)
    {
        // The first call makes the floor and later calls reuse it, so several creatures can share
        // one. The box is centred at -0.5 and reaches 0.5 up and down, which puts its top at 0.
        if (!mFloor)
            mFloor = mWorld.Box(mWorld.Entity("floor", Vec4()), Vec4(0, -0.5f, 0), Vec4(10, 0.5f, 10));
        Morvek::AnimationComp* anim = Character(name, Vec4(x, height, 0));
        mWorld.SetLinearVelocity(AddPart(anim, "Spine[0]", Vec4(x, height, 0)), velocity);
        Drive(anim);
        return anim;
    }
    bool Run(Morvek::AnimationComp* anim, ReactionExecutionState phase)
    {
        return Morvek::ReactionGorvathAirborne(phase, anim->owner, &mState, nullptr);
    }
    static bool Running(Morvek::AnimationComp* anim, const char* behavior)
    {
        // Asks what runs now, so a behaviour that was started and then stopped counts as not
        // running.
        return BehaviorGlueFake::IsRunning(anim->behaviorCharacter, NameCrc(behavior));
    }

    MorvekPhysicsEntity_Havok* mFloor = nullptr;
    Morvek::ReactionStateData mState;
};

TEST_F(ReactionAirborneTest, TheWritheReadsALiveStrengthThatFollowsTheBodysSpeedAndTheExitStopsIt)
{
    Morvek::AnimationComp* anim = Flying("writher", 2.5f, Vec4(3, 0, 4));
    mState.Reset(0.0f);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
    const BehaviorGlueFake::Running* writhe =
        BehaviorGlueFake::FindRunning(anim->behaviorCharacter, NameCrc("Death_Writhe"));
    ASSERT_NE(writhe, nullptr);
    float* live = nullptr;
    ASSERT_TRUE(writhe->params.GetPointerB(0, live));
    // The block must carry the address of the record's float, not a copy of its value; otherwise
    // the later write by Update would not reach the running writhe.
    EXPECT_EQ(live, &mState.mFloats[0]);
    // Enter stores the full average speed, while Update stores a fifth of it. The expected value
    // comes from the same speed function, so the test does not depend on how the bodies are
    // averaged.
    EXPECT_FLOAT_EQ(mState.mFloats[0], Morvek::ReactionGetAverageBodySpeed(anim->owner));
    EXPECT_GT(mState.mFloats[0], 0.0f);
    EXPECT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_FLOAT_EQ(*live, 0.2f * Morvek::ReactionGetAverageBodySpeed(anim->owner));

    // Started by hand, so that the exit has a second behaviour to stop beside the writhe.
    ASSERT_TRUE(anim->StartBehavior(NameCrc("PlayDead_Plenk"), nullptr, true, true));
    EXPECT_FALSE(Run(anim, ReactionExecutionState::Exit));
    EXPECT_FALSE(Running(anim, "Death_Writhe"));  // it would read a freed record
    EXPECT_FALSE(Running(anim, "PlayDead_Plenk"));
}

TEST_F(ReactionAirborneTest, ItLandsOnceWhenTheSpineDropsFastTowardGroundCloseBelow)
{
    // Landing needs both a fast enough drop and ground close below. Each row after the first
    // breaks one condition: -0.4 is too slow, +2 has the wrong sign although it is fast, and 2.5
    // is too high. The exact limits lie somewhere between these values and are not pinned here.
    const struct {
        const char* what;
        float height, vy;
        bool lands;
    } cases[] = {
        {"dropping near the floor", 1.0f, -1.0f, true},
        {"sinking slowly", 1.0f, -0.4f, false},
        {"rising", 1.0f, 2.0f, false},
        {"dropping high above", 2.5f, -1.0f, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each apart from the others, so that no cast meets another's body.
        Morvek::AnimationComp* anim =
            Flying(("flier" + std::to_string(n)).c_str(), c.height, Vec4(0, c.vy, 0), 2.0f * float(n));
        ++n;
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
        EXPECT_TRUE(Run(anim, ReactionExecutionState::Update));
        EXPECT_EQ(Running(anim, "ITS_DEAD!!!(Upward forward force)"), c.lands);
        // The landing behaviour replaces the writhe, so exactly one of the two runs after the
        // update.
        EXPECT_EQ(Running(anim, "Death_Writhe"), !c.lands);
        EXPECT_EQ(mState.mBools[0], c.lands);
        // Empties the fake's list without telling the reaction. A second landing start would put
        // the behaviour back in the list, so its absence after the next update shows that the
        // landing mark in the record holds.
        BehaviorGlueFake::Get().running[anim->behaviorCharacter].clear();
        EXPECT_TRUE(Run(anim, ReactionExecutionState::Update));
        EXPECT_FALSE(Running(anim, "ITS_DEAD!!!(Upward forward force)"));  // once
    }
}

TEST_F(ReactionAirborneTest, WithoutAFreeBodyItEndsAndAnUndrivenBodyWaitsForAFreeStart)
{
    Morvek::AnimationComp* anim = Character("grounded", Vec4());
    // With no free bodies left for this character, Enter gives up at once; the count is raised
    // again below so that the second half can run.
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 0;
    mState.Reset(0.0f);
    EXPECT_FALSE(Run(anim, ReactionExecutionState::Enter));
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 8;

    // The start gate works by frames, and the test moves the frame counter itself. Asking in one
    // frame without a start makes the gate open in the next, where the counted start then uses it
    // up.
    ++gEngineFrameCount;
    Morvek::ReactionCanStartBehavior();
    ++gEngineFrameCount;  // a frame after one without a start
    ASSERT_TRUE(Morvek::ReactionCanStartBehavior());
    Morvek::ReactionCountBehaviorStart();  // another reaction took this frame's start
    mState.Reset(0.0f);
    // A refused start does not end the reaction: Enter still returns true, and the 0 in the record
    // shows that it is waiting.
    EXPECT_TRUE(Run(anim, ReactionExecutionState::Enter));
    EXPECT_EQ(mState.mInts[0], 0);
    ++gEngineFrameCount;  // the frame after a counted start still refuses the first
    EXPECT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_FALSE(Running(anim, "Death_Writhe"));
    // With the other start counted in frame N, the writhe is refused in N and N + 1 and starts in
    // N + 2, when the record goes from 0 to 2.
    ++gEngineFrameCount;
    EXPECT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_TRUE(Running(anim, "Death_Writhe"));
    EXPECT_EQ(mState.mInts[0], 2);
}

} // namespace
} // namespace ReactionChoreTests

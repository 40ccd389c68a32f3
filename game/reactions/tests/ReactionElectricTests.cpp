// The electric reactions on characters of a real chore set: the standing
// electrocution's chore loop and voice line, the collapse's three seconds,
// its drop and its weapon suppression, and which of the two asks for the
// fallback when no body is free.
#include "game/reactions/tests/ReactionChoreFixture.h"

#include "game/components/VoiceManager.h"
#include "game/locomotion/MoveSetSignals.h"

#include <gtest/gtest.h>

#include <vector>

namespace ReactionChoreTests {
namespace {

using Morvek::ReactionExecutionState;
using Morvek::RenID;

// Stands in for the voice manager and keeps the lines in the order asked for. It reports each as
// played without calling the base class.
class VoiceRecorder : public Morvek::VoiceManager {
public:
    bool PlayVoiceEvent(RenID ren, int event) override
    {
        lines.emplace_back(ren, event);
        return true;
    }
    std::vector<std::pair<RenID, int>> lines;
};

class ReactionElectricTest : public ReactionChoreFixture {
protected:
    void SetUp() override
    {
        ReactionChoreFixture::SetUp();
        // One block of 1 s, so the Animate steps in the tests decide exactly when the chore ends.
        AddChore("electrocute", {{"Zap", 1.0f}});
        // The global points into the fixture, so TearDown has to clear it before mVoices is
        // destroyed.
        Morvek::gpVoiceManager = &mVoices;
        using Param = Morvek::ReactionDefData::Param;
        Param zap;
        // The parameter's name is what the reaction looks up; anim and block say which chore and
        // block it then plays.
        zap.kind = Param::kAnim, zap.name = NameCrc("Electrocute");
        zap.anim = NameCrc("electrocute"), zap.block = NameCrc("Zap");
        mDef.reaction = NameCrc("ReactionElectric");
        mDef.params = {zap};
    }
    void TearDown() override
    {
        Morvek::gpVoiceManager = nullptr;
        ReactionChoreFixture::TearDown();
    }
    bool Electric(Morvek::AnimationComp* anim, ReactionExecutionState phase, Morvek::ReactionStateData& state)
    {
        return Morvek::ReactionElectric(phase, anim->owner, &state, &mDef);
    }
    static bool Collapse(Morvek::AnimationComp* anim, ReactionExecutionState phase, Morvek::ReactionStateData& state)
    {
        // The collapse gets no definition: the behaviours it starts and its three seconds do not
        // depend on parameters.
        return Morvek::ReactionElectricCollapse(phase, anim->owner, &state, nullptr);
    }
    static bool Running(Morvek::AnimationComp* anim, const char* behavior)
    {
        return BehaviorGlueFake::IsRunning(anim->behaviorCharacter, NameCrc(behavior));
    }
    static bool Suppressed(RenID ren) { return Events(ren)->WindowCount(Morvek::kWindow_GlaiveNotAllowed) > 0; }
    // A new frame whose first behaviour start is free.
    static void FreshFrame()
    {
        // The call uses up the start of the first new frame, and the second step opens a frame in
        // which nobody has asked yet. The outcome therefore doesn't depend on what earlier tests
        // left behind.
        ++gEngineFrameCount;
        Morvek::ReactionCanStartBehavior();
        ++gEngineFrameCount;
    }

    VoiceRecorder mVoices;
    Morvek::ReactionDefData mDef;
};

TEST_F(ReactionElectricTest, TheChoreStartsWithOneVoiceLineOnTheFirstUpdateAndRestartsOnlyOnceEnded)
{
    Morvek::AnimationComp* anim = Character("shocked", Vec4());
    Morvek::ReactionStateData state;
    // The second entry shows that the voice line belongs to the entry: after a reset it is spoken
    // again, while a restart of the chore within one entry stays silent.
    for (int entry = 1; entry <= 2; ++entry) {
        SCOPED_TRACE(entry);
        state.Reset(0.0f);
        ASSERT_TRUE(Electric(anim, ReactionExecutionState::Enter, state));
        // Enter neither speaks nor plays. Both wait for the first update, so the count is still
        // that of the entries before.
        EXPECT_EQ(mVoices.lines.size(), size_t(entry - 1));  // not on Enter
        EXPECT_FALSE(Morvek::ReactionChoreHandle(state).IsValid());

        ASSERT_TRUE(Electric(anim, ReactionExecutionState::Update, state));
        ASSERT_EQ(mVoices.lines.size(), size_t(entry));
        EXPECT_EQ(mVoices.lines.back(), std::make_pair(anim->owner, 19));
        const Morvek::Animation::PlaybackHandle first = Morvek::ReactionChoreHandle(state);
        ASSERT_TRUE(first.IsValid());
        EXPECT_EQ(first.mBlockCrc, NameCrc("Zap"));
        EXPECT_FLOAT_EQ(state.mFloats[0], 3.0f);  // the stand time, kept only

        // Half of the 1 s block has played, so the update must leave it alone and the serial stays
        // the same.
        Animate(anim, 0.5f);
        ASSERT_TRUE(Electric(anim, ReactionExecutionState::Update, state));
        EXPECT_EQ(Morvek::ReactionChoreHandle(state).mSerial, first.mSerial);  // still playing
        // 0.5 + 0.7 = 1.2 s is past the block's end. The next update starts the chore again, seen
        // by the new serial, but adds no voice line.
        Animate(anim, 0.7f);
        ASSERT_TRUE(Electric(anim, ReactionExecutionState::Update, state));
        EXPECT_NE(Morvek::ReactionChoreHandle(state).mSerial, first.mSerial);  // ended, played again
        EXPECT_EQ(mVoices.lines.size(), size_t(entry));
        EXPECT_FALSE(Electric(anim, ReactionExecutionState::Exit, state));
        Animate(anim, 1.2f);  // the last block ends before the next entry
    }
}

TEST_F(ReactionElectricTest, TheCollapseConvulsesForThreeSecondsThenDropsTheBodyInTheUpdateThatEndsIt)
{
    Morvek::AnimationComp* anim = Character("collapsing", Vec4());
    Morvek::ReactionStateData state;
    state.Reset(0.0f);
    // Without a free frame the start could be put off, and the checks right after Enter would
    // fail.
    FreshFrame();
    ASSERT_TRUE(Collapse(anim, ReactionExecutionState::Enter, state));
    EXPECT_TRUE(Running(anim, "Electrocute_Plenk"));
    EXPECT_TRUE(Suppressed(anim->owner));
    // The state's first integer tells a started collapse from a waiting one: 2 once the behaviour
    // runs, 0 while it waits.
    EXPECT_EQ(state.mInts[0], 2);

    // The reaction reads the elapsed time from its state, so the test sets it directly. Exactly 3
    // s still convulses; only a time beyond it, here 3.05, ends the collapse.
    state.mElapsed = 3.0f;
    EXPECT_TRUE(Collapse(anim, ReactionExecutionState::Update, state));
    EXPECT_TRUE(Running(anim, "Electrocute_Plenk"));
    state.mElapsed = 3.05f;
    EXPECT_FALSE(Collapse(anim, ReactionExecutionState::Update, state));
    EXPECT_FALSE(Running(anim, "Electrocute_Plenk"));
    EXPECT_TRUE(Running(anim, "ImpactReaction_DropZone"));
    // The drop must be started once, in the same update that stops the convulsion and returns
    // false.
    EXPECT_EQ(BehaviorGlueFake::CountOf(BehaviorGlueFake::Get().starts, anim->behaviorCharacter,
                                        NameCrc("ImpactReaction_DropZone")),
              1);

    // Ended by itself, the exit still gives the weapon back.
    EXPECT_TRUE(Suppressed(anim->owner));
    // The suppression window is closed by Exit and not by the update that ends the collapse, so a
    // caller that skipped Exit would leave the weapon suppressed.
    EXPECT_FALSE(Collapse(anim, ReactionExecutionState::Exit, state));
    EXPECT_FALSE(Suppressed(anim->owner));
    EXPECT_FALSE(Running(anim, "ImpactReaction_DropZone"));
}

TEST_F(ReactionElectricTest, ASecondCollapseInTheSameFrameWaitsUnlessItsBodyIsDriven)
{
    Morvek::AnimationComp* first = Character("first", Vec4());
    Morvek::AnimationComp* second = Character("second", Vec4(3, 0, 0));
    Morvek::AnimationComp* driven = Character("driven", Vec4(6, 0, 0));
    // A body that is already driven needs no new start, so the one start a frame allows does not
    // hold it back.
    Drive(driven);
    Morvek::ReactionStateData a, b, c;
    a.Reset(0.0f), b.Reset(0.0f), c.Reset(0.0f);
    FreshFrame();
    // The order matters: the first collapse takes the frame's start, so the second has to wait.
    // Its Enter still returns true, because waiting is not a failure.
    ASSERT_TRUE(Collapse(first, ReactionExecutionState::Enter, a));
    ASSERT_TRUE(Collapse(second, ReactionExecutionState::Enter, b));
    ASSERT_TRUE(Collapse(driven, ReactionExecutionState::Enter, c));
    EXPECT_EQ(a.mInts[0], 2);
    EXPECT_EQ(b.mInts[0], 0);
    EXPECT_FALSE(Running(second, "Electrocute_Plenk"));
    EXPECT_EQ(c.mInts[0], 2);  // a driven body starts at once
    EXPECT_TRUE(Running(driven, "Electrocute_Plenk"));

    FreshFrame();
    // A waiting collapse tries again in Update, so a later free frame is enough and no second
    // Enter is needed.
    EXPECT_TRUE(Collapse(second, ReactionExecutionState::Update, b));
    EXPECT_EQ(b.mInts[0], 2);
    EXPECT_TRUE(Running(second, "Electrocute_Plenk"));
}

TEST_F(ReactionElectricTest, WithNoBodyFreeOnlyTheStandingElectrocutionAsksForTheFallback)
{
    Morvek::AnimationComp* anim = Character("busy", Vec4());
    // With the count for this kind of body at zero, a new behaviour is refused even in a free
    // frame.
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 0;
    Morvek::ReactionStateData state;
    state.Reset(0.0f);
    // The frame's start is free, so the lack of a body is the only thing that can hold the
    // collapse back.
    FreshFrame();
    // The collapse only waits for a body: its start is refused by the kit.
    EXPECT_TRUE(Collapse(anim, ReactionExecutionState::Enter, state));
    EXPECT_FALSE(Events(anim->owner)->TestState(Morvek::kIn_NoAgentsLeft));
    state.Reset(0.0f);
    // The standing electrocution can't wait: it fails on Enter, raises the signal for the
    // fallback, and a further Update fails as well.
    EXPECT_FALSE(Electric(anim, ReactionExecutionState::Enter, state));
    EXPECT_TRUE(Events(anim->owner)->TestState(Morvek::kIn_NoAgentsLeft));
    EXPECT_FALSE(Electric(anim, ReactionExecutionState::Update, state));
}

} // namespace
} // namespace ReactionChoreTests

/*
 * Drives the playable nodes of a cue with fake children that log their calls and end after a set
 * number of frames. A switch plays one child at a time: Play picks the first, and an Update in
 * which the current child ends moves on to the next pick or ends the node. Play has to come first,
 * because it makes the pick that GetCurrentIndex then reports. Refused starts are checked through
 * the return code and through the library's last error, which is cleared before it is read.
 */
#include "JovTech/System/Tonvel/TonvelPlayable.h"

#include "JovTech/System/Tonvel/tests/FakePlayable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using Tonvel::IPlayable;

// Children 0..n-1 that each play for one frame, logging into log.
std::vector<IPlayable*> OneFrameChildren(int count, std::vector<std::string>* log)
{
    // Child i gets i as its id, the number its log lines start with, as in "2 preroll"; a null log
    // serves the tests that look only at indices.
    std::vector<IPlayable*> children;
    for (int i = 0; i < count; ++i)
        children.push_back(new FakePlayable(i, log));
    return children;
}

// The children a switch plays over the given frames, in order.
std::vector<size_t> PlayedOrder(Tonvel::SwitchBase& node, int frames)
{
    std::vector<size_t> order;
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a function that returns void.
    // The index is read before each Update, so the first entry is the child Play picked and the
    // move made by the last Update is not recorded.
    EXPECT_EQ(Tonvel::kOk, node.Play(0.0f));
    for (int i = 0; i < frames; ++i) {
        order.push_back(node.GetCurrentIndex());
        node.Update();
    }
    return order;
}

TEST(ShufflePlaylist, FirstPassInOrderThenNoPassStartsWithTheChildThatEndedTheLast)
{
    std::srand(7);
    Tonvel::ShufflePlaylist playlist(nullptr, nullptr);
    std::vector<unsigned> previous;
    unsigned lastOfPass = 0;
    for (int pass = 0; pass < 40; ++pass) {
        std::vector<unsigned> order;
        for (int i = 0; i < 3; ++i)
            order.push_back(playlist.Next(3));
        if (pass == 0) {
            EXPECT_EQ((std::vector<unsigned>{0, 1, 2}), order);
        } else {
            // After 0 1 2 the next pass may not start with 2. The order 0 1 2 itself would meet
            // that rule, so the second check is needed to rule out a repeat of the whole pass.
            EXPECT_NE(lastOfPass, order.front()) << "pass " << pass;
            EXPECT_NE(previous, order) << "pass " << pass;
        }
        std::vector<unsigned> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ((std::vector<unsigned>{0, 1, 2}), sorted);
        lastOfPass = order.back();
        previous = order;
    }
}

TEST(ShuffleSwitch, TwoChildrenAlternateAndTwoCuesShareOneOrder)
{
    Tonvel::ShufflePlaylist pair(nullptr, nullptr);
    // With two children the rule leaves no choice: a pass 0 1 cannot be followed by 1, so the next
    // is 0 1 again.
    Tonvel::ShuffleSwitch looping(OneFrameChildren(2, nullptr), true, &pair);
    EXPECT_EQ((std::vector<size_t>{0, 1, 0, 1, 0}), PlayedOrder(looping, 5));

    // Two cues built from one shuffler node: the second goes on where the first stopped.
    Tonvel::ShufflePlaylist shared(nullptr, nullptr);
    Tonvel::ShuffleSwitch first(OneFrameChildren(3, nullptr), false, &shared);
    Tonvel::ShuffleSwitch second(OneFrameChildren(3, nullptr), false, &shared);
    ASSERT_EQ(Tonvel::kOk, first.Play(0.0f));
    EXPECT_EQ(0u, first.GetCurrentIndex());
    ASSERT_EQ(Tonvel::kOk, second.Play(0.0f));
    EXPECT_EQ(1u, second.GetCurrentIndex());
}

TEST(RandomSwitch, PicksByWeightAndRefusesWeightsThatDoNotMatchItsChildren)
{
    std::srand(11);
    Tonvel::RandomSwitch weighted(OneFrameChildren(3, nullptr), false, {1.0f, 1.0f, 2.0f});
    int third = 0;
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(Tonvel::kOk, weighted.Play(0.0f));
        third += weighted.GetCurrentIndex() == 2 ? 1 : 0;
    }
    // Weight 2 of a total of 4 gives the last child half of the picks, 5000 of 10000. The standard
    // deviation is sqrt(10000 * 0.5 * 0.5) = 50, so the tolerance is six deviations.
    EXPECT_NEAR(5000, third, 300);

    Tonvel::RandomSwitch mismatched(OneFrameChildren(3, nullptr), false, {1.0f, 1.0f});
    Tonvel::ClearLastError();
    EXPECT_EQ(Tonvel::kErrNothingToPlay, mismatched.Play(0.0f));
    EXPECT_FALSE(mismatched.IsPlaying());
    EXPECT_EQ(Tonvel::kErrNothingToPlay, Tonvel::GetLastErrorCode());
    EXPECT_STREQ("Play", Tonvel::GetLastErrorOperation());
}

TEST(SequenceSwitch, LoopsBackToTheFirstAndFinishSequenceJumpsToTheLast)
{
    std::vector<std::string> log;
    Tonvel::SequenceSwitch looping(OneFrameChildren(3, &log), true);
    EXPECT_EQ((std::vector<size_t>{0, 1, 2, 0, 1}), PlayedOrder(looping, 5));
    EXPECT_EQ(Tonvel::kEndless, looping.GetDuration());
    EXPECT_FALSE(looping.IsNearEnd());

    log.clear();
    Tonvel::SequenceSwitch once(OneFrameChildren(3, &log), false);
    ASSERT_EQ(Tonvel::kOk, once.Play(0.0f));
    // Starting a sequence that does not loop also prerolls its last child, the one FinishSequence
    // jumps to.
    EXPECT_EQ((std::vector<std::string>{"0 play", "2 preroll"}), log);
    EXPECT_TRUE(once.FinishSequence());
    EXPECT_EQ(2u, once.GetCurrentIndex());
    EXPECT_FALSE(once.FinishSequence());   // already at the last
    once.Update();
    EXPECT_TRUE(once.AtEnd());
    EXPECT_FALSE(once.IsPlaying());
    // The duration covers the whole list, although child 1 was skipped.
    EXPECT_FLOAT_EQ(3.0f, once.GetDuration());

    Tonvel::SequenceSwitch empty({}, false);
    EXPECT_EQ(Tonvel::kErrNothingToPlay, empty.Play(0.0f));
}

int NoSelection(void*, Tonvel::SelectParameter*, int32_t* value)
{
    *value = 1;
    // The value 1 would be a valid child, so it is the negative result that makes the switch
    // refuse.
    return -1;
}

int SelectsOneAndLatches(void* calls, Tonvel::SelectParameter*, int32_t* value)
{
    ++*static_cast<int*>(calls);
    *value = 1;
    return 2;
}

TEST(SelectSwitch, PlaysTheSelectedChildAndReportsWhenNothingIsSelected)
{
    Tonvel::SelectParameter none(0, 0, &NoSelection, nullptr);
    Tonvel::SelectSwitch refused(OneFrameChildren(2, nullptr), false, &none);
    Tonvel::ClearLastError();
    EXPECT_EQ(Tonvel::kErrNoSelectedChild, refused.Play(0.0f));
    EXPECT_FALSE(refused.IsPlaying());
    EXPECT_EQ(Tonvel::kErrNoSelectedChild, Tonvel::GetLastErrorCode());

    int calls = 0;
    Tonvel::SelectParameter latched(0, 0, &SelectsOneAndLatches, &calls);
    Tonvel::SelectSwitch chosen(OneFrameChildren(2, nullptr), true, &latched);
    // The selected child ends each frame and the loop starts it again, so three picks come from
    // one call of the callback.
    EXPECT_EQ((std::vector<size_t>{1, 1, 1}), PlayedOrder(chosen, 3));
    EXPECT_EQ(1, calls);   // a latched value is not asked again
}

TEST(Sum, PlaysAllChildrenAndEndsWithTheLast)
{
    std::vector<std::string> log;
    // Child 0 lasts one frame and child 1 two, so the sum still plays after the first Update; its
    // duration is the longer one, 5, not the total of 7.
    std::vector<IPlayable*> children{new FakePlayable(0, &log, 1, 2.0f), new FakePlayable(1, &log, 2, 5.0f)};
    Tonvel::Sum sum(children);
    ASSERT_EQ(Tonvel::kOk, sum.Play(0.0f));
    EXPECT_EQ((std::vector<std::string>{"0 play", "1 play"}), log);
    EXPECT_FLOAT_EQ(5.0f, sum.GetDuration());
    sum.Update();
    EXPECT_FALSE(sum.AtEnd());
    EXPECT_TRUE(sum.IsPlaying());
    sum.Update();
    EXPECT_TRUE(sum.AtEnd());
    EXPECT_FLOAT_EQ(2.0f, sum.GetAmplitude(0.0f));
}

TEST(Passthrough, VolumeAndPitchAdjustForwardToTheirChildAndOwnIt)
{
    std::vector<std::string> log;
    {
        Tonvel::VolumeAdjust volume(new Tonvel::PitchAdjust(new FakePlayable(0, &log), 200), -6.0f);
        EXPECT_EQ(-6.0f, volume.GetAmount());
        EXPECT_EQ(1u, volume.GetNumChildren());
        ASSERT_EQ(Tonvel::kOk, volume.Play(0.0f));
        volume.Pause();
        volume.Stop();
    }
    // The log is compared after the inner scope has closed, so that it holds the destruction: one
    // "0 destroy" shows that the outer node deletes the inner one, which deletes the fake.
    EXPECT_EQ((std::vector<std::string>{"0 play", "0 pause", "0 stop", "0 destroy"}), log);
}

} // namespace

// Micro states: full-body chores, overlay chores handed over between states
// of one Think, reactions, and when each counts as finished.

#include "game/locomotion/tests/MoveSetTestSupport.h"

#include <gtest/gtest.h>

using namespace MoveSetTest;
using Morvek::RenID;
using MoveSetWrite::Exit;
using MoveSetWrite::MacroState;

namespace {

// Steps a character's move set through Think calls and checks which macro state it ends in and
// what its body was told to play, continue or stop. Tests build states with the helpers below,
// open them as a move set and make a character, which enters the first state at once. Between
// Thinks they raise one-frame signals or end playbacks by hand, and a Think then takes the exits
// that apply. The evidence is the current state id together with the body's log and its list of
// running playbacks.
class MicroStateTest : public Fixture {
protected:
    // The first state listed is the one the character starts in, so the list must not be empty.
    // The character is Ren 1, the id Signal writes to.
    Morvek::MoveSetComp* Single(const std::vector<MacroState>& states)
    {
        Open({{"m", {states.front().name, states}}});
        return Character(1, "m");
    }
    // The signal lasts one frame, so a test raises it again before each Think that should see it.
    void Signal(const std::string& name) { events.GetEventComp(1)->SetEvent(InSignal(name), true, Morvek::EventComp::kOneFrame); }
};

MacroState WithChores(const std::string& name, std::vector<MoveSetWrite::Chore> chores, std::vector<Exit> exits = {},
                      bool sameFrame = false)
{
    MacroState s{name, std::move(exits)};
    s.chores = std::move(chores);
    s.sameFrameChange = sameFrame;
    return s;
}

// No signal is named; the last field makes the exit wait until its state counts as finished. An
// exit of {target, {}} without it, as in the chain test, is taken at once.
Exit WhenFinished(const std::string& target) { return {target, {}, true}; }

TEST_F(MicroStateTest, AnOverlayChoreSharedByTwoStatesKeepsItsPlayback)
{
    Declare({}, {"aim", "wave"});
    Morvek::MoveSetComp* comp = Single({
        WithChores("Idle", {}, {{"A", {{"In_Standing", true}}}}),
        WithChores("A", {{"aim", "b"}, {"wave", "b"}}, {{"B", {{"In_Standing", true}}}}),
        WithChores("B", {{"aim", "b"}}),
    });
    ASSERT_TRUE(comp);
    Signal("In_Standing");
    comp->Think(0.1f);
    ASSERT_EQ(comp->GetCurrentStateId(0), Crc("A"));
    comp->ApplySignalMasks(true);
    // Entering A logged its own "play aim". Clearing here leaves only the change from A to B to be
    // counted.
    body.log.clear();
    Signal("In_Standing");
    comp->Think(0.1f);
    ASSERT_EQ(comp->GetCurrentStateId(0), Crc("B"));
    // B continues aim's playback; wave, which B does not play, stops.
    EXPECT_EQ(body.Count("continue aim"), 1);
    EXPECT_EQ(body.Count("play aim"), 0);
    EXPECT_EQ(body.Count("stop aim"), 0);
    EXPECT_EQ(body.Count("stop wave"), 1);
    // The one playback left is the aim that A started.
    EXPECT_EQ(body.playing.size(), 1u);
}

TEST_F(MicroStateTest, EitherOfTwoOverlayChoresEndingFinishesTheState)
{
    Declare({}, {"aim", "wave"});
    Open({{"m", {"Play", {WithChores("Play", {{"aim", "b"}, {"wave", "b"}}, {WhenFinished("Done")}), WithChores("Done", {})}}}});
    RenID ren = 1;
    for (const char* ending : {"aim", "wave"}) {
        Morvek::MoveSetComp* comp = Character(ren++, "m");
        ASSERT_TRUE(comp);
        comp->Think(0.1f);
        // A Think with both chores running must not finish the state; without this check the exit
        // could have fired before anything ended.
        EXPECT_EQ(comp->GetCurrentStateId(0), Crc("Play")) << ending;
        // Only this one playback ends, the other keeps running, so one ending is enough to finish
        // the state.
        body.End(ending);
        comp->Think(0.1f);
        EXPECT_EQ(comp->GetCurrentStateId(0), Crc("Done")) << ending;
    }
}

TEST_F(MicroStateTest, WhenAStateCountsAsFinished)
{
    Declare({"attack"}, {"aim"});
    body.missing = {Crc("ghost"), Crc("phantom")};
    // Neither missing chore is declared. Listing phantom as an overlay makes its failed start take
    // the overlay route, while ghost fails as a full-body chore.
    body.overlays.insert(Crc("phantom"));
    struct Case {
        const char* what;
        std::vector<MoveSetWrite::Chore> chores;
        // It stays true in the rows whose chore did not start, which shows that such a state
        // finishes even while a block is active.
        bool activeBlock;
        bool finishedAfterUpdate;
    } const cases[] = {
        {"a playing full-body chore", {{"attack", "b"}}, true, false},
        {"a full-body chore that did not start", {{"ghost", "b"}}, true, true},
        {"an overlay chore that did not start", {{"phantom", "b"}}, true, true},
        {"no chore while a block plays", {}, true, false},
        {"no chore and no active block", {}, false, true},
    };
    std::vector<std::pair<std::string, MoveSetWrite::MoveSet>> files;
    for (const Case& c : cases)
        files.push_back({"m" + std::to_string(files.size() + 1),
                         {"S", {WithChores("S", c.chores, {WhenFinished("Next")}), WithChores("Next", {})}}});
    Open(files);
    RenID ren = 1;
    for (const Case& c : cases) {
        body.activeBlock = c.activeBlock;
        // The files were named from their count plus one, m1 to m5, so ren 3 opens m3, the move
        // set of the third case. Both loops must walk the cases in the same order.
        Morvek::MoveSetComp* comp = Character(ren, "m" + std::to_string(ren));
        ASSERT_TRUE(comp) << c.what;
        comp->Think(0.1f);
        EXPECT_EQ(comp->GetCurrentStateId(0) == Crc("Next"), c.finishedAfterUpdate) << c.what;
        ++ren;
    }
}

TEST_F(MicroStateTest, AFullBodyChoreIsNotStoppedWhenItsStateIsLeft)
{
    Declare({"attack", "recover"});
    Morvek::MoveSetComp* comp = Single({WithChores("Attack", {{"attack", "b"}}, {{"Recover", {{"In_Standing", true}}}}),
                                        WithChores("Recover", {{"recover", "b"}})});
    ASSERT_TRUE(comp);
    // No Think has run yet: the first state's chore starts when the character is made. The mode is
    // 1 for a full-body chore and 2 for a reaction.
    EXPECT_EQ(comp->Layer(0).BodyMode(), 1);
    Signal("In_Standing");
    comp->Think(0.1f);
    ASSERT_EQ(comp->GetCurrentStateId(0), Crc("Recover"));
    // Leaving the state sends no stop, unlike an overlay that the next state does not play.
    // Recover simply starts its own chore.
    EXPECT_EQ(body.Count("stop attack"), 0);
    EXPECT_EQ(body.Count("play recover"), 1);
}

TEST_F(MicroStateTest, AReactionStateRunsItsReactionUntilLeft)
{
    MacroState fall{"Fall", {{"Up", {{"In_Standing", true}}}}};
    fall.reactions = {{"Knockdown", {{"force", 3.0f}}}};
    Morvek::MoveSetComp* comp = Single({fall, MacroState{"Up"}});
    ASSERT_TRUE(comp);
    EXPECT_EQ(comp->Layer(0).BodyMode(), 2);
    Morvek::MicroState* micro = comp->GetLayerMicroState(0);
    ASSERT_TRUE(micro);
    EXPECT_EQ(micro->kind, Morvek::MicroState::kReaction);
    comp->Think(0.1f);
    comp->Think(0.1f);
    // Two Thinks give two updates, so making the character started the reaction without updating
    // it.
    EXPECT_EQ(body.reactionUpdates, 2);
    Signal("In_Standing");
    comp->Think(0.1f);
    EXPECT_EQ(body.Count("reaction start"), 1);
    EXPECT_EQ(body.Count("reaction end"), 1);
}

TEST_F(MicroStateTest, ASameFrameChainUpdatesEachPassingStateOnceAndEndsEveryHandedOverOverlay)
{
    // Five overlay states in one Think: the record holds three handed-over
    // overlays; the fourth ends at once. Every playback ends and nothing leaks.
    Declare({}, {"o1", "o2", "o3", "o4", "o5"});
    std::vector<MacroState> states;
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        states.push_back(WithChores("S" + n, {{"o" + n, "b"}}, {{"S" + std::to_string(i + 1), {}}}, true));
    }
    // The loop gave S5 an exit to S6, which does not exist, so the last state loses its exits and
    // the chain ends there.
    states.back().exits.clear();
    Morvek::MoveSetComp* comp = Single(states);
    ASSERT_TRUE(comp);
    comp->Think(0.1f);
    EXPECT_EQ(comp->GetCurrentStateId(0), Crc("S5"));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(body.Count("stop o" + std::to_string(i)), 1) << i;
    // The survivor is o5, which belongs to the state the chain stopped in.
    EXPECT_EQ(body.playing.size(), 1u);
}

} // namespace

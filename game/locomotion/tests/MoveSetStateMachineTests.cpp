// The three-layer state machine: which exit a Think follows, how signal
// modes survive frames and transitions, what entering a state starts, and
// that cycles in the data end.

#include "game/locomotion/tests/MoveSetTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace MoveSetTest;
using Morvek::RenID;
using MoveSetWrite::Exit;
using MoveSetWrite::MacroState;
using Morvek::EventComp;

namespace {

// In and Out read the signal words of the layer itself rather than asking the event component, so
// a test sees what the mask passes and transitions left there.
class MoveSetStateMachineTest : public Fixture {
protected:
    // The first state given becomes the start state, so the list must not be empty. The move set
    // goes on the main layer of character 1, which is also the default of Events, In and Out.
    Morvek::MoveSetComp* Single(const std::vector<MacroState>& states)
    {
        Open({{"m", {states.front().name, states}}});
        return Character(1, "m");
    }
    EventComp& Events(RenID ren = 1) { return *events.GetEventComp(ren); }
    bool In(int layer, const std::string& signal, RenID ren = 1)
    {
        return Morvek::TestSignal(manager.GetMoveSetStateMachine(ren)->Layer(layer).inSignals, InSignal(signal));
    }
    bool Out(int layer, const std::string& signal, RenID ren = 1)
    {
        return Morvek::TestSignal(manager.GetMoveSetStateMachine(ren)->Layer(layer).outSignals, OutSignal(signal));
    }
};

// With value false the exit passes while the signal is clear.
Exit On(const std::string& target, const std::string& signal, bool value = true) { return {target, {{signal, value}}}; }
// An empty condition list has nothing that can fail, so this exit is taken whenever the search
// reaches it.
Exit Always(const std::string& target) { return {target, {}}; }

// With sameFrame true, a Think that enters this state goes on to its exits at once; with false the
// Think ends here.
MacroState State(const std::string& name, std::vector<Exit> exits = {}, bool sameFrame = false)
{
    MacroState s{name, std::move(exits)};
    s.sameFrameChange = sameFrame;
    return s;
}

// One Think from the start state (the first state) with the signals set
// (as held signals) and the frame time given; the state the layer is in after.
TEST_F(MoveSetStateMachineTest, AThinkFollowsTheFirstPassingExitAndSameFrameChains)
{
    // A heavy hit satisfies the state's own exit, the one in HitBase and the one in Base alike.
    // Ending in Hit rather than Own or Borrowed therefore proves that hitReactionExits are
    // searched first.
    MacroState withHitReaction = State("Start", {On("Own", "In_DamageType_Heavy")});
    withHitReaction.hitReactionExits = "HitBase";
    withHitReaction.borrowedExits = {"Base"};
    // Its case sets only the heavy damage signal, so the exit to Own fails and the search moves on
    // to Base, whose exit leads to Borrowed.
    MacroState borrowing = State("Start", {On("Own", "In_JumpPressed")});
    borrowing.borrowedExits = {"Base"};
    // Start borrows from itself and from Loop, and Loop borrows from Start and itself, with no
    // real exit in either. The search has to end with nothing found instead of following the
    // references forever.
    MacroState selfReferencing = State("Start");
    selfReferencing.hitReactionExits = "Start";
    selfReferencing.borrowedExits = {"Loop", "Start"};
    MacroState loop = State("Loop");
    loop.borrowedExits = {"Start", "Loop"};
    // Each case's move set gets these states too, so the targets its exits name exist, apart from
    // Nowhere, which is left out on purpose.
    const std::vector<MacroState> common = {State("Own"), State("Hit"), State("Borrowed"), State("A"), State("B"),
                                            State("HitBase", {On("Hit", "In_DamageType_Heavy")}),
                                            State("Base", {On("Borrowed", "In_DamageType_Heavy")})};
    // In the chain case, Start goes to Mid, Mid allows the same-frame change and goes on to End,
    // and End stops the Think before its own exit to Start is tried. In the ring case the path is
    // Start, Ring1, Ring2, Ring1: the repeated state is entered once more and the Think ends
    // there.
    struct Case {
        const char* what;
        MacroState start;
        std::vector<MacroState> extra;
        std::vector<std::string> signals;
        float dt;
        const char* expected;
    } const cases[] = {
        {"frame time 0 changes nothing", State("Start", {Always("A")}), {}, {}, 0.0f, "Start"},
        {"no exit passes", State("Start", {On("A", "In_JumpPressed")}), {}, {}, 0.1f, "Start"},
        {"a condition on a cleared signal", State("Start", {On("A", "In_JumpPressed", false)}), {}, {}, 0.1f, "A"},
        {"first exit in file order wins", State("Start", {On("A", "In_JumpPressed"), On("B", "In_JumpPressed")}), {},
         {"In_JumpPressed"}, 0.1f, "A"},
        {"all conditions must hold", State("Start", {{"A", {{"In_JumpPressed", true}, {"In_InCombat", true}}}, Always("B")}),
         {}, {"In_JumpPressed"}, 0.1f, "B"},
        {"hit-reaction exits come before the state's own", withHitReaction, {}, {"In_DamageType_Heavy"}, 0.1f, "Hit"},
        {"borrowed exits come after the state's own", borrowing, {}, {"In_DamageType_Heavy"}, 0.1f, "Borrowed"},
        {"a target the move set lacks stops the search", State("Start", {Always("Nowhere"), Always("A")}), {}, {}, 0.1f,
         "Start"},
        {"A to B to C in one Think", State("Start", {On("Mid", "In_JumpPressed")}),
         {State("Mid", {Always("End")}, true), State("End", {Always("Start")})}, {"In_JumpPressed"}, 0.1f, "End"},
        {"a state without same-frame change ends the Think", State("Start", {Always("Mid")}),
         {State("Mid", {Always("End")}, false), State("End")}, {}, 0.1f, "Mid"},
        {"a same-frame cycle stops at a state entered before", State("Start", {Always("Ring1")}, true),
         {State("Ring1", {Always("Ring2")}, true), State("Ring2", {Always("Ring1")}, true)}, {}, 0.1f, "Ring1"},
        {"self and mutual exit references end", selfReferencing, {loop}, {}, 0.1f, "Start"},
    };
    // Cases become files case1, case2 and so on, all opened in one pack. Each gets a character of
    // its own, so no signal or state leaks from one case to the next.
    std::vector<std::pair<std::string, MoveSetWrite::MoveSet>> files;
    for (const Case& c : cases) {
        // The tested state is named Start in every case, matching the start state given to the
        // file below.
        std::vector<MacroState> states = {c.start};
        states.insert(states.end(), common.begin(), common.end());
        states.insert(states.end(), c.extra.begin(), c.extra.end());
        files.push_back({"case" + std::to_string(files.size() + 1), {"Start", states}});
    }
    Open(files);
    // Must count in step with the file numbers above: character 1 loads case1, character 2 loads
    // case2. That is why ren advances at the end of each pass.
    RenID ren = 1;
    for (const Case& c : cases) {
        Morvek::MoveSetComp* comp = Character(ren, "case" + std::to_string(ren));
        ASSERT_TRUE(comp) << c.what;
        for (const std::string& s : c.signals)
            events.GetEventComp(ren)->SetEvent(InSignal(s), true, EventComp::kHeld);
        // A single Think is the whole test, so a chain that needed a second one would show up as
        // the wrong state.
        comp->Think(c.dt);
        EXPECT_EQ(comp->GetCurrentStateId(0), Crc(c.expected)) << c.what;
        ++ren;
    }
}

// Each mode is tried against a frame end first and a transition second. Both states leave on
// In_Standing, so each case causes exactly one change and the layer alternates between Idle and
// Walk.
TEST_F(MoveSetStateMachineTest, SignalModesDecideWhatSurvivesTheFrameAndTheTransition)
{
    // Idle changes to Walk on In_Standing; the tested signal stays out of the exits.
    Morvek::MoveSetComp* comp = Single({State("Idle", {On("Walk", "In_Standing")}), State("Walk", {On("Idle", "In_Standing")})});
    ASSERT_TRUE(comp);
    struct Case {
        int mode;
        bool afterFrameEnd;
        bool afterTransition;
    } const cases[] = {
        {EventComp::kHeld, true, true},
        {EventComp::kOneFrame, false, true},   // kept across the transitions of its frame
        {EventComp::kUntilTransition, true, false},
    };
    const int tested = InSignal("In_InCombat");
    for (const Case& c : cases) {
        EventComp& e = Events();
        e.SetEvent(tested, true, c.mode);
        // Passing true runs the end-of-frame pass, with no Think and so no transition before it.
        comp->ApplySignalMasks(true);
        EXPECT_EQ(In(0, "In_InCombat"), c.afterFrameEnd) << c.mode;
        // The frame end has already cleared a one-frame signal, so the value is set again;
        // otherwise the transition half would find it clear whatever the mask says.
        e.SetEvent(tested, true, -1);   // value only: the masks stay as the mode left them
        e.SetEvent(InSignal("In_Standing"), true, EventComp::kOneFrame);
        // The starting state differs from case to case, so the change is checked by inequality
        // instead of by name.
        const uint32_t before = comp->GetCurrentStateId(0);
        comp->Think(0.1f);
        // Without a change of state the transition mask is never put to use, and the next check
        // would prove nothing.
        ASSERT_NE(comp->GetCurrentStateId(0), before);
        EXPECT_EQ(In(0, "In_InCombat"), c.afterTransition) << c.mode;
        // Ends the frame so that the one-frame In_Standing is gone before the next case begins.
        comp->ApplySignalMasks(true);
    }
}

// Grab leaves on the very signal that led into it. If the change did not consume the signal, the
// second Think would bounce the layer back to Idle.
TEST_F(MoveSetStateMachineTest, AHeldUntilTransitionSignalIsConsumedByTheChangeItCauses)
{
    Morvek::MoveSetComp* comp = Single({State("Idle", {On("Grab", "In_PerformGrapple")}), State("Grab", {On("Idle", "In_PerformGrapple")})});
    ASSERT_TRUE(comp);
    Events().SetEvent(Morvek::kIn_PerformGrapple, true, EventComp::kUntilTransition);
    // Several frame ends pass without a Think, showing that only a transition uses the signal up,
    // not time.
    for (int frame = 0; frame < 3; ++frame)
        comp->ApplySignalMasks(true);
    EXPECT_TRUE(In(0, "In_PerformGrapple"));
    comp->Think(0.1f);
    EXPECT_EQ(comp->GetCurrentStateId(0), Crc("Grab"));
    EXPECT_FALSE(In(0, "In_PerformGrapple"));
    comp->Think(0.1f);
    EXPECT_EQ(comp->GetCurrentStateId(0), Crc("Grab"));
}

// Counts what the body is asked to do on each jump and compares it with whether the machine holds
// a current ability, since the two can differ.
TEST_F(MoveSetStateMachineTest, EnteringAStateStartsItsAbilityOnlyWithoutChoresOrReactions)
{
    MacroState castOnly = State("Cast");
    castOnly.abilities = {{"Plenk/Abilities/zap.ability.xml"}};
    MacroState castWithChore = State("CastChore");
    castWithChore.abilities = {{"Plenk/Abilities/zap.ability.xml"}};
    castWithChore.chores = {{"swing", "b"}};
    MacroState twoAbilities = State("Twice");
    twoAbilities.abilities = {{"Plenk/Abilities/zap.ability.xml"}, {"Plenk/Abilities/zap.ability.xml"}};
    std::vector<MacroState> states = {State("Idle"), castOnly, castWithChore, twoAbilities};
    // OpenRoom is called directly because the ability file has to lie in the same pack as the move
    // set, and Open writes move sets only.
    OpenRoom({{MoveSetWrite::Path("m"), MoveSetWrite::Write({"Idle", states})},
              {"Plenk/Abilities/zap.ability.xml", "<?xml version=\"1.0\"?>\n<Ability ver=\"1\"><strName>zap</strName></Ability>\n"}});
    // The recording body logs chores by declared name, so without this the entry would not read
    // "play swing".
    Declare({"swing"});
    Morvek::MoveSetComp* comp = Character(1, "m");
    ASSERT_TRUE(comp);
    Morvek::MoveSetStateMachine& main = comp->Layer(0);

    // Drops what was logged so far, so that the counts below cover this jump alone.
    body.log.clear();
    ASSERT_TRUE(main.JumpToMacroState(Crc("Cast")));
    EXPECT_EQ(body.Count("ability"), 1);
    EXPECT_TRUE(main.HasCurrentAbility());

    body.log.clear();
    // With a chore in the state, the ability is not started on entry but is still kept as the
    // current one.
    ASSERT_TRUE(main.JumpToMacroState(Crc("CastChore")));
    EXPECT_EQ(body.Count("play swing"), 1);
    EXPECT_EQ(body.Count("ability"), 0);
    EXPECT_TRUE(main.HasCurrentAbility());

    // Several abilities name none: the previous state's is not kept.
    body.log.clear();
    ASSERT_TRUE(main.JumpToMacroState(Crc("Twice")));
    EXPECT_FALSE(main.HasCurrentAbility());
    EXPECT_EQ(body.Count("ability"), 0);

    // The body still receives the request but answers false, and the machine reports that refusal
    // as an in-signal on the layer.
    body.abilityStarts = false;
    ASSERT_TRUE(main.JumpToMacroState(Crc("Cast")));
    EXPECT_TRUE(In(0, "In_AbilityFailed"));
}

// The recording body decides what counts as an overlay: attack is declared as a full-body chore,
// wave as an overlay. All three layers carry the same states, so any layer can be sent to any of
// them.
TEST_F(MoveSetStateMachineTest, BodyModeAndLocomotionFollowTheChoresOfTheState)
{
    MacroState full = State("Full");
    full.chores = {{"attack", "b"}};
    MacroState overlayOnly = State("Wave");
    overlayOnly.chores = {{"wave", "b"}};
    MacroState still = State("Still");
    still.locomotionDisabled = true;
    MacroState react = State("Fall");
    react.reactions = {{"Knockdown"}};
    const std::vector<MacroState> states = {State("Idle"), full, overlayOnly, still, react};
    Open({{"m", {"Idle", states}}, {"c", {"Idle", states}}, {"o", {"Idle", states}}});
    Declare({"attack"}, {"wave"});
    Morvek::MoveSetComp* comp = Character(1, "m", "c", "o");
    ASSERT_TRUE(comp);

    // Mode 1 comes from a full-body chore or from disabled locomotion, mode 2 from a reaction, and
    // mode 0 from overlay chores or no chores. Idle comes last to show that the mode falls back
    // from 2 to 0 on leaving Fall.
    struct Case {
        const char* state;
        int bodyMode;
    } const cases[] = {{"Full", 1}, {"Wave", 0}, {"Still", 1}, {"Fall", 2}, {"Idle", 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(comp->Layer(0).JumpToMacroState(Crc(c.state))) << c.state;
        EXPECT_EQ(comp->Layer(0).BodyMode(), c.bodyMode) << c.state;
    }
    // Overlay-only states leave locomotion free: it starts for layers 0 and 1, never 2.
    for (int layer = 0; layer < 3; ++layer) {
        body.log.clear();
        ASSERT_TRUE(comp->Layer(layer).JumpToMacroState(Crc("Wave")));
        // The 1 in the log entry is the character's id, not a count or a layer.
        EXPECT_EQ(body.Count("locomotion 1"), layer < 2 ? 1 : 0) << layer;
    }
    // A full-body chore on any layer keeps locomotion off for all of them.
    ASSERT_TRUE(comp->Layer(2).JumpToMacroState(Crc("Full")));
    body.log.clear();
    // The same jump did start locomotion in the loop above; the only difference now is layer 2
    // standing in Full.
    ASSERT_TRUE(comp->Layer(0).JumpToMacroState(Crc("Wave")));
    EXPECT_EQ(body.Count("locomotion 1"), 0);
}

// Character 1 has an overlay move set and character 2 has none, but both make the same change on
// the main layer. The signal must reach layer 2 of the first and appear on neither checked layer
// of the second.
TEST_F(MoveSetStateMachineTest, AMainLayerChangeTellsTheOverlayLayerOnlyWhenItIsActive)
{
    const std::vector<MacroState> states = {State("Idle", {On("Walk", "In_Standing")}), State("Walk")};
    Open({{"m", {"Idle", states}}, {"o", {"OIdle", {State("OIdle")}}}});
    Morvek::MoveSetComp* with = Character(1, "m", "", "o");
    Morvek::MoveSetComp* without = Character(2, "m");
    ASSERT_TRUE(with && without);
    for (RenID ren : {RenID(1), RenID(2)}) {
        events.GetEventComp(ren)->SetEvent(InSignal("In_Standing"), true, EventComp::kHeld);
        manager.GetMoveSetStateMachine(ren)->Think(0.1f);
        EXPECT_EQ(manager.GetMoveSetStateMachine(ren)->GetCurrentStateId(0), Crc("Walk"));
    }
    EXPECT_TRUE(In(2, "InOverlay_HitReact_MainMovesetChangedState", 1));
    EXPECT_FALSE(In(2, "InOverlay_HitReact_MainMovesetChangedState", 2));
    EXPECT_FALSE(In(0, "InOverlay_HitReact_MainMovesetChangedState", 2));
}

// Out_Moving carries the flag that clears it when Run is left, while Out_IsReady does not, so the
// latter stays set until something else clears it.
TEST_F(MoveSetStateMachineTest, ResetReentersTheStartStateAndClearingClearsItsOnEnterSignals)
{
    MacroState idle = State("Idle", {On("Run", "In_Standing")});
    idle.onEnter = {{"Out_IsReady", true, false}};
    MacroState run = State("Run");
    run.onEnter = {{"Out_Moving", true, true}};
    Morvek::MoveSetComp* comp = Single({idle, run});
    ASSERT_TRUE(comp);
    Morvek::MoveSetStateMachine& main = comp->Layer(0);
    EXPECT_TRUE(Out(0, "Out_IsReady"));
    ASSERT_TRUE(main.JumpToMacroState(Crc("Run")));
    EXPECT_TRUE(Out(0, "Out_Moving"));
    Events().SetEvent(InSignal("In_InCombat"), true, EventComp::kHeld);

    // Without clearing, the reset still leaves Run and enters Idle properly: exit clearing
    // happens, on-enter signals are written again and held in-signals stay.
    main.Reset(false);
    EXPECT_EQ(main.CurrentStateId(), Crc("Idle"));
    EXPECT_FALSE(Out(0, "Out_Moving"));   // cleared on exit
    EXPECT_TRUE(Out(0, "Out_IsReady"));
    EXPECT_TRUE(In(0, "In_InCombat"));

    // Idle writes Out_IsReady on entry, so finding it clear means the signals are wiped after the
    // start state is entered, not before.
    main.Reset(true);
    EXPECT_FALSE(Out(0, "Out_IsReady"));
    EXPECT_FALSE(In(0, "In_InCombat"));
    EXPECT_FALSE(Out(0, "Out_Gravity"));

    // An unknown target makes the jump return false and leaves the current state as it was.
    EXPECT_FALSE(main.JumpToMacroState(Crc("Nowhere")));
    EXPECT_EQ(main.CurrentStateId(), Crc("Idle"));
}

// A sets Out_Blocking on exit and B clears it on entry. Ending clear proves the order, because the
// reverse order would leave it set.
TEST_F(MoveSetStateMachineTest, OnExitSignalSetsAreWrittenBeforeTheNextStatesOnEnterSets)
{
    MacroState a = State("A", {Always("B")});
    a.onExit = {{"Out_Blocking", true, false}, {"Out_Drift", false, false}};
    MacroState b = State("B");
    b.onEnter = {{"Out_Blocking", false, false}};
    Morvek::MoveSetComp* comp = Single({a, b});
    ASSERT_TRUE(comp);
    // Set beforehand so that the false written on exit has something to clear; a signal already
    // clear would pass without any write.
    Morvek::WriteSignal(comp->Layer(0).outSignals, OutSignal("Out_Drift"), true);
    comp->Think(0.1f);
    EXPECT_FALSE(Out(0, "Out_Blocking"));
    EXPECT_FALSE(Out(0, "Out_Drift"));
}

// The end-of-frame and transition passes clear exactly the in-signals whose
// mask bit is 0, whatever sequence of keeps wrote the masks: a word whose
// last zero is kept again is left alone, one with a zero left is still
// cleared, and a bind keeps everything again.
TEST_F(MoveSetStateMachineTest, TheMaskPassesClearWhatTheMasksDoNotKeep)
{
    Morvek::MoveSetComp* comp = Single({State("Idle")});
    ASSERT_TRUE(comp);
    Morvek::MoveSetStateMachine& main = comp->Layer(0);
    // BoundMoveSet hands out a const pointer while Bind takes a mutable one, and binding the same
    // set again is the way to restart the masks.
    Morvek::MoveSetStateMachine::MoveSet* const moveSet = const_cast<Morvek::MoveSetStateMachine::MoveSet*>(main.BoundMoveSet());
    const auto bind = [&] { main.Bind(moveSet, 1, 0); };   // masks all ones, over the defaults the events wrote
    bind();
    // Signals 0 and 31 are the two ends of word 0, and 32 starts word 1. For word 0 the frame-end
    // mask runs 0xFFFFFFFE, 0x7FFFFFFE, 0x7FFFFFFF, 0xFFFFFFFF over the first four steps, so it
    // passes through one zero, two zeros, one again and none.
    const struct {
        int signal;
        bool atFrameEnd;
        bool acrossTransition;
    } steps[] = {
        {0, false, true},    {31, false, false}, {0, true, true}, {31, true, true},
        {32, true, false},   {Morvek::kMoveSetInSignalCount - 1, false, false}, {33, false, true},
        {-1, false, false},  {Morvek::kMoveSetInSignalWords * 32, false, false},   // out of range: nothing
    };
    // Every in-signal is set first, so after the pass each word must equal its mask exactly: a
    // missed clear leaves an extra bit and a wrong clear loses one.
    const auto expectPass = [&](bool endOfFrame, const uint32_t* mask, int step) {
        for (uint32_t& word : main.inSignals)
            word = ~0u;
        main.transitionHappened = !endOfFrame;
        main.ApplyLayerSignalMasks(endOfFrame);
        for (int w = 0; w < Morvek::kMoveSetInSignalWords; ++w)
            EXPECT_EQ(main.inSignals[w], mask[w]) << "step " << step << " word " << w << (endOfFrame ? " frame end" : " transition");
    };
    for (int i = 0; i < int(std::size(steps)); ++i) {
        main.SetKeepAtFrameEnd(steps[i].signal, steps[i].atFrameEnd);
        main.SetKeepAcrossTransition(steps[i].signal, steps[i].acrossTransition);
        // Out-of-range steps have no bit to look up; for them only the passes below are compared.
        if (steps[i].signal >= 0 && steps[i].signal < Morvek::kMoveSetInSignalCount) {
            EXPECT_EQ(Morvek::TestSignal(main.EndOfFrameMask(), steps[i].signal), steps[i].atFrameEnd) << i;
            EXPECT_EQ(Morvek::TestSignal(main.TransitionMask(), steps[i].signal), steps[i].acrossTransition) << i;
        }
        expectPass(true, main.EndOfFrameMask(), i);
        expectPass(false, main.TransitionMask(), i);
    }
    EXPECT_EQ(main.EndOfFrameMask()[0], ~0u);   // steps 0-3 kept word 0 again
    // Signal 33 is still dropped at frame end and 32 across transitions, so this bind has zeros to
    // restore in both masks.
    bind();
    const std::vector<uint32_t> ones(Morvek::kMoveSetInSignalWords, ~0u);
    EXPECT_EQ(std::vector<uint32_t>(main.EndOfFrameMask(), main.EndOfFrameMask() + Morvek::kMoveSetInSignalWords), ones);
    EXPECT_EQ(std::vector<uint32_t>(main.TransitionMask(), main.TransitionMask() + Morvek::kMoveSetInSignalWords), ones);
    expectPass(true, ones.data(), -1);
    expectPass(false, ones.data(), -1);
}

} // namespace

// The comp runs a layer's machine in its think exactly while the machine is
// bound to a move set with a start state, whoever binds it: the comp's own
// binding or a bind of the machine itself. The main layer is watched.
TEST_F(MoveSetStateMachineTest, AThinkRunsTheLayersBoundNowWhoeverBoundThem)
{
    const std::vector<MacroState> states = {State("Idle", {On("Walk", "In_Standing")}), State("Walk")};
    Open({{"m", {"Idle", states}}, {"c", {"Idle", states}}});
    Morvek::MoveSetComp* comp = Character(1, "m");
    ASSERT_TRUE(comp);
    EXPECT_TRUE(comp->ActiveLayersInStep());
    // The steps build on each other. The main layer stays unbound through the third step, where
    // only the cover layer changes, and runs again once the fourth binds it.
    const struct {
        const char* what;
        void (*bind)(Morvek::MoveSetComp&);
        bool mainThinks;
    } steps[] = {
        {"the cover layer bound by the comp", [](Morvek::MoveSetComp& c) { c.SetMoveSet(Key(MoveSetWrite::Path("c")), 1); }, true},
        {"the main layer's machine unbound by itself", [](Morvek::MoveSetComp& c) { c.Layer(0).Bind(nullptr, 1, 0); }, false},
        {"the cover layer unbound by the comp", [](Morvek::MoveSetComp& c) { c.SetMoveSet(0, 1); }, false},
        {"the main layer bound again by the comp", [](Morvek::MoveSetComp& c) { c.SetMoveSet(Key(MoveSetWrite::Path("m")), 0); }, true},
    };
    for (const auto& step : steps) {
        // The result is not checked, because in the last two steps the main layer has no move set
        // at this point.
        comp->Layer(0).JumpToMacroState(Crc("Idle"));   // where a bound layer stood
        step.bind(*comp);
        EXPECT_TRUE(comp->ActiveLayersInStep()) << step.what;
        if (step.mainThinks)
            comp->Layer(0).Init(&Events());
        Events().SetEvent(InSignal("In_Standing"), true, EventComp::kHeld);
        comp->Think(0.1f);
        // Only reaching Walk counts as having run, so nothing is assumed about the state id an
        // unbound layer reports.
        EXPECT_EQ(comp->GetCurrentStateId(0) == Crc("Walk"), step.mainThinks) << step.what;
    }
}

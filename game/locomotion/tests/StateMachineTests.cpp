// The movement code's state-machine template over a recording owner: the
// order of exit and enter, what a transition leaves in the instance, and
// the ids that change nothing.

#include "game/locomotion/StateMachine.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Morvek::kNoState;
using Morvek::StateDataDefault;
using Morvek::StateMachineInstance;

// Logs each operation as text, so a test compares a whole sequence, order included, in one
// assertion. The instance keeps pointers to both this object and its machine, so an Owner has to
// stay at the address where Build ran.
class Owner {
public:
    using Machine = Morvek::StateMachine<Owner>;

    // The returned value is the transition request: kNoState stays, another id asks to go there.
    int Update(const StateDataDefault& d) { log.push_back(std::string("update ") + d.name); return int(next); }
    // While CreateInstance runs the initial enter, the member is not assigned yet, hence the null
    // check and a logged 0. Later enters log the real clock, which shows whether it was reset
    // before the enter operation ran.
    int Enter(const StateDataDefault& d) { log.push_back(std::string("enter ") + d.name + " " + std::to_string(instance ? instance->timeInState : 0.0f)); return 0; }
    int Exit(const StateDataDefault& d) { log.push_back(std::string("exit ") + d.name); return 0; }
    // The payload must point to an int, which is handed back as the id of the state to go to.
    int Event(const StateDataDefault& d, void* e) { log.push_back(std::string("event ") + d.name); return *static_cast<int*>(e); }
    // Writes no log entry of its own, so a log that passes through F shows only exits and enters.
    int ForceThenGo(const StateDataDefault&)
    {
        machine.Advance(*instance, NameCrc("C"));   // an update that forces a state itself
        return int(NameCrc("A"));
    }

    void Build(bool withInitial = true)
    {
        // The order is update, enter, exit, event; a null pointer marks an operation the state
        // does not have.
        const Machine::Ops full{&Owner::Update, &Owner::Enter, &Owner::Exit, &Owner::Event};
        const Machine::Ops noUpdate{nullptr, &Owner::Enter, &Owner::Exit, nullptr};
        const Machine::Ops forcing{&Owner::ForceThenGo, &Owner::Enter, &Owner::Exit, nullptr};
        // The data's name, the last argument, is what the log prints. Had the second definition
        // won, entries would read "A2" and A would have lost its update.
        machine.AddState(NameCrc("A"), "A", full, {"A"});
        machine.AddState(NameCrc("A"), "A2", noUpdate, {"A2"});   // ignored: the first definition stays
        machine.AddState(NameCrc("B"), "B", noUpdate, {"B"});
        machine.AddState(NameCrc("C"), "C", full, {"C"});
        machine.AddState(NameCrc("F"), "F", forcing, {"F"});
        // An initial id that matches no state leaves the new instance in kNoState, with no enter
        // run.
        if (!withInitial)
            machine.initialState = NameCrc("nowhere");
        instance = machine.CreateInstance(this);
    }

    Machine machine;
    std::unique_ptr<StateMachineInstance> instance;
    std::vector<std::string> log;
    uint32_t next = kNoState;
};

using Log = std::vector<std::string>;

TEST(StateMachine, TheFirstDefinitionOfAnIdStaysAndTheFirstIdIsTheInitialState)
{
    Owner o;
    o.Build();
    EXPECT_EQ(o.machine.initialState, NameCrc("A"));
    ASSERT_NE(o.machine.GetState(NameCrc("A")), nullptr);
    EXPECT_STREQ(o.machine.GetState(NameCrc("A"))->name, "A");
    EXPECT_EQ(o.machine.GetState(NameCrc("Z")), nullptr);
    EXPECT_EQ(o.log, (Log{"enter A 0.000000"}));    // creation enters without an exit
    EXPECT_EQ(o.instance->currentState, NameCrc("A"));
    EXPECT_EQ(o.instance->previousState, kNoState);
    EXPECT_EQ(o.instance->controller, &o.machine);
    EXPECT_EQ(o.instance->owner, &o);
}

TEST(StateMachine, AdvanceTransitionsOncePerCallAndReturningTheCurrentIdRestartsIt)
{
    Owner o;
    o.Build();
    o.log.clear();
    o.instance->timeInState = 2.5f;
    EXPECT_EQ(o.machine.Advance(*o.instance, kNoState), kNoState);   // update says stay
    // Advance adds no time itself; the clock keeps the 2.5 it was given.
    EXPECT_EQ(o.instance->timeInState, 2.5f);

    o.next = NameCrc("A");
    // The instance's controller pointer is enough to advance it, without knowing the machine.
    EXPECT_EQ(o.instance->controller->Advance(*o.instance, kNoState), NameCrc("A"));
    // The first "update A" comes from the call that stayed, since the log was not cleared in
    // between. The restart is a full transition: exit, clock back to 0, then enter.
    EXPECT_EQ(o.log, (Log{"update A", "update A", "exit A", "enter A 0.000000"}));
    EXPECT_EQ(o.instance->previousState, NameCrc("A"));
    EXPECT_EQ(o.instance->timeInState, 0.0f);

    o.log.clear();
    o.next = NameCrc("C");
    EXPECT_EQ(o.machine.Advance(*o.instance, kNoState), NameCrc("C"));
    EXPECT_EQ(o.log, (Log{"update A", "exit A", "enter C 0.000000"}));   // C's update waits for the next call
    EXPECT_EQ(o.instance->previousState, NameCrc("A"));
}

TEST(StateMachine, UnknownIdsChangeNothing)
{
    Owner o;
    o.Build();
    o.log.clear();
    o.instance->timeInState = 1.0f;
    o.next = NameCrc("Z");
    EXPECT_EQ(o.machine.Advance(*o.instance, kNoState), kNoState);
    // A forced id replaces the update instead of following it, even when the id is unknown: the
    // log below holds just one "update A", from the call before.
    EXPECT_EQ(o.machine.Advance(*o.instance, NameCrc("Z")), kNoState);
    EXPECT_EQ(o.machine.ManualTransition(*o.instance, NameCrc("Z")), kNoState);
    int event = int(NameCrc("Z"));
    EXPECT_EQ(o.machine.OnEvent(*o.instance, &event, kNoState), kNoState);
    EXPECT_EQ(o.log, (Log{"update A", "event A"}));   // neither exit nor enter ran
    EXPECT_EQ(o.instance->currentState, NameCrc("A"));
    EXPECT_EQ(o.instance->timeInState, 1.0f);
}

TEST(StateMachine, AStateWithoutUpdateLeavesOnlyByForce)
{
    Owner o;
    o.Build();
    ASSERT_EQ(o.machine.Advance(*o.instance, NameCrc("B")), NameCrc("B"));
    o.log.clear();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(o.machine.Advance(*o.instance, kNoState), kNoState);
    int event = int(NameCrc("A"));
    // B has no event operation, so the id in the payload is never read.
    EXPECT_EQ(o.machine.OnEvent(*o.instance, &event, kNoState), kNoState);   // no event operation either
    EXPECT_TRUE(o.log.empty());
    // The payload still names A, but the forced id wins; after this, C handles the same payload
    // and goes to A.
    EXPECT_EQ(o.machine.OnEvent(*o.instance, &event, NameCrc("C")), NameCrc("C"));   // forced
    EXPECT_EQ(o.log, (Log{"exit B", "enter C 0.000000"}));
    o.log.clear();
    EXPECT_EQ(o.machine.OnEvent(*o.instance, &event, kNoState), NameCrc("A"));
    EXPECT_EQ(o.log, (Log{"event C", "exit C", "enter A 0.000000"}));
}

TEST(StateMachine, ReenteringRunsEnterOnlyAndKeepsTheClock)
{
    Owner o;
    o.Build();
    o.machine.Advance(*o.instance, NameCrc("C"));
    o.log.clear();
    o.instance->timeInState = 0.75f;
    EXPECT_EQ(o.machine.ReenterCurrentState(*o.instance), NameCrc("C"));
    // The 0.75 inside the enter entry shows that the clock was already kept while enter ran.
    // Returning the current id from an update would instead exit first and enter at 0.
    EXPECT_EQ(o.log, (Log{"enter C 0.750000"}));
    EXPECT_EQ(o.instance->previousState, NameCrc("A"));
    EXPECT_EQ(o.instance->timeInState, 0.75f);
}

TEST(StateMachine, AnInstanceWithoutAStateIsInertUntilAManualTransition)
{
    Owner o;
    o.Build(false);
    EXPECT_EQ(o.instance->currentState, kNoState);
    EXPECT_TRUE(o.log.empty());
    // Would cause a move to A if an update ran; with no current state there is none to ask, so
    // Advance returns kNoState.
    o.next = NameCrc("A");
    EXPECT_EQ(o.machine.Advance(*o.instance, kNoState), kNoState);
    EXPECT_EQ(o.machine.ReenterCurrentState(*o.instance), kNoState);
    EXPECT_EQ(o.machine.ManualTransition(*o.instance, NameCrc("B")), NameCrc("B"));
    EXPECT_EQ(o.log, (Log{"enter B 0.000000"}));   // no exit from no state
    EXPECT_EQ(o.instance->previousState, kNoState);
}

TEST(StateMachine, AStateForcedByAnUpdateIsTheOneLeft)
{
    Owner o;
    o.Build();
    o.machine.Advance(*o.instance, NameCrc("F"));
    o.log.clear();
    EXPECT_EQ(o.machine.Advance(*o.instance, kNoState), NameCrc("A"));
    // Traced: F's update forces C, giving "exit F" and "enter C"; its returned A is then applied
    // to the state current by that time, giving "exit C" and "enter A". If the outer call had
    // remembered F from before the update, F would be exited twice and previousState would be F.
    // C's update does not run in between.
    EXPECT_EQ(o.log, (Log{"exit F", "enter C 0.000000", "exit C", "enter A 0.000000"}));
    EXPECT_EQ(o.instance->previousState, NameCrc("C"));
}

} // namespace

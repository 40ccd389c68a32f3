// The gripper of a held character destroyed while each grip reaction runs,
// as the game destroys an entity: its grip component, its event component
// and then the entity. The reaction must notice at its next update that the
// grip is gone, and its exit must leave nothing of its own running on the
// held body (a behaviour left running would read the freed scratch record).
#include "game/reactions/tests/ReactionGripFixture.h"

#include "game/locomotion/MoveSetSignals.h"

namespace ReactionGripTests {

namespace lifetime {

constexpr auto kEnter = ReactionExecutionState::Enter;
constexpr auto kUpdate = ReactionExecutionState::Update;
constexpr auto kExit = ReactionExecutionState::Exit;

class ReactionGripLifetimeTest : public ReactionGripFixture {
protected:
    // A gripper of its own for each case, holding the character in the slot's state.
    void NewGripper(const char* name, Morvek::VurorGripParams::State state)
    {
        mGripperComp = Character(name, Vec4(0, 0, 5));
        mGripper = mGripperComp->owner;
        mGrip = Morvek::gpVurorGripManager->CreateVurorGripComp(mGripper);
        mSlot = mGrip->FindOrAllocateSlot(mHeld, true);
        ASSERT_GE(mSlot, 0);
        Slot().ren = mHeld;
        Slot().state = state;
        SetTarget(0, 2.5f, 4);
        Morvek::gpSocialManager->GetSocialComp(mHeld)->SetLastAttacker(mGripper, 0);
    }
    void DestroyGripperEntity()
    {
        Morvek::gpVurorGripManager->DestroyComp(mGripper);
        Morvek::gpEventManager->DestroyEventComp(mGripper);
        Morvek::RenDestroy(mGripper);
        mGrip = nullptr;
    }
};

TEST_F(ReactionGripLifetimeTest, TheGripperDestroyedDuringEachReactionEndsItAndItsExitLeavesNothingRunning)
{
    using P = Morvek::VurorGripParams;
    const struct {
        const char* name;
        Morvek::ReactionFunction function;
        P::State state;
        bool needsTheGripper;  // the next update after the loss answers false
    } cases[] = {
        {"hold", Morvek::ReactionVurorGripHold, P::kHolding, true},
        {"choke", Morvek::ReactionVurorGripChoke, P::kHolding, true},
        {"lift", Morvek::ReactionVurorGripLift, P::kHolding, true},
        {"impale", Morvek::ReactionVurorGripImpale, P::kHolding, true},
        {"throw", Morvek::ReactionVurorGripThrow, P::kThrownAtTarget, true},
        {"translate", Morvek::ReactionVurorGripTranslate, P::kMoving, true},
        {"ground impale", Morvek::ReactionGroundImpale, P::kHolding, false},  // the pinned body falls on its own
    };
    // The fixture's own gripper goes first: every case makes its own.
    DestroyGripperEntity();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("gripper") + std::to_string(++n);
        NewGripper(name.c_str(), c.state);
        if (c.state == P::kThrownAtTarget) {
            Slot().throwTarget = mWorld.Entity((name + "-target").c_str(), Vec4(10, 1.3f, 0));
            Slot().throwSpeed = 10.0f;
            Slot().throwRequestDirection[0] = 1.0f;
        }
        BehaviorGlueFake::Get().running[Body()].clear();
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(c.function, kEnter));
        ASSERT_TRUE(Run(c.function, kUpdate));
        ASSERT_TRUE(Run(c.function, kUpdate));
        DestroyGripperEntity();
        ASSERT_EQ(Morvek::GripperOf(mHeld), 0u);
        if (c.needsTheGripper)
            EXPECT_FALSE(Run(c.function, kUpdate));
        else
            for (int i = 0; i < 3; ++i)
                Run(c.function, kUpdate);
        Run(c.function, kExit);
        EXPECT_TRUE(BehaviorGlueFake::Get().running[Body()].empty()) << "a behaviour of the reaction still runs";
        EXPECT_FALSE(Events(mHeld)->TestState(Morvek::kIn_NoAgentsLeft));
    }
}

} // namespace lifetime

} // namespace ReactionGripTests

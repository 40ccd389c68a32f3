// The vazid-lock reaction over a recording stand-in of the contest, and the
// no-agents-left fallback, on characters that play chores of a real chore set.
#include "game/reactions/tests/ReactionChoreFixture.h"

#include "game/ai/AIManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/AnimationMoveSetBody.h"
#include "game/locomotion/MicroState.h"
#include "game/locomotion/MoveSetSignals.h"

#include <gtest/gtest.h>

#include <vector>

namespace ReactionChoreTests {
namespace {

using Morvek::ReactionExecutionState;
using Morvek::RenID;

// What the contest was asked, and what it answers.
struct Contest {
    bool resolved = false, winner = false;
    std::vector<std::string> calls;
};
Contest* gContest = nullptr;

class BrainEventRecorder : public Morvek::AIManager {
public:
    void HandleBrainEvent(RenID ai, uint32_t eventCrc) override { events.emplace_back(ai, eventCrc); }
    std::vector<std::pair<RenID, uint32_t>> events;
};

class ReactionVurorLockTest : public ReactionChoreFixture {
protected:
    void SetUp() override
    {
        ReactionChoreFixture::SetUp();
        AddChore("vurorlock", {{"VurorLock_Loop", -1.0f}, {"VurorLock_Win", 1.0f}, {"VurorLock_Lose", 1.0f}});
        gContest = &mContest;
        Morvek::VurorLockContestServices& s = Morvek::GetVurorLockContestServices();
        s.start = [](Morvek::VurorLockState&) { gContest->calls.push_back("start"); };
        s.isResolved = [](Morvek::VurorLockState&) { return gContest->resolved; };
        s.isWinner = [](Morvek::VurorLockState&) { return gContest->winner; };
        s.finish = [](Morvek::VurorLockState&) { gContest->calls.push_back("finish"); };
        Pair();
    }
    // Two fresh characters paired in a contest of the chore.
    void Pair()
    {
        const std::string n = std::to_string(mPairs++);
        mSelf = Character(("self" + n).c_str(), Vec4())->owner;
        mOther = Character(("other" + n).c_str(), Vec4(2, 0, 0))->owner;
        Lock(mSelf).opponent = mOther, Lock(mSelf).choreCrc = NameCrc("vurorlock");
        Lock(mOther).opponent = mSelf, Lock(mOther).choreCrc = NameCrc("vurorlock");
        mState.Reset(0.0f);
    }
    void TearDown() override
    {
        Morvek::GetVurorLockContestServices() = {};
        gContest = nullptr;
        ReactionChoreFixture::TearDown();
    }
    bool Run(ReactionExecutionState phase) { return Morvek::ReactionVurorLock(phase, mSelf, &mState, nullptr); }
    uint32_t PlayedBlock() const { return Morvek::ReactionChoreHandle(mState).mBlockCrc; }

    Contest mContest;
    int mPairs = 0;
    RenID mSelf = 0, mOther = 0;
    Morvek::ReactionStateData mState;
};

TEST_F(ReactionVurorLockTest, LoopsUntilTheContestIsDecidedThenPlaysItsResultAtOnce)
{
    const struct {
        const char* what;
        bool resolved, winner;
        const char* block;  // after the first update
    } cases[] = {
        {"open", false, false, "VurorLock_Loop"},
        {"won", true, true, "VurorLock_Win"},
        {"lost", true, false, "VurorLock_Lose"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mContest = Contest{c.resolved, c.winner, {}};
        Pair();
        EXPECT_TRUE(Run(ReactionExecutionState::Enter));
        EXPECT_EQ(PlayedBlock(), NameCrc("VurorLock_Loop"));
        EXPECT_EQ(mContest.calls, std::vector<std::string>{"start"});
        EXPECT_TRUE(Run(ReactionExecutionState::Update));
        EXPECT_EQ(PlayedBlock(), NameCrc(c.block));
        EXPECT_EQ(mState.mInts[0], c.resolved ? 2 : 1);
        EXPECT_EQ(mContest.calls.size(), c.resolved ? 2u : 1u);  // settled once, before its block
    }
}

TEST_F(ReactionVurorLockTest, FinishesWhenTheResultBlockEndsAndClosesTheContestOnBothSides)
{
    Morvek::AnimationComp* anim = mManager->GetAnimationComp(mSelf);
    mContest.resolved = true, mContest.winner = true;
    ASSERT_TRUE(Run(ReactionExecutionState::Enter));
    ASSERT_TRUE(Run(ReactionExecutionState::Update));
    ASSERT_EQ(PlayedBlock(), NameCrc("VurorLock_Win"));
    Animate(anim, 0.5f);
    EXPECT_TRUE(Run(ReactionExecutionState::Update));
    Animate(anim, 0.6f);
    EXPECT_FALSE(Run(ReactionExecutionState::Update));

    EXPECT_FALSE(Run(ReactionExecutionState::Exit));
    EXPECT_EQ(Lock(mSelf).opponent, 0u);
    EXPECT_EQ(Lock(mOther).opponent, 0u);
    EXPECT_EQ(Lock(mOther).choreCrc, 0u);
}

TEST_F(ReactionVurorLockTest, EndsAtOnceWithoutAnOpponentAndTellsAnAIsBrainAsItStarts)
{
    BrainEventRecorder brains;
    Morvek::gpAIManager = &brains;
    ASSERT_NE(brains.GetOrCreateAIComp(mSelf), nullptr);
    EXPECT_TRUE(Run(ReactionExecutionState::Enter));
    ASSERT_EQ(brains.events.size(), 1u);
    EXPECT_EQ(brains.events[0], std::make_pair(mSelf, 0x6C143554u));
    Lock(mSelf).opponent = 0;  // the other side closed the contest
    EXPECT_FALSE(Run(ReactionExecutionState::Update));
    brains.DestroyAll();
    Morvek::gpAIManager = nullptr;
}

class ReactionNoAgentsLeftTest : public ReactionChoreFixture {
protected:
    bool Run(RenID owner, ReactionExecutionState phase)
    {
        return Morvek::ReactionNoAgentsLeft(phase, owner, &mState, nullptr);
    }
    Morvek::ReactionStateData mState;
};

TEST_F(ReactionNoAgentsLeftTest, BlendsBackCrouchesForTheChoresLengthAndThenClearsTheSignal)
{
    AddChore("CHORE_A2B_IDLE_DUCK", {{"duck", 0.8f}});
    Morvek::AnimationComp* anim = Character("crouching", Vec4());
    AddPart(anim, "Spine[0]", Vec4(0, 0.2f, 0));
    Drive(anim);
    Morvek::EventComp* events = Events(anim->owner);
    events->SetEvent(Morvek::kIn_NoAgentsLeft, true, Morvek::EventComp::kHeld);
    mState.Reset(0.0f);

    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Enter));
    EXPECT_TRUE(anim->IsBlendingToAnimation());
    EXPECT_FLOAT_EQ(anim->blendDuration, 0.5f);
    EXPECT_FLOAT_EQ(mState.mFloats[0], 0.8f);
    gEngineFrameTime = 0.4f;
    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Update));
    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Update));  // 0.8: still crouching
    EXPECT_TRUE(events->TestState(Morvek::kIn_NoAgentsLeft));
    EXPECT_FALSE(Run(anim->owner, ReactionExecutionState::Update));
    EXPECT_FALSE(events->TestState(Morvek::kIn_NoAgentsLeft));
}

TEST_F(ReactionNoAgentsLeftTest, WithoutTheCrouchChoreTheFirstUpdateClearsTheSignalAndEnds)
{
    Morvek::AnimationComp* anim = Character("standing", Vec4());
    Morvek::EventComp* events = Events(anim->owner);
    events->SetEvent(Morvek::kIn_NoAgentsLeft, true, Morvek::EventComp::kHeld);
    mState.Reset(0.0f);
    EXPECT_TRUE(Run(anim->owner, ReactionExecutionState::Enter));
    EXPECT_FALSE(Run(anim->owner, ReactionExecutionState::Update));
    EXPECT_FALSE(events->TestState(Morvek::kIn_NoAgentsLeft));
}

TEST_F(ReactionNoAgentsLeftTest, AKnockdownWithNoBodyFreeHandsOverToTheFallbackWhichClearsItsSignal)
{
    Morvek::AnimationComp* anim = Character("knocked", Vec4());
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 0;
    Morvek::InstallReactionFunctions();
    const Morvek::ReactionTypeEntry* table = Morvek::GetReactionTypeTable();
    Morvek::ReactionStateData knock;
    knock.Reset(0.0f);
    EXPECT_FALSE(table[Morvek::FindReactionType(NameCrc("Knockdown"))].mFunction(ReactionExecutionState::Enter,
                                                                                anim->owner, &knock, nullptr));
    ASSERT_TRUE(Events(anim->owner)->TestState(Morvek::kIn_NoAgentsLeft));
    const Morvek::ReactionFunction fallback = table[Morvek::FindReactionType(NameCrc("NoAgentsLeft"))].mFunction;
    ASSERT_EQ(fallback, &Morvek::ReactionNoAgentsLeft);
    mState.Reset(0.0f);
    fallback(ReactionExecutionState::Enter, anim->owner, &mState, nullptr);
    EXPECT_FALSE(fallback(ReactionExecutionState::Update, anim->owner, &mState, nullptr));
    EXPECT_FALSE(Events(anim->owner)->TestState(Morvek::kIn_NoAgentsLeft));
    for (const char* type : {"Death", "Knockdown", "VurorLock", "NoAgentsLeft"})
        Morvek::SetReactionFunction(Morvek::FindReactionType(NameCrc(type)), nullptr);
}

RenID gHeldWeapon = 0;

// A reacting character's melee weapons are marked from the micro state's
// start to its end; the vazid lock lifts the mark again as it enters.
TEST_F(ReactionNoAgentsLeftTest, AReactingCharactersMeleeWeaponsAreMarkedFromEnterToExit)
{
    Morvek::AnimationComp* anim = Character("swordsman", Vec4());
    Morvek::AIManager ais;
    Morvek::gpAIManager = &ais;
    ASSERT_NE(ais.GetOrCreateAIComp(anim->owner), nullptr);
    Morvek::gpMeleeWeaponManager = new Morvek::MeleeWeaponManager;
    gHeldWeapon = mWorld.Entity("sword", Vec4());
    Morvek::MeleeWeaponComp* sword = Morvek::gpMeleeWeaponManager->CreateMeleeWeaponComp(gHeldWeapon, false);
    ASSERT_NE(sword, nullptr);
    const Morvek::QuorvaneServices saved = Morvek::GetQuorvaneServices();
    Morvek::GetQuorvaneServices().aiMeleeWeapon = [](RenID, int slot) { return slot == 0 ? gHeldWeapon : RenID(0); };
    Morvek::MoveSetBody* previous = Morvek::SetMoveSetBody(&Morvek::AnimationMoveSetBody::Instance());
    Morvek::InstallReactionFunctions();

    const struct {
        const char* reaction;
        bool markedInside;
    } cases[] = {{"NoAgentsLeft", true}, {"VurorLock", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reaction);
        Morvek::ReactionDefData def;
        def.reaction = NameCrc(c.reaction);
        Morvek::MicroStateReaction micro(anim->owner, def);
        micro.OnEnterState();
        EXPECT_EQ(sword->suppressed, c.markedInside);
        EXPECT_TRUE(sword->suppressedPending);  // the blade is refreshed at the next react pass
        sword->suppressedPending = false;
        micro.OnUpdateState();
        EXPECT_EQ(sword->suppressed, c.markedInside);
        micro.OnExitState();
        EXPECT_FALSE(sword->suppressed);
        EXPECT_TRUE(sword->suppressedPending);
        sword->suppressedPending = false;
    }

    for (const char* type : {"Death", "Knockdown", "GetUp", "GorvathAirborne", "ApplyVuror", "VurorLock", "NoAgentsLeft"})
        Morvek::SetReactionFunction(Morvek::FindReactionType(NameCrc(type)), nullptr);
    Morvek::SetMoveSetBody(previous);
    Morvek::GetQuorvaneServices() = saved;
    delete Morvek::gpMeleeWeaponManager;
    Morvek::gpMeleeWeaponManager = nullptr;
    ais.DestroyAll();
    Morvek::gpAIManager = nullptr;
}

} // namespace
} // namespace ReactionChoreTests

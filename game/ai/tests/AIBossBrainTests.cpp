// The boss brains in the abilities' test world: the queue brain's requests,
// sequence and probability draws, the messages its scripts hear, its guard
// phase and the table of behaviour data it shares with scripts; the boss
// type's readiness around its grip and its requested ability; and the two
// flying abilities on AIs and on Rens without the parts they need.
#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBossBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/FlyingAbilities.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/base/MessageComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// One heard MsgNotifyAIMsg, kept as plain copies of its type and request id so that a test can
// still read them after the message itself is gone.
struct HeardAIMsg {
    uint32_t type;
    int32_t requestId;
};
// The message handlers are lambdas without captures, so they reach the running fixture's lists
// through these two pointers. They are set between SetUp and TearDown, and the handlers use them
// without a null check, so no message may be delivered to a boss outside that span.
std::vector<HeardAIMsg>* gAIMsgs = nullptr;
std::vector<MsgNotifyAIProjectileHitMsg::Fields>* gHits = nullptr;

// Adds the AI attributes, the flying abilities and two message recorders to the abilities' world.
// A test makes its bosses with MakeBoss, drives the brain directly or with Advance and Think, then
// reads the brain's public state and the recorded messages.
class AIBossBrainTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        RegisterFlyingAbilities();
        gAIMsgs = &aiMsgs;
        gHits = &hits;
    }
    void TearDown() override
    {
        gAIMsgs = nullptr;
        gHits = nullptr;
        AbilityWorld::TearDown();
    }
    // The boss type is written before the AI component is created and initialised, because the
    // choice of brain depends on it. The recorders are registered last, so whatever is sent while
    // the AI is set up does not appear in the lists.
    AIComp* MakeBoss(const char* name, int type = kAIBossTypeValue)
    {
        const RenID id = Make(name, Vec4(0, 0, 0, 1), kCharacter | kSocial);
        RenAttribSetValue(id, kAIBossTypeAttrib, Def::DT_INT, uint32_t(type));
        aiManager->GetOrCreateAIComp(id);
        aiManager->InitAIComp(id);
        GameComp* game = gpGameManager->FindGameComp(id);
        game->SetMaxHealth(100.0f);
        game->SetHealth(100.0f);
        // An AI without support counts as blocked (AIBrainTest reads code 11 for it), which would
        // stop the brain from acting in these tests.
        SetIn(id, kIn_Supported, true);
        MessageComp* messages = gpGameMessageMgr->GetOrCreateMessageComp(id);
        messages->RegisterHandler(MsgNotifyAIMsg::Type(), [](const GameMessage& m, RenID, RenID) {
            gAIMsgs->push_back({static_cast<const MsgNotifyAIMsg&>(m).Get().msgType,
                                static_cast<const MsgNotifyAIMsg&>(m).Get().abilityRequestID});
            return true;
        });
        messages->RegisterHandler(MsgNotifyAIProjectileHitMsg::Type(), [](const GameMessage& m, RenID, RenID) {
            gHits->push_back(static_cast<const MsgNotifyAIProjectileHitMsg&>(m).Get());
            return true;
        });
        return AI(id);
    }
    // The cast's result is used unchecked, so the AI must have been made with a type that gives a
    // boss brain.
    static AIBossBrain& Boss(AIComp* ai) { return *dynamic_cast<AIBossBrain*>(ai->brain); }
    int Heard(uint32_t type) const
    {
        int n = 0;
        for (const HeardAIMsg& m : aiMsgs)
            n += m.type == type ? 1 : 0;
        return n;
    }

    std::vector<HeardAIMsg> aiMsgs;
    std::vector<MsgNotifyAIProjectileHitMsg::Fields> hits;
};

TEST_F(AIBossBrainTest, BossDataGiveTheBossBrainForTheQueueAndTheFightType)
{
    AIComp* queue = MakeBoss("queue");
    ASSERT_NE(dynamic_cast<AIBossBrain*>(queue->brain), nullptr);
    EXPECT_EQ(queue->GetBrainType(), eBrainBossOverwrite);
    EXPECT_EQ(Boss(queue).currentRequestId, kBossNoRequest);
    EXPECT_FLOAT_EQ(Boss(queue).lastAbilityScale, 1.0f);
    // Both boss types share the AIBossBrain class and differ in the brain type they report, so a
    // test for one must not rely on the cast alone.
    AIComp* fighter = MakeBoss("fighter", kAIBossFightTypeValue);
    ASSERT_NE(dynamic_cast<AIBossBrain*>(fighter->brain), nullptr);
    EXPECT_EQ(fighter->GetBrainType(), eBrainBoss);
}

// A queue whose only drawable entry cannot interrupt what runs counts no
// valid entry: the draw empties it and answers no request.
TEST_F(AIBossBrainTest, AQueueWhoseOnlyPositiveEntryCannotInterruptIsClearedWithoutARequest)
{
    AIBossBrain& boss = Boss(MakeBoss("boss"));
    // A lower number is the stronger priority: what runs stands at 30000, so the entry queued at
    // 50000 is too weak to interrupt it.
    boss.priority = 30000;
    ASSERT_TRUE(boss.RequestAbilityChangeWithProbability(1.0f, AbilityKey("plain"), 0.0f, -1, 50000, 4, -2));
    // The request returns true because the entry was stored, not because it can be drawn. It could
    // execute but not interrupt, so its weight of 1 is stored as 0 and it stays out of validCount.
    EXPECT_TRUE(boss.probabilityEntries[0].canExecute);
    EXPECT_FALSE(boss.probabilityEntries[0].canInterrupt);
    EXPECT_FLOAT_EQ(boss.probabilityEntries[0].probability, 0.0f);
    EXPECT_EQ(boss.validCount, 0);
    EXPECT_EQ(boss.EvaluateProbabilityAbilityQueue(), kBossNoRequest);
    EXPECT_EQ(boss.probabilityCount, 0);
    EXPECT_FLOAT_EQ(boss.probabilityTotal, 0.0f);
    EXPECT_EQ(boss.currentRequestId, kBossNoRequest);
}

// The scale lowers the weight of the ability drawn last, so that it is less likely to come twice
// running. The first request shows that nothing is scaled before a draw has set lastAbility.
TEST_F(AIBossBrainTest, TheLastDrawnAbilityWeighsByTheScaleWhenQueuedAgain)
{
    AIBossBrain& boss = Boss(MakeBoss("boss"));
    boss.lastAbilityScale = 0.5f;
    ASSERT_TRUE(boss.RequestAbilityChangeWithProbability(10.0f, AbilityKey("plain"), 0.0f, -1, 50000, 1, -2));
    EXPECT_FLOAT_EQ(boss.probabilityEntries[0].probability, 10.0f) << "nothing drawn yet";
    // With a single drawable entry the result does not depend on the random number: the draw must
    // answer that entry's request id, 1.
    EXPECT_EQ(boss.EvaluateProbabilityAbilityQueue(), 1);
    EXPECT_EQ(boss.lastAbility, AbilityKey("plain"));
    EXPECT_EQ(boss.probabilityCount, 0) << "the draw empties the queue";

    // The ability just drawn was queued at 50000. These two come at 40000, a stronger priority, so
    // both can interrupt it and both count as valid.
    ASSERT_TRUE(boss.RequestAbilityChangeWithProbability(10.0f, AbilityKey("plain"), 0.0f, -1, 40000, 2, -2));
    ASSERT_TRUE(boss.RequestAbilityChangeWithProbability(10.0f, AbilityKey("other"), 0.0f, -1, 40000, 3, -2));
    // The scale changes the effective weight and leaves the base as given: 10 * 0.5 = 5 for the
    // repeated ability and 10 for the other, so the total to draw from is 15.
    EXPECT_FLOAT_EQ(boss.probabilityEntries[0].probability, 5.0f);
    EXPECT_FLOAT_EQ(boss.probabilityEntries[0].baseProbability, 10.0f);
    EXPECT_FLOAT_EQ(boss.probabilityEntries[1].probability, 10.0f);
    EXPECT_FLOAT_EQ(boss.probabilityTotal, 15.0f);
    EXPECT_EQ(boss.validCount, 2);
}

TEST_F(AIBossBrainTest, AnEntryTakesFiveFollowUpsAndAFollowUpThatCannotRunTakesTheEntryOut)
{
    AIBossBrain& boss = Boss(MakeBoss("boss"));
    // A follow-up is attached to the entry queued last, so with an empty queue there is nothing to
    // attach it to and the call is refused.
    EXPECT_FALSE(boss.AppendSeqToProbAbility(AbilityKey("other"), 1.0f, -1, 50000, 9, false)) << "no entry yet";
    ASSERT_TRUE(boss.RequestAbilityChangeWithProbability(4.0f, AbilityKey("plain"), 0.0f, -1, 50000, 1, -2));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(boss.AppendSeqToProbAbility(AbilityKey("other"), 1.0f, -1, 50000, 10 + i, false)) << i;
    // The sixth follow-up is refused and the five already stored stay as they were.
    EXPECT_FALSE(boss.AppendSeqToProbAbility(AbilityKey("other"), 1.0f, -1, 50000, 15, false));
    EXPECT_EQ(boss.probabilityEntries[0].followUpCount, 5);

    ASSERT_TRUE(boss.RequestAbilityChangeWithProbability(6.0f, AbilityKey("plain"), 0.0f, -1, 50000, 2, -2));
    ASSERT_EQ(boss.validCount, 2);
    AbilityAssetKey missing;
    // The key is a path's hash and not an empty key, so the refusal is about the ability behind
    // it.
    missing.assetKey = NameCrc("Plenk/Abilities/missing.ability.xml");
    // The entry queued last pays for the bad follow-up: its weight of 6 becomes 0, the total falls
    // from 10 to 4 and the valid count from 2 to 1. The first entry with its five follow-ups is
    // untouched.
    EXPECT_FALSE(boss.AppendSeqToProbAbility(missing, 1.0f, -1, 50000, 20, true));
    EXPECT_FLOAT_EQ(boss.probabilityEntries[1].probability, 0.0f);
    EXPECT_FLOAT_EQ(boss.probabilityTotal, 4.0f);
    EXPECT_EQ(boss.validCount, 1);
}

TEST_F(AIBossBrainTest, ARefusedRequestChangesNothingAndAnAcceptedOneBeginsWithItsRequestId)
{
    AIComp* ai = MakeBoss("boss");
    AIBossBrain& boss = Boss(ai);
    boss.priority = 30000;
    // Taken before the refused request, so that the comparison holds whatever ability the boss
    // starts with.
    const AbilityAssetKey before = ai->currentAbility;
    EXPECT_FALSE(boss.RequestAbilityChange(AbilityKey("plain"), false, 50000, nullptr, 3));
    EXPECT_EQ(boss.currentRequestId, kBossNoRequest);
    EXPECT_EQ(ai->currentAbility, before);
    EXPECT_EQ(boss.priority, 30000);
    EXPECT_TRUE(aiMsgs.empty());

    // 20000 is below the running 30000 and is accepted, while the 50000 above was not.
    EXPECT_TRUE(boss.RequestAbilityChange(AbilityKey("plain"), false, 20000, nullptr, 3));
    EXPECT_EQ(boss.currentRequestId, 3);
    EXPECT_EQ(ai->currentAbility, AbilityKey("plain"));
    ASSERT_FALSE(aiMsgs.empty());
    // The last message is the one checked, which leaves room for an end message of the earlier
    // behaviour in front of it.
    EXPECT_EQ(aiMsgs.back().type, NameCrc("BehaviorBegin"));
    EXPECT_EQ(aiMsgs.back().requestId, 3);
}

// A sequence steps on when its step timer runs out and when the behaviour is
// interrupted; each step begins with its own request id, and the end of the
// last empties it.
TEST_F(AIBossBrainTest, ASequenceAdvancesByItsStepTimerAndByInterrupts)
{
    AIComp* ai = MakeBoss("boss");
    AIBossBrain& boss = Boss(ai);
    // The first step lasts 1 second. The second has a duration of 0, which means no time limit, so
    // it stays until something interrupts it.
    ASSERT_TRUE(boss.AppendAbilitySequence(AbilityKey("plain"), 1.0f, -1, 50000, 7));
    ASSERT_TRUE(boss.AppendAbilitySequence(AbilityKey("other"), 0.0f, -1, 50000, 8));
    // Two steps are queued already, so the loop starts at 2 and fills the remaining places up to
    // kSequenceEntries. The append after it must then fail.
    for (int i = 2; i < AIBossBrain::kSequenceEntries; ++i)
        ASSERT_TRUE(boss.AppendAbilitySequence(AbilityKey("other"), 0.0f, -1, 50000, 100 + i));
    EXPECT_FALSE(boss.AppendAbilitySequence(AbilityKey("other"), 0.0f, -1, 50000, 99)) << "ten are queued";
    // Cuts the queue back to its first two steps by writing the count. The fillers behind them are
    // no longer part of the sequence, so the second step is the last.
    boss.sequenceCount = 2;

    // Nothing of the sequence has run yet. The interrupt ends the current behaviour, heard as
    // exactly one BehaviorEnd, and begins step 0 with its request id 7.
    boss.Interrupt();
    EXPECT_EQ(boss.sequenceIndex, 0);
    EXPECT_EQ(boss.currentRequestId, 7);
    EXPECT_EQ(ai->currentAbility, AbilityKey("plain"));
    EXPECT_FALSE(boss.stepTimer.IsDone(Now()));
    EXPECT_EQ(Heard(NameCrc("BehaviorEnd")), 1);

    // 1.1 seconds is past the first step's 1.0, so the next think finds the timer done and moves
    // on to step 1.
    Advance(1.1f);
    boss.Think();
    EXPECT_EQ(boss.sequenceIndex, 1);
    EXPECT_EQ(boss.currentRequestId, 8);
    EXPECT_EQ(ai->currentAbility, AbilityKey("other"));
    EXPECT_FALSE(boss.stepTimer.IsDone(Now())) << "a step without a duration holds the timer paused";

    // The second step has no time limit, so this interrupt is what ends it. Index -1 together with
    // a count of 0 is the idle state, in which a new sequence can be queued.
    boss.Interrupt();
    EXPECT_EQ(boss.sequenceIndex, -1);
    EXPECT_EQ(boss.sequenceCount, 0);
    EXPECT_EQ(boss.currentRequestId, kBossNoRequest);
}

// The first boss of a fight empties the shared table of behaviour data; one
// made while it lives leaves its queued copies and the script's handles.
TEST_F(AIBossBrainTest, OnlyTheFirstBossEmptiesTheSharedBehaviourData)
{
    AIBehaviorDataPool& pool = GetAIBehaviorDataPool();
    AIBehaviorData data;
    data.kind = kBehaviorDataMovePosition;
    data.autoRelease = false;
    // Allocated before any boss exists, so this handle must no longer resolve once the first boss
    // has been made.
    const int stale = pool.Allocate(data);
    AIComp* first = MakeBoss("first");
    EXPECT_EQ(pool.Get(stale), nullptr);
    EXPECT_EQ(pool.FreeCount(), AIBehaviorDataPool::kSlots);

    const int held = pool.Allocate(data);
    // The queue keeps its own copy of the data under a handle of its own. The two handles are
    // therefore checked separately after the second boss is made.
    ASSERT_TRUE(Boss(first).AppendAbilitySequence(AbilityKey("plain"), 1.0f, held, 50000, 1));
    const int queued = Boss(first).sequence[0].dataHandle;
    ASSERT_NE(pool.Get(queued), nullptr);
    AIComp* second = MakeBoss("second");
    ASSERT_NE(dynamic_cast<AIBossBrain*>(second->brain), nullptr);
    EXPECT_NE(pool.Get(held), nullptr) << "the script's handle";
    EXPECT_NE(pool.Get(queued), nullptr) << "the first boss's queued copy";
    // The pool is shared and is not part of the fixture, so the slots still held here are given
    // back before another test uses it.
    pool.Clear();
}

TEST_F(AIBossBrainTest, TheTenEventsAndTheProjectileHitReachTheBossesScripts)
{
    AIBossBrain& boss = Boss(MakeBoss("boss"));
    // The relayed messages carry the brain's current request id, so it is set to a value that can
    // be recognised in them.
    boss.currentRequestId = 5;
    const char* events[] = {"BehaviorBegin",   "BehaviorEnd",      "BehaviorGetInterrupt",
                            "VurizizeBegin",   "VurizizeEnd",      "BlockedAnAttack",
                            "CounteredAnAttack", "MiniGameBehavior_MiniGameWin", "MiniGameBehavior_MiniGameFail",
                            "BehaviorMoveToSite_Failed"};
    for (const char* name : events) {
        SCOPED_TRACE(name);
        aiMsgs.clear();
        boss.HandleEvent(NameCrc(name), nullptr);
        // Handling one event may send further messages. The relayed event must come first, so the
        // list is cleared before each event and its first element is read.
        ASSERT_GE(aiMsgs.size(), 1u);
        EXPECT_EQ(aiMsgs[0].type, NameCrc(name));
        EXPECT_EQ(aiMsgs[0].requestId, 5);
        // Handling an event such as BehaviorEnd can change the current request, so the id is put
        // back before the next event.
        boss.currentRequestId = 5;
    }
    aiMsgs.clear();
    for (const char* quiet : {"AIGetGrippedBegin", "BehaviorJustTerminate", "SomethingElse"})
        boss.HandleEvent(NameCrc(quiet), nullptr);
    EXPECT_TRUE(aiMsgs.empty());

    // The event carries a pointer to this local object. The brain reads it during the call, and
    // the hit is already in the list on the next line.
    const AIBossBrain::ProjectileHit hit{boss.renID, 4};
    boss.HandleEvent(kBossProjectileHitEvent, &hit);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].hitObject, boss.renID);
    EXPECT_EQ(hits[0].projectileType, 4);

    // Delayed delivery: a clone carries both fields.
    const MsgNotifyAIMsg message(NameCrc("BehaviorEnd"), 12);
    // The clone belongs to the caller. The cast back to the concrete class shows that the copy
    // kept its full type and was not cut down to the base message.
    std::unique_ptr<GameMessage> clone(message.Clone());
    const auto* copy = dynamic_cast<const MsgNotifyAIMsg*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Get().msgType, NameCrc("BehaviorEnd"));
    EXPECT_EQ(copy->Get().abilityRequestID, 12);
    EXPECT_EQ(copy->Type(), MsgNotifyAIMsg::Type());
    const MsgNotifyAIProjectileHitMsg hitMessage(77, 10);
    std::unique_ptr<GameMessage> hitClone(hitMessage.Clone());
    const auto* hitCopy = dynamic_cast<const MsgNotifyAIProjectileHitMsg*>(hitClone.get());
    ASSERT_NE(hitCopy, nullptr);
    EXPECT_EQ(hitCopy->Get().hitObject, 77u);
    EXPECT_EQ(hitCopy->Get().projectileType, 10);
    // Handlers are found by type and then cast without a check, as the recorders in MakeBoss do,
    // so two message classes with the same type would be read as each other.
    EXPECT_NE(MsgNotifyAIMsg::Type(), MsgNotifyAIProjectileHitMsg::Type());
}

// Around a physical reaction: the guard rises once the on-delay has run,
// and drops the off-delay after the reaction ended.
TEST_F(AIBossBrainTest, TheGuardPhaseRunsItsTwoTimersAroundAPhysicalReaction)
{
    AIComp* ai = MakeBoss("boss");
    AIBossBrain& boss = Boss(ai);
    RenAttribSetValue(ai->renID, kBossGuardAttrib, Def::DT_BOOL, 1);
    // An attribute stores 32 raw bits, so the float goes in by its bit pattern. A plain conversion
    // to an integer would turn 0.5 into 0 and remove the delay.
    RenAttribSetValue(ai->renID, kBossGuardOnDelayAttrib, Def::DT_FLOAT, std::bit_cast<uint32_t>(0.5f));
    RenAttribSetValue(ai->renID, kBossGuardOffDelayAttrib, Def::DT_FLOAT, std::bit_cast<uint32_t>(1.0f));

    // guardState runs in a circle: 0 down, 1 waiting for the on-delay, 2 raised, 3 waiting for the
    // off-delay. Events start the waits and Think finishes them.
    boss.HandleEvent(NameCrc("BehaviorGetBlockedByVurizize"), nullptr);
    EXPECT_EQ(boss.guardState, 1);
    Advance(0.3f);
    boss.Think();
    EXPECT_FALSE(ai->guarding);
    // The two advances add up to 0.6 seconds, past the on-delay of 0.5. After the first, at 0.3,
    // the guard had to stay down.
    Advance(0.3f);
    boss.Think();
    EXPECT_TRUE(ai->guarding);
    EXPECT_EQ(boss.guardState, 2);
    boss.HandleEvent(NameCrc("BehaviorGetBlockedByVurizize"), nullptr);
    EXPECT_EQ(boss.guardState, 2) << "raised already";

    boss.HandleEvent(NameCrc("VurizizeEnd"), nullptr);
    EXPECT_EQ(boss.guardState, 3);
    // 0.6 seconds is short of the off-delay of 1.0. The 0.5 that follows brings it to 1.1 and the
    // guard drops.
    Advance(0.6f);
    boss.Think();
    EXPECT_TRUE(ai->guarding);
    Advance(0.5f);
    boss.Think();
    EXPECT_FALSE(ai->guarding);
    EXPECT_EQ(boss.guardState, 0);

    // A grip that holds it takes the guard down at once.
    boss.HandleEvent(NameCrc("BehaviorGetBlockedByVurizize"), nullptr);
    // The grip begins while the guard is waiting in state 1, so the repeated event goes back to 0
    // instead of letting the delay run on.
    SetOut(ai->renID, kOut_IsVurorGripped, true);
    boss.HandleEvent(NameCrc("BehaviorGetBlockedByVurizize"), nullptr);
    EXPECT_EQ(boss.guardState, 0);
}

// The boss type waits while its grip slot holds something in a state that
// does not let it think, and thinks every frame while it was asked for an
// ability other than the one it uses.
TEST_F(AIBossBrainTest, TheBossTypeWaitsOnItsGripAndThinksForADifferentRequestedAbility)
{
    AIComp* ai = MakeBoss("fighter", kAIBossFightTypeValue);
    AIBrain& brain = *ai->brain;
    const RenID held = Make("held", Vec4(0, 0, 3, 1));
    VurorGripManager grips;
    VurorGripManager* const previousGrips = gpVurorGripManager;
    // The brain looks up its grip through the global manager, so the local one stands in for it
    // here. The earlier pointer has to be put back before the local manager goes out of scope.
    gpVurorGripManager = &grips;
    VurorGripComp* grip = grips.CreateVurorGripComp(ai->renID);
    ASSERT_NE(grip, nullptr);
    grip->currentSlot = 0;
    grip->slots[0].ren = held;
    // The think timer is done from the start, so an answer of not ready in the cases below can
    // come from the grip alone.
    brain.thinkTimer.Start(0.0f, Now());

    struct Case {
        int state;
        bool secondary;
        bool ready;
    };
    // States 2, 4 and 11 hold the boss back, except that state 4 with a secondary object lets it
    // think.
    const Case cases[] = {{2, false, false}, {4, false, false}, {4, true, true}, {7, false, true},
                          {8, false, true},  {10, false, true}, {11, false, false}, {1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        grip->slots[0].state = c.state;
        grip->slots[0].secondaryObject = c.secondary;
        EXPECT_EQ(brain.IsReadyToThink(), c.ready);
    }
    // An empty slot no longer holds the boss back whatever its state says, so the rest of the test
    // is about the timer and the request.
    grip->slots[0].ren = 0;

    // With 100 seconds left on the timer, only the requested ability can make the brain ready.
    brain.thinkTimer.Start(100.0f, Now());
    brain.requestedAbility = AbilityKey("plain");
    EXPECT_TRUE(brain.IsReadyToThink()) << "asked for another ability";
    // The request is not cleared when it is carried out. Readiness compares it with the current
    // ability, so it stops forcing thoughts as soon as the two are equal.
    brain.BossThink();
    EXPECT_EQ(ai->currentAbility, AbilityKey("plain"));
    EXPECT_EQ(brain.requestedAbility, AbilityKey("plain")) << "the request stays";
    EXPECT_FALSE(brain.IsReadyToThink()) << "the same ability: the ordinary wait";
    // The components are destroyed while the global still points at their manager, and the earlier
    // manager is restored after that.
    grips.DestroyAllComps();
    gpVurorGripManager = previousGrips;
}

// Starting flight twice keeps both step-height signals; stopping lowers
// them even when they were not raised. A Ren without the AI parts answers
// true and skips what it lacks.
TEST_F(AIBossBrainTest, TheFlyingAbilitiesSwitchFlightAndTheStepHeightSignals)
{
    AIComp* ai = MakeBoss("flyer", 3);
    const RenID ren = ai->renID;
    ASSERT_NE(GetAbilityStart(ABILITYFUNC_START_FLYING), nullptr);
    ASSERT_NE(GetAbilityStart(ABILITYFUNC_STOP_FLYING), nullptr);
    // Drops the events from setting the AI up, so the list compared at the end starts with the
    // first stop.
    ai->brain->events.clear();
    EXPECT_TRUE(AbilityStopFlying(ren));
    EXPECT_FALSE(OutSignalOf(ren, kOut_DisableStepDownHeight));
    EXPECT_FALSE(OutSignalOf(ren, kOut_DisableStepUpHeight));

    // The signals are states and not counters: after two starts, the single stop below lowers both
    // of them.
    for (int i = 0; i < 2; ++i) {
        AbilityData data;
        EXPECT_TRUE(GetAbilityStart(ABILITYFUNC_START_FLYING)(ren, AbilityKey("plain"), &data));
        EXPECT_TRUE(ai->IsFlying());
        EXPECT_TRUE(OutSignalOf(ren, kOut_DisableStepDownHeight));
        EXPECT_TRUE(OutSignalOf(ren, kOut_DisableStepUpHeight));
    }
    AbilityData none;
    EXPECT_TRUE(GetAbilityStart(ABILITYFUNC_STOP_FLYING)(ren, AbilityAssetKey(), &none));
    EXPECT_FALSE(ai->IsFlying());
    EXPECT_FALSE(OutSignalOf(ren, kOut_DisableStepDownHeight));
    EXPECT_FALSE(OutSignalOf(ren, kOut_DisableStepUpHeight));
    // Four calls give four events, so the brain hears of a repeated start, and of a stop without
    // flight, as well.
    const std::vector<uint32_t> heard = {kBrainEventStopFlying, kBrainEventStartFlying, kBrainEventStartFlying,
                                         kBrainEventStopFlying};
    std::vector<uint32_t> flightEvents;
    // The brain may receive other events in between, so the comparison looks at the two flight
    // events and their order.
    for (uint32_t e : ai->brain->events)
        if (e == kBrainEventStartFlying || e == kBrainEventStopFlying)
            flightEvents.push_back(e);
    EXPECT_EQ(flightEvents, heard);

    const RenID plain = Make("plain", Vec4(5, 0, 0, 1), kPlain);
    AbilityData data;
    EXPECT_TRUE(AbilityStartFlying(plain, AbilityKey("plain"), &data));
    EXPECT_TRUE(AbilityStopFlying(plain));
    // Ren 0, an empty key and no data at all are accepted too.
    EXPECT_TRUE(AbilityStartFlying(0, AbilityAssetKey(), nullptr));
}

} // namespace

// The behaviour controller of an AI in the abilities' test world: switching,
// refusing the types without a class, running the current behaviour at its
// frequency behind its validation and the busy check, and the shared table
// of behaviour data.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBehaviorDataPool.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/SteeringBehaviors.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// A behaviour that counts what the controller asks of it.
struct CountingBehavior : AIBehaviorBase {
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override { ++activations, AIBehaviorBase::Activate(); }
    void Deactivate() override { ++deactivations, AIBehaviorBase::Deactivate(); }
    bool Validate() override { return valid; }
    void Think() override { ++thinks; }
    int activations = 0, deactivations = 0, thinks = 0;
    bool valid = true;
};

class AIBehaviorTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        RegisterAIBehaviorClass(eBehaviorChase, [](AIComp& ai, const char* name) -> std::unique_ptr<AIBehaviorBase> {
            return std::make_unique<CountingBehavior>(ai, name);
        });
        GetAIBehaviorDataPool().Clear();
        const RenID id = Make("soldier", Vec4(0, 0, 0, 1), kCharacter | kAI);
        aiManager->InitAIComp(id);
        GameComp* game = gpGameManager->FindGameComp(id);
        game->SetMaxHealth(100.0f);
        game->SetHealth(100.0f);
        ai = AI(id);
        SetIn(id, kIn_Supported, true);
    }
    void TearDown() override
    {
        RegisterAIBehaviorClass(eBehaviorChase, nullptr);
        GetAIBehaviorDataPool().Clear();
        AbilityWorld::TearDown();
    }
    CountingBehavior& Chase() { return *static_cast<CountingBehavior*>(ai->behaviors.GetBehavior(eBehaviorChase)); }

    AIComp* ai = nullptr;
};

TEST_F(AIBehaviorTest, TheFactoryMakesEveryTypeButFifteenAndNamesItByItsSymbol)
{
    for (int type = 0; type < AIBehaviorController::kTypes; ++type) {
        AIBehaviorBase* behavior = ai->behaviors.GetBehavior(type);
        EXPECT_EQ(behavior != nullptr, type != eBehaviorAttackMovingBackwards) << type;
        EXPECT_EQ(ai->behaviors.GetBehavior(type), behavior);   // one instance per type
    }
    EXPECT_EQ(ai->behaviors.GetBehavior(-1), nullptr);
    EXPECT_EQ(ai->behaviors.GetBehavior(46), nullptr);
    EXPECT_STREQ(ai->behaviors.GetBehavior(eBehaviorIdle)->name, "Idle");
    EXPECT_STREQ(ai->behaviors.GetBehavior(eBehaviorThrowObject)->name, "Throw Object");
    EXPECT_FALSE(RegisterAIBehaviorClass(eBehaviorAttackMovingBackwards, nullptr));
    EXPECT_FALSE(RegisterAIBehaviorClass(46, nullptr));
}

TEST_F(AIBehaviorTest, TheSameTypeAgainOnlyRefreshesItsSignalsAndRefusedTypesKeepTheCurrentOne)
{
    Ability* plain = Def("plain");
    plain->mStartEvent.strMoveSetSignal = kIn_ScriptAnimation;
    plain->mStartEvent.strIdleSignal = kIn_GlaiveLock;
    AIBehaviorController& c = ai->behaviors;
    ASSERT_TRUE(c.SetBehavior(eBehaviorChase, 0.0f, nullptr));
    EXPECT_EQ(Chase().activations, 1);
    ai->currentAbility = AbilityKey("plain");
    Advance(0.5f);
    c.behaviorTimer.Start(5.0f, Now());
    ASSERT_TRUE(c.SetBehavior(eBehaviorChase, 0.0f, nullptr));
    EXPECT_EQ(Chase().activations, 1);
    EXPECT_EQ(Chase().deactivations, 0);
    EXPECT_EQ(Chase().moveSetSignal, int(kIn_ScriptAnimation));
    EXPECT_TRUE(InSignalOf(ai->renID, kIn_GlaiveLock));    // the idle signal is up
    EXPECT_TRUE(c.behaviorTimer.IsDone(Now()));            // the timer still restarts

    for (int refused : {int(eBehaviorAttackMovingBackwards), 46, 1000, -1}) {
        EXPECT_FALSE(c.SetBehavior(refused, 0.0f, nullptr)) << refused;
        EXPECT_EQ(c.currentType, eBehaviorChase);
    }
    ai->currentAbility = AbilityAssetKey();
    ASSERT_TRUE(c.SetBehavior(eBehaviorIdle, 3.0f, nullptr));
    EXPECT_EQ(Chase().deactivations, 1);
    EXPECT_FALSE(InSignalOf(ai->renID, kIn_GlaiveLock));   // the old behaviour's signals go down
    EXPECT_FLOAT_EQ(ai->brain->thinkTimer.Duration(), 3.0f);

    // Signal ids from data outside the in-signal table are never written.
    plain->mStartEvent.strMoveSetSignal = 700000;
    plain->mStartEvent.strIdleSignal = -5;
    AIBehaviorBase* idle = c.GetBehavior(eBehaviorIdle);
    idle->SetAbilityMoveSetFlags(AbilityKey("plain"));
    idle->SetMoveSetFlag(true);
    idle->SetMoveSetFlag(false);
    idle->Deactivate();
}

// The current behaviour the controller keeps beside the type follows every
// way the type changes: a switch, a stop, a direct write, and a new set after
// every instance was destroyed (never the freed one).
TEST_F(AIBehaviorTest, TheKeptCurrentBehaviourFollowsTheType)
{
    AIBehaviorController& c = ai->behaviors;
    struct Step {
        const char* what;
        std::function<void()> change;
        int type;   // the current type afterwards
    };
    const Step steps[] = {
        {"a switch", [&] { c.SetBehavior(eBehaviorChase, 0.0f, nullptr); }, eBehaviorChase},
        {"another", [&] { c.SetBehavior(eBehaviorIdle, 0.0f, nullptr); }, eBehaviorIdle},
        {"a stop", [&] { c.StopBehavior(eBehaviorIdle); }, eBehaviorNone},
        {"a direct write", [&] { c.currentType = eBehaviorFaceTarget; }, eBehaviorFaceTarget},
        {"another direct write", [&] { c.currentType = eBehaviorIdle; }, eBehaviorIdle},
        // The kept one is the first of the three freed, so the new one does not take its address.
        {"all destroyed, the same type again", [&] { c.DestroyAll(), c.currentType = eBehaviorIdle; },
         eBehaviorIdle},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        c.Current();
        step.change();
        ASSERT_EQ(c.currentType, step.type);
        // Before the next ask it knows the right one or none, never an old one.
        const AIBehaviorBase* known = c.KnownCurrent();
        EXPECT_TRUE(known == nullptr || known == c.GetBehavior(step.type));
        EXPECT_EQ(c.Current(), c.GetBehavior(step.type));
        EXPECT_EQ(c.KnownCurrent(), c.GetBehavior(step.type));
    }
}

// Expiring the behaviour timer makes the current behaviour think at the next
// update, inside the frequency that would have kept it waiting.
TEST_F(AIBehaviorTest, AnExpiredBehaviourTimerMakesTheBehaviourThinkAtTheNextUpdate)
{
    Advance(0.1f);
    ai->brain->StartBehavior(eBehaviorChase, 0.0f, AbilityKey("plain"), 50000, nullptr);
    AIBehaviorController& c = ai->behaviors;
    c.UpdateBehavior();
    c.UpdateBehavior();
    EXPECT_EQ(Chase().thinks, 1);
    ai->ExpireBehaviorTimer();
    c.UpdateBehavior();
    EXPECT_EQ(Chase().thinks, 2);
}

TEST_F(AIBehaviorTest, TheCurrentBehaviourThinksAtItsFrequencyUnlessInvalidOrBusy)
{
    AIBrain& brain = *ai->brain;
    Advance(0.1f);   // the frame step the frequency counts in
    brain.StartBehavior(eBehaviorChase, 0.0f, AbilityKey("plain"), 50000, nullptr);
    AIBehaviorController& c = ai->behaviors;
    c.UpdateBehavior();
    EXPECT_EQ(Chase().thinks, 1);
    c.UpdateBehavior();
    EXPECT_EQ(Chase().thinks, 1);   // its frequency: three to seven frame steps
    Advance(gEngineFrameTime * 7.0f + 0.01f);
    c.UpdateBehavior();
    EXPECT_EQ(Chase().thinks, 2);

    ai->abilityAnswers.busy = true;   // the ability check finds it busy
    c.behaviorTimer.Start(0.0f, Now());
    c.UpdateBehavior();
    EXPECT_EQ(Chase().thinks, 2);
    EXPECT_NE(ai->abilityCheckReasons & kAbilityBusy, 0u);
    ai->abilityAnswers.busy = false;

    Chase().valid = false;            // failing validation interrupts the brain
    c.behaviorTimer.Start(0.0f, Now());
    c.UpdateBehavior();
    EXPECT_EQ(Chase().thinks, 2);
    EXPECT_EQ(brain.priority, kAIBrainResetPriority);
    EXPECT_EQ(c.currentType, eBehaviorNone);
}

TEST_F(AIBehaviorTest, StoppingTouchesOnlyTheCurrentTypeAndEmptiesItsData)
{
    AIBehaviorData data;
    data.kind = kBehaviorDataFleeTarget;
    ai->brain->StartBehavior(eBehaviorChase, 0.0f, AbilityAssetKey(), 45000, &data);
    EXPECT_EQ(ai->behaviors.currentData.kind, kBehaviorDataFleeTarget);
    ai->behaviors.StopBehavior(eBehaviorIdle);
    EXPECT_EQ(ai->behaviors.currentType, eBehaviorChase);
    EXPECT_EQ(ai->brain->priority, 45000);
    ai->behaviors.StopBehavior(eBehaviorChase);
    EXPECT_EQ(ai->behaviors.currentType, eBehaviorNone);
    EXPECT_EQ(ai->brain->priority, kAIBrainResetPriority);
    EXPECT_EQ(ai->behaviors.currentData.kind, kBehaviorDataFree);
    EXPECT_TRUE(ai->behaviors.currentData.autoRelease);
}

TEST_F(AIBehaviorTest, TheMovementHelpersAskTheMoverForTheRightRequest)
{
    ASSERT_EQ(gpMobilityManager, nullptr);
    MobilityManager movers;
    gpMobilityManager = &movers;
    struct Restore {
        MobilityManager& movers;
        ~Restore() { movers.DestroyAllComps(), gpMobilityManager = nullptr; }
    } restore{movers};
    MobilityComp* mobility = movers.GetOrCreateMobilityComp(ai->renID);
    ASSERT_NE(mobility, nullptr);
    AIBehaviorBase& behavior = *ai->behaviors.GetBehavior(eBehaviorIdle);
    const RenID foe = Make("foe", Vec4(0, 0, 6, 1), kCharacter);
    behavior.PathToTarget(3.0f, 1.0f, 0.0f);   // no target: nothing asked
    EXPECT_EQ(mobility->GetRequest().kind, MobilityRequestKind::kNone);

    ai->target = foe;
    behavior.FaceCurrentTarget();
    EXPECT_EQ(mobility->GetRequest().kind, MobilityRequestKind::kFaceTarget);
    ai->perception.LockTarget();   // locked, and seen last somewhere: that place is faced
    ai->perception.lastKnownTargetTime = Now();
    behavior.FaceCurrentTarget();   // the turn under way now faces the position
    EXPECT_EQ(mobility->GetRequest().facingBehaviour, kSlotFacePosition);
    behavior.PathToTarget(3.0f, 1.0f, 0.0f);
    EXPECT_EQ(mobility->GetRequest().kind, MobilityRequestKind::kWander);
    behavior.MoveTo(Vec4(4, 0, 4, 1), 0.0f, false);
    EXPECT_EQ(mobility->GetRequest().kind, MobilityRequestKind::kPathToPosition);

    float speed = 0.0f;
    uint32_t flags = 7;
    behavior.GetRange(speed, flags);
    EXPECT_FLOAT_EQ(speed, ai->defaultMoveSpeed);
    EXPECT_EQ(flags, 0u);
}

TEST(AIBehaviorDataTable, HandlesOutsideTheTableAreIgnoredAndACopyFreesAnAutoReleaseSource)
{
    AIBehaviorDataPool pool;
    AIBehaviorData record;
    record.kind = kBehaviorDataDash;
    for (int bad : {-1, 10, 1000}) {
        EXPECT_EQ(pool.Get(bad), nullptr);
        pool.Release(bad);
        pool.ReleaseIfAutoRelease(bad);
        EXPECT_EQ(pool.Copy(bad), AIBehaviorDataPool::kNone);
    }
    EXPECT_EQ(pool.FreeCount(), AIBehaviorDataPool::kSlots);

    const int once = pool.Allocate(record);
    record.autoRelease = false;
    const int kept = pool.Allocate(record);
    const int copyOfOnce = pool.Copy(once);
    EXPECT_EQ(copyOfOnce, 2);
    EXPECT_EQ(pool.Get(once), nullptr);      // the source went with its copy
    const int copyOfKept = pool.Copy(kept);
    EXPECT_NE(pool.Get(kept), nullptr);
    EXPECT_NE(copyOfKept, AIBehaviorDataPool::kNone);

    for (int i = pool.FreeCount(); i > 0; --i)
        EXPECT_NE(pool.Allocate(record), AIBehaviorDataPool::kNone);
    EXPECT_EQ(pool.Allocate(record), AIBehaviorDataPool::kNone);   // the eleventh live record
    EXPECT_EQ(pool.Copy(kept), AIBehaviorDataPool::kNone);
}

} // namespace

// The "ai" script orders and queries through the handler the start-up
// installs, acting on real AIs: mind states, agitation, interrupts, the
// readiness and impairment answers, an ability given by script, and
// target locks.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBehaviorDataPool.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIScript.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using namespace Morvek;

constexpr char kStrike[] = "Plenk/Abilities/strike.ability.xml";
constexpr char kTakeCover[] = "Plenk/Abilities/takecover.ability.xml";
constexpr char kCovererPath[] = "Plenk/AI/coverer.aiabilities.xml";
constexpr char kCovererXml[] = R"(<?xml version="1.0"?>
<AIAbilities>
  <ai_mind_states>
    <normalState>
      <abilityList>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/takecover.ability.xml</keygroupAbility><nMaxRange>1000</nMaxRange><nWeight>10</nWeight></ActorAbilityDef>
      </abilityList>
    </normalState>
  </ai_mind_states>
</AIAbilities>
)";

class AIBrainScriptTest : public GameScriptTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        savedServices = GetQuorvaneServices();
        savedHooks = GetGameCompHooks();
        RegisterAbilityAttribSchema();
        RegisterAIAttribSchema();
        RegisterAIAbilitiesSchema();
        StartHostWithFiles({{kStrike, "<?xml version=\"1.0\"?>\n<Ability ver=\"1\"><strName>strike</strName></Ability>\n"},
                            {kTakeCover, "<?xml version=\"1.0\"?>\n<Ability ver=\"1\"><strName>takecover</strName></Ability>\n"},
                            {kCovererPath, kCovererXml}});
        BindAIServices();   // installs the handler, as the start-up does
        const Ability* def = nullptr;
        locks.emplace_back(Key(kStrike), int(ASSET_TYPE_ABILITY), &def, kAutoLockNone);
        ASSERT_NE(def, nullptr);
        const_cast<Ability*>(def)->mBrain.behavior = eBehaviorChase;
        soldier = MakeAI("soldier");
        foe = MakeCharacter("foe", VintraMath::Vec4(0, 0, 6, 1));
        ai = gpAIManager->GetAIComp(soldier);
        Supported(true);
    }
    void TearDown() override
    {
        SetAIScriptHandler(nullptr);
        locks.clear();
        GetQuorvaneServices() = savedServices;
        GetGameCompHooks() = savedHooks;
        Fixture::TearDown();
    }
    void Supported(bool on)
    {
        WriteSignal(gpMoveSetManager->GetMoveSetStateMachine(soldier)->Layer(0).inSignals, kIn_Supported, on);
    }
    void Out(int signal, bool on)
    {
        WriteSignal(gpMoveSetManager->GetMoveSetStateMachine(soldier)->Layer(0).outSignals, signal, on);
    }

    QuorvaneServices savedServices;
    GameCompHooks savedHooks;
    std::deque<AutoLockDefAsset> locks;
    RenID soldier = 0, foe = 0;
    AIComp* ai = nullptr;
};

TEST_F(AIBrainScriptTest, TheHandlerIsInstalledAndOrdersReachTheBrain)
{
    ASSERT_NE(GetAIScriptHandler(), nullptr);
    AIBrain& brain = *ai->brain;

    ASSERT_TRUE(Run("ai.SetMindState(soldier, 3)"));
    EXPECT_EQ(brain.mindState, eAIMindStateSniper);
    ASSERT_TRUE(Run("ai.SetMindState(soldier, 0) ai.Agitate(soldier, foe)"));
    EXPECT_EQ(brain.mindState, eAIMindStateAgitated);
    EXPECT_EQ(brain.agitator, foe);

    brain.StartBehavior(eBehaviorChase, 0.0f, AbilityAssetKey(), 45000, nullptr);
    EXPECT_EQ(Eval("ai.IsBrainReady(soldier, 40000)"), "true");
    EXPECT_EQ(Eval("ai.IsBrainReady(soldier, 45000)"), "false");
    ASSERT_TRUE(Run("ai.InterruptBrain(soldier)"));
    EXPECT_EQ(ai->behaviors.currentType, eBehaviorIdle);
    EXPECT_EQ(brain.priority, kAIBrainResetPriority);

    EXPECT_EQ(Eval("ai.IsFreeToAttack(soldier)"), "true");
    Out(kOut_IsJumping, true);
    EXPECT_EQ(Eval("ai.IsFreeToAttack(soldier)"), "false");
    EXPECT_EQ(Eval("ai.IsBrainReady(soldier, 10)"), "false");
    Out(kOut_IsJumping, false);
    Supported(false);
    EXPECT_EQ(Eval("ai.IsFreeToAttack(soldier)"), "false");
}

TEST_F(AIBrainScriptTest, DoAbilityHandsTheAbilityToItsBehaviourUnderScriptControl)
{
    EXPECT_EQ(Eval("ai.DoAbility(soldier, 'Plenk/Abilities/strike.ability.xml')"), "true");
    EXPECT_EQ(ai->currentAbility.assetKey, Key(kStrike));
    EXPECT_EQ(ai->behaviors.currentType, eBehaviorChase);
    EXPECT_EQ(ai->brain->GetBrainType(), eBrainScript);
    EXPECT_EQ(ai->brain->priority, kAIBrainPickPriority);
    EXPECT_EQ(Eval("ai.DoAbility(soldier, 'Plenk/Abilities/none.ability.xml')"), "false");
}

TEST_F(AIBrainScriptTest, LockTargetHoldsTheScriptsTargetUntilUnlocked)
{
    ASSERT_TRUE(Run("ai.LockTarget(soldier, foe)"));
    EXPECT_EQ(ai->target, foe);
    EXPECT_TRUE(ai->perception.IsTargetLocked());
    ASSERT_TRUE(Run("ai.UnlockTarget(soldier)"));
    EXPECT_FALSE(ai->perception.IsTargetLocked());
    ASSERT_TRUE(Run("ai.LockTarget(soldier, 0)"));   // no target: unlocked, nothing taken
    EXPECT_FALSE(ai->perception.IsTargetLocked());
}

// Behaviour data made by script lives in the one table that the real
// controller reads: handed to the real brain it becomes the behaviour's
// data, and a queue order that the AI's brain cannot take frees an
// auto-release handle and keeps any other.
TEST_F(AIBrainScriptTest, BehaviourDataMadeByScriptIsWhatTheRealBehaviourRunsWith)
{
    ASSERT_TRUE(Run("kept = ai.CreateBehaviorMovePositionData(false, Vector(1, 2, 3), 0.5, true) "
                    "loose = ai.CreateBehaviorFleeTargetData(true, 7)"));
    AIBehaviorDataPool& pool = GetAIBehaviorDataPool();
    const int kept = std::stoi(Eval("kept")), loose = std::stoi(Eval("loose"));
    ASSERT_TRUE(pool.IsValidHandle(kept) && pool.IsValidHandle(loose));

    ai->brain->StartBehavior(eBehaviorMovePosition, 0.0f, AbilityAssetKey(), 45000, pool.Get(kept));
    EXPECT_EQ(ai->behaviors.currentType, eBehaviorMovePosition);
    EXPECT_EQ(ai->behaviors.currentData.kind, kBehaviorDataMovePosition);
    EXPECT_FLOAT_EQ(ai->behaviors.currentData.points[0].z, 3.0f);
    EXPECT_TRUE(ai->behaviors.currentData.forceFace);
    ASSERT_TRUE(Run("ai.ReleaseBehaviorData(kept)"));
    EXPECT_EQ(pool.Get(kept), nullptr);
    EXPECT_EQ(ai->behaviors.currentData.kind, kBehaviorDataMovePosition);   // the behaviour keeps its copy

    EXPECT_EQ(Eval("ai.VurorAbilityChange(soldier, 'g', 'e', 0, loose)"), "false");
    EXPECT_EQ(pool.Get(loose), nullptr);
    ASSERT_TRUE(Run("kept = ai.CreateBehaviorMovePositionData(false, Vector(1, 2, 3))"));
    EXPECT_EQ(Eval("ai.VurorAbilityChange(soldier, 'g', 'e', 0, kept)"), "false");
    const AIBehaviorData* still = pool.Get(std::stoi(Eval("kept")));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->kind, kBehaviorDataMovePosition);
    ASSERT_TRUE(Run("ai.ReleaseBehaviorData(kept)"));
}

// "SetInvincible" sets and clears the script's reason bit on the real AI;
// another reason keeps the AI invulnerable after the script lets go.
TEST_F(AIBrainScriptTest, SetInvincibleGivesAndTakesTheScriptsReason)
{
    ASSERT_TRUE(Run("ai.SetInvincible(soldier, true, 'cutscene')"));
    EXPECT_EQ(ai->invulnerableReasons, kAIInvulnerableScript);
    EXPECT_EQ(ai->lastInvulnerableReason, NameCrc("cutscene"));
    EXPECT_TRUE(GetQuorvaneServices().aiInvulnerable(soldier));
    ai->SetInvulnerable(0x8, true, 0);
    ASSERT_TRUE(Run("ai.SetInvincible(soldier, false)"));
    EXPECT_EQ(ai->invulnerableReasons, 0x8u);
    ai->SetInvulnerable(0x8, false, 0);
    EXPECT_FALSE(GetQuorvaneServices().aiInvulnerable(soldier));
}


// "MakeJumpTo" gives the AI its own brain back, wakes it, unlocks its target
// and starts its jump; "VurorBreakVurorGrip" asks for a break-out only while
// a grip holds it.
TEST_F(AIBrainScriptTest, AJumpOrderAndAGripBreakReachTheRealAI)
{
    ai->SetBrainDisabled(kAIBrainOff | kAIMoveSetOff);
    ai->perception.SetTarget(*ai, foe);
    ai->perception.LockTarget();
    ai->brain->events.clear();
    ASSERT_TRUE(Run("ok = ai.MakeJumpTo(soldier, Vector(3, 0, 4))"));
    EXPECT_EQ(Eval("ok"), "true");
    EXPECT_EQ(ai->brainDisabled, 0);
    ASSERT_EQ(ai->jumpTargets.size(), 1u);
    EXPECT_FLOAT_EQ(ai->jumpTargets[0].x, 3.0f);
    EXPECT_FLOAT_EQ(ai->jumpTargets[0].z, 4.0f);
    ASSERT_FALSE(ai->brain->events.empty());
    EXPECT_EQ(ai->brain->events.back(), kAIScriptJumpEvent);

    ASSERT_TRUE(Run("ai.VurorBreakVurorGrip(soldier)"));
    EXPECT_FALSE(ai->airRecoveryRequested) << "nothing holds it";
    Out(kOut_IsVurorGripped, true);
    ASSERT_TRUE(Run("ai.VurorBreakVurorGrip(soldier)"));
    EXPECT_TRUE(ai->airRecoveryRequested);
}


// "ConfirmAbilityPossibleToBeExecuted" asks the real AI's move set; an
// ability that names no move-set signal is always possible.
TEST_F(AIBrainScriptTest, AnAbilityWithoutASignalIsPossibleToExecute)
{
    ASSERT_TRUE(Run("ok = ai.ConfirmAbilityPossibleToBeExecuted(soldier, 'Plenk/Abilities/strike.ability.xml', '')"));
    EXPECT_EQ(Eval("ok"), "true");
    const Ability* def = nullptr;
    locks.emplace_back(Key(kStrike), int(ASSET_TYPE_ABILITY), &def, kAutoLockNone);
    const_cast<Ability*>(def)->mStartEvent.strMoveSetSignal = kIn_ScriptAnimation;   // no state leaves on it
    ASSERT_TRUE(Run("ok = ai.ConfirmAbilityPossibleToBeExecuted(soldier, 'Plenk/Abilities/strike.ability.xml', '')"));
    EXPECT_EQ(Eval("ok"), "false");
}

// "UseCover" sends the real AI to a cover point with the cover ability of its
// list: the order remembers the cover and its breakout distance. Without a
// cover ability, to a Ren that is no cover point, or to one another AI has
// reserved, it fails and changes nothing.
TEST_F(AIBrainScriptTest, ACoverOrderTakesTheAIsCoverAbilityAndFailsWithoutChangingAnything)
{
    CoverPointManager covers;
    CoverPointManager* const savedCovers = gpCoverPointManager;
    gpCoverPointManager = &covers;
    const RenID post = MakePlain("post", VintraMath::Vec4(4, 0, 4, 1));
    covers.GetOrCreateCoverPointComp(post, false)->Init(COVER_POINT_LEFT, nullptr, nullptr, false);
    MakePlain("rock", VintraMath::Vec4(2, 0, 2, 1));   // a script global, no cover point
    ASSERT_TRUE(Run("ok = ai.UseCover(soldier, post, 7)"));
    EXPECT_EQ(Eval("ok"), "false") << "the soldier has no cover ability";
    EXPECT_EQ(ai->script.coverRen, 0u);

    const RenID id = MakeCharacter("coverer");
    RenAttribSetValue(id, kAIAbilitiesAttrib, Def::DT_ASSET, Key(kCovererPath));
    gpAIManager->GetOrCreateAIComp(id);
    gpAIManager->InitAIComp(id);
    AIComp* coverer = gpAIManager->GetAIComp(id);
    ASSERT_NE(coverer, nullptr);
    const Ability* def = nullptr;
    locks.emplace_back(Key(kTakeCover), int(ASSET_TYPE_ABILITY), &def, kAutoLockNone);
    ASSERT_NE(def, nullptr);
    const_cast<Ability*>(def)->mBrain.behavior = eBehaviorUseCover;

    ASSERT_TRUE(Run("ok = ai.UseCover(coverer, rock, 7)"));
    EXPECT_EQ(Eval("ok"), "false") << "no cover point";
    covers.GetCoverPointComp(post)->SetReservedBy(soldier);
    ASSERT_TRUE(Run("ok = ai.UseCover(coverer, post, 7)"));
    EXPECT_EQ(Eval("ok"), "false") << "reserved by another";
    EXPECT_EQ(coverer->script.coverRen, 0u);
    EXPECT_EQ(coverer->script.breakoutDistance, 0.0f);

    covers.GetCoverPointComp(post)->SetReservedBy(0);
    ASSERT_TRUE(Run("ok = ai.UseCover(coverer, post, 7)"));
    EXPECT_EQ(Eval("ok"), "true");
    EXPECT_EQ(coverer->script.coverRen, post);
    EXPECT_FLOAT_EQ(coverer->script.breakoutDistance, 7.0f);
    gpAIManager->DestroyAIComp(id);
    covers.DestroyAllComps();
    gpCoverPointManager = savedCovers;
}

} // namespace

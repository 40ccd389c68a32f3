// An AI's brain in the abilities' test world: its mind state turns with
// what the perception sees, over the periods of its AI-abilities
// definition, and the owner hears of every change.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIBehaviorDataPool.h"
#include "game/locomotion/CoverPointComp.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/ai/AIManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/ComponentLookups.h"
#include "game/powers/AbilityExecution.h"
#include "game/schemas/AIAbilitiesSchema.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/base/MessageComp.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// The relation service is a plain function pointer and the message handler a lambda without
// captures, so both reach the fixture through these pointers. They are null outside SetUp and
// TearDown.
std::set<RenID>* gFoes = nullptr;
std::vector<std::pair<int, int>>* gChanges = nullptr;

constexpr char kSoldierPath[] = "Plenk/AI/soldier.aiabilities.xml";
constexpr char kVeteranPath[] = "Plenk/AI/veteran.aiabilities.xml";
// Periods and one state's view and lists given; the other states keep the defaults.
constexpr char kVeteranXml[] = R"(<?xml version="1.0"?>
<AIAbilities>
  <ai_mind_states>
    <agitatedHeatupPeriod>2.5</agitatedHeatupPeriod>
    <combatState>
      <fovParams><maxDist>55</maxDist></fovParams>
      <abilityCategories>
        <ActorAbilityCategoryDef><mCategoryType>1</mCategoryType><mCategoryPriority>2</mCategoryPriority></ActorAbilityCategoryDef>
      </abilityCategories>
      <abilityList>
        <ActorAbilityDef><nWeight>100</nWeight><nWeightPenaltyPct>0.5</nWeightPenaltyPct><fTimer>3</fTimer></ActorAbilityDef>
        <ActorAbilityDef><nWeight>20</nWeight><mCategory>16</mCategory></ActorAbilityDef>
      </abilityList>
    </combatState>
  </ai_mind_states>
</AIAbilities>
)";

// A basic ability of weight 100 halving on every pick, a melee one on a
// two-second cooldown at the next priority level, and an Immediate one
// that only reaches between 5 and 10; normal and agitated alike.
constexpr char kPickerPath[] = "Plenk/AI/picker.aiabilities.xml";
// The order of the abilities matters, because the tests address them as abilityCache[0], [1] and
// [2]. Category 16 has no row among the categories, so the ordinary pick never offers the third
// ability. Combat has no list here, so a brain must be in Normal or Agitated to pick anything.
constexpr char kPickerXml[] = R"(<?xml version="1.0"?>
<AIAbilities>
  <ai_mind_states>
    <normalState>
      <abilityCategories>
        <ActorAbilityCategoryDef><mCategoryType>1</mCategoryType><mCategoryPriority>1</mCategoryPriority><mStickToCategoryTime>0</mStickToCategoryTime></ActorAbilityCategoryDef>
        <ActorAbilityCategoryDef><mCategoryType>8</mCategoryType><mCategoryPriority>2</mCategoryPriority><mStickToCategoryTime>3</mStickToCategoryTime></ActorAbilityCategoryDef>
      </abilityCategories>
      <abilityList>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/plain.ability.xml</keygroupAbility><nMaxRange>1000</nMaxRange><nWeight>100</nWeight><nWeightPenaltyPct>0.5</nWeightPenaltyPct><mCategory>1</mCategory></ActorAbilityDef>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/other.ability.xml</keygroupAbility><nMaxRange>1000</nMaxRange><nWeight>40</nWeight><mCategory>8</mCategory><fTimer>2</fTimer></ActorAbilityDef>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/timed.ability.xml</keygroupAbility><nMinRange>5</nMinRange><nMaxRange>10</nMaxRange><nWeight>10</nWeight><mCategory>16</mCategory></ActorAbilityDef>
      </abilityList>
    </normalState>
    <agitatedState>
      <abilityCategories>
        <ActorAbilityCategoryDef><mCategoryType>1</mCategoryType><mCategoryPriority>1</mCategoryPriority><mStickToCategoryTime>0</mStickToCategoryTime></ActorAbilityCategoryDef>
        <ActorAbilityCategoryDef><mCategoryType>8</mCategoryType><mCategoryPriority>2</mCategoryPriority><mStickToCategoryTime>3</mStickToCategoryTime></ActorAbilityCategoryDef>
      </abilityCategories>
      <abilityList>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/plain.ability.xml</keygroupAbility><nMaxRange>1000</nMaxRange><nWeight>100</nWeight><nWeightPenaltyPct>0.5</nWeightPenaltyPct><mCategory>1</mCategory></ActorAbilityDef>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/other.ability.xml</keygroupAbility><nMaxRange>1000</nMaxRange><nWeight>40</nWeight><mCategory>8</mCategory><fTimer>2</fTimer></ActorAbilityDef>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/timed.ability.xml</keygroupAbility><nMinRange>5</nMinRange><nMaxRange>10</nMaxRange><nWeight>10</nWeight><mCategory>16</mCategory></ActorAbilityDef>
      </abilityList>
    </agitatedState>
  </ai_mind_states>
</AIAbilities>
)";

// A basic ability in the first entry and a cover one in the second.
constexpr char kCoverPath[] = "Plenk/AI/coverer.aiabilities.xml";
// Entry 0 is given a chase behaviour and entry 1 the cover behaviour by the test that loads this.
// Only the Normal state has a list.
constexpr char kCoverXml[] = R"(<?xml version="1.0"?>
<AIAbilities>
  <ai_mind_states>
    <normalState>
      <abilityCategories>
        <ActorAbilityCategoryDef><mCategoryType>1</mCategoryType><mCategoryPriority>1</mCategoryPriority></ActorAbilityCategoryDef>
        <ActorAbilityCategoryDef><mCategoryType>2</mCategoryType><mCategoryPriority>2</mCategoryPriority></ActorAbilityCategoryDef>
      </abilityCategories>
      <abilityList>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/plain.ability.xml</keygroupAbility><nMaxRange>1000</nMaxRange><nWeight>100</nWeight><mCategory>1</mCategory></ActorAbilityDef>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/other.ability.xml</keygroupAbility><nMaxRange>1000</nMaxRange><nWeight>10</nWeight><mCategory>2</mCategory></ActorAbilityDef>
      </abilityList>
    </normalState>
  </ai_mind_states>
</AIAbilities>
)";

// The cover ability's behaviour, answering what the case asks when the brain asks if it can start.
int gCoverAnswer = 1;
// Replaces the start check alone, so a test can set the answer through gCoverAnswer without
// building the surroundings that a cover behaviour would need.
struct CoverAnsweringBehavior : AIBehaviorBase {
    using AIBehaviorBase::AIBehaviorBase;
    int CanActivate(const AbilityAssetKey&, AIBehaviorData*) override { return gCoverAnswer; }
};

// Soldiers are made with MakeSoldier and run with Frames, which plays the part of the game loop.
// Several tests call TearDown and SetUp themselves to give each case a fresh world, so both must
// work repeatedly on one fixture object.
class AIBrainTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        // The definition files are listed before the base SetUp, so they are there when the world
        // is built.
        extraFiles = {{kSoldierPath, "<?xml version=\"1.0\"?>\n<AIAbilities/>\n"},
                      {kVeteranPath, kVeteranXml},
                      {kPickerPath, kPickerXml},
                      {kCoverPath, kCoverXml}};
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        RegisterAIAbilitiesSchema();
        gFoes = &foes;
        gChanges = &changes;
        // The relation service is global and outlives the fixture, so the earlier function is kept
        // here for TearDown to restore.
        previousRelation = GetQuorvaneServices().relation;
        // Only the second Ren decides the answer: 4 when it is in the foes set and 1 otherwise. A
        // test makes or unmakes an enemy by changing that set.
        GetQuorvaneServices().relation = [](RenID, RenID to) { return gFoes->count(to) ? 4 : 1; };
        // Deferred queries are kept globally. They are dropped here and in TearDown so that a cast
        // asked for in one world is not answered in the next.
        CollisionSystem::ResetDeferredQueries();
    }
    void TearDown() override
    {
        CollisionSystem::ResetDeferredQueries();
        GetQuorvaneServices().relation = previousRelation;
        gFoes = nullptr;
        gChanges = nullptr;
        // A test that rebuilds its world goes on with the same fixture object, so the lists have
        // to be emptied by hand for the next case.
        foes.clear();
        changes.clear();
        AbilityWorld::TearDown();
    }
    // The definition attribute is set before the component is created and initialised, so the
    // brain finds it when it is set up. Without it GetAbilitiesDef answers null. Mind state
    // changes are recorded from here on, so those during the setup are left out.
    AIComp* MakeSoldier(bool withDefinition = true, const char* path = kSoldierPath)
    {
        const RenID id = Make("soldier", Vec4(0, 0, 0, 1), kCharacter | kSocial);
        if (withDefinition)
            RenAttribSetValue(id, kAIAbilitiesAttrib, Def::DT_ASSET, Key(path));
        aiManager->GetOrCreateAIComp(id);
        aiManager->InitAIComp(id);
        Alive(id);
        MessageComp* messages = gpGameMessageMgr->GetOrCreateMessageComp(id);
        messages->RegisterHandler(MsgChangeMindState::Type(), [](const GameMessage& m, RenID, RenID) {
            const auto& change = static_cast<const MsgChangeMindState&>(m).Get();
            gChanges->push_back({change.mindStateLeaving, change.mindStateEntering});
            return true;
        });
        AIComp* ai = AI(id);
        // Puts the eye at the Ren's own position, level with the foes that the tests place at
        // height 0.
        ai->perception.eyeHeight = 0.0f;
        return ai;
    }
    static void Alive(RenID id)
    {
        GameComp* game = gpGameManager->FindGameComp(id);
        game->SetMaxHealth(100.0f);
        game->SetHealth(100.0f);
    }
    void Frames(float seconds, float dt = 0.1f)
    {
        // The small margin absorbs the rounding of the added steps, which could otherwise let one
        // frame too many through: 0.9 seconds in steps of 0.1 is meant to be 9 frames.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            // The clock moves first, so timers are compared with the new time. Queries are
            // answered after the thinking, so a cast asked for in one frame is available to the
            // next frame's think.
            Advance(dt);
            aiManager->ThinkAll(dt);
            CollisionSystem::ProcessDeferredQueries();
        }
    }

    // Seconds of frames until the brain is in the state (the limit when it never is).
    float Until(const AIBrain& brain, int state, float limit, float dt = 0.05f)
    {
        float t = 0.0f;
        // Time is counted in whole frames, so the answer can be up to one step later than the
        // change itself.
        while (brain.mindState != state && t < limit) {
            Frames(dt, dt);
            t += dt;
        }
        // Reaching the limit is reported here, and the caller's own time checks then run on the
        // returned limit.
        EXPECT_EQ(brain.mindState, state);
        return t;
    }

    std::set<RenID> foes;
    std::vector<std::pair<int, int>> changes;
    int (*previousRelation)(RenID, RenID) = nullptr;
};

// The mind state turns only when the brain thinks: each change comes at the
// first think after its period, thinks coming at most 2 s apart while the
// AI has a target (5 s and a few frames without), 0.75 s after a change.
TEST_F(AIBrainTest, TheMindStateFollowsWhatItSeesOverTheDefinitionsPeriods)
{
    AIComp* ai = MakeSoldier();
    ASSERT_NE(ai->brain->GetAbilitiesDef(), nullptr);
    AIBrain& brain = *ai->brain;
    const RenID foe = Make("foe", Vec4(0, 0, 10, 1), kCharacter);
    Alive(foe);
    // Being in the set is what makes the Ren an enemy. Without it the relation would be 1, as for
    // anyone else.
    foes.insert(foe);

    // Seen by the cast it is alerted, and the alert's "SelfSpotsEnemy" puts it in combat at once.
    EXPECT_LE(Until(brain, eAIMindStateCombat, 2.0f), 1.35f);

    RenRecordSetPosition(RenGetRecord(foe), Vec4(0, 0, 500, 1));   // out of sight
    const float cooled = Until(brain, eAIMindStateAgitated, 15.0f);
    EXPECT_GE(cooled, 5.0f);
    // The worst case adds up the waits: up to 2 seconds to the next think, the combat cooldown of
    // 5, and up to 5.5 to the think that notices it is over, 12.5 in all.
    EXPECT_LE(cooled, 2.0f + 5.0f + 5.5f);
    const float calm = Until(brain, eAIMindStateNormal, 20.0f);
    EXPECT_GE(calm, 7.0f);
    // Here the agitated cooldown of 7 seconds is followed by a think at most 5.5 later, with 0.75
    // allowed for the think after the change: 13.25 in all.
    EXPECT_LE(calm, 7.0f + 5.5f + 0.75f);

    // The way up goes from Normal straight to Combat in one message, while the way down passes
    // through Agitated.
    const std::vector<std::pair<int, int>> expected = {{eAIMindStateNormal, eAIMindStateCombat},
                                                       {eAIMindStateCombat, eAIMindStateAgitated},
                                                       {eAIMindStateAgitated, eAIMindStateNormal}};
    EXPECT_EQ(changes, expected);
    brain.SetMindState(eAIMindStateNormal);   // the same state: no message
    EXPECT_EQ(changes.size(), expected.size());
}

TEST_F(AIBrainTest, ADefinitionGivesItsValuesAndLeavesTheRestAtTheDefaults)
{
    AIComp* ai = MakeSoldier(true, kVeteranPath);
    const MindStateListDef* states = ai->brain->GetMindStates();
    ASSERT_NE(states, nullptr);
    // Read from the file, while the two cooldown periods next to it are not mentioned there and
    // must come out as the defaults 7 and 5.
    EXPECT_FLOAT_EQ(states->agitatedHeatupPeriod, 2.5f);
    EXPECT_FLOAT_EQ(states->agitatedCooldownPeriod, 7.0f);
    EXPECT_FLOAT_EQ(states->combatCooldownPeriod, 5.0f);
    const MindStateDef& combat = states->states[eAIMindStateCombat];
    // Defaults are filled in field by field. The file gives maxDist alone, and arcWidth and
    // autoNoticeDist in the same structure keep their values.
    EXPECT_FLOAT_EQ(combat.fovParams.maxDist, 55.0f);
    EXPECT_FLOAT_EQ(combat.fovParams.arcWidth, 160.0f);
    EXPECT_FLOAT_EQ(combat.fovParams.autoNoticeDist, 30.0f);
    ASSERT_EQ(combat.abilityCategoriesCount, 1u);
    EXPECT_EQ(combat.abilityCategories[0].mCategoryPriority, 2);
    // The count is asserted before the entries are read, since a shorter list would make the
    // indexes below invalid.
    ASSERT_EQ(combat.abilityListCount, 2u);
    EXPECT_EQ(combat.abilityList[0].nWeight, 100);
    EXPECT_FLOAT_EQ(combat.abilityList[0].nWeightPenaltyPct, 0.5f);
    EXPECT_EQ(combat.abilityList[1].mCategory, 16);
    // A list given for Combat must not show up in another state.
    EXPECT_EQ(states->states[eAIMindStateNormal].abilityListCount, 0u);
    EXPECT_FLOAT_EQ(states->states[eAIMindStateSniper].fovParams.arcHeight, 110.0f);
}

TEST_F(AIBrainTest, ASniperWithAnEmptyListFightsAtTheNextThink)
{
    AIComp* ai = MakeSoldier();
    // The soldier's definition lists no abilities, so a sniper has nothing to choose from and the
    // brain gives the state up when it thinks.
    ai->brain->SetMindState(eAIMindStateSniper);
    EXPECT_EQ(ai->brain->mindState, eAIMindStateSniper);
    // With the default step this is exactly one frame, so the change has to come from the first
    // think.
    Frames(0.1f);
    EXPECT_EQ(ai->brain->mindState, eAIMindStateCombat);
}

TEST_F(AIBrainTest, AgitationRaisesNormalAndAgitatedOnlyAndWithoutADefinitionNothingTurns)
{
    AIComp* ai = MakeSoldier(false);
    EXPECT_EQ(ai->brain->GetAbilitiesDef(), nullptr);
    // Each agitation raises the state by one step, Normal to Agitated and Agitated to Combat. The
    // agitator is replaced along with each step, so 7 gives way to 8, while 9 arrives in Combat
    // and is ignored.
    ai->brain->Agitate(7, Vec4(1, 2, 3, 1));
    EXPECT_EQ(ai->brain->mindState, eAIMindStateAgitated);
    EXPECT_EQ(ai->brain->agitator, 7u);
    ai->brain->Agitate(8, Vec4(0, 0, 0, 1));
    EXPECT_EQ(ai->brain->mindState, eAIMindStateCombat);
    ai->brain->Agitate(9, Vec4(0, 0, 0, 1));
    EXPECT_EQ(ai->brain->mindState, eAIMindStateCombat);
    EXPECT_EQ(ai->brain->agitator, 8u);   // in combat the last agitator stays
    // Twenty seconds is longer than the default cooldowns of 5 and 7 together, so a brain that ran
    // its periods would have calmed down by now.
    Frames(20.0f);
    EXPECT_EQ(ai->brain->mindState, eAIMindStateCombat);   // no definition: no periods run
}


TEST_F(AIBrainTest, RepeatedPicksHalveTheWeightAndAPriorityLevelOnCooldownFallsThrough)
{
    AIComp* ai = MakeSoldier(true, kPickerPath);
    AIBrain& brain = *ai->brain;
    AIBrain::SimplePick pick;
    std::vector<int> totals;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(brain.PickAbility(pick));
        EXPECT_EQ(pick.ability, AbilityKey("plain"));
        // The total covers the priority level that was drawn from. The melee ability's 40 belongs
        // to the next level and never appears in these four values.
        totals.push_back(brain.pickTotalWeight);
    }
    // A pick sets the penalty to half the weight just used, replacing the one before: 100 - 50 =
    // 50, then 100 - 25 = 75, then 100 - 37 = 63, where 37 is 37.5 cut to a whole number. The
    // weight swings instead of sinking towards 0.
    EXPECT_EQ(totals, (std::vector<int>{100, 50, 75, 63}));
    EXPECT_EQ(brain.pickedIndex, 0);

    // Every ability of the first level cools down: the next level answers in the same pick.
    brain.abilityCache[0].cooldown.Start(10.0f, Now());
    ASSERT_TRUE(brain.PickAbility(pick));
    EXPECT_EQ(pick.ability, AbilityKey("other"));
    EXPECT_EQ(pick.category, 8);
    // Comes from the row of category 8, whose mStickToCategoryTime is 3.
    EXPECT_FLOAT_EQ(pick.stickTime, 3.0f);
    EXPECT_EQ(brain.abilityCache[0].weightPenalty, 0);   // another entry's pick resets the penalty
    // The cooldown begins with the pick itself and takes the 2 seconds of the entry's fTimer. That
    // is why the pick right after it finds the second level closed too.
    EXPECT_FLOAT_EQ(brain.abilityCache[1].cooldown.Duration(), 2.0f);
    // The third ability is not cooling down, yet it is not offered, because its category is not
    // one of the listed levels. The failed pick also clears the key of the earlier one.
    EXPECT_FALSE(brain.PickAbility(pick));               // both levels cooling down: nothing
    EXPECT_TRUE(pick.ability.IsEmpty());
}

TEST_F(AIBrainTest, RangeTestsPassWithoutATargetAndOtherwiseTakeTheOpenCloseRange)
{
    AIComp* ai = MakeSoldier(true, kPickerPath);
    AIBrain& brain = *ai->brain;
    // The cache is built from the current mind state's list, so it has to be filled before an
    // entry is taken from it.
    brain.RefreshAbilityCache();
    const AIBrain::AbilityCache& immediate = brain.abilityCache[2];
    EXPECT_TRUE(brain.IsAbilityEligible(immediate, ABILITY_CATEGORY_IMMEDIATE));   // no target
    EXPECT_FALSE(brain.IsAbilityEligible(immediate, ABILITY_CATEGORY_BASIC));      // not its category
    const RenID foe = Make("foe", Vec4(0, 0, 3, 1), kCharacter);
    ai->target = foe;
    // The range excludes its minimum and includes its maximum. For 5 to 10, a foe at exactly 5 is
    // too close, one at exactly 10 is still in reach and one at 10.5 is not.
    const struct {
        float at;
        bool eligible;
    } cases[] = {{3.0f, false}, {5.0f, false}, {7.0f, true}, {10.0f, true}, {10.5f, false}};
    for (const auto& c : cases) {
        // The soldier stands at the origin, so the foe's z coordinate is the distance that is
        // tested.
        RenRecordSetPosition(RenGetRecord(foe), Vec4(0, 0, c.at, 1));
        EXPECT_EQ(brain.IsAbilityEligible(immediate, ABILITY_CATEGORY_IMMEDIATE), c.eligible) << c.at;
    }
}

TEST_F(AIBrainTest, AnImmediateAbilityInRangeOffCooldownMakesTheBrainThinkAtOnce)
{
    AIComp* ai = MakeSoldier(true, kPickerPath);
    AIBrain& brain = *ai->brain;
    brain.RefreshAbilityCache();
    const RenID foe = Make("foe", Vec4(0, 0, 20, 1), kCharacter);
    Alive(foe);
    ai->target = foe;
    brain.pickedIndex = 0;
    // The ordinary wait is far from over, so a ready answer below can come only from the Immediate
    // ability.
    brain.thinkTimer.Start(100.0f, Now());
    EXPECT_FALSE(brain.IsReadyToThink());   // out of the Immediate one's reach
    RenRecordSetPosition(RenGetRecord(foe), Vec4(0, 0, 8, 1));
    // In range now, but no time passes in this test, so a cooldown of 1 second is certain to be
    // still running.
    brain.abilityCache[2].cooldown.Start(1.0f, Now());
    EXPECT_FALSE(brain.IsReadyToThink());   // cooling down
    // A timer of length 0 is done at once, which takes the cooldown away without moving the clock.
    brain.abilityCache[2].cooldown.Start(0.0f, Now());
    EXPECT_TRUE(brain.IsReadyToThink());
    // Asking is not free of effects: when the Immediate ability calls for a thought,
    // IsReadyToThink also ends the think timer.
    EXPECT_TRUE(brain.thinkTimer.IsDone(Now()));
}

TEST_F(AIBrainTest, ACoverAbilityItsBehaviourCanStartPutsTheDecisionOffOneThink)
{
    // The registration is global and affects eBehaviorUseCover for whatever AI is made afterwards.
    // It is undone at the end of the test by registering null.
    ASSERT_TRUE(RegisterAIBehaviorClass(eBehaviorUseCover, [](AIComp& ai, const char* name) -> std::unique_ptr<AIBehaviorBase> {
        return std::make_unique<CoverAnsweringBehavior>(ai, name);
    }));
    Def("plain")->mBrain.behavior = eBehaviorChase;
    Def("other")->mBrain.behavior = eBehaviorUseCover;
    const struct {
        int answer;       // the cover behaviour's
        int firstThink;   // 0: the decision waits a think
    } cases[] = {{2, 0}, {1, 1}, {0, 1}};
    // Only the answer 2 puts the decision off. Answers 1 and 0 let the first think decide like any
    // other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        gCoverAnswer = c.answer;
        AIComp* ai = MakeSoldier(true, kCoverPath);
        AIBrain& brain = *ai->brain;
        SetIn(ai->renID, kIn_Supported, true);
        Advance(0.1f);
        EXPECT_EQ(brain.Think(), c.firstThink);
        // The flag falls to 0 when the decision is put off. It marks the cover check as done, so
        // the next think does not wait again.
        EXPECT_EQ(brain.checkCoverFirst, c.firstThink);
        // Takes the wait between thinks away, so the second call is not held back by the timer.
        brain.thinkTimer.Start(0.0f, Now());
        Advance(0.1f);
        EXPECT_EQ(brain.Think(), 1);   // the next think decides
        // Each case needs a new soldier and brain, so the world is rebuilt here. The one made
        // after the last case is taken down by the test framework.
        TearDown();
        SetUp();
    }
    RegisterAIBehaviorClass(eBehaviorUseCover, nullptr);
}

TEST_F(AIBrainTest, BlockedReasonsComeInTheirOrder)
{
    AIComp* ai = MakeSoldier(false);
    AIBrain& brain = *ai->brain;
    const RenID id = ai->renID;
    // The flag `in` chooses between an incoming and an outgoing signal, since the two have
    // separate numbering and need SetIn or SetOut.
    struct Signal {
        bool in;
        int signal;   // -1: the brain hold
        int code;
    };
    // Every condition at once, then taken away one by one: each time the next code shows.
    const Signal behavior[] = {{false, -1, 1},
                               {false, kOut_BeingGrappled, 15},
                               {false, kOut_DoingVurizize, 16},
                               {false, kOut_OutOfControl, 2},
                               {false, kOut_Ground_HitReact_Knockdown, 4},
                               {true, kIn_VurorGripThrow, 5},
                               {true, kIn_VurorGripImpale, 6},
                               {true, kIn_VurorGripped, 7},
                               {false, kOut_IsVurorLocked, 8},
                               {false, kOut_IsGlaiveLocked, 9}};
    // Together with the signals set below this makes every reason hold at once, including the
    // missing support that is left over for the end.
    brain.holdBrain = true;
    SetIn(id, kIn_Supported, false);
    for (const Signal& s : behavior)
        if (s.signal >= 0)
            s.in ? SetIn(id, s.signal, true) : SetOut(id, s.signal, true);
    // The table is in the order in which the brain checks, and the codes do not rise with it: 15
    // and 16 come before 2. Moving a check in the brain changes which code shows while several
    // conditions hold.
    for (const Signal& s : behavior) {
        EXPECT_TRUE(brain.IsBehaviorBlocked());
        EXPECT_EQ(brain.blockedReason, s.code);
        if (s.signal < 0)
            brain.holdBrain = false;
        else
            s.in ? SetIn(id, s.signal, false) : SetOut(id, s.signal, false);
    }
    EXPECT_TRUE(brain.IsBehaviorBlocked());
    EXPECT_EQ(brain.blockedReason, 11);   // not supported
    SetIn(id, kIn_Supported, true);
    EXPECT_FALSE(brain.IsBehaviorBlocked());
    EXPECT_EQ(brain.blockedReason, 0);
    SetIn(id, kIn_FinishingMoveDaze, true);   // blocked without a code
    EXPECT_TRUE(brain.IsBehaviorBlocked());
    // The finishing move daze blocks while the code stays 0, so a caller must go by the return
    // value and not by blockedReason.
    EXPECT_EQ(brain.blockedReason, 0);
    SetIn(id, kIn_FinishingMoveDaze, false);

    // In this table -1 stands for holding something with the grip, not for the brain hold as in
    // the table above.
    const Signal animation[] = {{false, kOut_IsJumping, 12},
                                {false, kOut_IsVulnerable, 13},
                                {false, -1, 14},
                                {false, kOut_FullBodyRangedAttack, 17},
                                {true, kIn_ReadyFinishingMove, 18},
                                {false, kOut_ShadowTeleport, 10}};
    ai->abilityAnswers.holdingWithGrip = true;
    for (const Signal& s : animation)
        if (s.signal >= 0)
            s.in ? SetIn(id, s.signal, true) : SetOut(id, s.signal, true);
    for (const Signal& s : animation) {
        EXPECT_TRUE(brain.IsBrainBlockedByAnimation());
        EXPECT_EQ(brain.blockedReason, s.code);
        if (s.signal < 0)
            ai->abilityAnswers.holdingWithGrip = false;
        else
            s.in ? SetIn(id, s.signal, false) : SetOut(id, s.signal, false);
    }
    EXPECT_FALSE(brain.IsBrainBlockedByAnimation());
    // This check writes a code when it finds a reason and leaves the field alone otherwise, so the
    // last code, 10, remains. IsBehaviorBlocked sets it to 0 instead.
    EXPECT_EQ(brain.blockedReason, 10);   // kept when nothing blocks
}

TEST_F(AIBrainTest, OnlyAStrictlyLowerPriorityInterruptsAndTheInterruptEventsResetTheBrain)
{
    AIComp* ai = MakeSoldier(false);
    AIBrain& brain = *ai->brain;
    SetIn(ai->renID, kIn_Supported, true);
    brain.StartBehavior(eBehaviorChase, 0.0f, AbilityKey("plain"), 50000, nullptr);
    EXPECT_EQ(ai->behaviors.currentType, eBehaviorChase);
    // A lower number is stronger and equal is not enough: against a running 50000, 49999 may
    // interrupt and 50000 may not.
    EXPECT_TRUE(brain.CanInterruptBehavior(49999));
    EXPECT_FALSE(brain.CanInterruptBehavior(50000));
    ai->SetBrainDisabled(kAIBrainOff);
    // 10 would win easily on priority, so the refusals here and during the jump come from the
    // disabled brain and the blocking animation.
    EXPECT_FALSE(brain.CanInterruptBehavior(10));
    ai->SetBrainDisabled(0);
    SetOut(ai->renID, kOut_IsJumping, true);
    EXPECT_FALSE(brain.CanInterruptBehavior(10));
    SetOut(ai->renID, kOut_IsJumping, false);

    // The brain recognises events by number. Each of these has to lead to the same full reset, so
    // a number dropped from the brain's handling shows up here by its hexadecimal value.
    const uint32_t resets[] = {0x00241822, 0x05DE891C, 0x0EEAED5D, 0x1728AC73, 0x18BB2CFC, 0x18FCAA68, 0x19EB8493,
                               0x1F2C6201, 0x21B98AF2, 0x2B1D4B8B, 0x2E44C3D4, 0x2E44E77E, 0x31927CBC, 0x32270775,
                               0x43E081C3, 0x46EA6211, 0x5022A932, 0x6236A550, 0x6695E7E8, 0x6B38E3AF, 0x6B4B0D66,
                               0x6C143554, 0x74DB0576, 0x76319B1D, 0x77951C97, 0x8E897929, 0x9525A5DB, 0xA9E45431,
                               0xAD18F34E, 0xD11D7B9A, 0xF7ECD6DD, 0xF8991751, 0xFB30E019, 0xFC51424E};
    for (uint32_t event : resets) {
        // The previous event cleared the behaviour, so each round starts a new one. The 10 second
        // timer makes sure that a timer found done was ended by the event.
        brain.StartBehavior(eBehaviorChase, 0.0f, AbilityKey("plain"), 50000, nullptr);
        brain.thinkTimer.Start(10.0f, Now());
        EXPECT_TRUE(brain.HandleEvent(event, nullptr)) << std::hex << event;
        EXPECT_EQ(brain.priority, kAIBrainResetPriority) << std::hex << event;
        EXPECT_EQ(ai->behaviors.currentType, eBehaviorNone) << std::hex << event;
        EXPECT_TRUE(ai->currentAbility.IsEmpty());
        EXPECT_TRUE(brain.thinkTimer.IsDone(Now()));
    }
    // The category stop resets only an assignment above 40000.
    for (int p : {40000, 40001}) {
        brain.StartBehavior(eBehaviorChase, 0.0f, AbilityKey("plain"), p, nullptr);
        brain.stickyCategory = 8;
        EXPECT_TRUE(brain.HandleEvent(kBrainEventStopCategory, nullptr));
        EXPECT_EQ(brain.stickyCategory, 0);
        EXPECT_EQ(brain.priority, p > 40000 ? kAIBrainResetPriority : p);
    }
    // An unknown event is reported as not handled.
    EXPECT_FALSE(brain.HandleEvent(0x12345678, nullptr));
}

TEST_F(AIBrainTest, EachBrainTypeDecidesBehindItsOwnGate)
{
    // One brain type with the circumstances its gate looks at, and whether the picked ability is
    // expected to be applied. For operatorRen and ridden, 0 means nobody.
    struct Case {
        const char* what;
        int type;
        bool alerted;
        RenID operatorRen, ridden;
        bool applied;
    };
    const Case cases[] = {
        {"simple, alerted", eBrainSimple, true, 0, 0, true},
        {"simple, not alerted: idle", eBrainSimple, false, 0, 0, false},
        {"turret, unclaimed", eBrainTurret, false, 0, 0, true},
        {"turret, claimed", eBrainTurret, false, 77, 0, false},
        {"kestrine, on foot", eBrainKestrine, false, 0, 0, true},
        {"kestrine, riding", eBrainKestrine, false, 0, 77, false},
        {"dravn, alerted", eBrainDravn, true, 0, 0, true},
        {"dravn, not alerted", eBrainDravn, false, 0, 0, false},
        {"gorvath", eBrainGorvath, false, 0, 0, true},
        {"automaton", eBrainAutomaton, false, 0, 0, true},
        {"player: no decision", eBrainPlayer, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, because the world is rebuilt at the end of the loop.
        Def("plain")->mBrain.behavior = eBehaviorChase;
        AIComp* ai = MakeSoldier(true, kPickerPath);
        AIBrain& brain = *ai->brain;
        SetIn(ai->renID, kIn_Supported, true);
        brain.SetBrainType(c.type);
        // With the flag at 0 the brain does not put its decision off for a cover check, so the
        // single think below must decide.
        brain.checkCoverFirst = 0;
        ai->turretInfo.operatorRen = c.operatorRen;
        ai->riddenAI = c.ridden;
        if (c.alerted) {
            ai->perception.Alert(*ai, 0);
            brain.SetMindState(eAIMindStateNormal);   // the alert's event made it fight: this definition picks in Normal
        }
        Advance(0.1f);
        // Think answers 1 even where the gate kept the ability from being applied, so the result
        // says nothing about a pick. The current ability is what tells the cases apart.
        EXPECT_EQ(brain.Think(), 1);
        EXPECT_EQ(ai->currentAbility == AbilityKey("plain"), c.applied);
        if (c.applied) {
            EXPECT_EQ(ai->behaviors.currentType, eBehaviorChase);
            EXPECT_EQ(brain.priority, kAIBrainPickPriority);
        }
        // Holds behind a closed gate as well: the brain still waits at least 5 seconds and does
        // not try again on the next frame.
        EXPECT_GE(brain.thinkTimer.Duration(), 5.0f);
        TearDown();
        SetUp();
    }
}

TEST_F(AIBrainTest, ASelectedChildRunsForARandomSpanAndAnActivatedAbilityExecutesAtOnce)
{
    AIComp* ai = MakeSoldier(false);
    AIBrain& brain = *ai->brain;
    Ability* plain = Def("plain");
    plain->mBrain.behavior = eBehaviorFaceTarget;
    // With a selected child the think timer takes a random span between the ability's minimum and
    // maximum durations, 2 and 4 seconds here.
    plain->mBrain.selectChild = 1;
    SetFloat(plain, kAbilityChildMinDurationAttrib, 2.0f);
    SetFloat(plain, kAbilityChildMaxDurationAttrib, 4.0f);
    // The span is random, so it is drawn several times and tested against its limits, not against
    // one value.
    for (int i = 0; i < 5; ++i) {
        brain.ApplyAbility(AbilityKey("plain"), false, kAIBrainPickPriority, nullptr);
        EXPECT_EQ(ai->behaviors.currentType, eBehaviorFaceTarget);
        const float span = brain.thinkTimer.Duration();
        EXPECT_GE(span, 2.0f);
        EXPECT_LE(span, 4.0f);
    }

    // Static so that the callback below can reach it without a capture. It is set to 0 separately
    // because a static keeps its value when the test runs again in the same process.
    static int executed = 0;
    executed = 0;
    Ability* other = Def("other");
    other->mExecution.funcAbility = ABILITYFUNC_RANGED_WEAPON;
    ASSERT_TRUE(RegisterAbilityStart(ABILITYFUNC_RANGED_WEAPON, [](RenID, AbilityAssetKey, AbilityData*) {
        ++executed;
        return true;
    }));
    // Selecting an ability normally sets the behaviour and leaves the ability itself to be started
    // later, so the counter stays at 0 until activateWhenSelected is set.
    brain.ApplyAbility(AbilityKey("other"), false, kAIBrainPickPriority, nullptr);
    EXPECT_EQ(executed, 0);
    other->mStartEvent.activateWhenSelected = 1;
    brain.ApplyAbility(AbilityKey("other"), true, kAIBrainPickPriority, nullptr);
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(brain.GetBrainType(), eBrainScript);   // the forced form hands it to the script brain
}


// A corpse stays 1 s whole, then fades over 2 s while a camera nearer than
// 4, or nearer than 10 and facing it, can see it; unseen it goes at once.
TEST_F(AIBrainTest, ACorpseFadesWhileACameraSeesItAndGoesAfterStayAndFade)
{
    // One camera position and view direction, and whether the corpse at the origin is expected to
    // fade.
    struct Case {
        const char* what;
        Vec4 eye, lookAt;
        bool fades;
    };
    const Case cases[] = {
        {"near, looking away", Vec4(0, 0, -3, 1), Vec4(0, 0, -20, 1), true},
        {"within reach and facing it", Vec4(0, 1, 8, 1), Vec4(0, 0, 0, 1), true},
        {"within reach, looking away", Vec4(0, 1, 8, 1), Vec4(0, 1, 20, 1), false},
        {"far, facing it", Vec4(0, 1, 30, 1), Vec4(0, 0, 0, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIComp* ai = MakeSoldier(false);
        const RenID id = ai->renID;
        RenAttribSetFloat(id, kAICorpseStayAttrib, 1.0f);
        RenAttribSetFloat(id, kAICorpseFadeAttrib, 2.0f);
        // The names run against their use. The Near attribute holds the larger distance, 10,
        // within which the camera must also face the corpse. The Far attribute holds the smaller
        // one, 4, within which the direction does not matter. The second camera, about 8.1 away,
        // lies between the two.
        RenAttribSetFloat(id, kAICorpseNearAttrib, 10.0f);
        RenAttribSetFloat(id, kAICorpseFarAttrib, 4.0f);
        // Long enough that the removal after the death effects cannot happen within this test.
        RenAttribSetFloat(id, kAIDeathEffectDelayAttrib, 100.0f);
        camera.SetEye(c.eye);
        camera.SetTarget(c.lookAt);
        // The AI has to show that it is down and to have no health left. Both are set before the
        // first frame, so the stay is counted from there.
        SetOut(id, kOut_Dead, true);
        gpGameManager->FindGameComp(id)->SetHealth(0.0f);
        Frames(0.9f);
        EXPECT_EQ(ai->recycles, 0);   // the stay
        // 1.5 seconds after death the stay of 1 is over: an unseen corpse is gone, and a seen one
        // has begun to fade but is still there.
        Frames(0.6f);
        EXPECT_EQ(ai->recycles, c.fades ? 0 : 1);
        EXPECT_EQ(ai->brain->corpseFadeStarted, c.fades);
        if (c.fades) {
            // While the corpse fades, its brain and its move set are both switched off.
            EXPECT_EQ(ai->brainDisabled, kAIBrainOff | kAIMoveSetOff);
            // 3.1 seconds in all, past the stay of 1 and the fade of 2.
            Frames(1.6f);
            EXPECT_EQ(ai->recycles, 1);   // stay and fade are over
        }
        TearDown();
        SetUp();
    }
}

TEST_F(AIBrainTest, TheOnDeathAbilityRunsAndTheAIGoesOnceTheDeathEffectsDelayIsOver)
{
    // Static for the callback's sake, which has no captures, and set to 0 for each run.
    static int executed = 0;
    executed = 0;
    Def("other")->mExecution.funcAbility = ABILITYFUNC_RANGED_WEAPON;
    ASSERT_TRUE(RegisterAbilityStart(ABILITYFUNC_RANGED_WEAPON, [](RenID, AbilityAssetKey, AbilityData*) {
        ++executed;
        return true;
    }));
    AIComp* ai = MakeSoldier(false);
    const RenID id = ai->renID;
    // The stay is long enough that the corpse's own end cannot be what removes the AI here. The
    // death effects' delay of 1 second is what is measured.
    RenAttribSetFloat(id, kAICorpseStayAttrib, 100.0f);
    RenAttribSetFloat(id, kAIDeathEffectDelayAttrib, 1.0f);
    RenAttribSetValue(id, kAIOnDeathAbilityAttrib, Def::DT_ASSET, AbilityKey("other").assetKey);
    gpGameManager->FindGameComp(id)->SetHealth(0.0f);
    // Twice the delay passes with the health at 0 but without the dead signal, and nothing may
    // run.
    Frames(2.0f);
    EXPECT_EQ(executed, 0);   // the delay runs only while the body shows it is down
    SetOut(id, kOut_Dead, true);
    // 0.8 seconds after the signal the delay is not over. The next 0.4 bring it to 1.2, so the 2
    // seconds before the signal did not count.
    Frames(0.8f);
    EXPECT_EQ(executed, 0);
    EXPECT_EQ(ai->recycles, 0);
    Frames(0.4f);
    // Several frames follow the end of the delay, and the ability still runs exactly once.
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(ai->recycles, 1);
}


// A script's cover order takes the first ability of the mind state's list
// that takes cover, at an available cover point; every refusal leaves the
// AI as it was.
TEST_F(AIBrainTest, TheScriptsCoverOrderFailsWithoutSideEffectsUntilItApplies)
{
    CoverPointManager covers;
    CoverPointManager* previous = gpCoverPointManager;
    // The cover order finds its cover points through the global manager. The local one must be
    // taken out again before it goes out of scope.
    gpCoverPointManager = &covers;
    struct Case {
        const char* what;
        bool definition, coverAbility, coverPoint, reservedByOther, enabled;
        bool applies;
    };
    // Each of the first five cases breaks a single condition and the last meets them all, so a
    // refusal can be traced to the condition in its name.
    const Case cases[] = {
        {"no ability list", false, true, true, false, true, false},
        {"no ability that takes cover", true, false, true, false, true, false},
        {"no cover point", true, true, false, false, true, false},
        {"reserved by another", true, true, true, true, true, false},
        {"not available", true, true, true, false, false, false},
        {"an available cover", true, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BindAIServices();   // the scripts' handler, as the start-up installs it
        // This ability is the second entry of the picker's list. When it does not take cover, the
        // list has no ability that fits the order.
        Def("other")->mBrain.behavior = c.coverAbility ? eBehaviorUseCover : eBehaviorChase;
        AIComp* ai = MakeSoldier(c.definition, kPickerPath);
        const RenID cover = Make("cover", Vec4(3, 0, 0, 1), kPlain);
        const RenID rival = Make("rival", Vec4(9, 0, 0, 1));
        Alive(rival);
        // Without this step the cover Ren exists but has no cover point component, which is the
        // third case.
        if (c.coverPoint) {
            CoverPointComp* point = covers.GetOrCreateCoverPointComp(cover, false);
            ASSERT_NE(point, nullptr);
            point->Init(0x1, nullptr, nullptr, false);
            if (!c.enabled)
                point->flags &= ~kCoverEnabled;
            if (c.reservedByOther)
                point->SetReservedBy(rival);
        }
        // Taken before the order, so that a refusal can be compared with the state the AI really
        // had.
        const int behaviour = ai->behaviors.currentType;
        const int type = ai->brain->GetBrainType();
        ASSERT_NE(GetAIScriptHandler(), nullptr);
        EXPECT_EQ(GetAIScriptHandler()->UseCover(ai->renID, cover, 7.5f, false, "test"), c.applies);
        if (c.applies) {
            EXPECT_EQ(ai->behaviors.currentType, eBehaviorUseCover);
            // The behaviour receives the cover as data of its own kind, and the script state keeps
            // the same Ren and the breakout distance of 7.5 for itself.
            EXPECT_EQ(ai->behaviors.currentData.kind, kBehaviorDataCover);
            EXPECT_EQ(ai->behaviors.currentData.ren, cover);
            EXPECT_EQ(ai->currentAbility, AbilityKey("other"));
            EXPECT_EQ(ai->script.coverRen, cover);
            EXPECT_FLOAT_EQ(ai->script.breakoutDistance, 7.5f);
        } else {
            // A refused order must not have begun to change anything: no behaviour, brain type,
            // cover or ability may be left behind from a check that failed late.
            EXPECT_EQ(ai->behaviors.currentType, behaviour);
            EXPECT_EQ(ai->brain->GetBrainType(), type);
            EXPECT_EQ(ai->script.coverRen, 0u);
            EXPECT_TRUE(ai->currentAbility.IsEmpty());
        }
        // The manager lives through all the cases, so its components are destroyed before the Rens
        // they belong to go with the world.
        covers.DestroyAllComps();
        TearDown();
        SetUp();
    }
    gpCoverPointManager = previous;
}

} // namespace

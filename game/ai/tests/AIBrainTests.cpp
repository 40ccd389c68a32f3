// An AI's brain in the abilities' test world: its mind state turns with
// what the perception sees, over the periods of its AI-abilities
// definition, and the owner hears of every change.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/QuorvaneServices.h"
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

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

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

class AIBrainTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        extraFiles = {{kSoldierPath, "<?xml version=\"1.0\"?>\n<AIAbilities/>\n"}, {kVeteranPath, kVeteranXml}};
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        RegisterAIAbilitiesSchema();
        gFoes = &foes;
        gChanges = &changes;
        previousRelation = GetQuorvaneServices().relation;
        GetQuorvaneServices().relation = [](RenID, RenID to) { return gFoes->count(to) ? 4 : 1; };
        CollisionSystem::ResetDeferredQueries();
    }
    void TearDown() override
    {
        CollisionSystem::ResetDeferredQueries();
        GetQuorvaneServices().relation = previousRelation;
        gFoes = nullptr;
        gChanges = nullptr;
        foes.clear();
        changes.clear();
        AbilityWorld::TearDown();
    }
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
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            Advance(dt);
            aiManager->ThinkAll(dt);
            CollisionSystem::ProcessDeferredQueries();
        }
    }

    std::set<RenID> foes;
    std::vector<std::pair<int, int>> changes;
    int (*previousRelation)(RenID, RenID) = nullptr;
};

TEST_F(AIBrainTest, TheMindStateFollowsWhatItSeesOverTheDefinitionsPeriods)
{
    AIComp* ai = MakeSoldier();
    ASSERT_NE(ai->brain->GetAbilitiesDef(), nullptr);
    AIBrain& brain = *ai->brain;
    const RenID foe = Make("foe", Vec4(0, 0, 10, 1), kCharacter);
    Alive(foe);
    foes.insert(foe);

    Frames(0.3f);   // seen by the cast: alerted, agitated
    EXPECT_EQ(brain.mindState, eAIMindStateAgitated);
    Frames(1.0f);
    EXPECT_EQ(brain.mindState, eAIMindStateAgitated);   // not yet seen for 1.5 s
    Frames(1.0f);
    EXPECT_EQ(brain.mindState, eAIMindStateCombat);

    RenRecordSetPosition(RenGetRecord(foe), Vec4(0, 0, 500, 1));   // out of sight
    Frames(4.0f);
    EXPECT_EQ(brain.mindState, eAIMindStateCombat);
    Frames(2.0f);
    EXPECT_EQ(brain.mindState, eAIMindStateAgitated);
    Frames(6.0f);
    EXPECT_EQ(brain.mindState, eAIMindStateAgitated);
    Frames(2.0f);
    EXPECT_EQ(brain.mindState, eAIMindStateNormal);

    const std::vector<std::pair<int, int>> expected = {{eAIMindStateNormal, eAIMindStateAgitated},
                                                       {eAIMindStateAgitated, eAIMindStateCombat},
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
    EXPECT_FLOAT_EQ(states->agitatedHeatupPeriod, 2.5f);
    EXPECT_FLOAT_EQ(states->agitatedCooldownPeriod, 7.0f);
    EXPECT_FLOAT_EQ(states->combatCooldownPeriod, 5.0f);
    const MindStateDef& combat = states->states[eAIMindStateCombat];
    EXPECT_FLOAT_EQ(combat.fovParams.maxDist, 55.0f);
    EXPECT_FLOAT_EQ(combat.fovParams.arcWidth, 160.0f);
    EXPECT_FLOAT_EQ(combat.fovParams.autoNoticeDist, 30.0f);
    ASSERT_EQ(combat.abilityCategoriesCount, 1u);
    EXPECT_EQ(combat.abilityCategories[0].mCategoryPriority, 2);
    ASSERT_EQ(combat.abilityListCount, 2u);
    EXPECT_EQ(combat.abilityList[0].nWeight, 100);
    EXPECT_FLOAT_EQ(combat.abilityList[0].nWeightPenaltyPct, 0.5f);
    EXPECT_EQ(combat.abilityList[1].mCategory, 16);
    EXPECT_EQ(states->states[eAIMindStateNormal].abilityListCount, 0u);
    EXPECT_FLOAT_EQ(states->states[eAIMindStateSniper].fovParams.arcHeight, 110.0f);
}

TEST_F(AIBrainTest, ASniperWithAnEmptyListFightsAtTheNextThink)
{
    AIComp* ai = MakeSoldier();
    ai->brain->SetMindState(eAIMindStateSniper);
    EXPECT_EQ(ai->brain->mindState, eAIMindStateSniper);
    Frames(0.1f);
    EXPECT_EQ(ai->brain->mindState, eAIMindStateCombat);
}

TEST_F(AIBrainTest, AgitationRaisesNormalAndAgitatedOnlyAndWithoutADefinitionNothingTurns)
{
    AIComp* ai = MakeSoldier(false);
    EXPECT_EQ(ai->brain->GetAbilitiesDef(), nullptr);
    ai->brain->Agitate(7, Vec4(1, 2, 3, 1));
    EXPECT_EQ(ai->brain->mindState, eAIMindStateAgitated);
    EXPECT_EQ(ai->brain->agitator, 7u);
    ai->brain->Agitate(8, Vec4(0, 0, 0, 1));
    EXPECT_EQ(ai->brain->mindState, eAIMindStateCombat);
    ai->brain->Agitate(9, Vec4(0, 0, 0, 1));
    EXPECT_EQ(ai->brain->mindState, eAIMindStateCombat);
    EXPECT_EQ(ai->brain->agitator, 8u);   // in combat the last agitator stays
    Frames(20.0f);
    EXPECT_EQ(ai->brain->mindState, eAIMindStateCombat);   // no definition: no periods run
}

} // namespace

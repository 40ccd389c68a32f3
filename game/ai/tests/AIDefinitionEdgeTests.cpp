// AI-abilities definitions at their edges: more entries than the cache
// holds, empty lists, mind states left out, abilities that do not exist and
// start signals outside the in-signal table. Each loads, thinks and fights
// without touching memory it does not own; an AI destroyed while its brain,
// behaviours and casts are busy leaves nothing behind.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/QuorvaneServices.h"
#include "game/schemas/AIAbilitiesSchema.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenAttribs.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// The relation service is a plain function pointer, so the lambda installed in SetUp cannot
// capture the fixture; it reaches the current test's foes through this pointer, which is null
// outside a test.
std::set<RenID>* gEdgeFoes = nullptr;

// Eighteen combat entries (the last two never reach the cache), one naming
// an ability that does not exist; no normal, agitated or sniper block.
std::string CrowdedXml()
{
    std::string list;
    for (int i = 0; i < 18; ++i) {
        // Entry 3 is the one naming the missing ability. Weights run from 10 to 27, so no two
        // entries weigh the same.
        const char* ability = i == 3 ? "Plenk/Abilities/missing.ability.xml" : "Plenk/Abilities/plain.ability.xml";
        list += "<ActorAbilityDef><keygroupAbility>" + std::string(ability) +
                "</keygroupAbility><nMaxRange>100</nMaxRange><nWeight>" + std::to_string(10 + i) +
                "</nWeight><nWeightPenaltyPct>0.5</nWeightPenaltyPct><mCategory>1</mCategory><fTimer>0.2</fTimer>"
                "</ActorAbilityDef>";
    }
    return "<?xml version=\"1.0\"?>\n<AIAbilities><ai_mind_states><combatState><abilityCategories>"
           "<ActorAbilityCategoryDef><mCategoryType>1</mCategoryType><mCategoryPriority>1</mCategoryPriority>"
           "</ActorAbilityCategoryDef></abilityCategories><abilityList>" +
           list + "</abilityList></combatState></ai_mind_states></AIAbilities>\n";
}

constexpr char kCrowdedPath[] = "Plenk/AI/crowded.aiabilities.xml";
constexpr char kEmptyPath[] = "Plenk/AI/empty.aiabilities.xml";
// The combat state is present here but both its lists have no children, unlike the crowded file,
// which leaves whole states out.
constexpr char kEmptyXml[] = R"(<?xml version="1.0"?>
<AIAbilities><ai_mind_states><combatState><abilityCategories/><abilityList/></combatState></ai_mind_states></AIAbilities>
)";

// Each test builds fighters from one of the two definitions, adds a foe, then either calls the
// brain directly or runs whole frames through Frames.
class AIDefinitionEdgeTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        extraFiles = {{kCrowdedPath, CrowdedXml()}, {kEmptyPath, kEmptyXml}};
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        RegisterAIAbilitiesSchema();
        gEdgeFoes = &foes;
        previousRelation = GetQuorvaneServices().relation;
        // Only the second argument decides: a listed foe gives 4, everyone else 1, so two fighters
        // are never foes to each other. The set must be reachable before this is installed.
        GetQuorvaneServices().relation = [](RenID, RenID to) { return gEdgeFoes->count(to) ? 4 : 1; };
        CollisionSystem::ResetDeferredQueries();
        Ability* plain = Def("plain");
        plain->mBrain.behavior = eBehaviorChase;
        plain->mStartEvent.strMoveSetSignal = 700;   // beyond the in-signal table
        plain->mStartEvent.strIdleSignal = -5;
    }
    void TearDown() override
    {
        CollisionSystem::ResetDeferredQueries();
        // The relation goes back before gEdgeFoes is nulled, because the lambda dereferences that
        // pointer without a check.
        GetQuorvaneServices().relation = previousRelation;
        gEdgeFoes = nullptr;
        foes.clear();
        AbilityWorld::TearDown();
    }
    // The definition attribute is set before the component is created and initialised, and the
    // combat state is entered last, once the fighter has health and support.
    AIComp* Fighter(const char* path, const Vec4& at)
    {
        const RenID id = Make("fighter", at, kCharacter | kSocial);
        RenAttribSetValue(id, kAIAbilitiesAttrib, Def::DT_ASSET, Key(path));
        aiManager->GetOrCreateAIComp(id);
        aiManager->InitAIComp(id);
        Alive(id);
        SetIn(id, kIn_Supported, true);
        AIComp* ai = AI(id);
        ai->perception.eyeHeight = 0.0f;
        ai->brain->SetMindState(eAIMindStateCombat);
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
        // The slack absorbs float rounding in the summed steps, so 6 seconds at 0.1 gives 60
        // frames and not 61.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            Advance(dt);
            aiManager->ThinkAll(dt);
            // Queries are answered after the thinking, so a visibility request made in one frame
            // has its result for the next.
            CollisionSystem::ProcessDeferredQueries();
        }
    }
    RenID Foe(const Vec4& at)
    {
        const RenID foe = Make("foe", at, kCharacter);
        Alive(foe);
        foes.insert(foe);
        return foe;
    }

    std::set<RenID> foes;
    int (*previousRelation)(RenID, RenID) = nullptr;
};

TEST_F(AIDefinitionEdgeTest, ACrowdedListFillsTheSixteenEntriesAndTheBrainKeepsPicking)
{
    AIComp* ai = Fighter(kCrowdedPath, Vec4(0, 0, 0, 1));
    Foe(Vec4(0, 0, 8, 1));
    uint32_t count = 0;
    ASSERT_NE(ai->brain->GetAbilityList(count), nullptr);
    // The count is that of the whole definition, including the two entries beyond the cache.
    EXPECT_EQ(count, 18u);
    int picks = 0;
    for (int i = 0; i < 40; ++i) {
        AIBrain::SimplePick pick;
        picks += ai->brain->PickAbility(pick) ? 1 : 0;
        EXPECT_NE(ai->brain->pickedIndex, 3);   // the missing ability never passes its check
        EXPECT_LT(ai->brain->pickedIndex, AIBrain::kCacheEntries);
        Advance(0.25f);
    }
    // Sixteen cached entries less the missing one leave fifteen candidates, and with the foe 8
    // away, inside the range of 100, every attempt over the 10 seconds must find one.
    EXPECT_EQ(picks, 40);
    Frames(6.0f);
    EXPECT_EQ(ai->currentAbility, AbilityKey("plain"));
    // Chase is the behaviour SetUp gave the plain ability, so this shows the pick went on to start
    // it.
    EXPECT_EQ(ai->behaviors.currentType, eBehaviorChase);
}

TEST_F(AIDefinitionEdgeTest, EmptyListsAndMissingStatesPickNothingAndFallBackToIdle)
{
    AIComp* empty = Fighter(kEmptyPath, Vec4(0, 0, 0, 1));
    AIComp* crowded = Fighter(kCrowdedPath, Vec4(6, 0, 0, 1));
    Foe(Vec4(0, 0, 8, 1));
    Frames(6.0f);
    AIBrain::SimplePick pick;
    EXPECT_FALSE(empty->brain->PickAbility(pick));
    EXPECT_TRUE(empty->currentAbility.IsEmpty());
    // This fighter has a working combat list, so the failed pick below comes from the state alone.
    crowded->brain->SetMindState(eAIMindStateSniper);   // a state the file leaves out
    EXPECT_FALSE(crowded->brain->PickAbility(pick));
    EXPECT_EQ(crowded->brain->GetMindStateDef(7), nullptr);
    // Nothing is asserted afterwards: both brains just have to get through another 60 frames, one
    // of them in a state without a definition.
    Frames(6.0f);
}

TEST_F(AIDefinitionEdgeTest, AnAIDestroyedInTheMiddleOfItsThinkingLeavesNothingBehind)
{
    AIComp* ai = Fighter(kCrowdedPath, Vec4(0, 0, 0, 1));
    Foe(Vec4(0, 0, 8, 1));
    // Copied now, because ai must not be read after the component is destroyed.
    const RenID id = ai->renID;
    // Steps by hand instead of through Frames, which would answer the queries each frame; here the
    // request stays pending. It gives up after 30 steps, 3 seconds, and the assertion below then
    // fails.
    for (int i = 0; i < 30 && !ai->perception.IsVisibilityPending(); ++i) {
        Advance(0.1f);
        aiManager->ThinkAll(0.1f);
    }
    ASSERT_TRUE(ai->perception.IsVisibilityPending());
    aiManager->DestroyAIComp(id);
    EXPECT_EQ(aiManager->GetAIComp(id), nullptr);
    // The outstanding query is answered only now, with its requester already gone.
    CollisionSystem::ProcessDeferredQueries();
    Frames(1.0f);
}

} // namespace

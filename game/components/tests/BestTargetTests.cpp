// The AI's choice of target among the enemy characters around it: the
// filter's score, distance per score, the character value per distance,
// spots the AI's perception ignores until they expire, and candidates
// neither shown nor in the world.

#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/QuorvaneServices.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/world/tests/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Morvek;

namespace {

std::set<RenID>* gEnemies = nullptr;

// Scores by Ren; a Ren it does not know scores 1.
struct ScoreFilter {
    std::map<RenID, float> scores;
    int asked = 0;
    float operator()(const CharacterComp& character)
    {
        ++asked;
        const auto it = scores.find(character.owner);
        return it == scores.end() ? 1.0f : it->second;
    }
};

class BestTargetTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ResetQuorvaneServices();
        gEnemies = &enemies;
        GetQuorvaneServices().relation = [](RenID, RenID to) { return gEnemies->count(to) ? 4 : 2; };
        gpCharacterManager = new CharacterManager;
        ai.ren = Place("ai", 0, 0);
    }
    void TearDown() override
    {
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        ResetQuorvaneServices();
        gEnemies = nullptr;
        WorldFixture::TearDown();
    }
    RenID Place(const char* name, float x, float z)
    {
        const RenID id = RenCreate(name, 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(id)->SetPosition(VintraMath::Vec4(x, 0, z, 1), false);
        gpCharacterManager->CreateCharacterComp(id);
        return id;
    }
    RenID Enemy(const char* name, float x, float z, float value = 0.0f)
    {
        const RenID id = Place(name, x, z);
        gpCharacterManager->GetCharacterComp(id)->attributeValue = value;
        enemies.insert(id);
        return id;
    }
    RenID Choose(ScoreFilter& filter) { return AIManager::GetBestTarget(ai, filter, 0); }

    std::set<RenID> enemies;
    AITargetSeeker ai;
};

TEST_F(BestTargetTest, NoEnemyOrNoPositiveScoreGivesNone)
{
    ScoreFilter filter;
    Place("friend", 2, 0);
    EXPECT_EQ(Choose(filter), 0u);
    EXPECT_EQ(filter.asked, 0);
    const RenID a = Enemy("a", 3, 0), b = Enemy("b", 5, 0);
    filter.scores = {{a, 0.0f}, {b, -1.0f}};
    EXPECT_EQ(Choose(filter), 0u);
    EXPECT_EQ(filter.asked, 2);
}

TEST_F(BestTargetTest, WithoutValuesTheSmallestDistancePerScoreWinsAndTiesKeepTheFirst)
{
    ScoreFilter filter;
    const RenID near = Enemy("near", 2, 0), far = Enemy("far", 0, 6), twin = Enemy("twin", -2, 0);
    EXPECT_EQ(Choose(filter), near);   // 2 per 1, the twin ties later
    filter.scores = {{far, 4.0f}};
    EXPECT_EQ(Choose(filter), far);    // 6 per 4 beats 2 per 1
    filter.scores = {{near, 0.5f}, {far, 0.5f}};
    EXPECT_EQ(Choose(filter), twin);
}

TEST_F(BestTargetTest, AValuePerDistanceAboveEveryScoreWins)
{
    ScoreFilter filter;
    const RenID near = Enemy("near", 2, 0);
    const RenID prize = Enemy("prize", 10, 0, 20.0f);   // 2 per unit of distance
    EXPECT_EQ(Choose(filter), prize);
    filter.scores = {{near, 3.0f}};                      // not above the best score: distance decides
    EXPECT_EQ(Choose(filter), near);
}

TEST_F(BestTargetTest, ACandidateOnTheAIIsLeftOutOfTheValueComparison)
{
    ScoreFilter filter;
    const RenID on = Enemy("on", 0, 0, 50.0f);
    const RenID prize = Enemy("prize", 10, 0, 20.0f);
    EXPECT_EQ(Choose(filter), prize);   // no division by zero hands the value pick to the one on top
    filter.scores = {{prize, 0.0f}};
    EXPECT_EQ(Choose(filter), on);      // still the nearest
}

TEST_F(BestTargetTest, IgnoredSpotsCountOnlyWhenThereIsAChoiceAndUntilTheyExpire)
{
    ScoreFilter filter;
    const RenID near = Enemy("near", 2, 0);
    const AIIgnoredSpot kept[] = {{VintraMath::Vec4(9, 0, 9, 1), 50.0f}, {VintraMath::Vec4(2.5f, 0, 1, 1), 50.0f}};
    ai.spots = kept;
    ai.spotCount = 2;
    ai.now = 10.0f;
    EXPECT_EQ(Choose(filter), near);    // a single candidate is never left out
    const RenID far = Enemy("far", 0, 8);
    EXPECT_EQ(Choose(filter), far);
    ai.now = 50.5f;                     // the spot has expired
    EXPECT_EQ(Choose(filter), near);
    ai.now = 10.0f;
    ai.spotCount = 1;
    EXPECT_EQ(Choose(filter), near);
}

TEST_F(BestTargetTest, AnAIComponentChoosesAroundItsEntityAndPassesOverThePlacesItKeepsInMind)
{
    AIManager manager;
    AIComp* comp = manager.GetOrCreateAIComp(ai.ren);
    ASSERT_NE(comp, nullptr);
    ScoreFilter filter;
    const RenID near = Enemy("near", 2, 0), far = Enemy("far", 0, 8);
    EXPECT_EQ(AIManager::GetBestTarget(*comp, filter, 0), near);
    comp->perception.AddIgnoredTargetSpot(VintraMath::Vec4(2.5f, 0, 1, 1), gEngineGameTime);
    EXPECT_EQ(AIManager::GetBestTarget(*comp, filter, near), far);
}

TEST_F(BestTargetTest, ACandidateShownOrInTheWorldCountsAndOneWithNeitherDoesNot)
{
    struct Case {
        const char* what;
        bool visible, inWorld;
        bool counts;
    };
    const Case cases[] = {
        {"shown and in the world", true, true, true},
        {"shown only: the radius query gathers only Rens in the world", true, false, false},
        {"in the world only", false, true, true},
        {"neither", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreFilter filter;
        const RenID near = Enemy("near", 2, 0);
        const RenID far = Enemy("far", 6, 0);
        RenSetVisible(near, c.visible, false);
        if (!c.inWorld)
            RenGetRecord(near)->flags &= ~kRenFlagInWorld;
        EXPECT_EQ(Choose(filter), c.counts ? near : far);
        enemies.clear();   // the next case's candidates are the only enemies
    }
}

// The candidate test alone: either flag is enough. (The radius query of the
// choice above gathers only Rens in the world, so a shown-only one never
// reaches it there.)
TEST(BestTargetCandidate, EitherShownOrInTheWorldMakesACandidate)
{
    struct Case {
        const char* what;
        uint32_t flags;
        bool candidate;
    };
    const Case cases[] = {
        {"shown only", kRenFlagVisible, true},
        {"in the world only", kRenFlagInWorld, true},
        {"both", kRenFlagVisible | kRenFlagInWorld, true},
        {"neither", 0, false},
        {"suspended only", kRenFlagSuspended, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ren record{};
        record.flags = c.flags;
        EXPECT_EQ(AIManager::IsTargetCandidate(&record), c.candidate);
    }
    EXPECT_FALSE(AIManager::IsTargetCandidate(nullptr));
}

} // namespace

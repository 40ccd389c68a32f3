// The program's own roads into an ability: the "game" and "ai" script
// modules, a move set's ability exit and the player's failure rules all
// reach the one execution the start-up binds, and a timed ability's slot
// then runs in the AI manager's think pass.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "engine/base/EngineTime.h"
#include "game/locomotion/AnimationMoveSetBody.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using namespace Morvek;

constexpr char kZap[] = "Plenk/Abilities/zap.ability.xml";

struct Use {
    RenID user;
    RenID target;
};
// StartZap is a free function with no access to the fixture, so it reaches the test's list through
// this pointer. It is dereferenced without a check, so the ability may only start between SetUp
// and TearDown.
std::vector<Use>* gUses = nullptr;
int gPasses = 0;

// The timed test ability: its start claims a one-second slot whose update counts the passes.
bool StartZap(RenID user, AbilityAssetKey ability, AbilityData* data)
{
    // A use without data is recorded with target 0, the value the target-less call in the second
    // test expects.
    gUses->push_back({user, data ? data->target : 0});
    // StartTimer returns a number; zero means no slot was claimed and is passed on as a failed
    // start.
    return AbilityManager::Get()->StartTimer(user, ability, kNoFlagAttribute,
                                             [](RenID, AbilityAssetKey, AbilityData*) { ++gPasses; }, {}, 1.0f, data,
                                             nullptr) != 0;
}

class AbilityPathTest : public GameScriptTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        RegisterAbilityAttribSchema();
        StartHostWithFiles({{kZap, "<?xml version=\"1.0\"?>\n<Ability ver=\"1\"><strName>zap</strName></Ability>\n"}});
        BindAbilityServices();
        gUses = &uses;
        gPasses = 0;
        const Ability* def = nullptr;
        // The lock fills in def, and the fixture keeps it so the definition stays held for the
        // whole test. A deque builds the lock in place and does not move it when it grows.
        locks.emplace_back(Key(kZap), int(ASSET_TYPE_ABILITY), &def, kAutoLockNone);
        ASSERT_NE(def, nullptr);
        // The XML gives only a name, so the function is written straight into the loaded
        // definition. It must be the same id that StartZap is registered under below, or the start
        // would never be found.
        const_cast<Ability*>(def)->mExecution.funcAbility = ABILITYFUNC_HEAL;
        ASSERT_TRUE(RegisterAbilityStart(ABILITYFUNC_HEAL, StartZap));
        AbilityManager::Get()->Clear();
    }
    void TearDown() override
    {
        // Live slots go first, while the start function and the use list they belong to are still
        // in place.
        AbilityManager::Get()->Clear();
        ResetAbilityStarts();
        GetMoveSetBodyServices().executeAbility = nullptr;
        locks.clear();
        gUses = nullptr;
        Fixture::TearDown();
    }
    // Advances the game clock and the think pass by the same quarter second, so four frames make
    // up the slot's one second.
    void Think(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            gEngineFrameTime = 0.25f;
            gEngineGameTime += 0.25f;
            gpAIManager->ThinkAll(0.25f);
        }
    }
    std::vector<Use> uses;
    std::deque<AutoLockDefAsset> locks;
};

TEST_F(AbilityPathTest, ScriptsStartATimedAbilityWhoseSlotRunsInTheThinkPass)
{
    const RenID hero = MakeAI("hero");
    const RenID other = MakeAI("other", VintraMath::Vec4(0, 0, 3, 1));
    ASSERT_TRUE(Run(std::string("game.ExecuteAbility(hero, '") + kZap + "')"));
    ASSERT_TRUE(Run(std::string("ai.ExecuteAbility(other, '") + kZap + "', {targetID = hero, aimDir = Vector(0, 0, 1)})"));
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].user, hero);
    EXPECT_EQ(uses[1].user, other);
    EXPECT_EQ(uses[1].target, hero);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 2);
    Think(2);
    EXPECT_EQ(gPasses, 4) << "two slots, two passes";
    // Six frames in total are 1.5 seconds, past the one-second length of both slots.
    Think(4);
    EXPECT_EQ(AbilityManager::Get()->Count(), 0) << "a second later both have ended";
}

TEST_F(AbilityPathTest, AMoveSetsAbilityExitAndAFailureRuleReachTheSameExecution)
{
    const RenID hero = MakeAI("hero");
    const RenID target = MakeAI("target", VintraMath::Vec4(0, 0, 4, 1));
    AbilityTargetRecord record;
    record.target = target;
    ASSERT_NE(GetMoveSetBodyServices().executeAbility, nullptr);
    EXPECT_TRUE(GetMoveSetBodyServices().executeAbility(hero, AbilityAssetKey{Key(kZap), -1}, record));
    EXPECT_TRUE(AbilityManager::Get()->ExecuteAbility(target, AbilityAssetKey{Key(kZap), -1}));
    // An empty key is refused before StartZap is reached, which is why the list below holds two
    // uses and not three.
    EXPECT_FALSE(AbilityManager::Get()->ExecuteAbility(target, AbilityAssetKey{}));
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].user, hero);
    EXPECT_EQ(uses[0].target, target);
    EXPECT_EQ(uses[1].user, target);
    EXPECT_EQ(uses[1].target, 0u);
    // The components' own slot reaches it too.
    AbilityData data;
    EXPECT_TRUE(GetQuorvaneServices().executeAbility(hero, AbilityAssetKey{Key(kZap), -1}, data, false, true));
    EXPECT_EQ(uses.size(), 3u);
}

} // namespace

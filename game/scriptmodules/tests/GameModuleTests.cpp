// Scripts calling the module "game": damage and its direction, radial
// damage, healing and health, weapon windows and collision boxes, objective
// flags and the damage-type count.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/ObjectiveManager.h"
#include "game/locomotion/MoveSetSignals.h"

#include <cmath>

using namespace GameScriptTest;
using namespace Morvek;

namespace {

class GameModuleTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        StartHost();
    }
    static const GameDamage& Last(RenID ren) { return gpGameManager->FindGameComp(ren)->LastDamage(); }
    static float Health(RenID ren) { return gpGameManager->FindGameComp(ren)->health.GetValue(); }
};

TEST_F(GameModuleTest, DoDamageHitsUpwardsUnlessTheBooleanFifthArgumentAsksForTheAttackersDirection)
{
    const RenID victim = MakeCharacter("victim", VintraMath::Vec4(3, 0, 0, 1));
    MakeCharacter("attacker", VintraMath::Vec4(0, 0, 0, 1));
    struct Case {
        const char* call;
        float x, y, z;
    };
    const Case cases[] = {
        {"game.DoDamage(victim, attacker, 5)", 0, 1, 0},
        {"game.DoDamage(victim, attacker, 5, 0, false)", 1, 0, 0},
        {"game.DoDamage(victim, attacker, 5, 0, 0)", 0, 1, 0},      // a number is not a boolean
        {"game.DoDamage(victim, victim, 5, 0, false)", 0, 1, 0},    // the victim itself has no direction
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(std::string("dealt = ") + c.call)) << c.call;
        const VintraMath::Vec4& d = Last(victim).hit.direction;
        EXPECT_NEAR(d.x, c.x, 1e-5f) << c.call;
        EXPECT_NEAR(d.y, c.y, 1e-5f) << c.call;
        EXPECT_NEAR(d.z, c.z, 1e-5f) << c.call;
        EXPECT_EQ(Eval("type(dealt)"), "number") << c.call;
    }
    EXPECT_FLOAT_EQ(Health(victim), 80.0f);
    EXPECT_EQ(Last(victim).amount, 5.0f);
}

TEST_F(GameModuleTest, DamageAndHealthOfARenWithoutAGameComponentGiveTheNeutralResults)
{
    MakePlain("rock");
    EXPECT_EQ(Eval("select('#', game.DoDamage(rock, nil, 10))"), "0");
    EXPECT_EQ(Eval("select('#', game.Heal(rock, nil, 10))"), "0");
    EXPECT_EQ(Eval("game.IsDead(rock)"), "true");
    EXPECT_EQ(Eval("game.GetHealth(rock)"), "0");
    EXPECT_EQ(Eval("game.GetHealthFraction(rock)"), "0");
    EXPECT_EQ(Eval("game.GetLastAttackerID(rock)"), "nil");
}

TEST_F(GameModuleTest, HealthCanBeReadHealedCappedAndOverridden)
{
    const RenID hero = MakeCharacter("hero");
    MakeCharacter("healer");
    ASSERT_TRUE(Run("game.OverrideHealth(hero, 40) game.Heal(hero, healer, 10)"));
    EXPECT_EQ(Eval("game.GetHealth(hero)"), "50");
    EXPECT_EQ(Eval("game.GetHealthFraction(hero)"), "0.5");
    ASSERT_TRUE(Run("game.SetMaxHealth(hero, 30)"));
    EXPECT_EQ(Eval("game.GetMaxHealth(hero)"), "30");
    EXPECT_FLOAT_EQ(Health(hero), 30.0f);
    ASSERT_TRUE(Run("game.DoDamage(hero, healer, 1000)"));
    EXPECT_EQ(Eval("game.GetLastAttackerID(hero) == healer"), "true");
    EXPECT_EQ(Eval("game.IsDead(hero)"), "false");
    ASSERT_TRUE(Run("game.OverrideHealth(hero, 0)"));
    EXPECT_EQ(Eval("game.IsDead(hero)"), "true");
}

TEST_F(GameModuleTest, RadialDamageNeedsALiveAttackerAndADamageTypeOfTheTable)
{
    const RenID near = MakeCharacter("near", VintraMath::Vec4(1, 0, 0, 1));
    const RenID gone = MakeCharacter("gone", VintraMath::Vec4(0, 0, 0, 1));
    MakeCharacter("bomber", VintraMath::Vec4(0, 0, 5, 1));
    RenDestroy(gone);
    const char* const ignored[] = {
        "game.DoRadialDamage(Vector(0, 0, 0), 10, gone, 50, 26)",
        "game.DoRadialDamage(Vector(0, 0, 0), 10, bomber, 50, 35)",
        "game.DoRadialDamage(Vector(0, 0, 0), 10, bomber, 50, -1)",
        "game.DoRadialDamage(Vector(0, 0, 0), 10, bomber, 50, 'x')",
    };
    for (const char* call : ignored) {
        ASSERT_TRUE(Run(call)) << call;
        EXPECT_FLOAT_EQ(Health(near), 100.0f) << call;
    }
    ASSERT_TRUE(Run("game.DoRadialDamage(Vector(0, 0, 0), 10, bomber, 50, 26)"));
    EXPECT_LT(Health(near), 100.0f);
}

TEST_F(GameModuleTest, WeaponWindowsCountTheirOpensAndCloses)
{
    const RenID hero = MakeCharacter("hero");
    EventComp* events = gpEventManager->GetEventComp(hero);
    ASSERT_NE(events, nullptr);
    ASSERT_TRUE(Run("game.GlaiveRequiredOpen(hero) game.GlaiveRequiredOpen(hero) game.GlaiveRequiredClose(hero)"));
    EXPECT_EQ(events->WindowCount(kWindow_GlaiveRequired), 1);
    EXPECT_TRUE(TestSignal(events->Layer(0)->inSignals, kWindow_GlaiveRequired));
    ASSERT_TRUE(Run("game.GlaiveRequiredClose(hero)"));
    EXPECT_FALSE(TestSignal(events->Layer(0)->inSignals, kWindow_GlaiveRequired));
    ASSERT_TRUE(Run("game.GlaiveNotAllowedOpen(hero)"));
    EXPECT_EQ(events->WindowCount(kWindow_GlaiveNotAllowed), 1);
    // The window functions hand the caller its own last argument.
    EXPECT_EQ(Eval("game.GlaiveNotAllowedClose(hero) == hero"), "true");
}

TEST_F(GameModuleTest, CollisionBoxesOutsideOneToThreeGiveNothing)
{
    MakeCharacter("hero");
    EXPECT_EQ(Eval("select('#', game.GetMeleeWeaponCollisionBox(hero, 0))"), "0");
    EXPECT_EQ(Eval("select('#', game.GetMeleeWeaponCollisionBox(hero, 4))"), "0");
    EXPECT_EQ(Eval("select('#', game.GetMeleeWeaponCollisionBox(hero, 2))"), "0");   // no weapon
}

TEST_F(GameModuleTest, ObjectiveFlagsAreSetAndClearedOnlyWhereThereIsAnObjective)
{
    gpObjectiveManager = new ObjectiveManager;
    const RenID flag = MakePlain("flag");
    MakePlain("rock");
    ObjectiveComp* objective = gpObjectiveManager->CreateObjectiveComp(flag);
    ASSERT_NE(objective, nullptr);
    EXPECT_EQ(Eval("game.HighlightObjectiveOn(flag)"), "true");
    EXPECT_EQ(Eval("game.SetObjectiveTrackable(flag, true)"), "true");
    EXPECT_EQ(objective->flags & (ObjectiveComp::kHighlightRequested | ObjectiveComp::kTrackable),
              ObjectiveComp::kHighlightRequested | ObjectiveComp::kTrackable);
    EXPECT_EQ(Eval("game.HighlightObjectiveOff(flag)"), "true");
    EXPECT_EQ(objective->flags & ObjectiveComp::kHighlightRequested, 0u);
    EXPECT_EQ(Eval("game.HighlightObjectiveOn(rock)"), "false");
    delete gpObjectiveManager;
    gpObjectiveManager = nullptr;
}

TEST_F(GameModuleTest, TheCountOfDamageTypesLeavesOutTheLastName)
{
    EXPECT_EQ(Eval("game.GetNumDamageTypes()"), "34");
    EXPECT_EQ(Eval("game.damageTypes.kQuessinKnockdown"), "33");
    EXPECT_EQ(Eval("game.damageTypes.kHeal"), "nil");
}

TEST_F(GameModuleTest, AStoppedGameComponentIsSkippedByTheManagersThink)
{
    const RenID hero = MakeCharacter("hero");
    ASSERT_TRUE(Run("game.DisableGameComp(hero)"));
    EXPECT_EQ(gpGameManager->FindGameComp(hero)->thinking, 0);
    ASSERT_TRUE(Run("game.EnableGameComp(hero)"));
    EXPECT_EQ(gpGameManager->FindGameComp(hero)->thinking, 1);
}

} // namespace

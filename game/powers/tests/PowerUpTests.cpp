// The player's timed boosts in the abilities' test world: a power-up's
// highlight and its blinking toward the end, one power-up ending the one
// before, the health-drain aura, the encounter boosts' ranks, rage and
// trance, and the refusal of any owner but the player.

#include "game/powers/tests/GameTestWorld.h"

#include "game/components/CharacterComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/PowerUpAbilities.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/EngineTime.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Runs each boost through ExecuteAbility, steps the world and reads the effect back from the
// player's power-up values, status bits, ranks or health. Ranks live in a map in the fixture, and
// the rank services are replaced by lambdas that reach it through this pointer. The services are
// global, so SetUp saves them and TearDown puts them back. The tests check both halves of a boost:
// what it sets at the start, and that running out, being replaced or being stopped returns the
// values to neutral.
std::map<std::pair<RenID, int>, int>* gRanks = nullptr;

class PowerUps : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        RegisterAbilityAttribSchema();
        RegisterAIBehaviorAttribSchema();
        RegisterGripAbilityAttribSchema();
        RegisterProjectileAttribSchema();
        RegisterPowerAttribSchema();
        AbilityWorld::SetUp();
        RegisterPowerUpAbilities();
        // Copied after the base SetUp and before the lambdas go in, so TearDown restores the
        // services as the base world left them.
        saved = GetQuorvaneServices();
        gRanks = &ranks;
        QuorvaneServices& services = GetQuorvaneServices();
        services.playerRank = [](RenID ren, int power) {
            const auto it = gRanks->find({ren, power});
            // A ren and power without an entry count as rank 1. Using find keeps a mere read from
            // adding entries to the map.
            return it == gRanks->end() ? 1 : it->second;
        };
        services.setPlayerRank = [](RenID ren, int power, int rank) { (*gRanks)[{ren, power}] = rank; };
        services.relation = [](RenID, RenID) { return 4; };   // everyone is everyone's enemy
        player = Make("player", Vec4(0, 0, 0, 1), kCharacter | kPlayer);
        GameComp* game = gpGameManager->FindGameComp(player);
        game->SetMaxHealth(1000.0f);
        // Half of the maximum leaves room both ways, so healing is not cut off at the top and rage
        // has health to take.
        game->SetHealth(500.0f);
    }
    // Clears the timers while the rank map can still be reached. The services are restored before
    // gRanks becomes null, so the lambdas are out of use by then.
    void TearDown() override
    {
        AbilityManager::Get()->Clear();
        GetQuorvaneServices() = saved;
        gRanks = nullptr;
        AbilityWorld::TearDown();
    }
    // The function decides which boost runs. The same few ability names serve for different boosts
    // from test to test.
    Ability* Boost(const char* name, eAbilityFunc func, float duration)
    {
        Ability* def = Def(name);
        def->mExecution.funcAbility = func;
        SetFloat(def, kPowerUpDurationAttrib, duration);
        return def;
    }
    static void SetColour(Ability* def, float r, float g, float b)
    {
        // The fourth float is 0 here, while the first test expects a w of 1 on the shown colour,
        // so w does not come from the attribute.
        const float colour[4] = {r, g, b, 0.0f};   // a vector block holds four floats
        Def::AttribMapSetValue(def->mAbilityAttribs, Def::DT_VEC3, kPowerUpColourAttrib,
                               reinterpret_cast<Def::DefValue>(colour), true);
    }
    // Returns whether the ability started, which is how the refusal of other owners is seen.
    bool Run(const char* name, RenID user)
    {
        AbilityData data;
        return ExecuteAbility(user, AbilityKey(name), &data);
    }
    PlayerDravn::PowerUpValues& Values() { return GetPlayerDravn(player)->powerUps; }
    float Health(RenID ren) { return gpGameManager->FindGameComp(ren)->GetHealth(); }
    bool Invincible() { return (GetGameQuorvaneComp(player)->statusBits & kGameStatusInvincible) != 0; }

    QuorvaneServices saved;
    std::map<std::pair<RenID, int>, int> ranks;
    RenID player = 0;
};

TEST_F(PowerUps, ATenSecondPowerUpShowsItsHighlightThenBlinksFasterAndEndsHidden)
{
    Ability* def = Boost("timed", ABILITYFUNC_DAMAGEINCREASE, 10.0f);
    SetFloat(def, kPowerUpFactorAttrib, 2.0f);
    SetColour(def, 1.0f, 0.5f, 0.25f);
    ASSERT_TRUE(Run("timed", player));
    EXPECT_FLOAT_EQ(Values().damageIncrease, 2.0f);
    EXPECT_TRUE(Values().highlightShown);
    EXPECT_FLOAT_EQ(Values().highlightColour.y, 0.5f);
    EXPECT_FLOAT_EQ(Values().highlightColour.w, 1.0f);
    const float dt = 0.01f;
    float t = 0.0f;
    // The loop ends when the timer is gone, and the check on t inside it stops the test should the
    // timer never end.
    while (AbilityManager::Get()->FindTimer(player, AbilityKey("timed"), true)) {
        Step(dt);
        const float r = 10.0f - t;   // the blink reads the time before this frame's step
        // Above 5 s left the highlight is steady. The small margins here and below leave out
        // frames where the summed float time could fall on either side of a limit.
        if (r > 5.0f + 1e-3f) {
            ASSERT_TRUE(Values().highlightShown) << t;
        } else if (r < 4.99f && r > 0.01f) {
            // The rate is 5 down to 3 s left, 15 down to 1 s and 30 after that; 0 marks the narrow
            // band around 1 s that is not checked. At t = 6 there are 4 s left and sin(5 · 6) is
            // about −0.99, so it is shown. At t = 8 there are 2 s left and sin(15 · 8) is about
            // 0.58, above 0.5, so it is hidden.
            const float rate = r > 3.0f + 1e-3f ? 5.0f : r > 1.0f + 1e-3f ? 15.0f : r < 0.999f ? 30.0f : 0.0f;
            // Frames whose sine lies within 0.02 of the threshold are skipped, since rounding in t
            // could turn the result over.
            if (rate > 0.0f && std::fabs(std::sin(rate * t) - 0.5f) > 0.02f) {
                ASSERT_EQ(Values().highlightShown, !(std::sin(rate * t) > 0.5f)) << t << " at rate " << rate;
            }
        }
        t += dt;
        ASSERT_LT(t, 10.5f);
    }
    EXPECT_NEAR(t, 10.0f, 0.02f);
    EXPECT_FALSE(Values().highlightShown);
    EXPECT_FLOAT_EQ(Values().damageIncrease, 1.0f);
    EXPECT_EQ(Values().timerSerial, 0u);
}

TEST_F(PowerUps, ANewPowerUpEndsTheRunningOneAndShowsItsOwnColour)
{
    Boost("timed", ABILITYFUNC_INVINCIBILITY, 10.0f);
    Ability* more = Boost("untimed", ABILITYFUNC_DAMAGEINCREASE, 10.0f);
    SetFloat(more, kPowerUpFactorAttrib, 1.5f);
    SetColour(more, 0.0f, 1.0f, 0.0f);
    // The very first timer of the run is ended by the next power-up like any other.
    ASSERT_TRUE(Run("timed", player));
    EXPECT_TRUE(Invincible());
    // Zero stands for no running power-up, as the last check of this test shows, so even the first
    // timer needs a serial other than zero to be found and ended.
    EXPECT_NE(Values().timerSerial, 0u);
    Step(0.1f);
    ASSERT_TRUE(Run("untimed", player));
    // The first boost is undone at once by the second one starting, long before its own 10 s are
    // over.
    EXPECT_FALSE(Invincible());
    EXPECT_EQ(AbilityManager::Get()->FindTimer(player, AbilityKey("timed"), true), nullptr);
    EXPECT_TRUE(Values().highlightShown);
    EXPECT_FLOAT_EQ(Values().highlightColour.y, 1.0f);
    EXPECT_FLOAT_EQ(Values().damageIncrease, 1.5f);
    // Stopped with the player's abilities, it is undone all the same.
    AbilityManager::Get()->StopAbilitiesOfRen(player);
    EXPECT_FLOAT_EQ(Values().damageIncrease, 1.0f);
    EXPECT_FALSE(Values().highlightShown);
    EXPECT_EQ(Values().timerSerial, 0u);
}

TEST_F(PowerUps, TheDrainAuraHurtsTheEnemiesAroundAndHealsAShareOfTheirLoss)
{
    Ability* def = Boost("drain", ABILITYFUNC_HEALTH_DRAIN_LUMICUBE, 5.0f);
    SetFloat(def, kDrainPerSecondAttrib, 1.0f);
    SetFloat(def, kDrainRadiusAttrib, 6.0f);
    SetFloat(def, kDrainHealFractionAttrib, 0.5f);
    RenID enemies[3];
    for (int i = 0; i < 3; ++i) {
        // The three stand about 2.2, 2.8 and 3.6 away from the player, inside the radius of 6;
        // "far" stands 30 away.
        enemies[i] = Make(("enemy" + std::to_string(i)).c_str(), Vec4(float(i) + 1.0f, 0, 2, 1), kCharacter);
        gpGameManager->FindGameComp(enemies[i])->SetMaxHealth(100.0f);
        gpGameManager->FindGameComp(enemies[i])->SetHealth(100.0f);
    }
    const RenID far = Make("far", Vec4(30, 0, 0, 1), kCharacter);
    gpGameManager->FindGameComp(far)->SetMaxHealth(100.0f);
    gpGameManager->FindGameComp(far)->SetHealth(100.0f);
    ASSERT_TRUE(Run("drain", player));
    EXPECT_TRUE(InSignalOf(player, kDrainEvent));
    const float before = Health(player);
    Step(0.1f);   // 0.1 from each of three enemies
    for (const RenID e : enemies)
        EXPECT_NEAR(Health(e), 99.9f, 1e-3f);
    EXPECT_FLOAT_EQ(Health(far), 100.0f);
    // Each enemy loses 1 · 0.1 = 0.1, together 0.3, and half of that, 0.15, goes to the player.
    EXPECT_NEAR(Health(player) - before, 0.3f * 0.5f, 1e-3f);
    // Six more seconds pass the 5 s duration, after which the signal and the heal share must both
    // be gone.
    Step(0.1f, 60);
    EXPECT_FALSE(InSignalOf(player, kDrainEvent));
    EXPECT_FLOAT_EQ(Values().drainHealFraction, 0.0f);
}

TEST_F(PowerUps, EncounterBoostsRaiseAndLowerRanksAndPutTheirValuesBack)
{
    ranks[{player, kRankGrip}] = 2;
    Boost("timed", ABILITYFUNC_MPENC_SUPER_GRIP, 1.0f);
    ASSERT_TRUE(Run("timed", player));
    EXPECT_EQ(CharacterOf(player)->GetVurorGripRank(), 3);
    // 1.2 s in all, past the boost's 1 s, so the rank is back at its starting 2.
    Step(0.1f, 12);
    EXPECT_EQ(CharacterOf(player)->GetVurorGripRank(), 2);

    // Twice: up twice, down twice; stopped, it is lowered all the same.
    ranks[{player, kRankPush}] = 4;
    Boost("other", ABILITYFUNC_MPENC_SUPER_PUSH, 1.0f);
    ASSERT_TRUE(Run("other", player));
    EXPECT_EQ(CharacterOf(player)->GetVurorPushRank(), 4) << "push ranks end at 4";
    ranks[{player, kRankLightning}] = 1;
    Boost("plain", ABILITYFUNC_MPENC_SUPER_LIGHTNING, 5.0f);
    ASSERT_TRUE(Run("plain", player));
    // Encounter boosts add up, unlike power-ups: the second run does not end the first, so the
    // rank goes 1, 2, 3. Stopping both has to lower it twice.
    ASSERT_TRUE(Run("plain", player));
    EXPECT_EQ(CharacterOf(player)->GetVurorLightningRank(), 3);
    AbilityManager::Get()->StopAbilitiesOfRen(player);
    EXPECT_EQ(CharacterOf(player)->GetVurorLightningRank(), 1);

    Ability* trance = Boost("untimed", ABILITYFUNC_MPENC_ORSEK_COMBAT_TRANCE, 1.0f);
    // The attributes are percentages and the values are factors: 50, 200 and 25 become 0.5, 2 and
    // 0.25. Neutral is 1, not 0, which is what each returns to.
    SetFloat(trance, kTrancePushAttrib, 50.0f);
    SetFloat(trance, kTranceRechargeAttrib, 200.0f);
    SetFloat(trance, kTranceDamageAttrib, 25.0f);
    ASSERT_TRUE(Run("untimed", player));
    EXPECT_FLOAT_EQ(Values().trancePushResistance, 0.5f);
    EXPECT_FLOAT_EQ(Values().tranceEnergyRecharge, 2.0f);
    EXPECT_FLOAT_EQ(Values().tranceDamageTaken, 0.25f);
    Step(0.1f, 12);
    EXPECT_FLOAT_EQ(Values().trancePushResistance, 1.0f);
    EXPECT_FLOAT_EQ(Values().tranceEnergyRecharge, 1.0f);
    EXPECT_FLOAT_EQ(Values().tranceDamageTaken, 1.0f);
}

TEST_F(PowerUps, RageHurtsItsOwnerEveryFrameAndOnlyThePlayerIsBoosted)
{
    Ability* rage = Boost("timed", ABILITYFUNC_MPENC_DRAVN_RAGE, 1.0f);
    SetFloat(rage, kPowerUpFactorAttrib, 3.0f);
    SetFloat(rage, kDrainPerSecondAttrib, 10.0f);
    ASSERT_TRUE(Run("timed", player));
    EXPECT_FLOAT_EQ(Values().rageFactor, 3.0f);
    Step(0.1f, 3);
    // Three steps of 0.1 s at 10 per second take 3 from the 500 set in SetUp.
    EXPECT_NEAR(Health(player), 497.0f, 1e-3f);
    // Brings the total to 1.3 s, past the duration of 1 s, so the rage timer is gone before the
    // live timers are counted below.
    Step(0.1f, 10);
    EXPECT_FLOAT_EQ(Values().rageFactor, 1.0f);

    // Has a character and an AI but no kPlayer, the part these boosts ask for.
    const RenID other = Make("other", Vec4(5, 0, 0, 1), kCharacter | kAI);
    Boost("untimed", ABILITYFUNC_INVINCIBILITY, 1.0f);
    EXPECT_FALSE(Run("timed", other));
    EXPECT_FALSE(Run("untimed", other));
    // Zero shows that the two refused runs left no timer behind and that the player's own has
    // ended.
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
}

} // namespace

// The support abilities in the abilities' test world: heals and energy at
// once, over time and what is left when stopped; heals by a share of the
// maximum; the shield's marks; resistance buffs kept, refreshed and ended;
// the shown text and the camera shake for every player; the drain gem;
// the pickup's travelling effect and its end.

#include "game/powers/tests/GameTestWorld.h"

#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/SupportAbilities.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// This key and the one below are attribute keys written as numbers; the shield test sets its two
// seconds under this one.
constexpr uint32_t kSupportDurationTag = 0x26AE1494;
// Takes the key of another ability, stored as an int. The pickup test puts the heal's key here,
// and the pickup starts that ability when it ends.
constexpr uint32_t kSupportLinkA = 0x8FEB0980;

// A test picks a stock definition by name, gives it an ability function through Use, sets its
// attributes, runs it and steps the world's clock. What happened is read back from health, energy,
// ren flags and the live timers. The definitions and the ability manager are reached by name or
// through Get(), so an ability changed early in a test stays changed for the rest of it.
class SupportTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        RegisterAbilityAttribSchema();
        RegisterAIBehaviorAttribSchema();
        RegisterGripAbilityAttribSchema();
        RegisterProjectileAttribSchema();
        RegisterRangedWeaponAttribSchema();
        RegisterCharacterAttribSchema();
        RegisterPowerAttribSchema();
        AbilityWorld::SetUp();
        RegisterSupportAbilities();
        owner = Person("owner", Vec4(0, 0, 0, 1));
    }
    void TearDown() override
    {
        // The timers go first, while the world that their owners live in is still up.
        AbilityManager::Get()->Clear();
        AbilityWorld::TearDown();
    }
    // Makes a ren with 100 of 200 health, so a heal of up to 100 shows in full and a quarter of
    // the maximum (50) differs from a quarter of the current health (25). The parts must give the
    // ren a GameComp, since the result of the lookup is used directly.
    RenID Person(const char* name, const Vec4& at, int parts = kCharacter)
    {
        const RenID ren = Make(name, at, parts);
        RenAttribSetBoolean(ren, NameCrc("Orsek_CanDie"), true);
        GameComp* game = gpGameManager->FindGameComp(ren);
        game->SetMaxHealth(200.0f);
        game->SetHealth(100.0f);
        return ren;
    }
    // Changes the named definition in place and returns it for setting attributes. Two abilities
    // that must live side by side in a test therefore need two names, such as "timed" and "drain".
    Ability* Use(const char* name, eAbilityFunc func)
    {
        Ability* def = Def(name);
        def->mExecution.funcAbility = func;
        return def;
    }
    // Target 0 stands for no target. The answer is the one ExecuteAbility gives, which several
    // tests check by itself, because an ability can answer false and still have had an effect.
    bool Run(const char* name, RenID user, RenID target = 0)
    {
        AbilityData data;
        data.target = target;
        return ExecuteAbility(user, AbilityKey(name), &data);
    }
    float Health(RenID ren) { return gpGameManager->FindGameComp(ren)->GetHealth(); }
    // Counts by walking the slots instead of asking FindTimer, so that a second timer for the same
    // ren and ability would show as 2. Slots already marked as ending are left out.
    int TimersOf(RenID ren, const char* name)
    {
        int n = 0;
        for (int i = 0; i < AbilityManager::Get()->Count(); ++i) {
            const AbilityTimer& slot = AbilityManager::Get()->Slot(i);
            n += !slot.ending && slot.owner == ren && slot.ability == AbilityKey(name);
        }
        return n;
    }

    RenID owner = 0;
};

TEST_F(SupportTest, HealsAndEnergyAtOnceOverTimeAndWhatIsLeftWhenStopped)
{
    Ability* heal = Use("timed", ABILITYFUNC_HEAL);
    Ability* energy = Use("drain", ABILITYFUNC_ADD_VUROR_ENERGY);
    SetFloat(heal, kSupportHealNowAttrib, 10.0f);
    SetFloat(heal, kSupportHealOverTimeAttrib, 40.0f);
    SetFloat(energy, kSupportEnergyNowAttrib, 5.0f);
    SetFloat(energy, kSupportEnergyOverTimeAttrib, 20.0f);
    SetEnergy(owner, 0.0f);
    // The over-time amount is spread evenly over the duration: 40 health in 4 s is 5 for a frame
    // of 0.5 s, and 20 energy is 2.5. Seven frames give 100 + 10 + 35 = 145 health and 5 + 17.5 =
    // 22.5 energy. Stopped after four frames, 20 health and 10 energy have been paid, and the stop
    // pays the same again: 150 and 25.
    struct Case {
        float overTime;
        int frames;        // stepped at 0.5 s before the owner's abilities are stopped
        bool dead;         // the owner's health is 0 when stopped
        float health, energy;
    } cases[] = {
        {0.0f, 0, false, 110.0f, 5.0f},    // once, no timer
        {4.0f, 8, false, 145.0f, 22.5f},   // ran out: seven frames of it (the eighth is the end)
        {4.0f, 4, false, 150.0f, 25.0f},   // stopped half-way: the other half at once
        {4.0f, 4, true, 20.0f, 25.0f},     // a dead owner gets no heal when stopped
    };
    // Both values are set back for each case, as the amounts of the previous one would otherwise
    // add up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overTime);
        SCOPED_TRACE(c.frames);
        SCOPED_TRACE(c.dead);
        gpGameManager->FindGameComp(owner)->SetHealth(100.0f);
        SetEnergy(owner, 0.0f);
        SetFloat(heal, kSupportOverTimeAttrib, c.overTime);
        SetFloat(energy, kSupportOverTimeAttrib, c.overTime);
        ASSERT_TRUE(Run("timed", owner));
        ASSERT_TRUE(Run("drain", owner));
        // With no duration the whole effect happens inside Run, so no timer may be left behind.
        EXPECT_EQ(TimersOf(owner, "timed"), c.overTime > 0.0f ? 1 : 0);
        Step(0.5f, c.frames);
        // The health drops after the last step and right before the stop, so what follows shows
        // the stop alone. The energy is still paid in full to the dead owner.
        if (c.dead)
            gpGameManager->FindGameComp(owner)->SetHealth(0.0f);
        AbilityManager::Get()->StopAbilitiesOfRen(owner);
        EXPECT_NEAR(Health(owner), c.dead ? 0.0f : c.health, 1e-3f);
        EXPECT_NEAR(Energy(owner), c.energy, 1e-3f);
        Step(0.5f);
    }
    EXPECT_FALSE(Run("drain", Make("bare", Vec4(9, 0, 0, 1), kPlain))) << "energy needs a character";
}

TEST_F(SupportTest, OnlyTheHealAbilityTakesTheHealersBonusAndTheReceivedFactor)
{
    const RenID healer = Person("healer", Vec4(1, 0, 0, 1));
    CharacterOf(healer)->healBonus = 0.5f;
    CharacterOf(owner)->receivedHealFactor = 2.0f;
    Ability* heal = Use("timed", ABILITYFUNC_HEAL);
    SetFloat(heal, kSupportHealNowAttrib, 10.0f);
    // The user is the one healed and the target is the healer: 10 raised by the healer's half is
    // 15, doubled by the owner's factor is 30, and 100 + 30 = 130.
    ASSERT_TRUE(Run("timed", owner, healer));
    EXPECT_NEAR(Health(owner), 130.0f, 1e-3f) << "10 + 50 %, then twice";

    Ability* share = Use("area", ABILITYFUNC_HEAL_PERCENTAGE);
    // For this function the amount is a share of the maximum health: 0.25 of 200 is 50, so the
    // owner goes from 130 to 180 although its received factor is still 2.
    SetFloat(share, kSupportHealNowAttrib, 0.25f);
    SetFloat(share, kSupportRangeAttrib, 10.0f);
    SetInt(share, 0xE93F0F28, 1);   // every one in the area
    // At 50 units it lies outside the range of 10 and must keep its 100.
    const RenID far = Person("far", Vec4(50, 0, 0, 1));
    ASSERT_TRUE(Run("area", owner));
    EXPECT_NEAR(Health(owner), 180.0f, 1e-3f) << "a quarter of 200, not raised or multiplied";
    EXPECT_NEAR(Health(far), 100.0f, 1e-3f);
}

TEST_F(SupportTest, ABuffIsKeptOnceRefreshedAndEndsWithItsBuffer)
{
    Ability* buff = Use("untimed", ABILITYFUNC_BUFF);
    SetFloat(buff, kSupportBuffRadiusAttrib, 10.0f);
    SetFloat(buff, kSupportBuffDurationAttrib, 5.0f);
    SetInt(buff, kSupportBuffShieldAttrib, 3);
    const RenID ally = Person("ally", Vec4(2, 0, 0, 1));
    // Stands inside the radius just like the ally, so the flag set on it is the one thing that can
    // keep the buff away.
    const RenID kept = Person("kept", Vec4(3, 0, 0, 1));
    RenAttribSetBoolean(kept, kBuffImmuneFlag, true);
    ASSERT_TRUE(Run("untimed", owner));
    Step(0.1f);
    EXPECT_EQ(TimersOf(owner, "untimed"), 0) << "never on the buffer itself";
    EXPECT_EQ(TimersOf(kept, "untimed"), 0);
    ASSERT_EQ(TimersOf(ally, "untimed"), 1);
    EXPECT_EQ(GetGameQuorvaneComp(ally)->shields.size(), 1u);
    // Lets about one of the five seconds pass, so that a refreshed end time can be told from the
    // old one.
    Step(0.1f, 10);
    ASSERT_TRUE(Run("untimed", owner));
    EXPECT_EQ(TimersOf(ally, "untimed"), 1);
    // Read before the next step: the second run itself moves the end of the existing timer to five
    // seconds from now, and starts no second one.
    EXPECT_NEAR(AbilityManager::Get()->FindTimer(ally, AbilityKey("untimed"), true)->endTime, gEngineGameTime + 5.0f,
                1e-4f);
    // A refresh must not stack the shield either, so one more step is given for a second one to
    // appear.
    Step(0.1f);
    EXPECT_EQ(GetGameQuorvaneComp(ally)->shields.size(), 1u);
    // Most of the five seconds are still to run, so the timer and the shield can go here only
    // because the buffer has died.
    gpGameManager->FindGameComp(owner)->SetHealth(0.0f);
    Step(0.1f);
    EXPECT_EQ(TimersOf(ally, "untimed"), 0);
    EXPECT_TRUE(GetGameQuorvaneComp(ally)->shields.empty());

    // A buffer that is destroyed outright ends its buffs the same way.
    const RenID buffer = Person("buffer", Vec4(1, 0, 0, 1));
    ASSERT_TRUE(Run("untimed", buffer));
    Step(0.1f);
    ASSERT_EQ(TimersOf(ally, "untimed"), 1);
    RenDestroy(buffer);
    // Two steps are 0.2 s, far short of the duration, so running out cannot explain the end of the
    // buff.
    Step(0.1f, 2);
    EXPECT_EQ(TimersOf(ally, "untimed"), 0);
    EXPECT_TRUE(GetGameQuorvaneComp(ally)->shields.empty());
}

TEST_F(SupportTest, AShieldMarksTheRensAroundUnlessItsOwnerCarriesTheMark)
{
    Ability* shield = Use("plain", ABILITYFUNC_SHIELD);
    SetFloat(shield, kSupportDurationTag, 2.0f);
    SetFloat(shield, 0x0D8944C2, 10.0f);   // the area
    SetInt(shield, 0xE93F0F28, 1);
    const RenID near = Person("near", Vec4(2, 0, 0, 1));
    // An owner with the mark still gets the owner flag but passes nothing on: the ren two units
    // away, well inside the area, gets no timer.
    RenAttribSetBoolean(owner, kShieldMarkFlag, true);
    ASSERT_TRUE(Run("plain", owner));
    Step(0.1f);
    EXPECT_TRUE(RenAttribGetBoolean(owner, kShieldOwnerFlag));
    EXPECT_EQ(TimersOf(near, "plain"), 0);
    // The mark is looked at again while the shield runs. Once it is cleared, the next step gives
    // the neighbour its timer, and the neighbour's own mark is checked one step after that.
    RenAttribSetBoolean(owner, kShieldMarkFlag, false);
    Step(0.1f);
    EXPECT_EQ(TimersOf(near, "plain"), 1);
    Step(0.1f);
    EXPECT_TRUE(RenAttribGetBoolean(near, kShieldMarkFlag));
    // Three more seconds take the shield past its two, and its end must clear the owner flag.
    Step(0.5f, 6);
    EXPECT_FALSE(RenAttribGetBoolean(owner, kShieldOwnerFlag));
}

TEST_F(SupportTest, TextAndCameraShakeAnswerWithoutShowingAnything)
{
    Ability* text = Use("plain", ABILITYFUNC_TEXT);
    Ability* shake = Use("other", ABILITYFUNC_CAMERA_SHAKE);
    SetInt(shake, kSupportShakeAttrib, 0x5A);
    // Has to come before the player is made, as the shake goes to the players in the world and not
    // to the user.
    EXPECT_TRUE(Run("other", owner)) << "no player: no shake, still true";
    EXPECT_TRUE(camera.shakes.empty());
    const RenID player = Person("player", Vec4(5, 0, 0, 1), kCharacter | kPlayer);
    EXPECT_FALSE(Run("plain", player)) << "no text";
    Def::AttribMapSetString(text->mAbilityAttribs, kSupportTextAttrib, "Hello");
    EXPECT_TRUE(Run("plain", player));
    EXPECT_FALSE(Run("plain", owner)) << "not a player";
    // The user is still the owner, who is no player, yet the one player there is gets exactly one
    // shake, with the value from the attribute.
    EXPECT_TRUE(Run("other", owner));
    ASSERT_EQ(camera.shakes.size(), 1u);
    EXPECT_EQ(camera.shakes[0].shake, 0x5Au);
}

TEST_F(SupportTest, TheDrainGemHealsThePlainAmountNowAndOverTimeAndDrawsItsBeamAtTheBlade)
{
    const RenID player = Person("player", Vec4(0, 0, 0, 1), kCharacter | kPlayer);
    const RenID gem = Make("gem", Vec4(1, 0, 1, 1), kPlain);
    const RenID weapon = weapons->SpawnMeleeWeapon(0, NameCrc("player"), false);
    // The beam starts at the player's blade, so the weapon is put in the player's hand directly.
    // The end of the test takes it away again to see the run refused.
    GetPlayerDravn(player)->mMeleeWeapon = weapons->GetMeleeWeaponComp(weapon);
    // Were the factor applied, the heal would be 5 and the checks below would read 105 instead of
    // 110.
    CharacterOf(player)->receivedHealFactor = 0.5f;   // the gem's heal is the plain amount all the same
    Ability* def = Use("timed", ABILITYFUNC_HEALTH_DRAIN_GEM);
    SetFloat(def, kSupportHealNowAttrib, 10.0f);
    SetFloat(def, kSupportHealOverTimeAttrib, 20.0f);
    SetInt(def, kSupportDrainBeamAttrib, 0x5151);
    EXPECT_FALSE(Run("timed", player, 4242)) << "no gem";
    EXPECT_FLOAT_EQ(Health(player), 100.0f);

    // No step is made inside the loop, so both cases read 110: the 20 over time show only as a
    // timer.
    struct Case {
        float overTime;
        int timers;
    } cases[] = {{0.0f, 0}, {2.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overTime);
        gpGameManager->FindGameComp(player)->SetHealth(100.0f);
        SetFloat(def, kSupportOverTimeAttrib, c.overTime);
        const int before = RenLiveCount();
        ASSERT_TRUE(Run("timed", player, gem));
        EXPECT_FLOAT_EQ(Health(player), 110.0f);
        EXPECT_EQ(TimersOf(player, "timed"), c.timers);
        EXPECT_EQ(RenLiveCount(), before + 1) << "the beam's effect";
        // Drops the running timer, so the next use of the ability starts from none.
        AbilityManager::Get()->Clear();
    }
    // Without a blade there is nothing to draw from.
    GetPlayerDravn(player)->mMeleeWeapon = nullptr;
    SetFloat(def, kSupportOverTimeAttrib, 0.0f);
    EXPECT_FALSE(Run("timed", player, gem));
    const RenID plain = Person("plain", Vec4(3, 0, 0, 1), kCharacter);
    EXPECT_FALSE(Run("timed", plain, gem)) << "neither a player nor an AI";
}

TEST_F(SupportTest, APickupSendsItsEffectToItsOwnerAndGivesItsLinkAtTheEnd)
{
    gpPlayerManager->InitPostWorldLoad();   // the pickup effects' own entities
    // Gives an effect for whatever key is asked, so the travelling effect exists without loaded
    // assets. The manager is reached through a global getter, so the factory is taken out again
    // and the effects destroyed at the end of the test.
    GetVisualEffectMgr()->effectFactory = [](uint32_t) { return new fx::Effect; };
    Ability* gift = Use("timed", ABILITYFUNC_HEAL);
    SetFloat(gift, kSupportHealNowAttrib, 25.0f);
    Ability* pickup = Use("plain", ABILITYFUNC_PICKUP);
    // The pickup heals nothing itself: the 25 health come from the linked heal, which makes the
    // moment of the link visible in the owner's health.
    SetInt(pickup, kSupportLinkA, int(Key(AbilityPath("timed"))));
    SetFloat(pickup, kSupportOverTimeAttrib, 1.0f);
    const RenID orb = Make("orb", Vec4(4, 1, 0, 1), kPlain);
    EXPECT_FALSE(Run("plain", owner, 0)) << "nothing to pick up";
    EXPECT_FALSE(Run("plain", owner, 4242));

    // Without an effect the link is given at once, and the answer is false.
    EXPECT_FALSE(Run("plain", owner, orb));
    EXPECT_NEAR(Health(owner), 125.0f, 1e-3f);
    EXPECT_EQ(TimersOf(owner, "plain"), 0);

    // From here on the pickup has an effect to send, so a run answers true and the link waits for
    // the timer.
    SetInt(pickup, kSupportPickupEffectAttrib, 0x7E);
    struct Case {
        bool stopped, dead;
        float health;   // at the end, from 100
    } cases[] = {{false, false, 125.0f}, {true, false, 125.0f}, {true, true, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopped);
        SCOPED_TRACE(c.dead);
        gpGameManager->FindGameComp(owner)->SetHealth(100.0f);
        vfx->movingExposedTransforms.clear();
        // Asking for the free entity does not use it up: the run below is expected to take this
        // same one and keep it in its timer's data.
        const RenID holder = gpPlayerManager->GetFreeEffectRen1();
        ASSERT_NE(holder, 0u);
        ASSERT_TRUE(Run("plain", owner, orb));
        ASSERT_EQ(vfx->movingExposedTransforms.size(), 1u);
        const auto& travel = vfx->movingExposedTransforms[0];
        EXPECT_EQ(travel.nameCrc, NameCrc("playerGather"));
        EXPECT_EQ(travel.ren, owner);
        EXPECT_EQ(travel.framesLeft, 1000u);
        EXPECT_FLOAT_EQ(travel.height, 1.0f);
        ASSERT_NE(travel.effect, nullptr);
        ASSERT_EQ(TimersOf(owner, "plain"), 1);
        EXPECT_EQ(AbilityManager::Get()->FindTimer(owner, AbilityKey("plain"), true)->data.effectRen, holder);
        Step(0.25f);
        EXPECT_FLOAT_EQ(Health(owner), 100.0f) << "nothing before the end";
        if (c.dead)
            gpGameManager->FindGameComp(owner)->SetHealth(0.0f);
        // A stop gives the link at once, a quarter of the way in. Left alone, the four steps bring
        // the time to 1.25 s, past the duration of 1 s. A dead owner stays at 0, as the linked
        // heal does not raise it.
        if (c.stopped)
            AbilityManager::Get()->StopAbilitiesOfRen(owner);
        else
            Step(0.25f, 4);
        EXPECT_EQ(TimersOf(owner, "plain"), 0);
        EXPECT_NEAR(Health(owner), c.health, 1e-3f);
    }
    GetVisualEffectMgr()->effectFactory = nullptr;
    GetVisualEffectMgr()->DestroyAllEffects();
}

} // namespace

// Starting abilities: the cost steps, the player's bookkeeping, the function
// table's rows, the start effect, and the reasons CanExecuteAbility finds
// for a user, a target and an ability.
#include "game/powers/tests/GameTestWorld.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "fx/effects/VfxComp.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/components/FinishingMoveManager.h"
#include "game/powers/AbilityManager.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Morvek;
using GameTestWorld::AbilityWorld;

// One dispatch as the recording starts see it: the function whose start ran and the Ren that used
// it. Comparing func with the function set in the definition shows when a row runs another row's
// start.
struct Started {
    int func;
    RenID user;
};
// Starts are registered as plain functions and can't hold a reference to the test, so they reach
// its vector through this pointer. It is set in SetUp and null between tests.
std::vector<Started>* gStarted = nullptr;
// Counts calls of the after-execution hook. It is a global for the same reason as gStarted: the
// hook is a lambda without captures.
int gAfter = 0;
// The answer that every recording start gives, which lets a test choose between a successful and a
// failed start.
bool gAnswer = true;

// The function number is a template argument because the start's parameters do not carry it; each
// registered instance therefore knows which row it stands for. gStarted is used without a null
// check, so an instance may run only between SetUp and TearDown.
template <int Func>
bool RecordStart(RenID user, AbilityAssetKey, AbilityData*)
{
    gStarted->push_back({Func, user});
    return gAnswer;
}

class AbilityExecutionTest : public AbilityWorld {
protected:
    // The globals are reset here, so an answer or a count from an earlier test does not carry
    // over. The definition gets a recording start for HEAL, which makes "plain" executable without
    // any real power behind it.
    void SetUp() override
    {
        AbilityWorld::SetUp();
        gStarted = &started;
        gAfter = 0;
        gAnswer = true;
        // Replaces the hook with a counter, so tests can tell an execution that reached the
        // function table from one refused earlier.
        SetAbilityAfterExecution([](RenID, AbilityAssetKey, AbilityData*) { ++gAfter; });
        user = Make("user", VintraMath::Vec4(0, 0, 0, 1));
        SetEnergy(user, 100.0f);
        plain = Def("plain");
        plain->mExecution.funcAbility = ABILITYFUNC_HEAL;
        RegisterAbilityStart(ABILITYFUNC_HEAL, RecordStart<ABILITYFUNC_HEAL>);
    }
    void TearDown() override
    {
        // Dropped before the fixture goes away, because the pointer leads to its member vector.
        gStarted = nullptr;
        AbilityWorld::TearDown();
    }
    // The AbilityData is local, so this suits tests that need no target and read nothing back. The
    // others call ExecuteAbility with data of their own.
    bool Execute(RenID who, const char* name)
    {
        AbilityData data;
        return ExecuteAbility(who, AbilityKey(name), &data);
    }

    std::vector<Started> started;
    RenID user = 0;
    Ability* plain = nullptr;
};

TEST_F(AbilityExecutionTest, TheEmptyKeyAndAMissingGroupEntryStartNothingAndSpendNothing)
{
    // A cost is set so that wrongly paying it would show as 90 instead of 100.
    SetFloat(plain, kAbilityVurorCostAttrib, 10.0f);
    AbilityData data;
    EXPECT_FALSE(ExecuteAbility(user, AbilityAssetKey(), &data));
    EXPECT_FALSE(ExecuteAbility(user, GroupKey(3), &data)) << "past the group's end";
    // An index below zero is refused like one past the end, here with null data, which is not
    // needed because the key fails first.
    EXPECT_FALSE(ExecuteAbility(user, GroupKey(-7), nullptr));
    EXPECT_TRUE(started.empty());
    // The hook stays silent as well: without a definition the execution does not get as far as the
    // dispatch.
    EXPECT_EQ(gAfter, 0);
    EXPECT_EQ(Energy(user), 100.0f);
}

TEST_F(AbilityExecutionTest, TheCostStepsRefuseKeepAndSkipAsTheStartAnswers)
{
    SetFloat(plain, kAbilityVurorCostAttrib, 10.0f);
    SetFloat(plain, kAbilitySuccessCostAttrib, 5.0f);
    SetBool(plain, kAbilityRefuseCostAttrib, true);
    // With a cost of 10 and a success cost of 5, a meter at 50 goes to 40 before the start and to
    // 35 after a success. A meter at 5 passes the first step, since that one refuses a meter
    // already below zero and not one smaller than the cost; it falls to -5, and the start is not
    // run because the success cost can't be met. What the first step took is not given back.
    struct Case {
        const char* name;
        float energy;
        bool startAnswers;
        bool result;
        int starts;
        float energyAfter;
    } const cases[] = {
        {"a meter below zero refuses at the cost", -1.0f, true, false, 0, -1.0f},
        {"a success spends both costs", 50.0f, true, true, 1, 35.0f},
        {"a failed start keeps the cost and skips the success cost", 50.0f, false, false, 1, 40.0f},
        {"a meter the cost takes below zero cannot afford the success cost", 5.0f, true, false, 0, -5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        gAfter = 0;
        gAnswer = c.startAnswers;
        SetEnergy(user, c.energy);
        EXPECT_EQ(Execute(user, "plain"), c.result);
        EXPECT_EQ(int(started.size()), c.starts);
        EXPECT_EQ(gAfter, c.starts) << "the after-execution hook follows every dispatch";
        EXPECT_FLOAT_EQ(Energy(user), c.energyAfter);
    }
    // A Ren without a character component passes both cost steps.
    started.clear();
    // No character component means no meter to check or charge. The success also relies on gAnswer
    // still being true from the last case.
    const RenID bare = Make("bare", VintraMath::Vec4(3, 0, 0, 1), kPlain);
    EXPECT_TRUE(Execute(bare, "plain"));
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(AbilityExecutionTest, RowsWithoutAStartAnswerFalseAndSharedRowsRunTheirOwnersStart)
{
    // These two own the starts that the shared rows below run, so they have to be registered
    // first. With their owners empty, the shared rows would answer false too.
    ASSERT_TRUE(RegisterAbilityStart(ABILITYFUNC_INVINCIBILITY, RecordStart<ABILITYFUNC_INVINCIBILITY>));
    ASSERT_TRUE(RegisterAbilityStart(ABILITYFUNC_VUROR_PUSH, RecordStart<ABILITYFUNC_VUROR_PUSH>));
    // startedAs names the function whose start is expected to run, which for a shared row differs
    // from func. The last two rows, 200 and -3, have no start either and must answer false like
    // the empty ones.
    struct Case {
        int func;
        bool result;
        int startedAs;   // -1: no start
    } const cases[] = {
        {ABILITYFUNC_NONE, false, -1},
        {ABILITYFUNC_FIST_MELEE_ATTACK, false, -1},
        {ABILITYFUNC_HOLDING, false, -1},
        {ABILITYFUNC_ACQUIRE_WEAPON, false, -1},
        {ABILITYFUNC_MAELSTROM_AREA_EFFECT_LIGHTNING, false, -1},
        {ABILITYFUNC_TELEPORT, false, -1},   // its power has not registered its start
        {ABILITYFUNC_SUPER_PUSH, true, ABILITYFUNC_INVINCIBILITY},
        {ABILITYFUNC_PLAYER_VUROR_PUSH, true, ABILITYFUNC_VUROR_PUSH},
        {200, false, -1},
        {-3, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.func);
        started.clear();
        gAfter = 0;
        plain->mExecution.funcAbility = c.func;
        EXPECT_EQ(Execute(user, "plain"), c.result);
        // The hook runs once in every row, even where no start exists, so it marks a finished
        // dispatch and not a successful start.
        EXPECT_EQ(gAfter, 1);
        // An assertion, because started[0] below may be read only when there is an entry.
        ASSERT_EQ(started.size(), c.startedAs < 0 ? 0u : 1u);
        if (c.startedAs >= 0) {
            EXPECT_EQ(started[0].func, c.startedAs);
        }
    }
    // Registration is refused for a row that takes no start, such as HOLDING, and for one that
    // borrows another's. To change what SUPER_PUSH does, the start of INVINCIBILITY has to be
    // registered.
    EXPECT_FALSE(RegisterAbilityStart(ABILITYFUNC_HOLDING, RecordStart<ABILITYFUNC_HOLDING>));
    EXPECT_FALSE(RegisterAbilityStart(ABILITYFUNC_SUPER_PUSH, RecordStart<ABILITYFUNC_SUPER_PUSH>));
}

TEST_F(AbilityExecutionTest, PushElectricDamageRunsBothStartsWhateverTheFirstAnswers)
{
    ASSERT_TRUE(RegisterAbilityStart(ABILITYFUNC_VUROR_PUSH_DAMAGE, RecordStart<ABILITYFUNC_VUROR_PUSH_DAMAGE>));
    ASSERT_TRUE(RegisterAbilityStart(ABILITYFUNC_ELECTRIC_SHOCK, RecordStart<ABILITYFUNC_ELECTRIC_SHOCK>));
    plain->mExecution.funcAbility = ABILITYFUNC_VUROR_PUSH_ELECTRIC_DAMAGE;
    // The pass with false is the important one: the second start must run although the first
    // failed. Both starts give the same gAnswer, so this fixes their order and that both run, not
    // how two different answers would combine.
    for (const bool answer : {true, false}) {
        started.clear();
        gAnswer = answer;
        EXPECT_EQ(Execute(user, "plain"), answer);
        ASSERT_EQ(started.size(), 2u);
        EXPECT_EQ(started[0].func, ABILITYFUNC_VUROR_PUSH_DAMAGE);
        EXPECT_EQ(started[1].func, ABILITYFUNC_ELECTRIC_SHOCK);
    }
}

// A player's ability with a combo pays its points on a living target worth
// points: one line per combo name until the display takes it; a juggler's
// grapple on anything but a dwarf is a flurry.
TEST_F(AbilityExecutionTest, APlayersComboPaysItsPointsOnALivingTargetWorthPoints)
{
    // The target's worth is read from this Ren attribute, so its schema has to be known before the
    // value is set on the target. The default of 0 makes a target worth nothing unless a test says
    // otherwise.
    WorldTest::ReadSchemaTextOnce(R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_TEST_COMBO_POINTS" name="Combo points" class1="ATTRIB_CLASS_ACTOR">
    <Int name="VurorPoint_Value" value="0" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)", "combo point schema");
    const RenID player = Make("player", VintraMath::Vec4(0, 0, 0, 1), kCharacter | kPlayer);
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 2, 1), kCharacter);
    // The target needs health above zero, because a dead one pays no points.
    gpGameManager->FindGameComp(target)->SetMaxHealth(10.0f);
    gpGameManager->FindGameComp(target)->SetHealth(10.0f);
    RenAttribSetInt(target, NameCrc("VurorPoint_Value"), 1);
    PlayerDravnVurorPointCollector& points = GetPlayerDravn(player)->mVurorPointCollector;
    // Turns the waiting bonuses into one text and then empties the list, standing in for the
    // display that takes them. Each check therefore sees only what was awarded since the last
    // call.
    const auto lines = [&] {
        std::string text;
        for (const auto& b : points.mRecentBonuses)
            text += b.name + " x" + std::to_string(b.count) + " " + std::to_string(int(b.points)) + "; ";
        points.mRecentBonuses.clear();
        return text;
    };
    Def::AttribMapSetString(plain->mAbilityAttribs, NameCrc("ComboName"), "COMBO_A");
    SetInt(plain, NameCrc("ComboVurorPoints"), 5);
    AbilityData data;
    data.target = target;
    // The first two awards go through ExecuteAbility, which shows that a player's execution pays
    // the combo by itself. The cases further down call AwardCombo directly.
    ASSERT_TRUE(ExecuteAbility(player, AbilityKey("plain"), &data));
    ASSERT_TRUE(ExecuteAbility(player, AbilityKey("plain"), &data));
    // Two uses at 5 points each give a count of 2 and a total of 10 on one line.
    EXPECT_EQ(lines(), "COMBO_A x2 10; ") << "two uses before the display merge into one line";

    struct Case {
        const char* what;
        int func;
        const char* name;
        const char* characterType;
        int worth;
        float health;
        const char* line;
    } cases[] = {
        {"a juggler's grapple on a dwarf", ABILITYFUNC_JUGGLER_GRAPPLE, "COMBO_A", "Dwarf", 1, 10.0f, "COMBO_A x1 5; "},
        {"a juggler's grapple on another", ABILITYFUNC_JUGGLER_GRAPPLE, "COMBO_A", "MaleAverage", 1, 10.0f,
         "MENU_INGAME_COMBOS_FLURRY_TITLE x1 5; "},
        {"a combo without a name", ABILITYFUNC_HEAL, "", "", 1, 10.0f, "No Name Combo x1 5; "},
        {"a target worth nothing", ABILITYFUNC_HEAL, "COMBO_A", "", 0, 10.0f, ""},
        {"a dead target", ABILITYFUNC_HEAL, "COMBO_A", "", 1, 0.0f, ""},
    };
    // Every field that decides the award is set again in each pass, so no case depends on the one
    // before it.
    for (const Case& c : cases) {
        plain->mExecution.funcAbility = c.func;
        Def::AttribMapSetString(plain->mAbilityAttribs, NameCrc("ComboName"), c.name);
        // The character type is compared by the CRC of its name, and 0 stands for no type.
        CharacterOf(target)->selectionTag = *c.characterType ? NameCrc(c.characterType) : 0;
        RenAttribSetInt(target, NameCrc("VurorPoint_Value"), c.worth);
        // Written straight into the stored value, so a pass can put the target at 0 and a later
        // one can bring it back to life.
        gpGameManager->FindGameComp(target)->health.value = c.health;
        points.AwardCombo(AbilityKey("plain"), target);
        EXPECT_EQ(lines(), c.line) << c.what;
    }
    plain->mExecution.funcAbility = ABILITYFUNC_HEAL;

    // The activity log hears of every named combo, whatever its points.
    static std::vector<std::string>* sLogged = nullptr;
    // The hook is a lambda without captures, which can't see this local vector but can use the
    // static pointer set to it on the next line.
    std::vector<std::string> logged;
    sLogged = &logged;
    GetPlayerActivityLogHooks().logAbility = [](RenID, const char* name, RenID) { sLogged->push_back(name); };
    RenAttribSetInt(target, NameCrc("VurorPoint_Value"), 1);
    gpGameManager->FindGameComp(target)->health.value = 10.0f;
    // Zero points keep the display empty while the log must still get its entry, which separates
    // the two outputs.
    SetInt(plain, NameCrc("ComboVurorPoints"), 0);
    Def::AttribMapSetString(plain->mAbilityAttribs, NameCrc("ComboName"), "COMBO_Z");
    points.AwardCombo(AbilityKey("plain"), target);
    Def::AttribMapSetString(plain->mAbilityAttribs, NameCrc("ComboName"), "");
    points.AwardCombo(AbilityKey("plain"), target);
    // The default hooks go back before the local vector leaves scope, so the lambda can't be
    // called later with a pointer to it.
    GetPlayerActivityLogHooks() = PlayerActivityLogHooks();
    EXPECT_EQ(lines(), "");
    EXPECT_EQ(logged, std::vector<std::string>{"COMBO_Z"});
}

TEST_F(AbilityExecutionTest, APlayersWitnessedUseReachesTheAIsAroundAndAHeldTargetRecordsTheThrow)
{
    const RenID player = Make("player", VintraMath::Vec4(0, 0, 0, 1), kCharacter | kPlayer);
    // The two AIs stand 20 and 30 away, one on each side of the distance within which the use is
    // witnessed.
    const RenID near = Make("near", VintraMath::Vec4(0, 0, 20, 1), kCharacter | kAI);
    const RenID far = Make("far", VintraMath::Vec4(0, 0, 30, 1), kCharacter | kAI);
    SetBool(plain, kAbilityWitnessedAttrib, true);
    // The value to be recorded on the held target; 3 differs from the 0 that a target without a
    // record shows.
    SetInt(plain, kAbilityHoldTargetAttrib, 3);
    AbilityData data;
    data.target = near;
    ASSERT_TRUE(ExecuteAbility(player, AbilityKey("plain"), &data));
    // Both the event and its source are compared, so an event of another kind or from another Ren
    // does not count as having witnessed this player.
    auto heard = [&](RenID ai) {
        for (const AIPerceivedEvent& e : AI(ai)->perceived)
            if (e.eventCrc == kPerceptionWitnessVurorPowerUsage && e.source == player)
                return true;
        return false;
    };
    EXPECT_TRUE(heard(near));
    EXPECT_FALSE(heard(far));
    EXPECT_EQ(AI(near)->throwRecordValue, 3);
    // The record keeps the place where the target stood, z = 20, and not the player's place at the
    // origin.
    EXPECT_EQ(AI(near)->throwRecordPosition.z, 20.0f);
    EXPECT_TRUE(OutSignalOf(near, kOut_RecordThrown));
    EXPECT_EQ(GetPlayerDravn(player)->GetLastAbility(), AbilityKey("plain"));
    EXPECT_EQ(GetPlayerDravn(player)->GetLastAbilityTarget(), near);

    // An AI's own use is no player's: nobody witnesses it.
    AI(near)->perceived.clear();
    data.target = far;
    // Here the far AI is both user and target. Its own throw record stays 0, so the record is made
    // for a player's use and not for an AI's.
    ASSERT_TRUE(ExecuteAbility(far, AbilityKey("plain"), &data));
    EXPECT_FALSE(heard(near));
    EXPECT_EQ(AI(far)->throwRecordValue, 0);
}

TEST_F(AbilityExecutionTest, TheStartEffectGoesOnTheUserOrWhereItStands)
{
    const uint32_t effect = NameCrc("flash");
    plain->mExecution.keyVisualFX = effect;
    // Moves the user to x = 4 by the translation row of its matrix, so that an effect placed at
    // the origin by mistake would be noticed.
    RenGetMatrix(user)->SetMatrix([] {
        VintraMath::Mat44 m = VintraMath::Mat44::Identity();
        m.m[3][0] = 4.0f;
        return m;
    }(), false);
    // With 0 the effect is triggered at a position in the world and the user gets no effect
    // component.
    plain->mExecution.triggerFXOnRen = 0;
    AbilityData data;
    ASSERT_TRUE(ExecuteAbilityWithEffect(user, AbilityKey("plain"), &data));
    ASSERT_EQ(vfx->triggered.size(), 1u);
    EXPECT_EQ(vfx->triggered[0].effect, effect);
    EXPECT_EQ(vfx->triggered[0].position.x, 4.0f);
    EXPECT_EQ(vfx->FindComp(user), nullptr);

    plain->mExecution.triggerFXOnRen = 1;
    ASSERT_TRUE(ExecuteAbilityWithEffect(user, AbilityKey("plain"), &data));
    // The list of world effects still has its one entry from the first run, so the second run did
    // not place the effect in both ways.
    EXPECT_EQ(vfx->triggered.size(), 1u);
    EXPECT_NE(vfx->FindComp(user), nullptr) << "the effect runs on the user";
    // Both calls ran the ability as well, so the effect comes in addition to the start and does
    // not replace it.
    EXPECT_EQ(started.size(), 2u);
}

// CanExecuteAbility: an AI at the origin facing +z and a target placed around it.
class CanExecuteTest : public AbilityExecutionTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since it makes "plain", whose checks are filled in below.
        AbilityExecutionTest::SetUp();
        ai = Make("ai", VintraMath::Vec4(0, 0, 0, 1), kCharacter | kAI);
        SetEnergy(ai, 100.0f);
        target = Make("target", VintraMath::Vec4(0, 0, 5, 1));
        // The limits the tests count with: a distance from 2 to 10, an inner cone of 30 degrees
        // and an outer one of 60 to each side, and a pitch of 45. The target at (0, 0, 5) meets
        // all of them, so a test starts with no reasons and adds its own.
        AbilityInitiateCheckDef& check = plain->mInitiateCheck;
        check.fMaxRange = 10.0f;
        check.fMinRange = 2.0f;
        check.fMaxAngle = 30.0f;
        check.fMaxAngleLeft = 30.0f;
        check.fMaxAngleRight = 30.0f;
        check.fMaxAngleLeftOuter = 60.0f;
        check.fMaxAngleRightOuter = 60.0f;
        check.fMaxPitchDiff = 45.0f;
    }
    // Changes the translation row only, so the Ren keeps the way it faces. The angle tests need
    // that, because they move the target around an AI that must go on facing +z.
    void Place(RenID ren, float x, float y, float z)
    {
        VintraMath::Mat44 m = RenGetMatrix(ren)->matrix;
        m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
        RenGetMatrix(ren)->SetMatrix(m, false);
    }
    // The mask goes in as the reasons wanted and comes out as the reasons found; by default all
    // bits are wanted. The true or false answer is dropped. An empty key stands for "plain" here,
    // so a test of the empty key has to call CanExecuteAbility directly.
    uint32_t Reasons(RenID who, RenID on, uint32_t wanted = 0xFFFFFFFF, AbilityAssetKey key = {})
    {
        uint32_t mask = wanted;
        CanExecuteAbility(who, on, key == AbilityAssetKey() ? AbilityKey("plain") : key, &mask, false, nullptr, nullptr);
        return mask;
    }
    RenID ai = 0, target = 0;
};

TEST_F(CanExecuteTest, TargetPlacementsGiveTheirRangeAngleAndPitchReasons)
{
    const float deg = 0.017453292f;
    // The maximum range is already out of range at exactly 10, while 1 is below the minimum of 2.
    // At 45 degrees the target is past 30 but within 60, so one cone fails; at 90 both do. The
    // point (0, 8, 5) is about 9.4 away, still in range, with a pitch of about 58 degrees, so the
    // pitch is its single reason.
    struct Case {
        const char* name;
        float x, y, z;
        bool closeIsInvalid;
        uint32_t reasons;
    } const cases[] = {
        {"straight ahead in range", 0, 0, 5, false, 0},
        {"at the maximum range", 0, 0, 10, false, kAbilityOutOfRange},
        {"inside the minimum range", 0, 0, 1, false, kAbilityTooClose},
        {"inside the minimum range, close is invalid", 0, 0, 1, true, kAbilityTooClose | kAbilityInvalidTarget},
        {"45 degrees aside: outside the inner cone", 5 * std::sin(45 * deg), 0, 5 * std::cos(45 * deg), false,
         kAbilityOutsideInnerCone},
        {"90 degrees aside: outside both cones", 5, 0, 0, false, kAbilityOutsideInnerCone | kAbilityOutsideOuterCone},
        {"high above", 0, 8, 5, false, kAbilityPitchTooSteep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(target, c.x, c.y, c.z);
        // Set in every pass, so the one row with true does not affect the rows after it.
        SetBool(plain, kAbilityCloseIsInvalidAttrib, c.closeIsInvalid);
        EXPECT_EQ(Reasons(ai, target), c.reasons);
    }
}

TEST_F(CanExecuteTest, AnAmbushingAIHasAQuarterTurnOuterConeWhateverTheDefinitionSays)
{
    const float deg = 0.017453292f;
    // At 40 degrees the target is beyond the inner 30 and the outer 35, so both cones fail at
    // first.
    Place(target, 5 * std::sin(40 * deg), 0, 5 * std::cos(40 * deg));
    plain->mInitiateCheck.fMaxAngleLeftOuter = 35.0f;
    plain->mInitiateCheck.fMaxAngleRightOuter = 35.0f;
    EXPECT_EQ(Reasons(ai, target), kAbilityOutsideInnerCone | kAbilityOutsideOuterCone);
    // Ambushing widens the outer cone to 45 degrees on each side, a quarter turn in all. The 40
    // degrees now pass it, the 50 below do not, and the inner cone stays as defined, so its reason
    // remains in both.
    AI(ai)->abilityAnswers.ambushing = true;
    EXPECT_EQ(Reasons(ai, target), kAbilityOutsideInnerCone);
    Place(target, 5 * std::sin(50 * deg), 0, 5 * std::cos(50 * deg));
    EXPECT_EQ(Reasons(ai, target), kAbilityOutsideInnerCone | kAbilityOutsideOuterCone);
}

TEST_F(CanExecuteTest, AMaskOfZeroAnswersTrueAndReportsEverything)
{
    // Two separate reasons are set up: 30 is beyond the range of 10, and a meter below zero can't
    // pay even a cost of 1.
    Place(target, 0, 0, 30);
    SetEnergy(ai, -5.0f);
    SetFloat(plain, kAbilityVurorCostAttrib, 1.0f);
    // A mask of zero asks for a report: reasons are collected but do not make the answer false.
    uint32_t mask = 0;
    EXPECT_TRUE(CanExecuteAbility(ai, target, AbilityKey("plain"), &mask, false, nullptr, nullptr));
    EXPECT_EQ(mask, kAbilityOutOfRange | kAbilityNoEnergy);
    // With bits set, only those reasons decide. The energy bit is among those found, so the answer
    // is false; the busy bit below is not, so the answer is true although the target is still out
    // of range. The mask is overwritten by each call and has to be set anew.
    mask = kAbilityNoEnergy;
    EXPECT_FALSE(CanExecuteAbility(ai, target, AbilityKey("plain"), &mask, false, nullptr, nullptr));
    mask = kAbilityBusy;
    EXPECT_TRUE(CanExecuteAbility(ai, target, AbilityKey("plain"), &mask, false, nullptr, nullptr));
}

TEST_F(CanExecuteTest, TheUsersStateAndTheDefinitionsFlagsGiveTheirReasons)
{
    // Each row changes one requirement or state, mostly next to a row that meets it, so the
    // expected reasons hold a single bit or none.
    struct Case {
        const char* name;
        int32_t usage;
        bool flying, rider, busy, needsBlade, bladeAvailable;
        int behavior;   // the ability's behaviour type: the AI's test of it must pass
        uint32_t reasons;
    } const cases[] = {
        {"must fly", ABILITYFLAG_REQUIRES_FLYING, false, false, false, false, false, eBehaviorNone, kAbilityMustBeFlying},
        {"flying as asked", ABILITYFLAG_REQUIRES_FLYING, true, false, false, false, false, eBehaviorNone, 0},
        {"must not fly", ABILITYFLAG_REQUIRES_NOT_FLYING, true, false, false, false, false, eBehaviorNone, kAbilityMustNotBeFlying},
        {"needs a rider", ABILITYFLAG_REQUIRES_RIDER, false, false, false, false, false, eBehaviorNone, kAbilityInvalidTarget},
        {"needs no rider", ABILITYFLAG_REQUIRES_NO_RIDER, false, true, false, false, false, eBehaviorNone, kAbilityInvalidTarget},
        {"line of sight unconfirmed", ABILITYFLAG_REQUIRES_LOS, false, false, false, false, false, eBehaviorNone,
         kAbilityNeedsLineOfSight},
        {"busy", 0, false, false, true, false, false, eBehaviorNone, kAbilityBusy},
        {"no blade", 0, false, false, false, true, false, eBehaviorNone, kAbilityNoBlade},
        {"blade in hand", 0, false, false, false, true, true, eBehaviorNone, 0},
        // Without a turret to use the turret behaviour cannot start.
        {"behaviour refused", 0, false, false, false, false, false, eBehaviorUseTurret, kAbilityBehaviorRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All the inputs are written in each pass, so a state such as flying does not stay on for
        // the next row.
        plain->mInitiateCheck.usageFlags = c.usage;
        AI(ai)->SetIsFlying(c.flying);
        AI(ai)->abilityAnswers.hasRider = c.rider;
        AI(ai)->abilityAnswers.busy = c.busy;
        plain->mBrain.behavior = c.behavior;
        SetBool(plain, kAbilityNeedsBladeAttrib, c.needsBlade);
        SetIn(ai, kIn_EmberbrandAvailable, c.bladeAvailable);
        EXPECT_EQ(Reasons(ai, target), c.reasons);
    }
}

TEST_F(CanExecuteTest, MissingAbilitiesStaleTargetsAndTheReachTest)
{
    // Unlike range or energy, a missing ability and an invalid target make the answer false even
    // with a mask of zero, since there is nothing to report further on.
    uint32_t mask = 0;
    EXPECT_FALSE(CanExecuteAbility(ai, target, AbilityAssetKey(), &mask, false, nullptr, nullptr));
    EXPECT_EQ(mask, kAbilityMissing);
    mask = 0;
    EXPECT_FALSE(CanExecuteAbility(ai, target, GroupKey(5), &mask, false, nullptr, nullptr));
    EXPECT_EQ(mask, kAbilityMissing);

    const RenID gone = Make("gone", VintraMath::Vec4(0, 0, 4, 1), kPlain);
    // The Ren is destroyed but its id is kept, which gives a target that is not empty and yet no
    // longer exists.
    RenDestroy(gone);
    mask = 0;
    EXPECT_FALSE(CanExecuteAbility(ai, gone, AbilityKey("plain"), &mask, false, nullptr, nullptr));
    EXPECT_EQ(mask, kAbilityInvalidTarget);

    // A user without an AI: the reach test alone, skipped below a range of 2.0 without the blade.
    const RenID walker = Make("walker", VintraMath::Vec4(0, 0, 0, 1));
    SetEnergy(walker, 10.0f);
    Place(target, 0, 0, 5);
    plain->mInitiateCheck.fMaxRange = 3.0f;
    // The target is 5 away and the range is 3. The answer is out of reach and not out of range,
    // because the range and angle check is made for a user with an AI.
    EXPECT_EQ(Reasons(walker, target), kAbilityOutOfReach);
    plain->mInitiateCheck.fMaxRange = 1.5f;
    EXPECT_EQ(Reasons(walker, target), 0u);
    // An AI's reach comes from its perception.
    plain->mInitiateCheck.fMaxRange = 3.0f;
    // The same placement gives the AI the range reason alone: so far its perception remembers no
    // unreachable place.
    EXPECT_EQ(Reasons(ai, target), kAbilityOutOfRange);
    // Its perception remembers the target's place as one it could not reach.
    ASSERT_TRUE(AI(ai)->perception.RememberUnreachable(ai, *RenGetPosition(target), 2.0f, gEngineGameTime));
    EXPECT_EQ(Reasons(ai, target), kAbilityOutOfRange | kAbilityOutOfReach);
}

TEST_F(CanExecuteTest, APlayerThatMayNotBeAttackedIsNoTarget)
{
    // Placed where the ordinary target stands, so the first check gives no reasons and each later
    // one comes from the player's state.
    const RenID player = Make("player", VintraMath::Vec4(0, 0, 5, 1), kCharacter | kPlayer);
    EXPECT_EQ(Reasons(ai, player), 0u);
    GetPlayerDravn(player)->SetMayBeAttacked(false);
    EXPECT_EQ(Reasons(ai, player), kAbilityInvalidTarget);
    GetPlayerDravn(player)->SetMayBeAttacked(true);

    // A player executing a finishing move is no target either.
    FinishingMoveManager finishers;
    FinishingMoveManager* const previous = gpFinishingMoveManager;
    // The check looks for a running finishing move through the global manager, so a local one is
    // put in its place and the previous pointer goes back at the end.
    gpFinishingMoveManager = &finishers;
    finishers.CreateFinishingMoveComp(player);
    finishers.GetFinishingMoveComp(player)->running = true;
    EXPECT_EQ(Reasons(ai, player), kAbilityInvalidTarget);
    // With the flag off again the reasons vanish while the component is still there, so it is the
    // running move that counts and not the component.
    finishers.GetFinishingMoveComp(player)->running = false;
    EXPECT_EQ(Reasons(ai, player), 0u);
    gpFinishingMoveManager = previous;
}

TEST_F(CanExecuteTest, TheRangeCheckFillsItsRecordAndReportsNothingWithoutOne)
{
    Place(target, 0, 0, 6);
    uint32_t mask = 0;
    // At 6 the target is within range, so nothing would be reported in any case. The call at 20 is
    // the one that shows that the missing record keeps the range reason out.
    AbilityCheckRangeAndAngle(ai, target, AI(ai), plain, &mask, nullptr);
    EXPECT_EQ(mask, 0u);
    Place(target, 0, 0, 20);
    AbilityCheckRangeAndAngle(ai, target, AI(ai), plain, &mask, nullptr);
    EXPECT_EQ(mask, 0u) << "nothing without an out record";
    // The same placement at 20 with a record now reports the reason and fills in the distance and
    // the target's position.
    AbilityRangeInfo range;
    AbilityCheckRangeAndAngle(ai, target, AI(ai), plain, &mask, &range);
    EXPECT_EQ(mask, kAbilityOutOfRange);
    EXPECT_TRUE(range.valid);
    EXPECT_FLOAT_EQ(range.distance, 20.0f);
    EXPECT_FLOAT_EQ(range.targetPosition[2], 20.0f);
    // Measured from the body that stands in for the AI.
    const RenID mount = Make("mount", VintraMath::Vec4(0, 0, 15, 1), kPlain);
    // The mount at z = 15 becomes the point to measure from, so the distance is 20 - 15 = 5,
    // within the range of 2 to 10, although the AI itself is still 20 away.
    AI(ai)->abilityAnswers.bodyRen = mount;
    // Cleared because the mask still holds the out-of-range reason from the call before.
    mask = 0;
    AbilityCheckRangeAndAngle(ai, target, AI(ai), plain, &mask, &range);
    EXPECT_FLOAT_EQ(range.distance, 5.0f);
    EXPECT_EQ(mask, 0u);
}

} // namespace

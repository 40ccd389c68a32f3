// Corruption in the abilities' test world: the spread from victim to victim
// with shorter durations, the chains that may not come back, death in the
// frame, the damage record, the pulses of the area and the charge, the
// release's bolt, and what a caster's stopped abilities leave behind.

#include "game/powers/tests/GameTestWorld.h"

#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/CorruptionAbilities.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Attributes through which one ability names another: the tests store the other ability's key in
// them as an int. Link A leads the area to the corruption it applies and the charge to its
// release; E and G give the release its bolt for the first and second level, and F the companion
// whose timers it ends.
constexpr uint32_t kCorruptLinkA = 0x8FEB0980, kCorruptLinkE = 0x0D066D9D, kCorruptLinkG = 0x90098CEB,
                   kCorruptLinkF = 0x9D06132E;
// Written to the corruption as its body effect and compared with the recorded effect sets in
// BodyEffects, so both sides have to use this one value.
constexpr int kCorruptBodyEffect = 0x51;

struct CorruptBolt {
    int kind;
    Vec4 start, direction;
    float speed, lifetime;
    RenID owner, target;
    AbilityAssetKey ability;
};

// Takes the place of the global projectile manager and only records what a launch was asked to do,
// so a test can read the arguments back without any projectile flying.
struct CorruptionProjectiles : ProjectileManager {
    RenID Launch(int kind, const Vec4& start, const Vec4& direction, float speed, float lifetime, RenID owner,
                 RenID target, const AbilityAssetKey& ability, RenID) override
    {
        fired.push_back({kind, start, direction, speed, lifetime, owner, target, ability});
        // The shot is already stored here, so ids start at 7001 and are never 0, which elsewhere
        // in these tests means no Ren.
        return RenID(7000 + fired.size());
    }
    std::vector<CorruptBolt> fired;
};

// Holds one corruption, the ability "timed", cast by one caster on victims that each test places.
// Tests change its attributes between steps, and the running timers are expected to follow the new
// values.
class CorruptionTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        RegisterAbilityAttribSchema();
        RegisterAIBehaviorAttribSchema();
        RegisterGripAbilityAttribSchema();
        RegisterLightningAttribSchema();
        RegisterPowerAttribSchema();
        RegisterRangedWeaponAttribSchema();
        RegisterCharacterAttribSchema();
        AbilityWorld::SetUp();
        RegisterCorruptionAbilities();
        // The global points at a member of this fixture, so TearDown has to reset it before the
        // fixture is destroyed.
        gpProjectileManager = &projectiles;
        corruption = Def("timed");
        corruption->mExecution.funcAbility = ABILITYFUNC_VUROR_CORRUPT_SINGLE_TARGET;
        // With these values the first victim and those it reaches directly are corrupted for 8 s,
        // the next generation for 6 s. Damage is per second, the loss is a percentage, and a
        // spread needs more than 0.5 s between attempts.
        SetFloat(corruption, kAbilityDurationAttrib, 8.0f);
        SetFloat(corruption, kCorruptionRadiusAttrib, 6.0f);
        SetFloat(corruption, kCorruptionDamageAttrib, 10.0f);
        SetFloat(corruption, kCorruptionLossAttrib, 25.0f);
        SetFloat(corruption, kCorruptionShortestAttrib, 1.0f);
        SetFloat(corruption, kCorruptionIntervalAttrib, 0.5f);
        SetInt(corruption, kCorruptionBodyEffectAttrib, kCorruptBodyEffect);
        // A hundred units from the origin, far outside the radius of 6, so spreads among victims
        // placed there cannot touch the caster.
        caster = Victim("caster", Vec4(-100, 0, 0, 1));
    }
    void TearDown() override
    {
        // Timers go first, while the recorder and the world that their callbacks may use are still
        // there.
        AbilityManager::Get()->Clear();
        gpProjectileManager = nullptr;
        AbilityWorld::TearDown();
    }

    // A character taking full damage and full pulse durations, with 1000 health.
    RenID Victim(const char* name, const Vec4& at, int parts = kCharacter)
    {
        const RenID ren = Make(name, at, parts);
        // A Ren made with other parts, such as kPlain, has no character component and simply keeps
        // no stats.
        if (CharacterComp* character = CharacterOf(ren)) {
            character->stats[kCorruptionStatDamage] = 100;
            character->stats[kCorruptionStatPulseDuration] = 100;
        }
        RenAttribSetBoolean(ren, NameCrc("Orsek_CanDie"), true);
        GameComp* game = gpGameManager->FindGameComp(ren);
        game->SetMaxHealth(1000.0f);
        game->SetHealth(1000.0f);
        return ren;
    }
    // Always casts as the fixture's caster. The result says whether the ability accepted the
    // target, not whether it is now corrupted: an immune character also gives true, so tests look
    // at TimerOf or Mark as well.
    bool Corrupt(RenID target, AbilityAssetKey key = AbilityKey("timed"))
    {
        AbilityData data;
        data.target = target;
        return ExecuteAbility(caster, key, &data);
    }
    // Searches by callback and target, since every corruption here belongs to the caster whichever
    // victim passed it on. Slots already marked as ending are skipped, so null means that no
    // corruption is still running on the victim.
    static AbilityTimer* TimerOf(RenID victim)
    {
        AbilityManager* abilities = AbilityManager::Get();
        for (int i = 0; i < abilities->Count(); ++i) {
            AbilityTimer& slot = abilities->Slot(i);
            if (!slot.ending && slot.update == CorruptionUpdate && slot.data.target == victim)
                return &slot;
        }
        return nullptr;
    }
    // The full length given at the start, not the time left, so it can be checked at any moment
    // while the timer runs. Without a timer it is 0, which the tables use for a victim that was
    // not reached.
    float DurationOf(RenID victim)
    {
        const AbilityTimer* timer = TimerOf(victim);
        return timer ? timer->endTime - timer->startTime : 0.0f;
    }
    // Returns a reference into the character component, so tests can also overwrite the state. The
    // Ren must have that component, and it must not have been destroyed.
    CharacterComp::CorruptionState& Mark(RenID ren) { return CharacterOf(ren)->corruption; }
    float Health(RenID ren) { return gpGameManager->FindGameComp(ren)->GetHealth(); }
    // Counts recorded calls rather than effects now showing: attach true gives how often the
    // effect was put on, false how often it was taken off. One of each means a corruption that
    // began and ended once.
    int BodyEffects(RenID ren, bool attach)
    {
        int n = 0;
        for (const auto& e : vfx->boneEffects)
            n += e.ren == ren && e.effectSet == uint32_t(kCorruptBodyEffect) && e.attach == attach;
        return n;
    }
    int CorruptedAmong(const std::vector<RenID>& rens)
    {
        int n = 0;
        for (const RenID ren : rens)
            n += Mark(ren).corruptor != 0;
        return n;
    }

    CorruptionProjectiles projectiles;
    Ability* corruption = nullptr;
    RenID caster = 0;
};

// The length of a new corruption follows from the generation of the victim that spreads it: 8 s ×
// 0.75 to the power of that generation. Generation 0 therefore passes on the full 8 s, generation
// 1 passes on 6 s and generation 2 passes on 4.5 s. A result equal to the shortest duration
// already counts as too short.
TEST_F(CorruptionTest, EachGenerationSpreadsAShorterCorruptionUntilItIsTooShortToSpread)
{
    struct Case {
        float loss, shortest;
        float durations[3];   // of the three victims the first one's corruption reaches in turn; 0 none
    } cases[] = {
        {25.0f, 1.0f, {8.0f, 6.0f, 4.5f}},
        {25.0f, 4.5f, {8.0f, 6.0f, 0.0f}},   // 8 × 0.5625 is not above the shortest
        {100.0f, 1.0f, {8.0f, 0.0f, 0.0f}},  // only the chain's first victim spreads
        {150.0f, 1.0f, {8.0f, 0.0f, 0.0f}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loss);
        SCOPED_TRACE(c.shortest);
        // Ends the previous round's corruptions, so the new attributes act only on this round's
        // line.
        AbilityManager::Get()->Clear();
        SetFloat(corruption, kCorruptionLossAttrib, c.loss);
        SetFloat(corruption, kCorruptionShortestAttrib, c.shortest);
        // Each round stands 1000 units further along, out of reach of the victims left from
        // earlier rounds.
        const float x = 1000.0f * float(++round);
        std::vector<RenID> line;
        // Neighbours are 5 apart and the radius is 6, so a victim reaches the next one but not the
        // one after it at 10. This forces the corruption through one generation per victim.
        for (int i = 0; i < 4; ++i)
            line.push_back(Victim(("line" + std::to_string(round) + "_" + std::to_string(i)).c_str(),
                                  Vec4(x + 5.0f * float(i), 0, 0, 1)));
        ASSERT_TRUE(Corrupt(line[0]));
        EXPECT_FLOAT_EQ(DurationOf(line[0]), 8.0f);
        EXPECT_EQ(Mark(line[0]).generation, 0);
        // At this step a spread comes about every 0.6 s, so three hops need about 1.8 s. The 2.5 s
        // stepped here cover them, yet are shorter than the shortest corruption of 4.5 s, so no
        // timer has run out when the durations are read.
        Step(0.1f, 25);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i + 1);
            const RenID next = line[size_t(i) + 1];
            EXPECT_NEAR(DurationOf(next), c.durations[i], 1e-4f);
            if (c.durations[i] > 0.0f) {
                EXPECT_EQ(Mark(next).generation, i + 1);
                EXPECT_EQ(Mark(next).chainId, Mark(line[0]).chainId);
                EXPECT_EQ(Mark(next).corruptor, caster);
                EXPECT_EQ(BodyEffects(next, true), 1);
            } else {
                EXPECT_EQ(Mark(next).corruptor, 0u);
            }
        }
    }
}

// The interval has to be exceeded, not just reached: nothing happens after five steps of 0.1 s,
// and the sixth spreads.
TEST_F(CorruptionTest, AVictimSpreadsOnlyOnceItsIntervalHasPassed)
{
    const RenID first = Victim("first", Vec4(0, 0, 0, 1));
    // Just inside the radius of 6.
    const RenID near = Victim("near", Vec4(5.5f, 0, 0, 1));
    const RenID late = Victim("late", Vec4(50, 0, 0, 1));
    ASSERT_TRUE(Corrupt(first));
    Step(0.1f, 5);   // 0.5 s: not yet past the interval
    EXPECT_EQ(Mark(near).corruptor, 0u);
    Step(0.1f);
    EXPECT_EQ(Mark(near).corruptor, caster);
    // One that walks in just after a spread waits for the next one.
    RenGetMatrix(late)->SetPosition(Vec4(-5, 0, 0, 1));   // out of the new victim's reach
    Step(0.1f, 5);
    EXPECT_EQ(Mark(late).corruptor, 0u);
    Step(0.1f);
    EXPECT_EQ(Mark(late).corruptor, caster);
}

// A character remembers two chains, the current or last one and the one before. A chain found in
// either place is refused; any other is taken and moves the older memory along, so after chain 11
// the pair is 11 and 9, and 7 is forgotten.
TEST_F(CorruptionTest, AChainThatTouchedACharacterCannotReachItAgainButAThirdChainCan)
{
    const RenID source = Victim("source", Vec4(0, 0, 0, 1));
    const RenID target = Victim("target", Vec4(3, 0, 0, 1));
    struct Case {
        uint32_t chain;
        bool reaches;
    } cases[] = {{7, false}, {9, false}, {11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chain);
        AbilityManager::Get()->Clear();
        // The source still carries the corruption of the round before, and an already corrupted
        // character would not start a new one.
        Mark(source) = {};
        Mark(target) = {0, 9, 7, 0};   // corrupted by chain 7, then by 9, clean now
        ASSERT_TRUE(Corrupt(source));
        // Starting a corruption gives it a chain id of its own, so the wanted id can be written
        // only afterwards. The spread then passes on whatever id the mark holds at that time.
        Mark(source).chainId = c.chain;
        Step(0.1f, 6);
        EXPECT_EQ(Mark(target).corruptor != 0, c.reaches);
        if (c.reaches) {
            EXPECT_EQ(Mark(target).chainId, 11u);
            EXPECT_EQ(Mark(target).previousChainId, 9u);
        }
    }
}

TEST_F(CorruptionTest, AVictimThatDiesEndsItsCorruptionInThatFrameAndStillSpreads)
{
    // With no interval the first step already spreads, so death and spread fall into the same
    // frame.
    SetFloat(corruption, kCorruptionIntervalAttrib, 0.0f);
    SetFloat(corruption, kCorruptionRewardBonusAttrib, 4.0f);
    SetIn(caster, kCorruptionRewardEvent, true);
    const RenID dying = Victim("dying", Vec4(0, 0, 0, 1));
    const RenID near = Victim("near", Vec4(3, 0, 0, 1));
    ASSERT_TRUE(Corrupt(dying));
    Mark(dying).generation = 1;   // as if it were the chain's second victim
    // One frame deals 10 × 0.1 = 1 damage, more than the 0.5 health left, so a single step kills.
    gpGameManager->FindGameComp(dying)->SetHealth(0.5f);
    Step(0.1f);
    EXPECT_LE(Health(dying), 0.0f);
    EXPECT_EQ(TimerOf(dying), nullptr);
    EXPECT_EQ(Mark(dying).corruptor, 0u);
    EXPECT_EQ(BodyEffects(dying, false), 1);
    EXPECT_EQ(CharacterOf(dying)->rewardBonus, 4.0f);
    // The dead victim's own mark is already cleared when this is read, yet the neighbour got
    // generation 2 and 6 s, the values that follow from generation 1. The spread must therefore
    // use the state from before the cleanup.
    EXPECT_EQ(Mark(near).corruptor, caster);
    EXPECT_EQ(Mark(near).generation, 2) << "it spreads as the generation it was";
    EXPECT_NEAR(DurationOf(near), 6.0f, 1e-4f);

    SetIn(caster, kCorruptionRewardEvent, false);
    // The near victim is still corrupted and spreads in each frame; 500 units away, this one meets
    // only its own corruption.
    const RenID second = Victim("second", Vec4(500, 0, 0, 1));
    ASSERT_TRUE(Corrupt(second));
    gpGameManager->FindGameComp(second)->SetHealth(0.5f);
    Step(0.1f);
    EXPECT_EQ(CharacterOf(second)->rewardBonus, 0.0f) << "no bonus without the caster's event";
}

// Each factor comes from a different place: the rate from the ability, the multiplier from the
// caster and the percentage from the victim's stat.
TEST_F(CorruptionTest, TheDamageRecordOfAFrame)
{
    const RenID victim = Victim("victim", Vec4(0, 0, 0, 1));
    CharacterOf(victim)->stats[kCorruptionStatDamage] = 50;
    CharacterOf(caster)->SetPowerMultiplier(kCorruptionDamage, 2.0f);
    SetInt(corruption, kAbilityDamageWordAttrib, 0x12345);
    ASSERT_TRUE(Corrupt(victim));
    Step(0.1f);
    // 10 per second × 2 × 0.1 s × 50 %.
    EXPECT_NEAR(Health(victim), 999.0f, 1e-3f);
    const GameDamage& hit = gpGameManager->FindGameComp(victim)->LastDamage();
    EXPECT_NEAR(hit.amount, 1.0f, 1e-5f);
    EXPECT_EQ(hit.DamageType(), kCorruptionReactionKind);
    EXPECT_EQ(hit.typeWord & kDamageNotifyHit, 0u);
    // Only the low 16 bits of the attribute reach the record, so 0x12345 arrives as 0x2345.
    EXPECT_EQ(hit.extraValue[3], 0x2345);
    EXPECT_EQ(hit.attacker, caster);
    EXPECT_EQ(hit.GetHitRen(), victim);
    EXPECT_EQ(hit.GetHitDirection().y, -1.0f);
}

// False means that there was no character to corrupt. An immune character, the caster itself and
// an already corrupted victim all give true, but no new corruption starts on them.
TEST_F(CorruptionTest, ASingleTargetAnswersByWhatItFinds)
{
    const RenID victim = Victim("victim", Vec4(0, 0, 0, 1));
    // Twenty units between the targets keep the later corruption of the victim from spreading to
    // the others until one is moved on purpose.
    const RenID immune = Victim("immune", Vec4(20, 0, 0, 1));
    CharacterOf(immune)->stats[kCorruptionStatImmune] = 1;
    const RenID plain = Victim("plain", Vec4(40, 0, 0, 1), kPlain);
    EXPECT_FALSE(Corrupt(0));
    EXPECT_FALSE(Corrupt(plain)) << "no character component";
    EXPECT_TRUE(Corrupt(immune));
    EXPECT_EQ(TimerOf(immune), nullptr);
    EXPECT_EQ(Mark(immune).corruptor, 0u);
    EXPECT_TRUE(Corrupt(caster));
    EXPECT_EQ(TimerOf(caster), nullptr);
    ASSERT_TRUE(Corrupt(victim));
    const uint32_t chain = Mark(victim).chainId;
    EXPECT_NE(chain, 0u);
    EXPECT_TRUE(Corrupt(victim)) << "already corrupted";
    // An unchanged chain id and a single attached effect show that the second cast left the
    // running corruption alone instead of restarting it.
    EXPECT_EQ(Mark(victim).chainId, chain);
    EXPECT_EQ(BodyEffects(victim, true), 1);
    // An immune character is never reached by a spread either.
    RenGetMatrix(immune)->SetPosition(Vec4(3, 0, 0, 1));
    Step(0.1f, 6);
    EXPECT_EQ(Mark(immune).corruptor, 0u);
}

TEST_F(CorruptionTest, ASpreadTakesAtMostTwentyAndAPulseAtMostAHundred)
{
    std::vector<RenID> crowd;
    // The whole crowd spans 2.9 units, well inside the radius of 6, so the limit on the number
    // found is what holds the spread back, not distance.
    for (int i = 0; i < 30; ++i)
        crowd.push_back(Victim(("crowd" + std::to_string(i)).c_str(), Vec4(0.1f * float(i), 0, 0, 1)));
    ASSERT_TRUE(Corrupt(crowd[0]));
    SetFloat(corruption, kCorruptionLossAttrib, 100.0f);   // the new victims spread no further
    Step(0.1f, 6);
    const int spread = CorruptedAmong(crowd) - 1;
    EXPECT_GT(spread, 0);
    EXPECT_LE(spread, 19) << "the first victim is one of the twenty found";

    AbilityManager::Get()->Clear();
    for (const RenID ren : crowd)
        Mark(ren) = {};
    std::vector<RenID> square;
    // A grid of 11 by 10 around the pulse's centre. Its furthest corner is about 7.1 away and the
    // radius is 30, so all 110 are in reach and only the limit of 100 leaves some out.
    for (int i = 0; i < 110; ++i)
        square.push_back(Victim(("square" + std::to_string(i)).c_str(),
                                Vec4(2000.0f + float(i % 11), 0, float(i / 11), 1)));
    CharacterOf(square[1])->stats[kCorruptionStatPulseDuration] = 50;
    Ability* area = Def("area");
    area->mExecution.funcAbility = ABILITYFUNC_VUROR_CORRUPT_AREA_EFFECT;
    SetFloat(area, kAbilityDurationAttrib, 5.0f);
    SetFloat(area, kCorruptionRadiusAttrib, 30.0f);
    SetFloat(area, kCorruptionIntervalAttrib, 0.25f);
    // The pulse applies the linked corruption with that ability's 8 s; the area's own 5 s only say
    // how long it goes on pulsing.
    SetInt(area, kCorruptLinkA, int(Key(AbilityPath("timed"))));
    // No spread can last longer than 100 s, so the count below comes from the pulse alone.
    SetFloat(corruption, kCorruptionShortestAttrib, 100.0f);   // nothing spreads
    AbilityData at;
    at.position = Vec4(2005, 0, 5, 1);
    ASSERT_TRUE(ExecuteAbility(caster, AbilityKey("area"), &at));
    Step(0.1f, 2);
    EXPECT_EQ(CorruptedAmong(square), 0) << "not before the pulse interval";
    // At 0.3 s the interval of 0.25 s is exceeded for the first time, and the count is taken
    // before a second pulse could add the remaining ten.
    Step(0.1f);
    EXPECT_EQ(CorruptedAmong(square), 100);
    EXPECT_NEAR(DurationOf(square[0]), 8.0f, 1e-4f);
    EXPECT_NEAR(DurationOf(square[1]), 4.0f, 1e-4f) << "stat 11 at 50 %";
    // Brings the total to 6.3 s, past the area's 5 s.
    Step(0.1f, 60);
    EXPECT_EQ(AbilityManager::Get()->FindTimerByCallback(caster, CorruptionAreaPulseUpdate, true), nullptr)
        << "the area ends with its duration";
}

// The radius is the time held × 2, up to 4. Pulses come every third step, because 0.3 s is the
// first multiple of the step above 0.25 s. The victims' distances lie between the radii of
// successive pulses, so each check tells one pulse from the next.
TEST_F(CorruptionTest, TheChargePulsesWhileItsEventIsHeldWithAGrowingRadius)
{
    Ability* charge = Def("untimed");
    charge->mExecution.funcAbility = ABILITYFUNC_VUROR_CORRUPT_CHARGE;
    Ability* release = Def("other");
    release->mExecution.funcAbility = ABILITYFUNC_VUROR_CORRUPT_RELEASE;
    SetInt(charge, kCorruptLinkA, int(Key(AbilityPath("other"))));
    SetInt(charge, kCorruptionPulseAbilityAttrib, int(Key(AbilityPath("timed"))));
    SetFloat(charge, kCorruptionLargestRadiusAttrib, 4.0f);
    SetFloat(charge, kCorruptionRadiusGrowthAttrib, 2.0f);   // 2 units per second held
    SetFloat(charge, kCorruptionIntervalAttrib, 0.25f);
    SetFloat(charge, kAbilityDurationAttrib, 3.0f);
    // Without this the close victim would corrupt the further one, only 2 units away, and hide
    // what the pulses reach.
    SetFloat(corruption, kCorruptionShortestAttrib, 100.0f);
    const Vec4 at = *RenGetPosition(caster);
    const RenID close = Victim("close", Vec4(at.x + 1.5f, 0, 0, 1));
    const RenID further = Victim("further", Vec4(at.x + 3.5f, 0, 0, 1));
    const RenID beyond = Victim("beyond", Vec4(at.x + 4.5f, 0, 0, 1));
    AbilityData data;
    ASSERT_TRUE(ExecuteAbility(caster, AbilityKey("untimed"), &data));
    EXPECT_GE(AbilityManager::Get()->GetTimerElapsed(caster, AbilityKey("other")), 0.0f) << "the release's marker";
    // Two intervals pass without a pulse, so time alone is not enough while the event is clear.
    Step(0.1f, 5);
    EXPECT_EQ(Mark(close).corruptor, 0u) << "event 163 is clear";
    SetIn(caster, kCorruptionChargeEvent, true);
    // The interval counted on meanwhile: the first pulse comes at once, 0.6 s held, radius 1.2.
    Step(0.1f);
    EXPECT_EQ(Mark(close).corruptor, 0u);
    Step(0.1f, 3);   // the next at 0.9 s: radius 1.8
    EXPECT_EQ(Mark(close).corruptor, caster);
    // Here the corruption lasts the charge's own 3 s and not the 8 s of the pulse ability, unlike
    // with the area.
    EXPECT_NEAR(DurationOf(close), 3.0f, 1e-4f);
    Step(0.1f, 8);   // 1.7 s: the pulse at 1.5 s reached 3.0
    EXPECT_EQ(Mark(further).corruptor, 0u);
    Step(0.1f);      // 1.8 s: 3.6
    EXPECT_EQ(Mark(further).corruptor, caster);
    // At 2.7 s an unlimited radius would be 5.4 and take in the victim at 4.5; the largest radius
    // of 4 keeps it out.
    Step(0.1f, 10);
    EXPECT_EQ(Mark(beyond).corruptor, 0u);
    // The charge is still running, so the last victim was spared by the radius and not by an early
    // end.
    ASSERT_NE(AbilityManager::Get()->FindTimerByCallback(caster, CorruptionChargePulseUpdate, true), nullptr);
}

// The time since the marker began picks the level: below 0.5 s none, from 0.5 s the bolt behind
// link E, from 1.0 s the one behind link G. The lifetime is range divided by speed, 40 / 20 = 2 s
// and 30 / 10 = 3 s.
TEST_F(CorruptionTest, TheReleaseThrowsTheBoltOfTheLevelReached)
{
    Ability* release = Def("other");
    release->mExecution.funcAbility = ABILITYFUNC_VUROR_CORRUPT_RELEASE;
    SetFloat(release, kChargeLevel1Attrib, 0.5f);
    SetFloat(release, kChargeLevel2Attrib, 1.0f);
    SetInt(release, kCorruptLinkE, int(Key(AbilityPath("plain"))));
    SetInt(release, kCorruptLinkG, int(Key(AbilityPath("shock"))));
    SetInt(release, kCorruptLinkF, int(Key(AbilityPath("untimed"))));
    SetFloat(Def("plain"), kAbilitySpeedAttrib, 20.0f);
    SetFloat(Def("plain"), kCorruptionRangeAttrib, 40.0f);
    SetFloat(Def("shock"), kAbilitySpeedAttrib, 10.0f);
    SetFloat(Def("shock"), kCorruptionRangeAttrib, 30.0f);
    AbilityManager* abilities = AbilityManager::Get();
    Face(caster, Vec4(0, 0, 1, 0));
    // Straight ahead of the caster along +Z, so the aimed bolt and the unaimed one share the same
    // expected direction.
    const RenID target = Victim("target", Vec4(-100, 0, 10, 1));
    struct Case {
        float held;
        RenID target;
        bool fires;
        const char* level;
        float lifetime;
    } cases[] = {
        {0.3f, 0, false, "", 0.0f},
        {0.7f, 0, true, "plain", 2.0f},
        {1.2f, target, true, "shock", 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        projectiles.fired.clear();
        // The marker is started by hand in place of a charge, so the step that follows is exactly
        // the time held.
        abilities->StartTimer(caster, AbilityKey("other"), kNoFlagAttribute, nullptr, AbilityAssetKey(), -1.0f,
                              nullptr, nullptr);
        abilities->StartTimer(caster, AbilityKey("untimed"), kNoFlagAttribute, nullptr, AbilityAssetKey(), -1.0f,
                              nullptr, nullptr);
        Step(c.held);
        AbilityData data;
        data.target = c.target;
        EXPECT_EQ(ExecuteAbility(caster, AbilityKey("other"), &data), c.fires);
        // Both timers have to end even when the hold was too short and nothing is thrown;
        // otherwise the next release would count from an old start.
        EXPECT_EQ(abilities->FindTimer(caster, AbilityKey("other"), true), nullptr) << "the marker ends";
        EXPECT_EQ(abilities->FindTimer(caster, AbilityKey("untimed"), true), nullptr) << "and the companion's timers";
        ASSERT_EQ(projectiles.fired.size(), c.fires ? 1u : 0u);
        if (!c.fires)
            continue;
        const CorruptBolt& f = projectiles.fired[0];
        EXPECT_EQ(f.kind, PROJECTILE_TYPE_VURORCORRUPTION);
        EXPECT_EQ(f.ability, AbilityKey(c.level));
        EXPECT_NEAR(f.lifetime, c.lifetime, 1e-5f);
        EXPECT_EQ(f.target, c.target);
        EXPECT_NEAR(f.direction.z, 1.0f, 1e-5f) << "forward, or straight at the target in front";
    }
    // A level without speed throws nothing.
    SetFloat(Def("plain"), kAbilitySpeedAttrib, 0.0f);
    abilities->StartTimer(caster, AbilityKey("other"), kNoFlagAttribute, nullptr, AbilityAssetKey(), -1.0f, nullptr,
                          nullptr);
    // Long enough for the first level, so it is the speed of 0 that makes the release fail.
    Step(0.7f);
    projectiles.fired.clear();
    AbilityData none;
    EXPECT_FALSE(ExecuteAbility(caster, AbilityKey("other"), &none));
    EXPECT_TRUE(projectiles.fired.empty());
}

// The corruption's timer belongs to the caster although its marks are on the victim, so stopping
// the caster's abilities has to run the same cleanup as a normal end: mark cleared and effect
// taken off once.
TEST_F(CorruptionTest, StoppingTheCastersAbilitiesLeavesItsVictimsClean)
{
    const RenID victim = Victim("victim", Vec4(0, 0, 0, 1));
    ASSERT_TRUE(Corrupt(victim));
    Step(0.1f);
    AbilityManager::Get()->StopAbilitiesOfRen(caster);
    EXPECT_EQ(TimerOf(victim), nullptr);
    EXPECT_EQ(Mark(victim).corruptor, 0u);
    EXPECT_EQ(BodyEffects(victim, false), 1);
    // The remembered chains are wiped so that they cannot influence the second cast; what remains
    // to be shown is that no trace of the first corruption blocks it.
    Mark(victim).chainId = Mark(victim).previousChainId = 0;
    EXPECT_TRUE(Corrupt(victim));
    EXPECT_EQ(Mark(victim).corruptor, caster) << "corruptible again";
}

TEST_F(CorruptionTest, AVictimDestroyedWhileSpreadingAndACasterThatLeaves)
{
    const RenID victim = Victim("victim", Vec4(0, 0, 0, 1));
    const RenID near = Victim("near", Vec4(3, 0, 0, 1));
    ASSERT_TRUE(Corrupt(victim));
    Step(0.1f, 6);
    ASSERT_EQ(Mark(near).corruptor, caster);
    // Only the components go, while the timer still names the victim as its target. The updates
    // that follow have to cope with finding neither character nor health, and Mark or Health may
    // no longer be called for it.
    gpCharacterManager->DestroyCharacterComp(victim);
    gpGameManager->DestroyGameComp(victim);
    Step(0.1f, 3);
    EXPECT_NE(TimerOf(victim), nullptr) << "it runs out with nothing to do";
    // Corruptions depend on their caster being in the world: one step after it leaves, the near
    // victim is clean although most of its duration was left.
    RenRemoveFromWorld(RenGetRecord(caster));
    Step(0.1f);
    EXPECT_EQ(TimerOf(near), nullptr);
    EXPECT_EQ(Mark(near).corruptor, 0u) << "the caster's leaving ends its corruptions";
}

} // namespace

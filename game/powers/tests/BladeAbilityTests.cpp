// The blade powers in the abilities' test world: the weapon throw's core
// (taken from the hand, trail lengths, the weapon's own timer, a refused
// timer) and the damage step of a blade hit (the no-damage feedback, the hit
// cue and effects, the notice, a missing weapon, the severity classes) and
// its push on a body a behaviour drives.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIComp.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/BladeAbilities.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/schemas/GameSchemas.h"

#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "game/behaviours/tests/BehaviorGlueFake.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/MessageComp.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/TrailEffect.h"
#include "tests/support/AnimWriter.h"
#include "tests/support/ChoreSetWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Blade abilities run through ExecuteAbility in a simulated world, and the tests read the outcome
// back from recorders: a cue list, a list of weapon hand-overs, the triggered effects and a
// behaviour fake. BladePowerTest arms an attacker, gives a victim 100 health and turns the "push"
// definition into a blade hit. BladePush and BladeTravel build on it, one with a body driven by a
// behaviour, the other with animation clips written in memory. Hooks and handlers capture nothing,
// so they reach a test's lists through file-level pointers that have to be set before an ability
// runs.
class BladeCues : public AudioManager {
public:
    // The position and the float are dropped, so tests can check which cues were asked for and in
    // what order, but not where they sounded.
    bool PlayCueAtPosition(uint32_t cue, const Vec4&, float) override
    {
        played.push_back(cue);
        return true;
    }
    std::vector<uint32_t> played;
};

// Points at the running fixture's list from SetUp to TearDown and is null otherwise; the hook
// lambdas write through it without a null test.
std::vector<std::pair<RenID, RenID>>* gBladeReleased = nullptr;
// What the release hook answers; false stands for a weapon that stays in the hand. As a global it
// outlives a test, so SetUp puts it back to true.
bool gBladeReleaseAnswer = true;

class BladePowerTest : public GameTestWorld::AbilityWorld {
protected:
    // Schemas are registered first, then the world is set up, then the blade abilities. A derived
    // fixture with a schema of its own keeps this order by registering it before calling this
    // method.
    void SetUp() override
    {
        RegisterAbilityAttribSchema();
        RegisterAIBehaviorAttribSchema();
        RegisterGripAbilityAttribSchema();
        RegisterRangedWeaponAttribSchema();
        RegisterCharacterAttribSchema();
        RegisterPowerAttribSchema();
        AbilityWorld::SetUp();
        RegisterBladeAbilities();
        // The audio manager is a global while the recorder dies with the fixture, so the old
        // pointer is kept for TearDown.
        savedAudio = gpAudioManager;
        gpAudioManager = &cues;
        // This is a reference to the shared hook table: the assignments below change it for the
        // whole process, hence the copy taken first.
        GlaiveThrowHooks& hooks = GetGlaiveThrowHooks();
        savedHooks = hooks;
        gBladeReleased = &released;
        gBladeReleaseAnswer = true;
        // The two hooks share one list and differ in the order of the pair: a release is stored as
        // thrower, weapon and a return as weapon, thrower. The release is recorded before its
        // answer is given, so a refused one leaves an entry too.
        hooks.release = [](RenID thrower, RenID weapon) {
            gBladeReleased->push_back({thrower, weapon});
            return gBladeReleaseAnswer;
        };
        hooks.giveBack = [](RenID thrower, RenID weapon, uint32_t) { gBladeReleased->push_back({weapon, thrower}); };
        attacker = Make("attacker", Vec4(0, 0, 0, 1), kCharacter | kAI);
        weapon = weapons->SpawnMeleeWeapon(0, NameCrc("attacker"), false);
        blade = weapons->GetMeleeWeaponComp(weapon);
        blade->SetOwnerRen(attacker);
        // The weapon is reached in two hops: slot 0 maps to entry 0, and entry 0 holds the weapon.
        // Tests disarm the attacker by writing -1 into slotMap[0], which leaves the entry itself
        // in place.
        AIComp::WeaponSet& set = AI(attacker)->weapons;
        set.entries[0].weapon = weapon;
        set.entryCount = 1;
        set.slotMap[0] = 0;
        set.currentSlot = 0;
        victim = Make("victim", Vec4(0, 0, 2, 1), kCharacter);
        RenAttribSetBoolean(victim, NameCrc("Orsek_CanDie"), true);
        gpGameManager->FindGameComp(victim)->SetMaxHealth(100.0f);
        gpGameManager->FindGameComp(victim)->SetHealth(100.0f);
        // Each feedback attribute gets a different value, so a recorded number tells which
        // attribute it was read from: 0x22 and 0x33 are the two no-damage cues, 0x44 the hit cue.
        hit = Def("push");
        hit->mExecution.funcAbility = ABILITYFUNC_EMBERBRAND_DAMAGE;
        SetInt(hit, kBladeNoDamageEffectAttrib, 0x11);
        SetInt(hit, kBladeNoDamageCueAttrib, 0x22);
        SetInt(hit, kBladeNoDamageCueOtherAttrib, 0x33);
        SetInt(hit, kBladeHitCueAttrib, 0x44);
    }
    // Timers are cleared while the test's hooks and audio recorder are still in place. The old
    // hooks come back before the list pointer is nulled, so no recording hook is left to write
    // through a null pointer.
    void TearDown() override
    {
        AbilityManager::Get()->Clear();
        GetGlaiveThrowHooks() = savedHooks;
        gBladeReleased = nullptr;
        gpAudioManager = savedAudio;
        AbilityWorld::TearDown();
    }
    // The result is ExecuteAbility's own and does not say whether damage was dealt: an unarmed
    // attacker gets false although the victim loses health. The damage is written into the shared
    // definition and stays there for later executions.
    bool Hit(RenID target, float damage)
    {
        SetFloat(hit, kAbilityBaseDamageAttrib, damage);
        AbilityData data;
        data.target = target;
        return ExecuteAbility(attacker, AbilityKey("push"), &data);
    }
    // Counts since the trigger list was last cleared, so hits add up within a test unless it
    // clears the list itself. The comparison adds 0 or 1 per entry.
    int Triggered(uint32_t effect)
    {
        int n = 0;
        for (const auto& t : vfx->triggered)
            n += t.effect == effect;
        return n;
    }

    BladeCues cues;
    AudioManager* savedAudio = nullptr;
    GlaiveThrowHooks savedHooks;
    std::vector<std::pair<RenID, RenID>> released;
    RenID attacker = 0, weapon = 0, victim = 0;
    MeleeWeaponComp* blade = nullptr;
    // The definition behind "push"; a change to its attributes between two hits takes effect on
    // the next one.
    Ability* hit = nullptr;
};

// Pairs are reaction kind, then expected class. Class 0 is an answer for certain kinds such as 6
// and 10, not the fallback: kinds 0, 11, 17, 34 and the negative -1 come out as 4.
TEST(BladeSeverity, ReactionKindsFallIntoTheirClasses)
{
    const std::pair<int, int> table[] = {
        {1, 1},  {2, 1},  {21, 1}, {24, 1}, {28, 1}, {31, 1}, {32, 1}, {3, 2},  {13, 2}, {27, 2},
        {4, 3},  {5, 3},  {14, 3}, {19, 3}, {20, 3}, {26, 3}, {29, 3}, {33, 3}, {6, 0},  {10, 0},
        {12, 0}, {15, 0}, {16, 0}, {25, 0}, {30, 0}, {0, 4},  {11, 4}, {17, 4}, {34, 4}, {-1, 4},
    };
    for (const auto& [kind, severity] : table)
        EXPECT_EQ(BladeSeverityClass(kind), severity) << kind;
}

TEST_F(BladePowerTest, TheThrowTakesTheWeaponFromTheHandAndGivesItItsOwnTimer)
{
    TrailEffect trail;
    blade->trail = &trail;
    Ability* thrown = Def("untimed");
    thrown->mExecution.funcAbility = ABILITYFUNC_AI_GLAIVE_THROW;
    SetInt(thrown, kBladeThrownCueAttrib, 0x77);
    // The point count does not grow in proportion to the rate: 186 points at rate 3 would make 310
    // at rate 5, but 247 are expected. Two rows are therefore needed to tell the real rule from a
    // simple multiple.
    struct Case {
        int rate, points;
    } rates[] = {{3, 186}, {5, 247}};
    for (const Case& c : rates) {
        SCOPED_TRACE(c.rate);
        // Without this the timer of the previous round would still be there, and the lookup below
        // could find it instead of the one this throw starts.
        AbilityManager::Get()->Clear();
        released.clear();
        trail.resolution = c.rate;
        // Fresh data for each round, because the throw writes its phase back into the caller's
        // structure and a leftover 3 would satisfy the check by itself.
        AbilityData data;
        ASSERT_TRUE(ExecuteAbility(attacker, AbilityKey("untimed"), &data));
        ASSERT_EQ(released.size(), 1u);
        EXPECT_EQ(released[0], std::make_pair(attacker, weapon));
        EXPECT_EQ(trail.segmentCount, c.points);
        EXPECT_EQ(trail.workingSegmentCount, c.points);
        // The lookup goes by the weapon and not by the attacker who executed the ability: from the
        // release on, the throw belongs to the weapon.
        const AbilityTimer* timer = AbilityManager::Get()->FindTimer(weapon, AbilityKey("untimed"), true);
        ASSERT_NE(timer, nullptr) << "the weapon owns the timer";
        EXPECT_TRUE(timer->untimed);
        EXPECT_EQ(data.phase, 3) << "the caller's data";
        EXPECT_TRUE(blade->thrown);
        EXPECT_TRUE(blade->forcedOn);
        EXPECT_EQ(blade->thrownCue, 0x77u);
    }
    // The trail is a local of this test, while the blade is still there when TearDown runs, so the
    // pointer is dropped before the trail goes out of scope.
    blade->trail = nullptr;
}

// Three ways to fail, in the order a throw meets them from the second on: the hand does not let
// go, the hand lets go but no timer slot is free, and, with another thrower, there is no weapon at
// all.
TEST_F(BladePowerTest, AThrowThatCannotStartGivesTheWeaponBack)
{
    Ability* thrown = Def("untimed");
    thrown->mExecution.funcAbility = ABILITYFUNC_AI_GLAIVE_THROW;
    AbilityData data;
    // A refused release has to end the throw before a timer is started, hence the live count of 0
    // below.
    gBladeReleaseAnswer = false;
    EXPECT_FALSE(ExecuteAbility(attacker, AbilityKey("untimed"), &data)) << "still in the hand";
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
    gBladeReleaseAnswer = true;
    AbilityManager* abilities = AbilityManager::Get();
    // Uses up the timer table. For the loop to end, each call has to take a new slot, even though
    // they name the same owner and the same ability.
    while (abilities->Count() < AbilityManager::kMaxSlots)
        abilities->StartTimer(victim, AbilityKey("timed"), kNoFlagAttribute, nullptr, AbilityAssetKey(), -1.0f, nullptr,
                              nullptr);
    // The refused attempt above was recorded as well; without clearing, the list would hold three
    // entries instead of the release and the return.
    released.clear();
    EXPECT_FALSE(ExecuteAbility(attacker, AbilityKey("untimed"), &data)) << "no timer slot";
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[1], std::make_pair(weapon, attacker)) << "given back at once";
    EXPECT_FALSE(blade->thrown);
    // This character has an AI component, but its weapon set is left as created, with nothing in
    // it from this test.
    const RenID bare = Make("bare", Vec4(9, 0, 0, 1), kCharacter | kAI);
    EXPECT_FALSE(ExecuteAbility(bare, AbilityKey("untimed"), &data)) << "no weapon";
}

// The cue depends on the target and on the definition: the victim gives 0x22, a player gives 0x33
// although 0x22 is set, and the victim gives 0x33 again once the first cue is 0.
TEST_F(BladePowerTest, AHitWithoutDamagePlaysItsOwnFeedbackAndNoHitCue)
{
    // The player gets the same health and the same attribute as the victim, so those cannot
    // account for the different cue.
    const RenID player = Make("player", Vec4(0, 0, -2, 1), kCharacter | kPlayer);
    RenAttribSetBoolean(player, NameCrc("Orsek_CanDie"), true);
    gpGameManager->FindGameComp(player)->SetMaxHealth(100.0f);
    gpGameManager->FindGameComp(player)->SetHealth(100.0f);
    struct Case {
        RenID target;
        int npcCue;
        uint32_t heard;
    } cases[] = {{victim, 0x22, 0x22}, {player, 0x22, 0x33}, {victim, 0, 0x33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        cues.played.clear();
        vfx->triggered.clear();
        SetInt(hit, kBladeNoDamageCueAttrib, c.npcCue);
        EXPECT_FALSE(Hit(c.target, 0.0f));
        EXPECT_EQ(Triggered(0x11), 1);
        // Exactly one entry also proves that the hit cue 0x44 was not played beside the no-damage
        // cue.
        ASSERT_EQ(cues.played.size(), 1u);
        EXPECT_EQ(cues.played[0], c.heard);
    }
    // The second row hit the player, so this value comes from the last row, which went back to the
    // victim.
    EXPECT_EQ(CharacterOf(attacker)->comboTarget, victim) << "the attacker remembers whom it hit";
}

TEST_F(BladePowerTest, AHitThatHurtsPlaysTheHitCueAndWithoutAWeaponOnlyTheNoticeIsSent)
{
    cues.played.clear();
    EXPECT_TRUE(Hit(victim, 10.0f));
    // Tests for a drop and not for exactly 90, so the check does not depend on how the base damage
    // of 10 is scaled on its way to the victim.
    EXPECT_LT(gpGameManager->FindGameComp(victim)->GetHealth(), 100.0f);
    EXPECT_EQ(cues.played, std::vector<uint32_t>{0x44u});
    EXPECT_EQ(Triggered(0x11), 0);

    // Slot 0 now leads to no entry. From here a hit still takes health but returns false and plays
    // no cue, so the weapon matters for the feedback and the result, not for the damage.
    AI(attacker)->weapons.slotMap[0] = -1;
    cues.played.clear();
    const float before = gpGameManager->FindGameComp(victim)->GetHealth();
    EXPECT_FALSE(Hit(victim, 10.0f));
    EXPECT_LT(gpGameManager->FindGameComp(victim)->GetHealth(), before) << "the damage is dealt";
    EXPECT_TRUE(cues.played.empty());
    // Ren 0 stands for no target, and the hit is refused even with damage set.
    EXPECT_FALSE(Hit(0, 10.0f));
}

TEST_F(BladePowerTest, AVictimLeftWithoutHealthDisintegrates)
{
    // The effect is set just for this test; 1000 damage against 100 health makes sure that the hit
    // leaves nothing.
    SetInt(hit, kBladeDisintegrateAttrib, 0x55);
    EXPECT_TRUE(Hit(victim, 1000.0f));
    EXPECT_LE(gpGameManager->FindGameComp(victim)->GetHealth(), 0.0f);
    EXPECT_EQ(Triggered(0x55), 1);

    // An AI left without health keeps its body: its corpse's own stay and
    // fade send it back to its pool, not the blow.
    const RenID grunt = Make("grunt", Vec4(0, 0, 3, 1), kCharacter | kAI);
    RenAttribSetBoolean(grunt, NameCrc("Orsek_CanDie"), true);
    gpGameManager->FindGameComp(grunt)->SetMaxHealth(100.0f);
    gpGameManager->FindGameComp(grunt)->SetHealth(100.0f);
    // The counter is read before the blow and compared afterwards, so the test does not depend on
    // its starting value.
    const auto recycled = AI(grunt)->recycles;
    EXPECT_TRUE(Hit(grunt, 1000.0f));
    // The trigger list is not cleared between the blows, so 2 is the victim's effect plus the
    // grunt's.
    EXPECT_EQ(Triggered(0x55), 2);
    EXPECT_EQ(AI(grunt)->recycles, recycled) << "the body stays";
}

// Set for the length of one test, because the message handler captures nothing and has to find the
// test's local list through it.
std::vector<std::pair<RenID, float>>* gGlaiveNotices = nullptr;

TEST_F(BladePowerTest, EveryHitTellsItsVictimWithOrWithoutAWeapon)
{
    std::vector<std::pair<RenID, float>> notices;
    gGlaiveNotices = &notices;
    // The handler sits on the victim, so an entry proves that the message reached the one who was
    // hit; the sender stored with it has to be the attacker.
    gpGameMessageMgr->GetOrCreateMessageComp(victim)->RegisterHandler(
        MsgNotifyGlaiveHit::Type(), [](const GameMessage& m, RenID sender, RenID) {
            gGlaiveNotices->push_back({sender, static_cast<const MsgNotifyGlaiveHit&>(m).Get().damageAmount});
            return true;
        });
    EXPECT_TRUE(Hit(victim, 10.0f));
    AI(attacker)->weapons.slotMap[0] = -1;
    // Half the damage of the first hit, and no weapon. The smaller amount in the second notice
    // shows that it carries this hit's own damage and not a fixed number.
    EXPECT_FALSE(Hit(victim, 5.0f));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].first, attacker);
    EXPECT_GT(notices[0].second, 0.0f);
    EXPECT_LT(notices[1].second, notices[0].second);
    gGlaiveNotices = nullptr;
}

// The victim's body is driven by a behaviour, so a blade hit may push it.
class BladePush : public BladePowerTest {
protected:
    void SetUp() override
    {
        RegisterAIAttribSchema();   // the victim's refusal of pushes
        BladePowerTest::SetUp();
        BehaviorGlueFake::Bind();
        // The fake's supply of bodies goes by character name, so this has to be the name that Init
        // gets below.
        BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 4;
        gpAnimationManager->CreateAnimationComp(victim, 0);
        animation = gpAnimationManager->GetAnimationComp(victim);
        ASSERT_NE(animation, nullptr);
        // A chore manager is created just where the component came without one, so an existing one
        // is not replaced.
        if (!animation->choreManager)
            animation->choreManager = ChoreManager::Create(victim, "");
        body = new BehaviorSklMgr;   // the animation component's own from here on
        BehaviorGlueFake::Init(*body, NameCrc("MaleAverage"));
        animation->behaviorCharacter = body;
        // The push tests depend on this state: the behaviour has to be started and driving before
        // the first strike, so both are asserted here and not in the tests.
        ASSERT_TRUE(animation->StartBehavior(NameCrc("Flail"), nullptr, true, false));
        ASSERT_TRUE(animation->IsBehaviorActiveAndDriving());
        // Doubles the push, whose base is 150, so the tests can see that the strength is applied.
        RenAttribSetFloat(victim, kBladePushStrengthAttrib, 2.0f);
    }
    // Undoes SetUp in reverse: the fake was bound after the base fixture was set up and is unbound
    // before that is torn down.
    void TearDown() override
    {
        BehaviorGlueFake::Unbind();
        BladePowerTest::TearDown();
    }
    // Unlike Hit, this passes a hit location. The direction points downwards on purpose (y is -2),
    // so a push that kept the vertical part would show. A part of 0 means that no body part was
    // hit.
    bool Strike(float damage, uint32_t part)
    {
        SetFloat(hit, kAbilityBaseDamageAttrib, damage);
        AbilityData data;
        data.target = victim;
        data.hitLocation.set = true;
        data.hitLocation.position = Vec4(0, 1, 2, 1);
        data.hitLocation.direction = Vec4(3, -2, 4, 0);
        data.hitLocation.part = part;
        return ExecuteAbility(attacker, AbilityKey("push"), &data);
    }
    // Counts starts since the body was made, not pushes still running, so the number grows over a
    // test.
    int Pushes() const { return BehaviorGlueFake::StartCount(body, NameCrc("ApplyVuror_Plenk")); }

    BehaviorSklMgr* body = nullptr;
    AnimationComp* animation = nullptr;
};

TEST_F(BladePush, AHurtingHitPushesTheDrivenBodyAlongItsFlattenedDirectionWithTheHitPart)
{
    const uint32_t spine = NameCrc("Spine[2]");
    ASSERT_TRUE(Strike(10.0f, spine));
    ASSERT_EQ(Pushes(), 1);
    const BehaviorGlueFake::Running* push = BehaviorGlueFake::FindRunning(body, NameCrc("ApplyVuror_Plenk"));
    ASSERT_NE(push, nullptr);
    float v[3], a = 0.0f;
    uint32_t part = 0;
    // The y of -2 is replaced by 0.1 before the vector is brought to length 1 and scaled. With a
    // length of about 5.001 the push comes to roughly (180, 6, 240).
    ASSERT_TRUE(push->params.GetVector(0, v));
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 300.0f, 1e-2f) << "150 × a strength of 2";
    // (3, 0.1, 4) by its length: the rise is the flattened direction's own.
    const float length = std::sqrt(9.0f + 0.01f + 16.0f);
    EXPECT_NEAR(v[0], 300.0f * 3.0f / length, 1e-2f);
    EXPECT_NEAR(v[1], 300.0f * 0.1f / length, 1e-2f);
    EXPECT_NEAR(v[2], 300.0f * 4.0f / length, 1e-2f);
    ASSERT_TRUE(push->params.GetParamA(0, a));
    EXPECT_FLOAT_EQ(a, 3.0f);
    ASSERT_TRUE(push->params.GetParamB(0, part));
    EXPECT_EQ(part, spine);

    // A hit on no part of the body leaves the body-part bank empty.
    ASSERT_TRUE(Strike(10.0f, 0));
    ASSERT_EQ(Pushes(), 2);
    // Searched again because the second push has to be found now; the first one carries the spine
    // in this bank and would fail the check below.
    push = BehaviorGlueFake::FindRunning(body, NameCrc("ApplyVuror_Plenk"));
    ASSERT_NE(push, nullptr);
    EXPECT_FALSE(push->params.GetParamB(0, part));
}

TEST_F(BladePush, NoPushWithoutDamageForKind19OrForAVictimThatRefusesIt)
{
    EXPECT_FALSE(Strike(0.0f, 0));
    EXPECT_EQ(Pushes(), 0) << "a hit rated 0";
    // Kind 19 shares severity class 3 with kind 4, which is used next and does push, so the
    // exception hangs on the kind and not on its class.
    SetInt(hit, kBladeReactionKindAttrib, kBladeNoPushKind);
    EXPECT_TRUE(Strike(10.0f, 0));
    EXPECT_EQ(Pushes(), 0) << "reaction kind 19";
    SetInt(hit, kBladeReactionKindAttrib, 4);
    RenAttribSetBoolean(victim, kBladeNoPushAttrib, true);
    EXPECT_TRUE(Strike(10.0f, 0));
    EXPECT_EQ(Pushes(), 0) << "the victim's own refusal";
    // The counter-check: with the refusal gone the same strike pushes, so the zeros above came
    // from the conditions. A total of 1 also confirms that none of the earlier strikes started a
    // push.
    RenAttribSetBoolean(victim, kBladeNoPushAttrib, false);
    EXPECT_TRUE(Strike(10.0f, 0));
    EXPECT_EQ(Pushes(), 1);
}

// The attacker swings through a block whose clip carries its root two units
// forward (or not at all): the hit's travel distance is that of the clip.
class BladeTravel : public BladePowerTest {
protected:
    static constexpr const char* kStride = "Plenk/Anims/stride.animations";
    static constexpr const char* kStill = "Plenk/Anims/still.animations";
    static constexpr const char* kChores = "Plenk/Anims/swings.choreset.xml";
    // Describes a clip with a single root track and two keys, at times 0 and 30: the root moves
    // from the origin to z = 2 without turning. The bytes are returned as a string because the
    // world's extra files take their contents that way.
    static std::string StrideClipFile()
    {
        AnimWrite::Clip clip;
        std::string error;
        AnimWrite::ParseDescription("name stride\ntrack root[0] 0x8311\ntimes 0 30\n"
                                    "key 0 0 0  0 0 0 1\nkey 0 0 2  0 0 0 1\n",
                                    &clip, &error);
        const std::vector<uint8_t> bytes =
            AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::PackedPadded, true);
        return std::string(bytes.begin(), bytes.end());
    }
    // The files are added in the constructor because it runs before SetUp, so they are already
    // listed when the world is built. The chore "Attack" has one block per clip: "Lunge" strides
    // and "Cut" stands still.
    BladeTravel()
    {
        namespace W = ChoreSetWrite;
        extraFiles.push_back({kStride, StrideClipFile()});
        extraFiles.push_back({kStill, AnimWrite::StillRootClipFile("still")});
        extraFiles.push_back({kChores, W::Write(W::ChoreSet({W::Chore(
                                           "Attack", {W::Block("Lunge", {}, {W::AnimData(kStride)}),
                                                      W::Block("Cut", {}, {W::AnimData(kStill)})})}))});
    }
    // The animation components go before the chore sets, since a chore manager may still be set to
    // one of them.
    void TearDown() override
    {
        gpAnimationManager->DestroyAll();
        Animation::ChoreSet::DestroyAll(Animation::ChoreSet::GetLoadedChoreSets());
        BladePowerTest::TearDown();
    }
    // The parameter hides the fixture's definition of the same name: this reads the damage the
    // victim received, not the ability's attributes.
    float TravelOf(const GameDamage& hit) const { return hit.extraFloat[kBladeTravelDistanceSlot]; }
};

TEST_F(BladeTravel, AHitTakesTheDistanceThePlayingClipCarriesTheAttackersRoot)
{
    // Serves as the fallback, and 7 differs from both clips' distances, so a wrong source would
    // show.
    SetFloat(hit, 0xC4995205, 7.0f);   // the definition's own travel distance
    ASSERT_TRUE(Hit(victim, 1.0f));
    EXPECT_FLOAT_EQ(TravelOf(gpGameManager->FindGameComp(victim)->LastDamage()), 7.0f) << "nothing plays";

    // The callbacks are registered before the chore set is loaded, and the set has to be loaded
    // before the manager can be switched to it by name.
    RegisterGameAnimationDefCallbacks();
    ASSERT_TRUE(Animation::LoadChoreSetsByName(kChores));
    gpAnimationManager->CreateAnimationComp(attacker, 0);
    AnimationComp* animation = gpAnimationManager->GetAnimationComp(attacker);
    ASSERT_NE(animation, nullptr);
    if (!animation->choreManager)
        animation->choreManager = ChoreManager::Create(attacker, "");
    ASSERT_TRUE(animation->choreManager->SetChoreSet(kChores));
    // The still clip matters as much as the moving one: its 0 has to replace the definition's 7
    // and must not be taken for a missing value.
    for (const auto& [block, travel] : {std::pair{"Lunge", 2.0f}, std::pair{"Cut", 0.0f}}) {
        SCOPED_TRACE(block);
        ASSERT_NE(animation->PlayChoreBlock(NameCrc("Attack"), NameCrc(block), false).mSerial, 0);
        // One update of a thirtieth of a second gets the block playing before the hit. The
        // expected 2 is the travel of the whole clip, not the small part covered so far.
        animation->choreManager->StartUpdate(1.0f / 30.0f);
        animation->choreManager->Step(nullptr);
        ASSERT_TRUE(Hit(victim, 1.0f));
        EXPECT_NEAR(TravelOf(gpGameManager->FindGameComp(victim)->LastDamage()), travel, 1e-4f);
    }
}

} // namespace

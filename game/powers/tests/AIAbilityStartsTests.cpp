// The small ability starts in the abilities' test world: rank-ups and fixed
// answers through the execution entry, the blade-hit message, and the
// projectile dodge that holds an AI until it has stepped off the path.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/SpawnerManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AIAbilityStarts.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorGripComp.h"
#include "game/player/PlayerDravn.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/SpawnerSchema.h"

#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <bit>
#include <cmath>
#include <map>
#include <string>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Each ability test edits the one definition "plain" and starts it through ExecuteAbility, so the
// lookup, the cost steps and the registered start run together as one path. Results are then read
// from the answer, the AbilityData, the component fields, the signals and the AbilityManager's
// live slots. A start that works over time needs Step or Update after Run before its later effects
// can be seen.
class AIAbilityStartsTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        // The base world has to exist first, since the schemas, starts and definition below are
        // all added to it.
        AbilityWorld::SetUp();
        RegisterAbilityAttribSchema();
        RegisterAIBehaviorAttribSchema();
        RegisterAIAttribSchema();
        RegisterLightningAttribSchema();
        // The linked abilities' tags, as the game registers them: without
        // them a definition keeps no linked ability.
        RegisterRangedWeaponAttribSchema();
        // This puts the starts under test into the function table. A row whose start is not
        // registered answers false, as AbilityExecutionTests expects of ABILITYFUNC_TELEPORT, so
        // without this call every EXPECT_TRUE on Run would fail.
        RegisterAIAbilityStarts();
        plain = Def("plain");
    }
    // The function is written into the shared definition and stays there until the next Run, while
    // costs, ranges and other attributes are left as the test set them. The start gets the
    // caller's data when there is some, otherwise a local empty record that is lost on return. A
    // test that reads back what a start wrote, such as a new target, must therefore pass its own
    // AbilityData.
    bool Run(RenID user, eAbilityFunc func, AbilityData* data = nullptr)
    {
        plain->mExecution.funcAbility = func;
        AbilityData empty;
        return ExecuteAbility(user, AbilityKey("plain"), data ? data : &empty);
    }
    Ability* plain = nullptr;
};

TEST_F(AIAbilityStartsTest, RankUpsAndFixedAnswersReportWhatTheirRowsSay)
{
    const RenID character = Make("character", Vec4(0, 0, 0, 1), kCharacter);
    const RenID bare = Make("bare", Vec4(2, 0, 0, 1), kPlain);
    // Two answers are expected per function, one for a Ren with a character component and one for
    // a Ren without. The first two rows succeed for both, the storm release fails for both, and
    // the four remaining rank-ups need the character.
    struct Case {
        eAbilityFunc func;
        bool withCharacter, withoutCharacter;
    } cases[] = {
        {ABILITYFUNC_CALL_REINFORCEMENTS, true, true},
        {ABILITYFUNC_VUROR_RANK_UP, true, true},
        {ABILITYFUNC_VUROR_STORM_RELEASE, false, false},
        {ABILITYFUNC_VUROR_LIGHTNING_RANK_UP, true, false},
        {ABILITYFUNC_VUROR_GRIP_RANK_UP, true, false},
        {ABILITYFUNC_MAELSTROM_RANK_UP, true, false},
        {ABILITYFUNC_LIGHTNING_SHIELD_RANK_UP, true, false},
    };
    // Both users are kept through the whole table, so a row runs on a character that the rows
    // above have already ranked up.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.func));
        EXPECT_EQ(Run(character, c.func), c.withCharacter);
        EXPECT_EQ(Run(bare, c.func), c.withoutCharacter);
    }
}

TEST_F(AIAbilityStartsTest, TheStormReleaseNeverSpendsItsSuccessCost)
{
    const RenID user = Make("user", Vec4(0, 0, 0, 1), kCharacter);
    // The success cost is the part of the price that is paid after a start answers true. Storm
    // release answers false, so the meter stays at 50.
    SetFloat(plain, kAbilitySuccessCostAttrib, 5.0f);
    SetEnergy(user, 50.0f);
    EXPECT_FALSE(Run(user, ABILITYFUNC_VUROR_STORM_RELEASE));
    EXPECT_EQ(Energy(user), 50.0f);
    // Control for the lines above: with the same definition and cost, a start that answers true
    // takes 50 to 45. Without it, a cost attribute that was not read at all would also leave the
    // meter at 50 and pass.
    EXPECT_TRUE(Run(user, ABILITYFUNC_VUROR_RANK_UP));
    EXPECT_EQ(Energy(user), 45.0f) << "the same cost on a start that succeeds";
}

// A plain TEST without the fixture, since the message is built from a GameDamage alone and needs
// no world, Ren or manager.
TEST(GlaiveHitMessage, ARecordWithoutHitLocationCarriesTheDefaultPositionAndExportsFourFields)
{
    GameDamage damage;
    damage.amount = 12.5f;
    damage.SetDamageType(7);
    // With the hit information cleared, the message has to take its position from GameDamage's
    // default hit record. The expected value is read from that same record instead of being
    // written out, so the test holds if the default changes.
    damage.ClearHitInfo();
    const MsgNotifyGlaiveHit message(damage);
    const Vec4 expected = GameDamage::DefaultHitRecord().GetHitPosition();
    EXPECT_EQ(message.Get().hitPos.x, expected.x);
    EXPECT_EQ(message.Get().hitPos.y, expected.y);
    EXPECT_EQ(message.Get().hitPos.z, expected.z);
    EXPECT_EQ(message.Get().damageAmount, 12.5f);
    EXPECT_EQ(message.Get().damageType, 7u);

    // The counterpart with a real hit: y is 2 because the position given was (1, 2, 3), which
    // shows that the fallback is used just for a damage without hit information.
    GameDamage placed;
    placed.SetHitInfo(Vec4(1, 2, 3, 1), Vec4(0, 0, 1, 0), 0, Vec4(0, 1, 0, 0));
    EXPECT_EQ(MsgNotifyGlaiveHit(placed).Get().hitPos.y, 2.0f);

    lua_State* L = luaL_newstate();
    // On a fresh state this table is the first value on the stack, which is why PushToLua and
    // lua_next below both address it as index 1.
    lua_newtable(L);
    message.PushToLua(L, 1);
    std::map<std::string, int> fields;
    // A nil key asks lua_next for the first pair. Each round leaves the key at -2 and the value at
    // -1, and popping one value keeps the key that the next call continues from. Calling
    // lua_tostring on the key is allowed here because the field names are strings; a number key
    // would be converted in place and confuse the traversal.
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        fields[lua_tostring(L, -2)] = lua_type(L, -1);
        lua_pop(L, 1);
    }
    // Four entries in total and each of the four names present together mean that nothing else is
    // exported. The size is checked before fields["damageAmount"] below, because operator[] on a
    // std::map adds a missing name and would change the count.
    EXPECT_EQ(fields.size(), 4u);
    for (const char* name : {"damageAmount", "damageType", "hitPos", "hitDirection"})
        EXPECT_EQ(fields.count(name), 1u) << name;
    EXPECT_EQ(fields["damageAmount"], LUA_TNUMBER);
    // The clone comes back as a GameMessage pointer that the test owns and deletes. Its payload is
    // checked after the cast, so a clone that kept the type but dropped the contents would fail.
    GameMessage* copy = message.Clone();
    EXPECT_EQ(static_cast<MsgNotifyGlaiveHit*>(copy)->Get().damageAmount, 12.5f);
    delete copy;
    lua_close(L);
}

// A projectile flies from (0, 0, -10) along +z, the AI stands 3 to its side:
// its brain stays off until it comes within the dodge radius of the path
// (then it dodges once), or for the dodge's 5 s at most.
TEST_F(AIAbilityStartsTest, AProjectileDodgeHoldsTheBrainUntilTheAIComesNearThePath)
{
    // At x = 3 the soldier is 3 away from the path, which runs along the z axis.
    const RenID soldier = Make("soldier", Vec4(3, 0, 0, 1), kCharacter | kAI);
    aiManager->InitAIComp(soldier);
    AIComp* ai = AI(soldier);
    AbilityData data;
    // The start reads the projectile from the data: where it is, which way it flies, and in
    // values[0] a radius. The radius of 1.5 lies between the two distances used here, 3 aside
    // (still held) and 1 aside (released).
    data.position = Vec4(0, 0, -10, 1);
    data.direction = Vec4(0, 0, 1, 0);
    data.values[0] = 1.5f;
    EXPECT_TRUE(Run(soldier, ABILITYFUNC_PROJECTILE_DODGE, &data));
    // Both flags are expected, so the brain and the move set are stopped together, and both must
    // be given back when the slot ends.
    EXPECT_EQ(ai->brainDisabled, kAIBrainOff | kAIMoveSetOff);
    // After 0.3 s the slot is still live and no dodge has been signalled, since the soldier has
    // not moved from its 3 aside.
    Step(0.1f, 3);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 1);
    EXPECT_FALSE(InSignalOf(soldier, kIn_DodgeProjectile));
    // Only the sideways distance counts for the release: (1, 0, 2) is 1 from the z axis, inside
    // 1.5, however far along the path it lies.
    RenRecordSetPosition(RenGetRecord(soldier), Vec4(1, 0, 2, 1));
    // Update is called on its own instead of through Step, so the release comes from the new
    // position and not from the dodge's time running out.
    AbilityManager::Get()->Update();
    EXPECT_TRUE(InSignalOf(soldier, kIn_DodgeProjectile));
    EXPECT_EQ(ai->brainDisabled, 0);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);

    // Back outside the radius for the second run, so that this time nothing but the time limit can
    // end the slot.
    RenRecordSetPosition(RenGetRecord(soldier), Vec4(3, 0, 0, 1));
    EXPECT_TRUE(Run(soldier, ABILITYFUNC_PROJECTILE_DODGE, &data));
    // Nine steps of 0.5 s make 4.5 s, still short of the limit; the two steps further down bring
    // it to 5.5 s, past it.
    Step(0.5f, 9);
    EXPECT_EQ(ai->brainDisabled, kAIBrainOff | kAIMoveSetOff);
    Step(0.5f, 2);
    EXPECT_EQ(ai->brainDisabled, 0) << "released after 5 s";
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);

    // This character stands right on the path but has no AI component. The start still answers
    // true, yet it takes no slot because there is no brain to hold.
    const RenID bare = Make("bare", Vec4(0, 0, 0, 1), kCharacter);
    EXPECT_TRUE(Run(bare, ABILITYFUNC_PROJECTILE_DODGE, &data)) << "true also without an AI";
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
}

} // namespace

namespace {

// Without a navigation graph a circle of 4 or less finds no node on any of
// its 8 tries; a wider one keeps its points (no path moves them) and takes
// the first try, facing the target from the circle's radius.
TEST_F(AIAbilityStartsTest, TeleportTriesEightPointsAndTakesOneOnlyWhereItMayStand)
{
    // The caster starts at (10, 10) in x and z, about 14.1 from the target, so neither circle
    // passes through its place and a move can't be mistaken for staying put.
    const RenID caster = Make("caster", Vec4(10, 0, 10, 1), kCharacter);
    const RenID target = Make("target", Vec4(0, 0, 0, 1), kCharacter);
    AbilityData data;
    data.target = target;
    SetFloat(plain, kTeleportDistanceAttrib, 3.0f);
    EXPECT_FALSE(Run(caster, ABILITYFUNC_TELEPORT, &data)) << "no node near any of the 8 points";
    // A refused teleport must leave the caster where it was, so its position is checked as well as
    // the answer.
    EXPECT_EQ(RenGetPosition(caster)->x, 10.0f);
    SetFloat(plain, kTeleportDistanceAttrib, 6.0f);
    // An assertion, because the position and facing read below mean nothing if the teleport was
    // refused.
    ASSERT_TRUE(Run(caster, ABILITYFUNC_TELEPORT, &data));
    const Vec4 at = *RenGetPosition(caster);
    // The target is at the origin, so the caster's own x and z give its distance from the target,
    // which must equal the 6 set as the teleport distance.
    EXPECT_NEAR(std::sqrt(at.x * at.x + at.z * at.z), 6.0f, 1e-3f);
    const float* forward = RenGetMatrix(caster)->matrix.m[2];
    // Row 2 of the matrix is the forward axis, and (-at.x, -at.z) leads from the caster to the
    // target with length 6. Their dot product reaches 6 just when the unit forward vector points
    // straight along it: from (6, 0, 0), facing (-1, 0, 0) gives 6, while a quarter turn away
    // gives 0.
    EXPECT_NEAR(forward[0] * -at.x + forward[2] * -at.z, 6.0f, 1e-2f) << "it faces the target";
    // Without a target there is no centre for the circle, so the start fails even with the
    // distance that worked above.
    data.target = 0;
    EXPECT_FALSE(Run(caster, ABILITYFUNC_TELEPORT, &data));
}

TEST_F(AIAbilityStartsTest, ASummonMakesAnAISpawnerFromACopyOfItsSpawnDefinition)
{
    SpawnerManager spawners;
    SpawnerManager* const saved = gpSpawnerManager;
    // The summon reaches its spawner manager through the global pointer, so a local one takes its
    // place for this test, and the old pointer goes back on the last line.
    gpSpawnerManager = &spawners;
    const RenID caster = Make("caster", Vec4(0, 0, 0, 1), kCharacter);
    const RenID target = Make("target", Vec4(0, 0, 8, 1), kCharacter);
    AbilityData data;
    data.target = target;
    // Nothing has set the spawn definition yet. The refusal must also leave no spawner component
    // on the caster, or the later lookup could find that one.
    EXPECT_FALSE(Run(caster, ABILITYFUNC_SUMMON, &data)) << "no spawn definition";
    EXPECT_EQ(spawners.FindComp(caster), nullptr);

    const Def::DefTypeHandle spawnType = Def::DefTypeFromName("DT_SPAWN");
    auto* spawn = static_cast<SpawnDef*>(Def::DefinitionNewBlock(spawnType, false));
    ASSERT_NE(spawn, nullptr);
    // Two waves serve as a marker that can be recognised again in the spawner's own definition
    // further down.
    spawn->mAISpawnDef.mnWaves = 2;
    Def::AttribMapSetValue(plain->mAbilityAttribs, spawnType, kSummonSpawnDefAttrib, Def::DefPtrValue(spawn), true);
    // The block is given up as soon as it has been set as an attribute. From here on the
    // definition is read back from the attribute map, and this pointer must not be used again.
    Def::DefinitionFreeBlock(spawn, spawnType, false);
    SetBool(plain, kSummonAtTargetAttrib, true);
    ASSERT_TRUE(Run(caster, ABILITYFUNC_SUMMON, &data));
    // FindComp hands back the base type. The cast relies on the summon having made an AI spawner,
    // which the check of kind confirms.
    auto* made = static_cast<AISpawnerComp*>(spawners.FindComp(caster));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, kSpawnerAI);
    // A different pointer with the same wave count of 2 means that the contents were copied, so
    // the spawner does not work on the definition stored in the ability.
    EXPECT_NE(made->spawnCopy, Def::AttribMapGetDef(plain->mAbilityAttribs, spawnType, kSummonSpawnDefAttrib))
        << "its own copy";
    EXPECT_EQ(made->Definition()->mAISpawnDef.mnWaves, 2);
    EXPECT_FALSE(made->HasSpawnPosition()) << "no node to snap to: the spawner's own place";
    EXPECT_TRUE(made->enabled);
    // The components go before the old manager is put back and before the local one leaves scope.
    spawners.DestroyAllComps();
    gpSpawnerManager = saved;
}

TEST_F(AIAbilityStartsTest, ADazeIsAvoidedByTheTargetsPercentage)
{
    const RenID caster = Make("caster", Vec4(0, 0, 0, 1), kCharacter);
    const RenID victim = Make("victim", Vec4(0, 0, 3, 1), kCharacter);
    // Equal ends pin the range to a single value.
    SetFloat(plain, kAbilityRangeMinAttrib, 2.0f);
    SetFloat(plain, kAbilityRangeMaxAttrib, 2.0f);
    AbilityData data;
    data.target = victim;
    // The setter takes the raw 32 bits next to a type tag, so the float is passed by its bit
    // pattern. Passing 100 as an integer would be read back as a tiny float close to 0. The ends
    // 100 and 0 are used because they leave nothing to chance: the first is avoided every time,
    // the second not at all.
    RenAttribSetValue(victim, NameCrc("ai_daze_avoid_percentage"), Def::DT_FLOAT, std::bit_cast<uint32_t>(100.0f));
    EXPECT_FALSE(Run(caster, ABILITYFUNC_VUROR_POWER_DAZE, &data));
    // An avoided daze must not leave a slot behind as well as answering false.
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
    RenAttribSetValue(victim, NameCrc("ai_daze_avoid_percentage"), Def::DT_FLOAT, std::bit_cast<uint32_t>(0.0f));
    EXPECT_TRUE(Run(caster, ABILITYFUNC_VUROR_POWER_DAZE, &data));
}

// A lock the target refuses leaves a blocking caster blocking a medium melee
// hit, and a caster that does not block as it was; a target without a
// character answers false.
TEST_F(AIAbilityStartsTest, ARefusedVazidLockTurnsABlockingCastersBlockIntoAMediumBlock)
{
    const RenID caster = Make("caster", Vec4(0, 0, 0, 1), kCharacter);
    const RenID victim = Make("victim", Vec4(0, 0, 3, 1), kCharacter);
    const RenID prop = Make("prop", Vec4(1, 0, 1, 1), kPlain);
    Def::AttribMapSetString(plain->mAbilityAttribs, kVurorLockKindAttrib, "Push");
    AbilityData data;
    // The prop has no character component, so the lock start answers false before any block is
    // considered.
    data.target = prop;
    EXPECT_FALSE(Run(caster, ABILITYFUNC_VUROR_LOCK_START, &data));
    data.target = victim;
    // The pass without blocking comes first. Nothing here clears the two block signals between
    // passes, so running the blocking pass first could leave them raised for the other.
    for (const bool blocking : {false, true}) {
        SetIn(caster, kIn_Blocking, blocking);
        // The answer is true in both passes even though no lock forms, so the refusal shows in the
        // signals and in the victim's opponent staying 0, not in the return value.
        EXPECT_TRUE(Run(caster, ABILITYFUNC_VUROR_LOCK_START, &data));
        EXPECT_EQ(InSignalOf(caster, kIn_MeleeBlock), blocking);
        EXPECT_EQ(InSignalOf(caster, kIn_BlockType_Medium), blocking);
        EXPECT_FALSE(InSignalOf(victim, kIn_MeleeBlock));
        EXPECT_EQ(CharacterOf(victim)->vurorLock.opponent, 0u);
    }
}

// The deflection runs its linked ability at the attacker countered last (a
// daze, which starts a slot only at a live target) and forgets the attacker.
// The player's current ability is the one given, or the one its definition
// names in its place; a group entry is kept as the pair it is.
TEST_F(AIAbilityStartsTest, ThePlayersCurrentAbilityIsTheOneItsDefinitionNamesInItsPlace)
{
    const RenID player = Make("player", VintraMath::Vec4(0, 0, 0, 1), kCharacter | kPlayer);
    PlayerDravn* dravn = GetPlayerDravn(player);
    ASSERT_NE(dravn, nullptr);
    EXPECT_TRUE(dravn->GetCurrentAbility().IsEmpty());
    // The attribute is an integer, so the link is stored as the asset key of "other" cast to int.
    SetInt(Def("plain"), 0x8FEB0980, int(AbilityKey("other").assetKey));   // its linked ability A
    // Only the first row stores something other than what it is given, because "plain" alone has a
    // link set here. The others must come back unchanged, including a key that no definition
    // answers to: it is kept as it is and not replaced by the empty reference.
    const struct {
        const char* what;
        AbilityAssetKey given, stored;
    } rows[] = {{"names another", AbilityKey("plain"), AbilityKey("other")},
                {"names none", AbilityKey("drain"), AbilityKey("drain")},
                {"a group entry", GroupKey(1), GroupKey(1)},
                {"the empty reference", AbilityAssetKey(), AbilityAssetKey()},
                {"missing", AbilityAssetKey{0x1234567u, -1}, AbilityAssetKey{0x1234567u, -1}}};
    for (const auto& row : rows) {
        // The same player is used for all rows, so each call must fully replace what the row above
        // stored. The empty reference, for example, has to clear the group entry before it.
        dravn->SetCurrentAbility(row.given);
        EXPECT_EQ(dravn->GetCurrentAbility(), row.stored) << row.what;
    }
}

TEST_F(AIAbilityStartsTest, ABlockCounterDeflectsItsLinkedAbilityOntoTheAttackerItCountered)
{
    const RenID blocker = Make("blocker", Vec4(0, 0, 0, 1), kCharacter);
    const RenID attacker = Make("attacker", Vec4(0, 0, 2, 1), kCharacter);
    const RenID prop = Make("prop", Vec4(1, 0, 1, 1), kPlain);
    Ability* daze = Def("other");
    daze->mExecution.funcAbility = ABILITYFUNC_VUROR_POWER_DAZE;
    SetFloat(daze, kAbilityRangeMinAttrib, 2.0f);
    SetFloat(daze, kAbilityRangeMaxAttrib, 2.0f);
    SetInt(plain, 0x8FEB0980, int(AbilityKey("other").assetKey));   // linked ability A
    // Checked first because a link that did not take would make the deflection below fail for a
    // reason unrelated to the counter.
    ASSERT_EQ(AbilityDefGetLinkedAbilityA(plain).assetKey, AbilityKey("other").assetKey);
    // A user without a character has no record of a countered attacker, so the start answers
    // false.
    EXPECT_FALSE(Run(prop, ABILITYFUNC_BLOCK_COUNTER_DEFLECT));
    // The countered attacker is set by hand here in place of a real block counter.
    CharacterOf(blocker)->counteredRen = attacker;
    AbilityData data;
    // The start writes the attacker into the caller's data as target, then runs the linked daze
    // with it. Passing data explicitly is what lets the test read that target back.
    EXPECT_TRUE(Run(blocker, ABILITYFUNC_BLOCK_COUNTER_DEFLECT, &data));
    EXPECT_EQ(data.target, attacker);
    EXPECT_EQ(CharacterOf(blocker)->counteredRen, 0u);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 1);
    AbilityData none;
    // The first run cleared counteredRen, so this one has nobody to aim at. It still answers true,
    // its target stays 0, and the one live slot is the daze left from the first run.
    EXPECT_TRUE(Run(blocker, ABILITYFUNC_BLOCK_COUNTER_DEFLECT, &none));
    EXPECT_EQ(none.target, 0u);
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 1) << "nobody countered: the daze finds no target";
}

// The slam throws each character within its radius upwards from the pelvis
// with a strength drawn from its range, and neither the caster standing
// inside its own radius, a character beyond it nor a prop that is no character.
TEST_F(AIAbilityStartsTest, AGroundSlamThrowsTheCharactersAroundItUpwardsButNotItsCaster)
{
    // Distances against the radius of 5: the caster at 0, near at 2 and the prop at about 1.4 lie
    // inside, far at 9 lies outside. Only near is both inside and allowed to be thrown.
    const RenID caster = Make("caster", Vec4(0, 0, 0, 1), kCharacter | kSocial);
    const RenID near = Make("near", Vec4(0, 0, 2, 1), kCharacter | kSocial);
    const RenID far = Make("far", Vec4(0, 0, 9, 1), kCharacter | kSocial);
    const RenID prop = Make("prop", Vec4(1, 0, 1, 1), kPlain | kSocial);
    gpPhysicsManager->GetOrCreatePhysicsComp(prop)->flags |= 0x2000;   // a reaction would throw it
    int physicalCharacter = 0;   // stands for the physical character: only its presence is asked
    // The prop is left out, so it has no animation component from here and stands for a Ren that
    // is no character.
    for (const RenID ren : {caster, near, far}) {
        gpAnimationManager->CreateAnimationComp(ren, 0);
        gpAnimationManager->GetAnimationComp(ren)->behaviorCharacter = reinterpret_cast<BehaviorCharacter*>(&physicalCharacter);
    }
    RegisterGripAbilityAttribSchema();   // the strength range
    SetFloat(plain, kGroundSlamRadiusAttrib, 5.0f);
    // Equal ends make the strength drawn exactly 3, so the result can be compared with 3.0 and not
    // just with a range.
    SetFloat(plain, kGroundSlamMinAttrib, 3.0f);
    SetFloat(plain, kGroundSlamMaxAttrib, 3.0f);
    SetFloat(plain, kGroundSlamValueAttrib, 1.5f);
    EXPECT_TRUE(Run(caster, ABILITYFUNC_GROUND_SLAM));
    const CharacterComp* thrown = CharacterOf(near);
    EXPECT_EQ(thrown->bodyVuror[0], 3.0f);
    EXPECT_EQ(thrown->bodyVurorBone, NameCrc("Pelvis"));
    // The direction is straight up, (0, 1, 0), although near stands 2 along z from the caster; the
    // offset between them does not tilt the throw.
    EXPECT_EQ(thrown->vurorApplyDirection.x, 0.0f);
    EXPECT_EQ(thrown->vurorApplyDirection.y, 1.0f);
    EXPECT_EQ(thrown->vurorApplyDirection.z, 0.0f);
    EXPECT_EQ(CharacterOf(caster)->bodyVuror[0], 0.0f) << "not its caster";
    EXPECT_EQ(CharacterOf(far)->bodyVuror[0], 0.0f) << "beyond the radius";
    EXPECT_FALSE(InSignalOf(prop, kIn_OutOfControl)) << "no character";
    // The placeholder is an int on this function's stack, not a BehaviorCharacter, so the pointers
    // are cleared before it goes out of scope and before the world is torn down.
    for (const RenID ren : {caster, near, far})
        gpAnimationManager->GetAnimationComp(ren)->behaviorCharacter = nullptr;
}

// The range's minimum must lie between 0 and the maximum; a target that
// already runs the damage has its slot's end moved instead of a second slot.
TEST_F(AIAbilityStartsTest, DamageOverTimeMovesTheEndOfARunningSlotAndRefusesABadRange)
{
    const RenID caster = Make("caster", Vec4(0, 0, 0, 1), kCharacter);
    const RenID victim = Make("victim", Vec4(0, 0, 2, 1), kCharacter);
    SetFloat(plain, kAbilityBaseDamageAttrib, 5.0f);
    SetFloat(plain, kAbilityFalloffNearAttrib, 100.0f);
    AbilityData data;
    data.target = victim;
    // The refused rows are a minimum below 0, a minimum above the maximum, and a range in the
    // right order that lies wholly below 0. Equal ends of 4 are accepted. The accepted row has to
    // stay last, since the code after the loop uses its range and the slot it started.
    struct Case {
        float lo, hi;
        bool accepted;
    } cases[] = {{-1.0f, 4.0f, false}, {5.0f, 4.0f, false}, {-3.0f, -2.0f, false}, {4.0f, 4.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        SetFloat(plain, kAbilityRangeMinAttrib, c.lo);
        SetFloat(plain, kAbilityRangeMaxAttrib, c.hi);
        EXPECT_EQ(Run(caster, ABILITYFUNC_DO_DAMAGE_OVER_TIME, &data), c.accepted);
    }
    AbilityManager& abilities = *AbilityManager::Get();
    AbilityTimer* first = abilities.FindTimer(victim, AbilityKey("plain"), true);
    ASSERT_NE(first, nullptr);
    // One live slot after four attempts shows that the three refused ranges started none.
    EXPECT_EQ(abilities.LiveCount(), 1);
    // Moving the clock between the two runs is what makes the new end differ from the old one. A
    // slot started at t ends at t + 4, and run again at t + 1 it ends at t + 5, which is 1.0
    // later.
    Advance(1.0f);
    const float before = first->endTime;
    EXPECT_TRUE(Run(caster, ABILITYFUNC_DO_DAMAGE_OVER_TIME, &data));
    EXPECT_EQ(abilities.LiveCount(), 1);
    // Read through the same pointer as before, so it is the original slot whose end moved.
    EXPECT_NEAR(first->endTime, before + 1.0f, 1e-4f);
}

TEST_F(AIAbilityStartsTest, ManaDrainAnswersFalseAndStopsAtAFailedEffect)
{
    const RenID caster = Make("caster", Vec4(0, 0, 0, 1), kCharacter);
    const RenID victim = Make("victim", Vec4(0, 0, 2, 1), kCharacter);
    SetFloat(plain, kDrainRateAttrib, 10.0f);
    AbilityData data;
    data.target = victim;
    // An effect of 0 means that none is asked for, while the second value is the id of a name for
    // which no effect exists. The start answers false for both, so the victim's energy is what
    // tells the two apart.
    for (const int effect : {0, int(NameCrc("no such effect"))}) {
        SCOPED_TRACE(effect);
        SetInt(plain, kDrainEffectAttrib, effect);
        // Refilled in each pass, so what the first pass drained can't be taken for a drain in the
        // second.
        SetEnergy(victim, 50.0f);
        Advance(0.1f);
        EXPECT_FALSE(Run(caster, ABILITYFUNC_DRAIN_MANA, &data));
        if (effect == 0)
            EXPECT_LT(Energy(victim), 50.0f);
        else
            EXPECT_EQ(Energy(victim), 50.0f) << "the effect failed: nothing drained";
    }
}

} // namespace

namespace {

// A burst of 0.5 s with four shots a second, then a pause of 0.3 s under
// In_CoolDown, then the ability ends. The brain's next think waits for each;
// the burst's end ends the weapon's beam.
TEST_F(AIAbilityStartsTest, ContinuousRecoilAlternatesABurstAndAPauseThenEnds)
{
    RangedWeaponManager guns;
    RangedWeaponManager* const saved = gpRangedWeaponManager;
    // The weapon is looked up through the global manager, so a local one stands in for the test
    // and the old pointer goes back at the end.
    gpRangedWeaponManager = &guns;
    const RenID soldier = Make("soldier", Vec4(0, 0, 0, 1), kCharacter | kAI);
    aiManager->InitAIComp(soldier);
    gpGameManager->FindGameComp(soldier)->SetMaxHealth(10.0f);
    gpGameManager->FindGameComp(soldier)->SetHealth(10.0f);
    const RenID target = Make("target", Vec4(0, 0, 8, 1), kCharacter);
    const RenID gun = Make("gun", Vec4(0, 1, 0, 1), kPlain);
    RangedWeaponComp* weapon = guns.CreateRangedWeaponComp(gun);
    ASSERT_NE(weapon, nullptr);
    weapon->SetOwnerRen(soldier);
    AIComp* ai = AI(soldier);
    ASSERT_TRUE(ai->weapons.AddEntry({gun, NameCrc("gun"), true, true}));
    // Index 0 is the entry just added. The weapon must be in the inventory and equipped before the
    // ability can fire it.
    ASSERT_TRUE(ai->weapons.EquipWeapon(0));
    // Both ranges have equal ends, so the burst lasts exactly 0.5 s and the pause 0.3 s, and the
    // steps below can be counted against them.
    SetFloat(plain, kRecoilBurstMinAttrib, 0.5f);
    SetFloat(plain, kRecoilBurstMaxAttrib, 0.5f);
    SetFloat(plain, kRecoilPauseMinAttrib, 0.3f);
    SetFloat(plain, kRecoilPauseMaxAttrib, 0.3f);
    SetFloat(plain, kRecoilShotRateAttrib, 4.0f);
    // The move set reports that it is firing from the start, because losing this signal ends the
    // ability, as the last part of the test shows.
    SetOut(soldier, kOut_FiringRangedWeapon, true);
    AbilityData data;
    data.target = target;
    data.secondaryTarget = target;
    data.rank = 0;
    // A timer of zero length is due at once, so any later end time seen below must have been set
    // by the ability.
    ai->brain->thinkTimer.Start(0.0f, gEngineGameTime);
    ASSERT_TRUE(Run(soldier, ABILITYFUNC_CONTINUOUS_RECOIL_RANGED_WEAPON, &data));
    AbilityManager& abilities = *AbilityManager::Get();
    AbilityTimer* slot = abilities.FindTimer(soldier, AbilityKey("plain"), true);
    ASSERT_NE(slot, nullptr);
    Step(0.1f);
    EXPECT_EQ(slot->data.phase, 1) << "bursting";
    EXPECT_GE(ai->brain->thinkTimer.endTime, slot->data.timerA.endTime) << "the brain waits for the burst";
    // Set by hand so that there is a beam for the end of the burst to clear; otherwise the check
    // for 0 further down would prove nothing.
    weapon->projectile = target;   // a beam in flight
    bool cooled = false;
    float pauseEnd = 0.0f;
    // Together with the step already taken, six more make 0.7 s, enough for the 0.5 s burst. The
    // loop stops at the first step with In_CoolDown raised, so the checks after it see the moment
    // of the change, and pauseEnd holds the end of the pause that has just begun.
    for (int i = 0; i < 6 && !cooled; ++i) {
        Step(0.1f);
        cooled = InSignalOf(soldier, kIn_CoolDown);
        pauseEnd = slot->data.timerB.endTime;
    }
    ASSERT_TRUE(cooled) << "the burst gave way to the pause";
    EXPECT_EQ(slot->data.phase, kContinuousRecoilPause);
    EXPECT_EQ(weapon->projectile, 0u) << "the beam ended with the burst";
    EXPECT_GE(ai->brain->thinkTimer.endTime, pauseEnd);
    // Four steps make 0.4 s, longer than the 0.3 s pause. Both the signal and the slot must be
    // gone, so no second burst follows.
    Step(0.1f, 4);
    EXPECT_FALSE(InSignalOf(soldier, kIn_CoolDown));
    EXPECT_EQ(abilities.LiveCount(), 0) << "the pause ends the ability";

    // A firing move set that stops firing ends it at once.
    ASSERT_TRUE(Run(soldier, ABILITYFUNC_CONTINUOUS_RECOIL_RANGED_WEAPON, &data));
    Step(0.1f);
    // This comes 0.1 s into a burst of 0.5 s, so the slot can't have run out by itself when the
    // next step finds it gone.
    SetOut(soldier, kOut_FiringRangedWeapon, false);
    Step(0.1f);
    EXPECT_EQ(abilities.LiveCount(), 0);
    // The inventory lets go of the gun before the weapon components are destroyed and the old
    // manager is put back.
    ai->weapons.Reset();
    guns.DestroyAll();
    gpRangedWeaponManager = saved;
}

} // namespace

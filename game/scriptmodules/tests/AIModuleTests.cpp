// Scripts calling the module "ai": behaviour data, enemy queries, the boss
// brain's queue, orders and abilities through a recording brain handler,
// tether and range settings.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/ai/AIBehaviorDataPool.h"
#include "game/ai/AIScript.h"
#include "game/components/SiteManager.h"

#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/tests/DefTestTypes.h"

#include <cstddef>

#include <set>
#include <utility>
#include <string>
#include <vector>

using namespace GameScriptTest;
using namespace Morvek;

namespace {

// Records what the scripts ask of the brains and answers as told.
class RecordingBrains : public AIScriptHandler {
public:
    // Builds one log line in a fixed word order: the AI's id, x cut to a whole number, the flags
    // that are set, then the reason. x = 4.9 would read as 4, so tests should use whole
    // coordinates.
    bool MakeMoveTo(RenID ai, const VintraMath::Vec4& p, bool firing, bool until, bool walking, const char* reason) override
    {
        return Note("move " + std::to_string(ai) + " " + std::to_string(int(p.x)) + (firing ? " firing" : "") +
                    (until ? " until" : "") + (walking ? " walking" : "") + " " + reason);
    }
    bool MakeJumpTo(RenID, const VintraMath::Vec4&) override { return Note("jump"); }
    // The breakout distance is logged as a whole number, and the reason is dropped. A script that
    // gives no distance shows up as "hold 3".
    bool HoldPosition(RenID, float breakout, const char*) override { return Note("hold " + std::to_string(int(breakout))); }
    bool HoldAndAttack(RenID, RenID, float, const char*) override { return Note("hold and attack"); }
    bool UseCover(RenID, RenID, float, bool ambush, const char*) override { return Note(ambush ? "ambush" : "cover"); }
    bool FaceTarget(RenID, RenID, const char*) override { return Note("face target"); }
    bool FaceDirection(RenID, const VintraMath::Vec4&, const char*) override { return Note("face direction"); }
    bool AttackTarget(RenID, RenID, const char*) override { return Note("attack"); }
    bool Idle(RenID, const char*) override { return Note("idle"); }
    bool TargetPractice(RenID, const AbilityAssetKey&, uint32_t weaponName, const char*) override
    {
        return Note("practice " + std::to_string(weaponName));
    }
    bool RestoreAI(RenID) override { return Note("restore"); }
    void MakeAware(RenID, RenID) override { Note("aware"); }
    void SwitchBrain(RenID, int kind) override { Note("brain " + std::to_string(kind)); }
    void RestoreOriginalBrain(RenID) override { Note("original brain"); }
    void Escort(RenID, RenID, const AIEscortParams& p) override
    {
        // Both distances arrive already squared, so a follow distance of 3 is logged as 9.
        Note("escort " + std::to_string(int(p.followDistanceSq)) + " " + std::to_string(int(p.engageDistanceSq)));
    }
    void Agitate(RenID, RenID, const VintraMath::Vec4&) override { Note("agitate"); }
    void Interrupt(RenID) override { Note("interrupt"); }
    bool IsBrainReady(RenID, int priority) override { return Note("ready " + std::to_string(priority)); }
    // Answers without a log entry, so this question leaves no trace in a log that a test compares
    // as a whole.
    bool IsPlayingUninterruptibleAnimation(RenID) override { return false; }
    bool IsImpaired(RenID) override { return false; }
    bool CanExecuteAbility(RenID, RenID, const AbilityAssetKey&, uint32_t) override { return Note("can execute"); }
    bool ApplySimplePick(RenID, const AbilityAssetKey&, uint32_t) override { return Note("pick"); }
    bool IsAbilityPossible(RenID, const AbilityAssetKey&) override { return Note("possible"); }
    RenID FindObjectToThrow(RenID) override { return 0; }
    bool QueueAbility(RenID, AIQueueOp op, const AIAbilityRequest& r) override
    {
        // The words "with data" appear when the request carries a record pointer. A handle can
        // thus be told apart from its data: handle -1 gives "handle -1 priority 30000" with
        // nothing between.
        return Note("queue " + std::to_string(int(op)) + " id " + std::to_string(r.requestId) + " handle " +
                    std::to_string(r.dataHandle) + (r.data ? " with data" : "") + " priority " +
                    std::to_string(r.priority));
    }
    // A fixed answer that differs from the -2 a script gets for an AI that is not a boss, so a 7
    // shows that the call came through to this handler.
    int EvaluateProbabilityQueue(RenID) override { return 7; }
    void SetQueueName(RenID, const char* name) override { Note(std::string("name ") + name); }
    void SetLastAbilityScaleFactor(RenID, float) override { Note("scale"); }
    void SetAbilityTimeLimit(RenID, float end, float start, float third) override
    {
        // Logs the length of the limit, not its two absolute times, so the expected text does not
        // depend on the game clock. A limit from 10 to 13 reads as 3.
        Note("limit " + std::to_string(int(end - start)) + " " + std::to_string(int(third)));
    }
    bool StartScriptedAnimation(RenID, uint32_t, uint32_t, bool, const char*) override { return Note("animation"); }
    void SetDriverAnimation(RenID, bool on) override { Note(on ? "driver on" : "driver off"); }
    void LockTarget(RenID, RenID target) override { Note(target ? "lock" : "unlock"); }
    bool IsBlockableAttackIncoming(RenID) override { return false; }
    void BreakGrip(RenID) override { Note("break grip"); }
    void FlushDead(RenID) override { Note("flush"); }
    void SetInvincible(RenID, bool on, uint32_t) override { Note(on ? "invincible" : "vincible"); }
    void ChangeLocomotionContext(RenID, uint32_t) override { Note("context"); }

    // The overrides that return Note's result hand the script the value of answer; the void ones
    // log and drop it. Answer starts as true, so orders succeed unless a test changes it.
    bool Note(const std::string& what)
    {
        log.push_back(what);
        return answer;
    }
    std::vector<std::string> log;
    bool answer = true;
};

// Gives each test an empty behaviour data pool and a fresh recorder installed as the script
// handler. Both the pool and the handler are global, so they are set again before each test and
// cleaned up after it.
class AIModuleTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Tests here count on slot numbers starting at 0, so records left by an earlier test must
        // go first.
        GetAIBehaviorDataPool().Clear();
        SetAIScriptHandler(&brains);
        StartHost();
    }
    void TearDown() override
    {
        // The installed handler is a member of this fixture, so the global pointer is cleared
        // before the fixture and its recorder are destroyed.
        SetAIScriptHandler(nullptr);
        GetAIBehaviorDataPool().Clear();
        Fixture::TearDown();
    }
    // Makes an entity with a boss brain and a script global of the same name. The schema is
    // registered and the boss type set before the AI component is made, so a brain chosen at
    // creation finds the type.
    RenID MakeBoss(const char* name)
    {
        RegisterAIAttribSchema();
        Ren* ren = RenCreate(name, 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        RenAttribSetInt(ren->renID, kAIBossTypeAttrib, kAIBossTypeValue);
        gpAIManager->GetOrCreateAIComp(ren->renID);
        Global(name, ren->renID);
        return ren->renID;
    }
    RecordingBrains brains;
};

TEST_F(AIModuleTest, BehaviourDataFillsTenSlotsWithTheScriptsParameters)
{
    ASSERT_TRUE(Run("fast = ai.CreateBehaviorMovePositionData(true, Vector(1, 2, 3), 1.5) "
                    "slow = ai.CreateBehaviorMovePositionData(false, Vector(1, 2, 3), 0.5)"));
    AIBehaviorDataPool& pool = GetAIBehaviorDataPool();
    const AIBehaviorData* fast = pool.Get(std::stoi(Eval("fast")));
    const AIBehaviorData* slow = pool.Get(std::stoi(Eval("slow")));
    // Stops the test here if either handle names no record, since the checks below read through
    // both pointers.
    ASSERT_TRUE(fast && slow);
    EXPECT_EQ(fast->kind, kBehaviorDataMovePosition);
    // The scripts pass 1.5 and 0.5 as the last argument. The expected 1 and 0.5 are what an upper
    // limit of 1 gives: the larger value is cut, the smaller one kept.
    EXPECT_FLOAT_EQ(fast->values[0], 1.0f);
    EXPECT_FLOAT_EQ(slow->values[0], 0.5f);
    // The script's first argument comes back as autoRelease. With false the handle stays valid
    // until it is released by hand, which the steps below rely on.
    EXPECT_FALSE(slow->autoRelease);
    EXPECT_FLOAT_EQ(fast->points[0].y, 2.0f);

    // Releasing nothing, or the unknown handle 42, must free no slot. Slots 0 and 1 therefore stay
    // taken, the eight new records fill 2 to 9, and the eleventh request finds no room and gets
    // -1.
    ASSERT_TRUE(Run("ai.ReleaseBehaviorData() ai.ReleaseBehaviorData(42) "
                    "handles = {} for i = 1, 8 do handles[i] = ai.CreateBehaviorMoveToSiteData() end "
                    "eleventh = ai.CreateBehaviorMoveToSiteData()"));
    EXPECT_EQ(Eval("handles[8]"), "9");
    EXPECT_EQ(Eval("eleventh"), "-1");
    ASSERT_TRUE(Run("ai.ReleaseBehaviorData(slow) again = ai.CreateBehaviorCombatMovementData()"));
    // The pool was full, so the slot just released is the one place the new record can go.
    EXPECT_EQ(Eval("again == slow"), "true");
    const AIBehaviorData* combat = pool.Get(std::stoi(Eval("again")));
    ASSERT_NE(combat, nullptr);
    // These are the defaults of a call without arguments. The 0.5 alone would prove little, as the
    // old record in this slot held 0.5 there too.
    EXPECT_FLOAT_EQ(combat->values[0], 0.5f);
    EXPECT_FLOAT_EQ(combat->values[1], 8.0f);
}

TEST_F(AIModuleTest, EnemiesInRadiusAreCappedKeptInFrontAndSortedNearestFirst)
{
    // The relation callback captures nothing, so it can't see the local set. It reaches the set
    // through this static pointer instead.
    static std::set<RenID>* enemies = nullptr;
    std::set<RenID> set;
    enemies = &set;
    // Entities in the set answer 4 and all others 2. The friend placed below is nearer than every
    // enemy, so a search that ignored the relation would list it first.
    GetQuorvaneServices().relation = [](RenID, RenID to) { return enemies->count(to) ? 4 : 2; };
    MakeAI("hero");   // facing +z
    // Pairs of x and z. Three have a negative z and lie behind the hero. The other seven have
    // squared distances of 1.25, 5, 16, 18, 36, 50 and 81 from nearest to farthest, all under the
    // 100 of radius 10.
    const float places[][2] = {{0, 6}, {1, 2}, {-1, -2}, {0, 4}, {2, -1}, {0.5f, 1}, {-3, 3}, {0, 9}, {0, -5}, {1, 7}};
    for (size_t i = 0; i < std::size(places); ++i) {
        const std::string name = "enemy" + std::to_string(i);
        set.insert(MakeCharacter(name.c_str(), VintraMath::Vec4(places[i][0], 0, places[i][1], 1), false));
    }
    MakeCharacter("friend", VintraMath::Vec4(0, 0, 0.5f, 1), false);
    // A maximum of 5 is below the seven matches and tests the cap; 20 is above them, so there the
    // exact count can be checked.
    for (const int maximum : {5, 20}) {
        ASSERT_TRUE(Run("found = ai.GetAllEnemiesInRadius(hero, 10, " + std::to_string(maximum) + ", true, true)"));
        const int n = std::stoi(Eval("#found"));
        EXPECT_LE(n, std::min(maximum, 7));   // seven stand in front within 10
        EXPECT_GT(n, 0);
        float last = -1.0f;
        for (int i = 1; i <= n; ++i) {
            lua_getglobal(L(), "found");
            lua_rawgeti(L(), -1, i);
            const RenID ren = RenID(uintptr_t(lua_touserdata(L(), -1)));
            // Drops both the table and the entry pushed above, so the Lua stack does not grow from
            // one pass to the next.
            lua_settop(L(), 0);
            ASSERT_TRUE(set.count(ren)) << i;
            const VintraMath::Vec4* at = RenGetPosition(ren);
            EXPECT_GT(at->z, 0.0f) << "entry " << i << " is behind";
            // The square of the distance is enough to compare order, as a square root would not
            // change it. Equal distances pass the check below.
            const float d = at->x * at->x + at->z * at->z;
            EXPECT_GE(d, last) << "entry " << i << " is out of order";
            last = d;
        }
        if (maximum == 20) {
            EXPECT_EQ(n, 7);
        }
    }
    // The callback reads a set that lives on this test's stack, so it is removed before the set
    // goes away.
    GetQuorvaneServices().relation = nullptr;
    enemies = nullptr;
}

TEST_F(AIModuleTest, TheBossQueueAnswersOnlyABossBrain)
{
    MakeAI("grunt");
    MakeBoss("boss");
    EXPECT_EQ(Eval("ai.EvaluateProbabilityAbilityQueue(grunt)"), "-2");
    EXPECT_EQ(Eval("ai.EvaluateProbabilityAbilityQueue(boss)"), "7");
    // A refused call still frees an auto-release handle.
    ASSERT_TRUE(Run("h = ai.CreateBehaviorPlayAnimData() ok = ai.AppendAbilitySequence(grunt, 'g', 'a', 0, h)"));
    EXPECT_EQ(Eval("ok"), "false");
    // The refused call was given a handle, and its slot must be free again even though no brain
    // took the request.
    EXPECT_EQ(GetAIBehaviorDataPool().FreeCount(), AIBehaviorDataPool::kSlots);
    // Being empty here means the grunt was turned away before the handler was asked. The boss's
    // draw above leaves no entry either.
    EXPECT_TRUE(brains.log.empty());

    // A start time other than 0 shows that the limit is counted from now: a duration of 3 must
    // give an end of 13, logged as 3.
    gEngineGameTime = 10.0f;
    ASSERT_TRUE(Run("h = ai.CreateBehaviorPlayAnimData() ok = ai.RequestAbilityChange(boss, 'g', 'a', 3, h, 40000)"));
    EXPECT_EQ(Eval("ok"), "true");
    // The record was still there when the handler ran ("with data") and is freed after the call,
    // as the next check shows. The priority 40000 is above the range of a signed 16-bit number and
    // must arrive unchanged.
    EXPECT_EQ(brains.log, (std::vector<std::string>{"queue 0 id -1 handle 0 with data priority 40000", "limit 3 -1"}));
    EXPECT_EQ(GetAIBehaviorDataPool().FreeCount(), AIBehaviorDataPool::kSlots);
    brains.log.clear();
    ASSERT_TRUE(Run("ok = ai.AppendSeqToProbAbilityEx(boss, 12, 99, 'g', 'a', 0, -1, true, 30000)"));
    // The id is the first number, 12, and not the 99 after it. With duration 0 this call adds no
    // "limit" line.
    EXPECT_EQ(brains.log, (std::vector<std::string>{"queue 4 id 12 handle -1 priority 30000"}));
    MorvekResetEngineTime();
}

TEST_F(AIModuleTest, ExecuteAbilityWithADataTableNeedsItsAimDirection)
{
    MakeAI("hero");
    MakeAI("other");
    // Without aimDir the script call itself fails rather than returning false. The second call
    // differs from it only by that one field.
    EXPECT_FALSE(Run("ai.ExecuteAbility(hero, 'Plenk/Abilities/zap.ability.xml', {targetID = other})"));
    EXPECT_TRUE(TraceHas("Trying to get an invalid vector from lua."));
    EXPECT_TRUE(Run("ai.ExecuteAbility(hero, 'Plenk/Abilities/zap.ability.xml', {targetID = other, aimDir = Vector(0, 0, 1)})"));
}

TEST_F(AIModuleTest, OrdersGoToTheBrainsAndAFailureIsTraced)
{
    MakeAI("hero");
    MakePlain("rock");
    // The fourth argument is the number 1, and the expected text below has no "until" between
    // "firing" and "walking", so it does not count as that flag.
    EXPECT_EQ(Eval("ai.MakeMoveTo(hero, Vector(4, 0, 0), true, 1, true)"), "true");
    EXPECT_EQ(Eval("ai.HoldPosition(hero)"), "true");
    EXPECT_EQ(Eval("ai.Ambush(hero, rock)"), "true");
    ASSERT_FALSE(brains.log.empty());
    // The entity's id follows "move " and varies, so the line is checked by its start and its tail
    // instead of as a whole.
    EXPECT_EQ(brains.log[0].find("move "), 0u);
    EXPECT_NE(brains.log[0].find(" 4 firing walking ai.MakeMoveTo"), std::string::npos);
    EXPECT_EQ(brains.log[1], "hold 3");
    EXPECT_EQ(brains.log[2], "ambush");
    EXPECT_EQ(Eval("ai.MakeMoveTo(rock, Vector(1, 2, 3))"), "false");
    EXPECT_TRUE(TraceHas("ai.MakeMoveTo: Failure when ordering"));
    EXPECT_TRUE(TraceHas("to move to Vec(1.00, 2.00, 3.00)"));
    brains.log.clear();
    ASSERT_TRUE(Run("ai.EscortTarget(hero, rock, {FollowDistance = 3})"));
    // 9 is the given follow distance of 3 squared. The engage distance was not given, and 2500 is
    // the square of its default of 50.
    EXPECT_EQ(brains.log, (std::vector<std::string>{"escort 9 2500"}));
}

// Target practice points the AI at the target, then practises with its first
// ranged weapon, named by its name CRC (0 without one).
TEST_F(AIModuleTest, TargetPracticeAttacksThenPractisesWithTheFirstRangedWeapon)
{
    const RenID hero = MakeAI("hero");
    MakePlain("rock");
    ASSERT_EQ(Eval("ai.TargetPractice(hero, rock, 'Plenk/Abilities/ranged.abilityGroup.xml', 'Shot')"), "true");
    EXPECT_EQ(brains.log, (std::vector<std::string>{"attack", "practice 0"})) << "no ranged weapon";
    AIComp::WeaponSet& weapons = gpAIManager->GetAIComp(hero)->weapons;
    // The first entry has its third field false and must be passed over. The next two have it
    // true, so 0x101 shows that the earlier one wins.
    ASSERT_TRUE(weapons.AddEntry({0, 0x100, false, false}));
    ASSERT_TRUE(weapons.AddEntry({0, 0x101, true, false}));
    ASSERT_TRUE(weapons.AddEntry({0, 0x102, true, false}));
    brains.log.clear();
    ASSERT_EQ(Eval("ai.TargetPractice(hero, rock, 'Plenk/Abilities/ranged.abilityGroup.xml', 'Shot')"), "true");
    EXPECT_EQ(brains.log, (std::vector<std::string>{"attack", "practice " + std::to_string(0x101)}));
    brains.log.clear();
    EXPECT_EQ(Eval("ai.TargetPractice(rock, hero, 'Plenk/Abilities/ranged.abilityGroup.xml', 'Shot')"), "false");
    EXPECT_TRUE(brains.log.empty()) << "no AI";
}

TEST_F(AIModuleTest, AbilitiesNeedAStringOrAGroupTable)
{
    MakeAI("hero");
    // Lua readily converts numbers to strings, so 5 checks that a number is not accepted as an
    // ability name. The empty log shows that the refusal comes before a brain is asked.
    EXPECT_EQ(Eval("ai.DoAbility(hero, 5)"), "false");
    EXPECT_TRUE(brains.log.empty());
    EXPECT_EQ(Eval("ai.DoAbility(hero, {abilityGroup = 'g'})"), "false");   // no entry: no ability
}

TEST_F(AIModuleTest, RangesAndTethersRefuseWhatCannotHold)
{
    const RenID hero = MakeAI("hero");
    AIComp* ai = gpAIManager->GetAIComp(hero);
    ai->target = hero;
    ai->script.targetDistance = 3.0f;
    // The target is at 3. Bounds of 5 and 2 are not swapped into order, so no distance fits
    // between them, while 2 to 5 contains 3.
    EXPECT_EQ(Eval("ai.TargetWithinRange(hero, 5, 2)"), "false");
    EXPECT_EQ(Eval("ai.TargetWithinRange(hero, 2, 5)"), "true");
    // Just the first call may take effect. Zero and 0/0, which is not a number in Lua, must leave
    // the inner radius at 4, and -1 must leave the outer radius at its starting 0.
    ASSERT_TRUE(Run("ai.SetAITetherInnerRadius(hero, 4) ai.SetAITetherInnerRadius(hero, 0) "
                    "ai.SetAITetherInnerRadius(hero, 0/0) ai.SetAITetherOuterRadius(hero, -1)"));
    EXPECT_FLOAT_EQ(ai->tether.innerRadius, 4.0f);
    EXPECT_FLOAT_EQ(ai->tether.outerRadius, 0.0f);
    EXPECT_EQ(Eval("ai.GetAITetherInnerRadius(hero)"), "4");
}

TEST_F(AIModuleTest, BrainSwitchesReachEveryAIThroughTheManager)
{
    const RenID a = MakeAI("a");
    const RenID b = MakeAI("b");
    ASSERT_TRUE(Run("ai.DisableAllBrain()"));
    EXPECT_EQ(gpAIManager->GetAIComp(a)->brainDisabled, kAIBrainOff | kAIMoveSetOff);
    EXPECT_EQ(gpAIManager->GetAIComp(b)->brainDisabled, kAIBrainOff | kAIMoveSetOff);
    // The two AIs get different calls so that each result can be seen to touch its own AI: a loses
    // both flags, while b loses the move set flag and keeps its brain off.
    ASSERT_TRUE(Run("ai.EnableBrain(a) ai.DisableBrainExceptMoveSet(b)"));
    EXPECT_EQ(gpAIManager->GetAIComp(a)->brainDisabled, 0);
    EXPECT_EQ(gpAIManager->GetAIComp(b)->brainDisabled, kAIBrainOff);
    EXPECT_EQ(Eval("#ai.GetAllRens()"), "2");
    EXPECT_EQ(Eval("ai.IsNPC(a)"), "true");
}

// An ability list as an actor's data would hold it: a list of ability
// references, each with its group entry's name. The data definitions name
// the attribute nowhere yet, so the test registers it by its CRC, once for
// the process (a tag's first registration stays).
struct TestAbilityEntry {
    uint32_t keyAbility;
    char* keygroupString;
};
// A counted array: the definition below describes the pointer and the count together, so the count
// must match the entries behind the pointer.
struct TestAbilityList {
    uint32_t mAbilityCount;
    TestAbilityEntry* mAbilities;
};

// Describes the two structs to the definition system and ties the list to the attribute's tag. The
// tables are static because handles are made from their addresses, which must stay valid after
// this function returns.
Def::DefTypeHandle RegisterTestAbilityList()
{
    using deftest::Field;
    static Def::DEF_MAP_FIELD entryFields[] = {Field("keyAbility", Def::DT_CRC, offsetof(TestAbilityEntry, keyAbility)),
                                               Field("keygroupString", Def::DT_STRING, offsetof(TestAbilityEntry, keygroupString)),
                                               deftest::EndField()};
    static Def::DEF_MAP entry = deftest::MakeType("DT_TEST_ABILITY_ENTRY", "TestAbilityEntry", sizeof(TestAbilityEntry), entryFields);
    // An array field needs the offset of the pointer, the offset of the count and the element's
    // type. The entry type is therefore built before the list.
    static Def::DEF_MAP_FIELD listFields[] = {Field("tAbilities", Def::DT_VARIABLE_ARRAY, offsetof(TestAbilityList, mAbilities), 0,
                                                    offsetof(TestAbilityList, mAbilityCount), Def::DefHandle(&entry)),
                                              deftest::EndField()};
    static Def::DEF_MAP list = deftest::MakeType("DT_TEST_ABILITY_LIST", "TestAbilityList", sizeof(TestAbilityList), listFields);
    static Def::AttribTagSpec specs[] = {
        {0xEE6D125F, nullptr, Def::DefHandle(&list), 0, Def::kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group{NameCrc("TEST_ABILITY_LIST_GROUP"), "TEST_ABILITY_LIST_GROUP", "Test ability list", 0,
                                     {0, 0, 0, 0}, specs, 0, nullptr, nullptr, nullptr};
    Def::RegisterDefinitionType(Def::DefHandle(&entry));
    Def::RegisterDefinitionType(Def::DefHandle(&list));
    Def::RegisterAttribTagGroup(&group);
    return Def::DefHandle(&list);
}

TEST_F(AIModuleTest, TheAbilityListIsKeyedFromZeroWithEachEntrysNameCrcAndName)
{
    const RenID hero = MakeAI("hero");
    const RenID rock = MakePlain("rock");
    // select('#') counts the returned values, so "0" means the function returned nothing at all,
    // which differs from returning nil or an empty table.
    EXPECT_EQ(Eval("select('#', ai.GetAbilityList(hero))"), "0");   // the attribute is in no schema
    const Def::DefTypeHandle type = RegisterTestAbilityList();
    // An earlier registration of the same tag would have stayed in force, so this makes sure the
    // tag leads to the type just built.
    ASSERT_EQ(Def::GetAttribTagDefType(0xEE6D125F), type);
    EXPECT_EQ(Eval("select('#', ai.GetAbilityList(hero))"), "0");   // registered, but the AI has none

    char slash[] = "Slash", kick[] = "Kick";
    TestAbilityEntry entries[] = {{NameCrc("Plenk/a.abilitygroup.xml"), slash}, {NameCrc("Plenk/b.abilitygroup.xml"), kick}};
    TestAbilityList abilities{2, entries};
    RenAttribSetValue(hero, 0xEE6D125F, type, Def::DefPtrValue(&abilities));   // the Ren keeps a copy
    // The rock gets the same list as the hero, so its empty answer at the end can come only from
    // its having no AI and not from missing data.
    RenAttribSetValue(rock, 0xEE6D125F, type, Def::DefPtrValue(&abilities));
    ASSERT_TRUE(Run("list = ai.GetAbilityList(hero)"));
    EXPECT_EQ(Eval("list[0][2]"), "Slash");
    EXPECT_EQ(Eval("list[1][2]"), "Kick");
    EXPECT_EQ(Eval("list[0][1]"), "<disabled>");
    EXPECT_EQ(Eval("list[2] == nil and #list"), "1");   // keys 0 and 1: the array part holds only 1
    EXPECT_EQ(Eval("select('#', ai.GetAbilityList(rock))"), "0");   // no AI
}

// Actors spawned by a cinematic: a given name is cut to 63 characters.
class CinematicSpawnTest : public Fixture {};

TEST_F(CinematicSpawnTest, ASpawnedActorsNameIsCutToSixtyThreeCharacters)
{
    const char* actor = "Plenk/Actors/crate.actor.xml";
    StartHostWithFiles({{actor, "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>Prop</mActorType></Actor>\n"}});
    ASSERT_TRUE(Run("long = ai.CinematicSingleSpawn('Plenk/Actors/crate.actor.xml', string.rep('n', 200)) "
                    "short = ai.CinematicSingleSpawn('Plenk/Actors/crate.actor.xml', 'box') "
                    "unnamed = ai.CinematicSingleSpawn('Plenk/Actors/crate.actor.xml') "
                    "missing = ai.CinematicSingleSpawn('Plenk/Actors/none.actor.xml', 'x')"));
    // Turns a script global into its entity record. The id is read before the pop, and the pop
    // leaves the stack as it was.
    const auto spawned = [&](const char* global) {
        lua_getglobal(L(), global);
        const RenID ren = MorvekLua::ToRenID(L(), -1);
        lua_pop(L(), 1);
        return RenGetRecord(ren);
    };
    ASSERT_NE(spawned("long"), nullptr);
    // The record is compared by its name's CRC. A name of 200 letters must hash like one of 63, so
    // the cut comes before the hash is taken.
    EXPECT_EQ(spawned("long")->nameCrc, NameCrc(std::string(63, 'n').c_str()));
    ASSERT_NE(spawned("short"), nullptr);
    EXPECT_EQ(spawned("short")->nameCrc, NameCrc("box"));
    ASSERT_NE(spawned("unnamed"), nullptr);   // a unique name made from the actor's
    EXPECT_NE(spawned("unnamed")->nameCrc, 0u);
    EXPECT_NE(spawned("unnamed"), spawned("short"));
    EXPECT_EQ(Eval("missing"), "nil");
}

// Scripts ask for the sites of a purpose: all of them in the order they were
// made, the one nearest an entity, one at random; an unknown purpose has none.
TEST_F(AIModuleTest, ScriptsFindTheSitesOfAPurpose)
{
    SiteManager sites;
    // The manager is local to this test and reached by scripts through the global pointer. Its
    // components are destroyed and the pointer cleared at the end, before it goes out of scope.
    gpSiteManager = &sites;
    // The far site is made first on purpose: finding it at index 1 shows the order of creation, as
    // an order by distance would put the near one there.
    for (const auto& [name, x] : {std::pair{"far", 9.0f}, std::pair{"near", 2.0f}})
        sites.GetOrCreateSiteComp(MakePlain(name, VintraMath::Vec4(x, 0, 0, 1)), "cover");
    MakeAI("a");
    EXPECT_EQ(Eval("#ai.GetAllSites('cover')"), "2");
    EXPECT_EQ(Eval("ai.GetAllSites('cover')[1] == far"), "true");
    EXPECT_EQ(Eval("ai.FindClosestSite(a, 'cover') == near"), "true");
    // The pick is kept in a local because two separate calls could choose different sites, and the
    // comparison would then fail by chance.
    EXPECT_EQ(Eval("(function() local s = ai.PickRandomSite('cover') return s == near or s == far end)()"), "true");
    EXPECT_EQ(Eval("#ai.GetAllSites('vantage')"), "0");
    EXPECT_EQ(Eval("ai.FindClosestSite(a, 'vantage') == near or ai.PickRandomSite('vantage') == near"), "false");
    sites.DestroyAllComps();
    gpSiteManager = nullptr;
}

} // namespace

// Vazid blocking in the abilities' test world: the tuning its definition
// gives, the attack starts it counts, the block ability it starts and how
// each kind of attack ends it, the counter it arms and the melee block
// decision, the spam response, the pushes it sees coming, switching it off,
// and the character's block test reaching it. Player 0's signals and target
// are set by the tests; the projectiles near the AI come from a fake.
#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIScriptOperations.h"
#include "game/ai/AIVurorBlocking.h"
#include "game/components/CharacterComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/ProjectileManager.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/VurorBlockingSchema.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// The hooks installed in SetUp read this at the moment they are called, so assigning it in the
// middle of a test redirects the player's aim for the next detection. A value of 0 means the aim
// is on nothing. SetUp and TearDown both zero it, so no aim carries over into the next world.
RenID gAimTarget = 0;   // what player 0 aims at
// Held at file scope because the lambdas that use it capture nothing. The weapon counts as thrown
// while it has no parent, and as back in the hand once it is attached to the player.
RenID gWeapon = 0;      // player 0's weapon

// The projectiles the AI sees: every listed one, in order, wherever it is.
class FakeProjectiles : public ProjectileManager {
public:
    // The radius is only passed on to Reset and filters nothing, so a test decides what the AI
    // sees purely by what it lists. The result receives raw pointers that stay owned by the list
    // and dangle once the list is cleared.
    int GetProjectilesInRadius(const Vec4& centre, float radius, CompsInRadius<ProjectileComp>& result,
                               int maximum) override
    {
        result.Reset(radius, centre, maximum);
        // Entries are appended at result.count, so this relies on the Reset above. Once maxResults
        // is reached the remaining projectiles are left out and the first ones listed win.
        for (const auto& comp : listed)
            if (result.count < result.maxResults)
                result.comps[result.count++] = comp.get();
        return result.count;
    }
    // Holding the components by unique_ptr keeps their addresses fixed when the vector grows, so a
    // pointer returned by Projectile stays valid until the list is cleared.
    std::vector<std::unique_ptr<ProjectileComp>> listed;
};

constexpr uint32_t kEndBlock = kBrainEventEndBlock;

// The inherited helpers are made public, as are Projectile, player and projectiles, because the
// attack table's lambdas reach them through a reference to this class. From inside a test's
// derived class, protected members could not be used through such a reference.
class AIVurorBlockingTest : public GameTestWorld::AbilityWorld {
public:
    using AbilityWorld::Make;
    using AbilityWorld::SetIn;
    using AbilityWorld::SetOut;

protected:
    // The world comes first and the schemas next, so the attributes are known before any entity
    // here is given one. Some tests call this again by hand after TearDown, so it has to rebuild
    // everything from a torn-down state.
    void SetUp() override
    {
        AbilityWorld::SetUp();
        RegisterVurorBlockingSchema();
        RegisterAIAttribSchema();
        RegisterAIBehaviorAttribSchema();
        BindAIServices();
        // A reference to the live services, so the assignments below change what the AI code
        // calls. The copy into savedServices must be taken before the first of them, or TearDown
        // would put the test hooks back.
        QuorvaneServices& services = GetQuorvaneServices();
        savedServices = services;
        services.playerAimTarget = [](RenID) { return gAimTarget; };
        services.playerHeldWeapon = [](RenID) { return gWeapon; };
        previousProjectiles = gpProjectileManager;
        // This points at a member of the fixture, so TearDown has to put the old manager back
        // before the fixture is destroyed.
        gpProjectileManager = &projectiles;
        player = Make("player", Vec4(0, 0, 8, 1), kCharacter | kPlayer);
        gAimTarget = gWeapon = 0;
    }
    // The global pointer and the services are restored before the world goes. The definition
    // blocks are freed only after it, because entities carry attributes set from those blocks and
    // could still refer to them until then.
    void TearDown() override
    {
        projectiles.listed.clear();
        gpProjectileManager = previousProjectiles;
        GetQuorvaneServices() = savedServices;
        gAimTarget = gWeapon = 0;
        AbilityWorld::TearDown();
        for (void* block : blocks)
            Def::DefinitionFreeBlock(block, VurorBlockingParamsDefType(), false);
        // Emptied so that a later TearDown of the same fixture, in the tests that cycle worlds by
        // hand, does not free the same blocks twice.
        blocks.clear();
    }

    // An AI with the blocking definition of the XML (the parameters' fields);
    // the brain type attribute, when given, is set before its brain is made.
    RenID MakeBlocker(const std::string& fields, int brainType = 0, const Vec4& at = Vec4(0, 0, 0, 1))
    {
        // The order matters: the brain type and the blocking definition are put on the entity
        // before its AI component is initialised, and the check at the end expects vurorBlocking
        // to exist by then. A brain type of 0 leaves the attribute unset.
        const RenID ren = Make("vazid", at);
        if (brainType)
            RenAttribSetInt(ren, kAIBossTypeAttrib, brainType);
        const Def::DefTypeHandle type = VurorBlockingParamsDefType();
        void* block = Def::DefinitionNewBlock(type, false);
        // From here the fixture owns the block and frees it in TearDown, even when the XML below
        // fails to parse.
        blocks.push_back(block);
        const std::string xml = "<VurorBlockingParamsDef>" + fields + "</VurorBlockingParamsDef>";
        // A parse failure is reported with the reader's own message but does not stop the
        // function, so the failures that follow it in a test are usually its consequence.
        EXPECT_TRUE(Def::DefXMLReadDefinitionText(block, type, "VurorBlockingParamsDef", xml.c_str(), nullptr))
            << Def::DefXMLLastError();
        Def::AttribMapSetValueShallow(RenGetRecord(ren)->attribs, type, kAIVurorBlockingAttrib, Def::DefValue(block), true);
        aiManager->GetOrCreateAIComp(ren);
        aiManager->InitAIComp(ren);
        EXPECT_NE(AI(ren)->vurorBlocking, nullptr);
        return ren;
    }
    // The group's "First" blocks every power always; "Third" answers spam.
    static std::string AlwaysBlock(const std::string& more = "")
    {
        // A chance of 100 takes the luck out of the block roll, so tests can expect an exact
        // outcome. The extra XML goes between the defaults and the window, which is where a
        // per-type list is passed in.
        return std::string("<mVurorBlockingAbilityGroup>") + GameTestWorld::kGroupPath +
               "</mVurorBlockingAbilityGroup><mVurorBlockingDefaults><mBlockPercentage>100</mBlockPercentage>"
               "<mBlockAbility>First</mBlockAbility></mVurorBlockingDefaults>" +
               more + "<mSpamDetectionWindow>5</mSpamDetectionWindow>";
    }
    // Dereferences without a check, so it is meant only for entities made by MakeBlocker. An AI
    // without the definition has a null vurorBlocking.
    AIVurorBlocking& Blocking(RenID ren) { return *AI(ren)->vurorBlocking; }

public:

    // A projectile of the kind at the position, last seen at previous, flying with the velocity.
    ProjectileComp* Projectile(int type, const Vec4& at, const Vec4& previous, const Vec4& velocity, RenID shooter = 0)
    {
        // The component is built directly rather than through the manager, and only the fake's
        // list owns it. The previous position is written separately because a push is judged by
        // the path it takes from there, not just by where it is now.
        const RenID ren = Make("projectile", at, kPlain);
        auto comp = std::make_unique<ProjectileComp>(ren);
        comp->mType = type;
        comp->mVelocity = velocity;
        comp->mOwner = shooter;
        comp->mFlags = kProjectileActive;
        RenGetLocationComp(RenGetRecord(ren))->prevPosition = previous;
        projectiles.listed.push_back(std::move(comp));
        return projectiles.listed.back().get();
    }
    GameDamage Hit(int counterType, uint32_t flags, RenID attacker)
    {
        // The flags are added to whatever bits a fresh GameDamage starts with. The amount is
        // nonzero so that a successful block shows up as a drop from 10 to 0.
        GameDamage hit;
        hit.attacker = attacker;
        hit.amount = 10.0f;
        hit.typeWord |= flags;
        DamageCounterType(hit) = uint16_t(counterType);
        return hit;
    }

    RenID player = 0;
    FakeProjectiles projectiles;
    ProjectileManager* previousProjectiles = nullptr;
    QuorvaneServices savedServices;
    // Every definition block made by MakeBlocker, owned here until TearDown frees it.
    std::vector<void*> blocks;
};

TEST_F(AIVurorBlockingTest, TheDefinitionsDefaultsApplyToEveryTypeAndItsListOverridesThem)
{
    // Set before the blocker is made, because counterMode is expected to be filled in along with
    // the block ability. Only \"Second\" gets the attribute, so only the type that blocks with it
    // should end up in counter mode.
    SetBool(GroupEntry(1), kAbilityArmsCounterAttrib, true);
    // Defaults left at -1 give no chance and the threshold 10; the list
    // overrides per type, keeps what a -1 (or a threshold below 0) leaves,
    // clears an ability written empty and keeps one left out.
    const RenID ren = MakeBlocker(std::string("<mVurorBlockingAbilityGroup>") + GameTestWorld::kGroupPath +
                                  "</mVurorBlockingAbilityGroup>"
                                  "<mVurorBlockingDefaults><mSpamDetectionThreshold>-1</mSpamDetectionThreshold>"
                                  "<mBlockAbility>First</mBlockAbility><mCounterAbility>Third</mCounterAbility>"
                                  "</mVurorBlockingDefaults><mVurorBlockingList>"
                                  "<E><mAttackType>3</mAttackType><mBlockPercentage>75</mBlockPercentage>"
                                  "<mSpamDetectionThreshold>4</mSpamDetectionThreshold><mBlockAbility>Second</mBlockAbility>"
                                  "<mSpamResponseAbility>Third</mSpamResponseAbility><mSpamResponseAbilityGroup>" +
                                  GameTestWorld::kGroupPath +
                                  "</mSpamResponseAbilityGroup></E>"
                                  "<E><mAttackType>4</mAttackType><mCounterPercentage>30</mCounterPercentage>"
                                  "<mSpamDetectionThreshold>-3</mSpamDetectionThreshold><mBlockAbility></mBlockAbility>"
                                  "<mCounterAbility></mCounterAbility></E>"
                                  "<E><mAttackType>0</mAttackType><mBlockPercentage>50</mBlockPercentage></E>"
                                  "</mVurorBlockingList><mSpamDetectionWindow>2.5</mSpamDetectionWindow>");
    const AIVurorBlocking& b = Blocking(ren);
    EXPECT_EQ(b.spamDetectionWindow, 2.5f);
    // Type 0 is included on purpose. The list asks for a block chance of 50 for it, yet its entry
    // must stay at 0 while still showing the defaults' abilities, so defaults reach entry 0 and
    // list overrides do not.
    for (int type = 0; type < kCounterTypeCount; ++type) {
        SCOPED_TRACE(type);
        const AIVurorBlocking::Entry& e = b.entries[type];
        EXPECT_EQ(e.blockPercentage, type == 3 ? 75.0f : 0.0f);
        EXPECT_EQ(e.counterPercentage, type == 4 ? 30.0f : 0.0f);
        // Type 3 gives 4 and keeps it. Type 4 gives -3, which counts as not given, so it keeps the
        // default. That default was itself written as -1 and became 10.
        EXPECT_EQ(e.spamDetectionThreshold, type == 3 ? 4 : 10);
        EXPECT_EQ(e.blockAbility, type == 3 ? GroupKey(1) : type == 4 ? AbilityAssetKey() : GroupKey(0));
        EXPECT_EQ(e.counterMode, type == 3);   // the attribute of "Second"
        // Type 3 does not mention a counter ability and inherits \"Third\", while type 4 writes an
        // empty one and ends with none. Leaving an element out and leaving it empty are therefore
        // different things.
        EXPECT_EQ(e.counterAbility, type == 4 ? AbilityAssetKey() : GroupKey(2));
        EXPECT_EQ(e.spamResponseAbility, type == 3 ? GroupKey(2) : AbilityAssetKey());
        EXPECT_EQ(e.hitCount, 0);
    }
    EXPECT_EQ(b.state, 0);
    EXPECT_TRUE(b.enabled && b.spamCounterEnabled);
    // A definition that gives nothing leaves every threshold "not given": 10.
    const RenID bare = MakeBlocker("", 0, Vec4(3, 0, 0, 1));
    for (const AIVurorBlocking::Entry& e : Blocking(bare).entries)
        EXPECT_EQ(e.spamDetectionThreshold, 10);

    // Without the attribute there is none, and the AI blocks while its move set says so.
    const RenID plain = Make("plain", Vec4(5, 0, 0, 1), kCharacter | kAI);
    aiManager->InitAIComp(plain);
    EXPECT_EQ(AI(plain)->vurorBlocking, nullptr);
    EXPECT_FALSE(AI(plain)->IsVurorBlocking());
    SetOut(plain, kOut_Blocking, true);
    EXPECT_TRUE(AI(plain)->IsVurorBlocking());
}

TEST_F(AIVurorBlockingTest, EachNewDetectionCountsOneAttackStartWithinTheWindow)
{
    const RenID ren = MakeBlocker("<mSpamDetectionWindow>5</mSpamDetectionWindow>");
    AIVurorBlocking& b = Blocking(ren);
    gAimTarget = ren;
    // Each call sets the signal and runs one update, so a switch to false followed by true gives
    // one falling and one rising detection. The falling one is needed, since a signal that stays
    // on is not a new attack.
    const auto push = [&](bool on) {
        SetOut(player, kOut_DoingGlaivePush, on);
        b.Update();
    };
    push(true);
    AI(ren)->Think();   // the think runs it too; a detection held across thinks counts once
    push(true);
    EXPECT_EQ(b.lastDetected, COUNTER_PUSH);
    EXPECT_EQ(b.entries[COUNTER_PUSH].hitCount, 1);
    push(false);
    EXPECT_EQ(b.lastDetected, 0);
    // Two seconds lie within the window of 5, so the next start adds to the count and makes it 2.
    // The later gap of 6 seconds lies outside it, so that start gives 1 rather than 3.
    Advance(2.0f);
    push(true);
    EXPECT_EQ(b.entries[COUNTER_PUSH].hitCount, 2);
    push(false);
    Advance(6.0f);   // beyond the window: the count starts over
    push(true);
    EXPECT_EQ(b.entries[COUNTER_PUSH].hitCount, 1);
    // Not aimed at it, the push is no attack on it; spam counting off counts nothing.
    push(false);
    gAimTarget = 0;
    push(true);
    EXPECT_EQ(b.lastDetected, 0);
    gAimTarget = ren;
    // Detection keeps running with spam counting off: lastDetected still follows the push, and
    // only the count stays at its earlier value of 1.
    b.spamCounterEnabled = false;
    push(false);
    push(true);
    EXPECT_EQ(b.lastDetected, COUNTER_PUSH);
    EXPECT_EQ(b.entries[COUNTER_PUSH].hitCount, 1);
}

TEST_F(AIVurorBlockingTest, ABlockStartsAtFortyThousandOnlyWhileTheBrainsPriorityIsAbove)
{
    struct Case {
        int priority;
        bool starts;
    };
    // The comparison is strict. A brain at 40001 gives way and one at exactly 40000 does not, so a
    // block cannot interrupt something running at its own priority.
    for (const Case c : {Case{80000, true}, Case{40001, true}, Case{40000, false}, Case{30000, false}}) {
        SCOPED_TRACE(c.priority);
        const RenID ren = MakeBlocker(AlwaysBlock());
        AIComp& ai = *AI(ren);
        ai.brain->priority = c.priority;
        gAimTarget = ren;
        SetOut(player, kOut_UsingLightning, true);
        Blocking(ren).Update();
        // A start changes four things together: the active counter, the AI's current ability, the
        // brain's priority and the remembered started ability. In the refused rows all four must
        // be left as they were.
        EXPECT_EQ(Blocking(ren).activeCounter, c.starts ? COUNTER_LIGHTNING : 0);
        EXPECT_EQ(ai.currentAbility, c.starts ? GroupKey(0) : AbilityAssetKey());
        EXPECT_EQ(ai.brain->priority, c.starts ? kAIVurorBlockPriority : c.priority);
        EXPECT_EQ(Blocking(ren).startedAbility, c.starts ? GroupKey(0) : AbilityAssetKey());
        // Each row gets a fresh world. The loop ends on SetUp so that the TearDown run by the test
        // framework still has a world to take down. Nothing fetched from the old world may be used
        // past this point.
        TearDown();
        SetUp();
    }
}

// A boss queue's brain is asked through its ability-change request, any
// other brain through its interrupt test; a refusal records nothing and the
// next new detection rolls again.
TEST_F(AIVurorBlockingTest, ARefusedBlockRecordsNothingAndTheNextDetectionTriesAgain)
{
    for (const int brainType : {0, kAIBossTypeValue}) {
        SCOPED_TRACE(brainType);
        const RenID ren = MakeBlocker(AlwaysBlock(), brainType);
        AIComp& ai = *AI(ren);
        AIVurorBlocking& b = Blocking(ren);
        ASSERT_EQ(ai.HasBossBrain(), brainType != 0);
        gAimTarget = ren;
        // Refuses the interruption while the attack is already visible, so the update below does
        // detect the dash push but cannot start a block for it.
        ai.brainDisabled = kAIMoveSetOff;   // the brain takes no interruption
        SetOut(player, kOut_DashVurorPush, true);
        b.Update();
        EXPECT_EQ(b.activeCounter, 0);
        EXPECT_EQ(ai.currentAbility, AbilityAssetKey());
        ai.brainDisabled = 0;
        b.Update();   // the same attack: no new roll
        EXPECT_EQ(b.activeCounter, 0);
        // Dropping the signal and updating once makes the AI see the attack end. Without that
        // step, raising it again would still be the same detection and nothing would be rolled.
        SetOut(player, kOut_DashVurorPush, false);
        b.Update();
        SetOut(player, kOut_DashVurorPush, true);
        b.Update();
        EXPECT_EQ(b.activeCounter, COUNTER_DASH_PUSH);
        EXPECT_EQ(ai.currentAbility, GroupKey(0));
        EXPECT_EQ(ai.brain->priority, kAIVurorBlockPriority);
        TearDown();
        SetUp();
    }
}

TEST_F(AIVurorBlockingTest, EveryKindOfAttackEndsItsBlockWhenItIsOver)
{
    // Each row: what starts the attack and what ends it.
    struct Case {
        int type;
        void (*start)(AIVurorBlockingTest&, RenID ai);
        void (*end)(AIVurorBlockingTest&, RenID ai);
    };
    // The lambdas become plain function pointers, so they capture nothing and work through the
    // fixture reference and the file's globals. A throw ends when the weapon is attached to the
    // player again, and a grip ends through the failed-ability signal although the gripping signal
    // stays on.
    const Case cases[] = {
        {COUNTER_GLAIVE_THROW,
         [](AIVurorBlockingTest& t, RenID) { gWeapon = t.Make("glaive", Vec4(0, 1, 4, 1), kPlain); },
         [](AIVurorBlockingTest& t, RenID) { gpAttacheeManager->GetOrCreateComp(gWeapon)->SetParent(t.player); }},
        {COUNTER_PUSH, [](AIVurorBlockingTest& t, RenID) { t.SetOut(t.player, kOut_DoingGlaivePush, true); },
         [](AIVurorBlockingTest& t, RenID) { t.SetOut(t.player, kOut_DoingGlaivePush, false); }},
        {COUNTER_LIGHTNING, [](AIVurorBlockingTest& t, RenID) { t.SetOut(t.player, kOut_UsingLightning, true); },
         [](AIVurorBlockingTest& t, RenID) { t.SetOut(t.player, kOut_UsingLightning, false); }},
        {COUNTER_GRIP, [](AIVurorBlockingTest& t, RenID) { t.SetOut(t.player, kOut_GrippingObject, true); },
         [](AIVurorBlockingTest& t, RenID) { t.SetIn(t.player, kIn_AbilityFailed, true); }},
        {COUNTER_REPULSE,
         [](AIVurorBlockingTest& t, RenID) {
             // Placed at z 3, last seen at z 4 and moving towards smaller z, so it approaches the
             // AI at the origin.
             t.Projectile(PROJECTILE_TYPE_EXPANDINGSPHERE, Vec4(0, 0, 3, 1), Vec4(0, 0, 4, 1), Vec4(0, 0, -5, 0));
         },
         [](AIVurorBlockingTest& t, RenID) { t.projectiles.listed.clear(); }},
        {COUNTER_DASH_PUSH, [](AIVurorBlockingTest& t, RenID) { t.SetOut(t.player, kOut_DashVurorPush, true); },
         [](AIVurorBlockingTest& t, RenID) { t.SetOut(t.player, kOut_DashVurorPush, false); }},
        {COUNTER_DASH_LIGHTNING,
         [](AIVurorBlockingTest& t, RenID) {
             t.Projectile(PROJECTILE_TYPE_DASH_LIGHTNING, Vec4(0, 0, 3, 1), Vec4(0, 0, 4, 1), Vec4(0, 0, -5, 0));
         },
         [](AIVurorBlockingTest& t, RenID) { t.projectiles.listed.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const RenID ren = MakeBlocker(AlwaysBlock());
        AIVurorBlocking& b = Blocking(ren);
        gAimTarget = ren;
        c.start(*this, ren);
        b.Update();
        // Stops the whole test when no block started, since the checks on how it ends would mean
        // nothing.
        ASSERT_EQ(b.activeCounter, c.type);
        EXPECT_FALSE(b.IsAttackOver(c.type));
        // Cleared after the start so that the exact comparison below covers just the next two
        // updates. It then shows both that the update during the attack posts nothing and that the
        // end posts the event once.
        AI(ren)->brain->events.clear();
        b.Update();   // still going
        EXPECT_EQ(b.activeCounter, c.type);
        c.end(*this, ren);
        EXPECT_TRUE(b.IsAttackOver(c.type));
        b.Update();
        EXPECT_EQ(b.activeCounter, 0);
        EXPECT_EQ(b.startedAbility, AbilityAssetKey());
        EXPECT_EQ(AI(ren)->brain->events, std::vector<uint32_t>{kEndBlock});
        TearDown();
        SetUp();
    }
}

TEST_F(AIVurorBlockingTest, ABlockEndsSilentlyWhenItsAbilityChangesAndWithTheEventWhenItIsSwitchedOff)
{
    const RenID ren = MakeBlocker(AlwaysBlock());
    AIComp& ai = *AI(ren);
    AIVurorBlocking& b = Blocking(ren);
    gAimTarget = ren;
    SetOut(player, kOut_UsingLightning, true);
    b.Update();
    ASSERT_EQ(b.activeCounter, COUNTER_LIGHTNING);
    ai.brain->events.clear();
    // Switched off while its block ability runs, the block ends with the brain's event.
    ai.SetVurorBlockingEnabled(false);
    // Switching off ends the block at once, with no update in between.
    EXPECT_EQ(b.activeCounter, 0);
    EXPECT_EQ(ai.brain->events, std::vector<uint32_t>{kEndBlock});
    EXPECT_FALSE(b.enabled);
    SetOut(player, kOut_UsingLightning, false);
    b.Update();   // off: it does nothing, not even see the attack end
    EXPECT_EQ(b.lastDetected, COUNTER_LIGHTNING);
    ai.SetVurorBlockingEnabled(true);
    b.Update();
    EXPECT_EQ(b.lastDetected, 0);
    SetOut(player, kOut_UsingLightning, true);
    // The previous block left the brain at the block priority, where another block would be
    // refused, so the priority is raised again before each further start.
    ai.brain->priority = 80000;
    b.Update();
    ASSERT_EQ(b.activeCounter, COUNTER_LIGHTNING);
    // Another ability took over: the block is forgotten without the event, on the next think or when switched off.
    ai.brain->events.clear();
    // The block is recognised as its own only while the current ability equals startedAbility.
    // Changing it here imitates another ability taking over, and then neither switching off nor
    // the next update may post the end event.
    ai.currentAbility = GroupKey(1);
    ai.SetVurorBlockingEnabled(false);
    EXPECT_TRUE(ai.brain->events.empty());
    ai.SetVurorBlockingEnabled(true);
    b.Update();
    EXPECT_EQ(b.activeCounter, 0);
    EXPECT_TRUE(ai.brain->events.empty());
    // Losing control ends a block with the event.
    SetOut(player, kOut_UsingLightning, false);
    // This update clears the last detection, so that the lightning raised next counts as new and
    // can start a third block.
    b.Update();
    SetOut(player, kOut_UsingLightning, true);
    ai.brain->priority = 80000;
    b.Update();
    ASSERT_EQ(b.activeCounter, COUNTER_LIGHTNING);
    ai.brain->events.clear();
    // This signal is the AI's own, not the player's. The lightning is still on, so the block ends
    // for loss of control and not because the attack is over.
    SetOut(ren, kOut_OutOfControl, true);
    b.Update();
    EXPECT_EQ(b.activeCounter, 0);
    EXPECT_EQ(ai.brain->events, std::vector<uint32_t>{kEndBlock});
}

TEST_F(AIVurorBlockingTest, ACounterArmedByTheRollsBlocksTheNextHitWithoutAnAbility)
{
    // With this attribute on \"First\", the ability that blocks every type here, a successful
    // counter roll arms a state instead of starting the ability. The list raises the counter
    // chance of type 3 to 100 and leaves its block chance at the default 100, so neither roll can
    // fail.
    SetBool(GroupEntry(0), kAbilityArmsCounterAttrib, true);
    const RenID ren = MakeBlocker(AlwaysBlock("<mVurorBlockingList><E><mAttackType>3</mAttackType>"
                                              "<mCounterPercentage>100</mCounterPercentage></E></mVurorBlockingList>"));
    AIComp& ai = *AI(ren);
    AIVurorBlocking& b = Blocking(ren);
    ASSERT_TRUE(b.entries[COUNTER_PUSH].counterMode);
    gAimTarget = ren;
    SetOut(player, kOut_DoingGlaivePush, true);
    b.Update();
    // An armed counter lives in the state alone. There is no active counter and no current
    // ability, yet the AI must already report that it is blocking.
    EXPECT_EQ(b.state, AIVurorBlocking::kCounterArmed);
    EXPECT_EQ(b.activeCounter, 0);
    EXPECT_EQ(ai.currentAbility, AbilityAssetKey());
    EXPECT_TRUE(ai.IsVurorBlocking());
    // The character's block test: a blockable vazid hit is blocked as a timed block.
    GameDamage push = Hit(COUNTER_PUSH, kDamageBlockable, player);
    EXPECT_TRUE(ai.RollMeleeBlock(push));
    EXPECT_TRUE(CharacterOf(ren)->TryBlock(push));
    EXPECT_EQ(push.amount, 0.0f);
    EXPECT_NE(push.typeWord & kDamageVazidBlocked, 0u);
    // A block that fails drops the armed counter.
    b.state = AIVurorBlocking::kCounterArmed;
    // The same push without the blockable flag, so the block test has to fail although a counter
    // is armed.
    GameDamage unblockable = Hit(COUNTER_PUSH, 0, player);
    EXPECT_FALSE(CharacterOf(ren)->TryBlock(unblockable));
    EXPECT_EQ(b.state, 0);
    EXPECT_FALSE(ai.IsVurorBlocking());
}

TEST_F(AIVurorBlockingTest, TheMeleeBlockDecisionFollowsTheHitAndWhatTheAIHas)
{
    const RenID ren = MakeBlocker(std::string("<mVurorBlockingList><E><mAttackType>4</mAttackType>"
                                              "<mCounterPercentage>100</mCounterPercentage></E></mVurorBlockingList>"));
    const RenID plain = Make("plain", Vec4(5, 0, 0, 1), kCharacter | kAI);
    aiManager->InitAIComp(plain);
    // Only \"plain\" gets the attribute. \"timed\" is left without it and serves as the opposite
    // case for an AI that has no blocking definition.
    SetBool(Def("plain"), kAbilityBlocksVurorAttrib, true);
    struct Case {
        const char* what;
        RenID ai;
        int counterType;
        uint32_t flags;
        float meleeChance;     // attribute 0xF01CF409
        int state;
        AbilityAssetKey current;
        bool blocks;
    };
    // Chances are 0 or full throughout, so no row depends on luck. The first two rows show that
    // the melee chance alone decides a counterable melee hit, since an armed state does not rescue
    // it at chance 0. The other rows have no melee flag and go by the armed state, the type's
    // counter chance or the current ability.
    const Case cases[] = {
        {"a counterable melee hit below the chance", ren, COUNTER_GLAIVE, kDamageMelee, 1.0f, 2, {}, true},
        {"a counterable melee hit at chance 0, even armed", ren, COUNTER_GLAIVE, kDamageMelee, 0.0f, 2, {}, false},
        {"an armed counter", ren, COUNTER_PUSH, 0, 0.0f, 2, {}, true},
        {"the counter chance of the type", ren, COUNTER_LIGHTNING, 0, 0.0f, 0, {}, true},
        {"a type without chance", ren, COUNTER_PUSH, 0, 0.0f, 0, {}, false},
        {"no type", ren, COUNTER_NONE, 0, 0.0f, 0, {}, false},
        {"no vazid blocking, an ability that blocks", plain, COUNTER_PUSH, 0, 0.0f, 0, AbilityKey("plain"), true},
        {"no vazid blocking, an ability that does not", plain, COUNTER_PUSH, 0, 0.0f, 0, AbilityKey("timed"), false},
        {"no vazid blocking, no ability", plain, COUNTER_PUSH, 0, 0.0f, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIComp& ai = *AI(c.ai);
        // Each row writes the chance, the state and the current ability anew, so nothing left by
        // an earlier row affects it.
        RenAttribSetFloat(c.ai, kAIMeleeCounterChanceAttrib, c.meleeChance);
        if (ai.vurorBlocking)
            ai.vurorBlocking->state = c.state;
        ai.currentAbility = c.current;
        EXPECT_EQ(ai.RollMeleeBlock(Hit(c.counterType, c.flags, player)), c.blocks);
    }
}

TEST_F(AIVurorBlockingTest, TheTenthMeleeHitWithinTheWindowStartsTheSpamResponseAgainstTheAttacker)
{
    GroupEntry(2)->mBrain.behavior = eBehaviorAttack;
    const RenID ren = MakeBlocker(std::string("<mVurorBlockingDefaults><mSpamDetectionThreshold>-1</mSpamDetectionThreshold>"
                                              "<mSpamResponseAbility>Third</mSpamResponseAbility><mSpamResponseAbilityGroup>") +
                                  GameTestWorld::kGroupPath +
                                  "</mSpamResponseAbilityGroup></mVurorBlockingDefaults>"
                                  "<mSpamDetectionWindow>5</mSpamDetectionWindow>");
    const RenID attacker = Make("attacker", Vec4(0, 0, 2, 1));
    AIComp& ai = *AI(ren);
    AIVurorBlocking& b = Blocking(ren);
    // Hits come 0.4 s apart, so the tenth lands 3.6 s after the first and the whole series fits in
    // the window of 5. The threshold of -1 stands for 10, so the first nine must go unanswered.
    for (int i = 1; i <= 9; ++i) {
        GameDamage hit = Hit(COUNTER_GLAIVE, kDamageMelee, attacker);
        EXPECT_FALSE(b.OnMeleeHit(hit)) << i;
        Advance(0.4f);
    }
    EXPECT_EQ(b.entries[COUNTER_GLAIVE].hitCount, 9);
    ai.brain->events.clear();
    // The tenth reaches it through the character's block test, which takes it as handled.
    GameDamage hit = Hit(COUNTER_GLAIVE, kDamageMelee | kDamageBlockable, attacker);
    EXPECT_TRUE(CharacterOf(ren)->TryBlock(hit));
    EXPECT_EQ(ai.currentAbility, GroupKey(2));
    EXPECT_EQ(ai.brain->priority, kAIVurorResponsePriority);
    EXPECT_EQ(ai.target, attacker);
    // Searched for rather than compared with the whole list, because the response may come with
    // other brain events.
    EXPECT_NE(std::find(ai.brain->events.begin(), ai.brain->events.end(), kBrainEventResponse), ai.brain->events.end());
    // The answer resets both the count and the time, so the next series has to build up from
    // nothing.
    EXPECT_EQ(b.entries[COUNTER_GLAIVE].hitCount, 0);
    EXPECT_EQ(b.entries[COUNTER_GLAIVE].lastHitTime, 0.0f);

    // Ten hits spread beyond the window never add up.
    for (int i = 1; i <= 10; ++i) {
        // With 5.5 s between hits and a window of 5, each one starts the count over and the
        // threshold is never reached.
        GameDamage slow = Hit(COUNTER_GLAIVE, kDamageMelee, attacker);
        EXPECT_FALSE(b.OnMeleeHit(slow)) << i;
        Advance(5.5f);
    }
    // A melee hit of no type counts as a glaive hit but is never answered itself.
    b.entries[COUNTER_GLAIVE].hitCount = 0;
    // No time passes between these ten, so the count does reach the threshold of 10. It stays
    // there instead of being reset, which shows that no response was started.
    for (int i = 1; i <= 10; ++i) {
        GameDamage untyped = Hit(COUNTER_NONE, kDamageMelee, attacker);
        EXPECT_FALSE(b.OnMeleeHit(untyped));
    }
    EXPECT_EQ(b.entries[COUNTER_GLAIVE].hitCount, 10);
}

TEST_F(AIVurorBlockingTest, SpamWithoutAResponseCountersTheMeleeHit)
{
    // A low threshold and no response ability: the second hit is already spam, and with nothing to
    // start, it is countered directly. The counter marks the damage as blocked and signals both
    // sides, the AI as blocking and the attacker as countered.
    const RenID ren = MakeBlocker("<mVurorBlockingDefaults><mSpamDetectionThreshold>2</mSpamDetectionThreshold>"
                                  "</mVurorBlockingDefaults><mSpamDetectionWindow>5</mSpamDetectionWindow>");
    const RenID attacker = Make("attacker", Vec4(0, 0, 2, 1));
    AIVurorBlocking& b = Blocking(ren);
    GameDamage first = Hit(COUNTER_GLAIVE, kDamageMelee, attacker);
    EXPECT_FALSE(b.OnMeleeHit(first));
    GameDamage second = Hit(COUNTER_GLAIVE, kDamageMelee, attacker);
    EXPECT_TRUE(b.OnMeleeHit(second));
    EXPECT_NE(second.typeWord & kDamageBlocked, 0u);
    EXPECT_TRUE(InSignalOf(ren, kIn_MeleeBlock));
    EXPECT_TRUE(InSignalOf(attacker, kIn_WasMeleeCountered));
    // Spam counting off: nothing is taken.
    b.spamCounterEnabled = false;
    // Three hits are more than the threshold of 2, so the refusal comes from the switch and not
    // from too few hits.
    for (int i = 0; i < 3; ++i) {
        GameDamage hit = Hit(COUNTER_GLAIVE, kDamageMelee, attacker);
        EXPECT_FALSE(b.OnMeleeHit(hit));
    }
}

TEST_F(AIVurorBlockingTest, APushIsSeenOnlyWhileItComesAtTheAI)
{
    // The pure test: the path from previous along the velocity, reach 1.
    struct Case {
        const char* what;
        Vec4 previous, velocity;
        bool comes;
    };
    // With the AI at the origin and a reach of 1, the paths at 0.8 and 1.2 to the side fall on
    // either side of the limit. The second row starts 0.2 away, well within reach, and fails only
    // for its direction. The last one passes 0.5 in front.
    const Case cases[] = {
        {"straight at it", Vec4(0, 0, 5, 1), Vec4(0, 0, -10, 0), true},
        {"moving away, however close", Vec4(0, 0, 0.2f, 1), Vec4(0, 0, 10, 0), false},
        {"passing beside it within reach", Vec4(0.8f, 0, 5, 1), Vec4(0, 0, -10, 0), true},
        {"passing beside it beyond reach", Vec4(1.2f, 0, 5, 1), Vec4(0, 0, -10, 0), false},
        {"across its path, just beside it", Vec4(-3, 0, 0.5f, 1), Vec4(10, 0, 0, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PushComesAt(c.previous, c.velocity, Vec4(0, 0, 0, 1), 1.0f), c.comes) << c.what;

    // Through the projectiles near the AI: its physics radius adds nothing without physics.
    SetFloat(Def("plain"), kAbilityPushReachAttrib, 1.0f);
    const RenID ren = MakeBlocker("");
    // The ability is assigned because the push's reach is read from its attribute. The list is
    // cleared after each look, so every check sees its own projectile alone, and the pointer
    // passed in is dead afterwards.
    const auto seen = [&](ProjectileComp* push) {
        push->mAbility = AbilityKey("plain");
        const int found = AIVurorBlocking::DetectIncomingProjectile(ren, COUNTER_NONE);
        projectiles.listed.clear();
        return found;
    };
    EXPECT_EQ(seen(Projectile(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 0, 2, 1), Vec4(0, 0, 3, 1), Vec4(0, 0, -9, 0))),
              COUNTER_PUSH);
    // Within reach at both positions, but it moved from 0.3 to 0.6 and is flying off, so it is not
    // seen as incoming.
    EXPECT_EQ(seen(Projectile(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 0, 0.6f, 1), Vec4(0, 0, 0.3f, 1), Vec4(0, 0, 9, 0))),
              0);
    EXPECT_EQ(seen(Projectile(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 0, 2, 1), Vec4(0, 0, 3, 1), Vec4(0, 0, -9, 0), ren)),
              0) << "its own";
    ProjectileComp* settled = Projectile(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 0, 2, 1), Vec4(0, 0, 3, 1), Vec4(0, 0, -9, 0));
    // Otherwise identical to the first push, which was detected, so this one flag is what makes
    // the AI pass over it.
    settled->mFlags |= 0x8;
    EXPECT_EQ(seen(settled), 0);
    // Without player 0's attack, an incoming push is what the AI detects.
    Projectile(PROJECTILE_TYPE_VURORPUSH, Vec4(0, 0, 2, 1), Vec4(0, 0, 3, 1), Vec4(0, 0, -9, 0))->mAbility =
        AbilityKey("plain");
    // The projectile is listed without the helper above, which would clear it, because it has to
    // remain for both this call and the script operation. The player shows no attack signal here,
    // so the push is found last of all.
    EXPECT_EQ(AIVurorBlocking::DetectPlayerAttack(ren), COUNTER_PUSH);
    EXPECT_TRUE(GetAIScriptOperations().IsBlockableAttackIncoming(ren));
    projectiles.listed.clear();
    EXPECT_FALSE(GetAIScriptOperations().IsBlockableAttackIncoming(ren));
}

TEST_F(AIVurorBlockingTest, DetectionTakesThePlayersAttacksInTheirOrder)
{
    const RenID ren = MakeBlocker("");
    struct Case {
        const char* what;
        std::vector<int> outs;
        bool abilityFailed;
        bool aimed;
        int type;
    };
    // Several rows switch on a second signal to fix the order: a grip comes before lightning,
    // lightning before a dash push, and a dash push before a glaive push. The aim matters for
    // lightning but not for the dash push, which is detected with the aim on nothing.
    const Case cases[] = {
        {"a grip on it", {kOut_GrippingObject, kOut_UsingLightning}, false, true, COUNTER_GRIP},
        {"a grip that failed", {kOut_GrippingObject}, true, true, 0},
        {"lightning on it", {kOut_UsingLightning, kOut_DashVurorPush}, false, true, COUNTER_LIGHTNING},
        {"lightning elsewhere", {kOut_UsingLightning}, false, false, 0},
        {"a dash push, aimed or not", {kOut_StartDashVurorPush, kOut_DoingGlaivePush}, false, false, COUNTER_DASH_PUSH},
        {"a push on it", {kOut_DoingGlaivePush}, false, true, COUNTER_PUSH},
        {"nothing", {}, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Signals stay set between rows, so all five are cleared before the row's own are raised.
        for (const int s : {kOut_GrippingObject, kOut_UsingLightning, kOut_StartDashVurorPush, kOut_DashVurorPush,
                            kOut_DoingGlaivePush})
            SetOut(player, s, false);
        for (const int s : c.outs)
            SetOut(player, s, true);
        SetIn(player, kIn_AbilityFailed, c.abilityFailed);
        gAimTarget = c.aimed ? ren : 0;
        EXPECT_EQ(AIVurorBlocking::DetectPlayerAttack(ren), c.type);
    }
    // The thrown weapon: away from the hand while aimed, it is a glaive throw.
    gAimTarget = ren;
    SetIn(player, kIn_AbilityFailed, false);
    // The last row left every attack signal off, so the weapon alone can produce a detection here.
    // Attaching it to the player then takes the detection away although the aim is still on the
    // AI.
    gWeapon = Make("glaive", Vec4(0, 1, 4, 1), kPlain);
    EXPECT_EQ(AIVurorBlocking::DetectPlayerAttack(ren), COUNTER_GLAIVE_THROW);
    gpAttacheeManager->GetOrCreateComp(gWeapon)->SetParent(player);
    EXPECT_EQ(AIVurorBlocking::DetectPlayerAttack(ren), 0);
}

TEST_F(AIVurorBlockingTest, SettersPassOverTypesOutsideOneToEightAndCountersStartTheirAbility)
{
    const RenID ren = MakeBlocker("");
    const RenID attacker = Make("attacker", Vec4(0, 0, 2, 1));
    AIVurorBlocking& b = Blocking(ren);
    // Entry 0 exists but cannot be set, while the other values lie outside the range of types. The
    // checks below read entry 0 to show that nothing was written, and type 8 is then accepted as
    // the upper end.
    for (const int type : {-1, 0, 9, 100}) {
        b.SetBlockPercentage(type, 50.0f);
        b.SetCounterPercentage(type, 50.0f);
        b.SetBlockAbility(type, GroupKey(0));
        b.SetCounterAbility(type, GroupKey(0));
        EXPECT_FALSE(b.RollCounterChance(type));
    }
    EXPECT_EQ(b.entries[0].blockPercentage, 0.0f);
    EXPECT_EQ(b.entries[0].counterAbility, AbilityAssetKey());
    b.SetBlockPercentage(8, 50.0f);
    // A chance of 100 makes the roll further down certain.
    b.SetCounterPercentage(1, 100.0f);
    b.SetBlockAbility(3, GroupKey(1));
    b.SetCounterAbility(4, GroupKey(2));
    EXPECT_EQ(b.entries[8].blockPercentage, 50.0f);
    EXPECT_TRUE(b.RollCounterChance(1));
    EXPECT_EQ(b.entries[3].blockAbility, GroupKey(1));
    // A counter hit starts the type's counter ability; one of a type outside drops an armed counter.
    GroupEntry(2)->mBrain.behavior = eBehaviorAttack;
    AIComp& ai = *AI(ren);
    // Lightning is type 4, whose counter ability was just set to the third of the group, so that
    // one starts at the response priority and not at the block priority.
    ai.TryCounterAttack(Hit(COUNTER_LIGHTNING, 0, attacker));
    EXPECT_EQ(ai.currentAbility, GroupKey(2));
    EXPECT_EQ(ai.brain->priority, kAIVurorResponsePriority);
    b.state = AIVurorBlocking::kCounterArmed;
    ai.TryCounterAttack(Hit(9, 0, attacker));
    EXPECT_EQ(b.state, 0);
}

} // namespace

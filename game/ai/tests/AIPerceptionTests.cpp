// An AI's perception in the abilities' test world: which enemy it takes,
// when the target counts as visible (at once, never, or by the deferred
// cast of the next think), locked targets, hate and ignored spots, and a
// rider that sees what its mount sees.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehaviorThrow.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/VoiceManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityTargeting.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/locomotion/NavComp.h"
#include "game/locomotion/NavManager.h"
#include "physics/CollisionListeners.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCharacter.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <vector>

#include <set>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

std::set<RenID>* gEnemies = nullptr;

// An AI whose agitated and combat states list an ability that needs an
// area-effect object ("area") and one that needs a zero-G object ("shock").
constexpr char kObjectUserPath[] = "Plenk/AI/objectuser.aiabilities.xml";
constexpr char kObjectUserXml[] = R"(<?xml version="1.0"?>
<AIAbilities>
  <ai_mind_states>
    <agitatedState>
      <abilityList>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/area.ability.xml</keygroupAbility><nWeight>10</nWeight></ActorAbilityDef>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/shock.ability.xml</keygroupAbility><nWeight>10</nWeight></ActorAbilityDef>
      </abilityList>
    </agitatedState>
    <combatState>
      <abilityList>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/area.ability.xml</keygroupAbility><nWeight>10</nWeight></ActorAbilityDef>
        <ActorAbilityDef><keygroupAbility>Plenk/Abilities/shock.ability.xml</keygroupAbility><nWeight>10</nWeight></ActorAbilityDef>
      </abilityList>
    </combatState>
  </ai_mind_states>
</AIAbilities>
)";

class AIPerceptionTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        extraFiles = {{kObjectUserPath, kObjectUserXml}};
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        RegisterAIAbilitiesSchema();
        gEnemies = &enemies;
        previousRelation = GetQuorvaneServices().relation;
        GetQuorvaneServices().relation = [](RenID, RenID to) { return gEnemies->count(to) ? 4 : 1; };
        CollisionSystem::ResetDeferredQueries();
    }
    void TearDown() override
    {
        CollisionSystem::ResetDeferredQueries();
        aiManager->ClearSharedTables();
        GetQuorvaneServices().relation = previousRelation;
        gEnemies = nullptr;
        enemies.clear();
        AbilityWorld::TearDown();
    }
    // An AI at the origin facing +z, its eyes at its feet for simple distances.
    AIComp* MakeAI(const Vec4& at = Vec4(0, 0, 0, 1))
    {
        const RenID id = Make("seeker", at, kCharacter | kAI | kSocial);
        aiManager->InitAIComp(id);
        Alive(id);
        AIComp* ai = AI(id);
        ai->perception.eyeHeight = 0.0f;
        ai->perception.fov = {90.0f, 120.0f, 20.0f, 40.0f, 200.0f, 5.0f};
        return ai;
    }
    // An AI of the definition above (zero-G objects between the ranges
    // given), facing the enemy given, once its brain has taken the agitated
    // state's abilities: the enemy seen alerts it.
    AIComp* MakeObjectUser(RenID enemy, float zeroGMin = 1.0f, float zeroGMax = 10.0f)
    {
        Def("area")->mInitiateCheck.funcTarget = ABILITYTARGETFUNC_NEED_AOE_OBJECTS;
        Def("shock")->mInitiateCheck.funcTarget = ABILITYTARGETFUNC_NEED_ZEROG_OBJECTS;
        SetFloat(Def("shock"), 0x310AD400, zeroGMin);
        SetFloat(Def("shock"), 0xD76A7BE1, zeroGMax);
        const RenID id = Make("user", Vec4(0, 0, 0, 1), kCharacter | kSocial);
        RenAttribSetValue(id, kAIAbilitiesAttrib, Def::DT_ASSET, Key(kObjectUserPath));
        aiManager->GetOrCreateAIComp(id);
        aiManager->InitAIComp(id);
        Alive(id);
        AIComp* ai = AI(id);
        ai->perception.eyeHeight = 0.0f;
        ai->perception.fov = {90.0f, 120.0f, 20.0f, 40.0f, 200.0f, 5.0f};
        for (int i = 0; i < 20 && !ai->brain->hasAoeAbility; ++i)
            Frame();
        EXPECT_TRUE(ai->brain->hasAoeAbility && ai->brain->hasZeroGAbility);
        EXPECT_EQ(ai->target, enemy);
        return ai;
    }
    RenID Enemy(const char* name, const Vec4& at)
    {
        const RenID id = Make(name, at, kCharacter);
        Alive(id);
        enemies.insert(id);
        return id;
    }
    // A living object with an area-effect radius (0: none) and the health given.
    RenID AreaEffectObject(const char* name, const Vec4& at, float radius, float health)
    {
        const RenID id = MakeAt(name, at);
        RenAttribSetFloat(id, NameCrc("prop_AOE_radius"), radius);
        GameComp* game = gpGameManager->GetOrCreateGameComp(id);
        game->SetMaxHealth(100.0f);
        game->SetHealth(health);
        return id;
    }
    // A loose object an AI may float: a physics component and the loose-object attribute.
    RenID LooseObject(const char* name, const Vec4& at)
    {
        const RenID id = Make(name, at, kPlain);
        gpPhysicsManager->GetOrCreatePhysicsComp(id);
        RenAttribSetBoolean(id, kAILooseObjectAttrib, true);
        return id;
    }
    static void Alive(RenID id)
    {
        GameComp* game = gpGameManager->FindGameComp(id);
        game->SetMaxHealth(100.0f);
        game->SetHealth(100.0f);
    }
    // One think of every AI after the clock moves on; the deferred casts are answered between frames.
    void Frame(float dt = 0.1f, bool answerCasts = true)
    {
        Advance(dt);
        aiManager->ThinkAll(dt);
        if (answerCasts)
            CollisionSystem::ProcessDeferredQueries();
    }
    // A new choice: a pending visibility result is taken first, then the choice.
    void Choose(AIComp* ai)
    {
        Frame();
        ai->perception.UnlockTarget(gEngineGameTime);
        Frame();
    }

    std::set<RenID> enemies;
    int (*previousRelation)(RenID, RenID) = nullptr;
};

TEST_F(AIPerceptionTest, ATargetIsVisibleAtOnceNearNeverFarAndByTheNextThinksCastBetween)
{
    struct Case {
        const char* what;
        float distance;
        bool answered;   // the collision system answers before the next think
        bool pendingAfterChoice, visible;
    };
    const Case cases[] = {
        {"at 1.0: visible without a cast", 1.0f, true, false, true},
        {"at 90: hidden without a cast", 90.0f, true, false, false},
        {"at 10: the cast of the next think", 10.0f, true, true, true},
        {"at 10, unanswered: not visible", 10.0f, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIComp* ai = MakeAI();
        const RenID enemy = Enemy("enemy", Vec4(0, 0, c.distance, 1));
        Frame(0.1f, c.answered);
        EXPECT_EQ(ai->target, enemy);
        EXPECT_EQ(ai->perception.IsVisibilityPending(), c.pendingAfterChoice);
        Frame(0.1f, c.answered);
        EXPECT_FALSE(ai->perception.IsVisibilityPending());
        EXPECT_EQ(ai->perception.IsTargetVisible(), c.visible);
        TearDown();
        SetUp();
    }
}

TEST_F(AIPerceptionTest, TheFieldOfViewAdmitsTheFrontAndWhatIsNearAllRound)
{
    struct Case {
        const char* what;
        Vec4 at;
        bool taken;
    };
    const Case cases[] = {
        {"in front", {0, 0, 20, 1}, true},
        {"behind, inside autoNoticeDist", {0, 0, -3, 1}, true},
        {"behind, beyond autoNoticeDist", {0, 0, -20, 1}, false},
        {"beside, beyond the arc", {20, 0, 1, 1}, false},
        {"above the height limit", {0, 30, 25, 1}, false},
        {"beyond maxDist", {0, 0, 150, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIComp* ai = MakeAI();
        ai->perception.fov.maxDist = 100.0f;
        const RenID enemy = Enemy("enemy", c.at);
        Frame();
        EXPECT_EQ(ai->target, c.taken ? enemy : 0u);
        TearDown();
        SetUp();
    }
}

TEST_F(AIPerceptionTest, ALockedLivingTargetStaysUntilUnlockedAndEqualCandidatesKeepTheFirst)
{
    AIComp* ai = MakeAI();
    const RenID first = Enemy("first", Vec4(3, 0, 10, 1));
    const RenID twin = Enemy("twin", Vec4(-3, 0, 10, 1));
    Frame();
    EXPECT_EQ(ai->target, first);   // the same distance: the one met first
    ai->perception.LockTarget();
    const RenID nearer = Enemy("nearer", Vec4(0, 0, 4, 1));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(ai->target, first);
    ai->perception.UnlockTarget(gEngineGameTime);
    Frame();   // a cast still out is read first: the choice follows in the next frame at the latest
    if (ai->target != nearer)
        Frame();
    EXPECT_EQ(ai->target, nearer);
    (void)twin;
}

TEST_F(AIPerceptionTest, AnIgnoredSpotKeepsCandidatesOutUntilItExpiresAndANinthDropsTheEarliest)
{
    AIComp* ai = MakeAI();
    const RenID near = Enemy("near", Vec4(0, 0, 6, 1));
    const RenID far = Enemy("far", Vec4(0, 0, 12, 1));
    ai->perception.AddIgnoredTargetSpot(Vec4(0, 0, 6, 1), gEngineGameTime);
    Frame();
    EXPECT_EQ(ai->target, far);
    Advance(kAIIgnoredSpotSeconds + 1.0f);
    Choose(ai);
    EXPECT_EQ(ai->target, near);

    AIPerception& p = ai->perception;
    for (int i = 0; i < AIPerception::kIgnoredSpots; ++i) {
        p.AddIgnoredTargetSpot(Vec4(float(i), 50, 0, 1), gEngineGameTime);
        Advance(0.5f);
    }
    p.AddIgnoredTargetSpot(Vec4(99, 50, 0, 1), gEngineGameTime);
    ASSERT_EQ(p.IgnoredSpotCount(), AIPerception::kIgnoredSpots);
    bool firstKept = false, newestKept = false;
    for (int i = 0; i < p.IgnoredSpotCount(); ++i) {
        firstKept |= p.IgnoredSpots()[i].position.x == 0.0f;
        newestKept |= p.IgnoredSpots()[i].position.x == 99.0f;
    }
    EXPECT_FALSE(firstKept);
    EXPECT_TRUE(newestKept);
}

TEST(AIPerceptionHate, HateGrowsPushesDownAndDecaysUntilWeakSourcesGo)
{
    AIPerception p;
    p.AddHate(11, 4.0f);   // {11, 5}
    p.AddHate(12, 2.0f);   // {11, 5} {12, 3}
    p.AddHate(11, 1.0f);   // {11, 6}
    p.AddHate(13, 5.5f);   // in front of 12: {11, 6} {13, 6.5} {12, 3}
    EXPECT_EQ(p.HateEntry(0).source, 11u);
    EXPECT_FLOAT_EQ(p.HateEntry(0).weight, 6.0f);
    EXPECT_EQ(p.HateEntry(1).source, 13u);
    EXPECT_EQ(p.HateEntry(2).source, 12u);
    EXPECT_FLOAT_EQ(p.HateOf(99), 1.0f);

    p.DecayHate(10.0f, 10.0f);   // the first decay only starts the clock
    EXPECT_FLOAT_EQ(p.HateOf(11), 6.0f);
    p.DecayHate(20.0f, 10.0f);   // 10 / (10 + 10)
    EXPECT_FLOAT_EQ(p.HateOf(11), 3.0f);
    EXPECT_FLOAT_EQ(p.HateOf(12), 1.5f);
    p.DecayHate(30.0f, 10.0f);   // half again: 12 falls below 1.0 and loses its source
    EXPECT_FLOAT_EQ(p.HateOf(11), 1.5f);
    EXPECT_FLOAT_EQ(p.HateOf(13), 1.625f);
    EXPECT_EQ(p.HateEntry(2).source, 0u);
}

TEST(AIPerceptionReach, AFullUnreachableTableRecordsTheAIOnceAndANearPlaceIsRefreshed)
{
    AIPerception::ClearAIsOutOfUnreachableSlots();
    AIPerception p;
    const RenID ai = 7;
    for (int i = 0; i < AIPerception::kUnreachableSlots; ++i)
        EXPECT_TRUE(p.RememberUnreachable(ai, Vec4(10.0f * i, 0, 0, 1), 2.0f, 0.0f)) << i;
    // Near the fourth place: that one is refreshed, nothing else moves.
    EXPECT_TRUE(p.RememberUnreachable(ai, Vec4(31, 0, 0, 1), 2.0f, 1.5f));
    // Full and nothing near: nothing stored, the AI listed once.
    EXPECT_FALSE(p.RememberUnreachable(ai, Vec4(500, 0, 0, 1), 2.0f, 1.5f));
    EXPECT_FALSE(p.RememberUnreachable(ai, Vec4(600, 0, 0, 1), 2.0f, 1.5f));
    EXPECT_TRUE(p.IsPositionReachable(0, Vec4(500, 0, 0, 1), 1.5f));
    EXPECT_EQ(AIPerception::AIsOutOfUnreachableSlots(), std::vector<RenID>{ai});
    EXPECT_FALSE(p.IsPositionReachable(0, Vec4(0, 0, 0, 1), 1.5f));
    // The first ones expire; the refreshed one holds.
    EXPECT_TRUE(p.IsPositionReachable(0, Vec4(0, 0, 0, 1), 2.5f));
    EXPECT_FALSE(p.IsPositionReachable(0, Vec4(31, 0, 0, 1), 2.5f));
    EXPECT_TRUE(p.RememberUnreachable(ai, Vec4(500, 0, 0, 1), 2.0f, 2.5f));   // an expired slot is taken
    EXPECT_FALSE(p.IsPositionReachable(0, Vec4(500, 0, 0, 1), 2.5f));
    AIPerception::ClearAIsOutOfUnreachableSlots();
}

// A rider, or the operator of a turret, takes its host's target and sight.
TEST_F(AIPerceptionTest, ARiderOrATurretOperatorSeesWhatItsHostSees)
{
    for (const bool turret : {false, true}) {
        SCOPED_TRACE(turret ? "turret operator" : "rider");
        AIComp* host = MakeAI();
        const RenID enemy = Enemy("enemy", Vec4(0, 0, 0.5f, 1));
        Frame();
        ASSERT_EQ(host->target, enemy);
        ASSERT_TRUE(host->perception.IsTargetVisible());
        const RenID userRen = Make("user", Vec4(0, 0, -30, 1), kCharacter | kAI | kSocial);
        aiManager->InitAIComp(userRen);
        Alive(userRen);
        AIComp* user = AI(userRen);
        (turret ? user->turretInUse : user->riddenAI) = host->renID;
        Frame();
        EXPECT_EQ(user->target, enemy);
        EXPECT_TRUE(user->perception.IsTargetVisible());
        TearDown();
        SetUp();
    }
}

TEST_F(AIPerceptionTest, ADestroyedAIWithACastPendingLeavesNoQueryBehind)
{
    AIComp* ai = MakeAI();
    Enemy("enemy", Vec4(0, 0, 10, 1));
    Frame(0.1f, false);
    ASSERT_TRUE(ai->perception.IsVisibilityPending());
    const int before = CollisionSystem::PendingQueryCount();
    aiManager->DestroyAIComp(ai->renID);
    EXPECT_EQ(CollisionSystem::PendingQueryCount(), before - 1);
}

// The straight walk at a target: tested while the target is seen, within 5,
// not too far above, with ground at the quarter points and nothing between
// the two; a flying AI needs neither ground nor height. Floors: z from -2 to
// 2.5 and from 3.5 on (a gap between), both across x; a wall at x = -2.
TEST_F(AIPerceptionTest, ADirectPathNeedsSightNearnessGroundUnderItAndNothingBetween)
{
    WorldTest::UseCollisionWorld(rig.world);
    MorvekPhysics::BoxShapeDesc slab, wall;
    slab.halfExtents = {10.0f, 0.5f, 2.25f};
    wall.halfExtents = {0.1f, 2.0f, 1.0f};
    rig.world->CreateBoxBody(true, slab, Vec4(0, -0.55f, 0.25f, 1));
    rig.world->CreateBoxBody(true, slab, Vec4(0, -0.55f, 5.75f, 1));
    rig.world->CreateBoxBody(true, wall, Vec4(-2, 1, 0, 1));
    struct Case {
        const char* what;
        Vec4 at;
        bool seen, flying, clear;
    };
    const Case cases[] = {
        {"seen on the floor at 4", {4, 0, 0, 1}, true, false, true},
        {"not seen", {4, 0, 0, 1}, false, false, false},
        {"beyond 5", {5.5f, 0, 0, 1}, true, false, false},
        {"higher than 4/7 of the distance", {3, 2.5f, 0, 1}, true, false, false},
        {"across the gap", {0, 0, 4, 1}, true, false, false},
        {"behind the wall", {-4, 0, 0, 1}, true, false, false},
        {"flying across the gap", {0, 0, 4, 1}, true, true, true},
        {"flying, higher", {3, 2.5f, 0, 1}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIComp* ai = MakeAI();
        ai->SetIsFlying(c.flying);
        const RenID enemy = Enemy("enemy", c.at);
        ai->target = enemy;
        ai->perception.SetTargetVisible(c.seen, gEngineGameTime);
        ai->perception.UpdateDirectPathToTarget(*ai, gEngineGameTime);
        EXPECT_EQ(ai->perception.GetDirectPathTarget(), enemy);
        EXPECT_EQ(ai->perception.IsDirectPathClear(), c.clear);
        RenDestroy(enemy);
        RenDestroy(ai->renID);
    }
    // Tested again only half a second on; a target that goes clears it at once.
    AIComp* ai = MakeAI();
    const RenID enemy = Enemy("enemy", Vec4(4, 0, 0, 1));
    ai->target = enemy;
    ai->perception.SetTargetVisible(true, gEngineGameTime);
    ai->perception.UpdateDirectPathToTarget(*ai, gEngineGameTime);
    ASSERT_TRUE(ai->perception.IsDirectPathClear());
    RenGetLocationComp(RenGetRecord(enemy))->SetPosition(Vec4(8, 0, 0, 1));
    Advance(0.4f);
    ai->perception.UpdateDirectPathToTarget(*ai, gEngineGameTime);
    EXPECT_TRUE(ai->perception.IsDirectPathClear()) << "within the half second";
    Advance(0.2f);
    ai->perception.UpdateDirectPathToTarget(*ai, gEngineGameTime);
    EXPECT_FALSE(ai->perception.IsDirectPathClear()) << "tested again: now beyond 5";
    RenGetLocationComp(RenGetRecord(enemy))->SetPosition(Vec4(4, 0, 0, 1));
    Advance(0.5f);
    ai->perception.UpdateDirectPathToTarget(*ai, gEngineGameTime);
    ASSERT_TRUE(ai->perception.IsDirectPathClear());
    RenDestroy(enemy);
    ai->perception.UpdateDirectPathToTarget(*ai, gEngineGameTime);
    EXPECT_FALSE(ai->perception.IsDirectPathClear());
    WorldTest::UseCollisionWorld(nullptr);
}

// A character standing between an AI and its target hides the target; once
// dead its walking capsule, left standing where it fell while its body lies
// on the floor, hides nothing and meets no other character, also after the
// end of a behaviour played on the body gives the capsule its collision back;
// revived, its capsule meets what it met alive.
TEST_F(AIPerceptionTest, ADeadCharactersCapsuleHidesNoTargetAndMeetsNoCharacter)
{
    WorldTest::UseCollisionWorld(rig.world);
    // As a loaded world has it: the casts ask the collision words.
    auto* filter = new RenCollisionFilter;   // the kit manager destroys it with the world
    filter->Initialize();
    ASSERT_TRUE(rig.world->AddCollisionFilter(filter));
    AIComp* ai = MakeAI();
    ai->perception.eyeHeight = 1.0f;
    const RenID enemy = Enemy("enemy", Vec4(0, 0, 10, 1));
    const RenID between = Make("between", Vec4(0, 0, 5, 1), kCharacter | kAI);
    aiManager->InitAIComp(between);
    Alive(between);
    RenAttribSetFloat(between, kAICorpseStayAttrib, 100.0f);   // the body stays
    RenAttribSetFloat(between, kAIDeathEffectDelayAttrib, 100.0f);
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(between);
    physics->CreateCharacter(RenGetMatrix(between)->matrix);
    ASSERT_NE(physics->character, nullptr);
    const uint32_t living = physics->character->GetCollisionFlags();
    const auto seenWithin = [&](float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.1f) {
            Frame();
            if (ai->perception.IsTargetVisible())
                return true;
        }
        return false;
    };
    EXPECT_FALSE(seenWithin(1.0f)) << "a living character in the way";
    EXPECT_EQ(ai->target, enemy);

    gpGameManager->FindGameComp(between)->SetHealth(0.0f);
    EXPECT_TRUE(seenWithin(1.0f)) << "its corpse's capsule hides nothing";
    EXPECT_FALSE(physics->character->HasCollisionFlags(MorvekCollisionFlags::kCharacter));

    physics->ModifyCollisionFlags(true, MorvekCollisionFlags::kAll);
    Frame();
    EXPECT_FALSE(physics->character->HasCollisionFlags(MorvekCollisionFlags::kCharacter)) << "cleared again";
    ai->perception.SetTargetVisible(false, gEngineGameTime);
    EXPECT_TRUE(seenWithin(1.0f));

    // Brought back (as a spawner brings back a pooled body), it meets what it met alive.
    Alive(between);
    AI(between)->Revive();
    EXPECT_EQ(physics->character->GetCollisionFlags(), living);
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    EXPECT_FALSE(ai->perception.IsTargetVisible()) << "in the way again";
    WorldTest::UseCollisionWorld(nullptr);
}

// Out of reach: no target or a stale one; a place remembered as unreachable
// or outside the leash, unless the target is the one of a clear direct
// path; with the navigation test, a target with no node within the radius,
// whose place is then remembered.
TEST_F(AIPerceptionTest, ATargetIsOutOfReachByItsRememberedPlaceOrWithNoNavigationNodeNearIt)
{
    NavManager nav;
    nav.Start();
    NavManager* const savedNav = gpNavManager;
    gpNavManager = &nav;
    AIComp* ai = MakeAI();
    const RenID me = ai->renID;
    const float now = gEngineGameTime;
    EXPECT_TRUE(ai->perception.IsTargetOutOfReach(me, 0, false, 1.0f, now));
    const RenID gone = Enemy("gone", Vec4(0, 0, 3, 1));
    RenDestroy(gone);
    EXPECT_TRUE(ai->perception.IsTargetOutOfReach(me, gone, false, 1.0f, now));

    const RenID enemy = Enemy("enemy", Vec4(0, 0, 3, 1));
    EXPECT_FALSE(ai->perception.IsTargetOutOfReach(me, enemy, false, 1.0f, now)) << "nothing known against it";
    EXPECT_TRUE(ai->perception.IsTargetOutOfReach(me, enemy, true, 1.0f, now)) << "no navigation node near it";
    EXPECT_FALSE(ai->perception.IsPositionReachable(me, Vec4(0, 0, 3, 1), now)) << "its place is remembered";
    EXPECT_TRUE(ai->perception.IsTargetOutOfReach(me, enemy, false, 1.0f, now)) << "blocked by the memory";

    // The target of a clear direct path is in reach whatever is remembered.
    WorldTest::UseCollisionWorld(rig.world);
    MorvekPhysics::BoxShapeDesc slab;
    slab.halfExtents = {10.0f, 0.5f, 10.0f};
    rig.world->CreateBoxBody(true, slab, Vec4(0, -0.55f, 0, 1));
    ai->target = enemy;
    ai->perception.SetTargetVisible(true, now);
    ai->perception.UpdateDirectPathToTarget(*ai, now);
    ASSERT_TRUE(ai->perception.IsDirectPathClear());
    EXPECT_FALSE(ai->perception.IsTargetOutOfReach(me, enemy, true, 1.0f, now));
    WorldTest::UseCollisionWorld(nullptr);

    // A node within the radius puts a target in reach; one past it does not.
    const RenID far = Enemy("far", Vec4(10, 0, 0, 1));
    NavPointDef point{};
    point.mfRadius = 0.25f;
    point.mfHeight = 2.0f;
    ASSERT_NE(nav.AddNavComp(kNoRen, NameCrc("beside far"), 0, Vec4(10.5f, 0, 0, 1), &point, 0), nullptr);
    nav.InitPostWorldLoad();
    EXPECT_FALSE(ai->perception.IsTargetOutOfReach(me, far, true, 1.0f, now));
    const RenID farther = Enemy("farther", Vec4(-10, 0, 0, 1));
    EXPECT_TRUE(ai->perception.IsTargetOutOfReach(me, farther, true, 1.0f, now));
    gpNavManager = savedNav;
}

// An object whose blast the target stands in while the AI stands clear: the
// area-effect radius r (0 < r <= 20), the target within r of the object, the
// AI farther than r but within 50. AI at the origin, the target at (0, 0, z).
TEST_F(AIPerceptionTest, AnAreaEffectObjectIsOneWhoseBlastTheTargetStandsInAndTheAIClearOfIt)
{
    struct Case {
        const char* what;
        float targetZ, objectZ, radius, health;
        bool taken;
    };
    const Case cases[] = {
        {"the target inside, the AI outside", 10, 12, 5, 100, true},
        {"the target outside the radius", 10, 16, 5, 100, false},
        {"the AI inside the radius too", 10, 6, 7, 100, false},
        {"a radius past 20", 10, 28, 25, 100, false},
        {"a dead object", 10, 12, 5, 0, false},
        {"the AI 50 or more from it", 52, 51, 5, 100, false},
        {"no area-effect radius", 10, 12, 0, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIComp* ai = MakeAI();
        ai->brain->hasAoeAbility = true;   // as its mind state's abilities would have it
        ai->target = Enemy("enemy", Vec4(0, 0, c.targetZ, 1));
        const RenID object = AreaEffectObject("barrel", Vec4(0, 0, c.objectZ, 1), c.radius, c.health);
        Frame();
        EXPECT_EQ(ai->perception.GetAOEObject(), c.taken ? object : 0u);
        EXPECT_FALSE(ai->perception.IsAOEObjectVisible()) << "not before its sight is cast";
        TearDown();
        SetUp();
    }
}

// Each second the object is checked again: kept while it would do at 1.5 r
// and its sight cast, the answer read a think later; seen through nothing,
// not through a wall. An AI whose brain needs no such object looks for none.
TEST_F(AIPerceptionTest, AnAreaEffectObjectIsKeptWhileItWouldStillDoAndSeenByADeferredCast)
{
    WorldTest::UseCollisionWorld(rig.world);
    MorvekPhysics::BoxShapeDesc wall;
    wall.halfExtents = {0.5f, 2.0f, 0.1f};
    rig.world->CreateBoxBody(true, wall, Vec4(-2, 0, 5, 1));
    const RenID enemy = Enemy("enemy", Vec4(0, 0, 10, 1));
    const RenID barrel = AreaEffectObject("barrel", Vec4(3, 0, 10, 1), 5, 100);
    const RenID hidden = AreaEffectObject("hidden", Vec4(-4, 0, 10, 1), 5, 100);   // behind the wall
    {
        AIComp* plain = MakeAI();
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_EQ(plain->perception.GetAOEObject(), 0u) << "its brain needs none";
        RenDestroy(plain->renID);
    }
    AIComp* ai = MakeObjectUser(enemy);
    Frame(1.0f);
    ASSERT_EQ(ai->perception.GetAOEObject(), barrel) << "the first one found";
    Frame(1.0f);   // kept: its sight cast goes out
    EXPECT_FALSE(ai->perception.IsAOEObjectVisible());
    Frame();       // and is read
    EXPECT_TRUE(ai->perception.IsAOEObjectVisible());
    RenID out = 0;
    Def("plain")->mInitiateCheck.funcTarget = ABILITYTARGETFUNC_NEED_AOE_OBJECTS;
    EXPECT_TRUE(AbilityHasNeededRenID(ai->renID, enemy, AbilityKey("plain"), &out));
    EXPECT_EQ(out, barrel);

    // The target steps 6 from it, within 1.5 r: kept, and still seen.
    RenGetLocationComp(RenGetRecord(enemy))->SetPosition(Vec4(-3, 0, 10, 1));
    Frame(1.0f);
    Frame();
    EXPECT_EQ(ai->perception.GetAOEObject(), barrel);
    EXPECT_TRUE(ai->perception.IsAOEObjectVisible());
    // 7.6 away, past 1.5 r: dropped; the search finds the other, behind the wall.
    RenGetLocationComp(RenGetRecord(enemy))->SetPosition(Vec4(-4, 0, 7, 1));
    Frame(1.0f);
    EXPECT_EQ(ai->perception.GetAOEObject(), hidden);
    EXPECT_FALSE(ai->perception.IsAOEObjectVisible());
    EXPECT_FALSE(AbilityHasNeededRenID(ai->renID, enemy, AbilityKey("plain"), &out)) << "not seen yet";
    EXPECT_EQ(out, 0u);
    Frame(1.0f);
    Frame();
    EXPECT_EQ(ai->perception.GetAOEObject(), hidden);
    EXPECT_FALSE(ai->perception.IsAOEObjectVisible()) << "the wall is in the way";

    ai->perception.Reset(gEngineGameTime);
    EXPECT_EQ(ai->perception.GetAOEObject(), 0u);
    WorldTest::UseCollisionWorld(nullptr);
}

// Zero-G candidates: the AI's loose objects between the brain's zero-G
// ranges, the nearest ten, rebuilt each half second; every 0.75 s the one
// checked longest ago is cast at from the eyes. The first one seen that the
// AI does not hold is what its zero-G abilities and behaviour take.
TEST_F(AIPerceptionTest, ZeroGCandidatesAreTheNearestTenLooseObjectsInRangeEachCheckedInTurnForSight)
{
    AIComp* ai = MakeObjectUser(Enemy("enemy", Vec4(0, 0, 40, 1)));
    std::vector<RenID> inRange;
    for (int i = 0; i < 12; ++i)
        inRange.push_back(LooseObject("rock", Vec4(float(i % 2 ? 1 : -1), 0, 1.5f + 0.5f * float(i), 1)));
    const RenID tooNear = LooseObject("pebble", Vec4(0, 0, 0.5f, 1));
    const RenID tooFar = LooseObject("boulder", Vec4(0, 0, 12, 1));
    Frame(0.5f);
    ASSERT_EQ(ai->perception.ZeroGCount(), AIPerception::kZeroGEntries);
    std::vector<RenID> listed;
    for (int i = 0; i < ai->perception.ZeroGCount(); ++i)
        listed.push_back(ai->perception.ZeroGEntry(i).object);
    EXPECT_EQ(listed, std::vector<RenID>(inRange.begin(), inRange.begin() + 10)) << "the nearest ten, nearest first";
    EXPECT_EQ(ai->perception.FindVisibleZeroGObject(*ai), 0u) << "none seen yet";

    Frame(0.75f);   // the first cast is sent and read: nothing is in the way
    Frame();
    EXPECT_TRUE(ai->perception.ZeroGEntry(0).visible);
    EXPECT_FALSE(ai->perception.ZeroGEntry(1).visible);
    EXPECT_EQ(ai->perception.FindVisibleZeroGObject(*ai), inRange[0]);
    Frame(0.75f);   // the list is rebuilt keeping what was seen; the next one is cast at
    Frame();
    EXPECT_TRUE(ai->perception.ZeroGEntry(0).visible);
    EXPECT_TRUE(ai->perception.ZeroGEntry(1).visible);

    // Held by the AI, an object is not offered; one it may not use (dropped lately) neither.
    ai->heldObject = inRange[0];
    EXPECT_EQ(ai->perception.FindVisibleZeroGObject(*ai), inRange[1]);
    ai->heldObject = 0;
    EXPECT_TRUE(AIComp::MarkDropped(inRange[0]));
    EXPECT_EQ(ai->perception.FindVisibleZeroGObject(*ai), inRange[1]);
    RenID out = 0;
    Def("plain")->mInitiateCheck.funcTarget = ABILITYTARGETFUNC_NEED_ZEROG_OBJECTS;
    EXPECT_TRUE(AbilityHasNeededRenID(ai->renID, 0, AbilityKey("plain"), &out));
    EXPECT_EQ(out, inRange[1]);
    auto& zeroG = *static_cast<AIBehaviorZeroG*>(ai->behaviors.GetBehavior(eBehaviorZeroG));
    zeroG.Activate();
    EXPECT_EQ(zeroG.object, inRange[1]) << "the behaviour floats what the perception offers";
    EXPECT_EQ(AIComp::GetZeroGHolder(inRange[1]), ai->renID);
    zeroG.DropObject();

    // Out of range or gone: the list follows; none in range empties it.
    for (const RenID rock : inRange)
        RenDestroy(rock);
    Frame(0.75f);
    EXPECT_EQ(ai->perception.ZeroGCount(), 0);
    EXPECT_EQ(ai->perception.FindVisibleZeroGObject(*ai), 0u);
    (void)tooNear, (void)tooFar;
}

// The sight cast goes to the candidate checked longest ago, from the eyes;
// a wall between hides it. A candidate taken out of the world is dropped at
// the next cast.
TEST_F(AIPerceptionTest, AZeroGCandidateBehindAWallIsNotSeenAndOneOutOfTheWorldIsDropped)
{
    WorldTest::UseCollisionWorld(rig.world);
    MorvekPhysics::BoxShapeDesc wall;
    wall.halfExtents = {1.0f, 2.0f, 0.1f};
    rig.world->CreateBoxBody(true, wall, Vec4(0, 0, 2, 1));
    AIComp* ai = MakeObjectUser(Enemy("enemy", Vec4(20, 0, 20, 1)), 0.0f, 10.0f);
    const RenID walled = LooseObject("walled", Vec4(0, 0, 3, 1));
    const RenID clear = LooseObject("clear", Vec4(4, 0, 0, 1));
    const RenID away = LooseObject("away", Vec4(-5, 0, 0, 1));
    Frame(0.75f);
    Frame();
    ASSERT_EQ(ai->perception.ZeroGEntry(0).object, walled);
    EXPECT_FALSE(ai->perception.ZeroGEntry(0).visible) << "the wall is in the way";
    EXPECT_GT(ai->perception.ZeroGEntry(0).checkTime, 0.0f);
    Frame(0.75f);
    Frame();
    EXPECT_EQ(ai->perception.FindVisibleZeroGObject(*ai), clear);
    RenGetRecord(away)->flags &= ~kRenFlagInWorld;
    Frame(0.75f);
    int count = ai->perception.ZeroGCount();
    for (int i = 0; i < count; ++i)
        EXPECT_NE(ai->perception.ZeroGEntry(i).object, away);
    EXPECT_EQ(count, 2);
    WorldTest::UseCollisionWorld(nullptr);
}

// The ability the brain starts an AI on: its data's target is the
// perception's, its second target what the ability needs (the visible
// area-effect object for an ability that needs one, which the AI announces,
// else that same target), and the check's reasons are the new ability's.
TEST_F(AIPerceptionTest, TheAbilityAnAIStartsAimsItsDataAtTheTargetAndAtTheObjectTheAbilityNeeds)
{
    struct Voices : VoiceManager {
        bool PlayVoiceEvent(RenID ren, int event) override
        {
            played.push_back({ren, event});
            return true;
        }
        std::vector<std::pair<RenID, int>> played;
    } voices;
    VoiceManager* const savedVoices = gpVoiceManager;
    gpVoiceManager = &voices;
    const RenID enemy = Enemy("enemy", Vec4(0, 0, 10, 1));
    const RenID barrel = AreaEffectObject("barrel", Vec4(3, 0, 10, 1), 5, 100);
    AIComp* ai = MakeObjectUser(enemy);
    for (int i = 0; i < 30 && !ai->perception.IsAOEObjectVisible(); ++i)
        Frame();
    ASSERT_TRUE(ai->perception.IsAOEObjectVisible());
    voices.played.clear();

    ai->abilityCheckReasons = 0;
    Def("area")->mInitiateCheck.fMaxRange = 5.0f;   // the target stands 10 away
    ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityKey("area"), 50000, nullptr);
    EXPECT_EQ(ai->currentAbility, AbilityKey("area"));
    EXPECT_EQ(ai->abilityData.target, enemy);
    EXPECT_EQ(ai->abilityData.secondaryTarget, barrel) << "the object the ability needs";
    EXPECT_EQ(voices.played, (std::vector<std::pair<RenID, int>>{{ai->renID, kVoiceEventAttackDestructible}}));
    EXPECT_EQ(ai->abilityCheckReasons & kAbilityOutOfRange, kAbilityOutOfRange) << "the new ability's check, taken at once";

    voices.played.clear();
    ai->abilityData.rank = 3;
    ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityKey("other"), 50000, nullptr);
    EXPECT_EQ(ai->abilityData.target, enemy);
    EXPECT_EQ(ai->abilityData.secondaryTarget, enemy) << "an ability that needs nothing more";
    EXPECT_EQ(ai->abilityData.rank, -1) << "the data starts afresh";
    EXPECT_TRUE(voices.played.empty());
    gpVoiceManager = savedVoices;
}

} // namespace

// The boss set pieces of an AI in the abilities' test world, driven the way
// the move set drives them (cues, chore-finished and go events): the vazid
// dash's wind-up, stops, walls, hits and blocking; the vazid reaction's time
// and facing idle; the dash lightning's legs and direction signals; the
// impressive moves' shield, projectiles and lift.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIAnimServices.h"
#include "game/ai/AIBehavior.h"
#include "game/ai/AIBehaviorBoss.h"
#include "game/ai/AIBehaviorDataPool.h"
#include "game/ai/AIBehaviorStorm.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/AnimationMoveSetBody.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/PathFinder.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/GameSchemas.h"

#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "input/MorvekInput.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

struct BossLaunch {
    int kind;
    Vec4 start, direction;
    RenID target;
};

struct BossProjectiles : ProjectileManager {
    RenID Launch(int kind, const Vec4& start, const Vec4& direction, float, float, RenID, RenID target,
                 const AbilityAssetKey&, RenID) override
    {
        launched.push_back({kind, start, direction, target});
        return 0;
    }
    std::vector<BossLaunch> launched;
};

std::vector<RenID>* gBossHits = nullptr;   // targets of the dash ability's hits

bool RecordBossHit(RenID, AbilityAssetKey, AbilityData* data)
{
    gBossHits->push_back(data->target);
    return true;
}

float gBossDraw = 0.5f;
float BossDraw() { return gBossDraw; }

constexpr uint32_t kLinkedAAsset = 0x8FEB0980;

class BossTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        RegisterGripAbilityAttribSchema();
        RegisterLightningAttribSchema();
        RegisterRangedWeaponAttribSchema();   // the linked abilities A and B
        RegisterProjectileAttribSchema();
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        RegisterAIBehaviorAttribSchema();
        nav = new NavManager;
        nav->Start();
        gpNavManager = nav;
        gpMobilityManager = &mobility;
        gpPathFinder = &finder;
        gpProjectileManager = &projectiles;
        GetAIBehaviorDataPool().Clear();
        GetQuorvaneServices().random = &BossDraw;
        gBossDraw = 0.5f;
        boss = Make("boss", Vec4(0, 0, 0, 1), kCharacter | kAI);
        aiManager->InitAIComp(boss);
        mobility.CreateMobilityComp(boss);
        mobility.InitMobilityComp(boss);
        target = Make("target", Vec4(0, 0, 10, 1), kCharacter);
        for (const RenID ren : {boss, target}) {
            GameComp* game = gpGameManager->FindGameComp(ren);
            game->SetMaxHealth(100.0f);
            game->SetHealth(100.0f);
        }
        SetEnergy(boss, 100.0f);
        ai = AI(boss);
        ai->target = target;
        Ability* plain = Def("plain");
        SetFloat(plain, kVurorDashSpeedAttrib, 10.0f);
        SetFloat(plain, kVurorDashDurationAttrib, 1.0f);
        SetFloat(plain, kVurorDashImpactRadiusAttrib, 0.5f);
        plain->mExecution.funcAbility = ABILITYFUNC_HEAL;   // its hits are recorded
        RegisterAbilityStart(ABILITYFUNC_HEAL, RecordBossHit);
        gBossHits = &hits;
    }
    void TearDown() override
    {
        if (CollisionSystem::GetWorld()) {
            CollisionSystem::SetWorld(nullptr);
            CollisionSystem::SetHooks(savedCollisionHooks);
        }
        ai->behaviors.DestroyAll();
        mobility.DestroyAllComps();
        gpProjectileManager = nullptr;
        gpPathFinder = nullptr;
        gpMobilityManager = nullptr;
        gpNavManager = nullptr;
        delete nav;
        GetAIBehaviorDataPool().Clear();
        gBossHits = nullptr;
        AbilityWorld::TearDown();
    }

    template <class T>
    T& Start(int type, const AIBehaviorData* data = nullptr)
    {
        const AIBehaviorData empty;
        ai->currentAbility = AbilityKey("plain");
        ai->brain->StartBehavior(type, 0.0f, ai->currentAbility, kAIBrainPickPriority, data ? data : &empty);
        return *static_cast<T*>(ai->behaviors.GetBehavior(type));
    }
    void StopBehaviour() { ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr); }
    void Place(RenID ren, const Vec4& at) { RenRecordSetPosition(RenGetRecord(ren), at); }
    bool Event(uint32_t crc, const void* data = nullptr) { return ai->behaviors.HandleEvent(crc, data); }

    // The dash through its wind-up: the cue, then the chore's end.
    AIBehaviorVurorDash& Dash()
    {
        auto& dash = Start<AIBehaviorVurorDash>(eBehaviorVurorDash);
        dash.Think();
        dash.OnEventCue(NameCrc("StartDash"), 0);
        Event(kBossChoreFinishedEvent);
        return dash;
    }

    // The physics world answers the casts; Rens own their bodies.
    void UsePhysics()
    {
        savedCollisionHooks = CollisionSystem::GetHooks();
        CollisionSystem::Hooks hooks = savedCollisionHooks;
        hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* e) { return e ? RenGetRecord(e->owner) : nullptr; };
        hooks.renOfHandle = [](uint32_t ren) { return RenGetRecord(ren); };
        CollisionSystem::SetHooks(hooks);
        CollisionSystem::SetWorld(rig.world);
    }
    RenID Body(const char* name, const Vec4& at, float hx, float hy, float hz, hkpMotion::MotionType type)
    {
        const RenID id = Make(name, at, kPlain);
        PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(id);
        MorvekPhysicsEntity_Havok* body = CharacterRoom::Box(*rig.world, at.x, at.y, at.z, hx, hy, hz, 0.0f, type);
        body->SetTypeFlags(type == hkpMotion::MOTION_FIXED ? MorvekCollisionFlags::kStatic : MorvekCollisionFlags::kDynamic);
        body->owner = id;
        body->SetCollisionTypeCountData(comp->typeCounts);
        comp->bodies.push_back({body, 1u, -1, 1});
        comp->Activate();
        return id;
    }

    NavManager* nav = nullptr;
    MobilityManager mobility;
    PathFinder finder;
    BossProjectiles projectiles;
    CollisionSystem::Hooks savedCollisionHooks;
    std::vector<RenID> hits;
    RenID boss = 0, target = 0;
    AIComp* ai = nullptr;
};

// ---- Vazid dash ----

TEST_F(BossTest, ADashWhoseWindUpEndsBeforeItsCueNeverStartsAndTimesOut)
{
    auto& dash = Start<AIBehaviorVurorDash>(eBehaviorVurorDash);
    dash.Think();
    ASSERT_EQ(dash.state, AIBehaviorVurorDash::kWindingUp);
    EXPECT_FALSE(Event(kBossChoreFinishedEvent)) << "the chore's end before the cue falls to the base";
    EXPECT_EQ(dash.state, AIBehaviorVurorDash::kWindingUp);
    EXPECT_FALSE(dash.OnEventCue(NameCrc("DashStart"), 0)) << "only StartDash is the dash's cue";
    Advance(14.9f);
    dash.Think();
    EXPECT_EQ(dash.state, AIBehaviorVurorDash::kWindingUp);
    Advance(0.2f);
    dash.Think();
    EXPECT_EQ(dash.state, AIBehaviorVurorDash::kFinished);
    EXPECT_FALSE(dash.Validate());
}

// The target stands 2.5 away, inside the stop distance of 3: a homing dash
// ends on its first dashing update, a straight one keeps going.
TEST_F(BossTest, OnlyAHomingDashStopsAtTheStopDistance)
{
    struct Case {
        const char* name;
        bool homing;
        int state;
    } cases[] = {
        {"homing", true, AIBehaviorVurorDash::kRecovering},
        {"straight", false, AIBehaviorVurorDash::kDashing},
    };
    SetFloat(Def("plain"), kVurorDashStopDistanceAttrib, 3.0f);
    Place(target, Vec4(0, 0, 2.5f, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBool(Def("plain"), kVurorDashHomingAttrib, c.homing);
        Advance(0.1f);
        auto& dash = Dash();
        ASSERT_EQ(dash.state, AIBehaviorVurorDash::kDashing);
        EXPECT_NEAR(dash.stopDistanceSq, 9.0f, 1e-5f);
        dash.Think();
        EXPECT_EQ(dash.state, c.state);
        EXPECT_TRUE(hits.empty()) << "no contact";
        StopBehaviour();
    }
}

TEST_F(BossTest, AStaticWallEndsTheDashAtOnceAndADynamicCrateIsHitInstead)
{
    struct Case {
        const char* name;
        hkpMotion::MotionType type;
        int state;
    } cases[] = {
        {"static wall", hkpMotion::MOTION_FIXED, AIBehaviorVurorDash::kRecovering},
        {"dynamic crate", hkpMotion::MOTION_DYNAMIC, AIBehaviorVurorDash::kDashing},
    };
    UsePhysics();
    Place(target, Vec4(0, 0, 30, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hits.clear();
        // Across the way, from the ground to above the wall probe's height.
        const RenID block = Body(c.name, Vec4(0, 1.5f, 1.4f, 1), 2.0f, 1.5f, 0.2f, c.type);
        Advance(0.1f);
        auto& dash = Dash();
        dash.Think();   // the wall test is this update's, after the impacts
        dash.Think();   // the expired timer ends the dash here
        EXPECT_EQ(dash.state, c.state);
        EXPECT_EQ(std::count(hits.begin(), hits.end(), block), 1) << "the sweep's hit comes before the wall test";
        StopBehaviour();
        gpPhysicsManager->DestroyComp(block);
    }
}

// The dash sweeps the same enemy on every update: one hit until 1.5 s have
// passed since it, then another; ten in one activation at most.
TEST_F(BossTest, ASweptEnemyIsHitOnceEveryOneAndAHalfSecondsAndTenHitsAtMost)
{
    UsePhysics();
    Place(target, Vec4(0, 0, 30, 1));
    SetFloat(Def("plain"), kVurorDashDurationAttrib, 100.0f);
    const RenID enemy = Body("enemy", Vec4(0, 0, 0.6f, 1), 0.3f, 0.3f, 0.3f, hkpMotion::MOTION_KEYFRAMED);
    auto& dash = Dash();
    const auto count = [&] { return int(std::count(hits.begin(), hits.end(), enemy)); };
    dash.Think();
    EXPECT_EQ(count(), 1);
    Advance(1.4f);
    dash.Think();
    EXPECT_EQ(count(), 1) << "swept again within 1.5 s";
    Advance(0.2f);
    dash.Think();
    EXPECT_EQ(count(), 2) << "and again after";
    for (int i = 0; i < 20; ++i) {
        Advance(1.6f);
        dash.Think();
    }
    EXPECT_EQ(count(), AIBehaviorVurorDash::kMaxHits);
    EXPECT_EQ(dash.hitCount, AIBehaviorVurorDash::kMaxHits);
    StopBehaviour();
    EXPECT_EQ(dash.hitCount, 0) << "the list empties at the end";
    gpPhysicsManager->DestroyComp(enemy);
}

TEST_F(BossTest, ARefusedCostFinishesTheDashAtActivationWithoutAimOrEffect)
{
    SetFloat(Def("plain"), kVurorCostAttrib, 50.0f);
    SetBool(Def("plain"), kVurorCostRefuseEmptyAttrib, true);
    SetInt(Def("plain"), kVurorDashTargetEffectAttrib, 77);
    SetEnergy(boss, -5.0f);   // already overspent
    auto& dash = Start<AIBehaviorVurorDash>(eBehaviorVurorDash);
    EXPECT_EQ(dash.state, AIBehaviorVurorDash::kFinished);
    EXPECT_EQ(dash.dashTarget, 0u);
    EXPECT_FALSE(ai->perception.IsTargetLocked());
    EXPECT_FLOAT_EQ(Energy(boss), -5.0f);
}

TEST_F(BossTest, BlockingForMoreThanHalfASecondAbandonsTheDash)
{
    struct Case {
        const char* name;
        int32_t reason;
        int updates;   // of 0.1 s, each blocked
        bool abandoned;
    } cases[] = {
        {"0.5 s", 3, 5, false},
        {"0.6 s", 3, 6, true},
        {"its own animation, 1 s", 11, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& dash = Start<AIBehaviorVurorDash>(eBehaviorVurorDash);
        for (int i = 0; i < c.updates; ++i) {
            Step(0.1f);
            EXPECT_TRUE(Event(NameCrc("BehaviorGetBlockedByAnimation"), &c.reason));
            dash.Think();
        }
        Step(0.1f);
        dash.Think();
        EXPECT_EQ(dash.state == AIBehaviorVurorDash::kFinished, c.abandoned);
        StopBehaviour();
    }
}

// A script's order: speed 7, duration 2 and its own target; −1 keeps the ability's.
TEST_F(BossTest, AScriptedDashOrderSetsSpeedDurationAndTarget)
{
    const RenID other = Make("other", Vec4(5, 0, 5, 1));
    struct Case {
        const char* name;
        float speed, duration;
        RenID ren;
        float wantSpeed, wantDuration;
        RenID wantTarget;
    } cases[] = {
        {"all set", 7.0f, 2.0f, other, 7.0f, 2.0f, other},
        {"the creator's defaults", -1.0f, -1.0f, 0, 10.0f, 1.0f, target},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIBehaviorData order;
        order.kind = kBehaviorDataDash;
        order.values[0] = c.speed;
        order.values[1] = c.duration;
        order.ren = c.ren;
        auto& dash = Start<AIBehaviorVurorDash>(eBehaviorVurorDash, &order);
        EXPECT_FLOAT_EQ(dash.speed, c.wantSpeed);
        EXPECT_FLOAT_EQ(dash.duration, c.wantDuration);
        EXPECT_EQ(dash.dashTarget, c.wantTarget);
        EXPECT_TRUE(ai->perception.IsTargetLocked());
        StopBehaviour();
        EXPECT_FALSE(ai->perception.IsTargetLocked());
    }
}

TEST_F(BossTest, TheDashTargetGoingAwayMidDashFallsBackToTheOwnersForwardAxis)
{
    SetBool(Def("plain"), kVurorDashHomingAttrib, true);
    const RenID victim = Make("victim", Vec4(0, 0, 8, 1));
    AIBehaviorData order;
    order.kind = kBehaviorDataDash;
    order.values[0] = order.values[1] = -1.0f;
    order.ren = victim;
    auto& dash = Start<AIBehaviorVurorDash>(eBehaviorVurorDash, &order);
    dash.Think();
    dash.OnEventCue(NameCrc("StartDash"), 0);
    Event(kBossChoreFinishedEvent);
    RenDestroy(victim);
    Advance(0.1f);
    dash.Think();
    EXPECT_NEAR(dash.direction.z, 1.0f, 1e-5f);
    EXPECT_FALSE(std::isnan(dash.probeEnd.x));
    StopBehaviour();
}

// ---- The animation's answers ----

// Bound as the game binds them: a chore's cue reaches the behaviour's cue
// handler, and one it does not take (the storm's go cue) its brain and so
// its behaviour; a finished block the brain hears as the chore's end; a
// chore-less move-set state runs the current ability with the AI's data.
TEST_F(BossTest, CuesFinishedBlocksAndChorelessStatesReachTheAIAsTheGameBindsThem)
{
    const GameAnimServices savedAnim = GetGameAnimServices();
    const ChoreManagerServices savedChores = GetChoreManagerServices();
    const MoveSetBodyServices savedBody = GetMoveSetBodyServices();
    BindAIAnimServices();
    const GameAnimServices& anim = GetGameAnimServices();
    ASSERT_TRUE(anim.aiAnimCue && GetChoreManagerServices().sendBrainMessage && GetMoveSetBodyServices().runMoveSetAbility);

    auto& dash = Start<AIBehaviorVurorDash>(eBehaviorVurorDash);
    dash.Think();
    EXPECT_TRUE(anim.aiAnimCue(boss, NameCrc("StartDash"), 0));
    EXPECT_TRUE(dash.dashCueReceived);
    GetChoreManagerServices().sendBrainMessage(boss, ChoreManager::kBlockFinishedMessage, 3);
    EXPECT_EQ(dash.state, AIBehaviorVurorDash::kDashing) << "the wind-up's end starts the dash";
    EXPECT_FALSE(anim.aiAnimCue(boss, NameCrc("NobodysCue"), 0));
    EXPECT_FALSE(anim.aiAnimCue(target, NameCrc("StartDash"), 0)) << "no AI";
    StopBehaviour();

    auto& debris = Start<AIBehaviorDebrisStorm>(eBehaviorDebrisStorm);
    debris.Think();
    ASSERT_EQ(debris.state, AIBehaviorDebrisStorm::kStart);
    EXPECT_TRUE(anim.aiAnimCue(boss, kStormGoCue, 0)) << "the go cue through the brain";
    debris.Think();
    EXPECT_NE(debris.state, AIBehaviorDebrisStorm::kStart);
    StopBehaviour();

    ai->currentAbility = AbilityKey("plain");
    ai->abilityData.target = target;
    GetMoveSetBodyServices().runMoveSetAbility(boss);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], target);
    ai->currentAbility = AbilityAssetKey();
    GetMoveSetBodyServices().runMoveSetAbility(boss);
    EXPECT_EQ(hits.size(), 1u) << "no ability and no move set: nothing runs";

    GetGameAnimServices() = savedAnim;
    GetChoreManagerServices() = savedChores;
    GetMoveSetBodyServices() = savedBody;
}

// ---- Vazid reaction ----

TEST_F(BossTest, AReactionWithEqualBoundsLastsExactlyThatLongFacingTheWholeTime)
{
    SetFloat(Def("plain"), kVurorReactionMinAttrib, 2.0f);
    SetFloat(Def("plain"), kVurorReactionMaxAttrib, 2.0f);
    gBossDraw = 0.9f;
    auto& reaction = Start<AIBehaviorVurorReaction>(eBehaviorVurorReaction);
    EXPECT_FLOAT_EQ(reaction.reactionTimer.Duration(), 2.0f);
    EXPECT_TRUE(reaction.IsBlockingBrain());
    Step(1.9f);
    reaction.Think();
    Step(0.05f);
    EXPECT_TRUE(reaction.Validate());
    EXPECT_TRUE(InSignalOf(boss, kIn_IdleFace));
    Step(0.1f);
    EXPECT_FALSE(reaction.Validate());
    EXPECT_TRUE(InSignalOf(boss, kIn_IdleFace)) << "until the controller lets it go";
    StopBehaviour();
    EXPECT_FALSE(InSignalOf(boss, kIn_IdleFace));
    EXPECT_FALSE(ai->perception.IsTargetLocked());
}

// ---- Dash lightning ----

TEST_F(BossTest, DashLightningCountsItsLegsAndFinishesOnTheLastZap)
{
    struct Case {
        const char* name;
        int iterations;
        int zapsToFinish;
    } cases[] = {{"0", 0, 1}, {"1", 1, 1}, {"3", 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetInt(Def("plain"), NameCrc("ability_impressive_max_iterations"), c.iterations);
        gBossDraw = 0.9f;
        auto& lightning = Start<AIBehaviorOverlordDashLightning>(eBehaviorOverlordDashLightning);
        EXPECT_TRUE(InSignalOf(boss, kIn_DashLightning));
        ASSERT_TRUE(lightning.OnEventCue(NameCrc("StartComplete"), 0));
        for (int zap = 1; zap <= c.zapsToFinish; ++zap) {
            EXPECT_TRUE(lightning.OnEventCue(NameCrc("DashComplete"), 0));
            EXPECT_EQ(lightning.state, AIBehaviorOverlordDashLightning::kZapping);
            EXPECT_TRUE(InSignalOf(boss, kIn_Zap));
            EXPECT_TRUE(lightning.OnEventCue(NameCrc("ZapComplete"), 0));
            EXPECT_EQ(lightning.state == AIBehaviorOverlordDashLightning::kFinished, zap == c.zapsToFinish);
        }
        EXPECT_EQ(lightning.zapCount, c.zapsToFinish);
        StopBehaviour();
        EXPECT_FALSE(InSignalOf(boss, kIn_DashLightning));
        EXPECT_FALSE(InSignalOf(boss, kIn_Zap));
    }
}

// The boss faces +z (its side axis +x). Draws u give the component 2u − 1.
TEST_F(BossTest, EachDashLegRaisesTheSignalOfItsDirectionsSector)
{
    struct Case {
        const char* name;
        float draw;   // both components
        int signal;
    } cases[] = {
        {"both 0: the degenerate (1, 0, 0), the positive side", 0.5f, kIn_DashLeft},
        {"(0.8, 0, 0.8), exactly diagonal: the side wins", 0.9f, kIn_DashLeft},
        {"(−0.8, 0, −0.8): the negative side", 0.1f, kIn_DashRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBossDraw = c.draw;
        auto& lightning = Start<AIBehaviorOverlordDashLightning>(eBehaviorOverlordDashLightning);
        lightning.OnEventCue(NameCrc("StartComplete"), 0);
        EXPECT_EQ(lightning.state, AIBehaviorOverlordDashLightning::kDashing);
        for (const int signal : {kIn_DashForward, kIn_DashBackward, kIn_DashLeft, kIn_DashRight})
            EXPECT_EQ(InSignalOf(boss, signal), signal == c.signal) << signal;
        EXPECT_FALSE(lightning.OnEventCue(NameCrc("DashStart"), 0)) << "the move set goes on to its own handling";
        for (const int signal : {kIn_DashForward, kIn_DashBackward, kIn_DashLeft, kIn_DashRight})
            EXPECT_FALSE(InSignalOf(boss, signal));
        StopBehaviour();
    }
}

TEST_F(BossTest, TheForwardAndBackwardSectorsRaiseTheirSignals)
{
    // Draws alternate: a, then b. With (0, 0, ±1) the direction is straight ahead or back.
    struct Case {
        const char* name;
        float a, b;
        int signal;
    } cases[] = {
        {"ahead", 0.5f, 1.0f, kIn_DashForward},
        {"behind", 0.5f, 0.0f, kIn_DashBackward},
    };
    static float draws[2];
    static int next = 0;
    GetQuorvaneServices().random = [] { return draws[next++ % 2]; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draws[0] = c.a;
        draws[1] = c.b;
        next = 0;
        auto& lightning = Start<AIBehaviorOverlordDashLightning>(eBehaviorOverlordDashLightning);
        lightning.OnEventCue(NameCrc("StartComplete"), 0);
        EXPECT_TRUE(InSignalOf(boss, c.signal));
        StopBehaviour();
    }
}

// ---- Impressive moves ----

class ImpressiveTest : public BossTest {
protected:
    void SetUp() override
    {
        extraFiles.push_back({"Plenk/runtime/inputMaps/empty.inputmap.xml", "<MAP>\n</MAP>\n"});
        BossTest::SetUp();
        player = Make("player", Vec4(0, 0, 20, 1), kCharacter | kPlayer);
        input.AddInputMapFolder("Plenk/runtime/inputMaps/");
        engine.input = &input;
        RenAttribSetBoolean(boss, 0x0A4756AB, true);   // the boss has a shield Ren, out of the world
        CharacterOf(boss)->Init();
    }
    void TearDown() override
    {
        engine.input = nullptr;
        BossTest::TearDown();
    }
    AIBehaviorOvvraNurrim& Move(int mode)
    {
        SetInt(Def("plain"), kImpressiveModeAttrib, mode);
        return Start<AIBehaviorOvvraNurrim>(eBehaviorOvvraNurrim);
    }
    bool Shield() { return CharacterOf(boss)->IsShieldActive(); }
    RenID player = 0;
    MorvekInput input;
};

TEST_F(ImpressiveTest, ABossThatCannotPayStartsFinishedWithoutAShield)
{
    SetFloat(Def("plain"), kVurorCostAttrib, 50.0f);
    SetBool(Def("plain"), kVurorCostRefuseEmptyAttrib, true);
    SetEnergy(boss, -5.0f);
    auto& move = Move(1);
    EXPECT_TRUE(move.finished);
    EXPECT_FALSE(move.Validate());
    EXPECT_FALSE(Shield());
}

TEST_F(ImpressiveTest, TheShieldGoesUpAndDownExceptInModeFour)
{
    struct Case {
        int mode;
        bool shield;
    } cases[] = {{1, true}, {2, true}, {3, true}, {4, false}, {5, true}, {6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CharacterOf(boss)->DisableShield();
        auto& move = Move(c.mode);
        EXPECT_EQ(Shield(), c.shield);
        EXPECT_FALSE(Event(NameCrc("BehaviorGetBlockedByVurizize")));
        EXPECT_EQ(move.finished, c.mode != 4) << "a physical block ends every move but the fourth";
        if (c.mode == 4)
            CharacterOf(boss)->EnableShield(2.0f, 1.0f);
        StopBehaviour();
        EXPECT_EQ(Shield(), c.mode == 4) << "mode 4 leaves a shield it did not raise";
    }
}

TEST_F(ImpressiveTest, TheFireCueLaunchesTheMovesProjectiles)
{
    SetFloat(Def("plain"), kImpressiveSpikeBackAttrib, 2.0f);
    SetFloat(Def("plain"), kImpressiveSpikeSideAttrib, 1.0f);
    struct Case {
        int mode;
        int count;
        int kind;
    } cases[] = {
        {1, 1, PROJECTILE_TYPE_VURORPUSH}, {2, 1, PROJECTILE_TYPE_QUORRLSPIKE}, {3, 2, PROJECTILE_TYPE_QUORRLSPIKE},
        {4, 0, 0}, {5, 1, PROJECTILE_TYPE_VURORPUSH}, {6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        projectiles.launched.clear();
        auto& move = Move(c.mode);
        EXPECT_TRUE(Event(NameCrc("Behavior_FireImpressiveMoveProjectile")));
        ASSERT_EQ(int(projectiles.launched.size()), c.count);
        for (const BossLaunch& l : projectiles.launched) {
            EXPECT_EQ(l.kind, c.kind);
            EXPECT_EQ(l.target, target);
        }
        EXPECT_EQ(move.launchPending, c.count == 0) << "only a launch clears it";
        if (c.mode == 3) {
            // Target at (0, 0, 10): 2 towards the boss is (0, 0, 8), ±1 across it.
            const Vec4 a = projectiles.launched[0].start, b = projectiles.launched[1].start;
            EXPECT_NEAR(std::fabs(a.x), 1.0f, 1e-5f);
            EXPECT_NEAR(a.x + b.x, 0.0f, 1e-5f);
            EXPECT_NEAR(a.z, 8.0f, 1e-5f);
            EXPECT_NEAR(a.y, 0.0f, 1e-5f) << "at the boss's height";
        }
        StopBehaviour();
    }
}

TEST_F(ImpressiveTest, SpikesNeedALiveTargetAndStayPendingWithoutOne)
{
    auto& move = Move(3);
    ai->target = 0;
    Event(NameCrc("Behavior_FireImpressiveMoveProjectile"));
    EXPECT_TRUE(projectiles.launched.empty());
    EXPECT_TRUE(move.launchPending);
    StopBehaviour();
}

TEST_F(ImpressiveTest, ModeSixLiftsTheTargetOnTheBoneAndAlwaysGivesThePlayerBack)
{
    ai->target = player;
    auto& move = Move(6);
    ASSERT_EQ(input.GetMapStack(0).size(), 1u) << "the player's input is blocked";
    EXPECT_EQ(input.GetMapStack(0)[0].map->name, "empty");
    EXPECT_EQ(move.phase, AIBehaviorOvvraNurrim::kStart);
    EXPECT_TRUE(Event(NameCrc("Behavior_Cue1")));
    EXPECT_EQ(move.phase, AIBehaviorOvvraNurrim::kStartPickup);
    EXPECT_TRUE(InSignalOf(player, kIn_MidAirStruggle));
    move.Think();
    EXPECT_EQ(move.phase, AIBehaviorOvvraNurrim::kPickup);
    move.Think();
    EXPECT_EQ(move.phase, AIBehaviorOvvraNurrim::kPickup) << "it follows the bone until the second cue";
    EXPECT_TRUE(Event(NameCrc("Behavior_Cue2")));
    EXPECT_FALSE(InSignalOf(player, kIn_MidAirStruggle));
    move.Think();
    EXPECT_EQ(move.phase, AIBehaviorOvvraNurrim::kFinishDelay);
    EXPECT_TRUE(Event(NameCrc("Behavior_Cue1")));
    EXPECT_TRUE(InSignalOf(player, kIn_MidAirStruggle));
    StopBehaviour();
    EXPECT_TRUE(input.GetMapStack(0).empty());
    EXPECT_FALSE(InSignalOf(player, kIn_MidAirStruggle)) << "a deactivation mid-lift lowers the struggle";
}

// Without the "empty" map the push fails: the deactivation then leaves the
// player's own map where it is.
TEST_F(ImpressiveTest, AFailedInputPushTakesNoMapAwayFromThePlayer)
{
    MorvekInput other;
    engine.input = &other;
    auto& move = Move(6);
    EXPECT_FALSE(move.inputPushed);
    other.AddInputMapFolder("Plenk/runtime/inputMaps/");
    ASSERT_EQ(other.PushInputMap("empty", 0), kInputOk);   // the player's, pushed after the move began
    StopBehaviour();
    EXPECT_EQ(other.GetMapStack(0).size(), 1u);
    engine.input = &input;
}

TEST_F(ImpressiveTest, TheEndOfTheMovesChoreFinishesIt)
{
    auto& move = Move(2);
    EXPECT_TRUE(Event(kBossChoreFinishedEvent));
    EXPECT_TRUE(move.finished);
    EXPECT_TRUE(Event(kBossIgnoredEventA));
    StopBehaviour();
    EXPECT_EQ(move.mode, 0);
}

} // namespace

// ---- Object storms ----

namespace {

class StormTest : public BossTest {
protected:
    void SetUp() override
    {
        BossTest::SetUp();
        UsePhysics();
        if (SocialComp* comp = social->GetOrCreateSocialComp(boss))
            comp->socialFlags = eSocialFlagsEnemy;
        Ability* plain = Def("plain");
        SetFloat(plain, kStormRadiusAttrib, 10.0f);
        SetFloat(plain, kStormStiffnessAttrib, 5.0f);
        SetFloat(plain, kStormGatherHeightAttrib, 3.0f);
        SetInt(plain, NameCrc("ability_impressive_max_objects"), 20);
        SetFloat(plain, NameCrc("ability_vulnerable_time"), 2.0f);
        Advance(0.1f);
    }
    void TearDown() override
    {
        ai->behaviors.DestroyAll();
        for (const RenID ren : objects)
            gpPhysicsManager->DestroyComp(ren);
        BossTest::TearDown();
    }
    // A loose object of the weight class: a dynamic cube the boss may lift.
    RenID Loose(const Vec4& at, int weight = 2)
    {
        const RenID id = Body("loose", at, 0.25f, 0.25f, 0.25f, hkpMotion::MOTION_DYNAMIC);
        SocialComp* comp = social->GetOrCreateSocialComp(id);
        comp->socialFlags = eSocialFlagsObject;
        comp->targetPriorityWeight = 1.0f;
        RenAttribSetInt(id, NameCrc("weight_description"), weight);
        objects.push_back(id);
        return id;
    }
    int Held(const RenID* slots, int count) const
    {
        return int(std::count_if(slots, slots + count, [](RenID r) { return r != 0; }));
    }
    // Charging, picking, and the go cue: the bombardment lifts.
    AIBehaviorOverlordBombardment& Bombard()
    {
        auto& storm = Start<AIBehaviorOverlordBombardment>(eBehaviorOverlordBombardment);
        storm.Think();
        storm.Think();
        return storm;
    }
    std::vector<RenID> objects;
};

TEST_F(StormTest, WithoutObjectsToTakeEitherStormFinishesInItsFirstPickingUpdate)
{
    SetInt(Def("plain"), NameCrc("ability_impressive_max_objects"), 0);
    Loose(Vec4(2, 0.5f, 2, 1));
    auto& bombard = Start<AIBehaviorOverlordBombardment>(eBehaviorOverlordBombardment);
    bombard.Think();
    EXPECT_EQ(bombard.state, AIBehaviorOverlordBombardment::kPicking);
    EXPECT_TRUE(InSignalOf(boss, kIn_Bombardment));
    bombard.Think();
    EXPECT_EQ(bombard.state, AIBehaviorOverlordBombardment::kFinished);
    StopBehaviour();
    auto& debris = Start<AIBehaviorDebrisStorm>(eBehaviorDebrisStorm);
    EXPECT_TRUE(InSignalOf(boss, kIn_DebrisStorm));
    debris.Think();
    EXPECT_EQ(debris.state, AIBehaviorDebrisStorm::kStart) << "it waits for the go cue";
    EXPECT_TRUE(Event(kStormGoCue));
    debris.Think();
    debris.Think();
    EXPECT_EQ(debris.state, AIBehaviorDebrisStorm::kFinished);
    EXPECT_EQ(Held(debris.held, AIBehaviorDebrisStorm::kSlots), 0);
}

TEST_F(StormTest, OnlyTheWeightClassesEachStormLiftsAreTaken)
{
    const RenID light = Loose(Vec4(2, 0.5f, 2, 1), 1);
    const RenID middle = Loose(Vec4(-2, 0.5f, 2, 1), 2);
    const RenID heavy = Loose(Vec4(0, 0.5f, 3, 1), 3);
    auto& bombard = Bombard();
    EXPECT_FALSE(bombard.HoldsObject(light));
    EXPECT_TRUE(bombard.HoldsObject(middle));
    EXPECT_TRUE(bombard.HoldsObject(heavy));
    StopBehaviour();
    auto& debris = Start<AIBehaviorDebrisStorm>(eBehaviorDebrisStorm);
    Event(kStormGoCue);
    debris.Think();
    debris.Think();
    RenID got[3] = {};
    ASSERT_EQ(debris.GetFocusObjects(got, 3), 1);
    EXPECT_EQ(got[0], middle);
}

TEST_F(StormTest, ADebrisStormWithFourGroupsAndSixObjectsTakesOneObjectPerGroup)
{
    for (int i = 0; i < 8; ++i)
        Loose(Vec4(float(i) - 4.0f, 0.5f, 3, 1));
    SetInt(Def("plain"), NameCrc("ability_impressive_max_objects"), 6);
    SetInt(Def("plain"), NameCrc("ability_debris_storm_grip_groups"), 4);
    auto& debris = Start<AIBehaviorDebrisStorm>(eBehaviorDebrisStorm);
    Event(kStormGoCue);
    debris.Think();
    debris.Think();
    ASSERT_EQ(debris.state, AIBehaviorDebrisStorm::kLifting);
    EXPECT_EQ(Held(debris.held, AIBehaviorDebrisStorm::kSlots), 4);
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(debris.group[g], g);
    // Each object is its group's anchor, above the boss (facing +z).
    EXPECT_NEAR(debris.holdPoints[0].x, -2.0f, 1e-4f);
    EXPECT_NEAR(debris.holdPoints[3].y, 4.25f, 1e-4f);
}

// Of two objects equally far from the target, the one in the lower slot goes first.
TEST_F(StormTest, TheBombardmentThrowsTheNearestObjectAndTheLowerSlotOfEquals)
{
    Loose(Vec4(-1, 0.5f, 2, 1));
    Loose(Vec4(1, 0.5f, 2, 1));
    auto& storm = Bombard();
    ASSERT_EQ(storm.state, AIBehaviorOverlordBombardment::kLifting);
    const RenID first = storm.held[0], second = storm.held[1];
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    storm.state = AIBehaviorOverlordBombardment::kThrowing;
    storm.waitingForCue = false;
    storm.Think();
    EXPECT_EQ(storm.held[0], 0u);
    EXPECT_EQ(storm.held[1], second);
    EXPECT_TRUE(storm.thrownAny);
    EXPECT_EQ(storm.state, AIBehaviorOverlordBombardment::kAiming);
}

// Every object is taken by another attacker before the first throw: once the
// boss is ready it finishes, never vulnerable. The lift gave up after 6 s.
TEST_F(StormTest, ABombardmentRobbedOfEveryObjectBeforeItsFirstThrowNeverTurnsVulnerable)
{
    const RenID a = Loose(Vec4(-1, 0.5f, 2, 1)), b = Loose(Vec4(1, 0.5f, 3, 1));
    const RenID thief = Make("thief", Vec4(5, 0, 5, 1));
    auto& storm = Bombard();
    ASSERT_EQ(storm.state, AIBehaviorOverlordBombardment::kLifting);
    Advance(7.0f);
    storm.Think();
    EXPECT_EQ(storm.state, AIBehaviorOverlordBombardment::kLifting) << "the lift waits for the go cue";
    Event(kStormGoCue);
    Advance(0.1f);
    storm.Think();
    EXPECT_EQ(storm.state, AIBehaviorOverlordBombardment::kLifting) << "the objects cannot rise: the world is not stepped";
    Advance(6.0f);
    storm.Think();
    EXPECT_EQ(storm.state, AIBehaviorOverlordBombardment::kAiming) << "more than 6 s: the lift ends anyway";
    storm.Think();
    EXPECT_EQ(storm.state, AIBehaviorOverlordBombardment::kWaiting);
    for (const RenID r : {a, b})
        social->GetSocialComp(r)->SetLastAttacker(thief, 0);
    SetOut(boss, kOut_IsReady, true);
    storm.Think();
    EXPECT_EQ(Held(storm.held, AIBehaviorOverlordBombardment::kSlots), 0);
    EXPECT_EQ(storm.state, AIBehaviorOverlordBombardment::kFinished);
    EXPECT_FALSE(InSignalOf(boss, kIn_IsVulnerable));
    EXPECT_FALSE(InSignalOf(boss, kIn_Bombardment));
}

TEST_F(StormTest, AStormStartedWhileTheGripHoldsSomethingFinishesAtOnce)
{
    VurorGripManager grips;
    VurorGripManager* const saved = gpVurorGripManager;
    gpVurorGripManager = &grips;
    VurorGripComp* grip = grips.CreateVurorGripComp(boss);
    const RenID gripped = Make("gripped", Vec4(1, 1, 1, 1), kPlain);
    const int slot = grip->FindOrAllocateSlot(gripped, true);
    grip->ChangeSlotState(slot, VurorGripParams::kHolding);
    Loose(Vec4(1, 0.5f, 2, 1));
    for (const int type : {int(eBehaviorOverlordBombardment), int(eBehaviorDebrisStorm)}) {
        SCOPED_TRACE(type);
        Start<AIBehaviorBase>(type);
        EXPECT_FALSE(ai->behaviors.GetBehavior(type)->Validate());
        EXPECT_FALSE(InSignalOf(boss, kIn_DebrisStorm));
        StopBehaviour();
    }
    grips.DestroyAllComps();
    gpVurorGripManager = saved;
}

TEST_F(StormTest, TheGatherPointMovesWithTheBoss)
{
    auto& storm = Start<AIBehaviorOverlordBombardment>(eBehaviorOverlordBombardment);
    Vec4 p = storm.GatherPoint();
    EXPECT_NEAR(p.x, -2.0f, 1e-4f);
    EXPECT_NEAR(p.y, 3.0f, 1e-4f);
    EXPECT_NEAR(p.z, 2.0f, 1e-4f);
    Place(boss, Vec4(5, 1, 0, 1));
    Face(boss, Vec4(1, 0, 0, 0));   // now its side axis points along −z
    p = storm.GatherPoint();
    EXPECT_NEAR(p.x, 7.0f, 1e-4f);
    EXPECT_NEAR(p.y, 4.0f, 1e-4f);
    EXPECT_NEAR(p.z, 2.0f, 1e-4f);
}

// The listener of a thrown object counts the level or a character, never
// another object the boss still holds; before the throw nothing counts.
TEST_F(StormTest, AThrownObjectsListenerCountsTheLevelOrACharacterButNotAHeldObject)
{
    Loose(Vec4(-1, 0.5f, 2, 1));
    Loose(Vec4(1, 0.5f, 3, 1));
    auto& storm = Bombard();
    const RenID thrown = storm.held[0], kept = storm.held[1];
    OverlordBombardmentCollisionListener* listener = AIBehaviorOverlordBombardment::GetCollisionListener(boss, thrown);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(AIBehaviorOverlordBombardment::GetCollisionListener(target, thrown), nullptr) << "not a bombarding AI";
    PhysicsComp* physics = gpPhysicsManager->FindPhysicsComp(thrown);
    ASSERT_TRUE(physics->AddCollisionListener(listener));
    MorvekPhysicsEntity_Base* keptBody = gpPhysicsManager->FindPhysicsComp(kept)->FirstBody();
    MorvekPhysicsEntity_Base* ownBody = physics->FirstBody();
    const RenID walker = Body("walker", Vec4(0, 0, 8, 1), 0.3f, 0.9f, 0.3f, hkpMotion::MOTION_KEYFRAMED);
    objects.push_back(walker);
    MorvekPhysicsEntity_Base* walkerBody = gpPhysicsManager->FindPhysicsComp(walker)->FirstBody();
    struct Case {
        const char* name;
        bool throwFirst;
        MorvekPhysicsEntity_Base* other;
        bool collided;
    } cases[] = {
        {"still held, against the level", false, nullptr, false},
        {"thrown, against a held object", true, keptBody, false},
        {"thrown, against the level", true, nullptr, true},
        {"thrown, against a character", true, walkerBody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener->Initialize();
        if (c.throwFirst)
            storm.held[0] = 0;
        MorvekPhysics::CollisionData contact{};
        contact.position[0] = 4.0f;
        contact.otherEntity = c.other;
        contact.ownEntity = ownBody;
        MorvekPhysics::CollisionResult result{};
        listener->ContactCallback(contact, result, 0);
        EXPECT_EQ(listener->collided, c.collided);
        if (c.collided) {
            EXPECT_FLOAT_EQ(listener->contactPoint.x, 4.0f);
        }
    }
}

// The boss goes while its thrown object flies with the listener on it, and
// while the bombard charge keeps it in the object's listener slot: the
// object's component is left with neither.
TEST_F(StormTest, ADestroyedBombardmentTakesItsListenersOffTheObjectsItThrew)
{
    Loose(Vec4(-1, 0.5f, 2, 1));
    auto& storm = Bombard();
    const RenID thrown = storm.held[0];
    OverlordBombardmentCollisionListener* listener = AIBehaviorOverlordBombardment::GetCollisionListener(boss, thrown);
    PhysicsComp* physics = gpPhysicsManager->FindPhysicsComp(thrown);
    ASSERT_TRUE(physics->AddCollisionListener(listener));
    physics->gripLightningListener = listener;
    storm.held[0] = 0;   // thrown
    ai->behaviors.DestroyAll();
    EXPECT_EQ(physics->gripLightningListener, nullptr);
    EXPECT_TRUE(physics->collisionListeners.empty());
    gpPhysicsManager->DestroyComp(thrown);   // nothing left to reach the freed listener
    objects.clear();
}

TEST_F(StormTest, AHeldObjectDestroyedMidLiftIsSkipped)
{
    const RenID a = Loose(Vec4(-1, 0.5f, 2, 1));
    Loose(Vec4(1, 0.5f, 3, 1));
    auto& storm = Bombard();
    Event(kStormGoCue);
    gpPhysicsManager->DestroyComp(a);
    RenDestroy(a);
    objects.erase(objects.begin());
    for (int i = 0; i < 3; ++i) {
        Advance(0.1f);
        storm.Think();
    }
    storm.state = AIBehaviorOverlordBombardment::kThrowing;
    storm.waitingForCue = false;
    storm.Think();
    EXPECT_EQ(Held(storm.held, AIBehaviorOverlordBombardment::kSlots), 1) << "the live one was thrown, the dead slot stays";
}

} // namespace

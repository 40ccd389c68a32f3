// The everyday behaviours of an AI in the abilities' test world, with a
// mover of its own: the attack family (combos, holding, lost sight, the
// back-off, path failures, channelling, the turret gunner), the shared
// movement helpers, idle, combat movement, facing and fleeing, the movement
// orders, sidestep, play-animation, turtle and the mini game, and what
// their behaviours do when the Rens they work with go away.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBehaviorAttack.h"
#include "game/ai/AIBehaviorDataPool.h"
#include "game/ai/AIBehaviorMovement.h"
#include "game/ai/AIBehaviorOrders.h"
#include "game/ai/AIBehaviorSetPiece.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/SpawnerManager.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/PathFinder.h"
#include "game/locomotion/SteeringBehaviors.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/SpawnerSchema.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "input/MorvekInput.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// A soldier with a mover and a target six units away are set up, and each test starts one
// behaviour through the soldier's brain. The test then writes what the behaviour reads (sight,
// distance, the ability check's reasons, attributes) and calls its Think, Validate, HandleEvent or
// MovementStep by hand. What it did is read back from the mover's request, the animation signals,
// the recorded voice events and the brain's event list. Tables that reuse a behaviour usually
// start idle at the reset priority in between, which ends the running one. The global managers
// point at objects of the fixture or the test and have to be put back before those go.
constexpr uint32_t kLinkedCAsset = 0xD7363DE3;   // the linked ability of triple C, by asset key
// SetUp writes these two signals into the ability "plain" as its start and idle signals. A raised
// kStrikeSignal on the soldier therefore shows that the ability's start signal was given.
constexpr int kStrikeSignal = kIn_MeleeComboA;
constexpr int kWaitSignal = kIn_MeleeComboAA;

// Keeps the events without their speaker, so a test can tell what was said but not by whom.
struct RecordingVoices : VoiceManager {
    bool PlayVoiceEvent(RenID, int event) override
    {
        events.push_back(event);
        return true;
    }
    // Tells whether the event was played since the list was last cleared, not how often or in what
    // order.
    bool Heard(int event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
    std::vector<int> events;
};

// The shared world of these tests: one soldier, one target and the managers the behaviours reach
// through globals.
class EverydayBehaviorTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        // The base world has to exist before the schemas and managers. The managers in turn come
        // before the soldier, whose AI and mobility components are created further down.
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        RegisterRangedWeaponAttribSchema();   // the linked abilities
        RegisterAIBehaviorAttribSchema();
        nav = new NavManager;
        nav->Start();
        gpNavManager = nav;
        gpMobilityManager = &mobility;
        gpPathFinder = &finder;
        previousVoices = gpVoiceManager;
        gpVoiceManager = &voices;
        covers = new CoverPointManager;
        gpCoverPointManager = covers;
        // The pool is reached through a global accessor and outlives a test, so it is emptied at
        // both ends to keep one test's behaviour data out of the next.
        GetAIBehaviorDataPool().Clear();
        soldier = Make("soldier", Vec4(0, 0, 0, 1), kCharacter | kAI);
        // The AI component is initialised first, then the mobility component is created and
        // initialised for the same Ren.
        aiManager->InitAIComp(soldier);
        mobility.CreateMobilityComp(soldier);
        mobility.InitMobilityComp(soldier);
        target = Make("target", Vec4(0, 0, 6, 1), kCharacter);
        for (const RenID ren : {soldier, target}) {
            GameComp* game = gpGameManager->FindGameComp(ren);
            game->SetMaxHealth(100.0f);
            game->SetHealth(100.0f);
        }
        ai = AI(soldier);
        ai->target = target;
        // Written by hand to match the target's place at z = 6. The tests do not run a perception
        // update, so moving the target later leaves this number as it is, and a test can change
        // either one alone.
        ai->perception.targetDistance = 6.0f;
        Ability* plain = Def("plain");
        plain->mStartEvent.strMoveSetSignal = kStrikeSignal;
        plain->mStartEvent.strIdleSignal = kWaitSignal;
    }
    void TearDown() override
    {
        // The mobility components go first, while the navigation, path and cover managers still
        // exist.
        mobility.DestroyAllComps();
        // The global is cleared before the object is deleted, so nothing run in between can reach
        // a dead manager. The navigation manager below is handled the same way.
        gpCoverPointManager = nullptr;
        delete covers;
        gpVoiceManager = previousVoices;
        gpPathFinder = nullptr;
        gpMobilityManager = nullptr;
        gpNavManager = nullptr;
        delete nav;
        GetAIBehaviorDataPool().Clear();
        AbilityWorld::TearDown();
    }

    // The behaviour of the type, started on the ability with the data (none: empty).
    template <class T>
    T& Start(int type, const char* ability = "plain", const AIBehaviorData* data = nullptr)
    {
        const AIBehaviorData empty;
        // A null ability name gives the empty key, for behaviours that run without an ability.
        ai->currentAbility = ability ? AbilityKey(ability) : AbilityAssetKey();
        ai->brain->StartBehavior(type, 0.0f, ai->currentAbility, kAIBrainPickPriority, data ? data : &empty);
        // The cast is unchecked, so T must be the class that belongs to the type number. The
        // object is kept between starts: a reference from an earlier Start still shows the
        // behaviour after it is started again, which the sidestep test relies on.
        return *static_cast<T*>(ai->behaviors.GetBehavior(type));
    }
    MobilityComp& Mover() { return *mobility.GetMobilityComp(soldier); }
    MobilityRequestKind Kind() { return Mover().GetRequest().kind; }
    const SteeringBehaviorFollowPath& Path()
    {
        return *static_cast<SteeringBehaviorFollowPath*>(Mover().GetMoveBehaviour(kSlotFollowPath));
    }
    void SetRatio(float ratio)
    {
        // The attribute is stored as raw bits together with its type, so the float is passed as
        // its bit pattern. A plain conversion would store 1.0 as the integer 1.
        RenAttribSetValue(soldier, NameCrc("ai_combo_continue_ratio"), Def::DT_FLOAT, std::bit_cast<uint32_t>(ratio));
    }
    void See(bool visible) { ai->perception.SetTargetVisible(visible, gEngineGameTime); }
    // Puts the Ren there at once, without the mover and without updating the perception's
    // distance.
    void Place(RenID ren, const Vec4& at) { RenRecordSetPosition(RenGetRecord(ren), at); }

    NavManager* nav = nullptr;
    // A navigation node where the player stands, so a taunter's reach test finds it in reach.
    void NavPointAt(const Vec4& at)
    {
        // The definition is handed over by address, so it is static and outlives this call.
        static NavPointDef point{};
        point.mfRadius = 0.5f;
        point.mfHeight = 2.0f;
        ASSERT_NE(nav->AddNavComp(kNoRen, NameCrc("by the player"), 0, at, &point, 0), nullptr);
        // Run after the node is added, so that the finished navigation data includes it.
        nav->InitPostWorldLoad();
    }
    MobilityManager mobility;
    PathFinder finder;
    RecordingVoices voices;
    VoiceManager* previousVoices = nullptr;
    CoverPointManager* covers = nullptr;
    RenID soldier = 0, target = 0;
    AIComp* ai = nullptr;
};

// ---- Attacks ----

TEST_F(EverydayBehaviorTest, ACombosStepsFollowTheLinkedAbilitiesByTheContinueRatioAndACycleEnds)
{
    // One row: the chain of links to build from "plain", the continue ratio, the combo length
    // expected at the start and the ability expected after each go cue. The cycle counts two
    // steps, plain and other, since the link back to plain is not followed a second time.
    struct Case {
        const char* name;
        std::vector<const char*> links;   // plain links to these in turn (C of each)
        float ratio;
        int length;
        std::vector<const char*> steps;   // the current ability after each go cue
    } cases[] = {
        {"a single attack", {}, 1.0f, 1, {"plain", "plain"}},
        {"three, ratio 0", {"other", "area"}, 0.0f, 3, {"plain", "plain"}},
        {"three, ratio 1", {"other", "area"}, 1.0f, 3, {"other", "area", "area"}},
        {"a cycle", {"other", "plain"}, 1.0f, 2, {"other", "other", "other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Links written by the row before are removed, or a shorter chain would run on into an old
        // one.
        for (const char* name : {"plain", "other", "area"})
            SetInt(Def(name), kLinkedCAsset, 0);
        const char* from = "plain";
        // Each link is written on the ability reached so far: for {"other", "area"}, plain links
        // to other and other links to area.
        for (const char* to : c.links) {
            SetInt(Def(from), kLinkedCAsset, int(AbilityKey(to).assetKey));
            from = to;
        }
        SetRatio(c.ratio);
        // Ends the attack of the row before, so that the next start works out its combo afresh.
        ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
        auto& attack = Start<AIBehaviorAttack>(eBehaviorAttack);
        EXPECT_EQ(attack.comboLength, c.length);
        EXPECT_EQ(attack.comboDone, c.length == 1);
        SetOut(soldier, kOut_CanExecuteCombo, true);
        // A combo is being executed while the animation allows it and steps remain. A single
        // attack is done from the start, so the raised signal alone is not enough.
        EXPECT_EQ(attack.IsExecutingCombo(), c.length > 1);
        // Set by hand, because no Think has started the attack in this test.
        attack.attackStarted = true;
        for (const char* step : c.steps) {
            // With ratio 1 and three abilities, the cues give other, area and area again: the
            // third finds no further link. With ratio 0 the first cue already stays on plain.
            attack.HandleEvent(kAttackGoCue);
            EXPECT_EQ(ai->currentAbility, AbilityKey(step)) << "after a go cue";
        }
        EXPECT_TRUE(attack.comboDone);
        // The animation signal is still up here, so it is the finished combo that turns the answer
        // to no.
        EXPECT_FALSE(attack.IsExecutingCombo());
        SetOut(soldier, kOut_CanExecuteCombo, false);
    }
}

// An AI that is itself a spawner may not start a summoning attack while its
// spawner waits out its timer or has its wave full; other attacks, and a
// summon of an AI that spawns nothing, may start.
TEST_F(EverydayBehaviorTest, ASummonWaitsWhileTheAIsSpawnerIsBusy)
{
    Ability* summon = Def("other");
    summon->mExecution.funcAbility = ABILITYFUNC_SUMMON;
    // A manager local to this test. Its components are destroyed and the global is put back before
    // it goes out of scope.
    SpawnerManager spawners;
    SpawnerManager* const saved = gpSpawnerManager;
    gpSpawnerManager = &spawners;
    auto& attack = Start<AIBehaviorAttack>(eBehaviorAttack);
    EXPECT_EQ(attack.CanActivate(AbilityKey("other"), nullptr), 1) << "no spawner";

    auto* def = static_cast<SpawnDef*>(Def::DefinitionNewBlock(Def::DefTypeFromName("DT_SPAWN"), false));
    ASSERT_NE(def, nullptr);
    // One wave of three spawns, all of which may be active at once; the row with three spawned
    // therefore has its wave full.
    def->mAISpawnDef.mnWaves = 1, def->mAISpawnDef.mnMaxSpawnCount = 3, def->mAISpawnDef.mnMaxActiveCount = 3;
    auto* spawner = static_cast<AISpawnerComp*>(spawners.CreateAISpawner(soldier, def));
    ASSERT_NE(spawner, nullptr);
    spawner->Reset();
    // A timer length of -1 has run out already, and 5 is still running. Each of the two busy
    // conditions is tried alone, and then both together with an ability that does not summon.
    const struct {
        const char* what;
        float timerLeft;
        int spawned;
        const char* ability;
        int answer;
    } cases[] = {
        {"ready", -1.0f, 0, "other", 1},
        {"its timer running", 5.0f, 0, "other", 0},
        {"its wave full", -1.0f, 3, "other", 0},
        {"busy, but no summon", 5.0f, 3, "plain", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The timer and the count are written straight into the component, so each row sets the
        // spawner's whole state and needs nothing from the row before.
        spawner->timer.Start(c.timerLeft, gEngineGameTime);
        spawner->spawnedInWave = c.spawned;
        EXPECT_EQ(attack.CanActivate(AbilityKey(c.ability), nullptr), c.answer);
    }
    spawners.DestroyAllComps();
    gpSpawnerManager = saved;
}

TEST_F(EverydayBehaviorTest, HoldAndAttackFacesAndAttacksWithoutMovingWhereAttackApproaches)
{
    // One row: the behaviour, the reason the ability check gives against the ability, the movement
    // expected and whether the ability is used all the same. Out of range, the plain attack walks
    // and holds its strike, while hold-and-attack strikes from where it stands.
    struct Case {
        int type;
        uint32_t reasons;
        MobilityRequestKind kind;
        bool strikes;
    } cases[] = {
        {eBehaviorAttack, kAbilityOutOfRange, MobilityRequestKind::kPathToPosition, false},
        {eBehaviorHoldAndAttack, kAbilityOutOfRange, MobilityRequestKind::kNone, true},
        {eBehaviorHoldAndAttack, kAbilityOutsideInnerCone, MobilityRequestKind::kFaceTarget, true},
        {eBehaviorHoldAndAttack, kAbilityTooClose, MobilityRequestKind::kNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " reasons " << c.reasons);
        Mover().RequestStop();
        // Cleared by hand as well as stopped, so that kNone after the Think means that this Think
        // asked for no movement.
        Mover().GetRequest().kind = MobilityRequestKind::kNone;
        ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
        See(true);
        auto& attack = Start<AIBehaviorAttack>(c.type);
        // Set after the start, in place of the result of a real ability check, to give the Think
        // exactly one reason.
        ai->abilityCheckReasons = c.reasons;
        attack.Think();
        EXPECT_EQ(Kind(), c.kind);
        EXPECT_EQ(InSignalOf(soldier, kStrikeSignal), c.strikes);
        // Even a target that is too close leads to neither a back-off nor a move to cover.
        EXPECT_EQ(attack.backOffState, 0);
        EXPECT_EQ(attack.coverState, 0);
    }
}

// Out of sight of the player it attacks from beyond two units, the attacker
// takes one of the player's own cover points: reserved and moved to (state
// 1) until it is within a unit, and given up when the attack turns to a
// blade ability. Reaching it (state 2) the same movement step goes on to the
// player-cover step, which gives the point up; the next one takes it again.
TEST_F(EverydayBehaviorTest, APlayersCoverPointIsReservedReachedAndGivenUpForABladeAbility)
{
    const RenID player = Make("player", Vec4(0, 0, 8, 1), kCharacter | kPlayer);
    PlayerDravn* controller = GetPlayerDravn(player);
    // The cover point goes into a list of the player's controller, so without one there is nothing
    // to test.
    if (!controller)
        GTEST_SKIP() << "the test world's player has no controller";
    const RenID cover = Make("cover", Vec4(3, 0, 3, 1), kPlain);
    CoverPointComp* point = covers->GetOrCreateCoverPointComp(cover, false);
    ASSERT_NE(point, nullptr);
    point->Init(COVER_POINT_LEFT, nullptr, nullptr, false);
    // The attacker looks among the player's own points, so the cover has to be listed with the
    // player and not just known to the manager.
    controller->mActionPoints.mPoints.push_back({cover, kNoNavCompHandle});
    // The left side's sight of the player is known to be clear.
    point->sight[0].timer.Start(10.0f, gEngineGameTime);
    // The stored result belongs to this player. With a running timer, the same target and a word
    // of 0, the sight answer is taken as known.
    point->sight[0].lastTarget = player;
    point->sight[0].word = 0;
    Def("plain")->mInitiateCheck.fMaxRange = 10.0f;
    SetBool(Def("other"), kAbilityNeedsBladeAttrib, true);   // the blade ability
    ai->target = player;
    // The target is the player and out of sight, the situation in which a cover point is looked
    // for. The soldier at the origin is 8 units away, well beyond the two the attack asks for.
    See(false);

    auto& attack = Start<AIBehaviorAttack>(eBehaviorAttack);
    ai->abilityCheckReasons = kAbilityOutOfRange;
    attack.Think();
    ASSERT_EQ(attack.coverState, 1);
    EXPECT_EQ(attack.coverPoint, cover);
    // The reservation is made on the point itself, under the attacker's Ren, and has to end
    // together with the attack's own cover state. Each step below checks both sides.
    EXPECT_EQ(point->reservedBy, soldier);
    EXPECT_EQ(Kind(), MobilityRequestKind::kMoveToCover);
    Place(soldier, Vec4(3.0f, 0.0f, 1.8f, 1.0f));
    attack.Think();
    EXPECT_EQ(attack.coverState, 1) << "1.2 away: still on its way";
    // The change to the blade ability gives the point up at once, without another Think.
    attack.SetAbilityMoveSetFlags(AbilityKey("other"));
    EXPECT_EQ(attack.coverState, 0);
    EXPECT_EQ(attack.coverPoint, 0u);
    EXPECT_EQ(point->reservedBy, kNoRen);

    attack.Think();
    ASSERT_EQ(attack.coverState, 1) << "taken again";
    // Now 0.8 from the cover at z = 3, inside the one unit that counts as reached.
    Place(soldier, Vec4(3.0f, 0.0f, 2.2f, 1.0f));
    attack.Think();
    EXPECT_EQ(attack.coverState, 0) << "reached and given up in one step";
    EXPECT_EQ(point->reservedBy, kNoRen);
    // The soldier has not moved, so the next step finds the same point free and reserves it again.
    attack.Think();
    EXPECT_EQ(attack.coverState, 1);
    EXPECT_EQ(point->reservedBy, soldier);
    // The entry names a cover of this test, so it is taken out of the controller before the world
    // goes.
    controller->mActionPoints.mPoints.clear();
}

TEST_F(EverydayBehaviorTest, ATargetJustLostFromSightIsStillAttackedForTheAbilitysSecondsWithItsVoice)
{
    // The ability may be used for 2 seconds after sight is lost, although the next attribute
    // restricts it to visible targets.
    SetFloat(Def("plain"), kAttackLostSightSecondsAttrib, 2.0f);
    SetBool(Def("plain"), kAttackOnlyVisibleAttrib, true);
    auto& attack = Start<AIBehaviorAttack>(eBehaviorHoldAndAttack);
    See(false);
    ai->perception.lostSight = true;
    // One second is inside the ability's two and three seconds are past them. Both are set by
    // moving the moment of loss back, so the clock itself stays put.
    for (const float ago : {1.0f, 3.0f}) {
        SCOPED_TRACE(ago);
        voices.events.clear();
        ai->perception.lostSightTime = gEngineGameTime - ago;
        // No reason stands against the ability, so the time since sight was lost is the one thing
        // that differs between the rounds.
        ai->abilityCheckReasons = 0;
        attack.Think();
        EXPECT_EQ(InSignalOf(soldier, kStrikeSignal), ago < 2.0f);
        EXPECT_EQ(voices.Heard(kVoiceShootAtLastKnownPosition), ago < 2.0f);
        EXPECT_EQ(attack.IsTargetInAbilityRange(), false) << "no range attribute, or sight lost too long";
    }
}

TEST_F(EverydayBehaviorTest, TheBackOffRunsQuietThenFleesAndEndsByItsTimersOrOnceFarEnoughAndAFailedEvadeStopsIt)
{
    Ability* plain = Def("plain");
    plain->mInitiateCheck.fMinRange = 1.5f;
    // Low and high are equal, so the wait is exactly 0.5 seconds and the steps below can be timed.
    SetFloat(plain, kAttackBackOffWaitLowAttrib, 0.5f);
    SetFloat(plain, kAttackBackOffWaitHighAttrib, 0.5f);
    SetFloat(plain, kAttackBackOffExtraAttrib, 1.0f);
    SetFloat(plain, kAttackFleeDistanceAttrib, 1.0f);
    SetFloat(plain, kAttackResumeMarginAttrib, 2.0f);
    See(true);
    auto& attack = Start<AIBehaviorAttack>(eBehaviorAttack);
    // Closer than the minimum range of 1.5 but beyond the flee distance of 1, so the attack has to
    // back off and may later go on to the second stage.
    ai->perception.targetDistance = 1.2f;
    // A result of 2 means the step took over with a movement; 0, further down, means the attack
    // has no movement left to make.
    EXPECT_EQ(attack.MovementStep(kAbilityTooClose), 2);
    EXPECT_EQ(attack.backOffState, 1);
    EXPECT_EQ(Kind(), MobilityRequestKind::kEvade);
    EXPECT_FALSE(voices.Heard(23)) << "the first step backs away quietly";
    Advance(0.3f);
    attack.MovementStep(0);
    EXPECT_EQ(attack.backOffState, 1) << "the wait still runs";
    // Together 0.6 seconds have gone, past the wait of 0.5.
    Advance(0.3f);
    attack.MovementStep(0);
    EXPECT_EQ(attack.backOffState, 2) << "the wait is over and the target is beyond the flee distance";
    EXPECT_TRUE(voices.Heard(23));
    ai->perception.targetDistance = 3.6f;   // beyond the resume margin plus the minimum range
    // The limit is 2.0 + 1.5 = 3.5, so 3.6 is far enough and the back-off ends before its timer
    // does.
    EXPECT_EQ(attack.MovementStep(0), 0);
    EXPECT_EQ(attack.backOffState, 0);

    // Ended by its end timer while still close.
    ai->perception.targetDistance = 1.2f;
    attack.MovementStep(kAbilityTooClose);
    Advance(0.6f);
    attack.MovementStep(0);
    ASSERT_EQ(attack.backOffState, 2);
    // By now 1.6 seconds have gone since this back-off began. The target is still at 1.2, short of
    // 3.5, so it can only be the end timer that stops it.
    Advance(1.0f);
    EXPECT_EQ(attack.MovementStep(0), 0);
    EXPECT_EQ(attack.backOffState, 0);

    // After a failed evade the next back-off step stops the AI instead.
    attack.HandleEvent(NameCrc("EvadeFailed"));
    // The target is too close again, which began a back-off twice before. After the failed evade
    // the same call returns 0 and leaves the mover at rest.
    EXPECT_EQ(attack.MovementStep(kAbilityTooClose), 0);
    EXPECT_EQ(attack.backOffState, 0);
    EXPECT_FALSE(Mover().IsMoving());
}

TEST_F(EverydayBehaviorTest, APlayerItCannotReachMakesItWanderAroundThePlayerWithItsVoice)
{
    const RenID player = Make("player", Vec4(0, 0, 8, 1), kCharacter | kPlayer);
    if (!GetPlayerDravn(player))
        GTEST_SKIP() << "the test world's player has no controller";
    // The player at 8 is beyond this range, so the attack would have to come closer to use the
    // ability.
    Def("plain")->mInitiateCheck.fMaxRange = 5.0f;
    ai->target = player;
    ai->perception.targetDistance = 8.0f;
    // The player's place is remembered as one the AI could not reach.
    ASSERT_TRUE(ai->perception.RememberUnreachable(ai->renID, *RenGetPosition(player), 2.0f, gEngineGameTime));
    See(false);
    auto& attack = Start<AIBehaviorAttack>(eBehaviorAttack);
    // Still a movement step, though not an approach: the remembered failure turns it into
    // wandering.
    EXPECT_EQ(attack.MovementStep(kAbilityOutOfRange), 2);
    EXPECT_TRUE(attack.targetInaccessible);
    ASSERT_EQ(Kind(), MobilityRequestKind::kWander);
    const auto& wander = *static_cast<SteeringBehaviorWander*>(Mover().GetMoveBehaviour(kSlotWander));
    // With the target distance at 8, the radius is 1.1 times and its range 0.2 times that number.
    EXPECT_FLOAT_EQ(wander.wanderRadius, 8.8f);
    EXPECT_FLOAT_EQ(wander.radiusRange, 1.6f);
    EXPECT_TRUE(voices.Heard(kVoiceTargetInaccessible));
}

TEST_F(EverydayBehaviorTest, APathFailureMarksTheTargetsSpotAndAHeavyAIThatCannotSeeItIgnoresTargetsThere)
{
    // One row: the kind of AI, whether it sees its target, whether the event is taken as handled,
    // whether the target's spot is marked unreachable, and how many ignored spots are added. The
    // light AI without sight handles the event and marks nothing; the other three leave it
    // unhandled and mark the spot.
    struct Case {
        bool heavy, visible;
        bool handled, marked;
        int ignored;
    } cases[] = {
        {false, false, true, false, 0},
        {false, true, false, true, 0},
        {true, false, false, true, 1},
        {true, true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "heavy " << c.heavy << " visible " << c.visible);
        ai->largeMover = c.heavy;
        See(c.visible);
        auto& attack = Start<AIBehaviorAttack>(eBehaviorAttack);
        // Ignored spots stay in the perception from row to row, so the change is compared and not
        // the total.
        const int spots = ai->perception.IgnoredSpotCount();
        EXPECT_EQ(attack.HandleEvent(kAIFailToFindPathEvent), c.handled);
        EXPECT_EQ(ai->perception.IgnoredSpotCount() - spots, c.ignored);
        EXPECT_EQ(!ai->perception.IsPositionReachable(soldier, *RenGetPosition(target), gEngineGameTime), c.marked);
        // Removes the unreachable mark, or the next row would find the spot already marked.
        ai->perception.ForgetUnreachableNear(*RenGetPosition(target), 1.0f, gEngineGameTime);
    }
}

// While the gun in the current slot fires its burst the attack stays where it
// is: out of range it keeps shooting (the ability's signal) instead of
// walking, and a path failure is taken without marking the target's spot.
TEST_F(EverydayBehaviorTest, AnAIWhoseCurrentGunFiresTakesAPathFailureQuietlyAndKeepsItsAbilitySignal)
{
    RangedWeaponManager guns;
    RangedWeaponManager* const saved = gpRangedWeaponManager;
    gpRangedWeaponManager = &guns;
    const RenID gun = Make("gun", Vec4(0, 1, 0, 1), kPlain);
    RangedWeaponComp* weapon = guns.CreateRangedWeaponComp(gun);
    ASSERT_NE(weapon, nullptr);
    // The gun needs its owner here and its entry in the AI's weapons below. Equipping slot 0 then
    // makes it the current weapon, the one whose firing matters.
    weapon->SetOwnerRen(soldier);
    ASSERT_TRUE(ai->weapons.AddEntry({gun, NameCrc("gun"), true, true}));
    ASSERT_TRUE(ai->weapons.EquipWeapon(0));
    See(true);
    // The quiet gun comes first as the control: there the attack walks, and a path failure marks
    // the spot.
    for (const bool firing : {false, true}) {
        SCOPED_TRACE(firing);
        // A gun counts as firing while it holds an ability; the empty key means it is quiet.
        weapon->firingAbility = firing ? AbilityKey("plain") : AbilityAssetKey();
        Mover().RequestStop();
        Mover().GetRequest().kind = MobilityRequestKind::kNone;
        auto& attack = Start<AIBehaviorAttack>(eBehaviorAttack);
        ai->abilityCheckReasons = kAbilityOutOfRange;
        attack.Think();
        EXPECT_EQ(Kind() == MobilityRequestKind::kPathToPosition, !firing) << "out of range it walks unless it fires";
        EXPECT_EQ(InSignalOf(soldier, kStrikeSignal), firing);
        // While the gun fires the failure is reported as handled, and the target's spot stays
        // reachable, as the next check shows.
        EXPECT_EQ(attack.HandleEvent(kAIFailToFindPathEvent), firing);
        EXPECT_EQ(ai->perception.IsPositionReachable(soldier, *RenGetPosition(target), gEngineGameTime), firing);
        ai->perception.ForgetUnreachableNear(*RenGetPosition(target), 1.0f, gEngineGameTime);
    }
    // The burst is ended before the global manager is put back and the local one goes out of
    // scope.
    weapon->firingAbility = AbilityAssetKey();
    gpRangedWeaponManager = saved;
}

TEST_F(EverydayBehaviorTest, ChannellingEndsAtOnceWithoutAVulnerableTimeAndWhenTheVazidEnergyRunsOut)
{
    Ability* plain = Def("plain");
    // Equal bounds make the channel time exactly 5 seconds. No time passes in this test, so that
    // time cannot run out.
    SetFloat(plain, kChannelLowAttrib, 5.0f);
    SetFloat(plain, kChannelHighAttrib, 5.0f);
    See(true);
    SetEnergy(soldier, 10.0f);
    auto& channel = Start<AIBehaviorAttackChanneling>(eBehaviorAttackChanneling);
    ai->abilityCheckReasons = 0;
    // The first Think starts the channelling and raises the ability's signal; the end conditions
    // are looked at in the later ones.
    channel.Think();
    ASSERT_TRUE(channel.channeling);
    EXPECT_TRUE(InSignalOf(soldier, kStrikeSignal));
    channel.Think();
    EXPECT_FALSE(channel.vulnerable) << "energy left and the channel time runs";
    // The energy is now the single thing that can end it, since the channel time is still running.
    SetEnergy(soldier, 0.0f);
    channel.Think();
    EXPECT_TRUE(channel.vulnerable);
    // No length was given for the vulnerable time, so the same Think enters it and leaves it. The
    // animation signal for it is therefore down again in the next check.
    EXPECT_TRUE(channel.finished) << "no vulnerable time: finished at once";
    EXPECT_FALSE(InSignalOf(soldier, kIn_IsVulnerable));
    EXPECT_FALSE(channel.Validate());
}

TEST_F(EverydayBehaviorTest, AGunnerOperatingATurretSwallowsEveryEventAndNeverMoves)
{
    const RenID turret = Make("turret", Vec4(2, 0, 0, 1), kCharacter);
    auto& gunner = Start<AIBehaviorAttackNoMove>(eBehaviorAttackNoMove);
    ai->turretInUse = turret;
    // The reason that makes hold-and-attack turn towards its target; at a turret it must lead to
    // no request.
    ai->abilityCheckReasons = kAbilityOutsideInnerCone;
    gunner.Think();
    EXPECT_EQ(Kind(), MobilityRequestKind::kNone);
    for (const uint32_t event : {kAIFailToFindPathEvent, NameCrc("EvadeFailed"), 0x12345678u})
        EXPECT_TRUE(gunner.HandleEvent(event)) << event;
    // The control: once the AI has left the turret, the same unknown event is passed on as
    // unhandled.
    ai->turretInUse = 0;
    EXPECT_FALSE(gunner.HandleEvent(0x12345678u));
}

// ---- Movement helpers ----

TEST_F(EverydayBehaviorTest, ApproachStopsAtTheAbilitysReachWalksToWhereTheTargetWasSeenAndFallsBackWhenFlying)
{
    auto& chase = Start<AIBehaviorChase>(eBehaviorChase);
    // One row: the ability's reach, whether the AI flies, where the target is and where it was
    // last seen, and the tolerance and goal expected of the path. A reach of 1.5 gives a tolerance
    // of 0, while 3 is used as it stands. With the target at 20 and last seen at 6, the path leads
    // to 6.
    struct Case {
        const char* name;
        float maxRange;
        bool flying;
        Vec4 targetAt, lastSeen;
        float tolerance;
        Vec4 goal;
    } cases[] = {
        {"a reach below 2 counts as 0", 1.5f, false, Vec4(0, 0, 6, 1), Vec4(0, 0, 6, 1), 0.0f, Vec4(0, 0, 6, 1)},
        {"within its reach", 3.0f, false, Vec4(0, 0, 6, 1), Vec4(0, 0, 6, 1), 3.0f, Vec4(0, 0, 6, 1)},
        {"seen more than 10 away", 0.0f, false, Vec4(0, 0, 20, 1), Vec4(0, 0, 6, 1), 0.0f, Vec4(0, 0, 6, 1)},
        {"flying far above, no node", 3.0f, true, Vec4(0, -20, 6, 1), Vec4(0, -20, 6, 1), 3.0f, Vec4(0, -20, 6, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Def("plain")->mInitiateCheck.fMaxRange = c.maxRange;
        ai->SetIsFlying(c.flying);
        // The flying row also needs a pitch that is too steep, the reason to look for a better
        // place in the air. With no node there, the approach goes to the target's own position.
        ai->abilityCheckReasons = c.flying ? kAbilityPitchTooSteep : 0;
        Place(target, c.targetAt);
        ai->perception.lastKnownTargetPos = c.lastSeen;
        // The sighting is dated to now, so its age has no part in the result.
        ai->perception.lastKnownTargetTime = gEngineGameTime;
        chase.Think();
        ASSERT_EQ(Kind(), MobilityRequestKind::kPathToPosition);
        EXPECT_FLOAT_EQ(Path().goalTolerance, c.tolerance);
        EXPECT_NEAR(Path().goalPosition.x, c.goal.x, 1e-4f);
        EXPECT_NEAR(Path().goalPosition.y, c.goal.y, 1e-4f);
        EXPECT_NEAR(Path().goalPosition.z, c.goal.z, 1e-4f);
    }
    // The soldier is put back on the ground after the flying row.
    ai->SetIsFlying(false);
}

// A character seen a few steps away across open floor (the perception's
// clear direct path) is walked at without a path: chased at the full speed
// with the chase voice while beyond the ability's range, and within it
// arrived at, slowed down inside the owner's slow-down distance. Both face
// it. Unseen, it is walked to by path as before. A path would do no good at
// that distance: one that ends within its reach counts as none.
TEST_F(EverydayBehaviorTest, ApproachWalksStraightAtACharacterOnAClearDirectPathSlowingInsideItsSlowDownDistance)
{
    // The direct path is tested against a collision world, so the test's physics world is offered
    // for it and withdrawn at the end.
    WorldTest::UseCollisionWorld(rig.world);
    MorvekPhysics::BoxShapeDesc slab;
    slab.halfExtents = {10.0f, 0.5f, 10.0f};
    // The slab's centre is at -0.55 and its half height is 0.5, so its top lies at -0.05, just
    // below the characters at height 0.
    rig.world->CreateBoxBody(true, slab, Vec4(0, -0.55f, 0, 1));
    constexpr uint32_t kSlowDownAttrib = 0x8A25BE64;
    auto& chase = Start<AIBehaviorChase>(eBehaviorChase);
    // One row: whether the target is seen, the ability's range, the slow-down distance, and the
    // request, speed and voice expected. The full speed is 4.5. At 4 units with a slow-down
    // distance of 8 it becomes 4.5 × 4 / 8 = 2.25; with a distance of 2, or with none, it stays
    // full.
    struct Case {
        const char* name;
        bool seen;
        float abilityRange, slowDown;
        MobilityRequestKind kind;
        float speed;
        bool chaseVoice;
    } cases[] = {
        {"beyond the ability's range: chased", true, 0.0f, 8.0f, MobilityRequestKind::kMoveToTarget, 4.5f, true},
        {"within it: arrived at, slowed to 4 / 8", true, 10.0f, 8.0f, MobilityRequestKind::kArriveAtTarget, 2.25f, false},
        {"within it, outside the slow-down distance", true, 10.0f, 2.0f, MobilityRequestKind::kArriveAtTarget, 4.5f, false},
        {"within it, no slow-down distance", true, 10.0f, 0.0f, MobilityRequestKind::kArriveAtTarget, 4.5f, false},
        {"unseen: by path", false, 10.0f, 8.0f, MobilityRequestKind::kPathToPosition, 4.5f, false},
    };
    // The target's real place and the perception's distance are both set to 4, since the direct
    // path test and the approach must agree on where it is.
    Place(target, Vec4(0, 0, 4, 1));
    ai->perception.targetDistance = 4.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover().RequestStop();
        voices.events.clear();
        SetFloat(Def("plain"), kAbilityRangeAttrib, c.abilityRange);
        RenAttribSetValue(soldier, kSlowDownAttrib, Def::DT_FLOAT, std::bit_cast<uint32_t>(c.slowDown));
        See(c.seen);
        gEngineGameTime += 1.0f;   // the direct path is tested again
        ai->perception.UpdateDirectPathToTarget(*ai, gEngineGameTime);
        // The precondition of the row: without a clear path the straight approach would not be
        // chosen, and the checks below would blame the wrong code.
        ASSERT_EQ(ai->perception.IsDirectPathClear(), c.seen);
        chase.Think();
        ASSERT_EQ(Kind(), c.kind);
        EXPECT_FLOAT_EQ(Mover().GetRequest().params.speed, c.speed);
        EXPECT_EQ(voices.Heard(28), c.chaseVoice);
        // The rest is about steering straight at the target, which the path request does not do.
        if (c.kind == MobilityRequestKind::kPathToPosition)
            continue;
        // The flag asks for the facing and the request's facing behaviour shows that it was taken
        // up.
        EXPECT_TRUE(Mover().GetRequest().params.flags & kFaceAITarget);
        EXPECT_EQ(Mover().GetRequest().facingBehaviour, int(kSlotFaceRen)) << "it faces the target as it goes";
        const int slot = c.kind == MobilityRequestKind::kMoveToTarget ? kSlotChase : kSlotArrive;
        EXPECT_EQ(Mover().GetRequest().activeBehaviour, slot);
        // Chase and arrive are separate classes with a target each, so the pointer is cast
        // according to the slot.
        const RenID steeredAt = slot == kSlotChase ? static_cast<SteeringBehaviorChase*>(Mover().GetMoveBehaviour(slot))->target
                                                   : static_cast<SteeringBehaviorArrive*>(Mover().GetMoveBehaviour(slot))->target;
        EXPECT_EQ(steeredAt, target);
    }
    WorldTest::UseCollisionWorld(nullptr);
}

TEST_F(EverydayBehaviorTest, FacingIgnoresHeightInTheDotButNotInTheLength)
{
    auto& idle = Start<AIBehaviorIdle>(eBehaviorIdle, nullptr);
    Face(soldier, Vec4(0, 0, 1, 0));
    EXPECT_TRUE(idle.IsFacingDirection(Vec4(0, 0, 1, 0)));
    EXPECT_TRUE(idle.IsFacingDirection(Vec4(0.1f, 0, 1, 0)));
    // The length keeps the height: (0, 5, 1) is about 5.1 long, so its level part gives 1 / 5.1,
    // about 0.2. Had the height been dropped from the length too, the result would be 1 and the
    // direction would count as faced.
    EXPECT_FALSE(idle.IsFacingDirection(Vec4(0, 5, 1, 0))) << "steeply up";
    EXPECT_FALSE(idle.IsFacingDirection(Vec4(0, -5, 1, 0))) << "steeply down";
    EXPECT_FALSE(idle.IsFacingDirection(Vec4(1, 0, 0, 0)));
}

TEST_F(EverydayBehaviorTest, ReturnToTetherWaitsForAPathRequestAndRadiusPlusFiveAndASmallRadiusGoesToTheFarSide)
{
    const RenID post = Make("post", Vec4(0, 0, 0, 1), kCharacter);
    auto& idle = Start<AIBehaviorIdle>(eBehaviorIdle, nullptr);
    ai->tether.ren = post;
    // The post is at the origin, so x is the distance. With radius 4 the limit is 9: 8.5 is inside
    // it, and 20 is outside but held back by the running path request. With radius 8 the limit is
    // 13 and 20 starts the return.
    struct Case {
        const char* name;
        float radius;
        Vec4 at;
        bool pathRunning;
        bool requests;
    } cases[] = {
        {"within radius + 5", 4.0f, Vec4(8.5f, 0, 0, 1), false, false},
        {"a path request runs", 4.0f, Vec4(20, 0, 0, 1), true, false},
        {"beyond radius + 5", 8.0f, Vec4(20, 0, 0, 1), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ai->tether.outerRadius = c.radius;
        Place(soldier, c.at);
        // The request kind is written by hand to look like a path under way, without starting one.
        Mover().GetRequest().kind = c.pathRunning ? MobilityRequestKind::kPathToPosition : MobilityRequestKind::kNone;
        // The goal stays in the steering behaviour between rows, so "no request" is shown by its
        // staying unchanged.
        const float before = Path().goalPosition.x;
        voices.events.clear();
        idle.ReturnToTether();
        EXPECT_EQ(voices.Heard(38), c.requests);
        if (c.requests)
            EXPECT_EQ(Kind(), MobilityRequestKind::kPathToPosition);
        else
            EXPECT_EQ(Path().goalPosition.x, before);
    }
}

// ---- Idle, combat movement, facing, fleeing ----

TEST_F(EverydayBehaviorTest, IdleReturnsOnlyBeyondTheTetherAndAPathFailureOnTheWayKillsAnOrdinaryAIButNotABoss)
{
    const RenID post = Make("post", Vec4(0, 0, 0, 1), kCharacter);
    // Without a target the idle behaviour has nothing but its tether to act on.
    ai->target = 0;
    auto& idle = Start<AIBehaviorIdle>(eBehaviorIdle, nullptr);
    // Far away at 30, so that nothing but the lack of a tether Ren can keep it from returning.
    Place(soldier, Vec4(30, 0, 0, 1));
    idle.Think();
    EXPECT_FALSE(idle.returningToTether) << "no tether";
    ai->tether.ren = post;
    ai->tether.outerRadius = 4.0f;
    Place(soldier, Vec4(8.5f, 0, 0, 1));
    idle.Think();
    EXPECT_FALSE(idle.returningToTether) << "within radius + 5";
    // The limit is 4 + 5 = 9, so half a unit further than the last place makes the difference.
    Place(soldier, Vec4(9.5f, 0, 0, 1));
    idle.Think();
    EXPECT_TRUE(idle.returningToTether);
    // The failure counts because the AI is on its way back. It is handled by taking the AI's
    // health away.
    EXPECT_TRUE(idle.HandleEvent(kAIFailToFindPathEvent));
    EXPECT_LE(gpGameManager->FindGameComp(soldier)->GetHealth(), 0.0f) << "an ordinary AI is lost";

    // A boss stays.
    gpGameManager->FindGameComp(soldier)->SetHealth(100.0f);
    // The health is restored and the return still under way, so the brain type is what changes the
    // outcome: the event is handled, but the AI lives.
    ai->brain->SetBrainType(eBrainBossOverwrite);
    EXPECT_TRUE(idle.HandleEvent(kAIFailToFindPathEvent));
    EXPECT_GT(gpGameManager->FindGameComp(soldier)->GetHealth(), 0.0f);
}

TEST_F(EverydayBehaviorTest, CombatMovementOrderedWithTwoAndTenBacksOffToBetweenTwoPointTwoAndNine)
{
    AIBehaviorData data;
    data.kind = kBehaviorDataCombatMovement;
    // The two ordered distances; the bounds 2.2 and 9 checked below are 1.1 × 2 and 0.9 × 10.
    data.values[0] = 2.0f;
    data.values[1] = 10.0f;
    // The distance is held to a range and not to one value, so the start is repeated forty times
    // to sample it.
    for (int i = 0; i < 40; ++i) {
        ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
        auto& move = Start<AIBehaviorCombatMovement>(eBehaviorCombatMovement, "plain", &data);
        EXPECT_GE(move.backOffDistance, 2.2f);
        EXPECT_LE(move.backOffDistance, 9.0f);
        // Closer than the ordered 2, so the Think has to choose the back-off, state 2.
        ai->perception.targetDistance = 1.5f;
        move.Think();
        EXPECT_EQ(move.state, 2);
        // Checked again because the Think may settle on another distance, and the same bounds
        // apply to it.
        EXPECT_GE(move.backOffDistance, 2.2f);
        EXPECT_LE(move.backOffDistance, 9.0f);
    }
}

TEST_F(EverydayBehaviorTest, FaceDirectionNeedsItsDataFacesAVerticalOrderAlongXAndReportsTheFacing)
{
    auto& face = Start<AIBehaviorFaceDirection>(eBehaviorFaceDirection, nullptr);
    // Started with empty data it has no direction to turn to, so it ends at the first check.
    EXPECT_FALSE(face.Validate()) << "no data of kind 4 or 5";
    AIBehaviorData data;
    data.kind = kBehaviorDataFaceDirection;
    // Straight up has no level part to turn towards; the behaviour falls back to +x and so never
    // works with a direction of no length.
    data.points[0] = Vec4(0, 1, 0, 0);
    ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
    auto& ordered = Start<AIBehaviorFaceDirection>(eBehaviorFaceDirection, nullptr, &data);
    EXPECT_FLOAT_EQ(ordered.facingDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(ordered.facingDirection.z, 0.0f);
    // Faces +z, a quarter turn from the ordered +x, so the behaviour still has work to do.
    Face(soldier, Vec4(0, 0, 1, 0));
    EXPECT_TRUE(ordered.Validate());
    ordered.Think();
    EXPECT_EQ(Kind(), MobilityRequestKind::kFaceDirection);
    Face(soldier, Vec4(1, 0, 0, 0));
    // Emptied so that the event found afterwards must come from this Validate. The same call both
    // ends the behaviour and reports the facing.
    ai->brain->events.clear();
    EXPECT_FALSE(ordered.Validate());
    EXPECT_NE(std::find(ai->brain->events.begin(), ai->brain->events.end(), NameCrc("FacingAttained")),
              ai->brain->events.end());
}

TEST_F(EverydayBehaviorTest, FleeingWithoutADistanceRunsWhileTheTargetLivesAndInvestigateNeedsAnAgitator)
{
    AIBehaviorData data;
    // The distance in the data is left unset, which means fleeing without a limit.
    data.kind = kBehaviorDataFleeTarget;
    auto& flee = Start<AIBehaviorFleeTarget>(eBehaviorFleeTarget, nullptr, &data);
    // Far beyond any usual distance: the behaviour still goes on, and only the target's death
    // below ends it.
    ai->perception.targetDistance = 500.0f;
    EXPECT_TRUE(flee.Validate());
    flee.Think();
    EXPECT_EQ(Kind(), MobilityRequestKind::kEvade);
    gpGameManager->FindGameComp(target)->SetHealth(0.0f);
    EXPECT_FALSE(flee.Validate());

    // Taken from the list without being started, because CanActivate is the question asked before
    // a start.
    auto& investigate = *static_cast<AIBehaviorInvestigate*>(ai->behaviors.GetBehavior(eBehaviorInvestigate));
    AIBehaviorData untouched;
    // An unrelated kind, to show whether CanActivate rewrites the data it is given. A refusal
    // leaves it alone.
    untouched.kind = kBehaviorDataMovePosition;
    EXPECT_EQ(investigate.CanActivate(AbilityAssetKey(), &untouched), 0);
    EXPECT_EQ(untouched.kind, kBehaviorDataMovePosition);
    ai->brain->agitator = target;
    ai->brain->agitationPosition = Vec4(3, 0, 3, 1);
    EXPECT_EQ(investigate.CanActivate(AbilityAssetKey(), &untouched), 1);
    // On success the caller's data is filled in for the start to come: its kind, the agitator as
    // its Ren, and no automatic release.
    EXPECT_EQ(untouched.kind, kBehaviorDataInvestigate);
    EXPECT_FALSE(untouched.autoRelease);
    EXPECT_EQ(untouched.ren, target);
}

TEST_F(EverydayBehaviorTest, MakingWayLastsThreeQuartersOfASecond)
{
    auto& aside = Start<AIBehaviorGetOutOfZizAra>(eBehaviorGetOutOfZizAra, nullptr);
    EXPECT_TRUE(aside.Validate());
    // 0.7 seconds is inside the limit of 0.75, and the 0.1 added below makes 0.8, which is past
    // it.
    Advance(0.7f);
    EXPECT_TRUE(aside.Validate());
    Advance(0.1f);
    EXPECT_FALSE(aside.Validate());
}

// ---- Movement orders ----

TEST_F(EverydayBehaviorTest, MoveToRangeEndsAtOnceInRangeAndMovesNothingForATargetAtItsOwnSpot)
{
    AIBehaviorData data;
    data.kind = kBehaviorDataMoveToRange;
    // Equal to the target distance of 6 set up by the fixture. Being exactly in range is enough to
    // end the order.
    data.values[0] = 6.0f;
    See(true);
    auto& range = Start<AIBehaviorMoveToRange>(eBehaviorMoveToRange, nullptr, &data);
    EXPECT_FALSE(range.Validate()) << "the range is not below the target distance";
    // With no distance there is no direction to the target, so no goal can be worked out and the
    // Think makes no request.
    ai->perception.targetDistance = 0.0f;
    Mover().GetRequest().kind = MobilityRequestKind::kNone;
    range.Think();
    EXPECT_EQ(Kind(), MobilityRequestKind::kNone);
    ai->perception.targetDistance = 6.0f;
    // The goal lies on the line to the target, the range short of it: 6 - 2 = 4 along z.
    range.range = 2.0f;
    range.Think();
    ASSERT_EQ(Kind(), MobilityRequestKind::kPathToPosition);
    EXPECT_NEAR(Path().goalPosition.z, 4.0f, 1e-4f);
}

TEST_F(EverydayBehaviorTest, MoveToSiteAcceptsHalfAUnitRetriesOneMissAndFailsTheSecond)
{
    const RenID site = Make("site", Vec4(0, 0, 10, 1), kCharacter);
    AIBehaviorData data;
    data.kind = kBehaviorDataMoveToSite;
    data.ren = site;
    // A radius of -1 switches the early stop off, so arrival is judged after the movement has
    // ended.
    SetFloat(Def("plain"), kSiteArriveRadiusAttrib, -1.0f);
    auto& order = Start<AIBehaviorMoveToSite>(eBehaviorMoveToSite, "plain", &data);
    order.Think();
    ASSERT_TRUE(order.progress & AIBehaviorMoveToSite::kStarted);
    // One unit from the site, outside the half unit that counts as arrived, and still moving.
    Place(soldier, Vec4(0, 0, 9.0f, 1));
    order.Think();
    EXPECT_FALSE(order.progress & AIBehaviorMoveToSite::kFinished) << "moving: no early stop without a radius";
    // Ends the movement short of the site, as a path that gave out would. The next Think finds the
    // AI at rest and not arrived, which is a miss.
    Mover().RequestStop();
    order.Think();
    EXPECT_TRUE(order.progress & AIBehaviorMoveToSite::kRetried) << "a first miss tries again";
    EXPECT_TRUE(order.Validate());
    Mover().RequestStop();
    ai->brain->events.clear();
    // The retry has been used up, so this miss ends the order and posts the failure event, looked
    // for in the list just emptied.
    order.Think();
    EXPECT_FALSE(order.Validate()) << "a second miss fails";
    EXPECT_NE(std::find(ai->brain->events.begin(), ai->brain->events.end(), kMoveToSiteFailedEvent),
              ai->brain->events.end());

    // Ends the failed order first, so the next start has its one retry again.
    ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
    auto& again = Start<AIBehaviorMoveToSite>(eBehaviorMoveToSite, "plain", &data);
    again.Think();
    Mover().RequestStop();
    // 0.4 from the site in x, so the stopped AI counts as arrived and the retry is left unused.
    Place(soldier, Vec4(0.4f, 0, 10, 1));
    again.Think();
    EXPECT_FALSE(again.Validate()) << "arrived within 0.5";
    EXPECT_FALSE(again.progress & AIBehaviorMoveToSite::kRetried);
}

TEST_F(EverydayBehaviorTest, CritterPhasesFiringSignalsTargetAcquiredAndPatrol)
{
    Ability* plain = Def("plain");
    SetFloat(plain, kCritterWalkBaseAttrib, 2.0f);
    SetFloat(plain, kCritterWalkSpreadAttrib, 1.0f);
    SetFloat(plain, kCritterPauseBaseAttrib, 3.0f);
    SetFloat(plain, kCritterPauseSpreadAttrib, 0.5f);
    auto& critter = Start<AIBehaviorWanderCritter>(eBehaviorWanderCritter);
    // Walk lengths are 2 ± 1, from 1 to 3, and pauses are 3 ± 0.5, from 2.5 to 3.5. Twenty rounds
    // sample both phases.
    for (int i = 0; i < 20; ++i) {
        // Read before the Think, which begins the phase and changes what comes next.
        const bool walking = critter.walkNext;
        critter.Think();
        const float length = critter.phase.Duration();
        EXPECT_LE(length, walking ? 3.0f : 3.5f);
        EXPECT_GE(length, walking ? 1.0f : 2.5f);
        // Lets the phase run out exactly, so the next Think begins another.
        Advance(length);
    }

    // An executable ability leaves the fire signals alone.
    See(true);
    auto& firing = Start<AIBehaviorMovePositionFiring>(eBehaviorMovePositionFiring);
    // No reasons means the ability can be executed. The move order then leaves both signals as it
    // finds them, which is why they are remembered first.
    ai->abilityCheckReasons = 0;
    const bool strike = InSignalOf(soldier, kStrikeSignal), wait = InSignalOf(soldier, kWaitSignal);
    firing.Think();
    EXPECT_EQ(InSignalOf(soldier, kStrikeSignal), strike);
    EXPECT_EQ(InSignalOf(soldier, kWaitSignal), wait);
    ai->abilityCheckReasons = kAbilityMissing;   // no ability: the move order fires when it may
    firing.Think();
    EXPECT_TRUE(InSignalOf(soldier, kStrikeSignal));

    // The target is still visible from above, so the first Think already reports it.
    auto& until = Start<AIBehaviorMovePositionUntilTargetAcquired>(eBehaviorMovePositionUntilTargetAcquired);
    ai->brain->events.clear();
    until.Think();
    EXPECT_NE(std::find(ai->brain->events.begin(), ai->brain->events.end(), kTargetAcquiredEvent), ai->brain->events.end());

    Mover().GetRequest().kind = MobilityRequestKind::kNone;
    // Without patrol data there is nowhere to go, and the Think must leave the cleared request
    // alone.
    auto& patrol = Start<AIBehaviorPatrol>(eBehaviorPatrol, nullptr);
    patrol.Think();
    EXPECT_EQ(Kind(), MobilityRequestKind::kNone);
}

// ---- Taunt, turtle, sidestep, play-animation, mini game ----

TEST_F(EverydayBehaviorTest, ASidestepReactivatedWithinFourSecondsKeepsItsSide)
{
    auto& step = Start<AIBehaviorSidestep>(eBehaviorSidestep);
    // Copied, since the same behaviour object is started again in the loop and step shows its
    // state after each start.
    const uint8_t side = step.side;
    // Six rounds of half a second make 3 seconds, inside the four during which the side is kept.
    for (int i = 0; i < 6; ++i) {
        ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
        Advance(0.5f);
        Start<AIBehaviorSidestep>(eBehaviorSidestep);
        EXPECT_EQ(step.side, side);
    }
    // The next choice of side lies no more than four seconds ahead, however often the behaviour
    // was started again.
    EXPECT_LE(step.nextSideChoice - gEngineGameTime, 4.0f);
}

TEST_F(EverydayBehaviorTest, PlayAnimWithoutAMaximumRunsUntilItsEndEventAndNeverBeforeItsMinimum)
{
    Ability* plain = Def("plain");
    SetFloat(plain, kAbilityChildMinDurationAttrib, 1.0f);
    // A maximum of 0 means no limit, not an immediate end; the 100 seconds below show it.
    SetFloat(plain, kAbilityChildMaxDurationAttrib, 0.0f);
    auto& play = Start<AIBehaviorPlayAnim>(eBehaviorPlayAnim);
    EXPECT_TRUE(InSignalOf(soldier, kStrikeSignal));
    Advance(100.0f);
    EXPECT_TRUE(play.Validate()) << "no maximum";
    // Ended and started again so that the minimum of 1 second is counted from a new start.
    ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
    auto& again = Start<AIBehaviorPlayAnim>(eBehaviorPlayAnim);
    // The end event is taken but does not end the behaviour yet: the minimum still has to pass.
    EXPECT_TRUE(again.HandleEvent(kPlayAnimDoneEvent));
    SetIn(soldier, kStrikeSignal, true);   // the move set keeps it up while the block plays
    EXPECT_TRUE(again.Validate()) << "finished before its minimum";
    // Past the minimum of 1, so the end event received earlier now takes effect.
    Advance(1.1f);
    EXPECT_FALSE(again.Validate());
}

TEST_F(EverydayBehaviorTest, ATurtleWhoseShieldIsGoneEnds)
{
    auto& turtle = Start<AIBehaviorTurtle>(eBehaviorTurtle);
    GameQuorvaneComp* game = GetGameQuorvaneComp(soldier);
    ASSERT_NE(game, nullptr);
    // The animation's answer is set by hand; the Think takes it as the moment to raise the shield.
    SetOut(soldier, kOut_IsTurtling, true);
    turtle.Think();
    EXPECT_TRUE(turtle.shieldRaised);
    EXPECT_TRUE(turtle.Validate());
    // The shield is taken away from outside, under the ability it was raised for. Validate must
    // notice it without another Think.
    game->DeactivateShield(AbilityKey("plain"));
    EXPECT_FALSE(turtle.Validate());
}

TEST_F(EverydayBehaviorTest, ALoneTaunterCirclesOnlyOnItsCircleCountdown)
{
    const RenID player = Make("player", Vec4(0, 0, 4, 1), kCharacter | kPlayer);
    if (!GetPlayerDravn(player))
        GTEST_SKIP() << "the test world's player has no controller";
    Ability* plain = Def("plain");
    // These two are the low and high ends of the distance band for a taunter in neither ring, as
    // in the test after this one. The distance of 4 lies between 3 and 5, so no correction of the
    // distance gets in the way of circling.
    SetFloat(plain, 0x2CF79678, 3.0f);
    SetFloat(plain, 0x3FB270D3, 5.0f);
    SetFloat(plain, 0xBE597F81, 30.0f);
    SetFloat(plain, 0x42845154, 60.0f);
    SetFloat(plain, 0x5F2DEE35, 2.0f);
    SetFloat(plain, 0xD1BCDE8F, 2.0f);
    NavPointAt(Vec4(0, 0, 4, 1));
    ai->target = player;
    ai->perception.targetDistance = 4.0f;
    auto& taunt = Start<AIBehaviorTaunt>(eBehaviorTaunt);
    // Set after the start, which replaces whatever countdown the behaviour began with by a known 2
    // seconds.
    taunt.circleCountdown.Start(2.0f, gEngineGameTime);
    taunt.Think();
    EXPECT_EQ(taunt.circlingMode, 0) << "no crowding and the countdown runs";
    // Past the 2 seconds. No other taunter is about, so the countdown alone brings on the
    // circling.
    Advance(2.1f);
    taunt.Think();
    EXPECT_EQ(taunt.circlingMode, 3);
    EXPECT_EQ(Kind(), MobilityRequestKind::kOrbitTarget);
}

// The taunter keeps to the distance band of the player's ring that holds
// it: the near ring (three places), the far ring (five), or neither. Only
// the band of its own ring lies beyond it (it backs off); the other two lie
// short of it, so reading the wrong ring's band walks it closer instead.
TEST_F(EverydayBehaviorTest, ATauntersDistanceBandIsTheOneOfThePlayersRingThatHoldsIt)
{
    const RenID player = Make("player", Vec4(0, 0, 4, 1), kCharacter | kPlayer);
    PlayerDravn* controller = GetPlayerDravn(player);
    if (!controller)
        GTEST_SKIP() << "the test world's player has no controller";
    const RenID other = Make("other", Vec4(4, 0, 4, 1), kCharacter | kAI);
    // The order matters: each value is the row of the band table below that belongs to it.
    enum Ring { kNeither, kNear, kFar };
    const uint32_t bands[3][2] = {{0x2CF79678, 0x3FB270D3}, {0x7E916136, 0x6DD4879D}, {0xDDA90A85, 0x9CBE3503}};
    Ability* plain = Def("plain");
    SetFloat(plain, 0xBE597F81, 30.0f);
    SetFloat(plain, 0x42845154, 60.0f);
    NavPointAt(Vec4(0, 0, 4, 1));
    ai->target = player;
    ai->perception.targetDistance = 4.0f;
    for (const Ring ring : {kNeither, kNear, kFar}) {
        SCOPED_TRACE(ring);
        // The band under test is 6 to 8 and the other two are 1 to 2. At distance 4 the right band
        // means backing off, while a wrong one would mean moving closer, so the request tells
        // which band was read.
        for (int b = 0; b < 3; ++b) {
            SetFloat(plain, bands[b][0], b == ring ? 6.0f : 1.0f);
            SetFloat(plain, bands[b][1], b == ring ? 8.0f : 2.0f);
        }
        // The rings are kept in the player's controller across rounds, so they are emptied before
        // the soldier gets its new place.
        controller->mNearTaunters.clear();
        controller->mFarTaunters.clear();
        PlayerDravn::EnemyTargetingSelfData self, beside;
        self.ren = soldier, self.angle = 10.0f;
        beside.ren = other, beside.angle = 200.0f;
        // The soldier shares its ring with another taunter, so its own entry has to be found by
        // Ren and not by being the only one.
        if (ring == kNear) {
            controller->mNearTaunters.push_back(self);
            controller->mNearTaunters.push_back(beside);
        } else if (ring == kFar) {
            controller->mFarTaunters.push_back(self);
            controller->mFarTaunters.push_back(beside);
        } else {
            // The near ring is not empty here, but the soldier is not in it; the band must still
            // be that of neither ring.
            controller->mNearTaunters.push_back(beside);   // another taunter's rings, not its own
        }
        Mover().RequestStop();
        Mover().GetRequest().kind = MobilityRequestKind::kNone;
        ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
        auto& taunt = Start<AIBehaviorTaunt>(eBehaviorTaunt);
        taunt.Think();
        EXPECT_EQ(Kind(), MobilityRequestKind::kEvade) << "backs off to its own ring's band";
        EXPECT_TRUE(taunt.adjustingDistance);
    }
    controller->mNearTaunters.clear();
    controller->mFarTaunters.clear();
}

TEST_F(EverydayBehaviorTest, TheMiniGameRunsToItsResultShowsTheOutcomesSignalsAndEnds)
{
    const RenID player = Make("player", Vec4(0, 0, 2, 1), kCharacter | kPlayer);
    PlayerDravn* controller = GetPlayerDravn(player);
    // The behaviour works with the first player, so the Ren made here must also be the one the
    // player manager knows as number 0.
    if (!controller || gpPlayerManager->GetPlayerRen(0) != player)
        GTEST_SKIP() << "the test world's player has no controller";
    Ability* plain = Def("plain");
    SetInt(plain, 0x7C3E9EDB, kIn_MiniLock);               // the player's signal while it plays
    SetInt(plain, 0x28985CA8, kIn_MiniLockStartMatch);     // the AI's win
    SetInt(plain, 0x54EC3212, kIn_MiniLockFailedMatch);    // the player's win
    // The result forced on the button game and the outcome the behaviour is expected to draw from
    // it.
    struct Case {
        int32_t result;
        bool won;
    } cases[] = {{MiniGameBase::kSucceeded, true}, {MiniGameBase::kFailed, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.won ? "won" : "lost");
        ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
        auto& game = Start<AIBehaviorMiniGame>(eBehaviorMiniGame);
        // The start already sets the game going: state 1, the player's signal up and the button
        // game running. No Think is needed for that.
        EXPECT_EQ(game.state, 1);
        EXPECT_TRUE(InSignalOf(player, kIn_MiniLock));
        EXPECT_EQ(controller->mMiniGames.mButtonMash.GetState(), MiniGameBase::kRunning);
        game.Think();
        EXPECT_EQ(game.state, 1) << "still playing";
        // The result is written straight into the button game, in place of any real input.
        controller->mMiniGames.mButtonMash.mState = c.result;
        game.Think();
        // Each Think moves on by one step after the result: from 1 to 3, where the outcome is
        // known, and then to 2, where its signals are shown.
        EXPECT_EQ(game.state, 3);
        EXPECT_EQ(game.won, c.won);
        game.Think();
        EXPECT_EQ(game.state, 2);
        EXPECT_FALSE(InSignalOf(player, kIn_MiniLock));
        // Only the won outcome has signals here: the lost one raises none and is done at once.
        EXPECT_EQ(InSignalOf(soldier, kIn_MiniLockStartMatch), c.won);
        EXPECT_EQ(InSignalOf(player, kIn_MiniLockFailedMatch), c.won);
        EXPECT_EQ(game.resultSignalsRaised, c.won);
        // The animation's end event is what lets the shown outcome finish; the next Think then
        // takes the signals down. In the lost case no signal was up and the event changes nothing.
        game.HandleEvent(kPlayAnimDoneEvent);
        game.Think();
        EXPECT_FALSE(game.Validate()) << "done";
        EXPECT_FALSE(InSignalOf(soldier, kIn_MiniLockStartMatch));
        EXPECT_FALSE(InSignalOf(player, kIn_MiniLockFailedMatch));
    }
    ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
    // Ending the behaviour through the brain puts its state back to 0, ready for another start.
    EXPECT_EQ(static_cast<AIBehaviorMiniGame*>(ai->behaviors.GetBehavior(eBehaviorMiniGame))->state, 0);
}

// The player's input is the mini game's while it plays and its own again
// once the behaviour ends, whatever the outcome.
class MiniGameInputTest : public EverydayBehaviorTest {
protected:
    void SetUp() override
    {
        // The file has to be listed before the base SetUp, which sets up the world that the extra
        // files belong to.
        extraFiles.push_back({"Plenk/runtime/inputMaps/playerMiniGame.inputmap.xml", "<MAP>\n</MAP>\n"});
        EverydayBehaviorTest::SetUp();
        input.AddInputMapFolder("Plenk/runtime/inputMaps/");
        engine.input = &input;
    }
    void TearDown() override
    {
        // The global engine's pointer is cleared before the world goes down, since the input
        // object belongs to this fixture.
        engine.input = nullptr;
        EverydayBehaviorTest::TearDown();
    }
    MorvekInput input;
};

TEST_F(MiniGameInputTest, TheMiniGameTakesThePlayersInputWhileItPlaysAndGivesItBackWhenItEnds)
{
    const RenID player = Make("player", Vec4(0, 0, 2, 1), kCharacter | kPlayer);
    PlayerDravn* controller = GetPlayerDravn(player);
    if (!controller || gpPlayerManager->GetPlayerRen(0) != player)
        GTEST_SKIP() << "the test world's player has no controller";
    for (const int32_t result : {MiniGameBase::kSucceeded, MiniGameBase::kFailed}) {
        SCOPED_TRACE(result);
        auto& game = Start<AIBehaviorMiniGame>(eBehaviorMiniGame);
        // The behaviour's start has put its map on the first player's stack. This is an ASSERT
        // because the next line reads the first entry.
        ASSERT_EQ(input.GetMapStack(0).size(), 1u);
        EXPECT_EQ(input.GetMapStack(0)[0].map->name, "playerMiniGame");
        controller->mMiniGames.mButtonMash.mState = result;
        game.Think();
        // The behaviour is ended by another one right after the result, before it has shown its
        // outcome to the end. The map has to come off the stack on this way out too.
        ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
        EXPECT_TRUE(input.GetMapStack(0).empty()) << "given back";
    }
}

// ---- Lifetimes ----

TEST_F(EverydayBehaviorTest, BehavioursCarryOnWhenTheRensTheyWorkWithAreDestroyed)
{
    See(true);
    // A reserved cover point.
    const RenID cover = Make("cover", Vec4(3, 0, 3, 1), kPlain);
    ASSERT_NE(covers->GetOrCreateCoverPointComp(cover, false), nullptr);
    auto& attack = Start<AIBehaviorAttack>(eBehaviorAttack);
    // The reservation and the attack's own two fields are set by hand, to reach the state of being
    // on the way to cover without the search for a point.
    covers->GetCoverPointComp(cover)->SetReservedBy(soldier);
    attack.coverPoint = cover;
    attack.coverState = 1;
    RenDestroy(cover);
    // The point is gone although the attack still names it; the step has to notice this and forget
    // the point.
    attack.MovementStep(0);
    EXPECT_EQ(attack.coverPoint, 0u);

    // A site.
    const RenID site = Make("site", Vec4(0, 0, 10, 1), kCharacter);
    AIBehaviorData data;
    data.kind = kBehaviorDataMoveToSite;
    data.ren = site;
    auto& order = Start<AIBehaviorMoveToSite>(eBehaviorMoveToSite, "plain", &data);
    order.Think();
    // Destroyed after the order has begun to move, so the next Think meets a site that no longer
    // exists and ends the order.
    RenDestroy(site);
    order.Think();
    EXPECT_FALSE(order.Validate());

    // The escortee.
    const RenID escortee = Make("escortee", Vec4(4, 0, 0, 1), kCharacter);
    ai->script.escortee = escortee;
    // Destroyed before the behaviour starts, so it is the start itself that has to cope. Nothing
    // is checked afterwards: getting through is the test.
    RenDestroy(escortee);
    Start<AIBehaviorMoveToEscortee>(eBehaviorMoveToEscortee);

    // The target, under every behaviour that thinks about it.
    for (const int type : {eBehaviorAttack, eBehaviorChase, eBehaviorFleeTarget, eBehaviorTaunt, eBehaviorTurtle,
                           eBehaviorSidestep, eBehaviorAttackChanneling, eBehaviorCombatMovement})
        Start<AIBehaviorBase>(type);
    // The behaviours above were started while the target lived, so each had the chance to take
    // hold of it. The soldier goes on naming it as its target.
    RenDestroy(target);
    for (const int type : {eBehaviorAttack, eBehaviorChase, eBehaviorFleeTarget, eBehaviorTaunt, eBehaviorTurtle,
                           eBehaviorSidestep, eBehaviorAttackChanneling, eBehaviorCombatMovement}) {
        AIBehaviorBase& behavior = Start<AIBehaviorBase>(type);
        // The answers are not checked, since they may differ between behaviours. The point is that
        // both calls return with the target gone.
        behavior.Validate();
        behavior.Think();
    }

    // The player of a running mini game.
    const RenID player = Make("player", Vec4(0, 0, 2, 1), kCharacter | kPlayer);
    auto& game = Start<AIBehaviorMiniGame>(eBehaviorMiniGame);
    // The AI's target no longer exists, so the player and the running state are set by hand to put
    // the game in mid-play.
    game.player = player;
    game.state = 1;
    RenDestroy(player);
    // Two Thinks, so that the step after the one that first finds the player gone is covered as
    // well.
    game.Think();
    game.Think();
    ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr);
    EXPECT_EQ(game.state, 0);
}

} // namespace

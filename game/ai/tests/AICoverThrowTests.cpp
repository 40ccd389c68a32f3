// The prepared-position and throwing behaviours of an AI in the abilities'
// test world: the cover search's cache, the step-out side, the in-cover
// position test, the ambusher's restraint, path failures and a script's
// breakout; a turret's seat and its distance rule; the object throw's and
// the zero-gravity float's failures and time limits; and the Rens they
// work with going away under them.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBehaviorCover.h"
#include "game/ai/AIBehaviorDataPool.h"
#include "game/ai/AIBehaviorThrow.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/locomotion/PathFinder.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "physics/PhysicsComp.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

// Fixture shared by the cover, throw and zero-gravity tests: one soldier AI at the origin and its
// target 20 away on +z. No frame loop runs here. A test moves the clock with Advance and calls
// Validate, Think or a single behaviour step itself, so nothing changes between two calls except
// what the test changes.
class CoverThrowTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        // The base world comes first, since the steps below already use what it provides, such as
        // Make and aiManager.
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        RegisterAIBehaviorAttribSchema();
        nav = new NavManager;
        nav->Start();
        // The services are published through globals before the soldier and its AI comp are made,
        // so they are in place for whatever looks them up from then on.
        gpNavManager = nav;
        gpMobilityManager = &mobility;
        gpPathFinder = &finder;
        covers = new CoverPointManager;
        gpCoverPointManager = covers;
        // The data pool is reached through a free function and so outlives the fixture. It is
        // emptied here and again in TearDown so that no behaviour data passes from one test to the
        // next.
        GetAIBehaviorDataPool().Clear();
        soldier = Make("soldier", Vec4(0, 0, 0, 1), kCharacter | kAI);
        Character(soldier, "main", "main");   // with a cover layer
        aiManager->InitAIComp(soldier);
        mobility.CreateMobilityComp(soldier);
        mobility.InitMobilityComp(soldier);
        target = Make("target", Vec4(0, 0, 20, 1), kCharacter);
        for (const RenID ren : {soldier, target}) {
            GameComp* game = gpGameManager->FindGameComp(ren);
            game->SetMaxHealth(100.0f);
            game->SetHealth(100.0f);
        }
        ai = AI(soldier);
        // Tests start with a target already chosen; one that wants none, like the cover cache
        // test, sets it back to 0.
        ai->target = target;
    }
    void TearDown() override
    {
        // The mobility comps go while the path, cover and navigation services still exist. Each
        // global is cleared before its object is deleted or dies with the fixture, and the base
        // world goes last because everything above was built on it.
        mobility.DestroyAllComps();
        gpCoverPointManager = nullptr;
        delete covers;
        gpPathFinder = nullptr;
        gpMobilityManager = nullptr;
        gpNavManager = nullptr;
        delete nav;
        GetAIBehaviorDataPool().Clear();
        AbilityWorld::TearDown();
    }
    // The comp belongs to the cover manager. The returned pointer must not be used after
    // DestroyCoverPointComp or DestroyAllComps, which is why the looping tests make a new cover
    // for each case.
    CoverPointComp* MakeCover(const Vec4& at, uint32_t flags)
    {
        const RenID ren = Make("cover", at, kPlain);
        CoverPointComp* point = covers->GetOrCreateCoverPointComp(ren, false);
        point->Init(flags, nullptr, nullptr, false);
        return point;
    }
    // Starts a behaviour through the brain, as opposed to calling Activate on it, and returns the
    // instance the AI keeps for that type. The cast is unchecked, so T has to match the type
    // passed in.
    template <class T>
    T& Start(int type, RenID with)
    {
        AIBehaviorData data;
        // The data kind has to fit the behaviour: the turret has its own, while use-cover and
        // ambush both take the cover kind. The Ren in the data is the turret or cover to use.
        data.kind = type == eBehaviorUseTurret ? 12 : kBehaviorDataCover;
        data.ren = with;
        ai->currentAbility = AbilityKey("plain");
        ai->brain->StartBehavior(type, 0.0f, ai->currentAbility, kAIBrainPickPriority, &data);
        return *static_cast<T*>(ai->behaviors.GetBehavior(type));
    }
    // Switching to idle makes the running behaviour leave by its normal way out, so tests can
    // check afterwards that reservations, signals and claims were given back.
    void StopBehaviour() { ai->brain->StartBehavior(eBehaviorIdle, 0.0f, AbilityAssetKey(), kAIBrainResetPriority, nullptr); }
    void Place(RenID ren, const Vec4& at) { RenRecordSetPosition(RenGetRecord(ren), at); }
    // Plays the part of the animation: the out signals that report the soldier's pose are set by
    // hand. Without an EventComp it does nothing.
    void SetCoverOut(int signal, bool on)
    {
        if (EventComp* events = EventsOf(soldier))
            events->SetCoverOutSignal(signal, on);
    }
    // Also answers false when there is no EventComp or no cover layer. A false result therefore
    // proves something only next to a check that was true, as in the step-out test.
    bool CoverIn(int signal)
    {
        EventComp* events = EventsOf(soldier);
        const MoveSetStateMachine* upper = events ? events->Layer(MoveSetComp::kCoverLayer) : nullptr;
        return upper && TestSignal(upper->inSignals, signal);
    }

    // nav and covers are created in SetUp and deleted in TearDown; mobility and finder are plain
    // members that live as long as the fixture.
    NavManager* nav = nullptr;
    MobilityManager mobility;
    PathFinder finder;
    CoverPointManager* covers = nullptr;
    RenID soldier = 0, target = 0;
    AIComp* ai = nullptr;
};

TEST_F(CoverThrowTest, TwoSearchesInOneInstantReuseTheCachedCover)
{
    ai->target = 0;   // the nearest matching cover, no sight tests
    CoverPointComp* cover = MakeCover(Vec4(3, 0, 0, 1), COVER_POINT_LEFT);
    auto& use = *static_cast<AIBehaviorUseCover*>(ai->behaviors.GetBehavior(eBehaviorUseCover));
    Advance(0.1f);
    EXPECT_TRUE(use.CanActivateBehaviorType(nullptr));
    EXPECT_EQ(use.cachedCover, cover->owner);
    // The cover is taken away between the two searches, so a second yes at the same game time can
    // come only from the remembered result. After another 0.1 s the search runs anew and finds
    // nothing.
    covers->DestroyCoverPointComp(cover->owner);
    EXPECT_TRUE(use.CanActivateBehaviorType(nullptr)) << "the same instant: the cached answer";
    Advance(0.1f);
    EXPECT_FALSE(use.CanActivateBehaviorType(nullptr)) << "a new instant searches again";
}

TEST_F(CoverThrowTest, TheStepOutSideFollowsTheCoverFlags)
{
    // With one flag set there is nothing to choose. With both left and right set and the target
    // exactly on the axis, its sideways offset is 0 and the tie goes to left.
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t side;
        int signal;
    } cases[] = {
        {"only left", COVER_POINT_LEFT, COVER_POINT_LEFT, kIn_At_Cover_Standing_Step_Left},
        {"only right", COVER_POINT_RIGHT, COVER_POINT_RIGHT, kIn_At_Cover_Standing_Step_Right},
        {"duck", COVER_POINT_DUCK, COVER_POINT_DUCK, kIn_At_Cover_Duck_Out},
        {"both, the target straight ahead", COVER_POINT_LEFT | COVER_POINT_RIGHT, COVER_POINT_LEFT,
         kIn_At_Cover_Standing_Step_Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cover faces +z; the target stands on its axis behind the soldier.
        CoverPointComp* cover = MakeCover(Vec4(0, 0, 0, 1), c.flags);
        Place(target, Vec4(0, 0, -10, 1));
        auto& use = Start<AIBehaviorUseCover>(eBehaviorUseCover, cover->owner);
        // Nothing walks the soldier to its cover in this test, so arrival is declared by hand
        // before a side is chosen.
        use.EnterCover();
        use.ChooseStepOutSide();
        EXPECT_EQ(use.stepOutSide, c.side);
        EXPECT_TRUE(CoverIn(c.signal));
        StopBehaviour();
        EXPECT_FALSE(CoverIn(c.signal));
        EXPECT_EQ(cover->reservedBy, 0u) << "leaving gives the cover back";
        // The next case puts its cover at the same point; removing this one keeps a single cover
        // in the world per case.
        covers->DestroyAllComps();
    }
}

// Stepped out to the left the reference is the side position, compared
// horizontally: 0.1 is tolerated at ordinary covers, 0.7 at action points.
TEST_F(CoverThrowTest, TheInCoverPositionTestComparesHorizontallyWithTheCoversTolerance)
{
    // The drifts sit just either side of the limits, 0.09 and 0.11 around 0.1, and 0.69 and 0.71
    // around 0.7, so rounding cannot tip a case. The metre of height passes because y is left out
    // of the comparison.
    struct Case {
        const char* name;
        uint32_t flags;
        int outSignal;
        Vec4 drift;
        bool at;
    } cases[] = {
        {"standing, 0.09 off", COVER_POINT_LEFT, kOut_At_Cover_Standing, Vec4(0.09f, 0, 0, 0), true},
        {"standing, 0.11 off", COVER_POINT_LEFT, kOut_At_Cover_Standing, Vec4(0.11f, 0, 0, 0), false},
        {"standing, a metre above", COVER_POINT_LEFT, kOut_At_Cover_Standing, Vec4(0, 1.0f, 0, 0), true},
        {"stepped out left, 0.09 off", COVER_POINT_LEFT, kOut_At_Cover_Standing_Left, Vec4(0, 0, 0.09f, 0), true},
        {"stepped out left, 0.2 off", COVER_POINT_LEFT, kOut_At_Cover_Standing_Left, Vec4(0, 0, 0.2f, 0), false},
        {"action point, 0.69 off", COVER_POINT_ACTION, kOut_At_Action_Standing, Vec4(0.69f, 0, 0, 0), true},
        {"action point, 0.71 off", COVER_POINT_ACTION, kOut_At_Action_Standing, Vec4(0.71f, 0, 0, 0), false},
    };
    // A left offset of 0.8 is well beyond the 0.1 tolerance, so a test against the standing
    // position instead of the side position would fail the 0.09 case.
    ai->leftPeekOffset = Vec4(-0.8f, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoverPointComp* cover = MakeCover(Vec4(5, 0, 5, 1), c.flags);
        auto& use = Start<AIBehaviorUseCover>(eBehaviorUseCover, cover->owner);
        Vec4 reference;
        if (c.outSignal == kOut_At_Cover_Standing_Left) {
            // ChooseStepOutSide is not called here, so the side is set by hand and must agree with
            // the left out signal raised below.
            use.stepOutSide = COVER_POINT_LEFT;
            cover->GetSidePosition(reference, soldier, ai->leftPeekOffset, ai->rightPeekOffset, 1, false);
        } else if (c.flags & COVER_POINT_ACTION) {
            reference = Vec4(5, 0, 5, 1);
        } else {
            cover->GetCoverPosition(reference, soldier, false);
        }
        // The soldier enters cover exactly at the reference and is moved by the drift afterwards,
        // so the drift is the one thing that decides the result.
        Place(soldier, reference);
        use.EnterCover();
        SetCoverOut(c.outSignal, true);
        Place(soldier, Vec4(reference.x + c.drift.x, reference.y + c.drift.y, reference.z + c.drift.z, 1));
        EXPECT_EQ(use.IsAtCoverPosition(), c.at);
        // The AI's own query has to agree with the behaviour's answer, including when the soldier
        // has drifted too far.
        EXPECT_EQ(ai->IsAtCover(), c.at);
        // The out signal was raised by hand, so it is lowered by hand too; left on, it would mix
        // with the pose of the next case.
        SetCoverOut(c.outSignal, false);
        StopBehaviour();
        covers->DestroyAllComps();
    }
}

TEST_F(CoverThrowTest, AnAmbusherKeepsItsCoverButHoldsFireOutsideTheConeInFront)
{
    // The ability's start event is given a signal that can be read back, which is how the test
    // sees whether the ambusher fired.
    Def("plain")->mStartEvent.strMoveSetSignal = kIn_MeleeComboA;
    CoverPointComp* cover = MakeCover(Vec4(0, 0, 0, 1), COVER_POINT_ACTION | COVER_POINT_AMBUSH);
    Place(target, Vec4(10, 0, 0, 1));   // 90° off the cover's forward axis
    // Sight is granted directly, so a lack of fire below cannot be put down to an unseen target.
    ai->perception.SetTargetVisible(true, gEngineGameTime);
    auto& ambush = Start<AIBehaviorAmbush>(eBehaviorAmbush, cover->owner);
    ASSERT_TRUE(ambush.IsAmbushing());
    ambush.EnterCover();
    ai->abilityCheckReasons = 0;
    EXPECT_TRUE(ambush.Validate());
    // The case without fire has to come first: the test never clears the combo signal, so in the
    // other order it would still be set from the shot.
    ambush.UpdateInCover();
    EXPECT_FALSE(InSignalOf(soldier, kIn_MeleeComboA)) << "no fire outside the cone";
    // Now straight along the cover's +z axis, 0° off it. The soldier stays in cover and the same
    // update is simply run again.
    Place(target, Vec4(0, 0, 10, 1));
    ambush.UpdateInCover();
    EXPECT_TRUE(InSignalOf(soldier, kIn_MeleeComboA)) << "fire at a target in front";
}

TEST_F(CoverThrowTest, APathFailureLeavesCoverAndAScriptsBreakoutEndsTheOrder)
{
    CoverPointComp* cover = MakeCover(Vec4(0, 0, 3, 1), COVER_POINT_LEFT);
    auto& use = Start<AIBehaviorUseCover>(eBehaviorUseCover, cover->owner);
    EXPECT_EQ(cover->reservedBy, soldier);
    // The event returns false, yet it has done its work: the cover is forgotten and its
    // reservation released, after which Validate refuses to go on.
    EXPECT_FALSE(use.HandleEvent(kAIFailToFindPathEvent));
    EXPECT_EQ(use.coverPoint, 0u);
    EXPECT_EQ(cover->reservedBy, 0u);
    EXPECT_FALSE(use.Validate());
    StopBehaviour();

    ai->brain->SetBrainType(eBrainScript);
    // The scripted type is the behaviour started next, so it counts as the script's order and the
    // breakout distance applies to it.
    ai->brain->scriptBehaviorType = eBehaviorUseCover;
    ai->script.breakoutDistance = 5.0f;
    auto& ordered = Start<AIBehaviorUseCover>(eBehaviorUseCover, cover->owner);
    // The soldier is still at the origin, so the target is 8 away, outside the breakout of 5.
    // Moved to 4 it is inside and the order ends.
    Place(target, Vec4(0, 0, 8, 1));
    EXPECT_TRUE(ordered.Validate()) << "beyond the breakout the order holds";
    Place(target, Vec4(0, 0, 4, 1));
    // Validate does more than answer here: on a breakout it also takes the brain out of script
    // control, which the next check relies on.
    EXPECT_FALSE(ordered.Validate());
    EXPECT_NE(ai->brain->GetBrainType(), eBrainScript) << "the AI's own brain is back";
}

// Adds a turret at the origin to the cover fixture, with the soldier as its operator.
class TurretTest : public CoverThrowTest {
protected:
    void SetUp() override
    {
        CoverThrowTest::SetUp();
        turret = Make("turret", Vec4(0, 0, 0, 1), kCharacter | kAI);
        // Set before InitAIComp so that the attribute is already there when the turret's AI comp
        // is initialised.
        RenAttribSetBoolean(turret, kAITurretAttrib, true);
        aiManager->InitAIComp(turret);
        GameComp* game = gpGameManager->FindGameComp(turret);
        game->SetMaxHealth(50.0f);
        game->SetHealth(50.0f);
        // One unit from the turret, which matches the operator distance of 1 that the seat tests
        // set.
        Place(soldier, Vec4(0, 0, -1, 1));   // behind the turret that faces +z, facing it
    }
    RenID turret = 0;
};

// The operator's squared distance to the turret against the operator
// distance: within 0.1 it stays, off by 0.1 to 0.2 it is put back, by 0.2 or
// more (or no longer facing the turret) it stands up.
TEST_F(TurretTest, ASeatedOperatorOffItsDistanceIsPutBackOrStandsUp)
{
    struct Case {
        const char* name;
        // How much the squared distance to the turret exceeds the squared operator distance of 1,
        // not a distance in itself.
        float offsetSq;
        bool facing;
        bool seated;
        bool putBack;
    } cases[] = {
        {"in place", 0.05f, true, true, false},
        {"off by 0.15", 0.15f, true, true, true},
        {"off by 0.25", 0.25f, true, false, false},
        {"no longer facing", 0.0f, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& use = Start<AIBehaviorUseTurret>(eBehaviorUseTurret, turret);
        ASSERT_EQ(use.turret, turret);
        use.operatorDistance = 1.0f;
        use.TakeSeat();
        EXPECT_TRUE(InSignalOf(turret, kIn_OperatorAtTurret));
        // With the turret at the origin, z squared is 1 plus the offset. An offset of 0.15 gives z
        // = -1.0724, which is put back to -1; 0.25 gives z = -1.1180, which is too far.
        const float z = -std::sqrt(1.0f + c.offsetSq);
        // Placed after TakeSeat, so that the position judged is this one whatever seating did.
        Place(soldier, Vec4(0, 0, z, 1));
        Face(soldier, c.facing ? Vec4(0, 0, 1, 0) : Vec4(1, 0, 0, 0));
        // This query can move the soldier: in the middle band it answers yes and puts the operator
        // back. The position is therefore read after it.
        EXPECT_EQ(use.IsSeatedAtTurret(), c.seated);
        const Vec4 at = *RenGetPosition(soldier);
        EXPECT_NEAR(at.z, c.putBack ? -1.0f : z, 1e-4f);
        StopBehaviour();
        EXPECT_FALSE(InSignalOf(turret, kIn_OperatorAtTurret));
        EXPECT_EQ(AI(turret)->turretInfo.operatorRen, 0u) << "the claim goes with the behaviour";
    }
}

TEST_F(TurretTest, ATargetNearerThanTheTurretsDistanceEndsItAtTheNextValidation)
{
    // The attribute is stored as raw bits with a type tag, so the float 6.0 is passed as its bit
    // pattern. Targets at 10 and then 5 from the turret lie either side of it.
    RenAttribSetValue(turret, kTurretDistanceAttrib, Def::DT_FLOAT, std::bit_cast<uint32_t>(6.0f));
    auto& use = Start<AIBehaviorUseTurret>(eBehaviorUseTurret, turret);
    ai->abilityCheckReasons = 0;
    Place(target, Vec4(0, 0, 10, 1));
    EXPECT_TRUE(use.Validate());
    Place(target, Vec4(0, 0, 5, 1));
    EXPECT_FALSE(use.Validate());
}

TEST_F(TurretTest, ATurretDestroyedUnderItsSeatedOperatorEndsTheBehaviour)
{
    auto& use = Start<AIBehaviorUseTurret>(eBehaviorUseTurret, turret);
    use.operatorDistance = 1.0f;
    use.TakeSeat();
    // The AI comp goes before its Ren, leaving the operator with nothing but a handle to a turret
    // that no longer exists.
    aiManager->DestroyAIComp(turret);
    RenDestroy(turret);
    EXPECT_FALSE(use.Validate());
    // Think and the stop that follows still run after Validate has failed; both must cope with the
    // missing turret, and the stop must leave the handle at 0.
    use.Think();
    StopBehaviour();
    EXPECT_EQ(use.turret, 0u);
}

TEST_F(CoverThrowTest, ACoverPointDestroyedWhileReservedOrInCoverEndsTheBehaviour)
{
    for (const bool entered : {false, true}) {
        SCOPED_TRACE(entered ? "in cover" : "reserved");
        CoverPointComp* cover = MakeCover(Vec4(0, 0, 3, 1), COVER_POINT_LEFT);
        // The owner is copied first because the comp is gone after DestroyCoverPointComp, while
        // the Ren still has to be destroyed.
        const RenID ren = cover->owner;
        auto& use = Start<AIBehaviorUseCover>(eBehaviorUseCover, ren);
        if (entered)
            use.EnterCover();
        covers->DestroyCoverPointComp(ren);
        RenDestroy(ren);
        EXPECT_FALSE(use.Validate());
        // One more Think after the failed Validate: it must neither rely on the lost cover nor
        // report the soldier as being in it.
        use.Think();
        EXPECT_FALSE(ai->IsAtCover());
        StopBehaviour();
        EXPECT_EQ(use.coverPoint, 0u);
    }
}

// ---- Throwing and zero gravity ----

TEST_F(CoverThrowTest, AThrowStartedWhileTheGripHoldsSomethingEndsAtOnce)
{
    VurorGripManager grips;
    VurorGripManager* const saved = gpVurorGripManager;
    // The local manager replaces the global for this test alone. The fixture's TearDown does not
    // touch this global, so the test puts the old value back itself.
    gpVurorGripManager = &grips;
    VurorGripComp* grip = grips.CreateVurorGripComp(soldier);
    ASSERT_NE(grip, nullptr);
    const RenID held = Make("held", Vec4(1, 1, 1, 1), kPlain);
    const int slot = grip->FindOrAllocateSlot(held, true);
    grip->currentSlot = slot;
    // The slot is put straight into holding, without a grab, so the grip is already busy when the
    // throw starts.
    grip->ChangeSlotState(slot, VurorGripParams::kHolding);
    ai->currentAbility = AbilityKey("plain");
    SetFloat(Def("plain"), kThrowCarryKpAttrib, 2.0f);
    auto& throwing = *static_cast<AIBehaviorThrowObject*>(ai->behaviors.GetBehavior(eBehaviorThrowObject));
    // Activate is called directly, without the brain, which is why currentAbility was set by hand.
    // The carry gains are taken from the ability even though the behaviour finishes in the same
    // call.
    throwing.Activate();
    EXPECT_EQ(throwing.state, AIBehaviorThrowObject::kFinished);
    EXPECT_FALSE(throwing.Validate());
    EXPECT_EQ(throwing.carry.mKp, 2.0f);
    EXPECT_EQ(throwing.carry.mKi, 0.0f) << "the carry has no integral term";
    // The grip comps are destroyed while their manager is still the global one; the old pointer
    // comes back afterwards.
    grips.DestroyAllComps();
    gpVurorGripManager = saved;
}

// The throw waits for its release cue, then lets the held object fly at
// the target: it hands the grip a direction toward the target, since the
// grip lets go of (drops) an object thrown without one and an AI queues none.
TEST_F(CoverThrowTest, AtTheReleaseCueTheHeldObjectIsThrownAtTheTargetNotDropped)
{
    VurorGripManager grips;
    VurorGripManager* const saved = gpVurorGripManager;
    gpVurorGripManager = &grips;
    VurorGripComp* grip = grips.CreateVurorGripComp(soldier);
    ASSERT_NE(grip, nullptr);
    const RenID crate = Make("crate", Vec4(4, 1, 0, 1), kPlain);
    const int slot = grip->FindOrAllocateSlot(crate, true);
    ASSERT_GE(slot, 0);
    grip->currentSlot = slot;
    grip->ChangeSlotState(slot, VurorGripParams::kHolding);
    ai->currentAbility = AbilityKey("plain");
    auto& throwing = *static_cast<AIBehaviorThrowObject*>(ai->behaviors.GetBehavior(eBehaviorThrowObject));
    // The approach and the carry are skipped: the behaviour is given its object and put directly
    // into the throw state.
    throwing.object = crate;
    throwing.SetState(AIBehaviorThrowObject::kThrow);
    // Set after SetState, so that entering the state cannot overwrite it.
    throwing.waitingForRelease = true;
    throwing.Think();
    EXPECT_EQ(throwing.state, AIBehaviorThrowObject::kThrow) << "no cue yet";
    EXPECT_EQ(grip->Slot(slot)->state, VurorGripParams::kHolding);

    EXPECT_TRUE(throwing.HandleEvent(kThrowReleaseCue));
    throwing.Think();
    EXPECT_EQ(throwing.state, AIBehaviorThrowObject::kThrown);
    const VurorGripParams& thrown = *grip->Slot(slot);
    EXPECT_EQ(thrown.state, VurorGripParams::kThrownAtTargetFirstFrame);
    EXPECT_EQ(thrown.throwTarget, target);
    // From (4, 1, 0) toward the target at (0, 0, 20), level.
    const float length = std::hypot(4.0f, 20.0f);
    // The length is the square root of 16 + 400, about 20.396, so the direction is about (-0.196,
    // 0, 0.981). The crate's height of 1 over the target does not tilt it.
    EXPECT_NEAR(thrown.throwRequestDirection[0], -4.0f / length, 1e-4f);
    EXPECT_NEAR(thrown.throwRequestDirection[1], 0.0f, 1e-4f);
    EXPECT_NEAR(thrown.throwRequestDirection[2], 20.0f / length, 1e-4f);
    grips.DestroyAllComps();
    gpVurorGripManager = saved;
}

// An object that never reaches the carry point is thrown after 6 s; one
// that is destroyed mid-carry ends the behaviour.
TEST_F(CoverThrowTest, ACarryThatNeverArrivesIsThrownAfterSixSecondsAndAVanishedObjectEndsIt)
{
    ai->currentAbility = AbilityKey("plain");
    auto& throwing = *static_cast<AIBehaviorThrowObject*>(ai->behaviors.GetBehavior(eBehaviorThrowObject));
    const RenID crate = Make("crate", Vec4(2, 0, 0, 1), kPlain);
    throwing.object = crate;
    // Nothing steps the physics in this test, so the crate stays at (2, 0, 0) and the carry can
    // end only by its time limit.
    throwing.SetState(AIBehaviorThrowObject::kCarry);
    bool released = false;
    // The limit of 70 steps of 0.1 s allows 7 s, enough to pass the 6 s limit, and keeps the test
    // from hanging if the state never changes.
    for (int i = 0; i < 70 && throwing.state == AIBehaviorThrowObject::kCarry; ++i) {
        Advance(0.1f);
        throwing.Think();
        // Read after each Think, so the value left is the one from the step that ended the carry.
        released = InSignalOf(soldier, kIn_GripAtkReleased);
    }
    EXPECT_EQ(throwing.state, AIBehaviorThrowObject::kThrow);
    EXPECT_TRUE(released);
    EXPECT_TRUE(InSignalOf(soldier, kIn_GripAtkThrowDown));
    EXPECT_GE(throwing.TimeInState(), 0.0f);

    // Back to carrying the same crate, which has entered the throw state but not been let go, so
    // its destruction falls in mid-carry.
    throwing.SetState(AIBehaviorThrowObject::kCarry);
    RenDestroy(crate);
    throwing.Think();
    EXPECT_EQ(throwing.state, AIBehaviorThrowObject::kFinished);
    EXPECT_EQ(throwing.object, 0u);
}

TEST_F(CoverThrowTest, AZeroGChargeWithAnInvertedRangeDropsTheObjectWithoutThrowing)
{
    ai->currentAbility = AbilityKey("plain");
    // A minimum of 3 above a maximum of 1 leaves no valid charge time.
    SetFloat(Def("plain"), kZeroGChargeMinAttrib, 3.0f);
    SetFloat(Def("plain"), kZeroGChargeMaxAttrib, 1.0f);
    auto& zeroG = *static_cast<AIBehaviorZeroG*>(ai->behaviors.GetBehavior(eBehaviorZeroG));
    const RenID rock = Make("rock", Vec4(1, 1, 1, 1), kPlain);
    zeroG.object = rock;
    // The holder table is shared by all AIs and not kept in this behaviour, so the soldier is
    // entered as the rock's holder to show that the drop removes the entry.
    AIComp::AddZeroGHolder(soldier, rock);
    zeroG.SetState(AIBehaviorZeroG::kFloat);
    zeroG.UpdateCharge();
    EXPECT_EQ(zeroG.object, 0u);
    EXPECT_EQ(zeroG.state, AIBehaviorZeroG::kApproach);
    EXPECT_EQ(AIComp::GetZeroGHolder(rock), 0u) << "the holder table forgets it";
}

TEST_F(CoverThrowTest, AFloatedObjectThatIsGoneIsDroppedAndItsStateTimesOut)
{
    ai->currentAbility = AbilityKey("plain");
    auto& zeroG = *static_cast<AIBehaviorZeroG*>(ai->behaviors.GetBehavior(eBehaviorZeroG));
    const RenID rock = Make("rock", Vec4(1, 1, 1, 1), kPlain);
    zeroG.object = rock;
    zeroG.SetState(AIBehaviorZeroG::kFloat);
    RenDestroy(rock);
    EXPECT_FALSE(zeroG.Validate());
    // The clock is not advanced: the missing Ren alone is enough to clear the object and return to
    // the approach.
    zeroG.UpdateFloat();
    EXPECT_EQ(zeroG.object, 0u);
    EXPECT_EQ(zeroG.state, AIBehaviorZeroG::kApproach);
}

} // namespace

namespace {

// The floated crate cannot move (the physics world is not stepped): once it
// has stayed within 0.1 on every axis for more than 2 s it is dropped and
// marked as recently dropped, so no AI takes it up again at once.
TEST_F(CoverThrowTest, AFloatedObjectWedgedForMoreThanTwoSecondsIsDroppedAndMarked)
{
    ai->currentAbility = AbilityKey("plain");
    const RenID crate = Make("crate", Vec4(0, 1, 5, 1), kPlain);
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(crate);
    // The body is put where the crate's Ren stands, at (0, 1, 5). The hold point is 4 nearer the
    // soldier, so the crate has a way to go and makes no progress.
    CharacterRoom::DynamicBodyOf(*rig.world, *physics, crate, 0.0f, 1.0f, 5.0f, 0.25f);
    const RenID point = Make("point", Vec4(0, 1, 1, 1), kPlain);
    // No pickup ran, so the AI's side of the hold is filled in by hand; the half size matches the
    // 0.25 given to the body.
    ai->heldObject = crate;
    ai->heldPointRen = point;
    ai->heldHalfSize = 0.25f;
    auto& zeroG = *static_cast<AIBehaviorZeroG*>(ai->behaviors.GetBehavior(eBehaviorZeroG));
    zeroG.object = crate;
    zeroG.SetState(AIBehaviorZeroG::kFloat);
    float held = 0.0f;
    // Steps of 0.25 add up exactly in floating point. At 2.0 the time is not yet more than 2 s, so
    // the drop has to come on the ninth step, at 2.25. The 5 s cap ends the loop if it never does.
    while (zeroG.object != 0 && held < 5.0f) {
        Advance(0.25f);
        held += 0.25f;
        zeroG.UpdateFloat();
    }
    EXPECT_EQ(zeroG.object, 0u);
    EXPECT_GT(held, 2.0f);
    EXPECT_LE(held, 2.25f);
    EXPECT_TRUE(AIComp::WasDroppedRecently(crate));
    EXPECT_EQ(ai->heldObject, 0u) << "the hold let go";
    gpPhysicsManager->DestroyComp(crate);
}

// Taking cover stops the AI colliding with the object its cover leans on,
// and leaving it gives the collision back; an AI standing on that object
// keeps colliding with it, or it would fall through.
TEST_F(CoverThrowTest, AnAIStandingOnTheObjectItsCoverLeansOnKeepsCollidingWithIt)
{
    const CollisionSystem::Hooks savedHooks = CollisionSystem::GetHooks();
    CollisionSystem::Hooks hooks = savedHooks;
    // The collision system finds Rens through these hooks; an entity leads to its record by its
    // owner, and a null entity gives a null record.
    hooks.renOfEntity = [](const MorvekPhysicsEntity_Base* e) { return e ? RenGetRecord(e->owner) : nullptr; };
    hooks.renOfHandle = [](uint32_t ren) { return RenGetRecord(ren); };
    CollisionSystem::SetHooks(hooks);
    CollisionSystem::SetWorld(rig.world);
    const RenID crate = Make("crate", Vec4(5, 0.5f, 5, 1), kPlain);
    PhysicsComp* crateBody = gpPhysicsManager->GetOrCreatePhysicsComp(crate);
    MorvekPhysicsEntity_Havok* box = CharacterRoom::Box(*rig.world, 5.0f, 0.5f, 5.0f, 1.0f, 0.5f, 1.0f, 0.0f, hkpMotion::MOTION_FIXED);
    box->SetTypeFlags(MorvekCollisionFlags::kStatic);
    // The owner has to be set for the hook above to lead from the box back to the crate.
    box->owner = crate;
    crateBody->bodies.push_back({box, 1u, -1, 1});
    crateBody->Activate();
    // The soldier needs an active physics comp as well, since ignoring a collision concerns both
    // sides.
    gpPhysicsManager->GetOrCreatePhysicsComp(soldier)->Activate();

    struct Case {
        const char* name;
        Vec4 at;
        RenID ignored;
    } cases[] = {
        {"beside it", Vec4(5, 0, 7.5f, 1), crate},
        {"on top of it", Vec4(5, 1.05f, 5, 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoverPointComp* cover = MakeCover(Vec4(5, 0, 6.2f, 1), COVER_POINT_LEFT);
        // This names the crate as the object the cover leans on, and so the one whose collision
        // may be switched off.
        cover->destructible = crate;
        auto& use = Start<AIBehaviorUseCover>(eBehaviorUseCover, cover->owner);
        // EnterCover decides by where the soldier stands at that moment, so it is placed first. At
        // z = 7.5 it is 2.5 from the crate's centre and ignores it; directly above at y = 1.05 it
        // does not.
        Place(soldier, c.at);
        use.EnterCover();
        EXPECT_EQ(use.ignoredCoverObject, c.ignored);
        StopBehaviour();
        EXPECT_EQ(use.ignoredCoverObject, 0u) << "given back on leaving";
        covers->DestroyAllComps();
    }
    // The crate's comp goes while the world and the hooks are still set; the saved hooks return
    // last, since they are shared beyond this test.
    gpPhysicsManager->DestroyComp(crate);
    CollisionSystem::SetWorld(nullptr);   // the world goes with the test
    CollisionSystem::SetHooks(savedHooks);
}

} // namespace

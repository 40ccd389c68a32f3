// The mobility component over real entities: the manager's list and frame,
// requests and the four states, arrival and its messages, turning and its
// 2 degree end, stuck waiting, the path flags, the mobility sensor's verdicts
// from the distance covered against the character's velocity, and the
// scripts' path request through the script host.

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/base/GameComp.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/ActionInputs.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavComp.h"
#include "game/locomotion/SteeringBehaviors.h"
#include "game/schemas/GameSchemas.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/EngineTime.h"
#include "engine/world/tests/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <cmath>
#include <string>
#include <vector>

namespace mobility_test {

using namespace Morvek;
using VintraMath::Vec4;

// Puts movers into a small test world, steps them a thirtieth of a second at a time and checks the
// states, requests, messages and sensor verdicts that follow. The base fixture points the engine's
// global managers at its own, makes entities with a mover and, if asked, an AI, and advances the
// clock before it lets the movers think. Nothing there carries an entity along, so tests turn or
// place the Ren themselves. The sensor fixture builds on this by setting a velocity and covering
// only a share of the distance it asks for. Timed checks allow a few multiples of this step,
// because states change only on whole frames.
constexpr float kFrame = 1.0f / 30.0f;

// Hears the named events the scripts' message sender routes.
class RecordingMcGuffin : public McGuffinSystem {
public:
    void RouteEvent(uint32_t eventCrc, RenID sender, RenID) override
    {
        events.push_back({eventCrc, sender});
    }
    // Events carry only the crc of their name, so the name is hashed and compared.
    int Count(const char* name) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.first == NameCrc(name) ? 1 : 0;
        return n;
    }
    std::vector<std::pair<uint32_t, RenID>> events;
};

class MobilityTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterAIAttribSchema();
        ResetQuorvaneServices();
        MorvekResetEngineTime();
        // Set after the clock's reset so that the 10 seconds stand. Frame counts on from here.
        gEngineGameTime = 10.0f;
        gpCharacterManager = new CharacterManager;
        gpAIManager = new AIManager;
        gpMobilityManager = &mobility;
        gpMcGuffinSystem = &mcguffin;
    }
    // The movers go first, while the AI and character managers they work with still exist. Each
    // global is cleared once its manager is finished with, and the world fixture goes last because
    // the entities belong to it.
    void TearDown() override
    {
        mobility.DestroyAllComps();
        gpMcGuffinSystem = nullptr;
        gpMobilityManager = nullptr;
        gpAIManager->DestroyAll();
        delete gpAIManager;
        gpAIManager = nullptr;
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        ClearActionInputs();
        ResetQuorvaneServices();
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }

    // A mover at the position facing +z, with an AI when asked.
    RenID Mover(const Vec4& at, bool withAI, const char* name = "mover")
    {
        const RenID ren = MakeAt(name, at);
        // The AI is made before the mover, so it is already there when the mover is initialised.
        if (withAI) {
            gpAIManager->CreateAIComp(ren, 0);
            gpAIManager->InitAIComp(ren);
        }
        mobility.CreateMobilityComp(ren);
        mobility.InitMobilityComp(ren);
        return ren;
    }
    // The Ren must have a mover, as the pointer is followed unchecked. Tests that expect none ask
    // the manager directly.
    MobilityComp& Comp(RenID ren) { return *mobility.GetMobilityComp(ren); }
    // Only the movers think. AIs, characters and physics stand still, so whatever a mover hands
    // them stays where the test can read it.
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            // This must be set before ThinkAll, which updates no component while the frame time is
            // 0.
            gEngineFrameTime = kFrame;
            gEngineGameTime += kFrame;
            mobility.ThinkAll();
        }
    }
    static void Face(RenID ren, float radians)   // turns the Ren about y: forward (sin, 0, cos)
    {
        RenRecordSetRotationEuler(RenGetRecord(ren), radians, 0.0f, 0.0f);
    }

    MobilityManager mobility;
    RecordingMcGuffin mcguffin;
};

TEST_F(MobilityTest, ManagerKeepsOneComponentPerEntityAndDropsItWithTheEntity)
{
    const RenID a = Mover(Vec4(0, 0, 0, 1), false, "a");
    MobilityComp* first = mobility.GetMobilityComp(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mobility.GetOrCreateMobilityComp(a), first);
    // The mover itself is registered as the Ren's movement input, so the entry has to vanish with
    // the component or it would point at a destroyed one.
    EXPECT_EQ(FindAIMovementInput(a), first);   // the AI locomotion's resources read it
    EXPECT_EQ(mobility.GetOrCreateMobilityComp(0), nullptr);
    mobility.InitMobilityComp(MakeAt("none", Vec4(0, 0, 0, 1)));   // no component: nothing

    const RenID b = Mover(Vec4(1, 0, 0, 1), false, "b");
    EXPECT_EQ(mobility.MobilityCompCount(), 2u);
    mobility.DestroyComp(a);
    EXPECT_EQ(mobility.GetMobilityComp(a), nullptr);
    EXPECT_EQ(FindAIMovementInput(a), nullptr);
    // Destroying a component that is already gone does nothing.
    mobility.DestroyComp(a);
    mobility.DestroyAllComps();
    EXPECT_EQ(mobility.MobilityCompCount(), 0u);
    // Clearing the whole list must take back the registrations too, just as DestroyComp did for a.
    EXPECT_EQ(FindAIMovementInput(b), nullptr);
}

TEST_F(MobilityTest, AFrameOfNoTimeUpdatesNoComponent)
{
    const RenID ren = Mover(Vec4(0, 0, 0, 1), false);
    gEngineFrameTime = 0.0f;
    mobility.ThinkAll();
    // A new sensor sleeps until its first real update. One frame with time in it moves it on to
    // stopped.
    EXPECT_EQ(Comp(ren).GetSensor().GetState(), kSensorSleeping);
    Frame();
    EXPECT_EQ(Comp(ren).GetSensor().GetState(), kSensorStopped);
}

TEST_F(MobilityTest, PathFlagsFollowWhatTheAIMayDo)
{
    const RenID plain = Mover(Vec4(0, 0, 0, 1), false, "plain");
    // Without an AI the mask is the same as for an AI that may do none of the three.
    EXPECT_EQ(Comp(plain).GetPathFlags(), 1011);

    struct Case {
        bool mayFly, mayJump, third;
        int32_t mask;
    };
    int made = 0;
    // Each permission takes bits out of 1011: flying takes 2 (1009), jumping takes 16 (995), both
    // take 18 (993). The third one takes 32, which together with jumping leaves 963.
    for (const Case c : {Case{false, false, false, 1011}, Case{false, true, false, 995}, Case{true, false, false, 1009},
                         Case{true, true, false, 993}, Case{false, true, true, 995 & ~0x20}}) {
        const RenID ren = Mover(Vec4(0, 0, 0, 1), true, ("ai" + std::to_string(++made)).c_str());
        AIComp& ai = *gpAIManager->GetAIComp(ren);
        // These are set after the mover was initialised, so GetPathFlags has to read the AI as it
        // is when asked, not a mask kept from the start.
        ai.mayFly = c.mayFly, ai.mayJump = c.mayJump, ai.thirdMovement = c.third;
        EXPECT_EQ(Comp(ren).GetPathFlags(), c.mask) << made;
    }
}

TEST_F(MobilityTest, ArrivalWithoutAnAISendsTheNamedMessageAndNoBrainEvent)
{
    const RenID ren = Mover(Vec4(0, 0, 0, 1), false);
    MobilityComp& comp = Comp(ren);
    // The goal lies 0.1 away, inside the arrive radius, so the first frame arrives although
    // nothing moves the Ren. The request alone already puts the mover in Moving.
    comp.RequestMoveToPosition(Vec4(0.1f, 0, 0, 1), MobilityRequestParams{});
    EXPECT_EQ(comp.GetState(), kMobilityMoving);
    EXPECT_EQ(comp.GetRequest().kind, MobilityRequestKind::kMoveToPosition);
    Frame();
    EXPECT_EQ(comp.GetState(), kMobilityStopped);
    EXPECT_FALSE(comp.HasRequest());
    ASSERT_EQ(mcguffin.Count("MsgMobilityArrived"), 1);
    EXPECT_EQ(mcguffin.events[0].second, ren);
    // Further frames must not report the same arrival again.
    Frame(3);
    EXPECT_EQ(mcguffin.Count("MsgMobilityArrived"), 1);
}

// The animation's questions as start-up binds them: a body getting up
// stops what its mobility was doing, and a falling or grabbing body's AIs
// within reach are the AI manager's AIs, and only those.
TEST_F(MobilityTest, AGetUpStopsTheMoversRequestAndTheAIsInReachAreTheAIManagers)
{
    // Both are copies. The binding below writes into the global tables, and the end of the test
    // puts the old contents back for the tests that follow.
    const AnimationCompServices savedAnimation = GetAnimationCompServices();
    const GameCompHooks savedGame = GetGameCompHooks();
    BindMobilityServices();
    BindAIServices();
    AnimationManager animation;
    AnimationManager* const savedManager = gpAnimationManager;
    gpAnimationManager = &animation;

    const RenID near = Mover(Vec4(1, 0, 0, 1), true, "near");
    const RenID far = Mover(Vec4(0, 0, 4, 1), true, "far");
    // This mover is the closest to the centre but has no AI, so neither search may count it.
    Mover(Vec4(0.5f, 0, 0, 1), false, "plain");
    RenID found[4] = {};
    ASSERT_NE(GetAnimationCompServices().aisInRadius, nullptr);
    // A radius of 2 takes in the AI at distance 1 and leaves out the one at 4; the radius of 5
    // below takes in both.
    EXPECT_EQ(GetAnimationCompServices().aisInRadius(Vec4(0, 0, 0, 1), 2.0f, found, 4), 1);
    EXPECT_EQ(found[0], near);
    ASSERT_EQ(GetAnimationCompServices().aisInRadius(Vec4(0, 0, 0, 1), 5.0f, found, 4), 2);
    EXPECT_EQ(found[0], near);
    EXPECT_EQ(found[1], far);

    MobilityComp& mover = Comp(near);
    mover.RequestMoveToPosition(Vec4(0, 0, 20, 1), MobilityRequestParams{});
    ASSERT_EQ(mover.GetState(), kMobilityMoving);
    animation.CreateAnimationComp(near, 0);
    AnimationComp* body = animation.GetAnimationComp(near);
    ASSERT_NE(body, nullptr);
    // The get-up names a chore, so the body is given a chore manager if it came without one.
    if (!body->choreManager)
        body->choreManager = ChoreManager::Create(near, "");
    body->BeginGetup(AnimationComp::kGetupBack, NameCrc("CHORE_GETUP"), false, NameCrc("Back"), 0.5f);
    EXPECT_EQ(mover.GetState(), kMobilityStopped);
    EXPECT_FALSE(mover.HasRequest());

    // The components go while the global still points at their manager. The global must be put
    // back before the local manager goes out of scope.
    animation.DestroyAll();
    gpAnimationManager = savedManager;
    GetGameCompHooks() = savedGame;
    GetAnimationCompServices() = savedAnimation;
}

TEST_F(MobilityTest, ArrivalTellsTheAIsBrainToo)
{
    const RenID ren = Mover(Vec4(0, 0, 0, 1), true);
    Comp(ren).RequestMoveToPosition(Vec4(0.1f, 0, 0, 1), MobilityRequestParams{});
    Frame();
    const AIBrain& brain = *gpAIManager->GetAIComp(ren)->brain;
    // Frame does not run the brain, so the event is still in its list.
    ASSERT_EQ(brain.events.size(), 1u);
    EXPECT_EQ(brain.events[0], kBrainEventArriveAtDestination);
    EXPECT_EQ(mcguffin.Count("MsgMobilityArrived"), 1);
}

TEST_F(MobilityTest, ASecondRequestOfTheSameKindOnlyUpdatesTheGoal)
{
    const RenID ren = Mover(Vec4(0, 0, 0, 1), false);
    const RenID target = MakeAt("target", Vec4(50, 0, 0, 1));
    const RenID other = MakeAt("other", Vec4(0, 0, 50, 1));
    MobilityComp& comp = Comp(ren);
    MobilityRequestParams params;
    comp.RequestArriveAtTarget(target, params);
    // Three frames put 0.1 seconds on the state's clock. Had the second request stopped and
    // restarted the mover, the time checked below would have begun again from 0.
    Frame(3);
    params.speed = 2.0f;
    comp.RequestArriveAtTarget(other, params);
    EXPECT_EQ(comp.GetState(), kMobilityMoving);
    EXPECT_NEAR(comp.GetTimeInState(), 3 * kFrame, 1e-5f);   // no Stopped/Moving transition
    // The cast relies on the arrive slot holding an arrive behaviour. The target and the params
    // are both replaced while the behaviour keeps running.
    EXPECT_EQ(static_cast<SteeringBehaviorArrive*>(comp.GetMoveBehaviour(kSlotArrive))->target, other);
    EXPECT_EQ(comp.GetRequest().params.speed, 2.0f);
    comp.RequestMoveToPosition(Vec4(9, 0, 0, 1), params);   // another kind starts afresh
    EXPECT_EQ(comp.GetRequest().kind, MobilityRequestKind::kMoveToPosition);
}

TEST_F(MobilityTest, ASpeedOfZeroOnlyTurnsAndStopsWithinTwoDegreesWithoutArriving)
{
    const RenID ren = Mover(Vec4(0, 0, 0, 1), false);
    MobilityComp& comp = Comp(ren);
    MobilityRequestParams params;
    params.speed = 0.0f;
    comp.RequestMoveToPosition(Vec4(0.1f, 0, 0, 1), params);   // within the arrive radius, but it never arrives
    comp.RequestFaceDirection(Vec4(1, 0, 0, 0));              // a running request only changes its facing
    EXPECT_EQ(comp.GetRequest().kind, MobilityRequestKind::kMoveToPosition);
    EXPECT_EQ(comp.GetRequest().facingBehaviour, kSlotFaceDirection);
    // The body faces +z and is asked to face +x, a quarter turn. Nothing in Frame turns it, so the
    // error stays at 1.5707964 until the test calls Face.
    Frame(5);
    EXPECT_EQ(comp.GetState(), kMobilityMoving);
    EXPECT_NEAR(comp.GetFacingError(), 1.5707964f, 1e-4f);
    Face(ren, 1.5707964f - 0.0436f);   // 2.5 degrees short
    Frame();
    EXPECT_EQ(comp.GetState(), kMobilityMoving);
    Face(ren, 1.5707964f - 0.0262f);   // 1.5 degrees short
    Frame();
    EXPECT_EQ(comp.GetState(), kMobilityStopped);
    // The goal was within reach the whole time, yet a request that only turns ends without an
    // arrival message.
    EXPECT_EQ(mcguffin.Count("MsgMobilityArrived"), 0);
}

// A facing that is not of unit length (a direction as a caller gave it)
// still measures as an angle: the turn completes instead of meeting a NaN.
TEST_F(MobilityTest, TheFacingErrorOfAnUnnormalisedFacingIsAnAngle)
{
    const RenID ren = Mover(Vec4(0, 0, 0, 1), false);
    MobilityComp& comp = Comp(ren);
    MobilityRequestParams params;
    params.speed = 0.0f;
    comp.RequestMoveToPosition(Vec4(0.1f, 0, 0, 1), params);
    comp.RequestFaceDirection(Vec4(3, 0, 0, 0));
    Frame();
    EXPECT_NEAR(comp.GetFacingError(), 1.5707964f, 1e-4f);
    EXPECT_EQ(comp.GetState(), kMobilityMoving);
    // Here the length matters: the dot product of (0, 0, 3) with the forward (0, 0, 1) is 3, and
    // the arc cosine of 3 is NaN, which is never below the 2 degree limit. For (3, 0, 0) above,
    // the product is 0 whether normalised or not.
    comp.RequestFaceDirection(Vec4(0, 0, 3, 0));   // the way it already faces
    Frame();
    EXPECT_EQ(comp.GetState(), kMobilityStopped);
}

TEST_F(MobilityTest, TurningFromIdleEndsOnlyForATargetTurn)
{
    const RenID ren = Mover(Vec4(0, 0, 0, 1), false);
    MobilityComp& comp = Comp(ren);
    comp.RequestFaceDirection(Vec4(0, 0, 1, 0));   // already faced, but a direction turn keeps going
    EXPECT_EQ(comp.GetState(), kMobilityTurning);
    // A direction turn from idle carries a walking speed, and this separates it from the target
    // turn below, whose speed is 0. Only the turn at speed 0 ends by itself once aligned.
    EXPECT_EQ(comp.GetRequest().params.speed, 4.5f);
    Frame(10);
    EXPECT_EQ(comp.GetState(), kMobilityTurning);
    comp.RequestStop();
    EXPECT_EQ(comp.GetState(), kMobilityStopped);
    comp.RequestStop();   // idle: nothing
    EXPECT_EQ(comp.GetState(), kMobilityStopped);

    // A target turn has speed 0 and ends once aligned.
    const RenID ahead = MakeAt("ahead", Vec4(0, 0, 5, 1));
    // The target lies on +z, the way the body already faces, so the error is 0 from the start and
    // two frames are enough to end the turn.
    comp.RequestFaceTarget(ahead);
    EXPECT_EQ(comp.GetState(), kMobilityTurning);
    EXPECT_EQ(comp.GetRequest().params.speed, 0.0f);
    Frame(2);
    EXPECT_EQ(comp.GetState(), kMobilityStopped);
    EXPECT_EQ(mcguffin.Count("MsgMobilityArrived"), 0);
}

TEST_F(MobilityTest, WithMovementDisabledARequestRunsWithoutAMovementBehaviourUntilMovementComesBack)
{
    const RenID ren = Mover(Vec4(0, 0, 0, 1), false);
    MobilityComp& comp = Comp(ren);
    comp.SetMovementEnabled(false);
    comp.RequestMoveToPosition(Vec4(0.1f, 0, 0, 1), MobilityRequestParams{});   // within reach, yet no arrival
    EXPECT_EQ(comp.GetState(), kMobilityMoving);
    EXPECT_EQ(comp.GetRequest().activeBehaviour, kNoBehaviour);
    // With no behaviour to steer it, the cursor must keep this forward through the frames that
    // follow.
    const Vec4 forward = comp.GetSteeringCursor().forward;
    Frame(5);
    EXPECT_EQ(comp.GetState(), kMobilityMoving);
    EXPECT_EQ(mcguffin.Count("MsgMobilityArrived"), 0);
    EXPECT_EQ(comp.GetSteeringCursor().forward.x, forward.x);
    EXPECT_EQ(comp.GetSteeringCursor().forward.z, forward.z);
    // The request still counts as running, so it goes on asking for speed although nothing steers.
    EXPECT_GT(comp.GetDesiredSpeed(), 0.0f);
    // Enabling movement stops the mover instead of giving the waiting request a behaviour. Whoever
    // wants the walk has to ask for it again.
    comp.SetMovementEnabled(true);
    EXPECT_EQ(comp.GetState(), kMobilityStopped);
    EXPECT_EQ(comp.GetDesiredSpeed(), 0.0f);
}

TEST_F(MobilityTest, AReviveStopsTheRequestAndKeepsAFlierOffGravity)
{
    struct Case {
        bool mayFly, gravity;
    };
    int made = 0;
    // Gravity after a revive is the opposite of mayFly. The request and the disabled movement are
    // set up first so that the revive has both to undo.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        const RenID ren = Mover(Vec4(0, 0, 0, 1), true, ("ai" + std::to_string(++made)).c_str());
        AIComp& ai = *gpAIManager->GetAIComp(ren);
        ai.mayFly = c.mayFly;
        MobilityComp& comp = Comp(ren);
        comp.RequestMoveToPosition(Vec4(9, 0, 0, 1), MobilityRequestParams{});
        comp.SetMovementEnabled(false);
        comp.ResetAfterRevive();
        EXPECT_EQ(comp.GetState(), kMobilityStopped) << made;
        EXPECT_TRUE(comp.movementEnabled);
        EXPECT_EQ(comp.applyGravity, c.gravity) << made;
        // Flight switches the gravity step off and landing back on.
        ai.SetIsFlying(true);
        // Flight and landing decide gravity from here on, whatever the revive left: landing
        // switches it on even for the AI that may fly.
        EXPECT_FALSE(comp.applyGravity);
        ai.SetIsFlying(false);
        EXPECT_TRUE(comp.applyGravity);
    }
}

// The game component's revive reaches the mover through the services the
// plug-in binds: the request it had is dropped and movement comes back.
TEST_F(MobilityTest, TheGameComponentsReviveStartsTheMoverOver)
{
    const GameCompHooks savedGame = GetGameCompHooks();
    const AnimationCompServices savedAnimation = GetAnimationCompServices();
    BindMobilityServices();
    const RenID ren = Mover(Vec4(0, 0, 0, 1), true);
    MobilityComp& comp = Comp(ren);
    comp.RequestMoveToPosition(Vec4(9, 0, 0, 1), MobilityRequestParams{});
    comp.SetMovementEnabled(false);
    ASSERT_EQ(comp.GetState(), kMobilityMoving);
    // The component is built directly on the Ren, so the revive can reach the mover only through
    // the bound hooks.
    GameComp game(ren, 0);
    game.Revive();
    EXPECT_EQ(comp.GetState(), kMobilityStopped);
    EXPECT_FALSE(comp.HasRequest());
    EXPECT_TRUE(comp.movementEnabled);
    EXPECT_TRUE(comp.facingValid);
    GetGameCompHooks() = savedGame;
    GetAnimationCompServices() = savedAnimation;
}

// A push the physics component carries for the frame moves the cursor and
// the path the mover follows by the same amount; no push moves nothing.
TEST_F(MobilityTest, APushOfThePhysicsComponentCarriesTheSteeringAlong)
{
    PhysicsManager physics;
    gpPhysicsManager = &physics;
    const RenID ren = Mover(Vec4(0, 0, 0, 1), false);
    PhysicsComp* body = physics.GetOrCreatePhysicsComp(ren);
    ASSERT_NE(body, nullptr);
    MobilityComp& comp = Comp(ren);
    // The path gets its point by hand, with no request running, so nothing but the push can move
    // it.
    comp.steeringPath.SetGoal(Vec4(5, 0, 0, 1));
    // The first pass, without a push, shows that a frame alone shifts neither cursor nor path. The
    // second takes the goal from (5, 0, 0) to (6, 0, 2).
    for (const Vec4 push : {Vec4(0, 0, 0), Vec4(1, 0, 2)}) {
        SCOPED_TRACE(push.z);
        // Read afresh on each pass, as the previous push has already moved both.
        const Vec4 cursor = comp.cursor.position;
        const Vec4 goal = comp.steeringPath.points.front().position;
        body->SetAdditionalMoveOffset(push);
        Frame();
        EXPECT_FLOAT_EQ(comp.cursor.position.x, cursor.x + push.x);
        EXPECT_FLOAT_EQ(comp.cursor.position.z, cursor.z + push.z);
        EXPECT_FLOAT_EQ(comp.steeringPath.points.front().position.x, goal.x + push.x);
        EXPECT_FLOAT_EQ(comp.steeringPath.points.front().position.z, goal.z + push.z);
    }
    // The physics manager is local to this test, so the movers go and the global is cleared before
    // it leaves scope. The fixture's own clean-up then finds an empty list.
    mobility.DestroyAllComps();
    gpPhysicsManager = nullptr;
}

// The mover asks for speed along x every frame; the fixture moves the Ren
// by the share of it given (1 is free, 0 against a wall).
class MobilitySensorTest : public MobilityTest {
protected:
    // The sensor needs the character component for the velocity it compares with. The target is
    // 500 away, over two minutes at 4 units a second, so no test arrives and loses its request.
    void SetUp() override
    {
        MobilityTest::SetUp();
        ren = Mover(Vec4(0, 0, 0, 1), true);
        gpCharacterManager->CreateCharacterComp(ren);
        far = MakeAt("far", Vec4(500, 0, 0, 1));
        Comp(ren).RequestArriveAtTarget(far, MobilityRequestParams{});
    }
    // One frame in which the Ren covered `share` of the distance its velocity asked for.
    void Step(float share)
    {
        CharacterComp* character = FindCharacterComp(ren);
        character->motion.velocity = Vec4(4.0f, 0, 0, 0);
        Ren* record = RenGetRecord(ren);
        LocationComp* location = RenGetLocationComp(record);
        // The old position is stored before the new one is set, because the difference between
        // them is the distance the sensor measures in Frame. At 4 units a second a full share is
        // 0.133 units a frame, half a share 0.067.
        location->prevPosition = location->Position();
        Vec4 next = location->Position();
        next.x += 4.0f * kFrame * share;
        RenRecordSetPosition(record, next);
        Frame();
    }
    // Frames of the share until the sensor is in the state; the seconds it took, or -1.
    float Until(uint32_t state, float share, float limit = 3.0f)
    {
        // Time counts the frame that reached the state, so success returns at least one frame and
        // is above 0. Tests read a negative result as not reached within the limit.
        for (float t = kFrame; t <= limit; t += kFrame) {
            Step(share);
            if (Comp(ren).GetSensor().GetState() == state)
                return t;
        }
        return -1.0f;
    }
    RenID ren = 0, far = 0;
};

TEST_F(MobilitySensorTest, AMoverPushedAgainstAWallIsStuckAfterFourTenthsAndFreeATenthAfterMoving)
{
    // The sensor starts out asleep, so it is first brought to normal movement; the time to get
    // stuck is then measured from there.
    EXPECT_GT(Until(kSensorMovingNormal, 1.0f), 0.0f);
    const float stuck = Until(kSensorMovingStuck, 0.0f);
    EXPECT_NEAR(stuck, 0.4f, 2.5f * kFrame);
    EXPECT_TRUE(Comp(ren).IsStuck());
    const float free = Until(kSensorMovingNormal, 1.0f);
    EXPECT_NEAR(free, 0.1f, 2.5f * kFrame);
}

TEST_F(MobilitySensorTest, AMoverAtAQuarterOfItsDistanceIsSlowAfterHalfASecondUntilASecondAtSevenTenths)
{
    Step(1.0f);
    const float slow = Until(kSensorMovingSlowly, 0.5f);   // ratio 0.25: squared distances
    EXPECT_NEAR(slow, 0.5f, 2.5f * kFrame);
    EXPECT_TRUE(Comp(ren).IsMovingSlowly());
    // At the same half share the sensor must not recover, so the expected result is the -1 of a
    // search that ran out.
    EXPECT_LT(Until(kSensorMovingNormal, 0.5f, 1.5f), 0.0f);   // still slow
    // The sensor compares squared distances, so a share of 0.843 gives a ratio of 0.71, just over
    // the seven tenths that count as normal again.
    const float back = Until(kSensorMovingNormal, std::sqrt(0.71f));
    EXPECT_NEAR(back, 1.0f, 2.5f * kFrame);
}

TEST_F(MobilitySensorTest, GettingStuckAsksTheAIsAroundToMakeWay)
{
    const RenID near1 = Mover(Vec4(1.5f, 0, 0, 1), true, "near1");
    const RenID near2 = Mover(Vec4(0, 0, -1.5f, 1), true, "near2");
    const RenID away = Mover(Vec4(5, 0, 0, 1), true, "away");
    // One free step puts the mover at x 0.133. The two near AIs are then about 1.37 and 1.51 away
    // and the third 4.87, too far to be asked.
    Step(1.0f);
    ASSERT_GT(Until(kSensorMovingStuck, 0.0f), 0.0f);
    for (RenID other : {near1, near2}) {
        const AIBrain& brain = *gpAIManager->GetAIComp(other)->brain;
        // Until returns on the very frame the sensor turns stuck, so the asking is part of
        // entering that state.
        ASSERT_EQ(brain.makeWayFor.size(), 1u);
        EXPECT_EQ(brain.makeWayFor[0], ren);
    }
    EXPECT_TRUE(gpAIManager->GetAIComp(away)->brain->makeWayFor.empty());
}

TEST_F(MobilitySensorTest, StuckForHalfASecondWaitsThenMovesOnWithNoRequestAfterTellingTheAI)
{
    Step(1.0f);
    MobilityComp& comp = Comp(ren);
    float t = 0.0f;
    while (comp.GetState() != kMobilityStuckWaiting && t < 3.0f) {
        Step(0.0f);
        t += kFrame;
    }
    ASSERT_EQ(comp.GetState(), kMobilityStuckWaiting);
    EXPECT_NEAR(t, 0.9f, 3.5f * kFrame);   // 0.4 s to be stuck, 0.5 s more to give up
    // Giving up drops the request on entering the wait, while the AI hears of it only when the
    // wait is over.
    EXPECT_EQ(comp.GetRequest().kind, MobilityRequestKind::kNone);
    EXPECT_TRUE(comp.GetRequest().resultFlags & kNoMovement);
    const AIComp& ai = *gpAIManager->GetAIComp(ren);
    EXPECT_TRUE(ai.perception.IsPositionReachable(ren, *RenGetPosition(ren), gEngineGameTime)) << "not told yet";
    // The priority is set to another value than the reset gives, so that the reset shows as a
    // change at the end.
    ai.brain->priority = kAIBrainPickPriority;   // a behaviour the brain picked
    float waited = 0.0f;
    while (comp.GetState() == kMobilityStuckWaiting && waited < 3.0f) {
        Step(0.0f);
        waited += kFrame;
    }
    // The wait is drawn between 0.7 and 1 second. It is counted in whole frames, hence one frame
    // of slack below and two above.
    EXPECT_GE(waited, 0.7f - kFrame);
    EXPECT_LE(waited, 1.0f + 2 * kFrame);
    // The mover leaves the wait for Moving although no request is left. Code that sees this state
    // must not take a request for granted.
    EXPECT_EQ(comp.GetState(), kMobilityMoving);
    EXPECT_EQ(comp.GetRequest().kind, MobilityRequestKind::kNone);
    // Where it gave up is remembered as unreachable, and hearing that its mover is stuck resets the brain.
    EXPECT_FALSE(ai.perception.IsPositionReachable(ren, *RenGetPosition(ren), gEngineGameTime));
    EXPECT_EQ(ai.brain->priority, kAIBrainResetPriority);
}

// How long a stuck mover waits is its AI's own draw: the same however much
// the world's generator is drawn from meanwhile, and the world's generator
// never moves for it.
TEST_F(MobilitySensorTest, AStuckWaitIsTheAIsOwnDrawAndLeavesTheWorldsGeneratorAlone)
{
    const auto savedOwnDraws = GetRenHooks().ownDraws;
    // Draws made for a Ren now come from its AI's own stream, and a Ren without an AI gets none.
    // The old hook is put back at the end of the test.
    GetRenHooks().ownDraws = [](RenID owner) -> VintraMath::RandomStream* {
        AIComp* comp = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
        return comp ? &comp->draws : nullptr;
    };
    struct Case {
        const char* what;
        int worldDraws;   // draws of the world's generator after each frame
    };
    const Case cases[] = {{"nothing else draws", 0}, {"the world's generator drawn from each frame", 3}};
    float reference = -1.0f;
    float z = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This takes over the fixture's ren, so Step drives the new mover. The cases stand at z 20
        // and 40, clear of the mover that SetUp left at the origin.
        ren = Mover(Vec4(0, 0, z += 20.0f, 1), true, "stuck");
        gpCharacterManager->CreateCharacterComp(ren);
        Comp(ren).RequestArriveAtTarget(far, MobilityRequestParams{});
        const auto frame = [&](float share) {
            // The seed is read before the step and compared right after it. The case's own draws
            // come only after the check, so they change the generator between frames without
            // upsetting the comparison.
            const uint32_t world = VintraMath::GetRandomSeed();
            Step(share);
            EXPECT_EQ(VintraMath::GetRandomSeed(), world) << "the movers' frame left the world's generator alone";
            for (int i = 0; i < c.worldDraws; ++i)
                VintraMath::RandomFloat();
        };
        frame(1.0f);
        MobilityComp& comp = Comp(ren);
        for (float t = 0.0f; comp.GetState() != kMobilityStuckWaiting && t < 3.0f; t += kFrame)
            frame(0.0f);
        ASSERT_EQ(comp.GetState(), kMobilityStuckWaiting);
        float waited = 0.0f;
        while (comp.GetState() == kMobilityStuckWaiting && waited < 3.0f) {
            frame(0.0f);
            waited += kFrame;
        }
        // A negative reference marks the first case, which only records its wait. The second must
        // match it although the world's generator has moved on by three draws a frame.
        if (reference < 0.0f)
            reference = waited;
        else
            EXPECT_FLOAT_EQ(waited, reference);
        // The next case's mover is this one made again: with this one alive
        // it would be a second of its name, with a stream of its own.
        mobility.DestroyComp(ren);
        gpAIManager->DestroyAIComp(ren);
        RenDestroy(ren);
    }
    GetRenHooks().ownDraws = savedOwnDraws;
}

TEST_F(MobilityTest, TheTerrainSensorAlwaysComesBackToNormal)
{
    const RenID ren = Mover(Vec4(0, 0, 0, 1), false);
    TerrainSensor& terrain = Comp(ren).GetTerrainSensor();
    EXPECT_EQ(terrain.GetState(), kTerrainNormal);
    for (uint32_t state : {kTerrainLadder, kTerrainStairs}) {
        // Nothing in the test world is a ladder or stairs, so the state is forced, and a single
        // frame must undo it.
        terrain.ForceState(state);
        EXPECT_EQ(terrain.GetState(), state);
        Frame();
        EXPECT_EQ(terrain.GetState(), kTerrainNormal);
    }
}

TEST_F(MobilityTest, ScriptsAskAMoverForAPathToAPosition)
{
    const RenID ren = Mover(Vec4(0, 0, 0, 1), false, "walker");
    // This Ren has no mover, so its request must answer false and not raise an error.
    const RenID still = MakeAt("still", Vec4(0, 0, 0, 1));
    MorvekLua::Init();
    lua_State* L = MorvekLua::GetState();
    ASSERT_NE(L, nullptr);
    MorvekLua::lua_pushrenid(L, ren);
    lua_setglobal(L, "walker");
    MorvekLua::lua_pushrenid(L, still);
    lua_setglobal(L, "still");
    // Makes sure a _Vector table is there before a vector is pushed, and keeps one that already
    // exists.
    ASSERT_EQ(luaL_dostring(L, "_Vector = _Vector or {}"), 0);
    MorvekLua::PushVector3Userdata(L, 4.0f, 0.0f, 7.0f);
    lua_setglobal(L, "goal");
    // The goal may be a vector or a table of three numbers; the two calls cover one form each. The
    // second also passes the optional fourth argument.
    ASSERT_EQ(luaL_dostring(L, "a = mobility.RequestPathToPosition(walker, goal, 2.5)\n"
                               "b = mobility.RequestPathToPosition(still, {4, 0, 7}, 2.5, 2)"),
              0)
        << lua_tostring(L, -1);
    // Neither a vector nor three numbers: the standard argument error.
    EXPECT_NE(luaL_dostring(L, "mobility.RequestPathToPosition(walker, {4, 'x'}, 1)"), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad argument #2"), std::string::npos);
    // The failed call left its message on the stack. It is taken off before the globals are read.
    lua_pop(L, 1);
    lua_getglobal(L, "a");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_getglobal(L, "b");
    // A nil would also read as false, so the type is checked as well.
    EXPECT_TRUE(lua_isboolean(L, -1) && !lua_toboolean(L, -1));
    lua_pop(L, 2);
    const MobilityComp& comp = Comp(ren);
    // The call with the bad argument named the same walker, so these checks also show that it left
    // the first request and its goal untouched.
    EXPECT_EQ(comp.GetRequest().kind, MobilityRequestKind::kPathToPosition);
    EXPECT_EQ(comp.GetRequest().params.speed, 2.5f);
    // The script gave no type, and the request carries the mover's own id there.
    EXPECT_EQ(comp.GetRequest().params.type, int(ren));
    const auto* follow = static_cast<const SteeringBehaviorFollowPath*>(comp.GetMoveBehaviour(kSlotFollowPath));
    EXPECT_EQ(follow->goalPosition.x, 4.0f);
    EXPECT_EQ(follow->goalPosition.z, 7.0f);
    // The fixture's TearDown does not close the script host, so the test that opened it does.
    MorvekLua::Shutdown();
}

} // namespace mobility_test

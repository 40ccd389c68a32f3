// Local avoidance and the steering behaviours over real mobility components
// of AI entities: side-stepping a mover ahead and coming back, being blocked
// from both sides and giving up, a large mover asking others to make way,
// exempt movers, the probe's length and direction; arrival of the follow-path
// goal, the speed caps, and the evade path that ends too close.

#include "game/locomotion/tests/NavTestSupport.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/LocalAvoidance.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/PathFinder.h"
#include "game/locomotion/SteeringBehaviors.h"
#include "game/schemas/GameSchemas.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace avoidance_test {

using namespace Morvek;
using VintraMath::Vec4;

// One frame at 30 frames per second. The blocked timeout is counted in these steps: 3.0 s comes to
// 90 calls of Avoid.
constexpr float kFrame = 1.0f / 30.0f;

// The managers are real ones, held as members and published through the engine's global pointers,
// so components can reach each other through those globals. A test builds movers with Make, then
// drives AvoidOthers by hand through Avoid, runs the whole think pass, or calls a single
// behaviour.
class MoverTest : public NavTest::NavFixture {
protected:
    void SetUp() override
    {
        NavFixture::SetUp();
        RegisterAIAttribSchema();
        MorvekResetEngineTime();
        gEngineFrameTime = kFrame;
        // This manager alone is on the heap and has to be deleted in TearDown; the other globals
        // set here point at fixture members.
        gpGameManager = new GameManager;
        gpAIManager = &ai;
        gpEventManager = &events;
        gpMobilityManager = &mobility;
        gpPathFinder = &finder;
    }
    void TearDown() override
    {
        // Tear-down runs against the order of set-up: mobility, events and AI each destroy their
        // components while their own global, and those set before it, are still valid. The base
        // fixture goes last.
        mobility.DestroyAllComps();
        gpPathFinder = nullptr;
        gpMobilityManager = nullptr;
        events.DestroyAll();
        gpEventManager = nullptr;
        ai.DestroyAll();
        gpAIManager = nullptr;
        delete gpGameManager;
        gpGameManager = nullptr;
        MorvekResetEngineTime();
        NavFixture::TearDown();
    }
    // An AI mover standing at a point; radius 0 keeps the attribute's default.
    RenID Make(const Vec4& at, float radius = 0.0f, bool withEvents = true)
    {
        // The counter gives each mover of a test its own name, from "mover1" on.
        const std::string name = "mover" + std::to_string(++made);
        Ren* ren = RenCreate(name.c_str(), 0);
        const RenID id = ren->renID;
        gpLocationManager->GetOrCreateLocationComp(id);
        RenRecordSetPosition(ren, Vec4(at.x, at.y, at.z, 1.0f));
        // Written before the AI and mobility components exist, so that whatever they take from the
        // attribute while being initialised is the override and not the default.
        if (radius > 0.0f)
            RenAttribSetFloat(id, kMoverRadiusAttrib, radius);
        ai.CreateAIComp(id, 0);
        ai.InitAIComp(id);
        if (withEvents)
            events.CreateEventComp(id);
        mobility.CreateMobilityComp(id);
        mobility.InitMobilityComp(id);
        // The tests hand this cursor to AvoidOthers, so it has to stand where the entity was just
        // put; Place repeats the step for the same reason.
        Comp(id).cursor.SyncPositionToRen();
        return id;
    }
    // Comp and Brain dereference the lookup directly, so the id must be one that Make returned.
    MobilityComp& Comp(RenID ren) { return *mobility.GetMobilityComp(ren); }
    AIBrain& Brain(RenID ren) { return *ai.GetAIComp(ren)->brain; }
    void Place(RenID ren, const Vec4& at)
    {
        RenRecordSetPosition(RenGetRecord(ren), Vec4(at.x, at.y, at.z, 1.0f));
        Comp(ren).cursor.SyncPositionToRen();
    }
    // One call of avoidance a frame, the game clock running.
    void Avoid(RenID ren, const Vec4& goal, NavComp* node = nullptr)
    {
        // The clock moves before the call, so time-based state such as the blocked timeout sees a
        // new frame. Nothing here moves the mover along afterwards: it stays where Make or Place
        // put it, which keeps the expected numbers the same from call to call.
        gEngineGameTime += kFrame;
        MobilityComp& m = Comp(ren);
        m.AvoidOthers(m.cursor, goal, node);
    }
    // makeWayFor receives one entry per request, duplicates included, so this count tells how many
    // calls asked.
    static int Count(const std::vector<RenID>& list, RenID ren)
    {
        return int(std::count(list.begin(), list.end(), ren));
    }

    AIManager ai;
    EventManager events;
    MobilityManager mobility;
    PathFinder finder;
    int made = 0;
};

// Compares x, y and z only; w is left out.
void ExpectNear(const Vec4& v, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

TEST_F(MoverTest, AMoverAheadIsSideSteppedAFifthOfTheWayPerCallUntilTheWayIsClear)
{
    const RenID walker = Make(Vec4(0, 0, 0));
    const RenID other = Make(Vec4(0, 0, 0.6f));
    const Vec4 goal(0, 0, 5);
    MobilityComp& m = Comp(walker);

    // The first call from the free state switches the mode but does not yet push the target aside:
    // the goal is 5 away, the probe is cut to 1, and the target is the probe's end at (0, 0, 1).
    Avoid(walker, goal);
    EXPECT_EQ(m.avoidMode, kAvoidSidestep);
    ExpectNear(m.avoidTarget, 0, 0, 1, "the probe point while free");

    // Both radii 0.48: gap -0.36, weight 1 / 0.64 pushing to the side (-1, 0, 0).
    const float w = 1.0f / 0.64f, weight = 1.0f + w;
    // This is the weighted mean of the probe point, weight 1, and a point w to the side, weight w.
    // With w = 1.5625 and a total of 2.5625, x = -1.5625 * 1.5625 / 2.5625 = -0.953 and z = 1 /
    // 2.5625 = 0.390.
    const Vec4 sidestep(-w + w / weight, 0.0f, 1.0f / weight);
    Vec4 expected(0, 0, 1);
    for (int call = 1; call <= 3; ++call) {
        Avoid(walker, goal);
        ASSERT_EQ(m.avoidMode, kAvoidSidestep);
        // Each call covers 0.2 of what is left, so the target nears the side-step point without
        // jumping: x goes 0, -0.191, -0.343 and z goes 1, 0.878, 0.780. Both components are
        // computed from the old value before the assignment.
        expected = Vec4(expected.x + (sidestep.x - expected.x) * 0.2f, 0.0f,
                        expected.z + (sidestep.z - expected.z) * 0.2f);
        ExpectNear(m.avoidTarget, expected.x, expected.y, expected.z, "call " + std::to_string(call));
    }
    EXPECT_EQ(m.destinationIndex, -1);
    EXPECT_TRUE(Brain(other).makeWayFor.empty()) << "a free-standing mover is avoided, not asked";

    // 5 to the side is far outside the two radii, so one call is enough to leave the side-step.
    // The target is checked after a second call, which starts from the free mode.
    Place(other, Vec4(5, 0, 0.6f));
    Avoid(walker, goal);
    EXPECT_EQ(m.avoidMode, kAvoidNone) << "clear again";
    Avoid(walker, goal);
    ExpectNear(m.avoidTarget, 0, 0, 1, "back on the probe point");
}

TEST_F(MoverTest, TheThinkPassSteersAMovingRequestAroundAMoverAhead)
{
    const RenID walker = Make(Vec4(0, 0, 0));
    const RenID other = Make(Vec4(0, 0, 0.6f));
    MobilityComp& m = Comp(walker);
    m.RequestMoveToPosition(Vec4(0, 0, 5), MobilityRequestParams());
    // Unlike Avoid, ThinkAll runs the whole pass, so the avoidance result has to show in the
    // cursor's heading and speed. Several frames are needed because the first only enters the
    // side-step and the target then shifts gradually.
    for (int frame = 0; frame < 3; ++frame) {
        gEngineGameTime += kFrame;
        mobility.ThinkAll();
    }
    EXPECT_EQ(m.avoidMode, kAvoidSidestep);
    EXPECT_LT(m.cursor.forward.x, -0.1f) << "heading off to the side";
    // 2.25 is half of the 4.5 base cap that the speed cap test further down works with.
    EXPECT_LE(m.cursor.speed, 2.25f + 1e-4f) << "half speed while avoiding";

    // A cleared way ends the avoidance within one think pass and leaves the request alive, in
    // contrast to the blocked timeout, which stops it.
    Place(other, Vec4(9, 0, 9));
    gEngineGameTime += kFrame;
    mobility.ThinkAll();
    EXPECT_EQ(m.avoidMode, kAvoidNone);
    EXPECT_TRUE(m.HasRequest());
}

TEST_F(MoverTest, MoversOnBothSidesBlockTheWayAndAfterThreeSecondsTheRequestStops)
{
    const RenID walker = Make(Vec4(0, 0, 0));
    // The two stand mirrored about the walking line, both 0.583 from the walker. Their sideways
    // pushes are therefore equal and opposite, which leaves no side to step to.
    const RenID left = Make(Vec4(-0.5f, 0, 0.3f));
    const RenID right = Make(Vec4(0.5f, 0, 0.3f));
    const Vec4 goal(0, 0, 5);
    MobilityComp& m = Comp(walker);
    m.RequestMoveToPosition(goal, MobilityRequestParams());
    ASSERT_TRUE(m.HasRequest());

    // As with a single mover ahead, the first call enters the side-step mode; the pushes are
    // weighed on the next one, which finds the way blocked.
    Avoid(walker, goal);
    ASSERT_EQ(m.avoidMode, kAvoidSidestep);
    Avoid(walker, goal);
    ASSERT_EQ(m.avoidMode, kAvoidBlocked) << "the pushes cancel";

    int calls = 0;
    // The limit of 200 ends the loop should the timeout not come; the bounds below would then fail
    // instead of the test hanging.
    while (m.avoidMode == kAvoidBlocked && calls < 200) {
        Avoid(walker, goal);
        ++calls;
        // The call that gives up has already left the blocked mode, so the standing target is not
        // expected of it.
        if (m.avoidMode == kAvoidBlocked)
            ExpectNear(m.avoidTarget, 0, 0, 0, "standing");
    }
    EXPECT_GE(calls, 90) << "3.0 s of frames, then the give-up";
    // One call of slack, because adding 1/30 again and again is inexact and the sum may still lie
    // just under 3.0 after 90 steps.
    EXPECT_LE(calls, 91);
    EXPECT_EQ(m.avoidMode, kAvoidNone);
    EXPECT_FALSE(m.HasRequest()) << "the request is stopped";
    // calls leaves out the call that entered the blocked mode and includes the one that gave up.
    // The number of requests matches it for the left mover and the right one alike, so neither
    // side is preferred.
    for (RenID blocker : {left, right})
        EXPECT_EQ(Count(Brain(blocker).makeWayFor, walker), calls) << "asked every blocked call";
}

TEST_F(MoverTest, ALargeMoverAsksSmallerOnesToMakeWayInsteadOfAvoiding)
{
    const RenID large = Make(Vec4(0, 0, 0), 2.5f);
    const RenID small = Make(Vec4(0.5f, 0, 3.5f));   // within 2.0 + both radii of the probe segment
    const RenID aside = Make(Vec4(20, 0, 0));
    // Guards the premise: the rest of the test depends on a radius of 2.5 counting as large. The
    // 1.5 used in the overlap test below still side-steps.
    ASSERT_TRUE(ai.GetAIComp(large)->largeMover);
    MobilityComp& m = Comp(large);
    // A side-step would overwrite the target on its first call, so comparing with the value from
    // before shows that this path leaves it alone.
    const Vec4 before = m.avoidTarget;
    for (int call = 0; call < 4; ++call)
        Avoid(large, Vec4(0, 0, 5));
    EXPECT_EQ(m.avoidMode, kAvoidNone);
    ExpectNear(m.avoidTarget, before.x, before.y, before.z, "untouched");
    EXPECT_EQ(Count(Brain(small).makeWayFor, large), 4);
    EXPECT_TRUE(Brain(aside).makeWayFor.empty());

    // A goal closer than 1.0 drops the margin: the same mover is no longer in the way.
    Avoid(large, Vec4(0, 0, 0.5f));
    EXPECT_EQ(Count(Brain(small).makeWayFor, large), 4);
}

// A knocked-down or thrown body is the behaviour kit's: its mover is not
// walking, so it steps round nobody and asks nobody to make way (a lying
// raider kept asking the one beside it, which then stood aside for it and
// never came on); once the body is animated again it avoids and asks again.
TEST_F(MoverTest, ABodyTheBehaviourKitDrivesNeitherAvoidsNorAsksAnyoneToMakeWay)
{
    const RenID large = Make(Vec4(0, 0, 0), 2.5f);
    const RenID small = Make(Vec4(0.5f, 0, 3.5f));
    // The second pair stands 10 to the side, far enough that the large mover's requests and the
    // walker's side-step do not mix.
    const RenID walker = Make(Vec4(10, 0, 0));
    Make(Vec4(10, 0, 0.6f));
    MobilityComp& asking = Comp(large);
    MobilityComp& stepping = Comp(walker);
    // Set by hand, since no behaviour kit runs in this fixture. Both roles are covered at once:
    // the large mover that would ask and the ordinary one that would step aside.
    asking.wasBehaviourDriven = stepping.wasBehaviourDriven = true;
    for (int call = 0; call < 3; ++call) {
        Avoid(large, Vec4(0, 0, 5));
        Avoid(walker, Vec4(10, 0, 5));
    }
    EXPECT_TRUE(Brain(small).makeWayFor.empty()) << "nobody asked to make way for a driven body";
    EXPECT_EQ(stepping.avoidMode, kAvoidNone) << "a driven body steps round nobody";

    asking.wasBehaviourDriven = stepping.wasBehaviourDriven = false;
    Avoid(large, Vec4(0, 0, 5));
    Avoid(walker, Vec4(10, 0, 5));
    // Exactly one request after one call: the three calls made while driven were dropped, not
    // saved up for later.
    EXPECT_EQ(Count(Brain(small).makeWayFor, large), 1) << "animated again, it asks";
    EXPECT_EQ(stepping.avoidMode, kAvoidSidestep) << "and steps round the mover ahead";
}

// A dead AI's mover stays where it fell while its body lies elsewhere: it is
// no mover, so nobody steps round it or asks it to make way (a walker whose
// line crossed the spot stood blocked there); alive it is avoided as before.
TEST_F(MoverTest, ADeadAIIsNeitherSteppedRoundNorAskedToMakeWay)
{
    const RenID large = Make(Vec4(0, 0, 0), 2.5f);
    const RenID beforeLarge = Make(Vec4(0.5f, 0, 3.5f));
    const RenID walker = Make(Vec4(10, 0, 0));
    const RenID beforeWalker = Make(Vec4(10, 0, 0.6f));
    for (RenID body : {beforeLarge, beforeWalker}) {
        GameComp* game = gpGameManager->GetOrCreateGameComp(body);
        // The maximum comes first, so that the 10 given back further down lies within the range.
        game->SetMaxHealth(10.0f);
        game->SetHealth(0.0f);
    }
    AIComp* found[16];
    // Asking the collector directly shows that dead AIs are already left out when the movers ahead
    // are gathered, before any avoidance mode is chosen.
    EXPECT_EQ(Comp(walker).CollectAIsAhead(found, 16, Comp(walker).cursor, Vec4(0, 0, 1), 1.0f, 0.2f), 0);
    for (int call = 0; call < 3; ++call) {
        Avoid(large, Vec4(0, 0, 5));
        Avoid(walker, Vec4(10, 0, 5));
    }
    EXPECT_TRUE(Brain(beforeLarge).makeWayFor.empty()) << "nobody asks a body to make way";
    EXPECT_EQ(Comp(walker).avoidMode, kAvoidNone) << "the walker goes straight on";

    for (RenID body : {beforeLarge, beforeWalker})
        gpGameManager->FindGameComp(body)->SetHealth(10.0f);
    Avoid(large, Vec4(0, 0, 5));
    Avoid(walker, Vec4(10, 0, 5));
    EXPECT_EQ(Count(Brain(beforeLarge).makeWayFor, large), 1) << "alive, it is asked";
    EXPECT_EQ(Comp(walker).avoidMode, kAvoidSidestep) << "and stepped round";
}

TEST_F(MoverTest, ExemptAndEventlessMoversAreNotAvoided)
{
    const RenID walker = Make(Vec4(0, 0, 0));
    const RenID exempt = Make(Vec4(0, 0, 0.6f));
    // The flag sits on the mover being avoided, not on the one doing the avoiding.
    events.GetEventComp(exempt)->mobilityFlags |= kEventAvoidExempt;
    Avoid(walker, Vec4(0, 0, 5));
    EXPECT_EQ(Comp(walker).avoidMode, kAvoidNone);
    EXPECT_EQ(Brain(exempt).timerRaises, 1) << "its timer is pushed to the threshold instead";

    // Moved out of reach so that the next check depends on the eventless mover alone.
    Place(exempt, Vec4(9, 0, 9));
    Make(Vec4(0, 0, 0.6f), 0.0f, false);
    Avoid(walker, Vec4(0, 0, 5));
    EXPECT_EQ(Comp(walker).avoidMode, kAvoidNone) << "a mover without an event component";
}

TEST_F(MoverTest, TheProbeRunsTowardTheGoalForAtMostOneUnit)
{
    const RenID walker = Make(Vec4(1, 0, 1));
    // No other mover exists yet, so each call stays in the free mode and the target is simply the
    // probe's end. The cases cover a zero-length direction, the lower limit of 0.05, a length
    // equal to the distance (0.5), and the upper limit of 1.
    struct Case {
        Vec4 goal;
        Vec4 probePoint;
    } const cases[] = {
        {Vec4(1, 0, 1), Vec4(2, 0, 1)},          // at the cursor: (1, 0, 0), a full probe
        {Vec4(1, 0, 1.03f), Vec4(1, 0, 1.05f)},  // closer than 0.05: 0.05
        {Vec4(1, 0, 1.5f), Vec4(1, 0, 1.5f)},
        {Vec4(1, 0, 9), Vec4(1, 0, 2)},
    };
    for (const Case& c : cases) {
        Avoid(walker, c.goal);
        ExpectNear(Comp(walker).avoidTarget, c.probePoint.x, c.probePoint.y, c.probePoint.z, "probe");
    }
    AIComp* found[16];
    const SteeringCursor& cursor = Comp(walker).cursor;
    // The walker is still the only mover, so an empty result means it leaves itself out.
    EXPECT_EQ(Comp(walker).CollectAIsAhead(found, 16, cursor, Vec4(0, 0, 1), 1.0f, 0.2f), 0) << "never itself";
    const RenID ahead = Make(Vec4(1, 0, 2.5f));
    // 0.5 from the probe's end.
    EXPECT_EQ(Comp(walker).CollectAIsAhead(found, 16, cursor, Vec4(0, 0, 1), 1.0f, 0.2f), 1);
    EXPECT_EQ(found[0]->renID, ahead);
    // The hit does not need the last argument's 0.2: a distance of 0.5 is already inside the two
    // radii, 0.96 together.
    EXPECT_EQ(Comp(walker).CollectAIsAhead(found, 16, cursor, Vec4(0, 0, 1), 1.0f, 0.0f), 1);
    // Turned round, the probe's nearest point is its start, 1.5 from the other mover and beyond
    // 0.96 + 0.2 = 1.16.
    EXPECT_EQ(Comp(walker).CollectAIsAhead(found, 16, cursor, Vec4(0, 0, -1), 1.0f, 0.2f), 0) << "behind";
}

TEST_F(MoverTest, MoversAtOnePointOrDeeplyOverlappingStepAsideByABoundedAmount)
{
    for (float x : {0.0f, 20.0f}) {
        // The plain weight 1 / (1 + gap) from the first test has no use here: a gap of -1 would
        // divide by zero and -2.5 would give a negative -0.67. At one shared point there is also
        // no direction between the two, so the side has to come from a fallback.
        const float offset = x > 0.0f ? 0.5f : 0.0f;   // radii 1.5: a gap of -2.5
        const RenID walker = Make(Vec4(x, 0, 0), 1.5f);
        Make(Vec4(x, 0, offset), 1.5f);
        MobilityComp& m = Comp(walker);
        // Starting in the side-step mode skips the first free call, so the one Avoid below already
        // works out the pushes.
        m.avoidMode = kAvoidSidestep;   // pushed together while avoiding
        m.avoidTarget = Vec4(x, 0, 1);
        Avoid(walker, Vec4(x, 0, 5));
        const Vec4& t = m.avoidTarget;
        // Checked first, since a NaN would make the comparisons below fail without saying why.
        ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) << offset;
        EXPECT_EQ(m.avoidMode, kAvoidSidestep) << offset;
        EXPECT_LT(t.x, x) << "to the side (-1, 0, 0)";
        EXPECT_GT(t.x, x - 1.0f) << "by a bounded step";
    }
}

// The cast is unchecked: the slot constant must belong to the Behaviour named, or the result is
// undefined.
template <class Behaviour>
Behaviour& Slot(MobilityComp& m, int slot)
{
    return *static_cast<Behaviour*>(m.GetMoveBehaviour(slot));
}

TEST_F(MoverTest, AFollowPathGoalIsReachedWithHeightsCountingATenthAndOnlyOnceSet)
{
    const RenID walker = Make(Vec4(0, 0, 0));
    MobilityComp& m = Comp(walker);
    {
        // A separate instance rather than the one in the slot, so that no goal has been given to
        // it. The walker stands at the origin, where a zeroed goal mistaken for a real one would
        // count as reached.
        SteeringBehaviorFollowPath fresh(walker, &m);
        EXPECT_TRUE(fresh.HasWork()) << "no goal set: standing at the origin is no arrival";
    }
    // The limit of 0.316 is the root of 0.1, with a tenth of the height used in the distance. 3
    // above gives 0.3 squared = 0.09 and has arrived; 3.2 above gives 0.1024 and has not; 0.33
    // sideways gives 0.1089 and has not.
    struct Case {
        Vec4 goal;
        bool working;
        const char* what;
    } const cases[] = {
        {Vec4(0, 0, 0), false, "a goal set at the origin, standing on it"},
        {Vec4(0, 3, 0), false, "3 above weighs 0.3, inside 0.316"},
        {Vec4(0, 3.2f, 0), true, "3.2 above weighs 0.32"},
        {Vec4(0.3f, 0, 0), false, "0.3 away"},
        {Vec4(0.33f, 0, 0), true, "0.33 away"},
    };
    auto& follow = Slot<SteeringBehaviorFollowPath>(m, kSlotFollowPath);
    for (const Case& c : cases) {
        follow.SetPosition(c.goal);
        EXPECT_EQ(follow.HasWork(), c.working) << c.what;
    }
    Place(walker, Vec4(4, 0, 0));
    follow.SetPosition(Vec4(0, 0, 0));
    EXPECT_TRUE(follow.HasWork()) << "the origin is a goal like any other";
}

TEST_F(MoverTest, SpeedCapsFollowTheSlowDownDistanceAndTheAvoidanceMode)
{
    const RenID walker = Make(Vec4(0, 0, 0));
    MobilityComp& m = Comp(walker);
    auto& move = Slot<SteeringBehaviorMoveToPosition>(m, kSlotMoveToPosition);
    // The slow-down rows fit the base cap times the square of distance over slow-down distance:
    // 4.5 * 0.5 * 0.5 = 1.125. At distance 1 that would be 0.11, so the minimum of 0.5 applies;
    // beyond the slow-down distance the full 4.5 holds. Without slow-down the side-step halves the
    // cap and blocking makes it 0.
    struct Case {
        float distance;
        float slowDown;
        int avoidMode;
        float cap;
    } const cases[] = {
        {3.158f, 6.316f, kAvoidNone, 1.125f},
        {1.0f, 6.316f, kAvoidNone, 0.5f},      // the minimum speed
        {10.0f, 6.316f, kAvoidNone, 4.5f},
        {3.158f, 6.316f, kAvoidBlocked, 1.125f}, // not affected by avoidance
        {3.158f, 0.0f, kAvoidNone, 4.5f},        // no slow-down: the base cap
        {3.158f, 0.0f, kAvoidSidestep, 2.25f},
        {3.158f, 0.0f, kAvoidBlocked, 0.0f},
    };
    for (const Case& c : cases) {
        // Reset for each row, so that only the slow-down distance differs from the default
        // parameters.
        m.request.params = MobilityRequestParams();
        m.request.params.slowDownDistance = c.slowDown;
        m.avoidMode = c.avoidMode;
        move.SetPosition(Vec4(c.distance, 0, 0));
        EXPECT_NEAR(move.GetMaxSpeed(), c.cap, 1e-3f) << c.distance << " " << c.slowDown << " " << c.avoidMode;
    }
    m.avoidMode = kAvoidNone;
}

TEST_F(MoverTest, FacingARenStraightAboveKeepsThePreviousFacing)
{
    const RenID walker = Make(Vec4(0, 0, 0));
    const RenID target = Make(Vec4(3, 0, 4));
    MobilityComp& m = Comp(walker);
    auto& face = *static_cast<SteeringBehaviorFaceRen*>(m.GetFaceBehaviour(kSlotFaceRen));
    face.target = target;
    face.Steer(m.cursor, kFrame);
    ExpectNear(face.output, 0.6f, 0, 0.8f, "toward the target");
    // Straight above, the horizontal offset is zero and gives no direction to normalise, so the
    // last output has to survive.
    Place(target, Vec4(0, 5, 0));
    face.Steer(m.cursor, kFrame);
    ExpectNear(face.output, 0.6f, 0, 0.8f, "straight above: kept");
    // The behaviour keeps only the id, which no longer finds an entity after this. That case
    // clears the output, unlike the one above.
    RenDestroy(target);
    face.Steer(m.cursor, kFrame);
    ExpectNear(face.output, 0, 0, 0, "a target gone: zero");
}

TEST_F(MoverTest, AnEvadePathEndingWithinPointEightOfTheMoverIsRefused)
{
    // A walk away from the threat, in the west, ends in the one node east of the start node.
    struct Case {
        float end;
        bool refused;
    } const cases[] = {{0.79f, true}, {0.81f, false}};
    for (int i = 0; i < 2; ++i) {
        NavTest::Point a, b;
        a.name = "s" + std::to_string(i);
        b.name = "e" + std::to_string(i);
        // The two pairs lie 100 apart and are not linked, so each walker can use only its own two
        // nodes.
        a.x = 100.0f * i;
        // The walk's far end lies the node's radius less the mover's (0.48) beyond its centre.
        b.x = a.x + cases[i].end - 0.52f;
        a.radius = b.radius = 1.0f;
        // One link, from start to end, leaves a single way to go.
        a.links = {b.name};
        Add(a);
        Add(b);
    }
    Build();
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        const float x = 100.0f * i;
        const RenID walker = Make(Vec4(x, 0, 0));
        const RenID threat = Make(Vec4(x - 3.0f, 0, 0));
        MobilityComp& m = Comp(walker);
        m.RequestEvade(threat, MobilityRequestParams());
        auto& evade = Slot<SteeringBehaviorEvade>(m, kSlotEvade);
        // Steered directly instead of through the think pass, so the path can be examined before
        // anything walks along it.
        evade.Steer(m.cursor, kFrame);
        const std::vector<uint32_t>& heard = Brain(walker).events;
        const bool failed = std::count(heard.begin(), heard.end(), NameCrc("EvadeFailed")) == 1;
        EXPECT_EQ(failed, c.refused) << c.end;
        // Refusal has two signs that must agree: the brain hears the failure once, and no path is
        // left to follow.
        EXPECT_EQ(m.steeringPath.IsEmpty(), c.refused) << c.end;
        if (!c.refused) {
            EXPECT_NEAR(m.steeringPath.GetFinalPoint().x, x + c.end, 1e-3f);
        }
    }
}

TEST_F(MoverTest, WanderTargetsLieOnTheirRingAndOrbitsTurnByTheirReverseFlag)
{
    const RenID walker = Make(Vec4(10, 0, 0));
    const RenID centre = Make(Vec4(0, 0, 0));
    MobilityComp& m = Comp(walker);
    auto& wander = Slot<SteeringBehaviorWander>(m, kSlotWander);
    // A fixed seed makes the 50 draws the same on every run.
    VintraMath::SetRandomSeed(VintraMath::kRandomSeedStart);
    const Vec4 p(10, 0, 0);
    for (int draw = 0; draw < 50; ++draw) {
        // Id 0 means no centre, and the ring then lies about the mover itself. It is set again in
        // each round because the second half of the round assigns a centre.
        wander.centreRen = 0;
        const Vec4 free = wander.ChooseTarget(p);
        EXPECT_NEAR(std::hypot(free.x - p.x, free.z - p.z), 15.0f, 1e-3f) << "on the circle of 15 about the mover";
        wander.centreRen = centre;   // 10 away, radius 20, range 5: ±0.5 rad, 15 to 25 out
        const Vec4 w = wander.ChooseTarget(p);
        const float distance = std::hypot(w.x, w.z);
        EXPECT_GE(distance, 15.0f - 1e-3f);
        EXPECT_LT(distance, 25.0f + 1e-3f);
        // The centre is the origin and the mover lies on +X, so the mover's own bearing is 0 and
        // atan2 gives the deviation from it directly.
        EXPECT_LE(std::fabs(std::atan2(w.z, w.x)), 0.5f + 1e-4f);
    }

    auto& orbit = Slot<SteeringBehaviorOrbitRen>(m, kSlotOrbitRen);
    orbit.target = centre;
    orbit.reverse = false;
    // The tangent is not normalised: its length is the distance to the centre, 10 here.
    ExpectNear(orbit.Tangent(p), 0, 0, -10, "(-D.z, 0, D.x) with D = (-10, 0, 0)");
    orbit.reverse = true;
    ExpectNear(orbit.Tangent(p), 0, 0, 10, "the other way");
}

} // namespace avoidance_test

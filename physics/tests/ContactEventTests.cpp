// Contact events: the point a pair's contact is reported by, the order a
// step's contacts are delivered in, their cancelling, the contact kinds, and
// the listeners of single bodies and of an entity's physics component.
#include "physics/PhysicsComp.h"
#include "physics/RenCollisionListener.h"
#include "physics/tests/CharacterRoom.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "hkpWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace MorvekPhysics;

namespace {

// One delivered contact. The listener is kept only to compare addresses, so an entry stays usable
// after that listener has been destroyed; the data is a copy, since the callback receives a
// reference.
struct Heard {
    const MorvekCollisionListener* listener;
    CollisionData data;
};

// Every listener of a test writes what it hears into one shared log.
struct LoggingListener : MorvekCollisionListener {
    // Must be set before the first contact arrives, as the callback writes through it unchecked.
    // The log belongs to the test, so several listeners can share it and their relative order
    // shows in one sequence.
    std::vector<Heard>* log = nullptr;
    void ContactCallback(const CollisionData& data) override { log->push_back({this, data}); }
};

// Most tests here feed hand-made contacts through Report and then step once to have them
// delivered. Those that need real contacts place their own bodies touching each other and let the
// step find them.
class ContactEventTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first: Cube, the world and the manager used below are its own.
        PhysicsFixture::SetUp();
        // Far apart, so a step makes no contacts of its own.
        mover = Cube(hkpMotion::MOTION_DYNAMIC, 100.0f);
        wall = Cube(hkpMotion::MOTION_FIXED, -100.0f);
        ASSERT_TRUE(world->AddEntity(mover));
        ASSERT_TRUE(world->AddEntity(wall));
    }

    // Left to the manager's shut-down, which destroys every listener.
    LoggingListener* WorldListener()
    {
        auto* listener = new LoggingListener;
        listener->log = &log;
        EXPECT_TRUE(world->AddCollisionListener(listener));
        return listener;
    }

    // One contact point of a pair. Speeds are taken along the normal as the first body's motion
    // relative to the second: a first body moving at (2, 1.5, 0) against a normal of (-1, 0, 0)
    // gives -2.
    struct Point {
        hkVector4 position, normal;
    };
    // Hands the listener a pair's contact as the kit would during a step.
    static void Report(MorvekCollisionListener* listener, MorvekPhysicsEntity_Havok* first,
                       MorvekPhysicsEntity_Havok* second, std::initializer_list<Point> points)
    {
        // Data and event live on the stack, so whatever a listener wants to keep must be copied
        // before the callback returns.
        hkpProcessCollisionData data;
        for (const Point& p : points) {
            hkpProcessCdPoint& point = data.m_contactPoints.expandOne();
            point.m_contact.setPosition(p.position);
            point.m_contact.setNormalAndDistance(p.normal, 0.0f);
        }
        // The callback is called directly, outside any step. It only queues the contact; the next
        // StepOnce delivers it. The bodies' velocities count as they are at this moment, so a test
        // can set a new velocity between two reports and get contacts of different speeds.
        hkpContactProcessEvent event;
        event.m_collidableA = first->GetRigidBody()->getCollidable();
        event.m_collidableB = second->GetRigidBody()->getCollidable();
        event.m_collisionData = &data;
        listener->contactProcessCallback(event);
    }

    // Delivers what Report has queued, besides simulating a sixtieth of a second.
    void StepOnce() { world->Step(1.0f / 60.0f, true); }

    MorvekPhysicsEntity_Havok* mover = nullptr;
    MorvekPhysicsEntity_Havok* wall = nullptr;
    std::vector<Heard> log;
};

// Speeds are compared by size without their sign. Here the first and third points tie at 2 and the
// second has 1.5, so the first point, at x = 1, stands for the pair.
TEST_F(ContactEventTest, APairIsReportedByItsFastestPointTheFirstOfEqualOnes)
{
    LoggingListener* listener = WorldListener();
    mover->GetRigidBody()->setLinearVelocity(hkVector4(2.0f, 1.5f, 0.0f));
    // Relative speeds along the normals: -2, 1.5 and 2.
    Report(listener, mover, wall,
           {{hkVector4(1, 0, 0), hkVector4(-1, 0, 0)}, {hkVector4(2, 0, 0), hkVector4(0, 1, 0)},
            {hkVector4(3, 0, 0), hkVector4(1, 0, 0)}});
    // Three points, but a single queued event: the choice among points is made when the pair is
    // reported, not at delivery.
    EXPECT_EQ(world->GetQueuedContactEventCount(), 1u);
    StepOnce();
    ASSERT_EQ(log.size(), 1u);
    const CollisionData& data = log[0].data;
    EXPECT_EQ(data.position[0], 1.0f);
    EXPECT_EQ(data.speed, 2.0f);
    // A world listener's own side is the second body; its normal is turned round.
    EXPECT_EQ(data.normal[0], 1.0f);
    EXPECT_EQ(data.ownEntity, wall);
    EXPECT_EQ(data.otherEntity, mover);
    // A fixed body is reported with mass 0.
    EXPECT_EQ(data.ownMass, 0.0f);
    EXPECT_NEAR(data.otherMass, 1.0f, 1e-5f);
    EXPECT_EQ(world->GetQueuedContactEventCount(), 0u);
}

TEST_F(ContactEventTest, FasterContactsComeFirstThenLaterListenersThenLargerPositions)
{
    LoggingListener* early = WorldListener();
    LoggingListener* late = WorldListener();
    // Listeners are numbered in the order they are added, and this number decides between contacts
    // of equal speed. The expected order below rests on it.
    ASSERT_LT(early->GetIdentity(), late->GetIdentity());
    const Point at1{hkVector4(1, 0, 0), hkVector4(0, 1, 0)};
    const Point at2{hkVector4(2, 0, 0), hkVector4(0, 1, 0)};
    const Point at2higher{hkVector4(2, 5, 0), hkVector4(0, 1, 0)};
    // Both bodies at rest: every contact has speed 0.
    Report(early, mover, wall, {at1});
    Report(late, mover, wall, {at1});
    Report(early, mover, wall, {at2});
    Report(early, mover, wall, {at2higher});
    // Only the report that follows gets speed 3. The four already queued keep speed 0, although
    // they are delivered after this change.
    mover->GetRigidBody()->setLinearVelocity(hkVector4(0, 3, 0));
    Report(early, mover, wall, {at1});  // speed 3

    // Expected order: the contact at speed 3, then the later listener's, then the early listener's
    // three at (2, 5), (2, 0) and (1, 0). Positions compare by x first and by y only when x is
    // equal.
    StepOnce();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].data.speed, 3.0f);
    EXPECT_EQ(log[1].listener, late);
    const float expectedX[] = {2, 2, 1};
    const float expectedY[] = {5, 0, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log[size_t(i) + 2].listener, early);
        EXPECT_EQ(log[size_t(i) + 2].data.position[0], expectedX[i]) << i;
        EXPECT_EQ(log[size_t(i) + 2].data.position[1], expectedY[i]) << i;
    }

    // With sorting switched off they come as they were queued.
    log.clear();
    // Two contacts of equal speed and position, queued early then late. Sorting would put the late
    // listener first, so hearing the early one first shows that the queue order was kept.
    manager->SetSortCollisionEvents(false);
    mover->GetRigidBody()->setLinearVelocity(hkVector4(0, 0, 0));
    Report(early, mover, wall, {at1});
    Report(late, mover, wall, {at1});
    StepOnce();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].listener, early);
}

// Destroys a body, or another listener, when it hears its first contact.
struct DestroyingListener : LoggingListener {
    MorvekPhysicsEntity_Base* body = nullptr;
    MorvekCollisionListener* listener = nullptr;
    void ContactCallback(const CollisionData& data) override
    {
        // Logged before anything is destroyed, so the log shows that this contact came through.
        LoggingListener::ContactCallback(data);
        // Both pointers are cleared after the delete, so a second contact would delete null, which
        // does nothing, rather than the same object twice.
        delete body;
        body = nullptr;
        delete listener;
        listener = nullptr;
    }
};

TEST_F(ContactEventTest, ABodyOrListenerDestroyedDuringDeliveryHearsNoLaterContacts)
{
    LoggingListener* survivor = WorldListener();
    auto* doomed = new LoggingListener;
    doomed->log = &log;
    ASSERT_TRUE(world->AddCollisionListener(doomed));
    // This listener is on the stack, so it has to be taken out of the world before the test ends;
    // the manager's shut-down would otherwise delete it.
    DestroyingListener destroyer;  // the latest listener: its contact goes first
    destroyer.log = &log;
    ASSERT_TRUE(world->AddCollisionListener(&destroyer));
    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 50.0f);
    ASSERT_TRUE(world->AddEntity(crate));
    destroyer.body = crate;
    destroyer.listener = doomed;

    // All four contacts have speed 0 and the same position, so listener order alone sorts them:
    // destroyer, doomed, then the survivor's two. The first delivery deletes the crate and the
    // doomed listener, which cancels the second contact for its listener and the survivor's crate
    // contact for its body. Two of the four are left.
    Report(&destroyer, mover, wall, {{hkVector4(0, 0, 0), hkVector4(0, 1, 0)}});
    Report(doomed, mover, wall, {{hkVector4(0, 0, 0), hkVector4(0, 1, 0)}});
    Report(survivor, crate, wall, {{hkVector4(0, 0, 0), hkVector4(0, 1, 0)}});
    Report(survivor, mover, wall, {{hkVector4(0, 0, 0), hkVector4(0, 1, 0)}});
    StepOnce();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].listener, &destroyer);
    EXPECT_EQ(log[1].listener, survivor);
    // The mover tells the surviving contact apart from the cancelled one with the crate, which had
    // the same listener.
    EXPECT_EQ(log[1].data.otherEntity, mover);
    EXPECT_TRUE(world->RemoveCollisionListener(&destroyer));
}

TEST_F(ContactEventTest, OnlyTheFirst2048ContactsOfAStepAreKept)
{
    LoggingListener* listener = WorldListener();
    // One report more than the queue holds. Each lies at its own x, so no two contacts are alike.
    for (int i = 0; i < MorvekPhysicsWorld_Havok::kMaxContactEvents + 1; ++i)
        Report(listener, mover, wall, {{hkVector4(float(i), 0, 0), hkVector4(0, 1, 0)}});
    // The contact beyond the limit is dropped and those already queued stay; reporting it is no
    // error.
    EXPECT_EQ(world->GetQueuedContactEventCount(), size_t(MorvekPhysicsWorld_Havok::kMaxContactEvents));
    StepOnce();
    EXPECT_EQ(log.size(), size_t(MorvekPhysicsWorld_Havok::kMaxContactEvents));
    log.clear();
    Report(listener, mover, wall, {{hkVector4(0, 0, 0), hkVector4(0, 1, 0)}});  // room again
    StepOnce();
    EXPECT_EQ(log.size(), 1u);
}

// ClassifyContact is called directly on the two bodies, without a step, so the velocities set for
// a case are exactly those it sees.
TEST_F(ContactEventTest, ContactsAreImpactsSlidesOrRollsByTheMotionAtThePoint)
{
    hkpRigidBody* ground = wall->GetRigidBody();
    hkpRigidBody* ball = mover->GetRigidBody();
    const hkVector4 centre = ball->getPosition();
    // The contact point is half a metre under the centre, and the spin in the rolling case is
    // chosen to match that distance.
    const hkVector4 below(centre(0), centre(1) - 0.5f, centre(2));
    const hkVector4 up(0, 1, 0);
    struct Case {
        const char* what;
        hkVector4 linear, angular;
        int32_t kind;
    };
    // What counts is the velocity of the ball at the contact point, its linear velocity plus spin
    // times arm. Rolling: a spin of -2 about z with an arm of -0.5 in y adds -1 in x, which
    // cancels the 1 m/s of travel, so the point stands still while the ball moves on. Impact is
    // also the answer when there is too little motion to slide or roll, as at rest or at 0.3 m/s.
    const Case cases[] = {
        {"sliding along at 1 m/s", hkVector4(1, 0, 0), hkVector4(0, 0, 0), kContactSliding},
        {"rolling without slipping", hkVector4(1, 0, 0), hkVector4(0, 0, -2), kContactRolling},
        {"falling onto the ground", hkVector4(0, -2, 0), hkVector4(0, 0, 0), kContactImpact},
        {"at rest", hkVector4(0, 0, 0), hkVector4(0, 0, 0), kContactImpact},
        {"sliding slower than 0.5 m/s", hkVector4(0.3f, 0, 0), hkVector4(0, 0, 0), kContactImpact},
    };
    for (const Case& c : cases) {
        // Both velocities are set for each case, or the spin of the rolling case would carry over
        // into the next one.
        ball->setLinearVelocity(c.linear);
        ball->setAngularVelocity(c.angular);
        EXPECT_EQ(ClassifyContact(ground, ball, below, up), c.kind) << c.what;
    }
}

TEST_F(ContactEventTest, ABodysListenerHearsItsOwnContactsWithTheNormalTowardsIt)
{
    // A cube of half size 5 centred at y = -5, so its top is at y = 0 and the box at 0.45 rests on
    // it.
    MorvekPhysicsEntity_Havok* floor = Cube(hkpMotion::MOTION_FIXED, -5.0f, 5.0f);
    MorvekPhysicsEntity_Havok* box = Cube(hkpMotion::MOTION_DYNAMIC, 0.45f);
    ASSERT_TRUE(world->AddEntity(floor));
    ASSERT_TRUE(world->AddEntity(box));
    // A sleeping body is not simulated, and the step would then process no contact for it.
    box->GetRigidBody()->activate();
    LoggingListener own;
    own.log = &log;
    ASSERT_TRUE(box->AddEntityListenerEntry(&own));
    // A listener is registered in one place at a time, be it a body or the world. A refused
    // attempt leaves the existing registration alone, as GetEntity confirms.
    EXPECT_FALSE(floor->AddEntityListenerEntry(&own));  // one body at a time
    EXPECT_FALSE(world->AddCollisionListener(&own));
    EXPECT_EQ(own.GetEntity(), box);

    StepOnce();
    ASSERT_FALSE(log.empty());
    // Own side here means the body the listener is registered with, unlike a world listener, whose
    // own side is the second body of the pair. The normal therefore points up, from the floor to
    // the box.
    for (const Heard& heard : log) {
        EXPECT_EQ(heard.data.ownEntity, box);
        EXPECT_EQ(heard.data.otherEntity, floor);
        EXPECT_GT(heard.data.normal[1], 0.9f);
        EXPECT_NEAR(heard.data.ownMass, 1.0f, 1e-5f);
        EXPECT_EQ(heard.data.otherMass, 0.0f);
    }
    // Removing it from a body it is not registered with fails and changes nothing, so the proper
    // removal that follows still succeeds.
    EXPECT_FALSE(floor->RemoveEntityListenerEntry(&own));
    EXPECT_TRUE(box->RemoveEntityListenerEntry(&own));
    // The box still lies on the floor, so this step would be heard if the removal had left
    // anything behind.
    log.clear();
    StepOnce();
    EXPECT_TRUE(log.empty());

    // A listener outlives no body: destroying the body lets it go.
    ASSERT_TRUE(box->AddEntityListenerEntry(&own));
    // The body only lets go of its listener and does not delete it, which is why a listener on the
    // stack can be used here.
    delete box;
    EXPECT_EQ(own.GetEntity(), nullptr);
}

// A box that strikes the floor is heard at the speed it struck at, the
// relative speed along the normal before the step's solver stopped it, not
// at the speed the solver left it with (all but none: it does not bounce).
TEST_F(ContactEventTest, AContactIsHeardAtTheSpeedTheBodiesMetAtNotTheSpeedTheSolverLeft)
{
    MorvekPhysicsEntity_Havok* floor = Cube(hkpMotion::MOTION_FIXED, -5.0f, 5.0f);
    ASSERT_TRUE(world->AddEntity(floor));
    // Several speeds, so that a reported value that is constant or capped would show.
    for (const float speed : {2.0f, 8.0f, 20.0f}) {
        SCOPED_TRACE(speed);
        // Touching the floor as the step starts, moving down into it.
        MorvekPhysicsEntity_Havok* box = Cube(hkpMotion::MOTION_DYNAMIC, 0.45f, 0.45f);
        ASSERT_TRUE(world->AddEntity(box));
        box->GetRigidBody()->setLinearVelocity(hkVector4(0.0f, -speed, 0.0f));
        LoggingListener own;
        own.log = &log;
        ASSERT_TRUE(box->AddEntityListenerEntry(&own));
        // The log is shared by all rounds; without this, a faster contact of an earlier round
        // could pass for this one's.
        log.clear();
        StepOnce();
        ASSERT_FALSE(log.empty());
        // A step may deliver more than one contact for the box, so the fastest is taken as the
        // strike.
        float heard = 0.0f;
        for (const Heard& h : log)
            heard = std::max(heard, h.data.speed);
        EXPECT_NEAR(heard, speed, 0.5f) << "the speed it struck at";
        // Shows that the solver did act in this step: after a strike at 8, less than 4 may remain.
        // The speed heard must then come from before it.
        EXPECT_LT(std::fabs(box->GetRigidBody()->getLinearVelocity()(1)), 0.5f * speed) << "the floor stopped it";
        // The listener ends with this round of the loop and the box must not keep a pointer to it.
        // The box is deleted too, so the next one finds its place free.
        ASSERT_TRUE(box->RemoveEntityListenerEntry(&own));
        delete box;
    }
}

// The floor's listener hears the box that strikes it moving as it struck,
// before the step's solver stopped it; the box's listener hears the floor,
// which does not move.
TEST_F(ContactEventTest, AContactCarriesTheOtherBodysVelocityAsTheBodiesMet)
{
    MorvekPhysicsEntity_Havok* floor = Cube(hkpMotion::MOTION_FIXED, -5.0f, 5.0f);
    ASSERT_TRUE(world->AddEntity(floor));
    // Stays registered through all rounds, while each box gets a listener of its own. One strike
    // is thus heard from both sides, each side seeing the other body.
    LoggingListener floorListener;
    floorListener.log = &log;
    ASSERT_TRUE(floor->AddEntityListenerEntry(&floorListener));
    for (const float speed : {2.0f, 8.0f, 20.0f}) {
        SCOPED_TRACE(speed);
        MorvekPhysicsEntity_Havok* box = Cube(hkpMotion::MOTION_DYNAMIC, 0.45f, 0.45f);
        ASSERT_TRUE(world->AddEntity(box));
        // The small sideways part shows that the whole velocity is carried, not just its share
        // along the normal.
        box->GetRigidBody()->setLinearVelocity(hkVector4(0.3f, -speed, 0.0f));
        LoggingListener own;
        own.log = &log;
        ASSERT_TRUE(box->AddEntityListenerEntry(&own));
        // Needed for the search by address below: a listener of an earlier round may have lain at
        // the same place on the stack, and its old entries would match.
        log.clear();
        StepOnce();
        // Finds a listener's first entry, or the log's end if it heard nothing. Both results are
        // checked against the end before they are read.
        const auto heardBy = [&](const MorvekCollisionListener* listener) {
            return std::find_if(log.begin(), log.end(), [listener](const Heard& h) { return h.listener == listener; });
        };
        const auto byFloor = heardBy(&floorListener), byBox = heardBy(&own);
        ASSERT_NE(byFloor, log.end());
        ASSERT_NE(byBox, log.end());
        EXPECT_EQ(byFloor->data.otherEntity, box);
        EXPECT_NEAR(byFloor->data.otherVelocity[1], -speed, 0.5f) << "the box as it struck";
        EXPECT_NEAR(byFloor->data.otherVelocity[0], 0.3f, 0.05f);
        EXPECT_LT(std::fabs(box->GetRigidBody()->getLinearVelocity()(1)), 0.5f * speed) << "the floor stopped it";
        for (const float v : byBox->data.otherVelocity)
            EXPECT_EQ(v, 0.0f) << "the floor does not move";
        ASSERT_TRUE(box->RemoveEntityListenerEntry(&own));
        delete box;
    }
    ASSERT_TRUE(floor->RemoveEntityListenerEntry(&floorListener));
}

TEST_F(ContactEventTest, AnimatedBodyPartsMarkWhatTheyTouchAndTheMarkSpreadsToDynamicBodies)
{
    MorvekPhysicsEntity_Havok* hand = Cube(hkpMotion::MOTION_KEYFRAMED, 30.0f);
    ASSERT_TRUE(world->AddEntity(hand));
    // The flag is added to those the body already has; setting it alone would wipe them.
    hand->SetTypeFlags(hand->GetTypeFlags() | MorvekCollisionFlags::kKeyframedBodyPart);
    LoggingListener handListener;
    handListener.log = &log;
    ASSERT_TRUE(hand->AddEntityListenerEntry(&handListener));
    LoggingListener* everything = WorldListener();

    // The mark passes from the flagged hand to the mover and not back: touching a marked body
    // leaves the hand itself unmarked.
    Report(&handListener, hand, mover, {{hkVector4(0, 0, 0), hkVector4(0, 1, 0)}});
    StepOnce();
    EXPECT_TRUE(mover->IsTouchedByAnimation());
    EXPECT_FALSE(hand->IsTouchedByAnimation());

    MorvekPhysicsEntity_Havok* crate = Cube(hkpMotion::MOTION_DYNAMIC, 60.0f);
    ASSERT_TRUE(world->AddEntity(crate));
    // The hand takes no part in these two contacts. The crate can get its mark only from the
    // mover, which was marked in the step before.
    Report(everything, mover, crate, {{hkVector4(0, 0, 0), hkVector4(0, 1, 0)}});
    Report(everything, mover, wall, {{hkVector4(0, 0, 0), hkVector4(0, 1, 0)}});
    StepOnce();
    EXPECT_TRUE(crate->IsTouchedByAnimation());
    EXPECT_FALSE(wall->IsTouchedByAnimation());  // fixed bodies take no mark
    EXPECT_TRUE(hand->RemoveEntityListenerEntry(&handListener));
}

// The announcement comes when the entity is made, not when it joins a world: this cube is never
// added to one, and the watcher must be registered before it is made.
TEST_F(ContactEventTest, NewEntitiesAreAnnouncedToTheEntityListeners)
{
    struct Watcher : MorvekPhysicsEntityListener {
        std::vector<MorvekPhysicsEntity_Base*> created;
        void EntityCreated(MorvekPhysicsEntity_Base* entity) override { created.push_back(entity); }
    } watcher;
    ASSERT_TRUE(manager->AddEntityListener(&watcher));
    MorvekPhysicsEntity_Havok* made = Cube(hkpMotion::MOTION_DYNAMIC, 70.0f);
    // Comparing the whole list also rules out a second announcement of the same entity.
    EXPECT_EQ(watcher.created, std::vector<MorvekPhysicsEntity_Base*>{made});
    EXPECT_TRUE(manager->RemoveEntityListener(&watcher));
    delete made;
}

// An entity's listener that notes each contact with the key of its body.
struct KeyedListener : Morvek::RenCollisionListener {
    // Where the body keys go; must be set before the first contact.
    std::vector<unsigned>* keys = nullptr;
    // Optional count of deletions, for tests that check who deletes a listener. Left null, nothing
    // is counted.
    int* destroyed = nullptr;
    ~KeyedListener() override
    {
        if (destroyed)
            ++*destroyed;
    }
    void ContactCallback(const CollisionData&, CollisionResult& result, unsigned bodyKey) override
    {
        // The result reaches the listener with its flag still at 0.
        EXPECT_EQ(result.flag, 0);
        keys->push_back(bodyKey);
    }
};

// Adds an entity's physics component with two bodies, of which only the one with key 11 touches
// the floor. The one with key 22, at y = 40, is there to show that its key is not heard.
class RenListenerTest : public ContactEventTest {
protected:
    void SetUp() override
    {
        ContactEventTest::SetUp();
        MorvekPhysicsEntity_Havok* floor = Cube(hkpMotion::MOTION_FIXED, -5.0f, 5.0f);
        ASSERT_TRUE(world->AddEntity(floor));
        comp = std::make_unique<Morvek::PhysicsComp>(7);
        // A box on the floor and one far above it.
        for (auto [y, key] : {std::pair{0.45f, 11u}, std::pair{40.0f, 22u}}) {
            MorvekPhysicsEntity_Havok* body = Cube(hkpMotion::MOTION_DYNAMIC, y);
            ASSERT_TRUE(world->AddEntity(body));
            body->GetRigidBody()->activate();
            // The owner is the same number the component was made with, which ties the body to its
            // entity.
            body->owner = 7;
            comp->bodies.push_back({body, key, -1, 1});
        }
    }
    void TearDown() override
    {
        // The component holds plain pointers to bodies made through the fixture, so it goes first,
        // while the fixture is still up.
        comp.reset();
        ContactEventTest::TearDown();
    }

    std::unique_ptr<Morvek::PhysicsComp> comp;
    std::vector<unsigned> keys;
};

TEST_F(RenListenerTest, ABoundListenerHearsEachBodyWithItsKeyUntilRemoved)
{
    KeyedListener listener;
    listener.keys = &keys;
    EXPECT_TRUE(comp->AddCollisionListener(&listener));
    EXPECT_FALSE(comp->AddCollisionListener(&listener));
    Morvek::PhysicsComp other(8);
    EXPECT_FALSE(other.AddCollisionListener(&listener));  // bound elsewhere
    // Binding makes one body listener for each body of the component, two here. That is how a
    // contact can be reported with the key of the body it belongs to.
    ASSERT_EQ(listener.GetBodyListeners().size(), 2u);

    StepOnce();
    ASSERT_FALSE(keys.empty());
    for (unsigned key : keys)
        EXPECT_EQ(key, 11u);

    EXPECT_TRUE(comp->RemoveCollisionListener(&listener));
    EXPECT_FALSE(comp->RemoveCollisionListener(&listener));
    // Removal unbinds the listener without deleting it, so it may live on the stack here.
    EXPECT_EQ(listener.GetOwner(), nullptr);
    keys.clear();
    StepOnce();
    EXPECT_TRUE(keys.empty());
}

TEST_F(RenListenerTest, TheComponentOwnsItsScriptListenerAndDeletesItsListenersWhenAsked)
{
    // Counts deletions of the added listener. It belongs to the component's list, whereas the
    // script listener has a place of its own.
    int destroyed = 0;
    auto* added = new KeyedListener;
    added->keys = &keys;
    added->destroyed = &destroyed;
    ASSERT_TRUE(comp->AddCollisionListener(added));

    auto* script = new Morvek::RenScriptCollisionListener;
    comp->SetScriptCollisionListener(script);
    // The box with key 11 rests on the floor, so one step is enough for the script listener to
    // record a contact.
    StepOnce();
    EXPECT_TRUE(script->collided);
    EXPECT_EQ(script->bodyKey, 11u);
    EXPECT_EQ(script->collider, 0u);  // the floor has no owner
    EXPECT_NE(script->colliderEntity, nullptr);
    EXPECT_EQ(script->Reset(), 0);
    EXPECT_FALSE(script->collided);

    // The component deletes the script listener it held, so the earlier pointer must not be used
    // from here on.
    comp->SetScriptCollisionListener(new Morvek::RenScriptCollisionListener);  // the first goes
    // This deletes the listeners as well as unbinding them, unlike RemoveCollisionListener. It
    // takes the script listener along.
    EXPECT_TRUE(comp->RemoveAllCollisionListeners());
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(comp->collisionListeners.empty());
    EXPECT_EQ(comp->GetScriptCollisionListener(), nullptr);

    // A listener deleted while bound leaves its component.
    auto* shortLived = new KeyedListener;
    shortLived->keys = &keys;
    ASSERT_TRUE(comp->AddCollisionListener(shortLived));
    delete shortLived;
    EXPECT_TRUE(comp->collisionListeners.empty());
    keys.clear();
    // A step with the box still on the floor checks that the bodies have let go of the deleted
    // listener too, not only the component's list.
    StepOnce();
    EXPECT_TRUE(keys.empty());
}

struct Announcement {
    uint32_t owner;
    float speed;
    uint32_t collider;
};
// Global because the notifier is a plain function and cannot reach the test object. Each case
// clears it before stepping.
std::vector<Announcement> gAnnounced;

void RecordAnnouncement(uint32_t owner, const float*, float speed, uint32_t collider, MorvekPhysicsEntity_Base*)
{
    gAnnounced.push_back({owner, speed, collider});
}

TEST_F(RenListenerTest, TheScriptListenerAnnouncesContactsAtItsSpeedAndWithItsEntityOnly)
{
    // The notifier is shared by all script listeners, so it is set back to null at the end;
    // otherwise contacts in later tests would go on being recorded.
    Morvek::RenScriptCollisionListener::SetNotifier(RecordAnnouncement);
    auto* script = new Morvek::RenScriptCollisionListener;
    comp->SetScriptCollisionListener(script);
    struct Case {
        const char* what;
        float minimumSpeed;
        uint32_t onlyWith;
        bool announced;
    };
    // The box rests on a floor without an owner. A minimum of 100 is far above its contact speed,
    // and asking for entity 5 does not match owner 0. In onlyWith itself, 0 means any entity.
    const Case cases[] = {
        {"any contact", 0.0f, 0, true},
        {"slower than the minimum", 100.0f, 0, false},
        {"with another entity only", 0.0f, 5, false},
    };
    for (const Case& c : cases) {
        gAnnounced.clear();
        script->minimumSpeed = c.minimumSpeed;
        script->onlyWith = c.onlyWith;
        StepOnce();
        EXPECT_TRUE(script->collided) << c.what;  // kept either way
        EXPECT_EQ(!gAnnounced.empty(), c.announced) << c.what;
        if (!gAnnounced.empty()) {
            EXPECT_EQ(gAnnounced[0].owner, 7u) << c.what;
        }
    }
    Morvek::RenScriptCollisionListener::SetNotifier(nullptr);
}

TEST_F(PhysicsFixture, AnEntitysListenerHearsItsCharacterAsBodyKeyZero)
{
    CharacterRoom::Floor(*world);
    CharacterRoom::Box(*world, 1.0f, 0.41f, 0.0f, 0.4f, 0.4f, 0.4f, 0.0f, hkpMotion::MOTION_DYNAMIC);
    MorvekPhysicsCharacter_Havok* walker = CharacterRoom::Walker(*world, 0.1f, MorvekPhysicsCharacter_Havok::kKeepDistance, 0.0f);
    Morvek::PhysicsComp comp(9);
    // Set before the listener is added, since binding is what creates the character listener
    // checked below.
    comp.character = walker;
    std::vector<unsigned> keys;
    KeyedListener listener;
    listener.keys = &keys;
    ASSERT_TRUE(comp.AddCollisionListener(&listener));
    ASSERT_NE(listener.GetCharacterListener(), nullptr);
    EXPECT_EQ(listener.GetCharacterListener()->character, walker);

    // At 3 m/s an update of a thirtieth of a second covers 0.1 m, so five of them carry the walker
    // up to half a metre towards the box. The velocity is given afresh each time, and the loop
    // ends at the first contact heard.
    for (int i = 0; i < 5 && keys.empty(); ++i) {
        walker->SetLinearVelocity(VintraMath::Vec4(3, 0, 0, 0));
        walker->Update(1.0f / 30.0f, nullptr);
    }
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys[0], 0u);

    EXPECT_TRUE(comp.RemoveCollisionListener(&listener));
    EXPECT_EQ(listener.GetCharacterListener(), nullptr);
    keys.clear();
    // The same push towards the box as before, now with no listener bound.
    walker->SetLinearVelocity(VintraMath::Vec4(3, 0, 0, 0));
    walker->Update(1.0f / 30.0f, nullptr);
    EXPECT_TRUE(keys.empty());
}

} // namespace

namespace {

// The pairs handed on, global for the same reason as the announcements: the handoff is a plain
// function.
std::vector<std::pair<uint32_t, uint32_t>> gHandedOn;
void RecordHandoff(uint32_t first, uint32_t second) { gHandedOn.emplace_back(first, second); }

TEST_F(ContactEventTest, TouchingEntitiesHandTheirAttackerOnUnlessABodyPartIsAnimated)
{
    struct Case {
        const char* what;
        uint32_t moverType;
        bool handedOn;
    };
    const Case cases[] = {
        {"two plain bodies", MorvekCollisionFlags::kDynamic, true},
        {"an animated body part", MorvekCollisionFlags::kDynamic | MorvekCollisionFlags::kKeyframedBodyPart, false},
    };
    AttackerCollisionListener::SetHandoff(RecordHandoff);
    // Created on the heap and never removed by the test, as the manager's shut-down destroys it.
    auto* listener = new AttackerCollisionListener;
    ASSERT_TRUE(world->AddCollisionListener(listener));
    mover->owner = 7;
    wall->owner = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gHandedOn.clear();
        // Replaces the whole set of flags, so nothing of the previous case remains.
        mover->SetTypeFlags(c.moverType);
        Report(listener, mover, wall, {{hkVector4(0.0f, 0.0f, 0.0f), hkVector4(0.0f, 1.0f, 0.0f)}});
        StepOnce();
        ASSERT_EQ(gHandedOn.size(), c.handedOn ? 1u : 0u);
        // Which of the two owners comes first is left open, so either order is accepted.
        if (c.handedOn) {
            const std::pair<uint32_t, uint32_t> both{gHandedOn[0].first, gHandedOn[0].second};
            EXPECT_TRUE(both == std::make_pair(7u, 9u) || both == std::make_pair(9u, 7u));
        }
    }
    // With no handoff set, a contact is still queued and delivered but nothing is called. One more
    // contact between two plain bodies checks this.
    AttackerCollisionListener::SetHandoff(nullptr);
    gHandedOn.clear();
    Report(listener, mover, wall, {{hkVector4(0.0f, 0.0f, 0.0f), hkVector4(0.0f, 1.0f, 0.0f)}});
    mover->SetTypeFlags(MorvekCollisionFlags::kDynamic);
    StepOnce();
    EXPECT_TRUE(gHandedOn.empty());
}

} // namespace

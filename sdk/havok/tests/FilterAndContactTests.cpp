// Collision filters, re-filtering, contact-process events and activation
// listeners.
#include "KitTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Refuses every pair that holds the marked body while vetoing is on.
class VetoFilter : public hkpCollisionFilter {
public:
    bool isCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const override
    {
        ++asked;
        // Either collidable may be the marked body, so both owners are compared.
        return !(vetoing && (a.getOwner() == marked || b.getOwner() == marked));
    }
    bool isCollisionEnabled(const hkpWorldRayCastInput&, const hkpCollidable&) const override { return true; }

    bool vetoing = true;
    // While this is null no real body matches, so pairs asked about before a test names a body are
    // let through.
    const hkpWorldObject* marked = nullptr;
    mutable int asked = 0;
};

// The points are copied, so they can be read after the callback returns. The collidables are only
// pointers: the bodies must still exist when getOwner is called on them.
struct HeardContact {
    const hkpCollidable* a;
    const hkpCollidable* b;
    std::vector<hkContactPoint> points;
};

// Appends an entry per event and never clears, so what it holds depends on when a test registers
// it.
class RecordingListener : public hkpCollisionListener {
public:
    void contactProcessCallback(hkpContactProcessEvent& event) override
    {
        HeardContact c{event.m_collidableA, event.m_collidableB, {}};
        for (const hkpProcessCdPoint& p : event.m_collisionData->m_contactPoints)
            c.points.push_back(p.m_contact);
        heard.push_back(c);
    }
    // An event can name the two bodies in either order, so both orders count as the same pair.
    bool heardPair(const hkpWorldObject* x, const hkpWorldObject* y) const
    {
        for (const HeardContact& c : heard)
            if ((c.a->getOwner() == x && c.b->getOwner() == y) || (c.a->getOwner() == y && c.b->getOwner() == x))
                return true;
        return false;
    }

    std::vector<HeardContact> heard;
};

// Ignores which entity called, so a count belongs to one body only if the listener is registered
// on that body alone.
class CountingActivationListener : public hkpEntityActivationListener {
public:
    void entityDeactivatedCallback(hkpEntity*) override { ++deactivated; }
    void entityActivatedCallback(hkpEntity*) override { ++activated; }
    int activated = 0;
    int deactivated = 0;
};

TEST(KitFiltering, VetoedBoxFallsThroughAndCollidesOnceRefilteredAfterLifting)
{
    WorldPtr world = makeTestWorld();
    auto* filter = new VetoFilter;
    world->setCollisionFilter(filter);
    // Gives up the creating reference. The filter is still used below through the raw pointer, so
    // it lives on the reference the world keeps.
    filter->removeReference();
    RecordingListener listener;
    world->addCollisionListener(&listener);

    hkpRigidBody* floor = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    hkpRigidBody* box = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 2, 0));
    filter->marked = box;
    // The box was added before it was marked, so its pair with the floor has to be asked about
    // again under the new answer.
    world->updateCollisionFilterOnEntity(box, HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK, HK_UPDATE_COLLECTION_FILTER_IGNORE_SHAPE_COLLECTIONS);

    // One second of free fall at 9.8 is about 4.9 m, which takes an unhindered box from 2 to about
    // -2.9; a box stopped by the floor would rest at 1.
    stepWorld(world.get(), 60);
    EXPECT_LT(box->getPosition()(1), -1.0f);  // through the floor
    EXPECT_FALSE(listener.heardPair(box, floor));
    // Shows that the filter was really consulted, not that the pair was missed for some other
    // reason.
    EXPECT_GT(filter->asked, 0);

    // Lifted to just touching the floor's top and allowed again: the next step reports the contact.
    box->setPosition(hkVector4(0, 0.99f, 0));
    // The box was falling at nearly 10 m/s; kept, that speed would drive it about 0.16 m into the
    // floor in one step.
    box->setLinearVelocity(hkVector4(0, 0, 0));
    // Must change before the update below, because the update is what puts the pair to the filter
    // again.
    filter->vetoing = false;
    world->updateCollisionFilterOnEntity(box, HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK, HK_UPDATE_COLLECTION_FILTER_IGNORE_SHAPE_COLLECTIONS);
    world->stepDeltaTime(1.0f / 60.0f);
    EXPECT_TRUE(listener.heardPair(box, floor));
    stepWorld(world.get(), 60);
    // The floor's top at 0.5 plus the box's half extent of 0.5 gives a rest height of 1.
    EXPECT_NEAR(box->getPosition()(1), 1.0f, 0.02f);
    // The listener is declared after the world and so is destroyed first; the world must not be
    // left holding a pointer to it.
    world->removeCollisionListener(&listener);
}

TEST(KitFiltering, RefilteringAVetoedPairStopsItsContactAtOnce)
{
    WorldPtr world = makeTestWorld();
    auto* filter = new VetoFilter;
    filter->vetoing = false;
    world->setCollisionFilter(filter);
    filter->removeReference();
    hkpRigidBody* floor = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    hkpRigidBody* box = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 1.2f, 0));
    stepWorld(world.get(), 60);
    EXPECT_NEAR(box->getPosition()(1), 1.0f, 0.02f);

    // This time the floor is marked and re-filtered, so the veto reaches the resting box from the
    // other side of the pair.
    filter->marked = floor;
    filter->vetoing = true;
    world->updateCollisionFilterOnEntity(floor, HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK, HK_UPDATE_COLLECTION_FILTER_IGNORE_SHAPE_COLLECTIONS);
    // Registered only after the veto, so a single event is enough to show that the old contact
    // lived on.
    RecordingListener listener;
    world->addCollisionListener(&listener);
    // Half a second of free fall is about 1.2 m, from 1 down to about -0.2.
    stepWorld(world.get(), 30);
    EXPECT_LT(box->getPosition()(1), 0.5f);
    EXPECT_TRUE(listener.heard.empty());
    world->removeCollisionListener(&listener);
}

TEST(KitFiltering, TwoFixedOrKeyframedBodiesNeverCollide)
{
    struct Case {
        hkpMotion::MotionType a, b;
        bool collide;
    } cases[] = {
        {hkpMotion::MOTION_FIXED, hkpMotion::MOTION_FIXED, false},
        {hkpMotion::MOTION_FIXED, hkpMotion::MOTION_KEYFRAMED, false},
        {hkpMotion::MOTION_KEYFRAMED, hkpMotion::MOTION_KEYFRAMED, false},
        {hkpMotion::MOTION_FIXED, hkpMotion::MOTION_DYNAMIC, true},
        {hkpMotion::MOTION_KEYFRAMED, hkpMotion::MOTION_DYNAMIC, true},
    };
    for (const Case& c : cases) {
        // Names the failing row by its two motion types: the first times ten plus the second.
        SCOPED_TRACE(static_cast<int>(c.a) * 10 + static_cast<int>(c.b));
        WorldPtr world = makeTestWorld();
        // With no gravity, the starting overlap is the only thing that can bring about a contact.
        world->setGravity(hkVector4(0, 0, 0));
        RecordingListener listener;
        world->addCollisionListener(&listener);
        hkpRigidBody* a = addBody(world.get(), makeCube(0.5f), c.a, hkVector4(0, 0, 0));
        // Two half extents of 0.5 need centres 1 apart; at 0.9 the cubes overlap by 0.1, so a pair
        // that may collide has to report it in the first step.
        hkpRigidBody* b = addBody(world.get(), makeCube(0.5f), c.b, hkVector4(0, 0.9f, 0));
        world->stepDeltaTime(1.0f / 60.0f);
        EXPECT_EQ(c.collide, listener.heardPair(a, b));
        world->removeCollisionListener(&listener);
    }
}

TEST(KitFiltering, FilterListPassesAPairOnlyWhenEveryFilterDoes)
{
    auto* list = new hkpCollisionFilterList;
    auto* open = new hkpNullCollisionFilter;
    auto* veto = new VetoFilter;
    list->addCollisionFilter(open);
    list->addCollisionFilter(veto);
    EXPECT_EQ(2, list->getCollisionFilters().getSize());
    // One reference from new and one taken by the list.
    EXPECT_EQ(2, veto->getReferenceCount());

    // The bodies are never added to a world; the filters need nothing more than their collidables.
    hkpRigidBodyCinfo info;
    info.m_shape = makeCube(0.5f);
    auto* x = new hkpRigidBody(info);
    auto* y = new hkpRigidBody(info);
    // Released once, after both bodies are built from it; they keep the shape alive from here.
    info.m_shape->removeReference();
    veto->marked = x;
    EXPECT_FALSE(list->isCollisionEnabled(*x->getCollidable(), *y->getCollidable()));
    veto->vetoing = false;
    EXPECT_TRUE(list->isCollisionEnabled(*x->getCollidable(), *y->getCollidable()));
    // Vetoing is switched back on before the removal, so the pass that follows can come only from
    // the filter having left the list.
    veto->vetoing = true;
    list->removeCollisionFilter(veto);
    EXPECT_EQ(1, veto->getReferenceCount());
    EXPECT_TRUE(list->isCollisionEnabled(*x->getCollidable(), *y->getCollidable()));

    x->removeReference();
    y->removeReference();
    open->removeReference();
    veto->removeReference();
    list->removeReference();
}

TEST(KitContacts, ContactEventCarriesPointsOnTheSurfaceAndANormalFromSecondToFirst)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* ground = addGroundPlane(world.get());
    hkpRigidBody* sphere = addBody(world.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(1, 0.6f, 2));
    RecordingListener listener;
    // Registered on the body rather than on the world, so every event heard should involve the
    // sphere.
    sphere->addCollisionListener(&listener);
    // The sphere starts 0.1 above its rest height and needs about 0.14 s, some nine steps, to
    // land; the other steps are spent in contact.
    stepWorld(world.get(), 30);
    ASSERT_FALSE(listener.heard.empty());
    for (const HeardContact& c : listener.heard) {
        ASSERT_FALSE(c.points.empty());
        // The normal points from the event's second body to its first: up (+1) when the sphere is
        // first, down (-1) when the ground is.
        const bool sphereFirst = c.a->getOwner() == sphere;
        EXPECT_EQ(sphereFirst ? ground : sphere, sphereFirst ? c.b->getOwner() : c.a->getOwner());
        for (const hkContactPoint& p : c.points) {
            EXPECT_NEAR(p.getPosition()(0), 1.0f, 0.01f);
            EXPECT_NEAR(p.getPosition()(2), 2.0f, 0.01f);
            EXPECT_NEAR(p.getPosition()(1), 0.0f, 0.02f);
            EXPECT_NEAR(p.getNormal()(1), sphereFirst ? 1.0f : -1.0f, 1e-3f);
            EXPECT_LT(p.getDistance(), 0.02f);
        }
    }
    // one event per step for the one touching pair
    EXPECT_LE(listener.heard.size(), 30u);
    sphere->removeCollisionListener(&listener);
}

TEST(KitContacts, AnEntityListenerHearsOnlyItsOwnBodysPairs)
{
    WorldPtr world = makeTestWorld();
    addGroundPlane(world.get());
    hkpRigidBody* left = addBody(world.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(-3, 0.5f, 0));
    hkpRigidBody* right = addBody(world.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(3, 0.5f, 0));
    RecordingListener onLeft, everywhere;
    left->addCollisionListener(&onLeft);
    world->addCollisionListener(&everywhere);
    world->addCollisionListener(&everywhere);  // added once only
    world->stepDeltaTime(1.0f / 60.0f);
    // Both spheres start at rest height, so one step gives one event per sphere. The world
    // listener hears 2; registered twice it would hear 4.
    ASSERT_EQ(1u, onLeft.heard.size());
    EXPECT_TRUE(onLeft.heard[0].a->getOwner() == left || onLeft.heard[0].b->getOwner() == left);
    EXPECT_EQ(2u, everywhere.heard.size());
    (void)right;
    left->removeCollisionListener(&onLeft);
    world->removeCollisionListener(&everywhere);
}

TEST(KitActivation, ListenersHearSleepOnceAndWakingByGravityOrImpulse)
{
    WorldPtr world = makeTestWorld();
    addGroundPlane(world.get());
    hkpRigidBody* sphere = addBody(world.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 0.5f, 0));
    CountingActivationListener listener;
    sphere->addEntityActivationListener(&listener);
    EXPECT_TRUE(sphere->isActive());

    stepWorld(world.get(), 600);  // ten seconds at rest
    EXPECT_FALSE(sphere->isActive());
    EXPECT_EQ(1, listener.deactivated);
    EXPECT_EQ(0, listener.activated);

    // New gravity: the sleeping body is woken and falls along it.
    world->setGravity(hkVector4(3, -9.8f, 0));
    sphere->activate();
    // Setting gravity and then activating must come to one waking between them, not two.
    EXPECT_EQ(1, listener.activated);
    // At 3 m/s² sideways, half a second gives 0.375 m without friction and about 0.27 m for a
    // rolling sphere, both beyond 0.1.
    stepWorld(world.get(), 30);
    EXPECT_GT(sphere->getPosition()(0), 0.1f);

    // The sideways pull and the leftover motion are taken away so that the sphere can come to rest
    // and sleep a second time.
    world->setGravity(hkVector4(0, -9.8f, 0));
    sphere->setLinearVelocity(hkVector4(0, 0, 0));
    sphere->setAngularVelocity(hkVector4(0, 0, 0));
    stepWorld(world.get(), 600);
    ASSERT_FALSE(sphere->isActive());
    // Read before the impulse, so the last check can show that ten steps of motion do not count as
    // another sleep.
    const int sleeps = listener.deactivated;
    sphere->applyLinearImpulse(hkVector4(0, 0, 2));
    EXPECT_EQ(2, listener.activated);
    stepWorld(world.get(), 10);
    EXPECT_GT(sphere->getPosition()(2), 0.1f);
    EXPECT_EQ(2, sleeps);
    EXPECT_EQ(sleeps, listener.deactivated);
    sphere->removeEntityActivationListener(&listener);
}

TEST(KitActivation, BodyAddedWithoutActivationSleepsUntilWoken)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBodyCinfo info;
    info.m_shape = new hkpSphereShape(0.5f);
    info.m_position.set(0, 5, 0);
    auto* body = new hkpRigidBody(info);
    info.m_shape->removeReference();
    CountingActivationListener listener;
    // Attached before the body enters the world, so an activation caused by adding it would be
    // counted and the final total of 1 would fail.
    body->addEntityActivationListener(&listener);
    world->addEntity(body, HK_ENTITY_ACTIVATION_DO_NOT_ACTIVATE);
    stepWorld(world.get(), 10);
    EXPECT_FALSE(body->isActive());
    // An exact comparison works because a sleeping body is not moved at all.
    EXPECT_EQ(5.0f, body->getPosition()(1));
    body->activate();
    stepWorld(world.get(), 10);
    EXPECT_LT(body->getPosition()(1), 5.0f);
    EXPECT_EQ(1, listener.activated);
    body->removeEntityActivationListener(&listener);
    world->removeEntity(body);
    // The creating reference is kept until here, so the body outlives its removal from the world
    // and stays readable.
    body->removeReference();
}

} // namespace

namespace {

// Removes the other body of the first contact it hears, dropping the only reference to it.
class RemovingListener : public hkpCollisionListener {
public:
    void contactProcessCallback(hkpContactProcessEvent& event) override
    {
        ++heard;
        // The first event does the removal; later ones are just counted. The body that goes is the
        // one set beforehand, whatever pair the event names.
        if (!victim)
            return;
        // Fetched first, because the victim may be destroyed by the removal; for the same reason
        // the pointer is cleared straight after it.
        hkpWorld* world = victim->getWorld();
        world->removeEntity(victim);
        victim = nullptr;
        (void)event;
    }
    hkpRigidBody* victim = nullptr;
    int heard = 0;
};

TEST(KitContacts, AListenerMayRemoveABodyWhileContactsAreReported)
{
    WorldPtr world = makeTestWorld();
    addGroundPlane(world.get());
    std::vector<hkpRigidBody*> spheres;
    for (int i = 0; i < 4; ++i)
        spheres.push_back(addBody(world.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(3.0f * i, 0.5f, 0)));
    RemovingListener listener;
    listener.victim = spheres[3];
    world->addCollisionListener(&listener);
    world->stepDeltaTime(1.0f / 60.0f);
    // Four spheres and the plane make five entities; one is removed, and the plane is subtracted
    // to leave the three spheres.
    EXPECT_EQ(3, world->getNumEntities() - 1);
    // The three remaining spheres each report their contact. The fourth is heard as well only if
    // its event comes before the removal.
    EXPECT_GE(listener.heard, 3);
    EXPECT_LE(listener.heard, 4);
    // A further step shows that the world kept nothing that still refers to the removed body.
    world->stepDeltaTime(1.0f / 60.0f);
    world->removeCollisionListener(&listener);
}

} // namespace

namespace {

TEST(KitFiltering, ShapeLevelQuestionsLetEverythingThroughUnlessAFilterSaysOtherwise)
{
    // Declaring one overload hides the inherited ones of the same name, so the using line is
    // needed to keep the others callable.
    struct EvenKeysOnly : hkpNullCollisionFilter {
        using hkpNullCollisionFilter::isCollisionEnabled;
        bool isCollisionEnabled(const hkpShapeRayCastInput&, const hkpShapeContainer&, hkpShapeKey key) const override { return key % 2 == 0; }
    };
    auto* list = new hkpListShape(nullptr, 0);
    const hkpCollidable* none = nullptr;
    const hkpCdBody body(none, list, &hkTransform::getIdentity());
    const hkpCollisionInput input;
    // The two filters live on the stack, so they are taken out of the list again before it is
    // released and they go out of scope.
    hkpNullCollisionFilter open;
    EXPECT_TRUE(open.isCollisionEnabled(input, body, body, *list, 3));
    EXPECT_TRUE(open.isCollisionEnabled(input, body, body, *list, *list, 3, 4));
    EvenKeysOnly even;
    EXPECT_TRUE(even.isCollisionEnabled(hkpShapeRayCastInput(), *list, 2));
    EXPECT_FALSE(even.isCollisionEnabled(hkpShapeRayCastInput(), *list, 3));
    auto* filters = new hkpCollisionFilterList;
    filters->addCollisionFilter(&open);
    EXPECT_TRUE(filters->isCollisionEnabled(hkpShapeRayCastInput(), *list, 3));
    // Key 3 passed while the list held one filter; with the second added, 3 is refused for being
    // odd and 4 still passes.
    filters->addCollisionFilter(&even);
    EXPECT_FALSE(filters->isCollisionEnabled(hkpShapeRayCastInput(), *list, 3));
    EXPECT_TRUE(filters->isCollisionEnabled(hkpShapeRayCastInput(), *list, 4));
    filters->removeCollisionFilter(&open);
    filters->removeCollisionFilter(&even);
    filters->removeReference();
    list->removeReference();
}

TEST(KitWorldObjects, PropertiesAreKeptByKey)
{
    hkpRigidBodyCinfo info;
    info.m_shape = new hkpSphereShape(1.0f);
    auto* body = new hkpRigidBody(info);
    info.m_shape->removeReference();
    EXPECT_FALSE(body->hasProperty(4405));
    // A missing key reads as 0, the same as a stored 0, so hasProperty is the way to tell the two
    // apart; key 4660 below shows the other side of this.
    EXPECT_EQ(0u, body->getProperty(4405));
    body->addProperty(4405, reinterpret_cast<hkUlong>(body->getShape()));
    body->addProperty(4660, 0);
    EXPECT_TRUE(body->hasProperty(4660));
    EXPECT_EQ(reinterpret_cast<hkUlong>(body->getShape()), body->getProperty(4405));
    body->removeProperty(4405);
    EXPECT_FALSE(body->hasProperty(4405));
    body->removeReference();
}

// The count starts at 0 on a new world and has to rise once the agents are registered with that
// world's own dispatcher.
TEST(KitWorldObjects, AgentRegistrationMarksTheWorldsDispatcher)
{
    WorldPtr world = makeTestWorld();
    EXPECT_EQ(0, world->getCollisionDispatcher()->getNumRegisteredAgents());
    hkpAgentRegisterUtil::registerAllAgents(world->getCollisionDispatcher());
    EXPECT_GT(world->getCollisionDispatcher()->getNumRegisteredAgents(), 0);
}

} // namespace

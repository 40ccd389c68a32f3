// Phantoms: a box phantom's overlap list and listeners as a body falls
// through it, its ray cast over its overlaps, a shape phantom's closest
// points and penetrations, and the filter's veto over overlaps.
#include "QueryTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Counts what each collidable was told.
class CountingListener : public hkpPhantomOverlapListener {
public:
    void collidableAddedCallback(const hkpCollidableAddedEvent& event) override { ++added[event.m_collidable]; }
    void collidableRemovedCallback(const hkpCollidableRemovedEvent& event) override { ++removed[event.m_collidable]; }
    std::map<const hkpCollidable*, int> added;
    std::map<const hkpCollidable*, int> removed;
};

struct PhantomDeleter {
    void operator()(hkpPhantom* p) const { p->removeReference(); }
};

bool lists(const hkpPhantom& phantom, const hkpCollidable* c)
{
    return phantom.getOverlappingCollidables().indexOf(const_cast<hkpCollidable*>(c)) >= 0;
}

TEST(AabbPhantom, TheListGainsAFallingBodyAndLosesItWhenItLeavesAndTheListenerHearsEachOnce)
{
    CountingListener listener;  // outlives the world, which tells it what it drops when destroyed
    WorldPtr world = makeTestWorld();
    auto* phantom = new hkpAabbPhantom(hkAabb{hkVector4(-2, 0, -2), hkVector4(2, 4, 2)});
    phantom->addPhantomOverlapListener(&listener);
    world->addPhantom(phantom);
    hkpRigidBody* ball = addBody(world.get(), new hkpSphereShape(0.25f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 8, 0));
    const hkpCollidable* c = ball->getCollidable();

    bool seenInside = false;
    for (int step = 0; step < 240 && ball->getPosition()(1) > -3.0f; ++step) {
        world->stepDeltaTime(1.0f / 60.0f);
        const hkReal y = ball->getPosition()(1);
        if (y < 3.5f && y > 0.5f) {
            EXPECT_TRUE(lists(*phantom, c)) << "y " << y;
            seenInside = true;
        }
        if (y > 5.0f || y < -1.0f) {
            EXPECT_FALSE(lists(*phantom, c)) << "y " << y;
        }
    }
    EXPECT_TRUE(seenInside);
    EXPECT_EQ(1, listener.added[c]);
    EXPECT_EQ(1, listener.removed[c]);
    EXPECT_EQ(0, phantom->getOverlappingCollidables().getSize());
    phantom->removeReference();
}

TEST(AabbPhantom, ABodyAlreadyInsideIsListedWhenThePhantomIsAddedAndDroppedWhenTheBodyIsRemoved)
{
    CountingListener listener;  // outlives the world, which tells it what it drops when destroyed
    WorldPtr world = makeTestWorld();
    hkpRigidBody* box = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    box->addReference();
    auto* phantom = new hkpAabbPhantom(hkAabb{hkVector4(-1, -1, -1), hkVector4(1, 1, 1)});
    phantom->addPhantomOverlapListener(&listener);
    world->addPhantom(phantom);
    EXPECT_TRUE(lists(*phantom, box->getCollidable()));
    world->removeEntity(box);
    EXPECT_FALSE(lists(*phantom, box->getCollidable()));
    EXPECT_EQ(1, listener.removed[box->getCollidable()]);
    box->removeReference();
    phantom->removeReference();
}

TEST(AabbPhantom, MovingTheBoxUpdatesTheListAtOnce)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* box = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(10, 0, 0));
    auto* phantom = new hkpAabbPhantom(hkAabb{hkVector4(-1, -1, -1), hkVector4(1, 1, 1)});
    world->addPhantom(phantom);
    EXPECT_FALSE(lists(*phantom, box->getCollidable()));
    phantom->setAabb(hkAabb{hkVector4(9, -1, -1), hkVector4(11, 1, 1)});
    EXPECT_TRUE(lists(*phantom, box->getCollidable()));
    phantom->setAabb(hkAabb{hkVector4(-1, -1, -1), hkVector4(1, 1, 1)});
    EXPECT_FALSE(lists(*phantom, box->getCollidable()));
    phantom->setAabb(hkAabb{hkVector4(1, 1, 1), hkVector4(-1, -1, -1)});  // refused
    EXPECT_EQ(-1.0f, phantom->getAabb().m_min(0));
    phantom->removeReference();
}

// The step places again only the boxes that changed: a body at rest whose
// shape grows in place, with no move, still reaches the phantom beside it.
TEST(AabbPhantom, ABodyAtRestWhoseSphereGrowsInPlaceIsListedAfterTheNextStep)
{
    for (const bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "fixed" : "dynamic, asleep");
        WorldPtr world = makeTestWorld();
        auto* sphere = new hkpSphereShape(0.5f);
        hkpRigidBodyCinfo info;
        info.m_shape = sphere;
        info.m_motionType = fixed ? hkpMotion::MOTION_FIXED : hkpMotion::MOTION_DYNAMIC;
        if (!fixed)
            hkpInertiaTensorComputer::setShapeVolumeMassProperties(sphere, 1.0f, info);
        auto* body = new hkpRigidBody(info);
        world->addEntity(body, HK_ENTITY_ACTIVATION_DO_NOT_ACTIVATE);
        auto* phantom = new hkpAabbPhantom(hkAabb{hkVector4(1, -1, -1), hkVector4(2, 1, 1)});
        world->addPhantom(phantom);
        stepWorld(world.get(), 3);
        EXPECT_FALSE(lists(*phantom, body->getCollidable()));
        sphere->setRadius(1.5f);
        stepWorld(world.get(), 1);
        EXPECT_FALSE(body->isActive());
        EXPECT_TRUE(lists(*phantom, body->getCollidable()));
        phantom->removeReference();
        world->removeEntity(body);
        body->removeReference();
        sphere->removeReference();
    }
}

// The broad phase's tree holds each box in a wider leaf and tests a box
// against the others only when it leaves its leaf. The list follows the
// boxes themselves: a body that skims past the box, its leaf meeting the
// phantom's, is never listed nor heard; one that creeps into the box inside
// its leaf is listed after the step in which the boxes first meet.
TEST(AabbPhantom, TheListHoldsABodyJustWhileTheBoxesMeetAndTheListenerHearsEachChangeOnce)
{
    CountingListener listener;  // outlives the world, which tells it what it drops when destroyed
    WorldPtr world = makeTestWorld();
    auto* phantom = new hkpAabbPhantom(hkAabb{hkVector4(-1, -1, -1), hkVector4(1, 1, 1)});
    phantom->addPhantomOverlapListener(&listener);
    world->addPhantom(phantom);
    // Both boxes are widened by the contact threshold (0.02): the sphere's
    // reaches the phantom's at y = 1.29.
    hkpRigidBody* ball = addBody(world.get(), new hkpSphereShape(0.25f), hkpMotion::MOTION_KEYFRAMED, hkVector4(-3, 1.32f, 0));
    const hkpCollidable* c = ball->getCollidable();
    struct Place {
        hkReal x, y;
        bool listed;
    };
    std::vector<Place> path;
    for (int i = -20; i <= 20; ++i)
        path.push_back({0.1f * hkReal(i), 1.32f, false});  // skims past, 0.03 above
    for (const hkReal y : {1.32f, 1.31f, 1.30f, 1.28f, 1.27f, 1.30f})
        path.push_back({0.0f, y, y < 1.29f});  // creeps in and out, 0.01 or 0.02 a step
    path.push_back({0.0f, 0.0f, true});
    path.push_back({5.0f, 0.0f, false});
    for (const Place& p : path) {
        ball->setPosition(hkVector4(p.x, p.y, 0));
        stepWorld(world.get(), 1);
        EXPECT_EQ(p.listed, lists(*phantom, c)) << "x " << p.x << " y " << p.y;
    }
    EXPECT_EQ(2, listener.added[c]);
    EXPECT_EQ(2, listener.removed[c]);
    phantom->removeReference();
}

// A body given a new shape in the world stays in it: the phantom holding it
// hears nothing, the body keeps its place and its sleep, and once woken it
// rests as the new shape.
TEST(AabbPhantom, ABodyGivenANewShapeStaysListedUnheardAndRestsAsTheNewShape)
{
    CountingListener listener;  // outlives the world, which tells it what it drops when destroyed
    WorldPtr world = makeTestWorld();
    addGroundPlane(world.get());
    auto* phantom = new hkpAabbPhantom(hkAabb{hkVector4(-2, 0, -2), hkVector4(2, 2, 2)});
    phantom->addPhantomOverlapListener(&listener);
    world->addPhantom(phantom);
    hkpRigidBody* ball = addBody(world.get(), new hkpSphereShape(0.25f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 0.25f, 0));
    const hkpCollidable* c = ball->getCollidable();
    stepWorld(world.get(), 240);
    ASSERT_FALSE(ball->isActive());
    const hkVector4 before = ball->getPosition();

    auto* bigger = new hkpSphereShape(0.5f);
    ball->setShape(bigger);
    bigger->removeReference();
    EXPECT_EQ(world.get(), ball->getWorld());
    EXPECT_FALSE(ball->isActive());
    EXPECT_EQ(before(1), ball->getPosition()(1));
    stepWorld(world.get(), 1);
    EXPECT_TRUE(lists(*phantom, c));
    EXPECT_EQ(1, listener.added[c]);
    EXPECT_EQ(0, listener.removed[c]);

    ball->activate();
    stepWorld(world.get(), 120);
    EXPECT_NEAR(0.5f, ball->getPosition()(1), 0.05f);
    EXPECT_EQ(0, listener.removed[c]);
    phantom->removeReference();
}

TEST(AabbPhantom, ARayOverTheOverlapsIgnoresBodiesOutsideTheBox)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* inside = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    hkpRigidBody* outside = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(5, 0, 0));
    auto* phantom = new hkpAabbPhantom(hkAabb{hkVector4(-2, -2, -2), hkVector4(2, 2, 2)});
    world->addPhantom(phantom);

    hkpWorldRayCastInput input;
    input.m_from.set(10, 0, 0);
    input.m_to.set(-10, 0, 0);
    hkpClosestRayHitCollector viaWorld;
    world->castRay(input, viaWorld);
    ASSERT_TRUE(viaWorld.hasHit());
    EXPECT_EQ(outside->getCollidable(), viaWorld.getHit().m_rootCollidable);
    hkpAllRayHitCollector viaPhantom;
    phantom->castRay(input, viaPhantom);
    ASSERT_EQ(1, viaPhantom.getHits().getSize());
    EXPECT_EQ(inside->getCollidable(), viaPhantom.getHits()[0].m_rootCollidable);
    EXPECT_NEAR(0.475f, viaPhantom.getHits()[0].m_hitFraction, 1e-4f);

    // a sweep over the overlaps sees the inside body only as well
    hkpRigidBody* sphere = addBody(world.get(), new hkpSphereShape(0.25f), hkpMotion::MOTION_KEYFRAMED, hkVector4(8, 0, 0));
    hkpLinearCastInput cast;
    cast.m_to.set(-8, 0, 0);
    hkpAllCdPointCollector hits;
    phantom->linearCast(sphere->getCollidable(), cast, hits, nullptr);
    ASSERT_EQ(1, hits.getNumHits());
    EXPECT_EQ(inside->getCollidable(), hits.getHits()[0].m_rootCollidableB);
    phantom->removeReference();
}

TEST(AabbPhantom, AVetoedBodyIsNeverListedAndARefilterTellsTheListenerOnce)
{
    CountingListener listener;  // outlives the world, which tells it what it drops when destroyed
    WorldPtr world = makeTestWorld();
    installVetoThirteen(world.get());
    hkpRigidBody* vetoed = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    hkpRigidBody* other = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(1, 0, 0));
    vetoed->setCollisionFilterInfo(13);
    world->updateCollisionFilterOnEntity(vetoed, HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK, HK_UPDATE_COLLECTION_FILTER_IGNORE_SHAPE_COLLECTIONS);
    auto* phantom = new hkpAabbPhantom(hkAabb{hkVector4(-2, -2, -2), hkVector4(2, 2, 2)});
    phantom->addPhantomOverlapListener(&listener);
    world->addPhantom(phantom);
    EXPECT_FALSE(lists(*phantom, vetoed->getCollidable()));
    EXPECT_TRUE(lists(*phantom, other->getCollidable()));

    // the phantom itself becomes vetoed: it loses the other body, heard once, and nothing is re-added
    phantom->getCollidableRw()->setCollisionFilterInfo(13);
    world->updateCollisionFilterOnPhantom(phantom, HK_UPDATE_COLLECTION_FILTER_IGNORE_SHAPE_COLLECTIONS);
    EXPECT_EQ(0, phantom->getOverlappingCollidables().getSize());
    EXPECT_EQ(1, listener.added[other->getCollidable()]);
    EXPECT_EQ(1, listener.removed[other->getCollidable()]);
    phantom->getCollidableRw()->setCollisionFilterInfo(0);
    world->updateCollisionFilterOnPhantom(phantom, HK_UPDATE_COLLECTION_FILTER_IGNORE_SHAPE_COLLECTIONS);
    EXPECT_TRUE(lists(*phantom, other->getCollidable()));
    EXPECT_EQ(2, listener.added[other->getCollidable()]);
    EXPECT_EQ(0, listener.added[vetoed->getCollidable()]);
    phantom->removeReference();
}

TEST(ShapePhantom, MovedIntoAWallItReportsClosestPointsAndPenetrations)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* wall = addBody(world.get(), new hkpBoxShape(hkVector4(1, 5, 5), 0.0f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    auto* sphere = new hkpSphereShape(0.5f);
    auto* phantom = new hkpSimpleShapePhantom(sphere, hkTransform::getIdentity());
    sphere->removeReference();
    EXPECT_EQ(HK_PHANTOM_SIMPLE_SHAPE, phantom->getType());
    world->addPhantom(phantom);

    const struct {
        hkReal x;
        bool near;
        bool penetrating;
        hkReal distance;
        bool listed;  // the boxes overlap
    } cases[] = {{5.0f, false, false, 0, false}, {1.55f, true, false, 0.05f, false}, {1.2f, true, true, -0.3f, true}};
    for (const auto& c : cases) {
        phantom->setPosition(hkVector4(c.x, 0, 0));
        hkpAllCdPointCollector points;
        phantom->getClosestPoints(points);
        ASSERT_EQ(c.near ? 1 : 0, points.getNumHits()) << c.x;
        if (c.near) {
            EXPECT_NEAR(c.distance, points.getHits()[0].m_contact.getDistance(), 1e-3f) << c.x;
            EXPECT_NEAR(1.0f, points.getHits()[0].m_contact.getNormal()(0), 1e-3f) << c.x;
            EXPECT_EQ(wall->getCollidable(), points.getHits()[0].m_rootCollidableB);
            EXPECT_EQ(phantom->getCollidable(), points.getHits()[0].m_rootCollidableA);
        }
        hkpAllCdBodyPairCollector pairs;
        phantom->getPenetrations(pairs);
        EXPECT_EQ(c.penetrating ? 1 : 0, pairs.getNumHits()) << c.x;
        EXPECT_EQ(c.listed, lists(*phantom, wall->getCollidable())) << c.x;
    }
    phantom->removeReference();
}

TEST(ShapePhantom, APhantomTakesNoPartInContactsButBodiesStillHitEachOther)
{
    WorldPtr world = makeTestWorld();
    addGroundPlane(world.get());
    auto* box = new hkpBoxShape(hkVector4(2, 2, 2), 0.0f);
    auto* phantom = new hkpSimpleShapePhantom(box, hkTransform::getIdentity());
    box->removeReference();
    world->addPhantom(phantom);
    phantom->setPosition(hkVector4(0, 1, 0));
    hkpRigidBody* ball = addBody(world.get(), new hkpSphereShape(0.25f), hkpMotion::MOTION_DYNAMIC, hkVector4(0, 2, 0));
    stepWorld(world.get(), 120);
    EXPECT_NEAR(0.25f, ball->getPosition()(1), 0.05f);  // fell through the phantom, rests on the ground
    EXPECT_TRUE(lists(*phantom, ball->getCollidable()));
    EXPECT_TRUE(world->removePhantom(phantom));
    EXPECT_FALSE(world->removePhantom(phantom));
    EXPECT_EQ(0, phantom->getOverlappingCollidables().getSize());
    phantom->removeReference();
}

} // namespace

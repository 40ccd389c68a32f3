// Linear casts (cast hits with their fractions, start points at the start
// pose), penetration queries with the all-pairs and first-pair collectors,
// and the filter's veto over sweeps.
#include "QueryTestSupport.h"

#include <gtest/gtest.h>

namespace {

// m_to is the world position where the shape ends up, not an offset from its start. A hit's
// fraction runs from 0 at the start pose to 1 at m_to, so the tests recover the stopping place as
// start + fraction * (to - start). Other fields of the input keep their defaults.
hkpLinearCastInput castTo(const hkVector4& to)
{
    hkpLinearCastInput input;
    input.m_to = to;
    return input;
}

TEST(LinearCast, ASphereSweptDownOntoABoxStopsOnItsTop)
{
    WorldPtr world = makeTestWorld();
    // The cube spans -1 to 1 around its own centre, so standing at y 1 puts its bottom at 0 and
    // its top at 2.
    hkpRigidBody* box = addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(0, 1, 0));  // top at 2.0
    hkpRigidBody* sphere = addBody(world.get(), new hkpSphereShape(0.25f), hkpMotion::MOTION_KEYFRAMED, hkVector4(0.3f, 5, 0));

    hkpClosestCdPointCollector closest;
    world->linearCast(sphere->getCollidable(), castTo(hkVector4(0.3f, 0, 0)), closest);
    ASSERT_TRUE(closest.hasHit());
    // For a cast hit the contact's distance field holds the fraction of the sweep, not a length.
    // The sphere's centre stops at 2.0 + 0.25 = 2.25, which is 2.75 of the 5 units, so the
    // fraction is 0.55.
    const hkReal fraction = closest.getHit().m_contact.getDistance();
    EXPECT_NEAR(2.25f, 5.0f - 5.0f * fraction, 1e-3f);
    // The normal points from the body that was hit towards the swept one, here straight up, and
    // the contact position lies on the box's surface rather than at the sphere's centre.
    EXPECT_NEAR(1.0f, closest.getHit().m_contact.getNormal()(1), 1e-3f);
    EXPECT_NEAR(2.0f, closest.getHit().m_contact.getPosition()(1), 1e-2f);
    // The swept collidable is reported as A and the body it meets as B. Code that reads a hit's
    // shape keys or normal depends on this order.
    EXPECT_EQ(box->getCollidable(), closest.getHit().m_rootCollidableB);
    EXPECT_EQ(sphere->getCollidable(), closest.getHit().m_rootCollidableA);
    // the cast leaves the body where it was
    EXPECT_NEAR(5.0f, sphere->getPosition()(1), 1e-6f);
}

TEST(LinearCast, ASweepOntoAMeshNamesTheTriangleWhereverTheMeshStands)
{
    WorldPtr world = makeTestWorld();
    addBody(world.get(), makeGridMesh(), hkpMotion::MOTION_FIXED, hkVector4(0, 1, 0));
    hkpRigidBody* sphere = addBody(world.get(), new hkpSphereShape(0.25f), hkpMotion::MOTION_KEYFRAMED, hkVector4(-1.3f, 5, 1.2f));

    hkpClosestCdPointCollector closest;
    // The end point lies far below the mesh, so the sweep is 10 long and only the hit can stop it.
    // The centre stops at 1 + 0.05 + 0.25 = 1.30, a fraction of 0.37.
    world->linearCast(sphere->getCollidable(), castTo(hkVector4(-1.3f, -5, 1.2f)), closest);
    ASSERT_TRUE(closest.hasHit());
    // the mesh's convex radius of 0.05 keeps the sphere that much above its triangles
    EXPECT_NEAR(1.30f, 5.0f - 10.0f * closest.getHit().m_contact.getDistance(), 1e-3f);
    // The key belongs to the grid that makeGridMesh builds, so a change to that grid's cells or to
    // the order of its triangles would change the expected number.
    EXPECT_EQ(126u, closest.getHit().m_shapeKeyB);
    EXPECT_NEAR(1.0f, closest.getHit().m_contact.getNormal()(1), 1e-3f);
    // The contact lies on the surface widened by the convex radius, at 1 + 0.05, not on the bare
    // triangle at y 1.
    EXPECT_NEAR(1.05f, closest.getHit().m_contact.getPosition()(1), 1e-2f);
}

TEST(LinearCast, ACompoundOfTwoBoxesHitsWithItsNearerChild)
{
    WorldPtr world = makeTestWorld();
    addBody(world.get(), new hkpBoxShape(hkVector4(1, 5, 5), 0.0f), hkpMotion::MOTION_FIXED, hkVector4(11, 0, 0));  // face at x = 10
    hkpRigidBody* pair = addBody(world.get(), makeTwoBoxCompound(), hkpMotion::MOTION_KEYFRAMED, hkVector4(0, 0, 0));

    hkpAllCdPointCollector all;
    // The all-pairs collector is used because the closest one would keep just the nearer child and
    // hide the second hit.
    world->linearCast(pair->getCollidable(), castTo(hkVector4(20, 0, 0)), all);
    ASSERT_TRUE(all.hasHit());
    // Sorting puts the smallest fraction first. The checks below read hits by index, so they
    // depend on it.
    all.sortHits();
    // Child 1 has 10 - 2.5 = 7.5 to travel out of 20, a fraction of 0.375. The swept compound is
    // A, so its child is named by m_shapeKeyA.
    EXPECT_NEAR(7.5f / 20.0f, all.getHits()[0].m_contact.getDistance(), 1e-3f);  // child 1's face at 2.5 meets x = 10
    EXPECT_EQ(1u, all.getHits()[0].m_shapeKeyA);
    EXPECT_NEAR(-1.0f, all.getHits()[0].m_contact.getNormal()(0), 1e-3f);
    // every child's hit is kept, the far one later
    ASSERT_EQ(2, all.getNumHits());
    EXPECT_EQ(0u, all.getHits()[1].m_shapeKeyA);
    // Child 0's leading face starts at x -1.5, so it travels 11.5 of the 20 before it meets the
    // same wall, a fraction of 0.575.
    EXPECT_NEAR(11.5f / 20.0f, all.getHits()[1].m_contact.getDistance(), 1e-3f);
}

TEST(LinearCast, ASweepStartingInsideAWallReportsAStartPoint)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* wall = addBody(world.get(), new hkpBoxShape(hkVector4(0.5f, 5, 5), 0.0f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    // The wall's face is at x 0.5 and the sphere's near side at 0.8 - 0.5 = 0.3, so they overlap
    // by 0.2 before the sweep begins.
    hkpRigidBody* sphere = addBody(world.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_KEYFRAMED, hkVector4(0.8f, 0, 0));

    hkpAllCdPointCollector cast;
    hkpAllCdPointCollector start;
    world->linearCast(sphere->getCollidable(), castTo(hkVector4(5, 0, 0)), cast, &start);
    ASSERT_TRUE(start.hasHit());
    EXPECT_LE(start.getHits()[0].m_contact.getDistance(), 0.0f);
    // A start point's distance is a real separation, unlike the fraction of a cast hit. It is
    // negative for an overlap, here -0.2.
    EXPECT_NEAR(-0.2f, start.getHits()[0].m_contact.getDistance(), 1e-2f);
    EXPECT_NEAR(1.0f, start.getHits()[0].m_contact.getNormal()(0), 1e-3f);  // from the wall towards the sphere
    EXPECT_EQ(wall->getCollidable(), start.getHits()[0].m_rootCollidableB);
    EXPECT_FALSE(cast.hasHit());  // moving out of the wall meets nothing

    // without a start collector nothing is reported
    hkpAllCdPointCollector castOnly;
    world->linearCast(sphere->getCollidable(), castTo(hkVector4(5, 0, 0)), castOnly);
    EXPECT_FALSE(castOnly.hasHit());
}

TEST(LinearCast, AVetoedBodyIsSweptThrough)
{
    WorldPtr world = makeTestWorld();
    installVetoThirteen(world.get());
    hkpRigidBody* nearWall = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(3, 0, 0));
    hkpRigidBody* farWall = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(6, 0, 0));
    // The filter info is set after the body has joined the world, and the cast below must still
    // honour it.
    nearWall->setCollisionFilterInfo(13);
    hkpRigidBody* sphere = addBody(world.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_KEYFRAMED, hkVector4(0, 0, 0));

    hkpClosestCdPointCollector closest;
    // Without the veto the sphere would stop at the near wall with its centre at x 2. With it, the
    // sweep goes on to the far wall, whose face is at x 5.5.
    world->linearCast(sphere->getCollidable(), castTo(hkVector4(10, 0, 0)), closest);
    ASSERT_TRUE(closest.hasHit());
    EXPECT_EQ(farWall->getCollidable(), closest.getHit().m_rootCollidableB);
}

TEST(LinearCast, TheRegionCacheCasterFindsWhatTheWorldFinds)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* box = addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(0, 1, 0));
    hkpRigidBody* sphere = addBody(world.get(), new hkpSphereShape(0.25f), hkpMotion::MOTION_KEYFRAMED, hkVector4(0, 5, 0));
    hkpBroadPhase* broadPhase = world->getBroadPhase();
    // The broad phase says how many bytes its cache needs, and the cache is built in this plain
    // buffer. The buffer must outlive the caster's use of it. Both bodies are added first, so the
    // cache is filled from a broad phase that already holds them.
    std::vector<unsigned char> memory(static_cast<size_t>(broadPhase->getAabbCacheSize()));
    auto* cache = reinterpret_cast<hkpBroadPhaseAabbCache*>(memory.data());
    // The region has to cover the whole sweep, since the cache can only offer bodies found inside
    // it. The sphere moves from y 5 to y 0, well within -10 to 10.
    broadPhase->calcAabbCache(hkAabb{hkVector4(-10, -10, -10), hkVector4(10, 10, 10)}, cache);

    hkpClosestCdPointCollector viaWorld;
    world->linearCast(sphere->getCollidable(), castTo(hkVector4(0, 0, 0)), viaWorld);
    hkpClosestCdPointCollector viaCache;
    hkpWorldLinearCaster().linearCast(*broadPhase, sphere->getCollidable(), castTo(hkVector4(0, 0, 0)), world->getCollisionFilter(),
                                      cache, viaCache, nullptr);
    ASSERT_TRUE(viaCache.hasHit());
    EXPECT_EQ(box->getCollidable(), viaCache.getHit().m_rootCollidableB);
    // The distances are compared exactly: the cache may narrow down the candidates, but the cast
    // against the box has to give the same number.
    EXPECT_EQ(viaWorld.getHit().m_contact.getDistance(), viaCache.getHit().m_contact.getDistance());
}

// A collidable of another world is refused by every query. One of no world
// is refused by the pair queries, but a sweep takes it: a shape swept as a
// question, which no world holds, so that sweeping it changes no world.
TEST(LinearCast, QueriesRefuseACollidableOfAnotherWorldAndOnlySweepsTakeOneOfNoWorld)
{
    WorldPtr world = makeTestWorld();
    WorldPtr other = makeTestWorld();
    addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    // Both spheres sit at y 0.5, inside the cube that spans -1 to 1. An empty result therefore
    // comes from the refusal, not from a lack of overlap.
    hkpRigidBody* stranger = addBody(other.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_KEYFRAMED, hkVector4(0, 0.5f, 0));
    hkpRigidBodyCinfo info;
    info.m_shape = new hkpSphereShape(0.5f);
    info.m_position.set(0, 0.5f, 0);
    auto* loose = new hkpRigidBody(info);  // in no world
    // The body keeps its own reference to the shape, so the one from new is dropped here, as
    // addBody does.
    info.m_shape->removeReference();

    for (const hkpCollidable* c : {stranger->getCollidable(), static_cast<const hkpCollidable*>(loose->getCollidable())}) {
        const bool ofNoWorld = c == loose->getCollidable();
        SCOPED_TRACE(ofNoWorld ? "of no world" : "of another world");
        hkpAllCdPointCollector cast;
        hkpAllCdPointCollector start;
        world->linearCast(c, castTo(hkVector4(0, -5, 0)), cast, &start);
        // A hit in either collector counts, because a sphere that starts in overlap may be
        // reported as a start point rather than as a cast hit.
        EXPECT_EQ(cast.hasHit() || start.hasHit(), ofNoWorld) << "the sphere starts in the cube";
        hkpAllCdBodyPairCollector pairs;
        world->getPenetrations(c, *world->getCollisionInput(), pairs);
        EXPECT_EQ(0, pairs.getNumHits());
        hkpAllCdPointCollector points;
        world->getClosestPoints(c, *world->getCollisionInput(), points);
        EXPECT_FALSE(points.hasHit());
    }
    // Swept from above, the loose sphere stops on the cube's top (y 1) and stays where it was.
    loose->setPosition(hkVector4(0, 5, 0));
    hkpClosestCdPointCollector closest;
    world->linearCast(loose->getCollidable(), castTo(hkVector4(0, 0, 0)), closest);
    ASSERT_TRUE(closest.hasHit());
    // The centre stops one radius above the top, at 1 + 0.5 = 1.5, after 3.5 of the 5 units: a
    // fraction of 0.7.
    EXPECT_NEAR(1.5f, 5.0f - 5.0f * closest.getHit().m_contact.getDistance(), 1e-3f);
    EXPECT_EQ(loose->getCollidable(), closest.getHit().m_rootCollidableA);
    EXPECT_NEAR(5.0f, loose->getPosition()(1), 1e-6f);
    EXPECT_EQ(loose->getWorld(), nullptr);
    // No world took a reference to this body, so the test must release it itself.
    loose->removeReference();
}

// ---- penetrations ------------------------------------------------------------------------------

TEST(Penetrations, ThreeOverlappingBoxesGiveTwoPairsForTheMiddleOne)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* boxes[3];
    // The centres are at x 0, 1.5 and 3 and each cube is 2 wide. Neighbours overlap by 0.5, while
    // the outer two are 1 apart, which gives the counts 1, 2 and 1 below.
    for (int i = 0; i < 3; ++i)
        boxes[i] = addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(1.5f * hkReal(i), 0, 0));
    addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(10, 0, 0));  // apart from the others

    const struct {
        int box;
        int pairs;
    } cases[] = {{0, 1}, {1, 2}, {2, 1}};
    for (const auto& c : cases) {
        hkpAllCdBodyPairCollector all;
        world->getPenetrations(boxes[c.box]->getCollidable(), *world->getCollisionInput(), all);
        ASSERT_EQ(c.pairs, all.getNumHits()) << "box " << c.box;
        for (const hkpRootCdBodyPair& pair : all.getHits()) {
            // The queried body is A in each pair and is never paired with itself.
            EXPECT_EQ(boxes[c.box]->getCollidable(), pair.m_rootCollidableA);
            EXPECT_NE(boxes[c.box]->getCollidable(), pair.m_rootCollidableB);
        }
    }
    hkpFirstCdBodyPairCollector first;
    world->getPenetrations(boxes[1]->getCollidable(), *world->getCollisionInput(), first);
    EXPECT_TRUE(first.hasHit());
    // The early-out flag is how this collector tells the query to stop after its first pair.
    EXPECT_TRUE(first.getEarlyOut());
}

TEST(Penetrations, TheFirstPairCollectorStopsTheQueryAtOnePair)
{
    // A collector that counts what it is offered and wants only one pair.
    class CountingFirst : public hkpFirstCdBodyPairCollector {
    public:
        // The call must be passed on to the base class, which records the pair and raises the
        // early-out. Counting alone would let the query run on.
        void addCdBodyPair(const hkpCdBody& a, const hkpCdBody& b) override
        {
            ++offered;
            hkpFirstCdBodyPairCollector::addCdBodyPair(a, b);
        }
        int offered = 0;
    };
    WorldPtr world = makeTestWorld();
    hkpRigidBody* middle = addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    // The cubes stand at x -1.5 and 1.5, at y 0 and again at y 1. Each overlaps the middle one, so
    // four pairs could be offered and a count of 1 proves that the query stopped.
    for (int i = 0; i < 4; ++i)
        addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(i % 2 ? 1.5f : -1.5f, i < 2 ? 0.0f : 1.0f, 0));
    CountingFirst first;
    world->getPenetrations(middle->getCollidable(), *world->getCollisionInput(), first);
    EXPECT_EQ(1, first.offered);
    EXPECT_TRUE(first.hasHit());
}

TEST(Penetrations, TouchingOrVetoedBodiesAreNotPenetrations)
{
    WorldPtr world = makeTestWorld();
    installVetoThirteen(world.get());
    hkpRigidBody* a = addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(2.05f, 0, 0));  // a gap of 0.05
    // This cube reaches down to y 0.5 and so overlaps the first by 0.5. Only the filter can keep
    // it out of the result.
    hkpRigidBody* vetoed = addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(0, 1.5f, 0));
    vetoed->setCollisionFilterInfo(13);
    hkpAllCdBodyPairCollector all;
    world->getPenetrations(a->getCollidable(), *world->getCollisionInput(), all);
    EXPECT_EQ(0, all.getNumHits());
}

} // namespace

// World ray casts: every shape kind hit from outside, grazed, cast from
// inside and missed, with the closest and the all-hits collectors; shape keys
// of mesh triangles and list children; region-cache casters against the
// world's own cast, also from two threads at once.
#include "QueryTestSupport.h"
#include "hkMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <thread>

namespace {

// Absolute tolerance for fractions and for normal components. On the table's ten-unit rays, 1e-4
// of a fraction is 0.001 units along the ray.
constexpr hkReal kTol = 1e-4f;

// Builds the shape that a table row or the scattered scene names. The result carries its creator's
// reference; the callers here hand it straight to addBody and don't release it themselves. An
// unknown name falls through the comparisons and gives nullptr, so a new kind needs its branch
// here before a row can use it.
hkpShape* makeShape(const std::string& kind)
{
    if (kind == "box")
        return makeCube(1.0f);
    if (kind == "sphere")
        return new hkpSphereShape(1.0f);
    if (kind == "capsule")
        return new hkpCapsuleShape(hkVector4(0, -1, 0), hkVector4(0, 1, 0), 0.5f);
    if (kind == "cylinder")
        return new hkpCylinderShape(hkVector4(0, -1, 0), hkVector4(0, 1, 0), 0.5f, 0.0f);
    // The cylinder above has convex radius 0, this one 0.05. The radius moves the flat end from y
    // = 1 to y = 1.05, so a ray falling from y = 5 to -5 hits at 3.95 / 10 = 0.395 instead of 0.4.
    if (kind == "rounded cylinder")
        return new hkpCylinderShape(hkVector4(0, -1, 0), hkVector4(0, 1, 0), 0.5f, 0.05f);
    if (kind == "floor")
        return new hkpPlaneShape(hkVector4(0, 1, 0, 0), hkVector4(0, 0, 0), hkVector4(100, 1, 100));
    if (kind == "ramp") {
        // a floor tilted 45 degrees about z: the surface y = x
        const hkReal s = std::sqrt(0.5f);
        // The normal (-s, s, 0) with offset 0 describes -x + y = 0. A ray falling at x = 2 from y
        // = 5 to -5 meets it at y = 2, which is a fraction of 3 / 10 = 0.3.
        return new hkpPlaneShape(hkVector4(-s, s, 0, 0), hkVector4(0, 0, 0), hkVector4(100, 100, 100));
    }
    if (kind == "mesh")
        return makeGridMesh();
    if (kind == "mopp mesh") {
        hkpSimpleMeshShape* mesh = makeGridMesh();
        hkpMoppCode* code = hkpMoppUtility::buildCode(mesh, hkpMoppCompilerInput());
        auto* tree = new hkpMoppBvTreeShape(mesh, code);
        // The tree goes on being used after these two releases, so it has to hold references of
        // its own to the mesh and the code.
        mesh->removeReference();
        code->removeReference();
        return tree;
    }
    if (kind == "compound")
        return makeTwoBoxCompound();
    return nullptr;
}

// One ray against one shape that stands at the origin. When hits is false, the test checks just
// that both collectors stay empty, so fraction, normal and key0 are not read and hold fillers.
struct RayCase {
    const char* name;
    const char* shape;
    hkVector4 from;
    hkVector4 to;
    bool hits;
    // Share of the way from `from` to `to`. A ray from x = -5 to 5 meets the unit box's face at x
    // = -1 after 4 of its 10 units, hence 0.4.
    hkReal fraction;
    hkVector4 normal;
    hkpShapeKey key0;  // first key of the path (HK_INVALID_SHAPE_KEY for a leaf root)
};

// A vertical ray at x = 0.999 meets the unit sphere at y = sqrt(1 - 0.998001), about 0.0447, so
// the fraction is about 0.4955. With radius 1 and the centre at the origin, the hit point is also
// the expected normal.
const hkReal kGrazeX = 0.999f;
const hkReal kGrazeY = std::sqrt(1.0f - kGrazeX * kGrazeX);

// Rays that start inside a solid are expected to miss it, and so is a ray that meets the floor
// from below. The mesh is hit from both sides, with the normal turned towards the ray's start. Its
// keys follow from the grid: at (-1.3, 1.2) the quad is i = 3, j = 6, so q = 63; dx = 0.7 and dz =
// 0.2 put the point below the diagonal, giving key 126. At (-1.7, 1.6), dx = 0.3 and dz = 0.6 give
// 127.
const RayCase kRayCases[] = {
    {"box from outside", "box", {-5, 0.2f, 0}, {5, 0.2f, 0}, true, 0.4f, {-1, 0, 0}, HK_INVALID_SHAPE_KEY},
    {"box grazing under its top edge", "box", {-5, 0.999f, 0}, {5, 0.999f, 0}, true, 0.4f, {-1, 0, 0}, HK_INVALID_SHAPE_KEY},
    {"box passed just over", "box", {-5, 1.001f, 0}, {5, 1.001f, 0}, false, 0, {}, 0},
    {"box from inside", "box", {0, 0, 0}, {5, 0, 0}, false, 0, {}, 0},
    {"box ending short", "box", {-5, 0, 0}, {-1.5f, 0, 0}, false, 0, {}, 0},
    {"sphere from above", "sphere", {0, 5, 0}, {0, -5, 0}, true, 0.4f, {0, 1, 0}, HK_INVALID_SHAPE_KEY},
    {"sphere grazing", "sphere", {kGrazeX, 5, 0}, {kGrazeX, -5, 0}, true, (5 - kGrazeY) / 10, {kGrazeX, kGrazeY, 0}, HK_INVALID_SHAPE_KEY},
    {"sphere missed", "sphere", {1.001f, 5, 0}, {1.001f, -5, 0}, false, 0, {}, 0},
    {"sphere from inside", "sphere", {0, 0.5f, 0}, {0, 5, 0}, false, 0, {}, 0},
    {"capsule side", "capsule", {-5, 0.3f, 0}, {5, 0.3f, 0}, true, 0.45f, {-1, 0, 0}, HK_INVALID_SHAPE_KEY},
    {"capsule end cap", "capsule", {0, 5, 0}, {0, -5, 0}, true, 0.35f, {0, 1, 0}, HK_INVALID_SHAPE_KEY},
    {"capsule grazing its side", "capsule", {-0.499f, 5, 0}, {-0.499f, -5, 0}, true,
     (4 - std::sqrt(0.25f - 0.499f * 0.499f)) / 10, {-0.998f, std::sqrt(1 - 0.998f * 0.998f), 0}, HK_INVALID_SHAPE_KEY},
    {"capsule missed", "capsule", {0.6f, 0, -5}, {0.6f, 0, 5}, false, 0, {}, 0},
    {"capsule from inside", "capsule", {0, 1.2f, 0}, {0, 5, 0}, false, 0, {}, 0},
    {"cylinder side", "cylinder", {-5, 0.5f, 0}, {5, 0.5f, 0}, true, 0.45f, {-1, 0, 0}, HK_INVALID_SHAPE_KEY},
    {"cylinder flat end", "cylinder", {0.3f, 5, 0}, {0.3f, -5, 0}, true, 0.4f, {0, 1, 0}, HK_INVALID_SHAPE_KEY},
    {"cylinder grazing along its side", "cylinder", {0.499f, 5, 0}, {0.499f, -5, 0}, true, 0.4f, {0, 1, 0}, HK_INVALID_SHAPE_KEY},
    {"cylinder missed", "cylinder", {0.501f, 5, 0}, {0.501f, -5, 0}, false, 0, {}, 0},
    {"cylinder from inside", "cylinder", {0, 0, 0}, {0, 0, 5}, false, 0, {}, 0},
    {"cylinder with its convex radius", "rounded cylinder", {0, 5, 0}, {0, -5, 0}, true, 0.395f, {0, 1, 0}, HK_INVALID_SHAPE_KEY},
    {"floor from above", "floor", {1, 5, 2}, {1, -5, 2}, true, 0.5f, {0, 1, 0}, HK_INVALID_SHAPE_KEY},
    {"floor grazing at a slant", "floor", {-50, 0.01f, 0}, {50, -0.01f, 0}, true, 0.5f, {0, 1, 0}, HK_INVALID_SHAPE_KEY},
    {"floor from below", "floor", {1, -5, 2}, {1, 5, 2}, false, 0, {}, 0},
    {"floor missed beside its box", "floor", {150, 5, 0}, {150, -5, 0}, false, 0, {}, 0},
    {"ramp from above", "ramp", {2, 5, 0}, {2, -5, 0}, true, 0.3f, {-std::sqrt(0.5f), std::sqrt(0.5f), 0}, HK_INVALID_SHAPE_KEY},
    {"mesh triangle below its diagonal", "mesh", {-1.3f, 5, 1.2f}, {-1.3f, -5, 1.2f}, true, 0.5f, {0, 1, 0}, 126},
    {"mesh triangle above its diagonal", "mesh", {-1.7f, 5, 1.6f}, {-1.7f, -5, 1.6f}, true, 0.5f, {0, 1, 0}, 127},
    {"mesh from below", "mesh", {4.5f, -5, -4.8f}, {4.5f, 5, -4.8f}, true, 0.5f, {0, -1, 0}, 18},
    {"mesh missed beside it", "mesh", {5.5f, 5, 0}, {5.5f, -5, 0}, false, 0, {}, 0},
    {"mesh in a tree", "mopp mesh", {-1.3f, 5, 1.2f}, {-1.3f, -5, 1.2f}, true, 0.5f, {0, 1, 0}, 126},
    {"compound nearer child", "compound", {5, 0, 0}, {-5, 0, 0}, true, 0.25f, {1, 0, 0}, 1},
    {"compound far child", "compound", {-5, 0, 0}, {0, 0, 0}, true, 0.5f, {-1, 0, 0}, 0},
    {"compound between its children", "compound", {0, 5, 0}, {0, -5, 0}, false, 0, {}, 0},
};

// Compares x, y and z and leaves the fourth component out, since it has no part in a direction.
void expectNear(const hkVector4& expected, const hkVector4& actual, const char* name)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected(i), actual(i), kTol) << name << " axis " << i;
}

// Sets just the two end points; the other members of the input keep what its constructor gives
// them.
hkpWorldRayCastInput ray(const hkVector4& from, const hkVector4& to)
{
    hkpWorldRayCastInput input;
    input.m_from = from;
    input.m_to = to;
    return input;
}

TEST(WorldRayCast, EveryShapeKindAnswersTheTableWithBothCollectors)
{
    for (const RayCase& c : kRayCases) {
        // A fresh world for each row keeps the row's body the only one there, so a hit can't come
        // from an earlier shape.
        WorldPtr world = makeTestWorld();
        hkpRigidBody* body = addBody(world.get(), makeShape(c.shape), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
        const hkpWorldRayCastInput input = ray(c.from, c.to);

        hkpClosestRayHitCollector closest;
        world->castRay(input, closest);
        // ASSERT ends the whole test, not just this row. It has to come before getHit and the [0]
        // accesses below, which need a hit to read.
        ASSERT_EQ(c.hits, closest.hasHit()) << c.name;
        hkpAllRayHitCollector all;
        world->castRay(input, all);
        // The collector has to be sorted before its element 0 can stand for the nearest hit.
        all.sortHits();
        ASSERT_EQ(c.hits, all.getHits().getSize() > 0) << c.name;
        if (!c.hits)
            continue;
        const hkpWorldRayCastOutput& hit = closest.getHit();
        EXPECT_NEAR(c.fraction, hit.m_hitFraction, kTol) << c.name;
        expectNear(c.normal, hit.m_normal, c.name);
        EXPECT_EQ(body->getCollidable(), hit.m_rootCollidable) << c.name;
        EXPECT_EQ(c.key0, hit.m_shapeKeys[0]) << c.name;
        // The shapes with children here are one level deep, so a path holds one key and the next
        // slot has to be the invalid key that ends it. For a leaf root the first slot is already
        // that end.
        if (c.key0 != HK_INVALID_SHAPE_KEY) {
            EXPECT_EQ(HK_INVALID_SHAPE_KEY, hit.m_shapeKeys[1]) << c.name;
        }
        EXPECT_NEAR(hit.m_hitFraction, all.getHits()[0].m_hitFraction, kTol) << c.name;
        EXPECT_EQ(hit.m_shapeKeys[0], all.getHits()[0].m_shapeKeys[0]) << c.name;
    }
}

// The placement and the turn both change the answer. The quarter turn brings the half extent of 2
// onto y, so the ray from y = 10 to -10 hits after 8 of 20 units, 0.4. An unturned box would give
// 9.5 / 20 = 0.475, and a box left at the origin would be missed at x = 10.
TEST(WorldRayCast, BodiesAwayFromTheOriginAndTurnedAreHitWhereTheyStand)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBodyCinfo info;
    info.m_shape = new hkpBoxShape(hkVector4(2, 0.5f, 0.5f), 0.0f);
    info.m_motionType = hkpMotion::MOTION_FIXED;
    info.m_position.set(10, 0, 0);
    info.m_rotation.setAxisAngle(hkVector4(0, 0, 1), 0.5f * 3.14159265f);  // long axis now along y
    auto* body = new hkpRigidBody(info);
    info.m_shape->removeReference();
    // Gives up the creator's reference, which leaves the world to keep the body alive; the test
    // uses the body no further.
    world->addEntity(body)->removeReference();

    hkpClosestRayHitCollector closest;
    world->castRay(ray(hkVector4(10, 10, 0), hkVector4(10, -10, 0)), closest);
    ASSERT_TRUE(closest.hasHit());
    EXPECT_NEAR(0.4f, closest.getHit().m_hitFraction, kTol);  // top at y = 2
    expectNear(hkVector4(0, 1, 0), closest.getHit().m_normal, "turned box");
}

// The ray runs 20 units from x = 10 to -10, so the first face at x = 6.5 gives 3.5 / 20 = 0.175.
// The compound is one body but adds a hit for each child, and each convex piece adds its entry
// point and no exit, which makes four hits from three bodies.
TEST(WorldRayCast, AllHitsAreSortedByFractionAcrossBodiesAndChildren)
{
    WorldPtr world = makeTestWorld();
    addBody(world.get(), makeTwoBoxCompound(), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(6, 0, 0));
    addBody(world.get(), new hkpSphereShape(0.5f), hkpMotion::MOTION_DYNAMIC, hkVector4(-6, 0, 0));

    hkpAllRayHitCollector all;
    world->castRay(ray(hkVector4(10, 0, 0), hkVector4(-10, 0, 0)), all);
    all.sortHits();
    const hkReal expected[] = {0.175f, 0.375f, 0.575f, 0.775f};  // x = 6.5, 2.5, -1.5, -5.5
    ASSERT_EQ(4, all.getHits().getSize());
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], all.getHits()[i].m_hitFraction, kTol) << i;
    // Hits 1 and 2 belong to the compound. The ray comes from +x, so child 1 at x = 2 is met
    // before child 0 at x = -2.
    EXPECT_EQ(1u, all.getHits()[1].m_shapeKeys[0]);
    EXPECT_EQ(0u, all.getHits()[2].m_shapeKeys[0]);
}

TEST(WorldRayCast, NonFiniteOrEmptyRaysHitNothing)
{
    WorldPtr world = makeTestWorld();
    addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    const hkReal nan = std::nanf("");
    // In order: a NaN in the start point, an infinite end point and a ray of zero length.
    const hkpWorldRayCastInput inputs[] = {ray(hkVector4(nan, 5, 0), hkVector4(0, -5, 0)),
                                           ray(hkVector4(0, 5, 0), hkVector4(0, INFINITY, 0)),
                                           ray(hkVector4(0, 5, 0), hkVector4(0, 5, 0))};
    for (const hkpWorldRayCastInput& input : inputs) {
        // The collector is made anew for each ray, so a hit from one input can't be taken for a
        // hit of the next.
        hkpClosestRayHitCollector closest;
        world->castRay(input, closest);
        EXPECT_FALSE(closest.hasHit());
    }
}

// Both the world's cast and a separate caster have to ask the filter. The body at x = 2 stands in
// front: unfiltered it would be hit at x = 2.5, fraction 0.25. With its filter info at 13 the ray
// has to go on to the body behind it. The veto sits inside a filter list, so the list has to pass
// the ray question on to it.
TEST(WorldRayCast, AFilterInTheWorldListHidesAVetoedBody)
{
    WorldPtr world = makeTestWorld();
    installVetoThirteen(world.get());
    hkpRigidBody* near = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(2, 0, 0));
    hkpRigidBody* far = addBody(world.get(), makeCube(0.5f), hkpMotion::MOTION_FIXED, hkVector4(-2, 0, 0));
    // Set after the body has joined the world. VetoThirteen reads the info from the collidable
    // whenever it is asked, so the casts below see the new value.
    near->setCollisionFilterInfo(13);

    hkpClosestRayHitCollector closest;
    world->castRay(ray(hkVector4(5, 0, 0), hkVector4(-5, 0, 0)), closest);
    ASSERT_TRUE(closest.hasHit());
    EXPECT_EQ(far->getCollidable(), closest.getHit().m_rootCollidable);

    hkpWorldRayCaster caster;
    hkpBroadPhase* broadPhase = world->getBroadPhase();
    // The cache has no storage of its own: the broad phase says how many bytes it needs, and this
    // buffer has to outlive each cast that uses the cache.
    std::vector<unsigned char> memory(static_cast<size_t>(broadPhase->getAabbCacheSize()));
    auto* cache = reinterpret_cast<hkpBroadPhaseAabbCache*>(memory.data());
    broadPhase->calcAabbCache(hkAabb{hkVector4(-10, -10, -10), hkVector4(10, 10, 10)}, cache);
    hkpClosestRayHitCollector cached;
    // The caster is given a broad phase and not a world, so the world's filter has to be passed
    // explicitly.
    caster.castRay(*broadPhase, ray(hkVector4(5, 0, 0), hkVector4(-5, 0, 0)), world->getCollisionFilter(), cache, cached);
    ASSERT_TRUE(cached.hasHit());
    EXPECT_EQ(far->getCollidable(), cached.getHit().m_rootCollidable);
}

// ---- region caches ----------------------------------------------------------------------------

// A region [-10, 10]^3 with bodies of every kind scattered through it, and more outside.
void buildScatteredScene(hkpWorld* world, unsigned seed)
{
    // The scene depends on the seed alone within one build. The tests compare two casts made in
    // the same run, so no body positions are recorded anywhere.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> inside(-9, 9);
    std::uniform_real_distribution<float> outside(15, 40);
    const char* kinds[] = {"box", "sphere", "capsule", "cylinder", "compound"};
    for (int i = 0; i < 80; ++i) {
        // The first 70 bodies fall inside the region. The last 10 lie beyond it in x and z, from
        // 15 to 40, while their y stays within 9 of zero. As 80 is a multiple of 5, each kind
        // appears 16 times, 14 inside and 2 outside.
        const hkVector4 p = i < 70 ? hkVector4(inside(rng), inside(rng), inside(rng)) : hkVector4(outside(rng), inside(rng), outside(rng));
        addBody(world, makeShape(kinds[i % 5]), hkpMotion::MOTION_FIXED, p);
    }
    addBody(world, makeShape("mesh"), hkpMotion::MOTION_FIXED, hkVector4(0, -9.5f, 0));
}

// Both end points lie within the [-10, 10] region that the tests cache, so these rays never leave
// it.
std::vector<hkpWorldRayCastInput> raysInside(unsigned seed, int n)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-10, 10);
    std::vector<hkpWorldRayCastInput> rays;
    for (int i = 0; i < n; ++i)
        rays.push_back(ray(hkVector4(d(rng), d(rng), d(rng)), hkVector4(d(rng), d(rng), d(rng))));
    return rays;
}

// What one ray found, in a form that can be compared. Equality is exact, with no tolerance, and
// takes in the order of the hits: a cached cast has to give the very same floats as the world's
// cast.
struct RayAnswer {
    std::vector<hkReal> fractions;
    std::vector<const hkpCollidable*> collidables;
    std::vector<hkpShapeKey> keys;
    // Stays at 1, the far end of the ray, when nothing is hit.
    hkReal closest = 1.0f;
    hkVector4 closestNormal;
    bool operator==(const RayAnswer& b) const
    {
        return fractions == b.fractions && collidables == b.collidables && keys == b.keys && closest == b.closest &&
               closestNormal(0) == b.closestNormal(0) && closestNormal(1) == b.closestNormal(1) && closestNormal(2) == b.closestNormal(2);
    }
};

// Runs the cast twice, once for each kind of collector, so the callback has to cast the same ray
// on both calls. Taking a callback lets the world and the cached caster go through the same
// collecting code.
RayAnswer answer(const std::function<void(hkpRayHitCollector&)>& cast)
{
    RayAnswer a;
    hkpAllRayHitCollector all;
    cast(all);
    all.sortHits();
    for (const hkpWorldRayCastOutput& hit : all.getHits()) {
        a.fractions.push_back(hit.m_hitFraction);
        a.collidables.push_back(hit.m_rootCollidable);
        a.keys.push_back(hit.m_shapeKeys[0]);
    }
    hkpClosestRayHitCollector closest;
    cast(closest);
    if (closest.hasHit()) {
        a.closest = closest.getHit().m_hitFraction;
        a.closestNormal = closest.getHit().m_normal;
    }
    return a;
}

TEST(RegionCache, TheCachedCasterAnswersExactlyAsTheWorldFor100Rays)
{
    WorldPtr world = makeTestWorld();
    buildScatteredScene(world.get(), 7);
    // The cache comes from the scratch stack of a thread memory. The `stack` buffer backs that
    // stack, so it has to outlive the last use of `main`.
    auto* main = new hkThreadMemory(nullptr);
    std::vector<unsigned char> stack(64 * 1024);
    main->setStackArea(stack.data(), static_cast<int>(stack.size()));

    hkpBroadPhase* broadPhase = world->getBroadPhase();
    const int size = broadPhase->getAabbCacheSize();
    auto* cache = static_cast<hkpBroadPhaseAabbCache*>(main->stackAlloc(size));
    // Stops here if the 64 KiB area can't hold the cache, before calcAabbCache writes into it.
    ASSERT_NE(nullptr, cache);
    EXPECT_GE(main->getStackUsed(), size);
    broadPhase->calcAabbCache(hkAabb{hkVector4(-10, -10, -10), hkVector4(10, 10, 10)}, cache);

    int hitRays = 0;
    hkpWorldRayCaster caster;
    for (const hkpWorldRayCastInput& input : raysInside(11, 100)) {
        const RayAnswer viaWorld = answer([&](hkpRayHitCollector& c) { world->castRay(input, c); });
        const RayAnswer viaCache =
            answer([&](hkpRayHitCollector& c) { caster.castRay(*broadPhase, input, world->getCollisionFilter(), cache, c); });
        EXPECT_TRUE(viaWorld == viaCache);
        hitRays += viaWorld.fractions.empty() ? 0 : 1;
    }
    EXPECT_GT(hitRays, 30);  // the table means something only if many rays hit
    // The block goes back with the size it was allocated with, and the count then has to return to
    // 0, so nothing else may still be on the stack.
    main->stackFree(cache, size);
    EXPECT_EQ(0, main->getStackUsed());
    main->removeReference();
}

// The cache covers x up to 10 and the cube's near face is at x = 29, so the cached region alone
// can't supply the hit, which lies at 29 / 40 = 0.725 of the ray.
TEST(RegionCache, ARayLeavingTheCachedRegionStillFindsBodiesOutsideIt)
{
    WorldPtr world = makeTestWorld();
    hkpRigidBody* outside = addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(30, 0, 0));
    hkpBroadPhase* broadPhase = world->getBroadPhase();
    std::vector<unsigned char> memory(static_cast<size_t>(broadPhase->getAabbCacheSize()));
    auto* cache = reinterpret_cast<hkpBroadPhaseAabbCache*>(memory.data());
    broadPhase->calcAabbCache(hkAabb{hkVector4(-10, -10, -10), hkVector4(10, 10, 10)}, cache);
    hkpClosestRayHitCollector closest;
    hkpWorldRayCaster().castRay(*broadPhase, ray(hkVector4(0, 0, 0), hkVector4(40, 0, 0)), nullptr, cache, closest);
    ASSERT_TRUE(closest.hasHit());
    EXPECT_EQ(outside->getCollidable(), closest.getHit().m_rootCollidable);
}

TEST(RegionCache, TwoWorkerThreadsCastThroughCachesOfTheirOwn)
{
    WorldPtr world = makeTestWorld();
    buildScatteredScene(world.get(), 21);
    const std::vector<hkpWorldRayCastInput> rays = raysInside(5, 100);
    // The expected answers are worked out on this thread before the workers start; after that the
    // workers only read them and the rays.
    std::vector<RayAnswer> expected;
    for (const hkpWorldRayCastInput& input : rays)
        expected.push_back(answer([&](hkpRayHitCollector& c) { world->castRay(input, c); }));

    hkpBroadPhase* broadPhase = world->getBroadPhase();
    // One slot per worker: each thread writes just its own, and the totals are read after both
    // joins, so the counters need no lock.
    int mismatches[2] = {0, 0};
    const auto worker = [&](int index) {
        auto* memory = new hkThreadMemory(nullptr);
        std::vector<unsigned char> stack(64 * 1024);
        memory->setStackArea(stack.data(), static_cast<int>(stack.size()));
        const int size = broadPhase->getAabbCacheSize();
        auto* cache = static_cast<hkpBroadPhaseAabbCache*>(memory->stackAlloc(size));
        // The lock covers the building of the cache and nothing more. The casts below run unlocked
        // on both threads at once, which relies on nobody changing the world while the workers
        // run.
        world->lock();
        broadPhase->calcAabbCache(hkAabb{hkVector4(-10, -10, -10), hkVector4(10, 10, 10)}, cache);
        world->unlock();
        hkpWorldRayCaster caster;
        for (size_t i = 0; i < rays.size(); ++i) {
            const RayAnswer got =
                answer([&](hkpRayHitCollector& c) { caster.castRay(*broadPhase, rays[i], world->getCollisionFilter(), cache, c); });
            mismatches[index] += got == expected[i] ? 0 : 1;
        }
        memory->stackFree(cache, size);
        memory->removeReference();
    };
    std::thread a(worker, 0);
    std::thread b(worker, 1);
    a.join();
    b.join();
    EXPECT_EQ(0, mismatches[0]);
    EXPECT_EQ(0, mismatches[1]);
}

// The region's minimum lies above its maximum, so the cache describes no usable box. The cast
// still has to find the cube that the ray meets at y = 1.
TEST(RegionCache, AnInvalidRegionMakesTheCasterFallBackToTheWorld)
{
    WorldPtr world = makeTestWorld();
    addBody(world.get(), makeCube(1.0f), hkpMotion::MOTION_FIXED, hkVector4(0, 0, 0));
    hkpBroadPhase* broadPhase = world->getBroadPhase();
    std::vector<unsigned char> memory(static_cast<size_t>(broadPhase->getAabbCacheSize()));
    auto* cache = reinterpret_cast<hkpBroadPhaseAabbCache*>(memory.data());
    broadPhase->calcAabbCache(hkAabb{hkVector4(1, 1, 1), hkVector4(-1, -1, -1)}, cache);
    EXPECT_FALSE(hkAabbIsValid(hkAabb{hkVector4(1, 1, 1), hkVector4(-1, -1, -1)}));
    hkpClosestRayHitCollector closest;
    hkpWorldRayCaster().castRay(*broadPhase, ray(hkVector4(0, 5, 0), hkVector4(0, -5, 0)), nullptr, cache, closest);
    EXPECT_TRUE(closest.hasHit());
}

} // namespace

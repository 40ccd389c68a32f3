// Swept shapes against destructible objects: the unit-sphere kernel against
// hand-built tets, and the query with sphere, box and capsule bodies of a
// physics world over cubes in the spatial index.
#include "simulation/destruction/tests/DMMCastTestSupport.h"

#include "simulation/destruction/DMMRayCast.h"
#include "simulation/destruction/DMMSweptShape.h"

#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using DMMTest::P;
using Morvek::DMMComp;
using VintraMath::Vec4;

// A large tet: the face z = 0 spans (0,0,0), (20,0,0), (0,20,0); its
// middle (5, 5, 0) lies more than 1 from every edge and corner.
const Vec4 kP0 = P(0, 0, 0), kP1 = P(20, 0, 0), kP2 = P(0, 20, 0), kP3 = P(0, 0, 20);

// The rows run one tet through the outcomes of the kernel in turn: start inside, start overlapping
// a face or corner, face, corner or edge met on the way, the coarse answer, and misses. A sweep of
// no length is a miss even at (2, 2, 2), inside the tet, where a sweep of length 1 touches with
// key 0.
TEST(DMMSweptUnitSphere, KeysContactsAndCentresFollowTheTestOrder)
{
    // The point (-s3, -s3, -s3) lies sqrt(3 + 3 + 3) = 3 from the corner kP0, so a unit sphere
    // touches after travelling 2: key 4, with each centre coordinate at -1 / s3.
    const float s3 = std::sqrt(3.0f);
    struct Case {
        const char* what;
        Vec4 s, e;
        // With coarse set, meeting the grown box is enough and the tet's centroid (5, 5, 5) stands
        // in for the contact; without it, the same path must really meet the tet.
        bool coarse;
        bool touched;
        // A squared distance from the start, to the sphere's centre at touch when it has to
        // travel: from z = -3 to -1 is 2, so 4. A start already overlapping the face is measured
        // to the contact instead (0.4 gives 0.16), and a start inside or close to a corner gives
        // 0. Coarse measures to the centroid: 14² + 14² + 10² = 492.
        float key;
        Vec4 contact, centre;
    } const cases[] = {
        {"inside", P(2, 2, 2), P(3, 2, 2), false, true, 0.0f, P(2, 2, 2), P(2, 2, 2)},
        {"overlap 0.4, along the face", P(5, 5, -0.4f), P(6, 5, -0.4f), false, true, 0.16f, P(5, 5, 0), P(5, 5, -0.4f)},
        {"overlap 0.8, along the face", P(5, 5, -0.8f), P(6, 5, -0.8f), false, true, 0.64f, P(5, 5, 0), P(5, 5, -0.8f)},
        {"overlap 0.8, moving away: the offset face from behind", P(5, 5, -0.8f), P(5, 5, -3), false, true, 0.04f,
         P(5, 5, 0), P(5, 5, -1)},
        {"head-on face from 3", P(5, 5, -3), P(5, 5, 1), false, true, 4.0f, P(5, 5, 0), P(5, 5, -1)},
        {"corner reached by the sweep", P(-s3, -s3, -s3), P(1, 1, 1), false, true, 4.0f, kP0,
         P(-1 / s3, -1 / s3, -1 / s3)},
        {"within 0.5 of a corner", P(-0.5f, 0, 0), P(-2, 0, 0), false, true, 0.0f, kP0, P(-0.5f, 0, 0)},
        {"along an edge: its corner, not its cylinder", P(25, 0, -0.5f), P(10, 0, -0.5f), false, true,
         (25.0f - 20.0f - std::sqrt(0.75f)) * (25.0f - 20.0f - std::sqrt(0.75f)), kP1,
         P(20.0f + std::sqrt(0.75f), 0, -0.5f)},
        {"face and edge at one key: the face's", P(5, 0, -3), P(5, 0, 1), false, true, 4.0f, P(5, 0, 0), P(5, 0, -1)},
        {"coarse: the grown box, by centroid", P(19, 19, -5), P(19, 19, 25), true, true, 492.0f, P(5, 5, 5),
         P(5, 5, 5)},
        {"exact: the same path misses the tet", P(19, 19, -5), P(19, 19, 25), false, false, 0.0f, P(0, 0, 0),
         P(0, 0, 0)},
        {"outside the grown box", P(30, 30, 30), P(40, 30, 30), false, false, 0.0f, P(0, 0, 0), P(0, 0, 0)},
        {"no length", P(2, 2, 2), P(2, 2, 2), false, false, 0.0f, P(0, 0, 0), P(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Morvek::DMMSweepContact r = Morvek::SweptUnitSphereVsTet(c.s, c.e, kP0, kP1, kP2, kP3, c.coarse);
        ASSERT_EQ(r.touched, c.touched);
        // A miss defines no key or points; the zeros in those rows are fillers and must not be
        // compared.
        if (!c.touched)
            continue;
        EXPECT_NEAR(r.key, c.key, 1e-3f);
        EXPECT_NEAR(r.contact.x, c.contact.x, 1e-4f);
        EXPECT_NEAR(r.contact.y, c.contact.y, 1e-4f);
        EXPECT_NEAR(r.contact.z, c.contact.z, 1e-4f);
        EXPECT_NEAR(r.centre.x, c.centre.x, 1e-4f);
        EXPECT_NEAR(r.centre.y, c.centre.y, 1e-4f);
        EXPECT_NEAR(r.centre.z, c.centre.z, 1e-4f);
    }
}

// Lets a physics body supply the shape while the path comes from the segment given to Sweep, so
// one body can be swept along several paths. The cubes belong to the destruction manager of the
// base fixture, not to the physics world.
class DMMSweptShapeTest : public DMMTest::DMMCastFixture {
protected:
    void SetUp() override
    {
        DMMCastFixture::SetUp();
        physics = std::make_unique<MorvekPhysicsManager_Havok>();
        // Sized once, before Init receives its address: a later resize could move the storage from
        // under the manager.
        stack.resize(1 << 20);
        // A fatal failure here skips the test body but still runs TearDown, which therefore has to
        // cope with world being null.
        ASSERT_TRUE(physics->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
    }
    void TearDown() override
    {
        // Reset by hand because members die in reverse order: stack is declared after physics and
        // would otherwise be freed while the manager given that memory still exists.
        physics.reset();
        world = nullptr;
        DMMCastFixture::TearDown();
    }
    MorvekPhysicsEntity_Base* Sphere(float radius, const Vec4& at)
    {
        MorvekPhysics::SphereShapeDesc shape;
        shape.radius = radius;
        return world->CreateSphereBody(false, shape, at);
    }
    struct Result {
        bool hit = false;
        uint32_t count = 0;
        // Four slots here and in objects bound the maximum a test may pass to Sweep. Entries pair
        // up by index: objects[i] is what hits[i] struck.
        MorvekPhysics::CastHit hits[4];
        Morvek::Ren* objects[4] = {};
    };
    Result Sweep(MorvekPhysicsEntity_Base* body, const Vec4& from, const Vec4& to, uint32_t word, uint32_t maximum)
    {
        MorvekPhysics::CastInput input = Segment(from, to, word);
        // The segment carries only the end points and flags; the swept entity adds the shape. It
        // may be null, which the query answers with no hit.
        input.sweptEntity = body;
        Result r;
        r.hit = Morvek::DMMCastSweptShape(&Manager(), input, r.hits, r.objects, maximum, &r.count);
        return r;
    }
    std::unique_ptr<MorvekPhysicsManager_Havok> physics;
    std::vector<unsigned char> stack;
    MorvekPhysicsWorld_Havok* world = nullptr;
};

TEST_F(DMMSweptShapeTest, ASphereStopsOneRadiusFromTheFaceItMeetsWithTheWorldNormal)
{
    // The near face is at x = 4, so a ball of radius 0.25 stops with its centre at 3.75.
    DMMComp* cube = CastCube("cube", 4.0f);
    ASSERT_NE(cube, nullptr);
    const Vec4 from = P(0, 0.5f, 0.5f);
    MorvekPhysicsEntity_Base* ball = Sphere(0.25f, from);
    ASSERT_NE(ball, nullptr);
    const Result r = Sweep(ball, from, P(10, 0.5f, 0.5f), Morvek::kDMMCastEllipsoid, 1);
    ASSERT_TRUE(r.hit);
    ASSERT_EQ(r.count, 1u);
    EXPECT_EQ(r.objects[0], cube->mRen);
    EXPECT_NEAR(r.hits[0].position.x, 3.75f, 1e-4f);
    EXPECT_NEAR(r.hits[0].contactPoint.x, 4.0f, 1e-4f);
    EXPECT_NEAR(r.hits[0].normal.x, -1.0f, 1e-4f);
    // The struck object is reported through objects; a destructible hit names no physics entity.
    EXPECT_EQ(r.hits[0].entity, nullptr);
    EXPECT_TRUE(cube->mHitTets.empty()) << "tets are collected only when asked";

    struct Case {
        const char* what;
        uint32_t word;
        uint32_t maximum;
        bool hit;
    } const cases[] = {
        {"no destructible bit", 0x1000, 1, false},
        {"maximum 0", Morvek::kDMMCastEllipsoid, 0, false},
        {"marked only, unmarked object", Morvek::kDMMCastMarkedOnly, 1, false},
        {"coarse", Morvek::kDMMCastCoarse, 1, true},
    };
    // The same ball and path that hit above are reused, so a miss can come only from the word or
    // the maximum.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result x = Sweep(ball, from, P(10, 0.5f, 0.5f), c.word, c.maximum);
        EXPECT_EQ(x.hit, c.hit);
        if (c.word == Morvek::kDMMCastCoarse) {
            // Contact and centre are the same centroid: the normal is zero, never NaN.
            EXPECT_EQ(x.hits[0].normal.x, 0.0f);
            EXPECT_EQ(x.hits[0].normal.y, 0.0f);
            EXPECT_EQ(x.hits[0].normal.z, 0.0f);
        }
    }
    EXPECT_FALSE(Sweep(nullptr, from, P(10, 0.5f, 0.5f), Morvek::kDMMCastEllipsoid, 1).hit);
}

TEST_F(DMMSweptShapeTest, HitsAreKeptNearestFirstAndAnEvictedObjectLosesItsTets)
{
    // Three cubes stacked under the path, walked a, b, c (up x): their tops
    // lie 5, 1 and 3 below the sweep's start.
    DMMComp* a = CastCube("a", 0.0f, 4.0f);
    // The small x offsets fix the walking order a, b, c, which differs from the distance order b,
    // c, a, so insertion in the middle and eviction both get exercised. The path at x = 0.6 still
    // passes over all three tops.
    DMMComp* b = CastCube("b", 0.1f, 8.0f);
    DMMComp* c = CastCube("c", 0.2f, 6.0f);
    ASSERT_TRUE(a && b && c);
    const Vec4 from = P(0.6f, 10, 0.5f), to = P(0.6f, -10, 0.5f);
    MorvekPhysicsEntity_Base* ball = Sphere(0.25f, from);
    const uint32_t word = Morvek::kDMMCastEllipsoid | Morvek::kDMMCastCollectTets;

    const Result three = Sweep(ball, from, to, word, 3);
    ASSERT_EQ(three.count, 3u);
    EXPECT_EQ(three.objects[0], b->mRen);
    EXPECT_EQ(three.objects[1], c->mRen);
    EXPECT_EQ(three.objects[2], a->mRen);
    EXPECT_NEAR(three.hits[0].contactPoint.y, 9.0f, 1e-4f);
    EXPECT_NEAR(three.hits[1].contactPoint.y, 7.0f, 1e-4f);
    EXPECT_NEAR(three.hits[2].contactPoint.y, 5.0f, 1e-4f);
    EXPECT_NEAR(three.hits[0].position.y, 9.25f, 1e-4f);
    // Emptied by hand so that the next sweep's checks see only the tets which that sweep
    // collected.
    for (DMMComp* comp : {a, b, c}) {
        EXPECT_FALSE(comp->mHitTets.empty());
        comp->mHitTets.clear();
    }

    // With two slots, a is walked first and takes one, b goes in ahead of it, and c at 3 then
    // displaces a at 5. The tets of a must go with it, or it would keep marks for a hit that is
    // not returned.
    const Result two = Sweep(ball, from, to, word, 2);
    EXPECT_TRUE(two.hit);
    ASSERT_EQ(two.count, 2u);
    EXPECT_EQ(two.objects[0], b->mRen);
    EXPECT_EQ(two.objects[1], c->mRen);
    EXPECT_TRUE(a->mHitTets.empty()) << "the farthest hit was refused";
    EXPECT_FALSE(b->mHitTets.empty());
    EXPECT_FALSE(c->mHitTets.empty());
    b->mHitTets.clear();
    c->mHitTets.clear();

    // One slot: a (5) goes in, b (1) evicts it and clears its tets, c (3) is refused.
    const Result one = Sweep(ball, from, to, word, 1);
    EXPECT_TRUE(one.hit);
    ASSERT_EQ(one.count, 1u);
    EXPECT_EQ(one.objects[0], b->mRen);
    EXPECT_TRUE(a->mHitTets.empty());
    EXPECT_TRUE(c->mHitTets.empty());
}

TEST_F(DMMSweptShapeTest, ABoxIsItsInscribedEllipsoidAndACapsuleItsWorldBox)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    // A box of half size 1 sliding past the cube's edge x = 1, y = 1 along z,
    // its centre 1.6 out along the diagonal: its corner would cut the cube,
    // its inscribed sphere of radius 1 passes by (about 0.13 clear).
    MorvekPhysics::BoxShapeDesc boxShape;
    boxShape.halfExtents = {1.0f, 1.0f, 1.0f};
    const float off = 1.0f + 1.6f / std::sqrt(2.0f);
    const Vec4 from = P(off, off, -5), to = P(off, off, 5);
    MorvekPhysicsEntity_Base* box = world->CreateBoxBody(false, boxShape, from);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(Sweep(box, from, to, Morvek::kDMMCastEllipsoid, 1).hit);
    // Nearer in, the ellipsoid meets the edge.
    const float near = 1.0f + 0.9f / std::sqrt(2.0f);
    // The centre now passes 0.9 from the edge, less than the radius of 1. The body was created at
    // the other start, so this also relies on the path being read from the segment.
    EXPECT_TRUE(Sweep(box, P(near, near, -5), P(near, near, 5), Morvek::kDMMCastEllipsoid, 1).hit);

    // A capsule upright of radius 0.5 and half height 1.5 (ends at ±1): its
    // ellipsoid has semi-axes 0.5, 1.5, 0.5, so it stops 0.5 short along x
    // and reaches 1.5 down along y.
    MorvekPhysics::CapsuleShapeDesc capsule;
    capsule.radius = 0.5f;
    // The ends are relative to the body, so the capsule stands along y. Its half height is 1 to
    // the end plus the radius 0.5.
    capsule.end1 = {0.0f, -1.0f, 0.0f};
    capsule.end2 = {0.0f, 1.0f, 0.0f};
    MorvekPhysicsEntity_Base* pill = world->CreateCapsuleBody(false, capsule, P(-3, 0.5f, 0.5f));
    ASSERT_NE(pill, nullptr);
    const Result side = Sweep(pill, P(-3, 0.5f, 0.5f), P(3, 0.5f, 0.5f), Morvek::kDMMCastEllipsoid, 1);
    ASSERT_TRUE(side.hit);
    // The cube's face is at x = 0 and the semi-axis along x is 0.5, which puts the centre at -0.5.
    EXPECT_NEAR(side.hits[0].position.x, -0.5f, 1e-3f);
    const Result down = Sweep(pill, P(0.5f, 4, 0.5f), P(0.5f, -3, 0.5f), Morvek::kDMMCastEllipsoid, 1);
    ASSERT_TRUE(down.hit);
    // The top is at y = 1 and the semi-axis along y is 1.5, hence 2.5; a sphere of the capsule's
    // radius would have gone on to 1.5.
    EXPECT_NEAR(down.hits[0].position.y, 2.5f, 1e-3f);
}

} // namespace

// Ray casts against destructible objects: the broad phase's filters and its
// nearest eight, the three narrow-phase levels, the face test's two sides,
// and the segment and triangle routines the other queries build on.
#include "simulation/destruction/tests/DMMCastTestSupport.h"

#include "simulation/destruction/DMMGeometry.h"
#include "simulation/destruction/DMMRayCast.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

using DMMTest::P;
using Morvek::DMMComp;
using VintraMath::Vec4;

class DMMRayCastTest : public DMMTest::DMMCastFixture {
protected:
    struct Hit {
        bool hit = false;
        Vec4 point, normal;
        float distance = -1.0f;
        Morvek::RenID owner = Morvek::kNoRen;
    };
    Hit Cast(const MorvekPhysics::CastInput& input, uint32_t kinds = 8)
    {
        Hit h;
        h.hit = Morvek::DMMCastRay(&Manager(), input, &h.point, &h.normal, &h.distance, &h.owner, kinds);
        return h;
    }
};

TEST_F(DMMRayCastTest, EachNarrowLevelHitsTheCubeWhereItsSurfaceIs)
{
    DMMComp* cube = CastCube("cube", 4.0f);
    ASSERT_NE(cube, nullptr);
    struct Case {
        uint32_t word;
        float distance;
    } const cases[] = {{0x400, 4.0f}, {0x800, 4.0f}, {0x1000, 4.0f}, {0x0, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const Hit h = Cast(Segment(P(0, 0.3f, 0.6f), P(10, 0.3f, 0.6f), c.word));
        ASSERT_EQ(h.hit, c.distance >= 0.0f);
        if (!h.hit)
            continue;
        EXPECT_NEAR(h.distance, c.distance, 1e-4f);
        EXPECT_NEAR(h.point.x, 4.0f, 1e-4f);
        EXPECT_NEAR(h.point.y, 0.3f, 1e-4f);
        EXPECT_EQ(h.owner, cube->mRenID);
    }
    // The face level's normal is the face's, pointing back at the ray.
    const Hit face = Cast(Segment(P(0, 0.3f, 0.6f), P(10, 0.3f, 0.6f), 0x1000));
    EXPECT_NEAR(face.normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(face.normal.y, 0.0f, 1e-5f);
    // A zero-length segment hits nothing, even inside the cube.
    EXPECT_FALSE(Cast(Segment(P(4.5f, 0.5f, 0.5f), P(4.5f, 0.5f, 0.5f), 0x400)).hit);
}

TEST_F(DMMRayCastTest, AStartInsideTheBoxHitsAtDistanceZeroAtTheStart)
{
    DMMComp* cube = CastCube("cube", 0.0f);
    ASSERT_NE(cube, nullptr);
    const Hit box = Cast(Segment(P(0.5f, 0.5f, 0.5f), P(5, 0.5f, 0.5f), 0x400));
    ASSERT_TRUE(box.hit);
    EXPECT_EQ(box.distance, 0.0f);
    EXPECT_EQ(box.point.x, 0.5f);
    EXPECT_EQ(box.point.y, 0.5f);
    EXPECT_EQ(box.point.z, 0.5f);
    // Every tet's box of the cube holds a point near a corner tet's corner.
    const Hit tetBox = Cast(Segment(P(0.1f, 0.1f, 0.1f), P(5, 0.1f, 0.1f), 0x800));
    ASSERT_TRUE(tetBox.hit);
    EXPECT_EQ(tetBox.distance, 0.0f);
}

TEST_F(DMMRayCastTest, TheIgnoreListTheKindMaskAndTheObjectFiltersKeepObjectsOut)
{
    DMMComp* cube = CastCube("cube", 4.0f);
    ASSERT_NE(cube, nullptr);
    MorvekPhysics::CastInput input = Segment(P(0, 0.5f, 0.5f), P(10, 0.5f, 0.5f), 0x1000);
    ASSERT_TRUE(Cast(input).hit);
    EXPECT_FALSE(Cast(input, 0x4).hit) << "kind mask 4 shares no bit with mask 0x9";

    MorvekPhysics::CastInput ignoring = input;
    ignoring.ignoredRens[0] = cube->mRenID;
    ignoring.ignoredRenCount = 1;
    EXPECT_FALSE(Cast(ignoring).hit);

    struct Case {
        const char* what;
        uint32_t mask, flags, word;
        bool hit;
    } const cases[] = {
        {"mask bit 1", 0xB, 0, 0x1000, false},
        {"proxy kind", 0x9, Morvek::kDMMReactsToGrip, 0x1000, false},
        {"group 2", 0x9, Morvek::kDMMGroup2, 0x1000, false},
        {"NaN seen", 0x9, Morvek::kDMMNaN, 0x1000, false},
        {"not solid, solid asked", 0x1, 0, 0x1000 | 0x8000, false},
        {"not solid, nothing asked", 0x8, 0, 0x1000, true},
        {"marked, marked kept out", 0x9, 0x200000, 0x1000 | 0x1000000, false},
        {"marked, plain cast", 0x9, 0x200000, 0x1000, true},
    };
    const uint32_t savedFlags = cube->mFlags;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cube->mCollisionMask = c.mask;
        cube->mFlags = savedFlags | c.flags;
        MorvekPhysics::CastInput in = input;
        in.collisionWord = c.word;
        EXPECT_EQ(Cast(in, 0xFF).hit, c.hit);
    }
    cube->mFlags = savedFlags;
}

TEST_F(DMMRayCastTest, EqualDistancesReportTheObjectStoredFirst)
{
    DMMComp* a = CastCube("a", 4.0f);
    DMMComp* b = CastCube("b", 4.0f);
    ASSERT_TRUE(a && b);
    VintraMath::BoundingBox all(P(-100, -100, -100), P(100, 100, 100));
    Morvek::DMMCollisionIterator walk(all);
    Morvek::DMMAxisSortNode* first = walk.Next();
    ASSERT_NE(first, nullptr);
    const Hit h = Cast(Segment(P(0, 0.5f, 0.5f), P(10, 0.5f, 0.5f), 0x400));
    ASSERT_TRUE(h.hit);
    EXPECT_EQ(h.owner, first->owner->mRenID);
}

// Nine small objects along the segment, the nearest last in the walk: the
// nearest is still the one reported.
TEST_F(DMMRayCastTest, TheNearestOfNineObjectsInARowIsReported)
{
    std::vector<DMMComp*> row;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "row" + std::to_string(i);
        row.push_back(CastCube(name.c_str(), 20.0f - 2.0f * float(i)));
        ASSERT_NE(row.back(), nullptr);
    }
    VintraMath::BoundingBox all(P(-100, -100, -100), P(100, 100, 100));
    Morvek::DMMCollisionIterator walk(all);
    std::vector<const DMMComp*> order;
    for (Morvek::DMMAxisSortNode* n = walk.Next(); n; n = walk.Next())
        if (n->flags & Morvek::kDMMSortMin)
            order.push_back(n->owner);
    ASSERT_EQ(order.size(), 9u);
    // The walk runs up x, so a ray coming down x meets the last object first.
    ASSERT_EQ(order.back(), row.front());
    const Hit h = Cast(Segment(P(30, 0.5f, 0.5f), P(0, 0.5f, 0.5f), 0x1000));
    ASSERT_TRUE(h.hit);
    EXPECT_EQ(h.owner, row.front()->mRenID);
    EXPECT_NEAR(h.distance, 9.0f, 1e-4f);
}

TEST_F(DMMRayCastTest, TheFaceTestIsTwoSidedAndMissesAlongAFacePlane)
{
    DMMComp* comp = CastCube("cube", 0.0f);
    ASSERT_NE(comp, nullptr);
    SetTets(comp, {{P(0, 0, 0), P(4, 0, 0), P(0, 4, 0), P(0, 0, 4)}});
    float d = 0.0f;
    Vec4 p, n;
    // From inside, out through the slanted face x + y + z = 4.
    ASSERT_TRUE(Morvek::DMMCastRayVsTets(nullptr, P(0.5f, 0.5f, 0.5f), P(5, 5, 5), comp, &d, &p, &n));
    const float k = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(n.x, k, 1e-5f);
    EXPECT_NEAR(n.y, k, 1e-5f);
    EXPECT_NEAR(n.z, k, 1e-5f);
    EXPECT_NEAR(p.x, 4.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(d, std::sqrt(3.0f) * (4.0f / 3.0f - 0.5f), 1e-4f);
    // From inside towards the face z = 0: the outward normal is -z.
    ASSERT_TRUE(Morvek::DMMCastRayVsTets(nullptr, P(0.5f, 0.5f, 0.5f), P(0.5f, 0.5f, -3), comp, &d, &p, &n));
    EXPECT_NEAR(n.z, -1.0f, 1e-6f);
    EXPECT_NEAR(d, 0.5f, 1e-6f);
    // In the plane z = 0 of a face, within it: that face is not crossed, nor any other.
    EXPECT_FALSE(Morvek::DMMCastRayVsTets(nullptr, P(0.5f, 0.5f, 0), P(1, 1, 0), comp, &d, &p, &n));
    EXPECT_FALSE(Morvek::DMMCastRayVsTets(nullptr, P(6, 1, 0), P(9, 1, 0), comp, &d, &p, &n));
    // Without mesh data nothing is hit at tet level.
    Morvek::ModelDMMData* mesh = comp->mMeshData;
    comp->mMeshData = nullptr;
    EXPECT_FALSE(Morvek::DMMCastRayVsTets(nullptr, P(0.5f, 0.5f, 0.5f), P(5, 5, 5), comp, &d, &p, &n));
    EXPECT_FALSE(Morvek::DMMCastRayVsTetBounds(nullptr, P(0.5f, 0.5f, 0.5f), P(5, 5, 5), comp, &d, &p, &n));
    comp->mMeshData = mesh;
}

TEST(DMMLineVsPoly, HitsAlongTheWholeLineBeyondTheEndButNotBehindTheStart)
{
    const Vec4 a = P(0, 0, 0), b = P(1, 0, 0), c = P(0, 1, 0);
    struct Case {
        const char* what;
        Vec4 start, end;
        bool hit;
        float distance;
    } const cases[] = {
        {"through", P(0.2f, 0.2f, 1), P(0.2f, 0.2f, -1), true, 1.0f},
        {"beyond the end", P(0.2f, 0.2f, 4), P(0.2f, 0.2f, 3), true, 4.0f},
        {"behind the start", P(0.2f, 0.2f, -1), P(0.2f, 0.2f, -2), false, 0.0f},
        {"outside the triangle", P(0.8f, 0.8f, 1), P(0.8f, 0.8f, -1), false, 0.0f},
        {"parallel", P(0.2f, 0.2f, 1), P(1.2f, 0.2f, 1), false, 0.0f},
        {"on an edge", P(0.5f, 0.0f, 1), P(0.5f, 0.0f, -1), true, 1.0f},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        float d = -1.0f;
        Vec4 p, n;
        ASSERT_EQ(Morvek::LineVsPoly(a, b, c, t.start, t.end, &d, &p, &n), t.hit);
        if (t.hit) {
            EXPECT_NEAR(d, t.distance, 1e-5f);
            EXPECT_NEAR(p.z, 0.0f, 1e-6f);
            EXPECT_NEAR(n.z, 1.0f, 1e-6f);
        }
    }
    // The point is written before the inside test.
    float d = 0.0f;
    Vec4 p(9, 9, 9, 9), n;
    EXPECT_FALSE(Morvek::LineVsPoly(a, b, c, P(2, 2, 1), P(2, 2, -1), &d, &p, &n));
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(p.z, 0.0f);
    // A degenerate triangle is never hit.
    EXPECT_FALSE(Morvek::LineVsPoly(a, b, P(2, 0, 0), P(0.5f, 0, 1), P(0.5f, 0, -1), &d, &p, &n));
}

TEST(DMMClosestPointOnSegment, EndsAreReportedWithTheirFlags)
{
    const Vec4 a = P(0, 0, 0), b = P(10, 0, 0);
    struct Case {
        Vec4 c;
        float x;
        uint8_t atStart, atEnd;
    } const cases[] = {
        {P(12, 3, 0), 10.0f, 0, 1}, {P(10, 3, 0), 10.0f, 0, 1}, {P(0, 3, 0), 0.0f, 1, 0},
        {P(-4, 1, 0), 0.0f, 1, 0},  {P(4, 2, 7), 4.0f, 0, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.c.x);
        Vec4 out(0, 0, 0, 5);
        uint8_t s = 9, e = 9;
        Morvek::ClosestPointOnSegment(&out, &s, &e, a, b, t.c);
        EXPECT_NEAR(out.x, t.x, 1e-5f);
        EXPECT_EQ(out.y, 0.0f);
        EXPECT_EQ(s, t.atStart);
        EXPECT_EQ(e, t.atEnd);
    }
    // A point between the ends keeps the output's fourth component.
    Vec4 out(0, 0, 0, 5);
    uint8_t s = 0, e = 0;
    Morvek::ClosestPointOnSegment(&out, &s, &e, a, b, P(4, 2, 7));
    EXPECT_EQ(out.w, 5.0f);
}

// The box tests' own minimum and maximum, and the four-value extent of a tet
// axis, give what std::fmin and std::fmax give: a NaN corner value is left
// out of a tet's box (all four NaN: a NaN extent), infinities are kept.
TEST(DMMGeometry, BoxExtentsMatchTheLibraryMinimumAndMaximum)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Equal, or both NaN (which zero sign the library gives for equal zeros
    // is left open, and nothing downstream tells them apart).
    auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    const float values[] = {0.0f, -0.0f, 1.0f, -2.5f, nan, inf, -inf, 1e-40f};
    for (const float a : values)
        for (const float b : values) {
            SCOPED_TRACE(testing::Message() << a << " " << b);
            EXPECT_TRUE(same(Morvek::dmmgeo::Smaller(a, b), std::fmin(a, b)));
            EXPECT_TRUE(same(Morvek::dmmgeo::Larger(a, b), std::fmax(a, b)));
        }
    const std::array<float, 4> axes[] = {
        {3.0f, 1.0f, 2.0f, 4.0f}, {nan, 1.0f, 2.0f, 4.0f},   {1.0f, nan, nan, 4.0f},
        {nan, nan, nan, 7.0f},    {nan, nan, nan, nan},      {inf, -inf, nan, 2.0f},
        {-0.0f, 0.0f, 5.0f, nan}, {2.0f, 2.0f, -1.0f, -1.0f},
    };
    for (const auto& v : axes) {
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " " << v[2] << " " << v[3]);
        float lo = 0.0f, hi = 0.0f;
        Morvek::dmmgeo::Extent4(Morvek::dmmgeo::LoadAxis4(v.data()), lo, hi);
        EXPECT_TRUE(same(lo, std::fmin(std::fmin(v[0], v[1]), std::fmin(v[2], v[3]))));
        EXPECT_TRUE(same(hi, std::fmax(std::fmax(v[0], v[1]), std::fmax(v[2], v[3]))));
        // A start outside the extent, plain and grown by one either way, on
        // its ends included.
        const auto four = Morvek::dmmgeo::LoadAxis4(v.data());
        const auto low = Morvek::dmmgeo::AddAxis4(four, -1.0f), high = Morvek::dmmgeo::AddAxis4(four, 1.0f);
        for (const float from : {-5.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 8.0f, inf}) {
            SCOPED_TRACE(from);
            EXPECT_EQ(Morvek::dmmgeo::OutsideAxis4(four, four, from), from < lo || from > hi);
            EXPECT_EQ(Morvek::dmmgeo::OutsideAxis4(low, high, from), from < lo - 1.0f || from > hi + 1.0f);
        }
    }
}

} // namespace

// Self-collision pairs against a brute-force finder over random motion, the
// pair exclusions, the repulsion's mirror rule, and turn compensation.

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothServices.h"
#include "simulation/cloth/tests/ClothTestRoom.h"

#include "engine/entity/LocationComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using cloth_test::Grid;
using Morvek::ClothPiece;
using Morvek::ClothSelfCollideParams;
using VintraMath::Vec4;

// Settings shared by the sheets below. The repulsion distance r is 0.3, from which the tests
// derive their cube size and the 0.15 limit of the folded sheet. The exclusion distance is left
// out, so that a test which depends on it appends its own value.
const char* const kSelfFields =
    "<mExpansionSpringCoMin>40</mExpansionSpringCoMin><mExpansionSpringCoMax>80</mExpansionSpringCoMax>"
    "<mCompressionSpringCoMin>20</mCompressionSpringCoMin><mCompressionSpringCoMax>40</mCompressionSpringCoMax>"
    "<mUsesSelfCollision>1</mUsesSelfCollision><mSelfCollisionRepulseDist>0.3</mSelfCollisionRepulseDist>"
    "<mSelfCollisionRepulseStr>10</mSelfCollisionRepulseStr>"
    "<mBracketBindingMinVal>0</mBracketBindingMinVal><mBracketBindingMaxVal>1</mBracketBindingMaxVal>";

// Gives the owner a location that lives in the fixture itself, so that the turn tests can rotate
// the owner by writing to the matrix. The owner holds a plain pointer to it, which ties the
// fixture to the order of steps in TearDown.
class ClothSelfTest : public cloth_test::ClothRoom {
protected:
    void SetUp() override
    {
        // The base has to run first, since it supplies the ren that the next lines hook up.
        ClothRoom::SetUp();
        location.ren = ren;
        location.renID = ren->renID;
        ren->location = &location;
    }
    void TearDown() override
    {
        // The running frame is finished before the manager goes, and the manager goes while the
        // owner still has its location. The pointer is cleared before the base cleans up, because
        // the location dies with this fixture.
        if (manager)
            manager->FinishFrame();
        manager.reset();
        ren->location = nullptr;
        ClothRoom::TearDown();
    }
    // A 6 x 6 sheet, every vertex self-colliding, row 0 fixed.
    ClothPiece* Sheet(const std::string& extra = "")
    {
        // Vertices are numbered row by row, so vertex 7 is row 1, column 1. The flags and the mesh
        // must be in place before Cloth uses them, and callers check mSetUp after PrepareRender
        // has run. The returned piece belongs to the manager, so destroying the components ends
        // the use of the pointer.
        cloth_test::ClothMesh mesh = Grid(6, 6, {1.0f});
        for (cloth_test::Vertex& v : mesh.vertices)
            v.vertexFlags = 1.0f;
        UseMeshes({mesh});
        Cloth({Definition(std::string(kSelfFields) + extra)});
        manager->PrepareRender();
        return Piece();
    }
    Morvek::LocationComp location;
};

using PairSet = std::set<std::pair<uint32_t, uint32_t>>;

PairSet ActivePairs(const Morvek::ClothSelfCollider& self)
{
    // Walks from the head node, which is no pair itself. The higher index comes first in each
    // entry, as in the brute-force sets, so the two can be compared directly. The set shows up a
    // pair listed twice, and the back links are checked on the way.
    PairSet out;
    for (const Morvek::ClothPairNode* node = self.mActivePairs.mNextActive; node; node = node->mNextActive) {
        EXPECT_TRUE(out.insert({node->mHi, node->mLo}).second) << "a pair listed twice";
        if (node->mNextActive) {
            EXPECT_EQ(node->mNextActive->mPrevActive, node);
        }
    }
    return out;
}

TEST_F(ClothSelfTest, TheSweepFindsExactlyTheOverlappingAllowedPairsOverRandomMotion)
{
    // The particles are placed by hand and no solver runs, so the sweep alone is under test. Its
    // pair states and node pool carry over from frame to frame, and small nudges make overlaps
    // begin and end, which tests the bookkeeping as well as the finding.
    ClothPiece* piece = Sheet("<mSelfCollisionRepulseExclDist>1.5</mSelfCollisionRepulseExclDist>");
    ASSERT_TRUE(piece && piece->mSetUp && !piece->mFailed);
    Morvek::ClothSkinPart& skin = piece->mSkin;
    Morvek::ClothSelfCollider& self = piece->mSelfCollision;
    const uint32_t n = skin.mParticleCount;
    ASSERT_EQ(self.mParticipantCount, int32_t(n));
    // Five nodes a particle: 36 particles give 180.
    ASSERT_EQ(self.mNodeCapacity, int32_t(5 * n));
    // The exclusions: itself, two fixed particles, spring ends, rest positions nearer than 1.5.
    for (uint32_t i = 0; i < n; ++i)
        EXPECT_TRUE(Morvek::ClothPairState(self.mPairStates, i, i) & 8) << i;
    EXPECT_TRUE(Morvek::ClothPairState(self.mPairStates, 0, 5) & 8) << "both fixed, 5 apart";
    // Bit 8 bars a pair for good. By row and column, 6 is (1, 0), 13 is (2, 1) and 14 is (2, 2),
    // so 6 and 13 rest √2 = 1.41 apart, under the limit of 1.5, and 6 and 14 rest √5 = 2.24 apart,
    // over it.
    EXPECT_TRUE(Morvek::ClothPairState(self.mPairStates, 6, 7) & 8) << "spring ends";
    EXPECT_TRUE(Morvek::ClothPairState(self.mPairStates, 6, 13) & 8) << "rest distance 1.41";
    EXPECT_FALSE(Morvek::ClothPairState(self.mPairStates, 6, 14) & 8) << "rest distance 2.24";

    // A fixed seed makes a failing frame repeatable. In a box 1.2 wide, two cubes 0.3 wide overlap
    // on one axis with a chance of 1 - 0.75² = 0.44 and on three with about 0.08. That is some 50
    // of the 630 pairs at the start, well inside the 180 nodes.
    std::mt19937 random(182);
    std::uniform_real_distribution<float> place(0.0f, 1.2f), nudge(-0.05f, 0.05f);
    for (uint32_t i = 0; i < n; ++i)
        skin.mParticleHot[i].mPos = Vec4(place(random), place(random), place(random), 0.0f);
    for (int frame = 0; frame < 200; ++frame) {
        for (uint32_t i = 0; i < n; ++i) {
            Vec4& x = skin.mParticleHot[i].mPos;
            x = Vec4(std::clamp(x.x + nudge(random), 0.0f, 1.2f), std::clamp(x.y + nudge(random), 0.0f, 1.2f),
                     std::clamp(x.z + nudge(random), 0.0f, 1.2f), 0.0f);
        }
        self.PrepareStep(0.02f);
        // The block is taken after PrepareStep and changed before the main pass. TakeBack has to
        // follow that pass before the collider's list and counters are read.
        ClothSelfCollideParams* block = self.Params();
        block->mContactCapacity = 0;  // the pairs only
        Morvek::ClothSelfCollideMain(block);
        self.TakeBack();
        // The brute force over the cubes' quantised ends, as the sweep forms them.
        const float r = block->mRadius.x, half = 0.5f * r;
        Vec4 lo = skin.mParticleHot[0].mPos, hi = lo;
        for (uint32_t i = 1; i < n; ++i) {
            const Vec4& x = skin.mParticleHot[i].mPos;
            lo = Vec4(std::min(lo.x, x.x), std::min(lo.y, x.y), std::min(lo.z, x.z), 0);
            hi = Vec4(std::max(hi.x, x.x), std::max(hi.y, x.y), std::max(hi.z, x.z), 0);
        }
        lo = Morvek::ClothSub(lo, Vec4(half, half, half, 0));
        hi = Morvek::ClothAdd(hi, Vec4(half, half, half, 0));
        const Vec4 centre = Morvek::ClothScale(Morvek::ClothAdd(lo, hi), 0.5f);
        // Rebuilds the integer ends that the sweep compares, so that close calls round the same
        // way. With particles spanning 1.2 the padded box is 1.5 wide and the scale 1.33e9; the
        // outermost end, 0.75 from the centre, becomes about 1e9, which fits an int32_t.
        auto key = [&](uint32_t i, int a, bool lower) {
            const float scale = 2000000000.0f * Morvek::ClothRcp((&hi.x)[a] - (&lo.x)[a]);
            const float x = (&skin.mParticleHot[i].mPos.x)[a] - (&centre.x)[a];
            return int32_t((lower ? x - half : x + half) * scale);
        };
        PairSet expected;
        for (uint32_t a = 0; a < n; ++a)
            for (uint32_t b = 0; b < a; ++b) {
                // The comparison is strict, so cubes whose ends land on the same integer do not
                // count as overlapping.
                bool overlap = true;
                for (int axis = 0; axis < 3; ++axis)
                    overlap = overlap && key(a, axis, true) < key(b, axis, false) && key(b, axis, true) < key(a, axis, false);
                if (overlap && !(Morvek::ClothPairState(self.mPairStates, a, b) & 8))
                    expected.insert({a, b});
            }
        ASSERT_LE(expected.size(), size_t(5 * n)) << "the test stays within the pool";
        const PairSet found = ActivePairs(self);
        ASSERT_EQ(found, expected) << "frame " << frame;
        // With 50 pairs found, 130 nodes are free and the next free one is number 50 of the pool.
        // Ending a pair in the middle must therefore leave no hole behind.
        ASSERT_EQ(self.mFreeNodeCount, int32_t(5 * n - found.size())) << "frame " << frame;
        ASSERT_EQ(self.mNextFreeNode, self.mNodePool + found.size()) << "the nodes in use stay in front";
    }
}

// Every node in use lies in the front of the pool, once in the active list and once in its bucket's chain.
void ExpectPoolIntact(const Morvek::ClothSelfCollider& self)
{
    // The count in use comes from the free counter, then the free pointer and the walk through the
    // list must both agree with it. A fatal assertion here leaves only this helper, and the
    // calling test goes on.
    const size_t used = size_t(self.mNodeCapacity - self.mFreeNodeCount);
    EXPECT_EQ(self.mNextFreeNode, self.mNodePool + used);
    size_t listed = 0;
    for (const Morvek::ClothPairNode* node = self.mActivePairs.mNextActive; node; node = node->mNextActive) {
        ++listed;
        ASSERT_TRUE(node >= self.mNodePool && node < self.mNextFreeNode);
        // The previous link is followed without a null test: the first node of a chain must have
        // something before it whose next link leads back to it.
        ASSERT_EQ(node->mPrevInBucket->mNextInBucket, node);
        if (node->mNextInBucket) {
            ASSERT_EQ(node->mNextInBucket->mPrevInBucket, node);
        }
        // A state of 7 means an overlapping pair without the bar of bit 8, so a node held by a
        // barred or parted pair fails here.
        ASSERT_EQ(Morvek::ClothPairState(self.mPairStates, node->mHi, node->mLo), 7u);
    }
    EXPECT_EQ(listed, used);
}

TEST_F(ClothSelfTest, AtAFullPoolAFurtherPairWaitsUntilItsOverlapEndsAndBeginsAgain)
{
    // An exclusion distance of 0 lifts the rest-distance rule, leaving the other bars: a particle
    // with itself, two fixed ones and spring ends. That keeps enough pairs to overrun the pool.
    ClothPiece* piece = Sheet("<mSelfCollisionRepulseExclDist>0</mSelfCollisionRepulseExclDist>");
    ASSERT_TRUE(piece && piece->mSetUp && !piece->mFailed);
    Morvek::ClothSkinPart& skin = piece->mSkin;
    Morvek::ClothSelfCollider& self = piece->mSelfCollision;
    const uint32_t n = skin.mParticleCount;
    auto run = [&] {
        self.PrepareStep(0.02f);
        self.Params()->mContactCapacity = 0;
        Morvek::ClothSelfCollideMain(self.Params());
        self.TakeBack();
        ExpectPoolIntact(self);
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
    // With jitter up to 0.05 either way, two particles are at most 0.1 apart on an axis, under r =
    // 0.3. All 630 pairs overlap, and those that are not barred far outnumber the 180 nodes.
    for (uint32_t i = 0; i < n; ++i)
        skin.mParticleHot[i].mPos = Vec4(jitter(random), jitter(random), jitter(random), 0.0f);
    run();
    ASSERT_EQ(self.mFreeNodeCount, 0) << "more overlapping pairs than nodes";
    // An overlapping pair the pool had no node for.
    const PairSet active = ActivePairs(self);
    // Zero in first stands for nothing found, which is unambiguous because a pair's higher index
    // is at least 1. It also ends the outer loop, as the break leaves just the inner one.
    std::pair<uint32_t, uint32_t> waiting{0, 0};
    for (uint32_t a = 0; a < n && !waiting.first; ++a)
        for (uint32_t b = 0; b < a; ++b)
            if (Morvek::ClothPairState(self.mPairStates, a, b) == 7 && !active.count({a, b})) {
                waiting = {a, b};
                break;
            }
    ASSERT_NE(waiting.first, 0u);
    // Nothing has moved, so no overlap begins in this run. A pair is taken up at the moment its
    // overlap begins, and that moment has passed for the waiting one.
    run();
    EXPECT_FALSE(ActivePairs(self).count(waiting)) << "still waiting while it overlaps";
    // Its first particle leaves and comes back; half the others leave for good, so there is room then.
    Vec4& x = skin.mParticleHot[waiting.first].mPos;
    const Vec4 home = x;
    x.x += 10.0f;
    // The shifted half stays together, so its own pairs go on; the pairs between it and the
    // particles left behind end and give their nodes back. Both particles of the waiting pair are
    // spared, so they can meet again.
    for (uint32_t i = 0; i < n; i += 2)
        if (i != waiting.first && i != waiting.second)
            skin.mParticleHot[i].mPos.x += 20.0f;
    run();
    // The returning particle can begin at most 35 overlaps, so more than 36 free nodes ensure that
    // the waiting pair finds one whatever the order.
    EXPECT_GT(self.mFreeNodeCount, int32_t(n));
    x = home;
    run();
    EXPECT_TRUE(ActivePairs(self).count(waiting)) << "added when its overlap began again";
}

TEST(ClothSelfPairTest, TheRepulsionPushesApartMirrorsReversedPairsInModeThreeAndNeedsStrength)
{
    // The particles lie along (0.6, 0.8). In mode 3 the reference positions give the direction
    // they should keep; against a reference of (-1, 0) the dot product is -0.6, so the push is
    // mirrored across that axis: 0.6 - 2 · 0.6 = -0.6 in x, with y kept. The first case has the
    // same reversed references with the mask off, and they must not matter.
    struct Case {
        const char* what;
        bool reflect;
        Vec4 refA, refB;
        float strength;
        Vec4 pushOnB;  // per unit of (r - L)·s
    } const cases[] = {
        {"plain push", false, {0, 0, 0, 0}, {-1, 0, 0, 0}, 10.0f, {0.6f, 0.8f, 0, 0}},
        {"mode 3, same order", true, {0, 0, 0, 0}, {1, 0, 0, 0}, 10.0f, {0.6f, 0.8f, 0, 0}},
        {"mode 3, reversed", true, {0, 0, 0, 0}, {-1, 0, 0, 0}, 10.0f, {-0.6f, 0.8f, 0, 0}},
        {"no strength", false, {0, 0, 0, 0}, {1, 0, 0, 0}, 0.0f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Morvek::ClothParticleHotData hot[2];
        std::memset(static_cast<void*>(hot), 0, sizeof hot);
        hot[0].mPos = Vec4(0, 0, 0, 0), hot[1].mPos = Vec4(0.06f, 0.08f, 0, 0);  // 0.1 apart
        hot[0].mMatrixIndex = 0, hot[1].mMatrixIndex = 1;
        Vec4 references[2] = {c.refA, c.refB};
        Vec4 blocks[4] = {};
        Morvek::ClothCouplingRecord records[2];
        ClothSelfCollideParams p;
        std::memset(static_cast<void*>(&p), 0, sizeof p);
        p.mRadius = Vec4(0.3f, 0.3f, 0.3f, 0.3f), p.mRadiusSq = Vec4(0.09f, 0.09f, 0.09f, 0.09f);
        p.mStrength = Vec4(c.strength, c.strength, c.strength, c.strength);
        // A lane mask, not a number: all bits set would be a NaN as a float, so the pattern is
        // carried over bit by bit.
        const float mask = std::bit_cast<float>(c.reflect ? 0xFFFFFFFFu : 0u);
        p.mReflectMask = Vec4(mask, mask, mask, mask);
        p.mParticles = hot;
        p.mReferencePositions = references;
        p.mStiffnessDiag = blocks;
        p.mContactStart = p.mContactCursor = records;
        p.mContactCapacity = 2;
        Morvek::ClothSelfCollidePair(p, 0, 1);
        // For strength 10 this is 0.2 · 10 = 2, so the plain push on particle 1 is (1.2, 1.6), and
        // particle 0 gets the opposite.
        const float g = (0.3f - 0.1f) * c.strength;
        EXPECT_NEAR(hot[1].mVuror.x, g * c.pushOnB.x, 2e-3f);
        EXPECT_NEAR(hot[1].mVuror.y, g * c.pushOnB.y, 2e-3f);
        EXPECT_NEAR(hot[0].mVuror.x, -hot[1].mVuror.x, 1e-6f);
        EXPECT_EQ(p.mContactCount, 1u);
        // The record holds the push direction times √s, so its squared length is the strength, 10.
        // The diagonal block gets the negative product, -10 · 0.6² = -3.6 in x, where a mirrored
        // sign squares away. A pair without strength still takes up a record, one of zeros.
        const Vec4 u = records[0].Direction();
        EXPECT_NEAR(u.x * u.x + u.y * u.y + u.z * u.z, c.strength, 2e-2f) << "K = u uᵀ = s dir dirᵀ";
        EXPECT_NEAR(blocks[0].x, -c.strength * c.pushOnB.x * c.pushOnB.x, 2e-2f);
        // Beyond r, or with the region full, nothing more.
        p.mContactCapacity = 1;
        // The one record allowed is already in use, so this call must not write a second or raise
        // the count.
        Morvek::ClothSelfCollidePair(p, 0, 1);
        EXPECT_EQ(p.mContactCount, 1u);
    }
}

// Turn compensation on a set-up sheet, the owner turned about its vertical.
class ClothTurnTest : public ClothSelfTest {
protected:
    void Turn(float degrees)
    {
        // The angle adds to the earlier turns. Four entries of the matrix are written, and the
        // rest keep their values. A growing heading takes the x axis towards -z, which sets the
        // sign in the angle checks below.
        const float a = degrees * 3.14159265f / 180.0f;
        heading += a;
        VintraMath::Mat44& m = location.matrix;
        m.m[0][0] = std::cos(heading), m.m[0][2] = -std::sin(heading);
        m.m[2][0] = std::sin(heading), m.m[2][2] = std::cos(heading);
    }
    float heading = 0.0f;
};

TEST_F(ClothTurnTest, ASharpTurnTurnsTheClothAndOpensAWindowOfThirtySensitiveSteps)
{
    ClothPiece* piece = Sheet();
    ASSERT_TRUE(piece && piece->mSetUp);
    Morvek::ClothSkinPartPost& post = piece->mSkinPost;
    Morvek::ClothSkinPart& skin = piece->mSkin;
    // The previous matrix and its inverse must agree with each other and with a heading of 0, so
    // that the first turn is measured from a known pose.
    skin.mPrevWorldMatrix = VintraMath::Mat44();
    skin.mPrevWorldMatrixInv = VintraMath::Mat44();
    post.PrepareStep(0.02f);  // the first step takes the axis
    struct Case {
        uint8_t mode;
        float degrees;
        bool turned;
        float window;
    } const cases[] = {
        {0, 20.0f, false, 0.0f}, {0, 70.0f, true, 30.0f}, {0, 16.0f, true, 30.0f},  // within the window
        {0, 10.0f, false, 29.0f}, {1, 16.0f, true, 30.0f}, {1, 14.0f, false, 29.0f},
    };
    // The cases run on one piece and their order matters. With the window shut 20 degrees do
    // nothing; 70 open it at 30 steps, and then 16 are enough. A step that does not turn the cloth
    // uses up one, 30 to 29, and the next turn sets it to 30 again.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, mode " << int(c.mode));
        skin.mRotateCompensatorMode = c.mode;
        const Vec4 before = skin.mParticleHot[7].mPos;
        Turn(c.degrees);
        post.PrepareStep(0.02f);
        const Vec4 after = skin.mParticleHot[7].mPos;
        EXPECT_FLOAT_EQ(post.mVurorRotateFrames, c.window);
        if (!c.turned) {
            EXPECT_EQ(after.x, before.x);
            continue;
        }
        // Turned about the vertical through the origin by the angle, the height kept.
        const float a = c.degrees * 3.14159265f / 180.0f;
        EXPECT_NEAR(after.y, before.y, 1e-4f);
        EXPECT_NEAR(std::hypot(after.x, after.z), std::hypot(before.x, before.z), 1e-3f);
        const float turnedBy = std::atan2(before.z, before.x) - std::atan2(after.z, after.x);
        // The remainder folds the difference into half a turn either way, and the absolute value
        // leaves the sense of the turn to the next test.
        EXPECT_NEAR(std::fabs(std::remainder(turnedBy, 6.2831853f)), a, 1e-3f);
    }
}

} // namespace

namespace {

// The angle the point turned by about the vertical, in the sense the owner's heading grows.
float TurnedBy(const Vec4& before, const Vec4& after)
{
    // The point (1, 0, 0) turned by a heading of 70 degrees ends at an angle of -70, so before
    // minus after gives +70. Without the remainder, a point crossing the cut of atan2 would be a
    // full turn off.
    return std::remainder(std::atan2(before.z, before.x) - std::atan2(after.z, after.x), 6.2831853f);
}

TEST_F(ClothTurnTest, TheClothAndItsShapesTurnWithTheOwnerEitherWayUnlessABehaviourDrivesIt)
{
    ClothPiece* piece = Sheet();
    ASSERT_TRUE(piece && piece->mSetUp);
    Morvek::ClothSkinPartPost& post = piece->mSkinPost;
    Morvek::ClothSkinPart& skin = piece->mSkin;
    skin.mPrevWorldMatrix = VintraMath::Mat44();
    skin.mPrevWorldMatrixInv = VintraMath::Mat44();
    Morvek::ClothBodyCollider& collider = piece->mCollision;
    Morvek::ClothBodyShape* floor = nullptr;
    for (int32_t i = 0; i < collider.mShapeCount; ++i)
        if (collider.mShapes[i].mFlags & Morvek::kShapeFloor)
            floor = &collider.mShapes[i];
    ASSERT_NE(floor, nullptr);
    // The services are shared by the whole program, so this copy is put back at the end. A fatal
    // assertion added between here and there would leave the test's stub installed for later
    // tests.
    const Morvek::ClothServices saved = Morvek::GetClothServices();
    post.PrepareStep(0.02f);
    struct Case {
        float degrees;
        bool behaviour;
        bool turned;
    } const cases[] = {{70.0f, false, true}, {-70.0f, false, true}, {-70.0f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees" << (c.behaviour ? ", a behaviour drives" : ""));
        // Shut again for each case, so that a window of 30 afterwards was opened by this very
        // turn.
        post.mVurorRotateFrames = 0.0f;
        Morvek::GetClothServices().behaviorBodyPart =
            c.behaviour ? [](uint32_t, int, MorvekPhysicsEntity_Base**) { return 0; } : saved.behaviorBodyPart;
        const Vec4 before = skin.mParticleHot[7].mPos;
        // The floor's x axis is packed as a horizontal point, so the same angle function measures
        // particles and shapes.
        const Vec4 axisBefore(floor->mWorldMatrix.m[0][0], 0, floor->mWorldMatrix.m[0][2], 0);
        Turn(c.degrees);
        post.PrepareStep(0.02f);
        EXPECT_FLOAT_EQ(post.mVurorRotateFrames, 30.0f) << "the window opens either way";
        const Vec4 after = skin.mParticleHot[7].mPos;
        const Vec4 axisAfter(floor->mWorldMatrix.m[0][0], 0, floor->mWorldMatrix.m[0][2], 0);
        const float a = c.turned ? c.degrees * 3.14159265f / 180.0f : 0.0f;
        EXPECT_NEAR(TurnedBy(before, after), a, 1e-3f) << "the particles";
        EXPECT_NEAR(TurnedBy(axisBefore, axisAfter), a, 1e-3f) << "the shapes";
    }
    Morvek::GetClothServices() = saved;
}

// The first frame's post program: fixed particles on their skin, at rest; free ones left alone.
TEST(ClothSkinPostTest, TheFirstFramePutsFixedParticlesOnTheirSkinAtRest)
{
    Morvek::ClothParticle particles[2];
    Morvek::ClothParticleHotData hot[2];
    std::memset(static_cast<void*>(particles), 0, sizeof particles);
    std::memset(static_cast<void*>(hot), 0, sizeof hot);
    // Both particles start out alike, so the differences checked below come from the fixed flag
    // alone.
    for (int i = 0; i < 2; ++i) {
        particles[i].mSkinnedPosition = Vec4(1, 2, 3, 0);
        particles[i].mPositionCorrection = Vec4(0.1f, 0, 0, 0);
        hot[i].mPos = Vec4(5, 5, 5, 0);
        hot[i].mVel = Vec4(0, -1, 0, 0);
    }
    hot[0].mFlags = Morvek::kClothParticleFixed;
    Morvek::ClothSkinPartPostRun(particles, hot, 2);
    EXPECT_EQ(hot[0].mPos.x, 1.0f);
    EXPECT_EQ(hot[0].mPos.z, 3.0f);
    EXPECT_EQ(hot[0].mVel.y, 0.0f);
    EXPECT_EQ(particles[0].mPositionCorrection.x, 0.0f);
    EXPECT_EQ(hot[1].mPos.x, 5.0f);
    EXPECT_EQ(hot[1].mVel.y, -1.0f);
    EXPECT_EQ(particles[1].mPositionCorrection.x, 0.1f);
}

} // namespace

namespace {

// A sheet folded over along its middle, the top layer thrown at the bottom one:
// with self-collision the layers keep at least half the repulsion distance apart,
// without it they pass.
TEST_F(ClothSelfTest, AFoldedSheetsLayersStayAtLeastHalfTheRepulsionDistanceApart)
{
    // The run without self-collision is the control: it shows that the throw really brings the
    // layers together, so the first run cannot pass merely because nothing happened.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "self-collision on" : "self-collision off");
        if (manager)
            manager->DestroyAllComps();
        ClothPiece* piece = Sheet(
            "<mGravityMultiplier>0</mGravityMultiplier><mSelfCollisionRepulseExclDist>1.5</mSelfCollisionRepulseExclDist>");
        ASSERT_TRUE(piece && piece->mSetUp && !piece->mFailed);
        // Switched after the sheet is built, so both runs share the same set-up and differ only in
        // this flag.
        piece->mSkin.mUsesSelfCollision = on ? 1 : 0;
        for (int frame = 0; frame < 20; ++frame)  // past the blend-in that holds a new piece on its skin
            Frame(1.0f / 30.0f);
        manager->FinishFrame();
        Morvek::ClothSkinPart& skin = piece->mSkin;
        ASSERT_EQ(skin.mParticleCount, 36u);
        for (uint32_t i = 0; i < 36; ++i) {
            // Row 3 folds back over row 2, row 4 over row 1 and row 5 over row 0, since 5 - r
            // gives the depth. The layers start 0.2 apart, and at 1.5 a second the upper one would
            // cover that in 0.13 s, about four of the 30 frames.
            const float r = float(i / 6), c = float(i % 6);
            const bool top = i / 6 >= 3;
            skin.mParticleHot[i].mPos = top ? Vec4(c, 0.2f, 5.0f - r, 0) : Vec4(c, 0, r, 0);
            skin.mParticleHot[i].mVel = top ? Vec4(0, -1.5f, 0, 0) : Vec4(0, 0, 0, 0);
        }
        float nearest = 1e9f;
        for (int frame = 0; frame < 30; ++frame) {
            Frame(1.0f / 30.0f);
            manager->FinishFrame();
            // Rows 4 and 5 lie over rows 1 and 0, three and five rest rows away.
            for (uint32_t a = 24; a < 36; ++a)
                for (uint32_t b = 0; b < 12; ++b) {
                    const Vec4 d = Morvek::ClothSub(skin.mParticleHot[a].mPos, skin.mParticleHot[b].mPos);
                    // The minimum runs over all the frames, so a brief pass through the other
                    // layer counts too. Rows 3 and 2 are left out: they join at the fold, where
                    // being near each other is normal.
                    nearest = std::min(nearest, Morvek::ClothLength3(d));
                }
        }
        if (on)
            EXPECT_GE(nearest, 0.15f);
        else
            EXPECT_LT(nearest, 0.15f) << "the throw brings the layers together";
    }
}

} // namespace

namespace {

TEST_F(ClothSelfTest, AParticleThatDoesNotSelfCollideTakesNoPartAndPairsWithNone)
{
    // Built by hand because Sheet marks every vertex as colliding. Vertex 20 stays a particle of
    // the cloth but is no participant, hence 35 against a particle count of 36.
    cloth_test::ClothMesh mesh = Grid(6, 6, {1.0f});
    for (cloth_test::Vertex& v : mesh.vertices)
        v.vertexFlags = 1.0f;
    mesh.vertices[20].vertexFlags = 0.0f;
    UseMeshes({mesh});
    Cloth({Definition(std::string(kSelfFields) + "<mSelfCollisionRepulseExclDist>0</mSelfCollisionRepulseExclDist>")});
    manager->PrepareRender();
    ClothPiece* piece = Piece();
    ASSERT_TRUE(piece && piece->mSetUp && !piece->mFailed);
    const Morvek::ClothSelfCollider& self = piece->mSelfCollision;
    const uint32_t n = piece->mSkin.mParticleCount;
    EXPECT_EQ(self.mParticipantCount, int32_t(n - 1));
    for (uint32_t j = 0; j < n; ++j)
        EXPECT_TRUE(Morvek::ClothPairState(self.mPairStates, 20, j) & 8) << j;
    EXPECT_FALSE(Morvek::ClothPairState(self.mPairStates, 21, 33) & 8) << "two colliding free particles far apart";
}

} // namespace

// Component transforms in and out, the velocities parts take on insertion,
// and the two behaviours of this kit in the physics world: a relaxed body
// falling onto the floor and a column holding a bent pose.
#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace kittest;

constexpr float kPi = 3.14159265f;

// m turned about y by angle around the point (px, pz).
ART::Matrix44 turnedAboutY(const ART::Matrix44& m, float angle, float px, float pz)
{
    // Seen from above the turn is right-handed about +y: at 90 degrees the point (1, 0) in x and z
    // goes to (0, -1).
    const float c = std::cos(angle), s = std::sin(angle);
    ART::Matrix44 out = m;
    // row vectors: v' = v × R with R's rows the turned axes
    const auto turn = [&](float& x, float& z) {
        // Both results are worked out before either is stored, because each needs the old x and
        // the old z.
        const float nx = c * x + s * z;
        const float nz = -s * x + c * z;
        x = nx;
        z = nz;
    };
    // Rows 0 to 2 are directions and turn without regard to the centre. Row 3 is the position, so
    // it is taken relative to (px, pz), turned and moved back.
    for (int r = 0; r < 3; ++r)
        turn(out.m[r][0], out.m[r][2]);
    float x = out.m[3][0] - px, z = out.m[3][2] - pz;
    turn(x, z);
    out.m[3][0] = x + px;
    out.m[3][2] = z + pz;
    return out;
}

// The expected values follow from the other fields and the frame time of 1/30 that the test sets:
// speed is -dx × 30 × multiplier and spin is turn × 30 × multiplier. For dx = -0.1 and multiplier
// 0.5 that gives a speed of 1.5.
struct VelocityCase {
    const char* what;
    float multiplier;
    float dx;        // slot 1 is slot 0 moved by (dx, 0, 0)
    float turn;      // and turned about y by −turn about the part's centre
    float expectedSpeed;
    float expectedSpin;
};

class KitInsertionVelocity : public ::testing::TestWithParam<VelocityCase> {};

TEST_P(KitInsertionVelocity, PartsMoveFromThePreviousSlotToTheCurrentOverTheFrameTime)
{
    const VelocityCase c = GetParam();
    KitScene scene;
    ART::Agent* agent = scene.context->createAgent(kColumnRig);
    std::vector<ART::Matrix44> now = restPose(*scene.context, agent);
    movePose(now, 0, 3, 0);
    std::vector<ART::Matrix44> before = now;
    for (ART::Matrix44& m : before) {
        // The turn is about the part's own position, so its centre stays where it is and the
        // turned case expects spin without linear speed.
        m = turnedAboutY(m, -c.turn, m.m[3][0], m.m[3][2]);
        m.m[3][0] += c.dx;
    }
    // Frame time, multiplier and both slots have to be in place before insertAgent, since the
    // velocities are read right after it with no frame stepped in between. Slot 0 holds the
    // current pose and slot 1 the previous one.
    scene.plugin->setFrameTime(1.0f / 30.0f);
    scene.context->setVelocityMultiplier(c.multiplier);
    ASSERT_TRUE(scene.context->setComponentTransforms(agent, now.data(), 3, 0));
    ASSERT_TRUE(scene.context->setComponentTransforms(agent, before.data(), 3, 1));
    ASSERT_TRUE(scene.context->insertAgent(agent));
    for (const char* part : {"base", "middle", "top"}) {
        const hkpRigidBody* body = scene.context->getPartBody(0, part);
        EXPECT_NEAR(body->getLinearVelocity()(0), c.expectedSpeed, 1e-4f) << part;
        EXPECT_NEAR(body->getLinearVelocity()(1), 0.0f, 1e-4f) << part;
        EXPECT_NEAR(body->getAngularVelocity()(1), c.expectedSpin, 1e-4f) << part;
    }
    // read right after insertion: slot 0, in rig order
    std::vector<ART::Matrix44> out(3);
    // No frame has run since the insertion, so the poses must come back as they were given. Only
    // the first three columns are compared; the fourth is left out.
    ASSERT_EQ(scene.context->getComponentTransforms(agent, out.data(), 3), 3);
    for (size_t i = 0; i < 3; ++i)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(out[i].m[r][k], now[i].m[r][k], 1e-5f) << i << " " << r << " " << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, KitInsertionVelocity,
                         ::testing::Values(VelocityCase{"moved", 1.0f, -0.1f, 0.0f, 3.0f, 0.0f},
                                           VelocityCase{"halved", 0.5f, -0.1f, 0.0f, 1.5f, 0.0f},
                                           VelocityCase{"still", 0.0f, -0.1f, 0.0f, 0.0f, 0.0f},
                                           VelocityCase{"turned", 1.0f, 0.0f, 0.1f, 0.0f, 3.0f}),
                         [](const ::testing::TestParamInfo<VelocityCase>& info) { return std::string(info.param.what); });

TEST(KitTransforms, WithoutAPreviousSlotPartsStartStill)
{
    KitScene scene;
    ART::Agent* agent = scene.context->createAgent(kColumnRig);
    std::vector<ART::Matrix44> now = restPose(*scene.context, agent);
    movePose(now, 1, 2, 0);
    scene.context->setComponentTransforms(agent, now.data(), 3, 0);
    ASSERT_TRUE(scene.context->insertAgent(agent));
    const hkpRigidBody* top = scene.context->getPartBody(0, "top");
    // Compared exactly and without a tolerance: with no previous slot there is no difference to
    // divide, so the speed has to be a true zero.
    EXPECT_EQ(top->getLinearVelocity().length3(), 0.0f);
    // The top part rests at x = 1.6 and the pose was moved by 1, which gives 2.6.
    EXPECT_NEAR(top->getPosition()(0), 2.6f, 1e-5f);
    // Slots other than 0 and 1 and a null array are refused with false.
    EXPECT_FALSE(scene.context->setComponentTransforms(agent, now.data(), 3, 2));
    EXPECT_FALSE(scene.context->setComponentTransforms(agent, nullptr, 3, 0));
}

// Steps the relaxed body dropped flat from 2 m; the parts' heights and joints at the end.
struct DropResult {
    // Heights are those of a part's core, without its radius. The surface reaches one radius below
    // the low value and one above the high value, which is how the test below reads them.
    std::vector<float> lows, highs, radii;
    std::vector<ART::JointReading> joints;
    std::vector<ART::Matrix44> pose;
};

// Builds a scene of its own on each call, so two calls share no state and their results can be
// compared for repeatability.
DropResult dropRelaxedBody()
{
    KitScene scene;
    ART::Agent* agent = scene.context->createAgent(kBodyRig);
    std::vector<ART::Matrix44> pose = restPose(*scene.context, agent);
    movePose(pose, 0, 2.0f + 0.07f, 0);
    // Only slot 0 is set, so the body starts at rest and gravity alone moves it.
    scene.context->setComponentTransforms(agent, pose.data(), 11, 0);
    scene.context->insertAgent(agent);
    EXPECT_TRUE(scene.send(agent, "relax"));
    for (int i = 0; i < 180; ++i)
        scene.frame();
    DropResult r;
    for (int p = 0; p < 11; ++p) {
        float low = 0, high = 0, radius = 0;
        ART::TestView::partCoreHeights(*scene.context, agent, p, low, high, radius);
        r.lows.push_back(low);
        r.highs.push_back(high);
        r.radii.push_back(radius);
        r.joints.push_back(ART::TestView::joint(*scene.context, agent, p));
    }
    r.pose.resize(11);
    scene.context->getComponentTransforms(agent, r.pose.data(), 11);
    return r;
}

TEST(KitPhysics, ARelaxedBodyDroppedOnTheFloorComesToLieOnItWithinItsJointLimits)
{
    const DropResult r = dropRelaxedBody();
    for (size_t p = 0; p < 11; ++p) {
        EXPECT_GE(r.lows[p] - r.radii[p], -0.02f) << p;  // none below the floor
        // A part lying flat has its whole core about one radius above the floor. With a radius of
        // 0.05 the highest core point may be at 0.07; a part propped up or standing on end exceeds
        // that.
        EXPECT_LE(r.highs[p], r.radii[p] + 0.02f) << p;  // the whole part lies on it
        const ART::JointReading& j = r.joints[p];
        // Kind 2 is checked against a cone and a twist range, kind 3 against a hinge range.
        // Readings of other kinds are passed over. The 0.05 is slack for a solver that meets
        // limits only approximately.
        if (j.kind == 2) {
            EXPECT_LE(j.swing, j.coneLimit + 0.05f) << p;
            EXPECT_GE(j.twist, j.twistMin - 0.05f) << p;
            EXPECT_LE(j.twist, j.twistMax + 0.05f) << p;
        } else if (j.kind == 3) {
            EXPECT_GE(j.hingeAngle, j.hingeMin - 0.05f) << p;
            EXPECT_LE(j.hingeAngle, j.hingeMax + 0.05f) << p;
        }
    }
    // The comparison is bytewise, so a difference in the last bit of one float already counts as
    // two different runs.
    const DropResult again = dropRelaxedBody();
    EXPECT_EQ(std::memcmp(r.pose.data(), again.pose.data(), sizeof(ART::Matrix44) * 11), 0) << "two runs differ";
}

// The column bent up 45° at each joint (about z, from the joint's pivot).
std::vector<ART::Matrix44> bentColumn(const ART::Context& context, const ART::Agent* agent)
{
    // Starts from the straight rest pose and leaves part 0 as it is; only the two parts above it
    // are bent.
    std::vector<ART::Matrix44> pose = restPose(context, agent);
    const auto bendAboutZ = [](ART::Matrix44& m, float angle, float px, float py) {
        const float c = std::cos(angle), s = std::sin(angle);
        for (int r = 0; r < 4; ++r) {
            const bool point = r == 3;
            // x and y are both read before either is written. The pivot is subtracted and added
            // back only for row 3, the position, because the other rows are directions.
            const float x = m.m[r][0] - (point ? px : 0), y = m.m[r][1] - (point ? py : 0);
            m.m[r][0] = c * x - s * y + (point ? px : 0);
            m.m[r][1] = s * x + c * y + (point ? py : 0);
        }
    };
    // both upper parts turn about the first joint, the top again about the second (where it has moved)
    bendAboutZ(pose[1], kPi / 4, 0.4f, 0.1f);
    bendAboutZ(pose[2], kPi / 4, 0.4f, 0.1f);
    // At rest the second joint lies 0.8 beyond the first one. After the first bend it is at about
    // (0.966, 0.666), and the second bend has to use this moved pivot or the top part would come
    // off its joint. The top ends up turned by 90 degrees in all.
    const float jx = 0.4f + 0.8f * std::cos(kPi / 4), jy = 0.1f + 0.8f * std::sin(kPi / 4);
    bendAboutZ(pose[2], kPi / 4, jx, jy);
    return pose;
}

TEST(KitPhysics, AColumnHoldingABentPoseKeepsItUntilStoppedAndThenFallsFlat)
{
    KitScene scene;
    ART::Agent* agent = scene.context->createAgent(kColumnRig);
    const std::vector<ART::Matrix44> pose = bentColumn(*scene.context, agent);
    scene.context->setComponentTransforms(agent, pose.data(), 3, 0);
    // Both slots get the same pose, so the column starts without velocity and the hold is not
    // helped or disturbed by a first push.
    scene.context->setComponentTransforms(agent, pose.data(), 3, 1);
    ASSERT_TRUE(scene.context->insertAgent(agent));
    ASSERT_TRUE(scene.send(agent, "hold pose"));
    // Keeps the largest deviation over all 120 frames, not just the last one, so a column that
    // sags and recovers still fails. Part 0 is left out because it has no joint above it.
    float worst = 0.0f;
    for (int i = 0; i < 120; ++i) {
        scene.frame();
        for (int p = 1; p < 3; ++p)
            worst = std::max(worst, std::fabs(ART::TestView::joint(*scene.context, agent, p).swing - kPi / 4));
    }
    EXPECT_LE(worst, 5.0f * kPi / 180.0f);
    EXPECT_TRUE(scene.send(agent, "Stop_All_Behaviours"));
    for (int i = 0; i < 180; ++i)
        scene.frame();
    for (int p = 0; p < 3; ++p) {
        float low = 0, high = 0, radius = 0;
        ART::TestView::partCoreHeights(*scene.context, agent, p, low, high, radius);
        EXPECT_LE(high, radius + 0.03f) << p;
    }
}

} // namespace

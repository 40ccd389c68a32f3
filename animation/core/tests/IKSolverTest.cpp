/*
 * Checks the two-bone limb solver and the root offset search by the geometry of their results:
 * bone lengths, distances to goals, directions and sides. The limb tests pass three joints, a goal
 * and an optional hinge axis to SolveLimb and measure the three joints it writes. The hinge step
 * is also tested alone, since its damping decides whether a nearly straight knee gets to its goal.
 * The root tests shift limb roots toward goals out of reach, first on bare arrays, then on a posed
 * skeleton.
 */
#include "animation/core/IKSolver.h"

#include "animation/core/Pose.h"
#include "animation/core/VecOps.h"
#include "animation/core/tests/PoseTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using Morvek::Animation::IKSolver;
using Morvek::Animation::Pose;
using namespace Morvek::Animation::VecOps;
using PoseTest::Move;

namespace {

constexpr float kPi = 3.14159265f;

// A leg: hip, knee bent forward (hinge about x), ankle.
struct Leg {
    // Each bone is sqrt(1² + 0.5²) = 1.118 long, so the leg spans at most 2.236, while hip and
    // ankle start 2 apart. All joints lie in the y-z plane, which is why the knee bends about x.
    TQPair joints[3] = {Move(0, 2, 0), Move(0, 1, 0.5f), Move(0, 0, 0)};
    float Upper() const { return Length(Sub(joints[1].t, joints[0].t)); }
    float Lower() const { return Length(Sub(joints[2].t, joints[1].t)); }
};

bool Finite(TQPair const& t)
{
    for (float f : {t.t.x, t.t.y, t.t.z, t.q.x, t.q.y, t.q.z, t.q.w})
        if (!std::isfinite(f))
            return false;
    return true;
}

// One tolerance serves two scales. For unit quaternions the dot product is the cosine of half the
// angle between the rotations, so 1e-4 lets about 1.6° through while positions must agree to
// 0.0001.
void ExpectNear(TQPair const& a, TQPair const& b, float tol)
{
    EXPECT_NEAR(a.t.x, b.t.x, tol);
    EXPECT_NEAR(a.t.y, b.t.y, tol);
    EXPECT_NEAR(a.t.z, b.t.z, tol);
    // q and −q are the same rotation.
    float const dot = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tol);
}

TEST(IKSolver, GoalAtTheEndJointLeavesTheLimbAsItIs)
{
    IKSolver ik;
    Leg leg;
    leg.joints[2].q = PoseTest::TurnZ(0.3f);
    TQPair out[3];
    ik.SolveLimb(leg.joints, leg.joints[2], nullptr, out);
    for (int k = 0; k < 3; ++k)
        ExpectNear(out[k], leg.joints[k], 1e-5f);
}

TEST(IKSolver, FarGoalPointsTheLimbAtItAndStretchesItByTheLargestStretchOnly)
{
    IKSolver ik;
    Leg leg;
    TQPair const goal = Move(3, -6, 4);
    TQPair out[3];
    ik.SolveLimb(leg.joints, goal, nullptr, out);

    Vec4 const reach = Sub(out[2].t, out[0].t);
    Vec4 const wanted = Sub(goal.t, leg.joints[0].t);
    EXPECT_NEAR(Dot(reach, wanted) / (Length(reach) * Length(wanted)), 1.0f, 1e-5f);
    // Bone lengths are summed rather than measuring hip to ankle, so the 0.1 of stretch is found
    // even if damping leaves the knee slightly bent.
    float const before = leg.Upper() + leg.Lower();
    float const after = Length(Sub(out[1].t, out[0].t)) + Length(Sub(out[2].t, out[1].t));
    EXPECT_NEAR(after - before, 0.1f, 1e-4f);
    // Giving both sides the same rotation reduces this to a comparison of the hip's position; the
    // hip's rotation has to change to aim the limb.
    ExpectNear(TQPair(out[0].t, Quat()), TQPair(leg.joints[0].t, Quat()), 1e-5f);
}

TEST(IKSolver, ReachableGoalIsReachedWithTheBonesKeptAndTheHingeBentAboutItsAxis)
{
    struct Case {
        char const* what;
        TQPair goal;
    };
    // From the hip these goals are 1.52, 1.92 and 1.41 away, all within 2.236. The last quaternion
    // has unit length: 0.2² + 0.96 = 1.
    Case const cases[] = {
        {"nearer, turned", TQPair(Vec4(0.5f, 0.6f, 0.3f), PoseTest::TurnZ(0.4f))},
        {"further, straight ahead", Move(0.0f, 0.3f, 0.9f)},
        {"to the side", TQPair(Vec4(-0.8f, 1.0f, 0.6f), Quat(0.2f, 0.0f, 0.0f, std::sqrt(0.96f)))},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        IKSolver ik;
        Leg leg;
        TQPair out[3];
        ik.SolveLimb(leg.joints, c.goal, nullptr, out);
        ExpectNear(out[2], c.goal, 1e-4f);
        EXPECT_NEAR(Length(Sub(out[1].t, out[0].t)), leg.Upper(), 1e-4f);
        EXPECT_NEAR(Length(Sub(out[2].t, out[1].t)), leg.Lower(), 1e-4f);
        EXPECT_NEAR(Length(Sub(out[0].t, leg.joints[0].t)), 0.0f, 1e-5f);
        // The knee turned only about the hinge axis: its x axis stays
        // perpendicular to both bones.
        Vec4 const hinge = Rotate(out[1].q, Vec4(1, 0, 0));
        EXPECT_NEAR(Dot(hinge, Sub(out[0].t, out[1].t)), 0.0f, 1e-4f);
        EXPECT_NEAR(Dot(hinge, Sub(out[2].t, out[1].t)), 0.0f, 1e-4f);
    }
}

TEST(IKSolver, ALimbKeepsItsBoneLengthsAndItsJointsAloneReachAGoalInReach)
{
    // threshold and stretch: the solver's settings (degrees, length); a
    // threshold of 180 and no stretch leave the limb nothing but its joints.
    // reached: the end takes the goal; else the limb lies straight toward it.
    struct Case {
        char const* what;
        float threshold, stretch;
        TQPair joints[3];
        Vec4 const* axis;
        TQPair goal;
        bool reached;
    };
    Leg const leg;
    // 0.453 a bone, the knee 0.05 off the hip–ankle line: nearly straight.
    TQPair const straightish[3] = {Move(0, 0, 0), Move(0, -0.45f, -0.05f), Move(0, -0.9f, 0)};
    // The same limb with the knee on the +z side. In both, the knee angle is 2·atan(0.45 / 0.05) =
    // 167°, already past the 145° threshold. The goal 0.81 from the root needs only about 126°, so
    // the joints must bend out of the damped range to get there.
    TQPair const straightishForward[3] = {Move(0, 0, 0), Move(0, -0.45f, 0.05f), Move(0, -0.9f, 0)};
    Vec4 const forward(1, 0, 0);  // the knee's own axis: bends it toward +z
    float const full = 2.0f * std::sqrt(1.25f);
    // 0.3² + 1² + 0.4² = 1.25, so this is a unit vector, and the goal built from it lies exactly
    // at the limb's full length.
    Vec4 const down = Scale(Vec4(0.3f, -1.0f, 0.4f), 1.0f / std::sqrt(1.25f));
    // In the last case the way from root to goal has no direction, but with bones of equal length
    // the limb can still fold fully and put its end there.
    Case const cases[] = {
        {"well in reach, nearly straight, bent back", 145, 0.1f, {straightish[0], straightish[1], straightish[2]},
         nullptr, Move(0.1f, -0.8f, 0.05f), true},
        {"well in reach, nearly straight, bent forward", 145, 0.1f,
         {straightishForward[0], straightishForward[1], straightishForward[2]}, nullptr, Move(0.1f, -0.8f, 0.05f),
         true},
        {"well in reach, nearly straight, own axis", 145, 0.1f,
         {straightishForward[0], straightishForward[1], straightishForward[2]}, &forward,
         TQPair(Vec4(0, -0.7f, 0.2f), PoseTest::TurnZ(0.3f)), true},
        {"in reach, bent", 145, 0.1f, {leg.joints[0], leg.joints[1], leg.joints[2]}, nullptr,
         TQPair(Vec4(0.3f, 0.4f, 0.5f), PoseTest::TurnZ(-0.5f)), true},
        {"at full reach", 180, 0.0f, {leg.joints[0], leg.joints[1], leg.joints[2]}, nullptr,
         Move(leg.joints[0].t.x + full * down.x, leg.joints[0].t.y + full * down.y, leg.joints[0].t.z + full * down.z),
         true},
        {"beyond reach", 180, 0.0f, {leg.joints[0], leg.joints[1], leg.joints[2]}, nullptr, Move(2, -3, 1), false},
        {"at the root", 145, 0.1f, {leg.joints[0], leg.joints[1], leg.joints[2]}, nullptr, leg.joints[0], true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        IKSolver ik;
        ik.SetHingeDampingThresholdDegrees(c.threshold);
        ik.SetMaxLimbStretch(c.stretch);
        TQPair out[3];
        ik.SolveLimb(c.joints, c.goal, c.axis, out);
        for (auto const& t : out)
            ASSERT_TRUE(Finite(t));
        EXPECT_NEAR(Length(Sub(out[1].t, out[0].t)), Length(Sub(c.joints[1].t, c.joints[0].t)), 1e-5f);
        EXPECT_NEAR(Length(Sub(out[2].t, out[1].t)), Length(Sub(c.joints[2].t, c.joints[1].t)), 1e-5f);
        EXPECT_NEAR(Length(Sub(out[0].t, c.joints[0].t)), 0.0f, 1e-5f);
        if (c.reached) {
            EXPECT_NEAR(Length(Sub(out[2].t, c.goal.t)), 0.0f, 1e-4f);
            continue;
        }
        Vec4 const limb = Sub(out[2].t, out[0].t);
        Vec4 const wanted = Sub(c.goal.t, out[0].t);
        EXPECT_NEAR(Dot(limb, wanted) / (Length(limb) * Length(wanted)), 1.0f, 1e-5f);
        // End to end equals the sum of the bones only when the limb is straight.
        EXPECT_NEAR(Length(limb), Length(Sub(c.joints[1].t, c.joints[0].t)) + Length(Sub(c.joints[2].t, c.joints[1].t)),
                    1e-4f);
    }
}

TEST(IKSolver, HingeFollowsTheDesiredAngleExceptWhereItStraightensPastTheDampingThreshold)
{
    struct Case {
        float threshold;  // degrees
        float current, desired;
        bool damped;
    };
    // Angles are in radians, the threshold in degrees: 145° is 2.53. So 1.0 to 3.1 crosses it and
    // 2.6 to 3.1 starts past it, both damped; 3.1 to 1.0 bends away from straight and takes the
    // full step.
    Case const cases[] = {
        {180.0f, 1.0f, 3.0f, false},  {180.0f, 3.0f, 0.5f, false}, {180.0f, 3.5f, 2.0f, false},
        {145.0f, 1.0f, 2.0f, false},  {145.0f, 2.0f, 1.0f, false}, {145.0f, 1.0f, 3.1f, true},
        {145.0f, 2.6f, 3.1f, true},   {145.0f, 3.1f, 1.0f, false}, {145.0f, 3.5f, 2.0f, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.threshold << "° " << c.current << " → " << c.desired);
        IKSolver ik;
        ik.SetHingeDampingThresholdDegrees(c.threshold);
        float const step = ik.HingeStep(c.current, c.desired);
        float const free = c.desired - c.current;
        if (!c.damped) {
            EXPECT_NEAR(step, free, 1e-5f);
            continue;
        }
        EXPECT_LT(std::fabs(step), std::fabs(free));
        EXPECT_GT(step * free, 0.0f);
    }
    // Continuous where the damping starts.
    IKSolver ik;
    float const c0 = ik.GetHingeDampingThreshold();
    // The two desired angles are 0.002 apart, so undamped steps differ by that much; 3e-3 leaves
    // room for it but not for a jump at the threshold.
    EXPECT_NEAR(ik.HingeStep(1.0f, c0 + 1e-3f), ik.HingeStep(1.0f, c0 - 1e-3f), 3e-3f);
}

TEST(IKSolver, ThresholdOf180DegreesReachesAGoalNeedingANearlyStraightKnee)
{
    IKSolver ik;
    ik.SetHingeDampingThresholdDegrees(180.0f);
    ik.SetMaxLimbStretch(0.0f);
    Leg leg;
    // 1.118 per bone: 2.2 of the most 2.236 is nearly straight.
    TQPair const goal = Move(0.0f, -0.2f, 0.0f);
    TQPair out[3];
    ik.SolveLimb(leg.joints, goal, nullptr, out);
    ExpectNear(out[2], goal, 1e-4f);

    // Same goal with the default threshold. It needs a knee angle of about 159°, which damping
    // keeps the hinge from reaching in full, and with no stretch allowed nothing makes up the
    // difference.
    IKSolver damped;
    damped.SetMaxLimbStretch(0.0f);
    damped.SolveLimb(leg.joints, goal, nullptr, out);
    EXPECT_GT(Length(Sub(out[2].t, goal.t)), 1e-3f);
}

TEST(IKSolver, LimbAlongItsHingeAxisKeepsItsHingeAngleWithoutNonNumbers)
{
    IKSolver ik;
    // Both bones lie along x, the default hinge axis, so neither has a part across it and bending
    // about it would move nothing; the hinge angle has no defined value here.
    TQPair const joints[3] = {Move(0, 0, 0), Move(1, 0, 0), Move(2, 0, 0)};
    TQPair out[3];
    ik.SolveLimb(joints, Move(0, 5, 0), nullptr, out);
    for (auto const& t : out)
        EXPECT_TRUE(Finite(t));
    // Still straight, pointing at the goal, 0.1 longer.
    EXPECT_NEAR(out[1].t.y, 1.05f, 1e-4f);
    EXPECT_NEAR(out[2].t.y, 2.1f, 1e-4f);
    EXPECT_NEAR(out[2].t.x, 0.0f, 1e-4f);
}

TEST(IKSolver, OwnHingeAxisReplacesTheDefault)
{
    IKSolver ik;
    Leg leg;
    // About z, the knee's parts lie across the axis only partly; bending
    // about it moves the ankle out of the y-z plane before the swing.
    Vec4 const axis(0, 0, 1);
    TQPair outOwn[3], outDefault[3];
    TQPair const goal = Move(0.2f, 0.8f, 0.4f);
    ik.SolveLimb(leg.joints, goal, &axis, outOwn);
    ik.SolveLimb(leg.joints, goal, nullptr, outDefault);
    EXPECT_GT(Length(Sub(outOwn[1].t, outDefault[1].t)), 1e-3f);
    for (auto const& t : outOwn)
        EXPECT_TRUE(Finite(t));
}

TEST(IKSolver, KneeBendsTheWayItIsBentWhicheverWayItsAxisPoints)
{
    // The leg's knee is bent toward +z; about −x that is a bend of the hinge,
    // about +x the same pose reads as bent far past straight. Either way a
    // goal in reach is reached with the knee still forward. A knee only a
    // little past straight is over-extended: it comes back to bend about its
    // axis, all the way to the goal.
    struct Case {
        char const* what;
        Vec4 axis;
        TQPair joints[3];
        TQPair goal;
        bool reached;
    };
    Leg const leg;
    // The knee 0.1 behind the hip–ankle line: bent back by about 11°.
    TQPair const overStraight[3] = {Move(0, 2, 0), Move(0, 1, -0.1f), Move(0, 0, 0)};
    Case const cases[] = {
        {"axis as bent, nearer", Vec4(-1, 0, 0), {leg.joints[0], leg.joints[1], leg.joints[2]}, Move(0, 0.6f, 0.2f), true},
        {"axis reversed, nearer", Vec4(1, 0, 0), {leg.joints[0], leg.joints[1], leg.joints[2]}, Move(0, 0.6f, 0.2f), true},
        {"axis reversed, further", Vec4(1, 0, 0), {leg.joints[0], leg.joints[1], leg.joints[2]}, Move(0.1f, 0.2f, 0.1f), true},
        {"just past straight, nearer", Vec4(-1, 0, 0), {overStraight[0], overStraight[1], overStraight[2]},
         Move(0, 0.5f, 0), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        IKSolver ik;
        ik.SetMaxLimbStretch(0.0f);
        TQPair out[3];
        ik.SolveLimb(c.joints, c.goal, &c.axis, out);
        for (auto const& t : out)
            ASSERT_TRUE(Finite(t));
        if (c.reached)
            ExpectNear(out[2], c.goal, 1e-4f);
        Vec4 const line = Sub(out[2].t, out[0].t);
        Vec4 const knee = Sub(out[1].t, out[0].t);
        // What is left of the hip-to-knee vector after removing its part along the hip–ankle line.
        // In the starting leg the line is (0, -2, 0) and the knee (0, -1, 0.5), which leaves (0,
        // 0, 0.5).
        Vec4 const off = Sub(knee, Scale(line, Dot(knee, line) / LengthSq(line)));
        // The limb bent back starts at -0.1 here, so its knee has to cross the line.
        EXPECT_GT(off.z, 0.05f);  // the knee forward of the hip–ankle line
    }
}

struct RootCase {
    char const* what;
    std::vector<Vec4> goals;
    std::vector<Vec4> roots;
    std::vector<float> reaches;
    std::vector<int> results;  // any of these
    float maxLength;
};

TEST(IKSolver, RootOffsetIsTheShortestDisplacementThatBringsEveryGoalIntoReach)
{
    // The results follow how many limbs fix the offset: 1 for none, then 2, 3 and 4 for one, two
    // and three. One foot low: 1.5 below with reach 1 gives 0.5 down. Three limbs: the goals stand
    // 1.963 around the y axis, so 1.963² + (1.5 + y)² = 2² gives y = -1.117.
    RootCase const cases[] = {
        {"in reach", {{0.2f, -0.5f, 0}, {-0.2f, -0.5f, 0}}, {{0.1f, 0, 0}, {-0.1f, 0, 0}}, {1, 1}, {1}, 0.0f},
        {"one foot low", {{0.1f, -1.5f, 0}, {-0.1f, -0.5f, 0}}, {{0.1f, 0, 0}, {-0.1f, 0, 0}}, {1, 1}, {2}, 0.51f},
        {"two feet apart", {{1.2f, -1.8f, 0}, {-1.2f, -1.8f, 0}}, {{0.1f, 0, 0}, {-0.1f, 0, 0}}, {1.2f, 1.2f}, {3}, 2.1f},
        {"feet far below", {{0.3f, -9, 0}, {-0.3f, -9, 0}}, {{0.1f, 0, 0}, {-0.1f, 0, 0}}, {1, 1}, {2, 3}, 2.1f},
        {"three limbs",
         {{0, -1.5f, 1.963f}, {-1.7f, -1.5f, -0.9815f}, {1.7f, -1.5f, -0.9815f}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         {2, 2, 2},
         {4},
         2.1f},
    };
    for (RootCase const& c : cases) {
        SCOPED_TRACE(c.what);
        IKSolver ik;
        std::vector<TQPair> goals, roots;
        for (size_t i = 0; i < c.goals.size(); ++i) {
            goals.push_back(TQPair(c.goals[i], Quat()));
            roots.push_back(TQPair(c.roots[i], Quat()));
        }
        // Longer than any maxLength above, so an offset the call failed to write would not pass.
        Vec4 offset(9, 9, 9);
        int const result = ik.ComputeRootOffset(goals.data(), roots.data(), c.reaches.data(), int(goals.size()), offset);
        EXPECT_NE(std::find(c.results.begin(), c.results.end(), result), c.results.end()) << result;
        EXPECT_LE(Length(offset), c.maxLength + 1e-5f);
        // An offset at the 2.1 limit has been cut short and may leave goals out of reach, as with
        // feet 9 below and reaches of 1; a shorter one must bring every goal within reach.
        if (Length(offset) < 2.1f - 1e-4f) {
            for (size_t i = 0; i < goals.size(); ++i)
                EXPECT_LE(Length(Sub(Add(roots[i].t, offset), goals[i].t)), c.reaches[i] + 1e-3f) << i;
        }
    }
}

TEST(IKSolver, TwoFeetOutOfReachMoveTheRootByTheShortestOffset)
{
    // Symmetric feet 1.8 below, 1.1 either side: the shortest shift goes
    // straight down.
    IKSolver ik;
    TQPair const goals[2] = {Move(1.2f, -1.8f, 0), Move(-1.2f, -1.8f, 0)};
    TQPair const roots[2] = {Move(0.1f, 0, 0), Move(-0.1f, 0, 0)};
    float const reaches[2] = {1.2f, 1.2f};
    Vec4 offset;
    // Serving one foot alone would pull the root sideways and leave the other about 1.88 away,
    // beyond 1.2, so both limbs fix the result.
    EXPECT_EQ(ik.ComputeRootOffset(goals, roots, reaches, 2, offset), 3);
    EXPECT_LE(Length(offset), 2.1f);
    EXPECT_NEAR(offset.x, 0.0f, 1e-4f);
    EXPECT_NEAR(offset.z, 0.0f, 1e-4f);
    // 1.1² + (1.8 + y)² = 1.2²
    EXPECT_NEAR(offset.y, -1.8f + std::sqrt(1.44f - 1.21f), 1e-3f);
}

TEST(IKSolver, RootSearchRefusesNineLimbsAndGivesZeroWithoutNonNumbersWhenNothingReaches)
{
    IKSolver ik;
    TQPair goals[9], roots[9];
    float reaches[9];
    for (int i = 0; i < 9; ++i) {
        goals[i] = Move(float(i), -5, 0);
        roots[i] = Move(float(i), 0, 0);
        reaches[i] = 1;
    }
    Vec4 offset(7, 7, 7);
    EXPECT_EQ(ik.ComputeRootOffset(goals, roots, reaches, 9, offset), 0);
    // A refused call leaves the offset as it was, while the search below that finds nothing sets
    // it to zero.
    EXPECT_EQ(offset.x, 7.0f);

    // Coincident centres, and spheres too far apart to meet anywhere.
    TQPair const apart[3] = {Move(0, -3, 0), Move(0, -3, 0), Move(5, -3, 0)};
    TQPair const zero[3] = {};
    // The third goal is 5 from the other two, while two reaches of 1 span 2, so no shift can serve
    // all three.
    float const ones[3] = {1, 1, 1};
    EXPECT_EQ(ik.ComputeRootOffset(apart, zero, ones, 3, offset), 0);
    EXPECT_EQ(Length(offset), 0.0f);
}

TEST(IKSolver, BodyRootAdjustmentMeasuresReachFromTheBasePose)
{
    // root, hips, thigh, shin, foot: the foot's limb root is the thigh.
    std::vector<TQPair> bind = {Move(0, 0, 0), Move(0, 2, 0), Move(0, 0, 0), Move(0, -1, 0), Move(0, -1, 0)};
    PoseTest::Rig rig(PoseTest::Rig::Chain(5), bind);
    Pose pose(rig.skeleton.get());
    pose.ResetToBindPose();
    pose.SetRootTransform(Move(0, 0, 0));
    IKSolver ik;
    int const foot = 4;
    TQPair const goal = Move(0, -0.5f, 0);  // 2.5 below the thigh, reach 2
    Vec4 offset;
    EXPECT_EQ(ik.AdjustBodyRoot(pose, &foot, &goal, 1, offset), 2);
    EXPECT_NEAR(offset.y, -0.5f, 1e-4f);

    // A limb needs a bone two levels up as its root; bone 1 has just its parent, bone 0, so there
    // is no limb to measure and the result is 0.
    int const shallow = 1;  // no grandparent
    EXPECT_EQ(ik.AdjustBodyRoot(pose, &shallow, &goal, 1, offset), 0);
}

} // namespace

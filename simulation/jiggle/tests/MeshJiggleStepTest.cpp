// The jiggle update on hand-made records and a small posed skeleton:
// targets and frames, the force model, the integration with its
// restrictions and limits, the frame update with reset and write-back, the
// prime, and a chain that settles.

#include "simulation/jiggle/MeshJiggleManager.h"
#include "simulation/jiggle/MeshJiggleSim.h"
#include "simulation/jiggle/tests/JiggleTestSupport.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Morvek::MeshJiggleBone;
using Morvek::MeshJiggleRestrictEllipse;
using Morvek::MeshJiggleSim;
using Morvek::MeshJiggleSpringConstraint;
using VintraMath::Mat44;
using VintraMath::Quat;
using VintraMath::Vec4;

// About 3.7e-4. Values that pass through the reciprocal or reciprocal-square-root estimate are
// compared within a small multiple of this, for example 4 * kEst, about 1.5e-3, for the parts of a
// quaternion. Values compared with EXPECT_EQ are expected bit for bit.
constexpr float kEst = 1.5f / 4096.0f;  // the processor estimates' relative error

// A unit quaternion holds the sine and cosine of half the angle, so TurnZ(0.5f) is z = sin 0.25 =
// 0.247 and w = cos 0.25 = 0.969. Taking atan2(z, w) gives back the half angle, not the angle.
Quat TurnZ(float angle) { return Quat(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)); }
// Divides by the exact square root rather than the estimate, so the inputs of a test carry no
// error of their own. The argument must not be the zero quaternion, whose length would be the
// divisor.
Quat Normalised(Quat q)
{
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Quat(q.x / l, q.y / l, q.z / l, q.w / l);
}
using JiggleTest::Rigid;
// Multiplies a row vector by the matrix, with the translation in row 3. The point's own w is
// ignored and taken as 1, so a Vec4 built from three numbers transforms as a position and not as a
// direction.
Vec4 Point(const Vec4& p, const Mat44& m)
{
    Vec4 o;
    float* out = o;
    for (int c = 0; c < 4; ++c)
        out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return o;
}
// Leaves w out on purpose: positions carry w = 1 and angular momenta may carry a w part, and
// neither belongs in a distance or a magnitude.
float Length3(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
// Order matters: lever first, then force for a torque, or angular velocity first, then lever for
// the velocity of a point. Swapping the arguments flips the sign of the expected result.
Vec4 Cross(const Vec4& a, const Vec4& b)
{
    return Vec4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

// Copies the value first, so an expression with side effects such as Derive runs once instead of
// three times. The w lane is not compared; tests that care about it check it separately.
#define EXPECT_VEC3_NEAR(v, ex, ey, ez, tol)                                                                         \
    do {                                                                                                             \
        const Vec4 vv_ = (v);                                                                                        \
        EXPECT_NEAR(vv_.x, (ex), (tol));                                                                             \
        EXPECT_NEAR(vv_.y, (ey), (tol));                                                                             \
        EXPECT_NEAR(vv_.z, (ez), (tol));                                                                             \
    } while (0)

// A bone with unit mass and inertia, no springs, no limits in effect.
MeshJiggleBone FreeBone(int skeletonIndex, int parentIndex, Vec4 rest)
{
    // Value-initialising leaves the spring, damping, gravity and drag constants at zero, so a test
    // sets just the terms it wants to see and the rest add nothing to the force.
    MeshJiggleBone b{};
    b.mSkeletonIndex = skeletonIndex;
    b.mSkeletonParentIndex = parentIndex;
    b.mRestOffset = Vec4(rest.x, rest.y, rest.z, 1.0f);
    // Mass and inverse mass are separate fields, as are the inertias, and nothing here derives one
    // from the other. A test that integrates or takes a velocity with another mass must set both,
    // for example 2 and 0.5.
    b.mMass = b.mRotInertia = b.mInvMass = b.mInvRotInertia = 1.0f;
    b.mAxisMoveLimit = b.mPlaneMoveLimit = 1e9f;
    // The limit is the cosine of half the permitted angle. No cosine lies below -1, so this value
    // permits every rotation, while 1 permits none at all.
    b.mCosHalfRotateLimit = -1.0f;
    // An index of -1 means none: no jiggle parent, so the targets come from the animated pose, and
    // no range of ellipsoids to apply.
    b.mJiggleParentIndex = -1;
    b.mFirstEllipse = b.mLastEllipse = -1;
    return b;
}

// An ellipsoid of the given axis scales about centre, carried by bone.
MeshJiggleRestrictEllipse Ellipsoid(int bone, Vec4 centre, Vec4 scale, Quat rotation, bool inside)
{
    MeshJiggleRestrictEllipse e{};
    e.mSkeletonIndex = bone;
    e.mOffset = Vec4(centre.x, centre.y, centre.z, 1.0f);
    e.mRotation = rotation;
    Mat44 r;
    VintraMath::QuatToMat44(r, rotation);
    const float s[3] = {scale.x, scale.y, scale.z};
    // Each row of the rotation is one axis of the ellipsoid, stretched by its own scale. With
    // scales (0.5, 1, 2) the unit x point lands 0.5 from the centre along the turned x axis, so
    // the matrix maps the unit sphere onto the ellipsoid. No scale may be zero, because the matrix
    // is inverted below.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c)
            e.mLocalTransform.m[row][c] = s[row] * r.m[row][c];
    // The translation row has to be in place before the inversion, or the inverse would map the
    // bone's origin instead of the ellipsoid's centre to zero. The w of mOffset is 1, which fills
    // the corner element an affine matrix needs.
    for (int c = 0; c < 4; ++c)
        e.mLocalTransform.m[3][c] = e.mOffset[c];
    VintraMath::Mat44InvertAffine(e.mInvLocalTransform, e.mLocalTransform);
    e.mRestrictToInside = inside ? 1u : 0u;
    return e;
}

// Root, "P" 1 up the root, jiggle bones "J1" 1 up P and "J2" 1 up J1, and
// "Other" beside the root.
class JiggleStepTest : public ::testing::Test {
protected:
    // These are skeleton indices. Jiggle indices, as in mJiggleParentIndex and mSelfJiggleIndex,
    // count positions in mBones instead: J1 is skeleton bone 2 but usually jiggle bone 0. The two
    // must not be mixed.
    static constexpr int kRoot = 0, kP = 1, kJ1 = 2, kJ2 = 3, kOther = 4;

    void SetUp() override
    {
        static const int parents[5] = {-1, 0, 1, 2, 0};
        uint32_t crcs[5] = {11, 12, 13, 14, 15};
        VintraMath::TQPair bind[5];
        for (int i = 1; i < 4; ++i)
            bind[i] = VintraMath::TQPair(Vec4(0, 1, 0, 0), Quat());
        bind[kOther] = VintraMath::TQPair(Vec4(1, 0, 0, 0), Quat());
        mSkeleton = std::make_unique<Morvek::Animation::Skeleton>(parents, crcs, bind, 5, nullptr, nullptr, nullptr,
                                                                  nullptr, 0, nullptr);
        ASSERT_TRUE(mController.Init(mSkeleton.get(), nullptr));
        // The model pose starts as identity for all five bones, not as the bind pose. A bone with
        // rest offset (0, 1, 0) under P therefore has its target at (0, 1, 0) until a test poses P
        // somewhere else.
        for (int i = 0; i < 5; ++i)
            Pose(i, Vec4(), Quat());
    }
    // Some tests point the global at a manager on their own stack. Restoring the saved pointer
    // keeps later tests from reaching a destroyed object, and it also happens when a test stops at
    // a failed ASSERT.
    void TearDown() override { Morvek::gpMeshJiggleManager = mSavedManager; }

    // Writes the model-space pose directly, standing in for the animation. Children do not follow
    // a bone posed this way; each one keeps what was last written to it.
    void Pose(int bone, Vec4 t, Quat q) { mController.GetModel()[bone] = VintraMath::TQPair(t, q); }
    void Attach()
    {
        // The simulation gets pointers into the vectors and not copies, so the tests can read
        // results straight from mBones, mEllipses and mSprings. Anything that may reallocate a
        // vector, such as push_back or assign, has to be followed by another Attach before the
        // simulation runs.
        mSim.mBoneRecords = mBones.empty() ? nullptr : mBones.data();
        mSim.mBoneCount = uint32_t(mBones.size());
        mSim.mEllipseRecords = mEllipses.empty() ? nullptr : mEllipses.data();
        mSim.mEllipseCount = uint32_t(mEllipses.size());
        mSim.mSpringRecords = mSprings.empty() ? nullptr : mSprings.data();
        mSim.mSpringCount = uint32_t(mSprings.size());
        mSim.mHasDefinition = 1;
    }
    std::vector<Vec4> Pack() const
    {
        // Four vectors per bone, in the order position, orientation, momentum, angular momentum,
        // so bone i starts at 4 * i. In a derivative of the same layout d[2] is the force and d[3]
        // the torque on bone 0, and d[6] and d[7] are those on bone 1.
        std::vector<Vec4> s;
        for (const MeshJiggleBone& b : mBones) {
            s.push_back(b.mPosition);
            s.push_back(Vec4(b.mOrientation.x, b.mOrientation.y, b.mOrientation.z, b.mOrientation.w));
            s.push_back(b.mMomentum);
            s.push_back(b.mAngularMomentum);
        }
        return s;
    }
    // The derivative at the end of the step (no lag).
    std::vector<Vec4> Derive(const std::vector<Vec4>& state)
    {
        // The moving state comes from the argument, while constants and targets come from the
        // attached records. The call also writes to those records: chained targets and the world
        // positions of spring attachments can be read from them afterwards.
        std::vector<Vec4> d(state.size());
        MeshJiggleSim::ComputeDerivatives(d.data(), state.data(), uint32_t(state.size()), 0.04f, 0.04f, &mSim);
        return d;
    }

    std::unique_ptr<Morvek::Animation::Skeleton> mSkeleton;
    Morvek::Animation::Controller mController;
    std::vector<MeshJiggleBone> mBones;
    std::vector<MeshJiggleRestrictEllipse> mEllipses;
    std::vector<MeshJiggleSpringConstraint> mSprings;
    MeshJiggleSim mSim;
    Morvek::MeshJiggleManager* mSavedManager = Morvek::gpMeshJiggleManager;
};

// ---------------------------------------------------------------------------
// Targets and frames

struct OwnerChange {
    const char* name;
    Quat turn;   // the owner's second orientation
    Vec4 move;   // the owner's second position
    float mass, inertia;
};

TEST_F(JiggleStepTest, BoneTargetsCarryTheRestFrameAndDifferenceTheOwnersMotion)
{
    const float h = 0.04f, theta = 0.5f;
    const OwnerChange cases[] = {
        {"still", Quat(), Vec4(), 2.0f, 3.0f},
        {"moved", Quat(), Vec4(0.4f, -0.2f, 0.1f), 2.0f, 3.0f},
        {"turned about z", TurnZ(theta), Vec4(), 2.0f, 3.0f},
        {"moved and turned without mass or inertia", TurnZ(theta), Vec4(0.4f, 0, 0), 0.0f, 0.0f},
    };
    for (const OwnerChange& c : cases) {
        SCOPED_TRACE(c.name);
        // One bone under P with P at identity, so the first target is simply the rest offset (1,
        // 2, 3) carried by the owner's matrix.
        mBones = {FreeBone(kJ1, kP, Vec4(1, 2, 3))};
        mBones[0].mMass = c.mass;
        mBones[0].mRotInertia = c.inertia;
        Attach();
        // The first call only lays down a baseline at the identity owner. The second call moves
        // that target to mPrevTargetPosition and differences against it, so the momenta are
        // checked after the second call.
        mSim.UpdateBoneTargets(mController, Mat44(), h);
        const MeshJiggleBone& b = mBones[0];
        EXPECT_EQ(b.mTargetPosition.x, 1.0f);
        EXPECT_EQ(b.mTargetPosition.y, 2.0f);
        EXPECT_EQ(b.mTargetPosition.z, 3.0f);
        EXPECT_EQ(b.mTargetPosition.w, 1.0f);
        EXPECT_NEAR(b.mTargetOrientation.w, 1.0f, kEst);
        EXPECT_EQ(b.mTargetOrientation.x, 0.0f);

        mSim.UpdateBoneTargets(mController, Rigid(c.turn, c.move), h);
        const Vec4 moved = Point(Vec4(1, 2, 3), Rigid(c.turn, c.move));
        EXPECT_VEC3_NEAR(b.mTargetPosition, moved.x, moved.y, moved.z, 1e-6f);
        EXPECT_EQ(b.mPrevTargetPosition.x, 1.0f);
        const Vec4 dx = Sub(moved, Vec4(1, 2, 3));
        // Momentum is mass times displacement over the step: the moved case gives 2 * (0.4, -0.2,
        // 0.1) / 0.04 = (20, -10, 5). The tolerance grows with the size of the result, since a
        // relative error of the estimate does too.
        EXPECT_VEC3_NEAR(b.mTargetMomentum, c.mass * dx.x / h, c.mass * dx.y / h, c.mass * dx.z / h,
                         1e-4f * (1.0f + c.mass * Length3(dx) / h));
        EXPECT_NEAR(b.mTargetOrientation.z, c.turn.z, 4 * kEst);
        EXPECT_NEAR(b.mTargetOrientation.w, c.turn.w, 4 * kEst);
        const float half = std::atan2(c.turn.z, c.turn.w);
        // Twice the sine of the half angle over the step, not the angle itself: for half = 0.25
        // and inertia 3 it is 3 * 2 * 0.247 / 0.04, about 37.1. With zero inertia the tolerance is
        // also zero, so the result has to be exactly zero.
        EXPECT_VEC3_NEAR(b.mTargetAngularMomentum, 0.0f, 0.0f, c.inertia * 2.0f * std::sin(half) / h,
                         c.inertia * 0.05f);
        // The difference of two quaternions leaves a w part. With q1 the identity, 2 * (q2 - q1) *
        // conjugate(q2) / h has w = 2 * (1 - cos(half)) / h, which times inertia 3 is about 4.66
        // here.
        EXPECT_NEAR(b.mTargetAngularMomentum.w, c.inertia * 2.0f * (1.0f - std::cos(half)) / h, c.inertia * 0.05f);
        // Without motion the two frames hold the same bits, so their difference must be exactly
        // zero in all four lanes, w included. An owner that stands still must not feed even
        // rounding noise into the momenta.
        if (std::strcmp(c.name, "still") == 0) {
            for (int lane = 0; lane < 4; ++lane) {
                EXPECT_EQ(b.mTargetMomentum[lane], 0.0f);
                EXPECT_EQ(static_cast<const float*>(b.mTargetAngularMomentum)[lane], 0.0f);
            }
        }
    }
}

struct RigidPose {
    Quat bone;
    Vec4 boneAt;
    Quat owner;
    Vec4 ownerAt;
};

TEST_F(JiggleStepTest, EllipseFramesPutCentresAtTheOriginAndSurfacesAtUnitDistance)
{
    const RigidPose poses[] = {
        {Quat(), Vec4(), Quat(), Vec4()},
        {Normalised(Quat(0.3f, -0.2f, 0.5f, 0.8f)), Vec4(0.5f, 1.0f, -2.0f), Quat(), Vec4()},
        {Quat(), Vec4(), TurnZ(1.2f), Vec4(10.0f, 0.0f, -4.0f)},
        {Normalised(Quat(-0.6f, 0.1f, 0.2f, 0.4f)), Vec4(1, 2, 3), Normalised(Quat(0.1f, 0.9f, 0.0f, 0.3f)),
         Vec4(-7.0f, 2.0f, 1.0f)},
    };
    // Points of the unit sphere, three on the axes and one between them, since 0.6 * 0.6 + 0.8 *
    // 0.8 = 1. The point off the axes also shows errors that leave the axes themselves alone.
    const Vec4 surface[] = {Vec4(1, 0, 0), Vec4(0, -1, 0), Vec4(0, 0, 1), Vec4(0.6f, 0.0f, 0.8f)};
    for (const RigidPose& p : poses) {
        // Three different scales together with a rotation make the order of scaling, turning and
        // moving matter; a sphere would hide a mistake in it.
        mEllipses = {Ellipsoid(kOther, Vec4(0.2f, 0.3f, 0.1f), Vec4(0.5f, 1.0f, 2.0f), TurnZ(0.7f), true)};
        Attach();
        Pose(kOther, p.boneAt, p.bone);
        const Mat44 world = Rigid(p.owner, p.ownerAt);
        mSim.UpdateEllipseFrames(mController, world, 0.04f);
        const MeshJiggleRestrictEllipse& e = mEllipses[0];
        const Vec4 centre = Point(e.mWorldPosition, e.mWorldToEllipse);
        EXPECT_VEC3_NEAR(centre, 0.0f, 0.0f, 0.0f, 1e-4f);
        // A unit point goes out to the world and back into the ellipsoid's own space. Its length
        // returns as 1 only if the two matrices of the frame are inverses for this pose.
        for (const Vec4& s : surface)
            EXPECT_NEAR(Length3(Point(Point(s, e.mWorldTransform), e.mWorldToEllipse)), 1.0f, 1e-4f);
        // The same pose again: the frame stands still.
        mSim.UpdateEllipseFrames(mController, world, 0.04f);
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(e.mWorldVelocity[lane], 0.0f);
            EXPECT_EQ(static_cast<const float*>(e.mWorldAngularVelocity)[lane], 0.0f);
        }
        // Moved by t: the centre's velocity is t/h, the frame does not turn.
        mSim.UpdateEllipseFrames(mController, Rigid(p.owner, Vec4(p.ownerAt.x + 0.2f, p.ownerAt.y, p.ownerAt.z)),
                                 0.04f);
        // 0.2 over 0.04 is 5. The second call with the unchanged pose has left the previous frame
        // equal to the current one, so this velocity holds the 0.2 shift alone.
        EXPECT_VEC3_NEAR(e.mWorldVelocity, 5.0f, 0.0f, 0.0f, 1e-3f);
        EXPECT_VEC3_NEAR(e.mWorldAngularVelocity, 0.0f, 0.0f, 0.0f, 1e-3f);
    }
}

TEST_F(JiggleStepTest, SpringTargetsTrackAnimatedBonesOnlyAndTheResetZeroesTheFirstRun)
{
    mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0))};
    mSprings.resize(2);
    for (MeshJiggleSpringConstraint& s : mSprings) {
        s.mSelfJiggleIndex = 0;
        s.mTargetBoneWorld = Mat44();
    }
    // The first spring hangs on an animated bone, marked by jiggle index -1; the second hangs on
    // jiggle bone 0. Its velocity of 7 is a marker that shows whether the update wrote to it.
    mSprings[0].mTargetSkeletonIndex = kOther;
    mSprings[0].mTargetJiggleIndex = -1;
    mSprings[1].mTargetSkeletonIndex = kJ1;
    mSprings[1].mTargetJiggleIndex = 0;
    mSprings[1].mTargetBoneVelocity = Vec4(7, 7, 7, 7);
    Attach();
    Pose(kOther, Vec4(1, 2, 3), Quat());
    const float h = 0.04f;
    mSim.UpdateSpringTargets(mController, Mat44(), h);
    // The stored target matrix was the identity, so the whole position counts as one step of
    // motion: (1, 2, 3) / 0.04 = (25, 50, 75).
    EXPECT_VEC3_NEAR(mSprings[0].mTargetBoneVelocity, 1 / h, 2 / h, 3 / h, 1e-3f);
    EXPECT_EQ(mSprings[0].mTargetBoneVelocity.w, 0.0f);
    EXPECT_VEC3_NEAR(mSprings[0].mTargetBoneAngularVelocity, 0.0f, 0.0f, 0.0f, 1e-5f);
    EXPECT_EQ(mSprings[0].mTargetBoneWorld.m[3][2], 3.0f);
    EXPECT_EQ(mSprings[1].mTargetBoneVelocity.x, 7.0f);  // a jiggle target is the simulation's own
    EXPECT_EQ(mSprings[1].mTargetBoneWorld.m[3][2], 0.0f);

    // That velocity was measured from a placeholder matrix and not from a real earlier frame. The
    // reset clears it, so the first step does not damp the spring against a jump that never
    // happened.
    mSim.Reset();
    EXPECT_EQ(Length3(mSprings[0].mTargetBoneVelocity), 0.0f);
    EXPECT_EQ(Length3(mSprings[0].mTargetBoneAngularVelocity), 0.0f);
}

TEST_F(JiggleStepTest, ChainedTargetsHangFromTheParentsStageState)
{
    mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0)), FreeBone(kJ2, kJ1, Vec4(0, 1, 0)), FreeBone(kOther, kRoot, Vec4())};
    mBones[1].mJiggleParentIndex = 0;
    mBones[1].mMass = 2.0f;
    mBones[0].mRotInertia = 4.0f;
    mBones[0].mInvRotInertia = 0.25f;
    mBones[2].mTargetPosition = Vec4(9, 9, 9, 1);
    Attach();
    const Quat qP = TurnZ(0.6f);
    // A stage state of the step holds a rotation that is not unit; the
    // child hangs from the parent's frame as if it were.
    struct {
        const char* name;
        Vec4 p, L;
        float length;   // of the parent's stage rotation
    } const motions[] = {{"at rest", Vec4(), Vec4(), 1.0f},
                         {"moving", Vec4(1, 0, 0.5f), Vec4(0, 0, 2.0f, 0.25f), 1.0f},
                         {"a stage rotation of length 3", Vec4(1, 0, 0.5f), Vec4(0, 0, 2.0f, 0.25f), 3.0f},
                         {"a stage rotation of length 0.4", Vec4(), Vec4(), 0.4f}};
    for (const auto& m : motions) {
        SCOPED_TRACE(m.name);
        // Only the packed state is changed below; the record of bone 0 keeps its old values. A
        // child that read its parent from the record instead of from the state would end up in the
        // wrong place.
        std::vector<Vec4> state = Pack();
        state[0] = Vec4(1, 2, 3, 1);
        // Turning a vector as q v q* with a q of length 3 would stretch it by 9, and with length
        // 0.4 shrink it to 0.16. The expected target is the same for all lengths, so the parent's
        // rotation has to be normalised first.
        state[1] = Vec4(qP.x * m.length, qP.y * m.length, qP.z * m.length, qP.w * m.length);
        state[2] = m.p;
        state[3] = m.L;
        mSim.UpdateChainTargets(state.data());
        const MeshJiggleBone& c = mBones[1];
        // xP plus the rest offset turned by qP; the orientation is ±qP.
        EXPECT_VEC3_NEAR(c.mTargetPosition, 1.0f - std::sin(0.6f), 2.0f + std::cos(0.6f), 3.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(c.mTargetOrientation.z), qP.z, 4 * kEst);
        EXPECT_NEAR(std::fabs(c.mTargetOrientation.w), qP.w, 4 * kEst);
        // The parent's angular momentum passes on unchanged whatever the inertias.
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(static_cast<const float*>(c.mTargetAngularMomentum)[lane], m.L[lane]);
        // The rest offset (0, 1, 0) turned by 0.6 about z, about (-0.565, 0.825, 0): the arm from
        // the parent to the child's target.
        const Vec4 lever(-std::sin(0.6f), std::cos(0.6f), 0.0f);
        // The parent's angular velocity is L times its inverse inertia, 2 * 0.25 = 0.5 about z in
        // the moving cases. Crossed with the arm it gives about (-0.413, -0.282, 0), the velocity
        // the turning parent lends the target.
        const Vec4 v = Cross(Vec4(m.L.x * 0.25f, m.L.y * 0.25f, m.L.z * 0.25f), lever);
        // The child's own mass of 2 scales the sum of the parent's velocity and the turning part:
        // for the moving cases 2 * (1 - 0.413, -0.282, 0.5), about (1.17, -0.56, 1). The parent
        // has unit mass, so its momentum is its velocity.
        EXPECT_VEC3_NEAR(c.mTargetMomentum, 2.0f * (m.p.x + v.x), 2.0f * (m.p.y + v.y), 2.0f * (m.p.z + v.z), 1e-3f);
        // A bone without a jiggle parent keeps its targets.
        EXPECT_EQ(mBones[2].mTargetPosition.x, 9.0f);
    }
}

// ---------------------------------------------------------------------------
// Forces

TEST_F(JiggleStepTest, ABoneOnItsTargetFeelsOnlyGravityAndDrag)
{
    mBones = {FreeBone(kJ1, kP, Vec4())};
    MeshJiggleBone& b = mBones[0];
    // All spring and damping constants are different from zero, so a leftover difference between
    // the bone and its target would show up in the force or the torque.
    b.mAxisSpring = 5, b.mPlaneSpring = 7, b.mAxisDamp = 1, b.mPlaneDamp = 2, b.mRotateSpring = 3, b.mRotateDamp = 4;
    b.mMass = 2.0f, b.mInvMass = 0.5f, b.mGravity = 0.5f, b.mDrag = 0.3f;
    b.mTargetPosition = b.mPosition = Vec4(1, 2, 3, 1);
    b.mTargetMomentum = b.mMomentum = Vec4(1, 0, 0);
    b.mTargetOrientation = b.mOrientation = Normalised(Quat(0.2f, 0.4f, -0.1f, 0.9f));
    b.mTargetAngularMomentum = b.mAngularMomentum = Vec4(0.1f, 0.2f, 0.3f);
    Attach();
    const std::vector<Vec4> d = Derive(Pack());
    // Drag works on velocity, which is momentum times inverse mass: -0.3 * 0.5 * 1 = -0.15.
    // Gravity is mass times -9.81 times the bone's factor: 2 * -9.81 * 0.5 = -9.81. Springs and
    // damping add nothing.
    EXPECT_VEC3_NEAR(d[2], -0.3f * 0.5f * 1.0f, 2.0f * -9.81f * 0.5f, 0.0f, 1e-4f);
    EXPECT_VEC3_NEAR(d[3], 0.0f, 0.0f, 0.0f, 1e-3f);
}

TEST_F(JiggleStepTest, AHalfTurnFromTheTargetGivesNoSpringTorqueButStillDamps)
{
    mBones = {FreeBone(kJ1, kP, Vec4())};
    MeshJiggleBone& b = mBones[0];
    b.mRotateSpring = 10.0f, b.mRotateDamp = 2.0f;
    // The bone itself keeps the identity rotation, so the target is half a turn about x away and
    // the dot product of the two quaternions is zero. Neither way round is shorter, and a spring
    // torque of zero is expected although the stiffness is 10.
    b.mTargetOrientation = Quat(1, 0, 0, 0);
    b.mTargetAngularMomentum = Vec4(0.0f, 0.0f, 0.5f);
    Attach();
    const std::vector<Vec4> d = Derive(Pack());
    // Damping works on the difference in angular momentum and needs no direction of turn: 2 * (0.5
    // - 0) = 1 about z.
    EXPECT_VEC3_NEAR(d[3], 0.0f, 0.0f, 2.0f * 0.5f, 1e-4f);
}

TEST_F(JiggleStepTest, EqualAxisAndPlaneConstantsMakeTheForceIndependentOfTheAxis)
{
    const Quat orientations[] = {Quat(), TurnZ(0.9f), Normalised(Quat(0.5f, 0.5f, -0.3f, 0.2f))};
    for (const Quat& q : orientations) {
        mBones = {FreeBone(kJ1, kP, Vec4())};
        MeshJiggleBone& b = mBones[0];
        b.mAxisSpring = b.mPlaneSpring = 3.0f;
        b.mAxisDamp = b.mPlaneDamp = 0.5f;
        b.mOrientation = q;
        b.mTargetPosition = Vec4(1, 2, -1, 1);
        b.mTargetMomentum = Vec4(0.4f, 0, 0);
        b.mMomentum = Vec4(0, 0.2f, 0);
        Attach();
        const std::vector<Vec4> d = Derive(Pack());
        // When the axis and plane constants agree, the split along the bone's axis drops out and
        // each component is a plain spring plus damper: x is 3 + 0.2 = 3.2, y is 6 - 0.1 = 5.9, z
        // is -3, whatever the orientation.
        EXPECT_VEC3_NEAR(d[2], 3.0f * 1 + 0.5f * 0.4f, 3.0f * 2 - 0.5f * 0.2f, -3.0f, 1e-4f);
    }
}

TEST_F(JiggleStepTest, GravityScalesWithItsFactorAndANegativeFactorPullsUp)
{
    const struct {
        float gravity, force;
    } cases[] = {{1.0f, -9.81f * 1.5f}, {0.0f, 0.0f}, {-1.0f, 9.81f * 1.5f}};
    for (const auto& c : cases) {
        mBones = {FreeBone(kJ1, kP, Vec4())};
        mBones[0].mMass = 1.5f;
        mBones[0].mGravity = c.gravity;
        Attach();
        EXPECT_NEAR(Derive(Pack())[2].y, c.force, 1e-4f) << c.gravity;
    }
}

TEST_F(JiggleStepTest, AJiggleParentTakesTheChildsSpringForceAndTorqueButNotGravityOrDrag)
{
    // The parent alone, then with its child.
    mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0))};
    mBones[0].mGravity = 1.0f;
    mBones[0].mPosition = Vec4(0, 1, 0, 1);
    Attach();
    // Measured with the parent in the same state as later, so subtracting it from the second
    // result leaves just what the child adds.
    const std::vector<Vec4> alone = Derive(Pack());

    MeshJiggleBone child = FreeBone(kJ2, kJ1, Vec4(0, 1, 0));
    child.mJiggleParentIndex = 0;
    child.mAxisSpring = 4, child.mPlaneSpring = 6, child.mRotateSpring = 5;
    child.mGravity = 1.0f, child.mDrag = 0.5f;
    child.mPosition = Vec4(0.3f, 1.8f, 0.1f, 1);
    child.mMomentum = Vec4(0.2f, 0, 0);
    child.mOrientation = TurnZ(0.4f);
    mBones.push_back(child);
    // Needed again: push_back may have moved the records to new storage, and the bone count has
    // changed.
    Attach();
    const std::vector<Vec4> both = Derive(Pack());
    const MeshJiggleBone& c = mBones[1];
    const Vec4 gravityAndDrag(-0.5f * 0.2f, -9.81f, 0.0f);
    // The child's drag is -0.5 * 0.2 = -0.1 along x and its gravity -9.81 along y at unit mass.
    // Taking both from its total force leaves the spring part, the only part whose reaction the
    // parent has to carry.
    const Vec4 spring = Sub(both[6], gravityAndDrag);
    EXPECT_GT(Length3(spring), 0.5f);
    EXPECT_VEC3_NEAR(Sub(both[2], alone[2]), -spring.x, -spring.y, -spring.z, 1e-4f);
    // The lever runs from the parent to the child's target, not to the child itself. With the
    // parent upright at (0, 1, 0) the target is (0, 2, 0), so the lever is (0, 1, 0) even though
    // the child sits at (0.3, 1.8, 0.1).
    const Vec4 rk = Sub(c.mTargetPosition, mBones[0].mPosition);
    const Vec4 moment = Cross(rk, spring);
    // The parent receives the opposite of two things: the moment of the spring force about its own
    // centre and the child's torque. Leaving out either one would let the pair gain angular
    // momentum from nothing.
    EXPECT_VEC3_NEAR(Sub(both[3], alone[3]), -(moment.x + both[7].x), -(moment.y + both[7].y), -(moment.z + both[7].z),
                     1e-4f);
}

TEST_F(JiggleStepTest, ASpringBetweenJiggleBonesPushesThemEquallyAndOppositely)
{
    mBones = {FreeBone(kJ1, kP, Vec4()), FreeBone(kOther, kRoot, Vec4())};
    mBones[1].mPosition = Vec4(0, 2, 0, 1);
    mBones[1].mOrientation = TurnZ(0.5f);
    mSprings.resize(1);
    MeshJiggleSpringConstraint& s = mSprings[0];
    s.mSelfJiggleIndex = 0;
    s.mTargetJiggleIndex = 1;
    s.mOffsetSelf = Vec4(0.1f, 0, 0);
    s.mOffsetTarget = Vec4(0, 0, 0.2f);
    s.mSpringConstant = 10.0f;
    s.mRestLength = 0.5f;
    Attach();
    const std::vector<Vec4> d = Derive(Pack());
    // An attachment is the bone's position plus its turned offset. The target's offset lies along
    // z and its rotation is about z, so the turn leaves it alone and the point is (0, 2, 0.2).
    EXPECT_VEC3_NEAR(s.mSelfAttachWorld, 0.1f, 0.0f, 0.0f, 1e-6f);
    EXPECT_VEC3_NEAR(s.mTargetAttachWorld, 0.0f, 2.0f, 0.2f, 1e-6f);
    EXPECT_VEC3_NEAR(d[2], -d[6].x, -d[6].y, -d[6].z, 1e-5f);
    // The attachments are about 2.01 apart against a rest length of 0.5, so the spring is
    // stretched and each end is drawn towards the other.
    EXPECT_GT(d[2].y, 0.0f);  // stretched: pulled up towards the target
    const Vec4 rS(0.1f, 0, 0), rT(0, 0, 0.2f);
    // Each bone's torque is its own attachment offset crossed with the force on that bone. The
    // offsets can be used unturned because bone 0 has the identity rotation and bone 1 turns about
    // the line of its offset.
    const Vec4 tS = Cross(rS, d[2]), tT = Cross(rT, d[6]);
    EXPECT_VEC3_NEAR(d[3], tS.x, tS.y, tS.z, 1e-5f);
    EXPECT_VEC3_NEAR(d[7], tT.x, tT.y, tT.z, 1e-5f);
}

TEST_F(JiggleStepTest, CoincidentSpringAttachmentsActAlongWorldY)
{
    mBones = {FreeBone(kJ1, kP, Vec4())};
    mSprings.resize(1);
    MeshJiggleSpringConstraint& s = mSprings[0];
    s.mSelfJiggleIndex = 0;
    s.mTargetJiggleIndex = -1;
    s.mTargetBoneWorld = Mat44();
    s.mSpringConstant = 4.0f;
    s.mRestLength = 0.25f;
    s.mPrestressDist = 0.5f;
    Attach();
    const std::vector<Vec4> d = Derive(Pack());
    // Both ends are at the origin, so no direction can be had by normalising the gap between them.
    // World y stands in for it, and the force is 4 * (0.25 + 0.5) = 3 and finite.
    EXPECT_VEC3_NEAR(d[2], 0.0f, 4.0f * (0.25f + 0.5f), 0.0f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Integration, restrictions and limits

void AddOne(Vec4* d, const Vec4*, uint32_t count, float, float, void*)
{
    // A derivative of one in every lane, whatever the state or time. The integral over a step is
    // then the step size itself, so a value of 0.5 after the call shows that the vector was
    // advanced exactly once.
    for (uint32_t i = 0; i < count; ++i)
        d[i] = Vec4(1, 1, 1, 1);
}

TEST_F(JiggleStepTest, TheStepTakesAtMost1023VectorsAnd255BonesPackTo1020)
{
    std::vector<Vec4> y(1024);
    // One vector over the limit refuses the whole call, so even the first value stays zero. The
    // next call has 1023 vectors: its last one advances by 0.5, and the one behind it stays
    // untouched.
    Morvek::MeshJiggleRK4(y.data(), 1024, 0.5f, AddOne, nullptr);
    EXPECT_EQ(y[0].x, 0.0f);
    Morvek::MeshJiggleRK4(y.data(), 1023, 0.5f, AddOne, nullptr);
    EXPECT_FLOAT_EQ(y[1022].w, 0.5f);
    EXPECT_EQ(y[1023].x, 0.0f);

    // Bones with no forces coast: h × velocity. 256 bones do not move.
    for (uint32_t count : {255u, 256u}) {
        mBones.assign(count, FreeBone(kJ1, kP, Vec4()));
        for (MeshJiggleBone& b : mBones) {
            b.mMass = 2.0f, b.mInvMass = 0.5f;
            b.mMomentum = Vec4(1.0f, -2.0f, 0.5f);
        }
        Attach();
        mSim.Integrate(0.04f);
        // The expected drift is the step times inverse mass, 0.04 * 0.5 = 0.02 for each unit of
        // momentum, so x moves by 0.02 and y by -0.04. The last bone is checked because a cut-off
        // would show there first.
        const float moved = count == 255 ? 0.04f * 0.5f : 0.0f;
        SCOPED_TRACE(count);
        EXPECT_VEC3_NEAR(mBones[count - 1].mPosition, moved * 1.0f, moved * -2.0f, moved * 0.5f, 1e-6f);
        EXPECT_VEC3_NEAR(mBones[count - 1].mMomentum, 1.0f, -2.0f, 0.5f, 1e-6f);
    }
}

struct EllipseCase {
    const char* name;
    bool inside;
    Vec4 position, momentum;
    Vec4 wantPosition, wantMomentum;
};

TEST_F(JiggleStepTest, EllipsoidsPushBonesToTheirSurface)
{
    // The bone starts at (0.5, 0.5, 0), a distance of 0.707 from the centre. Pushed straight out
    // to radius 2 it gets 2 / sqrt(2) = 1.414 in both coordinates.
    const float r = std::sqrt(2.0f);  // radius 2 along the diagonal
    const EllipseCase cases[] = {
        {"outside an inside-ellipsoid, moving out", true, Vec4(3, 0, 0, 1), Vec4(1, 0.5f, 0), Vec4(2, 0, 0),
         Vec4(1, 0.5f, 0)},
        {"outside an inside-ellipsoid, moving in", true, Vec4(3, 0, 0, 1), Vec4(-1, 1, 0), Vec4(2, 0, 0),
         Vec4(0, 1, 0)},
        {"inside an inside-ellipsoid", true, Vec4(1, 0.5f, 0, 1), Vec4(-1, 1, 0), Vec4(1, 0.5f, 0), Vec4(-1, 1, 0)},
        {"inside an outside-ellipsoid", false, Vec4(0.5f, 0.5f, 0, 1), Vec4(), Vec4(r, r, 0),
         Vec4()},
    };
    for (const EllipseCase& c : cases) {
        SCOPED_TRACE(c.name);
        mBones = {FreeBone(kJ1, kP, Vec4())};
        mBones[0].mFirstEllipse = mBones[0].mLastEllipse = 0;
        mBones[0].mPosition = c.position;
        mBones[0].mMomentum = c.momentum;
        mEllipses = {Ellipsoid(kRoot, Vec4(), Vec4(2, 2, 2), Quat(), c.inside)};
        Attach();
        mSim.UpdateEllipseFrames(mController, Mat44(), 0.04f);
        // Momentum is corrected relative to the moving surface, so a frame velocity left over from
        // the update would shift the expected values.
        mEllipses[0].mWorldVelocity = mEllipses[0].mWorldAngularVelocity = Vec4();  // a still frame
        mSim.ApplyRestrictions();
        // The estimate's error is relative, so it is multiplied by the radius of 2, which gives
        // about 5.9e-3.
        const float tol = 8 * kEst * 2.0f;
        EXPECT_VEC3_NEAR(mBones[0].mPosition, c.wantPosition.x, c.wantPosition.y, c.wantPosition.z, tol);
        EXPECT_VEC3_NEAR(mBones[0].mMomentum, c.wantMomentum.x, c.wantMomentum.y, c.wantMomentum.z, tol);
    }
}

TEST_F(JiggleStepTest, ABonesEllipsoidsApplyFromTheLastToTheFirst)
{
    mBones = {FreeBone(kJ1, kP, Vec4())};
    mBones[0].mFirstEllipse = 0;
    mBones[0].mLastEllipse = 1;
    mBones[0].mPosition = Vec4(3, 0, 0, 1);
    // Kept inside the unit sphere, kept out of one centred at (1.5, 0, 0):
    // last first leaves the bone at (1, 0, 0); first first would push it on to 0.5.
    mEllipses = {Ellipsoid(kRoot, Vec4(), Vec4(1, 1, 1), Quat(), true),
                 Ellipsoid(kRoot, Vec4(1.5f, 0, 0), Vec4(1, 1, 1), Quat(), false)};
    Attach();
    mSim.UpdateEllipseFrames(mController, Mat44(), 0.04f);
    // From the last: at x = 3 the bone is 1.5 from the centre of the second sphere, already
    // outside it, and then the first sphere draws it back to x = 1. In the other order it would
    // reach 1 first, lie 0.5 from the second centre and be pushed on to 0.5.
    mSim.ApplyRestrictions();
    EXPECT_VEC3_NEAR(mBones[0].mPosition, 1.0f, 0.0f, 0.0f, 1e-3f);
}

TEST_F(JiggleStepTest, ZeroLimitsPutTheBoneOnItsTarget)
{
    mBones = {FreeBone(kJ1, kP, Vec4())};
    MeshJiggleBone& b = mBones[0];
    // With no room along the axis or across it, both parts of the offset have to be taken back in
    // full, and the cosine of 1 below does the same for the rotation.
    b.mAxisMoveLimit = b.mPlaneMoveLimit = 0.0f;
    b.mCosHalfRotateLimit = 1.0f;
    b.mTargetPosition = Vec4(0.3f, 0.4f, 0.2f, 1);
    b.mTargetMomentum = Vec4(1, 2, 3);
    b.mMomentum = Vec4(0, 0, 0);
    b.mTargetOrientation = TurnZ(0.3f);
    b.mTargetAngularMomentum = Vec4(0, 0, 5);
    b.mAngularMomentum = Vec4(1, 0, 0);
    Attach();
    mSim.ApplyRestrictions();
    EXPECT_VEC3_NEAR(b.mPosition, 0.3f, 0.4f, 0.2f, 1e-3f);
    // Along the axis (y) and along the former offset (x, z) the bone takes the target's momentum.
    const Vec4 e(0.3f / std::sqrt(0.13f), 0.0f, 0.2f / std::sqrt(0.13f));
    // The offset across the y axis is (0.3, 0, 0.2), of length sqrt(0.13). The target's momentum
    // along it is (0.3 * 1 + 0.2 * 3) / 0.361, about 2.5, so the bone gets about (2.08, 2, 1.38).
    // The horizontal direction at right angles to it keeps the bone's own momentum, which is zero.
    const float along = 1.0f * e.x + 3.0f * e.z;
    EXPECT_VEC3_NEAR(b.mMomentum, along * e.x, 2.0f, along * e.z, 1e-2f);
    EXPECT_NEAR(b.mOrientation.z, TurnZ(0.3f).z, 4 * kEst);
    EXPECT_NEAR(b.mOrientation.w, TurnZ(0.3f).w, 4 * kEst);
    // At the angle limit the target's angular momentum replaces the bone's as a whole: the bone's
    // own 1 about x is gone, not merely corrected about the axis of the turn.
    EXPECT_EQ(b.mAngularMomentum.z, 5.0f);
    EXPECT_EQ(b.mAngularMomentum.x, 0.0f);
}

// ---------------------------------------------------------------------------
// Frame update

TEST_F(JiggleStepTest, TheFrameStepClampsAtFortyMillisecondsAndTinyOrNaNStepsOnlyWriteBack)
{
    const struct {
        float dt, h;  // h 0: no step
    } cases[] = {{0.1f, 0.04f}, {0.02f, 0.02f}, {0.00001f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0))};
        Attach();
        // The same simulation object runs all four cases, so each has to ask for its own reset.
        // The update clears the request, or every later update would throw the motion away.
        mSim.mResetRequested = 1;
        mSim.UpdateOn(mController, Mat44(), 0.02f);  // reset onto the pose
        EXPECT_EQ(mSim.mResetRequested, 0);
        mBones[0].mPosition = Vec4(0.5f, 1.0f, 0.0f, 1.0f);
        // A pose the animation would not produce, so the check at the end proves that the
        // write-back replaced it, even in the cases without a step.
        Pose(kJ1, Vec4(9, 9, 9), Quat());
        const Vec4 t(0.2f, 0.0f, 0.0f);
        mSim.UpdateOn(mController, Rigid(Quat(), t), c.dt);
        if (c.h > 0.0f) {
            // The owner moved by 0.2, so the target's momentum reveals the step really used: 0.2 /
            // 0.04 = 5 for a frame of 0.1, and 0.2 / 0.02 = 10 for one of 0.02.
            EXPECT_NEAR(mBones[0].mTargetMomentum.x, 0.2f / c.h, 1e-3f);
        } else {
            EXPECT_EQ(mBones[0].mPosition.x, 0.5f);  // the state stays
            EXPECT_EQ(mBones[0].mTargetMomentum.x, 0.0f);
        }
        // Written back in model space: the owner moved by t.
        EXPECT_NEAR(mController.GetModel()[kJ1].t.x, mBones[0].mPosition.x - 0.2f, 1e-5f);
        EXPECT_NEAR(mController.GetModel()[kJ1].t.y, mBones[0].mPosition.y, 1e-5f);
    }
}

TEST_F(JiggleStepTest, TheFirstUpdateResetsBeforeIntegrating)
{
    mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0))};
    mBones[0].mPosition = Vec4(50, 50, 50, 1);
    mBones[0].mMomentum = Vec4(1e4f, 0, 0);
    Attach();
    // No reset has been asked for here; the first run resets by itself. Integrating first would
    // carry the bone 1e4 * 0.02 = 200 units further from a position that never meant anything.
    mSim.UpdateOn(mController, Mat44(), 0.02f);
    EXPECT_VEC3_NEAR(mBones[0].mPosition, 0.0f, 1.0f, 0.0f, 1e-5f);
    EXPECT_EQ(Length3(mBones[0].mMomentum), 0.0f);
}

TEST_F(JiggleStepTest, RunawayOrNonFiniteMotionResetsInTheNextUpdate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The values sit on both sides of a limit of about 1000 on the length. (600, 600, 600) is over
    // it with a length of 1039 although no lane is, and two momenta of 999 are under it because
    // each is judged separately.
    const struct {
        const char* name;
        Vec4 momentum, angular;
        bool unstable, nonFinite;
    } cases[] = {
        {"just below", Vec4(999, 0, 0), Vec4(0, 0, 999), false, false},
        {"above in momentum", Vec4(600, 600, 600), Vec4(), true, false},
        {"above in angular momentum", Vec4(), Vec4(0, 1001, 0), true, false},
        {"NaN", Vec4(nan, 0, 0), Vec4(), false, true},
        // An infinite length comes out NaN from the reciprocal square root.
        {"infinite", Vec4(), Vec4(0, 0, inf), false, true},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second bone stays sound throughout, so one bad bone has to be enough to make the
        // whole component report and reset.
        mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0)), FreeBone(kOther, kRoot, Vec4())};
        Attach();
        mSim.UpdateOn(mController, Mat44(), 0.02f);
        mBones[0].mMomentum = c.momentum;
        mBones[0].mAngularMomentum = c.angular;
        mBones[0].mPosition = Vec4(0.5f, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(mSim.IsUnstable(), c.unstable);
        EXPECT_EQ(mSim.HasNonFiniteState(), c.nonFinite);
        if (c.nonFinite) {  // a bone gone NaN in position is left to the animation
            mBones[0].mPosition.x = nan;
            Pose(kJ1, Vec4(0, 1, 0), Quat());
            mSim.WriteBack(mController, Mat44());
            EXPECT_EQ(mController.GetModel()[kJ1].t.x, 0.0f);
            // Put back so that the next update has only the bad momentum to react to, and so that
            // the comparison on x below can tell a kept position from a reset one.
            mBones[0].mPosition.x = 0.5f;
        }
        mSim.UpdateOn(mController, Mat44(), 0.02f);
        const bool reset = c.unstable || c.nonFinite;
        // A reset puts x back to 0. Without one, the case just below the limit coasts on from 0.5
        // by 999 * 0.02, about 20, so the two outcomes cannot be confused.
        EXPECT_EQ(std::fabs(mBones[0].mPosition.x) < 1e-3f, reset);
        EXPECT_FALSE(mSim.HasNonFiniteState());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // Two of the cases are not finite, yet the message must appear once, because the same
    // simulation object runs them all and repeated trouble must not flood the log.
    const size_t first = log.find("NaN or infinite");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("NaN or infinite", first + 1), std::string::npos);  // once for the component
}

// A bone far off its target on a stiff spring leaves one step with a
// momentum past the limit: that state never reaches the pose, the bone is
// back on its target at rest in the same update.
TEST_F(JiggleStepTest, AStepThatRunsAwayIsResetBeforeItIsWritten)
{
    // A spring of 1e5 with a displacement of 1 would add about 1e5 * 0.02 = 2000 of momentum in a
    // step even at constant force, well past the limit near 1000. The second case does the same to
    // the angular momentum with a quarter turn.
    const struct {
        const char* name;
        float axisSpring, rotateSpring;
        Quat turn;
    } cases[] = {
        {"momentum", 1e5f, 0.0f, Quat()},
        {"angular momentum", 0.0f, 1e5f, Quat(0.0f, 0.0f, 0.7071068f, 0.7071068f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0))};
        mBones[0].mAxisSpring = mBones[0].mPlaneSpring = c.axisSpring;
        mBones[0].mRotateSpring = c.rotateSpring;
        Attach();
        mSim.UpdateOn(mController, Mat44(), 0.02f);
        // Only the momentum case moves the bone off its target. In the angular case it stays at
        // (0, 1, 0), so the quarter turn alone is what drives the step out of bounds.
        mBones[0].mPosition = Vec4(0.0f, 1.0f + (c.axisSpring > 0.0f ? 1.0f : 0.0f), 0.0f, 1.0f);
        mBones[0].mOrientation = c.turn;
        mSim.UpdateOn(mController, Mat44(), 0.02f);
        EXPECT_FALSE(mSim.IsUnstable());
        EXPECT_VEC3_NEAR(mBones[0].mPosition, 0.0f, 1.0f, 0.0f, 1e-5f);
        EXPECT_NEAR(mController.GetModel()[kJ1].t.y, 1.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(mController.GetModel()[kJ1].q.w), 1.0f, 1e-3f);
    }
}

TEST_F(JiggleStepTest, SwitchedOffOrDisabledComponentsFreezeAndWriteNothing)
{
    Morvek::MeshJiggleManager manager;
    // The manager lives on the test's stack; TearDown puts the previous pointer back.
    Morvek::gpMeshJiggleManager = &manager;
    mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0))};
    mBones[0].mGravity = 1.0f;
    Attach();
    mSim.UpdateOn(mController, Mat44(), 0.02f);
    mSim.UpdateOn(mController, Mat44(), 0.02f);
    // A pose far from anything the simulation would write, so a stray write-back is seen at once.
    Pose(kJ1, Vec4(7, 7, 7), Quat());
    const MeshJiggleBone before = mBones[0];

    // The first pass switches off the manager alone, the second the component alone, so each
    // switch has to be enough without the other. After the second pass the manager is on again,
    // which the resumed update needs.
    for (int pass = 0; pass < 2; ++pass) {
        manager.mEnabled = pass == 0 ? 0 : 1;
        mSim.mDisabled = pass == 0 ? 0 : 1;
        mSim.UpdateOn(mController, Mat44(), 0.02f);
        // Compares the whole record, so targets and previous targets have to freeze along with the
        // position. The snapshot was taken after two updates, when the bone already had some
        // downward momentum.
        EXPECT_EQ(std::memcmp(&before, &mBones[0], sizeof before), 0) << pass;
        EXPECT_EQ(mController.GetModel()[kJ1].t.x, 7.0f) << pass;  // the animation alone shows
    }
    // Switched on again, it resumes from the frozen state.
    mSim.mDisabled = 0;
    mSim.UpdateOn(mController, Mat44(), 0.02f);
    // Gravity adds about -9.81 * 0.02 = -0.196 of momentum a step. A value below the frozen one
    // shows that the step went on from the old momentum and did not start again from rest.
    EXPECT_LT(mBones[0].mMomentum.y, before.mMomentum.y);
    EXPECT_NEAR(mController.GetModel()[kJ1].t.y, mBones[0].mPosition.y, 1e-6f);
}

// The write-back leaves to the animation a bone whose state no step leaves
// behind: NaN, a rotation off unit length, or farther from its target than
// its move limits allow together.
TEST_F(JiggleStepTest, TheWriteBackLeavesUnsoundBonesToTheAnimation)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        Vec4 position;
        Quat orientation;
        bool written;
    } cases[] = {
        {"sound", Vec4(0.2f, 1.1f, 0, 1), TurnZ(0.3f), true},
        {"at the edge of its limits", Vec4(0.3f, 1.4f, 0, 1), Quat(), true},
        {"NaN position", Vec4(nan, 1, 0, 1), Quat(), false},
        {"rotation of length 1.5", Vec4(0, 1, 0, 1), Quat(0, 0, 0, 1.5f), false},
        {"rotation of length 0.9", Vec4(0, 1, 0, 1), Quat(0, 0, 0, 0.9f), false},
        {"off its limits", Vec4(0, 1.6f, 0.2f, 1), Quat(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0))};
        // The two limits bound perpendicular parts, so together they allow sqrt(0.16 + 0.09) =
        // 0.5. The edge case is off by (0.3, 0.4), exactly 0.5, and must still pass; the last case
        // is off by sqrt(0.36 + 0.04) = 0.63.
        mBones[0].mAxisMoveLimit = 0.4f, mBones[0].mPlaneMoveLimit = 0.3f;   // together 0.5
        mBones[0].mTargetPosition = Vec4(0, 1, 0, 1);
        mBones[0].mPosition = c.position;
        mBones[0].mOrientation = c.orientation;
        Attach();
        Pose(kJ1, Vec4(7, 7, 7), Quat());
        mSim.WriteBack(mController, Mat44());
        // The marker 7 survives only if nothing was written. A NaN compares unequal to 7 as well,
        // so writing a NaN would count as written and fail the case.
        EXPECT_EQ(mController.GetModel()[kJ1].t.x != 7.0f, c.written);
        EXPECT_EQ(MeshJiggleSim::IsSoundBone(mBones[0]), c.written);
    }
}

TEST_F(JiggleStepTest, WriteBackReplacesOnlyJiggleBonesWithinTheLevelOfDetail)
{
    // A level of three bones covers indices 0 to 2: J1 at index 2 is inside it, J2 at index 3 is
    // not.
    ASSERT_TRUE(mSkeleton->AddLevelOfDetail(3));
    mBones = {FreeBone(kJ1, kP, Vec4()), FreeBone(kJ2, kJ1, Vec4())};
    mBones[0].mPosition = Vec4(1, 2, 3, 1);
    mBones[0].mOrientation = TurnZ(0.5f);
    mBones[1].mPosition = Vec4(4, 5, 6, 1);
    Attach();
    for (int i = 0; i < 5; ++i)
        Pose(i, Vec4(float(i), 0, 0), Quat());
    const Vec4 owner(10, 0, 0);
    for (int level : {0, 1}) {  // levels in rising bone count: 3, then all 5
        ASSERT_TRUE(mSkeleton->SetCurrentLevel(level));
        // The records hold world positions and the model pose is relative to the owner, so the
        // owner's 10 is taken off: J1 at world x = 1 becomes -9, and J2 at 4 becomes -6 when its
        // level includes it.
        mSim.WriteBack(mController, Rigid(Quat(), owner));
        const VintraMath::TQPair* model = mController.GetModel();
        EXPECT_VEC3_NEAR(model[kJ1].t, -9.0f, 2.0f, 3.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(model[kJ1].q.z), TurnZ(0.5f).z, 1e-5f);
        // J2 (index 3) lies beyond the three bones of level 1.
        EXPECT_EQ(model[kJ2].t.x, level == 1 ? -6.0f : 3.0f) << level;
        EXPECT_EQ(model[kOther].t.x, 4.0f);
        EXPECT_EQ(model[kP].t.x, 1.0f);
        Pose(kJ2, Vec4(3, 0, 0), Quat());
    }
}

TEST_F(JiggleStepTest, APrimeCarriesTheBonesAlongWithAJump)
{
    mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0)), FreeBone(kJ2, kJ1, Vec4(0, 1, 0))};
    mBones[1].mJiggleParentIndex = 0;
    mEllipses = {Ellipsoid(kP, Vec4(0, 1, 0), Vec4(3, 3, 3), Quat(), true)};
    mBones[0].mFirstEllipse = mBones[0].mLastEllipse = 0;
    mSprings.resize(1);
    mSprings[0].mSelfJiggleIndex = 1;
    mSprings[0].mTargetJiggleIndex = -1;
    mSprings[0].mTargetSkeletonIndex = kOther;
    Attach();
    Pose(kP, Vec4(0, 1, 0), Quat());
    mSim.UpdateOn(mController, Mat44(), 0.02f);
    // The second pose both shifts and turns P, so previous and current frames differ for bones and
    // ellipsoid. With a still pose the checks on kept differences below would compare zero with
    // zero.
    Pose(kP, Vec4(0.1f, 1, 0), TurnZ(0.1f));
    mSim.UpdateOn(mController, Mat44(), 0.02f);
    mBones[0].mPosition.x -= 0.2f;  // lagging behind its target
    // A copy is needed because the prime changes mBones itself through the attached pointers.
    const std::vector<MeshJiggleBone> before = mBones;
    const Vec4 ellipseLag = Sub(mEllipses[0].mPrevWorldPosition, mEllipses[0].mWorldPosition);
    const Quat ellipseOrientation = mEllipses[0].mWorldOrientation;

    mSim.PrimeOn(mController, Rigid(Quat(), Vec4(5, 0, 0)));
    for (size_t i = 0; i < mBones.size(); ++i) {
        SCOPED_TRACE(i);
        const MeshJiggleBone& b = mBones[i];
        const MeshJiggleBone& o = before[i];
        // Position, target and previous target all shift by the owner's 5. Shifting only some of
        // them would make the next step see the jump as motion and turn it into a huge momentum, 5
        // over a step of 0.02 being 250.
        EXPECT_NEAR(b.mPosition.x - o.mPosition.x, 5.0f, 1e-5f);
        EXPECT_NEAR(b.mTargetPosition.x - o.mTargetPosition.x, 5.0f, 1e-5f);
        EXPECT_NEAR(b.mPrevTargetPosition.x - o.mPrevTargetPosition.x, 5.0f, 1e-5f);
        EXPECT_NEAR(b.mTargetPosition.x - b.mPosition.x, o.mTargetPosition.x - o.mPosition.x, 1e-5f);
        // The rotation is not carried along with its lag as the position is; it is set to the
        // target's bit for bit, and the momenta below are cleared to match a bone at rest.
        EXPECT_EQ(std::memcmp(&b.mOrientation, &b.mTargetOrientation, sizeof(Quat)), 0);
        // Lengths cannot be negative, so their sum is zero only if every one of the four vectors
        // is zero.
        EXPECT_EQ(Length3(b.mMomentum) + Length3(b.mAngularMomentum) + Length3(b.mTargetMomentum) +
                      Length3(b.mTargetAngularMomentum),
                  0.0f);
    }
    // The ellipsoid keeps the distance between its previous and current centre through the jump,
    // while both of its orientations become the current one, so it has no turn left over.
    const Vec4 lag = Sub(mEllipses[0].mPrevWorldPosition, mEllipses[0].mWorldPosition);
    EXPECT_VEC3_NEAR(lag, ellipseLag.x, ellipseLag.y, ellipseLag.z, 1e-5f);
    EXPECT_EQ(std::memcmp(&mEllipses[0].mWorldOrientation, &ellipseOrientation, sizeof(Quat)), 0);
    EXPECT_EQ(std::memcmp(&mEllipses[0].mPrevWorldOrientation, &ellipseOrientation, sizeof(Quat)), 0);
    EXPECT_EQ(Length3(mSprings[0].mTargetBoneVelocity) + Length3(mSprings[0].mTargetBoneAngularVelocity), 0.0f);

    // Switched off, the prime changes nothing.
    Morvek::MeshJiggleManager manager;
    manager.mEnabled = 0;
    Morvek::gpMeshJiggleManager = &manager;
    const std::vector<MeshJiggleBone> primed = mBones;
    mSim.PrimeOn(mController, Rigid(Quat(), Vec4(-5, 0, 0)));
    EXPECT_EQ(std::memcmp(primed.data(), mBones.data(), sizeof(MeshJiggleBone) * mBones.size()), 0);
}

TEST_F(JiggleStepTest, TheDebugDisplayLeavesTheStateBitForBit)
{
    Morvek::MeshJiggleManager manager;
    manager.mDebugDisplay = 1;
    Morvek::gpMeshJiggleManager = &manager;
    mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0))};
    mBones[0].mShowFlags = 0x3F;
    mEllipses = {Ellipsoid(kP, Vec4(), Vec4(1, 1, 1), Quat(), true)};
    mBones[0].mFirstEllipse = mBones[0].mLastEllipse = 0;
    Attach();
    mSim.mShowAllTargets = mSim.mShowTargetMomentum = mSim.mShowTargetAngularMomentum = 1;
    mSim.mShowAllBones = mSim.mShowMomentum = mSim.mShowAngularMomentum = 1;
    mSim.UpdateOn(mController, Mat44(), 0.02f);
    // Copied after the update, which is expected to change the records; only what the display does
    // is compared.
    const MeshJiggleBone bone = mBones[0];
    const MeshJiggleRestrictEllipse ellipse = mEllipses[0];
    mSim.DebugDisplay();
    EXPECT_EQ(std::memcmp(&bone, &mBones[0], sizeof bone), 0);
    EXPECT_EQ(std::memcmp(&ellipse, &mEllipses[0], sizeof ellipse), 0);
}

// ---------------------------------------------------------------------------
// Settling

TEST_F(JiggleStepTest, ADisplacedChainStaysWithinItsLimitsAndSettlesOnItsTargets)
{
    mBones = {FreeBone(kJ1, kP, Vec4(0, 1, 0)), FreeBone(kJ2, kJ1, Vec4(0, 1, 0))};
    mBones[1].mJiggleParentIndex = 0;
    for (MeshJiggleBone& b : mBones) {
        b.mAxisSpring = b.mPlaneSpring = 100.0f;
        // For unit mass and a stiffness of 100 critical damping is 2 * sqrt(100) = 20, so a bone
        // by itself returns to its target without swinging past it.
        b.mAxisDamp = b.mPlaneDamp = 20.0f;
        b.mRotateSpring = 20.0f, b.mRotateDamp = 12.0f;
        b.mAxisMoveLimit = 0.4f, b.mPlaneMoveLimit = 0.5f;
        b.mCosHalfRotateLimit = std::cos(0.5f);  // one radian either way
    }
    Attach();
    Pose(kP, Vec4(0, 1, 0), Quat());
    // The first update resets the chain onto the pose: with P at (0, 1, 0) the bones start at (0,
    // 2, 0) and (0, 3, 0). The displacement has to come afterwards or the reset would undo it.
    mSim.UpdateOn(mController, Mat44(), 1.0f / 30.0f);
    for (MeshJiggleBone& b : mBones)
        b.mPosition.x += 0.3f;
    // Ninety steps are three seconds, ample for a decay rate of about 10 a second. The limits are
    // checked after every step, because a violation on the way would no longer show once the chain
    // has settled.
    for (int step = 0; step < 90; ++step) {
        mSim.UpdateOn(mController, Mat44(), 1.0f / 30.0f);
        for (const MeshJiggleBone& b : mBones) {
            // The move limits hold along and across the axis the bone had
            // before its angle limit turned it; the distance bounds both.
            const float away = Length3(Sub(b.mTargetPosition, b.mPosition));
            // The axis comes from an orientation renormalised with the
            // reciprocal-square-root estimate, so the limits hold to a
            // fraction of a percent of the distance they pull back.
            ASSERT_LE(away, std::sqrt(0.4f * 0.4f + 0.5f * 0.5f) * 1.01f) << step << " bone " << (&b - mBones.data());
            // The dot product of two unit quaternions is the cosine of half the angle between
            // them, the same measure as the limit. Its sign is dropped because q and -q are the
            // same rotation.
            const float k = b.mTargetOrientation.x * b.mOrientation.x + b.mTargetOrientation.y * b.mOrientation.y +
                            b.mTargetOrientation.z * b.mOrientation.z + b.mTargetOrientation.w * b.mOrientation.w;
            ASSERT_GE(std::fabs(k), b.mCosHalfRotateLimit - 2e-3f) << step;
        }
    }
    for (const MeshJiggleBone& b : mBones)
        EXPECT_LT(Length3(Sub(b.mTargetPosition, b.mPosition)), 0.001f);
    EXPECT_VEC3_NEAR(mBones[1].mTargetPosition, 0.0f, 3.0f, 0.0f, 0.002f);
}

// A chain with the demo antenna's constants on an owner that turns on the
// spot: turns of a few degrees a frame swing the antenna within its limits,
// and a snap turn (179 degrees in one frame, as a walker's heading snaps when
// it sets off) is a jump the bones are carried over, not one their springs
// chase until the step runs away and resets. No frame leaves a bone off its
// limits or its unit rotation, and nothing is logged.
TEST_F(JiggleStepTest, AnOwnersSnapTurnCarriesTheChainOverWithoutAReset)
{
    mBones = {FreeBone(kJ1, kP, Vec4(0, 0.2f, 0)), FreeBone(kJ2, kJ1, Vec4(0, 0.1f, 0))};
    mBones[1].mJiggleParentIndex = 0;
    const struct {
        float axis, plane, rotate, axisDamp, planeDamp, rotateDamp, axisLimit, planeLimit, mass, inertia;
    } constants[2] = {{200, 100, 15, 4, 3, 1, 0.01f, 0.03f, 0.2f, 0.05f}, {100, 50, 6, 2, 1.5f, 0.4f, 0.01f, 0.04f, 0.1f, 0.02f}};
    for (int i = 0; i < 2; ++i) {
        MeshJiggleBone& b = mBones[size_t(i)];
        const auto& c = constants[i];
        b.mAxisSpring = c.axis, b.mPlaneSpring = c.plane, b.mRotateSpring = c.rotate;
        b.mAxisDamp = c.axisDamp, b.mPlaneDamp = c.planeDamp, b.mRotateDamp = c.rotateDamp;
        b.mAxisMoveLimit = c.axisLimit, b.mPlaneMoveLimit = c.planeLimit;
        // The inverses are worked out from the same constants, so the force terms, which use the
        // mass, and the velocities, which use its inverse, agree.
        b.mMass = c.mass, b.mInvMass = 1.0f / c.mass, b.mRotInertia = c.inertia, b.mInvRotInertia = 1.0f / c.inertia;
        // The cosine is taken of half the limit, so 20 degrees here lets the bones turn up to 40
        // degrees away from their targets.
        b.mCosHalfRotateLimit = std::cos(20.0f * 3.14159265f / 180.0f);
        b.mGravity = 1.0f, b.mDrag = 0.1f;
    }
    Attach();
    Pose(kP, Vec4(0, 1.6f, 0), Quat());
    // The phases run one after another on the same chain: one second standing, one second turning
    // by 180 degrees in all, the snap in a single frame, then two seconds to come to rest.
    const struct {
        const char* name;
        float degreesAFrame;
        int frames;
    } turns[] = {{"standing", 0.0f, 30}, {"turning", 6.0f, 30}, {"snap", 179.0f, 1}, {"after", 0.0f, 60}};
    testing::internal::CaptureStderr();
    // Heading and position live outside the loops, so each phase goes on from where the last one
    // ended and the snap is the only jump.
    float heading = 0.0f;
    Vec4 at(3, 0, -4);
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.name);
        for (int frame = 0; frame < turn.frames; ++frame) {
            heading += turn.degreesAFrame * 3.14159265f / 180.0f;
            at.x += 0.05f * std::sin(heading), at.z += 0.05f * std::cos(heading);   // walking 1.5 m a second
            // The owner turns about y, the upright axis, so the half angle goes into the y part.
            // The chain stands on that axis, and the snap mostly twists it around its own length.
            const Mat44 world = JiggleTest::Rigid(Quat(0, std::sin(heading * 0.5f), 0, std::cos(heading * 0.5f)), at);
            mSim.UpdateOn(mController, world, 1.0f / 30.0f);
            // Checked after every single frame, the snap included, so a state that is unsound for
            // one frame only and then recovers still fails.
            for (const MeshJiggleBone& b : mBones)
                ASSERT_TRUE(MeshJiggleSim::IsSoundBone(b)) << frame << " bone " << (&b - mBones.data());
        }
    }
    // On the far side of the turn, hanging near its targets.
    for (const MeshJiggleBone& b : mBones)
        EXPECT_LT(Length3(Sub(b.mTargetPosition, b.mPosition)), 0.05f);
    // Any message on the error stream in the 121 frames fails the test, even if the chain ends up
    // near its targets.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace


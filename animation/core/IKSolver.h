#pragma once
// Three-joint limbs (a root such as a hip, a hinge such as a knee, an end
// such as an ankle) bent, swung, twisted and stretched so that the end joint
// takes a goal transform, and the search for the smallest body-root
// displacement that brings several limbs' goals into reach. The solver keeps
// only its settings between calls.

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace Morvek::Animation {

class Pose;

class IKSolver {
public:
    static constexpr int kMaxLimbs = 8;

    // Result of ComputeRootOffset.
    enum RootOffsetResult : int32_t {
        kRootUnreachable = 0,   // no displacement reaches every goal (or too many limbs)
        kRootInReach = 1,       // no displacement needed
        kRootOneSphere = 2,     // the nearest point of one limb's reach
        kRootTwoSpheres = 3,    // the nearest point where two limbs' reaches meet
        kRootThreeSpheres = 4,  // a point where three limbs' reaches meet
    };

    IKSolver();

    // joints: root, hinge and end joint in model space; the results in the
    // same space. hingeAxis is in the hinge joint's frame; null uses the
    // default axis.
    void SolveLimb(VintraMath::TQPair const joints[3], VintraMath::TQPair const& goal,
                   VintraMath::Vec4 const* hingeAxis, VintraMath::TQPair out[3]);
    // goals[i].t − limbRoots[i].t must come within reaches[i] of the moved
    // root; out is left alone when more than kMaxLimbs are given.
    int ComputeRootOffset(VintraMath::TQPair const* goals, VintraMath::TQPair const* limbRoots,
                          float const* reaches, int count, VintraMath::Vec4& out) const;
    // Each end bone's grandparent is its limb root; the reach is the base
    // pose length of the end bone and of its parent.
    int AdjustBodyRoot(Pose const& pose, int const* endBones, VintraMath::TQPair const* goals, int count,
                       VintraMath::Vec4& out) const;
    VintraMath::Vec4 ClampRootMovement(VintraMath::Vec4 const& v) const;

    void SetHingeDampingThresholdDegrees(float degrees) { mHingeDampingThreshold = degrees * 0.017453292f; }
    void SetLimbRootTwistFactor(float factor) { mLimbRootTwistFactor = factor; }
    void SetMaxLimbStretch(float length) { mMaxLimbStretch = length; }
    void SetMaxRootMovement(float length) { mMaxRootMovement = length; }
    void SetDefaultHingeAxis(VintraMath::Vec4 const& axis) { mDefaultHingeAxis = axis; }
    float GetHingeDampingThreshold() const { return mHingeDampingThreshold; }  // radians
    float GetLimbRootTwistFactor() const { return mLimbRootTwistFactor; }
    float GetMaxLimbStretch() const { return mMaxLimbStretch; }
    float GetMaxRootMovement() const { return mMaxRootMovement; }

    // The hinge's change from angle current to angle desired (radians).
    // Straightening is damped above the threshold so that the limb never
    // snaps straight; bending is not.
    float HingeStep(float current, float desired) const;

private:
    VintraMath::Vec4 mDefaultHingeAxis{-1.0f, 0.0f, 0.0f};
    VintraMath::Vec4 mHingeAxis{-1.0f, 0.0f, 0.0f};
    float mHingeDampingThreshold = 2.5307274f;
    float mLimbRootTwistFactor = 0.5f;
    float mMaxLimbStretch = 0.1f;
    float mMaxRootMovement = 2.1f;
    VintraMath::TQPair mJoints[3];
};

} // namespace Morvek::Animation

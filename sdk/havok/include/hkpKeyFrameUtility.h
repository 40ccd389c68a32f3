// The physics kit's keyframe utility: velocities that carry a body to a
// target placement in one step.
#pragma once

#include "hkpRigidBody.h"

class hkpKeyFrameUtility {
public:
    // Sets the body's linear and angular velocity so that, moving at them for
    // 1 / invDeltaTime seconds, its origin reaches nextPosition and its rotation
    // nextOrientation (the shorter way round). An invDeltaTime of 0 stops the body.
    static void applyHardKeyFrame(const hkVector4& nextPosition, const hkQuaternion& nextOrientation, hkReal invDeltaTime,
                                  hkpRigidBody* body);
};

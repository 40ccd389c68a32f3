// The keyframe utility, worked out on the kit's own math types.
#include "hkpKeyFrameUtility.h"

void hkpKeyFrameUtility::applyHardKeyFrame(const hkVector4& nextPosition, const hkQuaternion& nextOrientation,
                                           hkReal invDeltaTime, hkpRigidBody* body)
{
    // The centre of mass moves; the target centre is the body's centre carried to the new placement.
    hkVector4 centreNow, centreNext, offset;
    body->getCenterOfMassInWorld(centreNow);
    const hkTransform next(nextOrientation, nextPosition);
    next.transformPosition(body->getCenterOfMassLocal(), centreNext);
    offset.setSub4(centreNext, centreNow);
    hkVector4 linear;
    linear.setMul4(invDeltaTime, offset);
    linear(3) = 0.0f;

    // Rotation still to go: next · now⁻¹, taken the short way, as axis × angle.
    hkQuaternion nowInverse, delta;
    nowInverse.setInverse(body->getRotation());
    delta.setMul(nextOrientation, nowInverse);
    if (delta.getReal() < 0.0f)
        delta.m_vec.setNeg4(delta.m_vec);
    hkVector4 axis(delta(0), delta(1), delta(2));
    const hkReal sinHalf = axis.length3();
    hkVector4 angular;
    if (sinHalf > 1e-7f) {
        const hkReal angle = 2.0f * std::atan2(sinHalf, delta.getReal());
        angular.setMul4(angle * invDeltaTime / sinHalf, axis);
    }
    angular(3) = 0.0f;
    body->setLinearVelocity(linear);
    body->setAngularVelocity(angular);
}

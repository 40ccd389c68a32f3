// The physics kit's constraint motors: what drives a motorised axis towards
// its target (a velocity, a position, or a spring around the position),
// within a force range.
#pragma once

#include "hkBase.h"

class hkpConstraintMotor : public hkReferencedObject {
public:
    enum MotorType : int {
        TYPE_INVALID = 0,
        TYPE_POSITION = 1,
        TYPE_VELOCITY = 2,
        TYPE_SPRING_DAMPER = 3,
    };

    explicit hkpConstraintMotor(MotorType type) : m_type(type) {}
    MotorType getType() const { return m_type; }
    virtual hkpConstraintMotor* clone() const = 0;  // a new motor with the same settings

    MotorType m_type;
};

// A motor whose force (torque for angular axes) stays within [m_minForce, m_maxForce].
class hkpLimitedVurorConstraintMotor : public hkpConstraintMotor {
public:
    explicit hkpLimitedVurorConstraintMotor(MotorType type) : hkpConstraintMotor(type) {}
    void setMaxForce(hkReal f) { m_maxForce = f; }
    void setMinForce(hkReal f) { m_minForce = f; }
    void setForceLimits(hkReal minForce, hkReal maxForce) { m_minForce = minForce; m_maxForce = maxForce; }

    hkReal m_minForce = -1e6f;
    hkReal m_maxForce = 1e6f;
};

// Drives the axis at a velocity (rad/s or m/s).
class hkpVelocityConstraintMotor : public hkpLimitedVurorConstraintMotor {
public:
    hkpVelocityConstraintMotor() : hkpLimitedVurorConstraintMotor(TYPE_VELOCITY) {}
    hkpVelocityConstraintMotor(hkReal velocityTarget, hkReal maxForce);
    hkpConstraintMotor* clone() const override { return new hkpVelocityConstraintMotor(*this); }

    hkReal m_tau = 1.0f;  // share of the missing velocity corrected each step, 0 to 1
    hkReal m_velocityTarget = 0.0f;
    bool m_useVelocityTargetFromConstraintTargets = false;
};

// Drives the axis to the constraint's target position.
class hkpPositionConstraintMotor : public hkpLimitedVurorConstraintMotor {
public:
    explicit hkpPositionConstraintMotor(hkReal currentPosition = 0.0f);
    hkpConstraintMotor* clone() const override { return new hkpPositionConstraintMotor(*this); }

    hkReal m_tau = 0.8f;                          // share of the position error corrected each step
    hkReal m_damping = 1.0f;                      // share of the relative velocity removed each step
    hkReal m_proportionalRecoveryVelocity = 2.0f;  // per unit of error
    hkReal m_constantRecoveryVelocity = 1.0f;
};

// A spring (force per unit of error) with a damper (force per unit of velocity)
// around the constraint's target position.
class hkpSpringDamperConstraintMotor : public hkpLimitedVurorConstraintMotor {
public:
    hkpSpringDamperConstraintMotor() : hkpLimitedVurorConstraintMotor(TYPE_SPRING_DAMPER) {}
    hkpSpringDamperConstraintMotor(hkReal springConstant, hkReal springDamping, hkReal maxForce = 1e6f);
    hkpConstraintMotor* clone() const override { return new hkpSpringDamperConstraintMotor(*this); }

    hkReal m_springConstant = 0.0f;
    hkReal m_springDamping = 0.0f;
};

inline hkpVelocityConstraintMotor::hkpVelocityConstraintMotor(hkReal velocityTarget, hkReal maxForce)
    : hkpLimitedVurorConstraintMotor(TYPE_VELOCITY), m_velocityTarget(velocityTarget)
{
    setForceLimits(-maxForce, maxForce);
}

inline hkpPositionConstraintMotor::hkpPositionConstraintMotor(hkReal) : hkpLimitedVurorConstraintMotor(TYPE_POSITION) {}

inline hkpSpringDamperConstraintMotor::hkpSpringDamperConstraintMotor(hkReal springConstant, hkReal springDamping, hkReal maxForce)
    : hkpLimitedVurorConstraintMotor(TYPE_SPRING_DAMPER), m_springConstant(springConstant), m_springDamping(springDamping)
{
    setForceLimits(-maxForce, maxForce);
}

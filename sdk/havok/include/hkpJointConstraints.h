// The physics kit's joints: ball and socket, hinge, limited hinge, stiff
// spring, prismatic, pulley and ragdoll. Pivots and axes are given in each
// body's own space (the body's origin, not its centre of mass); with no
// second body, B's values are in world space.
#pragma once

#include "hkpConstraintData.h"
#include "hkpConstraintMotor.h"

// Holds pivot A and pivot B together.
class hkpBallAndSocketConstraintData : public hkpConstraintData {
public:
    int getType() const override { return CONSTRAINT_TYPE_BALLANDSOCKET; }
    void setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB);
    void buildRows(hkpConstraintBuild& build) const override;

    hkVector4 m_pivotA, m_pivotB;
};

// A ball and socket that also keeps axis A and axis B in line.
class hkpHingeConstraintData : public hkpConstraintData {
public:
    int getType() const override { return CONSTRAINT_TYPE_HINGE; }
    bool isValid() const override;  // false for a zero axis
    void setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, const hkVector4& axisA, const hkVector4& axisB);  // axes normalised
    void buildRows(hkpConstraintBuild& build) const override;

    hkVector4 m_pivotA, m_pivotB, m_axisA{1, 0, 0}, m_axisB{1, 0, 0};
};

// A hinge whose angle (perpendicular axis B against perpendicular axis A,
// turning about axis A) stays within limits, with friction or a motor.
class hkpLimitedHingeConstraintData : public hkpConstraintData {
public:
    ~hkpLimitedHingeConstraintData() override;
    int getType() const override { return CONSTRAINT_TYPE_LIMITEDHINGE; }
    bool isValid() const override;  // false for a zero axis
    void setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, const hkVector4& axisA, const hkVector4& axisB,
                        const hkVector4& perpAxisA, const hkVector4& perpAxisB);  // axes normalised
    void setMinAngularLimit(hkReal rad) { m_minAngle = rad; }
    void setMaxAngularLimit(hkReal rad) { m_maxAngle = rad; }
    hkReal getMinAngularLimit() const { return m_minAngle; }
    hkReal getMaxAngularLimit() const { return m_maxAngle; }
    void setMaxFrictionTorque(hkReal torque) { m_maxFrictionTorque = torque; }
    hkReal getMaxFrictionTorque() const { return m_maxFrictionTorque; }
    // The motor (one reference taken) drives the angle while the instance's motor switch is on; it replaces the friction.
    void setMotor(hkpConstraintMotor* motor);
    hkpConstraintMotor* getMotor() const { return m_motor; }
    static void setMotorActive(hkpConstraintInstance* instance, bool active);  // nothing for an instance in no world
    void buildRows(hkpConstraintBuild& build) const override;

    hkVector4 m_pivotA, m_pivotB, m_axisA{1, 0, 0}, m_axisB{1, 0, 0}, m_perpA{0, 1, 0}, m_perpB{0, 1, 0};
    hkReal m_minAngle = -3.1415927f;
    hkReal m_maxAngle = 3.1415927f;
    hkReal m_maxFrictionTorque = 0.0f;
    hkReal m_targetAngle = 0.0f;  // a position motor's target

private:
    hkpConstraintMotor* m_motor = nullptr;
};

// Keeps the pivots at the rest length from each other.
class hkpStiffSpringConstraintData : public hkpConstraintData {
public:
    int getType() const override { return CONSTRAINT_TYPE_STIFFSPRING; }
    void setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, hkReal restLength);
    void setSpringLength(hkReal length) { m_restLength = length; }
    hkReal getSpringLength() const { return m_restLength; }
    void buildRows(hkpConstraintBuild& build) const override;

    hkVector4 m_pivotA, m_pivotB;
    hkReal m_restLength = 0.0f;
};

// Lets pivot B slide along axis A only, between the linear limits, with friction; no turning.
class hkpPrismaticConstraintData : public hkpConstraintData {
public:
    int getType() const override { return CONSTRAINT_TYPE_PRISMATIC; }
    bool isValid() const override;  // false for a zero axis
    void setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, const hkVector4& axisA, const hkVector4& axisB,
                        const hkVector4& perpAxisA, const hkVector4& perpAxisB);  // axes normalised
    void setMinLinearLimit(hkReal min) { m_minLimit = min; }
    void setMaxLinearLimit(hkReal max) { m_maxLimit = max; }
    hkReal getMinLinearLimit() const { return m_minLimit; }
    hkReal getMaxLinearLimit() const { return m_maxLimit; }
    void setMaxFrictionForce(hkReal force) { m_maxFriction = force; }
    hkReal getMaxFrictionForce() const { return m_maxFriction; }
    void buildRows(hkpConstraintBuild& build) const override;

    hkVector4 m_pivotA, m_pivotB, m_axisA{1, 0, 0}, m_axisB{1, 0, 0}, m_perpA{0, 1, 0}, m_perpB{0, 1, 0};
    hkReal m_minLimit = -3.4028235e38f;
    hkReal m_maxLimit = 3.4028235e38f;
    hkReal m_maxFriction = 0.0f;
};

// A rope over two fixed pulleys: lA + ratio × lB never exceeds the rope
// length, lA and lB being each pivot's distance from its pulley.
class hkpPulleyConstraintData : public hkpConstraintData {
public:
    int getType() const override { return CONSTRAINT_TYPE_PULLEY; }
    bool isValid() const override { return m_leverageRatio > 0.0f; }
    // Pivots from world space into the bodies' spaces by their current
    // transforms; the rope length becomes what the bodies now span.
    void setInWorldSpace(const hkTransform& bodyATransform, const hkTransform& bodyBTransform, const hkVector4& pivotAW,
                         const hkVector4& pivotBW, const hkVector4& pulleyPivotAW, const hkVector4& pulleyPivotBW, hkReal leverageRatio);
    void setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, const hkVector4& pulleyPivotAW,
                        const hkVector4& pulleyPivotBW, hkReal leverageRatio);  // the rope length is left alone
    void setRopeLength(hkReal length) { m_ropeLength = length; }
    hkReal getRopeLength() const { return m_ropeLength; }
    void setLeverageRatio(hkReal ratio) { m_leverageRatio = ratio; }
    hkReal getLeverageRatio() const { return m_leverageRatio; }
    void buildRows(hkpConstraintBuild& build) const override;

    hkVector4 m_pivotA, m_pivotB, m_pulleyPivotA, m_pulleyPivotB;
    hkReal m_leverageRatio = 1.0f;
    hkReal m_ropeLength = 0.0f;
};

// A shoulder or hip: a ball and socket whose twist axis B stays in a cone
// around twist axis A, at an angle to the plane whose normal is plane axis A
// within the plane limits, and twisted about it within the twist limits.
// Motors (while the instance's switch is on) drive B towards the target
// orientation relative to A.
class hkpRagdollConstraintData : public hkpConstraintData {
public:
    ~hkpRagdollConstraintData() override;
    int getType() const override { return CONSTRAINT_TYPE_RAGDOLL; }
    bool isValid() const override;
    void setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, const hkVector4& planeAxisA, const hkVector4& planeAxisB,
                        const hkVector4& twistAxisA, const hkVector4& twistAxisB);  // axes normalised
    // A cone from cone minimum to cone maximum (turning about the plane axis):
    // the cone's centre axis becomes twist axis A turned by (min + max) / 2,
    // its half angle (max - min) / 2.
    void setAsymmetricConeAngle(hkReal coneMin, hkReal coneMax);
    void setConeAngularLimit(hkReal halfAngle) { m_coneAngle = halfAngle; }
    void setPlaneMinAngularLimit(hkReal rad) { m_planeMin = rad; }
    void setPlaneMaxAngularLimit(hkReal rad) { m_planeMax = rad; }
    void setTwistMinAngularLimit(hkReal rad) { m_twistMin = rad; }
    void setTwistMaxAngularLimit(hkReal rad) { m_twistMax = rad; }
    void setMaxFrictionTorque(hkReal torque) { m_maxFrictionTorque = torque; }
    void setAngularLimitsTauFactor(hkReal factor) { m_limitTauFactor = factor; }
    hkReal getConeAngularLimit() const { return m_coneAngle; }
    hkReal getPlaneMinAngularLimit() const { return m_planeMin; }
    hkReal getPlaneMaxAngularLimit() const { return m_planeMax; }
    hkReal getTwistMinAngularLimit() const { return m_twistMin; }
    hkReal getTwistMaxAngularLimit() const { return m_twistMax; }
    // Motors, one per axis of A's frame (twist, plane, their cross product); one reference taken each.
    void setMotor(int axis, hkpConstraintMotor* motor);
    hkpConstraintMotor* getMotor(int axis) const { return (axis >= 0 && axis < 3) ? m_motors[axis] : nullptr; }
    void setTarget(const hkRotation& targetBinA) { m_target = targetBinA; }  // B's frame in A's frame
    const hkRotation& getTarget() const { return m_target; }
    static void setMotorsActive(hkpConstraintInstance* instance, bool active);
    void buildRows(hkpConstraintBuild& build) const override;

    hkVector4 m_pivotA, m_pivotB, m_planeA{0, 1, 0}, m_planeB{0, 1, 0}, m_twistA{1, 0, 0}, m_twistB{1, 0, 0};
    hkVector4 m_coneAxisA{1, 0, 0};  // the cone's centre in A's space
    hkReal m_coneAngle = 1.5707964f;
    hkReal m_planeMin = -1.5707964f;
    hkReal m_planeMax = 1.5707964f;
    hkReal m_twistMin = -1.5707964f;
    hkReal m_twistMax = 1.5707964f;
    hkReal m_maxFrictionTorque = 0.0f;
    hkReal m_limitTauFactor = 0.8f;

private:
    hkpConstraintMotor* m_motors[3] = {nullptr, nullptr, nullptr};
    hkRotation m_target;
};

// Over btTypedConstraint, with rows of our own for every joint: ball and
// socket, hinges and prismatic joints (whose pivot rows follow the pivots'
// principal directions, where Bullet's world-axis rows let a long light
// pendulum drift, and whose limits are approached speculatively, where
// Bullet's hinge and slider let a fast door or carriage pass them by a step),
// stiff springs, pulleys and ragdolls (whose asymmetric cone and plane limits
// Bullet has no rows for). A limited hinge's friction is a row of target speed 0 whose torque is
// capped at the friction. Every constraint reads its kit data again each
// step, so limits and motors changed after it joined a world take effect.
#include "ConstraintBackend.h"
#include "hkpJointConstraints.h"
#include "hkpRigidBody.h"

#include <algorithm>
#include <cmath>

namespace {

// One component above 1e-5 in size is enough, so this only rejects vectors that are nearly zero.
// The isValid() checks rely on it.
bool usableAxis(const hkVector4& v)
{
    return std::fabs(v(0)) > 1e-5f || std::fabs(v(1)) > 1e-5f || std::fabs(v(2)) > 1e-5f;
}

hkVector4 normalised(const hkVector4& v)
{
    hkVector4 n = v;
    // The fourth component plays no part in a direction and is cleared, so it can't leak into
    // later arithmetic on all four.
    n(3) = 0;
    n.normalize3();
    return n;
}

// Replaces a counted motor pointer; a null motor just clears the slot, as the destructors do. The
// new motor is referenced before the old one is released, so setting the same motor again can't
// destroy it in between.
void setMotorRef(hkpConstraintMotor*& slot, hkpConstraintMotor* motor)
{
    if (motor)
        motor->addReference();
    if (slot)
        slot->removeReference();
    slot = motor;
}

// A hinge: the pivots together, axis B along axis A, and for a limited hinge
// the angle of perpendicular B about axis A from perpendicular A within the
// limits (approached speculatively, so a fast door stops at its limit rather
// than a step past it), with friction or a motor. Limits and motors are read
// from the data every step.
class HingeRows : public KitRowConstraint {
public:
    // A plain hinge passes null limits and gets only the pivot and alignment rows. For a limited
    // hinge the data is kept by pointer and read each step, so it must outlive this constraint.
    // The runtime may be null, which means no motor.
    HingeRows(const hkpConstraintBuild& build, const hkVector4& pivotA, const hkVector4& pivotB, const hkVector4& axisA,
              const hkVector4& axisB, const hkVector4& perpA, const hkVector4& perpB, const hkpLimitedHingeConstraintData* limits)
        : KitRowConstraint(*build.a.body, *build.b.body),
          m_pivotA(build.a.point(pivotA)),
          m_pivotB(build.b.point(pivotB)),
          m_frameA(build.a.basis(axisA, perpA)),
          m_frameB(build.b.basis(axisB, perpB)),
          m_limits(limits),
          m_runtime(build.runtime)
    {
    }

protected:
    void gatherRows(std::vector<ConstraintRow>& rows) override
    {
        pointRows(rows, m_pivotA, m_pivotB);
        const btMatrix3x3 frameA = placementA().getBasis() * m_frameA;
        const btMatrix3x3 frameB = placementB().getBasis() * m_frameB;
        const btVector3 axisA = frameA.getColumn(0), axisB = frameB.getColumn(0);
        const btVector3 misalignment = axisA.cross(axisB);  // B turns back about −misalignment
        // Two rows, about the two directions perpendicular to axis A, keep the axes aligned and
        // leave the turn about the axis free. If B is tilted by 0.1 about the first of them, its
        // error is sin 0.1, about 0.0998, and the other's is 0.
        for (int i = 1; i < 3; ++i) {
            ConstraintRow& r = rows.emplace_back();
            const btVector3 d = frameA.getColumn(i);
            r.angA = d;
            r.angB = -d;
            r.error = misalignment.dot(d);
        }
        if (!m_limits)
            return;
        btVector3 axis;
        // Besides returning the angle, the helper fills in the axis that the limit, friction and
        // motor rows below turn about.
        const btScalar angle = twistAngle(axisA, frameA.getColumn(1), axisB, frameB.getColumn(1), axis);
        const btScalar min = m_limits->m_minAngle, max = m_limits->m_maxAngle;
        // A range of a full turn or more excludes no angle, so it needs no rows.
        if (max - min < SIMD_2_PI) {
            // J·V = (ωA − ωB)·axis = −d(angle)/dt: the room above grows with it, the room below shrinks
            const auto limit = [&](btScalar room, btScalar sign) {
                ConstraintRow& r = rows.emplace_back();
                r.angA = sign * axis;
                r.angB = -sign * axis;
                r.lo = 0;
                r.error = -room;
                r.speculative = room >= 0;
            };
            limit(max - angle, 1);
            limit(angle - min, -1);
        }
        // Activity is read from the instance's runtime and the motor from the data at each step,
        // so a switch of either takes effect at the next one. A running motor replaces the
        // friction row and is not added to it.
        const hkpConstraintMotor* motor = m_runtime && m_runtime->m_motorActive ? m_limits->getMotor() : nullptr;
        if (!motor && m_limits->m_maxFrictionTorque <= 0)
            return;
        ConstraintRow& r = rows.emplace_back();
        r.angA = axis;
        r.angB = -axis;
        // Friction and velocity motors have no position to return to. The position motor sets its
        // own correction rate below.
        r.erp = 0;
        if (!motor) {
            r.lo = -m_limits->m_maxFrictionTorque;
            r.hi = m_limits->m_maxFrictionTorque;
            return;
        }
        const auto* limited = static_cast<const hkpLimitedVurorConstraintMotor*>(motor);
        // the motor's torque turns B against A: the row's impulse is its opposite
        r.lo = -limited->m_maxForce;
        r.hi = -limited->m_minForce;
        switch (motor->getType()) {
        case hkpConstraintMotor::TYPE_VELOCITY:
            // The row's velocity is the angle's rate negated, so a target of 2 radians per second
            // is asked for as -2.
            r.velocity = -static_cast<const hkpVelocityConstraintMotor*>(motor)->m_velocityTarget;
            break;
        case hkpConstraintMotor::TYPE_POSITION:
            // An angle of 0.8 with a target of 0.5 gives an error of 0.3. A positive error makes
            // the row lower the angle, by the share tau each step.
            r.error = angle - m_limits->m_targetAngle;
            r.erp = static_cast<const hkpPositionConstraintMotor*>(motor)->m_tau;
            break;
        case hkpConstraintMotor::TYPE_SPRING_DAMPER: {
            const auto* spring = static_cast<const hkpSpringDamperConstraintMotor*>(motor);
            // Marks the row as a spring driven by stiffness and damping. Negative constants are
            // raised to 0, as they would feed energy into the hinge.
            r.spring = true;
            r.error = angle - m_limits->m_targetAngle;
            r.stiffness = std::max(0.0f, spring->m_springConstant);
            r.damping = std::max(0.0f, spring->m_springDamping);
            break;
        }
        default:
            // A motor of any other type gets no row, so the hinge then turns with neither motor
            // nor friction.
            rows.pop_back();
            break;
        }
    }

private:
    btVector3 m_pivotA, m_pivotB;
    btMatrix3x3 m_frameA, m_frameB;  // axis, perpendicular, their cross product in Bullet body space
    const hkpLimitedHingeConstraintData* m_limits;
    const hkpConstraintRuntime* m_runtime;
};

// Pivot B on the line through pivot A along axis A, B turned as A, the
// position along the axis within the limits (approached speculatively) and
// friction against sliding.
class PrismaticRows : public KitRowConstraint {
public:
    // Frames and pivots are fixed at construction, while limits and friction are read from the
    // data each step, so the data must outlive this constraint.
    PrismaticRows(const hkpConstraintBuild& build, const hkpPrismaticConstraintData& data)
        : KitRowConstraint(*build.a.body, *build.b.body),
          m_pivotA(build.a.point(data.m_pivotA)),
          m_pivotB(build.b.point(data.m_pivotB)),
          m_frameA(build.a.basis(data.m_axisA, data.m_perpA)),
          m_frameB(build.b.basis(data.m_axisB, data.m_perpB)),
          m_data(data)
    {
    }

protected:
    void gatherRows(std::vector<ConstraintRow>& rows) override
    {
        const btVector3 rB = placementB().getBasis() * m_pivotB;
        const btVector3 pA = placementA() * m_pivotA;
        const btVector3 pB = placementB().getOrigin() + rB;
        const btVector3 gap = pB - pA;
        // The arm on A reaches to pivot B, not to pivot A, because the slide axis turns with A.
        // When B has slid far out, a turn of A sweeps the axis sideways there, and an arm to pivot
        // A would miss that motion.
        const btVector3 rA = pB - placementA().getOrigin();  // A's point under pivot B
        const btMatrix3x3 frameA = placementA().getBasis() * m_frameA;
        const auto row = [&](const btVector3& d) -> ConstraintRow& {
            ConstraintRow& r = rows.emplace_back();
            r.linA = d;
            r.angA = rA.cross(d);
            r.linB = -d;
            r.angB = -rB.cross(d);
            return r;
        };
        // Two rows close the gap across the axis. The gap along it is left to the limits and
        // friction.
        for (int i = 1; i < 3; ++i)
            row(frameA.getColumn(i)).error = gap.dot(frameA.getColumn(i));
        // Unlike a hinge, all three turns are locked, so B can only slide.
        orientationRows(rows, frameA, placementB().getBasis() * m_frameB);
        const btVector3 axis = frameA.getColumn(0);
        const btScalar x = gap.dot(axis);  // J·V along the axis is −dx/dt
        // With limits 0 to 2 and x at 1.7, the upper room is 0.3 and the row lets B slide no
        // further than that. At x = 2.1 the error is 0.1 and B is pushed back.
        const auto limit = [&](btScalar room, btScalar sign) {
            ConstraintRow& r = row(sign * axis);
            r.lo = 0;
            r.error = -room;
            r.speculative = room >= 0;
        };
        // Each end is tested on its own, so a slide can be stopped on one side and open on the
        // other. Values of 1e30 and beyond mean no limit.
        if (m_data.m_maxLimit < 1e30f)
            limit(m_data.m_maxLimit - x, 1);
        if (m_data.m_minLimit > -1e30f)
            limit(x - m_data.m_minLimit, -1);
        if (m_data.m_maxFriction > 0) {
            // Acts along the axis only, with no position error, so it resists sliding up to the
            // cap and never draws B back.
            ConstraintRow& r = row(axis);
            r.erp = 0;
            r.lo = -m_data.m_maxFriction;
            r.hi = m_data.m_maxFriction;
        }
    }

private:
    btVector3 m_pivotA, m_pivotB;
    btMatrix3x3 m_frameA, m_frameB;  // axis, perpendicular, their cross product in Bullet body space
    const hkpPrismaticConstraintData& m_data;
};

class StiffSpringRows : public KitRowConstraint {
public:
    StiffSpringRows(const hkpConstraintBuild& build, const hkpStiffSpringConstraintData& data)
        : KitRowConstraint(*build.a.body, *build.b.body), m_pivotA(build.a.point(data.m_pivotA)), m_pivotB(build.b.point(data.m_pivotB)),
          m_data(data)
    {
    }

protected:
    // One row along the line between the pivots keeps their distance at the rest length and leaves
    // every other motion free.
    void gatherRows(std::vector<ConstraintRow>& rows) override
    {
        const btVector3 rA = placementA().getBasis() * m_pivotA;
        const btVector3 rB = placementB().getBasis() * m_pivotB;
        const btVector3 d = (placementA().getOrigin() + rA) - (placementB().getOrigin() + rB);
        const btScalar len = d.length();
        // Coincident pivots have no direction between them, so an arbitrary upward one is used. It
        // avoids a division by zero and still lets the row push the pivots apart.
        const btVector3 n = len > SIMD_EPSILON ? d / len : btVector3(0, 1, 0);
        ConstraintRow& r = rows.emplace_back();
        r.linA = n;
        r.angA = rA.cross(n);
        r.linB = -n;
        r.angB = -rB.cross(n);
        // The row's velocity is the rate at which the distance grows. A rest length of 2 with the
        // pivots 2.5 apart gives an error of -0.5, which draws them together, and at 1.5 the error
        // of 0.5 pushes them apart.
        r.error = m_data.m_restLength - len;
    }

private:
    btVector3 m_pivotA, m_pivotB;
    const hkpStiffSpringConstraintData& m_data;
};

class PulleyRows : public KitRowConstraint {
public:
    PulleyRows(const hkpConstraintBuild& build, const hkpPulleyConstraintData& data)
        : KitRowConstraint(*build.a.body, *build.b.body), m_pivotA(build.a.point(data.m_pivotA)), m_pivotB(build.b.point(data.m_pivotB)),
          m_data(data)
    {
    }

protected:
    void gatherRows(std::vector<ConstraintRow>& rows) override
    {
        const btVector3 rA = placementA().getBasis() * m_pivotA;
        const btVector3 rB = placementB().getBasis() * m_pivotB;
        // The pulley points are fixed in the world, so they are used without any body's placement.
        // uA and uB run from the pulley to the body and become unit directions below.
        btVector3 uA = placementA().getOrigin() + rA - toBt(m_data.m_pulleyPivotA);
        btVector3 uB = placementB().getOrigin() + rB - toBt(m_data.m_pulleyPivotB);
        const btScalar lA = uA.length();
        const btScalar lB = uB.length();
        // A pivot sitting on its pulley point gives the rope no direction, so the step goes
        // without a row and no division by zero occurs.
        if (lA < SIMD_EPSILON || lB < SIMD_EPSILON)
            return;
        uA /= lA;
        uB /= lB;
        const btScalar ratio = m_data.m_leverageRatio;
        // room = length − (lA + ratio lB) >= 0; the row's velocity is d(room)/dt
        const btScalar room = m_data.m_ropeLength - (lA + ratio * lB);
        ConstraintRow& r = rows.emplace_back();
        r.linA = -uA;
        r.angA = -rA.cross(uA);
        // The ratio scales B's part of the row, so B feels the rope's force multiplied by it.
        r.linB = -ratio * uB;
        r.angB = -ratio * rB.cross(uB);
        // A rope can pull but not push, so the bodies may come closer and let it go slack.
        r.lo = 0;
        r.error = -room;
        r.speculative = room >= 0;
    }

private:
    btVector3 m_pivotA, m_pivotB;
    const hkpPulleyConstraintData& m_data;
};

class RagdollRows : public KitRowConstraint {
public:
    // The runtime belongs to the instance and the data may be shared by several, so motors can run
    // on one ragdoll joint and not on another built from the same data.
    RagdollRows(const hkpConstraintBuild& build, const hkpRagdollConstraintData& data)
        : KitRowConstraint(*build.a.body, *build.b.body),
          m_pivotA(build.a.point(data.m_pivotA)),
          m_pivotB(build.b.point(data.m_pivotB)),
          m_frameA(build.a.basis(data.m_twistA, data.m_planeA)),
          m_frameB(build.b.basis(data.m_twistB, data.m_planeB)),
          m_coneA(build.a.direction(data.m_coneAxisA)),
          m_data(data),
          m_runtime(build.runtime)
    {
    }

protected:
    void gatherRows(std::vector<ConstraintRow>& rows) override
    {
        const btMatrix3x3 frameA = placementA().getBasis() * m_frameA;
        const btMatrix3x3 frameB = placementB().getBasis() * m_frameB;
        const btVector3 twistA = frameA.getColumn(0), planeA = frameA.getColumn(1);
        const btVector3 twistB = frameB.getColumn(0), planeB = frameB.getColumn(1);
        // The limits correct only part of their error each step: a factor of 0.8 gives a rate of
        // 0.4.
        const btScalar erp = 0.5f * m_data.m_limitTauFactor;
        // The cone is centred on its own axis, which differs from the twist axis when the cone is
        // asymmetric. The plane limit measures twist axis B against plane axis A, and the twist
        // limit the turn about the twist axes.
        coneLimitRows(rows, placementA().getBasis() * m_coneA, twistB, m_data.m_coneAngle, erp);
        planeLimitRows(rows, planeA, twistB, m_data.m_planeMin, m_data.m_planeMax, erp);
        twistLimitRows(rows, twistA, planeA, twistB, planeB, m_data.m_twistMin, m_data.m_twistMax, erp);
        if (m_runtime && m_runtime->m_motorActive) {
            const hkpConstraintMotor* motors[3] = {m_data.getMotor(0), m_data.getMotor(1), m_data.getMotor(2)};
            // While the motors are active no friction row is added, not even for an axis whose
            // motor is unset.
            motorRows(rows, frameA, frameB, toBt(m_data.getTarget()), motors);
        } else if (m_data.m_maxFrictionTorque > 0) {
            // Resists turning about all three axes of A's frame, each capped separately at the
            // same torque.
            for (int i = 0; i < 3; ++i) {
                ConstraintRow& r = rows.emplace_back();
                r.angA = frameA.getColumn(i);
                r.angB = -frameA.getColumn(i);
                r.erp = 0;
                r.lo = -m_data.m_maxFrictionTorque;
                r.hi = m_data.m_maxFrictionTorque;
            }
        }
        // last, so the pivots have the final word in each pass of the solver
        pointRows(rows, m_pivotA, m_pivotB);
    }

private:
    btVector3 m_pivotA, m_pivotB;
    btMatrix3x3 m_frameA, m_frameB;  // twist, plane, twist × plane in Bullet body space
    btVector3 m_coneA;
    const hkpRagdollConstraintData& m_data;
    const hkpConstraintRuntime* m_runtime;
};

} // namespace

// ---- ball and socket -----------------------------------------------------------------------

void hkpBallAndSocketConstraintData::setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB)
{
    m_pivotA = pivotA;
    m_pivotB = pivotB;
}

void hkpBallAndSocketConstraintData::buildRows(hkpConstraintBuild& build) const
{
    build.add(new BallSocketRows(build.a, build.b, m_pivotA, m_pivotB));
}

// ---- hinge ----------------------------------------------------------------------------------

bool hkpHingeConstraintData::isValid() const
{
    // Only the axes need checking, since buildRows makes up the perpendiculars itself.
    return usableAxis(m_axisA) && usableAxis(m_axisB);
}

void hkpHingeConstraintData::setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, const hkVector4& axisA, const hkVector4& axisB)
{
    m_pivotA = pivotA;
    m_pivotB = pivotB;
    m_axisA = normalised(axisA);
    m_axisB = normalised(axisB);
}

void hkpHingeConstraintData::buildRows(hkpConstraintBuild& build) const
{
    // Any perpendicular will do: a plain hinge measures no angle.
    btVector3 perpA, perpB, unused;
    // Gives a perpendicular for each axis independently, so the two needn't agree in direction.
    // The null limits passed below keep the rows from ever comparing them.
    btPlaneSpace1(toBt(m_axisA), perpA, unused);
    btPlaneSpace1(toBt(m_axisB), perpB, unused);
    build.add(new HingeRows(build, m_pivotA, m_pivotB, m_axisA, m_axisB, toHk(perpA), toHk(perpB), nullptr));
}

// ---- limited hinge --------------------------------------------------------------------------

hkpLimitedHingeConstraintData::~hkpLimitedHingeConstraintData()
{
    setMotorRef(m_motor, nullptr);
}

bool hkpLimitedHingeConstraintData::isValid() const
{
    // Here the perpendiculars matter as well, because the angle is measured between them.
    return usableAxis(m_axisA) && usableAxis(m_axisB) && usableAxis(m_perpA) && usableAxis(m_perpB);
}

void hkpLimitedHingeConstraintData::setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, const hkVector4& axisA,
                                                   const hkVector4& axisB, const hkVector4& perpAxisA, const hkVector4& perpAxisB)
{
    m_pivotA = pivotA;
    m_pivotB = pivotB;
    m_axisA = normalised(axisA);
    m_axisB = normalised(axisB);
    m_perpA = normalised(perpAxisA);
    m_perpB = normalised(perpAxisB);
}

void hkpLimitedHingeConstraintData::setMotor(hkpConstraintMotor* motor)
{
    // The rows fetch the motor again each step, so it can be changed while the hinge is in a
    // world. It does nothing until setMotorActive() turns it on for an instance.
    setMotorRef(m_motor, motor);
}

void hkpLimitedHingeConstraintData::setMotorActive(hkpConstraintInstance* instance, bool active)
{
    // The switch lives in the instance's runtime, not in the data, so other instances that share
    // this data are unaffected. Without a runtime the call does nothing.
    if (instance && instance->getRuntime())
        instance->getRuntime()->m_motorActive = active;
}

void hkpLimitedHingeConstraintData::buildRows(hkpConstraintBuild& build) const
{
    // Passing the data itself is what turns on the limit, friction and motor rows.
    build.add(new HingeRows(build, m_pivotA, m_pivotB, m_axisA, m_axisB, m_perpA, m_perpB, this));
}

// ---- stiff spring -----------------------------------------------------------------------------

void hkpStiffSpringConstraintData::setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, hkReal restLength)
{
    m_pivotA = pivotA;
    m_pivotB = pivotB;
    m_restLength = restLength;
}

void hkpStiffSpringConstraintData::buildRows(hkpConstraintBuild& build) const
{
    build.add(new StiffSpringRows(build, *this));
}

// ---- prismatic -----------------------------------------------------------------------------------

bool hkpPrismaticConstraintData::isValid() const
{
    return usableAxis(m_axisA) && usableAxis(m_axisB) && usableAxis(m_perpA) && usableAxis(m_perpB);
}

void hkpPrismaticConstraintData::setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, const hkVector4& axisA,
                                                const hkVector4& axisB, const hkVector4& perpAxisA, const hkVector4& perpAxisB)
{
    m_pivotA = pivotA;
    m_pivotB = pivotB;
    m_axisA = normalised(axisA);
    m_axisB = normalised(axisB);
    m_perpA = normalised(perpAxisA);
    m_perpB = normalised(perpAxisB);
}

void hkpPrismaticConstraintData::buildRows(hkpConstraintBuild& build) const
{
    build.add(new PrismaticRows(build, *this));
}

// ---- pulley --------------------------------------------------------------------------------------

void hkpPulleyConstraintData::setInWorldSpace(const hkTransform& bodyATransform, const hkTransform& bodyBTransform, const hkVector4& pivotAW,
                                              const hkVector4& pivotBW, const hkVector4& pulleyPivotAW, const hkVector4& pulleyPivotBW,
                                              hkReal leverageRatio)
{
    // The pivots are moved into body space so that they follow their bodies from here on. The
    // pulley points stay in world space.
    hkTransform inverseA, inverseB;
    inverseA.setInverse(bodyATransform);
    inverseB.setInverse(bodyBTransform);
    inverseA.transformPosition(pivotAW, m_pivotA);
    inverseB.transformPosition(pivotBW, m_pivotB);
    m_pulleyPivotA = pulleyPivotAW;
    m_pulleyPivotB = pulleyPivotBW;
    m_leverageRatio = leverageRatio;
    hkVector4 a, b;
    a.setSub4(pivotAW, pulleyPivotAW);
    b.setSub4(pivotBW, pulleyPivotBW);
    // The rope is as long as the given positions need, so it starts just taut. Pivots 3 and 2 away
    // from their pulleys with a ratio of 2 give a length of 7.
    m_ropeLength = a.length3() + leverageRatio * b.length3();
}

void hkpPulleyConstraintData::setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, const hkVector4& pulleyPivotAW,
                                             const hkVector4& pulleyPivotBW, hkReal leverageRatio)
{
    m_pivotA = pivotA;
    m_pivotB = pivotB;
    m_pulleyPivotA = pulleyPivotAW;
    m_pulleyPivotB = pulleyPivotBW;
    // The rope length keeps its earlier value, since it can't be measured without the bodies'
    // placements.
    m_leverageRatio = leverageRatio;
}

void hkpPulleyConstraintData::buildRows(hkpConstraintBuild& build) const
{
    build.add(new PulleyRows(build, *this));
}

// ---- ragdoll -------------------------------------------------------------------------------------

hkpRagdollConstraintData::~hkpRagdollConstraintData()
{
    for (hkpConstraintMotor*& m : m_motors)
        setMotorRef(m, nullptr);
}

bool hkpRagdollConstraintData::isValid() const
{
    return usableAxis(m_planeA) && usableAxis(m_planeB) && usableAxis(m_twistA) && usableAxis(m_twistB);
}

void hkpRagdollConstraintData::setInBodySpace(const hkVector4& pivotA, const hkVector4& pivotB, const hkVector4& planeAxisA,
                                              const hkVector4& planeAxisB, const hkVector4& twistAxisA, const hkVector4& twistAxisB)
{
    m_pivotA = pivotA;
    m_pivotB = pivotB;
    m_planeA = normalised(planeAxisA);
    m_planeB = normalised(planeAxisB);
    m_twistA = normalised(twistAxisA);
    m_twistB = normalised(twistAxisB);
    // Puts the cone's centre back on the twist axis, so setAsymmetricConeAngle() has to come after
    // this call. The cone's angle is left as it was.
    m_coneAxisA = m_twistA;
}

// Stores a lopsided cone as a symmetric one around a tilted centre, so coneLimitRows needs no
// special case. A range of -0.2 to 0.6 turns the centre by 0.2 and gives a half angle of 0.4. The
// plane and twist axes of A must be set first.
void hkpRagdollConstraintData::setAsymmetricConeAngle(hkReal coneMin, hkReal coneMax)
{
    // The cone's centre: twist axis A turned about plane axis A.
    const hkQuaternion turn(m_planeA, 0.5f * (coneMin + coneMax));
    const hkRotation r(turn);
    r.multiplyVector(m_twistA, m_coneAxisA);
    m_coneAngle = 0.5f * (coneMax - coneMin);
}

void hkpRagdollConstraintData::setMotor(int axis, hkpConstraintMotor* motor)
{
    // An axis outside 0 to 2 is ignored, and no reference is taken on the motor.
    if (axis >= 0 && axis < 3)
        setMotorRef(m_motors[axis], motor);
}

void hkpRagdollConstraintData::setMotorsActive(hkpConstraintInstance* instance, bool active)
{
    // One switch serves all three motors of the instance, and turning it off brings the friction
    // rows back at the next step.
    if (instance && instance->getRuntime())
        instance->getRuntime()->m_motorActive = active;
}

void hkpRagdollConstraintData::buildRows(hkpConstraintBuild& build) const
{
    build.add(new RagdollRows(build, *this));
}

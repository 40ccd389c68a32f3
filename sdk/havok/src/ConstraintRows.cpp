// Over btTypedConstraint: the solver rows of our own constraints (ball and
// socket, stiff springs, pulleys, ragdoll cone, plane and twist limits, angular motors)
// in Bullet's row form, gathered every step from the bodies' placements.
#include "ConstraintBackend.h"
#include "WorldBackend.h"

#include <algorithm>
#include <cmath>

ConstraintBody::ConstraintBody(const hkpRigidBody* kitBody)
    : body(kitBody ? kitBody->getBackend()->body.get() : &btTypedConstraint::getFixedBody()),
      fromKit(kitBody ? kitBody->getBackend()->frame.inverse() : btTransform::getIdentity())
{
}

btVector3 ConstraintBody::direction(const hkVector4& kitLocal) const
{
    btVector3 d = fromKit.getBasis() * toBt(kitLocal);
    const btScalar len = d.length();
    return len > SIMD_EPSILON ? d / len : btVector3(1, 0, 0);
}

btMatrix3x3 ConstraintBody::basis(const hkVector4& x, const hkVector4& y) const
{
    const btVector3 bx = direction(x);
    btVector3 by = direction(y);
    by -= bx * bx.dot(by);
    if (by.length2() < SIMD_EPSILON) {
        btVector3 unused;
        btPlaneSpace1(bx, by, unused);
    }
    by.normalize();
    const btVector3 bz = bx.cross(by);
    return btMatrix3x3(bx.x(), by.x(), bz.x(), bx.y(), by.y(), bz.y(), bx.z(), by.z(), bz.z());
}

void KitRowConstraint::getInfo1(btConstraintInfo1* info)
{
    m_rows.clear();
    if (m_strength > 0)
        gatherRows(m_rows);
    info->m_numConstraintRows = static_cast<int>(m_rows.size());
    info->nub = 6 - info->m_numConstraintRows;
}

void KitRowConstraint::getInfo2(btConstraintInfo2* info)
{
    m_fps = info->fps;
    if (m_damping >= 0)
        info->m_damping = m_damping;
    const btScalar h = 1 / info->fps;
    // Softening: the correction shrinks with the strength and the rows give under load.
    const btScalar softCfm = softeningCfm(m_strength);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const ConstraintRow& r = m_rows[i];
        const int at = static_cast<int>(i) * info->rowskip;
        for (int k = 0; k < 3; ++k) {
            info->m_J1linearAxis[at + k] = r.linA[k];
            info->m_J1angularAxis[at + k] = r.angA[k];
            info->m_J2linearAxis[at + k] = r.linB[k];
            info->m_J2angularAxis[at + k] = r.angB[k];
        }
        btScalar rhs;
        btScalar cfm = std::min(btScalar(0.95f), softCfm + m_cfm + softeningCfm(r.strength));
        if (r.spring) {
            // Implicit spring: J·v = k e / (h k + c) − λ / (h (h k + c)); Bullet's
            // mixing is relative to the row's inverse effective mass.
            const btScalar denominator = h * r.stiffness + r.damping;
            const btScalar inverseMass = m_rbA.getInvMass() * r.linA.length2() + r.angA.dot(m_rbA.getInvInertiaTensorWorld() * r.angA) +
                                         m_rbB.getInvMass() * r.linB.length2() + r.angB.dot(m_rbB.getInvInertiaTensorWorld() * r.angB);
            rhs = denominator > 0 ? r.stiffness * r.error / denominator : 0;
            cfm += denominator > 0 && inverseMass > SIMD_EPSILON ? 1 / (h * denominator * inverseMass) : 0;
        } else if (r.speculative) {
            rhs = r.error * info->fps;
        } else {
            rhs = r.error * info->fps * (r.erp >= 0 ? r.erp : info->erp) * m_strength * r.strength + r.velocity;
        }
        info->m_constraintError[static_cast<int>(i) * info->rowskip] = rhs;
        info->cfm[static_cast<int>(i) * info->rowskip] = cfm;
        info->m_lowerLimit[static_cast<int>(i) * info->rowskip] = r.lo == -SIMD_INFINITY ? -SIMD_INFINITY : r.lo * h;
        info->m_upperLimit[static_cast<int>(i) * info->rowskip] = r.hi == SIMD_INFINITY ? SIMD_INFINITY : r.hi * h;
    }
}

void KitRowConstraint::setParam(int num, btScalar value, int)
{
    if (num == BT_CONSTRAINT_CFM || num == BT_CONSTRAINT_STOP_CFM)
        m_cfm = value;
}

btScalar KitRowConstraint::getParam(int num, int) const
{
    return (num == BT_CONSTRAINT_CFM || num == BT_CONSTRAINT_STOP_CFM) ? m_cfm : 0;
}

void KitRowConstraint::pointRows(std::vector<ConstraintRow>& rows, const btVector3& pivotA, const btVector3& pivotB) const
{
    const btVector3 rA = placementA().getBasis() * pivotA;
    const btVector3 rB = placementB().getBasis() * pivotB;
    const btVector3 gap = (placementB().getOrigin() + rB) - (placementA().getOrigin() + rA);
    // The rows run along the principal directions of the pivots' response to an
    // impulse (K = Σ m⁻¹ − [r] I⁻¹ [r]), so they do not fight each other: rows
    // along the world axes leave a long light pendulum drifting sideways.
    const auto skew = [](const btVector3& r) { return btMatrix3x3(0, -r.z(), r.y(), r.z(), 0, -r.x(), -r.y(), r.x(), 0); };
    const btMatrix3x3 sA = skew(rA), sB = skew(rB);
    btMatrix3x3 k = sA * m_rbA.getInvInertiaTensorWorld() * sA + sB * m_rbB.getInvInertiaTensorWorld() * sB;
    k = btMatrix3x3(m_rbA.getInvMass() + m_rbB.getInvMass(), 0, 0, 0, m_rbA.getInvMass() + m_rbB.getInvMass(), 0, 0, 0,
                    m_rbA.getInvMass() + m_rbB.getInvMass()) - k;
    btMatrix3x3 axes = btMatrix3x3::getIdentity();
    k.diagonalize(axes, 1e-9f, 16);
    for (int i = 0; i < 3; ++i) {
        ConstraintRow& r = rows.emplace_back();
        const btVector3 axis = axes.getColumn(i);
        r.linA = axis;
        r.angA = rA.cross(axis);
        r.linB = -axis;
        r.angB = -rB.cross(axis);
        r.error = gap.dot(axis);
    }
}

BallSocketRows::BallSocketRows(const ConstraintBody& a, const ConstraintBody& b, const hkVector4& pivotA, const hkVector4& pivotB,
                               btScalar erp, btScalar maxError)
    : KitRowConstraint(*a.body, *b.body), m_pivotA(a.point(pivotA)), m_pivotB(b.point(pivotB)), m_erp(erp), m_maxError(maxError)
{
}

void BallSocketRows::gatherRows(std::vector<ConstraintRow>& rows)
{
    pointRows(rows, m_pivotA, m_pivotB);
    for (ConstraintRow& r : rows) {
        r.erp = m_erp;
        if (m_maxError >= 0 && m_erp > 0)
            r.error = btClamped(r.error, -m_maxError / m_erp, m_maxError / m_erp);
    }
}

void BallSocketRows::closeGap()
{
    if (!isEnabled())
        return;
    const btVector3 gap = (placementB() * m_pivotB) - (placementA() * m_pivotA);
    const auto shift = [](btRigidBody& body, const btVector3& by) {
        btTransform t = body.getCenterOfMassTransform();
        t.setOrigin(t.getOrigin() + by);
        body.setCenterOfMassTransform(t);
    };
    if (m_rbB.getInvMass() > 0)
        shift(m_rbB, -gap);
    else if (m_rbA.getInvMass() > 0)
        shift(m_rbA, gap);
}

namespace {

// The rotation vector (axis × angle) of a rotation matrix.
btVector3 rotationVector(const btMatrix3x3& m)
{
    btQuaternion q;
    m.getRotation(q);
    if (q.w() < 0)
        q = -q;
    const btScalar angle = q.getAngle();
    const btVector3 v(q.x(), q.y(), q.z());
    const btScalar len = v.length();
    return len > SIMD_EPSILON ? v * (angle / len) : btVector3(0, 0, 0);
}

// A row that turns A and B about a world axis: J·V = (ωA − ωB)·axis.
ConstraintRow& angularRow(std::vector<ConstraintRow>& rows, const btVector3& axis)
{
    ConstraintRow& r = rows.emplace_back();
    r.angA = axis;
    r.angB = -axis;
    return r;
}

// An inequality that keeps the room left to a limit at 0 or more, pushing
// along the row's direction: speculative while short of the limit, so a fast
// approach stops at the limit instead of a step past it.
void limitRow(std::vector<ConstraintRow>& rows, const btVector3& axis, btScalar room, btScalar erp)
{
    ConstraintRow& r = angularRow(rows, axis);
    r.lo = 0;
    r.erp = erp;
    r.error = -room;
    r.speculative = room >= 0;
}

} // namespace

void orientationRows(std::vector<ConstraintRow>& rows, const btMatrix3x3& frameA, const btMatrix3x3& frameB)
{
    const btVector3 error = rotationVector(frameA * frameB.transpose());
    for (int i = 0; i < 3; ++i) {
        const btVector3 axis = frameA.getColumn(i);
        angularRow(rows, axis).error = -error.dot(axis);
    }
}

void motorRows(std::vector<ConstraintRow>& rows, const btMatrix3x3& frameA, const btMatrix3x3& frameB, const btMatrix3x3& target,
               const hkpConstraintMotor* const motors[3])
{
    // The world rotation that would bring B's frame onto A's frame times the target.
    const btVector3 error = rotationVector(frameA * target * frameB.transpose());
    for (int i = 0; i < 3; ++i) {
        const hkpConstraintMotor* m = motors[i];
        if (!m)
            continue;
        const btVector3 axis = frameA.getColumn(i);
        // J·V = (ωA − ωB)·axis, so B turns by +error when the row's velocity is −error × rate.
        ConstraintRow& r = angularRow(rows, axis);
        const btScalar e = -error.dot(axis);
        switch (m->getType()) {
        case hkpConstraintMotor::TYPE_POSITION: {
            const auto* p = static_cast<const hkpPositionConstraintMotor*>(m);
            r.error = e;
            r.erp = p->m_tau;
            break;
        }
        case hkpConstraintMotor::TYPE_SPRING_DAMPER: {
            const auto* s = static_cast<const hkpSpringDamperConstraintMotor*>(m);
            r.spring = true;
            r.error = e;
            r.stiffness = std::max(0.0f, s->m_springConstant);
            r.damping = std::max(0.0f, s->m_springDamping);
            break;
        }
        case hkpConstraintMotor::TYPE_VELOCITY:
            r.erp = 0;
            r.velocity = -static_cast<const hkpVelocityConstraintMotor*>(m)->m_velocityTarget;
            break;
        default:
            rows.pop_back();
            continue;
        }
        const auto* limited = static_cast<const hkpLimitedVurorConstraintMotor*>(m);
        // J·V is measured as A against B, the motor's force as B against A.
        r.lo = -limited->m_maxForce;
        r.hi = -limited->m_minForce;
    }
}

// ---- limit rows shared by the ragdoll ----------------------------------------------------

void coneLimitRows(std::vector<ConstraintRow>& rows, const btVector3& coneAxis, const btVector3& twistB, btScalar halfAngle, btScalar erp)
{
    const btScalar angle = btAcos(btClamped(coneAxis.dot(twistB), btScalar(-1), btScalar(1)));
    btVector3 n = coneAxis.cross(twistB);
    if (n.length2() < SIMD_EPSILON)
        return;
    n.normalize();
    // the angle grows as B turns about n: keep halfAngle − angle >= 0
    limitRow(rows, n, halfAngle - angle, erp);
}

void planeLimitRows(std::vector<ConstraintRow>& rows, const btVector3& planeA, const btVector3& twistB, btScalar min, btScalar max,
                    btScalar erp)
{
    const btScalar angle = btAsin(btClamped(twistB.dot(planeA), btScalar(-1), btScalar(1)));
    btVector3 m = twistB.cross(planeA);
    if (m.length2() < SIMD_EPSILON)
        return;
    m.normalize();
    // the angle grows as B turns about m
    limitRow(rows, m, max - angle, erp);
    limitRow(rows, -m, angle - min, erp);
}

btScalar twistAngle(const btVector3& twistA, const btVector3& planeA, const btVector3& twistB, const btVector3& planeB, btVector3& axisOut)
{
    btVector3 axis = twistA + twistB;
    if (axis.length2() < SIMD_EPSILON)
        axis = twistA;
    axis.normalize();
    axisOut = axis;
    const btVector3 pa = planeA - axis * axis.dot(planeA);
    const btVector3 pb = planeB - axis * axis.dot(planeB);
    return btAtan2(pa.cross(pb).dot(axis), pa.dot(pb));
}

void twistLimitRows(std::vector<ConstraintRow>& rows, const btVector3& twistA, const btVector3& planeA, const btVector3& twistB,
                    const btVector3& planeB, btScalar min, btScalar max, btScalar erp)
{
    btVector3 axis;
    const btScalar angle = twistAngle(twistA, planeA, twistB, planeB, axis);
    limitRow(rows, axis, max - angle, erp);
    limitRow(rows, -axis, angle - min, erp);
}

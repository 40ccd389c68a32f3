// A spring between two bodies, run each step as a btActionInterface: the
// force of the step is applied at once as an impulse at each attachment
// point (Bullet clears forces after its step, so a force would be lost).
#include "hkpSpringAction.h"
#include "hkpRigidBody.h"

#include <algorithm>

hkpSpringAction::hkpSpringAction(hkpRigidBody* entityA, hkpRigidBody* entityB)
{
    setEntities(entityA, entityB);
}

hkpSpringAction::~hkpSpringAction()
{
    for (hkpRigidBody* b : m_bodies)
        if (b)
            b->removeReference();
}

void hkpSpringAction::setEntities(hkpRigidBody* entityA, hkpRigidBody* entityB)
{
    hkpRigidBody* next[2] = {entityA, entityB};
    for (int i = 0; i < 2; ++i) {
        if (next[i])
            next[i]->addReference();
        if (m_bodies[i])
            m_bodies[i]->removeReference();
        m_bodies[i] = next[i];
    }
}

void hkpSpringAction::getEntities(hkpEntity* out[2]) const
{
    out[0] = m_bodies[0];
    out[1] = m_bodies[1];
}

void hkpSpringAction::setPositionsInBodySpace(const hkVector4& pointA, const hkVector4& pointB)
{
    m_positionAinA = pointA;
    m_positionBinB = pointB;
    if (!m_bodies[0] || !m_bodies[1])
        return;
    hkVector4 a, b, d;
    m_bodies[0]->getTransform().transformPosition(pointA, a);
    m_bodies[1]->getTransform().transformPosition(pointB, b);
    d.setSub4(b, a);
    m_restLength = d.length3();
}

void hkpSpringAction::setPositionsInWorldSpace(const hkVector4& pointA, const hkVector4& pointB)
{
    if (!m_bodies[0] || !m_bodies[1])
        return;
    hkTransform inverseA, inverseB;
    inverseA.setInverse(m_bodies[0]->getTransform());
    inverseB.setInverse(m_bodies[1]->getTransform());
    hkVector4 a, b;
    inverseA.transformPosition(pointA, a);
    inverseB.transformPosition(pointB, b);
    setPositionsInBodySpace(a, b);
}

void hkpSpringAction::applyAction(hkReal deltaTime)
{
    hkpRigidBody* a = m_bodies[0];
    hkpRigidBody* b = m_bodies[1];
    if (!a || !b || !(deltaTime > 0))
        return;
    hkVector4 pa, pb, d;
    a->getTransform().transformPosition(m_positionAinA, pa);
    b->getTransform().transformPosition(m_positionBinB, pb);
    d.setSub4(pb, pa);
    const hkReal length = d.length3();
    if (length < 1e-6f)
        return;
    d.mul4(1.0f / length);
    const hkReal stretch = length - m_restLength;
    if ((stretch > 0 && !m_onExtension) || (stretch < 0 && !m_onCompression) || stretch == 0)
        return;
    hkVector4 va, vb, relative;
    a->getPointVelocity(pa, va);
    b->getPointVelocity(pb, vb);
    relative.setSub4(vb, va);
    // The pull on A towards B; the damper never turns a pulling spring into a
    // pushing one, nor the other way round.
    hkReal pull = m_strength * stretch + m_damping * relative.dot3(d);
    pull = stretch > 0 ? std::max(pull, 0.0f) : std::min(pull, 0.0f);
    if (pull == 0)
        return;
    hkVector4 force;
    force.setMul4(pull, d);
    if (!a->isFixedOrKeyframed())
        a->applyVuror(deltaTime, force, pa);
    force.setNeg4(force);
    if (!b->isFixedOrKeyframed())
        b->applyVuror(deltaTime, force, pb);
}

// What stands behind a kit constraint instance in Bullet: the Bullet
// constraints built from its data over its bodies, and the solver rows of
// our own for the joints Bullet has no equivalent of. Only the layer's
// sources include this header.
#pragma once

#include "BulletBackend.h"
#include "hkpConstraintInstance.h"

#include <memory>
#include <vector>

class hkpRigidBody;

// One body a constraint holds, as Bullet sees it: a null kit body stands for
// the world (Bullet's fixed body, whose space is world space).
struct ConstraintBody {
    explicit ConstraintBody(const hkpRigidBody* kitBody);
    btVector3 point(const hkVector4& kitLocal) const { return fromKit(toBt(kitLocal)); }  // kit body space to Bullet body space
    btVector3 direction(const hkVector4& kitLocal) const;                               // normalised
    btMatrix3x3 basis(const hkVector4& x, const hkVector4& y) const;  // columns x, y, x × y in Bullet body space (y made perpendicular)

    btRigidBody* body;
    btTransform fromKit;  // kit body space to Bullet body space
};

// What a data builds for one instance.
struct hkpConstraintBuild {
    ConstraintBody a;
    ConstraintBody b;
    hkpConstraintRuntime* runtime;
    std::vector<ConstraintBody> chain;  // a chain's bodies, in order
    hkReal strength = 1.0f;             // below 1 while inside a malleable wrapper
    hkReal breakThreshold = -1.0f;      // 0 or more inside a breakable wrapper
    std::vector<std::unique_ptr<btTypedConstraint>> built;

    void add(btTypedConstraint* c);  // takes it, with the wrappers' strength and break threshold
};

struct hkpConstraintBackend {
    // The Bullet constraints of an instance's data over its bodies as they are now.
    static std::vector<std::unique_ptr<btTypedConstraint>> build(hkpConstraintInstance* instance);

    std::vector<std::unique_ptr<btTypedConstraint>> constraints;  // in the world while the instance is
};

// The constraint force mixing that softens a row to a strength in [0, 1]:
// the row then delivers 1 / (1 + mixing) of what would hold it fully.
// Bullet's iterations converge only for mixing below 1.
inline btScalar softeningCfm(btScalar strength)
{
    return 0.9f * (1 - btClamped(strength, btScalar(0), btScalar(1)));
}

// One row of our own constraints: J1·(vA, ωA) + J2·(vB, ωB) is driven to
// error × fps × erp + velocity, with the impulse in [lo, hi] × step.
struct ConstraintRow {
    btVector3 linA{0, 0, 0}, angA{0, 0, 0}, linB{0, 0, 0}, angB{0, 0, 0};
    btScalar error = 0;     // positional, in the row's units
    btScalar erp = -1;      // the solver's when negative
    btScalar velocity = 0;  // added to the positional correction
    btScalar lo = -SIMD_INFINITY, hi = SIMD_INFINITY;  // force (or torque) limits; ±infinity for none
    bool speculative = false;  // an inequality row not yet reached: error is the room left, closed at most in one step
    bool spring = false;       // a spring and damper (stiffness, damping) towards error 0, solved implicitly
    btScalar stiffness = 0, damping = 0;
    btScalar strength = 1;     // below 1 the row gives under load
};

// A constraint whose rows our own code gathers every step from the bodies' placements.
class KitRowConstraint : public btTypedConstraint {
public:
    KitRowConstraint(btRigidBody& a, btRigidBody& b) : btTypedConstraint(D6_CONSTRAINT_TYPE, a, b) {}
    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    void setParam(int num, btScalar value, int axis) override;
    btScalar getParam(int num, int axis) const override;

    // Softens every row: positional correction scaled by strength, constraint force mixing added.
    void setStrength(btScalar strength) { m_strength = strength; }
    // The share of the rows' relative velocity removed each step (the solver's when negative).
    void setDamping(btScalar damping) { m_damping = damping; }

protected:
    virtual void gatherRows(std::vector<ConstraintRow>& rows) = 0;
    const btTransform& placementA() const { return m_rbA.getCenterOfMassTransform(); }
    const btTransform& placementB() const { return m_rbB.getCenterOfMassTransform(); }
    // Rows that keep world point pA (on A) on world point pB (on B), one per world axis.
    void pointRows(std::vector<ConstraintRow>& rows, const btVector3& pivotA, const btVector3& pivotB) const;

    btScalar m_fps = 60;  // the last step's, for rows gathered before the step length is known

private:
    std::vector<ConstraintRow> m_rows;
    btScalar m_strength = 1;
    btScalar m_damping = -1;
    btScalar m_cfm = 0;
};

// Holds two pivots together: a ball and socket, or a link of a chain (whose
// correction closes at most maxError in one step; negative for no cap).
class BallSocketRows : public KitRowConstraint {
public:
    BallSocketRows(const ConstraintBody& a, const ConstraintBody& b, const hkVector4& pivotA, const hkVector4& pivotB, btScalar erp = -1,
                   btScalar maxError = -1);
    // Moves B (or A when B cannot move), without turning it, so the pivots meet.
    void closeGap();

protected:
    void gatherRows(std::vector<ConstraintRow>& rows) override;

private:
    btVector3 m_pivotA, m_pivotB;
    btScalar m_erp, m_maxError;
};

// Angular limits as inequality rows, speculative while short of the limit.
// Twist axis B within halfAngle of the cone axis.
void coneLimitRows(std::vector<ConstraintRow>& rows, const btVector3& coneAxis, const btVector3& twistB, btScalar halfAngle, btScalar erp);
// The angle of twist axis B to the plane whose normal is plane axis A within [min, max].
void planeLimitRows(std::vector<ConstraintRow>& rows, const btVector3& planeA, const btVector3& twistB, btScalar min, btScalar max,
                    btScalar erp);
// The turn of plane axis B against plane axis A about the twist axes (their mean, answered in axisOut).
btScalar twistAngle(const btVector3& twistA, const btVector3& planeA, const btVector3& twistB, const btVector3& planeB, btVector3& axisOut);
void twistLimitRows(std::vector<ConstraintRow>& rows, const btVector3& twistA, const btVector3& planeA, const btVector3& twistB,
                    const btVector3& planeB, btScalar min, btScalar max, btScalar erp);

// Three angular rows that keep frame B turned as frame A.
void orientationRows(std::vector<ConstraintRow>& rows, const btMatrix3x3& frameA, const btMatrix3x3& frameB);

// Three angular rows, one per axis of frame A, turning frame B towards
// frame A × target with each axis's motor; a null motor leaves its axis free.
void motorRows(std::vector<ConstraintRow>& rows, const btMatrix3x3& frameA, const btMatrix3x3& frameB, const btMatrix3x3& target,
               const hkpConstraintMotor* const motors[3]);

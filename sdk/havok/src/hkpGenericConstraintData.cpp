// The generic constraint: its angular degrees of freedom (locks, limits,
// friction) on btGeneric6DofSpring2Constraint between the two angular bases,
// its linear degrees of freedom (along directions fixed in A, in B or in the
// world), its cone and its twist limit on rows of our own.
#include "ConstraintBackend.h"
#include "hkpGenericConstraintData.h"

#include <algorithm>

namespace {

// The three axes use -1000, -1001 and -1002. Fixed ids let a repeated constrain-all replace its
// axes instead of adding more, and they stay clear of the -1 that addLinear returns on failure.
constexpr int kAllLinearIds = -1000;  // ids no caller names: the axes of a constrain-all

using AxisState = hkpGenericConstraintData::AxisState;

class GenericRows : public KitRowConstraint {
public:
    // Pivots, bases and directions are converted to Bullet body space once, here. The axis states
    // are read through the reference at each step, so the data must outlive this constraint.
    // m_directions keeps the order of the data's linear axes, so one index serves both it and
    // m_linearStates.
    GenericRows(const hkpConstraintBuild& build, const hkpGenericConstraintData& data)
        : KitRowConstraint(*build.a.body, *build.b.body),
          m_pivotA(build.a.point(data.m_pivotA)),
          m_pivotB(build.b.point(data.m_pivotB)),
          m_basisA(build.a.fromKit.getBasis() * toBt(data.m_angularBasisA)),
          m_basisB(build.b.fromKit.getBasis() * toBt(data.m_angularBasisB)),
          m_data(data)
    {
        for (const hkpGenericConstraintData::LinearAxis& axis : data.m_linearAxes) {
            const ConstraintBody& body = axis.frame == hkpGenericConstraintData::FRAME_B ? build.b : build.a;
            Direction d;
            d.frame = axis.frame;
            d.local = axis.frame == hkpGenericConstraintData::FRAME_WORLD ? toBt(axis.direction).normalized() : body.direction(axis.direction);
            m_directions.push_back(d);
        }
    }

protected:
    // Builds the rows afresh from the bodies' current placements: first the pivots or single
    // linear axes, then the cone, then the twist. Each part sets the strength of the rows it
    // appended and leaves earlier ones alone.
    void gatherRows(std::vector<ConstraintRow>& rows) override
    {
        // Lever arms from each body's origin to its pivot, turned into world axes. The gap runs
        // from pivot A to pivot B.
        const btVector3 rA = placementA().getBasis() * m_pivotA;
        const btVector3 rB = placementB().getBasis() * m_pivotB;
        const btVector3 gap = (placementB().getOrigin() + rB) - (placementA().getOrigin() + rA);
        // Three held directions that span space hold the pivots together: they
        // are solved as one ball and socket, along the pivots' principal directions.
        const bool pointHeld = pivotsHeld();
        // pivotsHeld() has just set m_pointStrength, so it must run before this block.
        if (pointHeld) {
            const size_t first = rows.size();
            pointRows(rows, m_pivotA, m_pivotB);
            for (size_t i = first; i < rows.size(); ++i)
                rows[i].strength = m_pointStrength;
        }
        for (size_t id = 0; id < m_directions.size(); ++id) {
            const AxisState& s = m_data.m_linearStates[id];
            const Direction& d = m_directions[id];
            // Body directions turn with their body and are brought into world axes each step,
            // while a world direction is used as it stands.
            const btVector3 axis = d.frame == hkpGenericConstraintData::FRAME_A   ? placementA().getBasis() * d.local
                                   : d.frame == hkpGenericConstraintData::FRAME_B ? placementB().getBasis() * d.local
                                                                                  : d.local;
            const btScalar x = gap.dot(axis);  // the row's velocity is −dx/dt
            // Makes a row along the axis, or against it for a sign of -1. The returned reference
            // lasts only until the next row is appended, since growing the vector may move its
            // elements.
            const auto row = [&](btScalar sign) -> ConstraintRow& {
                ConstraintRow& r = rows.emplace_back();
                r.linA = sign * axis;
                r.angA = sign * rA.cross(axis);
                r.linB = -sign * axis;
                r.angB = -sign * rB.cross(axis);
                r.strength = s.strength;
                return r;
            };
            if (s.constrained) {
                // The point rows already hold this axis, and a second row for the same motion
                // would be redundant.
                if (!pointHeld)
                    row(1).error = x;
            } else if (s.limited) {
                // With limits 0 to 2 and x at 1.5, the upper room is 0.5, so its error is -0.5 and
                // the row is speculative. At x = 2.2 the room is -0.2, so the error is 0.2 and the
                // row pushes back.
                const btScalar roomMax = s.max - x, roomMin = x - s.min;
                ConstraintRow& upper = row(1);
                // A lower bound of 0 makes the row one-sided: it can push x down from the upper
                // limit but never pull it towards it. The lower limit's row does the same with the
                // sign reversed.
                upper.lo = 0;
                upper.error = -roomMax;
                upper.speculative = roomMax >= 0;
                ConstraintRow& lower = row(-1);
                lower.lo = 0;
                lower.error = -roomMin;
                lower.speculative = roomMin >= 0;
            }
            // Friction is a row with no position error to correct, whose force is capped both
            // ways. A constrained axis doesn't slide, so it gets none, but a limited one can have
            // both.
            if (!s.constrained && s.friction > 0) {
                ConstraintRow& r = row(1);
                r.erp = 0;
                r.lo = -s.friction;
                r.hi = s.friction;
            }
        }
        const btMatrix3x3 basisA = placementA().getBasis() * m_basisA;
        const btMatrix3x3 basisB = placementB().getBasis() * m_basisB;
        const size_t before = rows.size();
        // A negative axis means that no cone was set. The same holds for the two twist axes below.
        if (m_data.m_coneAxis >= 0) {
            coneLimitRows(rows, basisA.getColumn(m_data.m_coneAxis), basisB.getColumn(m_data.m_coneAxis), m_data.m_coneAngle, 0.4f);
            // The helper may append any number of rows, so the strength goes to whatever was added
            // since the count was taken.
            for (size_t i = before; i < rows.size(); ++i)
                rows[i].strength = m_data.m_coneStrength;
        }
        const size_t afterCone = rows.size();
        if (m_data.m_twistAxis >= 0 && m_data.m_twistPlaneAxis >= 0) {
            twistLimitRows(rows, basisA.getColumn(m_data.m_twistAxis), basisA.getColumn(m_data.m_twistPlaneAxis),
                           basisB.getColumn(m_data.m_twistAxis), basisB.getColumn(m_data.m_twistPlaneAxis), m_data.m_twistMin,
                           m_data.m_twistMax, 0.4f);
            for (size_t i = afterCone; i < rows.size(); ++i)
                rows[i].strength = m_data.m_twistStrength;
        }
    }

private:
    // Tells whether some three of the constrained directions span space, and as a side effect
    // leaves the weakest strength among all constrained axes in m_pointStrength. With strengths 1,
    // 1 and 0.5 the whole point is held at 0.5.
    bool pivotsHeld()
    {
        std::vector<btVector3> held;
        m_pointStrength = 1;
        for (size_t id = 0; id < m_directions.size(); ++id) {
            if (!m_data.m_linearStates[id].constrained)
                continue;
            held.push_back(m_directions[id].local);
            m_pointStrength = std::min(m_pointStrength, m_data.m_linearStates[id].strength);
        }
        for (size_t i = 0; i < held.size(); ++i)
            for (size_t j = i + 1; j < held.size(); ++j)
                for (size_t k = j + 1; k < held.size(); ++k)
                    if (std::fabs(held[i].dot(held[j].cross(held[k]))) > 0.1f)
                        return true;
        return false;
    }

    struct Direction {
        hkpGenericConstraintData::Frame frame;
        btVector3 local;  // in its body's Bullet space, or the world's
    };
    btVector3 m_pivotA, m_pivotB;
    btMatrix3x3 m_basisA, m_basisB;
    std::vector<Direction> m_directions;
    const hkpGenericConstraintData& m_data;
    btScalar m_pointStrength = 1;
};

} // namespace

// May add two constraints, one for the linear, cone and twist rows and one for the angular axes.
// The build's strength and breaking threshold are applied to each separately.
void hkpGenericConstraintData::buildRows(hkpConstraintBuild& build) const
{
    build.add(new GenericRows(build, *this));
    bool angular = false;
    for (const AxisState& s : m_angularStates)
        angular = angular || s.constrained || s.limited || s.friction > 0;
    if (!angular)
        return;
    // Bullet's angles are those of A's basis against B's, about the axes x, then y, then z.
    auto* d6 = new btGeneric6DofSpring2Constraint(*build.a.body, *build.b.body,
                                                 btTransform(build.a.fromKit.getBasis() * toBt(m_angularBasisA), build.a.point(m_pivotA)),
                                                 btTransform(build.b.fromKit.getBasis() * toBt(m_angularBasisB), build.b.point(m_pivotB)));
    for (int axis = 0; axis < 3; ++axis)
        d6->setLimit(axis, 1, -1);  // the linear axes are our rows' business
    // These settings are copied into Bullet at build time, whereas GenericRows looks up its axis
    // states again each step.
    for (int axis = 0; axis < 3; ++axis) {
        const AxisState& s = m_angularStates[axis];
        if (s.constrained)
            d6->setLimit(3 + axis, 0, 0);
        else if (s.limited)
            d6->setLimit(3 + axis, -s.max, -s.min);  // Bullet measures A's turn against B's
        else
            d6->setLimit(3 + axis, 1, -1);
        if (s.friction > 0 && !s.constrained) {
            // A motor that aims at zero speed with a capped torque acts as friction: it stops slow
            // turning and yields once the load exceeds the cap.
            d6->enableMotor(3 + axis, true);
            d6->setTargetVelocity(3 + axis, 0);
            d6->setMaxMotorForce(3 + axis, s.friction);
        }
        if (s.strength < 1 && s.strength > 0) {
            d6->setParam(BT_CONSTRAINT_STOP_CFM, softeningCfm(s.strength), 3 + axis);
            d6->setParam(BT_CONSTRAINT_STOP_ERP, 0.2f * s.strength, 3 + axis);
        }
    }
    build.add(d6);
}

// ---- construction kit ----------------------------------------------------------------------------

void hkpConstraintConstructionKit::begin(hkpGenericConstraintData* data)
{
    // Starts a scheme on data the kit only borrows, so it must stay alive until end(). Anything
    // the data held before is wiped by the assignment of a default object. With null data the
    // kit's later calls do nothing.
    m_data = data;
    m_strength = 1.0f;
    if (m_data) {
        *m_data = hkpGenericConstraintData();
        m_data->m_schemeEnded = false;
    }
}

void hkpConstraintConstructionKit::setPivotA(const hkVector4& pivot)
{
    if (m_data)
        m_data->m_pivotA = pivot;
}

void hkpConstraintConstructionKit::setPivotB(const hkVector4& pivot)
{
    if (m_data)
        m_data->m_pivotB = pivot;
}

// Registers a direction under the caller's id and returns that id, or -1 without a scheme or for a
// direction shorter than about 1e-5. An id already in use gets the new direction and a cleared
// state, so limits or friction set on it before are lost.
int hkpConstraintConstructionKit::addLinear(const hkVector4& direction, hkpGenericConstraintData::Frame frame, int id)
{
    if (!m_data || direction.lengthSquared3() < 1e-10f)
        return -1;
    for (size_t i = 0; i < m_data->m_linearAxes.size(); ++i) {
        if (m_data->m_linearAxes[i].id == id) {
            m_data->m_linearAxes[i] = {direction, frame, id};
            m_data->m_linearStates[i] = hkpGenericConstraintData::AxisState();
            return id;
        }
    }
    // The axis and its state must be added together, as the two vectors are matched by index
    // throughout.
    m_data->m_linearAxes.push_back({direction, frame, id});
    m_data->m_linearStates.emplace_back();
    return id;
}

int hkpConstraintConstructionKit::setLinearDofA(const hkVector4& direction, int id)
{
    return addLinear(direction, hkpGenericConstraintData::FRAME_A, id);
}

int hkpConstraintConstructionKit::setLinearDofB(const hkVector4& direction, int id)
{
    return addLinear(direction, hkpGenericConstraintData::FRAME_B, id);
}

int hkpConstraintConstructionKit::setLinearDofWorld(const hkVector4& direction, int id)
{
    // A world direction follows neither body as they turn.
    return addLinear(direction, hkpGenericConstraintData::FRAME_WORLD, id);
}

void hkpConstraintConstructionKit::setAngularBasisA(const hkRotation& basis)
{
    if (m_data)
        m_data->m_angularBasisA = basis;
}

void hkpConstraintConstructionKit::setAngularBasisB(const hkRotation& basis)
{
    if (m_data)
        m_data->m_angularBasisB = basis;
}

// Looks up an axis state by the caller's id, not by index. Unknown ids give null, which the
// setters ignore silently. The pointer goes stale when another axis is added, because the vector
// may move.
hkpGenericConstraintData::AxisState* hkpConstraintConstructionKit::linear(int id)
{
    if (!m_data)
        return nullptr;
    for (size_t i = 0; i < m_data->m_linearAxes.size(); ++i)
        if (m_data->m_linearAxes[i].id == id)
            return &m_data->m_linearStates[i];
    return nullptr;
}

// Returns null without a scheme or for an axis outside 0 to 2. The cone and twist setters use it
// purely as that check.
hkpGenericConstraintData::AxisState* hkpConstraintConstructionKit::angular(int axis)
{
    if (!m_data || axis < 0 || axis > 2)
        return nullptr;
    return &m_data->m_angularStates[axis];
}

void hkpConstraintConstructionKit::constrainLinearDof(int id)
{
    if (auto* s = linear(id)) {
        s->constrained = true;
        // The kit's strength is captured at the call. With setStrength(0.5), a constraint,
        // restoreStrength() and another constraint, the first is held at 0.5 and the second at 1.
        s->strength = m_strength;
    }
}

void hkpConstraintConstructionKit::constrainAllLinearDof()
{
    // The pivots meet: three axes of A under ids of their own, whatever the scheme named.
    if (!m_data)
        return;
    for (int k = 0; k < 3; ++k) {
        hkVector4 axis(0, 0, 0);
        // Unit axes x, y and z in turn. Together they span space, so GenericRows solves them as
        // one ball and socket.
        axis(k) = 1;
        constrainLinearDof(addLinear(axis, hkpGenericConstraintData::FRAME_A, kAllLinearIds - k));
    }
}

void hkpConstraintConstructionKit::constrainAngularDof(int axis)
{
    if (auto* s = angular(axis)) {
        s->constrained = true;
        s->strength = m_strength;
    }
}

void hkpConstraintConstructionKit::constrainAllAngularDof()
{
    for (int axis = 0; axis < 3; ++axis)
        constrainAngularDof(axis);
}

void hkpConstraintConstructionKit::setLinearLimit(int id, hkReal min, hkReal max)
{
    if (auto* s = linear(id)) {
        s->limited = true;
        // Ends given in the wrong order are swapped, so min never exceeds max. If the axis is also
        // constrained, the constraint wins and the limit is not used.
        s->min = std::min(min, max);
        s->max = std::max(min, max);
        s->strength = m_strength;
    }
}

void hkpConstraintConstructionKit::setAngularLimit(int axis, hkReal min, hkReal max)
{
    if (auto* s = angular(axis)) {
        s->limited = true;
        s->min = std::min(min, max);
        s->max = std::max(min, max);
        s->strength = m_strength;
    }
}

void hkpConstraintConstructionKit::setConeLimit(int axis, hkReal angle)
{
    // Passing this check also proves that m_data is set. A scheme has one cone, so a later call
    // replaces the earlier one.
    if (!angular(axis))
        return;
    m_data->m_coneAxis = axis;
    m_data->m_coneAngle = angle;
    m_data->m_coneStrength = m_strength;
}

void hkpConstraintConstructionKit::setTwistLimit(int twistAxis, int planeAxis, hkReal min, hkReal max)
{
    // The twist is measured by how the plane axis turns about the twist axis, so the two must
    // differ.
    if (!angular(twistAxis) || !angular(planeAxis) || twistAxis == planeAxis)
        return;
    m_data->m_twistAxis = twistAxis;
    m_data->m_twistPlaneAxis = planeAxis;
    m_data->m_twistMin = std::min(min, max);
    m_data->m_twistMax = std::max(min, max);
    m_data->m_twistStrength = m_strength;
}

void hkpConstraintConstructionKit::setLinearFriction(int id, hkReal maxForce)
{
    if (auto* s = linear(id))
        s->friction = std::max(0.0f, maxForce);
}

void hkpConstraintConstructionKit::setAngularFriction(int axis, hkReal maxTorque)
{
    if (auto* s = angular(axis))
        s->friction = std::max(0.0f, maxTorque);
}

void hkpConstraintConstructionKit::setStrength(hkReal strength)
{
    // Affects only the constraints and limits set after this call, until restoreStrength(),
    // begin() or end() puts it back to 1.
    m_strength = std::clamp(strength, 0.0f, 1.0f);
}

void hkpConstraintConstructionKit::restoreStrength()
{
    m_strength = 1.0f;
}

void hkpConstraintConstructionKit::end()
{
    if (m_data)
        m_data->m_schemeEnded = true;
    // Letting go of the data makes further calls harmless until the next begin().
    m_data = nullptr;
    m_strength = 1.0f;
}

// Over btTypedConstraint: an instance's data builds its Bullet constraints
// when the instance joins a world and they are dropped when it leaves; the
// breakable wrapper is Bullet's breaking impulse threshold (a broken
// constraint is a disabled one), the malleable wrapper softens the rows it
// wraps. Chains build one link constraint per pair of neighbouring bodies.
#include "ConstraintBackend.h"
#include "WorldBackend.h"
#include "hkpConstraintInstance.h"
#include "hkpJointConstraints.h"

#include <algorithm>

// ---- building -------------------------------------------------------------------------------

void hkpConstraintBuild::add(btTypedConstraint* c)
{
    // Taking ownership first means the early return below frees the constraint, so a caller hands
    // over a fresh pointer and must not use it after this call.
    std::unique_ptr<btTypedConstraint> owned(c);
    if (strength <= 0)
        return;  // holds nothing
    // A negative threshold stands for unbreakable and leaves Bullet's default in place, while zero
    // is a real threshold.
    if (breakThreshold >= 0)
        c->setBreakingImpulseThreshold(breakThreshold);
    if (strength < 1) {
        // Bullet's own constraints give under load through constraint force mixing, as our rows do.
        const btScalar cfm = softeningCfm(strength);
        // Scales the error correction with the strength, so a strength of 0.5 corrects 0.1 of the
        // error per step instead of 0.2.
        const btScalar erp = 0.2f * strength;
        // Rows of our own soften themselves, so they are told the strength. Bullet's types need
        // their parameters set, and which axis numbers are accepted depends on the type: -1 for
        // point-to-point and hinge, 0 to 5 for slider and six-degree constraints.
        if (auto* rows = dynamic_cast<KitRowConstraint*>(c)) {
            rows->setStrength(strength);
        } else if (c->getConstraintType() == POINT2POINT_CONSTRAINT_TYPE || c->getConstraintType() == HINGE_CONSTRAINT_TYPE) {
            for (int param : {BT_CONSTRAINT_CFM, BT_CONSTRAINT_STOP_CFM})
                c->setParam(param, cfm, -1);
            for (int param : {BT_CONSTRAINT_ERP, BT_CONSTRAINT_STOP_ERP})
                c->setParam(param, erp, -1);
        } else if (c->getConstraintType() == SLIDER_CONSTRAINT_TYPE) {
            for (int axis = 0; axis < 6; ++axis)
                for (int param : {BT_CONSTRAINT_CFM, BT_CONSTRAINT_STOP_CFM})
                    c->setParam(param, cfm, axis);
        } else if (c->getConstraintType() == D6_SPRING_2_CONSTRAINT_TYPE) {
            for (int axis = 0; axis < 6; ++axis) {
                for (int param : {BT_CONSTRAINT_CFM, BT_CONSTRAINT_STOP_CFM})
                    c->setParam(param, cfm, axis);
                for (int param : {BT_CONSTRAINT_ERP, BT_CONSTRAINT_STOP_ERP})
                    c->setParam(param, erp, axis);
            }
        }
    }
    built.push_back(std::move(owned));
}

// ---- wrappers ----------------------------------------------------------------------------------

hkpBreakableConstraintData::hkpBreakableConstraintData(hkpConstraintData* wrapped) : m_wrapped(wrapped)
{
    // The wrapper shares ownership of the data it wraps, so the caller may drop its own reference
    // once the wrapper exists. The pointer must not be null.
    m_wrapped->addReference();
}

hkpBreakableConstraintData::~hkpBreakableConstraintData()
{
    m_wrapped->removeReference();
}

// Adds no constraint itself. It lowers the threshold in the shared build, lets the wrapped data
// add its constraints under it, then puts the outer value back so that whatever is built next is
// unaffected.
void hkpBreakableConstraintData::buildRows(hkpConstraintBuild& build) const
{
    const hkReal outer = build.breakThreshold;
    // Nested wrappers keep the lower threshold: 50 inside an outer 30 gives 30, while 50 with no
    // outer wrapper (a negative value) gives 50.
    build.breakThreshold = outer >= 0 ? std::min(outer, m_threshold) : std::max(0.0f, m_threshold);
    m_wrapped->buildRows(build);
    build.breakThreshold = outer;
}

hkpMalleableConstraintData::hkpMalleableConstraintData(hkpConstraintData* wrapped) : m_wrapped(wrapped)
{
    m_wrapped->addReference();
}

hkpMalleableConstraintData::~hkpMalleableConstraintData()
{
    m_wrapped->removeReference();
}

void hkpMalleableConstraintData::setStrength(hkReal strength)
{
    m_strength = std::clamp(strength, 0.0f, 1.0f);
}

// Works as the breakable wrapper does, through the shared build, and relies on add() reading the
// strength at the moment each constraint is handed over.
void hkpMalleableConstraintData::buildRows(hkpConstraintBuild& build) const
{
    const hkReal outer = build.strength;
    // Nested wrappers multiply: 0.5 inside 0.5 builds at 0.25. A strength of 0 makes add() discard
    // everything the wrapped data builds.
    build.strength = outer * m_strength;
    m_wrapped->buildRows(build);
    build.strength = outer;
}

// ---- instances -----------------------------------------------------------------------------------

hkpConstraintInstance::hkpConstraintInstance(ConstraintPriority priority)
    : m_priority(priority), m_backend(std::make_unique<hkpConstraintBackend>())
{
}

// Holds a reference on each body and on the data for the instance's whole life, which the
// destructor gives back. Any of the three may be null.
hkpConstraintInstance::hkpConstraintInstance(hkpEntity* entityA, hkpEntity* entityB, hkpConstraintData* data, ConstraintPriority priority)
    : hkpConstraintInstance(priority)
{
    m_entities[0] = entityA;
    m_entities[1] = entityB;
    m_data = data;
    for (hkpEntity* e : m_entities)
        if (e)
            e->addReference();
    if (m_data)
        m_data->addReference();
}

hkpConstraintInstance::~hkpConstraintInstance()
{
    for (hkpEntity* e : m_entities)
        if (e)
            e->removeReference();
    if (m_data)
        m_data->removeReference();
}

hkpRigidBody* hkpConstraintInstance::getRigidBodyA() const
{
    // The cast is unchecked, so the entity must really be a rigid body. Null stays null.
    return static_cast<hkpRigidBody*>(m_entities[0]);
}

hkpRigidBody* hkpConstraintInstance::getRigidBodyB() const
{
    return static_cast<hkpRigidBody*>(m_entities[1]);
}

// The copy gets a backend of its own from the constructor, takes its own references on the new
// bodies and the shared data, and carries over priority and name.
hkpConstraintInstance* hkpConstraintInstance::clone(hkpEntity* entityA, hkpEntity* entityB, CloningMode) const
{
    // The data is shared: every instance builds its own rows from it.
    auto* copy = new hkpConstraintInstance(entityA, entityB, m_data, m_priority);
    copy->m_name = m_name;
    return copy;
}

// ---- chains --------------------------------------------------------------------------------------

hkpConstraintChainInstance::hkpConstraintChainInstance(hkpConstraintChainData* data) : hkpConstraintInstance(PRIORITY_PSI)
{
    // The base constructor used here sets no data, so the reference is taken here. The base
    // destructor releases it, which is why the chain's destructor doesn't.
    m_data = data;
    if (m_data)
        m_data->addReference();
}

hkpConstraintChainInstance::~hkpConstraintChainInstance()
{
    // Releases only the list's references. Those behind the first two body slots are separate and
    // are released by the base destructor.
    for (hkpEntity* e : m_chainedEntities)
        e->removeReference();
}

void hkpConstraintChainInstance::addEntity(hkpEntity* entity)
{
    // A chain's bodies are fixed once it has joined a world, because its links are built from them
    // at that time. Such a call is ignored, as is a null body.
    if (!entity || m_world)
        return;
    entity->addReference();
    m_chainedEntities.push_back(entity);
    // The instance's two bodies are the chain's first two.
    if (m_chainedEntities.size() <= 2) {
        hkpEntity*& slot = m_entities[m_chainedEntities.size() - 1];
        // A second reference for the same body, one for the list and one for the slot, to match
        // the two releases at destruction.
        entity->addReference();
        slot = entity;
    }
}

namespace {

// A ball-and-socket link with motors turning the later body towards its target in the earlier one.
class PoweredLinkRows : public BallSocketRows {
public:
    // The motor pointers are copied without references of their own, so the chain data that owns
    // them must outlive the link. The target is fixed here as well.
    PoweredLinkRows(const ConstraintBody& a, const ConstraintBody& b, const hkpPoweredChainData::ConstraintInfo& info, btScalar tau)
        : BallSocketRows(a, b, info.m_pivotInA, info.m_pivotInB, tau),
          m_frameA(a.fromKit.getBasis()),
          m_frameB(b.fromKit.getBasis()),
          m_target(toBt(hkRotation(info.m_aTc))),
          m_motors{info.m_motors[0], info.m_motors[1], info.m_motors[2]}
    {
    }

protected:
    void gatherRows(std::vector<ConstraintRow>& rows) override
    {
        // The ball-and-socket rows come first, and the motor rows are appended to the same list,
        // so both are solved together as one constraint.
        BallSocketRows::gatherRows(rows);
        motorRows(rows, placementA().getBasis() * m_frameA, placementB().getBasis() * m_frameB, m_target, m_motors);
    }

private:
    btMatrix3x3 m_frameA, m_frameB;  // the kit bodies' axes in Bullet body space
    btMatrix3x3 m_target;
    const hkpConstraintMotor* m_motors[3];
};

} // namespace

void hkpBallSocketChainData::buildRows(hkpConstraintBuild& build) const
{
    // Five bodies have four gaps, so six infos still give four links. The test for an empty chain
    // keeps the unsigned size minus one from wrapping to a huge count.
    const size_t links = std::min(m_infos.size(), build.chain.empty() ? size_t(0) : build.chain.size() - 1);
    for (size_t i = 0; i < links; ++i) {
        // Info i joins bodies i and i + 1, so infos must be added in the order of the bodies.
        auto* link = new BallSocketRows(build.chain[i], build.chain[i + 1], m_infos[i].m_pivotInA, m_infos[i].m_pivotInB, m_tau,
                                        m_maxErrorDistance);
        if (m_cfm > 0)
            link->setParam(BT_CONSTRAINT_CFM, m_cfm, -1);
        if (m_damping >= 0)
            link->setDamping(m_damping);
        build.add(link);
    }
}

hkpPoweredChainData::~hkpPoweredChainData()
{
    // Needs no null checks, since addConstraintInfoInBodySpace accepts an entry only with all
    // three motors.
    for (ConstraintInfo& info : m_infos)
        for (hkpConstraintMotor* m : info.m_motors)
            m->removeReference();
}

void hkpPoweredChainData::addConstraintInfoInBodySpace(const hkVector4& pivotInA, const hkVector4& pivotInB, const hkQuaternion& aTc,
                                                       hkpConstraintMotor* motorX, hkpConstraintMotor* motorY, hkpConstraintMotor* motorZ)
{
    if (!motorX || !motorY || !motorZ)
        return;
    ConstraintInfo& info = m_infos.emplace_back();
    info.m_pivotInA = pivotInA;
    info.m_pivotInB = pivotInB;
    info.m_aTc = aTc;
    // The rotation built from this quaternion is a pure turn only if it has unit length.
    info.m_aTc.normalize();
    info.m_motors[0] = motorX;
    info.m_motors[1] = motorY;
    info.m_motors[2] = motorZ;
    // One reference per axis, so a motor used for all three axes is held three times and released
    // three times.
    for (hkpConstraintMotor* m : info.m_motors)
        m->addReference();
}

void hkpPoweredChainData::buildRows(hkpConstraintBuild& build) const
{
    const size_t links = std::min(m_infos.size(), build.chain.empty() ? size_t(0) : build.chain.size() - 1);
    for (size_t i = 0; i < links; ++i) {
        // A negative tau means unset and falls back to 0.6. Negative damping below likewise leaves
        // the link's own value alone.
        auto* link = new PoweredLinkRows(build.chain[i], build.chain[i + 1], m_infos[i], m_tau >= 0 ? m_tau : 0.6f);
        if (m_cfmLinAdd > 0)
            link->setParam(BT_CONSTRAINT_CFM, m_cfmLinAdd, -1);
        if (m_damping >= 0)
            link->setDamping(m_damping);
        build.add(link);
    }
}

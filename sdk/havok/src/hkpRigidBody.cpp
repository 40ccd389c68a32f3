// Over btRigidBody: fixed bodies are static (mass 0), keyframed bodies are
// kinematic, dynamic bodies are simulated. Bullet's body frame is the centre
// of mass on the inertia's principal axes, so a body with an offset centre of
// mass or an inertia with off-diagonal terms has its shape in a one-child
// compound placed back in body space. The layer keeps what Bullet cannot give
// back: the inertia tensor and centre of mass as set, the material values and
// the 8-bit speed limits.
#include "hkpWorld.h"

#include "WorldBackend.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Bullet damps by (1 - d)^dt; a damping of d per second in the kit slows by
// about e^(-d·dt), which is Bullet's factor 1 - e^(-d).
btScalar bulletDamping(hkReal d)
{
    // The result stays in Bullet's 0 to 1 range however large d is: d = 0.05 gives about 0.049 and
    // d = 5 about 0.993. Zero and negative values mean no damping.
    return d <= 0 ? 0.0f : 1.0f - std::exp(-d);
}

} // namespace

// ---- speed-limit table ------------------------------------------------------

const float* hkUFloat8::getTable()
{
    // 0; 0.01 to 0.07 in steps of 0.01; then geometric through 0.075 (entry 8),
    // 0.998 (47), 1.067 (48) and 1,000,000 (255), about 6.9% a step.
    static const auto table = [] {
        std::array<float, 256> t{};
        t[0] = 0.0f;
        for (int i = 1; i <= 7; ++i)
            t[static_cast<size_t>(i)] = 0.01f * static_cast<float>(i);
        // Fills entries from..to so that each is the one before times a fixed ratio. The first run
        // has 39 steps, so its ratio is (0.998 / 0.075)^(1/39), about 1.069, and entry 9 comes out
        // near 0.080.
        const auto segment = [&t](int from, double a, int to, double b) {
            const double ratio = std::pow(b / a, 1.0 / (to - from));
            for (int i = from; i <= to; ++i)
                t[static_cast<size_t>(i)] = static_cast<float>(a * std::pow(ratio, i - from));
            // Pins the end value, which repeated rounding in pow could leave slightly off. encode
            // compares exact bit patterns, so a limit of 1,000,000 has to match entry 255 exactly.
            t[static_cast<size_t>(to)] = static_cast<float>(b);
        };
        segment(8, 0.075, 47, 0.998);
        segment(48, 1.067, 255, 1.0e6);
        return t;
    }();
    return table.data();
}

// Returns the lowest index whose table value is not below the given value, so a limit is rounded
// up: 200 becomes entry 127, about 202.9, and 0.998 stays at entry 47. Zero and negative values
// give 1, and values past the end of the table give 255.
hkUint8 hkUFloat8::encode(float value)
{
    // Binary search over the table by the floats' bit patterns (ordered like
    // the values for the table's non-negative entries; negative values order below all).
    const float* table = getTable();
    const auto bits = [](float f) {
        int32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    const int32_t v = bits(value);
    int lo = 0, hi = 256, probe = 128;
    // The answer lies in (lo, hi]. Seven halvings take that span from 256 down to 2, which leaves
    // probe and probe + 1 as the candidates for the last comparison below.
    for (int i = 0; i < 7; ++i) {
        if (v <= bits(table[probe]))
            hi = probe;
        else
            lo = probe;
        probe = (lo + hi) / 2;
    }
    int index = v > bits(table[probe]) ? probe + 1 : probe;
    // A value above entry 255 leaves the search with 256, which would wrap to 0 in eight bits; the
    // clamp holds it at 255.
    return static_cast<hkUint8>(std::clamp(index, 1, 255));
}

// ---- motion -------------------------------------------------------------------

hkpMotion::MotionType hkpMotion::getType() const
{
    return m_body->getMotionType();
}

// Rigid motion: the velocity at the point is v + w × (point - centre of mass). With w = (0, 0, 2)
// and a point 1 unit along x from the centre, the spin adds (0, 2, 0). The arm starts at the
// centre of mass, not the body's origin, because the linear velocity belongs to that centre.
void hkpMotion::getPointVelocity(const hkVector4& point, hkVector4& velocityOut) const
{
    hkVector4 centre;
    m_body->getCenterOfMassInWorld(centre);
    hkVector4 arm, spin;
    arm.setSub4(point, centre);
    spin.setCross(m_body->getAngularVelocity(), arm);
    velocityOut.setAdd4(m_body->getLinearVelocity(), spin);
    velocityOut(3) = 0.0f;
}

// ---- entity -------------------------------------------------------------------

hkpEntity::~hkpEntity()
{
    // This runs after the hkpRigidBody destructor, which has already left the world and deleted
    // the backend, so a listener can use only the base part of the entity here.
    for (hkpEntityListener* l : m_entityListeners)
        l->entityDeletedCallback(this);
}

void hkpEntity::addEntityActivationListener(hkpEntityActivationListener* listener)
{
    // A listener is held at most once, so adding it twice still gives one callback per event and
    // one removal is enough.
    if (m_activationListeners.indexOf(listener) < 0)
        m_activationListeners.pushBack(listener);
}

void hkpEntity::removeEntityActivationListener(hkpEntityActivationListener* listener)
{
    // Removing a listener that was not added does nothing.
    const int i = m_activationListeners.indexOf(listener);
    if (i >= 0)
        m_activationListeners.removeAtAndCopy(i);
}

void hkpEntity::addEntityListener(hkpEntityListener* listener)
{
    if (m_entityListeners.indexOf(listener) < 0)
        m_entityListeners.pushBack(listener);
}

void hkpEntity::removeEntityListener(hkpEntityListener* listener)
{
    const int i = m_entityListeners.indexOf(listener);
    if (i >= 0)
        m_entityListeners.removeAtAndCopy(i);
}

void hkpEntity::addCollisionListener(hkpCollisionListener* listener)
{
    if (m_collisionListeners.indexOf(listener) < 0)
        m_collisionListeners.pushBack(listener);
}

void hkpEntity::removeCollisionListener(hkpCollisionListener* listener)
{
    const int i = m_collisionListeners.indexOf(listener);
    if (i >= 0)
        m_collisionListeners.removeAtAndCopy(i);
}

// Keeps the layer's own flag and tells the listeners, but does not touch Bullet; activate and
// requestDeactivation change the Bullet body first and then call this. Listeners hear only real
// changes, not repeated requests.
void hkpEntity::setActiveState(bool active)
{
    if (active == m_active)
        return;
    // Set before the callbacks, so a listener that asks for the state sees the new one, and a
    // nested call for the same state returns at once.
    m_active = active;
    // A listener may remove itself from inside its callback.
    const hkArray<hkpEntityActivationListener*> listeners = m_activationListeners;
    for (hkpEntityActivationListener* l : listeners) {
        if (active)
            l->entityActivatedCallback(this);
        else
            l->entityDeactivatedCallback(this);
    }
}

void hkpEntity::activate()
{
    // The cast relies on the entity being an hkpRigidBody. Outside a world, or for a fixed body,
    // the call does nothing, which is why the setters below can call it freely, even from the
    // constructor.
    auto* body = static_cast<hkpRigidBody*>(this);
    if (!m_world || body->isFixed())
        return;
    // The argument forces the wake-up. Without it Bullet ignores the call for kinematic bodies,
    // and keyframed bodies are kinematic.
    body->getBackend()->body->activate(true);
    setActiveState(true);
}

void hkpEntity::requestDeactivation()
{
    auto* body = static_cast<hkpRigidBody*>(this);
    if (!m_world || body->isFixed())
        return;
    // The forced form is needed because Bullet's plain setActivationState leaves a body alone if
    // its deactivation or simulation is disabled.
    body->getBackend()->body->forceActivationState(ISLAND_SLEEPING);
    setActiveState(false);
}

// ---- rigid body -----------------------------------------------------------------

hkpRigidBody::hkpRigidBody(const hkpRigidBodyCinfo& info)
{
    m_motionType = info.m_motionType;
    m_deactivatorType = info.m_deactivatorType;
    m_mass = info.m_mass;
    m_centerOfMassLocal = info.m_centerOfMass;
    m_centerOfMassLocal(3) = 0.0f;
    m_inertiaLocal = info.m_inertiaTensor;
    m_inertiaInvLocal = info.m_inertiaTensor;
    // A singular tensor, such as all zeros, has no inverse. The inverse is then stored as zero,
    // which acts as infinite resistance to turning, and the tensor itself is kept as given.
    if (m_inertiaInvLocal.invert(1e-20f) != HK_SUCCESS)
        m_inertiaInvLocal.setZero();
    m_friction = info.m_friction;
    m_restitution = info.m_restitution;
    m_linearDamping = info.m_linearDamping;
    m_angularDamping = info.m_angularDamping;
    m_allowedPenetrationDepth = info.m_allowedPenetrationDepth;
    // The limits are kept as table codes, so they are rounded up to a table entry and may not read
    // back exactly as given.
    m_maxLinearVelocity = hkUFloat8::encode(info.m_maxLinearVelocity);
    m_maxAngularVelocity = hkUFloat8::encode(info.m_maxAngularVelocity);
    m_collidable.m_collisionFilterInfo = info.m_collisionFilterInfo;
    m_collidable.m_qualityType = info.m_qualityType;
    m_collidable.m_shape = info.m_shape;
    if (info.m_shape)
        info.m_shape->addReference();

    m_backend = new hkpBodyBackend;
    // The body starts with no mass, motion state or shape; rebuildBackend fills in mass, inertia
    // and shape once the body exists.
    btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, nullptr);
    ci.m_friction = m_friction;
    ci.m_restitution = m_restitution;
    ci.m_linearDamping = bulletDamping(m_linearDamping);
    ci.m_angularDamping = bulletDamping(m_angularDamping);
    m_backend->body = std::make_unique<btRigidBody>(ci);
    btRigidBody* b = m_backend->body.get();
    b->setUserPointer(this);
    b->setFlags(0);  // no gyroscopic terms: the kit's integrator has none
    // Reads the shape, mass, inertia, centre of mass and motion type stored above, so it has to
    // come after them.
    rebuildBackend(hkTransform(info.m_rotation, info.m_position));
    applyQuality();
    // Velocities come last because rebuildBackend clears Bullet's velocities for keyframed and
    // fixed bodies. A fixed body ignores both calls.
    setLinearVelocity(info.m_linearVelocity);
    setAngularVelocity(info.m_angularVelocity);
}

hkpRigidBody::~hkpRigidBody()
{
    // The world has to let go first, while the Bullet body and its shape still exist, because
    // Bullet's world holds plain pointers to them.
    if (m_world)
        m_world->removeEntity(this);
    if (m_collidable.m_shape)
        m_collidable.m_shape->removeReference();
    delete m_backend;
}

void hkpRigidBody::getCinfo(hkpRigidBodyCinfo& info) const
{
    // Starts from defaults so that nothing left in the caller's struct survives. The shape pointer
    // is handed out without an added reference; a body built from the info takes its own.
    info = hkpRigidBodyCinfo();
    info.m_shape = getShape();
    info.m_position = getPosition();
    info.m_rotation = getRotation();
    info.m_linearVelocity = getLinearVelocity();
    info.m_angularVelocity = getAngularVelocity();
    info.m_inertiaTensor = m_inertiaLocal;
    info.m_centerOfMass = m_centerOfMassLocal;
    info.m_mass = m_mass;
    info.m_linearDamping = m_linearDamping;
    info.m_angularDamping = m_angularDamping;
    info.m_friction = m_friction;
    info.m_restitution = m_restitution;
    info.m_maxLinearVelocity = getMaxLinearVelocity();
    info.m_maxAngularVelocity = getMaxAngularVelocity();
    info.m_allowedPenetrationDepth = m_allowedPenetrationDepth;
    info.m_motionType = m_motionType;
    info.m_qualityType = getQualityType();
    info.m_deactivatorType = m_deactivatorType;
    info.m_collisionFilterInfo = getCollisionFilterInfo();
}

hkpRigidBody* hkpRigidBody::clone() const
{
    hkpRigidBodyCinfo info;
    getCinfo(info);
    // The copy shares the shape through its own reference. It is not put into a world and takes
    // over no listeners.
    auto* copy = new hkpRigidBody(info);
    // Copies the codes themselves, since encode cannot return 0 and so could not reproduce a code
    // of 0.
    copy->m_maxLinearVelocity = m_maxLinearVelocity;
    copy->m_maxAngularVelocity = m_maxAngularVelocity;
    copy->setUserData(getUserData());
    copy->setName(getName());
    return copy;
}

// Derives the Bullet frame, shape, mass and flags from the stored values, then places the body.
// Placement is in body space and must be read before the stored values change: getTransform goes
// through the frame, which is replaced here.
void hkpRigidBody::rebuildBackend(const hkTransform& placement)
{
    btRigidBody* b = m_backend->body.get();
    const bool dynamic = isDynamic();

    // The frame: principal axes of the inertia (Jacobi: I = R D Rᵀ) at the centre of mass.
    btMatrix3x3 axes = btMatrix3x3::getIdentity();
    btMatrix3x3 inertia = toBt(m_inertiaLocal);
    const bool offDiagonal = m_inertiaLocal(0, 1) != 0 || m_inertiaLocal(0, 2) != 0 || m_inertiaLocal(1, 2) != 0;
    // Turns inertia into its diagonal form and axes into the rotation that leads back to the
    // tensor. Only dynamic bodies need it, as the others get zero inertia; for them axes stays the
    // identity.
    if (dynamic && offDiagonal)
        inertia.diagonalize(axes, 1e-7f, 64);
    m_backend->frame = btTransform(axes, toBt(m_centerOfMassLocal));

    m_backend->frameShift.reset();
    btCollisionShape* shape = getShape() ? getShape()->getBackend()->shape : nullptr;
    const bool shifted = m_centerOfMassLocal(0) != 0 || m_centerOfMassLocal(1) != 0 || m_centerOfMassLocal(2) != 0 || offDiagonal;
    if (shape && shifted) {
        m_backend->frameShift = std::make_unique<btCompoundShape>(false, 1);
        // The inverse frame cancels the shift of the Bullet body, so the geometry stays put in
        // body space. With a centre of mass at (0, 0.5, 0) and no turn, the child sits at (0,
        // -0.5, 0).
        m_backend->frameShift->addChildShape(m_backend->frame.inverse(), shape);
        shape = m_backend->frameShift.get();
    }
    b->setCollisionShape(shape);

    const int kinematic = btCollisionObject::CF_KINEMATIC_OBJECT;
    const int fixed = btCollisionObject::CF_STATIC_OBJECT;
    if (dynamic) {
        b->setMassProps(m_mass, btVector3(inertia[0][0], inertia[1][1], inertia[2][2]));
        b->setCollisionFlags(b->getCollisionFlags() & ~(kinematic | fixed));
    } else {
        // Bullet's setMassProps marks a body of zero mass as static, so the flags have to be set
        // after it; otherwise a keyframed body would end up both static and kinematic.
        b->setMassProps(0.0f, btVector3(0, 0, 0));
        if (m_motionType == hkpMotion::MOTION_KEYFRAMED)
            b->setCollisionFlags((b->getCollisionFlags() & ~fixed) | kinematic);
        else
            b->setCollisionFlags((b->getCollisionFlags() & ~kinematic) | fixed);
        // Clears only Bullet's velocities. A keyframed body reports the ones in keyframedLinear
        // and keyframedAngular, which outlive a rebuild.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
    }
    pushTransformToBackend(placement);
}

void hkpRigidBody::pushTransformToBackend(const hkTransform& t)
{
    btRigidBody* b = m_backend->body.get();
    // Goes from body space to Bullet's frame: a body at (10, 0, 0), unrotated, with its centre of
    // mass at (0, 0.5, 0), has its Bullet origin at (10, 0.5, 0). syncFromBackend undoes this with
    // the inverse frame.
    b->setCenterOfMassTransform(toBt(t) * m_backend->frame);
    // Refreshes the broad-phase box at once instead of at the next step. The handle check matters
    // inside changeOutOfWorld, where m_world is still set but the body has been taken out of
    // Bullet's world.
    if (m_world && b->getBroadphaseHandle())
        m_world->getBackend()->world.updateSingleAabb(b);
}

void hkpRigidBody::syncFromBackend() const
{
    m_transform = toHk(m_backend->body->getWorldTransform() * m_backend->frame.inverse());
}

const hkTransform& hkpRigidBody::getTransform() const
{
    // The reference returned is to a cached member that the next call overwrites, so callers that
    // change the body afterwards keep a copy.
    syncFromBackend();
    return m_transform;
}

void hkpRigidBody::setTransform(const hkTransform& t)
{
    pushTransformToBackend(t);
}

void hkpRigidBody::setPosition(const hkVector4& p)
{
    hkTransform t = getTransform();
    t.setTranslation(p);
    pushTransformToBackend(t);
}

const hkQuaternion& hkpRigidBody::getRotation() const
{
    // Takes the principal axes back out of Bullet's rotation; for a pure rotation the transpose is
    // the inverse.
    btQuaternion q;
    (m_backend->body->getWorldTransform().getBasis() * m_backend->frame.getBasis().transpose()).getRotation(q);
    m_rotation = hkQuaternion(q.x(), q.y(), q.z(), q.w());
    return m_rotation;
}

void hkpRigidBody::setRotation(const hkQuaternion& q)
{
    hkTransform t = getTransform();
    t.setRotation(q);
    pushTransformToBackend(t);
}

void hkpRigidBody::setPositionAndRotation(const hkVector4& p, const hkQuaternion& q)
{
    pushTransformToBackend(hkTransform(q, p));
}

// Runs change with the body out of its Bullet world (Bullet keeps per-world
// lists by motion type and caches pair data by shape), then puts it back awake
// as it was.
template <typename Change>
static void changeOutOfWorld(hkpRigidBody* body, hkpWorld* world, Change change)
{
    if (!world) {
        change();
        return;
    }
    world->lock();
    hkpWorldBackend* wb = world->getBackend();
    btRigidBody* b = body->getBackend()->body.get();
    // Read before the removal and the re-adding, which may change the activation state in Bullet.
    const bool wasActive = body->isActive();
    wb->world.removeRigidBody(b);
    change();
    wb->world.addRigidBody(b);
    // Joints are tied to the body's Bullet frame, which the change may have moved.
    wb->rebuildJointsOf(body);
    // Bullet stores gravity as a force worked out from the mass, so it is set again in case the
    // mass or motion type is now different.
    b->setGravity(toBt(world->getGravity()));
    if (!b->isStaticObject() && !wasActive)
        b->forceActivationState(ISLAND_SLEEPING);
    world->unlock();
}

void hkpRigidBody::setShape(const hkpShape* shape)
{
    // Taken before the old reference is dropped, so that setting the same shape again cannot free
    // it in between.
    if (shape)
        shape->addReference();
    const hkpShape* old = m_collidable.m_shape;
    const hkTransform t = getTransform();
    // The quick path needs a shape before and after and a live broad-phase entry. Otherwise the
    // body goes through a full removal and re-adding, or just the change if it has no world.
    if (m_world && shape && old && m_backend->body->getBroadphaseHandle())
        changeShapeInWorld(shape, t);
    else
        changeOutOfWorld(this, m_world, [&] {
            m_collidable.m_shape = shape;
            rebuildBackend(t);
            applyQuality();
        });
    if (old)
        old->removeReference();
}

// The body keeps its place in Bullet's lists, its broad-phase leaf and pairs
// (a phantom holding it hears nothing), its joints (its frame follows the mass
// properties, which the shape leaves as they are) and its activation; only
// the contact data Bullet made for the old shape is dropped, as a removal
// would drop it. Taking it out and back would cost a leaf and a test against
// the whole tree each time, and a destructible object's proxies take new
// shapes every frame while they deform.
void hkpRigidBody::changeShapeInWorld(const hkpShape* shape, const hkTransform& placement)
{
    hkpWorldBackend* wb = m_world->getBackend();
    // Recursive, so a thread that already holds the world's lock can still get here.
    std::lock_guard<std::recursive_mutex> guard(wb->lock);
    btRigidBody* b = m_backend->body.get();
    const bool wasActive = isActive();
    // Has to come before the swap, since the cached collision algorithms were made for the old
    // shape. The pairs themselves stay and get new algorithms when they are next processed.
    wb->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b->getBroadphaseHandle(), &wb->dispatcher);
    m_collidable.m_shape = shape;
    rebuildBackend(placement);  // the new box reaches the broad phase here
    applyQuality();
    b->setGravity(toBt(m_world->getGravity()));
    if (!b->isStaticObject() && !wasActive)
        b->forceActivationState(ISLAND_SLEEPING);
}

void hkpRigidBody::setMotionType(hkpMotion::MotionType type, hkpEntityActivation activation, bool)
{
    // With the type unchanged, the activation argument has no effect either.
    if (type == m_motionType)
        return;
    const hkTransform t = getTransform();
    changeOutOfWorld(this, m_world, [&] {
        m_motionType = type;
        // Drops the old keyframed velocities so that a later switch back to keyframed does not
        // bring them up again.
        m_backend->keyframedLinear.setZero();
        m_backend->keyframedAngular.setZero();
        rebuildBackend(t);
    });
    if (!m_world)
        return;
    // Uses setActiveState directly because requestDeactivation returns early for a fixed body, and
    // the listeners would not be told.
    if (type == hkpMotion::MOTION_FIXED)
        setActiveState(false);
    else if (activation == HK_ENTITY_ACTIVATION_DO_ACTIVATE)
        activate();
}

void hkpRigidBody::setQualityType(hkpCollidableQualityType type)
{
    m_collidable.m_qualityType = type;
    applyQuality();
}

void hkpRigidBody::applyQuality()
{
    // Critical and bullet bodies are swept along their motion each step, so a
    // fast one stops at what it would otherwise pass through within a step.
    btRigidBody* b = m_backend->body.get();
    const hkInt32 quality = m_collidable.getQualityType();
    // A motion threshold of zero turns Bullet's sweeping off, which is what other qualities and
    // bodies without a shape get.
    btScalar inner = 0;
    if (getShape() && (quality == HK_COLLIDABLE_QUALITY_CRITICAL || quality == HK_COLLIDABLE_QUALITY_BULLET)) {
        hkAabb bounds;
        getShape()->getAabb(hkTransform::getIdentity(), 0.0f, bounds);
        // Half the thinnest side of the shape's box. A 2 × 1 × 0.4 box gives 0.2, so it is swept
        // once it moves more than 0.2 in a step, with a sphere of radius 0.1 that fits inside it.
        inner = 0.5f * std::min({bounds.m_max(0) - bounds.m_min(0), bounds.m_max(1) - bounds.m_min(1), bounds.m_max(2) - bounds.m_min(2)});
    }
    b->setCcdMotionThreshold(inner);
    b->setCcdSweptSphereRadius(0.5f * inner);
}

// Changes the mass and leaves the inertia alone. For a body that is not dynamic the value is only
// stored, and rebuildBackend uses it if the body becomes dynamic.
void hkpRigidBody::setMass(hkReal mass)
{
    m_mass = mass;
    if (isDynamic()) {
        btRigidBody* b = m_backend->body.get();
        // The diagonal is read back from Bullet because m_inertiaLocal may have off-diagonal
        // terms, while Bullet wants the values on the principal axes. Zero stands for an axis that
        // cannot turn and stays zero.
        const btVector3 inv = b->getInvInertiaDiagLocal();
        const auto invert = [](btScalar v) { return v != 0 ? 1.0f / v : 0.0f; };
        b->setMassProps(mass, btVector3(invert(inv.x()), invert(inv.y()), invert(inv.z())));
        b->updateInertiaTensor();
    }
}

void hkpRigidBody::setCenterOfMassLocal(const hkVector4& centerOfMass)
{
    // Read under the old frame, so the body's origin stays where it is and only Bullet's origin
    // moves to the new centre.
    const hkTransform t = getTransform();
    changeOutOfWorld(this, m_world, [&] {
        m_centerOfMassLocal = centerOfMass;
        m_centerOfMassLocal(3) = 0.0f;
        rebuildBackend(t);
    });
}

void hkpRigidBody::getCenterOfMassInWorld(hkVector4& out) const
{
    out = toHk(m_backend->body->getWorldTransform().getOrigin());
}

void hkpRigidBody::setInertiaLocal(const hkMatrix3& inertia)
{
    hkMatrix3 inv = inertia;
    // A singular tensor is refused and the old pair kept, unlike in the constructor, so the two
    // stored matrices remain inverses of each other.
    if (inv.invert(1e-20f) != HK_SUCCESS)
        return;
    const hkTransform t = getTransform();
    changeOutOfWorld(this, m_world, [&] {
        m_inertiaLocal = inertia;
        m_inertiaInvLocal = inv;
        rebuildBackend(t);
    });
}

void hkpRigidBody::setInertiaInvLocal(const hkMatrix3& inertiaInv)
{
    hkMatrix3 inertia = inertiaInv;
    if (inertia.invert(1e-20f) != HK_SUCCESS)
        return;
    const hkTransform t = getTransform();
    changeOutOfWorld(this, m_world, [&] {
        m_inertiaLocal = inertia;
        m_inertiaInvLocal = inertiaInv;
        rebuildBackend(t);
    });
}

void hkpRigidBody::getInertiaWorld(hkMatrix3& out) const
{
    const hkRotation& r = getTransform().getRotation();
    hkMatrix3 rt;
    rt.setTranspose(r);
    // Computes R I Rᵀ with the body's rotation. For a quarter turn about z, a diagonal of (1, 2,
    // 3) becomes (2, 1, 3).
    out.setMul(r, m_inertiaLocal);
    out.setMul(out, rt);
}

void hkpRigidBody::getInertiaInvWorld(hkMatrix3& out) const
{
    const hkRotation& r = getTransform().getRotation();
    hkMatrix3 rt;
    rt.setTranspose(r);
    // The inverse of R I Rᵀ is R I⁻¹ Rᵀ, so the stored inverse is turned the same way and no
    // inversion is needed here.
    out.setMul(r, m_inertiaInvLocal);
    out.setMul(out, rt);
}

void hkpRigidBody::setFriction(hkReal f)
{
    m_friction = f;
    m_backend->body->setFriction(f);
}

void hkpRigidBody::setRestitution(hkReal r)
{
    m_restitution = r;
    m_backend->body->setRestitution(r);
}

void hkpRigidBody::setLinearDamping(hkReal d)
{
    m_linearDamping = d;
    // Bullet sets both dampings in one call, so the unchanged one is passed along from its stored
    // kit value.
    m_backend->body->setDamping(bulletDamping(m_linearDamping), bulletDamping(m_angularDamping));
}

void hkpRigidBody::setAngularDamping(hkReal d)
{
    m_angularDamping = d;
    m_backend->body->setDamping(bulletDamping(m_linearDamping), bulletDamping(m_angularDamping));
}

void hkpRigidBody::getPointVelocityAtContact(const hkVector4& point, hkVector4& out) const
{
    // Without kept velocities this is the plain point velocity. With them, the kept pair replaces
    // the current velocities, while the arm is still measured from the present centre of mass.
    if (!m_backend->contactVelocitiesKept) {
        getPointVelocity(point, out);
        return;
    }
    hkVector4 centre;
    getCenterOfMassInWorld(centre);
    hkVector4 arm, spin;
    arm.setSub4(point, centre);
    spin.setCross(toHk(m_backend->contactAngular), arm);
    out.setAdd4(toHk(m_backend->contactLinear), spin);
    out(3) = 0.0f;
}

const hkVector4& hkpRigidBody::getLinearVelocity() const
{
    // A keyframed body reports the velocity it was given, not the one Bullet holds for it. The
    // returned reference is to a cache that the next call rewrites.
    m_linearVelocity = toHk(m_motionType == hkpMotion::MOTION_KEYFRAMED ? m_backend->keyframedLinear : m_backend->body->getLinearVelocity());
    return m_linearVelocity;
}

void hkpRigidBody::setLinearVelocity(const hkVector4& v)
{
    if (m_motionType == hkpMotion::MOTION_FIXED)
        return;
    if (m_motionType == hkpMotion::MOTION_KEYFRAMED)
        m_backend->keyframedLinear = toBt(v);
    m_backend->body->setLinearVelocity(toBt(v));
    // Setting any velocity wakes a body that is in a world, even a velocity of zero.
    activate();
}

const hkVector4& hkpRigidBody::getAngularVelocity() const
{
    m_angularVelocity = toHk(m_motionType == hkpMotion::MOTION_KEYFRAMED ? m_backend->keyframedAngular : m_backend->body->getAngularVelocity());
    return m_angularVelocity;
}

void hkpRigidBody::setAngularVelocity(const hkVector4& w)
{
    if (m_motionType == hkpMotion::MOTION_FIXED)
        return;
    if (m_motionType == hkpMotion::MOTION_KEYFRAMED)
        m_backend->keyframedAngular = toBt(w);
    m_backend->body->setAngularVelocity(toBt(w));
    activate();
}

void hkpRigidBody::applyVuror(hkReal deltaTime, const hkVector4& force)
{
    hkVector4 impulse;
    // Force times time is the impulse: a force of 60 over 1/60 gives 1, which changes the speed of
    // a body of mass 2 by 0.5.
    impulse.setMul4(deltaTime, force);
    applyLinearImpulse(impulse);
}

void hkpRigidBody::applyVuror(hkReal deltaTime, const hkVector4& force, const hkVector4& point)
{
    hkVector4 impulse;
    impulse.setMul4(deltaTime, force);
    applyPointImpulse(impulse, point);
}

void hkpRigidBody::applyTorque(hkReal deltaTime, const hkVector4& torque)
{
    hkVector4 impulse;
    impulse.setMul4(deltaTime, torque);
    applyAngularImpulse(impulse);
}

void hkpRigidBody::applyLinearImpulse(const hkVector4& impulse)
{
    // Fixed and keyframed bodies ignore impulses and are not woken by them.
    if (!isDynamic())
        return;
    m_backend->body->applyCentralImpulse(toBt(impulse));
    activate();
}

void hkpRigidBody::applyPointImpulse(const hkVector4& impulse, const hkVector4& point)
{
    if (!isDynamic())
        return;
    btRigidBody* b = m_backend->body.get();
    // Bullet expects the offset from the centre of mass, not a world position, and its origin is
    // that centre. An offset of zero gives no spin.
    b->applyImpulse(toBt(impulse), toBt(point) - b->getWorldTransform().getOrigin());
    activate();
}

void hkpRigidBody::applyAngularImpulse(const hkVector4& impulse)
{
    if (!isDynamic())
        return;
    // The impulse is in world axes; Bullet multiplies it by the world-space inverse inertia to get
    // the change in spin.
    m_backend->body->applyTorqueImpulse(toBt(impulse));
    activate();
}

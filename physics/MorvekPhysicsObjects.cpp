/*
 * Wraps Havok rigid bodies as engine physics entities: an entity holds one reference to a kit
 * body, and the body's user data points back to the entity, so kit callbacks and engine calls can
 * find each other. Entities and constraints list themselves in a shared registry and report to the
 * manager when built and destroyed. Motion type lives twice, in the kit body and in the entity's
 * type flags, and the owner's counters follow the flags. Calls that touch a body inside a world
 * hold that world's lock where the code takes one, and some changes take the entity out of the
 * world, write the value and put it back. Shape queries either unwrap a single simple shape or
 * walk the whole shape tree, gathering leaves with their placement.
 */
#include "physics/MorvekPhysicsObjects.h"

#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/ScaledShapeCopy.h"
#include "physics/ShapeBuilding.h"

#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsConstraint_Havok.h"

#include "hkpConstraintInstance.h"

#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpKeyFrameUtility.h"
#include "hkpMeshShapes.h"
#include "hkpPlaneShape.h"
#include "hkpShapeUtilities.h"
#include "hkpRigidBody.h"
#include "hkpWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Built on first use, so an object constructed during another file's static initialisation can
// still register itself, whatever the initialisation order.
MorvekPhysicsRegistry& MorvekPhysicsRegistry::Get()
{
    static MorvekPhysicsRegistry registry;
    return registry;
}

// A null manager falls back to the global one, which may itself be null, hence the test before
// notifying. The entity is listed before the manager hears of it, so a manager that consults the
// registry finds it there. The derived part does not exist yet at this point, so a listener must
// not cast to the Havok class or rely on its overrides.
MorvekPhysicsEntity_Base::MorvekPhysicsEntity_Base(MorvekPhysicsManager_Havok* manager)
    : m_manager(manager ? manager : MorvekPhysicsManager_Havok::Get())
{
    MorvekPhysicsRegistry::Get().entities.push_back(this);
    if (m_manager)
        m_manager->NotifyEntityCreated(this);
}

// Runs after the derived destructor, so the body is already released and only base data is left
// when the manager is told. The registry entry goes first, so nobody reacting to the notice finds
// a dying entity in the list.
MorvekPhysicsEntity_Base::~MorvekPhysicsEntity_Base()
{
    MorvekPhysicsRegistry::Remove(MorvekPhysicsRegistry::Get().entities, this);
    if (m_manager)
        m_manager->NotifyEntityDestroyed(this);
}

void MorvekPhysicsEntity_Base::GetTransform(VintraMath::Mat44& out) const
{
    out = m_transform;
}

// Takes over the caller's reference to the body: no reference is added here, and SetRigidBody
// later drops exactly one.
MorvekPhysicsEntity_Havok::MorvekPhysicsEntity_Havok(MorvekPhysicsManager_Havok* manager, hkpRigidBody* body)
    : MorvekPhysicsEntity_Base(manager)
{
    SetRigidBody(body);
}

namespace {

// Moves a body's count in its owner's counters from one type word to another.
void CountTypeChange(int* counters, uint32_t from, uint32_t to)
{
    using namespace MorvekCollisionFlags;
    // An entity whose owner keeps no counters has null here, and its type changes go uncounted.
    if (counters == nullptr)
        return;
    // The order of this array fixes the counter layout: index 0 counts dynamic bodies, 1 keyframed
    // and 2 static.
    const uint32_t bits[3] = {kDynamic, kKeyframed, kStatic};
    for (int i = 0; i < 3; ++i) {
        // Only bits that differ move a counter. Going from dynamic to static takes one off
        // counters[0] and adds one to counters[2]; passing 0 as the new word takes the body out of
        // the count, and 0 as the old word puts it in.
        const bool was = (from & bits[i]) != 0, is = (to & bits[i]) != 0;
        if (was && !is)
            --counters[i];
        else if (!was && is)
            ++counters[i];
    }
}

// Holds an entity's world lock for a scope; an entity in no world takes none.
using EntityLock = MorvekPhysicsWorldLock;

// The bits that name a motion type. The setters below clear all three and then set one, so that a
// body counts under a single type while its other flag bits survive.
constexpr uint32_t kMotionBits = MorvekCollisionFlags::kStatic | MorvekCollisionFlags::kDynamic |
                                 MorvekCollisionFlags::kKeyframed;

// Keeps the active flag of the entity a kit body names in step with the
// body's waking and sleeping. One is shared by every body an entity holds.
class EntityActivationTracker final : public hkpEntityActivationListener {
public:
    void entityDeactivatedCallback(hkpEntity* body) override { Mark(body, false); }
    void entityActivatedCallback(hkpEntity* body) override { Mark(body, true); }

private:
    static void Mark(hkpEntity* body, bool active)
    {
        // The downcast relies on this listener being added to rigid bodies only, which
        // SetRigidBody does. A body whose user data is 0 names no entity and is passed over.
        if (MorvekPhysicsEntity_Havok* entity = MorvekPhysicsEntity_Havok::FromRigidBody(static_cast<hkpRigidBody*>(body)))
            entity->SetActive(active);
    }
};

// Never destroyed: a kit body may still name it while the process ends.
hkpEntityActivationListener* ActivationTracker()
{
    static EntityActivationTracker* const tracker = new EntityActivationTracker;
    return tracker;
}

} // namespace

// The counters are adjusted before the new word is stored, because the change is worked out from
// the old one still in m_typeFlags.
void MorvekPhysicsEntity_Havok::SetTypeFlags(uint32_t flags)
{
    CountTypeChange(GetCollisionTypeCountData(), m_typeFlags, flags);
    m_typeFlags = flags;
}

// Carries the entity's count from one owner's counters to another's. The old owner's count has to
// be taken off before the base setter replaces the pointer, as afterwards those counters can no
// longer be reached.
void MorvekPhysicsEntity_Havok::SetCollisionTypeCountData(int* counters)
{
    if (counters == GetCollisionTypeCountData())
        return;  // already counted there
    CountTypeChange(GetCollisionTypeCountData(), m_typeFlags, 0);
    MorvekPhysicsEntity_Base::SetCollisionTypeCountData(counters);
    CountTypeChange(counters, 0, m_typeFlags);
}

// Returns false only when there is no body. The lock covers just the kit call; the flags, and
// through them the owner's counters, are brought into line afterwards.
bool MorvekPhysicsEntity_Havok::MakeFixed()
{
    if (m_body == nullptr)
        return false;
    {
        EntityLock hold(m_world);
        m_body->setMotionType(hkpMotion::MOTION_FIXED);
    }
    SetTypeFlags((m_typeFlags & ~kMotionBits) | MorvekCollisionFlags::kStatic);
    // A fixed body is not simulated, so the flag is cleared here without waiting for a sleep
    // callback from the kit.
    m_active = false;
    m_changed = true;
    return true;
}

bool MorvekPhysicsEntity_Havok::MakeKeyframed()
{
    if (m_body == nullptr)
        return false;
    // Read before SetTypeFlags below, since IsFixed looks at the type flags and would answer false
    // once they are rewritten.
    const bool wasFixed = IsFixed();
    {
        EntityLock hold(m_world);
        m_body->setMotionType(hkpMotion::MOTION_KEYFRAMED);
        // A body coming from fixed is given the spatial deactivator so it can fall asleep again;
        // one that was already moving keeps the deactivator it has.
        if (wasFixed)
            m_body->setDeactivator(DEACTIVATOR_SPATIAL);
    }
    SetTypeFlags((m_typeFlags & ~kMotionBits) | MorvekCollisionFlags::kKeyframed);
    m_active = true;
    return true;
}

// Works only for a body whose recorded creation type was a moving one. A body created dynamic,
// then made fixed, can come back; one created keyframed and then made fixed cannot, even though it
// is not keyframed at the time of the call. SetRigidBody records that creation type.
bool MorvekPhysicsEntity_Havok::MakeDynamic()
{
    if (m_body == nullptr || m_creationMotionType == hkpMotion::MOTION_FIXED ||
        m_creationMotionType == hkpMotion::MOTION_KEYFRAMED)
        return false;
    {
        EntityLock hold(m_world);
        m_body->setMotionType(hkpMotion::MOTION_DYNAMIC);
    }
    SetTypeFlags((m_typeFlags & ~kMotionBits) | MorvekCollisionFlags::kDynamic);
    m_active = true;
    return true;
}

// Gives one entry per kit constraint on the body, in the kit's order. An entry is null when the
// other end has no body or that body names no entity, and two joints to the same neighbour list it
// twice, so callers must allow for both. Outside a world the list is empty.
std::vector<MorvekPhysicsEntity_Havok*> MorvekPhysicsEntity_Havok::GetConstrainedEntities() const
{
    std::vector<MorvekPhysicsEntity_Havok*> out;
    if (m_body == nullptr || m_body->getWorld() == nullptr)
        return out;
    EntityLock hold(m_world);
    const int count = m_body->getNumConstraints();
    for (int k = 0; k < count; ++k) {
        const hkpConstraintInstance* c = m_body->getConstraint(k);
        // If end A is not this body then A is the neighbour; otherwise this body is A and the
        // neighbour is B.
        const hkpEntity* other = c->getEntityA() != m_body ? c->getEntityA() : c->getEntityB();
        out.push_back(other ? FromRigidBody(static_cast<const hkpRigidBody*>(other)) : nullptr);
    }
    return out;
}

// The index counts only constraints that have an engine object in the registry, not raw kit
// constraints. Each kit instance on the body is matched by pointer against the registered ones.
// Returns null for a negative index or one past the last match.
MorvekPhysicsConstraint_Base* MorvekPhysicsEntity_Havok::GetConstraint(int index) const
{
    if (m_body == nullptr || m_body->getWorld() == nullptr || index < 0)
        return nullptr;
    EntityLock hold(m_world);
    const std::vector<MorvekPhysicsConstraint_Base*>& registered = MorvekPhysicsRegistry::Get().constraints;
    const int count = m_body->getNumConstraints();
    for (int k = 0; k < count; ++k) {
        const hkpConstraintInstance* instance = m_body->getConstraint(k);
        const auto made = std::find_if(registered.begin(), registered.end(), [&](MorvekPhysicsConstraint_Base* base) {
            const auto* constraint = dynamic_cast<const MorvekPhysicsConstraint_Havok*>(base);
            return constraint && constraint->GetKitInstance() == instance;
        });
        // The short circuit matters: index is counted down only after a match. With kit
        // constraints X, P and Q of which only P and Q are registered, index 1 skips X, drops to 0
        // at P and returns Q.
        if (made != registered.end() && index-- == 0)
            return *made;
    }
    return nullptr;
}

bool MorvekPhysicsEntity_Havok::HasConstraints() const
{
    // Joints are the engine's own constraints in a kit world; contacts never are.
    if (m_body == nullptr || m_body->getWorld() == nullptr)
        return false;
    for (MorvekPhysicsConstraint_Base* base : MorvekPhysicsRegistry::Get().constraints) {
        const auto* constraint = dynamic_cast<const MorvekPhysicsConstraint_Havok*>(base);
        const hkpConstraintInstance* instance = constraint ? constraint->GetKitInstance() : nullptr;
        // An instance that is in no world or in another world cannot be holding this body now.
        if (instance == nullptr || instance->getOwner() != m_body->getWorld())
            continue;
        // A chain links a whole row of bodies, so comparing only its two end entities would miss
        // those in the middle.
        if (const auto* chain = dynamic_cast<const hkpConstraintChainInstance*>(instance)) {
            for (const hkpEntity* body : chain->getChainedEntities())
                if (body == m_body)
                    return true;
        } else if (instance->getEntityA() == m_body || instance->getEntityB() == m_body) {
            return true;
        }
    }
    return false;
}

// Runs the change exactly once, on either path. An entity in a world is taken out and put back
// around it, so that its contacts are formed again with the new values. An entity with joints is
// changed in place instead, because taking a body out of a Havok world also takes its constraints
// out.
template <class Change>
void MorvekPhysicsEntity_Havok::ChangeMaterial(Change change)
{
    // Kept in a local so that putting the entity back does not depend on what m_world holds after
    // the removal.
    MorvekPhysicsWorld_Havok* world = m_world;
    if (world == nullptr || HasConstraints()) {
        change();
        return;
    }
    // Put back as it was: a moving body stays awake rather than stopping in
    // the air because its material changed.
    const bool awake = m_body && m_body->isActive();
    world->RemoveEntity(this);
    change();
    // The awake flag can be true only when there is a body, so m_body needs no further test here.
    // If the world refuses the entity, nothing is woken.
    if (world->AddEntity(this) && awake && m_body->isDynamic()) {
        EntityLock hold(world);
        m_body->activate();
    }
}

// Changes the mass and keeps the shape of the inertia. The test is written as a negated comparison
// so that NaN is refused along with zero and negative masses. Fixed bodies are refused too.
bool MorvekPhysicsEntity_Havok::SetMass(float mass)
{
    if (m_body == nullptr || !(mass > 0.0f) || m_body->isFixed())
        return false;
    ChangeMaterial([&] {
        const float oldMass = m_body->getMass();
        hkMatrix3 inverse;
        m_body->getInertiaInvLocal(inverse);
        m_body->setMass(mass);
        // Inertia grows in step with mass, so its inverse shrinks by the same ratio. Going from
        // mass 2 to mass 4 gives a scale of 0.5, and every entry of the inverse is halved.
        const float scale = oldMass / mass;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                inverse(r, c) *= scale;
        m_body->setInertiaInvLocal(inverse);
    });
    m_changed = true;
    return true;
}

float MorvekPhysicsEntity_Havok::GetFriction() const { return m_body ? m_body->getFriction() : 0.0f; }
float MorvekPhysicsEntity_Havok::GetRestitution() const { return m_body ? m_body->getRestitution() : 0.0f; }

bool MorvekPhysicsEntity_Havok::SetFriction(float friction)
{
    if (m_body == nullptr)
        return false;
    ChangeMaterial([&] { m_body->setFriction(friction); });
    return true;
}

bool MorvekPhysicsEntity_Havok::SetRestitution(float restitution)
{
    if (m_body == nullptr)
        return false;
    ChangeMaterial([&] { m_body->setRestitution(restitution); });
    return true;
}

float MorvekPhysicsEntity_Havok::GetMaxLinearVelocity() const { return m_body ? m_body->getMaxLinearVelocity() : 0.0f; }
float MorvekPhysicsEntity_Havok::GetMaxAngularVelocity() const { return m_body ? m_body->getMaxAngularVelocity() : 0.0f; }

bool MorvekPhysicsEntity_Havok::SetMaxLinearVelocity(float speed)
{
    if (m_body == nullptr)
        return false;
    m_body->setMaxLinearVelocity(speed);
    m_changed = true;
    return true;
}

bool MorvekPhysicsEntity_Havok::SetMaxAngularVelocity(float speed)
{
    if (m_body == nullptr)
        return false;
    m_body->setMaxAngularVelocity(speed);
    m_changed = true;
    return true;
}

// Sets spin and speed for a batch, with the arrays running parallel to the entity list. Null
// entries, entities without a body and fixed bodies are skipped and do not stop the rest.
void MorvekPhysicsEntity_Havok::SetVelocities(MorvekPhysicsEntity_Havok* const* entities, const float (*angular)[3],
                                              const float (*linear)[3], int count)
{
    if (entities == nullptr || angular == nullptr || linear == nullptr || count <= 0)
        return;
    // When every entity is present and shares the first one's world, that world is locked once for
    // the whole batch. One null entry or one entity elsewhere is enough to fall back to locking
    // entity by entity.
    MorvekPhysicsWorld_Havok* shared = entities[0] ? entities[0]->m_world : nullptr;
    bool oneWorld = true;
    for (int i = 0; i < count; ++i)
        oneWorld = oneWorld && entities[i] && entities[i]->m_world == shared;
    EntityLock batch(oneWorld ? shared : nullptr);
    for (int i = 0; i < count; ++i) {
        MorvekPhysicsEntity_Havok* entity = entities[i];
        if (entity == nullptr || entity->m_body == nullptr || entity->m_body->isFixed())
            continue;
        // Takes no lock when the batch lock is already held, and otherwise locks this entity's own
        // world for this pass of the loop.
        EntityLock each(oneWorld ? nullptr : entity->m_world);
        float spin[3] = {angular[i][0], angular[i][1], angular[i][2]}, move[3] = {linear[i][0], linear[i][1], linear[i][2]};
        const hkVector4& spinNow = entity->m_body->getAngularVelocity();
        const hkVector4& moveNow = entity->m_body->getLinearVelocity();
        // The kit returns references into the body, so the present velocities are copied out
        // before the body is written. The guard receives them next to the requested ones, as the
        // values to keep.
        const float spinKept[3] = {spinNow(0), spinNow(1), spinNow(2)}, moveKept[3] = {moveNow(0), moveNow(1), moveNow(2)};
        entity->m_finiteGuard.Keep(spin, spinKept, 3, "physics body", entity->owner);
        entity->m_finiteGuard.Keep(move, moveKept, 3, "physics body", entity->owner);
        entity->m_body->setAngularVelocity(hkVector4(spin[0], spin[1], spin[2]));
        entity->m_body->setLinearVelocity(hkVector4(move[0], move[1], move[2]));
        entity->m_changed = true;
        // Woken so that the new velocity takes effect if the body was asleep. Outside a world
        // there is nothing to wake.
        if (entity->m_world)
            entity->m_body->activate();
    }
}

// Reads position, rotation and local centre of mass for a batch under the same locking scheme as
// SetVelocities. Slots for entities that are null or have no body are left untouched, so the
// caller must fill the arrays beforehand if it reads every slot.
void MorvekPhysicsEntity_Havok::GetKeyframeStates(MorvekPhysicsEntity_Havok* const* entities, VintraMath::TQPair* pairs,
                                                  VintraMath::Vec4* centres, int count)
{
    if (entities == nullptr || pairs == nullptr || centres == nullptr || count <= 0)
        return;
    MorvekPhysicsWorld_Havok* shared = entities[0] ? entities[0]->m_world : nullptr;
    bool oneWorld = true;
    for (int i = 0; i < count; ++i)
        oneWorld = oneWorld && entities[i] && entities[i]->m_world == shared;
    EntityLock batch(oneWorld ? shared : nullptr);
    for (int i = 0; i < count; ++i) {
        const MorvekPhysicsEntity_Havok* entity = entities[i];
        if (entity == nullptr || entity->m_body == nullptr)
            continue;
        EntityLock each(oneWorld ? nullptr : entity->m_world);
        const hkVector4& at = entity->m_body->getPosition();
        const hkQuaternion& q = entity->m_body->getRotation();
        pairs[i] = VintraMath::TQPair(VintraMath::Vec4(at(0), at(1), at(2), 0.0f),
                                      VintraMath::Quat(q.getImag()(0), q.getImag()(1), q.getImag()(2), q.getReal()));
        // This centre is in the body's own space, unlike the position in the pair, so it has to be
        // put through the pair's transform to give a world point.
        const hkVector4& centre = entity->m_body->getCenterOfMassLocal();
        centres[i] = VintraMath::Vec4(centre(0), centre(1), centre(2), 0.0f);
    }
}

// The order matters. The count is taken off and the counter pointer dropped first, so that nothing
// later counts this entity again. Listeners go while the body can still be told, then the entity
// leaves its world, and only then is the body released.
MorvekPhysicsEntity_Havok::~MorvekPhysicsEntity_Havok()
{
    CountTypeChange(GetCollisionTypeCountData(), m_typeFlags, 0);
    ResetCollisionTypeCountData();
    // Ends because each call erases the entry it is given from this same list.
    while (!m_listenerEntries.empty())
        RemoveEntityListenerEntry(m_listenerEntries.back());
    if (m_world)
        m_world->RemoveEntity(this);
    SetRigidBody(nullptr);
    SetLoadedData(nullptr);  // after the body: its names may point into the data
}

// The new reference is taken before the old one is dropped, so passing the object already held
// cannot destroy it halfway through. Null just releases what is held.
void MorvekPhysicsEntity_Havok::SetLoadedData(hkReferencedObject* data)
{
    if (data)
        data->addReference();
    if (m_loadedData)
        m_loadedData->removeReference();
    m_loadedData = data;
}

// An entry can be attached to one place at a time: one that already names an entity or a world is
// refused. The entity keeps a plain pointer and does not delete the entry, so the entry must
// outlive its attachment.
bool MorvekPhysicsEntity_Havok::AddEntityListenerEntry(MorvekCollisionListener* entry)
{
    if (entry == nullptr || m_body == nullptr || entry->GetEntity() != nullptr || entry->GetWorld() != nullptr)
        return false;
    {
        EntityLock hold(m_world);
        m_body->addCollisionListener(entry);
    }
    entry->SetEntity(this);
    m_listenerEntries.push_back(entry);
    return true;
}

// Detaches an entry only if it names this entity. The body may be missing, in which case just the
// bookkeeping is undone.
bool MorvekPhysicsEntity_Havok::RemoveEntityListenerEntry(MorvekCollisionListener* entry)
{
    if (entry == nullptr || entry->GetEntity() != this)
        return false;
    if (m_body) {
        EntityLock hold(m_world);
        m_body->removeCollisionListener(entry);
    }
    entry->SetEntity(nullptr);
    // Relies on AddEntityListenerEntry setting the entry's entity and listing the entry together:
    // an entry that names this entity must be in the list for the search to succeed.
    m_listenerEntries.erase(std::find(m_listenerEntries.begin(), m_listenerEntries.end(), entry));
    return true;
}

// Swaps the held body, taking over the caller's reference to the new one and dropping the
// reference to the old. Passing the body already held needs a second reference to hand over,
// because the first is dropped before the new pointer is stored. Passing null leaves the type
// flags as they were.
void MorvekPhysicsEntity_Havok::SetRigidBody(hkpRigidBody* body)
{
    if (m_body) {
        // Other holders may keep the old body alive, so the listener and the back pointer are
        // removed before the reference is dropped. Otherwise that body could still lead to this
        // entity after it is gone.
        m_body->removeEntityActivationListener(ActivationTracker());
        m_body->setUserData(0);
        m_body->removeReference();
    }
    m_body = body;
    if (m_body) {
        m_body->setUserData(reinterpret_cast<hkUlong>(this));
        m_body->addEntityActivationListener(ActivationTracker());
        using namespace MorvekCollisionFlags;
        // The kit has several moving motion types, differing in how they store inertia; whatever
        // is neither fixed nor keyframed counts as dynamic.
        const uint32_t motion = m_body->getMotionType() == hkpMotion::MOTION_FIXED       ? kStatic
                                : m_body->getMotionType() == hkpMotion::MOTION_KEYFRAMED ? kKeyframed
                                                                                          : kDynamic;
        // Zero means not yet recorded. Only the first body sets this, so later motion changes do
        // not alter what MakeDynamic checks, and CloneScaled can fill it in beforehand.
        if (m_creationMotionType == 0)
            m_creationMotionType = m_body->getMotionType();
        SetTypeFlags((m_typeFlags & ~(kStatic | kDynamic | kKeyframed)) | motion);
    }
}

// Valid for bodies attached through SetRigidBody, which stores the entity in the user data. A body
// whose user data is 0 gives null.
MorvekPhysicsEntity_Havok* MorvekPhysicsEntity_Havok::FromRigidBody(const hkpRigidBody* body)
{
    return body ? reinterpret_cast<MorvekPhysicsEntity_Havok*>(body->getUserData()) : nullptr;
}

// Gives null for a null entity or one of another class, since dynamic_cast yields null for both.
hkpRigidBody* MorvekPhysicsEntity_Havok::BodyOf(MorvekPhysicsEntity_Base* entity)
{
    auto* havok = dynamic_cast<MorvekPhysicsEntity_Havok*>(entity);
    return havok ? havok->GetRigidBody() : nullptr;
}

bool MorvekPhysicsEntity_Havok::IsDynamic() const { return (m_typeFlags & MorvekCollisionFlags::kDynamic) != 0; }
bool MorvekPhysicsEntity_Havok::IsFixed() const { return (m_typeFlags & MorvekCollisionFlags::kStatic) != 0; }
bool MorvekPhysicsEntity_Havok::IsKeyframed() const { return (m_typeFlags & MorvekCollisionFlags::kKeyframed) != 0; }

// With a body the placement is read live from the kit, because the simulation moves the body
// without updating the stored copy. The stored matrix answers only when there is no body.
void MorvekPhysicsEntity_Havok::GetTransform(VintraMath::Mat44& out) const
{
    if (m_body == nullptr) {
        MorvekPhysicsEntity_Base::GetTransform(out);
        return;
    }
    MorvekPhysicsWorldLock hold(m_world);
    out = MorvekPhysics::HavokTransformToMat44(m_body->getTransform());
}

namespace {
VintraMath::Vec4 Vec3Of(const hkVector4& v) { return VintraMath::Vec4(v(0), v(1), v(2), 0.0f); }
} // namespace

VintraMath::Vec4 MorvekPhysicsEntity_Havok::GetLinearVelocity() const
{
    if (m_body == nullptr)
        return VintraMath::Vec4(0, 0, 0, 0);
    MorvekPhysicsWorldLock hold(m_world);
    return Vec3Of(m_body->getLinearVelocity());
}

VintraMath::Vec4 MorvekPhysicsEntity_Havok::GetAngularVelocity() const
{
    if (m_body == nullptr)
        return VintraMath::Vec4(0, 0, 0, 0);
    MorvekPhysicsWorldLock hold(m_world);
    return Vec3Of(m_body->getAngularVelocity());
}

VintraMath::Vec4 MorvekPhysicsEntity_Havok::GetCenterOfMassWorld() const
{
    // Without a body there is no mass distribution, so the stored position, held in row 3 of the
    // matrix, stands in for the centre.
    if (m_body == nullptr) {
        VintraMath::Mat44 m;
        MorvekPhysicsEntity_Base::GetTransform(m);
        return VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
    }
    MorvekPhysicsWorldLock hold(m_world);
    hkVector4 centre;
    m_body->getCenterOfMassInWorld(centre);
    VintraMath::Vec4 out = Vec3Of(centre);
    // Vec3Of leaves w at 0, as for directions; this is a point, so w becomes 1 and a matrix's
    // translation applies to it.
    out.w = 1.0f;
    return out;
}

// The refresh happens only when the flags really change; repeating the present value costs
// nothing, even with refresh set. Passing false lets a caller make several changes and call
// RefreshCollisionFilter once. The result is true either way.
bool MorvekPhysicsEntity_Havok::SetCollisionFlags(uint32_t flags, bool refresh)
{
    if (flags != m_collisionFlags) {
        m_collisionFlags = flags;
        if (refresh)
            RefreshCollisionFilter();
    }
    return true;
}

// Makes the kit run its collision filter again for pairs this body is already in, since it does
// not notice changed flags by itself. The short form only switches off entity pairs that are now
// filtered out; the full check also finds pairs that are newly allowed. Outside a world there are
// no pairs, so nothing happens.
void MorvekPhysicsEntity_Havok::RefreshCollisionFilter(bool entityPairsOnly)
{
    if (m_world && m_body && m_world->GetHavokWorld()) {
        EntityLock hold(m_world);
        m_world->GetHavokWorld()->updateCollisionFilterOnEntity(
            m_body, entityPairsOnly ? HK_UPDATE_FILTER_ON_ENTITY_DISABLE_ENTITY_ENTITY_COLLISIONS_ONLY : HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK,
            HK_UPDATE_COLLECTION_FILTER_PROCESS_SHAPE_COLLECTIONS);
    }
}

void MorvekPhysicsEntity_Havok::ClearCollisionFilterInfo()
{
    if (m_body)
        m_body->setCollisionFilterInfo(0);
}

// Writes to the root shape only, not to shapes nested under it. Kit shapes can be shared, so every
// body using this root sees the value.
bool MorvekPhysicsEntity_Havok::SetShapeUserData(uint32_t value)
{
    const hkpShape* root = m_body ? m_body->getShape() : nullptr;
    if (root == nullptr)
        return false;
    // The body holds its shape as the kit hands it out; the user data is the
    // one field of it that is the body's owner's to write.
    const_cast<hkpShape*>(root)->setUserData(hkUlong(value));
    return true;
}

const char* MorvekPhysicsEntity_Havok::GetName() const
{
    return m_body ? m_body->getName() : nullptr;
}

// Follows the same steps as the entity constructor: global manager as fallback, registry entry
// first, then the notice. GetConstraint and HasConstraints search this registry list, so a
// constraint left out of it would be invisible to them.
MorvekPhysicsConstraint_Base::MorvekPhysicsConstraint_Base(MorvekPhysicsManager_Havok* manager)
    : m_manager(manager ? manager : MorvekPhysicsManager_Havok::Get())
{
    MorvekPhysicsRegistry::Get().constraints.push_back(this);
    if (m_manager)
        m_manager->NotifyConstraintCreated(this);
}

MorvekPhysicsConstraint_Base::~MorvekPhysicsConstraint_Base()
{
    MorvekPhysicsRegistry::Remove(MorvekPhysicsRegistry::Get().constraints, this);
    if (m_manager)
        m_manager->NotifyConstraintDestroyed(this);
}

MorvekPhysicsEntityListener::~MorvekPhysicsEntityListener() = default;
MorvekPhysicsConstraintListener::~MorvekPhysicsConstraintListener() = default;
MorvekPhysicsCollisionListenerListener::~MorvekPhysicsCollisionListenerListener() = default;

namespace {


// Writes the root's kind and placement into the record and answers the shape
// under a translate or transform wrapper.
template <class Desc>
const hkpShape* UnwrapInto(const hkpShape* root, Desc& out)
{
    // The kind is the root's own type, even when a wrapper is peeled off below. A sphere under a
    // translate wrapper reports the translate type here while the sphere itself is returned. Both
    // fields are written before any early return, so callers get them even when they then report
    // failure.
    out.kind = root ? int32_t(root->getType()) : 0;
    out.local = VintraMath::Mat44();
    if (!root)
        return nullptr;
    // Lists are handled first so that the wrapper tests below see the only child. A list holding
    // one translated sphere is opened twice, from list to translate and from there to sphere.
    if (root->getType() == HK_SHAPE_LIST || root->getType() == HK_SHAPE_CONVEX_LIST) {
        // A list of one shape stands for that shape; a longer one for none.
        const auto* list = static_cast<const hkpListShape*>(root);
        if (list->getNumChildShapes() != 1)
            return nullptr;
        root = list->getChildShape(0);
        if (!root)
            return nullptr;
    }
    // One wrapper is removed and no more. A transform inside a translate comes back as a transform
    // shape, which the callers' type checks then turn down.
    if (root->getType() == HK_SHAPE_CONVEX_TRANSLATE) {
        const auto* translate = static_cast<const hkpConvexTranslateShape*>(root);
        const hkVector4& t = translate->getTranslation();
        out.local.m[3][0] = t(0), out.local.m[3][1] = t(1), out.local.m[3][2] = t(2);
        return translate->getChildShape();
    }
    if (root->getType() == HK_SHAPE_CONVEX_TRANSFORM) {
        const auto* transform = static_cast<const hkpConvexTransformShape*>(root);
        out.local = MorvekPhysics::HavokTransformToMat44(transform->getTransform());
        return transform->getChildShape();
    }
    if (root->getType() == HK_SHAPE_TRANSFORM) {
        const auto* transform = static_cast<const hkpTransformShape*>(root);
        out.local = MorvekPhysics::HavokTransformToMat44(transform->getTransform());
        return transform->getChildShape();
    }
    if (root->getType() == HK_SHAPE_MOPP_EMBEDDED)
        return nullptr;
    if (root->getType() == HK_SHAPE_MOPP) {
        // A tree over a list stands for the list's only child.
        const hkpShapeCollection* collection = static_cast<const hkpMoppBvTreeShape*>(root)->getShapeCollection();
        if (collection->getType() != HK_SHAPE_LIST && collection->getType() != HK_SHAPE_CONVEX_LIST)
            return collection;
        const auto* list = static_cast<const hkpListShape*>(collection);
        // The child is returned as it stands. If it is itself a translate or transform wrapper it
        // is not opened, and the record's placement keeps its starting value.
        return list->getNumChildShapes() == 1 ? list->getChildShape(0) : nullptr;
    }
    return root;
}

MorvekPhysics::Vec3 EngineVector(const hkVector4& v) { return {v(0), v(1), v(2)}; }

} // namespace

// The lock covers only the reading of the pointer. No reference is added, so the result is good
// only as long as the body keeps this shape.
const hkpShape* MorvekPhysicsEntity_Havok::LockedRootShape() const
{
    if (!m_body)
        return nullptr;
    if (m_world)
        m_world->Lock();
    const hkpShape* root = m_body->getShape();
    if (m_world)
        m_world->Unlock();
    return root;
}

// Like the other single-shape queries, it fills in the kind and placement even when it returns
// false; the radius is meaningful only on true.
bool MorvekPhysicsEntity_Havok::GetSphereInfo(MorvekPhysics::SphereShapeDesc& out) const
{
    const hkpShape* shape = UnwrapInto(LockedRootShape(), out);
    if (!shape || shape->getType() != HK_SHAPE_SPHERE)
        return false;
    out.radius = static_cast<const hkpSphereShape*>(shape)->getRadius();
    return true;
}

// Shape and transform are read under one lock, so the box belongs to a single pose. The 0 passed
// to the kit adds no margin around the shape.
bool MorvekPhysicsEntity_Havok::GetWorldAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const
{
    if (!m_body)
        return false;
    if (m_world)
        m_world->Lock();
    const hkpShape* shape = m_body->getShape();
    hkAabb box;
    if (shape)
        shape->getAabb(m_body->getTransform(), 0.0f, box);
    if (m_world)
        m_world->Unlock();
    // Tested only after the unlock, so that a body without a shape does not leave the world
    // locked.
    if (!shape)
        return false;
    minimum = VintraMath::Vec4(box.m_min(0), box.m_min(1), box.m_min(2), 1.0f);
    maximum = VintraMath::Vec4(box.m_max(0), box.m_max(1), box.m_max(2), 1.0f);
    return true;
}

// The midpoint of the box on each axis: a minimum of -1 and a maximum of 3 give 1. It need not
// match the centre of mass or the body's position.
bool MorvekPhysicsEntity_Havok::GetWorldAabbCenter(VintraMath::Vec4& centre) const
{
    VintraMath::Vec4 minimum, maximum;
    if (!GetWorldAabb(minimum, maximum))
        return false;
    centre = VintraMath::Vec4(0.5f * (minimum.x + maximum.x), 0.5f * (minimum.y + maximum.y),
                              0.5f * (minimum.z + maximum.z), 1.0f);
    return true;
}

bool MorvekPhysicsEntity_Havok::GetLocalAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const
{
    const hkpShape* shape = LockedRootShape();
    if (!shape)
        return false;
    hkAabb box;
    shape->getAabb(MorvekPhysics::Mat44ToHavokTransform(VintraMath::Mat44()), 0.0f, box);
    minimum = VintraMath::Vec4(box.m_min(0), box.m_min(1), box.m_min(2), 1.0f);
    maximum = VintraMath::Vec4(box.m_max(0), box.m_max(1), box.m_max(2), 1.0f);
    return true;
}

bool MorvekPhysicsEntity_Havok::GetBoxInfo(MorvekPhysics::BoxShapeDesc& out) const
{
    const hkpShape* shape = UnwrapInto(LockedRootShape(), out);
    if (!shape || shape->getType() != HK_SHAPE_BOX)
        return false;
    out.halfExtents = EngineVector(static_cast<const hkpBoxShape*>(shape)->getHalfExtents());
    return true;
}

// The end points are in the cylinder's own space; the placement in the record moves them into the
// body's space when a wrapper was removed.
bool MorvekPhysicsEntity_Havok::GetCylinderInfo(MorvekPhysics::CylinderShapeDesc& out) const
{
    const hkpShape* shape = UnwrapInto(m_body ? m_body->getShape() : nullptr, out);
    if (!shape || shape->getType() != HK_SHAPE_CYLINDER)
        return false;
    const auto* cylinder = static_cast<const hkpCylinderShape*>(shape);
    out.radius = cylinder->getCylinderRadius();
    out.end1 = EngineVector(cylinder->getVertex(0));
    out.end2 = EngineVector(cylinder->getVertex(1));
    return true;
}

// Alters the kit shape in place, so any other body sharing it changes size too. The body's mass
// and inertia are left as they are.
bool MorvekPhysicsEntity_Havok::SetSphereRadius(float radius)
{
    MorvekPhysics::SphereShapeDesc unused;
    const hkpShape* shape = UnwrapInto(LockedRootShape(), unused);
    if (!shape || shape->getType() != HK_SHAPE_SPHERE)
        return false;
    // The body holds its shape as the kit hands it out; the kit changes it in place.
    const_cast<hkpSphereShape*>(static_cast<const hkpSphereShape*>(shape))->setRadius(radius);
    return true;
}

bool MorvekPhysicsEntity_Havok::SetBoxHalfExtents(const VintraMath::Vec4& halfExtents)
{
    MorvekPhysics::BoxShapeDesc unused;
    const hkpShape* shape = UnwrapInto(LockedRootShape(), unused);
    if (!shape || shape->getType() != HK_SHAPE_BOX)
        return false;
    const_cast<hkpBoxShape*>(static_cast<const hkpBoxShape*>(shape))
        ->setHalfExtents(hkVector4(halfExtents.x, halfExtents.y, halfExtents.z));
    return true;
}

bool MorvekPhysicsEntity_Havok::GetCapsuleInfo(MorvekPhysics::CapsuleShapeDesc& out) const
{
    const hkpShape* shape = UnwrapInto(LockedRootShape(), out);
    if (!shape || shape->getType() != HK_SHAPE_CAPSULE)
        return false;
    const auto* capsule = static_cast<const hkpCapsuleShape*>(shape);
    out.radius = capsule->getRadius();
    out.end1 = EngineVector(capsule->getVertex(0));
    out.end2 = EngineVector(capsule->getVertex(1));
    return true;
}

// The end points are taken in the capsule's own space, as GetCapsuleInfo reports them, so values
// read there can be changed and written back without applying the record's placement.
bool MorvekPhysicsEntity_Havok::SetCapsuleShape(const VintraMath::Vec4& end1, const VintraMath::Vec4& end2, float radius)
{
    MorvekPhysics::CapsuleShapeDesc unused;
    const hkpShape* shape = UnwrapInto(LockedRootShape(), unused);
    if (!shape || shape->getType() != HK_SHAPE_CAPSULE)
        return false;
    auto* capsule = const_cast<hkpCapsuleShape*>(static_cast<const hkpCapsuleShape*>(shape));
    capsule->setVertex(0, hkVector4(end1.x, end1.y, end1.z));
    capsule->setVertex(1, hkVector4(end2.x, end2.y, end2.z));
    capsule->setRadius(radius);
    return true;
}

namespace {

using MorvekPhysics::Shapes::kDegenerateTolerance;

// Packs three floats per vertex and drops the fourth component: vertex 2 lands in elements 6 to 8.
// The caller takes over the array and must free it with delete[]. An empty input still gives a
// non-null pointer, so test the count and not the pointer.
float* NewVertexArray(const hkArray<hkVector4>& vertices)
{
    auto* out = new float[size_t(vertices.getSize()) * 3];
    for (int i = 0; i < vertices.getSize(); ++i)
        for (int k = 0; k < 3; ++k)
            out[3 * i + k] = vertices[i](k);
    return out;
}

// The vertices and triangles of a mesh shape into new arrays; false for a
// shape that is not a mesh.
bool ReadMesh(const hkpShape* shape, MorvekPhysics::MeshShapeDesc& out)
{
    if (shape == nullptr)
        return false;
    if (shape->getType() == HK_SHAPE_TRIANGLE_COLLECTION) {
        const auto* mesh = dynamic_cast<const hkpSimpleMeshShape*>(shape);
        if (mesh == nullptr)
            return true;  // a mesh of another class: nothing to copy
        out.vertexCount = mesh->m_vertices.getSize();
        out.vertices = NewVertexArray(mesh->m_vertices);
        out.triangleCount = mesh->m_triangles.getSize();
        // Allocated with new[], like the vertices, and handed over to the record together with
        // them.
        auto* triangles = new int32_t[size_t(out.triangleCount) * 3];
        for (int t = 0; t < out.triangleCount; ++t) {
            triangles[3 * t] = mesh->m_triangles[t].m_a;
            triangles[3 * t + 1] = mesh->m_triangles[t].m_b;
            triangles[3 * t + 2] = mesh->m_triangles[t].m_c;
        }
        out.triangles = triangles;
        return true;
    }
    if (shape->getType() != HK_SHAPE_EXTENDED_MESH)
        return false;
    // Every part's vertices one after the other; the indices as each part keeps them.
    const auto* mesh = static_cast<const hkpExtendedMeshShape*>(shape);
    hkArray<hkVector4> vertices;
    std::vector<int32_t> triangles;
    for (int p = 0; p < mesh->getNumTrianglesSubparts(); ++p) {
        const hkpExtendedMeshShape::TrianglesSubpart& part = mesh->getTrianglesSubpartAt(p);
        // A part with no vertex base adds no vertices, and one with no index base adds no
        // triangles; the other parts are still read.
        if (part.m_vertexBase)
            for (int i = 0; i < part.m_numVertices; ++i)
                mesh->getPartVertex(p, i, vertices.expandOne());
        if (part.m_indexBase)
            for (int t = 0; t < part.m_numTriangleShapes; ++t)
                for (int k = 0; k < 3; ++k)
                    triangles.push_back(mesh->getTriangleIndex(p, t, k));
    }
    out.vertexCount = vertices.getSize();
    out.vertices = NewVertexArray(vertices);
    // Indices were pushed in threes, so the division leaves no remainder. Nine indices are three
    // triangles.
    out.triangleCount = int32_t(triangles.size() / 3);
    auto* copy = new int32_t[triangles.size()];
    std::copy(triangles.begin(), triangles.end(), copy);
    out.triangles = copy;
    return true;
}

// The points a hull was built from, and its surface as a triangle mesh.
void ReadHull(const hkpConvexVerticesShape* hull, MorvekPhysics::ConvexMeshShapeDesc* out,
              MorvekPhysics::MeshShapeDesc* surface)
{
    hkArray<hkVector4> points;
    // The kit keeps hull vertices in its own packed layout, so they are asked for as plain points
    // instead of being read from the shape directly.
    hull->getOriginalVertices(points);
    if (out) {
        out->vertexCount = points.getSize();
        out->vertices = NewVertexArray(points);
    }
    if (surface) {
        // The hull builder reads through this temporary array, so it may be freed only after
        // createConvexGeometry has returned.
        const float* flat = NewVertexArray(points);
        hkStridedVertices strided;
        strided.m_vertices = flat;
        strided.m_numVertices = points.getSize();
        hkGeometry geometry;
        hkArray<hkVector4> planes;
        hkGeometryUtility::createConvexGeometry(strided, geometry, planes);
        delete[] flat;
        // The vertices come from the built geometry and not from the input points, because the
        // triangle indices refer to the geometry's own list, whose order and length may differ.
        surface->vertexCount = geometry.m_vertices.getSize();
        surface->vertices = NewVertexArray(geometry.m_vertices);
        surface->triangleCount = geometry.m_triangles.getSize();
        auto* triangles = new int32_t[size_t(surface->triangleCount) * 3];
        for (int t = 0; t < surface->triangleCount; ++t) {
            triangles[3 * t] = geometry.m_triangles[t].m_a;
            triangles[3 * t + 1] = geometry.m_triangles[t].m_b;
            triangles[3 * t + 2] = geometry.m_triangles[t].m_c;
        }
        surface->triangles = triangles;
    }
}

} // namespace

bool MorvekPhysicsEntity_Havok::GetPlaneInfo(MorvekPhysics::PlaneShapeDesc& out) const
{
    const hkpShape* shape = UnwrapInto(m_body ? m_body->getShape() : nullptr, out);
    if (!shape || shape->getType() != HK_SHAPE_PLANE)
        return false;
    const hkVector4& plane = static_cast<const hkpPlaneShape*>(shape)->getPlane();
    out.normal = EngineVector(plane);
    // The kit stores a plane as a unit normal n and a distance d with n.x + d = 0, so -d times n
    // lies on it. Normal (0, 1, 0) with d = -5 gives the point (0, 5, 0).
    out.point = {-plane(0) * plane(3), -plane(1) * plane(3), -plane(2) * plane(3)};
    return true;
}

// Either output may be null. The points go to the first and a triangulated surface to the second.
bool MorvekPhysicsEntity_Havok::GetConvexMeshInfo(MorvekPhysics::ConvexMeshShapeDesc* out,
                                                  MorvekPhysics::MeshShapeDesc* surface) const
{
    // Stands in for a missing first record, so that the kind and placement can still be worked out
    // and copied to the surface record.
    MorvekPhysics::ConvexMeshShapeDesc header;
    const hkpShape* shape = UnwrapInto(m_body ? m_body->getShape() : nullptr, out ? *out : header);
    if (surface) {
        surface->kind = out ? out->kind : header.kind;
        surface->local = out ? out->local : header.local;
    }
    if (!shape || shape->getType() != HK_SHAPE_CONVEX_VERTICES)
        return false;
    ReadHull(static_cast<const hkpConvexVerticesShape*>(shape), out, surface);
    return true;
}

bool MorvekPhysicsEntity_Havok::GetMeshInfo(MorvekPhysics::MeshShapeDesc& out) const
{
    return ReadMesh(UnwrapInto(m_body ? m_body->getShape() : nullptr, out), out);
}

namespace {

// The wanted outputs of one shape walk. A null list means the caller does not want that kind, and
// leaves of that kind are passed over.
struct InfoLists {
    std::vector<MorvekPhysics::SphereShapeDesc>* spheres;
    std::vector<MorvekPhysics::BoxShapeDesc>* boxes;
    std::vector<MorvekPhysics::CapsuleShapeDesc>* capsules;
    std::vector<MorvekPhysics::PlaneShapeDesc>* planes;
    std::vector<MorvekPhysics::ConvexMeshShapeDesc>* convexes;
    std::vector<MorvekPhysics::MeshShapeDesc>* meshes;
    std::vector<MorvekPhysics::CylinderShapeDesc>* cylinders;
    std::vector<MorvekPhysics::MeshShapeDesc>* hullMeshes;
};

// Here the kind is the leaf's own type, not the root's as in UnwrapInto. The returned reference
// holds only until the next append to the same list, which may move the records, so fill it in
// straight away.
template <class Desc>
Desc& Append(std::vector<Desc>& list, const hkpShape* shape, const VintraMath::Mat44& placement)
{
    Desc& record = list.emplace_back();
    record.kind = int32_t(shape->getType());
    record.local = placement;
    return record;
}

// Gives the placement of a child inside an already placed parent. Without rotation the offsets add
// up: a child at x = 1 inside a parent at x = 10 ends at x = 11.
VintraMath::Mat44 Times(const VintraMath::Mat44& accumulated, const hkTransform& t)
{
    const VintraMath::Mat44 local = MorvekPhysics::HavokTransformToMat44(t);
    VintraMath::Mat44 out;
    // Row vectors: the child's placement applies first, then the accumulated one.
    VintraMath::Mat44Mul_UA(&out.m[0][0], &local.m[0][0], &accumulated.m[0][0]);
    return out;
}

// Goes down the shape tree depth first, carrying the accumulated placement, and appends a record
// at every leaf whose list was given. Unlike UnwrapInto it follows all children of a list and
// wrappers nested to any depth. Types it does not handle add nothing.
void WalkShape(const hkpShape* shape, const VintraMath::Mat44& placement, const InfoLists& lists)
{
    if (shape == nullptr)
        return;
    switch (shape->getType()) {
    case HK_SHAPE_SPHERE:
        if (lists.spheres)
            Append(*lists.spheres, shape, placement).radius = static_cast<const hkpSphereShape*>(shape)->getRadius();
        return;
    case HK_SHAPE_BOX:
        if (lists.boxes)
            Append(*lists.boxes, shape, placement).halfExtents =
                EngineVector(static_cast<const hkpBoxShape*>(shape)->getHalfExtents());
        return;
    case HK_SHAPE_CAPSULE:
        if (lists.capsules) {
            const auto* capsule = static_cast<const hkpCapsuleShape*>(shape);
            auto& record = Append(*lists.capsules, shape, placement);
            record.radius = capsule->getRadius();
            record.end1 = EngineVector(capsule->getVertex(0));
            record.end2 = EngineVector(capsule->getVertex(1));
        }
        return;
    case HK_SHAPE_CYLINDER:
        if (lists.cylinders) {
            const auto* cylinder = static_cast<const hkpCylinderShape*>(shape);
            auto& record = Append(*lists.cylinders, shape, placement);
            record.radius = cylinder->getCylinderRadius();
            record.end1 = EngineVector(cylinder->getVertex(0));
            record.end2 = EngineVector(cylinder->getVertex(1));
        }
        return;
    case HK_SHAPE_PLANE:
        if (lists.planes) {
            const hkVector4& plane = static_cast<const hkpPlaneShape*>(shape)->getPlane();
            auto& record = Append(*lists.planes, shape, placement);
            record.normal = EngineVector(plane);
            record.point = {-plane(0) * plane(3), -plane(1) * plane(3), -plane(2) * plane(3)};
        }
        return;
    case HK_SHAPE_CONVEX_VERTICES:
    case HK_SHAPE_PACKED_CONVEX_VERTICES: {
        // A packed hull is a different class from the plain one, so the type tag alone does not
        // prove that the cast is valid; an object of another class is skipped.
        const auto* hull = dynamic_cast<const hkpConvexVerticesShape*>(shape);
        if (hull == nullptr || (!lists.convexes && !lists.hullMeshes))
            return;
        // The two records go into vectors of different types, so the second append cannot move the
        // first record, and both pointers stay valid for ReadHull.
        MorvekPhysics::ConvexMeshShapeDesc* convex = nullptr;
        MorvekPhysics::MeshShapeDesc* surface = nullptr;
        if (lists.convexes) {
            convex = &Append(*lists.convexes, shape, placement);
            convex->computePlanes = true;
        }
        if (lists.hullMeshes)
            surface = &Append(*lists.hullMeshes, shape, placement);
        ReadHull(hull, convex, surface);
        return;
    }
    case HK_SHAPE_TRIANGLE_COLLECTION:
        if (lists.meshes)
            ReadMesh(shape, Append(*lists.meshes, shape, placement));
        return;
    case HK_SHAPE_EXTENDED_MESH: {
        if (lists.meshes)
            ReadMesh(shape, Append(*lists.meshes, shape, placement));
        // ReadMesh covers only the triangle parts. An extended mesh can also hold ordinary shapes,
        // which are walked as children with the mesh's own placement.
        const auto* mesh = static_cast<const hkpExtendedMeshShape*>(shape);
        for (int p = 0; p < mesh->getNumShapesSubparts(); ++p)
            for (const hkpShape* child : mesh->getShapesSubpartAt(p).m_childShapes)
                WalkShape(child, placement, lists);
        return;
    }
    case HK_SHAPE_MOPP_EMBEDDED:
        // Only the kind and placement are recorded for this type; no vertices or triangles are
        // read.
        if (lists.meshes)
            Append(*lists.meshes, shape, placement);
        return;
    case HK_SHAPE_LIST:
    case HK_SHAPE_CONVEX_LIST: {
        const auto* list = static_cast<const hkpListShape*>(shape);
        for (int i = 0; i < list->getNumChildShapes(); ++i)
            WalkShape(list->getChildShape(i), placement, lists);
        return;
    }
    // The tree only speeds up searches and has no placement of its own, so the walk goes straight
    // on to the collection under it.
    case HK_SHAPE_MOPP:
        WalkShape(static_cast<const hkpMoppBvTreeShape*>(shape)->getShapeCollection(), placement, lists);
        return;
    case HK_SHAPE_CONVEX_TRANSLATE: {
        const auto* translate = static_cast<const hkpConvexTranslateShape*>(shape);
        VintraMath::Mat44 moved = placement;
        for (int k = 0; k < 3; ++k)
            moved.m[3][k] += translate->getTranslation()(k);
        WalkShape(translate->getChildShape(), moved, lists);
        return;
    }
    case HK_SHAPE_CONVEX_TRANSFORM: {
        const auto* transform = static_cast<const hkpConvexTransformShape*>(shape);
        WalkShape(transform->getChildShape(), Times(placement, transform->getTransform()), lists);
        return;
    }
    case HK_SHAPE_TRANSFORM: {
        const auto* transform = static_cast<const hkpTransformShape*>(shape);
        WalkShape(transform->getChildShape(), Times(placement, transform->getTransform()), lists);
        return;
    }
    default:
        return;
    }
}

// Searches the shape tree for a triangle the kit calls degenerate and stops at the first one.
// Wrappers are opened without regard to their placement, since the test is made in each mesh's own
// space.
bool AnyDegenerate(const hkpShape* shape)
{
    if (shape == nullptr)
        return false;
    switch (shape->getType()) {
    case HK_SHAPE_LIST:
    case HK_SHAPE_CONVEX_LIST: {
        const auto* list = static_cast<const hkpListShape*>(shape);
        for (int i = 0; i < list->getNumChildShapes(); ++i)
            if (AnyDegenerate(list->getChildShape(i)))
                return true;
        return false;
    }
    case HK_SHAPE_CONVEX_TRANSLATE: return AnyDegenerate(static_cast<const hkpConvexTranslateShape*>(shape)->getChildShape());
    case HK_SHAPE_CONVEX_TRANSFORM: return AnyDegenerate(static_cast<const hkpConvexTransformShape*>(shape)->getChildShape());
    case HK_SHAPE_TRANSFORM: return AnyDegenerate(static_cast<const hkpTransformShape*>(shape)->getChildShape());
    case HK_SHAPE_EXTENDED_MESH: {
        const auto* mesh = static_cast<const hkpExtendedMeshShape*>(shape);
        for (int p = 0; p < mesh->getNumTrianglesSubparts(); ++p) {
            const hkpExtendedMeshShape::TrianglesSubpart& part = mesh->getTrianglesSubpartAt(p);
            // Only parts with 16-bit or 32-bit indices are examined; other index layouts are
            // passed over.
            if (part.m_stridingType != hkpExtendedMeshShape::INDICES_INT16 &&
                part.m_stridingType != hkpExtendedMeshShape::INDICES_INT32)
                continue;
            if (!part.m_indexBase || !part.m_vertexBase)
                continue;
            for (int t = 0; t < part.m_numTriangleShapes; ++t) {
                hkVector4 corner[3];
                // Becomes false at the first index outside the part's vertices and stays so, which
                // stops further vertex reads and skips the triangle. With 4 vertices and indices
                // 0, 9, 1, corner 0 is read, 9 fails, and 1 is not read.
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    const int index = mesh->getTriangleIndex(p, t, k);
                    inside = inside && index >= 0 && index < part.m_numVertices;
                    if (inside)
                        mesh->getPartVertex(p, index, corner[k]);
                }
                if (inside && hkpTriangleUtil::isDegenerate(corner[0], corner[1], corner[2], kDegenerateTolerance))
                    return true;
            }
        }
        return false;
    }
    case HK_SHAPE_TRIANGLE_COLLECTION: {
        const auto* mesh = dynamic_cast<const hkpSimpleMeshShape*>(shape);
        if (mesh == nullptr)
            return false;
        const int count = mesh->m_vertices.getSize();
        for (const hkpSimpleMeshShape::Triangle& t : mesh->m_triangles) {
            // A triangle with an index outside the vertex array cannot be measured, so it is
            // passed over and does not count as degenerate.
            if (t.m_a < 0 || t.m_b < 0 || t.m_c < 0 || t.m_a >= count || t.m_b >= count || t.m_c >= count)
                continue;
            if (hkpTriangleUtil::isDegenerate(mesh->m_vertices[t.m_a], mesh->m_vertices[t.m_b], mesh->m_vertices[t.m_c],
                                              kDegenerateTolerance))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace

// Appends to the given lists without clearing them, so results from several entities can be
// gathered together. It returns true even without a body, when nothing is added; look at the lists
// to see whether something was found.
bool MorvekPhysicsEntity_Havok::GetShapeInfoLists(std::vector<MorvekPhysics::SphereShapeDesc>* spheres,
                                                  std::vector<MorvekPhysics::BoxShapeDesc>* boxes,
                                                  std::vector<MorvekPhysics::CapsuleShapeDesc>* capsules,
                                                  std::vector<MorvekPhysics::PlaneShapeDesc>* planes,
                                                  std::vector<MorvekPhysics::ConvexMeshShapeDesc>* convexes,
                                                  std::vector<MorvekPhysics::MeshShapeDesc>* meshes,
                                                  std::vector<MorvekPhysics::CylinderShapeDesc>* cylinders,
                                                  std::vector<MorvekPhysics::MeshShapeDesc>* hullMeshes) const
{
    WalkShape(m_body ? m_body->getShape() : nullptr, VintraMath::Mat44(),
              InfoLists{spheres, boxes, capsules, planes, convexes, meshes, cylinders, hullMeshes});
    return true;
}

bool MorvekPhysicsEntity_Havok::HasDegenerateTriangles() const
{
    return AnyDegenerate(m_body ? m_body->getShape() : nullptr);
}

bool MorvekPhysicsEntity_Havok::SetShapeFromConvexHull(const MorvekPhysics::ConvexMeshShapeDesc& record)
{
    // The builder's result carries a reference that must be released on both paths below: when
    // there is no body to give it to, and after setShape, which takes a reference of its own.
    const hkpConvexShape* hull = MorvekPhysics::Shapes::BuildConvexShape(record, false);
    if (m_body == nullptr || hull == nullptr) {
        if (hull)
            hull->removeReference();
        return false;
    }
    {
        EntityLock hold(m_world);
        m_body->setShape(hull);
    }
    hull->removeReference();
    return true;
}

namespace {

// Quality kinds 0 to 3 name the moving, critical, debris and bullet qualities.
hkpCollidableQualityType QualityOfKind(int32_t kind, hkpCollidableQualityType otherwise)
{
    // The position in this table is the kind number, so its order must not change. For a kind
    // outside 0 to 3 the caller's choice is returned: SetQualityType passes the fixed quality and
    // the batch update passes the critical one.
    static const hkpCollidableQualityType kQualities[4] = {HK_COLLIDABLE_QUALITY_MOVING, HK_COLLIDABLE_QUALITY_CRITICAL,
                                                           HK_COLLIDABLE_QUALITY_DEBRIS, HK_COLLIDABLE_QUALITY_BULLET};
    return kind >= 0 && kind < 4 ? kQualities[kind] : otherwise;
}

} // namespace

// Asking for the quality already set returns true without touching the world. Otherwise the body
// is outside its world while the quality changes, because the kit picks how a pair is handled when
// the pair is formed; entering again forms the pairs anew.
bool MorvekPhysicsEntity_Havok::SetQualityType(int32_t kind)
{
    if (m_body == nullptr)
        return false;
    const hkpCollidableQualityType quality = QualityOfKind(kind, HK_COLLIDABLE_QUALITY_FIXED);
    if (quality == m_body->getQualityType())
        return true;
    MorvekPhysicsWorld_Havok* world = m_world;
    if (world)
        world->RemoveEntity(this);
    m_body->setQualityType(quality);
    if (world)
        world->AddEntity(this);
    return true;
}

// Builds a new entity that the caller owns, attached to the global manager and not placed in a
// world. The source entity's listeners and loaded data are not carried over. Returns null only
// when there is no body to copy.
MorvekPhysicsEntity_Havok* MorvekPhysicsEntity_Havok::CloneScaled(const float* scale) const
{
    if (m_body == nullptr)
        return nullptr;
    auto* clone = new MorvekPhysicsEntity_Havok(MorvekPhysicsManager_Havok::Get());
    // Within 0.001 of 1 on all three axes counts as no scaling, as does a null pointer: (1.0005,
    // 1, 1) gives a plain clone, while (1.01, 1, 1) goes to the scaling copier.
    const bool unscaled = scale == nullptr || (std::fabs(scale[0] - 1.0f) <= 0.001f &&
                                               std::fabs(scale[1] - 1.0f) <= 0.001f && std::fabs(scale[2] - 1.0f) <= 0.001f);
    hkpRigidBody* body = unscaled ? nullptr : MorvekPhysics::CreateScaledRigidBody(m_body, scale);
    if (body == nullptr)
        body = m_body->clone();  // a shape the copier cannot scale gives an unscaled clone
    // Set before SetRigidBody, which records a creation type only while the field is 0. Otherwise
    // the clone of a body that is fixed for the moment would be remembered as created fixed, and
    // MakeDynamic would refuse it.
    clone->m_creationMotionType = m_creationMotionType;
    clone->SetRigidBody(body);
    // Copied after SetRigidBody, which has just written motion bits, so that the clone ends up
    // with the source's whole word including the bits not concerned with motion.
    clone->m_typeFlags = m_typeFlags;
    clone->m_collisionFlags = m_collisionFlags;
    clone->m_collisionMaterial = m_collisionMaterial;
    return clone;
}

namespace {

hkQuaternion QuaternionOf(const hkRotation& r)
{
    // The largest of w, x, y, z is found first so the division stays well away from 0.
    const float m00 = r(0, 0), m11 = r(1, 1), m22 = r(2, 2);
    const float trace = m00 + m11 + m22;
    float x, y, z, w;
    // In each branch s is four times the component being solved for, and the others are divided by
    // it. The identity has trace 3, so s is 4, w is 1 and x, y, z are 0. Half a turn about x has
    // diagonal 1, -1, -1 and trace -1, so the next branch is taken, with s = 4, x = 1 and w = 0.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        w = 0.25f * s;
        x = (r(2, 1) - r(1, 2)) / s;
        y = (r(0, 2) - r(2, 0)) / s;
        z = (r(1, 0) - r(0, 1)) / s;
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        w = (r(2, 1) - r(1, 2)) / s;
        x = 0.25f * s;
        y = (r(0, 1) + r(1, 0)) / s;
        z = (r(0, 2) + r(2, 0)) / s;
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        w = (r(0, 2) - r(2, 0)) / s;
        x = (r(0, 1) + r(1, 0)) / s;
        y = 0.25f * s;
        z = (r(1, 2) + r(2, 1)) / s;
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        w = (r(1, 0) - r(0, 1)) / s;
        x = (r(0, 2) + r(2, 0)) / s;
        y = (r(1, 2) + r(2, 1)) / s;
        z = 0.25f * s;
    }
    hkQuaternion q(x, y, z, w);
    // Takes out the rounding error left by the square root and divisions, so the kit gets a unit
    // quaternion.
    q.normalize();
    return q;
}

} // namespace

// Does not place the body itself. It gives the body the velocities that carry it to the target
// over the given time, and the motion happens when the world steps, so that the body pushes things
// on its way.
bool MorvekPhysicsEntity_Havok::MoveToKeyframe(const VintraMath::Mat44& target, float time)
{
    if (m_body == nullptr)
        return false;
    VintraMath::Mat44 m = target;
    // Non-finite values are dealt with before the orthonormalising, which would otherwise spread
    // one NaN through the rotation.
    KeepFinitePlacement(m);
    VintraMath::Mat33OrthoNormalize(&m.m[0][0]);
    const hkTransform goal = MorvekPhysics::Mat44ToHavokTransform(m);
    MorvekPhysicsWorldLock hold(m_world);
    // The kit wants steps per second: a time of 0.5 becomes 2. A time that is zero, negative or
    // NaN is treated as a sixtieth of a second, which also avoids dividing by zero.
    hkpKeyFrameUtility::applyHardKeyFrame(goal.getTranslation(), QuaternionOf(goal.getRotation()),
                                          time > 0.0f ? 1.0f / time : 60.0f, m_body);
    if (m_world)
        m_body->activate();
    return true;
}

// The usual case, with all 16 values finite, returns without touching the body or its world's
// lock. Only a bad matrix costs a read of the present placement, which is handed to the guard as
// the one to keep.
void MorvekPhysicsEntity_Havok::KeepFinitePlacement(VintraMath::Mat44& transform)
{
    if (VintraMath::IsFinite(&transform.m[0][0], 16))
        return;
    VintraMath::Mat44 now;
    GetTransform(now);
    m_finiteGuard.Keep(transform, now, "physics body", owner);
}

// Teleports the entity and leaves its velocities alone, unlike PlaceAt. Without a body only the
// stored matrix changes.
bool MorvekPhysicsEntity_Havok::SetTransform(const VintraMath::Mat44& transform)
{
    if (m_body == nullptr)
        return MorvekPhysicsEntity_Base::SetTransform(transform);
    VintraMath::Mat44 m = transform;
    KeepFinitePlacement(m);
    VintraMath::Mat33OrthoNormalize(&m.m[0][0]);
    // A fixed body's broad-phase entry is only placed again on its way in.
    MorvekPhysicsWorld_Havok* world = m_body->isFixed() ? m_world : nullptr;
    if (world)
        world->RemoveEntity(this);
    {
        MorvekPhysicsWorldLock hold(m_world);
        m_body->setTransform(MorvekPhysics::Mat44ToHavokTransform(m));
    }
    // The corrected matrix is stored, not the caller's, so the copy agrees with what the body was
    // given.
    MorvekPhysicsEntity_Base::SetTransform(m);
    m_changed = true;
    if (world)
        world->AddEntity(this);
    return true;
}

// Teleports and also brings the body to rest. It needs a body, and it does not take a fixed one
// out of the world and back as SetTransform does.
bool MorvekPhysicsEntity_Havok::PlaceAt(const VintraMath::Mat44& transform)
{
    if (m_body == nullptr)
        return false;
    VintraMath::Mat44 m = transform;
    KeepFinitePlacement(m);
    VintraMath::Mat33OrthoNormalize(&m.m[0][0]);
    MorvekPhysicsWorldLock hold(m_world);
    // A fixed body has no velocity to clear, so it is left out.
    if (!m_body->isFixed()) {
        m_body->setLinearVelocity(hkVector4(0, 0, 0));
        m_body->setAngularVelocity(hkVector4(0, 0, 0));
    }
    m_body->setTransform(MorvekPhysics::Mat44ToHavokTransform(m));
    MorvekPhysicsEntity_Base::SetTransform(m);
    m_changed = true;
    return true;
}

void MorvekPhysicsEntity_Havok::ApplyBodyUpdates(uint32_t count, const MorvekPhysics::RigidBodyUpdate* records,
                                                 MorvekPhysicsWorld_Base* world, float step)
{
    // A count above the int range would turn negative in the cast below, so the whole batch is
    // refused.
    if (count > uint32_t(std::numeric_limits<int>::max()))
        return;
    // A world of another class becomes null in the cast, and the callee then returns without
    // changing a body.
    RebuildShapeFromGeometry(int(count), records, dynamic_cast<MorvekPhysicsWorld_Havok*>(world), step);
}

// Applies a batch of records under one world lock. Within a record the order is fixed: leave the
// world, stop, reshape, teleport, refilter, set quality, enter the world, then aim at a keyframe.
// Later steps rely on earlier ones, so a body enters the world with its new shape and place. Null
// pointers in a record skip their step, and a record without an entity or body is skipped whole.
void MorvekPhysicsEntity_Havok::RebuildShapeFromGeometry(int count, const MorvekPhysics::ShapeRebuild* records,
                                                         MorvekPhysicsWorld_Havok* world, float step)
{
    if (records == nullptr || count <= 0 || world == nullptr || world->GetHavokWorld() == nullptr)
        return;
    hkpWorld* kitWorld = world->GetHavokWorld();
    // With no usable step the factor is 0, so a keyframe target gives the body zero velocity
    // instead of a division by zero.
    const float inverseStep = step > 0.0f ? 1.0f / step : 0.0f;
    EntityLock hold(world);
    for (int i = 0; i < count; ++i) {
        const MorvekPhysics::ShapeRebuild& r = records[i];
        MorvekPhysicsEntity_Havok* entity = r.entity;
        if (entity == nullptr || entity->m_body == nullptr)
            continue;
        hkpRigidBody* body = entity->m_body;
        // The entity forgets its world only when the kit confirms the removal, so that the two do
        // not disagree.
        if (r.removeFromWorld && body->getWorld() && body->getWorld()->removeEntity(body))
            entity->SetWorld(nullptr);
        if (r.zeroVelocities && !body->isFixed()) {
            body->setLinearVelocity(hkVector4(0, 0, 0));
            body->setAngularVelocity(hkVector4(0, 0, 0));
        }
        // If no hull can be built from the geometry, the body keeps its present shape and the
        // remaining steps still run. On success the builder's reference is released once the body
        // has taken its own.
        if (r.geometry)
            if (const hkpConvexShape* hull = MorvekPhysics::Shapes::BuildConvexShape(*r.geometry, false)) {
                body->setShape(hull);
                hull->removeReference();
            }
        if (r.teleport) {
            VintraMath::Mat44 m;
            // Copied into a local first, so that orthonormalising does not alter the caller's
            // matrix.
            std::memcpy(&m.m[0][0], r.teleport, sizeof(float) * 16);
            VintraMath::Mat33OrthoNormalize_UA(&m.m[0][0]);
            body->setTransform(MorvekPhysics::Mat44ToHavokTransform(m));
        }
        if (r.collisionFlags != entity->m_collisionFlags) {
            entity->m_collisionFlags = r.collisionFlags;
            // Only a body in a world has pairs to filter again; one outside is filtered when it
            // enters.
            if (entity->m_world)
                kitWorld->updateCollisionFilterOnEntity(body, HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK,
                                                        HK_UPDATE_COLLECTION_FILTER_PROCESS_SHAPE_COLLECTIONS);
            // A change to flags of 0 also brings a moving body to rest. Flags that were already 0
            // do not get this far, so such a body keeps its velocity.
            if (r.collisionFlags == 0 && !body->isFixed()) {
                body->setLinearVelocity(hkVector4(0, 0, 0));
                body->setAngularVelocity(hkVector4(0, 0, 0));
            }
        }
        const hkpCollidableQualityType wanted = QualityOfKind(r.qualityKind, HK_COLLIDABLE_QUALITY_CRITICAL);
        // The quality is written only outside a world. A record asking for both removal and adding
        // gets it changed in between; a body that stays in its world keeps its old quality.
        if (wanted != body->getQualityType() && entity->m_world == nullptr)
            body->setQualityType(wanted);
        if (r.addToWorld && kitWorld->addEntity(body, HK_ENTITY_ACTIVATION_DO_ACTIVATE))
            entity->SetWorld(world);
        // Comes last because the velocity is worked out from where the body is now. Before the
        // teleport it would be measured from the old position.
        if (r.keyframeTarget) {
            const hkTransform target = MorvekPhysics::Mat44ToHavokTransform(*r.keyframeTarget);
            hkpKeyFrameUtility::applyHardKeyFrame(target.getTranslation(), QuaternionOf(target.getRotation()), inverseStep, body);
            if (entity->m_world)
                body->activate();
        }
    }
}

// --- the body's own values, velocities and forces ----------------------------

namespace {

hkVector4 KitVector(const VintraMath::Vec4& v) { return hkVector4(v.x, v.y, v.z); }

// Leaves w unchecked because KitVector does not pass it on.
bool FiniteVector(const VintraMath::Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Entries keep their row and column, with no transposing between the engine's and the kit's
// conventions. For the inertia tensors handled here this makes no difference, because they are
// symmetric.
void MatrixToKit(const VintraMath::Mat44& m, hkMatrix3& out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out(r, c) = m.m[r][c];
}

void KitToMatrix(const hkMatrix3& m, VintraMath::Mat44& out)
{
    out = VintraMath::Mat44();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = m(r, c);
}

} // namespace

float MorvekPhysicsEntity_Havok::GetMass() const { return m_body ? m_body->getMass() : 0.0f; }

VintraMath::Vec4 MorvekPhysicsEntity_Havok::GetCenterOfMassLocal() const
{
    return m_body ? Vec3Of(m_body->getCenterOfMassLocal()) : VintraMath::Vec4(0, 0, 0, 0);
}

// Goes through ChangeMaterial, so a body without joints leaves and enters its world again around
// the change. A non-finite centre is refused before that starts.
bool MorvekPhysicsEntity_Havok::SetCenterOfMassLocal(const VintraMath::Vec4& centre)
{
    if (m_body == nullptr || !FiniteVector(centre))
        return false;
    ChangeMaterial([&] { m_body->setCenterOfMassLocal(KitVector(centre)); });
    m_changed = true;
    return true;
}

// Reads through GetTransform, so an entity without a body still answers with its stored position.
VintraMath::Vec4 MorvekPhysicsEntity_Havok::GetPosition() const
{
    VintraMath::Mat44 m;
    GetTransform(m);
    return VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
}

// A non-finite position is refused outright, whereas SetTransform passes a bad matrix to the guard
// and carries on.
bool MorvekPhysicsEntity_Havok::SetPosition(const VintraMath::Vec4& position)
{
    if (m_body == nullptr || !FiniteVector(position))
        return false;
    // A fixed body's broad-phase entry is only placed again on its way in.
    MorvekPhysicsWorld_Havok* world = m_body->isFixed() ? m_world : nullptr;
    if (world)
        world->RemoveEntity(this);
    {
        MorvekPhysicsWorldLock hold(m_world);
        m_body->setPosition(KitVector(position));
    }
    m_changed = true;
    if (world)
        world->AddEntity(this);
    return true;
}

VintraMath::Quat MorvekPhysicsEntity_Havok::GetRotation() const
{
    if (m_body == nullptr)
        return VintraMath::Quat::Identity();
    MorvekPhysicsWorldLock hold(m_world);
    const hkQuaternion& q = m_body->getRotation();
    // q refers to the kit body, so the values are copied into the result while the lock is still
    // held.
    return VintraMath::Quat(q.getImag()(0), q.getImag()(1), q.getImag()(2), q.getReal());
}

bool MorvekPhysicsEntity_Havok::SetRotation(const VintraMath::Quat& rotation)
{
    if (m_body == nullptr || !std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
        !std::isfinite(rotation.w))
        return false;
    hkQuaternion q(rotation.x, rotation.y, rotation.z, rotation.w);
    // The caller's quaternion need not have unit length: (0, 0, 0, 2) becomes (0, 0, 0, 1).
    q.normalize();
    m_body->setRotation(q);
    m_changed = true;
    return true;
}

// Refuses fixed bodies and non-finite input, leaving the present velocity as it is; SetVelocities
// instead hands bad values to the guard and goes on.
bool MorvekPhysicsEntity_Havok::SetLinearVelocity(const VintraMath::Vec4& velocity)
{
    if (m_body == nullptr || m_body->isFixed() || !FiniteVector(velocity))
        return false;
    MorvekPhysicsWorldLock hold(m_world);
    m_body->setLinearVelocity(KitVector(velocity));
    m_changed = true;
    return true;
}

bool MorvekPhysicsEntity_Havok::SetAngularVelocity(const VintraMath::Vec4& velocity)
{
    if (m_body == nullptr || m_body->isFixed() || !FiniteVector(velocity))
        return false;
    MorvekPhysicsWorldLock hold(m_world);
    m_body->setAngularVelocity(KitVector(velocity));
    m_changed = true;
    return true;
}

// Adds the part caused by spin to the linear velocity. A body turning at (0, 0, 2) with no linear
// velocity moves at (0, 6, 0) at a point 3 units along x from its centre of mass.
VintraMath::Vec4 MorvekPhysicsEntity_Havok::GetPointVelocity(const VintraMath::Vec4& worldPoint) const
{
    if (m_body == nullptr)
        return VintraMath::Vec4(0, 0, 0, 0);
    MorvekPhysicsWorldLock hold(m_world);
    hkVector4 out;
    m_body->getPointVelocity(KitVector(worldPoint), out);
    return Vec3Of(out);
}

// All inputs, including the optional point, are checked before the body is touched, so a refused
// call changes nothing. Without a point the kit's form that takes none is used.
bool MorvekPhysicsEntity_Havok::ApplyVurorForTimeStep(const VintraMath::Vec4& force, float step,
                                                      const VintraMath::Vec4* point)
{
    if (m_body == nullptr || m_body->isFixed() || !FiniteVector(force) || !std::isfinite(step) ||
        (point && !FiniteVector(*point)))
        return false;
    if (point)
        m_body->applyVuror(step, KitVector(force), KitVector(*point));
    else
        m_body->applyVuror(step, KitVector(force));
    m_changed = true;
    return true;
}

// Uses the world's own step length, so it fails for an entity in no world; ApplyVurorForTimeStep
// serves callers that know the step themselves.
bool MorvekPhysicsEntity_Havok::ApplyVuror(const VintraMath::Vec4& force, const VintraMath::Vec4* point)
{
    if (m_world == nullptr)
        return false;
    return ApplyVurorForTimeStep(force, m_world->GetStepInfo().step, point);
}

// Changes velocity at once, so unlike the calls above it needs no step length. An impulse at a
// point away from the centre of mass also changes the spin; without a point only the linear
// velocity changes.
bool MorvekPhysicsEntity_Havok::ApplyImpulse(const VintraMath::Vec4& impulse, const VintraMath::Vec4* point)
{
    if (m_body == nullptr || m_body->isFixed() || !FiniteVector(impulse) || (point && !FiniteVector(*point)))
        return false;
    if (point)
        m_body->applyPointImpulse(KitVector(impulse), KitVector(*point));
    else
        m_body->applyLinearImpulse(KitVector(impulse));
    m_changed = true;
    return true;
}

// Needs a world for the step length: the kit multiplies torque by time to get the change in
// angular momentum.
bool MorvekPhysicsEntity_Havok::ApplyTorque(const VintraMath::Vec4& torque)
{
    if (m_body == nullptr || m_world == nullptr || m_body->isFixed() || !FiniteVector(torque))
        return false;
    m_body->applyTorque(m_world->GetStepInfo().step, KitVector(torque));
    m_changed = true;
    return true;
}

float MorvekPhysicsEntity_Havok::GetLinearDamping() const { return m_body ? m_body->getLinearDamping() : 0.0f; }
float MorvekPhysicsEntity_Havok::GetAngularDamping() const { return m_body ? m_body->getAngularDamping() : 0.0f; }

// Only non-finite values are refused; choosing a sensible range is up to the caller.
bool MorvekPhysicsEntity_Havok::SetLinearDamping(float damping)
{
    if (m_body == nullptr || !std::isfinite(damping))
        return false;
    m_body->setLinearDamping(damping);
    m_changed = true;
    return true;
}

bool MorvekPhysicsEntity_Havok::SetAngularDamping(float damping)
{
    if (m_body == nullptr || !std::isfinite(damping))
        return false;
    m_body->setAngularDamping(damping);
    m_changed = true;
    return true;
}

// Without a body it reports the identity, not zeros, so a caller that inverts the result still
// gets a usable matrix.
void MorvekPhysicsEntity_Havok::GetInertiaLocal(VintraMath::Mat44& out) const
{
    hkMatrix3 inertia;
    if (m_body)
        m_body->getInertiaLocal(inertia);
    else
        inertia.setIdentity();
    KitToMatrix(inertia, out);
}

void MorvekPhysicsEntity_Havok::SetInertiaLocal(const VintraMath::Mat44& inertia)
{
    if (m_body == nullptr)
        return;
    hkMatrix3 kit;
    MatrixToKit(inertia, kit);
    m_body->setInertiaLocal(kit);
    m_changed = true;
}

void MorvekPhysicsEntity_Havok::GetInertiaInvLocal(VintraMath::Mat44& out) const
{
    hkMatrix3 inverse;
    if (m_body)
        m_body->getInertiaInvLocal(inverse);
    else
        inverse.setIdentity();
    KitToMatrix(inverse, out);
}

// Writes the inverse directly, which can express something plain inertia cannot: a zero on the
// diagonal means that torque about that axis does not turn the body.
void MorvekPhysicsEntity_Havok::SetInertiaInvLocal(const VintraMath::Mat44& inverse)
{
    if (m_body == nullptr)
        return;
    hkMatrix3 kit;
    MatrixToKit(inverse, kit);
    m_body->setInertiaInvLocal(kit);
    m_changed = true;
}

// Multiplies the whole tensor and leaves the mass alone. A factor of 2 halves the angular
// acceleration that a given torque produces.
void MorvekPhysicsEntity_Havok::ScaleInertia(float factor)
{
    if (m_body == nullptr)
        return;
    hkMatrix3 inertia;
    m_body->getInertiaLocal(inertia);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inertia(r, c) *= factor;
    m_body->setInertiaLocal(inertia);
}

// Does not set m_active itself; when the kit wakes the body, the activation tracker attached in
// SetRigidBody updates the entity.
bool MorvekPhysicsEntity_Havok::Activate()
{
    if (m_body == nullptr || m_world == nullptr)
        return false;
    MorvekPhysicsWorldLock hold(m_world);
    m_body->activate();
    return true;
}

// Only asks the kit to let the body sleep; the active flag changes when the sleep callback
// arrives, so it may still read true after this returns. Fixed and keyframed bodies are refused,
// as are entities in no world.
bool MorvekPhysicsEntity_Havok::Deactivate()
{
    if (m_body == nullptr || m_world == nullptr || m_body->isFixedOrKeyframed())
        return false;
    m_body->requestDeactivation();
    return true;
}

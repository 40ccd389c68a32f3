#include "physics/MorvekPhysicsObjects.h"

#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/ScaledShapeCopy.h"

#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsConstraint_Havok.h"

#include "hkpConstraintInstance.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"
#include "hkpWorld.h"

MorvekPhysicsRegistry& MorvekPhysicsRegistry::Get()
{
    static MorvekPhysicsRegistry registry;
    return registry;
}

MorvekPhysicsEntity_Base::MorvekPhysicsEntity_Base(MorvekPhysicsManager_Havok* manager)
    : m_manager(manager ? manager : MorvekPhysicsManager_Havok::Get())
{
    MorvekPhysicsRegistry::Get().entities.push_back(this);
    if (m_manager)
        m_manager->NotifyEntityCreated(this);
}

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
    if (counters == nullptr)
        return;
    const uint32_t bits[3] = {kDynamic, kKeyframed, kStatic};
    for (int i = 0; i < 3; ++i) {
        const bool was = (from & bits[i]) != 0, is = (to & bits[i]) != 0;
        if (was && !is)
            --counters[i];
        else if (!was && is)
            ++counters[i];
    }
}

// Holds an entity's world lock for a scope; an entity in no world takes none.
class EntityLock {
public:
    explicit EntityLock(MorvekPhysicsWorld_Havok* world) : m_world(world)
    {
        if (m_world)
            m_world->Lock();
    }
    ~EntityLock()
    {
        if (m_world)
            m_world->Unlock();
    }
    EntityLock(const EntityLock&) = delete;
    EntityLock& operator=(const EntityLock&) = delete;

private:
    MorvekPhysicsWorld_Havok* m_world;
};

constexpr uint32_t kMotionBits = MorvekCollisionFlags::kStatic | MorvekCollisionFlags::kDynamic |
                                 MorvekCollisionFlags::kKeyframed;

} // namespace

void MorvekPhysicsEntity_Havok::SetTypeFlags(uint32_t flags)
{
    CountTypeChange(GetCollisionTypeCountData(), m_typeFlags, flags);
    m_typeFlags = flags;
}

void MorvekPhysicsEntity_Havok::SetCollisionTypeCountData(int* counters)
{
    if (counters == GetCollisionTypeCountData())
        return;  // already counted there
    CountTypeChange(GetCollisionTypeCountData(), m_typeFlags, 0);
    MorvekPhysicsEntity_Base::SetCollisionTypeCountData(counters);
    CountTypeChange(counters, 0, m_typeFlags);
}

bool MorvekPhysicsEntity_Havok::MakeFixed()
{
    if (m_body == nullptr)
        return false;
    {
        EntityLock hold(m_world);
        m_body->setMotionType(hkpMotion::MOTION_FIXED);
    }
    SetTypeFlags((m_typeFlags & ~kMotionBits) | MorvekCollisionFlags::kStatic);
    m_active = false;
    m_changed = true;
    return true;
}

bool MorvekPhysicsEntity_Havok::MakeKeyframed()
{
    if (m_body == nullptr)
        return false;
    const bool wasFixed = IsFixed();
    {
        EntityLock hold(m_world);
        m_body->setMotionType(hkpMotion::MOTION_KEYFRAMED);
        if (wasFixed)
            m_body->setDeactivator(DEACTIVATOR_SPATIAL);
    }
    SetTypeFlags((m_typeFlags & ~kMotionBits) | MorvekCollisionFlags::kKeyframed);
    m_active = true;
    return true;
}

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

bool MorvekPhysicsEntity_Havok::HasConstraints() const
{
    // Joints are the engine's own constraints in a kit world; contacts never are.
    if (m_body == nullptr || m_body->getWorld() == nullptr)
        return false;
    for (MorvekPhysicsConstraint_Base* base : MorvekPhysicsRegistry::Get().constraints) {
        const auto* constraint = dynamic_cast<const MorvekPhysicsConstraint_Havok*>(base);
        const hkpConstraintInstance* instance = constraint ? constraint->GetKitInstance() : nullptr;
        if (instance == nullptr || instance->getOwner() != m_body->getWorld())
            continue;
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

template <class Change>
void MorvekPhysicsEntity_Havok::ChangeMaterial(Change change)
{
    MorvekPhysicsWorld_Havok* world = m_world;
    if (world == nullptr || HasConstraints()) {
        change();
        return;
    }
    world->RemoveEntity(this);
    change();
    world->AddEntity(this);
}

bool MorvekPhysicsEntity_Havok::SetMass(float mass)
{
    if (m_body == nullptr || !(mass > 0.0f) || m_body->isFixed())
        return false;
    ChangeMaterial([&] {
        const float oldMass = m_body->getMass();
        hkMatrix3 inverse;
        m_body->getInertiaInvLocal(inverse);
        m_body->setMass(mass);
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

void MorvekPhysicsEntity_Havok::SetVelocities(MorvekPhysicsEntity_Havok* const* entities, const float (*angular)[3],
                                              const float (*linear)[3], int count)
{
    if (entities == nullptr || angular == nullptr || linear == nullptr || count <= 0)
        return;
    MorvekPhysicsWorld_Havok* shared = entities[0] ? entities[0]->m_world : nullptr;
    bool oneWorld = true;
    for (int i = 0; i < count; ++i)
        oneWorld = oneWorld && entities[i] && entities[i]->m_world == shared;
    EntityLock batch(oneWorld ? shared : nullptr);
    for (int i = 0; i < count; ++i) {
        MorvekPhysicsEntity_Havok* entity = entities[i];
        if (entity == nullptr || entity->m_body == nullptr || entity->m_body->isFixed())
            continue;
        EntityLock each(oneWorld ? nullptr : entity->m_world);
        entity->m_body->setAngularVelocity(hkVector4(angular[i][0], angular[i][1], angular[i][2]));
        entity->m_body->setLinearVelocity(hkVector4(linear[i][0], linear[i][1], linear[i][2]));
        entity->m_changed = true;
        if (entity->m_world)
            entity->m_body->activate();
    }
}

MorvekPhysicsEntity_Havok::~MorvekPhysicsEntity_Havok()
{
    CountTypeChange(GetCollisionTypeCountData(), m_typeFlags, 0);
    ResetCollisionTypeCountData();
    while (!m_listenerEntries.empty())
        RemoveEntityListenerEntry(m_listenerEntries.back());
    if (m_world)
        m_world->RemoveEntity(this);
    SetRigidBody(nullptr);
}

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

bool MorvekPhysicsEntity_Havok::RemoveEntityListenerEntry(MorvekCollisionListener* entry)
{
    if (entry == nullptr || entry->GetEntity() != this)
        return false;
    if (m_body) {
        EntityLock hold(m_world);
        m_body->removeCollisionListener(entry);
    }
    entry->SetEntity(nullptr);
    m_listenerEntries.erase(std::find(m_listenerEntries.begin(), m_listenerEntries.end(), entry));
    return true;
}

void MorvekPhysicsEntity_Havok::SetRigidBody(hkpRigidBody* body)
{
    if (m_body) {
        m_body->setUserData(0);
        m_body->removeReference();
    }
    m_body = body;
    if (m_body) {
        m_body->setUserData(reinterpret_cast<hkUlong>(this));
        using namespace MorvekCollisionFlags;
        const uint32_t motion = m_body->getMotionType() == hkpMotion::MOTION_FIXED       ? kStatic
                                : m_body->getMotionType() == hkpMotion::MOTION_KEYFRAMED ? kKeyframed
                                                                                          : kDynamic;
        if (m_creationMotionType == 0)
            m_creationMotionType = m_body->getMotionType();
        SetTypeFlags((m_typeFlags & ~(kStatic | kDynamic | kKeyframed)) | motion);
    }
}

MorvekPhysicsEntity_Havok* MorvekPhysicsEntity_Havok::FromRigidBody(const hkpRigidBody* body)
{
    return body ? reinterpret_cast<MorvekPhysicsEntity_Havok*>(body->getUserData()) : nullptr;
}

bool MorvekPhysicsEntity_Havok::IsDynamic() const { return (m_typeFlags & MorvekCollisionFlags::kDynamic) != 0; }
bool MorvekPhysicsEntity_Havok::IsFixed() const { return (m_typeFlags & MorvekCollisionFlags::kStatic) != 0; }
bool MorvekPhysicsEntity_Havok::IsKeyframed() const { return (m_typeFlags & MorvekCollisionFlags::kKeyframed) != 0; }

bool MorvekPhysicsEntity_Havok::SetCollisionFlags(uint32_t flags, bool refresh)
{
    if (flags != m_collisionFlags) {
        m_collisionFlags = flags;
        if (refresh)
            RefreshCollisionFilter();
    }
    return true;
}

void MorvekPhysicsEntity_Havok::RefreshCollisionFilter()
{
    if (m_world && m_body && m_world->GetHavokWorld())
        m_world->GetHavokWorld()->updateCollisionFilterOnEntity(m_body, HK_UPDATE_FILTER_ON_ENTITY_FULL_CHECK,
                                                               HK_UPDATE_COLLECTION_FILTER_PROCESS_SHAPE_COLLECTIONS);
}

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
    out.kind = root ? int32_t(root->getType()) : 0;
    out.local = VintraMath::Mat44();
    if (!root)
        return nullptr;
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
    return root;
}

MorvekPhysics::Vec3 EngineVector(const hkVector4& v) { return {v(0), v(1), v(2)}; }

} // namespace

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

bool MorvekPhysicsEntity_Havok::GetSphereInfo(MorvekPhysics::SphereShapeDesc& out) const
{
    const hkpShape* shape = UnwrapInto(LockedRootShape(), out);
    if (!shape || shape->getType() != HK_SHAPE_SPHERE)
        return false;
    out.radius = static_cast<const hkpSphereShape*>(shape)->getRadius();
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

/*
 * Cuts each touching pair that the physics kit reports down to one contact point, queues it with
 * the physics world and reacts once the world hands it back. A listener registers itself on
 * construction and works for the world set on it, or else for its body's world.
 * contactProcessCallback measures motion as the bodies met, while the ContactCallback overrides
 * work on the finished record and pass it to the attack handoff or the collision tagger. The
 * filter decides from the owning entities and their ignore lists whether two sides may meet.
 */
#include "physics/CollisionListeners.h"

#include "physics/CollisionTagger.h"

#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "engine/entity/Ren.h"

#include "hkpCollidable.h"
#include "hkpRigidBody.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<int32_t> gNextListenerIdentity{0};

const hkpRigidBody* BodyOf(const hkpCollidable* collidable)
{
    // The cast gives null for an owner that is not a rigid body, and the velocity helpers below
    // treat a null body as standing still.
    return collidable ? dynamic_cast<const hkpRigidBody*>(collidable->getOwner()) : nullptr;
}

hkVector4 PointVelocity(const hkpRigidBody* body, const hkVector4& point)
{
    hkVector4 velocity(0.0f, 0.0f, 0.0f);
    if (body)
        body->getPointVelocity(point, velocity);
    return velocity;
}

// As the bodies met, before the step's solver parted them.
hkVector4 ApproachVelocity(const hkpRigidBody* body, const hkVector4& point)
{
    hkVector4 velocity(0.0f, 0.0f, 0.0f);
    if (body)
        body->getPointVelocityAtContact(point, velocity);
    return velocity;
}

// The body's linear velocity as the bodies met: its velocity at its centre of mass.
hkVector4 ApproachLinearVelocity(const hkpRigidBody* body)
{
    hkVector4 velocity(0.0f, 0.0f, 0.0f);
    if (body) {
        hkVector4 centre;
        body->getCenterOfMassInWorld(centre);
        body->getPointVelocityAtContact(centre, velocity);
    }
    return velocity;
}

// The squared length of v without its part along the unit normal.
float TangentialSquared(const hkVector4& v, const hkVector4& normal)
{
    const float along = v.dot3(normal);
    hkVector4 tangential;
    tangential.setAddMul4(v, normal, -along);
    return tangential.lengthSquared3();
}

} // namespace

// Tests sliding first, then impact, then rolling. The limits on squared lengths are squares of
// speeds: 0.25 stands for 0.5 and 0.01 for 0.1. With the normal (0,1,0), a relative velocity of
// (0.6,0,0) has no normal part and 0.36 along the surface, so it slides; (0.3,0,0) gives 0.09, too
// slow to slide but an impact.
int32_t MorvekPhysics::ClassifyContact(const hkpRigidBody* first, const hkpRigidBody* second, const hkVector4& position,
                                       const hkVector4& normal)
{
    hkVector4 d;
    d.setSub4(PointVelocity(second, position), PointVelocity(first, position));
    if (std::fabs(d.dot3(normal)) < 0.01f && TangentialSquared(d, normal) > 0.25f)
        return kContactSliding;
    if (d.lengthSquared3() >= 0.01f)
        return kContactImpact;
    // The bodies barely move against each other at the point, so their linear velocities decide. A
    // ball rolling at speed 2 over still ground has almost no velocity where it touches but gives
    // 4 here, above 0.25; two bodies resting together give 0 and count as an impact.
    hkVector4 c(0.0f, 0.0f, 0.0f);
    if (second)
        c = second->getLinearVelocity();
    if (first)
        c.sub4(first->getLinearVelocity());
    return TangentialSquared(c, normal) > 0.25f ? kContactRolling : kContactImpact;
}

MorvekCollisionListener::MorvekCollisionListener() : m_identity(gNextListenerIdentity++)
{
    MorvekPhysicsRegistry::Get().contactListeners.push_back(this);
    if (MorvekPhysicsManager_Havok* manager = MorvekPhysicsManager_Havok::Get())
        manager->NotifyCollisionListenerCreated(this);
}

MorvekCollisionListener::~MorvekCollisionListener()
{
    // The manager is told first, while m_world and m_entity are still set; then each holder of
    // this pointer is made to drop it before the listener is gone.
    if (MorvekPhysicsManager_Havok* manager = MorvekPhysicsManager_Havok::Get())
        manager->NotifyCollisionListenerDestroyed(this);
    if (m_world)
        m_world->RemoveCollisionListener(this);
    if (m_entity)
        m_entity->RemoveEntityListenerEntry(this);
    MorvekPhysicsRegistry::Remove(MorvekPhysicsRegistry::Get().contactListeners, this);
}

bool MorvekCollisionListener::Init() { return true; }

void MorvekCollisionListener::contactProcessCallback(hkpContactProcessEvent& event)
{
    // Counted before the early returns, so reports without contact points count too.
    ++MorvekPhysicsManager_Havok::StepCounters()[0];
    if (event.m_collisionData == nullptr || event.m_collisionData->getNumContactPoints() == 0)
        return;
    // A world set directly wins over the body's; a listener with neither queues nothing.
    MorvekPhysicsWorld_Havok* world = m_world ? m_world : m_entity ? m_entity->GetWorld() : nullptr;
    if (world == nullptr)
        return;
    // The point where the bodies approach or part fastest stands for the pair;
    // of equal ones the first.
    const hkpRigidBody* first = BodyOf(event.m_collidableA);
    const hkpRigidBody* second = BodyOf(event.m_collidableB);
    const hkpProcessCdPoint* best = nullptr;
    float bestValue = 0.0f;
    for (const hkpProcessCdPoint& point : event.m_collisionData->m_contactPoints) {
        const hkVector4& position = point.m_contact.getPosition();
        hkVector4 relative;
        relative.setSub4(ApproachVelocity(first, position), ApproachVelocity(second, position));
        const float value = relative.dot3(point.m_contact.getNormal());
        // Sizes are compared but the sign is kept: of -3 and 2, the first wins and -3 is queued.
        // The null test accepts the first point even at value 0, so best is set for the use below.
        if (best == nullptr || std::fabs(value) > std::fabs(bestValue)) {
            best = &point;
            bestValue = value;
        }
    }
    world->QueueContactEvent(this, event.m_collidableA, event.m_collidableB, best->m_contact.getPosition(),
                             best->m_contact.getNormal(), bestValue, ApproachLinearVelocity(first),
                             ApproachLinearVelocity(second));
}

namespace {

// Whether the component ignores the entity for the side of the given kind.
bool Ignores(const Morvek::PhysicsComp& comp, uint32_t ren, uint8_t kind)
{
    for (const Morvek::PhysicsComp::IgnoredRen& entry : comp.ignored)
        if (entry.ren == ren && (entry.categories & kind))
            return true;
    return false;
}

bool EntitiesMayMeet(uint32_t first, uint8_t firstKind, uint32_t second, uint8_t secondKind)
{
    const Morvek::PhysicsManager* manager = Morvek::gpPhysicsManager;
    if (first == 0 || second == 0 || manager == nullptr)
        return true;
    const Morvek::PhysicsComp* a = manager->FindPhysicsComp(first);
    const Morvek::PhysicsComp* b = manager->FindPhysicsComp(second);
    if (a == nullptr || b == nullptr)
        return true;
    // Either side's list is enough to forbid the meeting. Each list is tested with the kind of its
    // own side: if the first entity ignores the second for kMyCharacters alone, its character is
    // kept apart while its bodies still collide.
    return !Ignores(*a, second, firstKind) && !Ignores(*b, first, secondKind);
}

} // namespace

bool RenCollisionFilter::ShouldCollide(MorvekPhysicsEntity_Havok* a, MorvekPhysicsEntity_Havok* b)
{
    return !a || !b || EntitiesMayMeet(a->owner, Morvek::kMyEntities, b->owner, Morvek::kMyEntities);
}

bool RenCollisionFilter::ShouldCollide(MorvekPhysicsEntity_Havok* body, MorvekPhysicsPhantomObject* character)
{
    if (!body || !character)
        return true;
    // Owner 0 is left out, since two sides without an entity would otherwise count as one owner.
    if (body->owner != 0 && body->owner == character->owner)
        return false;
    return EntitiesMayMeet(body->owner, Morvek::kMyEntities, character->owner, Morvek::kMyCharacters);
}

bool RenCollisionFilter::ShouldCollide(MorvekPhysicsPhantomObject* a, MorvekPhysicsPhantomObject* b)
{
    return !a || !b || EntitiesMayMeet(a->owner, Morvek::kMyCharacters, b->owner, Morvek::kMyCharacters);
}

namespace {
std::atomic<AttackerCollisionListener::Handoff> gAttackerHandoff{nullptr};
} // namespace

void AttackerCollisionListener::SetHandoff(Handoff handoff) { gAttackerHandoff = handoff; }

void AttackerCollisionListener::ContactCallback(const MorvekPhysics::CollisionData& data)
{
    // Read once, so a SetHandoff(nullptr) between the test and the call cannot make the call go
    // through null.
    const Handoff handoff = gAttackerHandoff;
    if (handoff == nullptr || data.ownEntity == nullptr || data.otherEntity == nullptr)
        return;
    const auto* own = dynamic_cast<const MorvekPhysicsEntity_Havok*>(data.ownEntity);
    const auto* other = dynamic_cast<const MorvekPhysicsEntity_Havok*>(data.otherEntity);
    // One flagged side is enough to stop the handoff; a side that is not a
    // MorvekPhysicsEntity_Havok adds no flags.
    const uint32_t types = (own ? own->GetTypeFlags() : 0u) | (other ? other->GetTypeFlags() : 0u);
    if (types & MorvekCollisionFlags::kKeyframedBodyPart)
        return;
    handoff(data.ownEntity->owner, data.otherEntity->owner);
}

void SoundCollisionListener::ContactCallback(const MorvekPhysics::CollisionData& data)
{
    // The contact's first body is the other side, its second this listener's.
    const MorvekPhysicsEntity_Base* first = data.otherEntity;
    const MorvekPhysicsEntity_Base* second = data.ownEntity;
    if (first == nullptr || second == nullptr || data.kind != MorvekPhysics::kContactImpact)
        return;
    const Morvek::Ren* a = Morvek::RenGetRecord(first->owner);
    const Morvek::Ren* b = Morvek::RenGetRecord(second->owner);
    if (a == nullptr || b == nullptr || a == b)
        return;
    const float strength = CollisionTagger::kContactSpeedScale * data.speed;
    // The negated form also drops a NaN strength.
    if (!(strength > CollisionTagger::kMinContactStrength))
        return;
    CollisionTagger::HitRecord hit;
    hit.position = VintraMath::Vec4(data.position[0], data.position[1], data.position[2], 1.0f);
    hit.normal = VintraMath::Vec4(data.normal[0], data.normal[1], data.normal[2]);
    hit.set = true;
    CollisionTagger& tagger = CollisionTagger::Get();
    const CollisionTagger::Services& services = CollisionTagger::GetServices();
    const auto driving = [&services](uint32_t ren) { return services.behaviourDriving && services.behaviourDriving(ren); };
    const auto part = [&services](uint32_t ren, const MorvekPhysicsEntity_Base* body) {
        return services.physicalPart ? services.physicalPart(ren, body) : 0u;
    };
    // When both sides are driven, only the first gets the body-fall. Strength is scaled by the
    // falling body's mass, here otherMass because first is the other side, so a mass of 0 gives
    // strength 0. The word passed on is the struck side's: word2 goes with second, word1 with
    // first.
    if (driving(a->renID)) {
        hit.bone = part(a->renID, first);
        hit.hitRen = b->renID;
        tagger.QueueBodyfallSound(a->renID, hit, strength * data.otherMass, data.word2);
    } else if (driving(b->renID)) {
        hit.bone = part(b->renID, second);
        hit.hitRen = a->renID;
        tagger.QueueBodyfallSound(b->renID, hit, strength * data.ownMass, data.word1);
    } else {
        hit.hitRen = b->renID;
        tagger.ContactResponseForRen(a->renID, hit, strength, data.word1, data.word2);
    }
}

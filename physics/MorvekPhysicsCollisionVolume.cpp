/*
 * Implements regions that report which bodies and characters overlap them. A volume wraps a kit
 * phantom of one of two kinds, and IsBox decides which calls apply: bounds on a box phantom, or
 * transform, position and sphere radius on a shape phantom. SetPhantom stamps the phantom with a
 * filter marker and a pointer back to the volume, which the collision filter uses to find the
 * volume's words. A changed collision word makes the world filter the phantom again, and
 * GetOverlaps turns the kit's collidables into engine objects.
 */
#include "physics/MorvekPhysicsCollisionVolume.h"

#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/ScaledShapeCopy.h"

#include "hkpCompoundShapes.h"
#include "hkpConvexShapes.h"
#include "hkpPhantom.h"
#include "hkpRigidBody.h"
#include "hkpWorld.h"

namespace {

// What a collidable overlapping a volume is to the game: an entity's body
// or a character's phantom; anything else is neither.
struct Candidate {
    MorvekPhysicsEntity_Havok* entity = nullptr;
    MorvekPhysicsPhantomObject* character = nullptr;

    // Volumes come out as neither, since CharacterOf refuses their filter marker.
    explicit Candidate(const hkpCollidable* collidable)
    {
        if (collidable == nullptr)
            return;
        if (collidable->getType() == hkpCollidable::TYPE_ENTITY)
            entity = MorvekPhysicsEntity_Havok::FromRigidBody(dynamic_cast<const hkpRigidBody*>(collidable->getOwner()));
        else
            character = MorvekPhysicsCollisionFilter_Havok::CharacterOf(*collidable);
    }
    bool Found() const { return entity || character; }
    uint32_t Owner() const { return entity ? entity->owner : character ? character->owner : 0; }
};

// Writes overlapping objects into the outputs while they have room.
struct OverlapWriter {
    bool skipOwner;
    uint32_t ownerHandle;
    MorvekPhysicsEntity_Base** entities;
    int entityRoom;
    int entitiesWritten = 0;
    MorvekPhysicsPhantomObject** characters;
    int characterRoom;
    int charactersWritten = 0;
    bool found = false;

    void Visit(const hkpCollidable* collidable)
    {
        const Candidate candidate(collidable);
        if (!candidate.Found() || (skipOwner && candidate.Owner() == ownerHandle))
            return;
        // Set before the room is looked at, so an overlap that no longer fits in the output still
        // counts.
        found = true;
        if (candidate.entity && entitiesWritten < entityRoom)
            entities[entitiesWritten++] = candidate.entity;
        else if (candidate.character && charactersWritten < characterRoom)
            characters[charactersWritten++] = candidate.character;
    }
};

} // namespace

MorvekPhysicsCollisionVolume_Base::MorvekPhysicsCollisionVolume_Base()
{
    typeWord = MorvekCollisionFlags::kCollisionVolume;
    // The base class starts out with a character's words. kAll without kCollisionVolume is 0x11ff,
    // so the type 0x200 of one volume misses the default collision word of another.
    collisionWord = MorvekCollisionFlags::kVolumeCollision;
    MorvekPhysicsRegistry::Get().volumes.push_back(this);
}

MorvekPhysicsCollisionVolume_Base::~MorvekPhysicsCollisionVolume_Base()
{
    MorvekPhysicsRegistry::Remove(MorvekPhysicsRegistry::Get().volumes, this);
}

MorvekPhysicsCollisionVolume_Havok::MorvekPhysicsCollisionVolume_Havok() = default;

MorvekPhysicsCollisionVolume_Havok::~MorvekPhysicsCollisionVolume_Havok()
{
    if (m_world)
        m_world->RemoveCollisionVolume(this);
    SetPhantom(nullptr);
}

void MorvekPhysicsCollisionVolume_Havok::SetPhantom(hkpPhantom* phantom)
{
    if (m_phantom && m_phantom != phantom) {
        // The phantom may live on through other references, so its pointer back here is wiped
        // before ours is dropped; PhantomOwner then yields null, not a dead volume.
        m_phantom->setUserData(0);
        m_phantom->removeReference();
    }
    m_phantom = phantom;
    if (m_phantom) {
        // The cast to the base comes first because PhantomOwner reads the number back as that base
        // type, and a derived object's address need not equal its base's.
        m_phantom->setUserData(reinterpret_cast<hkUlong>(static_cast<MorvekPhysicsPhantomObject*>(this)));
        m_phantom->getCollidableRw()->setCollisionFilterInfo(kVolumePhantomFilterInfo);
    }
}

bool MorvekPhysicsCollisionVolume_Havok::IsBox() const
{
    // False also when there is no phantom, so the shape operations test m_phantom on their own
    // before casting, while the box operations need only this.
    return m_phantom && m_phantom->getType() == HK_PHANTOM_AABB;
}

bool MorvekPhysicsCollisionVolume_Havok::GetTransform(VintraMath::Mat44& out) const
{
    if (!m_phantom || IsBox())
        return false;
    out = MorvekPhysics::HavokTransformToMat44(static_cast<const hkpShapePhantom*>(m_phantom)->getTransform());
    return true;
}

bool MorvekPhysicsCollisionVolume_Havok::SetTransform(const VintraMath::Mat44& transform)
{
    if (!m_phantom || IsBox())
        return false;
    static_cast<hkpShapePhantom*>(m_phantom)->setTransform(MorvekPhysics::Mat44ToHavokTransform(transform));
    return true;
}

bool MorvekPhysicsCollisionVolume_Havok::GetPosition(VintraMath::Vec4& out) const
{
    if (!m_phantom || IsBox())
        return false;
    const hkVector4& t = static_cast<const hkpShapePhantom*>(m_phantom)->getTransform().getTranslation();
    out = VintraMath::Vec4(t(0), t(1), t(2), 0.0f);
    return true;
}

bool MorvekPhysicsCollisionVolume_Havok::SetPosition(const VintraMath::Vec4& position)
{
    if (!m_phantom || IsBox())
        return false;
    static_cast<hkpShapePhantom*>(m_phantom)->setPosition(hkVector4(position.x, position.y, position.z, 0.0f), 0.0f);
    return true;
}

bool MorvekPhysicsCollisionVolume_Havok::SetAabb(const VintraMath::Vec4& minimum, const VintraMath::Vec4& maximum)
{
    if (!IsBox())
        return false;
    static_cast<hkpAabbPhantom*>(m_phantom)->setAabb(
        hkAabb{hkVector4(minimum.x, minimum.y, minimum.z), hkVector4(maximum.x, maximum.y, maximum.z)});
    return true;
}

bool MorvekPhysicsCollisionVolume_Havok::GetAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const
{
    if (!IsBox())
        return false;
    const hkAabb& box = static_cast<const hkpAabbPhantom*>(m_phantom)->getAabb();
    minimum = VintraMath::Vec4(box.m_min(0), box.m_min(1), box.m_min(2), 0.0f);
    maximum = VintraMath::Vec4(box.m_max(0), box.m_max(1), box.m_max(2), 0.0f);
    return true;
}

bool MorvekPhysicsCollisionVolume_Havok::GetOverlaps(bool skipOwner, uint32_t ownerHandle,
                                                     MorvekPhysicsEntity_Base** entities, int* entityCount,
                                                     MorvekPhysicsPhantomObject** characters, int* characterCount)
{
    // On this path the counts keep their entry values, so a caller must look at the result before
    // reading them as numbers written.
    if (m_world == nullptr || m_phantom == nullptr || m_phantom->getWorld() == nullptr)
        return false;
    // Room is 0 when the array or its count is null or the count is negative, so the writer never
    // touches a missing array. An entry count of 4 allows four entities.
    OverlapWriter writer{skipOwner, ownerHandle, entities, entities && entityCount ? std::max(*entityCount, 0) : 0, 0,
                         characters, characters && characterCount ? std::max(*characterCount, 0) : 0};
    const bool anyOutput = writer.entityRoom > 0 || writer.characterRoom > 0;
    if (IsBox()) {
        if (anyOutput)
            for (const hkpCollidable* collidable : m_phantom->getOverlappingCollidables())
                writer.Visit(collidable);
    } else {
        auto* phantom = static_cast<hkpShapePhantom*>(m_phantom);
        // Stopping at the first hit is enough only for a plain yes or no; with skipOwner that one
        // hit could belong to the skipped owner while another behind it counts.
        if (skipOwner || anyOutput) {
            hkpAllCdBodyPairCollector pairs;
            phantom->getPenetrations(pairs);
            for (const hkpRootCdBodyPair& pair : pairs.getHits()) {
                // The volume may stand on either side of the pair, so both go in and the volume's
                // own side drops out as no candidate.
                writer.Visit(pair.m_rootCollidableA);
                writer.Visit(pair.m_rootCollidableB);
            }
        } else {
            hkpFirstCdBodyPairCollector first;
            phantom->getPenetrations(first);
            writer.found = first.hasHit();
        }
    }
    if (entityCount)
        *entityCount = writer.entitiesWritten;
    if (characterCount)
        *characterCount = writer.charactersWritten;
    return writer.found;
}

bool MorvekPhysicsCollisionVolume_Havok::SetCollisionFlags(uint32_t flags)
{
    // AddCollisionFlags and RemoveCollisionFlags come through here too, so adding bits already set
    // costs no re-filtering: 0x11ff | 0x2 is still 0x11ff.
    if (flags == collisionWord)
        return true;
    collisionWord = flags;
    Refilter();
    return true;
}

void MorvekPhysicsCollisionVolume_Havok::Refilter()
{
    if (m_world == nullptr || m_phantom == nullptr || m_world->GetHavokWorld() == nullptr)
        return;
    m_world->Lock();
    // The volume may know its world while the phantom sits in none or another, so this is checked
    // under the lock before the kit world is asked to update it.
    if (m_phantom->getWorld() == m_world->GetHavokWorld())
        m_world->GetHavokWorld()->updateCollisionFilterOnPhantom(m_phantom, HK_UPDATE_COLLECTION_FILTER_PROCESS_SHAPE_COLLECTIONS);
    m_world->Unlock();
    // Goes up even when the world check above skipped the update.
    ++m_refilterCount;
}

bool MorvekPhysicsCollisionVolume_Havok::AddVolumeListener(MorvekPhysicsVolumeListener* listener)
{
    if (listener == nullptr || listener->kitListener == nullptr || m_phantom == nullptr)
        return false;
    // The listener hangs on the phantom, not the volume, so SetPhantom doesn't carry it over to a
    // new one, and it has room to name just one volume.
    m_phantom->addPhantomOverlapListener(listener->kitListener);
    listener->volume = this;
    return true;
}

bool MorvekPhysicsCollisionVolume_Havok::RemoveVolumeListener(MorvekPhysicsVolumeListener* listener)
{
    if (listener == nullptr || listener->kitListener == nullptr || m_phantom == nullptr)
        return false;
    m_phantom->removePhantomOverlapListener(listener->kitListener);
    listener->volume = nullptr;
    return true;
}

bool MorvekPhysicsCollisionVolume_Havok::SetSphereRadius(float radius)
{
    if (m_phantom == nullptr || IsBox())
        return false;
    if (m_world)
        m_world->Lock();
    const hkpShape* shape = m_phantom->getCollidable()->getShape();
    if (m_world)
        m_world->Unlock();
    // At most one wrapper is peeled off: a sphere inside a translate shape is found, but with a
    // second wrapper in between the type test below fails and the answer is false.
    if (shape && shape->getType() == HK_SHAPE_CONVEX_TRANSLATE)
        shape = static_cast<const hkpConvexTranslateShape*>(shape)->getChildShape();
    else if (shape && shape->getType() == HK_SHAPE_CONVEX_TRANSFORM)
        shape = static_cast<const hkpConvexTransformShape*>(shape)->getChildShape();
    else if (shape && shape->getType() == HK_SHAPE_TRANSFORM)
        shape = static_cast<const hkpTransformShape*>(shape)->getChildShape();
    if (shape == nullptr || shape->getType() != HK_SHAPE_SPHERE)
        return false;
    // The phantom holds the shape as the kit hands it out; the kit changes it
    // in place. Placing the phantom again where it stands brings its box and
    // overlaps up to the new size.
    const_cast<hkpSphereShape*>(static_cast<const hkpSphereShape*>(shape))->setRadius(radius);
    auto* phantom = static_cast<hkpShapePhantom*>(m_phantom);
    if (m_world)
        m_world->Lock();
    // The transform is copied first, because setTransform would otherwise read its argument from
    // the very member it overwrites.
    phantom->setTransform(hkTransform(phantom->getTransform()));
    if (m_world)
        m_world->Unlock();
    return true;
}

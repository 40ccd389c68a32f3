/*
 * Answers the physics kit's questions about which collidables may touch and which a ray may hit.
 * The kit holds a small adapter that forwards each question to the engine filter, where Describe
 * reduces a collidable to a Side with its type and collision words. Pairs then pass a chain of
 * refusals, with the word test near the end and the ShouldCollide hooks last. BeginCast and the
 * SetIgnored calls load state that later questions read, and EndCast clears both, so a cast has to
 * bracket its queries with them.
 */
#include "physics/MorvekPhysicsCollisionFilter.h"

#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpPhantom.h"
#include "hkpRigidBody.h"

#include <algorithm>

using namespace MorvekCollisionFlags;

namespace {

// The kit's side of an engine filter: the kit asks it about pairs and rays.
// It may outlive its engine filter while the kit still holds it.
class Morvek_hkCollisionFilter : public hkpCollisionFilter {
public:
    explicit Morvek_hkCollisionFilter(MorvekPhysicsCollisionFilter_Havok* owner) : m_owner(owner) {}
    void Detach() { m_owner = nullptr; }

    using hkpCollisionFilter::isCollisionEnabled;
    bool isCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const override
    {
        return m_owner == nullptr || m_owner->IsPairEnabled(a, b);
    }
    bool isCollisionEnabled(const hkpWorldRayCastInput&, const hkpCollidable& collidable) const override
    {
        return m_owner == nullptr || m_owner->IsRayEnabled(collidable);
    }

private:
    MorvekPhysicsCollisionFilter_Havok* m_owner;
};

bool HasUpperBits(uint32_t info)
{
    return (info & 0xFFFF0000u) != 0;
}

uint32_t TypeOfMotion(const hkpRigidBody& body)
{
    switch (body.getMotionType()) {
    case hkpMotion::MOTION_FIXED: return kStatic;
    case hkpMotion::MOTION_KEYFRAMED: return kKeyframed;
    default: return kDynamic;
    }
}

template <class T>
bool InList(T* const* list, int count, const T* item)
{
    return item && std::find(list, list + count, item) != list + count;
}

} // namespace

// One side of a decision: what the collidable is and its words.
struct MorvekPhysicsCollisionFilter_Havok::Side {
    const hkpRigidBody* body = nullptr;
    MorvekPhysicsEntity_Havok* entity = nullptr;
    MorvekPhysicsPhantomObject* character = nullptr;
    MorvekPhysicsPhantomObject* volume = nullptr;
    bool phantom = false;
    uint32_t type = 0;
    // Stays at kAll (0x13ff) without an engine object, so a type made only of bits outside it,
    // such as kCamera (0x4000), misses this side unless a cast widens the word.
    uint32_t collision = kAll;

    bool Foreign() const { return phantom && !character && !volume; }
    uint32_t Owner() const { return entity ? entity->owner : character ? character->owner : 0; }
};

MorvekPhysicsCollisionFilter_Havok::MorvekPhysicsCollisionFilter_Havok()
{
    MorvekPhysicsRegistry::Get().collisionFilters.push_back(this);
}

MorvekPhysicsCollisionFilter_Havok::~MorvekPhysicsCollisionFilter_Havok()
{
    if (m_world)
        m_world->RemoveCollisionFilter(this);
    if (m_kitFilter) {
        // Detaching must come before the reference is dropped: the kit may keep the adapter alive,
        // and releasing first could leave no object to detach.
        static_cast<Morvek_hkCollisionFilter*>(m_kitFilter)->Detach();
        m_kitFilter->removeReference();
    }
    MorvekPhysicsRegistry::Remove(MorvekPhysicsRegistry::Get().collisionFilters, this);
}

bool MorvekPhysicsCollisionFilter_Havok::Initialize()
{
    if (m_kitFilter == nullptr)
        m_kitFilter = new Morvek_hkCollisionFilter(this);
    return true;
}

namespace {

template <class T>
void CopyList(T* out, int& outCount, const T* list, int count)
{
    // A count of 200 becomes 128 and -3 becomes 0; entries past the limit are dropped and the
    // setters still return true.
    outCount = std::clamp(count, 0, MorvekPhysicsCollisionFilter_Base::kMaxIgnored);
    if (list && outCount > 0)
        std::copy(list, list + outCount, out);
    else
        outCount = 0;  // a count without its list would read stale entries
}

} // namespace

bool MorvekPhysicsCollisionFilter_Havok::SetIgnoredEntities(int set, MorvekPhysicsEntity_Havok* const* list, int count)
{
    // Only set 0 is backed by a list; another number is refused and leaves the current entries as
    // they are.
    if (set != 0)
        return false;
    CopyList(m_ignoredEntities, m_ignoredEntityCount, list, count);
    return true;
}

bool MorvekPhysicsCollisionFilter_Havok::SetIgnoredCharacters(int set, MorvekPhysicsPhantomObject* const* list, int count)
{
    if (set != 0)
        return false;
    CopyList(m_ignoredCharacters, m_ignoredCharacterCount, list, count);
    return true;
}

bool MorvekPhysicsCollisionFilter_Havok::SetIgnoredRens(int set, const uint32_t* list, int count)
{
    if (set != 0)
        return false;
    CopyList(m_ignoredRens, m_ignoredRenCount, list, count);
    return true;
}

void MorvekPhysicsCollisionFilter_Havok::BeginCast(const MorvekCastFilterState& cast)
{
    m_cast = cast;
}

void MorvekPhysicsCollisionFilter_Havok::EndCast()
{
    // Resetting the counts is enough to empty the lists: the old pointers stay in the arrays, but
    // searches stop at the count.
    m_cast = MorvekCastFilterState{};
    m_ignoredEntityCount = m_ignoredCharacterCount = m_ignoredRenCount = 0;
}

MorvekPhysicsCollisionFilter_Havok::Side MorvekPhysicsCollisionFilter_Havok::Describe(const hkpCollidable& collidable) const
{
    Side side;
    const hkpWorldObject* object = collidable.getOwner();
    if (collidable.getType() == hkpCollidable::TYPE_ENTITY) {
        side.body = dynamic_cast<const hkpRigidBody*>(object);
        side.entity = MorvekPhysicsEntity_Havok::FromRigidBody(side.body);
        if (side.entity) {
            side.type = side.entity->GetTypeFlags();
            side.collision = side.entity->GetCollisionFlags();
        } else if (side.body) {
            side.type = HasUpperBits(side.body->getCollisionFilterInfo()) ? kVurizize : TypeOfMotion(*side.body);
        }
        return side;
    }
    side.phantom = true;
    const uint32_t info = collidable.getCollisionFilterInfo();
    side.volume = VolumeOf(collidable);
    side.character = CharacterOf(collidable);
    // At most one of the two is set, since VolumeOf accepts only the marker 0xF000 and CharacterOf
    // refuses it.
    if (MorvekPhysicsPhantomObject* engineObject = side.character ? side.character : side.volume) {
        side.type = engineObject->typeWord;
        side.collision = engineObject->collisionWord;
    } else {
        side.type = HasUpperBits(info) ? kVurizizePhantom : kCollisionVolume;
    }
    return side;
}

namespace {

MorvekPhysicsPhantomObject* PhantomOwner(const hkpCollidable& collidable)
{
    const hkpWorldObject* object = collidable.getOwner();
    if (collidable.getType() != hkpCollidable::TYPE_PHANTOM || object == nullptr)
        return nullptr;
    // The user data must have been stored as a pointer to this exact base type, as SetPhantom of
    // the collision volume does; zero reads back as null.
    return reinterpret_cast<MorvekPhysicsPhantomObject*>(object->getUserData());
}

} // namespace

MorvekPhysicsPhantomObject* MorvekPhysicsCollisionFilter_Havok::CharacterOf(const hkpCollidable& collidable)
{
    const uint32_t info = collidable.getCollisionFilterInfo();
    return info != kVolumePhantomFilterInfo && !HasUpperBits(info) ? PhantomOwner(collidable) : nullptr;
}

MorvekPhysicsPhantomObject* MorvekPhysicsCollisionFilter_Havok::VolumeOf(const hkpCollidable& collidable)
{
    return collidable.getCollisionFilterInfo() == kVolumePhantomFilterInfo ? PhantomOwner(collidable) : nullptr;
}

bool MorvekPhysicsCollisionFilter_Havok::IsIgnored(const Side& side) const
{
    if (InList(m_ignoredEntities, m_ignoredEntityCount, side.entity))
        return true;
    if (InList(m_ignoredCharacters, m_ignoredCharacterCount, side.character))
        return true;
    const uint32_t owner = side.Owner();
    // Without the entity or character check, an owner handle of 0 in the list would match sides
    // that have no owner at all, such as bodies without an entity.
    return (side.entity || side.character) && std::find(m_ignoredRens, m_ignoredRens + m_ignoredRenCount, owner) !=
                                                  m_ignoredRens + m_ignoredRenCount;
}

bool MorvekPhysicsCollisionFilter_Havok::IsPairEnabled(const hkpCollidable& a, const hkpCollidable& b)
{
    MorvekPhysicsWorld_Havok::SScopedIsInCollisionFilter inFilter;
    Side sa = Describe(a);
    Side sb = Describe(b);
    // A body swept by a linear cast meets fixed bodies whatever its own motion.
    const bool sweptPair = m_cast.linear && m_cast.entity && (sa.entity == m_cast.entity || sb.entity == m_cast.entity);
    if (!sweptPair && sa.body && sb.body && sa.body->isFixedOrKeyframed() && sb.body->isFixedOrKeyframed())
        return false;
    // Tested both ways round because either argument may be the character, and ahead of the cast
    // words, so not even castFlag lets a character meet its own body.
    if ((sa.character && sb.body && sa.character->associatedBody == sb.body) ||
        (sb.character && sa.body && sb.character->associatedBody == sa.body))
        return false;

    if (m_cast.linear) {
        // For pairs the ignore lists count only during a linear cast; filling them without
        // BeginCast changes nothing here.
        if (IsIgnored(sa) || IsIgnored(sb))
            return false;
        for (auto [self, other] : {std::pair{&sa, &sb}, std::pair{&sb, &sa}}) {
            // A cast entity takes precedence over a cast character. The null check matters: a null
            // cast character would otherwise equal the null character of ordinary bodies and make
            // them the caster.
            const bool isCaster = m_cast.entity ? self->entity == m_cast.entity
                                                : (m_cast.character && self->character == m_cast.character);
            if (!isCaster)
                continue;
            self->type = m_cast.typeWord;
            self->collision = m_cast.collisionWord;
            // With these two words all ones, one half of the word test always passes. A cast
            // collision word of kStatic (0x1) then hits a type of 0x1 and misses kDynamic (0x2),
            // whatever the other side's own collision word says.
            if (m_cast.castFlag) {
                self->type = 0xFFFFFFFFu;
                other->collision = 0xFFFFFFFFu;
            }
            break;
        }
    }

    if ((sa.character && sb.Foreign()) || (sb.character && sa.Foreign()) || (sa.Foreign() && sb.Foreign()))
        return false;
    // Both directions must share a bit. Two volumes with their default words fail: type 0x200
    // against collision 0x11ff gives 0.
    if ((sa.type & sb.collision) == 0 || (sa.collision & sb.type) == 0)
        return false;

    // The hooks can only veto, since pairs refused above never get here. Mixed pairs are passed
    // entity first, whichever order the kit used; pairs with a volume, a foreign phantom or a body
    // without an entity are settled by the words alone.
    if (sa.entity && sb.entity)
        return ShouldCollide(sa.entity, sb.entity);
    if (sa.entity && sb.character)
        return ShouldCollide(sa.entity, sb.character);
    if (sb.entity && sa.character)
        return ShouldCollide(sb.entity, sa.character);
    if (sa.character && sb.character)
        return ShouldCollide(sa.character, sb.character);
    return true;
}

bool MorvekPhysicsCollisionFilter_Havok::IsRayEnabled(const hkpCollidable& target)
{
    if (!m_cast.ray)
        return true;
    MorvekPhysicsWorld_Havok::SScopedIsInCollisionFilter inFilter;
    const Side side = Describe(target);
    if (side.phantom) {
        if ((m_ignoredCharacterCount > 0 || m_ignoredRenCount > 0) && side.character && IsIgnored(side))
            return false;
    } else if (side.body) {
        if ((m_ignoredEntityCount > 0 || m_ignoredRenCount > 0) && side.entity && IsIgnored(side))
            return false;
    } else {
        return false;
    }
    // Volumes, foreign phantoms and bodies without an entity have no say of their own: for them
    // only the ray's collision word against their type counts. With the default 0x11bf a ray
    // passes a volume by, as 0x200 & 0x11bf is 0.
    const bool bothTests = side.character || side.entity;
    if (bothTests && !m_cast.castFlag && (side.collision & m_cast.typeWord) == 0)
        return false;
    return (side.type & m_cast.collisionWord) != 0;
}

// What holds up an entity: the support found below the spine of a ragdoll a
// physical behaviour drives, the support of a body-only entity, and the
// mapping between the entity's bodies and their name keys.
#include "physics/MorvekPhysicsCharacter.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"

namespace Morvek {

namespace {

constexpr uint32_t kSupportRayWord = 0x11BF;
constexpr uint32_t kSupportRayMask = 0x180005;        // fixed, keyframed and navigation surfaces
// Differs from the mask above in one bit: 0x1C0005 is 0x180005 with 0x40000 added.
constexpr uint32_t kPlayerSupportRayMask = 0x1C0005;  // and the player's own navigation

// Only the first registered world is ever asked. With no world registered the result is null,
// which CastDown reports as no hit.
MorvekPhysicsWorld_Havok* SupportWorld()
{
    const auto& worlds = MorvekPhysicsRegistry::Get().worlds;
    return worlds.empty() ? nullptr : worlds.front();
}

// A closest-hit ray straight down from the point, the entity itself not hit.
bool CastDown(uint32_t ren, const VintraMath::Vec4& from, float depth, bool player, MorvekPhysics::CastHit& hit)
{
    MorvekPhysicsWorld_Havok* world = SupportWorld();
    if (world == nullptr)
        return false;
    // Down is negative y, so depth must be positive: from y = 3 with a depth of 1 the ray ends at
    // y = 2. Anything lower is not found.
    const float start[4] = {from.x, from.y, from.z, 1.0f};
    const float end[4] = {from.x, from.y - depth, from.z, 1.0f};
    MorvekPhysics::CastInput input;
    input.SetupInput(start, end, nullptr, kSupportRayWord, player ? kPlayerSupportRayMask : kSupportRayMask, false,
                     "support");
    // The ray starts at the entity's own spine or position, so without this its own bodies could
    // be the closest hit and it would seem to hold itself up.
    input.ignoredRens[0] = ren;
    input.ignoredRenCount = 1;
    return world->CastRayClosest(input, hit, nullptr);
}

// The entity of a body or, without one, of a character.
uint32_t RenOfSupport(const MorvekPhysicsEntity_Base* entity, const MorvekPhysicsPhantomObject* character)
{
    // A body wins over a character when both are given.
    if (entity)
        return entity->owner;
    return character ? character->owner : kNoRen;
}

} // namespace

// The listener list holds a raw pointer to this object, so it has to be taken off before the
// memory goes.
PhysicsComp::VurizizeSupportInfo::~VurizizeSupportInfo() { Unregister(); }

// Called for destroyed bodies while registered. It clears just the body pointer: supported keeps
// its value until the next refresh, so a caller can be told "supported" and still get a null body.
void PhysicsComp::VurizizeSupportInfo::EntityDestroyed(MorvekPhysicsEntity_Base* entity)
{
    if (entity == supportingEntity)
        supportingEntity = nullptr;
}

// May be called on every refresh, as the flag keeps the listener from being added twice. If the
// manager does not exist yet, the flag stays false and the next call tries again.
void PhysicsComp::VurizizeSupportInfo::Register()
{
    if (registered)
        return;
    if (MorvekPhysicsManager_Havok* physics = MorvekPhysicsManager_Havok::Get()) {
        physics->AddEntityListener(this);
        registered = true;
    }
}

void PhysicsComp::VurizizeSupportInfo::Unregister()
{
    // Deaf to destroyed bodies from here on, it can no longer vouch for the
    // body it found: a body destroyed meanwhile would be handed out freed.
    Forget();
    if (!registered)
        return;
    // The manager may already be gone at shutdown. Then there is no list to leave, and the flag is
    // still cleared.
    if (MorvekPhysicsManager_Havok* physics = MorvekPhysicsManager_Havok::Get())
        physics->RemoveEntityListener(this);
    registered = false;
}

// Leaves the point and the registration as they are, so the point means something only while
// supported is true.
void PhysicsComp::VurizizeSupportInfo::Forget()
{
    supported = false;
    supportingRen = 0;
    supportingEntity = nullptr;
    supportingCharacter = nullptr;
}

// Casts once from the spine and stores the answer for GetVurizizeSupportInfo to hand out later.
// Each return after Forget leaves the entity unsupported.
void PhysicsComp::RefreshVurizizeSupportInfo()
{
    if (!InWorld())
        return;
    // Registered before the cast, so that a body stored below is already being watched for its
    // destruction.
    support.Register();
    // What stood under the spine last time is not what stands there now
    // unless the cast below finds it again.
    support.Forget();
    const PhysicsCompHooks* hooks = Hooks();
    VintraMath::Mat44 spinePart;
    float lowest = 0.0f;
    // The height is tested as "not greater than zero" so that a NaN is turned away along with zero
    // and negative values.
    if (hooks == nullptr || hooks->ragdollSpine == nullptr || !hooks->ragdollSpine(renID, spinePart, lowest) ||
        !(spineHeight > 0.0f))
        return;
    // Row 3 of the matrix holds the translation, here the spine's position.
    const VintraMath::Vec4 spine(spinePart.m[3][0], spinePart.m[3][1], spinePart.m[3][2], 1.0f);
    MorvekPhysics::CastHit hit;
    if (!CastDown(renID, spine, spineHeight, Asks(&PhysicsCompHooks::isPlayer), hit))
        return;
    support.supported = true;
    // A body without an owner still counts as support; supportingRen then keeps the 0 that Forget
    // gave it.
    if (hit.entity && hit.entity->owner != kNoRen)
        support.supportingRen = hit.entity->owner;
    support.supportingEntity = hit.entity;
    support.supportingCharacter = hit.character;
    support.point = hit.position;
}

// Reads the stored result and casts nothing, so it is as old as the last refresh. Each output may
// be null.
bool PhysicsComp::GetVurizizeSupportInfo(VintraMath::Vec4* point, MorvekPhysicsEntity_Base** entity,
                                         MorvekPhysicsPhantomObject** character) const
{
    if (point)
        *point = support.point;
    if (entity)
        *entity = support.supportingEntity;
    if (character)
        *character = support.supportingCharacter;
    return support.supported;
}

bool PhysicsComp::IsSupported(VintraMath::Vec4* point, uint32_t* supportingRen, MorvekPhysicsEntity_Base** entity,
                              MorvekPhysicsPhantomObject** character, VintraMath::Vec4* normal, bool* steep,
                              uint32_t* surface) const
{
    // These three are set before any return, so a caller can read them even on false. The point,
    // normal, entity and character are not preset and may come back untouched.
    if (supportingRen)
        *supportingRen = kNoRen;
    if (steep)
        *steep = false;
    if (surface)
        *surface = 0;
    if (!InWorld())
        return false;
    // A ragdoll driven by its behaviour answers from the stored cast. It has no normal to give,
    // and steep and surface keep their presets.
    if (Asks(&PhysicsCompHooks::hasAnimation) && Asks(&PhysicsCompHooks::behaviorDriving)) {
        MorvekPhysicsEntity_Base* under = nullptr;
        MorvekPhysicsPhantomObject* walker = nullptr;
        const bool supported = GetVurizizeSupportInfo(point, &under, &walker);
        if (entity)
            *entity = under;
        if (character)
            *character = walker;
        if (supportingRen)
            *supportingRen = RenOfSupport(under, walker);
        return supported;
    }
    // The parameter of the same name hides the member, hence the explicit this.
    if (this->character) {
        // Locals take the result because the caller's pointers may be null, while RenOfSupport
        // needs both values.
        MorvekPhysicsEntity_Base* under = nullptr;
        MorvekPhysicsCharacter_Base* walker = nullptr;
        const bool supported = this->character->GetSupportInfo(normal, &under, &walker, steep, surface);
        if (point)
            this->character->GetPosition(*point);  // the proxy stands on its support
        if (entity)
            *entity = under;
        if (character)
            *character = walker;
        if (supportingRen)
            *supportingRen = RenOfSupport(under, walker);
        return supported;
    }
    const Ren* live = LiveRecord();
    const LocationComp* place = live ? live->location : nullptr;
    if (place == nullptr)
        return false;
    MorvekPhysics::CastHit hit;
    // Body-only entities are cast for on every call, one unit down: placed at y = 5, support is
    // found no lower than y = 4. The player's mask is not used here.
    if (!CastDown(renID, place->Position(), 1.0f, false, hit))
        return false;
    if (point)
        *point = hit.position;
    if (normal)
        *normal = hit.normal;
    if (entity)
        *entity = hit.entity;
    if (character)
        *character = hit.character;
    if (supportingRen)
        *supportingRen = RenOfSupport(hit.entity, hit.character);
    return true;
}

// Returns 0 for no key: when a behaviour drives the entity, when the body is not listed, or when
// its entries have a negative boneIndex.
uint32_t PhysicsComp::GetBodyIdForEntity(const MorvekPhysicsEntity_Base* entity) const
{
    if (Asks(&PhysicsCompHooks::behaviorDriving))
        return 0;
    for (const RenRigidBodyStruct& entry : bodies)
        if (entry.body == entity && entry.boneIndex >= 0)
            return entry.nameKey;
    return 0;
}

// The first entry with the key wins if several share it. The result is null when none matches or a
// behaviour drives the entity.
MorvekPhysicsEntity_Base* PhysicsComp::GetEntityForBodyId(uint32_t key) const
{
    if (Asks(&PhysicsCompHooks::behaviorDriving))
        return nullptr;
    for (const RenRigidBodyStruct& entry : bodies)
        if (entry.nameKey == key)
            return entry.body;
    return nullptr;
}

} // namespace Morvek

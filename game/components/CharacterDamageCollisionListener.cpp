/*
 * Turns physical contacts on a character's body into damage queued on its owner. Contacts reach
 * OnContact from the physics side or from the animation behaviour feedback, both hooked up in the
 * constructor and withdrawn in the destructor. ComputeAndApplyDamage then scales the striker's
 * damage by impact speed and again by the struck bone's group, limits it by a cap that drains over
 * time, and builds the damage record. LoadDamageTable replaces the bone groups, cap and drain rate
 * that this calculation reads. The accumulated total is shared by successive hits, so the result
 * of one hit depends on those shortly before it.
 */
#include "game/components/CharacterDamageCollisionListener.h"

#include "simulation/destruction/DMMComp.h"

#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/Vec3Ops.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/BodyCollisionDamageSchema.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/RenAttribs.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsObjects.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include <algorithm>
#include <cfloat>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr uint32_t kStruckEffectAttrib = 0x5EFA370F;   // the effect played where the body was struck
using VintraMath::kEpsilon;
constexpr int kBehaviourCollisionEvent = 13;
const uint32_t kBodyDamageAssetType = NameCrc("ASSET_TYPE_BODY_COLLISION_DAMAGE");

// Gives all three speed bands the same multiplier, so for a built-in group the impact speed counts
// only through the striker's table.
CollisionGroup BuiltInGroup(std::initializer_list<const char*> bones, float multiplier)
{
    CollisionGroup group;
    for (const char* bone : bones)
        group.bones.push_back(NameCrc(bone));
    group.low = group.medium = group.high = multiplier;
    return group;
}

// The owner of a body or a character; 0 when it has none or it is gone.
RenID LiveOwnerOf(uint32_t owner) { return owner && RenIsValid(owner) ? owner : 0; }

bool HasCharacterComponent(RenID ren)
{
    return IsAIRen(ren) || (gpPlayerManager && gpPlayerManager->GetPlayerComp(ren) != nullptr);
}

// What a body is (its type word and motion); nothing for a body of another kind.
struct StrikingBodyKind {
    uint32_t type = 0;
    bool dynamic = false, fixed = false, keyframed = false;
};
// A null entity gives the empty kind, because dynamic_cast of null yields null. Callers may
// therefore pass a struck body they have not checked.
StrikingBodyKind BodyKindOf(const MorvekPhysicsEntity_Base* entity)
{
    StrikingBodyKind kind;
    if (const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(entity)) {
        kind.type = body->GetTypeFlags();
        kind.dynamic = body->IsDynamic();
        kind.fixed = body->IsFixed();
        kind.keyframed = body->IsKeyframed();
    }
    return kind;
}

// The threshold is compared with the squared length, which also keeps a zero vector from being
// normalised. The fallback is returned as it stands, so it must already be of unit length.
Vec4 UnitOrFallback(const Vec4& v, const Vec4& fallback)
{
    return Dot3(v, v) < kEpsilon ? fallback : Normalised(v);
}

} // namespace

// The speed rule.

bool CharacterDamageCollisionListener::CollisionDamageForSpeed(float& amount, const CollisionDamageParams& table, float speed)
{
    // The amount is written even when the result is false, and then holds the unscaled maximum, so
    // callers must test the result before using it. The comparisons are strict and run from the
    // highest threshold down: a speed exactly equal to lowSpeed does no damage.
    amount = table.maxDamage;
    if (speed > table.highSpeed)
        amount *= table.highMultiplier;
    else if (speed > table.mediumSpeed)
        amount *= table.mediumMultiplier;
    else if (speed > table.lowSpeed)
        amount *= table.lowMultiplier;
    else
        return false;
    return true;
}

const CollisionDamageParams& CharacterDamageCollisionListener::DefaultCollisionDamageTable(bool dynamic)
{
    return dynamic ? GetDynamicCollisionDamageDefaults() : GetStaticCollisionDamageDefaults();
}

bool CharacterDamageCollisionListener::DefaultCollisionDamageForSpeed(float& amount, bool dynamic, float speed)
{
    return CollisionDamageForSpeed(amount, DefaultCollisionDamageTable(dynamic), speed);
}

const std::vector<CollisionGroup>& CharacterDamageCollisionListener::BuiltInGroups()
{
    // Built once on the first call and shared by every listener, so the returned reference stays
    // valid after the call.
    static const std::vector<CollisionGroup> groups = {
        BuiltInGroup({"lUpperArm[0]", "lLowerArm[0]", "lHand[0]", "lMiddle[0]", "rUpperArm[0]", "rLowerArm[0]", "rHand[0]", "rMiddle[0]",
               "lShoulder[0]", "rShoulder[0]", "lThumb[0]", "lIndex[0]", "lRing[0]", "rThumb[0]", "rIndex[0]", "rRing[0]"},
              0.5f),
        BuiltInGroup({"lUpperLeg[0]", "lLowerLeg[0]", "lFoot[0]", "lFoot[1]", "rUpperLeg[0]", "rLowerLeg[0]", "rFoot[0]", "rFoot[1]",
               "TailBase[0]", "Tail[0]", "Tail[1]", "Tail[2]", "Tail[3]"},
              0.5f),
        BuiltInGroup({"Hips[0]", "Spine[0]", "Spine[1]", "Spine[2]", "Spine[3]", "Body[0]"}, 0.75f),
        BuiltInGroup({"Neck[0]", "Neck[2]"}, 1.0f),
    };
    return groups;
}

// Life.

CharacterDamageCollisionListener::CharacterDamageCollisionListener(RenID owner) : mOwner(owner)
{
    // Owned through a raw pointer and deleted in the destructor. It is created even when the owner
    // has no physics component to register it with.
    mContactListener = new CharacterDamageAnimatedListener(this);
    if (PhysicsComp* physics = PhysicsOf(owner))
        physics->AddCollisionListener(mContactListener);
    if (AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr) {
        // The animation component is handed the address of a member of this object, so the
        // feedback must be removed before the object goes. The flag records that there is
        // something to remove.
        animation->AddBehaviorFeedback(&mFeedback);
        mFeedbackBound = true;
    }
}

CharacterDamageCollisionListener::~CharacterDamageCollisionListener()
{
    // The contact listener leaves whatever component it is bound to as it goes.
    if (mContactListener) {
        // Detaching comes before the delete so that no component is left holding a pointer to a
        // freed listener.
        mContactListener->Detach();
        delete mContactListener;
    }
    // The animation component is looked up again rather than remembered, since it may have gone
    // before this listener.
    if (mFeedbackBound)
        if (AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(mOwner) : nullptr)
            animation->RemoveBehaviorFeedback(&mFeedback);
}

int CharacterDamageCollisionListener::LoadDamageTable(uint32_t assetKey)
{
    static const uint32_t kDefaultKey = AssetCatalog::AssetNameCrc("default.bodyCollisionDamage.xml", false);
    const DefBodyCollisionDamage* def = nullptr;
    AutoLockDefAsset lock(assetKey ? assetKey : kDefaultKey, int(kBodyDamageAssetType), &def, kAutoLockNone);
    // A missing definition leaves the current groups, cap and drain rate untouched. A result of 0
    // can also mean that a definition without groups was loaded, and that one does replace them.
    if (def == nullptr)
        return 0;
    std::vector<CollisionGroup> groups;
    groups.reserve(def->mGroupCount);
    for (uint32_t i = 0; def->CollisionGroups && i < def->mGroupCount; ++i) {
        const CollisionGroupDef& source = def->CollisionGroups[i];
        CollisionGroup group;
        group.low = source.LowSpeedDamageMultiplier;
        group.medium = source.MediumSpeedDamageMultiplier;
        group.high = source.HighSpeedDamageMultiplier;
        // Bones are kept as name CRCs, the form in which the struck bone's key arrives. The groups
        // hold no pointer into the definition once it is unlocked.
        for (uint32_t b = 0; source.Bones && b < source.mBoneCount; ++b)
            group.bones.push_back(NameCrc(source.Bones[b] ? source.Bones[b] : ""));
        groups.push_back(std::move(group));
    }
    mDamageCap = def->damageCap;
    mDrainRate = def->damageCapDrainRate;
    mGroups = std::move(groups);
    mHasTable = true;
    return int(mGroups.size());
}

// Contacts.

void CharacterDamageCollisionListener::OnContact(const MorvekPhysics::CollisionData& contact, MorvekPhysics::CollisionResult&,
                                                 uint32_t bodyKey)
{
    RenID striker = 0;
    if (contact.otherEntity)
        striker = LiveOwnerOf(contact.otherEntity->owner);
    else if (contact.otherCharacter)
        striker = LiveOwnerOf(contact.otherCharacter->owner);
    // Used only when the striker has no physics component; otherwise its cached velocity gives the
    // direction. That velocity can be near zero, which is handled when the hit info is filled in.
    Vec4 direction(1, 0, 0, 1);
    if (const PhysicsComp* physics = striker ? PhysicsOf(striker) : nullptr)
        direction = physics->cachedVelocity;
    const Vec4 normal(contact.normal[0], contact.normal[1], contact.normal[2], 0.0f);
    ComputeAndApplyDamage(contact.otherEntity, contact.ownEntity, contact.speed, contact, normal, direction, bodyKey);
}

float CharacterDamageCollisionListener::ComputeAndApplyAnimatedDamage(MorvekPhysicsEntity_Base* striker,
                                                                      MorvekPhysicsEntity_Base* struck, float speed,
                                                                      const MorvekPhysics::CollisionData& contact,
                                                                      const Vec4& normal, const Vec4& direction, uint32_t bodyKey)
{
    // The earlier value is put back rather than false, so an owner that had already turned
    // animated damage on keeps it.
    const bool saved = mDamageWhenAnimated;
    mDamageWhenAnimated = true;
    const float amount = ComputeAndApplyDamage(striker, struck, speed, contact, normal, direction, bodyKey);
    mDamageWhenAnimated = saved;
    return amount;
}

float CharacterDamageCollisionListener::ComputeAndApplyDamage(MorvekPhysicsEntity_Base* striker, MorvekPhysicsEntity_Base* struck,
                                                              float speed, const MorvekPhysics::CollisionData& contact,
                                                              const Vec4& normal, const Vec4& direction, uint32_t bodyKey)
{
    using namespace MorvekCollisionFlags;
    if (!mEnabled || bodyKey == 0 || striker == nullptr)
        return 0.0f;
    // A striker without a live owner is ignored, and so is one belonging to this character, so its
    // own body parts cannot hurt it.
    const RenID strikerRen = LiveOwnerOf(striker->owner);
    if (strikerRen == 0 || strikerRen == mOwner)
        return 0.0f;
    // Bodies that follow the animation hurt only when the owner asks for it.
    const StrikingBodyKind kind = BodyKindOf(striker);
    if (!mDamageWhenAnimated && ((kind.type & kKeyframedBodyPart) || (BodyKindOf(struck).type & kKeyframedBodyPart)))
        return 0.0f;

    // The striker's speed table: its physics component's own, or without a
    // physics component its destructible object's, else the default of its kind.
    const CollisionDamageParams* table = nullptr;
    bool destructible = false;
    // The destructible object is consulted only when there is no physics component. A physics
    // component without a table of its own leads straight to the default.
    if (const PhysicsComp* physics = PhysicsOf(strikerRen)) {
        table = physics->collisionDamage.get();
    } else if (const DMMComp* object = GetDMMComp(strikerRen)) {
        table = object->mCollisionDamage;
        destructible = true;
    }
    // A keyframed body part counts as moving here, so an animated limb without its own table uses
    // the dynamic defaults even though its body is not dynamic.
    const bool dynamic = kind.dynamic || (kind.type & kKeyframedBodyPart) != 0;
    if (table == nullptr)
        table = &DefaultCollisionDamageTable(dynamic);
    float amount = 0.0f;
    if (!CollisionDamageForSpeed(amount, *table, speed))
        return 0.0f;

    // The struck bone's group; a bone in no group takes nothing.
    const std::vector<CollisionGroup>& groups = Groups();
    // The first group listing the bone wins, so when a loaded table names a bone in two groups
    // their order decides.
    const auto group = std::find_if(groups.begin(), groups.end(), [bodyKey](const CollisionGroup& g) {
        return std::find(g.bones.begin(), g.bones.end(), bodyKey) != g.bones.end();
    });
    if (group == groups.end())
        return 0.0f;
    // The group's band is picked with the striker's thresholds, so both multipliers come from the
    // same band. For example, with maxDamage 40, mediumSpeed 10, highSpeed 20 and a medium
    // multiplier of 0.5, a speed of 12 gives 20, and a built-in spine bone at 0.75 brings it to
    // 15.
    if (speed > table->highSpeed)
        amount *= group->high;
    else if (speed > table->mediumSpeed)
        amount *= group->medium;
    else if (speed > table->lowSpeed)
        amount *= group->low;
    // Written as a negated comparison so that a NaN amount is rejected along with zero and
    // negative ones.
    if (!(amount > 0.0f))
        return 0.0f;

    // The cap: what was taken drains at its rate between hits.
    if (!(mDamageCap < 0.0f)) {
        const float now = Now();
        if (now > mLastDrainTime) {
            // Drains by the time elapsed since the last drain, never below zero. With 25
            // accumulated and a rate of 10, one second leaves 15.
            mAccumulated = std::max(0.0f, mAccumulated - (now - mLastDrainTime) * mDrainRate);
            mLastDrainTime = now;
        }
        // A hit that would pass the cap is cut to the room left. With a cap of 30 and 15
        // accumulated, a hit of 20 becomes 15 and the total stands at 30; another hit at the same
        // moment gets nothing.
        if (mAccumulated + amount > mDamageCap) {
            amount = mDamageCap - mAccumulated;
            mAccumulated = mDamageCap;
        } else {
            mAccumulated += amount;
        }
        if (!(amount > 0.0f))
            return 0.0f;
    }

    // Applied after the cap, so the accumulated total counts unscaled damage and a factor above 1
    // can deal more than the cap's remaining room.
    if (const CharacterComp* character = FindCharacterComp(mOwner); character && character->bodyCollisionFactor != 1.0f)
        amount *= character->bodyCollisionFactor;

    const Vec4 position(contact.position[0], contact.position[1], contact.position[2], 1.0f);
    if (const uint32_t effect = RenAttribGetAssetKey(mOwner, kStruckEffectAttrib); effect && GetQuorvaneServices().triggerEffect)
        GetQuorvaneServices().triggerEffect(effect, position);

    GameDamage damage;
    damage.amount = amount;
    uint16_t type = kDamageCollisionUnknown;
    // The order decides overlapping cases: a character's body is reported as a character whatever
    // its motion, and a destructible object only when its body is neither fixed, dynamic nor
    // keyframed.
    if (HasCharacterComponent(strikerRen))
        type = kDamageCollisionCharacter;
    else if (kind.fixed)
        type = kDamageCollisionStatic;
    else if (kind.dynamic || kind.keyframed)
        type = kDamageCollisionDynamic;
    else if (destructible)
        type = kDamageCollisionDestructible;
    // Only the type bits are replaced; the other bits of the word keep their defaults.
    damage.typeWord = (damage.typeWord & ~kDamageTypeMask) | type;
    // The owner's social record names who last attacked it (a gripper that flung the striker).
    const RenID recent = GetQuorvaneServices().lastAttacker ? GetQuorvaneServices().lastAttacker(mOwner) : 0;
    // Credit and cause can differ: the attacker may be whoever the record names, while the source
    // remains the object that struck.
    damage.attacker = recent ? recent : strikerRen;
    damage.source = strikerRen;

    if (GameQuorvaneComp* game = GetGameQuorvaneComp(mOwner)) {
        // The normal is resolved first because it is the fallback for the direction. A striker
        // with almost no velocity thus hits along the contact normal, or along +Y when that is
        // degenerate too.
        const Vec4 unitNormal = UnitOrFallback(normal, Vec4(0, 1, 0, 0));
        damage.SetHitInfo(position, UnitOrFallback(direction, unitNormal), strikerRen, unitNormal);
        game->QueueDamage(damage);
    }
    // The amount is returned even when the owner has no game component to queue it on.
    return amount;
}

void CharacterDamageCollisionListener::CharacterDamageBehaviorFeedback::OnBehaviorEvent(
    int index, BehaviorParams const& params, BehaviorContact const* contact)
{
    if (index != kBehaviourCollisionEvent)
        return;
    // The report carries where the body was struck and by what; the struck
    // bone is its first parameter of bank B.
    MorvekPhysics::CollisionData data;
    if (contact) {
        std::copy(contact->position, contact->position + 3, data.position);
        data.speed = contact->strength;
        data.otherEntity = contact->entity;
    }
    MorvekPhysics::CollisionResult result;
    // Starts at 0, the key the damage calculation refuses, so a bone that stays unset causes no
    // damage.
    uint32_t bone = 0;
    params.GetParamB(0, bone);
    mOwner->OnContact(data, result, bone);
}

} // namespace Morvek

// The player's weapon off the hand and back (the glaive throw), and the
// deflection of a projectile that reaches the player.
#include "game/player/PlayerDravn.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/RenPresence.h"
#include "game/components/QuorvaneServices.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

// WeaponPhysics passes this mask to the weapon's physics component each time AttachWeapon puts the
// weapon on a point.
constexpr uint32_t kHeldWeaponCollisionExclude = 5119;
constexpr uint32_t kHeldWeaponSightFlag = 0x8000;   // bit 15 of the body type flags

AttachmentComp* AttachmentsOf(RenID ren) { return gpAttachmentManager ? gpAttachmentManager->FindComp(ren) : nullptr; }

// Yields null for a stale weapon handle and while there is no physics manager, so each caller
// tests the result before using it.
PhysicsComp* WeaponPhysics(RenID weapon)
{
    return RenIsValid(weapon) && gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(weapon) : nullptr;
}

// An effect key of 0 stands for no effect, and the trigger service may be unbound, so both are
// tested.
void TriggerDeflectEffect(uint32_t effect, const Vec4& at)
{
    if (effect && GetQuorvaneServices().triggerEffect)
        GetQuorvaneServices().triggerEffect(effect, at);
}

} // namespace

// Without an attachment component on the owner it fails before anything has changed. Once that
// test is passed it returns true, whether or not the weapon has a physics component.
bool PlayerDravn::AttachWeapon(uint32_t point, bool setAvailable, const Vec4* offset)
{
    AttachmentComp* attachments = AttachmentsOf(mOwner);
    if (!attachments)
        return false;
    if (PhysicsComp* physics = WeaponPhysics(mWeaponRen))
        physics->ModifyCollisionFlags(false, kHeldWeaponCollisionExclude);
    attachments->AttachRenToNamedPoint(point, mWeaponRen);
    // A held weapon does not block the line of sight.
    if (PhysicsComp* physics = WeaponPhysics(mWeaponRen))
        physics->SetBodyTypeFlags(physics->GetCombinedTypeFlags() & ~kHeldWeaponSightFlag);
    // The point and offset are remembered only when an offset is given; a call without one leaves
    // the earlier entry in mWeaponReattach.
    if (offset) {
        attachments->SetAttachPointTranslation(point, Vec4(offset->x, offset->y, offset->z, 1.0f));
        mWeaponReattach.point = point;
        mWeaponReattach.offset[0] = offset->x, mWeaponReattach.offset[1] = offset->y, mWeaponReattach.offset[2] = offset->z;
    }
    // False leaves the availability input as it was; it does not clear it.
    if (setAvailable)
        SetIn(kIn_EmberbrandAvailable, true);
    return true;
}

// The input and the hand-over fields change only after DetachRen has succeeded, so a failed call
// leaves the state alone. The first point and its offset stay in mWeaponReattach.
bool PlayerDravn::DetachWeapon()
{
    AttachmentComp* attachments = AttachmentsOf(mOwner);
    if (!attachments || !attachments->DetachRen(mWeaponRen))
        return false;
    SetIn(kIn_EmberbrandAvailable, false);
    mWeaponReattach.handOverDuration = -1.0f;
    mWeaponReattach.handOverElapsed = 0.0f;
    mWeaponReattach.secondPoint = 0;
    mWeaponReattach.secondOffset[0] = mWeaponReattach.secondOffset[1] = mWeaponReattach.secondOffset[2] = 0.0f;
    return true;
}

// The cast gives null for a null player as well as for one of another class. The bolt is a local
// copy, so its pointer is good only during the call.
bool PlayerDravn::TryBlockProjectile(PlayerComp* player, const ProjectileComp& projectile)
{
    PlayerDravn* const dravn = dynamic_cast<PlayerDravn*>(player);
    if (!dravn)
        return false;
    const AutoBlockerBolt bolt = projectile.AsBlockerBolt();
    return dravn->DeflectProjectile(&bolt);
}

bool PlayerDravn::DeflectProjectile(const AutoBlockerBolt* projectile)
{
    // Scripts' blend test asks for the ranged block without a projectile.
    if (mTestBlendOn) {
        SetIn(kIn_RangedBlock, true);
        SetIn(kIn_RangedBlockDirection, true);
        return false;
    }
    if (!projectile || !mAutoBlocker.CanBlockProjectile(*projectile))
        return false;
    // Starts at the projectile's position; the effects and Redirect use whatever it holds after
    // ResolveBlock.
    Vec4 hit = projectile->position;
    const int outcome = mAutoBlocker.ResolveBlock(projectile, hit);
    Vec4 facing;
    GetDesiredFacingDir(facing);
    const float side = VintraMath::SignedAngle2D(projectile->direction.x, projectile->direction.z, facing.x, facing.z);
    // A NaN angle counts as right: NaN >= 0 is false, so without the second test it would pick the
    // left effects.
    const bool right = side >= 0.0f || std::isnan(side);
    const bool blocking = IsBlocking();
    const uint32_t* const effects = mAutoBlocker.effects;
    Vec4 direction;
    switch (outcome) {
    case AutoBlocker::kSentBack: {
        TriggerDeflectEffect(effects[blocking ? AutoBlocker::kBlockReturn : right ? AutoBlocker::kReturnRight : AutoBlocker::kReturnLeft],
                             hit);
        // The shooter may be gone by now, so the aim starts from a fallback position and is
        // refined only when the shooter still has a record.
        Vec4 aim = RenGetPositionOrOrigin(projectile->shooter);
        if (const Ren* shooter = RenGetRecord(projectile->shooter))
            RenGetAimPosition(shooter, aim, nullptr, nullptr);
        const Vec4 toShooter(aim.x - projectile->position.x, aim.y - projectile->position.y, aim.z - projectile->position.z, 0.0f);
        // Scales the vector to unit length: a shooter at (3, 0, 4) from the projectile gives
        // length 5 and direction (0.6, 0, 0.8). A length near zero cannot be divided by, so the
        // projectile's own direction is reversed instead.
        const float length = std::sqrt(toShooter.x * toShooter.x + toShooter.y * toShooter.y + toShooter.z * toShooter.z);
        direction = length > 1.1920929e-7f ? Vec4(toShooter.x / length, toShooter.y / length, toShooter.z / length, 0.0f)
                                           : Vec4(-projectile->direction.x, -projectile->direction.y, -projectile->direction.z, 0.0f);
        break;
    }
    // The effect still plays, but the projectile keeps its course, mLastDeflection keeps its old
    // value and the caller hears false.
    case AutoBlocker::kNotBlocked:
        TriggerDeflectEffect(effects[right ? AutoBlocker::kReturnRight : AutoBlocker::kReturnLeft], hit);
        return false;
    default:
        TriggerDeflectEffect(effects[blocking ? AutoBlocker::kBlockRandom : right ? AutoBlocker::kRandomRight : AutoBlocker::kRandomLeft],
                             hit);
        // For a projectile moving along (0, 0, 1), a draw of (0.6, 0, 0.8) has dot product 0.8 and
        // is flipped to (-0.6, 0, -0.8). A product of exactly 0 is kept.
        VintraMath::RandomUnitVec3(&direction);
        direction.w = 0.0f;
        // Never on along the projectile's own path.
        if (direction.x * projectile->direction.x + direction.y * projectile->direction.y +
                direction.z * projectile->direction.z > 0.0f)
            direction = Vec4(-direction.x, -direction.y, -direction.z, 0.0f);
        break;
    }
    // Recorded before the lookup, so it is set and true is returned even when the projectile's
    // component is no longer found.
    mLastDeflection = direction;
    if (ProjectileComp* flying = gpProjectileManager ? gpProjectileManager->FindComp(projectile->ren) : nullptr)
        flying->Redirect(hit, direction, mOwner);
    EnterCinematicStyleCombat();
    return true;
}

} // namespace Morvek

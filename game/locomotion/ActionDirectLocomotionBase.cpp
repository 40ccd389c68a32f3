/*
 * Gives a locomotion action its hold on one character, the Ren passed at construction. Blocks are
 * started through the shared action chores, and the handle that PlayAnim returns is the one
 * IsBlockPlaying later takes. Facing is read from row 2 of the world matrix, and the angle
 * AngleFromForward measures can go straight to RotateRen to face that direction. Location and
 * character components are looked up on each call, so a missing one gives a zero vector or no
 * change.
 */
#include "game/locomotion/ActionDirectLocomotionBase.h"

#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineAllocation.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/locomotion/ActionChores.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

namespace Morvek {

ActionDirectLocomotionBase::ActionDirectLocomotionBase(RenID ownerRen) : ActionBase(ownerRen)
{
    // Read unresolved: the attribute's own key names the definition.
    definition.Acquire(RenAttribGetAssetKey(ownerRen, kLocomotionAttribCrc));
}

void* ActionDirectLocomotionBase::operator new(size_t size) { return EngineAllocate(size, "Morvek::ActionDirectLocomotion"); }
void ActionDirectLocomotionBase::operator delete(void* block) { EngineFree(block); }

ChoreManager* ActionDirectLocomotionBase::GetChoreManager()
{
    // The cached pointer is dropped too, so a manager found earlier is not handed out once its Ren
    // is gone.
    if (!RenIsValid(ownerRen))
        return choreManager = nullptr;
    // A lookup that finds nothing leaves null here and is tried again on the next call.
    if (choreManager == nullptr)
        choreManager = AnimationManager::GetChoreManager(ownerRen);
    return choreManager;
}

Animation::PlaybackHandle ActionDirectLocomotionBase::PlayAnim(const LocomotionAnimRef& anim, const Animation::Params* params,
                                                               bool instant)
{
    if (!anim.IsConfigured())
        return {};
    return GetActionChores().Play(ownerRen, anim.choreCrc, anim.blockCrc, params, instant);
}

bool ActionDirectLocomotionBase::IsBlockPlaying(const Animation::PlaybackHandle& handle)
{
    return GetActionChores().IsPlaying(ownerRen, handle);
}

bool ActionDirectLocomotionBase::IsChoreConfigured(uint32_t choreCrc) { return GetActionChores().HasChore(ownerRen, choreCrc); }

VintraMath::Vec4 ActionDirectLocomotionBase::GetForward() const { return ForwardOf(ownerRen); }

VintraMath::Vec4 ActionDirectLocomotionBase::ForwardOf(RenID ren)
{
    const LocationComp* location = RenGetMatrix(ren);
    if (location == nullptr)
        return {};
    const float* z = location->matrix.Row(2);
    return VintraMath::Vec4{z[0], z[1], z[2], 0.0f};
}

float ActionDirectLocomotionBase::AngleFromForward(const VintraMath::Vec4& direction) const
{
    // In the XZ plane a turn about +Y runs from Z toward X: the angle that
    // turns the direction onto the forward is the one about +Y that turns
    // the forward onto the direction.
    const VintraMath::Vec4 forward = GetForward();
    // With the forward at (0, 0, 1) and a direction of (1, 0, 0) the result is a quarter turn,
    // positive.
    return VintraMath::SignedAngle2D(forward.x, forward.z, direction.x, direction.z);
}

namespace {

const VintraMath::Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

} // namespace

VintraMath::Vec4 ActionDirectLocomotionBase::RotateAboutUp(const VintraMath::Vec4& v, float angle)
{
    // The vector rides as row 2, the forward's row, through the same rotation RotateRenAboutUp
    // uses, so equal angles turn both alike. Nothing is normalised, so its length survives.
    VintraMath::Mat44 m;
    VintraMath::Vec3Set(m.Row(2), v.x, v.y, v.z);
    VintraMath::Mat33PostRotate(m, m, angle, kUp);
    return VintraMath::Vec4{m.m[2][0], m.m[2][1], m.m[2][2], v.w};
}

void ActionDirectLocomotionBase::RotateRen(float angle) const { RotateRenAboutUp(ownerRen, angle); }

void ActionDirectLocomotionBase::RotateRenAboutUp(RenID ren, float angle)
{
    LocationComp* location = RenGetMatrix(ren);
    if (angle == 0.0f || location == nullptr)
        return;
    // The turn is made on a copy, and SetMatrix receives only the finished result.
    // Orthonormalising every time stops rounding from many small turns building up into scale or
    // skew.
    VintraMath::Mat44 m = location->matrix;
    VintraMath::Mat33PostRotate(m, m, angle, kUp);
    VintraMath::Mat33OrthoNormalize(m);
    location->SetMatrix(m);
}

void ActionDirectLocomotionBase::AddMotion(float speed, const VintraMath::Vec4& direction) const
{
    CharacterComp* character = FindCharacterComp(ownerRen);
    // Tested before normalising, because a direction of almost no length has no usable heading.
    if (character == nullptr || VintraMath::Vec3MagSqr(direction) < VintraMath::kEpsilon)
        return;
    VintraMath::Vec4 velocity;
    // Only the heading of the direction counts: (3, 0, 4) at speed 2 adds (1.2, 0, 1.6).
    VintraMath::Vec3Normalize(velocity, direction);
    VintraMath::Vec3Scale(velocity, velocity, speed);
    velocity.w = 0.0f;
    character->motion.AddTranslation(velocity);
}

} // namespace Morvek

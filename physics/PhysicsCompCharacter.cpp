// A physics component's character: its proxy's settings and its share of
// the move pass, where animation, the proxy, a thrown body or a ragdoll
// posed by a physical behaviour decides where the entity goes.
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/ScaledShapeCopy.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"

#include "hkpRigidBody.h"

#include <cmath>

namespace Morvek {

namespace {

constexpr float kSmallestVelocity = 1.1920929e-7f;
constexpr float kSteepAxis = 0.7071068f;  // an axis tilted less than 45 degrees from level

VintraMath::Vec4 Scaled(const VintraMath::Vec4& v, float f) { return VintraMath::Vec4(v.x * f, v.y * f, v.z * f, 0.0f); }
VintraMath::Vec4 Sum(const VintraMath::Vec4& a, const VintraMath::Vec4& b) { return VintraMath::Vec4(a.x + b.x, a.y + b.y, a.z + b.z, 0.0f); }

} // namespace

void PhysicsComp::SetPushStrength(float strength)
{
    MorvekPhysicsCharacter_Havok* proxy = KitCharacter();
    if (proxy == nullptr)
        return;
    if (strength >= 0.0f) {
        flags |= PhysicsCompFlags::kPushes;
        proxy->SetCharacterStrength(strength);
    } else {
        flags &= ~PhysicsCompFlags::kPushes;
        proxy->SetCharacterStrength(0.0f);
    }
}

float PhysicsComp::GetMaxStepUpHeight() const
{
    const MorvekPhysicsCharacter_Havok* proxy = KitCharacter();
    return proxy ? proxy->GetMaxStepUpHeight() : -1.0f;
}

float PhysicsComp::GetMaxStepDownHeight() const
{
    const MorvekPhysicsCharacter_Havok* proxy = KitCharacter();
    return proxy ? proxy->GetMaxStepDownHeight() : -1.0f;
}

void PhysicsComp::SetMaxStepUpHeight(float height)
{
    if (MorvekPhysicsCharacter_Havok* proxy = KitCharacter())
        proxy->SetMaxStepUpHeight(height);
}

void PhysicsComp::SetMaxStepDownHeight(float height)
{
    if (MorvekPhysicsCharacter_Havok* proxy = KitCharacter())
        proxy->SetMaxStepDownHeight(height);
}

void PhysicsComp::SetCapsuleRadius(float radius)
{
    if (MorvekPhysicsCharacter_Havok* proxy = KitCharacter())
        proxy->SetCapsuleRadius(radius);
}

void PhysicsComp::SetCapsuleHeight(float height)
{
    if (MorvekPhysicsCharacter_Havok* proxy = KitCharacter())
        proxy->SetCapsuleHeight(height);
}

void PhysicsComp::SetAlignToSupportNormal(bool align)
{
    if (character)
        character->SetAlignToSupportNormal(align);
}

bool PhysicsComp::SetCharacterShape(uint32_t nameKey, bool force)
{
    MorvekPhysicsCharacter_Havok* proxy = KitCharacter();
    if (proxy == nullptr || nameKey == 0)
        return false;
    // Shapes that did not load are not on the proxy: count only those that did.
    uint32_t index = 0;
    for (const uint32_t key : characterShapeKeys) {
        if (key == nameKey)
            return proxy->SelectShape(index, force);
        if (key != 0)
            ++index;
    }
    return false;
}

bool PhysicsComp::ComputeTransformFromBody(VintraMath::Mat44& out) const
{
    for (const RenRigidBodyStruct& entry : bodies) {
        auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(entry.body);
        if (body == nullptr || entry.state == 0)
            continue;
        if (entry.nameKey == 0 || bodies.front().boneIndex < 0 || body->GetRigidBody() == nullptr)
            return false;
        const PhysicsCompHooks* hooks = Hooks();
        VintraMath::Mat44 bone, inverse;
        if (hooks == nullptr || hooks->boneModelMatrix == nullptr || !hooks->boneModelMatrix(renID, bodies.front().boneIndex, bone) ||
            !VintraMath::Mat44InvertAffine(&inverse.m[0][0], &bone.m[0][0]))
            return false;
        hkTransform transform;
        {
            MorvekPhysicsWorldLock hold(body->GetWorld());
            transform = body->GetRigidBody()->getTransform();
        }
        const VintraMath::Mat44 world = MorvekPhysics::HavokTransformToMat44(transform);
        VintraMath::Mat44Mul(&out.m[0][0], &inverse.m[0][0], &world.m[0][0]);  // undo the bone, then place the body
        return true;
    }
    return false;
}

void PhysicsComp::UpdateKeyframedRecovery(float dt)
{
    if (GetMotionState() == kMotionProxyOnly || bodies.empty() || character == nullptr)
        return;
    VintraMath::Mat44 target;
    if (!character->GetTransform(target))
        return;
    const PhysicsCompHooks* hooks = Hooks();
    VintraMath::Mat44 bone;
    if (bodies.front().boneIndex >= 0 && hooks && hooks->boneModelMatrix &&
        hooks->boneModelMatrix(renID, bodies.front().boneIndex, bone)) {
        const VintraMath::Mat44 proxy = target;
        VintraMath::Mat44Mul(&target.m[0][0], &bone.m[0][0], &proxy.m[0][0]);
    }
    VintraMath::Mat33OrthoNormalize(&target.m[0][0]);
    if (auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(bodies.front().body))
        body->MoveToKeyframe(target, recoveryTimeLeft);
    recoveryTimeLeft -= dt;
    if (recoveryTimeLeft <= 0.0f) {
        SetMotionState(kMotionMayGoDynamic);
        bodies.front().state = 0;
    }
}

void PhysicsComp::FollowBehaviorBody(bool orient)
{
    const PhysicsCompHooks* hooks = Hooks();
    Ren* live = LiveRecord();
    LocationComp* place = live ? live->location : nullptr;
    VintraMath::Mat44 spine;
    float lowest = 0.0f;
    if (place == nullptr || hooks == nullptr || hooks->ragdollSpine == nullptr || !hooks->ragdollSpine(renID, spine, lowest))
        return;
    // A part that the contacts have let sink into the ground it lies on does
    // not take the entity under that ground: the ground found under the
    // spine part this frame is the lowest the entity stands. A body that
    // settles and gets up within a frame or two of landing would otherwise
    // keep the sink, its figure standing in the floor for good.
    if (support.supported && support.point.y > lowest)
        lowest = support.point.y;
    const VintraMath::Vec4 position(spine.m[3][0], lowest - floorOffset, spine.m[3][2], place->Position().w);
    if (orient) {
        // The spine's axis that lies nearer the level points the way the body faces.
        const float* forward = nullptr;
        for (const int row : {2, 0})
            if (forward == nullptr && std::fabs(spine.m[row][1]) < kSteepAxis)
                forward = spine.m[row];
        if (forward && (forward[0] != 0.0f || forward[2] != 0.0f)) {
            const float heading = std::atan2(forward[0], forward[2]) * 57.29578f;
            place->SetRotationAxisAngle(VintraMath::Vec4(0, 1, 0, 0), heading, true);
        }
    }
    place->SetPosition(position, true);
}

void PhysicsComp::UpdateCharacter(float dt)
{
    if (character == nullptr)
        return;
    const PhysicsCompHooks* hooks = Hooks();
    Ren* live = LiveRecord();
    LocationComp* place = live ? live->location : nullptr;
    VintraMath::Vec4 rootVelocity(0, 0, 0, 0);
    if (hooks && hooks->takeRootMotionVelocity && !hooks->takeRootMotionVelocity(renID, rootVelocity))
        rootVelocity = VintraMath::Vec4(0, 0, 0, 0);
    const bool animated = Asks(&PhysicsCompHooks::hasAnimation);
    const bool physicsControl = animated && Asks(&PhysicsCompHooks::underPhysicsControl);
    const bool driving = animated && Asks(&PhysicsCompHooks::behaviorDriving);
    const VintraMath::Vec4 stepVelocity = Sum(dt != 0.0f ? Scaled(moveOffset, 1.0f / dt) : VintraMath::Vec4(0, 0, 0, 0), rootVelocity);

    if (driving) {
        // The ragdoll has the body: the proxy stands still and the entity follows.
        character->SetLinearVelocity(VintraMath::Vec4(0, 0, 0, 0));
        // The support below the spine first: the followed height stands on it.
        RefreshVurizizeSupportInfo();
        if (Asks(&PhysicsCompHooks::followBehaviorBody))
            FollowBehaviorBody(true);
        else if (dt > 0.0f && place)
            place->SetPosition(Sum(Sum(place->Position(), Scaled(rootVelocity, dt)), moveOffset), true);
        return;
    }
    if (animated && !physicsControl) {
        // Animation places the entity; the proxy follows the location.
        if (place) {
            VintraMath::Vec4 position = Sum(Sum(place->Position(), Scaled(rootVelocity, dt)), moveOffset);
            position.w = place->Position().w;
            place->SetPosition(position, true);
        }
        return;
    }
    if (!animated) {
        const VintraMath::Vec4& v = stepVelocity;
        if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > kSmallestVelocity)
            character->SetLinearVelocity(v);
        if (!Suspended())
            character->Update(dt, phantom);
        return;
    }
    support.Unregister();
    VintraMath::Mat44 fromBody;
    if (ComputeTransformFromBody(fromBody)) {
        if (GetMotionState() == kMotionDynamic)
            character->Teleport(VintraMath::Vec4(fromBody.m[3][0], fromBody.m[3][1], fromBody.m[3][2], 0.0f));
        else
            UpdateKeyframedRecovery(dt);
        return;
    }
    character->SetLinearVelocity(stepVelocity);
    if (!Suspended() && InWorld())
        character->Update(dt, phantom);
}

} // namespace Morvek

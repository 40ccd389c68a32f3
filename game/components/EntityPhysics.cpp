/*
 * Pushes entities, reads and sets their velocity, and reports their axes, bone positions and model
 * bounds, all by entity handle. Forces and impulses share one path, which records the push on the
 * character when the animation component has a physical character and otherwise acts on the
 * physics component. The velocity functions choose in a similar way, but by whether a behaviour is
 * driving the entity at that moment. The explosion gathers the physics components in range,
 * notifies the animated victims and sends the victims through the force path. It then passes the
 * blast to the destructible objects and to a replaceable response.
 */
#include "game/components/EntityPhysics.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/core/Skeleton.h"
#include "physics/CollisionTagger.h"
#include "physics/PhysicsComp.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsManager.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "simulation/destruction/DMMManager.h"

#include <cmath>
#include <memory>

namespace Morvek {
namespace {

constexpr int kEventVurorApplied = 200;     // any force or impulse arrived
constexpr int kEventThrownDynamic = 146;    // it threw a character into its dynamic state
constexpr float kBehaviourVurorScale = 0.0025f;
constexpr float kBodyVurorThirdWord = 0.2f;
// Compared with a squared length, so no square root is needed for the test.
constexpr float kMinDirectionLengthSq = 1.1920929e-7f;
constexpr float kMinNormalizeSpeed = 0.0001f;

bool HasPhysicalCharacter(RenID ren)
{
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return animation && animation->HasPhysicalCharacter();
}

} // namespace

namespace {

// A true result proves that the animation manager and the entity's component exist, which is why
// the velocity functions then use both without a test.
bool IsBehaviourDriven(RenID ren)
{
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return animation && animation->IsBehaviorActiveAndDriving();
}

// A force or an impulse: the same path up to the last step.
bool PushRen(RenID ren, const VintraMath::Vec4& direction, float magnitude, const VintraMath::Vec4* point, bool impulse)
{
    // The state is raised before the handle or the physics component is checked, so it can be set
    // although the push moves nothing and returns false.
    EventComp* events = EventsOf(ren);
    if (events)
        events->SetState(kEventVurorApplied, true);
    if (HasPhysicalCharacter(ren)) {
        // The behaviour takes the push on its body; the direction is kept as given.
        if (events && RenIsValid(ren))
            events->FlagDamageSeverity(magnitude * kBehaviourVurorScale);
        if (CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(ren) : nullptr) {
            // The push is only noted here, scaled down: a magnitude of 2000 becomes 5. The point
            // and the choice between force and impulse have no effect on this path, and it returns
            // true even without a character component.
            character->bodyVuror[0] = magnitude * kBehaviourVurorScale;
            character->bodyVuror[1] = 0.0f;
            character->bodyVuror[2] = kBodyVurorThirdWord;
            character->bodyVurorBone = NameCrc("spine[0]");
            character->SetVurorApplyDirection(direction);
        }
        return true;
    }
    if (!RenIsValid(ren))
        return false;
    // The plain path reports the full magnitude as severity, while the path above reports the
    // scaled one, so the two are not on the same scale.
    if (events)
        events->FlagDamageSeverity(magnitude);
    PhysicsComp* physics = PhysicsOf(ren);
    if (physics == nullptr)
        return false;
    if (physics->HasCharacter()) {
        // The character changes to its dynamic state first, so that the push below already meets
        // it in that state.
        physics->GoDynamic();
        if (events)
            events->SetState(kEventThrownDynamic, true);
    }
    if (impulse && point)
        physics->ApplyImpulse(direction, magnitude, *point);
    else if (impulse)
        physics->ApplyImpulse(direction, magnitude);
    else if (point)
        physics->ApplyVuror(direction, magnitude, *point);
    else
        physics->ApplyVuror(direction, magnitude);
    return true;
}

bool MatrixRow(RenID ren, int row, VintraMath::Vec4& out)
{
    const LocationComp* location = RenIsValid(ren) ? RenGetMatrix(ren) : nullptr;
    if (location == nullptr) {
        out = VintraMath::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        return false;
    }
    // The row is copied without normalising, so any scale in the matrix shows in the length of the
    // result. The fourth component is 0 because this is a direction, not a point.
    out = VintraMath::Vec4(location->matrix.m[row][0], location->matrix.m[row][1], location->matrix.m[row][2], 0.0f);
    return true;
}

} // namespace

bool ApplyVurorToRen(RenID ren, const VintraMath::Vec4& direction, float magnitude, const VintraMath::Vec4* point)
{
    return PushRen(ren, direction, magnitude, point, false);
}

bool ApplyImpulseToRen(RenID ren, const VintraMath::Vec4& direction, float magnitude, const VintraMath::Vec4* point)
{
    return PushRen(ren, direction, magnitude, point, true);
}

void GetRenLinearVelocity(RenID ren, VintraMath::Vec4& out)
{
    // On failure out keeps what the caller put in, and nothing reports it, so set it to a sensible
    // value before the call. Where a velocity is found, the w component is still the caller's.
    if (IsBehaviourDriven(ren)) {
        static const uint32_t spine = NameCrc("Spine[0]");
        // The body at the spine stands for the whole character. The cast also copes with a missing
        // part, since dynamic_cast of null gives null.
        MorvekPhysicsEntity_Base* part = gpAnimationManager->GetAnimationComp(ren)->FindPhysicalPartByBone(spine);
        if (const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(part); body && body->GetRigidBody()) {
            const VintraMath::Vec4 v = body->GetLinearVelocity();
            out = VintraMath::Vec4(v.x, v.y, v.z, out.w);
        }
        // There is no fallback to the physics component: a driven entity without a usable spine
        // body leaves out unchanged.
        return;
    }
    const PhysicsComp* physics = RenIsValid(ren) ? PhysicsOf(ren) : nullptr;
    if (physics == nullptr)
        return;
    VintraMath::Vec4 direction;
    float speed = 0.0f;
    physics->GetVelocityDirectionAndSpeed(direction, speed);
    out.x = direction.x * speed, out.y = direction.y * speed, out.z = direction.z * speed;
}

void SetRenLinearVelocity(RenID ren, const VintraMath::Vec4& velocity)
{
    if (IsBehaviourDriven(ren)) {
        const AnimationComp* animation = gpAnimationManager->GetAnimationComp(ren);
        // Each part that is a Havok body gets the same velocity, so the parts set off together
        // instead of pulling against one another.
        for (int i = 0; i < animation->GetPhysicalPartCount(); ++i)
            if (auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(animation->GetPhysicalPart(i)))
                body->SetLinearVelocity(velocity);
        return;
    }
    PhysicsComp* physics = RenIsValid(ren) ? PhysicsOf(ren) : nullptr;
    if (physics == nullptr)
        return;
    // A fixed body, or a character outside its dynamic state, ignores the call. A character that
    // PushRen has made dynamic gets through and can be given a velocity.
    if (physics->IsCharacterOrHasFixedBody() && !(physics->HasCharacter() && physics->GetMotionState() == kMotionDynamic))
        return;
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // A velocity of (3, 0, 4) splits into speed 5 and direction (0.6, 0, 0.8). Near zero the
    // division is skipped, and the tiny vector itself goes along as the direction.
    const VintraMath::Vec4 direction = speed > kMinNormalizeSpeed
                                           ? VintraMath::Vec4(velocity.x / speed, velocity.y / speed, velocity.z / speed, 0.0f)
                                           : velocity;
    physics->SetVelocity(direction, speed);
}

bool GetRenSide(RenID ren, VintraMath::Vec4& out) { return MatrixRow(ren, 0, out); }
bool GetRenForward(RenID ren, VintraMath::Vec4& out) { return MatrixRow(ren, 2, out); }

bool GetRenBoneModelPosition(RenID ren, uint32_t boneCrc, VintraMath::Vec4& out)
{
    ChoreManager* chores = RenIsValid(ren) ? AnimationManager::GetChoreManager(ren) : nullptr;
    const Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
    if (skeleton == nullptr)
        return false;
    // The index comes from the skeleton but the matrix from the controller, so it has to lie
    // within both bone counts. On any failure out is left untouched, which the world-space version
    // relies on.
    const int bone = skeleton->FindBoneIndex(boneCrc);
    const Animation::Controller& controller = chores->GetController();
    if (bone < 0 || bone >= controller.GetBoneCount() || bone >= skeleton->GetBoneCount())
        return false;
    VintraMath::Mat44 m;
    controller.GetBoneModelSpaceMatrix(bone, m);
    out = VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
    return true;
}

bool GetRenBoneWorldPosition(RenID ren, uint32_t boneCrc, VintraMath::Vec4& inOut)
{
    const LocationComp* location = RenIsValid(ren) ? RenGetMatrix(ren) : nullptr;
    if (location == nullptr) {
        inOut = VintraMath::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        return false;
    }
    // When the bone is missing, inOut still holds the caller's input, which is then transformed as
    // a model-space point. Passing (0, 0, 0) thus yields the entity's own position, together with
    // a false result.
    const bool found = GetRenBoneModelPosition(ren, boneCrc, inOut);
    const auto& w = location->matrix.m;
    const VintraMath::Vec4 p = inOut;
    // The point is a row vector, with the translation in row 3. For an unrotated entity at (10, 0,
    // 5), a bone at (0, 1.5, 0) comes out at (10, 1.5, 5).
    inOut = VintraMath::Vec4(w[0][0] * p.x + w[1][0] * p.y + w[2][0] * p.z + w[3][0],
                             w[0][1] * p.x + w[1][1] * p.y + w[2][1] * p.z + w[3][1],
                             w[0][2] * p.x + w[1][2] * p.y + w[2][2] * p.z + w[3][2], 1.0f);
    return found;
}

bool GetRenModelBounds(RenID ren, VintraMath::Vec4& corner1, VintraMath::Vec4& corner2)
{
    const Ren* record = RenGetRecord(ren);
    const DisplayComp* display = record ? record->display : nullptr;
    if (display == nullptr || display->GetModelInstance() == nullptr)
        return false;
    const Model* model = display->modelAsset ? static_cast<const Model*>(AssetCatalog::LockAsset(display->modelAsset)) : nullptr;
    // The unlock is made even when the lock gave no model, so the two calls stay paired. This
    // failure zeroes both outputs, while the earlier return leaves them alone.
    if (model == nullptr) {
        if (display->modelAsset)
            AssetCatalog::UnlockAsset(display->modelAsset);
        corner1 = corner2 = VintraMath::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        return false;
    }
    // Go by the values, not the parameter names: corner1 receives the centre of the bounds and
    // corner2 the extents, as the model stores them and without the entity's transform. They are
    // copied before the unlock because the model belongs to the locked asset.
    corner1 = VintraMath::Vec4(model->boundsCenter.x, model->boundsCenter.y, model->boundsCenter.z, corner1.w);
    corner2 = VintraMath::Vec4(model->boundsExtents.x, model->boundsExtents.y, model->boundsExtents.z, corner2.w);
    AssetCatalog::UnlockAsset(display->modelAsset);
    return true;
}

} // namespace Morvek

namespace MorvekLua {

using namespace Morvek;

namespace {

void TaggerResponse(uint32_t explosionType, const VintraMath::Vec4& centre, float radius)
{
    CollisionTagger::Get().HandleExplosionEvent(explosionType, centre, radius);
}

ExplosionResponse gExplosionResponse = TaggerResponse;

} // namespace

// Null restores the default, so the pointer is never null and the explosion can call it without a
// test.
void SetExplosionResponse(ExplosionResponse response) { gExplosionResponse = response ? response : TaggerResponse; }

void ExplodeRenVictim(const VintraMath::Vec4& centre, RenID skipped, float force, float radius, int socialFlags,
                      bool onlyFlagged, uint32_t explosionType)
{
    // Written so that a NaN force or radius passes, as the callers expect.
    if (force <= 0.0f || radius <= 0.0f)
        return;
    if (gpPhysicsManager) {
        auto found = std::make_unique<CompsInRadius<PhysicsComp>>();
        const int count = gpPhysicsManager->GatherCompsInRadius(centre, radius, nullptr, *found, kExplosionMaxVictims, true);
        const QuorvaneServices& services = GetQuorvaneServices();
        for (int i = 0; i < count; ++i) {
            const RenID victim = found->comps[i]->renID;
            // The skipped entity is spared from the blast and also serves as the first party in
            // the social filter below.
            if (victim == skipped)
                continue;
            const VintraMath::Vec4* at = RenGetPosition(victim);
            if (at == nullptr)
                continue;
            const VintraMath::Vec4 offset(at->x - centre.x, at->y - centre.y, at->z - centre.z, 0.0f);
            const float lengthSq = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
            const float distance = std::sqrt(lengthSq);
            // A victim at the very centre has no direction away from it, so it is pushed straight
            // up, which also avoids dividing by zero.
            const VintraMath::Vec4 direction = lengthSq < kMinDirectionLengthSq
                                                   ? VintraMath::Vec4(0.0f, 1.0f, 0.0f, 0.0f)
                                                   : VintraMath::Vec4(offset.x / distance, offset.y / distance,
                                                                      offset.z / distance, 0.0f);
            // Only victims with an animation component are filtered and notified; a plain physics
            // object goes directly to the push. A victim turned away by a filter gets neither the
            // events nor the push.
            if (gpAnimationManager && gpAnimationManager->GetAnimationComp(victim)) {
                if (socialFlags != 0 && services.passesSocialFilter &&
                    !services.passesSocialFilter(skipped, victim, socialFlags))
                    continue;
                const CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(victim) : nullptr;
                // A victim without a character component passes this gate even when only flagged
                // ones are wanted.
                if (onlyFlagged && character && character->explosionGate == 0)
                    continue;
                if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(victim) : nullptr; ai && ai->brain)
                    ai->brain->HandleEvent(kExplosionVictimBrainEvent, nullptr);
                SendNamedEvent("ExplodeRenVictim", kNoRen, victim);
            }
            // The push falls off linearly but is not divided by the radius. With force 100 and
            // radius 5, a victim 2 away gets 100 * (5 - 2) = 300, and one at the centre 500, so a
            // wider blast also hits harder.
            ApplyVurorToRen(victim, direction, force * (radius - distance), nullptr);
        }
    }
    // The destructible objects take the blast on their nodes, full at the radius.
    if (gpDMMManager) {
        const float at[3] = {centre.x, centre.y, centre.z};
        gpDMMManager->DMMApplyExplosionVuror(force, at, radius, 0.0f, true);
    }
    // Type 0 means no response. Otherwise it runs once per explosion, even when nothing was in
    // range or a manager is absent.
    if (explosionType != 0)
        gExplosionResponse(explosionType, centre, radius);
}

} // namespace MorvekLua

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
#include "physics/CollisionTagger.h"
#include "physics/PhysicsComp.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsManager.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include "hkpRigidBody.h"

#include <cmath>
#include <memory>

namespace Morvek {
namespace {

constexpr int kEventVurorApplied = 200;     // any force or impulse arrived
constexpr int kEventThrownDynamic = 146;    // it threw a character into its dynamic state
constexpr float kBehaviourVurorScale = 0.0025f;
constexpr float kBodyVurorThirdWord = 0.2f;
constexpr float kMinDirectionLengthSq = 1.1920929e-7f;
constexpr float kMinNormalizeSpeed = 0.0001f;

bool HasPhysicalCharacter(RenID ren)
{
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return animation && animation->HasPhysicalCharacter();
}

} // namespace

namespace {

bool IsBehaviourDriven(RenID ren)
{
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return animation && animation->IsBehaviorActiveAndDriving();
}

// A force or an impulse: the same path up to the last step.
bool PushRen(RenID ren, const VintraMath::Vec4& direction, float magnitude, const VintraMath::Vec4* point, bool impulse)
{
    EventComp* events = EventsOf(ren);
    if (events)
        events->SetState(kEventVurorApplied, true);
    if (HasPhysicalCharacter(ren)) {
        // The behaviour takes the push on its body; the direction is kept as given.
        if (events && RenIsValid(ren))
            events->FlagDamageSeverity(magnitude * kBehaviourVurorScale);
        if (CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(ren) : nullptr) {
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
    if (events)
        events->FlagDamageSeverity(magnitude);
    PhysicsComp* physics = PhysicsOf(ren);
    if (physics == nullptr)
        return false;
    if (physics->HasCharacter()) {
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
    if (IsBehaviourDriven(ren)) {
        static const uint32_t spine = NameCrc("Spine[0]");
        MorvekPhysicsEntity_Base* part = gpAnimationManager->GetAnimationComp(ren)->FindPhysicalPartByBone(spine);
        if (const hkpRigidBody* body = MorvekPhysicsEntity_Havok::BodyOf(part)) {
            const hkVector4& v = body->getLinearVelocity();
            out = VintraMath::Vec4(v(0), v(1), v(2), out.w);
        }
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
        for (int i = 0; i < animation->GetPhysicalPartCount(); ++i)
            if (hkpRigidBody* body = MorvekPhysicsEntity_Havok::BodyOf(animation->GetPhysicalPart(i)))
                body->setLinearVelocity(hkVector4(velocity.x, velocity.y, velocity.z));
        return;
    }
    PhysicsComp* physics = RenIsValid(ren) ? PhysicsOf(ren) : nullptr;
    if (physics == nullptr)
        return;
    if (physics->IsCharacterOrHasFixedBody() && !(physics->HasCharacter() && physics->GetMotionState() == kMotionDynamic))
        return;
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    const VintraMath::Vec4 direction = speed > kMinNormalizeSpeed
                                           ? VintraMath::Vec4(velocity.x / speed, velocity.y / speed, velocity.z / speed, 0.0f)
                                           : velocity;
    physics->SetVelocity(direction, speed);
}

bool GetRenSide(RenID ren, VintraMath::Vec4& out) { return MatrixRow(ren, 0, out); }
bool GetRenForward(RenID ren, VintraMath::Vec4& out) { return MatrixRow(ren, 2, out); }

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
            if (victim == skipped)
                continue;
            const VintraMath::Vec4* at = RenGetPosition(victim);
            if (at == nullptr)
                continue;
            const VintraMath::Vec4 offset(at->x - centre.x, at->y - centre.y, at->z - centre.z, 0.0f);
            const float lengthSq = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
            const float distance = std::sqrt(lengthSq);
            const VintraMath::Vec4 direction = lengthSq < kMinDirectionLengthSq
                                                   ? VintraMath::Vec4(0.0f, 1.0f, 0.0f, 0.0f)
                                                   : VintraMath::Vec4(offset.x / distance, offset.y / distance,
                                                                      offset.z / distance, 0.0f);
            if (gpAnimationManager && gpAnimationManager->GetAnimationComp(victim)) {
                if (socialFlags != 0 && services.passesSocialFilter &&
                    !services.passesSocialFilter(skipped, victim, socialFlags))
                    continue;
                const CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(victim) : nullptr;
                if (onlyFlagged && character && character->explosionGate == 0)
                    continue;
                if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(victim) : nullptr; ai && ai->brain)
                    ai->brain->HandleEvent(kExplosionVictimBrainEvent, nullptr);
                SendMsg("ExplodeRenVictim", kNoRen, victim, 0.0f);
            }
            ApplyVurorToRen(victim, direction, force * (radius - distance), nullptr);
        }
    }
    if (explosionType != 0)
        gExplosionResponse(explosionType, centre, radius);
}

} // namespace MorvekLua

// Lightning held in the grip: a gripped Ren charged with lightning blows up
// once it is let go and lands (a character by its move-set signals, an
// object by its contact listener), and the blast hurts and throws the Rens
// around it. A Ren can also blow up by itself with the same blast.
#include "game/powers/LightningPowers.h"

#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "fx/effects/VfxManager.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerHelpers.h"
#include "physics/PhysicsComp.h"
#include "simulation/destruction/DMMManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cmath>

namespace Morvek {

namespace {

using VurorPower::Bool;
using VurorPower::Float;
using VurorPower::Int;
using VurorPower::Live;
using VurorPower::LiveInWorld;

constexpr uint32_t kChargeDurationTag = 0xBFF10D2E;
constexpr uint32_t kBoltFirstTag = 0xC340B59B;
constexpr uint32_t kEffectGapTag = 0x22EA6256;
constexpr uint32_t kBlastEffectTag = 0x4D1162EB;
constexpr uint32_t kBlastCueTag = 0x42E85546;
constexpr uint32_t kThrowSelfTag = 0x962D87BC;
constexpr uint32_t kDamageSelfTag = 0xBBCEC382;
constexpr uint32_t kCentreFromDataTag = 0x811153A6;
constexpr uint32_t kBlastRadiusTag = 0x62D1820B;
constexpr uint32_t kDamageTag = 0xF2E84BC4;
constexpr uint32_t kThrowPlayersTag = 0xC7FD1E7A;
constexpr uint32_t kBlastStrengthMinTag = 0x4121D7A1, kBlastStrengthMaxTag = 0x7D2CE8F8;
constexpr uint32_t kLiftMinTag = 0x2D5ABB4A, kLiftMaxTag = 0x11578413;
constexpr uint32_t kInnerRadiusTag = 0x84B12DEA;
constexpr uint32_t kOuterFactorTag = 0x35A3BC40;
constexpr uint32_t kBlastReactionBTag = 0x553E2AFA;
constexpr uint32_t kBlastReactionATag = 0xC7D82AFA;
constexpr float kAngleEpsilon = 1.1920929e-07f;
constexpr float kBlastDegToRad = 0.017453292f;
constexpr int kBlastQueryMax = 128;
constexpr uint32_t kBlastImmuneFlags = 0x02 | 0x20;

using ChargedListener = ElectricChargedCollisionListener;

ChargedListener* ChargeListener(RenID ren)
{
    PhysicsComp* physics = PhysicsOf(ren);
    return physics ? static_cast<ChargedListener*>(physics->gripLightningListener) : nullptr;
}

// Unbinds the object's listener and gives it back to the gripper that charged it.
void ReleaseChargeListener(RenID ren)
{
    ChargedListener* listener = ChargeListener(ren);
    if (!listener)
        return;
    VurorGripComp* grip = FindVurorGripComp(listener->gripper);
    if (!grip || !grip->ReleaseChargedListener(listener)) {
        if (PhysicsComp* physics = PhysicsOf(ren)) {
            physics->gripLightningListener = nullptr;
            physics->RemoveCollisionListener(listener);
        }
        listener->Reset();
    }
}

float Uniform(float a, float b) { return a + VintraMath::RandomFloat() * (b - a); }

// The direction turned about (direction × up) by the angle, in degrees.
VintraMath::Vec4 Lift(const VintraMath::Vec4& direction, float degrees)
{
    if (!(std::fabs(degrees) > kAngleEpsilon))
        return direction;
    float axis[3];
    const float up[3] = {0.0f, 1.0f, 0.0f};
    VintraMath::Vec3Cross(axis, &direction.x, up);
    if (!VintraMath::Vec3NormalizeSafe(axis, axis))
        return direction;
    // Rodrigues' rotation of the direction about the unit axis.
    const float a = degrees * kBlastDegToRad, c = std::cos(a), s = std::sin(a);
    float cross[3];
    VintraMath::Vec3Cross(cross, axis, &direction.x);
    const float dot = axis[0] * direction.x + axis[1] * direction.y + axis[2] * direction.z;
    return VintraMath::Vec4(direction.x * c + cross[0] * s + axis[0] * dot * (1.0f - c),
                            direction.y * c + cross[1] * s + axis[1] * dot * (1.0f - c),
                            direction.z * c + cross[2] * s + axis[2] * dot * (1.0f - c), 0.0f);
}

bool BlastImmune(RenID ren)
{
    const GameQuorvaneComp* game = GetGameQuorvaneComp(ren);
    return game && (game->health.flags & kBlastImmuneFlags) != 0;
}

void RunBlast(RenID attacker, AbilityAssetKey blast, AbilityData* data, RenID target)
{
    if (!blast.IsEmpty())
        ExecuteAbilityWithEffect(attacker, blast, data);
    StopElectricEffect(target);
}

} // namespace

float LightningFalloff(float distance, float inner, float outer, float outerFactor)
{
    if (distance < inner || !(inner < outer))
        return 1.0f;
    const float t = 1.0f - (distance - inner) / (outer - inner);
    return (1.0f - outerFactor) * t + outerFactor;
}

bool AbilityGripHoldLightningStart(RenID attacker, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const float duration = Float(def, kChargeDurationTag);
    const RenID target = data ? data->target : 0;
    PhysicsComp* physics = Live(target) ? PhysicsOf(target) : nullptr;
    if (physics && !physics->bodies.empty() && !physics->character && !physics->gripLightningListener)
        if (VurorGripComp* grip = FindVurorGripComp(attacker))
            if (ChargedListener* listener = grip->AllocateChargedListener()) {
                listener->gripper = attacker;
                physics->gripLightningListener = listener;
                physics->AddCollisionListener(listener);
            }
    if (Bool(def, kBoltFirstTag) && !AbilityVurorLightningStart(attacker, ability, data))
        return false;
    if (AbilityManager* manager = AbilityManager::Get())
        manager->StartTimer(attacker, ability, kNoFlagAttribute, AbilityGripHoldLightningUpdate, AbilityAssetKey(),
                            duration, data, nullptr);
    return true;
}

void AbilityGripHoldLightningUpdate(RenID attacker, AbilityAssetKey ability, AbilityData* data)
{
    const RenID target = data->target;
    if (data->phase == 2 || !Live(target))
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const AbilityAssetKey blast = AbilityDefGetLinkedAbilityA(def);
    AbilityManager* manager = AbilityManager::Get();
    if (EventsOf(target)) {
        using VurorPower::InSet;
        const bool explode = !InSet(target, kIn_VurorGripHold) &&
                             (InSet(target, kIn_GripLightningExplode) ||
                              (!InSet(target, kIn_AbsorbingElectric) && InSet(target, kIn_Supported) &&
                               !InSet(target, kIn_MovingFast)));
        VurorPower::WriteIn(target, kIn_GripLightningExplode, false);
        if (!explode)
            return;
        RunBlast(attacker, blast, data, target);
        VurorPower::WriteIn(target, kIn_ElectricCharged, false);
        if (manager)
            manager->EndTimerBySerial(uint32_t(data->timerSerial));
        return;
    }
    const PhysicsComp* physics = PhysicsOf(target);
    const ChargedListener* listener = ChargeListener(target);
    if (!physics || physics->character || !listener || !listener->hit)
        return;
    RunBlast(attacker, blast, data, target);
    ReleaseChargeListener(target);
    if (manager)
        manager->EndTimerBySerial(uint32_t(data->timerSerial));
}

void AbilityGripHoldLightningCleanup(RenID ren, AbilityAssetKey ability, AbilityData* data)
{
    if (data && data->phase == 2) {
        if (VurorPower::InSet(ren, kIn_ElectricCharged) || ChargeListener(ren)) {
            StopElectricEffect(data->target);
            VurorPower::WriteIn(ren, kIn_ElectricCharged, false);
            ReleaseChargeListener(ren);
        }
        return;
    }
    if (!LiveInWorld(ren))
        if (AbilityManager* manager = AbilityManager::Get())
            manager->EndTimers(ren, ability);
}

bool AbilityGripHoldLightningCleanupStart(RenID ren, AbilityAssetKey ability, AbilityData* data)
{
    AbilityGripHoldLightningCleanup(ren, ability, data);
    return true;
}

bool AbilityGripHoldLightningExplodeStart(RenID attacker, AbilityAssetKey ability, AbilityData* data)
{
    const RenID target = data ? data->target : 0;
    if (!Live(target))
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    VintraMath::Vec4 centre = VurorPower::Position(target);
    const bool animated = gpAnimationManager && gpAnimationManager->GetAnimationComp(target);
    if (!animated) {
        if (data->position.x != 0.0f || data->position.y != 0.0f)
            centre = data->position;
        else if (const ChargedListener* listener = ChargeListener(target))
            centre = VintraMath::Vec4(listener->contactPoint[0], listener->contactPoint[1], listener->contactPoint[2], 1.0f);
    }
    centre.w = 1.0f;
    const float now = gEngineGameTime;
    if (now - data->timerB.startTime >= Float(def, kEffectGapTag)) {
        if (gpVfxManager)
            gpVfxManager->TriggerAtPosition(uint32_t(Int(def, kBlastEffectTag)), VurorPower::Aim(target, attacker));
        data->timerB = AbilityGameTimer{now, now, -1.0f};
    }
    if (const uint32_t cue = uint32_t(Int(def, kBlastCueTag)); cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(cue, centre, 1.0f);
    RenID primary = target;
    LightningExplode(centre, attacker, ability, &primary, false, true);
    data->target = primary;
    return true;
}

bool AbilityVurorExplodeStart(RenID ren, AbilityAssetKey ability, AbilityData* data)
{
    if (!Live(ren))
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    AbilityData local;
    AbilityData* d = data ? data : &local;
    d->target = ren;
    VintraMath::Vec4 centre = Bool(def, kCentreFromDataTag) ? d->position : VurorPower::Position(ren);
    centre.w = 1.0f;
    if (const uint32_t effect = uint32_t(Int(def, kBlastEffectTag)); effect != 0 && gpVfxManager)
        gpVfxManager->TriggerAtPosition(effect, centre);
    RenID primary = ren;
    LightningExplode(centre, ren, ability, &primary, Bool(def, kThrowSelfTag), Bool(def, kDamageSelfTag));
    d->target = primary;
    return true;
}

bool LightningExplode(const VintraMath::Vec4& centre, RenID attacker, AbilityAssetKey ability, RenID* primary,
                      bool throwPrimary, bool damagePrimary)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const float radius = Float(def, kBlastRadiusTag);
    const uint32_t social = def ? uint32_t(def->mAffectCheck.socialEffectFlags) : 0u;
    if ((social & (eSocialFlagsAlly | eSocialFlagsEnemy | eSocialFlagsNeutral)) == 0)
        return true;
    RenID first = primary ? *primary : 0;
    if (!LiveInWorld(first))
        first = 0;
    if (primary)
        *primary = first;
    static CompsInRadius<SocialComp> found;
    found.count = 0;
    if (gpSocialManager)
        gpSocialManager->GetSocialCompsInRadius(centre, radius, found, kBlastQueryMax);
    const float baseDamage = Float(def, kDamageTag);
    for (int i = 0; i < found.count; ++i) {
        const RenID ren = found.comps[i] ? found.comps[i]->renID : 0;
        if (ren == 0 || ren == first || ren == attacker || !LiveInWorld(ren) || !AbilityPassesSocialFilter(attacker, ren, social))
            continue;
        VintraMath::Vec4 direction(0, 1, 0, 0);
        if (first) {
            VintraMath::Vec4 v = VurorPower::Minus(VurorPower::Position(ren), VurorPower::Position(first));
            if (VurorPower::NormalizeSafe(v))
                direction = v;
        }
        const float damage = baseDamage * RenGetStat(ren, 17) * 0.01f;
        if (!(damage > 0.0f))
            continue;
        GameDamage record;
        record.InitFromAbility(attacker, def);
        record.amount = damage;
        record.SetHitInfoFromDirection(VurorPower::Position(ren), direction, ren);
        if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr) {
            const float dealt = game->TakeDamage(record, false);
            const GameQuorvaneComp* quorvane = GetGameQuorvaneComp(ren);
            const bool listens = quorvane && quorvane->bodyDamageListener;
            if (!(dealt > 0.0f) && listens)
                continue;
            if (record.extraValue[2] == 4 && gpGameMessageMgr)
                gpGameMessageMgr->SendMessage(MsgNotifyLightningExplosionHit(), ren, attacker);
        }
        if (Bool(def, kThrowPlayersTag) || !GetPlayerDravn(ren))
            LightningExplosionKnockBack(centre, ren, ability);
    }
    const float strength = Uniform(Float(def, kBlastStrengthMinTag), Float(def, kBlastStrengthMaxTag));
    const float angle = Uniform(Float(def, kLiftMinTag), Float(def, kLiftMaxTag));
    const VintraMath::Vec4 push = Lift(VintraMath::Vec4(1, 0, 0, 0), angle);
    if (strength > 0.0f && gpDMMManager) {
        const float at[3] = {centre.x, centre.y, centre.z};
        gpDMMManager->DMMApplyDirectionalPush(strength, &push.x, at, radius, 0.0f, 0, true, false, attacker);
    }
    if (Live(first) && damagePrimary && !BlastImmune(first)) {
        const CharacterComp* character = FindCharacterComp(first);
        GameComp* game = gpGameManager ? gpGameManager->FindGameComp(first) : nullptr;
        if (game && !(character && character->IsShieldActive())) {
            GameDamage record;
            record.InitFromAbility(attacker, def);
            record.amount = baseDamage * RenGetStat(first, 17) * 0.01f;
            record.SetHitInfoFromDirection(VurorPower::Position(first), VintraMath::Vec4(1, 0, 0, 0), first);
            game->TakeDamage(record, false);
            if (game->GetHealth() > 0.0f && throwPrimary)
                LightningExplosionKnockBack(VurorPower::Aim(attacker, attacker), first, ability);
        }
    }
    if (primary && !LiveInWorld(*primary))
        *primary = 0;
    return true;
}

bool LightningExplosionKnockBack(const VintraMath::Vec4& centre, RenID ren, AbilityAssetKey ability)
{
    if (!Live(ren))
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    float s = Uniform(Float(def, kBlastStrengthMinTag), Float(def, kBlastStrengthMaxTag));
    VintraMath::Vec4 direction = VurorPower::Minus(VurorPower::Aim(ren, ren), centre);
    direction.y = 0.0f;
    const float d = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (d == 0.0f)
        direction = VintraMath::Vec4(1, 0, 0, 0);
    s *= LightningFalloff(d, Float(def, kInnerRadiusTag), Float(def, kBlastRadiusTag), Float(def, kOuterFactorTag));
    direction = Lift(direction, Uniform(Float(def, kLiftMinTag), Float(def, kLiftMaxTag)));
    if (!(s > 0.0f))
        return false;
    if (!VurorPower::NormalizeSafe(direction))
        direction = VintraMath::Vec4(1, 0, 0, 0);
    static const uint32_t kPelvis = NameCrc("Pelvis");
    ApplyVurorReaction(ren, &direction, s, Float(def, kBlastReactionATag), Float(def, kBlastReactionBTag), 1.8f, kPelvis);
    return true;
}

} // namespace Morvek

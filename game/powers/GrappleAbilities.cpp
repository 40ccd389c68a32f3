// The grappler's powers: seizing an enemy as its grapple partner, carrying
// it on a bone of the grappler's body while the move set holds the grapple,
// slamming it down, launching it, and the lightning blasts that end them.
#include "game/powers/LightningPowers.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorPowerHelpers.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <cmath>

namespace Morvek {

namespace {

using VurorPower::Float;
using VurorPower::Live;

constexpr uint32_t kRefusesGrappleAttrib = 0x4D0539BB;   // Ren bool on the victim
constexpr uint32_t kSlamStrengthMinTag = 0x4121D7A1, kSlamStrengthMaxTag = 0x7D2CE8F8;
constexpr uint32_t kSlamReactionATag = 0xC7D82AFA, kSlamReactionBTag = 0x553E2AFA;
constexpr uint32_t kFactorTag = 0xFACBBE49;
constexpr uint32_t kLauncherRangeTag = 0xB8A10407;

uint32_t CarryBone()
{
    static const uint32_t crc = NameCrc("collision[2]");
    return crc;
}

uint32_t PelvisBone()
{
    static const uint32_t crc = NameCrc("Pelvis");
    return crc;
}

void JugglerGrappleUpdateTimer(RenID grappler, AbilityAssetKey ability, AbilityData* data)
{
    JugglerGrappleUpdate(grappler, ability, data);
}

void JugglerGrappleReleaseTimer(RenID grappler, AbilityAssetKey ability, AbilityData* data)
{
    JugglerGrappleRelease(grappler, ability, data);
}

} // namespace

bool AbilityGrappleHit(RenID grappler, AbilityAssetKey, AbilityData* data)
{
    const RenID target = data ? data->target : 0;
    if (!Live(target))
        return false;
    CharacterComp* own = FindCharacterComp(grappler);
    CharacterComp* victim = FindCharacterComp(target);
    if (own && own->grapplePartner == 0 && !RenAttribGetBoolean(target, kRefusesGrappleAttrib) && EventsOf(target) &&
        victim) {
        VurorPower::WriteIn(target, kIn_BeingGrappleTargeted, true);
        own->grapplePartner = target;
        victim->grappledBy = grappler;
    }
    return true;
}

bool AbilityJugglerGrapple(RenID grappler, AbilityAssetKey ability, AbilityData* data)
{
    const RenID target = data ? data->target : 0;
    if (!EventsOf(grappler) || !Live(target))
        return true;
    const CharacterComp* victim = FindCharacterComp(target);
    const bool ours = victim && victim->grappledBy == grappler;
    if (!ours && !VurorPower::OutSet(grappler, kOut_IgnoreGrapplerIdentityChecks))
        return true;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    GameDamage damage;
    damage.InitFromAbility(grappler, def);
    SetupAbilityDamage(target, ability, &damage);
    if (AbilityManager* manager = AbilityManager::Get())
        manager->StartTimer(grappler, ability, kNoFlagAttribute, JugglerGrappleUpdateTimer, AbilityAssetKey(), -1.0f, data,
                            JugglerGrappleReleaseTimer);
    return true;
}

bool JugglerGrappleUpdate(RenID grappler, AbilityAssetKey ability, AbilityData* data)
{
    if (data->phase == 2)
        return JugglerGrappleRelease(grappler, ability, data);
    const RenID target = data->target;
    if (!Live(target) || !EventsOf(grappler) || !VurorPower::OutSet(grappler, kOut_JugglerGrapple) || !EventsOf(target)) {
        if (AbilityManager* manager = AbilityManager::Get())
            manager->EndTimerBySerial(uint32_t(data->timerSerial));
        return false;
    }
    VurorPower::WriteIn(target, kIn_AttckerGrappling, true);
    CharacterComp* own = FindCharacterComp(grappler);
    if (data->phase == 0) {
        if (VurorPower::OutSet(target, kOut_BeingGrappled)) {
            VintraMath::Mat44 carry;
            Ren* record = RenGetRecord(target);
            if (record && GetBoneWorldMatrix(carry, grappler, CarryBone(), nullptr)) {
                const VintraMath::Vec4 at = VurorPower::Position(target);
                carry.m[3][0] = at.x;
                carry.m[3][1] = at.y;
                carry.m[3][2] = at.z;
                carry.m[3][3] = 1.0f;
                RenRecordSetMatrix(record, carry);
            }
        }
        if (own)
            own->carriedRen = target;
        return true;
    }
    PhysicsComp* physics = PhysicsOf(target);
    const float step = gEngineFrameTime;
    if (VurorPower::OutSet(target, kOut_BeingGrappled) && step > 0.0f && !VurorPower::InSet(grappler, kIn_CanDo_AltChoke) &&
        physics) {
        VintraMath::Vec4 bone = VurorPower::Position(grappler);
        GetBoneWorldPosition(bone, grappler, CarryBone(), nullptr);
        const VintraMath::Vec4 at = VurorPower::Position(target);
        VintraMath::Vec4 v((bone.x - at.x) / step, (bone.y - at.y) / step, (bone.z - at.z) / step, 0.0f);
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (!VurorPower::NormalizeSafe(v))
            v = VintraMath::Vec4(0, 0, 1, 0);
        physics->SetVelocity(v, speed);
    }
    return true;
}

bool JugglerGrappleRelease(RenID grappler, AbilityAssetKey, AbilityData* data)
{
    CharacterComp* own = FindCharacterComp(grappler);
    if (own)
        own->carriedRen = 0;
    if (data)
        data->ClearHitRens();
    if (own) {
        if (CharacterComp* partner = FindCharacterComp(own->grapplePartner)) {
            partner->grappledBy = 0;
            partner->SetIn(kIn_AttckerGrappling, false);
        }
        own->grapplePartner = 0;
    }
    return true;
}

bool AbilityJugglerGrappleExplode(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    if (!Live(caster))
        return false;
    RenID primary = caster;
    if (data)
        data->target = caster;
    return LightningExplode(VurorPower::Position(caster), caster, ability, &primary, false, false);
}

bool AbilityJugglerSlamDown(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    (void)caster;
    const RenID target = data ? data->target : 0;
    if (!Live(target))
        return true;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const float a = Float(def, kSlamStrengthMinTag), b = Float(def, kSlamStrengthMaxTag);
    const float strength = a + VintraMath::RandomFloat() * (b - a);
    const VintraMath::Vec4 down(0, -1, 0, 0);
    ApplyVurorReaction(target, &down, strength, Float(def, kSlamReactionATag), Float(def, kSlamReactionBTag),
                       Float(def, kFactorTag), PelvisBone());
    return true;
}

bool AbilityJugglerLauncher(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    const RenID target = data ? data->target : 0;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (Live(target)) {
        const VintraMath::Vec4 gap = VurorPower::Minus(VurorPower::Aim(target, caster), VurorPower::Aim(caster, caster));
        const float range = Float(def, kLauncherRangeTag);
        const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(target) : nullptr;
        // A body the behaviour kit already throws about is not launched again;
        // one standing under its animation is, whether or not it could run a
        // physical character.
        if (gap.x * gap.x + gap.y * gap.y + gap.z * gap.z <= range * range && anim && !anim->IsBehaviorActiveAndDriving()) {
            VintraMath::Vec4 direction = VurorPower::Minus(VurorPower::Position(target), VurorPower::Position(caster));
            if (!VurorPower::NormalizeSafe(direction))
                direction = VurorPower::MatrixRow(target, 2, VintraMath::Vec4(0, 0, 1, 0));
            GameDamage damage;
            damage.InitFromAbility(caster, def);
            damage.SetHitInfoFromDirection(VurorPower::Position(target), direction, target);
            SetupAbilityDamage(target, ability, &damage);
        }
    }
    RenID primary = caster;
    LightningExplode(VurorPower::Position(caster), caster, ability, &primary, false, false);
    return true;
}

} // namespace Morvek

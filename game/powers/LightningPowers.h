// The lightning powers: the bolt, the arc that leaps from victim to victim
// and the held channel of arcs; the electric shock that drains a victim with
// sparks and messages; the charge a gripped Ren carries until it lands and
// blows up, and the lightning blast; the lightning shields; and the grapple
// and juggler powers. RegisterLightningPowers puts their starts in the
// ability function table.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct Ability;

namespace Morvek {

struct RenValuePair {
    RenID ren = 0;
    float value = 0.0f;
};

class ProjectileComp;

// The casts the leap, the free bolts and the shield's arcs make; by default
// the collision system's sphere sweep (radius 0.05) and closest ray. Null
// members fall back to the defaults.
struct LightningCasts {
    bool (*sweep)(MorvekPhysics::CastInput& input, CollisionSystem::CollisionResult& out) = nullptr;
    bool (*ray)(const MorvekPhysics::CastInput& input, CollisionSystem::CollisionResult& out) = nullptr;
};
LightningCasts& GetLightningCasts();

// --- bolt, arc and channel ---------------------------------------------------------
bool AbilityVurorLightningStart(RenID owner, AbilityAssetKey ability, AbilityData* data);        // always true
bool AbilityVurorLightningFireArcStart(RenID owner, AbilityAssetKey ability, AbilityData* data); // the first leap's result
bool AbilityVurorLightningFireChannelStart(RenID owner, AbilityAssetKey ability, AbilityData* data);   // always true
void AbilityVurorLightningChannelUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
// The chain of Rens one arc visits from the hand bone; false only when the
// current target that opened the chain could not be given to the projectile.
bool AbilityVurorLightningLeap(RenID owner, RenID currentTarget, const VintraMath::Vec4& aim, uint32_t handBone,
                               AbilityAssetKey arc, AbilityData* data, const Ability* definition);
// How many candidates were written (at most capacity), unsorted.
int CollectLightningCandidates(RenID owner, const VintraMath::Vec4& aim, float firstDistance, float secondDistance,
                               float range, float firstAngle, float secondAngle, float pyramidConstant,
                               RenValuePair* out, int capacity);
void AbilityVurorLightningDumbFire(RenID owner, uint32_t handBone, float range, float spray, float lifetime,
                                   int bolts, RenID projectile);
// The free-bolt angles (degrees) of a spray: one bolt straight ahead, more
// evenly from −spray to +spray; how many were written (at most capacity).
int LightningSprayAngles(int bolts, float spray, float* out, int capacity);
void SetComboTarget(RenID owner, RenID target);
// A lightning ability's hit on the data's target: the message, then the
// damage along the line from the owner (the data's effect Ren its source).
void AbilityApplyLightningHit(RenID owner, AbilityAssetKey ability, AbilityData* data);

// --- the electric shock ------------------------------------------------------------
bool AbilityElectricShockStart(RenID attacker, AbilityAssetKey ability, AbilityData* data);
void AbilityElectricShockUpdate(RenID attacker, AbilityAssetKey ability, AbilityData* data);
bool AbilityBlockCounterLightningDamageStart(RenID attacker, AbilityAssetKey ability, AbilityData* data);
bool AbilityDashLightningDamageStart(RenID attacker, AbilityAssetKey ability, AbilityData* data);
bool AbilityBlockCounterLightningStart(RenID attacker, AbilityAssetKey ability, AbilityData* data);
bool AbilityDashLightningStart(RenID attacker, AbilityAssetKey ability, AbilityData* data);
void StartElectricEffect(RenID ren, AbilityAssetKey ability, float duration);   // replaces a running one
void StopElectricEffect(RenID ren);
void AbilityElectricEffectUpdate(RenID ren, AbilityAssetKey ability, AbilityData* data);
void EndElectricEffect(RenID ren, AbilityAssetKey ability, AbilityData* data);

// --- grip-held lightning and the blast ----------------------------------------------
bool AbilityGripHoldLightningStart(RenID attacker, AbilityAssetKey ability, AbilityData* data);
void AbilityGripHoldLightningUpdate(RenID attacker, AbilityAssetKey ability, AbilityData* data);
bool AbilityGripHoldLightningCleanupStart(RenID ren, AbilityAssetKey ability, AbilityData* data);   // true
void AbilityGripHoldLightningCleanup(RenID ren, AbilityAssetKey ability, AbilityData* data);        // its timer callback
bool AbilityGripHoldLightningExplodeStart(RenID attacker, AbilityAssetKey ability, AbilityData* data);
bool AbilityVurorExplodeStart(RenID ren, AbilityAssetKey ability, AbilityData* data);
// The primary comes back as 0 when it is no longer a live Ren in the world. True.
bool LightningExplode(const VintraMath::Vec4& centre, RenID attacker, AbilityAssetKey ability, RenID* primary,
                      bool throwPrimary, bool damagePrimary);
bool LightningExplosionKnockBack(const VintraMath::Vec4& centre, RenID ren, AbilityAssetKey ability);
// The throw strength factor at a horizontal distance: 1 inside the inner
// radius, falling on a line to the outer factor at the outer radius and on beyond it.
float LightningFalloff(float distance, float inner, float outer, float outerFactor);

// --- the lightning shields ---------------------------------------------------------
bool AbilityLightningShieldStart(RenID owner, AbilityAssetKey ability, AbilityData* data);
void AbilityLightningShieldUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityLightningShieldChargeStart(RenID owner, AbilityAssetKey ability, AbilityData* data);   // true
bool AbilityLightningShieldTappedStart(RenID owner, AbilityAssetKey ability, AbilityData* data);   // true
bool AbilityLightningShieldChargeUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool AbilityLightningShieldArcUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);     // true
bool AbilityLightningShieldDamageReductionUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data);
bool EndLightningShield(RenID owner, AbilityAssetKey ability, AbilityData* data);   // true

// --- grapple and juggler -----------------------------------------------------------
bool AbilityGrappleHit(RenID grappler, AbilityAssetKey ability, AbilityData* data);
bool AbilityJugglerGrapple(RenID grappler, AbilityAssetKey ability, AbilityData* data);   // true
bool JugglerGrappleUpdate(RenID grappler, AbilityAssetKey ability, AbilityData* data);
bool JugglerGrappleRelease(RenID grappler, AbilityAssetKey ability, AbilityData* data);   // true
bool AbilityJugglerGrappleExplode(RenID caster, AbilityAssetKey ability, AbilityData* data);
bool AbilityJugglerSlamDown(RenID caster, AbilityAssetKey ability, AbilityData* data);    // true
bool AbilityJugglerLauncher(RenID caster, AbilityAssetKey ability, AbilityData* data);    // true

void RegisterLightningPowers();   // every start above in the ability function table

} // namespace Morvek

// Projectiles in flight.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

struct Ability;

namespace Morvek {

class ProjectileManager {
public:
    ProjectileManager();
    virtual ~ProjectileManager();

    virtual void ThinkAll(float dt);
    virtual void MoveAll(float dt);
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // drops every component (world unload)
    // A loaded ability definition: the pool its projectiles come from is made ready.
    virtual void PrepareAbility(const Ability* definition) { (void)definition; }
    virtual void PostLoadWorld() {}       // after the game's own post-load steps
    virtual bool Deactivate(RenID projectile);   // ends the projectile's flight; false for a Ren that is none

    // Launches a projectile of the kind from its pool along the direction;
    // the projectile Ren, 0 when the kind has no pool.
    virtual RenID Launch(int kind, const VintraMath::Vec4& start, const VintraMath::Vec4& direction, float speed,
                         float secondValue, RenID attacker, RenID target, const AbilityAssetKey& ability, RenID weapon);

    // What the abilities ask of a projectile in flight, by its Ren. The
    // projectiles are not built yet: no Ren is one, and nothing is kept.
    virtual int GetProjectilesInRadius(const VintraMath::Vec4& centre, float radius, RenID* out, int maximum)
    {
        (void)centre, (void)radius, (void)out, (void)maximum;
        return 0;
    }
    virtual bool IsProjectile(RenID ren) const { return (void)ren, false; }
    virtual RenID GetShooter(RenID projectile) const { return (void)projectile, 0; }   // 0 for a Ren that is none
    virtual uint32_t GetFlags(RenID projectile) const { return (void)projectile, 0u; }
    virtual void AddIgnoredRen(RenID projectile, RenID ren) { (void)projectile, (void)ren; }
    virtual bool AddLeapTarget(RenID projectile, RenID ren) { return (void)projectile, (void)ren, false; }
    virtual void AddLightningEndPoint(RenID projectile, const VintraMath::Vec4& point) { (void)projectile, (void)point; }
};

// A projectile flag: its launcher, as the projectile itself, does not block
// the line of sight of the area it affects.
constexpr uint32_t kProjectileIgnoresLauncherForSight = 0x40;

extern ProjectileManager* gpProjectileManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

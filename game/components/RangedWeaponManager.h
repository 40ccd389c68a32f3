// Ranged weapons carried by characters: the AI hands a weapon a firing
// ability; the weapon turns it into a random delay and bursts of shots, shows
// an aim line whose look changes as the shot nears, and launches one aimed
// projectile, a spread of them, or an instant hit, with the fire cue of the
// projectile ability. Beam guns draw their beam while the owner fires one,
// growing it towards its full length, and place its impact effect.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>

struct Ability;

namespace Morvek {

// Expiry and start in game seconds; a paused remainder of -1 while it runs.
struct WeaponTimer {
    float expiry = 0.0f;
    float start = 0.0f;
    float paused = -1.0f;

    void Restart(float now, float length) { expiry = now + length, start = now, paused = -1.0f; }
    bool Running() const { return paused < 0.0f; }
};

constexpr int kBurstsOff = 10000000;   // shots left while bursts are off

class RangedWeaponComp {
public:
    enum AimLook { kAimIdle, kAimAiming, kAimFiring, kAimLooks };

    void Init(RenID weapon);
    void SetOwnerRen(RenID ownerRen) { owner = ownerRen; }

    // The muzzle: an attached Ren of the locator's name on the weapon or the
    // owner; without one the weapon's matrix (use weapon) or the owner's.
    void SetMuzzle(uint32_t locator, bool useWeapon, uint32_t bone);
    static RenID FindMuzzleRen(RenID weaponRen, RenID ownerRen, uint32_t locator);   // 0 for none
    static VintraMath::Mat44 GetMuzzleMatrix(RenID weaponRen, RenID ownerRen, uint32_t locator, bool useWeapon);

    // The firing ability's delay, aim and burst; false when its delays are
    // refused (min above max, a negative or not-a-number min, a negative max).
    bool StartFiringAbility(const AbilityAssetKey& ability);
    bool StartFiringWith(const AbilityAssetKey& key, const Ability* def);
    bool StartFiring(const Ability* def);     // false while a burst runs or bursts are off
    bool IsFiring() const { return !firingAbility.IsEmpty(); }
    void RefreshBurst(const Ability* def);    // draws a new burst size when the ability's burst values changed
    void SetupMuzzleFlash(const Ability* def);
    void SetupBeam(const Ability* def);       // the beam of the firing ability's linked definition
    // The aim line's looks and the attached Ren that shows them; the line
    // starts in its idle look when the ability has one.
    void SetupAim(const Ability* def);
    void UpdateAimVfx();                      // the look for the time left, the line's direction, length and hit
    void StopAimVfx();                        // the looks stop and are forgotten; the aim duration becomes 1000
    void UpdateContinuousBeamVfx(float dt);   // while the owner's beam state is set
    void PlaceImpactEffect(const VintraMath::Vec4& point, float scale);   // the next of three impact nodes
    // A live owner in the world whose event state lets it fire its ranged weapon.
    static bool OwnerCanFire(RenID ren);
    void UpdateFiring(const Ability* def);    // releases the shot when its time comes and the aim is on the target
    void StopFiring();
    void StopAll();
    void ReleaseShot(const Ability* def);     // the linked ability's start event on the owner
    void Think(float dt);                     // the muzzle flash just before the shot, the aim line, the beam
    void SetProjectile(RenID projectileRen) { projectile = projectileRen; }
    void StopProjectile();                    // the continuous projectile's flight ends and it is forgotten
    void EndBeam() { StopProjectile(); }
    // The firing effect of the ability (int attribute 0xC0A62908) on the
    // muzzle Ren, restarted; stopping it starts its end effect (0xDE93932A).
    void StartFiringEffect(const AbilityAssetKey& ability);
    void StopFiringEffect(const AbilityAssetKey& ability);
    void Holster();                           // the continuous projectile stops
    // The projectile ability of the last shot switches the muzzle's effects:
    // its stop effect goes and its start effect starts; a restart stops and
    // starts the stop effect again.
    void StartMuzzleEffects();
    void RestartMuzzleEffect();

    // Launches the shot of fire ability p with projectile ability q.
    void Fire(RenID attacker, RenID target, const VintraMath::Vec4& targetPoint, const Ability* p,
              const AbilityAssetKey& qKey, const Ability* q);
    // Fire with the ability and its linked projectile ability, from the owner.
    void FireWithAbility(const AbilityAssetKey& ability, RenID target, const VintraMath::Vec4& targetPoint);
    void GrowBeam(float dt);                  // the current length moves min(3 dt, 1) of the way to the full length

    // The emitter nodes of the beam effect that take its impact, in turn.
    static constexpr uint32_t kImpactNodes[3] = {0xA9CFD28A, 0xDEC8E21C, 0x47C1B3A6};

    VintraMath::Vec4 aimPoint{0, 0, 0, 1};
    RenID weapon = 0;
    WeaponTimer fireTimer;
    WeaponTimer aimTimer;
    float aimDuration = 10000.0f;
    AbilityAssetKey firingAbility;
    uint32_t beam = 0;                        // the beam effect on the muzzle; 0 none
    float beamLength = 0.0f;
    float currentBeamLength = 0.0f;
    int burstSize = -1;
    int burstBase = -1;
    int burstVariance = 0;
    int shotsLeft = kBurstsOff;
    RenID owner = 0;
    bool useWeaponForMuzzle = false;
    uint32_t muzzleBone = 0;
    uint32_t muzzleLocator = 0;
    RenID muzzleRen = 0;                      // the Ren whose effects show the flash; 0 none
    uint32_t muzzleFlash = 0;
    float muzzleFlashLead = 0.0f;
    RenID projectile = 0;
    AbilityAssetKey projectileAbility;        // the projectile ability of the last shot
    uint32_t muzzleEffectStop = 0;            // and its muzzle effects
    uint32_t muzzleEffectStart = 0;
    uint32_t aimEffects[kAimLooks] = {};      // idle, aiming and about-to-fire looks of the aim line
    RenID aimEffectRen = 0;                   // the attached Ren that shows the aim line
    RenID aimEffectHost = 0;                  // the weapon or the owner it hangs on
    uint32_t fireCue = 0;                     // the last projectile ability's cue
    RenID aimHit = 0;
    int impactNode = 0;                       // 0, 1, 2 in turn
    bool flashStarted = false;
    bool beamRunning = false;
    int shotsReleased = 0;
};

// Clamps the direction to within maximum of the axis, then normalises it.
VintraMath::Vec4 ClampDirection(const VintraMath::Vec4& direction, const VintraMath::Vec4& axis, float maximum);

class RangedWeaponManager {
public:
    RangedWeaponManager();
    virtual ~RangedWeaponManager();

    virtual void ReactAll();

    RangedWeaponComp* CreateRangedWeaponComp(RenID ren);   // the existing one, or a new one
    // The weapon Ren "RangedWeapon_<actor>_<owner>" (a bare
    // "RangedWeapon_NoAsset_<owner>" without the actor) with its component; 0 when none was made.
    RenID SpawnRangedWeapon(uint32_t actorAsset, uint32_t ownerNameCrc);
    RangedWeaponComp* GetRangedWeaponComp(RenID ren) const;
    void DestroyRangedWeaponComp(RenID ren);
    void DestroyAll();

private:
    std::map<RenID, std::unique_ptr<RangedWeaponComp>> mComps;
};

extern RangedWeaponManager* gpRangedWeaponManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek

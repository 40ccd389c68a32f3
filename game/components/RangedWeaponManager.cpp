#include "game/components/RangedWeaponManager.h"

#include "game/components/AudioManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/Vec3Ops.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/ProjectileManager.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/world/AbilityRef.h"
#include "fx/effects/VfxManager.h"
#include "engine/root/EngineTime.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

RangedWeaponManager* gpRangedWeaponManager = nullptr;

namespace {

using VintraMath::Vec4;

constexpr float kTinyAimSquare = 1.1920929e-07f;
using VintraMath::kDegToRad;
constexpr int kInstantHitKind = 17;   // "PROJECTILE_TYPE_INSTANT_HIT"


float AttribFloat(const Ability* def, const char* name) { return Def::AttribMapGetFloat(def->mAbilityAttribs, NameCrc(name)); }
int AttribInt(const Ability* def, const char* name) { return Def::AttribMapGetInt(def->mAbilityAttribs, NameCrc(name)); }
bool AttribBool(const Ability* def, const char* name) { return Def::AttribMapGetBool(def->mAbilityAttribs, NameCrc(name)); }
uint32_t AttribAsset(const Ability* def, const char* name)
{
    return uint32_t(Def::AttribMapGetValue(def->mAbilityAttribs, NameCrc(name)));
}

Vec4 Scaled(const Vec4& a, float s) { return Vec4(a.x * s, a.y * s, a.z * s, 0.0f); }
Vec4 Sum(const Vec4& a, const Vec4& b) { return Vec4(a.x + b.x, a.y + b.y, a.z + b.z, 0.0f); }
Vec4 Diff(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

RenID Launch(int kind, const Vec4& start, const Vec4& direction, float speed, float second, RenID attacker, RenID target,
             const AbilityAssetKey& ability, RenID weapon)
{
    return gpProjectileManager
               ? gpProjectileManager->Launch(kind, start, direction, speed, second, attacker, target, ability, weapon)
               : 0;
}

} // namespace

Vec4 ClampDirection(const Vec4& direction, const Vec4& axis, float maximum)
{
    Vec4 d = direction;
    const Vec4 off = Diff(direction, axis);
    const float distance = std::sqrt(Dot3(off, off));
    if (distance > maximum)
        d = Sum(axis, Scaled(off, maximum / distance));
    return Normalised(d);
}

void RangedWeaponComp::Init(RenID weaponRen)
{
    *this = RangedWeaponComp{};
    weapon = weaponRen;
    fireTimer.Restart(Now(), 0.0f);
    aimTimer.Restart(Now(), 0.0f);
}

RenID RangedWeaponComp::FindMuzzleRen(RenID weaponRen, RenID ownerRen, uint32_t locator)
{
    if (locator == 0 || !gpAttachmentManager)
        return 0;
    for (RenID host : {weaponRen, ownerRen})
        if (const AttachmentComp* attachments = gpAttachmentManager->FindComp(host))
            if (const RenID found = attachments->FindAttachedRenByName(locator))
                return found;
    return 0;
}

VintraMath::Mat44 RangedWeaponComp::GetMuzzleMatrix(RenID weaponRen, RenID ownerRen, uint32_t locator, bool useWeapon)
{
    // The owner's bone stands in for a missing muzzle only where the
    // animation hands out bone matrices; until then the owner's own matrix does.
    RenID from = FindMuzzleRen(weaponRen, ownerRen, locator);
    if (from == 0)
        from = useWeapon ? weaponRen : ownerRen;
    const Ren* record = RenGetRecord(from);
    return record && record->location ? record->location->matrix : VintraMath::Mat44();
}

void RangedWeaponComp::SetMuzzle(uint32_t locator, bool useWeapon, uint32_t bone)
{
    muzzleLocator = locator;
    useWeaponForMuzzle = useWeapon;
    muzzleBone = bone;
    muzzleRen = FindMuzzleRen(weapon, owner, locator);
    if (muzzleRen != 0 && gpVfxManager)
        gpVfxManager->GetOrCreateComp(muzzleRen);
}

bool RangedWeaponComp::StartFiringAbility(const AbilityAssetKey& ability)
{
    StopFiring();
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef pin(ability, &def);
    return def && StartFiringWith(ability, def);
}

bool RangedWeaponComp::StartFiringWith(const AbilityAssetKey& key, const Ability* def)
{
    firingAbility = key;
    const float delayMin = AttribFloat(def, "FireDelayMin");
    const float delayMax = AttribFloat(def, "FireDelayMax");
    if (!(delayMin >= 0.0f) || delayMax < 0.0f || delayMin > delayMax) {
        StopFiring();
        return false;
    }
    aimEffectIdle = AttribAsset(def, "AimEffectIdle");
    SetupMuzzleFlash(def);
    const float duration = AttribFloat(def, "AimDuration");
    aimDuration = duration > 0.0f ? duration : aimDuration;
    const float delay = delayMin + (delayMax - delayMin) * RandomDraw();
    fireTimer.Restart(Now(), delay);
    StartFiring(def);
    return true;
}

// The flash comes from the firing ability's linked ability B, else its linked ability A.
void RangedWeaponComp::SetupMuzzleFlash(const Ability* def)
{
    muzzleFlash = 0;
    muzzleFlashLead = 0.0f;
    AbilityAssetKey linked = AbilityDefGetLinkedAbilityB(def);
    if (linked.IsEmpty())
        linked = AbilityDefGetLinkedAbilityA(def);
    const Ability* flashDef = nullptr;
    AutoLockAbilityKeyDef pin(linked, &flashDef);
    if (!flashDef)
        return;
    muzzleFlashLead = AttribFloat(flashDef, "MuzzleFlashLead");
    muzzleFlash = AttribAsset(flashDef, "MuzzleFlashEffect");
    if (muzzleFlashLead < 0.0f || muzzleRen == 0)
        muzzleFlash = 0;
}

void RangedWeaponComp::RefreshBurst(const Ability* def)
{
    const int base = AttribInt(def, "BurstCount");
    const int variance = AttribInt(def, "BurstVariance");
    if (base == burstBase && variance == burstVariance)
        return;
    burstBase = base;
    burstVariance = variance;
    burstSize = base;
    if (base <= 0) {
        shotsLeft = kBurstsOff;
        return;
    }
    const float r1 = RandomDraw();
    const float r2 = RandomDraw();
    const int k = int(r1 * float(variance + 1) - 0.000001f);
    const bool down = int(r2 * 2.0f - 0.000001f) != 0;
    burstSize = std::max(1, down ? base - k : base + k);
    shotsLeft = std::min(shotsLeft, burstSize);
}

bool RangedWeaponComp::StartFiring(const Ability* def)
{
    RefreshBurst(def);
    if (shotsLeft != 0 || burstSize < 0)
        return false;
    shotsLeft = std::max(burstSize, 0);
    if (EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr)
        events->CheckRangedTargetInReach(AttribFloat(def, "FireRange"));
    return true;
}

void RangedWeaponComp::UpdateFiring(const Ability* def)
{
    if (firingAbility.IsEmpty() || !def) {
        StopFiring();
        return;
    }
    if (StartFiring(def))
        return;
    const float now = Now();
    // While the aim line rests on something other than the target, the shot waits.
    const RenID target = GetQuorvaneServices().aiTarget ? GetQuorvaneServices().aiTarget(owner) : 0;
    if (aimEffectIdle != 0 && !flashStarted && aimHit != target) {
        fireTimer.Restart(now, aimDuration);
        aimTimer.Restart(now, aimDuration);
    }
    if ((now >= fireTimer.expiry && fireTimer.Running()) || (now >= aimTimer.expiry && aimTimer.Running())) {
        ReleaseShot(def);
        StopFiring();
    }
}

// The animation of the linked ability's start event runs the ability that fires.
void RangedWeaponComp::ReleaseShot(const Ability* def)
{
    ++shotsReleased;
    const Ability* linked = nullptr;
    AutoLockAbilityKeyDef pin(AbilityDefGetLinkedAbilityB(def), &linked);
    EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr;
    if (linked && events)
        events->SetEvent(linked->mStartEvent.strMoveSetSignal, true, EventComp::kOneFrame);
}

void RangedWeaponComp::Think(float dt)
{
    if (firingAbility.IsEmpty() || muzzleFlash == 0 || flashStarted)
        return;
    VfxComp* effects = gpVfxManager ? gpVfxManager->FindComp(muzzleRen) : nullptr;
    if (effects && muzzleFlashLead > fireTimer.expiry - Now() - dt) {
        flashStarted = true;
        effects->StartHook(muzzleFlash);
    }
}

void RangedWeaponComp::StopProjectile()
{
    if (projectile != 0 && gpProjectileManager)
        gpProjectileManager->Deactivate(projectile);
    projectile = 0;
}

void RangedWeaponComp::Holster()
{
    if (projectile != 0 && RenIsValid(projectile))
        StopProjectile();
    projectile = 0;
}

void RangedWeaponComp::StartMuzzleEffects()
{
    VfxComp* effects = gpVfxManager ? gpVfxManager->FindComp(muzzleRen) : nullptr;
    if (!effects)
        return;
    if (muzzleEffectStop != 0)
        effects->StopHook(muzzleEffectStop);
    if (muzzleEffectStart != 0)
        effects->StartHook(muzzleEffectStart);
}

void RangedWeaponComp::RestartMuzzleEffect()
{
    VfxComp* effects = gpVfxManager ? gpVfxManager->FindComp(muzzleRen) : nullptr;
    if (!effects || muzzleEffectStop == 0)
        return;
    effects->StopHook(muzzleEffectStop);
    effects->StartHook(muzzleEffectStop);
}

void RangedWeaponComp::StopFiring()
{
    const float now = Now();
    firingAbility = AbilityAssetKey{};
    aimEffectIdle = 0;
    fireTimer.Restart(now, 0.0f);
    aimTimer.Restart(now, 10000.0f);
    flashStarted = false;
    if (VfxComp* effects = muzzleFlash != 0 && gpVfxManager ? gpVfxManager->FindComp(muzzleRen) : nullptr)
        effects->KillHook(muzzleFlash);
    muzzleFlash = 0;
    muzzleFlashLead = 0.0f;
}

void RangedWeaponComp::StopAll()
{
    StopFiring();
    currentBeamLength = 0.0f;
}

void RangedWeaponComp::Fire(RenID attacker, RenID target, const Vec4& targetPoint, const Ability* p,
                            const AbilityAssetKey& qKey, const Ability* q)
{
    if (!p || !q || (shotsLeft == 0 && burstSize >= 0))
        return;
    projectileAbility = qKey;
    muzzleEffectStop = AttribAsset(q, "MuzzleEffectStop");
    muzzleEffectStart = AttribAsset(q, "MuzzleEffectStart");
    // Each projectile ability names its own cue, or none: a cue is never
    // carried over from an earlier ability.
    fireCue = AttribAsset(q, "FireCue");
    const VintraMath::Mat44 muzzle = GetMuzzleMatrix(weapon, owner, muzzleLocator, useWeaponForMuzzle);
    const Vec4 origin(muzzle.m[3][0], muzzle.m[3][1], muzzle.m[3][2], 1.0f);
    Vec4 direction = Diff(targetPoint, origin);
    if (Dot3(direction, direction) < kTinyAimSquare) {
        const Ren* record = RenGetRecord(target);
        direction = record && record->location ? Vec4(record->location->matrix.m[2][0], record->location->matrix.m[2][1],
                                                      record->location->matrix.m[2][2], 0.0f)
                                               : Vec4(0, 0, 1, 0);
    } else {
        direction = Normalised(direction);
    }
    if (AttribBool(q, "AimAlongMuzzleZ"))
        direction = ClampDirection(direction, Vec4(muzzle.m[2][0], muzzle.m[2][1], muzzle.m[2][2], 0.0f),
                                   AttribFloat(q, "AimDeviationMax"));
    else if (AttribBool(q, "AimAlongMuzzleY"))
        direction = ClampDirection(direction, Vec4(muzzle.m[1][0], muzzle.m[1][1], muzzle.m[1][2], 0.0f),
                                   AttribFloat(q, "AimDeviationMax"));
    if (burstSize >= 1)
        --shotsLeft;
    const float speed = AttribFloat(q, "ProjectileSpeed");
    const float second = AttribFloat(q, "ProjectileSecondValue");
    const int kind = AttribInt(p, "ProjectileKind");
    if (AttribBool(p, "InstantHitShot")) {
        Launch(kInstantHitKind, aimPoint, Vec4(0, 1, 0, 0), 1.0f, 0.0f, owner, aimHit, qKey, weapon);
    } else if (AttribBool(p, "SpreadShot")) {
        const int count = AttribInt(p, "SpreadCount");
        const float t = std::tan(AttribFloat(p, "SpreadAngle") * kDegToRad);
        Vec4 right = Vec4(-direction.z, 0.0f, direction.x, 0.0f);
        right = Dot3(right, right) < kTinyAimSquare ? Vec4(0, 0, 1, 0) : Normalised(right);
        const Vec4 up(direction.y * right.z - direction.z * right.y, direction.z * right.x - direction.x * right.z,
                      direction.x * right.y - direction.y * right.x, 0.0f);
        for (int i = 0; i < count; ++i) {
            float x = 0.0f, y = 0.0f;
            do {
                x = RandomDraw() * 2.0f - 1.0f;
                y = RandomDraw() * 2.0f - 1.0f;
            } while (x * x + y * y > 1.0f);
            const Vec4 along = Sum(direction, Sum(Scaled(right, t * x), Scaled(up, t * y)));
            Launch(kind, origin, along, speed, second, attacker, 0, qKey, weapon);
        }
    } else {
        const RenID tracked = AttribBool(q, "ProjectileTracksTarget") ? target : 0;
        Launch(kind, origin, direction, speed, second, attacker, tracked, qKey, weapon);
    }
    if (fireCue != 0 && gpAudioManager)
        gpAudioManager->PlayOneShotAtPosition(0, fireCue, origin, 1.0f);
}

void RangedWeaponComp::FireWithAbility(const AbilityAssetKey& ability, RenID target, const Vec4& targetPoint)
{
    const Ability* p = nullptr;
    AutoLockAbilityKeyDef pinFire(ability, &p);
    if (!p)
        return;
    const AbilityAssetKey qKey = AbilityDefGetLinkedAbilityA(p);
    const Ability* q = nullptr;
    AutoLockAbilityKeyDef pinProjectile(qKey, &q);
    Fire(owner, target, targetPoint, p, qKey, q);
}

void RangedWeaponComp::GrowBeam(float dt)
{
    currentBeamLength += std::min(3.0f * dt, 1.0f) * (beamLength - currentBeamLength);
}

// Manager

RangedWeaponManager::RangedWeaponManager() = default;
RangedWeaponManager::~RangedWeaponManager() { DestroyAll(); }

RangedWeaponComp* RangedWeaponManager::CreateRangedWeaponComp(RenID ren)
{
    auto& slot = mComps[ren];
    if (!slot) {
        slot = std::make_unique<RangedWeaponComp>();
        slot->Init(ren);
    }
    return slot.get();
}

RenID RangedWeaponManager::SpawnRangedWeapon(uint32_t actorAsset, uint32_t ownerNameCrc)
{
    const RenID id = SpawnWeaponRen("RangedWeapon", actorAsset, ownerNameCrc);
    if (id != 0)
        CreateRangedWeaponComp(id);
    return id;
}

RangedWeaponComp* RangedWeaponManager::GetRangedWeaponComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second.get();
}

void RangedWeaponManager::DestroyRangedWeaponComp(RenID ren) { mComps.erase(ren); }
void RangedWeaponManager::DestroyAll() { mComps.clear(); }

void RangedWeaponManager::ReactAll()
{
    if (gEngineFrameTime == 0.0f)
        return;
    for (auto& [ren, comp] : mComps) {
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef pin(comp->firingAbility, &def);
        if (!comp->firingAbility.IsEmpty()) {
            comp->UpdateFiring(def);
            comp->Think(gEngineFrameTime);
        }
        comp->GrowBeam(gEngineFrameTime);
    }
}

} // namespace Morvek

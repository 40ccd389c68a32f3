/*
 * Runs ranged weapons from the start of a firing ability to the launch of its projectiles, with
 * their aim line, muzzle flash and beam. StartFiringAbility reads the ability and sets the timers;
 * ReactAll then updates each component, UpdateFiring judging the timers before Think moves the
 * effects. When a timer runs out, ReleaseShot only raises an animation signal on the owner;
 * projectiles are launched by Fire, which FireWithAbility calls. Both halves share the burst
 * count, the muzzle and the last aim point and hit, which therefore outlive StopFiring.
 */
#include "game/components/RangedWeaponManager.h"
#include "engine/entity/RenDraws.h"

#include "game/components/AudioManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/Vec3Ops.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/ProjectileManager.h"
#include "game/player/PlayerAimHelpers.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "game/powers/AbilityRef.h"
#include "fx/effects/VfxManager.h"
#include "engine/base/EngineTime.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

RangedWeaponManager* gpRangedWeaponManager = nullptr;

namespace {

using VintraMath::Vec4;

// Compared with squared lengths, so it stands for a length of about 0.00035; anything shorter has
// no usable direction and is not normalised.
constexpr float kTinyAimSquare = 1.1920929e-07f;
using VintraMath::kDegToRad;
constexpr int kInstantHitKind = 17;   // "PROJECTILE_TYPE_INSTANT_HIT"
constexpr float kAimCastRange = 150.0f;
constexpr float kAimLineReach = 1.5f;        // the line runs this far past the aim point until it meets something
// Shorter than the 10000 StopFiring gives the aim timer, so an ability without an aim phase shows
// the idle look, not the aiming one, until that timer is restarted.
constexpr float kStoppedAimDuration = 1000.0f;
constexpr float kBeamClamp = 0.07f;          // how far the beam may turn from the muzzle's axis
constexpr float kBeamCastRadius = 0.2f;
constexpr uint32_t kBeamCastCollision = 0x810000;
constexpr float kImpactPullBack = 0.5f;
constexpr float kImpactScale = 1.2f;

float AttribFloat(const Ability* def, const char* name) { return Def::AttribMapGetFloat(def->mAbilityAttribs, NameCrc(name)); }
int AttribInt(const Ability* def, const char* name) { return Def::AttribMapGetInt(def->mAbilityAttribs, NameCrc(name)); }
bool AttribBool(const Ability* def, const char* name) { return Def::AttribMapGetBool(def->mAbilityAttribs, NameCrc(name)); }
uint32_t AttribAsset(const Ability* def, const char* name)
{
    return uint32_t(Def::AttribMapGetValue(def->mAbilityAttribs, NameCrc(name)));
}

uint32_t AttribName(const Ability* def, const char* name)
{
    const char* text = Def::AttribMapGetString(def->mAbilityAttribs, NameCrc(name));
    return text && *text ? NameCrc(text) : 0;
}

// These three set w to 0, so a result used as a point needs its w put back to 1, as UpdateAimVfx
// does for the aim point.
Vec4 Scaled(const Vec4& a, float s) { return Vec4(a.x * s, a.y * s, a.z * s, 0.0f); }
Vec4 Sum(const Vec4& a, const Vec4& b) { return Vec4(a.x + b.x, a.y + b.y, a.z + b.z, 0.0f); }
Vec4 Diff(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

// Rows 0 to 2 are the x, y and z axes and row 3 is the position, so row 3 comes back as a position
// with w 0.
Vec4 Axis(const VintraMath::Mat44& m, int row) { return Vec4(m.m[row][0], m.m[row][1], m.m[row][2], 0.0f); }

// A matrix whose z axis runs along the unit direction, its y axis as near
// world up as it can be, at the position.
VintraMath::Mat44 FacingMatrix(const Vec4& direction, const Vec4& position)
{
    Vec4 side(direction.z, 0.0f, -direction.x, 0.0f);   // world up × direction
    // A vertical direction leaves no horizontal side, so the x axis stands in: for (0, 1, 0) side
    // is (1, 0, 0) and up becomes (0, 0, -1).
    side = Dot3(side, side) < kTinyAimSquare ? Vec4(1, 0, 0, 0) : Normalised(side);
    const Vec4 up(direction.y * side.z - direction.z * side.y, direction.z * side.x - direction.x * side.z,
                  direction.x * side.y - direction.y * side.x, 0.0f);
    VintraMath::Mat44 m;
    const Vec4 rows[4] = {side, up, direction, Vec4(position.x, position.y, position.z, 1.0f)};
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] = rows[r].x, m.m[r][1] = rows[r].y, m.m[r][2] = rows[r].z;
        m.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    return m;
}

// The AI's aim point, else its target's position, else its own.
Vec4 AimPointOf(RenID owner)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (services.aiAimPoint)
        return services.aiAimPoint(owner);
    const RenID target = services.aiTarget ? services.aiTarget(owner) : 0;
    return RenGetPositionOrOrigin(target != 0 && RenIsValid(target) ? target : owner);
}

// The muzzle flash and the beam come from the firing ability's linked ability B, else its linked ability A.
AbilityAssetKey FlashAndBeamAbility(const Ability* def)
{
    const AbilityAssetKey linked = AbilityDefGetLinkedAbilityB(def);
    return linked.IsEmpty() ? AbilityDefGetLinkedAbilityA(def) : linked;
}

RenID Launch(int kind, const Vec4& start, const Vec4& direction, float speed, float second, RenID attacker, RenID target,
             const AbilityAssetKey& ability, RenID weapon)
{
    return gpProjectileManager
               ? gpProjectileManager->Launch(kind, start, direction, speed, second, attacker, target, ability, weapon)
               : 0;
}

} // namespace

// The limit is the distance between the tips of two unit vectors, not an angle. With axis (0, 0,
// 1), direction (1, 0, 0) and maximum 0.07, the offset (1, 0, -1) of length 1.414 is scaled by
// 0.0495, giving (0.0495, 0, 0.9505) before normalising, about 3 degrees off the axis.
Vec4 ClampDirection(const Vec4& direction, const Vec4& axis, float maximum)
{
    Vec4 d = direction;
    const Vec4 off = Diff(direction, axis);
    const float distance = std::sqrt(Dot3(off, off));
    if (distance > maximum)
        d = Sum(axis, Scaled(off, maximum / distance));
    return Normalised(d);
}

// Resets every field, the owner and the muzzle included, so those have to be set after it.
void RangedWeaponComp::Init(RenID weaponRen)
{
    *this = RangedWeaponComp{};
    weapon = weaponRen;
    fireTimer.Restart(Now(), 0.0f);
    aimTimer.Restart(Now(), 0.0f);
}

// Searches what is attached to the weapon first, then to the owner, so a weapon's own muzzle wins
// over one of the same name on its holder. 0 means none was found.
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

// Tries the attached Ren, the owner's bone, then the location of the weapon or the owner as
// useWeapon picks, and last a default matrix. It searches afresh at each call instead of using
// muzzleRen, so a changed attachment is noticed.
VintraMath::Mat44 RangedWeaponComp::GetMuzzleMatrix(RenID weaponRen, RenID ownerRen, uint32_t locator, bool useWeapon)
{
    RenID from = FindMuzzleRen(weaponRen, ownerRen, locator);
    // Without a Ren under the locator, the owner's bone of that name is the
    // muzzle: a weapon without a model of its own fires from the hand.
    VintraMath::Mat44 bone;
    if (from == 0 && locator != 0 && GetBoneWorldMatrix(bone, ownerRen, locator, nullptr))
        return bone;
    if (from == 0)
        from = useWeapon ? weaponRen : ownerRen;
    const Ren* record = RenGetRecord(from);
    return record && record->location ? record->location->matrix : VintraMath::Mat44();
}

// Call it with the owner set and before starting an ability: SetupMuzzleFlash and SetupBeam check
// the muzzle once, at the start. The effects component is created here so that their later lookups
// have one to find.
void RangedWeaponComp::SetMuzzle(uint32_t locator, bool useWeapon, uint32_t bone)
{
    muzzleLocator = locator;
    useWeaponForMuzzle = useWeapon;
    muzzleBone = bone;
    muzzleRen = FindMuzzleRen(weapon, owner, locator);
    if (muzzleRen != 0 && gpVfxManager)
        gpVfxManager->GetOrCreateComp(muzzleRen);
}

// Ends the previous firing first, so its flash and aim look are gone even when the new ability has
// no definition and false is returned.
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
    // The first test is written as a negation so that a NaN minimum is refused too.
    if (!(delayMin >= 0.0f) || delayMax < 0.0f || delayMin > delayMax) {
        StopFiring();
        return false;
    }
    // The setups rely on StopFiring having run: SetupAim already calls UpdateAimVfx, which finds a
    // flash lead of 0 and a far-off aim timer and so begins with the idle look.
    SetupAim(def);
    SetupMuzzleFlash(def);
    SetupBeam(def);
    // An even draw between the bounds: 0.5 and 1.5 with a draw of 0.25 give 0.75.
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
    const Ability* flashDef = nullptr;
    AutoLockAbilityKeyDef pin(FlashAndBeamAbility(def), &flashDef);
    if (!flashDef)
        return;
    muzzleFlashLead = AttribFloat(flashDef, "MuzzleFlashLead");
    muzzleFlash = AttribAsset(flashDef, "MuzzleFlashEffect");
    // The lead is kept though the flash is dropped, because UpdateAimVfx also picks the firing
    // look by it.
    if (muzzleFlashLead < 0.0f || muzzleRen == 0)
        muzzleFlash = 0;
}

void RangedWeaponComp::SetupBeam(const Ability* def)
{
    beam = 0;
    beamRunning = false;
    const Ability* beamDef = nullptr;
    AutoLockAbilityKeyDef pin(FlashAndBeamAbility(def), &beamDef);
    if (!beamDef)
        return;
    beam = AttribAsset(beamDef, "BeamEffect");
    beamLength = AttribFloat(beamDef, "BeamLength");
    currentBeamLength = 0.0f;
    // The beam plays on the muzzle's effects component; without one, beam 0 makes
    // UpdateContinuousBeamVfx return at once.
    if (!FindVfxComp(muzzleRen))
        beam = 0;
}

void RangedWeaponComp::SetupAim(const Ability* def)
{
    // Has to come first: it stops the old looks while aimEffects still names them, and it resets
    // aimDuration.
    StopAimVfx();
    aimEffects[kAimIdle] = AttribAsset(def, "AimEffectIdle");
    aimEffects[kAimAiming] = AttribAsset(def, "AimEffectAiming");
    aimEffects[kAimFiring] = AttribAsset(def, "AimEffectFiring");
    // An ability without an aim phase keeps the long wait StopAimVfx left.
    const float duration = AttribFloat(def, "AimDuration");
    if (duration > 0.0f)
        aimDuration = duration;
    const uint32_t locator = AttribName(def, "AimLocator");
    // The first holder with a match wins. It is remembered as the host because UpdateAimVfx turns
    // the effect only while it still hangs from that host.
    for (const RenID host : {weapon, owner}) {
        const AttachmentComp* attachments =
            locator != 0 && gpAttachmentManager ? gpAttachmentManager->FindComp(host) : nullptr;
        if (const RenID found = attachments ? attachments->FindAttachedRenByName(locator) : 0) {
            aimEffectRen = found;
            aimEffectHost = host;
            break;
        }
    }
    // The idle look switches the whole aim display: an ability that names only the other looks
    // gets none.
    if (aimEffects[kAimIdle] != 0 && aimEffectRen != 0 && gpVfxManager) {
        gpVfxManager->StartEffectOnRen(aimEffects[kAimIdle], aimEffectRen);
        UpdateAimVfx();
    } else {
        StopAimVfx();
    }
}

// aimPoint and aimHit are left as they are, because an instant-hit shot in Fire still reads them
// after the aim has ended.
void RangedWeaponComp::StopAimVfx()
{
    if (aimEffectRen != 0 && gpVfxManager)
        for (const uint32_t look : aimEffects)
            if (look != 0)
                gpVfxManager->StopEffectOnRen(look, aimEffectRen);
    std::fill(std::begin(aimEffects), std::end(aimEffects), 0u);
    aimEffectRen = 0;
    aimEffectHost = 0;
    aimDuration = kStoppedAimDuration;
}

void RangedWeaponComp::UpdateAimVfx()
{
    VfxComp* effects = FindVfxComp(aimEffectRen);
    if (aimEffects[kAimIdle] == 0 || !effects || !gpAttachmentManager || !gpAttachmentManager->FindComp(aimEffectHost) ||
        !IsAIRen(owner))
        return;

    // The look for the time left before the release; a look the ability
    // does not name leaves the idle one.
    const float remaining = aimTimer.expiry - Now();
    // Firing is tested first because it is the last stretch. With a lead of 0.2 and a duration of
    // 1.5, 3 seconds left give idle, 1 gives aiming and 0.1 gives firing.
    int wanted = muzzleFlashLead > remaining ? kAimFiring : aimDuration > remaining ? kAimAiming : kAimIdle;
    if (aimEffects[wanted] == 0)
        wanted = kAimIdle;
    const uint32_t look = aimEffects[wanted];
    // Hooks are touched only on a change of look, so the running one is not restarted at each
    // update.
    if (!effects->IsHookWanted(look)) {
        for (const uint32_t other : aimEffects)
            if (other != 0 && other != look)
                effects->StopHook(other);
        effects->StartHook(look);
    }

    const Vec4 aim = AimPointOf(owner);
    const Vec4 origin = RenGetPositionOrOrigin(aimEffectRen);
    const Vec4 toAim = Diff(aim, origin);
    const AttacheeComp* attachee = gpAttacheeManager ? gpAttacheeManager->FindComp(aimEffectRen) : nullptr;
    if (attachee && attachee->parent == aimEffectHost && attachee->GetAttachPoint()) {
        if (LocationComp* location = RenGetMatrix(aimEffectRen)) {
            const Vec4 along =
                Dot3(toAim, toAim) < kTinyAimSquare ? Normalised(Axis(location->matrix, 2)) : Normalised(toAim);
            location->SetMatrix(FacingMatrix(along, origin));
        }
    }

    // The factor scales the whole distance: an aim point 10 units away puts the end 15 away.
    const Vec4 end = Sum(origin, Scaled(toAim, kAimLineReach));
    const Vec4 span = Diff(end, origin);
    float length = std::sqrt(Dot3(span, span));
    aimPoint = Vec4(end.x, end.y, end.z, 1.0f);
    // Stays 0 when the ray meets nothing, which UpdateFiring treats as being off the target.
    aimHit = 0;
    if (CollisionSystem::GetWorld()) {
        MorvekPhysics::CastInput input;
        input.range = kAimCastRange;
        const Vec4 from(origin.x, origin.y, origin.z, 1.0f);
        input.SetupInput(&from.x, &aimPoint.x, nullptr, MorvekCollisionFlags::kAllPhysical,
                         MorvekCollisionFlags::kAllPhysical, false, "UpdateAimVfx");
        // The line starts at something the weapon or the owner carries, so the owner is left out
        // lest it block its own aim.
        MorvekPhysics::CastInput::IgnoreRen(owner, input, false);
        CollisionSystem::CollisionResult hit;
        hit.Reset();
        if (CollisionSystem::RayCastClosest(input, hit) && hit.ren) {
            length = hit.distance;
            aimPoint = Vec4(hit.position.x, hit.position.y, hit.position.z, 1.0f);
            aimHit = hit.ren->renID;
        }
    }
    effects->SetHookScale(Vec4(1.0f, 1.0f, length, 0.0f), look);
}

// Follows the owner's animation state, not the firing timers. beamRunning remembers the last
// state, so the hook is started and stopped only when that state changes.
void RangedWeaponComp::UpdateContinuousBeamVfx(float dt)
{
    VfxComp* effects = FindVfxComp(muzzleRen);
    if (!effects || beam == 0)
        return;
    const EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr;
    const bool firing = events && events->TestState(EventComp::kState_FiresBeam);
    if (!beamRunning) {
        if (!firing)
            return;
        effects->StartHook(beam);
        beamRunning = true;
    } else if (!firing) {
        effects->StopHook(beam);
        beamRunning = false;
        return;
    }

    const VintraMath::Mat44 muzzle = GetMuzzleMatrix(weapon, owner, muzzleLocator, useWeaponForMuzzle);
    const Vec4 toAim = Diff(AimPointOf(owner), Axis(muzzle, 3));
    Vec4 direction = Dot3(toAim, toAim) < kTinyAimSquare ? Axis(muzzle, 2) : Normalised(toAim);
    // Limits the turn to about 4 degrees from the muzzle's z axis (the arcsine of 0.07), so an aim
    // point far to the side cannot swing the beam away from the barrel.
    direction = ClampDirection(direction, Axis(muzzle, 2), kBeamClamp);
    const Vec4 at = RenGetPositionOrOrigin(muzzleRen);
    if (LocationComp* location = RenGetMatrix(muzzleRen))
        location->SetMatrix(FacingMatrix(direction, at));

    MorvekPhysics::CastInput input;
    const Vec4 from(at.x, at.y, at.z, 1.0f);
    const Vec4 to = Sum(from, Scaled(direction, beamLength));
    const Vec4 toPoint(to.x, to.y, to.z, 1.0f);
    input.SetupInput(&from.x, &toPoint.x, nullptr, MorvekCollisionFlags::kAllPhysical, kBeamCastCollision, false,
                     "UpdateContinuousBeamVFX");
    MorvekPhysics::CastInput::IgnoreRen(owner, input, true);
    CollisionSystem::CollisionResult hit;
    hit.Reset();
    const bool met = CollisionSystem::GetWorld() && CollisionSystem::SphereCastClosest(input, kBeamCastRadius, hit);

    GrowBeam(dt);
    effects->SetHookScale(Vec4(currentBeamLength, currentBeamLength, currentBeamLength, 0.0f), beam);
    if (met)
        PlaceImpactEffect(Sum(hit.position, Scaled(direction, kImpactPullBack)), kImpactScale);
}

// Successive impacts go to nodes 0, 1, 2 and 0 again, so the two before the newest stay where they
// were put.
void RangedWeaponComp::PlaceImpactEffect(const Vec4& point, float scale)
{
    if (VfxComp* effects = FindVfxComp(muzzleRen)) {
        VintraMath::Mat44 m;
        for (int i = 0; i < 3; ++i)
            m.m[i][i] = scale;
        m.m[3][0] = point.x, m.m[3][1] = point.y, m.m[3][2] = point.z, m.m[3][3] = 1.0f;
        effects->SetHookNodeMatrix(m, beam, kImpactNodes[impactNode]);
    }
    impactNode = (impactNode + 1) % 3;
}

bool RangedWeaponComp::OwnerCanFire(RenID ren)
{
    if (!RenIsValid(ren) || !RenIsInWorld(ren))
        return false;
    GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr;
    if (!game)
        return false;
    const float health = game->GetHealth();
    // Zero or negative health refuses the shot; a NaN health passes because of the second test.
    if (!(health > 0.0f) && !std::isnan(health))
        return false;
    const EventComp* events = gpEventManager ? gpEventManager->GetEventComp(ren) : nullptr;
    return events && events->TestState(EventComp::kState_MayFireRanged);
}

void RangedWeaponComp::RefreshBurst(const Ability* def)
{
    const int base = AttribInt(def, "BurstCount");
    const int variance = AttribInt(def, "BurstVariance");
    // UpdateFiring gets here at each update through StartFiring, so unchanged figures must return:
    // drawing again would alter the burst while it is being fired.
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
    // Gives 0 to variance: with variance 2, a draw of 0.9 becomes int(2.7) = 2. The tiny
    // subtraction keeps a draw that rounds to 1 from giving 3, and a draw of 0 still truncates to
    // 0.
    const int k = int(r1 * float(variance + 1) - 0.000001f);
    const bool down = int(r2 * 2.0f - 0.000001f) != 0;
    // With base 3 and k 2 the burst is 5 upward or 1 downward; a larger k cannot take it below one
    // shot.
    burstSize = std::max(1, down ? base - k : base + k);
    shotsLeft = std::min(shotsLeft, burstSize);
}

// Loads a new burst once the last is used up, and returns true only then. While shots remain, or
// with a negative burst size, it just refreshes the burst figures. A reload also ends the aim
// look, which only SetupAim brings back.
bool RangedWeaponComp::StartFiring(const Ability* def)
{
    RefreshBurst(def);
    if (shotsLeft != 0 || burstSize < 0)
        return false;
    shotsLeft = std::max(burstSize, 0);
    if (EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr)
        events->CheckRangedTargetInReach(AttribFloat(def, "FireRange"));
    StopAimVfx();
    return true;
}

void RangedWeaponComp::UpdateFiring(const Ability* def)
{
    if (firingAbility.IsEmpty() || !def || !OwnerCanFire(owner)) {
        StopFiring();
        return;
    }
    // An update that loads a burst releases nothing; the timers are judged from the next one on.
    if (StartFiring(def))
        return;
    const float now = Now();
    // While the aim line rests on something other than the target, the shot waits.
    const RenID target = GetQuorvaneServices().aiTarget ? GetQuorvaneServices().aiTarget(owner) : 0;
    // Each held update moves both timers to now plus aimDuration, so with 1.5 the line must then
    // rest on the target for 1.5 seconds in a row. Once the flash has started, the shot is no
    // longer held back.
    if (aimEffects[kAimIdle] != 0 && !flashStarted && aimHit != target) {
        fireTimer.Restart(now, aimDuration);
        aimTimer.Restart(now, aimDuration);
    }
    if ((now >= fireTimer.expiry && fireTimer.Running()) || (now >= aimTimer.expiry && aimTimer.Running())) {
        // StopFiring clears the ability right after the release, so one start gives one release
        // and the next needs StartFiringAbility again.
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
    // The signal is raised for one frame. Without a linked ability or an event component nothing
    // is raised, though the release has been counted.
    if (linked && events)
        events->SetEvent(linked->mStartEvent.strMoveSetSignal, true, EventComp::kOneFrame);
}

void RangedWeaponComp::Think(float dt)
{
    if (!firingAbility.IsEmpty()) {
        VfxComp* effects = muzzleFlash != 0 && !flashStarted ? FindVfxComp(muzzleRen) : nullptr;
        // Taking off dt looks one frame ahead: with a lead of 0.1, 0.12 left and a dt of 0.03, the
        // 0.09 is below the lead, so the flash starts now instead of a frame late.
        if (effects && muzzleFlashLead > fireTimer.expiry - Now() - dt) {
            flashStarted = true;
            effects->StartHook(muzzleFlash);
        }
        UpdateAimVfx();
    }
    // Runs without a firing ability too, since the release clears the ability while the beam goes
    // by the owner's state.
    UpdateContinuousBeamVfx(dt);
}

void RangedWeaponComp::StopProjectile()
{
    if (projectile != 0 && gpProjectileManager)
        gpProjectileManager->Deactivate(projectile);
    projectile = 0;
}

void RangedWeaponComp::Holster()
{
    // Only a projectile whose Ren is still valid is deactivated; a stale id is just forgotten.
    if (projectile != 0 && RenIsValid(projectile))
        StopProjectile();
    projectile = 0;
    StopAimVfx();
}

// Works with the two effects the last Fire call stored, so Fire has to come first. Stopping before
// starting matters when both name the same effect.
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

void RangedWeaponComp::StartFiringEffect(const AbilityAssetKey& ability)
{
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef pin(ability, &def);
    VfxComp* effects = FindVfxComp(muzzleRen);
    // This numeric key must stay the same as the first one in StopFiringEffect, or that method
    // would stop a different effect.
    const uint32_t effect = def ? uint32_t(Def::AttribMapGetInt(def->mAbilityAttribs, 0xC0A62908)) : 0;
    if (!effects || effect == 0)
        return;
    effects->KillHook(effect);
    effects->StartHook(effect);
}

void RangedWeaponComp::StopFiringEffect(const AbilityAssetKey& ability)
{
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef pin(ability, &def);
    VfxComp* effects = FindVfxComp(muzzleRen);
    if (!effects || !def)
        return;
    if (const uint32_t effect = uint32_t(Def::AttribMapGetInt(def->mAbilityAttribs, 0xC0A62908)))
        effects->StopHook(effect);
    // The closing effect has its own attribute and is started even when the ability names no
    // effect to stop.
    if (const uint32_t end = uint32_t(Def::AttribMapGetInt(def->mAbilityAttribs, 0xDE93932A)))
        effects->StartHook(end);
}

// Returns the firing to rest and may be called when nothing is firing. The aim timer is set far
// ahead so it cannot run out before the next start sets things up; the burst count and the beam
// are left alone.
void RangedWeaponComp::StopFiring()
{
    const float now = Now();
    StopAimVfx();
    firingAbility = AbilityAssetKey{};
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
    VfxComp* effects = FindVfxComp(muzzleRen);
    if (effects && beam != 0)
        effects->StopHook(beam);
    beam = 0;
    beamRunning = false;
    impactNode = 0;
    currentBeamLength = 0.0f;
}

// Launches one shot from the muzzle as it stands now. It does nothing when a definition is absent
// or the burst is used up; StartFiring has to reload first.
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
    // A target point on the muzzle itself gives no direction, so the target's z axis is used, or
    // world z when the target has no location.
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
    // One call costs one shot however many projectiles it launches: a spread of 8 takes 1.
    if (burstSize >= 1)
        --shotsLeft;
    const float speed = AttribFloat(q, "ProjectileSpeed");
    const float second = AttribFloat(q, "ProjectileSecondValue");
    const int kind = AttribInt(p, "ProjectileKind");
    if (AttribBool(p, "InstantHitShot")) {
        // Starts at the end of the aim line, against whatever that line met, so targetPoint and
        // the direction worked out above play no part here.
        Launch(kInstantHitKind, aimPoint, Vec4(0, 1, 0, 0), 1.0f, 0.0f, owner, aimHit, qKey, weapon);
    } else if (AttribBool(p, "SpreadShot")) {
        const int count = AttribInt(p, "SpreadCount");
        // The angle runs from the centre to the edge of the cone: 10 degrees give t = 0.176, and x
        // = 0.5 alone then shifts the direction by 0.088, about 5 degrees.
        const float t = std::tan(AttribFloat(p, "SpreadAngle") * kDegToRad);
        Vec4 right = Vec4(-direction.z, 0.0f, direction.x, 0.0f);
        right = Dot3(right, right) < kTinyAimSquare ? Vec4(0, 0, 1, 0) : Normalised(right);
        const Vec4 up(direction.y * right.z - direction.z * right.y, direction.z * right.x - direction.x * right.z,
                      direction.x * right.y - direction.y * right.x, 0.0f);
        for (int i = 0; i < count; ++i) {
            float x = 0.0f, y = 0.0f;
            // Draws points in a square until one lies in the unit circle, which keeps the spread
            // round: (0.9, 0.8) sums to 1.45 and is drawn again. The number of draws used
            // therefore varies.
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
    // The pins stay in scope to the end of the function because Fire reads both definitions.
    AutoLockAbilityKeyDef pinFire(ability, &p);
    if (!p)
        return;
    AbilityAssetKey qKey = AbilityDefGetLinkedAbilityA(p);
    // While the AI's secondary timer runs, the projectile's own third linked ability flies instead.
    const QuorvaneServices& services = GetQuorvaneServices();
    if (services.aiSecondaryTimerRunning && services.aiSecondaryTimerRunning(owner)) {
        const Ability* linked = nullptr;
        AutoLockAbilityKeyDef pinLinked(qKey, &linked);
        // Without a definition behind the first key, the key becomes empty instead of falling back
        // to the normal projectile.
        qKey = linked ? AbilityDefGetLinkedAbilityC(linked) : AbilityAssetKey{};
    }
    const Ability* q = nullptr;
    AutoLockAbilityKeyDef pinProjectile(qKey, &q);
    Fire(owner, target, targetPoint, p, qKey, q);
}

// Closes part of the remaining gap at each step: towards 10 with a dt of 0.1 the length goes 0, 3,
// 5.1. The cap of 1 keeps a frame longer than a third of a second from overshooting.
void RangedWeaponComp::GrowBeam(float dt)
{
    currentBeamLength += std::min(3.0f * dt, 1.0f) * (beamLength - currentBeamLength);
}

// Manager

RangedWeaponManager::RangedWeaponManager() = default;
RangedWeaponManager::~RangedWeaponManager() { DestroyAll(); }

// An existing component is returned as it is, without a new Init, so its owner and burst survive a
// second call. It is held by unique_ptr, so the pointer stays good until the entry is erased.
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

// Not to be called for the component ReactAll is visiting: erasing it would invalidate the loop's
// iterator.
void RangedWeaponManager::DestroyRangedWeaponComp(RenID ren) { mComps.erase(ren); }
void RangedWeaponManager::DestroyAll() { mComps.clear(); }

void RangedWeaponManager::ReactAll()
{
    // A frame time of 0 skips the firing checks along with the effects, so no shot is released in
    // such a frame.
    if (gEngineFrameTime == 0.0f)
        return;
    for (auto& [ren, comp] : mComps) {
        const RenDrawsScope ownDraws(comp->owner);   // an AI's gun draws from the AI's stream
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef pin(comp->firingAbility, &def);
        // UpdateFiring may clear the ability, which Think then tests again. Going first, it judges
        // the aimHit that an earlier aim update left.
        if (!comp->firingAbility.IsEmpty())
            comp->UpdateFiring(def);
        comp->Think(gEngineFrameTime);
    }
}

} // namespace Morvek

// What a projectile touches and how its flight ends: the hit test of each
// kind (a bolt's deferred sweep, immediate casts for the others), the hit
// list, the end of flight with its travel after the end, and the ending of
// each kind when it is deactivated.
#include "game/powers/ProjectileComp.h"

#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/ProjectileMath.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "JovTech/System/MorvekRenderer/Scene/WindSettings.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Morvek {

using namespace ProjectileMath;
using VintraMath::Vec4;

namespace {

// The pulse filter is combined by OR with exactly one of the two option bits: PulseCollisionCheck
// takes the sphere option when mSweepRadius is above 0 and the ray option otherwise. The option
// has to agree with the kind of query that is queued.
constexpr uint32_t kPulseFilter = 0x10000;
constexpr uint32_t kPulseRayOption = 0x800;
constexpr uint32_t kPulseSphereOption = 0x400000;
constexpr uint32_t kAreaFilter = 0x8000B1;
constexpr uint32_t kDashFilter = 0xB6;
constexpr uint32_t kBeamFilter = 0x810000;
// EndCounterLightning switches the first of these event states on and the second off, both on the
// target.
constexpr int kCounterLightningSetState = 84;
constexpr int kCounterLightningClearState = 255;

// An id can outlive its Ren, so a non-zero id is not enough; the record must still be found.
bool HitRenIsLive(RenID ren) { return ren != 0 && RenGetRecord(ren) != nullptr; }

// These readers accept a null def and answer 0, false or null, so callers can use them straight
// after a lock that left def null. The tests treat a 0 as "feature off": no fuse for a grenade, no
// growing phase for a beam.
float HitFloat(const Ability* def, uint32_t tag) { return def ? Def::AttribMapGetFloat(def->mAbilityAttribs, tag) : 0.0f; }
bool HitBool(const Ability* def, uint32_t tag) { return def && Def::AttribMapGetBool(def->mAbilityAttribs, tag); }
uint32_t HitKey(const Ability* def, uint32_t tag) { return def ? uint32_t(Def::AttribMapGetInt(def->mAbilityAttribs, tag)) : 0u; }
const char* HitString(const Ability* def, uint32_t tag) { return def ? Def::AttribMapGetString(def->mAbilityAttribs, tag) : nullptr; }

void PlayCueAt(uint32_t cue, const Vec4& at)
{
    if (cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(cue, at, 1.0f);
}

void TriggerEffectAt(uint32_t effect, const Vec4& at)
{
    if (effect != 0 && gpVfxManager)
        gpVfxManager->TriggerAtPosition(effect, at);
}

// Carries the struck Ren twice, as the ability's target and as the entity of the hit location. The
// part stays at the hit's own default unless the test filled it, which FillHitFromCastResult does.
AbilityData DataWithHit(const ProjectileHit& hit)
{
    AbilityData data;
    data.target = hit.ren;
    data.hitLocation.position = hit.position;
    data.hitLocation.direction = hit.direction;
    data.hitLocation.normal = hit.normal;
    data.hitLocation.part = hit.part;
    data.hitLocation.entity = hit.ren;
    data.hitLocation.set = hit.set;
    return data;
}

// The executor is the caller's choice and differs between kinds: some abilities run from the
// projectile's own Ren, others from its owner. An empty key does nothing, so the endings below
// need no check of their own before calling.
void ExecuteFrom(RenID executor, const AbilityAssetKey& key, AbilityData& data)
{
    if (!key.IsEmpty())
        ExecuteAbilityWithEffect(executor, key, &data);
}

// A cast of the table's parameters from a to b, ignoring the given Rens.
MorvekPhysics::CastInput HitCastInput(const Vec4& a, const Vec4& b, uint32_t filter, const char* tag)
{
    MorvekPhysics::CastInput input;
    const Vec4 from = Point(a), to = Point(b);
    input.SetupInput(&from.x, &to.x, nullptr, kProjectileCastBodyTypes, filter, false, tag);
    return input;
}

// Returns 0 when the cast struck something that belongs to no Ren. Most tests here treat that as
// no hit.
RenID ResultRen(const CollisionSystem::CollisionResult& result)
{
    return result.ren ? result.ren->renID : RenID(0);
}

} // namespace

// Picks the hit test by kind. The result does not mean the same for every kind: a grenade, an area
// kind and dash lightning return false even after a touch, because they report through mTimeLeft,
// mFlags or the hit list. Code that must know whether the flight is over should look at those, not
// at this value.
bool ProjectileComp::CheckForHit()
{
    // EndFlight sets this flag, so during the travel after the end nothing more is struck.
    if (mFlags & kProjectileTestsSuspended)
        return true;
    switch (mType) {
    case PROJECTILE_TYPE_PULSE:
        return CheckForHitPulse();
    case PROJECTILE_TYPE_GRENADE:
        return CheckForHitGrenade();
    case PROJECTILE_TYPE_VURORPUSH:
    case PROJECTILE_TYPE_VURORGRIPPUSH:
    case PROJECTILE_TYPE_QUORRLSPIKE:
        return CheckForHitVurorPushWave();
    case PROJECTILE_TYPE_EXPANDINGSPHERE:
        return CheckForHitExpandingsphere_v2();
    case PROJECTILE_TYPE_VURORPUSH_BB:
    case PROJECTILE_TYPE_PROJECTILE_DROP:
        return CheckForHitWithPhysicalObjectFromPreviousLocation();
    case PROJECTILE_TYPE_VURORCORRUPTION:
        return CheckForHitArea("CheckForHitVurorCorruption");
    case PROJECTILE_TYPE_DASH_LIGHTNING:
    case PROJECTILE_TYPE_COUNTER_LIGHTNING:
        return CheckForHitDashLightning();
    case PROJECTILE_TYPE_MAELSTROM:
        return CheckForHitArea("CheckForHitMaelstrom");
    case PROJECTILE_TYPE_CONTINUOUS_BEAM:
        return CheckForHitContinuousBeam();
    case PROJECTILE_TYPE_LEACH:
        return CheckForHitLeach();
    // There is nothing to cast for this kind; its ability runs from EndInstantHit on deactivation.
    case PROJECTILE_TYPE_INSTANT_HIT:
        return true;
    default:
        return false;
    }
}

// Runs the ability on the hit unless kProjectileHitApplied is already set. It only reads that
// flag; the caller sets it, as CheckForHitPulse does. A projectile without an ability counts as
// applied, so its impact is still handled.
bool ProjectileComp::ApplyAbilityToHit(const ProjectileHit& hit)
{
    if (mFlags & kProjectileHitApplied)
        return false;
    if (mAbility.IsEmpty())
        return true;
    AbilityData data = DataWithHit(hit);
    ExecuteAbilityWithEffect(mRenID, mAbility, &data);
    return true;
}

// Fills the hit only when the cast struck a Ren; otherwise it returns false and leaves the hit
// untouched. The direction is that of the flight, not of the cast, and the part stays 0 when no
// physics component can name the body.
bool ProjectileComp::FillHitFromCastResult(ProjectileHit& hit, const CollisionSystem::CollisionResult& result) const
{
    const RenID ren = ResultRen(result);
    if (ren == 0)
        return false;
    RenID part = 0;
    if (result.entity && gpPhysicsManager)
        if (const PhysicsComp* physics = gpPhysicsManager->FindPhysicsComp(ren))
            part = physics->GetBodyIdForEntity(result.entity);
    hit.position = Point(result.position);
    hit.direction = mDirection;
    hit.normal = result.normal;
    hit.ren = ren;
    hit.part = part;
    hit.set = true;
    return true;
}

// Works one step behind: it collects the sweep queued by an earlier call, then queues the next
// one. Only one query is outstanding at a time. Returns true only when a finished sweep struck a
// Ren, and hit is filled only then.
bool ProjectileComp::PulseCollisionCheck(ProjectileHit& hit)
{
    bool arrived = false;
    if (CollisionSystem::IsQueryValid(&mSweepQuery) && CollisionSystem::IsQueryDone(&mSweepQuery)) {
        CollisionSystem::DeferredResult result;
        // The result has to be fetched as the kind it was queued as, so this test on mSweepRadius
        // must match the one used for queueing below.
        const int kind = mSweepRadius > 0.0f ? CollisionSystem::kDeferredSphere : CollisionSystem::kDeferredRay;
        CollisionSystem::FetchQueryResult(&mSweepQuery, kind, &result);
        // The next sweep begins where this one ended, so the segments join without a gap even
        // though results arrive late. On a hit the start is pulled back to the point of impact.
        mSweepStart = mSweepEnd;
        CollisionSystem::CancelQuery(&mSweepQuery);
        mSweepQuery = CollisionSystem::QueryHandle();
        if (result.hit && FillHitFromCastResult(hit, result.closest)) {
            mSweepStart = hit.position;
            arrived = true;
        }
    } else if (mSweepQuery.slot != -1 && !CollisionSystem::IsQueryValid(&mSweepQuery)) {
        // A query the collision system dropped (a level reset) is forgotten.
        mSweepQuery = CollisionSystem::QueryHandle();
    }
    // A slot other than -1 means a query is still running. Queueing another would overwrite its
    // handle and lose its result.
    if (mSweepQuery.slot != -1)
        return arrived;
    // The sweep covers one frame of flight: at a velocity of 60 units a second and a frame of 1/30
    // s it is 2 units long.
    const Vec4 end = Add(mSweepStart, Scale(mVelocity, gEngineFrameTime));
    const bool sphere = mSweepRadius > 0.0f;
    MorvekPhysics::CastInput input =
        HitCastInput(mSweepStart, end, kPulseFilter | (sphere ? kPulseSphereOption : kPulseRayOption), "PulseCollisionCheck");
    // The list ends at its first 0 id, so ids must be stored without gaps. Entries beyond the
    // cast's own limit are dropped.
    for (int i = 0; i < kMaxIgnoreRens && mIgnoreRens[i] != 0; ++i)
        if (input.ignoredRenCount < MorvekPhysics::CastInput::kMaxIgnored)
            input.ignoredRens[input.ignoredRenCount++] = mIgnoreRens[i];
    mSweepQuery = sphere ? CollisionSystem::QueueSphereCast(input, mSweepRadius, "PulseCollisionCheck")
                         : CollisionSystem::QueueRayCast(input, "PulseCollisionCheck");
    mSweepEnd = Point(end);
    return arrived;
}

// Offers the bolt to each player in turn except its owner, and stops at the first who blocks it.
// Only projectiles flagged as blockable are offered.
bool ProjectileComp::TryPlayerBlock()
{
    if (!(mFlags & kProjectileBlockable) || gpPlayerManager == nullptr)
        return false;
    for (int i = 0; i < gpPlayerManager->mPlayerCount; ++i) {
        const RenID player = gpPlayerManager->GetPlayerRen(i);
        PlayerComp* comp = player ? gpPlayerManager->GetPlayerComp(player) : nullptr;
        if (comp && player != mOwner && PlayerDravn::TryBlockProjectile(comp, *this)) {
            // PulseCollisionCheck may already have queued the next sweep along the old path, and
            // its result must not count after a block.
            CancelSweep();
            return true;
        }
    }
    return false;
}

// Plays the cue at most once, when the first player is inside the radius and still ahead of the
// bolt.
void ProjectileComp::UpdateFlyBySound()
{
    if (mFlyByCue == 0 || (mFlags & kProjectileFlyByPlayed) || gpPlayerManager == nullptr)
        return;
    const Vec4* player = RenGetPosition(gpPlayerManager->GetPlayerRen(0));
    if (player == nullptr)
        return;
    const Vec4 here = Position();
    const Vec4 d = Sub(*player, here);
    // Distances are compared squared, so mFlyByRadiusSq must hold the square: for a radius of 5 it
    // is 25. The dot product is positive only while the bolt is heading toward the player, so one
    // that has already passed stays silent.
    if (LengthSq(d) < mFlyByRadiusSq && Dot(NormalisedOr(d, Vec4()), mDirection) > 0.0f) {
        mFlags |= kProjectileFlyByPlayed;
        PlayCueAt(mFlyByCue, here);
    }
}

bool ProjectileComp::CheckForHitPulse()
{
    UpdateFlyBySound();
    ProjectileHit hit;
    if (!PulseCollisionCheck(hit))
        return false;
    // The block is tried only once a sweep has struck something, and before the ability runs, so a
    // blocked bolt does not apply its hit.
    if (TryPlayerBlock())
        return false;
    SetPosition(hit.position);
    // A bolt bounces only off Rens without a game component; one that has such a component takes
    // the hit as usual. Without a game manager that check cannot be made and everything struck
    // counts as a surface.
    if ((mFlags & kProjectileRicochets) && mRicochetsLeft > 0 && !(gpGameManager && gpGameManager->FindGameComp(hit.ren))) {
        const Vec4 n = hit.normal;
        // Mirrors the direction about the normal, which must be of unit length. Flying along (0.6,
        // -0.8, 0) onto a floor with normal (0, 1, 0), the dot product is -0.8 and the new
        // direction is (0.6, 0.8, 0).
        SetDirection(Sub(mDirection, Scale(n, 2.0f * Dot(mDirection, n))));
        --mRicochetsLeft;
        return false;
    }
    // Remembered before the ability runs, since the ability's effect can clear the flag; the
    // comparison further down needs the old value.
    const bool reflectable = (mFlags & kProjectileReflectable) != 0;
    const bool applied = ApplyAbilityToHit(hit);
    if (applied) {
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef lock(mAbility, &def);
        // The ability's own impact cue wins; only when it has none does the struck Ren supply one.
        const uint32_t cue = HitKey(def, ProjectileAttrib::kImpactCue);
        PlayCueAt(cue != 0 ? cue : RenAttribGetAssetKey(hit.ren, ProjectileAttrib::kRenImpactCue), hit.position);
    }
    // A hit whose block sent the bolt back (a lightning counter) leaves it
    // flying on toward its shooter.
    if (reflectable && !(mFlags & kProjectileReflectable))
        return applied;
    // Time and flags go together: UpdateEndOfFlight does nothing without kProjectileFlightEnded,
    // and the applied flag stops a later hit from running the ability again.
    mTimeLeft = 0.0f;
    mFlags |= kProjectileHitApplied | kProjectileFlightEnded;
    return applied;
}

// Casts nothing: the collision listener on the model gathers contacts, and this turns them into a
// shorter remaining time. The ability itself runs in ExplodeGrenade, so the result is false in
// every case.
bool ProjectileComp::CheckForHitGrenade()
{
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    const bool body = mCollisionListener.bodyContact != 0, any = mCollisionListener.contact != 0;
    if (HitBool(def, ProjectileAttrib::kGrenadeEndOnBodyContact) && body)
        mTimeLeft = 0.0f;
    if (HitBool(def, ProjectileAttrib::kGrenadeEndOnAnyContact) && any)
        mTimeLeft = 0.0f;
    const float fuse = HitFloat(def, ProjectileAttrib::kGrenadeFuseAfterContact);
    // Taking the smaller value keeps repeated contacts from restarting the fuse. With 3 s left and
    // a fuse of 0.5 s the first contact leaves 0.5 s; a contact when 0.2 s remain changes nothing.
    if (fuse > 0.0f && (body || any))
        mTimeLeft = std::min(mTimeLeft, fuse);
    return false;
}

// Casts a ray along the path from the previous position to the present one, so that something thin
// is not skipped between two frames. The first Ren struck ends the flight.
bool ProjectileComp::CheckForHitWithPhysicalObjectFromPreviousLocation()
{
    const Vec4* previous = mRen ? RenRecordGetPreviousPosition(mRen) : nullptr;
    const Vec4 here = Position();
    const Vec4 from = previous ? Point(*previous) : here;
    MorvekPhysics::CastInput input =
        HitCastInput(from, here, kProjectileCastBodyTypes, "CheckForHitWithPhysicalObjectFromPreviousLocation");
    MorvekPhysics::CastInput::IgnoreRen(mOwner, input, true);
    CollisionSystem::CollisionResult result;
    if (!CollisionSystem::RayCastClosest(input, result) || ResultRen(result) == 0)
        return false;
    const RenID ren = ResultRen(result);
    // Stored for the ending as well: for a dropped projectile EndProjectileDrop pushes this
    // target.
    mTarget = ren;
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    TriggerEffectAt(HitKey(def, ProjectileAttrib::kHitEffect), result.position);
    ProjectileHit hit;
    hit.position = Point(result.position);
    hit.direction = NormalisedOr(Sub(here, from), Vec4());
    hit.normal = result.normal;
    hit.ren = ren;
    hit.set = true;
    if (gpSocialManager)
        if (SocialComp* social = gpSocialManager->GetSocialComp(ren))
            social->SetLastAttacker(mOwner, uint32_t(HitKey(def, ProjectileAttrib::kSocialAttackKind)) & 0xFFFF);
    AbilityData data = DataWithHit(hit);
    ExecuteFrom(mRenID, mAbility, data);
    mTimeLeft = 0.0f;
    mFlags |= kProjectileFlightEnded;
    return true;
}

// Corruption and maelstrom end on what they touch; their ability works at
// the end (deactivation).
bool ProjectileComp::CheckForHitArea(const char* tag)
{
    // Without a previous position the cast starts and ends at the same point and tests only the
    // sphere around it.
    const Vec4* previous = mRen ? RenRecordGetPreviousPosition(mRen) : nullptr;
    const Vec4 here = Position();
    MorvekPhysics::CastInput input = HitCastInput(previous ? *previous : here, here, kAreaFilter, tag);
    MorvekPhysics::CastInput::IgnoreRen(mOwner, input, false);
    CollisionSystem::CollisionResult result;
    if (CollisionSystem::SphereCastClosest(input, mHitTestRadius, result) && ResultRen(result) != 0) {
        // The touch is reported through these two fields alone. UpdateEndOfFlight then deactivates
        // the projectile, or first flies its remaining travel distance if it has one.
        mTimeLeft = 0.0f;
        mFlags |= kProjectileFlightEnded;
    }
    return false;
}

// Passes through and hits each Ren once, by itself or with its group.
bool ProjectileComp::CheckForHitDashLightning()
{
    const Vec4* previous = mRen ? RenRecordGetPreviousPosition(mRen) : nullptr;
    const Vec4 here = Position();
    const Vec4 from = previous ? Point(*previous) : here;
    MorvekPhysics::CastInput input = HitCastInput(from, here, kDashFilter, "CheckForHitDashLightning");
    MorvekPhysics::CastInput::IgnoreRen(mOwner, input, false);
    CollisionSystem::CollisionResult result;
    if (!CollisionSystem::SphereCastClosest(input, mHitTestRadius, result))
        return false;
    const RenID ren = ResultRen(result);
    // The closest hit alone is looked at, so when that Ren is already on the list nothing behind
    // it is struck by this cast.
    if (ren == 0 || IsInHitList(ren))
        return false;
    // Entered before the ability runs, so the Ren is already on record while the ability's effects
    // take place.
    AddToHitList(ren);
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    TriggerEffectAt(HitKey(def, ProjectileAttrib::kHitEffect), result.position);
    Vec4 forward(0.0f, 0.0f, 1.0f, 0.0f);
    if (const LocationComp* location = mRen ? RenGetLocationComp(mRen) : nullptr)
        forward = Vec4(location->matrix.m[2][0], location->matrix.m[2][1], location->matrix.m[2][2], 0.0f);
    ProjectileHit hit;
    hit.position = Point(result.position);
    // A projectile that has not moved gives a zero difference; the Ren's forward axis, the third
    // row of its matrix, is used then.
    hit.direction = NormalisedOr(Sub(here, from), forward);
    hit.normal = result.normal;
    hit.ren = ren;
    hit.set = true;
    AbilityData data = DataWithHit(hit);
    ExecuteFrom(mOwner, mAbility, data);
    return false;
}

// Casts a sphere along the beam at its present length, applies the ability to what it touches and
// keeps the contact point and the beam's effects in step with the result.
bool ProjectileComp::CheckForHitContinuousBeam()
{
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    const float grow = HitFloat(def, ProjectileAttrib::kBeamGrowTime);
    // The beam grows to full length over kBeamGrowTime. With a lifetime of 4 s, 3.5 s left and a
    // grow time of 1 s, progress is 0.5 and a beam of length 20 reaches 10. A grow time of 0 gives
    // full length at once.
    const float progress = grow > 0.0f ? std::min((mLifetime - mTimeLeft) / grow, 1.0f) : 1.0f;
    // The small minimum keeps the cast and the effect's scale from having zero length on the first
    // frame.
    const float length = std::max(progress * HitFloat(def, ProjectileAttrib::kBeamLength), 0.001f);
    Vec4 forward(0.0f, 0.0f, 1.0f, 0.0f);
    if (const LocationComp* location = mRen ? RenGetLocationComp(mRen) : nullptr)
        forward = Vec4(location->matrix.m[2][0], location->matrix.m[2][1], location->matrix.m[2][2], 0.0f);
    const Vec4 start = Position();
    const Vec4 castEnd = Add(start, Scale(forward, length));
    MorvekPhysics::CastInput input = HitCastInput(start, castEnd, kBeamFilter, "CheckForHitContinuousBeam");
    MorvekPhysics::CastInput::IgnoreRen(mOwner, input, true);
    CollisionSystem::CollisionResult result;
    const bool touched = CollisionSystem::SphereCastClosest(input, HitFloat(def, ProjectileAttrib::kSweepRadius), result);
    float reach = length;
    Vec4 end = castEnd;
    if (touched) {
        reach = std::sqrt(LengthSq(Sub(result.position, start)));
        ProjectileHit hit;
        hit.position = Point(result.position);
        hit.direction = mDirection;
        hit.normal = result.normal;
        hit.ren = ResultRen(result);
        hit.set = true;
        ApplyAbilityToHit(hit);
        end = result.position;
    }
    // The contact point follows the beam in every test, to the touched position or to the far end
    // when nothing is in the way.
    if (Ren* contact = RenGetRecord(mContactPointVFXRenID))
        RenRecordSetPosition(contact, Point(end));
    if (mType == PROJECTILE_TYPE_CONTINUOUS_BEAM && mVfxComp) {
        if (const uint32_t effect = GetEffectAsset()) {
            // The effect is cut off at the hit only when the ability asks for it; otherwise it is
            // drawn at the beam's present length. With width scaling on, the same value is used
            // for all three axes.
            const float z = HitBool(def, ProjectileAttrib::kBeamScaleToHit) ? reach : length;
            const float s = HitBool(def, ProjectileAttrib::kBeamScaleWidth) ? z : 1.0f;
            mVfxComp->SetHookScale(Vec4(s, s, z, 0.0f), effect);
        }
        if (const uint32_t hitEffect = HitKey(def, ProjectileAttrib::kHitEffect); hitEffect != 0 && gpVfxManager) {
            // The flag holds whether the hit effect is running, so it is started on the first
            // touch and stopped on the first miss, not restarted each frame.
            if (touched && !(mFlags & kProjectileContactEffectOn)) {
                gpVfxManager->StartEffectOnRen(hitEffect, mContactPointVFXRenID);
                mFlags |= kProjectileContactEffectOn;
            } else if (!touched && (mFlags & kProjectileContactEffectOn)) {
                gpVfxManager->StopEffectOnRen(hitEffect, mContactPointVFXRenID);
                mFlags &= ~kProjectileContactEffectOn;
            }
        }
    }
    return touched;
}

// Needs no cast, because the target is known beforehand and counts as hit. If the target has no
// matrix the position and direction keep their defaults and the ability is still applied.
bool ProjectileComp::CheckForHitLeach()
{
    ProjectileHit hit;
    if (const LocationComp* location = RenGetMatrix(mTarget)) {
        hit.position = Point(location->Position());
        hit.direction = Vec4(location->matrix.m[2][0], location->matrix.m[2][1], location->matrix.m[2][2], 0.0f);
    }
    hit.normal = Vec4(0.0f, 1.0f, 0.0f, 0.0f);
    hit.ren = mTarget;
    hit.set = true;
    ApplyAbilityToHit(hit);
    return true;
}

bool ProjectileComp::IsInHitList(RenID ren) const
{
    // A projectile in a group answers from the group's list alone, so what one member has struck
    // is spared by the others.
    if (mGroup)
        return mGroup->HasHitRen(ren);
    return std::find(mHitRens.begin(), mHitRens.end(), ren) != mHitRens.end();
}

void ProjectileComp::AddToHitList(RenID ren)
{
    if (mGroup)
        ProjectileGroup::AddUnique(mGroup->mHitRens, ren);
    // Goes into the projectile's own list even when it has a group. This list is not checked for
    // duplicates here, so ask IsInHitList first, as the dash lightning test does.
    mHitRens.push_front(ren);
}

// A speed of 0 or less has no travel after the end: the distance could
// never be flown.
void ProjectileComp::UpdateEndOfFlight()
{
    if (!(mFlags & kProjectileFlightEnded))
        return;
    if (mTravelDistance > 0.0f && mSpeed > 0.0f) {
        // The remaining time is replaced by the time the distance takes: 10 units at speed 20 give
        // 0.5 s. EndFlight sets the distance to 0, so this branch runs once per flight.
        mTimeLeft = mTravelTime = mTravelDistance / mSpeed;
        EndFlight();
        return;
    }
    if (!(mTimeLeft > 0.0f)) {
        // The effect is brought up to date first, because Deactivate finishes with Reset.
        UpdateEffect();
        Deactivate();
        fx::GetWindSettings().EndPushWave();
    } else if (mTravelTime > 0.0f) {
        // This is half the path of a full lifetime, and the wave is centred at its middle. At
        // speed 20 and a lifetime of 2 s the half is 20 units long, so the wave spans 40 units
        // from the start position.
        const VintraMath::Vec4 half(mDirection.x * mSpeed * mLifetime * 0.5f, mDirection.y * mSpeed * mLifetime * 0.5f,
                                    mDirection.z * mSpeed * mLifetime * 0.5f, 0.0f);
        const VintraMath::Vec4 centre(mStartPos.x + half.x, mStartPos.y + half.y, mStartPos.z + half.z, 1.0f);
        // The third argument runs from 1 when the travel begins to 2 when it is over; halfway,
        // with 0.25 s of 0.5 s left, it is 1.5.
        fx::GetWindSettings().SetPushWave(centre, half, 2.0f - mTimeLeft / mTravelTime, 1.0f);
    }
}

// Ends the hit testing and the visible flight but leaves the projectile active, so its ending
// still runs in Deactivate.
void ProjectileComp::EndFlight()
{
    mTravelDistance = 0.0f;
    mFlags |= kProjectileTestsSuspended;
    if (!mAbility.IsEmpty()) {
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef lock(mAbility, &def);
        PlayCueAt(HitKey(def, ProjectileAttrib::kFlightEndCue), Position());
    }
    StopFlightEffects();
}

// The lightning between Rens stops with the lightning kinds.
void ProjectileComp::StopFlightEffects()
{
    if (mVfxComp == nullptr)
        return;
    mVfxComp->StopAll();
    if (mAbility.IsEmpty() || !gpVfxManager)
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    if (!def)
        return;
    if (mType == PROJECTILE_TYPE_DASH_LIGHTNING && mOwnerAttachments) {
        for (const uint32_t tag : {ProjectileAttrib::kDashHandAttachA, ProjectileAttrib::kDashHandAttachB}) {
            const char* name = Def::AttribMapGetString(def->mAbilityAttribs, tag);
            // A missing name or an unattached hand gives 0, and that hand is skipped.
            if (const RenID hand = name ? mOwnerAttachments->FindAttachedRenByName(NameCrc(name)) : 0)
                gpVfxManager->StopLightningBetween(hand, mRenID);
        }
    } else if (mType == PROJECTILE_TYPE_LEACH &&
               Def::AttribMapGetDef(def->mAbilityAttribs, 0, ProjectileAttrib::kLeachSparks)) {
        gpVfxManager->StopLightningBetween(mOwner, mTarget);   // the drain's arcs last until now
    }
}

// Makes a separate Ren for the beam's contact point, under a unique name so that several beams can
// exist together. The id is stored only if creation succeeds.
void ProjectileComp::CreateContactPointVfxRen()
{
    mVfxComp = gpVfxManager ? gpVfxManager->GetOrCreateComp(mRenID) : nullptr;
    char base[1024];
    std::snprintf(base, sizeof base, "mContactPointVFXRenID_%s", "<disabled>");
    char name[kRenNameBufferSize];
    RenMakeUniqueName(name, base);
    if (Ren* contact = RenCreate(name, 0)) {
        mContactPointVFXRenID = contact->renID;
        if (gpLocationManager)
            gpLocationManager->GetOrCreateLocationComp(mContactPointVFXRenID);
    }
    // The new Ren has no hit effect running yet, so a flag left from before would keep the beam
    // test from starting one.
    mFlags &= ~kProjectileContactEffectOn;
}

// Deactivation.

void ProjectileComp::Deactivate()
{
    if (mFlags & kProjectileActive) {
        switch (mType) {
        case PROJECTILE_TYPE_GRENADE: ExplodeGrenade(); break;
        case PROJECTILE_TYPE_VURORGRIPPUSH: EndGripPush(); break;
        case PROJECTILE_TYPE_VURORCORRUPTION: EndCorruption(); break;
        case PROJECTILE_TYPE_PROJECTILE_DROP: EndProjectileDrop(); break;
        case PROJECTILE_TYPE_MAELSTROM: EndMaelstrom(); break;
        case PROJECTILE_TYPE_LURKER: EndLurker(); break;
        case PROJECTILE_TYPE_COUNTER_LIGHTNING: EndCounterLightning(); break;
        case PROJECTILE_TYPE_INSTANT_HIT: EndInstantHit(); break;
        default: break;
        }
    }
    Reset();
}

void ProjectileComp::ExplodeGrenade()
{
    AbilityData data;
    // Runs even if the model is gone; only the physics clean-up below depends on it.
    ExecuteFrom(mRenID, mAbility, data);
    Ren* model = HitRenIsLive(mModelRen) ? RenGetRecord(mModelRen) : nullptr;
    if (model == nullptr || model->physics == nullptr)
        return;
    // The model's physics was given the address of a member of this component, so the listener is
    // taken off before its contacts are cleared for the next use.
    model->physics->RemoveCollisionListener(&mCollisionListener);
    mCollisionListener.Clear();
    model->physics->ClearIgnoredRens();
}

// The linked ability runs only if the owner still grips the target at the end.
void ProjectileComp::EndGripPush()
{
    if (mAbility.IsEmpty() || gpVurorGripManager == nullptr)
        return;
    const VurorGripComp* grip = gpVurorGripManager->GetVurorGripComp(mOwner);
    if (grip == nullptr || mTarget == 0)
        return;
    bool held = false;
    // A slot counts when it names the target and has not ended, or when it is marked as an empty
    // grip whatever its state.
    for (const VurorGripParams& slot : grip->slots)
        held = held || (slot.ren == mTarget && (slot.state != VurorGripParams::kEnded || slot.emptyGrip));
    if (!held)
        return;
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    AbilityData data;
    ExecuteFrom(mOwner, AbilityDefGetLinkedAbilityH(def), data);
}

void ProjectileComp::EndCorruption()
{
    AbilityData data;
    data.target = mTarget;
    data.position = Position();
    ExecuteFrom(mOwner, mAbility, data);
}

void ProjectileComp::EndProjectileDrop()
{
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    const Vec4 raw(HitFloat(def, ProjectileAttrib::kDropPushDirX), HitFloat(def, ProjectileAttrib::kDropPushDirY),
                   HitFloat(def, ProjectileAttrib::kDropPushDirZ), 0.0f);
    // With no direction given, the push goes straight down.
    const Vec4 direction = NormalisedOr(raw, Vec4(0.0f, -1.0f, 0.0f, 0.0f));
    const float low = HitFloat(def, ProjectileAttrib::kDropPushStrengthMin);
    const float high = HitFloat(def, ProjectileAttrib::kDropPushStrengthMax);
    // Interpolates between the two strengths: with 100 and 300, a draw of 0.25 gives 150.
    const float strength = low + RandomDraw() * (high - low);
    const uint32_t part = NameCrc(HitString(def, ProjectileAttrib::kDropPushBodyPart));
    ApplyVurorReaction(mTarget, &direction, strength, 400.0f, 0.1f, 1.8f, part);
}

void ProjectileComp::EndMaelstrom()
{
    if (mAbility.IsEmpty())
        return;
    AbilityData data;
    data.target = mTarget;
    data.position = Position();
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    // Damage is dealt only to a target that still exists, but the linked ability runs either way.
    // The projectile's own ability is not executed here; it supplies the damage and the link.
    if (HitRenIsLive(mTarget)) {
        GameDamage damage;
        damage.InitFromAbility(mOwner, def);
        SetupAbilityDamage(mTarget, mAbility, &damage);
    }
    ExecuteFrom(mOwner, AbilityDefGetLinkedAbilityA(def), data);
}

// Aims at whatever the owner's AI is targeting at this moment, not at mTarget. An owner without an
// AI component ends without running the ability.
void ProjectileComp::EndLurker()
{
    const AIComp* ai = gpAIManager && mOwner ? gpAIManager->GetAIComp(mOwner) : nullptr;
    if (mAbility.IsEmpty() || ai == nullptr)
        return;
    AbilityData data;
    data.target = ai->target;
    ExecuteFrom(mRenID, mAbility, data);
}

void ProjectileComp::EndCounterLightning()
{
    if (EventComp* events = gpEventManager && mTarget ? gpEventManager->GetEventComp(mTarget) : nullptr) {
        events->SetState(kCounterLightningSetState, true);
        events->SetState(kCounterLightningClearState, false);
    }
}

void ProjectileComp::EndInstantHit()
{
    AbilityData data;
    data.target = mTarget;
    ExecuteFrom(mRenID, mAbility, data);
}

// Finds the projectile that uses the given Ren as its model, by going through the Rens attached to
// it. At most 32 attached Rens are asked for, and null is returned when none of them matches.
ProjectileComp* GetAttachedProjectile(RenID ren)
{
    if (!HitRenIsLive(ren) || gpAttachmentManager == nullptr || gpProjectileManager == nullptr)
        return nullptr;
    const Ren* record = RenGetRecord(ren);
    // The flag is a cheap way out before the attachments are searched.
    if (!(record->flags2 & kRenHasAttachment))
        return nullptr;
    const AttachmentComp* attachments = gpAttachmentManager->FindComp(ren);
    if (attachments == nullptr)
        return nullptr;
    RenID held[32];
    const int count = gpAttachmentManager->AttachedRens(ren, held, 32);
    // Being attached is not enough: the projectile must name this Ren as its model, which leaves
    // out projectiles that merely hang on it.
    for (int i = 0; i < count; ++i)
        if (ProjectileComp* comp = gpProjectileManager->FindComp(held[i]); comp && comp->mModelRen == ren)
            return comp;
    return nullptr;
}

} // namespace Morvek

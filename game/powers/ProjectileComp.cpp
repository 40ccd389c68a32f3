// A projectile's life: construction, reset to idle, launch from its
// ability's definition, and the per-frame flight (braking, homing, the
// straight and swept motions, the step back of an overshot last frame).
#include "game/powers/ProjectileComp.h"

#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/ProjectileMath.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/SocialManager.h"
#include "game/player/AutoBlocker.h"
#include "game/player/PlayerManager.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cmath>

namespace Morvek {

using namespace ProjectileMath;
using VintraMath::Vec4;

namespace {

bool ProjRenIsLive(RenID ren) { return ren != 0 && RenGetRecord(ren) != nullptr; }

float ProjFloat(const Ability* def, uint32_t tag) { return def ? Def::AttribMapGetFloat(def->mAbilityAttribs, tag) : 0.0f; }
bool ProjBool(const Ability* def, uint32_t tag) { return def && Def::AttribMapGetBool(def->mAbilityAttribs, tag); }
uint32_t ProjKey(const Ability* def, uint32_t tag) { return def ? uint32_t(Def::AttribMapGetInt(def->mAbilityAttribs, tag)) : 0u; }

AIComp* ProjAIOf(RenID ren) { return gpAIManager && ren ? gpAIManager->GetAIComp(ren) : nullptr; }

} // namespace

void ProjectileCollisionListener::Clear()
{
    owner = weapon = projectile = 0;
    contact = bodyContact = 0;
    maxLinearSpeed = maxAngularSpeed = kNoSpeedLimit;
}

ProjectileComp::ProjectileComp(RenID ren)
{
    renID = ren;
    mRenID = ren;
    mRen = RenGetRecord(ren);
    mArc = ProjectileArc();
    mArc.startTime = gEngineGameTime;
    mCollisionListener.Clear();
    mFlags &= ~(kProjectileSecondaryPool | kProjectileTestsSuspended | kProjectileContactEffectOn);
    mType = PROJECTILE_TYPE_NONE;
    mAbility = AbilityAssetKey();
    Reset();
}

// Nothing is deactivated here; the manager frees a component only when its
// Ren goes or the level ends.
ProjectileComp::~ProjectileComp()
{
    if (gpProjectileManager)
        gpProjectileManager->RemoveFromGroup(this);
    if (ProjRenIsLive(mModelRen))
        if (Ren* model = RenGetRecord(mModelRen); model && model->physics)
            model->physics->RemoveCollisionListener(&mCollisionListener);
    delete mLightning;
    mLightning = nullptr;
    CancelSweep();
}

void ProjectileComp::SetSecondaryPool(bool secondary)
{
    mFlags = secondary ? (mFlags | kProjectileSecondaryPool) : (mFlags & ~kProjectileSecondaryPool);
}

void ProjectileComp::CancelSweep()
{
    if (mSweepQuery.slot != -1 || mSweepQuery.generation != -1)
        CollisionSystem::CancelQuery(&mSweepQuery);
    mSweepQuery = CollisionSystem::QueryHandle();
}

Vec4 ProjectileComp::Position() const
{
    const Vec4* at = mRen && RenGetRecord(mRenID) ? RenRecordGetPosition(mRen) : nullptr;
    return at ? Point(*at) : Vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

void ProjectileComp::SetPosition(const Vec4& position)
{
    if (mRen && RenGetRecord(mRenID))
        RenRecordSetPosition(mRen, Point(position));
}

void ProjectileComp::Reset()
{
    if (gpProjectileManager)
        gpProjectileManager->RemoveFromAnyGroups(mRenID);
    if ((mType == PROJECTILE_TYPE_LIGHTNING_ARC || mType == PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC) && mLightning)
        mLightning->Reset();
    EndFlight();
    if (ProjRenIsLive(mModelRen) && gpAttachmentManager)
        if (AttachmentComp* attachments = gpAttachmentManager->FindComp(mModelRen))
            attachments->DetachRen(mRenID);
    if (mFlags & kProjectileContactEffectOn) {
        if (VfxComp* contact = FindVfxComp(mContactPointVFXRenID))
            contact->StopAll();
        mFlags &= ~kProjectileContactEffectOn;
    }
    mType = PROJECTILE_TYPE_NONE;
    mFlags &= ~(kProjectileLaunched | kProjectileActive);
    mTarget = 0;
    mOwner = 0;
    if (Ren* own = RenGetRecord(mRenID))
        RenRemoveFromWorld(own);
    mOwnerAttachments = nullptr;
    for (RenID& ignored : mIgnoreRens)
        ignored = 0;
    mWeapon = 0;
    mFlags &= ~(kProjectileHitApplied | kProjectileFlyByPlayed);
    mFlyByRadiusSq = 0.0f;
    mAbility = AbilityAssetKey();
    mDestructionBudget = 0.0f;
    mGroup = nullptr;
    mHitTestRadius = 0.0f;
    mHitRens.clear();
    mBrakeDistance = mBrakeTime = mBrakeDecel = 0.0f;
    mFlags &= ~kProjectileRicochets;
    mRicochetsLeft = 0;
    CancelSweep();
    if (mLightning)
        mLightning->Reset();
    if (ProjRenIsLive(mModelRen)) {
        RenSetVisible(mModelRen, false, true);
        if (Ren* model = RenGetRecord(mModelRen))
            RenRemoveFromWorld(model);
    }
    mModelRen = 0;
    mPulseTimer = 0.0f;
    mFlags &= ~(kProjectileFlightEnded | kProjectileContactEffectOn);
    if (mVfxComp && gpVfxManager && gpVfxManager->FindComp(mRenID) == mVfxComp)
        gpVfxManager->KillEffectsOnRen(mRenID);
    mArc = ProjectileArc();
    mArc.startTime = gEngineGameTime;
    mSweepEnd = Vec4();
    mSweepStart = Vec4();
    mEffectStretchDistance = -1.0f;
    mEffectAsset = 0;
    mFlags |= kProjectileStretchSettled;
    mFlags &= ~(kProjectileLateEffectOn | kProjectileBlockable);
    mHitStep = 0;
    mSpeed = 0.0f;
    mSpherePhase = 0;
    mDMMHitNodes.clear();
}

RenID ProjectileComp::Launch(int type, const Vec4& origin, const Vec4& direction, float speed, float lifetime,
                             RenID owner, RenID target, AbilityAssetKey ability, RenID weapon)
{
    Reset();
    if (Ren* own = RenGetRecord(mRenID))
        RenAddToWorld(own, Point(origin));
    mAbility = ability;
    {
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef lock(mAbility, &def);
        if (mAbility.assetKey == 0 || def == nullptr) {
            Reset();
            return 0;
        }
    }
    mFlags |= kProjectileLaunched | kProjectileActive;
    mFlags &= ~kProjectileTestsSuspended;
    mTarget = target;
    mType = type;
    if (type == PROJECTILE_TYPE_VURORPUSH)
        ++mLaunchCount;
    if (type == PROJECTILE_TYPE_VURORPUSH || type == PROJECTILE_TYPE_VURORGRIPPUSH || type == PROJECTILE_TYPE_QUORRLSPIKE)
        for (int i = 0; i < kOcclusionNodes; ++i) {
            mNodePending[i] = 1;
            mOcclusionNodes[i] = Vec4();
            mNodeQueries[i] = CollisionSystem::QueryHandle();
        }
    if (!BindOwner(owner, weapon)) {
        Reset();
        return 0;
    }
    ReadAbilityAttributes();
    SetLifetime(lifetime);
    const bool lightning = type == PROJECTILE_TYPE_LIGHTNING_ARC || type == PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC;
    if (lightning)
        SpawnLaunchSpark();
    if (lightning)
        SetupLightning(origin, direction, speed, owner);
    else if (type == PROJECTILE_TYPE_GRENADE)
        SetupGrenade(origin, direction, speed, owner);
    else if (type == PROJECTILE_TYPE_CONTINUOUS_BEAM || type == PROJECTILE_TYPE_LEACH)
        SetupBeam(origin, direction, speed, owner);
    else if (type == PROJECTILE_TYPE_LURKER)
        SetupLurker(origin, direction, speed, owner);
    else
        Place(origin, direction, speed, owner);
    SetupBrake();
    StartLaunchEffects();
    if (type != PROJECTILE_TYPE_VURORPUSH)
        CheckForHit();
    return mRenID;
}

bool ProjectileComp::AddIgnoredRen(RenID ren)
{
    for (RenID& slot : mIgnoreRens)
        if (slot == 0) {
            slot = ren;
            return true;
        }
    return false;
}

bool ProjectileComp::BindOwner(RenID owner, RenID weapon)
{
    mOwner = owner;
    mOwnerAttachments = gpAttachmentManager && owner ? gpAttachmentManager->FindComp(owner) : nullptr;
    mWeapon = weapon;
    if (mOwnerAttachments) {
        MorvekPhysics::CastInput input;
        MorvekPhysics::CastInput::IgnoreRen(owner, input, true);
        MorvekPhysics::CastInput::IgnoreRen(mRenID, input, false);
        for (RenID& slot : mIgnoreRens)
            slot = 0;
        for (int i = 0; i < input.ignoredRenCount && i < kMaxIgnoreRens; ++i)
            mIgnoreRens[i] = input.ignoredRens[i];
    }
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    const uint32_t modelKey = ProjKey(def, ProjectileAttrib::kModelActor);
    mModelRen = gpProjectileManager ? gpProjectileManager->FindPoolActor(modelKey, mPoolIndex) : 0;
    if (modelKey != 0 && !ProjRenIsLive(mModelRen)) {
        mModelRen = 0;
        return false;
    }
    if (mModelRen == 0)
        return true;
    RenSetVisible(mModelRen, true, true);
    if (Ren* model = RenGetRecord(mModelRen))
        RenAddToWorld(model, Position());
    if (AIComp* ai = ProjAIOf(owner))
        ai->AddRecentProjectile(mModelRen);
    if (ProjBool(def, ProjectileAttrib::kModelRecordsAttacker) && gpSocialManager)
        if (SocialComp* social = gpSocialManager->GetSocialComp(mModelRen))
            social->SetLastAttacker(owner, 0);
    return true;
}

void ProjectileComp::ReadAbilityAttributes()
{
    if (mAbility.assetKey == 0)
        return;
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    AbilityAssetKey linked;
    if (mType == PROJECTILE_TYPE_VURORPUSH && gpPlayerManager && gpPlayerManager->GetPlayerComp(mOwner))
        linked = AbilityDefGetLinkedAbilityByKind(def, 1);
    if (linked.IsEmpty())
        linked = AbilityDefGetLinkedAbilityA(def);
    mDestructionBudget = 0.0f;
    if (!linked.IsEmpty()) {
        const Ability* linkedDef = nullptr;
        AutoLockAbilityKeyDef linkedLock(linked, &linkedDef);
        mDestructionBudget = ProjFloat(linkedDef, ProjectileAttrib::kDestructionBudget);
    }
    mHomingRate = ProjFloat(def, ProjectileAttrib::kHomingRate);
    mHomingSnapDistSq = ProjFloat(def, ProjectileAttrib::kHomingSnapDistSq);
    mFlags = ProjBool(def, ProjectileAttrib::kFlatHoming) ? (mFlags | kProjectileFlatHoming) : (mFlags & ~kProjectileFlatHoming);
    mBrakeDistance = ProjFloat(def, ProjectileAttrib::kBrakeDistance);
    mHitTestRadius = ProjFloat(def, ProjectileAttrib::kHitTestRadius);
    mFlags = ProjBool(def, ProjectileAttrib::kRicochets) ? (mFlags | kProjectileRicochets) : (mFlags & ~kProjectileRicochets);
    mRicochetsLeft = def ? int32_t(uint32_t(Def::AttribMapGetValue(def->mAbilityAttribs, ProjectileAttrib::kRicochetCount))) : 0;
    mTravelDistance = ProjFloat(def, ProjectileAttrib::kTravelDistance);
    mFlags = ProjBool(def, ProjectileAttrib::kBlockable) ? (mFlags | kProjectileBlockable) : (mFlags & ~kProjectileBlockable);
    mFlags = ProjBool(def, ProjectileAttrib::kReflectable) ? (mFlags | kProjectileReflectable) : (mFlags & ~kProjectileReflectable);
    mSweepRadius = ProjFloat(def, ProjectileAttrib::kSweepRadius);
}

void ProjectileComp::SetLifetime(float lifetime)
{
    mTimeLeft = mLifetime = lifetime;
    if (mType != PROJECTILE_TYPE_CONTINUOUS_BEAM && mType != PROJECTILE_TYPE_LEACH)
        return;
    if (const AIComp* ai = ProjAIOf(mOwner)) {
        const RenID weapon = ai->weapons.GetRangedWeapon(ai->weapons.currentSlot);
        if (RangedWeaponComp* ranged = gpRangedWeaponManager && weapon ? gpRangedWeaponManager->GetRangedWeaponComp(weapon) : nullptr)
            ranged->SetProjectile(mRenID);
    }
    mTimeLeft = mLifetime = kBeamLifetime;
}

void ProjectileComp::Place(const Vec4& origin, const Vec4& direction, float speed, RenID owner)
{
    mSpeed = speed;
    SetDirection(direction);
    mStartPos = Point(origin);
    if (LocationComp* location = mRen && RenGetRecord(mRenID) ? RenGetLocationComp(mRen) : nullptr) {
        location->SetPosition(Point(origin));
        location->UpdatePrevPosition();
        if (owner && RenGetRecord(owner))
            location->InheritSectors(owner);
    }
    mSweepStart = Point(origin);
}

void ProjectileComp::SetDirection(const Vec4& direction)
{
    mDirection = NormalisedOr(direction, Vec4(1.0f, 0.0f, 0.0f, 0.0f));
    mVelocity = Scale(mDirection, mSpeed);
    if (LocationComp* location = mRen && RenGetRecord(mRenID) ? RenGetLocationComp(mRen) : nullptr) {
        VintraMath::Mat44 rotation;
        VintraMath::Mat44FromForward(&rotation, &mDirection);
        location->SetRotation(rotation.m[0]);
    }
}

// Braking covers the last d of the flight: a speed of 0 or less has no
// flight to brake (2d / speed would be no time at all or negative).
void ProjectileComp::SetupBrake()
{
    const float d = mBrakeDistance;
    if (!(d > kNormaliseEpsilon) || !(mSpeed > 0.0f))
        return;
    mBrakeDecel = mSpeed * mSpeed / (2.0f * d);
    mBrakeTime = 2.0f * d / mSpeed;
    mTimeLeft += d / mSpeed;
    mLifetime += d / mSpeed;
}

void ProjectileComp::StartLaunchEffects()
{
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    if (const uint32_t muzzle = ProjKey(def, ProjectileAttrib::kMuzzleEffect); muzzle != 0 && gpVfxManager) {
        bool started = false;
        const RangedWeaponComp* ranged =
            gpRangedWeaponManager && mWeapon ? gpRangedWeaponManager->GetRangedWeaponComp(mWeapon) : nullptr;
        if (ranged) {
            const AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(mWeapon) : nullptr;
            if (attachments == nullptr)
                attachments = mOwnerAttachments;
            if (attachments)
                started = gpVfxManager->StartEffectOnRen(muzzle, attachments->FindAttachedRenByName(ranged->muzzleLocator));
        }
        if (!started)
            gpVfxManager->TriggerAtPosition(muzzle, mStartPos);
    }
    if (mVfxComp && mType == PROJECTILE_TYPE_DASH_LIGHTNING)
        StartHandLightning();
    else if (mVfxComp && mType == PROJECTILE_TYPE_COUNTER_LIGHTNING)
        StartGlaiveLightning();
    if (mType == PROJECTILE_TYPE_LEACH && gpVfxManager && def) {
        // The drain's arcs run from the AI's current weapon to the target
        // until the flight's end stops them.
        const auto* sparks = static_cast<const VFXListDef*>(
            Def::AttribMapGetDef(def->mAbilityAttribs, 0, ProjectileAttrib::kLeachSparks));
        const AIComp* ai = ProjAIOf(mOwner);
        const RenID weapon = ai ? ai->weapons.GetCurrentWeaponRen() : 0;
        gpVfxManager->StartLightningFromBones(mOwner, weapon, mTarget, sparks, true, "LEACH");
    }
    mFlyByCue = 0;
    if (mType == PROJECTILE_TYPE_PULSE) {
        mFlyByCue = ProjKey(def, ProjectileAttrib::kFlyByCue);
        const float radius = ProjFloat(def, ProjectileAttrib::kFlyByRadius);
        mFlyByRadiusSq = radius * radius;
    }
    const uint32_t effect = GetEffectAsset();
    if (effect == 0)
        return;
    if (mVfxComp && AssetCatalog::FindAsset(effect, ASSET_TYPE_VISUALFX, true))
        mVfxComp->StartHook(effect);
    mFlags |= kProjectileStretchSettled;
    if (GetEffectStretchDistance() > 0.0f) {
        if (mVfxComp)
            mVfxComp->SetHookScale(Vec4(1.0f, 1.0f, 0.0f, 0.0f), effect);
        mFlags &= ~kProjectileStretchSettled;
    }
}

// The flight effect by rank names no asset until the owners' power ranks
// reach the projectiles; the plain one is the definition's.
uint32_t ProjectileComp::GetEffectAsset()
{
    if (mEffectAsset != 0)
        return mEffectAsset;
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    if (!ProjBool(def, ProjectileAttrib::kEffectByRank))
        mEffectAsset = ProjKey(def, ProjectileAttrib::kFlightEffect);
    return mEffectAsset;
}

float ProjectileComp::GetEffectStretchDistance()
{
    if (mEffectStretchDistance == -1.0f) {
        const Ability* def = nullptr;
        AutoLockAbilityKeyDef lock(mAbility, &def);
        mEffectStretchDistance = ProjFloat(def, ProjectileAttrib::kEffectStretch);
    }
    return mEffectStretchDistance;
}

void ProjectileComp::UpdateEffect()
{
    if (mVfxComp == nullptr || !(mFlags & kProjectileActive))
        return;
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock(mAbility, &def);
    const uint32_t late = ProjKey(def, ProjectileAttrib::kLateEffect);
    if (late != 0 && !(mFlags & kProjectileLateEffectOn) && mLifetime > 0.0f &&
        (mLifetime - mTimeLeft) / mLifetime > ProjFloat(def, ProjectileAttrib::kLateEffectFraction)) {
        mFlags |= kProjectileLateEffectOn;
        if (const uint32_t effect = GetEffectAsset())
            mVfxComp->StopHook(effect);
        mVfxComp->StartHook(late);
    }
    const uint32_t effect = GetEffectAsset();
    if ((mFlags & kProjectileStretchSettled) || effect == 0)
        return;
    const float s = GetEffectStretchDistance();
    if (!(s > 0.0f))
        return;
    const float d = std::sqrt(LengthSq(Sub(mStartPos, Position())));
    if (s > d) {
        mVfxComp->SetHookScale(Vec4(1.0f, 1.0f, d / s, 0.0f), effect);
    } else {
        mVfxComp->SetHookScale(Vec4(1.0f, 1.0f, 1.0f, 0.0f), effect);
        mFlags |= kProjectileStretchSettled;
    }
}

void ProjectileComp::Brake()
{
    if (mTimeLeft < mBrakeTime && mBrakeTime > kNormaliseEpsilon) {
        mSpeed = 2.0f * mBrakeDistance / mBrakeTime - (mBrakeTime - mTimeLeft) * mBrakeDecel;
        mVelocity = Scale(mDirection, mSpeed);
    }
}

void ProjectileComp::StraightMotion(float dt)
{
    Brake();
    if (mHomingRate > 0.0f && mTarget != 0)
        UpdateHoming();
    SetPosition(Add(Position(), Scale(mVelocity, dt)));
}

void ProjectileComp::Move()
{
    if (!(mFlags & kProjectileActive))
        return;
    const float dt = gEngineFrameTime;
    switch (mType) {
    case PROJECTILE_TYPE_PULSE:
        Brake();
        if (mHomingRate > 0.0f && mTarget != 0)
            UpdateHoming();
        SetPosition(mSweepStart);
        break;
    case PROJECTILE_TYPE_LIGHTNING_ARC:
    case PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC:
        MoveLightning();
        break;
    case PROJECTILE_TYPE_GRENADE:
        MoveGrenade(dt);
        break;
    case PROJECTILE_TYPE_PROJECTILE_DROP:
        MoveDrop(dt);
        break;
    case PROJECTILE_TYPE_CONTINUOUS_BEAM:
    case PROJECTILE_TYPE_LEACH:
        MoveBeam();
        break;
    case PROJECTILE_TYPE_MAELSTROM:
        MoveMaelstrom(dt);
        break;
    // A lurker does not move.
    case PROJECTILE_TYPE_EXPANDINGSPHERE:
    case PROJECTILE_TYPE_VURORSTORM_PUSH:
    case PROJECTILE_TYPE_LURKER:
    case PROJECTILE_TYPE_INSTANT_HIT:
        break;
    default:
        StraightMotion(dt);
        break;
    }
    UpdateEffect();
}

// A target whose Ren is gone is not chased: its slot may hold another Ren
// by now, and the bolt flies straight on. An aim point at the projectile's
// own position gives no direction to turn to.
void ProjectileComp::UpdateHoming()
{
    const Ren* target = RenGetRecord(mTarget);
    if (target == nullptr)
        return;
    const float budget = mHomingRate * gEngineFrameTime;
    Vec4 aim;
    RenGetAimPosition(target, aim, nullptr, nullptr);
    const Vec4 here = Position();
    const Vec4 toAim = Sub(aim, here);
    if (!(LengthSq(toAim) >= kNormaliseEpsilon))
        return;
    Vec4 w = NormalisedOr(toAim, mDirection);
    float a = AngleDegrees(w, mDirection);
    if (budget > a || LengthSq(toAim) < mHomingSnapDistSq) {
        mDirection = w;
    } else {
        if (a > 100.0f && budget < 50.0f) {
            w = NormalisedOr(Add(mDirection, w), w);
            a = AngleDegrees(w, mDirection);
        }
        if (a > 0.0f)
            mDirection = NormalisedOr(Add(mDirection, Scale(Sub(w, mDirection), budget / a)), mDirection);
    }
    mVelocity = Scale(mDirection, mSpeed);
    if (mFlags & kProjectileFlatHoming)
        mVelocity.y = 0.0f;
}

void ProjectileComp::StepBack(float overshoot)
{
    constexpr uint32_t kStepBackKinds = 0x3FFAF;
    if (mType < 0 || mType >= 32 || !((kStepBackKinds >> mType) & 1u))
        return;
    Move();
    SetPosition(Add(Position(), Scale(mDirection, overshoot * mSpeed)));
}

void ProjectileComp::Think()
{
    if (!(mFlags & kProjectileActive))
        return;
    if (mRen == nullptr || RenGetRecord(mRenID) == nullptr || !(mRen->flags & kRenFlagInWorld)) {
        Deactivate();
        return;
    }
    mTimeLeft -= gEngineFrameTime;
    if (mTimeLeft > 0.0f) {
        CheckForHit();
    } else {
        StepBack(mTimeLeft);
        mTimeLeft = 0.0f;
        CheckForHit();
        mTimeLeft = 0.0f;
        mFlags |= kProjectileFlightEnded;
    }
    UpdateEndOfFlight();
}

bool ProjectileComp::Redirect(const Vec4& position, const Vec4& direction, RenID newOwner)
{
    SetDirection(direction);
    const float s = GetEffectStretchDistance();
    const Vec4 placed = Add(position, Scale(mDirection, s > 0.0f ? s : 0.0f));
    SetPosition(placed);
    const bool bound = BindOwner(newOwner, mWeapon);
    if (mType != PROJECTILE_TYPE_PULSE)
        return bound;
    CancelSweep();
    mSweepStart = Point(placed);
    mSweepEnd = Point(placed);
    ProjectileHit hit;
    return PulseCollisionCheck(hit);
}

bool ProjectileComp::Reflect(RenID from)
{
    if ((mFlags & kProjectileReflectable) == 0 || (mFlags & kProjectileActive) == 0 || !RenIsValid(from))
        return false;
    mFlags &= ~kProjectileReflectable;
    if (mLightning)
        mLightning->Reset();
    const Vec4 at = Position();
    Vec4 direction = Scale(mDirection, -1.0f);
    if (const Ren* shooter = RenGetRecord(mOwner); shooter && mOwner != from) {
        Vec4 aim = at;
        RenGetAimPosition(shooter, aim, nullptr, nullptr);
        const Vec4 toward = Sub(aim, at);
        if (LengthSq(toward) > 1.0e-6f)
            direction = toward;
    }
    mHitRens.clear();
    Redirect(at, direction, from);
    return true;
}

AutoBlockerBolt ProjectileComp::AsBlockerBolt() const
{
    AutoBlockerBolt bolt;
    bolt.ren = mRenID;
    bolt.position = Position();
    bolt.direction = mDirection;
    bolt.speed = mSpeed;
    bolt.shooter = mOwner;
    bolt.kind = mType;
    bolt.blockable = (mFlags & kProjectileBlockable) != 0;
    bolt.active = (mFlags & kProjectileActive) != 0;
    return bolt;
}

bool ProjectileComp::IsBusy() const
{
    if (mFlags & kProjectileLaunched)
        return true;
    return mVfxComp && mVfxComp->FindActiveHook();
}

} // namespace Morvek

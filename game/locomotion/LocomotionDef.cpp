#include "game/locomotion/LocomotionDef.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

namespace Morvek {

namespace {

const uint32_t kLocomotionAssetType = NameCrc("ASSET_TYPE_LOCOMOTION");

// A context float above -1 is its own; -1 or less takes the definition's.
float Pick(float context, float fallback) { return context > -1.0f ? context : fallback; }

} // namespace

bool LocomotionDefHolder::Acquire(uint32_t key)
{
    Release();
    // A character naming no definition has none: key 0 is no asset's name,
    // and a failure stand-in made under it would never leave the catalog.
    if (key == 0)
        return false;
    // The lock is kept, not dropped at once: the definition must stay loaded
    // while the action reads its contexts.
    const DefLocomotion* def = nullptr;
    auto lock = std::make_unique<AutoLockDefAsset>(key, int(kLocomotionAssetType), &def, kAutoLockNone);
    if (def == nullptr)
        return false;
    mLock = std::move(lock);
    mDef = def;
    return true;
}

void LocomotionDefHolder::Release()
{
    mLock.reset();
    mDef = nullptr;
}

const LocomotionContext* FindLocomotionContext(const DefLocomotion* def, uint32_t nameCrc)
{
    if (def == nullptr || def->mContextList == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < def->mContextCount; ++i)
        if (NameCrc(def->mContextList[i].mContextName) == nameCrc)
            return &def->mContextList[i];
    return nullptr;
}

LocomotionContextValues ResolveLocomotionContext(const DefLocomotion& d, const LocomotionContext& c)
{
    LocomotionContextValues v;
    v.speedFactorOld = Pick(c.mfNormalNavSpeedFactorOld, d.mfNormalNavSpeedFactorOld);
    v.speedFactorNew = Pick(c.mfNormalNavSpeedFactorNew, d.mfNormalNavSpeedFactorNew);
    v.minSpeed = Pick(c.mfNormalNavMinSpeed, d.mfNormalNavMinSpeed);
    v.maxSpeed = Pick(c.mfNormalNavMaxSpeed, d.mfNormalNavMaxSpeed);
    v.blendSpeed = Pick(c.mfNormalNavBlendSpeed, d.mfNormalNavBlendSpeed);
    v.slowTurnMaxSpeed = Pick(c.mfNormalNavSlowTurnMaxSpeed, d.mfNormalNavSlowTurnMaxSpeed) * VintraMath::kDegToRad;
    v.leanLerpSpeed = Pick(c.mfNormalNavLeanLerpSpeed, d.mfNormalNavLeanLerpSpeed);
    v.slowTurnRange = Pick(c.mfNormalNavSlowTurnRange, d.mfNormalNavSlowTurnRange) * VintraMath::kDegToRad;
    v.idleTurnSpeedTolerance = Pick(c.mfNormalNavIdleTurnSpeedTolerance, d.mfNormalNavIdleTurnSpeedTolerance);
    v.idleTurnAngleTolerance = Pick(c.mfNormalNavIdleTurnAngleToleranceDeg, d.mfNormalNavIdleTurnAngleToleranceDeg) * VintraMath::kDegToRad;
    v.sharpTurn90MinAngleTolerance = Pick(c.mfNormalNavSharpTurn90MinAngleToleranceDeg, d.mfNormalNavSharpTurn90MinAngleToleranceDeg);
    v.sharpTurn90MaxAngleTolerance = Pick(c.mfNormalNavSharpTurn90MaxAngleToleranceDeg, d.mfNormalNavSharpTurn90MaxAngleToleranceDeg);
    v.sharpTurn180AngleTolerance =
        Pick(c.mfNormalNavSharpTurn180AngleToleranceDeg, d.mfNormalNavSharpTurn180AngleToleranceDeg) * VintraMath::kDegToRad;
    v.idleSpeedThreshold = Pick(c.mfNormalNavIdleSpeedThreshold, d.mfNormalNavIdleSpeedThreshold);
    v.idleTurnSpeed = Pick(c.mfIdleTurnSpeed, d.mfIdleTurnSpeed);
    // The strafe turn fields are radians in a context but degrees as the
    // definition's defaults.
    v.strafeSlowTurnMaxSpeed = c.mfStrafeNormalNavSlowTurnMaxSpeed > -1.0f ? c.mfStrafeNormalNavSlowTurnMaxSpeed
                                                                          : d.mfStrafeNormalNavSlowTurnMaxSpeed * VintraMath::kDegToRad;
    v.strafeSlowTurnRange = c.mfStrafeNormalNavSlowTurnRange > -1.0f ? c.mfStrafeNormalNavSlowTurnRange
                                                                      : d.mfStrafeNormalNavSlowTurnRange * VintraMath::kDegToRad;
    if (v.strafeSlowTurnMaxSpeed <= 0.0f)
        v.strafeSlowTurnMaxSpeed = 1000.0f;
    v.strafeMinSpeed = Pick(c.mfStrafeNormalNavMinSpeed, d.mfStrafeNormalNavMinSpeed);
    v.strafeMaxSpeed = Pick(c.mfStrafeNormalNavMaxSpeed, d.mfStrafeNormalNavMaxSpeed);
    return v;
}

} // namespace Morvek

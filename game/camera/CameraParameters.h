// The camera-parameters definition ("DT_CAMERA", asset type
// "ASSET_TYPE_CAMERA"): how a player's game camera follows, orbits, zooms
// and flies. It begins with the common marker header, so camera markers of
// marker sets are of this type too.
#pragma once

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>

namespace Morvek {

struct alignas(16) DefCameraParameters {
    MarkerSpec header;
    float fDefaultPositionQuadraticSpeed, fDefaultPositionLinearSpeed, fDefaultMaxPositionSpeed,
          fDefaultTargetQuadraticSpeed, fDefaultTargetLinearSpeed, fDefaultMaxTargetSpeed;
    uint8_t bSmartFollow, bFollowAlwaysLerps;
    float fRightStickMinOrbitSpeed, fRightStickOrbitAccelTime, fRightStickMaxOrbitSpeed,
          fRightStickMinPitchSpeed, fRightStickPitchAccelTime, fRightStickMaxPitchSpeed, fPitchAccelTime,
          fFlyMoveSpeed, fFlyStrafeSpeed, fFlyTurboMoveSpeed, fFlyTurboStrafeSpeed,
          fFlyTurboAccelerationTimeDelay, fFlyTurboAcceleration, fFlyTurboMaxSpeedCap,
          fMinCombatZoomInDistance, fMaxCombatZoomOutDistance, fCombatEnemySearchRadius, fCombatZoomInSpeed,
          fNonCombatZoomInSpeed, fCombatZoomOutSpeed, fNonCombatZoomOutSpeed, fStayBehindTargetSpeedThreshold,
          fMaxOrbitSpeed, fMaxPitchSpeed, fPitchSpeedPct, fOrbitSpeedPct, fFrontCone, fFrontDistance,
          fRearCone, fRearMaxDistance, fDistanceMaxSpeed, fDistanceSpeedPct, fFOV, fNearFOV, fAspect,
          fRampUpTime, fDontStayBehindTime;
    uint8_t bAutoPitch, bBumpBubbleFromGround;
    float fSmartFollowPositionQuadraticSpeed, fSmartFollowPositionLinearSpeed, fSmartFollowMaxSpeed,
          fIdealPitch, fIdealDistance;
    DefSchemaVector fLookAtOffset;
    float fIdealPitchNear, fIdealDistanceNear;
    DefSchemaVector fLookAtOffsetNear;
    float fMaxPitch, fMinPitch, fVerticalOffsetForPositivePitch, fFollowTargetQuadraticSpeed,
          fFollowTargetLinearSpeed, fFollowTargetMaxSpeed, fVerticalOffset,
          fRightStickMinOrbitSpeedOverTarget, fRightStickOrbitAccelTimeOverTarget,
          fRightStickMaxOrbitSpeedOverTarget, fRightStickMinPitchSpeedOverTarget,
          fRightStickPitchAccelTimeOverTarget, fRightStickMaxPitchSpeedOverTarget, fOverTargetConeY,
          fOverTargetConeXZ, fOverTargetCone, fRightStickOverTargetSearchRadius;
    uint8_t bUseActionCameraTargetPoint;
    float fActionCameraSearchRadius, fActionCameraEnemyWeight, fActionCameraDistanceSquareFalloff,
          fActionCameraDistanceLinearFalloff;
    uint32_t mAnimationFile;
    float fMinimumPlayerTransparency, fDeathTimeBeforeFadeOut, fDeathFadeOutTime;
};

// The definition type. The engine puts it into the camera asset type's
// record before any schema is registered; its marker header takes the
// element types of the header's lists (and the header type as its base)
// once the engine's schemas are registered.
Def::DEF_MAP* GetCameraParametersType();
void CompleteCameraParametersType();  // after the engine's schemas; again does nothing

} // namespace Morvek

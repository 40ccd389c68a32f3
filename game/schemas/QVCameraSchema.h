#pragma once
// The move-set camera map ("QVCameraParameters", a ".qvcamera.xml" asset):
// the lists of move-set macro-state names (names separated by commas or
// blanks) by which the camera controller recognises the player's situation,
// and the tuning of the game camera's action and payoff shots.

#include <cstdint>

namespace Morvek {

struct DefQVCameraParameters {   // "QVCameraParameters"; texts empty, numbers 0 by default
    char* strGrappleMacroState;
    char* strJumpMacroState;
    float fJumpMaxPitch;
    float fJumpMaxPitchNeg;
    char* strLandMacroState;
    char* strVurorLightningMacroState;
    char* strChargingVurorPushMacroState;
    float fChargingVurorPushDist;
    float fChargingVurorPushMinSpeed;
    float fChargingVurorPushSpeedMultiplier;
    float fChargingVurorPushDuration;
    char* strChargedVurorPushReleaseMacroState;
    char* strRepulseAttackReleaseMacroState;
    float fMiniMapScreenWidthHeight;
    float fMiniMapImageScale;
    float fChargedVurorPushReleaseDist;
    float fChargedVurorPushReleaseMinSpeed;
    float fChargedVurorPushReleaseSpeedMultiplier;
    float fChargedVurorPushReleaseDelay;
    float fChargedVurorPushReleaseDistClose;
    float fChargedVurorPushReleaseMinSpeedClose;
    float fChargedVurorPushReleaseSpeedMultiplierClose;
    float fChargedVurorPushReleaseDelayClose;
    float fRepulseAttackReleaseDist;
    float fRepulseAttackReleaseMinSpeed;
    float fRepulseAttackReleaseSpeedMultiplier;
    float fRepulseAttackReleaseDelay;
    float fRepulseAttackReleaseDistClose;
    float fRepulseAttackReleaseMinSpeedClose;
    float fRepulseAttackReleaseSpeedMultiplierClose;
    float fRepulseAttackReleaseDelayClose;
    char* strVurorGripMacroState;
    float fVurorGripPosPitchDeg;
    float fVurorGripPosDistFromTarget;
    float fPosOrbitDegNear;
    float fPosOrbitDegFar;
    float fPosNearDist;
    float fPosFarDist;
    char* strInVurorGrippedMacroState;
    float fInVurorGrippedLerpStep;
    float fInVurorGrippedOrbit;
    float fInVurorGrippedPitch;
    float fInVurorGrippedDist;
    float fInVurorGrippedLinearSpeed;
    float fInVurorGrippedQuadraticSpeed;
    float fInVurorGrippedLinearSpeedY;
    float fInVurorGrippedQuadraticSpeedY;
    float fInVurorGrippedMaxPositionSpeed;
    char* strVurorLightningCCMacroState;
    float fLightningCC_CombatCameraSearchRadius;
    float fLightningCC_CombatCameraMinDist;
    float fLightningCC_CombatCameraMaxDist;
    char* strFinishingMoveMacroState;
    float fFinishingMoveDeltaX;
    float fFinishingMoveDeltaY;
    float fFinishingMoveDeltaZ;
    float fFinishingMoveDeltaYView;
    char* strDashMacroState;
    char* strVurorLockMacroState;
    float fVurorLockLerpStep;
    float fVurorLockOrbit;
    float fVurorLockPitch;
    float fVurorLockDist;
    char* strGlaiveLockMacroState;
    float fGlaiveLockOrbit;
    float fGlaiveLockPitch;
    float fGlaiveLockDist;
    char* strGlaiveLockFinishMacroState;
    float fGlaiveLockFinishOrbit;
    float fGlaiveLockFinishPitch;
    float fGlaiveLockFinishDist;
    float fGlaiveLockFinishTimePause;
    float fStrafeOrbitDeg;
    float fStrafeLerpTime;
    float fPayOffCancelTimeDefault;
    float fPayOffCancelTimeAfterRest;
    float fCoolDownTimeBetweenPayOffs;
    float fAbilityWindow;
    float fKeyPressWindow;
    float fGroundTestRayLength;
    float fPayOffDistanceFromTarget;
    float fPayOffOverShoulderPosPitchDeg;
    float fPayOffOverShoulderPosDistFromTarget;
    float fPayOffOverShoulderPosOrbitDegNear;
    float fPayOffOverShoulderPosOrbitDegFar;
    float fPayOffOverShoulderPosNearDist;
    float fPayOffOverShoulderPosFarDist;
    float fPayOffCloseupDistanceFromTarget;
    float fPayOffCamOverTheShoulderMinFireVeloc;
    float fPayOffCamStandardCloseMinFireVeloc;
    float fPayOffCamWatchLandingMinFireVeloc;
    float fPayOffCamWatchLandingTimeDialation;
    float fWatchLandingMinFireDist;
    float fWatchLandingTotalFadeInOutTimeStart;
    uint8_t bFadeStart;
    float fWatchLandingTotalFadeInOutTimeEnd;
    uint8_t bFadeEnd;
};

void RegisterQVCameraSchema();   // "ASSET_TYPE_QVCAMERA" and "QVCameraParameters"

} // namespace Morvek

// Registration of the move-set camera map's schema, in the shape the schema
// generator gives every schema: the asset type, then its one record.

#include "game/schemas/QVCameraSchema.h"
#include "game/schemas/SchemaFieldBuilders.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;
using namespace SchemaFields;

constexpr uint32_t kQVCameraSchemaHash = 0x5C3E91B4;

DEF_MAP_FIELD gQVCameraFields[] = {
    Text("strGrappleMacroState", offsetof(DefQVCameraParameters, strGrappleMacroState)),
    Text("strJumpMacroState", offsetof(DefQVCameraParameters, strJumpMacroState)),
    Real("fJumpMaxPitch", offsetof(DefQVCameraParameters, fJumpMaxPitch), 10.0f),
    Real("fJumpMaxPitchNeg", offsetof(DefQVCameraParameters, fJumpMaxPitchNeg), -5.0f),
    Text("strLandMacroState", offsetof(DefQVCameraParameters, strLandMacroState)),
    Text("strVurorLightningMacroState", offsetof(DefQVCameraParameters, strVurorLightningMacroState)),
    Text("strChargingVurorPushMacroState", offsetof(DefQVCameraParameters, strChargingVurorPushMacroState)),
    Real("fChargingVurorPushDist", offsetof(DefQVCameraParameters, fChargingVurorPushDist), 0.0f),
    Real("fChargingVurorPushMinSpeed", offsetof(DefQVCameraParameters, fChargingVurorPushMinSpeed), 0.0f),
    Real("fChargingVurorPushSpeedMultiplier", offsetof(DefQVCameraParameters, fChargingVurorPushSpeedMultiplier), 0.0f),
    Real("fChargingVurorPushDuration", offsetof(DefQVCameraParameters, fChargingVurorPushDuration), 0.0f),
    Text("strChargedVurorPushReleaseMacroState", offsetof(DefQVCameraParameters, strChargedVurorPushReleaseMacroState)),
    Text("strRepulseAttackReleaseMacroState", offsetof(DefQVCameraParameters, strRepulseAttackReleaseMacroState)),
    Real("fMiniMapScreenWidthHeight", offsetof(DefQVCameraParameters, fMiniMapScreenWidthHeight), 512.0f),
    Real("fMiniMapImageScale", offsetof(DefQVCameraParameters, fMiniMapImageScale), 1.0f),
    Real("fChargedVurorPushReleaseDist", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseDist), 0.0f),
    Real("fChargedVurorPushReleaseMinSpeed", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseMinSpeed), 0.0f),
    Real("fChargedVurorPushReleaseSpeedMultiplier", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseSpeedMultiplier), 0.0f),
    Real("fChargedVurorPushReleaseDelay", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseDelay), 0.0f),
    Real("fChargedVurorPushReleaseDistClose", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseDistClose), 6.0f),
    Real("fChargedVurorPushReleaseMinSpeedClose", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseMinSpeedClose), 0.2f),
    Real("fChargedVurorPushReleaseSpeedMultiplierClose", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseSpeedMultiplierClose), 0.1f),
    Real("fChargedVurorPushReleaseDelayClose", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseDelayClose), 0.25f),
    Real("fRepulseAttackReleaseDist", offsetof(DefQVCameraParameters, fRepulseAttackReleaseDist), 10.0f),
    Real("fRepulseAttackReleaseMinSpeed", offsetof(DefQVCameraParameters, fRepulseAttackReleaseMinSpeed), 0.2f),
    Real("fRepulseAttackReleaseSpeedMultiplier", offsetof(DefQVCameraParameters, fRepulseAttackReleaseSpeedMultiplier), 0.2f),
    Real("fRepulseAttackReleaseDelay", offsetof(DefQVCameraParameters, fRepulseAttackReleaseDelay), 0.25f),
    Real("fRepulseAttackReleaseDistClose", offsetof(DefQVCameraParameters, fRepulseAttackReleaseDistClose), 6.0f),
    Real("fRepulseAttackReleaseMinSpeedClose", offsetof(DefQVCameraParameters, fRepulseAttackReleaseMinSpeedClose), 0.2f),
    Real("fRepulseAttackReleaseSpeedMultiplierClose", offsetof(DefQVCameraParameters, fRepulseAttackReleaseSpeedMultiplierClose), 0.1f),
    Real("fRepulseAttackReleaseDelayClose", offsetof(DefQVCameraParameters, fRepulseAttackReleaseDelayClose), 0.25f),
    Text("strVurorGripMacroState", offsetof(DefQVCameraParameters, strVurorGripMacroState)),
    Real("fVurorGripPosPitchDeg", offsetof(DefQVCameraParameters, fVurorGripPosPitchDeg), 5.0f),
    Real("fVurorGripPosDistFromTarget", offsetof(DefQVCameraParameters, fVurorGripPosDistFromTarget), 3.0f),
    Real("fPosOrbitDegNear", offsetof(DefQVCameraParameters, fPosOrbitDegNear), 135.0f),
    Real("fPosOrbitDegFar", offsetof(DefQVCameraParameters, fPosOrbitDegFar), 170.0f),
    Real("fPosNearDist", offsetof(DefQVCameraParameters, fPosNearDist), 3.0f),
    Real("fPosFarDist", offsetof(DefQVCameraParameters, fPosFarDist), 30.0f),
    Text("strInVurorGrippedMacroState", offsetof(DefQVCameraParameters, strInVurorGrippedMacroState)),
    Real("fInVurorGrippedLerpStep", offsetof(DefQVCameraParameters, fInVurorGrippedLerpStep), 0.2f),
    Real("fInVurorGrippedOrbit", offsetof(DefQVCameraParameters, fInVurorGrippedOrbit), 135.0f),
    Real("fInVurorGrippedPitch", offsetof(DefQVCameraParameters, fInVurorGrippedPitch), 5.0f),
    Real("fInVurorGrippedDist", offsetof(DefQVCameraParameters, fInVurorGrippedDist), 4.0f),
    Real("fInVurorGrippedLinearSpeed", offsetof(DefQVCameraParameters, fInVurorGrippedLinearSpeed), 4.0f),
    Real("fInVurorGrippedQuadraticSpeed", offsetof(DefQVCameraParameters, fInVurorGrippedQuadraticSpeed), 4.0f),
    Real("fInVurorGrippedLinearSpeedY", offsetof(DefQVCameraParameters, fInVurorGrippedLinearSpeedY), 4.0f),
    Real("fInVurorGrippedQuadraticSpeedY", offsetof(DefQVCameraParameters, fInVurorGrippedQuadraticSpeedY), 4.0f),
    Real("fInVurorGrippedMaxPositionSpeed", offsetof(DefQVCameraParameters, fInVurorGrippedMaxPositionSpeed), 4.0f),
    Text("strVurorLightningCCMacroState", offsetof(DefQVCameraParameters, strVurorLightningCCMacroState)),
    Real("fLightningCC_CombatCameraSearchRadius", offsetof(DefQVCameraParameters, fLightningCC_CombatCameraSearchRadius), 0.0f),
    Real("fLightningCC_CombatCameraMinDist", offsetof(DefQVCameraParameters, fLightningCC_CombatCameraMinDist), 0.0f),
    Real("fLightningCC_CombatCameraMaxDist", offsetof(DefQVCameraParameters, fLightningCC_CombatCameraMaxDist), 0.0f),
    Text("strFinishingMoveMacroState", offsetof(DefQVCameraParameters, strFinishingMoveMacroState)),
    Real("fFinishingMoveDeltaX", offsetof(DefQVCameraParameters, fFinishingMoveDeltaX), 0.0f),
    Real("fFinishingMoveDeltaY", offsetof(DefQVCameraParameters, fFinishingMoveDeltaY), 0.0f),
    Real("fFinishingMoveDeltaZ", offsetof(DefQVCameraParameters, fFinishingMoveDeltaZ), 0.0f),
    Real("fFinishingMoveDeltaYView", offsetof(DefQVCameraParameters, fFinishingMoveDeltaYView), 0.0f),
    Text("strDashMacroState", offsetof(DefQVCameraParameters, strDashMacroState)),
    Text("strVurorLockMacroState", offsetof(DefQVCameraParameters, strVurorLockMacroState)),
    Real("fVurorLockLerpStep", offsetof(DefQVCameraParameters, fVurorLockLerpStep), 0.2f),
    Real("fVurorLockOrbit", offsetof(DefQVCameraParameters, fVurorLockOrbit), 135.0f),
    Real("fVurorLockPitch", offsetof(DefQVCameraParameters, fVurorLockPitch), 5.0f),
    Real("fVurorLockDist", offsetof(DefQVCameraParameters, fVurorLockDist), 4.0f),
    Text("strGlaiveLockMacroState", offsetof(DefQVCameraParameters, strGlaiveLockMacroState)),
    Real("fGlaiveLockOrbit", offsetof(DefQVCameraParameters, fGlaiveLockOrbit), 35.0f),
    Real("fGlaiveLockPitch", offsetof(DefQVCameraParameters, fGlaiveLockPitch), 5.0f),
    Real("fGlaiveLockDist", offsetof(DefQVCameraParameters, fGlaiveLockDist), 4.0f),
    Text("strGlaiveLockFinishMacroState", offsetof(DefQVCameraParameters, strGlaiveLockFinishMacroState)),
    Real("fGlaiveLockFinishOrbit", offsetof(DefQVCameraParameters, fGlaiveLockFinishOrbit), 35.0f),
    Real("fGlaiveLockFinishPitch", offsetof(DefQVCameraParameters, fGlaiveLockFinishPitch), 10.0f),
    Real("fGlaiveLockFinishDist", offsetof(DefQVCameraParameters, fGlaiveLockFinishDist), 10.0f),
    Real("fGlaiveLockFinishTimePause", offsetof(DefQVCameraParameters, fGlaiveLockFinishTimePause), 1.4f),
    Real("fStrafeOrbitDeg", offsetof(DefQVCameraParameters, fStrafeOrbitDeg), 150.0f),
    Real("fStrafeLerpTime", offsetof(DefQVCameraParameters, fStrafeLerpTime), 0.2f),
    Real("fPayOffCancelTimeDefault", offsetof(DefQVCameraParameters, fPayOffCancelTimeDefault), 0.2f),
    Real("fPayOffCancelTimeAfterRest", offsetof(DefQVCameraParameters, fPayOffCancelTimeAfterRest), 1.0f),
    Real("fCoolDownTimeBetweenPayOffs", offsetof(DefQVCameraParameters, fCoolDownTimeBetweenPayOffs), 5.0f),
    Real("fAbilityWindow", offsetof(DefQVCameraParameters, fAbilityWindow), 6.0f),
    Real("fKeyPressWindow", offsetof(DefQVCameraParameters, fKeyPressWindow), 10.0f),
    Real("fGroundTestRayLength", offsetof(DefQVCameraParameters, fGroundTestRayLength), 30.0f),
    Real("fPayOffDistanceFromTarget", offsetof(DefQVCameraParameters, fPayOffDistanceFromTarget), 1.0f),
    Real("fPayOffOverShoulderPosPitchDeg", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosPitchDeg), 5.0f),
    Real("fPayOffOverShoulderPosDistFromTarget", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosDistFromTarget), 3.0f),
    Real("fPayOffOverShoulderPosOrbitDegNear", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosOrbitDegNear), 135.0f),
    Real("fPayOffOverShoulderPosOrbitDegFar", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosOrbitDegFar), 170.0f),
    Real("fPayOffOverShoulderPosNearDist", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosNearDist), 3.0f),
    Real("fPayOffOverShoulderPosFarDist", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosFarDist), 30.0f),
    Real("fPayOffCloseupDistanceFromTarget", offsetof(DefQVCameraParameters, fPayOffCloseupDistanceFromTarget), 8.0f),
    Real("fPayOffCamOverTheShoulderMinFireVeloc", offsetof(DefQVCameraParameters, fPayOffCamOverTheShoulderMinFireVeloc), 7.0f),
    Real("fPayOffCamStandardCloseMinFireVeloc", offsetof(DefQVCameraParameters, fPayOffCamStandardCloseMinFireVeloc), 7.0f),
    Real("fPayOffCamWatchLandingMinFireVeloc", offsetof(DefQVCameraParameters, fPayOffCamWatchLandingMinFireVeloc), 6.0f),
    Real("fPayOffCamWatchLandingTimeDialation", offsetof(DefQVCameraParameters, fPayOffCamWatchLandingTimeDialation), 0.5f),
    Real("fWatchLandingMinFireDist", offsetof(DefQVCameraParameters, fWatchLandingMinFireDist), 5.0f),
    Real("fWatchLandingTotalFadeInOutTimeStart", offsetof(DefQVCameraParameters, fWatchLandingTotalFadeInOutTimeStart), 0.2f),
    Flag("bFadeStart", offsetof(DefQVCameraParameters, bFadeStart), 0),
    Real("fWatchLandingTotalFadeInOutTimeEnd", offsetof(DefQVCameraParameters, fWatchLandingTotalFadeInOutTimeEnd), 0.5f),
    Flag("bFadeEnd", offsetof(DefQVCameraParameters, bFadeEnd), 0),
    DefGenEndField()};
DEF_MAP gQVCamera = DefGenType("DT_QVCAMERA", "QVCameraParameters", sizeof(DefQVCameraParameters), gQVCameraFields,
                               ASSET_TYPE_QVCAMERA);

DEF_ASSET gQVCameraAsset = {ASSET_TYPE_QVCAMERA, "ASSET_TYPE_QVCAMERA", "QV Camera", 2, ".qvcamera.xml", nullptr,
                            DefHandle(&gQVCamera), nullptr, "Plenk/Assets/FailureAssets/FailureAsset.qvcamera.xml",
                            -1, 0, 0, 0};

DEF_ASSET* const kQVCameraAssets[] = {&gQVCameraAsset, nullptr};
DEF_MAP* const kQVCameraTypes[] = {&gQVCamera, nullptr};

} // namespace

void RegisterQVCameraSchema()
{
    DefGeneratedSchema schema;
    schema.mHash = kQVCameraSchemaHash;
    schema.mAssets = kQVCameraAssets;
    schema.mTypes = kQVCameraTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek

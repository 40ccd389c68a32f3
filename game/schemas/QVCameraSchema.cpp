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
    Real("fJumpMaxPitch", offsetof(DefQVCameraParameters, fJumpMaxPitch), 0.0f),
    Real("fJumpMaxPitchNeg", offsetof(DefQVCameraParameters, fJumpMaxPitchNeg), 0.0f),
    Text("strLandMacroState", offsetof(DefQVCameraParameters, strLandMacroState)),
    Text("strVurorLightningMacroState", offsetof(DefQVCameraParameters, strVurorLightningMacroState)),
    Text("strChargingVurorPushMacroState", offsetof(DefQVCameraParameters, strChargingVurorPushMacroState)),
    Real("fChargingVurorPushDist", offsetof(DefQVCameraParameters, fChargingVurorPushDist), 0.0f),
    Real("fChargingVurorPushMinSpeed", offsetof(DefQVCameraParameters, fChargingVurorPushMinSpeed), 0.0f),
    Real("fChargingVurorPushSpeedMultiplier", offsetof(DefQVCameraParameters, fChargingVurorPushSpeedMultiplier), 0.0f),
    Real("fChargingVurorPushDuration", offsetof(DefQVCameraParameters, fChargingVurorPushDuration), 0.0f),
    Text("strChargedVurorPushReleaseMacroState", offsetof(DefQVCameraParameters, strChargedVurorPushReleaseMacroState)),
    Text("strRepulseAttackReleaseMacroState", offsetof(DefQVCameraParameters, strRepulseAttackReleaseMacroState)),
    Real("fMiniMapScreenWidthHeight", offsetof(DefQVCameraParameters, fMiniMapScreenWidthHeight), 0.0f),
    Real("fMiniMapImageScale", offsetof(DefQVCameraParameters, fMiniMapImageScale), 0.0f),
    Real("fChargedVurorPushReleaseDist", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseDist), 0.0f),
    Real("fChargedVurorPushReleaseMinSpeed", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseMinSpeed), 0.0f),
    Real("fChargedVurorPushReleaseSpeedMultiplier", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseSpeedMultiplier), 0.0f),
    Real("fChargedVurorPushReleaseDelay", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseDelay), 0.0f),
    Real("fChargedVurorPushReleaseDistClose", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseDistClose), 0.0f),
    Real("fChargedVurorPushReleaseMinSpeedClose", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseMinSpeedClose), 0.0f),
    Real("fChargedVurorPushReleaseSpeedMultiplierClose", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseSpeedMultiplierClose), 0.0f),
    Real("fChargedVurorPushReleaseDelayClose", offsetof(DefQVCameraParameters, fChargedVurorPushReleaseDelayClose), 0.0f),
    Real("fRepulseAttackReleaseDist", offsetof(DefQVCameraParameters, fRepulseAttackReleaseDist), 0.0f),
    Real("fRepulseAttackReleaseMinSpeed", offsetof(DefQVCameraParameters, fRepulseAttackReleaseMinSpeed), 0.0f),
    Real("fRepulseAttackReleaseSpeedMultiplier", offsetof(DefQVCameraParameters, fRepulseAttackReleaseSpeedMultiplier), 0.0f),
    Real("fRepulseAttackReleaseDelay", offsetof(DefQVCameraParameters, fRepulseAttackReleaseDelay), 0.0f),
    Real("fRepulseAttackReleaseDistClose", offsetof(DefQVCameraParameters, fRepulseAttackReleaseDistClose), 0.0f),
    Real("fRepulseAttackReleaseMinSpeedClose", offsetof(DefQVCameraParameters, fRepulseAttackReleaseMinSpeedClose), 0.0f),
    Real("fRepulseAttackReleaseSpeedMultiplierClose", offsetof(DefQVCameraParameters, fRepulseAttackReleaseSpeedMultiplierClose), 0.0f),
    Real("fRepulseAttackReleaseDelayClose", offsetof(DefQVCameraParameters, fRepulseAttackReleaseDelayClose), 0.0f),
    Text("strVurorGripMacroState", offsetof(DefQVCameraParameters, strVurorGripMacroState)),
    Real("fVurorGripPosPitchDeg", offsetof(DefQVCameraParameters, fVurorGripPosPitchDeg), 0.0f),
    Real("fVurorGripPosDistFromTarget", offsetof(DefQVCameraParameters, fVurorGripPosDistFromTarget), 0.0f),
    Real("fPosOrbitDegNear", offsetof(DefQVCameraParameters, fPosOrbitDegNear), 0.0f),
    Real("fPosOrbitDegFar", offsetof(DefQVCameraParameters, fPosOrbitDegFar), 0.0f),
    Real("fPosNearDist", offsetof(DefQVCameraParameters, fPosNearDist), 0.0f),
    Real("fPosFarDist", offsetof(DefQVCameraParameters, fPosFarDist), 0.0f),
    Text("strInVurorGrippedMacroState", offsetof(DefQVCameraParameters, strInVurorGrippedMacroState)),
    Real("fInVurorGrippedLerpStep", offsetof(DefQVCameraParameters, fInVurorGrippedLerpStep), 0.0f),
    Real("fInVurorGrippedOrbit", offsetof(DefQVCameraParameters, fInVurorGrippedOrbit), 0.0f),
    Real("fInVurorGrippedPitch", offsetof(DefQVCameraParameters, fInVurorGrippedPitch), 0.0f),
    Real("fInVurorGrippedDist", offsetof(DefQVCameraParameters, fInVurorGrippedDist), 0.0f),
    Real("fInVurorGrippedLinearSpeed", offsetof(DefQVCameraParameters, fInVurorGrippedLinearSpeed), 0.0f),
    Real("fInVurorGrippedQuadraticSpeed", offsetof(DefQVCameraParameters, fInVurorGrippedQuadraticSpeed), 0.0f),
    Real("fInVurorGrippedLinearSpeedY", offsetof(DefQVCameraParameters, fInVurorGrippedLinearSpeedY), 0.0f),
    Real("fInVurorGrippedQuadraticSpeedY", offsetof(DefQVCameraParameters, fInVurorGrippedQuadraticSpeedY), 0.0f),
    Real("fInVurorGrippedMaxPositionSpeed", offsetof(DefQVCameraParameters, fInVurorGrippedMaxPositionSpeed), 0.0f),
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
    Real("fVurorLockLerpStep", offsetof(DefQVCameraParameters, fVurorLockLerpStep), 0.0f),
    Real("fVurorLockOrbit", offsetof(DefQVCameraParameters, fVurorLockOrbit), 0.0f),
    Real("fVurorLockPitch", offsetof(DefQVCameraParameters, fVurorLockPitch), 0.0f),
    Real("fVurorLockDist", offsetof(DefQVCameraParameters, fVurorLockDist), 0.0f),
    Text("strGlaiveLockMacroState", offsetof(DefQVCameraParameters, strGlaiveLockMacroState)),
    Real("fGlaiveLockOrbit", offsetof(DefQVCameraParameters, fGlaiveLockOrbit), 0.0f),
    Real("fGlaiveLockPitch", offsetof(DefQVCameraParameters, fGlaiveLockPitch), 0.0f),
    Real("fGlaiveLockDist", offsetof(DefQVCameraParameters, fGlaiveLockDist), 0.0f),
    Text("strGlaiveLockFinishMacroState", offsetof(DefQVCameraParameters, strGlaiveLockFinishMacroState)),
    Real("fGlaiveLockFinishOrbit", offsetof(DefQVCameraParameters, fGlaiveLockFinishOrbit), 0.0f),
    Real("fGlaiveLockFinishPitch", offsetof(DefQVCameraParameters, fGlaiveLockFinishPitch), 0.0f),
    Real("fGlaiveLockFinishDist", offsetof(DefQVCameraParameters, fGlaiveLockFinishDist), 0.0f),
    Real("fGlaiveLockFinishTimePause", offsetof(DefQVCameraParameters, fGlaiveLockFinishTimePause), 0.0f),
    Real("fStrafeOrbitDeg", offsetof(DefQVCameraParameters, fStrafeOrbitDeg), 0.0f),
    Real("fStrafeLerpTime", offsetof(DefQVCameraParameters, fStrafeLerpTime), 0.0f),
    Real("fPayOffCancelTimeDefault", offsetof(DefQVCameraParameters, fPayOffCancelTimeDefault), 0.0f),
    Real("fPayOffCancelTimeAfterRest", offsetof(DefQVCameraParameters, fPayOffCancelTimeAfterRest), 0.0f),
    Real("fCoolDownTimeBetweenPayOffs", offsetof(DefQVCameraParameters, fCoolDownTimeBetweenPayOffs), 0.0f),
    Real("fAbilityWindow", offsetof(DefQVCameraParameters, fAbilityWindow), 0.0f),
    Real("fKeyPressWindow", offsetof(DefQVCameraParameters, fKeyPressWindow), 0.0f),
    Real("fGroundTestRayLength", offsetof(DefQVCameraParameters, fGroundTestRayLength), 0.0f),
    Real("fPayOffDistanceFromTarget", offsetof(DefQVCameraParameters, fPayOffDistanceFromTarget), 0.0f),
    Real("fPayOffOverShoulderPosPitchDeg", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosPitchDeg), 0.0f),
    Real("fPayOffOverShoulderPosDistFromTarget", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosDistFromTarget), 0.0f),
    Real("fPayOffOverShoulderPosOrbitDegNear", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosOrbitDegNear), 0.0f),
    Real("fPayOffOverShoulderPosOrbitDegFar", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosOrbitDegFar), 0.0f),
    Real("fPayOffOverShoulderPosNearDist", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosNearDist), 0.0f),
    Real("fPayOffOverShoulderPosFarDist", offsetof(DefQVCameraParameters, fPayOffOverShoulderPosFarDist), 0.0f),
    Real("fPayOffCloseupDistanceFromTarget", offsetof(DefQVCameraParameters, fPayOffCloseupDistanceFromTarget), 0.0f),
    Real("fPayOffCamOverTheShoulderMinFireVeloc", offsetof(DefQVCameraParameters, fPayOffCamOverTheShoulderMinFireVeloc), 0.0f),
    Real("fPayOffCamStandardCloseMinFireVeloc", offsetof(DefQVCameraParameters, fPayOffCamStandardCloseMinFireVeloc), 0.0f),
    Real("fPayOffCamWatchLandingMinFireVeloc", offsetof(DefQVCameraParameters, fPayOffCamWatchLandingMinFireVeloc), 0.0f),
    Real("fPayOffCamWatchLandingTimeDialation", offsetof(DefQVCameraParameters, fPayOffCamWatchLandingTimeDialation), 0.0f),
    Real("fWatchLandingMinFireDist", offsetof(DefQVCameraParameters, fWatchLandingMinFireDist), 0.0f),
    Real("fWatchLandingTotalFadeInOutTimeStart", offsetof(DefQVCameraParameters, fWatchLandingTotalFadeInOutTimeStart), 0.0f),
    Flag("bFadeStart", offsetof(DefQVCameraParameters, bFadeStart), 0),
    Real("fWatchLandingTotalFadeInOutTimeEnd", offsetof(DefQVCameraParameters, fWatchLandingTotalFadeInOutTimeEnd), 0.0f),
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

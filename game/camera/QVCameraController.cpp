#include "game/camera/QVCameraController.h"

#include "game/camera/GameCamera.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"

namespace Morvek {

namespace {

constexpr int32_t kFreeActionType = 0, kStrafeActionType = 1, kNoPlayerActionType = 5;
constexpr int kStrafeCameraMode = 21;        // the lock-on camera
constexpr float kReturnBlendTime = 0.3f;

} // namespace


QVCameraController::QVCameraController() = default;
QVCameraController::~QVCameraController() = default;

void QVCameraController::Update(float) {}

void QVCameraController::EndScriptControl(bool instant)
{
    PlayerDravn* player = gpPlayerManager ? GetPlayerDravn(gpPlayerManager->GetPlayerRen(0)) : nullptr;
    ReturnToPlayerCamera(instant, player, player ? player->GetCurrentActionType() : kNoPlayerActionType);
}

void QVCameraController::ReturnToPlayerCamera(bool instant, PlayerDravn* player, int32_t actionType)
{
    GameCamera* camera = GetActiveGameCamera();
    if (camera == nullptr || player == nullptr)
        return;
    const int mode = camera->GetModeType();
    const bool lock = actionType == kStrafeActionType && player->mTargeting.mRangedTarget != 0;
    const bool reset = mode == GameCamera::kScripted ||
                       (mode == kStrafeCameraMode && lock && camera->Shared().mTargetRen != player->GetAimTargetRen()) ||
                       (lock && mode != kStrafeCameraMode) ||
                       (actionType == kFreeActionType && mode != GameCamera::kSmartFollow);
    if (reset)
        player->ResetCamera(instant ? 0.0f : kReturnBlendTime);
}

} // namespace Morvek

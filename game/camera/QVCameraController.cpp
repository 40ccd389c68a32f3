#include "game/camera/QVCameraController.h"

namespace Morvek {


QVCameraController::QVCameraController() = default;
QVCameraController::~QVCameraController() = default;

void QVCameraController::Update(float) {}

} // namespace Morvek

#include "game/camera/QVCameraController.h"

namespace Morvek {

QVCameraController* gQVCameraController = nullptr;

QVCameraController::QVCameraController() = default;
QVCameraController::~QVCameraController() = default;

void QVCameraController::Update(float) {}

} // namespace Morvek

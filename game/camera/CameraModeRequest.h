// What scripts hand the game camera: a request to enter one of the game's
// scripted modes (the head, then the mode's parameters), and the record of
// a single shake curve (the camera-shake schema's).
#pragma once

#include "engine/entity/Ren.h"
#include "game/schemas/CameraShakeSchema.h"

#include <cstdint>

namespace Morvek {

// The game camera's scripted modes.
enum CameraScriptMode : int32_t {
    kCameraModeBossSpline = 25,
    kCameraModeMpSpline = 26,
    kCameraModeMpAxis = 27,
    kCameraModeBossAxis = 28,
    kCameraModeBone = 29,
    kCameraModeDeathVolume = 32,
};

enum CameraRequestTransition : int32_t { kCameraCut = 0, kCameraBlend = 2 };

struct CameraModeRequest {
    int32_t transition = kCameraBlend;
    float blendTime = 0.0f;                 // seconds
    int32_t modeId = 0;
    // 25, 26: guide rail, camera rail; 29: target, follow; 32: [1] the Ren that entered.
    RenID rens[2] = {};
    uint32_t bones[2] = {};                 // 29: follow bone, target bone (name CRCs)
    // 25: maximum speed, dolly forward, dolly backward; 27, 28: offset x, y, z.
    float values[3] = {};
};

} // namespace Morvek

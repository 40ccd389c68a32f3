// One running shake curve of the game camera: how long it has run, which
// channel it moves along which axis, its envelope and its wave, and the
// definition and handle it was started under. The camera keeps 32 of them,
// the running ones packed at the front.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

struct CameraShakeSlot {
    enum Channel : int { kTranslation = 0, kRotation = 1, kFov = 2 };

    float elapsed = 0.0f;                          // seconds
    int channel = kTranslation;
    VintraMath::Vec4 direction{0, 1, 0, 0};        // the axis of a translation or rotation
    int attackShape = 1, releaseShape = 1;         // CameraShakeTimeShape
    float attackTime = 0.0f, sustainTime = 0.0f, releaseTime = 0.6f;   // seconds
    float amplitude = 0.5f;                        // radians for rotations
    float frequency = 10.0f;                       // Hz
    int waveform = 0;                              // CameraShakeWaveForm
    uint32_t shakeAsset = 0;                       // name CRC of the definition
    int32_t handle = 0;                            // 0: fire and forget
};

} // namespace Morvek

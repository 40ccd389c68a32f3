#pragma once
// The camera-shake schema's records: a shake is a duration and a list of
// curves, each moving one camera channel with a wave form shaped over time.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstdint>

namespace Morvek {

enum CameraShakeCurveType : int32_t { kShakeTX, kShakeTY, kShakeTZ, kShakeRX, kShakeRY, kShakeRZ, kShakeFOV };
enum CameraShakeTimeShape : int32_t { kShakeLinear, kShakeSmooth, kShakeSquare, kShakeSquareInv };
enum CameraShakeWaveForm : int32_t { kShakeSine, kShakeRand, kShakeOne };

struct DefCameraShakeCurve {
    int32_t mCurveType;   // CameraShakeCurveType
    int32_t mWaveForm;    // CameraShakeWaveForm
    int32_t mTimeShape;   // CameraShakeTimeShape
    float mAmplitude;
    float mFrequency;
};

struct DefCameraShake {
    float mDuration;
    uint32_t mCurveCount;
    DefCameraShakeCurve* mCurves;
};

} // namespace Morvek

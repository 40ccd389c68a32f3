#pragma once
// The camera-shake schema's records: a shake is a duration, how strongly it
// replaces a running shake, the distances over which it falls off, and a list
// of curves, each moving one camera channel with a wave form shaped over an
// attack, sustain and release time, with random variation of its amplitude,
// time and frequency.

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
    float fAmplitude;
    float fAmplitudeRand;
    float fAttackTime;
    float fSustainTime;
    float fReleaseTime;
    float fTimeRand;
    float fFreq;
    float fFreqRand;
};

struct DefCameraShake {
    float mDuration;
    float fReplaceScale;
    float fInnerFalloff;
    float fOuterFalloff;
    uint32_t mCurveCount;
    DefCameraShakeCurve* tCurves;
};

} // namespace Morvek

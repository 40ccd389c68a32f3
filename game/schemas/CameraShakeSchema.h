#pragma once
// The camera-shake schema's records: a shake is how strongly it scales its
// own running curves down when it starts again, the distances over which it
// falls off, and a list of curves, each moving one camera channel with a wave
// form shaped over an attack, sustain and release time, with random variation
// of its amplitude, time and frequency. A curve record is also what the
// scripts hand the camera for a single curve.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstdint>

namespace Morvek {

enum CameraShakeCurveType : int32_t { kShakeTX, kShakeTY, kShakeTZ, kShakeRX, kShakeRY, kShakeRZ, kShakeFOV };
enum CameraShakeTimeShape : int32_t { kShakeLinear, kShakeSmooth, kShakeSquare, kShakeSquareInv };
enum CameraShakeWaveForm : int32_t { kShakeSine, kShakeRand, kShakeOne };

struct DefCameraShakeCurve {
    int32_t eCurveType = kShakeTX;   // CameraShakeCurveType: channel and axis
    float fAmplitude = 0.0f;         // degrees for rotations and the field of view, world units for translations
    float fAmplitudeRand = 0.0f;
    float fAttackTime = 0.0f;        // seconds
    float fSustainTime = 0.0f;
    float fReleaseTime = 0.0f;
    float fTimeRand = 0.0f;          // spread of the whole duration, seconds
    int32_t eAttackShape = kShakeLinear;    // CameraShakeTimeShape
    int32_t eReleaseShape = kShakeLinear;
    float fFreq = 0.0f;              // Hz
    float fFreqRand = 0.0f;
    int32_t eWaveForm = kShakeSine;  // CameraShakeWaveForm
};
using CameraShakeCurve = DefCameraShakeCurve;

struct DefCameraShake {
    uint8_t bNeedPlayer;   // for the callers; the camera does not read it
    float fReplaceScale;
    float fInnerFalloff;
    float fOuterFalloff;
    uint32_t mCurveCount;
    DefCameraShakeCurve* tCurves;
};

} // namespace Morvek

// X3DAudio over OpenAL's own positioning: X3DAudioCalculate writes the
// listener and one emitter into OpenAL, onto the source of the voice named
// beforehand with QEL::SetX3DAudioTargetVoice. Of the DSP settings it fills the
// matrix and the Doppler factor; OpenAL's own Doppler shift stays off, so the
// caller applies the factor once, through the voice's frequency ratio.
#pragma once

#include "platform/audio/XAudio2.h"

#define X3DAUDIO_HANDLE_BYTESIZE 20

#define X3DAUDIO_CALCULATE_MATRIX 0x00000001u
#define X3DAUDIO_CALCULATE_DELAY 0x00000002u
#define X3DAUDIO_CALCULATE_LPF_DIRECT 0x00000004u
#define X3DAUDIO_CALCULATE_LPF_REVERB 0x00000008u
#define X3DAUDIO_CALCULATE_REVERB 0x00000010u
#define X3DAUDIO_CALCULATE_DOPPLER 0x00000020u
typedef BYTE X3DAUDIO_HANDLE[X3DAUDIO_HANDLE_BYTESIZE];

struct X3DAUDIO_VECTOR {
    float x;
    float y;
    float z;
};

struct X3DAUDIO_CONE {
    float InnerAngle;
    float OuterAngle;
    float InnerVolume;
    float OuterVolume;
    float InnerLPF;
    float OuterLPF;
    float InnerReverb;
    float OuterReverb;
};

struct X3DAUDIO_DISTANCE_CURVE_POINT {
    float Distance;
    float DSPSetting;
};

struct X3DAUDIO_DISTANCE_CURVE {
    X3DAUDIO_DISTANCE_CURVE_POINT* pPoints;
    UINT32 PointCount;
};

struct X3DAUDIO_LISTENER {
    X3DAUDIO_VECTOR OrientFront;
    X3DAUDIO_VECTOR OrientTop;
    X3DAUDIO_VECTOR Position;
    X3DAUDIO_VECTOR Velocity;
    X3DAUDIO_CONE* pCone;
};

struct X3DAUDIO_EMITTER {
    X3DAUDIO_CONE* pCone;
    X3DAUDIO_VECTOR OrientFront;
    X3DAUDIO_VECTOR OrientTop;
    X3DAUDIO_VECTOR Position;
    X3DAUDIO_VECTOR Velocity;
    float InnerRadius;
    float InnerRadiusAngle;
    UINT32 ChannelCount;
    float ChannelRadius;
    float* pChannelAzimuths;
    X3DAUDIO_DISTANCE_CURVE* pVolumeCurve;
    X3DAUDIO_DISTANCE_CURVE* pLFECurve;
    X3DAUDIO_DISTANCE_CURVE* pLPFDirectCurve;
    X3DAUDIO_DISTANCE_CURVE* pLPFReverbCurve;
    X3DAUDIO_DISTANCE_CURVE* pReverbCurve;
    float CurveDistanceScaler;
    float DopplerScaler;
};

struct X3DAUDIO_DSP_SETTINGS {
    float* pMatrixCoefficients;
    float* pDelayTimes;
    UINT32 SrcChannelCount;
    UINT32 DstChannelCount;
    float LPFDirectCoefficient;
    float LPFReverbCoefficient;
    float ReverbLevel;
    float DopplerFactor;
    float EmitterToListenerAngle;
    float EmitterToListenerDistance;
    float EmitterVelocityComponent;
    float ListenerVelocityComponent;
};

// Zeroes the handle's first word, keeps the speed of sound in the handle and sets it
// as OpenAL's; the channel mask is ignored.
void X3DAudioInitialize(UINT32 speakerChannelMask, float speedOfSound, X3DAUDIO_HANDLE instance);
// Places the target voice, when one was named (the target is used once), and fills the
// DSP settings the flags ask for:
// - X3DAUDIO_CALCULATE_MATRIX: every one of SrcChannelCount x DstChannelCount coefficients
//   is 1, since the source's position pans and a send keeps only the first entry;
// - X3DAUDIO_CALCULATE_DOPPLER: the listener's and emitter's velocities along the
//   emitter-to-listener direction, and DopplerFactor = (c - s*vL) / (c - s*vE) with c the
//   handle's speed of sound and s the emitter's DopplerScaler; both components stay
//   below c/s, and a scaler of 0 or a listener at the emitter gives 1.
// The distance from emitter to listener is always filled.
void X3DAudioCalculate(const X3DAUDIO_HANDLE instance, const X3DAUDIO_LISTENER* listener, const X3DAUDIO_EMITTER* emitter,
                       UINT32 flags, X3DAUDIO_DSP_SETTINGS* dspSettings);

namespace QEL {

void SetX3DAudioTargetVoice(IXAudio2SourceVoice* voice);

} // namespace QEL

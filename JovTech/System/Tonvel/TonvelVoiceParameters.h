// What a sound buffer pushes into its source voice every frame: the volume
// from the cue's level and the sample's gain offset, the pitch from its
// offset and the Doppler factor, the twelve-point distance curve its 3-D
// volume follows, and the panner that spreads multichannel sources over the
// speakers.
#pragma once

#include "platform/audio/X3DAudio.h"

#include <cstdint>

namespace Tonvel {

constexpr int kCurvePoints = 12;
constexpr float kDbToNeper = 0.115129255f;   // e^(dB x this) = 10^(dB / 20)

// The curve from the minimum to the maximum distance: gain 1 up to the
// minimum, falling as minimum / distance towards 0 at 0.9 of the maximum
// (flat at 1 when the two are about equal); distances in units.
void BuildAttenuationCurve(float minDistance, float maxDistance, X3DAUDIO_DISTANCE_CURVE_POINT points[kCurvePoints]);
float EvaluateAttenuationCurve(const X3DAUDIO_DISTANCE_CURVE_POINT points[kCurvePoints], float distance);

// The cue's level plus the sample's gain offset, capped at 0 dB, as an
// amplitude; 0 when the level is at or below -50 dB.
float VoiceVolume(float cueLevelDb, float gainOffsetDb);
// 2^min(2, Doppler - 1 + octaves): two octaves up at most.
float VoiceFrequencyRatio(float dopplerFactor, float pitchOctaves);
float PanLevelAmplitude(float db);   // 0 at or below -50 dB, else 10^(dB / 20)

// Spreads S source channels over D outputs around the listener, in the
// horizontal plane, at the gain; writes matrix[output * S + source].
void PanMultichannelSource(const X3DAUDIO_LISTENER& listener, const X3DAUDIO_EMITTER& emitter, float blend,
                           uint32_t sourceChannels, uint32_t outputChannels, float gain, float* matrix);

} // namespace Tonvel

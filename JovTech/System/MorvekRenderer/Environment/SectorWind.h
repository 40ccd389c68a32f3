// The sector blend's and the scripts' way into the wind: each setter gives
// the transition manager a base value (of a layer) for one of the wind's
// settings, which the manager then ramps into the live block.
#pragma once

#include "JovTech/System/MorvekRenderer/Scene/WindSettings.h"

namespace Morvek::fx {

// Base values (layer of the transition manager) of the wind settings.
void SetSectorWaveYScale(float value, int layer);
void SetSectorWaveLength1(float value, int layer);
void SetSectorWaveDir1(float value, int layer);
void SetSectorWaveSpeed1(float value, int layer);
void SetSectorWaveStrength1(float value, int layer);
void SetSectorWaveTilt1(float value, int layer);
void SetSectorWaveLength2(float value, int layer);
void SetSectorWaveDir2(float value, int layer);
void SetSectorWaveSpeed2(float value, int layer);
void SetSectorWaveStrength2(float value, int layer);
void SetSectorWaveTilt2(float value, int layer);
void SetSectorGustLikelyHood(float value, int layer);
void SetSectorGustStrengthVariety(float value, int layer);
void SetSectorGustDurationVariety(float value, int layer);
void SetSectorGustSpeedVariety(float value, int layer);
void SetSectorGustDuration(float value, int layer);
void SetSectorGustStrength(float value, int layer);
void SetSectorGustSpeed(float value, int layer);
void SetSectorGustTilt(float value, int layer);
void SetSectorPlayerRadius(float value, int layer);
void SetSectorPlayerStrength(float value, int layer);
void SetSectorPlayerHeightOffset(float value, int layer);
void SetSectorPushRadius(float value, int layer);
void SetSectorPushStrength(float value, int layer);
void SetSectorPushVertFlatness(float value, int layer);
void SetSectorPushVertStrength(float value, int layer);
void SetSectorPushSpringBackSpeed(float value, int layer);
void SetSectorPushSpringFriction(float value, int layer);

} // namespace Morvek::fx

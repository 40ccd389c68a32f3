/*
 * Records wind settings as base values with the transition manager instead of writing them itself.
 * Every setter goes through one helper, which turns a WindSettings member into the address of that
 * float in the live block and hands address, value and layer on. The live wind therefore changes
 * later, when the manager's Update or ApplyBaseValues runs for that layer and no ramp of the layer
 * drives the same field. The last value given for a field and layer wins.
 */
#include "JovTech/System/MorvekRenderer/Environment/SectorWind.h"

#include "JovTech/System/MorvekRenderer/Environment/TransitionManager.h"

namespace Morvek::fx {

namespace {

// The member pointer selects the field, so one body serves all the setters and only float members
// fit. The manager keeps the address, so the block behind GetWindSettings() has to stay where it
// is while base values exist. Example: gustSpeed, 3 and layer 0 leave the live value as it was
// until layer 0 is next applied.
void SetWindBase(float WindSettings::*field, float value, int layer)
{
    // Before the manager exists the value is dropped; nothing is queued for later.
    if (TransitionManager* manager = gpTransitionManager)
        manager->SetBaseValue(&(GetWindSettings().*field), value, layer);
}

} // namespace

void SetSectorWaveYScale(float value, int layer) { SetWindBase(&WindSettings::waveYScale, value, layer); }
void SetSectorWaveLength1(float value, int layer) { SetWindBase(&WindSettings::waveLength1, value, layer); }
void SetSectorWaveDir1(float value, int layer) { SetWindBase(&WindSettings::waveDir1, value, layer); }
void SetSectorWaveSpeed1(float value, int layer) { SetWindBase(&WindSettings::waveSpeed1, value, layer); }
void SetSectorWaveStrength1(float value, int layer) { SetWindBase(&WindSettings::waveStrength1, value, layer); }
void SetSectorWaveTilt1(float value, int layer) { SetWindBase(&WindSettings::waveTilt1, value, layer); }
void SetSectorWaveLength2(float value, int layer) { SetWindBase(&WindSettings::waveLength2, value, layer); }
void SetSectorWaveDir2(float value, int layer) { SetWindBase(&WindSettings::waveDir2, value, layer); }
void SetSectorWaveSpeed2(float value, int layer) { SetWindBase(&WindSettings::waveSpeed2, value, layer); }
void SetSectorWaveStrength2(float value, int layer) { SetWindBase(&WindSettings::waveStrength2, value, layer); }
void SetSectorWaveTilt2(float value, int layer) { SetWindBase(&WindSettings::waveTilt2, value, layer); }
// The name keeps the spelling of the script parameter GustLikelyHood, while the field it sets is
// gustLikelihood.
void SetSectorGustLikelyHood(float value, int layer) { SetWindBase(&WindSettings::gustLikelihood, value, layer); }
void SetSectorGustStrengthVariety(float value, int layer) { SetWindBase(&WindSettings::gustStrengthVariety, value, layer); }
void SetSectorGustDurationVariety(float value, int layer) { SetWindBase(&WindSettings::gustDurationVariety, value, layer); }
void SetSectorGustSpeedVariety(float value, int layer) { SetWindBase(&WindSettings::gustSpeedVariety, value, layer); }
void SetSectorGustDuration(float value, int layer) { SetWindBase(&WindSettings::gustDuration, value, layer); }
void SetSectorGustStrength(float value, int layer) { SetWindBase(&WindSettings::gustStrength, value, layer); }
void SetSectorGustSpeed(float value, int layer) { SetWindBase(&WindSettings::gustSpeed, value, layer); }
void SetSectorGustTilt(float value, int layer) { SetWindBase(&WindSettings::gustTilt, value, layer); }
void SetSectorPlayerRadius(float value, int layer) { SetWindBase(&WindSettings::playerRadius, value, layer); }
void SetSectorPlayerStrength(float value, int layer) { SetWindBase(&WindSettings::playerStrength, value, layer); }
void SetSectorPlayerHeightOffset(float value, int layer) { SetWindBase(&WindSettings::playerHeightOffset, value, layer); }
void SetSectorPushRadius(float value, int layer) { SetWindBase(&WindSettings::pushRadius, value, layer); }
void SetSectorPushStrength(float value, int layer) { SetWindBase(&WindSettings::pushStrength, value, layer); }
void SetSectorPushVertFlatness(float value, int layer) { SetWindBase(&WindSettings::pushVertFlatness, value, layer); }
void SetSectorPushVertStrength(float value, int layer) { SetWindBase(&WindSettings::pushVertStrength, value, layer); }
void SetSectorPushSpringBackSpeed(float value, int layer) { SetWindBase(&WindSettings::pushSpringBackSpeed, value, layer); }
void SetSectorPushSpringFriction(float value, int layer) { SetWindBase(&WindSettings::pushSpringFriction, value, layer); }

} // namespace Morvek::fx

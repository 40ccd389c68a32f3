// The game's wind: two travelling waves, random gusts, a push wave sent out
// from a point, and a field around the viewer. One global block; its setting
// fields are written by the transition manager (the sector blend gives their
// base values through SectorWind.h, scripts ramp them), the render submission sets the viewer and
// steps it once per frame, and effects evaluate it at any point.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek::fx {

struct WindSettings {
    uint8_t releaseRequested = 0;     // set by ReleasePush, taken at the next update
    uint8_t pushRequested = 0;        // set by TriggerPush, taken at the next update
    uint8_t pushArmed = 0;            // a requested push was taken over and waits for its release
    VintraMath::Vec4 requestedPushOrigin{0, 0, 0, 0};
    VintraMath::Vec4 requestedPushDirection{0, 0, 0, 0};
    float requestedRadiusFactor = 0.0f;
    float requestedPushAmount = 0.0f;
    VintraMath::Vec4 wavePhase1{0, 0, 0, 0.13f};      // xyz in metres; w: wave length 1
    VintraMath::Vec4 wavePhase2{0, 0, 0, 0.713f};     // w: wave length 2
    VintraMath::Vec4 waveAmplitude1{0.3f, 0.3f, 0.3f, 0};   // strength × (1, y scale, 1); w: tilt
    VintraMath::Vec4 waveAmplitude2{0.2f, 0.2f, 0.2f, 0};
    VintraMath::Vec4 waveVelocity1{0.13f, 0.17f, 0.713f, 0};
    VintraMath::Vec4 waveVelocity2{0.713f, 0.13f, 0.17f, 0};
    uint8_t gustRequested = 0;        // start a gust of the least variety at the next update
    uint8_t gustRunning = 0;
    float gustLikelihood = 10.0f;     // percent chance per second of a gust starting
    float gustStrengthVariety = 0.5f;
    float gustDurationVariety = 0.5f;
    float gustSpeedVariety = 0.5f;
    float gustStrengthFactor = 0.5f;  // of the running gust's strength and tilt terms
    float gustDurationFactor = 0.5f;  // of the progress rate
    float gustSpeedFactor = 0.5f;     // of the speed term
    float gustDuration = 3.5f;        // seconds
    float gustProgress = 0.0f;        // 0 to 1 over the running gust
    float gustStrength = 0.1f;
    float gustSpeed = 15.0f;
    float gustTilt = -1.1f;
    VintraMath::Vec4 gustDirection{1, 0, 0, 0};   // the waves speed up along it during a gust
    float runningGustDuration = 0.0f, runningGustStrength = 0.0f, runningGustSpeed = 0.0f, runningGustTilt = 0.0f;
    VintraMath::Vec4 effectiveAmplitude1{0, 0, 0, 0};   // per frame, with the gust; w: effective tilt
    VintraMath::Vec4 effectiveAmplitude2{0, 0, 0, 0};
    VintraMath::Vec4 pushOrigin{0, 0, 0, 2.2f};        // w: push radius, growing while the spring runs
    VintraMath::Vec4 pushDirection{1, 0, 0, 0};        // w: spring position (push amount)
    // Flatness, signed vertical strength, spring position ÷ push strength, 1 − cos(that × π/2).
    VintraMath::Vec4 pushVertical{0.2f, 0.33f, 1, 0};
    VintraMath::Vec4 viewer{0, 0, 0, 1};               // w: player radius
    VintraMath::Vec4 viewerSecond{0, 0, 0, 0};         // w: player strength
    VintraMath::Vec4 pulsateScale{0, 0, 0, 0};         // "gPulsateScale": no pulsing until an environment sets it
    uint8_t enabled = 1;                               // the update steps the block only when set

    // The settings (targets of the sector blend and of ramps).
    float waveYScale = 1.0f;
    float waveLength1 = 0.14f;        // radians per metre
    float waveDir1 = 0.0f;            // degrees about the vertical axis
    float waveSpeed1 = 0.1f;          // metres per second
    float waveStrength1 = 0.13f;
    float waveTilt1 = 0.0f;           // added to the wave's sine
    float waveLength2 = 0.66f;
    float waveDir2 = 0.0f;
    float waveSpeed2 = 5.2f;
    float waveStrength2 = 0.2f;
    float waveTilt2 = 0.0f;
    float pushRadius = 2.2f;
    float pushStrength = 4.5f;
    float playerRadius = 0.8f;
    float playerStrength = 0.9f;
    float playerHeightOffset = 1.34f; // added to the viewer's height
    uint8_t pushRunning = 0;          // the push spring is moving
    float pushSpringBackSpeed = 20.0f;
    float springVelocity = 0.0f;
    float pushVertFlatness = 0.2f;
    float pushVertStrength = 0.33f;
    float pushSpringFriction = 0.91f;

    void Init();                      // SetDefaults, then Apply
    void SetDefaults();
    void Apply(float step);           // push values from the settings, DeriveWaves, Step(0)
    void DeriveWaves();               // amplitudes, velocities and copies from the settings
    void Update(float dt);            // takes the requests, then steps when enabled
    void Step(float dt);              // push spring, gust and wave phases
    void SetViewer(const VintraMath::Vec4& position, const VintraMath::Vec4& vector);

    void TriggerPush(const VintraMath::Vec4& origin, const VintraMath::Vec4& direction, float radiusFactor,
                     float amount);
    void ReleasePush();               // only while a push is armed
    // A power's push wave along its path: holds the push at the path's
    // centre, its radius the path's half length and its load the wave's
    // strength times the scale, until EndPushWave lets it spring back.
    void SetPushWave(const VintraMath::Vec4& centre, const VintraMath::Vec4& extent, float strength, float scale);
    void EndPushWave();               // only while a push wave holds the push
    void TriggerGust(float duration, float strength, float speed, float tilt);
};

WindSettings& GetWindSettings();      // initialised on the first call

VintraMath::Vec4 EvaluateWind(const WindSettings& wind, const VintraMath::Vec4& point);        // the two waves
VintraMath::Vec4 EvaluatePlayerWind(const WindSettings& wind, const VintraMath::Vec4& point);  // zero at the viewer
VintraMath::Vec4 EvaluatePushWind(const WindSettings& wind, const VintraMath::Vec4& point);    // zero at the origin

} // namespace Morvek::fx

/*
 * Advances one shared block of wind state over time and evaluates it as a vector at a point. Push
 * triggers and releases only leave requests; Update derives the wave values from the settings,
 * takes the requests and then, when enabled, lets Step move the push spring, the gust and the wave
 * phases. Because the derivation comes first, a changed setting already counts in the same update.
 * The evaluating functions only read the block, so the waves and the push look the same to every
 * caller between two updates.
 */
#include "JovTech/System/MorvekRenderer/Scene/WindSettings.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cmath>

namespace Morvek::fx {

using VintraMath::Vec4;

namespace {

using VintraMath::kPi;

// sin(u) with u first brought into [−π, π), then the odd Taylor terms up to u^13.
float WaveSine(float u)
{
    // For u = 3π/2, turns is 1.25, its fraction 0.25 and r = π/2 − π = −π/2, which has the same
    // sine. Without this reduction the short series would drift far off as the phases grow.
    const float turns = u / (2.0f * kPi) + 0.5f;
    const float r = (turns - std::floor(turns)) * (2.0f * kPi) - kPi;
    const float r2 = r * r;
    float term = r, sum = r;
    // Each factor turns one Taylor term into the next: −1/(2·3), then −1/(4·5), so the second term
    // carries 1/120 = 1/5!.
    const float factors[6] = {-1.0f / 6.0f, -1.0f / 20.0f, -1.0f / 42.0f, -1.0f / 72.0f, -1.0f / 110.0f, -1.0f / 156.0f};
    for (const float f : factors) {
        term *= r2 * f;
        sum += term;
    }
    return sum;
}

// The radial field of a disc of the given radius around centre: the unit
// direction from the centre times min(1 − distance ÷ radius, 0). Nothing at
// the centre itself or for a radius that is not positive.
float RadialFactor(const Vec4& point, const Vec4& centre, float radius, Vec4* direction)
{
    const float dx = point.x - centre.x, dy = point.y - centre.y, dz = point.z - centre.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    // Written as negated comparisons so that NaN also ends here, and the division below never sees
    // a zero distance.
    if (!(squared > 0.0f) || !(radius > 0.0f)) {
        *direction = Vec4(0, 0, 0, 0);
        return 0.0f;
    }
    const float distance = std::sqrt(squared);
    const float inverse = 1.0f / distance;
    *direction = Vec4(dx * inverse, dy * inverse, dz * inverse, 0.0f);
    return std::min(1.0f - distance / radius, 0.0f);
}


} // namespace

WindSettings& GetWindSettings()
{
    // The initialiser runs once, on the first call, so no caller gets the block before Init has
    // finished.
    static WindSettings* const settings = [] {
        static WindSettings block;
        block.Init();
        return &block;
    }();
    return *settings;
}

void WindSettings::Init()
{
    SetDefaults();
    Apply(0.0f);
}

// Replaces the whole block, so pending requests, wave phases and a running push or gust are reset
// along with the settings.
void WindSettings::SetDefaults()
{
    *this = WindSettings();
}

void WindSettings::Apply(float)
{
    pushOrigin.w = pushRadius;
    pushDirection.w = pushStrength;
    pushVertical.x = pushVertFlatness;
    pushVertical.y = pushVertStrength;
    pushVertical.z = pushStrength != 0.0f ? requestedPushAmount / pushStrength : 0.0f;
    DeriveWaves();
    // A step of zero time leaves the phases where they are but fills the effective amplitudes, so
    // the waves can be evaluated before the first update.
    Step(0.0f);
}

void WindSettings::DeriveWaves()
{
    waveAmplitude1 = Vec4(waveStrength1, waveStrength1 * waveYScale, waveStrength1, waveTilt1);
    waveAmplitude2 = Vec4(waveStrength2, waveStrength2 * waveYScale, waveStrength2, waveTilt2);
    // Direction 0 points along +z and 90 along +x: speed 5.2 at 90 degrees gives a velocity of
    // about (5.2, 0, 0).
    const float dir1 = waveDir1 * (kPi / 180.0f), dir2 = waveDir2 * (kPi / 180.0f);
    waveVelocity1 = Vec4(waveSpeed1 * std::sin(dir1), 0.0f, waveSpeed1 * std::cos(dir1), 0.0f);
    waveVelocity2 = Vec4(waveSpeed2 * std::sin(dir2), 0.0f, waveSpeed2 * std::cos(dir2), 0.0f);
    // Only w is written here; xyz hold the distance travelled so far and must survive each update.
    wavePhase1.w = waveLength1;
    wavePhase2.w = waveLength2;
    viewer.w = playerRadius;
    viewerSecond.w = playerStrength;
}

void WindSettings::Update(float dt)
{
    DeriveWaves();
    if (gustRequested) {
        gustRequested = 0;
        // Takes the low end of each range. With the defaults the duration is 3.5 × (1 − 0.5) =
        // 1.75 seconds and the speed 7.5. Tilt has no variety of its own and shares that of
        // strength.
        runningGustDuration = gustDuration * (1.0f - gustDurationVariety);
        runningGustStrength = (1.0f - gustStrengthVariety) * gustStrength;
        runningGustSpeed = (1.0f - gustSpeedVariety) * gustSpeed;
        runningGustTilt = (1.0f - gustStrengthVariety) * gustTilt;
        gustProgress = 0.0f;
        gustStrengthFactor = gustDurationFactor = gustSpeedFactor = 1.0f;
        gustRunning = 1;
    }
    // Requests are taken even while the block is disabled; only the stepping waits.
    if (pushRequested) {
        pushRequested = 0;
        pushArmed = 1;
        // The w components carry the live radius and spring amount. They hold these values while
        // the push is armed, since the spring moves only after a release.
        pushOrigin = Vec4(requestedPushOrigin.x, requestedPushOrigin.y, requestedPushOrigin.z,
                          requestedRadiusFactor * pushRadius);
        pushDirection = Vec4(requestedPushDirection.x, requestedPushDirection.y, requestedPushDirection.z,
                             requestedPushAmount * pushStrength);
        pushVertical.x = pushVertFlatness;
        pushVertical.y = pushVertStrength;
        pushVertical.z = pushStrength != 0.0f ? requestedPushAmount / pushStrength : 0.0f;
    }
    // Handled after the push request, so a push and a release pending together set up the new push
    // first and then let it go.
    if (releaseRequested) {
        releaseRequested = 0;
        pushRunning = 1;
        pushArmed = 0;
        springVelocity = 0.0f;
    }
    if (enabled)
        Step(dt);
}

void WindSettings::Step(float dt)
{
    // Starts again from the derived amplitudes each step; otherwise the gust's additions below
    // would pile up.
    effectiveAmplitude1 = waveAmplitude1;
    effectiveAmplitude2 = waveAmplitude2;

    if (pushRunning) {
        const float x = pushDirection.w;
        // The new velocity moves the position in the same step. From rest at 4.5 with dt 0.02,
        // speed 20 and friction 0.91, v = −0.02 × 4.5 × 20 × 0.91 = −1.638 and the position
        // becomes about 4.467.
        float v = (springVelocity - dt * x * pushSpringBackSpeed) * pushSpringFriction;
        pushVertical.y = x > 0.0f ? pushVertStrength : -pushVertStrength;
        const float moved = x + dt * v;
        pushDirection.w = moved;
        if (pushStrength != 0.0f) {
            pushVertical.z = moved / pushStrength;
            // Eased share of the push: 0 at rest, about 0.29 at half the strength and 1 at full
            // strength.
            pushVertical.w = 1.0f - std::cos(moved * (kPi * 0.5f) / pushStrength);
        }
        pushOrigin.w += dt;
        // Both must be small, because a spring swinging through zero has a tiny position but still
        // plenty of speed.
        if (std::fabs(double(v)) < 0.01 && std::fabs(double(moved)) < 0.01) {
            pushRunning = 0;
            v = 0.0f;
        }
        springVelocity = v;
    }

    // Local copies, so the gust's extra speed lasts for this step and leaves the derived
    // velocities alone.
    Vec4 velocity1 = waveVelocity1, velocity2 = waveVelocity2;
    if (gustRunning) {
        // A gust without duration is over at once.
        gustProgress = runningGustDuration > 0.0f ? gustProgress + dt * gustDurationFactor / runningGustDuration : 2.0f;
        if (gustProgress <= 1.0f) {
            // A raised cosine: 0 at progress 0, 0.5 at a quarter, 1 halfway and 0 again at the
            // end, so a gust fades in and out without a jump.
            const float bump = float((1.0 - std::cos(2.0 * 3.141592653589793 * double(gustProgress))) * 0.5);
            const float s = bump * runningGustStrength * gustStrengthFactor;
            const float g = bump * runningGustSpeed * gustSpeedFactor;
            const float t = bump * runningGustTilt * gustStrengthFactor;
            for (Vec4* velocity : {&velocity1, &velocity2}) {
                velocity->x += g * gustDirection.x;
                velocity->y += g * gustDirection.y;
                velocity->z += g * gustDirection.z;
            }
            for (Vec4* amplitude : {&effectiveAmplitude1, &effectiveAmplitude2}) {
                amplitude->x += s;
                amplitude->y += s * waveYScale;
                amplitude->z += s;
                amplitude->w += t + s;
            }
        } else {
            gustRunning = 0;
        }
    } else {
        const float r = VintraMath::RandomFloat();
        // The chance scales with the step: a likelihood of 10 and dt 0.02 give a threshold of
        // 0.002.
        if (gustLikelihood * 0.01f * dt > r) {
            // One draw serves both strength and tilt, so they shrink together; duration and speed
            // vary independently.
            const float strengthFactor = 1.0f - VintraMath::RandomFloat() * gustStrengthVariety;
            const float durationFactor = 1.0f - VintraMath::RandomFloat() * gustDurationVariety;
            const float speedFactor = 1.0f - VintraMath::RandomFloat() * gustSpeedVariety;
            runningGustDuration = gustDuration * durationFactor;
            runningGustStrength = strengthFactor * gustStrength;
            runningGustSpeed = speedFactor * gustSpeed;
            runningGustTilt = strengthFactor * gustTilt;
            gustStrengthFactor = gustDurationFactor = gustSpeedFactor = 1.0f;
            gustProgress = 0.0f;
            // The gust first affects the wind in the next step, since the branch that applies it
            // has been passed.
            gustRunning = 1;
        }
    }

    // Adding up the velocity, rather than multiplying it by total time, keeps the waves continuous
    // when a gust or a setting changes their speed.
    wavePhase1.x += dt * velocity1.x, wavePhase1.y += dt * velocity1.y, wavePhase1.z += dt * velocity1.z;
    wavePhase2.x += dt * velocity2.x, wavePhase2.y += dt * velocity2.y, wavePhase2.z += dt * velocity2.z;
}

void WindSettings::SetViewer(const Vec4& position, const Vec4& vector)
{
    // Only xyz are set; DeriveWaves keeps the player radius and strength in the w components.
    viewer.x = position.x;
    viewer.y = position.y + playerHeightOffset;
    viewer.z = position.z;
    viewerSecond.x = vector.x;
    viewerSecond.y = vector.y;
    viewerSecond.z = vector.z;
}

void WindSettings::TriggerPush(const Vec4& origin, const Vec4& direction, float radiusFactor, float amount)
{
    // Nothing moves until the next update, and a second call before then overwrites the first.
    pushRequested = 1;
    requestedPushOrigin = origin;
    requestedPushDirection = direction;
    requestedRadiusFactor = radiusFactor;
    requestedPushAmount = amount;
}

void WindSettings::ReleasePush()
{
    // pushArmed is set by Update, so a release counts only once an update has taken the push over.
    if (pushArmed)
        releaseRequested = 1;
}

void WindSettings::SetPushWave(const Vec4& centre, const Vec4& extent, float strength, float scale)
{
    const float length = std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z);
    // An extent of zero length has no direction, so +x stands in and the division is avoided.
    const Vec4 direction = length > 0.0f ? Vec4(extent.x / length, extent.y / length, extent.z / length, 0.0f)
                                         : Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    // Expressed as a factor because Update multiplies it by pushRadius again: length 4.4 over
    // radius 2.2 gives 2, and the live radius becomes 4.4.
    const float radiusFactor = pushRadius > 0.0f ? length / pushRadius : 1.0f;
    TriggerPush(centre, direction, radiusFactor, strength * scale);
}

void WindSettings::EndPushWave()
{
    ReleasePush();
}

void WindSettings::TriggerGust(float duration, float strength, float speed, float tilt)
{
    // Starts at once without a request, uses the given values without variety and restarts any
    // gust already running.
    gustRunning = 1;
    runningGustDuration = duration;
    runningGustStrength = strength;
    runningGustSpeed = speed;
    runningGustTilt = tilt;
    gustProgress = 0.0f;
    gustStrengthFactor = gustDurationFactor = gustSpeedFactor = 1.0f;
}

Vec4 EvaluateWind(const WindSettings& wind, const Vec4& p)
{
    const Vec4* const phases[2] = {&wind.wavePhase1, &wind.wavePhase2};
    const Vec4* const amplitudes[2] = {&wind.effectiveAmplitude1, &wind.effectiveAmplitude2};
    Vec4 result(0, 0, 0, 0);
    for (int k = 0; k < 2; ++k) {
        const Vec4& phase = *phases[k];
        const Vec4& amplitude = *amplitudes[k];
        const float length = phase.w;
        // Each component depends on its own coordinate only. The length value multiplies position,
        // so 0.14 repeats about every 45 metres. The tilt in w shifts the sine: with tilt 1 the
        // sum runs from 0 to 2 instead of −1 to 1.
        result.x += (amplitude.w + WaveSine(length * (p.x + phase.x))) * amplitude.x;
        result.y += (amplitude.w + WaveSine(length * (p.y + phase.y))) * amplitude.y;
        result.z += (amplitude.w + WaveSine(length * (p.z + phase.z))) * amplitude.z;
    }
    return result;
}

Vec4 EvaluatePlayerWind(const WindSettings& wind, const Vec4& p)
{
    Vec4 direction;
    // Measured from the position SetViewer stored, which includes the height offset.
    const float factor = RadialFactor(p, wind.viewer, wind.playerRadius, &direction) * wind.playerStrength;
    return Vec4(direction.x * factor, direction.y * factor, direction.z * factor, 0.0f);
}

Vec4 EvaluatePushWind(const WindSettings& wind, const Vec4& p)
{
    Vec4 direction;
    const float factor = RadialFactor(p, wind.pushOrigin, wind.pushOrigin.w, &direction);
    // The spring amount may turn negative as the spring overshoots, which reverses this part of
    // the field.
    const float amount = factor * wind.pushDirection.w;
    return Vec4(direction.x * amount, direction.y * amount - wind.pushVertStrength * factor, direction.z * amount, 0.0f);
}

} // namespace Morvek::fx

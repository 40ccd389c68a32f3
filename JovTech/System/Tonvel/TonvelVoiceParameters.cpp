/*
 * Turns levels, pitch, distances and positions into the plain numbers a source voice takes:
 * amplitudes, a frequency ratio, a distance curve and an output matrix. The functions keep no
 * state between calls, so they can be called in whatever order suits the caller, except that a
 * curve must be built before it is evaluated. The curve's array and the matrix belong to the
 * caller and are filled in place.
 */
#include "JovTech/System/Tonvel/TonvelVoiceParameters.h"

#include <algorithm>
#include <cmath>

namespace Tonvel {

namespace {

// The builder below replaces the distances after the first point; what lasts from here in a
// falling curve is gain 1 at points 0 and 1 and gain 0 at point 11.
constexpr X3DAUDIO_DISTANCE_CURVE_POINT kNormalCurve[kCurvePoints] = {
    {0.0f, 1.0f}, {0.01f, 1.0f}, {0.05f, 0.95f}, {0.1f, 0.92f}, {0.2f, 0.9f}, {0.3f, 0.8f},
    {0.4f, 0.7f}, {0.5f, 0.6f},  {0.6f, 0.5f},   {0.7f, 0.4f},  {0.8f, 0.3f}, {0.9f, 0.0f},
};

struct PanDirection {
    float x, z;
};

PanDirection PanNormalise(float x, float z)
{
    const float length = std::sqrt(x * x + z * z);
    // A zero vector stays zero instead of dividing by zero and spreading NaN through the panner.
    return length > 0.0f ? PanDirection{x / length, z / length} : PanDirection{0.0f, 0.0f};
}

} // namespace

void BuildAttenuationCurve(float minDistance, float maxDistance, X3DAUDIO_DISTANCE_CURVE_POINT points[kCurvePoints])
{
    std::copy(kNormalCurve, kNormalCurve + kCurvePoints, points);
    const float b = maxDistance;
    // At least 0.001 keeps the ratio a / f above zero. A minimum beyond the maximum is pulled down
    // to it, which leads to the flat curve below.
    const float a = minDistance < 0.001f ? 0.001f : std::min(minDistance, b);
    if (0.8f * b - a > 0.001f) {
        // Distances are fractions of the maximum until the last loop. For 10 and 100, point 1 is
        // at 0.1, the step is 0.09, points 10 down to 3 run from 0.82 to 0.19, point 2 is halfway
        // at 0.145 and point 11 is at 1.
        points[1].Distance = a / b;
        const float step = (1.0f - a / b) / 10.0f;
        points[10].Distance = 1.0f - 2.0f * step;
        for (int i = 9; i >= 3; --i)
            points[i].Distance = points[i + 1].Distance - step;
        points[2].Distance = (points[1].Distance + points[3].Distance) / 2.0f;
        points[11].Distance = 1.0f;
        // Stretches the distance beyond the minimum so that the gain at 0.8 of the maximum is
        // about 0.134 whatever the two distances are. For 10 and 100, e is about 0.924 and point
        // 10 (82 units) gets 10 / 76.5, about 0.13.
        const float e = (a / 0.03f - a) / (0.8f * b - a) * 0.2f;
        for (int i = 2; i <= 10; ++i) {
            const float f = (b * points[i].Distance - a) * e + a;
            if (f > 0.001f)
                points[i].DSPSetting = a / f;
        }
    } else {
        // The distances still have to rise from point to point, so the flat curve packs its middle
        // points close to 0 and puts the last at the maximum.
        for (int i = 1; i < kCurvePoints; ++i) {
            points[i].Distance = 0.001f * float(i);
            points[i].DSPSetting = 1.0f;
        }
        points[0].DSPSetting = 1.0f;
        points[11].Distance = 1.0f;
    }
    for (int i = 0; i < kCurvePoints; ++i)
        points[i].Distance *= b;
}

float EvaluateAttenuationCurve(const X3DAUDIO_DISTANCE_CURVE_POINT points[kCurvePoints], float distance)
{
    // Earlier points are known to lie below the distance when a later one exceeds it, so the span
    // is above zero. On the 10 to 100 curve, 91 lies midway between 82 and 100 and gives about
    // 0.065. Beyond the last point its gain holds.
    for (int i = 0; i < kCurvePoints; ++i) {
        if (points[i].Distance == distance)
            return points[i].DSPSetting;
        if (points[i].Distance > distance) {
            if (i == 0)
                return points[0].DSPSetting;
            const float span = points[i].Distance - points[i - 1].Distance;
            return points[i].DSPSetting -
                   (points[i].DSPSetting - points[i - 1].DSPSetting) * (points[i].Distance - distance) / span;
        }
    }
    return points[kCurvePoints - 1].DSPSetting;
}

float VoiceVolume(float cueLevelDb, float gainOffsetDb)
{
    // The cut looks at the cue's level alone: -50 dB with a +10 dB offset is still silent, while
    // -49 dB with -20 dB is merely very quiet.
    if (cueLevelDb <= -50.0f)
        return 0.0f;
    return std::exp(std::min(0.0f, cueLevelDb + gainOffsetDb) * kDbToNeper);
}

float VoiceFrequencyRatio(float dopplerFactor, float pitchOctaves)
{
    // The Doppler factor's excess over 1 counts as octaves: 1.5 with no pitch offset gives 2^0.5,
    // about 1.41. There is no lower bound, only the cap at a ratio of 4.
    return std::exp2(std::min(2.0f, dopplerFactor - 1.0f + pitchOctaves));
}

float PanLevelAmplitude(float db) { return db <= -50.0f ? 0.0f : std::exp(db * kDbToNeper); }

// Writes only the matrix entries it has a value for; the others keep what the caller left there,
// so the caller must clear the matrix first. A blend of 0 keeps the channels' own layout, and
// larger values pull them together towards the emitter.
void PanMultichannelSource(const X3DAUDIO_LISTENER& listener, const X3DAUDIO_EMITTER& emitter, float blend,
                           uint32_t sourceChannels, uint32_t outputChannels, float gain, float* matrix)
{
    const float ox = emitter.Position.x - listener.Position.x, oz = emitter.Position.z - listener.Position.z;
    // Closer than about 0.32 units in the plane the direction is too unsteady to use, so it is
    // left at zero and adds nothing to the blend.
    const PanDirection dir = ox * ox + oz * oz > 0.1f ? PanNormalise(ox, oz) : PanDirection{0.0f, 0.0f};
    const X3DAUDIO_VECTOR& f = listener.OrientFront;
    const X3DAUDIO_VECTOR& t = listener.OrientTop;
    const PanDirection front = f.x * f.x + f.z * f.z > 0.1f ? PanNormalise(f.x, f.z) : PanNormalise(-t.x, -t.z);
    // The emitter's front in the listener's frame.
    const PanDirection ef = PanNormalise(emitter.OrientFront.x, emitter.OrientFront.z);
    const float cosine = ef.x * front.x + ef.z * front.z;
    const float sine = ef.x * front.z - ef.z * front.x;

    static const PanDirection kStereoPair[2] = {{-0.7071f, 0.7071f}, {0.7071f, 0.7071f}};
    static const PanDirection kWidePair[2] = {{-0.9397f, 0.342f}, {0.9397f, 0.342f}};
    static const PanDirection kQuad[4] = {{-0.5f, 0.866f}, {0.5f, 0.866f}, {0.9397f, -0.342f}, {-0.9397f, -0.342f}};
    // Factor i scales the gap from speaker i to the next one round the circle to 90 degrees: the
    // quad gaps of 60, 80, 140 and 80 degrees times 1.5, 1.125, 0.642857 and 1.125 each give 90.
    static const float kStereoFactors[2] = {1.0f, 0.3333f};
    static const float kQuadFactors[4] = {1.5f, 1.125f, 0.642857f, 1.125f};

    const PanDirection* sources = sourceChannels == 2 ? (outputChannels == 2 ? kStereoPair : kWidePair) : kQuad;
    const int sourceCount = sourceChannels == 2 ? 2 : 4;
    const PanDirection* speakers = outputChannels == 2 ? kStereoPair : kQuad;
    const float* factors = outputChannels == 2 ? kStereoFactors : kQuadFactors;
    const int speakerCount = outputChannels == 2 ? 2 : 4;
    auto output = [&](int speaker) -> uint32_t {
        // The speaker table runs round the circle, but outputs list the left rear before the right
        // rear, as the last two channels: with six outputs, speaker 2 is output 5 and speaker 3 is
        // output 4.
        return speaker == 2 ? outputChannels - 1 : speaker == 3 ? outputChannels - 2 : uint32_t(speaker);
    };
    auto column = [&](int direction) -> int {
        // The same swap for the source's rear channels. Channel counts other than 2, 4 and 6 have
        // no known rear places, so at most their first two channels are spread.
        if (direction < 2)
            return direction;
        if (sourceChannels == 4)
            return direction == 3 ? 2 : 3;
        if (sourceChannels == 6)
            return direction == 3 ? 4 : 5;
        return -1;
    };
    for (int s = 0; s < sourceCount; ++s) {
        const int col = column(s);
        if (col < 0 || uint32_t(col) >= sourceChannels)
            continue;
        const PanDirection mixed = PanNormalise((1.0f - blend) * sources[s].x + blend * dir.x,
                                                (1.0f - blend) * sources[s].z + blend * dir.z);
        const PanDirection v = {mixed.x * cosine - mixed.z * sine, mixed.x * sine + mixed.z * cosine};
        int nearest = 0;
        float best = -2.0f;
        for (int j = 0; j < speakerCount; ++j) {
            const float dot = v.x * speakers[j].x + v.z * speakers[j].z;
            if (dot > best) {
                best = dot;
                nearest = j;
            }
        }
        const float cross = speakers[nearest].x * v.z - speakers[nearest].z * v.x;
        int second = 0;
        float factor = 0.0f;
        if (cross < 0.0f) {
            second = (nearest + speakerCount - 1) % speakerCount;
            factor = factors[second];
        } else {
            second = (nearest + 1) % speakerCount;
            factor = factors[nearest];
        }
        // Rounding can lift the dot product of two unit vectors just above 1, where acos would
        // return NaN. The cosine and sine of one angle keep the summed power constant; a channel
        // exactly on a speaker has angle 0 and goes there whole.
        const float angle = std::acos(std::min(1.0f, best));
        const uint32_t a = output(nearest), b = output(second);
        if (a < outputChannels)
            matrix[a * sourceChannels + uint32_t(col)] = gain * std::cos(angle * factor);
        if (b < outputChannels && b != a)
            matrix[b * sourceChannels + uint32_t(col)] = gain * std::sin(angle * factor);
    }
    if (sourceChannels == 6 && outputChannels > 3) {
        // The column mapping skips channels 2 and 3 of a six-channel source; they have no
        // direction and go straight to the outputs of the same number.
        matrix[2 * sourceChannels + 2] = gain;
        matrix[3 * sourceChannels + 3] = gain;
    }
}

} // namespace Tonvel

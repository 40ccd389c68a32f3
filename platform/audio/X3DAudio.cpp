/*
 * Does two separate jobs in one call: it works out distance, matrix and Doppler numbers for the
 * caller, and it places a voice in OpenAL's space. The second job needs SetX3DAudioTargetVoice
 * first, which leaves the voice in gTargetVoice for the next X3DAudioCalculate to take and clear.
 * X3DAudioInitialize stores the speed of sound in the caller's handle, from where the Doppler step
 * reads it back.
 */
#include "platform/audio/X3DAudio.h"

#include "platform/audio/OpenALErrors.h"
#include "platform/audio/XAudio2SourceVoice.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using QEL::DiscardALError;

namespace {

// Null means that the next X3DAudioCalculate just fills the DSP settings. No reference is taken,
// so the voice has to live until that call.
IXAudio2SourceVoice* gTargetVoice = nullptr;

constexpr size_t kHandleSpeedOfSound = 4; // byte offset of the float kept by X3DAudioInitialize
// The velocity components stay this fraction of c/s at most, so the factor's denominator stays positive.
constexpr float kDopplerVelocityCap = 0.999f;

float X3dDot(const X3DAUDIO_VECTOR& a, const X3DAUDIO_VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void X3dFillDspSettings(const X3DAUDIO_HANDLE instance, const X3DAUDIO_LISTENER& listener, const X3DAUDIO_EMITTER& emitter,
                        UINT32 flags, X3DAUDIO_DSP_SETTINGS& dsp)
{
    // Points from emitter to listener. z isn't flipped here, since lengths and dot products are
    // the same in both coordinate systems.
    const X3DAUDIO_VECTOR toListener{listener.Position.x - emitter.Position.x, listener.Position.y - emitter.Position.y,
                                     listener.Position.z - emitter.Position.z};
    const float distance = std::sqrt(X3dDot(toListener, toListener));
    dsp.EmitterToListenerDistance = distance;

    if ((flags & X3DAUDIO_CALCULATE_MATRIX) && dsp.pMatrixCoefficients)
        std::fill_n(dsp.pMatrixCoefficients, size_t(dsp.SrcChannelCount) * dsp.DstChannelCount, 1.0f);

    if (flags & X3DAUDIO_CALCULATE_DOPPLER) {
        float speedOfSound = 0.0f;
        // The handle is a plain byte array with no promised float alignment, hence the copy. A
        // null handle leaves 0, which makes the factor 1.
        if (instance)
            std::memcpy(&speedOfSound, instance + kHandleSpeedOfSound, sizeof speedOfSound);
        const float scaler = emitter.DopplerScaler;
        float listenerComponent = 0.0f, emitterComponent = 0.0f, factor = 1.0f;
        // Each test guards a division below: by the distance, by the scaler and by a denominator
        // built from the speed of sound.
        if (distance > 0.0f && speedOfSound > 0.0f && scaler > 0.0f) {
            // With c = 340 and a scaler of 1 the cap is 339.66. An emitter nearing a still
            // listener at 34 gives 340 / 306, about 1.11; moving away at 34 it gives 340 / 374,
            // about 0.91. Negative components need no cap, as they make the denominator larger.
            const float cap = kDopplerVelocityCap * speedOfSound / scaler;
            listenerComponent = std::min(X3dDot(listener.Velocity, toListener) / distance, cap);
            emitterComponent = std::min(X3dDot(emitter.Velocity, toListener) / distance, cap);
            factor = (speedOfSound - scaler * listenerComponent) / (speedOfSound - scaler * emitterComponent);
        }
        dsp.ListenerVelocityComponent = listenerComponent;
        dsp.EmitterVelocityComponent = emitterComponent;
        dsp.DopplerFactor = factor;
    }
}

} // namespace

namespace QEL {

void SetX3DAudioTargetVoice(IXAudio2SourceVoice* voice)
{
    gTargetVoice = voice;
}

} // namespace QEL

void X3DAudioInitialize(UINT32, float speedOfSound, X3DAUDIO_HANDLE instance)
{
    // A null handle still sets OpenAL's speed of sound, but there is then no stored value for
    // X3DAudioCalculate to use.
    if (instance) {
        std::memset(instance, 0, 4);
        std::memcpy(instance + kHandleSpeedOfSound, &speedOfSound, sizeof speedOfSound);
    }
    alSpeedOfSound(speedOfSound);
    DiscardALError();
}

void X3DAudioCalculate(const X3DAUDIO_HANDLE instance, const X3DAUDIO_LISTENER* listener, const X3DAUDIO_EMITTER* emitter,
                       UINT32 flags, X3DAUDIO_DSP_SETTINGS* dspSettings)
{
    // Runs with or without a target voice, so a caller can ask for the numbers alone.
    if (listener && emitter && dspSettings)
        X3dFillDspSettings(instance, *listener, *emitter, flags, *dspSettings);
    if (!gTargetVoice)
        return;
    IXAudio2SourceVoice_Mac* voice = IXAudio2SourceVoice_Mac::FromInterface(gTargetVoice);
    // Cleared before the checks below, so a call without a listener or emitter also uses up the
    // target and can't place a stale voice later.
    gTargetVoice = nullptr;
    if (!voice || !listener || !emitter)
        return;
    // X3DAudio is left-handed, OpenAL right-handed: z changes sign.
    alListener3f(AL_POSITION, listener->Position.x, listener->Position.y, -listener->Position.z);
    DiscardALError();
    const ALfloat orientation[6] = {listener->OrientFront.x, listener->OrientFront.y, -listener->OrientFront.z,
                                    listener->OrientTop.x,   listener->OrientTop.y,   -listener->OrientTop.z};
    alListenerfv(AL_ORIENTATION, orientation);
    DiscardALError();
    alListener3f(AL_VELOCITY, listener->Velocity.x, listener->Velocity.y, -listener->Velocity.z);
    DiscardALError();
    // The voice's sound as a chain on its way gives it comes from the same place.
    for (const ALuint source : {ALuint(voice->SourceName()), ALuint(voice->ProcessedSourceName())}) {
        // OpenAL uses 0 for no source, so a name that is not there is passed over.
        if (source == 0)
            continue;
        // The position below is in world coordinates; on a source marked relative, OpenAL would
        // add it to the listener's place.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        DiscardALError();
        alSource3f(source, AL_POSITION, emitter->Position.x, emitter->Position.y, -emitter->Position.z);
        DiscardALError();
        alSource3f(source, AL_DIRECTION, emitter->OrientFront.x, emitter->OrientFront.y, -emitter->OrientFront.z);
        DiscardALError();
        alSource3f(source, AL_VELOCITY, emitter->Velocity.x, emitter->Velocity.y, -emitter->Velocity.z);
        DiscardALError();
        // Without a cone the source keeps the outer gain it had.
        if (emitter->pCone) {
            alSourcef(source, AL_CONE_OUTER_GAIN, emitter->pCone->OuterVolume);
            DiscardALError();
        }
    }
}

#include "platform/audio/X3DAudio.h"

#include "platform/audio/OpenALErrors.h"
#include "platform/audio/XAudio2SourceVoice.h"

#include <AL/al.h>

#include <cstring>

using QEL::DiscardALError;

namespace {

IXAudio2SourceVoice* gTargetVoice = nullptr;

} // namespace

namespace QEL {

void SetX3DAudioTargetVoice(IXAudio2SourceVoice* voice)
{
    gTargetVoice = voice;
}

} // namespace QEL

void X3DAudioInitialize(UINT32, float speedOfSound, X3DAUDIO_HANDLE instance)
{
    if (instance)
        std::memset(instance, 0, 4);
    alSpeedOfSound(speedOfSound);
    DiscardALError();
}

void X3DAudioCalculate(const X3DAUDIO_HANDLE, const X3DAUDIO_LISTENER* listener, const X3DAUDIO_EMITTER* emitter, UINT32,
                       X3DAUDIO_DSP_SETTINGS*)
{
    if (!gTargetVoice)
        return;
    IXAudio2SourceVoice_Mac* voice = IXAudio2SourceVoice_Mac::FromInterface(gTargetVoice);
    gTargetVoice = nullptr;
    if (!voice || !listener || !emitter)
        return;
    const ALuint source = voice->SourceName();
    // X3DAudio is left-handed, OpenAL right-handed: z changes sign.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    DiscardALError();
    alListener3f(AL_POSITION, listener->Position.x, listener->Position.y, -listener->Position.z);
    DiscardALError();
    const ALfloat orientation[6] = {listener->OrientFront.x, listener->OrientFront.y, -listener->OrientFront.z,
                                    listener->OrientTop.x,   listener->OrientTop.y,   -listener->OrientTop.z};
    alListenerfv(AL_ORIENTATION, orientation);
    DiscardALError();
    alListener3f(AL_VELOCITY, listener->Velocity.x, listener->Velocity.y, -listener->Velocity.z);
    DiscardALError();
    alSource3f(source, AL_POSITION, emitter->Position.x, emitter->Position.y, -emitter->Position.z);
    DiscardALError();
    alSource3f(source, AL_DIRECTION, emitter->OrientFront.x, emitter->OrientFront.y, -emitter->OrientFront.z);
    DiscardALError();
    alSource3f(source, AL_VELOCITY, emitter->Velocity.x, emitter->Velocity.y, -emitter->Velocity.z);
    DiscardALError();
    if (emitter->pCone) {
        alSourcef(source, AL_CONE_OUTER_GAIN, emitter->pCone->OuterVolume);
        DiscardALError();
    }
}

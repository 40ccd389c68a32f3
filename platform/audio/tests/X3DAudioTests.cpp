#include "AudioTestSupport.h"

#include "platform/audio/X3DAudio.h"

#include <vector>

namespace {

using X3DAudioTest = AudioEngineTest;

void Listener(float out[3], ALenum what)
{
    alGetListener3f(what, &out[0], &out[1], &out[2]);
}

TEST_F(X3DAudioTest, InitializeSetsTheSpeedOfSound)
{
    X3DAUDIO_HANDLE handle;
    handle[0] = 0xAB;
    X3DAudioInitialize(3, 343.5f, handle);
    EXPECT_EQ(0, handle[0]);
    EXPECT_FLOAT_EQ(343.5f, alGetFloat(AL_SPEED_OF_SOUND));
}

TEST_F(X3DAudioTest, CalculatePlacesTheTargetVoiceOnceInOpenAlCoordinates)
{
    const WAVEFORMATEX format = Pcm(1, 22050);
    IXAudio2SourceVoice* voice = nullptr;
    engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr, nullptr);
    EXPECT_EQ(AL_TRUE, SourceInt(voice, AL_SOURCE_RELATIVE));

    X3DAUDIO_HANDLE handle{};
    X3DAUDIO_LISTENER listener{};
    listener.Position = {1, 2, 3};
    listener.OrientFront = {0, 0, 1};
    listener.OrientTop = {0, 1, 0};
    X3DAUDIO_CONE cone{};
    cone.OuterVolume = 0.25f;
    X3DAUDIO_EMITTER emitter{};
    emitter.Position = {4, 5, 6};
    emitter.OrientFront = {1, 0, 0};
    emitter.pCone = &cone;

    X3DAudioCalculate(handle, &listener, &emitter, 0, nullptr);
    float position[3];
    Listener(position, AL_POSITION);
    EXPECT_EQ(0.0f, position[0]) << "without a target nothing changes";

    QEL::SetX3DAudioTargetVoice(voice);
    X3DAudioCalculate(handle, &listener, &emitter, 0, nullptr);
    Listener(position, AL_POSITION);
    EXPECT_EQ((std::vector<float>{1, 2, -3}), std::vector<float>(position, position + 3));
    float orientation[6];
    alGetListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ((std::vector<float>{0, 0, -1, 0, 1, 0}), std::vector<float>(orientation, orientation + 6));
    const ALuint source = IXAudio2SourceVoice_Mac::FromInterface(voice)->SourceName();
    float at[3];
    alGetSource3f(source, AL_POSITION, &at[0], &at[1], &at[2]);
    EXPECT_EQ((std::vector<float>{4, 5, -6}), std::vector<float>(at, at + 3));
    float outerGain = 0;
    alGetSourcef(source, AL_CONE_OUTER_GAIN, &outerGain);
    EXPECT_FLOAT_EQ(0.25f, outerGain);
    EXPECT_EQ(AL_FALSE, SourceInt(voice, AL_SOURCE_RELATIVE));

    listener.Position = {7, 7, 7};
    X3DAudioCalculate(handle, &listener, &emitter, 0, nullptr);
    Listener(position, AL_POSITION);
    EXPECT_EQ(1.0f, position[0]) << "the target is used once";
    voice->DestroyVoice();
}

} // namespace

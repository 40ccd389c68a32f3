/*
 * Checks the 3D audio calculations against hand-worked geometry and reads the OpenAL listener and
 * source state they change. X3DAudioInitialize stores the speed of sound in a handle, which the
 * Doppler and matrix tests pass on to X3DAudioCalculate together with a listener, an emitter and
 * flags. The flags choose which results are written to the settings structure. Placing a voice in
 * OpenAL is separate: it needs a target set beforehand, and that target serves for one
 * calculation.
 */
#include "AudioTestSupport.h"

#include "platform/audio/X3DAudio.h"

#include <cmath>
#include <vector>

namespace {

using X3DAudioTest = AudioEngineTest;

// Reads a three-part attribute of the listener, which belongs to the OpenAL context and not to a
// voice.
void Listener(float out[3], ALenum what)
{
    alGetListener3f(what, &out[0], &out[1], &out[2]);
}

TEST_F(X3DAudioTest, InitializeSetsTheSpeedOfSound)
{
    X3DAUDIO_HANDLE handle;
    // Set to a nonzero value first, so that finding 0 afterwards proves the call wrote the handle.
    handle[0] = 0xAB;
    X3DAudioInitialize(3, 343.5f, handle);
    EXPECT_EQ(0, handle[0]);
    EXPECT_FLOAT_EQ(343.5f, alGetFloat(AL_SPEED_OF_SOUND));
}

// Listener at the origin, emitter 10 units down +x; velocities along x. The speed of
// sound is 340.29, so a tenth of it is 34.029.
TEST_F(X3DAudioTest, DopplerFactorComesFromTheVelocitiesAlongTheLineAndTheHandlesSpeedOfSound)
{
    struct Case {
        const char* name;
        float listenerVelocity;
        float emitterVelocity;
        float scaler;
        float factor;
        float listenerComponent;
        float emitterComponent;
    };
    constexpr float c = 340.29f;
    // Components are measured along the line from emitter to listener, here -x, so an emitter
    // velocity of -c/10 counts as +c/10. The factor is (c - listener part x scaler) / (c - emitter
    // part x scaler). An approaching emitter gives c / 0.9c, and doubling the scaler gives c /
    // 0.8c while the reported component stays c/10. A scaler of 0 reports both components as 0.
    const Case cases[] = {
        {"still emitter", 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {"scaler 0", 0.0f, -c / 10, 0.0f, 1.0f, 0.0f, 0.0f},
        {"emitter approaching", 0.0f, -c / 10, 1.0f, 1.0f / 0.9f, 0.0f, c / 10},
        {"emitter receding", 0.0f, c / 10, 1.0f, 1.0f / 1.1f, 0.0f, -c / 10},
        {"listener approaching", c / 10, 0.0f, 1.0f, 1.1f, -c / 10, 0.0f},
        {"doubled scaler", 0.0f, -c / 10, 2.0f, 1.0f / 0.8f, 0.0f, c / 10},
        {"moving together", -c / 10, -c / 10, 1.0f, 1.0f, c / 10, c / 10},
    };
    X3DAUDIO_HANDLE handle{};
    X3DAudioInitialize(3, c, handle);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        X3DAUDIO_LISTENER listener{};
        listener.OrientFront = {0, 0, 1};
        listener.OrientTop = {0, 1, 0};
        listener.Velocity = {row.listenerVelocity, 0, 0};
        X3DAUDIO_EMITTER emitter{};
        emitter.Position = {10, 0, 0};
        emitter.Velocity = {row.emitterVelocity, 0, 0};
        emitter.DopplerScaler = row.scaler;
        emitter.ChannelCount = 1;
        X3DAUDIO_DSP_SETTINGS dsp{};
        // No row expects a negative factor, so a result that was not written fails.
        dsp.DopplerFactor = -1.0f;
        X3DAudioCalculate(handle, &listener, &emitter, 0x3d, &dsp);
        // The factor is a rounded quotient near 1, while the components are around 34, hence the
        // wider tolerance for them.
        EXPECT_NEAR(row.factor, dsp.DopplerFactor, 1e-5f);
        EXPECT_NEAR(row.listenerComponent, dsp.ListenerVelocityComponent, 1e-3f);
        EXPECT_NEAR(row.emitterComponent, dsp.EmitterVelocityComponent, 1e-3f);
        EXPECT_FLOAT_EQ(10.0f, dsp.EmitterToListenerDistance);
    }
}

TEST_F(X3DAudioTest, DopplerFactorStaysFiniteAndPositiveAtAndBeyondTheSpeedOfSound)
{
    X3DAUDIO_HANDLE handle{};
    X3DAudioInitialize(3, 340.29f, handle);
    // Both velocities point along the line from emitter to listener, so the plain formula would
    // give 0/0 at the speed of sound and two negative terms above it. The last value tests a very
    // large input.
    for (const float speed : {340.29f, 1000.0f, 1e30f}) {
        SCOPED_TRACE(speed);
        X3DAUDIO_LISTENER listener{};
        listener.Velocity = {speed, 0, 0}; // away from the emitter
        X3DAUDIO_EMITTER emitter{};
        emitter.Position = {-5, 0, 0};
        emitter.Velocity = {speed, 0, 0}; // towards the listener
        emitter.DopplerScaler = 1.0f;
        X3DAUDIO_DSP_SETTINGS dsp{};
        X3DAudioCalculate(handle, &listener, &emitter, X3DAUDIO_CALCULATE_DOPPLER, &dsp);
        EXPECT_TRUE(std::isfinite(dsp.DopplerFactor));
        EXPECT_GT(dsp.DopplerFactor, 0.0f);
        // Strictly below the speed of sound, which keeps the divisor of the factor above zero.
        EXPECT_LT(dsp.EmitterVelocityComponent, 340.29f);
        EXPECT_LT(dsp.ListenerVelocityComponent, 340.29f);
    }
    // An emitter on the listener has no line to measure along.
    X3DAUDIO_LISTENER listener{};
    // Both positions are the origin, so the distance is 0 and there is no direction to normalise.
    // The factor stays 1 although the emitter moves.
    X3DAUDIO_EMITTER emitter{};
    emitter.Velocity = {50, 0, 0};
    emitter.DopplerScaler = 1.0f;
    X3DAUDIO_DSP_SETTINGS dsp{};
    X3DAudioCalculate(handle, &listener, &emitter, X3DAUDIO_CALCULATE_DOPPLER, &dsp);
    EXPECT_FLOAT_EQ(1.0f, dsp.DopplerFactor);
}

TEST_F(X3DAudioTest, MatrixCoefficientsAreAllOneAndOnlyWithTheMatrixFlag)
{
    X3DAUDIO_HANDLE handle{};
    X3DAudioInitialize(3, 340.29f, handle);
    X3DAUDIO_LISTENER listener{};
    X3DAUDIO_EMITTER emitter{};
    emitter.Position = {3, 0, 4};
    emitter.ChannelCount = 2;
    // Four entries for the 2 x 2 matrix plus one guard entry that must keep its 0.25.
    std::vector<float> matrix(5, 0.25f);
    X3DAUDIO_DSP_SETTINGS dsp{};
    dsp.pMatrixCoefficients = matrix.data();
    dsp.SrcChannelCount = 2;
    dsp.DstChannelCount = 2;
    // The Doppler run should replace this 7 with 1. The matrix run that follows must then leave
    // the 1 alone.
    dsp.DopplerFactor = 7.0f;
    X3DAudioCalculate(handle, &listener, &emitter, X3DAUDIO_CALCULATE_DOPPLER, &dsp);
    EXPECT_EQ((std::vector<float>(5, 0.25f)), matrix);
    X3DAudioCalculate(handle, &listener, &emitter, X3DAUDIO_CALCULATE_MATRIX, &dsp);
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1, 0.25f}), matrix) << "2 x 2 entries, nothing past them";
    EXPECT_FLOAT_EQ(1.0f, dsp.DopplerFactor) << "the previous Doppler run, still emitter";
    // The emitter is at (3, 0, 4), and the square root of 9 + 16 is 5.
    EXPECT_FLOAT_EQ(5.0f, dsp.EmitterToListenerDistance);
}

TEST_F(X3DAudioTest, CalculatePlacesTheTargetVoiceOnceInOpenAlCoordinates)
{
    const WAVEFORMATEX format = Pcm(1, 22050);
    IXAudio2SourceVoice* voice = nullptr;
    engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr, nullptr);
    // Until it is placed, a voice's position is taken relative to the listener, so moving the
    // listener does not affect it.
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

    // No result flags are set, so there is nothing to write and the settings pointer can be null.
    X3DAudioCalculate(handle, &listener, &emitter, 0, nullptr);
    float position[3];
    Listener(position, AL_POSITION);
    EXPECT_EQ(0.0f, position[0]) << "without a target nothing changes";

    QEL::SetX3DAudioTargetVoice(voice);
    X3DAudioCalculate(handle, &listener, &emitter, 0, nullptr);
    Listener(position, AL_POSITION);
    // X3DAudio uses a left-handed system and OpenAL a right-handed one, so z changes sign: (1, 2,
    // 3) becomes (1, 2, -3). These small whole numbers are exact as floats, so plain equality
    // works.
    EXPECT_EQ((std::vector<float>{1, 2, -3}), std::vector<float>(position, position + 3));
    float orientation[6];
    alGetListenerfv(AL_ORIENTATION, orientation);
    // OpenAL returns the front vector followed by the up vector. Front is negated in z like the
    // positions, and a negated zero still compares equal to 0.
    EXPECT_EQ((std::vector<float>{0, 0, -1, 0, 1, 0}), std::vector<float>(orientation, orientation + 6));
    const ALuint source = IXAudio2SourceVoice_Mac::FromInterface(voice)->SourceName();
    float at[3];
    alGetSource3f(source, AL_POSITION, &at[0], &at[1], &at[2]);
    EXPECT_EQ((std::vector<float>{4, 5, -6}), std::vector<float>(at, at + 3));
    float outerGain = 0;
    alGetSourcef(source, AL_CONE_OUTER_GAIN, &outerGain);
    EXPECT_FLOAT_EQ(0.25f, outerGain);
    EXPECT_EQ(AL_FALSE, SourceInt(voice, AL_SOURCE_RELATIVE));

    // A position unlike the first one, so that a target used again would show up as 7 instead of
    // 1.
    listener.Position = {7, 7, 7};
    X3DAudioCalculate(handle, &listener, &emitter, 0, nullptr);
    Listener(position, AL_POSITION);
    EXPECT_EQ(1.0f, position[0]) << "the target is used once";
    voice->DestroyVoice();
}

} // namespace

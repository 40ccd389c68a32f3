// OpenAL Soft on its null output: the configuration the sound tests run in.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

TEST(OpenALNullOutput, ShortBufferPlaysToStopped)
{
    // The final 0 keeps a driver list that is already in the environment. It has to be set before
    // the device opens, since OpenAL Soft reads it while initialising.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(alcMakeContextCurrent(context));

    // 50 ms of a 440 Hz tone, 16-bit mono at 22,050 Hz.
    const int rate = 22050;
    // Integer division gives 22050 / 20 = 1102 samples, which is 2204 bytes for alBufferData.
    std::vector<int16_t> samples(rate / 20);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / rate));

    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * 2), rate);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(source);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    ALint state = AL_PLAYING;
    // The null output consumes sound in real time, so the state is polled; the 5 s limit turns a
    // stuck source into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (state != AL_STOPPED && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        alGetSourcei(source, AL_SOURCE_STATE, &state);
    }
    EXPECT_EQ(state, AL_STOPPED);

    // The source goes first because a buffer still attached to a source cannot be deleted.
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

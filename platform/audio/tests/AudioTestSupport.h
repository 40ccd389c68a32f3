// Shared by the audio tests: an engine on OpenAL Soft's null output and
// helpers that run this thread's event loop.
#pragma once

#include "platform/audio/XAudio2.h"
#include "platform/audio/XAudio2SourceVoice.h"

#include "CoreFoundation/CFRunLoop.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

// Gives each test a fresh engine with one mastering voice. If an ASSERT in SetUp fails, the test
// body is skipped but TearDown still runs, hence its null checks.
class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, XAudio2Create(&engine_));
        ASSERT_EQ(S_OK, engine_->CreateMasteringVoice(&master_, 0, 0, 0, 0, nullptr));
    }
    void TearDown() override
    {
        // The voice goes before the engine that made it.
        if (master_)
            master_->DestroyVoice();
        if (engine_)
            engine_->Release();
    }

    // Runs this thread's event loop until the condition holds or 5 s pass.
    static bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the clock, so one that already holds returns true without
        // running the loop. Each turn then runs events for up to 5 ms.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.005, false);
        }
        return true;
    }

    static float Gain(IXAudio2SourceVoice* voice)
    {
        // AL gains are not negative, so -1 left in place shows that the query failed.
        float gain = -1.0f;
        alGetSourcef(IXAudio2SourceVoice_Mac::FromInterface(voice)->SourceName(), AL_GAIN, &gain);
        return gain;
    }

    static ALint SourceInt(IXAudio2SourceVoice* voice, ALenum what)
    {
        ALint value = -1;
        alGetSourcei(IXAudio2SourceVoice_Mac::FromInterface(voice)->SourceName(), what, &value);
        return value;
    }

    static WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits = 16)
    {
        // Stereo at 16 bits and 44100 Hz gives a block of 4 bytes and 176400 bytes a second.
        const WORD block = WORD(channels * bits / 8);
        return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
    }

    IXAudio2* engine_ = nullptr;
    IXAudio2MasteringVoice* master_ = nullptr;
};

// A reverb reached through a send, as the mixer lays it out: a six-channel
// submix holding the library's reverb, heard on the master, and a stereo
// submix whose only way is into it. The send's level is left to the caller.
#pragma once

#include "JovTech/System/Tonvel/TonvelDsp.h"

#include "platform/audio/XAudio2.h"

#include <gtest/gtest.h>

namespace TonvelTest {

struct ReverbSend {
    IXAudio2SubmixVoice* reverb = nullptr;
    IXAudio2SubmixVoice* send = nullptr;
};

inline ::testing::AssertionResult OpenReverbSend(IXAudio2* engine, IXAudio2MasteringVoice* master, UINT32 rate,
                                                 ReverbSend* out)
{
    XAUDIO2_SEND_DESCRIPTOR toMaster{0, master};
    const XAUDIO2_VOICE_SENDS masterOnly{1, &toMaster};
    if (engine->CreateSubmixVoice(&out->reverb, 6, rate, 0, 1, &masterOnly, nullptr) != S_OK)
        return ::testing::AssertionFailure() << "the reverb's submix was refused";
    IXAPO* processor = new Tonvel::ReverbXA2;
    XAUDIO2_EFFECT_DESCRIPTOR effect{processor, TRUE, 6};
    const XAUDIO2_EFFECT_CHAIN chain{1, &effect};
    const HRESULT chained = out->reverb->SetEffectChain(&chain);
    processor->Release();
    if (chained != S_OK)
        return ::testing::AssertionFailure() << "the reverb's chain was refused";
    XAUDIO2_SEND_DESCRIPTOR toReverb{0, out->reverb};
    const XAUDIO2_VOICE_SENDS reverbOnly{1, &toReverb};
    if (engine->CreateSubmixVoice(&out->send, 2, rate, 0, 2, &reverbOnly, nullptr) != S_OK)
        return ::testing::AssertionFailure() << "the send's submix was refused";
    return ::testing::AssertionSuccess();
}

} // namespace TonvelTest

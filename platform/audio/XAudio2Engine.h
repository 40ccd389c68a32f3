// The XAudio2 engine of the emulation: one OpenAL device and context; it
// makes the voices, and its class is what CoCreateInstance hands out for
// the two XAudio2 class ids.
#pragma once

#include "platform/audio/XAudio2.h"

#include <AL/alc.h>

class IXAudio2_Mac : public IUnknown_Mac, public IXAudio2 {
public:
    IXAudio2_Mac() = default;
    ~IXAudio2_Mac() override; // destroys the context, closes the device

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD

    HRESULT GetDeviceCount(UINT32* count) override; // 1
    HRESULT GetDeviceDetails(UINT32 index, XAUDIO2_DEVICE_DETAILS* details) override;
    // Opens the default OpenAL device; without one it fails (E_FAIL) and leaves no device.
    HRESULT Initialize(UINT32 flags, XAUDIO2_PROCESSOR processor) override;
    HRESULT RegisterForCallbacks(IXAudio2EngineCallback* callback) override; // 0, never called
    void UnregisterForCallbacks(IXAudio2EngineCallback* callback) override;
    HRESULT CreateSourceVoice(IXAudio2SourceVoice** sourceVoice, const WAVEFORMATEX* sourceFormat, UINT32 flags,
                              float maxFrequencyRatio, IXAudio2VoiceCallback* callback, const XAUDIO2_VOICE_SENDS* sendList,
                              const XAUDIO2_EFFECT_CHAIN* effectChain) override;
    HRESULT CreateSubmixVoice(IXAudio2SubmixVoice** submixVoice, UINT32 inputChannels, UINT32 inputSampleRate, UINT32 flags,
                              UINT32 processingStage, const XAUDIO2_VOICE_SENDS* sendList,
                              const XAUDIO2_EFFECT_CHAIN* effectChain) override;
    HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** masteringVoice, UINT32 inputChannels, UINT32 inputSampleRate,
                                 UINT32 flags, UINT32 deviceIndex, const XAUDIO2_EFFECT_CHAIN* effectChain) override;
    // Stopping pauses the device, so that a stopped engine is silent; starting resumes it.
    HRESULT StartEngine() override;
    void StopEngine() override;
    HRESULT CommitChanges(UINT32 operationSet) override; // 0, changes take effect at once
    void GetPerformanceData(XAUDIO2_PERFORMANCE_DATA* data) override;
    void SetDebugConfiguration(const XAUDIO2_DEBUG_CONFIGURATION* configuration, void* reserved) override;

    ALCdevice* Device() const { return device_; }

private:
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
};

namespace QEL {

// Registers the engine's constructor for CoCreateInstance's XAudio2 classes.
void RegisterXAudio2Class();

} // namespace QEL

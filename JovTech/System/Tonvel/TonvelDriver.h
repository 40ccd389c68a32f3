// The audio library's state and its one connection to the XAudio2 engine:
// the host's values and callbacks given at start-up, the library's
// switches, the engine and its "Master" voice, the 3-D listener the voices
// are computed against, and the engine's start and stop when the
// application becomes active or inactive.
#pragma once

#include "JovTech/System/Tonvel/TonvelPlayable.h"
#include "JovTech/System/Tonvel/TonvelResult.h"

#include "platform/audio/X3DAudio.h"
#include "platform/audio/XAudio2.h"

#include <cstdint>

namespace Tonvel {

// The host's callbacks (start-up arguments 6 to 11).
using CueDefLookup = bool (*)(uint32_t cueNameCrc, const void** outDefinition, void** outAsset);
using HostAssetRelease = void (*)(void* asset);
using BankPathLookup = bool (*)(const char* bankName, char* directoryFile, char* payloadFile);
using CacheCopy = bool (*)(const char* path);
using CueNotify = void (*)(uint32_t cue, int32_t event, int32_t a, int32_t b);

struct HostCallbacks {
    CueDefLookup cueDefLookup = nullptr;
    HostAssetRelease assetRelease = nullptr;
    BankPathLookup bankPathLookup = nullptr;
    CacheCopy cacheCopy = nullptr;
    SelectValueProvider selectValueProvider = nullptr;
    CueNotify cueNotify = nullptr;
};

// The platform calls the driver makes; tests hand in recording fakes.
struct DriverPlatform {
    HRESULT (*create)(IXAudio2** engine, UINT32 flags, XAUDIO2_PROCESSOR processor) = &XAudio2Create;
    void (*x3dInitialize)(UINT32 speakerMask, float speedOfSound, X3DAUDIO_HANDLE instance) = &X3DAudioInitialize;
    void (*nameNextVoice)(const char* name) = &QEL::SetNextVoiceName;
};
void SetDriverPlatform(const DriverPlatform& platform);   // until the next call; the default gives the real calls
void NameNextDriverVoice(const char* name);              // the platform's name for the next voice made

class DriverImpl : public IXAudio2EngineCallback {
public:
    DriverImpl() = default;
    virtual ~DriverImpl();
    DriverImpl(const DriverImpl&) = delete;
    DriverImpl& operator=(const DriverImpl&) = delete;
    Result Initialize(bool registerCallbacks);   // 13 "Initialize" when no stereo device or voice
    void OnProcessingPassStart() override {}
    void OnProcessingPassEnd() override {}
    void OnCriticalError(HRESULT) override {}
    IXAudio2* GetEngine() const { return mEngine; }
    IXAudio2MasteringVoice* GetMasteringVoice() const { return mMasteringVoice; }

private:
    void ReleaseEngine();

    IXAudio2* mEngine = nullptr;
    IXAudio2MasteringVoice* mMasteringVoice = nullptr;
    bool mRegisteredCallbacks = false;
};

constexpr UINT32 kListenerSpeakerMask = 3;      // front left and front right
constexpr float kSpeedOfSound = 340.29f;

class Driver {
public:
    Driver() = default;
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    Result Init(const void* settings, const void* mixer, const HostCallbacks& callbacks, bool registerCallbacks,
                bool collectOnly);
    HRESULT StartEngine();
    void StopEngine();
    Result SetListener(const float position[3], const float velocity[3], const float front[3], const float top[3]);
    Result Update() { return kOk; }
    Result UpdateDefaultListener() { return kOk; }
    Result StopTimerThread();

    IXAudio2* GetEngine() const { return mImpl ? mImpl->GetEngine() : nullptr; }
    IXAudio2MasteringVoice* GetMasteringVoice() const { return mImpl ? mImpl->GetMasteringVoice() : nullptr; }
    const HostCallbacks& GetCallbacks() const { return mCallbacks; }
    const void* GetSettings() const { return mSettings; }
    bool IsCollectOnly() const { return mCollectOnly; }
    bool IsStreamingDisabled() const { return mStreamingDisabled; }
    void SetStreamingDisabled(bool disabled) { mStreamingDisabled = disabled; }

private:
    DriverImpl* mImpl = nullptr;
    const void* mSettings = nullptr;
    bool mCollectOnly = false;
    bool mStreamingDisabled = false;
    HostCallbacks mCallbacks;
};

// The listener the voices are computed against, in X3DAudio's coordinates
// (the game's z negated), and the game's own copy of its position.
const X3DAUDIO_LISTENER& GetListener();
const float* GetListenerGamePosition();
const BYTE* GetX3DAudioInstance();

} // namespace Tonvel

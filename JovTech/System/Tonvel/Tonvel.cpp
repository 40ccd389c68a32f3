#include "JovTech/System/Tonvel/Tonvel.h"

#include "JovTech/System/Tonvel/TonvelADPCM2Stream.h"
#include "JovTech/System/Tonvel/TonvelBankManager.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/TonvelCueManager.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"
#include "JovTech/System/Tonvel/TonvelRandom.h"
#include "JovTech/System/Tonvel/TonvelTimer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kCueTrapChars = 256;

// The library-wide values beside the library state.
struct FrontState {
    Tonvel::Driver* driver = nullptr;
    Tonvel::CueManager* cues = nullptr;
    Tonvel::BankManager* banks = nullptr;
    bool initialised = false;
    bool engineRunning = false;
    int verbosity = 0;
    bool cueTrapSet = false;
    char cueTrap[kCueTrapChars + 1] = {};
    Morvek::TonvelListener listener;
};

FrontState& Front()
{
    static FrontState state;
    return state;
}

// Undoes a start-up, whole or partial.
void TearDownFront(FrontState& f)
{
    Tonvel::Mixer::Destroy();   // its voices go before the driver's engine
    if (f.cues) {
        f.cues->DestroyAll();
        delete f.cues;
        f.cues = nullptr;
    }
    delete f.banks;   // after the voices that played from them
    f.banks = nullptr;
    Tonvel::DestroyStreamBufferPool();   // after the streams that read into it
    if (f.driver) {
        f.driver->StopTimerThread();
        delete f.driver;
        f.driver = nullptr;
    }
    f.initialised = false;
    f.engineRunning = false;
}

} // namespace

namespace Tonvel {

bool IsInitialised() { return Front().initialised; }
Driver* GetDriver() { return Front().initialised ? Front().driver : nullptr; }
CueManager* GetCueManager() { return Front().initialised ? Front().cues : nullptr; }
BankManager* GetBankManager() { return Front().initialised ? Front().banks : nullptr; }

void UpdateListener(float, const float position[3], const float front[3], const float top[3])
{
    FrontState& f = Front();
    if (!f.driver)
        return;
    const float still[3] = {0.0f, 0.0f, 0.0f};
    if (const Result r = f.driver->SetListener(position, still, front, top); r != kOk)
        ReportError(r, "UpdateListener");
    std::copy(position, position + 3, f.listener.position);
    std::copy(front, front + 3, f.listener.forward);
    std::copy(top, top + 3, f.listener.up);
}

} // namespace Tonvel

Tonvel::Result Tonvel_Init(const char* dataRoot, const char* language, const void* settings, const void* mixer,
                           const void* presets, Tonvel::CueDefLookup cueDefLookup, Tonvel::HostAssetRelease assetRelease,
                           Tonvel::BankPathLookup bankPathLookup, Tonvel::CacheCopy cacheCopy,
                           Tonvel::SelectValueProvider selectValueProvider, Tonvel::CueNotify cueNotify,
                           bool registerEngineCallbacks, bool collectOnly)
{
    Tonvel::AudioLock lock;
    FrontState& f = Front();
    if (f.initialised)
        return Tonvel::kOk;
    if (!dataRoot || !language || !settings || !mixer || !presets || !cueDefLookup || !assetRelease || !bankPathLookup ||
        !cacheCopy) {
        Tonvel::ReportError(Tonvel::kErrNullArgument, "Tonvel_Init");
        return Tonvel::kErrNullArgument;
    }
    f.driver = new Tonvel::Driver;
    f.initialised = true;
    Tonvel::ResetRandom();   // a start after a shut-down draws as the first did
    Tonvel::HostCallbacks callbacks;
    callbacks.cueDefLookup = cueDefLookup;
    callbacks.assetRelease = assetRelease;
    callbacks.bankPathLookup = bankPathLookup;
    callbacks.cacheCopy = cacheCopy;
    callbacks.selectValueProvider = selectValueProvider;
    callbacks.cueNotify = cueNotify;
    if (const Tonvel::Result r = f.driver->Init(settings, mixer, callbacks, registerEngineCallbacks, collectOnly);
        r != Tonvel::kOk) {
        TearDownFront(f);
        return r;
    }
    Tonvel::CreateStreamBufferPool();
    f.listener = Morvek::TonvelListener();
    const float* heard = Tonvel::GetListenerGamePosition();
    std::copy(heard, heard + 3, f.listener.position);
    if (const Tonvel::Result r = Tonvel::Mixer::Get().Init(static_cast<const DefTonvelMixer*>(mixer),
                                                           static_cast<const DefTonvelMixPresets*>(presets));
        r != Tonvel::kOk) {
        TearDownFront(f);
        return r;
    }
    f.cues = new Tonvel::CueManager(&Tonvel::InitFromCueDef, assetRelease);
    f.banks = new Tonvel::BankManager(language, dataRoot, bankPathLookup);
    f.engineRunning = true;   // the engine runs from its creation
    return Tonvel::kOk;
}

Tonvel::Result Tonvel_GetNumDiskChannelsAvailable()
{
    Tonvel::AudioLock lock;
    if (!Front().initialised)
        return Tonvel::kOk;
    Tonvel::ReportError(Tonvel::kErrNotSupported, "Tonvel_GetNumDiskChannelsAvailable");
    return Tonvel::kErrNotSupported;
}

namespace Morvek {

Tonvel::Result TonvelShutdown(bool)
{
    Tonvel::AudioLock lock;
    if (Front().initialised)
        TearDownFront(Front());
    return Tonvel::kOk;
}

Tonvel::Result TonvelUpdate(float step, const float* position, const float* front, const float* top)
{
    Tonvel::AudioLock lock;
    FrontState& f = Front();
    if (!f.initialised)
        return Tonvel::kOk;
    Tonvel::AdvanceAudioClock(step);
    if (position && front && top)
        Tonvel::UpdateListener(step, position, front, top);
    Tonvel::Mixer& mixer = Tonvel::Mixer::Get();
    mixer.Update(step);
    f.cues->Update();
    mixer.ClearChangedFlags();
    return Tonvel::kOk;
}

void TonvelResumeAll()
{
    Tonvel::AudioLock lock;
    FrontState& f = Front();
    if (!f.initialised)
        return;
    f.driver->StartEngine();
    f.engineRunning = true;
}

void TonvelPauseAll()
{
    Tonvel::AudioLock lock;
    FrontState& f = Front();
    if (!f.initialised)
        return;
    f.driver->StopEngine();
    f.engineRunning = false;
}

Tonvel::Result TonvelDestroyAllCues()
{
    Tonvel::AudioLock lock;
    if (Tonvel::CueManager* cues = Tonvel::GetCueManager())
        cues->DestroyAll();
    return Tonvel::kOk;
}

Tonvel::Result TonvelStopAllCues()
{
    Tonvel::AudioLock lock;
    if (Tonvel::CueManager* cues = Tonvel::GetCueManager())
        cues->StopAll();
    return Tonvel::kOk;
}

Tonvel::Result TonvelResumeAllCues()
{
    Tonvel::AudioLock lock;
    Tonvel::CueManager* cues = Tonvel::GetCueManager();
    return cues ? cues->ResumeAll() : Tonvel::kOk;
}

void TonvelForEachCue(void* user, TonvelCueCallback callback)
{
    Tonvel::AudioLock lock;
    if (Tonvel::CueManager* cues = Tonvel::GetCueManager(); cues && callback)
        cues->ForEachPlaying(user, callback);
}

void TonvelForEachPausedCue(void* user, TonvelCueCallback callback)
{
    Tonvel::AudioLock lock;
    if (Tonvel::CueManager* cues = Tonvel::GetCueManager(); cues && callback)
        cues->ForEachPaused(user, callback);
}

void TonvelSetStreamingDisabled(bool disabled)
{
    Tonvel::AudioLock lock;
    if (Tonvel::Driver* driver = Tonvel::GetDriver())
        driver->SetStreamingDisabled(disabled);
}

void TonvelSetVerbosity(int level) { Front().verbosity = level; }
void TonvelSetAssertOnError(int policy) { Tonvel::SetErrorPolicy(policy); }

void TonvelCueTrap(const char* cueName)
{
    Tonvel::AudioLock lock;
    FrontState& f = Front();
    f.cueTrapSet = cueName != nullptr;
    std::snprintf(f.cueTrap, sizeof f.cueTrap, "%s", cueName ? cueName : "");
}

bool TonvelLooseWaveFilesEnabled() { return false; }

const TonvelListener& TonvelGetListener() { return Front().listener; }

Tonvel::Result TonvelLoadBanks(const char* name)
{
    Tonvel::AudioLock lock;
    Tonvel::BankManager* banks = Tonvel::GetBankManager();
    return banks ? banks->LoadBanks(name) : Tonvel::kOk;
}

Tonvel::Result TonvelUnloadBanks()
{
    Tonvel::AudioLock lock;
    Tonvel::BankManager* banks = Tonvel::GetBankManager();
    if (!banks)
        return Tonvel::kOk;
    Front().cues->DestroyShufflePlaylists();
    Front().cues->DestroyAll();
    for (Tonvel::AudioBank* bank : banks->GetBanks())
        bank->SetReferenceCount(0);
    // Nothing is left to wait for: destroying a cue destroys its voices at
    // once, a voice copies its samples when they are submitted, and a stream
    // collects its reads from the payload file when it stops.
    banks->DestroyAllBanks();
    return Tonvel::kOk;
}

std::vector<std::string> TonvelLoadedBanks()
{
    Tonvel::AudioLock lock;
    std::vector<std::string> names;
    if (Tonvel::BankManager* banks = Tonvel::GetBankManager())
        for (const Tonvel::AudioBank* bank : banks->GetBanks())
            names.push_back(std::string(bank->GetName()) + (bank->IsStreamed() ? ".st" : ".re") +
                            Tonvel::GetBankLanguage(bank->GetLanguage()).suffix);
    return names;
}

bool TonvelIsStarted() { return Front().initialised; }
bool TonvelIsEngineRunning() { return Front().initialised && Front().engineRunning; }

Tonvel::Result TonvelActivateMixerPreset(uint32_t presetCrc, float fadeTime)
{
    Tonvel::AudioLock lock;
    return Front().initialised ? Tonvel::Mixer::Get().ActivatePreset(presetCrc, fadeTime) : Tonvel::kOk;
}

Tonvel::Result TonvelSetUserGain(const char* name, float gainDb)
{
    Tonvel::AudioLock lock;
    if (!Front().initialised)
        return Tonvel::kOk;
    return Tonvel::Mixer::Get().SetUserGain(name, std::clamp(gainDb, Tonvel::kSilentDb, 0.0f));
}

} // namespace Morvek

// A recording XAudio2 engine for the audio library's tests: its devices are
// given as channel counts, and it records the calls that matter to the
// library (engine start and stop, committed operation sets, voices made).
#pragma once

#include "JovTech/System/Tonvel/TonvelDriver.h"

#include <memory>
#include <string>
#include <vector>

// Stands in for the XAudio2 engine and its voices, answering most calls with plain success and
// keeping the arguments in public fields that tests read or set. FakeDriverPlatform installs hooks
// through which the library gets the engine; the engine then makes the submix and source voices
// and owns them for the rest of its own life. DestroyVoice on those voices marks them and releases
// their effect chain without freeing the object, so a test can still inspect it. No audio is
// processed, so a queue empties by a flush or by the test's hand.
class FakeMasteringVoice final : public IXAudio2MasteringVoice {
public:
    void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) override { *details = {0, 2, 44100}; }
    HRESULT SetOutputVoices(const XAUDIO2_VOICE_SENDS*) override { return S_OK; }
    HRESULT SetEffectChain(const XAUDIO2_EFFECT_CHAIN*) override { return S_OK; }
    HRESULT EnableEffect(UINT32, UINT32) override { return S_OK; }
    HRESULT DisableEffect(UINT32, UINT32) override { return S_OK; }
    void GetEffectState(UINT32, BOOL*) override {}
    HRESULT SetEffectParameters(UINT32, const void*, UINT32, UINT32) override { return S_OK; }
    HRESULT GetEffectParameters(UINT32, void*, UINT32) override { return S_OK; }
    HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS*, UINT32) override { return S_OK; }
    void GetFilterParameters(XAUDIO2_FILTER_PARAMETERS*) override {}
    HRESULT SetOutputFilterParameters(IXAudio2Voice*, const XAUDIO2_FILTER_PARAMETERS*, UINT32) override { return S_OK; }
    void GetOutputFilterParameters(IXAudio2Voice*, XAUDIO2_FILTER_PARAMETERS*) override {}
    HRESULT SetVolume(float, UINT32) override { return S_OK; }
    void GetVolume(float*) override {}
    HRESULT SetChannelVolumes(UINT32, const float*, UINT32) override { return S_OK; }
    void GetChannelVolumes(UINT32, float*) override {}
    HRESULT SetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, const float*, UINT32) override { return S_OK; }
    void GetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, float*) override {}
    void DestroyVoice() override { destroyed = true; }
    bool destroyed = false;
};

// A submix voice that records what the mixer asks of it: its creation
// arguments, its output matrices by target, its effect chain (holding a
// reference to each processor) and the parameter blocks sent to it.
class FakeSubmixVoice final : public IXAudio2SubmixVoice {
public:
    // One SetOutputMatrix call. The levels are copied, source times destination of them, so the
    // entry stays valid after the caller's array is gone.
    struct Matrix {
        IXAudio2Voice* target;
        UINT32 sourceChannels, destinationChannels;
        std::vector<float> levels;
    };
    struct Parameters {
        UINT32 effect;
        UINT32 bytes;
    };
    // Drops the references of a voice that was not destroyed through the interface; after
    // DestroyVoice the chain is already empty and this does nothing.
    ~FakeSubmixVoice() { ReleaseChain(); }
    void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) override { *details = {0, channels, sampleRate}; }
    HRESULT SetOutputVoices(const XAUDIO2_VOICE_SENDS* list) override
    {
        // The new list replaces the old one. A null list and an empty one both leave sends empty,
        // so a test can't tell them apart here.
        sends.clear();
        for (UINT32 i = 0; list && i < list->SendCount; ++i)
            sends.push_back(list->pSends[i].pOutputVoice);
        return S_OK;
    }
    HRESULT SetEffectChain(const XAUDIO2_EFFECT_CHAIN* chain) override
    {
        // The old references go first, so that effects describes just the new chain. A null chain
        // therefore removes the effects and adds none.
        ReleaseChain();
        for (UINT32 i = 0; chain && i < chain->EffectCount; ++i) {
            // The voice holds its own reference, which keeps the processor alive once the caller
            // releases its one. ReleaseChain gives it back.
            chain->pEffectDescriptors[i].pEffect->AddRef();
            effects.push_back(chain->pEffectDescriptors[i].pEffect);
            // Runs parallel to effects: entry i is the output channel count of processor i, and
            // ReleaseChain clears both together.
            effectChannels.push_back(chain->pEffectDescriptors[i].OutputChannels);
        }
        return S_OK;
    }
    HRESULT EnableEffect(UINT32, UINT32) override { return S_OK; }
    HRESULT DisableEffect(UINT32, UINT32) override { return S_OK; }
    void GetEffectState(UINT32, BOOL*) override {}
    HRESULT SetEffectParameters(UINT32 effect, const void*, UINT32 bytes, UINT32) override
    {
        // A block for an effect outside the current chain is refused and not recorded; with one
        // processor set, index 0 passes and index 1 fails.
        if (effect >= effects.size())
            return E_INVALIDARG;
        // Recorded before the refusal below, so a test can count the attempts that were answered
        // with E_FAIL. Just the size of the block is kept, not its contents.
        parameters.push_back({effect, bytes});
        return refuseParameters ? E_FAIL : S_OK;
    }
    HRESULT GetEffectParameters(UINT32, void*, UINT32) override { return S_OK; }
    HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS*, UINT32) override { return S_OK; }
    void GetFilterParameters(XAUDIO2_FILTER_PARAMETERS*) override {}
    HRESULT SetOutputFilterParameters(IXAudio2Voice*, const XAUDIO2_FILTER_PARAMETERS*, UINT32) override { return S_OK; }
    void GetOutputFilterParameters(IXAudio2Voice*, XAUDIO2_FILTER_PARAMETERS*) override {}
    HRESULT SetVolume(float, UINT32) override { return S_OK; }
    void GetVolume(float*) override {}
    HRESULT SetChannelVolumes(UINT32, const float*, UINT32) override { return S_OK; }
    void GetChannelVolumes(UINT32, float*) override {}
    HRESULT SetOutputMatrix(IXAudio2Voice* target, UINT32 source, UINT32 destination, const float* levels, UINT32) override
    {
        // A mono source to a stereo target copies 1 * 2 = 2 levels. Calls add up in order, so the
        // newest matrix for a target is the last entry with it.
        if (recordMatrices)
            matrices.push_back({target, source, destination, std::vector<float>(levels, levels + source * destination)});
        return S_OK;
    }
    void GetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, float*) override {}
    void DestroyVoice() override
    {
        // The object stays in the engine's list with this flag set; LiveSubmixes and Submix skip
        // it from now on.
        destroyed = true;
        ReleaseChain();
    }
    void ReleaseChain()
    {
        for (IUnknown* e : effects)
            e->Release();
        effects.clear();
        effectChannels.clear();
    }

    UINT32 channels = 0, sampleRate = 0, stage = 0;
    std::string name;
    std::vector<IXAudio2Voice*> sends;
    std::vector<IUnknown*> effects;
    std::vector<UINT32> effectChannels;
    std::vector<Matrix> matrices;
    std::vector<Parameters> parameters;
    bool refuseParameters = false;
    bool recordMatrices = true;   // off where a benchmark counts the caller's allocations
    bool destroyed = false;
};

// A source voice that records its buffers, starts, stops, ratios and
// matrices; its queue empties when the test says the sample ended.
class FakeSourceVoice final : public IXAudio2SourceVoice {
public:
    // The rate is fixed at 44100 whatever format the voice was made with; the channel count
    // follows that format.
    void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) override { *details = {0, channels, 44100}; }
    HRESULT SetOutputVoices(const XAUDIO2_VOICE_SENDS*) override { return S_OK; }
    HRESULT SetEffectChain(const XAUDIO2_EFFECT_CHAIN* chain) override
    {
        ReleaseChain();
        for (UINT32 i = 0; chain && i < chain->EffectCount; ++i) {
            chain->pEffectDescriptors[i].pEffect->AddRef();
            effects.push_back(chain->pEffectDescriptors[i].pEffect);
        }
        return S_OK;
    }
    HRESULT EnableEffect(UINT32, UINT32) override { return S_OK; }
    HRESULT DisableEffect(UINT32, UINT32) override { return S_OK; }
    void GetEffectState(UINT32, BOOL*) override {}
    HRESULT SetEffectParameters(UINT32, const void*, UINT32, UINT32) override { return S_OK; }
    HRESULT GetEffectParameters(UINT32, void*, UINT32) override { return S_OK; }
    HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* p, UINT32) override
    {
        filter = *p;
        return S_OK;
    }
    void GetFilterParameters(XAUDIO2_FILTER_PARAMETERS*) override {}
    HRESULT SetOutputFilterParameters(IXAudio2Voice*, const XAUDIO2_FILTER_PARAMETERS*, UINT32) override { return S_OK; }
    void GetOutputFilterParameters(IXAudio2Voice*, XAUDIO2_FILTER_PARAMETERS*) override {}
    HRESULT SetVolume(float, UINT32) override { return S_OK; }
    void GetVolume(float*) override {}
    HRESULT SetChannelVolumes(UINT32, const float*, UINT32) override { return S_OK; }
    void GetChannelVolumes(UINT32, float*) override {}
    HRESULT SetOutputMatrix(IXAudio2Voice*, UINT32 source, UINT32 destination, const float* levels, UINT32) override
    {
        // Just the latest matrix is kept, with no target, unlike the history a submix voice builds
        // up.
        matrix.assign(levels, levels + source * destination);
        return S_OK;
    }
    void GetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, float*) override {}
    void DestroyVoice() override
    {
        destroyed = true;
        ReleaseChain();
    }
    HRESULT Start(UINT32, UINT32) override
    {
        // A refused start counts too, so starts tells how often the voice was asked, not how often
        // it ran.
        ++starts;
        return refuseStart ? E_FAIL : S_OK;
    }
    HRESULT Stop(UINT32, UINT32) override
    {
        ++stops;
        return S_OK;
    }
    HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA*) override
    {
        // Copies the descriptor but not the samples it points to, so the audio memory still
        // belongs to the submitter and may be gone when a test reads the entry.
        buffers.push_back(*buffer);
        ++queued;
        return S_OK;
    }
    HRESULT FlushSourceBuffers() override
    {
        // Empties the queue count but keeps the submitted descriptors in buffers as a history.
        queued = 0;
        return S_OK;
    }
    HRESULT Discontinuity() override { return S_OK; }
    HRESULT ExitLoop(UINT32) override { return S_OK; }
    // Reports no buffer context and zero samples played; the queue length is the one sign of
    // progress. Two submits give 2, and a test ends the sample by setting queued to 0.
    void GetState(XAUDIO2_VOICE_STATE* state) override { *state = {nullptr, queued, 0}; }
    HRESULT SetFrequencyRatio(float r, UINT32) override
    {
        ratio = r;
        return S_OK;
    }
    void GetFrequencyRatio(float* r) override { *r = ratio; }
    HRESULT SetSourceSampleRate(UINT32) override { return S_OK; }
    void ReleaseChain()
    {
        for (IUnknown* e : effects)
            e->Release();
        effects.clear();
    }

    UINT32 channels = 1;
    float maxRatio = 0.0f;
    WAVEFORMATEX format{};
    std::vector<XAUDIO2_BUFFER> buffers;
    std::vector<IUnknown*> effects;
    std::vector<float> matrix;
    XAUDIO2_FILTER_PARAMETERS filter{};
    // Raised by SubmitSourceBuffer, cleared by FlushSourceBuffers, and set by a test to play the
    // end of a sample.
    UINT32 queued = 0;
    int starts = 0, stops = 0;
    float ratio = 1.0f;
    bool refuseStart = false;
    bool destroyed = false;
};

class FakeXAudio2 final : public IXAudio2 {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Counts without owning: the engine is a plain member of FakeDriverPlatform, so reaching zero
    // in Release must not delete it.
    ULONG AddRef() override { return ULONG(++references); }
    ULONG Release() override { return ULONG(--references); }
    HRESULT GetDeviceCount(UINT32* count) override
    {
        *count = UINT32(deviceChannels.size());
        return S_OK;
    }
    HRESULT GetDeviceDetails(UINT32 index, XAUDIO2_DEVICE_DETAILS* details) override
    {
        *details = {};
        // An index past the list makes at() throw std::out_of_range instead of returning a failure
        // code. The rest of the details stay zero apart from the sample rate.
        details->OutputFormat.Format.nChannels = WORD(deviceChannels.at(index));
        details->OutputFormat.Format.nSamplesPerSec = 44100;
        return S_OK;
    }
    HRESULT Initialize(UINT32, XAUDIO2_PROCESSOR) override { return S_OK; }
    HRESULT RegisterForCallbacks(IXAudio2EngineCallback* callback) override
    {
        registered = callback;
        return S_OK;
    }
    void UnregisterForCallbacks(IXAudio2EngineCallback* callback) override
    {
        // A callback other than the registered one leaves the registration alone.
        if (registered == callback)
            registered = nullptr;
    }
    HRESULT CreateSourceVoice(IXAudio2SourceVoice** out, const WAVEFORMATEX* format, UINT32, float maxRatio,
                              IXAudio2VoiceCallback*, const XAUDIO2_VOICE_SENDS*, const XAUDIO2_EFFECT_CHAIN*) override
    {
        // Source voices have to be asked for by the test through makeSourceVoices; until then the
        // out pointer is nulled and creation fails.
        if (!makeSourceVoices) {
            *out = nullptr;
            return E_FAIL;
        }
        auto voice = std::make_unique<FakeSourceVoice>();
        voice->channels = format ? format->nChannels : 1;
        // The format is copied by value, so extra bytes that follow an extended format in memory
        // are not kept. A null format gives one channel and a zeroed struct.
        voice->format = format ? *format : WAVEFORMATEX{};
        voice->maxRatio = maxRatio;
        *out = voice.get();
        // Moving the unique_ptr into the vector doesn't move the voice itself, so the pointer just
        // handed out stays valid when the vector grows.
        sources.push_back(std::move(voice));
        return S_OK;
    }
    size_t LiveSources() const
    {
        size_t n = 0;
        // The negated flag adds 1 for a live voice and 0 for a destroyed one: three made and one
        // destroyed give 2.
        for (const auto& v : sources)
            n += !v->destroyed;
        return n;
    }
    HRESULT CreateSubmixVoice(IXAudio2SubmixVoice** out, UINT32 channels, UINT32 rate, UINT32, UINT32 stage,
                              const XAUDIO2_VOICE_SENDS* sends, const XAUDIO2_EFFECT_CHAIN* chain) override
    {
        if (refuseSubmixVoices) {
            *out = nullptr;
            return E_FAIL;
        }
        auto voice = std::make_unique<FakeSubmixVoice>();
        voice->channels = channels;
        voice->sampleRate = rate;
        voice->stage = stage;
        // Takes the name last given to the platform's naming hook. It isn't cleared afterwards, so
        // a second voice made without a new name gets the same one.
        voice->name = nextVoiceName;
        // Copied at creation: changing the engine's flag later affects voices made after that, not
        // the existing ones.
        voice->recordMatrices = recordMatrices;
        // Goes through the voice's own setters, so sends and effects given at creation are
        // recorded, and referenced, like those set later.
        voice->SetOutputVoices(sends);
        if (chain)
            voice->SetEffectChain(chain);
        *out = voice.get();
        submixes.push_back(std::move(voice));
        return S_OK;
    }
    // The live submix voice of a name, or null.
    FakeSubmixVoice* Submix(const std::string& voiceName) const
    {
        // Destroyed voices stay in the list, so a name can occur several times after a restart;
        // skipping them finds the one in use. With several live ones the first made wins.
        for (const auto& v : submixes)
            if (v->name == voiceName && !v->destroyed)
                return v.get();
        return nullptr;
    }
    size_t LiveSubmixes() const
    {
        size_t n = 0;
        for (const auto& v : submixes)
            n += !v->destroyed;
        return n;
    }
    HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32, UINT32, UINT32, UINT32 deviceIndex,
                                 const XAUDIO2_EFFECT_CHAIN*) override
    {
        // Stays -1 until a mastering voice is asked for, so a test can tell device 0 from no
        // request. Repeated requests return the same member voice.
        masteringDevice = int(deviceIndex);
        *voice = &master;
        return S_OK;
    }
    HRESULT StartEngine() override
    {
        calls.push_back("StartEngine");
        return S_OK;
    }
    void StopEngine() override { calls.push_back("StopEngine"); }
    HRESULT CommitChanges(UINT32 operationSet) override
    {
        // Keeps the operation set numbers in call order, duplicates included.
        commits.push_back(operationSet);
        return S_OK;
    }
    void GetPerformanceData(XAUDIO2_PERFORMANCE_DATA*) override {}
    void SetDebugConfiguration(const XAUDIO2_DEBUG_CONFIGURATION*, void*) override {}

    // One stereo device by default. A test replaces the list before start-up to change what the
    // library finds.
    std::vector<int> deviceChannels{2};
    // Begins at 1, the reference the create hook hands to its caller without an AddRef.
    int references = 1;
    int masteringDevice = -1;
    IXAudio2EngineCallback* registered = nullptr;
    std::vector<std::string> calls;
    std::vector<UINT32> commits;
    FakeMasteringVoice master;
    std::vector<std::unique_ptr<FakeSubmixVoice>> submixes;
    std::string nextVoiceName;
    bool refuseSubmixVoices = false;
    bool recordMatrices = true;
    bool makeSourceVoices = false;   // refused unless a test asks for them
    std::vector<std::unique_ptr<FakeSourceVoice>> sources;
};

// Installs a fake engine as the driver's platform for a test's lifetime.
class FakeDriverPlatform {
public:
    FakeDriverPlatform()
    {
        // Set before the hooks are installed, since they capture nothing and find this object
        // through Current(). It holds one pointer, so two of these must not live at the same time.
        Current() = this;
        Tonvel::DriverPlatform platform;
        platform.create = [](IXAudio2** out, UINT32, XAUDIO2_PROCESSOR) -> HRESULT {
            *out = &Current()->engine;
            return S_OK;
        };
        platform.x3dInitialize = [](UINT32 mask, float speed, X3DAUDIO_HANDLE) {
            // Keeps the arguments for the test and leaves the X3DAudio handle unwritten.
            Current()->x3dMask = mask;
            Current()->x3dSpeed = speed;
        };
        platform.nameNextVoice = [](const char* name) {
            // Stored twice: voiceNames keeps the full history, while the engine's copy names the
            // next submix voice.
            Current()->voiceNames.push_back(name);
            Current()->engine.nextVoiceName = name;
        };
        Tonvel::SetDriverPlatform(platform);
    }
    ~FakeDriverPlatform()
    {
        // The default platform goes back before Current() is cleared, so no hook set here is
        // installed while the pointer is null. The engine member dies after this body, so the
        // library must have let go of its voices by then.
        Tonvel::SetDriverPlatform(Tonvel::DriverPlatform());
        Current() = nullptr;
    }
    // Current() holds this object's address and the library holds the engine's, so a copy would
    // not be the installed one.
    FakeDriverPlatform(const FakeDriverPlatform&) = delete;
    FakeDriverPlatform& operator=(const FakeDriverPlatform&) = delete;

    FakeXAudio2 engine;
    UINT32 x3dMask = 0;
    float x3dSpeed = 0.0f;
    std::vector<std::string> voiceNames;

private:
    static FakeDriverPlatform*& Current()
    {
        // A function-local static lets the header hold the pointer without a separate definition
        // in a source file.
        static FakeDriverPlatform* current = nullptr;
        return current;
    }
};

// The voices of the XAudio2 emulation: the common base IXAudio2Voice_Mac
// (volume, format, category, sends, effect chain, filter records, output
// matrix and the gain propagation), and the submix and mastering voices.
#pragma once

#include "platform/audio/XAPO.h"
#include "platform/audio/XAudio2.h"

#include <set>
#include <vector>

namespace QEL {

// Categories of QEL::SetNextVoiceName; 21..32 are the voices that carry a send to reverb.
enum : uint32_t { kFirstReverbSendCategory = 21, kLastReverbSendCategory = 32 };
uint32_t VoiceCategoryForName(const char* name); // exact, case-sensitive; 0 for any other name
uint32_t TakeNextVoiceCategory();                // the pending category, which resets to 0

} // namespace QEL

class IXAudio2Voice_Mac;

struct MacSendDesc {
    UINT32 flags;
    IXAudio2Voice_Mac* destination;
    float level;
    bool levelSet = false;   // an output matrix was given: until then the send passes its sound at 1
};

class IXAudio2Voice_Mac {
public:
    IXAudio2Voice_Mac(UINT32 channels, UINT32 sampleRate, UINT32 flags);
    virtual ~IXAudio2Voice_Mac(); // SetEffectChain(null), SetOutputVoices(null), drops senders' sends to it
    IXAudio2Voice_Mac(const IXAudio2Voice_Mac&) = delete;
    IXAudio2Voice_Mac& operator=(const IXAudio2Voice_Mac&) = delete;

    static IXAudio2Voice_Mac* FromInterface(IXAudio2Voice* voice); // run-time cast; null for foreign voices
    virtual IXAudio2Voice* Interface() = 0;                           // the published interface of this voice
    virtual bool IsSourceVoice() const { return false; }
    virtual void SetGain(float) {} // source voices: the OpenAL gain

    virtual void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details);
    virtual HRESULT SetOutputVoices(const XAUDIO2_VOICE_SENDS* sendList);
    // Replaces the chain, or removes it (null). A chain is taken whole or
    // not at all: it needs at least one effect; each processor must take 32-bit
    // float samples at the voice's rate with the channels the link before it
    // gives out (the voice's own for the first) and give out its descriptor's
    // channel count, and the last must give out the voice's channels. A refused
    // chain leaves the voice's chain as it was and returns the processor's
    // answer (XAPO_E_FORMAT_UNSUPPORTED) or XAUDIO2_E_INVALID_CALL. An effect
    // that is no processor is kept unchecked and never run.
    virtual HRESULT SetEffectChain(const XAUDIO2_EFFECT_CHAIN* effectChain);
    virtual HRESULT EnableEffect(UINT32 effectIndex, UINT32 operationSet);  // 0, no effect
    virtual HRESULT DisableEffect(UINT32 effectIndex, UINT32 operationSet); // 0, no effect
    virtual void GetEffectState(UINT32 effectIndex, BOOL* enabled);         // nothing
    virtual HRESULT SetEffectParameters(UINT32 effectIndex, const void* parameters, UINT32 parametersByteSize, UINT32 operationSet);
    virtual HRESULT GetEffectParameters(UINT32 effectIndex, void* parameters, UINT32 parametersByteSize); // 0, no effect
    virtual HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* parameters, UINT32 operationSet);
    virtual void GetFilterParameters(XAUDIO2_FILTER_PARAMETERS* parameters);
    virtual HRESULT SetOutputFilterParameters(IXAudio2Voice* destination, const XAUDIO2_FILTER_PARAMETERS* parameters, UINT32 operationSet);
    virtual void GetOutputFilterParameters(IXAudio2Voice* destination, XAUDIO2_FILTER_PARAMETERS* parameters);
    virtual HRESULT SetVolume(float volume, UINT32 operationSet); // submix and mastering: 0, no effect
    virtual void GetVolume(float* volume);                        // nothing
    virtual HRESULT SetChannelVolumes(UINT32 channels, const float* volumes, UINT32 operationSet);
    virtual void GetChannelVolumes(UINT32 channels, float* volumes);
    virtual HRESULT SetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels, UINT32 destinationChannels,
                                    const float* levelMatrix, UINT32 operationSet);
    virtual void GetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels, UINT32 destinationChannels, float* levelMatrix);
    virtual void DestroyVoice();

    // Where the sound of this voice meets a running effect chain: the first
    // voice along its sends (this one left out) whose chain holds a
    // processor, and the level of the way there (the product of the levels
    // set on the sends after this voice's own, 1 for a send never given a
    // matrix). `dryWay` is false when every way from this voice to the end
    // of the graph passes a running chain, so that nothing of it is heard
    // unprocessed.
    struct ChainRoute {
        IXAudio2Voice_Mac* voice = nullptr;
        float level = 0.0f;
        bool dryWay = true;
    };
    ChainRoute FindChainRoute() const;
    // Runs this voice's effect chain on a sender's interleaved float frames,
    // as the voice would on what that sender alone gives it: the frames are
    // spread over this voice's channels (one channel to the front pair at
    // 0.707 each, more channels one to one), processed, and folded back to
    // the sender's channels (six or four to two by the stereo downmix rows,
    // two to one by their sum at 0.707). A looping sound is processed twice
    // and the second pass kept, so that its start follows on from its own
    // end. The processors' history runs on from one sender's sound to the
    // next: the library's processors keep theirs through Reset.
    void ProcessSenderSamples(const float* in, UINT32 frames, UINT32 inChannels, UINT32 sampleRate, bool looping,
                              std::vector<float>& out);

    uint32_t Category() const { return category_; }
    const std::vector<MacSendDesc>& Sends() const { return sends_; }
    float Volume() const { return volume_; }

protected:
    // Re-applies the gain of every source voice whose sound passes through this one.
    void PropagateGains();
    bool HasEffectChain() const { return !effects_.empty(); }
    bool HasRunningChain() const; // a processor in the chain
    // Runs the voice's effect chain in place over interleaved 32-bit float
    // frames, in chain order: an effect is locked for the format at its first
    // pass; one that is off, that would change the channel count or that
    // refuses the format is passed over.
    void RunEffectChain(float* samples, UINT32 frames, UINT32 channels, UINT32 sampleRate);

    float volume_ = 0.0f;
    UINT32 channels_;
    UINT32 sampleRate_;
    UINT32 flags_;
    uint32_t category_;

private:
    HRESULT CheckEffectChain(const XAUDIO2_EFFECT_CHAIN& effectChain) const;
    void CollectSources(std::set<IXAudio2Voice_Mac*>& sources, std::set<IXAudio2Voice_Mac*>& visited);
    void WalkToChain(float level, int depth, ChainRoute& route) const;
    float SendGain() const; // the level of the last send to a voice that is not a reverb send, else 1

    std::set<IXAudio2Voice_Mac*> senders_;
    std::vector<MacSendDesc> sends_;
    std::vector<XAUDIO2_EFFECT_DESCRIPTOR> effects_;
    struct ChainProcessor {
        IXAPO* processor = nullptr;   // the effect's processing interface, referenced; null for none
        UINT32 lockedChannels = 0;    // 0: not locked for processing
        UINT32 lockedRate = 0;
        bool refused = false;         // the format was refused: never run
    };
    std::vector<ChainProcessor> processors_;   // one per effect
    XAUDIO2_FILTER_PARAMETERS filters_[4];
};

// Gives a voice class the published interface Published: every voice
// operation of the interface goes to IXAudio2Voice_Mac's (virtual) one.
template <class Published>
class MacVoiceInterface : public IXAudio2Voice_Mac, public Published {
public:
    using IXAudio2Voice_Mac::IXAudio2Voice_Mac;
    IXAudio2Voice* Interface() override { return static_cast<Published*>(this); }

    void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* d) override { IXAudio2Voice_Mac::GetVoiceDetails(d); }
    HRESULT SetOutputVoices(const XAUDIO2_VOICE_SENDS* s) override { return IXAudio2Voice_Mac::SetOutputVoices(s); }
    HRESULT SetEffectChain(const XAUDIO2_EFFECT_CHAIN* c) override { return IXAudio2Voice_Mac::SetEffectChain(c); }
    HRESULT EnableEffect(UINT32 i, UINT32 o) override { return IXAudio2Voice_Mac::EnableEffect(i, o); }
    HRESULT DisableEffect(UINT32 i, UINT32 o) override { return IXAudio2Voice_Mac::DisableEffect(i, o); }
    void GetEffectState(UINT32 i, BOOL* e) override { IXAudio2Voice_Mac::GetEffectState(i, e); }
    HRESULT SetEffectParameters(UINT32 i, const void* p, UINT32 n, UINT32 o) override { return IXAudio2Voice_Mac::SetEffectParameters(i, p, n, o); }
    HRESULT GetEffectParameters(UINT32 i, void* p, UINT32 n) override { return IXAudio2Voice_Mac::GetEffectParameters(i, p, n); }
    HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* p, UINT32 o) override { return IXAudio2Voice_Mac::SetFilterParameters(p, o); }
    void GetFilterParameters(XAUDIO2_FILTER_PARAMETERS* p) override { IXAudio2Voice_Mac::GetFilterParameters(p); }
    HRESULT SetOutputFilterParameters(IXAudio2Voice* d, const XAUDIO2_FILTER_PARAMETERS* p, UINT32 o) override
    {
        return IXAudio2Voice_Mac::SetOutputFilterParameters(d, p, o);
    }
    void GetOutputFilterParameters(IXAudio2Voice* d, XAUDIO2_FILTER_PARAMETERS* p) override { IXAudio2Voice_Mac::GetOutputFilterParameters(d, p); }
    HRESULT SetVolume(float v, UINT32 o) override { return IXAudio2Voice_Mac::SetVolume(v, o); }
    void GetVolume(float* v) override { IXAudio2Voice_Mac::GetVolume(v); }
    HRESULT SetChannelVolumes(UINT32 c, const float* v, UINT32 o) override { return IXAudio2Voice_Mac::SetChannelVolumes(c, v, o); }
    void GetChannelVolumes(UINT32 c, float* v) override { IXAudio2Voice_Mac::GetChannelVolumes(c, v); }
    HRESULT SetOutputMatrix(IXAudio2Voice* d, UINT32 s, UINT32 c, const float* m, UINT32 o) override
    {
        return IXAudio2Voice_Mac::SetOutputMatrix(d, s, c, m, o);
    }
    void GetOutputMatrix(IXAudio2Voice* d, UINT32 s, UINT32 c, float* m) override { IXAudio2Voice_Mac::GetOutputMatrix(d, s, c, m); }
    void DestroyVoice() override { IXAudio2Voice_Mac::DestroyVoice(); }
};

class IXAudio2SubmixVoice_Mac : public MacVoiceInterface<IXAudio2SubmixVoice> {
public:
    using MacVoiceInterface::MacVoiceInterface;
};

class IXAudio2MasteringVoice_Mac : public MacVoiceInterface<IXAudio2MasteringVoice> {
public:
    using MacVoiceInterface::MacVoiceInterface;
};

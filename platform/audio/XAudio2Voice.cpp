/*
 * Keeps the graph of emulated voices: each voice holds its sends, and its destinations hold links
 * back, so the graph can be walked both ways. A level given to SetOutputMatrix is stored on the
 * send, then PropagateGains follows the links back to the source voices and sets their gains.
 * FindChainRoute walks forwards to the first voice with an effect processor, whose
 * ProcessSenderSamples puts a sender's sound through RunEffectChain. Both ends of a link must
 * change together, which SetOutputVoices and the destructor see to.
 */
#include "platform/audio/XAudio2Voice.h"

#include <algorithm>
#include <cstring>

namespace QEL {

namespace {

// One slot, not a queue: a second name set before a voice is built replaces the first.
uint32_t gNextVoiceCategory = 0;
constexpr WORD kFloatSamples = 3;   // WAVE_FORMAT_IEEE_FLOAT: what effect processors take

} // namespace

// The category is the name's place in the table counted from 1: "Master" gives 1, "Env_Emitters"
// 20. The order matters, since "SendUIToReverb" (21) to "SendPlayerToReverb" (32) must fill the
// range that SendGain tests; a name inserted before them would shift it.
uint32_t VoiceCategoryForName(const char* name)
{
    static const char* const kNames[] = {
        "Master", "MasterReverbSubmix", "Music", "Reverb", "HUD", "Group_SFX", "UnimportantSpeech", "ImportantSpeech",
        "VurorPowers", "Weapons", "Vehicles", "Physics", "Movers", "NPC", "Player", "Boss", "UI", "Eb_Hum", "Eb_Swing",
        "Env_Emitters", "SendUIToReverb", "SendNPCToReverb", "SendVurorPowersToReverb", "SendWeaponsToReverb",
        "SendVehiclesToReverb", "SendPhysicsToReverb", "SendMoversToReverb", "SendEb_HumToReverb",
        "SendEb_SwingToReverb", "SendEnv_EmittersToReverb", "SendBossToReverb", "SendPlayerToReverb",
    };
    if (!name)
        return 0;
    for (uint32_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
        if (std::strcmp(name, kNames[i]) == 0)
            return i + 1;
    return 0;
}

// Must run before the voice is constructed, as the constructor takes the category. An unknown or
// null name clears a pending one.
void SetNextVoiceName(const char* name)
{
    gNextVoiceCategory = VoiceCategoryForName(name);
}

uint32_t TakeNextVoiceCategory()
{
    const uint32_t category = gNextVoiceCategory;
    // Cleared so that a voice built without a name gets 0 and not the category of the voice before
    // it.
    gNextVoiceCategory = 0;
    return category;
}

} // namespace QEL

IXAudio2Voice_Mac::IXAudio2Voice_Mac(UINT32 channels, UINT32 sampleRate, UINT32 flags)
    : channels_(channels), sampleRate_(sampleRate), flags_(flags), category_(QEL::TakeNextVoiceCategory())
{
    // Each record sits at the number of its own type, so the filter methods can use Type as the
    // index.
    for (UINT32 type = 0; type < 4; ++type)
        filters_[type] = XAUDIO2_FILTER_PARAMETERS{XAUDIO2_FILTER_TYPE(type), 1.0f, 1.0f};
}

IXAudio2Voice_Mac::~IXAudio2Voice_Mac()
{
    // In a destructor these calls reach this class's own versions. Dropping the sends also takes a
    // voice that sends to itself out of senders_ before the loop below reads that set.
    SetEffectChain(nullptr);
    SetOutputVoices(nullptr);
    // A voice that others still send to leaves no dangling sends behind.
    for (IXAudio2Voice_Mac* sender : senders_) {
        auto& sends = sender->sends_;
        sends.erase(std::remove_if(sends.begin(), sends.end(), [this](const MacSendDesc& s) { return s.destination == this; }), sends.end());
    }
}

// The published interface and this class are separate bases of one object, so the cast goes across
// and needs dynamic_cast.
IXAudio2Voice_Mac* IXAudio2Voice_Mac::FromInterface(IXAudio2Voice* voice)
{
    return voice ? dynamic_cast<IXAudio2Voice_Mac*>(voice) : nullptr;
}

void IXAudio2Voice_Mac::GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details)
{
    if (details)
        *details = XAUDIO2_VOICE_DETAILS{flags_, channels_, sampleRate_};
}

// Replaces the whole list: levels set on the old sends are lost even if the same destination is
// named again. A null or empty list leaves no sends, which WalkToChain takes as the end of the
// graph.
HRESULT IXAudio2Voice_Mac::SetOutputVoices(const XAUDIO2_VOICE_SENDS* sendList)
{
    for (const MacSendDesc& send : sends_)
        if (send.destination)
            send.destination->senders_.erase(this);
    sends_.clear();
    if (!sendList)
        return S_OK;
    for (UINT32 i = 0; i < sendList->SendCount && sendList->pSends; ++i) {
        const XAUDIO2_SEND_DESCRIPTOR& descriptor = sendList->pSends[i];
        // A null or foreign voice still gets an entry, with a null destination, so code that
        // follows sends_ must test for it.
        IXAudio2Voice_Mac* destination = FromInterface(descriptor.pOutputVoice);
        // Silent until its level is set: a level of 1 given first must
        // still reach the source's gain.
        sends_.push_back(MacSendDesc{descriptor.Flags, destination, 0.0f});
        if (destination)
            destination->senders_.insert(this);
    }
    return S_OK;
}

// Follows the channel count from link to link. In a stereo voice, effects giving out 6 and then 2
// channels pass the count test; one effect giving out 6 ends at 6 against 2 and is refused.
HRESULT IXAudio2Voice_Mac::CheckEffectChain(const XAUDIO2_EFFECT_CHAIN& effectChain) const
{
    if (effectChain.EffectCount == 0 || !effectChain.pEffectDescriptors)
        return XAUDIO2_E_INVALID_CALL;
    UINT32 channels = channels_;
    for (UINT32 i = 0; i < effectChain.EffectCount; ++i) {
        const XAUDIO2_EFFECT_DESCRIPTOR& effect = effectChain.pEffectDescriptors[i];
        if (effect.OutputChannels == 0)
            return XAUDIO2_E_INVALID_CALL;
        void* found = nullptr;
        if (effect.pEffect && SUCCEEDED(effect.pEffect->QueryInterface(IID_IXAPO, &found)) && found) {
            IXAPO* processor = static_cast<IXAPO*>(found);
            // Four bytes to a sample: stereo at 48000 Hz makes 8 bytes a frame and 384000 a
            // second.
            const WAVEFORMATEX in{QEL::kFloatSamples, WORD(channels), sampleRate_, sampleRate_ * 4 * channels, WORD(4 * channels), 32, 0};
            const WAVEFORMATEX out{QEL::kFloatSamples, WORD(effect.OutputChannels), sampleRate_,
                                   sampleRate_ * 4 * effect.OutputChannels, WORD(4 * effect.OutputChannels), 32, 0};
            HRESULT result = processor->IsInputFormatSupported(&out, &in, nullptr);
            if (result == S_OK)
                result = processor->IsOutputFormatSupported(&in, &out, nullptr);
            processor->Release();
            // A success code other than S_OK also means no, and is turned into an error because
            // SetEffectChain stops only on a FAILED result.
            if (result != S_OK)
                return FAILED(result) ? result : XAPO_E_FORMAT_UNSUPPORTED;
        }
        channels = effect.OutputChannels;
    }
    // A voice made without a chain lets its chain give out as many
    // channels as the voice takes in.
    return channels == channels_ ? S_OK : XAUDIO2_E_INVALID_CALL;
}

// An effect with a processor is held by two references, one from AddRef and one from
// QueryInterface, so the old chain is let go in two loops.
HRESULT IXAudio2Voice_Mac::SetEffectChain(const XAUDIO2_EFFECT_CHAIN* effectChain)
{
    if (effectChain) {
        if (const HRESULT refused = CheckEffectChain(*effectChain); FAILED(refused))
            return refused;   // none of it is applied: the old chain stays
    }
    for (ChainProcessor& link : processors_) {
        if (link.processor && link.lockedChannels)
            link.processor->UnlockForProcess();
        if (link.processor)
            link.processor->Release();
    }
    processors_.clear();
    for (const XAUDIO2_EFFECT_DESCRIPTOR& effect : effects_)
        if (effect.pEffect)
            effect.pEffect->Release();
    effects_.clear();
    if (!effectChain)
        return S_OK;
    for (UINT32 i = 0; i < effectChain->EffectCount; ++i) {
        const XAUDIO2_EFFECT_DESCRIPTOR& effect = effectChain->pEffectDescriptors[i];
        ChainProcessor link;
        if (effect.pEffect) {
            effect.pEffect->AddRef();
            void* found = nullptr;
            if (SUCCEEDED(effect.pEffect->QueryInterface(IID_IXAPO, &found)))
                link.processor = static_cast<IXAPO*>(found);
        }
        effects_.push_back(effect);
        // Added even when the effect has no processor: effects_ and processors_ share their
        // indices in RunEffectChain.
        processors_.push_back(link);
    }
    return S_OK;
}

// The format is the caller's: a processor checked at the voice's own rate may meet another rate
// here. Each effect overwrites the samples that the next one reads.
void IXAudio2Voice_Mac::RunEffectChain(float* samples, UINT32 frames, UINT32 channels, UINT32 sampleRate)
{
    if (!samples || frames == 0 || channels == 0)
        return;
    const WAVEFORMATEX format{QEL::kFloatSamples, WORD(channels), sampleRate, sampleRate * 4 * channels, WORD(4 * channels), 32, 0};
    for (size_t i = 0; i < effects_.size(); ++i) {
        ChainProcessor& link = processors_[i];
        // InitialState decides whether an effect is on for as long as the chain stays. A skipped
        // effect leaves the samples untouched for the next.
        if (!link.processor || link.refused || !effects_[i].InitialState || effects_[i].OutputChannels != channels)
            continue;
        // The lock is kept between calls and renewed on a new format: a 44100 Hz sender after a
        // 48000 Hz one makes the processor unlock, answer for the new format and lock again.
        if (link.lockedChannels != channels || link.lockedRate != sampleRate) {
            if (link.lockedChannels)
                link.processor->UnlockForProcess();
            // Cleared before the questions below, so that after a refusal SetEffectChain does not
            // unlock the processor a second time.
            link.lockedChannels = 0;
            if (link.processor->IsInputFormatSupported(&format, &format, nullptr) != S_OK ||
                link.processor->IsOutputFormatSupported(&format, &format, nullptr) != S_OK) {
                // Holds for later formats too, until SetEffectChain builds new links.
                link.refused = true;
                continue;
            }
            const XAPO_LOCKFORPROCESS_BUFFER_PARAMETERS lockFor{&format, frames};
            if (FAILED(link.processor->LockForProcess(1, &lockFor, 1, &lockFor))) {
                link.refused = true;
                continue;
            }
            link.lockedChannels = channels;
            link.lockedRate = sampleRate;
        }
        XAPO_PROCESS_BUFFER_PARAMETERS buffer{samples, XAPO_BUFFER_VALID, frames};
        link.processor->Process(1, &buffer, 1, &buffer, TRUE);
    }
}

HRESULT IXAudio2Voice_Mac::EnableEffect(UINT32, UINT32)
{
    return S_OK;
}

HRESULT IXAudio2Voice_Mac::DisableEffect(UINT32, UINT32)
{
    return S_OK;
}

void IXAudio2Voice_Mac::GetEffectState(UINT32, BOOL*) {}

// The index counts the descriptors of the chain last accepted. An effect without IXAPOParameters
// gives back the error of its QueryInterface.
HRESULT IXAudio2Voice_Mac::SetEffectParameters(UINT32 effectIndex, const void* parameters, UINT32 parametersByteSize, UINT32)
{
    if (effectIndex >= effects_.size())
        return XAUDIO2_E_INVALID_CALL;
    IUnknown* effect = effects_[effectIndex].pEffect;
    if (!effect)
        return E_NOTIMPL;
    void* found = nullptr;
    const HRESULT result = effect->QueryInterface(IID_IXAPOParameters, &found);
    if (FAILED(result) || !found)
        return FAILED(result) ? result : E_NOINTERFACE;
    auto* xapoParameters = static_cast<IXAPOParameters*>(found);
    xapoParameters->SetParameters(parameters, parametersByteSize);
    xapoParameters->Release();
    return result;
}

HRESULT IXAudio2Voice_Mac::GetEffectParameters(UINT32, void*, UINT32)
{
    return S_OK;
}

HRESULT IXAudio2Voice_Mac::SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* parameters, UINT32)
{
    // Compared as unsigned, a negative type turns into a huge number and is refused too, which
    // keeps the index within the four records.
    if (!parameters || !(flags_ & XAUDIO2_VOICE_USEFILTER) || UINT32(parameters->Type) > 3)
        return XAUDIO2_E_INVALID_CALL;
    filters_[parameters->Type] = *parameters;
    return S_OK;
}

// Type is read before it is written: the caller sets it to choose the record. Otherwise the
// structure stays as it was.
void IXAudio2Voice_Mac::GetFilterParameters(XAUDIO2_FILTER_PARAMETERS* parameters)
{
    if (parameters && (flags_ & XAUDIO2_VOICE_USEFILTER) && UINT32(parameters->Type) <= 3)
        *parameters = filters_[parameters->Type];
}

HRESULT IXAudio2Voice_Mac::SetOutputFilterParameters(IXAudio2Voice*, const XAUDIO2_FILTER_PARAMETERS*, UINT32)
{
    return S_OK;
}

void IXAudio2Voice_Mac::GetOutputFilterParameters(IXAudio2Voice*, XAUDIO2_FILTER_PARAMETERS*) {}

HRESULT IXAudio2Voice_Mac::SetVolume(float, UINT32)
{
    return S_OK;
}

void IXAudio2Voice_Mac::GetVolume(float*) {}

HRESULT IXAudio2Voice_Mac::SetChannelVolumes(UINT32, const float*, UINT32)
{
    return S_OK;
}

void IXAudio2Voice_Mac::GetChannelVolumes(UINT32, float*) {}

// Uses the first matrix entry as the level of the whole send. A destination this voice does not
// send to changes nothing and still gets S_OK.
HRESULT IXAudio2Voice_Mac::SetOutputMatrix(IXAudio2Voice* destination, UINT32, UINT32, const float* levelMatrix, UINT32)
{
    IXAudio2Voice_Mac* target = FromInterface(destination);
    if (!target || !levelMatrix)
        return S_OK;
    for (MacSendDesc& send : sends_) {
        if (send.destination != target)
            continue;
        // A new send already holds 0, so a first matrix of 0 would look like no change; levelSet
        // lets it through. Repeating a level skips the walk over the graph.
        if (levelMatrix[0] != send.level || !send.levelSet) {
            send.level = levelMatrix[0];
            send.levelSet = true;
            PropagateGains();
        }
        break;
    }
    return S_OK;
}

bool IXAudio2Voice_Mac::HasRunningChain() const
{
    return std::any_of(processors_.begin(), processors_.end(), [](const ChainProcessor& link) { return link.processor != nullptr; });
}

// Leaves out the level of the starting voice's own send, which SendGain covers. With 0.5 on a
// source's send and 0.8 on the send of the submix after it, a chain behind both is reached at 0.8.
void IXAudio2Voice_Mac::WalkToChain(float level, int depth, ChainRoute& route) const
{
    if (depth > 16)
        return;   // a cycle of sends: no way on
    if (depth > 0 && !IsSourceVoice() && HasRunningChain()) {
        // The first chain found is kept. A way that meets another one still ends here, so it does
        // not count as dry.
        if (!route.voice) {
            route.voice = const_cast<IXAudio2Voice_Mac*>(this);
            route.level = level;
        }
        return;
    }
    if (sends_.empty()) {
        route.dryWay = true;   // the end of the graph, reached without a chain
        return;
    }
    for (const MacSendDesc& send : sends_)
        if (send.destination)
            send.destination->WalkToChain(depth == 0 ? level : level * (send.levelSet ? send.level : 1.0f), depth + 1, route);
}

IXAudio2Voice_Mac::ChainRoute IXAudio2Voice_Mac::FindChainRoute() const
{
    ChainRoute route;
    // ChainRoute starts with dryWay true, so it is cleared for the walk to set. Without a chain it
    // is set again below, even if the ways ended at null destinations or at the depth limit.
    route.dryWay = false;
    WalkToChain(1.0f, 0, route);
    if (!route.voice)
        route.dryWay = true;
    return route;
}

void IXAudio2Voice_Mac::ProcessSenderSamples(const float* in, UINT32 frames, UINT32 inChannels, UINT32 sampleRate, bool looping,
                                             std::vector<float>& out)
{
    // Sized and silenced first, so the early return still yields a full block, and sender channels
    // that the fold below does not write stay silent.
    out.assign(size_t(frames) * inChannels, 0.0f);
    const UINT32 channels = channels_;
    if (!in || frames == 0 || inChannels == 0 || channels == 0)
        return;
    std::vector<float> spread(size_t(frames) * channels, 0.0f);
    for (UINT32 f = 0; f < frames; ++f) {
        const float* from = in + size_t(f) * inChannels;
        float* to = spread.data() + size_t(f) * channels;
        // Two channels at 0.707 carry the power of one. If the chain changes nothing, a mono 1.0
        // in a stereo voice comes back as 0.707 * (0.707 + 0.707), about 1.
        if (inChannels == 1 && channels > 1) {
            to[0] = to[1] = from[0] * 0.707f;
        } else if (channels == 1) {
            to[0] = inChannels > 1 ? 0.707f * (from[0] + from[1]) : from[0];
        } else {
            for (UINT32 c = 0; c < std::min(inChannels, channels); ++c)
                to[c] = from[c];
        }
    }
    // The output of this pass is dropped; what counts is the history it leaves in the processors,
    // so it must come before the kept pass.
    if (looping) {
        std::vector<float> warm = spread;
        RunEffectChain(warm.data(), frames, channels, sampleRate);
    }
    RunEffectChain(spread.data(), frames, channels, sampleRate);
    for (UINT32 f = 0; f < frames; ++f) {
        const float* from = spread.data() + size_t(f) * channels;
        float* to = out.data() + size_t(f) * inChannels;
        if (channels == inChannels) {
            std::copy(from, from + channels, to);
            continue;
        }
        float left = from[0], right = channels > 1 ? from[1] : from[0];
        // Channel 2 goes to both sides, 4 and 5 to one side each, and 3 to neither. A frame of 1,
        // 0, 1, 0, 1, 0 gives 2.507 left and 0.707 right, with no clamping.
        if (channels >= 6) {
            left = from[0] + 0.707f * from[2] + 0.8f * from[4];
            right = from[1] + 0.707f * from[2] + 0.8f * from[5];
        } else if (channels >= 4) {
            left = from[0] + 0.8f * from[2];
            right = from[1] + 0.8f * from[3];
        }
        if (inChannels == 1) {
            to[0] = 0.707f * (left + right);
        } else {
            to[0] = left;
            to[1] = right;
        }
    }
}

void IXAudio2Voice_Mac::GetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, float*) {}

// The voice must have been made with new, and no pointer to it may be used afterwards.
void IXAudio2Voice_Mac::DestroyVoice()
{
    delete this;
}

// Walks against the flow of sound. The visited set keeps a voice reached by two ways from being
// walked twice and ends the walk in a cycle of sends.
void IXAudio2Voice_Mac::CollectSources(std::set<IXAudio2Voice_Mac*>& sources, std::set<IXAudio2Voice_Mac*>& visited)
{
    if (!visited.insert(this).second)
        return;
    if (IsSourceVoice())
        sources.insert(this);
    for (IXAudio2Voice_Mac* sender : senders_)
        sender->CollectSources(sources, visited);
}

// A source sending at 0.5 to a "Music" voice and at 0.3 to a "SendUIToReverb" voice gets 0.5, in
// either order.
float IXAudio2Voice_Mac::SendGain() const
{
    float gain = 1.0f;
    for (const MacSendDesc& send : sends_) {
        const uint32_t category = send.destination ? send.destination->Category() : 0;
        if (category < QEL::kFirstReverbSendCategory || category > QEL::kLastReverbSendCategory)
            gain = send.level;
    }
    return gain;
}

// Each source's gain is worked out from its own sends, even when the level that changed belongs to
// a voice further on.
void IXAudio2Voice_Mac::PropagateGains()
{
    std::set<IXAudio2Voice_Mac*> sources, visited;
    CollectSources(sources, visited);
    for (IXAudio2Voice_Mac* source : sources)
        source->SetGain(source->SendGain());
}

/*
 * Turns submitted XAudio2 buffers into queued OpenAL buffers and hands them back once they are
 * played. SubmitSourceBuffer makes an OpenAL name, Load converts the samples to 16-bit mono or
 * stereo, and Upload fills the name and, where the sound meets a chain further on, has
 * UploadProcessed queue a second version on the second source. A repeating timer drives
 * ServiceOnce, which unqueues finished buffers, calls OnBufferEnd and deletes the names. lock_
 * guards the lists that the submitting thread and the timer share. It is not recursive, so Load
 * and the callback run with it free. Sounds that outlive their voice move to the file-wide
 * gRinging list, which has its own lock.
 */
#include "platform/audio/XAudio2SourceVoice.h"

#include "platform/audio/AudioPump.h"
#include "platform/audio/OpenALErrors.h"

#include "AudioToolbox/AudioConverter.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using QEL::DiscardALError;

namespace {

// ServiceTimer runs ServiceOnce once per firing, so a voice gives back at most about 100 buffers
// of its first source a second.
constexpr double kServiceInterval = 0.01; // seconds
constexpr double kLongestTail = 2.0;       // seconds a chain's answer may run on past a sound's end
// On the 16-bit scale this is about 3 steps (0.0001 * 32768 = 3.3).
constexpr float kTailFloor = 1e-4f;        // -80 dB: where a tail is cut

// Processed sounds ringing out after their voices went: deleted once played out.
struct Ringing {
    // An entry owns its source and buffers outright: the voice drops both names when it hands them
    // over, so they are deleted here and nowhere else.
    ALuint source;
    std::vector<ALuint> buffers;
};
// The destructor takes this lock while it holds lock_. Taking the two in the opposite order
// anywhere could deadlock.
std::mutex gRingingLock;
std::vector<Ringing> gRinging;

// Sweeps the list and deletes each entry that no longer plays, or with all set the playing ones
// too. No timer watches the list: a finished tail stays until the next voice is destroyed or
// ReleaseRingingSources runs. A failed state query leaves 0, which counts as finished.
void ReclaimRinging(bool all)
{
    std::lock_guard<std::mutex> lock(gRingingLock);
    for (size_t i = 0; i < gRinging.size();) {
        ALint state = 0;
        alGetSourcei(gRinging[i].source, AL_SOURCE_STATE, &state);
        DiscardALError();
        if (!all && state == AL_PLAYING) {
            ++i;
            continue;
        }
        // The source goes before its buffers, since OpenAL refuses to delete a buffer that is
        // still attached to a source.
        alSourceStop(gRinging[i].source);
        alDeleteSources(1, &gRinging[i].source);
        if (!gRinging[i].buffers.empty())
            alDeleteBuffers(ALsizei(gRinging[i].buffers.size()), gRinging[i].buffers.data());
        DiscardALError();
        // The next entry slides into slot i, so i is not advanced here.
        gRinging.erase(gRinging.begin() + ptrdiff_t(i));
    }
}

// Read position in the submitted data, counted in whole packets. next never passes packets,
// because HandOutPackets limits each step to what is left.
struct PacketCursor {
    const BYTE* data;
    UInt32 bytesPerPacket;
    UInt32 packets;
    UInt32 next;
};

// Input callback of the converter. It points the converter straight at the submitted bytes without
// copying, so they must stay in place during the conversion. With 10 packets, next at 8 and 4
// asked for, it hands out 2 and next becomes 10; the call after that hands out 0, which together
// with the result 0 means the end of the input.
OSStatus HandOutPackets(AudioConverterRef, UInt32* ioPackets, AudioBufferList* ioData, AudioStreamPacketDescription**, void* user)
{
    auto* cursor = static_cast<PacketCursor*>(user);
    const UInt32 count = std::min(cursor->packets - cursor->next, *ioPackets);
    ioData->mBuffers[0].mData = const_cast<BYTE*>(cursor->data + size_t(cursor->next) * cursor->bytesPerPacket);
    ioData->mBuffers[0].mDataByteSize = count * cursor->bytesPerPacket;
    cursor->next += count;
    *ioPackets = count;
    return 0;
}

UInt32 AdpcmSamplesPerBlock(const WAVEFORMATEX& format)
{
    // The ADPCM format record carries it; a bare WAVEFORMATEX gives what the block holds.
    if (format.cbSize >= 2)
        return reinterpret_cast<const ADPCMWAVEFORMAT&>(format).wSamplesPerBlock;
    // A block too short for its 7 header bytes per channel gives 0, which Convert then refuses.
    if (format.nChannels == 0 || format.nBlockAlign < 7u * format.nChannels)
        return 0;
    // The header already holds two samples per channel, and every byte after it holds two more. A
    // mono block of 256 bytes gives (256 - 7) * 2 / 1 + 2 = 500.
    return (format.nBlockAlign - 7u * format.nChannels) * 2 / format.nChannels + 2;
}

// Converts ADPCM or PCM with more than two channels to 16-bit PCM with at most
// two; false when the conversion cannot be made or fails.
bool Convert(const WAVEFORMATEX& format, const XAUDIO2_BUFFER& data, std::vector<BYTE>& out, UInt32& outChannels)
{
    AudioStreamBasicDescription source{};
    source.mSampleRate = format.nSamplesPerSec;
    source.mChannelsPerFrame = format.nChannels;
    if (format.wFormatTag == WAVE_FORMAT_ADPCM) {
        source.mFormatID = kMicrosoftADPCMFormat;
        source.mBytesPerPacket = format.nBlockAlign;
        source.mFramesPerPacket = AdpcmSamplesPerBlock(format);
    } else {
        source.mFormatID = kAudioFormatLinearPCM;
        source.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
        source.mBytesPerPacket = source.mBytesPerFrame = format.nChannels * 2u;
        source.mFramesPerPacket = 1;
        source.mBitsPerChannel = 16;
    }
    outChannels = std::min<UInt32>(format.nChannels, 2);
    AudioStreamBasicDescription destination{};
    destination.mSampleRate = format.nSamplesPerSec;
    destination.mFormatID = kAudioFormatLinearPCM;
    destination.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
    destination.mChannelsPerFrame = outChannels;
    destination.mBytesPerPacket = destination.mBytesPerFrame = outChannels * 2;
    destination.mFramesPerPacket = 1;
    destination.mBitsPerChannel = 16;
    // Has to precede the cursor, which divides by mBytesPerPacket.
    if (source.mBytesPerPacket == 0 || source.mFramesPerPacket == 0)
        return false;

    AudioConverterRef converter = nullptr;
    if (AudioConverterNew(&source, &destination, &converter) != 0)
        return false;
    // Only whole packets are converted: 1000 bytes of 6-channel PCM at 12 bytes a packet make 83
    // packets, and the last 4 bytes are left out.
    PacketCursor cursor{data.pAudioData, source.mBytesPerPacket, data.AudioBytes / source.mBytesPerPacket, 0};
    const UInt32 capacity = source.mFramesPerPacket * cursor.packets;
    out.assign(size_t(capacity) * destination.mBytesPerFrame, 0);
    UInt32 filled = 0;
    bool ok = true;
    // One call may give fewer frames than asked, so each pass writes behind the frames already
    // filled and asks for the rest.
    while (filled < capacity) {
        UInt32 frames = capacity - filled;
        AudioBufferList list{1, {{outChannels, (capacity - filled) * destination.mBytesPerFrame, out.data() + size_t(filled) * destination.mBytesPerFrame}}};
        if (AudioConverterFillComplexBuffer(converter, HandOutPackets, &cursor, &frames, &list, nullptr) != 0) {
            ok = false;
            break;
        }
        if (frames == 0)
            break; // the input ran out
        filled += frames;
    }
    AudioConverterDispose(converter);
    // Cuts off the zeros that no frame replaced, so that they are not played as silence.
    out.resize(size_t(filled) * destination.mBytesPerFrame);
    return ok;
}

} // namespace

void QEL::ReleaseRingingSources()
{
    ReclaimRinging(true);
}

// frequencyRatio_ is computed from maxFrequencyRatio_, so the latter must stay declared first in
// the class: members are initialised in the order of declaration.
IXAudio2SourceVoice_Mac::IXAudio2SourceVoice_Mac(const WAVEFORMATEX* format, UINT32 flags, IXAudio2VoiceCallback* callback,
                                                 float maxFrequencyRatio)
    : MacVoiceInterface(format ? format->nChannels : 0, format ? format->nSamplesPerSec : 0, flags), format_(format),
      callback_(callback), maxFrequencyRatio_(std::clamp(maxFrequencyRatio, XAUDIO2_MIN_FREQ_RATIO, XAUDIO2_MAX_FREQ_RATIO)),
      frequencyRatio_(std::min(1.0f, maxFrequencyRatio_))
{
    alGenSources(1, &source_);
    DiscardALError();
    alSourcef(source_, AL_GAIN, volume_);
    DiscardALError();
    alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    DiscardALError();
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    DiscardALError();
    alSourcef(source_, AL_PITCH, frequencyRatio_);
    DiscardALError();
}

IXAudio2SourceVoice_Mac::~IXAudio2SourceVoice_Mac()
{
    // The timer goes first, since its ticks use the sources and lists taken apart below.
    StopTimer();
    ALint played = 0;
    // The state is read before alSourceStop, which would turn every playing or paused source into
    // a stopped one. Stop only pauses, so AL_STOPPED here means that the queue ran to its end.
    alGetSourcei(source_, AL_SOURCE_STATE, &played);
    alSourceStop(source_);
    DiscardALError();
    alDeleteSources(1, &source_);
    DiscardALError();
    source_ = unsigned(-1);
    ReclaimRinging(false);
    std::lock_guard<std::mutex> lock(lock_);
    if (processedSource_) {
        // A sound played to its end leaves only its tail on the processed
        // way: that rings out; anything else ends with the voice.
        if (played == AL_STOPPED && !looping_) {
            // The voice may have been stopped in the middle of its tail, which left this source
            // paused. It is resumed, as a paused entry would be swept from gRinging as finished.
            ALint state = 0;
            alGetSourcei(processedSource_, AL_SOURCE_STATE, &state);
            if (state == AL_PAUSED)
                alSourcePlay(processedSource_);
            DiscardALError();
            if (state == AL_PLAYING || state == AL_PAUSED) {
                std::lock_guard<std::mutex> ringing(gRingingLock);
                gRinging.push_back(Ringing{processedSource_, processedBuffers_});
                // The list owns the names now. Zeroing and clearing the members keeps the
                // deletions below from touching them.
                processedSource_ = 0;
                processedBuffers_.clear();
            }
        }
        if (const ALuint processed = processedSource_.exchange(0)) {
            alSourceStop(processed);
            alDeleteSources(1, &processed);
            DiscardALError();
        }
    }
    if (!processedBuffers_.empty())
        alDeleteBuffers(ALsizei(processedBuffers_.size()), processedBuffers_.data());
    processedBuffers_.clear();
    if (!buffers_.empty())
        alDeleteBuffers(ALsizei(buffers_.size()), buffers_.data());
    DiscardALError();
    buffers_.clear();
    contexts_.clear();
}

// Gives null for a null pointer and for a voice of another class.
IXAudio2SourceVoice_Mac* IXAudio2SourceVoice_Mac::FromInterface(IXAudio2SourceVoice* voice)
{
    return voice ? dynamic_cast<IXAudio2SourceVoice_Mac*>(static_cast<IXAudio2Voice*>(voice)) : nullptr;
}

// Splits one gain over the two sources. With gain 0.5, a way of level 0.5 into a chain and no way
// around it, the first source gets 0 and the second 0.25.
void IXAudio2SourceVoice_Mac::SetGain(float gain)
{
    // Kept unsplit, so that UploadProcessed can apply it again when it makes the second source
    // later.
    gain_ = gain;
    const ChainRoute route = FindChainRoute();
    alSourcef(source_, AL_GAIN, route.dryWay ? gain : 0.0f);
    DiscardALError();
    if (processedSource_) {
        alSourcef(processedSource_, AL_GAIN, route.voice ? gain * route.level : 0.0f);
        DiscardALError();
    }
}

void IXAudio2SourceVoice_Mac::PlaySources()
{
    if (processedSource_) {
        const ALuint both[2] = {source_, processedSource_};
        // One call for both sources starts them at the same moment; two calls could set the dry
        // and processed sound apart.
        alSourcePlayv(2, both);
    } else {
        alSourcePlay(source_);
    }
    DiscardALError();
}

void IXAudio2SourceVoice_Mac::UploadProcessed(const ChainRoute& route, const int16_t* pcm, size_t count, UINT32 channels,
                                              UINT32 sampleRate)
{
    // A sound that does not loop is followed by silence, so that the
    // chain's answer to its end is heard too.
    const size_t tail = looping_ ? 0 : size_t(kLongestTail * sampleRate) * channels;
    // The tail is counted in samples over all channels: 2 s of stereo at 44100 Hz add 176400
    // zeros.
    std::vector<float> wide(count + tail, 0.0f), processed;
    for (size_t i = 0; i < count; ++i)
        wide[i] = float(pcm[i]) / 32768.0f;
    route.voice->ProcessSenderSamples(wide.data(), UINT32(wide.size() / channels), channels, sampleRate, looping_, processed);
    // Trims the quiet end of the answer, but never below count, so a sound that itself ends in
    // silence keeps its full length.
    size_t keep = processed.size();
    while (keep > count && std::fabs(processed[keep - 1]) < kTailFloor)
        --keep;
    // The trim works on single samples and may stop inside a frame: 1003 stereo samples become
    // 1002.
    keep -= keep % channels;
    processed.resize(keep);
    std::vector<int16_t> out(processed.size());
    // Full scale 1.0 would give 32768, one more than 16 bits hold, so it is clamped to 32767.
    for (size_t i = 0; i < processed.size(); ++i)
        out[i] = int16_t(std::clamp(std::lrint(processed[i] * 32768.0f), -32768L, 32767L));
    // Made for the first buffer that meets a chain, then kept for the later ones. A new source
    // starts with OpenAL's defaults, so pitch, looping and gain set earlier on the voice are
    // applied to it here.
    if (!processedSource_) {
        ALuint made = 0;
        alGenSources(1, &made);
        DiscardALError();
        if (!made)
            return;
        processedSource_ = made;
        // Where the first is placed, so is this one (X3DAudio places both).
        alSource3f(processedSource_, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcei(processedSource_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(processedSource_, AL_PITCH, frequencyRatio_);
        alSourcei(processedSource_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
        DiscardALError();
        SetGain(gain_);
    }
    ALuint name = 0;
    alGenBuffers(1, &name);
    if (name == 0 || !alIsBuffer(name)) {
        DiscardALError();
        return;   // the processed way misses this buffer; the first source still plays it
    }
    alBufferData(name, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, out.data(), ALsizei(out.size() * 2), ALsizei(sampleRate));
    alSourceQueueBuffers(processedSource_, 1, &name);
    DiscardALError();
    std::lock_guard<std::mutex> lock(lock_);
    processedBuffers_.push_back(name);
}

// Unlike ServiceOnce, this takes back every finished buffer in one go and calls nobody:
// OnBufferEnd follows the first source alone.
void IXAudio2SourceVoice_Mac::ReclaimProcessed()
{
    if (!processedSource_)
        return;
    ALint processed = 0;
    alGetSourcei(processedSource_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint name = 0;
        alSourceUnqueueBuffers(processedSource_, 1, &name);
        DiscardALError();
        if (name == 0)
            return;
        bool held = false;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (const auto found = std::find(processedBuffers_.begin(), processedBuffers_.end(), name); found != processedBuffers_.end()) {
                processedBuffers_.erase(found);
                held = true;
            }
        }
        if (held) {
            alDeleteBuffers(1, &name);
            DiscardALError();
        }
    }
}

HRESULT IXAudio2SourceVoice_Mac::SetVolume(float volume, UINT32)
{
    volume_ = volume;
    SetGain(volume);
    return S_OK;
}

void IXAudio2SourceVoice_Mac::GetVolume(float*) {}

void IXAudio2SourceVoice_Mac::DestroyVoice()
{
    // The destructor stops the timer as well; that second call finds timer_ null and does nothing.
    StopTimer();
    delete this;
}

HRESULT IXAudio2SourceVoice_Mac::Start(UINT32, UINT32)
{
    std::vector<std::pair<unsigned, XAUDIO2_BUFFER>> waiting;
    {
        std::lock_guard<std::mutex> lock(lock_);
        started_ = true;
        // The waiting buffers are taken out under the lock but loaded without it, because Load can
        // reach UploadProcessed, which takes lock_ itself.
        waiting.swap(deferred_);
    }
    for (auto& [name, data] : waiting) {
        // Samples go in before the name is queued, as OpenAL does not let the data of a queued
        // buffer be replaced.
        Load(name, data);
        alSourceQueueBuffers(source_, 1, &name);
        DiscardALError();
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        // A start with nothing submitted yet is remembered, and the next SubmitSourceBuffer sets
        // the sources playing. Deferred buffers are in buffers_ too, so they do not count as
        // nothing.
        if (buffers_.empty())
            playOnSubmit_ = true;
    }
    PlaySources();
    return S_OK;
}

HRESULT IXAudio2SourceVoice_Mac::Stop(UINT32, UINT32)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        // With an effect chain, buffers submitted from now on are deferred again until the next
        // Start.
        started_ = false;
    }
    playOnSubmit_ = false;
    // Pausing keeps the position and the queue, so that Start resumes where the sound was.
    alSourcePause(source_);
    if (processedSource_)
        alSourcePause(processedSource_);
    DiscardALError();
    return S_OK;
}

// Picks one of three ways: 8-bit samples are widened here, 16-bit mono and stereo pass unchanged,
// and ADPCM or more than two channels go through Convert. Without data, or when Convert fails, the
// OpenAL buffer stays empty, and the caller still queues it.
void IXAudio2SourceVoice_Mac::Load(unsigned buffer, const XAUDIO2_BUFFER& data)
{
    const WAVEFORMATEX* f = format_;
    if (!data.pAudioData || data.AudioBytes == 0)
        return;
    if (!f || (f->wFormatTag != WAVE_FORMAT_ADPCM && f->nChannels <= 2)) {
        const bool stereo = channels_ == 2;
        // Counted for 16-bit samples; an 8-bit frame is half of it. 101 bytes of 8-bit stereo are
        // therefore cut to 100.
        const size_t frameBytes = stereo ? 4 : 2;
        if (f && f->wBitsPerSample == 8) {
            // 8-bit PCM is unsigned: widen each sample to signed 16 bits.
            const size_t samples = data.AudioBytes - data.AudioBytes % (frameBytes / 2);
            std::vector<int16_t> wide(samples);
            // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
            for (size_t i = 0; i < samples; ++i)
                wide[i] = int16_t((int(data.pAudioData[i]) - 128) * 256);
            Upload(buffer, wide.data(), samples * 2, stereo ? 2 : 1, sampleRate_);
        } else {
            Upload(buffer, data.pAudioData, data.AudioBytes - data.AudioBytes % frameBytes, stereo ? 2 : 1, sampleRate_);
        }
        return;
    }
    std::vector<BYTE> converted;
    UInt32 channels = 0;
    if (Convert(*f, data, converted, channels) && !converted.empty())
        Upload(buffer, converted.data(), converted.size(), channels == 2 ? 2 : 1, f->nSamplesPerSec);
}

void IXAudio2SourceVoice_Mac::Upload(unsigned buffer, const void* samples, size_t bytes, UINT32 channels, UINT32 sampleRate)
{
    const ALenum alFormat = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    const ChainRoute route = FindChainRoute();
    // With no chain of its own or on its way, the sound goes to OpenAL without a copy.
    if (!HasEffectChain() && !route.voice) {
        alBufferData(buffer, alFormat, samples, ALsizei(bytes), ALsizei(sampleRate));
        DiscardALError();
        return;
    }
    const size_t count = bytes / 2 - (bytes / 2) % channels;
    std::vector<int16_t> pcm(count);
    std::memcpy(pcm.data(), samples, count * 2);
    // The voice's own chain comes first and changes pcm in place, so both the first source and the
    // chain further on get its result.
    if (HasEffectChain()) {
        // The chain works on floats at full scale 1; OpenAL mixes 16-bit samples.
        std::vector<float> wide(count);
        for (size_t i = 0; i < count; ++i)
            wide[i] = float(pcm[i]) / 32768.0f;
        RunEffectChain(wide.data(), UINT32(count / channels), channels, sampleRate);
        for (size_t i = 0; i < count; ++i)
            pcm[i] = int16_t(std::clamp(std::lrint(wide[i] * 32768.0f), -32768L, 32767L));
    }
    alBufferData(buffer, alFormat, pcm.data(), ALsizei(count * 2), ALsizei(sampleRate));
    DiscardALError();
    if (route.voice && count > 0)
        UploadProcessed(route, pcm.data(), count, channels, sampleRate);
}

HRESULT IXAudio2SourceVoice_Mac::SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA*)
{
    if (!buffer)
        return XAUDIO2_E_INVALID_CALL;
    if (buffer->LoopCount == XAUDIO2_LOOP_INFINITE) {
        // Set before Load runs, because UploadProcessed reads it to leave out the tail: silence
        // behind a looping sound would be repeated with every round. A second source made later
        // takes the loop setting over.
        looping_ = true;
        alSourcei(source_, AL_LOOPING, AL_TRUE);
        if (processedSource_)
            alSourcei(processedSource_, AL_LOOPING, AL_TRUE);
        DiscardALError();
    }
    // The OpenAL error state is shared by every thread of the context (the
    // service ticks run on other threads), so success is judged by the name
    // itself, never by alGetError.
    ALuint name = 0;
    alGenBuffers(1, &name);
    if (name == 0 || !alIsBuffer(name)) {
        DiscardALError();
        return E_OUTOFMEMORY;  // the buffer is not taken: the caller keeps it
    }
    bool deferred = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        deferred = HasEffectChain() && !started_;
        // Copies the description but not the samples: pAudioData must stay valid until Start loads
        // them.
        if (deferred)
            deferred_.emplace_back(name, *buffer);
    }
    if (!deferred)
        Load(name, *buffer);
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Recorded before the name is queued, since a tick deletes only names it finds in this
        // list.
        buffers_.push_back(name);
        if (callback_)
            contexts_[name] = Pending{callback_, buffer->pContext};
    }
    // Every voice is serviced, so that finished buffers go back to OpenAL
    // whether or not anyone wants to hear of them.
    StartTimer();
    // Start loads and queues the deferred name itself.
    if (deferred)
        return S_OK;
    alSourceQueueBuffers(source_, 1, &name);
    DiscardALError();
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    DiscardALError();
    // playOnSubmit_ is set by a Start that found no buffers and cleared by Stop, so a paused voice
    // stays silent when it is fed.
    if (playOnSubmit_ && state != AL_PLAYING)
        PlaySources();
    return S_OK;
}

HRESULT IXAudio2SourceVoice_Mac::FlushSourceBuffers()
{
    return S_OK;
}

HRESULT IXAudio2SourceVoice_Mac::Discontinuity()
{
    return S_OK;
}

HRESULT IXAudio2SourceVoice_Mac::ExitLoop(UINT32)
{
    // Also affects what comes later: buffers loaded from now on get a tail again, and the
    // destructor may let the sound ring out.
    looping_ = false;
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    if (processedSource_)
        alSourcei(processedSource_, AL_LOOPING, AL_FALSE);
    DiscardALError();
    return S_OK;
}

// Reports how many buffers are still to be heard. A playing source with 3 queued gives 3; a
// stopped one gives 0, even if the timer has not yet unqueued them; 2 deferred buffers add 2 in
// either case. The buffer context is reported as null and the samples played as 0.
void IXAudio2SourceVoice_Mac::GetState(XAUDIO2_VOICE_STATE* state)
{
    if (!state)
        return;
    ALint queued = 0, sourceState = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    DiscardALError();
    alGetSourcei(source_, AL_SOURCE_STATE, &sourceState);
    DiscardALError();
    size_t deferred = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        deferred = deferred_.size();
    }
    *state = XAUDIO2_VOICE_STATE{nullptr, (sourceState == AL_STOPPED ? 0u : UINT32(std::max(queued, 0))) + UINT32(deferred), 0};
}

HRESULT IXAudio2SourceVoice_Mac::SetFrequencyRatio(float ratio, UINT32)
{
    frequencyRatio_ = std::clamp(ratio, XAUDIO2_MIN_FREQ_RATIO, maxFrequencyRatio_);
    alSourcef(source_, AL_PITCH, frequencyRatio_);
    // The second source needs the same pitch, or the two would drift apart.
    if (processedSource_)
        alSourcef(processedSource_, AL_PITCH, frequencyRatio_);
    DiscardALError();
    return S_OK;
}

void IXAudio2SourceVoice_Mac::GetFrequencyRatio(float* ratio)
{
    if (ratio)
        *ratio = frequencyRatio_;
}

HRESULT IXAudio2SourceVoice_Mac::SetSourceSampleRate(UINT32)
{
    return S_OK;
}

// Returns a copy made under the lock, so the caller can walk it while the timer removes buffers.
// Deferred buffers are included.
std::vector<unsigned> IXAudio2SourceVoice_Mac::HeldBuffers()
{
    std::lock_guard<std::mutex> lock(lock_);
    return buffers_;
}

bool IXAudio2SourceVoice_Mac::ServiceOnce()
{
    // Asks first, so that an empty tick raises no error for another thread
    // to find, and judges the unqueue by the name it gave, not by alGetError.
    ReclaimProcessed();
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    if (processed <= 0)
        return false;
    ALuint name = 0;
    alSourceUnqueueBuffers(source_, 1, &name);
    DiscardALError();
    if (name == 0)
        return false;
    Pending pending{nullptr, nullptr};
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (const auto found = contexts_.find(name); found != contexts_.end()) {
            pending = found->second;
            // Erased before the call below, so that each submitted buffer is reported once.
            contexts_.erase(found);
        }
        if (const auto found = std::find(buffers_.begin(), buffers_.end(), name); found != buffers_.end()) {
            buffers_.erase(found);
            held = true;
        }
    }
    // Called with lock_ free, so that the callback can submit the next buffer, which takes the
    // lock. After it only local values are used, no member.
    if (pending.callback)
        pending.callback->OnBufferEnd(pending.context);
    if (held) {
        alDeleteBuffers(1, &name);
        DiscardALError();
    }
    return true;
}

void IXAudio2SourceVoice_Mac::ServiceTimer(EventLoopTimerRef, void* voice)
{
    static_cast<IXAudio2SourceVoice_Mac*>(voice)->ServiceOnce();
}

void IXAudio2SourceVoice_Mac::StartTimer()
{
    std::lock_guard<std::mutex> lock(lock_);
    // Every submit comes here, but a voice has one timer at most. It goes on ticking with an empty
    // queue until StopTimer.
    if (timer_)
        return;
    InstallEventLoopTimer(QEL::ServiceLoopForCurrentThread(), 0.0, kServiceInterval, NewEventLoopTimerUPP(ServiceTimer), this, &timer_);
}

void IXAudio2SourceVoice_Mac::StopTimer()
{
    EventLoopTimerRef timer = nullptr;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Swapping under the lock lets only one caller get the timer. It is removed after the lock
        // is released, since a running tick may need lock_ to finish.
        std::swap(timer, timer_);
    }
    if (timer)
        RemoveEventLoopTimer(timer);
}

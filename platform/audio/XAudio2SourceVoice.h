// A source voice of the XAudio2 emulation: one OpenAL source whose queued
// buffers are the submitted XAUDIO2_BUFFERs (ADPCM, 8-bit and multichannel
// PCM converted to 16-bit PCM with at most two channels first, then run
// through the voice's effect chain), reclaimed by a 10 ms service timer that
// also calls the voice callback's OnBufferEnd. Where the voice's sound meets
// a running effect chain on its way out (a reverb submix), a second OpenAL
// source plays the sound as that chain gives it, at the level of the way
// there, placed, started, stopped and pitched with the first; the first
// falls silent when no way bypasses such a chain. A sound that does not
// loop is processed with what the chain gives after its end (up to 2 s, to
// where it falls below -80 dB), and that tail rings out after a voice that
// has played its sound to the end is destroyed, as a submix goes on giving
// out what its chain holds.
#pragma once

#include "platform/audio/XAudio2Voice.h"

#include "Carbon/EventLoopTimers.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace QEL {
// Deletes the processed sounds still ringing out after their voices went
// (each is deleted anyway once it has played out); the engine calls it
// before its OpenAL context goes.
void ReleaseRingingSources();
} // namespace QEL

class IXAudio2SourceVoice_Mac : public MacVoiceInterface<IXAudio2SourceVoice> {
public:
    // Generates the OpenAL source: gain = volume (0), at the origin, source-relative. The
    // largest frequency ratio is limited to [XAUDIO2_MIN_FREQ_RATIO, XAUDIO2_MAX_FREQ_RATIO];
    // below 1 the voice starts at it, else at 1.
    IXAudio2SourceVoice_Mac(const WAVEFORMATEX* format, UINT32 flags, IXAudio2VoiceCallback* callback,
                            float maxFrequencyRatio = XAUDIO2_DEFAULT_FREQ_RATIO);
    ~IXAudio2SourceVoice_Mac() override;

    static IXAudio2SourceVoice_Mac* FromInterface(IXAudio2SourceVoice* voice); // run-time cast
    bool IsSourceVoice() const override { return true; }
    void SetGain(float gain) override;
    unsigned SourceName() const { return source_; }
    unsigned ProcessedSourceName() const { return processedSource_; } // 0 while the voice meets no chain
    std::vector<unsigned> HeldBuffers(); // the OpenAL buffers not yet reclaimed, oldest first

    HRESULT SetVolume(float volume, UINT32 operationSet) override;
    void GetVolume(float* volume) override; // nothing
    void DestroyVoice() override;

    HRESULT Start(UINT32 flags, UINT32 operationSet) override;
    HRESULT Stop(UINT32 flags, UINT32 operationSet) override;
    HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA* bufferWma) override;
    HRESULT FlushSourceBuffers() override;        // 0, no effect
    HRESULT Discontinuity() override;             // 0, no effect
    HRESULT ExitLoop(UINT32 operationSet) override;
    void GetState(XAUDIO2_VOICE_STATE* state) override;
    // Sets AL_PITCH; a ratio outside [XAUDIO2_MIN_FREQ_RATIO, the largest ratio] becomes the nearest bound.
    HRESULT SetFrequencyRatio(float ratio, UINT32 operationSet) override;
    void GetFrequencyRatio(float* ratio) override; // the ratio as set, after the clamp
    HRESULT SetSourceSampleRate(UINT32 newSourceSampleRate) override;      // 0, no effect

    // One service tick: reclaims at most one finished buffer; false when none was finished.
    bool ServiceOnce();

private:
    static void ServiceTimer(EventLoopTimerRef timer, void* voice);
    void StartTimer();
    void StopTimer();
    void Load(unsigned buffer, const XAUDIO2_BUFFER& data);
    // Hands 16-bit samples to the OpenAL buffer, through the effect chain when the voice has one.
    void Upload(unsigned buffer, const void* samples, size_t bytes, UINT32 channels, UINT32 sampleRate);
    // Queues the sound as the chain its sends meet gives it on the second source.
    void UploadProcessed(const ChainRoute& route, const int16_t* pcm, size_t count, UINT32 channels, UINT32 sampleRate);
    void PlaySources();   // both sources start together
    void ReclaimProcessed();

    struct Pending {
        IXAudio2VoiceCallback* callback;
        void* context;
    };

    unsigned source_ = 0;
    const WAVEFORMATEX* format_;
    IXAudio2VoiceCallback* callback_;
    bool playOnSubmit_ = false;
    float maxFrequencyRatio_;
    float frequencyRatio_;
    EventLoopTimerRef timer_ = nullptr;
    float gain_ = 0.0f;              // the gain last asked, before the ways split it
    bool looping_ = false;
    // The second source: 0 until a buffer meets a chain. Made on the thread
    // that loads a buffer and read by the service timer's.
    std::atomic<unsigned> processedSource_{0};
    std::vector<unsigned> processedBuffers_;   // under lock_
    std::mutex lock_; // buffers_ and contexts_: the timer may run on another thread
    std::vector<unsigned> buffers_;
    // Buffers submitted to a voice with an effect chain before it starts:
    // their samples go through the chain when the voice starts, with the
    // parameters set by then, as a voice mixes nothing before it runs.
    bool started_ = false;
    std::vector<std::pair<unsigned, XAUDIO2_BUFFER>> deferred_;
    std::map<unsigned, Pending> contexts_;
};

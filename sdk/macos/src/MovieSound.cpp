// Over OpenAL Soft (a device and context per audio context, made current
// only on the calling thread) and libswresample: a movie's sound.
#include "MovieSound.h"

#include "deps/openal/OpenALOutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <deque>
#include <new>
#include <vector>

// Plays a movie's sound by converting decoded frames to 16-bit samples and queueing them on an
// OpenAL source. Feed has to be called again and again: each call frees played buffers, pulls
// frames until about half a second lies ahead, and restarts a source that should be playing. Play
// and Pause record that wish, and Reset empties the queue while leaving it alone. Source and
// buffer calls run under a ThreadContext, and each sound holds a counted reference to its audio
// context.
struct OpaqueQTAudioContext {
    std::atomic<int> references{1};
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

namespace {

constexpr double kQueueAheadSeconds = 0.5;

// Makes an audio context current on this thread only, so the process-wide
// OpenAL context of the game's sound engine stays as it is.
class ThreadContext {
public:
    explicit ThreadContext(QTAudioContextRef context)
    {
        static const auto set = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
        static const auto get = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
        set_ = set;
        if (set_ && get && context) {
            // The previous thread context is remembered so that these objects can nest: the
            // MovieSound destructor holds one while Reset makes another, and the inner one hands
            // back the same context. A null previous context returns the thread to the
            // process-wide one.
            previous_ = get();
            active_ = set_(context->context) == ALC_TRUE;
        }
    }
    ~ThreadContext()
    {
        if (active_)
            set_(previous_);
        alGetError();
    }
    bool Active() const { return active_; }

private:
    PFNALCSETTHREADCONTEXTPROC set_ = nullptr;
    ALCcontext* previous_ = nullptr;
    bool active_ = false;
};

} // namespace

OSStatus QTAudioContextCreateForAudioDevice(void*, const void*, const void*, QTAudioContextRef* newAudioContext)
{
    if (!newAudioContext)
        return paramErr;
    auto* context = new (std::nothrow) OpaqueQTAudioContext;
    if (!context)
        return memFullErr;
    context->device = OpenALOutput::OpenDefaultDevice();
    context->context = context->device ? alcCreateContext(context->device, nullptr) : nullptr;
    if (!context->context) {
        if (context->device)
            alcCloseDevice(context->device);
        delete context;
        return qtNoAudioDeviceErr;
    }
    *newAudioContext = context;
    return noErr;
}

void QTAudioContextRelease(QTAudioContextRef audioContext)
{
    if (!audioContext || audioContext->references.fetch_sub(1) != 1)
        return;
    // The context has to go before its device, because OpenAL does not close a device that still
    // has contexts.
    alcDestroyContext(audioContext->context);
    alcCloseDevice(audioContext->device);
    delete audioContext;
}

namespace MacStandIn {

void RetainAudioContext(QTAudioContextRef context)
{
    if (context)
        context->references.fetch_add(1);
}

std::unique_ptr<MovieSound> MovieSound::Create(QTAudioContextRef context, AVCodecContext* codec, int16_t volume)
{
    if (!context || !codec || codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0)
        return nullptr;
    std::unique_ptr<MovieSound> sound(new MovieSound);
    // Mono stays mono and anything wider is mixed down to stereo, so six channels become two. The
    // rate is kept, so sample frames are counted at the codec's own rate.
    sound->channels_ = codec->ch_layout.nb_channels >= 2 ? 2 : 1;
    sound->rate_ = codec->sample_rate;
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, sound->channels_);
    const int made = swr_alloc_set_opts2(&sound->resampler_, &outLayout, AV_SAMPLE_FMT_S16, sound->rate_, &codec->ch_layout,
                                         codec->sample_fmt, codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (made < 0 || swr_init(sound->resampler_) < 0)
        return nullptr;
    ThreadContext current(context);
    if (!current.Active())
        return nullptr;
    alGenSources(1, &sound->source_);
    if (alGetError() != AL_NO_ERROR)
        return nullptr;
    // context_ is set only once the source exists, since the destructor takes a set context_ to
    // mean there is a source to stop and delete. Earlier failures return before this and leave no
    // reference to give back.
    RetainAudioContext(context);
    sound->context_ = context;
    sound->codec_ = codec;
    // 256 is full volume: 128 gives a gain of 0.5, and zero or negative values give silence.
    alSourcef(sound->source_, AL_GAIN, volume > 0 ? volume / 256.0f : 0.0f);
    return sound;
}

MovieSound::~MovieSound()
{
    if (context_) {
        ThreadContext current(context_);
        alSourceStop(source_);
        Reset();
        alDeleteSources(1, &source_);
    }
    swr_free(&resampler_);
    // This comes after the block above, whose end restores the thread's earlier context; the
    // release may destroy this one, so it must no longer be current.
    QTAudioContextRelease(context_);
}

void MovieSound::Feed(const std::function<AVFrame*()>& next)
{
    ThreadContext current(context_);
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    // bufferFrames_ holds one length per queued buffer, oldest first, so each unqueued buffer must
    // also remove the front entry.
    for (; processed > 0 && !bufferFrames_.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        alDeleteBuffers(1, &buffer);
        bufferFrames_.pop_front();
    }
    std::vector<int16_t> samples;
    for (;;) {
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        // What lies ahead is the queued length minus the part already played. At 44100 Hz the
        // limit is 22050 frames: 22 buffers of 1024 make 22528, so an offset of 400 leaves 22128
        // and stops the loop, while 600 leaves 21928 and pulls another frame.
        int64_t ahead = -offset;
        for (int frames : bufferFrames_)
            ahead += frames;
        if (ahead >= kQueueAheadSeconds * rate_)
            break;
        AVFrame* frame = next();
        if (!frame)
            break;
        // This is an upper bound that includes samples the resampler still holds; swr_convert
        // returns the true count, which sizes the buffer. For stereo, 1024 converted frames are
        // 2048 samples or 4096 bytes.
        const int capacity = swr_get_out_samples(resampler_, frame->nb_samples);
        samples.resize(size_t(capacity > 0 ? capacity : 0) * channels_);
        uint8_t* out = reinterpret_cast<uint8_t*>(samples.data());
        const int converted = capacity > 0 ? swr_convert(resampler_, &out, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples) : 0;
        // Feed owns each frame that next returns and frees it here, before the checks below can
        // leave the round.
        av_frame_free(&frame);
        if (converted <= 0)
            continue;
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            break;
        alBufferData(buffer, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                     ALsizei(size_t(converted) * channels_ * sizeof(int16_t)), rate_);
        alSourceQueueBuffers(source_, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            break;
        }
        bufferFrames_.push_back(converted);
        framesQueued_ += converted;
    }
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A source that has run out of buffers stops and does not start by itself when more are
    // queued, so it is started again here, unless playback is paused.
    if (playing_ && state != AL_PLAYING && !bufferFrames_.empty())
        alSourcePlay(source_);
}

void MovieSound::Play()
{
    playing_ = true;
    ThreadContext current(context_);
    ALint queued = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    // With an empty queue only the wish is recorded, and the next Feed that queues something
    // starts the source.
    if (queued > 0)
        alSourcePlay(source_);
}

void MovieSound::Pause()
{
    playing_ = false;
    ThreadContext current(context_);
    alSourcePause(source_);
}

void MovieSound::Reset()
{
    ThreadContext current(context_);
    // Stopping marks all queued buffers as processed; OpenAL refuses to unqueue buffers that are
    // still waiting to play.
    alSourceStop(source_);
    ALint queued = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    for (; queued > 0; --queued) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        alDeleteBuffers(1, &buffer);
    }
    alSourcei(source_, AL_BUFFER, 0);
    bufferFrames_.clear();
    // Initialising again drops samples held inside the resampler, so sound from before the reset
    // cannot leak into what follows.
    swr_init(resampler_);
}

void MovieSound::SetVolume(int16_t volume)
{
    ThreadContext current(context_);
    alSourcef(source_, AL_GAIN, volume > 0 ? volume / 256.0f : 0.0f);
}

MovieSoundState MovieSound::State() const
{
    ThreadContext current(context_);
    ALint queued = 0, state = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // framesQueued_ is a running total that Feed only adds to and Reset leaves as it is, whereas
    // queued counts the buffers on the source now, played ones included until Feed removes them.
    return MovieSoundState{queued, framesQueued_, state};
}

} // namespace MacStandIn

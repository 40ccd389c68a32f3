// Stand-in internals: a movie's sound on an OpenAL source of its audio context.
#pragma once

#include "QuickTime/Movies.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct SwrContext;

namespace MacStandIn {

void RetainAudioContext(QTAudioContextRef context);

class MovieSound {
public:
    // Null without a context or when the context has no OpenAL device.
    static std::unique_ptr<MovieSound> Create(QTAudioContextRef context, AVCodecContext* codec, int16_t volume);
    ~MovieSound();

    // Queues decoded sound until about half a second is waiting; next()
    // hands out decoded frames (owned by the callee), null at the end.
    void Feed(const std::function<AVFrame*()>& next);
    void Play();
    void Pause();
    void Reset(); // drops everything queued (the movie went back to its start)
    void SetVolume(int16_t volume);
    MovieSoundState State() const;

private:
    MovieSound() = default;

    QTAudioContextRef context_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    unsigned source_ = 0;
    int channels_ = 0;
    int rate_ = 0;
    bool playing_ = false;
    std::deque<int> bufferFrames_; // sample frames of each queued buffer, oldest first
    int64_t framesQueued_ = 0;     // every frame handed to OpenAL so far
};

} // namespace MacStandIn

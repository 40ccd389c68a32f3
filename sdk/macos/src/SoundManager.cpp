// Over OpenAL Soft (one device and context for the Sound Manager, made
// current only on the calling thread; one source per channel) and a service
// thread: the Sound Manager's sampled-sound channels.
#include "Carbon/Sound.h"

#include "deps/openal/OpenALOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Plays sampled sound through one OpenAL source per channel. Commands go through DoCommand to
// Carry, which queues buffers or changes settings on the calling thread, while ServiceLoop takes
// back played buffers and runs the callbacks that have come due. One mutex guards the channel list
// and every channel's state, and it is released while a user callback runs. The first channel
// opens the device and starts the service thread; disposing of the last from outside a callback
// stops the thread and closes the device. This period is the pause between service passes.
constexpr auto kServicePeriod = std::chrono::milliseconds(4);

struct WaitingCallback {
    uint64_t afterBuffers;   // runs once this many buffers of the channel have started
    SndCommand command;
};

// With the lock free, submitted equals played plus the size of queued. Callback timing rests on
// this, so code that drops buffers must count them as played.
struct ChannelState {
    SndChannelPtr channel = nullptr;
    bool allocated = false;   // the Sound Manager made the SndChannel record
    ALuint source = 0;
    std::deque<ALuint> queued;   // on the source, oldest first
    uint64_t submitted = 0;
    uint64_t played = 0;
    bool playing = false;   // the oldest queued buffer is on the output
    std::deque<WaitingCallback> callbacks;
    // 256 is full level: SoundStereoFrames multiplies by the gain and divides by 256.
    unsigned left = 256, right = 256;
    bool disposed = false;
    bool serviceDeletes = false;   // disposed inside its own callback
    // Scratch space for the stereo conversion, kept to spare an allocation per buffer.
    std::vector<SInt16> frames;
};

struct SoundManagerState {
    std::mutex lock;
    // Signals more than its name says: the end of a callback, a request to stop, and the end of a
    // shutdown. Each waiter therefore tests its own condition.
    std::condition_variable callbackDone;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ChannelState*> channels;
    std::thread service;
    // Tells SndDisposeChannel whether it is being called from inside a callback.
    std::thread::id serviceId;
    bool stopping = false;
    bool joining = false;   // the service thread is being stopped
    // The channel whose callback is running while the lock is free; its state must not be deleted
    // until this is cleared.
    ChannelState* inCallback = nullptr;
};

SoundManagerState& Manager()
{
    static SoundManagerState* state = new SoundManagerState;   // outlives the service thread at exit
    return *state;
}

// Makes the Sound Manager's context current on this thread only, so a
// process-wide context of another sound engine stays as it is.
class SoundThreadContext {
public:
    explicit SoundThreadContext(ALCcontext* context)
    {
        static const auto set = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
        static const auto get = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcGetThreadContext"));
        set_ = set;
        if (set_ && get && context) {
            // Null when the thread had no context of its own; restoring null makes the
            // process-wide one apply again.
            previous_ = get();
            active_ = set_(context) == ALC_TRUE;
        }
    }
    ~SoundThreadContext()
    {
        if (active_)
            set_(previous_);
    }
    SoundThreadContext(const SoundThreadContext&) = delete;
    SoundThreadContext& operator=(const SoundThreadContext&) = delete;

private:
    PFNALCSETTHREADCONTEXTPROC set_ = nullptr;
    ALCcontext* previous_ = nullptr;
    bool active_ = false;
};

// SndNewChannel stores this pointer and SndDisposeChannel clears it, so a caller-owned record
// gives null once disposed.
ChannelState* StateOf(SndChannelPtr chan)
{
    return chan ? static_cast<ChannelState*>(chan->standIn) : nullptr;
}

// Takes back the buffers the source has played (lock held, context current).
void ReclaimPlayed(ChannelState& c)
{
    ALint processed = 0;
    alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
    // OpenAL gives buffers back in the order they were queued, so the front of the deque is always
    // the one returned.
    for (ALint i = 0; i < processed && !c.queued.empty(); ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(c.source, 1, &buffer);
        alDeleteBuffers(1, &buffer);
        c.queued.pop_front();
        ++c.played;
    }
    // A source that ran dry before the next buffer came stops; it plays on.
    c.playing = false;
    if (!c.queued.empty()) {
        ALint state = 0;
        alGetSourcei(c.source, AL_SOURCE_STATE, &state);
        // Played buffers must be off the queue by now, as a stopped source starts again from the
        // queue's head and would repeat them.
        if (state != AL_PLAYING)
            alSourcePlay(c.source);
        c.playing = true;
    }
    alGetError();
}

void Quiet(ChannelState& c)
{
    // OpenAL will not delete a buffer still attached to a source, so the source is stopped and
    // emptied first.
    alSourceStop(c.source);
    alSourcei(c.source, AL_BUFFER, 0);
    for (ALuint buffer : c.queued)
        alDeleteBuffers(1, &buffer);
    // Dropped buffers count as played, so later callback thresholds can still be reached: with 5
    // submitted, 2 played and 3 queued, played becomes 5.
    c.played += c.queued.size();
    c.queued.clear();
    c.playing = false;
    c.callbacks.clear();
    alGetError();
}

// The service pass: played buffers back, then the callbacks that are due,
// each run with the lock released.
void ServiceLoop()
{
    SoundManagerState& m = Manager();
    std::unique_lock<std::mutex> held(m.lock);
    while (!m.stopping) {
        {
            // The scope ends before the callbacks, so user code runs with the thread's earlier
            // context.
            SoundThreadContext current(m.context);
            for (ChannelState* c : m.channels)
                if (!c->disposed)
                    ReclaimPlayed(*c);
        }
        // An index, because a callback may add channels and the vector may move. If a removal
        // shifts the list, a channel can be passed over until the next pass.
        for (size_t i = 0; i < m.channels.size(); ++i) {
            ChannelState* c = m.channels[i];
            // Due once the last buffer before it is on the output, so a buffer the callback queues follows
            // it without a gap.
            while (!c->disposed && !c->callbacks.empty() &&
                   c->callbacks.front().afterBuffers <= c->played + (c->playing ? 1 : 0)) {
                // Copied and removed before unlocking, as the callback may itself queue or flush
                // commands. With 2 buffers played and the third on the output, 2 + 1 reaches a
                // threshold of 3.
                SndCommand command = c->callbacks.front().command;
                c->callbacks.pop_front();
                if (!c->channel->callBack)
                    continue;
                m.inCallback = c;
                held.unlock();
                c->channel->callBack(c->channel, &command);
                held.lock();
                // The callback may have disposed of its own channel, which clears c->channel; the
                // loop condition tests disposed before anything else is used.
                m.inCallback = nullptr;
                m.callbackDone.notify_all();
            }
        }
        // Channels disposed from inside their own callback go now.
        for (auto it = m.channels.begin(); it != m.channels.end();) {
            if (!(*it)->serviceDeletes) {
                ++it;
                continue;
            }
            // Deleted only here, because the loop above still reads the state after the callback
            // returns.
            delete *it;
            it = m.channels.erase(it);
        }
        // Releases the lock while it sleeps, which lets other threads issue commands. Only a stop
        // request ends the wait early.
        m.callbackDone.wait_for(held, kServicePeriod, [&] { return m.stopping; });
    }
}

// Runs with the lock held by DoCommand. The immediate flag matters only to callBackCmd, and
// unknown commands are accepted without effect.
OSErr Carry(ChannelState& c, const SndCommand& command, bool immediate)
{
    SoundManagerState& m = Manager();
    switch (command.cmd) {
    case bufferCmd: {
        const auto* header = reinterpret_cast<const CmpSoundHeader*>(command.param2);
        if (!header || !header->samplePtr)
            return paramErr;
        // Two samples per frame, as the output is stereo even for mono input.
        c.frames.resize(size_t(header->numFrames) * 2);
        if (!MacStandIn::SoundStereoFrames(*header, c.left, c.right, c.frames.data()))
            return badFormat;
        // An empty sound succeeds but is not counted as submitted, so it cannot hold back a
        // callback.
        if (header->numFrames == 0)
            return noErr;
        // The rate is 16.16 fixed point and its fraction is dropped: 22254.5 plays at 22254. A
        // rate below 1 is refused.
        const ALsizei rate = ALsizei(header->sampleRate >> 16);
        if (rate <= 0)
            return badFormat;
        SoundThreadContext current(m.context);
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (buffer == 0 || !alIsBuffer(buffer)) {
            alGetError();
            return memFullErr;
        }
        // OpenAL copies the samples, so both the scratch frames and the caller's data are free for
        // reuse on return.
        alBufferData(buffer, AL_FORMAT_STEREO16, c.frames.data(), ALsizei(c.frames.size() * sizeof(SInt16)), rate);
        alSourceQueueBuffers(c.source, 1, &buffer);
        c.queued.push_back(buffer);
        ++c.submitted;
        ALint state = 0;
        alGetSourcei(c.source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            alSourcePlay(c.source);
        alGetError();
        return noErr;
    }
    case volumeCmd:
        // Left is in the low half and right in the high half: 0x00800100 means left 256 and right
        // 128. The gain is worked into the samples, so it affects only buffers sent later.
        c.left = unsigned(uint32_t(command.param2) & 0xFFFF);
        c.right = unsigned((uint32_t(command.param2) >> 16) & 0xFFFF);
        return noErr;
    case rateMultiplierCmd: {
        if (command.param2 <= 0)
            return paramErr;
        SoundThreadContext current(m.context);
        // 16.16 fixed point again: 0x18000 plays at 1.5 times the speed and pitch.
        alSourcef(c.source, AL_PITCH, float(double(command.param2) / 65536.0));
        alGetError();
        return noErr;
    }
    case callBackCmd:
        // A queued callback waits until the last buffer submitted so far has started; an immediate
        // one gets a threshold that is already met.
        c.callbacks.push_back({immediate ? c.played : c.submitted, command});
        m.callbackDone.notify_all();
        return noErr;
    // Drops waiting callbacks only; buffers already on the source play on.
    case flushCmd: c.callbacks.clear(); return noErr;
    case quietCmd: {
        SoundThreadContext current(m.context);
        Quiet(c);
        return noErr;
    }
    default: return noErr;
    }
}

} // namespace

namespace MacStandIn {

// out must have room for two samples per frame. The format is checked before anything is written.
bool SoundStereoFrames(const CmpSoundHeader& header, unsigned left, unsigned right, SInt16* out)
{
    const unsigned channels = unsigned(header.numChannels);
    if ((header.sampleSize != 8 && header.sampleSize != 16) || (channels != 1 && channels != 2))
        return false;
    const auto level = [](int sample, unsigned gain) {
        // At gain 512 a sample of 20000 would be 40000 and is held at 32767. The product fits an
        // int for gains up to 65535, the most volumeCmd can set.
        return SInt16(std::clamp(sample * int(gain) / 256, -32768, 32767));
    };
    for (unsigned long frame = 0; frame < header.numFrames; ++frame) {
        int value[2];
        for (unsigned side = 0; side < channels; ++side) {
            const size_t at = size_t(frame) * channels + side;
            if (header.sampleSize == 8)
                value[side] = (int(reinterpret_cast<const UInt8*>(header.samplePtr)[at]) - 128) * 256;
            else
                value[side] = reinterpret_cast<const SInt16*>(header.samplePtr)[at];
        }
        if (channels == 1)
            value[1] = value[0];
        out[frame * 2] = level(value[0], left);
        out[frame * 2 + 1] = level(value[1], right);
    }
    return true;
}

} // namespace MacStandIn

// With *chan null the record is allocated here and freed on disposal; otherwise the caller's
// record is used and stays the caller's.
OSErr SndNewChannel(SndChannelPtr* chan, short, long, SndCallBackUPP userRoutine)
{
    if (!chan)
        return paramErr;
    SoundManagerState& m = Manager();
    std::unique_lock<std::mutex> held(m.lock);
    // The last disposal frees the lock while it joins the thread and then closes the device; a
    // channel made in between would lose its context.
    m.callbackDone.wait(held, [&] { return !m.joining; });
    if (!m.context) {
        // A device left open by a failed context creation is used again rather than opened twice.
        m.device = m.device ? m.device : OpenALOutput::OpenDefaultDevice();
        m.context = m.device ? alcCreateContext(m.device, nullptr) : nullptr;
        if (!m.context)
            return notEnoughHardwareErr;
    }
    auto* c = new ChannelState;
    {
        SoundThreadContext current(m.context);
        // Clears any older error, so the check below speaks only for alGenSources.
        alGetError();
        alGenSources(1, &c->source);
        if (alGetError() != AL_NO_ERROR || c->source == 0) {
            delete c;
            return notEnoughHardwareErr;
        }
        // Stereo data plays as it is, at full level, never placed in space.
        alSourcei(c->source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(c->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    c->allocated = *chan == nullptr;
    c->channel = c->allocated ? new SndChannel{} : *chan;
    c->channel->callBack = userRoutine;
    c->channel->standIn = c;
    *chan = c->channel;
    m.channels.push_back(c);
    // The new thread blocks on the lock held here, so serviceId is set before any callback can
    // run.
    if (!m.service.joinable()) {
        m.service = std::thread(ServiceLoop);
        m.serviceId = m.service.get_id();
    }
    return noErr;
}

OSErr SndDisposeChannel(SndChannelPtr chan, Boolean)
{
    SoundManagerState& m = Manager();
    std::unique_lock<std::mutex> held(m.lock);
    ChannelState* c = StateOf(chan);
    if (!c || std::find(m.channels.begin(), m.channels.end(), c) == m.channels.end() || c->disposed)
        return badChannel;
    c->disposed = true;   // no further command or callback
    const bool onService = std::this_thread::get_id() == m.serviceId;
    // Waits for a callback running on the service thread to finish. From inside that callback the
    // wait would never end, so it is skipped.
    if (!onService)
        m.callbackDone.wait(held, [&] { return m.inCallback != c; });
    {
        SoundThreadContext current(m.context);
        Quiet(*c);
        alDeleteSources(1, &c->source);
        alGetError();
    }
    chan->standIn = nullptr;
    if (c->allocated)
        delete chan;
    c->channel = nullptr;
    if (onService) {
        c->serviceDeletes = true;   // the service pass lets it go after the callback returns
        return noErr;
    }
    m.channels.erase(std::find(m.channels.begin(), m.channels.end(), c));
    delete c;
    if (m.channels.empty() && m.service.joinable()) {
        // The last channel gone: the service thread and the device go too.
        m.stopping = true;
        m.joining = true;
        m.callbackDone.notify_all();
        // The join must happen unlocked, as ServiceLoop needs the lock to see the stop request.
        std::thread service = std::move(m.service);
        held.unlock();
        service.join();
        held.lock();
        m.stopping = false;
        m.joining = false;
        m.serviceId = std::thread::id();
        // Only now, with the service thread gone, can nothing there still use the context. It must
        // be destroyed before its device is closed.
        if (m.channels.empty() && m.context) {
            alcDestroyContext(m.context);
            alcCloseDevice(m.device);
            m.context = nullptr;
            m.device = nullptr;
        }
        m.callbackDone.notify_all();
    }
    return noErr;
}

namespace {

OSErr DoCommand(SndChannelPtr chan, const SndCommand* cmd, bool immediate)
{
    SoundManagerState& m = Manager();
    // The lock is free during callbacks, so a callback may send commands without deadlock.
    std::lock_guard<std::mutex> held(m.lock);
    ChannelState* c = StateOf(chan);
    if (!c || c->disposed)
        return badChannel;
    if (!cmd)
        return paramErr;
    return Carry(*c, *cmd, immediate);
}

} // namespace

// Differs from SndDoCommand only for callBackCmd; other commands are carried out the same way by
// both.
OSErr SndDoImmediate(SndChannelPtr chan, const SndCommand* cmd) { return DoCommand(chan, cmd, true); }

OSErr SndDoCommand(SndChannelPtr chan, const SndCommand* cmd, Boolean) { return DoCommand(chan, cmd, false); }

OSErr SndChannelStatus(SndChannelPtr chan, short theLength, SCStatus* theStatus)
{
    if (!theStatus || theLength < short(sizeof(SCStatus)))
        return paramErr;
    SoundManagerState& m = Manager();
    std::lock_guard<std::mutex> held(m.lock);
    ChannelState* c = StateOf(chan);
    if (!c || c->disposed)
        return badChannel;
    {
        SoundThreadContext current(m.context);
        // Counts finished buffers now, so the answer does not lag behind by a service pass.
        ReclaimPlayed(*c);
    }
    *theStatus = SCStatus{};
    // Busy means sound is still queued; a waiting callback alone does not count.
    theStatus->scChannelBusy = !c->queued.empty();
    return noErr;
}

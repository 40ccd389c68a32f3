/*
 * Runs source voices against OpenAL and checks buffer completion, format conversion, play state
 * and pitch. A typical test makes a voice on the fixture's engine, submits data and starts
 * playback, then turns the thread's run loop so that finished buffers are taken back and reported
 * through OnBufferEnd. The recorder keeps those reports under a mutex because they can arrive on
 * another thread. Results are read both through the XAudio2 interface and straight from the OpenAL
 * source, so a getter that disagrees with the real playback state is noticed.
 */
#include "AudioTestSupport.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Records every buffer end with the thread it came on.
struct RecordingCallback : IXAudio2VoiceCallback {
    // Guards contexts and threads. A waiter on changed must hold it while testing its condition.
    std::mutex mutex;
    std::condition_variable changed;
    // Entry i here and entry i in threads describe the same buffer end, because both are pushed
    // under one lock.
    std::vector<void*> contexts;
    std::vector<std::thread::id> threads;

    void OnVoiceProcessingPassStart(UINT32) override { ADD_FAILURE() << "only OnBufferEnd is called"; }
    void OnVoiceProcessingPassEnd() override { ADD_FAILURE() << "only OnBufferEnd is called"; }
    void OnStreamEnd() override { ADD_FAILURE() << "only OnBufferEnd is called"; }
    void OnBufferStart(void*) override { ADD_FAILURE() << "only OnBufferEnd is called"; }
    void OnBufferEnd(void* context) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        contexts.push_back(context);
        threads.push_back(std::this_thread::get_id());
        // The lock is still held here, so a woken waiter cannot see the new entry and return
        // before notify_all has finished with the condition variable.
        changed.notify_all();
    }
    void OnLoopEnd(void*) override { ADD_FAILURE() << "only OnBufferEnd is called"; }
    void OnVoiceError(void*, HRESULT) override { ADD_FAILURE() << "only OnBufferEnd is called"; }

    // Takes the mutex, which is not recursive, so it must not be called by code that already holds
    // it. A wait predicate on changed has to look at contexts directly instead.
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return contexts.size();
    }
};

using SourceVoiceTest = AudioEngineTest;

// Zero bytes are silence for signed 16-bit samples. Unsigned 8-bit data has its midpoint at 0x80,
// so the 8-bit conversion case builds its own vector.
std::vector<BYTE> Silence(size_t bytes)
{
    return std::vector<BYTE>(bytes, 0);
}

// The result points into data and does not copy it, so the vector must still be alive when the
// buffer is submitted. The callers keep it in a local or in their case table.
XAUDIO2_BUFFER Buffer(const std::vector<BYTE>& data, void* context)
{
    // The fields not set below stay zero, which asks XAudio2 for the whole buffer, played once,
    // with no loop.
    XAUDIO2_BUFFER buffer{};
    buffer.AudioBytes = UINT32(data.size());
    buffer.pAudioData = data.data();
    buffer.pContext = context;
    return buffer;
}

TEST_F(SourceVoiceTest, FinishedBufferEndsOnTheSubmittingThreadWithItsContext)
{
    // The voice is handed just the address of this object, so it has to stay in scope until
    // DestroyVoice.
    RecordingCallback callback;
    const WAVEFORMATEX format = Pcm(1, 22050);
    IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(S_OK, engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, &callback, nullptr, nullptr));
    // At 2 bytes a sample this is 2205 samples, or 0.1 seconds at 22050 Hz.
    const auto data = Silence(4410);
    // Its address serves as a unique token for the buffer; the value is not read.
    int context = 0;
    const XAUDIO2_BUFFER buffer = Buffer(data, &context);
    ASSERT_EQ(S_OK, voice->SubmitSourceBuffer(&buffer, nullptr));
    ASSERT_EQ(S_OK, voice->Start(0, 0));
    ASSERT_TRUE(PumpUntil([&] { return callback.Count() == 1; }));
    EXPECT_EQ(&context, callback.contexts[0]);
    // The voice was made and is pumped on this thread, so its buffer end is expected here and not
    // on a thread of the audio layer.
    EXPECT_EQ(std::this_thread::get_id(), callback.threads[0]);
    XAUDIO2_VOICE_STATE state{};
    voice->GetState(&state);
    EXPECT_EQ(0u, state.BuffersQueued);
    voice->DestroyVoice();
}

TEST_F(SourceVoiceTest, ThreeBuffersEndInOrderOnePerTick)
{
    RecordingCallback callback;
    const WAVEFORMATEX format = Pcm(1, 22050);
    IXAudio2SourceVoice* voice = nullptr;
    engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, &callback, nullptr, nullptr);
    voice->Start(0, 0); // before any submission: playback starts at the first
    const auto data = Silence(441);
    int contexts[3];
    // Must be a reference: with a copy, &context would be the address of the loop variable instead
    // of an array element, and the order check below could not tell the buffers apart.
    for (int& context : contexts) {
        const XAUDIO2_BUFFER buffer = Buffer(data, &context);
        voice->SubmitSourceBuffer(&buffer, nullptr);
    }
    EXPECT_EQ(AL_PLAYING, SourceInt(voice, AL_SOURCE_STATE));
    // Pumping may already reclaim some buffers while it waits, and those leave the processed
    // count. Adding the ends received so far keeps the total right: 2 processed and 1 reported
    // still make 3.
    ASSERT_TRUE(PumpUntil([&] { return SourceInt(voice, AL_BUFFERS_PROCESSED) + int(callback.Count()) == 3; }));
    const size_t before = callback.Count();
    // A zero timeout makes a single pass over the run loop without waiting. The service timer may
    // not be due in that pass, so the check below is an upper bound. With before at 1, draining
    // the whole queue at once would give 3 and fail, while 1 or 2 passes.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
    EXPECT_LE(callback.Count(), before + 1) << "one buffer per tick";
    ASSERT_TRUE(PumpUntil([&] { return callback.Count() == 3; }));
    EXPECT_EQ((std::vector<void*>{&contexts[0], &contexts[1], &contexts[2]}), callback.contexts);
    voice->DestroyVoice();
}

TEST_F(SourceVoiceTest, ThreadThatNeverPumpsStillGetsItsBufferEnds)
{
    RecordingCallback callback;
    const WAVEFORMATEX format = Pcm(1, 22050);
    const auto data = Silence(882);
    int context = 0;
    IXAudio2SourceVoice* voice = nullptr;
    // The voice is created, fed and started on a thread that then blocks without running its loop,
    // so a timer on that loop would not fire. The end has to be delivered from somewhere else.
    std::thread worker([&] {
        engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, &callback, nullptr, nullptr);
        const XAUDIO2_BUFFER buffer = Buffer(data, &context);
        voice->SubmitSourceBuffer(&buffer, nullptr);
        voice->Start(0, 0);
        std::unique_lock<std::mutex> lock(callback.mutex);
        // Waiting releases the mutex, which lets OnBufferEnd record its entry. The buffer lasts 20
        // ms, so five seconds is ample; on a timeout the thread still finishes and the count check
        // after the join reports the failure.
        callback.changed.wait_for(lock, std::chrono::seconds(5), [&] { return !callback.contexts.empty(); });
    });
    // After the join this thread can read voice and the recorded entries without racing the
    // worker's writes.
    worker.join();
    ASSERT_EQ(1u, callback.Count());
    EXPECT_EQ(&context, callback.contexts[0]);
    EXPECT_NE(worker.get_id(), callback.threads[0]);
    EXPECT_NE(std::this_thread::get_id(), callback.threads[0]) << "it came on the audio layer's own loop";
    voice->DestroyVoice();
}

// With no callback to count, the queue length is the evidence. OpenAL counts a played buffer as
// queued until it is unqueued, so reaching 0 shows that the voice took both buffers back and did
// not merely play them.
TEST_F(SourceVoiceTest, VoicesWithoutCallbackStillGiveBackTheirBuffers)
{
    const WAVEFORMATEX format = Pcm(2, 22050);
    IXAudio2SourceVoice* voice = nullptr;
    engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr, nullptr);
    const auto data = Silence(882);
    for (int i = 0; i < 2; ++i) {
        const XAUDIO2_BUFFER buffer = Buffer(data, nullptr);
        voice->SubmitSourceBuffer(&buffer, nullptr);
    }
    voice->Start(0, 0);
    EXPECT_TRUE(PumpUntil([&] { return SourceInt(voice, AL_BUFFERS_QUEUED) == 0; }));
    voice->DestroyVoice();
}

// The size and channels of the buffer the voice queued for one submission.
struct Queued {
    ALint size, channels, bits;
};

// Asks OpenAL about the newest buffer the voice holds, which is the last submission as long as
// that has not been reclaimed. The caller therefore looks before starting playback.
Queued QueuedBuffer(IXAudio2SourceVoice* voice)
{
    const auto held = IXAudio2SourceVoice_Mac::FromInterface(voice)->HeldBuffers();
    const ALint name = held.empty() ? 0 : ALint(held.back());
    // No expected case contains -1, so a query that writes nothing, such as one on an empty queue,
    // fails the comparison.
    Queued q{-1, -1, -1};
    alGetBufferi(ALuint(name), AL_SIZE, &q.size);
    alGetBufferi(ALuint(name), AL_CHANNELS, &q.channels);
    alGetBufferi(ALuint(name), AL_BITS, &q.bits);
    return q;
}

// Compares what reaches OpenAL with sizes worked out by hand for compressed, 8-bit and
// multichannel input. Sizes are in bytes after conversion.
TEST_F(SourceVoiceTest, SubmittedDataBecomesSixteenBitPcmOfAtMostTwoChannels)
{
    // An ADPCM block: mono, predictor 0, delta 16, two header samples and 8 codes.
    const std::vector<BYTE> adpcmBlock = {0, 16, 0, 100, 0, 50, 0, 0x11, 0x11, 0x11, 0x11};
    ADPCMWAVEFORMAT adpcm{};
    // The block align is the 11 bytes of the block above. The 32 extra bytes are two 2-byte fields
    // plus 7 coefficient pairs of 4 bytes.
    adpcm.wfx = WAVEFORMATEX{WAVE_FORMAT_ADPCM, 1, 22050, 22050, WORD(adpcmBlock.size()), 4, 32};
    // Two samples come from the block header and 8 from the 4-bit codes in the last four bytes.
    // Ten samples of 2 bytes give the expected size of 20.
    adpcm.wSamplesPerBlock = 10;
    adpcm.wNumCoef = 7;
    const WAVEFORMATEX eightBit = Pcm(1, 22050, 8);
    const WAVEFORMATEX sixChannels = Pcm(6, 22050);
    struct Case {
        const WAVEFORMATEX* format;
        std::vector<BYTE> data;
        // 100 bytes of 8-bit input double to 200. Ten frames of six channels take 120 bytes and
        // shrink to 10 x 2 channels x 2 bytes = 40.
        Queued expected;
    } cases[] = {
        {&adpcm.wfx, adpcmBlock, {20, 1, 16}},
        {&eightBit, std::vector<BYTE>(100, 0x80), {200, 1, 16}},
        {&sixChannels, Silence(6 * 2 * 10), {40, 2, 16}},
    };
    for (const Case& c : cases) {
        IXAudio2SourceVoice* voice = nullptr;
        // A voice's format is fixed when it is created, so each case needs a new voice.
        engine_->CreateSourceVoice(&voice, c.format, 0, 2.0f, nullptr, nullptr, nullptr);
        const XAUDIO2_BUFFER buffer = Buffer(c.data, nullptr);
        // The voice is not started, so the buffer cannot be played and reclaimed before it is
        // inspected.
        ASSERT_EQ(S_OK, voice->SubmitSourceBuffer(&buffer, nullptr));
        const Queued q = QueuedBuffer(voice);
        EXPECT_EQ(c.expected.size, q.size) << "format " << c.format->wFormatTag << "/" << c.format->nChannels;
        EXPECT_EQ(c.expected.channels, q.channels);
        EXPECT_EQ(c.expected.bits, q.bits);
        voice->DestroyVoice();
    }
}

// Leaves an OpenAL error in the shared context from another thread, as a
// service tick on the audio layer's own loop may.
void LeaveErrorFromAnotherThread()
{
    // The source name is not one OpenAL handed out, so the call records an error. OpenAL keeps
    // that error in the context until someone reads it, whichever thread caused it. The join makes
    // sure it is in place on return.
    std::thread([] { alSourcei(0x7FFFFFF0u, AL_LOOPING, AL_FALSE); }).join();
}

TEST_F(SourceVoiceTest, AnotherThreadsOpenALErrorNeitherRefusesASubmissionNorLosesItsEnd)
{
    RecordingCallback callback;
    const WAVEFORMATEX format = Pcm(1, 22050);
    IXAudio2SourceVoice* voice = nullptr;
    engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, &callback, nullptr, nullptr);
    IXAudio2SourceVoice_Mac* mac = IXAudio2SourceVoice_Mac::FromInterface(voice);
    const auto data = Silence(44);
    int context = 0;
    const XAUDIO2_BUFFER buffer = Buffer(data, &context);

    // Placed directly before the submission, so code that took the leftover error for the result
    // of its own OpenAL calls would refuse a good buffer.
    LeaveErrorFromAnotherThread();
    ASSERT_EQ(S_OK, voice->SubmitSourceBuffer(&buffer, nullptr));
    ASSERT_EQ(1u, mac->HeldBuffers().size());
    voice->Start(0, 0);
    // The service timer lives on this thread's loop, which is not run here:
    // the finished buffer waits for the tick made below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls without touching the run loop, so the buffer becomes processed but stays on the
    // source. It holds 22 samples, about 1 ms, and the deadline just keeps a stuck source from
    // hanging the test.
    while (SourceInt(voice, AL_BUFFERS_PROCESSED) < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(1, SourceInt(voice, AL_BUFFERS_PROCESSED));

    // Leaves a second error after the polling, so that one is pending when the voice reclaims the
    // buffer.
    LeaveErrorFromAnotherThread();
    // Calling the service step directly makes the callback run inside this call, so contexts can
    // be read on the next line. The result tells whether a buffer was reclaimed.
    EXPECT_TRUE(mac->ServiceOnce());
    EXPECT_EQ((std::vector<void*>{&context}), callback.contexts);
    EXPECT_TRUE(mac->HeldBuffers().empty());
    EXPECT_FALSE(mac->ServiceOnce()) << "nothing left to reclaim";
    voice->DestroyVoice();
}

// A 1 ms buffer may have finished before the state is read: "plays now"
// then shows as stopped, never as initial or paused.
bool PlayingOrPlayedOut(ALint state)
{
    return state == AL_PLAYING || state == AL_STOPPED;
}

TEST_F(SourceVoiceTest, StartAndStopFollowThePlayOnSubmitRule)
{
    const WAVEFORMATEX format = Pcm(1, 22050);
    IXAudio2SourceVoice* voice = nullptr;
    engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr, nullptr);
    XAUDIO2_VOICE_STATE state{};
    voice->GetState(&state);
    EXPECT_EQ(0u, state.BuffersQueued);
    const auto shortData = Silence(44);
    const XAUDIO2_BUFFER shortBuffer = Buffer(shortData, nullptr);
    voice->SubmitSourceBuffer(&shortBuffer, nullptr);
    voice->SubmitSourceBuffer(&shortBuffer, nullptr);
    // Submitting alone does not begin playback, because Start has not been called yet.
    EXPECT_EQ(AL_INITIAL, SourceInt(voice, AL_SOURCE_STATE));
    voice->Start(0, 0); // buffers held: plays now, and play-on-submit stays off
    EXPECT_TRUE(PlayingOrPlayedOut(SourceInt(voice, AL_SOURCE_STATE)));
    ASSERT_TRUE(PumpUntil([&] { return SourceInt(voice, AL_SOURCE_STATE) == AL_STOPPED; }));
    voice->GetState(&state);
    EXPECT_EQ(0u, state.BuffersQueued) << "a stopped source reports nothing queued";
    // Start found buffers waiting earlier, so play-on-submit was not switched on and this
    // submission just joins the queue.
    voice->SubmitSourceBuffer(&shortBuffer, nullptr);
    EXPECT_NE(AL_PLAYING, SourceInt(voice, AL_SOURCE_STATE)) << "a dry source is not restarted";
    // One second of sound, long enough that the source is surely still playing when its state is
    // read right after Start and Stop.
    const auto longData = Silence(44100);
    const XAUDIO2_BUFFER longBuffer = Buffer(longData, nullptr);
    voice->SubmitSourceBuffer(&longBuffer, nullptr);
    voice->Start(0, 0);
    EXPECT_EQ(AL_PLAYING, SourceInt(voice, AL_SOURCE_STATE));
    // Stop pauses the source instead of rewinding it.
    voice->Stop(0, 0);
    EXPECT_EQ(AL_PAUSED, SourceInt(voice, AL_SOURCE_STATE));
    voice->DestroyVoice();
}

TEST_F(SourceVoiceTest, StoppedEngineIsSilent)
{
    const WAVEFORMATEX format = Pcm(1, 22050);
    IXAudio2SourceVoice* voice = nullptr;
    engine_->CreateSourceVoice(&voice, &format, 0, 2.0f, nullptr, nullptr, nullptr);
    // Must outlast the waits below: once the source ran dry, its sample offset would no longer
    // show whether playback moves.
    const auto data = Silence(44100 * 2); // two seconds
    const XAUDIO2_BUFFER buffer = Buffer(data, nullptr);
    voice->SubmitSourceBuffer(&buffer, nullptr);
    voice->Start(0, 0);
    // Waits for real progress first; an offset still at 0 would look the same whether or not the
    // engine had stopped.
    ASSERT_TRUE(PumpUntil([&] { return SourceInt(voice, AL_SAMPLE_OFFSET) > 0; }));
    engine_->StopEngine();
    const ALint stoppedAt = SourceInt(voice, AL_SAMPLE_OFFSET);
    // A running source would advance by about 3300 samples in this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(stoppedAt, SourceInt(voice, AL_SAMPLE_OFFSET)) << "nothing is mixed while the engine is stopped";
    engine_->StartEngine();
    EXPECT_TRUE(PumpUntil([&] { return SourceInt(voice, AL_SAMPLE_OFFSET) > stoppedAt; }));
    voice->DestroyVoice();
}

} // namespace

namespace {

// The frequency ratio stays within [1/1024, the voice's largest ratio], which is itself
// kept within [1/1024, 1024]; the clamped value reaches the OpenAL pitch.
TEST_F(SourceVoiceTest, FrequencyRatioIsClampedToTheVoicesRangeAndBecomesThePitch)
{
    struct Case {
        float maxRatio;
        float set;
        float expected;
    };
    // With a largest ratio of 5000 the limit itself is cut to 1024, so setting 2000 gives 1024. A
    // largest ratio of 0 is raised to 1/1024, which then holds down a setting of 1.
    const Case cases[] = {
        {2.0f, 0.0001f, 1.0f / 1024.0f}, {2.0f, 3.0f, 2.0f},   {4.0f, 3.0f, 3.0f},
        {2.0f, 0.5f, 0.5f},             {5000.0f, 2000.0f, 1024.0f}, {0.0f, 1.0f, 1.0f / 1024.0f},
    };
    const WAVEFORMATEX format = Pcm(1, 22050);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "maximum " << c.maxRatio << ", set " << c.set);
        IXAudio2SourceVoice* voice = nullptr;
        ASSERT_EQ(S_OK, engine_->CreateSourceVoice(&voice, &format, 0, c.maxRatio, nullptr, nullptr, nullptr));
        EXPECT_EQ(S_OK, voice->SetFrequencyRatio(c.set, XAUDIO2_COMMIT_NOW));
        float ratio = 0.0f;
        voice->GetFrequencyRatio(&ratio);
        EXPECT_FLOAT_EQ(c.expected, ratio);
        float pitch = 0.0f;
        // Reads the pitch from the OpenAL source as well, since a voice could report a clamped
        // ratio while playing at another speed.
        alGetSourcef(IXAudio2SourceVoice_Mac::FromInterface(voice)->SourceName(), AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(c.expected, pitch);
        voice->DestroyVoice();
    }
}

TEST_F(SourceVoiceTest, VoiceStartsAtRatioOneOrAtItsLargestRatioBelowOne)
{
    const WAVEFORMATEX format = Pcm(1, 22050);
    // SetFrequencyRatio is not called here, so the values come from creation alone: the smaller of
    // 1 and the voice's largest ratio.
    for (const auto& [maxRatio, start] : {std::pair{0.5f, 0.5f}, std::pair{2.0f, 1.0f}, std::pair{1.0f, 1.0f}}) {
        SCOPED_TRACE(maxRatio);
        IXAudio2SourceVoice* voice = nullptr;
        ASSERT_EQ(S_OK, engine_->CreateSourceVoice(&voice, &format, 0, maxRatio, nullptr, nullptr, nullptr));
        float ratio = 0.0f;
        voice->GetFrequencyRatio(&ratio);
        EXPECT_FLOAT_EQ(start, ratio);
        float pitch = 0.0f;
        alGetSourcef(IXAudio2SourceVoice_Mac::FromInterface(voice)->SourceName(), AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(start, pitch);
        voice->DestroyVoice();
    }
}

} // namespace

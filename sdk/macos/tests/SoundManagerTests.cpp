// The Sound Manager's channels on OpenAL Soft's null output (the suite's
// setting): samples as the channels convert them, buffers that play in real
// time and call back once played, quiet and flush, and disposal while a
// callback runs.
#include "Carbon/Sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

CmpSoundHeader Header(const void* samples, unsigned long frames, unsigned channels, unsigned bits, unsigned rate = 22050)
{
    CmpSoundHeader h{};
    h.samplePtr = static_cast<Ptr>(const_cast<void*>(samples));
    h.numChannels = channels;
    h.sampleRate = UnsignedFixed(rate) << 16;
    h.encode = cmpSH;
    h.baseFrequency = 60;
    h.numFrames = frames;
    h.format = bits == 16 ? k16BitBigEndianFormat : kSoundNotCompressed;
    h.compressionID = bits == 16 ? -1 : 0;
    h.sampleSize = (unsigned short)bits;
    return h;
}

// What a channel's callback saw.
struct Calls {
    std::atomic<int> count{0};
    std::atomic<long> lastParam2{0};
    std::atomic<bool> otherThread{false};
    std::thread::id caller;
};
Calls* gCalls = nullptr;

void Record(SndChannelPtr, SndCommand* cmd)
{
    gCalls->lastParam2.store(cmd->param2);
    gCalls->otherThread.store(std::this_thread::get_id() != gCalls->caller);
    ++gCalls->count;
}

bool Busy(SndChannelPtr chan)
{
    SCStatus status{};
    EXPECT_EQ(noErr, SndChannelStatus(chan, sizeof status, &status));
    return status.scChannelBusy != 0;
}

template <typename Condition>
bool WaitFor(Condition done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
}

class SoundChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCalls = &calls;
        calls.caller = std::this_thread::get_id();
        ASSERT_EQ(noErr, SndNewChannel(&chan, sampledSynth, initStereo | initNoInterp, &Record));
        ASSERT_NE(nullptr, chan);
    }
    void TearDown() override
    {
        if (chan) {
            EXPECT_EQ(noErr, SndDisposeChannel(chan, true));
        }
        gCalls = nullptr;
    }
    OSErr Buffer(const CmpSoundHeader& header, bool immediate = false)
    {
        const SndCommand play{bufferCmd, 0, reinterpret_cast<long>(&header)};
        return immediate ? SndDoImmediate(chan, &play) : SndDoCommand(chan, &play, false);
    }
    OSErr CallBack(long value)
    {
        const SndCommand back{callBackCmd, 0, value};
        return SndDoCommand(chan, &back, false);
    }

    Calls calls;
    SndChannelPtr chan = nullptr;
};

TEST(SoundSamples, BufferCommandsBecomeSixteenBitStereoAtTheChannelsLevels)
{
    const UInt8 eight[3] = {0, 128, 255};
    SInt16 out[6] = {};
    ASSERT_TRUE(MacStandIn::SoundStereoFrames(Header(eight, 3, 1, 8), 256, 128, out));
    const SInt16 mono[6] = {-32768, -16384, 0, 0, 32512, 16256};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mono[i], out[i]) << i;

    const SInt16 sixteen[4] = {1000, -2000, 32767, -32768};
    ASSERT_TRUE(MacStandIn::SoundStereoFrames(Header(sixteen, 2, 2, 16), 0, 256, out));
    const SInt16 stereo[4] = {0, -2000, 0, -32768};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stereo[i], out[i]) << i;

    EXPECT_FALSE(MacStandIn::SoundStereoFrames(Header(sixteen, 1, 1, 12), 256, 256, out));
    EXPECT_FALSE(MacStandIn::SoundStereoFrames(Header(sixteen, 1, 3, 16), 256, 256, out));
    EXPECT_FALSE(MacStandIn::SoundStereoFrames(Header(sixteen, 1, 0, 16), 256, 256, out));
}

// Two tenths of a second queued with a callback behind them: the callback
// runs on the service thread with its command once the second buffer is on
// the output, and the channel is idle once that has played.
TEST_F(SoundChannel, ACallbackRunsOnceTheBuffersBeforeItAreOnTheOutput)
{
    std::vector<SInt16> tone(2205, 1000);
    const CmpSoundHeader first = Header(tone.data(), tone.size(), 1, 16), second = first;
    const SndCommand volume{volumeCmd, 0, 0x00800080};
    ASSERT_EQ(noErr, SndDoImmediate(chan, &volume));
    ASSERT_EQ(noErr, Buffer(first, true));
    ASSERT_EQ(noErr, Buffer(second));
    ASSERT_EQ(noErr, CallBack(1234));
    EXPECT_TRUE(Busy(chan));
    EXPECT_EQ(0, calls.count.load());
    ASSERT_TRUE(WaitFor([&] { return calls.count.load() == 1; }));
    EXPECT_EQ(1234, calls.lastParam2.load());
    EXPECT_TRUE(calls.otherThread.load());
    EXPECT_TRUE(WaitFor([&] { return !Busy(chan); }));
    // With nothing queued, a callback runs at the next service pass.
    ASSERT_EQ(noErr, CallBack(5));
    ASSERT_TRUE(WaitFor([&] { return calls.count.load() == 2; }));
    EXPECT_EQ(5, calls.lastParam2.load());
}

// Flush and quiet at once stop a long buffer and its callback never runs;
// the channel plays again afterwards.
TEST_F(SoundChannel, FlushAndQuietStopTheSoundAndDropItsCallback)
{
    std::vector<UInt8> tone(22050 * 2, 200);
    const CmpSoundHeader header = Header(tone.data(), tone.size(), 1, 8);
    ASSERT_EQ(noErr, Buffer(header));
    ASSERT_EQ(noErr, Buffer(header));   // the callback is due only once this one starts, 2 s on
    ASSERT_EQ(noErr, CallBack(1));
    ASSERT_TRUE(Busy(chan));
    const SndCommand flush{flushCmd, 0, 0}, quiet{quietCmd, 0, 0};
    ASSERT_EQ(noErr, SndDoImmediate(chan, &flush));
    ASSERT_EQ(noErr, SndDoImmediate(chan, &quiet));
    EXPECT_FALSE(Busy(chan));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, calls.count.load());

    const CmpSoundHeader shorter = Header(tone.data(), 441, 1, 8);
    ASSERT_EQ(noErr, Buffer(shorter));
    ASSERT_EQ(noErr, CallBack(2));
    ASSERT_TRUE(WaitFor([&] { return calls.count.load() == 1; }));
    EXPECT_EQ(2, calls.lastParam2.load());
}

TEST_F(SoundChannel, RefusesWhatItCannotPlayAndAnyUseOnceDisposed)
{
    const SInt16 samples[4] = {};
    SCStatus status{};
    EXPECT_EQ(paramErr, SndChannelStatus(chan, sizeof status - 1, &status));
    EXPECT_EQ(paramErr, SndChannelStatus(chan, sizeof status, nullptr));
    EXPECT_EQ(badFormat, Buffer(Header(samples, 2, 1, 12)));
    EXPECT_EQ(badFormat, Buffer(Header(samples, 2, 1, 16, 0)));
    const SndCommand noHeader{bufferCmd, 0, 0}, badRate{rateMultiplierCmd, 0, 0};
    EXPECT_EQ(paramErr, SndDoCommand(chan, &noHeader, false));
    EXPECT_EQ(paramErr, SndDoImmediate(chan, &badRate));
    EXPECT_EQ(paramErr, SndDoImmediate(chan, nullptr));
    EXPECT_FALSE(Busy(chan));

    // A record of the caller's own stays valid after disposal and is refused.
    SndChannel own{};
    SndChannelPtr mine = &own;
    ASSERT_EQ(noErr, SndNewChannel(&mine, sampledSynth, initStereo, nullptr));
    EXPECT_EQ(&own, mine);
    ASSERT_EQ(noErr, SndDisposeChannel(mine, true));
    const SndCommand back{callBackCmd, 0, 0};
    EXPECT_EQ(badChannel, SndDoCommand(mine, &back, false));
    EXPECT_EQ(badChannel, SndChannelStatus(mine, sizeof status, &status));
    EXPECT_EQ(badChannel, SndDisposeChannel(mine, true));
    EXPECT_EQ(badChannel, SndDisposeChannel(nullptr, true));
}

// Disposal from another thread waits for the channel's callback under way;
// a channel can also be disposed from inside its own callback.
std::atomic<bool> gInside{false}, gFinished{false};
void SlowCallback(SndChannelPtr, SndCommand*)
{
    gInside.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gFinished.store(true);
}
std::atomic<int> gSelfDisposed{0};
void DisposeSelf(SndChannelPtr chan, SndCommand*) { gSelfDisposed.store(SndDisposeChannel(chan, true) == noErr ? 1 : -1); }

TEST(SoundChannelDisposal, WaitsForACallbackUnderWayAndWorksFromInsideOne)
{
    for (int round = 0; round < 2; ++round) {
        SndChannelPtr slow = nullptr;
        ASSERT_EQ(noErr, SndNewChannel(&slow, sampledSynth, initStereo, &SlowCallback));
        gInside = false;
        gFinished = false;
        const SndCommand back{callBackCmd, 0, 0};
        ASSERT_EQ(noErr, SndDoImmediate(slow, &back));
        ASSERT_TRUE(WaitFor([] { return gInside.load(); }));
        ASSERT_EQ(noErr, SndDisposeChannel(slow, true));
        EXPECT_TRUE(gFinished.load());
    }
    SndChannelPtr self = nullptr;
    ASSERT_EQ(noErr, SndNewChannel(&self, sampledSynth, initStereo, &DisposeSelf));
    SndChannelPtr other = nullptr;   // keeps the service thread alive past the self-disposal
    ASSERT_EQ(noErr, SndNewChannel(&other, sampledSynth, initStereo, nullptr));
    const SndCommand back{callBackCmd, 0, 0};
    ASSERT_EQ(noErr, SndDoImmediate(self, &back));
    ASSERT_TRUE(WaitFor([] { return gSelfDisposed.load() != 0; }));
    EXPECT_EQ(1, gSelfDisposed.load());
    EXPECT_EQ(noErr, SndDisposeChannel(other, true));
}

} // namespace

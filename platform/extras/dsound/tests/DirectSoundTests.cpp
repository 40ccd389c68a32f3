// DirectSound as a Windows program uses it: the device from CoCreateInstance,
// buffers written through Lock and played. The Sound Manager's channel is
// replaced by a recording one for the command sequences; the real channels
// (the suite's null output) serve the threaded rounds.
#include "platform/extras/dsound/DirectSound.h"

#include "tests/support/AudioCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const CLSID kClsidDirectSound = { 0x47D4D946, 0x62E8, 0x11CF, { 0x93, 0xBC, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00 } };

// A channel that records what it is told and is busy from a buffer command
// until quiet, or until the test says the sound has played.
struct Recording {
    struct Entry {
        SndChannelPtr chan;
        bool immediate;
        SndCommand cmd;
        CmpSoundHeader header;   // of a buffer command, as it was then
    };
    std::vector<Entry> log;
    std::vector<std::unique_ptr<SndChannel>> channels;
    std::map<SndChannelPtr, bool> busy;
    SndCallBackUPP routine = nullptr;
    int disposed = 0;
    bool refuseNew = false;
};
Recording* gRecording = nullptr;

OSErr RecordedNew(SndChannelPtr* chan, short, long, SndCallBackUPP routine)
{
    if (gRecording->refuseNew)
        return notEnoughHardwareErr;
    gRecording->channels.push_back(std::make_unique<SndChannel>());
    *chan = gRecording->channels.back().get();
    gRecording->routine = routine;
    return noErr;
}
OSErr RecordedDispose(SndChannelPtr, Boolean)
{
    ++gRecording->disposed;
    return noErr;
}
OSErr Record(SndChannelPtr chan, const SndCommand* cmd, bool immediate)
{
    Recording::Entry e{chan, immediate, *cmd, {}};
    if (cmd->cmd == bufferCmd) {
        e.header = *reinterpret_cast<const CmpSoundHeader*>(cmd->param2);
        gRecording->busy[chan] = true;
    }
    if (cmd->cmd == quietCmd)
        gRecording->busy[chan] = false;
    gRecording->log.push_back(e);
    return noErr;
}
OSErr RecordedImmediate(SndChannelPtr chan, const SndCommand* cmd) { return Record(chan, cmd, true); }
OSErr RecordedCommand(SndChannelPtr chan, const SndCommand* cmd, Boolean) { return Record(chan, cmd, false); }
OSErr RecordedStatus(SndChannelPtr chan, short, SCStatus* status)
{
    *status = SCStatus{};
    status->scChannelBusy = gRecording->busy[chan];
    return noErr;
}
const SoundChannelCalls kRecordingCalls = {RecordedNew, RecordedDispose, RecordedImmediate, RecordedCommand, RecordedStatus};

WAVEFORMATEX Pcm(WORD channels, WORD bits, DWORD rate)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gRecording = &recording;
        QEL::SetSoundChannelCalls(&kRecordingCalls);
        void* made = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(kClsidDirectSound, nullptr, 1, IID_IDirectSound, &made));
        device = static_cast<IDirectSound*>(made);
    }
    void TearDown() override
    {
        for (IDirectSoundBuffer* b : buffers)
            if (b)
                b->Release();
        buffers.clear();
        if (device) {
            EXPECT_EQ(0u, device->Release());
        }
        EXPECT_EQ(0, QEL::LiveDirectSoundBuffers());
        QEL::SetSoundChannelCalls(nullptr);
        gRecording = nullptr;
    }
    IDirectSoundBuffer_Mac* Make(DWORD bytes, WAVEFORMATEX format = Pcm(1, 16, 22050), DWORD flags = 0)
    {
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = flags;
        desc.dwBufferBytes = bytes;
        desc.lpwfxFormat = &format;
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(S_OK, device->CreateSoundBuffer(&desc, &b, nullptr));
        buffers.push_back(b);
        return static_cast<IDirectSoundBuffer_Mac*>(b);
    }
    // Commands of a kind given to a channel, oldest first.
    std::vector<Recording::Entry> Commands(UInt16 kind, SndChannelPtr chan = nullptr) const
    {
        std::vector<Recording::Entry> out;
        for (const Recording::Entry& e : recording.log)
            if (e.cmd.cmd == kind && (!chan || e.chan == chan))
                out.push_back(e);
        return out;
    }
    // What the Sound Manager does once the buffers before the channel's last callback have played.
    void RunLastCallback(SndChannelPtr chan)
    {
        const std::vector<Recording::Entry> backs = Commands(callBackCmd, chan);
        ASSERT_FALSE(backs.empty());
        SndCommand cmd = backs.back().cmd;
        recording.routine(chan, &cmd);
    }
    static DWORD Status(IDirectSoundBuffer* b)
    {
        DWORD s = 0xFFFF;
        EXPECT_EQ(S_OK, b->GetStatus(&s));
        return s;
    }

    Recording recording;
    IDirectSound* device = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;
};

TEST(DirectSoundChunks, AChunkIsATenthOfASecondByThePublishedRule)
{
    const struct {
        DWORD rate, bits, channels, bytes;
    } cases[] = {{22050, 16, 1, 1100}, {44100, 16, 2, 4400}, {44100, 8, 1, 4400}, {8000, 8, 2, 1600},
                 {11025, 16, 2, 1100}, {999, 8, 1, 0}, {48000, 12, 1, 4800}, {48000, 4, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, QEL::DirectSoundChunkBytes(c.rate, c.bits, c.channels)) << c.rate << " " << c.bits << " " << c.channels;
}

TEST_F(DirectSoundTest, TheTwoHundredFiftySeventhBufferIsRefusedAndAReleaseFreesItsSlot)
{
    for (int i = 0; i < 256; ++i)
        ASSERT_NE(nullptr, Make(64)) << i;
    EXPECT_EQ(256, QEL::LiveDirectSoundBuffers());
    WAVEFORMATEX format = Pcm(1, 16, 22050);
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, 64, 0, &format, {}};
    IDirectSoundBuffer* extra = reinterpret_cast<IDirectSoundBuffer*>(uintptr_t(1));
    EXPECT_EQ(E_OUTOFMEMORY, device->CreateSoundBuffer(&desc, &extra, nullptr));
    EXPECT_EQ(nullptr, extra);
    buffers[7]->Release();
    buffers[7] = nullptr;
    EXPECT_EQ(S_OK, device->CreateSoundBuffer(&desc, &extra, nullptr));
    buffers.push_back(extra);
}

// A buffer made where a large enough block is cached starts with the last
// buffer's samples; a larger one gets a new, cleared block.
TEST_F(DirectSoundTest, ABufferInASlotWithALargeEnoughBlockStartsWithThePreviousSamples)
{
    IDirectSoundBuffer_Mac* first = Make(100);
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(S_OK, first->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    std::memset(p, 0x5A, n);
    first->Release();
    buffers.clear();
    IDirectSoundBuffer_Mac* again = Make(60);
    EXPECT_EQ(0x5A, again->Samples()[59]);
    again->Release();
    buffers.clear();
    IDirectSoundBuffer_Mac* larger = Make(400);
    EXPECT_EQ(0, larger->Samples()[0]);
}

// Formats and sizes that cannot play are refused with no buffer, and the
// process goes on; SetFormat refuses the same.
TEST_F(DirectSoundTest, FormatsThatCannotPlayAreRefusedWithInvalidParam)
{
    const struct {
        const char* what;
        DWORD bytes;
        bool format;
        WORD tag, channels, bits;
        DWORD rate;
    } cases[] = {
        {"zero size", 0, true, 1, 1, 16, 22050},   {"no format", 100, false, 1, 1, 16, 22050},
        {"ADPCM", 100, true, 2, 1, 4, 22050},      {"24-bit", 100, true, 1, 1, 24, 22050},
        {"no channels", 100, true, 1, 0, 16, 22050}, {"no rate", 100, true, 1, 1, 16, 0},
    };
    IDirectSoundBuffer_Mac* good = Make(100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WAVEFORMATEX f = Pcm(c.channels, c.bits, c.rate);
        f.wFormatTag = c.tag;
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, c.bytes, 0, c.format ? &f : nullptr, {}};
        IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(uintptr_t(1));
        EXPECT_EQ(DSERR_INVALIDPARAM, device->CreateSoundBuffer(&desc, &b, nullptr));
        EXPECT_EQ(nullptr, b);
        if (c.format && c.bytes) {
            EXPECT_EQ(DSERR_INVALIDPARAM, good->SetFormat(&f));
        }
    }
    EXPECT_EQ(1, QEL::LiveDirectSoundBuffers());
    const WAVEFORMATEX stereo = Pcm(2, 8, 11025);
    EXPECT_EQ(S_OK, good->SetFormat(&stereo));
    WAVEFORMATEX back{};
    EXPECT_EQ(S_OK, good->GetFormat(&back, 18, nullptr));
    EXPECT_EQ(2, back.nChannels);
    EXPECT_EQ(E_INVALIDARG, good->GetFormat(&back, 20, nullptr));
    EXPECT_EQ(E_INVALIDARG, good->GetFormat(nullptr, 18, nullptr));
}

TEST_F(DirectSoundTest, LockGivesTheRegionsAndNoneReachesPastTheBlock)
{
    IDirectSoundBuffer_Mac* b = Make(1000);   // chunk 1100: the write cursor starts past the end
    const BYTE* data = b->Samples();
    void *first = nullptr, *second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    ASSERT_EQ(S_OK, b->Lock(960, 100, &first, &firstBytes, &second, &secondBytes, 0));
    EXPECT_EQ(data + 960, first);
    EXPECT_EQ(40u, firstBytes);
    EXPECT_EQ(data, second);
    EXPECT_EQ(60u, secondBytes);
    ASSERT_EQ(S_OK, b->Lock(10, 20, &first, &firstBytes, &second, &secondBytes, 0));
    EXPECT_EQ(20u, firstBytes);
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(0u, secondBytes);
    ASSERT_EQ(S_OK, b->Lock(0, 0, &first, &firstBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    EXPECT_EQ(1000u, firstBytes);
    // The write cursor (1100) is past the end: the lock starts at 0.
    ASSERT_EQ(S_OK, b->Lock(0, 50, &first, &firstBytes, nullptr, nullptr, DSBLOCK_FROMWRITECURSOR));
    EXPECT_EQ(data, first);
    ASSERT_EQ(S_OK, b->SetCurrentPosition(500));
    ASSERT_EQ(S_OK, b->Lock(0, 50, &first, &firstBytes, nullptr, nullptr, DSBLOCK_FROMWRITECURSOR));
    EXPECT_EQ(data, first);   // 500 + 1100 is past the end too
    EXPECT_EQ(E_INVALIDARG, b->Lock(0, 1001, &first, &firstBytes, nullptr, nullptr, 0));
    EXPECT_EQ(E_INVALIDARG, b->Lock(1000, 1, &first, &firstBytes, nullptr, nullptr, 0));
    EXPECT_EQ(E_INVALIDARG, b->Lock(0, 1, nullptr, &firstBytes, nullptr, nullptr, 0));
    EXPECT_EQ(E_INVALIDARG, b->SetCurrentPosition(1000));
    DWORD play = 0, write = 0;
    EXPECT_EQ(S_OK, b->GetCurrentPosition(&play, &write));
    EXPECT_EQ(500u, play);
}

TEST_F(DirectSoundTest, PanVolumeCapsAndStatusAnswerAsPublished)
{
    IDirectSoundBuffer_Mac* b = Make(4400);
    const struct {
        LONG pan;
        float left, right;
    } pans[] = {{-10000, 1.0f, 0.0f}, {2500, 0.75f, 1.0f}, {0, 1.0f, 1.0f}, {-5000, 1.0f, 0.5f}, {10000, 0.0f, 1.0f}};
    for (const auto& p : pans) {
        ASSERT_EQ(S_OK, b->SetPan(p.pan));
        EXPECT_FLOAT_EQ(p.left, b->LeftGain()) << p.pan;
        EXPECT_FLOAT_EQ(p.right, b->RightGain()) << p.pan;
    }
    ASSERT_EQ(S_OK, b->SetPan(1));   // the left side a hair below the right
    ASSERT_EQ(S_OK, b->Play(0, 0, 0));
    const struct {
        LONG volume;
        long level;
    } volumes[] = {{-600, 128}, {0, 256}, {-10000, 0}, {-100, 228}, {-650, 128}};
    for (const auto& v : volumes) {
        ASSERT_EQ(S_OK, b->SetVolume(v.volume));
        const Recording::Entry last = Commands(volumeCmd).back();
        EXPECT_EQ(v.level, (last.cmd.param2 >> 16) & 0xFFFF) << v.volume;   // right, at full gain
        EXPECT_EQ(long(float(v.level) * 0.9999f), last.cmd.param2 & 0xFFFF) << v.volume;
    }
    LONG volume = 1;
    EXPECT_EQ(S_OK, b->GetVolume(&volume));
    EXPECT_EQ(-650, volume);

    DSCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(S_OK, device->GetCaps(&caps));
    EXPECT_EQ(0xF7Fu, caps.dwFlags);
    EXPECT_EQ(8000u, caps.dwMinSecondarySampleRate);
    EXPECT_EQ(48000u, caps.dwMaxSecondarySampleRate);
    EXPECT_EQ(64u, caps.dwFreeHwMixingStreamingBuffers);
    EXPECT_EQ(0u, caps.dwMaxHw3DAllBuffers);
    DSBCAPS bufferCaps{};
    ASSERT_EQ(S_OK, b->GetCaps(&bufferCaps));
    EXPECT_EQ(20u, bufferCaps.dwSize);
    EXPECT_EQ(4400u, bufferCaps.dwBufferBytes);
    EXPECT_EQ(E_INVALIDARG, b->GetCaps(nullptr));
    void* asked = nullptr;
    EXPECT_EQ(E_NOINTERFACE, device->QueryInterface(IID_IDirectSound, &asked));

    EXPECT_EQ(DSBSTATUS_PLAYING, Status(b));
    ASSERT_EQ(S_OK, b->Stop());
    EXPECT_EQ(0u, Status(b));
    ASSERT_EQ(S_OK, b->Play(0, 0, DSBPLAY_LOOPING));
    EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, Status(b));
    IDirectSoundBuffer_Mac* primary = Make(0, Pcm(2, 16, 44100), DSBCAPS_PRIMARYBUFFER);
    EXPECT_EQ(DSBSTATUS_BUFFERLOST, Status(primary));
}

TEST_F(DirectSoundTest, OnlyAStaticBufferIsDuplicatedWithItsSamplesAndSettingsAndNoChannel)
{
    IDirectSoundBuffer_Mac* streaming = Make(200);
    IDirectSoundBuffer* copy = reinterpret_cast<IDirectSoundBuffer*>(uintptr_t(1));
    EXPECT_EQ(E_INVALIDARG, device->DuplicateSoundBuffer(streaming, &copy));
    EXPECT_EQ(nullptr, copy);
    EXPECT_EQ(E_INVALIDARG, device->DuplicateSoundBuffer(nullptr, &copy));
    IDirectSoundBuffer_Mac* original = Make(200, Pcm(2, 8, 11025), DSBCAPS_STATIC);
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(S_OK, original->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    for (DWORD i = 0; i < n; ++i)
        static_cast<BYTE*>(p)[i] = BYTE(i);
    ASSERT_EQ(S_OK, original->SetPan(-5000));
    ASSERT_EQ(S_OK, original->SetVolume(-300));
    ASSERT_EQ(S_OK, original->Play(0, 0, DSBPLAY_LOOPING));
    ASSERT_EQ(S_OK, device->DuplicateSoundBuffer(original, &copy));
    buffers.push_back(copy);
    auto* twin = static_cast<IDirectSoundBuffer_Mac*>(copy);
    EXPECT_NE(original->Samples(), twin->Samples());
    EXPECT_EQ(0, std::memcmp(original->Samples(), twin->Samples(), 200));
    EXPECT_EQ(nullptr, twin->Channel());
    LONG volume = 0, pan = 0;
    twin->GetVolume(&volume);
    twin->GetPan(&pan);
    EXPECT_EQ(-300, volume);
    EXPECT_EQ(-5000, pan);
    EXPECT_FLOAT_EQ(0.5f, twin->RightGain());
    EXPECT_EQ(0u, Status(twin));   // no channel: not playing
    DSBCAPS caps{};
    twin->GetCaps(&caps);
    EXPECT_EQ(200u, caps.dwBufferBytes);
}

// Where each buffer command of a channel starts in the buffer and how many frames it holds.
std::vector<std::pair<long, unsigned long>> Chunks(const std::vector<Recording::Entry>& commands, const BYTE* data)
{
    std::vector<std::pair<long, unsigned long>> out;
    for (const Recording::Entry& e : commands)
        out.emplace_back(long(reinterpret_cast<const BYTE*>(e.header.samplePtr) - data), e.header.numFrames);
    return out;
}

// Play queues the levels, the first chunk at once and a callback for the
// buffer, then a second chunk with its own callback, so the feed runs two
// chunks ahead; each callback queues the next chunk and another callback. A
// buffer played once ends at its end and falls silent; a looping one goes
// round from 0.
TEST_F(DirectSoundTest, ChunksAreFedFromTheCallbackToTheEndOrRoundAgain)
{
    using Chunk = std::pair<long, unsigned long>;
    for (const bool looping : {false, true}) {
        SCOPED_TRACE(looping ? "looping" : "once");
        recording.log.clear();
        IDirectSoundBuffer_Mac* b = Make(3000);   // 22,050 Hz 16-bit mono: chunks of 1100 bytes
        ASSERT_EQ(S_OK, b->Play(0, 0, looping ? DSBPLAY_LOOPING : 0));
        SndChannelPtr chan = b->Channel();
        ASSERT_NE(nullptr, chan);
        // The second round takes the first round's idle channel, which first gets rate 1 and full levels.
        ASSERT_EQ(looping ? 7u : 5u, recording.log.size());
        const Recording::Entry* e = &recording.log[looping ? 2 : 0];
        EXPECT_EQ(volumeCmd, e[0].cmd.cmd);
        EXPECT_EQ(0x01000100, e[0].cmd.param2);
        EXPECT_EQ(bufferCmd, e[1].cmd.cmd);
        EXPECT_TRUE(e[1].immediate);
        EXPECT_EQ(22050u << 16, e[1].header.sampleRate);
        EXPECT_EQ(1u, e[1].header.numChannels);
        EXPECT_EQ(16, e[1].header.sampleSize);
        EXPECT_EQ(callBackCmd, e[2].cmd.cmd);
        EXPECT_FALSE(e[2].immediate);
        EXPECT_EQ(reinterpret_cast<long>(b), e[2].cmd.param2);
        EXPECT_EQ(bufferCmd, e[3].cmd.cmd);
        EXPECT_FALSE(e[3].immediate);   // waits behind the first
        EXPECT_EQ(b->Samples() + 1100, reinterpret_cast<const BYTE*>(e[3].header.samplePtr));
        EXPECT_EQ(callBackCmd, e[4].cmd.cmd);
        EXPECT_EQ(reinterpret_cast<long>(b), e[4].cmd.param2);
        for (int i = 0; i < 4; ++i)
            RunLastCallback(chan);
        const std::vector<Chunk> once = {{0, 550}, {1100, 550}, {2200, 400}};
        const std::vector<Chunk> round = {{0, 550}, {1100, 550}, {2200, 400}, {0, 550}, {1100, 550}, {2200, 400}};
        EXPECT_EQ(looping ? round : once, Chunks(Commands(bufferCmd, chan), b->Samples()));
        recording.busy[chan] = false;   // what was queued has played
        if (!looping) {
            EXPECT_EQ(0u, Status(b));
        }
        b->Stop();
    }
}

// A new frequency sets the channel's rate at once and its chunk size at the
// next callback; a new position while playing restarts there.
TEST_F(DirectSoundTest, FrequencyAndPositionChangesReachTheChannel)
{
    IDirectSoundBuffer_Mac* b = Make(20000);
    ASSERT_EQ(S_OK, b->Play(0, 0, 0));
    SndChannelPtr chan = b->Channel();
    ASSERT_EQ(S_OK, b->SetFrequency(44100));
    ASSERT_EQ(1u, Commands(rateMultiplierCmd).size());
    EXPECT_EQ(0x20000, Commands(rateMultiplierCmd).back().cmd.param2);
    EXPECT_EQ(1100u, b->ChunkSize());
    RunLastCallback(chan);
    EXPECT_EQ(2200u, b->ChunkSize());
    DWORD frequency = 0;
    b->GetFrequency(&frequency);
    EXPECT_EQ(44100u, frequency);
    ASSERT_EQ(S_OK, b->SetFrequency(0));   // the format's rate
    EXPECT_EQ(0x10000, Commands(rateMultiplierCmd).back().cmd.param2);

    const size_t before = recording.log.size();
    ASSERT_EQ(S_OK, b->SetCurrentPosition(19000));
    ASSERT_GE(recording.log.size(), before + 7);
    EXPECT_EQ(flushCmd, recording.log[before].cmd.cmd);
    EXPECT_EQ(quietCmd, recording.log[before + 1].cmd.cmd);
    const std::vector<Recording::Entry> queued = Commands(bufferCmd);
    const Recording::Entry restart = queued[queued.size() - 2];
    EXPECT_EQ(b->Samples() + 19000, reinterpret_cast<const BYTE*>(restart.header.samplePtr));
    EXPECT_EQ(500u, restart.header.numFrames);   // the 1000 bytes left
    // The chunk behind it would start past the end: it starts at the end and
    // holds nothing, instead of reading past the block.
    const Recording::Entry last = queued.back();
    EXPECT_EQ(b->Samples() + 20000, reinterpret_cast<const BYTE*>(last.header.samplePtr));
    EXPECT_EQ(0u, last.header.numFrames);
    DWORD play = 0, write = 0;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(20000u, play);
    EXPECT_EQ(0u, write);   // the pass is fully queued
    const size_t chunks = Commands(bufferCmd).size();
    RunLastCallback(chan);
    EXPECT_EQ(chunks, Commands(bufferCmd).size());   // and the buffer has ended
}

// A rate so low that a tenth of a second rounds to no bytes still plays a
// frame a chunk, on the first start and on every start after it (a stop and
// a new play, a new position), so the cursor moves through the buffer.
TEST_F(DirectSoundTest, ALowRateKeepsOneFrameChunksOnEveryStart)
{
    const struct {
        WAVEFORMATEX format;
        DWORD rate;
        DWORD frameBytes;
    } cases[] = {
        {Pcm(1, 16, 22050), 1999, 2},
        {Pcm(2, 16, 44100), 500, 4},
        {Pcm(2, 8, 11025), 400, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        ASSERT_EQ(0u, QEL::DirectSoundChunkBytes(c.rate, c.format.wBitsPerSample, c.format.nChannels));
        IDirectSoundBuffer_Mac* b = Make(4000, c.format);
        ASSERT_EQ(S_OK, b->SetFrequency(c.rate));
        for (int start = 0; start < 3; ++start) {
            SCOPED_TRACE(start);
            recording.log.clear();
            ASSERT_EQ(S_OK, start == 2 ? b->SetCurrentPosition(100) : b->Play(0, 0, DSBPLAY_LOOPING));
            SndChannelPtr chan = b->Channel();
            ASSERT_NE(nullptr, chan);
            EXPECT_EQ(c.frameBytes, b->ChunkSize());
            DWORD before = 0, after = 0;
            b->GetCurrentPosition(&before, nullptr);
            for (int i = 0; i < 3; ++i)
                RunLastCallback(chan);
            b->GetCurrentPosition(&after, nullptr);
            EXPECT_EQ(before + 3 * c.frameBytes, after) << "the cursor moves a frame a callback";
            for (const Recording::Entry& e : Commands(bufferCmd, chan))
                EXPECT_EQ(1u, e.header.numFrames);
            if (start == 0)
                b->Stop();
        }
        b->Stop();
    }
}

// An idle pooled channel is handed on: the buffer that had it is stopped.
// A stopped or released buffer's pending callback queues nothing.
TEST_F(DirectSoundTest, ChannelsPassFromBufferToBufferAndStoppedBuffersPlayNoFurtherChunk)
{
    IDirectSoundBuffer_Mac* first = Make(5000);
    IDirectSoundBuffer_Mac* second = Make(5000);
    ASSERT_EQ(S_OK, first->Play(0, 0, 0));
    SndChannelPtr chan = first->Channel();
    recording.busy[chan] = false;   // its chunk has played; the channel is idle
    recording.log.clear();
    ASSERT_EQ(S_OK, second->Play(0, 0, 0));
    EXPECT_EQ(chan, second->Channel());
    EXPECT_EQ(nullptr, first->Channel());
    EXPECT_EQ(1u, recording.channels.size());
    ASSERT_GE(recording.log.size(), 2u);
    EXPECT_EQ(rateMultiplierCmd, recording.log[0].cmd.cmd);
    EXPECT_EQ(0x10000, recording.log[0].cmd.param2);
    EXPECT_EQ(volumeCmd, recording.log[1].cmd.cmd);
    EXPECT_EQ(2u, Commands(bufferCmd).size());   // the second buffer's first two chunks only

    // A busy channel is not taken: a third buffer gets a channel of its own.
    IDirectSoundBuffer_Mac* third = Make(5000);
    ASSERT_EQ(S_OK, third->Play(0, 0, 0));
    EXPECT_NE(chan, third->Channel());
    EXPECT_EQ(2u, recording.channels.size());

    ASSERT_EQ(S_OK, second->Stop());
    const size_t chunks = Commands(bufferCmd, chan).size();
    RunLastCallback(chan);
    EXPECT_EQ(chunks, Commands(bufferCmd, chan).size());

    SndChannelPtr thirds = third->Channel();
    const size_t thirdChunks = Commands(bufferCmd, thirds).size();
    for (IDirectSoundBuffer*& b : buffers)
        if (b == third) {
            b->Release();
            b = nullptr;
        }
    RunLastCallback(thirds);   // names the released buffer: nothing of it is touched
    EXPECT_EQ(thirdChunks, Commands(bufferCmd, thirds).size());

    recording.refuseNew = true;
    recording.busy[chan] = true;
    recording.busy[thirds] = true;
    IDirectSoundBuffer_Mac* fourth = Make(5000);
    EXPECT_EQ(E_OUTOFMEMORY, fourth->Play(0, 0, 0));
}

static_assert(sizeof(DS3DBUFFER) == 64 && sizeof(DS3DLISTENER) == 64, "the published record sizes");

// A 3D buffer and the listener, asked of a playing buffer.
struct Spatial {
    IDirectSound3DBuffer* buffer = nullptr;
    IDirectSound3DListener* listener = nullptr;
    ~Spatial()
    {
        if (buffer)
            buffer->Release();
        if (listener)
            listener->Release();
    }
};

// The four-quadrant pan and the distance gain, around a listener that has
// never turned and one facing +z; the gains reach the channel as levels.
TEST_F(DirectSoundTest, ThreeDPositionsGiveTheQuadrantPanAndDistanceGain)
{
    IDirectSoundBuffer_Mac* b = Make(4400);
    ASSERT_EQ(S_OK, b->Play(0, 0, DSBPLAY_LOOPING));
    Spatial s;
    ASSERT_EQ(S_OK, b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&s.buffer)));
    ASSERT_EQ(S_OK, b->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&s.listener)));
    const struct {
        float x, y, z, minimum;
        bool turned;
        float left, right, distance;
    } cases[] = {
        {0, 0, -5, 1, false, 0.3f, 0.3f, 0.2f},   // on the -z axis: both sides 0.3
        {-3, 0, 0, 1, false, 1.0f, 0.4f, 1.0f / 3.0f},
        {2, 0, 0, 1, false, 0.4f, 1.0f, 0.5f},
        {0, 0, 4, 2, false, 1.0f, 1.0f, 0.5f},   // twice the minimum distance
        {0, 0, 1, 2, false, 1.0f, 1.0f, 1.0f},   // nearer than it
        {0, 0, 0, 1, false, 1.0f, 1.0f, 1.0f},
        {1, 0, 1, 10, false, 0.4f, 0.65f, 1.0f},   // quadrant 4 halfway, the left clamped to 0.4
        {1, 0, 1, 10, true, 0.7f, 1.0f, 1.0f},     // the listener turned a quarter (front on the z axis): quadrant 1 halfway
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z << (c.turned ? " turned" : ""));
        if (c.turned) {
            ASSERT_EQ(S_OK, s.listener->SetOrientation(0, 0, 1, 0, 1, 0, DS3D_IMMEDIATE));
        }
        ASSERT_EQ(S_OK, s.buffer->SetMinDistance(c.minimum, DS3D_DEFERRED));
        ASSERT_EQ(S_OK, s.buffer->SetPosition(c.x, c.y, c.z, DS3D_IMMEDIATE));
        EXPECT_NEAR(c.left, b->LeftGain(), 1e-5f);
        EXPECT_NEAR(c.right, b->RightGain(), 1e-5f);
        EXPECT_NEAR(c.distance, b->DistanceGain(), 1e-5f);
        const long levels = Commands(volumeCmd).back().cmd.param2;
        EXPECT_EQ(long(256.0f * c.distance * c.left), levels & 0xFFFF);
        EXPECT_EQ(long(256.0f * c.distance * c.right), (levels >> 16) & 0xFFFF);
    }
}

// Deferred settings wait for the commit; an immediate listener move marks
// every 3D buffer, whose gains change at the next commit; an apply argument
// of 2 is refused and changes nothing.
TEST_F(DirectSoundTest, DeferredSettingsWaitForTheCommitAndABadApplyChangesNothing)
{
    IDirectSoundBuffer_Mac* first = Make(4400);
    IDirectSoundBuffer_Mac* second = Make(4400);
    Spatial a, b;
    ASSERT_EQ(S_OK, first->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&a.buffer)));
    ASSERT_EQ(S_OK, second->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b.buffer)));
    ASSERT_EQ(S_OK, first->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&a.listener)));
    IDirectSound3DBuffer* again = nullptr;
    ASSERT_EQ(S_OK, first->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&again)));
    EXPECT_EQ(a.buffer, again);   // one per buffer, a reference for each request
    EXPECT_EQ(4u, again->AddRef());   // the buffer's, a.buffer's, again's and this one
    again->Release();
    again->Release();

    ASSERT_EQ(S_OK, a.buffer->SetPosition(-3, 0, 0, DS3D_DEFERRED));
    ASSERT_EQ(S_OK, b.buffer->SetPosition(2, 0, 0, DS3D_DEFERRED));
    EXPECT_FLOAT_EQ(1.0f, first->RightGain());
    EXPECT_FLOAT_EQ(1.0f, second->LeftGain());
    ASSERT_EQ(S_OK, a.listener->CommitDeferredSettings());
    EXPECT_FLOAT_EQ(0.4f, first->RightGain());
    EXPECT_FLOAT_EQ(0.4f, second->LeftGain());
    EXPECT_FALSE(static_cast<IDirectSound3DBuffer_Mac*>(a.buffer)->PositionChanged());

    ASSERT_EQ(S_OK, a.listener->SetPosition(5, 0, 5, DS3D_IMMEDIATE));
    EXPECT_TRUE(static_cast<IDirectSound3DBuffer_Mac*>(a.buffer)->PositionChanged());
    EXPECT_TRUE(static_cast<IDirectSound3DBuffer_Mac*>(b.buffer)->PositionChanged());
    EXPECT_FLOAT_EQ(0.4f, first->RightGain());   // not yet computed again
    ASSERT_EQ(S_OK, a.listener->CommitDeferredSettings());
    EXPECT_FALSE(static_cast<IDirectSound3DBuffer_Mac*>(b.buffer)->PositionChanged());

    D3DVECTOR where{};
    EXPECT_EQ(E_INVALIDARG, a.buffer->SetPosition(7, 7, 7, 2));
    a.buffer->GetPosition(&where);
    EXPECT_EQ(-3.0f, where.x);
    EXPECT_EQ(E_INVALIDARG, a.listener->SetPosition(7, 7, 7, 2));
    a.listener->GetPosition(&where);
    EXPECT_EQ(5.0f, where.x);
    EXPECT_EQ(E_INVALIDARG, a.buffer->GetPosition(nullptr));

    DS3DBUFFER all{};
    EXPECT_EQ(E_INVALIDARG, a.buffer->GetAllParameters(&all));   // dwSize must be 64
    all.dwSize = sizeof all;
    ASSERT_EQ(S_OK, a.buffer->GetAllParameters(&all));
    EXPECT_EQ(1.0f, all.flMinDistance);
    EXPECT_EQ(1000000000.0f, all.flMaxDistance);
    all.vPosition = {0, 0, -2};
    ASSERT_EQ(S_OK, a.buffer->SetAllParameters(&all, DS3D_IMMEDIATE));
    EXPECT_FLOAT_EQ(0.3f, first->LeftGain());
    DS3DLISTENER listener{};
    listener.dwSize = sizeof listener;
    ASSERT_EQ(S_OK, a.listener->GetAllParameters(&listener));
    EXPECT_EQ(1.0f, listener.flDistanceFactor);
    // Stored and given back, nothing more.
    ASSERT_EQ(S_OK, a.listener->SetDopplerFactor(2.0f, DS3D_DEFERRED));
    D3DVALUE doppler = 0;
    a.listener->GetDopplerFactor(&doppler);
    EXPECT_EQ(2.0f, doppler);
    void* none = reinterpret_cast<void*>(uintptr_t(1));
    EXPECT_EQ(E_NOINTERFACE, a.listener->QueryInterface(IID_IDirectSound3DListener, &none));
    EXPECT_EQ(nullptr, none);

    // A 3D buffer and listener kept past their buffer and device stay harmless.
    for (IDirectSoundBuffer*& buffer : buffers)
        if (buffer == first) {
            buffer->Release();
            buffer = nullptr;
        }
    EXPECT_EQ(S_OK, a.buffer->SetPosition(1, 1, 1, DS3D_IMMEDIATE));
}

// The device's channels go with it.
TEST(DirectSoundDevice, ReleasingTheDeviceDisposesItsChannels)
{
    Recording recording;
    gRecording = &recording;
    QEL::SetSoundChannelCalls(&kRecordingCalls);
    IDirectSound* device = nullptr;
    ASSERT_EQ(S_OK, DirectSoundCreate(nullptr, &device, nullptr));
    WAVEFORMATEX format = Pcm(2, 8, 8000);
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, 1000, 0, &format, {}};
    IDirectSoundBuffer* a = nullptr;
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(S_OK, device->CreateSoundBuffer(&desc, &a, nullptr));
    ASSERT_EQ(S_OK, device->CreateSoundBuffer(&desc, &b, nullptr));
    ASSERT_EQ(S_OK, a->Play(0, 0, 0));
    ASSERT_EQ(S_OK, b->Play(0, 0, 0));
    EXPECT_EQ(2u, recording.channels.size());
    EXPECT_EQ(2u, device->Release());   // each buffer holds one
    a->Release();
    EXPECT_EQ(0, recording.disposed);
    b->Release();   // the last reference: the device goes
    EXPECT_EQ(2, recording.disposed);
    QEL::SetSoundChannelCalls(nullptr);
    gRecording = nullptr;
}

// On the real channels (the suite's null output): a second thread changes
// and releases buffers while their callbacks run, round after round.
TEST(DirectSoundThreads, BuffersChangedAndReleasedWhileTheirCallbacksRun)
{
    IDirectSound* device = nullptr;
    ASSERT_EQ(S_OK, DirectSoundCreate(nullptr, &device, nullptr));
    WAVEFORMATEX format = Pcm(1, 16, 44100);
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, 44100, 0, &format, {}};
    IDirectSoundBuffer* probe = nullptr;
    ASSERT_EQ(S_OK, device->CreateSoundBuffer(&desc, &probe, nullptr));
    if (probe->Play(0, 0, 0) != S_OK) {
        probe->Release();
        device->Release();
        GTEST_SKIP() << "no sound output";
    }
    probe->Release();
    std::thread other([&] {
        for (int round = 0; round < 100; ++round) {
            IDirectSoundBuffer* b = nullptr;
            ASSERT_EQ(S_OK, device->CreateSoundBuffer(&desc, &b, nullptr));
            ASSERT_EQ(S_OK, b->Play(0, 0, DSBPLAY_LOOPING));
            std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
            b->SetFrequency(22050 + DWORD(round) * 100);
            b->SetCurrentPosition(DWORD(round) * 400 % 44000);
            b->SetVolume(-100 * (round % 10));
            b->Release();
        }
    });
    other.join();
    EXPECT_EQ(0, QEL::LiveDirectSoundBuffers());
    EXPECT_EQ(0u, device->Release());
}

// Plays a second of a 440 Hz 16-bit mono tone, looping, for 0.8 s through the
// device CoCreateInstance gives, at the pan QO_DSOUND_PAN names; run only by
// the test below, with the wave-file output.
TEST(DirectSoundCapture, DISABLED_PlaysATone)
{
    const char* pan = std::getenv("QO_DSOUND_PAN");
    ASSERT_NE(nullptr, pan);
    void* made = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(kClsidDirectSound, nullptr, 1, IID_IDirectSound, &made));
    auto* device = static_cast<IDirectSound*>(made);
    WAVEFORMATEX format = Pcm(1, 16, 44100);
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_STATIC, 88200, 0, &format, {}};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(S_OK, device->CreateSoundBuffer(&desc, &b, nullptr));
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(S_OK, b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    for (DWORD i = 0; i < n / 2; ++i)   // 440 whole cycles: a seamless loop
        static_cast<SInt16*>(p)[i] = SInt16(16000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / 44100.0));
    ASSERT_EQ(S_OK, b->Unlock(p, n, nullptr, 0));
    ASSERT_EQ(S_OK, b->SetPan(std::atoi(pan)));
    ASSERT_EQ(S_OK, b->Play(0, 0, DSBPLAY_LOOPING));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    DWORD status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, status);
    b->Stop();
    b->Release();
    EXPECT_EQ(0u, device->Release());
}

// The tone heard on OpenAL Soft's wave-file output: non-silent at 440 Hz;
// panned hard left, the right channel is silent.
TEST(DirectSoundCapture, ALoopingToneIsHeardAtItsFrequencyAndPannedLeftOnlyOnTheLeft)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qo-dsound-" + std::to_string(getpid()));
    for (const int pan : {0, -10000}) {
        SCOPED_TRACE(pan);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string capture = (dir / "capture.wav").string();
        ASSERT_EQ(0, AudioCapture::RunWithWaveOutput("DirectSoundCapture.DISABLED_PlaysATone", capture,
                                                     {"QO_DSOUND_PAN=" + std::to_string(pan)}));
        AudioCapture::Capture heard;
        ASSERT_TRUE(AudioCapture::ReadCapture(capture, &heard));
        ASSERT_EQ(44100u, heard.rate);
        ASSERT_EQ(2u, heard.channels);
        EXPECT_GT(AudioCapture::Rms(heard, 0.2, 0.4), 0.05f);
        // The pitch of what is heard; the feed's refills run in real time on
        // their own thread, so a loaded machine may leave a gap between two.
        EXPECT_NEAR(440.0, AudioCapture::ToneFrequency(heard, 0.2, 0.4), 440.0 * 0.02);
        if (pan == 0) {
            EXPECT_GT(AudioCapture::Rms(heard, 0.2, 0.4, true), 0.05f);
        } else {
            EXPECT_LT(AudioCapture::Rms(heard, 0.2, 0.4, true), 0.001f);
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace

#include "JovTech/System/Tonvel/TonvelADPCM2Stream.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelBankManager.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/TonvelCueBuild.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"

#include "JovTech/System/Tonvel/tests/AllocationCount.h"
#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"
#include "JovTech/System/Tonvel/tests/TestMixer.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "CoreFoundation/CFRunLoop.h"
#include "CoreServices/Files.h"
#include "platform/win32/ShellSupport.h"
#include "platform/win32/Synchronization.h"
#include "tests/support/AudioWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool NoStreamCueDefinition(uint32_t, const void**, void**) { return false; }
void NoStreamRelease(void*) {}
bool NoStreamBankPath(const char*, char*, char*) { return false; }
bool NoStreamCacheCopy(const char*) { return false; }
const uint32_t kStreamSettings[4] = {0, 0, 0, 1};
constexpr uint32_t kPiece36 = 65520;   // 1820 blocks of 36 bytes

// A streamed sample of exactly the bytes asked: whole blocks of a 440 Hz
// tone at 22,050 Hz, cut to the size.
AudioWrite::BankSample StreamOf(const std::string& name, size_t bytes)
{
    const size_t frames = (bytes / 36 + 1) * 58;
    AudioWrite::BankSample s =
        AudioWrite::MsAdpcmSample(name, 1, 22050, 36, AudioWrite::SineTone16(1, 22050, 440.0, double(frames) / 22050.0));
    s.data.resize(bytes);
    return s;
}

// A streamed bank in a temporary data root, loaded by a library over the
// fake engine; streams are made from it by name and played on the "Sfx" leaf.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/qo_stream_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        mTemp = folder;
        std::filesystem::create_directories(mTemp / "LevelPacks");
        mOldCwd = std::filesystem::current_path();
        std::filesystem::current_path(mTemp);
        platform.engine.makeSourceVoices = true;
        ASSERT_EQ(Tonvel::kOk, Tonvel_Init(mTemp.c_str(), "English", kStreamSettings, mixer.Mixer(), mixer.Presets(),
                                           &NoStreamCueDefinition, &NoStreamRelease, &NoStreamBankPath, &NoStreamCacheCopy,
                                           nullptr, nullptr, false, false));
        leaf = Tonvel::Mixer::Get().FindSubmixLeaf("Sfx");
        ASSERT_NE(nullptr, leaf);
        Tonvel::ClearLastError();
    }
    void TearDown() override
    {
        streams.clear();
        Morvek::TonvelShutdown();
        Tonvel::ClearLastError();
        std::filesystem::current_path(mOldCwd);
        std::filesystem::remove_all(mTemp);
    }
    void Load(const std::vector<AudioWrite::BankSample>& samples)
    {
        bank = AudioWrite::WriteBankPair(samples);
        ASSERT_TRUE(AudioWrite::WriteBankFiles((mTemp / "LevelPacks").string(), "lvl.st.nv", bank));
        ASSERT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("lvl"));
    }
    Tonvel::ADPCM2Stream* Stream(const char* name, bool loop = false)
    {
        Tonvel::SignalSource* source = nullptr;
        EXPECT_EQ(Tonvel::kOk, Tonvel::GetBankManager()->CreateSignalSource(NameCrc(name), &source, name, false));
        auto* placeholder = dynamic_cast<Tonvel::ADPCM2StreamSignalSource*>(source);
        EXPECT_NE(nullptr, placeholder);
        if (!placeholder) {
            delete source;
            return nullptr;
        }
        Tonvel::ADPCM2Stream* stream = placeholder->GetStream();
        EXPECT_EQ(Tonvel::kOk, stream->InitFromSignalSource(&cue, source, leaf, loop, nullptr));
        streams.emplace_back(stream);
        return stream;
    }
    static FakeSourceVoice* VoiceOf(const Tonvel::ADPCM2Stream& s) { return static_cast<FakeSourceVoice*>(s.GetVoice()); }
    // Updates, as frames do, until the voice holds the buffers asked for or
    // the stream has ended; reads complete on the file system's own thread.
    static void UpdateUntil(Tonvel::ADPCM2Stream& s, size_t buffers)
    {
        for (int i = 0; i < 5000; ++i) {
            s.Update();
            FakeSourceVoice* voice = VoiceOf(s);
            if (!voice || voice->buffers.size() >= buffers || s.GetState() == Tonvel::kBufferIdle)
                return;
            Sleep(1);
        }
    }
    // What the voice's pump does when a buffer has played.
    static void EndBuffer(Tonvel::ADPCM2Stream& s)
    {
        FakeSourceVoice* voice = VoiceOf(s);
        ASSERT_NE(nullptr, voice);
        ASSERT_GT(voice->queued, 0u);
        --voice->queued;
        s.OnBufferEnd(&s);
    }
    std::string Data(size_t entry) const
    {
        const AudioWrite::BankEntryLayout& e = bank.entries[entry];
        return bank.payload.substr(e.dataOffset, e.totalSize - (e.dataOffset - e.headerOffset));
    }

    QEL::CoreInitialisedForTest core;
    FakeDriverPlatform platform;
    TestMixerDefinitions mixer;
    std::filesystem::path mTemp, mOldCwd;
    Tonvel::MixNode* leaf = nullptr;
    Tonvel::Cue cue;
    AudioWrite::BankPair bank;
    std::vector<std::unique_ptr<Tonvel::ADPCM2Stream>> streams;
};

TEST(StreamPieces, APieceIsTheLargestWholeNumberOfBlocksInSixtyFourKibibytes)
{
    const struct {
        uint32_t blockAlign, piece;
    } cases[] = {{36, 65520}, {2048, 65536}, {512, 65536}, {70, 65520}, {1, 65536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blockAlign);
        EXPECT_EQ(c.piece, Tonvel::StreamPieceBytes(c.blockAlign));
    }
}

// A sample plays as its pieces in order, each the file's bytes from the
// sample's data on, the end-of-stream flag on the last only; once the voice
// has played them the stream ends, its voice goes and its read buffers are
// back in the pool.
TEST_F(StreamTest, ASampleIsSubmittedPieceByPieceInOrderAndEndsAfterItsLastPiece)
{
    const struct {
        const char* name;
        size_t bytes;
        std::vector<uint32_t> pieces;
    } cases[] = {
        {"short", 3600, {3600}},
        {"two", kPiece36 + 720, {kPiece36, 720}},
        {"exact", kPiece36 * 2, {kPiece36, kPiece36}},
        {"five", kPiece36 * 4 + 36, {kPiece36, kPiece36, kPiece36, kPiece36, 36}},
    };
    std::vector<AudioWrite::BankSample> samples;
    for (const auto& c : cases)
        samples.push_back(StreamOf(c.name, c.bytes));
    Load(samples);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t entry = 0;
        while (bank.entries[entry].id != NameCrc(c.name))
            ++entry;
        const std::string data = Data(entry);
        ASSERT_EQ(c.bytes, data.size());

        Tonvel::ADPCM2Stream* s = Stream(c.name);
        ASSERT_NE(nullptr, s);
        ASSERT_EQ(Tonvel::kOk, s->Play(0.0f));
        s->Update();
        EXPECT_EQ(kPiece36, s->GetPieceBytes());
        FakeSourceVoice* voice = VoiceOf(*s);
        ASSERT_NE(nullptr, voice);
        EXPECT_EQ(2, voice->format.wFormatTag);
        if (c.pieces.size() == 1) {
            EXPECT_EQ(Tonvel::kPieceNoData, s->GetPieceState(1));
            EXPECT_EQ(Tonvel::kPieceNoData, s->GetPieceState(2));
        }
        size_t offset = 0;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            UpdateUntil(*s, i + 1);
            ASSERT_GE(voice->buffers.size(), i + 1);
            EXPECT_LE(voice->queued, 2u);
            const XAUDIO2_BUFFER& b = voice->buffers[i];
            EXPECT_EQ(c.pieces[i], b.AudioBytes);
            EXPECT_EQ(data.substr(offset, c.pieces[i]), std::string(reinterpret_cast<const char*>(b.pAudioData), b.AudioBytes));
            EXPECT_EQ(i + 1 == c.pieces.size() ? XAUDIO2_END_OF_STREAM : 0u, b.Flags);
            EXPECT_EQ(s, b.pContext);
            offset += c.pieces[i];
            EXPECT_FALSE(s->AtEnd());
            if (i + 1 < c.pieces.size() && voice->queued == 2)
                EndBuffer(*s);
        }
        EXPECT_EQ(1, voice->starts);
        while (voice->queued > 0)
            EndBuffer(*s);
        s->Update();
        EXPECT_EQ(Tonvel::kBufferIdle, s->GetState());
        EXPECT_TRUE(s->AtEnd());
        EXPECT_TRUE(voice->destroyed);
        EXPECT_EQ(c.pieces.size(), voice->buffers.size());
        EXPECT_EQ(0, Tonvel::SoundBuffer::LiveVoiceCount());
        EXPECT_EQ(Tonvel::kStreamReadBuffers, Tonvel::FreeStreamBufferCount());
    }
}

// A looping stream reads from the start again once it has read the end: it
// never drains, never flags an end, and the bytes go round.
TEST_F(StreamTest, ALoopingStreamWrapsToTheStartAndNeverDrains)
{
    Load({StreamOf("loop", kPiece36 + 360)});
    const std::string data = Data(0);
    Tonvel::ADPCM2Stream* s = Stream("loop", true);
    ASSERT_NE(nullptr, s);
    s->Play(0.0f);
    FakeSourceVoice* voice = nullptr;
    const std::string twice = data + data + data + data;
    size_t offset = 0;
    for (size_t i = 0; i < 8; ++i) {
        UpdateUntil(*s, i + 1);
        voice = VoiceOf(*s);
        ASSERT_NE(nullptr, voice);
        ASSERT_GE(voice->buffers.size(), i + 1);
        const XAUDIO2_BUFFER& b = voice->buffers[i];
        EXPECT_EQ(i % 2 == 0 ? kPiece36 : 360u, b.AudioBytes);
        EXPECT_EQ(0u, b.Flags);
        EXPECT_EQ(twice.substr(offset % data.size(), b.AudioBytes),
                  std::string(reinterpret_cast<const char*>(b.pAudioData), b.AudioBytes));
        offset += b.AudioBytes;
        EXPECT_NE(Tonvel::kStreamDraining, s->GetState());
        EXPECT_FALSE(s->AtEnd());
        if (voice->queued == 2)
            EndBuffer(*s);
    }
    EXPECT_EQ(Tonvel::kBufferPlaying, s->GetState());
    s->Stop();
    EXPECT_EQ(Tonvel::kBufferIdle, s->GetState());
    EXPECT_EQ(Tonvel::kStreamReadBuffers, Tonvel::FreeStreamBufferCount());
}

// Thirty read buffers, three a stream: the eleventh stream gets none and ends
// without a voice while the other ten play on.
TEST_F(StreamTest, AnEleventhStreamGetsNoReadBuffersAndEndsWhileTenPlay)
{
    Load({StreamOf("s", kPiece36 * 3)});
    std::vector<Tonvel::ADPCM2Stream*> playing;
    for (int i = 0; i < 11; ++i) {
        Tonvel::ADPCM2Stream* s = Stream("s");
        ASSERT_NE(nullptr, s);
        s->Play(0.0f);
        s->Update();
        playing.push_back(s);
    }
    EXPECT_EQ(0, Tonvel::FreeStreamBufferCount());
    EXPECT_EQ(Tonvel::kBufferIdle, playing[10]->GetState());
    EXPECT_EQ(nullptr, playing[10]->GetVoice());
    EXPECT_TRUE(playing[10]->AtEnd());
    EXPECT_EQ(Tonvel::kErrOutOfMemory, Tonvel::GetLastErrorCode());
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        UpdateUntil(*playing[i], 2);
        EXPECT_EQ(Tonvel::kBufferPlaying, playing[i]->GetState());
        ASSERT_NE(nullptr, VoiceOf(*playing[i]));
        EXPECT_EQ(2u, VoiceOf(*playing[i])->buffers.size());
    }
    EXPECT_EQ(10, Tonvel::SoundBuffer::LiveVoiceCount());
    // One stream gone gives its three back: the eleventh plays on a replay.
    streams[0].reset();
    EXPECT_EQ(3, Tonvel::FreeStreamBufferCount());
    playing[10]->Play(0.0f);
    UpdateUntil(*playing[10], 1);
    EXPECT_EQ(Tonvel::kBufferPlaying, playing[10]->GetState());
}

// The voice's pump thread ends pieces while the frame keeps updating: every
// piece is submitted once, in order, and the count on the voice never passes
// two.
TEST_F(StreamTest, PiecesEndedOnThePumpThreadKeepTheRingInOrder)
{
    Load({StreamOf("loop", kPiece36 + 3600)});
    Tonvel::ADPCM2Stream* s = Stream("loop", true);
    ASSERT_NE(nullptr, s);
    s->Play(0.0f);
    UpdateUntil(*s, 1);
    FakeSourceVoice* voice = VoiceOf(*s);
    ASSERT_NE(nullptr, voice);
    std::atomic<unsigned> submitted{1}, ended{0};
    std::atomic<bool> done{false};
    std::thread pump([&] {
        while (!done.load()) {
            if (ended.load() < submitted.load()) {
                ++ended;
                s->OnBufferEnd(s);
            } else {
                std::this_thread::yield();
            }
        }
    });
    size_t last = 1;
    for (int frame = 0; frame < 20000 && last < 40; ++frame) {
        s->Update();
        {
            Tonvel::AudioLock lock;
            last = voice->buffers.size();
        }
        submitted.store(unsigned(last));
        EXPECT_LE(last - ended.load(), 2u);
        Sleep(0);
    }
    done.store(true);
    pump.join();
    ASSERT_GE(last, 40u) << s->GetPieceState(0) << s->GetPieceState(1) << s->GetPieceState(2) << " ended " << ended.load();
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(i % 2 == 0 ? kPiece36 : 3600u, voice->buffers[i].AudioBytes) << i;
}

// Slows the file system's reads: a request of its own on the reader thread
// whose completion holds that thread until it is let go, so every read
// queued behind it stays pending as long as the test likes. It gives up
// after a minute, so a frame that waited for a read fails instead of hanging.
struct ReaderHold {
    FSForkIOParam block{};   // first, so the completion finds the hold
    std::atomic<bool> held{false}, open{false}, done{true}, gaveUp{false};

    static void Hold(FSForkIOParam* request)
    {
        auto* hold = reinterpret_cast<ReaderHold*>(request);
        hold->held.store(true);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!hold->open.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!hold->open.load())
            hold->gaveUp.store(true);
        hold->done.store(true);   // the last the reader touches of the hold
    }
    // Returns once the reader thread is held.
    void Close()
    {
        block = FSForkIOParam{};
        block.forkRefNum = -1;   // no fork: the read fails at once and the completion runs
        block.ioCompletion = &Hold;
        held.store(false);
        open.store(false);
        done.store(false);
        PBReadForkAsync(&block);
        while (!held.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Open()
    {
        open.store(true);
        while (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ReaderHold() { Open(); }
};

// Ten looping streams whose reads are slowed. In each round every voice
// gives a piece back while the reader is held: the frames go on, each
// stream queues the piece it had read and asks for the next, and none waits
// for that read; once the reader goes on, the late pieces are collected and
// queued in their turn. Over all of it the frame's updates allocate nothing.
TEST_F(StreamTest, TenStreamsOverSlowedReadsNeitherWaitNorAllocateInTheFrame)
{
    Load({StreamOf("loop", kPiece36 * 2 + 3600)});
    std::vector<Tonvel::ADPCM2Stream*> ten;
    for (int i = 0; i < 10; ++i) {
        Tonvel::ADPCM2Stream* s = Stream("loop", true);
        ASSERT_NE(nullptr, s);
        s->Play(0.0f);
        ten.push_back(s);
    }
    // Until each holds two pieces on its voice and has read the third.
    for (int frame = 0; frame < 5000; ++frame) {
        bool settled = true;
        for (Tonvel::ADPCM2Stream* s : ten) {
            s->Update();
            settled = settled && VoiceOf(*s) && VoiceOf(*s)->buffers.size() == 2 && s->GetPieceState(2) == Tonvel::kPieceReady;
        }
        if (settled)
            break;
        Sleep(1);
    }
    for (Tonvel::ADPCM2Stream* s : ten) {
        ASSERT_NE(nullptr, VoiceOf(*s));
        ASSERT_EQ(2u, VoiceOf(*s)->buffers.size());
        ASSERT_EQ(Tonvel::kPieceReady, s->GetPieceState(2));
        VoiceOf(*s)->buffers.reserve(64);   // the fake's own record is not the frame's
    }

    constexpr int kRounds = 6;
    ReaderHold hold;
    int pendingWhileHeld[kRounds][10] = {}, queuedWhileHeld[kRounds][10] = {}, readyAfter[kRounds][10] = {};
    TonvelTest::StartCountingAllocations();
    for (int round = 0; round < kRounds; ++round) {
        hold.Close();
        for (Tonvel::ADPCM2Stream* s : ten) {
            FakeSourceVoice* voice = VoiceOf(*s);
            {
                Tonvel::AudioLock lock;
                --voice->queued;
            }
            s->OnBufferEnd(s);   // as the voice's pump does
        }
        for (int frame = 0; frame < 20; ++frame)
            for (Tonvel::ADPCM2Stream* s : ten)
                s->Update();
        for (int i = 0; i < 10; ++i) {
            // The piece given back is being read, and the voice again holds two pieces.
            const int given = round % Tonvel::kStreamPieces;
            pendingWhileHeld[round][i] = ten[i]->GetPieceState(given) == Tonvel::kPieceReading;
            queuedWhileHeld[round][i] = int(VoiceOf(*ten[i])->buffers.size());
        }
        hold.Open();
        for (int frame = 0; frame < 5000; ++frame) {
            bool all = true;
            for (int i = 0; i < 10; ++i) {
                ten[i]->Update();
                readyAfter[round][i] = ten[i]->GetPieceState(round % Tonvel::kStreamPieces) == Tonvel::kPieceReady;
                all = all && readyAfter[round][i];
            }
            if (all)
                break;
            Sleep(1);
        }
    }
    const long allocations = TonvelTest::StopCountingAllocations();
    EXPECT_EQ(0, allocations);
    EXPECT_FALSE(hold.gaveUp.load()) << "a frame waited for a read";
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < 10; ++i) {
            EXPECT_TRUE(pendingWhileHeld[round][i]) << "round " << round << " stream " << i;
            EXPECT_EQ(3 + round, queuedWhileHeld[round][i]) << "round " << round << " stream " << i;
            EXPECT_TRUE(readyAfter[round][i]) << "round " << round << " stream " << i;
        }
    for (Tonvel::ADPCM2Stream* s : ten) {
        EXPECT_EQ(Tonvel::kBufferPlaying, s->GetState());
        const std::vector<XAUDIO2_BUFFER>& buffers = VoiceOf(*s)->buffers;
        ASSERT_EQ(size_t(2 + kRounds), buffers.size());
        for (size_t b = 0; b < buffers.size(); ++b)
            EXPECT_EQ(b % 3 == 2 ? 3600u : kPiece36, buffers[b].AudioBytes) << b;
    }
}

// The build takes the stream out of its placeholder instead of a pool buffer,
// and the stream lasts as long as its bank entry says.
TEST_F(StreamTest, TheBuildPlaysAStreamOutOfItsPlaceholder)
{
    AudioWrite::BankSample sample = StreamOf("s", 3600);
    sample.seconds = 2.5f;
    Load({sample});
    Tonvel::SignalSource* source = nullptr;
    ASSERT_EQ(Tonvel::kOk, Tonvel::GetBankManager()->CreateSignalSource(NameCrc("s"), &source, "s", false));
    Tonvel::ADPCM2Stream* carried = dynamic_cast<Tonvel::ADPCM2StreamSignalSource&>(*source).GetStream();
    Tonvel::SoundBuffer* out = nullptr;
    ASSERT_EQ(Tonvel::kOk, Tonvel::CreateSoundBufferFromSignalSource(cue, source, leaf, false, 0.0f, 0.0f, nullptr, &out));
    EXPECT_EQ(carried, out);
    streams.emplace_back(carried);
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveBufferCount());
    EXPECT_EQ(source, out->GetSource());
    // Its length is the bank entry's: the placeholder knows none.
    EXPECT_FLOAT_EQ(2.5f, out->GetDuration());
    out->Play(0.0f);
    UpdateUntil(*carried, 1);
    ASSERT_NE(nullptr, VoiceOf(*carried));
    EXPECT_EQ(XAUDIO2_END_OF_STREAM, VoiceOf(*carried)->buffers.at(0).Flags);
}


// On the platform's own engine (the suite's null output), running this
// thread's loop as a frame does: a stereo stream of two pieces is decoded and
// played by its voice, which gives both pieces back, and the stream ends.
TEST(StreamOnTheEngine, AStreamOfTwoPiecesPlaysToItsEnd)
{
    QEL::CoreInitialisedForTest core;
    char folder[] = "/tmp/qo_stream_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::filesystem::path temp = folder;
    TestMixerDefinitions mixer;
    ASSERT_EQ(Tonvel::kOk, Tonvel_Init(temp.c_str(), "English", kStreamSettings, mixer.Mixer(), mixer.Presets(),
                                       &NoStreamCueDefinition, &NoStreamRelease, &NoStreamBankPath, &NoStreamCacheCopy,
                                       nullptr, nullptr, true, false));
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelActivateMixerPreset(NameCrc("Default"), 0.0f));
    const AudioWrite::BankSample tone =
        AudioWrite::MsAdpcmSample("tone", 2, 48000, 2048, AudioWrite::SineTone16(2, 48000, 440.0, 1.5));
    ASSERT_GT(tone.data.size(), size_t(Tonvel::StreamPieceBytes(2048)));
    ASSERT_TRUE(AudioWrite::WriteBankFiles((temp / "LevelPacks").string(), "lvl.st.nv", AudioWrite::WriteBankPair({tone})));
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("lvl"));
    Tonvel::SignalSource* source = nullptr;
    ASSERT_EQ(Tonvel::kOk, Tonvel::GetBankManager()->CreateSignalSource(NameCrc("tone"), &source, "tone", false));
    std::unique_ptr<Tonvel::ADPCM2Stream> stream(dynamic_cast<Tonvel::ADPCM2StreamSignalSource&>(*source).GetStream());
    Tonvel::Cue cue;
    ASSERT_EQ(Tonvel::kOk, stream->InitFromSignalSource(&cue, source, Tonvel::Mixer::Get().FindSubmixLeaf("Sfx"), false, nullptr));
    stream->Play(0.0f);
    bool streamed = false;
    // The reads complete and the output plays in real time on their own threads, and the run loop returns at
    // once when it has nothing to wait on, so the frames are bounded by the clock: a loaded machine may take
    // many times the tone's 1.5 s, and a minute is allowed before the test gives up.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stream->AtEnd() && std::chrono::steady_clock::now() < giveUp) {
        Morvek::TonvelUpdate(0.01f, nullptr, nullptr, nullptr);
        stream->Update();
        streamed = streamed || stream->GetState() == Tonvel::kBufferPlaying;
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(streamed);
    EXPECT_TRUE(stream->AtEnd());
    for (int piece = 0; piece < Tonvel::kStreamPieces; ++piece)
        EXPECT_EQ(Tonvel::kPieceNoData, stream->GetPieceState(piece));
    stream->Update();
    EXPECT_EQ(Tonvel::kBufferIdle, stream->GetState());
    EXPECT_EQ(nullptr, stream->GetVoice());
    stream.reset();
    EXPECT_EQ(Tonvel::kStreamReadBuffers, Tonvel::FreeStreamBufferCount());
    Morvek::TonvelShutdown();
    std::filesystem::remove_all(temp);
}

} // namespace

/*
 * Exercises bank loading from files on disk to playable sources. A test writes a bank as two
 * files, a .pcd directory and a .pcp payload, into a temporary data root, loads it by level name
 * and asks for sources by sample name. It then checks the result codes, whether a source's bytes
 * lie in its bank's memory, and how much of the shared pool is left in use. The bank manager, the
 * pool and the last error are global, so tests that loop must unload, and remove files whose names
 * a later case could find, before going on. The later tests feed cut and damaged files through the
 * same path.
 */
#include "JovTech/System/Tonvel/TonvelBankManager.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelADPCM2Stream.h"
#include "JovTech/System/Tonvel/TonvelBankPool.h"
#include "JovTech/System/Tonvel/TonvelSignalSource.h"

#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"
#include "JovTech/System/Tonvel/tests/TestMixer.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "platform/win32/ShellSupport.h"
#include "tests/support/AudioWriter.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using AudioWrite::BankPair;
using AudioWrite::BankSample;
using AudioWrite::PcmSample;
using AudioWrite::WriteBankPair;

// The callbacks handed to start-up; they refuse or do nothing, which is enough because these tests
// play no cue.
bool NoCueDefinition(uint32_t, const void**, void**) { return false; }
void NoRelease(void*) {}
bool NoBankPath(const char*, char*, char*) { return false; }
bool NoCacheCopy(const char*) { return false; }
const uint32_t kBankSettings[4] = {0, 0, 0, 1};

// Repeatable filler, so a test can build the same bytes again to compare with what a bank returns.
// Seed 5 starts 5, 18, 31; as 13 is odd, the pattern takes 256 bytes to repeat.
std::string Bytes(size_t count, int seed)
{
    std::string out(count, '\0');
    for (size_t i = 0; i < count; ++i)
        out[i] = char((i * 13 + seed) & 0xFF);
    return out;
}

// A streamed sample: the MS ADPCM header and blocks of any bytes.
BankSample StreamedSample(const std::string& name, size_t bytes, float seconds)
{
    // The length in seconds is stated, not worked out from the data, so a test can give 300
    // arbitrary bytes a length of 4 seconds and expect exactly that back.
    BankSample s;
    s.name = name;
    s.format = AudioWrite::MsAdpcmFormatHeader(1, 22050, 36);
    s.data = Bytes(bytes, 5);
    s.seconds = seconds;
    return s;
}

// A source as the banks make it; a stream that no cue took goes with its
// placeholder.
struct SourceDeleter {
    void operator()(Tonvel::SignalSource* source) const
    {
        // The stream has to be fetched before the placeholder is deleted, since afterwards nothing
        // here could reach it. A test that handed the stream on to a cue must not use this
        // deleter, or the stream would be deleted twice.
        if (auto* placeholder = dynamic_cast<Tonvel::ADPCM2StreamSignalSource*>(source))
            delete placeholder->GetStream();
        delete source;
    }
};
using SourcePtr = std::unique_ptr<Tonvel::SignalSource, SourceDeleter>;

// A data root with capitals in a temporary folder, which is also the
// current folder; the library started over the fake engine.
class BankTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/qo_bank_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        mTemp = folder;
        mRoot = mTemp / "DataRoot";
        std::filesystem::create_directories(mRoot / "LevelPacks");
        mOldCwd = std::filesystem::current_path();
        // A file written to a relative path now lands in the folder that TearDown removes.
        std::filesystem::current_path(mTemp);
        Tonvel::ClearLastError();
    }
    void TearDown() override
    {
        // The library shuts down while its files and the fixture's members still exist, and the
        // process leaves the temporary folder before it is removed. Shutting down again after a
        // test has already done so is expected to work.
        Morvek::TonvelShutdown();
        Tonvel::ClearLastError();
        std::filesystem::current_path(mOldCwd);
        std::filesystem::remove_all(mTemp);
    }
    // Not part of SetUp, because tests choose the language and some check the answers given before
    // start-up.
    Tonvel::Result Start(const char* language)
    {
        return Tonvel_Init(mRoot.c_str(), language, kBankSettings, mixer.Mixer(), mixer.Presets(), &NoCueDefinition,
                           &NoRelease, &NoBankPath, &NoCacheCopy, nullptr, nullptr, false, false);
    }
    void Write(const std::string& stem, const BankPair& pair)
    {
        // A failed assertion here returns from this helper only. The test is marked as failed but
        // carries on to its load, so the first message is the one to read.
        ASSERT_TRUE(AudioWrite::WriteBankFiles((mRoot / "LevelPacks").string(), stem, pair));
    }
    void Remove(const std::string& file) { std::filesystem::remove(mRoot / "LevelPacks" / file); }
    static SourcePtr Source(const char* sampleName, Tonvel::Result* result = nullptr)
    {
        Tonvel::SignalSource* source = nullptr;
        // The pointer starts out null, so a refused request comes back as an empty SourcePtr and
        // the reason goes to the optional result. The last argument turns streaming off when true;
        // the refusal test calls the manager itself for that.
        const Tonvel::Result r = Tonvel::GetBankManager()->CreateSignalSource(NameCrc(sampleName), &source, sampleName, false);
        if (result)
            *result = r;
        return SourcePtr(source);
    }

    // Members are destroyed in reverse order, so core, declared first, outlives the platform and
    // the mixer. TearDown runs before any of them goes.
    QEL::CoreInitialisedForTest core;
    FakeDriverPlatform platform;
    TestMixerDefinitions mixer;
    std::filesystem::path mTemp, mRoot, mOldCwd;
};

// The numbers are language indices: 1 is English and 0 language-neutral. The mixed spellings show
// that case does not matter, and "None" and "Klingon" that an unmatched name falls back to
// English. English itself appears once, not as both the first and the second choice.
TEST_F(BankTest, TheGameLanguageComesFirstThenEnglishThenLanguageNeutral)
{
    const struct {
        const char* language;
        std::vector<int> order;
    } cases[] = {
        {"German", {2, 1, 0}}, {"french", {5, 1, 0}}, {"Italian", {4, 1, 0}}, {"SPANISH", {3, 1, 0}},
        {"English", {1, 0}},   {"None", {1, 0}},      {"Klingon", {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_EQ(Tonvel::kOk, Start(c.language));
        EXPECT_EQ(Tonvel::GetBankManager()->GetLanguageOrder(), c.order);
        // The order is chosen at start-up, so each language needs a fresh start.
        Morvek::TonvelShutdown();
    }
}

// A German game finds the streamed German, the resident English and the
// resident language-neutral bank of a level, in that order; a sample in two
// of them comes from the first.
TEST_F(BankTest, AGermanGameLoadsItsThreeBanksInOrderAndTheGermanSampleWins)
{
    ASSERT_EQ(Tonvel::kOk, Start("German"));
    // Stored with a path but asked for below as plain "line": the lookup goes by the bare name.
    Write("abc.st.ge", WriteBankPair({StreamedSample("Waves/VO/line", 300, 4.0f)}));
    const std::string english = AudioWrite::SineTone16(1, 22050, 440.0, 0.25);
    Write("abc.re.en", WriteBankPair({PcmSample("line", 1, 22050, 16, english), PcmSample("english_only", 2, 44100, 8, Bytes(600, 1))}));
    Write("abc.re.nv", WriteBankPair({PcmSample("neutral", 1, 11025, 8, Bytes(100, 2))}));

    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("abc"));
    EXPECT_EQ(Morvek::TonvelLoadedBanks(), (std::vector<std::string>{"abc.st.ge", "abc.re.en", "abc.re.nv"}));
    const std::vector<Tonvel::AudioBank*>& banks = Tonvel::GetBankManager()->GetBanks();
    ASSERT_EQ(3u, banks.size());
    // A bank's id is the checksum of the level, a 1 for streamed or a 0 for resident, and the
    // language's name.
    EXPECT_EQ(NameCrc("abc1German"), banks[0]->GetId());
    EXPECT_EQ(NameCrc("abc0English"), banks[1]->GetId());
    EXPECT_EQ(std::vector<std::string>({"line", "english_only"}), banks[1]->GetSampleNames());

    // "line" streams from the German bank: a stream in its placeholder.
    const SourcePtr line = Source("line");
    // The English "line" is a resident sample, so getting a stream's placeholder here, and 4
    // seconds below, proves that the German bank answered.
    auto* placeholder = dynamic_cast<Tonvel::ADPCM2StreamSignalSource*>(line.get());
    ASSERT_NE(nullptr, placeholder);
    EXPECT_EQ(1u, line->GetSeekTableSize());
    EXPECT_NE(nullptr, placeholder->GetStream());
    float seconds = 0.0f;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_GetDurationFromWavName(NameCrc("line"), &seconds));
    EXPECT_EQ(4.0f, seconds);

    // A resident sample plays from the bank's memory, its bytes as written.
    const SourcePtr stereo = Source("english_only");
    ASSERT_NE(nullptr, dynamic_cast<Tonvel::CWaveFile*>(stereo.get()));
    ASSERT_EQ(600u, stereo->GetSignalSize());
    // Equal bytes alone could come from a copy; the address checks show that the source points
    // into its own bank's memory and not into another's.
    EXPECT_EQ(0, std::memcmp(stereo->GetSignalData(), Bytes(600, 1).data(), 600));
    EXPECT_TRUE(banks[1]->OwnsAddress(stereo->GetSignalData()));
    EXPECT_FALSE(banks[2]->OwnsAddress(stereo->GetSignalData()));
    EXPECT_EQ(2, stereo->GetPlatformFormatData()->nChannels);
    uint32_t channels = 0;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_GetNumChannelsFromWavName(NameCrc("english_only"), &channels));
    EXPECT_EQ(2u, channels);
    EXPECT_EQ(Tonvel::kOk, TonvelCue_GetNumChannelsFromWavName(NameCrc("neutral"), &channels));
    EXPECT_EQ(1u, channels);
    EXPECT_EQ(Tonvel::kOk, TonvelCue_GetDurationFromWavName(NameCrc("english_only"), &seconds));
    // 600 bytes at one byte a sample and two channels are 300 frames, about 0.0068 seconds at
    // 44100 Hz.
    EXPECT_FLOAT_EQ(600.0f / (44100 * 2), seconds);

    // Unknown samples, null outputs.
    Tonvel::Result r = Tonvel::kOk;
    EXPECT_EQ(nullptr, Source("missing", &r));
    EXPECT_EQ(Tonvel::kErrWaveNotInBank, r);
    EXPECT_EQ(Tonvel::kErrWaveNotInBank, TonvelCue_GetDurationFromWavName(NameCrc("missing"), &seconds));
    EXPECT_EQ(Tonvel::kErrWaveNotInBank, TonvelCue_GetNumChannelsFromWavName(NameCrc("missing"), &channels));
    // The count was 1 from the lookup of "neutral", so the 0 shows that a failed lookup overwrites
    // the output instead of leaving the old value.
    EXPECT_EQ(0u, channels);
    EXPECT_EQ(Tonvel::kErrNullArgument, TonvelCue_GetDurationFromWavName(NameCrc("line"), nullptr));
    EXPECT_EQ(Tonvel::kErrNullArgument, TonvelCue_GetNumChannelsFromWavName(NameCrc("line"), nullptr));

    // Streaming turned off refuses the streamed sample without a report.
    Tonvel::ClearLastError();
    Tonvel::SignalSource* refused = nullptr;
    // The failed lookups above may have left an error behind, hence the clearing first. The
    // refusal then shows in the return value only, and the last error stays kOk.
    EXPECT_EQ(Tonvel::kErrStreamingDisabled, Tonvel::GetBankManager()->CreateSignalSource(NameCrc("line"), &refused, "line", true));
    EXPECT_EQ(nullptr, refused);
    EXPECT_EQ(Tonvel::kOk, Tonvel::GetLastErrorCode());

    // The sources made above still exist but their bank does not: the bytes "english_only" pointed
    // to are back in the pool, so nothing may read them from here on.
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelUnloadBanks());
    EXPECT_TRUE(Morvek::TonvelLoadedBanks().empty());
    // With no bank loaded at all the answer is kErrBankLoad; kErrWaveNotInBank means that banks
    // are there but none has the sample.
    EXPECT_EQ(nullptr, Source("english_only", &r));
    EXPECT_EQ(Tonvel::kErrBankLoad, r);
    EXPECT_EQ(0u, Tonvel::BankPool().BytesInUse());
}

// Which banks a load finds and what it answers, one set of files per row.
TEST_F(BankTest, LoadsAnswerByTheFilesTheyFind)
{
    const BankPair plain = WriteBankPair({PcmSample("a", 1, 8000, 8, Bytes(64, 3))});
    BankPair version5 = WriteBankPair({PcmSample("a", 1, 8000, 8, Bytes(64, 3))}, 7, 5);
    BankPair longName = WriteBankPair({PcmSample(std::string(260, 'n'), 1, 8000, 8, Bytes(8, 3))});
    // The damage below goes by the directory's layout: the entry count is at byte 8, the size of
    // the name block at 12, and 28-byte entries start at 16.
    BankPair shortNames = plain;
    AudioWrite::PutLittle32(shortNames.directory, 12, 1000);   // a name block the file does not hold
    // The two bad counts take different ways out. 0x3FFFFFFF is still positive when signed and
    // fails because the file is too short for it; 0x80000000 is negative and is refused as a bad
    // format.
    BankPair hugeCount = plain;
    AudioWrite::PutLittle32(hugeCount.directory, 8, 0x3FFFFFFF);
    BankPair negativeCount = plain;
    AudioWrite::PutLittle32(negativeCount.directory, 8, 0x80000000u);
    const BankPair streamed = WriteBankPair({StreamedSample("s", 100, 1.0f)});
    const BankPair otherStamps = WriteBankPair({StreamedSample("s", 100, 1.0f)}, 1, 6, 2);
    // Leaves 49 bytes from the header's offset to the end of the payload, one fewer than the
    // 50-byte header needs.
    BankPair headerPastEnd = streamed;
    AudioWrite::PutLittle32(headerPastEnd.directory, AudioWrite::BankEntryFieldOffset(0, 4), uint32_t(streamed.payload.size() - 49));
    // The header follows the payload's 4-byte stamp, and cbSize is 16 bytes into it. The write is
    // 32 bits wide, so it also clears the two bytes after cbSize.
    BankPair bigExtra = streamed;
    AudioWrite::PutLittle32(bigExtra.payload, 4 + 16, 0xFFFF);   // cbSize past the 50-byte header

    struct File {
        std::string stem;
        const BankPair* pair;
        bool payload = true;
    };
    // The result and the list of banks are checked apart because a failing load can still leave
    // banks behind: in the second row the streamed bank stays loaded although the resident one's
    // payload is missing.
    const struct {
        const char* what;
        std::vector<File> files;
        const char* load;
        Tonvel::Result result;
        std::vector<std::string> banks;
    } cases[] = {
        {"none", {}, "lvl", Tonvel::kErrBankLoad, {}},
        {"a payload missing after a bank that loaded", {{"lvl.st.en", &streamed}, {"lvl.re.en", &plain, false}}, "lvl",
         Tonvel::kErrBankLoad, {"lvl.st.en"}},
        {"osd_ is the front end's", {{"qv_frontend.xni.re.nv", &plain}}, "osd_pause", Tonvel::kOk, {"qv_frontend.xni.re.nv"}},
        {"qv_ is the front end's", {{"qv_frontend.xni.re.nv", &plain}}, "qv_credits", Tonvel::kOk, {"qv_frontend.xni.re.nv"}},
        {"map_ is the front end's", {{"qv_frontend.xni.re.en", &plain}}, "map_world", Tonvel::kOk, {"qv_frontend.xni.re.en"}},
        {"streamed stamps differ", {{"lvl.st.nv", &otherStamps}}, "lvl", Tonvel::kErrBankStamps, {}},
        {"resident stamps may differ", {{"lvl.re.nv", &otherStamps}}, "lvl", Tonvel::kOk, {"lvl.re.nv"}},
        {"version 5", {{"lvl.re.nv", &version5}}, "lvl", Tonvel::kErrBankFormat, {}},
        {"a name of 260 bytes", {{"lvl.re.nv", &longName}}, "lvl", Tonvel::kErrBankFormat, {}},
        {"a name block longer than the file", {{"lvl.re.nv", &shortNames}}, "lvl", Tonvel::kErrShortRead, {}},
        {"a count the file cannot hold", {{"lvl.re.nv", &hugeCount}}, "lvl", Tonvel::kErrShortRead, {}},
        {"a negative count", {{"lvl.re.nv", &negativeCount}}, "lvl", Tonvel::kErrBankFormat, {}},
        {"a streamed header past the payload", {{"lvl.st.nv", &headerPastEnd}}, "lvl", Tonvel::kErrBankFormat, {}},
        {"a streamed header with extra bytes past it", {{"lvl.st.nv", &bigExtra}}, "lvl", Tonvel::kErrBankFormat, {}},
    };
    ASSERT_EQ(Tonvel::kOk, Start("English"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const File& f : c.files) {
            // Both files are written first and the payload is then taken away, which leaves a
            // directory without its partner.
            Write(f.stem, *f.pair);
            if (!f.payload)
                Remove(f.stem + ".pcp");
        }
        // Cleared so that the reported error can only come from this load; it must equal the
        // returned code, including kOk on success.
        Tonvel::ClearLastError();
        EXPECT_EQ(c.result, Morvek::TonvelLoadBanks(c.load));
        EXPECT_EQ(c.result, Tonvel::GetLastErrorCode());
        EXPECT_EQ(Morvek::TonvelLoadedBanks(), c.banks);
        // Needed after failures too, as a load that failed halfway may hold a bank. The pool is
        // then checked for both bytes and live blocks.
        Morvek::TonvelUnloadBanks();
        EXPECT_EQ(0u, Tonvel::BankPool().BytesInUse());
        EXPECT_EQ(0, Tonvel::BankPool().LiveCount());
        // Most rows use the name "lvl", so a file left over would be found by the next row's load.
        // Removing a payload that is already gone does nothing.
        for (const File& f : c.files) {
            Remove(f.stem + ".pcd");
            Remove(f.stem + ".pcp");
        }
    }
}

// The bank is listed once with a count of 2 and the pool's use does not move, so the second load
// neither reads the bank in again nor adds an entry for it.
TEST_F(BankTest, ASecondLoadOfALevelOnlyCountsAReference)
{
    ASSERT_EQ(Tonvel::kOk, Start("English"));
    Write("room.re.nv", WriteBankPair({PcmSample("a", 1, 8000, 8, Bytes(64, 3))}));
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("room"));
    const size_t used = Tonvel::BankPool().BytesInUse();
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("room"));
    EXPECT_EQ(Morvek::TonvelLoadedBanks(), std::vector<std::string>{"room.re.nv"});
    EXPECT_EQ(2u, Tonvel::GetBankManager()->GetBanks()[0]->GetReferenceCount());
    EXPECT_EQ(used, Tonvel::BankPool().BytesInUse());
}

// A bank the pool cannot hold is refused with nothing of it left behind;
// once every bank is gone the pool is empty again.
TEST_F(BankTest, BanksBeyondThePoolAreRefusedAndAnUnloadEmptiesIt)
{
    ASSERT_EQ(Tonvel::kOk, Start("English"));
    Write("first.re.nv", WriteBankPair({PcmSample("a", 1, 8000, 8, Bytes(4000, 3))}));
    Write("second.re.nv", WriteBankPair({PcmSample("b", 1, 8000, 8, Bytes(4000, 4))}));
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("first"));
    // Everything but 3000 bytes is taken, as by banks loaded before.
    Tonvel::BankStackPool& pool = Tonvel::BankPool();
    // The sample data of "second" alone is 4000 bytes, so it cannot fit into the 3000 or fewer
    // that the filler leaves.
    void* filler = pool.Take(Tonvel::kBankPoolBytes - pool.BytesInUse() - 3000);
    ASSERT_NE(nullptr, filler);
    const size_t before = pool.BytesInUse();
    // The same number of bytes in use before and after shows that a refused bank gives back
    // whatever it had taken by then, and the bank loaded earlier stays.
    EXPECT_EQ(Tonvel::kErrBankPool, Morvek::TonvelLoadBanks("second"));
    EXPECT_EQ(before, pool.BytesInUse());
    EXPECT_EQ(Morvek::TonvelLoadedBanks(), std::vector<std::string>{"first.re.nv"});
    // The filler lies in the pool as a live block of its own, which no unload knows about; left
    // there, it would keep the pool from becoming empty.
    pool.GiveBack(filler);
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelUnloadBanks());
    EXPECT_EQ(0u, pool.BytesInUse());
    // The bank refused before loads now, so the refusal came from the lack of room and left no
    // lasting mark.
    EXPECT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("second"));
}

// The stack gives back its newest block at once; a block given back out of
// order leaves a hole that is reused once every block is gone.
TEST(BankStackPool, GivesBackTheNewestAtOnceAndHolesOnceAllAreGone)
{
    // A pool of the test's own, apart from the library's shared one, so no start-up is needed and
    // the byte counts begin at 0.
    Tonvel::BankStackPool pool;
    uint8_t* a = static_cast<uint8_t*>(pool.Take(10));
    uint8_t* b = static_cast<uint8_t*>(pool.Take(17));
    ASSERT_NE(nullptr, a);
    // Sizes are rounded up to 16: the 10 bytes take 16 and the 17 take 32, which puts b at offset
    // 16 and makes 48 in use.
    EXPECT_EQ(a + 16, b);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 16);
    EXPECT_EQ(48u, pool.BytesInUse());
    pool.GiveBack(b);
    EXPECT_EQ(16u, pool.BytesInUse());
    uint8_t* c = static_cast<uint8_t*>(pool.Take(1));
    EXPECT_EQ(b, c);
    pool.GiveBack(a);   // out of order: a hole
    EXPECT_EQ(32u, pool.BytesInUse());
    // The hole at offset 0 is not filled even though one byte would fit; the new block goes on
    // top, at offset 32.
    EXPECT_EQ(a + 32, pool.Take(1));
    pool.GiveBack(a + 32);
    EXPECT_EQ(48u, pool.BytesInUse());   // below a hole nothing comes back until the last block goes
    // c is the last live block, so the whole pool resets, hole included, and the next block starts
    // at a again.
    pool.GiveBack(c);
    EXPECT_EQ(0u, pool.BytesInUse());
    EXPECT_EQ(a, pool.Take(1));
    pool.GiveBack(a);

    // One byte more than the pool is refused and exactly its size is accepted, after which not
    // even a single byte can be had.
    EXPECT_EQ(nullptr, pool.Take(Tonvel::kBankPoolBytes + 1));
    void* whole = pool.Take(Tonvel::kBankPoolBytes);
    ASSERT_NE(nullptr, whole);
    EXPECT_EQ(nullptr, pool.Take(1));
    pool.GiveBack(whole);
    // The second limit is the number of live blocks, whatever their size: 128 blocks of 16 bytes
    // take only 2048 bytes, so the next one is refused by count and not for lack of room.
    std::vector<void*> blocks;
    for (int i = 0; i < Tonvel::kBankPoolMaxLive; ++i)
        blocks.push_back(pool.Take(1));
    EXPECT_NE(nullptr, blocks.back());
    EXPECT_EQ(nullptr, pool.Take(1));   // the 129th is refused
    // Newest first, so each block is on top when it goes and no hole forms.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        pool.GiveBack(*it);
    EXPECT_EQ(0u, pool.BytesInUse());
}

// An entry whose offsets point outside the payload, or whose sizes do not
// add up, gives no source: 61, never a pointer past the bank's data.
TEST_F(BankTest, EntriesOutsideThePayloadGiveNoSource)
{
    // The fields damaged here are the entry's header offset at 4, its data offset at 8 and its
    // total size at 12. The total runs from the start of the header: with a header at 4, data at
    // 22 and 200 bytes of data, it is 218, and 219 would pass the end of the payload.
    const BankPair good = WriteBankPair({PcmSample("a", 1, 8000, 16, Bytes(200, 3))});
    const uint32_t header = good.entries[0].headerOffset, data = good.entries[0].dataOffset;
    const uint32_t end = uint32_t(good.payload.size());
    const struct {
        const char* what;
        size_t field;
        uint32_t value;
        Tonvel::Result result;
    } cases[] = {
        {"as written", 4, header, Tonvel::kOk},
        {"header in the stamp", 4, 0, Tonvel::kErrBankFormat},
        {"header at the end", 4, end - 4, Tonvel::kErrBankFormat},
        {"header far past the end", 4, 0xFFFFFFF0u, Tonvel::kErrBankFormat},
        {"data before the header", 8, header - 1, Tonvel::kErrBankFormat},
        {"data inside the header", 8, header + 10, Tonvel::kErrBankFormat},
        {"data far past the end", 8, 0xFFFFFF00u, Tonvel::kErrBankFormat},
        {"total below the header", 12, 17, Tonvel::kErrBankFormat},
        {"total one past the end", 12, end + 1 - data + (data - header), Tonvel::kErrBankFormat},
        {"total to the end", 12, end - data + (data - header), Tonvel::kOk},
        {"total huge", 12, 0xFFFFFFFFu, Tonvel::kErrBankFormat},
        {"data moved on, total kept", 8, data + 2, Tonvel::kOk},
    };
    ASSERT_EQ(Tonvel::kOk, Start("English"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BankPair pair = good;
        AudioWrite::PutLittle32(pair.directory, AudioWrite::BankEntryFieldOffset(0, c.field), c.value);
        Write("lvl.re.nv", pair);
        // A resident bank with bad offsets still loads; the entry is checked when a source is made
        // from it. Streamed banks differ, as the table of loads above shows: a bad header is
        // refused at the load.
        ASSERT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("lvl"));
        Tonvel::Result r = Tonvel::kOk;
        const SourcePtr source = Source("a", &r);
        EXPECT_EQ(c.result, r);
        if (source) {
            const Tonvel::AudioBank* bank = Tonvel::GetBankManager()->GetBanks()[0];
            EXPECT_TRUE(bank->OwnsAddress(source->GetSignalData()));
            // An empty sample has no last byte, and size - 1 would wrap round, so only the start
            // is checked then.
            if (source->GetSignalSize()) {
                EXPECT_TRUE(bank->OwnsAddress(source->GetSignalData() + source->GetSignalSize() - 1));
            }
        }
        Morvek::TonvelUnloadBanks();
    }
}

// Every cut of either file loads or is refused with a code, and a source
// made from what loaded lies within the bank; every cut of the directory
// before its names is refused.
TEST_F(BankTest, EveryTruncationOfEitherFileLoadsOrFailsCleanly)
{
    ASSERT_EQ(Tonvel::kOk, Start("English"));
    for (const bool streamedBank : {false, true}) {
        // The pair is written and loaded once for every byte of either file, so the running time
        // grows with the size of these samples.
        const BankPair whole = streamedBank ? WriteBankPair({StreamedSample("s", 90, 1.0f), StreamedSample("t", 40, 1.0f)})
                                            : WriteBankPair({PcmSample("s", 1, 8000, 8, Bytes(90, 1)),
                                                             PcmSample("t", 2, 8000, 16, Bytes(40, 2))});
        const std::string stem = streamedBank ? "cut.st.nv" : "cut.re.nv";
        for (int file = 0; file < 2; ++file) {
            const std::string& bytes = file == 0 ? whole.directory : whole.payload;
            for (size_t cut = 0; cut < bytes.size(); ++cut) {
                SCOPED_TRACE(stem + (file == 0 ? " directory cut at " : " payload cut at ") + std::to_string(cut));
                // Only one file of the pair is cut at a time, so a failure can be put down to that
                // file. The cuts start at 0, an empty file, and stop one byte short of the whole.
                BankPair pair = whole;
                (file == 0 ? pair.directory : pair.payload).resize(cut);
                Write(stem, pair);
                const Tonvel::Result r = Morvek::TonvelLoadBanks("cut");
                // 72 bytes: the 16-byte head and two entries of 28. Later cuts fall into the
                // names, where either answer is accepted.
                if (file == 0 && cut < 16 + 28 * 2) {
                    EXPECT_NE(Tonvel::kOk, r);
                }
                // Asked for even when the load was refused, as a refusal must not leave an entry
                // that still gives a source. Streamed sources are left out of the address check
                // because their data does not lie in the bank's memory.
                for (const char* name : {"s", "t"}) {
                    const SourcePtr source = Source(name);
                    if (source && !streamedBank && source->GetSignalSize()) {
                        EXPECT_TRUE(Tonvel::GetBankManager()->GetBanks()[0]->OwnsAddress(source->GetSignalData() +
                                                                                          source->GetSignalSize() - 1));
                    }
                }
                Tonvel::GetBankManager()->DestroyAllBanks();   // no cue plays: no wait for voices
                EXPECT_EQ(0u, Tonvel::BankPool().BytesInUse());
            }
        }
        Remove(stem + ".pcd");
        Remove(stem + ".pcp");
    }
}

// A bounded fuzz run of the directory reader: directories of a resident and
// a streamed bank with seeded random damage (bytes, 32-bit values that
// matter at 4-byte places, cuts and tails) load or are refused with a code;
// what loads gives sources within its bank, and the pool is empty after.
TEST_F(BankTest, RandomlyDamagedDirectoriesLoadOrFailCleanly)
{
    ASSERT_EQ(Tonvel::kOk, Start("English"));
    // The fixed seed makes a run repeatable, but each round draws on from the one before, so a
    // failing round has to be reached through the earlier ones.
    std::mt19937 random(154);
    const auto below = [&](size_t n) { return n ? size_t(random() % n) : size_t(0); };
    for (const bool streamedBank : {false, true}) {
        const BankPair whole = streamedBank
                                   ? WriteBankPair({StreamedSample("s", 90, 1.0f), StreamedSample("t", 40, 1.0f),
                                                    StreamedSample("u", 300, 2.0f)})
                                   : WriteBankPair({PcmSample("s", 1, 8000, 8, Bytes(90, 1)),
                                                    PcmSample("t", 2, 8000, 16, Bytes(40, 2)),
                                                    PcmSample("u", 1, 22050, 16, Bytes(300, 3))});
        const std::string stem = streamedBank ? "fuzz.st.nv" : "fuzz.re.nv";
        const uint32_t size = uint32_t(whole.directory.size()), payload = uint32_t(whole.payload.size());
        // Values at the edges the reader has to tell apart: 17 and 18 around the size of a PCM
        // header, 50 for the streamed header, 259 and 260 around the longest name, each file's
        // size and one more, and numbers at the sign bit and at the wrap of 32 bits.
        const uint32_t values[] = {0, 1, 2, 17, 18, 50, 259, 260, size, size + 1, payload, payload + 1,
                                   0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu};
        int loaded = 0;
        for (int round = 0; round < 300; ++round) {
            SCOPED_TRACE(stem + " round " + std::to_string(round));
            BankPair pair = whole;
            std::string& d = pair.directory;
            // One to four changes a round, made one on top of the other, so a cut directory may be
            // damaged again or grow a tail.
            for (size_t change = 0, changes = 1 + below(4); change < changes; ++change) {
                switch (below(4)) {
                case 0: d[below(d.size())] = char(random()); break;
                case 1:
                    // Places are multiples of 4, where the directory's fields lie. With 10 bytes
                    // they are 0 and 4, so a write never passes the end; under 4 bytes there is no
                    // place at all.
                    if (d.size() >= 4)
                        AudioWrite::PutLittle32(d, below(d.size() / 4) * 4, values[below(std::size(values))]);
                    break;
                case 2: d.resize(below(d.size() + 1)); break;
                default:
                    for (size_t extra = below(64); extra > 0; --extra)
                        d.push_back(char(random()));
                }
            }
            // Each round overwrites the same two files, so they need removing only once, after the
            // last round.
            Write(stem, pair);
            loaded += Morvek::TonvelLoadBanks("fuzz") == Tonvel::kOk;
            for (const char* name : {"s", "t", "u"}) {
                const SourcePtr source = Source(name);
                if (source && !streamedBank && source->GetSignalSize()) {
                    const Tonvel::AudioBank* bank = Tonvel::GetBankManager()->GetBanks()[0];
                    EXPECT_TRUE(bank->OwnsAddress(source->GetSignalData()));
                    EXPECT_TRUE(bank->OwnsAddress(source->GetSignalData() + source->GetSignalSize() - 1));
                }
            }
            Tonvel::GetBankManager()->DestroyAllBanks();
            EXPECT_EQ(0u, Tonvel::BankPool().BytesInUse());
        }
        // The damage is not so heavy that nothing loads, nor so light that everything does.
        EXPECT_GT(loaded, 0);
        EXPECT_LT(loaded, 300);
        Remove(stem + ".pcd");
        Remove(stem + ".pcp");
    }
}

// Both files of a resident and a streamed bank damaged by the readers'
// mutator (flips, extreme words, cuts, dropped and doubled ranges): each
// load succeeds or fails with a code, every source made lies within its
// bank with a format and a finite length, and the pool is empty after.
TEST_F(BankTest, MutatedBankFilesLoadOrFailCleanly)
{
    ASSERT_EQ(Tonvel::kOk, Start("English"));
    for (const bool streamedBank : {false, true}) {
        const BankPair whole = streamedBank ? WriteBankPair({StreamedSample("s", 90, 1.0f), StreamedSample("t", 40, 1.0f)})
                                            : WriteBankPair({PcmSample("s", 1, 8000, 8, Bytes(90, 1)),
                                                             PcmSample("t", 2, 8000, 16, Bytes(40, 2))});
        const std::string stem = streamedBank ? "mutated.st.nv" : "mutated.re.nv";
        for (int file = 0; file < 2; ++file) {
            const std::string& seed = file == 0 ? whole.directory : whole.payload;
            int loaded = 0, refused = 0;
            // The file's number is the seed, so directory and payload get different but repeatable
            // damage. The mutator reads the bytes of "whole", which must stay unchanged while it
            // runs; the copies are put into "pair".
            Mutate::Mutator(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()), uint64_t(file))
                .ForEach(250, [&](const Mutate::Copy& copy) {
                    SCOPED_TRACE(stem + (file == 0 ? " directory " : " payload ") + copy.what());
                    BankPair pair = whole;
                    (file == 0 ? pair.directory : pair.payload) = std::string(copy.text());
                    Write(stem, pair);
                    const Tonvel::Result r = Morvek::TonvelLoadBanks("mutated");
                    (r == Tonvel::kOk ? loaded : refused) += 1;
                    for (const char* name : {"s", "t"}) {
                        const SourcePtr source = Source(name);
                        if (!source)
                            continue;
                        if (source->GetSeekTableSize() != 1) {  // a stream's placeholder has no format of its own
                            EXPECT_NE(source->GetPlatformFormatData(), nullptr);
                        }
                        // A length found by dividing by a rate that the damage set to 0 would be
                        // infinite or NaN.
                        EXPECT_TRUE(std::isfinite(source->GetSignalDuration()));
                        if (!streamedBank && source->GetSignalSize()) {
                            const Tonvel::AudioBank* bank = Tonvel::GetBankManager()->GetBanks()[0];
                            EXPECT_TRUE(bank->OwnsAddress(source->GetSignalData()));
                            EXPECT_TRUE(bank->OwnsAddress(source->GetSignalData() + source->GetSignalSize() - 1));
                        }
                    }
                    Tonvel::GetBankManager()->DestroyAllBanks();
                    EXPECT_EQ(0u, Tonvel::BankPool().BytesInUse());
                });
            EXPECT_GT(loaded, 0) << stem << " file " << file;
            // Refusals are asked of the directory only: damage to the payload may touch nothing
            // but sample bytes, and such a bank loads as usual.
            if (file == 0) {
                EXPECT_GT(refused, 0) << stem;
            }
        }
        Remove(stem + ".pcd");
        Remove(stem + ".pcp");
    }
}

TEST_F(BankTest, TheStreamFilePathIsTheStreamedPayloadOfTheLanguage)
{
    // Begins as "x" so that the empty string read back shows that the call wrote to it and did not
    // merely return kOk.
    char path[Tonvel::kBankPathBytes] = "x";
    EXPECT_EQ(Tonvel::kOk, TonvelBankManager_GetStreamFilePath("abc", "German", path));   // not started
    EXPECT_STREQ("", path);
    ASSERT_EQ(Tonvel::kOk, Start("English"));
    // The language comes from the argument and not from the one the library was started with, in
    // any case of letters. No such file was written, so the path is only put together and not
    // looked up.
    EXPECT_EQ(Tonvel::kOk, TonvelBankManager_GetStreamFilePath("abc", "german", path));
    EXPECT_EQ(mRoot.string() + "/LevelPacks\\abc.st.ge.pcp", path);
    // An unknown language is an error here, whereas at start-up it falls back to English.
    EXPECT_EQ(Tonvel::kErrOutOfRange, TonvelBankManager_GetStreamFilePath("abc", "Latin", path));
    EXPECT_EQ(Tonvel::kErrNullArgument, TonvelBankManager_GetStreamFilePath("abc", nullptr, path));
}

TEST_F(BankTest, BeforeStartUpSamplesAnswerZeroAndOneChannel)
{
    // Both start at 5 so that the answers are seen to be written. One channel with kOk is the
    // answer before start-up; once banks are loaded, an unknown sample gives 0 channels and an
    // error.
    float seconds = 5.0f;
    uint32_t channels = 5;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_GetDurationFromWavName(NameCrc("a"), &seconds));
    EXPECT_EQ(Tonvel::kOk, TonvelCue_GetNumChannelsFromWavName(NameCrc("a"), &channels));
    EXPECT_EQ(0.0f, seconds);
    EXPECT_EQ(1u, channels);
    // Loading and unloading also succeed without doing anything, though no bank called "abc"
    // exists.
    EXPECT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("abc"));
    EXPECT_EQ(Tonvel::kOk, Morvek::TonvelUnloadBanks());
}

} // namespace

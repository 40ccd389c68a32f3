/*
 * Builds cue definitions in memory, writes small sound banks to a temporary folder, starts the
 * library on both and checks what comes out of cue creation. Creation takes a cue's name, gets its
 * definition through LookupCueDef from the map gCueDefs points at, and makes the sound buffers
 * that the tests then inspect directly or through the handle calls. The fixture's tests run on a
 * fake driver whose voices can be read and drained by hand, while the bank unload test at the end
 * uses the platform's engine. Definitions must be complete before a cue is created from them, and
 * they must stay in place until the library is shut down.
 */
#include "JovTech/System/Tonvel/TonvelCueBuild.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelADPCM2Stream.h"
#include "JovTech/System/Tonvel/TonvelBankPool.h"
#include "JovTech/System/Tonvel/TonvelBankManager.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/TonvelCueManager.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"
#include "JovTech/System/Tonvel/TonvelSignalSource.h"
#include "JovTech/System/Tonvel/TonvelSoundBuffer.h"

#include "JovTech/System/Tonvel/tests/CueDefBuilder.h"
#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"
#include "JovTech/System/Tonvel/tests/TestMixer.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "CoreFoundation/CFRunLoop.h"
#include "platform/win32/ShellSupport.h"
#include "tests/support/AudioWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The lookup callback gets no context argument, so the running test's table is reached through
// this global. It must point at a map before the library looks anything up, since LookupCueDef
// does not check it for null.
std::map<uint32_t, CueDef*>* gCueDefs = nullptr;
// Successful lookups minus releases. It is back at 0 when each definition handed out has been
// given back, and a path that forgets a release leaves it above 0.
int gHeld = 0;

// A hit returns the definition with the made-up asset 1, which serves as a mark and is not
// dereferenced here. A miss sets both outputs to null and leaves the count alone.
bool LookupCueDef(uint32_t name, const void** definition, void** asset)
{
    const auto it = gCueDefs->find(name);
    *definition = it == gCueDefs->end() ? nullptr : &it->second->def;
    *asset = *definition ? reinterpret_cast<void*>(uintptr_t(1)) : nullptr;
    gHeld += *definition ? 1 : 0;
    return *definition != nullptr;
}
// A null asset comes from a miss, which was not counted, so it must not lower the count.
void ReleaseCueDef(void* asset) { gHeld -= asset ? 1 : 0; }
bool NoBankPathLookup(const char*, char*, char*) { return false; }
bool NoCacheCopying(const char*) { return false; }
const uint32_t kBuildSettings[4] = {0, 0, 0, 1};

// Each test gets its own folder, banks and definitions. The usual order is Define and Finish for
// each cue, then Start, then creation by the name given to Define. TearDown also checks that no
// definition is still held, so a test need not repeat that check.
class CueBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/qo_cuebuild_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        mTemp = folder;
        // The library sees this map itself and not a copy, so the names a test adds later are
        // found as well.
        gCueDefs = &defs;
        gHeld = 0;
        // The tests cast a buffer's voice to FakeSourceVoice, which relies on the fake engine
        // making the source voices.
        platform.engine.makeSourceVoices = true;
        // Three mono 16-bit samples at 8000 Hz, or 16000 bytes a second: tone lasts 1 s, tone2 2 s
        // and tone3 0.5 s. Each is filled with a byte value of its own (1, 2, 3), so a test can
        // tell from the first byte which sample a buffer holds.
        ASSERT_TRUE(AudioWrite::WriteBankFiles((mTemp / "LevelPacks").string(), "lvl.re.nv",
                                               AudioWrite::WriteBankPair({AudioWrite::PcmSample("tone", 1, 8000, 16, std::string(16000, '\1')),
                                                                          AudioWrite::PcmSample("tone2", 1, 8000, 16, std::string(32000, '\2')),
                                                                          AudioWrite::PcmSample("tone3", 1, 8000, 16, std::string(8000, '\3'))})));
        Tonvel::ClearLastError();
    }
    void TearDown() override
    {
        // Shutdown comes first because the mixer definitions and the cue table were handed to the
        // library by pointer, and because the held count is only final once the library has let
        // its cues go.
        Morvek::TonvelShutdown();
        mixer.reset();
        EXPECT_EQ(0, gHeld);   // every definition let go
        gCueDefs = nullptr;
        std::filesystem::remove_all(mTemp);
        Tonvel::ClearLastError();
    }
    // Starts the library with the given mixer definitions, or the default ones for null, and loads
    // the resident bank. The definitions are kept in a member so that they outlive this call. A
    // failed ASSERT in here returns from Start only, and the calling test carries on.
    void Start(std::unique_ptr<TestMixerDefinitions> m = nullptr, bool collectOnly = false)
    {
        mixer = m ? std::move(m) : std::make_unique<TestMixerDefinitions>();
        ASSERT_EQ(Tonvel::kOk, Tonvel_Init(mTemp.c_str(), "English", kBuildSettings, mixer->Mixer(), mixer->Presets(),
                                           &LookupCueDef, &ReleaseCueDef, &NoBankPathLookup, &NoCacheCopying, nullptr,
                                           nullptr, false, collectOnly));
        ASSERT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("lvl"));
    }
    // The definition lives on the heap, so the returned reference stays good while more are added.
    // Defining a name again points the map at the new definition, and the old one stays alive in
    // owned.
    CueDef& Define(uint32_t name)
    {
        owned.emplace_back(std::make_unique<CueDef>());
        defs[name] = owned.back().get();
        return *owned.back();
    }
    static Tonvel::Cue* Live(TonvelCueHandle handle) { return Tonvel::GetCueManager()->Find(handle); }
    // The signal data behind a buffer, used to recognise a sample by its fill byte.
    static const BYTE* BytesOf(const Tonvel::SoundBuffer* b) { return b->GetSource()->GetSignalData(); }

    std::filesystem::path mTemp;
    QEL::CoreInitialisedForTest core;
    FakeDriverPlatform platform;
    std::unique_ptr<TestMixerDefinitions> mixer;
    std::map<uint32_t, CueDef*> defs;
    // Owns what the map above only points at.
    std::vector<std::unique_ptr<CueDef>> owned;
};

// A cue created by name plays its sample's bank bytes on a voice; when the
// voice has played them the cue is done.
TEST_F(CueBuildTest, ACueCreatedByNamePlaysItsSampleFromTheBankToTheEnd)
{
    CueDef& d = Define(1);
    d.Sample("Sounds/Waves/tone");   // the folders are not part of the bank's name
    d.Finish();
    Start();
    TonvelCueHandle handle = 0;
    ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("test", 1, false, &handle));
    Tonvel::Cue* cue = Live(handle);
    ASSERT_NE(nullptr, cue);
    ASSERT_EQ(1u, cue->SoundBuffers().size());
    Tonvel::SoundBuffer* buffer = cue->SoundBuffers()[0];
    // With a lone sample there is no node above it: the buffer itself is the root of the cue's
    // tree.
    EXPECT_EQ(cue->GetRoot(), buffer);
    EXPECT_EQ(1.0f, buffer->GetDuration());
    // Neither the sample nor the cue names a submix here, so the leaf called Default is taken.
    EXPECT_EQ(Tonvel::Mixer::Get().FindSubmixLeaf("Default"), buffer->GetMixNode());
    float seconds = 0.0f;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_GetDuration(handle, &seconds));
    EXPECT_EQ(1.0f, seconds);

    ASSERT_EQ(Tonvel::kOk, TonvelCue_Play(handle));
    auto* voice = static_cast<FakeSourceVoice*>(buffer->GetVoice());
    ASSERT_NE(nullptr, voice);
    ASSERT_EQ(1u, voice->buffers.size());
    // The voice is given the whole sample in one buffer: 1 s at 8000 Hz with 2 bytes a frame is
    // 16000 bytes.
    EXPECT_EQ(16000u, voice->buffers[0].AudioBytes);
    EXPECT_EQ('\1', char(voice->buffers[0].pAudioData[0]));
    EXPECT_EQ(1, voice->starts);
    bool playing = false;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_IsPlaying(handle, &playing));
    EXPECT_TRUE(playing);
    // The fake voice does not consume its queue by itself. Emptying it by hand is what the library
    // sees as the end of the sample in the updates that follow.
    voice->queued = 0;   // played out
    Morvek::TonvelUpdate(0.1f);
    Morvek::TonvelUpdate(0.1f);
    EXPECT_EQ(Tonvel::kOk, TonvelCue_IsPlaying(handle, &playing));
    EXPECT_FALSE(playing);
    // The voice is given up when the sound ends, before the cue is destroyed.
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveVoiceCount());
    TonvelCue_Destroy(handle);
}

// Which leaf a sample plays into, its stored delays, and what a missing
// wave or wave name gives.
TEST_F(CueBuildTest, SamplesTakeTheirLeafDelaysAndBankEntry)
{
    // One cue to build and what its buffer should show. The definition gives delays in seconds and
    // the buffer reports them in milliseconds, so 1.5 is expected back as 1500. The leaf is null
    // in the rows whose creation fails, as it is not read there.
    struct Row {
        const char* what;
        const char* wave;
        const char* sampleSubmix;
        const char* cueSubmix;
        float minDelay, maxDelay;
        Tonvel::Result result;
        const char* leaf;
        uint32_t minMs, maxMs;
    };
    // The first four rows fix the order of choice: the sample's own submix wins, then the cue's,
    // then Default, and a name the mixer does not have is passed over. A negative delay is raised
    // to 0, so -1.0 to 0.5 becomes 0 to 500 ms.
    const Row rows[] = {
        {"the cue's leaf", "tone", "", "Music", 0, 0, Tonvel::kOk, "Music", 0, 0},
        {"the sample's own leaf", "tone", "Sfx", "Music", 0, 0, Tonvel::kOk, "Sfx", 0, 0},
        {"a leaf no mixer has", "tone", "Nowhere", "Music", 0, 0, Tonvel::kOk, "Music", 0, 0},
        {"a cue submix no mixer has", "tone", "", "Nowhere", 0, 0, Tonvel::kOk, "Default", 0, 0},
        {"a delay range", "tone", "", "", 1.5f, 2.25f, Tonvel::kOk, "Default", 1500, 2250},
        {"a negative minimum", "tone", "", "", -1.0f, 0.5f, Tonvel::kOk, "Default", 0, 500},
        {"a wave in no bank", "Waves/none", "", "", 0, 0, Tonvel::kErrWaveNotInBank, nullptr, 0, 0},
        {"no wave name", "", "", "", 0, 0, Tonvel::kErrNullArgument, nullptr, 0, 0},
    };
    // The rows take the names 101, 102 and so on. The loop after Start counts again from 100 and
    // must go through the rows in the same order to meet its own cues.
    uint32_t name = 100;
    for (const Row& r : rows) {
        CueDef& d = Define(++name);
        d.Sample(r.wave, r.sampleSubmix, r.minDelay, r.maxDelay);
        // An empty string in the row means that the definition has no submix at all, so the
        // pointer is left null.
        d.def.mSubmix = r.cueSubmix[0] ? d.Text(r.cueSubmix) : nullptr;
        d.Finish();
    }
    Start();
    name = 100;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TonvelCueHandle handle = 0;
        EXPECT_EQ(r.result, TonvelCue_Create("test", ++name, false, &handle));
        if (r.result != Tonvel::kOk) {
            // A failed creation leaves no handle behind, so there is nothing to destroy in these
            // rows.
            EXPECT_EQ(0u, handle);
            continue;
        }
        const Tonvel::SoundBuffer* b = Live(handle)->SoundBuffers().at(0);
        EXPECT_EQ(Tonvel::Mixer::Get().FindSubmixLeaf(r.leaf), b->GetMixNode());
        EXPECT_EQ(r.minMs, b->GetMinDelay());
        EXPECT_EQ(r.maxMs, b->GetMaxDelay());
        TonvelCue_Destroy(handle);
    }
    // This covers the failed rows too: a creation that stops at a missing wave must not leave a
    // buffer behind.
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveBufferCount());
}

// One definition is tried against three mixers, none of which has the submix it names. The cue is
// plain silence, so the result depends on the mixer alone and not on any bank sample.
TEST_F(CueBuildTest, TheCuesSubmixFallsBackToDefaultThenSfxElseCreationFails)
{
    CueDef& d = Define(1);
    d.Silence(1.0f);
    d.def.mSubmix = d.Text("Nowhere");
    d.Finish();
    using MixerWrite::Node;
    // The third mixer does have a leaf, Music, and creation still fails: the fallback goes by the
    // names Default and Sfx, and does not take whatever leaf there is.
    const struct {
        std::vector<Node> leaves;
        Tonvel::Result result;
    } rows[] = {
        {{{"Master", "Master", {1, 2}, {}}, {"Default", "Leaf", {}, {}}, {"Sfx", "Leaf", {}, {}}}, Tonvel::kOk},
        {{{"Master", "Master", {1}, {}}, {"Sfx", "Leaf", {}, {}}}, Tonvel::kOk},
        {{{"Master", "Master", {1}, {}}, {"Music", "Leaf", {}, {}}}, Tonvel::kErrNoSubmix},
    };
    for (const auto& r : rows) {
        Start(std::make_unique<TestMixerDefinitions>(MixerWrite::Mixer(r.leaves), MixerWrite::Presets({})));
        TonvelCueHandle handle = 0;
        EXPECT_EQ(r.result, TonvelCue_Create("test", 1, false, &handle));
        // In the third row creation is expected to fail, so here the call is also made without a
        // cue to destroy.
        TonvelCue_Destroy(handle);
        // Each row needs a library started on its own mixer, so the last one is shut down before
        // its definitions are freed. TearDown shuts down once more after the final row, so a
        // second shutdown has to be harmless.
        Morvek::TonvelShutdown();
        mixer.reset();
    }
}

// With the choice made at creation, weights 0, 0, 1 build the third input,
// unless the draw is 0; without, all inputs are built under a random switch.
TEST_F(CueBuildTest, ARandomizerResolvedAtCreationBuildsTheWeightedInput)
{
    // The three samples differ in their fill byte, so a buffer's first byte tells which input was
    // chosen.
    CueDef& d = Define(1);
    const int a = d.Sample("tone"), b = d.Sample("tone2"), c = d.Sample("tone3");
    d.Randomizer({0.0f, 0.0f, 1.0f}, {a, b, c});
    d.Finish();
    Start();
    for (int trial = 0; trial < 10; ++trial) {
        std::srand(unsigned(trial + 1));
        TonvelCueHandle handle = 0;
        ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("test", 1, true, &handle));
        // A single buffer shows that the inputs not chosen were never built, rather than built and
        // left unplayed.
        ASSERT_EQ(1u, Live(handle)->SoundBuffers().size());
        EXPECT_EQ('\3', char(BytesOf(Live(handle)->SoundBuffers()[0])[0])) << trial;
        TonvelCue_Destroy(handle);
    }
    TonvelCueHandle handle = 0;
    ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("test", 1, false, &handle));
    // Without the early choice the cue holds buffers for all three inputs, and the switch at its
    // root picks among them later.
    EXPECT_EQ(3u, Live(handle)->SoundBuffers().size());
    EXPECT_NE(nullptr, dynamic_cast<Tonvel::RandomSwitch*>(Live(handle)->GetRoot()));
    TonvelCue_Destroy(handle);
}

// The adjustment sits above a sum of two samples. The tree must carry its -6 down through the sum
// to both buffers, and it must be there as soon as the cue is created, before any play or update.
TEST_F(CueBuildTest, AVolumeAdjustLowersEveryBufferBelowIt)
{
    CueDef& d = Define(1);
    const int a = d.Sample("tone"), b = d.Sample("tone2");
    const int sum = d.Node(Tonvel::kNodeSum, 0, {a, b});
    d.Volume(-6.0f, {sum});
    d.Finish();
    Start();
    TonvelCueHandle handle = 0;
    ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("test", 1, false, &handle));
    ASSERT_EQ(2u, Live(handle)->SoundBuffers().size());
    for (const Tonvel::SoundBuffer* buffer : Live(handle)->SoundBuffers())
        EXPECT_EQ(-6.0f, buffer->GetGainOffset());
    EXPECT_NE(nullptr, dynamic_cast<Tonvel::VolumeAdjust*>(Live(handle)->GetRoot()));
    TonvelCue_Destroy(handle);
}

// A cue source nine levels below the cue (the tenth link) is reported and still built; a chain
// deeper than the tree's 128 levels fails with 54 and leaves nothing held.
TEST_F(CueBuildTest, NestedCueSourcesReportDeepNestingAndFailBeyondTheTreeDepth)
{
    // The two chains take separate name ranges, 10000 to 10010 and 130000 to 130130. In each,
    // every cue names the next one and the last holds the sample, hence the loop that runs up to
    // and including depth.
    for (const int depth : {10, 130}) {
        const uint32_t base = uint32_t(depth) * 1000;
        for (int i = 0; i <= depth; ++i) {
            CueDef& link = Define(base + uint32_t(i));
            if (i < depth)
                link.CueSource(base + uint32_t(i) + 1);
            else
                link.Sample("tone");
            link.Finish();
        }
    }
    Start();
    TonvelCueHandle handle = 0;
    ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("test", 10000, false, &handle));
    // Creation returned kOk, so the nesting error is a report only: it is found in the last error
    // code and does not stop the build.
    EXPECT_EQ(Tonvel::kErrCueSourceNesting, Tonvel::GetLastErrorCode());
    EXPECT_EQ(1u, Live(handle)->SoundBuffers().size());
    TonvelCue_Destroy(handle);
    EXPECT_EQ(Tonvel::kErrTreeTooDeep, TonvelCue_Create("test", 130000, false, &handle));
    // The failure comes deep inside the build, so this checks that nothing half made stays. The
    // definitions looked up on the way down are checked by the held count in TearDown.
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveBufferCount());
}

// There is no play call and no update between creation and the checks, so the voice must have been
// started inside TonvelCue_Create.
TEST_F(CueBuildTest, AnAutoPlayCueIsPlayingWhenItsCreationReturns)
{
    CueDef& d = Define(1);
    d.Sample("tone");
    d.def.autoPlayFlag = 1;
    d.Finish();
    Start();
    TonvelCueHandle handle = 0;
    ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("test", 1, false, &handle));
    bool playing = false;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_IsPlaying(handle, &playing));
    EXPECT_TRUE(playing);
    EXPECT_EQ(1, Tonvel::SoundBuffer::LiveVoiceCount());
    TonvelCue_Destroy(handle);
}

// Collect-only creation walks the cue sources; two definitions naming each
// other end with 54 instead of walking for ever.
TEST_F(CueBuildTest, CollectOnlyCreationOfDefinitionsNamingEachOtherEndsWith54)
{
    // Cues 1 and 2 form a ring, 1 to 2 to 1, and cue 3 leads into it from outside.
    Define(1).CueSource(2);
    defs[1]->Finish();
    Define(2).CueSource(1);
    defs[2]->Finish();
    Define(3).CueSource(2);
    defs[3]->Finish();
    // Cue 3 still names cue 2, but with a count of 0 the walk does not follow it into the ring,
    // and its creation returns kOk.
    defs[3]->def.mCueSourcesCount = 0;   // a definition without cue sources collects nothing
    Start(nullptr, true);
    TonvelCueHandle handle = 0;
    EXPECT_EQ(Tonvel::kErrTreeTooDeep, TonvelCue_Create("test", 1, false, &handle));
    EXPECT_EQ(Tonvel::kOk, TonvelCue_Create("test", 3, false, &handle));
    // Collect-only creation makes no live cue even when it returns kOk.
    EXPECT_EQ(0u, Tonvel::GetCueManager()->GetLiveCount());
}

// The chance of a cue is drawn from the library's own generator: the game
// replays its own draws from rand() frame for frame, and sounds (which start
// at the pace of real time) must not move that sequence.
TEST_F(CueBuildTest, ACuesChanceLeavesTheCLibrarysSequenceAlone)
{
    CueDef& rare = Define(1);
    rare.Silence(5.0f);
    // With 128, the bytes 0 to 128 let the cue play: 129 of 256, so about 32 of the 64 tries
    // below.
    rare.def.playbackProbability = 128;
    rare.Finish();
    Start();
    // Two values are noted, then the same seed is set again and the first is taken. If no cue
    // draws from rand() in the loop, the next value must be the second one noted.
    std::srand(7);
    const int first = std::rand(), second = std::rand();
    std::srand(7);
    EXPECT_EQ(first, std::rand());
    int played = 0;
    for (int i = 0; i < 64; ++i) {
        TonvelCueHandle handle = 0;
        ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("test", 1, false, &handle));
        // Play returns kOk whether or not the chance lets the cue sound, so the outcome has to be
        // read with TonvelCue_IsPlaying.
        EXPECT_EQ(Tonvel::kOk, TonvelCue_Play(handle));
        bool p = false;
        TonvelCue_IsPlaying(handle, &p);
        played += p;
        TonvelCue_Destroy(handle);
    }
    // Checked before anything else in this test calls rand(), since one further draw would move
    // the sequence and spoil the comparison.
    EXPECT_EQ(second, std::rand()) << "the cues' draws took from rand()";
    EXPECT_GT(played, 8) << "about half of them play";
    EXPECT_LT(played, 56);
}

// A cue plays when the random byte is at most its probability; past its
// instance limit a new instance is refused (RejectNew) or the playing one
// with the least time left stops (StopLeastTimeRemaining).
TEST_F(CueBuildTest, ProbabilityAndInstanceLimitsDecideWhetherANewInstancePlays)
{
    CueDef& rare = Define(1);
    rare.Silence(5.0f);
    // A probability of 0 does not mean never: the random byte 0 is still at most 0. That is 1
    // chance in 256, or about 2 plays in the 512 tries.
    rare.def.playbackProbability = 0;
    rare.Finish();
    const struct {
        uint32_t name;
        int32_t mode;
    } limited[] = {{2, 3}, {3, 2}};
    // Mode 3 refuses the newcomer and mode 2 stops the playing instance closest to its end. Both
    // cues allow two instances at a time.
    for (const auto& l : limited) {
        CueDef& d = Define(l.name);
        d.Silence(5.0f);
        d.def.mMaxNumInstances = 2;
        d.def.mInstanceLimit = l.mode;
        d.Finish();
    }
    Start();
    auto playing = [](TonvelCueHandle h) {
        bool p = false;
        TonvelCue_IsPlaying(h, &p);
        return p;
    };
    int played = 0;
    for (int i = 0; i < 512; ++i) {
        TonvelCueHandle handle = 0;
        ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("test", 1, false, &handle));
        EXPECT_EQ(Tonvel::kOk, TonvelCue_Play(handle));
        played += playing(handle);
        TonvelCue_Destroy(handle);
    }
    EXPECT_GT(played, 0);     // about 1 in 256
    EXPECT_LT(played, 12);

    for (const auto& l : limited) {
        SCOPED_TRACE(l.mode);
        // Three instances can be created although the limit is 2, because the limit counts at play
        // and not at creation.
        TonvelCueHandle h[3] = {};
        for (TonvelCueHandle& handle : h)
            ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("test", l.name, false, &handle));
        ASSERT_EQ(Tonvel::kOk, TonvelCue_Play(h[0]));
        // After this update the first instance has 4.5 s of its 5 s left, while the second starts
        // with the full 5. Without the gap the two would be level and the choice of which to stop
        // would not be settled by time.
        Morvek::TonvelUpdate(0.5f);   // the first has less time left
        ASSERT_EQ(Tonvel::kOk, TonvelCue_Play(h[1]));
        // The third play goes over the limit. It returns kOk in both modes, so a refusal shows
        // only in the playing state.
        EXPECT_EQ(Tonvel::kOk, TonvelCue_Play(h[2]));
        if (l.mode == 3) {
            EXPECT_TRUE(playing(h[0]));
            EXPECT_TRUE(playing(h[1]));
            EXPECT_FALSE(playing(h[2]));
        } else {
            EXPECT_FALSE(playing(h[0]));
            EXPECT_TRUE(playing(h[1]));
            EXPECT_TRUE(playing(h[2]));
        }
        for (const TonvelCueHandle handle : h)
            TonvelCue_Destroy(handle);
    }
}

// A stream's source carries its own buffer and never takes one from the
// pool; the build deletes the source when there is no buffer for it.
TEST_F(CueBuildTest, AStreamSourceNeverTakesAPoolBuffer)
{
    Start();
    // A placeholder whose stream could not be made.
    struct Placeholder final : Tonvel::ADPCM2StreamSignalSource {
        // Hands the base class a null stream, so the source has no buffer of its own to offer.
        explicit Placeholder(bool* gone) : ADPCM2StreamSignalSource(nullptr), mGone(gone) {}
        // Raises the test's flag, which is how the test learns that the library deleted the
        // source.
        ~Placeholder() override { *mGone = true; }
        bool* mGone;
    };
    bool gone = false;
    Tonvel::Cue cue;
    Tonvel::MixNode* leaf = Tonvel::Mixer::Get().FindSubmixLeaf("Default");
    // Starts as a non-null dummy so that the null check below proves the call wrote to it even
    // though it failed.
    Tonvel::SoundBuffer* out = reinterpret_cast<Tonvel::SoundBuffer*>(uintptr_t(1));
    // The source belongs to the call from here on, also when it fails, so the test must not delete
    // it.
    EXPECT_EQ(Tonvel::kErrNoSoundBuffer,
              Tonvel::CreateSoundBufferFromSignalSource(cue, new Placeholder(&gone), leaf, false, 0.0f, 0.0f, nullptr, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_TRUE(gone);
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveBufferCount());
}

} // namespace

// Whether a cue streams is asked of the banks: a sample a streamed bank
// holds (found by its base name), also through cue sources, while the banks
// are loaded; definitions naming each other end.
TEST_F(CueBuildTest, ACueUsesAStreamWhenItOrACueItNamesPlaysAStreamedBankSample)
{
    // The streamed bank has to be on disk before Start, which loads the banks named lvl. It sits
    // beside the resident one and shares its base name.
    ASSERT_TRUE(AudioWrite::WriteBankFiles((mTemp / "LevelPacks").string(), "lvl.st.nv",
                                           AudioWrite::WriteBankPair({AudioWrite::MsAdpcmSample(
                                               "music", 1, 8000, 36, AudioWrite::SineTone16(1, 8000, 440.0, 1.0))})));
    Define(1).Sample("Waves/tone");
    Define(2).Sample("Sounds/Waves/music");
    Define(3).CueSource(2);
    // Cues 4 and 5 name each other and hold no sample, so the search must notice the ring and
    // answer false.
    Define(4).CueSource(5);
    Define(5).CueSource(4);
    Define(6).Sample("Waves/nothing");
    // Cue 7 reaches the stream only by its second entry: its own sample is resident, and the
    // streamed one lies behind cue 3 and then cue 2. A search that stopped at the first sample
    // would get this wrong.
    CueDef& both = Define(7);
    both.Sample("tone");
    both.CueSource(3);
    for (auto& d : owned)
        d->Finish();
    // The same cue gives true once the library runs, so false here comes from there being no
    // loaded banks to ask.
    EXPECT_FALSE(Morvek::CueDefUsesStream(&defs[2]->def));   // not started
    Start();
    const struct {
        uint32_t cue;
        bool streams;
    } cases[] = {{1, false}, {2, true}, {3, true}, {4, false}, {6, false}, {7, true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.streams, Morvek::CueDefUsesStream(&defs[c.cue]->def)) << c.cue;
    EXPECT_FALSE(Morvek::CueDefUsesStream(nullptr));
    EXPECT_EQ(0, gHeld);   // every definition looked up is let go
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelUnloadBanks());
    // Cue 3 was true a moment ago. The answer follows the banks loaded at the time of the call and
    // must not be remembered across an unload.
    EXPECT_FALSE(Morvek::CueDefUsesStream(&defs[3]->def));   // no streamed bank now
}

// Unloading the banks while a resident and a streamed cue play on the
// platform's own engine (the suite's null output) leaves nothing behind at
// once: no cue, voice, sound buffer, read buffer or pool byte, and the frames
// that follow run clean. The banks then load again and a cue plays from them.
TEST(BankUnload, UnloadingWhileCuesPlayOnTheEngineLeavesNothingBehind)
{
    // This test does without the fixture, whose fake driver would take the place of the real
    // engine. It therefore sets up and clears the global table, the folder and the library itself.
    QEL::CoreInitialisedForTest core;
    char folder[] = "/tmp/qo_unload_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::filesystem::path temp = folder;
    std::map<uint32_t, CueDef*> table;
    gCueDefs = &table;
    gHeld = 0;
    CueDef resident, streamed;
    resident.Sample("tone");
    // The tone is 4 s long but the wait for the stream may take up to 30 s. Looping keeps this cue
    // on its voice until the banks are unloaded.
    resident.def.mbIsLoop = 1;
    resident.Finish();
    streamed.Sample("music");
    streamed.Finish();
    table[1] = &resident;
    table[2] = &streamed;
    const std::string tone = AudioWrite::SineTone16(1, 22050, 440.0, 4.0);
    ASSERT_TRUE(AudioWrite::WriteBankFiles((temp / "LevelPacks").string(), "lvl.re.nv",
                                           AudioWrite::WriteBankPair({AudioWrite::PcmSample("tone", 1, 22050, 16, tone)})));
    ASSERT_TRUE(AudioWrite::WriteBankFiles((temp / "LevelPacks").string(), "lvl.st.nv",
                                           AudioWrite::WriteBankPair({AudioWrite::MsAdpcmSample("music", 1, 22050, 36, tone)})));
    TestMixerDefinitions mixer;
    ASSERT_EQ(Tonvel::kOk, Tonvel_Init(temp.c_str(), "English", kBuildSettings, mixer.Mixer(), mixer.Presets(),
                                       &LookupCueDef, &ReleaseCueDef, &NoBankPathLookup, &NoCacheCopying, nullptr,
                                       nullptr, true, false));
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelActivateMixerPreset(NameCrc("Default"), 0.0f));
    // One frame as this test plays it: a library update, then up to 5 ms for the thread's run loop
    // to serve what is waiting on it.
    const auto frame = [] {
        Morvek::TonvelUpdate(0.01f, nullptr, nullptr, nullptr);
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.005, false);
    };
    // The second round runs in the same library session, so it passes only if the unload left the
    // library fit to load the banks and play again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("lvl"));
        TonvelCueHandle tone1 = 0, music = 0;
        ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("tone", 1, false, &tone1));
        ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("music", 2, false, &music));
        ASSERT_EQ(Tonvel::kOk, TonvelCue_Play(tone1));
        ASSERT_EQ(Tonvel::kOk, TonvelCue_Play(music));
        // Until both play on voices and the stream has pieces on its voice.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool streaming = false;
        // Streaming starts some frames after the play call, so the loop polls. Running out of time
        // is not an error here but shows in the assertion after the loop.
        while (!streaming && std::chrono::steady_clock::now() < giveUp) {
            frame();
            Tonvel::Cue* cue = Tonvel::GetCueManager()->Find(music);
            const auto* stream = cue && !cue->SoundBuffers().empty()
                                     ? dynamic_cast<const Tonvel::ADPCM2Stream*>(cue->SoundBuffers()[0]) : nullptr;
            // The order matters: the cast gives null while there is no stream buffer, and the
            // piece is asked about only once a voice exists. Piece 0 being queued shows that data
            // has reached the voice.
            streaming = stream && stream->GetVoice() && stream->GetPieceState(0) == Tonvel::kPieceQueued;
        }
        ASSERT_TRUE(streaming);
        // One voice for the looped tone and one for the stream, so the unload below really happens
        // while both are in use.
        EXPECT_EQ(2, Tonvel::SoundBuffer::LiveVoiceCount());

        // The cues are neither stopped nor destroyed by the test. Unloading has to end them
        // itself, and the counts below are read with no update in between, so nothing may be put
        // off to a later frame.
        ASSERT_EQ(Tonvel::kOk, Morvek::TonvelUnloadBanks());
        EXPECT_EQ(0u, Morvek::TonvelLiveCueCount());
        EXPECT_EQ(0, Tonvel::SoundBuffer::LiveVoiceCount());
        EXPECT_EQ(0, Tonvel::SoundBuffer::LiveBufferCount());
        // The number of free read buffers equals the total, so the stream has given back those it
        // was using.
        EXPECT_EQ(Tonvel::kStreamReadBuffers, Tonvel::FreeStreamBufferCount());
        EXPECT_TRUE(Morvek::TonvelLoadedBanks().empty());
        EXPECT_EQ(0u, Tonvel::BankPool().BytesInUse());
        EXPECT_EQ(0, Tonvel::BankPool().LiveCount());
        EXPECT_EQ(0, gHeld);
        // Anything late from the streaming or the engine would turn up in these frames, after the
        // cues and their bank memory are gone.
        for (int i = 0; i < 10; ++i)
            frame();
        EXPECT_EQ(0, Tonvel::SoundBuffer::LiveVoiceCount());
    }
    // The table, both definitions and the mixer definitions are locals of this test, so the
    // library is shut down while they still exist, and the global pointer is cleared afterwards.
    Morvek::TonvelShutdown();
    gCueDefs = nullptr;
    std::filesystem::remove_all(temp);
}

#include "JovTech/System/Tonvel/TonvelCueBuild.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelBankManager.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"
#include "JovTech/System/Tonvel/TonvelSignalSource.h"
#include "JovTech/System/Tonvel/TonvelSoundBuffer.h"

#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"
#include "JovTech/System/Tonvel/tests/TestMixer.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "platform/win32/ShellSupport.h"
#include "tests/support/AudioWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Cue definitions built by hand: each owns the records its nodes name.
struct CueDef {
    DefTonvelCue def{};
    std::deque<DefTonvelNode> nodes;
    std::deque<std::vector<int32_t>> inputs;
    std::deque<DefTonvelSample> samples;
    std::deque<DefTonvelCueSource> sources;
    std::deque<DefTonvelNoSound> silences;
    std::deque<DefTonvelRandomizer> randomizers;
    std::deque<std::vector<DefTonvelFloat>> weights;
    std::deque<DefTonvelVolumeAdjust> volumes;
    std::deque<DefTonvelPitchAdjust> pitches;
    std::deque<DefFloatRand> floatRands;
    std::deque<std::string> names;

    int Node(int32_t type, int32_t typeIndex, std::vector<int32_t> in = {})
    {
        inputs.push_back(std::move(in));
        DefTonvelNode n{};
        n.mNodeType = type;
        n.mTypeIndex = typeIndex;
        n.mInputsCount = uint32_t(inputs.back().size());
        n.mInputs = inputs.back().empty() ? nullptr : inputs.back().data();
        nodes.push_back(n);
        return int(nodes.size()) - 1;
    }
    char* Text(const std::string& s)
    {
        names.push_back(s);
        return names.back().data();
    }
    int Sample(const std::string& wave, const std::string& submix = "", float minDelay = 0.0f, float maxDelay = 0.0f)
    {
        DefTonvelSample s{};
        s.mWav = Text(wave);
        s.mSubmix = submix.empty() ? nullptr : Text(submix);
        if (minDelay != maxDelay) {
            floatRands.push_back({minDelay, maxDelay});
            s.mDelay = {0.0f, 3, int32_t(floatRands.size()) - 1};
        } else {
            s.mDelay = {minDelay, 0, -1};
        }
        samples.push_back(s);
        return Node(Tonvel::kNodeSample, int32_t(samples.size()) - 1);
    }
    int Silence(float seconds)
    {
        DefTonvelNoSound n{};
        n.mDuration = {seconds, 0, -1};
        silences.push_back(n);
        return Node(Tonvel::kNodeNoSound, int32_t(silences.size()) - 1);
    }
    int CueSource(uint32_t cue)
    {
        DefTonvelCueSource c{};
        c.mCue = cue;
        sources.push_back(c);
        return Node(Tonvel::kNodeCueSource, int32_t(sources.size()) - 1);
    }
    int Randomizer(std::vector<float> w, std::vector<int32_t> in)
    {
        weights.emplace_back();
        for (const float x : w)
            weights.back().push_back({x, 0, -1});
        DefTonvelRandomizer r{};
        r.mWeightsCount = uint32_t(weights.back().size());
        r.mWeights = weights.back().data();
        randomizers.push_back(r);
        return Node(Tonvel::kNodeRandomizer, int32_t(randomizers.size()) - 1, std::move(in));
    }
    int Volume(float db, std::vector<int32_t> in)
    {
        DefTonvelVolumeAdjust v{};
        v.mAmount = {db, 0, -1};
        volumes.push_back(v);
        return Node(Tonvel::kNodeVolumeAdjust, int32_t(volumes.size()) - 1, std::move(in));
    }
    // Points the definition at its records; the last node is the root.
    const DefTonvelCue* Finish()
    {
        auto point = [](auto& container, auto*& first, uint32_t& count) {
            count = uint32_t(container.size());
            first = container.empty() ? nullptr : &container[0];
        };
        // Deques keep their elements in place but not contiguous: copy into vectors.
        nodeArray.assign(nodes.begin(), nodes.end());
        sampleArray.assign(samples.begin(), samples.end());
        sourceArray.assign(sources.begin(), sources.end());
        silenceArray.assign(silences.begin(), silences.end());
        randomizerArray.assign(randomizers.begin(), randomizers.end());
        volumeArray.assign(volumes.begin(), volumes.end());
        floatRandArray.assign(floatRands.begin(), floatRands.end());
        point(nodeArray, def.mNodes, def.mNodesCount);
        point(sampleArray, def.mSamples, def.mSamplesCount);
        point(sourceArray, def.mCueSources, def.mCueSourcesCount);
        point(silenceArray, def.mNoSounds, def.mNoSoundsCount);
        point(randomizerArray, def.mRandomizers, def.mRandomizersCount);
        point(volumeArray, def.mVolumeAdjusts, def.mVolumeAdjustsCount);
        point(floatRandArray, def.mFloatRands, def.mFloatRandsCount);
        return &def;
    }
    std::vector<DefTonvelNode> nodeArray;
    std::vector<DefTonvelSample> sampleArray;
    std::vector<DefTonvelCueSource> sourceArray;
    std::vector<DefTonvelNoSound> silenceArray;
    std::vector<DefTonvelRandomizer> randomizerArray;
    std::vector<DefTonvelVolumeAdjust> volumeArray;
    std::vector<DefFloatRand> floatRandArray;
};

std::map<uint32_t, CueDef*>* gCueDefs = nullptr;
int gHeld = 0;

bool LookupCueDef(uint32_t name, const void** definition, void** asset)
{
    const auto it = gCueDefs->find(name);
    *definition = it == gCueDefs->end() ? nullptr : &it->second->def;
    *asset = *definition ? reinterpret_cast<void*>(uintptr_t(1)) : nullptr;
    gHeld += *definition ? 1 : 0;
    return *definition != nullptr;
}
void ReleaseCueDef(void* asset) { gHeld -= asset ? 1 : 0; }
bool NoBankPathLookup(const char*, char*, char*) { return false; }
bool NoCacheCopying(const char*) { return false; }
const uint32_t kBuildSettings[4] = {0, 0, 0, 1};

class CueBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/qo_cuebuild_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        mTemp = folder;
        gCueDefs = &defs;
        gHeld = 0;
        platform.engine.makeSourceVoices = true;
        ASSERT_TRUE(AudioWrite::WriteBankFiles((mTemp / "LevelPacks").string(), "lvl.re.nv",
                                               AudioWrite::WriteBankPair({AudioWrite::PcmSample("tone", 1, 8000, 16, std::string(16000, '\1')),
                                                                          AudioWrite::PcmSample("tone2", 1, 8000, 16, std::string(32000, '\2')),
                                                                          AudioWrite::PcmSample("tone3", 1, 8000, 16, std::string(8000, '\3'))})));
        Tonvel::ClearLastError();
    }
    void TearDown() override
    {
        Morvek::TonvelShutdown();
        mixer.reset();
        EXPECT_EQ(0, gHeld);   // every definition let go
        gCueDefs = nullptr;
        std::filesystem::remove_all(mTemp);
        Tonvel::ClearLastError();
    }
    void Start(std::unique_ptr<TestMixerDefinitions> m = nullptr, bool collectOnly = false)
    {
        mixer = m ? std::move(m) : std::make_unique<TestMixerDefinitions>();
        ASSERT_EQ(Tonvel::kOk, Tonvel_Init(mTemp.c_str(), "English", kBuildSettings, mixer->Mixer(), mixer->Presets(),
                                           &LookupCueDef, &ReleaseCueDef, &NoBankPathLookup, &NoCacheCopying, nullptr,
                                           nullptr, false, collectOnly));
        ASSERT_EQ(Tonvel::kOk, Morvek::TonvelLoadBanks("lvl"));
    }
    CueDef& Define(uint32_t name)
    {
        owned.emplace_back(std::make_unique<CueDef>());
        defs[name] = owned.back().get();
        return *owned.back();
    }
    static Tonvel::Cue* Live(TonvelCueHandle handle) { return Tonvel::GetCueManager()->Find(handle); }
    static const BYTE* BytesOf(const Tonvel::SoundBuffer* b) { return b->GetSource()->GetSignalData(); }

    std::filesystem::path mTemp;
    QEL::CoreInitialisedForTest core;
    FakeDriverPlatform platform;
    std::unique_ptr<TestMixerDefinitions> mixer;
    std::map<uint32_t, CueDef*> defs;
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
    EXPECT_EQ(cue->GetRoot(), buffer);
    EXPECT_EQ(1.0f, buffer->GetDuration());
    EXPECT_EQ(Tonvel::Mixer::Get().FindSubmixLeaf("Default"), buffer->GetMixNode());
    float seconds = 0.0f;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_GetDuration(handle, &seconds));
    EXPECT_EQ(1.0f, seconds);

    ASSERT_EQ(Tonvel::kOk, TonvelCue_Play(handle));
    auto* voice = static_cast<FakeSourceVoice*>(buffer->GetVoice());
    ASSERT_NE(nullptr, voice);
    ASSERT_EQ(1u, voice->buffers.size());
    EXPECT_EQ(16000u, voice->buffers[0].AudioBytes);
    EXPECT_EQ('\1', char(voice->buffers[0].pAudioData[0]));
    EXPECT_EQ(1, voice->starts);
    bool playing = false;
    EXPECT_EQ(Tonvel::kOk, TonvelCue_IsPlaying(handle, &playing));
    EXPECT_TRUE(playing);
    voice->queued = 0;   // played out
    Morvek::TonvelUpdate(0.1f);
    Morvek::TonvelUpdate(0.1f);
    EXPECT_EQ(Tonvel::kOk, TonvelCue_IsPlaying(handle, &playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveVoiceCount());
    TonvelCue_Destroy(handle);
}

// Which leaf a sample plays into, its stored delays, and what a missing
// wave or wave name gives.
TEST_F(CueBuildTest, SamplesTakeTheirLeafDelaysAndBankEntry)
{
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
    uint32_t name = 100;
    for (const Row& r : rows) {
        CueDef& d = Define(++name);
        d.Sample(r.wave, r.sampleSubmix, r.minDelay, r.maxDelay);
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
            EXPECT_EQ(0u, handle);
            continue;
        }
        const Tonvel::SoundBuffer* b = Live(handle)->SoundBuffers().at(0);
        EXPECT_EQ(Tonvel::Mixer::Get().FindSubmixLeaf(r.leaf), b->GetMixNode());
        EXPECT_EQ(r.minMs, b->GetMinDelay());
        EXPECT_EQ(r.maxMs, b->GetMaxDelay());
        TonvelCue_Destroy(handle);
    }
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveBufferCount());
}

TEST_F(CueBuildTest, TheCuesSubmixFallsBackToDefaultThenSfxElseCreationFails)
{
    CueDef& d = Define(1);
    d.Silence(1.0f);
    d.def.mSubmix = d.Text("Nowhere");
    d.Finish();
    using MixerWrite::Node;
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
        TonvelCue_Destroy(handle);
        Morvek::TonvelShutdown();
        mixer.reset();
    }
}

// With the choice made at creation, weights 0, 0, 1 build the third input,
// unless the draw is 0; without, all inputs are built under a random switch.
TEST_F(CueBuildTest, ARandomizerResolvedAtCreationBuildsTheWeightedInput)
{
    CueDef& d = Define(1);
    const int a = d.Sample("tone"), b = d.Sample("tone2"), c = d.Sample("tone3");
    d.Randomizer({0.0f, 0.0f, 1.0f}, {a, b, c});
    d.Finish();
    Start();
    for (int trial = 0; trial < 10; ++trial) {
        std::srand(unsigned(trial + 1));
        TonvelCueHandle handle = 0;
        ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("test", 1, true, &handle));
        ASSERT_EQ(1u, Live(handle)->SoundBuffers().size());
        EXPECT_EQ('\3', char(BytesOf(Live(handle)->SoundBuffers()[0])[0])) << trial;
        TonvelCue_Destroy(handle);
    }
    TonvelCueHandle handle = 0;
    ASSERT_EQ(Tonvel::kOk, TonvelCue_Create("test", 1, false, &handle));
    EXPECT_EQ(3u, Live(handle)->SoundBuffers().size());
    EXPECT_NE(nullptr, dynamic_cast<Tonvel::RandomSwitch*>(Live(handle)->GetRoot()));
    TonvelCue_Destroy(handle);
}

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
    EXPECT_EQ(Tonvel::kErrCueSourceNesting, Tonvel::GetLastErrorCode());
    EXPECT_EQ(1u, Live(handle)->SoundBuffers().size());
    TonvelCue_Destroy(handle);
    EXPECT_EQ(Tonvel::kErrTreeTooDeep, TonvelCue_Create("test", 130000, false, &handle));
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveBufferCount());
}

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
    Define(1).CueSource(2);
    defs[1]->Finish();
    Define(2).CueSource(1);
    defs[2]->Finish();
    Define(3).CueSource(2);
    defs[3]->Finish();
    defs[3]->def.mCueSourcesCount = 0;   // a definition without cue sources collects nothing
    Start(nullptr, true);
    TonvelCueHandle handle = 0;
    EXPECT_EQ(Tonvel::kErrTreeTooDeep, TonvelCue_Create("test", 1, false, &handle));
    EXPECT_EQ(Tonvel::kOk, TonvelCue_Create("test", 3, false, &handle));
    EXPECT_EQ(0u, Tonvel::GetCueManager()->GetLiveCount());
}

// A stream's source carries its own buffer and never takes one from the
// pool; the build deletes the source when there is no buffer for it.
TEST_F(CueBuildTest, AStreamSourceNeverTakesAPoolBuffer)
{
    Start();
    struct Placeholder final : Tonvel::ADPCMFile {
        explicit Placeholder(bool* gone) : ADPCMFile(0), mGone(gone) {}
        ~Placeholder() override { *mGone = true; }
        DWORD GetSeekTableSize() override { return 1; }
        bool* mGone;
    };
    bool gone = false;
    Tonvel::Cue cue;
    Tonvel::MixNode* leaf = Tonvel::Mixer::Get().FindSubmixLeaf("Default");
    Tonvel::SoundBuffer* out = reinterpret_cast<Tonvel::SoundBuffer*>(uintptr_t(1));
    EXPECT_EQ(Tonvel::kErrNoSoundBuffer,
              Tonvel::CreateSoundBufferFromSignalSource(cue, new Placeholder(&gone), leaf, false, 0.0f, 0.0f, nullptr, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_TRUE(gone);
    EXPECT_EQ(0, Tonvel::SoundBuffer::LiveBufferCount());
}

} // namespace

// The mixer over a recording XAudio2 engine: the routing tree's voices,
// sends and build order, the levels its walk gives the leaves, presets and
// their ramps, user gains and the effects' parameter blocks.

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/TonvelMixer.h"

#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"
#include "JovTech/System/Tonvel/tests/TestMixer.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "platform/win32/ShellSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

namespace {

using MixerWrite::Node;
using Tonvel::Mixer;

const uint32_t kMixerSettings[4] = {0, 0, 0, 1};

bool NoCue(uint32_t, const void** definition, void** asset)
{
    *definition = nullptr;
    *asset = nullptr;
    return false;
}
void NoRelease(void*) {}
bool NoBankPath(const char*, char*, char*) { return false; }
bool NoCacheCopy(const char*) { return false; }

// Master <- Group <- Voice and the virtual leaf Ghost; the Voice also sends
// through VoiceSend into the reverb node Hall, and Echo reaches the master
// only through EchoSend. Group carries a compressor, Hall a reverb, and the
// Voice a ducking calculation that Ghost's ducking application shares.
std::vector<Node> TreeNodes()
{
    return {
        {"Master", "Master", {1, 4}, {}},
        {"Group", "Interior", {2, 3}, {{"Comp", "Compressor", 0}}},
        {"Voice", "Leaf", {}, {{"Duck", "DuckingCalc", 0}}, 8},
        {"Ghost", "VLeaf", {}, {{"Duckee", "DuckingApply", 0}}},
        {"Hall", "Interior", {5, 7}, {{"Verb", "Reverb", 0}}},
        {"VoiceSend", "Send", {2}, {}},
        {"Echo", "Leaf", {}, {}},
        {"EchoSend", "Send", {6}, {}},
    };
}

std::vector<MixerWrite::Preset> TreePresets()
{
    return {
        {"Loud", {{"Group", -6.0f, {}}, {"Voice", -3.0f, {}}, {"Hall", -10.0f, {}}, {"VoiceSend", -2.0f, {}}}},
        {"Quiet", {{"Voice", -20.0f, {}}, {"Nowhere", -5.0f, {}}, {"Group", -4.0f, {{"TonvelEffectReverbPresets", "Comp", {{"mRoom", 1.0f}}}}}}},
        {"Ratio2", {{"Group", 0.0f, {{"TonvelEffectCompressorPresets", "Comp", {{"mRatio", 2.0f}}}}}}},
        {"Effects",
         {{"Group", 0.0f, {{"TonvelEffectCompressorPresets", "Comp", {{"mRatio", 0.0f}}}}},
          {"Hall", 0.0f, {{"TonvelEffectReverbPresets", "Verb", {{"mRoom", -10.7f}}}}},
          {"Voice", 0.0f, {{"TonvelEffectDuckingCalcPresets", "Duck", {{"mRatio", 0.5f}}}}}}},
    };
}

class MixerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Morvek::TonvelShutdown();
        Tonvel::ClearLastError();
    }
    Tonvel::Result Start(const std::vector<Node>& nodes, const std::vector<MixerWrite::Preset>& presets = TreePresets())
    {
        definitions = std::make_unique<TestMixerDefinitions>(MixerWrite::Mixer(nodes), MixerWrite::Presets(presets));
        return Tonvel_Init("root", "English", kMixerSettings, definitions->Mixer(), definitions->Presets(), &NoCue,
                           &NoRelease, &NoBankPath, &NoCacheCopy, nullptr, nullptr, false, false);
    }
    FakeSubmixVoice* Voice(const char* name) const { return platform.engine.Submix(name); }
    static Tonvel::MixNode* NodeOf(const char* name) { return Mixer::Get().FindNode(name); }
    static Tonvel::SubmixLeaf* Leaf(const char* name) { return Mixer::Get().FindSubmixLeaf(name); }
    static float Value(const char* node)
    {
        const int32_t p = Mixer::Get().FindParameter(node, "mVolume");
        return p >= 0 ? Mixer::Get().GetValue(p) : FLT_MAX;
    }
    static bool Changed(const char* node) { return Mixer::Get().IsChanged(Mixer::Get().FindParameter(node, "mVolume")); }
    // The mixer's part of a frame of the library: its ramps and walk, then
    // its flags cleared (the audio clock, which other tests read, stays).
    static void Frame(float step = 0.0f)
    {
        Tonvel::AudioLock lock;
        Mixer::Get().Update(step);
        Mixer::Get().ClearChangedFlags();
    }

    QEL::CoreInitialisedForTest core;
    FakeDriverPlatform platform;
    std::unique_ptr<TestMixerDefinitions> definitions;
};

TEST_F(MixerTest, TheTreeIsBuiltMasterFirstWithItsChannelsSendsAndStages)
{
    ASSERT_EQ(Tonvel::kOk, Start(TreeNodes()));
    // Every node with a voice of its own is named before it is made, nearest the master first.
    EXPECT_EQ((std::vector<std::string>{"Master", "Group", "Hall", "VoiceSend", "EchoSend", "Voice", "Echo"}),
              platform.voiceNames);
    EXPECT_EQ(6u, platform.engine.LiveSubmixes());
    EXPECT_EQ(2u, Voice("Group")->channels);
    EXPECT_EQ(6u, Voice("Hall")->channels);   // a reverb node has the six channels its processor gives out
    EXPECT_EQ(44100u, Voice("Hall")->sampleRate);
    EXPECT_EQ(7u, Voice("Group")->stage);     // 8 less its links to the master
    EXPECT_EQ(5u, Voice("Voice")->stage);
    EXPECT_EQ((std::vector<IXAudio2Voice*>{&platform.engine.master}), Voice("Group")->sends);
    EXPECT_EQ((std::vector<IXAudio2Voice*>{Voice("Group"), Voice("VoiceSend")}), Voice("Voice")->sends);
    // Sends follow the other inputs; a virtual leaf plays through its interior node's voice.
    EXPECT_EQ(NodeOf("VoiceSend"), NodeOf("Hall")->GetInputs().front());
    EXPECT_EQ(nullptr, NodeOf("Ghost")->GetOwnVoice());
    EXPECT_EQ(Voice("Group"), NodeOf("Ghost")->GetVoice());
    EXPECT_EQ(&platform.engine.master, NodeOf("Master")->GetVoice());
    // Each effect has its entry in its voice's chain, the compressor with its meter.
    EXPECT_EQ(1u, Voice("Group")->effects.size());
    EXPECT_EQ(1u, Voice("Hall")->effects.size());
    EXPECT_EQ(6u, Voice("Hall")->effectChannels.front());
    // Leaves take their cue limits, and are found by name.
    EXPECT_EQ(8, Leaf("Voice")->GetMaxPlayingCues());
    EXPECT_EQ(2, Leaf("Voice")->GetCueLimitMode());
    EXPECT_EQ(nullptr, Leaf("Group"));
    EXPECT_EQ(nullptr, Leaf("Absent"));

    // A send's route carries its amplitude in every entry of its matrix.
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelActivateMixerPreset(NameCrc("Loud"), 0.0f));
    Frame();
    const FakeSubmixVoice::Matrix& route = Voice("VoiceSend")->matrices.back();
    EXPECT_EQ(Voice("Hall"), route.target);
    EXPECT_EQ(2u, route.sourceChannels);
    EXPECT_EQ(6u, route.destinationChannels);
    const float amplitude = std::pow(10.0f, -12.0f / 20.0f);   // Hall -10 and the send's own -2
    for (const float level : route.levels)
        EXPECT_NEAR(amplitude, level, 1e-6f);

    // The shut-down takes every voice with it.
    Morvek::TonvelShutdown();
    EXPECT_EQ(0u, platform.engine.LiveSubmixes());
}

TEST_F(MixerTest, DefinitionsTheWalkCannotServeAreRefused)
{
    struct Case {
        const char* what;
        std::vector<Node> nodes;
        Tonvel::Result code;
    } cases[] = {
        {"no master", {{"Leaf", "Leaf", {}, {}}}, Tonvel::kErrNoSubmix},
        {"two masters", {{"Master", "Master", {}, {}}, {"Other", "Master", {}, {}}}, Tonvel::kErrNoSubmix},
        {"a send into a virtual node with two outputs",
         {{"Master", "Master", {1, 2}, {}}, {"A", "Interior", {3}, {}}, {"B", "Interior", {3}, {}},
          {"Both", "VInterior", {4}, {}}, {"Under", "Leaf", {}, {}}},
         Tonvel::kErrMixOutputNoVoice},
        {"a leaf nine links below the master",
         {{"Master", "Master", {1}, {}}, {"I1", "Interior", {2}, {}}, {"I2", "Interior", {3}, {}},
          {"I3", "Interior", {4}, {}}, {"I4", "Interior", {5}, {}}, {"I5", "Interior", {6}, {}},
          {"I6", "Interior", {7}, {}}, {"I7", "Interior", {8}, {}}, {"I8", "Interior", {9}, {}}, {"Deep", "Leaf", {}, {}}},
         Tonvel::kErrMixTreeTooDeep},
        {"a ducking application whose slot has no calculation",
         {{"Master", "Master", {1}, {}}, {"Leaf", "Leaf", {}, {{"Duckee", "DuckingApply", 3}}}},
         Tonvel::kErrOutOfMemory},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.code, Start(c.nodes));
        EXPECT_FALSE(Morvek::TonvelIsStarted());
        EXPECT_EQ(0u, platform.engine.LiveSubmixes());   // a failed start-up leaves no voice
    }
    // A node type outside the map is refused before any node is made.
    definitions = std::make_unique<TestMixerDefinitions>(MixerWrite::Mixer({{"Master", "Master", {1}, {}}, {"Odd", "Leaf", {}, {}}}),
                                                         MixerWrite::Presets({}));
    const_cast<DefTonvelMixNode&>(definitions->Mixer()->mNodes[1]).mNodeType = 9;
    EXPECT_EQ(Tonvel::kErrMixTreeTooDeep, Tonvel_Init("root", "English", kMixerSettings, definitions->Mixer(),
                                                      definitions->Presets(), &NoCue, &NoRelease, &NoBankPath,
                                                      &NoCacheCopy, nullptr, nullptr, false, false));
    EXPECT_STREQ("InitNodes", Tonvel::GetLastErrorOperation());
}

TEST_F(MixerTest, TheNinthLinkFailsOnlyAfterEveryNodeWasMadeAndLinked)
{
    std::vector<Node> chain = {{"Master", "Master", {1}, {}}};
    for (int i = 1; i <= 8; ++i)
        chain.push_back({"I" + std::to_string(i), "Interior", {i + 1}, {}});
    chain.push_back({"Deep", "Leaf", {}, {}});
    // On a started library, so that the nodes nearer the master get their voices.
    ASSERT_EQ(Tonvel::kOk, Start(TreeNodes()));
    const TestMixerDefinitions deep(MixerWrite::Mixer(chain), MixerWrite::Presets({}));
    EXPECT_EQ(Tonvel::kErrMixTreeTooDeep, Mixer::Get().InitNodes(deep.Mixer(), deep.Presets()));
    ASSERT_EQ(10u, Mixer::Get().GetNodes().size());
    EXPECT_EQ(Mixer::Get().GetNodes()[8], Mixer::Get().GetNodes()[9]->GetOutputs().front());
    EXPECT_NE(nullptr, Mixer::Get().GetNodes()[7]->GetOwnVoice());   // seven links down
    EXPECT_EQ(nullptr, Mixer::Get().GetNodes()[8]->GetOwnVoice());
}

TEST_F(MixerTest, LeavesSumTheVolumesOnTheirPathAndTheirUserGain)
{
    ASSERT_EQ(Tonvel::kOk, Start(TreeNodes()));
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelActivateMixerPreset(NameCrc("Loud"), 0.0f));
    Frame();
    EXPECT_FLOAT_EQ(-9.0f, Leaf("Voice")->GetLevel());   // Group -6, Voice -3; the send does not descend
    EXPECT_TRUE(Leaf("Voice")->IsLevelChanged());
    EXPECT_FLOAT_EQ(-6.0f, Leaf("Ghost")->GetLevel());
    EXPECT_EQ(0.0f, Leaf("Echo")->GetLevel());          // reached only through a send

    // A gain on a send stops there; on the master it reaches every leaf not only behind a send.
    EXPECT_EQ(Tonvel::kOk, Morvek::TonvelSetUserGain("VoiceSend", -20.0f));
    EXPECT_EQ(Tonvel::kOk, Morvek::TonvelSetUserGain("Master", -80.0f));   // clamped to -50
    Frame();
    EXPECT_FLOAT_EQ(-59.0f, Leaf("Voice")->GetLevel());
    EXPECT_FLOAT_EQ(-50.0f, Leaf("Ghost")->GetUserGain());
    EXPECT_EQ(0.0f, Leaf("Echo")->GetUserGain());
    EXPECT_EQ(-50.0f, Morvek::TonvelGetUserGain("Voice"));

    // Node names compare in letter case, parameter names in any.
    EXPECT_EQ(Tonvel::kErrNoSubmix, Morvek::TonvelSetUserGain("voice", 0.0f));
    EXPECT_STREQ("SetUserGain", Tonvel::GetLastErrorOperation());
    EXPECT_EQ(Mixer::Get().FindParameter("Voice", "mVolume"), Mixer::Get().FindParameter("VOICE", "MVOLUME"));

    // A move of 0.1 dB or less leaves the leaf unmarked at its old level.
    Morvek::TonvelSetUserGain("Voice", -49.9f);
    Frame();
    EXPECT_FALSE(Leaf("Voice")->IsLevelChanged());
    EXPECT_FLOAT_EQ(-59.0f, Leaf("Voice")->GetLevel());
    Morvek::TonvelSetUserGain("Voice", -49.0f);
    Frame();
    EXPECT_TRUE(Leaf("Voice")->IsLevelChanged());
    EXPECT_FLOAT_EQ(-58.0f, Leaf("Voice")->GetLevel());
}

TEST_F(MixerTest, PresetsSetTheirTargetsAtOnceOrAlongARamp)
{
    ASSERT_EQ(Tonvel::kOk, Start(TreeNodes()));
    struct Row {
        const char* what;
        const char* preset;
        float fade;
        float step;                          // of the update that follows
        const char* node;
        float value;
        bool changed;                        // after the activation
    } const rows[] = {
        {"at once", "Loud", 0.0f, 0.0f, "Voice", -3.0f, true},
        {"the same preset again", "Loud", 2.0f, 0.0f, "Voice", -3.0f, false},
        {"an entry of no node is skipped, the rest applies", "Quiet", 0.0f, 0.0f, "Group", -4.0f, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(Tonvel::kOk, Morvek::TonvelActivateMixerPreset(NameCrc(r.preset), r.fade));
        EXPECT_EQ(r.value, Value(r.node));
        EXPECT_EQ(r.changed, Changed(r.node));
        Frame(r.step);
        EXPECT_EQ(r.value, Value(r.node));   // the update leaves a reached value alone
        EXPECT_FALSE(Changed(r.node));
        EXPECT_EQ(NameCrc(r.preset), Morvek::TonvelLastMixerPresetCrc());
        EXPECT_EQ(r.fade, Morvek::TonvelLastMixerPresetFade());
    }
    EXPECT_EQ(-20.0f, Value("Voice"));

    // Down from -4 to -6 over a second: never below the target, exactly on it at the end.
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelActivateMixerPreset(NameCrc("Loud"), 1.0f));
    float last = Value("Group");
    for (int i = 0; i < 7; ++i) {
        Frame(0.3f);
        EXPECT_LE(Value("Group"), last);
        EXPECT_GE(Value("Group"), -6.0f);
        last = Value("Group");
    }
    EXPECT_EQ(-6.0f, Value("Group"));

    // An unknown name changes nothing.
    Tonvel::ClearLastError();
    EXPECT_EQ(Tonvel::kErrPresetNotFound, Morvek::TonvelActivateMixerPreset(NameCrc("Nothing"), 0.0f));
    EXPECT_EQ(NameCrc("Loud"), Morvek::TonvelLastMixerPresetCrc());
    EXPECT_EQ(-6.0f, Value("Group"));
}

TEST_F(MixerTest, EffectPresetsReachTheirBlocksThroughTheirConversions)
{
    ASSERT_EQ(Tonvel::kOk, Start(TreeNodes()));
    auto* compressor = static_cast<Tonvel::CompressorEffect*>(NodeOf("Group")->GetEffects().at(0));
    auto* reverb = static_cast<Tonvel::ReverbEffect*>(NodeOf("Hall")->GetEffects().at(0));
    auto* calc = static_cast<Tonvel::DuckingCalcEffect*>(NodeOf("Voice")->GetEffects().at(0));
    auto* apply = static_cast<Tonvel::DuckingApplyEffect*>(NodeOf("Ghost")->GetEffects().at(0));
    // The tables' defaults at first: the stone room for the reverb.
    EXPECT_EQ(-1000, reverb->GetParams()->lRoom);
    EXPECT_EQ(-711, reverb->GetParams()->lReflections);
    EXPECT_FLOAT_EQ(10.0f, compressor->GetParams()->Ratio);   // 1 / 0.1
    EXPECT_FLOAT_EQ(5.0f, calc->GetParams()->mDefVolumeScale);
    EXPECT_EQ(calc->GetParams(), apply->GetParams());          // one block for the slot
    EXPECT_EQ(calc->GetParams(), Mixer::Get().GetDuckingParams(0));
    EXPECT_EQ(nullptr, Mixer::Get().GetDuckingParams(1));
    // The ducking blocks went to their voices whole; the reverb's too.
    ASSERT_EQ(1u, Voice("Voice")->parameters.size());
    EXPECT_EQ(28u, Voice("Voice")->parameters[0].bytes);
    EXPECT_EQ(48u, Voice("Hall")->parameters.back().bytes);

    // Parameters start at 0: the ratio moves to 2 first, then to 0.
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelActivateMixerPreset(NameCrc("Ratio2"), 0.0f));
    Frame();
    EXPECT_FLOAT_EQ(0.5f, compressor->GetParams()->Ratio);
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelActivateMixerPreset(NameCrc("Effects"), 0.0f));
    Frame();
    EXPECT_EQ(1.0f / 1.17549435e-38f, compressor->GetParams()->Ratio);
    EXPECT_EQ(-10, reverb->GetParams()->lRoom);
    EXPECT_FLOAT_EQ(5.0f, calc->GetParams()->mDefVolumeScale);   // 0.5 scaled by 10
    EXPECT_EQ(2u, Voice("Hall")->parameters.size());            // the reverb sent its block again
    // A field of another effect's name is no parameter of this one.
    EXPECT_EQ(-1, Mixer::Get().FindParameter("Group", "Comp", "mRoom"));
    EXPECT_EQ(-1, Mixer::Get().FindParameter("Group", nullptr, "mRatio"));
}

TEST_F(MixerTest, ALongNodeNameIsCutSoItsVolumeIsStillFound)
{
    const std::string longName(40, 'n');
    ASSERT_EQ(Tonvel::kOk, Start({{"Master", "Master", {1}, {}}, {longName, "Leaf", {}, {}}},
                                 {{"Low", {{longName, -12.0f, {}}}}}));
    const Tonvel::MixNode* node = Mixer::Get().GetNodes().at(1);
    EXPECT_EQ(std::string(31, 'n'), node->GetName());
    EXPECT_NE(-1, node->GetVolumeParameter());
    ASSERT_EQ(Tonvel::kOk, Morvek::TonvelActivateMixerPreset(NameCrc("Low"), 0.0f));
    Frame();
    EXPECT_FLOAT_EQ(-12.0f, static_cast<const Tonvel::SubmixLeaf*>(node)->GetLevel());
}

} // namespace

/*
 * Feeds short XML texts and one cue file from disk to the definition reader, then checks the typed
 * structures that come back: defaults, enum names turned into numbers, arrays and nested blocks.
 * The fixture registers the definition types before each test, and what it reads for a test lives
 * until that test ends. One test reads no XML and instead compares the built-in asset table with
 * the registered types.
 */
#include "JovTech/System/Tonvel/TonvelDefinitions.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Registration and clearing happen around each test, so no test depends on schemas or symbol maps
// left by an earlier one.
class CueDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override { Morvek::TonvelRegisterDefinitionTypes(true); }
    void TearDown() override
    {
        // Definitions are deleted while the schemas and symbol maps they were read with still
        // exist, so this loop stays ahead of the two clears.
        for (Def::Definition* d : mRead)
            Def::DefinitionDelete(d);
        Def::ClearDefSchemas();
        Def::ClearSymbolMaps();
    }
    // Returns null when the text does not convert. Otherwise the definition goes into mRead, which
    // owns it, so callers must not delete the result or use it after TearDown. The cast is
    // unchecked and holds because the text is converted as DT_TONVEL_CUE.
    const DefTonvelCue* Read(const std::string& text)
    {
        Def::Definition* d = Def::ConvertXmlTextToDefinition(text.c_str(), Def::DefTypeFromName("DT_TONVEL_CUE"));
        if (!d)
            return nullptr;
        mRead.push_back(d);
        return static_cast<const DefTonvelCue*>(d->mData);
    }

private:
    std::vector<Def::Definition*> mRead;
};

TEST_F(CueDefinitionTest, AnEmptyCueReadsTheDefaults)
{
    const DefTonvelCue* cue = Read("<TonvelCue/>");
    ASSERT_NE(nullptr, cue);
    EXPECT_EQ(80, cue->mPriority);
    EXPECT_EQ(3, cue->mMaxNumInstances);
    EXPECT_EQ(2, cue->mInstanceLimit);   // "StopLeastTimeRemaining"
    ASSERT_NE(nullptr, cue->mSubmix);
    EXPECT_STREQ("Default", cue->mSubmix);
    EXPECT_EQ(1, cue->threeDFlag);
    EXPECT_EQ(0, cue->autoPlayFlag);
    EXPECT_EQ(1.0f, cue->mDoppler);
    EXPECT_EQ(25.0f, cue->minDistance);
    EXPECT_EQ(50.0f, cue->maxDistance);
    EXPECT_EQ(255, cue->playbackProbability);
    EXPECT_EQ(0u, cue->mNodesCount);
    // Nothing in the text sets these two pointers, and they must come out null, not uninitialised.
    EXPECT_EQ(nullptr, cue->mNumPlayingInstances);
    EXPECT_EQ(nullptr, cue->mpCueList);
}

TEST_F(CueDefinitionTest, ATypelessNodeIsASampleWithNoTypeIndexAndNamesReadThroughTheMaps)
{
    // The first node is an empty element, to show what a node gets by default; the second names
    // its type and has one input.
    const DefTonvelCue* cue = Read(
        "<TonvelCue><mNodes><E/><E><mInputs><E>0</E></mInputs><mNodeType>Shuffler</mNodeType></E></mNodes>"
        "<mInstanceLimit>RejectNew</mInstanceLimit><mCueType>AreaMusic</mCueType>"
        "<mNoSounds><E><mDuration><mValue>1.5</mValue><mValueType>Rand</mValueType></mDuration></E></mNoSounds></TonvelCue>");
    ASSERT_NE(nullptr, cue);
    // The counts are asserted before any indexing, so a short read ends the test instead of
    // reading past the array.
    ASSERT_EQ(2u, cue->mNodesCount);
    EXPECT_EQ(Tonvel::kNodeSample, cue->mNodes[0].mNodeType);
    EXPECT_EQ(-1, cue->mNodes[0].mTypeIndex);
    EXPECT_EQ(Tonvel::kNodeShuffler, cue->mNodes[1].mNodeType);
    ASSERT_EQ(1u, cue->mNodes[1].mInputsCount);
    EXPECT_EQ(0, cue->mNodes[1].mInputs[0]);
    // Names become numbers through the map of their own field: "RejectNew" gives 3 here and "Rand"
    // also gives 3 below, so a number means nothing without its field.
    EXPECT_EQ(3, cue->mInstanceLimit);
    EXPECT_EQ(2, cue->mCueType);
    ASSERT_EQ(1u, cue->mNoSoundsCount);
    EXPECT_EQ(1.5f, cue->mNoSounds[0].mDuration.mValue);
    EXPECT_EQ(3, cue->mNoSounds[0].mDuration.mValueType);
    EXPECT_EQ(-1, cue->mNoSounds[0].mDuration.mTypeIndex);
}

TEST_F(CueDefinitionTest, TheDemoObeliskHumIsALoopingThreeDCue)
{
    std::ifstream file(std::string(QO_DEMO_DIR) + "/Shared/Sounds/obelisk_hum.cue.xml");
    // Stops here when the file cannot be opened, which keeps a wrong QO_DEMO_DIR apart from a cue
    // that fails to convert.
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    const DefTonvelCue* cue = Read(text.str());
    ASSERT_NE(nullptr, cue);
    EXPECT_EQ(1, cue->threeDFlag);
    EXPECT_EQ(2.0f, cue->minDistance);
    EXPECT_EQ(20.0f, cue->maxDistance);
    ASSERT_EQ(1u, cue->mSamplesCount);
    EXPECT_STREQ("Waves/obelisk_hum", cue->mSamples[0].mWav);
    ASSERT_EQ(2u, cue->mNodesCount);
    EXPECT_EQ(Tonvel::kNodeLoop, cue->mNodes[1].mNodeType);
}

TEST_F(CueDefinitionTest, TheThreeAudioAssetTypesLoadAsTheirDefinitions)
{
    const struct {
        uint32_t asset;
        const char* type;
    } kCases[] = {{ASSET_TYPE_CUE, "DT_TONVEL_CUE"},
                  {ASSET_TYPE_MIXER, "DT_TONVEL_MIXER"},
                  {ASSET_TYPE_MIX_PRESETS, "DT_TONVEL_MIX_PRESETS"}};
    int count = 0;
    const DEF_ASSET* rows = BuiltinAssetTypes(&count);
    for (const auto& c : kCases) {
        const DEF_ASSET* row = nullptr;
        // The scan does not stop at a match, so if two rows shared an asset type the last one
        // would be compared.
        for (int i = 0; i < count; ++i)
            if (rows[i].mAssetType == c.asset)
                row = &rows[i];
        ASSERT_NE(nullptr, row) << c.type;
        EXPECT_EQ(Def::DefTypeFromName(c.type), row->mDefType) << c.type;
    }
}

TEST_F(CueDefinitionTest, MixerPresetsReadTheirEffectBlocksWithDefaults)
{
    // Calls the converter directly because Read only handles cues. The definition is therefore not
    // in mRead and has to be deleted at the end of the test.
    Def::Definition* d = Def::ConvertXmlTextToDefinition(
        "<TonvelMixPresets><mPresets><TonvelMixPreset><mName>Silence</mName><mNodes><TonvelMixNodePresets>"
        "<mName>Sfx</mName><mVolume>-50</mVolume><mEffects><TonvelEffectReverbPresets><mName>Hall</mName>"
        "</TonvelEffectReverbPresets></mEffects></TonvelMixNodePresets></mNodes></TonvelMixPreset></mPresets>"
        "</TonvelMixPresets>",
        Def::DefTypeFromName("DT_TONVEL_MIX_PRESETS"));
    ASSERT_NE(nullptr, d);
    const auto* presets = static_cast<const DefTonvelMixPresets*>(d->mData);
    ASSERT_EQ(1u, presets->mPresetsCount);
    // Array entries hold a type and an untyped block. The element's tag, TonvelMixPreset here,
    // decides which structure the cast may name.
    const auto* preset = static_cast<const DefTonvelMixPreset*>(presets->mPresets[0].mBlock);
    ASSERT_NE(nullptr, preset);
    EXPECT_STREQ("Silence", preset->mName);
    ASSERT_EQ(1u, preset->mNodesCount);
    const auto* node = static_cast<const DefTonvelMixNodePresets*>(preset->mNodes[0].mBlock);
    EXPECT_EQ(-50.0f, node->mVolume);
    ASSERT_EQ(1u, node->mEffectsCount);
    // Checks the recorded type before the block is cast to the reverb structure.
    EXPECT_EQ(Def::DefTypeFromName("DT_TONVEL_EFFECT_REVERB_PRESETS"), node->mEffects[0].mType);
    const auto* reverb = static_cast<const DefTonvelEffectReverbPresets*>(node->mEffects[0].mBlock);
    // The text gives the reverb only a name, so these two values come from the schema's defaults.
    EXPECT_FLOAT_EQ(1.49f, reverb->mDecayTime);
    EXPECT_FLOAT_EQ(5000.0f, reverb->mHFReference);
    Def::DefinitionDelete(d);
}

} // namespace

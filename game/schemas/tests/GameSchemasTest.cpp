#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "game/schemas/CameraShakeSchema.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/GlaiveDefSchema.h"
#include "game/schemas/MultiplayerSchema.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Def;

class GameSchemas : public ::testing::Test {
protected:
    void TearDown() override
    {
        ClearDefSchemas();
        ClearSymbolMaps();
        ResetDefAssetRegistry();
    }
};

TEST_F(GameSchemas, CameraShakeRegistersItsAssetTypeMapsAndTypes)
{
    Morvek::RegisterCameraShakeSchema();
    const SymbolMap* waves = FindSymbolMap("CameraShakeWaveForm");
    ASSERT_NE(waves, nullptr);
    int32_t value = -1;
    EXPECT_TRUE(SymbolMapValueOfName(waves, "Rand", &value));
    EXPECT_EQ(value, 1);
    ASSERT_NE(FindSymbolMap("CameraShakeCurveType"), nullptr);
    EXPECT_STREQ(SymbolMapNameOfValue(FindSymbolMap("CameraShakeCurveType"), 6), "FOV");
    EXPECT_STREQ(SymbolMapNameOfValue(FindSymbolMap("CameraShakeTimeShape"), 3), "SquareInv");

    const DEF_ASSET* asset = FindDefAsset(NameCrc("ASSET_TYPE_CAMERASHAKE"));
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->mAssetExtension, ".camerashake.xml");
    EXPECT_EQ(asset->mAssetFlags, 3u);
    EXPECT_STREQ(asset->mFailurePath, "Shared/Assets/FailureAssets/failureasset.camerashake.xml");
    EXPECT_NE(asset->mSchemaStamp, 0u);
    const DefTypeHandle shake = DefTypeFromName("DT_CAMERASHAKE");
    EXPECT_EQ(asset->mDefType, shake);
    EXPECT_NE(DefTypeFromName("DT_CAMERASHAKE_CURVE"), 0u);

    // A shake file reads through the registered maps.
    Definition* def = ConvertXmlTextToDefinition(
        "<CameraShake><Duration>0.5</Duration><tCurves><CameraShakeCurve><CurveType>RY</CurveType><WaveForm>Rand</WaveForm>"
        "<fFreq>7</fFreq></CameraShakeCurve></tCurves></CameraShake>",
        shake);
    ASSERT_NE(def, nullptr);
    const auto* block = static_cast<const Morvek::DefCameraShake*>(def->mData);
    ASSERT_EQ(block->mCurveCount, 1u);
    EXPECT_EQ(block->tCurves[0].mCurveType, Morvek::kShakeRY);
    EXPECT_EQ(block->tCurves[0].mWaveForm, Morvek::kShakeRand);
    EXPECT_EQ(block->tCurves[0].fFreq, 7.0f);
    // Fields the file leaves out read their start-up defaults.
    EXPECT_EQ(block->tCurves[0].fAmplitude, 0.3f);
    EXPECT_EQ(block->tCurves[0].fTimeRand, 0.1f);
    EXPECT_EQ(block->tCurves[0].fFreqRand, 0.3f);
    EXPECT_EQ(block->fReplaceScale, 0.5f);
    EXPECT_EQ(block->fOuterFalloff, 40.0f);
    DefinitionDelete(def);
}

TEST_F(GameSchemas, EarlierRegistrationsWin)
{
    static const SymbolMap mine[] = {{7, "Rand", "kMine"}, {0, nullptr, nullptr}};
    RegisterSymbolMap("CameraShakeWaveForm", mine);
    Morvek::RegisterCameraShakeSchema();
    EXPECT_EQ(FindSymbolMap("CameraShakeWaveForm"), mine);

    static DEF_Part first{NameCrc("PART_VISUALFX"), "PART_VISUALFX", "Visual FX", 0, 0, "first", 0, 0, nullptr, 0, 0, 0, nullptr};
    static DEF_Part second{NameCrc("PART_VISUALFX"), "PART_VISUALFX", "Visual FX", 0, 0, "second", 0, 0, nullptr, 0, 0, 0, nullptr};
    DEF_Part* const a[] = {&first, nullptr};
    DEF_Part* const b[] = {&second, nullptr};
    DefGeneratedSchema schema;
    schema.mPartTypeName = "DT_CAMERASHAKE";
    schema.mParts = a;
    RegisterGeneratedSchema(schema);
    schema.mParts = b;
    RegisterGeneratedSchema(schema);
    EXPECT_EQ(FindDefPart(NameCrc("PART_VISUALFX")), &first);
    EXPECT_EQ(first.mDef, DefTypeFromName("DT_CAMERASHAKE"));
    EXPECT_EQ(second.mDef, 0u);
}

TEST_F(GameSchemas, SurfaceMapsNameMaterialsAndShoesByNameCrc)
{
    Morvek::RegisterCollisionMaterialSchema();
    Morvek::RegisterShoeTypeSchema();
    struct Case {
        const char* map;
        const char* name;
        int32_t value;
        int entries;
    } const cases[] = {
        {"CollisionMaterial", "Default", 0, 56},
        {"CollisionMaterial", "Dirt", int32_t(NameCrc("Dirt")), 56},
        {"CollisionMaterial", "Glaive", int32_t(NameCrc("Glaive")), 56},
        {"ShoeType", "Orsek_Male", int32_t(NameCrc("Orsek_Male")), 28},
    };
    for (const Case& c : cases) {
        const SymbolMap* map = FindSymbolMap(c.map);
        ASSERT_NE(map, nullptr) << c.map;
        int32_t value = -1;
        EXPECT_TRUE(SymbolMapValueOfName(map, c.name, &value)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_STREQ(SymbolMapNameOfValue(map, c.value), c.name);
        int count = 0;
        while (map[count].mName)
            ++count;
        EXPECT_EQ(count, c.entries) << c.map;
    }
}

TEST_F(GameSchemas, AGlaiveLookReadsItsEffectsAndLightsAndLeftOutFieldsStayEmpty)
{
    Morvek::RegisterGlaiveDefSchema();
    const DEF_ASSET* asset = FindDefAsset(NameCrc("ASSET_TYPE_GLAIVEDEF"));
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->mAssetName, "Glaive Def");
    EXPECT_STREQ(asset->mAssetExtension, ".glaivedef.xml");
    EXPECT_EQ(asset->mAssetFlags, 4u);
    const DefTypeHandle look = DefTypeFromName("DT_EMBERBRAND");
    ASSERT_NE(look, 0u);
    EXPECT_EQ(asset->mDefType, look);

    Definition* def = ConvertXmlTextToDefinition(
        "<Emberbrand><mFXOn>Plenk/FX/blade_on.vfx</mFXOn><mLightEnabledColor>0.2 0.4 1 1</mLightEnabledColor>"
        "<mLightLocatorName>tip</mLightLocatorName><mLightEnabledOuterRadius>3.5</mLightEnabledOuterRadius></Emberbrand>",
        look);
    ASSERT_NE(def, nullptr);
    const auto* block = static_cast<const Morvek::EmberbrandDef*>(def->mData);
    EXPECT_NE(block->mFXOn, 0u);
    EXPECT_EQ(block->mFXOff, 0u);
    EXPECT_EQ(block->mTrailEffect, 0u);
    EXPECT_EQ(block->mLightEnabledColor.y, 0.4f);
    EXPECT_EQ(block->mLightEnabledColor.z, 1.0f);
    EXPECT_STREQ(block->mLightLocatorName, "tip");
    EXPECT_EQ(block->mLightEnabledOuterRadius, 3.5f);
    EXPECT_EQ(block->mLightDisabledColor.x, 0.0f);
    EXPECT_EQ(block->mLightDisabledInnerRadius, 0.0f);
    DefinitionDelete(def);

    // A look with nothing in it is still a look.
    def = ConvertXmlTextToDefinition("<Emberbrand/>", look);
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(static_cast<const Morvek::EmberbrandDef*>(def->mData)->mLightLocatorName, "");
    DefinitionDelete(def);
}

} // namespace

TEST_F(GameSchemas, MultiplayerRegistersItsFourAssetTypesAndReadsOversizedData)
{
    Morvek::RegisterMultiplayerSchema();
    struct Case {
        const char* asset;
        const char* type;
        const char* extension;
    } const cases[] = {
        {"ASSET_TYPE_MPENCOUNTER", "DT_MPENCOUNTER", ".mpenc.xml"},
        {"ASSET_TYPE_MPENCOUNTERDECK", "DT_MPENCOUNTERDECK", ".mpdec.xml"},
        {"ASSET_TYPE_MPMODEDESC", "DT_MPMODEDESC", ".mpmode.xml"},
        {"ASSET_TYPE_MPOPTIONS", "DT_MPOPTIONS", ".mpoptions.xml"},
    };
    for (const Case& c : cases) {
        const DEF_ASSET* asset = FindDefAsset(NameCrc(c.asset));
        ASSERT_NE(asset, nullptr) << c.asset;
        EXPECT_STREQ(asset->mAssetExtension, c.extension);
        EXPECT_EQ(asset->mAssetFlags, 2u);
        EXPECT_EQ(asset->mDefType, DefTypeFromName(c.type));
    }
    for (const char* t : {"DT_MPGAMEOPTIONS", "DT_MPGAMEOPTS_CHOICE", "DT_MPGAMEASSETS", "DT_MPENCOUNTERINSTANCE"})
        EXPECT_NE(DefTypeFromName(t), 0u) << t;

    // Negative counts are read as they stand; the encounter manager judges them.
    Definition* options = ConvertXmlTextToDefinition(
        "<MpOptionsDef><mMpEncounterMaxEnergyPoints>-3</mMpEncounterMaxEnergyPoints>"
        "<mMpEncounterEnergyProgressForPoint>-10</mMpEncounterEnergyProgressForPoint></MpOptionsDef>",
        DefTypeFromName("DT_MPOPTIONS"));
    ASSERT_NE(options, nullptr);
    const auto* o = static_cast<const Morvek::MpOptionsDef*>(options->mData);
    EXPECT_EQ(o->mMpEncounterMaxEnergyPoints, -3);
    EXPECT_EQ(o->mMpEncounterEnergyProgressForPoint, -10);
    EXPECT_STREQ(o->mMpCharacterPlayerThree, "multiPlayerPlayer");
    DefinitionDelete(options);

    std::string deckXml = "<MpEncounterDeckDef><mMpEncounters>";
    for (int i = 0; i < 30; ++i)
        deckXml += "<MpEncounterInstanceDef><mMpEncounter>Plenk/Multiplayer/e" + std::to_string(i) +
                   ".mpenc.xml</mMpEncounter></MpEncounterInstanceDef>";
    deckXml += "</mMpEncounters></MpEncounterDeckDef>";
    Definition* deck = ConvertXmlTextToDefinition(deckXml.c_str(), DefTypeFromName("DT_MPENCOUNTERDECK"));
    ASSERT_NE(deck, nullptr);
    const auto* d = static_cast<const Morvek::MpEncounterDeckDef*>(deck->mData);
    ASSERT_EQ(d->mMpEncountersCount, 30u);
    EXPECT_NE(d->mMpEncounters[29].mMpEncounter, 0u);
    DefinitionDelete(deck);

    const std::string name(300, 'n');
    Definition* encounter = ConvertXmlTextToDefinition(
        ("<MpEncounterDef><strName>" + name + "</strName><strScriptName>" + name +
         "</strScriptName><energyCost>2</energyCost></MpEncounterDef>")
            .c_str(),
        DefTypeFromName("DT_MPENCOUNTER"));
    ASSERT_NE(encounter, nullptr);
    const auto* e = static_cast<const Morvek::MpEncounterDef*>(encounter->mData);
    EXPECT_EQ(std::string(e->strScriptName), name);
    EXPECT_EQ(e->energyCost, 2);
    DefinitionDelete(encounter);
}

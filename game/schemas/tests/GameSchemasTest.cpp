/*
 * Registers the game's schemas one at a time and checks what can then be found and read through
 * them. The asset tests look up the asset by its name CRC, take its record type, convert a small
 * XML text with that type and compare the resulting struct, both for fields given and for fields
 * left out. The attribute tests look up tags by key and compare type, default, asset type or
 * group. The registries are shared by the whole process, so the fixture empties them after each
 * test, and each test registers what it needs itself.
 */
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "game/schemas/BodyCollisionDamageSchema.h"
#include "game/schemas/CameraShakeSchema.h"
#include "game/schemas/FinishingMoveSchema.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/GlaiveDefSchema.h"
#include "game/schemas/MultiplayerSchema.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace {

using namespace Def;

// Has no set-up of its own: a test starts from empty registries because the one before it cleaned
// up.
class GameSchemas : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Without this clearing, what one test registers would still be there for the next. As an
        // earlier registration wins, the map that EarlierRegistrationsWin puts under
        // "CameraShakeWaveForm" would then hide the real one, and "Rand" would read 7 instead of
        // 1.
        ClearDefSchemas();
        ClearSymbolMaps();
        ResetDefAssetRegistry();
    }
};

// Follows one schema from registration to a finished record: symbol maps first, then the asset,
// then a text read with the asset's type.
TEST_F(GameSchemas, CameraShakeRegistersItsAssetTypeMapsAndTypes)
{
    Morvek::RegisterCameraShakeSchema();
    const SymbolMap* waves = FindSymbolMap("CameraShakeWaveForm");
    ASSERT_NE(waves, nullptr);
    // Starts at a value the map isn't expected to give, so a lookup that writes nothing can't pass
    // for a match.
    int32_t value = -1;
    EXPECT_TRUE(SymbolMapValueOfName(waves, "Rand", &value));
    EXPECT_EQ(value, 1);
    ASSERT_NE(FindSymbolMap("CameraShakeCurveType"), nullptr);
    EXPECT_STREQ(SymbolMapNameOfValue(FindSymbolMap("CameraShakeCurveType"), 6), "FOV");
    EXPECT_STREQ(SymbolMapNameOfValue(FindSymbolMap("CameraShakeTimeShape"), 3), "SquareInv");

    // Assets are found by the CRC of their type name, not by the text.
    const DEF_ASSET* asset = FindDefAsset(NameCrc("ASSET_TYPE_CAMERASHAKE"));
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->mAssetExtension, ".camerashake.xml");
    EXPECT_EQ(asset->mAssetFlags, 3u);
    EXPECT_STREQ(asset->mFailurePath, "Shared/Assets/FailureAssets/failureasset.camerashake.xml");
    // Asks just that a stamp was set; its value isn't pinned, so a change to the schema doesn't
    // break this line.
    EXPECT_NE(asset->mSchemaStamp, 0u);
    const DefTypeHandle shake = DefTypeFromName("DT_CAMERASHAKE");
    EXPECT_EQ(asset->mDefType, shake);
    EXPECT_NE(DefTypeFromName("DT_CAMERASHAKE_CURVE"), 0u);

    // A shake file reads through the registered maps, every field by its
    // name; a curve that names nothing reads the start-up defaults.
    Definition* def = ConvertXmlTextToDefinition(
        "<CameraShake><bNeedPlayer>1</bNeedPlayer><fReplaceScale>0.25</fReplaceScale><fInnerFalloff>3</fInnerFalloff>"
        "<fOuterFalloff>9</fOuterFalloff><tCurves>"
        "<CameraShakeCurve><eCurveType>RY</eCurveType><fAmplitude>2</fAmplitude><fAmplitudeRand>0.5</fAmplitudeRand>"
        "<fAttackTime>0.1</fAttackTime><fSustainTime>0.2</fSustainTime><fReleaseTime>0.4</fReleaseTime>"
        "<fTimeRand>0.05</fTimeRand><eAttackShape>Smooth</eAttackShape><eReleaseShape>SquareInv</eReleaseShape>"
        "<fFreq>7</fFreq><fFreqRand>1.5</fFreqRand><eWaveForm>Rand</eWaveForm></CameraShakeCurve>"
        "<CameraShakeCurve/></tCurves></CameraShake>",
        shake);
    // An ASSERT leaves the test at once, which is needed here because the next line reads through
    // the pointer.
    ASSERT_NE(def, nullptr);
    // The cast relies on the record type describing this very struct: the reader fills the block
    // by the offsets registered for it.
    const auto* block = static_cast<const Morvek::DefCameraShake*>(def->mData);
    EXPECT_EQ(block->bNeedPlayer, 1);
    EXPECT_EQ(block->fReplaceScale, 0.25f);
    EXPECT_EQ(block->fInnerFalloff, 3.0f);
    EXPECT_EQ(block->fOuterFalloff, 9.0f);
    // The count is asserted before the list is indexed; with fewer than two curves the lines below
    // would read past its end.
    ASSERT_EQ(block->mCurveCount, 2u);
    const Morvek::DefCameraShakeCurve& full = block->tCurves[0];
    EXPECT_EQ(full.eCurveType, Morvek::kShakeRY);
    EXPECT_EQ(full.fAmplitude, 2.0f);
    EXPECT_EQ(full.fAmplitudeRand, 0.5f);
    // 0.1 has no exact float form, so this plain equality holds only if the reader rounds the text
    // to the same float as the compiler does the literal.
    EXPECT_EQ(full.fAttackTime, 0.1f);
    EXPECT_EQ(full.fSustainTime, 0.2f);
    EXPECT_EQ(full.fReleaseTime, 0.4f);
    EXPECT_EQ(full.fTimeRand, 0.05f);
    EXPECT_EQ(full.eAttackShape, Morvek::kShakeSmooth);
    EXPECT_EQ(full.eReleaseShape, Morvek::kShakeSquareInv);
    EXPECT_EQ(full.fFreq, 7.0f);
    EXPECT_EQ(full.fFreqRand, 1.5f);
    EXPECT_EQ(full.eWaveForm, Morvek::kShakeRand);
    // The second curve is an empty element. It still counts as a curve, and its values are the
    // ones the schema gives to fields left out, such as an amplitude of 0.3 and a frequency of 5.
    const Morvek::DefCameraShakeCurve& plain = block->tCurves[1];
    EXPECT_EQ(plain.eCurveType, Morvek::kShakeTX);
    EXPECT_EQ(plain.fAmplitude, 0.3f);
    EXPECT_EQ(plain.fAmplitudeRand, 0.3f);
    EXPECT_EQ(plain.fReleaseTime, 0.3f);
    EXPECT_EQ(plain.fTimeRand, 0.1f);
    EXPECT_EQ(plain.fFreq, 5.0f);
    EXPECT_EQ(plain.fFreqRand, 0.3f);
    EXPECT_EQ(plain.eWaveForm, Morvek::kShakeSine);
    // block, full and plain all point into this definition, so none of them may be used after it
    // is deleted.
    DefinitionDelete(def);

    // Left out, the shake's own numbers read theirs.
    def = ConvertXmlTextToDefinition("<CameraShake/>", shake);
    ASSERT_NE(def, nullptr);
    block = static_cast<const Morvek::DefCameraShake*>(def->mData);
    EXPECT_EQ(block->bNeedPlayer, 0);
    EXPECT_EQ(block->fReplaceScale, 0.5f);
    EXPECT_EQ(block->fInnerFalloff, 20.0f);
    EXPECT_EQ(block->fOuterFalloff, 40.0f);
    // An absent list reads as a count of 0, so code that loops over the count needs no special
    // case.
    EXPECT_EQ(block->mCurveCount, 0u);
    DefinitionDelete(def);
}

// Covers two kinds of registration, symbol maps and parts. In both, the second to arrive under a
// name leaves the first in place.
TEST_F(GameSchemas, EarlierRegistrationsWin)
{
    // Static because the registry keeps the pointer itself, as the comparison below shows, and
    // TearDown runs after the locals of this body are gone. Its "Rand" is 7, where the schema's
    // own map has 1.
    static const SymbolMap mine[] = {{7, "Rand", "kMine"}, {0, nullptr, nullptr}};
    RegisterSymbolMap("CameraShakeWaveForm", mine);
    Morvek::RegisterCameraShakeSchema();
    // Compares addresses, not contents: the map found has to be this very array.
    EXPECT_EQ(FindSymbolMap("CameraShakeWaveForm"), mine);

    // The two parts share CRC and name and differ in one text, so the lookup below has to be told
    // apart by address.
    static DEF_Part first{NameCrc("PART_VISUALFX"), "PART_VISUALFX", "Visual FX", 0, 0, "first", 0, 0, nullptr, 0, 0, 0, nullptr};
    static DEF_Part second{NameCrc("PART_VISUALFX"), "PART_VISUALFX", "Visual FX", 0, 0, "second", 0, 0, nullptr, 0, 0, 0, nullptr};
    DEF_Part* const a[] = {&first, nullptr};
    DEF_Part* const b[] = {&second, nullptr};
    // A schema may carry nothing but parts. Its part type is the camera shake record, which the
    // call above has already registered.
    DefGeneratedSchema schema;
    schema.mPartTypeName = "DT_CAMERASHAKE";
    schema.mParts = a;
    RegisterGeneratedSchema(schema);
    // The same schema object is used again with just the part list swapped, so the part itself is
    // the one difference between the two calls.
    schema.mParts = b;
    RegisterGeneratedSchema(schema);
    EXPECT_EQ(FindDefPart(NameCrc("PART_VISUALFX")), &first);
    // Registration writes the record type's handle into the part it accepts. The refused part
    // keeps the 0 it was initialised with.
    EXPECT_EQ(first.mDef, DefTypeFromName("DT_CAMERASHAKE"));
    EXPECT_EQ(second.mDef, 0u);
}

// Checks both directions of each map, name to value and value to name, and then its length.
TEST_F(GameSchemas, SurfaceMapsNameMaterialsAndShoesByNameCrc)
{
    Morvek::RegisterCollisionMaterialSchema();
    Morvek::RegisterShoeTypeSchema();
    // entries counts the named rows without the closing one, so a map of 56 takes up 57 rows.
    // "Default" is the exception among the values: it is 0 and not the CRC of its name. The others
    // are CRCs cast to int32_t, since map values are signed; a CRC with its top bit set turns up
    // as a negative number and gives the same 32 bits when cast back.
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
        // The map's name is added to the message, as the line number is the same for each case.
        ASSERT_NE(map, nullptr) << c.map;
        int32_t value = -1;
        EXPECT_TRUE(SymbolMapValueOfName(map, c.name, &value)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_STREQ(SymbolMapNameOfValue(map, c.value), c.name);
        int count = 0;
        // Walks to the null name. The value can't mark the end, because the "Default" row also
        // holds 0.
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
    // An unknown type has the handle 0. Ruling that out first keeps the next line from passing on
    // two zeros.
    ASSERT_NE(look, 0u);
    EXPECT_EQ(asset->mDefType, look);

    Definition* def = ConvertXmlTextToDefinition(
        "<Emberbrand><mFXOn>Plenk/FX/blade_on.vfx</mFXOn><mLightEnabledColor>0.2 0.4 1 1</mLightEnabledColor>"
        "<mLightLocatorName>tip</mLightLocatorName><mLightEnabledOuterRadius>3.5</mLightEnabledOuterRadius></Emberbrand>",
        look);
    ASSERT_NE(def, nullptr);
    const auto* block = static_cast<const Morvek::EmberbrandDef*>(def->mData);
    // An asset path is stored as a key. The test asks just that it isn't 0, since 0 is what a link
    // left out reads, as the next two lines show.
    EXPECT_NE(block->mFXOn, 0u);
    EXPECT_EQ(block->mFXOff, 0u);
    EXPECT_EQ(block->mTrailEffect, 0u);
    // The colour is one text of four numbers, "0.2 0.4 1 1", read in order into its components:
    // the second becomes y and the third z.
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
    // A text left out reads as an empty string and not as null; EXPECT_STREQ would fail on a null
    // pointer here. Code may therefore use such a field without a null check.
    EXPECT_STREQ(static_cast<const Morvek::EmberbrandDef*>(def->mData)->mLightLocatorName, "");
    DefinitionDelete(def);
}

} // namespace

// Stands outside the unnamed namespace, yet finds the fixture and the Def names: what an unnamed
// namespace declares, and its using directive, also reach the scope around it.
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
    // The four assets differ in name, type and extension but share the flag value 2, so that is a
    // constant here and not a column of the table.
    for (const Case& c : cases) {
        const DEF_ASSET* asset = FindDefAsset(NameCrc(c.asset));
        ASSERT_NE(asset, nullptr) << c.asset;
        EXPECT_STREQ(asset->mAssetExtension, c.extension);
        EXPECT_EQ(asset->mAssetFlags, 2u);
        EXPECT_EQ(asset->mDefType, DefTypeFromName(c.type));
    }
    // These types belong to no row of the table above, so they are checked just for being
    // registered.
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
    // A left-out text isn't bound to be empty: this one has a default of its own.
    EXPECT_STREQ(o->mMpCharacterPlayerThree, "multiPlayerPlayer");
    DefinitionDelete(options);

    std::string deckXml = "<MpEncounterDeckDef><mMpEncounters>";
    // Builds 30 cards with the paths e0 to e29, so each entry names a different asset.
    for (int i = 0; i < 30; ++i)
        deckXml += "<MpEncounterInstanceDef><mMpEncounter>Plenk/Multiplayer/e" + std::to_string(i) +
                   ".mpenc.xml</mMpEncounter></MpEncounterInstanceDef>";
    deckXml += "</mMpEncounters></MpEncounterDeckDef>";
    Definition* deck = ConvertXmlTextToDefinition(deckXml.c_str(), DefTypeFromName("DT_MPENCOUNTERDECK"));
    ASSERT_NE(deck, nullptr);
    const auto* d = static_cast<const Morvek::MpEncounterDeckDef*>(deck->mData);
    // Checks the full count and then the last entry, index 29, because a list cut short would lose
    // its end first.
    ASSERT_EQ(d->mMpEncountersCount, 30u);
    EXPECT_NE(d->mMpEncounters[29].mMpEncounter, 0u);
    DefinitionDelete(deck);

    const std::string name(300, 'n');
    // The joined string is a temporary that lives until the whole call is finished, so the pointer
    // from c_str() stays valid while the text is read.
    Definition* encounter = ConvertXmlTextToDefinition(
        ("<MpEncounterDef><strName>" + name + "</strName><strScriptName>" + name +
         "</strScriptName><energyCost>2</energyCost></MpEncounterDef>")
            .c_str(),
        DefTypeFromName("DT_MPENCOUNTER"));
    ASSERT_NE(encounter, nullptr);
    const auto* e = static_cast<const Morvek::MpEncounterDef*>(encounter->mData);
    // Comparing whole strings checks length and content together: a name cut anywhere before its
    // 300th character fails.
    EXPECT_EQ(std::string(e->strScriptName), name);
    EXPECT_EQ(e->energyCost, 2);
    DefinitionDelete(encounter);
}

// Reads a move three lists deep, from stages through button windows to the buttons themselves.
// Each count is asserted before its list is indexed, so a short list ends the test instead of
// being read past its end.
TEST_F(GameSchemas, AFinishingMoveReadsItsStagesButtonsAndStartUpValues)
{
    Morvek::RegisterFinishingMoveSchema();
    const DEF_ASSET* asset = FindDefAsset(NameCrc("ASSET_TYPE_FINISHINGMOVE"));
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->mAssetExtension, ".finishingmove.xml");
    EXPECT_EQ(asset->mAssetFlags, 1u);
    const DefTypeHandle move = DefTypeFromName("DT_FINISHINGMOVE");
    ASSERT_NE(move, 0u);
    EXPECT_EQ(asset->mDefType, move);
    // Holds because this test registers the finishing-move schema alone and the one before it
    // cleared the maps. The button name in the text below has to be understood all the same.
    EXPECT_EQ(FindSymbolMap("MiniGameButton"), nullptr);   // the mini-game schema's to register

    Definition* def = ConvertXmlTextToDefinition(
        "<FinishingMove><strStartStageName>Grab</strStartStageName><tStage><FinishingMoveStageDef><strStageName>Grab</strStageName>"
        "<tPointAwardTable><FinishingMovePointDef><nPoints>30</nPoints></FinishingMovePointDef></tPointAwardTable>"
        "<tConditionalButtonMatch><ConditinonalButtonMatchDef><fWindowCloseTime>1.5</fWindowCloseTime>"
        "<tButtonMatchState><ButtonMatchStateDef><eButton>PushButton</eButton><strNextStageName>Kill</strNextStageName>"
        "</ButtonMatchStateDef></tButtonMatchState><tButtonMashState><ButtonMashStateDef><eButton>7</eButton></ButtonMashStateDef>"
        "</tButtonMashState></ConditinonalButtonMatchDef></tConditionalButtonMatch></FinishingMoveStageDef>"
        "<FinishingMoveStageDef><strStageName>Kill</strStageName><bKillMaster>1</bKillMaster></FinishingMoveStageDef></tStage>"
        "</FinishingMove>",
        move);
    ASSERT_NE(def, nullptr);
    const auto* block = static_cast<const Morvek::DefFinishingMove*>(def->mData);
    EXPECT_STREQ(block->strStartStageName, "Grab");
    EXPECT_STREQ(block->strEndScriptName, "");
    // None of these four numbers is in the text, so they are the schema's own: 20, 10, 5 and 180.
    EXPECT_EQ(block->fTriggerAtLifePct, 20.0f);
    EXPECT_EQ(block->fDazeTime, 10.0f);
    EXPECT_EQ(block->fMaxTriggerZoneDistance, 5.0f);
    EXPECT_EQ(block->fTriggerZoneAngle, 180.0f);
    EXPECT_EQ(block->keyAnimCameraActor, 0u);
    ASSERT_EQ(block->mStageCount, 2u);
    // The stages keep the order of the file, so index 0 is "Grab" and index 1 is "Kill".
    const Morvek::FinishingMoveStageDef& grab = block->tStage[0];
    ASSERT_EQ(grab.mPointCount, 1u);
    EXPECT_EQ(grab.tPointAwardTable[0].nPoints, 30);
    ASSERT_EQ(grab.mButtonMatchCount, 1u);
    const Morvek::ConditinonalButtonMatchDef& match = grab.tConditionalButtonMatch[0];
    // The opening time is left out and reads 0, so this window runs from 0 to 1.5.
    EXPECT_EQ(match.fWindowOpenTime, 0.0f);
    EXPECT_EQ(match.fWindowCloseTime, 1.5f);
    ASSERT_EQ(match.mMatchCount, 1u);
    // This button is written by name and the one in the mash state below as the plain number 7; a
    // choice field has to accept both.
    EXPECT_EQ(match.tButtonMatchState[0].eButton, Morvek::kPushButton);
    EXPECT_STREQ(match.tButtonMatchState[0].strNextStageName, "Kill");
    ASSERT_EQ(match.mMashCount, 1u);
    EXPECT_EQ(match.tButtonMashState[0].eButton, Morvek::kBlockButton);
    // The mash state gives just its button, so the rate is the default.
    EXPECT_EQ(match.tButtonMashState[0].fGainRate, 0.1f);
    EXPECT_TRUE(block->tStage[1].bKillMaster);
    // The second stage has no button list at all, which reads as a count of 0.
    EXPECT_EQ(block->tStage[1].mButtonMatchCount, 0u);
    DefinitionDelete(def);
}

TEST_F(GameSchemas, ABodyCollisionDamageDefinitionHasItsFailureAssetAndStartUpValues)
{
    Morvek::RegisterBodyCollisionDamageSchema();
    const DEF_ASSET* asset = FindDefAsset(NameCrc("ASSET_TYPE_BODY_COLLISION_DAMAGE"));
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->mAssetExtension, ".bodyCollisionDamage.xml");
    EXPECT_EQ(asset->mAssetFlags, 4u);
    EXPECT_STREQ(asset->mFailurePath, "Shared/Assets/FailureAssets/FailureAsset.bodyCollisionDamage.xml");
    const DefTypeHandle damage = DefTypeFromName("DT_BODY_COLLISION_DAMAGE");
    // The record type found by name has to be the one the asset points to, as the text below is
    // read with it.
    EXPECT_EQ(asset->mDefType, damage);
    Definition* def = ConvertXmlTextToDefinition(
        "<BodyCollisionDamage><CollisionGroups><CollisionGroupDef><HighSpeedDamageMultiplier>2</HighSpeedDamageMultiplier>"
        "<Bones><E>Neck[0]</E><E>Neck[2]</E></Bones></CollisionGroupDef></CollisionGroups></BodyCollisionDamage>",
        damage);
    ASSERT_NE(def, nullptr);
    const auto* block = static_cast<const Morvek::DefBodyCollisionDamage*>(def->mData);
    // The text leaves out both cap fields. The cap starts at -1 while its drain rate starts at 0,
    // so a reader can tell "no cap given" from a cap of 0.
    EXPECT_EQ(block->damageCap, -1.0f);
    EXPECT_EQ(block->damageCapDrainRate, 0.0f);
    ASSERT_EQ(block->mGroupCount, 1u);
    // The two multipliers are independent: the low one, left out, stays at 1 although the high one
    // is set to 2.
    EXPECT_EQ(block->CollisionGroups[0].LowSpeedDamageMultiplier, 1.0f);
    EXPECT_EQ(block->CollisionGroups[0].HighSpeedDamageMultiplier, 2.0f);
    ASSERT_EQ(block->CollisionGroups[0].mBoneCount, 2u);
    // Each E element is one bone name, kept as written with its index in brackets. Index 1 is the
    // second element, "Neck[2]", so the number in the name isn't the position in the list.
    EXPECT_STREQ(block->CollisionGroups[0].Bones[1], "Neck[2]");
    DefinitionDelete(def);
}

namespace {

// The data names the locomotion definition and a flier's gravity switch by
// texts whose name CRCs are the keys the code reads them by.
TEST_F(GameSchemas, TheLocomotionDefinitionAndTheGravitySwitchHaveNamesTheDataCanUse)
{
    Morvek::RegisterCharacterAttribSchema();
    struct Case {
        const char* name;
        uint32_t key;
        DefTypeHandle type;
    };
    for (const Case& c : {Case{Morvek::kLocomotionAttribName, Morvek::kLocomotionAttribCrc, DT_ASSET},
                          Case{Morvek::kGravityExemptAttribName, Morvek::kGravityExemptAttrib, DT_BOOL}}) {
        // Names the case in a failure message; the checks below share their lines between both
        // cases.
        SCOPED_TRACE(c.name);
        // The text and the key are separate constants. If one were changed without the other, the
        // data's name would lead to a key the code doesn't read.
        EXPECT_EQ(NameCrc(c.name), c.key);
        EXPECT_EQ(GetAttribTagId(c.name), c.key);
        EXPECT_EQ(GetAttribTagDefType(c.key), c.type);
    }
    const AttribTagSpec* locomotion = FindAttribTagSpec(Morvek::kLocomotionAttribCrc);
    ASSERT_NE(locomotion, nullptr);
    // The tag's type just says "asset"; which kind is kept apart, as the CRC of the asset type's
    // name.
    EXPECT_EQ(locomotion->mAssetType, NameCrc("ASSET_TYPE_LOCOMOTION"));
}

// A resting physical Ren's data can ask to block the navigation graph or to
// stay out of its way; the blocking test reads both by these names.
TEST_F(GameSchemas, TheNavigationBlockingSwitchesHaveNamesTheDataCanUse)
{
    Morvek::RegisterNavBlockingAttribSchema();
    for (const char* name : {"blockNavGraph", "doNotBlockNavGraph"}) {
        SCOPED_TRACE(name);
        // The id of a tag is the CRC of its name, which lets the next line look the type up by
        // that CRC.
        EXPECT_EQ(GetAttribTagId(name), NameCrc(name));
        EXPECT_EQ(GetAttribTagDefType(NameCrc(name)), DT_BOOL);
    }
}

// The destructible group's tags read as the destruction system expects when
// an actor leaves them out: no material, woken by the streaming, and no
// break-down (a threshold of -1, which a read of 0 would have made "break down
// at once") with a fade of one second, sphere impacts at their full force
// (a read of 0 pushed nothing), no spare nodes, nothing anchored and no
// keyframed bodies for its tets; the data names them by texts of those CRCs.
TEST_F(GameSchemas, TheDestructibleGroupsTagsReadTheirDefaultsAndHaveNamesTheDataCanUse)
{
    Morvek::RegisterDestructionAttribSchema();
    struct Case {
        const char* name;  // a name the data uses, or null
        uint32_t key;
        DefTypeHandle type;
        float fallback;
    };
    // The rows without a name are tags known here by their key alone, so the check of the name is
    // skipped for them. The fallback column is a float in each row, whatever the type of the tag.
    for (const Case& c : {Case{"dmmMaterial_cxvferr", 0x37B9EC60u, DT_STRING, 0.0f},
                          Case{"dmmScripted_kqj6eo", 0x7C44F200u, DT_BOOL, 0.0f},
                          Case{"dmmBreakDownAt_06zs3r", 0xF6DD92DCu, DT_FLOAT, -1.0f},
                          Case{nullptr, 0x8165FA96u, DT_FLOAT, 1.0f}, Case{nullptr, 0x755503B9u, DT_FLOAT, 1.0f},
                          Case{"dmmSpareNodes_e6t8l2", 0x549B8D08u, DT_FLOAT, 0.0f},
                          Case{"dmmAnchorRegion_6768ov", 0x5A112B4Du, DT_INT, 0.0f},
                          Case{"dmmAnchorInset_hg12v3", 0x57B3AC93u, DT_FLOAT, 0.0f},
                          Case{"dmmTetProxies_cqqi3cj", 0xCDCE7D21u, DT_BOOL, 0.0f},
                          Case{"dmmProxy_1626r3zz", 0xB81D0F4Cu, DT_BOOL, 0.0f},
                          Case{nullptr, 0xA344EC0Au, DT_STRING, 0.0f}, Case{nullptr, 0x3D9EEBA7u, DT_BOOL, 0.0f}, Case{nullptr, 0x188CE00Au, DT_BOOL, 0.0f}}) {
        // The key is printed in decimal: a failure in the first row shows 934931552, which is
        // 0x37B9EC60.
        SCOPED_TRACE(c.key);
        if (c.name) {
            EXPECT_EQ(NameCrc(c.name), c.key);
        }
        const AttribTagSpec* tagSpec = FindAttribTagSpec(c.key);
        ASSERT_NE(tagSpec, nullptr);
        EXPECT_EQ(GetAttribTagDefType(c.key), c.type);
        // A default is stored as raw bits, so a float has to be recovered by its bit pattern and
        // not by a numeric cast: -1.0f is kept as 0xBF800000. The cast to uint32_t gives bit_cast
        // a source of the same size as a float. For the other types the expected 0.0f means that
        // all bits are zero; an integer default of 1 would come out as a tiny nonzero float and
        // fail.
        EXPECT_EQ(std::bit_cast<float>(uint32_t(tagSpec->mDefaultValue)), c.fallback);
    }
}


// The tags the data carries only by their CRCs for the vazid lock (on the
// character), the player's auto blocker (its fatigue meter, send-back chance
// and six deflection effects) and the payoff shot (on an ability), and the
// switch that gives an AI character its own grip: without a registration an
// attribute map drops them, so no level could let a character lock, tune
// the deflection or give it an effect, an ability open a payoff or an AI
// grip and throw.
TEST_F(GameSchemas, TheVazidLockAutoBlockAndPayoffTagsAreKnownToTheirOwnersGroups)
{
    // Two registrations, because the tags have two owners: one row belongs to the ability group,
    // the others to the character group.
    Morvek::RegisterCharacterAttribSchema();
    Morvek::RegisterAbilityAttribSchema();
    struct Case {
        uint32_t key;
        DefTypeHandle type;
        const char* assetType;   // for an asset key, or null
        const char* group;
    };
    // The last row computes its key from a name and the others give the number directly; both
    // forms meet the same checks.
    for (const Case& c : {Case{0x2C7258AEu, DT_FLOAT, nullptr, "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0xBC014844u, DT_FLOAT, nullptr, "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0xCC8A260Fu, DT_ASSET, "ASSET_TYPE_VURORLOCK", "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0x37F1953Cu, DT_ASSET, "ASSET_TYPE_VISUALFX", "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0x97298D7Cu, DT_FLOAT, nullptr, "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0x32B815D0u, DT_FLOAT, nullptr, "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0x789BB9BCu, DT_FLOAT, nullptr, "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0xB1E33294u, DT_FLOAT, nullptr, "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0xB768088Du, DT_FLOAT, nullptr, "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0xBB7EB750u, DT_ASSET, "ASSET_TYPE_VISUALFX", "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0xFD3DB9D8u, DT_ASSET, "ASSET_TYPE_VISUALFX", "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0xFD26205Eu, DT_ASSET, "ASSET_TYPE_VISUALFX", "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0xBB652ED6u, DT_ASSET, "ASSET_TYPE_VISUALFX", "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0x16D1C405u, DT_ASSET, "ASSET_TYPE_VISUALFX", "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0x5092CA8Du, DT_ASSET, "ASSET_TYPE_VISUALFX", "ATTRIB_GROUP_ACTOR_CHARACTER"},
                          Case{0x4A3E52CBu, DT_BOOL, nullptr, "ATTRIB_GROUP_ABILITY_EXECUTION"},
                          Case{NameCrc("VurorGrip_CanGrip"), DT_BOOL, nullptr, "ATTRIB_GROUP_ACTOR_CHARACTER"}}) {
        SCOPED_TRACE(c.key);
        const AttribTagSpec* tagSpec = FindAttribTagSpec(c.key);
        ASSERT_NE(tagSpec, nullptr);
        EXPECT_EQ(GetAttribTagDefType(c.key), c.type);
        // Rows whose tag isn't an asset key have null here, and there is no asset type to compare.
        if (c.assetType) {
            EXPECT_EQ(tagSpec->mAssetType, NameCrc(c.assetType));
        }
        ASSERT_NE(tagSpec->mGroup, nullptr);
        // Being registered isn't enough: a tag has to sit in the group of its owner, and the
        // group, too, is identified by the CRC of its name.
        EXPECT_EQ(tagSpec->mGroup->mTagGroup, NameCrc(c.group));
    }
}

} // namespace

/*
 * Checks the registered schema tables against the data rows they were generated from, then checks
 * what the definition code does with those tables. The fixture fills the shared type registry
 * before each test and empties it afterwards, so a test only has to look types up by name. One
 * test walks the rows read from the data files, and another compares values typed in by hand,
 * which would catch a mistake that the reader and the tables have in common. The last two create
 * blocks from the tables' defaults and read XML text through them.
 */
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/schemas/tests/SchemaTestData.h"
#include "tools/defgen/SchemaData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Def;

// The entry with a null name ends the map. The table test looks for the address of this very array
// in a field, so the array has to outlive the registration.
const SymbolMap kCollisionMaterials[] = {{0, "Default", nullptr}, {0, nullptr, nullptr}};

// Stands in the game layer slot of the engine's steps.
void CollisionMaterialGameLayerStep()
{
    // The map goes in before the three units, so its name is already known when their tables are
    // registered.
    RegisterSymbolMap("CollisionMaterial", kCollisionMaterials);
    RegisterSchemaMoveset();
    RegisterSchemaCharcterVfx();
    RegisterSchemaMovesetSignals();
}

class SchemaTypesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry is shared by the whole process, so set-up starts from an empty one whatever
        // ran before.
        ClearDefSchemas();
        std::string error;
        // A failure here ends set-up, and googletest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(defgen::ReadSchemaData(SchemaDataFiles(), data, error)) << error;
        EngineSchemaSteps steps;
        // The steps are plain function pointers, and they must be in place before
        // RegisterEngineSchemas is given them.
        steps.mGameLayer = &CollisionMaterialGameLayerStep;
        SetAnimationSteps(steps);
        RegisterEngineSchemas(steps);
    }
    void TearDown() override { ClearDefSchemas(); }

    // Reads a definition of the type from XML text; null when the read fails.
    static Definition* ReadXml(const char* typeName, const std::string& text)
    {
        // Stays null unless the read stores a definition, which is how callers recognise a failed
        // read. The caller owns the result and hands it to DefinitionDelete.
        Definition* record = nullptr;
        DefAssetNames names;
        DefXMLReadFile(&record, DefTypeFromName(typeName), "test.xml", &names, text.c_str(), text.size(), true);
        return record;
    }

    defgen::SchemaData data;
};

// A field table has no stored length here: it ends with a row whose offset is -1, and that row is
// not counted.
int FieldCount(const DEF_MAP* type)
{
    int n = 0;
    while (type->mFields[n].mOffset != -1)
        ++n;
    return n;
}

TEST_F(SchemaTypesTest, EveryTypeMatchesItsDataRows)
{
    // Pins the number of types, because the loop below would pass without checking anything if the
    // data came back empty.
    EXPECT_EQ(data.types.size(), 372u);   // 45 of them the audio library's
    for (const defgen::TypeDef& def : data.types) {
        const DEF_MAP* type = DefGetType(DefTypeFromName(def.name.c_str()));
        // Fatal, since the lines below read through the pointer.
        ASSERT_NE(type, nullptr) << def.name;
        EXPECT_STREQ(type->mDefinitionName, def.DefinitionName().c_str()) << def.name;
        EXPECT_EQ(type->mFlags, def.flags) << def.name;
        EXPECT_EQ(type->mXMLVersion, def.xmlVersion) << def.name;
        EXPECT_EQ(type->mAssetType, def.asset.empty() ? kDefNoAssetType : NameCrc(def.asset.c_str())) << def.name;
        // Bases are compared by address: a derived type has to point at the registered table of
        // its base, not at an equal copy. A row without a base needs a null pointer.
        EXPECT_EQ(type->mBase, def.base.empty() ? nullptr : DefGetType(DefTypeFromName(def.base.c_str()))) << def.name;
        // A std::string cannot be built from a null pointer, so a missing class name is compared
        // as empty text.
        EXPECT_EQ(type->mGameClass ? std::string(type->mGameClass) : std::string(), def.toolClass) << def.name;
        EXPECT_EQ(type->mDefinitionSize % 16, 0u) << def.name;
        // Fatal because the loop indexes the table by row number, and a shorter table would be
        // read past its end row.
        ASSERT_EQ(FieldCount(type), int(def.fields.size())) << def.name;

        // First byte after the previous field. Gaps for alignment are allowed, overlaps and fields
        // out of order are not.
        int32_t end = 0;
        for (size_t i = 0; i < def.fields.size(); ++i) {
            const DEF_MAP_FIELD& field = type->mFields[i];
            const defgen::FieldDef& row = def.fields[i];
            EXPECT_STREQ(field.mFieldName, row.name.c_str()) << def.name << " " << i;
            EXPECT_EQ(field.mhDefinitionType, DefTypeFromName(row.type.c_str())) << def.name << " " << row.name;
            EXPECT_EQ(field.mFieldFlags, row.flags) << def.name << " " << row.name;
            EXPECT_EQ(field.mAssetType, row.asset.empty() ? kDefNoAssetType : NameCrc(row.asset.c_str())) << def.name << " " << row.name;
            // Natural layout: fields in order, an array's count right before its pointer.
            if (!row.of.empty()) {
                EXPECT_EQ(field.mhSubDefinitionType, DefTypeFromName(row.of.c_str())) << def.name << " " << row.name;
                EXPECT_GE(field.mAuxOffset, end) << def.name << " " << row.name;
                // With 8-byte pointers, a count at 12 before a pointer at 16 gives a gap of 4, and
                // a count at 8 gives 8. Both pass; a larger gap would mean something lies between
                // the two.
                EXPECT_GE(field.mOffset - field.mAuxOffset, 4) << def.name << " " << row.name;
                EXPECT_LE(field.mOffset - field.mAuxOffset, int32_t(sizeof(void*))) << def.name << " " << row.name;
            }
            EXPECT_GE(field.mOffset, end) << def.name << " " << row.name;
            // An array takes up one pointer in the block, whatever its element type: a pointer at
            // 16 gives an end of 24 when pointers are 8 bytes.
            end = field.mOffset + int32_t(row.of.empty() ? DefTypeSize(field.mhDefinitionType) : sizeof(void*));
            if (!row.enumName.empty()) {
                // The same word holds either the address of a symbol map or the CRC of an
                // attribute class, so the row decides how it is compared.
                EXPECT_EQ(field.mItemInfo, reinterpret_cast<uintptr_t>(FindSymbolMap(row.enumName.c_str()))) << def.name << " " << row.name;
            } else if (!row.attribClass.empty()) {
                EXPECT_EQ(field.mItemInfo, NameCrc(row.attribClass.c_str())) << def.name << " " << row.name;
            }
            // The default is one word whose meaning depends on the kind: a pointer to text, a
            // plain 32-bit value, or a pointer to four floats.
            switch (row.kind) {
            case defgen::DefaultKind::EmptyString: EXPECT_STREQ(reinterpret_cast<const char*>(field.mDefaultValue), "") << row.name; break;
            case defgen::DefaultKind::Text:
                // Only string fields keep text as text. For other types the text names a value,
                // such as "Invalid" for -1, and falls through to be converted.
                if (row.type == "DT_STRING") {
                    EXPECT_STREQ(reinterpret_cast<const char*>(field.mDefaultValue), row.text.c_str()) << row.name;
                    break;
                }
                [[fallthrough]];
            case defgen::DefaultKind::Number:
            case defgen::DefaultKind::True:
            case defgen::DefaultKind::False:
            case defgen::DefaultKind::None: {
                uint32_t word = 0;
                std::string error;
                ASSERT_TRUE(defgen::DefaultWord(data, row.type, row.enumName, row.kind, row.text, row.vector, &word, error)) << error;
                EXPECT_EQ(field.mDefaultValue, DefValue(word)) << def.name << " " << row.name;
                break;
            }
            case defgen::DefaultKind::Vector:
            case defgen::DefaultKind::ElementVector: {
                // The row keeps its components as text, so they are parsed to float before the
                // exact comparison.
                const float* v = reinterpret_cast<const float*>(field.mDefaultValue);
                ASSERT_NE(v, nullptr) << row.name;
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(v[k], std::strtof(row.vector[size_t(k)].c_str(), nullptr)) << def.name << " " << row.name << " " << k;
                break;
            }
            case defgen::DefaultKind::Null: break;
            }
        }
        // The last field may end before the block does, since sizes are rounded: fields ending at
        // 20 fit a block of 32.
        EXPECT_LE(size_t(end), size_t(type->mDefinitionSize)) << def.name;
    }
}

TEST_F(SchemaTypesTest, TablesHoldTheValuesTheyWereWrittenWith)
{
    // A few rows typed in by hand, against reading the data and the tables alike.
    const DEF_MAP* marker = DefGetType(DefTypeFromName("DT_MARKER_SPEC"));
    ASSERT_NE(marker, nullptr);
    EXPECT_STREQ(marker->mDefinitionName, "MarkerSpec");
    EXPECT_EQ(marker->mXMLVersion, 3);
    EXPECT_STREQ(marker->mFields[4].mFieldName, "mMarkerType");
    EXPECT_EQ(marker->mFields[4].mDefaultValue, DefIntValue(-1));  // "Invalid"
    EXPECT_EQ(marker->mFields[4].mItemInfo, reinterpret_cast<uintptr_t>(FindSymbolMap("MarkerType")));
    EXPECT_EQ(marker->mFields[5].mItemInfo, NameCrc("ATTRIB_CLASS_MARKER"));
    EXPECT_EQ(marker->mFields[8].mhSubDefinitionType, DefTypeFromName("DT_MARKER_SPEC"));  // "mpMarkers"
    EXPECT_EQ(marker->mFields[8].mFieldFlags, 0x10u);
    // Ties the C++ struct to the table. Code reaches the member through the struct while the table
    // gives its offset, so the two must agree.
    EXPECT_EQ(offsetof(MarkerSpec, mMarkerAttribs), size_t(marker->mFields[5].mOffset));

    const DEF_MAP* region = DefGetType(DefTypeFromName("DT_REGION"));
    EXPECT_EQ(region->mBase, marker);
    EXPECT_EQ(region->mAssetType, NameCrc("ASSET_TYPE_REGION"));

    const DEF_MAP* world = DefGetType(DefTypeFromName("DT_WORLD"));
    EXPECT_STREQ(world->mGameClass, "DefWorld");

    const DEF_MAP* clip = DefGetType(DefTypeFromName("DT_CINE_CLIP"));
    // Fatal, as the variants are indexed below. The array has one entry beyond the count, at index
    // 7, whose null name ends it.
    ASSERT_EQ(clip->mVariantCount, 7);
    EXPECT_STREQ(clip->mVariantEnumField, "mClipType");
    EXPECT_STREQ(clip->mVariantAttribField, "mClipAttribs");
    EXPECT_STREQ(clip->mVariants[2].mName, "Card");
    EXPECT_STREQ(clip->mVariants[2].mAttribName, "cardAttrib");
    EXPECT_EQ(clip->mVariants[2].mAttribCrc, NameCrc("cardAttrib"));
    EXPECT_EQ(clip->mVariants[7].mName, nullptr);

    const DEF_MAP* havok = DefGetType(DefTypeFromName("DT_HAVOK_PRIMITIVE"));
    bool bound = false;
    // The field is not named here; it is enough that one of them holds the address of the
    // registered map.
    for (const DEF_MAP_FIELD* f = havok->mFields; f->mOffset != -1; ++f)
        bound = bound || f->mItemInfo == reinterpret_cast<uintptr_t>(kCollisionMaterials);
    EXPECT_TRUE(bound);  // the physics map, given once it was registered

    const DEF_MAP* tracks = DefGetType(DefTypeFromName("DT_VISUALFX_SEQUENCERTRACKSETUP"));
    // A definition name can differ from its type name, as here, or be the same, as in the last
    // check of this test.
    EXPECT_STREQ(tracks->mDefinitionName, "tracksetup");
    EXPECT_EQ(tracks->mDefinitionSize, sizeof(DefDT_VISUALFX_SEQUENCERTRACKSETUP));
    EXPECT_STREQ(DefGetType(DefTypeFromName("DT_VISUALFX_ASSETS"))->mDefinitionName, "DT_VISUALFX_ASSETS");
}

TEST_F(SchemaTypesTest, NewBlocksTakeTheirDefaults)
{
    void* block = DefinitionNewBlock(DefTypeFromName("DT_WORLD"), true);
    auto* world = static_cast<World*>(block);
    EXPECT_EQ(world->mDoFullScreenFx, 1);
    EXPECT_EQ(world->mFogFar, 50.0f);
    EXPECT_EQ(world->mClearColor.w, -1.0f);
    EXPECT_EQ(world->mShadowParameters.mShadowZNear, 4.5f);  // an embedded block takes its own defaults
    EXPECT_EQ(world->mShadowParameters.mShadowSplitLimit, -1);
    // Two different string defaults: this one points at empty text, while the next is a null
    // pointer, so code reading such fields must tell them apart.
    EXPECT_STREQ(world->mKivraUIFileName, "");
    EXPECT_EQ(world->mDivuzFileName, nullptr);
    EXPECT_EQ(world->mDoFullScreenDepthOfField, 2);  // "multipass-gauss"
    void* copy = DefinitionNewDeepCopyBlock(block, DefTypeFromName("DT_WORLD"), true);
    // The source is freed before the copy is read, which shows that the copy has storage of its
    // own.
    DefinitionFreeBlock(block, DefTypeFromName("DT_WORLD"), true);
    EXPECT_EQ(static_cast<World*>(copy)->mFogFar, 50.0f);
    DefinitionFreeBlock(copy, DefTypeFromName("DT_WORLD"), true);

    // A new element of an array of vectors starts as the field's element default.
    void* track = DefinitionNewBlock(DefTypeFromName("DT_VISUALFX_XFORMTRACK"), true);
    // The handle finds the field by name inside the block, and add() changes the count and pointer
    // that the struct then shows.
    FieldHandle rot = BlockHandle{DefTypeFromName("DT_VISUALFX_XFORMTRACK"), track}.find("rot");
    ASSERT_FALSE(rot.add().IsEmpty());
    const auto* xform = static_cast<const DefDT_VISUALFX_XFORMTRACK*>(track);
    ASSERT_EQ(xform->rotCount, 1u);
    EXPECT_EQ(xform->rot[0].x, 0.0f);
    // A w of 1 could not come from an element that was merely filled with zeros.
    EXPECT_EQ(xform->rot[0].w, 1.0f);
    DefinitionFreeBlock(track, DefTypeFromName("DT_VISUALFX_XFORMTRACK"), true);
}

TEST_F(SchemaTypesTest, DefinitionFilesReadAgainstTheTables)
{
    // An element without children, so the values below come from the table's defaults.
    Definition* blur = ReadXml("DT_BONEBLUR", "<BoneBlurDef/>");
    ASSERT_NE(blur, nullptr);
    const auto* def = static_cast<const BoneBlurDef*>(blur->mData);
    EXPECT_EQ(def->alpha, 1.0f);
    EXPECT_STREQ(def->materialName, "BoneBlur");
    EXPECT_EQ(def->bonenamesCount, 0u);
    DefinitionDelete(blur);

    // The ver attribute matches the table's current version, 3. The type is written as its symbol
    // name and is stored as 12, and mScale is left out to get its default.
    Definition* marker = ReadXml("DT_MARKER_SPEC", "<MarkerSpec ver=\"3\"><mMarkerType>Spot Light</mMarkerType>"
                                                   "<mMarkerName>lamp</mMarkerName></MarkerSpec>");
    ASSERT_NE(marker, nullptr);
    const auto* markerData = static_cast<const MarkerSpec*>(marker->mData);
    EXPECT_EQ(markerData->mMarkerType, 12);
    EXPECT_STREQ(markerData->mMarkerName, "lamp");
    EXPECT_EQ(markerData->mScale.x, 1.0f);
    EXPECT_EQ(markerData->mScale.w, 0.0f);
    DefinitionDelete(marker);

    // Written before its current version, without an upgrade routine here.
    EXPECT_EQ(ReadXml("DT_MARKER_SPEC", "<MarkerSpec><mMarkerType>Spot Light</mMarkerType></MarkerSpec>"), nullptr);
}

} // namespace

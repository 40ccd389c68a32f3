/*
 * Fills the engine's shared definition tables by running the schema registration, then checks them
 * against literal expectations and against rows that ReadSchemaData parses from the schema data
 * files. Most tests start from cleared tables, run the full registration and look records up by
 * name or by the NameCrc of a name. A small step takes the place of the game layer, since part of
 * the engine's order depends on it. One test instead runs single units by hand to see when parts
 * appear, and clears the tables again before its full registration.
 */
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefSchemaTools.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/schemas/tests/SchemaTestData.h"
#include "tools/defgen/SchemaData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Def;

// Stands in for the game layer's units that the engine's order relies on.
const SymbolMap kShoeTypes[] = {{int32_t(0x630FEB92u), "Orsek_Male", nullptr}, {0, nullptr, nullptr}};

// Passed to the registration as mGameLayer. Its call order shows in the expected asset table,
// where ASSET_TYPE_MOVESET comes before ASSET_TYPE_DT_CHARCTER_VFX and both come before
// ASSET_TYPE_VISUALFX.
void ShoeTypeGameLayerStep()
{
    // The shoe_type tag is later expected to point at kShoeTypes itself, so the array has to live
    // as long as the registration does; namespace scope gives it that.
    RegisterSymbolMap("ShoeType", kShoeTypes);
    RegisterSchemaMoveset();
    RegisterSchemaCharcterVfx();
    RegisterSchemaMovesetSignals();
}

// Walks to the entry with a null mName and leaves that terminator out, so kShoeTypes gives 1. A
// value of 0 must not end the walk, because 0 is an ordinary symbol value. The map has to be
// non-null and terminated.
int EntryCount(const SymbolMap* map)
{
    int n = 0;
    while (map[n].mName)
        ++n;
    return n;
}

// The schema tables are global, so the fixture clears them before and after a test to keep the
// outcome independent of test order. Registration is left to the tests, because one of them needs
// to begin with empty tables.
class EngineSchemasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDefSchemas();
        std::string error;
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the
        // parsed data without checking it again.
        ASSERT_TRUE(defgen::ReadSchemaData(SchemaDataFiles(), data, error)) << error;
    }
    void TearDown() override { ClearDefSchemas(); }

    // SetAnimationSteps gets the steps before RegisterEngineSchemas runs them, so the two calls
    // can't be swapped. The tables must be empty beforehand, as the expected registry indexes
    // count from 0.
    static void RegisterAll()
    {
        EngineSchemaSteps steps;
        steps.mGameLayer = &ShoeTypeGameLayerStep;
        SetAnimationSteps(steps);
        RegisterEngineSchemas(steps);
    }

    // The expected side of the comparisons. RegisterAll is static and never sees it, so the parsed
    // rows and the registered tables reach a check by separate routes.
    defgen::SchemaData data;
};

// Compares the whole registry in order. A new asset type, or a unit moved within the order, shifts
// the rows after it and has to be entered here at its exact place. The data format declares a
// stamp per unit, which is why rows such as the first four can share one.
TEST_F(EngineSchemasTest, AssetTypesTakeTheirIndexStampAndRootType)
{
    RegisterAll();
    // The root is spelled out because it can't be derived from the asset type's name:
    // ASSET_TYPE_ENGINE has DT_ENGINE_SETTINGS and ASSET_TYPE_MOTIONTRAIL has DT_TRAILLST.
    struct Expected {
        const char* type;
        uint32_t stamp;
        const char* root;
    };
    // Registration order: the game layer's units run before the visual effects.
    const Expected expected[] = {
        {"ASSET_TYPE_MARKER_SET", 0x567ac143, "DT_MARKER_SET"},
        {"ASSET_TYPE_PREFAB", 0x567ac143, "DT_PREFAB"},
        {"ASSET_TYPE_REGION", 0x567ac143, "DT_REGION"},
        {"ASSET_TYPE_WORLD", 0x567ac143, "DT_WORLD"},
        {"ASSET_TYPE_ACTOR", 0xb798f9fe, "DT_ACTOR"},
        {"ASSET_TYPE_ANIM_OVERLAY", 0x744ff420, "DT_ANIM_OVERLAY"},
        {"ASSET_TYPE_ANIM_SYSTEM_OPTIONS", 0x089314e5, "DT_ANIM_SYSTEM_OPTIONS"},
        {"ASSET_TYPE_ABILITY", 0xf8b1bec9, "DT_ABILITY"},
        {"ASSET_TYPE_ABILITY_GROUP", 0xf8b1bec9, "DT_ABILITY_GROUP"},
        {"ASSET_TYPE_ASSETSET", 0xc1db6f48, "DT_ASSETSET"},
        {"ASSET_TYPE_BONEBLUR", 0xd911d5b3, "DT_BONEBLUR"},
        {"ASSET_TYPE_ENGINE", 0xeb59a1bf, "DT_ENGINE_SETTINGS"},
        {"ASSET_TYPE_MCGUFFIN", 0x3984e4fb, "DT_MCGUFFIN"},
        {"ASSET_TYPE_VOICE", 0xc3b905dc, "DT_VOICE"},
        {"ASSET_TYPE_VOICEPARAMS", 0xc3b905dc, "DT_VOICEPARAM"},
        {"ASSET_TYPE_LOOKAT", 0xe73c7f47, "DT_LOOKAT"},
        {"ASSET_TYPE_MINIMAL_BONE_LIST", 0x6779a340, "DT_MINIMAL_BONE_LIST"},
        {"ASSET_TYPE_MESHJIGGLE", 0x22c1aec4, "DT_MESHJIGGLE"},
        {"ASSET_TYPE_CLOTHITEM", 0xe1ce954d, "DT_CLOTHITEM"},
        {"ASSET_TYPE_MOTIONTRAIL", 0x65316ff5, "DT_TRAILLST"},
        {"ASSET_TYPE_COLLISIONTAGGER_DECALMATRIX", 0xf4373b71, "DT_DECALRESPONSELST"},
        {"ASSET_TYPE_COLLISIONTAGGER_FOOTSOUNDMATRIX", 0xf4373b71, "DT_FOOTSOUNDRESPONSELST"},
        {"ASSET_TYPE_COLLISIONTAGGER_SOUNDMATRIX", 0xf4373b71, "DT_SOUNDRESPONSELST"},
        {"ASSET_TYPE_COLLISIONTAGGER_VFXMATRIX", 0xf4373b71, "DT_VFXRESPONSELST"},
        {"ASSET_TYPE_CONTENTFILTER", 0xf4373b71, "DT_CONTENTFILTER"},
        {"ASSET_TYPE_MUSICMATRIX", 0xf4373b71, "DT_MUSICMATRIX"},
        {"ASSET_TYPE_DMM_SOUNDTABLE", 0xbca505d5, "DT_DMMSOUNDTABLE"},
        {"ASSET_TYPE_MOVESET", 0x244d860c, "DT_MOVE_SET"},
        {"ASSET_TYPE_DT_CHARCTER_VFX", 0x46d8d98c, "DT_CHARCTER_VFX"},
        {"ASSET_TYPE_VISUALFX", 0x273179f5, "DT_VISUALFX_ASSETS"},
        {"ASSET_TYPE_CHORE_SET", 0x840212fb, "DT_RANIM_CHORE_SET_FILE"},
        {"ASSET_TYPE_CHORE_SET_GROUP", 0x840212fb, "DT_RANIM_CHORE_SET_GROUP_FILE"},
    };
    // Fatal, because the loop below uses one index for both the registry and the table.
    ASSERT_EQ(DefAssetRegistryCount(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const DEF_ASSET* record = DefAssetRegistryAt(i);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_STREQ(record->mAssetTypeName, expected[i].type) << i;
        EXPECT_EQ(record->mAssetType, NameCrc(expected[i].type)) << i;
        // The index is the position in registration order, so ASSET_TYPE_ACTOR in the fifth row
        // has 4.
        EXPECT_EQ(record->mRegistryIndex, i) << i;
        EXPECT_EQ(record->mSchemaStamp, expected[i].stamp) << expected[i].type;
        // Equal handles alone could mean that both sides failed to resolve in the same way.
        // Reading the name back from the handle on the next line rules that out.
        EXPECT_EQ(record->mDefType, DefTypeFromName(expected[i].root)) << expected[i].type;
        EXPECT_STREQ(DefTypeName(record->mDefType), expected[i].root) << expected[i].type;
        EXPECT_EQ(FindDefAsset(record->mAssetType), record) << expected[i].type;
    }
    // Spot checks of fields that the table leaves out. An absent second extension or failure path
    // is a null pointer, not an empty text.
    const DEF_ASSET* actor = FindDefAsset(NameCrc("ASSET_TYPE_ACTOR"));
    EXPECT_EQ(actor->mAssetFlags, 7u);
    EXPECT_STREQ(actor->mAssetExtension, ".actor.xml");
    EXPECT_EQ(actor->mAssetExtension2, nullptr);
    EXPECT_EQ(FindDefAsset(NameCrc("ASSET_TYPE_VOICE"))->mFailurePath, nullptr);
    // The link runs in both directions: the asset record names its root type, and that type's
    // definition names the asset type.
    EXPECT_EQ(DefGetType(actor->mDefType)->mAssetType, NameCrc("ASSET_TYPE_ACTOR"));
}

// Checks the size of each map in full, but names and values only at the first, middle and last
// row. A map of 5 symbols is read at rows 0, 2 and 4, and a map of one symbol at row 0 three
// times. The row choice needs at least one symbol per map.
TEST_F(EngineSchemasTest, EverySymbolMapMatchesItsDataRows)
{
    RegisterAll();
    int registered = 0;
    for (const defgen::SymbolMapDef& def : data.maps) {
        if (def.foreign)
            continue;  // registered by another module
        const SymbolMap* map = FindSymbolMap(def.name.c_str());
        ASSERT_NE(map, nullptr) << def.name;
        ++registered;
        // Fatal, so that the rows picked below are sure to exist in the registered map.
        ASSERT_EQ(EntryCount(map), int(def.symbols.size())) << def.name;
        // The declared count is the number written in the data's map statement, so this line
        // compares the data with itself.
        EXPECT_EQ(int(def.symbols.size()), def.declaredCount) << def.name;
        const size_t n = def.symbols.size();
        for (size_t row : {size_t(0), n / 2, n - 1}) {
            EXPECT_STREQ(map[row].mName, def.symbols[row].name.c_str()) << def.name << " row " << row;
            EXPECT_EQ(map[row].mValue, def.symbols[row].value) << def.name << " row " << row;
        }
    }
    // The loop can't notice a map that is gone from the data, but a fixed total can. Adding or
    // removing a map that isn't foreign means changing this number.
    EXPECT_EQ(registered, 115);   // 17 of them the audio library's
}

// A name lookup has to find each alias, so both "off" and "0" give 0 in BucketSortType. In the
// other direction the entry order decides, so reordering a map's rows can change the name that is
// read back.
TEST_F(EngineSchemasTest, SymbolLookupsFollowTheMapsEntryOrder)
{
    RegisterAll();
    struct Case {
        const char* map;
        const char* symbol;
        int32_t value;
    };
    // The event and window symbols have the CRC of their own name as value. Symbol values are
    // signed 32-bit numbers, hence the casts.
    const Case cases[] = {
        {"BucketSortType", "off", 0},
        {"BucketSortType", "0", 0},
        {"BucketSortType", "1", 1},
        {"BucketSortType", "backToFront", 1},
        {"AIPlenkBehaviorType", "_First", 1},
        {"AIPlenkBehaviorType", "Idle", 1},
        {"AIPlenkBehaviorType", "_Max", 46},
        {"MarkerType", "Wayfarrow Game Encounter Area", 29},
        {"MarkerType", "Wayfarrow Local Nav Mesh", 31},
        {"MarkerType", "Spot Light", 12},
        {"eProjectileType", "PROJECTILE_TYPE_NONE", -1},
        {"RealWorldMaterial", "none", -1},
        {"CineClipType", "Invalid", -1},
        {"eAbilityCategory", "Any", -1},
        {"eAbilityFunc", "Lightning Shield Tapped", 163},
        {"MovesetInSignals", "In_AttckerGrappling", 642},
        {"MovesetOutSignals", "Out_Airborne", 1},
        {"eQuorvaneEvents", "ConnectFrame", int32_t(NameCrc("ConnectFrame"))},
        {"eQuorvaneWindows", "GlaiveSeriouslyNotAllowed", int32_t(NameCrc("GlaiveSeriouslyNotAllowed"))},
        {"BrannicCharacterArchetype", "Uber", 1073741824},
    };
    for (const Case& c : cases) {
        // Matches no expected value, so a lookup that returns true without writing its result
        // still fails. Neither 0 nor -1 would do, as both are real symbol values here.
        int32_t value = -12345;
        EXPECT_TRUE(SymbolMapValueOfName(FindSymbolMap(c.map), c.symbol, &value)) << c.map << " " << c.symbol;
        EXPECT_EQ(value, c.value) << c.map << " " << c.symbol;
    }
    // A value with two names reads back as its first.
    EXPECT_STREQ(SymbolMapNameOfValue(FindSymbolMap("BucketSortType"), 0), "0");
    EXPECT_STREQ(SymbolMapNameOfValue(FindSymbolMap("AIPlenkBehaviorType"), 1), "_First");
    // 30 lies between the used values 29 and 31. Values can have gaps, so a range check can't
    // replace this lookup.
    EXPECT_FALSE(SymbolMapHasValue(FindSymbolMap("MarkerType"), 30));
}

// The map is initialised but never given an attribute, so each value read here comes from the
// default in the tag's spec.
TEST_F(EngineSchemasTest, MissingAttributesReadTheirTagDefaults)
{
    RegisterAll();
    AttribMap actor;
    DefInitAttribMap(actor);
    EXPECT_EQ(AttribMapGetInt(actor, NameCrc("tess_max_cuts")), 3);
    EXPECT_STREQ(AttribMapGetString(actor, NameCrc("ik_center_of_gravity_name")), "Hips[0]");
    // An empty text and no text at all stay apart: this tag reads as "" and the next one as null,
    // so callers have to allow for both.
    EXPECT_STREQ(AttribMapGetString(actor, NameCrc("sebble_components_svcharacter")), "");
    EXPECT_EQ(AttribMapGetString(actor, NameCrc("mcguffin_literal_type_string")), nullptr);
    // Exact comparison works because both sides are the same 32-bit float. The double 0.1 would
    // differ from the stored value.
    EXPECT_EQ(AttribMapGetFloat(actor, NameCrc("ik_max_limb_stretch")), 0.1f);
    EXPECT_EQ(AttribMapGetFloat(actor, NameCrc("sebble_breakVelocity")), -1.0f);
    EXPECT_EQ(AttribMapGetInt(actor, NameCrc("real_world_material")), -1);
    EXPECT_EQ(AttribMapGetInt(actor, NameCrc("shoe_type")), int32_t(NameCrc("Orsek_Male")));
    EXPECT_EQ(AttribMapGetInt(actor, NameCrc("mcguffin_literal_type_int")), -1);
    EXPECT_TRUE(AttribMapGetBool(actor, NameCrc("water_collidable")));
    EXPECT_FALSE(AttribMapGetBool(actor, NameCrc("castsDynShadows")));

    // Group_0 to Group_31 are expected to differ in nothing but their number, so one loop asks the
    // same type, default, flags and group of them all.
    for (int i = 0; i < 32; ++i) {
        const std::string name = "Group_" + std::to_string(i);
        const AttribTagSpec* tagInfo = FindAttribTagSpec(NameCrc(name.c_str()));
        ASSERT_NE(tagInfo, nullptr) << name;
        EXPECT_EQ(tagInfo->mhDefinitionType, DT_BOOL) << name;
        EXPECT_EQ(tagInfo->mDefaultValue, 0u) << name;
        EXPECT_EQ(tagInfo->mFieldFlags, 0x800u) << name;
        EXPECT_EQ(tagInfo->mGroup, FindAttribTagGroup(NameCrc("ATTRIB_GROUP_LIGHTING_GROUPS_RUNTIME"))) << name;
    }

    const AttribTagSpec* shoe = FindAttribTagSpec(NameCrc("shoe_type"));
    EXPECT_EQ(shoe->mSymbols, kShoeTypes);  // the game layer's map, bound once it was registered
    EXPECT_EQ(FindAttribTagSpec(NameCrc("real_world_material"))->mSymbols, FindSymbolMap("RealWorldMaterial"));
    EXPECT_EQ(FindAttribTagSpec(NameCrc("lookat_def_asset"))->mAssetType, NameCrc("ASSET_TYPE_LOOKAT"));
    EXPECT_EQ(FindAttribTagSpec(NameCrc("sebble_components_moveset_resource"))->mAssetType, kDefNoAssetType);
    EXPECT_STREQ(FindAttribTagSpec(NameCrc("positionTCurveY"))->mExtra, "OrmandelAttr='t:Y'");
    EXPECT_EQ(GetAttribTagDefType(NameCrc("per_mesh_lod_data")), DefTypeFromName("DT_PER_MESH_LOD_DATA"));
    DefAttribMapClear(actor);
}

// Classes and groups are compared with the parsed data, relationships with literals. The fixed
// totals catch a class or group that has dropped out of the data, which the loops would pass over.
TEST_F(EngineSchemasTest, ClassesGroupsAndRelationshipsMatchTheirData)
{
    RegisterAll();
    for (const defgen::ClassDef& c : data.classes) {
        const AttribTagClass* tagClass = FindAttribTagClass(NameCrc(c.id.c_str()));
        ASSERT_NE(tagClass, nullptr) << c.id;
        EXPECT_STREQ(tagClass->mClassName, c.display.c_str()) << c.id;
    }
    EXPECT_EQ(data.classes.size(), 14u);
    for (const defgen::GroupDef& g : data.groups) {
        const AttribTagGroup* group = FindAttribTagGroup(NameCrc(g.id.c_str()));
        ASSERT_NE(group, nullptr) << g.id;
        EXPECT_STREQ(group->mGroupName, g.display.c_str()) << g.id;
        EXPECT_EQ(group->mKeyTag, NameCrc(g.id.c_str())) << g.id;
        EXPECT_EQ(group->mTagClasses[0], NameCrc(g.classes[0].c_str())) << g.id;
        // The spec list ends at a zero mTag. It holds one spec more than the data lists, because
        // spec 0 is a DT_BOOL tag named after the group itself: a group with 3 tags in the data
        // has 4 specs, and its last tag sits at index 3.
        size_t tags = 0;
        while (group->mTagSpecs[tags].mTag)
            ++tags;
        ASSERT_EQ(tags, g.tags.size() + 1) << g.id;
        EXPECT_STREQ(group->mTagSpecs[0].mTagName, g.id.c_str()) << g.id;
        EXPECT_EQ(group->mTagSpecs[0].mhDefinitionType, DT_BOOL) << g.id;
        EXPECT_STREQ(group->mTagSpecs[tags - 1].mTagName, g.tags.back().name.c_str()) << g.id;
    }
    EXPECT_EQ(data.groups.size(), 27u);
    const DEF_Relationship* parent = FindDefRelationship(NameCrc("PARENT_OF"));
    ASSERT_NE(parent, nullptr);
    EXPECT_STREQ(parent->mType, "ONE_TO_ONE");
    EXPECT_STREQ(parent->mVerb, "is Morvek parent of");
    EXPECT_STREQ(FindDefRelationship(NameCrc("SECTOR_CONTAINMENT"))->mVerb, "sectorcontains");
}

// Skips the full registration at first, because the point is when a part appears: it must be
// absent until a unit that carries it has run.
TEST_F(EngineSchemasTest, PartsAreRegisteredByTheFirstUnitThatCarriesThem)
{
    RegisterSchemaAudioSource();
    // Kept for a comparison after further units have run. The same pointer must come back, so a
    // part that is already registered isn't replaced.
    const DEF_Part* vfx = FindDefPart(NameCrc("PART_VISUALFX"));
    ASSERT_NE(vfx, nullptr);
    EXPECT_NE(FindDefPart(NameCrc("PART_MARKER_PHYSICS_OVERRIDES")), nullptr);
    EXPECT_EQ(FindDefPart(NameCrc("PART_ACTOR_CHORE")), nullptr);

    RegisterSchemaWorld();
    RegisterSchemaActor();
    EXPECT_NE(FindDefPart(NameCrc("PART_ACTOR_CHORE")), nullptr);
    EXPECT_EQ(FindDefPart(NameCrc("PART_ACTOR_BREAKABLE")), nullptr);
    RegisterSchemaActorBreakable();
    EXPECT_NE(FindDefPart(NameCrc("PART_ACTOR_BREAKABLE")), nullptr);
    EXPECT_EQ(FindDefPart(NameCrc("PART_VISUALFX")), vfx);

    // Removes what the single units registered, so that the loop below sees the result of the full
    // registration alone. The vfx pointer belongs to the cleared tables and isn't used from here
    // on.
    ClearDefSchemas();
    RegisterAll();
    for (const defgen::PartDef& p : data.parts) {
        const DEF_Part* part = FindDefPart(NameCrc(p.id.c_str()));
        ASSERT_NE(part, nullptr) << p.id;
        EXPECT_EQ(part->mKind, uint32_t(kAttribGroupPart)) << p.id;
        EXPECT_STREQ(part->mName, p.display.c_str()) << p.id;
        EXPECT_STREQ(DefTypeName(part->mDef), p.type.c_str()) << p.id;
        EXPECT_EQ(part->mDef, DefTypeFromName(p.type.c_str())) << p.id;
        EXPECT_STREQ(part->mField, p.field.c_str()) << p.id;
        EXPECT_EQ(part->mTagGroup, NameCrc(p.group.c_str())) << p.id;
    }
    EXPECT_STREQ(FindDefPart(NameCrc("PART_VISUALFX"))->mField, "mMarkerAttribs");
}

// Checks both directions: the loop shows that each type named in the data is registered, and the
// count at the end shows that nothing beyond those names is.
TEST_F(EngineSchemasTest, EveryNamedDefinitionTypeIsRegistered)
{
    RegisterAll();
    const std::vector<std::string> names = data.TypeNames();
    for (const std::string& name : names) {
        const DefTypeHandle type = DefTypeFromName(name.c_str());
        // Handles up to kDefLastBuiltinKind belong to the built-in kinds, so a type from the
        // schemas has to lie above them.
        ASSERT_GT(type, kDefLastBuiltinKind) << name;
        EXPECT_STREQ(DefTypeName(type), name.c_str());
        // The registry searched by CRC and the table indexed by handle must lead to the same
        // DEF_MAP object, not to two equal ones.
        EXPECT_EQ(FindRegisteredDefType(NameCrc(name.c_str())), DefGetType(type)) << name;
    }
    int registered = 0;
    ForEachRegisteredDefType([&](DEF_MAP*) { ++registered; });
    EXPECT_EQ(registered, int(names.size()));
}

} // namespace

/*
 * Runs the schema loader end to end over small XML schemas and checks what lands in the
 * process-wide registries of types, assets, symbols and attribute tags. The fixture writes
 * container files into a temporary tree, which some tests read through ReadDefSchemaCompressed or
 * ReadDefSchemaFile, while others hand packed bytes straight to ReadDefSchemaBytes. The registries
 * outlive a single read, so the fixture clears them around every test, and loops over many inputs
 * clear them again for each one. Failed reads are judged by the text of DefSchemaLastError, mostly
 * by the line number or source name in it.
 */
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLInput.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefCallbacks.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefSchemaTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace Def;
namespace fs = std::filesystem;

// A symbol without a value takes the previous one plus one, starting at 0: Red 0, Green 1, Blue
// 10, Purple 11. Mood gives no default, so it falls back to its first symbol, Calm, which is 3.
// The hash test edits the first "1.5" and the first "Speed" it finds in this text, so neither may
// appear earlier.
const char kCommon[] = R"(<?xml version="1.0"?>
<MorvekDefs project="test">
  <Symbols name="Colours">
    <Symbol name="Red"/>
    <Symbol name="Green"/>
    <Symbol name="Blue" value="10"/>
    <Symbol name="Purple"/>
  </Symbols>
  <AttribClasses>
    <AttribClass id="Actor" name="Actor attributes"/>
  </AttribClasses>
  <AttribGroup id="Stats" name="Stats" class1="Actor" keyTag="Health">
    <Int name="Health" value="100" min="0" max="200"/>
    <Float name="Speed" value="1.5"/>
    <String name="Title" value="none"/>
    <Enum name="Mood">
      <Symbols name="Moods"><Symbol name="Calm" value="3"/><Symbol name="Angry"/></Symbols>
    </Enum>
    <Tag name="Offset" type="DT_VEC3" value="1,2,3"/>
  </AttribGroup>
</MorvekDefs>
)";

// The include is relative to the folder of the file that holds it: from schemas/extra it leads to
// schemas/shared/common, which the main schema includes as well. The RUNTIME field and the CField
// of DT_TEST_DERIVED do not reach the registered field list. The truncation test keeps this text
// from its first comment onwards, so the include has to stay above that comment.
const char kTypes[] = R"(<MorvekDefs>
  <Include fileName="../shared/common"/>
  <!-- the item type is named before it is defined -->
  <Definition id="DT_TEST_BASE" name="TestBase" xmlVer="2">
    <Int name="count" value="3"/>
    <String name="label" value="hi"/>
    <Vec3 name="pos" value="1,2,3"/>
    <Enum name="colour" symbols="Colours"/>
    <Enum name="mood" symbols="Moods"/>
    <Array name="names" subType="DT_STRING"/>
    <AttribMap name="attrs" attribClass="Actor"/>
    <BlockArray name="items" subType="DT_TEST_ITEM"/>
  </Definition>
  <Definition id="DT_TEST_ITEM" name="TestItem">
    <String name="name" value="item" uiname="Name"/>
    <Int name="value" value="7"/>
  </Definition>
  <Definition id="DT_TEST_DERIVED" name="TestDerived" base="DT_TEST_BASE">
    <Bool name="enabled" value="true"/>
    <Int name="scratch" flags="RUNTIME"/>
    <Float name="extra" value="2.5"/>
    <CField name="compiledOnly"/>
    <Manips><Manip type="Arrow" name="aim"><ManipValue name="len" type="Float" value="2"/></Manip></Manips>
  </Definition>
</MorvekDefs>
)";

// Includes the two files above: one through "../", one through a variable.
std::string MainSchema(bool typesFirst)
{
    // The backslashes come back as forward slashes in DefSchemaIncludeNames.
    const std::string common = R"(  <Include fileName="..\shared\common"/>)";
    // The variable is taken from the environment, so SetUp has to set it before this schema is
    // read.
    const std::string types = R"(  <Include fileName="$(DEFTEST_SCHEMAS)/extra/types"/>)";
    // The asset names DT_TEST_DERIVED above the include that defines it, so the name can be
    // resolved only after the includes have been read.
    return std::string(R"(<MorvekDefs project="test" timestamp="2026-12-16" hash="0">)") + "\n" +
           "  <Assets><Asset id=\"ASSET_TYPE_TESTDERIVED\" name=\"TestDerived\" ext=\".testderived.xml\" def=\"DT_TEST_DERIVED\" "
           "flags=\"BROWSER|AUTOLOCK\"/></Assets>\n" +
           (typesFirst ? types + "\n" + common : common + "\n" + types) + "\n  <HInclude fileName=\"game\\defs.h\"/>\n</MorvekDefs>\n";
}

// Packs the text with 0x1234 as an extra word, which ReadDefSchemaCompressed hands back through
// its last argument. The files are written with the ending .z, while the readers are given the
// path without it.
void WriteContainer(const fs::path& file, const std::string& text, bool compress)
{
    // ofstream does not create missing folders.
    fs::create_directories(file.parent_path());
    const std::vector<unsigned char> bytes = DefSchemaPackContainer(text.data(), text.size(), 0x1234, compress);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read at once.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class DefSchemas : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDefSchemas();
        // The process id keeps test processes that run side by side out of each other's files.
        root = fs::path(::testing::TempDir()) / ("defschema_" + std::to_string(::getpid()));
        // Process ids are reused, so a tree left by an earlier run that was cut short may still be
        // there.
        fs::remove_all(root);
        // Two of these files are stored plain and two compressed, so loading main goes through
        // both container forms.
        WriteContainer(root / "schemas/shared/common.z", kCommon, false);
        WriteContainer(root / "schemas/extra/types.z", kTypes, true);
        WriteContainer(root / "schemas/game/main.z", MainSchema(false), true);
        WriteContainer(root / "schemas/game/reordered.z", MainSchema(true), false);
        ::setenv("DEFTEST_SCHEMAS", (root / "schemas").c_str(), 1);
    }
    void TearDown() override
    {
        ClearDefSchemas();
        fs::remove_all(root);
    }
    std::string Main(const char* name = "main") { return (root / "schemas/game" / name).string(); }
    fs::path root;
};

// The schema hash of the given types alone.
uint32_t HashOfTypes(std::initializer_list<DEF_MAP*> types)
{
    // Measures by difference: the hash with everything registered minus the hash with nothing
    // registered. The list does not choose what is measured, it only says what to put back, so it
    // must name exactly the types registered on entry.
    uint32_t all = DefSchemaHash();
    UnregisterAllDefTypes();
    const uint32_t without = DefSchemaHash();
    // C++ does not fix which operand of the caller's subtraction runs first, so the types must be
    // registered again on return, or a DefSchemaHash() evaluated after this call would miss them.
    for (DEF_MAP* m : types)
        RegisterDefinitionType(DefHandle(m));
    return all - without;
}

// The callbacks are lambdas without captures, so their counts have to live outside the test body.
int gItemCreates, gItemDeletes, gItemAdds, gItemRemoves, gDerivedCreates, gDerivedDeletes;

TEST_F(DefSchemas, LoadsIncludesAssetsSymbolsAttributesAndDerivedTypes)
{
    uint32_t word = 0;
    uint32_t hash = 0;
    ASSERT_TRUE(ReadDefSchemaCompressed(Main().c_str(), &hash, false, &word)) << DefSchemaLastError();
    EXPECT_EQ(word, 0x1234u);
    EXPECT_STREQ(DefSchemaTimestamp(), "2026-12-16");
    EXPECT_STREQ(DefSchemaLastError(), "");
    // The paths are resolved and the names are as written, in the order of the include lines. The
    // include inside types is not listed a second time, although it leads to the same common file.
    ASSERT_EQ(DefSchemaIncludePaths().size(), 2u);
    EXPECT_EQ(DefSchemaIncludePaths()[0], (root / "schemas/shared/common").string());
    EXPECT_EQ(DefSchemaIncludeNames()[0], "../shared/common");
    EXPECT_EQ(DefSchemaIncludePaths()[1], (root / "schemas/extra/types").string());
    EXPECT_EQ(DefSchemaHeaderNames(), std::vector<std::string>{"game/defs.h"});

    const DefTypeHandle base = DefTypeFromName("DT_TEST_BASE");
    // Looked up in lower case on purpose of the check: type names match whatever their case.
    const DefTypeHandle derived = DefTypeFromName("dt_test_derived");
    const DefTypeHandle item = DefTypeFromName("DT_TEST_ITEM");
    // A name that is not found gives 0 and built-in kinds go up to kDefLastBuiltinKind, so a
    // larger handle proves that the type came from the schema.
    ASSERT_GT(base, kDefLastBuiltinKind);
    ASSERT_GT(derived, kDefLastBuiltinKind);
    ASSERT_GT(item, kDefLastBuiltinKind);
    const DEF_ASSET* asset = FindDefAsset(NameCrc("ASSET_TYPE_TESTDERIVED"));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->mDefType, derived);
    // BROWSER and AUTOLOCK are separate bits that combine to 3.
    EXPECT_EQ(asset->mAssetFlags, 3u);
    EXPECT_TRUE(IsDefinitionAssetType(asset->mAssetType));
    EXPECT_NE(asset->mSchemaValue, 0u);  // its own hash

    const SymbolMap* colours = FindSymbolMap("Colours");
    ASSERT_NE(colours, nullptr);
    int32_t value = 0;
    EXPECT_TRUE(SymbolMapValueOfName(colours, "Purple", &value));
    // Blue is given as 10 and Purple follows it without a value, hence 11.
    EXPECT_EQ(value, 11);
    // A symbol map is an array with one entry per symbol, so index 1 is Green. The identifier is
    // built from the map name and the symbol name in upper case.
    EXPECT_STREQ(colours[1].mIdentifier, "COLOURS_GREEN");
    EXPECT_EQ(GetAttribTagDefType(NameCrc("Offset")), DT_VEC3);
    EXPECT_EQ(DefValueFloat(GetAttribTagDefault(NameCrc("Speed"))), 1.5f);
    EXPECT_EQ(uint32_t(GetAttribTagDefault(NameCrc("Mood"))), 3u);  // first symbol, none is 0
    // In a default vector the third component sits at index 3. In a block the components start at
    // index 0, which is why the check on pos further down finds 2 at index 1. Mixing up the two
    // layouts shifts every component by one.
    const float* offset = reinterpret_cast<const float*>(GetAttribTagDefault(NameCrc("Offset")));
    EXPECT_EQ(offset[3], 3.0f);
    // Attributes with no member of their own are kept as text, each value in single quotes and
    // separated by commas.
    EXPECT_STREQ(FindAttribTagSpec(NameCrc("Health"))->mExtra, "min='0',max='200'");
    EXPECT_EQ(FindAttribTagGroup(NameCrc("Stats"))->mKeyTag, NameCrc("Health"));

    const DEF_MAP* d = DefGetType(derived);
    // The link runs both ways: the derived type points at its base, and the base heads a list of
    // the types derived from it.
    EXPECT_EQ(d->mBase, DefGetType(base));
    EXPECT_EQ(DefGetType(base)->mFirstDerived, d);
    std::string order;
    for (const DEF_MAP_FIELD* f = d->mFields; !DefFieldIterAtEnd(f); ++f)
        order += std::string(f->mFieldName) + ((f->mFieldFlags & DEF_FIELD_BASE) ? "*" : "") + ",";
    // Inherited fields come first and carry DEF_FIELD_BASE, shown here as a star. The runtime
    // field scratch and the CField compiledOnly are absent, so the list goes straight from enabled
    // to extra.
    EXPECT_EQ(order, "count*,label*,pos*,colour*,mood*,names*,attrs*,items*,enabled,extra,");
    // Index 5 counts from zero in the base type: count, label, pos, colour, mood, names.
    const DEF_MAP_FIELD* names = &DefGetFieldList(base)[5];
    EXPECT_LT(names->mAuxOffset, names->mOffset);  // the count word comes first
    EXPECT_EQ(d->mManips[0].mValues[0].mhDefType, DT_FLOAT);
    EXPECT_EQ(DefValueFloat(d->mManips[0].mValues[0].mValue), 2.0f);
    EXPECT_STREQ(DefGetFieldList(item)[0].mExtra, "uiname='Name'");

    // Blocks get their defaults, and callbacks run as often as blocks live.
    gItemCreates = gItemDeletes = gItemAdds = gItemRemoves = gDerivedCreates = gDerivedDeletes = 0;
    // Callbacks go in before the first block is made, otherwise its creation would be missed and
    // the totals below would not balance.
    DefSetCreateCallback(item, [](void*) { ++gItemCreates; });
    DefSetDeleteCallback(item, [](void*) { ++gItemDeletes; });
    DefSetAddItemCallback(item, [](void*, void*, const DEF_MAP_FIELD*, int) { ++gItemAdds; });
    DefSetRemoveItemCallback(item, [](void*, void*, const DEF_MAP_FIELD*, int) { ++gItemRemoves; });
    DefSetCreateCallback(derived, [](void*) { ++gDerivedCreates; });
    DefSetDeleteCallback(derived, [](void*) { ++gDerivedDeletes; });
    char* block = static_cast<char*>(DefinitionNewBlock(derived, true));
    // Finds a field of the derived type by name, inherited ones included, by walking to the end
    // marker. An unknown name gives null.
    auto field = [&](const char* name) {
        for (const DEF_MAP_FIELD* f = d->mFields; !DefFieldIterAtEnd(f); ++f)
            if (std::string(f->mFieldName) == name)
                return f;
        return static_cast<const DEF_MAP_FIELD*>(nullptr);
    };
    EXPECT_EQ(*reinterpret_cast<int32_t*>(DefFieldPtr(block, field("count"))), 3);
    EXPECT_STREQ(*reinterpret_cast<char**>(DefFieldPtr(block, field("label"))), "hi");
    EXPECT_EQ(reinterpret_cast<float*>(DefFieldPtr(block, field("pos")))[1], 2.0f);
    // The field colour has no default and takes the first symbol of Colours, Red, which is 0. The
    // first symbol of Moods is 3, so mood shows that the fallback is the first symbol's value and
    // not plain zero.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(DefFieldPtr(block, field("colour"))), 0);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(DefFieldPtr(block, field("mood"))), 3);
    EXPECT_EQ(*reinterpret_cast<uint8_t*>(DefFieldPtr(block, field("enabled"))), 1);
    EXPECT_EQ(*reinterpret_cast<float*>(DefFieldPtr(block, field("extra"))), 2.5f);
    DefinitionBlockArrayAddItem(block, field("items"), -1, item, nullptr);
    DefinitionBlockArrayAddItem(block, field("items"), -1, item, nullptr);
    // The map holds a text value and a null vector value, so the copy and both frees below have to
    // cope with each kind.
    auto& attrs = *reinterpret_cast<AttribMap*>(DefFieldPtr(block, field("attrs")));
    AttribMapSetString(attrs, NameCrc("Title"), "boss");
    AttribMapSetValue(attrs, DT_VEC3, NameCrc("Offset"), 0, true);
    DefinitionVariableArrayAddItem(block, field("names"), -1);
    char* copy = static_cast<char*>(DefinitionNewDeepCopyBlock(block, derived, true));
    // The text has to reach the copy through the deep copy, since nothing else sets it there.
    EXPECT_STREQ(AttribMapGetString(*reinterpret_cast<AttribMap*>(DefFieldPtr(copy, field("attrs"))), NameCrc("Title")), "boss");
    // The copy goes first and the original after it. Each block must own its label, items and
    // attributes, because anything shared would be freed twice here.
    DefinitionFreeBlock(copy, derived, true);
    DefinitionFreeBlock(block, derived, true);
    // Two items were added to the original and two more came with the deep copy, so each item
    // callback runs 4 times. The derived callbacks run once per block, which gives 2.
    EXPECT_EQ(gItemCreates, 4);
    EXPECT_EQ(gItemAdds, 4);
    EXPECT_EQ(gItemRemoves, 4);
    EXPECT_EQ(gItemDeletes, 4);
    EXPECT_EQ(gDerivedCreates, 2);
    EXPECT_EQ(gDerivedDeletes, 2);

    // An include read before is not read again.
    EXPECT_TRUE(ReadDefSchemaFile(Main().c_str())) << DefSchemaLastError();
}

TEST_F(DefSchemas, ClearingForgetsTheCodeIncludesOfWhatWasRead)
{
    ASSERT_TRUE(ReadDefSchemaCompressed(Main().c_str(), nullptr, false, nullptr)) << DefSchemaLastError();
    ASSERT_FALSE(DefSchemaHeaderNames().empty());
    // The lists of headers, sources and includes build up while reading, so clearing has to empty
    // them along with the types.
    ClearDefSchemas();
    EXPECT_TRUE(DefSchemaHeaderNames().empty());
    EXPECT_TRUE(DefSchemaSourceNames().empty());
    EXPECT_TRUE(DefSchemaIncludeNames().empty());
    ASSERT_TRUE(ReadDefSchemaCompressed(Main().c_str(), nullptr, false, nullptr)) << DefSchemaLastError();
    // One entry, not two: nothing of the first read may remain beside the second.
    EXPECT_EQ(DefSchemaHeaderNames(), std::vector<std::string>{"game/defs.h"});
}

TEST_F(DefSchemas, HashDoesNotDependOnTheOrderFilesAreVisited)
{
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(ReadDefSchemaCompressed(Main().c_str(), &first, true, nullptr)) << DefSchemaLastError();
    // The reordered file includes types before common, so the same definitions are registered in a
    // different order.
    ASSERT_TRUE(ReadDefSchemaCompressed(Main("reordered").c_str(), &second, true, nullptr)) << DefSchemaLastError();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(first, second);
    // The hash handed back by the read is the one computed from the registries as they stand now.
    EXPECT_EQ(DefSchemaHash(), second);
    // A change of one default value changes the hash.
    WriteContainer(root / "schemas/shared/common.z", std::string(kCommon).replace(std::string(kCommon).find("1.5"), 3, "2.5"), false);
    uint32_t third = 0;
    ASSERT_TRUE(ReadDefSchemaCompressed(Main().c_str(), &third, true, nullptr)) << DefSchemaLastError();
    // Speed's default went from 1.5 to 2.5 in the rewritten file and the hash stayed the same.
    EXPECT_EQ(third, first);  // defaults are not part of the hash
    // Starts again from the untouched text and renames the tag Speed to Pace. Tag names do count,
    // which also shows that the rewritten file was really read.
    WriteContainer(root / "schemas/shared/common.z", std::string(kCommon).replace(std::string(kCommon).find("Speed"), 5, "Pace"), false);
    ASSERT_TRUE(ReadDefSchemaCompressed(Main().c_str(), &third, true, nullptr)) << DefSchemaLastError();
    EXPECT_NE(third, first);
}

TEST_F(DefSchemas, StartupRegistersTypesReachableFromAssetsAndTags)
{
    // A field list ends with an entry whose offset is -1, so this type has no fields at all.
    DEF_MAP_FIELD none[] = {{-1, nullptr, 0, 0, 0, 0, kDefNoAssetType, 0, 0, 0, nullptr, nullptr}};
    DEF_MAP assetData{};
    assetData.mTypeName = "DT_STARTUP_ASSET";
    assetData.mDefinitionName = "StartupAsset";
    assetData.mFields = none;
    // The copy shares the definition name and field list of assetData. The type name and the
    // address, which makes the handle, are what tell the two apart.
    DEF_MAP tagData = assetData;
    tagData.mTypeName = "DT_STARTUP_TAG";
    DEF_ASSET record{NameCrc("ASSET_TYPE_STARTUP"), "ASSET_TYPE_STARTUP", "Startup", 0, ".startup.xml", nullptr,
                     DefHandle(&assetData), nullptr, nullptr, 0, 0, 0, 0};
    ASSERT_TRUE(RegisterDefAsset(&record));
    // Shape points at a compiled type that startup has to register, while Plain is a built-in kind
    // that needs no registration. The empty entry ends the list.
    AttribTagSpec specs[] = {{NameCrc("Shape"), "Shape", DefHandle(&tagData), 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
                             {NameCrc("Plain"), "Plain", DT_INT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
                             {}};
    AttribTagGroup group{NameCrc("G"), "G", "G", 0, {NameCrc("C"), 0, 0, 0}, specs, 0, nullptr, nullptr, nullptr};
    RegisterAttribTagGroup(&group);
    // Registering the asset does not register the type it refers to. That is left to
    // DefSystemStartup.
    EXPECT_EQ(DefTypeFromName("DT_STARTUP_ASSET"), 0u);
    const uint32_t hash = DefSystemStartup();
    EXPECT_NE(hash, 0u);
    EXPECT_EQ(DefTypeFromName("DT_STARTUP_ASSET"), DefHandle(&assetData));
    EXPECT_EQ(DefTypeFromName("DT_STARTUP_TAG"), DefHandle(&tagData));
    EXPECT_EQ(hash, DefSchemaHash() - HashOfTypes({&assetData, &tagData}));  // the hash was taken before the walk
    // The registries hold addresses of the local records above, and TearDown runs after those have
    // gone out of scope, so they have to be cleared here.
    ClearDefSchemas();
}

// The main file pulls in extra dynamically and plain normally. DT_DYN has no flags of its own and
// receives DEF_TYPE_DYNAMIC from the way it was included, while DT_PLAIN keeps just the flags it
// was given.
TEST_F(DefSchemas, DynamicIncludesMarkTheirTypesAndStayOffTheIncludeList)
{
    WriteContainer(root / "dyn/main.z", R"(<MorvekDefs><DynamicInclude fileName="extra" overrideIncludeName="x"/><Include fileName="plain"/></MorvekDefs>)", false);
    WriteContainer(root / "dyn/extra.z", R"(<MorvekDefs><Definition id="DT_DYN" name="Dyn"><Int name="a"/></Definition></MorvekDefs>)", false);
    WriteContainer(root / "dyn/plain.z", R"(<MorvekDefs><Definition id="DT_PLAIN" name="Plain" flags="SCRIPT|LOADER"/></MorvekDefs>)", false);
    ASSERT_TRUE(ReadDefSchemaFile((root / "dyn/main").c_str())) << DefSchemaLastError();
    EXPECT_EQ(DefGetType(DefTypeFromName("DT_DYN"))->mFlags, DEF_TYPE_DYNAMIC);
    EXPECT_EQ(DefGetType(DefTypeFromName("DT_PLAIN"))->mFlags, DEF_TYPE_SCRIPT | DEF_TYPE_LOADER);
    // Neither extra nor its override name x appears in the list.
    EXPECT_EQ(DefSchemaIncludeNames(), std::vector<std::string>{"plain"});
}

TEST_F(DefSchemas, IncludeCyclesAndMissingFilesFail)
{
    // Reading a opens b, which asks for a again while a is still being read. That must end in an
    // error and not in endless recursion.
    WriteContainer(root / "cycle/a.z", R"(<MorvekDefs><Include fileName="b"/></MorvekDefs>)", false);
    WriteContainer(root / "cycle/b.z", R"(<MorvekDefs><Include fileName="a"/></MorvekDefs>)", false);
    EXPECT_FALSE(ReadDefSchemaFile((root / "cycle/a").c_str()));
    EXPECT_NE(std::string(DefSchemaLastError()).find("include cycle through"), std::string::npos) << DefSchemaLastError();
    EXPECT_NE(std::string(DefSchemaLastError()).find("at line 1 of"), std::string::npos) << DefSchemaLastError();
    // No clearing in between: a failed read must not keep the next one from reporting its own
    // error.
    EXPECT_FALSE(ReadDefSchemaFile((root / "nothing").c_str()));
    EXPECT_NE(std::string(DefSchemaLastError()).find("cannot open schema"), std::string::npos);
}

// Joins n copies of item, replacing each # with the number of the copy. With n = 2, "s#," gives
// "s0,s1,". The numbers keep names distinct, so a limit test fails on the limit and not on a
// duplicate.
std::string Repeat(const std::string& item, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        std::string one = item;
        // Searches from the start each time and still ends, because the digits put in contain no
        // #.
        for (size_t at; (at = one.find("#")) != std::string::npos;)
            one.replace(at, 1, std::to_string(i));
        s += one;
    }
    return s;
}

// Malformed schemas: each fails with a message naming its line.
TEST_F(DefSchemas, MalformedSchemasFailWithLineNumbers)
{
    // 300 characters, more than the reader takes for an element name or for this attribute value.
    const std::string longName(300, 'n');
    struct Case {
        const char* what;
        std::string text;
        int line;
    } cases[] = {
        {"truncated", "<MorvekDefs>\n<Definition id='DT_A' name='A'>\n<Int name='x'", 3},
        {"truncated after an element", "<MorvekDefs>\n<Assets>\n", 3},
        {"unbalanced", "<MorvekDefs>\n<Definition id='DT_A' name='A'>\n</MorvekDefs>", 3},
        {"no root", "<Other/>", 1},
        {"oversized element name", "<MorvekDefs>\n<" + longName + "/>\n</MorvekDefs>", 2},
        {"oversized attribute", "<MorvekDefs>\n<Definition id='DT_A' name='" + longName + "'/>\n</MorvekDefs>", 2},
        {"unknown field type", "<MorvekDefs>\n<Definition id='DT_A' name='A'>\n  <Field name='x' type='DT_NOPE'/>\n</Definition></MorvekDefs>", 3},
        {"unknown type word", "<MorvekDefs>\n<Definition id='DT_A' name='A'>\n\n<Matrix name='x'/></Definition></MorvekDefs>", 4},
        {"unknown attribute", "<MorvekDefs><Definition id='DT_A' name='A'>\n<Int name='x' colour='red'/></Definition></MorvekDefs>", 2},
        {"missing name", "<MorvekDefs><Definition id='DT_A'>\n</Definition></MorvekDefs>", 1},
        {"duplicate field", "<MorvekDefs><Definition id='DT_A' name='A'>\n<Int name='x'/>\n<Float name='x'/></Definition></MorvekDefs>", 3},
        {"undefined base", "<MorvekDefs>\n<Definition id='DT_A' name='A' base='DT_Z'/></MorvekDefs>", 2},
        {"unknown symbols", "<MorvekDefs><Definition id='DT_A' name='A'>\n<Enum name='x' symbols='Nope'/></Definition></MorvekDefs>", 2},
        {"symbols on a float", "<MorvekDefs><Definition id='DT_A' name='A'>\n<Float name='x'><Symbols/></Float></Definition></MorvekDefs>", 2},
        {"array in a group", "<MorvekDefs><AttribGroup id='G' name='G' class1='C'>\n<Array name='x'/></AttribGroup></MorvekDefs>", 2},
        {"cfield tag", "<MorvekDefs><AttribGroup id='G' name='G' class1='C'>\n\n<CField name='x'/></AttribGroup></MorvekDefs>", 3},
        {"tag without class", "<MorvekDefs>\n<AttribGroup id='G' name='G'/></MorvekDefs>", 2},
        {"base64 on a string", "<MorvekDefs><Definition id='DT_A' name='A'>\n<String name='x' flags='BASE64'/></Definition></MorvekDefs>", 2},
        {"tag value layout", "<MorvekDefs><Definition id='DT_A' name='A'>\n<Field name='x' type='DT_TAG_VALUE'/></Definition></MorvekDefs>", 2},
        // Blocks are allocated at the definition's size: every stored field must lie inside it.
        {"fields past the given size", "<MorvekDefs>\n<Definition id='DT_A' name='A' size='4'>\n<Int name='a'/><Int name='b'/></Definition></MorvekDefs>", 2},
        {"offset past the given size", "<MorvekDefs>\n<Definition id='DT_A' name='A' size='16'><Vec3 name='v' offset='8'/></Definition></MorvekDefs>", 2},
        {"negative offset", "<MorvekDefs><Definition id='DT_A' name='A' size='16'>\n<Int name='i' offset='-4'/></Definition></MorvekDefs>", 1},
        {"count word past the size", "<MorvekDefs><Definition id='DT_A' name='A' size='16'><Array name='x' subType='DT_INT' offset='0' auxOffset='16'/></Definition></MorvekDefs>", 1},
        // A type redefined onto a base that derives from it would make the
        // derived-type walks loop.
        {"base cycle", "<MorvekDefs><Definition id='DT_A' name='A'/>\n<Definition id='DT_B' name='B' base='DT_A'/>\n<Definition id='DT_A' name='A' base='DT_B'/></MorvekDefs>", 3},
        // Types that hold another by value were laid out with its size then.
        {"redefined type holding itself", "<MorvekDefs><Definition id='DT_A' name='A'><Int name='x'/></Definition>\n<Definition id='DT_B' name='B'><Field name='a' type='DT_A'/></Definition>\n<Definition id='DT_A' name='A' size='16'><Field name='b' type='DT_B' offset='0'/></Definition></MorvekDefs>", 3},
        {"redefined type outgrowing its holder", "<MorvekDefs><Definition id='DT_A' name='A'><Int name='x'/></Definition>\n<Definition id='DT_B' name='B'><Field name='a' type='DT_A'/></Definition>\n<Definition id='DT_A' name='A'><Int name='x'/><Vec3 name='v'/></Definition></MorvekDefs>", 3},
        // Overlapping plain fields are kept; a field that holds a pointer may not share its bytes.
        {"text over an array pointer", "<MorvekDefs>\n<Definition id='DT_A' name='A' size='32'><String name='s' offset='8'/><Array name='x' subType='DT_INT' offset='8' auxOffset='0'/></Definition></MorvekDefs>", 2},
        {"count word inside a text pointer", "<MorvekDefs>\n<Definition id='DT_A' name='A' size='32'><String name='s' offset='0'/><Array name='x' subType='DT_INT' offset='16' auxOffset='4'/></Definition></MorvekDefs>", 2},
        {"number over a text pointer", "<MorvekDefs>\n<Definition id='DT_A' name='A' size='16'><String name='s' offset='0'/><Int name='i' offset='4'/></Definition></MorvekDefs>", 2},
        {"negative size", "<MorvekDefs>\n\n<Definition id='DT_A' name='A' size='-16'/></MorvekDefs>", 3},
        {"text at top level", "<MorvekDefs>\nstray text\n</MorvekDefs>", 2},
        {"too many symbols", "<MorvekDefs><Symbols name='S'>" + Repeat("<Symbol name='s#'/>\n", 1024) + "</Symbols></MorvekDefs>", 1024},
        {"too many manipulators",
         "<MorvekDefs><Definition id='DT_A' name='A'><Manips>" + Repeat("<Manip type='t' name='m#'/>\n", 61) + "</Manips></Definition></MorvekDefs>", 61},
        {"too many asset types",
         "<MorvekDefs><Assets>" + Repeat("<Asset id='ASSET_TYPE_T#' name='T' ext='.t#'/>\n", kMaxAssetTypes + 1) + "</Assets></MorvekDefs>",
         kMaxAssetTypes + 1},
    };
    for (const Case& c : cases) {
        // Most cases define DT_A, so one left over from the previous case would turn the next
        // definition into a redefinition.
        ClearDefSchemas();
        const std::vector<unsigned char> bytes = DefSchemaPackContainer(c.text.data(), c.text.size(), 0, true);
        EXPECT_FALSE(ReadDefSchemaBytes(bytes.data(), bytes.size(), "fuzz.schema", nullptr, false, nullptr)) << c.what;
        const std::string expect = " at line " + std::to_string(c.line) + " of fuzz.schema\n";
        const std::string error = DefSchemaLastError();
        EXPECT_NE(error.find(expect), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(DefSchemas, EveryTruncationOfASchemaFailsCleanly)
{
    const std::string common = kCommon;
    const std::string types = kTypes;
    // Both texts are joined under the root element of the first, whose closing tag is dropped, so
    // the only closing root tag is the one at the very end.
    const std::string text = common.substr(0, common.find("</MorvekDefs>")) + types.substr(types.find("<!--"));  // no includes
    // Starts with an empty text, which must fail as well. Steps of 3 alternate between even and
    // odd lengths, so compressed and plain containers take turns.
    for (size_t n = 0; n <= text.size(); n += 3) {
        ClearDefSchemas();
        const std::string cut = text.substr(0, n);
        const std::vector<unsigned char> bytes = DefSchemaPackContainer(cut.data(), cut.size(), 0, n % 2 == 0);
        // Only a newline follows the closing tag, so a cut that contains the tag is a whole schema
        // and has to load.
        const bool complete = cut.find("</MorvekDefs>") != std::string::npos;
        EXPECT_EQ(ReadDefSchemaBytes(bytes.data(), bytes.size(), "cut", nullptr, false, nullptr), complete) << n << ": " << DefSchemaLastError();
        if (!complete) {
            EXPECT_NE(std::string(DefSchemaLastError()).find(" of cut\n"), std::string::npos) << n << ": " << DefSchemaLastError();
        }
    }
}

TEST_F(DefSchemas, BadContainersAreRefused)
{
    const std::string text = "<MorvekDefs/>";
    std::vector<unsigned char> good = DefSchemaPackContainer(text.data(), text.size(), 0, false);
    EXPECT_TRUE(ReadDefSchemaBytes(good.data(), good.size(), "ok", nullptr, false, nullptr)) << DefSchemaLastError();
    const std::string big(4000, 'a');
    const std::string bigText = "<MorvekDefs><!--" + big + "--></MorvekDefs>";
    std::vector<unsigned char> packed = DefSchemaPackContainer(bigText.data(), bigText.size(), 0, true);
    // Makes sure the container really is compressed, as the two damaged cases made from it depend
    // on that.
    ASSERT_LT(packed.size(), bigText.size());
    EXPECT_TRUE(ReadDefSchemaBytes(packed.data(), packed.size(), "packed", nullptr, false, nullptr)) << DefSchemaLastError();

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"short header", std::vector<unsigned char>(good.begin(), good.begin() + 8)},
        {"stored size past the end", std::vector<unsigned char>(good.begin(), good.end() - 1)},
        {"compressed stream cut", std::vector<unsigned char>(packed.begin(), packed.end() - 5)},
        {"plain size too large", packed},
    };
    cases[1].bytes[4] = good[4];  // header still claims the full size
    // The header is 12 bytes long, with the stored size at byte 4, low byte first. The size is
    // lowered by the 5 bytes cut off, so it agrees with the data and the error has to come from
    // unpacking. Two bytes are enough because the packed data is shorter than the text of about
    // 4000 characters.
    cases[2].bytes[4] = static_cast<unsigned char>(packed.size() - 12 - 5);
    cases[2].bytes[5] = static_cast<unsigned char>((packed.size() - 12 - 5) >> 8);
    // Byte 3 is the top byte of the plain size, which now claims at least 0x7F000000 bytes.
    cases[3].bytes[3] = 0x7F;
    for (const Case& c : cases) {
        EXPECT_FALSE(ReadDefSchemaBytes(c.bytes.data(), c.bytes.size(), "bad", nullptr, false, nullptr)) << c.what;
        // Container errors name the file with its .z ending, although the reader was given just
        // "bad".
        EXPECT_NE(std::string(DefSchemaLastError()).find("bad.z"), std::string::npos) << c.what << ": " << DefSchemaLastError();
    }
}

TEST_F(DefSchemas, LayoutAndDefaultRules)
{
    const std::string text = R"(<MorvekDefs>
  <Definition id="DT_LAYOUT" name="Layout">
    <Int name="i"/><Bool name="b"/><Short name="s"/><Vec3 name="v" value="1,2,3"/>
  </Definition>
  <Definition id="DT_FIXED" name="Fixed" size="8">
    <Int name="a" offset="0"/><Int name="b" offset="2"/><Int name="c"/><Enum name="e"><Symbols><Symbol name="x" value="3"/><Symbol name="y"/></Symbols></Enum>
  </Definition>
</MorvekDefs>)";
    const std::vector<unsigned char> bytes = DefSchemaPackContainer(text.data(), text.size(), 0, false);
    ASSERT_TRUE(ReadDefSchemaBytes(bytes.data(), bytes.size(), "layout", nullptr, false, nullptr)) << DefSchemaLastError();
    const DEF_MAP* layout = DefGetType(DefTypeFromName("DT_LAYOUT"));
    ASSERT_NE(layout, nullptr);
    // Fields are placed in order at their own alignment: i takes bytes 0 to 3, b takes byte 4, s
    // moves up from 5 to 6, and v moves from 8 to 16 and fills 16 bytes, which makes the size 32.
    EXPECT_EQ(layout->mFields[0].mOffset, 0);
    EXPECT_EQ(layout->mFields[1].mOffset, 4);
    EXPECT_EQ(layout->mFields[2].mOffset, 6);
    EXPECT_EQ(layout->mFields[3].mOffset, 16);
    EXPECT_EQ(layout->mDefinitionSize, 32u);
    const float* v = reinterpret_cast<const float*>(layout->mFields[3].mDefaultValue);
    EXPECT_EQ(v[3], 3.0f);
    const DEF_MAP* fixed = DefGetType(DefTypeFromName("DT_FIXED"));
    EXPECT_EQ(fixed->mDefinitionSize, 8u);  // the given size stays
    // Field a covers bytes 0 to 3 and b covers 2 to 5. Both are plain numbers, so sharing bytes 2
    // and 3 is allowed.
    EXPECT_EQ(fixed->mFields[1].mOffset, 2);  // overlapping offsets stay
    EXPECT_EQ(uint32_t(fixed->mFields[3].mDefaultValue), 3u);
    EXPECT_NE(FindSymbolMap("Symbol1"), nullptr);  // the generated name of the nested map

    DefValue value = 0;
    EXPECT_TRUE(ParseDefaultValue(DT_BOOL, 0, nullptr, &value, "true"));
    EXPECT_EQ(value, 1u);
    // The value still holds 1 from the call before, so the 0 below shows that a failed parse
    // writes its result too.
    EXPECT_FALSE(ParseDefaultValue(DT_INT, 0, nullptr, &value, "abc"));
    EXPECT_EQ(value, 0u);
    // For an array the text is parsed as the element type, here a float.
    EXPECT_TRUE(ParseDefaultValue(DT_VARIABLE_ARRAY, DT_FLOAT, nullptr, &value, "0.5"));
    EXPECT_EQ(DefValueFloat(value), 0.5f);
    // The leading "./" is dropped and the double slash reduced to one before the name is hashed.
    EXPECT_TRUE(ParseDefaultValue(DT_ASSET, 0, nullptr, &value, "./Shared//Textures/Rock.dds"));
    EXPECT_EQ(value, NameCrc("Shared/Textures/Rock.dds"));  // the catalog's normalised name
    // The value holds the asset's hash at this point, so the 0 has to be written by this call.
    EXPECT_FALSE(ParseDefaultValue(DefTypeFromName("DT_LAYOUT"), 0, nullptr, &value, "5"));
    EXPECT_EQ(value, 0u);  // never a number where a default block belongs
    EXPECT_EQ(AssetTypeIdFromName(""), kDefNoAssetType);
    EXPECT_EQ(AssetTypeIdFromName("ASSET_TYPE_ANY"), 0u);
    // The unknown word KEYS and the empty piece after the last bar are skipped without adding
    // bits.
    EXPECT_EQ(ParseFieldFlagNames("KEY|RUNTIME|KEYS|"), DEF_FIELD_KEY | DEF_FIELD_RUNTIME);
}

} // namespace

/*
 * Writes small schema texts to a temporary file, reads them with ReadSchemaData and checks what
 * was stored or how the text was refused. Two texts are first shown to be accepted; the refusal
 * cases then make one replacement each, so that an error can be tied to one cause. Expected errors
 * begin with a line number, which binds them to the layout of those texts. The last test appends
 * statements to the small schema to cover values that come from name CRCs.
 */
#include "tools/defgen/SchemaData.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace defgen;

// Writes one data file, reads it alone and removes it again.
bool ReadText(const std::string& text, SchemaData& data, std::string& error)
{
    // The process id keeps test processes that run side by side from sharing a file. The ".defs"
    // ending is needed too, because the error trimming below searches for it.
    const std::string path = ::testing::TempDir() + "schema_data_" + std::to_string(getpid()) + ".defs";
    {
        // The inner scope closes the stream, which flushes the text to disk before the reader
        // opens the file. Binary mode keeps the line ends as written.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // The result is held back so that the file is removed after a failed read as well.
    const bool ok = ReadSchemaData({path}, data, error);
    std::remove(path.c_str());
    // Cuts the path off, so that expected messages don't depend on the temporary directory:
    // "/tmp/a.defs:10: map" becomes "10: map". The 6 is the length of ".defs:".
    if (!ok)
        error = error.substr(error.find(".defs:") + 6);  // "line: what"
    return ok;
}

const char kSmallSchema[] = R"(# one unit with everything a unit can hold
unit RegisterSchemaSmall stamp 0x1234 maps 2 classes 1 groups 1 parts 1 types 2
    assets: "ASSET_TYPE_SMALL"
    types: "DT_SMALL_ITEM",
        "DT_SMALL"
    classes: "ATTRIB_CLASS_SMALL"
    groups: "ATTRIB_GROUP_SMALL"
    parts: "PART_SMALL"
maps of RegisterSchemaSmall
map "SmallKind" (3): "None" 0, "One" 1,
    "Minus" -1
map "SmallSignal" (2) sequential: "First", "Second"
asset "ASSET_TYPE_SMALL" "Small" 1 ".small.xml" none "DT_SMALL"
class "ATTRIB_CLASS_SMALL" "Small Attribs"
group "ATTRIB_GROUP_SMALL" "Small" classes "ATTRIB_CLASS_SMALL":
    "small_kind" "DT_INT" "Minus" (enum "SmallKind", flags 0x5);
    "small_scale" "DT_FLOAT" 0.5 (hint "map='x'");
    "small_name" "DT_STRING" empty string
part "PART_SMALL" "Small" "DT_SMALL" "mAttribs" "ATTRIB_GROUP_SMALL"
type "DT_SMALL_ITEM" (16 bytes, struct "SmallItem", flags 0x4):
    0 "mKind" "DT_INT" enum "SmallKind" = "One" flags 0x4;
    8 "mNames" "DT_VARIABLE_ARRAY" of "DT_STRING" (count at 4);
    12 "mScale" "DT_VEC3" = (1, 2.5, -3, 0)
)";

TEST(SchemaData, ReadsEveryStatementAndJoinsIndentedLines)
{
    SchemaData data;
    std::string error;
    ASSERT_TRUE(ReadText(kSmallSchema, data, error)) << error;
    ASSERT_EQ(data.units.size(), 1u);
    const UnitDef& unit = data.units[0];
    EXPECT_EQ(unit.stamp, 0x1234u);
    // The second name stands on an indented line of its own in the text, so this list is complete
    // only if that line was joined to the one before.
    EXPECT_EQ(unit.types, (std::vector<std::string>{"DT_SMALL_ITEM", "DT_SMALL"}));
    // The unit statement gives only the number of maps. Their names come from the statements under
    // "maps of", in the order written.
    EXPECT_EQ(unit.maps, (std::vector<std::string>{"SmallKind", "SmallSignal"}));
    ASSERT_EQ(data.maps.size(), 2u);
    EXPECT_EQ(data.maps[0].symbols.back().value, -1);
    // A sequential map lists no values and numbers its entries from 0, so "Second" gets 1.
    EXPECT_EQ(data.maps[1].symbols[1].value, 1);
    EXPECT_EQ(data.assets[0].unit, "RegisterSchemaSmall");
    EXPECT_FALSE(data.assets[0].hasFailure);

    const GroupDef& group = data.groups[0];
    ASSERT_EQ(group.tags.size(), 3u);
    uint32_t word = 0;
    // A default becomes one 32-bit word whatever the tag's type. "Minus" is looked up in
    // "SmallKind" as -1, which gives all bits set; the 0.5 further down gives the bits of a float,
    // with exponent field 126 and a zero fraction.
    EXPECT_TRUE(TagDefaultWord(data, group.tags[0], &word, error));
    EXPECT_EQ(word, 0xFFFFFFFFu);  // the symbol's value
    EXPECT_EQ(group.tags[0].flags, 0x5u);
    EXPECT_TRUE(TagDefaultWord(data, group.tags[1], &word, error));
    EXPECT_EQ(word, 0x3F000000u);  // 0.5f
    EXPECT_EQ(group.tags[1].hint, "map='x'");
    EXPECT_EQ(group.tags[2].kind, DefaultKind::EmptyString);

    const TypeDef* item = data.FindType("DT_SMALL_ITEM");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->DefinitionName(), "SmallItem");
    EXPECT_EQ(item->flags, 0x4u);
    ASSERT_EQ(item->fields.size(), 3u);
    EXPECT_EQ(item->fields[1].of, "DT_STRING");
    // This is the byte offset of the count, 4 bytes before the array at 8. The case "count apart
    // from its array" breaks that rule by moving the array to 9.
    EXPECT_EQ(item->fields[1].countAt, 4);
    // The components are kept as the text that was written, not as numbers.
    EXPECT_EQ(item->fields[2].vector, (std::vector<std::string>{"1", "2.5", "-3", "0"}));
    // The same conversion for a field instead of a tag, with type, map, kind and text passed one
    // by one. "One" gives 1.
    EXPECT_TRUE(DefaultWord(data, "DT_INT", "SmallKind", item->fields[0].kind, item->fields[0].text, {}, &word, error));
    EXPECT_EQ(word, 1u);
    EXPECT_EQ(data.FindType("DT_SMALL"), nullptr);  // named by its unit, fields given elsewhere
}

TEST(SchemaData, RefusesDataThatDisagreesWithItself)
{
    struct Case {
        const char* what;
        std::string from;  // replaced in the small schema
        std::string to;
        std::string error;  // expected "line: what" start
    };
    const Case cases[] = {
        {"map count", "\"SmallKind\" (3)", "\"SmallKind\" (4)", "10: map \"SmallKind\" declares 4 entries and lists 3"},
        {"unit count", "groups 1", "groups 2", "2: RegisterSchemaSmall declares 2 groups and lists 1"},
        {"unknown group", "groups: \"ATTRIB_GROUP_SMALL\"", "groups: \"ATTRIB_GROUP_OTHER\"", "2: unknown group \"ATTRIB_GROUP_OTHER\""},
        {"unknown symbol default", "\"DT_INT\" \"Minus\"", "\"DT_INT\" \"Plus\"", "16: \"Plus\" is no symbol of \"SmallKind\""},
        {"type nobody registers", "\"DT_SMALL\" \"mAttribs\"", "\"DT_NONE\" \"mAttribs\"", "19: no unit registers the definition type \"DT_NONE\""},
        {"float text", "0.5 (hint", "0.5x (hint", "17: '0.5x' is not a float"},
        {"open text", "\"Small Attribs\"", "\"Small Attribs", "14: a text is not closed on its line"},
        {"stray continuation", "# one unit", " \"x\"\n# one unit", "1: an indented line continues no statement"},
        {"two definitions", "class \"ATTRIB_CLASS_SMALL\" \"Small Attribs\"",
         "class \"ATTRIB_CLASS_SMALL\" \"Small Attribs\"\nclass \"ATTRIB_CLASS_SMALL\" \"Again\"", "15: class \"ATTRIB_CLASS_SMALL\" is defined twice"},
        {"number default on text", "\"DT_STRING\" empty string", "\"DT_STRING\" 3", "18: a number default other than 0 needs a whole-number type"},
        {"count apart from its array", "8 \"mNames\"", "9 \"mNames\"", "22: DT_SMALL_ITEM \"mNames\": the count of an array comes right before it"},
        {"field out of order", "12 \"mScale\"", "2 \"mScale\"", "23: DT_SMALL_ITEM \"mScale\": offset 2 is out of order"},
        {"enum of another kind", "\"mKind\" \"DT_INT\"", "\"mKind\" \"DT_FLOAT\"", "21: DT_SMALL_ITEM \"mKind\": an enum needs a DT_INT field"},
        {"vector default on a number", "\"DT_VEC3\" =", "\"DT_FLOAT\" =", "23: DT_SMALL_ITEM \"mScale\": a vector default needs a vector type"},
    };
    for (const Case& c : cases) {
        std::string text = kSmallSchema;
        // Only the first match is replaced, so a case's text must be long enough to hit the
        // intended place. Without the assertion below, a text that no longer occurs would leave
        // nothing to replace.
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        SchemaData data;
        std::string error;
        EXPECT_FALSE(ReadText(text, data, error)) << c.what;
        // Only the start is compared, so a case may leave out the end of a message. An error
        // shorter than expected still fails, since substr stops at its end.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what << ": " << error;
    }
}

const char kRuntimeSchema[] = R"(unit RegisterSchemaWrapped maps 1 types 1
    types: "DT_WRAPPED"
maps of RegisterSchemaWrapped
map "WrappedKind" (2): "Plain" 0 kWrappedPlain, "Fancy" 1
type "DT_WRAPPED" (32 bytes, struct "Wrapped"):
    0 runtime "mObject";
    4 runtime "mParent";
    8 "mKind" "DT_INT" enum "WrappedKind" flags 0x4;
    12 "mWeight" "DT_FLOAT";
    16 runtime "mCache"
)";

// Runtime words take up offsets in the type but are kept in a list of their own, with a position
// among the fields.
TEST(SchemaData, RuntimeWordsAndSymbolIdentifiersAreKeptApartFromFields)
{
    SchemaData data;
    std::string error;
    ASSERT_TRUE(ReadText(kRuntimeSchema, data, error)) << error;
    const TypeDef* type = data.FindType("DT_WRAPPED");
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->fields.size(), 2u);  // runtime words have no field records
    ASSERT_EQ(type->runtimeWords.size(), 3u);
    EXPECT_EQ(type->runtimeWords[0].name, "mObject");
    // Gives the number of fields listed ahead of the word: 0 for "mObject" and "mParent", and 2
    // for "mCache", which follows "mKind" and "mWeight".
    EXPECT_EQ(type->runtimeWords[0].before, 0u);
    EXPECT_EQ(type->runtimeWords[1].before, 0u);
    EXPECT_EQ(type->runtimeWords[2].name, "mCache");
    EXPECT_EQ(type->runtimeWords[2].before, 2u);  // after the last field
    const SymbolMapDef* map = data.FindMap("WrappedKind");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->symbols[0].identifier, "kWrappedPlain");
    // The identifier after a symbol's value is optional and reads as empty when it is left out.
    EXPECT_EQ(map->symbols[1].identifier, "");

    struct Case {
        const char* what;
        std::string from;
        std::string to;
        std::string error;
    };
    // Offset 10 lies below "mWeight" at 12, so the order is broken. Offset 30 keeps the order but
    // leaves only 2 of the type's 32 bytes, too few for a word.
    const Case cases[] = {
        {"word out of order", "16 runtime", "10 runtime", "10: DT_WRAPPED runtime \"mCache\": offset 10 is out of order"},
        {"word past the size", "16 runtime", "30 runtime", "10: DT_WRAPPED runtime \"mCache\": offset 30 is out of order or past the type's size"},
        {"word named like a field", "runtime \"mCache\"", "runtime \"mWeight\"", "10: DT_WRAPPED runtime \"mWeight\": the name is given twice"},
        {"word that is no identifier", "runtime \"mCache\"", "runtime \"m Cache\"", "10: DT_WRAPPED runtime \"m Cache\": a runtime word is named"},
    };
    for (const Case& c : cases) {
        std::string text = kRuntimeSchema;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        // A new object for each case, so that nothing from the accepted text or an earlier case is
        // still in it.
        SchemaData bad;
        EXPECT_FALSE(ReadText(text, bad, error)) << c.what;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what << ": " << error;
    }
}

// Covers values that are computed from a name instead of being written in the data, for a map's
// own symbols and for an enum whose map is foreign.
TEST(SchemaData, NameCrcMapsAndForeignEnumsTakeNameCrcs)
{
    const std::string text = std::string(kSmallSchema) +
                             "map \"SmallEvents\" (2) namecrc: \"ConnectFrame\", \"MoveWindow\"\n"
                             "foreign map \"ShoeType\" namecrc\n"
                             "group \"ATTRIB_GROUP_SHOES\" \"Shoes\" classes \"ATTRIB_CLASS_SMALL\":\n"
                             "    \"shoe\" \"DT_INT\" \"Orsek_Male\" (enum \"ShoeType\")\n";
    std::string units = text;
    // "SmallEvents" is the unit's third map, so the declared count has to follow or the read is
    // refused. The foreign map doesn't count.
    units.replace(units.find("maps 2"), 6, "maps 3");
    SchemaData data;
    std::string error;
    ASSERT_TRUE(ReadText(units, data, error)) << error;
    const SymbolMapDef* events = data.FindMap("SmallEvents");
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(uint32_t(events->symbols[1].value), NameCrc("MoveWindow"));
    uint32_t word = 0;
    EXPECT_TRUE(TagDefaultWord(data, data.FindGroup("ATTRIB_GROUP_SHOES")->tags[0], &word, error));
    // The foreign map lists no symbols to search, so the default is the CRC of the symbol's name.
    EXPECT_EQ(word, NameCrc("Orsek_Male"));
}

} // namespace

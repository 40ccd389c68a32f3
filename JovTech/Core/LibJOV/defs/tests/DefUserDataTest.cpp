/*
 * Checks user data schemas: XML text becomes a linked list of named schemas holding typed tags,
 * which are then looked up, printed as text, written out as a tagging script, or used to read a
 * bool from a settings text. Newly parsed schemas go to the front, so the list runs opposite to
 * the text. A parsed list belongs to its caller and is freed here by SchemaList, while linked
 * schemas join a list shared by the whole process.
 */
#include "JovTech/Core/LibJOV/defs/DefUserData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Def;

// "Climb" is a prefix of "Climbable", which shows up searches that stop at a partial name. False
// is spelled "0", "false" and "FALSE" to cover the number and the word in two cases.
constexpr char kSchemas[] = R"(<DefUserDataSchema name="VolumeFlags">
  <Data name="Player" type="DT_BOOL" value="0"/>
  <Data name="NPC" type="DT_BOOL" value="0"/>
  <Data name="Prop" type="DT_BOOL" value="false"/>
</DefUserDataSchema>
<DefUserDataSchema name="EdgeFlags">
  <Data name="Climbable" type="DT_BOOL" value="1"/>
  <Data name="Climb" type="DT_BOOL" value="1"/>
  <Data name="Hangable" type="DT_BOOL" value="FALSE"/>
  <Data name="Height" type="DT_FLOAT" value="2.5"/>
  <Data name="Count" type="DT_INT" value="12"/>
  <Data name="Label" type="DT_STRING" value="ledge"/>
  <Data name="Tint" type="DT_RGB" value="1,0.5,0"/>
</DefUserDataSchema>
)";

// Owns the parsed list for the length of a test and frees it node by node, so a failed ASSERT that
// leaves the test early does not leak it.
struct SchemaList {
    DefUserDataSchema* head;
    explicit SchemaList(const char* text) : head(ParseUserDataSchemas("test", text)) {}
    ~SchemaList()
    {
        while (head) {
            // The successor has to be read before the delete, since it lives in the node being
            // freed.
            DefUserDataSchema* next = head->next;
            delete head;
            head = next;
        }
    }
};

TEST(DefUserData, SchemasParseInReverseOrderWithTypedValues)
{
    SchemaList list(kSchemas);
    ASSERT_NE(list.head, nullptr);
    EXPECT_STREQ(list.head->GetName(), "EdgeFlags");
    ASSERT_NE(list.head->next, nullptr);
    EXPECT_STREQ(list.head->next->GetName(), "VolumeFlags");
    const DefUserDataSchema* edge = FindUserDataSchema(list.head, "EdgeFlags");
    EXPECT_EQ(edge->GetTagCount(), 7);
    char text[64];
    // Values come back in one fixed form rather than as written: "FALSE" prints as "0", and floats
    // get six decimals, so "2.5" becomes "2.500000".
    const std::pair<const char*, const char*> values[] = {
        {"Climbable", "1"}, {"Hangable", "0"}, {"Height", "2.500000"}, {"Count", "12"}, {"Label", "ledge"}, {"Tint", "1.000000,0.500000,0.000000"}};
    for (const auto& [name, expected] : values) {
        const UserTag* tag = FindUserTag(edge, name);
        ASSERT_NE(tag, nullptr) << name;
        UserTagValueToText(tag, text, sizeof text);
        EXPECT_STREQ(text, expected) << name;
    }
    // Tag and schema names both match by exact case.
    EXPECT_EQ(FindUserTag(edge, "climbable"), nullptr);
    EXPECT_EQ(FindUserDataSchema(list.head, "edgeflags"), nullptr);
}

TEST(DefUserData, VolumeFlagsTaggingScriptGivesEachBoolTagABit)
{
    SchemaList list(kSchemas);
    const char* script = DynamicDefUserData::WriteTaggingScript(list.head, "VolumeFlags");
    ASSERT_NE(script, nullptr);
    // Bits follow the order of the tags in the XML, unlike the reversed schema list: the first tag
    // gets 1, the second 2, the third 4. The schema name loses its leading capital in the script.
    EXPECT_STREQ(script,
                 "tagging.volumeFlags={}\n"
                 "tagging.volumeFlags.kAny=0\n"
                 "tagging.volumeFlags.Player=1\n"
                 "tagging.volumeFlags.NPC=2\n"
                 "tagging.volumeFlags.Prop=4\n");
    EXPECT_EQ(DynamicDefUserData::WriteTaggingScript(list.head, "NoSuchFlags"), nullptr);
}

TEST(DefUserData, BoolValuesAreReadFromSettingsTexts)
{
    SchemaList list(kSchemas);
    // Entries may be separated by a comma or a space. "Climbable=0 Climb=yes" shows that the
    // search passes over the longer name and goes on to the real entry, and that "yes" counts as
    // true.
    struct Case {
        const char* tag;
        const char* text;
        bool value;
    } const cases[] = {
        {"Climbable", "Climbable=1,Hangable=0", true},
        {"Hangable", "Climbable=1,Hangable=0", false},
        {"Climb", "Climbable=1,Hangable=0", false},  // a prefix matches only with "=" right after it
        {"Climb", "Climbable=0 Climb=yes", true},
        {"Hangable", "Hangable=FaLsE", false},
        {"Hangable", "Hangable=1 Hangable=0", false},  // the last one decides
        {"Hangable", "", false},
        {"Height", "Height=1", false},                 // not a Bool tag
        {"Missing", "Missing=1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefinitionSchemaGetValue<bool>(list.head, "EdgeFlags", c.tag, c.text), c.value) << c.tag << " in " << c.text;
    // Climbable is declared with value 1, yet a null text gives false: the declared value is no
    // fallback for a missing setting.
    EXPECT_FALSE(DefinitionSchemaGetValue<bool>(list.head, "EdgeFlags", "Climbable", nullptr));
    EXPECT_FALSE(DefinitionSchemaGetValue<bool>(list.head, "Nope", "Climbable", "Climbable=1"));
}

TEST(DefUserData, AnErrorEndsTheParseAndKeepsTheSchemasBeforeIt)
{
    // A sound schema A comes before a faulty B: an unknown type, an empty schema name, a tag
    // without a value, an empty tag name, and a missing end tag.
    const char* const broken[] = {
        R"(<DefUserDataSchema name="A"><Data name="x" type="DT_BOOL" value="1"/></DefUserDataSchema>
           <DefUserDataSchema name="B"><Data name="y" type="DT_NOTHING" value="1"/></DefUserDataSchema>)",
        R"(<DefUserDataSchema name="A"></DefUserDataSchema><DefUserDataSchema name=""></DefUserDataSchema>)",
        R"(<DefUserDataSchema name="A"></DefUserDataSchema><DefUserDataSchema name="B"><Data name="y" type="DT_BOOL"/></DefUserDataSchema>)",
        R"(<DefUserDataSchema name="A"></DefUserDataSchema><DefUserDataSchema name="B"><Data name="" type="DT_BOOL" value="1"/></DefUserDataSchema>)",
        R"(<DefUserDataSchema name="A"></DefUserDataSchema><DefUserDataSchema name="B"><Data name="y" type="DT_BOOL" value="1"/>)",
    };
    for (const char* text : broken) {
        SchemaList list(text);
        ASSERT_NE(list.head, nullptr) << text;
        EXPECT_STREQ(list.head->GetName(), "A") << text;
        // As new schemas go to the front, a half-read B would be the head. A standing alone shows
        // that B was dropped whole, even where its first tag was sound.
        EXPECT_EQ(list.head->next, nullptr) << text;
    }
    SchemaList none("<Other/>");
    EXPECT_EQ(none.head, nullptr);
    // With a null text the path is all there is to read from, and a file that does not exist gives
    // null instead of a list.
    EXPECT_EQ(ParseUserDataSchemas("/nonexistent/schemas.xml", nullptr), nullptr);
}

TEST(DefUserData, LinkedSchemasFormTheProcessList)
{
    // Earlier code in the process may already have linked schemas, so the test compares with the
    // old head rather than with an empty list.
    DefUserDataSchema* before = GetDynamicDefUserDataList();
    auto* schema = new DynamicDefUserData("Linked");
    DynamicDefUserData::Link(schema);
    EXPECT_EQ(GetDynamicDefUserDataList(), schema);
    EXPECT_EQ(schema->next, before);
    EXPECT_EQ(FindUserDataSchema(GetDynamicDefUserDataList(), "Linked"), schema);
    EXPECT_EQ(schema->GetTags(), nullptr);
}

} // namespace

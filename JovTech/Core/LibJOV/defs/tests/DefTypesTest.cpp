/*
 * Checks the type side of the definition system: finding types by name, their sizes and
 * alignments, walking a field list, and what registering one type record brings in with it.
 * Records are built as locals of a test and passed around as handles made from their addresses by
 * DefHandle, so a lookup result can be compared directly with the record it should name. The
 * registry is shared by the whole process, and the fixture empties it on both sides of a test so
 * that names registered by one test cannot answer lookups in another.
 */
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/tests/DefTestTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace deftest;

class DefTypeModel : public ::testing::Test {
protected:
    void SetUp() override { ClearDefSchemas(); }
    void TearDown() override { ClearDefSchemas(); }
};

// The two lookups differ in case handling: "dt_int" gives 0, while the registered DT_CAMERASHAKE
// is found through "dt_camerashake". Handle 0 is the answer for empty, null and unknown names
// alike.
TEST_F(DefTypeModel, BuiltInNamesAreExactWhileRegisteredNamesFoldCase)
{
    DEF_MAP_FIELD fields[] = {Field("a", DT_INT, 0), EndField()};
    DEF_MAP shake = MakeType("DT_CAMERASHAKE", "CameraShake", 16, fields);
    RegisterDefinitionType(DefHandle(&shake));
    EXPECT_EQ(DefTypeFromName("DT_INT"), DT_INT);
    EXPECT_EQ(DefTypeFromName("dt_int"), 0u);
    EXPECT_EQ(DefTypeFromName("dt_camerashake"), DefHandle(&shake));
    EXPECT_EQ(DefTypeFromName(""), 0u);
    EXPECT_EQ(DefTypeFromName(nullptr), 0u);
    EXPECT_EQ(DefTypeFromName("DT_NOTHING"), 0u);
    // Name and display name are separate answers. DT_SHORT and DT_BYTE have names but display as
    // "Invalid", the tag value pair gains a _MAP ending in its name, and 0 gives an empty name
    // where the number 6 gives "DT_INVALID".
    struct Case {
        DefTypeHandle type;
        const char* name;
        const char* display;
    } cases[] = {
        {0, "", "Invalid"},          {DT_INT, "DT_INT", "Int"},           {DT_SHORT, "DT_SHORT", "Invalid"},
        {DT_BYTE, "DT_BYTE", "Invalid"}, {DT_BLOCK_ARRAY, "DT_BLOCK_ARRAY", "VariantArray"}, {DT_VEC3, "DT_VEC3", "Vec3"},
        {DT_ATTRIB_TAG_VALUE_PAIR, "DT_ATTRIB_TAG_VALUE_PAIR_MAP", "AttribTagValuePair"}, {6, "DT_INVALID", "Invalid"},
        {DefHandle(&shake), "DT_CAMERASHAKE", "CameraShake"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(DefTypeName(c.type), c.name) << c.type;
        EXPECT_STREQ(DefTypeDisplayName(c.type), c.display) << c.type;
    }
}

TEST_F(DefTypeModel, SizesAndAlignments)
{
    EXPECT_EQ(DefTypeSize(DT_POSITION), 12u);
    EXPECT_EQ(DefTypeSize(DT_VEC3), 16u);
    // The array type has no size of its own, so 0 here does not mean an empty array.
    EXPECT_EQ(DefTypeSize(DT_FIXED_ARRAY), 0u);
    EXPECT_EQ(DefTypeSize(DT_STRING), sizeof(char*));
    EXPECT_EQ(DefTypeSize(DT_ATTRIB_TAG_VALUE_PAIR), sizeof(DefValue) + 8);
    EXPECT_EQ(DefTypeAlignment(DT_INT), 4u);
    EXPECT_EQ(DefTypeAlignment(DT_BOOL), 4u);
    EXPECT_EQ(DefTypeAlignment(DT_STRING), alignof(char*));
    DEF_MAP plain = MakeType("DT_PLAIN", "Plain", 32, nullptr);
    DEF_MAP packed = MakeType("DT_PACKED", "Packed", 24, nullptr);
    // The flag lowers a record's alignment from 16 to that of a pointer. The size stays what the
    // record states: 24 is not rounded up to 32.
    packed.mFlags = DEF_TYPE_DONT_NEED_ALIGN16;
    EXPECT_EQ(DefTypeAlignment(DefHandle(&plain)), 16u);
    EXPECT_EQ(DefTypeAlignment(DefHandle(&packed)), alignof(void*));
    EXPECT_EQ(DefTypeSize(DefHandle(&packed)), 24u);
    // The RGBA record names g before b in memory order b, g.
    const DEF_MAP_FIELD* rgba = DefGetFieldList(DT_RGBA);
    EXPECT_STREQ(rgba[1].mFieldName, "g");
    EXPECT_EQ(rgba[1].mOffset, 8);
    // A plain number type has no record, so callers must expect null here even for a valid type.
    EXPECT_EQ(DefGetType(DT_INT), nullptr);
}

TEST_F(DefTypeModel, IterationStopsBeforeFieldsWithoutStorage)
{
    // Offset -1 gives "runtime" no place in a block, so the walk must end after the two stored
    // fields.
    DEF_MAP_FIELD fields[] = {Field("first", DT_INT, 0), Field("second", DT_FLOAT, 4), Field("runtime", DT_INT, -1), EndField()};
    DEF_MAP type = MakeType("DT_ITER", "Iter", 16, fields);
    std::string seen;
    for (DefFieldIter it = DefGetFieldList(DefHandle(&type)); DefFieldIterNotEqual(it, DefFieldListEnd()); it = DefFieldIterNext(it))
        seen += std::string(DefFieldIterGet(it).mFieldName) + ",";
    EXPECT_EQ(seen, "first,second,");
    // A null list already equals the end, so a loop over a type without fields runs zero times.
    EXPECT_FALSE(DefFieldIterNotEqual(nullptr, DefFieldListEnd()));
}

TEST_F(DefTypeModel, RegistrationFollowsFieldTypesButNotLinksOrBreaks)
{
    DEF_MAP_FIELD leafFields[] = {Field("v", DT_INT, 0), EndField()};
    DEF_MAP viaField = MakeType("DT_VIA_FIELD", "ViaField", 16, leafFields);
    DEF_MAP viaSub = MakeType("DT_VIA_SUB", "ViaSub", 16, leafFields);
    DEF_MAP viaLink = MakeType("DT_VIA_LINK", "ViaLink", 16, leafFields);
    DEF_MAP behindBreak = MakeType("DT_BEHIND_BREAK", "BehindBreak", 16, leafFields);
    // The sub type stays 0 here because root does not exist yet; it is filled in below.
    DEF_MAP_FIELD loopFields[] = {Field("self", DT_BLOCK_ARRAY, 8, 0, 0, 0), EndField()};
    DEF_MAP loop = MakeType("DT_LOOP", "Loop", 16, loopFields);
    // Field c has the shape of b, and d the shape of a. Only the flags set below tell them apart,
    // so a missing registration can be put down to the flag alone. Field e comes after the break
    // field and is still followed, so a break skips its own field and does not end the walk.
    DEF_MAP_FIELD rootFields[] = {Field("a", DefHandle(&viaField), 0), Field("b", DT_VARIABLE_ARRAY, 24, 0, 16, DefHandle(&viaSub)),
                                  Field("c", DT_VARIABLE_ARRAY, 40, 0, 32, DefHandle(&viaLink)),
                                  Field("d", DefHandle(&behindBreak), 48), Field("e", DT_BLOCK_ARRAY, 72, 0, 64, DefHandle(&loop)), EndField()};
    rootFields[2].mFieldFlags = DEF_FIELD_LINK;
    rootFields[3].mFieldFlags = DEF_FIELD_BREAK;
    DEF_MAP root = MakeType("DT_ROOT", "Root", 96, rootFields);
    // Registration must notice a type it has already taken in, or this cycle would never end.
    loopFields[0].mhSubDefinitionType = DefHandle(&root);  // root and loop reach each other
    RegisterDefinitionType(DefHandle(&root));
    EXPECT_EQ(DefTypeFromName("DT_ROOT"), DefHandle(&root));
    EXPECT_EQ(DefTypeFromName("DT_VIA_FIELD"), DefHandle(&viaField));
    EXPECT_EQ(DefTypeFromName("DT_VIA_SUB"), DefHandle(&viaSub));
    EXPECT_EQ(DefTypeFromName("DT_LOOP"), DefHandle(&loop));
    EXPECT_EQ(DefTypeFromName("DT_VIA_LINK"), 0u);
    EXPECT_EQ(DefTypeFromName("DT_BEHIND_BREAK"), 0u);

    // A second record of a registered name stays out, but is linked to its base.
    DEF_MAP second = MakeType("DT_ROOT", "Root2", 16, nullptr);
    second.mBase = &viaField;
    DEF_MAP third = MakeType("DT_THIRD", "Third", 16, nullptr);
    third.mBase = &viaField;
    RegisterDefinitionType(DefHandle(&second));
    RegisterDefinitionType(DefHandle(&third));
    // Registering the same record again must not append it to its base's list a second time, which
    // would make third its own successor.
    RegisterDefinitionType(DefHandle(&third));
    EXPECT_EQ(DefTypeFromName("DT_ROOT"), DefHandle(&root));
    // Derived types hang off the base as a chain in registration order: viaField, then second,
    // then third.
    EXPECT_EQ(viaField.mFirstDerived, &second);
    EXPECT_EQ(second.mNextDerived, &third);
    EXPECT_EQ(third.mNextDerived, nullptr);
}

} // namespace

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace Def;

const float kVecDefault[4] = {1, 2, 3, 3};

class AttribMaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDefSchemas();
        auto tagSpec = [](const char* name, DefTypeHandle type, DefValue def) {
            return AttribTagSpec{NameCrc(name), name, type, def, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr};
        };
        tags[0] = tagSpec("Health", DT_INT, DefIntValue(100));
        tags[1] = tagSpec("Speed", DT_FLOAT, DefFloatValue(1.5f));
        tags[2] = tagSpec("Title", DT_STRING, DefPtrValue("none"));
        tags[3] = tagSpec("Alive", DT_BOOL, 1);
        tags[4] = tagSpec("Offset", DT_VEC3, DefPtrValue(kVecDefault));
        tags[5] = tagSpec("Misnamed", DT_INT, 0);
        tags[5].mTag = 1234;  // not the CRC of its name
        tags[6] = tagSpec("Health", DT_FLOAT, 0);  // a second tagSpec of a registered tag
        tags[7] = AttribTagSpec{};
        group = AttribTagGroup{NameCrc("Stats"), "Stats", "Stats", 0, {NameCrc("Actor"), 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
        otherTags[0] = tagSpec("Colour", DT_INT, 0);
        otherTags[1] = AttribTagSpec{kCrcOnly, nullptr, DT_INT, DefIntValue(7), kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr};
        otherTags[2] = AttribTagSpec{};
        other = AttribTagGroup{NameCrc("Look"), "Look", "Look", 0, {NameCrc("Actor"), 0, 0, 0}, otherTags, 0, nullptr, nullptr, nullptr};
        RegisterAttribTagGroup(&group);
        RegisterAttribTagGroup(&other);
        DefInitAttribMap(map);
        DefInitAttribMap(copy);
    }
    void TearDown() override
    {
        DefAttribMapClear(map);
        DefAttribMapClear(copy);
        ClearDefSchemas();
    }
    uint32_t T(const char* name) { return NameCrc(name); }

    AttribTagSpec tags[8];
    static constexpr uint32_t kCrcOnly = 0x0a4756ab;   // a tag the data names only by its CRC
    AttribTagSpec otherTags[3];
    AttribTagGroup group{};
    AttribTagGroup other{};
    AttribMap map{};
    AttribMap copy{};
};

TEST_F(AttribMaps, RegistrationSkipsMisnamedAndRepeatedTags)
{
    EXPECT_TRUE(AttribTagExists(T("Health")));
    EXPECT_EQ(GetAttribTagDefType(T("Health")), DT_INT);  // the first tagSpec stays
    EXPECT_EQ(tags[0].mGroup, &group);
    EXPECT_EQ(tags[6].mGroup, nullptr);
    EXPECT_FALSE(AttribTagExists(1234));
    EXPECT_EQ(tags[5].mGroup, nullptr);
    EXPECT_EQ(GetAttribTagId("health"), T("Health"));
    EXPECT_EQ(GetAttribTagId("Nothing"), 0xFFFFFFFFu);
    EXPECT_EQ(FindAttribTagSpec(0), nullptr);
    EXPECT_EQ(FindAttribTagSpec(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(FindAttribTagGroup(T("Look")), &other);
}

TEST_F(AttribMaps, ATagWithoutANameIsKnownByItsCrc)
{
    ASSERT_TRUE(AttribTagExists(kCrcOnly));
    EXPECT_EQ(otherTags[1].mGroup, &other);
    EXPECT_EQ(AttribMapGetInt(map, kCrcOnly), 7);
    AttribMapSetInt(map, kCrcOnly, 3);
    EXPECT_EQ(AttribMapGetInt(map, kCrcOnly), 3);
}

TEST_F(AttribMaps, MissingTagsReadAsDefaults)
{
    EXPECT_EQ(AttribMapGetInt(map, T("Health")), 100);
    EXPECT_FLOAT_EQ(AttribMapGetFloat(map, T("Speed")), 1.5f);
    EXPECT_STREQ(AttribMapGetString(map, T("Title")), "none");
    EXPECT_TRUE(AttribMapGetBool(map, T("Alive")));
    EXPECT_EQ(AttribMapGetInt(map, T("Unregistered")), 0);
    EXPECT_FLOAT_EQ(AttribMapGetFloat(map, T("Unregistered")), 0.0f);
    EXPECT_FALSE(AttribMapGetBool(map, T("Unregistered")));
    EXPECT_EQ(AttribMapTagAt(map, -1), 0xFFFFFFFFu);
    EXPECT_EQ(AttribMapTagAt(map, 0), 0xFFFFFFFFu);
}

TEST_F(AttribMaps, DefaultForceAndShallowTable)
{
    struct Case {
        const char* what;
        void (*set)(AttribMap&);
        int entries;
        bool owned;
    } cases[] = {
        {"default value without force", [](AttribMap& m) { AttribMapSetValue(m, DT_INT, NameCrc("Health"), DefIntValue(100), false); }, 0, false},
        {"default value with force", [](AttribMap& m) { AttribMapSetValue(m, DT_INT, NameCrc("Health"), DefIntValue(100), true); }, 1, false},
        {"other value without force", [](AttribMap& m) { AttribMapSetValue(m, DT_INT, NameCrc("Health"), DefIntValue(5), false); }, 1, false},
        {"equal text without force", [](AttribMap& m) { AttribMapSetValue(m, DT_STRING, NameCrc("Title"), DefPtrValue("none"), false); }, 0, false},
        {"text is copied and owned", [](AttribMap& m) { AttribMapSetString(m, NameCrc("Title"), "hero"); }, 1, true},
        {"empty text is shared", [](AttribMap& m) { AttribMapSetString(m, NameCrc("Title"), ""); }, 1, false},
        {"bool equal to default", [](AttribMap& m) { AttribMapSetValue(m, DT_BOOL, NameCrc("Alive"), 7, false); }, 0, false},
        {"unregistered tag", [](AttribMap& m) { AttribMapSetInt(m, NameCrc("Nothing"), 3); }, 0, false},
        {"shallow text is shared", [](AttribMap& m) { AttribMapSetShallow(m, NameCrc("Title"), DT_STRING, DefPtrValue("static")); }, 1, false},
        {"shallow structure without value", [](AttribMap& m) { AttribMapSetShallow(m, NameCrc("Offset"), DT_VEC3, 0); }, 1, true},
        {"deep structure is copied", [](AttribMap& m) { AttribMapSetValue(m, DT_VEC3, NameCrc("Offset"), DefPtrValue(kVecDefault), true); }, 1, true},
        {"set default shares it", [](AttribMap& m) { AttribMapSetDefault(m, NameCrc("Title")); }, 1, false},
    };
    for (const Case& c : cases) {
        AttribMap m{};
        DefInitAttribMap(m);
        c.set(m);
        EXPECT_EQ(m.mCount, c.entries) << c.what;
        if (m.mCount == 1) {
            EXPECT_EQ((m.mTagValues[0].mFlags & kAttribValueOwned) != 0, c.owned) << c.what;
        }
        DefAttribMapClear(m);  // owned values freed, shared ones left (the sanitizer checks both)
        EXPECT_EQ(m.mCount, 0) << c.what;
    }
    AttribMapSetString(map, T("Title"), "");
    EXPECT_EQ(AttribMapGetString(map, T("Title")), kDefEmptyString);
    AttribMapSetDefault(map, T("Title"));
    EXPECT_EQ(AttribMapGetString(map, T("Title")), reinterpret_cast<const char*>(tags[2].mDefaultValue));
}

TEST_F(AttribMaps, SettingTwiceKeepsOneEntryAndRemovingKeepsOrder)
{
    AttribMapSetString(map, T("Title"), "first");
    AttribMapSetInt(map, T("Health"), 3);
    AttribMapSetFloat(map, T("Speed"), 4.0f);
    AttribMapSetString(map, T("Title"), "second");  // releases "first"
    ASSERT_EQ(map.mCount, 3);
    EXPECT_STREQ(AttribMapGetString(map, T("Title")), "second");
    EXPECT_EQ(AttribMapTagAt(map, 0), T("Title"));
    EXPECT_TRUE(AttribMapRemove(map, T("Title")));
    EXPECT_FALSE(AttribMapRemove(map, T("Title")));
    EXPECT_EQ(map.mCount, 2);
    EXPECT_EQ(AttribMapTagAt(map, 0), T("Health"));
    EXPECT_EQ(AttribMapTagAt(map, 1), T("Speed"));
    EXPECT_STREQ(AttribMapGetString(map, T("Title")), "none");
    EXPECT_TRUE(AttribMapRemove(map, T("Health")));
    EXPECT_TRUE(AttribMapRemove(map, T("Speed")));
    EXPECT_EQ(map.mCount, 0);
}

TEST_F(AttribMaps, StoringAMapsOwnValueAgainKeepsIt)
{
    AttribMapSetString(map, T("Title"), "owned");
    const char* held = AttribMapGetString(map, T("Title"));
    AttribMapSetShallow(map, T("Title"), DT_STRING, DefPtrValue(held));
    EXPECT_STREQ(AttribMapGetString(map, T("Title")), "owned");
    AttribMapMergeFrom(map, map, 0);
    EXPECT_STREQ(AttribMapGetString(map, T("Title")), "owned");
    EXPECT_EQ(map.mCount, 1);
    // The fixture releases the map: the value is freed exactly once.
}

TEST_F(AttribMaps, GroupCopiesShareTheSourcesValues)
{
    AttribMapSetString(map, T("Title"), "shared");
    AttribMapSetValue(map, DT_VEC3, T("Offset"), DefPtrValue(kVecDefault), true);
    AttribMapSetInt(map, T("Colour"), 9);
    EXPECT_TRUE(AttribMapHasTagInGroup(map, T("Look")));
    AttribMapCopyGroup(copy, map, 0);
    ASSERT_EQ(copy.mCount, 3);
    EXPECT_EQ(AttribMapGetString(copy, T("Title")), AttribMapGetString(map, T("Title")));
    EXPECT_EQ(AttribMapGetDef(copy, DT_VEC3, T("Offset")), AttribMapGetDef(map, DT_VEC3, T("Offset")));
    DefAttribMapClear(copy);  // frees none of the shared values
    EXPECT_STREQ(AttribMapGetString(map, T("Title")), "shared");
    AttribMapCopyGroup(copy, map, T("Look"));
    EXPECT_EQ(copy.mCount, 1);
    EXPECT_EQ(AttribMapGetInt(copy, T("Colour")), 9);
    DefAttribMapClear(copy);
    AttribMapMergeFrom(copy, map, T("Colour"));
    EXPECT_EQ(copy.mCount, 2);
    EXPECT_FALSE(AttribMapContains(copy, T("Colour")));
    EXPECT_NE(AttribMapGetDefType<float>(map, DT_VEC3, T("Offset")), nullptr);
    EXPECT_EQ(AttribMapGetDefType<float>(map, DT_RGB, T("Offset")), nullptr);  // the tag's type is VEC3
}

} // namespace

namespace {

// Maps of every size across the steps a lookup takes entries in (short of
// a step, one step, a step and a tail, several): every stored tag is found
// at its own entry, absent tags at none, and a tag stored twice (as only a
// hand-made block could hold it) at its first entry.
TEST(AttribMapLookup, FindsEachTagAtItsEntryInMapsOfEverySize)
{
    using namespace Def;
    for (const int count : {0, 1, 3, 4, 5, 7, 8, 9, 16, 31, 33}) {
        std::vector<AttribTagValuePair> entries(size_t(count) + 1);
        for (int i = 0; i < count; ++i)
            entries[size_t(i)] = AttribTagValuePair{0x9E3779B9u * uint32_t(i + 1), uint32_t(i), DefValue(i)};
        AttribMap map{count, entries.data()};
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(AttribMapFind(map, entries[size_t(i)].mTag), &entries[size_t(i)]) << count << " entries, entry " << i;
        // The entry past the end holds a tag too: it is not one of the map's.
        entries[size_t(count)].mTag = 77;
        for (const uint32_t absent : {0u, 77u, 0xFFFFFFFFu, 0x9E3779B9u * uint32_t(count + 1)})
            EXPECT_EQ(AttribMapFind(map, absent), nullptr) << count << " entries, tag " << absent;
        if (count >= 6) {
            entries[size_t(count - 1)].mTag = entries[5].mTag;
            EXPECT_EQ(AttribMapFind(map, entries[5].mTag), &entries[5]) << count << " entries";
            entries[2].mTag = entries[5].mTag;
            EXPECT_EQ(AttribMapFind(map, entries[5].mTag), &entries[2]) << count << " entries";
        }
    }
}

} // namespace

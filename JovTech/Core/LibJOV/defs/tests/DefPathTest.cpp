/*
 * Resolves text paths such as "items/q/extra" to addresses inside a live definition, and reads,
 * writes and edits values through them. Each test starts from a fresh record read from the same
 * XML, so tests may change it freely. Expected results are mostly addresses taken from the typed
 * Sample, which shows that a path or handle leads to the stored value itself and not to a copy.
 * Handles cover the same ground step by step: find goes by name or key, at by position.
 */
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefPath.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/defs/tests/DefFileFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace filetest;

// The members are declared in this order for a reason: TearDown deletes the record while the types
// that describe it are still registered.
class DefPath : public ::testing::Test {
protected:
    FileTypes types;
    Definition* record = nullptr;
    // Points into the record and is not owned; it is valid until TearDown.
    Sample* s = nullptr;

    void SetUp() override
    {
        record = ConvertXmlTextToDefinition(kSampleXml, types.SampleType());
        // A fatal failure here keeps the test body from running with a null s.
        ASSERT_NE(record, nullptr);
        s = static_cast<Sample*>(record->mData);
    }
    void TearDown() override { DefinitionDelete(record); }

    // Writes the same 32 bits either way: 0xFFFFFFFE gives "-2" signed and "4294967294" unsigned.
    // The longest result has 11 characters, so 16 are enough.
    static std::string Decimal(uint32_t crc, bool asSigned)
    {
        char text[16];
        std::snprintf(text, sizeof text, asSigned ? "%d" : "%u", asSigned ? int(int32_t(crc)) : crc);
        return text;
    }
};

TEST_F(DefPath, ResolvesThroughEveryKindOfContainer)
{
    AttribTagValuePair* name = AttribMapFind(s->mAttribs, NameCrc("FTName"));
    ASSERT_NE(name, nullptr);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", NameCrc("FTName"));
    // Arrays of keyed structures are searched by key, so "parts/a" finds element 1. Arrays of
    // plain numbers go by index, where "fixed/3" is one past the end. Tags may be given by name or
    // by id in decimal or hex. A further step below a plain value fails, and so do the two
    // overlong paths at the end.
    struct Case {
        std::string path;
        bool resolved;
        DefTypeHandle kind;
        const void* data;
    } const cases[] = {
        {"", true, types.SampleType(), s},
        {"speed", true, DT_FLOAT, &s->mSpeed},
        {Decimal(NameCrc("speed"), true), true, DT_FLOAT, &s->mSpeed},
        {"parts/1", true, DefHandle(&types.part), &s->mParts[0]},  // the key "1", not index 1
        {"parts/a/value", true, DT_INT, &s->mParts[1].mValue},
        {"parts/2", false, 0, nullptr},
        {"parts/x", false, 0, nullptr},
        {"parts", true, DT_VARIABLE_ARRAY, s->mParts},
        {"counts/2", true, DT_INT, &s->mCounts[2]},
        {"counts/2/x", false, 0, nullptr},
        {"fixed/2", true, DT_FLOAT, &s->mFixed[2]},
        {"fixed/3", false, 0, nullptr},
        {"items", true, DT_BLOCK_ARRAY, s->mItems},
        {"items/1", true, DefHandle(&types.big), s->mItems[1].mBlock},
        {"items/q/extra", true, DT_FLOAT, &static_cast<BigPart*>(s->mItems[1].mBlock)->mExtra},
        {"attribs", true, DT_ATTRIB_MAP, &s->mAttribs},
        {"attribs/FTName", true, DT_STRING, &name->mValue},
        {"attribs/" + Decimal(NameCrc("FTName"), false), true, DT_STRING, &name->mValue},
        {std::string("attribs/") + hex, true, DT_STRING, &name->mValue},
        {"attribs/FTName/x", false, 0, nullptr},
        {"attribs/FTPos/y", true, DT_FLOAT, reinterpret_cast<float*>(AttribMapFind(s->mAttribs, NameCrc("FTPos"))->mValue) + 1},
        {"attribs/Nope", false, 0, nullptr},
        {"attribs/123", false, 0, nullptr},
        {"inner/b", true, DT_INT, &s->mInner.mB},
        {"inner", true, DefHandle(&types.inner), &s->mInner},
        {"label/x", false, 0, nullptr},
        {"tag/x", false, 0, nullptr},
        {"speed/x", false, 0, nullptr},
        {"nosuch", false, 0, nullptr},
        {std::string(2000, 's'), false, 0, nullptr},
        {"parts/" + std::string(1100, '1') + "/value", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        FieldHandle h;
        const bool resolved = DefResolvePath(s, types.SampleType(), c.path.c_str(), h);
        EXPECT_EQ(resolved, c.resolved) << c.path.substr(0, 40);
        // The handle is compared only when the path was expected to resolve and did, since the
        // failing cases have no kind or address to compare.
        if (resolved && c.resolved) {
            EXPECT_EQ(h.mKind, c.kind) << c.path;
            EXPECT_EQ(h.mData, c.data) << c.path;
        }
    }
}

TEST_F(DefPath, AMissingTagReadsItsDefaultUnlessCreateMissingIsSet)
{
    FieldHandle read;
    ASSERT_TRUE(DefResolvePath(s, types.SampleType(), "attribs/FTHealth", read));
    // Index -1 tells that the value is the tag's default from its spec and not an entry in the
    // map.
    EXPECT_EQ(read.mIndex, -1);
    EXPECT_EQ(*static_cast<const int32_t*>(read.mData), 100);
    FieldHandle create;
    create.mCreateMissing = true;
    // The call returns false because there is no value yet, but the handle is filled with the map,
    // tag and kind, which is what a caller needs to add the entry.
    EXPECT_FALSE(DefResolvePath(s, types.SampleType(), "attribs/FTHealth", create));
    EXPECT_EQ(create.mMap, &s->mAttribs);
    EXPECT_EQ(uint32_t(create.mTag), NameCrc("FTHealth"));
    EXPECT_EQ(create.mKind, DT_INT);
    FieldHandle direct;
    // The walk may also start at a map itself, in which case the path begins with the tag.
    EXPECT_TRUE(DefResolvePath(&s->mAttribs, DT_ATTRIB_MAP, "FTName", direct));
    EXPECT_EQ(direct.mKind, DT_STRING);
}

TEST_F(DefPath, ValuesAreReadAndWrittenByPathWhenTheKindsAgree)
{
    EXPECT_EQ(DefGetFloatByPath(s, types.SampleType(), "items/q/extra"), 4.5f);
    // A path that leads nowhere reads as 0.0f, so the result alone cannot be told from a stored
    // zero.
    EXPECT_EQ(DefGetFloatByPath(s, types.SampleType(), "items/zz/extra"), 0.0f);
    const Inner inner{1.5f, 2};
    // The cases run in order on one record, and the values are checked only after the last. A
    // refused write that changed something would therefore show: "speed" has to be 3.5 still after
    // the refused integer.
    struct Case {
        const char* path;
        DefTypeHandle kind;
        DefValue value;
        bool written;
    } const cases[] = {
        {"speed", DT_FLOAT, DefFloatValue(3.5f), true},
        {"speed", DT_INT, 3, false},
        {"short", DT_INT, 70000, true},
        {"byte", DT_CRC, 0x1FF, true},
        {"on", DT_BOOL, 5, true},
        {"on", DT_INT, 1, false},
        {"label", DT_STRING, DefPtrValue("renamed"), true},
        {"label", DT_INT, 1, false},
        {"attribs/FTHealth", DT_STRING, DefPtrValue("x"), false},  // a text where a number belongs
        {"attribs/FTName", DT_INT, 7, false},
        {"attribs/FTHealth", DT_INT, 7, true},
        {"inner", DefHandle(&types.inner), DefPtrValue(&inner), true},
        {"inner", DT_VEC3, DefPtrValue(&inner), false},
        {"nosuch", DT_INT, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefSetValueByPath(s, types.SampleType(), c.path, c.kind, c.value), c.written) << c.path << " " << c.kind;
    EXPECT_EQ(s->mSpeed, 3.5f);
    // Only the low 16 bits are kept: 70000 - 65536 = 4464.
    EXPECT_EQ(s->mShort, int16_t(70000 & 0xFFFF));
    // 0x1FF is cut to its low byte in the same way.
    EXPECT_EQ(s->mByte, 0xFF);
    // The 5 was stored as 1: a bool is reduced to 0 or 1 when written.
    EXPECT_EQ(s->mOn, 1);
    EXPECT_STREQ(s->mLabel, "renamed");
    EXPECT_EQ(AttribMapGetInt(s->mAttribs, NameCrc("FTHealth")), 7);
    EXPECT_EQ(s->mInner.mA, 1.5f);
    EXPECT_EQ(s->mInner.mB, 2);
}

// --- Handles ---

TEST_F(DefPath, HandlesOfValuesCannotBeWalkedFurther)
{
    const BlockHandle block{types.SampleType(), s};
    const FieldHandle speed = block.find("speed");
    EXPECT_EQ(speed.mKind, DT_FLOAT);
    // A handle to a single value names no block, which is why the find below it comes back empty
    // instead of failing.
    EXPECT_EQ(speed.mBlock, nullptr);
    EXPECT_TRUE(speed.find("x").IsEmpty());
    EXPECT_TRUE(BlockHandle{}.find("speed").IsEmpty());
    const FieldHandle parts = block["parts"];
    EXPECT_EQ(parts.mBlock, s);
    EXPECT_EQ(parts.mCount, 2u);
    EXPECT_EQ(parts.find(1).mData, &s->mParts[0]);  // the key "1"
    EXPECT_EQ(parts.at(1).mData, &s->mParts[1]);    // element 1
    // -1 is the default that the field table gives to "value".
    EXPECT_EQ(*static_cast<int32_t*>(parts.at(1).find("value").mData), -1);
    // "extra" exists only in BigPart, so the step has to use the item's own type and not the Part
    // type declared for the array.
    EXPECT_EQ(block["items"].at(1).find("extra").mKind, DT_FLOAT);
}

TEST_F(DefPath, HandlesAddRemoveAndReplaceElements)
{
    BlockHandle block{types.SampleType(), s};
    FieldHandle parts = block.find("parts");
    const FieldHandle added = parts.add();
    // The handle that was added through is brought up to date as well, so it can be used again
    // without a new find.
    EXPECT_EQ(parts.mCount, 3u);
    EXPECT_EQ(added.mIndex, 2);
    EXPECT_EQ(static_cast<Part*>(added.mData)->mValue, -1);
    parts.remove(0, true);
    EXPECT_EQ(parts.mCount, 2u);
    // The part with the key "a" was element 1 and has moved down to 0, so positions noted before a
    // removal no longer hold.
    EXPECT_STREQ(s->mParts[0].mName, "a");

    FieldHandle items = block.find("items");
    const FieldHandle item = items.add();
    // With no type given, the new item gets the one declared for the array.
    EXPECT_EQ(item.mKind, DefHandle(&types.part));
    EXPECT_EQ(s->mItemCount, 3u);
    void* own = DefinitionNewBlock(DefHandle(&types.big), true);
    // The block is taken over and not copied: the item holds the very pointer passed in, so the
    // test does not free it.
    EXPECT_EQ(items.addItem(DefHandle(&types.big), own).mData, own);
    // Two items from the XML plus two added make four, so index 3 is the block just handed over.
    items.remove(3, true);
    EXPECT_EQ(s->mItemCount, 3u);
    EXPECT_TRUE(block.find("speed").add().IsEmpty());

    FieldHandle attribs = block.find("attribs");
    const FieldHandle health = attribs.insert("FTHealth");
    EXPECT_EQ(health.mKind, DT_INT);
    // A new tag goes to the end of the map; existing entries keep their positions.
    EXPECT_EQ(health.mIndex, s->mAttribs.mCount - 1);
    EXPECT_TRUE(attribs.insert("NoSuchTag").IsEmpty());
    attribs.remove(0, true);
    EXPECT_FALSE(AttribMapContains(s->mAttribs, NameCrc("FTGroupKey")));

    const int32_t values[2] = {7, 8};
    FieldHandle counts = block.find("counts");
    counts.setArray(values, 2);
    ASSERT_EQ(s->mCountsCount, 2u);
    EXPECT_EQ(s->mCounts[1], 8);
    // The old elements are replaced, and the handle follows the array to its new address.
    EXPECT_EQ(counts.mData, s->mCounts);
    // The text is a literal, so the array must make its own copy; the block will later free its
    // texts.
    Part source[1] = {{const_cast<char*>("copied"), 4}};
    FieldHandle partsAgain = block.find("parts");
    partsAgain.setArray(source, 1);
    ASSERT_EQ(s->mPartsCount, 1u);
    EXPECT_STREQ(s->mParts[0].mName, "copied");
    EXPECT_NE(s->mParts[0].mName, source[0].mName);  // owned copies
}

TEST_F(DefPath, AttributeMapHandlesIndexByTagIdOrPosition)
{
    // Static, because the group is registered by address and the fixture is torn down only after
    // this body has returned. The seventh row stays zero and closes the list.
    static AttribTagSpec specs[7] = {};
    static const char* const names[6] = {"T0", "T1", "T2", "T3", "T4", "T5"};
    for (int i = 0; i < 6; ++i)
        specs[i] = AttribTagSpec{NameCrc(names[i]), names[i], DT_INT, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr};
    static AttribTagGroup group{NameCrc("Numbers"), "Numbers", "Numbers", 0, {0, 0, 0, 0}, specs, 0, nullptr, nullptr, nullptr};
    RegisterAttribTagGroup(&group);
    AttribMap& map = s->mAttribs;
    // Starts from an empty map, so that the positions below depend only on the order of the
    // inserts.
    DefAttribMapClear(map);
    DefInitAttribMap(map);
    for (int i = 5; i >= 0; --i)  // entry 0 holds T5, entry 5 holds T0
        AttribMapSetInt(map, NameCrc(names[i]), 100 + i);
    const FieldHandle h = BlockHandle{types.SampleType(), s}.find("attribs");
    for (int i = 0; i < 6; ++i) {
        // The index operator takes a signed id, so the CRC is converted with its bits unchanged.
        // For i = 0 the tag T0 gives 100, while position 0 holds T5 and gives 105.
        const int32_t tagId = int32_t(NameCrc(names[i]));
        ASSERT_FALSE(h[tagId].IsEmpty()) << names[i];
        EXPECT_EQ(*static_cast<int32_t*>(h[tagId].mData), 100 + i) << names[i];  // by tag id
        EXPECT_EQ(*static_cast<int32_t*>(h.at(i).mData), 105 - i) << i;          // by position
    }
    // Six entries end at position 5, so 6 is the first one outside.
    EXPECT_TRUE(h.at(6).IsEmpty());
    // Leaves an empty but initialised map behind for TearDown, which deletes the record that
    // contains it.
    DefAttribMapClear(map);
    DefInitAttribMap(map);
}

} // namespace

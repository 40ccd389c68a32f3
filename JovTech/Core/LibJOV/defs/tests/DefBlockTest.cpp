#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefCallbacks.h"
#include "JovTech/Core/LibJOV/defs/DefFoldArena.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/tests/DefTestTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace deftest;

// Records every callback call as "<event>:<type>".
std::vector<std::string> gCalls;

template <const char* Tag>
void OnBlock(void*)
{
    gCalls.push_back(Tag);
}

template <const char* Tag>
void OnItem(void*, void*, const DEF_MAP_FIELD*, int index)
{
    gCalls.push_back(std::string(Tag) + std::to_string(index));
}

constexpr char kCreateItem[] = "create:Item";
constexpr char kDeleteItem[] = "delete:Item";
constexpr char kAddItem[] = "add:Item@";
constexpr char kRemoveItem[] = "remove:Item@";
constexpr char kCreateOther[] = "create:Other";
constexpr char kDeleteOther[] = "delete:Other";
constexpr char kRemoveOther[] = "remove:Other@";
constexpr char kCreateHolder[] = "create:Holder";
constexpr char kDeleteHolder[] = "delete:Holder";

const float kPositionDefault[4] = {1, 2, 3, 3};

// Holder: every kind the block code treats differently.
struct Types {
    DEF_MAP_FIELD itemFields[3] = {Field("name", DT_STRING, offsetof(Item, mName), DefPtrValue("unnamed")),
                                   Field("value", DT_INT, offsetof(Item, mValue), DefIntValue(7)), EndField()};
    DEF_MAP item = MakeType("DT_TEST_ITEM", "Item", sizeof(Item), itemFields);
    DEF_MAP other = MakeType("DT_TEST_OTHER", "Other", sizeof(Item), itemFields);
    DEF_MAP_FIELD holderFields[11] = {
        Field("count", DT_INT, offsetof(Holder, mCount), DefIntValue(-3)),
        Field("scale", DT_FLOAT, offsetof(Holder, mScale), DefFloatValue(2.5f)),
        Field("label", DT_STRING, offsetof(Holder, mLabel), DefPtrValue("label")),
        Field("flag", DT_BOOL, offsetof(Holder, mFlag), 5),
        Field("small", DT_BYTE, offsetof(Holder, mSmall), 300),
        Field("short", DT_SHORT, offsetof(Holder, mShort), DefIntValue(-2)),
        Field("names", DT_VARIABLE_ARRAY, offsetof(Holder, mNames), DefPtrValue("name"), offsetof(Holder, mNameCount), DT_STRING),
        Field("items", DT_BLOCK_ARRAY, offsetof(Holder, mItems), 0, offsetof(Holder, mItemCount), DefHandle(&item)),
        Field("inline", DT_VARIABLE_ARRAY, offsetof(Holder, mInline), 0, offsetof(Holder, mInlineCount), DefHandle(&item)),
        Field("position", DT_POSITION, offsetof(Holder, mPosition), DefPtrValue(kPositionDefault)),
        EndField()};
    DEF_MAP holder = MakeType("DT_TEST_HOLDER", "Holder", sizeof(Holder), holderFields);

    Types()
    {
        DefSetCreateCallback(DefHandle(&item), OnBlock<kCreateItem>);
        DefSetDeleteCallback(DefHandle(&item), OnBlock<kDeleteItem>);
        DefSetAddItemCallback(DefHandle(&item), OnItem<kAddItem>);
        DefSetRemoveItemCallback(DefHandle(&item), OnItem<kRemoveItem>);
        DefSetCreateCallback(DefHandle(&other), OnBlock<kCreateOther>);
        DefSetDeleteCallback(DefHandle(&other), OnBlock<kDeleteOther>);
        DefSetRemoveItemCallback(DefHandle(&other), OnItem<kRemoveOther>);
        DefSetCreateCallback(DefHandle(&holder), OnBlock<kCreateHolder>);
        DefSetDeleteCallback(DefHandle(&holder), OnBlock<kDeleteHolder>);
    }
    DefTypeHandle H() { return DefHandle(&holder); }
    const DEF_MAP_FIELD* F(int i) { return &holderFields[i]; }
};

class DefBlocks : public ::testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }
    void TearDown() override { DefSetOwnsMemory(true); }
    Types t;
};

TEST_F(DefBlocks, NewBlocksTakeTheirDefaults)
{
    auto* h = static_cast<Holder*>(DefinitionNewBlock(t.H(), true));
    EXPECT_EQ(h->mCount, -3);
    EXPECT_FLOAT_EQ(h->mScale, 2.5f);
    EXPECT_EQ(DefPtrValue(h->mLabel), t.F(2)->mDefaultValue);  // the default itself, not a copy
    EXPECT_EQ(h->mFlag, 1);
    EXPECT_EQ(h->mSmall, 44);
    EXPECT_EQ(h->mShort, -2);
    EXPECT_EQ(h->mNameCount, 0u);
    EXPECT_EQ(h->mNames, nullptr);
    EXPECT_EQ(h->mItems, nullptr);
    EXPECT_FLOAT_EQ(h->mPosition[2], 3.0f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"create:Holder"}));
    // A BYTE field writes its one byte only.
    DEF_MAP_FIELD byteFields[] = {Field("b", DT_BYTE, 0, 300), EndField()};
    DEF_MAP byteType = MakeType("DT_TEST_BYTE", "Byte", 4, byteFields);
    unsigned char bytes[4] = {0xAB, 0xAB, 0xAB, 0xAB};
    DefinitionInitFields(bytes, DefHandle(&byteType), false);
    EXPECT_EQ(bytes[0], 44);
    EXPECT_EQ(bytes[1], 0xAB);
    DefinitionFreeBlock(h, t.H(), true);  // must not free the default label
}

TEST_F(DefBlocks, StringFieldsReplaceWithoutFreeingTheDefault)
{
    auto* h = static_cast<Holder*>(DefinitionNewBlock(t.H(), false));
    const char* def = h->mLabel;
    DefSetStringField(&h->mLabel, 0xFFFFFFFFu, t.F(2), "first");
    EXPECT_STREQ(h->mLabel, "first");
    EXPECT_STREQ(def, "label");
    DefSetStringField(&h->mLabel, 0xFFFFFFFFu, t.F(2), h->mLabel);  // the same text again
    EXPECT_STREQ(h->mLabel, "first");
    DefSetStringField(&h->mLabel, 0xFFFFFFFFu, t.F(2), "second");  // frees "first"
    DefResetField(h, t.F(2));
    EXPECT_EQ(h->mLabel, def);
    DefinitionFreeBlock(h, t.H(), false);
}

TEST_F(DefBlocks, DeepCopyAndReleaseRunTheCallbacksOfEachItemsOwnType)
{
    auto* h = static_cast<Holder*>(DefinitionNewBlock(t.H(), true));
    DefinitionVariableArrayAddItem(h, t.F(6), -1);
    DefinitionVariableArrayAddItem(h, t.F(6), 0);
    DefSetStringField(&h->mNames[1], 0xFFFFFFFFu, t.F(6), "second");
    DefinitionBlockArrayAddItem(h, t.F(7), -1, DefHandle(&t.item), nullptr);
    DefinitionBlockArrayAddItem(h, t.F(7), -1, DefHandle(&t.other), nullptr);
    DefinitionVariableArrayInitToSize(h, t.F(8), 2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"create:Holder", "create:Item", "add:Item@0", "create:Other", "create:Item",
                                                "create:Item"}));
    EXPECT_STREQ(h->mNames[0], "name");
    EXPECT_EQ(h->mInline[1].mValue, 7);

    gCalls.clear();
    auto* copy = static_cast<Holder*>(DefinitionNewDeepCopyBlock(h, t.H(), true));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"create:Item", "create:Other", "add:Item@0", "create:Holder"}));
    EXPECT_NE(copy->mNames, h->mNames);
    EXPECT_NE(copy->mNames[1], h->mNames[1]);
    EXPECT_STREQ(copy->mNames[1], "second");
    EXPECT_NE(copy->mItems[1].mBlock, h->mItems[1].mBlock);
    EXPECT_EQ(copy->mItems[1].mType, DefHandle(&t.other));
    EXPECT_NE(copy->mLabel, h->mLabel);
    EXPECT_STREQ(copy->mLabel, "label");

    gCalls.clear();
    DefinitionFreeBlock(copy, t.H(), true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"delete:Holder", "remove:Item@0", "delete:Item", "remove:Other@1", "delete:Other",
                                                "delete:Item", "delete:Item"}));
    DefinitionFreeBlock(h, t.H(), false);
}

TEST_F(DefBlocks, DeepCopyOfAnEmptyArrayLeavesItsPointerNull)
{
    auto* h = static_cast<Holder*>(DefinitionNewBlock(t.H(), false));
    char* stale[1] = {nullptr};
    h->mNames = stale;  // count 0 with a pointer
    auto* copy = static_cast<Holder*>(DefinitionNewDeepCopyBlock(h, t.H(), false));
    EXPECT_EQ(copy->mNames, nullptr);
    h->mNames = nullptr;
    DefinitionFreeBlock(copy, t.H(), false);
    DefinitionFreeBlock(h, t.H(), false);
}

TEST_F(DefBlocks, WithoutOwnershipReleaseRunsCallbacksAndFreesNothing)
{
    auto* h = static_cast<Holder*>(DefinitionNewBlock(t.H(), false));
    DefinitionBlockArrayAddItem(h, t.F(7), -1, DefHandle(&t.item), nullptr);
    DefSetStringField(&h->mLabel, 0xFFFFFFFFu, t.F(2), "owned");
    std::vector<void*> owned = {h->mLabel, h->mItems, h->mItems[0].mBlock, h};
    gCalls.clear();
    DefSetOwnsMemory(false);
    DefinitionFreeBlock(h, t.H(), true);
    DefSetOwnsMemory(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"delete:Holder", "remove:Item@0", "delete:Item"}));
    for (void* p : owned)
        jov_free(p);  // still ours: a second free would be caught by the sanitizer
}

TEST_F(DefBlocks, RemovingElementsFreesOnlyTheLastStorage)
{
    auto* h = static_cast<Holder*>(DefinitionNewBlock(t.H(), false));
    for (int i = 0; i < 3; ++i)
        DefinitionVariableArrayAddItem(h, t.F(6), -1);
    DefSetStringField(&h->mNames[0], 0xFFFFFFFFu, t.F(6), "zero");
    DefSetStringField(&h->mNames[2], 0xFFFFFFFFu, t.F(6), "two");
    DefArrayMoveElement(h, t.F(6), 2, 0);
    EXPECT_STREQ(h->mNames[0], "two");
    EXPECT_STREQ(h->mNames[1], "zero");
    char** storage = h->mNames;
    DefArrayRemoveElement(h, t.F(6), 0);
    EXPECT_EQ(h->mNames, storage);
    EXPECT_EQ(h->mNameCount, 2u);
    EXPECT_STREQ(h->mNames[0], "zero");
    DefArrayRemoveElement(h, t.F(6), 5);  // out of range: nothing
    DefArrayRemoveElement(h, t.F(6), 1);
    DefArrayRemoveElement(h, t.F(6), 0);
    EXPECT_EQ(h->mNames, nullptr);
    EXPECT_EQ(h->mNameCount, 0u);

    DefinitionBlockArrayAddItem(h, t.F(7), -1, DefHandle(&t.item), nullptr);
    void* kept = h->mItems[0].mBlock;
    gCalls.clear();
    DefinitionBlockArrayRemoveItem(h, t.F(7), 0, false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"remove:Item@0"}));
    EXPECT_EQ(h->mItems, nullptr);
    DefinitionFreeBlock(kept, DefHandle(&t.item), false);
    DefinitionFreeBlock(h, t.H(), false);
}

TEST_F(DefBlocks, DefinitionRecordsLeaveSharedBlocksAlone)
{
    Definition source{};
    source.mData = DefinitionNewBlock(t.H(), false);
    source.mType = t.H();
    Definition* copy = DefinitionNewDeepCopy(&source, t.H());
    EXPECT_EQ(copy->mType, t.H());
    EXPECT_NE(copy->mData, source.mData);
    void* block = copy->mData;
    copy->mFlags |= kDefinitionShared;
    DefinitionDelete(copy);  // the block stays
    DefinitionFreeBlock(block, t.H(), false);
    DefinitionFreeBlock(source.mData, t.H(), false);
}

TEST_F(DefBlocks, FoldModePlacesEqualTextsOnce)
{
    DefSetFoldMode(true);
    DefSetFoldArena(0);
    char* a = nullptr;
    char* b = nullptr;
    char* c = nullptr;
    DefDeepCopyString(&a, "shared text");
    DefDeepCopyString(&b, "shared text");
    DefDeepCopyString(&c, "other");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_TRUE(DefInFoldArena(a));
    EXPECT_STREQ(c, "other");
    DefFreeUnlessFolded(a);  // arena memory is never freed
    DefSetFoldMode(false);
    DefSetFoldArena(0);
}

} // namespace

// The animation schema as the engine registers it: its types, defaults and
// enumeration tables, the game's block and event types derived from it, and
// definition text read against them.

#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/schemas/tests/SchemaTestData.h"
#include "tools/defgen/SchemaData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Def;

// Gives each test a freshly built schema registry. The registry is shared by the whole process, so
// it is cleared both before registration and after the test; otherwise types from one test would
// still be there in the next. The parsed schema data is kept beside it as a second source, so a
// test can compare what the data lists with what was registered.
class AnimationSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDefSchemas();
        std::string error;
        // A fatal failure here makes the test framework skip the test body but still run TearDown,
        // so no test works on a half-built registry.
        ASSERT_TRUE(defgen::ReadSchemaData(SchemaDataFiles(), data, error)) << error;
        EngineSchemaSteps steps;
        // Must come before the registration call, which runs the steps it finds set and skips
        // those left null.
        SetAnimationSteps(steps);
        RegisterEngineSchemas(steps);
    }
    void TearDown() override { ClearDefSchemas(); }

    static const DEF_MAP* Type(const char* name) { return DefGetType(DefTypeFromName(name)); }
    // Walks the type's field table, which ends at an entry with offset -1 and carries no count.
    // The result is null both for an unknown type and for an unknown field.
    static const DEF_MAP_FIELD* Field(const char* type, const char* field)
    {
        const DEF_MAP* m = Type(type);
        for (const DEF_MAP_FIELD* f = m ? m->mFields : nullptr; f && f->mOffset != -1; ++f)
            if (std::string(f->mFieldName) == field)
                return f;
        return nullptr;
    }
    // Lists the names in table order, inherited fields included. The type has to be registered,
    // because its map is used without a null check; the test that calls this asserts it first.
    static std::vector<std::string> FieldNames(const char* type)
    {
        std::vector<std::string> names;
        for (const DEF_MAP_FIELD* f = Type(type)->mFields; f->mOffset != -1; ++f)
            names.push_back(f->mFieldName);
        return names;
    }
    defgen::SchemaData data;
};

TEST_F(AnimationSchemaTest, UnitsRegisterTheirAssetTypesEnumsAndTypes)
{
    struct Asset {
        const char* name;
        const char* extension;
        const char* failure;
        const char* root;
        uint32_t stamp;
    };
    const Asset assets[] = {
        {"ASSET_TYPE_ANIM_OVERLAY", ".animoverlay.xml", "Shared/Assets/FailureAsset/FailureAsset.animoverlay.xml", "DT_ANIM_OVERLAY",
         0x744FF420},
        {"ASSET_TYPE_ANIM_SYSTEM_OPTIONS", ".animoptions.xml", "Shared/Assets/FailureAssets/FailureAsset.animoptions.xml",
         "DT_ANIM_SYSTEM_OPTIONS", 0x089314E5},
        {"ASSET_TYPE_CHORE_SET", ".choreset.xml", "Shared/Assets/FailureAsset/FailureAsset.choreset.xml", "DT_RANIM_CHORE_SET_FILE",
         0x840212FB},
        {"ASSET_TYPE_CHORE_SET_GROUP", ".choresetgroup.xml", "Shared/Assets/FailureAsset/FailureAsset.choresetgroup.xml",
         "DT_RANIM_CHORE_SET_GROUP_FILE", 0x840212FB},
    };
    // Asset records are looked up by the hash of their name. Pinning one hash to a number catches
    // a change in the hash function, which the lookups below could miss if registration used the
    // same changed function.
    EXPECT_EQ(NameCrc("ASSET_TYPE_CHORE_SET"), 0xBD9466F1u);
    for (const Asset& a : assets) {
        const DEF_ASSET* record = FindDefAsset(NameCrc(a.name));
        ASSERT_NE(record, nullptr) << a.name;
        EXPECT_EQ(record->mAssetFlags, 2u) << a.name;
        EXPECT_STREQ(record->mAssetExtension, a.extension) << a.name;
        EXPECT_EQ(record->mAssetExtension2, nullptr) << a.name;
        EXPECT_STREQ(record->mFailurePath, a.failure) << a.name;
        EXPECT_EQ(record->mDefType, DefTypeFromName(a.root)) << a.name;
        // The stamp ties a record to one state of its schema, so it is compared exactly. Both
        // chore set kinds carry the same stamp, although their extensions and root types differ.
        EXPECT_EQ(record->mSchemaStamp, a.stamp) << a.name;
    }

    // Each unit's records, counted from the data and found registered.
    struct Unit {
        const char* name;
        size_t maps, types;
    };
    // The expected counts are written out here and not taken from the data, so a record lost from
    // the data file is noticed too. RegisterSchemaGameAnim, for example, must list no enum tables
    // and 18 types, and each of those types must then be found by name.
    for (const Unit& u : {Unit{"RegisterAnimOverlaySchema", 1, 2}, Unit{"RegisterAnimSystemOptionsSchema", 0, 1},
                          Unit{"RegisterChoreSetSchema", 15, 47}, Unit{"RegisterSchemaGameAnim", 0, 18}}) {
        const defgen::UnitDef* unit = nullptr;
        for (const defgen::UnitDef& candidate : data.units)
            if (candidate.name == u.name)
                unit = &candidate;
        ASSERT_NE(unit, nullptr) << u.name;
        EXPECT_EQ(unit->maps.size(), u.maps) << u.name;
        EXPECT_EQ(unit->types.size(), u.types) << u.name;
        for (const std::string& m : unit->maps)
            EXPECT_NE(FindSymbolMap(m.c_str()), nullptr) << m;
        // Handles up to kDefLastBuiltinKind belong to built-in kinds, so a larger one shows that
        // the name resolved to a registered type.
        for (const std::string& t : unit->types)
            EXPECT_GT(DefTypeFromName(t.c_str()), kDefLastBuiltinKind) << t;
    }
    // The definition name cannot be worked out from the type name: CHORE_SET_REF keeps the word
    // Set, while CHORE_SET_FILE becomes RAnimChoreFile. That last name is the root element of a
    // chore set file, as the final test shows.
    EXPECT_EQ(data.FindType("DT_RANIM_CHORE_SET_REF")->DefinitionName(), "RAnimChoreSetRef");
    EXPECT_STREQ(Type("DT_RANIM_CHORE_SET_FILE")->mDefinitionName, "RAnimChoreFile");
    EXPECT_STREQ(Type("DT_RANIM_CHORE_SET_GROUP_FILE")->mDefinitionName, "RAnimChoreGroupFile");
}

TEST_F(AnimationSchemaTest, BlocksMadeWithoutDataHoldTheirDefaults)
{
    const DefTypeHandle blockType = DefTypeFromName("DT_RANIM_BLOCK");
    ASSERT_GT(blockType, kDefLastBuiltinKind);
    // The call returns untyped memory, so the struct in the cast must be the one that belongs to
    // the handle. The block goes back through DefinitionFreeBlock with the same handle and flag.
    // With no definition text involved, the values below can only come from the schema's defaults.
    auto* block = static_cast<DefRAnimBlock*>(DefinitionNewBlock(blockType, false));
    EXPECT_EQ(block->mLoopCount, 1);
    EXPECT_EQ(block->mObject, nullptr);
    EXPECT_EQ(block->mParent, nullptr);
    EXPECT_EQ(block->mName, nullptr);
    EXPECT_EQ(block->mDefaultTransitionType, 0);
    DefinitionFreeBlock(block, blockType, false);

    const DefTypeHandle optionsType = DefTypeFromName("DT_ANIM_SYSTEM_OPTIONS");
    auto* options = static_cast<DefAnimSystemOptionsDef*>(DefinitionNewBlock(optionsType, false));
    EXPECT_EQ(options->mDefaultTransitionDuration, 0.25f);
    EXPECT_EQ(options->mDefaultFadeOutOffset, 0.25f);
    EXPECT_EQ(options->mFrameRate, 30.0f);
    EXPECT_EQ(options->mSnapEventsToFrameBoundaries, 1);
    EXPECT_EQ(options->mUseIKPrediction, 1);
    EXPECT_EQ(options->mMergeOverlappingConstraintsByDefault, 1);
    DefinitionFreeBlock(options, optionsType, false);

    const DefTypeHandle overrideType = DefTypeFromName("DT_RANIM_BLOCK_MODIFIER_OVERRIDE_TRANSFORM");
    auto* modifier = static_cast<DefRAnimBlockModifierOverrideTransform*>(DefinitionNewBlock(overrideType, false));
    EXPECT_EQ(modifier->mWeight, 1.0f);
    EXPECT_EQ(modifier->mDampIfBlendingIn, 0);
    EXPECT_EQ(modifier->mDampIfBlendingOut, 1);
    EXPECT_EQ(modifier->mTransform.mPos.w, 1.0f);  // the embedded vectors take RAnimVec4's w of 1
    // With x at 0 and w at 1 the default is meant to act as the identity rotation, so a modifier
    // that names no rotation does not turn anything.
    EXPECT_EQ(modifier->mTransform.mQuat.w, 1.0f);
    EXPECT_EQ(modifier->mTransform.mQuat.x, 0.0f);
    DefinitionFreeBlock(modifier, overrideType, false);

    const DefTypeHandle gameBlockType = DefTypeFromName("DT_RANIM_GAME_BLOCK");
    auto* gameBlock = static_cast<DefRAnimGameBlock*>(DefinitionNewBlock(gameBlockType, false));
    // The loop count is inherited: the default of DT_RANIM_BLOCK has to reach a block of the
    // derived type as well, next to the derived type's own mConstantTime.
    EXPECT_EQ(gameBlock->mLoopCount, 1);
    EXPECT_EQ(gameBlock->mConstantTime, 0.0f);
    DefinitionFreeBlock(gameBlock, gameBlockType, false);

    const DefTypeHandle attachType = DefTypeFromName("DT_RANIM_GAME_ATTACH_EVENT");
    auto* attach = static_cast<DefRAnimGameAttachEvent*>(DefinitionNewBlock(attachType, false));
    // The string comparison fails on a null pointer, so these fields must point at text even when
    // nothing was read. The name of an animation block, checked above, does start as null.
    for (const char* text : {attach->mTriggerName, attach->mAttachType, attach->mAttachmentName, attach->mBoneName, attach->mEffectState,
                             attach->mAttachLocation})
        EXPECT_STREQ(text, "");
    EXPECT_EQ(attach->mKey, 0);
    DefinitionFreeBlock(attach, attachType, false);

    const DefTypeHandle rumbleType = DefTypeFromName("DT_RANIM_GAME_RUMBLE_EVENT");
    auto* rumble = static_cast<DefRAnimGameRumbleEvent*>(DefinitionNewBlock(rumbleType, false));
    EXPECT_EQ(rumble->mPeakIntensity, 1.0f);
    EXPECT_EQ(rumble->mTimePeaked, 1.0f);
    DefinitionFreeBlock(rumble, rumbleType, false);
}

TEST_F(AnimationSchemaTest, DerivedTypesRepeatTheirBasesFieldsInPlace)
{
    struct Case {
        const char* derived;
        const char* base;
        // The fields the derived type adds after its base's, in table order. An empty list means
        // that it adds none and differs from the base only as a type.
        std::vector<std::string> own;
    };
    const Case cases[] = {
        {"DT_RANIM_GROUND_PLANT_CONSTRAINT", "DT_RANIM_PLANT_CONSTRAINT", {}},
        {"DT_RANIM_PLANT_CONSTRAINT", "DT_RANIM_CONSTRAINT",
         {"mRootBone", "mBone", "mEndEffector", "mBoneOffset", "mTarget", "mPositions", "mOrientations"}},
        {"DT_RANIM_BLOCK_EVENT_FADE_OUT", "DT_RANIM_BLOCK_EVENT", {}},
        {"DT_RANIM_BLOCK_SELECTER_FROM_DESCRIPTORS", "DT_RANIM_BLOCK_SELECTER", {}},
        {"DT_RANIM_GAME_BLOCK", "DT_RANIM_BLOCK", {"mConstantTime"}},
        {"DT_RANIM_GAME_BLOCK_EVENT", "DT_RANIM_BLOCK_EVENT", {"mData", "mCallbackType", "Padding3", "Padding4"}},
        {"DT_RANIM_GAME_AUDIO_EVENT", "DT_RANIM_GAME_BLOCK_EVENT", {"mCueName"}},
        {"DT_RANIM_GAME_ATTACH_EVENT", "DT_RANIM_GAME_BLOCK_EVENT",
         {"mKey", "mTriggerName", "mAttachType", "mAttachmentName", "mBoneName", "mEffectState", "mAttachLocation"}},
        {"DT_RANIM_PARAM_SETTER_LOOKATAI", "DT_RANIM_PARAM_SETTER_AIMBASE", {}},
        {"DT_RANIM_PARAM_SETTER_REACHBASE", "DT_RANIM_PARAM_SETTER", {"mCenterTransform", "mReachRootBone", "mDoDebugDraw", "pad1", "pad2"}},
    };
    for (const Case& c : cases) {
        const DEF_MAP* derived = Type(c.derived);
        const DEF_MAP* base = Type(c.base);
        ASSERT_NE(derived, nullptr) << c.derived;
        ASSERT_NE(base, nullptr) << c.base;
        // Compared by address: the derived map must point at the very map that the registry
        // returns for the base, not at an equal copy.
        EXPECT_EQ(derived->mBase, base) << c.derived;
        EXPECT_GE(derived->mDefinitionSize, base->mDefinitionSize) << c.derived;
        // The base's own table already repeats what it inherits, so one level is enough for a
        // chain of any depth. For DT_RANIM_GAME_AUDIO_EVENT the list starts with the fields of
        // DT_RANIM_BLOCK_EVENT, goes on with the four added by DT_RANIM_GAME_BLOCK_EVENT and ends
        // with mCueName.
        std::vector<std::string> expected = FieldNames(c.base);
        const size_t inherited = expected.size();
        expected.insert(expected.end(), c.own.begin(), c.own.end());
        EXPECT_EQ(FieldNames(c.derived), expected) << c.derived;
        for (size_t i = 0; i < expected.size(); ++i) {
            const DEF_MAP_FIELD& f = derived->mFields[i];
            if (i < inherited) {
                const DEF_MAP_FIELD& b = base->mFields[i];
                // Equal offsets are what allow code that knows only the base to read a derived
                // block through a base pointer. If a derived type moved an inherited field, such
                // code would read the wrong bytes.
                EXPECT_EQ(f.mOffset, b.mOffset) << c.derived << " " << f.mFieldName;
                EXPECT_EQ(f.mAuxOffset, b.mAuxOffset) << c.derived << " " << f.mFieldName;
                EXPECT_EQ(f.mhDefinitionType, b.mhDefinitionType) << c.derived << " " << f.mFieldName;
                EXPECT_EQ(f.mItemInfo, b.mItemInfo) << c.derived << " " << f.mFieldName;
                EXPECT_EQ(f.mDefaultValue, b.mDefaultValue) << c.derived << " " << f.mFieldName;
                // An inherited field has the base's flags plus DEF_FIELD_BASE. If the base
                // inherited the field itself, the bit is already set and the OR changes nothing.
                // The type's own fields must not have it, so the flag tells the two groups apart.
                EXPECT_EQ(f.mFieldFlags, (b.mFieldFlags | DEF_FIELD_BASE)) << c.derived << " " << f.mFieldName;
            } else {
                EXPECT_EQ(f.mFieldFlags & DEF_FIELD_BASE, 0u) << c.derived << " " << f.mFieldName;
            }
        }
    }
    // The runtime object and the parent block sit in the first two words of
    // every type that keeps them.
    EXPECT_EQ(offsetof(DefRAnimBlock, mObject), 0u);
    EXPECT_EQ(offsetof(DefRAnimBlock, mParent), sizeof(void*));
    EXPECT_EQ(offsetof(DefRAnimGameBlock, mParent), sizeof(void*));
    EXPECT_EQ(offsetof(DefRAnimGameBlock, mFadeOutEvent), offsetof(DefRAnimBlock, mFadeOutEvent));
    // mJoints is not among the fields listed above for the plant constraint, yet it is a member of
    // the struct. It sits after mOrientations, the last listed field, and the ground plant struct
    // must keep it at the same place.
    EXPECT_EQ(offsetof(DefRAnimGroundPlantConstraint, mJoints), offsetof(DefRAnimPlantConstraint, mJoints));
    EXPECT_GT(offsetof(DefRAnimPlantConstraint, mJoints), offsetof(DefRAnimPlantConstraint, mOrientations));
    // Compares the whole flag word, so the key flag must be there and no other flag may be.
    EXPECT_EQ(Field("DT_RANIM_OVERLAY_INFO", "mOverlayName")->mFieldFlags, uint32_t(DEF_FIELD_KEY));
    EXPECT_EQ(Field("DT_RANIM_GAME_MCGUFFIN_EVENT", "mNodeDef")->mhSubDefinitionType, DefTypeFromName("DT_MCGUFFIN_NODE"));
}

TEST_F(AnimationSchemaTest, EnumeratedFieldsReadAndShowTheirTablesWords)
{
    struct Case {
        const char* type;
        const char* field;
        const char* text;
        int32_t stored;
        const char* shown;  // the value written back
    };
    // Each row goes from text to stored number and back. Always is stored as 5 and shown as Always
    // again. The text 6 is accepted as a number although no name has that value, so writing it
    // back can only give the placeholder.
    const Case cases[] = {
        {"DT_RANIM_BLOCK_CONNECTION", "mTransitionType", "Splice", 1, "Splice"},
        {"DT_RANIM_BLOCK_CONNECTION", "mTransitionType", "Blend", 0, "Blend"},
        {"DT_RANIM_BLOCK_CONNECTION", "mConstraintMergeType", "Default", 0, "Default"},
        {"DT_RANIM_BLOCK_CONNECTION", "mConstraintMergeType", "Disallow", 2, "Disallow"},
        {"DT_RANIM_BLOCK_MODIFIER_OVERRIDE_TRANSFORM", "mCoordType", "CopyFromBlock", 1, "CopyFromBlock"},
        {"DT_RANIM_BLOCK_MODIFIER_OVERRIDE_TRANSFORM", "mSourceType", "FixedValue", 0, "FixedValue"},
        {"DT_RANIM_BLOCK_MODIFIER", "mWhenActive", "Always", 5, "Always"},
        {"DT_RANIM_BLOCK_MODIFIER", "mWhenActive", "6", 6, "(unknown symbol)"},
        {"DT_RANIM_BLOCK_EVENT_FADE_IN", "mWindowType", "Window End", 4, "Window End"},
        {"DT_RANIM_PARAM_COMP_TURN_ANGLE", "mTurnType", "Do Not Vazid", 2, "Do Not Vazid"},
        {"DT_RANIM_BLOCK_SELECTER_GRID_DIMENSION", "mType", "U-Value", 0, "U-Value"},
        {"DT_RANIM_BLOCK_MODIFIER_TRACK_TARGET", "mTranslateType", "Perpendicular To World Axis", 4, "Perpendicular To World Axis"},
        {"DT_RANIM_PARAM_SETTER_AIMAI", "mDefaultWhenActive", "If Not Fading Out", 4, "If Not Fading Out"},
        {"DT_ANIM_OVERLAY_BONE", "mBlendType", "Blend World Transform", 1, "Blend World Transform"},
    };
    for (const Case& c : cases) {
        const DEF_MAP_FIELD* field = Field(c.type, c.field);
        ASSERT_NE(field, nullptr) << c.type << " " << c.field;
        EXPECT_TRUE(field->mFieldFlags & DEF_FIELD_ENUM) << c.field;
        // For an enum field mItemInfo holds the address of its symbol table as an integer, hence
        // the cast. A null table would leave nothing to look the words up in.
        const auto* map = reinterpret_cast<const SymbolMap*>(field->mItemInfo);
        ASSERT_NE(map, nullptr) << c.field;
        // No row stores -7, so a parse that returns true without writing its result is caught.
        int32_t value = -7;
        EXPECT_TRUE(ParseEnumText(map, c.text, &value)) << c.text;
        EXPECT_EQ(value, c.stored) << c.text;
        EXPECT_STREQ(SymbolMapNameOfValue(map, c.stored), c.shown) << c.text;

        // The same word in a definition file lands at the field.
        const DefTypeHandle type = DefTypeFromName(c.type);
        // A new block for each row keeps a value read for one row from satisfying the next. The
        // element name is asked for and not spelled out, since it does not follow from the type's
        // name.
        void* block = DefinitionNewBlock(type, false);
        const std::string element = DefXMLElementName(type);
        const std::string xml = "<" + element + "><" + c.field + ">" + c.text + "</" + c.field + "></" + element + ">";
        EXPECT_TRUE(DefXMLReadDefinitionText(block, type, element.c_str(), xml.c_str(), nullptr)) << xml;
        EXPECT_EQ(*static_cast<const int32_t*>(DefFieldPtr(block, field)), c.stored) << xml;
        DefinitionFreeBlock(block, type, false);
    }
    const DEF_MAP_FIELD* merge = Field("DT_RANIM_BLOCK_CONNECTION", "mConstraintMergeType");
    // An entry has an identifier besides the word used in definition text, and the two need not
    // match. This pins the identifier of the first entry.
    EXPECT_STREQ(reinterpret_cast<const SymbolMap*>(merge->mItemInfo)[0].mIdentifier, "kDefConstraintMergeVuror");
    // The channel flags are registered by name but the field is a plain number.
    EXPECT_EQ(Field("DT_RANIM_BLOCK_MODIFIER_OVERRIDE_TRANSFORM", "mChannelFlags")->mItemInfo, 0u);
}

TEST_F(AnimationSchemaTest, EnumTextCombinesNamesAndFailsOnAnUnknownOne)
{
    const SymbolMap* channels = FindSymbolMap("RAnimBlockModifierOverrideTransformChannels");
    const SymbolMap* whenActive = FindSymbolMap("RAnimBlockModifierWhenActive");
    ASSERT_NE(channels, nullptr);
    struct Case {
        const SymbolMap* map;
        const char* text;
        bool ok;
        int32_t value;
    };
    // The channel names stand for single bits, and the bar combines them: Translate_Y is 2 and
    // Rotate_X is 8, which makes 10, and 1 with 32 makes 33. One unknown or missing name spoils
    // the whole text, so Translate_Y|Scale_X gives 0 and not the 2 found so far.
    const Case cases[] = {
        {channels, "Translate_Y|Rotate_X", true, 10},
        {channels, "Translate_X|Rotate_Z", true, 33},
        {channels, "Rotate_Y", true, 16},
        {channels, "Translate_Y|Scale_X", false, 0},
        {channels, "Translate_Y|", false, 0},
        {channels, "translate_y", false, 0},  // names are case-sensitive
        {channels, "0", true, 0},
        {channels, "12", true, 12},
        {whenActive, "-1", false, 0},  // not a number: looked up as a name
        {whenActive, "", false, 0},
        {whenActive, "Never", true, 0},
    };
    for (const Case& c : cases) {
        int32_t value = -7;
        // Failure also writes 0, which is a valid value: Never succeeds with 0. Only the return
        // value tells the two apart, so a caller has to check it.
        EXPECT_EQ(ParseEnumText(c.map, c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(AnimationSchemaTest, AChoreSetFileReadsIntoItsBlocks)
{
    // The mBlocks list mixes two block types. Each child's element name decides which type is
    // created, so a game block with its extra field can stand beside a plain one.
    const char* text = R"(<RAnimChoreFile>
  <mChores>
    <RAnimChore><mName>walk</mName><mNameCrc>7</mNameCrc>
      <mBlocks>
        <RAnimGameBlock><mName>start</mName><mLoopCount>3</mLoopCount><mConstantTime>0.5</mConstantTime></RAnimGameBlock>
        <RAnimBlock><mName>plain</mName></RAnimBlock>
      </mBlocks>
    </RAnimChore>
  </mChores>
</RAnimChoreFile>)";
    Definition* record = nullptr;
    DefAssetNames names;
    // The length is passed without the terminating zero. The test stops here if reading fails,
    // because everything below follows pointers inside the record.
    ASSERT_TRUE(DefXMLReadFile(&record, DefTypeFromName("DT_RANIM_CHORE_SET_FILE"), "walk.choreset.xml", &names, text, std::strlen(text),
                               true));
    const auto* file = static_cast<const DefRAnimChoreFile*>(record->mData);
    ASSERT_EQ(file->mChoresCount, 1u);
    EXPECT_EQ(file->mChores[0].mType, DefTypeFromName("DT_RANIM_CHORE"));
    const auto* chore = static_cast<const DefRAnimChore*>(file->mChores[0].mBlock);
    EXPECT_STREQ(chore->mName, "walk");
    ASSERT_EQ(chore->mBlocksCount, 2u);
    // List items carry a type handle next to an untyped block pointer. The handle says which
    // struct the block may be cast to, so it is checked before mConstantTime, which the base type
    // lacks, is read.
    EXPECT_EQ(chore->mBlocks[0].mType, DefTypeFromName("DT_RANIM_GAME_BLOCK"));
    const auto* game = static_cast<const DefRAnimGameBlock*>(chore->mBlocks[0].mBlock);
    EXPECT_STREQ(game->mName, "start");
    EXPECT_EQ(game->mLoopCount, 3);
    EXPECT_EQ(game->mConstantTime, 0.5f);
    const auto* plain = static_cast<const DefRAnimBlock*>(chore->mBlocks[1].mBlock);
    // The text gives this block no loop count, so the schema's default of 1 must survive the read,
    // while the block before it holds the 3 from its text.
    EXPECT_EQ(plain->mLoopCount, 1);
    // Releases the record at the very end, since file, chore, game and plain all point into what
    // it holds and must not be used afterwards.
    DefinitionDelete(record);
}

} // namespace

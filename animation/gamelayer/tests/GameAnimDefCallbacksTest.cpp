/*
 * Reads a small chore set from XML text and checks that its game block, events and parameter
 * setters are backed by runtime objects of the expected classes. The fixture registers the types,
 * then binds the game's callbacks to them, and undoes both after each test. One set of
 * expectations serves both the record as read and the copy made by folding and unfolding. The
 * remaining tests cover when the callbacks count as registered, who owns a block as it enters and
 * leaves a chore, and the type information of the update context.
 */
#include "animation/gamelayer/GameAnimDefCallbacks.h"

#include "animation/core/AnimationDefCallbacks.h"
#include "animation/core/tests/DefXmlWriter.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimParamSetters.h"
#include "animation/gamelayer/GameAnimStaticUpdateContext.h"
#include "animation/gamelayer/GameBlockEvents.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefFold.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace Def;
using namespace Morvek;

// Holds no state of its own: what the tests share is the process-wide schema registry, which is
// why both SetUp and TearDown clear it.
class GameAnimDefCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Start from an empty registry, then types before callbacks. The callbacks are bound to
        // registered types, and clearing the schemas drops the binding, so the game's callbacks
        // have to come last.
        ClearDefSchemas();
        RegisterChoreSetSchema();
        RegisterSchemaGameAnim();
        RegisterGameAnimationDefCallbacks();
    }
    void TearDown() override
    {
        ClearDefSchemas();
        ResetDefAssetRegistry();
    }

    // One chore holding a game block with one event of each game class and
    // the two AI parameter setters.
    static std::string ChoreSetXml()
    {
        // Each Open goes one element deeper and each Close comes back one, so the calls must
        // balance. The four at the end close mBlocks, RAnimChore, mChores and RAnimChoreFile.
        animtest::DefXmlWriter w;
        w.Open("RAnimChoreFile").Open("mChores").Open("RAnimChore").Value("mName", "fight").Open("mBlocks");
        // 0.75 differs from the -1 that a block made in code starts with, so the later check can
        // tell a stored value from a start value.
        w.Open("RAnimGameBlock").Value("mName", "swing").Value("mConstantTime", "0.75").Open("mEvents");
        w.Open("RAnimGameBlockEvent").Value("mData", "12").Value("mCallbackType", "3").Close();
        w.Open("RAnimGameAudioEvent").Value("mCueName", "swing_whoosh").Value("mEventU", "0.25").Close();
        // mPeakIntensity is left out on purpose: the check for 1.0 further down then tests the
        // value the reader fills in.
        w.Open("RAnimGameRumbleEvent").Value("mMotor", "1").Close();
        w.Open("RAnimGameWindowEvent").Value("mUsage", "2").Value("mValue", "1.5").Close();
        w.Open("RAnimGameAttachEvent").Value("mKey", "77").Value("mTriggerName", "grab").Value("mAttachType", "Actor");
        w.Value("mAttachmentName", "sword").Value("mBoneName", "hand_r").Value("mEffectState", "lit").Value("mAttachLocation", "palm").Close();
        w.Open("RAnimGameMcGuffinEvent").Value("mName", "hit").Value("mParamMap", "p").Close();
        w.Open("RAnimGameClothStateEvent").Value("mTarget", "9").Value("mValue", "1").Close();
        w.Open("RAnimGameClothParamEvent").Value("mTarget", "9").Value("mValue", "0.5").Value("mTimeToValue", "2").Close();
        w.Close();  // mEvents
        // Written as a keyword, not a number; the reader has to turn it into the 2 that is checked
        // at the end of ExpectGameChoreSet.
        w.Open("mParamSetter").Open("RAnimParamSetterAimAI").Value("mDefaultWhenActive", "Always").Close();
        w.Open("RAnimParamSetterLookAtAI").Close().Close();
        w.Close();  // RAnimGameBlock
        w.Close().Close().Close().Close();
        return w.Text();
    }

    // Returns null when the text can't be read. Otherwise the caller owns the record and hands it
    // to DefinitionDelete, which also has to dispose of the runtime objects.
    static Definition* Read(const std::string& text)
    {
        Definition* record = nullptr;
        DefAssetNames names;
        if (!DefXMLReadFile(&record, DefTypeFromName("DT_RANIM_CHORE_SET_FILE"), "fight.choreset.xml", &names, text.c_str(), text.size(),
                            true))
            return nullptr;
        return record;
    }

    // The runtime object in word 0 of a wrapped block.
    static DefinitionWrapperBase* Object(const void* block) { return DefBlockObject(const_cast<void*>(block)); }

    // Checks the chore set as read or as unfolded: every block has the
    // object of its game class and the values it was written with.
    static void ExpectGameChoreSet(const Definition* record)
    {
        const auto* file = static_cast<const DefRAnimChoreFile*>(record->mData);
        // A failed ASSERT leaves this helper but not the test that called it, so the caller still
        // goes on to its own clean-up. ASSERT is used where a later line would index or
        // dereference the result.
        ASSERT_EQ(file->mChoresCount, 1u);
        const auto* chore = static_cast<const DefRAnimChore*>(file->mChores[0].mBlock);
        ASSERT_EQ(chore->mBlocksCount, 1u);
        EXPECT_EQ(chore->mBlocks[0].mType, DefTypeFromName("DT_RANIM_GAME_BLOCK"));
        const auto* block = static_cast<const DefRAnimGameBlock*>(chore->mBlocks[0].mBlock);
        auto* object = dynamic_cast<GameAnimBlock*>(Object(block));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->BlockClass(), NameCrc("GameRegular"));
        // The link runs both ways: the block leads to its object, and the object points back at
        // the same block. After unfolding, both ends must refer to the new copy.
        EXPECT_EQ(object->mDefBlock, block);
        EXPECT_EQ(object->mDefType, DefTypeFromName("DT_RANIM_GAME_BLOCK"));
        EXPECT_FALSE(object->mOwnsBlock);  // the chore's array holds it
        EXPECT_EQ(object->ParentBlock(), chore);
        EXPECT_EQ(block->mConstantTime, 0.75f);  // as stored, not the parser's -1
        EXPECT_EQ(block->mLoopCount, 1);

        struct Event {
            const char* type;
            const std::type_info& object;
        };
        // Rows stand in the order in which ChoreSetXml writes the events, because row i is
        // compared with mEvents[i]. An event added there needs a row here at the same place.
        const Event events[] = {
            {"DT_RANIM_GAME_BLOCK_EVENT", typeid(GameBlockEvent)},   {"DT_RANIM_GAME_AUDIO_EVENT", typeid(GameAudioEvent)},
            {"DT_RANIM_GAME_RUMBLE_EVENT", typeid(GameRumbleEvent)}, {"DT_RANIM_GAME_WINDOW_EVENT", typeid(GameWindowEvent)},
            {"DT_RANIM_GAME_ATTACH_EVENT", typeid(GameAttachEvent)}, {"DT_RANIM_GAME_MCGUFFIN_EVENT", typeid(GameMcGuffinEvent)},
            {"DT_RANIM_GAME_CLOTH_STATE_EVENT", typeid(GameClothStateEvent)},
            {"DT_RANIM_GAME_CLOTH_PARAM_EVENT", typeid(GameClothParamEvent)},
        };
        ASSERT_EQ(block->mEventsCount, std::size(events));
        for (size_t i = 0; i < std::size(events); ++i) {
            EXPECT_EQ(block->mEvents[i].mType, DefTypeFromName(events[i].type)) << events[i].type;
            DefinitionWrapperBase* event = Object(block->mEvents[i].mBlock);
            ASSERT_NE(event, nullptr) << events[i].type;
            // typeid compares the exact dynamic class. A dynamic_cast would also accept a derived
            // class and so could miss an event made by the wrong callback.
            EXPECT_EQ(typeid(*event), events[i].object) << events[i].type;
            EXPECT_EQ(event->mDefBlock, block->mEvents[i].mBlock) << events[i].type;
            EXPECT_FALSE(event->mOwnsBlock) << events[i].type;
            EXPECT_TRUE(dynamic_cast<Animation::BlockEvent*>(event)->IsOfType(Animation::AnimTypes::BlockEvent)) << events[i].type;
        }
        const auto* base = static_cast<const DefRAnimGameBlockEvent*>(block->mEvents[0].mBlock);
        EXPECT_EQ(base->mData, 12);
        EXPECT_EQ(base->mCallbackType, 3);
        const auto* audio = static_cast<const DefRAnimGameAudioEvent*>(block->mEvents[1].mBlock);
        EXPECT_STREQ(audio->mCueName, "swing_whoosh");
        EXPECT_EQ(audio->mEventU, 0.25f);
        const auto* rumble = static_cast<const DefRAnimGameRumbleEvent*>(block->mEvents[2].mBlock);
        EXPECT_EQ(rumble->mMotor, 1);
        // Not in the XML, so this is the default value, not one that was read.
        EXPECT_EQ(rumble->mPeakIntensity, 1.0f);
        const auto* attach = static_cast<const DefRAnimGameAttachEvent*>(block->mEvents[4].mBlock);
        EXPECT_EQ(attach->mKey, 77);
        EXPECT_STREQ(attach->mTriggerName, "grab");
        EXPECT_STREQ(attach->mAttachType, "Actor");
        EXPECT_STREQ(attach->mAttachmentName, "sword");
        EXPECT_STREQ(attach->mBoneName, "hand_r");
        EXPECT_STREQ(attach->mEffectState, "lit");
        EXPECT_STREQ(attach->mAttachLocation, "palm");
        const auto* cloth = static_cast<const DefRAnimGameClothParamEvent*>(block->mEvents[7].mBlock);
        EXPECT_EQ(cloth->mTimeToValue, 2.0f);

        ASSERT_EQ(block->mParamSetterCount, 2u);
        EXPECT_NE(dynamic_cast<GameAnimParamSetter_AimAI*>(Object(block->mParamSetter[0].mBlock)), nullptr);
        EXPECT_NE(dynamic_cast<GameAnimParamSetter_LookAtAI*>(Object(block->mParamSetter[1].mBlock)), nullptr);
        // The keyword "Always" from the XML, stored as its number.
        EXPECT_EQ(static_cast<const DefRAnimParamSetterAimAI*>(block->mParamSetter[0].mBlock)->mDefaultWhenActive, 2);
    }
};

TEST_F(GameAnimDefCallbacksTest, AChoreSetFileMakesTheGamesBlockAndEventObjects)
{
    Definition* record = Read(ChoreSetXml());
    ASSERT_NE(record, nullptr);
    ExpectGameChoreSet(record);
    DefinitionDelete(record);
}

// The chore-set reader makes game blocks only while the game's callbacks
// would free them; clearing the schemas unbinds them.
TEST_F(GameAnimDefCallbacksTest, TheGamesCallbacksCountAsRegisteredOnlyWhileBound)
{
    EXPECT_TRUE(GameAnimationDefCallbacksRegistered());
    ClearDefSchemas();
    EXPECT_FALSE(GameAnimationDefCallbacksRegistered());
    // Registering the types again brings them back without callbacks; the next checks show that
    // neither the types nor the core's callbacks are enough for the game's to count as bound.
    RegisterChoreSetSchema();
    RegisterSchemaGameAnim();
    EXPECT_FALSE(GameAnimationDefCallbacksRegistered());   // the types alone
    Animation::RegisterAnimationDefCallbacks();
    EXPECT_FALSE(GameAnimationDefCallbacksRegistered());   // the core's classes
    RegisterGameAnimationDefCallbacks();
    EXPECT_TRUE(GameAnimationDefCallbacksRegistered());
}

// Goes from record to bytes to a second live record. Both exist at the same time, so the two game
// block objects can't share an address and comparing pointers is a valid test for a new object.
TEST_F(GameAnimDefCallbacksTest, FoldingAndUnfoldingGivesNewObjectsWithTheirParents)
{
    Definition* record = Read(ChoreSetXml());
    ASSERT_NE(record, nullptr);
    const auto* chore = static_cast<const DefRAnimChore*>(static_cast<const DefRAnimChoreFile*>(record->mData)->mChores[0].mBlock);
    // Remembered before folding, to show that folding leaves the source attached to its object.
    DefinitionWrapperBase* original = Object(chore->mBlocks[0].mBlock);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(DefFoldDefinition(record, ASSET_TYPE_CHORE_SET, bytes));
    EXPECT_EQ(Object(chore->mBlocks[0].mBlock), original);  // the source keeps its objects
    // Unfolding turns the buffer itself into the definition, so the bytes are copied into an
    // allocation aligned to 16 that the test owns and that stays in place while the blob is used.
    void* data = jov_alloc(16, bytes.size(), jov::AllocCategory(14), "blob", __FILE__, __LINE__);
    std::memcpy(data, bytes.data(), bytes.size());
    auto* blob = static_cast<Definition*>(data);
    ASSERT_TRUE(DefinitionUnfold(blob, bytes.size(), ASSET_TYPE_CHORE_SET));
    ExpectGameChoreSet(blob);
    const auto* unfolded = static_cast<const DefRAnimChore*>(static_cast<const DefRAnimChoreFile*>(blob->mData)->mChores[0].mBlock);
    EXPECT_NE(Object(unfolded->mBlocks[0].mBlock), original);
    // Release what unfolding made while the blob can still be read, and free its memory
    // afterwards. The record from the reader is separate and goes through DefinitionDelete.
    DefReleaseBlobDefinition(blob);
    jov_free(data);
    DefinitionDelete(record);
}

// Follows mOwnsBlock through its changes: true for a new object, false once a chore's array holds
// the block, true again after removal. The flag decides who frees the block, so a wrong value
// means a leak or a double free.
TEST_F(GameAnimDefCallbacksTest, ChoresTakeOverTheirGameBlocksAndGiveThemBack)
{
    auto* chore = new Animation::Chore();
    // The array is changed through a field handle, not by writing to the struct, since adding and
    // removing through the handle is what updates ownership and parent.
    FieldHandle blocks = BlockHandle{chore->mDefType, chore->mDefBlock}.find("mBlocks");
    auto* kept = new GameAnimBlock("DT_RANIM_GAME_BLOCK");
    auto* removed = new GameAnimBlock("DT_RANIM_GAME_BLOCK");
    for (GameAnimBlock* block : {kept, removed}) {
        EXPECT_TRUE(block->mOwnsBlock);
        EXPECT_EQ(block->GameBlock()->mConstantTime, -1.0f);  // made without a definition, as the parser makes them
        EXPECT_EQ(block->BlockClass(), NameCrc("GameRegular"));
        blocks.addItem(block->mDefType, block->mDefBlock);
        EXPECT_FALSE(block->mOwnsBlock);
        EXPECT_EQ(block->ParentBlock(), chore->mDefBlock);
    }
    // Index 1 is the block added second, so this takes out removed and leaves kept. With false the
    // block survives the removal and goes back to its object, as the next two checks read.
    blocks.remove(1, false);
    EXPECT_TRUE(removed->mOwnsBlock);
    EXPECT_EQ(removed->ParentBlock(), nullptr);
    delete removed;  // frees its own block
    delete chore;    // frees the kept block and its object, once

    // A block without an object is deleted without a trace.
    DefRAnimGameBlock bare{};
    // The block lives on the stack, so mDelete may release what the block refers to but must not
    // free the block itself. With mObject null there is no object to delete either.
    DefGetType(DefTypeFromName("DT_RANIM_GAME_BLOCK"))->mDelete(&bare);
    EXPECT_EQ(bare.mObject, nullptr);
}

TEST_F(GameAnimDefCallbacksTest, TheStaticUpdateContextIsKnownByItsTypeId)
{
    const GameAnimStaticUpdateContext context(42);
    // Queried through the base reference, so the answers must come from virtual calls that reach
    // the derived class.
    const Animation::StaticUpdateContext& base = context;
    EXPECT_STREQ(base.GetTypeName(), "GameAnimStaticUpdateContext");
    EXPECT_EQ(base.GetTypeId(), NameCrc("GameAnimStaticUpdateContext"));
    EXPECT_TRUE(base.IsOfType(Animation::AnimTypes::StaticUpdateContext));
    // The list runs from the base to the class itself; a class derived further would add its id at
    // the end.
    const Animation::TypeIdList& list = base.GetTypeIdList();
    ASSERT_EQ(list.mCount, 2);
    EXPECT_EQ(list.mIds[0], NameCrc("StaticUpdateContext"));
    EXPECT_EQ(list.mIds[1], NameCrc("GameAnimStaticUpdateContext"));
    EXPECT_EQ(context.mOwner, 42u);
}

} // namespace
